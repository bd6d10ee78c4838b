#pragma once
// The developer page "Transaktionen": the server's transactions except the view's own.
#include <QWidget>
#include <QtGlobal>
#include <functional>
#include <memory>

class QLabel;
class QTableWidget;
class QToolButton;
namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

class ThvsTransactionView : public QWidget {
    Q_OBJECT
public:
    explicit ThvsTransactionView(QWidget *parent = nullptr);
    ~ThvsTransactionView() override;
    // Binds the view and lists the other transactions; nullptr refreshes with the bound one.
    void SetDatabase(kv::fb::Database *db);
    std::function<kv::fb::Database *()> BindOnShow;
    // The view's own transaction number of the last refresh.
    qint64 OwnTransaction() const { return own_; }

    QToolButton *tbRefresh;
    QTableWidget *grTrans;
    QLabel *sbStatus;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The column "Eigentümer": "<owner>--><name>" of the program's transactions on the attachment.
    void showOwners(qint64 attachment);
    kv::fb::Database *db_ = nullptr;
    qint64 own_ = 0;
};
