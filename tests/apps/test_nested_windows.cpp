// The windows the main menu does not open itself but other windows do (the tour, batch and
// sample editors, the information and assignment windows, the supplier information, the new
// list, the layout editor and its dialogs, the preview, the result editors, the small dialogs of
// the address, user, list, tour and print windows, the dairy and supplier choosers), each built on a database with a tour
// and a laboratory batch and shown on the smallest screen: each must fit it and show a picture on
// every action of its tool bars, as the walk over the menu's windows demands. The windows that
// reach the database through the program's one data module find it opened on the same database.
#include "database/dm/ui/dm_DB_ui.h"
#include "database_dm/dm_test.h"
#include "foundation/ui/hvsCxListe.h"
#include "foundation/ui/fm_AuswDatum.h"
#include "foundation/ui/fm_Frage.h"
#include "foundation/ui/hvsListeEditor.h"
#include "lab/results/ui/fm_ErfUErgebnis_Gr.h"
#include "lab/results/ui/fm_UErgBearb.h"
#include "lab/tours/ui/fm_AuswTour_Filter.h"
#include "platform/fb/kv_fb_transaction.h"
#include "printing/lists/ui/fm_ErfListeNeu.h"
#include "printing/ui/hvsPrintEdit1.h"
#include "printing/ui/hvsPrintEdit2.h"
#include "printing/ui/hvsPrintEdit3.h"
#include "shell/addresses/ui/fm_ErfAbmeldung.h"
#include "shell/addresses/ui/fm_AuswLieferant.h"
#include "shell/addresses/ui/fm_AuswMolkerei.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"
#include "shell/addresses/ui/fm_ErfLiefersperre.h"
#include "shell/addresses/ui/fm_ErfMolkWechsel.h"
#include "shell/admin/ui/fm_DelMolkUErgebnisse.h"
#include "shell/admin/ui/fm_ErfNutzer.h"
#include "shell/month/ui/fm_AuswMonat.h"
#include "lab/batches/ui/fm_InfoLabBatch.h"
#include "lab/batches/ui/fm_Laborwerte.h"
#include "lab/rating/ui/fm_ErfBewStatus.h"
#include "lab/samples/dm_Probe.h"
#include "lab/samples/ui/fm_BKZ_setzen.h"
#include "lab/samples/ui/fm_ProbeBearb.h"
#include "lab/suppliers/ui/fm_InfoLieferant.h"
#include "lab/tours/ui/fm_FindBarcode.h"
#include "lab/tours/ui/fm_InfoTour.h"
#include "lab/tours/ui/fm_ProbeAuswaehlen.h"
#include "lab/tours/ui/fm_ProbenZuordnen.h"
#include "lab/tours/ui/fm_TourBearb.h"
#include "lab_tours_ui/tours_ui_db.h"
#include "platform/ui/kv_bilder.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "platform/ui/kv_mnemonics.h"
#include "platform/ui/kv_pages.h"
#include "printing/lists/ui/fm_NeueListe.h"
#include "printing/ui/hvsPrintEdit.h"
#include "printing/ui/hvsfrVorschau.h"
#include "shell/ui/fm_Passwort.h"

#include <QApplication>
#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace kvtest;
using namespace kvguitest;

namespace {

// The program's data module on the test's database, with the program's message boxes and list
// styles, as its start leaves them; everything is taken back at the end.
struct ProgramModule {
    DmDB dm;
    ProgramModule(const FbDatabase &fb, const QString &path) : dm(fb, path)
    {
        dm_DB_ui::InstallMessageBoxes();
        dm_DB_ui::InstallListStyles();
    }
    ~ProgramModule()
    {
        dm->DataModuleDestroy();
        TdmDB::OnSetListStyles() = {};
        hvsCxListe::SetListStyles(nullptr, nullptr);
        kvMessages::Presenter() = {};
    }
};

class NestedWindows : public ToursUiDb {};

TEST_P(NestedWindows, FitTheSmallScreenAndShowPictures)
{
    const QDate d(2026, 3, 10);
    const int m = dairy(91);
    for (int l : {911, 912})
        supplier(m, l);
    const QList<int> tours = importTanker(QStringLiteral("TW0310.DAT"),
                                          {makHeader(4, 1, 1, 91, d, QStringLiteral("0500")),
                                           makSample(911, QStringLiteral("0510"), QStringLiteral("91000001"), 40, 1000),
                                           makSample(912, QStringLiteral("0520"), QStringLiteral("91000002"), 40, 1200)});
    ASSERT_EQ(tours.size(), 1);
    const int batch = importLab(QStringLiteral("LAB0311.DAT"), d.addDays(1), {"91000001", "91000002"});
    ASSERT_GT(batch, 0);
    TourBoxes boxes;
    ProgramModule program(*fb_, path_);
    ASSERT_TRUE(program.dm->DataModuleCreate());

    // The sample editor opens on the current row of the tour editor it is called from.
    TfmTourBearb host(nullptr, db(), 5, true);
    host.Load(tours[0], 0, true);
    host.Grid()->View()->setCurrentIndex(host.Grid()->IndexOf(0, 0));
    TdmProbe sampleModule(db());
    const int sample = scalar(QStringLiteral("select min(ID) from KV_PROBE where TOUR=%1").arg(tours[0])).toInt();
    const int membership = scalar(QStringLiteral("select ID from KV_LIEF_MOLK where NUMMER=911")).toInt();
    const int list = scalar(QStringLiteral("select min(ID) from KV_LISTE")).toInt();
    kv::fb::Transaction dairyChange(db(), "test", "dairyChange");

    using Make = std::function<std::unique_ptr<QWidget>()>;
    const QList<QPair<const char *, Make>> windows{
        {"TfmTourBearb", [&]() -> std::unique_ptr<QWidget> {
             auto f = std::make_unique<TfmTourBearb>(nullptr, db(), 5, true);
             f->Load(tours[0], 0, true);
             return f;
         }},
        {"TfmLaborwerte", [&]() -> std::unique_ptr<QWidget> {
             auto f = std::make_unique<TfmLaborwerte>(nullptr, db(), 5, true);
             f->Load(batch, 0, true);
             return f;
         }},
        {"TfmProbeBearb", [&]() -> std::unique_ptr<QWidget> {
             auto f = std::make_unique<TfmProbeBearb>(db(), 5, &sampleModule);
             f->Open(host.Grid(), m);
             return f;
         }},
        {"TfmBKZ_setzen", [&]() -> std::unique_ptr<QWidget> { return std::make_unique<TfmBKZ_setzen>(db()); }},
        {"TfmInfoTour", [&]() -> std::unique_ptr<QWidget> {
             auto f = std::make_unique<TfmInfoTour>(nullptr, db());
             f->LoadTour(tours[0], 0);
             return f;
         }},
        {"TfmInfoLabBatch", [&]() -> std::unique_ptr<QWidget> {
             auto f = std::make_unique<TfmInfoLabBatch>(nullptr, db());
             f->Load(batch, 0);
             return f;
         }},
        {"TfmProbenZuordnen", [&]() -> std::unique_ptr<QWidget> {
             auto f = std::make_unique<TfmProbenZuordnen>(nullptr, db(), 5, nullptr);
             f->SetMode(true);
             f->SetTour(tours[0]);
             return f;
         }},
        {"TfmprobeAuswaehlen", [&]() -> std::unique_ptr<QWidget> {
             auto f = std::make_unique<TfmprobeAuswaehlen>(nullptr, db(), 5, nullptr);
             f->Init(sample, 0, false);
             return f;
         }},
        {"TfmFindBarcode", [&]() -> std::unique_ptr<QWidget> { return std::make_unique<TfmFindBarcode>(nullptr, db(), 5); }},
        {"TfmErfBewStatus", [&]() -> std::unique_ptr<QWidget> { return std::make_unique<TfmErfBewStatus>(db()); }},
        {"TfmInfoLieferant", [&]() -> std::unique_ptr<QWidget> {
             auto f = std::make_unique<TfmInfoLieferant>();
             f->Init(membership, d);
             return f;
         }},
        {"TfmNeueListe", [&]() -> std::unique_ptr<QWidget> {
             auto f = std::make_unique<TfmNeueListe>();
             f->SetSlot(1);
             f->ListeID = list;
             return f;
         }},
        {"TfmPasswort", []() -> std::unique_ptr<QWidget> { return std::make_unique<TfmPasswort>(); }},
        {"ThvsPrintEditor", []() -> std::unique_ptr<QWidget> { return std::make_unique<ThvsPrintEditor>(); }},
        {"TfrVorschau", []() -> std::unique_ptr<QWidget> { return std::make_unique<TfrVorschau>(); }},
        // the windows of other windows' buttons: a new address's number, a new user, a new list,
        // a supplier's leave, delivery block and change of dairy, a day, a tour filter, a month,
        // a question, the layout editor's text, pen and grid, a list's fields, the result
        // editors, the dairy results' deletion, the dairy and supplier choosers
        {"TfmErfAdresseNeu", []() -> std::unique_ptr<QWidget> { return std::make_unique<TfmErfAdresseNeu>(); }},
        {"TfmErfNutzerNeu", []() -> std::unique_ptr<QWidget> { return std::make_unique<TfmErfNutzerNeu>(); }},
        {"TfmErfListeNeu", []() -> std::unique_ptr<QWidget> { return std::make_unique<TfmErfListeNeu>(); }},
        {"TfmErfAbmeldung", []() -> std::unique_ptr<QWidget> { return std::make_unique<TfmErfAbmeldung>(); }},
        {"TfmErfLiefersperre", [&]() -> std::unique_ptr<QWidget> { return std::make_unique<TfmErfLiefersperre>(db()); }},
        {"TfmErfMolkWechsel", [&]() -> std::unique_ptr<QWidget> {
             auto f = std::make_unique<TfmErfMolkWechsel>(dairyChange);
             f->Load(membership);
             return f;
         }},
        {"TfmAuswDatum", []() -> std::unique_ptr<QWidget> { return std::make_unique<TfmAuswDatum>(); }},
        {"TfmAuswTour_Filter", [&]() -> std::unique_ptr<QWidget> { return std::make_unique<TfmAuswTour_Filter>(db()); }},
        {"TfmAusw_Monat", []() -> std::unique_ptr<QWidget> { return std::make_unique<TfmAusw_Monat>(); }},
        {"TfmFrage", []() -> std::unique_ptr<QWidget> { return std::make_unique<TfmFrage>(); }},
        {"TfmHvsDruckMemoEdit", []() -> std::unique_ptr<QWidget> { return std::make_unique<TfmHvsDruckMemoEdit>(); }},
        {"TfmHvsDruckPenEdit", []() -> std::unique_ptr<QWidget> { return std::make_unique<TfmHvsDruckPenEdit>(); }},
        {"TfmEditGrid", []() -> std::unique_ptr<QWidget> { return std::make_unique<TfmEditGrid>(); }},
        {"TfmListeAuswahlFelder", []() -> std::unique_ptr<QWidget> {
             return std::make_unique<TfmListeAuswahlFelder>(QStringList{QStringLiteral("Fett"), QStringLiteral("Eiweiß")},
                                                            QStringList{QStringLiteral("Fett")});
         }},
        {"TfmUErgBearb_Gr", [&]() -> std::unique_ptr<QWidget> { return std::make_unique<TfmUErgBearb_Gr>(db(), 5); }},
        {"TfmUergBearb", [&]() -> std::unique_ptr<QWidget> { return std::make_unique<TfmUergBearb>(db(), 5, &sampleModule); }},
        {"TfmDelMolkUErgebnisse", [&]() -> std::unique_ptr<QWidget> { return std::make_unique<TfmDelMolkUErgebnisse>(db()); }},
        {"TfmAuswMolkerei", [&]() -> std::unique_ptr<QWidget> { return std::make_unique<TfmAuswMolkerei>(db()); }},
        {"TfmAuswLieferant", [&]() -> std::unique_ptr<QWidget> {
             auto f = std::make_unique<TfmAuswLieferant>(db());
             f->Init(m);
             return f;
         }},
    };
    for (const auto &[name, make] : windows) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> w = make();
        ASSERT_EQ(QString::fromLatin1(w->metaObject()->className()), QLatin1String(name));
        w->show();
        w->resize(w->size().boundedTo(kSmallScreen));
        QApplication::processEvents();
        EXPECT_EQ(TooBigForSmallScreen(w.get()), QString());
        const QStringList without = kvui::ActionsWithoutBild(w.get());
        EXPECT_TRUE(without.isEmpty()) << without.join(QLatin1Char('\n')).toStdString();
        const QStringList clashes = kvui::AccessKeyClashes(w.get());
        EXPECT_TRUE(clashes.isEmpty()) << clashes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(kvui::PagesNotOfTheKit(w.get()), QStringList());
        // a value shown read-only is never cut: nobody can scroll it
        for (QLineEdit *e : w->findChildren<QLineEdit *>())
            if (e->isVisible() && e->isReadOnly() && !e->text().isEmpty()) {
                EXPECT_GE(e->contentsRect().width(), e->fontMetrics().horizontalAdvance(e->text()))
                    << e->objectName().toStdString() << ": " << e->text().toStdString();
            }
        tourShot(w.get(), QStringLiteral("nested_%1").arg(QLatin1String(name)));
        if (auto *f = qobject_cast<TfmProbeBearb *>(w.get()))
            f->Unbind();
        w->hide();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, NestedWindows, ::testing::Values(FbMode::Embedded), fbModeName);

} // namespace
