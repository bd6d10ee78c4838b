// The statements the dairy module builds, as exact text.
#include "printing/modules/dm_PR_Molkerei.h"

#include <gtest/gtest.h>

using namespace dm_PR_Molkerei;

// Each row is a kind and its minimum, and a supplier qualifies by falling short of one of them.
// The parts come in a fixed order, not that of the rows: fat leads in the second case though its
// row is last. Lactose (3) and FFT (4) are joined with "and" when both are asked for, so a
// supplier must lack both; alone, either stands as a part of its own.
TEST(DairySql, SampleCountConditionJoinsLactoseAndFftOnlyTogether)
{
    struct Case {
        std::vector<std::pair<int, int>> rows;
        const char *expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{{3, 10}, {4, 10}, {1, 4}}, "and ((ANZ_FETT<4) or ((ANZ_LAKT<10) and (ANZ_FFT<10)))"},
        {{{4, 8}}, "and ((ANZ_FFT<8))"},
        {{{5, 2}, {6, 1}}, "and ((ANZ_ZELLEN<2) or (ANZ_KEIME<1))"},
        // the last row of a kind wins
        {{{3, 9}, {3, 12}}, "and ((ANZ_LAKT<12))"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SampleCountCondition(c.rows).toStdString(), c.expected);
}

// A row is kind, comparison and count. The comparisons seen here are 1 for <, 3 for =, 4 for > and
// 5 for >=, so {1, 5, 3} becomes ANZ_FETT>=3. The row {2, 0, 9} adds nothing to the condition.
TEST(DairySql, ListKindConditionComparesGermsForKindSeven)
{
    EXPECT_EQ(ListKindCondition({}), QString());
    EXPECT_EQ(ListKindCondition({{7, 1, 2}}), QStringLiteral("and ((ANZ_KEIME<2))"));
    EXPECT_EQ(ListKindCondition({{1, 5, 3}, {5, 3, 1}, {2, 0, 9}}), QStringLiteral("and ((ANZ_FETT>=3) or (ANZ_ZELLEN=1))"));
    // The condition has to land between the where line and the order by.
    const QString sel = LieferantSelect(41, false, ListKindCondition({{7, 4, 0}}));
    EXPECT_TRUE(sel.endsWith(QStringLiteral("\nwhere (A.AKTIV=1)\nand ((ANZ_KEIME>0))\norder by M_NUMMER_S,NUMMER")))
        << sel.toStdString();
    // With no condition the order by follows directly, without a blank line between.
    EXPECT_TRUE(LieferantSelect(41, false, {}).endsWith(QStringLiteral("\nwhere (A.AKTIV=1)\norder by M_NUMMER_S,NUMMER")));
}

// The flag is true for an organisation recipient. For keys 20 and 43 it adds a test on the dairy's
// NOTIF_MOLKEREI. Keys 14 and 20 take states other than 1 and 13, key 43 just 11, 12 and 14.
TEST(DairySql, NotificationListsForOrganisationRecipientAndDairy)
{
    EXPECT_EQ(LieferantCondition(14, false),
              QStringLiteral("where EXISTS(select E.ID from KV_BEWERTUNG E where A.LIEF_MOLK=E.LIEF_MOLK and E.BDatum=:VDATUM "
                             "and (not(E.N_ZZ in (1,13)) or not(E.N_KZ in (1,13))))"));
    EXPECT_EQ(LieferantCondition(20, true),
              QStringLiteral("where EXISTS(select E.ID from KV_BEWERTUNG E where A.LIEF_MOLK=E.LIEF_MOLK and E.BDatum=:VDATUM "
                             "and (not(E.N_ZZ in (1,13)) or not(E.N_KZ in (1,13))) and EXISTS(select F.ID from KV_MOLKEREI F "
                             "where F.ID=A.MOLKEREI and (not F.NOTIF_MOLKEREI=1)))"));
    EXPECT_EQ(LieferantCondition(43, true),
              QStringLiteral("where EXISTS(select E.ID from KV_BEWERTUNG E where A.LIEF_MOLK=E.LIEF_MOLK and E.BDatum=:VDATUM "
                             "and ((E.N_ZZ in (11,12,14)) or (E.N_KZ in (11,12,14))) and EXISTS(select F.ID from KV_MOLKEREI F "
                             "where F.ID=A.MOLKEREI and (not F.NOTIF_MOLKEREI=1)))"));
    // Key 6 asks for a rating of the date and nothing more, even for a recipient. The blank before
    // the bracket belongs to the expected text.
    EXPECT_EQ(LieferantCondition(6, true),
              QStringLiteral("where EXISTS(select E.ID from KV_BEWERTUNG E where A.LIEF_MOLK=E.LIEF_MOLK and E.BDatum=:VDATUM )"));
}

TEST(DairySql, ValueRowsKeepTheSingleValuesOnlyForKeys42And43)
{
    for (int key : {42, 43})
        EXPECT_EQ(BewPosSelect(key), QStringLiteral("select * from KVP_I_BEWERTUNG(:LIEF_MOLK,:BDATUM)\norder by ATYP, PDATUM desc"));
    // Other lists drop the rows with DTYP 1, as key 14 shows.
    EXPECT_EQ(BewPosSelect(14),
              QStringLiteral("select * from KVP_I_BEWERTUNG(:LIEF_MOLK,:BDATUM)\nwhere DTYP<>1\norder by ATYP, PDATUM desc"));
}

TEST(DairySql, ResultsOfADayBindTheDay)
{
    // the day is a parameter, never a literal in the text
    for (int key : {4, 7}) {
        const QString sql = UErgSelect(key);
        EXPECT_TRUE(sql.contains(QStringLiteral(":TAG"))) << sql.toStdString();
        EXPECT_FALSE(sql.contains(QLatin1Char('\''))) << sql.toStdString();
    }
    // The day goes in as the fourth argument of either procedure.
    EXPECT_TRUE(UErgSelect(7).contains(QStringLiteral("KVP_I_MOLK_GMW(:ID,null,null,:TAG) A")));
    EXPECT_TRUE(UErgSelect(4).contains(QStringLiteral("KVP_I_MOLK_UERG(:ID,null,null,:TAG, null) A")));
    EXPECT_TRUE(UErgSelect(5).startsWith(QStringLiteral("execute block (AJOB integer = :AJOB, AADRESSE integer = :AADRESSE)")));
    EXPECT_TRUE(UErgSelect(40).contains(QStringLiteral("for select distinct(C.UERGEBNIS_MW) from KV_BATCHLAB A")));
}

TEST(DairySql, GermanMonthNames)
{
    EXPECT_EQ(MonthName(3), QStringLiteral("März"));
    EXPECT_EQ(ShortMonthName(12), QStringLiteral("Dez"));
    // Months count from 1, and 0 yields an empty name instead of a wrong one.
    EXPECT_EQ(MonthName(0), QString());
}
