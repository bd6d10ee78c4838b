// The ADIS import module on a product database (embedded and server): our own monthly export
// taken over directly, results through the review table, same-day results, negated GPKT, an
// unknown inhibitor code, registration of new suppliers, a take-over that fails half-way, zipped
// and broken files.
#include "interchange/dm_AdisExport.h"
#include "interchange/dm_AdisImport.h"
#include "interchange/kvAdis.h"

#include "database/plan_of.h"
#include "database/product_db.h"
#include "database/product/kvIndexStatistics.h"
#include "foundation/hvs_Zip.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_progress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <list>
#include <map>
#include <zip.h>

namespace {

using kv::TDateTime;

const TDateTime kImpMarch = TDateTime::encode(2017, 3, 1);

struct ImpItem {
    qint32 nr;
    int len, dec;
};

// An ADIS text of one entity: its definition line and one value line per row; a value is the
// raw text of its field (digits without separator), empty for a missing value.
QString adisEntityText(qint32 entity, const std::vector<ImpItem> &items, const std::vector<std::vector<QString>> &rows)
{
    QString out = QStringLiteral("DN%1").arg(entity);
    for (const ImpItem &i : items)
        out += QStringLiteral("%1%2%3").arg(i.nr, 8, 10, QLatin1Char('0')).arg(i.len, 2, 10, QLatin1Char('0')).arg(i.dec);
    out += QStringLiteral("\r\n");
    for (const auto &row : rows) {
        QString line = QStringLiteral("VN%1").arg(entity);
        for (size_t k = 0; k < items.size(); ++k) {
            const QString v = k < row.size() ? row[k] : QString();
            line += v.isEmpty() ? QString(items[k].len, QLatin1Char('?')) : v.rightJustified(items[k].len, QLatin1Char(' '));
        }
        out += line + QStringLiteral("\r\n");
    }
    return out;
}

QByteArray adisEntity(qint32 entity, const std::vector<ImpItem> &items, const std::vector<std::vector<QString>> &rows)
{
    return adisEntityText(entity, items, rows).toLatin1();
}

const std::vector<ImpItem> kResultItems = {{804014, 12, 0}, {804638, 8, 0}, {804610, 8, 0}, {900077, 4, 2},
                                           {805021, 5, 3},  {804650, 1, 0}};
const std::vector<ImpItem> kRatingItems = {{804014, 12, 0}, {804611, 6, 0}, {805003, 4, 0}};
const std::vector<ImpItem> kAddressItems = {{804014, 12, 0}, {800603, 30, 0}, {800612, 20, 0}};

void writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Drops the lines of one entity from an ADIS text.
QByteArray withoutEntity(const QByteArray &text, const QByteArray &entity)
{
    QByteArray out;
    for (const QByteArray &line : text.split('\n'))
        if (!line.isEmpty() && line.mid(2, 6) != entity)
            out += line + '\n';
    return out;
}

void zipAs(const QString &archive, const QByteArray &entryName, const QByteArray &data)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    zip_source_t *src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
    ASSERT_GE(zip_file_add(za, entryName.constData(), src, ZIP_FL_ENC_RAW), 0);
    ASSERT_EQ(zip_close(za), 0);
}

class AdisImport : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        path_ = kvtest::freshProductDatabase(fb(), QStringLiteral("adisimp"));
        p_ = std::make_unique<kvtest::ProductDb>(fb(), path_);
        ASSERT_EQ(p_->open(), iboNone);
        seed();
    }
    void TearDown() override
    {
        p_.reset();
        FbTest::TearDown();
    }
    void exec(const QString &sql, const QVariantList &params = {})
    {
        kv::fb::Transaction t(p_->db, "test", "t");
        kv::fb::Statement st(p_->db, t, sql);
        for (int i = 0; i < params.size(); ++i)
            st.param(i).setValue(params[i]);
        st.execute();
        t.commit();
    }
    // Dairy 4701 with the suppliers 101, 102, 103; results of March 2017 (two of 101 on the 6th
    // only when asked), ratings of March for 101 and 102.
    // ten days of March 2017 for sixty new memberships, taken over as a laboratory's file
    void takeTenDaysOfSixtyMemberships()
    {
        std::vector<std::vector<QString>> rows;
        for (int day = 1; day <= 28; day += 3)
            for (int n = 200; n < 260; ++n)
                rows.push_back({QString::number(n), QStringLiteral("201703%1").arg(day, 2, 10, QLatin1Char('0')), "", "0410", "", ""});
        TdmAdisImport m(p_->db);
        ASSERT_TRUE(m.LoadFile(7001, file("labor.ads", adisEntity(884412, kResultItems, rows))));
        for (auto &s : m.NeueLieferanten)
            s.AKTIV = true;
        m.TakeOver(nullptr, QString());
    }

    void seed()
    {
        exec("update KV_LABOR set NUMMER=815 where ID=1");
        exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(7001,'Molkerei',0)");
        exec("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(7001,4701,1,'2010-01-01',0)");
        for (int k = 1; k <= 3; ++k) {
            exec("insert into KV_ADRESSE(ID,KURZ,NAME1,JOB) values(?,?,?,0)", {8000 + k, QStringLiteral("Hof%1").arg(k), QStringLiteral("Hof %1").arg(k)});
            exec("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,JOB) values(?,7001,'2010-01-01',0)", {8000 + k});
            exec("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(?,7001,?,?,'2010-01-01',1,0)",
                 {9000 + k, 8000 + k, 100 + k});
        }
        const struct {
            int id, lm;
            QDateTime at;
        } results[] = {{1, 9001, QDateTime(QDate(2017, 3, 6), QTime(6, 30))},
                       {2, 9001, QDateTime(QDate(2017, 3, 20), QTime(6, 0))},
                       {3, 9002, QDateTime(QDate(2017, 3, 10), QTime(7, 0))}};
        for (const auto &r : results)
            exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,MMENGE,JOB) values(?,?,?,1,1000,0)", {r.id, r.lm, r.at});
        const struct {
            int u, art;
            double wert;
        } values[] = {{1, 1, 4.17}, {1, 9, 0}, {2, 1, 4.0}, {3, 1, 3.9}, {3, 9, 1}};
        int id = 0;
        for (const auto &v : values)
            exec("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,UDATUM,JOB) values(?,?,?,?,0,0,'2017-03-08',0)",
                 {++id, v.u, v.art, v.wert});
        exec("insert into KV_BEWERTUNG(ID,LIEF_MOLK,BDATUM,BEW_STATUS,MW_FETT,MW_ZELLEN,MW_KEIME,JOB) values(1,9001,'2017-03-01',2,4.1,190,30,0)");
        exec("insert into KV_BEWERTUNG(ID,LIEF_MOLK,BDATUM,BEW_STATUS,MW_FETT,MW_ZELLEN,MW_KEIME,JOB) values(2,9002,'2017-03-01',2,3.9,150,20,0)");
        for (const char *gen : {"KV_UERGEBNIS", "KV_UERG_AWERTE", "KV_BEWERTUNG"})
            exec(QStringLiteral("alter sequence %1 restart with 100").arg(QLatin1String(gen)));
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString f = dir_.filePath(name);
        writeBytes(f, bytes);
        return f;
    }
    QByteArray monthlyExport()
    {
        kv::fb::Transaction tr(p_->db, "test", "tr");
        TdmAdisExport m;
        m.SetTransaction(&tr);
        m.Program = QStringLiteral("1");
        m.SetParameter(7001, TdmAdisExport::efNurEndgueltig | TdmAdisExport::efAdressen, false, kImpMarch, kImpMarch);
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        m.SaveToStream(b, false);
        tr.commit();
        return b.data();
    }
    // Every stored result, value and rating as text, to compare before and after.
    QString stored()
    {
        QStringList out;
        for (const char *sql : {"select ID||'/'||LIEF_MOLK||'/'||PDATUM||'/'||coalesce(MMENGE,'-') from KV_UERGEBNIS order by ID",
                                "select ID||'/'||UERGEBNIS||'/'||ART||'/'||WERT from KV_UERG_AWERTE order by ID",
                                "select ID||'/'||LIEF_MOLK||'/'||BDATUM||'/'||coalesce(BEW_STATUS,'-') from KV_BEWERTUNG order by ID",
                                "select ID||'/'||BEWERTUNG||'/'||UERGEBNIS from KV_BEW_PROBE order by ID",
                                "select ID||'/'||NUMMER from KV_LIEF_MOLK order by ID"}) {
            kv::fb::Transaction t(p_->db, "test", "t");
            kv::fb::Statement st(p_->db, t, QString::fromLatin1(sql));
            st.execute();
            while (st.next())
                out << st.field(0).asString();
        }
        return out.join(QLatin1Char('\n'));
    }
    QString col(const QString &sql) { return p_->scalar(sql).toString(); }
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<kvtest::ProductDb> p_;
};

TEST_P(AdisImport, OwnMonthlyExportGoesOverDirectly)
{
    const QString f = file("guete.ads", monthlyExport());
    TdmAdisImport m(p_->db);
    m.Job = 7;
    ASSERT_TRUE(m.LoadFile(7001, f));
    EXPECT_TRUE(m.NeueLieferanten.empty());
    EXPECT_EQ(m.SupplierCount(), 3); // 103 has an address line only
    EXPECT_TRUE(m.HasEntity(884411));
    EXPECT_TRUE(m.HasEntity(884412));
    EXPECT_EQ(m.VBewMon, kImpMarch);
    EXPECT_EQ(m.VPDatum, TDateTime::encode(2017, 3, 6));
    EXPECT_EQ(m.BPDatum, TDateTime::encode(2017, 3, 20));
    kv::SilentProgress progress;
    m.TakeOver(&progress, QStringLiteral("880021,884411"));
    EXPECT_EQ(col("select list(BEW_STATUS) from KV_BEWERTUNG"), "4,4");
    EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where ID>0"), 3);
    EXPECT_EQ(col("select list(UERGEBNIS) from (select UERGEBNIS from KV_BEW_PROBE where BEWERTUNG=1 order by UERGEBNIS)"), "1,2");
    EXPECT_EQ(col("select list(UERGEBNIS) from KV_BEW_PROBE where BEWERTUNG=2"), "3");
    EXPECT_EQ(col("select cast(WERT as numeric(9,2)) from KV_UERG_AWERTE where UERGEBNIS=1 and ART=1"), "4.17");
    EXPECT_EQ(col("select JOB from KV_BEWERTUNG where ID=1"), "7");
    EXPECT_EQ(col("select NAME1 from KV_ADRESSE where ID=8001"), "Hof 1");
}

// A file of results only goes to the review; "Alle setzen" with only "löschen" changes only the
// rows of stored results; the take-over deletes those and adds the file's.
TEST_P(AdisImport, ResultsOnlyGoThroughTheReview)
{
    const QString f = file("proben.ads", withoutEntity(monthlyExport(), "884411"));
    TdmAdisImport m(p_->db);
    ASSERT_TRUE(m.LoadFile(7001, f));
    ASSERT_FALSE(m.HasEntity(884411));
    EXPECT_EQ(m.FillReview(4701), 3);
    std::vector<TImpUErg> rows = m.ReviewRows();
    ASSERT_EQ(rows.size(), 6u);
    m.AlleSetzen(0, 4);
    QStringList seen;
    for (const TImpUErg &r : m.ReviewRows())
        seen << QStringLiteral("%1/%2/%3/%4").arg(r.L_NUMMER).arg(r.PDATUM.date().day()).arg(r.STATUS).arg(r.AKTION);
    EXPECT_EQ(seen.join(','), "101/20/2/4,101/20/1/2,101/6/2/4,101/6/1/2,102/10/2/4,102/10/1/2");
    m.TakeOverReview(nullptr, QString());
    EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where ID in (1,2,3)"), 0);
    EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where ID>0"), 3);
    EXPECT_EQ(col("select cast(W.WERT as numeric(9,2)) from KV_UERGEBNIS R join KV_UERG_AWERTE W on W.UERGEBNIS=R.ID "
                  "where R.LIEF_MOLK=9001 and cast(R.PDATUM as date)='2017-03-06' and W.ART=1"),
              "4.17");
    // the review rows lived in the take-over's transaction only
    EXPECT_EQ(p_->count("select count(*) from KV_TMP_IMP_ADIS"), 0);
}

// Two results of one day become one; GPKT 0.520 is stored negated; a line whose only value is an
// unknown inhibitor code keeps the stored result and is reported; an unknown supplier ticked
// for registration comes in as a new membership with the file's address.
TEST_P(AdisImport, SameDayResultsGpktUnknownInhibitorAndNewSupplier)
{
    exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(4,9001,'2017-03-06 18:00',1,0)");
    const QByteArray text = adisEntity(880021, kAddressItems, {{"555", "Neuhof", "Aue"}}) +
                            adisEntity(884412, kResultItems,
                                       {{"101", "20170306", "20170308", "0420", "520", ""},
                                        {"102", "20170310", "", "", "", "7"},
                                        {"555", "20170311", "", "0399", "", "1"},
                                        {"556", "20170311", "", "0399", "", ""}});
    TdmAdisImport m(p_->db);
    ASSERT_TRUE(m.LoadFile(7001, file("hand.ads", text)));
    ASSERT_EQ(m.NeueLieferanten.size(), 2u);
    EXPECT_EQ(m.NeueLieferanten[0].NUMMER, 555);
    m.NeueLieferanten[0].AKTIV = true;
    m.TakeOver(nullptr, QStringLiteral("880021"));
    EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where LIEF_MOLK=9001 and cast(PDATUM as date)='2017-03-06'"), 1);
    EXPECT_EQ(col("select list(ART||'='||cast(WERT as numeric(9,3))) from (select W.ART, W.WERT from KV_UERGEBNIS R "
                  "join KV_UERG_AWERTE W on W.UERGEBNIS=R.ID where R.LIEF_MOLK=9001 and cast(R.PDATUM as date)='2017-03-06' order by W.ART)"),
              "1=4.200,8=-0.520");
    // the stored result of 102 with both its values
    EXPECT_EQ(col("select list(ART||'='||cast(WERT as numeric(9,2))) from (select ART, WERT from KV_UERG_AWERTE where UERGEBNIS=3 order by ART)"),
              "1=3.90,9=1.00");
    ASSERT_EQ(m.Meldungen.size(), 1);
    EXPECT_TRUE(m.Meldungen[0].contains("Lieferant 102")) << m.Meldungen[0].toStdString();
    EXPECT_TRUE(m.Meldungen[0].contains("804650")) << m.Meldungen[0].toStdString();
    const QString lm = col("select ID from KV_LIEF_MOLK where MOLKEREI=7001 and NUMMER=555");
    ASSERT_FALSE(lm.isEmpty());
    EXPECT_EQ(col("select A.NAME1||'/'||A.ORT from KV_LIEF_MOLK L join KV_ADRESSE A on A.ID=L.LIEFERANT where L.ID=" + lm), "Neuhof/Aue");
    EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where LIEF_MOLK=" + lm), 1);
    EXPECT_EQ(p_->count("select count(*) from KV_LIEF_MOLK where NUMMER=556"), 0);
}

// The take-over's look-ups of a result, a value, a month's rating and its links find their row
// through an index that leads with its parent, never by walking a whole table or index of the
// history: same-day results, a refused value that keeps the day's stored results, ratings; so
// do the monthly export's.
TEST_P(AdisImport, NoLookUpReadsTheHistoryInFull)
{
    exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(4,9001,'2017-03-06 18:00',1,0)");
    const QByteArray text = adisEntity(884412, kResultItems,
                                       {{"101", "20170306", "20170308", "0420", "520", ""},
                                        {"102", "20170310", "", "", "", "7"},
                                        {"103", "20170312", "", "0410", "", ""}}) +
                            adisEntity(884411, kRatingItems, {{"101", "201703", "25"}, {"102", "201703", "20"}});
    kv::fb::PlanRecorder recorder;
    TdmAdisImport m(p_->db);
    ASSERT_TRUE(m.LoadFile(7001, file("plaene.ads", text)));
    m.TakeOver(nullptr, QStringLiteral("884411"));
    m.TakeOver(nullptr, QStringLiteral("884411"));
    ASSERT_EQ(m.Meldungen.size(), 1) << m.Meldungen.join('\n').toStdString(); // the refused value
    // and the monthly export of what came in
    EXPECT_FALSE(monthlyExport().isEmpty());
    const auto seen = recorder.entries();
    for (const char *table : {"KV_UERG_AWERTE where", "KV_BEWERTUNG where", "KV_BEW_PROBE where"})
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const auto &e) { return e.sql.contains(QLatin1String(table)); }))
            << table << " was not looked up";
    const QStringList found = kvtest::HistoryReadsInFull(recorder, kvtest::HistoryIndexes(p_->db));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// A laboratory's database as the program makes and fills it has no index statistics until the
// reorganisation takes them. Without them, no statement of the procedures and triggers reads an
// index of the laboratory's days where, with them, it reads a membership's day, month or history
// through the membership's index: the period of every membership for the rows of one. The
// procedures that read a membership's period read it through the membership's index, with
// statistics and without, and no index of the days.
TEST_P(AdisImport, AFilledDatabasePlansAMembershipsPeriodOnItsIndex)
{
    ASSERT_NO_FATAL_FAILURE(takeTenDaysOfSixtyMemberships());
    ASSERT_GT(p_->count("select count(*) from KV_UERGEBNIS"), 500);
    const auto selectivity = [&] {
        return p_->scalar("select RDB$STATISTICS from RDB$INDICES where RDB$INDEX_NAME = 'IDX_KV_UERGEBNIS_PDATUM1'").toDouble();
    };
    static const QStringList periodProcedures = {
        "KVP_MEHRFACHPROBE",     "KVP_FILL_TMP_IMP_ADIS",  "KVP_I_OFFENE_LIEF_BRIEFE", "KVP_DEL_MOLKEREI_DATEN",
        "KVP_I_BEWERTUNG_MW",    "KVP_I_MOLK_UERG",        "KVP_I_MOLK_GMW",           "KVP_I_UERGEBNIS1",
        "KVP_I_LIEFERANT_PROBENANZ", "KVP_SYNC_MW_UERG_AWERT", "KVP_SYNC_MW_UERGEBNIS", "KVP_I_LIEFERANT_PROBE",
        "KVP_I_VPROBE_AWERTE",   "KVP_I_MEHRFACHPROBE"};
    static const QRegularExpression indexRead(QStringLiteral("Index \"([\\w$]+)\""));
    // the period procedures whose plan reads no membership's index, or an index of the days
    const auto periodMisreads = [&](const char *when) {
        const kvtest::PeriodIndexes indexes = kvtest::HistoryPeriodIndexes(p_->db);
        QStringList out;
        kv::fb::Transaction tr(p_->db, "test", "tr");
        for (const QString &name : periodProcedures) {
            const auto *proc = p_->def.StoredProcedure.Find(name);
            if (!proc) {
                out << name + QStringLiteral(" missing");
                continue;
            }
            const QString plan = kvtest::PlanOf(tr, kvtest::ProcedureAsBlock(proc->Text));
            if (kvtest::planDetail::namesIn(plan, indexRead, indexes.membership.keys()).isEmpty())
                out << QStringLiteral("%1 %2: no membership's index").arg(when, name);
            for (const QString &day : kvtest::DayIndexReads(plan, indexes))
                // a dairy's delete takes the laboratory's batches from the month on by their day
                if (name != QLatin1String("KVP_DEL_MOLKEREI_DATEN") || day != QLatin1String("IDX_KV_BATCHLAB_UDATUM"))
                    out << QStringLiteral("%1 %2: %3").arg(when, name, day);
        }
        return out;
    };
    // body -> the indexes of days its plan reads
    const auto dayIndexReads = [&] {
        const kvtest::PeriodIndexes indexes = kvtest::HistoryPeriodIndexes(p_->db);
        EXPECT_TRUE(indexes.date.contains(QStringLiteral("IDX_KV_UERGEBNIS_PDATUM1")));
        std::map<QString, QStringList> out;
        const auto read = [&](const QString &what, const QString &block) {
            kv::fb::Transaction tr(p_->db, "test", "tr");
            out[what] = kvtest::DayIndexReads(kvtest::PlanOf(tr, block), indexes);
        };
        const THvsFIBDef &def = p_->def;
        for (int i = 0; i < def.StoredProcedure.Count(); ++i)
            read(def.StoredProcedure[i]->Name(), kvtest::ProcedureAsBlock(def.StoredProcedure[i]->Text));
        for (int t = 0; t < def.Table.Count(); ++t)
            for (int i = 0; i < def.Table[t]->Triggers.Count(); ++i)
                read(def.Table[t]->Name() + QLatin1Char('_') + def.Table[t]->Triggers[i]->Name(),
                     kvtest::TriggerAsBlock(*def.Table[t]->Triggers[i], def.Table[t]->Name()));
        return out;
    };
    EXPECT_EQ(selectivity(), 0.0) << "the import takes no statistics";
    const std::map<QString, QStringList> filled = dayIndexReads();
    QStringList misread = periodMisreads("filled");
    EXPECT_TRUE(kvInitialData::RunReorganisation(p_->db, 0).ok());
    EXPECT_GT(selectivity(), 0.0);
    // a new attachment, which reads them
    p_ = std::make_unique<kvtest::ProductDb>(fb(), path_);
    p_->db.open();
    const std::map<QString, QStringList> reorganised = dayIndexReads();
    misread << periodMisreads("reorganised");
    EXPECT_TRUE(misread.isEmpty()) << misread.join(QLatin1Char('\n')).toStdString();
    QStringList found;
    for (const auto &[body, indexes] : filled)
        for (const QString &index : indexes)
            if (!reorganised.at(body).contains(index))
                found << body + QLatin1Char(' ') + index;
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// On a database never analysed (as the program fills it before a reorganisation), each look-up
// the take-over makes of a membership's day or month (how many results, the one to update, those
// to replace, those a refused line leaves, those a rating drops) reads the membership's index and
// no index of the laboratory's days: not every membership's results of that day for one line.
TEST_P(AdisImport, EveryLookUpOfAMembershipsDayReadsItsIndexNeverAnalysed)
{
    ASSERT_NO_FATAL_FAILURE(takeTenDaysOfSixtyMemberships());
    EXPECT_EQ(p_->scalar("select RDB$STATISTICS from RDB$INDICES where RDB$INDEX_NAME = 'IDX_KV_UERGEBNIS_PDATUM1'").toDouble(), 0.0);
    // a new attachment, which reads what statistics there are
    p_ = std::make_unique<kvtest::ProductDb>(fb(), path_);
    p_->db.open();
    // 101 twice on the 6th (replaced), 102 once on the 10th (updated), 101 on the 20th with its only
    // value refused (the stored result stays), and the month's ratings
    exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(4,9001,'2017-03-06 18:00',1,0)");
    const QByteArray text = adisEntity(884412, kResultItems,
                                       {{"101", "20170306", "20170308", "0420", "520", ""},
                                        {"102", "20170310", "", "0390", "", ""},
                                        {"101", "20170320", "", "", "", "7"}}) +
                            adisEntity(884411, kRatingItems, {{"101", "201703", "25"}, {"102", "201703", "20"}});
    kv::fb::PlanRecorder recorder;
    TdmAdisImport m(p_->db);
    ASSERT_TRUE(m.LoadFile(7001, file("tage.ads", text)));
    m.TakeOver(nullptr, QStringLiteral("884411"));
    const kvtest::PeriodIndexes indexes = kvtest::HistoryPeriodIndexes(p_->db);
    static const QRegularExpression indexRead(QStringLiteral("Index \"([\\w$]+)\""));
    static const QRegularExpression byMembership(QStringLiteral("\\bwhere LIEF_MOLK=:LM\\d?\\b"));
    QStringList lookUps, found;
    for (const auto &e : recorder.entries()) {
        if (!e.sql.contains(byMembership))
            continue;
        lookUps << e.sql;
        if (kvtest::planDetail::namesIn(e.plan, indexRead, indexes.membership.keys()).isEmpty())
            found << e.sql + QStringLiteral("\n  no membership's index\n") + e.plan;
        if (const QStringList days = kvtest::DayIndexReads(e.plan, indexes); !days.isEmpty())
            found << e.sql + QStringLiteral("\n  reads ") + days.join(QStringLiteral(", ")) + QLatin1Char('\n') + e.plan;
    }
    const auto seen = [&](const char *part) {
        return std::any_of(lookUps.begin(), lookUps.end(), [&](const QString &s) { return s.contains(QLatin1String(part)); });
    };
    for (const char *part : {"select count(ID) from KV_UERGEBNIS", "select ID from KV_UERGEBNIS", "order by ID + 0",
                             "delete from KV_UERGEBNIS where LIEF_MOLK=:LM and PDATUM>=cast(:D",
                             "delete from KV_UERGEBNIS where LIEF_MOLK=:LM and PDATUM>=cast(:V", "from KV_BEWERTUNG where"})
        EXPECT_TRUE(seen(part)) << part << " was not looked up";
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where LIEF_MOLK=9001 and cast(PDATUM as date)='2017-03-06'"), 1);
}

// A laboratory's database grown since its statistics were taken gets those of its grown tables
// anew from the start's background job, on an attachment of its own, while a user's transaction
// writes into the same table and commits after; one not grown since is left alone.
TEST_P(AdisImport, AGrownTableGetsItsStatisticsFromTheStartJob)
{
    const auto takeOver = [&](int first, int last, const char *name) {
        std::vector<std::vector<QString>> rows;
        for (int day = 1; day <= 28; day += 9)
            for (int n = first; n < last; ++n)
                rows.push_back({QString::number(n), QStringLiteral("201703%1").arg(day, 2, 10, QLatin1Char('0')), "", "0410", "", ""});
        TdmAdisImport m(p_->db);
        ASSERT_TRUE(m.LoadFile(7001, file(name, adisEntity(884412, kResultItems, rows))));
        for (auto &s : m.NeueLieferanten)
            s.AKTIV = true;
        m.TakeOver(nullptr, QString());
    };
    // index -> RDB$STATISTICS of the results' indexes
    const auto statistics = [&] {
        std::map<QString, double> out;
        kv::fb::Transaction t(p_->db, "test", "t");
        kv::fb::Statement q(p_->db, t, QStringLiteral("select trim(RDB$INDEX_NAME), RDB$STATISTICS from RDB$INDICES "
                                                      "where RDB$RELATION_NAME = 'KV_UERGEBNIS'"));
        q.execute();
        while (q.next())
            out[q.field(0).asString()] = q.field(1).asDouble();
        return out;
    };
    const auto job = [&] {
        kvIndexStatistics::TBackgroundRefresh refresh(p_->db);
        refresh.Wait();
        return refresh.Refreshed();
    };
    takeOver(200, 220, "klein.ads");
    EXPECT_TRUE(kvInitialData::RunReorganisation(p_->db, 0).ok());
    const std::map<QString, double> taken = statistics();
    EXPECT_EQ(job(), QStringList()) << "nothing grew since";
    EXPECT_EQ(statistics(), taken);

    takeOver(300, 450, "gross.ads");
    EXPECT_EQ(statistics(), taken) << "the import takes no statistics";
    // as a laboratory's tables that gained pointer pages since (a few rows add none)
    exec("update KV_INDEX_STATISTIK set SEITEN = 0 where TABELLE in ('KV_UERGEBNIS', 'KV_LIEF_MOLK')");
    // the user writes a result into the grown table and commits after the refresh
    kv::fb::Transaction user(p_->db, "test", "user");
    kv::fb::Statement write(p_->db, user, QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) "
                                                         "select first 1 gen_id(KV_ID, 1), LIEF_MOLK, PDATUM, P_BKZ, JOB from KV_UERGEBNIS"));
    write.execute();
    const QStringList refreshed = job();
    EXPECT_TRUE(refreshed.contains(QStringLiteral("KV_UERGEBNIS"))) << refreshed.join(' ').toStdString();
    EXPECT_TRUE(refreshed.contains(QStringLiteral("KV_LIEF_MOLK"))) << refreshed.join(' ').toStdString();
    user.commit();
    const std::map<QString, double> grown = statistics();
    EXPECT_NE(grown, taken);
    // what they are now
    {
        kv::fb::Transaction t(p_->db, "test", "t");
        kvIndexStatistics::Refresh(t, QStringLiteral("KV_UERGEBNIS"));
        t.commit();
    }
    EXPECT_EQ(statistics(), grown);
    EXPECT_EQ(job(), QStringList()) << "taken once";
}

// A take-over made to fail at the third supplier (a trigger refuses its value) leaves every
// stored row, although the first lines deleted same-day results and the rating of March would
// delete a result the file lacks.
TEST_P(AdisImport, AFailingTakeOverLeavesEveryStoredRow)
{
    exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(4,9001,'2017-03-06 18:00',1,0)");
    exec("create exception KV_TEST_FEHLER 'Wert abgelehnt'");
    exec("create trigger KV_TEST_AWERT for KV_UERG_AWERTE before insert or update as begin "
         "if (new.WERT = 77.7) then exception KV_TEST_FEHLER; end");
    const QString before = stored();
    const QByteArray text = adisEntity(884412, kResultItems,
                                       {{"101", "20170306", "", "0420", "", ""},
                                        {"102", "20170310", "", "0410", "", ""},
                                        {"103", "20170312", "", "7770", "", ""}}) +
                            adisEntity(884411, kRatingItems, {{"101", "201703", "25"}});
    TdmAdisImport m(p_->db);
    ASSERT_TRUE(m.LoadFile(7001, file("fehler.ads", text)));
    try {
        m.TakeOver(nullptr, QStringLiteral("884411"));
        ADD_FAILURE() << "the take-over did not fail";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Wert abgelehnt")) << e.what();
    }
    EXPECT_EQ(stored(), before);
    // without the failing line the same file goes over: the rating deletes the result of the 20th
    exec("drop trigger KV_TEST_AWERT");
    m.TakeOver(nullptr, QStringLiteral("884411"));
    EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where ID=2"), 0);
    EXPECT_EQ(col("select BEW_STATUS||'/'||MW_KEIME from KV_BEWERTUNG where ID=1"), "4/25");
}

TEST_P(AdisImport, CancelledTakeOverStoresNothing)
{
    const QString before = stored();
    TdmAdisImport m(p_->db);
    ASSERT_TRUE(m.LoadFile(7001, file("guete.ads", monthlyExport())));
    kv::SilentProgress progress;
    progress.Cancel();
    EXPECT_THROW(m.TakeOver(&progress, QStringLiteral("880021,884411")), kv::EAbort);
    EXPECT_EQ(stored(), before);
}

// A zipped file reads like the plain one; its entry "../x.ads" stays inside the private folder,
// which is gone afterwards; an entry beyond the size bound is refused and leaves nothing either.
TEST_P(AdisImport, ZippedFileReadsLikeThePlainOne)
{
    const QByteArray text = monthlyExport();
    QTemporaryDir tmp;
    const QString work = tmp.filePath("work");
    ASSERT_TRUE(QDir().mkpath(work));
    const QString zip = dir_.filePath("guete.ZIP");
    zipAs(zip, "../x.ads", text);
    TdmAdisImport plain(p_->db), zipped(p_->db);
    zipped.TempDir = work;
    ASSERT_TRUE(plain.LoadFile(7001, file("guete.ads", text)));
    ASSERT_TRUE(zipped.LoadFile(7001, zip));
    EXPECT_EQ(zipped.SupplierCount(), plain.SupplierCount());
    EXPECT_EQ(zipped.VPDatum, plain.VPDatum);
    EXPECT_EQ(zipped.BPDatum, plain.BPDatum);
    EXPECT_EQ(zipped.VBewMon, plain.VBewMon);
    EXPECT_TRUE(zipped.HasEntity(880021));
    EXPECT_TRUE(QDir(work).isEmpty());
    EXPECT_FALSE(QFile::exists(tmp.filePath("x.ads")));

    hvs_Zip::TExtractLimits small;
    small.MaxSize = 100;
    const hvs_Zip::TExtractLimits old = hvs_Zip::SetExtractLimits(small);
    EXPECT_THROW(zipped.LoadFile(7001, zip), EhvsZipError);
    hvs_Zip::SetExtractLimits(old);
    EXPECT_TRUE(QDir(work).isEmpty());
}

TEST_P(AdisImport, ABrokenFileNamesItsLine)
{
    const struct {
        QByteArray text;
        const char *line;
    } cases[] = {
        // a definition line cut inside an item
        {adisEntity(884412, kResultItems, {{"101", "20170306"}}) + "DN88441100804014\r\n", "Zeile 3"},
        // a supplier number cut short by the line end (one that is no number refuses only its line)
        {adisEntity(884412, kResultItems, {{"101", "20170306"}}) + "VN884412    101\r\n", "Zeile 3"},
    };
    for (const auto &c : cases) {
        TdmAdisImport m(p_->db);
        try {
            m.LoadFile(7001, file("kaputt.ads", c.text));
            ADD_FAILURE() << "loaded: " << c.text.constData();
        } catch (const hvs_AdisStream::EAdisError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.line))) << e.what();
        }
    }
}

// Address texts the file format allows but the columns do not hold: each is cut to its column
// and listed with supplier, field and full text, on the direct and the review path alike; a farm
// number that does not fit refuses that line's address, naming file, line, field and value.
TEST_P(AdisImport, OverLongAddressTextsAreCutToTheirColumnsAndListed)
{
    const std::vector<ImpItem> items = {{804014, 12, 0}, {800004, 15, 0}, {800602, 50, 0}, {800603, 50, 0},
                                        {800610, 10, 0}, {800619, 25, 0}, {800620, 99, 0}};
    const QString first50 = QStringLiteral("Milchviehbetrieb und Hofkäserei Sonnenberg-Oberalm");
    const QString last50 = QStringLiteral("Gesellschaft bürgerlichen Rechts Weidemilch Allgäu");
    const QString mail = QStringLiteral("buchhaltung.milchviehbetrieb.sonnenberg@landwirtschaft-beispiel.de");
    const struct {
        const char *name;
        std::vector<QString> row; // 804014 first, then the items above
        const char *sql;          // what is stored afterwards
        QString stored;
        QStringList listed; // each must appear in one message
    } cases[] = {
        {"farm number 15 in MLPNR 8", {"101", "123456789012345", "", "Neuer Name"},
         "select coalesce(L.MLPNR,'-')||'/'||A.NAME1 from KV_LIEFERANT L join KV_ADRESSE A on A.ID=L.ID where L.ID=8001",
         QStringLiteral("-/Hof 1"),
         {QStringLiteral("Datei \"adressen.ads\", Lieferantenadressen, Zeile 2, Lieferant 101: Die MLP-Nummer "
                         "\"123456789012345\" ist länger als 8 Zeichen, die Anschrift wurde nicht übernommen.")}},
        {"names 50 + 50 in NAME1 50, KURZ 30", {"101", "", first50, last50},
         "select NAME1||'|'||KURZ from KV_ADRESSE where ID=8001",
         first50 + QStringLiteral("|") + (first50.mid(first50.indexOf(' ') + 1) + QLatin1Char(' ') + last50).left(30),
         {QStringLiteral("Datei \"adressen.ads\", Lieferantenadressen, Zeile 2, Lieferant 101: Name1 auf 50 Zeichen gekürzt, vollständig: \"%1 %2\"")
              .arg(first50, last50),
          QStringLiteral("Lieferant 101: Kurzname auf 30 Zeichen gekürzt, vollständig: \"%1 %2\"")
              .arg(first50.mid(first50.indexOf(' ') + 1), last50)}},
        {"short name behind the first blank beyond 30", {"101", "", "", "Hof Sonnenberg-Obermoosbachtaler Weidemilch"},
         "select NAME1||'|'||KURZ from KV_ADRESSE where ID=8001",
         QStringLiteral("Hof Sonnenberg-Obermoosbachtaler Weidemilch|Sonnenberg-Obermoosbachtaler W"),
         {QStringLiteral("Kurzname auf 30 Zeichen gekürzt, vollständig: \"Sonnenberg-Obermoosbachtaler Weidemilch\"")}},
        {"e-mail 66 in 50", {"101", "", "", "", "", "", mail}, "select EMAIL from KV_ADRESSE where ID=8001", mail.left(50),
         {QStringLiteral("eMail-Adresse auf 50 Zeichen gekürzt, vollständig: \"%1\"").arg(mail)}},
        {"postcode 10 in 8", {"101", "", "", "", "A-12345678"}, "select PLZ from KV_ADRESSE where ID=8001",
         QStringLiteral("A-123456"), {QStringLiteral("Plz auf 8 Zeichen gekürzt, vollständig: \"A-12345678\"")}},
        {"fax 25 in 20", {"101", "", "", "", "", "+49 (0) 8321 / 123456-789"}, "select FAX from KV_ADRESSE where ID=8001",
         QStringLiteral("+49 (0) 8321 / 12345"), {QStringLiteral("Fax auf 20 Zeichen gekürzt, vollständig: \"+49 (0) 8321 / 123456-789\"")}},
    };
    for (const bool review : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (review ? " (review)" : " (direct)"));
            exec("update KV_ADRESSE set NAME1='Hof 1', KURZ='Hof1', EMAIL=null, PLZ=null, FAX=null where ID=8001");
            exec("update KV_LIEFERANT set MLPNR=null where ID=8001");
            const QByteArray text = adisEntity(880021, items, {c.row}) +
                                    adisEntity(884412, kResultItems, {{"101", "20170306", "", "0420"}});
            TdmAdisImport m(p_->db);
            ASSERT_TRUE(m.LoadFile(7001, file("adressen.ads", text)));
            if (review) {
                m.FillReview(4701);
                m.TakeOverReview(nullptr, QStringLiteral("880021"));
            } else {
                m.TakeOver(nullptr, QStringLiteral("880021"));
            }
            EXPECT_EQ(col(QString::fromLatin1(c.sql)), c.stored);
            const QString all = m.Meldungen.join(QLatin1Char('\n'));
            for (const QString &l : c.listed)
                EXPECT_TRUE(all.contains(l)) << all.toStdString() << "\n-- lacks --\n" << l.toStdString();
            // the results of the file went over beside the address
            EXPECT_GE(p_->count("select count(*) from KV_UERGEBNIS R join KV_UERG_AWERTE W on W.UERGEBNIS=R.ID where "
                                "R.LIEF_MOLK=9001 and cast(R.PDATUM as date)='2017-03-06' and W.ART=1 and W.WERT=4.2"),
                      1);
        }
    }
}

// Items the file makes wider than their columns, or fills with what they do not hold (files of
// other programs do): each refuses only what it is about (the barcode, the address, the value, the
// lines of a supplier number no membership can have), said in German with file, line and supplier,
// on the direct and the review path alike; the rest of the file goes in, and no text of the
// database reaches the user. The customer number is a text.
TEST_P(AdisImport, ItemsWiderThanTheirColumnsRefuseOnlyTheirPartOnBothPaths)
{
    const std::vector<ImpItem> addressItems = {{804014, 20, 0}, {139, 20, 0}, {800613, 20, 0}, {800614, 20, 0}, {800603, 30, 0}};
    const std::vector<ImpItem> resultItems = {{804014, 20, 0}, {804638, 8, 0}, {804396, 12, 0}, {900077, 4, 2}, {804650, 1, 0}};
    const QString adr = QStringLiteral("Datei \"breit.ads\", Lieferantenadressen, Zeile 2, Lieferant 101: ");
    const QString res = QStringLiteral("Datei \"breit.ads\", Güteproben, Zeile 5, Lieferant 101, Probenahme 11.03.2017: ");
    // the place, then the supplier "number"
    const QString wide = QStringLiteral("Datei \"breit.ads\", %1, Lieferant %2: Der Wert %2 für "
                                        "\"Lieferantennummer\" liegt außerhalb des zulässigen Bereichs von -2147483648 bis "
                                        "2147483647, die Zeile wurde nicht übernommen.");
    const QString noNumber = QStringLiteral("Datei \"breit.ads\", %1, Lieferant K-4711: Der Wert \"K-4711\" für "
                                            "\"Lieferantennummer\" ist keine Zahl, die Zeile wurde nicht übernommen.");
    const QString twenty = QStringLiteral("12345678901234567890");
    const struct {
        const char *name;
        std::vector<QString> address; // of supplier 101: 139, LAND, KREIS
        std::vector<QString> result;  // of supplier 101: barcode, inhibitor
        QStringList listed;           // the messages, in full
        bool addressTaken;
        const char *barcode; // of 101's result, "-" for none
        QString supplier = QStringLiteral("101");
        bool resultTaken = true;
    } cases[] = {
        {"barcode of 12 digits", {"", "", ""}, {"123456789012", ""},
         {res + QStringLiteral("Der Barcode \"123456789012\" ist länger als 10 Zeichen und wurde nicht übernommen.")}, true, "-"},
        {"barcode of 12 with its leading zeros", {"", "", ""}, {"000012345678", ""}, {}, true, "12345678"},
        {"LAND beyond a SMALLINT", {"", "123456", ""}, {"", ""},
         {adr + QStringLiteral("Der Wert 123456 für \"Land\" liegt außerhalb des zulässigen Bereichs von -32768 bis 32767, "
                               "die Anschrift wurde nicht übernommen.")},
         false, "-"},
        {"KREIS beyond a SMALLINT", {"", "", "99999"}, {"", ""},
         {adr + QStringLiteral("Der Wert 99999 für \"Kreis\" liegt außerhalb des zulässigen Bereichs von -32768 bis 32767, "
                               "die Anschrift wurde nicht übernommen.")},
         false, "-"},
        {"customer number of 16 in 15", {"1234567890123456", "", ""}, {"", ""},
         {adr + QStringLiteral("Die Kunden-Nr. \"1234567890123456\" ist länger als 15 Zeichen, die Anschrift wurde nicht übernommen.")},
         false, "-"},
        {"customer number of 20 digits", {twenty, "", ""}, {"", ""},
         {adr + QStringLiteral("Die Kunden-Nr. \"%1\" ist länger als 15 Zeichen, die Anschrift wurde nicht übernommen.").arg(twenty)},
         false, "-"},
        {"customer number with letters", {"K-4711", "", ""}, {"", ""}, {}, true, "-"},
        {"customer number with its leading zeros", {"000815", "", ""}, {"", ""}, {}, true, "-"},
        {"LAND with letters", {"", "DE", ""}, {"", ""},
         {adr + QStringLiteral("Der Wert \"DE\" für \"Land\" ist keine Zahl, die Anschrift wurde nicht übernommen.")}, false, "-"},
        {"LAND of 20 digits", {"", twenty, ""}, {"", ""},
         {adr + QStringLiteral("Der Wert %1 für \"Land\" liegt außerhalb des zulässigen Bereichs von -32768 bis 32767, "
                               "die Anschrift wurde nicht übernommen.").arg(twenty)},
         false, "-"},
        {"KREIS with letters", {"", "", "OA"}, {"", ""},
         {adr + QStringLiteral("Der Wert \"OA\" für \"Kreis\" ist keine Zahl, die Anschrift wurde nicht übernommen.")}, false, "-"},
        {"KREIS of 20 digits", {"", "", twenty}, {"", ""},
         {adr + QStringLiteral("Der Wert %1 für \"Kreis\" liegt außerhalb des zulässigen Bereichs von -32768 bis 32767, "
                               "die Anschrift wurde nicht übernommen.").arg(twenty)},
         false, "-"},
        {"unknown inhibitor code", {"", "", ""}, {"", "7"}, {res + QStringLiteral("Wert nicht übernommen: 804650 \"7\"")}, true, "-"},
        {"supplier number beyond an INTEGER", {"", "", ""}, {"", ""},
         {wide.arg(QStringLiteral("Lieferantenadressen, Zeile 2"), QStringLiteral("123456789012")),
          wide.arg(QStringLiteral("Güteproben, Zeile 5"), QStringLiteral("123456789012"))},
         false, "", QStringLiteral("123456789012"), false},
        {"supplier number of 20 digits", {"", "", ""}, {"", ""},
         {wide.arg(QStringLiteral("Lieferantenadressen, Zeile 2"), twenty), wide.arg(QStringLiteral("Güteproben, Zeile 5"), twenty)},
         false, "", twenty, false},
        {"supplier number with letters", {"", "", ""}, {"", ""},
         {noNumber.arg(QStringLiteral("Lieferantenadressen, Zeile 2")), noNumber.arg(QStringLiteral("Güteproben, Zeile 5"))}, false,
         "", QStringLiteral("K-4711"), false},
    };
    for (const bool review : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (review ? " (review)" : " (direct)"));
            exec("delete from KV_UERG_AWERTE where UERGEBNIS in (select ID from KV_UERGEBNIS where PDATUM >= '2017-03-11')");
            exec("delete from KV_UERGEBNIS where PDATUM >= '2017-03-11'");
            exec("update KV_ADRESSE set NAME1='Hof '||(ID-8000), NUMMER=null, LAND=null, KREIS=null where ID in (8001,8002)");
            const QByteArray text =
                adisEntity(880021, addressItems,
                           {{c.supplier, c.address[0], c.address[1], c.address[2], "Neuhof 1"}, {"102", "77", "9", "162", "Neuhof 2"}}) +
                adisEntity(884412, resultItems,
                           {{c.supplier, "20170311", c.result[0], "0420", c.result[1]}, {"102", "20170312", "", "0390", "1"}});
            TdmAdisImport m(p_->db);
            ASSERT_TRUE(m.LoadFile(7001, file("breit.ads", text)));
            try {
                if (review) {
                    m.FillReview(4701);
                    m.TakeOverReview(nullptr, QStringLiteral("880021"));
                } else {
                    m.TakeOver(nullptr, QStringLiteral("880021"));
                }
            } catch (const std::exception &e) {
                ADD_FAILURE() << "the file was refused: " << e.what();
            }
            EXPECT_EQ(m.Meldungen, c.listed) << m.Meldungen.join('\n').toStdString();
            for (const QString &l : m.Meldungen)
                for (const char *raw : {"SQL", "truncation", "overflow", "out of range", "arithmetic", "Firebird", "ISC"})
                    EXPECT_FALSE(l.contains(QLatin1String(raw), Qt::CaseInsensitive)) << l.toStdString();
            EXPECT_EQ(col("select NAME1 from KV_ADRESSE where ID=8001"), c.addressTaken ? "Neuhof 1" : "Hof 1");
            EXPECT_EQ(col("select coalesce(NUMMER,'-') from KV_ADRESSE where ID=8001"),
                      c.addressTaken && !c.address[0].isEmpty() ? c.address[0] : QStringLiteral("-"));
            // the rest of the file went in
            EXPECT_EQ(col("select NAME1||'/'||NUMMER||'/'||LAND||'/'||KREIS from KV_ADRESSE where ID=8002"), "Neuhof 2/77/9/162");
            EXPECT_EQ(col("select list(ART||'='||cast(WERT as numeric(9,2))) from (select W.ART, W.WERT from KV_UERGEBNIS R "
                          "join KV_UERG_AWERTE W on W.UERGEBNIS=R.ID where R.LIEF_MOLK=9002 and cast(R.PDATUM as date)='2017-03-12' "
                          "order by W.ART)"),
                      "1=3.90,9=0.00");
            EXPECT_EQ(col("select list(ART||'='||cast(WERT as numeric(9,2))) from (select W.ART, W.WERT from KV_UERGEBNIS R "
                          "join KV_UERG_AWERTE W on W.UERGEBNIS=R.ID where R.LIEF_MOLK=9001 and cast(R.PDATUM as date)='2017-03-11' "
                          "order by W.ART)"),
                      c.resultTaken ? "1=4.20" : "");
            EXPECT_EQ(col("select coalesce(B.NUMMER,'-') from KV_UERGEBNIS R left join KV_BARCODE B on B.ID=R.BARCODE "
                          "where R.LIEF_MOLK=9001 and cast(R.PDATUM as date)='2017-03-11'"),
                      c.barcode);
        }
    }
}

// The barcode item is a number of 10 characters: filled with zeros (files of other programs) it
// holds the barcode it holds filled with blanks (our export). Each line gives the same barcode on
// both paths, and a line whose barcode cannot be taken is listed, never dropped quietly.
TEST_P(AdisImport, BarcodesOfTheTenCharacterItemGoInAlikeOnBothPaths)
{
    const std::vector<ImpItem> resultItems = {{804014, 12, 0}, {804638, 8, 0}, {804396, 10, 0}, {900077, 4, 2}};
    const QString res = QStringLiteral("Datei \"bc.ads\", Güteproben, Zeile 2, Lieferant 101, Probenahme 11.03.2017: ");
    const struct {
        const char *inFile;
        const char *stored; // "-" for none
        QStringList listed;
    } cases[] = {
        {"0000004711", "00004711", {}},
        {"4711", "00004711", {}},
        {"0012345678", "12345678", {}},
        // read with its zeros it would be 00001234 with check digits 46
        {"0000123446", "00123446", {}},
        {"123446", "00123446", {}},
        {"12345678", "12345678", {}},
        {"1234567880", "12345678", {}},
        {"0234567870", "02345678", {}},
        {"1234567881", "-", {res + QStringLiteral("Der Barcode \"1234567881\" hat eine falsche Prüfziffer und wurde nicht übernommen.")}},
        {"0000000000", "-", {res + QStringLiteral("Der Barcode \"0000000000\" ist 0 und wurde nicht übernommen.")}},
        {"00047A11", "-", {res + QStringLiteral("Der Barcode \"00047A11\" enthält nicht nur Ziffern und wurde nicht übernommen.")}},
    };
    for (const auto &c : cases) {
        for (const bool review : {false, true}) {
            SCOPED_TRACE(std::string(c.inFile) + (review ? " (review)" : " (direct)"));
            exec("delete from KV_UERG_AWERTE where UERGEBNIS in (select ID from KV_UERGEBNIS where PDATUM >= '2017-03-11')");
            exec("delete from KV_UERGEBNIS where PDATUM >= '2017-03-11'");
            TdmAdisImport m(p_->db);
            ASSERT_TRUE(m.LoadFile(7001, file("bc.ads", adisEntity(884412, resultItems, {{"101", "20170311", c.inFile, "0420"}}))));
            if (review) {
                m.FillReview(4701);
                m.TakeOverReview(nullptr, QString());
            } else {
                m.TakeOver(nullptr, QString());
            }
            EXPECT_EQ(m.Meldungen, c.listed) << m.Meldungen.join('\n').toStdString();
            EXPECT_EQ(col("select coalesce(B.NUMMER,'-') from KV_UERGEBNIS R left join KV_BARCODE B on B.ID=R.BARCODE "
                          "where R.LIEF_MOLK=9001 and cast(R.PDATUM as date)='2017-03-11'"),
                      c.stored);
            // the rest of the line went in either way
            EXPECT_EQ(col("select list(ART||'='||cast(WERT as numeric(9,2))) from KV_UERGEBNIS R join KV_UERG_AWERTE W "
                          "on W.UERGEBNIS=R.ID where R.LIEF_MOLK=9001 and cast(R.PDATUM as date)='2017-03-11'"),
                      "1=4.20");
        }
    }
}

// A line whose only value is refused (an inhibitor code no table knows): a new result goes in with
// the line's barcode and milk quantity and no value, alike on both paths, and the value is listed.
// A day with a stored result keeps it: the direct path lists what the line brought besides, the
// review adds the line beside it (its rows' defaults, "hinzufügen" and "behalten").
TEST_P(AdisImport, ALineWhoseOnlyValueIsRefusedGoesInAlikeOnBothPaths)
{
    const std::vector<ImpItem> resultItems = {{804014, 12, 0}, {804638, 8, 0}, {804396, 10, 0},
                                              {804475, 6, 1},  {804650, 1, 0}, {900077, 4, 2}};
    const QByteArray text = adisEntity(884412, resultItems,
                                       {{"101", "20170311", "1234567880", "5125", "7", ""},
                                        {"102", "20170310", "0234567870", "4000", "7", ""},
                                        {"102", "20170312", "", "", "", "0390"}});
    const QString place = QStringLiteral("Datei \"hemm.ads\", Güteproben, Zeile %1, Lieferant %2, Probenahme %3: Wert nicht "
                                         "übernommen: 804650 \"7\"");
    const QString newLine = place.arg(2).arg(101).arg(QStringLiteral("11.03.2017"));
    const QString storedLine = place.arg(3).arg(102).arg(QStringLiteral("10.03.2017"));
    const QString kept = storedLine + QStringLiteral("; das gespeicherte Ergebnis bleibt, ebenfalls nicht übernommen: "
                                                     "804396 \"0234567870\", 804475 \"400,0\"");
    const QString result = QStringLiteral(
        "select coalesce(B.NUMMER,'-')||'/'||coalesce(R.MMENGE,'-')||'/'||coalesce(R.MMENGE_BKZ,'-')||'/'||"
        "coalesce(R.MMENGE_BGR,'-')||'/'||coalesce(R.P_BKZ,'-')||'/'||coalesce(R.P_BGR,'-')||'/'||R.JOB||'/'||"
        "coalesce((select list(W.ART||'='||cast(W.WERT as numeric(9,2))) from KV_UERG_AWERTE W where W.UERGEBNIS=R.ID),'-') "
        "from KV_UERGEBNIS R left join KV_BARCODE B on B.ID=R.BARCODE where %1");
    for (const bool review : {false, true}) {
        SCOPED_TRACE(review ? "review" : "direct");
        exec("delete from KV_UERG_AWERTE where UERGEBNIS in (select ID from KV_UERGEBNIS where ID >= 100)");
        exec("delete from KV_UERGEBNIS where ID >= 100");
        TdmAdisImport m(p_->db);
        m.Job = 7;
        ASSERT_TRUE(m.LoadFile(7001, file("hemm.ads", text)));
        if (review) {
            m.FillReview(4701);
            m.TakeOverReview(nullptr, QString());
        } else {
            m.TakeOver(nullptr, QString());
        }
        EXPECT_EQ(col(result.arg(QStringLiteral("R.LIEF_MOLK=9001 and cast(R.PDATUM as date)='2017-03-11'"))),
                  "12345678/512.5/1/1/1/1/7/-");
        EXPECT_EQ(col(result.arg(QStringLiteral("R.ID=3"))), "-/1000.0/-/-/1/-/0/1=3.90,9=1.00");
        // the results of the day, not the mean the database keeps of two
        EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where LIEF_MOLK=9002 and cast(PDATUM as date)='2017-03-10' "
                            "and P_BKZ is distinct from 5"),
                  review ? 2 : 1);
        EXPECT_EQ(col(result.arg(QStringLiteral("R.LIEF_MOLK=9002 and cast(R.PDATUM as date)='2017-03-12'"))),
                  "-/-/-/-/1/1/7/1=3.90");
        EXPECT_EQ(m.Meldungen, (review ? QStringList{newLine, storedLine} : QStringList{newLine, kept}))
            << m.Meldungen.join('\n').toStdString();
    }
}

// An address line within the columns: every item in its column, the name's first part put in
// front of its last one, four-digit postcodes with their leading zero.
TEST_P(AdisImport, EveryAddressItemGoesToItsColumn)
{
    const std::vector<ImpItem> items = {{804014, 12, 0}, {139, 8, 0},    {800004, 15, 0}, {800603, 20, 0}, {800602, 20, 0},
                                        {800604, 30, 0}, {800605, 30, 0}, {800606, 30, 0}, {800607, 30, 0}, {800608, 10, 0},
                                        {800610, 5, 0},  {800611, 5, 0},  {800612, 20, 0}, {800613, 2, 0},  {800614, 3, 0},
                                        {800617, 20, 0}, {800618, 20, 0}, {800619, 20, 0}, {800620, 40, 0}, {812037, 10, 0},
                                        {820054, 15, 0}};
    const QByteArray text =
        adisEntity(880021, items,
                   {{"101", "42", "09123456", "Hofmann", "Anna", "Milchhof", "GbR", "Oberdorf", "Am Anger 3", "17", "1234", "9876",
                     "Kempten", "9", "162", "0831 1111", "0831 2222", "0831 3333", "anna@hofmann.example", "T-77", "DE-BY-123"}}) +
        adisEntity(884412, kResultItems, {{"101", "20170306", "", "0420", "", ""}});
    TdmAdisImport m(p_->db);
    ASSERT_TRUE(m.LoadFile(7001, file("anschrift.ads", text)));
    m.TakeOver(nullptr, QStringLiteral("880021"));
    EXPECT_EQ(col("select NUMMER||'|'||NAME1||'|'||KURZ||'|'||NAME2||'|'||NAME3||'|'||ORTSTEIL||'|'||STRASSE||'|'||PFACH_NR||'|'||"
                  "PLZ||'|'||PFACH_PLZ||'|'||ORT||'|'||LAND||'|'||KREIS||'|'||TEL1||'|'||TEL2||'|'||FAX||'|'||EMAIL "
                  "from KV_ADRESSE where ID=8001"),
              "42|Anna Hofmann|Anna Hofmann|Milchhof|GbR|Oberdorf|Am Anger 3|17|01234|09876|Kempten|9|162|0831 1111|0831 2222|"
              "0831 3333|anna@hofmann.example");
    EXPECT_EQ(col("select MLPNR||'|'||TSKNR||'|'||EUNR from KV_LIEFERANT where ID=8001"), "09123456|T-77|DE-BY-123");
    EXPECT_TRUE(m.Meldungen.isEmpty()) << m.Meldungen.join('\n').toStdString();
}

// Our own export read back by our import, directly and through the review: every kind the export
// writes comes back with its value, and the barcode with it (one whose number, zero-filled, would
// also pass for a barcode with check digits).
TEST_P(AdisImport, EveryKindTheExportWritesTheImportReadsBack)
{
    exec("delete from KV_UERG_AWERTE where UERGEBNIS=2");
    // values within each item's width and decimals
    const std::map<int, QString> values = {{1, "4.17"}, {2, "3.42"}, {3, "4.81"}, {4, "8.95"}, {5, "180"}, {6, "25"},
                                           {8, "-0.523"}, {9, "1"}, {10, "21"}, {11, "1"}, {12, "2"}, {13, "6.65"},
                                           {14, "12.5"}, {15, "40"}, {16, "0.85"}, {30, "35000"}};
    for (const kvAdis::TArtItem &a : kvAdis::ArtItems())
        ASSERT_TRUE(values.count(a.Art)) << "kind " << a.Art << " has no value in this test";
    int id = 1000;
    for (const auto &[art, wert] : values)
        exec("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,UDATUM,JOB) values(?,2,?,?,0,0,'2017-03-22',0)",
             {++id, art, wert});
    exec("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(5001,'00123446',1,0)");
    exec("update KV_UERGEBNIS set BARCODE=5001 where ID=2");
    const QByteArray text = monthlyExport();
    // both take-overs write the kinds of the one table
    for (const bool review : {false, true}) {
        SCOPED_TRACE(review ? "review" : "direct");
        exec("delete from KV_UERG_AWERTE where UERGEBNIS in (select ID from KV_UERGEBNIS where LIEF_MOLK=9001 and "
             "cast(PDATUM as date)='2017-03-20')");
        exec("delete from KV_UERGEBNIS where LIEF_MOLK=9001 and cast(PDATUM as date)='2017-03-20'");
        TdmAdisImport m(p_->db);
        ASSERT_TRUE(m.LoadFile(7001, file("rund.ads", withoutEntity(text, "884411"))));
        if (review) {
            m.FillReview(4701);
            m.TakeOverReview(nullptr, QString());
        } else {
            m.TakeOver(nullptr, QString());
        }
        const QString back = col("select ID from KV_UERGEBNIS where LIEF_MOLK=9001 and cast(PDATUM as date)='2017-03-20'");
        ASSERT_FALSE(back.isEmpty());
        EXPECT_EQ(col(QStringLiteral("select B.NUMMER from KV_UERGEBNIS R join KV_BARCODE B on B.ID=R.BARCODE where R.ID=%1").arg(back)),
                  "00123446");
        EXPECT_TRUE(m.Meldungen.isEmpty()) << m.Meldungen.join('\n').toStdString();
        for (const auto &[art, wert] : values) {
            SCOPED_TRACE(art);
            EXPECT_EQ(p_->count(QStringLiteral("select count(*) from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=%2 and "
                                               "WERT=cast('%3' as numeric(9,4))").arg(back).arg(art).arg(wert)),
                      1) << col(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=%2").arg(back).arg(art)).toStdString();
        }
    }
}

// A sample or examination date that is no date, or one no laboratory can have (before 2011, after
// tomorrow), refuses only its line, listed in German with the date as written, on both paths; the
// rest of the file goes in and nothing is stored without its date or as 1899.
TEST_P(AdisImport, ADateThatIsNoneRefusesOnlyItsLineOnBothPaths)
{
    const QDate today = QDate::currentDate();
    const QString place = QStringLiteral("Datei \"datum.ads\", Güteproben, Zeile 2, Lieferant 101");
    const QString noDate = place + QStringLiteral(": Das Probenahmedatum \"%1\" ist kein gültiges Datum, die Zeile wurde nicht übernommen.");
    const QString outside = place + QStringLiteral(": Das Probenahmedatum \"%1\" liegt außerhalb des zulässigen Zeitraums vom 01.01.2011 bis %2, "
                                                   "die Zeile wurde nicht übernommen.");
    const QString tomorrow = today.addDays(1).toString(QStringLiteral("dd.MM.yyyy"));
    const QString later = today.addDays(2).toString(QStringLiteral("yyyyMMdd"));
    const struct {
        QString sample, examined;
        QString listed;
    } cases[] = {
        {"20170230", "", noDate.arg("20170230")},
        {"20171311", "", noDate.arg("20171311")},
        {"00000000", "", noDate.arg("00000000")},
        {"19170311", "", outside.arg("19170311", tomorrow)},
        {"00170311", "", outside.arg("00170311", tomorrow)},
        {"21170311", "", outside.arg("21170311", tomorrow)},
        {"20101231", "", outside.arg("20101231", tomorrow)},
        {later, "", outside.arg(later, tomorrow)},
        {"20170311", "20170230",
         place + QStringLiteral(", Probenahme 11.03.2017: Das Untersuchungsdatum \"20170230\" ist kein gültiges Datum, die Zeile wurde "
                                "nicht übernommen.")},
        {"20170311", "19990312",
         place + QStringLiteral(", Probenahme 11.03.2017: Das Untersuchungsdatum \"19990312\" liegt außerhalb des zulässigen Zeitraums "
                                "vom 01.01.2011 bis %1, die Zeile wurde nicht übernommen.").arg(tomorrow)},
    };
    for (const bool review : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE((c.sample + "/" + c.examined + (review ? " (review)" : " (direct)")).toStdString());
            exec("delete from KV_UERG_AWERTE where UERGEBNIS >= 100");
            exec("delete from KV_UERGEBNIS where ID >= 100");
            const QByteArray text = adisEntity(884412, kResultItems,
                                               {{"101", c.sample, c.examined, "0420", "", ""}, {"102", "20170312", "20170313", "0390", "", ""}});
            TdmAdisImport m(p_->db);
            ASSERT_TRUE(m.LoadFile(7001, file("datum.ads", text)));
            EXPECT_EQ(m.VPDatum, c.examined.isEmpty() ? TDateTime::encode(2017, 3, 12) : TDateTime::encode(2017, 3, 11));
            EXPECT_EQ(m.BPDatum, TDateTime::encode(2017, 3, 12));
            try {
                if (review) {
                    m.FillReview(4701);
                    m.TakeOverReview(nullptr, QString());
                } else {
                    m.TakeOver(nullptr, QString());
                }
            } catch (const std::exception &e) {
                ADD_FAILURE() << "the file was refused: " << e.what();
            }
            EXPECT_EQ(m.Meldungen, QStringList{c.listed}) << m.Meldungen.join('\n').toStdString();
            EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where LIEF_MOLK=9001 and ID >= 100"), 0);
            EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where PDATUM is null or PDATUM < '2011-01-01'"), 0);
            EXPECT_EQ(p_->count("select count(*) from KV_UERG_AWERTE where UERGEBNIS >= 100 and UDATUM is null"), 0);
            EXPECT_EQ(col("select list(cast(W.UDATUM as varchar(10))||'/'||W.ART||'='||cast(W.WERT as numeric(9,2))) from KV_UERGEBNIS R "
                          "join KV_UERG_AWERTE W on W.UERGEBNIS=R.ID where R.LIEF_MOLK=9002 and cast(R.PDATUM as date)='2017-03-12'"),
                      "2017-03-13/1=3.90");
        }
    }
}

// A rating month that is no month, or one before 2011, refuses its rating line, listed; the stored
// rating of that supplier stays and nothing is stored as December 1899. A month with a result line
// refused for its date keeps the stored results that line may have meant.
TEST_P(AdisImport, ARatingMonthThatIsNoneRefusesItsLine)
{
    const QString before = col("select MW_KEIME||'/'||BEW_STATUS from KV_BEWERTUNG where ID=2");
    const QByteArray text = adisEntity(884412, kResultItems, {{"101", "20170306", "", "0420", "", ""}, {"101", "20170332", "", "0410", "", ""}}) +
                            adisEntity(884411, kRatingItems, {{"101", "201703", "25"}, {"102", "201713", "20"}, {"102", "000000", "21"},
                                                              {"102", "200912", "22"}});
    TdmAdisImport m(p_->db);
    ASSERT_TRUE(m.LoadFile(7001, file("monat.ads", text)));
    EXPECT_EQ(m.VBewMon, kImpMarch);
    EXPECT_EQ(m.BBewMon, kImpMarch);
    try {
        m.TakeOver(nullptr, QStringLiteral("884411"));
    } catch (const std::exception &e) {
        ADD_FAILURE() << "the file was refused: " << e.what();
    }
    const QString rating = QStringLiteral("Datei \"monat.ads\", Güteergebnisse, Zeile %1, Lieferant 102: Der Abrechnungsmonat \"%2\" ");
    EXPECT_EQ(m.Meldungen,
              (QStringList{QStringLiteral("Datei \"monat.ads\", Güteproben, Zeile 3, Lieferant 101: Das Probenahmedatum \"20170332\" ist kein "
                                          "gültiges Datum, die Zeile wurde nicht übernommen."),
                           rating.arg(6).arg("201713") + QStringLiteral("ist kein gültiger Monat, die Zeile wurde nicht übernommen."),
                           rating.arg(7).arg("000000") + QStringLiteral("ist kein gültiger Monat, die Zeile wurde nicht übernommen."),
                           rating.arg(8).arg("200912") +
                               QStringLiteral("liegt außerhalb des zulässigen Zeitraums vom 01.01.2011 bis %1, die Zeile wurde nicht übernommen.")
                                   .arg(QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy")))}))
        << m.Meldungen.join('\n').toStdString();
    EXPECT_EQ(p_->count("select count(*) from KV_BEWERTUNG where BDATUM < '2011-01-01' or BDATUM is null"), 0);
    EXPECT_EQ(col("select MW_KEIME||'/'||BEW_STATUS from KV_BEWERTUNG where ID=2"), before);
    // 101's rating went in; its result of the 20th, which the refused line of March may have meant, stays
    EXPECT_EQ(col("select BEW_STATUS||'/'||MW_KEIME from KV_BEWERTUNG where ID=1"), "4/25");
    EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where ID=2"), 1);
}

// A file in UTF-8, with and without byte-order mark, is read as written: names with umlauts in
// their columns, the fields behind them where they belong, and the addresses of the first entity
// taken; Windows-1252 as before. UTF-16 is refused naming it.
TEST_P(AdisImport, AFileIsReadInTheEncodingItIsWrittenIn)
{
    const std::vector<ImpItem> addressItems = {{804014, 12, 0}, {800603, 30, 0}, {800607, 30, 0}, {800612, 20, 0}};
    const QString text = adisEntityText(880021, addressItems,
                                        {{"101", QStringLiteral("Müller"), QStringLiteral("Müller-Straße 3"), QStringLiteral("Köln")},
                                         {"102", QStringLiteral("Weiß"), QStringLiteral("Grüner Weg 1"), QStringLiteral("Überlingen")}}) +
                         adisEntityText(884412, kResultItems, {{"101", "20170311", "", "0420", "", ""}});
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"Windows-1252", kv::toAnsi(text)},
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + text.toUtf8()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec("update KV_ADRESSE set NAME1='Hof '||(ID-8000), STRASSE=null, ORT=null where ID in (8001,8002)");
        TdmAdisImport m(p_->db);
        ASSERT_TRUE(m.LoadFile(7001, file("umlaut.ads", c.bytes)));
        EXPECT_TRUE(m.HasEntity(880021));
        m.TakeOver(nullptr, QStringLiteral("880021"));
        EXPECT_TRUE(m.Meldungen.isEmpty()) << m.Meldungen.join('\n').toStdString();
        EXPECT_EQ(col("select NAME1||'|'||STRASSE||'|'||ORT from KV_ADRESSE where ID=8001"), QStringLiteral("Müller|Müller-Straße 3|Köln"));
        EXPECT_EQ(col("select NAME1||'|'||STRASSE||'|'||ORT from KV_ADRESSE where ID=8002"), QStringLiteral("Weiß|Grüner Weg 1|Überlingen"));
    }
    const QString before = stored();
    for (const QByteArray &utf16 : {QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2),
                                    QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)}) {
        TdmAdisImport m(p_->db);
        try {
            m.LoadFile(7001, file("utf16.ads", utf16));
            ADD_FAILURE() << "a UTF-16 file was read";
        } catch (const hvs_AdisStream::EAdisError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Die Datei \"utf16.ads\" ist als UTF-16 gespeichert und kann nicht gelesen werden; "
                                                  "ADIS-Dateien werden als Windows-1252 oder UTF-8 gelesen."));
        }
        EXPECT_EQ(m.SupplierCount(), 0);
    }
    EXPECT_EQ(stored(), before);
}

// Supplier numbers as other programs write them: an item with decimals reads as its value, a
// fraction, a number below 1 or one with a blank inside is refused and listed with what it is, and
// none of them is offered as a new supplier.
TEST_P(AdisImport, SupplierNumbersAreReadAsWrittenOrRefused)
{
    const QString place = QStringLiteral("Datei \"nummer.ads\", Güteproben, Zeile 2, Lieferant %1: ");
    const QString tail = QStringLiteral(", die Zeile wurde nicht übernommen.");
    const struct {
        int decimals;
        const char *field;
        QStringList listed;
    } cases[] = {
        {2, "10100", {}},
        {2, "10150", {place.arg("101,50") + QStringLiteral("Der Wert \"101,50\" für \"Lieferantennummer\" ist keine ganze Zahl") + tail}},
        {2, "0", {place.arg(0) + QStringLiteral("Der Wert 0 für \"Lieferantennummer\" ist kleiner als 1") + tail}},
        {0, "0", {place.arg(0) + QStringLiteral("Der Wert 0 für \"Lieferantennummer\" ist kleiner als 1") + tail}},
        {0, "-101", {place.arg(-101) + QStringLiteral("Der Wert -101 für \"Lieferantennummer\" ist kleiner als 1") + tail}},
        {2, "-10100", {place.arg(-101) + QStringLiteral("Der Wert -101 für \"Lieferantennummer\" ist kleiner als 1") + tail}},
        {0, "1 01", {place.arg("1 01") + QStringLiteral("Der Wert \"1 01\" für \"Lieferantennummer\" ist keine Zahl") + tail}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.decimals) + " " + c.field);
        exec("delete from KV_UERG_AWERTE where UERGEBNIS >= 100");
        exec("delete from KV_UERGEBNIS where ID >= 100");
        const std::vector<ImpItem> items = {{804014, 12, c.decimals}, {804638, 8, 0}, {900077, 4, 2}};
        const QString good = c.decimals ? QStringLiteral("10200") : QStringLiteral("102");
        TdmAdisImport m(p_->db);
        ASSERT_TRUE(m.LoadFile(7001, file("nummer.ads", adisEntity(884412, items, {{c.field, "20170311", "0420"}, {good, "20170312", "0390"}}))));
        EXPECT_TRUE(m.NeueLieferanten.empty()) << m.NeueLieferanten.front().NUMMER;
        EXPECT_EQ(m.LoadMeldungen(), c.listed) << m.LoadMeldungen().join('\n').toStdString();
        m.TakeOver(nullptr, QString());
        EXPECT_EQ(m.Meldungen, c.listed);
        EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where LIEF_MOLK=9001 and ID >= 100"), c.listed.isEmpty() ? 1 : 0);
        EXPECT_EQ(p_->count("select count(*) from KV_UERGEBNIS where LIEF_MOLK=9002 and ID >= 100"), 1);
    }
}

// A whole-number value written with decimals reads as its value; a fraction refuses only that
// value, listed, on both paths and in a rating, and the rest of its line goes in.
TEST_P(AdisImport, AFractionWhereAWholeNumberBelongsRefusesOnlyItsValue)
{
    const std::vector<ImpItem> resultItems = {{804014, 12, 0}, {804638, 8, 0}, {900077, 4, 2}, {900047, 5, 1}};
    const std::vector<ImpItem> ratingItems = {{804014, 12, 0}, {804611, 6, 0}, {805003, 5, 1}, {805004, 5, 1}};
    const QByteArray text = adisEntity(884412, resultItems, {{"101", "20170311", "0420", "1800"}, {"102", "20170312", "0390", "1805"}});
    const QString listed = QStringLiteral("Datei \"bruch.ads\", Güteproben, Zeile 3, Lieferant 102, Probenahme 12.03.2017: Wert nicht "
                                          "übernommen: 900047 \"180,5\"");
    const QString values = QStringLiteral("select list(ART||'='||cast(WERT as numeric(9,2))) from (select W.ART, W.WERT from KV_UERGEBNIS R "
                                          "join KV_UERG_AWERTE W on W.UERGEBNIS=R.ID where R.LIEF_MOLK=%1 and cast(R.PDATUM as date)='%2' "
                                          "order by W.ART)");
    for (const bool review : {false, true}) {
        SCOPED_TRACE(review ? "review" : "direct");
        exec("delete from KV_UERG_AWERTE where UERGEBNIS >= 100");
        exec("delete from KV_UERGEBNIS where ID >= 100");
        TdmAdisImport m(p_->db);
        ASSERT_TRUE(m.LoadFile(7001, file("bruch.ads", text)));
        if (review) {
            m.FillReview(4701);
            m.TakeOverReview(nullptr, QString());
        } else {
            m.TakeOver(nullptr, QString());
        }
        EXPECT_EQ(m.Meldungen, QStringList{listed}) << m.Meldungen.join('\n').toStdString();
        EXPECT_EQ(col(values.arg(9001).arg("2017-03-11")), "1=4.20,5=180.00");
        EXPECT_EQ(col(values.arg(9002).arg("2017-03-12")), "1=3.90");
    }
    TdmAdisImport m(p_->db);
    ASSERT_TRUE(m.LoadFile(7001, file("bruch.ads", adisEntity(884411, ratingItems, {{"101", "201703", "250", "1905"}}))));
    m.TakeOver(nullptr, QStringLiteral("884411"));
    EXPECT_EQ(m.Meldungen, QStringList{QStringLiteral("Datei \"bruch.ads\", Güteergebnisse, Zeile 2, Lieferant 101: Wert nicht übernommen: "
                                                      "805004 \"190,5\"")})
        << m.Meldungen.join('\n').toStdString();
    // the refused value keeps the stored one of the month (190), the others are replaced
    EXPECT_EQ(col("select BEW_STATUS||'/'||MW_KEIME||'/'||coalesce(MW_ZELLEN,'-') from KV_BEWERTUNG where ID=1"), "4/25/190");
    const struct {
        const char *file, *keime, *zellen;
    } later[] = {{"ganz.ads", "300", "2100"}, {"bruch2.ads", "350", "2105"}};
    for (const auto &l : later) {
        TdmAdisImport again(p_->db);
        ASSERT_TRUE(again.LoadFile(7001, file(l.file, adisEntity(884411, ratingItems, {{"101", "201703", l.keime, l.zellen}}))));
        again.TakeOver(nullptr, QStringLiteral("884411"));
    }
    EXPECT_EQ(col("select BEW_STATUS||'/'||MW_KEIME||'/'||coalesce(MW_ZELLEN,'-') from KV_BEWERTUNG where ID=1"), "4/35/210");
}

KV_FB_INSTANTIATE(AdisImport);

} // namespace
