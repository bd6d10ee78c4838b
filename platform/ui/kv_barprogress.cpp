#include "platform/ui/kv_barprogress.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace kvui {

void TkvBarProgress::Start(int total, const QString &text)
{
    total_ = total;
    position_ = 0;
    ShowBar(bar_, 0, std::max(total, 1));
    SetText(text);
}

void TkvBarProgress::Step(int count)
{
    position_ += count;
    // a bar is a few hundred pixels wide: more redraws than that show nothing new
    if (total_ <= 200 || position_ % std::max(1, total_ / 200) == 0 || position_ >= total_)
        ShowBar(bar_, position_);
}

void TkvBarProgress::SetText(const QString &text)
{
    text_ = text;
    if (label_) {
        label_->setText(text);
        label_->repaint();
    }
}

void ShowBar(QProgressBar *bar, int value, int maximum)
{
    if (!bar)
        return;
    if (maximum >= 0)
        bar->setMaximum(maximum);
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    bar->repaint();
}

} // namespace kvui
