/*
 * Puts one message over a window and removes it again without further calls. show() hides the
 * toasts already among the window's children, then constructs a new one, which sizes itself, works
 * out its resting place and starts a slide followed by a fade. The toast is a child of the window
 * and deletes itself when the fade ends, so a caller does not own the returned pointer. Regions
 * marked with keepClearOf() are read once, during construction, so a mark set later does not move
 * a toast already shown.
 */
#include "widgets/toast.h"

#include "widgets/palette_colors.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace {

const char* const toastName = "toast";
const char* const keepClearProperty = "toastKeepsClear";
constexpr int sideMargin = 50;

// The "linear to ease out" cubic: a quick start that settles gently.
QEasingCurve linearToEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.35, 0.91), QPointF(0.33, 0.97), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

Toast* Toast::current(const QWidget* context)
{
    if (!context)
        return nullptr;
    const QWidget* host = context->window();
    for (QObject* child : host->children()) {
        auto* toast = qobject_cast<Toast*>(child);
        if (toast && toast->objectName() == QLatin1String(toastName) && !toast->isHidden())
            return toast;
    }
    return nullptr;
}

Toast* Toast::show(QWidget* context, const QString& text)
{
    if (!context)
        return nullptr;
    QWidget* host = context->window();
    // Only the latest text is visible: the toast on screen goes at once.
    for (QObject* child : host->children()) {
        if (auto* old = qobject_cast<Toast*>(child)) {
            old->hide();
            // Deletion waits for the event loop, so the old toast is still among the children for
            // a while; without its name current() passes it over.
            old->setObjectName(QString());
            old->deleteLater();
        }
    }
    return new Toast(host, context, text);
}

void Toast::keepClearOf(QWidget* region)
{
    region->setProperty(keepClearProperty, true);
}

Toast::Toast(QWidget* host, const QWidget* context, const QString& text)
    : PlainLabel(QString(), host)
{
    // findChildren() returns descendants only, so the context itself is added by hand.
    QList<const QWidget*> regions { context };
    for (const QWidget* w : context->findChildren<QWidget*>())
        regions.append(w);
    for (const QWidget* region : regions)
        if (region->property(keepClearProperty).toBool() && region->isVisible())
            m_clearBelow = qMax(m_clearBelow, region->mapTo(host, QPoint(0, region->height())).y());
    setObjectName(QLatin1String(toastName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setText(text);
    setAccessibleName(this->text());
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setStyleSheet(QStringLiteral("QLabel { color: white; background-color: %1; border-radius: 8px;"
                                 " padding: 10px 20px; }")
                      .arg(palette_colors::css(palette_colors::withOpacity(palette_colors::toastBlue, 0.5))));
    const int widest = qMax(0, host->width() - 2 * sideMargin);
    setMaximumWidth(widest);
    adjustSize();
    // A long message (a reply's body) takes the window's width rather than run off its bottom.
    if (height() > host->height() && width() < widest)
        resize(widest, heightForWidth(widest));

    const QPoint rest = restingPlace();
    // The size must be final here, since restingPlace() uses it. Moving before showing keeps the
    // label from appearing at the window's corner first.
    move(rest.x(), rest.y() - height());
    PlainLabel::show();
    raise();

    auto* slide = new QPropertyAnimation(this, "pos");
    slide->setDuration(slideMs);
    slide->setStartValue(QPoint(rest.x(), rest.y() - height()));
    slide->setEndValue(rest);
    slide->setEasingCurve(linearToEaseOut());

    // Window opacity works on top-level windows only, so a child widget fades through an effect.
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity");
    fade->setDuration(fadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);

    auto* sequence = new QSequentialAnimationGroup(this);
    sequence->addAnimation(slide);
    sequence->addAnimation(fade);
    connect(sequence, &QSequentialAnimationGroup::finished, this, [this] {
        hide();
        deleteLater();
    });
    sequence->start();
}

QPoint Toast::restingPlace() const
{
    // Centred horizontally, at -0.9 on a -1 (top) .. 1 (bottom) scale of the free height.
    const QWidget* host = parentWidget();
    const int x = (host->width() - width()) / 2;
    // With a window 600 high and a toast 50 high this is 550 * 0.1 / 2 = 27.5, cut to 27; a region
    // ending at 80 moves the toast down to 80. A toast taller than the window gives a negative y,
    // which the maximum below raises to at least 0.
    const int y = int((host->height() - height()) * (1.0 - 0.9) / 2.0);
    return QPoint(x, qMax(y, m_clearBelow));
}

void util::toastSlideFromRight(QWidget* context, const QString& text)
{
    Toast::show(context, text);
}
