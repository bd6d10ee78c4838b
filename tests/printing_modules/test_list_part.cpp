// The list part of the reorganisation with the shipped layouts: every layout stored with its
// list's GUID, a second run touching only job stamps, derived lists making way, files that cannot
// be taken named in the failures.
#include "modules_fixture.h"

#include "database/product/kvListe.h"
#include "printing/hvsPrintStd.h"
#include "printing/modules/dm_PR_Layouts.h"

#include <QCryptographicHash>

using namespace modulestest;

namespace {

// Checks how a reorganisation run fills KV_LISTE: which lists get a shipped layout, what a
// repeated run leaves alone, how a clash of names is settled and how unusable layout files are
// reported. The tests put rows into a certain state, commit, call RunReorganisation with a job
// number and read the table back through bytes, snapshot or val. The layouts are already stored
// when a test starts, as the first one reads them before its own run. The commit matters because
// the run is handed the database, not the test's pending changes.
class ListPart : public ModulesTest {
protected:
    // ID, name, text, GUID, SDRUCK and a hash of the layout of every list
    QByteArray bytes(const QString &sql)
    {
        // A missing row and a null column both come back as an empty array, so a caller that needs
        // a real layout has to test for emptiness first.
        kv::fb::Statement q(dm().db, t(), sql);
        q.execute();
        return q.next() && !q.field(0).isNull() ? q.field(0).asBytes() : QByteArray();
    }
    // JOB is not selected, so two snapshots stay equal when a run changes nothing but the job
    // stamps. The order by ID lets rows be compared by position, and a null layout shows as "-",
    // which no MD5 text can equal.
    QStringList snapshot()
    {
        QStringList rows;
        kv::fb::Statement q(dm().db, t(), QStringLiteral("select ID, NAME, TXT, GUID, SDRUCK, REPORT from KV_LISTE order by ID"));
        q.execute();
        while (q.next())
            rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                        .arg(q.field(0).asInteger())
                        .arg(q.field(1).asString(), q.field(2).asString(), q.field(3).asString())
                        .arg(q.field(4).asInteger())
                        .arg(q.field(5).isNull() ? QStringLiteral("-")
                                                 : QString::fromLatin1(QCryptographicHash::hash(q.field(5).asBytes(), QCryptographicHash::Md5).toHex()));
        return rows;
    }
};

TEST_P(ListPart, EveryShippedLayoutIsStoredWithItsGuidAndASecondRunOnlyStampsJobs)
{
    int shipped = 0;
    for (const kvListe::TListenRec &l : kvListe::StandardLists) {
        if (!dm_PR_Layouts::Shipped(l.ID))
            continue;
        ++shipped;
        SCOPED_TRACE(l.NAME);
        kv::fb::Statement q(dm().db, t(), QStringLiteral("select REPORT from KV_LISTE where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(l.ID);
        q.execute();
        ASSERT_TRUE(q.next());
        ASSERT_FALSE(q.field(0).isNull());
        ThvsPrint p;
        // The print object carries the list's GUID before it loads the stored bytes. The count of
        // page items then rules out a layout that loads but is empty.
        p.SetGUID(QLatin1String(l.GUID));
        EXPECT_TRUE(p.LoadFromStream(q.field(0).asBytes()));
        EXPECT_GT(p.Page.Content.Count(), 0);
    }
    // Without this lower bound the loop would pass with nothing checked if Shipped turned every
    // list down.
    EXPECT_GE(shipped, 26);

    const QStringList before = snapshot();
    commit();
    const auto second = kvInitialData::RunReorganisation(dm().db, 4242);
    EXPECT_TRUE(second.ok()) << second.failures.join('\n').toStdString();
    EXPECT_EQ(snapshot(), before);
    // Standard lists have IDs below 1000, while the derived ones in the next test start at 1001.
    // No standard list may carry a job number other than 4242, although the snapshots are equal.
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_LISTE where ID<1000 and JOB<>4242")).toInt(), 0);
}

TEST_P(ListPart, DerivedListMakesWayAndAClashNamesTheList)
{
    // a derived list took the name of the standard list LB002
    run(QStringLiteral("update KV_LISTE set NAME='LB002-alt' where ID=2"));
    // List 2 has just given up LB002, so 1001 holds that name when the run begins and has to move
    // to "[LB002]".
    run(QStringLiteral("insert into KV_LISTE(ID,NAME,TXT,GUID,TYP,ART,SDRUCK,JOB) values(1001,'LB002','eigene','{00000000-0000-0000-0000-000000001001}',3,3,1,0)"));
    commit();
    auto result = kvInitialData::RunReorganisation(dm().db, 7);
    EXPECT_TRUE(result.ok()) << result.failures.join('\n').toStdString();
    EXPECT_EQ(val(QStringLiteral("select NAME from KV_LISTE where ID=1001")).toString(), QStringLiteral("[LB002]"));

    // the bracketed name is taken as well: the failure names the list
    run(QStringLiteral("update KV_LISTE set NAME='LB002-alt' where ID=2"));
    // 1001 still holds "[LB002]" from job 7, so 1002 has no bracketed name left to move to and job
    // 8 has to report the clash.
    run(QStringLiteral("insert into KV_LISTE(ID,NAME,TXT,GUID,TYP,ART,SDRUCK,JOB) values(1002,'LB002','zweite','{00000000-0000-0000-0000-000000001002}',3,3,1,0)"));
    commit();
    result = kvInitialData::RunReorganisation(dm().db, 8);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.failures.join('\n').contains(QStringLiteral("Die Liste \"LB002\" kann nicht in \"[LB002]\" umbenannt werden")))
        << result.failures.join('\n').toStdString();
}

// A standard list whose layout or GUID is null gets the shipped layout again; one with both keeps its own.
TEST_P(ListPart, ListsWithoutLayoutOrGuidGetTheShippedLayoutAgain)
{
    ThvsPrint own;
    // One text item is enough to make these bytes differ from the shipped layout. The unique_ptr
    // hands the item over to the same collection that it gets as its constructor argument.
    own.Page.Content.Add(std::make_unique<ThvsPrintText>(&own.Page.Content));
    const QByteArray ownBytes = own.SaveToStream();
    // Read before the loop, because each case overwrites or clears the layout of list 6.
    const QByteArray shipped = bytes(QStringLiteral("select REPORT from KV_LISTE where ID=6"));
    ASSERT_FALSE(shipped.isEmpty());
    const struct {
        bool report, guid, reloaded;
    } cases[] = {{false, true, true}, {true, false, true}, {false, false, true}, {true, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("report %1, guid %2").arg(c.report).arg(c.guid).toStdString());
        // Each case sets all four columns anew, so none depends on the one before it. "eigen" is a
        // marker: it survives in NAME only when the run keeps the list's own layout.
        kv::fb::Statement q(dm().db, t(), QStringLiteral("update KV_LISTE set REPORT=:R, GUID=:G, NAME='eigen', TXT='eigen' where ID=6"));
        if (c.report)
            q.param(QStringLiteral("R")).setBytes(ownBytes);
        else
            q.param(QStringLiteral("R")).setNull();
        if (c.guid)
            q.param(QStringLiteral("G")).setString(QStringLiteral("{7E1A3C50-4B56-4C69-9B73-000000000006}"));
        else
            q.param(QStringLiteral("G")).setNull();
        q.execute();
        commit();
        const auto result = kvInitialData::RunReorganisation(dm().db, 11);
        EXPECT_TRUE(result.ok()) << result.failures.join('\n').toStdString();
        // a kept layout is only re-saved in the current form (with its GUID)
        EXPECT_EQ(bytes(QStringLiteral("select REPORT from KV_LISTE where ID=6")) == shipped, c.reloaded);
        // The GUID is the same after all four cases: it was either kept or put back by the run.
        EXPECT_EQ(val(QStringLiteral("select GUID from KV_LISTE where ID=6")).toString(), QStringLiteral("{7E1A3C50-4B56-4C69-9B73-000000000006}"));
        EXPECT_EQ(val(QStringLiteral("select NAME from KV_LISTE where ID=6")).toString() == QStringLiteral("eigen"), !c.reloaded);
    }
}

TEST_P(ListPart, LayoutFilesThatCannotBeTakenAreNamed)
{
    // a program folder whose files are missing, damaged or of another list
    const QString folder = tmp_.file(QStringLiteral("prog"));
    QDir().mkpath(folder + QStringLiteral("/REPORT"));
    for (const QString &f : QDir(repoRoot() + QStringLiteral("/REPORT")).entryList(QDir::Files))
        QFile::copy(repoRoot() + QStringLiteral("/REPORT/") + f, folder + QStringLiteral("/REPORT/") + f);
    QFile::remove(folder + QStringLiteral("/REPORT/PR_0004.HVSRPT"));
    // QFile::copy does not overwrite, so list 6's own file has to go before the file of list 13
    // can take its name.
    QFile::remove(folder + QStringLiteral("/REPORT/PR_0006.HVSRPT"));
    QFile::copy(repoRoot() + QStringLiteral("/REPORT/PR_0013.HVSRPT"), folder + QStringLiteral("/REPORT/PR_0006.HVSRPT"));
    {
        // Leaving the block closes the file, so the cut-off text is on disk before the run reads
        // it.
        QFile bad(folder + QStringLiteral("/REPORT/PR_0007.HVSRPT"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("object ThvsPrint\n  GUID = '{7E1A3C50-4B56-4C69-9B73-000000000007}'\n  ContentList = <\n    item\n");
    }
    dm_Liste::ProgramFolder() = folder;
    // A list that has both layout and GUID would keep them and its file would not matter, so the
    // four layouts are cleared. List 13 has an intact file and shows that the bad ones do not hold
    // up a good one.
    run(QStringLiteral("update KV_LISTE set REPORT=null where ID in (4,6,7,13)"));
    commit();
    const auto result = kvInitialData::RunReorganisation(dm().db, 9);
    const QString failures = result.failures.join('\n');
    // The three bad files share one failure entry, hence a size of 1 with three names to look for
    // in it.
    ASSERT_EQ(result.failures.size(), 1) << failures.toStdString();
    EXPECT_TRUE(failures.startsWith(QStringLiteral("Layoutdateien: "))) << failures.toStdString();
    for (const char *file : {"PR_0004.HVSRPT\" fehlt", "PR_0006.HVSRPT\" gehört nicht zur Liste 6", "PR_0007.HVSRPT\" ist beschädigt"})
        EXPECT_TRUE(failures.contains(QString::fromUtf8(file))) << file << "\n" << failures.toStdString();
    // the lists whose file was taken have their layout, the others stay without
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_LISTE where ID in (4,6,7) and REPORT is null")).toInt(), 3);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_LISTE where ID=13 and REPORT is not null")).toInt(), 1);
}

KV_FB_INSTANTIATE(ListPart);

} // namespace
