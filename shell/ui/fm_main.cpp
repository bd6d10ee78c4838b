/*
 * Builds the main window from one table of commands and decides which of them may run.
 * CreateActions turns each row of kActions into a QAction, CreateMenu places these by name in menu
 * and tool bar, and a click comes back to Execute, which posts a message, calls a registered entry
 * routine or runs the window's own code. Available is the common test behind the enabled state and
 * the click. The login sets loggedIn_, which opens the commands that need rights. BindProbenModus
 * points the shared sample button and take-over entry at the commands of the current working mode,
 * and has to run again whenever that mode may have changed.
 */
#include "shell/ui/fm_main.h"

#include "foundation/Hvs_ini.h"
#include "foundation/hvs_SHFolder.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/hvs_tools.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_toolsForms.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_bilder.h"
#include "platform/ui/kv_boundary.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "platform/ui/kv_pages.h"
#include "printing/hvsPrint.h"
#include "shell/ui/fm_About.h"
#include "shell/ui/fm_Anmeldung.h"
#include "shell/ui/fm_Passwort.h"
#include "shell/ui/hvsOnlineUpdate.h"
#include "shell/ui/kvMainMessages.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kvWindowMessages;

// named, not in the unnamed namespace: TfmMain::TActionDef holds one, and a batched build
// compiles this file together with others
namespace fm_main {
enum TDo { doPost, doEntry, doOwn };
} // namespace fm_main

namespace {

using fm_main::TDo;
using enum fm_main::TDo;
// Both values are markers that Available deals with before it asks HatRechte; the levels between
// them, 2 and 3 in the table, are real rights.
constexpr int lvAlways = 0;
constexpr int lvNever = 99;
constexpr TEntry noEntry = TEntry::Count;

// the window also runs without a database (window tests)
TdmDB *db()
{
    // Both tests are needed, since the data module can exist without an open connection. Callers
    // must expect nullptr and ask again each time instead of keeping the pointer across a
    // disconnect.
    return dmDB && dmDB->db.Connected() ? dmDB : nullptr;
}

} // namespace

// The name is the key that ties everything together: actions_, kBilder, the menu and tool bar
// layouts and the comparisons in Execute all use it, so renaming a command means changing it in
// each of these places.
struct TfmMain::TActionDef {
    const char *name;
    const char *caption;
    int level;     // rights needed; lvAlways, lvNever
    TDo kind;      // post a message, call an entry routine, or the window's own handler
    TEntry entry;  // the window behind it (noEntry: always there)
    // A doPost row sends all three numbers. A doEntry row passes on wParam and lParam and ignores
    // msg, which is why such rows carry a 0 in its place: acAbrechnungVersand ends in "0, 3" and
    // so calls AdisExport with wParam 3, where acAdisExport calls it with 0.
    int msg = 0;
    int wParam = 0;
    int lParam = 0;
};

// The rows must live as long as the window, because the lambdas made in CreateActions keep
// references to them; a static table guarantees that. Several rows may share an entry or a message
// and differ in wParam alone, as the three WM_ERF_STAMMDATEN rows do with 0, 1 and 2.
static const TfmMain::TActionDef kActions[] = {
    {"acTankLabordaten", "&Tank- u. Labordaten", 2, doEntry, TEntry::TankLabordaten},
    {"acTankwagen", "Tank&wagen", 2, doEntry, TEntry::Tankwagen},
    {"acLabor", "&Labordaten", 2, doEntry, TEntry::Labor},
    {"acAdisImport", "&ADIS-Datei", 2, doEntry, TEntry::AdisImport},
    {"acZusatzanalyse", "&Zusatzanalyse", 2, doEntry, TEntry::Zusatzanalyse},
    {"acAdisExport", "&ADIS-Datei", 2, doEntry, TEntry::AdisExport, 0, 0},
    {"acLieferantenergebnisse", "&Datenbereitstellung Lieferant", 2, doEntry, TEntry::Lieferantenergebnisse},
    {"acAbrechnungVersand", "Abrechnung &Nachrichtenversand", 2, doEntry, TEntry::AdisExport, 0, 3},
    {"acBeenden", "&Beenden", lvAlways, doOwn, noEntry},
    {"acTourNeue", "n&eue Tour", 2, doOwn, TEntry::TourNeue},
    {"acAuswTour", "&Tour ", 2, doPost, TEntry::AuswTour, WM_AUSW_TOUR, 1, 0},
    {"acAuswLabBatch", "&Labordatei", 2, doPost, TEntry::AuswLabBatch, WM_AUSW_LABBATCH, 1, 0},
    {"acTourUebernehmen", "T&our übernehmen", 2, doPost, TEntry::ProbenUebernehmen, WM_PROBEN_UEBERNEHMEN},
    {"acLabBatchUebernehmen", "Labordatei &übernehmen", 2, doPost, TEntry::ProbenUebernehmen, WM_PROBEN_UEBERNEHMEN},
    {"acEditUErgebnis", "&U-Ergebnis", 2, doEntry, TEntry::EditUErgebnis},
    {"acNotifBearbeiten", "&Notifizierung", 2, doPost, TEntry::BewStatus, WM_BEW_STATUS},
    {"acFreigabeproben", "&Freigabeproben", 2, doPost, TEntry::Freigabeproben, WM_FREIGABEPROBEN},
    {"acErfMolkerei", "&Molkerei", 2, doPost, TEntry::ErfMolkerei, WM_ERF_STAMMDATEN, 0},
    {"acErfLieferant", "&Lieferant", 2, doPost, TEntry::ErfLieferant, WM_ERF_STAMMDATEN, 1},
    {"acErfIEmpf", "&Informationsempfänger", 2, doPost, TEntry::ErfIEmpf, WM_ERF_STAMMDATEN, 2},
    {"acListe", "Li&stenverwaltung", 2, doEntry, TEntry::ErfListe},
    {"acArtikel", "&Artikelverwaltung", 2, doEntry, TEntry::ErfArtikel},
    {"acNutzer", "&Nutzerverwaltung", 3, doEntry, TEntry::Nutzer},
    {"acInfLieferant", "&Lieferant", lvAlways, doPost, TEntry::InfoLieferant, WM_INFO_LIEFERANT},
    {"acFindBarcode", "&Barcode suchen", lvAlways, doPost, TEntry::FindBarcode, WM_FIND_BARCODE},
    {"acLstEinzeldruck", "&Einzeldruck", lvAlways, doPost, TEntry::LstEinzeldruck, WM_LST_EINZELDRUCK},
    {"acSDruck_Molk", "&Molkerei", 2, doPost, TEntry::LstSammeldruck, WM_LST_SAMMELDRUCK, 2},
    {"acSDruck_IEmpf", "&Informationsempfänger", 2, doPost, TEntry::LstSammeldruck, WM_LST_SAMMELDRUCK, 4},
    {"acLstBriefe", "&Lieferantenbriefe", 2, doPost, TEntry::BriefeErstellen, WM_BRIEFE_ERSTELLEN},
    {"acDrJob_Wiederholung", "&Wiederholung Lieferantenbriefe", 2, doEntry, TEntry::DrJobWiederholung},
    {"acBewertung", "Be&wertung", 2, doEntry, TEntry::Bewertung},
    {"acEinstellungen", "&Einstellungen", lvAlways, doOwn, TEntry::Einstellungen},
    {"acProbenBereinigen", "&Tour- und Labordaten bereinigen", 3, doEntry, TEntry::ProbenBereinigen},
    {"acReorganisation", "&Reorganisation", 3, doOwn, TEntry::Reorganisation},
    {"acDB_Pruefen", "Daten&bank prüfen", 3, doOwn, TEntry::DBPruefen},
    {"acDatensicherung", "&Datensicherung", 3, doEntry, TEntry::Datensicherung},
    {"acRuecksicherung", "&Rücksicherung", 3, doOwn, noEntry},
    {"acGemeindeschluessel", "&Gemeindeverzeichnis importieren", 3, doEntry, TEntry::Gemeindeschluessel},
    {"acMolkereifusion", "Molkerei&fusion", 3, doEntry, TEntry::Molkereifusion},
    {"acDelMolkUErgebnisse", "Molkerei U-Ergbnisse &löschen", lvNever, doEntry, TEntry::DelMolkUErgebnisse},
    {"acPasswort", "&Paßwort ändern", lvAlways, doOwn, noEntry},
    {"acOnlineUpdate", "&Onlineupdate starten", 3, doOwn, noEntry},
    {"acAbout", "&Über...", lvAlways, doOwn, noEntry},
};

// The picture of each command (the menu's and the tool bar's).
static const std::pair<const char *, kvui::TkvBild> kBilder[] = {
    {"acTankLabordaten", kvui::TkvBild::Import}, {"acTankwagen", kvui::TkvBild::Tour},
    {"acLabor", kvui::TkvBild::Probe}, {"acAdisImport", kvui::TkvBild::Import},
    {"acZusatzanalyse", kvui::TkvBild::Ergebnis}, {"acAdisExport", kvui::TkvBild::Export},
    {"acLieferantenergebnisse", kvui::TkvBild::Versand}, {"acAbrechnungVersand", kvui::TkvBild::Versand},
    {"acBeenden", kvui::TkvBild::Beenden}, {"acTourNeue", kvui::TkvBild::Neu},
    {"acAuswTour", kvui::TkvBild::Tour}, {"acAuswLabBatch", kvui::TkvBild::Probe},
    {"acTourUebernehmen", kvui::TkvBild::Speichern}, {"acLabBatchUebernehmen", kvui::TkvBild::Speichern},
    {"acEditUErgebnis", kvui::TkvBild::Ergebnis}, {"acNotifBearbeiten", kvui::TkvBild::Bewertung},
    {"acFreigabeproben", kvui::TkvBild::Entsperren}, {"acErfMolkerei", kvui::TkvBild::Molkerei},
    {"acErfLieferant", kvui::TkvBild::Lieferant}, {"acErfIEmpf", kvui::TkvBild::Empfaenger},
    {"acListe", kvui::TkvBild::Liste}, {"acArtikel", kvui::TkvBild::Bearbeiten},
    {"acNutzer", kvui::TkvBild::Nutzer}, {"acInfLieferant", kvui::TkvBild::Info},
    {"acFindBarcode", kvui::TkvBild::Barcode}, {"acLstEinzeldruck", kvui::TkvBild::Drucken},
    {"acSDruck_Molk", kvui::TkvBild::Molkerei}, {"acSDruck_IEmpf", kvui::TkvBild::Empfaenger},
    {"acLstBriefe", kvui::TkvBild::Brief}, {"acDrJob_Wiederholung", kvui::TkvBild::Aktualisieren},
    {"acBewertung", kvui::TkvBild::Bewertung}, {"acEinstellungen", kvui::TkvBild::Einstellungen},
    {"acProbenBereinigen", kvui::TkvBild::Leeren}, {"acReorganisation", kvui::TkvBild::Datenbank},
    {"acDB_Pruefen", kvui::TkvBild::Pruefen}, {"acDatensicherung", kvui::TkvBild::Sicherung},
    {"acRuecksicherung", kvui::TkvBild::Ruecksicherung}, {"acGemeindeschluessel", kvui::TkvBild::Import},
    {"acMolkereifusion", kvui::TkvBild::Zusammenfuehren}, {"acDelMolkUErgebnisse", kvui::TkvBild::Loeschen},
    {"acPasswort", kvui::TkvBild::Passwort}, {"acOnlineUpdate", kvui::TkvBild::Update},
    {"acAbout", kvui::TkvBild::Info},
};

TfmMain::TfmMain(QWidget *owner) : THvsForm(owner)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Korvanel"));
    setWindowFlags(Qt::Window);
    setMinimumSize(1024, 768);
    setProperty("helpKeyword", QStringLiteral("korvanel"));
    acMain = new kvui::TkvActionList(this);

    mmMain = new QMenuBar(this);
    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    // pictures with their captions as hints
    tbMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbMain->setIconSize(QSize(24, 24));
    sbInfo = new QStatusBar(this);
    sbInfo->setObjectName(QStringLiteral("sbInfo"));
    sbInfo->setSizeGripEnabled(false);
    // Fixed widths, 824 pixels together, which fits into the minimum window width of 1024. The
    // third panel takes the user's name after the login.
    const int widths[3] = {400, 324, 100};
    for (int i = 0; i < 3; ++i) {
        sbPanel[i] = new QLabel(sbInfo);
        sbPanel[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        sbPanel[i]->setFixedWidth(widths[i]);
        sbInfo->addWidget(sbPanel[i]);
    }
    sbPanel[2]->setAlignment(Qt::AlignCenter);

    // The order matters: the sample button made in CreateActions needs tbMain as its parent, and
    // CreateMenu looks up the actions and that button.
    CreateActions();
    CreateMenu();

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->setMenuBar(mmMain);
    lay->addWidget(tbMain);
    // Decided once, here. Without developer mode pcEntwickler stays nullptr, and so do the widgets
    // on its pages, so code using them has to test first.
    developer_ = hvs_tools::IsDeveloperMode(QString());
    if (developer_)
        CreateDeveloperPages();
    else
        lay->addStretch();
    // With stretch 1 the pages take the free height; otherwise the stretch added above does, which
    // keeps the status bar at the bottom.
    if (pcEntwickler)
        lay->addWidget(pcEntwickler, 1);
    lay->addWidget(sbInfo);

    // creation steps
    Action(QStringLiteral("acDelMolkUErgebnisse"))->setEnabled(false);
    setWindowTitle(QStringLiteral("%1 (Version vom %2)").arg(windowTitle(), fm_About::BuildDateText()));

    // The mode is asked for through a function, so a change of TourModus is seen without
    // installing the messages again. Without a connection the answer is false.
    kvMainMessages::Install(this, [] { return db() && db()->TourModus; });
    ApplyPDFDirectory();
    // A first binding before the login, so that the button and the menu entry have a target from
    // the start; AfterLogin repeats it.
    BindProbenModus();

    // The login runs after construction. If it fails, the window closes without AfterLogin, so
    // loggedIn_ stays false and the commands that need rights stay locked.
    OnAfterCreate = [this](QObject *) {
        if (!fm_Anmeldung::Execute()) {
            close();
            return;
        }
        AfterLogin();
    };
    // Closing is not refused here; the query is used to let go of the cached windows while this
    // window still exists.
    OnCloseQuery = [this](QObject *, bool &canClose) {
        DiscardCachedWindows();
        canClose = true;
    };
}

TfmMain::~TfmMain()
{
    // The transaction was created with this window as an argument, so it goes while the window is
    // still whole, ahead of the other members.
    trSQL_.reset();
}

QAction *TfmMain::Action(const QString &name) const
{
    // Looked up with find, since operator[] would insert a null entry for an unknown name. Several
    // callers use the result without a test and so depend on the name being in kActions.
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

QStringList TfmMain::ActionNames() const
{
    QStringList names;
    for (const TActionDef &def : kActions)
        names << QLatin1String(def.name);
    return names;
}

bool TfmMain::Available(const TActionDef &def) const
{
    // The order of the tests gives the rule: lvNever beats everything, a missing entry routine
    // locks a command even for administrators, and lvAlways then skips login and rights. So
    // acBeenden works without a database, while acNutzer needs its window registered, a login, a
    // connection and level 3.
    if (def.level == lvNever)
        return false;
    if (def.entry != noEntry && !IsRegistered(def.entry))
        return false;
    if (def.level == lvAlways)
        return true;
    // no rights before the login (the settings file may name the user of the last run)
    return loggedIn_ && db() && db()->HatRechte(def.level);
}

void TfmMain::CreateActions()
{
    for (const TActionDef &def : kActions) {
        auto *a = new QAction(QString::fromUtf8(def.caption), this);
        a->setObjectName(QLatin1String(def.name));
        actions_[QLatin1String(def.name)] = a;
        // Capturing def by reference is sound because it refers to a row of the static table and
        // not to a copy in the loop.
        connect(a, &QAction::triggered, this, kvui::Slot([this, &def] { Execute(def); }));
        if (qstrcmp(def.name, "acLieferantenergebnisse") == 0)
            acMain->Add(a, [this, a, &def] {
                // This command is also hidden, not merely disabled, as long as AdisBereitst is off
                // or there is no connection. The test thus has a side effect: visibility follows
                // each time it is evaluated.
                const bool bereit = db() && db()->AdisBereitst;
                a->setVisible(bereit);
                return bereit && Available(def);
            });
        else
            acMain->Add(a, [this, &def] { return Available(def); });
    }
    Action(QStringLiteral("acBeenden"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // the entries of the menu bar itself show their captions only
    for (const auto &[name, bild] : kBilder)
        if (QAction *a = Action(QLatin1String(name)); a && qstrcmp(name, "acBewertung") && qstrcmp(name, "acAbout"))
            kvui::SetBild(a, bild);

    // the take-over entry and the sample button follow the working mode of the database
    mProbenUebernehmen = new QAction(this);
    mProbenUebernehmen->setObjectName(QStringLiteral("mProbenUebernehmen"));
    // The lambda reads boundUebernehmen_ at the moment of the click, so a change of mode needs no
    // new connection. Triggering the bound action leads through Execute and its check. The pointer
    // is null until BindProbenModus has run, hence the test.
    connect(mProbenUebernehmen, &QAction::triggered, this, [this] {
        if (boundUebernehmen_)
            boundUebernehmen_->trigger();
    });
    acMain->Add(mProbenUebernehmen, [this] { return boundUebernehmen_ && boundUebernehmen_->isEnabled(); });
    // Still without an action here; BindProbenModus gives it one.
    tbProbenBearbeiten = new QToolButton(tbMain);
    tbProbenBearbeiten->setObjectName(QStringLiteral("tbProbenBearbeiten"));
}

void TfmMain::CreateMenu()
{
    // ">" opens a sub-menu with that caption, "<" closes it, "-" is a separator, "m" the
    // take-over entry; everything else names an action.
    static const char *const layout[] = {
        ">&Datei", ">Daten&übernahme", "acTankLabordaten", "-", "acTankwagen", "acLabor", "<", "-",
        ">&Import", "acAdisImport", "acZusatzanalyse", "<",
        ">&Export", "acAdisExport", "acLieferantenergebnisse", "-", "acAbrechnungVersand", "<", "-", "acBeenden", "<",
        ">&Bearbeiten", "acTourNeue", "-", "acAuswTour", "acAuswLabBatch", "-", "m", "-", "acEditUErgebnis",
        "acNotifBearbeiten", "acFreigabeproben", "<",
        ">&Stammdaten", "acErfMolkerei", "acErfLieferant", "acErfIEmpf", "-", "acListe", "acArtikel", "acNutzer", "<",
        ">&Info", "acInfLieferant", "acFindBarcode", "<",
        ">&Listen", "acLstEinzeldruck", ">&Sammeldruck", "acSDruck_Molk", "acSDruck_IEmpf", "<", "acLstBriefe", "-",
        "acDrJob_Wiederholung", "<",
        "acBewertung",
        ">&Organisation", "acEinstellungen", "-", "acProbenBereinigen", "acReorganisation", "acDB_Pruefen",
        ">Daten&sicherung", "acDatensicherung", "acRuecksicherung", "<", "acGemeindeschluessel", "-",
        "acMolkereifusion", "acDelMolkUErgebnisse", "-", "acPasswort", "-", "acOnlineUpdate", "<",
        "acAbout",
    };
    // Holds the chain of open menus, the innermost last; empty means the menu bar itself.
    // ">&Datei" and then ">Daten&übernahme" make it two deep, acTankLabordaten lands in the inner
    // one, and "<" returns to Datei. acBewertung and acAbout come at depth 0 and so sit directly
    // on the bar.
    std::vector<QMenu *> stack;
    for (const char *item : layout) {
        const QString s = QString::fromUtf8(item);
        if (s.startsWith(QLatin1Char('>'))) {
            QMenu *m = stack.empty() ? mmMain->addMenu(s.mid(1)) : stack.back()->addMenu(s.mid(1));
            stack.push_back(m);
        } else if (s == QLatin1String("<")) {
            // Each "<" needs a matching ">" before it, and a "-" needs an open menu, because
            // neither branch tests for an empty stack.
            stack.pop_back();
        } else if (s == QLatin1String("-")) {
            stack.back()->addSeparator();
        } else {
            // A name that is not in kActions would give nullptr here, so new entries belong in the
            // table first.
            QAction *a = s == QLatin1String("m") ? mProbenUebernehmen : Action(s);
            if (stack.empty())
                mmMain->addAction(a);
            else
                stack.back()->addAction(a);
        }
    }

    // The same notation without nesting: "-" separates and "t" stands for the sample button, which
    // is a widget and not an action.
    static const char *const tools[] = {"acBeenden", "-", "t", "-", "acInfLieferant", "acFindBarcode", "-",
                                        "acLstEinzeldruck", "acLstBriefe", "acLieferantenergebnisse", "-",
                                        "acEinstellungen"};
    for (const char *item : tools) {
        if (qstrcmp(item, "-") == 0)
            tbMain->addSeparator();
        else if (qstrcmp(item, "t") == 0)
            tbMain->addWidget(tbProbenBearbeiten);
        else
            tbMain->addAction(Action(QLatin1String(item)));
    }
}

void TfmMain::CreateDeveloperPages()
{
    pcEntwickler = new kvui::TkvPageControl(this);
    pcEntwickler->setObjectName(QStringLiteral("pcEntwickler"));
    pcEntwickler->setVisible(false); // administrators only, after the login
    // CreateFrame may return nullptr; the page is then added empty, with a stretch in place of the
    // frame, so the tab is there in either case.
    auto framePage = [this](TDeveloperFrame kind, const QString &caption) {
        auto *page = new QWidget(pcEntwickler);
        auto *lay = new QVBoxLayout(page);
        if (QWidget *frame = CreateFrame(kind, page))
            lay->addWidget(frame);
        else
            lay->addStretch();
        pcEntwickler->addTab(page, caption);
        return page;
    };
    tsDB = framePage(TDeveloperFrame::Datenbank, QStringLiteral("Datenbank"));
    auto *drucken = new QToolButton(tsDB);
    drucken->setObjectName(QStringLiteral("tbDBDrucken"));
    drucken->setText(QStringLiteral("Datenbankbeschreibung ausdrucken"));
    // Asked once while the page is built, so the entry has to be registered before the main window
    // is created.
    drucken->setEnabled(IsRegistered(TEntry::DBBeschreibungDrucken));
    // The cast holds because framePage gives every page a QVBoxLayout. Index 0 puts the button
    // above the frame.
    static_cast<QVBoxLayout *>(tsDB->layout())->insertWidget(0, drucken, 0, Qt::AlignLeft);
    connect(drucken, &QToolButton::clicked, this, kvui::Slot([] { Call(TEntry::DBBeschreibungDrucken); }));
    tsTransaction = framePage(TDeveloperFrame::Transaktionen, QStringLiteral("Transaktionen"));

    tsSqlEditor = new QWidget(pcEntwickler);
    mmSql = new QPlainTextEdit(tsSqlEditor);
    mmSql->setObjectName(QStringLiteral("mmSql"));
    btnAusfuehren = new QPushButton(QStringLiteral("Ausführen"), tsSqlEditor);
    laZeit = new QLabel(tsSqlEditor);
    laZeit->setObjectName(QStringLiteral("laZeit"));
    grSql = new QTableWidget(tsSqlEditor);
    grSql->setObjectName(QStringLiteral("grSql"));
    grSql->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *bar = new QHBoxLayout;
    bar->addWidget(btnAusfuehren);
    bar->addWidget(laZeit);
    bar->addStretch();
    auto *lay = new QVBoxLayout(tsSqlEditor);
    lay->addWidget(mmSql, 1);
    lay->addLayout(bar);
    lay->addWidget(grSql, 3);
    pcEntwickler->addTab(tsSqlEditor, QStringLiteral("SQL-Editor"));
    connect(btnAusfuehren, &QPushButton::clicked, this, kvui::Slot([this] { SqlAusfuehren(); }));

    // Brings back the text that SqlAusfuehren stored after its last successful run.
    QStringList lines;
    Hvs_ini::IniFile().ReadStrings(QStringLiteral("Entwickler"), QStringLiteral("SQL"), lines);
    mmSql->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfmMain::AfterLogin()
{
    // Must come before the actions are updated below, as Available refuses every command with a
    // rights level while this is false.
    loggedIn_ = true;
    if (TdmDB *d = db()) {
        sbPanel[2]->setText(QStringLiteral("Nutzer: %1").arg(d->GetNutzerText(true)));
        // An empty table of municipalities starts its import straight away, without a menu command
        // and without asking for level 3, provided the routine is registered.
        if (d->GemeindeschlLeer() && IsRegistered(TEntry::Gemeindeschluessel))
            Call(TEntry::Gemeindeschluessel);
        // free SQL only for administrators, and only on a developer workstation
        if (pcEntwickler)
            pcEntwickler->setVisible(d->HatRechte(3));
    }
    // The binding made in the constructor dates from before the login, when the mode of the
    // database may not have been known.
    BindProbenModus();
    acMain->UpdateActions();
}

// Runs in the constructor and again after the settings were confirmed, so a changed folder takes
// effect without a restart.
void TfmMain::ApplyPDFDirectory() { ThvsPrint::SetPDFDirectory(kvTools::GetVerzeichnis(1, 10).trimmed()); }

void TfmMain::BindProbenModus()
{
    // Without a database the tour commands are taken, so both pointers are set in every case and
    // can be used below without a test.
    const bool tour = !db() || db()->TourModus;
    boundAuswahl_ = Action(tour ? QStringLiteral("acAuswTour") : QStringLiteral("acAuswLabBatch"));
    boundUebernehmen_ = Action(tour ? QStringLiteral("acTourUebernehmen") : QStringLiteral("acLabBatchUebernehmen"));
    tbProbenBearbeiten->setDefaultAction(boundAuswahl_);
    // Text and picture are copied, not linked, so they have to be set anew at each change of mode.
    // The enabled state is not copied: the function registered in CreateActions reads it from the
    // bound action, which is why the list is updated at the end.
    mProbenUebernehmen->setText(boundUebernehmen_->text());
    mProbenUebernehmen->setIcon(boundUebernehmen_->icon());
    acMain->UpdateActions();
}

void TfmMain::DiscardCachedWindows()
{
    // Called after confirmed settings, after a reorganisation or database check that ended with
    // mrOk, and on closing, so that no window kept from before goes on showing the old state.
    Call(TEntry::FreeInfoLieferant);
    Call(TEntry::FreeListeModule);
}

void TfmMain::keyPressEvent(QKeyEvent *e)
{
    // Escape does not end the program
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Not handed to THvsForm. Escape together with a modifier such as Shift does not match and
        // still reaches the base class.
        e->ignore();
        return;
    }
    THvsForm::keyPressEvent(e);
}

void TfmMain::Execute(const TActionDef &def)
{
    // Checked again at the click, because the enabled state is no newer than the last update of
    // the action list and rights or connection may have changed since.
    if (!Available(def))
        return;
    const QString name = QLatin1String(def.name);
    switch (def.kind) {
    case doPost:
        // The three numbers come straight from the row: acErfLieferant sends WM_ERF_STAMMDATEN
        // with 1 and 0. The receiving side is set up by kvMainMessages::Install.
        kvui::PostMessage(this, def.msg, def.wParam, def.lParam);
        return;
    case doEntry:
        Call(def.entry, def.wParam, def.lParam);
        return;
    case doOwn:
        break;
    }
    if (name == QLatin1String("acBeenden")) {
        close();
    } else if (name == QLatin1String("acTourNeue")) {
        const qintptr id = Call(TEntry::TourNeue);
        // Zero or a negative result means there is no new tour to open. Otherwise the id goes to
        // the window of the working mode: TourBearb with 0 in tour mode, Laborwerte with 2 in the
        // other mode or without a connection.
        if (id > 0) {
            if (db() && db()->TourModus)
                Call(TEntry::TourBearb, id, 0);
            else
                Call(TEntry::Laborwerte, id, 2);
        }
    } else if (name == QLatin1String("acEinstellungen")) {
        // Nothing happens unless the dialog was confirmed. The settings must be reloaded before
        // BindProbenModus, which reads TourModus; in the reverse order the button would keep the
        // previous mode.
        if (Call(TEntry::Einstellungen) == mrOk) {
            DiscardCachedWindows();
            if (db())
                db()->LoadEinstellungen(true);
            ApplyPDFDirectory();
            BindProbenModus();
        }
    } else if (name == QLatin1String("acReorganisation") || name == QLatin1String("acDB_Pruefen")) {
        if (Call(def.entry) == mrOk)
            DiscardCachedWindows();
    } else if (name == QLatin1String("acRuecksicherung")) {
        Ruecksicherung();
    } else if (name == QLatin1String("acPasswort")) {
        fm_Passwort::Execute(true);
    } else if (name == QLatin1String("acOnlineUpdate")) {
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        // What counts is that the file exists, not what is in it. For a program /opt/kv/korvanel
        // the file would be /opt/kv/korvanel.Erprober; completeBaseName drops the last suffix, so
        // korvanel.exe leads to the same name.
        const bool erprober = QFileInfo::exists(exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() +
                                                QStringLiteral(".Erprober"));
        if (hvsOnlineUpdate::Execute(QStringLiteral("Update Korvanel"), QStringLiteral("korvanel"), erprober,
                                     QStringLiteral("update.log"), QStringLiteral("update.exe"),
                                     QStringLiteral("onlineupdate"))) {
            HVS_Str::ShowInfo(QStringLiteral("Das Programm wird jetzt beendet und das Update installiert"));
            close();
        }
    } else if (name == QLatin1String("acAbout")) {
        hvs_tools::ShowFormModal<TfmAbout>();
    }
}

void TfmMain::Ruecksicherung()
{
    const QString program = fm_main::RestoreProgram();
    const QFileInfo fi(program);
    // Tested before the question, so the user is not asked to end the program for a restore that
    // cannot start.
    if (!fi.isFile() || !fi.isExecutable()) {
        HVS_Str::ShowError(QStringLiteral("Das Programm zur Datenrücksicherung ist nicht installiert !"));
        return;
    }
    if (!HVS_Str::YesNoQuestion(
            QStringLiteral("Wollen Sie wirklich das Programm beenden und eine Datenrücksicherung durchführen ?"), true))
        return;
    // Filled in after both checks, so a non-empty list means the restore was confirmed. The
    // program itself comes first, then its arguments, whose order the restore program depends on:
    // configuration file, backup folder, archive pattern, backup file and this executable. The
    // list is built before close(), while the connection can still name its configuration file.
    // Starting it is left to whoever reads RestoreCommand at the program's end.
    restoreArgv_ = {program, db() ? db()->db.ConfigFile().ConfigFile() : QStringLiteral("Korvanel.ibconf"), fm_main::BackupFolder(),
                    QStringLiteral("Korvanel_????????.zip"), QStringLiteral("Korvanel.fbk"),
                    QCoreApplication::applicationFilePath()};
    close();
}

void TfmMain::SqlAusfuehren()
{
    TdmDB *d = db();
    if (!d || !mmSql)
        return;
    // The lambda captures by reference, d included, so it has to be finished before this method
    // returns.
    hvs_dbtools::RunWithWaitForm([&] {
        // Made at the first run and kept for the later ones.
        if (!trSQL_)
            trSQL_ = std::make_unique<kv::fb::Transaction>(d->db, this, QStringLiteral("trSQL"));
        // The transaction stays open after a run, so the changes of one run are committed when the
        // next one starts. To undo a change, commit must not have happened yet: pressing the
        // button again makes it final.
        trSQL_->commitIfActive();
        trSQL_->start();
        QStringList lines = mmSql->toPlainText().split(QLatin1Char('\n'));
        QElapsedTimer timer;
        timer.start();
        if (lines.size() > 1 && lines.first().trimmed().toLower().startsWith(QLatin1String("execute procedure"))) {
            kv::fb::Statement exec(d->db, *trSQL_, lines.first());
            exec.execute();
            lines.removeFirst();
        }
        kv::fb::Statement q(d->db, *trSQL_, lines.join(QLatin1Char('\n')));
        q.execute();
        // The grid is emptied after execute, so a statement that raises an error leaves the
        // previous result on show.
        grSql->clear();
        // clear() removes the contents but keeps the row count; without this the new rows would be
        // added below the empty old ones.
        grSql->setRowCount(0);
        const int cols = q.columnCount();
        grSql->setColumnCount(cols);
        QStringList headers;
        for (int c = 0; c < cols; ++c)
            headers << q.column(c).name;
        grSql->setHorizontalHeaderLabels(headers);
        while (q.next()) {
            // The current count is the index of the next free row: 0 for the first record, 1 for
            // the second.
            const int row = grSql->rowCount();
            grSql->insertRow(row);
            for (int c = 0; c < cols; ++c)
                grSql->setItem(row, c, new QTableWidgetItem(q.field(c).isNull() ? QString() : q.field(c).asString()));
        }
        q.close();
        // The time covers the procedure, the query and the filling of the grid, but not the start
        // of the transaction.
        laZeit->setText(QStringLiteral("%1 ms").arg(timer.elapsed()));
        // Stored after success alone, and taken from the editor instead of lines, which may have
        // lost its first line above.
        Hvs_ini::IniFile().WriteStrings(QStringLiteral("Entwickler"), QStringLiteral("SQL"),
                                        mmSql->toPlainText().split(QLatin1Char('\n')));
    });
}

namespace fm_main {

QString RestoreProgram()
{
    // Read anew at each call, so a changed setting counts at once. The path is returned untested;
    // Ruecksicherung checks that it is an executable file.
    return Hvs_ini::IniFile().ReadString(QStringLiteral("Datensicherung"), QStringLiteral("Ruecksicherungsprogramm"),
                                         QCoreApplication::applicationDirPath() + QStringLiteral("/hvsKV_Restore"));
}

QString BackupFolder()
{
    // Ruecksicherung hands this folder to the restore program as its second argument, after the
    // configuration file.
    return kvTools::ReadFolderSetting(Hvs_ini::IniFile(), QStringLiteral("Datensicherung"), QStringLiteral("Verzeichnis"),
                                      kvTools::DatensicherungStandard());
}

} // namespace fm_main
