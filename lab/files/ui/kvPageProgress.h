#pragma once
// Progress of an import shown on a wizard page: a bar for the records of the current file. It
// redraws the bar at once and lets no events through, so the wizard stays as it is while the
// import runs; the import cannot be cancelled.
#include "platform/core/kv_progress.h"

class QProgressBar;

class TkvPageProgress : public kv::Progress {
public:
    explicit TkvPageProgress(QProgressBar *bar) : bar_(bar) {}
    void Start(int total, const QString &text = {}) override;
    void Step(int count = 1) override;
    void SetText(const QString &text) override { text_ = text; }
    void Cancelled() override {}

private:
    QProgressBar *bar_;
};

namespace kvPageProgress {
// Sets and redraws a bar or label now.
void Show(QProgressBar *bar, int value, int maximum = -1);
} // namespace kvPageProgress
