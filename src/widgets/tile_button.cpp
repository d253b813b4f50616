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

void TileButton::drawCentredText(
    QPainter& painter, const QRectF& rect, const QString& text, int pixelSize, const QColor& color) const
{
    QFont font = this->font();
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, text);
}

void TileButton::drawPressTint(QPainter& painter, const QPainterPath& shape) const
{
    if (isDown())
        painter.fillPath(shape, QColor(0, 0, 0, 40));
    else if (hasFocus() && focusPolicy() != Qt::NoFocus)
        painter.fillPath(shape, QColor(0, 0, 0, 15));
}
