// The tour work on real databases: deleting tours and tanker files, the list filters, the
// editor's status write against a takeover, re-dating, barcode presets and the clean-up.
#include "database/plan_of.h"
#include "foundation/kvException.h"
#include "lab/tours/kvTouren.h"
#include "tours_db.h"

#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// Seconds stay at zero, so the second-exact text that probe() writes reads back equal to the value
// given here.
QDateTime at(int y, int m, int d, int h = 8, int mi = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi));
}

// Adds nothing to the fixture. The name of its own lets the two instantiations at the end run
// these tests in both database modes.
class Touren : public ToursDb {};


// Five tours, each in a different state: status 0, 2 and 3, one at status 1 with a lock, and one
// at status 1 whose sample has a result. Only the first two may go, which gives the expected count
// of 2.
TEST_P(Touren, DeletingKeepsProcessedLockedAndResultedToursAndTheFileGoesWithItsLastTour)
{
    const int tw = twagen(QStringLiteral("TW1.DAT"));
    const int neu = tour(tw, 1, 0), fertig = tour(tw, 2, 2), verarb = tour(tw, 3, 3), gesperrt = tour(tw, 4, 1),
              ergebnis = tour(tw, 5, 1);
    // Status 1 alone would not keep this tour, so its survival is due to the lock. The builder
    // leaves SPERRE unset, hence the direct update.
    exec(QStringLiteral("update KV_TOUR set SPERRE=77 where ID=%1").arg(gesperrt));
    // The result hangs on the sample, not on the tour row, so the delete has to look at the
    // samples to spare this tour.
    probe(ergebnis, at(2026, 3, 10), true);
    probe(neu, at(2026, 3, 10));
    {
        // The block ends the transaction before the checks, which read through the fixture and not
        // through tr.
        kv::fb::Transaction tr(db(), "test", "tr");
        EXPECT_EQ(kvTouren::DeleteTours(db(), tr, {neu, fertig, verarb, gesperrt, ergebnis}), 2);
        tr.commit();
    }
    EXPECT_FALSE(exists("KV_TOUR", neu));
    EXPECT_FALSE(exists("KV_TOUR", fertig));
    for (int kept : {verarb, gesperrt, ergebnis})
        EXPECT_TRUE(exists("KV_TOUR", kept)) << kept;
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE where TOUR=%1").arg(neu)), 0) << "samples go with their tour";

    // a tanker file loses only its tours below 2; its row goes with the last tour
    const int tw2 = twagen(QStringLiteral("TW2.DAT"));
    // DeleteTours above accepted status 2, but deleting by tanker file does not. Here a goes,
    // while b stays and keeps the file row alive.
    const int a = tour(tw2, 1, 0), b = tour(tw2, 2, 2);
    {
        kv::fb::Transaction tr(db(), "test", "tr");
        EXPECT_EQ(kvTouren::DeleteTankerFile(db(), tr, tw2), 1);
        tr.commit();
    }
    EXPECT_FALSE(exists("KV_TOUR", a));
    EXPECT_TRUE(exists("KV_TOUR", b));
    EXPECT_TRUE(exists("KV_TWAGEN", tw2));
    // Moving b below the limit makes it deletable, and as the last tour it takes the file row
    // along.
    exec(QStringLiteral("update KV_TOUR set STATUS=1 where ID=%1").arg(b));
    {
        kv::fb::Transaction tr(db(), "test", "tr");
        // The return value counts tours only. It is 1 although the KV_TWAGEN row disappears in the
        // same call.
        EXPECT_EQ(kvTouren::DeleteTankerFile(db(), tr, tw2), 1);
        tr.commit();
    }
    EXPECT_FALSE(exists("KV_TWAGEN", tw2));
    EXPECT_TRUE(exists("KV_TWAGEN", tw)) << "the first file still has tours";
}

// A delete of tours or of a tanker file's tours reads the tours it names, not every tour of the
// years in key order.
TEST_P(Touren, DeletingReadsNoHistoryInFull)
{
    // Both tours are below 2 and have neither lock nor result, so nothing but the order of the
    // calls decides who deletes what. DeleteTours takes a, which leaves b as the one tour for
    // DeleteTankerFile to count.
    const int tw = twagen(QStringLiteral("TW1.DAT"));
    const int a = tour(tw, 1, 0), b = tour(tw, 2, 1);
    probe(a, at(2026, 3, 10));
    // Created after the rows are built and before the first delete, so that it is in place for
    // both calls.
    kv::fb::PlanRecorder recorder;
    {
        kv::fb::Transaction tr(db(), "test", "tr");
        EXPECT_EQ(kvTouren::DeleteTours(db(), tr, {a}), 1);
        EXPECT_EQ(kvTouren::DeleteTankerFile(db(), tr, tw), 1);
        tr.commit();
    }
    EXPECT_FALSE(exists("KV_TOUR", b));
    // The list names the offending reads. Joined into the failure message it shows which statement
    // has to be looked at.
    const QStringList found = HistoryReadsInFull(recorder, HistoryIndexes(db()));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// Needs no database: the filter functions work on a filled row structure alone.
TEST(TourFilter, TabsAndTheAdditionalFilter)
{
    // The base row for both tables. Its two days lie two apart, so that a day between them can be
    // tested as well.
    kvTouren::TTourRow row;
    row.TWagen = 5;
    row.Molkerei = 12;
    row.BatchTW = QStringLiteral("ABC123.DAT");
    row.TourNr = 7;
    row.TourAArt = 1 << 1;
    row.VPDatum = QDate(2026, 3, 10);
    row.BPDatum = QDate(2026, 3, 12);
    // Tab 0 takes even a row of zeros. Tab 1 wants bit 1 in either kind mask, and tab 2 is met by
    // bit 7 of the first or bit 6 of the second. Tab 3 takes kinds 2/0 but not 2/2, and nothing
    // without a tanker file. Tab 4 wants TWagen 0, and tab 5 accepts Molkerei 3 but not 12.
    struct Case {
        int tab;
        qint64 tourAArt, aart;
        int twagen, molkerei;
        bool accepted;
    } tabs[] = {
        {0, 0, 0, 0, 0, true},        {1, 1 << 1, 0, 5, 12, true},  {1, 0, 1 << 1, 5, 12, true},
        {1, 1 << 3, 0, 5, 12, false}, {2, 1 << 7, 0, 5, 12, true},  {2, 0, 1 << 6, 5, 12, true},
        {2, 1 << 1, 0, 5, 12, false}, {3, 2, 0, 5, 12, true},       {3, 2, 2, 5, 12, false},
        {3, 2, 0, 0, 12, false},      {4, 0, 0, 0, 12, true},       {4, 0, 0, 5, 12, false},
        {5, 0, 0, 5, 3, true},        {5, 0, 0, 5, 12, false},
    };
    for (const Case &c : tabs) {
        // A fresh copy for each case, so that the four fields set below never carry over to the
        // next one.
        kvTouren::TTourRow r = row;
        r.TourAArt = c.tourAArt;
        r.AArt = c.aart;
        r.TWagen = c.twagen;
        r.Molkerei = c.molkerei;
        EXPECT_EQ(kvTouren::TabAccepts(c.tab, r), c.accepted) << "tab " << c.tab << " kinds " << c.tourAArt << "/" << c.aart;
    }
    // An empty or zero field means that this criterion is not set. Part of the file name is
    // enough: AB matches ABC123.DAT, ABD does not. The day is compared with the two days of the
    // row and not with the span between them, so 10 and 12 March pass and 11 March fails. In the
    // last two rows all criteria are set, and one wrong day is enough to refuse.
    struct FCase {
        int molkerei;
        const char *name;
        int tourNr;
        QDate day;
        bool accepted;
    } filters[] = {
        {12, "", 0, {}, true},       {13, "", 0, {}, false},    {0, "ab", 0, {}, true},
        {0, "AB", 0, {}, true},      {0, "abd", 0, {}, false},  {0, "ABC123.DAT", 0, {}, true},
        {0, "", 7, {}, true},        {0, "", 8, {}, false},     {0, "", 0, QDate(2026, 3, 10), true},
        {0, "", 0, QDate(2026, 3, 12), true},                   {0, "", 0, QDate(2026, 3, 11), false},
        {12, "ab", 7, QDate(2026, 3, 12), true},                {12, "ab", 7, QDate(2026, 3, 13), false},
    };
    for (const FCase &c : filters) {
        kvTouren::TRecTourfilter f;
        f.Molkerei = c.molkerei;
        // The upper case is made here, before the call. The lower-case cases therefore say nothing
        // about how FilterAccepts itself treats case.
        f.BatchTW = QString::fromLatin1(c.name).toUpper();
        f.TourNr = c.tourNr;
        f.PDatum = c.day;
        f.Aktiv = true;
        EXPECT_EQ(kvTouren::FilterAccepts(f, row), c.accepted) << c.molkerei << " " << c.name << " " << c.tourNr << " "
                                                                << c.day.toString().toStdString();
    }
    kvTouren::TRecTourfilter off;
    // Tour number 99 would refuse the row, which has 7, if the filter were applied. The case
    // relies on Aktiv being false in a new filter.
    off.TourNr = 99; // set but not active
    EXPECT_TRUE(kvTouren::RowAccepted(0, off, row));
}

TEST_P(Touren, ASaveAfterATakeoverIsRefusedAndTheTourStaysProcessed)
{
    const int t = tour(twagen(QStringLiteral("TW.DAT")), 41, 1);
    // Stays open across the takeover below, as an editor window would. The answer of TourEditable
    // is therefore outdated by the time of the save, and WriteTourStatus must check again.
    kv::fb::Transaction editor(db(), "test", "editor");
    EXPECT_TRUE(kvTouren::TourEditable(db(), editor, t));
    // another program takes the tour over and commits while the editor is open
    auto other = otherAttachment();
    {
        // The takeover runs on its own attachment and is committed when the block ends, so the
        // save meets a finished change and not a pending one.
        kv::fb::Transaction tr(*other, "test", "tr");
        kv::fb::Statement s(*other, tr, QStringLiteral("update KV_TOUR set STATUS=3 where ID=%1").arg(t));
        s.execute();
        tr.commit();
    }
    try {
        // Only EkvExceptionEingabe is caught. A database error escaping from the call would fail
        // the test, since the user is to get the readable message. The 41 in that message is the
        // tour number, not the row's ID.
        kvTouren::WriteTourStatus(db(), editor, t, 2, 9);
        FAIL() << "the save went through";
    } catch (const EkvExceptionEingabe &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Tour 41 kann nicht mehr bearbeitet werden. Sie wurde schon übernommen!"));
    }
    editor.rollback();
    EXPECT_EQ(status("KV_TOUR", t), 3);

    // a lock of a running takeover refuses the save the same way; an open tour is written
    const int u = tour(twagen(QStringLiteral("TW3.DAT")), 42, 1);
    kv::fb::Transaction tr(db(), "test", "tr");
    kvTouren::WriteTourStatus(db(), tr, u, 2, 9);
    tr.commit();
    EXPECT_EQ(status("KV_TOUR", u), 2);
    exec(QStringLiteral("update KV_TOUR set SPERRE=5 where ID=%1").arg(u));
    kv::fb::Transaction tr2(db(), "test", "tr2");
    // The write just above went through with status 1 and no lock. This one asks for status 1
    // again, so that a write slipping through would show in the final check for 2.
    EXPECT_THROW(kvTouren::WriteTourStatus(db(), tr2, u, 1, 9), EkvExceptionEingabe);
    tr2.rollback();
    EXPECT_EQ(status("KV_TOUR", u), 2);
}

// The first tour runs over midnight, from 23:50 on the 9th to 00:10 on the 10th. Each sample gets
// the new day and keeps its time, so the second one ends up before the first. The days are
// replaced, not shifted by a common difference.
TEST_P(Touren, RedatingKeepsEveryTimeOfDayAndResultsBlockIt)
{
    const int tw = twagen(QStringLiteral("TW.DAT"));
    const int t = tour(tw, 1);
    const int p1 = probe(t, at(2026, 3, 9, 23, 50)), p2 = probe(t, at(2026, 3, 10, 0, 10));
    kv::fb::Transaction tr(db(), "test", "tr");
    EXPECT_TRUE(kvTouren::RedateTour(db(), tr, t, QDate(2026, 3, 12), 5));
    tr.commit();
    EXPECT_EQ(scalar(QStringLiteral("select PDATUM from KV_PROBE where ID=%1").arg(p1)).toDateTime(), at(2026, 3, 12, 23, 50));
    EXPECT_EQ(scalar(QStringLiteral("select PDATUM from KV_PROBE where ID=%1").arg(p2)).toDateTime(), at(2026, 3, 12, 0, 10));
    kv::fb::Transaction same(db(), "test", "same");
    // False stands for nothing written, and it is no error. Both samples are already on the 12th
    // after the first call.
    EXPECT_FALSE(kvTouren::RedateTour(db(), same, t, QDate(2026, 3, 12), 5)) << "the same day for first and last: nothing";
    same.rollback();

    const int r = tour(tw, 2);
    // One sample without a result and one with. The single result blocks the whole tour, so p3 has
    // to keep its day too.
    const int p3 = probe(r, at(2026, 3, 9, 7, 0)), p4 = probe(r, at(2026, 3, 9, 8, 0), true);
    kv::fb::Transaction tr2(db(), "test", "tr2");
    EXPECT_FALSE(kvTouren::TourLoeschbar(db(), tr2, r));
    EXPECT_FALSE(kvTouren::RedateTour(db(), tr2, r, QDate(2026, 3, 11), 5));
    EXPECT_EQ(kvTouren::DeleteTours(db(), tr2, {r}), 0);
    // Committed on purpose although nothing should have changed: a rollback would hide a write
    // that happened in spite of the refusal.
    tr2.commit();
    EXPECT_EQ(scalar(QStringLiteral("select PDATUM from KV_PROBE where ID=%1").arg(p3)).toDateTime(), at(2026, 3, 9, 7, 0));
    EXPECT_TRUE(exists("KV_PROBE", p4));
}

TEST_P(Touren, RedatingAgainstTheExaminationDay)
{
    const int t = tour(twagen(QStringLiteral("TW.DAT")), 1);
    const int p = probe(t, at(2026, 3, 9, 6, 30));
    const int lab = labfile(QStringLiteral("LAB1"), QDate(2026, 3, 10));
    // The value is the link between tour sample and laboratory file. Through its batch sample the
    // tour gets the examination day, 10 March.
    value(p, batchprobe(lab));
    // Both limits are tried from each side. The examination day itself is allowed and the day
    // after is not. Five days before it, 5 March, still passes, while six days, 4 March, is too
    // long.
    struct Case {
        QDate day;
        const char *error; // empty: written
    } cases[] = {
        {QDate(2026, 3, 11), "P-Datum muss <= U-Datum sein!"},
        {QDate(2026, 3, 4), "Die max. Probelaufzeit, Diff. P-Datum - U-Datum, ist überschritten."},
        {QDate(2026, 3, 5), ""},
        {QDate(2026, 3, 10), ""},
    };
    for (const Case &c : cases) {
        // Each case has its own transaction and is rolled back, so that every one starts from the
        // sample's original day, 9 March.
        kv::fb::Transaction tr(db(), "test", "tr");
        // Stays empty when nothing is thrown, which is what the two allowed days expect.
        QString error;
        try {
            kvTouren::RedateTour(db(), tr, t, c.day, 5);
        } catch (const EkvExceptionEingabe &e) {
            error = QString::fromUtf8(e.what());
        }
        tr.rollback();
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.day.toString(Qt::ISODate).toStdString();
    }
}

TEST(BarcodeSearch, PaddingAndDateRanges)
{
    // Blanks around the number are dropped before zeros fill it up to eight digits. An empty input
    // stays empty and does not become eight zeros.
    EXPECT_EQ(kvTouren::PadBarcode(QStringLiteral(" 123 ")), QStringLiteral("00000123"));
    EXPECT_EQ(kvTouren::PadBarcode(QStringLiteral("12345678")), QStringLiteral("12345678"));
    EXPECT_EQ(kvTouren::PadBarcode(QString()), QString());
    // Without the flag the last number counts both ways: 10 - 3 = 7 and 10 + 3 = 13. With it the
    // lower end also moves back by the other number, 10 - 5 - 3 = 2, and the upper end stays at
    // 13.
    const auto r1 = kvTouren::PresetRange(QDate(2026, 3, 10), false, 5, 3);
    EXPECT_EQ(r1.Von, QDate(2026, 3, 7));
    EXPECT_EQ(r1.Bis, QDate(2026, 3, 13));
    const auto r2 = kvTouren::PresetRange(QDate(2026, 3, 10), true, 5, 3);
    EXPECT_EQ(r2.Von, QDate(2026, 3, 2));
    EXPECT_EQ(r2.Bis, QDate(2026, 3, 13));
}

TEST_P(Touren, BarcodePresetsFromASampleAndABatchSample)
{
    // The same 3 and 5 as in the range test, this time read from the laboratory's settings row, so
    // the expected days are the same.
    exec(QStringLiteral("update KV_LABOR set BARCODE_KTAGE=3, DIFF_PROBENAHME=5 where ID=1"));
    const int bc = barcode(QStringLiteral("00000123"));
    const int p = probe(tour(twagen(QStringLiteral("TW.DAT")), 1), at(2026, 3, 10, 5, 0), false, bc);
    const int bp = batchprobe(labfile(QStringLiteral("LAB"), QDate(2026, 3, 10)), bc);
    kv::fb::Transaction tr(db(), "test", "tr");
    // The last argument chooses the table: 1 looks the id up as a sample, 2 as a batch sample. The
    // batch sample has no date of its own, so its range starts from the UDATUM of its laboratory
    // file.
    const auto a = kvTouren::PresetBarcode(db(), tr, p, 1);
    EXPECT_EQ(a.BarcodeId, bc);
    EXPECT_EQ(a.Barcode, QStringLiteral("00000123"));
    EXPECT_EQ(a.Von, QDate(2026, 3, 7));
    EXPECT_EQ(a.Bis, QDate(2026, 3, 13));
    const auto b = kvTouren::PresetBarcode(db(), tr, bp, 2);
    EXPECT_EQ(b.Von, QDate(2026, 3, 2));
    EXPECT_EQ(b.Bis, QDate(2026, 3, 13));
    // An id without a row gives barcode 0 instead of an exception.
    EXPECT_EQ(kvTouren::PresetBarcode(db(), tr, p + 1000, 1).BarcodeId, 0);
}

// All six tours start at status 0 and differ only in their samples, so each outcome can be traced
// to one rule. The clean-up runs twice, first for laboratory files and then for tours, to show
// that the scopes do not mix.
TEST_P(Touren, CleanUpClosesWhatWasUsedAndDeletesWhatWasNot)
{
    const QDate cutoff(2026, 3, 1);
    const int tw = twagen(QStringLiteral("TW.DAT"));
    const int unbenutzt = tour(tw, 1), amStichtag = tour(tw, 2), verarbeitet = tour(tw, 3), imOffenenLabor = tour(tw, 4),
              imFertigenLabor = tour(tw, 5), neu = tour(tw, 6);
    // One minute before the cut-off day begins, and without result or value: the one tour that may
    // be deleted.
    probe(unbenutzt, at(2026, 2, 28, 23, 59));
    probe(amStichtag, at(2026, 2, 20));
    probe(amStichtag, at(2026, 3, 1, 0, 1)); // its last sampling day is the cut-off: stays
    probe(verarbeitet, at(2026, 2, 10), true);
    // Dated after the cut-off, so the laboratory run leaves it open. That open file then holds
    // back an otherwise old tour.
    const int offen = labfile(QStringLiteral("OFFEN"), QDate(2026, 3, 5), 0);
    value(probe(imOffenenLabor, at(2026, 2, 10)), batchprobe(offen));
    // Closed already, so its tour counts as used and finished: it is closed and not deleted.
    const int fertig = labfile(QStringLiteral("FERTIG"), QDate(2026, 2, 11), 9);
    value(probe(imFertigenLabor, at(2026, 2, 10)), batchprobe(fertig));
    probe(neu, at(2026, 3, 2));
    // laboratory files: old unused (deleted), old with a closed main file (closed), recent
    const int altLab = labfile(QStringLiteral("ALT"), QDate(2026, 2, 1), 0);
    batchprobe(altLab);
    const int haupt = labfile(QStringLiteral("HAUPT"), QDate(2026, 2, 1), 8);
    batchprobe(haupt);
    // Has a batch sample just like ALT and the same date and status. Only the link to the main
    // file makes the difference between closing and deleting.
    const int teil = labfile(QStringLiteral("TEIL"), QDate(2026, 2, 1), 0, haupt);
    batchprobe(teil);

    // scope "Labordaten" leaves the tours alone
    {
        kv::fb::Transaction tr(db(), "test", "tr");
        // Scope 2 deletes ALT and closes TEIL. The other files are kept out by their date or by a
        // status of 8 or more.
        const auto r = kvTouren::Bereinigen(db(), tr, cutoff, 2, 7);
        tr.commit();
        EXPECT_EQ(r.LabDel, 1);
        EXPECT_EQ(r.LabEnde, 1);
        EXPECT_EQ(r.TourDel + r.TourEnde, 0);
    }
    EXPECT_FALSE(exists("KV_BATCHLAB", altLab));
    EXPECT_EQ(status("KV_BATCHLAB", teil), 9) << "its main file is closed";
    EXPECT_EQ(status("KV_BATCHLAB", haupt), 8) << "status 8 is not below 8: not touched";
    EXPECT_EQ(status("KV_BATCHLAB", offen), 0);
    EXPECT_TRUE(exists("KV_TOUR", unbenutzt));

    kv::fb::Transaction tr(db(), "test", "tr");
    // Scope 1 on the same data. The two closed tours are the one with a result and the one whose
    // laboratory file is finished.
    const auto r = kvTouren::Bereinigen(db(), tr, cutoff, 1, 7);
    tr.commit();
    EXPECT_EQ(r.TourDel, 1);
    EXPECT_EQ(r.TourEnde, 2);
    EXPECT_FALSE(exists("KV_TOUR", unbenutzt));
    EXPECT_EQ(status("KV_TOUR", amStichtag), 0);
    EXPECT_EQ(status("KV_TOUR", verarbeitet), 3);
    EXPECT_EQ(status("KV_TOUR", imOffenenLabor), 0) << "a sample is still in an open laboratory file";
    EXPECT_EQ(status("KV_TOUR", imFertigenLabor), 3);
    EXPECT_EQ(status("KV_TOUR", neu), 0);
    // The builders write JOB 0, so the 7 can only come from the clean-up call.
    EXPECT_EQ(scalar(QStringLiteral("select JOB from KV_TOUR where ID=%1").arg(verarbeitet)).toInt(), 7);
}

TEST_P(Touren, ACleanUpFailingHalfWayUndoesEverything)
{
    const QDate cutoff(2026, 3, 1);
    const int tw = twagen(QStringLiteral("TW.DAT"));
    const int unbenutzt = tour(tw, 1), verarbeitet = tour(tw, 2);
    probe(unbenutzt, at(2026, 2, 1));
    probe(verarbeitet, at(2026, 2, 1), true);
    const int altLab = labfile(QStringLiteral("ALT"), QDate(2026, 2, 1), 0);
    batchprobe(altLab);
    // Must exist before the trigger, whose body refers to it.
    exec(QStringLiteral("create exception KV_TEST_FEHLER 'Abbruch im Test'"));
    // Fires only when a tour is set to 3. Deleting the unused tour does not set it off, closing
    // the other one does, so the failure comes in the middle of the work.
    exec(QStringLiteral("create trigger KV_TEST_TOUR_UPD for KV_TOUR before update as begin "
                        "if (new.STATUS = 3) then exception KV_TEST_FEHLER; end"));
    kv::fb::Transaction tr(db(), "test", "tr");
    // Scope 3, with old rows of both kinds present. The base class is expected because the error
    // comes from the database and is no input error.
    EXPECT_THROW(kvTouren::Bereinigen(db(), tr, cutoff, 3, 7), std::exception);
    // The caller ends the transaction. The old rows can only come back if Bereinigen has not
    // committed any part of its work itself.
    tr.rollback();
    EXPECT_TRUE(exists("KV_BATCHLAB", altLab));
    EXPECT_TRUE(exists("KV_TOUR", unbenutzt));
    EXPECT_EQ(status("KV_TOUR", verarbeitet), 0);
}

TEST(CleanUp, TheDayLimitText)
{
    // The 14 is written out in the expected text, so a change of MinBereinigenTage has to be
    // followed here.
    EXPECT_EQ(kvTouren::BereinigenTageText(kvTouren::MinBereinigenTage),
              QStringLiteral("Anz. Tage Tour-und Labordaten bereinigen muss >= 14 Tage sein!"));
}

// Has to stay in the unnamed namespace, where Touren is declared.
INSTANTIATE_TEST_SUITE_P(Embedded, Touren, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, Touren, ::testing::Values(FbMode::Server), fbModeName);

} // namespace
