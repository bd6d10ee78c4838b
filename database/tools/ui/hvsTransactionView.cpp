/*
 * Shows the server's transactions in a grid and names those that belong to this program. Showing
 * the page or pressing the button leads to SetDatabase, which reads the list in a short
 * transaction of its own, fills the grid and then lets showOwners add a column with the names. The
 * database is only borrowed: it is kept as a bare pointer from the first binding on and has to
 * outlive the view's use of it.
 */
#include "database/tools/ui/hvsTransactionView.h"

#include "database/tools/hvsFIBDBInfo.h"
#include "database/tools/ui/hvsFIBDBInfoFrame.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_boundary.h"

#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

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
    lay->addWidget(hvsFIBDBInfoGrid::CutNote(grTrans));
    lay->addWidget(sbStatus);
    // A null database means the bound one, so the button reads again without knowing it.
    connect(tbRefresh, &QToolButton::clicked, this, kvui::Slot([this] { SetDatabase(nullptr); }));
}

ThvsTransactionView::~ThvsTransactionView() = default;

void ThvsTransactionView::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // read anew each time the page comes up: a list of when it was last shown hides the
    // long-running transaction the developer is looking for
    kvui::Guarded([this] {
        if (db_) {
            SetDatabase(nullptr);
        } else if (BindOnShow) {
            if (kv::fb::Database *db = BindOnShow())
                SetDatabase(db);
        }
    });
}

// Both binds and refreshes. Before the first binding a call with nullptr does nothing and leaves
// the grid empty.
void ThvsTransactionView::SetDatabase(kv::fb::Database *db)
{
    if (db)
        db_ = db;
    if (!db_)
        return;
    // Firebird keeps its monitoring data stable within a transaction, so each refresh needs a new
    // one to see the present state.
    kv::fb::Transaction tr(*db_, QStringLiteral("hvsTransactionView"), QStringLiteral("SetDatabase.tr"));
    tr.start();
    kv::fb::Statement id(*db_, tr, QStringLiteral("select current_transaction from rdb$database"));
    // The number is needed before the list is read, as it goes into the select as parameter ID.
    own_ = id.scalar().toLongLong();
    id.close();
    const qint64 attachment = db_->connectionId();
    kv::fb::Statement q(*db_, tr, hvsFIBDBInfo::TransactionsSelect());
    q.param(QStringLiteral("ID")).setBigInt(own_);
    q.execute();
    hvsFIBDBInfoGrid::Fill(grTrans, q);
    q.close();
    showOwners(attachment);
    sbStatus->setText(QStringLiteral("Aktuelle Transaktion: %1").arg(own_));
    tr.commit();
}

// Must run after the grid is filled, since it finds its columns by their header texts. If either
// is missing, the grid stays without the owner column.
void ThvsTransactionView::showOwners(qint64 attachment)
{
    int idCol = -1, attCol = -1;
    for (int c = 0; c < grTrans->columnCount(); ++c) {
        const QString h = grTrans->horizontalHeaderItem(c)->text();
        if (h == QLatin1String("MON$TRANSACTION_ID"))
            idCol = c;
        else if (h == QLatin1String("MON$ATTACHMENT_ID"))
            attCol = c;
    }
    if (idCol < 0 || attCol < 0)
        return;
    // the program's own transactions by their server numbers; others' stay empty
    std::map<qint64, QString> names;
    for (kv::fb::Transaction *t : db_->transactions())
        if (t->active())
            names[t->number()] = t->name();
    const int owner = 0;
    grTrans->insertColumn(owner);
    grTrans->setHorizontalHeaderItem(owner, new QTableWidgetItem(QStringLiteral("Eigentümer")));
    // The new column at position 0 moves the others to the right, so an index of 2 found above now
    // means column 3.
    ++idCol;
    ++attCol;
    for (int r = 0; r < grTrans->rowCount(); ++r) {
        const auto text = [&](int c) { return grTrans->item(r, c) ? grTrans->item(r, c)->text() : QString(); };
        QString name;
        // The names are only looked up for rows of the program's own attachment; a transaction of
        // another connection keeps an empty cell.
        if (text(attCol).toLongLong() == attachment)
            if (const auto it = names.find(text(idCol).toLongLong()); it != names.end())
                name = it->second;
        grTrans->setItem(r, owner, new QTableWidgetItem(name));
    }
    grTrans->resizeColumnToContents(owner);
}
