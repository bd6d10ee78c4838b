// The laboratory-file windows as the running program has them: the program's data module on a
// database with imported tanker and analyser files and the shipped lists, the entry routines
// registered, the main window with its menu. The selection opens from "Bearbeiten" >
// "Labordatei", the information window through its entry routine: read-only, the sample of a
// result highlighted, lactose or fat-free dry matter by the dairy, the tabs' layouts and list
// kinds, the user's own layouts, and a file printed through the sample print module to PDF.
#include "database/dm/dm_DB.h"
#include "database/plan_of.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvInitialData.h"
#include "database/product/kvSchema.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HvsForm.h"
#include "foundation/ui/hvsCxListe.h"
#include "lab/batches/ui/fm_AuswLabBatch.h"
#include "lab/batches/ui/fm_InfoLabBatch.h"
#include "lab/batches/ui/kvBatchesEntries.h"
#include "lab_tours_ui/tours_ui_db.h"
#include "lab_tours_ui/tours_program.h"
#include "platform/report/kv_document.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "printing/hvsPrint.h"
#include "printing/lists/dm_Liste.h"
#include "printing/modules/dm_PR_Layouts.h"
#include "shell/ui/fm_main.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTabBar>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// Runs the external pdftotext on the file and returns what it writes to standard output. Runs of
// blanks and line breaks collapse to single blanks, so a phrase laid out across table columns can
// be found with one plain contains().
QString batchInfoPdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    // The result of the wait is not evaluated. If the tool is missing or exceeds 30 seconds, the
    // text comes back empty or cut short, and the caller's contains() checks fail instead.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The laboratory file's rows, as its grid shows them.
TDataSet &batchRows(QWidget &f) { return *kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vLabBatch")->DataSource()->DataSet(); }

// Gives each test one tanker file with two samples and one laboratory file with three, two of them
// sharing their bar codes with the tanker samples. Preview, layout editor and printer dialog are
// replaced by hooks that count or answer at once, so printing runs through without a user.
class LabBatchProgram : public ProgramOn<ToursUiDb> {
protected:
    LabBatchProgram() : ProgramOn(true) {}
    void SetUp() override
    {
        KV_SET_UP_BASE(ProgramOn);
        // Choices stored under these sections by an earlier test would otherwise decide how the
        // windows open here.
        for (const char *s : {"Auswahl Laborbatch", "TfmAuswLabBatch_1", "TfmAuswLabBatch_Grid"})
            Hvs_ini::IniFile().EraseSection(QString::fromLatin1(s));
        kvBatchesEntries::RegisterEntries();
        auto &h = dm_Liste::Hooks();
        // Stands in for the screen preview: the rendered document goes to the one path pdf()
        // names, so a later preview replaces the file of an earlier one. The counter tells the
        // tests how often a list was really printed.
        h.Preview = [this](ThvsPrint &p, QPrinter &) {
            ++previews_;
            kv::report::writePdf(p.RenderDocument(), pdf());
        };
        // Only counts the request; returning false without opening anything keeps the test from
        // waiting in an editor.
        h.Editor = [this](ThvsPrint &) {
            ++editors_;
            return false;
        };
        h.PrinterDialog = [](QPrinter &) { return true; };

        // Five days back, so the laboratory file, dated one day after the sampling, also lies in
        // the past.
        d_ = QDate::currentDate().addDays(-5);
        dairy_ = dairy(71);
        // The suppliers must exist before the import, because the tanker samples below name them
        // by number.
        for (int l : {711, 712})
            supplier(dairy_, l);
        tours_ = importTanker(QStringLiteral("INFOTW.DAT"), {makHeader(1, 3, 4, 71, d_, QStringLiteral("0500")),
                                                             makSample(711, QStringLiteral("0510"), QStringLiteral("82000001"), 40, 1000),
                                                             makSample(712, QStringLiteral("0520"), QStringLiteral("82000002"), 40, 1200)});
        ASSERT_EQ(tours_.size(), 1);
        // The first two bar codes are those of the tanker samples, the third matches none. The
        // file therefore has three samples but only two with a dairy and supplier: sample number 2
        // is bar code 82000002 and leads to supplier 712.
        batch_ = importLab(QStringLiteral("INFOLAB.DAT"), d_.addDays(1), {"82000001", "82000002", "82999999"});
        ASSERT_GT(batch_, 0);
    }
    void TearDown() override
    {
        ProgramOn::TearDown();
    }
    // Shared by the preview hook that writes the file and the test that reads it back.
    QString pdf() const { return tmp_.file(QStringLiteral("batch.pdf")); }
    // Looks a sample up by its laboratory number, since the tests do not rely on the order of the
    // grid's rows. Returns the row index, or -1 if no row has the number; callers check for that
    // before using it.
    int rowOfPNr(TfmInfoLabBatch &f, int pnr)
    {
        for (int r = 0; r < batchRows(f).RecordCount(); ++r)
            if (kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vLabBatch")->Model()->RowValue(r, QStringLiteral("PNR_LAB")).toInt() == pnr)
                return r;
        return -1;
    }

    QDate d_;
    // The key of the dairy's record as dairy() returned it, not the dairy number 71; the SQL below
    // stores it as ADRESSE.
    int dairy_ = 0;
    QList<int> tours_;
    int batch_ = 0;
    // Raised by the hooks and never reset within a test, so expectations compare running totals.
    int previews_ = 0, editors_ = 0;
};

// Opens both windows one after the other while a timer plays the user. The timer is needed because
// a modal window runs its own event loop, and the test's next statement may not be reached until
// that window is closed.
TEST_P(LabBatchProgram, SelectionFromTheMenuAndInformationThroughItsEntry)
{
    QStringList windows;
    TourBoxes boxes;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // Message boxes are left to TourBoxes, whose collected texts are checked at the end. The
        // property marks windows already dealt with, as the timer fires every 20 ms and would
        // otherwise record the same window again.
        if (!modal || !modal->isVisible() || qobject_cast<QMessageBox *>(modal) || modal->property("kvShot").toBool())
            return;
        // Set before waiting for the window to settle, because further ticks can arrive before the
        // callback runs.
        modal->setProperty("kvShot", true);
        kvguitest::WhenSettled(modal, [modal, &windows] {
            windows << QString::fromLatin1(modal->metaObject()->className());
            if (auto *sel = qobject_cast<TfmAuswLabBatch *>(modal)) {
                // Kind 1 is the selection behind the menu entry, and it lists the single file that
                // SetUp imported.
                EXPECT_EQ(sel->Art(), 1);
                EXPECT_EQ(sel->OwnQuery().RecordCount(), 1);
            }
            tourShot(modal, QStringLiteral("entry_") + windows.last());
            // Ends the modal loop, so control returns to the code that opened the window.
            modal->close();
        });
    });
    driver.start(20);
    TfmMain main;
    main.OnAfterCreate = nullptr; // logged in already
    main.AfterLogin();
    struct Entry {
        const char *action; // a menu entry, or none for the window message
        // The selection is reached by its menu action. The information window has no action here
        // and is reached by the window message.
        const char *window;
    } entries[] = {{"acAuswLabBatch", "TfmAuswLabBatch"}, {nullptr, "TfmInfoLabBatch"}};
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.window);
        const int before = windows.size();
        if (e.action) {
            QAction *a = main.Action(QString::fromLatin1(e.action));
            ASSERT_TRUE(a && a->isEnabled());
            EXPECT_EQ(a->text(), QStringLiteral("&Labordatei"));
            a->trigger();
        } else {
            // The message carries the file's key and the sample number to mark, the same pair the
            // other tests pass to Load().
            kvui::PostMessage(&main, kvWindowMessages::WM_INFO_LABBATCH, batch_, 2);
        }
        QElapsedTimer wait;
        wait.start();
        // Covers both ways of opening. If the window already ran inside trigger(), the count has
        // grown and the loop ends at once; a posted message is delivered only while events are
        // processed here. After 20 seconds the wait gives up and the next check fails.
        while (windows.size() == before && wait.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(windows.size(), before + 1);
        EXPECT_EQ(windows.last(), QString::fromLatin1(e.window));
    }
    driver.stop();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

// Loads the same file three times: with sample 2 marked while lactose applies, with sample 1 after
// its dairy was switched to fat-free dry matter, and with no sample marked.
TEST_P(LabBatchProgram, InformationShowsTheFileReadOnlyWithTheResultSampleMarked)
{
    TourBoxes boxes;
    TfmInfoLabBatch f(nullptr, dm_->db);
    f.Load(batch_, 2);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Labordatei - Info"));
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edBATCH_LABOR")->text(), QStringLiteral("INFOLAB.DAT"));
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edUDATUM")->text(), d_.addDays(1).toString(QStringLiteral("dd.MM.yy")));
    // All three samples count, including the one without a tanker sample.
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edPROBEN_LAB")->text(), QStringLiteral("3"));
    // the head's fields only show
    for (QLineEdit *e : kvguitest::ChildNamed<QWidget>(&f, "pBatchKopf")->findChildren<QLineEdit *>())
        EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
    ASSERT_EQ(batchRows(f).RecordCount(), 3);
    const int marked = rowOfPNr(f, 2);
    ASSERT_GE(marked, 0);
    // Checks every row, so a second highlighted row fails the test just as a missing one does.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(f.Highlighted(r), r == marked) << r;
    EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vLabBatch")->Model()->RowDisplayText(marked, QStringLiteral("MOLKEREI")), QStringLiteral("0071"));
    // Only the supplier number, padded to six digits, is compared; the column's text goes on after
    // it.
    EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vLabBatch")->Model()->RowDisplayText(marked, QStringLiteral("LIEF_MOLK")).left(6), QStringLiteral("000712"));
    EXPECT_FALSE(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vLabBatch")->Model()->RowDisplayText(marked, QStringLiteral("FETT")).isEmpty());
    EXPECT_TRUE(f.LaktMode());
    EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vLabBatch")->Bands()[14].Caption, QStringLiteral("Lakt."));
    // nothing can be edited
    EXPECT_FALSE(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vLabBatch")->Model()->flags(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vLabBatch")->Model()->index(marked, 0)) & Qt::ItemIsEditable);
    // A maximised window would not keep the size set next, and the picture's size would depend on
    // the screen.
    f.setWindowState(Qt::WindowNoState);
    f.resize(1280, 800);
    QApplication::processEvents();
    tourShot(&f, QStringLiteral("fm_InfoLabBatch_Alle"));

    // the dairy takes over fat-free dry matter: the combined column shows FFT with its marks
    exec(QStringLiteral("update or insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(8104,8001,4,0,0) matching(ID)"));
    // Gives this dairy a transfer setting of its own, with kind 4 active, while the same kind
    // stays inactive under setting 8001. A result of 4 being used can then only come from looking
    // up the dairy of the marked sample.
    exec(QStringLiteral("update or insert into KV_PUEBERN(ID,ADRESSE,JOB) values(9002,%1,0) matching(ID)").arg(dairy_));
    exec(QStringLiteral("update or insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(9102,9002,4,1,0) matching(ID)"));
    // Copies the sample keys from the existing value of kind 1, so the new value 8.61 hangs on
    // sample number 1 of this file. Its mark 6 and reason 5 are keys, which the grid later shows
    // as "5" and "V".
    exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,BATCHPROBE,ART,WERT,BKZ,BGR,JOB) "
                        "select gen_id(KV_PROBE_AWERTE,1), W.PROBE, W.BATCHPROBE, 4, 8.61, 6, 5, 0 from KV_PROBE_AWERTE W "
                        "join KV_BATCHPROBE B on B.ID=W.BATCHPROBE where B.BATCHLAB=%1 and B.PNR_LAB=1 and W.ART=1").arg(batch_));
    // An insert from a select that finds no source row succeeds without inserting anything, so the
    // result is counted before the window relies on it.
    ASSERT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE W join KV_BATCHPROBE B on B.ID=W.BATCHPROBE "
                                   "where B.BATCHLAB=%1 and W.ART=4").arg(batch_)), 1);
    {
        // A new window is loaded after the settings changed, with sample 1, which belongs to the
        // same dairy.
        TfmInfoLabBatch g(nullptr, dm_->db);
        g.Load(batch_, 1);
        g.show();
        QApplication::processEvents();
        EXPECT_FALSE(g.LaktMode());
        EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&g, "vLabBatch")->Bands()[14].Caption, QStringLiteral("FFT"));
        const int r = rowOfPNr(g, 1);
        ASSERT_GE(r, 0);
        const QString fft = kvguitest::ChildNamed<kvui::TkvGrid>(&g, "vLabBatch")->Model()->RowDisplayText(r, QStringLiteral("FFT"));
        // The comma is the display's decimal sign. Comparing only the first digits accepts 8.61
        // whether it is shown with one decimal or two.
        EXPECT_TRUE(fft.startsWith(QStringLiteral("8,6"))) << fft.toStdString();
        EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&g, "vLabBatch")->Model()->RowDisplayText(r, QStringLiteral("LAKT_FFT")), fft);
        EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&g, "vLabBatch")->Model()->RowDisplayText(r, QStringLiteral("LAKT_FFT_BKZ")),
                  kvguitest::ChildNamed<kvui::TkvGrid>(&g, "vLabBatch")->Model()->RowDisplayText(r, QStringLiteral("FFT_BKZ")));
        // Without this check two empty cells would satisfy the comparison above.
        EXPECT_FALSE(kvguitest::ChildNamed<kvui::TkvGrid>(&g, "vLabBatch")->Model()->RowDisplayText(r, QStringLiteral("LAKT_FFT_BKZ")).isEmpty());
        EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&g, "vLabBatch")->Model()->RowDisplayText(r, QStringLiteral("LAKT_FFT_BGR")),
                  kvguitest::ChildNamed<kvui::TkvGrid>(&g, "vLabBatch")->Model()->RowDisplayText(r, QStringLiteral("FFT_BGR")));
        // the marks by their keys' short names, not their numbers
        EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&g, "vLabBatch")->Model()->RowDisplayText(r, QStringLiteral("LAKT_FFT_BKZ")), QStringLiteral("5"));
        EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&g, "vLabBatch")->Model()->RowDisplayText(r, QStringLiteral("LAKT_FFT_BGR")), QStringLiteral("V"));
        g.setWindowState(Qt::WindowNoState);
        g.resize(1280, 800);
        QApplication::processEvents();
        tourShot(&g, QStringLiteral("fm_InfoLabBatch_FFT"));
    }
    // no number matching a joined sample: nothing highlighted, the laboratory's kinds decide
    TfmInfoLabBatch h(nullptr, dm_->db);
    // Sample numbers start at 1, so 0 marks none. Lactose applies again although the dairy's
    // active setting for fat-free dry matter is still stored, because no sample leads to that
    // dairy.
    h.Load(batch_, 0);
    EXPECT_TRUE(h.LaktMode());
    for (int r = 0; r < batchRows(h).RecordCount(); ++r)
        EXPECT_FALSE(h.Highlighted(r));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

// Marks, reasons and the inhibitor's result show their keys' short names; the combined column's
// marks show their source's short names too.
// The information with a marked sample finds that sample's dairy through the file's own samples,
// not by walking every laboratory sample of the years in key order.
TEST_P(LabBatchProgram, InformationReadsNoHistoryInFull)
{
    TourBoxes boxes;
    // Must exist before the window is loaded, so that it sees the statements Load() runs.
    kv::fb::PlanRecorder recorder;
    TfmInfoLabBatch f(nullptr, dm_->db);
    // A sample number has to be given: with 0 there is no marked sample whose dairy must be found,
    // and that lookup is what this test is about.
    f.Load(batch_, 2);
    // Makes sure the file was really read; an empty load would leave little to record and pass too
    // easily.
    ASSERT_EQ(batchRows(f).RecordCount(), 3);
    // Each entry describes a recorded read that went through history in full, so an empty list is
    // the good case.
    const QStringList found = HistoryReadsInFull(recorder, HistoryIndexes(dm_->db));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST_P(LabBatchProgram, InformationShowsMarksReasonsAndTheInhibitorByTheirKeys)
{
    TourBoxes boxes;
    // A condition shared by the statements below, which must therefore name KV_PROBE_AWERTE W. Its
    // own placeholder is already filled with the file's key, so it can be put into another text as
    // an argument.
    const QString ofSample1 = QStringLiteral("W.BATCHPROBE in (select B.ID from KV_BATCHPROBE B where B.BATCHLAB=%1 and B.PNR_LAB=1)").arg(batch_);
    // fat a special sample for a double sample, a positive inhibitor cancelled for an empty bottle
    exec(QStringLiteral("update KV_PROBE_AWERTE W set W.BKZ=7, W.BGR=2 where W.ART=1 and %1").arg(ofSample1));
    // lactose a value cancelled for a sample too young; the combined column shows it
    const int lakt = kvConstPWert::PWertByName(QStringLiteral("LAKT"), -1);
    // Removes a lactose value the import may have created, so the sample has exactly the one
    // inserted next and the combined column has a single source.
    exec(QStringLiteral("delete from KV_PROBE_AWERTE W where W.ART=%1 and %2").arg(lakt).arg(ofSample1));
    exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,BATCHPROBE,ART,WERT,BKZ,BGR,JOB) "
                        "select gen_id(KV_PROBE_AWERTE,1), W.PROBE, W.BATCHPROBE, %1, 4.8, 6, 5, 0 from KV_PROBE_AWERTE W "
                        "where W.ART=1 and %2")
             .arg(lakt)
             .arg(ofSample1));
    // A value of 1 for the inhibitor is shown as "P"; its mark 6 and reason 7 appear as "5" and
    // "L".
    exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,BATCHPROBE,ART,WERT,BKZ,BGR,JOB) "
                        "select gen_id(KV_PROBE_AWERTE,1), W.PROBE, W.BATCHPROBE, %1, 1, 6, 7, 0 from KV_PROBE_AWERTE W "
                        "where W.ART=1 and %2")
             .arg(kvConstPWert::PWertByName(QStringLiteral("HEMM"), -1))
             .arg(ofSample1));
    TfmInfoLabBatch f(nullptr, dm_->db);
    // No sample is marked, so lactose applies and the combined column takes its marks from the
    // lactose value stored above.
    f.Load(batch_, 0);
    const int r = rowOfPNr(f, 1);
    ASSERT_GE(r, 0);
    // Stored keys and shown names differ on purpose, so a cell that merely printed the key would
    // fail: mark 7 shows as "6" and mark 6 as "5", reason 2 as "D", 5 as "V" and 7 as "L".
    const struct {
        const char *field, *text;
    } cases[] = {{"FETT_BKZ", "6"},     {"FETT_BGR", "D"},     {"HEMM", "P"}, {"HEMM_BKZ", "5"}, {"HEMM_BGR", "L"},
                 {"LAKT_FFT_BKZ", "5"}, {"LAKT_FFT_BGR", "V"}};
    for (const auto &c : cases)
        EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vLabBatch")->Model()->RowDisplayText(r, QString::fromLatin1(c.field)), QString::fromUtf8(c.text)) << c.field;
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

// Follows one window through its tabs, the printing of a list, the export of its rows and the
// storing of a layout. The later parts build on the earlier ones: the second print repeats the
// list chosen for the first.
TEST_P(LabBatchProgram, TabsChooseLayoutsAndListKindsAndPrintToPdf)
{
    TourBoxes boxes;
    // a layout of the user's own joins the built-in tabs
    exec(QStringLiteral("insert into KV_LISTENCONT(ID,NUTZER,TYP,NAME,FELDER) values(gen_id(KV_ID,1),%1,18,'Meine',"
                         "'LFDNR' || ascii_char(10) || 'BARCODE' || ascii_char(10) || 'FETT')")
             .arg(dm_->GetAnmeldung(2)));
    // Created after the layout was inserted, so the user's tab is there when the window loads.
    TfmInfoLabBatch f(nullptr, dm_->db);
    f.Load(batch_, 1);
    f.show();
    f.setWindowState(Qt::WindowNoState);
    f.resize(1280, 800);
    QApplication::processEvents();
    // Three built-in tabs and the user's own, which comes last at index 3.
    ASSERT_EQ(kvguitest::ChildNamed<QTabBar>(&f, "tcAWerte")->count(), 4);
    EXPECT_EQ(kvguitest::ChildNamed<QTabBar>(&f, "tcAWerte")->tabText(3), QStringLiteral("Meine"));
    // A field without a column gives a negative index and counts as not visible, so the negative
    // expectations below hold for missing and for hidden columns alike.
    auto visible = [&f](const char *field) {
        const int c = kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vLabBatch")->Model()->ColumnOfField(QString::fromLatin1(field));
        return c >= 0 && kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vLabBatch")->ColumnVisible(c);
    };
    // The user's tab has no list kind of its own here and uses 17, as tab 2 does. Its layout names
    // LFDNR, BARCODE and FETT, hence FETT is shown while KEIME_O and PNR_LAB are not.
    struct TabCase {
        int tab;
        int kind;
        bool keime, pnrLab, fett;
    } tabs[] = {{0, 15, true, false, true}, {1, 16, false, true, true}, {2, 17, true, true, false}, {3, 17, false, false, true}};
    for (const TabCase &c : tabs) {
        SCOPED_TRACE(c.tab);
        // The tab bar signals only a real change of index. If tab 0 is already current, the first
        // case checks what loading the window set up.
        kvguitest::ChildNamed<QTabBar>(&f, "tcAWerte")->setCurrentIndex(c.tab);
        EXPECT_EQ(f.ListenArt(), c.kind);
        EXPECT_EQ(visible("KEIME_O"), c.keime);
        EXPECT_EQ(visible("PNR_LAB"), c.pnrLab);
        EXPECT_EQ(visible("FETT"), c.fett);
        EXPECT_TRUE(visible("LFDNR")) << "always shown";
        EXPECT_FALSE(visible("FW_BKZ")) << "no such value in the view";
        EXPECT_FALSE(visible("BATCHPROBE"));
        EXPECT_FALSE(kvguitest::ChildNamed<QMenu>(&f, "mAuswListe")->actions().isEmpty()) << "the lists of the kind and \"&neue Liste\"";
        QApplication::processEvents(); // the grid lays out its pinned part
        tourShot(&f, QStringLiteral("fm_InfoLabBatch_Tab%1").arg(c.tab));
    }

    // the first tab's list printed to the screen: read back from its PDF
    kvguitest::ChildNamed<QTabBar>(&f, "tcAWerte")->setCurrentIndex(0);
    // Takes the first checkable entry that carries a list key; 0 means none was found yet, so
    // entries without a key are passed over.
    int liste = 0;
    for (QAction *a : kvguitest::ChildNamed<QMenu>(&f, "mAuswListe")->actions())
        if (a->isCheckable() && !liste)
            liste = a->data().toInt();
    ASSERT_GT(liste, 0);
    // Choosing a list also prints it at once, which the preview count of 1 confirms.
    f.ChooseListe(liste);
    EXPECT_EQ(f.CurrentListe(), liste);
    ASSERT_EQ(previews_, 1);
    const QString text = batchInfoPdfText(pdf());
    // Keeps the PDF beside the pictures when a folder for them is set. QFile::copy does not
    // overwrite, so a copy from an earlier run stays as it is.
    if (const QString shots = qEnvironmentVariable("KV_UI_SHOTS"); !shots.isEmpty())
        QFile::copy(pdf(), QDir(shots).filePath(QStringLiteral("fm_InfoLabBatch.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Labordatei INFOLAB.DAT vom %1").arg(d_.addDays(1).toString(QStringLiteral("dd.MM.yy")))))
        << text.toStdString();
    for (const char *bc : {"82000001", "82000002"})
        EXPECT_TRUE(text.contains(QLatin1String(bc))) << bc << "\n" << text.toStdString();
    // The total includes the sample without a tanker sample, whose bar code is not looked for
    // above.
    EXPECT_TRUE(text.contains(QStringLiteral("Anzahl Proben 3"))) << text.toStdString();
    // "Druck" prints the same list again, the layout editor on request
    kvguitest::ChildNamed<QAction>(&f, "acDruck")->trigger();
    EXPECT_EQ(previews_, 2);
    kvguitest::ChildNamed<QAction>(&f, "acDruckVorlage")->trigger();
    // The editor was asked for exactly once, and neither of the two prints before had called it.
    EXPECT_EQ(editors_, 1);

    // "Zusatzanalyse" hands the rows the window shows (both parts of a separated file) with its
    // transaction to the export of additional analyses, no kind chosen
    EXPECT_FALSE(kvguitest::ChildNamed<QAction>(&f, "acZusatzanalyse")->isEnabled()) << "no export registered";
    QList<int> exported;
    TDataSet *rows = nullptr;
    kv::fb::Transaction *rowsTr = nullptr;
    // The handler writes to local variables of this test through references, so it must be
    // unregistered before they go out of scope.
    kvWindowMessages::Register(kvWindowMessages::TEntry::ZuAnalyseExportRows, [&](qintptr r, qintptr k) -> qintptr {
        // The request arrives as an address in an integer argument. Only the pointers to the rows
        // and the transaction are kept, and they are compared while the window that handed them
        // over still exists.
        const auto *request = reinterpret_cast<const kvWindowMessages::TRowsRequest *>(r);
        rows = request->Rows;
        rowsTr = request->Tr;
        exported << rows->RecordCount() << int(k);
        return 0;
    });
    {
        // A second window is needed: it is created with the export registered, and its action is
        // enabled, unlike that of the first.
        TfmInfoLabBatch g(nullptr, dm_->db);
        g.Load(batch_, 0);
        QAction *zusatz = kvguitest::ChildNamed<QAction>(&g, "acZusatzanalyse");
        ASSERT_TRUE(zusatz->isEnabled());
        zusatz->trigger();
        // The first number is the row count, the second the kind; -1 stands for no kind chosen.
        EXPECT_EQ(exported, (QList<int>{batchRows(g).RecordCount(), -1}));
        // the rows the grid shows, with the transaction they were read in
        EXPECT_EQ(rows, &batchRows(g));
        // The grid offers its rows as a plain TDataSet; the transaction can be asked for only
        // through the query class.
        auto *shown = dynamic_cast<ThvsFIBQuery *>(&batchRows(g));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(rowsTr, shown->Transaction());
    }
    kvWindowMessages::Unregister(kvWindowMessages::TEntry::ZuAnalyseExportRows);

    // "Anzeige einstellen" on the user's tab stores the changed layout for the user
    kvguitest::ChildNamed<QTabBar>(&f, "tcAWerte")->setCurrentIndex(3);
    // Plays the user in the layout editor: saves and accepts as soon as it is shown, so
    // SetupAnzeige() can return.
    TcxListenContainer::OnChooserShown() = [](TfmCxListenEditor &e) {
        e.Save();
        e.accept();
    };
    f.SetupAnzeige();
    // The hook is shared by all layout containers, so it is cleared before anything else can open
    // the editor.
    TcxListenContainer::OnChooserShown() = nullptr;
    // Saving must leave one row of that name, not add a second beside it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LISTENCONT where TYP=18 and NAME='Meine'")), 1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

// Every test above runs once on the embedded database and once on the server. Two separate
// instantiations give the runs different name prefixes, so either can be selected by a filter.
INSTANTIATE_TEST_SUITE_P(Embedded, LabBatchProgram, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, LabBatchProgram, ::testing::Values(FbMode::Server), fbModeName);

} // namespace
