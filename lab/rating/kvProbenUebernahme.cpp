/*
 * Takes finished tours or laboratory batches, depending on tourMode_, over into the result tables
 * and then rates the suppliers concerned. FillList offers the candidates, Partners widens a choice
 * to linked batches, and LockChosen reserves the chosen rows and remembers them for TakeOver.
 * TakeOver writes the results in one transaction, commits, and then runs the ratings one by one.
 * It leaves behind the processing job and the dairies from which the print methods build their
 * calls, so those have to run after it. Locks are committed to the database and outlive a
 * rollback, which is why ReleaseLocks must run when a choice is given up.
 */
#include "lab/rating/kvProbenUebernahme.h"

#include "database/product/kvConstPWert.h"
#include "database/product/kvTools.h"
#include "foundation/kvException.h"
#include "lab/rating/dm_Bew.h"
#include "platform/core/kv_datetime.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <algorithm>

using kv::fb::Statement;

namespace {

// The analysis kinds of a sample, ascending.
const int AnalysisKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 29, 30};

// Text for the list: null becomes empty, whole numbers are written as digits, and dates and
// timestamps lose their time, so 5 March 2017 at 06:30 shows as 05.03.17.
QString fieldText(const kv::fb::Field &f)
{
    if (f.isNull())
        return {};
    switch (f.info().type) {
    case kv::fb::FieldType::SmallInt:
    case kv::fb::FieldType::Integer:
    case kv::fb::FieldType::BigInt:
        if (f.info().scale == 0)
            return QString::number(f.asBigInt());
        return f.asString();
    case kv::fb::FieldType::Date:
    case kv::fb::FieldType::Timestamp:
        return f.asDate().toString(QStringLiteral("dd.MM.yy"));
    default:
        return f.asString();
    }
}

} // namespace

// One row of the sample view, read by column name.
struct TProbenUebernahme::TRow {
    // A reference and no copy: the row shows whatever record the statement stands on, so one TRow
    // serves a whole fetch loop, but its values change with every next().
    Statement &q;
    bool has(const QString &name) const { return q.columnIndex(name) >= 0; }
    bool isNull(const QString &name) const
    {
        // A column the view does not have reads as null, which lets the same code work on the tour
        // and the batch procedure.
        const int i = q.columnIndex(name);
        return i < 0 || q.field(i).isNull();
    }
    int integer(const QString &name, int def = 0) const { return isNull(name) ? def : q.field(q.columnIndex(name)).asInteger(); }
    // Makes no such check, so the name must exist in the view; test isNull first where a column
    // may be missing.
    kv::fb::Field field(const QString &name) const { return q.field(q.columnIndex(name)); }
};

// Two transactions, because locks have to be committed and visible to other programs while the
// takeover is still open, and have to survive its rollback.
TProbenUebernahme::TProbenUebernahme(kv::fb::Database &db, bool tourMode, int job)
    : db_(db), tourMode_(tourMode), job_(job), tr_(std::make_unique<kv::fb::Transaction>(db, this, QStringLiteral("tr"))),
      trJob_(std::make_unique<kv::fb::Transaction>(db, this, QStringLiteral("trJob")))
{
}

// Frees locks that no takeover has used up. Errors are swallowed, since a destructor that throws
// would end the program.
TProbenUebernahme::~TProbenUebernahme()
{
    try {
        ReleaseLocks();
    } catch (...) {
    }
    if (tr_->active())
        tr_->rollback();
    if (trJob_->active())
        trJob_->rollback();
}

const std::vector<TProbenUebernahme::TColumn> &TProbenUebernahme::Columns(bool tourMode)
{
    // The order matters: FillList builds its descriptions from positions, 0 (dairy) and 2
    // (P-Datum) for tours and 1 (U-Datum) for batches. Columns flagged as multi are not counted in
    // these positions, because their text goes to TEntry::Multi.
    static const std::vector<TColumn> tour = {
        {"Molkerei", "MOLKEREI", 0, 55, false}, {"Tour", "TOUR", 1, 40, false}, {"P-Datum", "VPDATUM", 2, 100, false},
        {"Fahrer", "FAHRER", 1, 45, false},     {"Fahrzeug", "FAHRZEUG", 1, 55, false},
    };
    static const std::vector<TColumn> batch = {
        {"Batchname", "BATCH_LABOR", 0, 130, false},
        {"U-Datum", "UDATUM", 2, 60, false},
        {"Mehrfachanalyse", "MF_ANALYSE", 2, 120, false},
        {"Mehrfachanalyse", "BATCHLAB_W", 2, -1, true},
    };
    return tourMode ? tour : batch;
}

// Offers rows that are ready (status 2 for tours, 8 for batches) and not locked. Adding 0 to
// SPERRE leaves the test unchanged but keeps Firebird from using an index on that column.
std::vector<TProbenUebernahme::TEntry> TProbenUebernahme::FillList()
{
    std::vector<TEntry> out;
    kv::fb::Transaction tr(db_, QStringLiteral("ProbenUebernahme"), QStringLiteral("FillList.tr"));
    Statement q(db_, tr, tourMode_
        ? QStringLiteral("select A.ID, A.TOUR, A.STATUS, A.FAHRER, A.FAHRZEUG, A.MOLKEREI, min(B.PDATUM) as VPDATUM, "
                         "max(B.PDATUM) as BPDATUM, M.NUMMER as MNUMMER from KV_TOUR A left join KV_PROBE B on A.ID=B.TOUR "
                         "left join KV_MOLKEREI M on M.ID=A.MOLKEREI "
                         "where A.STATUS in (2) and (A.SPERRE + 0 is null) "
                         "group by A.ID, A.TOUR, A.STATUS, A.FAHRER, A.FAHRZEUG, A.MOLKEREI, M.NUMMER order by A.ID")
        : QStringLiteral("SELECT A.ID, A.BATCH_LABOR, A.UDATUM, B.BATCHLAB_W, iif(B.BATCHLAB_W is null, null, 'ja') as MF_ANALYSE "
                         "FROM KV_BATCHLAB A left join KVP_BATCHLAB_MF_ANALYSE(A.ID) B on A.ID=B.BATCHLAB "
                         "where (A.STATUS=8) and (A.SPERRE + 0 is null) order by A.BATCH_LABOR, A.UDATUM"));
    q.execute();
    const auto &cols = Columns(tourMode_);
    while (q.next()) {
        const int id = q.field(QStringLiteral("ID")).asInteger();
        // The batch query returns a batch once per partner; the first row creates the entry and
        // the later ones add their partner to it. The tour query groups its rows per tour and has
        // no BATCHLAB_W column.
        auto it = std::find_if(out.begin(), out.end(), [&](const TEntry &e) { return e.Id == id; });
        if (it != out.end()) {
            // a further partner of the same multiple analysis
            it->Multi += fieldText(q.field(QStringLiteral("BATCHLAB_W"))) + QLatin1Char(',');
            continue;
        }
        TEntry e;
        e.Id = id;
        for (const TColumn &c : cols) {
            if (c.Multi) {
                const QString t = fieldText(q.field(QLatin1String(c.Field)));
                // A comma on both sides of each id makes the search in Partners exact: with
                // partners 17 and 20 the text is ",17,20,", in which ",7," is not found.
                e.Multi = t.isEmpty() ? QString() : QLatin1Char(',') + t + QLatin1Char(',');
                continue;
            }
            QString text = fieldText(q.field(QLatin1String(c.Field)));
            // Shows the dairy's number padded to four digits, 37 as 0037, instead of its internal
            // id. The id remains if the dairy has no number.
            if (tourMode_ && QLatin1String(c.Field) == QLatin1String("MOLKEREI"))
                text = q.field(QStringLiteral("MNUMMER")).isNull()
                           ? text : QStringLiteral("%1").arg(q.field(QStringLiteral("MNUMMER")).asInteger(), 4, 10, QLatin1Char('0'));
            e.Columns << text;
        }
        if (tourMode_) {
            e.Text = fieldText(q.field(QStringLiteral("TOUR")));
            // One arg call with all three texts replaces them in a single pass, so a percent sign
            // followed by a digit in a tour name is not taken for a placeholder.
            e.Description = QStringLiteral("%1 (Molkerei %2/ P-Datum %3)").arg(e.Text, e.Columns.value(0), e.Columns.value(2));
        } else {
            e.Text = fieldText(q.field(QStringLiteral("BATCH_LABOR")));
            e.Description = QStringLiteral("%1 (U-Datum %2)").arg(e.Text, e.Columns.value(1));
        }
        out.push_back(e);
    }
    q.close();
    tr.commit();
    return out;
}

// Finds the entries linked to the one at index, directly or through others, by following the ids
// in Multi. If entry 0 names entry 1 and entry 1 names entry 2, the result for 0 is {1, 2}. The
// index must be valid for the list; partners that are not in the list are passed over.
std::set<int> TProbenUebernahme::Partners(const std::vector<TEntry> &entries, int index)
{
    std::set<int> done{index};
    std::vector<int> todo{index};
    while (!todo.empty()) {
        const int i = todo.back();
        todo.pop_back();
        for (int j = 0; j < int(entries.size()); ++j)
            if (!done.count(j) && entries[i].Multi.contains(QStringLiteral(",%1,").arg(entries[j].Id))) {
                // Marking an entry as soon as it is found ends the walk even when batches name
                // each other in a circle.
                done.insert(j);
                todo.push_back(j);
            }
    }
    // The starting entry was in the set to stop the walk from returning to it; it is not its own
    // partner.
    done.erase(index);
    return done;
}

// Locks all chosen rows or none. On success chosen_ holds what TakeOver will process and the locks
// are committed; if one row is not available, the input error names it.
void TProbenUebernahme::LockChosen(const std::vector<TEntry> &chosen)
{
    chosen_.clear();
    const QString proc = tourMode_ ? QStringLiteral("KVP_TOUR_SPERRE") : QStringLiteral("KVP_BATCHLAB_SPERRE");
    trJob_->start();
    std::vector<int> lockedNow;
    for (const TEntry &e : chosen) {
        bool free = false;
        // An exception from either statement counts as not available, so a database error here
        // ends in the same message as a row that is already taken.
        try {
            Statement q(db_, *trJob_, QStringLiteral("EXECUTE PROCEDURE %1(:ID, :SPERRE)").arg(proc));
            q.param(QStringLiteral("ID")).setInteger(e.Id);
            q.param(QStringLiteral("SPERRE")).setInteger(1);
            q.execute();
            // a stale list may offer a row another program has taken over meanwhile: its lock is
            // free again, its status no longer is
            Statement st(db_, *trJob_, QStringLiteral("select STATUS from %1 where ID=:ID")
                                           .arg(tourMode_ ? QStringLiteral("KV_TOUR") : QStringLiteral("KV_BATCHLAB")));
            st.param(QStringLiteral("ID")).setInteger(e.Id);
            const QVariant status = st.scalar();
            // Must match the states FillList selects by.
            free = status.isValid() && status.toInt() == (tourMode_ ? 2 : 8);
        } catch (const kv::Exception &) {
        }
        if (!free) {
            // Takes back the locks of this call and keeps the transaction usable. Locks of earlier
            // successful calls are already committed and stay in locked_. The emptied chosen_
            // leaves a later TakeOver nothing to process.
            trJob_->rollbackRetaining();
            chosen_.clear();
            throw EkvExceptionEingabe(nullptr, (tourMode_ ? QStringLiteral("Tour %1 wird schon übernommen!")
                                                          : QStringLiteral("Labordatei %1 wird schon übernommen!"))
                                                   .arg(e.Description));
        }
        lockedNow.push_back(e.Id);
        chosen_.push_back(e);
    }
    // Ids enter locked_ after the commit, so ReleaseLocks does not free rows that this object
    // never really held.
    trJob_->commitRetaining();
    locked_.insert(locked_.end(), lockedNow.begin(), lockedNow.end());
}

// Frees the locks committed by LockChosen and does nothing if there are none.
void TProbenUebernahme::ReleaseLocks()
{
    if (locked_.empty())
        return;
    const QString proc = tourMode_ ? QStringLiteral("KVP_TOUR_SPERRE") : QStringLiteral("KVP_BATCHLAB_SPERRE");
    trJob_->start();
    for (int id : locked_) {
        Statement q(db_, *trJob_, QStringLiteral("EXECUTE PROCEDURE %1(:ID, :SPERRE)").arg(proc));
        q.param(QStringLiteral("ID")).setInteger(id);
        q.param(QStringLiteral("SPERRE")).setInteger(0);
        q.execute();
    }
    trJob_->commitRetaining();
    // Cleared after the commit: if a release fails, the ids are kept and the next call, at the
    // latest the destructor's, tries again.
    locked_.clear();
}

// Finds the other side of a sample: in tour mode the batch of a batch sample, in batch mode the
// tour of a sample. TakeOver closes the collected ids at the end, so each is kept once, and a
// missing or null link is ignored.
void TProbenUebernahme::NoteCounterpart(int id)
{
    Statement q(db_, *tr_, tourMode_ ? QStringLiteral("select BATCHLAB from KV_BATCHPROBE where ID=:ID")
                                     : QStringLiteral("select TOUR from KV_PROBE where ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(id);
    const QVariant v = q.scalar();
    const int c = v.isNull() ? 0 : v.toInt();
    if (c > 0 && std::find(idEnde_.begin(), idEnde_.end(), c) == idEnde_.end())
        idEnde_.push_back(c);
}

// Copies one analysis value of the row into the result. A missing value or one with mark 8 is left
// out. Kind 7 is stored as kind 6 and may be replaced by the value in KEIME, which is then also
// written back to the sample.
void TProbenUebernahme::AddResultValue(TRow &row, int resultId, int kind)
{
    const QString name = kvConstPWert::PWertName(kind);
    if (name.isEmpty() || row.isNull(name))
        return;
    // Each value column has companions named after it with the endings _BKZ, _BGR and _BP.
    int mark = row.integer(name + QStringLiteral("_BKZ"));
    const int reason = row.integer(name + QStringLiteral("_BGR"));
    const int batchProbe = row.integer(name + QStringLiteral("_BP"));
    if (mark == 8)
        return;
    // Taken as an integer with four decimals, 12.5 as 125000, so the comparisons below are exact.
    qint64 value = row.field(name).asScaled(4);
    int art = kind;
    if (kind == 7) {
        // Kind 6 is skipped by TakeSample, so this is how the result gets its value of that kind.
        art = 6;
        const QString k = QStringLiteral("KEIME");
        if (!row.isNull(k)) {
            const qint64 corrected = row.field(k).asScaled(4);
            const int oMark = row.integer(name + QStringLiteral("_BKZ"));
            // KEIME wins if it is positive, differs from the value of kind 7, and that value's
            // mark is neither 6 nor 7. With 40 in kind 7, mark 0, and 35 in KEIME, the result gets
            // 35 and the mark of KEIME, but keeps the reason of kind 7.
            if (corrected > 0 && corrected != value && oMark != 6 && oMark != 7) {
                mark = row.integer(k + QStringLiteral("_BKZ"));
                value = corrected;
                const int probe = row.integer(QStringLiteral("PROBE"));
                // The sample's own value of kind 6 has to agree with the result: it is updated if
                // it differs, inserted if it is missing, and left alone if it is equal.
                Statement f(db_, *tr_, QStringLiteral("select ID, WERT from KV_PROBE_AWERTE where PROBE=:P and ART=6"));
                f.param(QStringLiteral("P")).setInteger(probe);
                f.execute();
                const bool found = f.next();
                const int id = found ? f.field(0).asInteger() : 0;
                // A stored null counts as different and is overwritten.
                const bool same = found && !f.field(1).isNull() && f.field(1).asScaled(4) == corrected;
                f.close();
                if (!same) {
                    Statement w(db_, *tr_, found
                        ? QStringLiteral("update KV_PROBE_AWERTE set WERT=:WERT, BKZ=:BKZ, BGR=:BGR, BATCHPROBE=:BP, JOB=:JOB where ID=:ID")
                        : QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BKZ,BGR,BATCHPROBE,JOB) "
                                         "values(gen_id(KV_PROBE_AWERTE,1),:PROBE,6,:WERT,:BKZ,:BGR,:BP,:JOB)"));
                    // The update finds its row by ID and the insert needs PROBE; the other
                    // parameters have the same names in both statements and are bound once.
                    if (found)
                        w.param(QStringLiteral("ID")).setInteger(id);
                    else
                        w.param(QStringLiteral("PROBE")).setInteger(probe);
                    w.param(QStringLiteral("WERT")).setFixed(corrected);
                    w.param(QStringLiteral("BKZ")).setInteger(mark);
                    w.param(QStringLiteral("BGR")).setInteger(row.integer(name + QStringLiteral("_BGR")));
                    // A missing batch sample is stored as null, as 0 would be no valid reference.
                    if (batchProbe)
                        w.param(QStringLiteral("BP")).setInteger(batchProbe);
                    else
                        w.param(QStringLiteral("BP")).setNull();
                    w.param(QStringLiteral("JOB")).setInteger(job_);
                    w.execute();
                }
            }
        }
    }
    // Neighbouring values often come from the same batch sample, and remembering the last one
    // saves the repeated lookup. In batch mode the batch is the thing being taken over, so there
    // is no counterpart to note here.
    if (batchProbe != 0 && batchProbe != lastBatchProbe_) {
        lastBatchProbe_ = batchProbe;
        if (tourMode_)
            NoteCounterpart(batchProbe);
    }
    Statement ins(db_, *tr_, QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,UDATUM,WERT,BKZ,BGR,JOB) "
                                            "values(gen_id(KV_UERG_AWERTE,1),:U,:ART,:UDATUM,:WERT,:BKZ,:BGR,:JOB)"));
    ins.param(QStringLiteral("U")).setInteger(resultId);
    ins.param(QStringLiteral("ART")).setInteger(art);
    if (row.isNull(QStringLiteral("UDATUM")))
        ins.param(QStringLiteral("UDATUM")).setNull();
    else
        ins.param(QStringLiteral("UDATUM")).setDate(row.field(QStringLiteral("UDATUM")).asDate());
    // May be the value from KEIME by now, together with its mark, while the reason still comes
    // from the column of the kind itself.
    ins.param(QStringLiteral("WERT")).setFixed(value);
    ins.param(QStringLiteral("BKZ")).setInteger(mark);
    ins.param(QStringLiteral("BGR")).setInteger(reason);
    ins.param(QStringLiteral("JOB")).setInteger(job_);
    ins.execute();
}

// Writes the result of one sample and tells TakeOver what it is good for: 0 means not taken, 1
// taken without a rating, 2 taken and to be rated. Everything is written in tr_, which the caller
// has started and will commit.
int TProbenUebernahme::TakeSample(TRow &row)
{
    int result = 0;
    const int lieferant = row.integer(QStringLiteral("LIEFERANT_ID"));
    // Samples without a supplier, of supplier 4 or with mark 8 get no result at all.
    if (row.isNull(QStringLiteral("LIEFERANT_ID")) || lieferant == 4 || row.integer(QStringLiteral("P_BKZ")) == 8)
        return 0;
    // A positive quantity is enough to take the sample, but not to have it rated.
    if (!row.isNull(QStringLiteral("MMENGE")) && row.field(QStringLiteral("MMENGE")).asScaled(0) > 0 &&
        row.integer(QStringLiteral("MMENGE_BKZ")) != 8)
        result = 1;
    for (int kind : AnalysisKinds) {
        if (kind == 6)
            continue;
        const QString name = kvConstPWert::PWertName(kind);
        if (name.isEmpty() || row.isNull(name))
            continue;
        const int bkz = row.integer(name + QStringLiteral("_BKZ"));
        if (bkz == 8)
            continue;
        // One value with a mark below 5 settles it, and a missing mark reads as 0. A value with
        // mark 6 gives 1, and a later one with mark 0 raises that to 2.
        if (bkz < 5) {
            result = 2;
            break;
        }
        result = 1;
    }
    // Nothing usable: the sample gets no result row and keeps its UERGEBNIS as it is.
    if (result == 0)
        return 0;

    urea_ = true;
    // If the laboratory hides urea, the supplier's own flag decides whether it is shown; otherwise
    // it is taken for all. It affects the copying of kind 10 below and not the classification
    // above, so a sample with nothing but kind 10 is still taken.
    if (hideUrea_) {
        Statement l(db_, *tr_, QStringLiteral("SELECT HARNST_ZEIGEN FROM KV_LIEFERANT where ID=:ID"));
        l.param(QStringLiteral("ID")).setInteger(lieferant);
        urea_ = l.scalar().toInt() == 1;
    }
    const int probe = row.integer(QStringLiteral("PROBE"));
    // The view may return a sample more than once in a run; the second time its result row is
    // updated, so that it does not get two.
    auto known = std::find_if(probeUErg_.begin(), probeUErg_.end(), [&](const auto &p) { return p.first == probe; });
    const int pStatus = row.integer(QStringLiteral("P_STATUS"));
    int pBkz = row.integer(QStringLiteral("P_BKZ"));
    // The status bits replace the mark of the sample, and 16 goes before 8: status 24 has both and
    // gives 11. Samples with bit 16 are counted for the return value of TakeOver.
    if (pStatus & 16) {
        pBkz = 11;
        ++abgemeldet_;
    } else if (pStatus & 8) {
        pBkz = 10;
    }
    // FW joins the column list only with a usable GPKT. Without one the column is not named at
    // all, so an update leaves its present content alone.
    const bool fw = !row.isNull(QStringLiteral("GPKT")) && row.integer(QStringLiteral("GPKT_BKZ")) != 8;
    // One list feeds both statements, so a column added here needs a bound parameter below. "A,B"
    // becomes "A=:A,B=:B" in the update and ":A,:B" in the insert.
    const QString cols = QStringLiteral("LIEF_MOLK,PDATUM,P_BKZ,P_BGR,BARCODE,MMENGE,MMENGE_BKZ,MMENGE_BGR,TEMP,%1JOB")
                             .arg(fw ? QStringLiteral("FW,") : QString());
    int resultId;
    std::unique_ptr<Statement> w;
    if (known != probeUErg_.end()) {
        resultId = known->second;
        QStringList sets;
        for (const QString &c : cols.split(QLatin1Char(',')))
            sets << c + QStringLiteral("=:") + c;
        w = std::make_unique<Statement>(db_, *tr_, QStringLiteral("update KV_UERGEBNIS set %1 where ID=:ID").arg(sets.join(QLatin1Char(','))));
        w->param(QStringLiteral("ID")).setInteger(resultId);
    } else {
        // The id is drawn before the insert because the values and the sample have to refer to it
        // afterwards.
        Statement g(db_, *tr_, QStringLiteral("select gen_id(KV_UERGEBNIS,1) from RDB$DATABASE"));
        resultId = g.scalar().toInt();
        w = std::make_unique<Statement>(db_, *tr_, QStringLiteral("insert into KV_UERGEBNIS(ID,%1) values(:ID,:%2)")
                                                       .arg(cols, QString(cols).replace(QLatin1Char(','), QStringLiteral(",:"))));
        w->param(QStringLiteral("ID")).setInteger(resultId);
        probeUErg_.emplace_back(probe, resultId);
    }
    // Hands the value over as the view delivers it and keeps null as null.
    auto copy = [&](const char *target, const char *source) {
        kv::fb::Param &p = w->param(QLatin1String(target));
        if (row.isNull(QLatin1String(source)))
            p.setNull();
        else
            p.setValue(row.field(QLatin1String(source)).value());
    };
    copy("LIEF_MOLK", "LIEF_MOLK");
    // The view has date and time apart, the result has one timestamp; a missing time becomes
    // midnight.
    QDateTime pd(row.field(QStringLiteral("PDATUM")).asDate(), row.isNull(QStringLiteral("PZEIT")) ? QTime(0, 0) : row.field(QStringLiteral("PZEIT")).asTime());
    w->param(QStringLiteral("PDATUM")).setTimestamp(pd);
    w->param(QStringLiteral("P_BKZ")).setInteger(pBkz);
    copy("P_BGR", "P_BGR");
    copy("BARCODE", "BARCODE_ID");
    copy("MMENGE", "MMENGE");
    copy("MMENGE_BKZ", "MMENGE_BKZ");
    copy("MMENGE_BGR", "MMENGE_BGR");
    copy("TEMP", "TEMP");
    if (fw)
        copy("FW", "FW");
    w->param(QStringLiteral("JOB")).setInteger(job_);
    w->execute();

    // Starts afresh per sample, so that AddResultValue looks up the first batch sample again.
    lastBatchProbe_ = 0;
    // After the result row, whose id the values carry. Kind 6 comes in through kind 7.
    for (int kind : AnalysisKinds)
        if (kind != 6 && (kind != 10 || urea_))
            AddResultValue(row, resultId, kind);
    if (!tourMode_)
        NoteCounterpart(probe);
    // Links the sample to its result; WeightedMeanDairies joins through this column.
    Statement u(db_, *tr_, QStringLiteral("update KV_PROBE set UERGEBNIS=:U, JOB=:JOB where ID=:ID"));
    u.param(QStringLiteral("U")).setInteger(resultId);
    u.param(QStringLiteral("JOB")).setInteger(job_);
    u.param(QStringLiteral("ID")).setInteger(probe);
    u.execute();
    return result;
}

// PrintCalls recognises the lists of weighted means by the ids 8 and 40, so the two methods have
// to change together.
int TProbenUebernahme::ListId(bool weightedMeans) const
{
    if (tourMode_)
        return weightedMeans ? 8 : 5;
    return weightedMeans ? 40 : 39;
}

// Dairies of the last takeover that have a weighted mean among their results, looked up once and
// kept until the next TakeOver clears them. The ratings must be through before the first call, or
// the kept answer may be incomplete.
const std::vector<std::pair<QString, int>> &TProbenUebernahme::WeightedMeanDairies()
{
    if (gewMw_)
        return *gewMw_;
    std::vector<std::pair<QString, int>> out;
    kv::fb::Transaction tr(db_, QStringLiteral("ProbenUebernahme"), QStringLiteral("WeightedMeanDairies.tr"));
    Statement q(db_, tr, tourMode_
        ? QStringLiteral("select distinct(A.MOLKEREI) from KV_TOUR A left join KV_PROBE B on A.ID=B.TOUR "
                         "left join KV_UERGEBNIS C on B.UERGEBNIS=C.ID where A.Verarbjob=:AJOB and c.UERGEBNIS_MW is not null")
        : QStringLiteral("select distinct(B.MOLKEREI_ID) from KV_BATCHLAB A left join KVP_I_BATCH(A.ID, null) B on A.ID=B.BATCHLAB "
                         "left join KV_UERGEBNIS C on B.UERGEBNIS=C.ID where (A.VERARBJOB=:AJOB) and (not C.UERGEBNIS_MW is null)"));
    q.param(QStringLiteral("AJOB")).setInteger(verarbJob_);
    q.execute();
    while (q.next()) {
        if (q.field(0).isNull())
            continue;
        const int id = q.field(0).asInteger();
        // Only dairies collected by TakeOver are passed on, with the number they have there; one
        // without a sample to be rated does not appear.
        const auto m = std::find_if(molkereien_.begin(), molkereien_.end(), [&](const auto &e) { return e.second == id; });
        if (m != molkereien_.end())
            out.push_back(*m);
    }
    q.close();
    tr.commit();
    // The numbers are texts padded to four digits, so text order is number order up to 9999.
    std::sort(out.begin(), out.end());
    gewMw_ = std::move(out);
    return *gewMw_;
}

// Builds one print call per dairy, with a name made of list, dairy, date and job. List "Liste",
// dairy 0037, 5 March 2017 and job 812 give "Liste_0037_170305_812".
std::vector<TProbenUebernahme::TPrintCall> TProbenUebernahme::PrintCalls(int listId, bool design, const QDate &today)
{
    QString listName;
    {
        kv::fb::Transaction tr(db_, QStringLiteral("ProbenUebernahme"), QStringLiteral("PrintCalls.tr"));
        Statement q(db_, tr, QStringLiteral("select NAME from KV_LISTE where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(listId);
        listName = q.scalar().toString();
        tr.commit();
    }
    const std::vector<std::pair<QString, int>> *dairies = &molkereien_;
    if (listId == 8 || listId == 40) {
        const auto &weighted = WeightedMeanDairies();
        // In print mode a list without weighted means yields no calls. The designer falls back to
        // all dairies of the takeover, because it needs one to open the list with.
        if (!weighted.empty() || !design)
            dairies = &weighted;
    }
    std::vector<TPrintCall> calls;
    for (const auto &[number, id] : *dairies) {
        calls.push_back({id, number, QStringLiteral("%1_%2_%3_%4").arg(listName, number, today.toString(QStringLiteral("yyMMdd")))
                                 .arg(verarbJob_)});
        // One dairy is enough for designing.
        if (design)
            break;
    }
    return calls;
}

// Creates the print job and enters it in every tour or batch of the last takeover, found by
// verarbJob_. It is filed under the plain list, not that of the weighted means. On an error both
// writes are rolled back and the exception passes on.
int TProbenUebernahme::RecordPrintJob()
{
    tr_->start();
    try {
        const int job = kvTools::AppendJob(*tr_, job_, true, kv::TDateTime::now(), ListId(false));
        Statement q(db_, *tr_, tourMode_ ? QStringLiteral("update KV_TOUR set DRUCKJOB=:DJ where VERARBJOB=:VJ")
                                         : QStringLiteral("update KV_BATCHLAB set DRUCKJOB=:DJ where VERARBJOB=:VJ"));
        q.param(QStringLiteral("DJ")).setInteger(job);
        q.param(QStringLiteral("VJ")).setInteger(verarbJob_);
        q.execute();
        tr_->commit();
        return job;
    } catch (...) {
        if (tr_->active())
            tr_->rollback();
        throw;
    }
}

// The stored list choice and output kind of the laboratory; 0 stands for a missing row as well as
// for a null.
std::pair<int, int> TProbenUebernahme::LoadListChoice()
{
    kv::fb::Transaction tr(db_, QStringLiteral("ProbenUebernahme"), QStringLiteral("LoadListChoice.tr"));
    Statement q(db_, tr, QStringLiteral("SELECT PROBENUEBERN_LST_AUSW, PROBENUEBERN_LST_ART FROM KV_LABOR WHERE ID=:LABOR"));
    q.param(QStringLiteral("LABOR")).setInteger(1);
    q.execute();
    std::pair<int, int> r{0, 0};
    if (q.next()) {
        r.first = q.field(0).isNull() ? 0 : q.field(0).asInteger();
        r.second = q.field(1).isNull() ? 0 : q.field(1).asInteger();
    }
    q.close();
    tr.commit();
    return r;
}

// Writes the pair in the order LoadListChoice returns it. It is an update, so without the
// laboratory row nothing is stored.
void TProbenUebernahme::StoreListChoice(int choice, int pdf)
{
    kv::fb::Transaction tr(db_, QStringLiteral("ProbenUebernahme"), QStringLiteral("StoreListChoice.tr"));
    Statement q(db_, tr, QStringLiteral("update KV_LABOR set PROBENUEBERN_LST_AUSW=:AUSW, PROBENUEBERN_LST_ART=:ART, JOB=:JOB where ID=:ID"));
    q.param(QStringLiteral("AUSW")).setInteger(choice);
    q.param(QStringLiteral("ART")).setInteger(pdf);
    q.param(QStringLiteral("JOB")).setInteger(job_);
    q.param(QStringLiteral("ID")).setInteger(1);
    q.execute();
    tr.commit();
}

// Processes the rows reserved by LockChosen in two stages. Results, status and closing of the
// counterparts share one transaction and succeed or fail together; an error there passes on. The
// ratings follow singly, and their errors are collected in bewFehler_ without stopping the rest.
// Returns how many samples were counted as abgemeldet_.
int TProbenUebernahme::TakeOver(const TStep &step, const QDate &today)
{
    const int status = tourMode_ ? 3 : 9;
    const QString text = tourMode_ ? QStringLiteral("- Tour %1 übernehmen -") : QStringLiteral("- Labordatei %1 übernehmen -");
    // Results of the previous run must go first: probeUErg_ would send samples to old result rows,
    // and the lists and print methods would mix two runs.
    abgemeldet_ = 0;
    bewertungen_.clear();
    molkereien_.clear();
    gewMw_.reset();
    bewFehler_.clear();
    idEnde_.clear();
    probeUErg_.clear();
    tr_->start();
    try {
        {
            Statement l(db_, *tr_, QStringLiteral("select HARNST_AUSBLENDEN from KV_LABOR where ID=1"));
            hideUrea_ = l.scalar().toInt() == 1;
        }
        verarbJob_ = kvTools::AppendJob(*tr_, job_, false, kv::TDateTime::now(), 0);
        const QString table = tourMode_ ? QStringLiteral("KV_TOUR") : QStringLiteral("KV_BATCHLAB");
        // Prepared once and executed again for each entry, which is why it is closed at the end of
        // every pass.
        Statement samples(db_, *tr_, tourMode_ ? QStringLiteral("SELECT * FROM KVP_I_TOUR(:ID, null, null)")
                                               : QStringLiteral("SELECT * FROM KVP_I_BATCH(:ID, null)"));
        int pos = 0;
        for (const TEntry &e : chosen_) {
            if (step)
                step(text.arg(e.Text), pos, int(chosen_.size()));
            samples.param(QStringLiteral("ID")).setInteger(e.Id);
            samples.execute();
            TRow row{samples};
            while (samples.next()) {
                const int r = TakeSample(row);
                // Samples without a usable rating value have their result by now, but bring
                // neither their supplier into the rating nor their dairy into the print lists.
                if (r != 2)
                    continue;
                TLieferantenBew b;
                b.LiefMolk = row.integer(QStringLiteral("LIEF_MOLK"));
                b.Lieferant = row.integer(QStringLiteral("LIEFERANT_ID"));
                const QDate d = row.field(QStringLiteral("PDATUM")).asDate();
                // The first of the month stands for the whole month, so samples of 3 and 28 March
                // lead to one rating of the membership.
                b.Monat = QDate(d.year(), d.month(), 1);
                b.MolkereiNr = row.integer(QStringLiteral("MOLKEREI"));
                b.LieferantNr = row.integer(QStringLiteral("LIEFERANT"));
                if (std::none_of(bewertungen_.begin(), bewertungen_.end(),
                                 [&](const TLieferantenBew &x) { return x.LiefMolk == b.LiefMolk && x.Monat == b.Monat; }))
                    bewertungen_.push_back(b);
                const QString nr = QStringLiteral("%1").arg(b.MolkereiNr, 4, 10, QLatin1Char('0'));
                if (std::none_of(molkereien_.begin(), molkereien_.end(), [&](const auto &m) { return m.first == nr; }))
                    molkereien_.emplace_back(nr, row.integer(QStringLiteral("MOLKEREI_ID")));
            }
            samples.close();
            // Clears the lock in the same statement that sets the new status, so the row cannot
            // show up in a list in between.
            Statement head(db_, *tr_, QStringLiteral("update %1 set VERARBJOB=:VJ, STATUS=:STATUS, SPERRE=null, JOB=:JOB where ID=:ID").arg(table));
            head.param(QStringLiteral("VJ")).setInteger(verarbJob_);
            head.param(QStringLiteral("STATUS")).setInteger(status);
            head.param(QStringLiteral("JOB")).setInteger(job_);
            head.param(QStringLiteral("ID")).setInteger(e.Id);
            head.execute();
            ++pos;
        }
        // Runs after all samples have been linked to their results, so the procedures see the
        // complete state. Taking tours closes batches, taking batches closes tours.
        for (int id : idEnde_) {
            Statement q(db_, *tr_, tourMode_ ? QStringLiteral("select STATUS from KVP_BATCHLAB_ENDE(:ID, :JOB)")
                                             : QStringLiteral("select STATUS from KVP_TOUR_ENDE(:ID, :JOB)"));
            q.param(QStringLiteral("ID")).setInteger(id);
            q.param(QStringLiteral("JOB")).setInteger(job_);
            q.execute();
            // Firebird runs a selectable procedure as its rows are fetched, so the loop has to
            // read to the end although the rows are not used.
            while (q.next()) {
            }
        }
        tr_->commit();
    } catch (...) {
        // Has to come before ReleaseLocks: trJob_ updates the same rows and would run into the
        // uncommitted changes of tr_.
        if (tr_->active())
            tr_->rollback();
        // the locks of this pass would hide its rows from every list until the program ends
        try {
            ReleaseLocks();
        } catch (...) {
        }
        throw;
    }
    // the takeover cleared the locks with the status
    locked_.clear();
    // the lists go out per dairy in number order
    std::sort(molkereien_.begin(), molkereien_.end());

    bool adis = false;
    {
        kv::fb::Transaction t(db_, QStringLiteral("ProbenUebernahme"), QStringLiteral("TakeOver.t"));
        Statement q(db_, t, QStringLiteral("select ADIS_BEREITST from KV_LABOR where ID=1"));
        adis = q.scalar().toInt() == 1;
        q.close();
        t.commit();
    }
    // The ratings work on the database and not on tr_, so they depend on the commit above to see
    // the new results.
    int pos = 0;
    for (const TLieferantenBew &b : bewertungen_) {
        // Dairy with four and supplier with six digits, such as 0037/000412.
        const QString label = QStringLiteral("%1/%2").arg(b.MolkereiNr, 4, 10, QLatin1Char('0')).arg(b.LieferantNr, 6, 10, QLatin1Char('0'));
        if (step)
            step(QStringLiteral("- Lieferant %1 bewerten -").arg(label), pos, int(bewertungen_.size()));
        try {
            dm_Bew::RunBewertung(db_, job_, 0, b.LiefMolk, 1, b.Monat, nullptr, true, today);
            // Done after a successful rating and committed at once, so a later supplier's error
            // does not undo it. Suppliers without ADIS_BEREITST are left alone by the condition.
            if (adis) {
                tr_->start();
                Statement q(db_, *tr_, QStringLiteral("UPDATE KV_LIEFERANT SET ADIS_BEREITST_AKTIV = 1 WHERE ID = :ID and ADIS_BEREITST = 1"));
                q.param(QStringLiteral("ID")).setInteger(b.Lieferant);
                q.execute();
                tr_->commit();
            }
        } catch (const std::exception &e) {
            // The error may have come from the update, with tr_ still open; it must be closed
            // before the next supplier starts it again.
            if (tr_->active())
                tr_->rollback();
            // Gives the user supplier, month and cause, for example "0037/000412 03/17: " followed
            // by the message.
            bewFehler_ << QStringLiteral("%1 %2: %3").arg(label, b.Monat.toString(QStringLiteral("MM/yy")), QString::fromUtf8(e.what()));
        }
        ++pos;
    }
    return abgemeldet_;
}
