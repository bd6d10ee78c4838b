/*
 * Reads a row and its history in the constructor, before the window is shown, and hides the
 * columns that are equal in all rows. The grid helpers fill the table and leave a null flag under
 * Qt::UserRole in each cell they create; the relabelling and the comparison here both depend on
 * that flag.
 */
#include "database/tools/ui/fm_hvsFIBDBInfoHistory.h"

#include "database/schema/hvsIBDef.h"
#include "database/tools/hvsFIBDBInfo.h"
#include "database/tools/ui/hvsFIBDBInfoFrame.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

TfmhvsFIBDBInfoHistory::TfmhvsFIBDBInfoHistory(QWidget *owner, kv::fb::Database &db, const TTableItem &table,
                                               const std::map<QString, QVariant> &keys)
    : THvsForm(owner)
{
    setObjectName(QStringLiteral("fmhvsFIBDBInfoHistory"));
    setWindowTitle(QStringLiteral("Änderungen"));
    resize(640, 320);
    grAenderungen = hvsFIBDBInfoGrid::NewGrid(this, "grAenderungen");
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(grAenderungen);

    kv::fb::Transaction tr(db, QStringLiteral("fmhvsFIBDBInfoHistory"), QStringLiteral("FormCreate.tr"));
    kv::fb::Statement q(db, tr, hvsFIBDBInfo::HistoryCompareSelect(table));
    // Each key name must be a parameter of the select, so the map has to come from the key fields
    // of the same table.
    for (const auto &[name, value] : keys)
        q.param(name).setValue(value);
    q.execute();
    hvsFIBDBInfoGrid::Fill(grAenderungen, q);
    q.close();
    tr.commit();
    // A null in this column marks the current row. The label changes only the text; the null flag
    // of the cell stays set.
    const int idCol = 1;
    for (int r = 0; r < grAenderungen->rowCount(); ++r)
        if (QTableWidgetItem *it = grAenderungen->item(r, idCol); it && it->data(Qt::UserRole).toBool())
            it->setText(QStringLiteral("Aktuell"));
    grAenderungen->resizeColumnsToContents();
    // only what changed: a column shows when a row differs from the first
    for (int c = 0; c < grAenderungen->columnCount(); ++c) {
        // The flag is compared beside the text because NULL and an empty string both show as "".
        // This also overrides the hiding done by Fill: a text blob that changed becomes visible,
        // while binary blobs have no cells, compare equal and stay hidden. With fewer than two
        // rows nothing differs and every column is hidden.
        bool differs = false;
        for (int r = 1; r < grAenderungen->rowCount() && !differs; ++r) {
            const QTableWidgetItem *a = grAenderungen->item(0, c);
            const QTableWidgetItem *b = grAenderungen->item(r, c);
            differs = (a ? a->text() : QString()) != (b ? b->text() : QString()) ||
                      (a && b && a->data(Qt::UserRole) != b->data(Qt::UserRole));
        }
        grAenderungen->setColumnHidden(c, !differs);
    }
}

QStringList TfmhvsFIBDBInfoHistory::VisibleColumns() const
{
    QStringList names;
    for (int c = 0; c < grAenderungen->columnCount(); ++c)
        if (!grAenderungen->isColumnHidden(c))
            names << grAenderungen->horizontalHeaderItem(c)->text();
    return names;
}

namespace fm_hvsFIBDBInfoHistory {

void Execute(kv::fb::Database &db, const TTableItem &table, const std::map<QString, QVariant> &keys)
{
    hvs_tools::ShowModalAndFree<TfmhvsFIBDBInfoHistory>([](TfmhvsFIBDBInfoHistory &) {}, nullptr, db, table, keys);
}

} // namespace fm_hvsFIBDBInfoHistory
