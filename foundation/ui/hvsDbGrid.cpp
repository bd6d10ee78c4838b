/*
 * Scaling runs once, later, from the event loop: calls to ScaleBy made before then collapse into
 * one pass with the last factor, and a zero divisor is ignored.
 */
#include "foundation/ui/hvsDbGrid.h"

#include <QHeaderView>
#include <QTimer>

ThvsDbGrid::ThvsDbGrid(QWidget *parent) : kvui::TkvGrid(parent)
{
    EnterAsTab = true;
    AppendOnEnter = true;
}

void ThvsDbGrid::ScaleBy(int multiplier, int divisor)
{
    if (divisor == 0)
        return;
    scaleM_ = multiplier;
    scaleD_ = divisor;
    scalePending_ = true;
    QTimer::singleShot(0, this, [this] { applyScale(); });
}

void ThvsDbGrid::applyScale()
{
    if (!scalePending_)
        return;
    scalePending_ = false;
    const int def = View()->horizontalHeader()->defaultSectionSize();
    for (int c = 0; c < Model()->columnCount(); ++c) {
        const int w = ColumnWidth(c);
        // Adding half the divisor rounds to nearest: 75 at 5/4 gives (375 + 2) / 4 = 94.
        if (w != def)
            SetColumnWidth(c, int((qint64(w) * scaleM_ + scaleD_ / 2) / scaleD_));
    }
}
