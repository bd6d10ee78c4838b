// Joining tour and batch samples by hand without windows: the tick rules of the assignment list
// and the one-pair choice in both directions, refused when a tour sample would carry two values
// of one kind.
#include "lab/tours/kvProbenZuordnen.h"
#include "foundation/kvException.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "tours_db.h"

#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// Rows in the four partner states (and one without barcode, so without state), all ticked.
void fillAssignRows(TMemData &m)
{
    m.AddField(QStringLiteral("LFDNR"), ftInteger);
    m.AddField(QStringLiteral("Z_Status"), ftInteger);
    m.AddField(QStringLiteral("Z_Aktiv"), ftSmallint);
    m.Open();
    const QVariant states[] = {0, 1, 2, 3, QVariant(), 1};
    int nr = 0;
    for (const QVariant &s : states) {
        m.Append();
        m.FieldByName(QStringLiteral("LFDNR"))->SetAsInteger(++nr);
        m.FieldByName(QStringLiteral("Z_Status"))->SetValue(s);
        m.FieldByName(QStringLiteral("Z_Aktiv"))->SetAsInteger(1);
        m.Post();
    }
}

QList<int> assignTicks(TMemData &m)
{
    QList<int> t;
    for (m.First(); !m.Eof(); m.Next())
        t << m.FieldByName(QStringLiteral("Z_Aktiv"))->AsInteger();
    return t;
}

} // namespace

TEST(SampleAssignmentRules, AllOnOrOffTouchesOnlyRowsThatCanBeJoined)
{
    TMemData m;
    fillAssignRows(m);
    EXPECT_EQ(kvProbenZuordnen::SetAllActive(m, false), 2);
    EXPECT_EQ(assignTicks(m), (QList<int>{1, 0, 1, 1, 1, 0})) << "only rows in state 1 lose their tick";
    EXPECT_EQ(kvProbenZuordnen::CountActive(m), 4);
    // a state-3 row unticked stays unticked when all are ticked again
    m.First();
    m.MoveBy(3);
    m.Edit();
    m.FieldByName(QStringLiteral("Z_Aktiv"))->SetAsInteger(0);
    m.Post();
    EXPECT_EQ(kvProbenZuordnen::SetAllActive(m, true), 2);
    EXPECT_EQ(assignTicks(m), (QList<int>{1, 1, 1, 0, 1, 1}));
}

TEST(SampleAssignmentRules, StateTexts)
{
    const std::pair<int, const char *> cases[] = {{0, "Barcode nicht vorhanden"},
                                                  {1, "zuordnen"},
                                                  {2, "Labordatei zugeordnet"},
                                                  {3, "anderen Labordaten zugeordnet"},
                                                  {4, ""}};
    for (const auto &[status, text] : cases)
        EXPECT_EQ(kvProbenZuordnen::ZStatusText(status), QString::fromUtf8(text)) << status;
}

class SampleChooseRules : public ToursDb {};

TEST_P(SampleChooseRules, JoinsEitherWayAndRefusesASecondValueOfAKind)
{
    const int t = tour(twagen(QStringLiteral("TW0301.DAT")), 4);
    const int bcTour = barcode(QStringLiteral("50000001"));
    const int bcBatch = barcode(QStringLiteral("50000002"));
    const int lab1 = labfile(QStringLiteral("L1.DAT"), QDate(2026, 3, 2));
    const int lab2 = labfile(QStringLiteral("L2.DAT"), QDate(2026, 3, 2));
    // tour sample P carries fat of batch sample A
    const int p = probe(t, QDateTime(QDate(2026, 3, 1), QTime(6, 0)), false, bcTour);
    const int a = batchprobe(lab1, bcTour);
    value(p, a, 1);
    // batch samples without barcode: C with fat, D with protein
    const int c = batchprobe(lab2);
    value(0, c, 1);
    const int d = batchprobe(lab2);
    value(0, d, 2);
    kv::fb::Transaction tr(db(), "test", "tr");
    try {
        kvProbenZuordnen::Choose(db(), tr, p, c, true, 7);
        ADD_FAILURE() << "fat twice was taken";
    } catch (const EkvExceptionEingabe &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Die Tourenprobe hat schon Analysewerte dieser Analysearten: Fett"));
    }
    EXPECT_EQ(kvProbenZuordnen::DoubleKinds(db(), tr, p, d), QString());
    kvProbenZuordnen::Choose(db(), tr, p, d, true, 7);
    tr.commit();
    // the tour sample's barcode went to the batch sample, its protein to the tour sample
    EXPECT_EQ(scalar(QStringLiteral("select BARCODE from KV_BATCHPROBE where ID=%1").arg(d)).toInt(), bcTour);
    EXPECT_EQ(scalar(QStringLiteral("select PROBE from KV_PROBE_AWERTE where BATCHPROBE=%1").arg(d)).toInt(), p);
    EXPECT_EQ(scalar(QStringLiteral("select JOB from KV_PROBE_AWERTE where BATCHPROBE=%1").arg(d)).toInt(), 7);
    EXPECT_TRUE(scalar(QStringLiteral("select PROBE from KV_PROBE_AWERTE where BATCHPROBE=%1").arg(c)).isNull());

    // the other way: a batch sample with barcode gives it to a tour sample without one
    const int q = probe(t, QDateTime(QDate(2026, 3, 1), QTime(7, 0)));
    const int e = batchprobe(lab2, bcBatch);
    value(0, e, 5);
    kv::fb::Transaction tr2(db(), "test", "tr2");
    kvProbenZuordnen::Choose(db(), tr2, e, q, false, 8);
    tr2.commit();
    EXPECT_EQ(scalar(QStringLiteral("select BARCODE from KV_PROBE where ID=%1").arg(q)).toInt(), bcBatch);
    EXPECT_EQ(scalar(QStringLiteral("select PROBE from KV_PROBE_AWERTE where BATCHPROBE=%1").arg(e)).toInt(), q);
    // and the same refusal from that side: q has cell counts now
    const int f = batchprobe(lab2);
    value(0, f, 5);
    kv::fb::Transaction tr3(db(), "test", "tr3");
    EXPECT_THROW(kvProbenZuordnen::Choose(db(), tr3, f, q, false, 8), EkvExceptionEingabe);
    tr3.rollback();
    EXPECT_TRUE(scalar(QStringLiteral("select PROBE from KV_PROBE_AWERTE where BATCHPROBE=%1").arg(f)).isNull());
}

INSTANTIATE_TEST_SUITE_P(Embedded, SampleChooseRules, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, SampleChooseRules, ::testing::Values(FbMode::Server), fbModeName);
