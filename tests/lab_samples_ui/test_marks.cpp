// Processing marks: the whole-sample mark on flat sample rows, the reset's reason round, the mark
// dialog on a real product database, and the tour editor asking through the real dialog on a
// tour imported from a tanker file.
#include "database/product/kvConstSchluessel.h"
#include "lab/samples/kvBKZ.h"
#include "lab/samples/ui/fm_BKZ_setzen.h"
#include "lab/tours/ui/fm_TourBearb.h"
#include "lab_tours_ui/tours_ui_db.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kvtest;
using namespace kvguitest;

namespace {

// A flat sample row as the editors hold it; FW and TEMP have no companions, so marking them
// would raise.
void mkSampleRow(TMemData &ds)
{
    for (const char *n : {"P_BKZ", "P_BGR", "FETT", "FETT_BKZ", "FETT_BGR", "ZELLEN", "ZELLEN_BKZ", "ZELLEN_BGR", "MMENGE",
                          "MMENGE_BKZ", "MMENGE_BGR", "FW", "TEMP", "PNR_TW"})
        ds.AddField(QString::fromLatin1(n), ftInteger);
    ds.AddField(QStringLiteral("BARCODE"), ftString, 8);
    ds.Open();
}

QVariant mkValue(const TDataSet &ds, const char *n) { return ds.FieldByName(QString::fromLatin1(n))->Value(); }

} // namespace

TEST(Marks, WholeSampleMarkKeepsBlockedAndDeregisteredAndSkipsEmptyAndSampleData)
{
    struct Case {
        QVariant pBkz;      // the sample's mark before
        int bkz, bgr;
        QVariant expectPBkz;
    } cases[] = {
        {10, 6, 3, QVariant(10)},  // blocked supplier keeps its sign
        {11, 7, 2, QVariant(11)},  // deregistered too
        {1, 6, 3, QVariant(6)},
        {QVariant(), 8, 9, QVariant(8)},
        {6, 0, 0, QVariant()},     // 0 clears
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pBkz.toString().toStdString() + " -> " + std::to_string(c.bkz));
        TMemData ds;
        mkSampleRow(ds);
        ds.Append();
        ds.FieldByName("P_BKZ")->SetValue(c.pBkz);
        ds.FieldByName("FETT")->SetAsInteger(41);
        ds.FieldByName("MMENGE")->SetAsInteger(1000);
        ds.FieldByName("ZELLEN_BKZ")->SetAsInteger(2);  // no value: its marks stay
        ds.FieldByName("FW")->SetAsInteger(3);
        ds.FieldByName("TEMP")->SetAsInteger(4);
        ds.FieldByName("BARCODE")->SetAsString(QStringLiteral("00000001"));
        ds.Post();
        fm_BKZ_setzen::SetSampleKZ(ds, c.bkz, c.bgr);
        EXPECT_TRUE(IsEditState(ds.State())) << "the caller posts";
        ds.Post();
        EXPECT_EQ(mkValue(ds, "P_BKZ"), c.expectPBkz);
        const QVariant bkz = c.bkz ? QVariant(c.bkz) : QVariant(), bgr = c.bgr ? QVariant(c.bgr) : QVariant();
        EXPECT_EQ(mkValue(ds, "P_BGR"), bgr);
        EXPECT_EQ(mkValue(ds, "FETT_BKZ"), bkz);
        EXPECT_EQ(mkValue(ds, "FETT_BGR"), bgr);
        EXPECT_EQ(mkValue(ds, "MMENGE_BKZ"), bkz) << "the milk quantity is marked as a value";
        EXPECT_EQ(mkValue(ds, "ZELLEN_BKZ"), QVariant(2));
        EXPECT_FALSE(mkValue(ds, "ZELLEN_BGR").isValid());
    }
    // a filled value without its companions is the caller's fault and says so
    TMemData bare;
    for (const char *n : {"P_BKZ", "P_BGR", "FETT"})
        bare.AddField(QString::fromLatin1(n), ftInteger);
    bare.Open();
    bare.Append();
    bare.FieldByName("FETT")->SetAsInteger(1);
    EXPECT_THROW(fm_BKZ_setzen::SetSampleKZ(bare, 6, 3), EDatabaseError);
}

TEST(Marks, FieldHelpersAndTheResetRound)
{
    TMemData ds;
    mkSampleRow(ds);
    ds.Append();
    TField *f = ds.FieldByName("FETT_BKZ");
    fm_BKZ_setzen::SetKZField(f, 6);
    EXPECT_EQ(f->AsInteger(), 6);
    fm_BKZ_setzen::SetKZField(f, 0);
    EXPECT_TRUE(f->IsNull());
    fm_BKZ_setzen::SetKZField(nullptr, 6);  // nothing to do
    EXPECT_TRUE(fm_BKZ_setzen::FieldIsEmpty(ds.FieldByName("BARCODE")));
    ds.FieldByName("BARCODE")->SetAsString(QStringLiteral("1"));
    EXPECT_FALSE(fm_BKZ_setzen::FieldIsEmpty(ds.FieldByName("BARCODE")));
    EXPECT_TRUE(fm_BKZ_setzen::FieldIsEmpty(nullptr));

    // marks in turn with the reason the user picks in the dialog; what each one offered
    struct Step {
        int mark;
        int picked;   // the reason chosen in the dialog (a reset cannot choose)
        int offered;  // the reason the dialog showed
    } steps[] = {{6, 3, 0}, {1, 1, 1}, {6, 3, 3}, {7, 2, 3}, {1, 1, 1}, {8, 2, 2}};
    TAWertKZRec rec;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.mark);
        const fm_BKZ_setzen::TMarkRound round(rec, s.mark);
        EXPECT_EQ(rec.BKZ, s.mark);
        EXPECT_EQ(rec.BGR, s.offered);
        rec.BGR = s.picked;
    }
    EXPECT_EQ(rec.BGR, 2);
}

class MarkDialog : public ToursUiDb {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ToursUiDb);
        // the standard marks and reasons as the reorganisation writes them
        kvtest::writeStandardKeys(db());
    }
    // The dialog as the user meets it: shown modally, driven by `drive` once it is up.
    bool run(TAWertKZRec &rec, const std::function<void(TfmBKZ_setzen &)> &drive)
    {
        OnNextModal<TfmBKZ_setzen>([drive](QWidget *w) { drive(*static_cast<TfmBKZ_setzen *>(w)); }, 20000);
        return fm_BKZ_setzen::Execute(db(), rec);
    }
};

TEST_P(MarkDialog, ResetIsFixedAReasonIsRequiredAndCancelChangesNothing)
{
    TourBoxes boxes;
    // a reset: reason 1 preset and fixed, OK has the focus
    TAWertKZRec reset;
    reset.Probe = true;
    reset.BKZ = 1;
    reset.BGR = 1;
    bool fixed = false, okFocused = false;
    QString spalte;
    bool spalteShown = true;
    ASSERT_TRUE(run(reset, [&](TfmBKZ_setzen &d) {
        QApplication::processEvents();
        fixed = !d.edBGR->isEnabled() && !d.edBKZ->isEnabled();
        okFocused = d.focusWidget() == d.btnOK;
        spalte = d.memKZ_GR.FieldByName("Spalte")->AsString();
        spalteShown = d.lSpalte->isVisible();
        tourShot(&d, QStringLiteral("fm_BKZ_setzen_reset"));
        d.btnOK->click();
    }));
    EXPECT_TRUE(fixed);
    EXPECT_TRUE(okFocused);
    EXPECT_EQ(spalte, QStringLiteral("Probe"));
    EXPECT_FALSE(spalteShown);
    EXPECT_EQ(reset.BKZ, 1);
    EXPECT_EQ(reset.BGR, 1);

    // a single value without a reason: refused, the dialog stays; then a reason is chosen
    TAWertKZRec value;
    value.PWert = 1;
    value.Wert = QStringLiteral("4,20");
    value.BKZ = 6;
    QString caption, shown, bkzText;
    bool stayed = false;
    ASSERT_TRUE(run(value, [&](TfmBKZ_setzen &d) {
        caption = d.lSpalte->text();
        shown = d.edSpalte->text();
        bkzText = static_cast<QComboBox *>(d.edBKZ)->currentText();
        d.btnOK->click();
        QApplication::processEvents();
        stayed = d.isVisible() && d.ModalResult() == mrNone;
        d.memKZ_GR.FieldByName("BGR")->SetAsInteger(4);
        tourShot(&d, QStringLiteral("fm_BKZ_setzen_wert"));
        d.btnOK->click();
    }));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Eingabe Bearbeitungsgrund fehlt!")});
    EXPECT_EQ(caption, QStringLiteral("Fett"));
    EXPECT_EQ(shown, QStringLiteral("4,20"));
    EXPECT_TRUE(bkzText.contains(QStringLiteral("storniert"))) << bkzText.toStdString();
    EXPECT_EQ(value.BKZ, 6);
    EXPECT_EQ(value.BGR, 4);

    // "Abbrechen": false, the record as it was
    TAWertKZRec keep = value;
    keep.BKZ = 7;
    EXPECT_FALSE(run(keep, [](TfmBKZ_setzen &d) {
        d.memKZ_GR.FieldByName("BGR")->SetAsInteger(9);
        d.btnAbbrechen->click();
    }));
    EXPECT_EQ(keep.BGR, 4);
}

// The tour editor asks through the real dialog: after a reset the next cancellation offers the
// reason chosen before the reset.
TEST_P(MarkDialog, TourEditorOffersTheReasonFromBeforeTheReset)
{
    const QDate d = QDate::currentDate().addDays(-2);
    const int m = dairy(71);
    supplier(m, 711);
    supplier(m, 712);
    const QList<int> t = importTanker(QStringLiteral("MARKS.DAT"), {makHeader(3, 1, 1, 71, d, QStringLiteral("0500")),
                                                                    makSample(711, QStringLiteral("0510"), QStringLiteral("71000001"), 40, 1200),
                                                                    makSample(712, QStringLiteral("0520"), QStringLiteral("71000002"), 41, 900)});
    ASSERT_EQ(t.size(), 1);
    TfmTourBearb::MarkDialog = nullptr;
    TourBoxes boxes;
    TfmTourBearb f(nullptr, db(), 5, true);
    f.Load(t[0], 0, true);
    f.show();
    QApplication::processEvents();
    ASSERT_EQ(f.Rows().RecordCount(), 2);
    // both rows, focus on the supplier: whole samples (the editor forgets a selection whenever a
    // dialog takes the focus, so each step selects again)
    auto *view = f.Grid()->View();
    const int c = f.Grid()->Model()->ColumnOfField(QStringLiteral("LIEF_MOLK"));
    ASSERT_GE(c, 0);
    const auto selectBoth = [&] {
        view->setCurrentIndex(f.Grid()->IndexOf(0, c));
        view->selectionModel()->select(f.Grid()->IndexOf(0, c), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(f.Grid()->IndexOf(1, c), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        f.Actions()->UpdateActions();
    };
    selectBoth();
    ASSERT_TRUE(f.acWert_Storno()->isEnabled()) << "the mark actions need no hook any more";

    struct Step {
        QAction *action;
        int choose;          // reason picked, 0: leave as offered
        int offered;
        bool fixed;
        int expectPBkz, expectPBgr;
    } steps[] = {
        {f.acWert_Storno(), 3, 0, false, 6, 3},
        {f.acWert_Ruecksetzen(), 0, 1, true, 1, 1},
        {f.acWert_Storno(), 0, 3, false, 6, 3},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.action->text().toStdString());
        int offered = -1;
        bool fixed = false;
        OnNextModal<TfmBKZ_setzen>([&](QWidget *w) {
            auto &dlg = *static_cast<TfmBKZ_setzen *>(w);
            const TField *bgr = dlg.memKZ_GR.FieldByName("BGR");
            offered = bgr->IsNull() ? 0 : bgr->AsInteger();
            fixed = !dlg.edBGR->isEnabled();
            if (s.choose)
                dlg.memKZ_GR.FieldByName("BGR")->SetAsInteger(s.choose);
            if (s.action == f.acWert_Ruecksetzen())
                tourShot(&dlg, QStringLiteral("fm_BKZ_setzen_from_tour"));
            dlg.btnOK->click();
        }, 20000);
        selectBoth();
        s.action->trigger();
        EXPECT_EQ(offered, s.offered);
        EXPECT_EQ(fixed, s.fixed);
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(f.Grid()->Model()->RowValue(r, QStringLiteral("P_BKZ")).toInt(), s.expectPBkz);
            EXPECT_EQ(f.Grid()->Model()->RowValue(r, QStringLiteral("P_BGR")).toInt(), s.expectPBgr);
        }
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    f.SetModified(false);
    f.close();
}

INSTANTIATE_TEST_SUITE_P(Embedded, MarkDialog, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, MarkDialog, ::testing::Values(FbMode::Server), fbModeName);
