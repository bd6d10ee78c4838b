// A new laboratory as its first user sets it up, by keys alone, from the program's first start:
// the login, the municipality directory, the settings take the laboratory, the analysis value it
// takes over, its federal state's rules and the folders of its files; a dairy and two suppliers are
// made, the tanker file and the cell counter's file are read in, the tour finished and taken over,
// and the month is rated.
#include "walk_look.h"

#include "database/dm/dm_DB.h"
#include "foundation/Hvs_ini.h"
#include "lab_files/files_db.h"
#include "platform/core/kv_ansi.h"
#include "shell/ui/fm_main.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QScopeGuard>

using namespace walk;

// named: the walks are compiled as one unit
namespace newlab_walk {

// Drives the real main window through one laboratory's first days in eight steps, pressing keys
// through the Walker and then comparing windows, fields and database rows with what was typed. The
// steps hand their results on through the database and the folders: the settings saved in steps 2
// to 4 decide how the files are read, the suppliers of step 5 give the barcodes written into them,
// and the month rated last rests on the tour taken over in step 7. They therefore run only in this
// order. The helpers below move the cursor, open menu entries and write the two input files; the
// fixture holds the main window.
class NewLabWalk : public WalkTest {
protected:
    // The main window goes before the base class tears down its part, so the window never outlives
    // what the base set up. This also covers a walk that stopped early and left the window
    // showing.
    void TearDown() override
    {
        main_.reset();
        WalkTest::TearDown();
    }
    // The membership of the supplier number in dairy 12, 0 when none.
    int member(int number)
    {
        // The join pins the number to dairy 12, as a supplier number counts only within its dairy
        // here. The ID is given by the database, so callers look it up afresh instead of assuming
        // a value, and they do so inside w.Gui.
        return count(QStringLiteral("select LM.ID from KV_LIEF_MOLK LM join KV_MOLKEREI M on M.ID=LM.MOLKEREI "
                                    "where M.NUMMER=12 and LM.NUMMER=%1").arg(number));
    }
    // Held by the fixture and not by the test body, so that TearDown decides when it is destroyed;
    // the walk itself works with the raw pointer.
    std::unique_ptr<TfmMain> main_;
};

// The cursor reached the field with the caption by Tab (the fields passed, when not).
testing::AssertionResult tabbedTo(Walker &w, const QString &caption, int most = 25)
{
    // The text tabTo returns serves the failure message alone. Success is judged by asking for the
    // focused caption again, so stopping on a neighbouring field cannot pass.
    const QString passed = tabTo(w, caption, most);
    if (w.Gui([] { return FocusCaption(); }) == caption)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "Tab does not reach " << caption.toStdString() << ": " << passed.toStdString() << " in "
                                       << whereAmI();
}

// Tab until the cursor is in a grid (inside the group box of the object name, when given).
bool tabbedToGrid(Walker &w, const char *box = nullptr, int most = 40)
{
    // Without a box the name is empty, and the parent loop then accepts the focused grid itself on
    // its first turn, whatever surrounds it.
    const QString name = QString::fromLatin1(box ? box : "");
    const auto inGrid = [name] {
        QWidget *f = QApplication::focusWidget();
        // Only the table itself counts: while a cell's editor has the cursor, the focused widget
        // is the editor and the answer is false. There may also be no focused widget at all, for
        // instance between two windows.
        if (!f || !f->inherits("QTableView"))
            return false;
        for (QWidget *p = f; p; p = p->parentWidget())
            if (name.isEmpty() || p->objectName() == name)
                return true;
        return false;
    };
    // The place is tested before each Tab, so a cursor already in the right grid stays where it is
    // and no key is pressed.
    for (int i = 0; i < most && !w.Gui(inGrid); ++i)
        w.Tab();
    // Asked once more because the loop may end on its last permitted Tab, whose landing place has
    // not been tested yet.
    return w.Gui(inGrid);
}

// Alt+S presses "&Speichern" of the settings at once, on whatever page and tab: no tab or field
// of a page takes the same letter.
void saveSettings(Walker &w)
{
    w.Alt('s');
    // the dialog closes a moment later: no key meanwhile (a box that stops it is caught below)
    w.WaitUntil([] {
        // A message box in front has another title than the settings, so it ends the wait at once
        // instead of using up the three seconds. The outcome of the wait is not used: a dialog
        // that stays open shows up in the caller's backAtMain.
        QWidget *m = QApplication::activeModalWidget();
        return !m || m->windowTitle() != QStringLiteral("Einstellungen");
    }, 3000);
    NoMessage(w, "Speichern");
}

// Both conditions are needed: a modal dialog may already be open while the main window is still
// the active one, and the next menu key would then go astray.
bool backAtMain(Walker &w, TfmMain *m, int ms = 5000)
{
    return w.WaitUntil([m] { return QApplication::activeWindow() == m && !QApplication::activeModalWidget(); }, ms);
}

// A menu entry by keys: Alt and the menu's letter, the arrows to a sub-menu, the entry's letter.
void menu(Walker &w, char letter, std::initializer_list<int> keys)
{
    w.Alt(letter);
    // Qt's codes for the letter keys equal the capital letters' character codes, so Qt::Key_E
    // (0x45) yields the text "e". Other keys, such as the arrows, are sent without text.
    for (int key : keys)
        w.Press(key, Qt::NoModifier, key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key)).toLower() : QString());
}

// The tanker file of the new laboratory's dairy 12: tour 1 of `day` with a sample of each of its
// suppliers, by the barcodes; and the cell counter's ZZ file of the next day with the values of
// `cells`, the barcodes with the analyser's check digits where the laboratory reads them.
void writeFiles(const QString &tw, const QString &zz, const QDate &day, bool checkDigits, const QList<std::pair<int, int>> &cells)
{
    QByteArray tanker = kv::toAnsi(kvtest::makHeader(1, 1, 1, 12, day, QStringLiteral("0500"))) + "\r\n";
    // The analyser's date is the tour's day plus one, counted across the end of a month: a tour on
    // 31 January gives a header beginning with 0102, followed by the year's two digits.
    QByteArray lab = kvtest::labHeader1(QByteArray(), day.addDays(1).toString(QStringLiteral("ddMMyy")).toLatin1(), "#06");
    int pnr = 0;
    // Inside this loop zz is the cell count and hides the parameter of the same name; the folder
    // zz is meant again only after the loop.
    for (const auto &[supplier, zz] : cells) {
        // The supplier number must have three digits, as the check digits below are summed over
        // exactly eight: supplier 345 gives 12000345.
        const QByteArray barcode = "12000" + QByteArray::number(supplier);
        // pnr is still the count of suppliers before this one, as it is raised only in the lab
        // record below. The first sample thus gets 0510 and 1000, the second 0520 and 1100.
        tanker += kv::toAnsi(kvtest::makSample(supplier, QStringLiteral("05%1").arg(10 + pnr * 10), QString::fromLatin1(barcode), 40, 1000 + 100 * pnr)) +
                  "\r\n";
        // The check digits are the sum of the barcode's four pairs, cut to two places and padded
        // with a zero. For 12000345 that is 12 + 00 + 03 + 45 = 60, so the file carries
        // 1200034560; for supplier 346 the sum is 61.
        int sum = 0;
        for (int i = 0; i < 8; i += 2)
            sum += barcode.mid(i, 2).toInt();
        // The sample number is raised here, so the lab file counts from 1 while the tanker line
        // above counted from 0. The two files are matched by the barcode, which both carry.
        lab += kvtest::labRec("#F3", QByteArray::number(++pnr)) +
               kvtest::labRec("#69", checkDigits ? barcode + QByteArray::number(sum % 100).rightJustified(2, '0') : barcode) +
               kvtest::labRec("#06", QByteArray::number(zz));
    }
    for (const auto &[path, bytes] : {std::pair{QDir(tw).filePath(QStringLiteral("TW12.DAT")), tanker},
                                      std::pair{QDir(zz).filePath(QStringLiteral("ZZ12.DAT")), lab}}) {
        // Opened without text mode, so the bytes and their CR LF ends reach the disk unchanged.
        // The file closes at the end of each turn and is complete before the program reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }
}

// Every step stands in its own block with a SCOPED_TRACE, so a failure inside a helper still names
// the step it belongs to.
TEST_P(NewLabWalk, ANewLaboratoryIsSetUpAndRatedByKeysAlone)
{
    Reorganise();
    // Holds the municipality directory and all three folders of the files. It lives until the test
    // body ends and then removes itself with everything the program archived into it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The inner block closes the file, and so writes it out, before the program is asked to
        // read it.
        QFile f(dir.filePath(QStringLiteral("Gemeindeverzeichnis.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Three rows of federal states under the header, which is why step 1 counts three. Only
        // one of the names begins with S, the letter typed for the laboratory's state in step 2.
        f.write("Satzart,Textkennzeichen,Land,RB,Kreis,VB,Gem,Name\r\n"
                "10,,01,,,,,Schleswig-Holstein\r\n10,,03,,,,,Niedersachsen\r\n10,,09,,,,,Bayern\r\n");
    }
    const QString tw = dir.filePath(QStringLiteral("tankwagen")), zz = dir.filePath(QStringLiteral("zz")),
                  archiv = dir.filePath(QStringLiteral("archiv"));
    // Opening a file for writing does not create its folder, so these must exist before writeFiles
    // runs.
    for (const QString &d : {tw, zz, archiv})
        ASSERT_TRUE(QDir().mkpath(d));
    // the samples of yesterday, examined today: the month rated is theirs
    const QDate today = QDate::currentDate(), day = today.addDays(-1);
    // Taken from the samples' day and not from today, and worked out once, so a run that passes
    // midnight keeps rating the month its files were written for.
    const QString month = day.toString(QStringLiteral("MM/yy"));
    // One table feeds the typed master data, the contents of both files and the expected values.
    // The two cell counts differ on purpose of the check: a value credited to the wrong supplier
    // cannot pass.
    const struct {
        int number;
        const char *name;
        int cells;
    } suppliers[] = {{345, "Hof Janssen", 180}, {346, "Hof Petersen", 420}};
    // each supplier's cell count as the select of its membership (%1) finds it
    const auto expectCells = [&](Walker &w, const QString &select, const char *what) {
        // The select comes with %1 open, and each supplier's membership ID is filled in at the
        // time of the call, since the rows do not exist until step 5.
        for (const auto &s : suppliers)
            EXPECT_EQ(w.Gui([&] { return count(select.arg(member(s.number))); }), s.cells) << s.name << ": " << what;
    };
    // the program's first start on this workstation: nobody remembered
    ThvsIniFile &ini = Hvs_ini::IniFile();
    // Read before the two writes below, as afterwards the workstation's own values would be gone.
    const QString signum = ini.ReadString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QString());
    const int hash = ini.ReadInteger(QStringLiteral("Nutzer"), QStringLiteral("Passwort"), 0);
    ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QString());
    ini.WriteInteger(QStringLiteral("Nutzer"), QStringLiteral("Passwort"), 0);
    // Runs on every way out of the test body, an ASSERT that returns early included. Without it
    // the next start on this workstation would find nobody remembered.
    const auto restore = qScopeGuard([&] {
        ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), signum);
        ini.WriteInteger(QStringLiteral("Nutzer"), QStringLiteral("Passwort"), hash);
    });
    // Created only after the remembered user is blanked, so that the start meets the login instead
    // of a known user.
    main_ = std::make_unique<TfmMain>();
    TfmMain *m = main_.get();
    m->show();
    // An ASSERT in here returns from this lambda and so ends the whole walk, right for a window or
    // row that later keys depend on. An EXPECT notes the failure and lets the walk go on.
    Run([&](Walker &w) {
        {
            SCOPED_TRACE("1: the first start, the login and the municipality directory");
            ASSERT_TRUE(LogInByKeys(w, QStringLiteral("ADM"), QStringLiteral("korvanel"))) << "the login at the start: " << whereAmI();
            QWidget *gv = TopWindow(w, QStringLiteral("Gemeindeverzeichnis importieren"));
            ASSERT_NE(gv, nullptr) << "the first start asks for the municipality directory: " << whereAmI();
            EXPECT_EQ(w.Gui([] { return dmDB->GetNutzerText(true); }), QStringLiteral("ADM")) << "logged in";
            w.Settle(100);
            // The folder is typed, not the file: the program finds the CSV in it by itself.
            retype(w, dir.path());
            w.Return();
            NoMessage(w, "the directory");
            ASSERT_TRUE(backAtMain(w, m)) << "the directory is read: " << whereAmI();
            EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_GEMEINDESCHL where TYP=1")); }), 3);
        }
        {
            SCOPED_TRACE("2: the laboratory, its state and the analysis value it takes over");
            menu(w, 'o', {Qt::Key_E});
            QWidget *st = TopWindow(w, QStringLiteral("Einstellungen"));
            ASSERT_NE(st, nullptr) << "Einstellungen by keys: " << whereAmI();
            w.Settle(200);
            w.Shot(QStringLiteral("newlab_einstellungen"));
            ASSERT_TRUE(tabbedTo(w, QStringLiteral("Labornummer")));
            retype(w, QStringLiteral("815"));
            w.Tab();
            EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Land")) << whereAmI();
            w.Type(QStringLiteral("S"));
            ASSERT_TRUE(tabbedTo(w, QStringLiteral("Kurzname")));
            w.Type(QStringLiteral("Milchlabor"));
            w.Tab();
            w.Type(QStringLiteral("Firma"));
            w.Tab();
            w.Type(QStringLiteral("Milchlabor Nord GmbH"));
            w.Shot(QStringLiteral("newlab_labor"));
            // the analysis values taken over: "&Datenübernahme", Tab into their grid, Einfg, the kind
            w.Alt('d');
            ASSERT_TRUE(tabbedToGrid(w, "gbAnalysewerte")) << whereAmI();
            w.Key(Qt::Key_Insert);
            w.Type(QStringLiteral("ZZ"));
            w.Tab();
            NoMessage(w, "the kind taken over");
            // "Aktiv": ticked by the space key
            w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            NoMessage(w, "the kind ticked");
            w.Shot(QStringLiteral("newlab_analysewerte"));
            saveSettings(w);
            ASSERT_TRUE(backAtMain(w, m)) << whereAmI();
            // Leaving the dialog does not show that anything was kept, so the typed values are
            // read back from the database. The S typed in the field Land must have become state 1.
            EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select LAND from KV_ADRESSE where ID=1")); }), 1);
            EXPECT_EQ(w.Gui([&] { return scalar(QStringLiteral("select NAME1 from KV_ADRESSE where ID=1")).toString(); }),
                      QStringLiteral("Milchlabor Nord GmbH"));
            // The kind typed as ZZ is stored as ART 5, the number by which all later selects find
            // the cell counts; AKTIV=1 is the tick set by the space key.
            EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_PUEBERN_ART A join KV_PUEBERN P on P.ID=A.PUEBERN "
                                                                 "where P.ADRESSE=1 and A.ART=5 and A.AKTIV=1")); }),
                      1)
                << "the cells are taken over";
        }
        {
            SCOPED_TRACE("3: the state's mean rule and delivery stop");
            menu(w, 'o', {Qt::Key_E});
            ASSERT_NE(TopWindow(w, QStringLiteral("Einstellungen")), nullptr) << whereAmI();
            w.Settle(200);
            // The later keys rely on this: with the cursor in the tree from the start, one Down
            // turns the page without any Tab.
            EXPECT_TRUE(w.Gui([] { return qobject_cast<QTreeWidget *>(QApplication::focusWidget()) != nullptr; })) << "the cursor in the pages' tree: " << whereAmI();
            w.Key(Qt::Key_Down);
            NoMessage(w, "the page Bundesland");
            w.Settle(200);
            w.Shot(QStringLiteral("newlab_bundesland"));
            w.Tab();
            EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Land")) << whereAmI();
            // Nothing is typed here. The page must already show the state saved in step 2, or the
            // rules entered next would belong to another one.
            EXPECT_TRUE(w.Gui([] {
                auto *c = qobject_cast<QComboBox *>(QApplication::focusWidget());
                return c && c->currentText() == QStringLiteral("1 - Schleswig-Holstein");
            })) << "the laboratory's state";
            // into the grid of the mean rules: Einfg makes a row
            ASSERT_TRUE(tabbedToGrid(w, nullptr, 8)) << whereAmI();
            w.Key(Qt::Key_Insert);
            // Of this row the first and last cells are read back after saving, as ART=5 and
            // ANZ_MON=1.
            typeRow(w, {QStringLiteral("ZZ"), QStringLiteral("GE"), QString(), QStringLiteral("1")});
            NoMessage(w, "the mean rule");
            w.Shot(QStringLiteral("newlab_mittelwert"));
            // "&Liefersperre": the stop of the month rated (yesterday's: on the 1st not this one), on the
            // 21st of the next
            w.Alt('l');
            NoMessage(w, "the mean rule kept");
            ASSERT_TRUE(tabbedTo(w, QStringLiteral("Bewertungsmonat")));
            w.Type(day.toString(QStringLiteral("MM/yy")));
            w.Tab();
            // addMonths shortens the day where the next month lacks it, so 31 January gives the
            // end of February and not a day in March. The day is then replaced by the 21st, and
            // December leads into the new year.
            const QDate next = day.addMonths(1);
            w.Type(QDate(next.year(), next.month(), 21).toString(QStringLiteral("dd.MM.yy")));
            ASSERT_TRUE(tabToButton(w, QStringLiteral("Hinzufügen"), 4)) << whereAmI();
            w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            NoMessage(w, "the delivery stop");
            saveSettings(w);
            ASSERT_TRUE(backAtMain(w, m)) << whereAmI();
            EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_BLAND_MW M join KV_BLAND B on B.ID=M.BLAND "
                                                                 "where B.LAND=1 and M.ART=5 and M.ANZ_MON=1")); }),
                      1)
                << "the mean rule of the cells";
            // Counts the whole table, so it also shows that the button added the stop just once
            // and that no other was there before.
            EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_BLAND_LSPERRE")); }), 1) << "the delivery stop";
        }
        {
            SCOPED_TRACE("4: the folders the files come in and are archived to");
            menu(w, 'o', {Qt::Key_E});
            ASSERT_NE(TopWindow(w, QStringLiteral("Einstellungen")), nullptr) << whereAmI();
            w.Settle(200);
            // the tree finds a page by its first letter
            w.Type(QStringLiteral("V"));
            NoMessage(w, "the page Verzeichnisse");
            w.Settle(200);
            // Step 6 depends on these entries: its first page must offer the tanker folder by
            // itself.
            for (const auto &[caption, folder] : {std::pair{QStringLiteral("Tankwagendateien"), tw}, std::pair{QStringLiteral("ZZ-Dateien"), zz},
                                                  std::pair{QStringLiteral("Archivierung Datenübernahme"), archiv}}) {
                ASSERT_TRUE(tabbedTo(w, caption));
                retype(w, folder);
            }
            w.Shot(QStringLiteral("newlab_verzeichnisse"));
            saveSettings(w);
            ASSERT_TRUE(backAtMain(w, m)) << whereAmI();
        }
        {
            SCOPED_TRACE("5: a dairy and its two suppliers");
            // Stammdaten > Molkerei: "Neu", the number, the names, "Übernehmen"
            menu(w, 's', {Qt::Key_M});
            ASSERT_NE(TopWindow(w, QStringLiteral("Stammdaten Molkerei")), nullptr) << whereAmI();
            w.Settle(100);
            ASSERT_TRUE(tabToButton(w, QStringLiteral("Neu"))) << whereAmI();
            w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            ASSERT_NE(TopWindow(w, QStringLiteral("neue Molkerei")), nullptr) << whereAmI();
            w.Type(QStringLiteral("12"));
            w.Return();
            NoMessage(w, "the dairy's number");
            // The cursor reaches the form only after the number is accepted; names typed sooner
            // would land in the wrong place.
            ASSERT_TRUE(w.WaitUntil([] { return FocusCaption() == QStringLiteral("Kurzname"); }, 2000)) << whereAmI();
            w.Type(QStringLiteral("Meierei Nord"));
            ASSERT_TRUE(tabbedTo(w, QStringLiteral("Name"), 3));
            w.Type(QStringLiteral("Meierei Nord eG"));
            w.Shot(QStringLiteral("newlab_molkerei"));
            ASSERT_TRUE(tabToButton(w, QStringLiteral("Übernehmen"))) << whereAmI();
            w.Return();
            NoMessage(w, "Übernehmen the dairy");
            // The result is kept in a variable so that the picture below is taken in either case,
            // before the ASSERT can end the walk.
            const bool kept = w.WaitUntil([&] { return count(QStringLiteral("select count(*) from KV_MOLKEREI where NUMMER=12")) == 1; }, 10000);
            w.Shot(QStringLiteral("newlab_molkerei_uebernommen"));
            ASSERT_TRUE(kept) << "the dairy is kept: " << whereAmI() << "; shown: " << w.OpenedSince(0).toStdString();
            w.Escape();
            NoMessage(w, "closing the dairy");
            ASSERT_TRUE(backAtMain(w, m)) << whereAmI();
            // The dairy has no name of its own in KV_MOLKEREI: its address row carries the same
            // ID, and the short name is looked for there.
            EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_MOLKEREI M join KV_ADRESSE A on A.ID=M.ID "
                                                                 "where M.NUMMER=12 and A.KURZ='Meierei Nord'")); }),
                      1);

            // Stammdaten > Lieferant: the dairy, "Neu", the number, the names; twice
            for (const auto &s : suppliers) {
                const QString number = QString::number(s.number), name = QString::fromUtf8(s.name);
                SCOPED_TRACE(name.toStdString());
                // The window is opened and left again for each supplier, so both passes begin from
                // the same cursor position.
                menu(w, 's', {Qt::Key_L});
                ASSERT_NE(TopWindow(w, QStringLiteral("Stammdaten Lieferant")), nullptr) << whereAmI();
                w.Settle(100);
                // The window opens with the cursor just behind the dairy field, so one step back
                // reaches it.
                w.Key(Qt::Key_Backtab, Qt::ShiftModifier);
                EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Molkerei")) << whereAmI();
                retype(w, QStringLiteral("12"));
                w.Return();
                NoMessage(w, "the supplier's dairy");
                ASSERT_TRUE(tabToButton(w, QStringLiteral("Neu"))) << whereAmI();
                w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                ASSERT_NE(TopWindow(w, QStringLiteral("neuer Lieferant")), nullptr) << whereAmI();
                w.Type(number);
                w.Return();
                NoMessage(w, "the supplier's number");
                ASSERT_TRUE(w.WaitUntil([] { return FocusCaption() == QStringLiteral("Kurzname"); }, 2000)) << whereAmI();
                w.Type(name);
                ASSERT_TRUE(tabbedTo(w, QStringLiteral("Name"), 3));
                w.Type(name);
                w.Shot(QStringLiteral("newlab_lieferant_") + number);
                ASSERT_TRUE(tabToButton(w, QStringLiteral("Übernehmen"))) << whereAmI();
                w.Return();
                NoMessage(w, "Übernehmen the supplier");
                w.Escape();
                NoMessage(w, "closing the supplier");
                ASSERT_TRUE(backAtMain(w, m)) << whereAmI();
                EXPECT_GT(w.Gui([&] { return member(s.number); }), 0) << "the supplier is registered with the dairy";
            }
        }
        // Written this late because the barcodes depend on the laboratory's own setting: check
        // digits are added only where BATCHLAB_BARCODE is 1.
        writeFiles(tw, zz, day, w.Gui([&] { return count(QStringLiteral("select BATCHLAB_BARCODE from KV_LABOR where ID=1")) == 1; }),
                   {{suppliers[0].number, suppliers[0].cells}, {suppliers[1].number, suppliers[1].cells}});
        {
            SCOPED_TRACE("6: the tanker file and the cell counter's file read in");
            // Datei > Datenübernahme > Tank- u. Labordaten
            menu(w, 'd', {Qt::Key_Right, Qt::Key_T});
            ASSERT_NE(TopWindow(w, QStringLiteral("Tankwagendaten übernehmen")), nullptr) << whereAmI();
            w.Settle(100);
            EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Verzeichnis")) << whereAmI();
            EXPECT_EQ(w.Gui([] { return ShownText(QApplication::focusWidget()); }), tw) << "the folder set in the settings";
            retype(w, tw);
            w.Return();
            w.Settle(200);
            w.Shot(QStringLiteral("newlab_tankwagen_dateien"));
            w.Return();
            const QStringList tankerSaid = answerBoxes(w, 1000);
            // the last page says what was taken; Return ends it
            EXPECT_EQ(ImportTaken(w, QStringLiteral("Tankwagendaten übernehmen")),
                      QStringLiteral("1 von 1 Datei übernommen: 1 Tour mit 2 Proben.\nTouren: Tour 1, %1\nDateien: TW12.DAT").arg(day.toString(QStringLiteral("dd.MM.yy"))))
                << whereAmI() << "; said: " << tankerSaid.join(QStringLiteral(" | ")).toStdString();
            w.Return();
            // No menu key is pressed for this window: it follows once the tanker import is ended,
            // and it gets up to 20 seconds to appear.
            QWidget *lab = TopWindow(w, QStringLiteral("Labordaten übernehmen"), 20000);
            ASSERT_NE(lab, nullptr) << "the analyser files follow the tanker file: " << whereAmI() << "; said: "
                                    << tankerSaid.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_PROBE P join KV_TOUR T on T.ID=P.TOUR where T.TOUR=1 "
                                                                 "and P.LIEF_MOLK is not null")); }),
                      2)
                << "the tour's samples with their suppliers";
            w.Settle(100);
            // every kind of file comes ticked: "alle auswählen" unticks them, the ZZ files alone ticked
            ASSERT_TRUE(tabToButton(w, QStringLiteral("alle auswählen"), 12)) << whereAmI();
            w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            ASSERT_TRUE(tabToButton(w, QStringLiteral("ZZ-Dateien"), 12)) << whereAmI();
            w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            w.Shot(QStringLiteral("newlab_labordaten"));
            w.Return();
            NoMessage(w, "the ZZ folder");
            w.Settle(200);
            w.Shot(QStringLiteral("newlab_labordaten_dateien"));
            w.Return();
            const QStringList labSaid = answerBoxes(w, 1000);
            EXPECT_EQ(ImportTaken(w, QStringLiteral("Labordaten übernehmen")),
                      QStringLiteral("1 von 1 Datei übernommen: 2 Proben, davon 2 einer Tour zugeordnet.\nDateien: ZZ12.DAT"))
                << whereAmI() << "; said: " << labSaid.join(QStringLiteral(" | ")).toStdString();
            w.Return();
            ASSERT_TRUE(backAtMain(w, m, 20000)) << "every file taken over: " << whereAmI() << "; said: " << labSaid.join(QStringLiteral(" | ")).toStdString();
            // The analyser's file holds barcodes and counts but no membership, so 180 for supplier
            // 345 and 420 for 346 can be found this way only if each barcode met its sample from
            // the tour.
            expectCells(w, QStringLiteral("select W.WERT from KV_PROBE_AWERTE W join KV_PROBE P on P.ID=W.PROBE where W.ART=5 and P.LIEF_MOLK=%1"),
                        "the cell count of the file goes with the tour's sample");
        }
        {
            SCOPED_TRACE("7: the tour finished and taken over");
            // Bearbeiten > Tour: the list, Return on the tour, "Fertig"
            menu(w, 'b', {Qt::Key_T});
            ASSERT_NE(TopWindow(w, QStringLiteral("Tour auswählen")), nullptr) << whereAmI();
            w.Settle(100);
            ASSERT_TRUE(tabbedToGrid(w, nullptr, 12)) << whereAmI();
            // The list holds just the one tour read in, so Return on the current row opens the
            // right one.
            w.Return();
            QWidget *tour = TopWindow(w, QStringLiteral("Tour bearbeiten"));
            ASSERT_NE(tour, nullptr) << "Return opens the tour: " << whereAmI();
            w.Settle(100);
            w.Shot(QStringLiteral("newlab_tour"));
            // from the grid's first cell back round to the buttons at the foot, past no cell
            ASSERT_TRUE(tabToButton(w, QStringLiteral("Fertig"), 40, true)) << whereAmI();
            w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            NoMessage(w, "the tour finished");
            ASSERT_NE(TopWindow(w, QStringLiteral("Tour auswählen")), nullptr) << "back in the list: " << whereAmI();
            w.Escape();
            ASSERT_TRUE(backAtMain(w, m)) << whereAmI();
            EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select STATUS from KV_TOUR where TOUR=1")); }), 2) << "the tour is finished";

            // Bearbeiten > Tour übernehmen: the finished tour ticked, "Weiter >", "Ende"
            menu(w, 'b', {Qt::Key_O});
            QWidget *takeover = TopWindow(w, QStringLiteral("Tourenproben übernehmen"));
            ASSERT_NE(takeover, nullptr) << whereAmI();
            w.Settle(100);
            w.Shot(QStringLiteral("newlab_uebernahme"));
            w.Return();
            const QStringList said = answerBoxes(w, 1000);
            // The button "Ende" is the sign that the takeover is through; Alt+E pressed before it
            // appears would have nothing to press.
            ASSERT_TRUE(w.WaitUntil([takeover] { return ButtonOf(takeover, QStringLiteral("Ende")) != nullptr; }, 20000))
                << "the takeover ends: " << whereAmI() << "; said: " << said.join(QStringLiteral(" | ")).toStdString();
            w.Settle(100);
            w.Shot(QStringLiteral("newlab_uebernommen"));
            w.Alt('e');
            ASSERT_TRUE(backAtMain(w, m)) << whereAmI();
            // The same counts as after the import, now looked up in the results and not in the
            // samples: this shows that the takeover carried them over.
            expectCells(w, QStringLiteral("select W.WERT from KV_UERG_AWERTE W join KV_UERGEBNIS R on R.ID=W.UERGEBNIS where W.ART=5 and R.LIEF_MOLK=%1"),
                        "the result of the month");
        }
        {
            SCOPED_TRACE("8: the month rated");
            // Bewertung: the dairy and the samples' month, "Start"
            w.Alt('w');
            ASSERT_NE(TopWindow(w, QStringLiteral("Bewertung durchführen")), nullptr) << whereAmI();
            w.Settle(100);
            ASSERT_TRUE(tabbedTo(w, QStringLiteral("Molkerei")));
            w.Type(QStringLiteral("12"));
            ASSERT_TRUE(tabbedTo(w, QStringLiteral("Monat")));
            retype(w, month);
            w.Tab();
            w.Shot(QStringLiteral("newlab_bewertung"));
            ASSERT_TRUE(tabToButton(w, QStringLiteral("Start"))) << whereAmI();
            w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 10000)) << "the rating tells what it did: " << whereAmI();
            w.Shot(QStringLiteral("newlab_bewertet"));
            const QString said = BoxText(w);
            // The box may part its words with &nbsp;, so these become blanks before comparing.
            // replace changes the string it is called on, hence the copy: the message below shows
            // the text as it was.
            EXPECT_TRUE(QString(said).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).contains(QStringLiteral("Bewertung für 2 Lieferanten")))
                << said.toStdString();
            w.Return();
            w.Escape();
            EXPECT_TRUE(backAtMain(w, m)) << whereAmI();
            // Both placeholders are filled in a single arg call, where %1 is replaced by itself
            // and so stays open for the membership. Two chained calls would put the date into the
            // reinserted %1. The date is the first of the month: samples of 17 May are looked for
            // under the 1st of May.
            const QString rated = QStringLiteral(" from KV_BEWERTUNG where LIEF_MOLK=%1 and BDATUM='%2'")
                                      .arg(QStringLiteral("%1"), QDate(day.year(), day.month(), 1).toString(Qt::ISODate));
            for (const auto &s : suppliers)
                EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*)") + rated.arg(member(s.number))); }), 1)
                    << s.name << ": the month is rated";
            // Each supplier has one sample, and the mean of a single value is that value: 180 and
            // 420 again.
            expectCells(w, QStringLiteral("select MW_ZELLEN") + rated, "the month's mean of cells is its one cell count");
        }
        // The window is only hidden here, while the walk still runs; it is destroyed later in
        // TearDown.
        w.Gui([m] { m->hide(); });
    });
}

// The walk runs once, with the embedded database mode as its only parameter.
INSTANTIATE_TEST_SUITE_P(Embedded, NewLabWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace newlab_walk
