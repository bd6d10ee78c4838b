// The tour windows as the main menu opens them: the program's data module on the database, the
// entry routines registered, each window reached through the registry the menu entries and
// window messages call, grabbed and closed.
#include "database/dm/dm_DB.h"
#include "database/product/kvSchema.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "foundation/ui/HvsForm.h"
#include "foundation/kvWindowMessages.h"
#include "lab/tours/ui/lab_tours_ui.h"
#include "tours_ui_db.h"

#include <gtest/gtest.h>

using namespace kvtest;

class TourEntries : public ToursUiDb {
protected:
    void SetUp() override
    {
        ToursUiDb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kvTools::SetSettings(&ini_);
        ini_.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        dm_ = std::make_unique<TdmDB>();
        dm_->db.ConfigFile().SetOptions(cfoNotConfigFile);
        fb_->configure(dm_->db, path_);
        dm_->SetSchemaFiller(kvSchema::Fill);
        dm_->ProgramDate = kProductDate;
        ASSERT_TRUE(dm_->DataModuleCreate()) << dm_->Messages.join('\n').toStdString();
        lab_tours_ui::RegisterEntries();
    }
    void TearDown() override
    {
        kvWindowMessages::UnregisterAll();
        dm_.reset();
        kvTools::SetSettings(nullptr);
        ToursUiDb::TearDown();
    }
    TempDir home_;
    ThvsIniFile ini_{home_.file(QStringLiteral("Korvanel.ini"))};
    std::unique_ptr<TdmDB> dm_;
};


TEST_P(TourEntries, EachWindowOpensThroughItsEntry)
{
    using kvWindowMessages::TEntry;
    const QDate d = QDate::currentDate().addDays(-3);
    const int m = dairy(55);
    supplier(m, 551);
    const QList<int> t = importTanker(QStringLiteral("MENU.DAT"), {makHeader(1, 1, 1, 55, d, QStringLiteral("0500")),
                                                                   makSample(551, QStringLiteral("0510"), QStringLiteral("70000001"), 40, 1000)});
    ASSERT_EQ(t.size(), 1);
    const int p = scalar(QStringLiteral("select ID from KV_PROBE where TOUR=%1").arg(t[0])).toInt();

    QStringList windows;
    TourBoxes boxes;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || qobject_cast<QMessageBox *>(modal) || modal->property("kvShot").toBool())
            return;
        modal->setProperty("kvShot", true);
        QTimer::singleShot(100, modal, [modal, &windows] {
            windows << QString::fromLatin1(modal->metaObject()->className());
            tourShot(modal, QStringLiteral("entry_") + windows.last());
            modal->close();
        });
    });
    driver.start(20);
    struct Entry {
        TEntry entry;
        qintptr w, l;
        const char *window;
        qintptr result; // closed without OK
    } entries[] = {
        {TEntry::AuswTour, 1, 0, "TfmAusw_Tour", 0},
        {TEntry::TourNeue, 0, 0, "TfmTourNeu", 0},
        {TEntry::InfoTour, t[0], 1, "TfmInfoTour", 0},
        {TEntry::FindBarcode, p, 1, "TfmFindBarcode", 0},
        {TEntry::ProbenBereinigen, 0, 0, "TfmTWagen_Labordaten_bereinigen", mrCancel},
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.window);
        ASSERT_TRUE(kvWindowMessages::IsRegistered(e.entry));
        EXPECT_EQ(kvWindowMessages::Call(e.entry, e.w, e.l), e.result);
        ASSERT_FALSE(windows.isEmpty());
        EXPECT_EQ(windows.last(), QString::fromLatin1(e.window));
    }
    driver.stop();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Embedded, TourEntries, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, TourEntries, ::testing::Values(FbMode::Server), fbModeName);
