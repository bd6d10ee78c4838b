/*
 * Checks the basic value types and conversions: Windows-1252 text and the detection of a file's
 * encoding, line splitting, day-number dates, and fixed-point numbers with four decimals. The
 * tests share no state and mostly compare exact bytes or raw integers, so an error in the last
 * digit is not hidden by tolerance.
 */
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_fixed.h"
#include "platform/core/kv_lines.h"

#include <gtest/gtest.h>
#include <limits>

using namespace kv;

TEST(Ansi, RoundTripAndUnmappable)
{
    // All 256 byte values must survive the round trip, including those to which Windows-1252
    // assigns no character.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);
    EXPECT_EQ(toAnsi(QStringLiteral("€äöüß§°")), QByteArray("\x80\xE4\xF6\xFC\xDF\xA7\xB0"));
    EXPECT_EQ(fromAnsi(QByteArray("\x80\x84\x9F")), QStringLiteral("€„Ÿ"));
    EXPECT_EQ(toAnsi(QStringLiteral("a\u0416b")), QByteArray("a?b"));
    EXPECT_EQ(toAnsi(QString::fromUtf8("x\xF0\x9F\x90\x84y")), QByteArray("x?y")); // one '?' per character
}

// How an outside file was written decides how it is read; a wrong guess stores "MÃ¼ller" or drops
// a first line.
TEST(Ansi, DecodeTextTellsTheEncoding)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        TextEncoding encoding;
        bool mark;
        QString text;
    };
    // UTF-16 is recognised but not decoded: those rows expect empty text, with or without a mark.
    // Their arrays carry an explicit length because the bytes contain zeros. Literals such as
    // "\xDF" "e" are split since the e would otherwise be read as another hex digit.
    const Case cases[] = {
        {"plain ASCII reads the same either way", "D1;K", TextEncoding::Ansi, false, QStringLiteral("D1;K")},
        {"Windows-1252 umlauts", "M\xFCller-Stra\xDF" "e", TextEncoding::Ansi, false, QStringLiteral("Müller-Straße")},
        {"UTF-8 umlauts without mark", "M\xC3\xBCller-Stra\xC3\x9F" "e", TextEncoding::Utf8, false,
         QStringLiteral("Müller-Straße")},
        {"UTF-8 mark dropped", "\xEF\xBB\xBF" "D1", TextEncoding::Utf8, true, QStringLiteral("D1")},
        {"a lone lead byte is Windows-1252", "a\xC3 b", TextEncoding::Ansi, false, QStringLiteral("aÃ b")},
        {"an overlong form is no UTF-8", "\xC0\xAF", TextEncoding::Ansi, false, QStringLiteral("À¯")},
        {"a cut sequence at the end is no UTF-8", "ab\xE2\x82", TextEncoding::Ansi, false, QStringLiteral("ab\u00E2\u201A")},
        {"UTF-16 little endian with mark", QByteArray("\xFF\xFE" "D\0" "1\0", 6), TextEncoding::Utf16, true, {}},
        {"UTF-16 big endian with mark", QByteArray("\xFE\xFF\0" "D\0" "1", 6), TextEncoding::Utf16, true, {}},
        {"UTF-16 without mark", QByteArray("D\0" "1\0;\0K\0", 8), TextEncoding::Utf16, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedText d = decodeText(c.bytes);
        EXPECT_EQ(d.encoding, c.encoding);
        EXPECT_EQ(d.byteOrderMark, c.mark);
        EXPECT_EQ(d.text, c.text);
    }
    EXPECT_EQ(encodingName(TextEncoding::Utf16), QStringLiteral("UTF-16"));
}

TEST(Lines, AllLineEnds)
{
    EXPECT_EQ(splitLines(QStringLiteral("a\r\nb\nc\rd")), QStringList({"a", "b", "c", "d"}));
    // A line end closes a line and does not open a new one: the final "\r\n" adds no empty entry,
    // while two ends in a row do. Hence "\r\n" alone is one empty line and an empty text has none.
    EXPECT_EQ(splitLines(QStringLiteral("a\n\nb\r\n")), QStringList({"a", "", "b"}));
    EXPECT_EQ(splitLines(QStringLiteral("\r\n")), QStringList({""}));
    EXPECT_TRUE(splitLines(QString()).isEmpty());
    EXPECT_EQ(splitLines(QByteArray("x\r\ry")), QList<QByteArray>({"x", "", "y"}));
}

TEST(DateTime, EpochAndConversions)
{
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2; the fraction of the value is the time
    // of day, .5 being noon.
    EXPECT_EQ(TDateTime::fromDate(QDate(1899, 12, 30)).value(), 0);
    EXPECT_EQ(TDateTime::fromDate(QDate(1900, 1, 1)).value(), 2);
    EXPECT_EQ(TDateTime::fromDate(QDate(2000, 1, 1)).value(), 36526);
    EXPECT_TRUE(TDateTime::fromDate(QDate()).isNull());
    const TDateTime t = TDateTime::encode(2024, 2, 29, 23, 59, 59, 999);
    EXPECT_EQ(t.toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)));
    // One millisecond before midnight still belongs to the 29th; rounding the value would give
    // 45352.
    EXPECT_EQ(t.days(), 45351);
    EXPECT_EQ(TDateTime::fromDateTime(t.toDateTime()), t);
    EXPECT_EQ(TDateTime(36526.5).time(), QTime(12, 0));
    // encode throws for a day that does not exist, whereas fromDate turns an invalid QDate into a
    // null value.
    EXPECT_THROW(TDateTime::encode(2023, 2, 29), EConvertError);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(1900, 2), 28);
}

TEST(Fixed, RoundingRules)
{
    struct C {
        int64_t value, divisor, away, even;
    };
    // The two rules differ only at exact halves with an even lower neighbour: 25/10 gives 3 or 2,
    // but 35/10 gives 4 both ways. Negative values mirror the positive ones.
    const C cases[] = {
        {25, 10, 3, 2}, {35, 10, 4, 4}, {-25, 10, -3, -2}, {-35, 10, -4, -4},
        {24, 10, 2, 2}, {-26, 10, -3, -3}, {0, 7, 0, 0},   {15, 10, 2, 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(roundHalfAwayFromZero(c.value, c.divisor), c.away) << c.value;
        EXPECT_EQ(roundHalfEven(c.value, c.divisor), c.even) << c.value;
    }
    // Adding half the divisor before dividing would overflow here, so the rounding has to work
    // from quotient and remainder or similar.
    EXPECT_EQ(roundHalfAwayFromZero(std::numeric_limits<int64_t>::max(), 2), 4611686018427387904LL);
}

TEST(Fixed, ScaleParseAndPrint)
{
    // The raw value counts ten-thousandths: 1234 with two decimals is 12.34, thus 123400. More
    // than four decimals are rounded.
    EXPECT_EQ(Fixed4::fromScaled(1234, 2).raw(), 123400);           // NUMERIC(4,2) 12.34
    EXPECT_EQ(Fixed4::fromScaled(123456, 5).raw(), 12346);          // 1.23456 → 1.2346
    EXPECT_EQ(Fixed4::fromRaw(12345).toScaled(1), 12);              // 1.2345 → 1.2
    EXPECT_EQ(Fixed4::fromRaw(-12500).toScaled(0), -1);
    EXPECT_EQ(Fixed4::fromRaw(-12500).toScaled(0, RoundMode::HalfEven), -1);
    EXPECT_EQ(Fixed4::fromRaw(-15000).toScaled(0, RoundMode::HalfEven), -2);
    struct P {
        const char *text;
        std::optional<int64_t> raw;
    };
    // Comma and point both work as decimal sign here, but only one may occur. Half a
    // ten-thousandth rounds away from zero, to 1 or -1. Exponents, a bare sign and numbers too
    // large for 64 bits give no value.
    const P parses[] = {{"-0,5", -5000}, {"1.25", 12500}, {"+3", 30000}, {"0,00005", 1},
                        {"-0.00005", -1}, {",5", 5000}, {"", std::nullopt}, {"1,2,3", std::nullopt},
                        {"1e3", std::nullopt}, {"-", std::nullopt}, {"99999999999999999999", std::nullopt}};
    for (const auto &p : parses) {
        const auto f = Fixed4::parse(QString::fromUtf8(p.text), QLatin1Char(','));
        ASSERT_EQ(f.has_value(), p.raw.has_value()) << p.text;
        if (f) {
            EXPECT_EQ(f->raw(), *p.raw) << p.text;
        }
    }
    EXPECT_EQ(Fixed4::fromRaw(-5000).toString(1, QLatin1Char(',')), QStringLiteral("-0,5"));
    EXPECT_EQ(Fixed4::fromRaw(123456).toString(2), QStringLiteral("12.35"));
    // -0.0004 rounds to zero at three decimals and must not print as "-0.000".
    EXPECT_EQ(Fixed4::fromRaw(-4).toString(3), QStringLiteral("0.000"));
    // 2.5 times 1.5: the raw product 375000000 carries the scale twice and is divided by 10000
    // once, giving 37500.
    EXPECT_EQ(Fixed4::fromRaw(25000).mul(Fixed4::fromRaw(15000)).raw(), 37500);
    EXPECT_EQ(Fixed4::fromInt(1).div(Fixed4::fromInt(3)).raw(), 3333);
    EXPECT_THROW(Fixed4::fromInt(1).div(Fixed4()), EConvertError);
}
