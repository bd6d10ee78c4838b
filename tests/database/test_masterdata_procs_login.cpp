// Login with one job a day, the session start, print and processing jobs, grid layouts and the
// users' choice of list layouts.
#include "masterdata_procs_db.h"

using namespace kvtest;

namespace {

using LoginProc = MasterDataProcTest;

// The day is an argument of KVP_ANMELDUNG, so a fixed date and the day after it stand in for two
// days of work.
TEST_P(LoginProc, OneJobPerUserAndDay)
{
    exec("insert into KV_NUTZER(ID,SIGNUM,NAME,RECHTE,JOB) values(31,'ANN','Anna',2,0)");
    const QDate day(2026, 3, 2);
    const ProcRow first = one("select NUTZER, RECHTE, JOB from KVP_ANMELDUNG(?, ?)", {QStringLiteral("ANN"), day});
    EXPECT_EQ(first.at(QStringLiteral("NUTZER")).toInt(), 31);
    EXPECT_EQ(first.at(QStringLiteral("RECHTE")).toInt(), 2);
    const ProcRow again = one("select JOB from KVP_ANMELDUNG(?, ?)", {QStringLiteral("ANN"), day});
    // The second login of the day has to return the job of the first, not make another.
    EXPECT_EQ(again.at(QStringLiteral("JOB")), first.at(QStringLiteral("JOB")));
    const ProcRow next = one("select JOB from KVP_ANMELDUNG(?, ?)", {QStringLiteral("ANN"), day.addDays(1)});
    EXPECT_NE(next.at(QStringLiteral("JOB")), first.at(QStringLiteral("JOB")));
    // Three logins on two days leave two jobs.
    EXPECT_EQ(count("select count(*) from KV_JOB where NUTZER = 31"), 2);
    // an unknown sign and the conversion user 0 log nobody in and write nothing
    for (const char *signum : {"XYZ", "0", ""})
        EXPECT_TRUE(rows("select * from KVP_ANMELDUNG(?, ?)", {QString::fromLatin1(signum), day}).empty()) << signum;
    // User 31 has a job of that day from the logins above and is left out, so what remains could
    // come from the refused signs alone.
    EXPECT_EQ(count("select count(*) from KV_JOB where DATUM = ? and NUTZER <> 31", {day}), 0);
}

// KVP_SYNC_START gets the job of a login, so the test logs in first and then compares the state
// before and after the start.
TEST_P(LoginProc, SessionStartCleansUpAndNamesTheConnectionsJob)
{
    exec("insert into KV_NUTZER(ID,SIGNUM,NAME,JOB) values(32,'BOB','Bob',0)");
    const int job = value("select JOB from KVP_ANMELDUNG('BOB', current_date)").toInt();
    addDairy(2001, 201);
    const QDate today = QDate::currentDate();
    // The dates are relative to today because the outcome depends on it: a membership deregistered
    // today or earlier becomes inactive, while one that ends tomorrow or has no end stays active.
    struct Case {
        int id;
        QVariant abmeldung;
        int aktivAfter;
    } cases[] = {{2101, today, 0}, {2102, today.addDays(-3), 0}, {2103, today.addDays(1), 1}, {2104, QVariant(), 1}};
    for (const Case &c : cases) {
        // The membership is created first and gets its deregistration by the update that follows,
        // which finds it by c.id.
        addSupplier(c.id + 100, c.id, 2001, c.id, QDate(2020, 1, 1));
        exec("update KV_LIEF_MOLK set ABMELDUNG = ? where ID = ?", {c.abmeldung, c.id});
    }
    // Two batches that differ in status: the start moves status 2 to 9 and leaves status 1 as it
    // is.
    exec("insert into KV_BATCHLAB(ID,UDATUM,STATUS,JOB) values(2001,current_date,2,0)");
    exec("insert into KV_BATCHLAB(ID,UDATUM,STATUS,JOB) values(2002,current_date,1,0)");
    // Before the start the connection has no job of its own and reads 0. After it the same query
    // returns the job passed in.
    EXPECT_EQ(value("select JOB from KVP_HIST_JOB").toInt(), 0);
    exec("execute procedure KVP_SYNC_START(?)", {job});
    for (const Case &c : cases) {
        EXPECT_EQ(count("select AKTIV from KV_LIEF_MOLK where ID = ?", {c.id}), c.aktivAfter) << c.id;
        if (c.aktivAfter == 0) {
            // A membership switched off by the start carries the session's job, so the change can
            // be traced to that login.
            EXPECT_EQ(count("select JOB from KV_LIEF_MOLK where ID = ?", {c.id}), job);
        }
    }
    EXPECT_EQ(count("select STATUS from KV_BATCHLAB where ID = 2001"), 9);
    EXPECT_EQ(count("select STATUS from KV_BATCHLAB where ID = 2002"), 1);
    EXPECT_EQ(value("select JOB from KVP_HIST_JOB").toInt(), job);
    // The start is given a job alone; user 32 is the one who logged in for it.
    EXPECT_EQ(count("select NUTZER from KV_TEMP_NUTZER where ID = 0"), 32);
    // a second start on the same connection keeps one row
    exec("execute procedure KVP_SYNC_START(?)", {job});
    EXPECT_EQ(count("select count(*) from KV_TEMP_NUTZER"), 1);
    // without a job of that number the start fails as a whole
    EXPECT_ANY_THROW(exec("execute procedure KVP_SYNC_START(987654)"));
}

TEST_P(LoginProc, PrintAndProcessingJobs)
{
    const QDateTime at(QDate(2026, 4, 1), QTime(8, 30));
    const int d1 = value("select ID from KVP_APPEND_DRUCKJOB(7, ?, 12)", {at}).toInt();
    // The same arguments again must make a second print job, unlike a login, which reuses the job
    // of the day.
    const int d2 = value("select ID from KVP_APPEND_DRUCKJOB(7, ?, 12)", {at}).toInt();
    EXPECT_NE(d1, d2);
    const ProcRow d = one("select JOB, LISTE, DATUM from KV_DRUCKJOB where ID = ?", {d1});
    EXPECT_EQ(d.at(QStringLiteral("JOB")).toInt(), 7);
    EXPECT_EQ(d.at(QStringLiteral("LISTE")).toInt(), 12);
    // The time of day has to survive the round trip, not just the date.
    EXPECT_EQ(d.at(QStringLiteral("DATUM")).toDateTime(), at);
    const int v = value("select ID from KVP_APPEND_VERARBJOB(8, ?)", {at}).toInt();
    EXPECT_EQ(count("select JOB from KV_VERARBJOB where ID = ?", {v}), 8);
}

TEST_P(LoginProc, GridLayoutsAreStoredOnlyWithUserTypeAndName)
{
    // The first three cases each lack one thing: an empty name, type 0 or user 0. The last two are
    // complete and differ in std.
    struct Case {
        QVariant id, user, typ, name;
        int std;
        bool stored;
    } cases[] = {
        {QVariant(), 10, 3, QStringLiteral(""), 0, false},
        {QVariant(), 10, 0, QStringLiteral("Ansicht"), 0, false},
        {QVariant(), 0, 3, QStringLiteral("Ansicht"), 0, false},
        {QVariant(), 10, 3, QStringLiteral("Ansicht"), 0, true},
        {QVariant(), 10, 3, QStringLiteral("Standard"), 1, true},
    };
    for (const Case &c : cases) {
        const ProcRow r = one("select ID from KVP_EDIT_LISTENCONT(?, ?, ?, ?, 'A;B', 0, ?)", {c.id, c.user, c.typ, c.name, c.std});
        // A refused layout still gives a row, with a null ID, so callers have to check the ID and
        // not the number of rows.
        EXPECT_EQ(r.at(QStringLiteral("ID")).isValid(), c.stored) << c.name.toString().toStdString();
        if (c.stored) {
            const int id = r.at(QStringLiteral("ID")).toInt();
            // The ID shows the kind of layout: those with std 0 are numbered from 1000000 up,
            // those with std 1 below that.
            EXPECT_EQ(id >= 1000000, c.std == 0) << id;
            // storing again changes only the fields
            const ProcRow again = one("select ID from KVP_EDIT_LISTENCONT(?, 10, 3, 'Neu', 'C', 5, 0)", {id});
            EXPECT_EQ(again.at(QStringLiteral("ID")).toInt(), id);
            // The second call also passed the name Neu, which is not taken over. The fields change
            // from A;B to C, and PRG_LISTE is null.
            const ProcRow stored = one("select NAME, FELDER, PRG_LISTE from KV_LISTENCONT where ID = ?", {id});
            EXPECT_EQ(stored.at(QStringLiteral("NAME")), c.name);
            EXPECT_EQ(stored.at(QStringLiteral("FELDER")).toString(), QStringLiteral("C"));
            EXPECT_FALSE(stored.at(QStringLiteral("PRG_LISTE")).isValid());
        }
    }
}

TEST_P(LoginProc, UsersFollowTheDefaultListUnlessTheyChooseAnother)
{
    // Both lists share this GUID, which ties the derived list 1000901 to its standard list 901.
    const QString guid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    exec("insert into KV_LISTE(ID,GUID,NAME,TXT,ART,TYP,JOB) values(901,?,'Std','Standard',1,1,0)", {guid});
    exec("insert into KV_LISTE(ID,GUID,NAME,TXT,ART,TYP,JOB) values(1000901,?,'Eigen','Abgeleitet',2,1,0)", {guid});
    // The row of user 0 holds the default for program list 77; user 10 has no row yet and follows
    // it.
    exec("insert into KV_NUTZER_PRGLST(ID,NUTZER,PRGLST,LISTE,JOB) values(901,0,77,901,0)");
    // Collects the active lists of a user instead of stopping at the first, so a second active
    // list would fail the comparison.
    auto active = [&](int user) {
        QList<int> chosen;
        for (const ProcRow &r : rows("select LISTE, AKTIV from KVP_I_NUTZER_PRGLST(?, 77)", {user}))
            if (r.at(QStringLiteral("AKTIV")).toInt() == 1)
                chosen << r.at(QStringLiteral("LISTE")).toInt();
        return chosen;
    };
    // Both lists are offered before user 10 has chosen anything, with the default marked active.
    EXPECT_EQ(rows("select * from KVP_I_NUTZER_PRGLST(10, 77)").size(), 2u);
    EXPECT_EQ(active(10), QList<int>{901});
    exec("execute procedure KVP_EDIT_NUTZER_PRGLST(10, 77, 1000901, 5)");
    EXPECT_EQ(active(10), QList<int>{1000901});
    // The choice is stored as one row of the user's own, and it outweighs the default.
    EXPECT_EQ(count("select count(*) from KV_NUTZER_PRGLST where NUTZER = 10 and PRGLST = 77"), 1);
    // choosing the default again drops the user's own row
    exec("execute procedure KVP_EDIT_NUTZER_PRGLST(10, 77, 901, 5)");
    // With no row left, the user follows the default again.
    EXPECT_EQ(count("select count(*) from KV_NUTZER_PRGLST where NUTZER = 10 and PRGLST = 77"), 0);
    EXPECT_EQ(active(10), QList<int>{901});
    // the standard list of a derived layout, and none for a list that has no standard
    const ProcRow g = one("select ID, ID_SCHL, GUID from KVP_GUID_LISTENSCHL(1000901)");
    // ID_SCHL is the standard list found for the derived one, and both carry the GUID set above.
    EXPECT_EQ(g.at(QStringLiteral("ID_SCHL")).toInt(), 901);
    EXPECT_EQ(g.at(QStringLiteral("GUID")).toString(), guid);
    EXPECT_TRUE(rows("select * from KVP_GUID_LISTENSCHL(0)").empty());
    // deleting the derived layout points its users back to the standard one
    exec("execute procedure KVP_EDIT_NUTZER_PRGLST(10, 77, 1000901, 5)");
    exec("delete from KV_LISTE where ID = 1000901");
    // Unlike a return to the default by choice, the delete keeps the user's row and changes its
    // LISTE to 901.
    EXPECT_EQ(count("select LISTE from KV_NUTZER_PRGLST where NUTZER = 10 and PRGLST = 77"), 901);
}

// The tests of this suite run through this instantiation, which has to name the same suite as the
// TEST_P lines above.
KV_FB_INSTANTIATE(LoginProc);

} // namespace
