#pragma once
// Progress of work shown in a window's own bar and label. The work runs in the window's thread.
// Without a cancel button it lets no events through, so the bar and label are redrawn at once;
// the bar only when it moves by a visible amount. With a cancel button it lets events through
// like the progress dialog (kv_progressdlg.h), but the window takes no other input while the work
// runs: a click on the button, Escape or closing the window only asks the work to stop, and the
// button's own action does not run.
#include "platform/core/kv_progress.h"

#include <memory>

class QAbstractButton;
class QLabel;
class QProgressBar;

namespace kvui {

class TkvBarProgress : public kv::Progress {
public:
    explicit TkvBarProgress(QProgressBar *bar, QLabel *label = nullptr, QAbstractButton *cancel = nullptr);
    ~TkvBarProgress() override;
    void Start(int total, const QString &text = {}) override;
    void Step(int count = 1) override;
    void SetText(const QString &text) override;
    void Cancelled() override;

private:
    class TCancelFilter;
    void pump();
    QProgressBar *bar_;
    QLabel *label_;
    std::unique_ptr<TCancelFilter> filter_;
};

// Sets a bar (and its maximum, when one is given) and redraws it now.
void ShowBar(QProgressBar *bar, int value, int maximum = -1);

} // namespace kvui
