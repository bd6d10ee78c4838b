#pragma once
// The window side of long work: a progress dialog with "Abbrechen" that implements kv::Progress,
// and the window kit's services (error box, wait cursor, progress dialog) that a program with
// windows installs at start. PumpEvents is the one place that lets events through while work runs
// in the window's thread, so windows stay drawn and the user can press Cancel.
#include "platform/core/kv_progress.h"
#include "platform/core/kv_services.h"

#include <memory>

class QProgressDialog;
class QWidget;

namespace kvui {

// Lets pending events through (paint, a cancel button) for a moment; nothing outside the GUI
// thread. Headless code reaches it as kv::LetEventsThrough() once a program installed it
// (kv::SetEventPump, platform/core/kv_eventpump.h).
void PumpEvents();

class TkvProgressDialog : public kv::Progress {
public:
    explicit TkvProgressDialog(const QString &caption, QWidget *parent = nullptr);
    ~TkvProgressDialog() override;

    void Start(int total, const QString &text = {}) override;
    void Step(int count = 1) override;
    void SetText(const QString &text) override;
    void Cancelled() override;

    QProgressDialog *Dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

// The services of the window kit: the error box, the wait cursor and the progress dialog (the wait
// form comes from foundation/ui: hvs_dbtools::InstallWaitForm()).
kv::TServices WindowServices();

} // namespace kvui
