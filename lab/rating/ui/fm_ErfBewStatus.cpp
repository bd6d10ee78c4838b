/*
 * Shows one monthly rating and lets its two notification states be corrected. The rating is loaded
 * into row_ and copied by Show into a memory dataset of at most one record, which the editors are
 * bound to. Edits stay in that dataset until Speichern passes the two states on, or Verwerfen
 * shows row_ again. The flag showing_ separates the form's own writes from the user's, so that
 * only the latter count as a modification.
 */
#include "lab/rating/ui/fm_ErfBewStatus.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/ui/hvs_tools_ui.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

const QList<std::pair<QString, QVariant>> jaNein = {{QStringLiteral("ja"), 1}, {QStringLiteral("nein"), 0}};

} // namespace

// The order counts: the constructor splits the table after the fifth entry. The five read-only
// class fields must stay in front, the two editable states behind them.
const kvui::TkvFieldTable TfmErfBewStatus::BewFields = {
    {.FieldName = "BEW_STATUS", .Caption = "Bewertungsstatus", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::Combo, .ReadOnly = true, .Key = true},
    {.FieldName = "GT_KLASSE", .Caption = "Güteklasse", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::Combo, .ReadOnly = true, .Key = true},
    {.FieldName = "BEZ_KLASSE", .Caption = "Bezahlungsklasse", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::Combo, .ReadOnly = true, .Key = true},
    {.FieldName = "S_KLASSE", .Caption = "S-Klasse", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::Combo, .ReadOnly = true, .Items = jaNein},
    {.FieldName = "ZZ_ABZUG", .Caption = "Zellzahlabzug", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::Combo, .ReadOnly = true, .Items = jaNein},
    {.FieldName = "N_ZZ", .Caption = "Zellen", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::Combo, .Key = true},
    {.FieldName = "N_KZ", .Caption = "Keime", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::Combo, .Key = true},
};

TfmErfBewStatus::TfmErfBewStatus(kv::fb::Database &db, QWidget *owner) : TfmcLieferantMonat(db, owner)
{
    setWindowTitle(QStringLiteral("Notifizierung bearbeiten"));
    setProperty("helpKeyword", QStringLiteral("notifizierung_bearbeiten"));
    kvui::CreateFields(BewFields, qBew);
    qBew.Open();
    // the two states go in their own group, as the form shows them
    kvui::TkvFieldTable classes(BewFields.begin(), BewFields.begin() + 5);
    kvui::TkvFieldTable states(BewFields.begin() + 5, BewFields.end());
    Rows = kvui::BuildEditorRows(classes, &dsBew, this);
    kvui::TkvEditorRows stateRows = kvui::BuildEditorRows(states, &dsBew, this);
    // the classes by their texts, the states as "short - long"
    sbBew.SetDatabase(&db, &Tr);
    sbBew.SetDataSet(&qBew);
    hvsFIBSearchBox_ui::AddKeyFields(sbBew, classes, TKVSchlAnzeige::saText);
    hvsFIBSearchBox_ui::AddKeyFields(sbBew, states, TKVSchlAnzeige::saKurznameText);
    hvsFIBSearchBox_ui::KeyEditors(sbBew, classes, Rows.Layout, &dsBew);
    hvsFIBSearchBox_ui::KeyEditors(sbBew, states, stateRows.Layout, &dsBew);
    for (QWidget *e : stateRows.Editors())
        e->setObjectName(QStringLiteral("ed") + e->property("DataField").toString());
    auto *group = new QGroupBox(QStringLiteral(" Notifizierung "), this);
    group->setLayout(stateRows.Layout);
    edBewStatus = Rows.Editor(QStringLiteral("BEW_STATUS"));
    edBewStatus->setObjectName(QStringLiteral("edBewStatus"));
    // Taken before a style is applied, so that StyleBewStatus can return to the plain look when
    // the next rating is not a corrected one.
    normalPalette_ = edBewStatus->palette();
    normalFont_ = edBewStatus->font();
    Body->addLayout(Rows.Layout);
    Body->addWidget(group);
    Body->addStretch(1);
    // Only the two states can be edited, so only they mark the form as modified. Without the test
    // of showing_, merely displaying a rating would do so too.
    for (const char *f : {"N_ZZ", "N_KZ"})
        qBew.FieldByName(QLatin1String(f))->OnChange = [this](TField &) {
            if (!showing_)
                SetModified(true);
        };
    setEnabled(true);
}

// Rebuilds the dataset from the row and keeps the row as the state to return to. An Id of 0 stands
// for no rating: the dataset stays empty and HasRow() is false.
void TfmErfBewStatus::Show(const kvBewStatus::TRow &row)
{
    showing_ = true;
    // A guard, because the method also leaves early for an empty row and may leave by an
    // exception; showing_ left at true would swallow the user's later changes.
    const auto done = qScopeGuard([this] { showing_ = false; });
    row_ = row;
    qBew.Close();
    qBew.Open();
    if (row.Id == 0) {
        StyleBewStatus();
        return;
    }
    qBew.Append();
    // A missing value is not written, so the field stays null in the new record instead of
    // becoming 0.
    auto set = [&](const char *f, const std::optional<int> &v) {
        if (v)
            qBew.FieldByName(QLatin1String(f))->SetAsInteger(*v);
    };
    set("BEW_STATUS", row.BewStatus);
    set("GT_KLASSE", row.GtKlasse);
    set("BEZ_KLASSE", row.BezKlasse);
    set("S_KLASSE", row.SKlasse);
    set("ZZ_ABZUG", row.ZZAbzug);
    set("N_ZZ", row.NZZ);
    set("N_KZ", row.NKZ);
    qBew.Post();
    StyleBewStatus();
}

void TfmErfBewStatus::StyleBewStatus()
{
    // The plain look comes back first, since the editor may still carry the correction style of
    // the rating shown before.
    edBewStatus->setPalette(normalPalette_);
    edBewStatus->setFont(normalFont_);
    const TField *f = qBew.FieldByName(QStringLiteral("BEW_STATUS"));
    if (!dmDB || !qBew.Active() || qBew.IsEmpty() || f->IsNull() || f->AsInteger() != 3)
        return;
    dm_DB_ui::ApplyEditStyle(edBewStatus, dmDB->srGrid.Style(QStringLiteral("syNN_Korrektur")));
    // a combo box draws its face with the button colour
    QPalette p = edBewStatus->palette();
    p.setColor(QPalette::Button, p.color(QPalette::Base));
    edBewStatus->setPalette(p);
}

void TfmErfBewStatus::Laden()
{
    // Empties the form before the query: if the load fails, the rating of the previous supplier or
    // month is neither displayed nor left in row_ for a later save.
    Show({});
    Show(kvBewStatus::Load(Tr, Lieferant(), Monat()));
}

void TfmErfBewStatus::Speichern()
{
    if (!HasRow() || !Modified())
        return;
    if (IsEditState(qBew.State()))
        qBew.Post();
    // Null becomes nullopt, so a state without a value stays distinct from state 0.
    auto get = [&](const char *f) -> std::optional<int> {
        const TField *fld = qBew.FieldByName(QLatin1String(f));
        return fld->IsNull() ? std::nullopt : std::optional<int>(fld->AsInteger());
    };
    Tr.start();
    kvBewStatus::Save(Tr, row_, get("N_ZZ"), get("N_KZ"), dmDB ? dmDB->GetAnmeldung(1) : 0, sperre_);
    // Shows row_ as it stands after the save, which also puts the editors back in line with it.
    Show(row_);
    Saved = true;
}

void TfmErfBewStatus::Verwerfen()
{
    if (IsEditState(qBew.State()))
        qBew.Cancel();
    // row_ still holds the rating as last loaded or saved, so no new query is needed.
    Show(row_);
}

namespace fm_ErfBewStatus {

int Execute(int membership, const QDate &month)
{
    int saved = 0;
    hvs_tools::ShowModalAndFree<TfmErfBewStatus>(
        [&](TfmErfBewStatus &f) {
            // A month is preset only together with a membership; without one the form opens with
            // its own selection.
            if (membership > 0) {
                f.SetLieferant(membership);
                if (month.isValid())
                    f.SetMonat(month);
            }
            // Read at the finished signal, while the form still exists.
            QObject::connect(&f, &QDialog::finished, &f, [&f, &saved] { saved = f.Saved ? 1 : 0; });
        },
        dmDB->db, nullptr);
    return saved;
}

} // namespace fm_ErfBewStatus
