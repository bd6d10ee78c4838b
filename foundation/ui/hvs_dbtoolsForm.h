#pragma once
// The modal wait form "Bitte warten ...": it runs one piece of work on its first activation and
// closes itself afterwards; the user cannot close the form while the work runs. An exception of
// the work leaves Execute once the form is closed, so the caller decides (in an event handler the
// exception boundary shows it).
#include "foundation/hvs_dbtools_wait.h"

#include <QDialog>
#include <QTimer>
#include <exception>

class TBookForm : public QDialog {
    Q_OBJECT
public:
    static void Execute(const hvs_dbtools::TWorkProc &work);

    explicit TBookForm(hvs_dbtools::TWorkProc work);
    bool Done() const { return done_; }

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void runWork();
    hvs_dbtools::TWorkProc work_;
    std::exception_ptr error_;
    bool activated_ = false;
    bool done_ = false;
    QTimer closer_;
};

namespace hvs_dbtools {
// Lets RunWithWaitForm show the wait form; the GUI programs call it at start.
void InstallWaitForm();
} // namespace hvs_dbtools
