// The sample windows' field tables, swept by one table: each field a window declares is shown on
// one of its pages (an editor bound to it, or a grid column), unless the table marks it hidden (no
// editor and no grid column). A window with a second mode (the sample editor for a dairy taking
// over FFT instead of lactose) shows a field in either. The sample grid's tables are the ones the
// tour editor sets; it is opened with its pre-sample columns and its multiple samples shown.
#include "lab/samples/dm_Probe.h"
#include "lab/samples/ui/fm_BKZ_setzen.h"
#include "lab/samples/ui/fm_ProbeBearb.h"
#include "lab/tours/ui/fm_TourBearb.h"
#include "lab_tours_ui/tours_ui_db.h"
#include "platform/ui/kv_fields_shown.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

class FieldsShown : public ToursUiDb {
public:
    using ToursUiDb::db;
    // A tour imported from a tanker file with two samples of one dairy (once); its id.
    int tour()
    {
        if (tour_ > 0)
            return tour_;
        const QDate d = QDate::currentDate().addDays(-3);
        dairy_ = dairy(91);
        supplier(dairy_, 911);
        supplier(dairy_, 912);
        const QList<int> t = importTanker(QStringLiteral("FIELDS.DAT"), {makHeader(5, 1, 1, 91, d, QStringLiteral("0500")),
                                                                         makSample(911, QStringLiteral("0510"), QStringLiteral("91000001"), 40, 1000),
                                                                         makSample(912, QStringLiteral("0520"), QStringLiteral("91000002"), 41, 800)});
        EXPECT_EQ(t.size(), 1);
        tour_ = t.value(0);
        return tour_;
    }
    // The tour editor on the tour, with every optional part of its grid shown.
    std::unique_ptr<TfmTourBearb> tourEditor()
    {
        auto f = std::make_unique<TfmTourBearb>(nullptr, db(), 5, true);
        f->Load(tour(), 0, true);
        f->show();
        f->SetFilterTab(0);
        f->SetLayoutTab(0);
        f->ShowVorprobe(true);
        f->ShowMehrfachproben(true);
        f->ShowFehlerInfo(true);
        QApplication::processEvents();
        return f;
    }
    // A dairy whose laboratory takes over FFT instead of lactose (once).
    int fftDairy()
    {
        if (fftDairy_ > 0)
            return fftDairy_;
        configureKinds();
        const int d = dairy(92);
        exec(QStringLiteral("update or insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(8104,8001,4,0,0) matching(ID)"));
        exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(9201,%1,0)").arg(d));
        exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(9214,9201,4,1,0)"));
        fftDairy_ = d;
        return d;
    }
    int dairy_ = 0;
    int tour_ = 0;
    int fftDairy_ = 0;
};

// The sample editor over the tour editor's first row; the tour editor lives as long as it.
struct SampleEditorOnTour {
    explicit SampleEditorOnTour(FieldsShown &t) : fft(t.fftDairy()), tours(t.tourEditor()), module(t.db()), editor(t.db(), 5, &module)
    {
        editor.Open(tours->Grid(), t.dairy_);
        editor.show();
        QApplication::processEvents();
    }
    ~SampleEditorOnTour() { editor.Unbind(); }
    int fft; // made before the module, which reads the dairies' settings once
    std::unique_ptr<TfmTourBearb> tours;
    TdmProbe module;
    TfmProbeBearb editor;
};

using FieldsWindowCase = kvguitest::TFieldsWindow<FieldsShown>;

const FieldsWindowCase kFieldsWindows[] = {
    // a value's mark: its value shows beside the mark and reason
    {"Bearbeitungskennzeichen setzen",
     [](FieldsShown &t) {
         auto f = std::make_shared<TfmBKZ_setzen>(t.db());
         TAWertKZRec fat;
         fat.PWert = 1;
         fat.Wert = QStringLiteral("4,10");
         f->SetRec(fat);
         return kvguitest::Shown(f);
     },
     {&TfmBKZ_setzen::Fields}},
    {"Probe bearbeiten",
     [](FieldsShown &t) -> std::shared_ptr<QWidget> {
         auto on = std::make_shared<SampleEditorOnTour>(t);
         return {on, &on->editor};
     },
     {&TfmProbeBearb::Fields},
     nullptr,
     // the other mode: a dairy that takes over fat-free dry matter
     {[](FieldsShown &t, QWidget *w) { static_cast<TfmProbeBearb *>(w)->SetDairy(t.fftDairy()); }}},
    {"Tour bearbeiten", [](FieldsShown &t) -> std::shared_ptr<QWidget> { return t.tourEditor(); },
     {},
     [](QWidget *w) {
         const TkvSampleGridSetup &s = static_cast<TkvSampleGridForm *>(w)->Setup();
         return std::vector<const kvui::TkvFieldTable *>{s.KopfFields, s.Fields, s.MProbeFields};
     }},
};

TEST_P(FieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    TourBoxes boxes;
    kvguitest::ExpectEveryFieldShown<FieldsShown>(*this, kFieldsWindows);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Embedded, FieldsShown, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, FieldsShown, ::testing::Values(FbMode::Server), fbModeName);
