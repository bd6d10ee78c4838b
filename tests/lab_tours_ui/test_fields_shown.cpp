// Every tour window's field tables, swept by one table: each field a table declares is shown on one
// of the window's pages in one of its modes (an editor bound to it, or a grid column), unless the
// table marks it hidden (no editor and no grid column). The windows are walked as a user walks
// them: each mode, each wizard page reached with Next.
#include "foundation/ui/hvsWizard.h"
#include "lab/tours/ui/fm_AuswTour_Filter.h"
#include "lab/tours/ui/fm_Ausw_Tour.h"
#include "lab/tours/ui/fm_FindBarcode.h"
#include "lab/tours/ui/fm_InfoTour.h"
#include "lab/tours/ui/fm_ProbeAuswaehlen.h"
#include "lab/tours/ui/fm_ProbenZuordnen.h"
#include "lab/tours/ui/fm_TWagen_Labordaten_bereinigen.h"
#include "lab/tours/ui/fm_TourNeu.h"
#include "platform/ui/kv_fields_shown.h"
#include "tours_ui_db.h"

#include <QComboBox>
#include <functional>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// Called with the window in each state a user brings it to.
using Look = std::function<void(QWidget &)>;

class FieldsShown : public ToursUiDb {
public:
    // One tanker file of one tour with two samples and an analyser file of the first sample's
    // barcode (joined by the import) and one barcode no tour has.
    struct Scene {
        int dairy = 0, tour = 0, joined = 0, unjoined = 0, lab = 0, batchProbe = 0;
    };
    const Scene &scene()
    {
        if (scene_.tour > 0)
            return scene_;
        const QDate d = QDate::currentDate().addDays(-3);
        scene_.dairy = dairy(61);
        supplier(scene_.dairy, 611);
        supplier(scene_.dairy, 612);
        const QList<int> t = importTanker(QStringLiteral("FELD.DAT"), {makHeader(4, 1, 1, 61, d, QStringLiteral("0500")),
                                                                       makSample(611, QStringLiteral("0510"), QStringLiteral("72000001"), 40, 1000),
                                                                       makSample(612, QStringLiteral("0520"), QStringLiteral("72000002"), 40, 2000)});
        EXPECT_EQ(t.size(), 1);
        scene_.tour = t.value(0);
        scene_.lab = importLab(QStringLiteral("FELDLAB.DAT"), d.addDays(1), {"72000001", "72000009"});
        const auto sample = [this](const char *barcode) {
            return scalar(QStringLiteral("select P.ID from KV_PROBE P join KV_BARCODE B on B.ID=P.BARCODE where P.TOUR=%1 and B.NUMMER='%2'")
                              .arg(scene_.tour).arg(QLatin1String(barcode))).toInt();
        };
        scene_.joined = sample("72000001");
        scene_.unjoined = sample("72000002");
        scene_.batchProbe = scalar(QStringLiteral("select BP.ID from KV_BATCHPROBE BP join KV_BARCODE B on B.ID=BP.BARCODE "
                                                  "where BP.BATCHLAB=%1 and B.NUMMER='72000001'").arg(scene_.lab)).toInt();
        EXPECT_GT(scene_.joined, 0);
        EXPECT_GT(scene_.batchProbe, 0);
        return scene_;
    }
    // The dairy takes over fat-free dry matter, the laboratory does not.
    void takesOverFft(int dairyId)
    {
        exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(9001,1,0)"));
        exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(9101,9001,4,0,0)"));
        exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(9002,%1,0)").arg(dairyId));
        exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(9102,9002,4,1,0)"));
    }
    kv::fb::Database &database() { return db(); }

private:
    Scene scene_;
};

struct WindowCase {
    const char *window;
    // opens the window on rows prepared for it, looks at it in each mode and on each page, closes it
    std::function<void(FieldsShown &, const Look &)> walk;
    std::vector<const kvui::TkvFieldTable *> tables;
};

void show(QWidget &w, const Look &look)
{
    w.show();
    QApplication::processEvents();
    look(w);
}

void next(QWidget &w, const char *wizard, const Look &look)
{
    ThvsWizard *wz = kvguitest::ChildNamed<ThvsWizard>(&w, wizard);
    const int before = wz->ActivePageIndex();
    wz->ButtonClick(1);
    QApplication::processEvents();
    EXPECT_GT(wz->ActivePageIndex(), before) << "Next kept the page";
    look(w);
}

// The row the page's editors edit.
TDataSet &editedData(QWidget &page)
{
    for (QWidget *w : page.findChildren<QWidget *>())
        if (auto *e = dynamic_cast<kvui::TkvDataAware *>(w); e && e->DataSource() && e->DataSource()->DataSet())
            return *e->DataSource()->DataSet();
    throw std::runtime_error("the page has no editor");
}

void zuordnen(FieldsShown &t, const Look &look, bool twMode)
{
    TfmProbenZuordnen f(nullptr, t.database(), 5, nullptr);
    f.SetMode(twMode);
    f.SetTour(t.scene().tour);
    f.SetBatchLab(t.scene().lab);
    show(f, look);
    next(f, "wzLabordaten", look);
    f.close();
}

const WindowCase kWindows[] = {
    {"Tour auswählen",
     [](FieldsShown &t, const Look &look) {
         t.scene();
         TfmAusw_Tour f(nullptr, t.database(), 5);
         f.Init(1, 0);
         show(f, look);
         // the laboratory band with its view choice
         f.cbEinstAnzeige()->setCurrentIndex(1);
         look(f);
         f.cbEinstAnzeige()->setCurrentIndex(0);
         f.close();
     },
     {&TfmAusw_Tour::Fields}},
    {"Auswahl (Tourfilter)",
     [](FieldsShown &t, const Look &look) {
         TfmAuswTour_Filter f(t.database());
         show(f, look);
         f.close();
     },
     {&TfmAuswTour_Filter::Fields}},
    {"Proben zuordnen",
     [](FieldsShown &t, const Look &look) {
         zuordnen(t, look, true);
         zuordnen(t, look, false);
     },
     {&TfmProbenZuordnen::Fields, &TfmProbenZuordnen::ProbenFields}},
    {"Probe auswählen",
     [](FieldsShown &t, const Look &look) {
         {
             TfmprobeAuswaehlen f(nullptr, t.database(), 5, nullptr);
             f.Init(t.scene().unjoined, 0, true);
             show(f, look);
             f.SetBatchLab(t.scene().lab);
             next(f, "wzAuswahl", look);
             f.close();
         }
         TfmprobeAuswaehlen f(nullptr, t.database(), 6, nullptr);
         f.Init(t.scene().batchProbe, 0, false);
         show(f, look);
         next(f, "wzAuswahl", look);
         f.close();
     },
     {&TfmprobeAuswaehlen::Fields, &TfmprobeAuswaehlen::ProbenFields}},
    {"Neue Tour",
     [](FieldsShown &t, const Look &look) {
         const int lab = t.scene().lab;
         TfmTourNeu f(nullptr, t.database(), 5);
         show(f, look);
         TDataSet &setup = editedData(*kvguitest::ChildNamed<QWidget>(&f, "wpTourdaten"));
         if (!IsEditState(setup.State()))
             setup.Edit();
         setup.FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(t.scene().dairy);
         setup.FieldByName(QStringLiteral("TOUR_NR"))->SetAsInteger(9);
         setup.FieldByName(QStringLiteral("PDatum"))->SetAsDate(QDate::currentDate().addDays(-3));
         setup.FieldByName(QStringLiteral("BATCHLAB"))->SetAsInteger(lab);
         next(f, "wzTourNeu", look);
         f.close();
     },
     {&TfmTourNeu::Fields, &TfmTourNeu::ProbenFields}},
    {"Tour - Info",
     [](FieldsShown &t, const Look &look) {
         TfmInfoTour f(nullptr, t.database());
         f.LoadTour(t.scene().tour, 1);
         show(f, look);
         // fat-free dry matter in place of lactose
         t.takesOverFft(t.scene().dairy);
         f.LoadTour(t.scene().tour, 1);
         look(f);
         f.close();
     },
     {&TfmInfoTour::Fields, &TfmInfoTour::Columns}},
    {"Barcode suchen",
     [](FieldsShown &t, const Look &look) {
         TfmFindBarcode f(nullptr, t.database(), 5);
         f.Preset(t.scene().joined, 1);
         show(f, look);
         next(f, "Wizard", look);
         f.close();
     },
     {&TfmFindBarcode::Fields, &TfmFindBarcode::ResultFields}},
    {"Tour- und Labordaten bereinigen",
     [](FieldsShown &t, const Look &look) {
         TfmTWagen_Labordaten_bereinigen f(nullptr, t.database(), 5, [] { return QDate::currentDate(); });
         show(f, look);
         f.close();
     },
     {&TfmTWagen_Labordaten_bereinigen::Fields}},
};

TEST_P(FieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    TourBoxes boxes;
    for (const WindowCase &c : kWindows) {
        SCOPED_TRACE(c.window);
        // a field counts as shown when one of the looks shows it
        kvguitest::TFieldsUnshown unshown(c.tables);
        c.walk(*this, [&](QWidget &window) { unshown.Look(&window); });
        EXPECT_EQ(unshown.Missing(), "");
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
        boxes.texts.clear();
    }
}

} // namespace

KV_FB_INSTANTIATE(FieldsShown);
