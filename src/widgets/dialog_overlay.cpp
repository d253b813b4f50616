/*
 * Shows a dialog inside its host window by laying a dimming widget over it and animating the
 * content into place. The constructor starts the opening, whose steps go to placeContent(); that
 * routine derives the content's place, its opacity and the barrier's dimness from one progress
 * value between 0 and 1. The scaling transition moves a picture of the content instead.
 * closeDialog() either hides the overlay at once or runs the progress back to 0, and both ways end
 * in deleteLater().
 */
#include "widgets/dialog_overlay.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

int durationOf(DialogTransition transition)
{
    switch (transition) {
    case DialogTransition::SlideDown:
        return 200;
    case DialogTransition::SlideDownFast:
        return 100;
    case DialogTransition::ScaleFade:
        return 300;
    }
    return 200;
}

constexpr int slideDistance = 200;
const QColor barrierColor(0, 0, 0, 0x80); // black at 50 %

} // namespace

DialogOverlay* DialogOverlay::open(
    QWidget* context, QWidget* content, DialogTransition transition, bool dismissible)
{
    // Without a context there is no host: the overlay then has no parent, takes no size from a
    // window and watches none for resizing.
    QWidget* host = context ? context->window() : nullptr;
    return new DialogOverlay(host, content, transition, dismissible);
}

DialogOverlay::DialogOverlay(QWidget* host, QWidget* content, DialogTransition transition, bool dismissible)
    : QWidget(host)
    , m_content(content)
    , m_transition(transition)
    , m_dismissible(dismissible)
{
    setObjectName(QStringLiteral("dialogOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    content->setParent(this);
    content->adjustSize();
    if (host) {
        setGeometry(host->rect());
        host->installEventFilter(this);
    }

    auto* opacity = new QGraphicsOpacityEffect(content);
    opacity->setOpacity(0.0);
    content->setGraphicsEffect(opacity);

    if (transition == DialogTransition::ScaleFade) {
        // Widgets cannot be scaled; a picture of the dialog grows in its place, then the dialog shows.
        content->setGeometry(contentRect());
        // Style sheet and fonts must be in place before the picture is taken, and the transparent
        // effect must be gone, or the picture would not look like the finished dialog.
        content->ensurePolished();
        content->setGraphicsEffect(nullptr);
        showPicture(0.0);
    }

    show();
    raise();
    m_progress = 0.0;
    placeContent(0.0);

    auto* animation = new QVariantAnimation(this);
    animation->setDuration(durationOf(transition));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { placeContent(value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        placeContent(1.0);
        // The picture makes way for the live content here. A closing after this point finds no
        // picture and grabs a fresh one.
        if (m_scaleImage) {
            delete m_scaleImage;
            m_scaleImage = nullptr;
            m_content->show();
        }
        m_content->setGraphicsEffect(nullptr);
    });
    m_opening = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);

    QWidget* first = content->nextInFocusChain();
    if (first && content->isAncestorOf(first))
        first->setFocus();
    else
        setFocus();
}

// The dialog's picture in its place, at `opacity`; the dialog itself hides behind it.
void DialogOverlay::showPicture(double opacity)
{
    // Grabbed once and then reused: a closing that interrupts the opening carries on with the same
    // picture, without a jump.
    if (!m_scaleImage) {
        auto* image = new QLabel(this);
        image->setScaledContents(true);
        image->setPixmap(m_content->grab());
        auto* imageOpacity = new QGraphicsOpacityEffect(image);
        image->setGraphicsEffect(imageOpacity);
        m_scaleImage = image;
    }
    static_cast<QGraphicsOpacityEffect*>(m_scaleImage->graphicsEffect())->setOpacity(opacity);
    m_content->hide();
    m_scaleImage->show();
}

QRect DialogOverlay::contentRect() const
{
    // Content larger than the overlay is cut to the overlay's size. For an 800 x 600 overlay and
    // 400 x 200 content the result is 400 x 200 at (200, 200).
    QSize size = m_content->size().boundedTo(this->size());
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void DialogOverlay::placeContent(double progress)
{
    m_progress = progress;
    m_barrierOpacity = progress;
    const QRect target = contentRect();
    if (m_transition == DialogTransition::ScaleFade && m_scaleImage) {
        const double scale = progress;
        QSize size(int(target.width() * scale), int(target.height() * scale));
        m_scaleImage->setGeometry(QRect(target.center() - QPoint(size.width() / 2, size.height() / 2), size));
        static_cast<QGraphicsOpacityEffect*>(m_scaleImage->graphicsEffect())->setOpacity(progress);
    } else {
        // The ease-in-out-back curve overshoots and settles; the opacity follows the animation linearly.
        static const QEasingCurve curve(QEasingCurve::InOutBack);
        // At progress 0 the content stands 200 px above its target, at 1 exactly on it. InOutBack
        // goes below 0 early and above 1 late, so the content first backs up a little further and
        // later dips past the target before settling.
        const double moved = curve.valueForProgress(progress);
        m_content->setGeometry(target.translated(0, int(-slideDistance * (1.0 - moved))));
        // The effect is gone once the opening has ended, so a later call, such as after a resize,
        // just moves the content.
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect()))
            effect->setOpacity(progress);
    }
    update();
}

DialogOverlay* DialogOverlay::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* overlay = qobject_cast<DialogOverlay*>(const_cast<QWidget*>(w)))
            return overlay;
    return nullptr;
}

void DialogOverlay::closeDialogOf(const QWidget* widget)
{
    if (DialogOverlay* overlay = of(widget))
        overlay->closeDialog();
}

void DialogOverlay::closeDialog()
{
    if (m_closing)
        return;
    m_closing = true;
    if (m_transition != DialogTransition::ScaleFade || !isVisible()) {
        hide();
        emit finished();
        // Deferred, since the call can come from a button inside the content whose handler is
        // still running.
        deleteLater();
        return;
    }
    // It closes the way it opened, backwards: its picture shrinks away while fading out.
    const double from = m_progress;
    if (m_opening) {
        // The opening's handlers are cut off first: its finished handler would show the content
        // and delete the picture that the closing needs. Stopping then disposes of the animation.
        m_opening->disconnect(this);
        m_opening->stop();
    }
    showPicture(from);
    placeContent(from);
    emit finished();
    auto* animation = new QVariantAnimation(this);
    // Closing from halfway takes half the time: progress 0.5 gives 150 ms, so the pace matches the
    // opening.
    animation->setDuration(int(durationOf(m_transition) * from));
    animation->setStartValue(from);
    animation->setEndValue(0.0);
    connect(animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { placeContent(value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DialogOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = barrierColor;
    color.setAlphaF(float(barrierColor.alphaF() * m_barrierOpacity));
    painter.fillRect(rect(), color);
}

void DialogOverlay::mousePressEvent(QMouseEvent* event)
{
    if (m_dismissible && !m_closing && !m_content->geometry().contains(event->position().toPoint()))
        closeDialog();
    event->accept();
}

void DialogOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_dismissible) {
        closeDialog();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DialogOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // Reusing m_progress keeps a running animation at its stage while the target moves to the
        // new centre.
        setGeometry(parentWidget()->rect());
        placeContent(m_progress);
    }
    return QWidget::eventFilter(watched, event);
}

// Tab stays inside the dialog: the page below is out of reach while it is open.
bool DialogOverlay::focusNextPrevChild(bool next)
{
    QList<QWidget*> chain;
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // content itself.
    for (QWidget* w = m_content->nextInFocusChain(); w && w != m_content; w = w->nextInFocusChain()) {
        if (m_content->isAncestorOf(w) && w->isVisible() && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
        if (chain.size() > 10000)
            break;
    }
    if (chain.isEmpty())
        return false;
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype size = chain.size();
    // Wraps at both ends: with three stops, forward from index 2 gives 3 % 3 = 0 and back from
    // index 0 gives 2 % 3 = 2. Focus outside the list, index -1, goes to the first stop.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : size - 1)) % size;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
