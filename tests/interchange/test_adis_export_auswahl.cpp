// The rules of the ADIS export window without the window (file names, default periods, checks),
// the dispatch billing file byte for byte, and the run over all dairies with their daily markers
// on a product database (embedded and server).
#include "interchange/dm_AdisExport.h"
#include "interchange/kvAdisExportAuswahl.h"
#include "interchange/hvs_AdisStream.h"

#include "database/product_db.h"
#include "platform/core/kv_progress.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kv::TDateTime;
using namespace kvAdisExportAuswahl;

// A zero nummer stands for all dairies, so Adresse stays 0. Any other number gets the placeholder
// id 1, which is enough for the rules; a test that exports one dairy from the database must
// overwrite Adresse with the real id.
TAuswahl auswahl(int ebene, int art, int nummer, QDate v, QTime vz, QDate b, QTime bz, int liefMolk = 0, int lnr = 0)
{
    TAuswahl a;
    a.AuswEbene = ebene;
    a.ExpDatenart = art;
    a.Adresse = nummer ? 1 : 0;
    a.A_NUMMER = nummer;
    a.Lief_Molk = liefMolk;
    a.L_NUMMER = lnr;
    a.vDatum = v;
    a.vZeit = vz;
    a.bDatum = b;
    a.bZeit = bz;
    return a;
}

// Number widths depend on the level: four digits for a dairy, five for ebInfoEmpf, six for the
// supplier part. An invalid time drops out of a daily name. A monthly dairy name ignores the end
// month (201703 despite an end in May), while a supplier name carries both months. With number 0,
// both number and period disappear.
TEST(AdisExportAuswahl, DefaultFileNames)
{
    const struct {
        TAuswahl a;
        const char *name;
    } cases[] = {
        {auswahl(ebMolkerei, daTag, 12, {2024, 3, 1}, {0, 0, 1}, {2024, 3, 14}, {15, 30, 0}),
         "Tagesdatei0012_20240301_000001_20240314_153000.ads"},
        {auswahl(ebMolkerei, daTagV1, 12, {2024, 3, 1}, {}, {2024, 3, 14}, {}), "TagesdateiV10012_20240301_20240314.ads"},
        {auswahl(ebMolkerei, daMonat, 12, {2017, 3, 1}, {}, {2017, 5, 1}, {}), "Guete0012_201703.ads"},
        {auswahl(ebLieferant, daMonat, 12, {2017, 3, 1}, {}, {2017, 5, 1}, {}, 77, 345), "Guete0012_000345_201703_201705.ads"},
        {auswahl(ebInfoEmpf, daMonat, 7, {2017, 3, 1}, {}, {}, {}), "Guete00007_201703.ads"},
        {auswahl(ebInfoEmpf, daTag, 7, {2017, 3, 1}, {}, {2017, 3, 2}, {}), "Tagesdatei00007_20170301_20170302.ads"},
        {auswahl(ebMolkerei, daAbrechnung, 12, {2017, 3, 1}, {}, {}, {}), "Abrechnung0012_20170301.csv"},
        {auswahl(ebMolkerei, daTag, 0, {}, {}, {}, {}), "Tagesdatei.ads"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DefaultFileName(c.a), QString::fromUtf8(c.name));
}

TEST(AdisExportAuswahl, LevelAndKindRules)
{
    TAuswahl a;
    a.ExpDatenart = daTagV1;
    a.Adresse = 5;
    a.ADIS_AUSG = 3;
    // Changing the level has side effects: daTagV1 is not available at ebInfoEmpf and falls back
    // to daTag, the chosen address is cleared, and ADIS_AUSG goes back from 3 to 1.
    SetEbene(a, ebInfoEmpf);
    EXPECT_EQ(a.ExpDatenart, daTag);
    EXPECT_EQ(a.Adresse, 0);
    EXPECT_EQ(a.ADIS_AUSG, 1);
    // Asking for daTagV1 again at this level is also turned into daTag, so the rule holds
    // whichever setter runs last. The date passed in becomes the end of the period.
    SetDatenart(a, daTagV1, QDate(2024, 3, 14));
    EXPECT_EQ(a.ExpDatenart, daTag);
    EXPECT_EQ(a.bDatum, QDate(2024, 3, 14));
    // Kind 3 gives directory 13 at both levels tried, whereas for kinds 0 and 2 the number rises
    // by one per level, for example 14, 15, 16.
    const struct {
        int ebene, art, verzeichnis;
    } dirs[] = {{0, 0, 14}, {1, 0, 15}, {2, 0, 16}, {0, 1, 20}, {0, 2, 6}, {1, 2, 7}, {2, 2, 8}, {0, 3, 13}, {1, 3, 13}};
    for (const auto &d : dirs)
        EXPECT_EQ(VerzeichnisArt(d.ebene, d.art), d.verzeichnis) << d.ebene << "/" << d.art;
    // Validate builds its message for a missing start from this same label, so a change of wording
    // here also changes an expectation in the Checks test.
    EXPECT_EQ(PeriodLabel(0, 0, true), "Tourenübernahme u. Korrektur");
    EXPECT_EQ(PeriodLabel(1, 0, false), "Laborprobenübernahme");
    EXPECT_EQ(PeriodLabel(0, 1, true), "Tourenübernahme u. Probenkorrektur");
    EXPECT_EQ(Caption(3), "Abrechnung Nachrichtenversand");
}

TEST(AdisExportAuswahl, DefaultPeriodStartsAtTheMarkerAndAnEmptyMarkerAtOneSecondPastMidnight)
{
    // The 400 milliseconds are there on purpose: the proposed end must be 15:30:00 exactly, as the
    // selection works in whole seconds.
    const TDateTime now = TDateTime::encode(2024, 3, 14, 15, 30, 0, 400);
    TAuswahl a = auswahl(ebMolkerei, daTag, 12, {}, {}, {}, {});
    DefaultPeriod(a, TDateTime::encode(2024, 3, 12, 8, 0, 5), now);
    EXPECT_EQ(a.vDatum, QDate(2024, 3, 12));
    EXPECT_EQ(a.vZeit, QTime(8, 0, 5));
    EXPECT_EQ(a.bDatum, QDate(2024, 3, 14));
    EXPECT_EQ(a.bZeit, QTime(15, 30, 0));
    a = auswahl(ebMolkerei, daTag, 12, {}, {}, {}, {});
    // An empty marker leaves the start blank in the selection and still fills the end. The
    // replacement start of 00:00:01 comes from MarkerStart, not from DefaultPeriod.
    DefaultPeriod(a, TDateTime(), now);
    EXPECT_FALSE(a.vDatum.isValid());
    EXPECT_EQ(a.bDatum, QDate(2024, 3, 14));
    EXPECT_EQ(MarkerStart(daTag, TDateTime(), now), TDateTime::encode(2024, 3, 14, 0, 0, 1));
    EXPECT_EQ(MarkerStart(daTag, TDateTime::encode(2024, 3, 12, 8, 0, 5), now), TDateTime::encode(2024, 3, 12, 8, 0, 5));
    // daTagV1 counts whole days, so it resumes on the day after the marker: 12 March gives 13
    // March. The result is capped at today, which is why a marker of 14 March gives the 14th again
    // and not the 15th.
    EXPECT_EQ(MarkerStart(daTagV1, TDateTime::encode(2024, 3, 12), now), TDateTime::encode(2024, 3, 13));
    EXPECT_EQ(MarkerStart(daTagV1, TDateTime::encode(2024, 3, 14), now), TDateTime::encode(2024, 3, 14));
    EXPECT_EQ(MarkerStart(daTagV1, TDateTime(), now), TDateTime::encode(2024, 3, 14));
    a = auswahl(ebMolkerei, daTagV1, 12, {}, {}, {}, {});
    DefaultPeriod(a, TDateTime::encode(2024, 3, 12), now);
    EXPECT_EQ(a.vDatum, QDate(2024, 3, 13));
    EXPECT_EQ(a.bDatum, QDate(2024, 3, 14));
}

// Validate returns an empty text when the selection is acceptable. An end equal to now passes
// (15:30:00), one second later is in the future. Only a reversed period moves the focus to the end
// field, and at ebInfoEmpf a daily selection may lack its start.
TEST(AdisExportAuswahl, Checks)
{
    const TDateTime now = TDateTime::encode(2024, 3, 14, 15, 30, 0);
    const struct {
        TAuswahl a;
        const char *message;
        bool focusEnd;
    } cases[] = {
        {auswahl(ebLieferant, daMonat, 12, {2024, 2, 1}, {}, {}, {}), "Eingabe Lieferant fehlt.", false},
        {auswahl(ebMolkerei, daMonat, 12, {}, {}, {}, {}), "Eingabe Monat fehlt.", false},
        {auswahl(ebMolkerei, daTag, 12, {2024, 3, 1}, {}, {}, {}), "Eingabe Tourenübernahme u. Korrektur fehlt.", false},
        {auswahl(ebMolkerei, daTag, 12, {2024, 3, 10}, {8, 0}, {2024, 3, 10}, {7, 0}), "Auswahl Zeitraum ist ungültig.", true},
        {auswahl(ebLieferant, daMonat, 12, {2024, 3, 1}, {}, {2024, 2, 1}, {}, 5, 1), "Auswahl Zeitraum ist ungültig.", true},
        {auswahl(ebMolkerei, daTag, 12, {2024, 3, 10}, {}, {2024, 3, 14}, {15, 30, 1}), "Zeitraum darf nicht in der Zukunft liegen.", false},
        {auswahl(ebInfoEmpf, daMonat, 7, {2024, 4, 1}, {}, {}, {}), "Zeitraum darf nicht in der Zukunft liegen.", false},
        {auswahl(ebMolkerei, daTag, 0, {}, {}, {}, {}), "", false},
        {auswahl(ebMolkerei, daTag, 12, {2024, 3, 10}, {8, 0}, {2024, 3, 14}, {15, 30}), "", false},
        {auswahl(ebInfoEmpf, daTag, 7, {}, {}, {2024, 3, 13}, {}), "", false},
    };
    // Each case is copied because Validate may change the selection it checks, for instance by
    // filling in or clearing the end.
    for (auto c : cases) {
        bool focus = false;
        EXPECT_EQ(Validate(c.a, now, &focus), QString::fromUtf8(c.message)) << DefaultFileName(c.a).toStdString();
        EXPECT_EQ(focus, c.focusEnd) << c.message;
    }
    // all dairies, daily: the end becomes now; the monthly end without an editor is cleared
    TAuswahl all = auswahl(ebMolkerei, daTag, 0, {}, {}, {}, {});
    EXPECT_EQ(Validate(all, now), "");
    EXPECT_EQ(all.bDatum, QDate(2024, 3, 14));
    EXPECT_EQ(all.bZeit, QTime(15, 30));
    // The end is dropped without a message at dairy level. At supplier level it counts, as the
    // reversed months February and March in the table above show.
    TAuswahl month = auswahl(ebMolkerei, daMonat, 12, {2024, 2, 1}, {}, {2024, 3, 1}, {});
    EXPECT_EQ(Validate(month, now), "");
    EXPECT_FALSE(month.bDatum.isValid());

    QTemporaryDir dir;
    // The file itself need not exist, but its directory must. A name without an extension and a
    // name of blanks only are both refused.
    EXPECT_TRUE(ValidFileName(dir.filePath("a.ads")));
    EXPECT_FALSE(ValidFileName(dir.filePath("fehlt/a.ads")));
    EXPECT_FALSE(ValidFileName(dir.filePath("a")));
    EXPECT_FALSE(ValidFileName(QStringLiteral("  ")));
}

// Rounding happens per unit and before multiplying. Three letters at 50 cents and 19 % give 3 x 60
// = 180; rounding the total of 178.5 instead would give 179. Likewise 42 cents at 7 % give 10 x 45
// = 450, not 449.
TEST(AdisExportAuswahl, BillingAmountsRoundTheGrossUnitPriceHalfAwayFromZero)
{
    // net cents, tax in tenths of a percent, count -> gross cents
    const struct {
        qint64 net, tax, count, cents;
        const char *text;
    } cases[] = {
        {50, 190, 3, 180, "1,80+"},   // 0,595 -> 0,60
        {100, 190, 1, 119, "1,19+"},
        {42, 70, 10, 450, "4,50+"},   // 0,4494 -> 0,45
        {-50, 190, 1, -60, "-0,60+"}, // a credit rounds away from zero too
        {0, 190, 5, 0, "0,00+"},
    };
    for (const auto &c : cases) {
        // The argument order is count, net, tax, which differs from the column order of the table.
        EXPECT_EQ(dm_AdisExport::AbrechnungBruttoCent(c.count, c.net, c.tax), c.cents) << c.text;
        EXPECT_EQ(dm_AdisExport::AbrechnungBetrag(c.cents), QString::fromUtf8(c.text));
    }
}

// Every test gets a new product database, so ids and markers can be reused freely between tests.
// The mode parameter decides whether the embedded engine or a server is behind it.
class AdisExportRun : public kvtest::FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        path_ = kvtest::freshProductDatabase(fb(), QStringLiteral("adisrun"));
        p_ = std::make_unique<kvtest::ProductDb>(fb(), path_);
        // A fatal failure here keeps the test body from running, so the tests can use p_ without
        // checking it.
        ASSERT_EQ(p_->open(), iboNone);
    }
    void TearDown() override
    {
        // The product database was built on the connection details of the base fixture, so it is
        // released before the base tears down.
        p_.reset();
        FbTest::TearDown();
    }
    // Runs one statement in a transaction of its own and commits it. Parameters are bound by
    // position. Tests insert their rows this way before they open the transaction that is handed
    // to Run.
    void exec(const QString &sql, const QVariantList &params = {})
    {
        kv::fb::Transaction t(p_->db, "test", "t");
        kv::fb::Statement st(p_->db, t, sql);
        for (int i = 0; i < params.size(); ++i)
            st.param(i).setValue(params[i]);
        st.execute();
        t.commit();
    }
    // Address and dairy rows share one id. Without a marker argument the column stays empty, which
    // is the case of a dairy that has had no daily file yet. The 2010 registration lies before
    // every period used in the tests.
    void dairy(int id, int nummer, const QVariant &marker = {})
    {
        exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(?,?,0)", {id, QStringLiteral("M%1").arg(nummer)});
        exec("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,ADIS_TAGESDATEI_MDATUM,JOB) values(?,?,1,'2010-01-01',?,0)",
             {id, nummer, marker});
    }
    // lm is the id of the row linking supplier and dairy. Results, letters and samples refer to
    // lm, not to the supplier id, and the supplier number is stored on that link row as well.
    void supplier(int id, int lm, int dairyId, int nummer)
    {
        exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(?,'Hof',0)", {id});
        exec("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,JOB) values(?,?,'2010-01-01',0)", {id, dairyId});
        exec("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(?,?,?,?,'2010-01-01',1,0)",
             {lm, dairyId, id, nummer});
    }
    QVariant marker(int id) { return p_->scalar(QStringLiteral("select ADIS_TAGESDATEI_MDATUM from KV_MOLKEREI where ID=%1").arg(id)); }
    QString path_;
    std::unique_ptr<kvtest::ProductDb> p_;
};

// Dairy 12 in March 2017: three letters of article A1 (0,50 net, 19 %) and one of A2 (1,00) for
// supplier 345, written byte for byte; another month has no rows and no file.
TEST_P(AdisExportRun, BillingFileOfADairyAndMonth)
{
    dairy(7012, 12);
    supplier(8345, 9345, 7012, 345);
    exec("insert into KV_ARTIKEL(ID,NUMMER,BEZEICHNUNG,PREIS,MWST,JOB) values(501,'A1','Brief',0.50,19.0,0)");
    exec("insert into KV_ARTIKEL(ID,NUMMER,BEZEICHNUNG,PREIS,MWST,JOB) values(502,'A2','Brief 2',1.00,19.0,0)");
    // A letter row stores only its ART, so this table leads from kind 5 to article A1 and from
    // kind 6 to A2, and with that to price and tax.
    for (const auto &[art, artikel] : {std::pair{5, 501}, std::pair{6, 502}})
        exec("insert into KV_MOLK_WBRIEFE(ID,MOLKEREI,ART,EW_VBED,EW_VWERT,EW_AKTIV,VERSAND,LISTE,ART_VERSAND_BRIEF,JOB) "
             "values(gen_id(KV_MOLK_WBRIEFE,1),1,?,4,100,1,1,77,?,0)",
             {art, artikel});
    // The letters below are inserted without a date of their own; this result of 5 March is what
    // they have to place them in the billed month.
    exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,JOB) values(601,9345,'2017-03-05 06:00',1,0,0)");
    int id = 700;
    for (int art : {5, 5, 5, 6})
        exec("insert into KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,UERGEBNIS,VERSAND,DRUCK,JOB) values(?,9345,1,?,601,1,x'01',0)",
             {++id, art});
    QTemporaryDir dir;
    TAuswahl a = auswahl(ebMolkerei, daAbrechnung, 12, {2017, 3, 1}, {}, {}, {});
    // Replaces the placeholder id set by auswahl, since the run has to find dairy 7012 in the
    // database.
    a.Adresse = 7012;
    const QString file = dir.filePath(DefaultFileName(a));
    EXPECT_TRUE(file.endsWith("Abrechnung0012_20170301.csv"));
    kv::fb::Transaction tr(p_->db, "test", "tr");
    TLauf lauf;
    EXPECT_EQ(kvAdisExportAuswahl::Run(tr, a, file, lauf, nullptr), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Opened without text mode, so the CRLF line ends are compared too. Letters are summed per
    // article and supplier: three A1 at 0,60 give 1,80, one A2 gives 1,19.
    EXPECT_EQ(f.readAll(), QByteArray("Monat;Artikel;Lieferant;;;Summe(Brutto)\r\n"
                                      "20170301;A1;345;;;1,80+\r\n"
                                      "20170301;A2;345;;;1,19+\r\n"));
    a.vDatum = QDate(2017, 4, 1);
    EXPECT_EQ(kvAdisExportAuswahl::Run(tr, a, dir.filePath("april.csv"), lauf, nullptr), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("april.csv")));
}

// All dairies, daily files without a typed start: each starts at its marker (an empty one at
// 00:00:01 today), the file carries its own dates, markers move to the end and are committed per
// file; a newer marker stays.
TEST_P(AdisExportRun, AllDairiesDailyFilesAndTheirMarkers)
{
    dairy(7001, 1, QDateTime(QDate(2024, 3, 12), QTime(8, 0, 5)));
    dairy(7002, 2);
    dairy(7003, 3, QDateTime(QDate(2024, 3, 20), QTime(0, 0)));
    const TDateTime now = TDateTime::encode(2024, 3, 14, 15, 30, 0);
    QTemporaryDir dir;
    TAuswahl a = auswahl(ebMolkerei, daTag, 0, {}, {}, {}, {});
    // Must come before Run: with no dairy chosen, this call sets the common end of all files to
    // now.
    ASSERT_EQ(Validate(a, now), "");
    std::vector<std::pair<TDateTime, TDateTime>> periods;
    TLauf lauf;
    lauf.Now = now;
    lauf.Job = 4;
    // Stands in for the real export: it records the period it was given and writes a single byte,
    // so the test covers only the loop over dairies, the names and the markers. Returning true
    // reports the file as written.
    lauf.Export = [&](kv::fb::Transaction &, int, int flags, bool supplier, TDateTime from, TDateTime to, const QString &file) {
        EXPECT_EQ(flags, TdmAdisExport::efTagesdatei);
        EXPECT_FALSE(supplier);
        periods.emplace_back(from, to);
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    kv::SilentProgress progress;
    QStringList files;
    kv::fb::Transaction tr(p_->db, "test", "tr");
    // The name x.ads is not used for the results; each dairy gets its own default name. The dairy
    // whose marker lies after now still counts among the three files.
    EXPECT_EQ(kvAdisExportAuswahl::Run(tr, a, dir.filePath("x.ads"), lauf, &progress, &files), 3);
    EXPECT_EQ(progress.Position(), 3);
    ASSERT_EQ(files.size(), 3);
    EXPECT_TRUE(files[0].endsWith("Tagesdatei0001_20240312_080005_20240314_153000.ads")) << files[0].toStdString();
    EXPECT_TRUE(files[1].endsWith("Tagesdatei0002_20240314_000001_20240314_153000.ads")) << files[1].toStdString();
    EXPECT_EQ(periods[1].first, TDateTime::encode(2024, 3, 14, 0, 0, 1));
    const QDateTime end(QDate(2024, 3, 14), QTime(15, 30));
    EXPECT_EQ(marker(7001).toDateTime(), end);
    EXPECT_EQ(marker(7002).toDateTime(), end);
    EXPECT_EQ(marker(7003).toDateTime(), QDateTime(QDate(2024, 3, 20), QTime(0, 0)));
    EXPECT_EQ(ResultMessage(3, false), "3 Ausgabedatei(en) wurde erstellt.");
    EXPECT_EQ(ResultMessage(0, true), "Keine Daten für Ausgabe vorhanden.");
}

// Work stamped half a second after the marker's second belongs to the next daily file: the
// periods meet, and the first file (ending at the marker) does not have it.
TEST_P(AdisExportRun, WorkHalfASecondAfterTheMarkerIsInTheNextDailyFile)
{
    dairy(7001, 1, QDateTime(QDate(2024, 3, 14), QTime(9, 0)));
    supplier(8001, 9001, 7001, 101);
    // two tours: one processed at 09:30, one half a second after 10:00:00
    const struct {
        // The two tours have different sampling days, so the day found in a file tells which tour
        // was exported.
        int id;
        QDateTime processed;
        QDate sampled;
    } tours[] = {{1, QDateTime(QDate(2024, 3, 14), QTime(9, 30)), QDate(2024, 3, 13)},
                 {2, QDateTime(QDate(2024, 3, 14), QTime(10, 0, 0, 500)), QDate(2024, 3, 14)}};
    for (const auto &t : tours) {
        // The processing time sits on the job row, which the tour refers to; the sample then ties
        // tour and result together. One id per tour serves for all these tables.
        exec("insert into KV_VERARBJOB(ID,DATUM,JOB) values(?,?,0)", {t.id, t.processed});
        exec("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(?,'TW',0)", {t.id});
        exec("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,VERARBJOB,JOB) values(?,?,1,0,7001,?,0)", {t.id, t.id, t.id});
        exec("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(?,9001,?,1,0)", {t.id, QDateTime(t.sampled, QTime(6, 0))});
        exec("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) values(?,?,1,4.1,0,0,0)", {t.id, t.id});
        exec("insert into KV_PROBE(ID,LIEF_MOLK,TOUR,PNR_TW,UERGEBNIS,PDATUM,STATUS,JOB) values(?,9001,?,1,?,?,0,0)",
             {t.id, t.id, t.id, QDateTime(t.sampled, QTime(6, 0))});
    }
    QTemporaryDir dir;
    // Reads an exported file back and joins the values of item 804638 from both entities with
    // commas. A file holding both tours would therefore show two days and fail the comparison, and
    // an unreadable file yields an empty text.
    auto samples = [](const QString &file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        hvs_AdisStream::ThvsAdisStream s;
        s.LoadFromBytes(f.readAll());
        QStringList out;
        for (qint32 nr : {884412, 884413})
            if (hvs_AdisStream::ThvsEntitaet *e = s.FindEntitaet(nr))
                for (e->First(); !e->Eof(); e->Next())
                    out << e->FindItem(804638)->AsString();
        return out.join(QLatin1Char(','));
    };
    TLauf lauf;
    lauf.TWTour = true;
    QStringList files;
    // One transaction serves both passes, so it has to remain usable after Run has committed a
    // marker.
    kv::fb::Transaction tr(p_->db, "test", "tr");
    // The order matters, as the second pass starts from the marker left by the first. Pass one
    // covers 09:00:00 to 10:00:00 and finds the 09:30 tour; pass two starts at 10:00:00 and picks
    // up 10:00:00.500. A start one second after the marker would lose that tour.
    for (const auto &[now, expected] : {std::pair{TDateTime::encode(2024, 3, 14, 10, 0, 0), "20240313"},
                                        std::pair{TDateTime::encode(2024, 3, 14, 11, 0, 0), "20240314"}}) {
        lauf.Now = now;
        // A new selection per pass, because Validate writes the end into it and the old end must
        // not carry over.
        TAuswahl a = auswahl(ebMolkerei, daTag, 0, {}, {}, {}, {});
        ASSERT_EQ(Validate(a, now), "");
        ASSERT_EQ(kvAdisExportAuswahl::Run(tr, a, dir.filePath("x.ads"), lauf, nullptr, &files), 1);
        // The second pass also looks at index 0, so Run has to replace the list of files, not
        // append to it. value(0) gives an empty name for an empty list.
        EXPECT_EQ(samples(files.value(0)), QString::fromLatin1(expected)) << files.value(0).toStdString();
        EXPECT_EQ(marker(7001).toDateTime(), now.toDateTime());
    }
}

// Both instantiations run the whole set of database tests, once per engine mode; the plain TEST
// cases above need no database and run once.
INSTANTIATE_TEST_SUITE_P(Embedded, AdisExportRun, ::testing::Values(::kvtest::FbMode::Embedded), ::kvtest::fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, AdisExportRun, ::testing::Values(::kvtest::FbMode::Server), ::kvtest::fbModeName);

} // namespace
