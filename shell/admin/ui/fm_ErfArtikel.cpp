/*
 * Edits the rows of KV_ARTIKEL directly in a grid, with record handling left to the master-data
 * base. This class adds the column table, a range check that sits on the MWST field itself, and
 * the overrides that tidy a record and word the duplicate-number message.
 */
#include "shell/admin/ui/fm_ErfArtikel.h"

#include "database/dm/dm_DB.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_error.h"

// Only NUMMER is required. MWST has its own edit format so that the text being edited carries no
// percent sign.
const kvui::TkvFieldTable TfmErfArtikel::Fields = {
    {.FieldName = "NUMMER", .Caption = "Nummer", .Size = 10, .Width = 90, .Required = true},
    {.FieldName = "BEZEICHNUNG", .Caption = "Bezeichnung", .Width = 220},
    {.FieldName = "PREIS", .Caption = "Preis (EUR)", .Editor = kvui::TkvEditorKind::Number, .Width = 80, .DisplayFormat = "#0.00"},
    {.FieldName = "MWST", .Caption = "MwSt (%)", .Editor = kvui::TkvEditorKind::Number, .Width = 70, .DisplayFormat = "#0.0 %",
     .EditFormat = "#0.0"},
};

TfmErfArtikel::TfmErfArtikel(kv::fb::Database &db, QWidget *owner)
    : TkvMasterDataFormOf(db, {.Table = "KV_ARTIKEL", .Key = "ID", .Generator = "KV_ARTIKEL"}, Fields, owner)
{
    openGrid();
    setObjectName(QStringLiteral("fmErfArtikel"));
    setWindowTitle(QStringLiteral("Artikelverwaltung"));
    setProperty("helpKeyword", QStringLiteral("artikelverwaltung"));
    resize(540, 360);
}

void TfmErfArtikel::openGrid()
{
    OpenGrid(QStringLiteral("NUMMER"));
    // Set after OpenGrid, when the field exists. Null passes, and so do both limits: 0 and 100 are
    // accepted, 100.5 and -1 raise the error.
    Table().FieldByName(QStringLiteral("MWST"))->OnValidate = [](TField &f) {
        if (!f.IsNull() && (f.AsFloat() > 100 || f.AsFloat() < 0))
            throw kv::EConvertError(QStringLiteral("%1 ist kein gültiger Wert. Der Bereich reicht von 0 bis 100.").arg(f.AsString()));
    };
}

void TfmErfArtikel::Validate()
{
    // Outer blanks go, so " A1 " and "A1" become the same number. A null field is skipped and
    // stays null instead of turning into an empty string.
    TDataSet &t = Table();
    for (const char *name : {"NUMMER", "BEZEICHNUNG"})
        if (TField *f = t.FieldByName(QString::fromLatin1(name)); !f->IsNull())
            f->SetAsString(f->AsString().trimmed());
    t.FieldByName(QStringLiteral("JOB"))->SetAsInteger(dmDB ? dmDB->Job : 0);
}

void TfmErfArtikel::HandleDuplicateKey()
{
    HVS_Str::ShowError(QStringLiteral("Artikelnummer \"%1\" schon vorhanden!").arg(Table().FieldByName(QStringLiteral("NUMMER"))->AsString()));
}

int fm_ErfArtikel::Execute(kv::fb::Database *db)
{
    return hvs_tools::ShowModalAndFree<TfmErfArtikel>([](TfmErfArtikel &) {}, db ? *db : dmDB->db, nullptr);
}
