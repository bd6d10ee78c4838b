#pragma once
// Progress of an export or take-over shown in a window's own label and bar, redrawn at once; the
// work runs in the window's thread, so nothing else is painted meanwhile.
#include "platform/core/kv_progress.h"

#include <QLabel>
#include <QProgressBar>

namespace kvui {

class TkvBarProgress : public kv::Progress {
public:
    TkvBarProgress(QProgressBar *bar, QLabel *label) : bar_(bar), label_(label) {}
    void Start(int total, const QString &text = {}) override
    {
        total_ = total;
        position_ = 0;
        bar_->setRange(0, qMax(total, 1));
        bar_->setValue(0);
        SetText(text);
    }
    void Step(int count = 1) override
    {
        position_ += count;
        bar_->setValue(qMin(position_, bar_->maximum()));
        bar_->repaint();
    }
    void SetText(const QString &text) override
    {
        text_ = text;
        if (label_) {
            label_->setText(text);
            label_->repaint();
        }
    }
    void Cancelled() override {}

private:
    QProgressBar *bar_;
    QLabel *label_;
};

} // namespace kvui
