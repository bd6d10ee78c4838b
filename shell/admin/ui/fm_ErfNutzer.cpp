/*
 * Maintains the rows of KV_NUTZER one user at a time, chosen by signum rather than from a grid. A
 * signum picked or typed in the combo goes through ChooseSignum, which finds the ID and hands it
 * to showUser; openUser then reopens the table on that record and refreshes rights and buttons.
 * The field id_ is the shared state: -1 means no user, and the table is then closed. Emptying the
 * combo makes its list load again at the next drop-down. A small second dialog asks for the signum
 * of a new user.
 */
#include "shell/admin/ui/fm_ErfNutzer.h"

#include "database/dm/dm_DB.h"
#include "foundation/HVS_Str.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_pendingedits.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <functional>

namespace {

int currentJob() { return dmDB ? dmDB->Job : 0; }

// Fills its list on the first drop-down after it was cleared. A first Escape takes back what was
// typed, as in every bound edit, instead of closing the window, which would look the typed signum
// up first.
class TNutzerCombo : public QComboBox {
public:
    explicit TNutzerCombo(QWidget *parent) : QComboBox(parent) {}
    // Called before every drop-down; whether anything needs loading is decided by the function put
    // here.
    std::function<void()> BeforePopup;
    // Editable from here on; the text the window puts there is what Escape brings back.
    void MakeEditable()
    {
        setEditable(true);
        // setText resets the line edit's modified flag and typing sets it, so shown_ follows only
        // text set by code. If the window shows "AB" and the user types "ABC", shown_ is still
        // "AB".
        connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString &t) {
            if (!lineEdit()->isModified())
                shown_ = t;
        });
    }
    void showPopup() override
    {
        if (BeforePopup)
            kvui::Guarded(BeforePopup);
        QComboBox::showPopup();
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        QLineEdit *edit = lineEdit();
        // The event ends here and does not travel on to the window. Once the text is restored the
        // edit counts as unmodified, so a second Escape takes the normal way.
        if (e->key() == Qt::Key_Escape && edit && edit->isModified()) {
            edit->setText(shown_); // not modified any more
            edit->selectAll();
            return;
        }
        QComboBox::keyPressEvent(e);
    }

private:
    QString shown_;
};

} // namespace

const kvui::TkvFieldTable TfmErfNutzer::Fields = {
    {.FieldName = "NAME", .Caption = "Name", .Width = 200},
    {.FieldName = "ANMELDUNG", .Caption = "Anmeldung", .Editor = kvui::TkvEditorKind::Edit, .DisplayFormat = "dd.mm.yy",
     .ReadOnly = true},
    {.FieldName = "RECHTE", .Caption = "Nutzerrechte", .Editor = kvui::TkvEditorKind::None},
};

TfmErfNutzer::TfmErfNutzer(kv::fb::Database &db, QWidget *owner)
    : TkvMasterDataFormOf(db, {.Table = "KV_NUTZER", .Key = "ID", .Generator = "KV_ID"}, Fields, owner)
{
    OpenTable();
    setObjectName(QStringLiteral("fmErfNutzer"));
    setWindowTitle(QStringLiteral("Nutzerverwaltung"));
    setProperty("helpKeyword", QStringLiteral("nutzerverwaltung"));
    setWindowFlag(Qt::Tool);
    ToolBar()->hide();
    SetApplyButton(true);
    // no user is chosen yet
    Table().Close();
    // openUser closes and reopens the table for each user, so captions and formats have to be
    // applied anew after every open.
    Table().AfterOpen = [](TDataSet &ds) { kvui::ApplyToFields(Fields, ds); };

    auto *combo = new TNutzerCombo(this);
    combo->BeforePopup = [this] { FillList(); };
    cbSignum = combo;
    cbSignum->setObjectName(QStringLiteral("cbSignum"));
    combo->MakeEditable();
    cbSignum->setInsertPolicy(QComboBox::NoInsert);
    cbSignum->setMinimumWidth(220);
    // The text of a list entry also holds the name; ChooseSignum cuts it off.
    connect(cbSignum, &QComboBox::activated, this, [this](int i) {
        kvui::Guarded([this, i] { ChooseSignum(cbSignum->itemText(i)); });
    });
    // This comes with Enter and again when the focus leaves. Clearing the modified flag before the
    // lookup keeps a message box, which takes the focus, from starting the same lookup a second
    // time. If the lookup fails, the focus returns to the signum.
    connect(cbSignum->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (cbSignum->lineEdit()->isModified()) {
            cbSignum->lineEdit()->setModified(false);
            if (!kvui::Guarded([this] { ChooseSignum(cbSignum->currentText()); }))
                cbSignum->setFocus();
        }
    });
    btnNeu = new QPushButton(QStringLiteral("neuer Nutzer"), this);
    btnLoeschen = new QPushButton(QStringLiteral("Nutzer löschen"), this);
    connect(btnNeu, &QPushButton::clicked, this, [this] {
        kvui::Guarded([this] {
            const QString s = fm_ErfNutzerNeu::Execute();
            if (!s.trimmed().isEmpty())
                NeuerNutzer(s);
        });
    });
    connect(btnLoeschen, &QPushButton::clicked, this, [this] { kvui::Guarded([this] { NutzerLoeschen(); }); });

    auto *rechte = new QGroupBox(QStringLiteral(" Nutzerrechte "), this);
    // its buttons write RECHTE and showRights follows it, rather than a binding
    kvui::ShowsField(rechte, QStringLiteral("RECHTE"));
    rgRechte = new QButtonGroup(this);
    auto *rl = new QVBoxLayout(rechte);
    // The button IDs are the values stored in RECHTE: 1 for "Lesen", 2 for "Lesen/Schreiben", 3
    // for "Vollzugriff". Reordering the texts would change the meaning of stored rights.
    int value = 1;
    for (const char *text : {"Lesen", "Lesen/Schreiben", "Vollzugriff"}) {
        auto *r = new QRadioButton(QString::fromUtf8(text), rechte);
        rgRechte->addButton(r, value++);
        rl->addWidget(r);
    }
    // idClicked comes from clicks, not from setChecked, so showRights can set a button without
    // writing to the record.
    connect(rgRechte, &QButtonGroup::idClicked, this, [this](int v) {
        kvui::Guarded([this, v] {
            // Without a user there is nothing to write to, and showRights takes the click back.
            if (!Table().Active() || id_ < 0)
                return showRights();
            if (!IsEditState(Table().State()))
                Table().Edit();
            Table().FieldByName(QStringLiteral("RECHTE"))->SetAsInteger(v);
        });
    });

    auto *top = new QHBoxLayout;
    top->addWidget(cbSignum, 1);
    top->addWidget(btnNeu);
    top->addWidget(btnLoeschen);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Signum"), top);
    AddHeader(form);
    AddBelowRows(rechte);
    // Tab runs from the signum down to the base's buttons
    QList<QWidget *> order{cbSignum, btnNeu, btnLoeschen};
    for (QWidget *e : Rows().Editors())
        order << e;
    for (QAbstractButton *b : rgRechte->buttons())
        order << b;
    order << btnOK() << btnAbbrechen() << btnUebernehmen();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    resize(460, 300);
    updateActions();
    // a user is chosen first
    cbSignum->setFocus();
}

TfmErfNutzer::~TfmErfNutzer() { Table().AfterOpen = nullptr; }

void TfmErfNutzer::FillList()
{
    // A filled list is kept. Code that changes the users calls clear() on the combo to have it
    // read again.
    if (cbSignum->count() > 0)
        return;
    const QString typed = cbSignum->currentText();
    // The signum "0" is left out here, and ChooseSignum refuses it when typed.
    kv::fb::Statement q(Db(), Tr(), QStringLiteral("select ID, SIGNUM, NAME from KV_NUTZER where SIGNUM<>:SIGNUM order by SIGNUM"));
    q.param(QStringLiteral("SIGNUM")).setString(QStringLiteral("0"));
    q.execute();
    while (q.next())
        cbSignum->addItem(HVS_Str::JoinWithSep(q.field(1).asString().trimmed(), q.field(2).asString().trimmed(), QStringLiteral(" - ")),
                          q.field(0).asInteger());
    q.close();
    // Adding to an empty combo selects its first entry and overwrites the edit text. The selection
    // is removed and the text typed so far put back.
    cbSignum->setCurrentIndex(-1);
    cbSignum->setEditText(typed);
}

// Accepts a bare signum or a list entry: "AB - Meier" is cut at the dash to "AB". Empty text gives
// ID -1 and so closes the current user. An unknown signum raises an error before id_ changes, so
// the user on display stays.
void TfmErfNutzer::ChooseSignum(const QString &text)
{
    QString signum = text.trimmed();
    if (const qsizetype dash = signum.indexOf(QLatin1Char('-')); dash >= 0)
        signum = signum.left(dash).trimmed();
    int id = -1;
    if (!signum.isEmpty()) {
        kv::fb::Statement q(Db(), Tr(), QStringLiteral("select ID from KV_NUTZER where SIGNUM=:SIGNUM"));
        q.param(QStringLiteral("SIGNUM")).setString(signum);
        const QVariant v = q.scalar();
        q.close();
        if (signum == QLatin1String("0") || !v.isValid() || v.isNull())
            RaiseInputError(QStringLiteral("Nutzer ist nicht angemeldet!"));
        id = v.toInt();
    }
    // The same user again only tidies the text; the record is not reopened, so pending changes
    // survive.
    if (id == id_)
        return cbSignum->setEditText(signum);
    if (Modified())
        DiscardChanges(); // asks first; No keeps the current user
    showUser(id, signum);
}

void TfmErfNutzer::showUser(int id, const QString &signum)
{
    id_ = id;
    cbSignum->setEditText(signum);
    openUser();
}

// An edit still open is cancelled before the table closes. With id_ at -1 the table stays closed,
// while 0 counts as a real ID. The OnChange handler is set after each open, so the buttons follow
// RECHTE for the record now shown.
void TfmErfNutzer::openUser()
{
    if (IsEditState(Table().State()))
        Table().Cancel();
    Table().Close();
    if (id_ >= 0) {
        Table().Open();
        OpenRecord(id_);
        Table().FieldByName(QStringLiteral("RECHTE"))->OnChange = [this](TField &) { showRights(); };
    }
    showRights();
    updateActions();
}

void TfmErfNutzer::showRights()
{
    const int r = Table().Active() && id_ >= 0 ? Table().FieldByName(QStringLiteral("RECHTE"))->AsInteger() : 0;
    if (QAbstractButton *b = rgRechte->button(r))
        b->setChecked(true);
    else if (QAbstractButton *c = rgRechte->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for a moment. This shows "no rights chosen", for instance when RECHTE is 0, which
        // matches no button.
        rgRechte->setExclusive(false);
        c->setChecked(false);
        rgRechte->setExclusive(true);
    }
    for (QAbstractButton *b : rgRechte->buttons())
        b->setEnabled(id_ >= 0);
}

void TfmErfNutzer::updateActions()
{
    btnNeu->setEnabled(!Modified());
    btnLoeschen->setEnabled(id_ >= 0);
}

void TfmErfNutzer::CancelEdit()
{
    TkvMasterDataFormOf::CancelEdit();
    // The list may hold users whose changes were just dropped, so it is emptied for a fresh load
    // before the record is read again.
    cbSignum->clear();
    openUser();
}

// A signum that already exists is not inserted twice; its user is opened instead. Otherwise
// pending changes are discarded first, because the insert works on the same table.
void TfmErfNutzer::NeuerNutzer(const QString &signum)
{
    const QString s = signum.trimmed();
    QVariant found;
    {
        kv::fb::Statement find(Db(), Tr(), QStringLiteral("select ID from KV_NUTZER where SIGNUM=:SIGNUM"));
        find.param(QStringLiteral("SIGNUM")).setString(s);
        found = find.scalar();
    }
    if (found.isValid() && !found.isNull())
        return ChooseSignum(s);
    if (Modified())
        DiscardChanges();
    // The table is closed while no user is chosen, and the insert needs it open.
    if (!Table().Active())
        Table().Open();
    // name, rights, password and registration date come from the column defaults
    InsertRecord([&s](TDataSet &t) {
        t.FieldByName(QStringLiteral("SIGNUM"))->SetAsString(s);
        t.FieldByName(QStringLiteral("JOB"))->SetAsInteger(currentJob());
    });
    showUser(int(CurrentId()), s);
    // Clearing lets the new user appear at the next drop-down, but it also empties the edit, so
    // the signum is written again.
    cbSignum->clear();
    cbSignum->setEditText(s);
    SetModified(true); // committed only by OK or "Ü&bernehmen"
    // the new user's data is typed next, never a key into "Nutzer löschen"
    if (!Rows().Editors().isEmpty())
        Rows().Editors().first()->setFocus();
}

void TfmErfNutzer::NutzerLoeschen()
{
    if (id_ >= 0)
        DeleteRecord();
}

void TfmErfNutzer::RecordDeleted()
{
    Table().Close();
    // id_ must be -1 before openUser runs, or it would try to open the deleted record. With -1 it
    // leaves the table closed and disables the rights and the delete button.
    id_ = -1;
    SetModified(false);
    cbSignum->clear();
    cbSignum->setEditText(QString());
    openUser();
    cbSignum->setFocus();
}

void TfmErfNutzer::Uebernehmen() { ApplyRecord(); }

const kvui::TkvFieldTable TfmErfNutzerNeu::Fields = {
    {.FieldName = "SIGNUM", .Caption = "Signum", .DataType = ftString, .Size = 3, .Width = 60, .Required = true},
};

TfmErfNutzerNeu::TfmErfNutzerNeu(QWidget *owner) : TkvInputDialogOf(Fields, owner)
{
    setObjectName(QStringLiteral("fmErfNutzerNeu"));
    setWindowTitle(QStringLiteral("neuer Nutzer"));
    setProperty("helpKeyword", QStringLiteral("neuer_nutzer"));
    resize(260, 100);
}

// The input is checked only on OK, so the dialog can be cancelled with an empty field. "0" is
// refused because the user list and the lookup both exclude it. Ergebnis is written after the
// checks have passed.
void TfmErfNutzerNeu::DoClose()
{
    TfmLeer::DoClose();
    if (ModalResult() != mrOk)
        return;
    CheckInput();
    const QString s = mem().FieldByName(QStringLiteral("SIGNUM"))->AsString().trimmed();
    if (s == QLatin1String("0"))
        RaiseInputError(QStringLiteral("Signum muss <> '0' sein!"));
    if (Ergebnis)
        *Ergebnis = s;
}

// The dialog writes through a pointer to this local string, which works because the modal call
// returns before the function does. An empty result means cancelled, and the caller then adds
// nobody.
QString fm_ErfNutzerNeu::Execute()
{
    QString result;
    hvs_tools::ShowModalAndFree<TfmErfNutzerNeu>([&](TfmErfNutzerNeu &f) { f.Ergebnis = &result; });
    return result;
}

int fm_ErfNutzer::Execute(kv::fb::Database *db)
{
    // With a null db the central database is used, so dmDB must exist by then.
    return hvs_tools::ShowModalAndFree<TfmErfNutzer>([](TfmErfNutzer &) {}, db ? *db : dmDB->db, nullptr);
}
