// Delivery stops of a rating month, the current stop, the month of readmission and the status
// flags of a supplier on a sampling date.
#include "masterdata_procs_db.h"

using namespace kvtest;

namespace {

class StopsProc : public MasterDataProcTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(MasterDataProcTest);
        addDairy(6001, 601);
    }
    void stop(int lm, const QDate &month, const QVariant &sperre, int art = 32)
    {
        exec("execute procedure KVP_UPD_LSPERRE(?, ?, ?, ?, 4)", {lm, month, sperre, art});
    }
    Rows stops(int lm) { return rows("select BEW_MONAT, SPERRE, FREIGABE from KV_LIEF_SPERRE where LIEF_MOLK = ? order by BEW_MONAT", {lm}); }
    int status(int lm, const QDate &day) { return value("select STATUS from KVP_I_LIEFERANT_STATUS(?, ?)", {lm, day}).toInt(); }
};

TEST_P(StopsProc, EnteringAndRemovingTheStopOfARatingMonth)
{
    addSupplier(6011, 6021, 6001, 1, QDate(2016, 1, 1));
    stop(6021, QDate(2017, 2, 15), QDate(2017, 3, 5));
    ASSERT_EQ(stops(6021).size(), 1u);
    EXPECT_EQ(stops(6021)[0].at(QStringLiteral("BEW_MONAT")).toDate(), QDate(2017, 2, 1));
    // February's stop is still open: March gets none of its own
    stop(6021, QDate(2017, 3, 1), QDate(2017, 4, 5));
    EXPECT_EQ(stops(6021).size(), 1u);
    const ProcRow current = one("select * from KVP_I_LIEFERANT_LSPERRE(6021)");
    EXPECT_EQ(current.at(QStringLiteral("BEW_MONAT")).toDate(), QDate(2017, 2, 1));
    EXPECT_EQ(current.at(QStringLiteral("AART")).toInt(), 32);
    // a new stop date for the open stop, unless a release sample lies in its month before it
    stop(6021, QDate(2017, 2, 1), QDate(2017, 3, 8));
    EXPECT_EQ(stops(6021)[0].at(QStringLiteral("SPERRE")).toDate(), QDate(2017, 3, 8));
    exec("insert into KV_LIEF_FPROBE(ID,LIEF_MOLK,PDATUM,UDATUM,JOB) values(6001,6021,'2017-03-09','2017-03-10',0)");
    stop(6021, QDate(2017, 2, 1), QDate(2017, 3, 12));
    EXPECT_EQ(stops(6021)[0].at(QStringLiteral("SPERRE")).toDate(), QDate(2017, 3, 8));
    // removing: the open stop of the month goes, a released one stays
    stop(6021, QDate(2017, 2, 1), QVariant(), 0);
    EXPECT_TRUE(stops(6021).empty());

    addSupplier(6012, 6022, 6001, 2, QDate(2016, 1, 1));
    exec("insert into KV_LIEF_SPERRE(ID,LIEF_MOLK,BEW_MONAT,PART,SPERRE,FREIGABE,JOB) values(6002,6022,'2017-02-01',32,'2017-03-05','2017-04-10',0)");
    // released after March's end: entering March changes nothing
    stop(6022, QDate(2017, 3, 1), QDate(2017, 3, 20));
    EXPECT_EQ(stops(6022).size(), 1u);
    stop(6022, QDate(2017, 2, 1), QVariant(), 0);
    EXPECT_EQ(stops(6022).size(), 1u);
    // released within May: June may get a stop again
    stop(6022, QDate(2017, 6, 1), QDate(2017, 7, 3));
    EXPECT_EQ(stops(6022).size(), 2u);
    const ProcRow latest = one("select * from KVP_I_LIEFERANT_LSPERRE(6022)");
    EXPECT_EQ(latest.at(QStringLiteral("SPERRE")).toDate(), QDate(2017, 7, 3));
    EXPECT_EQ(latest.at(QStringLiteral("LFREIGABE")).toDate(), QDate(2017, 4, 10));
}

TEST_P(StopsProc, ReleaseCanBeTakenBackUntilALaterRatingExists)
{
    addSupplier(6013, 6023, 6001, 3, QDate(2016, 1, 1));
    exec("insert into KV_LIEF_SPERRE(ID,LIEF_MOLK,BEW_MONAT,PART,SPERRE,FREIGABE,JOB) values(6003,6023,'2017-01-01',32,'2017-02-05','2017-03-20',0)");
    exec("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,N_ZZ,N_KZ,JOB) values(6001,'2017-01-01',6023,11,1,0)");
    exec("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,JOB) values(6002,'2017-04-01',6023,0)");
    ProcRow r = one("select * from KVP_I_LIEFERANT_LSPERRE(6023)");
    EXPECT_EQ(r.at(QStringLiteral("FREIGABE_DEL")).toInt(), 1);
    EXPECT_EQ(r.at(QStringLiteral("N_ZZ")).toInt(), 11);
    EXPECT_EQ(r.at(QStringLiteral("ID_SPERRE")).toInt(), 6003);
    exec("insert into KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,JOB) values(6003,'2017-05-01',6023,0)");
    r = one("select * from KVP_I_LIEFERANT_LSPERRE(6023)");
    EXPECT_EQ(r.at(QStringLiteral("FREIGABE_DEL")).toInt(), 0);
    // always one row, also without any stop
    const ProcRow none = one("select * from KVP_I_LIEFERANT_LSPERRE(0)");
    EXPECT_FALSE(none.at(QStringLiteral("ID_SPERRE")).isValid());
}

TEST_P(StopsProc, ReadmissionMonthAndStatusFlags)
{
    addSupplier(6014, 6024, 6001, 4, QDate(2016, 1, 1)); // stop from 5 March, released 20 April
    exec("insert into KV_LIEF_SPERRE(ID,LIEF_MOLK,BEW_MONAT,PART,SPERRE,FREIGABE,JOB) values(6004,6024,'2017-02-01',64,'2017-03-05','2017-04-20',0)");
    addSupplier(6015, 6025, 6001, 5, QDate(2016, 1, 1)); // deregistered at the end of June
    exec("update KV_LIEF_MOLK set ABMELDUNG = '2017-06-30' where ID = 6025");
    addSupplier(6016, 6026, 6001, 6, QDate(2016, 1, 1), 0); // inactive
    struct Case {
        int lm;
        QDate day;
        int status;
    } cases[] = {
        {6024, QDate(2017, 3, 4), 1},
        {6024, QDate(2017, 3, 5), 8},
        {6024, QDate(2017, 4, 20), 8},  // the release day still under the stop
        {6024, QDate(2017, 4, 21), 32}, // readmission month
        {6024, QDate(2017, 5, 2), 1},
        {6025, QDate(2017, 6, 29), 1},
        {6025, QDate(2017, 6, 30), 16},
        {6026, QDate(2017, 1, 1), 16},
    };
    for (const Case &c : cases)
        EXPECT_EQ(status(c.lm, c.day), c.status) << c.lm << " " << c.day.toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(rows("select * from KVP_I_LIEFERANT_STATUS(0, '2017-01-01')").empty());

    const ProcRow w = one("select * from KVP_TEST_WIEDERZULASSUNG(6024, '2017-04-02')");
    EXPECT_EQ(w.at(QStringLiteral("IS_MON_WIEDERZUL")).toInt(), 1);
    EXPECT_EQ(w.at(QStringLiteral("PART")).toLongLong(), 64);
    EXPECT_EQ(w.at(QStringLiteral("FREIGABE")).toDate(), QDate(2017, 4, 20));
    const ProcRow before = one("select * from KVP_TEST_WIEDERZULASSUNG(6024, '2017-03-31')");
    EXPECT_EQ(before.at(QStringLiteral("IS_MON_WIEDERZUL")).toInt(), 0);
    EXPECT_EQ(before.at(QStringLiteral("PART")).toLongLong(), 0);
    EXPECT_EQ(one("select IS_MON_WIEDERZUL from KVP_TEST_WIEDERZULASSUNG(6024, '2017-05-01')").at(QStringLiteral("IS_MON_WIEDERZUL")).toInt(), 0);
}

KV_FB_INSTANTIATE(StopsProc);

} // namespace
