// The tour windows as the running program opens them, with the shipped list layouts: from the
// main menu the tour selection opens the tour editor; the editor opens the sample chooser and
// the sample assignment and prints the tour; the tour information prints it too. Each window is
// grabbed; the printed tours are read back from PDF with pdftotext.
#include "database/dm/dm_DB.h"
#include "database/product/dm_Reorganisation.h"
#include "database/product/kvInitialData.h"
#include "database/product/kvSchema.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HvsForm.h"
#include "foundation/ui/hvsWizard.h"
#include "lab/tours/ui/fm_Ausw_Tour.h"
#include "lab/tours/ui/fm_InfoTour.h"
#include "lab/tours/ui/fm_ProbenZuordnen.h"
#include "lab/tours/ui/fm_TourBearb.h"
#include "lab/tours/ui/kvTourDruck.h"
#include "platform/ui/kv_gui_test.h"
#include "lab/tours/ui/kvToursEntries.h"
#include "platform/report/kv_document.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_grid.h"
#include "printing/hvsPrint.h"
#include "printing/lists/dm_Liste.h"
#include "printing/modules/dm_PR_Layouts.h"
#include "shell/ui/fm_main.h"
#include "tours_ui_db.h"
#include "lab_tours_ui/tours_program.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// Operates the tour windows and checks what they print. The fixture replaces the preview, editor
// and printer dialog hooks of dm_Liste, so a printout is rendered into printed_ without a user.
// lastPrintText saves the newest document as PDF, and the helper below returns the text pdftotext
// finds in it, with runs of white space reduced to one blank. One test goes through the main menu,
// where a timer picks the steps by window class; the other calls the tour editor directly and
// follows its list menu.
QString tourPrintPdfText(const kv::report::Document &doc, const QString &file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kv::report::pdfBytes(doc));
    // Closed before the process starts, so that pdftotext finds the whole document on disk.
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    // If pdftotext can't be started or takes over a minute, the output read below is empty or
    // partial, and the callers' searches for expected text report it.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

} // namespace

// Both tests share the document list and the editor counter. Each test gets its own fixture
// object, so counts such as one editor call or two printouts start from zero.
class TourWindowsFromMenu : public ProgramOn<ToursUiDb> {
protected:
    TourWindowsFromMenu() : ProgramOn(true) {}
    void SetUp() override
    {
        KV_SET_UP_BASE(ProgramOn);
        kvToursEntries::RegisterEntries();
        auto &h = dm_Liste::Hooks();
        // The hooks write to members through this, so they depend on the fixture object being
        // alive when a window prints.
        h.Preview = [this](ThvsPrint &p, QPrinter &) { printed_ << p.RenderDocument(); };
        h.Editor = [this](ThvsPrint &p) {
            // Counted apart from the preview, so a test can tell that the list editor was asked
            // for and not just a printout.
            ++editors_;
            printed_ << p.RenderDocument();
            return true;
        };
        h.PrinterDialog = [](QPrinter &) { return true; };
    }
    void TearDown() override
    {
        ProgramOn::TearDown();
    }
    // Gives an empty string when nothing has been printed, so a missing printout fails the
    // caller's text check instead of reading from an empty list.
    QString lastPrintText(const QString &name)
    {
        return printed_.isEmpty() ? QString() : tourPrintPdfText(printed_.last(), tmp_.file(name + QStringLiteral(".pdf")));
    }
    QList<kv::report::Document> printed_;
    int editors_ = 0;
};


TEST_P(TourWindowsFromMenu, EditorOpensChooserAndAssignmentAndPrints)
{
    const QDate d = QDate::currentDate().addDays(-3);
    const int m = dairy(57);
    for (int l : {571, 572, 573})
        supplier(m, l);
    const QList<int> t = importTanker(QStringLiteral("DRUCK.DAT"), {makHeader(12, 1, 1, 57, d, QStringLiteral("0500")),
                                                                    makSample(571, QStringLiteral("0510"), QStringLiteral("72000001"), 40, 1000),
                                                                    makSample(572, QStringLiteral("0520"), QStringLiteral("72000002"), 40, 2000),
                                                                    makSample(573, QStringLiteral("0530"), QStringLiteral("72000003"), 40, 3000)});
    ASSERT_EQ(t.size(), 1);
    // The laboratory file names two of the three barcodes. Sample 72000003 therefore stays without
    // laboratory values, and its ID is kept to find the row in the editor.
    importLab(QStringLiteral("DRUCKLAB.DAT"), d.addDays(1), {"72000001", "72000002"});
    const int ohneWerte = scalar(QStringLiteral("select P.ID from KV_PROBE P join KV_BARCODE B on B.ID=P.BARCODE where B.NUMMER='72000003'")).toInt();

    QStringList windows;
    QString editorPrint, infoPrint, assignmentStates;
    TourBoxes boxes;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || qobject_cast<QMessageBox *>(modal) || modal->property("kvShot").toBool())
            return;
        modal->setProperty("kvShot", true);
        // The steps run in this callback, not in the tick itself. A step that opens another modal
        // window waits here, while later ticks find the inner window and operate it the same way.
        kvguitest::WhenSettled(modal, [&, modal] {
            const QString cls = QString::fromLatin1(modal->metaObject()->className());
            windows << cls;
            tourShot(modal, QStringLiteral("menu_") + cls);
            if (auto *sel = qobject_cast<TfmAusw_Tour *>(modal)) {
                sel->SelectRows({0});
                sel->AuswTour(false); // the editor, modal
                // Reached after the editor has closed again, so the windows close from the inside
                // out.
                sel->close();
            } else if (auto *ed = qobject_cast<TfmTourBearb *>(modal)) {
                // The cursor must stand on the sample without values before the actions are
                // refreshed, since the checks below expect the chooser and the assignment to be
                // enabled for that row.
                ed->Rows().Locate(QStringLiteral("PROBE"), ohneWerte);
                ed->Actions()->UpdateActions();
                EXPECT_TRUE(kvguitest::ChildNamed<QAction>(ed, "acBatchLabor_AuswProbe")->isEnabled());
                // Opens the sample chooser, which has no branch of its own here; the last else
                // closes it without a choice.
                kvguitest::ChildNamed<QAction>(ed, "acBatchLabor_AuswProbe")->trigger();
                EXPECT_TRUE(kvguitest::ChildNamed<QAction>(ed, "acBatchLabor_Add")->isEnabled());
                kvguitest::ChildNamed<QAction>(ed, "acBatchLabor_Add")->trigger();
                ed->Print(false);
                // Read straight after printing, because lastPrintText takes the newest document
                // and a later printout would replace it.
                editorPrint = lastPrintText(QStringLiteral("editor"));
                // the menu of the layout's list kind: the tour lists
                kvguitest::ChildNamed<TkvTourDruck>(ed, "Druck")->mAuswListe->popup(QPoint(0, 0));
                // The menu is closed 50 ms later from the event loop. With ed as context object,
                // Qt drops the call if the editor has been destroyed by then.
                QTimer::singleShot(50, ed, [ed] { kvguitest::ChildNamed<TkvTourDruck>(ed, "Druck")->mAuswListe->close(); });
                ed->acAbbrechen()->trigger();
            } else if (auto *z = qobject_cast<TfmProbenZuordnen *>(modal)) {
                // Moves the wizard on to its second page, whose rows carry the assignment state.
                kvguitest::ChildNamed<ThvsWizard>(z, "wzLabordaten")->ButtonClick(1);
                tourShot(modal, QStringLiteral("menu_TfmProbenZuordnen_page2"));
                // Joins the states in row order into one string: 2, 2 and 0 give "220", so one
                // comparison covers the values, the order and the number of rows.
                for (zuordnenRows(z).First(); !zuordnenRows(z).Eof(); zuordnenRows(z).Next())
                    assignmentStates += zuordnenRows(z).FieldByName(QStringLiteral("Z_Status"))->AsString();
                modal->close();
            } else if (auto *info = qobject_cast<TfmInfoTour *>(modal)) {
                info->Print(false);
                infoPrint = lastPrintText(QStringLiteral("info"));
                modal->close();
            } else {
                modal->close();
            }
        });
    });
    driver.start(20);
    TfmMain main;
    main.OnAfterCreate = nullptr; // logged in already
    main.AfterLogin();
    // Waits in two stages that share one limit of 60 seconds. A name is noted when a window is
    // operated, not when it closes, so reaching n names doesn't yet mean the windows are gone.
    // Running out of time raises no failure here; the checks after the call do that.
    const auto waitFor = [&](int n) {
        QElapsedTimer wait;
        wait.start();
        while (windows.size() < n && wait.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        // the nested windows have closed again
        while (QApplication::activeModalWidget() && wait.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    QAction *a = main.Action(QStringLiteral("acAuswTour"));
    ASSERT_TRUE(a && a->isEnabled());
    a->trigger();
    waitFor(4);
    // The order shows the nesting: the selection opens the editor, and the editor opens the
    // chooser and then the assignment.
    EXPECT_EQ(windows, (QStringList{"TfmAusw_Tour", "TfmTourBearb", "TfmprobeAuswaehlen", "TfmProbenZuordnen"}));
    // the tour's own file: the first two joined, the third without partner
    EXPECT_EQ(assignmentStates, QStringLiteral("220"));
    EXPECT_TRUE(editorPrint.contains(QStringLiteral("Tour 12 - Tankwagen DRUCK.DAT"))) << editorPrint.toStdString();
    for (const char *bc : {"72000001", "72000002", "72000003"})
        EXPECT_TRUE(editorPrint.contains(QLatin1String(bc))) << bc << "\n" << editorPrint.toStdString();
    // All three samples belong on the list, including the one without laboratory values.
    EXPECT_TRUE(editorPrint.contains(QStringLiteral("Anzahl Proben 3"))) << editorPrint.toStdString();
    EXPECT_TRUE(editorPrint.contains(QStringLiteral("4,10"))) << editorPrint.toStdString();

    // The message carries the tour ID. It is posted, so the window opens while waitFor processes
    // events, as the fifth in the list.
    kvui::PostMessage(&main, kvWindowMessages::WM_INFO_TOUR, t[0], 2);
    waitFor(5);
    ASSERT_EQ(windows.size(), 5);
    EXPECT_EQ(windows.last(), QStringLiteral("TfmInfoTour"));
    EXPECT_TRUE(infoPrint.contains(QStringLiteral("Tour 12 - Tankwagen DRUCK.DAT"))) << infoPrint.toStdString();
    EXPECT_TRUE(infoPrint.contains(QStringLiteral("72000003"))) << infoPrint.toStdString();
    driver.stop();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

TEST_P(TourWindowsFromMenu, TheListMenuFollowsTheLayoutAndStoresTheChoice)
{
    const QDate d = QDate::currentDate().addDays(-2);
    const int m = dairy(58);
    supplier(m, 581);
    const QList<int> t = importTanker(QStringLiteral("LISTE.DAT"), {makHeader(14, 1, 1, 58, d, QStringLiteral("0500")),
                                                                    makSample(581, QStringLiteral("0510"), QStringLiteral("73000001"), 40, 1000)});
    ASSERT_EQ(t.size(), 1);
    TourBoxes boxes;
    // Created and shown without the main window and not modally, so the test can call the editor's
    // methods one after another with no timer.
    TfmTourBearb f(nullptr, dm_->db, dm_->GetAnmeldung(1), true);
    f.Load(t[0], 0, true);
    f.show();
    // layout "Alle": the tour lists of program list 6, the standard one active
    EXPECT_EQ(f.ListenArt(), 6);
    EXPECT_EQ(kvguitest::ChildNamed<TkvTourDruck>(&f, "Druck")->Liste(), 9);
    QStringList items;
    for (QAction *a : kvguitest::ChildNamed<TkvTourDruck>(&f, "Druck")->mAuswListe->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items.value(0), QStringLiteral("T001 - Tour"));
    EXPECT_EQ(items.last(), QStringLiteral("&neue Liste"));
    // layout "Keime": list kind 8 and its list
    f.SetLayoutTab(2);
    EXPECT_EQ(f.ListenArt(), 8);
    EXPECT_EQ(kvguitest::ChildNamed<TkvTourDruck>(&f, "Druck")->Liste(), 11);
    // Printing with true goes to the Editor hook, which raises editors_ from 0 to 1 and stores the
    // document read below.
    f.Print(true);
    EXPECT_EQ(editors_, 1);
    const QString t11 = lastPrintText(QStringLiteral("keime"));
    EXPECT_TRUE(t11.contains(QStringLiteral("73000001"))) << t11.toStdString();
    // choosing a list stores it for the user and prints it
    kvguitest::ChildNamed<TkvTourDruck>(&f, "Druck")->ChooseListe(11);
    // One document came from Print(true) and the second from choosing the list.
    EXPECT_EQ(printed_.size(), 2);
    // max() returns a row even when nothing matches, then null, which toInt() turns into 0; 11
    // therefore means that the choice was stored.
    EXPECT_EQ(scalar(QStringLiteral("select max(LISTE) from KV_NUTZER_PRGLST where PRGLST=8")).toInt(), 11);
    for (QAction *a : kvguitest::ChildNamed<TkvTourDruck>(&f, "Druck")->mAuswListe->actions())
        if (a->isCheckable()) {
            // The entry's data holds its list number, so list 11 must carry the check mark and
            // other checkable entries must not.
            EXPECT_EQ(a->isChecked(), a->data().toInt() == 11) << a->text().toStdString();
        }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Embedded, TourWindowsFromMenu, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, TourWindowsFromMenu, ::testing::Values(FbMode::Server), fbModeName);
