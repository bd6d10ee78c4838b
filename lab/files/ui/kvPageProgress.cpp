/*
 * Moves a progress bar by records and repaints it on the spot: Start sets the range, Step adds to
 * the position.
 */
#include "lab/files/ui/kvPageProgress.h"

#include <QProgressBar>

void TkvPageProgress::Start(int total, const QString &text)
{
    total_ = total;
    position_ = 0;
    text_ = text;
    // An empty file gets maximum 1, because Qt shows a busy bar for the range 0 to 0.
    kvPageProgress::Show(bar_, 0, std::max(total, 1));
}

void TkvPageProgress::Step(int count)
{
    position_ += count;
    // redraw only when the bar moves by a visible amount
    if (total_ <= 200 || position_ % std::max(1, total_ / 200) == 0 || position_ >= total_)
        kvPageProgress::Show(bar_, position_);
}

void kvPageProgress::Show(QProgressBar *bar, int value, int maximum)
{
    if (!bar)
        return;
    if (maximum >= 0)
        bar->setMaximum(maximum);
    bar->setValue(std::min(value, bar->maximum()));
    bar->repaint();
}
