// The schema model's rules and the creation script it writes.
#include "database/schema/hvsIBDef.h"
#include "support/kv_test.h"
#include "schema_sample.h"

#include <gtest/gtest.h>

namespace {

// Both scripts come from one definition, so a build that changed the definition it reads would
// show as a difference between a and b.
TEST(SchemaScript, FullScriptMatchesGoldenAndIsStable)
{
    THvsIBDef def;
    kvtest::fillSampleSchema(def);
    QStringList a, b;
    def.BuildScript(a, true);
    def.BuildScript(b, true);
    EXPECT_EQ(a, b);
    // join() puts no newline after the last line, so one is added here; the golden file therefore
    // ends in a newline.
    kvtest::expectGolden(a.join(QLatin1Char('\n')) + QLatin1Char('\n'), QStringLiteral("database/schema_full.sql"));
}

TEST(SchemaScript, EmptyDefinitionGivesEmptyScript)
{
    THvsIBDef def;
    // The leftover line shows that BuildScript replaces the caller's list: appending to it would
    // leave "old" behind even with nothing to write.
    QStringList sl{QStringLiteral("old")};
    def.BuildScript(sl, true);
    EXPECT_TRUE(sl.isEmpty());
}

TEST(SchemaScript, SmallTableIsFiveLines)
{
    THvsIBDef def;
    TTableItem &t = def.Table.Add(QStringLiteral("T"));
    // No call asks for NOT NULL or for the PK_T constraint; both follow from this flag alone.
    t.Fields.Add(QStringLiteral("ID")).SetPrimaryIndex(true);
    t.Fields.Add(QStringLiteral("NAME"));
    // These names match no entry in def.Domain. The script writes them as types, in upper case:
    // "varchar(10)" becomes VARCHAR(10).
    t.Fields[0]->SetDomainName(QStringLiteral("integer"));
    t.Fields[1]->SetDomainName(QStringLiteral("varchar(10)"));
    QStringList sl;
    t.WriteCreateSQL(sl);
    EXPECT_EQ(sl, QStringList({"CREATE TABLE T (", "   ID INTEGER NOT NULL,", "   NAME VARCHAR(10),",
                               "   CONSTRAINT PK_T PRIMARY KEY (ID)", ");"}));
}

TEST(SchemaModel, NamesAreNormalisedAndUnique)
{
    THvsIBDef def;
    // Outer blanks are cut, inner blanks become underscores and letters go to upper case.
    TDomainItem &a = def.Domain.Add(QStringLiteral("  kv name x "));
    EXPECT_EQ(a.Name(), QStringLiteral("KV_NAME_X"));
    TDomainItem &b = def.Domain.Add(QStringLiteral("OTHER"));
    try {
        // The new name differs from the first domain's only in case. It clashes all the same,
        // because names are compared in their normalised form.
        b.SetName(QStringLiteral("kv_name_x"));
        FAIL() << "no exception";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Eintrag mit diesem Namen schon vorhanden"));
    }
    // A refused rename must leave the old name in place, not a half-changed item.
    EXPECT_EQ(b.Name(), QStringLiteral("OTHER"));
    // IndexOf normalises what it is given too, so a name as typed finds its entry. An empty name
    // gives -1.
    EXPECT_EQ(def.Domain.IndexOf(QStringLiteral(" kv name x")), 0);
    EXPECT_EQ(def.Domain.IndexOf(QString()), -1);
}

TEST(SchemaModel, DomainTypesAndTypeText)
{
    THvsIBDef def;
    TDomainItem &d = def.Domain.Add(QStringLiteral("D"));
    d.SetDataType(QStringLiteral("VARCHAR"));
    d.SetSize(40);
    // NONE and an unknown type name are both ignored: the domain stays VARCHAR and keeps its size
    // of 40.
    d.SetDataType(QStringLiteral("NONE"));
    d.SetDataType(QStringLiteral("TEXTFELD"));
    EXPECT_EQ(d.DataType(), QStringLiteral("VARCHAR"));
    EXPECT_EQ(d.TypeText(QStringLiteral("UNICODE_FSS")), QStringLiteral("VARCHAR(40)"));
    // The collation depends on the character set and on the size: ISO8859_1 adds it at size 40,
    // but a single character goes without, as the next step shows.
    EXPECT_EQ(d.TypeText(QStringLiteral("ISO8859_1")), QStringLiteral("VARCHAR(40) collate DE_DE"));
    d.SetSize(1);
    EXPECT_EQ(d.TypeText(QStringLiteral("ISO8859_1")), QStringLiteral("VARCHAR(1)"));
    d.SetDecimal(2); // no scale for text types
    EXPECT_EQ(d.Decimal(), 0);
    // The type brings its own size, 16 in place of the 1 set before, and its own character set,
    // even when the caller names none.
    d.SetDataType(QStringLiteral("guid"));
    EXPECT_EQ(d.Size(), 16);
    EXPECT_EQ(d.TypeText(QString()), QStringLiteral("CHAR(16) CHARACTER SET OCTETS"));
    TDomainItem &n = def.Domain.Add(QStringLiteral("N"));
    n.SetDataType(QStringLiteral("INTEGER"));
    n.SetSize(9); // integers take no size
    EXPECT_EQ(n.TypeText(QString()), QStringLiteral("INTEGER"));
    n.SetDataType(QStringLiteral("NUMERIC"));
    // Size and scale follow the type, because SetDecimal depends on the type the domain has at
    // that moment: under VARCHAR above, the same 2 was dropped.
    n.SetSize(4);
    n.SetDecimal(2);
    EXPECT_EQ(n.TypeText(QString()), QStringLiteral("NUMERIC(4,2)"));
    EXPECT_EQ(hvsIBDef::TypeIndex(QStringLiteral("double precision")), 6);
    // An unknown type gives 0, not -1 as IndexOf does for a name it cannot find.
    EXPECT_EQ(hvsIBDef::TypeIndex(QStringLiteral("xyz")), 0);
}

TEST(SchemaModel, HistoryDefaultsAndCandidates)
{
    THvsIBDef def;
    // A field holds only the name of its domain, so the history rules below must get the type,
    // BLOB or INTEGER, from these entries.
    def.Domain.Add(QStringLiteral("MEMO")).SetDataType(QStringLiteral("BLOB(TEXT)"));
    def.Domain.Add(QStringLiteral("NR")).SetDataType(QStringLiteral("INTEGER"));
    TTableItem &t = def.Table.Add(QStringLiteral("T"));
    TFieldItem &id = t.Fields.Add(QStringLiteral("id"));
    TFieldItem &memo = t.Fields.Add(QStringLiteral("M"));
    memo.SetDomainName(QStringLiteral("memo"));
    id.SetDomainName(QStringLiteral("nr"));
    // With both domains set, the INTEGER field is copied into the history, while the BLOB field is
    // compared first and is no history candidate.
    EXPECT_EQ(id.History, THistoryMode::hmCopy);
    EXPECT_EQ(memo.History, THistoryMode::hmCompareCopy);
    EXPECT_TRUE(id.IsHistoryCandidate());
    EXPECT_FALSE(memo.IsHistoryCandidate());
    EXPECT_EQ(id.DomainName(), QStringLiteral("NR"));
}

TEST(SchemaModel, GeneratorStartsAndFlags)
{
    THvsIBDef def;
    TGeneratorItem &g0 = def.Generator.Add(QStringLiteral("G0"));
    TGeneratorItem &g5 = def.Generator.Add(QStringLiteral("G5"));
    g5.Start = 5;
    // The default reaches G0, which was never given a start, and generators added later such as
    // G1. G5 keeps the 5 it was given.
    def.SetDefaultGeneratorStart(1000);
    EXPECT_EQ(g0.Start, 1000);
    EXPECT_EQ(g5.Start, 5);
    EXPECT_EQ(def.Generator.Add(QStringLiteral("G1")).Start, 1000);

    TTableItem &t = def.Table.Add(QStringLiteral("KV_T"));
    t.SetGenerator(true);
    ASSERT_TRUE(t.Generator());
    EXPECT_EQ(def.Generator.Find(QStringLiteral("KV_T"))->Description, QStringLiteral("Generator für KV_T"));
    // The generator carries the table's name, so a rename has to take it along; otherwise KV_T
    // would stay behind without a table.
    t.SetName(QStringLiteral("KV_U"));
    EXPECT_TRUE(def.Generator.Find(QStringLiteral("KV_U")));
    EXPECT_FALSE(def.Generator.Find(QStringLiteral("KV_T")));
    t.SetGenerator(false);
    EXPECT_FALSE(t.Generator());

    TFieldItem &f = t.Fields.Add(QStringLiteral("LIEFERANT"));
    // The flag is kept as an entry in the table's Indexes. Its SQL name is built from the table's
    // current name and the field, hence KV_U and not KV_T.
    f.SetIndexField(true);
    ASSERT_EQ(t.Indexes.Count(), 1);
    EXPECT_EQ(t.Indexes[0]->GetSQLName(), QStringLiteral("IDX_KV_U_LIEFERANT"));
    EXPECT_EQ(t.Indexes[0]->FieldNames, QStringLiteral("LIEFERANT"));
    f.SetIndexField(false);
    EXPECT_EQ(t.Indexes.Count(), 0);
}

TEST(SchemaModel, MacrosAndTextHelpers)
{
    struct C {
        const char *line, *expected;
    };
    // Comparisons become null-safe SQL, since a plain = with a null side is not true. Macro names
    // ignore case, an unknown macro vanishes and leaves the blanks around it, "$()" stays as it
    // is, and a comparison without a left side gives nothing.
    const C cases[] = {
        {"if ($(A=B)) then", "if ((A is not distinct from B)) then"},
        {"if ($(new.X<>old.X)) then", "if ((new.X is distinct from old.X)) then"},
        {"$(IfNull^X,Y)", "if (X=0) then X=null; if (Y=0) then Y=null; "},
        {"$(ifnull^Z)", "if (Z=0) then Z=null; "},
        {"$(Null^A,B)", "A=null; B=null; "},
        {"a $(Quatsch) b", "a  b"},
        {"$() bleibt", "$() bleibt"},
        {"$(=B)", ""},
        {"$(A=B) and $(C=D)", "(A is not distinct from B) and (C is not distinct from D)"},
    };
    for (const C &c : cases)
        EXPECT_EQ(hvsIBDef::ExpandMacros(QString::fromLatin1(c.line)), QString::fromLatin1(c.expected)) << c.line;

    // The line break and the blanks around it shrink to one blank, and a comment that is never
    // closed runs to the end of the text.
    EXPECT_EQ(hvsIBDef::StripComments(QStringLiteral("/* x */ a\r\n  b /* offen")), QStringLiteral("a b"));
    int open = 0, close = 0, comma = 0;
    // Nesting is counted: the bracket at 5 closes the inner one at 3, so the partner of the one at
    // 1 is at 8.
    ASSERT_TRUE(hvsIBDef::FirstBracketPair(QStringLiteral("f(a(b),c) x"), open, close));
    EXPECT_EQ(open, 1);
    EXPECT_EQ(close, 8);
    EXPECT_FALSE(hvsIBDef::FirstBracketPair(QStringLiteral("f(a"), open, close));
    // The comma at 3 lies inside brackets and is passed over. The result, 7, is the place just
    // after the comma at 6, where "d" begins.
    ASSERT_TRUE(hvsIBDef::FirstTopLevelComma(QStringLiteral("a(b,c),d"), comma));
    EXPECT_EQ(comma, 7);

    THvsIBDef def;
    TProcedureItem &p = def.StoredProcedure.Add(QStringLiteral("P"));
    // A bracket inside a comment must not count as a parameter list, so only the second text has
    // parameters.
    p.Text = QStringList{QStringLiteral("/* (kein Parameter) */"), QStringLiteral("as begin end")};
    EXPECT_FALSE(p.HasParameters());
    p.Text = QStringList{QStringLiteral("(A integer)"), QStringLiteral("as begin end")};
    EXPECT_TRUE(p.HasParameters());
    QStringList sl;
    def.StoredProcedure.Add(QStringLiteral("LEER")).WriteCreateSQL(sl);
    EXPECT_TRUE(sl.isEmpty());
}

TEST(SchemaModel, ExternalFunctionWithBodyIsAPsqlFunction)
{
    THvsIBDef def;
    def.Domain.Add(QStringLiteral("KV_INT32")).SetDataType(QStringLiteral("INTEGER"));
    TExternalItem &f = def.ExternalFunction.Add(QStringLiteral("KV_AND"));
    f.DLL = QStringLiteral("ib_udf");
    f.SetParameter(1, QStringLiteral("KV_INT32"));
    // Number 2 is left out on purpose: parameters keep their numbers, so the function gets A1 and
    // A3 and its body can rely on those names.
    f.SetParameter(3, QStringLiteral("kv_int32"));
    f.SetResultParameter(QStringLiteral("KV_INT32"));
    QStringList ext, extDrop;
    f.WriteCreateSQL(ext);
    f.WriteDropSQL(extDrop);
    EXPECT_TRUE(ext.first().startsWith(QLatin1String("declare external function KV_AND")));
    EXPECT_EQ(extDrop, QStringList{QStringLiteral("drop external function KV_AND;")});

    // A body changes both the create and the drop statement, although DLL is still set: the body
    // takes precedence.
    f.Body = QStringList{QStringLiteral("begin"), QStringLiteral("  return bin_and(A1, A3);"), QStringLiteral("end")};
    QStringList sl, drop;
    f.WriteCreateSQL(sl);
    f.WriteDropSQL(drop);
    // The body holds semicolons of its own, so the terminator is switched to ^ around the function
    // and back afterwards.
    EXPECT_EQ(sl, QStringList({" ", "SET TERM ^;", "CREATE FUNCTION KV_AND (A1 KV_INT32, A3 KV_INT32) RETURNS KV_INT32 AS", "begin",
                               "  return bin_and(A1, A3);", "end", "^", "SET TERM ;^"}));
    EXPECT_EQ(drop, QStringList{QStringLiteral("DROP FUNCTION KV_AND;")});
    EXPECT_EQ(f.GetObjectType(), okExternal);
}

TEST(SchemaModel, OldTriggerTypIdentifier)
{
    THvsIBDef def;
    TTableItem &t = def.Table.Add(QStringLiteral("T"));
    TTriggerItem &tr = t.Triggers.Add(QStringLiteral("X"));
    // The old identifier holds time and action in one word, with or without a leading "tg".
    struct C {
        const char *typ;
        TibTriggerTyp time;
        int actions;
    } cases[] = {{"AfterInsert", TibTriggerTyp::ibtpAfter, ibtaInsert},
                 {"BeforeUpdate", TibTriggerTyp::ibtpBefore, ibtaUpdate},
                 {"tgAfterDelete", TibTriggerTyp::ibtpAfter, ibtaDelete}};
    for (const C &c : cases) {
        // One trigger serves all the cases, so each call must replace the action as well as the
        // time; a leftover insert flag would spoil the update case.
        tr.SetTyp(QString::fromLatin1(c.typ));
        EXPECT_EQ(tr.TriggerTyp, c.time) << c.typ;
        EXPECT_EQ(tr.Actions, c.actions) << c.typ;
    }
}

} // namespace
