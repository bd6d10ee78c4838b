// The laboratory-file windows' field tables, swept by one table: each field they declare is shown
// on one of the window's pages (an editor bound to it, or a grid column), unless the table marks
// it hidden (no editor and no grid column). The lists are opened as a user shows everything they
// offer: the selection with the tanker files' details, the information with every column its
// field chooser offers ticked; the editor also with its optional parts shown, on each filter tab
// with every field of its choosers ticked.
#include "foundation/Hvs_ini.h"
#include "foundation_ui/layout_chooser.h"
#include "lab/batches/ui/fm_AuswLabBatch.h"
#include "lab/batches/ui/fm_InfoLabBatch.h"
#include "lab/batches/ui/fm_Laborwerte.h"
#include "lab_tours_ui/tours_program.h"
#include "lab_tours_ui/tours_ui_db.h"
#include "platform/ui/kv_fields_shown.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// the selection's, the editor's switches and the layouts, which the sweep chooses with every column
const char *const kLabBatchSelectionSections[] = {"Auswahl Laborbatch", "TfmAuswLabBatch_1", "TfmAuswLabBatch_Grid",
                                                  "Bearbeiten Laborbatch", "Anzeige Labardatei - Info",
                                                  "Anzeige Labardatei bearbeiten - Labordatei", "Anzeige Labordatei bearbeiten - MProbe",
                                                  "Anzeige Labordatei bearbeiten - Fehler"};

class LabBatchFieldsShown : public ProgramOn<ToursUiDb> {
public:
    // with the print lists, which the information's print menu reads
    LabBatchFieldsShown() : ProgramOn(true) {}
    // A tour of two samples and the analyser file that examined them.
    void SetUp() override
    {
        KV_SET_UP_BASE(ProgramOn);
        for (const char *s : kLabBatchSelectionSections)
            Hvs_ini::IniFile().EraseSection(QString::fromLatin1(s));
        const QDate d = QDate::currentDate().addDays(-4);
        const int m = dairy(73);
        for (int l : {731, 732})
            supplier(m, l);
        ASSERT_EQ(importTanker(QStringLiteral("SWEEPTW.DAT"), {makHeader(1, 3, 4, 73, d, QStringLiteral("0500")),
                                                               makSample(731, QStringLiteral("0510"), QStringLiteral("83000001"), 40, 1000),
                                                               makSample(732, QStringLiteral("0520"), QStringLiteral("83000002"), 40, 1200)})
                      .size(),
                  1);
        batch = importLab(QStringLiteral("SWEEPLAB.DAT"), d.addDays(1), {"83000001", "83000002"});
        ASSERT_GT(batch, 0);
    }
    void TearDown() override
    {
        for (const char *s : kLabBatchSelectionSections)
            Hvs_ini::IniFile().EraseSection(QString::fromLatin1(s));
        ProgramOn::TearDown();
    }
    kv::fb::Database &programDb() { return dm_->db; }
    int batch = 0;
};

using LabBatchWindowCase = kvguitest::TFieldsWindow<LabBatchFieldsShown>;


// The grid's "Anzeige Einstellen" answered with every field ticked.
void chooseEveryColumn(kvui::TkvGrid *grid)
{
    ASSERT_NE(grid, nullptr);
    const auto answered = kvguitest::ChoosersAnswered(true);
    bool found = false;
    for (QAction *a : grid->View()->actions())
        if (a->text() == QLatin1String("Anzeige Einstellen")) {
            found = true;
            a->trigger();
        }
    EXPECT_TRUE(found) << grid->objectName().toStdString();
    QApplication::processEvents();
}

// The batch editor on a filter tab, every field of the tab's layout and of the multiple samples
// ticked.
std::function<void(LabBatchFieldsShown &, QWidget *)> laborwerteTab(int tab)
{
    return [tab](LabBatchFieldsShown &, QWidget *w) {
        auto *f = static_cast<TfmLaborwerte *>(w);
        f->SetFilterTab(tab);
        QApplication::processEvents();
        chooseEveryColumn(f->Grid());
        chooseEveryColumn(f->findChild<kvui::TkvGrid *>(QStringLiteral("vMProbe")));
    };
}

const LabBatchWindowCase kLabBatchWindows[] = {
    {"Labordatei auswählen",
     [](LabBatchFieldsShown &t) {
         auto f = std::make_shared<TfmAuswLabBatch>(t.programDb(), false);
         f->Init(1, 0);
         kvguitest::Shown(f);
         // "Labor- und Tankwagendateien"
         f->cbEinstAnzeige()->setCurrentIndex(2);
         QApplication::processEvents();
         return f;
     },
     {&TfmAuswLabBatch::Fields}},
    {"Labordatei - Info",
     [](LabBatchFieldsShown &t) {
         auto f = std::make_shared<TfmInfoLabBatch>(nullptr, t.programDb());
         f->Load(t.batch, 1);
         kvguitest::Shown(f);
         const auto answered = kvguitest::ChoosersAnswered(true);
         f->SetupAnzeige();
         QApplication::processEvents();
         return f;
     },
     {&TfmInfoLabBatch::Fields, &TfmInfoLabBatch::Columns}},
    {"Labordatei bearbeiten",
     [](LabBatchFieldsShown &t) {
         auto f = std::make_shared<TfmLaborwerte>(nullptr, t.programDb(), 5, true);
         // the editing mode with the previous values
         f->SetMode(0);
         f->Load(t.batch, 0, true);
         kvguitest::Shown(f);
         f->ShowVorprobe(true);
         f->ShowMehrfachproben(true);
         f->ShowFehlerInfo(true);
         QApplication::processEvents();
         return f;
     },
     {},
     [](QWidget *w) {
         const TkvSampleGridSetup &s = static_cast<TfmLaborwerte *>(w)->Setup();
         return std::vector<const kvui::TkvFieldTable *>{s.KopfFields, s.Fields, s.MProbeFields};
     },
     {laborwerteTab(0), laborwerteTab(1), laborwerteTab(2)}},
};

TEST_P(LabBatchFieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    TourBoxes boxes;
    kvguitest::ExpectEveryFieldShown<LabBatchFieldsShown>(*this, kLabBatchWindows);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

} // namespace

KV_FB_INSTANTIATE(LabBatchFieldsShown);
