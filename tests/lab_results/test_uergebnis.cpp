// Saving, deleting and group-correcting examination results, with their history and ratings.
#include "results_db.h"

#include "foundation/kvException.h"
#include "lab/results/kvUErgGruppe.h"
#include "lab/results/kvUErgebnis.h"

#include <QDateTime>

using namespace kvtest;
using kvUErgebnis::TUErgDaten;

namespace {

// Exercises saving, loading, checking and deleting of single examination results and the
// correction of a whole tour, and reads the outcome back by SQL. The single-result tests pass one
// TUErgDaten buffer through Speichern, Laden and ChangeMask on the fixture's transaction tr_, then
// count rows in the main and H$ history tables. The group tests build a tour with two results,
// load it into a TUErgGruppe, change its Kopf or Zeilen and save. The group gets the database and
// not tr_, so the setup is committed before it loads.
const QDateTime kNow(QDate(2024, 4, 2), QTime(9, 30));

class UErgebnis : public ResultsTest {
protected:
    // Compares well as an exact number because each test creates its own results, so history of
    // other tests in the shared database does not count here.
    int hist(int u) { return val(QStringLiteral("select count(*) from H$KV_UERGEBNIS where ID=%1").arg(u)).toInt(); }
    int histW(int u, int art)
    {
        return val(QStringLiteral("select count(*) from H$KV_UERG_AWERTE where UERGEBNIS=%1 and ART=%2").arg(u).arg(art)).toInt();
    }
    // The ID shows whether a save updated a value row in place: a row deleted and inserted again
    // would come back with another ID.
    int valueId(int u, int art)
    {
        return val(QStringLiteral("select ID from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=%2").arg(u).arg(art)).toInt();
    }
    // Bit n stands for value kind n, the same number that indexes Werte and fills the ART column.
    // Kinds 1, 2, 5 and 9 give 2 + 4 + 32 + 512 = 550.
    static constexpr qint64 kKinds = (1 << 1) | (1 << 2) | (1 << 5) | (1 << 9);
};

TEST_P(UErgebnis, SaveKeepsIdsDeletesClearedValuesAndHistorises)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    TUErgDaten d;
    d.LIEF_MOLK = lm;
    d.PDATUM = QDate(2024, 3, 10);
    d.PZEIT = QTime(6, 15);
    d.UDATUM = QDate(2024, 3, 11);
    d.P_BKZ = 1;
    d.P_BGR = 1;
    d.MMENGE = 1200;
    d.Werte[1].Wert = 4.12;
    d.Werte[2].Wert = 3.4;
    d.Werte[5].Wert = 250;
    // Kind 5 gets a mark of its own while kinds 1 and 2 leave theirs empty, so the reload below
    // can tell a kept mark from one filled in from P_BKZ.
    d.Werte[5].BKZ = 7;
    // Speichern writes the new ID back into d. The second save depends on that: with the ID set it
    // updates the row.
    const int id = kvUErgebnis::Speichern(*tr_, d, 0, 3, kNow);
    ASSERT_TRUE(d.ID.has_value()) << "a new result keeps its ID";
    EXPECT_EQ(*d.ID, id);
    EXPECT_EQ(hist(id), 0);
    // a second save of the same buffer updates, it does not insert again
    kvUErgebnis::Speichern(*tr_, d, 0, 3, kNow);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_UERGEBNIS where LIEF_MOLK=%1").arg(lm)).toInt(), 1);

    TUErgDaten loaded = kvUErgebnis::Laden(*tr_, id);
    EXPECT_EQ(loaded.PDATUM, d.PDATUM);
    EXPECT_EQ(loaded.PZEIT, QTime(6, 15));
    EXPECT_DOUBLE_EQ(loaded.Werte[1].Wert.value_or(0), 4.12);
    EXPECT_EQ(loaded.Werte[5].BKZ, 7);
    EXPECT_EQ(loaded.Werte[1].BKZ, 1) << "an empty mark is stored as the sample's";
    // Taken before the next save, so that the IDs can be compared after it.
    const int fett = valueId(id, 1), zellen = valueId(id, 5);

    // one cleared value deletes that row, the others keep their IDs
    TUErgDaten now = loaded;
    // A default-constructed entry has no value, and saving it removes the stored row.
    now.Werte[2] = {};
    now.Werte[1].Wert = 4.2;
    // The mask is the difference between the edited buffer and the loaded one. Kind 2 was cleared
    // and kind 1 went from 4.12 to 4.2, which gives 4 + 2 = 6; kind 5 is unchanged and its bit
    // stays off.
    const qint64 mask = kvUErgebnis::ChangeMask(now, loaded, kKinds);
    EXPECT_EQ(mask, (1 << 1) | (1 << 2));
    kvUErgebnis::Speichern(*tr_, now, mask, 3, kNow);
    EXPECT_EQ(valueId(id, 1), fett);
    EXPECT_EQ(valueId(id, 5), zellen);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=2").arg(id)).toInt(), 0);
    // One save adds one history row for the result and one for each kind in the mask, so kind 5
    // has none yet.
    EXPECT_EQ(hist(id), 1);
    EXPECT_EQ(histW(id, 1), 1);
    EXPECT_EQ(histW(id, 2), 1);
    EXPECT_EQ(histW(id, 5), 0);

    // a new examination date historises every kind of the dairy
    loaded = kvUErgebnis::Laden(*tr_, id);
    now = loaded;
    now.UDATUM = QDate(2024, 3, 12);
    // A changed header date touches each kind, so the mask is the full 550 although no value
    // differs. It even holds kind 9, for which this result has no row.
    EXPECT_EQ(kvUErgebnis::ChangeMask(now, loaded, kKinds), kKinds);
    kvUErgebnis::Speichern(*tr_, now, kKinds, 3, kNow);
    // Kind 1 has now been historised twice, by the value change and by the date change; kind 5
    // only by the date change.
    EXPECT_EQ(histW(id, 1), 2);
    EXPECT_EQ(histW(id, 5), 1);
    EXPECT_EQ(kvUErgebnis::Laden(*tr_, id).UDATUM, QDate(2024, 3, 12));

    // no values: every value row goes
    now = kvUErgebnis::Laden(*tr_, id);
    for (auto &w : now.Werte)
        w = {};
    // The mask is 0 here and the rows still go: deletion follows from the empty entries in the
    // buffer, not from the mask.
    kvUErgebnis::Speichern(*tr_, now, 0, 3, kNow);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_UERG_AWERTE where UERGEBNIS=%1").arg(id)).toInt(), 0);
    kvUErgebnis::Loeschen(*tr_, id);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_UERGEBNIS where ID=%1").arg(id)).toInt(), 0);
}

TEST_P(UErgebnis, ChecksBeforeKeeping)
{
    TUErgDaten d;
    d.PDATUM = QDate(2024, 4, 1);
    d.UDATUM = QDate(2024, 4, 2);
    // p and u are the two dates to check, msg the expected text. A null msg means that the dates
    // must be accepted.
    struct Case {
        QDate p, u;
        const char *msg;
    } cases[] = {
        {QDate(2024, 4, 1), QDate(2024, 4, 2), "P-Datum muss im Zeitraum vom 01.03.24 - 31.03.24 liegen!"},
        {QDate(2024, 2, 29), QDate(2024, 3, 2), "P-Datum muss im Zeitraum vom 01.03.24 - 31.03.24 liegen!"},
        {QDate(2024, 3, 5), QDate(2024, 3, 4), "P-Datum muss <= U-Datum sein!"},
        {QDate(), QDate(2024, 3, 4), "Feld \"P-Datum\" muss einen Wert enthalten!"},
        {QDate(2024, 3, 31), QDate(2024, 3, 31), nullptr},
    };
    // The reference date March 15 stands for its whole month, so P-Datum may run from March 1 to
    // 31. April 1 and February 29 fall just outside on either side, and March 31 for both dates
    // passes, which shows that the last day and equal dates are allowed.
    for (const Case &c : cases) {
        d.PDATUM = c.p;
        d.UDATUM = c.u;
        // Declared inside the loop so that the text of one case cannot carry over into the next;
        // without an exception it stays empty.
        QString msg;
        try {
            kvUErgebnis::CheckDaten(d, QDate(2024, 3, 15));
        } catch (const EkvExceptionEingabe &e) {
            msg = e.message();
        }
        EXPECT_EQ(msg, c.msg ? QString::fromUtf8(c.msg) : QString());
    }
}

TEST_P(UErgebnis, ASampleOnTheStopDayIsMarkedTen)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    // The stop begins on March 20. The sample dates below lie one day before it and on the day
    // itself, to fix that the first day already counts.
    run(QStringLiteral("insert into KV_LIEF_SPERRE(ID,LIEF_MOLK,BEW_MONAT,PART,SPERRE,JOB) values(gen_id(KV_LIEF_SPERRE,1),%1,'2024-03-01',32,'2024-03-20',0)").arg(lm));
    TUErgDaten d;
    d.LIEF_MOLK = lm;
    d.PDATUM = QDate(2024, 3, 19);
    EXPECT_FALSE(kvUErgebnis::CheckLiefersperre(*tr_, d));
    EXPECT_EQ(d.P_BKZ, 1);
    d.PDATUM = QDate(2024, 3, 20);
    // Besides returning true, the check changes the buffer: P_BKZ goes from 1 to 10.
    EXPECT_TRUE(kvUErgebnis::CheckLiefersperre(*tr_, d));
    EXPECT_EQ(d.P_BKZ, 10);
    EXPECT_EQ(kvUErgebnis::LiefersperreText(), QStringLiteral("Probe ist ungültig! Lieferant hat während der Liefersperre geliefert."));
}

TEST_P(UErgebnis, AFailingSaveWritesNothing)
{
    const int m = newDairy();
    const int lm = newSupplier(m);
    const int u = result(lm, QStringLiteral("2024-03-04 06:00"), 1000);
    rvalue(u, 1, 4.0);
    // Without this commit the rollback below would also remove the result and its value 4.0.
    commit();
    TUErgDaten d = kvUErgebnis::Laden(*tr_, u);
    const TUErgDaten loaded = d;
    d.Werte[1].Wert = 4.5;
    d.LIEF_MOLK = 999999999; // no such membership: the row cannot be written
    EXPECT_THROW(kvUErgebnis::Speichern(*tr_, d, kvUErgebnis::ChangeMask(d, loaded, 2 | 1), 3, kNow), std::exception);
    // Discards whatever the failed save had written; the new transaction is needed for the reads
    // that follow.
    tr_->rollback();
    tr_->start();
    EXPECT_EQ(hist(u), 0);
    EXPECT_DOUBLE_EQ(val(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=1").arg(u)).toDouble(), 4.0);
}

class UErgGruppe : public UErgebnis {
protected:
    // a tour with two results of one membership: March 10 and March 20
    void build()
    {
        // The members are 0 until build() has run, so each test calls it first.
        m_ = newDairy();
        lm_ = newSupplier(m_);
        tour_ = tour(m_);
        u1_ = result(lm_, QStringLiteral("2024-03-10 06:15"), 1000);
        u2_ = result(lm_, QStringLiteral("2024-03-20 06:15"), 1000);
        sample(tour_, lm_, QStringLiteral("2024-03-10 06:15"), 0, 1);
        sample(tour_, lm_, QStringLiteral("2024-03-20 06:15"), 0, 2);
        // Ties each sample to its result through PNR_TW, the 1 and 2 given to sample() as last
        // argument.
        run(QStringLiteral("update KV_PROBE set UERGEBNIS=%1 where TOUR=%2 and PNR_TW=1").arg(u1_).arg(tour_));
        run(QStringLiteral("update KV_PROBE set UERGEBNIS=%1 where TOUR=%2 and PNR_TW=2").arg(u2_).arg(tour_));
        rvalue(u1_, 1, 4.0);
        // Only the first result gets a kind 9 value. The tests in mode 5 rely on this: row 0
        // starts with a stored 0, row 1 with nothing.
        rvalue(u1_, 9, 0);
        rvalue(u2_, 1, 4.1);
        commit();
    }
    int bewStatus(const QString &month)
    {
        return val(QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where LIEF_MOLK=%1 and BDATUM='%2'").arg(lm_).arg(month)).toInt();
    }
    int m_ = 0, lm_ = 0, tour_ = 0, u1_ = 0, u2_ = 0;
};

TEST_P(UErgGruppe, NewDateAloneDropsTheTimeAndRatesBothMonths)
{
    build();
    TUErgGruppe g(p_->db, 3);
    ASSERT_TRUE(g.SetMode(1));
    // SetMode answers true only when the mode really changes, so the repeated call gives false.
    EXPECT_FALSE(g.SetMode(1));
    EXPECT_EQ(g.Caption(), QStringLiteral("Tour - Korrektur"));
    g.Laden(tour_);
    ASSERT_EQ(g.Zeilen.size(), 2u);
    EXPECT_EQ(g.Zeilen[0].ID, u1_);
    EXPECT_TRUE(g.Zeilen[0].Aktiv);
    // Only active rows are corrected. That is why the second result has no history entry
    // afterwards.
    g.Zeilen[1].Aktiv = false;
    g.Kopf.UDATUM = QDate(2024, 4, 2);
    g.Kopf.PDATUM_NEU = QDate(2024, 4, 1);
    EXPECT_EQ(g.Speichern(kNow), QString());
    commit();
    // The sample was taken at 06:15; a new date without a time sets it to midnight.
    EXPECT_EQ(val(QStringLiteral("select PDATUM from KV_UERGEBNIS where ID=%1").arg(u1_)).toDateTime(), QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    EXPECT_EQ(val(QStringLiteral("select P_BKZ from KV_UERGEBNIS where ID=%1").arg(u1_)).toInt(), 1);
    EXPECT_EQ(hist(u1_), 1);
    EXPECT_EQ(hist(u2_), 0);
    // The sample leaves March and arrives in April, so the ratings of both months have to be
    // worked out.
    EXPECT_EQ(bewStatus(QStringLiteral("2024-03-01")), 1);
    EXPECT_EQ(bewStatus(QStringLiteral("2024-04-01")), 1);
}

TEST_P(UErgGruppe, ResetPutsOneOnEveryValueAndChecksItsInput)
{
    build();
    TUErgGruppe g(p_->db, 3);
    g.SetMode(1);
    g.Laden(tour_);
    // Turns the exception of Pruefen into its text, so that an empty string means the input was
    // accepted.
    auto error = [&] {
        try {
            g.Pruefen();
        } catch (const EkvExceptionEingabe &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(error(), QStringLiteral("Korrekturparameter sind unvollständig!"));
    g.Kopf.UDATUM = QDate(2024, 3, 30);
    g.Kopf.PDATUM_NEU = QDate(2024, 3, 10);
    // March 10 to March 30 is 20 days, which is too long; the one day between the dates in the
    // test above passes.
    EXPECT_EQ(error(), QStringLiteral("Die max. Probelaufzeit, Diff. P-Datum - U-Datum, ist überschritten."));
    g.Kopf.PDATUM_NEU = QDate();
    // Setting the new mark to 1 also fills BGR_NEU with 1, and this makes the parameters complete
    // without a new sample date.
    g.SetBkzNeu(1);
    EXPECT_EQ(g.Kopf.BGR_NEU, 1);
    EXPECT_EQ(error(), QString());
    // Puts other marks on the stored values first, as otherwise the count below would not show
    // that the save reset them.
    run(QStringLiteral("update KV_UERG_AWERTE set BKZ=7, BGR=3 where UERGEBNIS in (%1,%2)").arg(u1_).arg(u2_));
    commit();
    EXPECT_EQ(g.Speichern(kNow), QString());
    commit();
    // Three values in total: kinds 1 and 9 of the first result and kind 1 of the second.
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_UERG_AWERTE where UERGEBNIS in (%1,%2) and BKZ=1 and BGR=1").arg(u1_).arg(u2_)).toInt(), 3);
    EXPECT_EQ(histW(u1_, 1), 1);
    EXPECT_EQ(histW(u1_, 9), 1);
    for (auto &z : g.Zeilen)
        z.Aktiv = false;
    EXPECT_EQ(error(), QStringLiteral("Es wurden kein U-Ergebnis ausgewählt!"));
}

TEST_P(UErgGruppe, ValueEntryMarksAndClearing)
{
    build();
    TUErgGruppe g(p_->db, 3);
    ASSERT_TRUE(g.SetMode(5));
    EXPECT_EQ(g.Caption(), QStringLiteral("Tour - Erfassung Hemmstoff"));
    g.Laden(tour_);
    ASSERT_EQ(g.Zeilen.size(), 2u);
    EXPECT_EQ(g.Zeilen[0].Wert, 0);
    // Row 1 had no value, so entering one is a change and activates it, while row 0 stays
    // inactive.
    g.SetWert(g.Zeilen[1], 1); // positive
    EXPECT_EQ(g.Zeilen[1].BKZ, 2);
    EXPECT_EQ(g.Zeilen[1].BGR, 1);
    EXPECT_TRUE(g.Zeilen[1].Aktiv);
    EXPECT_FALSE(g.Zeilen[0].Aktiv);
    // The first argument lists row indexes. Both rows have a value at this point, so the call
    // succeeds.
    EXPECT_NO_THROW(g.SetKZ({0, 1}, 7, 2));
    EXPECT_TRUE(g.Zeilen[0].Aktiv) << "same value, new mark";
    g.SetWert(g.Zeilen[1], std::nullopt);
    EXPECT_FALSE(g.Zeilen[1].Aktiv) << "nothing stored, nothing entered";
    // Row 1 is empty again and cannot take a mark, hence the exception. The call is not all or
    // nothing: row 0 has already received its 6.
    EXPECT_THROW(g.SetKZ({0, 1}, 6, 2), EkvExceptionEingabe);
    EXPECT_EQ(g.Zeilen[0].BKZ, 6) << "the rows with a value keep their new mark";
}

TEST_P(UErgGruppe, ClearingAStoredInhibitorRatesTheMonth)
{
    build();
    TUErgGruppe g(p_->db, 3);
    g.SetMode(5);
    g.Laden(tour_);
    // Going from a stored 0 to no value is a change too: 0 is a finding, not an empty field.
    g.SetWert(g.Zeilen[0], std::nullopt); // the stored negative finding goes
    EXPECT_TRUE(g.Zeilen[0].Aktiv);
    EXPECT_EQ(g.Speichern(kNow), QString());
    commit();
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=9").arg(u1_)).toInt(), 0);
    EXPECT_EQ(bewStatus(QStringLiteral("2024-03-01")), 1);
}

TEST_P(UErgGruppe, BSEntryAndAFailingRatingAfterTheCommit)
{
    build();
    // a cell count below 0 has no logarithm: the month's geometric mean fails
    rvalue(u2_, 5, -5);
    commit();
    TUErgGruppe g(p_->db, 3);
    g.SetMode(3);
    g.Laden(tour_);
    g.SetWert(g.Zeilen[0], 1);
    // In mode 3 the value 1 gives the mark 1, while in mode 5 it gives 2.
    EXPECT_EQ(g.Zeilen[0].BKZ, 1);
    EXPECT_EQ(g.Zeilen[0].BGR, 1);
    // The broken cell count is already in the month, so an empty answer shows that no rating was
    // tried.
    EXPECT_EQ(g.Speichern(kNow), QString()) << "BS rates nothing";
    commit();
    EXPECT_EQ(val(QStringLiteral("select BKZ from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=11").arg(u1_)).toInt(), 1);

    TUErgGruppe h(p_->db, 3);
    h.SetMode(5);
    h.Laden(tour_);
    h.SetWert(h.Zeilen[1], 1);
    // A rating failure comes back as text naming month and supplier and is not thrown. The entered
    // value is stored by then and stays.
    const QString error = h.Speichern(kNow);
    EXPECT_TRUE(error.contains(QStringLiteral("03/24"))) << error.toStdString();
    EXPECT_TRUE(error.contains(lnr(lm_))) << error.toStdString();
    commit();
    EXPECT_EQ(val(QStringLiteral("select WERT from KV_UERG_AWERTE where UERGEBNIS=%1 and ART=9").arg(u2_)).toInt(), 1);
    EXPECT_EQ(hist(u2_), 1);
    // saving again finds nothing changed: no second history entry
    EXPECT_THROW(h.Speichern(kNow), EkvExceptionEingabe);
    EXPECT_EQ(hist(u2_), 1);
}

KV_FB_INSTANTIATE(UErgebnis);
// Deriving from UErgebnis does not bring its tests along: googletest binds them to the fixture
// named in TEST_P, so each class is instantiated separately.
KV_FB_INSTANTIATE(UErgGruppe);

} // namespace
