/*
 * Shows progress of long work in a modal dialog and supplies the window kit's services. Work
 * running in the GUI thread blocks the event loop, so the dialog's methods let events through
 * themselves: Start and Step after updating the bar, Cancelled before asking for the button. A
 * cancelled run ends by an exception that unwinds the work.
 */
#include "platform/ui/kv_progressdlg.h"

#include "platform/core/kv_error.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_msgdlg.h"

#include <QApplication>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QThread>

namespace kvui {

TkvProgressDialog::TkvProgressDialog(const QString &caption, QWidget *parent)
    : dialog_(std::make_unique<QProgressDialog>(parent ? parent : MainForm()))
{
    dialog_->setWindowTitle(caption.isEmpty() ? QApplication::applicationDisplayName() : caption);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setCancelButtonText(QStringLiteral("Abbrechen"));
    // Reaching the maximum would otherwise reset and hide the dialog while the work still goes on.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    dialog_->setMinimumWidth(360);
    // An empty range shows a busy bar until Start gives a total.
    dialog_->setRange(0, 0);
    dialog_->show();
    PumpEvents();
}

TkvProgressDialog::~TkvProgressDialog() = default;

void PumpEvents()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void TkvProgressDialog::Start(int total, const QString &text)
{
    total_ = qMax(0, total);
    position_ = 0;
    dialog_->setRange(0, total_);
    dialog_->setValue(0);
    if (!text.isNull())
        SetText(text);
    PumpEvents();
}

void TkvProgressDialog::Step(int count)
{
    position_ += count;
    // Steps beyond the total leave the bar full; without a total it stays a busy bar.
    if (total_ > 0)
        dialog_->setValue(qMin(position_, total_));
    PumpEvents();
}

void TkvProgressDialog::SetText(const QString &text)
{
    text_ = text;
    dialog_->setLabelText(text);
}

void TkvProgressDialog::Cancelled()
{
    // A press on the button may still wait in the queue, so events run before the flag is read.
    PumpEvents();
    if (dialog_->wasCanceled())
        throw kv::EAbort();
}

kv::TServices WindowServices()
{
    kv::TServices s;
    s.ShowError = [](const QString &message) { MessageDlg(message, TMsgDlgType::Error, mbOK, mbOK); };
    s.WaitCursor = [](const kv::TServices::TWork &work) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The cursor is restored also when the work raises.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        work();
    };
    s.NewProgress = [](const QString &caption) -> std::unique_ptr<kv::Progress> {
        return std::make_unique<TkvProgressDialog>(caption);
    };
    return s;
}

} // namespace kvui
