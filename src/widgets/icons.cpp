/*
 * Paints small one-colour pictograms and packs them into icons and icon buttons. icon() prepares a
 * transparent pixmap per size, scales the painter so that the drawing code can work in a fixed
 * 24-unit grid, and picks the drawing by kind. The colour travels in the painter's pen: the
 * drawings read it back from there for their fills and outlines, so the pen has to be set before a
 * drawing is called.
 */
#include "widgets/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QToolButton>
#include <QtMath>

namespace icons {

namespace {

// Each drawing fills a 24 x 24 grid.
void drawPrinter(QPainter& p)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(2, 8, 20, 10), 2, 2);
    // The slot is 1 unit larger than the sheet on all four sides, so the sheet's 1.6 outline,
    // which reaches 0.8 outwards, stays clear of the body.
    QPainterPath paperSlot;
    paperSlot.addRect(QRectF(6, 14, 12, 8));
    p.fillPath(body.subtracted(paperSlot), p.pen().color());
    p.fillRect(QRectF(6, 2, 12, 5), p.pen().color());
    QPen outline = p.pen();
    outline.setWidthF(1.6);
    p.setPen(outline);
    p.drawRect(QRectF(7, 15, 10, 6));
}

void drawHub(QPainter& p)
{
    const QColor c = p.pen().color();
    QPen line(c, 1.6);
    p.setPen(line);
    const QPointF centre(12, 12);
    for (int i = 0; i < 6; ++i) {
        // Six arms 60 degrees apart, the first straight up: at 90 degrees the end is (12, 3.5).
        // The sine is subtracted because y grows downwards.
        const qreal a = qDegreesToRadians(90.0 + i * 60.0);
        const QPointF end(12 + 8.5 * qCos(a), 12 - 8.5 * qSin(a));
        p.drawLine(centre, end);
        p.setBrush(c);
        p.drawEllipse(end, 2.2, 2.2);
    }
    p.drawEllipse(centre, 3.2, 3.2);
}

void drawGear(QPainter& p)
{
    const QColor c = p.pen().color();
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        // Sixteen arcs lie 22.5 degrees apart and span 22 each, alternating between radius 10.5
        // for a tooth and 8 for a gap. The half degree left between neighbours, such as from 11 to
        // 11.5, forms the steep flank of the tooth.
        const qreal a0 = qDegreesToRadians(i * 180.0 / teeth - 11.0);
        const qreal a1 = qDegreesToRadians(i * 180.0 / teeth + 11.0);
        const qreal r = (i % 2 == 0) ? 10.5 : 8.0;
        const QPointF p0(12 + r * qCos(a0), 12 + r * qSin(a0));
        const QPointF p1(12 + r * qCos(a1), 12 + r * qSin(a1));
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 12), 3.5, 3.5);
    p.fillPath(gear.subtracted(hole), c);
}

void drawInfo(QPainter& p)
{
    const QColor c = p.pen().color();
    QPainterPath circle;
    circle.addEllipse(QPointF(12, 12), 10, 10);
    // Dot and stem are cut out of the disc, so whatever lies behind the icon shows through as the
    // letter.
    QPainterPath mark;
    mark.addRect(QRectF(11, 10.5, 2, 7));
    mark.addEllipse(QPointF(12, 7.5), 1.3, 1.3);
    p.fillPath(circle.subtracted(mark), c);
}

void drawHome(QPainter& p)
{
    const QColor c = p.pen().color();
    QPainterPath house;
    house.moveTo(12, 3);
    house.lineTo(22, 12);
    house.lineTo(19, 12);
    house.lineTo(19, 20);
    house.lineTo(14.5, 20);
    // The doorway is a notch in the outline itself, 5 wide and 6 high, so nothing has to be
    // subtracted.
    house.lineTo(14.5, 14);
    house.lineTo(9.5, 14);
    house.lineTo(9.5, 20);
    house.lineTo(5, 20);
    house.lineTo(5, 12);
    house.lineTo(2, 12);
    house.closeSubpath();
    p.fillPath(house, c);
}

void drawSlideshow(QPainter& p)
{
    const QColor c = p.pen().color();
    QPainterPath frame;
    frame.addRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
    QPainterPath play;
    play.moveTo(10, 8);
    play.lineTo(16, 12);
    play.lineTo(10, 16);
    play.closeSubpath();
    p.fillPath(frame.subtracted(play), c);
}

void drawSearch(QPainter& p)
{
    QPen line(p.pen().color(), 2.4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(10, 10), 6, 6);
    // Starts about 6.4 from the lens centre, within the ring's stroke of 4.8 to 7.2, so handle and
    // ring join without a gap.
    p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
}

void drawArrow(QPainter& p, bool up)
{
    QPen line(p.pen().color(), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    // Flips the grid so that y becomes 24 - y: the tip at (12, 5) lands at (12, 19). The painter
    // keeps this transform, so anything drawn after it would be upside down too.
    if (!up) {
        p.translate(0, 24);
        p.scale(1, -1);
    }
    p.drawLine(QPointF(12, 20), QPointF(12, 5));
    p.drawPolyline(QPolygonF({ QPointF(6, 11), QPointF(12, 5), QPointF(18, 11) }));
}

// One or two chevrons pointing left (or right), centred.
void drawChevrons(QPainter& p, bool left, int count)
{
    QPen line(p.pen().color(), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    if (!left) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    // Keeps the figure centred on 12: one chevron spans 9.5 to 14.5, two span 6.5 to 11.5 and 12.5
    // to 17.5. The mirroring above turns x into 24 - x and so keeps that centre.
    const qreal start = count == 1 ? 9.5 : 6.5;
    for (int i = 0; i < count; ++i) {
        const qreal x = start + i * 6;
        p.drawPolyline(QPolygonF({ QPointF(x + 5, 6), QPointF(x, 12), QPointF(x + 5, 18) }));
    }
}

void drawBin(QPainter& p)
{
    const QColor c = p.pen().color();
    QPainterPath bin;
    bin.addRect(QRectF(4, 5, 16, 2)); // lid
    bin.addRect(QRectF(9, 3, 6, 2)); // handle
    // Starts 1 unit below the lid, which ends at y 7; that gap sets the lid apart.
    QPainterPath body;
    body.addRoundedRect(QRectF(6, 8, 12, 13), 1.5, 1.5);
    QPainterPath grooves;
    grooves.addRect(QRectF(9, 10, 1.5, 9));
    grooves.addRect(QRectF(13.5, 10, 1.5, 9));
    p.fillPath(bin.united(body.subtracted(grooves)), c);
}

void drawCopy(QPainter& p)
{
    const QColor c = p.pen().color();
    QPen outline(c, 2);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4, 3, 11, 14), 1.5, 1.5);
    // Drawn last so that the solid sheet covers the corner of the outlined one behind it.
    QPainterPath front;
    front.addRoundedRect(QRectF(9, 7, 11, 14), 1.5, 1.5);
    p.fillPath(front, c);
}

void drawAddBox(QPainter& p)
{
    const QColor c = p.pen().color();
    QPainterPath box;
    box.addRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
    QPainterPath plus;
    plus.addRect(QRectF(11, 7, 2, 10));
    plus.addRect(QRectF(7, 11, 10, 2));
    p.fillPath(box.subtracted(plus), c);
}

void drawSend(QPainter& p)
{
    QPainterPath dart;
    dart.moveTo(2, 21);
    dart.lineTo(23, 12);
    dart.lineTo(2, 3);
    dart.lineTo(2, 10);
    // Goes in to (17, 12) and back out, leaving a wedge-shaped slit that splits the tail of the
    // dart.
    dart.lineTo(17, 12);
    dart.lineTo(2, 14);
    dart.closeSubpath();
    p.fillPath(dart, p.pen().color());
}

void drawAdd(QPainter& p)
{
    p.fillRect(QRectF(11, 5, 2, 14), p.pen().color());
    p.fillRect(QRectF(5, 11, 14, 2), p.pen().color());
}

void drawRemove(QPainter& p)
{
    p.fillRect(QRectF(5, 11, 14, 2), p.pen().color());
}

void drawClock(QPainter& p)
{
    QPen pen = p.pen();
    pen.setWidthF(2);
    p.setPen(pen);
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawLine(QPointF(12, 7), QPointF(12, 12));
    p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
}

void drawClose(QPainter& p)
{
    QPen pen = p.pen();
    pen.setWidthF(2.2);
    p.setPen(pen);
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

} // namespace

QIcon icon(Kind kind, const QColor& color)
{
    QIcon result;
    for (int size : { 24, 48, 96 }) {
        // Several sizes let QIcon choose a near match instead of relying on one small picture. A
        // fresh pixmap and painter per size also drop the transforms that some drawings leave
        // behind.
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 24-unit grid to the pixmap: a 1.6 pen becomes 3.2 pixels wide at size 48.
        p.scale(size / 24.0, size / 24.0);
        p.setPen(color);
        switch (kind) {
        case Kind::Printer:
            drawPrinter(p);
            break;
        case Kind::Hub:
            drawHub(p);
            break;
        case Kind::Gear:
            drawGear(p);
            break;
        case Kind::Info:
            drawInfo(p);
            break;
        case Kind::Home:
            drawHome(p);
            break;
        case Kind::Slideshow:
            drawSlideshow(p);
            break;
        case Kind::Search:
            drawSearch(p);
            break;
        case Kind::ArrowUpward:
        case Kind::ArrowDownward:
            drawArrow(p, kind == Kind::ArrowUpward);
            break;
        case Kind::Back: // the upward arrow turned to the left
            // Turns about the centre of the grid: the tip at (12, 5) goes to (5, 12).
            p.translate(12, 12);
            p.rotate(-90);
            p.translate(-12, -12);
            drawArrow(p, true);
            break;
        case Kind::FirstPage:
        case Kind::PreviousPage:
        case Kind::NextPage:
        case Kind::LastPage:
            drawChevrons(p, kind == Kind::FirstPage || kind == Kind::PreviousPage,
                kind == Kind::FirstPage || kind == Kind::LastPage ? 2 : 1);
            break;
        case Kind::Bin:
            drawBin(p);
            break;
        case Kind::Copy:
            drawCopy(p);
            break;
        case Kind::AddBox:
            drawAddBox(p);
            break;
        case Kind::Send:
            drawSend(p);
            break;
        case Kind::Add:
            drawAdd(p);
            break;
        case Kind::Remove:
            drawRemove(p);
            break;
        case Kind::Clock:
            drawClock(p);
            break;
        case Kind::Close:
            drawClose(p);
            break;
        }
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}

QToolButton* iconButton(Kind kind, const QString& name, QWidget* parent, int size, const QColor& color)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icon(kind, color));
    button->setIconSize(QSize(size, size));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(name);
    button->setObjectName(name);
    return button;
}

} // namespace icons
