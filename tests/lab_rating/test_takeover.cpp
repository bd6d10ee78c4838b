// The sample takeover and the notification status editor on a real product database.
#include "database/plan_of.h"
#include "foundation/kvException.h"
#include "lab/rating/kvBewStatus.h"
#include "lab/rating/kvProbenUebernahme.h"
#include "rating_db.h"

#include <QScopeGuard>

using namespace kvtest;

namespace {

// Drives sample takeovers against a product database and reads the outcome back by SQL. A takeover
// test builds a dairy, suppliers, tours or laboratory batches with samples and values, commits,
// and then works through TProbenUebernahme in a fixed order: FillList offers the entries,
// LockChosen reserves the chosen ones, TakeOver turns their samples into results and rated months.
// Afterwards the same object answers for its processing job, its ratings and its printable lists.
// The databases sit in shared(), one per parameter, so tests create their own dairies and look
// only at their own ids. The status editor kvBewStatus is tried on a month rated the same way.
class Takeover : public RatingTest {
protected:
    // Reads the choice list afresh on each call and keeps the entries whose Id is asked for, in
    // list order rather than in the order of ids. An id that the list does not offer is dropped
    // silently, so callers check the size or emptiness of what comes back.
    std::vector<TProbenUebernahme::TEntry> entries(TProbenUebernahme &t, std::initializer_list<int> ids)
    {
        std::vector<TProbenUebernahme::TEntry> out;
        for (const auto &e : t.FillList())
            if (std::find(ids.begin(), ids.end(), e.Id) != ids.end())
                out.push_back(e);
        return out;
    }
    // Counts by membership, not by tour, so results that a test stored before the takeover are
    // included.
    int results(int lm) { return val(QStringLiteral("select count(*) from KV_UERGEBNIS where LIEF_MOLK=%1").arg(lm)).toInt(); }
    Row tourRow(int id) { return one(QStringLiteral("select STATUS, SPERRE, VERARBJOB from KV_TOUR where ID=%1").arg(id)); }
    // Opens the same database file a second time, configured like the fixture's own connection.
    // Locks taken through it belong to a different connection, which lets one test play two
    // programs. The caller owns it and must keep it alive longer than any takeover object built on
    // it.
    std::unique_ptr<kv::fb::Database> secondAttachment()
    {
        auto db = std::make_unique<kv::fb::Database>();
        shared()[GetParam()].fb->configure(*db, shared()[GetParam()].path);
        db->open();
        return db;
    }
};

// Mixes samples that count with samples that must be passed over in one tour. Supplier a has three
// samples in two months, b has one sample without values, and two further samples must stay
// without a result.
TEST_P(Takeover, TourSamplesBecomeResultsAndRatedMonths)
{
    const int m = newDairy();
    const int a = newSupplier(m);
    const int b = newSupplier(m);
    const int t = tour(m, 2, 7);
    // The values hang on the sample id. Kind 5 is the cell count and kind 1 is fat; the 0 stands
    // where the batch tests pass a batch sample.
    const int s1 = sample(t, a, "2024-05-03 06:30");
    value(s1, 0, 5, 250);
    value(s1, 0, 1, 4.1);
    const int s2 = sample(t, a, "2024-05-20 06:30");     // same month: one rating
    value(s2, 0, 5, 350);
    const int s3 = sample(t, a, "2024-04-28 06:30");     // month before: a second rating
    value(s3, 0, 5, 300);
    const int quantity = sample(t, b, "2024-05-03 07:00"); // quantity alone: result, no rating
    const int placeholder = sample(t, 0, "2024-05-03 07:10"); // supplier 4
    value(placeholder, 0, 5, 100);
    const int marked = sample(t, b, "2024-05-03 07:20");
    value(marked, 0, 5, 100);
    // Marked with 8 in P_BKZ, this sample gets no result although it has a supplier and a cell
    // value. That is why supplier b ends with one result, not two.
    run(QStringLiteral("update KV_PROBE set P_BKZ=8 where ID=%1").arg(marked));
    commit();

    TProbenUebernahme take(p_->db, true, 1);
    const auto chosen = entries(take, {t});
    ASSERT_EQ(chosen.size(), 1u);
    // The entry's text is the tour number given to tour() above.
    EXPECT_EQ(chosen[0].Text, QStringLiteral("7"));
    take.LockChosen(chosen);
    EXPECT_TRUE(entries(take, {t}).empty()); // a locked tour leaves the list
    EXPECT_EQ(take.TakeOver({}, QDate(2025, 1, 1)), 0);
    commit();

    EXPECT_EQ(results(a), 3);
    EXPECT_EQ(results(b), 1);
    // Samples that were passed over keep a null UERGEBNIS, while a sample that was taken over
    // points to its result. The next check shows the second half for the sample without values.
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_PROBE where ID in (%1,%2) and UERGEBNIS is null").arg(placeholder).arg(marked)).toInt(), 2);
    EXPECT_FALSE(val(QStringLiteral("select UERGEBNIS from KV_PROBE where ID=%1").arg(quantity)).isNull());
    const Row tr = tourRow(t);
    // The finished tour moves from status 2 to 3, its lock is cleared and it carries the job
    // number of the takeover object.
    EXPECT_EQ(tr["STATUS"].toInt(), 3);
    EXPECT_TRUE(tr["SPERRE"].isNull());
    EXPECT_EQ(tr["VERARBJOB"].toInt(), take.VerarbJob());
    // Two ratings for four results: the samples of 3 and 20 May share the May rating, 28 April
    // brings the April one, and supplier b adds none.
    ASSERT_EQ(take.Bewertungen().size(), 2u);
    EXPECT_EQ(take.Molkereien().size(), 1u);
    EXPECT_TRUE(take.BewertungsFehler().isEmpty());
    EXPECT_EQ(bew(a, "2024-05-01")["MW_ZELLEN"].toInt(), 297); // geometric over 250, 350, 300: 297.2
    EXPECT_FALSE(bew(a, "2024-04-01").isEmpty());
    EXPECT_TRUE(bew(b, "2024-05-01").isEmpty());
    // Checks that the measured values were copied to the results unchanged: 250 + 350 + 300 = 900
    // over three rows of kind 5.
    const Row v = one(QStringLiteral("select count(*) as N, sum(WERT) as S from KV_UERG_AWERTE W join KV_UERGEBNIS U on U.ID=W.UERGEBNIS "
                                     "where U.LIEF_MOLK=%1 and W.ART=5").arg(a));
    EXPECT_EQ(v["N"].toInt(), 3);
    EXPECT_DOUBLE_EQ(v["S"].toDouble(), 900);
}

// A laboratory that measures lactose leaves the fat-free dry matter without mean kind: the
// takeover rates every supplier it touched, that kind unrated, the rest as when the kind has no
// rule row at all.
TEST_P(Takeover, AKindWithoutMeanKindLeavesItUnratedAndRatesEverySupplier)
{
    // Read before the loop changes the row, because the guard below needs the old values to write
    // it back.
    const Row rule = one(QStringLiteral("select * from KV_BLAND_MW where BLAND=900 and ART=4"));
    // Runs on every way out of the test, including an early return from a failed ASSERT. The rule
    // belongs to the shared database, so a missing or empty row would otherwise reach the tests
    // that follow.
    const auto restore = qScopeGuard([&] {
        run(QStringLiteral("update or insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) "
                           "values(%1,900,4,%2,%3,%4,0,0) matching(ID)")
                .arg(rule["ID"].toInt()).arg(rule["MW"].toInt()).arg(rule["ANZ_PROBEN"].toInt()).arg(rule["ANZ_MON"].toInt()));
        commit();
    });
    // The rating columns that must agree between the two passes. Each pass collects them as
    // name=value texts, first for a and then for b, which makes 2 · 12 = 24 entries to compare.
    const QStringList columns = {"MW_FETT", "MW_LAKT", "MW_FFT", "MW_ZELLEN", "MW_ZELLEN_A", "MW_KEIME", "GT_KLASSE",
                                 "BEZ_KLASSE", "ZZ_ABZUG", "N_ZZ", "N_KZ", "BEW_STATUS"};
    std::vector<QStringList> rated;
    // The first pass deletes the rule row. The second therefore inserts it again under its old ID,
    // this time with a null MW, so the outcome without a rule serves as the yardstick for the
    // outcome with an empty one.
    for (const char *change : {"delete from KV_BLAND_MW where ID=%1",
                               "update or insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) "
                               "values(%1,900,4,null,0,1,0,0) matching(ID)"}) {
        SCOPED_TRACE(change);
        run(QString::fromLatin1(change).arg(rule["ID"].toInt()));
        // Each pass gets a new dairy and new suppliers, so results of the first pass cannot enter
        // the means of the second.
        const int m = newDairy();
        const int a = newSupplier(m);
        const int b = newSupplier(m);
        const int t = tour(m, 2, 40);
        const int s1 = sample(t, a, "2024-05-03 06:30");
        value(s1, 0, 1, 4.1);
        value(s1, 0, 3, 4.8);
        value(s1, 0, 4, 8.7);
        value(s1, 0, 5, 250);
        const int s2 = sample(t, a, "2024-05-20 06:30");
        value(s2, 0, 4, 8.9);
        value(s2, 0, 5, 350);
        const int s3 = sample(t, b, "2024-05-04 06:40");
        value(s3, 0, 4, 9.0);
        value(s3, 0, 5, 150);
        commit();

        TProbenUebernahme take(p_->db, true, 1);
        take.LockChosen(entries(take, {t}));
        EXPECT_EQ(take.TakeOver({}, QDate(2025, 1, 1)), 0);
        commit();
        EXPECT_TRUE(take.BewertungsFehler().isEmpty()) << take.BewertungsFehler().join('\n').toStdString();
        EXPECT_EQ(take.Bewertungen().size(), 2u);
        QStringList both;
        for (const int lm : {a, b}) {
            const Row r = bew(lm, "2024-05-01");
            // An empty row would yield the same empty texts in both passes and the final
            // comparison would pass on nothing, so the row must exist first.
            ASSERT_FALSE(r.isEmpty()) << "every supplier is rated";
            for (const QString &c : columns)
                both << c + QLatin1Char('=') + r[c].toString();
        }
        rated.push_back(both);
        // fat 4.1 alone (no April sample to fill up with), lactose 4.8, cells (250 · 350)^(1/2) = 295.8
        const Row r = bew(a, "2024-05-01");
        EXPECT_DOUBLE_EQ(r["MW_FETT"].toDouble(), 4.1);
        EXPECT_DOUBLE_EQ(r["MW_LAKT"].toDouble(), 4.8);
        // Supplier a has two values of kind 4, 8.7 and 8.9, so the null comes from the missing
        // mean kind and not from missing samples.
        EXPECT_TRUE(r["MW_FFT"].isNull());
        EXPECT_EQ(r["MW_ZELLEN"].toInt(), 296);
        EXPECT_EQ(bew(b, "2024-05-01")["MW_ZELLEN"].toInt(), 150);
        EXPECT_TRUE(bew(b, "2024-05-01")["MW_FFT"].isNull());
    }
    ASSERT_EQ(rated.size(), 2u);
    EXPECT_EQ(rated[1], rated[0]) << "as without the rule";
}

// Every statement of the takeover of a tour (its list, lock, samples, results, the day's mean and
// the months rated again) finds its rows through an index that leads with the tour, sample,
// result or membership: none reads a table of samples, values, results or ratings in full, nor
// walks a whole index of one in its order. A first and a second sample of a day, the second
// after an earlier result of the month.
TEST_P(Takeover, NoStatementReadsTheHistoryInFull)
{
    const int m = newDairy();
    const int a = newSupplier(m);
    const int b = newSupplier(m);
    // Gives each supplier a different history. For a it is a result of the day before, for b one
    // of the same day at 06:00, so that b's sample of 17:30 is the second of its day.
    sampleResult(a, "2024-05-02", {{1, 4.0}, {5, 200}});
    sampleResult(b, "2024-05-03 06:00", {{5, 300}});
    const int t = tour(m, 2, 8);
    for (const auto &[lm, day] : {std::pair{a, "2024-05-03 06:30"}, std::pair{b, "2024-05-03 17:30"}}) {
        const int s = sample(t, lm, QLatin1String(day));
        value(s, 0, 1, 4.1);
        value(s, 0, 5, 250);
    }
    commit();
    // Created after the test data is committed, so the statements that build the data are not
    // among those judged.
    kv::fb::PlanRecorder recorder;
    TProbenUebernahme take(p_->db, true, 1);
    const auto chosen = entries(take, {t});
    ASSERT_EQ(chosen.size(), 1u);
    take.LockChosen(chosen);
    EXPECT_EQ(take.TakeOver({}, QDate(2025, 1, 1)), 0);
    commit();
    EXPECT_EQ(results(a), 2);
    EXPECT_TRUE(take.BewertungsFehler().isEmpty());
    const auto seen = recorder.entries();
    // Guards against an empty success: if the takeover skipped these statements, the plan checks
    // below would find nothing to object to and pass.
    for (const char *read : {"KVP_I_TOUR", "insert into KV_UERGEBNIS", "KV_BEWERTUNG"})
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const auto &e) { return e.sql.contains(QLatin1String(read)); }))
            << read << " was not run";
    // nor the tours that no connection locks, which are nearly all of them
    const QStringList found = HistoryReadsInFull(recorder, HistoryIndexes(p_->db)) + NullEntryLookups(recorder, HistoryIndexHeads(p_->db));
    // Two lists are joined here, full reads of the history and lookups of null index entries, so
    // both must be empty. On failure the offending entries are printed.
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// Plays two programs at once: the first holds the lock through its own connection while the second
// asks for the same tour through the fixture's.
TEST_P(Takeover, ATourLockedByAnotherConnectionIsRefused)
{
    const int m = newDairy();
    const int t = tour(m, 2, 31);
    value(sample(t, newSupplier(m), "2024-05-03 06:30"), 0, 5, 250);
    commit();

    // Declared outside the block so that it outlives the takeover object built on it. The end of
    // the block then destroys that object and its lock while the connection itself stays open.
    auto other = secondAttachment();
    {
        TProbenUebernahme first(*other, true, 1);
        first.LockChosen(entries(first, {t}));
        TProbenUebernahme second(p_->db, true, 1);
        // Built by hand, because a locked tour is no longer offered by the list. LockChosen goes
        // by the Id; the description only comes back in the message.
        TProbenUebernahme::TEntry e;
        e.Id = t;
        e.Description = QStringLiteral("31 (Molkerei x/ P-Datum y)");
        try {
            second.LockChosen({e});
            // FAIL returns from the test instead of throwing, so the catch below cannot swallow
            // it.
            FAIL() << "locked twice";
        } catch (const std::exception &ex) {
            EXPECT_EQ(QString::fromUtf8(ex.what()), QStringLiteral("Tour 31 (Molkerei x/ P-Datum y) wird schon übernommen!"));
        }
    } // the first gives its lock back
    TProbenUebernahme third(p_->db, true, 1);
    // The tour is offered again once the first object is gone, and the next line shows that it can
    // be locked as well.
    ASSERT_EQ(entries(third, {t}).size(), 1u);
    third.LockChosen(entries(third, {t}));
    // a connection that ends frees its locks
    other->close();
}

// Two programs read the choice list; the first takes a tour (a laboratory file) over. The second,
// on its stale list, is refused: one result per sample, the first's processing job kept.
TEST_P(Takeover, AStaleListTakesATourOrFileOverOnce)
{
    for (const bool tourMode : {true, false}) {
        SCOPED_TRACE(tourMode ? "tour" : "laboratory file");
        const int m = newDairy();
        const int lm = newSupplier(m);
        const int t = tour(m, 2, 80 + nextNumber() % 10);
        const int bc = barcode(QString::number(71000000 + nextNumber()));
        const int s = sample(t, lm, "2024-05-03 06:30", bc, 1);
        const int b = batch("2024-05-04", 8, QStringLiteral("Stale%1").arg(nextNumber()));
        // Ties one value to both the tour's sample and the batch's sample, which share the
        // barcode. The same measurement can thus be reached through the tour or through the
        // laboratory file.
        value(s, batchSample(b, bc, 1), 5, 250);
        commit();
        const int id = tourMode ? t : b;

        auto other = secondAttachment();
        TProbenUebernahme first(*other, tourMode, 1);
        TProbenUebernahme second(p_->db, tourMode, 1);
        // Read before the first program locks anything. The entry looks free to the second program
        // from here on, although it is finished by the time it tries to lock.
        const auto stale = entries(second, {id});
        ASSERT_EQ(stale.size(), 1u);
        first.LockChosen(entries(first, {id}));
        EXPECT_EQ(first.TakeOver({}, QDate(2025, 1, 1)), 0);
        commit();
        try {
            second.LockChosen(stale);
            FAIL() << "taken over twice";
        } catch (const EkvExceptionEingabe &ex) {
            // Only the input exception is caught, so an error of another kind fails the test. The
            // message starts with the word for the mode, followed by the description from the
            // stale entry.
            EXPECT_EQ(ex.message(), QStringLiteral("%1 %2 wird schon übernommen!")
                                        .arg(tourMode ? QStringLiteral("Tour") : QStringLiteral("Labordatei"), stale[0].Description));
        }
        commit();
        EXPECT_EQ(results(lm), 1);
        const Row r = one(QStringLiteral("select STATUS, SPERRE, VERARBJOB from %1 where ID=%2")
                              .arg(tourMode ? QStringLiteral("KV_TOUR") : QStringLiteral("KV_BATCHLAB")).arg(id));
        EXPECT_EQ(r["STATUS"].toInt(), tourMode ? 3 : 9);
        EXPECT_TRUE(r["SPERRE"].isNull());
        // The refused attempt must leave no trace: status and job are still those the first
        // takeover wrote.
        EXPECT_EQ(r["VERARBJOB"].toInt(), first.VerarbJob());
    }
}

// Two tours are taken over in one run and the insert for the second tour's supplier fails. The
// whole run must be undone, including whatever was already written for the good supplier.
TEST_P(Takeover, AFailureMidwayLeavesNoResultStatusOrLock)
{
    const int m = newDairy();
    const int good = newSupplier(m);
    const int bad = newSupplier(m);
    const int t1 = tour(m, 2, 41);
    value(sample(t1, good, "2024-05-03 06:30"), 0, 5, 250);
    const int t2 = tour(m, 2, 42);
    value(sample(t2, bad, "2024-05-03 06:30"), 0, 5, 250);
    commit();
    // Makes the database itself raise an error, and only for results of the bad supplier, so that
    // inserts for the good one can succeed within the same run.
    p_->exec(QStringLiteral("create trigger TEST_FAIL_UERG for KV_UERGEBNIS before insert as begin "
                            "if (new.LIEF_MOLK = %1) then exception KV_ERROR_SPERRE_TOUR; end").arg(bad));
    {
        TProbenUebernahme take(p_->db, true, 1);
        take.LockChosen(entries(take, {t1, t2}));
        EXPECT_THROW(take.TakeOver({}, QDate(2025, 1, 1)), std::exception);
        commit();
        for (int t : {t1, t2}) {
            const Row r = tourRow(t);
            // Status 2 is what the tours were created with, so neither was left half finished.
            EXPECT_EQ(r["STATUS"].toInt(), 2);
            EXPECT_TRUE(r["SPERRE"].isNull());
        }
        EXPECT_EQ(results(good), 0);
        // With status and lock back as before, the same object offers both tours again and they
        // can be taken over later.
        EXPECT_EQ(entries(take, {t1, t2}).size(), 2u);
    }
    p_->exec(QStringLiteral("drop trigger TEST_FAIL_UERG"));
}

// Follows a month from automatic rating through a manual correction to a second automatic rating,
// then tries the editor's two refusals.
TEST_P(Takeover, CorrectedStatesAreKeptByLaterRuns)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    sampleResult(lm, "2024-05-03", {{5, 300}});
    commit();
    rate(0, lm, 1, QDate(2024, 5, 1));
    EXPECT_EQ(bew(lm, "2024-05-01")["N_ZZ"].toInt(), 1);

    kvBewStatus::TSperrCache cache;
    // Any day of the month will do: 9 May finds the rating stored under 1 May.
    kvBewStatus::TRow row = kvBewStatus::Load(*tr_, lm, QDate(2024, 5, 9));
    // Raises only the cell level to 11 and passes the germ level back as loaded.
    kvBewStatus::Save(*tr_, row, 11, row.NKZ, 1, cache);
    commit();
    // 32 is 1 << 5, the bit for cells. The germ bit is absent because that level was not changed.
    EXPECT_EQ(one(QStringLiteral("select PART, SPERRE from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(lm))["PART"].toInt(), 32);
    EXPECT_EQ(bew(lm, "2024-05-01")["BEW_STATUS"].toInt(), 3);
    // The rating alone gave level 1 from these samples. That 11 survives the second run shows that
    // a month with status 3 keeps its corrected levels.
    rate(0, lm, 1, QDate(2024, 5, 1));
    EXPECT_EQ(bew(lm, "2024-05-01")["N_ZZ"].toInt(), 11);
    EXPECT_EQ(bew(lm, "2024-05-01")["BEW_STATUS"].toInt(), 3);

    // no rating, and a month without stop date
    try {
        kvBewStatus::Load(*tr_, lm, QDate(2024, 7, 1));
        FAIL();
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Für diese Auswahl existiert keine Bewertung!");
    }
    const int march = rating(lm, "2024-03-01", 1, "N_ZZ", "1");
    (void)march;
    // Loading succeeds because the March rating exists. Only saving level 11 needs the stop date
    // of the month, and that is missing.
    kvBewStatus::TRow r3 = kvBewStatus::Load(*tr_, lm, QDate(2024, 3, 1));
    try {
        kvBewStatus::Save(*tr_, r3, 11, 1, 1, cache);
        FAIL();
    } catch (const std::exception &e) {
        // Compares the beginning only, since more text follows the line break.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Für Bewertungsmonat 03/24 fehlt im Liefersperrplan das Sperrdatum!\n")))
            << e.what();
    }
    // Read from the database and not from r3, to show that the refused save left the stored status
    // at 1.
    EXPECT_EQ(val(QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where ID=%1").arg(r3.Id)).toInt(), 1);
}

// The cells come from one laboratory file and the fat from another, both for the same barcode.
// Handled file by file, the sample could end up with two results.
TEST_P(Takeover, TwoBatchesOfOneTourSampleGiveOneResult)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    const int t = tour(m, 2, 51);
    const int bc = barcode(QString::number(70000000 + nextNumber()));
    const int s = sample(t, lm, "2024-05-03 06:30", bc, 1);
    const int b1 = batch("2024-05-04", 8, QStringLiteral("Zellen"));
    const int b2 = batch("2024-05-04", 8, QStringLiteral("Fett"));
    const int bp1 = batchSample(b1, bc, 1);
    const int bp2 = batchSample(b2, bc, 1);
    value(s, bp1, 5, 250);
    value(s, bp2, 1, 4.1);
    commit();

    TProbenUebernahme take(p_->db, false, 1);
    const auto chosen = entries(take, {b1, b2});
    ASSERT_EQ(chosen.size(), 2u);
    take.LockChosen(chosen);
    take.TakeOver({}, QDate(2025, 1, 1));
    commit();
    EXPECT_EQ(results(lm), 1);
    // A null link would turn into 0 here, which is why the next check asks for more than 0.
    const int u = val(QStringLiteral("select UERGEBNIS from KV_PROBE where ID=%1").arg(s)).toInt();
    EXPECT_GT(u, 0);
    for (int b : {b1, b2})
        EXPECT_EQ(val(QStringLiteral("select STATUS from KV_BATCHLAB where ID=%1").arg(b)).toInt(), 9);
    EXPECT_FALSE(bew(lm, "2024-05-01").isEmpty());
}

// The laboratory's ADIS provision marks the suppliers that asked for it, for rated months only.
TEST_P(Takeover, AdisProvisionMarksRatedSuppliersThatAskedForIt)
{
    struct Case {
        const char *name;
        int laborAdis, supplierAdis;
        bool rateable;
        int expected;
    };
    const Case cases[] = {
        {"laboratory and supplier", 1, 1, true, 1},
        {"supplier without provision", 1, 0, true, 0},
        {"quantity alone: no rating", 1, 1, false, 0},
        {"laboratory without provision", 0, 1, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int m = newDairy();
        const int lm = newSupplier(m);
        const int lieferant = val(QStringLiteral("select LIEFERANT from KV_LIEF_MOLK where ID=%1").arg(lm)).toInt();
        // The active mark is cleared first, so a 1 found at the end was set by the takeover.
        run(QStringLiteral("update KV_LIEFERANT set ADIS_BEREITST=%1, ADIS_BEREITST_AKTIV=0 where ID=%2").arg(c.supplierAdis).arg(lieferant));
        run(QStringLiteral("update KV_LABOR set ADIS_BEREITST=%1 where ID=1").arg(c.laborAdis));
        const int t = tour(m, 2, 60 + nextNumber() % 100);
        const int s = sample(t, lm, "2024-05-03 06:30");
        // Without a value the sample still becomes a result, as the count below confirms, but no
        // month is rated and so no mark may appear.
        if (c.rateable)
            value(s, 0, 5, 250);
        commit();
        TProbenUebernahme take(p_->db, true, 1);
        take.LockChosen(entries(take, {t}));
        take.TakeOver({}, QDate(2025, 1, 1));
        commit();
        EXPECT_EQ(results(lm), 1);
        EXPECT_EQ(val(QStringLiteral("select ADIS_BEREITST_AKTIV from KV_LIEFERANT where ID=%1").arg(lieferant)).toInt(), c.expected);
    }
    // The laboratory row is shared with other tests, so the provision is switched off again at the
    // end.
    run(QStringLiteral("update KV_LABOR set ADIS_BEREITST=0 where ID=1"));
    commit();
}

// The lists of a processing job: one print per dairy in number order, the weighted means only
// for dairies that have some, the print job recorded on the job's tours, the stored choice.
TEST_P(Takeover, ListsOfTheProcessingJobPerDairy)
{
    const int m1 = newDairy();
    const int m2 = newDairy();
    const int a = newSupplier(m1);
    const int b = newSupplier(m2);
    const int t1 = tour(m2, 2, 71); // the later dairy first: the lists still go in number order
    value(sample(t1, b, "2024-05-03 06:30"), 0, 5, 250);
    const int t2 = tour(m1, 2, 72);
    value(sample(t2, a, "2024-05-04 06:30"), 0, 5, 300);
    commit();

    TProbenUebernahme take(p_->db, true, 1);
    EXPECT_EQ(take.ListId(false), 5);
    EXPECT_EQ(take.ListId(true), 8);
    take.LockChosen(entries(take, {t1, t2}));
    take.TakeOver({}, QDate(2025, 1, 1));
    commit();
    const int job = take.VerarbJob();
    // File names carry the dairy number padded to four digits: 77 becomes 0077.
    const QString n1 = QStringLiteral("%1").arg(val(QStringLiteral("select NUMMER from KV_MOLKEREI where ID=%1").arg(m1)).toInt(), 4, 10, QLatin1Char('0'));
    const QString n2 = QStringLiteral("%1").arg(val(QStringLiteral("select NUMMER from KV_MOLKEREI where ID=%1").arg(m2)).toInt(), 4, 10, QLatin1Char('0'));
    const QString list5 = val(QStringLiteral("select NAME from KV_LISTE where ID=5")).toString();
    const QString list8 = val(QStringLiteral("select NAME from KV_LISTE where ID=8")).toString();
    const QDate day(2025, 2, 3);

    auto calls = take.PrintCalls(5, false, day);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Adresse, m1);
    // The name is built from list, dairy, day and job. For dairy 77, 3 February 2025 and job 12 it
    // would be the list's name followed by _0077_250203_12.
    EXPECT_EQ(calls[0].Name, QStringLiteral("%1_%2_250203_%3").arg(list5, n1).arg(job));
    EXPECT_EQ(calls[1].Adresse, m2);
    // With true as second argument one call is enough, even though two dairies have lists.
    EXPECT_EQ(take.PrintCalls(5, true, day).size(), 1u);
    // no weighted mean in the job: none printed, but the layout opens with the first dairy
    EXPECT_TRUE(take.PrintCalls(8, false, day).empty());
    calls = take.PrintCalls(8, true, day);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Adresse, m1);
    EXPECT_EQ(calls[0].Name, QStringLiteral("%1_%2_250203_%3").arg(list8, n1).arg(job));

    // a weighted mean of the second dairy's result: computed once per job
    TProbenUebernahme again(p_->db, true, 1);
    const int u = val(QStringLiteral("select UERGEBNIS from KV_PROBE where TOUR=%1").arg(t1)).toInt();
    const int mean = result(b, "2024-05-01", 0);
    run(QStringLiteral("update KV_UERGEBNIS set UERGEBNIS_MW=%1 where ID=%2").arg(mean).arg(u));
    commit();
    // The mean was linked only after the list 8 calls above had worked out the dairies of this
    // job, and that answer is kept. Showing a mean therefore takes a new job, which is what the
    // second object is for.
    EXPECT_TRUE(take.WeightedMeanDairies().empty());
    const int t3 = tour(m2, 2, 73);
    value(sample(t3, b, "2024-05-05 06:30"), 0, 5, 250);
    commit();
    again.LockChosen(entries(again, {t3}));
    again.TakeOver({}, QDate(2025, 1, 1));
    commit();
    const int u3 = val(QStringLiteral("select UERGEBNIS from KV_PROBE where TOUR=%1").arg(t3)).toInt();
    // Must come before the first list 8 call on this object, for the same reason.
    run(QStringLiteral("update KV_UERGEBNIS set UERGEBNIS_MW=%1 where ID=%2").arg(mean).arg(u3));
    commit();
    calls = again.PrintCalls(8, false, day);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Adresse, m2);

    // the print job goes on every tour of the processing job
    const int printJob = take.RecordPrintJob();
    EXPECT_GT(printJob, 0);
    commit();
    for (int t : {t1, t2})
        EXPECT_EQ(val(QStringLiteral("select DRUCKJOB from KV_TOUR where ID=%1").arg(t)).toInt(), printJob);
    // This tour belongs to the other object's job, so the print job of the first must not reach
    // it.
    EXPECT_TRUE(val(QStringLiteral("select DRUCKJOB from KV_TOUR where ID=%1").arg(t3)).isNull());

    const auto stored = take.LoadListChoice();
    take.StoreListChoice(3, 1);
    commit();
    EXPECT_EQ(take.LoadListChoice(), std::make_pair(3, 1));
    take.StoreListChoice(stored.first, stored.second);
}

// TEST_P bodies run only through an instantiation, once per parameter value. The parameter also
// picks the entry in shared(), so the suite repeats on each database it covers.
KV_FB_INSTANTIATE(Takeover);

} // namespace
