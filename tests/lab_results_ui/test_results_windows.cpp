// The result windows opened from the running program's main window (its menu entries, its window
// message 1446), driven as a user would, on a product database behind the central data module;
// KV_UI_SHOTS keeps their pictures.
#include "database/dm/dm_DB.h"
#include "database/plan_of.h"
#include "database_dm/dm_test.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvsCheckTreeView.h"
#include "foundation/ui/fm_Frage.h"
#include "foundation/ui/hvsCxListe.h"
#include "foundation/ui/hvsWizard.h"
#include "lab/rating/ui/fm_ProbenUebernahme.h"
#include "lab/rating/ui/kvRatingEntries.h"
#include "lab/results/ui/fm_ErfUErgebnis.h"
#include "lab/results/ui/fm_ErfUErgebnis_Gr.h"
#include "lab/results/ui/fm_UErgBearb.h"
#include "lab_results_ui/result_editor_parts.h"
#include "lab/samples/dm_Probe.h"
#include "lab/results/ui/fm_ZuAnalyseExport_ui.h"
#include "lab/results/ui/fm_ZuAnalyseImport_ui.h"
#include "lab/results/ui/kvResultsEntries.h"
#include "lab/samples/ui/fm_BKZ_setzen.h"
#include "database/product/dm_Reorganisation.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvInitialData.h"
#include "platform/core/kv_datetime.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "platform/ui/kv_messages.h"
#include "printing/hvsPrint.h"
#include "printing/lists/dm_Liste.h"
#include "printing/modules/dm_PR_Layouts.h"
#include "printing/modules/dm_PR_Molkerei.h"
#include "shell/ui/fm_main.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QTabBar>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QToolButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <tuple>

using namespace kvtest;
using namespace kvguitest;

namespace {

// Answers every message box with OK or Ja while it lives and keeps the texts.
struct ResultsBoxAnswerer {
    // Texts in the order the boxes appeared, with their HTML blanks and breaks made plain.
    // ResultsWindows::TearDown fails a test that leaves something in here, so a test that expects
    // a box compares the list and then clears it.
    QStringList texts;
    QTimer timer;
    ResultsBoxAnswerer()
    {
        // A modal box runs its own event loop while the code that opened it waits, and that loop
        // still delivers this timer. So a box is found and answered within about 20 ms although
        // the test itself is blocked behind it.
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Only a QMessageBox is answered here. Another modal window, such as an editor or a
            // TfmFrage question, gives null in the cast and is left to the test that drives it.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The text is taken before a button is clicked, since the click ends the box. "&nbsp;"
            // becomes a blank and "<br>" a line break, so tests compare with plain text.
            texts << QString(box->text()).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).replace(QStringLiteral("<br>"), QStringLiteral("\n"));
            // The captions are compared as stored: "&Ja" carries its accelerator mark, "OK" has
            // none. The return after the click keeps a box that was just answered from also
            // reaching the close below.
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("&Ja") || b->text() == QStringLiteral("OK")) {
                    b->click();
                    return;
                }
            // A box that offers neither Ja nor OK is closed, so it cannot block the run. Its text
            // is already in the list, and TearDown reports it.
            box->close();
        });
        timer.start();
    }
};

// One embedded database serves the whole suite, while each test gets its own data module and main
// window. Rows a test writes therefore stay for the tests after it: a test takes its own dairy
// number, and removes settings that would change what others see, such as plausibility limits or a
// stored column list.
class ResultsWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fb_ = new FbDatabase(FbMode::Embedded);
        path_ = new QString(freshProductDatabase(*fb_, QStringLiteral("results_ui")));
    }
    static void TearDownTestSuite()
    {
        delete path_;
        delete fb_;
    }
    void SetUp() override
    {
        dm_ = std::make_unique<DmDB>(*fb_, *path_);
        // Written before the data module is created and before the login below, so both start with
        // the user's setting in place.
        settings_.ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        // A failed ASSERT in SetUp makes the test framework skip the test's body but still run
        // TearDown, which therefore has to cope with a main window that was never made.
        ASSERT_TRUE((*dm_)->DataModuleCreate()) << boxes_.shown.join('\n').toStdString();
        // the keys and lists of a running laboratory, once for the suite
        static bool reorganised = false;
        // The flag is set only after a run without failures, so when the first test's run fails
        // the next test tries again instead of working on a half-prepared database.
        if (!reorganised) {
            const auto run = kvInitialData::RunReorganisation(dmDB->db, 0);
            ASSERT_TRUE(run.ok()) << run.failures.join('\n').toStdString();
            reorganised = true;
        }
        // Needed for each test, not once for the suite, because TearDown unregisters all window
        // messages.
        kvResultsEntries::RegisterEntries();
        // the running program: its main window with the user logged in
        main_ = std::make_unique<TfmMain>();
        // The hook is emptied and AfterLogin called directly, so that the main window has reached
        // its logged-in state, with the menu entries callWith triggers, before SetUp returns.
        main_->OnAfterCreate = nullptr;
        main_->AfterLogin();
        kvui::SetMainForm(main_.get());
    }
    void TearDown() override
    {
        // an error box the test did not expect would otherwise wait for a user
        EXPECT_TRUE(unexpected_.texts.isEmpty()) << unexpected_.texts.join('\n').toStdString();
        // Taken down in the reverse order of SetUp: the global main form is cleared before the
        // window it points to is destroyed, the message routines go next, and the data module,
        // made first, goes last.
        kvui::SetMainForm(nullptr);
        main_.reset();
        kvWindowMessages::UnregisterAll();
        dm_.reset();
    }
    void exec(const QString &sql) { DmExec(sql); }
    QVariant scalar(const QString &sql) { return DmScalar(sql); }
    // The federal state's means and delivery stops the rating reads (once).
    void ratingSettings()
    {
        // Makes a second call harmless: the rows below have fixed IDs (900, 901, 902) in the
        // database the suite shares, so inserting them twice would fail. Tests that save or rate a
        // month can all call this, in whatever order they run.
        if (scalar(QStringLiteral("select count(*) from KV_BLAND where LAND=9")).toInt() > 0)
            return;
        // Address 1 is moved to state 9 so that it matches the state row inserted next. The two
        // mean rules then refer to that row by its ID 900, which is why it is inserted before
        // them.
        exec(QStringLiteral("update KV_ADRESSE set LAND=9 where ID=1"));
        exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(900,9,0,0)"));
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(901,900,5,2,0,3,0,0)"));
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(902,900,6,2,0,3,0,0)"));
    }
    // dairy nr with one supplier membership (lm = 5000 + nr) and two March results with values
    std::pair<int, int> dairyWithResults(int nr)
    {
        // All keys come from nr. For nr 1 the dairy is 3001, the supplier 4001, the membership
        // 5001 with supplier number 101, and the results are 9010 and 9011. The tests write these
        // IDs out as literals, so changing a base here means changing them there too.
        const int m = 3000 + nr, l = 4000 + nr, lm = 5000 + nr;
        // the suite shares one database: a number is one test's alone, whatever runs before it
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_MOLKEREI where ID=%1").arg(m)).toInt(), 0)
            << "dairy " << nr << " is another test's: each test takes a number of its own";
        // The address and the dairy share the ID m, as the supplier and its address share l below.
        // The rows are inserted so that what a later row refers to is already there: address,
        // dairy, supplier, then the membership joining both.
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(%1,'Molkerei %2','Meierei Nord','Husum',0)").arg(m).arg(nr));
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2020-01-01',0)").arg(m).arg(nr));
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,STRASSE,PLZ,ORT,JOB) values(%1,'Hof %2','Hof Ahrens','Dorfstr. 4','25821','Bredstedt',0)").arg(l).arg(nr));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,AUTOANALYZER,JOB) values(%1,'2020-01-01',%2,1,0)").arg(l).arg(m));
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,%2,%3,%4,'2020-01-01',1,0)")
                 .arg(lm).arg(m).arg(l).arg(100 + nr));
        // The first round gives a sample of 10 March examined on the 11th with fat (ART 1) 4 and
        // cells (ART 5) 200, the second one of 20 March examined on the 21st with 4.1 and 250.
        // Many expectations rest on these numbers and on the first result being the earlier one.
        for (int i = 0; i < 2; ++i) {
            const int u = 9000 + nr * 10 + i;
            // The barcode row takes the result's own ID, which is what the result stores in its
            // BARCODE column. The printed number is 40000000 plus that ID, so result 9030 has the
            // barcode 40009030 that the import files use.
            exec(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(%1,'%2',0)").arg(u).arg(40000000 + u));
            // %1 stands twice in the text, and one arg() call replaces both places: once as the
            // result's ID, once as its reference to the barcode row.
            exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,BARCODE,P_BKZ,P_BGR,MMENGE,JOB) values(%1,%2,'2024-03-%3 06:30',%1,1,1,1200,0)")
                     .arg(u).arg(lm).arg(10 + i * 10));
            exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(%1,%2,'2024-03-%3',1,%4,1,1,0)")
                     .arg(u * 10 + 1).arg(u).arg(11 + i * 10).arg(4.0 + i / 10.0));
            exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(%1,%2,'2024-03-%3',5,%4,1,1,0)")
                     .arg(u * 10 + 5).arg(u).arg(11 + i * 10).arg(200 + i * 50));
        }
        return {m, lm};
    }
    // Opens the window as the running program does: the main menu's entry for the menu commands,
    // the window message to the main window for the group entry, else the registered routine
    // (the callers of the order export are the laboratory-file windows). The window is driven
    // once it shows; still open afterwards, it is closed. Returns the message's answer (0 for a
    // menu entry).
    qintptr callWith(kvWindowMessages::TEntry entry, qintptr w, qintptr l, const std::function<void(QWidget *)> &drive)
    {
        // Tells whether the queued step ran at all, that is whether an event loop turned during
        // the call. Whether a window was there is the separate check inside the step.
        bool driven = false;
        // Queued before the window is opened, because opening it blocks until it closes. The
        // window's own event loop then runs this step, so the whole of drive happens inside the
        // call further down.
        QTimer::singleShot(0, [&] {
            QWidget *win = QApplication::activeModalWidget();
            EXPECT_NE(win, nullptr);
            if (win)
                drive(win);
            driven = true;
            // An ASSERT that fails in drive only leaves drive. Closing whatever window is still
            // open lets the blocked call return, so the test ends with a failure instead of
            // hanging.
            if (QWidget *still = QApplication::activeModalWidget())
                still->close();
        });
        qintptr r = 0;
        using kvWindowMessages::TEntry;
        // Two entries have a menu action and are opened through it. For the rest this stays null,
        // and the choice below falls between the window message and the registered routine.
        const char *action = entry == TEntry::EditUErgebnis ? "acEditUErgebnis" : entry == TEntry::Zusatzanalyse ? "acZusatzanalyse" : nullptr;
        if (action) {
            QAction *a = main_->Action(QLatin1String(action));
            // A disabled action would ignore trigger() silently and no window would come, so the
            // enabled state is checked first and the action's name is printed with the failure.
            EXPECT_TRUE(a && a->isEnabled()) << action;
            if (a)
                a->trigger();
        } else if (entry == TEntry::ErfUErgebnisGr) {
            // Goes through the main window's message handling rather than straight to the routine,
            // so the way the message is passed on is tested as well. The group entry answers 1
            // after saving and 0 after being cancelled.
            r = kvui::SendMessage(main_.get(), kvWindowMessages::WM_ERF_UERGEBNIS_GR, w, l);
        } else {
            r = kvWindowMessages::Call(entry, w, l);
        }
        EXPECT_TRUE(driven);
        return r;
    }
    // The import wizard's "&Weiter >" and its "Abbrechen" ("&Ende" after an import).
    static QPushButton *weiter(const TfmZuAnalyseImport &f) { return f.Import()->Wizard()->BtnNext()->Button(); }
    // The same button throughout: its caption tells whether an import has run, and the tests check
    // that caption to see which of the two a click would mean.
    static QPushButton *ende(const TfmZuAnalyseImport &f) { return f.Import()->Wizard()->BtnCancel()->Button(); }
    // The urea import opened from the menu on the folder, urea ticked, driven from its selection
    // page; the window's modal result.
    int ureaImport(const QString &folder, const std::function<void(TfmZuAnalyseImport &)> &drive)
    {
        // Both settings have to be in place before the window opens: the autoanalyzer switch, and
        // the folder from which the wizard's second page lists its files.
        dmDB->AutoAnalyzer = true;
        kvTools::SetVerzeichnis(1, 19, folder);
        // A value that is not a dialog result, so a window that never finished, for example
        // because an ASSERT failed before it opened, cannot be taken for one closed with OK or
        // Cancel.
        int closedWith = -1;
        callWith(kvWindowMessages::TEntry::Zusatzanalyse, 0, 0, [&](QWidget *w) {
            auto *form = qobject_cast<TfmZuAnalyseImport *>(w);
            ASSERT_NE(form, nullptr);
            // The finished signal comes however the window ends, also when callWith closes it
            // after drive returned, so the result is caught without drive having to report it.
            QObject::connect(form, &QDialog::finished, [&](int result) { closedWith = result; });
            // The row must be in edit mode before a field is set, and Post completes the change
            // before the wizard is stepped on. Only urea is ticked; the other kinds stay as the
            // window preset them.
            form->Import()->memAuswahl.Edit();
            form->Import()->memAuswahl.FieldByName(QStringLiteral("HARNSTOFF"))->SetAsInteger(1);
            form->Import()->memAuswahl.Post();
            drive(*form);
        });
        return closedWith;
    }
    void shot(QWidget *w, const char *name)
    {
        // The picture is taken on each run and checked for content, but written to disk only when
        // KV_UI_SHOTS names a folder. The events are processed first so that layout and painting
        // are done before the grab.
        w->show();
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        ASSERT_FALSE(img.isNull());
        if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
            img.save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }

    // Shared by all tests and freed in TearDownTestSuite. They are pointers because the database
    // can only be made once the suite starts, not while static objects are being initialised.
    static FbDatabase *fb_;
    static QString *path_;
    OwnSettings settings_;
    // Messages that the program's message routines pass to the recorder, each with its kind in
    // front, such as "E: " for an error or "I: " for information. They never become a box on the
    // screen, unlike those in unexpected_.
    RecordedBoxes boxes_;
    // Answers real message boxes from the moment the fixture is built, so one that appears during
    // SetUp is dealt with too. Tests that provoke such a box read its text here and clear it.
    ResultsBoxAnswerer unexpected_;
    // Declared before main_, so that even without TearDown the window would be destroyed first and
    // the data module it works on afterwards.
    std::unique_ptr<DmDB> dm_;
    std::unique_ptr<TfmMain> main_;
};
FbDatabase *ResultsWindows::fb_ = nullptr;
QString *ResultsWindows::path_ = nullptr;

TEST_F(ResultsWindows, OverviewAndEditorSaveAndRateTheMonth)
{
    const auto [m, lm] = dairyWithResults(1);
    (void)m;
    ratingSettings();
    bool edited = false;
    // Everything inside runs while the menu action is still blocked in the overview; the database
    // is checked after the window has closed.
    callWith(kvWindowMessages::TEntry::EditUErgebnis, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfUErgebnis *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("U-Ergebnisse"));
        // Without a supplier and a month there is nothing to add a result to. The button is
        // checked before both are set, since later tests use it afterwards.
        EXPECT_FALSE(kvguitest::ChildNamed<QPushButton>(f, "btnNeu")->isEnabled());
        f->SetLieferant(lm);
        // Any day names the month: with the 15th the overview still shows the results of the 10th
        // and of the 20th.
        f->SetMonat(QDate(2024, 3, 15));
        ASSERT_EQ(resulttest::ResultRows(f).RecordCount(), 2);
        EXPECT_TRUE(kvguitest::ChildNamed<QPushButton>(f, "btnBearb")->isEnabled());
        shot(f, "results_overview");
        resulttest::ResultRows(f).First();
        // EditUErgebnis returns only when the editor has closed, so the steps to carry out in the
        // editor must be handed over beforehand. The flag set at their end proves that they ran
        // through and did not stop at a failed check.
        f->SetOnEditorShown([&](TfmUergBearb &e) {
            EXPECT_EQ(e.windowTitle(), QStringLiteral("U-Ergbnis bearbeiten"));
            EXPECT_FALSE(resulttest::Button(e, QStringLiteral("OK"))->isEnabled());
            resulttest::Shown(e).Edit();
            resulttest::Shown(e).FieldByName(QStringLiteral("FETT"))->SetAsFloat(4.25);
            // An emptied value is not stored as null: its row is removed, which the count of 0 for
            // ART 5 checks after saving.
            resulttest::Shown(e).FieldByName(QStringLiteral("ZELLEN"))->Clear();
            // the milk quantity belongs to the sample itself: its change is historised
            resulttest::Shown(e).FieldByName(QStringLiteral("MMENGE"))->SetAsFloat(1250);
            EXPECT_TRUE(resulttest::Button(e, QStringLiteral("OK"))->isEnabled());
            // "Info Lieferant" asks the main window for the supplier on the sampling day (message 1426)
            std::pair<qintptr, qintptr> info{0, 0};
            // The test puts its own routine in place of the supplier window's, so the click only
            // records what it was called with. It holds references to locals of this block and is
            // therefore unregistered again before they go out of scope.
            kvWindowMessages::Register(kvWindowMessages::TEntry::InfoLieferant, [&](qintptr w, qintptr l) -> qintptr {
                info = {w, l};
                return 0;
            });
            resulttest::Button(e, QStringLiteral("Info Lieferant"))->click();
            QApplication::processEvents();
            kvWindowMessages::Unregister(kvWindowMessages::TEntry::InfoLieferant);
            EXPECT_EQ(info.first, lm);
            // The second parameter carries the date as its day number. It is the sampling day of
            // the row being edited, 10 March, and not the 15th that was used to choose the month.
            EXPECT_EQ(info.second, qintptr(kv::TDateTime::fromDate(QDate(2024, 3, 10)).days()));
            shot(&e, "results_editor");
            resulttest::Button(e, QStringLiteral("OK"))->click();
            edited = true;
        });
        f->EditUErgebnis(false);
        EXPECT_TRUE(edited);
        // The overview keeps its editor object after the editor has closed, so its outcome can
        // still be asked here.
        EXPECT_TRUE(f->Editor()->Changed());
    });
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=9010 and ART=1")).toDouble(), 4.25);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_UERG_AWERTE where UERGEBNIS=9010 and ART=5")).toInt(), 0);
    // Exactly one earlier version of the sample is kept: the change of the milk quantity from 1200
    // to 1250 wrote it, and saving the changed values did not add a second one.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from H$KV_UERGEBNIS where ID=9010")).toInt(), 1);
    // the month is rated again, provisionally
    EXPECT_EQ(scalar(QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where LIEF_MOLK=%1 and BDATUM='2024-03-01'").arg(lm)).toInt(), 1)
        << boxes_.shown.join('\n').toStdString();
}

// The marks of the result editor, on a result whose sample mark is 1, 10 (blocked) or 11
// (deregistered): a value mark ("Rücksetzen", "Sonderprobe", "Stornieren" of the pop-up menu on
// the fat) marks that value alone and keeps every reason; a whole-sample mark asks for the reason
// in the mark dialog and writes mark and reason on the sample (keeping 10 and 11), on each value and
// on the milk quantity.
TEST_F(ResultsWindows, ResultEditorMarksSingleValuesAndWholeSamples)
{
    const auto [m, lm] = dairyWithResults(22);
    // 9000 + 22 · 10: the first of the two results that dairyWithResults(22) made.
    const int u = 9220;
    // The editor finds its result through the current row of the dataset it is given. One row with
    // just the ID is enough, so no overview window is needed here.
    TMemData overview;
    overview.AddField(QStringLiteral("ID"), ftInteger);
    overview.Open();
    overview.Append();
    overview.FieldByName(QStringLiteral("ID"))->SetAsInteger(u);
    overview.Post();
    // Two ways of marking, three marks and three sample marks give 18 rounds on the same result.
    // Each builds its own editor, so nothing shown or buffered in one round reaches the next.
    for (const bool whole : {false, true})
        for (const int mark : {1, 7, 6})
            for (const int current : {1, 10, 11}) {
                SCOPED_TRACE(QStringLiteral("%1 mark %2 on sample mark %3").arg(whole ? "whole sample" : "value").arg(mark).arg(current).toStdString());
                // The round before may have changed marks and reasons on the sample, the milk
                // quantity and the values. Setting them all back gives each round the same start,
                // apart from the sample mark it is about.
                exec(QStringLiteral("update KV_UERGEBNIS set P_BKZ=%1, P_BGR=1, MMENGE_BKZ=1, MMENGE_BGR=1 where ID=%2").arg(current).arg(u));
                exec(QStringLiteral("update KV_UERG_AWERTE set BKZ=1, BGR=1 where UERGEBNIS=%1").arg(u));
                TfmUergBearb e(dmDB->db, dmDB->GetAnmeldung(1), nullptr, nullptr);
                e.Init(&overview, m, lm, QDate(2024, 3, 1), false);
                e.show();
                QApplication::processEvents();
                // A reset takes the reason 1, which the dialog fills in by itself. The other two
                // marks need a choice, and 4 is picked because it differs from the 1 stored
                // beforehand, so a reason that was not written is noticed.
                const int reason = mark == 1 ? 1 : 4;
                bool asked = false;
                if (whole) {
                    // Set up before the action is triggered, because trigger() does not return
                    // while the mark dialog is open.
                    OnNextModal<TfmBKZ_setzen>([&](QWidget *d) {
                        auto &dlg = *static_cast<TfmBKZ_setzen *>(d);
                        asked = true;
                        EXPECT_EQ(dlg.memKZ_GR.FieldByName(QStringLiteral("Spalte"))->AsString(), QStringLiteral("Probe"));
                        if (mark != 1)
                            dlg.memKZ_GR.FieldByName(QStringLiteral("BGR"))->SetAsInteger(reason);
                        dlg.btnOK->click();
                    }, 5000);
                    kvguitest::ChildNamed<QAction>(&e, mark == 1 ? "acProbe_Ruecksetzen" : mark == 7 ? "acProbe_SProbe" : "acProbe_Storno")->trigger();
                    EXPECT_TRUE(asked) << "the reason is asked";
                } else {
                    QWidget *fett = e.findChild<QWidget *>(QStringLiteral("edFETT"));
                    ASSERT_NE(fett, nullptr);
                    // The fat editor may be a line edit itself or a widget that contains one; the
                    // menu request has to be sent by the line edit in either case.
                    QLineEdit *line = qobject_cast<QLineEdit *>(fett) ? qobject_cast<QLineEdit *>(fett) : fett->findChild<QLineEdit *>();
                    ASSERT_NE(line, nullptr);
                    // the pop-up menu on the value edit, its entry chosen
                    QTimer::singleShot(100, [&] {
                        // If the menu did not open, asked stays false and the check after the
                        // request fails with its message.
                        if (!kvguitest::ChildNamed<QMenu>(&e, "pmWert")->isVisible())
                            return;
                        const QString text = mark == 1 ? QStringLiteral("Rücksetzen") : mark == 7 ? QStringLiteral("Sonderprobe") : QStringLiteral("Stornieren");
                        for (QAction *a : kvguitest::ChildNamed<QMenu>(&e, "pmWert")->actions())
                            if (a->text() == text) {
                                asked = a->isEnabled();
                                // Triggering an action from code does not close the menu it
                                // belongs to. It is hidden first, so that the menu no longer holds
                                // up the code that opened it once the action has run.
                                kvguitest::ChildNamed<QMenu>(&e, "pmWert")->hide();
                                a->trigger();
                            }
                    });
                    emit line->customContextMenuRequested(QPoint(2, 2));
                    EXPECT_TRUE(asked) << "the menu offered the mark";
                }
                // "Übernehmen" saves and leaves the editor open, so the stored marks are read
                // while it is still there. "Abbrechen" at the end of the round then has no changes
                // left to ask about.
                resulttest::Button(e, QStringLiteral("Übernehmen"))->click();
                const auto stored = [&](const char *column, const QString &where) {
                    return scalar(QStringLiteral("select %1 from %2").arg(QLatin1String(column), where)).toInt();
                };
                const QString result = QStringLiteral("KV_UERGEBNIS where ID=%1").arg(u);
                const QString fat = QStringLiteral("KV_UERG_AWERTE where UERGEBNIS=%1 and ART=1").arg(u);
                const QString cells = QStringLiteral("KV_UERG_AWERTE where UERGEBNIS=%1 and ART=5").arg(u);
                // With the whole sample marked 7, a sample mark of 1 becomes 7, while 10 and 11
                // stay as they are. A mark on the fat alone leaves the sample's mark as it was in
                // all cases.
                EXPECT_EQ(stored("P_BKZ", result), whole && current != 10 && current != 11 ? mark : current);
                EXPECT_EQ(stored("P_BGR", result), whole ? reason : 1);
                // The milk quantity takes the new mark even where the sample keeps its 10 or 11:
                // marking a blocked sample 6 leaves P_BKZ at 10 and sets MMENGE_BKZ to 6.
                EXPECT_EQ(stored("MMENGE_BKZ", result), whole ? mark : 1);
                EXPECT_EQ(stored("MMENGE_BGR", result), whole ? reason : 1);
                EXPECT_EQ(stored("BKZ", fat), mark);
                EXPECT_EQ(stored("BGR", fat), whole ? reason : 1);
                // The cell count is the value that was not clicked. It shows whether a mark on the
                // fat spread to its neighbours, which only a whole-sample mark may do.
                EXPECT_EQ(stored("BKZ", cells), whole ? mark : 1);
                EXPECT_EQ(stored("BGR", cells), whole ? reason : 1);
                resulttest::Button(e, QStringLiteral("Abbrechen"))->click();
            }
}

// A corrected freezing point is saved with the foreign water of the dairy's reference point.
TEST_F(ResultsWindows, ResultEditorRecomputesForeignWaterBeforeSaving)
{
    const auto [m, lm] = dairyWithResults(23);
    // The dairy's own reference point, from which the foreign water is worked out further down. It
    // is set before the editor is initialised on the result.
    exec(QStringLiteral("update KV_MOLKEREI set GPKT_FW_GW=-0.52 where ID=%1").arg(m));
    TMemData overview;
    overview.AddField(QStringLiteral("ID"), ftInteger);
    overview.Open();
    overview.Append();
    overview.FieldByName(QStringLiteral("ID"))->SetAsInteger(9231);
    overview.Post();
    // the result of the third sample of tour 19
    exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9901,'TW19',0)"));
    // The tour's key 9901 and its number 19 differ on purpose, as do the sample's key and its
    // number 3, so the head can only pass by showing the numbers and not the keys.
    exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(9901,9901,19,3,%1,0)").arg(m));
    exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) "
                        "values(9901,%1,0,'2024-03-20 06:30',1,9901,3,1000,9231,0)").arg(lm));
    TdmProbe probe(dmDB->db);
    TfmUergBearb e(dmDB->db, dmDB->GetAnmeldung(1), &probe, nullptr);
    e.Init(&overview, m, lm, QDate(2024, 3, 1), false);
    // the head shows the dairy, the supplier's address, the tour and the sample's number
    EXPECT_EQ(resulttest::Shown(e).FieldByName(QStringLiteral("MOLKEREI_ID"))->AsInteger(), m);
    EXPECT_EQ(resulttest::Shown(e).FieldByName(QStringLiteral("TOUR"))->AsInteger(), 19);
    EXPECT_EQ(resulttest::Shown(e).FieldByName(QStringLiteral("PNR_TW"))->AsInteger(), 3);
    EXPECT_TRUE(kvguitest::ChildNamed<QPlainTextEdit>(&e, "mAnschrift")->toPlainText().contains(QStringLiteral("Hof Ahrens"))) << kvguitest::ChildNamed<QPlainTextEdit>(&e, "mAnschrift")->toPlainText().toStdString();
    resulttest::Shown(e).Edit();
    // Only the freezing point is typed. The foreign water is never set by the test, so whatever is
    // stored for it was worked out while saving.
    resulttest::Shown(e).FieldByName(QStringLiteral("GPKT"))->SetAsFloat(-0.5);
    resulttest::Button(e, QStringLiteral("Übernehmen"))->click();
    // 100 - 0.500 / 0.520 · 100
    EXPECT_NEAR(scalar(QStringLiteral("select FW from KV_UERGEBNIS where ID=9231")).toDouble(), 3.85, 0.001);
    // The unrounded result is 3.846, which misses 3.85 by about 0.004 and would fail the tolerance
    // of 0.001. The value is thus expected rounded to two decimals, in the database as well as in
    // the editor's own buffer.
    EXPECT_NEAR(resulttest::Shown(e).FieldByName(QStringLiteral("FW"))->AsFloat(), 3.85, 0.001);
    // the freezing point taken away takes the foreign water with it
    resulttest::Shown(e).Edit();
    resulttest::Shown(e).FieldByName(QStringLiteral("GPKT"))->Clear();
    resulttest::Button(e, QStringLiteral("Übernehmen"))->click();
    EXPECT_TRUE(scalar(QStringLiteral("select FW from KV_UERGEBNIS where ID=9231")).isNull());
}

// Every statement of the results overview and the result editor, a value changed and saved and
// the month rated again, finds a membership's results, values and months through an index that
// leads with it: none reads a table of results, values or ratings in full, nor walks a whole
// index of one in its order.
TEST_F(ResultsWindows, NoStatementOfTheOverviewOrTheEditorReadsTheHistoryInFull)
{
    ratingSettings();
    const auto [m, lm] = dairyWithResults(24);
    (void)m;
    // Made after the test's rows were inserted, so those statements are not among the ones judged.
    kv::fb::PlanRecorder recorder;
    bool edited = false;
    callWith(kvWindowMessages::TEntry::EditUErgebnis, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfUErgebnis *>(w);
        ASSERT_NE(f, nullptr);
        f->SetLieferant(lm);
        f->SetMonat(QDate(2024, 3, 15));
        ASSERT_EQ(resulttest::ResultRows(f).RecordCount(), 2);
        resulttest::ResultRows(f).First();
        f->SetOnEditorShown([&](TfmUergBearb &e) {
            resulttest::Shown(e).Edit();
            resulttest::Shown(e).FieldByName(QStringLiteral("FETT"))->SetAsFloat(4.3);
            resulttest::Button(e, QStringLiteral("OK"))->click();
            edited = true;
        });
        f->EditUErgebnis(false);
    });
    EXPECT_TRUE(edited);
    const auto seen = recorder.entries();
    // Without this check the test could pass simply because the rating never ran and its
    // statements were never looked at.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto &e) { return e.sql.contains(QStringLiteral("KV_BEWERTUNG")); }))
        << "the month was not rated again";
    // Compares the recorded plans with the indexes the database really has. The statements found
    // are printed one to a line when the list is not empty.
    const QStringList found = HistoryReadsInFull(recorder, HistoryIndexes(dmDB->db));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ResultsWindows, NewResultKeepsItsIdAndOutOfMonthDateIsRefused)
{
    // saving rates the month: the laboratory's state needs its rules
    ratingSettings();
    // The two March results this creates are already there when the new one is added, so the
    // counts of 3 below mean exactly one new row.
    const auto [m, lm] = dairyWithResults(2);
    (void)m;
    callWith(kvWindowMessages::TEntry::EditUErgebnis, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfUErgebnis *>(w);
        ASSERT_NE(f, nullptr);
        f->SetLieferant(lm);
        f->SetMonat(QDate(2024, 3, 1));
        f->SetOnEditorShown([&](TfmUergBearb &e) {
            EXPECT_EQ(e.windowTitle(), QStringLiteral("U-Ergbnis neu"));
            resulttest::Shown(e).Edit();
            bool refused = false;
            // The refusal comes from setting the field itself, before any saving, and reaches the
            // caller as an exception. The message is compared whole, because it names the first
            // and last day of the month shown.
            try {
                resulttest::Shown(e).FieldByName(QStringLiteral("PDATUM"))->SetAsDate(QDate(2024, 4, 1));
            } catch (const kv::Exception &x) {
                refused = x.message() == QStringLiteral("P-Datum muss im Zeitraum vom 01.03.24 - 31.03.24 liegen!");
            }
            EXPECT_TRUE(refused);
            // The refused date did not end the edit: the next fields are set without calling
            // Edit() again.
            resulttest::Shown(e).FieldByName(QStringLiteral("PDATUM"))->SetAsDate(QDate(2024, 3, 25));
            resulttest::Shown(e).FieldByName(QStringLiteral("UDATUM"))->SetAsDate(QDate(2024, 3, 26));
            resulttest::Shown(e).FieldByName(QStringLiteral("FETT"))->SetAsFloat(3.9);
            resulttest::Button(e, QStringLiteral("Übernehmen"))->click();
            EXPECT_FALSE(resulttest::Shown(e).FieldByName(QStringLiteral("ID"))->IsNull()) << "the new ID stays in the buffer";
            // a further change updates the same result
            resulttest::Shown(e).Edit();
            // If the ID from the first save were not kept, this second save would insert another
            // result, and the count after the window closes would be 4 instead of 3.
            resulttest::Shown(e).FieldByName(QStringLiteral("FETT"))->SetAsFloat(3.8);
            resulttest::Button(e, QStringLiteral("OK"))->click();
        });
        // The click blocks until the editor has closed, so the next line already sees the overview
        // with the new row read in.
        kvguitest::ChildNamed<QPushButton>(f, "btnNeu")->click();
        EXPECT_EQ(resulttest::ResultRows(f).RecordCount(), 3);
    });
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_UERGEBNIS where LIEF_MOLK=%1").arg(lm)).toInt(), 3);
    // PDATUM holds a time as well. The date was typed without one, so the result is stored at
    // midnight and equals the plain date here; the prepared samples, taken at 06:30, would not
    // match such a comparison.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select W.WERT from KV_UERG_AWERTE W join KV_UERGEBNIS U on U.ID=W.UERGEBNIS "
                                           "where U.LIEF_MOLK=%1 and U.PDATUM='2024-03-25' and W.ART=1").arg(lm)).toDouble(), 3.8);
}

// "Alle", "Inh." and "Keime" on the right of the grid, "Anzeige einstellen" storing the user's own
// list, and the values outside the laboratory's plausibility limits in their colours.
TEST_F(ResultsWindows, OverviewListsTheirChooserAndPlausibilityColours)
{
    const auto [m, lm] = dairyWithResults(10);
    (void)m;
    // fat from 4.05 to 4.5, cells up to 220: the first result's fat is below, the second's cells above
    exec(QStringLiteral("insert into KV_PGRENZE(ID,ADRESSE,JOB) values(9100,1,0)"));
    // The first result (9100) has fat 4.0, below 4.05, and 200 cells; the second (9101) has fat
    // 4.1, inside the range, and 250 cells, above 220. Each result thus has one value out of range
    // and one within it. The null in the cell limits leaves that range without a lower end.
    exec(QStringLiteral("insert into KV_PGRENZE_ART(ID,PGRENZE,ART,NB_VWERT,NB_BWERT,NB_AKTIV,ABWVP_AKTIV,JOB) values(9101,9100,1,4.05,4.5,1,0,0)"));
    exec(QStringLiteral("insert into KV_PGRENZE_ART(ID,PGRENZE,ART,NB_VWERT,NB_BWERT,NB_AKTIV,ABWVP_AKTIV,JOB) values(9102,9100,5,null,220,1,0,0)"));
    // Runs at the end of the test even when an ASSERT leaves it early. The limits hang on the
    // laboratory's address, so left behind they would colour values in other tests' windows. The
    // rows for the kinds go before the row they belong to.
    const auto dropLimits = qScopeGuard([this] {
        exec(QStringLiteral("delete from KV_PGRENZE_ART where PGRENZE=9100"));
        exec(QStringLiteral("delete from KV_PGRENZE where ID=9100"));
    });
    // The hook is a global one and will hold a function that refers to locals of this test, so it
    // has to be emptied before they are gone.
    const auto noHook = qScopeGuard([] { TcxListenContainer::OnChooserShown() = nullptr; });
    // True only for a column that exists and is visible; a field for which the grid has no column
    // counts as not shown.
    auto shownColumn = [](TfmErfUErgebnis *f, const char *field) {
        const int c = kvguitest::ChildNamed<kvui::TkvGrid>(f, "grUErg")->Model()->ColumnOfField(QLatin1String(field));
        return c >= 0 && kvguitest::ChildNamed<kvui::TkvGrid>(f, "grUErg")->Model()->Columns()[c].Visible;
    };
    auto bandShown = [](TfmErfUErgebnis *f, const char *caption) {
        for (const kvui::TkvGridBand &b : kvguitest::ChildNamed<kvui::TkvGrid>(f, "grUErg")->Bands())
            if (b.Caption == QLatin1String(caption))
                return b.Visible;
        return false;
    };
    callWith(kvWindowMessages::TEntry::EditUErgebnis, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfUErgebnis *>(w);
        ASSERT_NE(f, nullptr);
        f->SetLieferant(lm);
        f->SetMonat(QDate(2024, 3, 1));
        ASSERT_EQ(resulttest::ResultRows(f).RecordCount(), 2);
        ASSERT_EQ(kvguitest::ChildNamed<QTabBar>(f, "tcUErgebnis")->count(), 3);
        EXPECT_EQ(kvguitest::ChildNamed<QTabBar>(f, "tcUErgebnis")->tabText(0), QStringLiteral("Alle"));
        EXPECT_EQ(kvguitest::ChildNamed<QTabBar>(f, "tcUErgebnis")->tabText(1), QStringLiteral("Inh."));
        EXPECT_EQ(kvguitest::ChildNamed<QTabBar>(f, "tcUErgebnis")->tabText(2), QStringLiteral("Keime"));
        EXPECT_EQ(kvguitest::ChildNamed<QTabBar>(f, "tcUErgebnis")->shape(), QTabBar::RoundedEast);
        EXPECT_EQ(kvguitest::ChildNamed<QPushButton>(f, "acSetup")->text(), QStringLiteral("Anzeige einstellen"));
        // For each tab a choice of columns that must be there and of columns that must not. It is
        // a sample of each list, not the whole of it.
        struct {
            int tab;
            std::vector<const char *> shown, hidden;
        } lists[] = {
            {0, {"PDATUM", "UDATUM", "BARCODE", "MMENGE_BKZ", "FETT", "LAKT_FFT", "KEIME", "KEIME_BGR", "HARN", "PH", "TOUR", "PNR_TW"},
             {"FW", "TEMP", "BS", "CLOST", "CASEIN"}},
            {1, {"PDATUM", "FETT", "ZELLEN", "ZELLEN_BKZ", "PH"}, {"KEIME", "KEIME_BKZ", "KEIME_BGR"}},
            {2, {"PDATUM", "MMENGE", "KEIME", "KEIME_BKZ", "TOUR"}, {"FETT", "EIW", "ZELLEN", "HARN"}},
        };
        for (const auto &l : lists) {
            SCOPED_TRACE(l.tab);
            kvguitest::ChildNamed<QTabBar>(f, "tcUErgebnis")->setCurrentIndex(l.tab);
            for (const char *c : l.shown)
                EXPECT_TRUE(shownColumn(f, c)) << c;
            for (const char *c : l.hidden)
                EXPECT_FALSE(shownColumn(f, c)) << c;
        }
        // The loop ended on the tab "Keime", so these two checks are about that list; the same two
        // bands are then checked the other way round on "Inh.".
        EXPECT_TRUE(bandShown(f, "KZ"));
        EXPECT_FALSE(bandShown(f, "Fett"));
        kvguitest::ChildNamed<QTabBar>(f, "tcUErgebnis")->setCurrentIndex(1);
        EXPECT_FALSE(bandShown(f, "KZ"));
        EXPECT_TRUE(bandShown(f, "Fett"));
        EXPECT_FALSE(bandShown(f, "Fw"));
        shot(f, "results_overview_inh");

        // the plausibility state of a value: below the range light, above it dark
        auto background = [&](int id, const char *field) {
            // Locate moves the overview's current row to the result. Its RecNo counts from 1 and
            // the grid's rows from 0, hence the subtraction when the cell is fetched.
            EXPECT_TRUE(resulttest::ResultRows(f).Locate(QStringLiteral("ID"), id));
            const int c = kvguitest::ChildNamed<kvui::TkvGrid>(f, "grUErg")->Model()->ColumnOfField(QLatin1String(field));
            return kvguitest::ChildNamed<kvui::TkvGrid>(f, "grUErg")->IndexOf(resulttest::ResultRows(f).RecNo() - 1, c).data(Qt::BackgroundRole).value<QColor>();
        };
        // Rows count from 0 here, so this is the result 9100 with its fat of 4.0. State 1 means
        // below the range, and -1, further down, that there is nothing to colour.
        EXPECT_EQ(f->PlausiState(0, QStringLiteral("FETT")), 1);
        EXPECT_EQ(background(9100, "FETT"), QColor(119, 187, 187));
        EXPECT_FALSE(background(9101, "FETT").isValid());
        EXPECT_FALSE(background(9100, "ZELLEN").isValid());
        EXPECT_EQ(background(9101, "ZELLEN"), QColor(185, 115, 115));
        // marks and reasons are no values
        EXPECT_FALSE(background(9101, "ZELLEN_BKZ").isValid());
        EXPECT_EQ(f->PlausiState(1, QStringLiteral("ZELLEN_BKZ")), -1);

        // the editor colours its value edits alike, following what is typed
        ASSERT_TRUE(resulttest::ResultRows(f).Locate(QStringLiteral("ID"), 9100));
        bool edited = false;
        f->SetOnEditorShown([&](TfmUergBearb &e) {
            edited = true;
            // The colour is read from the line edit inside the value's editor, or from the editor
            // itself when it is one. When none is found an invalid colour comes back, which equals
            // none of the expected ones.
            auto base = [&](const char *name) {
                QWidget *w = e.findChild<QWidget *>(QLatin1String(name));
                EXPECT_NE(w, nullptr) << name;
                QLineEdit *le = w ? qobject_cast<QLineEdit *>(w) : nullptr;
                if (w && !le)
                    le = w->findChild<QLineEdit *>();
                return le ? le->palette().color(QPalette::Base) : QColor();
            };
            EXPECT_EQ(e.ValueState(QStringLiteral("FETT")), 1);
            EXPECT_EQ(base("edFETT"), QColor(119, 187, 187));
            resulttest::Shown(e).Edit();
            // The limits are applied to the buffered value at once: 300 cells are over 220 and
            // turn the edit dark, and fat changed from 4.0 to 4.2 lies between 4.05 and 4.5 and
            // loses its colour. Nothing has been saved at that point.
            resulttest::Shown(e).FieldByName(QStringLiteral("ZELLEN"))->SetAsFloat(300);
            EXPECT_EQ(base("edZELLEN"), QColor(185, 115, 115));
            resulttest::Shown(e).FieldByName(QStringLiteral("FETT"))->SetAsFloat(4.2);
            EXPECT_EQ(e.ValueState(QStringLiteral("FETT")), -1);
            EXPECT_NE(base("edFETT"), QColor(119, 187, 187));
            shot(&e, "results_editor_plausi");
            resulttest::Button(e, QStringLiteral("Abbrechen"))->click();
        });
        f->EditUErgebnis(false);
        EXPECT_TRUE(edited);
        EXPECT_FALSE(f->Editor()->Changed());
        // closing with changes asks first (answered Ja)
        EXPECT_EQ(unexpected_.texts, QStringList{QStringLiteral("Änderungen verwerfen!")});
        // The box was expected, so it is removed here; otherwise TearDown would report it as an
        // unexpected one.
        unexpected_.texts.clear();

        // "Anzeige einstellen" on "Inh.": the fat's column dropped, stored as the user's list
        bool chooser = false;
        // Called with the chooser while it is open. The click on "Anzeige einstellen" returns only
        // after the accept() at the end of this function.
        TcxListenContainer::OnChooserShown() = [&](TfmCxListenEditor &dlg) {
            chooser = true;
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Anzeige einstellen"));
            ThvsCheckTreeView *tree = dlg.Tree();
            bool found = false;
            // A std::function, because a lambda needs a name to call itself. Fields can lie below
            // group nodes at varying depth, so the whole tree is walked.
            std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *it) {
                auto *n = tree->Node(it);
                if (n->DataText == QLatin1String("FETT")) {
                    EXPECT_TRUE(n->Checked());
                    n->SetChecked(false);
                    found = true;
                }
                // never shown fields are not offered
                EXPECT_NE(n->DataText, QStringLiteral("UERGEBNIS_MW"));
                for (int i = 0; i < it->childCount(); ++i)
                    walk(it->child(i));
            };
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                walk(tree->topLevelItem(i));
            EXPECT_TRUE(found);
            shot(&dlg, "results_overview_chooser");
            // Save stores the list for the user and accept only closes the dialog; both are needed
            // for the overview to take over the choice and for the next opening to find it.
            dlg.Save();
            dlg.accept();
        };
        kvguitest::ChildNamed<QPushButton>(f, "acSetup")->click();
        EXPECT_TRUE(chooser);
        // The tab "Inh." is still the current one. Dropping the fat's value leaves its mark column
        // and the neighbouring values in place, since each column is ticked on its own.
        EXPECT_FALSE(shownColumn(f, "FETT"));
        EXPECT_TRUE(shownColumn(f, "FETT_BKZ"));
        EXPECT_TRUE(shownColumn(f, "EIW"));
    });
    const QString stored = scalar(QStringLiteral("select FELDER from KV_LISTENCONT where TYP=4 and NAME='Inh.'")).toString();
    EXPECT_FALSE(stored.isEmpty());
    // The stored text has one field per line. It is split and compared line by line, because a
    // plain search for FETT would also hit FETT_BKZ.
    EXPECT_FALSE(stored.split(QRegularExpression(QStringLiteral("[\r\n]+"))).contains(QStringLiteral("FETT"))) << stored.toStdString();
    EXPECT_TRUE(stored.split(QRegularExpression(QStringLiteral("[\r\n]+"))).contains(QStringLiteral("EIW"))) << stored.toStdString();
    // the next opening shows the stored list
    callWith(kvWindowMessages::TEntry::EditUErgebnis, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfUErgebnis *>(w);
        ASSERT_NE(f, nullptr);
        // The list was stored for "Inh." alone, so after reopening the fat is missing there and
        // still present on "Alle".
        kvguitest::ChildNamed<QTabBar>(f, "tcUErgebnis")->setCurrentIndex(1);
        EXPECT_FALSE(shownColumn(f, "FETT"));
        kvguitest::ChildNamed<QTabBar>(f, "tcUErgebnis")->setCurrentIndex(0);
        EXPECT_TRUE(shownColumn(f, "FETT"));
    });
    // Removes the stored lists again; the overview would otherwise open with the changed "Inh." in
    // the tests that follow.
    exec(QStringLiteral("delete from KV_LISTENCONT where TYP=4"));
}

// Deleting in the editor: the overview follows, the last result of the month closes the editor,
// and the month is rated provisionally (as one without samples).
TEST_F(ResultsWindows, DeletingTheMonthsResultsClosesTheEditorAndRatesTheMonth)
{
    const auto [m, lm] = dairyWithResults(11);
    (void)m;
    ratingSettings();
    // Puts a final rating (status 2) on the month before anything is deleted, so the test can tell
    // a rating that was done again from one that never existed.
    exec(QStringLiteral("insert into KV_BEWERTUNG(ID,LIEF_MOLK,BDATUM,BEW_STATUS,JOB) values(9111,%1,'2024-03-01',2,0)").arg(lm));
    int deleted = 0;
    callWith(kvWindowMessages::TEntry::EditUErgebnis, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfUErgebnis *>(w);
        ASSERT_NE(f, nullptr);
        f->SetLieferant(lm);
        f->SetMonat(QDate(2024, 3, 1));
        ASSERT_EQ(resulttest::ResultRows(f).RecordCount(), 2);
        resulttest::ResultRows(f).First();
        f->SetOnEditorShown([&](TfmUergBearb &e) {
            ASSERT_TRUE(resulttest::Button(e, QStringLiteral("Löschen"))->isEnabled());
            // The click waits in the question "Probe wirklich löschen?", which the fixture's
            // answerer confirms from its timer. When it returns the result is gone and the next
            // one is loaded.
            resulttest::Button(e, QStringLiteral("Löschen"))->click();
            ++deleted;
            // the other result is loaded, the editor stays
            EXPECT_TRUE(e.isVisible());
            EXPECT_EQ(resulttest::ResultRows(f).RecordCount(), 1);
            // Nothing closes the editor after this: it has to close by itself because no result is
            // left. Otherwise EditUErgebnis below would not return.
            resulttest::Button(e, QStringLiteral("Löschen"))->click();
            ++deleted;
        });
        f->EditUErgebnis(false);
        EXPECT_FALSE(f->Editor()->isVisible());
        EXPECT_TRUE(f->Editor()->Changed());
        EXPECT_EQ(resulttest::ResultRows(f).RecordCount(), 0);
        // With no rows there is nothing to edit, but supplier and month are still chosen, so a new
        // result can be entered.
        EXPECT_FALSE(kvguitest::ChildNamed<QPushButton>(f, "btnBearb")->isEnabled());
        EXPECT_TRUE(kvguitest::ChildNamed<QPushButton>(f, "btnNeu")->isEnabled());
    });
    EXPECT_EQ(deleted, 2);
    // each delete was confirmed (answered Ja)
    EXPECT_EQ(unexpected_.texts, QStringList(2, QStringLiteral("Probe wirklich löschen?")));
    unexpected_.texts.clear();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_UERGEBNIS where LIEF_MOLK=%1").arg(lm)).toInt(), 0);
    // rated again although rated finally before: a month without samples keeps no rating
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_BEWERTUNG where LIEF_MOLK=%1 and BDATUM='2024-03-01'").arg(lm)).toInt(), 0)
        << boxes_.shown.join('\n').toStdString();
}

// A result sampled on the day the supplier's delivery stop began is not refused: saved with mark 10
// and the user told so.
TEST_F(ResultsWindows, ASampleOfTheStopDayIsSavedWithMarkTenAndItsMessage)
{
    const auto [m, lm] = dairyWithResults(12);
    (void)m;
    ratingSettings();
    // The stop begins on 20 March, the sampling day of the second result (9121). The first result,
    // of 10 March, lies before it and serves as the counterpart that must keep its mark.
    exec(QStringLiteral("insert into KV_LIEF_SPERRE(ID,LIEF_MOLK,BEW_MONAT,PART,SPERRE,JOB) values(gen_id(KV_LIEF_SPERRE,1),%1,'2024-02-01',32,'2024-03-20',0)").arg(lm));
    callWith(kvWindowMessages::TEntry::EditUErgebnis, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfUErgebnis *>(w);
        ASSERT_NE(f, nullptr);
        f->SetLieferant(lm);
        f->SetMonat(QDate(2024, 3, 1));
        ASSERT_TRUE(resulttest::ResultRows(f).Locate(QStringLiteral("ID"), 9121));
        f->SetOnEditorShown([&](TfmUergBearb &e) {
            resulttest::Shown(e).Edit();
            // Any change will do: it makes the OK button available, and saving then checks the
            // sample against the stop.
            resulttest::Shown(e).FieldByName(QStringLiteral("FETT"))->SetAsFloat(4.3);
            resulttest::Button(e, QStringLiteral("OK"))->click();
        });
        f->EditUErgebnis(false);
    });
    // Asks only whether the message is among those recorded, since other messages may come along
    // with saving and rating.
    EXPECT_TRUE(boxes_.shown.contains(QStringLiteral("I: Probe ist ungültig! Lieferant hat während der Liefersperre geliefert.")))
        << boxes_.shown.join('\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select P_BKZ from KV_UERGEBNIS where ID=9121")).toInt(), 10);
    // the sample of the day before keeps its mark
    EXPECT_EQ(scalar(QStringLiteral("select P_BKZ from KV_UERGEBNIS where ID=9120")).toInt(), 1);
}

// Stepping through the overview's rows with unsaved changes asks "Änderungen verwerfen!": Ja drops
// them and moves, Nein saves them and moves, Abbrechen stays on the row with the changes.
TEST_F(ResultsWindows, NavigatingWithChangesAsksFirst)
{
    const auto [m, lm] = dairyWithResults(13);
    (void)m;
    ratingSettings();
    // Called before the click that raises the question, because that click does not return until
    // the question is answered. The parameter names which of the dialog's buttons to press. The
    // question is a TfmFrage and not a QMessageBox, so the fixture's answerer leaves it alone.
    auto answer = [](QPushButton *TfmFrage::*button) {
        QTimer::singleShot(0, [button] {
            auto *q = qobject_cast<TfmFrage *>(QApplication::activeModalWidget());
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->lFrage->text(), QStringLiteral("Änderungen verwerfen!"));
            (q->*button)->click();
        });
    };
    // The fat as stored in the database, in contrast to buffered below, which reads what the
    // editor holds at the moment. Telling the two apart is what shows whether a change was saved,
    // dropped or merely kept.
    auto fett = [this](int id) {
        return scalar(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=1").arg(id)).toDouble();
    };
    callWith(kvWindowMessages::TEntry::EditUErgebnis, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfUErgebnis *>(w);
        ASSERT_NE(f, nullptr);
        f->SetLieferant(lm);
        f->SetMonat(QDate(2024, 3, 1));
        ASSERT_TRUE(resulttest::ResultRows(f).Locate(QStringLiteral("ID"), 9130));
        auto current = [f] { return resulttest::ResultRows(f).FieldByName(QStringLiteral("ID"))->AsInteger(); };
        f->SetOnEditorShown([&](TfmUergBearb &e) {
            auto buffered = [&e] { return resulttest::Shown(e).FieldByName(QStringLiteral("FETT"))->AsFloat(); };
            resulttest::Shown(e).Edit();
            resulttest::Shown(e).FieldByName(QStringLiteral("FETT"))->SetAsFloat(4.5);
            // "Abbrechen" leaves everything as it was: still on the first result, 4.5 still in the
            // buffer, still marked as changed. The next step relies on that change being there to
            // ask about again.
            answer(&TfmFrage::btnAbbrechen);
            resulttest::Button(e, QStringLiteral(">"))->click();
            EXPECT_EQ(current(), 9130);
            EXPECT_DOUBLE_EQ(buffered(), 4.5);
            EXPECT_TRUE(e.Modified());

            // "Ja" throws the 4.5 away: the editor moves on to 9131 with its own 4.1, and the
            // database still has 4.0 for 9130.
            answer(&TfmFrage::btnJa);
            resulttest::Button(e, QStringLiteral(">"))->click();
            EXPECT_EQ(current(), 9131);
            EXPECT_DOUBLE_EQ(buffered(), 4.1);
            EXPECT_DOUBLE_EQ(fett(9130), 4.0);

            resulttest::Shown(e).Edit();
            resulttest::Shown(e).FieldByName(QStringLiteral("FETT"))->SetAsFloat(4.6);
            // "Nein" means keep the changes: 4.6 is saved for 9131 before the editor steps back to
            // 9130.
            answer(&TfmFrage::btnNein);
            resulttest::Button(e, QStringLiteral("<"))->click();
            EXPECT_EQ(current(), 9130);
            EXPECT_DOUBLE_EQ(buffered(), 4.0);
            EXPECT_DOUBLE_EQ(fett(9131), 4.6);
            EXPECT_FALSE(e.Modified());
            // without changes the navigator moves at once
            resulttest::Button(e, QStringLiteral(">|"))->click();
            EXPECT_EQ(current(), 9131);
            EXPECT_DOUBLE_EQ(buffered(), 4.6);
            resulttest::Button(e, QStringLiteral("|<"))->click();
            EXPECT_EQ(current(), 9130);

            // a date after today is asked about first: keeping it stops at the date check on the
            // row, discarding it moves on; neither saves anything
            auto stored = [this] {
                return scalar(QStringLiteral("select list(ID || ':' || UDATUM || ':' || WERT, ' ') from KV_UERG_AWERTE "
                                             "where UERGEBNIS in (9130, 9131)"))
                    .toString();
            };
            // One string made of the ID, examination date and value of all the values of both
            // results. Comparing it before and after shows that neither a date nor a value was
            // written in between.
            const QString before = stored();
            const QDate tomorrow = QDate::currentDate().addDays(1);
            resulttest::Shown(e).Edit();
            // Setting a date after today is accepted by the field; it is refused only when the row
            // is to be saved. That is why the question about the changes comes first and the date
            // message after it.
            resulttest::Shown(e).FieldByName(QStringLiteral("UDATUM"))->SetAsDate(tomorrow);
            answer(&TfmFrage::btnNein);
            // The save that "Nein" asks for fails at the date check, so the step does not take
            // place: the row, the typed date and the changed state all stay.
            resulttest::Button(e, QStringLiteral(">"))->click();
            // the error box the exception reaches, answered by the fixture
            EXPECT_EQ(unexpected_.texts, QStringList{QStringLiteral("U-Datum liegt in der Zukunft!")});
            unexpected_.texts.clear();
            EXPECT_EQ(current(), 9130);
            EXPECT_EQ(resulttest::Shown(e).FieldByName(QStringLiteral("UDATUM"))->AsDate(), tomorrow);
            EXPECT_TRUE(e.Modified());
            EXPECT_EQ(stored(), before);

            // The same change is still pending from the refused step. Dropping it needs no date
            // check, so this time the editor moves on without a further box.
            answer(&TfmFrage::btnJa);
            resulttest::Button(e, QStringLiteral(">"))->click();
            EXPECT_EQ(unexpected_.texts, QStringList());
            EXPECT_EQ(current(), 9131);
            EXPECT_FALSE(e.Modified());
            EXPECT_NE(resulttest::Shown(e).FieldByName(QStringLiteral("UDATUM"))->AsDate(), tomorrow);
            EXPECT_EQ(stored(), before);
            resulttest::Button(e, QStringLiteral("Abbrechen"))->click();
        });
        f->EditUErgebnis(false);
        // The editor was left with "Abbrechen", but the 4.6 had been saved on the way. Changed
        // tells about the whole time the editor was open and not about its last button.
        EXPECT_TRUE(f->Editor()->Changed());
    });
    // The value saved while stepping counts as a change of the month, so the month was rated, with
    // the provisional status 1.
    EXPECT_EQ(scalar(QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where LIEF_MOLK=%1 and BDATUM='2024-03-01'").arg(lm)).toInt(), 1);
}

// The navigator's page steps move the overview by the rows its grid shows, and a step beyond the
// first or last row stops there; the editor shows the row it came to.
TEST_F(ResultsWindows, TheNavigatorsPageStepsMoveByTheOverviewsPageAndStopAtItsEnds)
{
    const auto [m, lm] = dairyWithResults(14);
    (void)m;
    // thirty results in March: the two of the dairy and one more on each of 28 mornings
    for (int d = 1; d <= 28; ++d)
        exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) values(%1,%2,'2024-03-%3 05:00',1,1,%4,0)")
                 .arg(91400 + d).arg(lm).arg(d).arg(1000 + d));
    callWith(kvWindowMessages::TEntry::EditUErgebnis, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfUErgebnis *>(w);
        ASSERT_NE(f, nullptr);
        f->SetLieferant(lm);
        f->SetMonat(QDate(2024, 3, 1));
        const int rows = resulttest::ResultRows(f).RecordCount();
        ASSERT_GE(rows, 30);
        resulttest::ResultRows(f).First();
        f->SetOnEditorShown([&](TfmUergBearb &e) {
            // The page depends on how many rows the grid has room for, so it is asked for and the
            // expectations are worked out from it. The two ASSERTs make sure that a page step
            // differs from a single step and that the first one does not already reach the end.
            const int page = e.PageRows();
            ASSERT_GT(page, 1) << "a page of the grid";
            ASSERT_LT(page, rows - 2) << "fewer than the rows";
            const auto at = [f] { return resulttest::ResultRows(f).RecNo(); };
            const auto shown = [&e, f] {
                return resulttest::Shown(e).FieldByName(QStringLiteral("ID"))->AsInteger() == resulttest::ResultRows(f).FieldByName(QStringLiteral("ID"))->AsInteger();
            };
            resulttest::Button(e, QStringLiteral(">>"))->click();
            EXPECT_EQ(at(), 1 + page);
            EXPECT_TRUE(shown());
            // Enough steps to pass the end whatever the page is. With 30 rows and a page of 12,
            // the first step led to row 13; 30 / 12 + 1 = 3 more give 25, 30 and again 30.
            for (int i = 0; i < rows / page + 1; ++i)
                resulttest::Button(e, QStringLiteral(">>"))->click();
            EXPECT_EQ(at(), rows) << "the last step stops at the last row";
            EXPECT_TRUE(shown());
            resulttest::Button(e, QStringLiteral("<<"))->click();
            // A full page back from the last row: with 30 rows and a page of 12 this is row 18.
            EXPECT_EQ(at(), rows - page);
            for (int i = 0; i < rows / page + 1; ++i)
                resulttest::Button(e, QStringLiteral("<<"))->click();
            EXPECT_EQ(at(), 1) << "and at the first";
            EXPECT_TRUE(shown());
            // A single step before the first row does nothing either, and the editor stays open on
            // it.
            resulttest::Button(e, QStringLiteral("<"))->click();
            EXPECT_EQ(at(), 1);
            resulttest::Button(e, QStringLiteral("Abbrechen"))->click();
        });
        f->EditUErgebnis(false);
        // Stepping through the rows alone must not count as a change.
        EXPECT_FALSE(f->Editor()->Changed());
    });
}

TEST_F(ResultsWindows, MeanSampleIsShownReadOnlyAndTheRowsInTheirStyles)
{
    const auto [m, lm] = dairyWithResults(9);
    (void)m;
    // a mean sample made of the month's first result
    exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) values(9099,%1,'2024-03-15',5,1,1200,0)").arg(lm));
    exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(90991,9099,'2024-03-16',1,4.1,5,1,0)"));
    // and its inhibitor result: positive
    exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(90992,9099,'2024-03-16',%1,1,5,1,0)")
             .arg(kvConstPWert::PWertByName(QStringLiteral("HEMM"), -1)));
    // The reference from the single result to the mean sample makes 9090 part of it. 9091 has none
    // and so stays without a colour below.
    exec(QStringLiteral("update KV_UERGEBNIS set UERGEBNIS_MW=9099 where ID=9090"));
    bool shown = false;
    callWith(kvWindowMessages::TEntry::EditUErgebnis, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfUErgebnis *>(w);
        ASSERT_NE(f, nullptr);
        f->SetLieferant(lm);
        f->SetMonat(QDate(2024, 3, 1));
        ASSERT_EQ(resulttest::ResultRows(f).RecordCount(), 3);
        f->SetEW(true);
        // the single result of the mean sample and the mean sample in their colours
        auto background = [&](int id) {
            // Column 0 is enough, as the colour checked here belongs to the whole row and not to a
            // single value. RecNo counts from 1, the grid's rows from 0.
            EXPECT_TRUE(resulttest::ResultRows(f).Locate(QStringLiteral("ID"), id));
            return kvguitest::ChildNamed<kvui::TkvGrid>(f, "grUErg")->IndexOf(resulttest::ResultRows(f).RecNo() - 1, 0).data(Qt::BackgroundRole).value<QColor>();
        };
        EXPECT_EQ(background(9090), QColor(241, 239, 226));
        EXPECT_EQ(background(9099), QColor(254, 213, 71));
        EXPECT_FALSE(background(9091).isValid());
        // the value bands and their marks as texts
        EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(f, "grUErg")->Bands()[0].Caption, QStringLiteral("Probenahme"));
        EXPECT_TRUE(kvguitest::ChildNamed<kvui::TkvGrid>(f, "grUErg")->Bands()[0].Fixed);
        EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(f, "grUErg")->Bands()[6].Caption, QStringLiteral("Fett"));
        shot(f, "results_overview_mean");
        ASSERT_TRUE(resulttest::ResultRows(f).Locate(QStringLiteral("ID"), 9099));
        // The stored mark is 5, but its short name is "4"; the text is looked up for the key and
        // is not the key itself. In the same way the stored inhibitor value 1 is shown as "P".
        EXPECT_EQ(resulttest::ResultRows(f).FieldByName(QStringLiteral("FETT_BKZ"))->DisplayText(), QStringLiteral("4"));
        EXPECT_EQ(resulttest::ResultRows(f).FieldByName(QStringLiteral("HEMM"))->DisplayText(), QStringLiteral("P"));
        f->SetOnEditorShown([&](TfmUergBearb &e) {
            shown = true;
            EXPECT_EQ(kvguitest::ChildNamed<QGroupBox>(&e, "gbProbe")->title(), QStringLiteral(" Mittelwertsprobe "));
            EXPECT_EQ(resulttest::Shown(e).FieldByName(QStringLiteral("P_BKZ"))->DisplayText(), QStringLiteral("4 - Mittelwert für P-Datum"));
            // a value's mark in its narrow edit by its short name, its reason with the text
            EXPECT_EQ(resulttest::Shown(e).FieldByName(QStringLiteral("FETT_BKZ"))->DisplayText(), QStringLiteral("4"));
            EXPECT_EQ(resulttest::Shown(e).FieldByName(QStringLiteral("FETT_BGR"))->DisplayText(), QStringLiteral("Orginalwert"));
            auto *fett = e.findChild<QWidget *>(QStringLiteral("edFETT"));
            ASSERT_NE(fett, nullptr);
            // Collects the line edits inside the fat's editor and then the editor itself if it is
            // one, so that the check works for either build of the widget.
            QList<QLineEdit *> edits = fett->findChildren<QLineEdit *>();
            if (auto *le = qobject_cast<QLineEdit *>(fett))
                edits << le;
            ASSERT_FALSE(edits.isEmpty());
            EXPECT_TRUE(edits[0]->isReadOnly());
            EXPECT_FALSE(resulttest::Button(e, QStringLiteral("Löschen"))->isEnabled());
            // Marking is refused in the routine itself and not just by a disabled control, so a
            // call from elsewhere fails as well.
            EXPECT_THROW(e.SetProbeKZ(7), kv::Exception);
            shot(&e, "results_editor_mean");
            resulttest::Button(e, QStringLiteral("Abbrechen"))->click();
        });
        f->EditUErgebnis(false);
        EXPECT_FALSE(f->Editor()->Changed());
    });
    EXPECT_TRUE(shown);
}

// The shipped layouts installed in the database, PDFs into a folder of the test's own.
struct ProtocolPrinting {
    // Its own temporary folder, so that a listing of the PDFs holds only what the current test
    // printed.
    TempDir dir;
    // Counts how often the layout editor would have been opened.
    int editors = 0;
    explicit ProtocolPrinting(kv::fb::Database &db)
    {
        QDir().mkpath(pdfDir());
        kvTools::SetVerzeichnis(1, 10, pdfDir());
        // The program folder is set before the layouts are installed, and the reorganisation runs
        // after both. The order matters: each step builds on the one before it.
        dm_Liste::ProgramFolder() = QDir::cleanPath(dataFile(QStringLiteral("../..")));
        dm_PR_Layouts::Install();
        const auto run = kvInitialData::RunReorganisation(db, 0);
        EXPECT_TRUE(run.ok()) << run.failures.join('\n').toStdString();
        // Takes the place of the layout editor, which would wait for a user: it counts the call
        // and reports success.
        dm_Liste::Hooks().Editor = [this](ThvsPrint &) {
            ++editors;
            return true;
        };
    }
    ~ProtocolPrinting()
    {
        // These are global settings, and the editor hook refers to this object. They are all put
        // back here, so that nothing calls into the object after its end and no later test prints
        // with its settings.
        dm_Liste::FreeListeModule();
        dm_Liste::Hooks() = {};
        dm_Liste::ProgramFolder().clear();
        dm_Reorganisation::Layouts() = {};
    }
    QString pdfDir() const { return dir.file(QStringLiteral("pdf")); }
    // The text of a printed PDF with each run of blanks and line breaks reduced to one blank, so
    // columns can be searched as "40009030 10.03.24 103". If the file or the tool is missing the
    // text is empty, and the tests' searches in it fail.
    QString text(const QString &name) const
    {
        const QString file = QDir(pdfDir()).filePath(name + QStringLiteral(".pdf"));
        if (const QString shots = qEnvironmentVariable("KV_UI_SHOTS"); !shots.isEmpty())
            QFile::copy(file, QDir(shots).filePath(name + QStringLiteral(".pdf")));
        QProcess p;
        // The last "-" sends the text to the standard output instead of a file. "-layout" keeps
        // the cells of a table row together on one line, which the searches for a whole row need.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
};

TEST_F(ResultsWindows, AdditionalAnalysisImportFromItsFolderPrintsItsProtocol)
{
    dairyWithResults(3);
    dmDB->AutoAnalyzer = true;
    ProtocolPrinting printing(dmDB->db);
    QTemporaryDir dir;
    // the urea file as the autoanalyzer gives it back: 250 for the first result
    QByteArray line = QByteArray("20001").leftJustified(11, ' ') + QByteArray("100324").leftJustified(27, ' ')
                      + QByteArray("001").leftJustified(16, ' ') + QByteArray::number(40000000 + 9030)
                      + QByteArray("B1").leftJustified(43, ' ') + QByteArray("250").leftJustified(19, ' ');
    QFile f(dir.path() + QStringLiteral("/7_M.ar0"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Both lines are 124 characters wide. The value line is made up of fields of 11, 27, 16, 8 for
    // the barcode, 43 and 19 characters, and 11 + 27 + 16 + 8 + 43 + 19 = 124. A barcode of
    // another length would shift the fields behind it.
    f.write(QByteArray("0123KASS.-NR.").leftJustified(124, ' ') + "\r\n" + line + "\r\n");
    f.close();
    kvTools::SetVerzeichnis(1, 19, dir.path());
    // Starts from the choice "not as PDF", so that the 1 found at the end can only come from the
    // box ticked during the import.
    exec(QStringLiteral("update KV_LABOR set IMPZUANALYSE_LST_ART=0 where ID=1"));
    const QString list53 = scalar(QStringLiteral("select NAME from KV_LISTE where ID=53")).toString();
    // The name the print gives its file: the list's name, the import file's name without its
    // ending, the day as yyMMdd and a 1. Both the list name and the day are taken at run time.
    const QString pdfName = QStringLiteral("%1_7_M_%2_1").arg(list53, QDate::currentDate().toString(QStringLiteral("yyMMdd")));
    int closedWith = -1;
    callWith(kvWindowMessages::TEntry::Zusatzanalyse, 0, 0, [&](QWidget *w) {
        auto *form = qobject_cast<TfmZuAnalyseImport *>(w);
        ASSERT_NE(form, nullptr);
        QObject::connect(form, &QDialog::finished, [&](int result) { closedWith = result; });
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Import Zusatzanalysedatei"));
        form->Import()->memAuswahl.Edit();
        form->Import()->memAuswahl.FieldByName(QStringLiteral("HARNSTOFF"))->SetAsInteger(1);
        form->Import()->memAuswahl.Post();
        shot(form, "zusatzanalyse_auswahl");
        weiter(*form)->click();
        ASSERT_EQ(form->Page(), TfmZuAnalyseImport::wpDateien);
        ASSERT_EQ(form->Import()->lbDaten()->count(), 1);
        shot(form, "zusatzanalyse_dateien");
        weiter(*form)->click();
        EXPECT_EQ(form->Page(), TfmZuAnalyseImport::wpImpProtokoll);
        // Only urea was imported, so only its protocol and its layout can be chosen; the controls
        // for the kind that was not ticked stay disabled.
        EXPECT_TRUE(form->Import()->cbDruckHarnstoff->isEnabled());
        EXPECT_FALSE(form->Import()->cbDruckClost->isEnabled());
        EXPECT_TRUE(form->Import()->acDruckvorlageZU_HARNST->isEnabled());
        EXPECT_FALSE(form->Import()->acDruckvorlageZU_CLOST->isEnabled());
        // The print button carries one of two actions. Ticking the PDF box below swaps it, so the
        // same click then writes files.
        EXPECT_EQ(form->Import()->btnDruck->defaultAction(), form->Import()->acDruck);

        // the layout of list 53 opens with the file's protocol
        form->Import()->acDruckvorlageZU_HARNST->trigger();
        EXPECT_EQ(printing.editors, 1);

        // a PDF folder that cannot be made: the dairy not printed is named, no success
        form->Import()->cbPDF_Datei->setChecked(true);
        EXPECT_EQ(form->Import()->btnDruck->defaultAction(), form->Import()->acPDF_Datei);
        // A folder that cannot be created under /proc makes writing the PDF fail, while the import
        // and its protocol stay as they are. The right folder is set again afterwards for the
        // second try.
        kvTools::SetVerzeichnis(1, 10, QStringLiteral("/proc/kv_no_folder/pdf"));
        boxes_.shown.clear();
        form->Import()->btnDruck->click();
        ASSERT_EQ(boxes_.shown.size(), 1);
        EXPECT_TRUE(boxes_.shown[0].startsWith(QStringLiteral("E: Listen von Import Zusatzanalysen wurden für diese Molkereien nicht erstellt:\n3 (7_M.ar0)")))
            << boxes_.shown[0].toStdString();

        kvTools::SetVerzeichnis(1, 10, printing.pdfDir());
        boxes_.shown.clear();
        form->Import()->btnDruck->click();
        EXPECT_EQ(boxes_.shown, QStringList{QStringLiteral("I: Listen von Import Zusatzanalysen wurden erstellt.")});
        shot(form, "zusatzanalyse_protokoll");
        // the protocol reads the stored value while the import is not yet committed
        const QString text = printing.text(pdfName);
        EXPECT_TRUE(text.contains(QStringLiteral("Datei: 7_M.ar0"))) << text.toStdString();
        // the urea file names no supplier: the protocol names the one its sample was found for
        EXPECT_TRUE(text.contains(QStringLiteral("40009030 10.03.24 103"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("250"))) << text.toStdString();
        // Only this click finishes the import: up to here its values are visible within the import
        // alone. The value and the PDF choice are therefore read from the database after the
        // window has closed.
        ende(*form)->click();
    });
    EXPECT_EQ(closedWith, int(mrOk));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=9030 and ART=10")).toDouble(), 250);
    // the PDF choice is the laboratory's after the import
    EXPECT_EQ(scalar(QStringLiteral("select IMPZUANALYSE_LST_ART from KV_LABOR where ID=1")).toInt(), 1);
}

// An urea file as the autoanalyzer gives it back: its header, then a line per (barcode, "ddMMyy", value).
static void writeUreaFile(const QString &path, const std::vector<std::tuple<int, const char *, int>> &values)
{
    QByteArray b = QByteArray("0123KASS.-NR.").leftJustified(124, ' ') + "\r\n";
    for (const auto &[barcode, date, value] : values)
        b += QByteArray("20001").leftJustified(11, ' ') + QByteArray(date).leftJustified(27, ' ') + QByteArray("001").leftJustified(16, ' ')
             + QByteArray::number(barcode) + QByteArray("B1").leftJustified(43, ' ') + QByteArray::number(value).leftJustified(19, ' ') + "\r\n";
    QFile f(path);
    // ASSERT leaves only this function, so after a failure the caller goes on and finds the file
    // missing from the wizard's list.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// The wizard's error page lists the lines not taken over, the print page follows it, and the import
// is kept when the window is closed by its title bar rather than "&Ende".
TEST_F(ResultsWindows, AdditionalAnalysisImportListsItsErrorLinesAndKeepsItsValuesHoweverItCloses)
{
    dairyWithResults(16);
    QTemporaryDir dir;
    // the second line's barcode has no sample
    writeUreaFile(dir.filePath(QStringLiteral("16_M.ar0")), {{40009160, "100324", 260}, {40009169, "100324", 300}});
    const int closedWith = ureaImport(dir.path(), [&](TfmZuAnalyseImport &form) {
        weiter(form)->click();
        weiter(form)->click();
        ASSERT_EQ(form.Page(), TfmZuAnalyseImport::wpFehler);
        EXPECT_EQ(form.Import()->mFehler->toPlainText().split(QLatin1Char('\n')),
                  QStringList({QStringLiteral("- 16_M.ar0 -"), QStringLiteral("1 von 2 Harnstoffuntersuchungen konnten übernommen werden."),
                               QStringLiteral("  16_M.ar0, Zeile 3: keine Probe zu Barcode \"40009169\" vom 10.03.24")}));
        EXPECT_FALSE(form.Import()->Grid()->isVisibleTo(&form));
        EXPECT_EQ(ende(form)->text(), QStringLiteral("&Ende"));
        shot(&form, "zusatzanalyse_fehler");
        // the protocol of the value stored follows the errors
        ASSERT_TRUE(weiter(form)->isEnabled());
        weiter(form)->click();
        ASSERT_EQ(form.Page(), TfmZuAnalyseImport::wpImpProtokoll);
        // The protocol page is the last one, and after an import that has run there is no way back
        // either: "&Ende" or closing the window is all that remains.
        EXPECT_FALSE(weiter(form)->isEnabled());
        EXPECT_FALSE(form.Import()->Wizard()->BtnBack()->Button()->isEnabled());
        EXPECT_TRUE(form.Import()->cbDruckHarnstoff->isChecked());
        form.close();
    });
    // closed by its title bar once it has run: as "&Ende"
    EXPECT_EQ(closedWith, int(mrOk));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=9160 and ART=10")).toDouble(), 260);
}

// An import that fails (a file gone after it was listed) or is stopped (Escape, or a click on
// "Abbrechen", while it runs) rolls back the files read before; the wizard begins again at its
// first page. The next run is kept; OK before it keeps nothing, not even the PDF choice.
TEST_F(ResultsWindows, AdditionalAnalysisImportThatFailsKeepsNothingAndBeginsAgain)
{
    enum class TStop { FileGone, Escape, Click };
    struct TCase {
        int dairy;
        TStop stop;
        bool okAtOnce; // after the new beginning the window ends with OK, before an import
    };
    // Read and not assumed, because the import test may have left the choice at either value,
    // depending on which test ran first. One case below sets the opposite and the last check
    // expects this value again.
    const bool pdfBefore = scalar(QStringLiteral("select IMPZUANALYSE_LST_ART from KV_LABOR where ID=1")).toInt() == 1;
    for (const TCase c : {TCase{15, TStop::FileGone, false}, TCase{17, TStop::Escape, false}, TCase{18, TStop::Click, true}}) {
        SCOPED_TRACE(c.stop == TStop::FileGone ? "file gone" : c.stop == TStop::Escape ? "Escape" : "Abbrechen");
        dairyWithResults(c.dairy);
        // For dairy 15 these are the results 9150 and 9151, with the barcodes 40009150 and
        // 40009151 in the files A and B.
        const int first = 9000 + c.dairy * 10, second = first + 1;
        const QString stored = QStringLiteral("select count(*) from KV_UERG_AWERTE where UERGEBNIS in (%1, %2) and ART=10").arg(first).arg(second);
        QTemporaryDir dir;
        // Two files, so that one can have been read when the other fails or the run is stopped.
        // Only then is there something to roll back.
        writeUreaFile(dir.filePath(QStringLiteral("A.ar0")), {{40000000 + first, "100324", 270}});
        writeUreaFile(dir.filePath(QStringLiteral("B.ar0")), {{40000000 + second, "200324", 280}});
        const int closedWith = ureaImport(dir.path(), [&](TfmZuAnalyseImport &form) {
            weiter(form)->click();
            ASSERT_EQ(form.Import()->lbDaten()->count(), 2);
            if (c.stop == TStop::FileGone) {
                // Removed only after the wizard has listed it, so the import starts with two files
                // and meets the missing one on its way.
                ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("B.ar0"))));
            } else if (c.stop == TStop::Escape) {
                // Posted and not sent: the event waits in the queue until the import lets events
                // through, which is when a user's key press would reach it. The queue takes over
                // the event object and deletes it.
                QApplication::postEvent(&form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            } else {
                // the click reaches the button once the run lets events through
                QPushButton *b = ende(form);
                const QPointF at = QRectF(b->rect()).center();
                QApplication::postEvent(b, new QMouseEvent(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                QApplication::postEvent(b, new QMouseEvent(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            }
            // Starts the import and returns when it has failed, been stopped or finished; the
            // posted events take effect inside this call.
            weiter(form)->click();
            if (c.stop == TStop::FileGone) {
                // the standard error box names the file
                ASSERT_EQ(unexpected_.texts.size(), 1);
                EXPECT_TRUE(unexpected_.texts[0].contains(QStringLiteral("B.ar0")) && unexpected_.texts[0].contains(QStringLiteral("kann nicht gelesen werden")))
                    << unexpected_.texts[0].toStdString();
                unexpected_.texts.clear();
            }
            EXPECT_EQ(form.Page(), TfmZuAnalyseImport::wpAuswahl);
            EXPECT_EQ(ende(form)->text(), QStringLiteral("Abbrechen"));
            // Counts the urea values of both results, so it would also show a value of the first
            // file that had survived the failure of the second.
            EXPECT_EQ(scalar(stored).toInt(), 0);
            ASSERT_TRUE(weiter(form)->isEnabled());
            if (c.okAtOnce) {
                // The choice is turned round and the window ended with OK although no import has
                // run since the new beginning. Neither the values nor this choice may be kept,
                // which the checks after the window closes confirm.
                form.Import()->cbPDF_Datei->setChecked(!pdfBefore);
                form.SetModalResult(mrOk);
                return;
            }
            weiter(form)->click();
            weiter(form)->click();
            ASSERT_EQ(form.Page(), TfmZuAnalyseImport::wpImpProtokoll);
            ende(form)->click();
        });
        EXPECT_EQ(closedWith, int(mrOk));
        // After the second run both values are there if the import had merely been stopped. In the
        // case of the lost file only A could be read again, which gives 1, and without a second
        // run there is nothing.
        EXPECT_EQ(scalar(stored).toInt(), c.okAtOnce ? 0 : c.stop == TStop::FileGone ? 1 : 2);
    }
    EXPECT_EQ(scalar(QStringLiteral("select IMPZUANALYSE_LST_ART from KV_LABOR where ID=1")).toInt() == 1, pdfBefore);
}

// An import that leaves nothing to show (a file without values) stays on its page with "&Ende":
// no error page, and the print page it did not make visible cannot be reached; "&Ende" ends
// the window with OK.
TEST_F(ResultsWindows, AdditionalAnalysisImportOfNothingStaysOpenWithoutItsPrintPage)
{
    QTemporaryDir dir;
    // No values means just the header line, so the file is listed and read but yields neither a
    // value nor an error.
    writeUreaFile(dir.filePath(QStringLiteral("leer.ar0")), {});
    const int closedWith = ureaImport(dir.path(), [&](TfmZuAnalyseImport &form) {
        weiter(form)->click();
        ASSERT_EQ(form.Import()->lbDaten()->count(), 1);
        weiter(form)->click();
        // The wizard would go on to the error page or to the print page, but each needs something
        // to show, so it stays where the import ran.
        EXPECT_EQ(form.Page(), TfmZuAnalyseImport::wpImport);
        EXPECT_EQ(ende(form)->text(), QStringLiteral("&Ende"));
        EXPECT_TRUE(form.Import()->mFehler->toPlainText().isEmpty());
        EXPECT_FALSE(weiter(form)->isEnabled());
        EXPECT_FALSE(form.Import()->Wizard()->BtnBack()->Button()->isEnabled());
        shot(&form, "zusatzanalyse_leer");
        ende(form)->click();
    });
    EXPECT_EQ(closedWith, int(mrOk));
}

TEST_F(ResultsWindows, GroupEntryOnItsMessageSetsAnInhibitor)
{
    const auto [m, lm] = dairyWithResults(4);
    // One tour with two samples, each tied to one of the prepared results through its UERGEBNIS
    // column. The group entry builds its rows from them in this order: 9040, then 9041.
    exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9401,'TW4',0)"));
    exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(9401,9401,4,2,%1,0)").arg(m));
    exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) values(9401,%1,0,'2024-03-10 06:30',1,9401,1,1000,9040,0)").arg(lm));
    exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) values(9402,%1,0,'2024-03-20 06:30',1,9401,2,1000,9041,0)").arg(lm));
    kvWindowMessages::TEntry entry;
    // The message number is translated to its entry and the entry used for the call below, so a
    // change in that mapping shows up here.
    ASSERT_TRUE(kvWindowMessages::EntryOfMessage(kvWindowMessages::WM_ERF_UERGEBNIS_GR, 9401, entry));
    EXPECT_EQ(kvWindowMessages::WM_ERF_UERGEBNIS_GR, 1446);
    // The first parameter is the tour, the second the mode. Mode 5 gives the inhibitor entry, as
    // the title confirms, and mode 1 the correction that another test opens.
    const qintptr r = callWith(entry, 9401, 5, [&](QWidget *w) {
        auto *form = qobject_cast<TfmUErgBearb_Gr *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Tour - Erfassung Hemmstoff"));
        ASSERT_EQ(resulttest::GroupRows(form).RecordCount(), 2);
        // the value's band carries the kind's label; keys and suppliers show as texts
        ASSERT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(form, "grLiefUErg")->Bands().size(), 7);
        EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(form, "grLiefUErg")->Bands()[6].Caption, kvConstPWert::PWertText(9, true));
        EXPECT_TRUE(kvguitest::ChildNamed<kvui::TkvGrid>(form, "grLiefUErg")->Bands()[6].Visible);
        resulttest::GroupRows(form).First();
        EXPECT_TRUE(resulttest::GroupRows(form).FieldByName(QStringLiteral("LIEF_MOLK"))->DisplayText().contains(QStringLiteral("Hof")))
            << resulttest::GroupRows(form).FieldByName(QStringLiteral("LIEF_MOLK"))->DisplayText().toStdString();
        EXPECT_EQ(resulttest::GroupRows(form).FieldByName(QStringLiteral("P_BKZ"))->DisplayText(), QStringLiteral("unveränderter Wert"));
        EXPECT_EQ(resulttest::GroupRows(form).FieldByName(QStringLiteral("P_BGR"))->DisplayText(), QStringLiteral("Orginalwert"));
        // read-only cells in the read-only colour, the value's cells not
        const QModelIndex mm = kvguitest::ChildNamed<kvui::TkvGrid>(form, "grLiefUErg")->IndexOf(0, 8), wert = kvguitest::ChildNamed<kvui::TkvGrid>(form, "grLiefUErg")->IndexOf(0, 9);
        EXPECT_EQ(mm.data(Qt::BackgroundRole).value<QColor>(), QColor(241, 239, 226));
        EXPECT_NE(wert.data(Qt::BackgroundRole).value<QColor>(), QColor(241, 239, 226));
        // Rows count from 0, so this selects the second sample, whose result is 9041. The first
        // stays untouched.
        form->SelectRows({1});
        form->findChild<QPushButton *>(QStringLiteral("acHemm_1"))->click();
        EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(form, "grLiefUErg")->Model()->RowValue(1, QStringLiteral("BKZ")).toInt(), 2);
        shot(form, "group_entry");
        resulttest::Button(*form, QStringLiteral("&Speichern"))->click();
    });
    // The answer tells the sender that something was saved; a cancelled entry answers 0.
    EXPECT_EQ(r, 1);
    EXPECT_EQ(scalar(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=9041 and ART=9")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from H$KV_UERGEBNIS where ID=9041")).toInt(), 1);
}

// "Sonderprobe", "Stornieren" and "Rücksetzen" on inhibitor values open the mark dialog: the reason
// chosen there is written, a reset takes reason 1 fixed, and after it the next mark offers the
// reason chosen before.
TEST_F(ResultsWindows, GroupEntryMarksTakeTheReasonChosenInTheDialog)
{
    const auto [m, lm] = dairyWithResults(21);
    exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9821,'TW21',0)"));
    exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(9821,9821,21,2,%1,0)").arg(m));
    // Both samples get a stored inhibitor value with mark 2 and reason 1. The first will be marked
    // again and again, the second is there to show that only selected rows change.
    for (int i = 0; i < 2; ++i) {
        exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) "
                            "values(%1,%2,0,'2024-03-%3 06:30',1,9821,%4,1000,%5,0)")
                 .arg(9821 + i).arg(lm).arg(10 + i * 10).arg(i + 1).arg(9210 + i));
        exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(%1,%2,'2024-03-21',9,0,2,1,0)")
                 .arg(98210 + i).arg(9210 + i));
    }
    // The cases build on each other and must stay in this order, all on the first row. Reason 4 is
    // chosen in the first; the reset writes 1 but does not replace the remembered 4, so the third
    // case is offered 4 and takes it; the fourth is offered 4 as well and picks 7 instead.
    const struct {
        const char *button;
        int chosen;   // the reason picked in the dialog (0: the dialog's own)
        int offered;  // the reason the dialog offers
        int bkz, bgr; // what the row then holds
    } cases[] = {
        {"Sonderprobe", 4, 0, 7, 4},
        {"Rücksetzen", 0, 1, 1, 1},
        {"Stornieren", 0, 4, 6, 4},
        {"Stornieren", 7, 4, 6, 7},
    };
    const qintptr r = callWith(kvWindowMessages::TEntry::ErfUErgebnisGr, 9821, 5, [&](QWidget *w) {
        auto *form = qobject_cast<TfmUErgBearb_Gr *>(w);
        ASSERT_NE(form, nullptr);
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromUtf8(c.button)).arg(c.chosen).toStdString());
            form->SelectRows({0});
            bool asked = false;
            // Prepared before the button is clicked, since the click returns only when the mark
            // dialog has closed.
            OnNextModal<TfmBKZ_setzen>([&](QWidget *d) {
                auto &dlg = *static_cast<TfmBKZ_setzen *>(d);
                asked = true;
                EXPECT_EQ(dlg.lSpalte->text(), kvConstPWert::PWertText(9, true));
                EXPECT_EQ(dlg.memKZ_GR.FieldByName(QStringLiteral("BKZ"))->AsInteger(), c.bkz);
                const TField *bgr = dlg.memKZ_GR.FieldByName(QStringLiteral("BGR"));
                // An empty reason is counted as 0, which is what the first case expects: nothing
                // has been chosen before, so the dialog offers nothing.
                EXPECT_EQ(bgr->IsNull() ? 0 : bgr->AsInteger(), c.offered);
                // For a reset (mark 1) the reason is fixed and its field disabled; for the other
                // marks it can be chosen.
                EXPECT_EQ(dlg.edBGR->isEnabled(), c.bkz != 1);
                if (c.chosen)
                    dlg.memKZ_GR.FieldByName(QStringLiteral("BGR"))->SetAsInteger(c.chosen);
                dlg.btnOK->click();
            }, 5000);
            ButtonByText(form, QString::fromUtf8(c.button))->click();
            EXPECT_TRUE(asked);
            EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(form, "grLiefUErg")->Model()->RowValue(0, QStringLiteral("BKZ")).toInt(), c.bkz);
            EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(form, "grLiefUErg")->Model()->RowValue(0, QStringLiteral("BGR")).toInt(), c.bgr);
        }
        EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(form, "grLiefUErg")->Model()->RowValue(1, QStringLiteral("BGR")).toInt(), 1) << "the row not selected keeps its reason";
        resulttest::Button(*form, QStringLiteral("&Speichern"))->click();
    });
    EXPECT_EQ(r, 1);
    const auto stored = [&](const char *column) {
        return scalar(QStringLiteral("select %1 from KV_UERG_AWERTE where UERGEBNIS=9210 and ART=9").arg(QLatin1String(column))).toInt();
    };
    // Only the state after the last case is saved, mark 6 with reason 7; the marks set before it
    // never reached the database.
    EXPECT_EQ(stored("BKZ"), 6);
    EXPECT_EQ(stored("BGR"), 7);
}

TEST_F(ResultsWindows, GroupCorrectionFocusesTheReasonAfterANewMark)
{
    const auto [m, lm] = dairyWithResults(6);
    exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9601,'TW6',0)"));
    exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(9601,9601,6,2,%1,0)").arg(m));
    exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) values(9601,%1,0,'2024-03-10 06:30',1,9601,1,1000,9060,0)").arg(lm));
    const qintptr r = callWith(kvWindowMessages::TEntry::ErfUErgebnisGr, 9601, 1, [&](QWidget *w) {
        auto *form = qobject_cast<TfmUErgBearb_Gr *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Tour - Korrektur"));
        EXPECT_FALSE(kvguitest::ChildNamed<kvui::TkvGrid>(form, "grLiefUErg")->Bands()[6].Visible);
        QWidget *bgr = form->findChild<QWidget *>(QStringLiteral("cbBGR_NEU"));
        ASSERT_NE(bgr, nullptr);
        // The keyboard focus is checked below, and a widget can only have it in the active window.
        form->activateWindow();
        // a special sample: the reason is asked for next
        resulttest::GroupHead(form).Edit();
        resulttest::GroupHead(form).FieldByName(QStringLiteral("BKZ_NEU"))->SetAsInteger(2);
        // The focus is moved only once pending events are handled, so they are processed before it
        // is looked at.
        QApplication::processEvents();
        EXPECT_TRUE(bgr->isEnabled());
        // The field for the reason may pass the focus on to an edit inside it, so either of the
        // two holding it is accepted.
        EXPECT_TRUE(bgr->hasFocus() || bgr->isAncestorOf(QApplication::focusWidget()));
        // a reset takes reason 1 itself: the grid comes next
        resulttest::GroupHead(form).FieldByName(QStringLiteral("BKZ_NEU"))->SetAsInteger(1);
        QApplication::processEvents();
        EXPECT_FALSE(bgr->isEnabled());
        EXPECT_EQ(resulttest::GroupHead(form).FieldByName(QStringLiteral("BGR_NEU"))->AsInteger(), 1);
        EXPECT_EQ(resulttest::GroupHead(form).FieldByName(QStringLiteral("BGR_NEU"))->DisplayText(), QStringLiteral("Orginalwert"));
        EXPECT_TRUE(kvguitest::ChildNamed<kvui::TkvGrid>(form, "grLiefUErg")->View()->hasFocus());
        shot(form, "group_correction");
        resulttest::Button(*form, QStringLiteral("Abbrechen"))->click();
    });
    // Cancelled, so nothing was saved and the answer is 0, even though marks had been entered in
    // the header.
    EXPECT_EQ(r, 0);
}

// The takeover's lists printed through the dairy print module: one PDF per dairy of the run and one
// print job for the form, however often it prints.
TEST_F(ResultsWindows, TakeoverListsOnePdfPerDairyOnePrintJob)
{
    // Other tests leave tours with status 2 in the shared database, and the takeover would list
    // them too. Moving them to status 3 leaves just the two tours made below, which the count of 2
    // in the window relies on.
    exec(QStringLiteral("update KV_TOUR set STATUS=3 where STATUS=2"));
    ratingSettings();
    std::vector<int> dairies;
    for (int nr : {7, 8}) {
        const auto [m, lm] = dairyWithResults(nr);
        dairies.push_back(m);
        // 9707 and 9708. The number serves as the key of the vehicle, the tour, the sample and its
        // value alike.
        const int t = 9700 + nr;
        exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TW%2',0)").arg(t).arg(nr));
        exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,FAHRER,FAHRZEUG,JOB) values(%1,%1,%2,2,%3,7,3,0)").arg(t).arg(nr).arg(m));
        // The sample has no result yet, as the column for it is left out; it is the takeover that
        // is to work on it.
        exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,JOB) values(%1,%2,0,'2024-05-03 06:30',1,%1,1,1000,0)").arg(t).arg(lm));
        exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,JOB) values(%1,%1,5,250,0)").arg(t));
    }
    // Set before the window opens, which reads from it that the lists are to be written as PDF
    // files.
    exec(QStringLiteral("update KV_LABOR set PROBENUEBERN_LST_AUSW=1, PROBENUEBERN_LST_ART=1 where ID=1"));
    ProtocolPrinting printing(dmDB->db);
    dm_PR_Molkerei::RegisterPrintRoutines();
    kvRatingEntries::RegisterEntries();
    // Declared after the print settings and so run before they are put back, also when the test
    // ends early. The window entries registered above are removed by TearDown.
    const auto unregister = qScopeGuard([] { dm_Liste::UnregisterPrintRoutines(); });
    boxes_.shown.clear();
    int job = 0;
    const QString list5 = scalar(QStringLiteral("select NAME from KV_LISTE where ID=5")).toString();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    // Sorted by name, so the result can be compared with a list in fixed order: the dairy number
    // follows the list name and is padded with zeros, 0007 before 0008.
    auto pdfs = [&] { return QDir(printing.pdfDir()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name); };
    callWith(kvWindowMessages::TEntry::ProbenUebernehmen, 1, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmProbenUebern *>(w);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(kvguitest::ChildNamed<QTreeWidget>(f, "lvAuswahl")->topLevelItemCount(), 2);
        kvguitest::ChildNamed<ThvsWizard>(f, "wzProben")->BtnNext()->Button()->click();
        ASSERT_EQ(kvguitest::ChildNamed<ThvsWizard>(f, "wzProben")->ActivePage()->objectName(), QStringLiteral("wpDruck")) << boxes_.shown.join('\n').toStdString();
        // The number is known only after the takeover has run with the click above. It is part of
        // the file names and of the message checked after the window has closed.
        job = f->Work().VerarbJob();
        EXPECT_TRUE(kvguitest::ShownButton(f, QStringLiteral("Ausgabe als PDF-Datei"))->isChecked());
        kvguitest::ChildNamed<QToolButton>(f, "btnDruck_erstellen")->click();
        EXPECT_TRUE(f->ListsPrinted());
        // one PDF per dairy of the run
        EXPECT_EQ(pdfs(), (QStringList{QStringLiteral("%1_0007_%2_%3.pdf").arg(list5, today).arg(job),
                                       QStringLiteral("%1_0008_%2_%3.pdf").arg(list5, today).arg(job)}));
        // printed again: two more files beside them, still one print job
        kvguitest::ChildNamed<QToolButton>(f, "btnDruck_erstellen")->click();
        // The second run neither overwrites the first two files nor replaces them.
        EXPECT_EQ(pdfs().size(), 4);
        shot(f, "takeover_lists_printed");
    });
    // The box comes once for each of the two prints. It is a real message box, so it was answered
    // and kept by the fixture, and the list is cleared once it has been counted.
    EXPECT_EQ(unexpected_.texts.count(QStringLiteral("Listen vom Verarbeitungsjob %1 wurden erstellt.").arg(job)), 2)
        << unexpected_.texts.join('\n').toStdString();
    unexpected_.texts.clear();
    for (int nr : {7, 8}) {
        // The name the first print gave the file, built again: for dairy 7 the number is filled up
        // to 0007, between the list's name and the day, with the job at the end.
        const QString text = printing.text(QStringLiteral("%1_%2_%3_%4").arg(list5, QStringLiteral("%1").arg(nr, 4, 10, QLatin1Char('0')), today).arg(job));
        EXPECT_TRUE(text.contains(QStringLiteral("%1 Meierei Nord").arg(nr))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("TW%1").arg(nr))) << text.toStdString();
        // The supplier's number from dairyWithResults, 100 + nr: "107 Hof Ahrens" for dairy 7.
        // Together with the dairy and the vehicle it shows that each PDF holds its own dairy's
        // data.
        EXPECT_TRUE(text.contains(QStringLiteral("10%1 Hof Ahrens").arg(nr))) << text.toStdString();
    }
    // one print job for both tours of the form
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct DRUCKJOB) from KV_TOUR where ID in (9707, 9708)")).toInt(), 1);
    EXPECT_FALSE(scalar(QStringLiteral("select max(DRUCKJOB) from KV_TOUR where ID in (9707, 9708)")).isNull());
}

TEST_F(ResultsWindows, ExportWritesTheChosenOrders)
{
    const auto [m, lm] = dairyWithResults(5);
    (void)m;
    (void)lm;
    dmDB->AutoAnalyzer = true;
    // The batch has no samples, so nothing can be exported from it and the window must come to its
    // error page.
    exec(QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) values(9501,'EXP.csv','2024-03-11',8,0)"));
    QTemporaryDir dir;
    kvTools::SetVerzeichnis(1, 18, dir.path() + QStringLiteral("/auftrag"));
    bool driven = false;
    // the laboratory-file windows open it through its entry: the batch and the kind checked
    callWith(kvWindowMessages::TEntry::ZuAnalyseExport, 9501, 1, [&](QWidget *w) {
        auto *form = qobject_cast<TfmZuAnalyseExport *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Export Zusatzanalysedatei"));
        shot(form, "zusatzanalyse_export");
        // Works on the batch and the kind the call handed over; the test ticks nothing itself.
        form->btnWeiter->click();
        // an empty batch has no lines: the error page names the kind
        EXPECT_EQ(form->Pages->currentIndex(), 1);
        EXPECT_TRUE(form->mFehler->toPlainText().contains(QStringLiteral("- Zusatzanlyse Clostridien")));
        shot(form, "zusatzanalyse_export_fehler");
        // Set at the very end, so it stays false when an ASSERT above stopped the steps early. The
        // flag inside callWith would not tell.
        driven = true;
    });
    EXPECT_TRUE(driven);
}

// The laboratory-file editor hands over its own transaction and rows: the order files hold what
// the rows hold (a supplier assigned, a mark set, neither saved) and the batch as the editor's
// transaction sees it; the form neither commits nor rolls that transaction back. On "Fertig"
// (kind 0) the form opens only when an autoanalyzer supplier's sample is among the rows.
TEST_F(ResultsWindows, ExportOnTheRowsAndTransactionOfTheEditor)
{
    const int nr = 19;
    dairyWithResults(nr);
    dmDB->AutoAnalyzer = true;
    QTemporaryDir dir;
    kvTools::SetVerzeichnis(1, 18, dir.path());
    // Plays the part of the editor's transaction: opened here, handed to the form and ended here
    // again.
    kv::fb::Transaction tr(dmDB->db, "test", "tr");
    tr.start();
    {
        // Inserted but not committed, so only this transaction sees the batch. The form can find
        // its name only if it really reads through the transaction it was given. The block ends
        // the statement before the transaction is rolled back.
        kv::fb::Statement ins(dmDB->db, tr, QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) "
                                                           "values(9502,'UNSAVED1.txt','2024-03-11',1,0)"));
        ins.execute();
    }
    TMemData rows;
    for (const char *n : {"P_BKZ", "LIEFERANT_ID", "PNR_LAB", "BATCHLAB"})
        rows.AddField(QLatin1String(n), ftInteger);
    for (const char *n : {"LIEF_MOLK", "BARCODE", "MOLKEREI"})
        rows.AddField(QLatin1String(n), ftString, 20);
    for (const char *n : {"PDATUM", "UDATUM"})
        rows.AddField(QLatin1String(n), ftDateTime);
    rows.Open();
    // Supplier 0 means none was assigned: its ID stays null, and the texts for the supplier's and
    // the dairy's number are empty.
    auto row = [&](int bkz, int lieferant, int pnr, const char *barcode) {
        rows.Append();
        rows.FieldByName(QStringLiteral("P_BKZ"))->SetAsInteger(bkz);
        if (lieferant)
            rows.FieldByName(QStringLiteral("LIEFERANT_ID"))->SetAsInteger(lieferant);
        rows.FieldByName(QStringLiteral("PNR_LAB"))->SetAsInteger(pnr);
        rows.FieldByName(QStringLiteral("BATCHLAB"))->SetAsInteger(9502);
        rows.FieldByName(QStringLiteral("LIEF_MOLK"))->SetAsString(lieferant ? QString::number(100 + nr) : QString());
        rows.FieldByName(QStringLiteral("BARCODE"))->SetAsString(QLatin1String(barcode));
        rows.FieldByName(QStringLiteral("MOLKEREI"))->SetAsString(lieferant ? QString::number(nr) : QString());
        rows.FieldByName(QStringLiteral("PDATUM"))->SetAsDateTime(kv::TDateTime::encode(2024, 3, 10));
        rows.FieldByName(QStringLiteral("UDATUM"))->SetAsDateTime(kv::TDateTime::encode(2024, 3, 11));
        rows.Post();
    };
    // Neither row is to be ordered at first: this one has no supplier, and the next has an
    // autoanalyzer supplier (4019) but the mark 6.
    row(0, 0, 1, "77999999");
    row(6, 4000 + nr, 7, "12345"); // cancelled in the editor
    // Passed through the message as the address of this object, so it has to stay in place until
    // the last call that uses it. Changes to the rows between the calls are seen without building
    // a new request.
    kvWindowMessages::TRowsRequest request{nullptr, &tr, &rows};
    const qintptr w = reinterpret_cast<qintptr>(&request);
    bool shown = false;
    // Here no window is expected, so callWith cannot be used. Should one open all the same, this
    // notes it and closes it so the test does not hang.
    QTimer::singleShot(0, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            shown = true;
            m->close();
        }
    });
    kvWindowMessages::Call(kvWindowMessages::TEntry::ZuAnalyseExportRows, w, 0);
    // When no window opens there is no event loop to run the timer. It is run here, so that it has
    // looked before the flag is checked and does not fire later into another window.
    QApplication::processEvents();
    EXPECT_FALSE(shown) << "no autoanalyzer sample to order";

    // Goes to the second row, the one of the autoanalyzer supplier, and leaves the dataset
    // standing there. The last check of the position depends on it.
    rows.First();
    rows.Next();
    rows.Edit();
    rows.FieldByName(QStringLiteral("P_BKZ"))->SetAsInteger(1); // the mark taken back, still unsaved
    rows.Post();
    callWith(kvWindowMessages::TEntry::ZuAnalyseExportRows, w, 0, [&](QWidget *win) {
        auto *form = qobject_cast<TfmZuAnalyseExport *>(win);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->memAuswahl.FieldByName(QStringLiteral("HARNSTOFF"))->AsInteger(), 1);
        form->btnWeiter->click();
    });
    // The order file is named after the batch and the dairy's number, here 9502_19.ar0.
    QFile f(dir.path() + QStringLiteral("/9502_%1.ar0").arg(nr));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("0123KASS.-NR."));
    // Lines end with a carriage return as well, which splitting at the line feed leaves behind;
    // trimming removes it.
    const QByteArray urea = lines[1].trimmed();
    EXPECT_TRUE(urea.startsWith("20001      100324")) << urea.constData();
    // The sample number 7 from the rows, filled up to three digits.
    EXPECT_NE(urea.indexOf("007"), -1) << urea.constData();
    // The barcode 12345 filled up to eight digits, followed directly by the batch's name without
    // its ending. That name exists only in the uncommitted row, so this shows that the editor's
    // transaction was used.
    EXPECT_NE(urea.indexOf("00012345UNSAVED1"), -1) << urea.constData();
    EXPECT_TRUE(tr.active()) << "the editor's transaction stays the editor's";
    // The form had to go through the rows to write them and must leave the editor on the record it
    // was on.
    EXPECT_EQ(rows.RecNo(), 2) << "the rows keep their position";
    // Ends the transaction without keeping the batch, so nothing of it stays in the shared
    // database.
    tr.rollback();
}

} // namespace
