/*
 * Paints the 16 by 16 icons of the property list and the data tree in code, so no image files are
 * needed. Each shape is a function that draws on a painter; drawn supplies the transparent pixmap
 * and turns the result into an icon. The two public functions keep finished icons in static
 * variables and hand out copies.
 */
#include "properties/property_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace
{

QIcon drawn(const std::function<void(QPainter &)> &draw)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // Painting must end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(picture);
}

void cog(QPainter &p)
{
    p.setPen(QPen(QColor(70, 70, 90), 1));
    p.setBrush(QColor(150, 150, 170));
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        // Eight teeth, 45 degrees apart: i = 2 gives a quarter turn. Each is turned about the
        // origin first and then moved to the centre (8, 8). It reaches inwards to radius 3.5,
        // under the wheel's 5, so the union has no gaps.
        const double a = i * M_PI / 4;
        QPainterPath tooth;
        tooth.addRect(-1.5, -7.5, 3, 4);
        teeth.addPath(QTransform().translate(8, 8).rotateRadians(a).map(tooth));
    }
    QPainterPath wheel;
    wheel.addEllipse(QPointF(8, 8), 5, 5);
    QPainterPath hole;
    hole.addEllipse(QPointF(8, 8), 2, 2);
    p.drawPath(teeth.united(wheel).subtracted(hole));
}

void clapperboard(QPainter &p)
{
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(130, 130, 130));
    p.drawRect(QRectF(1.5, 6.5, 13, 8));
    p.save();
    p.translate(1.5, 6.5);
    // Turns about the board's top left corner, lifting the right end of the bar by about 4 pixels;
    // restore brings the stripes back to upright coordinates.
    p.rotate(-18);
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRectF(0, -3, 13, 3));
    p.restore();
    p.setPen(QPen(QColor(220, 220, 220), 1.5));
    for (double x : {4.0, 8.0, 12.0})
        p.drawLine(QPointF(x, 8), QPointF(x - 2, 13));
}

void hook(QPainter &p)
{
    p.setPen(QPen(QColor(40, 60, 120), 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath line;
    line.moveTo(10, 1);
    line.lineTo(10, 10);
    // Starts at (10, 10), where the line ended, and runs through the bottom (7, 13) to (4, 10).
    line.arcTo(QRectF(4, 7, 6, 6), 0, -180);
    line.lineTo(4, 8);
    p.drawPath(line);
    p.drawLine(QPointF(4, 8), QPointF(6, 10));
    p.drawEllipse(QPointF(10, 2), 1, 1);
}

void sheet(QPainter &p, const QColor &paper)
{
    // Corners lie on half pixels so that a pen one pixel wide fills whole pixels and stays sharp
    // under antialiasing.
    p.setPen(QPen(QColor(120, 100, 30), 1));
    p.setBrush(paper);
    QPolygonF page(
        {QPointF(3.5, 1.5), QPointF(10.5, 1.5), QPointF(13.5, 4.5), QPointF(13.5, 14.5), QPointF(3.5, 14.5)});
    p.drawPolygon(page);
    p.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
    p.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
    p.setPen(QPen(QColor(150, 130, 60), 1));
    for (double y : {7.5, 9.5, 11.5})
        p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
}

void folder(QPainter &p)
{
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(240, 200, 80));
    QPolygonF shape({QPointF(1.5, 3.5), QPointF(6.5, 3.5), QPointF(8, 5.5), QPointF(14.5, 5.5), QPointF(14.5, 13.5),
                     QPointF(1.5, 13.5)});
    p.drawPolygon(shape);
    p.setBrush(QColor(250, 220, 120));
    p.drawRect(QRectF(1.5, 7.5, 13, 6));
}

QIcon drawPropertyIcon(PropertyImage image)
{
    switch (image) {
    case ConstructorImage:
        return drawn(cog);
    case ActionImage:
        return drawn(clapperboard);
    case HooksImage:
        return drawn(hook);
    // Leaves the switch for the yellow sheet, which is also the result for a value outside the
    // enum.
    case DataImage:
        break;
    }
    return drawn([](QPainter &p) { sheet(p, QColor(255, 235, 110)); });
}

} // namespace

// Drawn once, on first use (a picture needs the application).
QIcon propertyIcon(PropertyImage image)
{
    // Indexed by the enum's value, so the order here must match that of PropertyImage.
    static const QIcon icons[] = {drawPropertyIcon(ConstructorImage), drawPropertyIcon(ActionImage),
                                  drawPropertyIcon(HooksImage), drawPropertyIcon(DataImage)};
    return icons[image];
}

QIcon dataNodeIcon(bool table)
{
    static const QIcon folderIcon = drawn(folder);
    static const QIcon sheetIcon = drawn([](QPainter &p) { sheet(p, QColor(250, 250, 250)); });
    return table ? folderIcon : sheetIcon;
}
