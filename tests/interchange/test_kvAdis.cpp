/*
 * Checks the mapping between database codes and ADIS values in both directions. Exports write into
 * a fresh writer item, which stays empty when a code has no ADIS value. Imports parse a one-line
 * ADIS text, put the result into a nullable field and return false when the value is unknown. Both
 * directions run from tables whose Op column picks the function, and the last tests cover null
 * arguments and the name lists.
 */
#include "interchange/kvAdis.h"


#include <gtest/gtest.h>
#include <variant>

using namespace kvAdis;

namespace {

constexpr std::nullopt_t NUL = std::nullopt;

// What the writer item holds afterwards: nothing, an integer or a text.
using Out = std::variant<std::monostate, qint64, const char *>;

enum class Op { Hemm, HemmCombined, Klasse, Stufe, BezKlasse, Bool };

const char *name(Op op)
{
    switch (op) {
    case Op::Hemm: return "HemmToAdis";
    case Op::HemmCombined: return "HemmCombinedToAdis";
    case Op::Klasse: return "KlasseToAdis";
    case Op::Stufe: return "StufeToAdis";
    case Op::BezKlasse: return "BezKlasseToAdis";
    case Op::Bool: return "BoolToAdis";
    }
    return "";
}

// An empty pair of braces for expected selects the first alternative of Out, which means the item
// must stay empty.
struct ExportCase {
    Op op;
    FieldValue value;
    FieldValue second; // HEMM_D or GT_KLASSE
    Out expected;
};

TEST(AdisMapping, DatabaseToAdis)
{
    // Alone, 2 is written as 4, but combined it leaves the item empty whatever the second value
    // is. A second value other than 0 or 1 is ignored, so 1 with 3 gives 2 as 1 does alone, and a
    // NULL first value with 0 still gives 5. For BezKlasse the second value matters where the
    // first is 1: with 2 it becomes B, otherwise 1.
    const ExportCase cases[] = {
        {Op::Hemm, 0, NUL, qint64(1)},         {Op::Hemm, 1, NUL, qint64(2)},
        {Op::Hemm, 2, NUL, qint64(4)},         {Op::Hemm, 3, NUL, qint64(0)},
        {Op::Hemm, 4, NUL, {}},                {Op::Hemm, -1, NUL, {}},
        {Op::Hemm, NUL, NUL, {}},
        {Op::HemmCombined, 0, 0, qint64(6)},   {Op::HemmCombined, 1, 1, qint64(8)},
        {Op::HemmCombined, 2, 0, {}},          {Op::HemmCombined, 2, 1, {}},
        {Op::HemmCombined, 2, NUL, {}},        {Op::HemmCombined, 3, 1, qint64(10)},
        {Op::HemmCombined, 0, NUL, qint64(1)}, {Op::HemmCombined, NUL, 0, qint64(5)},
        {Op::HemmCombined, 1, 2, qint64(2)},   {Op::HemmCombined, 1, 3, qint64(2)},
        {Op::HemmCombined, 1, 4, qint64(2)},   {Op::HemmCombined, NUL, NUL, {}},
        {Op::HemmCombined, 3, 0, qint64(5)},
        {Op::Klasse, 1, NUL, qint64(1)},       {Op::Klasse, 2, NUL, qint64(2)},
        {Op::Klasse, 3, NUL, {}},              {Op::Klasse, NUL, NUL, {}},
        {Op::Stufe, 1, NUL, "0"},              {Op::Stufe, 2, NUL, "1"},
        {Op::Stufe, 3, NUL, "2"},              {Op::Stufe, 4, NUL, "3"},
        {Op::Stufe, 11, NUL, "S"},             {Op::Stufe, 0, NUL, {}},
        {Op::Stufe, 5, NUL, {}},               {Op::Stufe, 14, NUL, {}},
        {Op::BezKlasse, 1, 2, "B"},            {Op::BezKlasse, 1, 1, "1"},
        {Op::BezKlasse, 1, NUL, "1"},          {Op::BezKlasse, 2, 2, "2"},
        {Op::BezKlasse, 3, 1, "S"},            {Op::BezKlasse, 4, 1, "B"},
        {Op::BezKlasse, 5, 1, {}},             {Op::BezKlasse, NUL, 2, {}},
        {Op::Bool, 0, NUL, "F"},               {Op::Bool, 1, NUL, "T"},
        {Op::Bool, 2, NUL, {}},                {Op::Bool, NUL, NUL, {}},
    };
    for (const ExportCase &c : cases) {
        // -99 only labels NULL in the trace; the conversion itself gets the empty value.
        SCOPED_TRACE(testing::Message() << name(c.op) << "(" << c.value.value_or(-99) << ", "
                                        << c.second.value_or(-99) << ")");
        // A new item for each case, so that an empty one proves this conversion wrote nothing.
        ExportItem item(1, 1, hvs_AdisCustomObjects::atText, 2, 0);
        switch (c.op) {
        case Op::Hemm: HemmToAdis(c.value, &item); break;
        case Op::HemmCombined: HemmCombinedToAdis(c.value, c.second, &item); break;
        case Op::Klasse: KlasseToAdis(c.value, &item); break;
        case Op::Stufe: StufeToAdis(c.value, &item); break;
        case Op::BezKlasse: BezKlasseToAdis(c.value, c.second, &item); break;
        case Op::Bool: BoolToAdis(c.value, &item); break;
        }
        if (std::holds_alternative<std::monostate>(c.expected)) {
            EXPECT_TRUE(item.IsEmpty());
        } else if (auto i = std::get_if<qint64>(&c.expected)) {
            ASSERT_FALSE(item.IsEmpty());
            EXPECT_EQ(item.GetAsInteger(), *i);
        } else {
            EXPECT_EQ(item.GetAsString(), QString::fromLatin1(std::get<const char *>(c.expected)));
        }
    }
    // A missing item is no error.
    HemmCombinedToAdis(0, 0, nullptr);
    BezKlasseToAdis(1, 2, nullptr);
}

struct ImportCase {
    Op op;
    const char *field; // the item's two characters in the file
    // Only the BezKlasse conversion takes this value; the other rows leave it NULL.
    FieldValue gtKlasse;
    bool ok;
    FieldValue expected;
};

TEST(AdisMapping, AdisToDatabase)
{
    // Question marks mean a missing value: the result is NULL and the conversion succeeds. An
    // unknown value such as 3 for Hemm also gives NULL but returns false, so the return value
    // alone tells the two apart. Blanks on either side are ignored, letters must match in case (S
    // is 11, s is refused), and several spellings may share a code, as + and 2 both give 1. For
    // BezKlasse the field 1 becomes 4 when gtKlasse is 2.
    const ImportCase cases[] = {
        {Op::Hemm, "+ ", NUL, true, 1},  {Op::Hemm, "2 ", NUL, true, 1},  {Op::Hemm, "- ", NUL, true, 0},
        {Op::Hemm, "1 ", NUL, true, 0},  {Op::Hemm, "0 ", NUL, true, 3},  {Op::Hemm, "4 ", NUL, true, 2},
        {Op::Hemm, "3 ", NUL, false, NUL}, {Op::Hemm, "??", NUL, true, NUL}, {Op::Hemm, " 4", NUL, true, 2},
        {Op::Klasse, " 1", NUL, true, 1}, {Op::Klasse, "2 ", NUL, true, 2}, {Op::Klasse, "3 ", NUL, false, NUL},
        {Op::Klasse, "X ", NUL, false, NUL}, {Op::Klasse, "??", NUL, true, NUL},
        {Op::Stufe, "0 ", NUL, true, 1}, {Op::Stufe, "1 ", NUL, true, 2}, {Op::Stufe, "2 ", NUL, true, 3},
        {Op::Stufe, "3 ", NUL, true, 4}, {Op::Stufe, "S ", NUL, true, 11}, {Op::Stufe, "X ", NUL, false, NUL},
        {Op::Stufe, "??", NUL, true, NUL}, {Op::Stufe, "s ", NUL, false, NUL},
        {Op::BezKlasse, "1 ", 2, true, 4}, {Op::BezKlasse, "1 ", 1, true, 1}, {Op::BezKlasse, "1 ", NUL, true, 1},
        {Op::BezKlasse, "2 ", 2, true, 2}, {Op::BezKlasse, "B ", 1, true, 4}, {Op::BezKlasse, "S ", 1, true, 3},
        {Op::BezKlasse, "3 ", 1, false, NUL}, {Op::BezKlasse, "??", 2, true, NUL},
        {Op::Bool, "0 ", NUL, true, 0},  {Op::Bool, "F ", NUL, true, 0},  {Op::Bool, "1 ", NUL, true, 1},
        {Op::Bool, "T ", NUL, true, 1},  {Op::Bool, "J ", NUL, false, NUL}, {Op::Bool, "??", NUL, true, NUL},
    };
    for (const ImportCase &c : cases) {
        SCOPED_TRACE(testing::Message() << name(c.op) << " \"" << c.field << "\" " << c.gtKlasse.value_or(-99));
        hvs_AdisStream::ThvsAdisStream s;
        s.LoadFromBytes(QByteArray("DN00000100000001020\r\nVN000001") + c.field + "\r\n");
        hvs_AdisStream::ThvsEntitaet *e = s.Entitaet(0);
        e->First();
        const ImportItem *item = e->GetItem(0);
        // Without a start value outside the tables, a field left untouched could pass for a
        // converted one.
        FieldValue field = 77; // every conversion starts from NULL
        bool ok = false;
        switch (c.op) {
        case Op::Hemm: ok = HemmFromAdis(&field, item); break;
        case Op::Klasse: ok = KlasseFromAdis(&field, item); break;
        case Op::Stufe: ok = StufeFromAdis(&field, item); break;
        case Op::BezKlasse: ok = BezKlasseFromAdis(&field, c.gtKlasse, item); break;
        case Op::Bool: ok = BoolFromAdis(&field, item); break;
        // HemmCombined has no import here, so a row using it would fail the test instead of being
        // skipped.
        default: FAIL();
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(field, c.expected);
    }
}

TEST(AdisMapping, MissingFieldOrItemChangesNothing)
{
    hvs_AdisStream::ThvsAdisStream s;
    s.LoadFromBytes("DN00000100000001020\r\nVN000001X \r\n");
    s.Entitaet(0)->First();
    // A missing item is not the same as an item of question marks: here 7 stays, while the marks
    // would set NULL. With no field to fill, even the X, which is refused otherwise, returns true.
    FieldValue field = 7;
    EXPECT_TRUE(StufeFromAdis(&field, nullptr));
    EXPECT_EQ(field, 7);
    EXPECT_TRUE(StufeFromAdis(static_cast<FieldValue *>(nullptr), s.Entitaet(0)->GetItem(0)));
    EXPECT_TRUE(BezKlasseFromAdis(nullptr, 2, nullptr));
}

TEST(AdisMapping, NamesAndTitles)
{
    // The index is the database code, so 2 leads to 4 and 3 to 0, as in the export table. The
    // outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(kHemmCodes, (std::array<int, 4>{1, 2, 4, 0}));
    EXPECT_EQ(AktionNamen()[2], QString::fromUtf8("hinzufügen"));
    EXPECT_EQ(AktionNamen()[4], QString::fromUtf8("löschen"));
    EXPECT_TRUE(AktionNamen()[0].isEmpty());
    EXPECT_EQ(StatusNamen()[1], QStringLiteral("neu"));
    EXPECT_EQ(StatusNamen()[2], QStringLiteral("vorhanden"));
    EXPECT_EQ(EntityTitle(884411), QString::fromUtf8("Güteergebnisse"));
    EXPECT_EQ(EntityTitle(884412), QString::fromUtf8("Güteproben"));
    // A number without a title gives an empty text, not an error.
    EXPECT_EQ(EntityTitle(884413), QString());
}

} // namespace
