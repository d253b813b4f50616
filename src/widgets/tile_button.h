#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

// The common ground of the tool's painted buttons: a QAbstractButton (so keyboard, accessibility
// and its press action work as for any button) whose accessible name is its text, which calls its
// tap action on every click and darkens while pressed in place of a touch ripple.
class TileButton : public QAbstractButton {
    Q_OBJECT
public:
    using TapAction = std::function<void()>;

    void setTapAction(TapAction action) { m_tap = std::move(action); }
    void setLabel(const QString& text);

protected:
    TileButton(const QString& text, TapAction onTap, QWidget* parent);

    // Text centred in `rect`, line breaks kept, in the given pixel size and colour.
    void drawCentredText(
        QPainter& painter, const QRectF& rect, const QString& text, int pixelSize, const QColor& color) const;
    // The press tint over a shape.
    void drawPressTint(QPainter& painter, const QPainterPath& shape) const;

private:
    TapAction m_tap;
};
