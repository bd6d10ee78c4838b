/*
 * Checks the conversion of values to text and back: format strings with typed arguments, picture
 * strings for numbers and dates, and the parsers that read dates and numbers. Most tests hold a
 * table of inputs with their expected text and run it through one loop that prints the failing
 * input. Calls without a settings argument expect German text, such as a decimal comma; the
 * invariant settings are passed where point and slash are wanted. The last test changes the locale
 * of the whole process and leaves it on "C" for the tests that run after it.
 */
#include "platform/core/kv_format.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The texts are UTF-8 bytes and go through fromUtf8 before use, so umlauts and the euro sign
// compare correctly. The vector lets one table mix integers, floats and strings as arguments.
struct FormatCase {
    const char *format;
    std::vector<FormatArg> args;
    const char *expected;
};

TEST(Format, GermanSpecifiers)
{
    // Rounding is decimal with halves away from zero: 2.5 gives "3" and 2.675 gives "2,68",
    // although the stored double lies just below 2.675. A result that rounds to zero loses its
    // minus sign. An explicit index also moves the position for what follows: "%1:s %0:s %s"
    // prints argument 1, argument 0, then argument 1 again.
    const std::vector<FormatCase> cases = {
        {"%d", {42}, "42"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%.4d", {-7}, "-0007"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%u", {-1}, "4294967295"},
        {"%s und %s", {"Milch", QStringLiteral("Käse")}, "Milch und Käse"},
        {"%.3s", {"Molkerei"}, "Mol"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%*d", {4, 7}, "   7"},
        {"%.*f", {1, 2.25}, "2,3"},
        {"%f", {3.14159}, "3,14"},
        {"%.0f", {2.5}, "3"},
        {"%.2f", {-0.001}, "0,00"},
        {"%.2f", {2.675}, "2,68"},
        {"%f", {7}, "7,00"},
        {"%n", {1234567.891}, "1.234.567,89"},
        {"%.0n", {-1234.5}, "-1.235"},
        {"%m", {12.5}, "12,50 €"},
        {"%m", {-1234.5}, "-1.234,50 €"},
        {"%m", {-0.001}, "0,00 €"},
        {"%g", {0.5}, "0,5"},
        {"%g", {1e20}, "1E20"},
        {"%g", {0.00001}, "1E-5"},
        {"%g", {123456.0}, "123456"},
        {"%e", {1234.5}, "1,23450000000000E+003"},
        {"%.3e", {-0.000123}, "-1,23E-004"},
        {"100%%", {}, "100%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args, germanSettings()), QString::fromUtf8(c.expected))
            << c.format;
}

TEST(Format, InvariantUsesPoint)
{
    EXPECT_EQ(Format(QStringLiteral("%.2f|%n"), {1.5, 1234.5}, invariantSettings()), QStringLiteral("1.50|1,234.50"));
}

TEST(Format, MismatchedArgumentsThrow)
{
    // An integer is accepted by %f, as "7,00" above shows, but a float is not accepted by %d. Too
    // few arguments, an unknown letter and a lone percent sign must also throw instead of yielding
    // partial text.
    const std::vector<std::pair<const char *, std::vector<FormatArg>>> bad = {
        {"%d", {1.5}}, {"%s", {3}}, {"%d %d", {1}}, {"%q", {1}}, {"%", {}}, {"%f", {"x"}},
    };
    for (const auto &[f, a] : bad)
        EXPECT_THROW(Format(QString::fromUtf8(f), a, germanSettings()), EConvertError) << f;
}

TEST(FormatFloat, Patterns)
{
    struct C {
        const char *fmt;
        double v;
        const char *expected;
    };
    // A section is chosen after rounding: 0.001 with two decimals counts as zero and takes the
    // third section. An explicit negative section supplies its own sign, so -2 becomes "(2,00)"
    // without a minus. "#" prints no digit for zero, hence ",5" and the empty text.
    const C cases[] = {
        {"0.00", 1.005, "1,01"},  // decimal rounding, not the binary neighbour
        {"0.00", -1.5, "-1,50"},
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0", 999.5, "1.000"},
        {"0.0", 0.04, "0,0"},
        {"0.0", -0.04, "0,0"},
        {"#.##", 0.5, ",5"},
        {"#.##", 12, "12"},
        {"0.##", 1.2, "1,2"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {"0", 12345, "12345"},
        {"0.00 'kg'", 3.5, "3,50 kg"},
        {"0.00;(0.00)", -2, "(2,00)"},
        {"0.00;(0.00);'null'", 0, "null"},
        {"0.00;;'null'", 0.001, "null"},
        {"0.00E+00", 12345, "1,23E+04"},
        {"0.0E-0", 0.00012, "1,2E-4"},
        {"", 1.5, "1,5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.fmt), c.v), QString::fromUtf8(c.expected)) << c.fmt << " " << c.v;
}

TEST(FormatDateTime, Patterns)
{
    // Day, month, minute and second have one digit, so padded and unpadded patterns give different
    // text; the hour is past noon, so the 12-hour clock shows as well.
    const TDateTime dt = TDateTime::encode(2024, 3, 5, 14, 7, 9, 45); // a Tuesday
    struct C {
        const char *fmt;
        const char *expected;
    };
    const C cases[] = {
        {"dd.mm.yyyy", "05.03.2024"},
        {"d.m.yy", "5.3.24"},
        {"ddd, dddd", "Di, Dienstag"},
        {"mmm mmmm", "Mrz März"},
        {"hh:nn:ss", "14:07:09"},
        {"hh:mm", "14:07"},        // m after an hour is minutes
        {"h:m:s.zzz", "14:7:9.045"},
        {"yymmdd_hhnn", "240305_1407"},
        {"ddddd", "05.03.24"},
        {"dddddd", "05.03.2024"},
        {"c", "05.03.24 14:07:09"},
        {"t|tt", "14:07|14:07:09"},
        {"hh am/pm", "02 pm"},
        {"'dd' \"mm\" dd", "dd mm 05"},
        {"yyyy/mm/dd", "2024.03.05"}, // '/' is the date separator
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.fmt), dt), QString::fromUtf8(c.expected)) << c.fmt;
    // At midnight "c" prints the date alone, whereas the table above has date and time for the
    // same pattern.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), TDateTime::encode(2024, 3, 5)), QStringLiteral("05.03.24"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy/MM/dd hh:nn:ss"), dt, invariantSettings()),
              QStringLiteral("2024/03/05 14:07:09"));
}

TEST(Parse, Dates)
{
    // A date typed without a year takes the current one, so the expected value has to be worked
    // out at run time.
    const int year = QDate::currentDate().year();
    struct C {
        const char *text;
        QDate expected; // invalid: not a date
    };
    // Two-digit years fall in different centuries: 24 is read as 2024, 80 as 1980. "12.2024" is
    // refused rather than taken as month and year, and so is a date followed by a time.
    const C cases[] = {
        {"05.03.2024", QDate(2024, 3, 5)},
        {" 5.3.24 ", QDate(2024, 3, 5)},
        {"1.1.80", QDate(1980, 1, 1)},
        {"29.02.2023", QDate()},
        {"31.04.2024", QDate()},
        {"12.2024", QDate()},
        {"5.3.", QDate(year, 3, 5)},
        {"5.3", QDate(year, 3, 5)},
        {"x", QDate()},
        {"", QDate()},
        {"05.03.2024 12:00", QDate()},
    };
    for (const auto &c : cases) {
        TDateTime d;
        const bool ok = TryStrToDate(QString::fromUtf8(c.text), d);
        EXPECT_EQ(ok, c.expected.isValid()) << c.text;
        // The parsed value is compared only after success; for a refused text the return value
        // alone counts.
        if (ok) {
            EXPECT_EQ(d.date(), c.expected) << c.text;
        }
    }
    EXPECT_THROW(StrToDate(QStringLiteral("32.01.2024")), EConvertError);
    EXPECT_EQ(StrToDateTime(QStringLiteral("05.03.2024 14:07")).toDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    // The order of the parts comes from the settings as well: here the year stands first.
    EXPECT_EQ(StrToDate(QStringLiteral("2024/03/05"), invariantSettings()).date(), QDate(2024, 3, 5));
}

TEST(Parse, Numbers)
{
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral(" -1,5 "), v));
    EXPECT_DOUBLE_EQ(v, -1.5);
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("2,5E3"), v));
    EXPECT_DOUBLE_EQ(v, 2500);
    // Thousands points are refused on input, so "1.234,50" as printed by %n cannot be read back by
    // this parser. In German settings "1.5" is an error, not fifteen or one and a half.
    for (const char *bad : {"1.5", "1.000,5", "", ",", "1e", "abc"})
        EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(bad), v)) << bad;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1.5"), v, invariantSettings()));
    EXPECT_EQ(StrToInt(QStringLiteral(" -42 ")), -42);
    EXPECT_EQ(StrToInt(QStringLiteral("$FF")), 255);
    // Trailing characters spoil the whole number: "4x" gives the default 9, not 4.
    EXPECT_EQ(StrToIntDef(QStringLiteral("4x"), 9), 9);
    EXPECT_THROW(StrToInt(QStringLiteral("")), EConvertError);
}

// The machine's locale must not leak into any of it.
TEST(Format, IndependentOfMachineLocale)
{
    const TDateTime dt = TDateTime::encode(2024, 12, 24, 18, 30);
    // Built before the first locale change, so the loop compares each locale's output with text
    // made under the starting one.
    const QString expected = Format(QStringLiteral("%.2f %n "), {1234.5, 1234.5}) + FormatDateTime(QStringLiteral("dddd, d. mmmm yyyy"), dt);
    for (const char *loc : {"C", "en_US.UTF-8", "de_DE.UTF-8"}) {
        std::setlocale(LC_ALL, loc);
        // QLocale gets the name without its encoding, "en_US" from "en_US.UTF-8". If the system
        // lacks a locale, setlocale changes nothing, but the Qt default still switches.
        QLocale::setDefault(QLocale(QString::fromLatin1(loc).section(QLatin1Char('.'), 0, 0)));
        EXPECT_EQ(Format(QStringLiteral("%.2f %n "), {1234.5, 1234.5}) +
                      FormatDateTime(QStringLiteral("dddd, d. mmmm yyyy"), dt),
                  expected);
    }
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    // The expected text came from the functions under test, so it is also held against a literal;
    // otherwise output that is wrong in the same way everywhere would pass.
    EXPECT_EQ(expected, QStringLiteral("1234,50 1.234,50 Dienstag, 24. Dezember 2024"));
}

} // namespace
