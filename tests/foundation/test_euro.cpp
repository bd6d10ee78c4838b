/*
 * Checks the rounding of Fixed4 money amounts and the step from net to gross. Amounts are given as
 * raw integers in ten-thousandths, so 100000 is 10.00. Besides fixed tables, RoundCurrency is
 * compared over a range of values with literalRound, a separate calculation in 128-bit integers
 * that has room for the large intermediate products.
 */
#include "foundation/hvs_euro.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using kv::Fixed4;

Fixed4 raw(int64_t r) { return Fixed4::fromRaw(r); }

// The rounding as it was always written down, in exact 128-bit arithmetic.
int64_t literalRound(int kind, int64_t value)
{
    using i128 = __int128;
    // The factor sets the decimal places kept: three for kind 3, four for kind 4 and two for other
    // kinds.
    const i128 f = kind == 3 ? 10000000 : kind == 4 ? 100000000 : 1000000;
    // Integer division cuts toward zero, so half a unit is added with the sign of the value and
    // ties go away from zero. For kind 3 and raw 1245 this gives 1250000, then t = 125 and the
    // result 1250.
    const i128 r = value > 0 ? (i128(value) * f + 50000000) / 10000 : (i128(value) * f - 50000000) / 10000;
    const i128 t = r / 10000;
    return int64_t(t * 100000000 / f);
}

TEST(RoundCurrency, Table)
{
    // Kinds 1, 0, 5 and -1 round to two places like kind 2.
    struct { int kind; int64_t in, out; } const cases[] = {
        {2, 1250, 1300},   {2, -1250, -1300}, {2, 1249, 1200},   {2, -1249, -1200},
        {3, 1245, 1250},   {3, -1245, -1250}, {3, 1244, 1240},   {4, 1245, 1245},
        {2, 0, 0},         {3, 0, 0},         {4, 0, 0},         {1, 1250, 1300},
        {0, 1249, 1200},   {5, 50, 100},      {-1, -50, -100},   {2, 49, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hvs_euro::RoundCurrency(c.kind, raw(c.in)).raw(), c.out)
            << "kind " << c.kind << " raw " << c.in;
}

TEST(RoundCurrency, SameResultsAsTheWrittenFormula)
{
    for (int kind : {1, 2, 3, 4}) {
        // Stops at the first difference, so one error does not print thousands of lines.
        for (int64_t v = -30000; v <= 30000; ++v)
            ASSERT_EQ(hvs_euro::RoundCurrency(kind, raw(v)).raw(), literalRound(kind, v))
                << "kind " << kind << " raw " << v;
        for (int64_t v : {int64_t(123456789012345), int64_t(-987654321098765), int64_t(92233720368547)})
            EXPECT_EQ(hvs_euro::RoundCurrency(kind, raw(v)).raw(), literalRound(kind, v))
                << "kind " << kind << " raw " << v;
    }
}

TEST(RoundCurrency, LargeAmountsDoNotOverflow)
{
    // raw × 10^8 leaves int64 above about 92 million units.
    const int64_t big = std::numeric_limits<int64_t>::max() / 2;
    EXPECT_EQ(hvs_euro::RoundCurrency(4, raw(big)).raw(), big);
    EXPECT_EQ(hvs_euro::RoundCurrency(4, raw(-big)).raw(), -big);
    // Two places drop the last 49 raw units; with three places the final 5 is a tie and moves away
    // from zero.
    EXPECT_EQ(hvs_euro::RoundCurrency(2, raw(1000000000000049)).raw(), 1000000000000000);
    EXPECT_EQ(hvs_euro::RoundCurrency(3, raw(-1000000000000005)).raw(), -1000000000000010);
}

TEST(GrossFromNet, Table)
{
    // The gross is rounded to whole cents, so each expected value is a multiple of 100 raw. A
    // negative net mirrors the positive one.
    struct { int64_t net; double vat; int64_t gross; } const cases[] = {
        {100000, 19.0, 119000}, // 10.00 + 19 % = 11.90
        {100, 19.0, 100},       // 0.0119 → 0.01
        {10500, 7.0, 11200},    // 1.1235 → 1.12
        {10000, 7.0, 10700},
        {-100000, 19.0, -119000},
        {4200, 19.0, 5000},     // 0.4998 → 0.50
        {123456, 0.0, 123500},  // no VAT: still rounded to cents
        {0, 19.0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hvs_euro::GrossFromNet(raw(c.net), c.vat).raw(), c.gross) << c.net << " @ " << c.vat;
}

} // namespace
