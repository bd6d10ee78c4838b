/*
 * Edits the program keys of one GRUPPE at a time in the table KV_SCHLUESSEL. SetGruppeText turns a
 * title into gruppe_, reopens the query with that number as its parameter and relabels the
 * columns. Until then gruppe_ is -1. The dataset's events call rowChanged, which locks or frees
 * TXT for the current row, and beforePost, which checks the texts and completes new rows. The
 * number limit of 10 used with group 2 recurs in the cell style, rowChanged and LoeschenEnabled,
 * so the three have to change together.
 */
#include "shell/settings/ui/fr_PrgSchluessel.h"

#include "database/data/hvs_dbtools.h"
#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvTools.h"
#include "shell/settings/kvEinstellungen.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_grid.h"

#include <QAction>
#include <QGroupBox>

const kvui::TkvFieldTable TfrPrgSchluessel::Fields = {
    {.FieldName = "SCHLUESSEL", .Caption = "Nr.", .Width = 50, .ReadOnly = true},
    {.FieldName = "NAME", .Caption = "Zeichen", .Width = 90, .Required = true},
    {.FieldName = "TXT", .Caption = "Beschreibung", .Width = 360, .Required = true},
    {.FieldName = "AKTIV", .Caption = "Aktiv", .Editor = kvui::TkvEditorKind::CheckBox, .Width = 50, .ReadOnly = true,
     .CheckedValue = 1, .UncheckedValue = 0},
};

// The base keeps a reference to the static Fields, while shown_ is a copy whose captions may
// change per group without touching the shared table.
TfrPrgSchluessel::TfrPrgSchluessel(QWidget *owner) : TfrcEinstellungenDB(Fields, owner), shown_(Fields)
{
    setProperty("helpKeyword", QStringLiteral("einstellungen_schluessel"));
    actLoeschen()->setText(QStringLiteral("Deaktiv"));
    qEinst().SetSQL(QStringLiteral("SELECT ID, GRUPPE, SCHLUESSEL, NAME, TXT, AKTIV, JOB FROM KV_SCHLUESSEL "
                                 "where GRUPPE=:GRUPPE and SCHLUESSEL<>-1 and NAME<>' ' order by SCHLUESSEL"));
    qEinst().UpdateTable = QStringLiteral("KV_SCHLUESSEL");
    qEinst().Generator = QStringLiteral("KV_SCHLUESSEL");
    qEinst().BeforePost = [this](TDataSet &ds) { beforePost(ds); };
    qEinst().AfterScroll = [this](TDataSet &) { rowChanged(); };
    qEinst().AfterInsert = [this](TDataSet &) { rowChanged(); };
    qEinst().AfterOpen = [this](TDataSet &) { rowChanged(); };
    // An empty text leaves action as it came, so the dataset deals with the error itself; a
    // recognised error is shown here and ends the post with daAbort.
    qEinst().OnPostError = [](TDataSet &, const std::exception &e, TDataAction &action) {
        const QString text = kvEinstellungen::SchluesselPostError(e);
        if (text.isEmpty())
            return;
        kvMessages::ShowError(text);
        action = daAbort;
    };
    viewEinst()->SetCellStyle([this](int, const QString &field, kvui::TkvCellStyle &style) {
        const bool ro = field == QLatin1String("SCHLUESSEL") || field == QLatin1String("AKTIV") ||
                        (field == QLatin1String("TXT") &&
                         !(gruppe_ == 2 && (qEinst().FieldByName("SCHLUESSEL")->IsNull() ||
                                             qEinst().FieldByName("SCHLUESSEL")->AsInteger() == 0 ||
                                             qEinst().FieldByName("SCHLUESSEL")->AsInteger() > 10)));
        // The colour comes from the data module's grid styles; without dmDB the cell keeps its
        // background.
        if (ro && dmDB)
            style.Background = dm_DB_ui::ToQColor(dmDB->srGrid.Style(QStringLiteral("syReadOnly")).Color);
    });
}

void TfrPrgSchluessel::SetGruppeText(const QString &text)
{
    if (text == gruppeText_)
        return;
    // The open row has to be posted while gruppe_ still holds the old number, because beforePost
    // writes gruppe_ into a new row and draws its key from that group.
    hvs_dbtools::PostIfEditing(qEinst());
    gruppeText_ = text;
    gbEinst()->setTitle(QStringLiteral(" %1 ").arg(text));
    gruppe_ = kvEinstellungen::SchluesselGruppe(Tr(), text);
    shown_ = Fields;
    const bool shortName = gruppe_ == 4 || gruppe_ == 10 || gruppe_ == 12;
    // Index 1 is the NAME entry of Fields; reordering that table would put the caption on another
    // column.
    shown_[1].Caption = shortName ? QStringLiteral("Kurzname") : QStringLiteral("Zeichen");
    qEinst().Close();
    qEinst().Params().ParamByName(QStringLiteral("GRUPPE")).SetAsInteger(gruppe_);
    hvs_dbtools::OpenFrameDataSet(qEinst(), window());
    // This follows the opening because ApplyFieldTable passes the table on to the dataset's fields
    // only while the dataset is active.
    ApplyFieldTable(shown_);
    Actions()->UpdateActions();
}

void TfrPrgSchluessel::rowChanged()
{
    if (!qEinst().Active())
        return;
    TField *nr = qEinst().FieldByName(QStringLiteral("SCHLUESSEL"));
    // In group 2, key 10 keeps its description locked and key 11 opens it. A null or 0 is a new
    // row that has no number yet.
    const bool txtEditable = gruppe_ == 2 && (nr->IsNull() || nr->AsInteger() == 0 || nr->AsInteger() > 10);
    qEinst().FieldByName(QStringLiteral("TXT"))->ReadOnly = !txtEditable;
}

bool TfrPrgSchluessel::NeuEnabled() const { return gruppe_ == 2 && TfrcEinstellungenDB::NeuEnabled(); }

bool TfrPrgSchluessel::LoeschenEnabled() const
{
    // The base check comes first: it ensures an open, non-empty dataset before the fields are
    // read. An active key 11 can be switched off, key 10 or a row with AKTIV 0 cannot.
    return gruppe_ == 2 && TfrcEinstellungenDB::LoeschenEnabled() &&
           qEinst().FieldByName(QStringLiteral("AKTIV"))->AsInteger() == 1 &&
           qEinst().FieldByName(QStringLiteral("SCHLUESSEL"))->AsInteger() > 10;
}

void TfrPrgSchluessel::LoeschenExecute()
{
    // Asked again here, so a call that bypasses the action's enabled state changes nothing.
    if (!LoeschenEnabled())
        return;
    qEinst().Edit();
    qEinst().FieldByName(QStringLiteral("AKTIV"))->SetAsInteger(0);
    qEinst().Post();
}

void TfrPrgSchluessel::beforePost(TDataSet &ds)
{
    kvTools::CheckRequiredText({ds.FieldByName(QStringLiteral("NAME")), ds.FieldByName(QStringLiteral("TXT"))});
    // The number is drawn only after the required texts have passed, and only for an insert.
    // Edited rows, including those from LoeschenExecute, keep their key, group and AKTIV value.
    if (ds.State() == dsInsert) {
        ds.FieldByName(QStringLiteral("SCHLUESSEL"))->SetAsInteger(kvEinstellungen::NextSchluessel(Tr(), gruppe_));
        ds.FieldByName(QStringLiteral("GRUPPE"))->SetAsInteger(gruppe_);
        ds.FieldByName(QStringLiteral("AKTIV"))->SetAsInteger(1);
    }
    dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
}
