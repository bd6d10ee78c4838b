// Deleting or deactivating master data, undoing a membership's last change or deregistration,
// the dairy merger list and removing a dairy's data from a month on.
#include "masterdata_procs_db.h"

using namespace kvtest;

namespace {

// Exercises the rule that master data still in use is deactivated, while unused data is deleted.
// Each test builds its dairies and memberships in an id range of its own, runs the procedure and
// then reads the tables back. A result attached with addResult is what keeps a membership from
// being deleted, and history shows how many earlier states of it are stored.
class MasterDeleteProc : public MasterDataProcTest {
protected:
    // The membership lm must have been added before. The time of day is fixed at 06:00, so only
    // the date varies between callers.
    void addResult(int id, int lm, const QDate &day)
    {
        exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(?,?,?,1,0)", {id, lm, QDateTime(day, QTime(6, 0))});
    }
    // Counts the rows of the history table H$KV_LIEF_MOLK, which hold earlier states of the
    // membership and not the current one.
    int history(int lm) { return count("select count(*) from H$KV_LIEF_MOLK where ID = ?", {lm}); }
};

TEST_P(MasterDeleteProc, SuppliersAndRecipientsGoOrAreDeactivated)
{
    addDairy(5001, 51);
    addDairy(5002, 52);
    addSupplier(5011, 5021, 5001, 1, QDate(2016, 1, 1));          // only membership, no samples
    addSupplier(5012, 5022, 5001, 2, QDate(2016, 1, 1));          // two memberships
    addMembership(5023, 5012, 5002, 2, QDate(2016, 1, 1));
    addSupplier(5013, 5024, 5001, 3, QDate(2016, 1, 1));          // with a result
    addResult(5031, 5024, QDate(2017, 1, 5));
    // The first argument is the membership, not the supplier, and the second ends up in JOB where
    // a row is kept.
    exec("execute procedure KVP_DEL_LIEFERANT(5021, 9)");
    // Counts can't be negative, so a sum of 0 means that address, supplier and membership are all
    // gone.
    EXPECT_EQ(count("select count(*) from KV_ADRESSE where ID = 5011") + count("select count(*) from KV_LIEFERANT where ID = 5011") +
                  count("select count(*) from KV_LIEF_MOLK where ID = 5021"),
              0);
    exec("execute procedure KVP_DEL_LIEFERANT(5022, 9)");
    EXPECT_EQ(count("select count(*) from KV_LIEF_MOLK where ID = 5022"), 0);
    // Supplier 5012 must survive along with 5023, its membership in the other dairy; only the last
    // membership takes the supplier with it.
    EXPECT_EQ(count("select count(*) from KV_LIEF_MOLK where ID = 5023"), 1);
    EXPECT_EQ(count("select count(*) from KV_LIEFERANT where ID = 5012"), 1);
    exec("execute procedure KVP_DEL_LIEFERANT(5024, 9)");
    // The result 5031 refers to this membership, so the row stays, becomes inactive and carries
    // the caller's job number 9.
    const ProcRow kept = one("select AKTIV, JOB from KV_LIEF_MOLK where ID = 5024");
    EXPECT_EQ(kept.at(QStringLiteral("AKTIV")).toInt(), 0);
    EXPECT_EQ(kept.at(QStringLiteral("JOB")).toInt(), 9);
    // the unknown supplier stays whatever is asked
    exec("execute procedure KVP_DEL_LIEFERANT(0, 9)");
    EXPECT_EQ(count("select count(*) from KV_LIEF_MOLK where ID = 0"), 1);

    exec("insert into KV_ADRESSE(ID,JOB) values(5041,0)");
    exec("insert into KV_INFOEMPF(ID,NUMMER,AKTIV,JOB) values(5041,5041,1,0)");
    exec("insert into KV_ADRESSE(ID,JOB) values(5042,0)");
    exec("insert into KV_INFOEMPF(ID,NUMMER,AKTIV,JOB) values(5042,5042,1,0)");
    // Recipient 5042 is now in use by membership 5023, which still exists because deleting 5022
    // left it alone. Recipient 5041 has no such link and can be deleted.
    exec("insert into KV_LIEF_IEMPF(LIEF_MOLK,IEMPF,STATUS,JOB) values(5023,5042,0,0)");
    exec("execute procedure KVP_DEL_INFOEMPF(5041, 9)");
    exec("execute procedure KVP_DEL_INFOEMPF(5042, 9)");
    EXPECT_EQ(count("select count(*) from KV_ADRESSE where ID = 5041"), 0);
    EXPECT_EQ(count("select AKTIV from KV_INFOEMPF where ID = 5042"), 0);
    EXPECT_EQ(count("select count(*) from KV_ADRESSE where ID = 5042"), 1);
}

TEST_P(MasterDeleteProc, ADairyGoesWithItsMembershipsOnlyWhenAllCanGo)
{
    addDairy(5101, 61);
    addSupplier(5111, 5121, 5101, 1, QDate(2016, 1, 1));
    // The supplier's address 5111 goes too, since this was the supplier's only membership.
    exec("execute procedure KVP_DEL_MOLKEREI(5101, 9, null)");
    EXPECT_EQ(count("select count(*) from KV_MOLKEREI where ID = 5101") + count("select count(*) from KV_LIEF_MOLK where ID = 5121") +
                  count("select count(*) from KV_ADRESSE where ID in (5101, 5111)"),
              0);

    addDairy(5102, 62);
    addSupplier(5112, 5122, 5102, 1, QDate(2016, 1, 1));
    addSupplier(5113, 5123, 5102, 2, QDate(2016, 1, 1));
    // Only 5123 gets a result. Membership 5122 could be deleted by itself, but one that can't go
    // is enough to keep the whole dairy.
    addResult(5131, 5123, QDate::currentDate().addDays(-2));
    exec("execute procedure KVP_DEL_MOLKEREI(5102, 9, null)");
    const ProcRow dairy = one("select AKTIV, JOB from KV_MOLKEREI where ID = 5102");
    EXPECT_EQ(dairy.at(QStringLiteral("AKTIV")).toInt(), 0);
    EXPECT_EQ(dairy.at(QStringLiteral("JOB")).toInt(), 9);
    // the memberships stay as they were
    EXPECT_EQ(count("select count(*) from KV_LIEF_MOLK where MOLKEREI = 5102 and AKTIV = 1 and ABMELDUNG is null"), 2);
}

// Administrators' scripts run in snapshot transactions (isql's default). The cache row of a
// membership is written in a transaction of its own, so such a script may not see it, or see an
// older version of it: the deletes still go through, and the cache row goes with the membership.
TEST_P(MasterDeleteProc, DeletesFromASnapshotTransaction)
{
    // The states differ in what the snapshot sees: no cache row at all, a row committed beforehand
    // but marked as not current, or nothing because the row is committed after the snapshot began.
    enum Cache { NoRow, StaleRow, RowCommittedMeanwhile };
    struct Case {
        int dairy;
        Cache cache;
        const char *sql;
        bool byDairy;
    } cases[] = {
        {5501, NoRow, "execute procedure KVP_DEL_MOLKEREI(?, 9, null)", true},
        {5502, StaleRow, "execute procedure KVP_DEL_MOLKEREI(?, 9, null)", true},
        {5503, RowCommittedMeanwhile, "execute procedure KVP_DEL_MOLKEREI(?, 9, null)", true},
        {5504, RowCommittedMeanwhile, "execute procedure KVP_DEL_LIEFERANT(?, 9)", false},
        {5505, StaleRow, "delete from KV_LIEF_MOLK where ID = ?", false},
        {5506, RowCommittedMeanwhile, "delete from KV_LIEF_MOLK where ID = ?", false},
    };
    for (const Case &c : cases) {
        // Dairy 5501 gets membership 5511 and supplier 5521. The offsets of 10 and 20 keep the
        // three id ranges apart for the six cases.
        const int membership = c.dairy + 10;
        addDairy(c.dairy, c.dairy);
        addSupplier(c.dairy + 20, membership, c.dairy, 1, QDate(2016, 1, 1));
        // The new rows have to be committed, or neither the reader nor the snapshot transaction
        // below could see them.
        tr().commit();
        // Selecting from the cache procedure is what creates the membership's cache row. A
        // separate transaction does it, so the row doesn't depend on the snapshot.
        const auto refresh = [&] {
            kv::fb::Transaction reader(db(), "test", "reader");
            query(reader, QStringLiteral("select * from KVP_LIEF_MOLK_CACHE(?)"), {membership});
            reader.commit();
        };
        if (c.cache == StaleRow) {
            refresh();
            // Marks the row as not current before the snapshot starts; without the commit that
            // follows, the snapshot wouldn't see this version.
            exec("update KV_LIEF_MOLK_CACHE set AKTUELL = 0 where ID = ?", {membership});
            tr().commit();
        }
        kv::fb::Transaction snap(db(), "test", "snap", kv::fb::TransactionParams::snapshot());
        // The query makes sure that the snapshot is in place before refresh commits. A Firebird
        // snapshot doesn't see later commits, which is exactly what RowCommittedMeanwhile needs.
        query(snap, QStringLiteral("select count(*) from KV_LIEF_MOLK"));
        if (c.cache == RowCommittedMeanwhile)
            refresh();
        // Each statement has a single parameter, and byDairy decides whether the dairy or the
        // membership is bound to it.
        query(snap, QString::fromLatin1(c.sql), {c.byDairy ? c.dairy : membership});
        // The count runs inside snap because the delete isn't committed yet and other transactions
        // would still see the membership.
        EXPECT_EQ(query(snap, QStringLiteral("select count(*) from KV_LIEF_MOLK where ID = ?"), {membership})[0].begin()->second.toInt(),
                  0)
            << c.dairy << " deactivated instead of deleted";
        // The checks below run in another transaction and can see the deletes only after this
        // commit.
        snap.commit();
        EXPECT_EQ(count("select count(*) from KV_LIEF_MOLK_CACHE where ID = ?", {membership}), 0) << c.dairy;
        // Only the dairy procedure removes the dairy; deleting a membership leaves it in place.
        EXPECT_EQ(count("select count(*) from KV_MOLKEREI where ID = ?", {c.dairy}), c.byDairy ? 0 : 1) << c.dairy;
        tr().commit();
    }
}

TEST_P(MasterDeleteProc, UndoingADeregistrationAndTheLastChange)
{
    addDairy(5201, 71);
    addDairy(5202, 72);
    addSupplier(5211, 5221, 5201, 5, QDate(2016, 1, 1));
    // earlier change of number, then a deregistration that the session start turned inactive
    exec("update KV_LIEF_MOLK set NUMMER = 6 where ID = 5221");
    ASSERT_EQ(history(5221), 1);
    exec("update KV_LIEF_MOLK set ABMELDUNG = '2017-03-31' where ID = 5221");
    exec("update KV_LIEF_MOLK set AKTIV = 0 where ID = 5221");
    // Three updates leave only two history rows, so switching AKTIV off after the deregistration
    // isn't a separate step to undo.
    ASSERT_EQ(history(5221), 2);
    // A 0 as second argument undoes the deregistration and a 1 the last change. The returned row
    // is the state afterwards: AKTIV is back at 1 although a separate update had cleared it.
    const ProcRow undone = one("select * from KVP_DEL_LIEF_MOLK_HISTORIE(5221, 0, 9)");
    EXPECT_EQ(undone.at(QStringLiteral("ERROR")).toInt(), 0);
    EXPECT_EQ(undone.at(QStringLiteral("AKTIV")).toInt(), 1);
    EXPECT_FALSE(undone.at(QStringLiteral("ABMELDUNG")).isValid());
    EXPECT_EQ(history(5221), 1) << "the history ends as before the deregistration";
    // The remaining history row is the state before the change of number, so it holds 5 while the
    // membership itself has 6.
    EXPECT_EQ(count("select NUMMER from H$KV_LIEF_MOLK where ID = 5221"), 5);

    // undoing the change of number brings number 5 back and empties the history
    const ProcRow back = one("select * from KVP_DEL_LIEF_MOLK_HISTORIE(5221, 1, 9)");
    EXPECT_EQ(back.at(QStringLiteral("NUMMER")).toInt(), 5);
    EXPECT_EQ(back.at(QStringLiteral("ERROR")).toInt(), 0);
    EXPECT_EQ(history(5221), 0);
    // The undo is recorded under the caller's job, the third argument.
    EXPECT_EQ(count("select JOB from KV_LIEF_MOLK where ID = 5221"), 9);

    // a change of dairy is undone into the old dairy without its deregistration
    exec("update KV_LIEF_MOLK set ABMELDUNG = '2017-05-31' where ID = 5221");
    // The move follows a deregistration in the old dairy, so the state just before it carries
    // 2017-05-31. The undo must restore dairy 5201, number 5 and the registration of 2016 without
    // bringing back that date.
    exec("update KV_LIEF_MOLK set MOLKEREI = 5202, NUMMER = 9, ANMELDUNG = '2017-06-01', ABMELDUNG = null where ID = 5221");
    const ProcRow moved = one("select * from KVP_DEL_LIEF_MOLK_HISTORIE(5221, 1, 9)");
    EXPECT_EQ(moved.at(QStringLiteral("MOLKEREI")).toInt(), 5201);
    EXPECT_EQ(moved.at(QStringLiteral("NUMMER")).toInt(), 5);
    EXPECT_EQ(moved.at(QStringLiteral("ANMELDUNG")).toDate(), QDate(2016, 1, 1));
    EXPECT_FALSE(moved.at(QStringLiteral("ABMELDUNG")).isValid());

    // the old number has been taken meanwhile: an error and nothing changes
    exec("update KV_LIEF_MOLK set NUMMER = 8 where ID = 5221");
    // Membership 5222 takes number 5 in the same dairy, the very number that undoing the change to
    // 8 would restore.
    addSupplier(5212, 5222, 5201, 5, QDate(2017, 1, 1));
    const ProcRow clash = one("select * from KVP_DEL_LIEF_MOLK_HISTORIE(5221, 1, 9)");
    EXPECT_EQ(clash.at(QStringLiteral("ERROR")).toInt(), 1);
    // On an error the returned row shows the unchanged membership, so the number is still 8.
    EXPECT_EQ(clash.at(QStringLiteral("NUMMER")).toInt(), 8);
    EXPECT_EQ(count("select NUMMER from KV_LIEF_MOLK where ID = 5221"), 8);
}

TEST_P(MasterDeleteProc, MergerListsWhatMovesAndWhatClashes)
{
    addDairy(5301, 81);
    addDairy(5302, 82);
    // FM adds up two flags: 1 for a registration in the change month and 2 for a number already
    // taken in the new dairy, so 5323 with both gets 3. The month counts, not the day: with the
    // change on 15 March, registrations on the 1st and on the 20th are both flagged. Inactive or
    // deregistered memberships aren't listed.
    struct Case {
        int id, number;
        QDate from;
        int aktiv;
        QVariant abmeldung;
        int fm; // -1: not listed
    } cases[] = {
        {5321, 1, QDate(2016, 1, 1), 1, QVariant(), 0},
        {5322, 2, QDate(2017, 3, 1), 1, QVariant(), 1},  // registered in the change month
        {5323, 3, QDate(2017, 3, 20), 1, QVariant(), 3}, // and its number is taken in the new dairy
        {5324, 4, QDate(2016, 1, 1), 1, QVariant(), 2},
        {5325, 5, QDate(2016, 1, 1), 0, QVariant(), -1},
        {5326, 6, QDate(2016, 1, 1), 1, QDate(2017, 5, 31), -1},
    };
    for (const Case &c : cases) {
        // The supplier id is the membership id less 10, so 5321 belongs to supplier 5311.
        addSupplier(c.id - 10, c.id, 5301, c.number, c.from, c.aktiv);
        exec("update KV_LIEF_MOLK set ABMELDUNG = ? where ID = ?", {c.abmeldung, c.id});
    }
    // The new dairy already uses numbers 3 and 4, which causes the clashes of 5323 and 5324.
    addSupplier(5331, 5341, 5302, 3, QDate(2016, 1, 1));
    addSupplier(5332, 5342, 5302, 4, QDate(2016, 1, 1));
    std::map<int, int> listed;
    for (const ProcRow &r : rows("select LIEF_MOLK, FM from KVP_I_MOLKEREIFUSION(5301, 5302, '2017-03-15')"))
        listed[r.at(QStringLiteral("LIEF_MOLK")).toInt()] = r.at(QStringLiteral("FM")).toInt();
    for (const Case &c : cases) {
        // Absence is tested with count because operator[] would insert a 0, which is also a
        // genuine FM value.
        if (c.fm < 0)
            EXPECT_EQ(listed.count(c.id), 0u) << c.id;
        else
            EXPECT_EQ(listed[c.id], c.fm) << c.id;
    }
    // Without a target dairy there is nothing to compare with, and the list is empty.
    EXPECT_TRUE(rows("select * from KVP_I_MOLKEREIFUSION(5301, 0, '2017-03-15')").empty());
}

TEST_P(MasterDeleteProc, ADairysDataGoesFromTheMonthOn)
{
    addDairy(5401, 91);
    addSupplier(5411, 5421, 5401, 1, QDate(2016, 1, 1));
    // The rows in KV_BRIEF_VERSAND are inserted without a date, so their month can only be told
    // from the DATUM of their job.
    exec("insert into KV_JOB(ID,NUTZER,DATUM) values(5401,10,'2017-02-10')");
    exec("insert into KV_JOB(ID,NUTZER,DATUM) values(5402,10,'2017-03-10')");
    // One id serves for the month's rows in every table, so 5431 stands for February and 5432 for
    // March wherever it is looked up.
    struct Month {
        QDate day;
        int id, job;
    } months[] = {{QDate(2017, 2, 10), 5431, 5401}, {QDate(2017, 3, 10), 5432, 5402}};
    exec("insert into KV_TWAGEN(ID,JOB) values(5401,0)");
    for (const Month &m : months) {
        addResult(m.id, 5421, m.day);
        exec("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(?,5401,1,3,5401,0)", {m.id});
        // The sample refers to the tour and the result with the same id, so both are inserted
        // before it.
        exec("insert into KV_PROBE(ID,TOUR,LIEF_MOLK,PDATUM,STATUS,UERGEBNIS,JOB) values(?,?,5421,?,1,?,0)",
             {m.id, m.id, QDateTime(m.day, QTime(6, 0)), m.id});
        exec("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,JOB) values(?,?,5421,0)", {m.id, QDate(m.day.year(), m.day.month(), 1)});
        exec("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,JOB) values(?,5421,1,5,?)", {m.id, m.job});
    }
    // an open sample of March without a result
    exec("insert into KV_PROBE(ID,TOUR,LIEF_MOLK,PDATUM,STATUS,JOB) values(5433,5432,5421,'2017-03-20 06:00',1,0)");
    // The day within the month doesn't matter: with 25 March, the evaluation of 1 March, the
    // result of 10 March and the open sample of 20 March all go, while February stays.
    exec("execute procedure KVP_DEL_MOLKEREI_DATEN(5401, '2017-03-25')");
    const char *tables[] = {"KV_UERGEBNIS", "KV_BEWERTUNG", "KV_BRIEF_VERSAND", "KV_PROBE"};
    for (const char *t : tables) {
        // The byte array made by toUtf8 lives until the end of the full expression, so its pointer
        // stays valid during the call to count but mustn't be stored.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where ID = 5431").arg(QLatin1String(t)).toUtf8().constData()), 1) << t;
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where ID in (5432, 5433)").arg(QLatin1String(t)).toUtf8().constData()), 0) << t;
    }
    // nothing happens without both arguments
    exec("execute procedure KVP_DEL_MOLKEREI_DATEN(5401, null)");
    exec("execute procedure KVP_DEL_MOLKEREI_DATEN(0, '2017-01-01')");
    // The February result would fall within the range from January on, so its survival shows that
    // dairy 0 deletes nothing.
    EXPECT_EQ(count("select count(*) from KV_UERGEBNIS where ID = 5431"), 1);
}

// Like any TEST_P suite, this one needs its fixture instantiated for the tests above to run.
KV_FB_INSTANTIATE(MasterDeleteProc);

} // namespace
