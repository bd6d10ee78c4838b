/*
 * Gives a membership a new supplier number, or moves it to another dairy from a chosen month on.
 * Load fills the record with the present state, dairyChanged follows the choice of dairy, and
 * DoClose checks the entries and hands them to MolkWechsel::Apply. MonthEditable decides in both
 * places whether a move is meant. The transaction comes from the caller but is ended here, by
 * commit or rollback, so the caller's own uncommitted work in it shares that fate.
 */
#include "shell/addresses/ui/fm_ErfMolkWechsel.h"

#include "database/data/hvs_FIBTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/fb/kv_fb_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "shell/addresses/kvAdressen.h"
#include "shell/addresses/ui/fmc_ErfAdresse.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

// The OLD fields have no editor; they carry the loaded state to MonthEditable and DoClose.
// MOLKEREI has none either because the constructor inserts a search edit for it. MONAT is not
// marked as required, since it counts only for a move and is checked there.
const kvui::TkvFieldTable TfmErfMolkWechsel::Fields = {
    {.FieldName = "ID", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "MOLKEREI", .Caption = "neue Molkerei", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
    {.FieldName = "NUMMER", .Caption = "neue Lieferantennummer", .DataType = ftInteger,
     .Editor = kvui::TkvEditorKind::Number, .Width = 80, .Required = true},
    {.FieldName = "MONAT", .Caption = "ab Monat", .DataType = ftDate, .Editor = kvui::TkvEditorKind::Month, .Width = 80},
    {.FieldName = "OLDMOLKEREI", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "OLDNUMMER", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "OLDANMELDUNG", .DataType = ftDate, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "OLDABMELDUNG", .DataType = ftDate, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
};

bool fm_ErfMolkWechsel::Execute(kv::fb::Transaction &tr, int membership)
{
    // By the time this returns, the transaction has been committed or rolled back; true means that
    // the change was committed.
    return hvs_tools::ShowModalAndFree<TfmErfMolkWechsel>([&](TfmErfMolkWechsel &f) { f.Load(membership); }, tr) == mrOk;
}

// Builds the address as lines of text. With NAME2 and NAME3 empty, the result is three lines:
// NAME1, the street, and postcode with town. An unknown ID gives an empty text, not an error.
QString TfmErfMolkWechsel::AddressBlock(kv::fb::Transaction &tr, int address)
{
    auto q = hvs_FIBTools::CreateQuery(tr, QStringLiteral("select NAME1, NAME2, NAME3, STRASSE, PLZ, ORT from KV_ADRESSE where ID=:ID"));
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("ID"), address}});
    q->execute();
    if (!q->next())
        return {};
    QStringList lines;
    // Columns 0 to 3 are the three names and the street; blank ones are left out so that the block
    // has no gaps.
    for (int i = 0; i < 4; ++i)
        if (!q->field(i).asString().trimmed().isEmpty())
            lines << q->field(i).asString().trimmed();
    lines << (q->field(4).asString() + QLatin1Char(' ') + q->field(5).asString()).trimmed();
    return lines.join(QLatin1Char('\n'));
}

TfmErfMolkWechsel::TfmErfMolkWechsel(kv::fb::Transaction &tr, QWidget *owner) : TkvInputDialogOf(Fields, owner), tr_(tr)
{
    setWindowTitle(QStringLiteral("Molkereiwechsel"));
    setProperty("helpKeyword", QStringLiteral("molkereiwechsel"));
    mem().FieldByName(QStringLiteral("NUMMER"))->SetDisplayLabel(QStringLiteral("Lieferantennummer"));
    // The dairy search is given the caller's transaction, the same one that Load and AddressBlock
    // read through.
    sbMolkerei.SetDatabase(&tr.database(), &tr);
    sbMolkerei.SetDataSet(&mem());
    ThvsFIBSearchItem &item = sbMolkerei.AddItem(QStringLiteral("MOLKEREI"), QStringLiteral("TkvsAdresse"));
    if (auto *a = dynamic_cast<TkvsAdresse *>(item.Properties())) {
        a->SetUmfang(TKVAdresse::adMolkerei);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    edMolkerei = hvsFIBSearchBox_ui::CreateEdit(item, &src(), this);
    // Rows 0 and 1 put the dairy and its address above the number and month rows built from
    // Fields.
    Rows().Layout->insertRow(0, QStringLiteral("neue Molkerei"), edMolkerei);
    memAdresse = new QPlainTextEdit(this);
    memAdresse->setEnabled(false);
    memAdresse->setFixedHeight(80);
    Rows().Layout->insertRow(1, QString(), memAdresse);
    // The handler hangs on the field, not on the edit, so address and month follow the field's
    // value.
    mem().FieldByName(QStringLiteral("MOLKEREI"))->OnChange = [this](TField &) { dairyChanged(); };

    resize(420, 260);
    // No change has fired yet, so the starting state is set by hand: no address, and the month
    // locked.
    dairyChanged();
}

TfmErfMolkWechsel::~TfmErfMolkWechsel()
{
    // Has an effect only if DoClose did not end the transaction, for example when Load throws or
    // the dialog is destroyed after a failed commit.
    tr_.rollbackIfActive();
}

void TfmErfMolkWechsel::Load(int membership)
{
    auto q = hvs_FIBTools::CreateQuery(tr_, QStringLiteral("select ID, MOLKEREI, NUMMER, ANMELDUNG, ABMELDUNG from KV_LIEF_MOLK where ID=:ID"));
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("ID"), membership}});
    q->execute();
    // Without the membership there is nothing to compare or change, so the dialog must not go on
    // with an empty record.
    if (!q->next())
        throw kv::Exception(QStringLiteral("Molkereizuordnung %1 nicht gefunden").arg(membership));
    mem().FieldByName(QStringLiteral("ID"))->SetAsInteger(q->field(0).asInteger());
    // Only OLDMOLKEREI gets the present dairy. MOLKEREI stays empty until one is chosen, so that
    // OK without a choice changes nothing but the number.
    mem().FieldByName(QStringLiteral("OLDMOLKEREI"))->SetAsInteger(q->field(1).asInteger());
    mem().FieldByName(QStringLiteral("OLDNUMMER"))->SetAsInteger(q->field(2).asInteger());
    mem().FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(q->field(2).asInteger());
    // The dates are copied as plain values so that an empty one stays null; DoClose asks for a
    // null OLDABMELDUNG.
    mem().FieldByName(QStringLiteral("OLDANMELDUNG"))->SetValue(q->field(3).value());
    mem().FieldByName(QStringLiteral("OLDABMELDUNG"))->SetValue(q->field(4).value());
}

// True only if a dairy other than the present one is chosen. With OLDMOLKEREI 12, an empty field,
// 0 and 12 give false, and 15 gives true.
bool TfmErfMolkWechsel::MonthEditable() const
{
    TField *m = mem().FieldByName(QStringLiteral("MOLKEREI"));
    return !m->IsNull() && m->AsInteger() > 0 && m->AsInteger() != mem().FieldByName(QStringLiteral("OLDMOLKEREI"))->AsInteger();
}

void TfmErfMolkWechsel::dairyChanged()
{
    TField *m = mem().FieldByName(QStringLiteral("MOLKEREI"));
    memAdresse->setPlainText(m->IsNull() ? QString() : AddressBlock(tr_, m->AsInteger()));
    const bool editable = MonthEditable();
    // DoClose passes the month on even without a move, so a month entered for a choice since
    // withdrawn must not remain in the record.
    if (!editable)
        mem().FieldByName(QStringLiteral("MONAT"))->Clear();
    if (QWidget *e = Rows().Editor(QStringLiteral("MONAT")))
        e->setEnabled(editable);
}

void TfmErfMolkWechsel::DoClose()
{
    TfmLeer::DoClose();
    if (ModalResult() == mrOk) {
        mem().UpdateRecord();
        kvui::CheckRequired(Fields, mem());
        const int number = mem().FieldByName(QStringLiteral("NUMMER"))->AsInteger();
        // Both limits are allowed: 1 and 999999 pass, 0 and 1000000 are refused.
        if (number < 1 || number > 999999)
            RaiseInputError(QStringLiteral("%1 ist kein gültiger Wert. Der Bereich reicht von 1 bis 999999.").arg(number));
        const QDate month = mem().FieldByName(QStringLiteral("MONAT"))->IsNull() ? QDate()
                                                                                : mem().FieldByName(QStringLiteral("MONAT"))->AsDate();
        // Choosing the present dairy again counts as no move: Apply then gets 0 as the dairy and
        // an empty month, and CheckMonth is skipped.
        const int dairy = MonthEditable() ? mem().FieldByName(QStringLiteral("MOLKEREI"))->AsInteger() : 0;
        if (dairy > 0) {
            // An empty deregistration goes in as an invalid date. A month left empty also arrives
            // here as an invalid date, so CheckMonth is what judges it.
            const QString error = kvAdressen::MolkWechsel::CheckMonth(
                month, mem().FieldByName(QStringLiteral("OLDANMELDUNG"))->AsDate(),
                mem().FieldByName(QStringLiteral("OLDABMELDUNG"))->IsNull() ? QDate() : mem().FieldByName(QStringLiteral("OLDABMELDUNG"))->AsDate(),
                QDate::currentDate());
            if (!error.isEmpty())
                RaiseInputError(error);
        }
        try {
            kvAdressen::MolkWechsel::Apply(tr_, mem().FieldByName(QStringLiteral("ID"))->AsInteger(), dairy, number, month,
                                           TfmcErfAdresse::Job());
        } catch (const kv::fb::Error &e) {
            // A number already taken is not looked up beforehand; it shows as a unique violation
            // when Apply writes. Every other database error is passed on unchanged.
            if (!kv::fb::isUniqueViolation(e))
                throw;
            HVS_Str::ShowError(QStringLiteral("Lieferant unter der Nummer schon vorhanden!"));
            // The user has already seen the message, so EAbort merely leaves the method before the
            // commit.
            throw kv::EAbort();
        }
        // a failing commit keeps the dialog open with the transaction active
        tr_.commitIfActive();
    } else {
        tr_.rollbackIfActive();
    }
}
