/*
 * Sends a series of echo requests to a host and shows the answers in a modal window. An activation
 * starts a worker thread for the requests; its text reaches the window as queued calls, because
 * widgets may be touched only in the GUI thread. The last of these calls is seriesDone, which
 * frees the thread and enables OK.
 */
#include "apps/brevikon/brv_ping.h"

#include "apps/brevikon/brv_icmp.h"
#include "platform/core/kv_error.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

TfmPing::TfmPing(QWidget *owner) : THvsForm(owner)
{
    setWindowTitle(QStringLiteral("Server testen"));
    setWindowFlag(Qt::Tool);
    resize(417, 272);
    mmPing = new QPlainTextEdit(this);
    mmPing->setReadOnly(true);
    mmPing->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setEnabled(false);
    btnOk->setDefault(true);
    BindModalResult(btnOk, mrOk);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mmPing, 1);
    layout->addLayout(row);
    OnActivate = [this](QObject *s) { HvsFormActivate(s); };
    // Closing ends a running series after its current request.
    OnClose = [this](QObject *) { stop_ = true; };
}

TfmPing::~TfmPing()
{
    // The worker uses this object, so it must have ended before the members go; the flag keeps it
    // from starting another request.
    stop_ = true;
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void TfmPing::addLine(const QString &line) { mmPing->appendPlainText(line); }

void TfmPing::seriesDone()
{
    if (worker_) {
        // The call was posted from inside the thread, which may not have finished yet, and a
        // QThread must not be deleted while it runs.
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    btnOk->setEnabled(true);
}

void TfmPing::HvsFormActivate(QObject *)
{
    // Every activation sends a new series, unless one still runs.
    if (worker_)
        return;
    btnOk->setEnabled(false);
    stop_ = false;
    ++series_;
    // The worker gets its own copy and does not read the window's field.
    const QString host = Host;
    worker_ = QThread::create([this, host] {
        auto post = [this](const QString &line) {
            QMetaObject::invokeMethod(this, [this, line] { addLine(line); }, Qt::QueuedConnection);
        };
        try {
            brv_icmp::TIcmpEcho echo(host);
            for (int i = 0; i < brv_ping::kRequests && !stop_; ++i)
                post(brv_icmp::AnswerText(echo.Send(brv_ping::kTimeoutMs)));
        } catch (const kv::Exception &e) {
            // A host that cannot be resolved ends the series at once.
            post(QStringLiteral("Server nicht gefunden"));
            if (e.message() != QLatin1String("Server nicht gefunden"))
                post(e.message());
        }
        // Stands outside the try, so a failed series enables OK too.
        QMetaObject::invokeMethod(this, [this] { seriesDone(); }, Qt::QueuedConnection);
    });
    worker_->start();
}

namespace brv_ping {

void PingServer(const QString &Host)
{
    auto form = std::make_unique<TfmPing>();
    // Must be set before ShowModal, as the activation starts the series with it.
    form->Host = Host;
    form->ShowModal();
}

} // namespace brv_ping
