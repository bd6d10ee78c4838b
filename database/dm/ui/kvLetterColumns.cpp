#include "database/dm/ui/kvLetterColumns.h"

namespace kvLetterColumns {

namespace {

// A column as one grid shows it; no caption: not in that grid.
struct TIn {
    const char *Caption = nullptr;
    int Width = 0;
    bool ReadOnly = false;
    bool Required = false;
};

struct TLetterColumn {
    const char *Field;     // of the warning letters; null: information letters only
    const char *InfoField; // of the information letters; null: warning letters only
    bool CheckBox;         // 1 ticked, 0 not
    const char *Band;      // the laboratory's warning-letter grid groups its columns under these
    TIn In[3];             // supplier, dairy, laboratory
    int KeyGroup = 0;      // a key of this group
};

// The supplier takes the dairy's kind, comparison and value and sets its own activity and layout;
// the dispatch of a row comes from the settings (the laboratory chooses it, with an article per
// dispatch kind).
const TLetterColumn kLetterColumns[] = {
    {"ART", nullptr, false, "Probenart", {{"Probenart", 150, true}, {"Probenart", 150, true}, {"Probenart", 120, false, true}}},
    {nullptr, "ART", false, nullptr, {{"Ereignis", 220, true}, {"Ereignis", 220, true}, {"Ereignis", 120, false, true}}, 17},
    {"EW_VBED", nullptr, false, "Grenzwert", {{"Grenzwert", 60, true}, {"Grenzwert", 110}, {"Bed.", 50}}, 3},
    {"EW_VWERT", nullptr, false, "Grenzwert", {{"Wert", 70, true}, {"Wert", 60}, {"Grenzwert", 80}}},
    {"EW_AKTIV", "AKTIV", true, "Aktiv", {{"Aktiv", 50}, {"Aktiv", 50}, {"Aktiv", 50}}},
    {"ART_VERSAND_BRIEF", "ART_VERSAND_BRIEF", false, "Artikel-Nr. je Versandart", {{}, {}, {"Brief", 130}}},
    {"ART_VERSAND_EMAIL", "ART_VERSAND_EMAIL", false, "Artikel-Nr. je Versandart", {{}, {}, {"eMail", 130}}},
    {"ART_VERSAND_FAX", "ART_VERSAND_FAX", false, "Artikel-Nr. je Versandart", {{}, {}, {"Fax", 130}}},
    {"VERSAND", "VERSAND", false, "Versand", {{"Versand", 100, true}, {"Versand", 110, true}, {"Versand", 130}}},
    {"LISTE", "LISTE", false, "Brief", {{"Brief", 160}, {"Brief", 160}, {"Brief", 170}}},
};

bool banded(bool warnLetters, TGrid grid) { return warnLetters && grid == TGrid::Labor; }

} // namespace

kvui::TkvFieldTable Fields(bool warnLetters, TGrid grid)
{
    const QList<kvui::TkvGridBand> bands = Bands(warnLetters, grid);
    kvui::TkvFieldTable table;
    for (const TLetterColumn &l : kLetterColumns) {
        const char *field = warnLetters ? l.Field : l.InfoField;
        const TIn &in = l.In[int(grid)];
        if (!field || !in.Caption)
            continue;
        kvui::TkvFieldDef d{.FieldName = QString::fromLatin1(field), .Caption = QString::fromUtf8(in.Caption)};
        d.Editor = l.CheckBox ? kvui::TkvEditorKind::CheckBox : kvui::TkvEditorKind::None;
        d.Width = in.Width;
        d.ReadOnly = in.ReadOnly;
        d.Required = in.Required;
        d.Key = l.KeyGroup != 0; // the group is the key table's (kvFieldKeys)
        d.KeySet = warnLetters ? QString() : QStringLiteral("IBRIEFE");
        if (l.CheckBox) {
            d.CheckedValue = 1;
            d.UncheckedValue = 0;
        }
        if (banded(warnLetters, grid))
            for (int b = 0; b < bands.size(); ++b)
                if (bands[b].Caption == QString::fromUtf8(l.Band))
                    d.Band = b;
        table.push_back(d);
    }
    return table;
}

QList<kvui::TkvGridBand> Bands(bool warnLetters, TGrid grid)
{
    QList<kvui::TkvGridBand> bands;
    if (!banded(warnLetters, grid))
        return bands;
    QStringList seen;
    for (const TLetterColumn &l : kLetterColumns)
        if (l.Field && l.In[int(grid)].Caption && !seen.contains(QString::fromUtf8(l.Band))) {
            seen << QString::fromUtf8(l.Band);
            bands.append({.Caption = seen.last()});
        }
    return bands;
}

QStringList FieldNames(bool warnLetters, TGrid grid)
{
    QStringList names;
    for (const kvui::TkvFieldDef &d : Fields(warnLetters, grid))
        names << d.FieldName;
    return names;
}

QStringList StoredFields(bool warnLetters, TGrid grid)
{
    QStringList names;
    for (const kvui::TkvFieldDef &d : Fields(warnLetters, grid))
        if (!d.ReadOnly)
            names << d.FieldName;
    return names;
}

} // namespace kvLetterColumns
