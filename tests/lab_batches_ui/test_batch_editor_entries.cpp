// The laboratory-batch editor as the running program opens it: the program's data module on the
// database with the standard lists, the entry routines registered, the main window answering the
// window message; the batch is looked at on each filter tab and in the information mode, and
// printed through its list into a PDF that pdftotext reads back.
#include "database/dm/dm_DB.h"
#include "database/product/kvInitialData.h"
#include "database/product/kvSchema.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HvsForm.h"
#include "foundation/ui/fm_AuswDatum.h"
#include "platform/ui/kv_dbedits.h"
#include "lab/batches/ui/fm_Laborwerte.h"
#include "lab/batches/ui/kvBatchesEntries.h"
#include "lab_tours_ui/tours_ui_db.h"
#include "lab_tours_ui/tours_program.h"
#include "platform/report/kv_document.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "platform/ui/kv_gui_test.h"
#include "printing/hvsPrint.h"
#include "printing/lists/dm_Liste.h"
#include "printing/modules/dm_PR_Layouts.h"
#include "shell/ui/fm_main.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// Opens the laboratory-batch editor the way a running program does and prints a batch from it.
// SetUp replaces the list preview with a hook that renders into document_ and counts in previews_,
// then registers the editor's entries, so a posted window message can reach them. Each test first
// gets its batch from importEntryBatch; the printing test then reads document_ back through
// pdfText. The editor and its dialogs run modally, so whatever drives them has to be set up before
// the call that opens them.
class BatchEditorEntries : public ProgramOn<ToursUiDb> {
protected:
    BatchEditorEntries() : ProgramOn(true) {}
    void SetUp() override
    {
        KV_SET_UP_BASE(ProgramOn);
        // The hook captures this fixture, so a preview ends in document_ and the count instead of
        // on the screen. A later preview overwrites the earlier document.
        dm_Liste::Hooks().Preview = [this](ThvsPrint &p, QPrinter &) { document_ = p.RenderDocument(); ++previews_; };
        kvBatchesEntries::RegisterEntries();
    }
    void TearDown() override
    {
        ProgramOn::TearDown();
    }
    // Builds one tour with two sampled suppliers three days ago and an analyser file of the day
    // after, whose third barcode, 88999999, belongs to no tour. The days hang on today because the
    // date dialog is tested against the current day: sampling at -3, the file at -2 and the new
    // examination day at -1 stay in order.
    int importEntryBatch()
    {
        const QDate d = QDate::currentDate().addDays(-3);
        const int m = dairy(88);
        for (int l : {801, 802})
            supplier(m, l);
        const QList<int> t = importTanker(QStringLiteral("TW88.DAT"), {makHeader(2, 1, 1, 88, d, QStringLiteral("0500")),
                                                                       makSample(801, QStringLiteral("0510"), QStringLiteral("88000001"), 40, 1000),
                                                                       makSample(802, QStringLiteral("0520"), QStringLiteral("88000002"), 40, 1000)});
        // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function
        // that returns an int. The callers check the batch id themselves.
        EXPECT_EQ(t.size(), 1);
        return importLab(QStringLiteral("LAB88.DAT"), d.addDays(1), {"88000001", "88000002", "88999999"});
    }
    // Writes the captured document to a PDF, lets pdftotext print it to standard output and folds
    // every run of white space into one blank, so the searches do not depend on column widths or
    // line breaks. If the tool does not start, the text is empty and the searches fail.
    QString pdfText()
    {
        const QString file = tmp_.file(QStringLiteral("labbatch.pdf"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kv::report::pdfBytes(document_));
        // Closed before the other process reads the file, as buffered bytes could still be missing
        // from it.
        f.close();
        if (const QString shots = qEnvironmentVariable("KV_UI_SHOTS"); !shots.isEmpty()) {
            // QFile::copy refuses to overwrite, so the copy of an earlier run has to go first.
            QFile::remove(QDir(shots).filePath(QStringLiteral("fm_Laborwerte_druck.pdf")));
            QFile::copy(file, QDir(shots).filePath(QStringLiteral("fm_Laborwerte_druck.pdf")));
        }
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
    kv::report::Document document_;
    // Counts the calls of the preview hook, which tells a cancelled print from one that rendered
    // the same document again.
    int previews_ = 0;
};

// Posts the window message once for mode 0 and once for mode 1 and lets a timer work the editor
// that opens. Each visit to a tab is noted as mode:tab:rows, so "0:2:1" means one row on the third
// tab in mode 0.
TEST_P(BatchEditorEntries, TheMainWindowOpensTheBatchOnEachTabAndForInformation)
{
    const int lab = importEntryBatch();
    ASSERT_GT(lab, 0);
    QStringList seen;
    TourBoxes boxes;
    QTimer driver;
    // The timer keeps firing inside the modal editor's own event loop, where the test function
    // itself cannot go on. Ticks without a visible editor, or with one already taken, do nothing.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *f = qobject_cast<TfmLaborwerte *>(QApplication::activeModalWidget());
        if (!f || !f->isVisible() || f->property("kvShot").toBool())
            return;
        // Marked before the wait begins, because the event processing below lets further ticks in
        // and they would start a second round on the same form.
        f->setProperty("kvShot", true);
        kvguitest::WhenSettled(f, [f, &seen] {
            for (int tab = 0; tab < 3; ++tab) {
                f->findChild<QTabBar *>("tcFilter")->setCurrentIndex(tab);
                // Lets the tab change take effect before the rows are counted and the picture is
                // taken.
                QApplication::processEvents();
                const QString name = QStringLiteral("entry_TfmLaborwerte_m%1_t%2").arg(f->Mode()).arg(tab);
                tourShot(f, name);
                seen << QStringLiteral("%1:%2:%3").arg(f->Mode()).arg(tab).arg(f->Rows().RecordCount());
            }
            f->findChild<QTabBar *>("tcFilter")->setCurrentIndex(0);
            // Closing the editor ends its modal run, and the posted message's handler can return
            // to the waiting loop below.
            f->close();
        });
    });
    driver.start(20);
    TfmMain main;
    main.OnAfterCreate = nullptr; // logged in already
    main.AfterLogin();
    for (int mode : {0, 1}) {
        const int before = seen.size();
        // A posted message is delivered by the event loop, so nothing opens until the loop below
        // processes events. The batch id and the mode travel as its two parameters.
        kvui::PostMessage(&main, kvWindowMessages::WM_LABORWERTE, lab, mode);
        QElapsedTimer wait;
        wait.start();
        // Waits for three more notes, one for each tab, and gives up after 30 seconds so that an
        // editor that never opens fails the test instead of hanging it.
        while (seen.size() < before + 3 && wait.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(seen.size(), before + 3) << mode;
    }
    driver.stop();
    // all three rows, none on "Mehrfachproben", the one without tour sample under "Fehler"
    EXPECT_EQ(seen, (QStringList{"0:0:3", "0:1:0", "0:2:1", "1:0:3", "1:1:0", "1:2:1"}));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

// Prints by the editor's own action and checks the text of the resulting PDF, then takes the menu
// entry for a new list and closes its dialog.
TEST_P(BatchEditorEntries, TheBatchPrintsThroughItsList)
{
    const int lab = importEntryBatch();
    TourBoxes boxes;
    TfmLaborwerte f(nullptr, dm_->db, 5, !dm_->TourModus);
    f.Load(lab, 0, true);
    f.show();
    QApplication::processEvents();
    ASSERT_GT(f.ListeID(), 0) << "the user's list of kind 9";
    EXPECT_EQ(f.PrintListKind(), 9);
    ASSERT_TRUE(kvguitest::ChildNamed<QAction>(&f, "acDruck")->isEnabled());
    kvguitest::ChildNamed<QAction>(&f, "acDruck")->trigger();
    // The count can be read at once, because triggering the action runs the print to its end
    // before it returns.
    EXPECT_EQ(previews_, 1);
    const QString text = pdfText();
    EXPECT_TRUE(text.contains(QStringLiteral("LAB88.DAT"))) << text.toStdString();
    // The barcode without a tour sample has to be on paper too, not just the two the tour knows.
    for (const char *bc : {"88000001", "88000002", "88999999"})
        EXPECT_TRUE(text.contains(QLatin1String(bc))) << bc << "\n" << text.toStdString();
    // The fat value 4.1 is printed with two decimals and a decimal comma.
    EXPECT_TRUE(text.contains(QStringLiteral("4,10"))) << text.toStdString();
    // the list menu ends with "&neue Liste"; cancelled, it prints nothing
    const QList<QAction *> items = kvguitest::ChildNamed<QMenu>(&f, "mAuswListe")->actions();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.last(), kvguitest::ChildNamed<QAction>(&f, "acDruckNeu"));
    EXPECT_EQ(kvguitest::ChildNamed<QAction>(&f, "acDruckNeu")->text(), QStringLiteral("&neue Liste"));
    QString dialog;
    // Set up before the trigger, which does not return until the dialog is closed. The class name
    // is taken as text, so the dialog's header is not needed here.
    kvguitest::OnNextModal([&dialog](QWidget *w) {
        dialog = QString::fromLatin1(w->metaObject()->className());
        w->close();
    });
    kvguitest::ChildNamed<QAction>(&f, "acDruckNeu")->trigger();
    EXPECT_EQ(dialog, QStringLiteral("TfmNeueListe"));
    EXPECT_EQ(previews_, 1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

// "Auswahl U-Datum für gesamte Labordatei" in the running program: its date dialog refuses a day in
// the future or before 2011 by the program's own date rules and stays open; a day within them
// re-dates the file.
TEST_P(BatchEditorEntries, TheExaminationDayOfTheWholeFileKeepsTheDateRange)
{
    const int lab = importEntryBatch();
    ASSERT_GT(lab, 0);
    TfmLaborwerte f(nullptr, db(), 5, true);
    f.Load(lab, 0, true);
    f.show();
    // Yesterday lies two days after the sampling and not in the future, so neither the date rules
    // nor the order of the two days stands against it.
    const QDate day = QDate::currentDate().addDays(-1);
    kvguitest::BoxRecorder boxes;
    bool driven = false;
    kvguitest::OnNextModal<TfmAuswDatum>([&](QWidget *w) {
        auto *dlg = static_cast<TfmAuswDatum *>(w);
        EXPECT_EQ(dlg->lDatum->text(), QStringLiteral("U-Datum"));
        const QString future = QDate::currentDate().addYears(4).toString(QStringLiteral("dd.MM.yyyy"));
        // One day beyond each end of the range: four years ahead, and 1999, which is before 2011.
        // The dialog must survive both, as the same one is used for the valid day afterwards.
        for (const QString &typed : {future, QStringLiteral("01.01.1999")}) {
            dlg->edDatum->setText(typed);
            // setText does not emit textEdited, which Qt keeps for typing by the user, so the
            // signal is sent by hand to take the same path as a keystroke.
            emit dlg->edDatum->textEdited(dlg->edDatum->text());
            dlg->btnOK->click();
            EXPECT_TRUE(dlg->isVisible()) << typed.toStdString();
        }
        dlg->edDatum->setText(day.toString(QStringLiteral("dd.MM.yyyy")));
        emit dlg->edDatum->textEdited(dlg->edDatum->text());
        dlg->btnOK->click();
        // Shows that the dialog came up at all; without it the checks inside the lambda could be
        // skipped unnoticed.
        driven = true;
    });
    kvguitest::ChildNamed<QAction>(&f, "acAuswUDatum")->trigger();
    EXPECT_TRUE(driven);
    // One message for each refused day, in the order typed, and none for the accepted one.
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("U-Datum liegt in der Zukunft!"), QStringLiteral("U-Datum muss >= \"01.01.11\" !")}));
    EXPECT_EQ(f.Kopf().FieldByName(QStringLiteral("UDATUM"))->AsDate(), day);
    // The new day stands in the editor's header row and counts as a change; nothing has been saved
    // at this point.
    EXPECT_TRUE(f.Modified());
}

// Runs each test twice, against the embedded engine and against the server.
INSTANTIATE_TEST_SUITE_P(Engines, BatchEditorEntries, ::testing::Values(FbMode::Embedded, FbMode::Server), fbModeName);

} // namespace
