/*
 * Draws the centred text and state tints of painted buttons and runs their tap action. The
 * functions in tile_paint take all they need as arguments, while the TileButton members call them
 * with the button's own font, pressed state and focus. The class has no paintEvent(), so a
 * subclass paints and calls those members from there.
 */
#include "widgets/tile_button.h"

#include <QPainter>
#include <QPainterPath>

TileButton::TileButton(const QString& text, TapAction onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_tap(std::move(onTap))
{
    setLabel(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Reads m_tap at each click, so a later setTapAction() takes effect; calling an empty
    // std::function would throw.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_tap)
            m_tap();
    });
}

void TileButton::setLabel(const QString& text)
{
    setText(text);
    setAccessibleName(text);
    update();
}

void tile_paint::centredText(QPainter& painter, QFont font, const QRectF& rect, const QString& text,
    int pixelSize, const QColor& color)
{
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, text);
}

void tile_paint::pressTint(QPainter& painter, const QPainterPath& shape, bool down, bool focused)
{
    if (down)
        painter.fillPath(shape, QColor(0, 0, 0, 40));
    else if (focused)
        painter.fillPath(shape, QColor(0, 0, 0, 15));
}

void TileButton::drawCentredText(
    QPainter& painter, const QRectF& rect, const QString& text, int pixelSize, const QColor& color) const
{
    tile_paint::centredText(painter, font(), rect, text, pixelSize, color);
}

void TileButton::drawPressTint(QPainter& painter, const QPainterPath& shape) const
{
    tile_paint::pressTint(painter, shape, isDown(), hasFocus() && focusPolicy() != Qt::NoFocus);
}
