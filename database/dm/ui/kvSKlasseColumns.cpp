#include "database/dm/ui/kvSKlasseColumns.h"

namespace kvSKlasseColumns {

namespace {

// A column as one grid shows it; no caption: not in that grid.
struct TIn {
    const char *Caption = nullptr;
    int Width = 0;
    bool Required = false;
};

struct TSKlasseColumn {
    const char *Field;
    bool Parameter;   // of the parameters; else of the S-classes
    const char *Band; // the laboratory's parameter grid groups its columns under these
    TIn In[2];        // dairy, laboratory
    int KeyGroup = 0; // a key of this group
};

// The number of months of the multi-month mean stands after its condition in the dairy editor,
// before it on the laboratory page.
const TSKlasseColumn kSKlasseColumns[] = {
    {"NUMMER", false, nullptr, {{"Nr.", 40, true}, {"Nr.", 50, true}}},
    {"BEZEICHNUNG", false, nullptr, {{"Bezeichnung", 180, true}, {"Bezeichnung", 220, true}}},
    {"ART", true, "Probenart", {{"Probenart", 140}, {"Probenart", 120, true}}},
    {"AMW_VBED", true, "Mittelwerte", {{"Monats-MW", 110}, {"Monats-MW", 80}}, 3},
    {"AMW_VWERT", true, "Mittelwerte", {{"Wert", 60}, {"Wert", 60}}},
    {"VERGL_MW", true, "Mittelwerte", {{"und/oder", 70}, {"Verkn.", 50}}, 4},
    {"MMW_ANZ_MON", true, "Mittelwerte", {{}, {"Anz. Monate", 85}}},
    {"MMW_VBED", true, "Mittelwerte", {{"Mehrmonats-MW", 110}, {"Mehrmonats-MW", 105}}, 3},
    {"MMW_VWERT", true, "Mittelwerte", {{"Wert", 60}, {"Wert", 60}}},
    {"MMW_ANZ_MON", true, "Mittelwerte", {{"Anz. Monate", 80}, {}}},
    {"VERGL_MW_EW", true, "Mittelwerte", {{"und/oder", 70}, {"Verkn.", 50}}, 4},
    {"AEW_VBED", true, "Einzelwerte", {{"alle Monatswerte", 110}, {"alle Monatswerte", 110}}, 3},
    {"AEW_VWERT", true, "Einzelwerte", {{"Wert", 60}, {"Wert", 60}}},
    {"VERGL_EW", true, "Einzelwerte", {{"und/oder", 70}, {"Verkn.", 50}}, 4},
    {"VEW_VBED", true, "Einzelwerte", {{"alle Vormonatsw.", 110}, {"alle Vormonatsw.", 110}}, 3},
    {"VEW_VWERT", true, "Einzelwerte", {{"Wert", 60}, {"Wert", 60}}},
};

bool banded(TGrid grid) { return grid == TGrid::Labor; }

kvui::TkvFieldTable fields(bool parameter, TGrid grid)
{
    const QList<kvui::TkvGridBand> bands = parameter ? Bands(grid) : QList<kvui::TkvGridBand>();
    kvui::TkvFieldTable table;
    for (const TSKlasseColumn &c : kSKlasseColumns) {
        const TIn &in = c.In[int(grid)];
        if (c.Parameter != parameter || !in.Caption)
            continue;
        kvui::TkvFieldDef d{.FieldName = QString::fromLatin1(c.Field), .Caption = QString::fromUtf8(in.Caption)};
        d.Editor = kvui::TkvEditorKind::None;
        d.Width = in.Width;
        d.Required = in.Required;
        d.Key = c.KeyGroup != 0; // the group itself is the key table's (kvFieldKeys)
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

} // namespace kvSKlasseColumns
