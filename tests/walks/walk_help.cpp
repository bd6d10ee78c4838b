// F1 in every window that has a help page, as a person opens the window: from the menu, from
// another window, or from a page of the settings dialog; the page opened is the window's own.
#include "walk_look.h"

#include "database/dm/dm_DB.h"
#include "database/tools/ui/hvsFIBDBInfoFrame.h"
#include "database/tools/ui/hvsTransactionView.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvs_dbtoolsForm.h"
#include "lab/tours/ui/fm_ProbenZuordnen.h"
#include "platform/core/kv_datetime.h"
#include "platform/fb/kv_fb_transaction.h"
#include "shell/addresses/ui/fm_AuswMolkerei.h"
#include "shell/addresses/ui/fm_ErfMolkWechsel.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/ui/fm_main.h"
#include "shell/ui/kvWebHelp.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QUrlQuery>

using namespace walk;
using kvWindowMessages::TEntry;

// named: the walks are compiled as one unit
namespace help_walk {

// Presses F1 in the program's windows and compares the help page asked for with the page expected
// there. Installing the help with an opener of the fixture's own keeps each request in pages_: the
// opener takes the "seite" value from the URL and opens nothing. The walks bring a window up, f1()
// presses the key where the keyboard is and returns what was added to pages_, and the walk then
// closes the window before the next one. Walk bodies run beside the window thread, so pages_ and
// the widgets are read through w.Gui.
class HelpWalk : public WalkTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(WalkTest);
        kvWebHelp::Install();
        kvWebHelp::SetOpener([this](const QUrl &url) { pages_ << QUrlQuery(url).queryItemValue(QStringLiteral("seite")); });
    }
    void TearDown() override
    {
        // The opener holds a pointer to this fixture, so it goes before the base tears down; an F1
        // handled later would otherwise write into a list that no longer exists.
        kvWebHelp::SetOpener(nullptr);
        WalkTest::TearDown();
    }
    // A dairy with a supplier rated in May 2024, a finished tour of one sample and a laboratory
    // file of one sample.
    void tourAndFile()
    {
        // Each row comes after the rows whose IDs it carries. The walks rely on these numbers:
        // 3013 is the dairy, 4013 the supplier, 5013 the link between them with supplier number
        // 113, 9213 the tour as well as its truck and its sample, 9313 the laboratory file and its
        // sample.
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(3013,'Molkerei 13','Meierei Nord','Husum',0)"));
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(3013,13,1,'2020-01-01',0)"));
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(4013,'Hof 13','Hof Ahrens','Bredstedt',0)"));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(4013,'2020-01-01',3013,0)"));
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) "
                            "values(5013,3013,4013,113,'2020-01-01',1,0)"));
        exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9213,'TW13',0)"));
        exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,FAHRER,FAHRZEUG,JOB) values(9213,9213,13,2,3013,7,3,0)"));
        exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,JOB) "
                            "values(9213,5013,0,'2024-05-03 06:30',1,9213,1,1000,0)"));
        exec(QStringLiteral("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,N_ZZ,N_KZ,BEW_STATUS,JOB) values(7213,'2024-05-01',5013,0,0,1,0)"));
        exec(QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) values(9313,'LAB13','2024-05-04',1,0)"));
        exec(QStringLiteral("insert into KV_BATCHPROBE(ID,BATCHLAB,STATUS,BARCODE,PNR_LAB,JOB) values(9313,9313,0,4711,1,0)"));
    }
    QString lastPage(Walker &w)
    {
        return w.Gui([this] { return pages_.isEmpty() ? QString() : pages_.last(); });
    }
    // F1 where the keyboard is now: the page opened, "" when none.
    QString f1(Walker &w)
    {
        // The count is taken before the key, so a window that opens no page gives "" and not the
        // page of the window before it. It also tells apart two equal pages in a row: with 6 pages
        // before and 7 after, the seventh is returned even if it has the same name as the sixth.
        const qsizetype before = w.Gui([this] { return pages_.size(); });
        w.Key(Qt::Key_F1);
        w.Settle(60);
        return w.Gui([this, before] { return pages_.size() > before ? pages_.last() : QString(); });
    }
    QStringList pages_;
};

// The window the act opened: the modal window on top once it is another than before, loaded.
QPointer<QWidget> opened(Walker &w, QWidget *before)
{
    // A window counts only once the focus widget lies inside it, because F1 goes to the focus
    // widget and would otherwise reach the wrong window or none. Message boxes, book forms and the
    // main window, known by its title "Korvanel", are passed over while waiting, so the wait goes
    // on until the act's own window is up.
    QPointer<QWidget> win;
    w.WaitUntil([&] {
        win = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        return win && win != before && win->isVisible() && !ShownBox() && !qobject_cast<TBookForm *>(win.data()) &&
               win->windowTitle() != QStringLiteral("Korvanel") && QApplication::focusWidget() &&
               win->isAncestorOf(QApplication::focusWidget());
    }, 8000);
    // If the window from before is still the one on top when the time is up, the result is null,
    // which the callers report as no window.
    return win != before ? win : QPointer<QWidget>();
}

// Each case is posted, its window awaited, F1 pressed and the page compared; a few windows then
// open dialogs of their own, which go through the same steps. Mismatches are gathered in one list
// and checked at the end, so a wrong page in one window does not hide those in the windows after
// it.
TEST_P(HelpWalk, F1OpensTheHelpPageOfEveryWindow)
{
    tourAndFile();
    // The messages take plain integers, so dates travel as day numbers. The first is the day of
    // the sample, 3 May 2024; the second is the first of that month, the date under which the
    // rating was inserted.
    const qintptr day = kv::TDateTime::fromDate(QDate(2024, 5, 3)).days();
    const qintptr may = kv::TDateTime::fromDate(QDate(2024, 5, 1)).days();
    struct Case {
        // A function and not a message number, since three of the windows are opened by a direct
        // Execute call. The keyword is compared letter for letter, capitals and spaces included,
        // and further down it also decides which extra dialogs are tried.
        std::function<void()> open;
        const char *keyword;
    };
    // Only builds the call: the message and its two arguments are copied into the closure, and
    // nothing opens until the walk posts it.
    auto entry = [](TEntry e, qintptr wp = 0, qintptr lp = 0) { return [=] { kvWindowMessages::Call(e, wp, lp); }; };
    // Some entries stand here twice because their arguments matter: ErfUErgebnisGr for tour 9213
    // must give "Tour_Korrektur" with 1 and "Tour_Erfassung_Hemmstoff" with 5, and AdisExport has
    // one page for 0 and another for 3. TourBearb must give the same page with 1 and with 0.
    const Case cases[] = {
        {entry(TEntry::ErfMolkerei), "stammdaten_molkerei"},
        {entry(TEntry::ErfLieferant), "stammdaten_lieferant"},
        {entry(TEntry::ErfIEmpf), "stammdaten_informationsempfaenger"},
        {entry(TEntry::InfoLieferant, 5013, day), "lieferant_info"},
        {entry(TEntry::AuswTour, 1), "tour_auswaehlen"},
        {entry(TEntry::AuswLabBatch, 1), "labordatei auswaehlen"},
        {entry(TEntry::TourBearb, 9213, 1), "tour_bearbeiten"},
        {entry(TEntry::TourBearb, 9213, 0), "tour_bearbeiten"},
        {entry(TEntry::InfoTour, 9213), "Tour_Info"},
        {entry(TEntry::Laborwerte, 9313, 1), "labordatei_bearbeiten"},
        {entry(TEntry::InfoLabBatch, 9313, 1), "Labordatei_Info"},
        {entry(TEntry::ErfUErgebnisGr, 9213, 1), "Tour_Korrektur"},
        {entry(TEntry::ErfUErgebnisGr, 9213, 5), "Tour_Erfassung_Hemmstoff"},
        {entry(TEntry::ProbenUebernehmen, 1), "proben_uebernehmen"},
        {entry(TEntry::BewStatus, 5013, may), "notifizierung_bearbeiten"},
        {entry(TEntry::AuswLieferant), "auswahl_lieferant"},
        {[] { fm_AuswMolkerei::Execute(); }, "auswahl_molkerei"},
        {entry(TEntry::AuswLieferantMonat), "lieferanten_auswaehlen"},
        {[] { fm_ErfMolkWechsel::Execute(dmDB->tr, 5013); }, "molkereiwechsel"},
        {[] { fm_ProbenZuordnen::Execute(9213, 9313, true, nullptr); }, "proben_zuordnen"},
        {entry(TEntry::Tankwagen), "tankwagendaten_uebernehmen"},
        {entry(TEntry::Labor), "labordaten_uebernehmen"},
        {entry(TEntry::AdisImport), "import_Adis_Datei"},
        {entry(TEntry::AdisExport, 0), "export_adis-datei"},
        {entry(TEntry::AdisExport, 3), "abrechnung_nachrichtenversand"},
        {entry(TEntry::TourNeue), "neue_Tour"},
        {entry(TEntry::EditUErgebnis), "u_ergebnisse"},
        {entry(TEntry::ErfArtikel), "artikelverwaltung"},
        {entry(TEntry::Nutzer), "nutzerverwaltung"},
        {entry(TEntry::ProbenBereinigen), "tour_labordaten_bereinigen"},
        {entry(TEntry::Reorganisation), "reorganisation"},
        {entry(TEntry::Datensicherung), "datensicherung"},
        {entry(TEntry::Gemeindeschluessel), "gemeindeverzeichnis_importieren"},
        {entry(TEntry::Molkereifusion), "molkereifusion"},
    };
    QStringList missed;
    Run([&](Walker &w) {
        for (const Case &c : cases) {
            const QString keyword = QString::fromUtf8(c.keyword);
            // Posted and not run through Gui, which waits for a result: an opener that runs a
            // modal dialog does not return until that dialog is closed, and the walk has to go on
            // while it is open.
            w.Post(c.open);
            const QPointer<QWidget> win = opened(w, nullptr);
            if (win.isNull()) {
                missed << QStringLiteral("%1: no window (%2)").arg(keyword, w.Gui([] {
                    return ShownBox() ? ShownBox()->text() : QStringLiteral("nothing shown");
                }));
                // Closes what came up instead of the window, so that it does not stand in the way
                // of the next case. Three tries are the limit, so a box that ignores Escape cannot
                // hold the walk here for good.
                for (int i = 0; i < 3 && w.Gui([] { return ShownBox() != nullptr; }); ++i)
                    w.Escape();
                continue;
            }
            if (const QString page = f1(w); page != keyword)
                missed << QStringLiteral("%1 in \"%2\": \"%3\"").arg(keyword, w.Gui([win] { return win ? win->windowTitle() : QString(); }), page);

            // the dialogs these windows open, by what a person does there (false: nothing to do it on)
            const auto title = [&w](QPointer<QWidget> of) { return w.Gui([of] { return of ? of->windowTitle() : QString(); }); };
            // Runs one dialog from start to end: the act opens it, F1 is compared, and it is
            // closed again, so the next one starts from the same parent window. The parent is
            // passed to opened() as the window before; without that it would itself be taken for
            // the dialog. Failures go to the list and the walk carries on.
            auto dialog = [&](const QString &expected, const std::function<bool()> &act) {
                if (!act()) {
                    missed << QStringLiteral("%1: nothing in \"%2\" opens it").arg(expected, title(win));
                    return;
                }
                const QPointer<QWidget> d = opened(w, win);
                if (d.isNull()) {
                    missed << QStringLiteral("%1: no window (%2)").arg(expected, w.Gui([] {
                        return ShownBox() ? ShownBox()->text() : QStringLiteral("nothing shown");
                    }));
                    for (int i = 0; i < 3 && w.Gui([] { return ShownBox() != nullptr; }); ++i)
                        w.Escape();
                    return;
                }
                if (const QString page = f1(w); page != expected)
                    missed << QStringLiteral("%1 in \"%2\": \"%3\"").arg(expected, title(d), page);
                closeWindow(w, d);
            };
            const auto button = [&](const QString &caption) {
                // The caption is copied into the returned closure because the parameter may refer
                // to a temporary that is gone by the time the click is made.
                return [&w, win, caption] { return w.Click([win, caption] { return ButtonRect(win, caption); }); };
            };
            if (keyword == QLatin1String("stammdaten_molkerei"))
                dialog(QStringLiteral("neue_adresse"), button(QStringLiteral("Neu")));
            if (keyword == QLatin1String("nutzerverwaltung"))
                dialog(QStringLiteral("neuer_nutzer"), button(QStringLiteral("neuer Nutzer")));
            // Two cases carry this keyword, so the title decides in which window the three dialogs
            // are tried.
            if (keyword == QLatin1String("tour_bearbeiten") && title(win).startsWith(QStringLiteral("Tour bearbeiten"))) {
                // the sample from the tool bar, the tour's sampling day from the "..." beside it, a
                // mark by its key with the cursor on the sample's supplier
                dialog(QStringLiteral("probe_bearbeiten"), [&w, win] { return w.Click([win] { return toolRect(win, QStringLiteral("Probe bearbeiten")); }); });
                dialog(QStringLiteral("auswahl_datum"), [&w, win] {
                    return w.Click([win] { return hintRect(win, QStringLiteral("Auswahl P-Datum für gesamte Tour")); });
                });
                dialog(QStringLiteral("bearbeitungskennzeichen_setzen"), [&w, win] {
                    // Row 0 is the tour's one sample. The key is sent only after the cell took the
                    // click, since the mark applies to where the cursor stands.
                    if (!w.Click([win] { return cellInSight(Need(gridOf(win, "vTour"), "the tour grid"), 0, QStringLiteral("LIEFERANT")); }))
                        return false;
                    w.Key(Qt::Key_6, Qt::ControlModifier, QStringLiteral("6"));
                    return true;
                });
            }
            if (keyword == QLatin1String("u_ergebnisse"))
                dialog(QStringLiteral("u_ergebnis_bearbeiten"), [&w, win] {
                    // the supplier and month typed, then a new result
                    for (const auto &[field, text] : {std::pair{QStringLiteral("Lieferant"), QStringLiteral("113")},
                                                      std::pair{QStringLiteral("Monat"), QStringLiteral("05/24")}}) {
                        // A field that is not found gives an empty rectangle, so the click fails
                        // and the dialog is reported as not to be opened. 113 and 05/24 match the
                        // supplier number and the sample's month inserted at the start; Tab leaves
                        // each field after its text.
                        if (!w.Click([win, field] { QWidget *f = FieldOf(win, field); return f ? ScreenRect(f) : QRect(); }))
                            return false;
                        retype(w, text);
                        w.Tab();
                    }
                    // The button is awaited before the click, as it need not be visible the moment
                    // the month has been left.
                    return w.WaitUntil([win] { return !ButtonRect(win, QStringLiteral("neues U-Ergebnis")).isEmpty(); }, 3000) &&
                           w.Click([win] { return ButtonRect(win, QStringLiteral("neues U-Ergebnis")); });
                });
            // The next case calls opened() with no window before, which accepts any fitting
            // window; one left open here would be taken for the next case's and give the wrong
            // page.
            closeWindow(w, win);
        }
    });
    EXPECT_TRUE(missed.isEmpty()) << "F1 without the window's page:\n" << missed.join(QLatin1Char('\n')).toStdString();
}

// The program as it starts: the login's page, the main window's once logged in, and the dialogs
// its menus open by keys ("Organisation" > "Paßwort ändern", "Über...").
TEST_P(HelpWalk, F1FromTheLoginOnGivesTheMainWindowsPages)
{
    // the first start: no user remembered
    ThvsIniFile &ini = Hvs_ini::IniFile();
    // The remembered user is kept and put back at the end, since the walk needs an empty one to
    // get the login. This must happen before the main window is made. A failed ASSERT in the walk
    // returns from its lambda only, so the lines that restore the values are still reached.
    const QString signum = ini.ReadString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QString());
    const int hash = ini.ReadInteger(QStringLiteral("Nutzer"), QStringLiteral("Passwort"), 0);
    ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QString());
    ini.WriteInteger(QStringLiteral("Nutzer"), QStringLiteral("Passwort"), 0);
    auto main = std::make_unique<TfmMain>();
    main->show();
    TfmMain *m = main.get();
    Run([&](Walker &w) {
        ASSERT_NE(TopWindow(w, QStringLiteral("Anmeldung"), 10000), nullptr) << "the login at the start: " << whereAmI();
        EXPECT_EQ(f1(w), QStringLiteral("anmeldung"));
        ASSERT_TRUE(LogInByKeys(w, QStringLiteral("ADM"), QStringLiteral("korvanel")));
        // the first start asks for the municipality directory: not now
        if (TopWindow(w, QStringLiteral("Gemeindeverzeichnis importieren"), 3000))
            w.Escape();
        ASSERT_TRUE(w.WaitUntil([m] { return QApplication::activeWindow() == m && !QApplication::activeModalWidget(); }, 5000))
            << "logged in: " << whereAmI();
        EXPECT_EQ(f1(w), QStringLiteral("korvanel"));

        // The menu is opened with Alt and the entry chosen with the bare letter. Escape then
        // leaves the dialog with the password unchanged.
        w.Alt('o');
        w.Press(Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
        ASSERT_NE(TopWindow(w, QStringLiteral("Paßwort ändern")), nullptr) << whereAmI();
        EXPECT_EQ(f1(w), QStringLiteral("passwort_aendern"));
        w.Escape();
        ASSERT_TRUE(w.WaitUntil([m] { return QApplication::activeWindow() == m && !QApplication::activeModalWidget(); }, 3000)) << whereAmI();

        w.Press(Qt::Key_Udiaeresis, Qt::AltModifier, QStringLiteral("ü"));
        ASSERT_NE(TopWindow(w, QStringLiteral("Über ...")), nullptr) << whereAmI();
        EXPECT_EQ(f1(w), QStringLiteral("ueber"));
        w.Return();
        EXPECT_TRUE(w.WaitUntil([m] { return QApplication::activeWindow() == m && !QApplication::activeModalWidget(); }, 3000)) << whereAmI();
        // Hidden, not closed: hiding sends no close event, so nothing the window does on closing
        // runs here.
        w.Gui([m] { m->hide(); });
    });
    // The window goes before the two values are written back, so anything it stores on its way out
    // is overwritten by them.
    main.reset();
    ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), signum);
    ini.WriteInteger(QStringLiteral("Nutzer"), QStringLiteral("Passwort"), hash);
}

// The settings dialog: its own page while the tree has the keyboard, a page's own once the
// keyboard is on that page, and back to the dialog's on a page without one.
TEST_P(HelpWalk, F1InTheSettingsGivesThePageShown)
{
    Reorganise();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::Einstellungen); });
        const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
        ASSERT_FALSE(dlg.isNull()) << "the settings dialog opens";
        struct Page {
            const char *entry;
            // The tree entries to open on the way to the page, outermost first: "Güteklasse" lies
            // under "Schlüssel" and then "Programm". Pages at the top level leave the list empty,
            // and the loop over it does nothing.
            QStringList branches;
            const char *keyword;
        };
        const QStringList keys{QStringLiteral("Schlüssel"), QStringLiteral("Programm")};
        // "Anzeige" is the page without help of its own, so there the dialog's keyword is expected
        // even with the keyboard on the page.
        const Page pages[] = {
            {"Bundesland", {}, "einstellungen_land"},
            {"Verzeichnisse", {}, "einstellungen_verzeichnisse"},
            {"Drucker", {}, "einstellungen_druck"},
            {"Güteklasse", keys, "einstellungen_schluessel"},
            {"Anzeige", {}, "einstellungen"},
        };
        for (const Page &p : pages) {
            const QString text = QString::fromUtf8(p.entry);
            // A branch already open is left alone, as a second click could fold it and hide the
            // entry.
            for (const QString &b : p.branches)
                if (!w.Gui([dlg, b] { QTreeWidgetItem *i = TreeEntry(dlg, b); return i && i->isExpanded(); })) {
                    ASSERT_TRUE(w.Click([dlg, b] { return TreeEntryRect(dlg, b); }, true)) << b.toStdString();
                }
            ASSERT_TRUE(w.Click([dlg, text] { return TreeEntryRect(dlg, text); })) << p.entry;
            // The click only chooses the entry. F1 has to wait until the stack really shows the
            // page the dialog calls current, or the Tab keys below could go to the page before it.
            ASSERT_TRUE(w.WaitUntil([dlg] {
                auto *stack = dlg->findChild<QStackedWidget *>();
                return stack && dlg->Current() && stack->currentWidget() == dlg->Current() && dlg->Current()->isVisible();
            }, 3000)) << p.entry << ": the page is shown";
            w.Settle(100);
            EXPECT_EQ(f1(w), QStringLiteral("einstellungen")) << p.entry << ": the tree has the keyboard";
            // into the page as a person goes: Tab from the tree until the page has the keyboard
            auto onPage = [dlg] { return dlg->Current() && dlg->Current()->isAncestorOf(QApplication::focusWidget()); };
            // Stops at the first Tab that lands inside the page and gives up after eight, so a
            // page that cannot be reached fails the check below instead of looping.
            for (int i = 0; i < 8 && !w.Gui(onPage); ++i)
                w.Key(Qt::Key_Tab);
            ASSERT_TRUE(w.Gui(onPage)) << p.entry << ": Tab reaches the page, not " << focusText().toStdString();
            w.Shot(QStringLiteral("help_") + text);
            EXPECT_EQ(f1(w), QString::fromUtf8(p.keyword)) << p.entry << ": the keyboard is on the page";
            // Back to the tree, so the keyboard is off the page before the next entry is chosen or
            // the dialog closes.
            ASSERT_TRUE(w.Click([dlg, text] { return TreeEntryRect(dlg, text); })) << p.entry;
        }
        closeWindow(w, dlg.data());
    });
}

// ---- the developer pages --------------------------------------------------------------------

// The two pages as the main window places them, in a window of their own: a table's text field
// chosen below "Daten", a select of more rows than a grid takes, and the program's transactions
// by their holders.
TEST_P(HelpWalk, TheDeveloperPagesShowTextFieldsOwnersAndWhereTheyStop)
{
    // Gives the address with ID 1 a known note, which the memo below the grid must show once that
    // row is chosen.
    exec(QStringLiteral("update KV_ADRESSE set NOTIZ='Schlüssel beim Nachbarn' where ID=1"));
    Run([&](Walker &w) {
        QPointer<QWidget> host = w.Gui([] {
            auto *h = new QWidget;
            h->setAttribute(Qt::WA_DeleteOnClose);
            h->setWindowTitle(QStringLiteral("Entwickler"));
            auto *l = new QVBoxLayout(h);
            QWidget *db = kvWindowMessages::CreateFrame(kvWindowMessages::TDeveloperFrame::Datenbank, h);
            QWidget *tr = kvWindowMessages::CreateFrame(kvWindowMessages::TDeveloperFrame::Transaktionen, h);
            // Answers the page's question whether SQL may be run with yes, as the select further
            // down is run from its editor.
            if (auto *f = qobject_cast<ThvsFIBDBInfoFrame *>(db))
                f->SqlAllowed = [] { return true; };
            l->addWidget(db, 3);
            l->addWidget(tr, 1);
            h->resize(1200, 740);
            h->show();
            h->activateWindow();
            return h;
        });
        ASSERT_TRUE(w.WaitUntil([host] { return host && QApplication::activeWindow() == host; }, 3000)) << "the pages are shown";
        auto *frame = Need(w.Gui([host] { return host->findChild<ThvsFIBDBInfoFrame *>(); }), "the page Datenbank");
        auto *view = Need(w.Gui([host] { return host->findChild<ThvsTransactionView *>(); }), "the page Transaktionen");
        ASSERT_TRUE(w.WaitUntil([frame] { return frame->lvTabellen->topLevelItemCount() > 0; }, 3000)) << "the tables";

        // "Daten" of the addresses: the note chosen below the grid, shown for the laboratory's row
        ASSERT_TRUE(w.Click([frame] { return ScreenRect(frame->edSuchen); }));
        w.Type(QStringLiteral("KV_ADRESSE"));
        ASSERT_TRUE(w.WaitUntil([frame] { return frame->TableName() == QStringLiteral("KV_ADRESSE"); }, 2000))
            << frame->TableName().toStdString();
        ASSERT_TRUE(ClickTab(w, host, QStringLiteral("Daten")));
        ASSERT_TRUE(w.WaitUntil([frame] { return frame->grDaten->rowCount() > 0; }, 3000));
        ASSERT_TRUE(w.Gui([frame] { return frame->cbTextfeld->isVisible() && frame->cbTextfeld->findText(QStringLiteral("NOTIZ")) >= 0; }))
            << "NOTIZ offered below the grid";
        ASSERT_TRUE(w.Click([frame] { return ScreenRect(frame->cbTextfeld); }));
        ASSERT_TRUE(w.WaitUntil([] { return OpenList() != nullptr; }, 1000)) << "the choice opens";
        ASSERT_TRUE(w.Click([] { return OpenListShows(QStringLiteral("NOTIZ")); })) << OpenListTexts().toStdString();
        // the laboratory's row, by a click on its ID
        ASSERT_TRUE(w.Click([frame] {
            // The column is found by its heading, not its position, and the cell text must be
            // exactly "1", so 13 or 3013 do not match. The row is scrolled into view first,
            // because the rectangle of a hidden row lies outside the viewport and the click would
            // miss it. With no such row the empty rectangle makes the click fail.
            QTableWidget *g = frame->grDaten;
            for (int c = 0; c < g->columnCount(); ++c)
                if (g->horizontalHeaderItem(c)->text() == QStringLiteral("ID"))
                    for (int r = 0; r < g->rowCount(); ++r)
                        if (g->item(r, c) && g->item(r, c)->text() == QStringLiteral("1")) {
                            g->scrollToItem(g->item(r, c));
                            return GlobalRect(g->viewport(), g->visualItemRect(g->item(r, c)));
                        }
            return QRect();
        })) << "the row of ID 1";
        w.Shot(QStringLiteral("dev_textfeld"));
        EXPECT_EQ(w.Gui([frame] { return frame->mmTextfeld->isVisible() ? frame->mmTextfeld->toPlainText() : QStringLiteral("<no memo>"); }),
                  QStringLiteral("Schlüssel beim Nachbarn"));

        // a select of more rows than the grid takes says so
        ASSERT_TRUE(ClickTab(w, host, QStringLiteral("SQL-Editor")));
        ASSERT_TRUE(w.Click([frame] { return ScreenRect(frame->mmSQL); }));
        // Selects whatever the editor holds, so the typed statement replaces it.
        w.Key(Qt::Key_A, Qt::ControlModifier);
        // The table joined with itself gives the square of its row count: 101 types already make
        // 10201 rows, more than the 10000 the grid takes.
        w.Type(QStringLiteral("select a.RDB$TYPE, b.RDB$TYPE from RDB$TYPES a cross join RDB$TYPES b"));
        ASSERT_TRUE(w.Click([frame] { return ScreenRect(frame->btnAusfuehren); })) << "Ausführen";
        ASSERT_TRUE(w.WaitUntil([frame] { return frame->grSQL->rowCount() == hvsFIBDBInfoGrid::MaxRows; }, 10000));
        w.Settle(100);
        w.Shot(QStringLiteral("dev_sql_cut"));
        EXPECT_TRUE(w.Gui([host] {
            // The number is part of the expected text, so a change of MaxRows needs a change here
            // too.
            for (QLabel *l : host->findChildren<QLabel *>())
                if (l->isVisible() && l->text().contains(QStringLiteral("nur die ersten 10000 Zeilen")))
                    return true;
            return false;
        })) << "the grid says it stops at " << hvsFIBDBInfoGrid::MaxRows << " rows";

        // the transactions: the program's own by their holders
        w.Gui([] { dmDB->trJob.start(); });
        // The list is refreshed only after trJob has started, since a list read earlier could not
        // contain it.
        ASSERT_TRUE(w.Click([view] { return ScreenRect(view->tbRefresh); })) << "Refresh";
        w.Settle(100);
        w.Shot(QStringLiteral("dev_transaktionen"));
        // The transaction number ties the row to trJob: the row is looked up by this number, and
        // only then is its owner compared.
        const qint64 own = w.Gui([] { return dmDB->trJob.number(); });
        EXPECT_EQ(w.Gui([view, own] {
                      QTableWidget *g = view->grTrans;
                      // Minus one stands for a column not found. The texts returned on failure
                      // differ, so the message tells a missing column from a missing row, and both
                      // from a row without an owner.
                      int owner = -1, id = -1;
                      for (int c = 0; c < g->columnCount(); ++c) {
                          if (g->horizontalHeaderItem(c)->text() == QStringLiteral("Eigentümer"))
                              owner = c;
                          if (g->horizontalHeaderItem(c)->text() == QStringLiteral("MON$TRANSACTION_ID"))
                              id = c;
                      }
                      if (owner < 0 || id < 0)
                          return QStringLiteral("<no column Eigentümer>");
                      for (int r = 0; r < g->rowCount(); ++r)
                          if (g->item(r, id) && g->item(r, id)->text().toLongLong() == own)
                              return g->item(r, owner) ? g->item(r, owner)->text() : QString();
                      return QStringLiteral("<no row>");
                  }),
                  QStringLiteral("dmDB-->trJob"));
        // Ends the transaction started for this check, so it does not stay open after the walk;
        // closing the host then deletes it together with both pages.
        w.Gui([] { dmDB->trJob.commitIfActive(); });
        w.Gui([host] { host->close(); });
    });
}

INSTANTIATE_TEST_SUITE_P(Embedded, HelpWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace help_walk
