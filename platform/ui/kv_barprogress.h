#pragma once
// Progress of work shown in a window's own bar and label. The work runs in the window's thread and
// lets no events through, so the bar and label are redrawn at once; the bar only when it moves by
// a visible amount. Such work is not cancelled from the window: where the user must be able to
// cancel, the work takes the progress dialog (kv_progressdlg.h) instead.
#include "platform/core/kv_progress.h"

class QLabel;
class QProgressBar;

namespace kvui {

class TkvBarProgress : public kv::Progress {
public:
    explicit TkvBarProgress(QProgressBar *bar, QLabel *label = nullptr) : bar_(bar), label_(label) {}
    void Start(int total, const QString &text = {}) override;
    void Step(int count = 1) override;
    void SetText(const QString &text) override;
    void Cancelled() override {}

private:
    QProgressBar *bar_;
    QLabel *label_;
};

// Sets a bar (and its maximum, when one is given) and redraws it now.
void ShowBar(QProgressBar *bar, int value, int maximum = -1);

} // namespace kvui
