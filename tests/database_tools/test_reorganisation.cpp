// The reorganisation by hand: each part alone, and a failed step named while the others run.
#include "database/product/kvListe.h"
#include "database/tools/Reorganisation.h"
#include "tools_db.h"

using namespace kvtest;

namespace {

// Runs the reorganisation with chosen parts on a seeded product database and judges it by row
// counts and by the result's list of failures. Each test gets a fresh database from ToolsDbTest,
// and counts() takes a snapshot of three tables to compare before and after a run. The first test
// makes three runs on the same database, each measured against the snapshot before it, so their
// order matters. The second test seeds a name clash first and then selects all parts in one run.
class ReorganisationRun : public ToolsDbTest {
protected:
    struct Counts {
        int keys, lists, programLists;
        bool operator==(const Counts &) const = default;
    };
    // Lists are counted below ID 1000, so the rows a test inserts as 1001 and 1002 stay out and 0
    // means that no standard list was stored.
    Counts counts()
    {
        return {p().count(QStringLiteral("select count(*) from KV_SCHLUESSEL")),
                p().count(QStringLiteral("select count(*) from KV_LISTE where ID<1000")),
                p().count(QStringLiteral("select count(*) from KV_NUTZER_PRGLST"))};
    }
};

TEST_P(ReorganisationRun, EachPartRunsAlone)
{
    const Counts empty = counts();
    ASSERT_EQ(empty.keys, 0);
    ASSERT_EQ(empty.lists, 0);

    Reorganisation::TAuswahl regional;
    regional.Regionalschluessel = true;
    EXPECT_TRUE(Reorganisation::Run(p().db, 0, regional).ok());
    EXPECT_EQ(counts(), empty);

    Reorganisation::TAuswahl keys;
    keys.Schluessel = true;
    EXPECT_TRUE(Reorganisation::Run(p().db, 0, keys).ok());
    const Counts afterKeys = counts();
    EXPECT_GT(afterKeys.keys, 97);
    EXPECT_EQ(afterKeys.lists, 0);
    EXPECT_EQ(afterKeys.programLists, empty.programLists);

    Reorganisation::TAuswahl lists;
    lists.Listen = true;
    EXPECT_TRUE(Reorganisation::Run(p().db, 0, lists).ok());
    const Counts afterLists = counts();
    // The list run must add nothing to the keys, so this compares with the snapshot after the key
    // run and not with the empty one.
    EXPECT_EQ(afterLists.keys, afterKeys.keys);
    EXPECT_EQ(afterLists.lists, kvListe::StandardListCount);
    EXPECT_GT(afterLists.programLists, empty.programLists);
}

TEST_P(ReorganisationRun, FailedStepIsNamedAndTheOthersRun)
{
    // a derived list already carries the bracketed name the standard list's namesake would get
    const QString name = QString::fromLatin1(kvListe::StandardLists[0].NAME);
    for (const auto &[id, n] : {std::pair{1001, name}, std::pair{1002, QLatin1Char('[') + name + QLatin1Char(']')}})
        p().exec(QStringLiteral("insert into KV_LISTE(ID,NAME,ART,TYP,SDRUCK,JOB) values(%1,'%2',%3,%4,1,0)")
                     .arg(id)
                     .arg(n)
                     .arg(kvListe::StandardLists[0].ART)
                     .arg(kvListe::StandardLists[0].TYP));
    Reorganisation::TAuswahl all;
    all.Schluessel = all.Listen = all.Regionalschluessel = true;
    const auto result = Reorganisation::Run(p().db, 0, all);
    ASSERT_FALSE(result.ok());
    // Failures are prefixed with the name of their step. The list step being first also shows that
    // no earlier step reported one.
    EXPECT_TRUE(result.failures.first().startsWith(QStringLiteral("Standardlisten: ")));
    EXPECT_TRUE(result.failures.first().contains(QStringLiteral("\"%1\"").arg(name))) << result.failures.first().toStdString();
    // the keys before and the steps after it ran
    EXPECT_GT(counts().keys, 97);
    for (const QString &f : result.failures)
        EXPECT_FALSE(f.startsWith(QStringLiteral("Standardschlüssel")) || f.startsWith(QStringLiteral("Regionalschlüssel")))
            << f.toStdString();
    EXPECT_EQ(counts().lists, 0); // the failed step was rolled back
}

KV_FB_INSTANTIATE(ReorganisationRun);

} // namespace
