// The sample data module on real product databases: settings, judging of values, state bits and
// remarks, and the writing of a sample row with its values.
#include "files_db.h"
#include "lab/samples/dm_Probe.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"

using namespace kvtest;

// Checks how samples are configured, judged, labelled and stored. The fixture writes the
// laboratory's notification limits and two limit sets into a product database, and a data module
// created afterwards picks them up, so a test must change settings rows before it creates the
// module. Value and deviation checks run through tables of cases against those limits, while the
// dairy rules read and write fields of an in-memory row. The save test passes such a row through a
// transaction and counts what the database holds after the commit. State bits and remark texts
// need no database and are tested apart from the fixture.
class Probe : public FilesDb {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FilesDb);
        // ValueStatus compares cells with 400 and germs with 100. The null in DIFF_PROBENAHME is
        // deliberate: the settings test expects DiffProbenahme to be 5 in that case.
        exec(QStringLiteral("update KV_LABOR set ZZ_NOTI=400, KZ_NOTI=100, DIFF_PROBENAHME=null where ID=1"));
        // an older limit set that must not count, then the newest
        limitSet({{1, "1.0", "2.0", 1, nullptr, 0, 0}});
        // The order of these rows matters, because the settings test addresses PGrenzen by
        // position: index 2 is kind 2, index 4 is kind 4, index 6 is kind 16. The limits 19.9999
        // and 0.0999 sit one step of 0.0001 below 20 and 0.1, so the deviation test can tell a
        // difference on the limit from one just over it.
        limitSet({{1, "3.0", "5.0", 1, nullptr, 0, 0},
                  {6, "10", "1000", 1, nullptr, 0, 0},
                  {2, nullptr, nullptr, 0, "20", 1, 1},
                  {3, nullptr, nullptr, 0, "19.9999", 1, 1},
                  {4, nullptr, "9", 1, "0.0999", 0, 1},
                  {13, nullptr, nullptr, 0, "0.1", 0, 1},
                  {16, "1", nullptr, 0, "0.1", 0, 0}});
    }
    // One row of a limit set. Limits are text so that they enter the SQL as exact decimal
    // literals; a null pointer means the limit is absent.
    struct Limit {
        int art;
        const char *von, *bis;
        // With 0 here the range is ignored even if a limit is given, as for kind 16 with its lower
        // limit 1.
        int nbAktiv;
        const char *abw;
        // proz 1 makes the deviation limit a percentage, 0 an absolute difference; abwAktiv 0
        // switches the deviation check off.
        int proz, abwAktiv;
    };
    void limitSet(std::initializer_list<Limit> rows)
    {
        // Each call takes a fresh ID from the generator, so a set written later has the higher
        // one.
        const int id = gen("KV_PGRENZE");
        exec(QStringLiteral("insert into KV_PGRENZE(ID,ADRESSE,JOB) values(%1,1,0)").arg(id));
        // Turns an absent limit into the SQL word null, unquoted, so the column really becomes
        // null.
        auto lit = [](const char *v) { return v ? QString::fromLatin1(v) : QStringLiteral("null"); };
        for (const Limit &l : rows)
            exec(QStringLiteral("insert into KV_PGRENZE_ART(ID,PGRENZE,ART,NB_VWERT,NB_BWERT,NB_AKTIV,ABWVP_WERT,ABWVP_PROZ,ABWVP_AKTIV,JOB) "
                                "values(gen_id(KV_PGRENZE_ART,1),%1,%2,%3,%4,%5,%6,%7,%8,0)")
                     .arg(id).arg(l.art).arg(lit(l.von), lit(l.bis)).arg(l.nbAktiv).arg(lit(l.abw)).arg(l.proz).arg(l.abwAktiv));
    }
};

// Limits are held as whole numbers in steps of 0.0001: 3.0 becomes 30000 and 20 percent becomes
// 200000. NBFlags is 3 with both limits and 2 with only the upper one. AbwModus is 2 for a
// percentage, 1 for an absolute difference and 0 when the check is off.
TEST_P(Probe, SettingsComeFromTheNewestLimitSetAndTheLaboratory)
{
    TdmProbe p(db());
    EXPECT_EQ(p.DiffProbenahme, 5);
    EXPECT_EQ(p.ZZNoti, 400);
    EXPECT_EQ(p.KZNoti, 100);
    ASSERT_EQ(p.PGrenzen.size(), 7u);
    const TPGrenzeRec &fat = p.PGrenzen[0];
    EXPECT_EQ(fat.Art, 1);
    EXPECT_EQ(fat.NBFlags, 3);
    EXPECT_EQ(fat.NBVon, 30000);
    EXPECT_EQ(fat.NBBis, 50000);
    EXPECT_EQ(p.PGrenzen[2].AbwModus, 2);
    EXPECT_EQ(p.PGrenzen[2].AbwWert, 200000);
    EXPECT_EQ(p.PGrenzen[4].NBFlags, 2);
    EXPECT_EQ(p.PGrenzen[4].AbwModus, 1);
    EXPECT_EQ(p.PGrenzen[6].NBFlags, 0); // range switched off
    EXPECT_EQ(p.PGrenzen[6].AbwModus, 0);
    EXPECT_GT(p.EinstMolkCount(), 0);
}

// Limits themselves count as inside. As they are kept in steps of 0.0001, 2.9999 and 5.0001 are
// the nearest values outside the fat range.
TEST_P(Probe, ValueStatusTable)
{
    TdmProbe p(db());
    // -1 nothing to say, 1 below the range, 2 above it, 3 to be notified (state bit 32); the
    // laboratory notifies cells above 400 and germs above 100
    struct Case {
        int kind, bits;
        QVariant value;
        int expected;
        const char *shows;
    };
    const Case cases[] = {
        {1, 0, 2.9999, 1, "fat just below its range 3.0 to 5.0"},
        {1, 0, 3.0, -1, "fat on its lower limit: inside"},
        {1, 0, 5.0, -1, "fat on its upper limit: inside"},
        {1, 0, 5.0001, 2, "fat just above its range"},
        {1, 0, 0, -1, "a value of 0 is none"},
        {1, 0, QVariant(), -1, "no value"},
        {0, 0, 7, -1, "no kind"},
        {5, 32, 401, 3, "cells above the notification limit, to be notified"},
        {5, 32, 400, -1, "cells on the notification limit"},
        {5, 0, 401, -1, "cells above it without the notification bit, and cells have no range"},
        {6, 32, 101, 3, "germs above the notification limit"},
        {7, 32, 101, 3, "the original germ count is notified as the germ count"},
        {7, 0, 5, 1, "the original germ count is judged by the germ count's range 10 to 1000"},
        {6, 0, 1001, 2, "germs above their range"},
        {4, 0, 9.5, 2, "a range with only an upper limit: above it"},
        {4, 0, -100, -1, "a range with only an upper limit has no lower one"},
        {2, 0, 1, -1, "a kind with only a deviation limit has no range"},
        {16, 0, 0.5, -1, "a range switched off"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(p.ValueStatus(quint8(c.kind), quint8(c.bits), c.value), c.expected) << c.shows;
}

// The result is 1 if the value lies too far above the pre-sample, 0 if too far below it, and -1 if
// there is nothing to report, which includes a zero on either side. A percentage is taken of the
// value, not of the pre-sample: 100 against 120 differs by 20 percent, but 120 against 100 only by
// 16.7, so swapping the two can change the result.
TEST_P(Probe, DeviationStatusTable)
{
    TdmProbe p(db());
    struct Case {
        int kind;
        double value, pre;
        int expected;
    };
    const Case cases[] = {
        {2, 100, 120, -1}, // 20 percent allowed
        {3, 100, 120, 0},  // 19.9999 percent allowed; the value is not above the pre-sample
        {3, 120, 100, -1}, // 100 is 83.3 percent of 120: 16.7 percent
        {3, 130, 100, 1},
        {4, 4.10, 4.00, 1}, // 0.0999 allowed
        {4, 4.00, 4.10, 0},
        {13, 4.10, 4.00, -1}, // 0.1 allowed
        {13, -4.10, 4.00, -1},
        {0, 4.10, 1.00, -1},
        {4, 0, 4.00, -1},
        {4, 4.00, 0, -1},
        {16, 9, 1, -1}, // deviation check off
        {1, 9, 1, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(p.DeviationStatus(quint8(c.kind), c.value, c.pre), c.expected) << c.kind << " " << c.value << " " << c.pre;
}

// Number 0 resolves to the settings of dairy 3, whose rules are switched off here. The calls with
// 0 therefore show that the same field contents give false once a rule is off.
TEST_P(Probe, DairyRulesOnFields)
{
    const int d = dairy(12);
    exec(QStringLiteral("update KV_MOLKEREI set FP_STORNO=1, FP_STORNO_INH=10, FP_STORNO_KZ=5, GPKT_STORNO=1, "
                        "GPKT_STORNO_GW=-0.515, GPKT_FW_GW=-0.52 where ID=%1").arg(d));
    exec(QStringLiteral("update KV_MOLKEREI set FP_STORNO=0, GPKT_STORNO=0, GPKT_FW_GW=0 where ID=3"));
    TdmProbe p(db());
    ASSERT_NE(p.FindEinstMolk(d), nullptr);
    ASSERT_NE(p.FindEinstMolk(0), nullptr);
    EXPECT_EQ(p.FindEinstMolk(0)->Molkerei, 3);
    EXPECT_EQ(p.FindEinstMolk(987654), nullptr);
    EXPECT_EQ(p.FindEinstMolk(d)->GPktStornoGW, -5150);

    TMemData t;
    t.AddField(QStringLiteral("PRE"), ftDateTime);
    t.AddField(QStringLiteral("DAT"), ftDateTime);
    t.AddField(QStringLiteral("GPKT"), ftFloat);
    t.AddField(QStringLiteral("FW"), ftFloat);
    t.Open();
    t.Append();
    TField *pre = t.FindField(QStringLiteral("PRE")), *dat = t.FindField(QStringLiteral("DAT"));
    TField *gp = t.FindField(QStringLiteral("GPKT")), *fw = t.FindField(QStringLiteral("FW"));
    const kv::TDateTime base = kv::TDateTime::encode(2026, 3, 1);
    struct Case {
        int days;
        bool inhalt, expected;
    };
    // The age limit is 10 days with inhalt true and 5 with it false, and the limit day still
    // counts as too young. The added quarter day shows that only whole days matter: 10.25 days is
    // still within 10, while 11.25 is not.
    for (const Case c : {Case{10, true, true}, Case{11, true, false}, Case{5, false, true}, Case{6, false, false}}) {
        pre->SetAsDateTime(base);
        dat->SetAsDateTime(base.addDays(c.days + 0.25));
        EXPECT_EQ(p.VorprobeZuJung(d, pre, dat, c.inhalt), c.expected) << c.days;
        EXPECT_FALSE(p.VorprobeZuJung(0, pre, dat, c.inhalt));
    }
    // Without a date for the pre-sample there is no age to judge, so the answer is false.
    pre->Clear();
    EXPECT_FALSE(p.VorprobeZuJung(d, pre, dat, true));

    // Only a value below the limit of -0.515 cancels: -0.516 does, the limit itself does not, and
    // an empty field does not either.
    gp->SetAsFloat(-0.516);
    EXPECT_TRUE(p.GPktStorno(d, gp));
    gp->SetAsFloat(-0.515);
    EXPECT_FALSE(p.GPktStorno(d, gp));
    EXPECT_FALSE(p.GPktStorno(0, gp));
    gp->Clear();
    EXPECT_FALSE(p.GPktStorno(d, gp));

    // -0.50 lies above the dairy's threshold of -0.52, so a result is written into fw. With the
    // threshold 0 of dairy 3 the call returns false.
    gp->SetAsFloat(-0.50);
    EXPECT_TRUE(p.CalcFremdwasser(d, *gp, *fw));
    EXPECT_FALSE(fw->IsNull());
    EXPECT_FALSE(p.CalcFremdwasser(0, *gp, *fw));
}

// Bit 2 stands for an unknown supplier, 4 for a duplicate barcode and 64 for missing analysis
// values, where both 0 and null count as missing.
TEST(ProbeTexts, StateBitsAndRemarks)
{
    struct Flags {
        QVariant status, kzeit, aart;
        bool noSample;
        int expected;
    };
    const Flags flags[] = {
        {QVariant(), 1, 5, true, 6},
        {QVariant(), 0, 5, true, 2},
        {1 | 32, 0, 5, false, 1},   // bit 32 is never shown
        {1, 0, 0, false, 1 | 64},   // no analysis values
        {32, 0, QVariant(), false, 64},
        {0, 0, 3, false, 0},
    };
    for (const auto &f : flags)
        EXPECT_EQ(dm_Probe::SampleStateBits(f.status, f.kzeit, f.aart, f.noSample), f.expected);

    // The original supplier number appears only together with bit 2, and without the field the
    // whole remark stays empty. Bits 2 and 4 are joined by a slash, other parts by a semicolon.
    struct Remark {
        QVariant org;
        bool hasField;
        int bits;
        const char *expected;
    };
    const Remark remarks[] = {
        {4711, true, 2 | 4, "Org. LNr. 4711; doppelter Barcode/Lieferant unbekannt"},
        {4711, true, 4, "doppelter Barcode"},
        {QVariant(), true, 2, "Lieferant unbekannt"},
        {4711, true, 2 | 64, "Org. LNr. 4711; Lieferant unbekannt; keine Analysewerte"},
        {4711, false, 2, ""},
        {4711, true, 1, ""},
    };
    for (const auto &r : remarks)
        EXPECT_EQ(dm_Probe::SampleRemarkText(r.org, r.hasField, r.bits), QString::fromUtf8(r.expected));

    // A mark in the first argument wins, then the one in the third, and 1 is the fallback. Without
    // a value there is no mark at all, even if both are given.
    EXPECT_EQ(dm_Probe::CopyMark(QVariant(), 4.1, QVariant(), true), QVariant(1));
    EXPECT_EQ(dm_Probe::CopyMark(QVariant(), 4.1, 6, true), QVariant(6));
    EXPECT_EQ(dm_Probe::CopyMark(3, 4.1, 6, true), QVariant(3));
    EXPECT_FALSE(dm_Probe::CopyMark(3, QVariant(), 6, true).isValid());
}

TEST_P(Probe, SaveProbeTwiceLeavesOneValueRowPerKind)
{
    const int d = dairy(12);
    const int lm = supplier(d, 100);
    const int tw = gen("KV_TWAGEN");
    exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TW',0)").arg(tw));
    const int tour = gen("KV_TOUR");
    exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(%1,%2,1,0,%3,0)").arg(tour).arg(tw).arg(d));
    const int bc = barcode(QStringLiteral("12340000"));
    const int bl = gen("KV_BATCHLAB");
    exec(QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) values(%1,'B','2026-03-02',0,0)").arg(bl));
    const int bp = gen("KV_BATCHPROBE");
    exec(QStringLiteral("insert into KV_BATCHPROBE(ID,BATCHLAB,STATUS,JOB) values(%1,%2,0,0)").arg(bp).arg(bl));
    // Only the ID is drawn here; the KV_PROBE row itself is first created by SaveProbe.
    const int probe = gen("KV_PROBE");

    TMemData src;
    for (const char *f : {"PROBE", "LIEF_MOLK", "BARCODE_ID", "TOUR_ID", "P_BKZ", "P_BGR", "BATCHPROBE"})
        src.AddField(QLatin1String(f), ftInteger);
    src.AddField(QStringLiteral("PDATUM"), ftDateTime);
    for (const char *f : {"FETT", "EIW", "MMENGE"})
        src.AddField(QLatin1String(f), ftFloat);
    // Fat alone brings its own BKZ column. Protein and quantity have none, so their stored BKZ is
    // expected to be 1.
    src.AddField(QStringLiteral("FETT_BKZ"), ftInteger);
    src.Open();
    src.Append();
    src.FindField(QStringLiteral("PROBE"))->SetAsInteger(probe);
    src.FindField(QStringLiteral("LIEF_MOLK"))->SetAsInteger(lm);
    src.FindField(QStringLiteral("BARCODE_ID"))->SetAsInteger(bc);
    src.FindField(QStringLiteral("TOUR_ID"))->SetAsInteger(tour);
    src.FindField(QStringLiteral("BATCHPROBE"))->SetAsInteger(bp);
    src.FindField(QStringLiteral("PDATUM"))->SetAsDateTime(kv::TDateTime::encode(2026, 3, 1, 6, 0));
    src.FindField(QStringLiteral("FETT"))->SetAsFloat(4.1);
    src.FindField(QStringLiteral("FETT_BKZ"))->SetAsInteger(2);
    src.FindField(QStringLiteral("EIW"))->SetAsFloat(3.4);
    src.FindField(QStringLiteral("MMENGE"))->SetAsFloat(1000);
    src.Post();

    kv::fb::Transaction tr(db(), "test", "tr");
    struct Run {
        bool tourMode;
        QStringList key;
        const char *where;
    };
    const Run runs[] = {{true, {QStringLiteral("PROBE"), QStringLiteral("ART")}, "PROBE=%1"},
                        {false, {QStringLiteral("BATCHPROBE"), QStringLiteral("ART")}, "BATCHPROBE=%1"}};
    // Saving twice in one transaction must update the value rows of the first save rather than add
    // to them. The key columns and the where clause change together with the mode: PROBE for a
    // tour, BATCHPROBE otherwise.
    for (const auto &r : runs) {
        SCOPED_TRACE(r.where);
        dm_Probe::TSaveTables t{&db(), &tr, 7, r.key};
        EXPECT_EQ(dm_Probe::SaveProbe(t, r.tourMode, src), probe);
        EXPECT_EQ(dm_Probe::SaveProbe(t, r.tourMode, src), probe);
        tr.commit();
        const QString where = QString::fromLatin1(r.where).arg(r.tourMode ? probe : bp);
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where %1 and ART=1").arg(where)), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where %1 and ART=2").arg(where)), 1);
        // count returns the first column of the query, so this compares the stored BKZ itself, not
        // a number of rows.
        EXPECT_EQ(count(QStringLiteral("select BKZ from KV_PROBE_AWERTE where %1 and ART=1").arg(where)), 2);
        EXPECT_EQ(count(QStringLiteral("select BKZ from KV_PROBE_AWERTE where %1 and ART=2").arg(where)), 1);
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE where ID=%1 and MMENGE_BKZ=1 and JOB=7").arg(probe)), 1);
    // The batch sample was inserted without a barcode, so the value found here was written by
    // SaveProbe.
    EXPECT_EQ(count(QStringLiteral("select BARCODE from KV_BATCHPROBE where ID=%1").arg(bp)), bc);
    // a protein value gone from the row is removed at the next save
    src.Edit();
    src.FindField(QStringLiteral("EIW"))->Clear();
    src.Post();
    dm_Probe::TSaveTables t{&db(), &tr, 7, {}};
    dm_Probe::SaveProbe(t, true, src);
    tr.commit();
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and ART=2").arg(probe)), 0);
}

// Runs the TEST_P cases once against the embedded engine and, with the next line, once against a
// server.
INSTANTIATE_TEST_SUITE_P(Embedded, Probe, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, Probe, ::testing::Values(FbMode::Server), fbModeName);
