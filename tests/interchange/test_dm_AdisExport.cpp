// The ADIS export of one address on a seeded product database (embedded and server): the files of
// the monthly variants compared with golden files, the single items read back from the files by
// the ADIS reader against values worked out from the rules, no file when nothing is to write, and
// the stream variant with Force.
#include "interchange/dm_AdisExport.h"
#include "interchange/hvs_AdisStream.h"

#include "database/product_db.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using kv::TDateTime;
using kvtest::FbMode;

const TDateTime kMarch = TDateTime::encode(2017, 3, 1);
const TDateTime kApril = TDateTime::encode(2017, 4, 1);

// A laboratory, dairy 4701 with the suppliers 101 "Hans Müller" (EU number, barcodes, every kind
// of value) and 102 "Łukasz Bauer" (a letter outside the code page, no barcode, no milk quantity),
// dairy 4702 that hides milk quantities with supplier 201; results and ratings of February and
// March 2017.
void seed(kvtest::ProductDb &p)
{
    kv::fb::Transaction t(p.db, "test", "t");
    auto exec = [&](const QString &sql, const QVariantList &params = {}) {
        kv::fb::Statement st(p.db, t, sql);
        for (int i = 0; i < params.size(); ++i)
            st.param(i).setValue(params[i]);
        st.execute();
    };
    exec("update KV_ADRESSE set KURZ='Milchprüflabor Nord-Süd GmbH' where ID=1");
    exec("update KV_LABOR set NUMMER=815 where ID=1");
    for (const auto &[id, number, hide] : {std::tuple{7001, 4701, 0}, std::tuple{7002, 4702, 1}}) {
        exec("insert into KV_ADRESSE(ID,KURZ,NAME1,JOB) values(?,?,?,0)", {id, QStringLiteral("Molkerei%1").arg(number), QStringLiteral("Molkerei")});
        exec("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,MMENGE_VERBERGEN,ANMELDUNG,JOB) values(?,?,1,?,'2010-01-01',0)", {id, number, hide});
    }
    const QDate from(2010, 1, 1);
    auto supplier = [&](int id, int membership, int dairy, int number, const QString &name1, const QString &ort,
                        const QVariant &eunr, const QVariant &mlpnr) {
        exec("insert into KV_ADRESSE(ID,KURZ,NAME1,NAME2,STRASSE,PLZ,ORT,LAND,TEL1,JOB) values(?,?,?,'Straße 5 – Hof',?,'50667',?,1,'0221 12',0)",
             {id, name1.left(10), name1, QStringLiteral("Am Weg 1"), ort});
        exec("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,EUNR,MLPNR,JOB) values(?,?,?,?,?,0)", {id, dairy, from, eunr, mlpnr});
        exec("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(?,?,?,?,?,1,0)",
             {membership, dairy, id, number, from});
    };
    supplier(8001, 9001, 7001, 101, QStringLiteral("Hans Müller"), QStringLiteral("Köln"), QStringLiteral("DE NW 123"), QStringLiteral("1234567"));
    supplier(8002, 9002, 7001, 102, QStringLiteral("Łukasz Bauer"), QStringLiteral("Aue"), QVariant(), QVariant());
    supplier(8003, 9003, 7002, 201, QStringLiteral("Ida Ohm"), QStringLiteral("Ulm"), QVariant(), QVariant());
    exec("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(1,'12345678',1,0)");
    exec("insert into KV_BARCODE(ID,NUMMER,STATUS,JOB) values(2,'AB12',1,0)");
    // result id, membership, sampling time, barcode id, milk quantity
    const struct {
        int id, membership;
        QDateTime at;
        QVariant barcode, mmenge;
    } results[] = {
        {1, 9001, QDateTime(QDate(2017, 3, 6), QTime(6, 30)), 1, 1234.5},
        {2, 9001, QDateTime(QDate(2017, 3, 20), QTime(6, 0)), 2, 1000},
        {3, 9002, QDateTime(QDate(2017, 3, 10), QTime(7, 0)), QVariant(), QVariant()},
        {4, 9001, QDateTime(QDate(2017, 2, 14), QTime(6, 0)), QVariant(), 999.9},
        {5, 9003, QDateTime(QDate(2017, 3, 15), QTime(6, 0)), QVariant(), 800},
    };
    for (const auto &r : results)
        exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,BARCODE,P_BKZ,MMENGE,JOB) values(?,?,?,?,1,?,0)",
             {r.id, r.membership, r.at, r.barcode, r.mmenge});
    // result, kind, value: fat, protein (rounded by the column to two decimals), lactose,
    // freezing point, cells, germs, inhibitor, urea, pH, free fatty acids (cut to three decimals
    // by the item), IBC
    const struct {
        int uergebnis, art;
        double wert;
    } values[] = {
        {1, 1, 4.17},  {1, 2, 3.456}, {1, 3, 4.85}, {1, 8, -0.5205}, {1, 5, 180}, {1, 6, 25}, {1, 9, 0},
        {1, 10, 22},   {1, 13, 6.68}, {1, 16, 0.1239}, {1, 30, 15},
        {2, 1, 4.0},   {3, 1, 3.9},   {3, 9, 1},     {4, 1, 4.4},     {5, 1, 4.1},
    };
    int id = 1;
    for (const auto &v : values)
        exec("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,UDATUM,JOB) values(?,?,?,?,0,0,?,0)",
             {id++, v.uergebnis, v.art, v.wert, QDate(2017, 3, 8)});
    // rating id, membership, month, status, fat, protein, cells, germs
    const struct {
        int id, membership;
        QDate month;
        int status;
        double fett, eiw;
        int zellen, keime;
    } ratings[] = {
        {1, 9001, QDate(2017, 3, 1), 2, 4.12, 3.41, 190, 30},
        {2, 9001, QDate(2017, 2, 1), 2, 4.3, 3.5, 210, 40},
        {3, 9002, QDate(2017, 3, 1), 1, 3.9, 3.3, 150, 20},
    };
    for (const auto &r : ratings)
        exec("insert into KV_BEWERTUNG(ID,LIEF_MOLK,BDATUM,BEW_STATUS,MW_FETT,MW_EIW,MW_ZELLEN,MW_KEIME,GT_KLASSE,BEZ_KLASSE,"
             "ZZ_ABZUG,N_ZZ,N_KZ,JOB) values(?,?,?,?,?,?,?,?,1,1,0,1,2,0)",
             {r.id, r.membership, r.month, r.status, r.fett, r.eiw, r.zellen, r.keime});
    t.commit();
}

class AdisExport : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        path_ = kvtest::freshProductDatabase(fb(), QStringLiteral("adis"));
        p_ = std::make_unique<kvtest::ProductDb>(fb(), path_);
        ASSERT_EQ(p_->open(), iboNone);
        seed(*p_);
    }
    void TearDown() override
    {
        p_.reset();
        FbTest::TearDown();
    }
    // The file of one export, or empty when none was written.
    QByteArray run(int address, int flags, bool supplier, TDateTime from, TDateTime to, bool force, QStringList *notes = nullptr)
    {
        kv::fb::Transaction tr(p_->db, "test", "tr");
        TdmAdisExport m;
        m.SetTransaction(&tr);
        m.Program = QStringLiteral("1.2.3.4");
        m.TWTour = true; // the daily files read the samples of tanker tours
        m.Clock = [] { return TDateTime::encode(2017, 4, 3, 14, 5, 9); };
        m.SetParameter(address, flags, supplier, from, to);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const bool written = m.SaveToStream(out, force);
        EXPECT_EQ(written, !out.data().isEmpty());
        if (notes)
            *notes = m.Meldungen;
        tr.commit();
        return out.data();
    }

    QString path_;
    std::unique_ptr<kvtest::ProductDb> p_;
};

// The raw text of an item in the value line of entity whose supplier number (804014) is given.
QString itemOf(hvs_AdisStream::ThvsAdisStream &s, qint32 entity, qint64 supplier, qint32 item, int nth = 0)
{
    hvs_AdisStream::ThvsEntitaet *e = s.FindEntitaet(entity);
    if (!e)
        return QStringLiteral("<keine Entität>");
    int seen = 0;
    for (e->First(); !e->Eof(); e->Next()) {
        if (supplier && e->FindItem(804014)->AsInteger() != supplier)
            continue;
        if (seen++ == nth) {
            if (!e->FindItem(item))
                return QStringLiteral("<kein Item>");
            // a field of "?" has no value
            const QString raw = e->FindItem(item)->GetValue(e->CurrentLine());
            return raw.count(QLatin1Char('?')) == raw.size() ? QString() : raw.trimmed();
        }
    }
    return QStringLiteral("<keine Zeile>");
}

TEST_P(AdisExport, DairyMonthWithAddressesAndFinalRatings)
{
    QStringList notes;
    const QByteArray file = run(7001, 3, false, kMarch, TDateTime(), false, &notes);
    kvtest::expectGoldenBytes(file, QStringLiteral("interchange/export_dairy_march.ads"));
    // the barcode that is no number leaves its row out, and says so
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("\"AB12\""))) << notes[0].toStdString();

    hvs_AdisStream::ThvsAdisStream s;
    s.LoadFromBytes(file);
    // entity, supplier, nth line, item: the raw field as the reader sees it
    const struct {
        qint32 entity;
        qint64 supplier;
        qint32 item;
        const char *raw;
        int nth = 0;
    } cases[] = {
        // the laboratory: number as text, short name cut to 20 characters (code page: ü)
        {884404, 0, 804614, "815"},
        {884404, 0, 804624, "Milchprüflabor Nord-"},
        // addresses: texts trimmed, code page characters kept ("ß", "–" is in Windows-1252),
        // a letter outside it becomes "?"; integers; NULL leaves the item empty
        {880021, 101, 800603, "Hans Müller"},
        {880021, 101, 800604, "Straße 5 – Hof"},
        {880021, 102, 800603, "?ukasz Bauer"},
        {880021, 101, 800612, "Köln"},
        {880021, 101, 800613, "1"},
        {880021, 101, 804015, "4701"},
        {880021, 101, 820054, "DE NW 123"},
        {880021, 101, 800004, "1234567"},
        {880021, 102, 820054, ""},
        {880021, 101, 800001, ""},
        // ratings: only the final one of March (supplier 102's is not final); means as
        // currency with two decimals; the second mean mode's items
        {884411, 101, 804611, "201703"},
        {884411, 101, 805028, "4,12"},
        {884411, 101, 805029, "3,41"},
        {884411, 101, 805004, "190"},
        {884411, 101, 805003, "30"},
        {884411, 101, 805008, "1"},
        {884411, 101, 805014, "0"},
        {884411, 101, 805013, "1"},
        {884411, 101, 805011, "F"},
        {884411, 101, 805001, ""},
        {884411, 101, 805012, ""},
        // results of March only, newest first; barcode, milk quantity with one decimal
        {884412, 101, 804638, "20170306"},
        {884412, 101, 804396, "12345678"},
        {884412, 101, 804475, "1234,5"},
        {884412, 101, 900077, "4,17"},
        {884412, 101, 900031, "3,46"},
        {884412, 101, 900048, "4,85"},
        {884412, 101, 805021, "-0,521"},
        {884412, 101, 900047, "180"},
        {884412, 101, 805020, "25"},
        {884412, 101, 804650, "1"},
        {884412, 101, 4650, "1"},
        {884412, 101, 900026, "22"},
        {884412, 101, 805036, "6,68"},
        {884412, 101, 805025, "0,123"},
        {884412, 101, 821054, "15"},
        {884412, 101, 804610, "20170308"},
        {884412, 101, 820054, "DE NW 123"},
        {884412, 101, 805018, ""},
        // supplier 102: no barcode, no milk quantity, inhibitor found (1 gives code 2)
        {884412, 102, 804396, ""},
        {884412, 102, 804475, ""},
        {884412, 102, 900077, "3,90"},
        {884412, 102, 804650, "2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(itemOf(s, c.entity, c.supplier, c.item, c.nth), QString::fromUtf8(c.raw))
            << c.entity << " " << c.supplier << " " << c.item;
    EXPECT_EQ(s.FindEntitaet(884411)->RecordCount(), 1);
    EXPECT_EQ(s.FindEntitaet(884412)->RecordCount(), 2) << "February or the bad barcode were written";
    EXPECT_EQ(s.FindEntitaet(880021)->RecordCount(), 2);
    EXPECT_EQ(s.FindEntitaet(884413), nullptr);
}

TEST_P(AdisExport, SupplierTakesTheMonthBeforeForRatingsAndHidesMilkQuantities)
{
    // flags 0: every rating with status 1 or more, no addresses
    const QByteArray own = run(9001, 0, true, kMarch, TDateTime(), false);
    kvtest::expectGoldenBytes(own, QStringLiteral("interchange/export_supplier_march.ads"));
    hvs_AdisStream::ThvsAdisStream s;
    s.LoadFromBytes(own);
    EXPECT_EQ(s.FindEntitaet(880021), nullptr);
    EXPECT_EQ(s.FindEntitaet(884411)->RecordCount(), 2) << "February and March";
    EXPECT_EQ(itemOf(s, 884411, 101, 804611, 0), "201703");
    EXPECT_EQ(itemOf(s, 884411, 101, 804611, 1), "201702");
    EXPECT_EQ(s.FindEntitaet(884412)->RecordCount(), 1) << "results of March only";
    EXPECT_EQ(itemOf(s, 884412, 101, 4650, 0), "") << "the combined inhibitor code is a dairy's";

    const QByteArray hidden = run(9003, 0, true, kMarch, TDateTime(), false);
    hvs_AdisStream::ThvsAdisStream h;
    h.LoadFromBytes(hidden);
    ASSERT_NE(h.FindEntitaet(884412), nullptr);
    EXPECT_EQ(itemOf(h, 884412, 201, 804475), "");
    EXPECT_EQ(itemOf(h, 884412, 201, 900077), "4,10");
}

TEST_P(AdisExport, NothingToWriteGivesNoFileUnlessForced)
{
    // April: no results and no ratings; the laboratory line alone is no file
    EXPECT_TRUE(run(7001, 1, false, kApril, TDateTime(), false).isEmpty());
    const QByteArray forced = run(7001, 1, false, kApril, TDateTime(), true);
    kvtest::expectGoldenBytes(forced, QStringLiteral("interchange/export_empty_forced.ads"));

    kvtest::TempDir tmp;
    kv::fb::Transaction tr(p_->db, "test", "tr");
    EXPECT_FALSE(dm_AdisExport::ExportAdis(tr, 7001, 1, false, false, kApril, TDateTime(), tmp.file("leer.ads")));
    EXPECT_FALSE(QFile::exists(tmp.file("leer.ads")));
    EXPECT_TRUE(dm_AdisExport::ExportAdis(tr, 7001, 1, false, false, kMarch, TDateTime(), tmp.file("maerz.ads")));
    QFile f(tmp.file("maerz.ads"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("TN\r\nZN\r\n"));
    // the same as the stream but for the time of writing in the header
    auto body = [](const QByteArray &file) { return file.mid(file.indexOf("\r\nDN") + 2); };
    EXPECT_EQ(body(bytes), body(run(7001, 1, false, kMarch, TDateTime(), false)));
    tr.commit();
}

TEST_P(AdisExport, PeriodOfSeveralMonthsLeavesOutMonthsWithoutDelivery)
{
    // supplier 101 left the dairy at the end of February: March is left out for him
    p_->exec("update KV_LIEF_MOLK set ABMELDUNG='2017-02-28', AKTIV=1 where ID=9001");
    const QByteArray file = run(7001, 0, false, TDateTime::encode(2017, 2, 1), TDateTime::encode(2017, 3, 31), false);
    hvs_AdisStream::ThvsAdisStream s;
    s.LoadFromBytes(file);
    ASSERT_NE(s.FindEntitaet(884412), nullptr);
    QStringList seen;
    hvs_AdisStream::ThvsEntitaet *e = s.FindEntitaet(884412);
    for (e->First(); !e->Eof(); e->Next())
        seen << e->FindItem(804014)->AsString() + QLatin1Char('/') + e->FindItem(804638)->AsString();
    EXPECT_FALSE(seen.join(',').contains(QStringLiteral("101/201703"))) << seen.join(',').toStdString();
    EXPECT_TRUE(seen.join(',').contains(QStringLiteral("101/20170214"))) << seen.join(',').toStdString();
    EXPECT_TRUE(seen.join(',').contains(QStringLiteral("102/20170310"))) << seen.join(',').toStdString();
}

TEST_P(AdisExport, DailyFilesOfProcessedSamples)
{
    // the samples of results 1 and 3 came on a tour processed on 7 March
    p_->exec("insert into KV_VERARBJOB(ID,DATUM,JOB) values(1,'2017-03-07 10:00',0)");
    p_->exec("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(1,'TW',0)");
    p_->exec("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,VERARBJOB,JOB) values(1,1,1,0,7001,1,0)");
    p_->exec("insert into KV_PROBE(ID,LIEF_MOLK,TOUR,PNR_TW,UERGEBNIS,PDATUM,STATUS,JOB) values(1,9001,1,1,1,'2017-03-06 06:30',0,0)");
    p_->exec("insert into KV_PROBE(ID,LIEF_MOLK,TOUR,PNR_TW,UERGEBNIS,PDATUM,STATUS,JOB) values(2,9002,1,2,3,'2017-03-10 07:00',0,0)");
    const TDateTime day = TDateTime::encode(2017, 3, 7);
    auto records = [](const QByteArray &file, qint32 entity) {
        hvs_AdisStream::ThvsAdisStream s;
        s.LoadFromBytes(file);
        QStringList out;
        if (hvs_AdisStream::ThvsEntitaet *e = s.FindEntitaet(entity))
            for (e->First(); !e->Eof(); e->Next())
                out << e->FindItem(804014)->AsString() + QLatin1Char('/') + e->FindItem(804638)->AsString();
        return out.join(QLatin1Char(','));
    };
    // the laboratory: the results of the processed samples, no ratings, no corrections
    const QByteArray lab = run(1, TdmAdisExport::efTagesdatei, false, day, TDateTime(), false);
    EXPECT_EQ(records(lab, 884412), "101/20170306,102/20170310");
    EXPECT_EQ(records(lab, 884411), "");
    EXPECT_EQ(records(lab, 884413), "");
    // the dairy, V1: results only
    const QByteArray v1 = run(7001, TdmAdisExport::efTagesdateiV1, false, day, TDateTime(), false);
    EXPECT_EQ(records(v1, 884412), "101/20170306,102/20170310");
    EXPECT_EQ(records(v1, 884413), "");
    // the dairy with corrections (the period to the second, as the caller gives it): every sample
    // appears in one of the two entities
    const QByteArray daily = run(7001, TdmAdisExport::efTagesdatei, false, day, TDateTime::encode(2017, 3, 7, 23, 59, 59), false);
    const QString both = records(daily, 884412) + QLatin1Char(',') + records(daily, 884413);
    EXPECT_TRUE(both.contains(QStringLiteral("101/20170306"))) << both.toStdString();
    EXPECT_TRUE(both.contains(QStringLiteral("102/20170310"))) << both.toStdString();
    // another day: nothing processed, no file
    EXPECT_TRUE(run(7001, TdmAdisExport::efTagesdatei, false, TDateTime::encode(2017, 3, 9), TDateTime(), false).isEmpty());
}

KV_FB_INSTANTIATE(AdisExport);

TEST(AdisExportMapping, SampleValueKindToAdisCode)
{
    const std::pair<int, int> cases[] = {{1, 1},   {2, 2},   {3, 3},   {4, 8},   {5, 5},   {6, 6},   {7, 0},
                                         {8, 4},   {9, 10},  {10, 7},  {11, 16}, {12, 17}, {13, 11}, {14, 12},
                                         {15, 15}, {16, 13}, {17, 18}, {18, 9},  {19, 0},  {28, 0},  {29, 24},
                                         {30, 20}, {31, 31}, {0, 0},   {-3, -3}, {99, 99}};
    for (const auto &[art, code] : cases)
        EXPECT_EQ(dm_AdisExport::MapPWertArt(art), code) << art;
}

} // namespace
