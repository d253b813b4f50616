#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// How a dialog comes into view.
enum class DialogTransition {
    SlideDown, // 200 ms: moves down from 200 px above its place, ease-in-out-back, fading in
    SlideDownFast, // the same over 100 ms (the SSH dialogs)
    ScaleFade, // 300 ms: grows to its size while fading in, and closes the same way backwards (the
               // bulletin dialog)
};

// A modal dialog drawn inside the main window: a dimming barrier over the whole window with the
// dialog's content centred on it. A press on the barrier (or Escape) closes it when the dialog is
// dismissible. The overlay deletes itself, and its content, when it closes.
class DialogOverlay : public QWidget {
    Q_OBJECT
public:
    // Opens `content` over the window of `context`. The overlay takes ownership of the content.
    static DialogOverlay* open(QWidget* context, QWidget* content,
        DialogTransition transition = DialogTransition::SlideDown, bool dismissible = true);

    // The overlay holding `widget`, if any; dialogs use it to close themselves.
    static DialogOverlay* of(const QWidget* widget);
    // Closes the overlay holding `widget`; does nothing for a widget outside any dialog.
    static void closeDialogOf(const QWidget* widget);

    QWidget* content() const { return m_content; }
    bool isDismissible() const { return m_dismissible; }

public slots:
    void closeDialog();

signals:
    // Emitted once, when the dialog closes for any reason (before the overlay is deleted).
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    DialogOverlay(QWidget* host, QWidget* content, DialogTransition transition, bool dismissible);
    void placeContent(double progress);
    void showPicture(double opacity);
    QRect contentRect() const;

    QWidget* m_content;
    QWidget* m_scaleImage = nullptr;
    QPointer<QVariantAnimation> m_opening;
    DialogTransition m_transition;
    bool m_dismissible;
    bool m_closing = false;
    double m_progress = 1.0;
    double m_barrierOpacity = 1.0;
};
