// Dairies, recipients and memberships created by number, membership in a period through the
// history, the supplier information and the cache of the last sample from every kind of caller.
#include "masterdata_procs_db.h"

#include <map>
#include <atomic>
#include <set>
#include <thread>

using namespace kvtest;
namespace fb = kv::fb;

namespace {

class MembershipsProc : public MasterDataProcTest {
protected:
    // A result of membership lm taken at the time, on tour number tour as sample pnr.
    void addResult(fb::Transaction &t, int id, int lm, const QDateTime &at, int tour, int pnr)
    {
        query(t, QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(?,?,?,1,0)"), {id, lm, at});
        query(t, QStringLiteral("update or insert into KV_TWAGEN(ID,JOB) values(?,0) matching(ID)"), {id});
        query(t, QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(?,?,?,3,3,0)"), {id, id, tour});
        query(t, QStringLiteral("insert into KV_PROBE(ID,TOUR,LIEF_MOLK,PDATUM,STATUS,UERGEBNIS,PNR_TW,JOB) values(?,?,?,?,1,?,?,0)"),
              {id, id, lm, at, id, pnr});
    }
    QString cacheText(fb::Transaction &t, int lm)
    {
        const Rows r = query(t, QStringLiteral("select L_PROBE_TOUR from KVP_LIEF_MOLK_CACHE(?)"), {lm});
        return r.empty() ? QStringLiteral("<no row>") : r[0].at(QStringLiteral("L_PROBE_TOUR")).toString();
    }
    // The stored cache row; AKTUELL 1 only while no change of the results is marked since.
    ProcRow cacheRow(int lm)
    {
        fb::Transaction t(db(), "test", "t");
        const Rows r = query(t, QStringLiteral("select iif(AKTUELL = 1 and not exists(select 1 from KV_LIEF_MOLK_AEND A "
                                               "where A.LIEF_MOLK = C.ID), 1, 0) AKTUELL, L_TOUR, L_PNR_TW "
                                               "from KV_LIEF_MOLK_CACHE C where ID = ?"),
                             {lm});
        return r.empty() ? ProcRow{} : r[0];
    }
    // Another attachment to the test's database.
    void attach(fb::Database &other)
    {
        other.setDBName(db().dbName());
        other.setUserName(db().userName());
        other.setPassword(db().password());
        other.setRoleName(db().roleName());
        other.setCharSet(db().charSet());
        other.setSqlDialect(db().sqlDialect());
        other.open();
    }
    // A dairy, and membership lm with a result of 10 March 2017 on tour 24, its cache current.
    void currentMembership(int dairy, int lm)
    {
        fb::Transaction setup(db(), "test", "setup");
        query(setup, QStringLiteral("update or insert into KV_ADRESSE(ID,KURZ,JOB) values(?,'Cache',0) matching(ID)"), {dairy});
        query(setup, QStringLiteral("update or insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(?,?,1,0) matching(ID)"), {dairy, dairy / 100});
        query(setup, QStringLiteral("insert into KV_ADRESSE(ID,JOB) values(?,0)"), {lm - 10});
        query(setup, QStringLiteral("insert into KV_LIEFERANT(ID,MOLKEREI,JOB) values(?,?,0)"), {lm - 10, dairy});
        query(setup, QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(?,?,?,?,'2016-01-01',1,0)"),
              {lm, dairy, lm - 10, lm % 100});
        addResult(setup, lm * 10, lm, QDateTime(QDate(2017, 3, 10), QTime(7, 0)), 24, 3);
        setup.commit();
        fb::Transaction t(db(), "test", "t");
        EXPECT_EQ(cacheText(t, lm), QStringLiteral("10.03.17 (Tour 24/3)"));
        t.commit();
        ASSERT_EQ(cacheRow(lm).at(QStringLiteral("AKTUELL")).toInt(), 1);
    }
};

TEST_P(MembershipsProc, DairiesAndRecipientsByNumber)
{
    for (const char *proc : {"KVP_FIND_APPEND_MOLKEREI", "KVP_FIND_APPEND_INFOEMPF"}) {
        const QString sql = QStringLiteral("select * from %1(?, ?, 5)").arg(QLatin1String(proc));
        const ProcRow created = query(tr(), sql, {4001, 1})[0];
        EXPECT_EQ(created.at(QStringLiteral("NEU")).toInt(), 1) << proc;
        EXPECT_GT(created.at(QStringLiteral("ID")).toInt(), 1000);
        const ProcRow found = query(tr(), sql, {4001, 0})[0];
        EXPECT_EQ(found.at(QStringLiteral("NEU")).toInt(), 0);
        EXPECT_EQ(found.at(QStringLiteral("ID")), created.at(QStringLiteral("ID")));
        EXPECT_EQ(found.at(QStringLiteral("AKTIV")).toInt(), 1);
        const ProcRow off = query(tr(), sql, {4002, 0})[0];
        EXPECT_EQ(off.at(QStringLiteral("AKTIV")).toInt(), 0);
        const ProcRow back = query(tr(), sql, {4002, 0})[0];
        EXPECT_EQ(back.at(QStringLiteral("AKTIV")).toInt(), 1) << "found inactive rows come back";
    }
}

TEST_P(MembershipsProc, MembershipsAreFoundReactivatedOrCreated)
{
    addDairy(4101, 41);
    addSupplier(4111, 4121, 4101, 7, QDate(2015, 1, 1), 0);
    exec("update KV_LIEF_MOLK set ABMELDUNG = '2016-06-30' where ID = 4121");
    const int suppliers = count("select count(*) from KV_LIEFERANT");
    struct Case {
        QVariant dairy, dairyNumber, number, aktiv, from;
        int neu;
        QVariant expectedDairy;
        QDate expectedFrom;
    } cases[] = {
        // reactivated: deregistration cleared, registration at the first of the given month
        {4101, QVariant(), 7, 1, QDate(2017, 3, 15), 0, 4101, QDate(2017, 3, 1)},
        // now active: nothing changes
        {0, 41, 7, 1, QDate(2018, 1, 9), -1, 4101, QDate(2017, 3, 1)},
        // a new supplier number: supplier, address and membership are created
        {QVariant(), 41, 8, 1, QDate(2017, 5, 20), 1, 4101, QDate(2017, 5, 1)},
        // number 0 is the unknown supplier: a membership without a new supplier
        {4101, QVariant(), 0, 0, QDate(2017, 5, 20), 1, 4101, QDate(2017, 5, 1)},
        // no such dairy
        {QVariant(), 9999, 8, 1, QDate(2017, 5, 20), -1, QVariant(), QDate(2017, 5, 1)},
    };
    for (const Case &c : cases) {
        const ProcRow r = one("select * from KVP_FIND_APPEND_LIEFMOLK(?, ?, ?, ?, ?, 6)", {c.dairy, c.dairyNumber, c.number, c.aktiv, c.from});
        EXPECT_EQ(r.at(QStringLiteral("NEU")).toInt(), c.neu) << c.number.toInt();
        EXPECT_EQ(r.at(QStringLiteral("MOLKEREI")), c.expectedDairy);
        if (c.expectedDairy.isValid()) {
            EXPECT_EQ(r.at(QStringLiteral("ANMELDUNG")).toDate(), c.expectedFrom) << c.number.toInt();
        }
    }
    const ProcRow re = one("select AKTIV, ABMELDUNG, ANMELDUNG, JOB from KV_LIEF_MOLK where ID = 4121");
    EXPECT_EQ(re.at(QStringLiteral("AKTIV")).toInt(), 1);
    EXPECT_FALSE(re.at(QStringLiteral("ABMELDUNG")).isValid());
    EXPECT_EQ(re.at(QStringLiteral("JOB")).toInt(), 6);
    EXPECT_EQ(count("select count(*) from KV_LIEFERANT"), suppliers + 1);
    EXPECT_EQ(count("select LIEFERANT from KV_LIEF_MOLK where MOLKEREI = 4101 and NUMMER = 0"),
              count("select LIEFERANT from KV_LIEF_MOLK where ID = 0"));
}

TEST_P(MembershipsProc, ActiveInAPeriodAlsoThroughTheHistory)
{
    addDairy(4201, 42, "Alt");
    addDairy(4202, 43, "Neu");
    addSupplier(4211, 4221, 4201, 17, QDate(2016, 1, 1));
    // the change of dairy in March: deregistered in A at February's end, then moved to B
    exec("update KV_LIEF_MOLK set ABMELDUNG = '2017-02-28' where ID = 4221");
    exec("update KV_LIEF_MOLK set MOLKEREI = 4202, NUMMER = 18, ANMELDUNG = '2017-03-01', ABMELDUNG = null where ID = 4221");
    struct Case {
        QVariant dairy;
        QDate from;
        int aktiv;
        QVariant dairyNumber, number;
    } cases[] = {
        {4201, QDate(2017, 1, 1), 1, 42, 17},
        {4201, QDate(2017, 4, 1), 0, 42, QVariant()},
        {4202, QDate(2017, 4, 1), 1, 43, 18},
        {QVariant(), QDate(2017, 1, 1), 1, 42, 17},
        {4202, QDate(2017, 1, 1), 0, 43, QVariant()},
        {QVariant(), QDate(2015, 6, 1), 0, QVariant(), QVariant()},
    };
    for (const Case &c : cases) {
        const ProcRow r = one("select * from KVP_I_LIEFERANT_AKTIV(?, 4221, ?, null)", {c.dairy, c.from});
        EXPECT_EQ(r.at(QStringLiteral("AKTIV")).toInt(), c.aktiv) << c.from.toString().toStdString() << " " << c.dairy.toInt();
        EXPECT_EQ(r.at(QStringLiteral("M_NUMMER")), c.dairyNumber) << c.from.toString().toStdString();
        EXPECT_EQ(r.at(QStringLiteral("NUMMER")), c.number) << c.from.toString().toStdString();
    }
    EXPECT_EQ(one("select MOLK_LIEF_NR from KVP_I_LIEFERANT_AKTIV(4201, 4221, '2017-01-15', null)").at(QStringLiteral("MOLK_LIEF_NR")).toString(),
              QStringLiteral("0042/000017"));
    EXPECT_EQ(one("select M_NR_KURZ from KVP_I_LIEFERANT_AKTIV(4201, 4221, '2017-01-15', null)").at(QStringLiteral("M_NR_KURZ")).toString(),
              QStringLiteral("0042 - Alt"));
    // a deregistration on the first day of the period still counts
    exec("update KV_LIEF_MOLK set ABMELDUNG = '2017-05-01' where ID = 4221");
    EXPECT_EQ(count("select AKTIV from KVP_I_LIEFERANT_AKTIV(null, 4221, '2017-05-01', null)"), 1);
    EXPECT_EQ(count("select AKTIV from KVP_I_LIEFERANT_AKTIV(null, 4221, '2017-05-02', null)"), 0);

    // both dairies list the membership over time; the old one only with its old values
    const ProcRow old = one("select * from KVP_I_MOLK_LIEFERANTEN(4201)");
    EXPECT_EQ(old.at(QStringLiteral("NUMMER")).toInt(), 17);
    EXPECT_EQ(old.at(QStringLiteral("ABMELDUNG")).toDate(), QDate(2017, 2, 28));
    EXPECT_EQ(one("select NUMMER from KVP_I_MOLK_LIEFERANTEN(4202)").at(QStringLiteral("NUMMER")).toInt(), 18);
    // the dairy's supplier list: the one who left in the period, not for a later period
    EXPECT_EQ(rows("select * from KVP_ID_LIEFERANTEN(4201, 0, '2017-02-01', '2017-02-28', 3)").size(), 1u);
    EXPECT_EQ(rows("select * from KVP_ID_LIEFERANTEN(4201, 0, '2017-04-01', '2017-04-30', 3)").size(), 0u);
    EXPECT_EQ(rows("select * from KVP_ID_LIEFERANTEN(4202, 0, '2016-12-01', '2016-12-31', 3)").size(), 0u);
}

TEST_P(MembershipsProc, SupplierInformation)
{
    addDairy(4301, 31);
    addSupplier(4311, 4321, 4301, 250, QDate(2016, 1, 1));
    exec("update KV_ADRESSE set NAME1 = 'Hof Berg', ORT = 'Au', ANREDE = 1 where ID = 4311");
    exec("update KV_LIEFERANT set EUNR = 'DE1', MLPNR = 'M1' where ID = 4311");
    const ProcRow plain = one("select * from KVP_I_LIEFERANT(null, 4321, null, null, 2)");
    EXPECT_EQ(plain.at(QStringLiteral("NAME1")).toString(), QStringLiteral("Hof Berg"));
    EXPECT_EQ(plain.at(QStringLiteral("MOLK_LIEF_NR")).toString(), QStringLiteral("0031/000250"));
    EXPECT_EQ(plain.at(QStringLiteral("EUNR")).toString(), QStringLiteral("DE1"));
    EXPECT_EQ(plain.at(QStringLiteral("AKTIV")).toInt(), 1);
    EXPECT_EQ(plain.at(QStringLiteral("LAKT_ART")).toInt(), 1);
    exec("insert into KV_POST_ADR(ID,NAME1,ORT,JOB) values(4311,'Postfach Berg','Stadt',0)");
    EXPECT_EQ(one("select NAME1 from KVP_I_LIEFERANT(null, 4321, null, null, 2)").at(QStringLiteral("NAME1")).toString(),
              QStringLiteral("Postfach Berg"));
    EXPECT_EQ(one("select NAME1 from KVP_I_LIEFERANT(null, 4321, null, null, 0)").at(QStringLiteral("NAME1")).toString(),
              QStringLiteral("Hof Berg"));
    // an open stop shows, a released one does not
    exec("insert into KV_LIEF_SPERRE(ID,LIEF_MOLK,BEW_MONAT,PART,SPERRE,JOB) values(4301,4321,'2017-02-01',32,'2017-03-10',0)");
    EXPECT_EQ(one("select LIEFERSPERRE from KVP_I_LIEFERANT(null, 4321, null, null, 3)").at(QStringLiteral("LIEFERSPERRE")).toDate(),
              QDate(2017, 3, 10));
    exec("update KV_LIEF_SPERRE set FREIGABE = '2017-04-02' where ID = 4301");
    EXPECT_FALSE(one("select LIEFERSPERRE from KVP_I_LIEFERANT(null, 4321, null, null, 3)").at(QStringLiteral("LIEFERSPERRE")).isValid());
    // as it stands, also outside the period
    exec("update KV_LIEF_MOLK set AKTIV = 0, ABMELDUNG = '2016-12-31' where ID = 4321");
    EXPECT_EQ(one("select AKTIV from KVP_I_LIEFERANT(null, 4321, '2017-06-01', null, 0)").at(QStringLiteral("AKTIV")).toInt(), 0);
    EXPECT_EQ(one("select M_NR_KURZ, AKTIV from KVP_I_LIEFERANT(null, 4321, '2017-06-01', null, 1)").at(QStringLiteral("M_NR_KURZ")).toString(),
              QStringLiteral("0031 - Molkerei"));
    EXPECT_TRUE(rows("select * from KVP_I_LIEFERANT(null, null, null, null, 0)").empty());
}

// The refresh is committed on its own; a read-only reader and a reader with its own pending
// change of the same cache row get the right values without an error.
TEST_P(MembershipsProc, LastSampleCacheFromEveryKindOfTransaction)
{
    {
        fb::Transaction setup(db(), "test", "setup");
        query(setup, QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(4401,'Cache',0)"));
        query(setup, QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(4401,44,1,0)"));
        query(setup, QStringLiteral("insert into KV_ADRESSE(ID,JOB) values(4411,0)"));
        query(setup, QStringLiteral("insert into KV_LIEFERANT(ID,MOLKEREI,JOB) values(4411,4401,0)"));
        query(setup, QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(4421,4401,4411,1,'2016-01-01',1,0)"));
        addResult(setup, 4431, 4421, QDateTime(QDate(2017, 3, 6), QTime(7, 15)), 12, 34);
        setup.commit();
    }
    // an ordinary reader that rolls back still leaves a valid cache
    EXPECT_EQ(cacheText(tr(), 4421), QStringLiteral("06.03.17 (Tour 12/34)"));
    tr().rollback();
    EXPECT_EQ(cacheRow(4421).at(QStringLiteral("AKTUELL")).toInt(), 1);
    EXPECT_EQ(cacheRow(4421).at(QStringLiteral("L_PNR_TW")).toInt(), 34);
    EXPECT_EQ(one("select E_PROBE from KVP_LIEF_MOLK_E_PROBE(4421)").at(QStringLiteral("E_PROBE")).toDate(), QDate(2017, 3, 6));

    // a newer result makes the cache stale
    {
        fb::Transaction t(db(), "test", "t");
        addResult(t, 4432, 4421, QDateTime(QDate(2017, 4, 2), QTime(6, 0)), 13, 5);
        t.commit();
    }
    EXPECT_EQ(cacheRow(4421).at(QStringLiteral("AKTUELL")).toInt(), 0);
    {
        // read-only, as the web service and the prints read: right values, nothing stored
        fb::Transaction ro(db(), "test", "ro", fb::TransactionParams::readOnlyCommitted());
        EXPECT_EQ(cacheText(ro, 4421), QStringLiteral("02.04.17 (Tour 13/5)"));
        const Rows info = query(ro, QStringLiteral("select L_PROBE_TOUR from KVP_I_LIEFERANT(null, 4421, null, null, 0)"));
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info[0].at(QStringLiteral("L_PROBE_TOUR")).toString(), QStringLiteral("02.04.17 (Tour 13/5)"));
        const Rows web = query(ro, QStringLiteral("select * from KVP_ID_LIEFERANTEN(4421, 1, '2017-04-01', null, 0)"));
        EXPECT_EQ(web.size(), 1u);
    }
    EXPECT_EQ(cacheRow(4421).at(QStringLiteral("AKTUELL")).toInt(), 0);
    {
        // a snapshot reader sees the refresh only through its own computation
        fb::Transaction snap(db(), "test", "snap", fb::TransactionParams::snapshot());
        query(snap, QStringLiteral("select count(*) from KV_LIEF_MOLK_CACHE"));
        EXPECT_EQ(cacheText(snap, 4421), QStringLiteral("02.04.17 (Tour 13/5)"));
        snap.commit();
    }
    EXPECT_EQ(cacheRow(4421).at(QStringLiteral("AKTUELL")).toInt(), 1);
    {
        // a writer with its own pending result of the membership reads it in its own view and
        // stores nothing; its commit leaves the row stale for the next reader
        fb::Transaction w(db(), "test", "w");
        addResult(w, 4433, 4421, QDateTime(QDate(2017, 5, 9), QTime(6, 0)), 14, 7);
        EXPECT_EQ(cacheText(w, 4421), QStringLiteral("09.05.17 (Tour 14/7)"));
        w.commit();
    }
    EXPECT_EQ(cacheRow(4421).at(QStringLiteral("AKTUELL")).toInt(), 0);
    {
        fb::Transaction t(db(), "test", "t");
        EXPECT_EQ(cacheText(t, 4421), QStringLiteral("09.05.17 (Tour 14/7)"));
        t.commit();
    }
    EXPECT_EQ(cacheRow(4421).at(QStringLiteral("AKTUELL")).toInt(), 1);
    EXPECT_EQ(cacheRow(4421).at(QStringLiteral("L_TOUR")).toInt(), 14);
    {
        // the same when that writer rolls back: its result and refresh go together
        fb::Transaction w(db(), "test", "w");
        addResult(w, 4434, 4421, QDateTime(QDate(2017, 6, 9), QTime(6, 0)), 15, 8);
        EXPECT_EQ(cacheText(w, 4421), QStringLiteral("09.06.17 (Tour 15/8)"));
        w.rollback();
    }
    EXPECT_EQ(cacheRow(4421).at(QStringLiteral("L_TOUR")).toInt(), 14);
    EXPECT_EQ(cacheText(tr(), 4421), QStringLiteral("09.05.17 (Tour 14/7)"));
    // a membership without results, and none at all
    addMembership(4422, 4411, 3, 4422, QDate(2016, 1, 1));
    EXPECT_EQ(cacheText(tr(), 4422), QString());
    const ProcRow none = one("select * from KVP_LIEF_MOLK_CACHE(null)");
    EXPECT_FALSE(none.at(QStringLiteral("L_PROBE")).isValid());
}

// A search through the memberships of the laboratory or of a dairy refreshes the stale cache rows
// in one transaction, not one each; what it reads is what each membership's own refresh gives,
// also for a membership whose results the searching transaction has changed itself (read in its
// own view, left stale for the next reader).
TEST_P(MembershipsProc, ASearchRefreshesStaleCachesTogether)
{
    struct Case {
        int dairy, base;
        const char *address; // whose memberships are searched
    } cases[] = {{4501, 4500, "1"}, {4601, 4600, "4601"}};
    for (const Case &c : cases) {
        const int first = c.base + 21, mine = c.base + 24;
        {
            fb::Transaction setup(db(), "test", "setup");
            query(setup, QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(?,'Cache',0)"), {c.dairy});
            query(setup, QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(?,?,1,0)"), {c.dairy, c.dairy / 100});
            for (int lm = first; lm <= mine; ++lm) {
                query(setup, QStringLiteral("insert into KV_ADRESSE(ID,JOB) values(?,0)"), {lm - 10});
                query(setup, QStringLiteral("insert into KV_LIEFERANT(ID,MOLKEREI,JOB) values(?,?,0)"), {lm - 10, c.dairy});
                query(setup, QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(?,?,?,?,'2016-01-01',1,0)"),
                      {lm, c.dairy, lm - 10, lm - c.base});
                addResult(setup, lm * 10, lm, QDateTime(QDate(2017, 3, lm - c.base - 14), QTime(7, 0)), lm - c.base, 3);
            }
            setup.commit();
        }
        {
            // the one the searcher will change is current before
            fb::Transaction t(db(), "test", "t");
            EXPECT_EQ(cacheText(t, mine), QStringLiteral("10.03.17 (Tour 24/3)"));
            t.commit();
        }
        fb::Transaction w(db(), "test", "w");
        addResult(w, mine * 10 + 1, mine, QDateTime(QDate(2017, 4, 2), QTime(6, 0)), 40, 4);
        std::map<int, QString> seen;
        for (const ProcRow &r : query(w, QStringLiteral("select LIEF_MOLK, L_PROBE_TOUR from KVP_ID_LIEFERANTEN(%1, 0, '2017-03-01', null, 0)")
                                             .arg(QLatin1String(c.address))))
            seen[r.at(QStringLiteral("LIEF_MOLK")).toInt()] = r.at(QStringLiteral("L_PROBE_TOUR")).toString();
        const qint64 searcher = query(w, QStringLiteral("select current_transaction from RDB$DATABASE"))[0].begin()->second.toLongLong();
        w.commit();
        EXPECT_EQ(seen[first], QStringLiteral("07.03.17 (Tour %1/3)").arg(21)) << c.address;
        EXPECT_EQ(seen[first + 2], QStringLiteral("09.03.17 (Tour %1/3)").arg(23)) << c.address;
        EXPECT_EQ(seen[mine], QStringLiteral("02.04.17 (Tour 40/4)")) << c.address;
        fb::Transaction t(db(), "test", "t");
        const Rows cache = query(t, QStringLiteral("select ID, AKTUELL, RDB$RECORD_VERSION V, (select count(*) from KV_LIEF_MOLK_AEND A "
                                                   "where A.LIEF_MOLK = C.ID) MARKS from KV_LIEF_MOLK_CACHE C where ID between ? and ? order by ID"),
                                 {first, mine});
        ASSERT_EQ(cache.size(), 4u) << c.address;
        std::set<qint64> writers;
        for (const ProcRow &r : cache) {
            const bool current = r.at(QStringLiteral("AKTUELL")).toInt() == 1 && r.at(QStringLiteral("MARKS")).toInt() == 0;
            EXPECT_EQ(current, r.at(QStringLiteral("ID")).toInt() != mine) << c.address << " " << r.at(QStringLiteral("ID")).toInt();
            if (r.at(QStringLiteral("ID")).toInt() != mine)
                writers.insert(r.at(QStringLiteral("V")).toLongLong());
        }
        EXPECT_EQ(writers.size(), 1u) << c.address;
        EXPECT_EQ(writers.count(searcher), 0u) << c.address;
        EXPECT_EQ(cacheText(t, mine), QStringLiteral("02.04.17 (Tour 40/4)")) << c.address;
    }
}

// The laboratory's search leaves no mark of a change it has read behind, also those of membership
// 0 (results of unknown suppliers), which would otherwise pile up with every such result.
TEST_P(MembershipsProc, TheLaboratorysSearchRemovesEveryMarkItRead)
{
    currentMembership(4701, 4721);
    for (int k = 0; k < 3; ++k) {
        fb::Transaction w(db(), "test", "w");
        query(w, QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(?,0,?,1,0)"),
              {47000 + k, QDateTime(QDate(2017, 4, 2 + k), QTime(6, 0))});
        query(w, QStringLiteral("update KV_UERGEBNIS set MMENGE = 1000 + ? where LIEF_MOLK = 4721"), {k});
        w.commit();
    }
    const auto marks = [&] {
        fb::Transaction t(db(), "test", "t");
        return query(t, QStringLiteral("select LIEF_MOLK, count(*) N from KV_LIEF_MOLK_AEND where LIEF_MOLK in (0, 4721) "
                                       "group by LIEF_MOLK order by LIEF_MOLK")).size();
    };
    ASSERT_EQ(marks(), 2u);
    fb::Transaction s(db(), "test", "s");
    query(s, QStringLiteral("execute procedure KVP_LIEF_MOLK_CACHE_AKTU_ALLE(null)"));
    s.commit();
    EXPECT_EQ(marks(), 0u);
    EXPECT_EQ(cacheRow(4721).at(QStringLiteral("AKTUELL")).toInt(), 1);
}

// A transaction with a new result of a membership whose cache row is missing or stale, that then
// reads the membership (its own reading or a search), sees its result; and after its commit the
// cache never stays current without it, nor when another transaction read the membership before
// the commit.
TEST_P(MembershipsProc, ACacheReadBeforeANewResultCommitsNeverStaysCurrentWithoutIt)
{
    enum Reader { Own, OwnSearch, Other };
    struct Case {
        bool stale; // else missing
        Reader reader;
    } cases[] = {{false, Own}, {true, Own}, {false, OwnSearch}, {true, OwnSearch}, {false, Other}, {true, Other}};
    const int dairy = 4801;
    {
        fb::Transaction setup(db(), "test", "setup");
        query(setup, QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(?,'Cache',0)"), {dairy});
        query(setup, QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(?,48,1,0)"), {dairy});
        setup.commit();
    }
    int n = 0;
    for (const Case &c : cases) {
        const int lm = 4821 + n++;
        const std::string what = (c.stale ? "stale, reader " : "missing, reader ") + std::to_string(c.reader);
        {
            fb::Transaction setup(db(), "test", "setup");
            query(setup, QStringLiteral("insert into KV_ADRESSE(ID,JOB) values(?,0)"), {lm - 10});
            query(setup, QStringLiteral("insert into KV_LIEFERANT(ID,MOLKEREI,JOB) values(?,?,0)"), {lm - 10, dairy});
            query(setup, QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(?,?,?,?,'2016-01-01',1,0)"),
                  {lm, dairy, lm - 10, n});
            addResult(setup, lm * 10, lm, QDateTime(QDate(2017, 3, 10), QTime(7, 0)), 24, 3);
            setup.commit();
        }
        if (c.stale) {
            fb::Transaction t(db(), "test", "t");
            EXPECT_EQ(cacheText(t, lm), QStringLiteral("10.03.17 (Tour 24/3)")) << what;
            query(t, QStringLiteral("update KV_LIEF_MOLK_CACHE set AKTUELL = 0 where ID = ?"), {lm});
            t.commit();
        }
        const ProcRow before = cacheRow(lm);
        ASSERT_EQ(before.empty(), !c.stale) << what;
        if (c.stale) {
            ASSERT_EQ(before.at(QStringLiteral("AKTUELL")).toInt(), 0) << what;
        }
        fb::Transaction w(db(), "test", "w");
        addResult(w, lm * 10 + 1, lm, QDateTime(QDate(2017, 4, 2), QTime(6, 0)), 40, 4);
        if (c.reader == Own) {
            EXPECT_EQ(cacheText(w, lm), QStringLiteral("02.04.17 (Tour 40/4)")) << what;
        } else if (c.reader == OwnSearch) {
            QString seen;
            for (const ProcRow &r : query(w, QStringLiteral("select LIEF_MOLK, L_PROBE_TOUR from KVP_ID_LIEFERANTEN(?, 0, '2017-03-01', null, 0)"), {dairy}))
                if (r.at(QStringLiteral("LIEF_MOLK")).toInt() == lm)
                    seen = r.at(QStringLiteral("L_PROBE_TOUR")).toString();
            EXPECT_EQ(seen, QStringLiteral("02.04.17 (Tour 40/4)")) << what;
        } else {
            fb::Transaction r(db(), "test", "r");
            EXPECT_EQ(cacheText(r, lm), QStringLiteral("10.03.17 (Tour 24/3)")) << what;
            r.commit();
        }
        w.commit();
        fb::Transaction t(db(), "test", "t");
        EXPECT_EQ(cacheText(t, lm), QStringLiteral("02.04.17 (Tour 40/4)")) << what;
        t.commit();
    }
}

// A reader's refresh that has read a membership's results before a writer commits a new one, and
// stores its row after that commit (here it waits for a row another attachment holds), leaves the
// row stale: the next reader gets the new result. The writer's commit waits for nobody meanwhile.
TEST_P(MembershipsProc, ARefreshStoredAfterAWritersCommitLeavesTheCacheStale)
{
    const int lm = 4921;
    currentMembership(4901, lm);
    {
        // stale by a result committed before
        fb::Transaction t(db(), "test", "t");
        addResult(t, lm * 10 + 1, lm, QDateTime(QDate(2017, 3, 20), QTime(7, 0)), 25, 3);
        t.commit();
    }
    fb::Database holder, reading;
    attach(holder);
    attach(reading);
    fb::Transaction hold(holder, "test", "hold");
    query(hold, QStringLiteral("update KV_LIEF_MOLK_CACHE set AKTUELL = AKTUELL where ID = ?"), {lm});
    fb::Transaction w(db(), "test", "w", fb::TransactionParams::noWait());
    addResult(w, lm * 10 + 2, lm, QDateTime(QDate(2017, 4, 2), QTime(6, 0)), 40, 4);
    qint64 readingAttachment = 0;
    {
        fb::Transaction t(reading, "test", "t");
        readingAttachment = query(t, QStringLiteral("select current_connection C from RDB$DATABASE"))[0].at(QStringLiteral("C")).toLongLong();
        t.commit();
    }
    QString read;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        try {
            fb::Transaction r(reading, "test", "r");
            read = cacheText(r, lm);
            r.commit();
        } catch (const std::exception &e) {
            read = QString::fromUtf8(e.what());
        }
        done = true;
    });
    // the reader's refresh has begun its own transaction: it read the results and waits for the row
    while (!done) {
        fb::Transaction t(db(), "test", "t");
        if (query(t, QStringLiteral("select count(*) N from MON$TRANSACTIONS where MON$ATTACHMENT_ID = ?"), {readingAttachment})[0]
                .at(QStringLiteral("N"))
                .toInt() >= 2)
            break;
        t.commit();
        std::this_thread::yield();
    }
    EXPECT_NO_THROW(w.commit()) << "the writer waits for no reader";
    hold.rollback();
    reader.join();
    // its refresh read the results before the commit; the reading after it may see the new one
    EXPECT_TRUE(read == QStringLiteral("20.03.17 (Tour 25/3)") || read == QStringLiteral("02.04.17 (Tour 40/4)")) << read.toStdString();
    EXPECT_EQ(cacheRow(lm).at(QStringLiteral("AKTUELL")).toInt(), 0) << "stored without the writer's result";
    fb::Transaction t(db(), "test", "t");
    EXPECT_EQ(cacheText(t, lm), QStringLiteral("02.04.17 (Tour 40/4)"));
    t.commit();
}

// A writer whose transaction stays open with a new result (an open editor) holds up neither
// another writer of the same membership, whose commit waits for nobody, nor a reader, whose
// refresh stores the other's result at once; its own commit leaves the row stale.
TEST_P(MembershipsProc, AnOpenWriterHoldsUpNoWriterNorReaderOfTheMembership)
{
    const int lm = 4922;
    currentMembership(4901, lm);
    fb::Database second;
    attach(second);
    fb::Transaction editor(db(), "test", "editor");
    addResult(editor, lm * 10 + 1, lm, QDateTime(QDate(2017, 4, 9), QTime(6, 0)), 41, 5);
    {
        fb::Transaction w(second, "test", "w", fb::TransactionParams::noWait());
        EXPECT_NO_THROW({
            addResult(w, lm * 10 + 2, lm, QDateTime(QDate(2017, 4, 2), QTime(6, 0)), 40, 4);
            w.commit();
        });
    }
    {
        fb::TransactionParams once = fb::TransactionParams::readCommitted();
        once.lockTimeout = 1; // a refresh that waited for the editor would give up and store nothing
        fb::Transaction r(second, "test", "r", once);
        EXPECT_EQ(cacheText(r, lm), QStringLiteral("02.04.17 (Tour 40/4)"));
        r.commit();
    }
    EXPECT_EQ(cacheRow(lm).at(QStringLiteral("AKTUELL")).toInt(), 1);
    EXPECT_EQ(cacheRow(lm).at(QStringLiteral("L_TOUR")).toInt(), 40);
    editor.commit();
    EXPECT_EQ(cacheRow(lm).at(QStringLiteral("AKTUELL")).toInt(), 0);
    fb::Transaction t(db(), "test", "t");
    EXPECT_EQ(cacheText(t, lm), QStringLiteral("09.04.17 (Tour 41/5)"));
    t.commit();
}

KV_FB_INSTANTIATE(MembershipsProc);

} // namespace
