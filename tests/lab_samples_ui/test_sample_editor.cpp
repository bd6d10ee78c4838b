// The sample editor over the rows of other windows: on a tour imported from a tanker file (the
// barcode padded and created, delivery blocks on the sampling day, a value mark, the row written
// back and saved by the tour editor), the three row states on a grid of the caller's kind, the
// FFT dairies, and the editor and mark dialog opened from the tour editor of the running program.
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstSchluessel.h"
#include "database/product/kvSchema.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/fm_Frage.h"
#include "lab/samples/dm_Probe.h"
#include "lab/samples/ui/fm_BKZ_setzen.h"
#include "lab/samples/ui/fm_ProbeBearb.h"
#include "lab/tours/ui/fm_Ausw_Tour.h"
#include "lab/tours/ui/fm_TourBearb.h"
#include "lab/tours/ui/kvToursEntries.h"
#include "lab_tours_ui/tours_ui_db.h"
#include "lab_tours_ui/tours_program.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/ui/fm_main.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kvtest;
using namespace kvguitest;

namespace {

// Whether the user can type into the editor (its line edits, a combo box by being enabled).
bool seWritable(QWidget *w)
{
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->isEnabled();
    QList<QLineEdit *> edits = w->findChildren<QLineEdit *>();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        edits << e;
    for (QLineEdit *e : edits)
        if (e->isReadOnly())
            return false;
    return !edits.isEmpty() && w->isEnabled();
}

int seRowOf(TfmTourBearb &f, int probeId)
{
    for (int r = 0; r < f.Grid()->Model()->rowCount(); ++r)
        if (f.Grid()->Model()->RowValue(r, QStringLiteral("PROBE")).toInt() == probeId)
            return r;
    return -1;
}

// The row the sample editor shows, as its barcode editor reads it.
TDataSet &seShown(TfmProbeBearb &e)
{
    auto *edit = dynamic_cast<kvui::TkvDataAware *>(e.Editor(QStringLiteral("BARCODE")));
    if (!edit)
        throw std::runtime_error("the barcode editor is no field editor");
    return *edit->DataSource()->DataSet();
}

// The editor's navigator button with the caption, clicked.
void seNavigate(TfmProbeBearb &e, const char *caption)
{
    if (!Click(&e, QString::fromLatin1(caption)))
        throw std::runtime_error(std::string("the editor shows no navigator button ") + caption);
    QApplication::processEvents();
}

// The sample editor over a grid of the caller's rows.
struct SeOnRows {
    SeOnRows(TMemData &rows, kv::fb::Database &db) : src(&rows), module(db), e(db, 5, &module) { grid.SetDataSource(&src); }
    TDataSource src;
    kvui::TkvGrid grid;
    TdmProbe module;
    TfmProbeBearb e;
};

} // namespace

class SampleEditor : public ToursUiDb {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ToursUiDb);
        // the program's message boxes (the barcode question)
        dm_DB_ui::InstallMessageBoxes();
        // the standard marks, reasons and inhibitor results as the reorganisation writes them
        kvtest::writeStandardKeys(db());
    }
    void block(int lm, const QDate &from, const QDate &release)
    {
        exec(QStringLiteral("insert into KV_LIEF_SPERRE(ID,LIEF_MOLK,BEW_MONAT,PART,SPERRE,FREIGABE,JOB) "
                            "values(gen_id(KV_LIEF_SPERRE,1),%1,'%2',32,'%3',%4,0)")
                 .arg(lm)
                 .arg(QDate(from.year(), from.month(), 1).toString(Qt::ISODate), from.toString(Qt::ISODate),
                      release.isValid() ? QStringLiteral("'%1'").arg(release.toString(Qt::ISODate)) : QStringLiteral("null")));
    }
};

TEST_P(SampleEditor, EditsARowOfAnImportedTourAndTheTourEditorSavesIt)
{
    const QDate d = QDate::currentDate().addDays(-3);
    const int m = dairy(81);
    const int a = supplier(m, 811);
    const int b = supplier(m, 812);
    const int c = supplier(m, 813);
    block(b, d, QDate());                         // blocked from the sampling day on
    block(c, d.addDays(-20), d.addDays(-1));      // released the day before
    const QList<int> t = importTanker(QStringLiteral("EDIT.DAT"), {makHeader(4, 1, 1, 81, d, QStringLiteral("0500")),
                                                                   makSample(811, QStringLiteral("0510"), QStringLiteral("81000001"), 40, 1000),
                                                                   makSample(813, QStringLiteral("0520"), QStringLiteral("81000002"), 41, 800)});
    ASSERT_EQ(t.size(), 1);
    const int probe = scalar(QStringLiteral("select ID from KV_PROBE where TOUR=%1 and LIEF_MOLK=%2").arg(t[0]).arg(a)).toInt();
    ASSERT_GT(probe, 0);

    TourBoxes boxes;
    boxes.answer = QStringLiteral("Ja");  // the new barcode is created
    TfmTourBearb f(nullptr, db(), 5, true);
    f.Load(t[0], 0, true);
    f.show();
    QApplication::processEvents();
    const int row = seRowOf(f, probe);
    ASSERT_GE(row, 0);
    f.Grid()->View()->setCurrentIndex(f.Grid()->IndexOf(row, f.Grid()->Model()->ColumnOfField(QStringLiteral("LIEF_MOLK"))));
    ASSERT_EQ(f.Rows().FieldByName("PROBE")->AsInteger(), probe);

    TdmProbe module(db());
    TfmProbeBearb e(db(), 5, &module);
    e.Open(f.Grid(), m);
    e.show();
    QApplication::processEvents();
    EXPECT_TRUE(e.IsRowState(TfmProbeBearb::rsTourProbe));
    EXPECT_EQ(seShown(e).FieldByName("LIEF_MOLK")->AsInteger(), a);
    EXPECT_EQ(seShown(e).FieldByName("MOLKEREI_ID")->AsInteger(), m);
    EXPECT_EQ(seShown(e).FieldByName("LIEFERANT")->AsInteger(), 811);
    EXPECT_GT(seShown(e).FieldByName("LIEFERANT_ID")->AsInteger(), 0);
    EXPECT_FALSE(e.Modified());
    for (const char *field : {"LIEF_MOLK", "PDATUM", "MMENGE", "BARCODE"})
        EXPECT_TRUE(seWritable(e.Editor(QString::fromLatin1(field)))) << field;

    // "123" becomes "00000123", created on the question
    seShown(e).Edit();
    seShown(e).FieldByName("BARCODE")->SetText(QStringLiteral("123"));
    EXPECT_EQ(seShown(e).FieldByName("BARCODE")->AsString(), QStringLiteral("00000123"));
    EXPECT_GT(seShown(e).FieldByName("BARCODE_ID")->AsInteger(), 0);
    EXPECT_TRUE(e.Modified());

    // a supplier blocked from the sampling day on sets bit 3; one released before it clears it
    struct Step {
        int lm, lnr;
        bool blocked;
    } steps[] = {{b, 812, true}, {c, 813, false}, {b, 812, true}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.lnr);
        seShown(e).FieldByName("LIEF_MOLK")->SetAsInteger(s.lm);
        EXPECT_EQ(seShown(e).FieldByName("LIEFERANT")->AsInteger(), s.lnr);
        EXPECT_EQ((seShown(e).FieldByName("P_STATUS")->AsInteger() >> 3) & 1, s.blocked ? 1 : 0);
        EXPECT_EQ((seShown(e).FieldByName("P_STATUS")->AsInteger() >> 4) & 1, 0);
    }
    EXPECT_FALSE(seShown(e).FieldByName("P_STATUS")->DisplayText().isEmpty()) << "the state's long text";

    // a value mark from the focused value editor, without the dialog and without its reason
    e.activateWindow();
    e.Editor(QStringLiteral("MMENGE"))->setFocus();
    QApplication::processEvents();
    QAction *valueDeleted = ChildNamed<QAction>(&e, "acWert_Del");
    ASSERT_TRUE(valueDeleted->isEnabled());
    valueDeleted->trigger();
    EXPECT_EQ(seShown(e).FieldByName("MMENGE_BKZ")->AsInteger(), 8);
    const QVariant reason = f.Rows().FieldByName("MMENGE_BGR")->Value();
    EXPECT_EQ(seShown(e).FieldByName("MMENGE_BGR")->Value(), reason);
    tourShot(&e, QStringLiteral("fm_ProbeBearb"));

    // OK writes into the tour editor's row
    QAbstractButton *ok = ButtonByText(&e, QStringLiteral("OK"));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(WaitUntil([ok] { return ok->isEnabled(); }));
    ok->click();
    QApplication::processEvents();
    EXPECT_FALSE(e.isVisible());
    EXPECT_FALSE(e.Modified());
    e.Unbind();
    ASSERT_EQ(f.Rows().FieldByName("PROBE")->AsInteger(), probe);
    EXPECT_EQ(f.Rows().FieldByName("BARCODE")->AsString(), QStringLiteral("00000123"));
    EXPECT_EQ(f.Rows().FieldByName("LIEF_MOLK")->AsInteger(), b);
    EXPECT_EQ(f.Rows().FieldByName("MMENGE_BKZ")->AsInteger(), 8);
    EXPECT_EQ((f.Rows().FieldByName("P_STATUS")->AsInteger() >> 3) & 1, 1);
    EXPECT_TRUE(f.Modified());

    // the tour editor saves it; a fresh editor reads it back
    ASSERT_TRUE(f.Speichern()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    TfmTourBearb g(nullptr, db(), 5, true);
    g.Load(t[0], 0, true);
    ASSERT_TRUE(g.Rows().Locate("PROBE", probe));
    EXPECT_EQ(g.Rows().FieldByName("BARCODE")->AsString(), QStringLiteral("00000123"));
    EXPECT_EQ(g.Rows().FieldByName("LIEF_MOLK")->AsInteger(), b);
    EXPECT_EQ(g.Rows().FieldByName("MMENGE_BKZ")->AsInteger(), 8);
    EXPECT_EQ(boxes.texts.size(), 1) << "only the barcode question: " << boxes.texts.join(QLatin1Char('\n')).toStdString();
    g.close();
}

// The caller's grid with a tour sample, a laboratory sample without tour sample and a row taken
// over; the navigator moves through them.
TEST_P(SampleEditor, RowStatesDecideWhatMayBeChanged)
{
    configureKinds();  // the laboratory takes over fat, protein and cell count
    const int m = dairy(82);
    TMemData rows;
    for (const char *n : {"PROBE", "BATCHPROBE", "UERGEBNIS", "LIEF_MOLK", "MOLKEREI_ID", "FETT_BKZ", "FETT_BGR", "MMENGE", "PNR_TW"})
        rows.AddField(QString::fromLatin1(n), ftInteger);
    rows.AddField(QStringLiteral("FETT"), ftFloat);
    rows.AddField(QStringLiteral("PDATUM"), ftDate);
    rows.AddField(QStringLiteral("UDATUM"), ftDate);
    rows.Open();
    struct Row {
        QVariant probe, batch, uerg;
        bool lief, udatum, fett, marks;
    } cases[] = {
        {1, QVariant(), QVariant(), true, true, true, true},
        {QVariant(), 5, QVariant(), false, false, true, true},
        {1, 5, 9, false, false, false, false},
    };
    int nr = 0;
    for (const Row &r : cases) {
        rows.Append();
        rows.FieldByName("PROBE")->SetValue(r.probe);
        rows.FieldByName("BATCHPROBE")->SetValue(r.batch);
        rows.FieldByName("UERGEBNIS")->SetValue(r.uerg);
        rows.FieldByName("MOLKEREI_ID")->SetAsInteger(m);
        rows.FieldByName("PNR_TW")->SetAsInteger(++nr);
        rows.FieldByName("FETT")->SetAsFloat(4.1);
        rows.FieldByName("PDATUM")->SetAsDate(QDate::currentDate().addDays(-2));
        rows.Post();
    }
    rows.First();
    TourBoxes boxes;
    SeOnRows on(rows, db());
    TfmProbeBearb &e = on.e;
    // a grid without rows to edit is refused
    kvui::TkvGrid unbound;
    EXPECT_THROW(e.Open(&unbound, m), std::exception);
    e.Open(&on.grid, m);
    e.show();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Row &r = cases[i];
        if (i > 0)
            seNavigate(e, ">");
        QApplication::processEvents();
        ASSERT_EQ(seShown(e).FieldByName("PNR_TW")->AsInteger(), int(i) + 1);
        EXPECT_EQ(seWritable(e.Editor(QStringLiteral("LIEF_MOLK"))), r.lief);
        EXPECT_EQ(seWritable(e.Editor(QStringLiteral("PDATUM"))), r.lief);
        EXPECT_EQ(seWritable(e.Editor(QStringLiteral("MMENGE"))), r.lief);
        EXPECT_EQ(seWritable(e.Editor(QStringLiteral("UDATUM"))), r.udatum);
        EXPECT_EQ(seWritable(e.Editor(QStringLiteral("FETT"))), r.fett);
        EXPECT_EQ(seWritable(e.Editor(QStringLiteral("FETT_BGR"))), r.fett);
        EXPECT_EQ(seWritable(e.Editor(QStringLiteral("BARCODE"))), r.uerg.isNull());
        for (const char *mark : {"acProbe_Ruecksetzen", "acProbe_SProbe", "acProbe_Storno", "acProbe_Del", "acWert_Ruecksetzen",
                                 "acWert_SProbe", "acWert_Storno", "acWert_Del"})
            EXPECT_EQ(ChildNamed<QAction>(&e, mark)->isEnabled(), r.marks) << mark;
        if (!r.marks) {
            // the row taken over cannot even be put into editing
            try {
                seShown(e).Edit();
            } catch (const std::exception &) {
            }
            EXPECT_EQ(seShown(e).State(), dsBrowse);
            tourShot(&e, QStringLiteral("fm_ProbeBearb_uebernommen"));
        }
    }
    // a change on the second row: moving on asks, "Nein" writes it back
    seNavigate(e, "<");
    ASSERT_EQ(seShown(e).FieldByName("PNR_TW")->AsInteger(), 2);
    seShown(e).Edit();
    seShown(e).FieldByName("FETT")->SetAsFloat(3.95);
    seShown(e).FieldByName("UDATUM")->SetAsDate(QDate::currentDate().addDays(-1));
    QString question;
    OnNextModal<TfmFrage>([&question](QWidget *w) {
        auto *q = static_cast<TfmFrage *>(w);
        question = q->lFrage->text();
        q->btnNein->click();
    }, 20000);
    seNavigate(e, ">");
    EXPECT_EQ(question, QStringLiteral("Änderungen verwerfen!"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(rows.Locate("PNR_TW", 2));
    EXPECT_DOUBLE_EQ(rows.FieldByName("FETT")->AsFloat(), 3.95);
    // "P-Datum muss <= U-Datum sein!" keeps the row in editing
    seNavigate(e, "<");
    seShown(e).Edit();
    seShown(e).FieldByName("UDATUM")->SetAsDate(QDate::currentDate().addDays(-5));
    EXPECT_THROW(seShown(e).Post(), std::exception);
    EXPECT_TRUE(IsEditState(seShown(e).State()));
    seShown(e).Cancel();
    e.Unbind();
    e.close();
}

// Marks, reasons and the inhibitor's result are keys of their groups: their editors show the key
// with its text, offer the group's keys, take a short name typed and refuse a text no key has.
TEST_P(SampleEditor, KeyEditorsShowOfferAndCheckTheirGroupsKeys)
{
    const int m = dairy(85);
    TMemData rows;
    for (const char *n : {"PROBE", "MOLKEREI_ID", "PNR_TW", "P_BKZ", "FETT_BKZ", "FETT_BGR", "HEMM"})
        rows.AddField(QString::fromLatin1(n), ftInteger);
    rows.AddField(QStringLiteral("PDATUM"), ftDate);
    rows.Open();
    rows.Append();
    for (const auto &[n, v] : {std::pair{"PROBE", 1}, {"MOLKEREI_ID", m}, {"PNR_TW", 1}, {"P_BKZ", 5}, {"FETT_BKZ", 7}, {"FETT_BGR", 2}, {"HEMM", 1}})
        rows.FieldByName(QString::fromLatin1(n))->SetAsInteger(v);
    rows.FieldByName("PDATUM")->SetAsDate(QDate::currentDate().addDays(-2));
    rows.Post();
    TourBoxes boxes;
    SeOnRows on(rows, db());
    TfmProbeBearb &e = on.e;
    e.Open(&on.grid, m);
    e.show();
    QApplication::processEvents();
    const struct {
        const char *field, *text;
    } shown[] = {{"P_BKZ", "4 - Mittelwert für P-Datum"}, {"FETT_BKZ", "6 - Sonderprobe"}, {"FETT_BGR", "D - Doppelprobe"},
                 {"HEMM", "P - Hemmstoff positiv"}};
    for (const auto &c : shown)
        EXPECT_EQ(seShown(e).FieldByName(QString::fromLatin1(c.field))->DisplayText(), QString::fromUtf8(c.text)) << c.field;
    // the reason's box offers the reasons, the inhibitor's the inhibitor results
    const auto offers = [&e](const char *field, const char *text) {
        auto *box = qobject_cast<QComboBox *>(e.Editor(QString::fromLatin1(field)));
        if (!box)
            return false;
        if (auto *lookup = qobject_cast<TkvSearchLookupCombo *>(box))
            lookup->FillList();
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).contains(QString::fromUtf8(text)))
                return true;
        return false;
    };
    EXPECT_TRUE(offers("FETT_BGR", "Tour getauscht"));
    EXPECT_FALSE(offers("FETT_BGR", "Hemmstoff negativ"));
    EXPECT_TRUE(offers("HEMM", "Hemmstoff negativ"));
    // typed: a short name is taken, a text no reason has is refused and the reason kept
    seShown(e).Edit();
    TField *reason = seShown(e).FieldByName("FETT_BGR");
    reason->SetText(QStringLiteral("T"));
    EXPECT_EQ(reason->AsInteger(), 3);
    EXPECT_THROW(reason->SetText(QStringLiteral("XQ")), EDatabaseError);
    EXPECT_EQ(reason->AsInteger(), 3);
    seShown(e).Cancel();
    e.Unbind();
    e.close();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

TEST_P(SampleEditor, FFTDairiesSeeFFTInTheLactoseRow)
{
    const int plain = dairy(83);
    const int fft = dairy(84);
    // the laboratory takes over fat, protein and cell count, FFT only for the one dairy
    configureKinds();
    exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(8104,8001,4,0,0)"));
    exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(8401,%1,0)").arg(fft));
    exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(8414,8401,4,1,0)"));
    TdmProbe module(db());
    TfmProbeBearb e(db(), 5, &module);
    struct Case {
        int dairy;
        const char *label, *field;
    } cases[] = {{fft, "FFT:", "FFT"}, {plain, "Lakt.:", "LAKT"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        e.SetDairy(c.dairy);
        QWidget *lactose = ChildNamed<QWidget>(&e, "edLakt");
        EXPECT_EQ(ChildNamed<QLabel>(&e, "lLakt_FFT")->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(dynamic_cast<kvui::TkvDataAware *>(lactose)->DataField(), QString::fromLatin1(c.field));
        EXPECT_EQ(e.Editor(QString::fromLatin1(c.field)), lactose);
    }
    // the dairy's own takeover kinds decide which values are edited
    e.SetDairy(fft);
    EXPECT_TRUE(e.Editor(QStringLiteral("FETT"))->isEnabled());
    EXPECT_FALSE(e.Editor(QStringLiteral("HARN"))->isEnabled());
    EXPECT_FALSE(e.Editor(QStringLiteral("HARN_BGR"))->isEnabled());
    EXPECT_TRUE(module.IsUebernahmeArt(fft, 4));
}

// The running program: menu "Tour auswählen", the tour opened in its editor, from there the mark
// dialog and the sample editor, each grabbed and closed.
class SampleEditorEntries : public ProgramOn<SampleEditor> {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ProgramOn);
        kvToursEntries::RegisterEntries();
    }
    void TearDown() override
    {
        ProgramOn::TearDown();
    }
};

TEST_P(SampleEditorEntries, MarkDialogAndSampleEditorOpenFromTheTourEditor)
{
    const QDate d = QDate::currentDate().addDays(-3);
    const int m = dairy(85);
    supplier(m, 851);
    const QList<int> t = importTanker(QStringLiteral("SEMENU.DAT"), {makHeader(5, 1, 1, 85, d, QStringLiteral("0500")),
                                                                     makSample(851, QStringLiteral("0510"), QStringLiteral("85000001"), 40, 1000)});
    ASSERT_EQ(t.size(), 1);

    QStringList windows;
    TourBoxes boxes;
    bool sampleEditorShown = false, markDialogShown = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || qobject_cast<QMessageBox *>(modal) || modal->property("kvSeen").toBool())
            return;
        modal->setProperty("kvSeen", true);
        const QString cls = QString::fromLatin1(modal->metaObject()->className());
        windows << cls;
        kvguitest::WhenSettled(modal, [modal, cls, &sampleEditorShown, &markDialogShown] {
            if (cls == QLatin1String("TfmAusw_Tour")) {
                Click(modal, QStringLiteral("OK"));
                QTimer::singleShot(0, modal, [modal] { modal->close(); });
            } else if (cls == QLatin1String("TfmTourBearb")) {
                auto *f = static_cast<TfmTourBearb *>(modal);
                const int c = f->Grid()->Model()->ColumnOfField(QStringLiteral("LIEF_MOLK"));
                f->Grid()->View()->setCurrentIndex(f->Grid()->IndexOf(0, c));
                f->Grid()->View()->selectionModel()->select(f->Grid()->IndexOf(0, c),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
                f->Actions()->UpdateActions();
                if (f->acWert_Storno()->isEnabled())
                    f->acWert_Storno()->trigger();
                if (f->acProbe_Edit()->isEnabled())
                    f->acProbe_Edit()->trigger();
                f->SetModified(false);
                f->SetModalResult(mrCancel);
            } else if (cls == QLatin1String("TfmBKZ_setzen")) {
                markDialogShown = true;
                tourShot(modal, QStringLiteral("entry_TfmBKZ_setzen"));
                static_cast<TfmBKZ_setzen *>(modal)->btnAbbrechen->click();
            } else if (cls == QLatin1String("TfmProbeBearb")) {
                sampleEditorShown = true;
                tourShot(modal, QStringLiteral("entry_TfmProbeBearb"));
                Click(modal, QStringLiteral("Abbrechen"));
            } else {
                modal->close();
            }
        });
    });
    driver.start(20);
    TfmMain main;
    main.OnAfterCreate = nullptr;  // logged in already
    main.AfterLogin();
    QAction *a = main.Action(QStringLiteral("acAuswTour"));
    ASSERT_TRUE(a && a->isEnabled());
    a->trigger();
    QElapsedTimer wait;
    wait.start();
    while (windows.size() < 4 && wait.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    driver.stop();
    EXPECT_EQ(windows, (QStringList{QStringLiteral("TfmAusw_Tour"), QStringLiteral("TfmTourBearb"), QStringLiteral("TfmBKZ_setzen"),
                                    QStringLiteral("TfmProbeBearb")}));
    EXPECT_TRUE(markDialogShown);
    EXPECT_TRUE(sampleEditorShown);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Embedded, SampleEditor, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, SampleEditor, ::testing::Values(FbMode::Server), fbModeName);
INSTANTIATE_TEST_SUITE_P(Embedded, SampleEditorEntries, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, SampleEditorEntries, ::testing::Values(FbMode::Server), fbModeName);
