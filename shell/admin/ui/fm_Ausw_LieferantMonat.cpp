/*
 * A modal dialog for choosing a supplier's membership and a month, remembered per user in
 * KV_NUTZER. The choice lives in the single row of the in-memory dataset memSuch, and the OnChange
 * handlers of its fields keep the rest in step: the membership brings its dairy and address, the
 * dairy narrows the supplier search, and the month is mirrored in edMonat. The flags syncing_ and
 * fromSearch_ stop these handlers from undoing each other. Ok writes the choice, but DoCloseQuery
 * decides between commit and rollback.
 */
#include "shell/admin/ui/fm_Ausw_LieferantMonat.h"

#include "database/data/hvs_FIBTools.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "shell/addresses/ui/fm_AuswLieferant.h"
#include "shell/month/ui/kvMonatEingabe.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

// ID holds the membership (KV_LIEF_MOLK), not the supplier itself. MOLKEREI is not required
// because it is looked up from the membership.
const kvui::TkvFieldTable TfmAusw_LieferantMonat::Fields = {
    {.FieldName = "ID", .Caption = "Lieferant", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Required = true},
    {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
    {.FieldName = "Monat", .Caption = "Monat", .DataType = ftDate, .Editor = kvui::TkvEditorKind::None, .Required = true},
};

TfmAusw_LieferantMonat::TfmAusw_LieferantMonat(kv::fb::Database &db, int user, QWidget *owner)
    : TfmLeer(owner), Db(db), Tr(db, this, QStringLiteral("Tr")), user_(user)
{
    setObjectName(QStringLiteral("fmAusw_LieferantMonat"));
    setWindowTitle(QStringLiteral("Lieferanten auswählen"));
    setProperty("helpKeyword", QStringLiteral("lieferanten_auswaehlen"));
    kvui::CreateFields(Fields, memSuch);
    memSuch.Open();
    // The one row of the dialog; it stays in an edit state until Ok posts it.
    memSuch.Append();
    sbSuch.SetDatabase(&Db, &Tr);
    sbSuch.SetDataSet(&memSuch);
    ThvsFIBSearchItem &molk = sbSuch.AddItem(QStringLiteral("MOLKEREI"), QStringLiteral("TkvsAdresse"));
    if (auto *a = dynamic_cast<TkvsAdresse *>(molk.Properties())) {
        a->SetUmfang(TKVAdresse::adMolkerei);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    ThvsFIBSearchItem &lief = sbSuch.AddItem(QStringLiteral("ID"), QStringLiteral("TkvsAdresse"));
    if (auto *a = dynamic_cast<TkvsAdresse *>(lief.Properties())) {
        a->SetUmfang(TKVAdresse::adLieferant);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    edMolkerei = hvsFIBSearchBox_ui::CreateEdit(molk, &dsSuch, this);
    edLieferant = hvsFIBSearchBox_ui::CreateEdit(lief, &dsSuch, this);
    btnLieferantSuchen = new QToolButton(this);
    btnLieferantSuchen->setText(QStringLiteral("..."));
    btnLieferantSuchen->setToolTip(QStringLiteral("Lieferant suchen"));
    connect(btnLieferantSuchen, &QToolButton::clicked, this, [this] { kvui::Guarded([this] { LieferantSuchenClick(); }); });
    mAnschrift = new QPlainTextEdit(this);
    mAnschrift->setReadOnly(true);
    mAnschrift->setMaximumHeight(80);
    edMonat = new TkvMonatEingabe(this);
    edMonat->setObjectName(QStringLiteral("edMonat"));
    // kept in step with Monat by hand rather than bound, yet it shows that field
    kvui::ShowsField(edMonat, QStringLiteral("Monat"));

    // The handlers must be in place before the stored choice is loaded below: that load sets just
    // ID and Monat and leaves it to membershipValidated to fill MOLKEREI.
    memSuch.FieldByName(QStringLiteral("ID"))->OnChange = [this](TField &) { membershipValidated(); };
    memSuch.FieldByName(QStringLiteral("MOLKEREI"))->OnChange = [this](TField &) { dairyValidated(); };
    memSuch.FieldByName(QStringLiteral("Monat"))->OnChange = [this](TField &f) {
        if (syncing_)
            return;
        // Field and control each update the other. The flag ends the round trip after one step,
        // and the guard resets it even when an exception is thrown.
        const QScopedValueRollback<bool> guard(syncing_, true);
        edMonat->SetMonat(f.IsNull() ? QDate() : f.AsDate());
    };
    connect(edMonat, &TkvMonatEingabe::monatChanged, this, [this](const QDate &m) {
        if (syncing_)
            return;
        const QScopedValueRollback<bool> guard(syncing_, true);
        if (!IsEditState(memSuch.State()))
            memSuch.Edit();
        if (m.isValid())
            memSuch.FieldByName(QStringLiteral("Monat"))->SetAsDate(m);
        else
            memSuch.FieldByName(QStringLiteral("Monat"))->Clear();
    });

    lieferantSuchen_ = [this] { return fm_AuswLieferant::Execute(Db, 0); };

    // the user's last choice; a membership without dairy (deleted) is no choice
    {
        kv::fb::Statement q(Db, Tr, QStringLiteral("select I_LIEF_MOLK_AUSW as ID, I_LIEF_MOLK_AUSWDATUM as MONAT from KV_NUTZER where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(user_);
        q.execute();
        if (q.next()) {
            if (!q.field(0).isNull())
                memSuch.FieldByName(QStringLiteral("ID"))->SetAsInteger(q.field(0).asInteger());
            if (!q.field(1).isNull())
                memSuch.FieldByName(QStringLiteral("Monat"))->SetAsDate(q.field(1).asDate());
        }
        q.close();
    }
    // a stored membership that is gone takes its month with it
    if (memSuch.FieldByName(QStringLiteral("MOLKEREI"))->IsNull()) {
        memSuch.FieldByName(QStringLiteral("ID"))->Clear();
        memSuch.FieldByName(QStringLiteral("Monat"))->Clear();
    }
    if (memSuch.FieldByName(QStringLiteral("Monat"))->IsNull())
        memSuch.FieldByName(QStringLiteral("Monat"))->SetAsDate(QDate::currentDate());

    auto *lieferant = new QHBoxLayout;
    lieferant->addWidget(edLieferant, 1);
    lieferant->addWidget(btnLieferantSuchen);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Molkerei"), edMolkerei);
    form->addRow(QStringLiteral("Lieferant"), lieferant);
    form->addRow(QString(), mAnschrift);
    form->addRow(QStringLiteral("Monat"), edMonat);
    // Supplies both buttons, so the connections have to come after it.
    QHBoxLayout *buttons = OkCancelRow(btnOK, btnAbbrechen);
    connect(btnOK, &QPushButton::clicked, this, [this] { kvui::Guarded([this] { Ok(); }); });
    BindModalResult(btnAbbrechen, mrAbort);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    resize(440, 260);
}

// Covers a form that is destroyed without having gone through DoCloseQuery.
TfmAusw_LieferantMonat::~TfmAusw_LieferantMonat()
{
    Tr.rollbackIfActive();
}

int TfmAusw_LieferantMonat::Lieferant() const
{
    const TField *f = memSuch.FieldByName(QStringLiteral("ID"));
    return f->IsNull() ? 0 : f->AsInteger();
}

int TfmAusw_LieferantMonat::Molkerei() const
{
    const TField *f = memSuch.FieldByName(QStringLiteral("MOLKEREI"));
    return f->IsNull() ? 0 : f->AsInteger();
}

// Writing needs an edit state, which the row has lost once Ok has posted it. Zero or less clears
// the field. Setting the membership here also moves the dairy and the address, through
// membershipValidated.
void TfmAusw_LieferantMonat::SetLieferant(int membership)
{
    if (!IsEditState(memSuch.State()))
        memSuch.Edit();
    if (membership > 0)
        memSuch.FieldByName(QStringLiteral("ID"))->SetAsInteger(membership);
    else
        memSuch.FieldByName(QStringLiteral("ID"))->Clear();
}

void TfmAusw_LieferantMonat::SetMolkerei(int dairy)
{
    if (!IsEditState(memSuch.State()))
        memSuch.Edit();
    if (dairy > 0)
        memSuch.FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(dairy);
    else
        memSuch.FieldByName(QStringLiteral("MOLKEREI"))->Clear();
}

void TfmAusw_LieferantMonat::membershipValidated()
{
    const int id = Lieferant();
    QStringList lines;
    if (id > 0) {
        kv::fb::Statement q(Db, Tr, QStringLiteral("select MOLKEREI from KV_LIEF_MOLK where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(id);
        const QVariant m = q.scalar();
        q.close();
        // If the membership has no row or no dairy, MOLKEREI keeps its value.
        if (m.isValid() && !m.isNull() && m.toInt() != Molkerei()) {
            // Example: the row shows dairy 5 and the chosen membership belongs to dairy 8. Setting
            // 8 runs dairyValidated, which without the flag would take this for a change by the
            // user and clear the membership just chosen.
            const QScopedValueRollback<bool> guard(fromSearch_, true);
            memSuch.FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(m.toInt());
        }
        kvTools::LoadAdressBlock(Tr, id, 1, lines);
    }
    // Without a membership the list is empty, which also wipes the previous address.
    mAnschrift->setPlainText(lines.join(QLatin1Char('\n')));
}

// Runs on a change of dairy and compares with the one the search box still holds. From 5 to 8, or
// from 5 to none, the supplier is cleared, as it belonged to 5; from none to 5 it stays.
void TfmAusw_LieferantMonat::dairyValidated()
{
    const int m = Molkerei();
    if (m == sbSuch.Molkerei())
        return;
    // Has to be read before SetMolkerei overwrites the old dairy.
    const bool hadDairy = sbSuch.Molkerei() != 0;
    sbSuch.SetMolkerei(m);
    if (!fromSearch_ && hadDairy && Lieferant() != 0)
        memSuch.FieldByName(QStringLiteral("ID"))->Clear();
}

void TfmAusw_LieferantMonat::LieferantSuchenClick()
{
    // Zero or less means that nothing was chosen, and the row stays as it is.
    const int id = lieferantSuchen_ ? lieferantSuchen_() : 0;
    if (id <= 0)
        return;
    SetLieferant(id);
    focusNextChild();
}

void TfmAusw_LieferantMonat::Ok()
{
    // Takes over a month still being typed, so that monatChanged has filled the field before the
    // required fields are checked.
    edMonat->Edit->commitText();
    kvui::CheckRequired(Fields, memSuch);
    if (IsEditState(memSuch.State()))
        memSuch.Post();
    kv::fb::Statement q(Db, Tr, QStringLiteral("update KV_NUTZER set I_LIEF_MOLK_AUSW=:ID, I_LIEF_MOLK_AUSWDATUM=:MONAT where ID=:USER"));
    q.param(QStringLiteral("ID")).setInteger(Lieferant());
    q.param(QStringLiteral("MONAT")).setDate(memSuch.FieldByName(QStringLiteral("Monat"))->AsDate());
    q.param(QStringLiteral("USER")).setInteger(user_);
    q.execute();
    q.close();
    // Comes last: if a step above throws, the result is not set to mrOk. The update is still
    // uncommitted at this point.
    SetModalResult(mrOk);
}

// The transaction ends here: OK commits the update of KV_NUTZER, any other result discards the
// edit and rolls back.
void TfmAusw_LieferantMonat::DoCloseQuery(bool &canClose)
{
    if (ModalResult() == mrOk) {
        Tr.commitIfActive();
    } else {
        if (IsEditState(memSuch.State()))
            memSuch.Cancel();
        Tr.rollbackIfActive();
    }
    // While the transaction is still active the dialog stays open.
    canClose = !Tr.active();
}

// The form is gone when this returns and just the yes or no comes back; the choice itself stands
// in the user's KV_NUTZER row.
bool fm_Ausw_LieferantMonat::Execute(kv::fb::Database &db, int user)
{
    return hvs_tools::ShowModalAndFree<TfmAusw_LieferantMonat>([](TfmAusw_LieferantMonat &) {}, db, user, nullptr) == mrOk;
}

bool fm_Ausw_LieferantMonat::Execute()
{
    return Execute(dmDB->db, dmDB->GetAnmeldung(2));
}
