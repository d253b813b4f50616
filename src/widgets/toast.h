#pragma once

#include "widgets/plain_label.h"

// The message toast: one per window, drawn over everything, transparent to the mouse. It slides
// down into place near the top of the window over 1 s, fades out over the next 1 s and is gone.
// While on screen it is a label whose text (and accessible name) is the message, bounded as every
// outside text is (shown_text::bounded): messages carry replies' bodies.
class Toast : public PlainLabel {
    Q_OBJECT
public:
    static constexpr int slideMs = 1000;
    static constexpr int fadeMs = 1000;

    // Shows `text` over the window of `context`, replacing any toast still on screen there.
    static Toast* show(QWidget* context, const QString& text);

    // The toast on screen over the window of `context`, or null.
    static Toast* current(const QWidget* context);

    // Marks a region of a page (its address line, say) that a toast shown from that page must not
    // cover: the toast then rests just below it.
    static void keepClearOf(QWidget* region);

    // Where the toast stops sliding, in its window.
    QPoint restingPlace() const;

private:
    Toast(QWidget* host, const QWidget* context, const QString& text);

    int m_clearBelow = 0; // the lowest bottom edge of the regions to keep clear, in the window
};

namespace util {

// Shows one message of a page's bloc as a toast (the one way messages reach the screen).
void toastSlideFromRight(QWidget* context, const QString& text);

} // namespace util
