#include "database/tools/ui/hvsTransactionView.h"

#include "database/tools/hvsFIBDBInfo.h"
#include "database/tools/ui/hvsFIBDBInfoFrame.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_boundary.h"

#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

ThvsTransactionView::ThvsTransactionView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hvsTransactionView"));
    tbRefresh = new QToolButton(this);
    tbRefresh->setObjectName(QStringLiteral("tbRefresh"));
    tbRefresh->setText(QStringLiteral("Refresh"));
    tbRefresh->setToolTip(QStringLiteral("neu einlesen"));
    grTrans = hvsFIBDBInfoGrid::NewGrid(this, "grTrans");
    sbStatus = new QLabel(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(tbRefresh, 0, Qt::AlignLeft);
    lay->addWidget(grTrans, 1);
    lay->addWidget(sbStatus);
    connect(tbRefresh, &QToolButton::clicked, this, kvui::Slot([this] { SetDatabase(nullptr); }));
}

ThvsTransactionView::~ThvsTransactionView() = default;

void ThvsTransactionView::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!db_ && BindOnShow)
        kvui::Guarded([this] {
            if (kv::fb::Database *db = BindOnShow())
                SetDatabase(db);
        });
}

void ThvsTransactionView::SetDatabase(kv::fb::Database *db)
{
    if (db)
        db_ = db;
    if (!db_)
        return;
    kv::fb::Transaction tr(*db_);
    tr.start();
    kv::fb::Statement id(*db_, tr, QStringLiteral("select current_transaction from rdb$database"));
    own_ = id.scalar().toLongLong();
    id.close();
    kv::fb::Statement q(*db_, tr, hvsFIBDBInfo::TransactionsSelect());
    q.param(QStringLiteral("ID")).setBigInt(own_);
    q.execute();
    hvsFIBDBInfoGrid::Fill(grTrans, q);
    q.close();
    sbStatus->setText(QStringLiteral("Aktuelle Transaktion: %1").arg(own_));
    tr.commit();
}
