// The tour windows as the running program opens them: the program's data module on the
// database, the entry routines registered, the main window with its menu; each menu entry (and
// the window message of the supplier information) opens its window, which is grabbed and closed.
#include "database/dm/dm_DB.h"
#include "database/product/kvSchema.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "foundation/ui/HvsForm.h"
#include "foundation/kvWindowMessages.h"
#include "lab/tours/ui/kvToursEntries.h"
#include "platform/ui/kv_messages.h"
#include "shell/ui/fm_main.h"
#include "tours_ui_db.h"
#include "lab_tours_ui/tours_program.h"

#include <QAction>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace kvtest;

// Opens five windows of the tour area from the main window and checks the class of the window that
// comes up. SetUp registers the entry routines once the base fixture stands, and the test imports
// a tour for the windows to show. A modal window can hold up the call that opened it, so a timer
// looks for it, notes its class name, grabs it and closes it. The main loop triggers an entry and
// waits until the shared list of names has grown.
class TourEntries : public ProgramOn<ToursUiDb> {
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

TEST_P(TourEntries, EachWindowOpensFromTheMainWindow)
{
    const QDate d = QDate::currentDate().addDays(-3);
    const int m = dairy(55);
    supplier(m, 551);
    const QList<int> t = importTanker(QStringLiteral("MENU.DAT"), {makHeader(1, 1, 1, 55, d, QStringLiteral("0500")),
                                                                   makSample(551, QStringLiteral("0510"), QStringLiteral("70000001"), 40, 1000)});
    ASSERT_EQ(t.size(), 1);
    ASSERT_GT(scalar(QStringLiteral("select ID from KV_PROBE where TOUR=%1").arg(t[0])).toInt(), 0);

    QStringList windows;
    TourBoxes boxes;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // Message boxes are passed over here. The kvShot mark keeps later ticks from handling a
        // window again while it is still settling.
        if (!modal || !modal->isVisible() || qobject_cast<QMessageBox *>(modal) || modal->property("kvShot").toBool())
            return;
        modal->setProperty("kvShot", true);
        kvguitest::WhenSettled(modal, [modal, &windows] {
            windows << QString::fromLatin1(modal->metaObject()->className());
            tourShot(modal, QStringLiteral("entry_") + windows.last());
            modal->close();
        });
    });
    driver.start(20);
    TfmMain main;
    main.OnAfterCreate = nullptr; // logged in already
    main.AfterLogin();
    struct Entry {
        const char *action; // a menu entry, or none for the window message
        const char *window;
    } entries[] = {
        {"acAuswTour", "TfmAusw_Tour"},
        {"acTourNeue", "TfmTourNeu"},
        {nullptr, "TfmInfoTour"},
        {"acFindBarcode", "TfmFindBarcode"},
        {"acProbenBereinigen", "TfmTWagen_Labordaten_bereinigen"},
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.window);
        // Taken before the trigger, because the window may already have come and gone when
        // trigger() returns. For the first entry the count must go from 0 to 1.
        const int before = windows.size();
        if (e.action) {
            QAction *a = main.Action(QString::fromLatin1(e.action));
            ASSERT_TRUE(a && a->isEnabled());
            a->trigger();
        } else {
            kvui::PostMessage(&main, kvWindowMessages::WM_INFO_TOUR, t[0], 1);
        }
        QElapsedTimer wait;
        wait.start();
        // Handles the posted message and the timer ticks; after 20 seconds the loop gives up and
        // the assertion below reports the entry.
        while (windows.size() == before && wait.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(windows.size(), before + 1);
        EXPECT_EQ(windows.last(), QString::fromLatin1(e.window));
    }
    driver.stop();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Embedded, TourEntries, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, TourEntries, ::testing::Values(FbMode::Server), fbModeName);
