// The plans Firebird makes for the statements that run for one result, one day or one membership:
// none of them reads a table of results, values or ratings in full, whatever its size. Also the
// indexes that these plans need, in the definition and after an upgrade of an older database.
#include "database/product/kvSchema.h"
#include "platform/fb/kv_fb_script.h"
#include "plan_of.h"
#include "product_db.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

class ProductPlans : public FbTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FbTest);
        const QString path = freshProductDatabase(fb(), QStringLiteral("plans"));
        seed(path);
        // a new attachment, which reads the statistics of the filled tables
        p_ = std::make_unique<ProductDb>(fb(), path);
        p_->db.open();
    }
    void TearDown() override
    {
        p_.reset();
        FbTest::TearDown();
    }
    // A dairy of 200 memberships with ten results each (three values, a rating link) and two
    // means, so that the optimizer weighs tables of results and values that are not empty. Every
    // result came from a sample of a tour of 100 with its barcode, its batch sample and ten values;
    // a share of samples never got a result, and some values never found their sample.
    void seed(const QString &path)
    {
        ProductDb p(fb(), path);
        p.db.open();
        kv::fb::Transaction t(p.db, "test", "t");
        kv::fb::runScript(p.db, t, {
            "INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES(5001,'M',0);",
            "INSERT INTO KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) VALUES(5001,1,1,'2020-01-01',0);",
            "SET TERM ^ ;",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE J INTEGER; DECLARE U INTEGER; DECLARE B INTEGER;",
            " DECLARE T INTEGER; DECLARE K INTEGER; BEGIN",
            // the day's two tours of 100 samples, and their two laboratory batches
            " WHILE (I < 20) DO BEGIN",
            "  INSERT INTO KV_TWAGEN(ID,BATCH_TW,JOB) VALUES(:I + 1, 'TW' || :I, 0);",
            "  INSERT INTO KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) VALUES(:I + 1, :I + 1, :I + 1, 9, 5001, 0);",
            "  INSERT INTO KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) VALUES(:I + 1, 'L' || :I, DATEADD(:I / 2 * 3 + 1 DAY TO DATE '2024-05-01'), 9, 0);",
            "  I = I + 1; END",
            " I = 0;",
            " WHILE (I < 200) DO BEGIN",
            "  INSERT INTO KV_ADRESSE(ID,KURZ,JOB) VALUES(10000 + :I, 'L', 0);",
            "  INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES(10000 + :I, '2020-01-01', 5001, 0);",
            "  INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) VALUES(10000 + :I, 5001, 10000 + :I, :I, '2020-01-01', 1, 0);",
            "  B = GEN_ID(KV_BEWERTUNG, 1);",
            "  INSERT INTO KV_BEWERTUNG(ID,BDATUM,LIEF_MOLK,BEW_STATUS,JOB) VALUES(:B, '2024-05-01', 10000 + :I, 2, 0);",
            "  J = 0;",
            "  WHILE (J < 10) DO BEGIN",
            "   U = GEN_ID(KV_UERGEBNIS, 1);",
            "   INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) VALUES(:U, 10000 + :I, DATEADD(:J * 3 DAY TO TIMESTAMP '2024-05-01 06:00'), 1, 0, 1000, 0);",
            "   INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE, 1), :U, 1, 4.1, 1, 0, 0);",
            "   INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE, 1), :U, 5, 180, 1, 0, 0);",
            "   INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) VALUES(GEN_ID(KV_UERG_AWERTE, 1), :U, 6, 30, 1, 0, 0);",
            "   INSERT INTO KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) VALUES(GEN_ID(KV_BEW_PROBE, 1), :B, :U, 98, 0);",
            // the sample it came from: barcode, batch sample and ten values
            "   T = :J * 2 + :I / 100 + 1;",
            "   INSERT INTO KV_BARCODE(ID,NUMMER,STATUS,JOB) VALUES(:U, 10000000 + :U, 1, 0);",
            "   INSERT INTO KV_BATCHPROBE(ID,BATCHLAB,STATUS,BARCODE,PNR_LAB,JOB) VALUES(:U, :T, 9, :U, MOD(:I, 100) + 1, 0);",
            "   INSERT INTO KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,BARCODE,TOUR,UERGEBNIS,PNR_TW,MMENGE,JOB)",
            "    VALUES(:U, 10000 + :I, :I, DATEADD(:J * 3 DAY TO TIMESTAMP '2024-05-01 06:00'), 9, :U, :T, :U, MOD(:I, 100) + 1, 1000, 0);",
            "   K = 1;",
            "   WHILE (K <= 10) DO BEGIN",
            "    INSERT INTO KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BKZ,BGR,BATCHPROBE,JOB) VALUES(GEN_ID(KV_PROBE_AWERTE, 1), :U, :K, 4.1, 1, 0, :U, 0);",
            "    K = K + 1; END",
            // every fifth day a sample that never got a result (marked 8), its barcode read once
            // more in a laboratory batch whose two values found no sample
            "   IF (MOD(J, 5) = 2) THEN BEGIN",
            "    INSERT INTO KV_BARCODE(ID,NUMMER,STATUS,JOB) VALUES(1000000 + :U, 30000000 + :U, 1, 0);",
            "    INSERT INTO KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,BARCODE,TOUR,PNR_TW,P_BKZ,P_BGR,MMENGE,JOB)",
            "     VALUES(1000000 + :U, 10000 + :I, :I, DATEADD(:J * 3 DAY TO TIMESTAMP '2024-05-01 07:00'), 8, 1000000 + :U, :T, MOD(:I, 100) + 1, 8, 10, 1000, 0);",
            "    INSERT INTO KV_BATCHPROBE(ID,BATCHLAB,STATUS,BARCODE,PNR_LAB,JOB) VALUES(1000000 + :U, :T, 9, 1000000 + :U, MOD(:I, 100) + 1, 0);",
            "    INSERT INTO KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BKZ,BGR,BATCHPROBE,JOB) VALUES(GEN_ID(KV_PROBE_AWERTE, 1), NULL, 1, 4.1, 1, 0, 1000000 + :U, 0);",
            "    INSERT INTO KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BKZ,BGR,BATCHPROBE,JOB) VALUES(GEN_ID(KV_PROBE_AWERTE, 1), NULL, 2, 4.1, 1, 0, 1000000 + :U, 0);",
            "   END",
            // every fifth day a second sample: the trigger makes the day's mean
            "   IF (MOD(J, 5) = 4) THEN",
            "    INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) VALUES(GEN_ID(KV_UERGEBNIS, 1), 10000 + :I, DATEADD(:J * 3 DAY TO TIMESTAMP '2024-05-01 18:00'), 1, 0, 1000, 0);",
            "   J = J + 1; END",
            // letters sent, and every result corrected once: its former head and values
            "  J = 0;",
            "  WHILE (J < 5) DO BEGIN",
            "   INSERT INTO KV_BRIEF_VERSAND(ID,LIEF_MOLK,GRUPPE,ART,BEWERTUNG,VERSAND,JOB) VALUES(GEN_ID(KV_BRIEF_VERSAND, 1), 10000 + :I, 1, :J + 1, :B, 1, 0);",
            "   J = J + 1; END",
            "  FOR SELECT U.ID FROM KV_UERGEBNIS U WHERE U.LIEF_MOLK = 10000 + :I INTO :U DO BEGIN",
            "   INSERT INTO H$KV_UERGEBNIS(H$_ID,H$_TYP,ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,KORR,JOB)",
            "    SELECT GEN_ID(H$KV_UERGEBNIS, 1), 1, U.ID, U.LIEF_MOLK, U.PDATUM, U.P_BKZ, U.P_BGR, 900, U.PDATUM, 0 FROM KV_UERGEBNIS U WHERE U.ID = :U;",
            "   INSERT INTO H$KV_UERG_AWERTE(H$_ID,H$_TYP,ID,UERGEBNIS,ART,WERT,BKZ,BGR,KORR,JOB)",
            "    SELECT GEN_ID(H$KV_UERG_AWERTE, 1), 1, W.ID, W.UERGEBNIS, W.ART, W.WERT + 1, W.BKZ, W.BGR, DATE '2024-05-01', 0 FROM KV_UERG_AWERTE W WHERE W.UERGEBNIS = :U;",
            "  END",
            "  I = I + 1; END",
            // a processing job for every hour of the months of the samples
            " I = 0;",
            " WHILE (I < 2000) DO BEGIN",
            "  INSERT INTO KV_VERARBJOB(ID,DATUM,JOB) VALUES(:I + 1, DATEADD(:I HOUR TO TIMESTAMP '2024-05-01 06:00'), 0);",
            "  I = I + 1; END END^",
            "SET TERM ; ^",
            "COMMIT;"});
        QStringList stats;
        kv::fb::Statement q(p.db, t, QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME starting 'KV_'"));
        q.execute();
        while (q.next())
            stats << QStringLiteral("SET STATISTICS INDEX %1;").arg(q.field(0).asString());
        q.close();
        stats << QStringLiteral("COMMIT;");
        kv::fb::runScript(p.db, t, stats);
    }
    QString procedurePlan(const QString &name) { return procedurePlan(*p_, name); }
    static QString procedurePlan(ProductDb &p, const QString &name)
    {
        const TProcedureItem *proc = p.def.StoredProcedure.Find(name);
        if (!proc)
            return QStringLiteral("no procedure ") + name;
        kv::fb::Transaction tr(p.db, "test", "tr");
        return PlanOf(tr, ProcedureAsBlock(proc->Text));
    }
    QString triggerPlan(const QString &table, const QString &name) { return triggerPlan(*p_, table, name); }
    static QString triggerPlan(ProductDb &p, const QString &table, const QString &name)
    {
        const TTableItem *t = p.def.Table.Find(table);
        const TTriggerItem *trig = t ? t->Triggers.Find(name) : nullptr;
        if (!trig)
            return QStringLiteral("no trigger ") + table + QLatin1Char('_') + name;
        kv::fb::Transaction tr(p.db, "test", "tr");
        return PlanOf(tr, TriggerAsBlock(*trig, table));
    }
    static QStringList historyIndexes(ProductDb &p) { return HistoryIndexes(p.db); }
    std::unique_ptr<ProductDb> p_;
};

// Every statement of every procedure and table trigger: a result, a day, a month, a membership or
// a sample is found through an index, never by reading all results, values, ratings, rating
// links, samples or batch samples, neither in the table's order nor in that of an index walked
// from end to end (the rows of one parent "order by" the child's key, the parent's index only a
// filter). On filled tables, and on empty ones, as in a new database whose procedures are
// compiled before its tables have statistics.
TEST_P(ProductPlans, NoBodyReadsAHistoryTableInFull)
{
    // the check sees a full read where there is one, and an index walked whole
    {
        kv::fb::Transaction tr(p_->db, "test", "tr");
        EXPECT_EQ(FullScans(PlanOf(tr, QStringLiteral("select ID from KV_UERGEBNIS where UERGEBNIS_MW + 0 = ?")), kHistoryTables),
                  QStringList{"KV_UERGEBNIS"});
        EXPECT_EQ(WholeIndexWalks(PlanOf(tr, QStringLiteral("select ID from KV_PROBE_AWERTE where PROBE + 0 = ? order by ID")),
                                  historyIndexes(*p_)),
                  QStringList{"PK_KV_PROBE_AWERTE"});
        // and so in the copies of corrected rows
        EXPECT_EQ(FullScans(PlanOf(tr, QStringLiteral("select H$_ID from H$KV_UERG_AWERTE where UERGEBNIS + 0 = ?")), kHistoryTables),
                  QStringList{"H$KV_UERG_AWERTE"});
        EXPECT_EQ(WholeIndexWalks(PlanOf(tr, QStringLiteral("select H$_ID from H$KV_UERGEBNIS where ID + 0 = ? order by H$_ID")),
                                  historyIndexes(*p_)),
                  QStringList{"PK_H$KV_UERGEBNIS"});
    }
    ProductDb empty(fb(), freshProductDatabase(fb(), QStringLiteral("plans_empty"), ProductContent::SchemaOnly));
    empty.db.open();
    for (ProductDb *p : {p_.get(), &empty}) {
        const char *state = p == &empty ? " (empty tables)" : " (filled tables)";
        QStringList found;
        const QStringList indexes = historyIndexes(*p);
        const QList<IndexHead> heads = HistoryIndexHeads(p->db);
        const auto check = [&](const QString &what, const QString &block) {
            try {
                kv::fb::Transaction tr(p->db, "test", "tr");
                const QString plan = PlanOf(tr, block);
                for (const QString &f : HistoryReadsInFull(plan, indexes) + NullEntryLookups(block, plan, heads))
                    found << what + QLatin1Char(' ') + f;
            } catch (const std::exception &e) {
                found << what + QStringLiteral(" not planned: ") + QString::fromUtf8(e.what());
            }
        };
        for (int i = 0; i < p->def.StoredProcedure.Count(); ++i) {
            const TProcedureItem &proc = *p->def.StoredProcedure[i];
            check(proc.Name(), ProcedureAsBlock(proc.Text));
        }
        int triggers = 0;
        for (int t = 0; t < p->def.Table.Count(); ++t) {
            const TTableItem &table = *p->def.Table[t];
            for (int i = 0; i < table.Triggers.Count(); ++i, ++triggers)
                check(table.Name() + QLatin1Char('_') + table.Triggers[i]->Name(), TriggerAsBlock(*table.Triggers[i], table.Name()));
        }
        // and those of the database, which run on every connect or disconnect
        for (int i = 0; i < p->def.DBTrigger.Count(); ++i)
            check(p->def.DBTrigger[i]->Name(), QStringLiteral("execute block as\n") + p->def.DBTrigger[i]->Text.join(QLatin1Char('\n')));
        EXPECT_GT(p->def.StoredProcedure.Count(), 100);
        EXPECT_GT(triggers, 15);
        EXPECT_GT(p->def.DBTrigger.Count(), 0);
        EXPECT_TRUE(found.isEmpty()) << state << "\n" << found.join(QLatin1Char('\n')).toStdString();
    }
    empty.db.close();
}

// The plans of the mean's upkeep, the day file's corrections, the delete of a result and the
// sample views, named.
TEST_P(ProductPlans, TheDailyJobsFindTheirRowsByIndex)
{
    struct Case {
        const char *body;     // procedure, or table and trigger
        const char *trigger;
        const char *index;    // used by one of its statements
    } cases[] = {
        {"KVP_SYNC_MW_UERGEBNIS", nullptr, "IDX_KV_UERGEBNIS_LIEF_MW"},
        {"KVP_I_UERGEBNIS_KORR", nullptr, "IDX_KV_UERGEBNIS_LIEF_MW"},
        {"KV_UERGEBNIS", "AFT_DEL", "IDX_KV_BEW_PROBE_UERGEBNIS"},
        // a sample's values, a result's sample, a batch's samples, a tour's first time, a
        // membership's latest months: each in order from an index that leads with its parent
        {"KVP_I_PROBE1", nullptr, "IDX_KV_PROBE_AWERTE_PROBE_ID"},
        {"KVP_I_UERGEBNIS", nullptr, "IDX_KV_PROBE_UERGEBNIS_ID"},
        {"KVP_I_UERGEBNIS", nullptr, "IDX_KV_PROBE_AWERTE_PROBE_ID"},
        {"KVP_BATCHLAB_MF_ANALYSE1", nullptr, "IDX_KV_BATCHPROBE_BATCHLAB_ID"},
        {"KVP_BATCHLAB_MF_ANALYSE1", nullptr, "IDX_KV_PROBE_AWERTE_BPROBE_ID"},
        {"KVP_I_PROBEN", nullptr, "IDX_KV_PROBE_TOUR_PDATUM"},
        {"KVP_I_BEWERTUNG_MW", nullptr, "IDX_KV_BEWERTUNG_LIEF_BDATUM"},
        // a membership's results of a period, whatever its age; whether a warning or notification is
        // sent, through its result or rating
        {"KVP_I_UERGEBNIS1", nullptr, "IDX_KV_UERGEBNIS_LIEF_PD_DESC"},
        {"KVP_I_OFFENE_LIEF_BRIEFE", nullptr, "IDX_KV_BRIEF_VERSAND_UERGEBNIS"},
        {"KVP_I_OFFENE_LIEF_BRIEFE", nullptr, "IDX_KV_BRIEF_VERSAND_BEWERTUNG"},
        // "Barcode suchen": a barcode's results of the days asked, not every result of those days
        {"KVP_FIND_BARCODE", nullptr, "IDX_KV_UERGEBNIS_BARCODE"},
        // a corrected result's former heads and values, a membership's letters, a period's jobs
        {"KVP_I_UERGEBNIS_KORR", nullptr, "IDX_H$KV_UERGEBNIS_ID_HID"},
        {"KVP_I_UERGEBNIS_KORR", nullptr, "IDX_H$KV_UERG_AWERTE_UERG_HID"},
        {"KVP_I_LIEF_BRIEF_VERSAND", nullptr, "IDX_KV_BRIEF_VERSAND_LIEF_ID"},
        // a membership's month of letters and samples, whatever its age; a result's or rating's
        // letters dated anew by their key
        {"KVP_I_LIEF_BRIEF_VERSAND", nullptr, "IDX_KV_BRIEF_VERSAND_LIEF_DATUM"},
        {"KVP_I_OFFENE_LIEF_BRIEFE", nullptr, "IDX_KV_BRIEF_VERSAND_LIEF_DATUM"},
        {"KVP_I_LIEFERANT_PROBE", nullptr, "IDX_KV_PROBE_LIEF_PDATUM"},
        {"KV_UERGEBNIS", "BRIEF_DATUM", "IDX_KV_BRIEF_VERSAND_UERGEBNIS"},
        {"KV_BEWERTUNG", "BRIEF_DATUM", "IDX_KV_BRIEF_VERSAND_BEWERTUNG"},
        {"KVP_I_DRUCKJOB_LIEF_BRIEFE", nullptr, "IDX_KV_BRIEF_VERSAND_DJOB_ID"},
        {"KVP_I_VERARB_PROBEN", nullptr, "IDX_KV_VERARBJOB_DATUM"},
        {"KVP_I_PROBEN_VERARB_ZR", nullptr, "IDX_KV_VERARBJOB_DATUM"},
        // a sample's previous values: the membership's latest results, newest first, read until
        // enough are found and not sorted from its whole history
        {"KVP_I_VPROBE_AWERTE", nullptr, "IDX_KV_UERGEBNIS_LIEF_PD_DESC"},
        // a dairy's memberships, now and once (the day file's suppliers): through the dairy
        {"KVP_I_MOLK_LIEFERANTEN", nullptr, "FK_KV_LIEF_MOLK_MOLKEREI"},
        {"KVP_I_MOLK_LIEFERANTEN", nullptr, "IDX_H$KV_LIEF_MOLK_MOLKEREI"},
        // a result's write finds its transaction's mark by the transaction, not among every mark
        // left since the last search; so do the search's refreshes; a dairy's search reads its
        // memberships through the dairy
        {"KV_UERGEBNIS", "CACHE", "IDX_KV_LIEF_MOLK_AEND_TRANS"},
        {"KVP_LIEF_MOLK_CACHE_AKTU", nullptr, "IDX_KV_LIEF_MOLK_AEND_TRANS"},
        {"KVP_LIEF_MOLK_CACHE_AKTU_ALLE", nullptr, "IDX_KV_LIEF_MOLK_AEND_TRANS"},
        {"KVP_LIEF_MOLK_CACHE_AKTU_ALLE", nullptr, "FK_KV_LIEF_MOLK_MOLKEREI"},
    };
    for (const Case &c : cases) {
        const QString plan = c.trigger ? triggerPlan(QLatin1String(c.body), QLatin1String(c.trigger))
                                       : procedurePlan(QLatin1String(c.body));
        EXPECT_TRUE(plan.contains(QStringLiteral("Index \"%1\"").arg(QLatin1String(c.index)))) << c.body << "\n" << plan.toStdString();
        EXPECT_EQ(FullScans(plan, kHistoryTables), QStringList{}) << c.body << "\n" << plan.toStdString();
        EXPECT_EQ(WholeIndexWalks(plan, historyIndexes(*p_)), QStringList{}) << c.body << "\n" << plan.toStdString();
    }
    // nor the memberships of every dairy, which grow with the laboratory's dairies
    const QString plan = procedurePlan(QStringLiteral("KVP_I_MOLK_LIEFERANTEN"));
    EXPECT_EQ(FullScans(plan, {"KV_LIEF_MOLK", "H$KV_LIEF_MOLK"}), QStringList{}) << plan.toStdString();
    EXPECT_EQ(WholeIndexWalks(plan, {"PK_KV_LIEF_MOLK", "PK_H$KV_LIEF_MOLK"}), QStringList{}) << plan.toStdString();
}

// A sample's previous values come from the ten or so latest results of its membership: read in
// the index's order and left there, not all of the membership's results sorted first.
TEST_P(ProductPlans, PreviousValuesReadOnlyTheLatestResults)
{
    kv::fb::Transaction tr(p_->db, "test", "tr");
    const QString plan = PlanOf(tr, ProcedureAsBlock(p_->def.StoredProcedure.Find(QStringLiteral("KVP_I_VPROBE_AWERTE"))->Text), false);
    EXPECT_TRUE(plan.contains(QStringLiteral("PLAN (U ORDER IDX_KV_UERGEBNIS_LIEF_PD_DESC)"))) << plan.toStdString();
}

// The day file asks for the corrected versions of every result it lists, in one transaction. The
// rows each call wrote to its work tables stay there, deleted, until the transaction ends: each
// call reads only its result's rows, through indexes that lead with the result, never the work
// tables in full nor the entries of the results before it.
TEST_P(ProductPlans, ACorrectedResultsVersionsReadOnlyItsOwnWorkRows)
{
    const QString plan = procedurePlan(QStringLiteral("KVP_I_UERGEBNIS_KORR"));
    EXPECT_EQ(FullScans(plan, {"KV_TMP_UERG_AWERT", "KV_TMP_UERGEBNIS"}), QStringList{}) << plan.toStdString();
    const std::pair<const char *, const char *> workTables[] = {{"KV_TMP_UERG_AWERT", "UERGEBNIS"}, {"KV_TMP_UERGEBNIS", "ID"}};
    for (const auto &[table, result] : workTables) {
        const TTableItem *t = p_->def.Table.Find(QLatin1String(table));
        ASSERT_NE(t, nullptr) << table;
        for (int i = 0; i < t->Indexes.Count(); ++i)
            EXPECT_EQ(t->Indexes[i]->FieldNames.section(QLatin1Char(';'), 0, 0), QLatin1String(result))
                << table << " (" << t->Indexes[i]->FieldNames.toStdString() << ")";
    }
}

// The definition holds the indexes, and a database made from it has them.
TEST_P(ProductPlans, TheDefinitionHoldsTheIndexesOfTheDailyJobs)
{
    const std::pair<const char *, const char *> indexes[] = {
        {"KV_UERGEBNIS", "LIEF_MOLK;PDATUM"}, {"KV_UERGEBNIS", "LIEF_MOLK;UERGEBNIS_MW"}, {"KV_BEW_PROBE", "UERGEBNIS"},
        {"KV_PROBE_AWERTE", "PROBE;ID"},      {"KV_PROBE_AWERTE", "BATCHPROBE;ID"},         {"KV_PROBE", "UERGEBNIS;ID"},
        {"KV_PROBE", "TOUR;PDATUM"},          {"KV_BATCHPROBE", "BATCHLAB;ID"},          {"KV_UERGEBNIS", "BARCODE;PDATUM"},
        {"KV_BRIEF_VERSAND", "LIEF_MOLK;ID"}, {"KV_BRIEF_VERSAND", "DRUCKJOB;ID"}, {"KV_VERARBJOB", "DATUM"},
        {"KV_BRIEF_VERSAND", "LIEF_MOLK;BRIEF_DATUM"}, {"KV_PROBE", "LIEF_MOLK;PDATUM"},
        {"KV_UERGEBNIS", "LIEF_MOLK;PDATUM;ID"}, {"KV_TOUR", "STATUS"}, {"KV_TOUR", "TWAGEN"}, {"KV_BATCHLAB", "STATUS"},
        {"KV_TOUR", "SPERRE"},                {"KV_BATCHLAB", "SPERRE"},
        // the copies of corrected rows: declared with the table they copy
        {"KV_LIEF_MOLK_AEND", "LIEF_MOLK;TRANS"},
        {"H$KV_UERGEBNIS", "ID;H$_ID"},       {"H$KV_UERG_AWERTE", "UERGEBNIS;H$_ID"}, {"H$KV_LIEF_MOLK", "MOLKEREI"}};
    for (const auto &[table, fields] : indexes) {
        const QString name = QLatin1String(table);
        QString sqlName;
        if (name.startsWith(QLatin1String("H$"))) {
            const TTableItem *t = p_->def.Table.Find(name.mid(2));
            ASSERT_NE(t, nullptr) << table;
            const QString key = t->HistoryIndexes.key(QLatin1String(fields));
            if (!key.isEmpty())
                sqlName = QStringLiteral("IDX_%1_%2").arg(name, key);
        } else {
            const TTableItem *t = p_->def.Table.Find(name);
            for (int i = 0; i < t->Indexes.Count(); ++i)
                if (t->Indexes[i]->FieldNames == QLatin1String(fields))
                    sqlName = t->Indexes[i]->GetSQLName();
        }
        ASSERT_FALSE(sqlName.isEmpty()) << table << " (" << fields << ")";
        kv::fb::Transaction tr(p_->db, "test", "tr");
        kv::fb::Statement q(p_->db, tr, QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$INDEX_SEGMENTS where RDB$INDEX_NAME = "
                                                       "'%1' order by RDB$FIELD_POSITION").arg(sqlName));
        q.execute();
        QStringList segments;
        while (q.next())
            segments << q.field(0).asString();
        EXPECT_EQ(segments.join(QLatin1Char(';')), QLatin1String(fields)) << sqlName.toStdString();
    }
}

// Nearly every result belongs to no mean: "UERGEBNIS_MW is null" must not be answered through an
// index that leads with UERGEBNIS_MW, which holds nearly the whole table under NULL.
TEST_P(ProductPlans, ResultsWithoutAMeanAreFoundByTheirMembership)
{
    const TTableItem *t = p_->def.Table.Find(QStringLiteral("KV_UERGEBNIS"));
    for (const char *sql : {"select U.ID from KV_UERGEBNIS U where U.LIEF_MOLK = ? and U.UERGEBNIS_MW is null",
                            "select U.ID from KV_UERGEBNIS U where U.LIEF_MOLK = ? and U.PDATUM >= ? and U.PDATUM < ? "
                            "and U.UERGEBNIS_MW is null"}) {
        kv::fb::Transaction tr(p_->db, "test", "tr");
        const QString plan = PlanOf(tr, QLatin1String(sql));
        for (int i = 0; i < t->Indexes.Count(); ++i)
            if (t->Indexes[i]->FieldNames.startsWith(QLatin1String("UERGEBNIS_MW"))) {
                EXPECT_FALSE(plan.contains(t->Indexes[i]->GetSQLName())) << sql << "\n" << plan.toStdString();
            }
        EXPECT_TRUE(plan.contains(QStringLiteral("IDX_KV_UERGEBNIS_LIEF_"))) << sql << "\n" << plan.toStdString();
    }
}

} // namespace

KV_FB_INSTANTIATE(ProductPlans);
