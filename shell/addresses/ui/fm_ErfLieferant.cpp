/*
 * Edits the master data of a supplier as seen through one membership with a dairy. The header is a
 * single in-memory record, memErf; its change handlers lead from the chosen dairy or membership to
 * loadMembership, which fills the address, the supplier row, the history, the recipients and the
 * letter settings. All parts share the transaction Tr() and the ids liefMolk_ (membership),
 * lieferant_ (supplier) and molkerei_ (dairy). Code that fills fields itself sets Loading first,
 * so the handlers do not take it for user input. Input is gathered until PostEdit writes it or
 * CancelEdit drops it, while actions such as deregistering commit at once and reload.
 */
#include "shell/addresses/ui/fm_ErfLieferant.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_datetime.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "shell/addresses/kvAdressen.h"
#include "shell/addresses/ui/fm_AuswLieferant.h"
#include "shell/addresses/ui/fm_ErfAbmeldung.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"
#include "shell/addresses/ui/fm_ErfMolkWechsel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

using kvui::TkvEditorKind;
using namespace kvWindowMessages;

namespace {

// Set while the window is open, so that Execute cannot open a second one on top of it.
bool gLieferantOpen = false;
// Optional replacement for plainMonthDialog; AnmeldungKorrigieren tests it on each call and takes
// the plain dialog while it is empty.
TfmErfLieferant::TMonthDialog gMonthDialog;

// Without the administration's month dialog: a plain month choice.
bool plainMonthDialog(const QString &caption, QDate &month)
{
    QDialog d;
    d.setWindowTitle(caption);
    // Without a valid month the choice starts at today's date.
    auto *edit = new QDateEdit(month.isValid() ? month : QDate::currentDate(), &d);
    edit->setDisplayFormat(QStringLiteral("MM/yy"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto *lay = new QVBoxLayout(&d);
    lay->addWidget(edit);
    lay->addWidget(buttons);
    if (d.exec() != QDialog::Accepted)
        return false;
    // The editor shows month and year but still carries a day, so the result is set to the first:
    // 17.03.2024 becomes 01.03.2024. On cancel the caller's month stays untouched.
    month = QDate(edit->date().year(), edit->date().month(), 1);
    return true;
}

constexpr auto pick = &kvui::FieldSubset;

// An invalid date stands for "none" and gives an empty text; 5 March 2024 gives "05.03.24".
QString dateText(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yy")) : QString(); }

} // namespace

// One definition per field name, shared by data sets, editor rows and grids, which take their
// parts of it through pick. The names are looked up as strings, so a renamed entry must be changed
// at those places too. STATUS runs against the usual sense: 0 is a ticked "Aktiv" and 1 an
// unticked one, and code that writes STATUS directly has to keep to that.
const kvui::TkvFieldTable TfmErfLieferant::SupplierFields = {
    // address page
    {.FieldName = "TSKNR", .Caption = "TSK-Nr.", .Width = 100},
    {.FieldName = "MLPNR", .Caption = "MLP-Nr.", .Width = 90},
    {.FieldName = "EUNR", .Caption = "EU-Nr.", .Width = 140},
    // settings page
    {.FieldName = "ADIS_BEREITST", .Caption = "Versandart", .Editor = TkvEditorKind::Combo, .Width = 140,
     .Items = {{QString(), 0}, {QStringLiteral("Mailboxfach"), 1}}},
    {.FieldName = "MAILBOXFACH", .Caption = "Mailboxfach", .Width = 140},
    {.FieldName = "AUTOANALYZER", .Caption = "Harnstoffuntersuchung am Autoanalyzer", .Editor = TkvEditorKind::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "HARNST_ZEIGEN", .Caption = "Harnstoffwerte übernehmen", .Editor = TkvEditorKind::CheckBox, .CheckedValue = 1,
     .UncheckedValue = 0},
    // recipients
    {.FieldName = "IEMPF", .Caption = "Info-Empf.", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 70, .ReadOnly = true},
    {.FieldName = "KURZ", .Caption = "Kurzname", .DataType = ftString, .Size = 30, .Editor = TkvEditorKind::None, .Width = 150,
     .ReadOnly = true},
    {.FieldName = "TYP", .Caption = "Typ", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 90, .ReadOnly = true,
     .Key = true, .KeySet = "IEMPF"},
    {.FieldName = "STATUS", .Caption = "Aktiv", .DataType = ftInteger, .Editor = TkvEditorKind::CheckBox, .Width = 50,
     .CheckedValue = 0, .UncheckedValue = 1},
    {.FieldName = "NUMMER", .Caption = "Nummer", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    // history
    {.FieldName = "H$_ZEIT", .Caption = "Zeit", .Editor = TkvEditorKind::None, .Width = 110, .DisplayFormat = "dd.mm.yy hh:nn"},
    {.FieldName = "M_NUMMER", .Caption = "Molkerei", .Editor = TkvEditorKind::None, .Width = 70},
    {.FieldName = "ANMELDUNG", .Caption = "Anmeldung", .Editor = TkvEditorKind::None, .Width = 80, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "ABMELDUNG", .Caption = "Abmeldung", .Editor = TkvEditorKind::None, .Width = 80, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "SIGNUM", .Caption = "Signum", .Editor = TkvEditorKind::None, .Width = 70},
};

void TfmErfLieferant::SetMonthDialog(TMonthDialog dialog) { gMonthDialog = std::move(dialog); }

// Needs an existing dmDB, since its database is taken without a test; the other overload gets the
// database from its caller.
void TfmErfLieferant::Execute(int membership) { Execute(dmDB->db, membership); }

// Runs the window modally for one membership. The value -1 asks for a new supplier instead: it
// switches on the mode in which DoAfterCreate goes straight to NeuerLieferant.
void TfmErfLieferant::Execute(kv::fb::Database &db, int membership)
{
    // A call while the window is open just beeps; the membership passed is not shown in the open
    // window.
    if (gLieferantOpen) {
        QApplication::beep();
        return;
    }
    gLieferantOpen = true;
    // The guard clears the flag also when building or running the window throws; otherwise the
    // window could not be opened again in this session.
    const auto closed = qScopeGuard([] { gLieferantOpen = false; });
    hvs_tools::ShowModalAndFree<TfmErfLieferant>(
        [&](TfmErfLieferant &f) {
            f.SetNewSupplierMode(membership == -1);
            f.SelectAddress(membership);
        },
        db);
}

void fm_ErfLieferant::Execute(int membership) { TfmErfLieferant::Execute(membership); }

// The order of the build steps matters. The header and the data sets come first because the pages
// bind their editors and grids to them, and each page must exist before its builder fills it. The
// links come after that, because updateButtons reaches into controls of the header and of all
// pages and would meet unset pointers earlier.
TfmErfLieferant::TfmErfLieferant(kv::fb::Database &db, QWidget *owner) : TfmcErfAdresse(db, owner)
{
    setWindowTitle(QStringLiteral("Stammdaten Lieferant"));
    setProperty("helpKeyword", QStringLiteral("stammdaten_lieferant"));

    buildHeader(db);
    buildSupplierRow(db);
    buildDataSets(db);
    tsEinstellungen = AddPage(QStringLiteral("&Einstellungen"), 1);
    buildSettingsPage(db);
    tsWarnbriefe = AddPage(QStringLiteral("&Warnbriefe"), 2);
    tsInfobriefe = AddPage(QStringLiteral("&Notif.-/Infobriefe"), 3);
    buildLetterPage(db, true);
    buildLetterPage(db, false);
    buildHistoryPage();
    // the parts by name, as the tests and walks find them
    const std::pair<QObject *, const char *> parts[] = {
        {edAnmeldung, "edAnmeldung"},         {edAbmeldung, "edAbmeldung"},   {edIEmpfAdd, "edIEmpfAdd"},
        {btnNeu, "btnNeu"},                   {btnAnmeldung, "btnAnmeldung"}, {btnInfo, "btnInfo"},
        {btnHistLoeschen, "btnHistLoeschen"}, {pgWBrief.Grid, "grWBrief"},    {pgIBrief.Grid, "grIBrief"},
        {pgWBrief.Bearbeiten, "btnWBriefEdit"}, {pgIBrief.Bearbeiten, "btnIBriefEdit"}};
    for (const auto &[part, name] : parts)
        part->setObjectName(QString::fromLatin1(name));

    // Forwards what a data source reports (edit state, field change, row change) to updateButtons,
    // so the buttons follow the data without each handler having to think of it.
    struct ButtonLink : TDataLink {
        TfmErfLieferant *form;
        void EditingChanged() override { form->updateButtons(); }
        void RecordChanged(TField *) override { form->updateButtons(); }
        void DataSetChanged() override { form->updateButtons(); }
    };
    for (TDataSource *s : {&srcEinst, &srcWBrief, &srcIBrief, &srcHistorie, &srcIEmpf_Lief}) {
        // The form is set before the source is attached, because attaching can already cause a
        // notification. links_ owns the links, and the destructor relies on that to drop them
        // first.
        auto link = std::make_unique<ButtonLink>();
        link->form = this;
        link->SetDataSource(s);
        links_.push_back(std::move(link));
    }
    resize(820, 700);
    updateButtons();
}


void TfmErfLieferant::buildHeader(kv::fb::Database &db)
{
    // The table is closed while fields are added and then opened with one appended record, which
    // serves as the header for the life of the window.
    memErf().Close();
    memErf().AddField(QStringLiteral("MOLKEREI"), ftInteger);
    memErf().AddField(QStringLiteral("LIEFERANT"), ftInteger);
    memErf().AddField(QStringLiteral("L_PROBE_TOUR"), ftString, 25);
    memErf().AddField(QStringLiteral("L_PROBE"), ftDate);
    // A header without a membership is a regular state, for example after a dairy was chosen but
    // no supplier yet, so ID may stay empty.
    memErf().FieldByName(QStringLiteral("ID"))->Required = false;
    memErf().Open();
    memErf().Append();
    sbErf.SetDatabase(&db, &Tr());
    sbErf.SetDataSet(&memErf());
    ThvsFIBSearchItem &mItem = sbErf.AddItem(QStringLiteral("MOLKEREI"), QStringLiteral("TkvsAdresse"));
    if (auto *a = dynamic_cast<TkvsAdresse *>(mItem.Properties())) {
        a->SetUmfang(TKVAdresse::adMolkerei);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    // This choice lists suppliers; dairyChanged and loadMembership narrow it to the current dairy
    // through SetMolkerei on the same properties object.
    ThvsFIBSearchItem &lItem = sbErf.AddItem(QStringLiteral("ID"), QStringLiteral("TkvsAdresse"));
    if (auto *a = dynamic_cast<TkvsAdresse *>(lItem.Properties())) {
        a->SetUmfang(TKVAdresse::adLieferant);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    edMolkerei = hvsFIBSearchBox_ui::CreateEdit(mItem, &srcErf(), pnlHeader());
    edLieferant = hvsFIBSearchBox_ui::CreateEdit(lItem, &srcErf(), pnlHeader());
    SetSearchEdit(edLieferant);
    auto readOnlyEdit = [this](int width) {
        auto *e = new QLineEdit(pnlHeader());
        e->setReadOnly(true);
        // With click focus the Tab key passes over these fields, but their text can still be
        // marked and copied with the mouse.
        e->setFocusPolicy(Qt::ClickFocus);
        e->setFixedWidth(width);
        // Without dmDB, or without a style of that name, the field keeps its normal look.
        if (const TcxStyle *s = dmDB ? dmDB->srGrid.Find(QStringLiteral("syReadOnly")) : nullptr)
            dm_DB_ui::ApplyEditStyle(e, *s);
        return e;
    };
    edAnmeldung = readOnlyEdit(70);
    edAbmeldung = readOnlyEdit(70);
    edLProbe = readOnlyEdit(170);
    auto button = [this](const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, pnlHeader());
        b->setToolTip(hint);
        return b;
    };
    btnMolkerei = button(QStringLiteral("Bearbeiten"), QStringLiteral("Erfassung Molkerei"));
    btnNeu = button(QStringLiteral("Neu"), QStringLiteral("neuer Lieferant"));
    btnAbmelden = button(QStringLiteral("Abmelden"), QStringLiteral("Lieferant abmelden/löschen"));
    btnNummer = button(QStringLiteral("Nummer"), QStringLiteral("Lieferantennummer korrigieren"));
    btnMolkWechsel = button(QStringLiteral("Wechsel"), QStringLiteral("Molkereiwechsel"));
    btnAnmeldung = button(QStringLiteral("Anmeldung"), QStringLiteral("Anmeldedatum korrigieren"));
    btnAbmLoeschen = button(QStringLiteral("Abm. löschen"), QStringLiteral("Abmeldedatum löschen"));
    btnAuswahl = button(QStringLiteral("Auswahl"), QStringLiteral("Auswahl Lieferant"));
    btnInfo = button(QStringLiteral("Info"), QStringLiteral("Info Lieferant"));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Molkerei"), pnlHeader()), 0, 0);
    grid->addWidget(edMolkerei, 0, 1);
    grid->addWidget(btnMolkerei, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Anmeldung"), pnlHeader()), 0, 3);
    grid->addWidget(edAnmeldung, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Abmeldung"), pnlHeader()), 0, 5);
    grid->addWidget(edAbmeldung, 0, 6);
    grid->addWidget(new QLabel(QStringLiteral("Lieferant"), pnlHeader()), 1, 0);
    grid->addWidget(edLieferant, 1, 1);
    grid->addWidget(btnAuswahl, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("letzte U-Ergebnis"), pnlHeader()), 1, 3);
    grid->addWidget(edLProbe, 1, 4, 1, 3);
    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {btnNeu, btnAbmelden, btnNummer, btnMolkWechsel, btnAnmeldung, btnAbmLoeschen, btnInfo})
        bar->addWidget(b);
    bar->addStretch();
    grid->addLayout(bar, 2, 0, 1, 7);
    // The cast is not checked, so the header panel must keep a QHBoxLayout as its layout.
    auto *hl = static_cast<QHBoxLayout *>(pnlHeader()->layout());
    hl->addLayout(grid, 1);
    // Tab runs through the header as it is drawn, row by row: "Auswahl" beside the supplier, then
    // the row of buttons below
    const QList<QWidget *> chain{edMolkerei, btnMolkerei, edLieferant, btnAuswahl, btnNeu, btnAbmelden, btnNummer,
                                 btnMolkWechsel, btnAnmeldung, btnAbmLoeschen, btnInfo};
    // Qt links tab stops in pairs, so neighbours are joined from front to back: the 11 controls
    // need 10 calls, the first from edMolkerei to btnMolkerei. A new header button has to go into
    // the chain as well as into the layout.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    // From here on a choice in the header drives the window: MOLKEREI leads to dairyChanged, ID to
    // headerChanged. Both return at once while Loading is set.
    memErf().FieldByName(QStringLiteral("MOLKEREI"))->OnChange = [this](TField &) { dairyChanged(); };
    memErf().FieldByName(QStringLiteral("ID"))->OnChange = [this](TField &) { headerChanged(); };
    NewRecordButton(btnNeu, [this] { NeuerLieferant(); });
    connect(btnAbmelden, &QPushButton::clicked, this, kvui::Slot([this] { Abmelden(); }));
    connect(btnNummer, &QPushButton::clicked, this, kvui::Slot([this] { NummerKorrigieren(); }));
    connect(btnMolkWechsel, &QPushButton::clicked, this, kvui::Slot([this] { Molkereiwechsel(); }));
    connect(btnAnmeldung, &QPushButton::clicked, this, kvui::Slot([this] { AnmeldungKorrigieren(); }));
    connect(btnAbmLoeschen, &QPushButton::clicked, this, kvui::Slot([this] { AbmeldungLoeschen(); }));
    connect(btnAuswahl, &QPushButton::clicked, this, kvui::Slot([this] { AuswahlLieferant(); }));
    connect(btnInfo, &QPushButton::clicked, this, kvui::Slot([this] { InfoLieferant(); }));
    connect(btnMolkerei, &QPushButton::clicked, this, kvui::Slot([this] { ErfassungMolkerei(); }));
    // Ctrl+S opens the supplier selection here; it does not save.
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this), &QShortcut::activated, this,
            kvui::Slot([this] { AuswahlLieferant(); }));
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+I")), this), &QShortcut::activated, this,
            kvui::Slot([this] {
                if (btnInfo->isEnabled())
                    InfoLieferant();
            }));
}

// The supplier's own row and the address page's numbers.
void TfmErfLieferant::buildSupplierRow(kv::fb::Database &db)
{
    qLieferant.SetDatabase(&db);
    qLieferant.SetTransaction(&Tr());
    qLieferant.SetTable(QStringLiteral("KV_LIEFERANT"));
    qLieferant.SetPrimaryKey(QStringLiteral("ID"));
    qLieferant.AddMasterField(QStringLiteral("ID"));
    qLieferant.Open();
    kvui::ApplyToFields(SupplierFields, qLieferant);
    srcLieferant.SetDataSet(&qLieferant);
    WatchDataSet(srcLieferant);
    // Runs before each post of the supplier row. Numbers made of blanks become null first, so the
    // check below also catches a mailbox entered as spaces: ADIS_BEREITST = 1 with MAILBOXFACH "
    // " is refused. At the end the row is stamped with the current job.
    qLieferant.BeforePost = [this](TDataSet &ds) {
        for (const char *n : {"TSKNR", "MLPNR", "EUNR", "MAILBOXFACH"}) {
            TField *f = ds.FieldByName(QString::fromLatin1(n));
            if (!f->IsNull() && f->AsString().trimmed().isEmpty())
                f->Clear();
        }
        if (ds.FieldByName(QStringLiteral("ADIS_BEREITST"))->AsInteger() == 1 && ds.FieldByName(QStringLiteral("MAILBOXFACH"))->IsNull()) {
            // The page is brought to the front first, because a control on a hidden page cannot
            // take the focus.
            pcDetail()->setCurrentWidget(tsEinstellungen);
            ds.FieldByName(QStringLiteral("MAILBOXFACH"))->FocusControl();
            throw EkvExceptionEingabe(this, QStringLiteral("Eingabe Mailboxfach fehlt."));
        }
        ds.FieldByName(QStringLiteral("JOB"))->SetAsInteger(Job());
    };
    // the address page: the supplier's numbers and the customer number of the address
    kvui::TkvEditorRows rows = kvui::BuildEditorRows(pick(SupplierFields, {"TSKNR", "MLPNR", "EUNR"}), &srcLieferant, tsAdresse());
    static_cast<QVBoxLayout *>(tsAdresse()->layout())->addLayout(rows.Layout);
    // The customer number gets a table of its own, because NUMMER in SupplierFields belongs to the
    // recipients and the history and has no editor. Its row is bound to the address source, not to
    // the supplier row.
    static const kvui::TkvFieldTable knr = {{.FieldName = "NUMMER", .Caption = "Kunden-Nr.", .Width = 100}};
    kvui::TkvEditorRows k = kvui::BuildEditorRows(knr, &Source(), tsAdresse());
    static_cast<QVBoxLayout *>(tsAdresse()->layout())->addLayout(k.Layout);
}

void TfmErfLieferant::buildDataSets(kv::fb::Database &db)
{
    // What differs between the four detail queries; the loop below gives them the same database,
    // transaction and source handling.
    struct DetailQuery {
        ThvsFIBQuery *q;
        TDataSource *src;
        const char *sql;
        bool editable;
    };
    // :ID is the membership in all four, :M the dairy in the two letter queries. The editable ones
    // read from procedures, so their changes travel other ways: letter rows through the AfterPost
    // handlers below, the dispatch kinds of memEinst through postSettings into the supplier row.
    for (const DetailQuery &s : {
             DetailQuery{&qHistorie, &srcHistorie,
                       "SELECT A.*, C.Signum, D.Nummer as M_Nummer FROM H$KV_LIEF_MOLK A left join KV_JOB B on A.JOB=B.ID left join "
                       "KV_NUTZER C on B.NUTZER=C.ID left join KV_MOLKEREI D on D.ID=A.MOLKEREI where A.ID=:ID order by A.H$_Zeit desc",
                       false},
             DetailQuery{&memEinst, &srcEinst, "select * from KVP_I_LABOR_MOLK_EINST(1, :ID, 1)", true},
             DetailQuery{&memWBrief, &srcWBrief, "select * from KVP_I_WBRIEF_EINST(1, :M, :ID) order by ART", true},
             DetailQuery{&memIBrief, &srcIBrief, "select * from KVP_I_IBRIEF_EINST(1, :M, :ID) order by ART", true},
         }) {
        s.q->ReadOnly = !s.editable;
        s.q->SetDatabase(&db);
        s.q->SetTransaction(&Tr());
        s.q->SetSQL(QString::fromLatin1(s.sql));
        s.src->SetDataSet(s.q);
        if (s.editable)
            WatchDataSet(*s.src);
    }
    // Set up after each opening, because the query's fields exist only then.
    qHistorie.AfterOpen = [](TDataSet &ds) {
        kvui::ApplyToFields(SupplierFields, ds);
        if (TField *n = ds.FindField(QStringLiteral("NUMMER")))
            n->OnGetText = [](TField &f, QString &text, bool) {
                // Padded to six digits: 1234 is shown as 001234, a null as empty text.
                text = f.IsNull() ? QString() : QStringLiteral("%1").arg(f.AsInteger(), 6, 10, QLatin1Char('0'));
            };
        // Replaces the caption "Nummer" that ApplyToFields has just taken from the shared table.
        if (TField *n = ds.FindField(QStringLiteral("NUMMER")))
            n->SetDisplayLabel(QStringLiteral("Lieferant"));
    };
    memWBrief.AfterOpen = [this](TDataSet &ds) { kvBriefSeite::SetupLetterFields(ds, true, kvLetterColumns::TGrid::Lieferant, &sbWBrief); };
    memIBrief.AfterOpen = [this](TDataSet &ds) { kvBriefSeite::SetupLetterFields(ds, false, kvLetterColumns::TGrid::Lieferant, &sbIBrief); };
    // Rows entered by the user are checked; rows that pass through while loading are not.
    memWBrief.BeforePost = [this](TDataSet &ds) {
        if (!Loading())
            kvLetterColumns::CheckWarnRow(ds, this);
    };
    for (bool warn : {true, false}) {
        ThvsFIBQuery &q = warn ? memWBrief : memIBrief;
        // Each posted letter row goes to the database at once, inside the open transaction, so it
        // becomes lasting only with the commit and disappears with a rollback. While loading, or
        // without a membership, nothing is stored.
        q.AfterPost = [this, warn](TDataSet &ds) {
            if (Loading() || liefMolk_ <= 0)
                return;
            // a row only where it deviates from the dairy (the procedure compares)
            kvBriefSeite::StoreLetter(Tr(), ds, warn, kvLetterColumns::TGrid::Lieferant,
                                      warn ? QStringLiteral("KVP_UPD_WBRIEF_LIEF") : QStringLiteral("KVP_UPD_IBRIEF_LIEF"),
                                      QStringLiteral(":LM, :A"),
                                      {{QStringLiteral("LM"), liefMolk_},
                                       {QStringLiteral("A"), ds.FieldByName(QStringLiteral("ART"))->AsInteger()},
                                       {QStringLiteral("J"), Job()}});
        };
    }
    // recipients in memory: standard ones, further ones, the choice of a further one
    for (ThvsMemTable *m : {&memIEmpf_Stand, &memIEmpf_Lief}) {
        // Both recipient tables get the same fields, so the type texts, the number display and the
        // copying of rows work alike for them.
        kvui::CreateFields(pick(SupplierFields, {"IEMPF", "NUMMER", "KURZ", "TYP", "STATUS"}), *m);
        m->Open();
    }
    srcIEmpf_Stand.SetDataSet(&memIEmpf_Stand);
    srcIEmpf_Lief.SetDataSet(&memIEmpf_Lief);
    memIEmpf_Add.AddField(QStringLiteral("IEMPF"), ftInteger);
    memIEmpf_Add.Open();
    // The choice is bound to this one open record; IEmpfHinzufuegen reads it and replaces it with
    // a fresh one.
    memIEmpf_Add.Append();
    srcIEmpf_Add.SetDataSet(&memIEmpf_Add);
    // the recipients' kinds by their texts
    sbIEmpfTyp.SetDatabase(&db, &Tr());
    sbIEmpfTyp.SetDataSet(&memIEmpf_Stand);
    hvsFIBSearchBox_ui::AddKeyFields(sbIEmpfTyp, SupplierFields, TKVSchlAnzeige::saText);
    sbIEmpfTyp.AssignFields(&memIEmpf_Lief);
    for (ThvsMemTable *m : {&memIEmpf_Stand, &memIEmpf_Lief}) {
        // The field holds the recipient's id but shows the number of the same row, padded to five
        // digits: NUMMER 42 appears as 00042. Code must therefore read the value and not the text
        // when it needs the id.
        m->FieldByName(QStringLiteral("IEMPF"))->OnGetText = [m](TField &f, QString &text, bool) {
            TField *n = m->FieldByName(QStringLiteral("NUMMER"));
            text = f.IsNull() ? QString() : QStringLiteral("%1").arg(n->AsInteger(), 5, 10, QLatin1Char('0'));
        };
    }
    // Ticking "Aktiv" posts a row and marks the window as changed. loadStandard posts rows too,
    // which is why Loading is asked. The further recipients have no such handler; adding and
    // deleting them sets the mark directly.
    memIEmpf_Stand.AfterPost = [this](TDataSet &) {
        if (!Loading())
            SetModified(true);
    };
}

// "Einstellungen": S-class, ADIS, recipients and the supplier's options.
void TfmErfLieferant::buildSettingsPage(kv::fb::Database &db)
{
    auto *sk = new QFormLayout;
    sbLieferant.SetDatabase(&db, &Tr());
    sbLieferant.SetDataSet(&qLieferant);
    ThvsFIBSearchItem &skl = sbLieferant.AddItem(QStringLiteral("SKLASSE"), QStringLiteral("TkvsMolkSKlasse"));
    edSKlasse = hvsFIBSearchBox_ui::CreateEdit(skl, &srcLieferant, tsEinstellungen);
    sk->addRow(QStringLiteral("S-Klasse"), edSKlasse);
    static_cast<QVBoxLayout *>(tsEinstellungen->layout())->addLayout(sk);

    auto *g = new QGroupBox(QStringLiteral(" Informationsempfänger "), tsEinstellungen);
    auto *gl = new QVBoxLayout(g);
    gl->addWidget(new QLabel(QStringLiteral("- Standard"), g));
    auto *gridStand = new kvui::TkvGrid(g);
    gridStand->setObjectName(QStringLiteral("grIEmpf_Stand"));
    gridStand->SetDataSource(&srcIEmpf_Stand);
    // In this grid STATUS stays editable while the other columns are read-only by the field table,
    // so a supplier can switch a standard recipient off but not remove it.
    QList<kvui::TkvColumn> cols = kvui::GridColumns(pick(SupplierFields, {"IEMPF", "KURZ", "TYP", "STATUS"}));
    gridStand->SetColumns(cols);
    gl->addWidget(gridStand);
    auto *addRow = new QHBoxLayout;
    sbIEmpf.SetDatabase(&db, &Tr());
    sbIEmpf.SetDataSet(&memIEmpf_Add);
    ThvsFIBSearchItem &ie = sbIEmpf.AddItem(QStringLiteral("IEMPF"), QStringLiteral("TkvsAdresse"));
    if (auto *a = dynamic_cast<TkvsAdresse *>(ie.Properties())) {
        a->SetUmfang(TKVAdresse::adInfoEmpf);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    edIEmpfAdd = hvsFIBSearchBox_ui::CreateEdit(ie, &srcIEmpf_Add, g);
    btnIEmpfAdd = new QPushButton(QStringLiteral("Hinzufügen"), g);
    btnIEmpfAdd->setToolTip(QStringLiteral("Informationsempfänger hinzufügen"));
    addRow->addWidget(new QLabel(QStringLiteral("Auswahl Informationsempfänger"), g));
    addRow->addWidget(edIEmpfAdd, 1);
    addRow->addWidget(btnIEmpfAdd);
    gl->addLayout(addRow);
    gl->addWidget(new QLabel(QStringLiteral("- weitere"), g));
    auto *gridLief = new kvui::TkvGrid(g);
    gridLief->SetDataSource(&srcIEmpf_Lief);
    gridLief->SetColumns(kvui::GridColumns(pick(SupplierFields, {"IEMPF", "KURZ", "TYP"})));
    // Further recipients change through the two buttons only, which also check for duplicates and
    // set the changed mark.
    gridLief->SetReadOnly(true);
    gl->addWidget(gridLief);
    btnIEmpfDel = new QPushButton(QStringLiteral("Löschen"), g);
    gl->addWidget(btnIEmpfDel);
    tsEinstellungen->layout()->addWidget(g);
    connect(btnIEmpfAdd, &QPushButton::clicked, this, kvui::Slot([this] { IEmpfHinzufuegen(); }));
    connect(btnIEmpfDel, &QPushButton::clicked, this, kvui::Slot([this] { IEmpfLoeschen(); }));

    auto *dp = new QGroupBox(QStringLiteral(" Datenbereitstellung bei neuer Probe "), tsEinstellungen);
    auto *dl = new QVBoxLayout(dp);
    kvui::TkvEditorRows rows = kvui::BuildEditorRows(pick(SupplierFields, {"ADIS_BEREITST", "MAILBOXFACH"}), &srcLieferant, dp);
    dl->addLayout(rows.Layout);
    tsEinstellungen->layout()->addWidget(dp);
    kvui::TkvEditorRows urea = kvui::BuildEditorRows(pick(SupplierFields, {"AUTOANALYZER", "HARNST_ZEIGEN"}), &srcLieferant,
                                                     tsEinstellungen);
    static_cast<QVBoxLayout *>(tsEinstellungen->layout())->addLayout(urea.Layout);
    // what the laboratory's options allow
    const bool harnst = dmDB && dmDB->HarnstAusblenden;
    const bool auto_ = dmDB && dmDB->AutoAnalyzer;
    const bool adis = dmDB && dmDB->AdisBereitst;
    if (QWidget *w = urea.Editor(QStringLiteral("HARNST_ZEIGEN")))
        hvs_tools::EnableWithLabel(w, harnst);
    if (QWidget *w = urea.Editor(QStringLiteral("AUTOANALYZER")))
        hvs_tools::EnableWithLabel(w, auto_);
    dp->setEnabled(adis);
}

// "Warnbriefe" or "Notif.-/Infobriefe": the letters per kind and their dispatch.
void TfmErfLieferant::buildLetterPage(kv::fb::Database &db, bool warn)
{
    // Builds either letter page; warn selects the page, the source, the search box and the
    // dispatch field. The resulting parts are kept in pgWBrief or pgIBrief, where updateButtons
    // finds them, and reload callbacks are collected in bitReloads_.
    QWidget *p = warn ? tsWarnbriefe : tsInfobriefe;
    kvBriefSeite::TPage page =
        kvBriefSeite::Build(p, warn ? &srcWBrief : &srcIBrief, warn, kvBriefSeite::TEditor::Lieferant, memEinst,
                            warn ? QStringLiteral("L_WBRIEF_VERSAND") : QStringLiteral("L_IBRIEF_VERSAND"), bitReloads_);
    connect(page.Standard, &QPushButton::clicked, this, kvui::Slot([this, warn] { Molkereistandard(warn); }));
    TkvSearchBox &choices = warn ? sbWBrief : sbIBrief;
    kvBriefSeite::AddLetterChoices(choices, warn, kvBriefSeite::TEditor::Lieferant, db, Tr(), page.Grid);
    connect(page.VersandStandard, &QPushButton::clicked, this, kvui::Slot([this, warn] { VersandMolkereistandard(warn); }));
    (warn ? btnStdWVersand : btnStdIVersand) = page.VersandStandard;
    (warn ? pgWBrief : pgIBrief) = page;
}

// "Historie": the membership's earlier versions.
void TfmErfLieferant::buildHistoryPage()
{
    auto *grid = new kvui::TkvGrid(tsHistorie());
    grid->setObjectName(QStringLiteral("grHistorie"));
    grid->SetDataSource(&srcHistorie);
    grid->SetColumns(kvui::GridColumns(pick(SupplierFields, {"H$_ZEIT", "M_NUMMER", "NUMMER", "ANMELDUNG", "ABMELDUNG", "SIGNUM"})));
    grid->SetReadOnly(true);
    tsHistorie()->layout()->addWidget(grid);
    btnHistLoeschen = new QPushButton(QStringLiteral("letzte Änderung löschen"), tsHistorie());
    tsHistorie()->layout()->addWidget(btnHistLoeschen);
    connect(btnHistLoeschen, &QPushButton::clicked, this, kvui::Slot([this] { LetzteAenderungLoeschen(); }));
}

TfmErfLieferant::~TfmErfLieferant()
{
    // Links go first, because detaching the sources could notify them and they would call
    // updateButtons on a window that is being taken down. After that no source points to a data
    // set that is about to be destroyed.
    links_.clear();
    for (TDataSource *s : {&srcLieferant, &srcHistorie, &srcEinst, &srcWBrief, &srcIBrief, &srcIEmpf_Stand, &srcIEmpf_Lief, &srcIEmpf_Add})
        s->SetDataSet(nullptr);
}

// Reopens a detail query for another id. It fills :ID alone, so for the letter queries the caller
// must have set :M before.
void TfmErfLieferant::reopen(ThvsFIBQuery &q, const QVariant &id)
{
    q.Close();
    q.Params().ParamByName(QStringLiteral("ID")).Value = id;
    q.Open();
}

// ---- choosing a membership ----------------------------------------------------------------------------

void TfmErfLieferant::dairyChanged()
{
    if (Loading())
        return;
    TField *m = memErf().FieldByName(QStringLiteral("MOLKEREI"));
    const int dairy = m->IsNull() ? 0 : m->AsInteger();
    // Choosing the same dairy again must not drop the membership on display, so it ends here. That
    // needs the search box to hold the current dairy, which is why loadMembership passes it on as
    // well.
    if (dairy == sbErf.Molkerei())
        return;
    sbErf.SetMolkerei(dairy);
    if (auto *a = dynamic_cast<TkvsAdresse *>(sbErf.ItemOf(QStringLiteral("ID"))->Properties()))
        a->SetMolkerei(dairy);
    // The ids are reset before ID is cleared, because clearing it runs headerChanged, which
    // empties the address and all details for the supplier left behind.
    liefMolk_ = lieferant_ = 0;
    molkerei_ = dairy;
    if (!memErf().FieldByName(QStringLiteral("ID"))->IsNull())
        memErf().FieldByName(QStringLiteral("ID"))->Clear();
    updateButtons();
}

// Follows a change of the membership in the header: an id of 1 or more is loaded, a null or
// smaller one empties the window. The dairy stays as it is, so another of its suppliers can be
// chosen next.
void TfmErfLieferant::headerChanged()
{
    if (Loading())
        return;
    TField *idField = memErf().FieldByName(QStringLiteral("ID"));
    const int id = idField->IsNull() ? 0 : idField->AsInteger();
    if (id < 1) {
        SetLoading(true);
        const auto done = qScopeGuard([this] { SetLoading(false); });
        memErf().FieldByName(QStringLiteral("LIEFERANT"))->Clear();
        liefMolk_ = lieferant_ = 0;
        kopf_ = {};
        ClearAddress();
        updateButtons();
        return;
    }
    loadMembership(id);
}

// Loads everything for one membership, in an order the steps depend on: head data, header fields,
// ids, search boxes, address, supplier row, details. The address must precede loadSettings, which
// reads the region from it.
void TfmErfLieferant::loadMembership(int id)
{
    kopf_ = kvLieferant::Kopf(Tr(), id);
    // A head without a dairy is taken as "no such membership"; the header fields and the ids are
    // still unchanged at this point.
    if (kopf_.Molkerei == 0)
        throw EkvExceptionEingabe(this, QStringLiteral("Lieferant %1 nicht gefunden").arg(id));
    {
        // Loading is needed here above all for MOLKEREI: with a supplier of another dairy,
        // dairyChanged would otherwise see a new dairy and clear the ID that is just being loaded.
        SetLoading(true);
        const auto done = qScopeGuard([this] { SetLoading(false); });
        if (!IsEditState(memErf().State()))
            memErf().Edit();
        memErf().FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(kopf_.Molkerei);
        memErf().FieldByName(QStringLiteral("LIEFERANT"))->SetAsInteger(kopf_.Lieferant);
        memErf().FieldByName(QStringLiteral("L_PROBE_TOUR"))->SetAsString(kopf_.LProbeTour);
        if (kopf_.LProbe.isValid())
            memErf().FieldByName(QStringLiteral("L_PROBE"))->SetAsDate(kopf_.LProbe);
        else
            memErf().FieldByName(QStringLiteral("L_PROBE"))->Clear();
    }
    liefMolk_ = id;
    molkerei_ = kopf_.Molkerei;
    lieferant_ = kopf_.Lieferant;
    // Search boxes and their supplier and S-class choices are set to the dairy of this membership,
    // so that they offer matching entries and dairyChanged recognises the dairy as known.
    sbErf.SetMolkerei(molkerei_);
    if (auto *a = dynamic_cast<TkvsAdresse *>(sbErf.ItemOf(QStringLiteral("ID"))->Properties()))
        a->SetMolkerei(molkerei_);
    if (auto *s = dynamic_cast<TkvsMolkSKlasse *>(sbLieferant.ItemOf(QStringLiteral("SKLASSE"))->Properties()))
        s->SetMolkerei(molkerei_);
    sbLieferant.SetMolkerei(molkerei_);
    LoadAddress(lieferant_);
    // a changed county shows its standard recipients at once
    if (TField *k = Table().FindField(QStringLiteral("KREIS"))) {
        // The handler already on the field is kept and runs first, so whatever was tied to the
        // county still happens before the recipients are renewed. Hooking in after LoadAddress
        // means that the loading itself does not come through here.
        auto previous = k->OnChange;
        k->OnChange = [this, previous](TField &f) {
            if (previous)
                previous(f);
            regionChanged();
        };
    }
    SetLoading(true);
    const auto done = qScopeGuard([this] { SetLoading(false); });
    // A pending edit of the previous supplier is dropped before the query is closed and opened
    // anew.
    if (IsEditState(qLieferant.State()))
        qLieferant.Cancel();
    qLieferant.Close();
    qLieferant.Open();
    qLieferant.Append();
    // The supplier row goes by the supplier's id, while history, letters and settings go by the
    // membership. Mixing up lieferant_ and liefMolk_ would show another supplier's data.
    qLieferant.FieldByName(QStringLiteral("ID"))->SetAsInteger(lieferant_);
    reopen(qHistorie, liefMolk_);
    loadSettings();
    edAnmeldung->setText(dateText(kopf_.Anmeldung));
    edAbmeldung->setText(dateText(kopf_.Abmeldung));
    edLProbe->setText(kopf_.LProbeTour);
    updateButtons();
}

// Reads the current membership afresh from the database, for use after a commit or a dialog of its
// own; without a membership nothing happens.
void TfmErfLieferant::reload()
{
    if (liefMolk_ > 0)
        selectMembership(liefMolk_);
}

// Selects a membership from code. ID is written while Loading is set, so headerChanged keeps
// quiet, and the load is then called directly. That way it runs once, and also when the header
// already shows this id, as in reload.
void TfmErfLieferant::selectMembership(int id)
{
    SetLoading(true);
    {
        const auto done = qScopeGuard([this] { SetLoading(false); });
        if (!IsEditState(memErf().State()))
            memErf().Edit();
        memErf().FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    }
    loadMembership(id);
}

// A missing or closed address table and a null field all give an empty QVariant, so "not set"
// stays distinct from the number 0.
QVariant TfmErfLieferant::regionValue(const char *field) const
{
    if (!HasTable() || !Table().Active())
        return {};
    TField *f = Table().FieldByName(QString::fromLatin1(field));
    return f->IsNull() ? QVariant() : QVariant(f->AsInteger());
}

void TfmErfLieferant::loadSettings()
{
    // Remembers the region the recipients belong to; regionChanged compares the editor's values
    // with it.
    land_ = regionValue("LAND");
    rbez_ = regionValue("RBEZ");
    kreis_ = regionValue("KREIS");
    memIEmpf_Add.Close();
    memIEmpf_Add.Open();
    memIEmpf_Add.Append();
    memIEmpf_Lief.Close();
    memIEmpf_Lief.Open();
    // The further recipients are filled before loadStandard is called, because that one removes
    // entries from this list which are standard ones as well.
    for (const kvLieferant::TEmpfaenger &e : kvLieferant::Additional(Tr(), liefMolk_)) {
        memIEmpf_Lief.Append();
        memIEmpf_Lief.FieldByName(QStringLiteral("IEMPF"))->SetAsInteger(e.IEmpf);
        memIEmpf_Lief.FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(e.Nummer);
        memIEmpf_Lief.FieldByName(QStringLiteral("KURZ"))->SetAsString(
            hvs_FIBTools::QueryString(Tr(), QStringLiteral("select KURZ from KV_ADRESSE where ID=:ID"), {{QStringLiteral("ID"), e.IEmpf}}));
        memIEmpf_Lief.FieldByName(QStringLiteral("TYP"))->SetAsInteger(e.Typ);
        memIEmpf_Lief.FieldByName(QStringLiteral("STATUS"))->SetAsInteger(e.Status);
        memIEmpf_Lief.Post();
    }
    loadStandard(true);
    memWBrief.Close();
    // Both letter queries need the dairy besides the membership, to set the supplier's letters
    // against those of the dairy; reopen does not fill it.
    memWBrief.Params().ParamByName(QStringLiteral("M")).Value = molkerei_;
    reopen(memWBrief, liefMolk_);
    memIBrief.Close();
    memIBrief.Params().ParamByName(QStringLiteral("M")).Value = molkerei_;
    reopen(memIBrief, liefMolk_);
    reopen(memEinst, liefMolk_);
}

// Shows the standard recipients, either those of the membership as stored or those of the region
// now in the address editor, which need not be saved yet.
void TfmErfLieferant::loadStandard(bool storedRegion)
{
    const QList<kvLieferant::TEmpfaenger> rows =
        storedRegion ? kvLieferant::StandardStored(Tr(), liefMolk_)
                     : kvLieferant::StandardOfRegion(Tr(), regionValue("LAND"), regionValue("RBEZ"), regionValue("KREIS"));
    SetLoading(true);
    const auto done = qScopeGuard([this] { SetLoading(false); });
    memIEmpf_Stand.Close();
    memIEmpf_Stand.Open();
    for (const kvLieferant::TEmpfaenger &e : rows) {
        memIEmpf_Stand.Append();
        memIEmpf_Stand.FieldByName(QStringLiteral("IEMPF"))->SetAsInteger(e.IEmpf);
        memIEmpf_Stand.FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(e.Nummer);
        memIEmpf_Stand.FieldByName(QStringLiteral("KURZ"))->SetAsString(
            hvs_FIBTools::QueryString(Tr(), QStringLiteral("select KURZ from KV_ADRESSE where ID=:ID"), {{QStringLiteral("ID"), e.IEmpf}}));
        memIEmpf_Stand.FieldByName(QStringLiteral("TYP"))->SetAsInteger(e.Typ);
        memIEmpf_Stand.FieldByName(QStringLiteral("STATUS"))->SetAsInteger(e.Status);
        memIEmpf_Stand.Post();
    }
    memIEmpf_Stand.First();
    // further recipients that are standard ones now are no longer shown
    const QList<int> std = StandardIds();
    memIEmpf_Lief.First();
    // Delete already moves on to the following row, so Next is called for kept rows only. With
    // further recipients 7 and 9 and 9 now standard, 7 stays. The removal is in memory; it reaches
    // the database when PostEdit hands over the list.
    while (!memIEmpf_Lief.Eof()) {
        if (std.contains(memIEmpf_Lief.FieldByName(QStringLiteral("IEMPF"))->AsInteger()))
            memIEmpf_Lief.Delete();
        else
            memIEmpf_Lief.Next();
    }
}

QList<int> TfmErfLieferant::StandardIds() const
{
    QList<int> ids;
    if (!memIEmpf_Stand.Active())
        return ids;
    // Reading the ids means walking through the table, hence the cast. The row number is noted and
    // set again afterwards, so the grid does not lose its current row; the range test covers an
    // empty table.
    auto &m = const_cast<ThvsMemTable &>(memIEmpf_Stand);
    const auto pos = m.RecNo();
    m.First();
    while (!m.Eof()) {
        ids << m.FieldByName(QStringLiteral("IEMPF"))->AsInteger();
        m.Next();
    }
    if (pos > 0 && pos <= m.RecordCount())
        m.SetRecNo(pos);
    return ids;
}

void TfmErfLieferant::regionChanged()
{
    if (Loading() || liefMolk_ <= 0)
        return;
    // Compares with the region of the last load or save. If the county goes from 5 to 7, the
    // recipients of county 7 are shown; back at 5 nothing differs any more and the stored list
    // returns.
    const bool changed = !kvAdressen::SameValue(regionValue("LAND"), land_) || !kvAdressen::SameValue(regionValue("RBEZ"), rbez_) ||
                         !kvAdressen::SameValue(regionValue("KREIS"), kreis_);
    loadStandard(!changed);
}

// Empties the address and all supplier details. The ids liefMolk_ and lieferant_ are not touched;
// the callers in this class reset them.
void TfmErfLieferant::ClearAddress()
{
    SetLoading(true);
    const auto done = qScopeGuard([this] { SetLoading(false); });
    TfmcErfAdresse::ClearAddress();
    if (IsEditState(qLieferant.State()))
        qLieferant.Cancel();
    qLieferant.Close();
    qLieferant.Open();
    // These queries stay closed without a membership, so code that reads them asks Active() first.
    // The two memory tables below are opened again empty instead, ready for new rows.
    for (ThvsFIBQuery *q : {&qHistorie, &memEinst, &memWBrief, &memIBrief})
        q->Close();
    for (ThvsMemTable *m : {&memIEmpf_Stand, &memIEmpf_Lief}) {
        m->Close();
        m->Open();
    }
    kopf_ = {};
    edAnmeldung->clear();
    edAbmeldung->clear();
    edLProbe->clear();
}

// ---- buttons -----------------------------------------------------------------------------------

void TfmErfLieferant::updateButtons()
{
    const bool loaded = liefMolk_ > 0;
    // "Open" is a membership without a deregistration date and with Aktiv = 1. Deregistering,
    // renumbering, changing the dairy and correcting the registration require it; deleting the
    // deregistration date requires the opposite, a valid date.
    const bool open = loaded && !kopf_.Abmeldung.isValid() && kopf_.Aktiv == 1;
    const bool history = qHistorie.Active() && !qHistorie.IsEmpty();
    // Blocked by unsaved changes, because a new supplier would replace the one being edited; it
    // also needs a dairy to belong to.
    btnNeu->setEnabled(!Modified() && molkerei_ > 0);
    btnAbmelden->setEnabled(open);
    btnNummer->setEnabled(open);
    btnMolkWechsel->setEnabled(open && !Modified());
    // The registration can be corrected only as long as the membership has no earlier versions.
    btnAnmeldung->setEnabled(open && !history);
    btnAbmLoeschen->setEnabled(loaded && kopf_.Abmeldung.isValid());
    btnHistLoeschen->setEnabled(loaded && history);
    btnInfo->setEnabled(loaded && !infoOpen_);
    btnMolkerei->setEnabled(molkerei_ > 0);
    edSKlasse->setEnabled(loaded);
    btnIEmpfAdd->setEnabled(loaded);
    btnIEmpfDel->setEnabled(memIEmpf_Lief.Active() && !memIEmpf_Lief.IsEmpty());
    btnStdWVersand->setEnabled(VersandDiffers(true));
    btnStdIVersand->setEnabled(VersandDiffers(false));
    pgWBrief.Standard->setEnabled(memWBrief.Active() && !memWBrief.IsEmpty());
    pgIBrief.Standard->setEnabled(memIBrief.Active() && !memIBrief.IsEmpty());
    kvBriefSeite::UpdateLink(pgWBrief, memWBrief);
    kvBriefSeite::UpdateLink(pgIBrief, memIBrief);
    for (const auto &reload : bitReloads_)
        reload();
}

// Returns false when posting the header was aborted; other exceptions pass on to the caller. The
// actions call it before they look at liefMolk_, because completing the input can change the
// membership.
bool TfmErfLieferant::leaveHeader()
{
    // a pending input in "Lieferant" is completed first
    if (IsEditState(memErf().State())) {
        try {
            memErf().Post();
        } catch (const kv::EAbort &) {
            return false;
        }
    }
    return true;
}

// True when the supplier's own dispatch kind (field L_...) is not that of the dairy (M_...).
// Without settings there is nothing to differ.
bool TfmErfLieferant::VersandDiffers(bool warnLetters) const
{
    if (!memEinst.Active() || memEinst.IsEmpty())
        return false;
    const QString n = warnLetters ? QStringLiteral("WBRIEF_VERSAND") : QStringLiteral("IBRIEF_VERSAND");
    return !kvAdressen::SameValue(memEinst.FieldByName(QStringLiteral("L_") + n)->Value(), memEinst.FieldByName(QStringLiteral("M_") + n)->Value());
}

void TfmErfLieferant::VersandMolkereistandard(bool warnLetters)
{
    if (!VersandDiffers(warnLetters))
        return;
    const QString n = warnLetters ? QStringLiteral("WBRIEF_VERSAND") : QStringLiteral("IBRIEF_VERSAND");
    if (!IsEditState(memEinst.State()))
        memEinst.Edit();
    // Copying the dairy's value removes the deviation on screen; postSettings then works out what
    // the supplier row has to store.
    memEinst.FieldByName(QStringLiteral("L_") + n)->SetValue(memEinst.FieldByName(QStringLiteral("M_") + n)->Value());
    updateButtons();
}

void TfmErfLieferant::Molkereistandard(bool warnLetters)
{
    if (liefMolk_ <= 0)
        return;
    if (!HVS_Str::YesNoQuestion(warnLetters ? QStringLiteral("Alle Warnbriefe auf Molkereistandard zurücksetzen?")
                                            : QStringLiteral("Alle Infobriefe auf Molkereistandard zurücksetzen?"),
                                true))
        return;
    // The reset is done in the database right away, but inside the open transaction. The letters
    // are read again to show it, and the changed mark below makes sure that the user still has to
    // save or discard it.
    kvLieferant::ResetLetters(Tr(), warnLetters, liefMolk_);
    {
        SetLoading(true);
        const auto done = qScopeGuard([this] { SetLoading(false); });
        ThvsFIBQuery &q = warnLetters ? memWBrief : memIBrief;
        q.Close();
        q.Params().ParamByName(QStringLiteral("M")).Value = molkerei_;
        reopen(q, liefMolk_);
    }
    SetModified(true);
    updateButtons();
}

void TfmErfLieferant::NeuerLieferant()
{
    // The mode holds for one attempt: it ends with this method however it is left, and a later
    // click on "Neu" starts without the proposal from the ini file.
    const auto modeEnds = qScopeGuard([this] { newSupplierMode_ = false; });
    if (Modified() || molkerei_ <= 0)
        return;
    const int proposal = newSupplierMode_ ? Hvs_ini::IniFile().ReadInteger(QString::fromLatin1(fm_ErfLieferant::NeuerLieferant),
                                                                            QStringLiteral("LNummer"), 0)
                                          : 0;
    // A result of 0 means that no number was entered, so nothing is created.
    const int number = fm_ErfAdresseNeu::Execute(1, true, proposal);
    if (number == 0)
        return;
    bool existed = false;
    // Either finds the membership of this number with the dairy or creates one, and tells through
    // existed which it was. A created one lives in the open transaction until it is saved.
    const int id = kvLieferant::FindAppend(Tr(), molkerei_, number, Job(), existed);
    if (id == 0)
        return;
    // Kept for DoClose, which reports the membership to the caller. The mode is still on here,
    // since the guard ends it on leaving.
    if (newSupplierMode_)
        pendingLiefMolk_ = id;
    selectMembership(id);
    // An existing membership is simply shown, a created one counts as new and changed. CancelEdit
    // relies on this flag to know that after a rollback there is nothing left to reload.
    SetNewRecord(!existed);
    if (!IsEditState(Table().State()))
        Table().Edit();
    SetModified(!existed);
    updateButtons();
    FocusNewRecord();
}

// Common end of the actions that take effect at once. Pending input is posted first, so it goes
// into the same commit instead of being lost in the reload; the changed mark is taken back before
// the data is read afresh.
void TfmErfLieferant::commitAndReload()
{
    PostAllEdits();
    Tr().commit();
    NoteCommitted();
    SetModified(false);
    reload();
}

// Ends a membership in one of two ways. Without a valid last result it is deleted after a
// question; with one it is kept and gets a deregistration date.
void TfmErfLieferant::Abmelden()
{
    if (!leaveHeader() || liefMolk_ <= 0)
        return;
    if (!kopf_.LProbe.isValid()) {
        if (!HVS_Str::YesNoQuestion(QStringLiteral("Lieferant wirklich löschen?"), true))
            return;
        // The dairy is remembered because the window is emptied next; it is put back afterwards,
        // so the user can go on with another supplier of the same dairy. commitAndReload does not
        // fit here, as there is no membership left to read.
        const int dairy = molkerei_;
        kvLieferant::Delete(Tr(), liefMolk_, Job());
        Tr().commit();
        SetModified(false);
        SelectAddress(0);
        ClearAddress();
        liefMolk_ = lieferant_ = 0;
        sbErf.SetMolkerei(0);
        SetLoading(true);
        {
            // Loading keeps dairyChanged out while the dairy is written back, so molkerei_ and the
            // search boxes are set by hand below.
            const auto done = qScopeGuard([this] { SetLoading(false); });
            if (!IsEditState(memErf().State()))
                memErf().Edit();
            memErf().FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(dairy);
        }
        molkerei_ = dairy;
        sbErf.SetMolkerei(dairy);
        if (auto *a = dynamic_cast<TkvsAdresse *>(sbErf.ItemOf(QStringLiteral("ID"))->Properties()))
            a->SetMolkerei(dairy);
        edLieferant->setFocus();
        updateButtons();
        return;
    }
    const QDate date = fm_ErfAbmeldung::Execute(1, kopf_.Anmeldung);
    if (!date.isValid())
        return;
    // A date on or before the last result needs a confirmation: with a result of 15.03. the 15.03.
    // asks, the 16.03. does not.
    if (date <= kopf_.LProbe &&
        !HVS_Str::YesNoQuestion(QStringLiteral("Abmeldedatum ist <= letztes gültiges U-Ergebnis. Abmeldedatum wirklich speichern?"), true))
        return;
    kvLieferant::Deregister(Tr(), liefMolk_, date, Job(), QDate::currentDate());
    commitAndReload();
}

void TfmErfLieferant::NummerKorrigieren()
{
    if (!leaveHeader() || liefMolk_ <= 0)
        return;
    const int number = fm_ErfAdresseNeu::Execute(1, false, 0);
    // Neither a cancelled input (0) nor the unchanged number leads to a write or a commit.
    if (number == 0 || number == kopf_.Nummer)
        return;
    kvLieferant::Renumber(Tr(), liefMolk_, number, Job());
    commitAndReload();
}

void TfmErfLieferant::Molkereiwechsel()
{
    // Unsaved changes stop the action, because the dialog would end the very transaction they
    // belong to.
    if (!leaveHeader() || liefMolk_ <= 0 || Modified())
        return;
    // the dialog ends this window's transaction itself
    fm_ErfMolkWechsel::Execute(Tr(), liefMolk_);
    // Reloaded whatever the outcome, since the dialog does not tell it here.
    reload();
    edLieferant->setFocus();
}

void TfmErfLieferant::AnmeldungKorrigieren()
{
    if (!leaveHeader() || liefMolk_ <= 0)
        return;
    // Goes into the dialog as the proposal and comes back as the chosen month, so the dialog opens
    // at the present registration.
    QDate month = kopf_.Anmeldung;
    const bool ok = gMonthDialog ? gMonthDialog(QStringLiteral("Anmeldung korrigieren"), month)
                                 : plainMonthDialog(QStringLiteral("Anmeldung korrigieren"), month);
    if (!ok || !month.isValid())
        return;
    kvLieferant::CorrectRegistration(Tr(), liefMolk_, month, kopf_.LProbe.isValid(), Job());
    commitAndReload();
}

void TfmErfLieferant::AbmeldungLoeschen()
{
    if (!leaveHeader() || liefMolk_ <= 0)
        return;
    // Differs from LetzteAenderungLoeschen in the third argument alone, 0 here and 1 there; the
    // two must not be swapped.
    kvLieferant::UndoChange(Tr(), liefMolk_, 0, Job());
    commitAndReload();
}

void TfmErfLieferant::LetzteAenderungLoeschen()
{
    if (!leaveHeader() || liefMolk_ <= 0)
        return;
    kvLieferant::UndoChange(Tr(), liefMolk_, 1, Job());
    commitAndReload();
}

void TfmErfLieferant::AuswahlLieferant()
{
    const int id = fm_AuswLieferant::Execute(Db(), molkerei_);
    if (id <= 0)
        return;
    if (!IsEditState(memErf().State()))
        memErf().Edit();
    // Loading is left unset on purpose: writing ID runs headerChanged, and that loads the chosen
    // membership.
    memErf().FieldByName(QStringLiteral("LIEFERANT"))->Clear();
    memErf().FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
}

void TfmErfLieferant::InfoLieferant()
{
    if (!leaveHeader() || liefMolk_ <= 0)
        return;
    // Hands the membership and today's date, as a day number, to the main window, which does the
    // opening. The message is posted, so this click is finished before it is handled.
    kvui::PostMessage(kvui::MainForm(), WM_INFO_LIEFERANT, liefMolk_, qintptr(kv::TDateTime::fromDate(QDate::currentDate()).days()));
}

void TfmErfLieferant::ErfassungMolkerei()
{
    if (molkerei_ > 0)
        kvui::PostMessage(kvui::MainForm(), WM_ERF_STAMMDATEN, 0, molkerei_);
}

void TfmErfLieferant::IEmpfHinzufuegen()
{
    if (liefMolk_ <= 0)
        return;
    // A choice still being typed is posted first, so that the field below holds it.
    if (IsEditState(memIEmpf_Add.State()))
        memIEmpf_Add.Post();
    TField *f = memIEmpf_Add.FieldByName(QStringLiteral("IEMPF"));
    const int id = f->IsNull() ? 0 : f->AsInteger();
    // From here on the choice is emptied on every way out, also after the error message or an
    // exception, and a new record stands ready for the next one.
    const auto emptied = qScopeGuard([this] {
        memIEmpf_Add.Close();
        memIEmpf_Add.Open();
        memIEmpf_Add.Append();
    });
    if (id <= 0)
        return;
    // A recipient may appear once over both lists. The loop leaves the further ones at the first
    // hit and is not entered at all if the recipient is a standard one.
    bool listed = StandardIds().contains(id);
    for (memIEmpf_Lief.First(); !listed && !memIEmpf_Lief.Eof(); memIEmpf_Lief.Next())
        listed = memIEmpf_Lief.FieldByName(QStringLiteral("IEMPF"))->AsInteger() == id;
    if (listed) {
        HVS_Str::ShowError(QStringLiteral("Informationsempfänger für Lieferant schon angemeldet!"));
        return;
    }
    memIEmpf_Lief.Append();
    memIEmpf_Lief.FieldByName(QStringLiteral("IEMPF"))->SetAsInteger(id);
    memIEmpf_Lief.FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(
        hvs_FIBTools::QueryInteger(Tr(), QStringLiteral("select NUMMER from KV_INFOEMPF where ID=:ID"), 0, {{QStringLiteral("ID"), id}}));
    memIEmpf_Lief.FieldByName(QStringLiteral("KURZ"))->SetAsString(
        hvs_FIBTools::QueryString(Tr(), QStringLiteral("select KURZ from KV_ADRESSE where ID=:ID"), {{QStringLiteral("ID"), id}}));
    memIEmpf_Lief.FieldByName(QStringLiteral("TYP"))->SetAsInteger(kvLieferant::RecipientType(Tr(), id));
    // 0 means active, in line with the CheckedValue of STATUS. The new row lives in memory until
    // PostEdit saves the lists.
    memIEmpf_Lief.FieldByName(QStringLiteral("STATUS"))->SetAsInteger(0);
    memIEmpf_Lief.Post();
    SetModified(true);
    updateButtons();
}

void TfmErfLieferant::IEmpfLoeschen()
{
    if (!memIEmpf_Lief.Active() || memIEmpf_Lief.IsEmpty())
        return;
    if (!HVS_Str::YesNoQuestion(QStringLiteral("Informationsempfänger löschen?"), true))
        return;
    // Removes the current row of the list; the database follows with PostEdit, so cancelling
    // brings the recipient back.
    memIEmpf_Lief.Delete();
    SetModified(true);
    updateButtons();
}

// Carries the dispatch kinds from the settings query over to the supplier row, since memEinst
// itself is not written back here. PostEdit must therefore call it before it posts qLieferant.
void TfmErfLieferant::postSettings()
{
    if (!memEinst.Active() || memEinst.IsEmpty() || !qLieferant.Active())
        return;
    if (IsEditState(memEinst.State()))
        memEinst.Post();
    // a supplier stores a dispatch kind only where it deviates from its dairy
    for (const QString &n : {QStringLiteral("WBRIEF_VERSAND"), QStringLiteral("IBRIEF_VERSAND")}) {
        const QVariant shown = memEinst.FieldByName(QStringLiteral("L_") + n)->Value();
        const QVariant store = kvLieferant::DispatchToStore(shown, memEinst.FieldByName(QStringLiteral("M_") + n)->Value());
        TField *f = qLieferant.FieldByName(n);
        // A value that is already right is not written again, so saving does not open the row for
        // edit on this account.
        if (!kvAdressen::SameValue(f->Value(), store)) {
            if (!IsEditState(qLieferant.State()))
                qLieferant.Edit();
            f->SetValue(store);
        }
    }
}

// Saves all parts in a fixed order. The header goes first because it can change the membership.
// Then come settings, supplier row, recipients and letters, and last the base class. The supplier
// row's checks can throw, and then nothing after it has been written.
void TfmErfLieferant::PostEdit()
{
    if (IsEditState(memErf().State()))
        memErf().Post();
    if (liefMolk_ > 0) {
        postSettings();
        if (qLieferant.Active() && IsEditState(qLieferant.State()))
            qLieferant.Post();
        // An open row is posted before the lists are walked, so that its last tick is included.
        for (ThvsMemTable *m : {&memIEmpf_Stand, &memIEmpf_Lief})
            if (IsEditState(m->State()))
                m->Post();
        QList<kvLieferant::TEmpfaenger> standard;
        // Id and status are what is passed on for a standard recipient; the two values between
        // them are just filled with 0. A null status counts as 1, not active.
        for (memIEmpf_Stand.First(); !memIEmpf_Stand.Eof(); memIEmpf_Stand.Next())
            standard << kvLieferant::TEmpfaenger{memIEmpf_Stand.FieldByName(QStringLiteral("IEMPF"))->AsInteger(), 0, 0,
                                                 memIEmpf_Stand.FieldByName(QStringLiteral("STATUS"))->IsNull()
                                                     ? 1
                                                     : memIEmpf_Stand.FieldByName(QStringLiteral("STATUS"))->AsInteger()};
        QList<int> further;
        for (memIEmpf_Lief.First(); !memIEmpf_Lief.Eof(); memIEmpf_Lief.Next())
            further << memIEmpf_Lief.FieldByName(QStringLiteral("IEMPF"))->AsInteger();
        kvLieferant::SaveRecipients(Tr(), liefMolk_, standard, further, Job());
        // The region now being saved becomes the new basis for regionChanged.
        land_ = regionValue("LAND");
        rbez_ = regionValue("RBEZ");
        kreis_ = regionValue("KREIS");
        // Posting a pending letter row triggers its AfterPost handler, which stores it.
        for (ThvsFIBQuery *q : {&memWBrief, &memIBrief})
            if (q->Active() && IsEditState(q->State()))
                q->Post();
    }
    saved_ = true;
    TfmcErfAdresse::PostEdit();
    updateButtons();
}

void TfmErfLieferant::CancelEdit()
{
    if (IsEditState(qLieferant.State()))
        qLieferant.Cancel();
    // Noted before the base class cancels, so its work cannot influence which branch is taken or
    // which membership and dairy are restored.
    const int id = liefMolk_;
    const int dairy = molkerei_;
    const bool created = NewRecordFlag();
    TfmcErfAdresse::CancelEdit();
    if (!created && id > 0) {
        // An existing membership is read again, which replaces all discarded input with the stored
        // state.
        selectMembership(id);
    } else {
        // the membership created in the rolled-back transaction is gone; the dairy stays chosen
        liefMolk_ = lieferant_ = 0;
        kopf_ = {};
        SetLoading(true);
        const auto done = qScopeGuard([this] { SetLoading(false); });
        if (!IsEditState(memErf().State()))
            memErf().Edit();
        if (dairy > 0)
            memErf().FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(dairy);
        molkerei_ = dairy;
        ClearAddress();
    }
    updateButtons();
}

void TfmErfLieferant::Validate()
{
    TField *id = Table().FieldByName(QStringLiteral("ID"));
    // Ties the address to the supplier of this membership: a missing or differing id is set to
    // lieferant_ before the base class checks the record.
    if (lieferant_ > 0 && (id->IsNull() || id->AsInteger() != lieferant_))
        id->SetAsInteger(lieferant_);
    TfmcErfAdresse::Validate();
}

void TfmErfLieferant::askInfoOpen()
{
    // Sent and not posted, because the answer is needed at once: anything but 0 means the supplier
    // information is open, and updateButtons then locks "Info".
    infoOpen_ = kvui::SendMessage(kvui::MainForm(), WM_FORM_OFFEN, 1, 1) != 0;
}

void TfmErfLieferant::DoActivate()
{
    // the supplier information may have been opened or closed meanwhile
    TfmcErfAdresse::DoActivate();
    askInfoOpen();
    updateButtons();
}

void TfmErfLieferant::DoAfterCreate()
{
    TfmcErfAdresse::DoAfterCreate();
    askInfoOpen();
    if (!newSupplierMode_) {
        updateButtons();
        return;
    }
    const int dairy = Hvs_ini::IniFile().ReadInteger(QString::fromLatin1(fm_ErfLieferant::NeuerLieferant), QStringLiteral("Molkerei"), 0);
    if (!IsEditState(memErf().State()))
        memErf().Edit();
    // Loading is not set, so dairyChanged runs and sets molkerei_, which NeuerLieferant needs. If
    // the ini file holds no dairy, the value is 0 and NeuerLieferant returns without asking for a
    // number.
    memErf().FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(dairy);
    NeuerLieferant();
}

void TfmErfLieferant::DoClose()
{
    TfmcErfAdresse::DoClose();
    // Set only when the window was opened to create a supplier; ordinary use leaves the ini file
    // alone.
    if (pendingLiefMolk_ > 0) {
        // the caller gets the membership only when it was committed; a discarded one leaves 0
        const int stored = hvs_FIBTools::QueryInteger(Tr(), QStringLiteral("select count(*) from KV_LIEF_MOLK where ID=:ID"), 0,
                                                      {{QStringLiteral("ID"), pendingLiefMolk_}});
        // The query above may have begun a transaction; it has only read, so it is simply rolled
        // back and nothing stays open.
        Tr().rollbackIfActive();
        // The answer goes into the same ini section from which the number and the dairy were read:
        // a committed membership 4711 gives Lief_Molk = 4711, a discarded one 0.
        Hvs_ini::IniFile().WriteInteger(QString::fromLatin1(fm_ErfLieferant::NeuerLieferant), QStringLiteral("Lief_Molk"),
                                        stored > 0 ? pendingLiefMolk_ : 0);
    }
    // open lists refresh after any committed save, also when the window then closes with "Abbrechen"
    if (saved_ && Committed())
        kvui::PostMessage(kvui::MainForm(), WM_AKTUALISIEREN, 0, 0);
}
