/*
 * Edits the settings of one Land: how means are computed after a delivery block, a table of mean
 * rules per sample kind, and a plan of block dates per month. qBLand holds the Land's main row;
 * qBL_MW and qBL_LSperre hold its detail rows, found through that row's ID. ChooseLand opens the
 * main row and reopenDetails the two others, while ensureBLand creates the main row once something
 * has to hang on it. The three queries share Tr, so posting only writes into the transaction, and
 * SaveSettings or CancelSettings decides over what was posted.
 */
#include "shell/settings/ui/fr_EinstLand.h"

#include "database/data/hvs_dbtools.h"
#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvConstSchluessel.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/kvException.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dateedit.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_pages.h"
#include "shell/month/ui/kvMonatEingabe.h"
#include "shell/settings/kvEinstSearch.h"
#include "shell/settings/kvEinstellungen.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

const kvui::TkvFieldTable TfrEinstLand::Fields = {
    // mean rules
    {.FieldName = "ART", .Caption = "Probenart", .Width = 165, .Required = true},
    {.FieldName = "MW", .Caption = "Mittelwertart", .Width = 110, .Key = true},
    {.FieldName = "ANZ_PROBEN", .Caption = "min. Anzahl Proben pro Monat", .Width = 215},
    {.FieldName = "ANZ_MON", .Caption = "Anzahl einzubeziehender Monate", .Width = 235},
    {.FieldName = "BESSERSTELLUNG", .Caption = "Besserstellung Güte", .Editor = kvui::TkvEditorKind::CheckBox,
     .Width = 120, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "MAA_MIN", .Caption = "min.", .Width = 60, .Band = 1},
    {.FieldName = "MAA_MAX", .Caption = "max.", .Width = 60, .Band = 1},
    // delivery-block plan
    {.FieldName = "BEW_MONAT", .Caption = "Bew.-Monat", .Editor = kvui::TkvEditorKind::Month, .Width = 90,
     .DisplayFormat = "mm'/'yy", .ReadOnly = true},
    {.FieldName = "LIEFERSPERRE", .Caption = "Liefersperrdatum", .Editor = kvui::TkvEditorKind::Date, .Width = 125,
     .DisplayFormat = "dd.mm.yy", .ReadOnly = true},
};

namespace {
const QStringList kMwFields = {"ART", "MW", "ANZ_PROBEN", "ANZ_MON", "BESSERSTELLUNG", "MAA_MIN", "MAA_MAX"};
const QStringList kLSperreFields = {"BEW_MONAT", "LIEFERSPERRE"};

QToolBar *toolBar(QWidget *parent) {
    auto *tb = new QToolBar(parent);
    tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return tb;
}
} // namespace

TfrEinstLand::TfrEinstLand(QWidget *owner) : TfrcEinstellungen(owner), Tr(dmDB->db, this, QStringLiteral("Tr"))
{
    setProperty("helpKeyword", QStringLiteral("einstellungen_land"));
    for (TkvEditQuery *q : {&qBLand, &qBL_MW, &qBL_LSperre}) {
        q->SetDatabase(&dmDB->db);
        q->SetTransaction(&Tr);
        OwnDataSets << q;
    }
    qBLand.SetSQL(QStringLiteral("SELECT * FROM KV_BLAND WHERE LAND=:LAND"));
    qBLand.UpdateTable = QStringLiteral("KV_BLAND");
    qBLand.Generator = QStringLiteral("KV_BLAND");
    // LAND is taken from land_ at the moment of posting, so a pending row must be posted before
    // land_ changes; ChooseLand keeps this order.
    qBLand.BeforePost = [this](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("LAND"))->SetAsInteger(land_);
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    qBL_MW.SetSQL(QStringLiteral("SELECT ID, BLAND, ART, MW, ANZ_PROBEN, ANZ_MON, BESSERSTELLUNG, JOB, MAA_MIN, MAA_MAX "
                                 "FROM KV_BLAND_MW WHERE BLAND=:ID order by ART"));
    qBL_MW.UpdateTable = QStringLiteral("KV_BLAND_MW");
    qBL_MW.Generator = QStringLiteral("KV_BLAND_MW");
    // The main row has to exist before a rule is inserted, also when the insert does not come from
    // NeuMW.
    qBL_MW.BeforeInsert = [this](TDataSet &) { ensureBLand(); };
    // Checks first and fills in afterwards: a mean kind that cannot be computed throws before any
    // field is touched.
    qBL_MW.BeforePost = [this](TDataSet &ds) {
        // the rating would rate every supplier with a mean of 0; without mean kind (empty or 0) the
        // kind goes unrated instead
        if (const TField *mw = ds.FieldByName(QStringLiteral("MW"));
            !mw->IsNull() && mw->AsInteger() != 0 && !kvConstSchluessel::MittelwertartRechnet(mw->AsInteger()))
            throw EkvExceptionEingabe(this, kvConstSchluessel::KeineMittelwertartText(mw->AsInteger()));
        // The link to the main row is written here, so a new rule carries the right ID however it
        // was started.
        ds.FieldByName(QStringLiteral("BLAND"))->SetAsInteger(ensureBLand());
        // the distance limits belong to kinds 1 and 2 only
        const int art = ds.FieldByName(QStringLiteral("ART"))->AsInteger();
        // A rule switched from kind 1 to kind 3, for instance, loses both limits here. The lock is
        // lifted for the clearing, because maaReadOnly has locked the fields for such kinds.
        if (art != 1 && art != 2)
            for (const char *f : {"MAA_MIN", "MAA_MAX"}) {
                TField *maa = ds.FieldByName(QString::fromLatin1(f));
                maa->ReadOnly = false;
                maa->Clear();
                maa->ReadOnly = true;
            }
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    // The lock belongs to the field, not to the row, so it is worked out again after opening,
    // scrolling and inserting and on a change of ART. Kind 2 leaves the limits open, kind 3 locks
    // them.
    auto maaReadOnly = [this](TDataSet &ds) {
        const int art = ds.FieldByName(QStringLiteral("ART"))->AsInteger();
        const bool ro = art != 1 && art != 2;
        ds.FieldByName(QStringLiteral("MAA_MIN"))->ReadOnly = ro;
        ds.FieldByName(QStringLiteral("MAA_MAX"))->ReadOnly = ro;
    };
    qBL_MW.AfterScroll = maaReadOnly;
    // Runs at each opening, thus also after reopenDetails, and ties the search box and the ART
    // handler to the data set just opened. The handler is given only the field, so it names qBL_MW
    // itself.
    qBL_MW.AfterOpen = [this, maaReadOnly](TDataSet &ds) {
        sbMW.SetDataSet(&ds);
        maaReadOnly(ds);
        ds.FieldByName(QStringLiteral("ART"))->OnChange = [this, maaReadOnly](TField &) { maaReadOnly(qBL_MW); };
    };
    qBL_MW.AfterInsert = maaReadOnly;
    qBL_MW.OnPostError = [](TDataSet &ds, const std::exception &e, TDataAction &action) {
        hvs_FIBTools::HandleDuplicateKey(
            e, action, kv::Format(QStringLiteral("Probenart \"%s\" schon vorhanden!"), {ds.FieldByName(QStringLiteral("ART"))->DisplayText()}));
    };
    qBL_MW.BeforeDelete = [this](TDataSet &) { ConfirmOrAbort(QStringLiteral("Probenart für MW-Berechnung löschen?")); };
    qBL_LSperre.SetSQL(QStringLiteral("SELECT ID, BLAND, BEW_MONAT, LIEFERSPERRE, JOB FROM KV_BLAND_LSPERRE "
                                      "where BLAND=:ID order by BEW_MONAT desc"));
    qBL_LSperre.UpdateTable = QStringLiteral("KV_BLAND_LSPERRE");
    qBL_LSperre.Generator = QStringLiteral("KV_BLAND_LSPERRE");
    qBL_LSperre.BeforePost = [this](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("BLAND"))->SetAsInteger(ensureBLand());
        dm_DB::SetJobField(ds.FindField(QStringLiteral("JOB")));
    };
    qBL_LSperre.BeforeDelete = [this](TDataSet &) {
        ConfirmOrAbort(QStringLiteral("Liefersperrdatum für Bewertungsmonat löschen?"));
    };
    dsBLand.SetDataSet(&qBLand);
    dsBL_MW.SetDataSet(&qBL_MW);
    dsBL_LSperre.SetDataSet(&qBL_LSperre);

    cbLand = new QComboBox(this);
    cbLand->setMinimumWidth(220);
    auto *gbSperre = new QGroupBox(QStringLiteral(" MW-Berechnung nach Liefersperre "), this);
    rbMitVormonat = new QRadioButton(QStringLiteral("mit Vormonatswerte"), gbSperre);
    rbNeuanfang = new QRadioButton(QStringLiteral("Neuanfang (Werte nach Freigabedatum)"), gbSperre);
    auto *gs = new QVBoxLayout(gbSperre);
    gs->addWidget(rbMitVormonat);
    gs->addWidget(rbNeuanfang);
    // Bound to clicked, not toggled: ChooseLand sets the buttons with setChecked, which emits no
    // clicked, so merely showing a Land does not edit its row.
    connect(rbMitVormonat, &QRadioButton::clicked, this, kvui::Slot([this] { setMwNachSperre(0); }));
    connect(rbNeuanfang, &QRadioButton::clicked, this, kvui::Slot([this] { setMwNachSperre(1); }));

    auto *tabs = new kvui::TkvPageControl(this);
    auto *pgMW = new QWidget(tabs);
    auto *tbMW = toolBar(pgMW);
    actNeu = tbMW->addAction(QStringLiteral("Neu"));
    actSpeichern = tbMW->addAction(QStringLiteral("Speichern"));
    actLoeschen = tbMW->addAction(QStringLiteral("Löschen"));
    connect(actNeu, &QAction::triggered, this, kvui::Slot([this] { NeuMW(); }));
    // Posts into the transaction only; the commit waits for SaveSettings.
    connect(actSpeichern, &QAction::triggered, this, kvui::Slot([this] { qBL_MW.Post(); }));
    connect(actLoeschen, &QAction::triggered, this, kvui::Slot([this] { qBL_MW.Delete(); }));
    gridMW = new kvui::TkvGrid(pgMW);
    gridMW->SetDataSource(&dsBL_MW);
    gridMW->SetBands({{QString()}, {QStringLiteral("MMA")}});
    QList<kvui::TkvColumn> mwCols = kvui::GridColumns(kvui::FieldSubset(Fields, kMwFields));
    // Entries with a negative band go under the first, untitled one; the two limits keep band 1
    // and stand under "MMA".
    for (kvui::TkvColumn &c : mwCols)
        c.Band = c.Band < 0 ? 0 : c.Band;
    gridMW->SetColumns(mwCols);
    // kinds with the mean display and the mean kinds (key group 5) are chosen, not typed as numbers
    kvEinstSearch::Register();
    sbMW.SetDatabase(&dmDB->db, &Tr);
    auto *kind = static_cast<TkvsProbenart *>(sbMW.AddItem(QStringLiteral("ART"), QStringLiteral("TkvsProbenart")).Properties());
    kind->KurzText = false;
    kind->SetAnzeige(TKVProbenart::paMittelwert);
    hvsFIBSearchBox_ui::AddKeyFields(sbMW, Fields, TKVSchlAnzeige::saKurznameText);
    // the list offers only the mean kinds the rating computes; one typed by name ("GM") is
    // refused on saving with the kinds that do
    if (ThvsFIBSearchItem *mw = sbMW.ItemOf(QStringLiteral("MW")))
        if (TCustomHvsFIBSearch *keys = mw->Properties()) {
            ThvsFIBQuery &list = keys->ListDataSet();
            list.OnFilterRecord = [](TDataSet &ds, bool &accept) {
                const TField *k = ds.FindField(QStringLiteral("SCHLUESSEL"));
                // Without a SCHLUESSEL field there is nothing to judge by, so the row stays in the
                // list.
                accept = !k || kvConstSchluessel::MittelwertartRechnet(k->AsInteger());
            };
            list.SetFiltered(true);
        }
    hvsFIBSearchBox_ui::AssignEditors(sbMW, gridMW);
    auto *lMW = new QVBoxLayout(pgMW);
    lMW->addWidget(tbMW);
    lMW->addWidget(gridMW);
    tabs->addTab(pgMW, QStringLiteral("&MW-Berechnung"));

    auto *pgPlan = new QWidget(tabs);
    gridLSperre = new kvui::TkvGrid(pgPlan);
    gridLSperre->SetDataSource(&dsBL_LSperre);
    gridLSperre->SetColumns(kvui::GridColumns(kvui::FieldSubset(Fields, kLSperreFields)));
    auto *gbAdd = new QGroupBox(QStringLiteral(" Plan Liefersperre "), pgPlan);
    edBewMonat = new TkvMonatEingabe(gbAdd);
    edLiefersperre = new kvui::TkvDateEdit(gbAdd);
    btnHinzufuegen = new QPushButton(QStringLiteral("Hinzufügen"), gbAdd);
    actHinzufuegen = new QAction(QStringLiteral("Hinzufügen"), this);
    kvui::BindButton(btnHinzufuegen, actHinzufuegen);
    connect(actHinzufuegen, &QAction::triggered, this, kvui::Slot([this] {
                // the text still in an edit is its value
                for (kvui::TkvCommitEdit *e : {static_cast<kvui::TkvCommitEdit *>(edBewMonat->Edit),
                                               static_cast<kvui::TkvCommitEdit *>(edLiefersperre)})
                    e->commitText();
                // the next month to plan is typed where this one was
                if (AddLiefersperre(edBewMonat->Monat(), edLiefersperre->date()))
                    edBewMonat->Edit->setFocus(Qt::OtherFocusReason);
            }));
    auto *fa = new QFormLayout(gbAdd);
    fa->addRow(QStringLiteral("Bewertungsmonat"), edBewMonat);
    fa->addRow(QStringLiteral("Liefersperrdatum"), edLiefersperre);
    fa->addRow(QString(), btnHinzufuegen);
    auto *lPlan = new QHBoxLayout(pgPlan);
    lPlan->addWidget(gridLSperre, 1);
    lPlan->addWidget(gbAdd);
    tabs->addTab(pgPlan, QStringLiteral("&Liefersperre"));
    // the plan beside it only shows: the page's work starts with the month to plan
    tabs->SetFirstField(pgPlan, edBewMonat->Edit);
    // A rule still being edited is posted when the tab changes. Adding a block date on the other
    // tab may call reopenDetails, which closes qBL_MW as well.
    connect(tabs, &QTabWidget::currentChanged, this, kvui::Slot([this] { hvs_dbtools::PostIfEditing(qBL_MW); }));

    // the parts by name, as the tests and walks find them
    const std::pair<QObject *, const char *> parts[] = {
        {gridMW, "gridMW"},         {gridLSperre, "gridLSperre"},       {edBewMonat, "edBewMonat"},
        {edLiefersperre, "edLiefersperre"}, {btnHinzufuegen, "btnHinzufuegen"}, {actNeu, "actNeu"}};
    for (const auto &[part, name] : parts)
        part->setObjectName(QString::fromLatin1(name));

    Actions = new kvui::TkvActionList(this);
    // A new rule needs a chosen Land and no row in progress; saving is offered only while a row is
    // being edited.
    Actions->Add(actNeu, [this] { return land_ > 0 && !IsEditState(qBL_MW.State()); });
    Actions->Add(actSpeichern, [this] { return IsEditState(qBL_MW.State()); });
    Actions->Add(actLoeschen, [this] { return qBL_MW.Active() && !qBL_MW.IsEmpty() && !IsEditState(qBL_MW.State()); });
    // "Hinzufügen" while the input row holds something typed or chosen
    Actions->Add(actHinzufuegen, [this] { return !edBewMonat->Edit->text().trimmed().isEmpty() || !edLiefersperre->text().trimmed().isEmpty(); });
    // The condition for "Hinzufügen" reads the text of both edits, so each change of either text
    // has to evaluate it again.
    for (QLineEdit *e : {static_cast<QLineEdit *>(edBewMonat->Edit), static_cast<QLineEdit *>(edLiefersperre)})
        connect(e, &QLineEdit::textChanged, this, [this] { Actions->UpdateActions(); });

    auto *head = new QFormLayout;
    head->addRow(QStringLiteral("Land"), cbLand);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addWidget(gbSperre);
    lay->addWidget(tabs, 1);

    kvui::Guarded([this] {
        kvTools::FillJoinedList(Tr, laender_,
                                QStringLiteral("select LAND as NR, LAND, NAME from KVP_I_GEMEINDESCHL(1, null, null, null, null, "
                                               "null, null, null, null)"),
                                QStringLiteral("LAND"));
    });
    // The blank first entry has the value 0, which the rest of the page treats as no Land chosen.
    cbLand->addItem(QString(), 0);
    for (int i = 0; i < laender_.Count(); ++i)
        cbLand->addItem(laender_.Strings.at(i), laender_.Objects.at(i));
    // Connected only after the list is filled: the first entry added to an empty QComboBox becomes
    // the current one and would call ChooseLand during construction.
    connect(cbLand, &QComboBox::currentIndexChanged, this, kvui::Slot([this](int i) {
        if (!loading_)
            ChooseLand(cbLand->itemData(i).toInt());
    }));
}

TfrEinstLand::~TfrEinstLand()
{
    // The data sources let go of the queries before these are closed, and the transaction ends
    // last.
    for (TDataSource *s : {&dsBLand, &dsBL_MW, &dsBL_LSperre})
        s->SetDataSet(nullptr);
    hvs_dbtools::CloseFrameDataSets(OwnDataSets);
    Tr.rollbackIfActive();
}

// Starts on the Land of the laboratory's own address. If that gives 0, the selection stays as it
// was.
void TfrEinstLand::LoadSettings()
{
    added_ = false;
    edBewMonat->SetMonat(QDate());
    edLiefersperre->setDate(QDate());
    Tr.start();
    kv::fb::Statement q(dmDB->db, Tr, QStringLiteral("select B.LAND from KV_LABOR A left join KV_ADRESSE B on A.ID=B.ID"));
    const int land = q.scalar().toInt();
    if (land > 0) {
        // Setting the index can fire the box's handler, which would call ChooseLand from there.
        // The flag holds that back and the guard resets it even on an exception; ChooseLand is
        // then called directly with the number read, also if the box has no entry for it.
        loading_ = true;
        const auto done = qScopeGuard([this] { loading_ = false; });
        const int i = cbLand->findData(land);
        cbLand->setCurrentIndex(i >= 0 ? i : 0);
        ChooseLand(land);
    }
    Actions->UpdateActions();
}

void TfrEinstLand::ChooseLand(int land)
{
    // Pending rows are posted while land_ still names the old Land. On a change from 9 to 5,
    // posting later would let qBLand's BeforePost put 5 into the row of 9.
    hvs_dbtools::PostIfEditing(qBL_MW);
    hvs_dbtools::PostIfEditing(qBLand);
    if (land == land_)
        return;
    land_ = land;
    qBLand.Close();
    qBLand.Params().ParamByName(QStringLiteral("LAND")).SetAsInteger(land_);
    hvs_dbtools::OpenFrameDataSet(qBLand, window());
    // A Land without a main row is shown as 0, "mit Vormonatswerte"; viewing it creates no row.
    const int mw = qBLand.IsEmpty() ? 0 : qBLand.FieldByName(QStringLiteral("MW_NACH_SPERRE"))->AsInteger();
    rbMitVormonat->setChecked(mw == 0);
    rbNeuanfang->setChecked(mw == 1);
    // Needs the main row just opened, as its ID selects the details.
    reopenDetails();
    Actions->UpdateActions();
}

void TfrEinstLand::reopenDetails()
{
    // -1 stands for no main row. AddLiefersperre recognises this state by an ID of 0 or less.
    const int id = qBLand.Active() && !qBLand.IsEmpty() ? qBLand.FieldByName(QStringLiteral("ID"))->AsInteger() : -1;
    for (TkvEditQuery *q : {&qBL_MW, &qBL_LSperre}) {
        q->Close();
        q->Params().ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        hvs_dbtools::OpenFrameDataSet(*q, window());
        kvui::ApplyToFields(kvui::FieldSubset(Fields, q == &qBL_MW ? kMwFields : kLSperreFields), *q);
    }
}

// Returns the ID of the Land's main row and creates the row on first need. For Land 9 without a
// row it appends one, BeforePost writes LAND 9, and the ID is read after posting. The row is
// posted into Tr only, so a rollback removes it again. Without a Land it throws, which stops the
// insert or post that asked for the ID.
int TfrEinstLand::ensureBLand()
{
    if (land_ <= 0)
        throw EkvExceptionEingabe(this, QStringLiteral("Kein Bundesland gewählt!"));
    if (qBLand.IsEmpty()) {
        qBLand.Append();
        // The option on screen goes into the new row, so creating it keeps what the user sees.
        qBLand.FieldByName(QStringLiteral("MW_NACH_SPERRE"))->SetAsInteger(rbNeuanfang->isChecked() ? 1 : 0);
        qBLand.Post();
    }
    return qBLand.FieldByName(QStringLiteral("ID"))->AsInteger();
}

// The button has already switched when clicked arrives, so a row created here starts with the new
// value. The row is left in edit state; SaveSettings or a change of Land posts it.
void TfrEinstLand::setMwNachSperre(int value)
{
    if (land_ <= 0)
        return;
    ensureBLand();
    qBLand.Edit();
    qBLand.FieldByName(QStringLiteral("MW_NACH_SPERRE"))->SetAsInteger(value);
}

// Returns quietly without a Land, where ensureBLand would throw. The appended rule stays open for
// input until it is posted.
void TfrEinstLand::NeuMW()
{
    if (land_ <= 0)
        return;
    ensureBLand();
    qBL_MW.Append();
}

// Plans one block date for a month. True means the row is posted; a month already planned gives a
// message and false.
bool TfrEinstLand::AddLiefersperre(const QDate &bewMonat, const QDate &liefersperre)
{
    // emptied afterwards in every case but a missing input, which is completed instead
    auto clear = qScopeGuard([this] {
        edBewMonat->SetMonat(QDate());
        edLiefersperre->setDate(QDate());
    });
    // The guard fires on an exception too, so for a missing date it is dismissed before the check
    // below, and what was typed stays in the edits.
    if (!bewMonat.isValid() || !liefersperre.isValid())
        clear.dismiss();
    kvEinstellungen::CheckLiefersperre(bewMonat, liefersperre);
    // Months are kept by their first day: the 17th becomes the 1st, so two dates within one month
    // meet in Locate.
    const QDate month(bewMonat.year(), bewMonat.month(), 1);
    if (qBL_LSperre.Active() && qBL_LSperre.Locate(QStringLiteral("BEW_MONAT"), month)) {
        kvMessages::ShowError(QStringLiteral("Liefersperrdatum für Bewertungsmonat schon vorhanden!"));
        return false;
    }
    ensureBLand();
    // If ensureBLand has just created the main row, the plan still stands on ID -1. It is reopened
    // with the new ID before the append, since reopening closes the query and would drop a row
    // begun earlier.
    if (!qBL_LSperre.Active() || qBL_LSperre.Params().ParamByName(QStringLiteral("ID")).AsInteger() <= 0)
        reopenDetails();
    qBL_LSperre.Append();
    qBL_LSperre.FieldByName(QStringLiteral("BEW_MONAT"))->SetValue(month);
    qBL_LSperre.FieldByName(QStringLiteral("LIEFERSPERRE"))->SetValue(liefersperre);
    qBL_LSperre.Post();
    // Stays set until the page is loaded, saved or cancelled.
    added_ = true;
    return true;
}

// Posts the open rows of all three queries before the single commit. If a post throws, the commit
// is not reached and the transaction is left open.
void TfrEinstLand::SaveSettings()
{
    hvs_dbtools::PostIfEditing(qBL_MW);
    hvs_dbtools::PostIfEditing(qBL_LSperre);
    hvs_dbtools::PostIfEditing(qBLand);
    Tr.commitIfActive();
    added_ = false;
}

// Drops the rows still being edited, then the rollback takes back what was posted since the last
// commit, including a main row made by ensureBLand.
void TfrEinstLand::CancelSettings()
{
    for (TkvEditQuery *q : {&qBL_MW, &qBL_LSperre, &qBLand})
        hvs_dbtools::CancelIfEditing(*q);
    Tr.rollbackIfActive();
    added_ = false;
}

void TfrEinstLand::UpdateActions() { Actions->UpdateActions(); }
