// Every result window's field table, swept by one table: each field it declares is shown on one of
// the window's pages (an editor bound to it, or a grid column), unless the table marks it hidden
// (no editor and no grid column). A window that shows its table's fields in different modes is
// opened in each; a field counts as shown when one of its modes shows it.
#include "shell_settings/settings_db.h"

#include "database/product/kvInitialData.h"
#include "foundation_ui/layout_chooser.h"
#include "lab/results/ui/fm_ErfUErgebnis.h"
#include "lab/results/ui/fm_ErfUErgebnis_Gr.h"
#include "lab/results/ui/fm_UErgBearb.h"
#include "lab/results/ui/fm_ZuAnalyseExport_ui.h"
#include "lab/results/ui/fm_ZuAnalyseImport_ui.h"
#include "platform/ui/kv_fields_shown.h"
#include "platform/ui/kv_gui_test.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

constexpr int kTour = 9501;
constexpr int kResult = 9502;
const QDate kMarch(2024, 3, 10);

class FieldsShown : public SettingsTest {
public:
    using SettingsTest::exec;
    // A dairy with one member whose March sample of a tour has a stored result with a fat value.
    void prepare()
    {
        ASSERT_TRUE(kvInitialData::RunReorganisation(other_->db, 0).ok());
        dairy = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(501, 1, 0)"));
        member = make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, 51, 1, null, 0)").arg(dairy));
        exec(QStringLiteral("insert into KV_BARCODE(ID,NUMMER,JOB) values(%1,'40009502',0)").arg(kResult));
        exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,BARCODE,P_BKZ,P_BGR,MMENGE,JOB) values(%1,%2,'2024-03-10 06:30',%1,1,1,1200,0)")
                 .arg(kResult).arg(member));
        exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(%1,%2,'2024-03-11',1,4.1,1,1,0)")
                 .arg(kResult * 10 + 1).arg(kResult));
        exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TW51',0)").arg(kTour));
        exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(%1,%1,51,2,%2,0)").arg(kTour).arg(dairy));
        exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) "
                            "values(%1,%2,0,'2024-03-10 06:30',1,%1,1,1200,%3,0)")
                 .arg(kTour).arg(member).arg(kResult));
    }
    kv::fb::Database &db() { return dm_->db; }
    int dairy = 0;
    int member = 0;
};

using Opener = kvguitest::TFieldsWindow<FieldsShown>::TOpen;

using WindowCase = kvguitest::TFieldsWindow<FieldsShown>;

// The overview with every column the field chooser offers ticked, as a user shows them all.
std::shared_ptr<QWidget> overviewWithAllColumns(FieldsShown &t)
{
    auto f = std::make_shared<TfmErfUErgebnis>(t.db(), 1);
    f->SetLieferant(t.member);
    f->SetMonat(kMarch);
    kvguitest::Shown(f);
    // the layout of every column is not the next test's
    const auto answered = kvguitest::ChoosersAnswered(true, {QStringLiteral("Anzeige Bearbeiten - UErg")});
    kvguitest::ChildNamed<QPushButton>(f.get(), "acSetup")->click();
    QApplication::processEvents();
    return f;
}

// The editor on the prepared result, as the overview's current row hands it over.
std::shared_ptr<QWidget> editorOnResult(FieldsShown &t)
{
    struct OnRow {
        TMemData rows;
        std::unique_ptr<TfmUergBearb> editor;
    };
    auto h = std::make_shared<OnRow>();
    kvui::CreateFields({{.FieldName = "ID", .DataType = ftInteger}}, h->rows);
    h->rows.Open();
    h->rows.Append();
    h->rows.FieldByName(QStringLiteral("ID"))->SetAsInteger(kResult);
    h->rows.Post();
    h->editor = std::make_unique<TfmUergBearb>(t.db(), 1, nullptr, nullptr);
    h->editor->Init(&h->rows, t.dairy, t.member, kMarch, false);
    return kvguitest::Shown(std::shared_ptr<QWidget>(h, h->editor.get()));
}

// The group entry on the prepared tour in a mode (1 the tour's correction, 5 its inhibitor).
Opener groupEntry(int mode)
{
    return [mode](FieldsShown &t) {
        auto f = std::make_shared<TfmUErgBearb_Gr>(t.db(), 1);
        f->SetMode(mode);
        f->Laden(kTour);
        return kvguitest::Shown(f);
    };
}

const WindowCase kWindows[] = {
    {"U-Ergebnisse", overviewWithAllColumns, {&TfmcLieferantMonat::Fields, &TfmErfUErgebnis::Fields}},
    {"U-Ergebnis bearbeiten", editorOnResult, {&TfmUergBearb::Fields}},
    {.window = "Tour - Korrektur / Tour - Erfassung Hemmstoff", .open = groupEntry(1), .tables = {&TfmUErgBearb_Gr::Fields}, .reopened = {groupEntry(5)}},
    {"Export Zusatzanalysedatei",
     [](FieldsShown &t) {
         fm_ZuAnalyseExport::TProbe sample;
         sample.LIEF_MOLK = QStringLiteral("51");
         sample.PDATUM = kMarch;
         sample.BARCODE = QStringLiteral("40009502");
         auto f = std::make_shared<TfmZuAnalyseExport>(t.db(), std::vector<fm_ZuAnalyseExport::TProbe>{sample}, true);
         f->Init(1);
         return kvguitest::Shown(f);
     },
     {&TfmZuAnalyseExport::Fields}},
    {"Import Zusatzanalysedatei",
     [](FieldsShown &t) {
         auto f = std::make_shared<TfmZuAnalyseImport>(t.db(), 1, true);
         f->Init();
         return kvguitest::Shown(f);
     },
     {&TfrZuAnalyseImport::AuswahlFields}},
};

TEST_P(FieldsShown, EveryFieldOfAWindowsTableIsOnAPageOrMarkedHidden)
{
    prepare();
    kvguitest::ExpectEveryFieldShown<FieldsShown>(*this, kWindows);
    EXPECT_EQ(boxes_.shown, QStringList());
}

} // namespace

KV_FB_INSTANTIATE(FieldsShown);
