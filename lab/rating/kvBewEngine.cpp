/*
 * Rates one membership's month from values already in memory, without touching the database.
 * Collect sorts each sample value into the mean windows and gathers the largest values; MonthRow
 * then turns those lists into means, classes and notification states. Rules compare integers
 * scaled by 10000 in TRuleValues, whose mean part MonthRow fills twice, so the order of its steps
 * matters. Positions 1 to 10 index settings and lists, while kinds index sample values and rule
 * values.
 */
#include "lab/rating/kvBewEngine.h"

#include "database/product/kvConstPWert.h"
#include "database/product/kvConstSchluessel.h"
#include "database/product/kvTools.h"
#include "lab/rating/kvProc.h"

#include <cmath>

namespace kvBewEngine {

namespace {

// Index 0 is a filler because positions start at 1. From position 7 on, position and kind differ:
// position 7 is kind 8, position 10 is kind 13.
constexpr int PosKinds[PosCount + 1] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 13};

struct TMeanSource {
    int list; // 0..3: A1..A4
    int pos;
};
// Must keep the order of TMeanColumn and MeanNames, as one column number indexes all three. The
// second number is a position, not a kind, so {0, 9} reads kind 10. Positions 8 and 10 are absent
// and therefore have no mean.
constexpr TMeanSource MeanSources[mcCount] = {
    {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 9},
    {1, 5}, {1, 6}, {1, 7},
    {2, 5}, {2, 6}, {2, 7},
    {3, 5}, {3, 6}, {3, 7},
};
const char *const MeanNames[mcCount] = {
    "MW_FETT", "MW_EIW", "MW_LAKT", "MW_FFT", "MW_ZELLEN", "MW_KEIME", "MW_GPKT", "MW_HARN",
    "MW_ZELLEN_A", "MW_KEIME_A", "MW_GPKT_A",
    "GMW_ZELLEN", "GMW_KEIME", "GMW_GPKT",
    "GMW_ZELLEN_A", "GMW_KEIME_A", "GMW_GPKT_A",
};

QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

bool compare(int op, int64_t value, int64_t limit)
{
    // Operator 0 means no condition and passes. The limit is the first operand; swapping the two
    // would reverse a greater or less comparison.
    return op == 0 || kvTools::Vergleich(op, kv::Fixed4::fromRaw(limit), kv::Fixed4::fromRaw(value));
}

// Only 2 means or; any other code, 0 included, means and.
bool combine(int how, bool a, bool b) { return how == 2 ? (a || b) : (a && b); }

double orZero(const std::optional<double> &v) { return v ? *v : 0.0; }

// Rule values of cells, germs and freezing point from six stored means.
void setRuleValues(TRuleValues &rv, const std::optional<double> &zA, const std::optional<double> &z,
                   const std::optional<double> &kA, const std::optional<double> &k, const std::optional<double> &gA,
                   const std::optional<double> &g)
{
    // Only the freezing point falls back to the longer mean when the month's own is missing; cells
    // and germs then read as 0.
    rv.AMW[5] = Round(orZero(zA) * 10000);
    rv.MMW[5] = Round(orZero(z) * 10000);
    rv.AMW[6] = Round(orZero(kA) * 10000);
    rv.MMW[6] = Round(orZero(k) * 10000);
    // a missing freezing point reads as 0, so a rule asking for a low one fails
    rv.AMW[8] = Round(orZero((!gA && g) ? g : gA) * 10000);
    rv.MMW[8] = Round(orZero(g) * 10000);
}

} // namespace

int PWertAtPos(int pos) { return pos >= 1 && pos <= PosCount ? PosKinds[pos] : 0; }

int PosOfPWert(int kind)
{
    for (int p = 1; p <= PosCount; ++p)
        if (PosKinds[p] == kind)
            return p;
    return 0;
}

bool KindHasMean(int kind)
{
    const int pos = PosOfPWert(kind);
    for (const TMeanSource &src : MeanSources)
        if (pos != 0 && src.pos == pos)
            return true;
    return false;
}

const char *MeanColumnName(int column) { return column >= 0 && column < mcCount ? MeanNames[column] : ""; }

int64_t Round(double value) { return int64_t(std::nearbyint(value)); }

// Suits values from 0 up: 2.5 gives 3, but -1.7 gives -1 because trunc cuts toward zero.
int64_t RoundHalfUp(double value) { return int64_t(std::trunc(value + 0.5)); }

void TRuleValues::Reset()
{
    AMW.fill(0);
    MMW.fill(0);
    AEW.fill(0);
    VEW.fill(0);
    // Freezing points are negative, so a start of 0 would win each std::max in Collect. The scaled
    // -1 lies below usual values and lets the real maximum through.
    AMW[8] = MMW[8] = AEW[8] = VEW[8] = -10000;
}

bool TestSKlasse(const TARecSKl &rules, const TRuleValues &rv)
{
    // Without this, an empty rule set would fall through to true and grant the class.
    if (rules.empty())
        return false;
    for (const TSKlRegel &r : rules) {
        // An Art out of range reads slot 0, which Collect and setRuleValues leave at 0, instead of
        // indexing past the arrays.
        const int k = (r.Art >= 0 && r.Art <= KindMax) ? r.Art : 0;
        const bool c1 = compare(r.AmwOp, rv.AMW[k], r.Amw);
        const bool c2 = compare(r.MmwOp, rv.MMW[k], r.Mmw);
        const bool c3 = compare(r.AewOp, rv.AEW[k], r.Aew);
        const bool c4 = compare(r.VewOp, rv.VEW[k], r.Vew);
        const bool c12 = combine(r.VerglMw, c1, c2);
        const bool c34 = combine(r.VerglEw, c3, c4);
        if (!combine(r.VerglMwEw, c12, c34))
            return false;
    }
    return true;
}

// Lets the reference confirm the class or signal a better one, never worsen it. With limits 100
// and 400, class 2 and a reference of 800000 (80), r becomes 1 and the result is 4. Class 1 with a
// reference of 3000000 gives r = 2 and stays 1.
int Bezahlungsklasse(int gt, int64_t reference, int gk1, int gk2)
{
    int r = gt;
    if (reference <= int64_t(gk2) * 10000)
        r = 2;
    if (reference <= int64_t(gk1) * 10000)
        r = 1;
    if (r > gt)
        return gt;
    if (r < gt)
        return 4;
    return r;
}

bool AnyAbove(const std::vector<double> &values, double limit)
{
    for (double v : values)
        if (v > limit)
            return true;
    return false;
}

bool MaskContains(int64_t mask, int kind) { return kind >= 0 && kind < 63 && (mask & (int64_t(1) << kind)) != 0; }

int NotifBewerten(int kind, double mean, std::optional<int> prev, const std::vector<double> &monthValues,
                  double limit, int64_t readmission)
{
    // A readmitted kind is decided by the month's single values alone; neither the mean nor the
    // previous state counts.
    if (MaskContains(readmission, kind))
        return AnyAbove(monthValues, limit) ? 14 : 13;
    const int p = prev ? kvConstSchluessel::ValidNotifizierung(*prev) : 1;
    // A mean exactly on the limit still passes and resets the chain to 1, whatever the previous
    // state was.
    if (mean <= limit)
        return 1;
    switch (p) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: case 7: case 13:
        // The mean is over the limit here. 12 needs month values that all keep the limit; an empty
        // list counts as 11.
        return (monthValues.empty() || AnyAbove(monthValues, limit)) ? 11 : 12;
    case 5: return 6;
    case 6: return 7;
    case 8: return 9;
    case 9: return 10;
    case 10: return 2;
    default: return p; // 11, 12, 14
    }
}

// Moves the state on without looking at values, for months within a stop. Unlike NotifBewerten it
// leaves 1, 10 and 13 as they are, and 4 and 7 go straight to 11.
int NotifFortschreiben(std::optional<int> prev)
{
    if (!prev)
        return 1;
    const int p = kvConstSchluessel::ValidNotifizierung(*prev);
    switch (p) {
    case 2: return 3;
    case 3: return 4;
    case 4: return 11;
    case 5: return 6;
    case 6: return 7;
    case 7: return 11;
    case 8: return 9;
    case 9: return 10;
    default: return p; // 0, 1, 10..14
    }
}

bool InLiefersperre(const QDate &month, const QDate &sperre, const QDate &freigabe, bool fromNextMonth)
{
    if (!sperre.isValid())
        return false;
    // Whole months count. A stop on 20 March with fromNextMonth starts in April; a release on 5
    // June leaves April and May stopped, but not June.
    const QDate start = fromNextMonth ? firstOfMonth(sperre).addMonths(1) : firstOfMonth(sperre);
    const QDate m = firstOfMonth(month);
    return m >= start && (!freigabe.isValid() || firstOfMonth(freigabe) > m);
}

double CalcMittelwert(int kind, const TPosSettings &s, const std::vector<double> &values, const QString &what)
{
    double m = 0;
    switch (s.Mw) {
    case 1: m = kvProc::RobusterMittelwert(values, s.MaaMax, s.MaaMin); break;
    case 2: m = kvProc::Mittelwert(values); break;
    case 3: m = kvProc::GeomMittelwert(values, QStringLiteral("%1, %2").arg(kvConstPWert::PWertText(kind, false), what)); break;
    default: m = 0; break;
    }
    const int64_t m4 = Round(m * 10000);
    return double(kvTools::RoundPWert(kind, kv::Fixed4::fromRaw(m4)).raw()) / 10000.0;
}

TCollected Collect(const std::vector<TResult> &results, const QDate &month, const TSettings &settings,
                   const QDate &r5, const QDate &r6)
{
    TCollected c;
    const QDate m1 = firstOfMonth(month);
    const QDate wEnd = m1.addMonths(1).addDays(-1);
    const QDate v1 = m1.addMonths(-1);
    const QDate v2 = m1.addDays(-1);
    std::array<bool, PosCount + 1> filled{};
    c.Ids.reserve(results.size());
    c.Masks.reserve(results.size());
    for (const TResult &r : results) {
        int64_t mask = 0;
        const QDate &p = r.PDatum;
        for (int pos = 1; pos <= PosCount; ++pos) {
            const int kind = PosKinds[pos];
            const TPosSettings &s = settings.Pos[pos];
            // Kind 9 is a finding without a mean, so it needs no averaging type, and its 0 is a
            // real value. For the other kinds 0 counts as missing.
            if (!((s.Mw > 0 || kind == 9) && s.AnzMon > 0))
                continue;
            const std::optional<double> &v = r.Values[kind];
            if (!v || (*v == 0 && kind != 9))
                continue;
            // The rating month is part of the window: 3 months for May start on 1 March. A quality
            // window of 0 months starts after wEnd and stays empty.
            const QDate s1 = m1.addMonths(-(s.AnzMon - 1));
            const QDate s3 = m1.addMonths(-(s.SklMon - 1));
            bool ok = true;
            if (kind == 5)
                ok = !r5.isValid() || r5 < p;
            else if (kind == 6)
                ok = !r6.isValid() || r6 < p;
            const bool inMonth = m1 <= p && p <= wEnd;
            if (s1 <= p && p <= wEnd && ok) {
                c.A[0][pos].push_back(*v);
                mask |= int64_t(1) << kind;
            }
            if (inMonth)
                c.HasMonthSample = true;
            // A one-month window leaves A2 empty, since A1 already holds the same samples;
            // MonthRow has to allow for that.
            if (s.AnzMon > 1 && inMonth && ok)
                c.A[1][pos].push_back(*v);
            if (s3 <= p && p <= wEnd && ok)
                c.A[2][pos].push_back(*v);
            if (s.SklMon > 1 && inMonth && ok) {
                c.A[3][pos].push_back(*v);
                c.RV.AEW[kind] = std::max(c.RV.AEW[kind], Round(*v * 10000));
            }
            if (v1 <= p && p <= v2) {
                // Adds at most one sample of the previous month per position to a short robust
                // mean. The size is the count so far, so the order of the results decides whether
                // and with which sample it is filled.
                if (s.Mw == 1 && int(c.A[0][pos].size()) < s.AnzProben && !filled[pos]) {
                    filled[pos] = true;
                    c.A[0][pos].push_back(*v);
                    mask |= int64_t(1) << kind;
                }
                c.RV.VEW[kind] = std::max(c.RV.VEW[kind], Round(*v * 10000));
            }
        }
        // Samples used in no mean are kept too, with mask 0, so Ids and Masks stay parallel.
        c.Ids.push_back(r.Id);
        c.Masks.push_back(mask);
    }
    return c;
}

TMonthRow MonthRow(TCollected &c, const TMonthInput &in)
{
    const TSettings &s = *in.Settings;
    TMonthRow row;
    for (int col = 0; col < mcCount; ++col) {
        const TMeanSource src = MeanSources[col];
        const std::vector<double> &list = c.A[src.list][src.pos];
        if (list.empty())
            continue;
        const int kind = PosKinds[src.pos];
        double m = CalcMittelwert(kind, s.Pos[src.pos], list, in.What);
        if (kind == 5 || kind == 6 || kind == 10)
            m = double(RoundHalfUp(m));
        row.Means[col] = m;
    }
    const auto &M = row.Means;
    // The quality means go in first: the payment class and the supplier rules below read them
    // before the laboratory rules get the ordinary means.
    setRuleValues(c.RV, M[mcGMW_ZELLEN_A], M[mcGMW_ZELLEN], M[mcGMW_KEIME_A], M[mcGMW_KEIME], M[mcGMW_GPKT_A],
                  M[mcGMW_GPKT]);

    // No germ mean reads as 0 and so falls into class 1 with limits from 0 up. Above GK2 both
    // classes stay empty.
    const double keime = orZero(M[mcMW_KEIME]);
    if (keime <= s.GK1)
        row.GtKlasse = 1;
    else if (keime <= s.GK2)
        row.GtKlasse = 2;
    if (row.GtKlasse)
        row.BezKlasse = Bezahlungsklasse(*row.GtKlasse, in.BesserstEwerte ? c.RV.AEW[6] : c.RV.AMW[6], s.GK1, s.GK2);

    const int hemm = PosOfPWert(9);
    const std::vector<double> &hv = c.A[1][hemm].empty() ? c.A[0][hemm] : c.A[1][hemm];
    bool positive = false;
    for (double v : hv)
        if (v == 1)
            positive = true;
    // Replaces the payment class found above, even an empty one; a positive finding of kind 9
    // blocks it.
    if (!positive && in.SupplierRules && TestSKlasse(*in.SupplierRules, c.RV))
        row.BezKlasse = 3;

    setRuleValues(c.RV, M[mcMW_ZELLEN_A], M[mcMW_ZELLEN], M[mcMW_KEIME_A], M[mcMW_KEIME], M[mcMW_GPKT_A], M[mcMW_GPKT]);
    if (!positive && in.LaborRules && TestSKlasse(*in.LaborRules, c.RV))
        row.SKlasse = 1;

    const double gz = orZero(M[mcGMW_ZELLEN]);
    if (gz > s.ZZNoti) {
        // With Besserstellung the month's own mean must exceed the limit too: limit 400, quality
        // mean 420 and month 380 give no deduction, otherwise 1.
        if (s.Pos[PosOfPWert(5)].Besserstellung)
            row.ZZAbzug = orZero(M[mcGMW_ZELLEN_A]) > s.ZZNoti ? 1 : 0;
        else
            row.ZZAbzug = 1;
    }

    // kvBewStatus::Save marks its rows with status 3; skipping them here keeps those states from
    // being overwritten unless the run is forced.
    if (in.LoadedStatus.value_or(0) != 3 || in.Force) {
        row.WriteStates = true;
        if (in.InSperre) {
            row.NZZ = NotifFortschreiben(in.PrevNZZ);
            row.NKZ = NotifFortschreiben(in.PrevNKZ);
        } else {
            row.NZZ = NotifBewerten(5, orZero(M[mcMW_ZELLEN]), in.PrevNZZ, c.A[1][PosOfPWert(5)], s.ZZNoti, in.Readmission);
            row.NKZ = NotifBewerten(6, orZero(M[mcMW_KEIME]), in.PrevNKZ, c.A[1][PosOfPWert(6)], s.KZNoti, in.Readmission);
        }
        row.BewStatus = in.Status;
    }
    return row;
}

} // namespace kvBewEngine
