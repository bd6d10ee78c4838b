/*
 * Helps windows built on kvui grids and data-aware editors: it reads cells, loops over rows, finds
 * the editor of a field, marks required editors and widens narrow columns. The panel functions
 * look at direct children only and go by the field an editor is bound to. The column sizer works
 * in two steps: a paint of the grid's viewport measures into needed_, and a later turn of the
 * event loop applies those widths and keeps them as lower limits in minimum_.
 */
#include "foundation/ui/kvCxTools.h"
#include "foundation/hvsListe.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/data/kv_dataset.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPalette>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>

namespace kvCxTools {

bool GetGridValue(QVariant &v, kvui::TkvGrid *grid, const QString &column, int row)
{
    // Cleared first, so a missing grid or column leaves no old value behind.
    v = QVariant();
    if (!grid || grid->Model()->ColumnOfField(column) < 0)
        return false;
    v = grid->Model()->RowValue(row, column);
    return v.isValid() && !v.isNull();
}

// The row numbers are gathered before the first call, so a selection changed by proc does not
// alter the loop. They are not adjusted when proc inserts or deletes records.
bool ForEachRow(bool selectedOnly, kvui::TkvGrid *grid, const std::function<void(int)> &proc)
{
    TDataSet *ds = grid->Model()->DataSet();
    QList<int> rows;
    for (const QModelIndex &idx : grid->View()->selectionModel()->selectedRows()) {
        // View rows with no dataset row behind them give a negative number and are left out.
        const int r = grid->GroupModel()->SourceRow(idx.row());
        if (r >= 0)
            rows << r;
    }
    std::sort(rows.begin(), rows.end());
    const int focus = rows.isEmpty() ? 0 : rows.first();
    if (!selectedOnly) {
        rows.clear();
        for (int r = 0; ds && r < ds->RecordCount(); ++r)
            rows << r;
    }
    grid->setUpdatesEnabled(false);
    if (ds)
        ds->DisableControls();
    // The guard also runs when proc throws, so controls and repainting come back on every path.
    auto restore = qScopeGuard([&] {
        if (ds)
            ds->EnableControls();
        grid->setUpdatesEnabled(true);
        grid->Model()->SetCurrentRow(focus);
    });
    for (int r : rows) {
        // Rows count from 0, record numbers from 1: row 4 is record 5.
        if (ds)
            ds->SetRecNo(r + 1);
        proc(r);
    }
    return true;
}

TField *FieldOfControl(QWidget *control)
{
    // Climbs to the nearest data-aware ancestor, but only through line edits, combo boxes and spin
    // boxes; the starting control may be of any class. The line edit inside a data-aware combo box
    // yields the combo's field, while a label on an ordinary panel ends at the panel with null.
    for (QWidget *w = control; w; w = w->parentWidget()) {
        if (auto *aware = dynamic_cast<kvui::TkvDataAware *>(w))
            return aware->Binding().Field();
        if (!w->inherits("QLineEdit") && !w->inherits("QComboBox") && !w->inherits("QAbstractSpinBox") &&
            w != control)
            return nullptr;
    }
    return nullptr;
}

bool EnableFieldControl(QWidget *panel, TField *field, bool enable)
{
    for (QWidget *w : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (field && FieldOfControl(w) == field) {
            hvs_tools::EnableWithLabel(w, enable);
            return true;
        }
    return false;
}

void EnableRadioButtons(QButtonGroup *group, int mask, int index)
{
    // Mask 0 with index 2 becomes mask 4, which enables only Tag 2; mask 5 enables Tags 0 and 2.
    // Mask 0 with index 0 disables the whole group.
    if (mask == 0 && index > 0)
        mask = 1 << index;
    for (QAbstractButton *b : group->buttons()) {
        const int tag = b->property("Tag").toInt() % 32;
        b->setEnabled(mask > 0 && (mask & (1 << tag)) != 0);
    }
}

// The list is rebuilt from scratch. Editors of other datasets are passed over, and the field's own
// spelling is stored, whatever the case in fields.
void CollectRequiredFields(QWidget *panel, ThvsCustomListenContainer &container, const QStringList &fields)
{
    container.RequiredFields.clear();
    for (QWidget *w : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (auto *aware = dynamic_cast<kvui::TkvDataAware *>(w)) {
            TField *f = aware->Binding().Field();
            if (f && f->DataSet() == container.GetDataSet() && fields.contains(f->FieldName(), Qt::CaseInsensitive))
                container.RequiredFields << f->FieldName();
        }
}

// RequiredFields must be filled before this runs, for instance by CollectRequiredFields. Editors
// that do not match keep the palette they have.
void ColorRequiredEdits(QWidget *panel, ThvsCustomListenContainer &container, const QColor &color)
{
    for (QWidget *w : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (auto *aware = dynamic_cast<kvui::TkvDataAware *>(w)) {
            TField *f = aware->Binding().Field();
            if (f && f->DataSet() == container.GetDataSet() && container.RequiredFields.contains(f->FieldName(), Qt::CaseInsensitive)) {
                QPalette p = w->palette();
                p.setColor(QPalette::Base, color);
                w->setPalette(p);
            }
        }
}

} // namespace kvCxTools

// ---- run-time column sizing -----------------------------------------------------------------

TcxGridDesignHelper::TcxGridDesignHelper(QObject *owner) : QObject(owner) {}

void TcxGridDesignHelper::SetView(kvui::TkvGrid *grid)
{
    if (view_)
        view_->View()->viewport()->removeEventFilter(this);
    view_ = grid;
    if (view_ && sizing_ != TcxhvsRuntimeSize::rsNone)
        view_->View()->viewport()->installEventFilter(this);
    if (view_) {
        QObject::connect(view_->View()->horizontalHeader(), &QHeaderView::sectionResized, this,
                         [this](int section, int, int width) {
                             // Setting the width from here raises sectionResized again, now with
                             // the minimum itself, so the second call changes nothing. A column
                             // without an entry has minimum 0 and can be dragged freely.
                             const int min = minimum_.value(section, 0);
                             if (width < min && view_)
                                 view_->View()->setColumnWidth(section, min);
                         });
    }
}

void TcxGridDesignHelper::SetRuntimeSizing(TcxhvsRuntimeSize s)
{
    sizing_ = s;
    if (view_) {
        view_->View()->viewport()->removeEventFilter(this);
        if (s != TcxhvsRuntimeSize::rsNone)
            view_->View()->viewport()->installEventFilter(this);
    }
}

int TcxGridDesignHelper::NeededWidth(int column) const { return minimum_.value(column, needed_.value(column, 0)); }

void TcxGridDesignHelper::Measure()
{
    if (!view_)
        return;
    QTableView *v = view_->View();
    for (int c = 0; c < v->model()->columnCount(); ++c) {
        if (v->isColumnHidden(c) || view_->Model()->Column(c).CheckBox)
            continue;
        // sizeHintForColumn is public in QAbstractItemView but protected in QTableView, hence the
        // cast; the virtual call still reaches the table's own version.
        const int need = std::max(v->horizontalHeader()->sectionSizeHint(c), static_cast<QAbstractItemView *>(v)->sizeHintForColumn(c));
        // A column 60 wide that needs 85 is noted with 85. Columns that are wide enough add no
        // entry, so an empty needed_ means there is nothing to apply.
        if (v->columnWidth(c) < need)
            needed_[c] = std::max(needed_.value(c, 0), need);
    }
}

bool TcxGridDesignHelper::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::Paint && view_ && o == view_->View()->viewport()) {
        Measure();
        // posted_ lets one apply() wait at a time, however many paints come before it. With
        // rsManuell a paint only measures, and NeededWidth gives the result.
        if (!needed_.isEmpty() && sizing_ == TcxhvsRuntimeSize::rsAuto && !posted_) {
            posted_ = true;
            // after the painting
            QTimer::singleShot(0, this, [this] { apply(); });
        }
    }
    return QObject::eventFilter(o, e);
}

void TcxGridDesignHelper::apply()
{
    posted_ = false;
    if (!view_)
        return;
    for (auto it = needed_.cbegin(); it != needed_.cend(); ++it) {
        // The limit only grows. The repaint after widening finds these columns wide enough, so the
        // cycle of paint and apply ends until the contents need more.
        minimum_[it.key()] = std::max(minimum_.value(it.key(), 0), it.value());
        if (view_->ColumnWidth(it.key()) < it.value())
            view_->SetColumnWidth(it.key(), it.value());
    }
    needed_.clear();
    if (OnRuntimeSizing)
        OnRuntimeSizing(this);
}
