#include "foundation/ui/hvs_dbtoolsForm.h"

#include "platform/ui/kv_boundary.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

void TBookForm::Execute(const hvs_dbtools::TWorkProc &work)
{
    TBookForm form(work);
    form.exec();
    if (form.error_)
        std::rethrow_exception(form.error_);
}

TBookForm::TBookForm(hvs_dbtools::TWorkProc work) : QDialog(nullptr), work_(std::move(work))
{
    setWindowTitle(QApplication::applicationDisplayName());
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *label = new QLabel(QStringLiteral("Bitte warten ..."), this);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(30);
    f.setBold(true);
    label->setFont(f);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(label);
    setFixedSize(qMax(400, label->sizeHint().width() + 20), qMax(50, label->sizeHint().height()));
    if (QWidget *main = kvui::MainForm())
        move(main->geometry().center() - rect().center());
    closer_.setInterval(100);
    connect(&closer_, &QTimer::timeout, this, [this] { close(); });
}

bool TBookForm::event(QEvent *e)
{
    const bool result = QDialog::event(e);
    // The work blocks the event loop, so it starts only once the form has been painted: a form
    // shown but not yet drawn stays a black box for as long as the work runs. Should no paint
    // come (a hidden screen), the work starts a moment after the form was shown.
    if (!activated_ && e->type() == QEvent::Paint) {
        activated_ = true;
        QMetaObject::invokeMethod(this, [this] { runWork(); }, Qt::QueuedConnection);
    } else if (!activated_ && e->type() == QEvent::Show) {
        QTimer::singleShot(500, this, [this] {
            if (!activated_) {
                activated_ = true;
                runWork();
            }
        });
    }
    return result;
}

void TBookForm::runWork()
{
    done_ = false;
    struct Finish {
        TBookForm *f;
        ~Finish()
        {
            f->done_ = true;
            QMetaObject::invokeMethod(f, [f = f] { f->close(); }, Qt::QueuedConnection);
            f->closer_.start();
        }
    } finish{this};
    try {
        work_();
    } catch (...) {
        error_ = std::current_exception();
    }
}

void TBookForm::closeEvent(QCloseEvent *e)
{
    if (!done_) {
        e->ignore();
        return;
    }
    closer_.stop();
    QDialog::closeEvent(e);
}

void TBookForm::keyPressEvent(QKeyEvent *)
{
    // Escape must not end the wait.
}

namespace hvs_dbtools {
void InstallWaitForm()
{
    kv::Services().WaitForm = [](const TWorkProc &work) { TBookForm::Execute(work); };
}
} // namespace hvs_dbtools
