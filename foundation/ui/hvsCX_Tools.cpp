/*
 * Reads grid cells by row and field name with fixed fallbacks for absent values, and handles
 * editor colours and hidden layout items. The GridValue functions share one lookup, which returns
 * an invalid QVariant without a grid, dataset or column. The layout functions walk direct children
 * and descend into QGroupBox widgets. Item states travel through one settings section, and
 * UpdateGroupVisibility then makes the groups match their items.
 */
#include "foundation/ui/hvsCX_Tools.h"
#include "foundation/Hvs_ini.h"
#include "platform/ui/kv_grid.h"

#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPalette>
#include <algorithm>

namespace hvsCX_Tools {

namespace {
QVariant value(kvui::TkvGrid *grid, const QString &column, int row)
{
    if (!grid || !grid->Model()->DataSet() || grid->Model()->ColumnOfField(column) < 0)
        return {};
    return grid->Model()->RowValue(row, column);
}

bool isGroup(QWidget *w) { return qobject_cast<QGroupBox *>(w) != nullptr; }
QList<QWidget *> children(QWidget *group) { return group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly); }
} // namespace

bool GridValueIsNull(kvui::TkvGrid *grid, const QString &column, int row)
{
    const QVariant v = value(grid, column, row);
    return !v.isValid() || v.isNull();
}

int GridValueAsInteger(kvui::TkvGrid *grid, const QString &column, int row, int def)
{
    const QVariant v = value(grid, column, row);
    return !v.isValid() || v.isNull() ? def : v.toInt();
}

double GridValueAsFloat(kvui::TkvGrid *grid, const QString &column, int row)
{
    const QVariant v = value(grid, column, row);
    return !v.isValid() || v.isNull() ? 0.0 : v.toDouble();
}

void GridValueAsString(kvui::TkvGrid *grid, const QString &column, int row, QString &s)
{
    const QVariant v = value(grid, column, row);
    s = !v.isValid() || v.isNull() ? QString() : v.toString();
}

bool GridValuesEqual(kvui::TkvGrid *grid, const QString &column, int row1, int row2)
{
    // An unknown column is never equal, although both lookups would return the same invalid value.
    if (!grid || grid->Model()->ColumnOfField(column) < 0)
        return false;
    return value(grid, column, row1) == value(grid, column, row2);
}

void SelectedValuesCommaText(kvui::TkvGrid *grid, const QString &column, QString &text)
{
    QStringList values;
    const QModelIndexList rows = grid->View()->selectionModel()->selectedRows();
    // Selected indexes are view rows; SourceRow turns each into a dataset row, and a negative
    // result is skipped.
    for (const QModelIndex &idx : rows) {
        const int row = grid->GroupModel()->SourceRow(idx.row());
        if (row >= 0)
            values << QString::number(value(grid, column, row).toLongLong());
    }
    // Text order puts 10 before 9.
    std::sort(values.begin(), values.end());
    text = values.join(QLatin1Char(','));
}

void SetReadOnlyColors(QWidget *control, const QColor &normal, const QColor &readOnly)
{
    if (!control)
        return;
    // findChildren covers descendants but not the control itself, so a line edit passed directly
    // is added below.
    QList<QLineEdit *> edits = control->findChildren<QLineEdit *>();
    if (auto *self = qobject_cast<QLineEdit *>(control))
        edits.prepend(self);
    for (QLineEdit *e : edits) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, e->isReadOnly() ? readOnly : normal);
        e->setPalette(p);
    }
}

void SaveLayoutVisibility(ThvsIniFile &ini, const QString &section, QWidget *group)
{
    // Nested groups write to the same section, so item names must be unique across them. 2 means
    // shown, 1 hidden; a group's own state is not stored.
    for (QWidget *w : children(group)) {
        if (isGroup(w))
            SaveLayoutVisibility(ini, section, w);
        else if (!w->objectName().isEmpty())
            ini.WriteInteger(section, w->objectName(), w->isVisibleTo(group) || !w->isHidden() ? 2 : 1);
    }
}

void LoadLayoutVisibility(const ThvsIniFile &ini, const QString &section, QWidget *group)
{
    for (QWidget *w : children(group)) {
        if (isGroup(w)) {
            LoadLayoutVisibility(ini, section, w);
            continue;
        }
        if (w->objectName().isEmpty())
            continue;
        // An item without an entry reads as 0 and keeps its present state.
        const int v = ini.ReadInteger(section, w->objectName(), 0);
        if (v == 1)
            w->setHidden(true);
        else if (v == 2)
            w->setHidden(false);
    }
}

bool UpdateGroupVisibility(QWidget *group, bool recursive)
{
    bool any = false;
    for (QWidget *w : children(group)) {
        // The call stands left of || so that a sub-group is updated even when any is already true.
        if (isGroup(w) && recursive)
            any = UpdateGroupVisibility(w, true) || any;
        else if (!w->objectName().isEmpty() || isGroup(w))
            any = any || !w->isHidden();
    }
    // A group whose items are all hidden, or that has none, is hidden too.
    group->setHidden(!any);
    return any;
}

} // namespace hvsCX_Tools
