/*
 * Draws a fixed figure with no state or input: white background, then an outline box and its two
 * diagonals on each paint.
 */
#include "page/v2_to_v3/page_v2_to_v3.h"

#include "widgets/palette_colors.h"

#include <QPainter>

PageV2ToV3::PageV2ToV3(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PageV2ToV3"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette_colors::white);
    setPalette(pal);
    // A child widget does not fill its own background by default, so without this the white above
    // would go unused.
    setAutoFillBackground(true);
}

void PageV2ToV3::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(palette_colors::slate, 2);
    painter.setPen(pen);
    // The outline's 2 px stay inside the page.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.drawRect(box);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}
