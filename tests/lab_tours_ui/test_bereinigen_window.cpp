// The clean-up dialog driven as a user would: too few days are refused on page 1, No keeps
// everything, Yes cleans up, shows the counts on page 2 and keeps the settings.
#include "foundation/ui/hvsWizard.h"
#include "lab/tours/ui/fm_TWagen_Labordaten_bereinigen.h"
#include "lab_tours/tours_db.h"
#include "platform/ui/kv_gui_test.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace kvtest;
using namespace kvguitest;

namespace {

// Answers each message box with `answer` where it has that button, else with OK.
struct BoxAnswers : kvguitest::BoxRecorder {
    // The answer starts out empty, and a test sets it to a button's caption before the click that
    // raises the question. The refusal of too few days comes while it is still unset.
    BoxAnswers() : BoxRecorder(QString()) {}
};

} // namespace

// Both tests hand the dialog a fixed today, 15.03.2026, so the dates in its texts can be written
// out here.
class BereinigenWindow : public ToursDb {};

TEST_P(BereinigenWindow, RefusesTooFewDaysAsksAndShowsWhatItDid)
{
    const int tw = twagen(QStringLiteral("TW.DAT"));
    // Three outcomes are prepared: an old tour that can go, an old one with a processed sample,
    // and one whose sample is newer than the limit of 23.02.2026 used for the clean-up.
    const int alt = tour(tw, 1), verarbeitet = tour(tw, 2), jung = tour(tw, 3);
    probe(alt, QDateTime(QDate(2026, 2, 1), QTime(6, 0)));
    probe(verarbeitet, QDateTime(QDate(2026, 2, 1), QTime(6, 0)), true);
    probe(jung, QDateTime(QDate(2026, 3, 1), QTime(6, 0)));

    BoxAnswers boxes;
    TfmTWagen_Labordaten_bereinigen f(nullptr, db(), 5, [] { return QDate(2026, 3, 15); });
    f.show();
    QApplication::processEvents();
    TField *tage = cleanUpSettings(&f).FieldByName("PROBEN_BEREINIGEN");
    EXPECT_EQ(tage->AsInteger(), 30) << "the laboratory's default";
    // The limit is today less the number of days: 15.03.2026 less 30 is 13.02.2026, and the 20
    // days set later give 23.02.2026.
    EXPECT_EQ(kvguitest::ChildNamed<QLabel>(&f, "lDatum")->text(), QStringLiteral("Tage (< 13.02.2026) sind."));

    // One day below the smallest number allowed, 14.
    tage->SetAsInteger(13);
    kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ButtonClick(1);
    QApplication::processEvents();
    EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ActivePageIndex(), 0);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Anz. Tage Tour-und Labordaten bereinigen muss >= 14 Tage sein!"));

    // The refused Next has already written the row, so it has to be put into edit state again
    // before the fields are set.
    cleanUpSettings(&f).Edit(); // as typing into the editor does
    tage->SetAsInteger(20);
    // With this choice the question speaks of tour data alone.
    cleanUpSettings(&f).FieldByName("PROBEN_BEREINIGEN_WAS")->SetAsInteger(1);
    EXPECT_EQ(kvguitest::ChildNamed<QLabel>(&f, "lDatum")->text(), QStringLiteral("Tage (< 23.02.2026) sind."));
    boxes.answer = QStringLiteral("Nein");
    kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ButtonClick(1);
    QApplication::processEvents();
    EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ActivePageIndex(), 0);
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Sollen wirklich alle Tourdaten deren Datum vor dem '23.02.2026' liegen bereinigt werden?"));
    // After No the old tour must still be there, and the wizard stays on page 1 so that the next
    // click can ask again.
    EXPECT_TRUE(exists("KV_TOUR", alt));

    boxes.answer = QStringLiteral("Ja");
    kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ButtonClick(1);
    QApplication::processEvents();
    EXPECT_EQ(kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ActivePageIndex(), 1);
    // One tour was closed and one deleted. These are the processed one, which has status 3
    // afterwards, and the old one, which is gone.
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edTour_Ende")->text(), QStringLiteral("1"));
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edTour_del")->text(), QStringLiteral("1"));
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edLab_Ende")->text(), QStringLiteral("0"));
    // A picture is saved if the environment names a directory for it; the test does not depend on
    // it.
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        f.grab().save(QDir(dir).filePath(QStringLiteral("fm_TWagen_Labordaten_bereinigen.png")));
    f.close();
    EXPECT_FALSE(exists("KV_TOUR", alt));
    EXPECT_EQ(status("KV_TOUR", verarbeitet), 3);
    EXPECT_EQ(status("KV_TOUR", jung), 0);
    // Read back from the table after the dialog has closed, so the settings must have been stored
    // for good together with the clean-up.
    EXPECT_EQ(scalar(QStringLiteral("select PROBEN_BEREINIGEN from KV_LABOR where ID=1")).toInt(), 20);
    EXPECT_EQ(scalar(QStringLiteral("select PROBEN_BEREINIGEN_WAS from KV_LABOR where ID=1")).toInt(), 1);
}

TEST_P(BereinigenWindow, ClosingWithoutACleanUpDropsTheSettings)
{
    BoxAnswers boxes;
    {
        TfmTWagen_Labordaten_bereinigen f(nullptr, db(), 5, [] { return QDate(2026, 3, 15); });
        f.show();
        // A value the dialog refuses, so no clean-up takes place before it is closed.
        cleanUpSettings(&f).FieldByName("PROBEN_BEREINIGEN")->SetAsInteger(13);
        kvguitest::ChildNamed<ThvsWizard>(&f, "Wizard")->ButtonClick(1); // refused, but the 13 was written in the dialog's transaction
        QApplication::processEvents();
        f.close();
    }
    // The dialog is destroyed at the end of the block above. The old 30 shows that its transaction
    // was not committed.
    EXPECT_EQ(scalar(QStringLiteral("select PROBEN_BEREINIGEN from KV_LABOR where ID=1")).toInt(), 30);
}

INSTANTIATE_TEST_SUITE_P(Embedded, BereinigenWindow, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, BereinigenWindow, ::testing::Values(FbMode::Server), fbModeName);
