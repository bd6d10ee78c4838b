// The averaging routines and the pure rating rules, with values worked out by hand.
#include "lab/rating/kvBewEngine.h"
#include "lab/rating/kvProc.h"
#include "platform/core/kv_error.h"

#include <gtest/gtest.h>

using namespace kvBewEngine;

namespace {

struct MeanCase {
    const char *name;
    std::vector<double> values;
    double lower, upper;
    double arithmetic, robust;
};

TEST(Statistics, ArithmeticAndRobustMeans)
{
    const MeanCase cases[] = {
        {"empty", {}, 0, 0, 0, 0},
        {"three values need no weighting", {1, 2, 30}, 0, 0, 11, 11},
        {"spread below the lower bound", {4.00, 4.02, 4.04, 4.06}, 0, 0, 4.03, 4.03},
        {"an outlier far away", {10, 10, 10, 10, 20}, 0, 0, 12, 10},
        {"u exactly 2 keeps, exactly 4 drops", {10, 10, 10, 11, 12}, 0, 0, 10.6, 10.25},
        {"all weights 0", {100, 200, 300, 400}, 0, 0, 250, 0},
        // lower above upper: s ends at the upper bound 0.5, so 12 (u = 4) drops and 11 (u = 2) stays
        {"lower bound above upper", {10, 10, 10, 11, 12}, 3, 0.5, 10.6, 10.25},
    };
    for (const MeanCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(kvProc::Mittelwert(c.values), c.arithmetic, 1e-12);
        EXPECT_NEAR(kvProc::RobusterMittelwert(c.values, c.upper, c.lower), c.robust, 1e-12);
    }
}

TEST(Statistics, MedianGeometricMeanAndTheCallersArrayStaysAsItWas)
{
    std::vector<double> v{4, 1, 3, 2};
    EXPECT_DOUBLE_EQ(kvProc::Median(v), 2.5);
    EXPECT_EQ(v, (std::vector<double>{4, 1, 3, 2}));
    EXPECT_DOUBLE_EQ(kvProc::Median({5, 1, 3}), 3);
    EXPECT_DOUBLE_EQ(kvProc::GeomMittelwert({}), 0);
    EXPECT_NEAR(kvProc::GeomMittelwert({2, 8}), 4, 1e-12);
    EXPECT_NEAR(kvProc::GeomMittelwert({10, 100, 1000}), 100, 1e-9);
}

TEST(Statistics, GeometricMeanOverZeroOrBelowRaisesNamingWhat)
{
    for (double bad : {0.0, -0.52}) {
        try {
            kvProc::GeomMittelwert({4, bad}, QStringLiteral("Gefrierpunkt, Lieferant 7"));
            FAIL() << "no error for " << bad;
        } catch (const kv::Exception &e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QLatin1String("Gefrierpunkt, Lieferant 7")), -1) << e.what();
        }
    }
}

TEST(Rounding, EachRuleAtATie)
{
    // plain round: halves to even
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
    EXPECT_EQ(Round(-2.5), -2);
    // RoundHalfUp: truncation of x + 0.5 (towards zero below -0.5)
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    EXPECT_EQ(RoundHalfUp(3.5), 4);
    EXPECT_EQ(RoundHalfUp(-2.5), -2);
    // RoundPWert (through CalcMittelwert): half away from zero at the kind's decimals
    TPosSettings arith;
    arith.Mw = 2;
    EXPECT_DOUBLE_EQ(CalcMittelwert(1, arith, {4.125, 4.125}, {}), 4.13);  // fat, 2 decimals
    EXPECT_DOUBLE_EQ(CalcMittelwert(5, arith, {100, 101}, {}), 101);        // cells, 0 decimals
    EXPECT_DOUBLE_EQ(CalcMittelwert(8, arith, {-0.5205, -0.5205}, {}), -0.521); // freezing point, 3
}

TEST(Rating, PositionsAndKinds)
{
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 13};
    for (int p = 1; p <= 10; ++p) {
        EXPECT_EQ(PWertAtPos(p), kinds[p]);
        EXPECT_EQ(PosOfPWert(kinds[p]), p);
    }
    EXPECT_EQ(PWertAtPos(11), 0);
    EXPECT_EQ(PosOfPWert(7), 0);
}

TEST(Rating, NotificationOfAnEvaluatedMonth)
{
    // previous state (-1: NULL) → next state, for a mean above the limit and month values above it
    // (above) or all at or below it (below); a mean at the limit gives 1 from every state
    struct Row {
        int prev, above, below;
    };
    const Row rows[] = {
        {-1, 2, 2}, {0, 0, 0}, {1, 2, 2}, {2, 3, 3}, {3, 4, 4}, {4, 11, 12}, {5, 6, 6}, {6, 7, 7}, {7, 11, 12},
        {8, 9, 9}, {9, 10, 10}, {10, 2, 2}, {11, 11, 11}, {12, 12, 12}, {13, 11, 12}, {14, 14, 14}, {15, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.prev);
        const std::optional<int> prev = r.prev < 0 ? std::nullopt : std::optional<int>(r.prev);
        EXPECT_EQ(NotifBewerten(5, 450, prev, {500, 300}, 400, 0), r.above);
        EXPECT_EQ(NotifBewerten(5, 450, prev, {400, 300}, 400, 0), r.below);
        EXPECT_EQ(NotifBewerten(5, 400, prev, {500}, 400, 0), 1);
    }
    // no month values at all: a stop without improvement
    EXPECT_EQ(NotifBewerten(6, 120, 4, {}, 100, 0), 11);
    // readmission of the kind: 13, or 14 with a single value above the limit, whatever the mean
    EXPECT_EQ(NotifBewerten(5, 100, 11, {300}, 400, int64_t(1) << 5), 13);
    EXPECT_EQ(NotifBewerten(5, 100, 11, {300, 401}, 400, int64_t(1) << 5), 14);
    EXPECT_EQ(NotifBewerten(6, 100, 11, {300, 401}, 400, int64_t(1) << 5), 1); // cells released, not germs
}

TEST(Rating, NotificationOfAMonthWithoutEvaluation)
{
    const int next[] = {0, 1, 3, 4, 11, 6, 7, 11, 9, 10, 10, 11, 12, 13, 14};
    EXPECT_EQ(NotifFortschreiben(std::nullopt), 1);
    for (int p = 0; p <= 14; ++p)
        EXPECT_EQ(NotifFortschreiben(p), next[p]) << p;
    EXPECT_EQ(NotifFortschreiben(99), 0);
}

TEST(Rating, PaymentClass)
{
    struct Case {
        int gt;
        int64_t ref;
        int expected;
    };
    // GK1 100, GK2 300 (× 10000 in the reference)
    const Case cases[] = {
        {1, 50 * 10000, 1}, {1, 500 * 10000, 1}, {2, 500 * 10000, 2}, {2, 300 * 10000, 2},
        {2, 100 * 10000, 4}, {2, 90 * 10000, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Bezahlungsklasse(c.gt, c.ref, 100, 300), c.expected) << c.gt << " " << c.ref;
}

TEST(Rating, SClassRules)
{
    TRuleValues rv;
    EXPECT_FALSE(TestSKlasse({}, rv));
    rv.AMW[6] = 90000 * 10000LL;
    TSKlRegel r;
    r.Art = 6;
    r.AmwOp = 1; // <
    r.Amw = 100000 * 10000LL;
    EXPECT_TRUE(TestSKlasse({r}, rv));
    rv.AMW[6] = 100000 * 10000LL;
    EXPECT_FALSE(TestSKlasse({r}, rv));
    // "oder" between means: one met suffices
    r.MmwOp = 4; // >
    r.Mmw = 0;
    r.VerglMw = 2;
    rv.MMW[6] = 5;
    EXPECT_TRUE(TestSKlasse({r}, rv));
    r.VerglMw = 1;
    EXPECT_FALSE(TestSKlasse({r}, rv));
    // every rule must hold
    TSKlRegel any; // no operators: always met
    EXPECT_TRUE(TestSKlasse({any}, rv));
    EXPECT_FALSE(TestSKlasse({any, r}, rv));
}

TEST(Rating, DeliveryStopAgainstTheMonth)
{
    const QDate march(2024, 3, 1);
    EXPECT_FALSE(InLiefersperre(march, {}, {}, false));
    EXPECT_TRUE(InLiefersperre(march, QDate(2024, 3, 20), {}, false));
    EXPECT_FALSE(InLiefersperre(march, QDate(2024, 3, 20), {}, true));
    EXPECT_TRUE(InLiefersperre(march, QDate(2024, 2, 20), {}, true));
    EXPECT_FALSE(InLiefersperre(march, QDate(2024, 2, 20), QDate(2024, 3, 10), true));
    EXPECT_TRUE(InLiefersperre(march, QDate(2024, 2, 20), QDate(2024, 4, 2), true));
}

// A result of the month with the given kind values.
TResult res(int id, QDate d, std::initializer_list<std::pair<int, double>> values)
{
    TResult r;
    r.Id = id;
    r.PDatum = d;
    for (auto [k, v] : values)
        r.Values[k] = v;
    return r;
}

TSettings arithmetic(int months)
{
    TSettings s;
    for (int p = 1; p <= PosCount; ++p) {
        s.Pos[p].Mw = 2;
        s.Pos[p].AnzMon = s.Pos[p].SklMon = months;
    }
    s.GK1 = 100;
    s.GK2 = 400;
    s.ZZNoti = 400;
    s.KZNoti = 100;
    return s;
}

TEST(Rating, WindowsAndMonthBoundaries)
{
    const QDate march(2024, 3, 1);
    const TSettings s = arithmetic(3);
    const std::vector<TResult> results = {
        res(1, QDate(2024, 3, 31), {{5, 300}, {1, 4.1}}), // the month's last day counts
        res(2, QDate(2024, 3, 1), {{5, 500}}),
        res(3, QDate(2024, 2, 29), {{5, 100}, {1, 0}}),   // 0 is no value
        res(4, QDate(2024, 1, 1), {{5, 200}}),
    };
    TCollected c = Collect(results, march, s);
    EXPECT_TRUE(c.HasMonthSample);
    EXPECT_EQ(c.A[0][5], (std::vector<double>{300, 500, 100, 200})); // A1: three months
    EXPECT_EQ(c.A[1][5], (std::vector<double>{300, 500}));           // A2: the month
    EXPECT_EQ(c.A[3][5], (std::vector<double>{300, 500}));           // A4
    EXPECT_EQ(c.RV.AEW[5], 500 * 10000LL);
    EXPECT_EQ(c.RV.VEW[5], 100 * 10000LL);
    EXPECT_EQ(c.Masks, (std::vector<int64_t>{(1 << 5) | (1 << 1), 1 << 5, 1 << 5, 1 << 5}));

    // months = 1: no month lists, so the _A means stay NULL
    TCollected one = Collect(results, march, arithmetic(1));
    EXPECT_EQ(one.A[0][5], (std::vector<double>{300, 500}));
    TMonthInput in;
    in.Settings = &s;
    const TSettings s1 = arithmetic(1);
    in.Settings = &s1;
    const TMonthRow row = MonthRow(one, in);
    EXPECT_EQ(row.Means[mcMW_ZELLEN], 400);
    EXPECT_FALSE(row.Means[mcMW_ZELLEN_A]);
    EXPECT_FALSE(row.Means[mcGMW_ZELLEN_A]);
    EXPECT_FALSE(row.Means[mcMW_KEIME]);
    EXPECT_EQ(row.GtKlasse, 1); // no germ mean compares as 0

    // only previous months: no month sample
    EXPECT_FALSE(Collect({results[2], results[3]}, march, s).HasMonthSample);
}

TEST(Rating, ReleaseDropsCellsAndGermsUpToItsDay)
{
    const QDate march(2024, 3, 1);
    const TSettings s = arithmetic(1);
    const std::vector<TResult> results = {
        res(1, QDate(2024, 3, 20), {{5, 300}, {6, 50}, {1, 4.0}}),
        res(2, QDate(2024, 3, 10), {{5, 900}, {6, 500}, {1, 3.0}}),
        res(3, QDate(2024, 3, 5), {{5, 800}, {6, 400}, {1, 3.5}}),
    };
    const QDate release(2024, 3, 10);
    TCollected c = Collect(results, march, s, release, release);
    EXPECT_EQ(c.A[0][5], std::vector<double>{300});
    EXPECT_EQ(c.A[0][6], std::vector<double>{50});
    EXPECT_EQ(c.A[0][1], (std::vector<double>{4.0, 3.0, 3.5}));
    EXPECT_EQ(c.Masks[1], int64_t(1) << 1);
}

TEST(Rating, RobustFillUpTakesTheNewestPreviousMonthSample)
{
    const QDate march(2024, 3, 1);
    TSettings s;
    s.Pos[1].Mw = 1;
    s.Pos[1].AnzMon = s.Pos[1].SklMon = 1;
    s.Pos[1].AnzProben = 3;
    const std::vector<TResult> results = {
        res(1, QDate(2024, 3, 20), {{1, 4.0}}),
        res(2, QDate(2024, 3, 2), {{1, 4.2}}),
        res(3, QDate(2024, 2, 25), {{1, 3.9}}),
        res(4, QDate(2024, 2, 10), {{1, 3.0}}),
    };
    TCollected c = Collect(results, march, s);
    EXPECT_EQ(c.A[0][1], (std::vector<double>{4.0, 4.2, 3.9}));
    EXPECT_EQ(c.Masks, (std::vector<int64_t>{2, 2, 2, 0}));
    TMonthInput in;
    in.Settings = &s;
    EXPECT_DOUBLE_EQ(*MonthRow(c, in).Means[mcMW_FETT], 4.03);
}

TEST(Rating, ClassesOfAMonthRow)
{
    const QDate march(2024, 3, 1);
    TSettings s = arithmetic(3);
    s.GK1 = 100;
    s.GK2 = 9999;
    // germs 150 over the window (class 2), 90 in the month: payment class 4 by the month mean
    const std::vector<TResult> results = {
        res(1, QDate(2024, 3, 20), {{6, 90}, {9, 1}}), // positive inhibitor
        res(2, QDate(2024, 2, 20), {{6, 210}}),
    };
    TCollected c = Collect(results, march, s);
    TMonthInput in;
    in.Settings = &s;
    TMonthRow row = MonthRow(c, in);
    EXPECT_EQ(row.Means[mcMW_KEIME], 150);
    EXPECT_EQ(row.GtKlasse, 2);
    EXPECT_EQ(row.BezKlasse, 4); // the inhibitor blocks only 3 and S

    // a supplier rule kind 6 AMW < 100000 with GMW_KEIME_A 90000 and no positive inhibitor: class 3
    TSKlRegel r;
    r.Art = 6;
    r.AmwOp = 1;
    r.Amw = 100000 * 10000LL;
    TARecSKl rules{r};
    s.GK1 = 0;
    s.GK2 = 100000;
    TCollected c2 = Collect({res(1, QDate(2024, 3, 20), {{6, 90000}})}, march, s);
    in.SupplierRules = &rules;
    row = MonthRow(c2, in);
    EXPECT_EQ(row.GtKlasse, 2);
    EXPECT_EQ(row.BezKlasse, 3);
    // the same rule as the laboratory's gives the S-class; a positive inhibitor blocks both
    in.LaborRules = &rules;
    EXPECT_EQ(MonthRow(c2, in).SKlasse, 1);
    TCollected c3 = Collect({res(1, QDate(2024, 3, 20), {{6, 90000}, {9, 1}})}, march, s);
    row = MonthRow(c3, in);
    EXPECT_EQ(row.BezKlasse, 2);
    EXPECT_FALSE(row.SKlasse);
}

// Every rule value of cells, germs and freezing point with its kind's value in the windows or
// missing: a missing mean reads as 0 (so a freezing point "<= -0.515" fails without one), while
// the single values of the freezing point start at -1.
TEST(Rating, SClassRuleOfEveryValueWithItsValueMissingOrPresent)
{
    const QDate march(2024, 3, 1);
    const TSettings s = arithmetic(3);
    enum Which { Amw, Mmw, Aew, Vew };
    struct Case {
        int kind;
        Which which;
        int op;
        double limit, value;
        bool present, met;
    };
    const Case cases[] = {
        {5, Amw, 5, 100, 300, true, true},        {5, Amw, 5, 100, 300, false, false},
        {5, Mmw, 5, 100, 300, true, true},        {5, Mmw, 5, 100, 300, false, false},
        {5, Aew, 5, 100, 300, true, true},        {5, Aew, 5, 100, 300, false, false},
        {5, Vew, 5, 100, 300, true, true},        {5, Vew, 5, 100, 300, false, false},
        {6, Amw, 5, 10, 50, true, true},          {6, Amw, 5, 10, 50, false, false},
        {6, Mmw, 5, 10, 50, true, true},          {6, Mmw, 5, 10, 50, false, false},
        {6, Aew, 5, 10, 50, true, true},          {6, Aew, 5, 10, 50, false, false},
        {6, Vew, 5, 10, 50, true, true},          {6, Vew, 5, 10, 50, false, false},
        {8, Amw, 2, -0.515, -0.520, true, true},  {8, Amw, 2, -0.515, -0.520, false, false},
        {8, Mmw, 2, -0.515, -0.520, true, true},  {8, Mmw, 2, -0.515, -0.520, false, false},
        {8, Aew, 2, -0.515, -0.520, true, true},  {8, Aew, 2, -0.515, -0.520, false, true},
        {8, Vew, 2, -0.515, -0.520, true, true},  {8, Vew, 2, -0.515, -0.520, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << int(c.which) << " present " << c.present);
        TSKlRegel r;
        r.Art = c.kind;
        const int64_t limit = Round(c.limit * 10000);
        switch (c.which) {
        case Amw: r.AmwOp = c.op; r.Amw = limit; break;
        case Mmw: r.MmwOp = c.op; r.Mmw = limit; break;
        case Aew: r.AewOp = c.op; r.Aew = limit; break;
        case Vew: r.VewOp = c.op; r.Vew = limit; break;
        }
        const TARecSKl rules{r};
        // the month has a fat sample in any case; the kind's value lies in the month, or in the
        // month before for the previous month's single value
        std::vector<TResult> results = {res(1, QDate(2024, 3, 10), {{1, 4.0}})};
        if (c.present)
            results.push_back(res(2, c.which == Vew ? QDate(2024, 2, 10) : QDate(2024, 3, 12), {{c.kind, c.value}}));
        TCollected col = Collect(results, march, s);
        TMonthInput in;
        in.Settings = &s;
        in.SupplierRules = &rules;
        in.LaborRules = &rules;
        const TMonthRow row = MonthRow(col, in);
        EXPECT_EQ(row.SKlasse.has_value(), c.met);
        EXPECT_EQ(row.BezKlasse, c.met ? 3 : 1);
    }
}

TEST(Rating, CellDeductionAndStatesOfARow)
{
    const QDate march(2024, 3, 1);
    TSettings s = arithmetic(3);
    const std::vector<TResult> results = {
        res(1, QDate(2024, 3, 20), {{5, 350}}),
        res(2, QDate(2024, 1, 20), {{5, 650}}),
    };
    TMonthInput in;
    in.Settings = &s;
    in.PrevNZZ = 4;
    in.Status = 2;
    {
        TCollected c = Collect(results, march, s);
        const TMonthRow row = MonthRow(c, in);
        EXPECT_EQ(row.Means[mcGMW_ZELLEN], 500);
        EXPECT_EQ(row.ZZAbzug, 1);
        EXPECT_TRUE(row.WriteStates);
        EXPECT_EQ(row.NZZ, 12); // all month values at or below 400
        EXPECT_EQ(row.BewStatus, 2);
    }
    s.Pos[5].Besserstellung = true; // the month itself is below the limit
    {
        TCollected c = Collect(results, march, s);
        EXPECT_EQ(MonthRow(c, in).ZZAbzug, 0);
    }
    in.LoadedStatus = 3;
    {
        TCollected c = Collect(results, march, s);
        EXPECT_FALSE(MonthRow(c, in).WriteStates);
        in.Force = true;
        EXPECT_TRUE(MonthRow(c, in).WriteStates);
    }
    in.InSperre = true;
    {
        TCollected c = Collect(results, march, s);
        EXPECT_EQ(MonthRow(c, in).NZZ, 11); // continued, not evaluated
    }
}

} // namespace
