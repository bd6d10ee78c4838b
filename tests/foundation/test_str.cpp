/*
 * Pins down the edge cases of the HVS_Str text helpers, mostly with tables of inputs and expected
 * results. Most loops print the input on failure, so a broken row can be found. Character
 * positions count from 1 with 0 for not found, while field numbers in GetField count from 0.
 * Output lists and strings are often filled with old text first, to show that a call replaces them
 * and does not append.
 */
#include "foundation/HVS_Str.h"

#include "platform/core/kv_ansi.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace HVS_Str;

namespace {

// Decodes a literal as UTF-8, which the umlauts and the escaped bytes below need. The parenthesis
// after the name keeps the compiler from reading it as a string literal prefix.
QString u8(const char *s) { return QString::fromUtf8(s); }

TEST(IsInteger, Table)
{
    // A single leading sign is allowed, even without digits, so true does not promise that the
    // text converts to a number. Blanks are not trimmed.
    struct { const char *s; bool expected; } const cases[] = {
        {"", false}, {"0", true}, {"0123", true}, {"-12", true}, {"+7", true}, {"-", true}, {"+", true},
        {"1-", false}, {"1.5", false}, {" 1", false}, {"1 ", false}, {"--1", false}, {"12a", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsInteger(u8(c.s)), c.expected) << c.s;
}

TEST(PaddingAndCutting, Table)
{
    EXPECT_EQ(LeftStr(u8("Milch"), 3), u8("Mil"));
    EXPECT_EQ(LeftStr(u8("Milch"), 9), u8("Milch"));
    // Lengths are clamped: a negative one gives an empty string and one that is too long gives the
    // whole text.
    EXPECT_EQ(LeftStr(u8("Milch"), -1), QString());
    EXPECT_EQ(RightStr(u8("Milch"), 2), u8("ch"));
    EXPECT_EQ(RightStr(u8("Milch"), 9), u8("Milch"));
    EXPECT_EQ(PadRight(u8("ab"), 4), u8("ab  "));
    EXPECT_EQ(PadRight(u8("abcde"), 4), u8("abcde"));
    EXPECT_EQ(PadZeroLeft(u8("42"), 5), u8("00042"));
    EXPECT_EQ(PadZeroLeft(u8("123456"), 5), u8("123456")) << "never shortens";
    // No last zero is kept, so "000" becomes empty and not "0". A leading blank stops the trimming
    // at once.
    EXPECT_EQ(TrimLeadingZeros(u8("000")), QString());
    EXPECT_EQ(TrimLeadingZeros(u8("00102")), u8("102"));
    EXPECT_EQ(TrimLeadingZeros(u8(" 01")), u8(" 01"));
    EXPECT_EQ(RepeatChar(u'-', 3), u8("---"));
    EXPECT_EQ(RepeatChar(u'-', 0), QString());
    EXPECT_EQ(RepeatChar(u'-', -2), QString());
}

TEST(CharacterRoutines, Table)
{
    EXPECT_EQ(ReplaceChar(u8("a.b.c"), u'.', u','), u8("a,b,c"));
    EXPECT_EQ(DeleteChar(u'-', u8("12-34-5")), u8("12345"));
    EXPECT_EQ(RemoveChars(u8(" -/"), u8("12 34-5/6")), u8("123456"));
    EXPECT_EQ(RemoveChars(QString(), u8("abc")), u8("abc"));
    EXPECT_EQ(CountChar(u';', u8("a;b;;c")), 3);
    EXPECT_EQ(CountChar(u';', QString()), 0);
    // The separators in "a;b;;c" stand at positions 2, 4 and 5, so the third is at 5. A fourth
    // does not exist and gives 0, as does asking for number 0.
    EXPECT_EQ(PosOfNthChar(u';', u8("a;b;;c"), 1), 2);
    EXPECT_EQ(PosOfNthChar(u';', u8("a;b;;c"), 3), 5);
    EXPECT_EQ(PosOfNthChar(u';', u8("a;b;;c"), 4), 0);
    EXPECT_EQ(PosOfNthChar(u';', u8("a;b;;c"), 0), 0);
    EXPECT_TRUE(Contains(u8("Molkerei"), u8("ker")));
    EXPECT_FALSE(Contains(u8("Molkerei"), u8("Ker")));
}

TEST(GetField, FieldsBetweenSeparators)
{
    // A field number past the end gives an empty string, the same as an empty field, so callers
    // cannot tell the two apart by the result.
    struct { const char *s; int n; const char *expected; } const cases[] = {
        {"a;b;;d", 0, "a"}, {"a;b;;d", 1, "b"}, {"a;b;;d", 2, ""}, {"a;b;;d", 3, "d"},
        {"a;b;;d", 4, ""},  {";x", 0, ""},     {";x", 1, "x"},   {"abc", 0, "abc"},
        {"abc", 1, ""},     {"a;", 1, ""},     {"", 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetField(u';', u8(c.s), c.n), u8(c.expected)) << c.s << " #" << c.n;
}

TEST(SplitAt, Table)
{
    // Only the first delimiter splits, so "a->b->c" leaves "b->c" behind it. Without a delimiter
    // both outputs receive the whole text, which differs from "Feld|", where the second one is
    // empty.
    struct { const char *s, *delim, *before, *after; } const cases[] = {
        {"Daten|Feld", "|", "Daten", "Feld"},
        {"Beschreibung->Label", "->", "Beschreibung", "Label"},
        {"a->b->c", "->", "a", "b->c"},
        {"|Feld", "|", "", "Feld"},
        {"Feld|", "|", "Feld", ""},
        {"ohne", "|", "ohne", "ohne"},
        {"", "|", "", ""},
    };
    for (const auto &c : cases) {
        QString before = u8("old"), after = u8("old");
        SplitAt(u8(c.s), before, after, u8(c.delim));
        EXPECT_EQ(before, u8(c.before)) << c.s;
        EXPECT_EQ(after, u8(c.after)) << c.s;
    }
}

TEST(SplitAt, SourceMayBeOneOfTheOutputs)
{
    QString s = u8("links|rechts"), after;
    // The source is also the first output. Its right part must be taken before s is overwritten
    // with "links", or "rechts" would be lost.
    SplitAt(s, s, after, u8("|"));
    EXPECT_EQ(s, u8("links"));
    EXPECT_EQ(after, u8("rechts"));
}

struct SplitCase {
    const char *s;
    // Either empty or an opening and a closing character; separators between such a pair do not
    // split.
    const char *quotes;
    QStringList expected;
};

TEST(SplitToList, Table)
{
    // A separator ends a field, so one at the end adds no empty field: "a|b|" gives two and "|"
    // gives one. The brackets stay in the result.
    const SplitCase cases[] = {
        {"a|b|c", "", {"a", "b", "c"}},
        {"a|b|", "", {"a", "b"}},
        {"|a", "", {"", "a"}},
        {"a||b", "", {"a", "", "b"}},
        {"", "", {}},
        {"|", "", {""}},
        {"[x|y]|z", "[]", {"[x|y]", "z"}},
        {"a|[b|c]|", "[]", {"a", "[b|c]"}},
        {"|a", "[]", {"", "a"}},
        {"a||b", "[]", {"a", "", "b"}},
        {"a|b", "[", {"a", "b"}}, // not two characters: plain split
    };
    for (const auto &c : cases) {
        QStringList list{u8("stale")};
        SplitToList(u8(c.s), list, u'|', u8(c.quotes));
        EXPECT_EQ(list, c.expected) << c.s << " quotes " << c.quotes;
    }
}

struct CsvCase {
    const char *line;
    // Switches on the repair of umlauts from code page 850 text that was read as Windows-1252.
    bool oemFix;
    QStringList expected;
};

TEST(SplitCsvLine, Table)
{
    // Blanks around a field and its outer quotes are removed, while separators inside quotes are
    // kept. As in SplitToList, a trailing separator adds no field. An empty line gives no fields,
    // but a quoted empty text gives one. Literals are broken before a following "e" because a hex
    // escape would otherwise swallow that letter as another digit.
    const CsvCase cases[] = {
        {"a;b;c", false, {"a", "b", "c"}},
        {"\"a;b\";c", false, {"a;b", "c"}},
        {"a;b;", false, {"a", "b"}},
        {"a;;b", false, {"a", "", "b"}},
        {";a", false, {"", "a"}},
        {"  a ; b  ", false, {"a", "b"}},
        {" \"x\" ;y", false, {"x", "y"}},
        {"", false, {}},
        {"   ", false, {}},
        {"\"\"", false, {""}},
        {"\"", false, {"\""}}, // a lone quote is one character: kept
        {"a;\"offen", false, {"a", "offen"}}, // unclosed quote keeps its last character
        {"a;\"offen;x", false, {"a", "offen;x"}},
        {"\"x\"y\"\";z", false, {"x\"y\"", "z"}}, // doubled quotes are not unescaped
        {"Gr\xe2\x80\x9d\xc3\xa1" "e;M\xe2\x80\x9e" "hen", true, {"Gr\xc3\xb6\xc3\x9f" "e", "M\xc3\xa4hen"}},
        {"Gr\xe2\x80\x9d\xc3\xa1" "e", false, {"Gr\xe2\x80\x9d\xc3\xa1" "e"}},
    };
    for (const auto &c : cases) {
        QStringList list{u8("stale")};
        SplitCsvLine(u8(c.line), list, u'"', u';', c.oemFix);
        EXPECT_EQ(list, c.expected) << c.line;
    }
}

TEST(SplitCsvLine, DosFileReadAsWindows1252GetsItsUmlautsBack)
{
    // "Mühle";Größe;Öl written in code page 850
    const QString line = kv::fromAnsi(QByteArrayLiteral("\"M\x81hle\";Gr\x94\xe1" "e;\x99l"));
    QStringList list;
    // Byte 0x94 is ö in code page 850 but turns into a closing quotation mark, U+201D, when read
    // as Windows-1252. The repair maps that character back. It is not the plain quote given as
    // delimiter, so splitting is unaffected.
    SplitCsvLine(line, list, u'"', u';', true);
    EXPECT_EQ(list, (QStringList{u8("Mühle"), u8("Größe"), u8("Öl")}));
}

TEST(SplitCsvLine, OtherQuoteAndSeparator)
{
    QStringList list;
    // The comma inside 'a,b' does not split, and the unclosed quote before d is dropped.
    SplitCsvLine(u8("'a,b',c,'d"), list, u'\'', u',', false);
    EXPECT_EQ(list, (QStringList{u8("a,b"), u8("c"), u8("d")}));
}

TEST(JoinLines, LeavesOutBlankLinesAtTheEnd)
{
    // Lines holding only blanks count as blank, but just at the end; an empty line in the middle
    // remains and gives "a||b". Blanks within a kept line are not trimmed.
    EXPECT_EQ(JoinLines({u8("a"), u8("b"), u8("  "), QString()}, u8("|")), u8("a|b"));
    EXPECT_EQ(JoinLines({u8("a"), QString(), u8("b")}, u8("|")), u8("a||b"));
    EXPECT_EQ(JoinLines({u8(" a ")}, u8("|")), u8(" a "));
    EXPECT_EQ(JoinLines({}, u8("|")), QString());
    EXPECT_EQ(JoinLines({u8(" "), u8("")}, u8("|")), QString());
}

TEST(JoinWithSep, Table)
{
    // The separator appears only when both parts have text.
    EXPECT_EQ(JoinWithSep(u8("a"), u8("b"), u8(", ")), u8("a, b"));
    EXPECT_EQ(JoinWithSep(u8("a"), QString(), u8(", ")), u8("a"));
    EXPECT_EQ(JoinWithSep(QString(), u8("b"), u8(", ")), u8("b"));
    EXPECT_EQ(JoinWithSep(QString(), QString(), u8(", ")), QString());
}

TEST(ReplaceAllIn, InPlaceAndCaseSensitive)
{
    QString s = u8("aXbxcX");
    ReplaceAllIn(u8("X"), u8("--"), s);
    EXPECT_EQ(s, u8("a--bxc--"));
    // An empty search text matches nothing and must leave the string as it is.
    ReplaceAllIn(QString(), u8("y"), s);
    EXPECT_EQ(s, u8("a--bxc--"));
}

TEST(StrToFloatDefPoint, Table)
{
    // Either comma or point may be the decimal separator, but only one may occur, so "1.234,5"
    // falls back to the default. Blanks and trailing letters also do. No valid row equals -1, so a
    // fallback stands out.
    struct { const char *s; double expected; } const cases[] = {
        {"1,5", 1.5},    {"1.5", 1.5},     {"-2,25", -2.25}, {"3", 3.0},   {"1e3", 1000.0},
        {"", -1.0},      {" 1,5", -1.0},   {"1,5 ", -1.0},   {"abc", -1.0},
        {"1.234,5", -1.0}, {"1,2,3", -1.0}, {"1,5x", -1.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(StrToFloatDefPoint(u8(c.s), -1.0), c.expected) << c.s;
}

TEST(FixDecimalSeparator, MakesTheGermanComma)
{
    EXPECT_EQ(FixDecimalSeparator(u8("1.5")), u8("1,5"));
    EXPECT_EQ(FixDecimalSeparator(u8("1,5")), u8("1,5"));
    // Each point is replaced, not just the last, so "1.000.5" becomes "1,000,5", which
    // StrToFloatDefPoint would reject because of its two commas.
    EXPECT_EQ(FixDecimalSeparator(u8("1.000.5")), u8("1,000,5"));
}

TEST(IntsToStr, JoinsWithSemicolon)
{
    EXPECT_EQ(IntsToStr({7}), u8("7"));
    EXPECT_EQ(IntsToStr({1, -2, 30}), u8("1;-2;30"));
    EXPECT_EQ(IntsToStr(QList<int>{4, 5}), u8("4;5"));
}

// The mapping goes by character alone: a genuine á (225) would also become ß. It therefore belongs
// only on text known to have been read in the wrong code page.
TEST(OemUmlautsToAnsi, RepairsEachLetter)
{
    // The characters code page 850 umlauts become when read as Windows-1252.
    struct { char16_t from; char16_t to; } const cases[] = {
        {129, u'ü'}, {225, u'ß'}, {353, u'Ü'}, {381, u'Ä'}, {8221, u'ö'}, {8222, u'ä'}, {8482, u'Ö'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OemUmlautsToAnsi(QString(QChar(c.from)) + u8("x")), QString(QChar(c.to)) + u8("x"))
            << int(c.from);
    // Correct ä and € are not among the replaced characters, so this text passes through
    // unchanged.
    EXPECT_EQ(OemUmlautsToAnsi(u8("Käse €")), u8("Käse €"));
}

} // namespace
