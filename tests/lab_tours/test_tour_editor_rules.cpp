// The tour editor's rules without a window: footer means from integer sums (rounding, negative
// freezing points, empty kinds, subtracting a row without its milk quantity), the sampling-day
// text and the sample filter tabs.
#include "lab/samples/dm_Probe.h"
#include "lab/samples/kvSampleSums.h"
#include "lab/samples/kvTourText.h"
#include "lab/tours/kvTourBearb.h"
#include "platform/data/kv_memdata.h"

#include <gtest/gtest.h>

namespace {

struct TourSumRow {
    QVariant Fett, Gpkt, MMenge, VFett;
};

void fillTourSumTable(TMemData &t, const QList<TourSumRow> &rows)
{
    t.AddField(QStringLiteral("FETT"), ftFixed);
    t.AddField(QStringLiteral("VFETT"), ftFixed);
    t.AddField(QStringLiteral("GPKT"), ftFixed);
    t.AddField(QStringLiteral("MMENGE"), ftFixed);
    t.AddField(QStringLiteral("ZELLEN"), ftInteger);
    t.Open();
    for (const TourSumRow &r : rows) {
        t.Append();
        t.FieldByName(QStringLiteral("FETT"))->SetValue(r.Fett);
        t.FieldByName(QStringLiteral("VFETT"))->SetValue(r.VFett);
        t.FieldByName(QStringLiteral("GPKT"))->SetValue(r.Gpkt);
        t.FieldByName(QStringLiteral("MMENGE"))->SetValue(r.MMenge);
        t.Post();
    }
}

} // namespace

TEST(TourEditorRules, FooterMeansComeFromIntegerSums)
{
    TMemData t;
    fillTourSumTable(t, {{4.1, -0.52, 1200.5, 3.9}, {3.85, -0.451, QVariant(), QVariant()}, {QVariant(), QVariant(), 800.0, 4.0}});
    TkvSampleSums sums;
    for (t.First(); !t.Eof(); t.Next())
        sums.AddRow(t, 1);
    struct Case {
        int Kind;
        bool Pre;
        qint64 Count, Sum;
        QString Text;
    };
    const Case cases[] = {
        {1, false, 2, 79500, QStringLiteral("3,98")},     // 3.975 rounds up
        {1, true, 2, 79000, QStringLiteral("3,95")},
        {8, false, 2, -9710, QStringLiteral("-0,486")},   // -0.4855 away from zero
        {23, false, 2, 20005000, QStringLiteral("1.000,3")},
        {5, false, 0, 0, QString()},                       // no value: empty, not 0
        {2, true, 0, 0, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Kind);
        EXPECT_EQ(sums.Count(c.Kind, c.Pre), c.Count);
        EXPECT_EQ(sums.Sum(c.Kind, c.Pre), c.Sum);
        EXPECT_EQ(sums.MeanText(c.Kind, c.Pre), c.Text);
    }
    // an unbound row leaves the sums, its milk quantity stays
    t.First();
    sums.AddRow(t, -1, TkvSampleSums::Values | TkvSampleSums::PreValues);
    EXPECT_EQ(sums.MeanText(1, false), QStringLiteral("3,85"));
    EXPECT_EQ(sums.Count(23, false), 2);
}

// The tour's footer rounds a half ten-thousandth as the batch editor and the printed lists do: to
// the even neighbour, so that the same samples show the same mean in all three.
TEST(TourEditorRules, FooterMeanHalvesGoToTheEvenNeighbour)
{
    TMemData t;
    fillTourSumTable(t, {{QVariant(), -0.0524, QVariant(), QVariant()}, {QVariant(), -0.0525, QVariant(), QVariant()}});
    TkvSampleSums sums;
    for (t.First(); !t.Eof(); t.Next())
        sums.AddRow(t, 1);
    ASSERT_EQ(sums.Sum(8, false), -1049);
    EXPECT_EQ(sums.MeanText(8, false), QStringLiteral("-0,052")); // -524.5 goes to -524, not -525
}

TEST(TourEditorRules, SamplingDayTextAndFilterTabs)
{
    EXPECT_EQ(kvTourText::PDatumText(QVariant(), QVariant()), QString());
    EXPECT_EQ(kvTourText::PDatumText(QDateTime(QDate(2026, 3, 2), QTime(6, 0)), QDateTime(QDate(2026, 3, 2), QTime(9, 0))),
              QStringLiteral("02.03.26"));
    EXPECT_EQ(kvTourText::PDatumText(QDate(2026, 3, 2), QDate(2026, 3, 3)), QStringLiteral("02.03.26 - 03.03.26"));

    TMemData t;
    for (const char *f : {"MPROBE", "FEHLER", "LIEFERANT", "BARCODE_KZEIT"})
        t.AddField(QString::fromLatin1(f), ftInteger);
    t.Open();
    struct Row {
        QVariant MProbe, Fehler, Lieferant, KZeit;
        bool Tab1, Tab2;
    };
    const Row rows[] = {
        {0, 0, 17, 0, false, false},
        {1, 0, 17, 0, true, false},
        {0, 1, 17, 0, false, false},          // state bit 1 alone is no fault
        {0, 2, 17, 0, false, true},
        {0, QVariant(), 0, 0, false, true},   // unknown supplier with bits 0
        {0, 0, 17, 1, false, true},           // duplicate barcode
    };
    for (const Row &r : rows) {
        t.Append();
        t.FieldByName(QStringLiteral("MPROBE"))->SetValue(r.MProbe);
        t.FieldByName(QStringLiteral("FEHLER"))->SetValue(r.Fehler);
        t.FieldByName(QStringLiteral("LIEFERANT"))->SetValue(r.Lieferant);
        t.FieldByName(QStringLiteral("BARCODE_KZEIT"))->SetValue(r.KZeit);
        EXPECT_TRUE(dm_Probe::FilterAccepts(0, t));
        EXPECT_EQ(dm_Probe::FilterAccepts(1, t), r.Tab1);
        EXPECT_EQ(dm_Probe::FilterAccepts(2, t), r.Tab2);
        t.Post();
    }
}
