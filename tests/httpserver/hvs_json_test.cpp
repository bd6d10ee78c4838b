/*
 * Pins down the exact bytes that ThvsJSONObject and ThvsJSONArray write. Each table row fills an
 * empty root through a callback, and one parameterized test compares ToStream() with the expected
 * text, so member order, escapes and number format all count. Objects() and Arrays() hand back the
 * child they create or find, and the callbacks chain on that pointer. Separate tests cover the
 * token lines of WriteTo(), reading back with AsInt64() and Find(), and EscapeJSON() by itself.
 */
#include "httpserver/hvsFIBJSON.h"
#include "httpserver/hvs_json.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The parse result is dereferenced unchecked, so the text must be a valid number.
kv::Fixed4 fx(const char *text) { return *kv::Fixed4::parse(QString::fromLatin1(text)); }

struct DocumentCase {
    const char *title;
    std::function<void(ThvsJSONObject &)> build;
    QByteArray expected;
};

// Test lists show the case's title, not its bytes.
void PrintTo(const DocumentCase &c, std::ostream *os) { *os << c.title; }

const DocumentCase kDocuments[] = {
    {"empty object", [](ThvsJSONObject &) {}, "{}"},
    {"empty array and empty object as members",
     [](ThvsJSONObject &o) {
         // Asking for a container is enough to create it: the returned pointer is dropped, yet the
         // empty member is written.
         o.Arrays("A");
         o.Objects("O");
     },
     R"({"A":[],"O":{}})"},
    {"status and table, nested",
     [](ThvsJSONObject &o) {
         o.Objects("Status")->SetBoolean("Angemeldet", false);
         o.Arrays("Tabelle")->AddObject()->SetInteger("ID", 7);
     },
     R"({"Status":{"Angemeldet":false},"Tabelle":[{"ID":7}]})"},
    {"null from SetNull and from empty text",
     [](ThvsJSONObject &o) {
         o.SetNull("A");
         o.SetString("B", "");
         o.SetBoolean("C", true);
     },
     R"({"A":null,"B":null,"C":true})"},
    {"escapes",
     [](ThvsJSONObject &o) { o.SetString("T", QString::fromUtf8("a\r\nb\"c\\d\te/f\x01\x1f\b\f")); },
     R"({"T":"a\r\nb\"c\\d\te/f\u0001\u001F\b\f"})"},
    {"umlauts and euro sign as UTF-8",
     [](ThvsJSONObject &o) { o.SetString("Name", QString::fromUtf8("Müller Größe €")); },
     "{\"Name\":\"M\xc3\xbcller Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac\"}"},
    {"integers",
     [](ThvsJSONObject &o) {
         o.SetInteger("Z", 0);
         o.SetInteger("N", -42);
         // The extremes of qint64 must not pass through a double, which would round this one up to
         // 9223372036854775808.
         o.SetInteger("Max", std::numeric_limits<qint64>::max());
         o.SetInteger("Min", std::numeric_limits<qint64>::min());
     },
     R"({"Z":0,"N":-42,"Max":9223372036854775807,"Min":-9223372036854775808})"},
    {"fixed-point numbers in general form",
     [](ThvsJSONObject &o) {
         // Whole numbers carry no decimal point, small and large ones no exponent, and trailing
         // zeros go: 123456789.1230 is written as 123456789.123.
         o.SetFloat("a", fx("12.5"));
         o.SetFloat("b", fx("7"));
         o.SetFloat("c", fx("-3.25"));
         o.SetFloat("d", fx("0.0001"));
         o.SetFloat("e", fx("-0.25"));
         o.SetFloat("f", fx("0"));
         o.SetFloat("g", fx("1000000"));
         o.SetFloat("h", fx("123456789.1230"));
     },
     R"({"a":12.5,"b":7,"c":-3.25,"d":0.0001,"e":-0.25,"f":0,"g":1000000,"h":123456789.123})"},
    {"dates as dd.mm.yy",
     [](ThvsJSONObject &o) {
         o.SetString("Datum", hvsFIBJSON::DateText(kv::TDateTime::encode(2017, 4, 21)));
         // The year is cut to two digits and every part is padded, so 2 January 2000 ends in 00.
         o.SetString("Jahr2000", hvsFIBJSON::DateText(kv::TDateTime::encode(2000, 1, 2)));
     },
     R"({"Datum":"21.04.17","Jahr2000":"02.01.00"})"},
    {"array of strings with an empty element",
     [](ThvsJSONObject &o) {
         ThvsJSONArray *a = o.Arrays("Zeilen");
         a->AddString("eins");
         // The empty text becomes null but keeps its place, so "drei" stays the third element.
         a->AddString("");
         a->AddString("drei");
     },
     R"({"Zeilen":["eins",null,"drei"]})"},
    {"re-set with the same kind keeps the place",
     [](ThvsJSONObject &o) {
         o.SetInteger("A", 1);
         o.SetInteger("B", 2);
         // Overwrites the 1 in place: A still comes before B.
         o.SetInteger("A", 3);
     },
     R"({"A":3,"B":2})"},
    {"re-set with another kind moves the member to the end",
     [](ThvsJSONObject &o) {
         o.SetInteger("LAND", 49);
         o.SetString("ORT", "Kiel");
         // LAND holds a number here; asking for it as an object drops the 49 and appends a new
         // object behind ORT.
         o.Objects("LAND")->SetString("NAME", "Deutschland");
     },
     R"({"ORT":"Kiel","LAND":{"NAME":"Deutschland"}})"},
    {"names are case-sensitive",
     [](ThvsJSONObject &o) {
         o.SetInteger("id", 1);
         o.SetInteger("ID", 2);
     },
     R"({"id":1,"ID":2})"},
    {"a name with a quotation mark stays valid JSON",
     [](ThvsJSONObject &o) { o.SetInteger("a\"b", 1); },
     R"({"a\"b":1})"},
    {"deep nesting of arrays in objects in arrays",
     [](ThvsJSONObject &o) {
         ThvsJSONArray *rows = o.Arrays("R");
         for (int i = 1; i <= 2; ++i) {
             ThvsJSONObject *row = rows->AddObject();
             row->SetInteger("N", i);
             row->Arrays("L")->AddObject()->SetFloat("W", fx("0.5"));
         }
     },
     R"({"R":[{"N":1,"L":[{"W":0.5}]},{"N":2,"L":[{"W":0.5}]}]})"},
};

class JsonDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(JsonDocumentTest, WritesTheExactBytes)
{
    ThvsJSONObject root;
    GetParam().build(root);
    EXPECT_EQ(root.ToStream(), GetParam().expected);
}

// Test names may hold only letters, digits and underscores, so the index stands in for the title
// with its blanks and commas.
INSTANTIATE_TEST_SUITE_P(Documents, JsonDocumentTest, ::testing::ValuesIn(kDocuments),
                         [](const auto &info) { return "Case" + std::to_string(info.index); });

// A name and its value are separate lines. The comma hangs on the last line of the finished value,
// here "},", and not on the name that follows it.
TEST(JsonWriterTest, TokensAreLinesWithTheCommaOnTheLineBefore)
{
    ThvsJSONObject root;
    root.Objects("Status")->SetBoolean("Angemeldet", false);
    root.Arrays("Tabelle")->AddObject()->SetInteger("ID", 7);
    QStringList lines;
    root.WriteTo(lines);
    const QStringList expected{"{", "\"Status\":", "{", "\"Angemeldet\":", "false", "},",
                               "\"Tabelle\":", "[", "{", "\"ID\":", "7", "}", "]", "}"};
    EXPECT_EQ(lines, expected);
}

// Floats are cut towards zero: -2.9 gives -2, where rounding down would give -3, and 2.9999 gives
// 2. Text is not parsed, so "12" gives 0. A missing name also gives 0; only Find() tells it from a
// stored zero.
TEST(JsonObjectTest, AsInt64TakesIntegersTruncatesFloatsAndIgnoresTheRest)
{
    ThvsJSONObject o;
    o.SetInteger("I", -17);
    o.SetFloat("F", fx("-2.9"));
    o.SetFloat("G", fx("2.9999"));
    o.SetString("S", "12");
    o.SetBoolean("B", true);
    o.Objects("O");
    const struct {
        const char *name;
        qint64 expected;
    } cases[] = {{"I", -17}, {"F", -2}, {"G", 2}, {"S", 0}, {"B", 0}, {"O", 0}, {"missing", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(o.AsInt64(c.name), c.expected) << c.name;
}

TEST(JsonObjectTest, FindAndArrayAccess)
{
    ThvsJSONObject o;
    EXPECT_EQ(o.Find("A"), nullptr);
    ThvsJSONArray *a = o.Arrays("A");
    EXPECT_EQ(o.Find("A"), a);
    EXPECT_EQ(o.Find("a"), nullptr);
    EXPECT_EQ(a->AddString("x"), 0);
    // Objects and strings share one index sequence: this child takes 1, so the next string gets 2.
    ThvsJSONObject *child = a->AddObject();
    EXPECT_EQ(a->AddString("y"), 2);
    EXPECT_EQ(a->Count(), 3);
    EXPECT_EQ(a->Items.Items(1), child);
    EXPECT_TRUE(child->Name.isEmpty());
    EXPECT_EQ(o.Arrays("A"), a) << "same kind: the member is reused";
}

TEST(JsonEscapeTest, EveryControlCharacterIsEscapedAndNothingElse)
{
    // Starts at U+0000, which a QString holds like any other character.
    for (char16_t u = 0; u < 0x20; ++u) {
        const QString escaped = hvs_json::EscapeJSON(QString(QChar(u)));
        EXPECT_TRUE(escaped.startsWith('\\')) << int(u);
    }
    const QString plain = QString::fromUtf8("/ü€\x7f") + QChar(0x2028);
    EXPECT_EQ(hvs_json::EscapeJSON(plain), plain);
}

} // namespace
