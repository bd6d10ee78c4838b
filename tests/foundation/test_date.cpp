/*
 * Checks the calendar functions of Hvs_date and the build date of DatumMake against fixed tables
 * of inputs and expected results. ymd builds the dates and show prints them when a row fails. The
 * reference day is passed in as a fixed value, so results don't depend on when the tests run; just
 * the default-day test and the build-date test read the clock. Tests that switch the date format
 * use the DateSettings fixture, because the format settings are shared by the whole process and
 * have to be put back afterwards.
 */
#include "foundation/DatumMake.h"
#include "foundation/Hvs_date.h"

#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"

#include "kv_build_info.h"

#include <gtest/gtest.h>

namespace {

using kv::TDateTime;

// Hour and minute default to midnight, which the tests of inclusive upper bounds depend on.
TDateTime ymd(int y, int m, int d, int hh = 0, int mm = 0) { return TDateTime::encode(y, m, d, hh, mm); }

// In this format string mm is the month and nn the minute.
std::string show(TDateTime d) { return kv::FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), d).toStdString(); }

TEST(DateInRange, BoundsIncludedWithTimeOfDay)
{
    EXPECT_TRUE(Hvs_date::DateInRange(ymd(2026, 5, 1), ymd(2026, 5, 1), ymd(2026, 5, 31)));
    EXPECT_TRUE(Hvs_date::DateInRange(ymd(2026, 5, 31), ymd(2026, 5, 1), ymd(2026, 5, 31)));
    // The bounds are points in time, not whole days: 31 May 00:00 equals the upper bound and is
    // inside, 00:01 on the same day is already past it.
    EXPECT_FALSE(Hvs_date::DateInRange(ymd(2026, 5, 31, 0, 1), ymd(2026, 5, 1), ymd(2026, 5, 31)));
    EXPECT_FALSE(Hvs_date::DateInRange(ymd(2026, 4, 30, 23, 59), ymd(2026, 5, 1), ymd(2026, 5, 31)));
}

TEST(IsInMonth, LastDayCountsOnlyAtMidnight)
{
    // The day and time of the reference date must not matter; the 14th at noon stands for the
    // whole of February 2026.
    const TDateTime month = ymd(2026, 2, 14, 12, 0);
    EXPECT_TRUE(Hvs_date::IsInMonth(ymd(2026, 2, 28), month));
    EXPECT_FALSE(Hvs_date::IsInMonth(ymd(2026, 2, 28, 8, 30), month));
    EXPECT_TRUE(Hvs_date::IsInMonth(ymd(2026, 2, 1, 8, 30), month));
    EXPECT_FALSE(Hvs_date::IsInMonth(ymd(2026, 3, 1), month));
    EXPECT_FALSE(Hvs_date::IsInMonth(ymd(2025, 2, 10), month));
}

TEST(MonthBounds, Table)
{
    // February carries the leap year rules: 1900 is divisible by 100 but not by 400 and has 28
    // days, 2000 is divisible by 400 and has 29. Inputs with a time of day must still give bounds
    // at midnight.
    struct { TDateTime d, first, last; int days, year; } const cases[] = {
        {ymd(2026, 2, 14, 9, 0), ymd(2026, 2, 1), ymd(2026, 2, 28), 28, 2026},
        {ymd(2028, 2, 29), ymd(2028, 2, 1), ymd(2028, 2, 29), 29, 2028},
        {ymd(1900, 2, 10), ymd(1900, 2, 1), ymd(1900, 2, 28), 28, 1900},
        {ymd(2000, 2, 10), ymd(2000, 2, 1), ymd(2000, 2, 29), 29, 2000},
        {ymd(2026, 12, 31, 23, 59), ymd(2026, 12, 1), ymd(2026, 12, 31), 31, 2026},
        {ymd(1899, 12, 15, 6, 0), ymd(1899, 12, 1), ymd(1899, 12, 31), 31, 1899},
        {ymd(2026, 4, 1), ymd(2026, 4, 1), ymd(2026, 4, 30), 30, 2026},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Hvs_date::FirstOfMonth(c.d), c.first) << show(c.d);
        EXPECT_EQ(Hvs_date::LastOfMonth(c.d), c.last) << show(c.d);
        EXPECT_EQ(Hvs_date::DaysOfMonth(c.d), c.days) << show(c.d);
        EXPECT_EQ(Hvs_date::YearOfDate(c.d), c.year) << show(c.d);
    }
}

TEST(AddMonths, CutsTheDayAndKeepsTheTime)
{
    // The day is cut to the length of the target month, so 31 January plus 1 gives 28 or 29
    // February. Going back crosses years: February 2026 minus 14 months is December 2024.
    struct { TDateTime d; int n; TDateTime expected; } const cases[] = {
        {ymd(2026, 1, 31), 1, ymd(2026, 2, 28)},
        {ymd(2028, 1, 31), 1, ymd(2028, 2, 29)},
        {ymd(2026, 3, 31), -1, ymd(2026, 2, 28)},
        {ymd(2026, 11, 15), 3, ymd(2027, 2, 15)},
        {ymd(2026, 2, 15), -14, ymd(2024, 12, 15)},
        {ymd(2026, 5, 31, 14, 30), 1, ymd(2026, 6, 30, 14, 30)},
        {ymd(2026, 5, 10), 0, ymd(2026, 5, 10)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Hvs_date::AddMonths(c.d, c.n), c.expected) << show(c.d) << " + " << c.n;
}

TEST(AddYears, LeapDayBecomesTheTwentyEighth)
{
    EXPECT_EQ(Hvs_date::AddYears(ymd(2028, 2, 29), 1), ymd(2029, 2, 28));
    EXPECT_EQ(Hvs_date::AddYears(ymd(2028, 2, 29), -4), ymd(2024, 2, 29));
    EXPECT_EQ(Hvs_date::AddYears(ymd(2026, 7, 1, 6, 0), 2), ymd(2028, 7, 1, 6, 0));
}

TEST(DDMMYYToDate, ReadsSixDigits)
{
    EXPECT_EQ(Hvs_date::DDMMYYToDate(QStringLiteral("241226")), ymd(2026, 12, 24));
    EXPECT_EQ(Hvs_date::DDMMYYToDate(QStringLiteral("010324")), ymd(2024, 3, 1));
    // The bad texts cover a day that the month lacks (31 November), letters in place of the day,
    // an empty text and a single letter among digits.
    for (const char *bad : {"311126", "ab1226", "", "24x226"})
        EXPECT_THROW(Hvs_date::DDMMYYToDate(QString::fromLatin1(bad)), kv::EConvertError) << bad;
}

// Changes the program's date settings for one test.
class DateSettings : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a changed format does not leak into later tests.
    void TearDown() override { kv::germanSettings() = saved_; }
    void useMonthFirst()
    {
        kv::germanSettings().shortDateFormat = QStringLiteral("MM/dd/yyyy");
        kv::germanSettings().dateSeparator = u'/';
    }
    // Copied when the fixture object is built, before the test body can change anything; gtest
    // builds a new fixture for each test.
    kv::FormatSettings saved_ = kv::germanSettings();
};

TEST_F(DateSettings, IsMonthFirstFollowsTheShortDateFormat)
{
    EXPECT_FALSE(Hvs_date::IsMonthFirst());
    useMonthFirst();
    EXPECT_TRUE(Hvs_date::IsMonthFirst());
    // A format with neither month nor day is not month first. In the next one the leading year is
    // ignored: what counts is that the month stands before the day.
    kv::germanSettings().shortDateFormat = QStringLiteral("yyyy");
    EXPECT_FALSE(Hvs_date::IsMonthFirst());
    kv::germanSettings().shortDateFormat = QStringLiteral("yyyy-MM-DD");
    EXPECT_TRUE(Hvs_date::IsMonthFirst());
}

struct CompleteCase {
    const char *text;
    // Chooses the direction of the search when the text leaves out the month or the year.
    bool future;
    TDateTime today;
    TDateTime expected;
};

TEST(CompleteDate, Table)
{
    const TDateTime today = ymd(2026, 12, 14);
    // Today matches in both directions: "14" on 14 December is today. A lone day skips months that
    // lack it: "30" from 31 January 2027 passes over February and gives 30 March. Day and month
    // together are cut instead: "29.2" from 1 March 2028 looks ahead to 2029 and gives 28
    // February. A text with a year ignores the direction, so "1.2.2027" stays in 2027 with future
    // false.
    const CompleteCase cases[] = {
        // the day alone
        {"24", true, today, ymd(2026, 12, 24)},
        {"24", false, today, ymd(2026, 11, 24)},
        {"14", true, today, today},
        {"14", false, today, today},
        {"10", true, today, ymd(2027, 1, 10)},
        {"10", false, today, ymd(2026, 12, 10)},
        {"31", true, ymd(2026, 11, 15), ymd(2026, 12, 31)},
        {"31", false, ymd(2026, 11, 15), ymd(2026, 10, 31)},
        {"31", true, ymd(2027, 1, 31), ymd(2027, 1, 31)},
        {"30", true, ymd(2027, 1, 31), ymd(2027, 3, 30)},
        {"20", false, ymd(2027, 1, 5), ymd(2026, 12, 20)},
        {" 5 ", true, ymd(2026, 12, 20), ymd(2027, 1, 5)},
        {"24.", true, today, ymd(2026, 12, 24)},
        {"24. .", true, today, ymd(2026, 12, 24)},
        // day and month
        {"24.12", true, today, ymd(2026, 12, 24)},
        {"24.12", false, today, ymd(2025, 12, 24)},
        {"14.12", true, today, today},
        {"14.12", false, today, today},
        {"1.12", true, today, ymd(2027, 12, 1)},
        {"1.12", false, today, ymd(2026, 12, 1)},
        {"6.1.", true, today, ymd(2027, 1, 6)},
        {"29.2", true, ymd(2028, 3, 1), ymd(2029, 2, 28)},
        {"29.2", false, ymd(2028, 3, 1), ymd(2028, 2, 29)},
        // complete dates
        {"1.2.2027", false, today, ymd(2027, 2, 1)},
        {"1.2.27.", true, today, ymd(2027, 2, 1)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Hvs_date::CompleteDate(QString::fromUtf8(c.text), c.future, c.today), c.expected)
            << "'" << c.text << "' future " << c.future << " today " << show(c.today);
}

TEST(CompleteDate, TextThatIsNoDateThrows)
{
    const TDateTime today = ymd(2026, 12, 14);
    // Neither direction may rescue these: 0 and 32 fit no month, 31 February exists in no year,
    // and a complete date such as 30.2.2027 is refused rather than cut.
    for (const char *bad : {"0", "32", "ab", "31.2", "13.13", "", "1.x", "30.2.2027"})
        for (bool future : {true, false})
            EXPECT_THROW(Hvs_date::CompleteDate(QString::fromLatin1(bad), future, today), kv::EConvertError)
                << "'" << bad << "'";
}

TEST(CompleteDate, DefaultsToToday)
{
    const TDateTime today = TDateTime::today();
    int y, m, d;
    today.decodeDate(y, m, d);
    // Leaving out the third argument makes the current day the reference, and its own day number
    // completes to that same day.
    EXPECT_EQ(Hvs_date::CompleteDate(QString::number(d), true), today);
}

TEST_F(DateSettings, CompleteDateReadsMonthFirstWhenTheFormatSaysSo)
{
    useMonthFirst();
    EXPECT_EQ(Hvs_date::CompleteDate(QStringLiteral("12/24"), true, ymd(2026, 12, 14)), ymd(2026, 12, 24));
    // The order decides the result here: month first gives 6 January 2027, while day first would
    // give 1 June. The trailing separator is accepted.
    EXPECT_EQ(Hvs_date::CompleteDate(QStringLiteral("1/6/"), true, ymd(2026, 12, 14)), ymd(2027, 1, 6));
}

TEST(BuildDate, IsTheDateOfTheBuildWithoutTime)
{
    const TDateTime d = DatumMake::BuildDate();
    EXPECT_FALSE(d.isNull());
    EXPECT_EQ(d, d.datePart());
    // The expected text comes from the generated build header, so the date is compared with what
    // the build recorded.
    EXPECT_EQ(kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), d), QStringLiteral(KV_BUILD_DATE_ISO));
    EXPECT_LE(d, TDateTime::today());
}

} // namespace
