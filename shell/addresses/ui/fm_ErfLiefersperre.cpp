/*
 * Shows one membership with its rating month in a form where only the block date can be entered,
 * and writes the delivery block on OK. Init reads the state through Tr, keeps it in sperre_ and
 * fills the record behind the editors; DoClose tests the date against that state, applies it and
 * commits. Reading and writing share the one transaction, so Init has to run before the dialog is
 * closed with OK.
 */
#include "shell/addresses/ui/fm_ErfLiefersperre.h"

#include "database/data/hvs_FIBTools.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/fb/kv_fb_statement.h"
#include "shell/addresses/ui/fmc_ErfAdresse.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using kvui::TkvEditorKind;

// ID and MOLKEREI are text fields here because Init puts a padded number and a short name together
// in them; they cannot serve as keys. The only row without ReadOnly is _SPERRE.
const kvui::TkvFieldTable TfmErfLiefersperre::Fields = {
    {.FieldName = "ID", .Caption = "Lieferant", .DataType = ftString, .Size = 60, .ReadOnly = true},
    {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftString, .Size = 60, .ReadOnly = true},
    {.FieldName = "NAME1", .Caption = "Name", .DataType = ftString, .Size = 50, .ReadOnly = true},
    {.FieldName = "NAME2", .Caption = " ", .DataType = ftString, .Size = 50, .ReadOnly = true},
    {.FieldName = "STRASSE", .Caption = "Straße", .DataType = ftString, .Size = 50, .ReadOnly = true},
    {.FieldName = "ORT", .Caption = "Ort", .DataType = ftString, .Size = 60, .ReadOnly = true},
    {.FieldName = "BEW_MONAT", .Caption = "Monat", .DataType = ftDate, .DisplayFormat = "mm'/'yy", .ReadOnly = true},
    {.FieldName = "SPERRE", .Caption = "letzte Liefersperre", .DataType = ftDate, .DisplayFormat = "dd.mm.yy", .ReadOnly = true},
    {.FieldName = "FREIGABE", .Caption = "Freigabe", .DataType = ftDate, .DisplayFormat = "dd.mm.yy", .ReadOnly = true},
    {.FieldName = "_N_ZZ", .Caption = "Zellen", .DataType = ftInteger, .ReadOnly = true, .Key = true},
    {.FieldName = "_N_KZ", .Caption = "Keime", .DataType = ftInteger, .ReadOnly = true, .Key = true},
    {.FieldName = "_SPERRE", .Caption = "Liefersperre ab", .DataType = ftDate, .Editor = TkvEditorKind::Date},
};

bool fm_ErfLiefersperre::Execute(int membership, const QDate &date) { return Execute(dmDB->db, membership, date); }

bool fm_ErfLiefersperre::Execute(kv::fb::Database &db, int membership, const QDate &date)
{
    // Any result but mrOk counts as "no block entered", so a caller can skip refreshing its data
    // on false.
    return hvs_tools::ShowModalAndFree<TfmErfLiefersperre>([&](TfmErfLiefersperre &f) { f.Init(membership, date); }, db) == mrOk;
}

TfmErfLiefersperre::TfmErfLiefersperre(kv::fb::Database &db, QWidget *owner) : TkvInputDialogOf(Fields, owner), Tr(db, this, QStringLiteral("Tr"))
{
    setWindowTitle(QStringLiteral("Liefersperre setzen"));
    // every edit but the block date is read-only
    const TcxStyle *ro = dmDB ? dmDB->srGrid.Find(QStringLiteral("syReadOnly")) : nullptr;
    for (QWidget *e : Rows().Editors()) {
        if (e == Rows().Editor(QStringLiteral("_SPERRE")))
            continue;
        // The edits stay enabled and are made read-only instead, so that their text can still be
        // selected and copied.
        e->setEnabled(true);
        if (auto *le = qobject_cast<QLineEdit *>(e))
            le->setReadOnly(true);
        // Without dmDB, or when the style is not found, the edits are just as read-only and only
        // keep their normal look.
        if (ro)
            dm_DB_ui::ApplyEditStyle(e, *ro);
    }
    // the notification levels by their texts
    sbSperre.SetDatabase(&db, &Tr);
    sbSperre.SetDataSet(&mem());
    hvsFIBSearchBox_ui::AddKeyFields(sbSperre, Fields, TKVSchlAnzeige::saText);
    resize(420, 380);
}

TfmErfLiefersperre::~TfmErfLiefersperre()
{
    // After a normal close nothing is active any more. This covers a dialog destroyed without one,
    // for example when Init throws after Load has started reading.
    Tr.rollbackIfActive();
}

void TfmErfLiefersperre::Init(int membership, const QDate &date)
{
    // DoClose works with this copy: its Min is the limit for the date, and Apply gets the whole
    // structure. It is not read again before writing.
    sperre_ = kvLiefersperre::Load(Tr, membership, date);
    // The result is read by position below, so the column order must not change. The left joins
    // keep the membership's row even if its dairy or an address is missing. A dairy and its
    // address share one ID, hence MA.ID=A.MOLKEREI.
    auto q = hvs_FIBTools::CreateQuery(Tr, QStringLiteral("select A.NUMMER, M.NUMMER, MA.KURZ, B.KURZ, B.NAME1, B.NAME2, B.STRASSE, "
                                                          "B.PLZ, B.ORT from KV_LIEF_MOLK A left join KV_ADRESSE B on A.LIEFERANT=B.ID "
                                                          "left join KV_MOLKEREI M on M.ID=A.MOLKEREI left join KV_ADRESSE MA on "
                                                          "MA.ID=A.MOLKEREI where A.ID=:ID"));
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("ID"), membership}});
    q->execute();
    auto set = [this](const char *field, const QVariant &v) { mem().FieldByName(QString::fromLatin1(field))->SetValue(v); };
    // Supplier numbers are padded to six digits and dairy numbers to four: 4711 becomes "004711"
    // and 12 becomes "0012", each followed by the short name. trimmed() removes the space left
    // over when there is no short name. If no row is found, these fields are simply not filled.
    if (q->next()) {
        set("ID", QStringLiteral("%1 %2").arg(q->field(0).asInteger(), 6, 10, QLatin1Char('0')).arg(q->field(3).asString()).trimmed());
        set("MOLKEREI", QStringLiteral("%1 %2").arg(q->field(1).asInteger(), 4, 10, QLatin1Char('0')).arg(q->field(2).asString()).trimmed());
        set("NAME1", q->field(4).asString());
        set("NAME2", q->field(5).asString());
        set("STRASSE", q->field(6).asString());
        set("ORT", (q->field(7).asString() + QLatin1Char(' ') + q->field(8).asString()).trimmed());
    }
    set("BEW_MONAT", sperre_.Monat);
    set("SPERRE", sperre_.Sperre.isValid() ? QVariant(sperre_.Sperre) : QVariant());
    set("FREIGABE", sperre_.Freigabe.isValid() ? QVariant(sperre_.Freigabe) : QVariant());
    set("_N_ZZ", sperre_.NZZNeu);
    set("_N_KZ", sperre_.NKZNeu);
    // a block level drawn bold in the correction colour
    for (const char *n : {"_N_ZZ", "_N_KZ"}) {
        const QVariant v = mem().FieldByName(QString::fromLatin1(n))->Value();
        // The test is on the stored number, not on the text shown for it: 11 is marked, 14 is not.
        // Bold is set even if the colour style is not available.
        if (QWidget *e = Rows().Editor(QString::fromLatin1(n)); e && v.isValid() && !v.isNull() && v.toInt() == 11) {
            QFont f = e->font();
            f.setBold(true);
            e->setFont(f);
            if (const TcxStyle *s = dmDB ? dmDB->srGrid.Find(QStringLiteral("syNN_Korrektur")) : nullptr)
                dm_DB_ui::ApplyEditStyle(e, *s);
        }
    }
    // A valid Min is proposed as the block date. Without one no date is filled in and the editor
    // is locked, so OK then passes an empty date and the invalid Min to Check.
    if (sperre_.Min.isValid())
        set("_SPERRE", sperre_.Min);
    else if (QWidget *e = Rows().Editor(QStringLiteral("_SPERRE")))
        e->setEnabled(false);
}

void TfmErfLiefersperre::DoClose()
{
    TfmLeer::DoClose();
    if (ModalResult() != mrOk) {
        // Returning here leaves the date unchecked, so a wrong entry cannot hold up a cancel.
        Tr.rollbackIfActive();
        return;
    }
    // The record has to be brought up to date with the editors before the date is read from it.
    mem().UpdateRecord();
    TField *d = mem().FieldByName(QStringLiteral("_SPERRE"));
    // An empty field becomes an invalid QDate, so Check also decides about a missing date.
    const QDate date = d->IsNull() ? QDate() : d->AsDate();
    const QString error = kvLiefersperre::Check(date, sperre_.Min);
    if (!error.isEmpty()) {
        d->FocusControl(); // the date is put right where it was typed
        RaiseInputError(error);
    }
    // Apply comes after the check and before the commit; if it throws, the commit is not reached
    // and nothing is stored.
    kvLiefersperre::Apply(Tr, sperre_, date, TfmcErfAdresse::Job());
    // a failing commit keeps the dialog open
    Tr.commitIfActive();
}
