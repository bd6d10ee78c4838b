/*
 * Draws small toolbar pictures with QPainter, so that no image files are needed. The name picks a
 * branch that paints on a transparent 24 by 24 grid, which is scaled to the requested size.
 * Branches change pen and brush freely, since the painter lives for one icon only. A name without
 * a picture of its own is drawn as text.
 */
#include "printing/ui/kvPrintIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kvPrintIcons {

// Names are compared case-sensitively, so "Print" ends up as text. The icon holds a single pixmap
// of the given size.
QIcon Icon(const QString &name, int size)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined content, so it must be cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates, pen widths and font sizes are in grid units: at size 48 a pen of
    // 1.6 becomes 3.2 pixels wide.
    p.scale(size / 24.0, size / 24.0);
    const QColor ink(30, 60, 120);
    QPen pen(ink, 1.6);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // x is the left edge whichever way it points. triangle(6, true) has its corners at (6,6),
    // (15,12) and (6,18), centred on the grid's height.
    auto triangle = [&](double x, bool right) {
        QPainterPath t;
        if (right) {
            t.moveTo(x, 6); t.lineTo(x + 9, 12); t.lineTo(x, 18);
        } else {
            t.moveTo(x + 9, 6); t.lineTo(x, 12); t.lineTo(x + 9, 18);
        }
        t.closeSubpath();
        p.fillPath(t, ink);
    };
    if (name == QLatin1String("first")) {
        // Bar and triangle together span 6 to 18, so the picture is centred; "last" is its mirror
        // image.
        p.fillRect(QRectF(6, 6, 2.5, 12), ink);
        triangle(9, false);
    } else if (name == QLatin1String("last")) {
        triangle(6, true);
        p.fillRect(QRectF(15.5, 6, 2.5, 12), ink);
    } else if (name == QLatin1String("prior")) {
        triangle(7, false);
    } else if (name == QLatin1String("next")) {
        triangle(8, true);
    } else if (name == QLatin1String("page") || name == QLatin1String("width") || name == QLatin1String("new")) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 3, 12, 18));
        if (name == QLatin1String("width")) {
            p.drawLine(QPointF(3, 12), QPointF(21, 12));
            p.drawLine(QPointF(3, 12), QPointF(6, 9));
            p.drawLine(QPointF(3, 12), QPointF(6, 15));
            p.drawLine(QPointF(21, 12), QPointF(18, 9));
            p.drawLine(QPointF(21, 12), QPointF(18, 15));
        } else if (name == QLatin1String("new")) {
            p.setPen(QPen(QColor(200, 140, 0), 2));
            p.drawLine(QPointF(15, 2), QPointF(21, 8));
            p.drawLine(QPointF(21, 2), QPointF(15, 8));
        } else {
            // Gives lines at 7, 10, 13 and 16.
            for (int y = 7; y <= 17; y += 3)
                p.drawLine(QPointF(8.5, y), QPointF(15.5, y));
        }
    } else if (name == QLatin1String("zoomin") || name == QLatin1String("zoomout")) {
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
        p.setPen(QPen(ink, 1.8));
        // The horizontal stroke serves as the minus; "zoomin" adds the vertical one to make a
        // plus.
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        if (name == QLatin1String("zoomin"))
            p.drawLine(QPointF(10, 7), QPointF(10, 13));
    } else if (name == QLatin1String("print")) {
        // Painted from back to front: the body covers the lower edge of the paper, and the printed
        // sheet covers the lower part of the body.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.setBrush(QColor(190, 200, 215));
        p.drawRoundedRect(QRectF(3, 9, 18, 8), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 14, 10, 7));
    } else if (name == QLatin1String("pdf")) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 2, 16, 20));
        p.fillRect(QRectF(4, 12, 16, 7), QColor(190, 30, 30));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(7);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(4, 12, 16, 7), Qt::AlignCenter, QStringLiteral("PDF"));
    } else if (name == QLatin1String("edit")) {
        p.setPen(QPen(QColor(200, 140, 0), 4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(6, 18), QPointF(18, 6));
        // Back to the thin common pen for the tip and the line underneath.
        p.setPen(pen);
        p.drawLine(QPointF(4, 20), QPointF(6, 18));
        p.drawLine(QPointF(3, 21), QPointF(21, 21));
    } else if (name == QLatin1String("close") || name == QLatin1String("discard") || name == QLatin1String("delete")) {
        // One cross for three names: "close" is in the normal ink, the other two are red.
        p.setPen(QPen(name == QLatin1String("close") ? ink : QColor(190, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (name == QLatin1String("ok")) {
        p.setPen(QPen(QColor(20, 130, 40), 2.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 12), QPointF(10, 18));
        p.drawLine(QPointF(10, 18), QPointF(19, 6));
    } else if (name == QLatin1String("open")) {
        QPainterPath f;
        f.moveTo(3, 6); f.lineTo(9, 6); f.lineTo(11, 8); f.lineTo(20, 8); f.lineTo(20, 19); f.lineTo(3, 19);
        f.closeSubpath();
        // Filled first, so that the outline stays visible on top.
        p.fillPath(f, QColor(235, 200, 90));
        p.drawPath(f);
    } else if (name == QLatin1String("save")) {
        p.setBrush(QColor(70, 100, 160));
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 1.5, 1.5);
        p.fillRect(QRectF(7, 5, 10, 6), Qt::white);
        p.fillRect(QRectF(8, 14, 8, 6), QColor(200, 200, 200));
    } else {
        QFont f(QStringLiteral("DejaVu Sans"));
        // Texts of up to two characters are drawn large, longer ones smaller so that they have a
        // better chance of fitting.
        f.setPixelSize(name.size() > 2 ? 9 : 16);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, name);
    }
    // Painting has to end before the pixmap is handed to the icon, while the painter would still
    // be active on it.
    p.end();
    return QIcon(pm);
}

} // namespace kvPrintIcons
