/*
 * Paints the flat, raised and step tiles and builds the home button. Each tile passes its text and
 * tap action to TileButton, fixes its size in the constructor and draws itself from its members in
 * paintEvent, so a setter stores the new value and calls update(). The drawing order matters
 * throughout: background first, then the press tint, then the text on top. The faces that other
 * painters may need are free functions which the tiles here call too.
 */
#include "widgets/buttons.h"

#include "widgets/icons.h"
#include "widgets/palette_colors.h"
#include "widgets/router.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <utility>

using namespace palette_colors;

namespace {

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

ButtonAction::ButtonAction(
    const QString& text, const QColor& color, int height, int width, TapAction onTap, QWidget* parent)
    : TileButton(text, std::move(onTap), parent)
    , m_color(color)
{
    // The constructor takes the height before the width, while setFixedSize wants the width first.
    setFixedSize(width, height);
}

void ButtonAction::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The focus tint also depends on the policy, so a button set to NoFocus does not show it even
    // when focus was given to it in code.
    paintButtonActionFace(painter, QRectF(rect()), m_color, text(), font(), isDown(),
        hasFocus() && focusPolicy() != Qt::NoFocus);
}

void paintButtonActionFace(QPainter& painter, const QRectF& rect, const QColor& color, const QString& text,
    const QFont& font, bool down, bool focused)
{
    // The painter may belong to an item view that goes on drawing with it, so the render hint and
    // whatever the helpers change are undone by the restore below.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = roundedRect(rect, 4);
    painter.fillPath(shape, color);
    tile_paint::pressTint(painter, shape, down, focused);
    tile_paint::centredText(painter, font, rect.adjusted(4, 0, -4, 0), text, 13, white);
    painter.restore();
}

ButtonActionCustom::ButtonActionCustom(const QString& text, const QColor& cardColor, const QColor& textColor,
    TapAction onTap, int height, int textSize, const QIcon& icon, QWidget* parent)
    : TileButton(text, std::move(onTap), parent)
    , m_cardColor(cardColor)
    , m_textColor(textColor)
    , m_textSize(textSize)
{
    setIcon(icon);
    setIconSize(QSize(24, 24));
    // The card keeps its full size and the shadow's room is added around it: a height of 80 makes
    // a widget of 128 x 88.
    setFixedSize(cardWidth + 2 * margin, height + 2 * margin);
}

QRect ButtonActionCustom::cardRect() const
{
    return rect().adjusted(margin, margin, -margin, -margin);
}

void ButtonActionCustom::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // A soft shadow below the card, in place of elevation 5.
    for (int i = 4; i >= 1; --i) {
        // Drawn from the largest ring to the smallest, so the faint layers add up and the shadow
        // is darkest next to the card. The largest, i = 4, reaches 2 px to the sides, 1 px up and
        // 3.6 px down, which stays within the 4 px margin.
        const QRectF ring = card.adjusted(-i * 0.5, -i * 0.25, i * 0.5, i * 0.9);
        painter.fillPath(roundedRect(ring, 4 + i * 0.5), QColor(0, 0, 0, 14));
    }
    const QPainterPath shape = roundedRect(card, 4);
    painter.fillPath(shape, m_cardColor);
    drawPressTint(painter, shape);

    QFont font = this->font();
    font.setPixelSize(m_textSize);
    const QFontMetrics metrics(font);
    // Measured with the same text size, width and wrapping margins as the drawing below, because
    // the height decides where icon and text go.
    const QRect textBounds = metrics.boundingRect(
        card.toRect().adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
    const bool withIcon = !icon().isNull();
    const int iconHeight = withIcon ? iconSize().height() : 0;
    const int total = iconHeight + textBounds.height();
    // Icon and text are centred as one block. In a card 80 high with a 24 px icon and 16 px of
    // text the block is 40 high, so it starts 20 px below the card's top.
    const int top = int(card.top() + (card.height() - total) / 2);
    if (withIcon) {
        const QRect iconRect(
            int(card.center().x()) - iconSize().width() / 2, top, iconSize().width(), iconHeight);
        icon().paint(&painter, iconRect);
    }
    drawCentredText(painter, QRectF(card.left() + 4, top + iconHeight, card.width() - 8, textBounds.height()),
        text(), m_textSize, m_textColor);
}

ButtonStep::Look ButtonStep::olderLook()
{
    Look look;
    look.size = QSize(100, 80);
    look.headerHeight = 30;
    look.titleSize = 13;
    look.bodySize = 12;
    look.headerShowsCurrent = false;
    look.currentText = withOpacity(black, 0.54);
    look.bodyText = withOpacity(black, 0.54);
    look.shadow = true;
    return look;
}

ButtonStep::ButtonStep(const QString& title, const QString& body, TapAction onTap, int currentStep, int step,
    QWidget* parent, const Look& look)
    : TileButton(title, std::move(onTap), parent)
    , m_title(title)
    , m_body(body)
    , m_current(currentStep)
    , m_step(step)
    , m_look(look)
{
    // The look's size is that of the box alone; olderLook's 100 x 80 becomes a widget of 110 x 90,
    // while a look without a shadow adds nothing. boxRect() takes the same margin off again, so
    // the two must agree.
    const int margin = look.shadow ? shadowMargin : 0;
    setFixedSize(look.size + QSize(2 * margin, 2 * margin));
    setAccessibleDescription(body);
}

QRect ButtonStep::boxRect() const
{
    const int margin = m_look.shadow ? shadowMargin : 0;
    return rect().adjusted(margin, margin, -margin, -margin);
}

void ButtonStep::setCurrentStep(int currentStep)
{
    m_current = currentStep;
    update();
}

void ButtonStep::setBody(const QString& body)
{
    m_body = body;
    // The title is the button's text, so assistive tools learn the body through the description,
    // which has to follow each change.
    setAccessibleDescription(body);
    update();
}

void paintShadowedBox(QPainter& painter, const QRectF& box)
{
    // Spread 3 at 10 %, then fading out over the 2 px of blur.
    QPainterPath inside = roundedRect(box, 5);
    // Each ring is cut out by the one before it, so the opacities do not add up: 10 % up to 3 px
    // from the box, 6 % up to 4 px and 3 % up to 5 px. The last reach equals shadowMargin; a wider
    // ring would be clipped at the widget's edge.
    for (const auto& [grow, opacity] : { std::pair(3.0, 0.1), std::pair(4.0, 0.06), std::pair(5.0, 0.03) }) {
        const QPainterPath ring = roundedRect(box.adjusted(-grow, -grow, grow, grow), 5 + grow);
        painter.fillPath(ring.subtracted(inside), withOpacity(lightBlue, opacity));
        inside = ring;
    }
    // The box's path is built anew, since `inside` has grown to the outermost ring by now.
    painter.fillPath(roundedRect(box, 5), white);
}

void ButtonStep::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = boxRect();
    // Half of the 0.5 px border falls outside its path, so the path moves in by 0.25 to keep the
    // whole line within the widget.
    const QRectF box = m_look.shadow ? outer : outer.adjusted(0.25, 0.25, -0.25, -0.25);
    const QPainterPath shape = roundedRect(box, 5);
    if (m_look.shadow)
        paintShadowedBox(painter, box);
    else
        painter.fillPath(shape, white);

    const bool current = isCurrent();
    painter.save();
    // Header and body are plain rectangles; the clip gives them the box's rounded corners. It is
    // lifted before the border is drawn, as it would cut off the line's outer half.
    painter.setClipPath(shape);
    const QRectF header(outer.left(), outer.top(), outer.width(), m_look.headerHeight);
    const QRectF body(
        outer.left(), outer.top() + m_look.headerHeight, outer.width(), outer.height() - m_look.headerHeight);
    painter.fillRect(header, current && m_look.headerShowsCurrent ? green : blueGrey);
    painter.fillRect(body, current ? green : white);
    painter.restore();

    // Drawn after the fills, which would otherwise cover the inner half of the line.
    if (!m_look.shadow) {
        painter.setPen(QPen(grey, 0.5));
        painter.drawPath(shape);
    }
    drawPressTint(painter, shape);
    drawCentredText(painter, header, m_title, m_look.titleSize, white);
    drawCentredText(painter, body.adjusted(4, 0, -4, 0), m_body, m_look.bodySize,
        current ? m_look.currentText : m_look.bodyText);
}

ButtonStepInner::ButtonStepInner(
    const QString& text, TapAction onTap, int currentValue, int value, QWidget* parent, const QColor& idle)
    : TileButton(text, std::move(onTap), parent)
    , m_current(currentValue)
    , m_value(value)
    , m_idle(idle)
{
    setFixedSize(70, 80);
}

void ButtonStepInner::setCurrentValue(int currentValue)
{
    m_current = currentValue;
    update();
}

void ButtonStepInner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool current = isCurrent();
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    painter.fillPath(shape, current ? green : m_idle);
    painter.setPen(QPen(grey, 0.5));
    // The painter has no brush set, so this draws the outline alone and leaves the fill visible.
    painter.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
    drawPressTint(painter, shape);
    drawCentredText(painter, QRectF(rect()).adjusted(3, 0, -3, 0), text(), 14, current ? white : black);
}

QToolButton* homeButton(QWidget* parent, int iconSize, const QColor& color)
{
    auto* home = new QToolButton(parent);
    home->setIcon(icons::icon(icons::Kind::Home, color));
    home->setIconSize(QSize(iconSize, iconSize));
    home->setAutoRaise(true);
    home->setAccessibleName(QStringLiteral("home"));
    home->setToolTip(QStringLiteral("home"));
    // The router is looked up at the click, not when the button is built, because a page can be
    // built before it is placed in a router's view. Without a router the click does nothing.
    QObject::connect(home, &QToolButton::clicked, home, [home] {
        if (Router* router = Router::of(home))
            router->go(QStringLiteral("/home"));
    });
    return home;
}
