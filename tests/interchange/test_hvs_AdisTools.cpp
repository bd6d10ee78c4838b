/*
 * Checks how ADIS texts become dates and times, and a test for texts made up of given characters.
 * Tables pair a text with the expected parts; a text that is no date or time has to give a null
 * value, not an error.
 */
#include "interchange/hvs_AdisTools.h"


#include <gtest/gtest.h>

using namespace hvs_AdisTools;

namespace {

struct DateCase {
    const char *text;
    int year, month, day; // 0: no date
};

TEST(AdisStrToDate, ReadsAdisDateTexts)
{
    // A missing or zero month or day counts as 1, so 20170015 is 15 January, while an impossible
    // day such as 20170231 gives no date instead of running into March.
    const DateCase cases[] = {
        {"20170315", 2017, 3, 15}, {" 20170315 ", 2017, 3, 15}, {"201703", 2017, 3, 1},
        {"2017", 2017, 1, 1},      {"20170300", 2017, 3, 1},    {"20170015", 2017, 1, 15},
        {"20240229", 2024, 2, 29}, {"", 0, 0, 0},              {"00000000", 0, 0, 0},
        {"20170231", 0, 0, 0},     {"20171301", 0, 0, 0},       {"2017-03", 0, 0, 0},
        {"????????", 0, 0, 0},     {"00000101", 0, 0, 0},       {"201703151", 2017, 3, 15},
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.text);
        const kv::TDateTime d = AdisStrToDate(QString::fromLatin1(c.text));
        if (c.year == 0)
            EXPECT_TRUE(d.isNull());
        else
            EXPECT_EQ(d.date(), QDate(c.year, c.month, c.day));
    }
}

struct TimeCase {
    const char *text;
    // Zero cannot mark a missing time, because 0000 is midnight.
    int hour, minute, second; // -1: no time
};

TEST(AdisStrToTime, ReadsAdisTimeTexts)
{
    // Four or six digits make a time; five, as in 12345, do not.
    const TimeCase cases[] = {
        {"0930", 9, 30, 0}, {"093015", 9, 30, 15}, {"235959", 23, 59, 59}, {"0000", 0, 0, 0},
        {"2400", -1, 0, 0}, {"12345", -1, 0, 0},   {"0960", -1, 0, 0},     {"", -1, 0, 0},
        {"09:30", -1, 0, 0}, {"??????", -1, 0, 0},
    };
    for (const TimeCase &c : cases) {
        SCOPED_TRACE(c.text);
        const kv::TDateTime t = AdisStrToTime(QString::fromLatin1(c.text));
        if (c.hour < 0)
            EXPECT_TRUE(t.isNull());
        else
            EXPECT_EQ(t.time(), QTime(c.hour, c.minute, c.second));
    }
}

TEST(IsAllInSet, EmptyTextIsInEverySet)
{
    EXPECT_TRUE(IsAllInSet(QString(), QStringLiteral("0")));
    EXPECT_TRUE(IsAllInSet(QStringLiteral("0110"), QStringLiteral("01")));
    EXPECT_FALSE(IsAllInSet(QStringLiteral("012"), QStringLiteral("01")));
}

} // namespace
