// Walking data set entries: sorting on bookmarks, group changes, sums, design-view limits.
#include "report_fixture.h"

#include <gtest/gtest.h>

using namespace reporttest;

namespace {

// Small memory tables are filled by a callback and read through a ThvsPrintDataSetItem, the way a
// report goes through its data. First takes the group and order as "data set|field" and starts the
// walk, and Next goes on until it returns false. The item moves the data set's own cursor, so walk
// can read the current record from the data set after each step. Group and total sums are asked
// from the item during or after such a walk. The table must outlive the item's use of it, so the
// tests declare it before the printer.
struct Table {
    TMemData ds;
    Table(const QString &name, int rows, const std::function<void(TDataSet &, int)> &fill)
    {
        // The name is the part before the bar in keys such as "q|G"; another name there makes the
        // key unknown.
        ds.Name = name;
        ds.AddField(QStringLiteral("G"), ftString, 10);
        ds.AddField(QStringLiteral("N"), ftInteger);
        ds.AddField(QStringLiteral("F"), ftFloat);
        ds.AddField(QStringLiteral("D"), ftDate);
        ds.Open();
        for (int k = 0; k < rows; ++k) {
            ds.Append();
            // The callback runs between Append and Post, and a field it does not set stays NULL.
            fill(ds, k);
            ds.Post();
        }
    }
};

QStringList walk(ThvsPrintDataSetItem &e, const QString &group, const QString &order, bool groupAsc = true, bool orderAsc = true)
{
    QStringList r;
    // First takes the two directions before the order field, unlike the parameters of walk, so the
    // arguments change places here.
    for (bool more = e.First(group, groupAsc, orderAsc, order); more; more = e.Next())
        r.append(e.DataSet()->FieldByName(QStringLiteral("G"))->AsString() + e.DataSet()->FieldByName(QStringLiteral("N"))->AsString());
    return r;
}

} // namespace

TEST(DataSetIteration, StableSortOnGroupAndOrder)
{
    const char *groups[] = {"b", "a", "b", "a", "c", "a"};
    const int values[] = {2, 1, 1, 1, 0, 3};
    Table t(QStringLiteral("q"), 6, [&](TDataSet &ds, int k) {
        ds.FieldByName(QStringLiteral("G"))->SetAsString(QString::fromLatin1(groups[k]));
        ds.FieldByName(QStringLiteral("N"))->SetAsInteger(values[k]);
    });
    ThvsPrint p;
    ThvsPrintDataSetItem *e = p.DataSets.Add();
    e->SetDataSet(&t.ds);
    struct Case { QString group, order; bool groupAsc, orderAsc; QStringList expected; };
    // With both directions reversed, c comes first, then b with 2 before 1, then a with 3, 1, 1.
    // Ordered by N alone, the three records with 1 keep their reading order a, b, a. A wrong data
    // set name or field gives the unsorted order, not an error.
    const Case cases[] = {
        {QString(), QString(), true, true, {"b2", "a1", "b1", "a1", "c0", "a3"}},
        {"q|G", QString(), true, true, {"a1", "a1", "a3", "b2", "b1", "c0"}},       // equal groups keep reading order
        {"q|G", "q|N", false, false, {"c0", "b2", "b1", "a3", "a1", "a1"}},
        {QString(), "q|N", true, true, {"c0", "a1", "b1", "a1", "b2", "a3"}},
        {"x|G", "q|Nix", true, true, {"b2", "a1", "b1", "a1", "c0", "a3"}},       // unknown names: not given
    };
    for (const Case &c : cases)
        EXPECT_EQ(walk(*e, c.group, c.order, c.groupAsc, c.orderAsc), c.expected) << c.group.toStdString() << c.order.toStdString();
    // After a full walk the counter stands at the number of records, and "recno" gives the same
    // number as text.
    EXPECT_EQ(e->RecordCounter, 6);
    EXPECT_EQ(e->FieldValueText(QStringLiteral("recno")), QStringLiteral("6"));
}

// Names sort as a German reader expects, not by character codes; an integer field's mean rounds
// its half to the even neighbour (0, 0, 0, 1 averages 0,25: "0,2").
TEST(DataSetIteration, GermanOrderAndHalvesToEven)
{
    // By character codes the lower-case "van Dyk" would follow "Zander" and the umlaut would come
    // last of all; here the umlaut sorts as an O and case does not count.
    const char *names[] = {"Zander", "\u00d6zdemir", "van Dyk", "Ahrens"};
    Table t(QStringLiteral("q"), 4, [&](TDataSet &ds, int k) {
        ds.FieldByName(QStringLiteral("G"))->SetAsString(QString::fromUtf8(names[k]));
        ds.FieldByName(QStringLiteral("N"))->SetAsInteger(k == 3 ? 1 : 0);
    });
    ThvsPrint p;
    ThvsPrintDataSetItem *e = p.DataSets.Add();
    e->SetDataSet(&t.ds);
    EXPECT_EQ(walk(*e, QStringLiteral("q|G"), QString()),
              (QStringList{"Ahrens1", QString::fromUtf8("\u00d6zdemir0"), "van Dyk0", "Zander0"}));
    // With no group given, the direction of the order field alone decides, so the true for the
    // group has no effect.
    EXPECT_EQ(walk(*e, QString(), QStringLiteral("q|G"), true, false),
              (QStringList{"Zander0", "van Dyk0", QString::fromUtf8("\u00d6zdemir0"), "Ahrens1"}));
    EXPECT_EQ(e->TotalSum(&t.ds, QStringLiteral("N"))->AverageText(), QStringLiteral("0,2"));
}

TEST(DataSetIteration, GroupChangesAndSums)
{
    // groups a: N 1, 2, 2 (F 0.5, 1.25, NULL); b: N 4 (F 2)
    const char *groups[] = {"a", "a", "a", "b"};
    const int ns[] = {1, 2, 2, 4};
    Table t(QStringLiteral("q"), 4, [&](TDataSet &ds, int k) {
        ds.FieldByName(QStringLiteral("G"))->SetAsString(QString::fromLatin1(groups[k]));
        ds.FieldByName(QStringLiteral("N"))->SetAsInteger(ns[k]);
        // The third record keeps F NULL, to show that it is left out of the sum and of
        // CountNotNull.
        if (k != 2)
            ds.FieldByName(QStringLiteral("F"))->SetAsFloat(k == 0 ? 0.5 : k == 1 ? 1.25 : 2);
        ds.FieldByName(QStringLiteral("D"))->SetAsDate(QDate(2026, 3, 1 + 2 * k));
    });
    t.ds.FieldByName(QStringLiteral("F"))->DisplayFormat = QStringLiteral("0.00");
    ThvsPrint p;
    ThvsPrintDataSetItem *e = p.DataSets.Add();
    e->SetDataSet(&t.ds);
    ASSERT_TRUE(e->First(QStringLiteral("q|G")));
    // The first record opens a group but closes none, so no change is reported.
    EXPECT_FALSE(e->GroupChanged);
    ASSERT_TRUE(e->Next());
    ASSERT_TRUE(e->Next());
    EXPECT_FALSE(e->GroupChanged);
    ASSERT_TRUE(e->Next());
    EXPECT_TRUE(e->GroupChanged); // b begins: a is the previous group
    EXPECT_EQ(e->PreviousGroup.Text, QStringLiteral("a"));
    EXPECT_EQ(e->PreviousGroup.Count, 3);
    // Field names are found regardless of case. By now the record of b is current, yet the group
    // sum still belongs to the closed group a: 1 + 2 + 2 = 5, and 5 / 3 gives "1,7".
    const ThvsPrintFieldSumm *n = e->GroupSum(&t.ds, QStringLiteral("n"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->SumText(), QStringLiteral("5"));
    EXPECT_EQ(n->AverageText(), QStringLiteral("1,7"));
    EXPECT_EQ(n->MinText, QStringLiteral("1"));
    EXPECT_EQ(n->MaxText, QStringLiteral("2"));
    const ThvsPrintFieldSumm *f = e->GroupSum(&t.ds, QStringLiteral("F"));
    EXPECT_EQ(f->CountNotNull, 2);
    EXPECT_EQ(f->SumText(), QStringLiteral("1,75"));
    EXPECT_FALSE(e->Next());
    EXPECT_TRUE(e->GroupChanged); // after the last record the last group can be closed
    EXPECT_EQ(e->PreviousGroup.Text, QStringLiteral("b"));
    EXPECT_EQ(e->GroupSum(&t.ds, QStringLiteral("N"))->SumText(), QStringLiteral("4"));
    const ThvsPrintFieldSumm *total = e->TotalSum(&t.ds, QStringLiteral("N"));
    EXPECT_EQ(total->SumText(), QStringLiteral("9"));
    const ThvsPrintFieldSumm *d = e->TotalSum(&t.ds, QStringLiteral("D"));
    EXPECT_EQ(d->SumText(), QString());                  // no sum of dates
    // The dates are 1, 3, 5 and 7 March, so their mean is the 4th.
    EXPECT_EQ(d->AverageText(), QStringLiteral("04.03.26")); // the mean date
    // the owner may rewrite a sum text
    p.OnRowSumEvent = [](TField *, bool detail, ThvsPrintColResult typ, const QVariant &, int count, QString &text) {
        // The finished text comes in by reference and can be replaced. The handler was set after
        // the walk and still takes effect, because the text is made when SumText is called: "9",
        // detail as 0, the kind as its number, and a count of 4.
        text = QStringLiteral("%1/%2/%3/%4").arg(text).arg(detail).arg(int(typ)).arg(count);
    };
    EXPECT_EQ(total->SumText(), QStringLiteral("9/0/4/4"));
}

TEST(DataSetIteration, NullFieldsAndDesignLimits)
{
    // N is never set, so its column is NULL throughout: the count is 0, and minimum and mean are
    // empty texts instead of zeros.
    Table t(QStringLiteral("q"), 200, [](TDataSet &ds, int k) {
        ds.FieldByName(QStringLiteral("G"))->SetAsString(QString::number(k % 7));
    });
    ThvsPrint p;
    ThvsPrintDataSetItem *e = p.DataSets.Add();
    e->SetDataSet(&t.ds);
    EXPECT_EQ(walk(*e, QStringLiteral("q|G"), QString()).size(), 200);
    const ThvsPrintFieldSumm *n = e->TotalSum(&t.ds, QStringLiteral("N"));
    EXPECT_EQ(n->CountNotNull, 0);
    EXPECT_EQ(n->MinText, QString());
    EXPECT_EQ(n->AverageText(), QString());

    ThvsPrintText selected(nullptr);
    // A selected item switches the walk to the limits of the design view: 60 records with or
    // without a group, and 10 once a master data set is given.
    p.SetSelectedItem(&selected); // the editor's live preview
    EXPECT_EQ(walk(*e, QStringLiteral("q|G"), QString()).size(), 60);
    EXPECT_EQ(walk(*e, QString(), QString()).size(), 60);
    TMemData master;
    e->SetMasterDataSet(&master);
    EXPECT_EQ(walk(*e, QStringLiteral("q|G"), QString()).size(), 10);
    // A data set cannot be the master and the item's own data at the same time; the attempt
    // throws.
    EXPECT_THROW(e->SetDataSet(&master), EhvsPrintError);
    // Cleared while the item still exists: it is declared after the printer and so is destroyed
    // before it. This also ends the design view for the last check, where a closed data set gives
    // false and no exception.
    p.SetSelectedItem(nullptr);
    t.ds.Close();
    EXPECT_FALSE(e->First());
}

// Float fields without a display format sum and average to currency text: up to four decimals,
// no trailing zeros; with a format the format rules.
TEST(DataSetIteration, SumsWithoutFormatKeepFourDecimals)
{
    // Rounding to four places is seen in 3.00004 + 1, which prints as "4" with a mean of "2". With
    // the format "0.00" the sum 4.1236 becomes "4,12" and the mean 2.0618 becomes "2,06".
    const struct {
        double a, b;
        const char *format, *sum, *average;
    } cases[] = {
        {4.1234, 0.0002, "", "4,1236", "2,0618"},
        {1.25, 0.5, "", "1,75", "0,875"},
        {3.00004, 1, "", "4", "2"},
        {0.1234, 0.1, "", "0,2234", "0,1117"},
        {4.1234, 0.0002, "0.00", "4,12", "2,06"},
    };
    for (const auto &c : cases) {
        Table t(QStringLiteral("q"), 2, [&](TDataSet &ds, int k) { ds.FieldByName(QStringLiteral("F"))->SetAsFloat(k == 0 ? c.a : c.b); });
        t.ds.FieldByName(QStringLiteral("F"))->DisplayFormat = QString::fromLatin1(c.format);
        ThvsPrint p;
        ThvsPrintDataSetItem *e = p.DataSets.Add();
        e->SetDataSet(&t.ds);
        ASSERT_TRUE(e->First(QString()));
        // The loop needs no body: the step itself is the work, and the total is asked for once
        // both records have been passed.
        while (e->Next()) {
        }
        const ThvsPrintFieldSumm *f = e->TotalSum(&t.ds, QStringLiteral("F"));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->SumText(), QString::fromLatin1(c.sum)) << c.a << " " << c.b << " " << c.format;
        EXPECT_EQ(f->AverageText(), QString::fromLatin1(c.average)) << c.a << " " << c.b << " " << c.format;
    }
}
