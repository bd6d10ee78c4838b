#pragma once
// The ping window: four echo requests to the server host and their answers, sent on a worker
// thread so that the window stays drawn.
#include "foundation/ui/HvsForm.h"

#include <QThread>
#include <atomic>

class QPlainTextEdit;
class QPushButton;

class TfmPing : public THvsForm {
    Q_OBJECT
public:
    explicit TfmPing(QWidget *owner = nullptr);
    ~TfmPing() override;

    QPlainTextEdit *mmPing;
    QPushButton *btnOk;
    QString Host;

    void HvsFormActivate(QObject *Sender);
    // True while a series of requests runs.
    bool Running() const { return worker_ != nullptr; }
    // How many series were started.
    int SeriesCount() const { return series_; }

private:
    void addLine(const QString &line);
    void seriesDone();

    QThread *worker_ = nullptr;
    int series_ = 0;
    std::atomic<bool> stop_{false};
};

namespace brv_ping {
// Requests per series and the time-out of each.
constexpr int kRequests = 4;
constexpr int kTimeoutMs = 1000;
void PingServer(const QString &Host);
} // namespace brv_ping
