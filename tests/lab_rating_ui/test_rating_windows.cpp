// The rating windows opened through their registered entry routines, driven as a user would, on
// a product database behind the central data module; KV_UI_SHOTS keeps their pictures.
#include "database/dm/dm_DB.h"
#include "database/standard_keys.h"
#include "database_dm/dm_test.h"
#include "foundation/kvWindowMessages.h"
#include "lab/rating/ui/fm_AuswBewertung.h"
#include "lab/rating/ui/fm_ErfBewStatus.h"
#include "lab/rating/ui/fm_ProbenUebernahme.h"
#include "lab/rating/ui/kvRatingEntries.h"
#include "foundation/ui/hvsWizard.h"
#include "platform/core/kv_datetime.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_gui_test.h"
#include "platform/ui/kv_messages.h"
#include "printing/lists/dm_Liste.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>

using namespace kvtest;

namespace {

// Answers every message box while it lives: "&Ja"/"OK" unless the next answer says No; keeps
// the texts.
struct BoxAnswerer {
    QStringList texts;
    QList<bool> answers; // taken in order; Yes when none is left
    // A message box blocks its caller in a nested event loop, where timers still fire, so polling
    // from a timer can answer a box while the test code waits on the click that opened it.
    QTimer timer;
    BoxAnswerer()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // A modal that is no message box, such as the wizard under test, casts to null and is
            // left alone until a later tick.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Rich text spaces and breaks become plain ones, so that tests can compare the kept
            // text with an ordinary literal.
            texts << QString(box->text()).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).replace(QStringLiteral("<br>"), QStringLiteral("\n"));
            // Each box handled uses up one queued answer, even when no button turns out to match
            // it.
            const bool yes = answers.isEmpty() ? true : answers.takeFirst();
            for (QAbstractButton *b : box->buttons()) {
                const QString t = b->text();
                if ((yes && (t == QStringLiteral("&Ja") || t == QStringLiteral("OK"))) || (!yes && t == QStringLiteral("&Nein"))) {
                    b->click();
                    return;
                }
            }
            // No button fits, for example a queued No on a box that has just "OK": the box is
            // asked to close instead, so that the waiting caller can go on.
            box->close();
        });
        timer.start();
    }
};

// A window that keeps the window messages posted to it, standing in for the main window.
class MessageCatcher : public QWidget {
public:
    // Copies in order of arrival; Qt deletes a posted event after delivery, so a pointer to it
    // could not be kept.
    std::vector<kvui::TMessage> messages;
    bool event(QEvent *e) override
    {
        // The type check is what makes the static cast valid. Matching events end here, the others
        // take the normal widget path.
        if (e->type() == kvui::TMessageEvent::eventType()) {
            messages.push_back(static_cast<kvui::TMessageEvent *>(e)->message);
            return true;
        }
        return QWidget::event(e);
    }
};

// Fixture for tests that share one database file but open it through a new data module each time.
// Rows written by one test are still there for the next, so each test picks its own dairy numbers
// and row IDs, and shared settings are inserted once. A test registers what it replaces, then
// drives a window through callWith, and reads the outcome back with scalar.
class RatingWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The database object comes first because it is needed to create the file whose path is
        // kept here.
        fb_ = new FbDatabase(FbMode::Embedded);
        path_ = new QString(freshProductDatabase(*fb_, QStringLiteral("rating_ui")));
    }
    static void TearDownTestSuite()
    {
        delete path_;
        delete fb_;
    }
    void SetUp() override
    {
        dm_ = std::make_unique<DmDB>(*fb_, *path_);
        // A fatal failure here ends SetUp and skips the test body, so nothing runs on a module
        // that did not open; the recorded boxes tell why.
        ASSERT_TRUE((*dm_)->DataModuleCreate()) << boxes_.shown.join('\n').toStdString();
        // the key texts the windows show come from the database, as in every real one
        kvtest::writeStandardKeys((*dm_)->db);
        // The tests reach the windows through kvWindowMessages::Call, so the entries must be
        // registered before the test body starts. TearDown removes them again.
        kvRatingEntries::RegisterEntries();
    }
    void TearDown() override
    {
        // Registered lambdas refer to locals of the test body, which are gone by now. Both
        // registries are emptied before the data module goes, so no later call can reach them.
        dm_Liste::UnregisterPrintRoutines();
        kvWindowMessages::UnregisterAll();
        dm_.reset();
    }
    void exec(const QString &sql) { DmExec(sql); }
    QVariant scalar(const QString &sql) { return DmScalar(sql); }
    // dairy nr with one supplier membership; returns {dairy, membership}
    std::pair<int, int> dairyWithSupplier(int nr)
    {
        // The IDs follow from nr: for nr 2 the dairy is 3002, the supplier 4002, the membership
        // 5002 and the supplier's number there 102. Each nr may be used once per database, and the
        // three ranges stay apart while nr is below 1000.
        const int m = 3000 + nr, l = 4000 + nr, lm = 5000 + nr;
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(%1,'Molkerei %2','Meierei Nord','Husum',0)").arg(m).arg(nr));
        // The dairy row has the same ID as its address row, which is why a test can compare a
        // printed address with the dairy's ID.
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2020-01-01',0)").arg(m).arg(nr));
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,STRASSE,PLZ,ORT,JOB) values(%1,'Hof %2','Hof Ahrens','Dorfstr. 4','25821','Bredstedt',0)").arg(l).arg(nr));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(%1,'2020-01-01',%2,0)").arg(l).arg(m));
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,%2,%3,%4,'2020-01-01',1,0)")
                 .arg(lm).arg(m).arg(l).arg(100 + nr));
        // The second value is the membership, not the supplier: results, samples and ratings all
        // refer to LIEF_MOLK.
        return {m, lm};
    }
    void settings()
    {
        // The rows below have fixed IDs and outlive a test, so a second call in the same database
        // must insert nothing.
        if (scalar(QStringLiteral("select count(*) from KV_BLAND where LAND=9")).toInt() > 0)
            return;
        exec(QStringLiteral("update KV_ADRESSE set LAND=9 where ID=1"));
        exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(900,9,0,0)"));
        // Kinds 5 and 6 both start with ANZ_MON 3. The results and samples that these tests insert
        // are of kind 5, so row 901 is the one that dairyToRateToday changes.
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(901,900,5,2,0,3,0,0)"));
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(902,900,6,2,0,3,0,0)"));
        // This row covers May 2024, the month whose rating the notification editor test corrects.
        exec(QStringLiteral("insert into KV_BLAND_LSPERRE(ID,BLAND,BEW_MONAT,LIEFERSPERRE,JOB) values(905,900,'2024-05-01','2024-05-21',0)"));
    }
    // A dairy whose one supplier has a result of today, rated over one month (ANZ_MON is set back
    // to 3 by the test); returns {dairy, membership}.
    std::pair<int, int> dairyToRateToday(int nr, int resultId)
    {
        // The settings must exist first, since the update of row 901 below would otherwise change
        // nothing.
        settings();
        const auto dairyAndMember = dairyWithSupplier(nr);
        // The date comes from the data module and not from the system clock, so that the result
        // falls in the month the rating window starts with.
        exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(%1,%2,'%3',1,0)")
                 .arg(resultId).arg(dairyAndMember.second).arg(dmDB->Today().toString(Qt::ISODate)));
        // The value row takes the result's ID as its own ID too, so one resultId has to be free in
        // both tables.
        exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) values(%1,%1,5,250,1,0,0)").arg(resultId));
        // With one month instead of three, the single result of today is enough to rate. The
        // change stays in the shared database after this function returns.
        exec(QStringLiteral("update KV_BLAND_MW set ANZ_MON=1 where ID=901"));
        return dairyAndMember;
    }
    // Runs `drive` on the modal window that the entry routine opens.
    qintptr callWith(kvWindowMessages::TEntry entry, qintptr w, qintptr l, const std::function<void(QWidget *)> &drive)
    {
        // Call blocks while the window is open, so the driving code is queued beforehand and runs
        // inside the window's own event loop. The flag shows that it ran at all; without it, a
        // window that failed to open could pass unnoticed.
        bool driven = false;
        QTimer::singleShot(0, [&] {
            QWidget *win = QApplication::activeModalWidget();
            // A failed ASSERT inside drive leaves just that lambda, so the steps below still run,
            // close the window and let Call return.
            EXPECT_NE(win, nullptr);
            if (win)
                drive(win);
            driven = true;
            // Whatever modal window drive left open is closed here; if drive closed its window
            // itself, there may be nothing to do.
            if (QWidget *still = QApplication::activeModalWidget())
                still->close();
        });
        const qintptr r = kvWindowMessages::Call(entry, w, l);
        EXPECT_TRUE(driven);
        return r;
    }
    // Answers the next message box with its default and returns its text afterwards.
    void answerNextBox(QString &text)
    {
        // Has to be called before the click that opens the box, since that click does not return
        // until the box is gone. The text is written later through the reference, so the string
        // must outlive the wait.
        QTimer::singleShot(50, [this, &text] {
            // A progress dialog on top means that the work has not ended: the wait starts again
            // for another 50 ms instead of taking the dialog for the report.
            if (qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()))
                return answerNextBox(text); // a run still going: its report comes after it
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                box->accept();
            } else if (QWidget *w = QApplication::activeModalWidget()) {
                // A report in some other modal window has no single text, so the texts of all its
                // labels are joined, with spaces made plain, and the window is closed.
                const auto labels = w->findChildren<QLabel *>();
                for (QLabel *lb : labels)
                    text += QString(lb->text()).replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
                w->close();
            }
        });
    }
    void shot(QWidget *w, const char *name)
    {
        // The window is shown and its pending events are handled first, so that layout and
        // painting are done when the picture is taken.
        w->show();
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        ASSERT_FALSE(img.isNull());
        // The picture is taken and checked on each run, but written to disk just when KV_UI_SHOTS
        // names a directory.
        if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
            img.save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }

    // Static, because the database is set up once for the suite while a fixture object is built
    // for each test.
    static FbDatabase *fb_;
    static QString *path_;
    OwnSettings settings_;
    RecordedBoxes boxes_;
    // Declared last and so destroyed first; TearDown normally empties it before that.
    std::unique_ptr<DmDB> dm_;
};
FbDatabase *RatingWindows::fb_ = nullptr;
QString *RatingWindows::path_ = nullptr;

TEST_F(RatingWindows, RatingStartRatesTheDairyOfTheMonth)
{
    // With nr 1 this gives dairy 3001, membership 5001 and a result 9001 dated today.
    const auto [m, lm] = dairyToRateToday(1, 9001);
    const QDate today = dmDB->Today();
    QString info;
    callWith(kvWindowMessages::TEntry::Bewertung, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmAuswBewertung *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Bewertung durchführen"));
        EXPECT_EQ(f->Monat(), QDate(today.year(), today.month(), 1));
        // No dairy is chosen yet, so there is nothing to rate; choosing one is what enables the
        // button.
        EXPECT_FALSE(f->btnBewertung->isEnabled());
        f->SetMolkerei(m);
        EXPECT_TRUE(f->btnBewertung->isEnabled());
        shot(f, "rating_start");
        // Armed before the click, because the click returns after the rating has run and its
        // report has been closed.
        answerNextBox(info);
        f->btnBewertung->click();
        // keypad Ctrl+"-" steps the month back
        f->MonatDec();
        // In January this expects December of the year before; addMonths carries the year.
        EXPECT_EQ(f->Monat(), QDate(today.year(), today.month(), 1).addMonths(-1));
    });
    // The setting is shared by the whole suite, so the three months are restored for the tests
    // that follow.
    exec(QStringLiteral("update KV_BLAND_MW set ANZ_MON=3 where ID=901"));
    info.replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")); // the box shows rich text
    EXPECT_NE(info.indexOf(QStringLiteral("Bewertung für 1 Lieferanten durchgeführt.")), -1) << info.toStdString();
    // the current month is rated provisionally
    EXPECT_EQ(scalar(QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where LIEF_MOLK=%1").arg(lm)).toInt(), 1);
}

// "Lieferant suchen" beside the supplier: the shell's search over every dairy, whose choice brings
// its own dairy along.
TEST_F(RatingWindows, SupplierSearchOverEveryDairy)
{
    // Two dairies with one supplier each, memberships 5011 and 5012, so that the search can answer
    // with a supplier of the dairy that is not selected.
    const auto [m1, lm1] = dairyToRateToday(11, 9011);
    const auto [m2, lm2] = dairyToRateToday(12, 9021);
    (void)lm1;
    QList<qintptr> asked;
    // Takes the place of the search window: it records the dairy it was asked for and answers at
    // once with the other dairy's membership.
    kvWindowMessages::Register(kvWindowMessages::TEntry::AuswLieferant, [&](qintptr w, qintptr) -> qintptr {
        asked << w;
        return lm2;
    });
    callWith(kvWindowMessages::TEntry::Bewertung, 0, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmAuswBewertung *>(w);
        ASSERT_NE(f, nullptr);
        f->SetMolkerei(m1);
        auto *search = f->findChild<QAbstractButton *>(QStringLiteral("btnAuswLieferant"));
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->toolTip(), QStringLiteral("Lieferant suchen"));
        search->click();
        // The form had dairy 3011 selected, yet it asks with 0, which leaves the search open to
        // all dairies.
        EXPECT_EQ(asked, QList<qintptr>{0}) << "every dairy";
        EXPECT_EQ(f->Lieferant(), lm2);
        // The answer 5012 belongs to dairy 3012, so the form has to leave 3011 and follow the
        // supplier.
        EXPECT_EQ(f->Molkerei(), m2);
    });
    // The lambda refers to locals of this test, so it is removed before they go out of scope.
    kvWindowMessages::Unregister(kvWindowMessages::TEntry::AuswLieferant);
}

TEST_F(RatingWindows, NotificationEditorSavesACorrection)
{
    settings();
    const auto [m, lm] = dairyWithSupplier(2);
    (void)m;
    // Stored codes and shown texts differ: N_ZZ 4 must appear as "3 - 3. Notifizierung" and N_KZ 1
    // as "K - Konsumqualität". BEW_STATUS 2 is the final state, from which a correction starts.
    exec(QStringLiteral("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,MW_ZELLEN,GT_KLASSE,BEZ_KLASSE,S_KLASSE,ZZ_ABZUG,N_ZZ,N_KZ,BEW_STATUS,JOB) "
                        "values(9101,'2024-05-01',%1,520,1,4,0,1,4,1,2,0)").arg(lm));
    // A day in the middle of the month is passed on purpose: the rating is stored under 1 May, so
    // the editor has to find it from any day such as the 17th.
    const qintptr month = kv::TDateTime::fromDate(QDate(2024, 5, 17)).days();
    const qintptr r = callWith(kvWindowMessages::TEntry::BewStatus, lm, month, [&](QWidget *w) {
        auto *f = qobject_cast<TfmErfBewStatus *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Notifizierung bearbeiten"));
        ASSERT_TRUE(f->HasRow());
        // the classes by their keys' texts, the states as "short - long", every state offered
        const struct {
            const char *field, *text;
        } shown[] = {{"BEW_STATUS", "endgültig"},
                     {"GT_KLASSE", "Güteklasse 1"},
                     {"BEZ_KLASSE", "Besserstellung aufgrund der Einzelwerte"},
                     {"N_ZZ", "3 - 3. Notifizierung"},
                     {"N_KZ", "K - Konsumqualität"}};
        for (const auto &c : shown) {
            const QString field = QString::fromLatin1(c.field);
            // An editor is looked up among the form's rows first and then by object name, "ed"
            // plus the field, because not every field needs to have a row editor.
            auto *box = qobject_cast<QComboBox *>(f->Rows.Editor(field) ? f->Rows.Editor(field) : f->findChild<QWidget *>(QStringLiteral("ed") + field));
            ASSERT_NE(box, nullptr) << c.field;
            EXPECT_EQ(box->currentText(), QString::fromUtf8(c.text)) << c.field;
        }
        EXPECT_EQ(f->findChild<QComboBox *>(QStringLiteral("edN_ZZ"))->count(), 15) << "no state and the fourteen states";
        // Nothing has changed yet, so there is nothing to save; the edit of N_ZZ below enables the
        // button.
        EXPECT_FALSE(kvguitest::ShownButton(f, QStringLiteral("OK"))->isEnabled());
        f->qBew.Edit();
        f->qBew.FieldByName(QStringLiteral("N_ZZ"))->SetAsInteger(11);
        EXPECT_TRUE(kvguitest::ShownButton(f, QStringLiteral("OK"))->isEnabled());
        shot(f, "notification_editor");
        EXPECT_NE(f->edBewStatus->palette().color(QPalette::Base), QColor(Qt::red));
        // the supplier's info window is asked of the main window for the month
        MessageCatcher main;
        // The catcher is a local, so it is taken out again below, ahead of the first ASSERT that
        // could leave this lambda early.
        kvui::SetMainForm(&main);
        EXPECT_TRUE(kvguitest::ActionOf(f, QStringLiteral("Info Lieferant"))->isEnabled());
        kvguitest::ActionOf(f, QStringLiteral("Info Lieferant"))->trigger();
        // The message is posted, not sent, so it arrives once events are handled.
        QApplication::processEvents();
        kvui::SetMainForm(nullptr);
        ASSERT_EQ(main.messages.size(), 1u);
        EXPECT_EQ(main.messages[0].Msg, kvWindowMessages::WM_INFO_LIEFERANT);
        EXPECT_EQ(main.messages[0].WParam, lm);
        // The editor was opened with 17 May but passes on 1 May, the first day of the rating
        // month.
        EXPECT_EQ(main.messages[0].LParam, kv::TDateTime::fromDate(QDate(2024, 5, 1)).days());
        kvguitest::ShownButton(f, QStringLiteral("Ü&bernehmen"))->click();
        // saved: corrected, drawn in the correction style
        EXPECT_EQ(f->qBew.FieldByName(QStringLiteral("BEW_STATUS"))->AsInteger(), 3);
        EXPECT_EQ(f->edBewStatus->palette().color(QPalette::Base), QColor(Qt::red));
        shot(f, "notification_corrected");
        // The correction was saved by the button before, so cancelling now takes nothing back; the
        // return value 1 and the stored rows below confirm that.
        kvguitest::ShownButton(f, QStringLiteral("Abbrechen"))->click();
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(scalar(QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where ID=9101")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select N_ZZ from KV_BEWERTUNG where ID=9101")).toInt(), 11);
    // The test inserted no stop for this supplier, so the row read here was written by saving the
    // new N_ZZ.
    EXPECT_EQ(scalar(QStringLiteral("select PART from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(lm)).toInt(), 32);
}

TEST_F(RatingWindows, TakeoverWizardTakesTheTourOverAndPrintsItsLists)
{
    settings();
    const auto [m, lm] = dairyWithSupplier(3);
    exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9201,'TW1',0)"));
    // The tour starts in status 2 and is expected in status 3 after the takeover.
    exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,FAHRER,FAHRZEUG,JOB) values(9201,9201,12,2,%1,7,3,0)").arg(m));
    exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,JOB) values(9201,%1,0,'2024-05-03 06:30',1,9201,1,1000,0)").arg(lm));
    exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,JOB) values(9201,9201,5,250,0)"));
    // The stored choice is set to known values, so that the changes made in the wizard show up as
    // 3 and 1 at the end.
    exec(QStringLiteral("update KV_LABOR set PROBENUEBERN_LST_AUSW=1, PROBENUEBERN_LST_ART=0 where ID=1"));
    std::vector<TPrParameter> printed;
    // Nothing is printed: each request is kept with its parameters, which the checks below read.
    dm_Liste::RegisterPrintRoutine(dm_Liste::TPrintRoutine::PrintUErgebnis, [&](const TPrParameter &p) { printed.push_back(p); });
    const QString list5 = scalar(QStringLiteral("select NAME from KV_LISTE where ID=5")).toString();
    // Must be alive before the wizard opens, since the takeover and each finished print may bring
    // up boxes that block it. With no answers queued, each is confirmed.
    BoxAnswerer boxes;
    int job = 0;
    callWith(kvWindowMessages::TEntry::ProbenUebernehmen, 1, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmProbenUebern *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Tourenproben übernehmen"));
        ASSERT_EQ(kvguitest::ChildNamed<QTreeWidget>(f, "lvAuswahl")->topLevelItemCount(), 1);
        EXPECT_EQ(kvguitest::ChildNamed<QTreeWidget>(f, "lvAuswahl")->topLevelItem(0)->text(1), QStringLiteral("12"));
        // each value stands under its heading: heading and values aligned alike
        for (int c = 0; c < kvguitest::ChildNamed<QTreeWidget>(f, "lvAuswahl")->columnCount(); ++c)
            EXPECT_EQ(Qt::Alignment(kvguitest::ChildNamed<QTreeWidget>(f, "lvAuswahl")->headerItem()->textAlignment(c)) & Qt::AlignHorizontal_Mask,
                      Qt::Alignment(kvguitest::ChildNamed<QTreeWidget>(f, "lvAuswahl")->topLevelItem(0)->textAlignment(c)) & Qt::AlignHorizontal_Mask)
                << kvguitest::ChildNamed<QTreeWidget>(f, "lvAuswahl")->headerItem()->text(c).toStdString();
        EXPECT_EQ(f->DruckAuswahl(), 1); // the laboratory's stored choice
        shot(f, "takeover_choice");
        // Leaving the first page carries out the takeover, so the page after it can already show
        // the job number.
        kvguitest::ChildNamed<ThvsWizard>(f, "wzProben")->BtnNext()->Button()->click();
        ASSERT_EQ(kvguitest::ChildNamed<ThvsWizard>(f, "wzProben")->ActivePage()->objectName(), QStringLiteral("wpDruck")) << boxes.texts.join('\n').toStdString();
        // The takeover is done at this point, so there is no way back to the selection, and the
        // cancel button now reads as the end.
        EXPECT_FALSE(kvguitest::ChildNamed<ThvsWizard>(f, "wzProben")->BtnBack()->Button()->isEnabled());
        EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(f, "wzProben")->BtnCancel()->Button()->text(), QStringLiteral("&Ende"));
        // Kept outside the lambda, because the box texts are checked against it after the form has
        // closed.
        job = f->Work().VerarbJob();
        EXPECT_EQ(kvguitest::ShownLabelStarting(f, QStringLiteral("Verarbeitungsjob")), QStringLiteral("Verarbeitungsjob - %1 -").arg(job));
        EXPECT_EQ(kvguitest::ChildNamed<QToolButton>(f, "btnDruck_erstellen")->defaultAction(), kvguitest::ActionOf(f, QStringLiteral("Druck erstellen")));
        kvguitest::ShownButton(f, QStringLiteral("Gewogene MW"))->setChecked(true);
        kvguitest::ShownButton(f, QStringLiteral("Ausgabe als PDF-Datei"))->setChecked(true);
        // Ticking the PDF box swaps the button's default action, so the same button now creates
        // the file instead of printing.
        EXPECT_EQ(kvguitest::ChildNamed<QToolButton>(f, "btnDruck_erstellen")->defaultAction(), kvguitest::ActionOf(f, QStringLiteral("PDF-Datei erstellen")));
        shot(f, "takeover_lists");

        // the layout of the takeover list opens with the run's dairy
        kvguitest::ChildNamed<QAction>(f, "acDruckvorlageUErg")->trigger();
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_TRUE(printed[0].AllowDesign);
        // Opening the layout uses output 2 although the PDF box is ticked; the list itself,
        // printed further down, uses 4.
        EXPECT_EQ(printed[0].Ausgabe, 2);
        EXPECT_EQ(printed[0].Liste, 5);
        // The layout request is dropped, so that the counts below start with the first real print.
        printed.clear();

        kvguitest::ChildNamed<QToolButton>(f, "btnDruck_erstellen")->click();
        // the takeover list as a PDF; no weighted means in this job
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].Liste, 5);
        EXPECT_EQ(printed[0].Adresse, m);
        EXPECT_EQ(printed[0].Ausgabe, 4);
        EXPECT_EQ(printed[0].DruckJob, job);
        EXPECT_FALSE(printed[0].AllowDesign);
        // The expected name is built from the list's name, the dairy number 3 with four digits,
        // the day and the job. The first arg call fills %1 and %2, the second fills the remaining
        // %3.
        EXPECT_EQ(printed[0].David.Name, QStringLiteral("%1_0003_%2_%3").arg(list5, QDate::currentDate().toString(QStringLiteral("yyMMdd"))).arg(job));
        EXPECT_TRUE(f->ListsPrinted());
        const QVariant printJob = scalar(QStringLiteral("select DRUCKJOB from KV_TOUR where ID=9201"));
        EXPECT_FALSE(printJob.isNull());
        // printed again: no second print job
        kvguitest::ChildNamed<QToolButton>(f, "btnDruck_erstellen")->click();
        // The list was not cleared in between, so this counts both prints, while the tour keeps
        // the print job it got from the first.
        EXPECT_EQ(printed.size(), 2u);
        EXPECT_EQ(scalar(QStringLiteral("select DRUCKJOB from KV_TOUR where ID=9201")), printJob);
    });
    // One message for each of the two clicks. The check stands after callWith because job gets its
    // value inside it.
    EXPECT_EQ(boxes.texts.count(QStringLiteral("Listen vom Verarbeitungsjob %1 wurden erstellt.").arg(job)), 2) << boxes.texts.join('\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select STATUS from KV_TOUR where ID=9201")).toInt(), 3);
    // The takeover also rates the supplier, which leaves one rating row for the single sample of
    // the tour.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_BEWERTUNG where LIEF_MOLK=%1").arg(lm)).toInt(), 1);
    // the changed choice is the laboratory's next time
    EXPECT_EQ(scalar(QStringLiteral("select PROBENUEBERN_LST_AUSW from KV_LABOR where ID=1")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select PROBENUEBERN_LST_ART from KV_LABOR where ID=1")).toInt(), 1);
}

TEST_F(RatingWindows, ClosingWithoutTheTakeoverListAsksFirst)
{
    settings();
    const auto [m, lm] = dairyWithSupplier(4);
    exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9301,'TW2',0)"));
    exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,FAHRER,FAHRZEUG,JOB) values(9301,9301,13,2,%1,7,3,0)").arg(m));
    exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,JOB) values(9301,%1,0,'2024-05-03 06:30',1,9301,1,1000,0)").arg(lm));
    exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,JOB) values(9301,9301,5,250,0)"));
    // The choice is reset, as another test may have changed it, and JOB is set to 0 so that any
    // later write to the row can be noticed.
    exec(QStringLiteral("update KV_LABOR set PROBENUEBERN_LST_AUSW=1, PROBENUEBERN_LST_ART=0, JOB=0 where ID=1"));
    BoxAnswerer boxes;
    callWith(kvWindowMessages::TEntry::ProbenUebernehmen, 1, 0, [&](QWidget *w) {
        auto *f = qobject_cast<TfmProbenUebern *>(w);
        ASSERT_NE(f, nullptr);
        kvguitest::ChildNamed<ThvsWizard>(f, "wzProben")->BtnNext()->Button()->click();
        ASSERT_EQ(kvguitest::ChildNamed<ThvsWizard>(f, "wzProben")->ActivePage()->objectName(), QStringLiteral("wpDruck"));
        // Holds for the next box alone; once it is used up, the second attempt to close is
        // answered with Yes.
        boxes.answers = {false};
        kvguitest::ChildNamed<ThvsWizard>(f, "wzProben")->BtnCancel()->Button()->click();
        EXPECT_TRUE(f->isVisible()); // No keeps the form
        // The count also proves that the takeover itself brought up no box, so the first text is
        // the question about closing.
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts[0], QStringLiteral("Tourenliste wurde nicht erstellt. Übernahmen wirklich beenden?"));
        kvguitest::ChildNamed<ThvsWizard>(f, "wzProben")->BtnCancel()->Button()->click();
        EXPECT_FALSE(f->isVisible());
    });
    // the unchanged choice writes nothing
    EXPECT_EQ(scalar(QStringLiteral("select JOB from KV_LABOR where ID=1")).toInt(), 0);
    EXPECT_TRUE(scalar(QStringLiteral("select DRUCKJOB from KV_TOUR where ID=9301")).isNull());
}

} // namespace
