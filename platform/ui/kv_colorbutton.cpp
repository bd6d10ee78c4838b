/*
 * Converts between QColor and a packed integer, and keeps a button's icon in step with its colour.
 * A click runs the dialog, whose answer goes through setColor(), which repaints first and then
 * signals.
 */
#include "platform/ui/kv_colorbutton.h"

#include "platform/ui/kv_boundary.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace kvui {

int ColorToTColor(const QColor &c)
{
    // Red sits in the lowest byte: (255, 128, 0) gives 255 + 128 * 256 = 33023. Alpha is dropped.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QColor TColorToColor(int t)
{
    return QColor(t & 0xFF, (t >> 8) & 0xFF, (t >> 16) & 0xFF);
}

TkvColorButton::TkvColorButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, Slot([this] { choose(); }));
    paintSwatch();
}

void TkvColorButton::setColor(const QColor &c)
{
    if (c == color_)
        return;
    color_ = c;
    paintSwatch();
    emit colorChanged(c);
}

bool TkvColorButton::choose()
{
    const QColor c = QColorDialog::getColor(color_, this, QStringLiteral("Farbe"));
    if (!c.isValid())
        return false;
    setColor(c);
    return true;
}

void TkvColorButton::paintSwatch()
{
    QPixmap pm(32, 14);
    pm.fill(color_);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    setIcon(pm);
    setIconSize(pm.size());
}

} // namespace kvui
