// A new tour for an imported analyser file, driven as a user would: the checks of page 1, the
// empty assignment, a milk quantity without supplier, two tours from one file (the leftovers
// back on page 1 with tour, driver and vehicle cleared), and a failure that writes nothing.
#include "foundation/Hvs_ini.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_messages.h"
#include "foundation/ui/hvsWizard.h"
#include "lab/tours/ui/fm_TourNeu.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "tours_ui_db.h"

#include <QKeyEvent>
#include <QScopeGuard>
#include <QPushButton>
#include <QMouseEvent>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// The new tour as a person meets it: its tour data as the first page's editors show them, the
// samples as its grid shows them.
TDataSet &tourSetup(QWidget &f)
{
    // Looks through the widgets of the tour data panel for a data-aware one that is bound to a
    // data set. The cast yields null for other widgets, which are skipped. The first match is
    // enough as long as the panel's editors share one data set.
    for (QWidget *w : kvguitest::ChildNamed<QWidget>(&f, "wpTourdaten")->findChildren<QWidget *>())
        if (auto *e = dynamic_cast<kvui::TkvDataAware *>(w); e && e->DataSource() && e->DataSource()->DataSet())
            return *e->DataSource()->DataSet();
    // The function returns a reference and so has no way to report "none"; the exception ends the
    // test with a readable reason.
    throw std::runtime_error("the new tour shows no tour data");
}
// This is the grid's own data set, not a copy. Locate, Edit and Post on it act on the rows the
// window itself works with.
TDataSet &tourRows(QWidget &f) { return *kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vProben")->DataSource()->DataSet(); }

} // namespace

// The helpers write to the data sets behind the editors and the grid and then press the wizard's
// button, so the window's own checks decide what happens.
class TourNeuWindow : public ToursUiDb {
protected:
    // Fills the tour data but does not post it. Driver 4 and vehicle 77 are fixed values that the
    // test looks for later. A batch of 0 leaves the laboratory file as it is: unset in a new
    // window, or still the old file when a second tour follows.
    void fillPage1(TfmTourNeu &f, int molkerei, int tourNr, const QDate &pdatum, int batch)
    {
        TDataSet &s = tourSetup(f);
        // A repeated call may find the record still being edited, and then Edit() is not called
        // again.
        if (!IsEditState(s.State()))
            s.Edit();
        s.FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(molkerei);
        s.FieldByName(QStringLiteral("TOUR_NR"))->SetAsInteger(tourNr);
        s.FieldByName(QStringLiteral("PDatum"))->SetAsDate(pdatum);
        s.FieldByName(QStringLiteral("FAHRER"))->SetAsInteger(4);
        s.FieldByName(QStringLiteral("FAHRZEUG"))->SetAsInteger(77);
        if (batch > 0)
            s.FieldByName(QStringLiteral("BATCHLAB"))->SetAsInteger(batch);
    }
    // The supplier (and milk quantity) of the row with that laboratory number, posted.
    void assign(TfmTourNeu &f, int pnrLab, int liefMolk, const QVariant &mmenge = {})
    {
        // A failed ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(tourRows(f).Locate(QStringLiteral("PNR_LAB"), pnrLab));
        tourRows(f).Edit();
        if (liefMolk > 0)
            tourRows(f).FieldByName(QStringLiteral("LIEF_MOLK"))->SetAsInteger(liefMolk);
        // Written on every call, so leaving out the quantity empties the field, whereas a liefMolk
        // of 0 leaves the supplier untouched.
        tourRows(f).FieldByName(QStringLiteral("MMENGE"))->SetValue(mmenge);
        tourRows(f).Post();
    }
    // Presses the wizard's forward button and lets pending events run, so that the page, messages
    // and rows are up to date for the checks that follow.
    void next(TfmTourNeu &f)
    {
        kvguitest::ChildNamed<ThvsWizard>(&f, "wzTourNeu")->ButtonClick(1);
        QApplication::processEvents();
    }
    int tours() { return count(QStringLiteral("select count(*) from KV_TOUR")); }
};


// Follows one file with three samples through the window: samples 1 and 3 become tour 7, and
// sample 2 stays behind and becomes tour 8. The steps build on each other, since the same window
// is used throughout.
TEST_P(TourNeuWindow, TwoToursFromOneFileAndTheChecksOnTheWay)
{
    const QDate u = QDate::currentDate().addDays(-2);
    const int m = dairy(21);
    const int l1 = supplier(m, 501), l2 = supplier(m, 502), l3 = supplier(m, 503);
    const int lab = importLab(QStringLiteral("L0312.DAT"), u, {"30000001", "30000002", "30000003"});
    ASSERT_GT(lab, 0);

    TourBoxes boxes;
    TfmTourNeu f(nullptr, db(), 5);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(tourSetup(f).FieldByName(QStringLiteral("BATCH_TW"))->AsString(), QStringLiteral("manuelle Erfassung"));

    // The order of the cases counts. "No file" has to come first, because fillPage1 with batch 0
    // does not clear a file that an earlier case has set.
    struct Page1Case {
        const char *what;
        QDate pdatum;
        int batch;
        QString message;
    } checks[] = {
        {"no file", u.addDays(-1), 0, QStringLiteral("Es wurde keine Labordatei ausgewählt.")},
        {"sampled after the examination", u.addDays(1), lab, QStringLiteral("P-Datum muss <= U-Datum sein!")},
    };
    for (const Page1Case &c : checks) {
        SCOPED_TRACE(c.what);
        fillPage1(f, m, 7, c.pdatum, c.batch);
        next(f);
        EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "wzTourNeu")->ActivePageIndex(), 0);
        // Makes sure there is a message before last() is read.
        ASSERT_FALSE(boxes.texts.isEmpty());
        EXPECT_EQ(boxes.texts.last(), c.message);
    }
    fillPage1(f, m, 7, u.addDays(-1), lab);
    // The test sets just the batch ID; the file name and the examination date must be filled in by
    // the window.
    EXPECT_EQ(tourSetup(f).FieldByName(QStringLiteral("BATCH_LABOR"))->AsString(), QStringLiteral("L0312.DAT"));
    EXPECT_EQ(tourSetup(f).FieldByName(QStringLiteral("UDATUM"))->AsDate(), u);
    next(f);
    ASSERT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "wzTourNeu")->ActivePageIndex(), 1);
    ASSERT_EQ(tourRows(f).RecordCount(), 3);

    next(f);
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Es wurden keine Lieferanten zugeordnet."));
    EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "wzTourNeu")->ActivePageIndex(), 1);
    // The refusal must come before anything is written.
    EXPECT_EQ(tours(), 0);

    // a milk quantity needs a supplier
    ASSERT_TRUE(tourRows(f).Locate(QStringLiteral("PNR_LAB"), 2));
    tourRows(f).Edit();
    tourRows(f).FieldByName(QStringLiteral("MMENGE"))->SetAsInteger(1200);
    EXPECT_THROW(tourRows(f).Post(), EkvExceptionEingabe);
    // Drops the rejected quantity, so that the row is not left in edit mode for the steps below.
    tourRows(f).Cancel();

    // the keyboard and the mouse pass the file's read-only columns by
    {
        QTableView *v = kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vProben")->View();
        const auto *model = kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vProben")->Model();
        const int lief = model->ColumnOfField(QStringLiteral("LIEF_MOLK")), menge = model->ColumnOfField(QStringLiteral("MMENGE")),
                  barcode = model->ColumnOfField(QStringLiteral("BARCODE"));
        v->setFocus();
        // Tab from the quantity in row 0 must go to the supplier in row 1, not to a column that
        // only displays file data.
        v->setCurrentIndex(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vProben")->IndexOf(0, menge));
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(v, &tab);
        EXPECT_EQ(v->currentIndex().row(), 1);
        EXPECT_EQ(v->currentIndex().column(), lief);
        // A click on the barcode in row 0 must end on the quantity in the same row.
        const QPointF at = v->visualRect(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vProben")->IndexOf(0, barcode)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, v->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Key events go to the view, but mouse events go to its viewport, where Qt's item views
        // receive them and to which the coordinates from visualRect refer.
        QApplication::sendEvent(v->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, v->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &release);
        EXPECT_EQ(v->currentIndex().row(), 0);
        EXPECT_EQ(v->currentIndex().column(), menge);
        // Ends any edit the key or the click may have started, before assign() moves to another
        // row.
        tourRows(f).Cancel();
    }
    assign(f, 3, l3);
    assign(f, 1, l1, 1500);
    EXPECT_EQ(f.Zugeordnet(), 2);
    // Sample 3 was assigned before sample 1. After sorting, sample 1 must still get position 1 and
    // sample 3 position 2, which shows that positions come from the list and not from the order of
    // assignment.
    f.SetSortierung(1); // by barcode: 30000001 first
    tourShot(&f, QStringLiteral("fm_TourNeu_Proben"));
    next(f);
    // The ID of the tour just written. The second test shows that it stays 0 when writing fails.
    const int first = f.NeueTour();
    ASSERT_GT(first, 0) << boxes.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "wzTourNeu")->ActivePageIndex(), 0) << "one row is left for the next tour";
    for (const char *n : {"TOUR_NR", "FAHRER", "FAHRZEUG"})
        EXPECT_TRUE(tourSetup(f).FieldByName(QString::fromLatin1(n))->IsNull()) << n;
    // The file stays selected while the three fields above are cleared, so the leftover sample can
    // go straight into another tour.
    EXPECT_EQ(tourSetup(f).FieldByName(QStringLiteral("BATCHLAB"))->AsInteger(), lab);
    EXPECT_EQ(tourRows(f).RecordCount(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select TOUR from KV_TOUR where ID=%1").arg(first)).toInt(), 7);
    EXPECT_EQ(scalar(QStringLiteral("select FAHRZEUG from KV_TOUR where ID=%1").arg(first)).toInt(), 77);
    EXPECT_EQ(scalar(QStringLiteral("select W.BATCH_TW from KV_TOUR T join KV_TWAGEN W on W.ID=T.TWAGEN where T.ID=%1").arg(first)).toString(),
              QStringLiteral("manuelle Erfassung"));
    // positions follow the list's order; each sample carries its batch sample's values
    EXPECT_EQ(scalar(QStringLiteral("select LIEF_MOLK from KV_PROBE where TOUR=%1 and PNR_TW=1").arg(first)).toInt(), l1);
    EXPECT_EQ(scalar(QStringLiteral("select LIEF_MOLK from KV_PROBE where TOUR=%1 and PNR_TW=2").arg(first)).toInt(), l3);
    // Sample 1 was given a quantity of 1500 and has this field set; sample 3 had no quantity, so
    // the field stays null.
    EXPECT_EQ(scalar(QStringLiteral("select MMENGE_BKZ from KV_PROBE where TOUR=%1 and PNR_TW=1").arg(first)).toInt(), 2);
    EXPECT_TRUE(scalar(QStringLiteral("select MMENGE_BKZ from KV_PROBE where TOUR=%1 and PNR_TW=2").arg(first)).isNull());
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE W join KV_PROBE P on P.ID=W.PROBE where P.TOUR=%1 and W.ART=1")
                        .arg(first)),
              2);

    // the leftover forms a second tour; with nothing left the dialog ends with OK
    fillPage1(f, m, 8, u.addDays(-1), 0);
    next(f);
    ASSERT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "wzTourNeu")->ActivePageIndex(), 1);
    // "Lieferant bearbeiten" on a row without supplier: a new supplier through the main window's
    // master-data window, which hands its membership back in the settings section
    {
        ThvsIniFile &ini = Hvs_ini::IniFile();
        // A stale value on purpose. The message handler must read 0 here, which proves that
        // LieferantAdd cleared the section before it sent the message.
        ini.WriteInteger(QStringLiteral("Neuer Lieferant"), QStringLiteral("Lief_Molk"), 4711);
        QList<qintptr> sent;
        THvsForm host;
        host.Messages.On(kvWindowMessages::WM_ERF_STAMMDATEN, [&](kvui::TMessage &msg) {
            sent << msg.WParam << msg.LParam << ini.ReadInteger(QStringLiteral("Neuer Lieferant"), QStringLiteral("Molkerei"), 0)
                 << ini.ReadInteger(QStringLiteral("Neuer Lieferant"), QStringLiteral("Lief_Molk"), 0);
            // Plays the part of the master-data window: it writes the new supplier into the
            // section, from where LieferantAdd has to bring it into the row.
            ini.WriteInteger(QStringLiteral("Neuer Lieferant"), QStringLiteral("Lief_Molk"), l2);
            msg.Result = 1;
        });
        QWidget *before = kvui::MainForm();
        kvui::SetMainForm(&host);
        // Puts the former main form back even if an assertion leaves the test early. Declared
        // after host, the guard runs before host is destroyed.
        auto restore = qScopeGuard([before] { kvui::SetMainForm(before); });
        ASSERT_TRUE(tourRows(f).Locate(QStringLiteral("PNR_LAB"), 2));
        f.LieferantAdd();
        EXPECT_EQ(sent, (QList<qintptr>{1, -1, m, 0})) << "the section was cleared and filled first";
        EXPECT_EQ(tourRows(f).FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger(), l2);
        // Stores the supplier l2, so that the supplier search below starts from a row that already
        // has one.
        tourRows(f).Post();
    }
    // "Auswahl Lieferant": the supplier search of the tour's dairy; its choice becomes the supplier,
    // no choice keeps it
    {
        QList<qintptr> asked;
        qintptr answer = l3;
        // The handler refers to answer itself, so setting it to 0 further down changes the reply
        // to the second click without registering again.
        kvWindowMessages::Register(kvWindowMessages::TEntry::AuswLieferant, [&](qintptr w, qintptr) -> qintptr {
            asked << w;
            return answer;
        });
        // Declared after asked and answer, the guard removes the handler before the variables it
        // refers to go out of scope.
        auto unregister = qScopeGuard([] { kvWindowMessages::Unregister(kvWindowMessages::TEntry::AuswLieferant); });
        ASSERT_TRUE(tourRows(f).Locate(QStringLiteral("PNR_LAB"), 2));
        kvguitest::ChildNamed<QPushButton>(&f, "btnLieferant_Ausw")->click();
        EXPECT_EQ(asked, QList<qintptr>{m});
        EXPECT_EQ(tourRows(f).FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger(), l3);
        // Stands for a search closed without a choice; the supplier l3 must then remain.
        answer = 0;
        kvguitest::ChildNamed<QPushButton>(&f, "btnLieferant_Ausw")->click();
        EXPECT_EQ(tourRows(f).FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger(), l3);
        tourRows(f).Post();
    }
    next(f);
    // The third sample was the last one, so the dialog ends instead of going back to page 1 as it
    // did after the first tour.
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_NE(f.NeueTour(), first);
    // Positions start again at 1 in the new tour, although this sample has number 2 in the
    // laboratory file.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from KV_PROBE where TOUR=%1 and PNR_TW=1").arg(f.NeueTour())).toInt(), 1);
    EXPECT_EQ(tours(), 2);
}

// The first part lets the writing of a tour fail at its second sample. The second part writes the
// same tour successfully and then opens the window once more for the used-up file.
TEST_P(TourNeuWindow, AFailureWritesNoPartOfTheTourAndAnEmptyListIsRefused)
{
    const QDate u = QDate::currentDate().addDays(-2);
    const int m = dairy(22);
    const int l1 = supplier(m, 601), l2 = supplier(m, 602);
    const int lab = importLab(QStringLiteral("L0313.DAT"), u, {"40000001", "40000002"});
    exec(QStringLiteral("create exception KV_TEST_NEUE_TOUR 'zweite Probe abgelehnt'"));
    // Position 1 is let through and position 2 is rejected, so part of the tour may already be
    // written when the failure comes.
    exec(QStringLiteral("create trigger KV_TEST_NEUE_TOUR_T for KV_PROBE before insert as begin "
                        "if (new.PNR_TW = 2) then exception KV_TEST_NEUE_TOUR; end"));
    // Adds the row counts of three tables into one number; RDB$DATABASE is Firebird's table with a
    // single row. A vehicle file, tour or sample left behind would raise the sum.
    const int before = count(QStringLiteral("select (select count(*) from KV_TWAGEN)+(select count(*) from KV_TOUR)+"
                                            "(select count(*) from KV_PROBE) from RDB$DATABASE"));

    TourBoxes boxes;
    {
        TfmTourNeu f(nullptr, db(), 5);
        f.show();
        // Sampling and examination fall on the same day here, which the rule "P-Datum <= U-Datum"
        // allows.
        fillPage1(f, m, 9, u, lab);
        next(f);
        ASSERT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "wzTourNeu")->ActivePageIndex(), 1);
        assign(f, 1, l1);
        assign(f, 2, l2);
        next(f);
        ASSERT_FALSE(boxes.texts.isEmpty());
        EXPECT_TRUE(boxes.texts.last().contains(QStringLiteral("zweite Probe abgelehnt"))) << boxes.texts.last().toStdString();
        EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "wzTourNeu")->ActivePageIndex(), 1);
        // No tour ID may be handed out for a tour that was undone, and the wizard keeps page 2
        // open with its rows for another try.
        EXPECT_EQ(f.NeueTour(), 0);
        EXPECT_EQ(tourRows(f).RecordCount(), 2) << "the rows are still there";
        EXPECT_EQ(count(QStringLiteral("select (select count(*) from KV_TWAGEN)+(select count(*) from KV_TOUR)+"
                                       "(select count(*) from KV_PROBE) from RDB$DATABASE")),
                  before);
        // Values linked to a sample would also be a leftover of the failed tour.
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE is not null")), 0);
    }
    // Without the trigger the same two samples can now be written, which the next block needs.
    exec(QStringLiteral("drop trigger KV_TEST_NEUE_TOUR_T"));

    // every batch sample of the file already has a tour sample: nothing to assign
    {
        TfmTourNeu f(nullptr, db(), 5);
        f.show();
        fillPage1(f, m, 9, u, lab);
        next(f);
        assign(f, 1, l1);
        assign(f, 2, l2);
        next(f);
        // Both samples are assigned, so no row is left over and the dialog ends at the first pass.
        EXPECT_EQ(f.ModalResult(), mrOk);
    }
    TfmTourNeu g(nullptr, db(), 5);
    g.show();
    fillPage1(g, m, 10, u, lab);
    next(g);
    ASSERT_EQ(kvguitest::ChildNamed<ThvsWizard>(&g, "wzTourNeu")->ActivePageIndex(), 1);
    // Page 2 still opens for a used-up file, but with an empty list; going on from there is
    // refused with the same message as a list without suppliers.
    EXPECT_EQ(tourRows(g).RecordCount(), 0);
    next(g);
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Es wurden keine Lieferanten zugeordnet."));
    tourShot(&g, QStringLiteral("fm_TourNeu_leer"));
}

INSTANTIATE_TEST_SUITE_P(Embedded, TourNeuWindow, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, TourNeuWindow, ::testing::Values(FbMode::Server), fbModeName);
