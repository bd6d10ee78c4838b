// The tour information window on an imported tanker file: the highlighted position, the tabs,
// and fat-free dry matter in place of lactose for a dairy that takes it over.
#include "database/product/kvConstSchluessel.h"
#include "lab/tours/ui/fm_InfoTour.h"
#include "platform/ui/kv_grid.h"
#include "tours_ui_db.h"

#include <QLineEdit>
#include <QTabBar>
#include <gtest/gtest.h>

using namespace kvtest;

// Each test of this fixture runs once per FbMode named at the end. The helpers reach the grid by
// its object name "vTour", so they see what the window shows rather than what the database holds.
class InfoTourWindow : public ToursUiDb {
protected:
    // Asks the form row by row and collects PNR_TW instead of the row index, so a test compares
    // positions as the tanker file numbers them. An empty list means that no row is highlighted.
    QList<int> highlighted(TfmInfoTour &f)
    {
        QList<int> out;
        for (int r = 0; r < kvtest::infoTourRows(&f).RecordCount(); ++r)
            if (f.Highlighted(r))
                out << kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vTour")->Model()->RowValue(r, QStringLiteral("PNR_TW")).toInt();
        return out;
    }
    bool shown(TfmInfoTour &f, const char *field)
    {
        return kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vTour")->ColumnVisible(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vTour")->Model()->ColumnOfField(QString::fromLatin1(field)));
    }
};

TEST_P(InfoTourWindow, HighlightsThePositionAndFollowsTheDairysKinds)
{
    const QDate d = QDate::currentDate().addDays(-4);
    const int m = dairy(33);
    for (int l : {301, 302, 303})
        supplier(m, l);
    const QList<int> t = importTanker(QStringLiteral("INFO.DAT"), {makHeader(3, 1, 1, 33, d, QStringLiteral("0500")),
                                                                    makSample(301, QStringLiteral("0510"), QStringLiteral("50000001"), 40, 1000),
                                                                    makSample(302, QStringLiteral("0520"), QStringLiteral("50000002"), 40, 1100),
                                                                    makSample(303, QStringLiteral("0530"), QStringLiteral("50000003"), 40, 1200)});
    // Stops here when the import yields no tour, because t[0] is read from now on.
    ASSERT_EQ(t.size(), 1);

    // the keys of marks and reasons as the reorganisation writes them
    kvtest::writeStandardKeys(db());
    TfmInfoTour f(nullptr, db());
    // The second argument is the PNR_TW to highlight, so 2 marks the second of the three samples.
    f.LoadTour(t[0], 2);
    f.show();
    QApplication::processEvents();
    ASSERT_EQ(kvtest::infoTourRows(&f).RecordCount(), 3);
    EXPECT_EQ(highlighted(f), QList<int>{2});
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edTOUR_NR")->text(), QStringLiteral("3"));
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edMOLKEREI_NR")->text(), QStringLiteral("0033 Molkerei 33"));
    EXPECT_EQ(kvguitest::ChildNamed<QLineEdit>(&f, "edPDATUM")->text(), d.toString(QStringLiteral("dd.MM.yy")));
    EXPECT_TRUE(f.Laktose());
    EXPECT_TRUE(shown(f, "LAKT"));
    EXPECT_FALSE(shown(f, "FFT"));
    tourShot(&f, QStringLiteral("fm_InfoTour"));

    // the layouts of the tabs; every value with its mark and reason, the sample's mark and reason
    ASSERT_EQ(kvguitest::ChildNamed<QTabBar>(&f, "tcTour")->count(), 3);
    EXPECT_EQ(kvguitest::ChildNamed<QPushButton>(&f, "acSetupAnzeige")->text(), QStringLiteral("Anzeige einstellen"));
    // List kinds 12, 13 and 14 belong to tabs 0, 1 and 2. Tab 0 comes last, so the loop ends on
    // the layout with both groups of columns. Tab 1, for instance, gives kind 13 with FETT visible
    // and KEIME hidden.
    struct TabCase {
        int tab, listenArt;
        bool fett, keime;
    } tabs[] = {{1, 13, true, false}, {2, 14, false, true}, {0, 12, true, true}};
    for (const TabCase &c : tabs) {
        kvguitest::ChildNamed<QTabBar>(&f, "tcTour")->setCurrentIndex(c.tab);
        EXPECT_EQ(f.ListenArt(), c.listenArt);
        EXPECT_EQ(shown(f, "FETT"), c.fett) << c.tab;
        EXPECT_EQ(shown(f, "FETT_BKZ"), c.fett) << c.tab;
        EXPECT_EQ(shown(f, "KEIME"), c.keime) << c.tab;
        EXPECT_EQ(shown(f, "COLI_BGR"), c.keime) << c.tab;
    }
    // Depends on the loop having left tab 0 selected.
    for (const char *field : {"P_BKZ", "P_BGR", "MMENGE_BKZ", "MMENGE_BGR", "PH", "BS", "STK", "CLOST", "COLI", "FFS", "CASEIN", "ZS",
                              "IBC", "FW", "TEMP"})
        EXPECT_TRUE(shown(f, field)) << field;
    // a cancelled sample says so, and why
    exec(QStringLiteral("update KV_PROBE set P_BKZ=6, P_BGR=7 where TOUR=%1 and PNR_TW=3").arg(t[0]));
    // The update went past the window, so the tour is loaded again to read it. Row 2 counts from
    // zero and is the sample with PNR_TW 3; its stored keys 6 and 7 appear as the texts "5" and
    // "L".
    f.LoadTour(t[0], 2);
    EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vTour")->Model()->RowDisplayText(2, QStringLiteral("P_BKZ")), QStringLiteral("5")) << "storniert";
    EXPECT_EQ(kvguitest::ChildNamed<kvui::TkvGrid>(&f, "vTour")->Model()->RowDisplayText(2, QStringLiteral("P_BGR")), QStringLiteral("L")) << "leere Flasche";

    // The positions run from 1 to 3, so neither 0 nor 99 matches a row and nothing may be
    // highlighted.
    for (int none : {0, 99}) {
        f.LoadTour(t[0], none);
        EXPECT_TRUE(highlighted(f).isEmpty()) << none;
    }

    // the dairy takes over fat-free dry matter (kind 4), the laboratory does not
    exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(9001,1,0)"));
    // AKTIV is 0 for address 1 and 1 for the dairy below. With the two entries contradicting each
    // other, the result shows that the dairy's own entry decides.
    exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(9101,9001,4,0,0)"));
    exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(9002,%1,0)").arg(m));
    exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(9102,9002,4,1,0)"));
    // The entries were written after the last load, so only a new load can swap LAKT for FFT.
    f.LoadTour(t[0], 1);
    EXPECT_FALSE(f.Laktose());
    EXPECT_FALSE(shown(f, "LAKT"));
    EXPECT_TRUE(shown(f, "FFT"));
}

INSTANTIATE_TEST_SUITE_P(Embedded, InfoTourWindow, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, InfoTourWindow, ::testing::Values(FbMode::Server), fbModeName);
