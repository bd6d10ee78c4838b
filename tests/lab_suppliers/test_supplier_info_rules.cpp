// The supplier information window's rules without the window: paging through a dairy's active
// suppliers and the result and sample statements of the month and of twelve months, on a real
// product database (embedded and server); the print slots, the rating's derived texts and the
// enable rules of the writing actions as tables.
#include "database/product_db.h"
#include "lab/suppliers/kvInfoLieferant.h"
#include "platform/fb/kv_fb_statement.h"
#include "support/kv_test.h"

#include <gtest/gtest.h>

using namespace kvtest;
using namespace kvInfoLieferant;

namespace {

// Every database case gets its own fresh product database, opened in the embedded or server mode
// that the test parameter names. The insert helpers fill it through p_, and the functions under
// test then read it over p_->db, so a case compares what they return with ids the helpers handed
// out. The order matters: a dairy must exist before a supplier is added to it, and the membership
// id that supplier returns is what result and rows expect. The table cases at the end call pure
// functions with literal arguments and need no database.
class SupplierInfoRules : public ::testing::TestWithParam<FbMode> {
protected:
    void SetUp() override
    {
        // This comes before any database object is created, so a run skipped here leaves fb_ and
        // p_ null, which the resets in TearDown accept.
        if (GetParam() == FbMode::Server) {
            KV_REQUIRE_SERVER_OR_SKIP();
        }
        fb_ = std::make_unique<FbDatabase>(GetParam());
        path_ = freshProductDatabase(*fb_, QStringLiteral("suppliers"));
        p_ = std::make_unique<ProductDb>(*fb_, path_);
        // A fatal assertion in SetUp keeps the test body from running on a database that did not
        // open.
        ASSERT_EQ(p_->open(), iboNone);
    }
    void TearDown() override
    {
        // p_ was built on *fb_, so it has to go first; the other order would leave it referring to
        // a destroyed object.
        p_.reset();
        fb_.reset();
    }
    // RDB$DATABASE holds exactly one row, so the generator advances by one per call and the new
    // value comes back. The name is pasted into the SQL text, so pass only literal generator
    // names.
    int gen(const char *g) { return p_->scalar(QStringLiteral("select gen_id(%1,1) from RDB$DATABASE").arg(QLatin1String(g))).toInt(); }
    int dairy(int nr)
    {
        // One id serves both the address row and the dairy row. It is returned, not the dairy
        // number nr.
        const int id = gen("KV_ID");
        p_->exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'M%2',0)").arg(id).arg(nr));
        p_->exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(%1,%2,1,'2016-01-01',0)").arg(id).arg(nr));
        return id;
    }
    // Returns the id of the KV_LIEF_MOLK row that joins supplier and dairy, not the supplier's own
    // id. An inactive membership gets AKTIV 0 and a leaving date; an active one has AKTIV 1 and
    // null there.
    int supplier(int dairyId, int lnr, bool active = true)
    {
        const int id = gen("KV_ID");
        p_->exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'L%2',0)").arg(id).arg(lnr));
        p_->exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(%1,'2016-01-01',%2,0)").arg(id).arg(dairyId));
        const int lm = gen("KV_LIEF_MOLK");
        p_->exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,ABMELDUNG,AKTIV,JOB) "
                                "values(%1,%2,%3,%4,'2016-01-01',%5,%6,0)")
                     .arg(lm).arg(dairyId).arg(id).arg(lnr)
                     .arg(active ? QStringLiteral("null") : QStringLiteral("'2017-12-31'")).arg(active ? 1 : 0));
        return lm;
    }
    // With mw left at 0, UERGEBNIS_MW is stored as null, so the row refers to no mean.
    void result(int lm, const QString &pdatum, int mw = 0)
    {
        const int id = gen("KV_UERGEBNIS");
        p_->exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,UERGEBNIS_MW,JOB) values(%1,%2,'%3',1,0,1000,%4,1)")
                     .arg(id).arg(lm).arg(pdatum).arg(mw > 0 ? QString::number(mw) : QStringLiteral("null")));
    }
    // The dates of the rows a statement gives for the membership and month.
    QStringList rows(const QString &sql, int lm, const QDate &month)
    {
        kv::fb::Transaction t(p_->db, "test", "t");
        kv::fb::Statement q(p_->db, t, sql);
        q.param(QStringLiteral("ID")).setInteger(lm);
        q.param(QStringLiteral("MON_ENDE")).setDate(MonthEnd(month));
        // The two statements differ in their lower bound: one names MON_ANF, the other
        // MON_VERLAUF. The SQL text decides which parameter is bound, while MON_ENDE is common to
        // both.
        if (sql.contains(QStringLiteral(":MON_ANF")))
            q.param(QStringLiteral("MON_ANF")).setDate(MonthStart(month));
        else
            q.param(QStringLiteral("MON_VERLAUF")).setDate(MonthVerlauf(month));
        q.execute();
        QStringList out;
        // Rows are kept in the order delivered, so comparing the lists also checks the sorting.
        while (q.next())
            out << q.field(QStringLiteral("PDATUM")).asDate().toString(QStringLiteral("yyyy-MM-dd"));
        return out;
    }
    std::unique_ptr<FbDatabase> fb_;
    QString path_;
    std::unique_ptr<ProductDb> p_;
};

TEST_P(SupplierInfoRules, PagingStaysWithinTheDairysActiveSuppliers)
{
    const int m = dairy(12), other = dairy(13);
    const int s10 = supplier(m, 10), s20 = supplier(m, 20), s25 = supplier(m, 25, false), s30 = supplier(m, 30);
    // Number 15 lies between 10 and 20, so a step that ignored the dairy would answer Previous
    // from 20 with this supplier instead of s10.
    supplier(other, 15);
    (void)s25;
    kv::fb::Transaction t(p_->db, "test", "t");
    struct Case {
        int number;
        TPaging step;
        // A membership id, or 0 when there is nothing further in that direction, as before 10 and
        // after 30.
        int expected;
    } cases[] = {
        {20, TPaging::First, s10},    {20, TPaging::Last, s30},     {20, TPaging::Next, s30}, // the inactive 25 is passed over
        {20, TPaging::Previous, s10}, {10, TPaging::Previous, 0},   {30, TPaging::Next, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(PagingTarget(p_->db, t, m, c.number, c.step), c.expected);
    }
    // The other dairy has a single supplier, so first and last must be the same membership; the
    // current number 0 belongs to no supplier.
    EXPECT_EQ(PagingTarget(p_->db, t, other, 0, TPaging::First), PagingTarget(p_->db, t, other, 0, TPaging::Last));
    (void)s20;
}

TEST_P(SupplierInfoRules, MonthAndHistoryStatementsNewestFirst)
{
    const int lm = supplier(dairy(14), 40);
    // The dates sit on the edges: 2016-02-29 is one day too early for the history and 2017-04-01
    // one day too late for March. They are inserted oldest first, the reverse of the expected
    // order.
    for (const char *d : {"2016-02-29", "2016-03-01", "2016-12-05", "2017-03-02", "2017-03-20", "2017-04-01"})
        result(lm, QString::fromLatin1(d));
    // A day in mid-month shows that the bounds come from the month: 2017-03-20 is found although
    // it is later than the 15th.
    const QDate march(2017, 3, 15);
    EXPECT_EQ(rows(UErgSQL(false), lm, march), QStringList({"2017-03-20", "2017-03-02"}));
    // twelve months back to the first of March 2016, the month itself included
    EXPECT_EQ(rows(UErgSQL(true), lm, march), QStringList({"2017-03-20", "2017-03-02", "2016-12-05", "2016-03-01"}));
    EXPECT_EQ(MonthVerlauf(march), QDate(2016, 3, 1));
    // 2016 is a leap year, so February ends on the 29th.
    EXPECT_EQ(MonthEnd(QDate(2016, 2, 3)), QDate(2016, 2, 29));
    // The sample statements are checked by their text only: the single month sorts ascending, the
    // history descending.
    EXPECT_TRUE(ProbeSQL(false).endsWith(QStringLiteral("order by PDATUM")));
    EXPECT_TRUE(ProbeSQL(true).endsWith(QStringLiteral("order by PDATUM desc")));
    EXPECT_TRUE(ProbeSQL(true).contains(QStringLiteral(":MON_VERLAUF")));
}

// The TEST_P cases get their FbMode values here; without an instantiation they would have no mode
// to run in.
KV_FB_INSTANTIATE(SupplierInfoRules);

TEST(SupplierInfoTables, PrintSlotsByPageAndTab)
{
    struct Case {
        TPage page;
        // On the rating page the slot is the tab plus one; on the results page tab 0 gives 4 and
        // tabs 1 and 3 give 5. The sample, letter and address rows expect 0.
        int tab, slot;
    } cases[] = {{TPage::UErgebnisse, 0, 4}, {TPage::UErgebnisse, 1, 5}, {TPage::UErgebnisse, 3, 5}, {TPage::Bewertung, 0, 1},
                 {TPage::Bewertung, 1, 2},   {TPage::Bewertung, 2, 3},   {TPage::Proben, 0, 0},      {TPage::Briefe, 0, 0},
                 {TPage::Adresse, 1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(PrintSlot(c.page, c.tab), c.slot) << int(c.page) << "/" << c.tab;
}

TEST(SupplierInfoTables, RatingTextsAndEnableRules)
{
    // An invalid QVariant plays the part of an empty database field in the calls below.
    const QVariant none;
    EXPECT_EQ(MonthBar(QDate(2017, 3, 1)), QStringLiteral("- März/2017 -"));
    // consumption quality only when one sample row rated the month
    EXPECT_EQ(KMilch(1, 1, 13), QVariant(1));
    EXPECT_EQ(KMilch(1, 1, 2), QVariant(0));
    // An invalid result is distinct from 0: it is expected when the first value is 2 or missing,
    // or when the other two are missing.
    EXPECT_FALSE(KMilch(2, 1, 1).isValid());
    EXPECT_FALSE(KMilch(none, 1, 1).isValid());
    EXPECT_FALSE(KMilch(1, none, none).isValid());
    const QHash<int, QString> texts{{14, QStringLiteral("Überschreiter nach Widerzulassung")}};
    EXPECT_EQ(NotifInfo(14, none, texts), QStringLiteral("ZZ:Überschreiter nach Widerzulassung / KZ:"));
    EXPECT_EQ(NotifInfo(none, 15, texts), QStringLiteral("ZZ: / KZ:15")); // a key without a text shows itself
    // With both keys missing the text is empty, without the bare ZZ and KZ labels.
    EXPECT_EQ(NotifInfo(none, none, texts), QString());
    // status reset: level 2 for the corrected and the imported rating, never for others
    struct Reset {
        int status, level;
        bool allowed;
    } resets[] = {{3, 2, true}, {4, 2, true}, {3, 1, false}, {4, 1, false}, {2, 2, false}, {1, 2, false}};
    for (const Reset &r : resets)
        EXPECT_EQ(StatusResetAllowed(r.status, r.level), r.allowed) << r.status << "/" << r.level;
    // the overrun's delivery block: shown for key 14, enabled with level 2 and no block yet
    EXPECT_TRUE(LieferSperreShown(14, none));
    // Key 14 counts in either position; 11 and 2 together do not show the block.
    EXPECT_TRUE(LieferSperreShown(none, 14));
    EXPECT_FALSE(LieferSperreShown(11, 2));
    EXPECT_TRUE(LieferSperreAllowed(2, false, 14, none));
    // Each of these two calls changes one argument of the allowed case: first the level drops to
    // 1, then a block already exists.
    EXPECT_FALSE(LieferSperreAllowed(1, false, 14, none));
    EXPECT_FALSE(LieferSperreAllowed(2, true, 14, none));
}

} // namespace
