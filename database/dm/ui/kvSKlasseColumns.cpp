/*
 * One static table drives both the grid layouts and the SQL for a dairy's S-classes and their
 * parameters. Klassen and Parameter filter its rows by kind and by grid into field tables, and
 * Parameter also gives each laboratory column an index into the list from Bands. StoredFields
 * takes the names from the same rows regardless of grid, and SelectSQL and Store build their
 * statements from that list. A dataset opened with SelectSQL therefore has the ID and each column
 * that Store looks up by name.
 */
#include "database/dm/ui/kvSKlasseColumns.h"

#include "database/data/hvs_FIBTools.h"
#include "platform/data/kv_dataset.h"

namespace kvSKlasseColumns {

namespace {

// A column as one grid shows it; no caption: not in that grid.
struct TIn {
    const char *Caption = nullptr;
    int Width = 0;
    bool Required = false;
    bool KeyText = false; // a key shown by its text, not its short name
};

struct TSKlasseColumn {
    const char *Field;
    bool Parameter;   // of the parameters; else of the S-classes
    const char *Band; // the laboratory's parameter grid groups its columns under these
    // Indexed by the number of TGrid, so the order here must stay that of the enum: 0 is Molkerei,
    // 1 is Labor. A further grid needs a larger array and an entry in each row.
    TIn In[2];        // dairy, laboratory
    bool Key = false; // a key: its group is the key table's (kvFieldKeys)
};

// The number of months of the multi-month mean stands after its condition in the dairy editor,
// before it on the laboratory page.
const TSKlasseColumn kSKlasseColumns[] = {
    {"NUMMER", false, nullptr, {{"Nr.", 40, true}, {"Nr.", 50, true}}},
    {"BEZEICHNUNG", false, nullptr, {{"Bezeichnung", 180, true}, {"Bezeichnung", 220, true}}},
    {"ART", true, "Probenart", {{"Probenart", 140}, {"Probenart", 120, true}}},
    {"AMW_VBED", true, "Mittelwerte", {{"Monats-MW", 110}, {"Monats-MW", 80}}, true},
    {"AMW_VWERT", true, "Mittelwerte", {{"Wert", 60}, {"Wert", 60}}},
    {"VERGL_MW", true, "Mittelwerte", {{"und/oder", 70, false, true}, {"Verkn.", 50}}, true},
    {"MMW_ANZ_MON", true, "Mittelwerte", {{}, {"Anz. Monate", 85}}},
    {"MMW_VBED", true, "Mittelwerte", {{"Mehrmonats-MW", 110}, {"Mehrmonats-MW", 105}}, true},
    {"MMW_VWERT", true, "Mittelwerte", {{"Wert", 60}, {"Wert", 60}}},
    {"MMW_ANZ_MON", true, "Mittelwerte", {{"Anz. Monate", 80}, {}}},
    {"VERGL_MW_EW", true, "Mittelwerte", {{"und/oder", 70, false, true}, {"Verkn.", 50}}, true},
    {"AEW_VBED", true, "Einzelwerte", {{"alle Monatswerte", 110}, {"alle Monatswerte", 110}}, true},
    {"AEW_VWERT", true, "Einzelwerte", {{"Wert", 60}, {"Wert", 60}}},
    {"VERGL_EW", true, "Einzelwerte", {{"und/oder", 70, false, true}, {"Verkn.", 50}}, true},
    {"VEW_VBED", true, "Einzelwerte", {{"alle Vormonatsw.", 110}, {"alle Vormonatsw.", 110}}, true},
    {"VEW_VWERT", true, "Einzelwerte", {{"Wert", 60}, {"Wert", 60}}},
};

bool banded(TGrid grid) { return grid == TGrid::Labor; }

// Bands must apply the same filter as this loop, otherwise a column's band would not be found by
// its caption.
kvui::TkvFieldTable fields(bool parameter, TGrid grid)
{
    const QList<kvui::TkvGridBand> bands = parameter ? Bands(grid) : QList<kvui::TkvGridBand>();
    kvui::TkvFieldTable table;
    for (const TSKlasseColumn &c : kSKlasseColumns) {
        const TIn &in = c.In[int(grid)];
        // An empty entry lets one field stand at different places: MMW_ANZ_MON has two rows, and
        // the laboratory takes the one before MMW_VBED, the dairy the one after MMW_VWERT.
        if (c.Parameter != parameter || !in.Caption)
            continue;
        kvui::TkvFieldDef d{.FieldName = QString::fromLatin1(c.Field), .Caption = QString::fromUtf8(in.Caption)};
        d.Editor = kvui::TkvEditorKind::None;
        d.Width = in.Width;
        d.Required = in.Required;
        d.Key = c.Key;
        // Without bands the loop does not run and Band keeps its default; this also covers the
        // S-class rows, whose Band is null.
        for (int b = 0; b < bands.size(); ++b)
            if (bands[b].Caption == QString::fromUtf8(c.Band))
                d.Band = b;
        table.push_back(d);
    }
    return table;
}

} // namespace

kvui::TkvFieldTable Klassen(TGrid grid) { return fields(false, grid); }

kvui::TkvFieldTable Parameter(TGrid grid) { return fields(true, grid); }

// Bands come in the order their first column appears in the table, and that position is the index
// stored in the fields. For the laboratory this gives Probenart 0, Mittelwerte 1 and Einzelwerte
// 2.
QList<kvui::TkvGridBand> Bands(TGrid grid)
{
    QList<kvui::TkvGridBand> bands;
    if (!banded(grid))
        return bands;
    QStringList seen;
    for (const TSKlasseColumn &c : kSKlasseColumns)
        if (c.Parameter && c.In[int(grid)].Caption && !seen.contains(QString::fromUtf8(c.Band))) {
            seen << QString::fromUtf8(c.Band);
            bands.append({.Caption = seen.last()});
        }
    return bands;
}

// The field name is compared without regard to case. A field that is unknown or not a key gives
// false.
bool KeyShownAsText(TGrid grid, const QString &field)
{
    for (const TSKlasseColumn &c : kSKlasseColumns)
        if (c.Key && field.compare(QLatin1String(c.Field), Qt::CaseInsensitive) == 0)
            return c.In[int(grid)].KeyText;
    return false;
}

QString Table(bool parameter) { return parameter ? QStringLiteral("KV_MOLK_SKL_ART") : QStringLiteral("KV_MOLK_SKL"); }

// The owner column has to stay first, because SelectSQL filters on the first name. For the
// S-classes the result is MOLKEREI, NUMMER, BEZEICHNUNG, JOB.
QStringList StoredFields(bool parameter)
{
    QStringList names{parameter ? QStringLiteral("MOLK_SKL") : QStringLiteral("MOLKEREI")};
    // a field the table names twice (where the two grids place it) is stored once
    for (const TSKlasseColumn &c : kSKlasseColumns)
        if (c.Parameter == parameter && !names.contains(QString::fromLatin1(c.Field)))
            names << QString::fromLatin1(c.Field);
    return names << QStringLiteral("JOB");
}

QString SelectSQL(bool parameter)
{
    const QStringList fields = StoredFields(parameter);
    // For the S-classes this gives "SELECT ID, MOLKEREI, NUMMER, BEZEICHNUNG, JOB FROM KV_MOLK_SKL
    // WHERE MOLKEREI=:ID ORDER BY NUMMER". The parameter :ID is the owner's key here, while in
    // Store it is the row's own.
    return QStringLiteral("SELECT ID, %1 FROM %2 WHERE %3=:ID ORDER BY %4")
        .arg(fields.join(QStringLiteral(", ")), Table(parameter), fields.first(),
             parameter ? QStringLiteral("ID") : QStringLiteral("NUMMER"));
}

// A null ID marks a row as new and leads to the insert. The owner column is written like the
// others, so the caller must have filled it in the dataset. Both statements run in the caller's
// transaction, which is not committed here.
void Store(kv::fb::Transaction &tr, TDataSet &ds, bool parameter)
{
    const QString table = Table(parameter);
    const QStringList columns = StoredFields(parameter);
    hvs_FIBTools::TParamValues p;
    QStringList sets, values;
    for (const QString &c : columns) {
        TField *f = ds.FieldByName(c);
        p[c] = f->IsStringField() ? QVariant(f->AsString().trimmed()) : f->Value();
        sets << QStringLiteral("%1=:%1").arg(c);
        values << QLatin1Char(':') + c;
    }
    TField *id = ds.FieldByName(QStringLiteral("ID"));
    if (!id->IsNull()) {
        p[QStringLiteral("ID")] = id->AsInteger();
        hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("update %1 set %2 where ID=:ID").arg(table, sets.join(QStringLiteral(", "))), p);
        return;
    }
    // RDB$DATABASE has exactly one row, so the generator advances once per insert.
    const int newId = hvs_FIBTools::QueryInteger(tr, QStringLiteral("select gen_id(%1, 1) from RDB$DATABASE").arg(table), 0);
    p[QStringLiteral("ID")] = newId;
    hvs_FIBTools::ExecuteSQL(tr, QStringLiteral("insert into %1 (ID, %2) values (:ID, %3)")
                                     .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                             p);
    // Set only after the insert, so that a row whose insert throws keeps its null ID and counts as
    // new on the next try; once set, a further Store updates the row.
    id->SetAsInteger(newId);
}

} // namespace kvSKlasseColumns
