/*
 * Adjusts lab-value grids through their column model: it pairs value columns with their V columns
 * by name, shows or hides them together, and supplies the deviation state between the two for
 * painting. A column that is not found comes back as a negative index and is skipped.
 * ShowVorprobeColumns also carries the tagged footer items across on the same model. The layout
 * functions build a container with the program lists first and then let the data module, when
 * there is one, load the stored layouts.
 */
#include "lab/samples/ui/dm_Probe_grid.h"

#include "database/product/kvConstPWert.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/ui/hvsCxListe.h"
#include "lab/samples/dm_Probe.h"
#include "platform/ui/kv_grid.h"

#include <QScopeGuard>

namespace {

// Gives an empty name for an index outside the columns, which lets callers pass on the negative
// index of a failed lookup.
QString fieldOfColumn(const kvui::TkvGrid &grid, int column)
{
    const auto &cols = grid.Model()->Columns();
    return column >= 0 && column < cols.size() ? cols[column].FieldName.toUpper() : QString();
}

// The pre-sample column names of a value column.
QStringList vorprobeNames(const QString &name, bool several)
{
    QStringList names{QStringLiteral("V") + name};
    if (several)
        for (int i = 1; i <= 2; ++i)
            names << QStringLiteral("V%1%2").arg(name).arg(i);
    return names;
}

} // namespace

void dm_Probe::SetVorprobeColumnsVisible(kvui::TkvGrid &grid, int valueColumn, bool several, bool show)
{
    const QString name = fieldOfColumn(grid, valueColumn);
    if (name.isEmpty())
        return;
    const bool on = show && grid.ColumnVisible(valueColumn);
    for (const QString &v : vorprobeNames(name, several))
        if (const int c = grid.Model()->ColumnOfField(v); c >= 0)
            grid.SetColumnVisible(c, on);
}

void dm_Probe::ShowVorprobeColumns(bool show, kvui::TkvGrid &grid)
{
    grid.BeginUpdate();
    // The guard ends the update on each way out, also when a call below throws, so the grid is not
    // left in update state.
    const auto done = qScopeGuard([&grid] { grid.EndUpdate(); });
    auto *model = grid.Model();
    for (int kind = 1; kind <= kvConstPWert::KindCount; ++kind) {
        const QString name = kvConstPWert::PWertName(kind);
        if (name.isEmpty())
            continue;
        // Only kind 7 has the numbered V columns besides the plain one.
        if (const int c = model->ColumnOfField(name); c >= 0)
            SetVorprobeColumnsVisible(grid, c, kind == 7, show);
    }
    if (const int c = model->ColumnOfField(QStringLiteral("LAKT_FFT")); c >= 0)
        SetVorprobeColumnsVisible(grid, c, false, show);
    // footer items of the pre-sample means move between a value column and its V column
    for (int c = 0; c < model->Columns().size(); ++c) {
        kvui::TkvColumn &item = model->Column(c);
        if (item.SummaryTag != 1 || item.Summary == kvui::TkvColumn::skNone)
            continue;
        const QString name = item.FieldName.toUpper();
        // A leading V alone is not enough: the rest must be a column too, so a value column whose
        // own name begins with V is not cut.
        const bool atV = name.startsWith(QLatin1Char('V')) && model->ColumnOfField(name.mid(1)) >= 0;
        const QString base = atV ? name.mid(1) : name;
        const int target = model->ColumnOfField(show ? QStringLiteral("V") + base : base);
        // An item already in place stays, which also keeps one just moved to a later column from
        // moving again: FETT goes to VFETT, and when c reaches VFETT its target is VFETT itself.
        if (target < 0 || target == c)
            continue;
        kvui::TkvColumn &to = model->Column(target);
        to.Summary = item.Summary;
        to.SummaryFormat = item.SummaryFormat;
        // Records the field the item was bound to before the move, so that the column it now
        // stands under does not change what it summarises.
        to.SummaryField = item.SummaryField.isEmpty() ? item.FieldName : item.SummaryField;
        to.SummaryTag = 1;
        // Clearing the source keeps the same mean from standing under both columns.
        item.Summary = kvui::TkvColumn::skNone;
        item.SummaryField.clear();
        item.SummaryTag = 0;
    }
    emit model->summariesChanged();
}

void dm_Probe::DisableReadOnlyColumns(const TDataSet &table, kvui::TkvGrid &grid)
{
    auto *model = grid.Model();
    for (int c = 0; c < model->Columns().size(); ++c)
        if (const TField *f = table.FindField(model->Columns()[c].FieldName); f && f->ReadOnly)
            model->Column(c).ReadOnly = true;
}

void dm_Probe::SetRemarkColumn(kvui::TkvGrid &grid, int column, bool preview, bool asColumn)
{
    if (column < 0 || column >= grid.Model()->Columns().size())
        return;
    grid.BeginUpdate();
    const auto done = qScopeGuard([&grid] { grid.EndUpdate(); });
    // asColumn wins when both are set: the preview line is given up with -1 and the band is shown
    // instead.
    grid.SetPreviewColumn(preview && !asColumn ? column : -1);
    grid.SetColumnVisible(column, preview || asColumn);
    grid.SetBandVisible(grid.Model()->Columns()[column].Band, asColumn);
}

int dm_Probe::PWertOfColumn(const kvui::TkvGrid &grid, int column)
{
    return kvConstPWert::PWertByName(fieldOfColumn(grid, column), 2);
}

bool dm_Probe::IsPWertColumn(const kvui::TkvGrid &grid, int column)
{
    return fieldOfColumn(grid, column) == QLatin1String("LAKT_FFT") || PWertOfColumn(grid, column) != 0;
}

int dm_Probe::DeviationCellState(const TdmProbe &probe, bool laktose, const kvui::TkvGrid &grid, int row, int column)
{
    const QString field = fieldOfColumn(grid, column);
    if (field.isEmpty())
        return -1;
    const QVariant value = grid.Model()->RowValue(row, field);
    if (value.isNull() || !value.isValid())
        return -1;
    // LAKT_FFT names no single kind, so laktose picks the one that is compared.
    const int kind = field == QLatin1String("LAKT_FFT") ? kvTools::LaktFFTArt(laktose) : kvConstPWert::PWertByName(field, 2);
    if (kind == 0 || kvConstPWert::PWertName(kind).isEmpty())
        return -1;
    // the V column of the cell, by the column's own name (LAKT_FFT has VLAKT_FFT)
    const QString vName = QStringLiteral("V") + field;
    if (grid.Model()->ColumnOfField(vName) < 0)
        return -1;
    const QVariant pre = grid.Model()->RowValue(row, vName);
    // A missing pre-sample value gives -1 rather than a comparison with 0.
    if (pre.isNull() || !pre.isValid())
        return -1;
    return probe.DeviationStatus(quint8(kind), value, pre);
}

void dm_Probe::DrawDeviationCell(kvui::TkvGrid &grid, const TdmProbe &probe, std::function<bool()> laktose)
{
    kvui::TkvGrid *g = &grid;
    // The grid keeps this callback, which holds the address of the grid and of probe, so probe
    // must live as long as the grid paints. An empty laktose counts as true.
    grid.SetCellIndicator([g, &probe, laktose](int row, const QString &field) {
        const int column = g->Model()->ColumnOfField(field);
        if (!IsPWertColumn(*g, column))
            return -1;
        return DeviationCellState(probe, laktose ? laktose() : true, *g, row, column);
    });
}

TcxListenContainer *dm_Probe::StandardLayouts(QObject *owner, kvui::TkvGrid *grid, const QString &iniGroup, int firstKind,
                                              const QStringList &alle, const QStringList &inh, const QStringList &keime, int layoutKind,
                                              const QStringList &neverOffered, const QStringList &alwaysShown)
{
    auto *lc = new TcxListenContainer(owner);
    lc->GridView = grid;
    lc->StyleDefault = false;
    lc->IniGroup = iniGroup;
    lc->DisableFields = neverOffered;
    lc->EnableFields = alwaysShown;
    const std::pair<const char *, const QStringList *> lists[] = {{"Alle", &alle}, {"Inh.", &inh}, {"Keime", &keime}};
    int kind = firstKind;
    for (const auto &[caption, fields] : lists) {
        ThvsListeItem *item = lc->AddListe();
        item->Caption = QString::fromUtf8(caption);
        item->VisibleFields = *fields;
        // Each list gets its own number: with firstKind 4 the three lists get 4, 5 and 6, so their
        // order must stay fixed.
        item->IniItem = QString::number(kind++);
    }
    // Called once the program lists are in; the stored layouts follow after it.
    lc->Loaded();
    if (dmDB)
        dmDB->LoadListenCont(*lc, layoutKind, -1, nullptr);
    return lc;
}

TcxListenContainer *dm_Probe::AllColumnsLayout(QObject *owner, kvui::TkvGrid *grid, const QString &iniGroup, int layoutKind)
{
    auto *lc = new TcxListenContainer(owner);
    lc->GridView = grid;
    lc->StyleDefault = false;
    lc->IniGroup = iniGroup;
    ThvsListeItem *m = lc->AddListe();
    m->Caption = QStringLiteral("Alle");
    // Takes the columns as they are now, so the grid's columns must exist before this call.
    for (const kvui::TkvColumn &c : grid->Model()->Columns())
        m->VisibleFields << c.FieldName;
    lc->Loaded();
    if (dmDB)
        dmDB->LoadListenCont(*lc, layoutKind, -1, nullptr);
    return lc;
}

void dm_Probe::EditLayout(TcxListenContainer &lc, int layoutKind, int what, int index, QTabBar *tabs)
{
    ThvsTabBarTarget target(tabs);
    // Other values of what are ignored.
    switch (what) {
    case 0:
    case 3:
        // without the central module the list is edited for the session only
        if (ThvsListeItem *item = lc.GetListe(index); item && item->Edit() && dmDB)
            dmDB->SaveListenCont(lc, layoutKind, item->ID > 1000000, index);
        break;
    case 1:
    case 2:
        if (dmDB)
            dmDB->EditListenCont(lc, layoutKind, what == 1, target);
        break;
    }
}
