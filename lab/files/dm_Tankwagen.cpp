/*
 * Imports tanker files into tours and samples. The first registered reader that recognises the
 * lines fills a shared record vector and completes each record through PostRecord, which looks up
 * supplier and barcode in TdmTankwagen via the TTWLookup interface. CheckTours then has BuildTours
 * split the records into tours and marks those already stored, and Import writes the rest. One
 * transaction spans reading, checking and writing, and code_ carries the outcome between the
 * steps. The lists of imported tours and the sample count grow over all files of one object and
 * feed the later duplicate check and the tour texts.
 */
#include "lab/files/dm_Tankwagen.h"

#include "database/data/hvs_FIBTools.h"
#include "database/product/kvConstPWert.h"

#include "lab/files/kvTW_ADIS.h"
#include "lab/samples/kvTourText.h"
#include "lab/files/kvTW_DICO.h"
#include "lab/files/kvTW_MAK.h"
#include "database/product/kvTools.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_lines.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using kv::TDateTime;

namespace {

// Accepts an optional sign and digits only, so an empty text fails. The length is not limited
// here, which is why callers still test the ok flag of toLongLong for overflow.
bool isIntegerText(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    return re.match(s).hasMatch();
}

// Trims the blanks first so that padded zeros are reached: "  00120 " becomes "120". A text of
// nothing but zeros becomes empty, which isIntegerText then rejects, so a zero-filled field counts
// as no value.
QString trimZeros(const QString &text)
{
    QString s = text.trimmed();
    int i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char('0'))
        ++i;
    return s.mid(i);
}

// Sets the parameter in both cases, because Import reuses one prepared statement for many rows and
// an empty value must not leave the preceding row's value in place.
void bindOpt(kv::fb::Param &p, const std::optional<int> &v)
{
    if (v)
        p.setInteger(*v);
    else
        p.setNull();
}

// Goes through Fixed4 and binds its raw value, so the number reaches the column as a fixed-point
// value and not as a binary double.
void bindOpt(kv::fb::Param &p, const std::optional<double> &v)
{
    if (v)
        p.setFixed(kv::Fixed4::fromDouble(*v).raw());
    else
        p.setNull();
}

} // namespace

// ---- TCTankwagen ----------------------------------------------------------------------------

TCTankwagen::TCTankwagen(TTWLookup &lookup, const TTWSettings &settings, std::vector<TTWRecord> &records,
                         kv::Progress *progress)
    : lookup_(lookup), settings_(settings), records_(records), progress_(progress)
{
}

// The base recognises nothing; a reader class supplies its own test through the Erkennen entry of
// its TTankwagenClass.
bool TCTankwagen::Erkennen(const QStringList &)
{
    return false;
}

// Prepares a run: the record vector belongs to the caller and is emptied here, so records appended
// before this call are lost.
void TCTankwagen::Einlesen(const QStringList &lines)
{
    if (progress_)
        progress_->Start(int(lines.size()));
    records_.clear();
}

// Accepts 1 up to the largest int and clears the field for anything else, so a bad text also
// removes a value set earlier. "0042" gives 42; "0000", "-5" and "12a" give an empty field.
void TCTankwagen::SetPositiveNumber(std::optional<int> &field, const QString &text)
{
    const QString s = trimZeros(text);
    bool ok = false;
    const qint64 v = isIntegerText(s) ? s.toLongLong(&ok) : 0;
    // The value is held in 64 bits so that a number too large for int is seen here and not wrapped
    // by the cast.
    if (ok && v > 0 && v <= std::numeric_limits<int>::max())
        field = int(v);
    else
        field.reset();
}

// Keeps the barcode as text without leading zeros. Unlike SetPositiveNumber, a text that is no
// whole number leaves the field as it was.
void TCTankwagen::SetBarcodeText(std::optional<QString> &field, const QString &text)
{
    const QString s = trimZeros(text);
    if (isIntegerText(s))
        field = s;
}

// Takes the value in ten-thousandths, so 37500 becomes 3.75. Zero and negative values leave the
// field untouched and thus count as not measured.
void TCTankwagen::SetFixed(std::optional<double> &field, qint64 x10000)
{
    if (x10000 > 0)
        field = double(x10000) / 10000.0;
}

// The returned reference points into the vector and becomes invalid when a later Append makes it
// grow. PostRecord works on the record appended last.
TTWRecord &TCTankwagen::Append()
{
    records_.emplace_back();
    return records_.back();
}

void TCTankwagen::Step()
{
    if (progress_) {
        progress_->Step();
        progress_->Cancelled();
    }
}

// Always throws, so callers need no return after it. The four texts are inserted in one pass, so a
// percent sign with a digit in the file name is not taken for a placeholder.
void TCTankwagen::Fail(int line, const QString &field, const QString &detail) const
{
    throw kv::EConvertError(QStringLiteral("Datei \"%1\", Zeile %2, %3: %4")
                                .arg(FileName, QString::number(line), field, detail));
}

// A null date passes, since a missing date is dealt with by PostRecord, which drops the record.
// The limit depends on Today, which the import sets before reading starts.
void TCTankwagen::CheckDate(int line, TDateTime value) const
{
    if (!value.isNull() && !kvTools::ImportDateAllowed(value, Today))
        Fail(line, QStringLiteral("Probenahmedatum"),
             QStringLiteral("'%1' ist kein gültiges Datum").arg(value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"))));
}

// The conversion error knows only the text, so it is raised again with file, line and field added.
// The exception type stays the same for callers.
TDateTime TCTankwagen::ParseDate(int line, const QString &field, const QString &text) const
{
    try {
        return kvTools::ParseDDMMYY(text);
    } catch (const kv::EConvertError &e) {
        Fail(line, field, e.message());
    }
}

TDateTime TCTankwagen::ParseTime(int line, const QString &field, const QString &text) const
{
    try {
        return kvTools::ParseHHNN(text);
    } catch (const kv::EConvertError &e) {
        Fail(line, field, e.message());
    }
}

// Limits the number to two thousand million either way, which leaves every returned value within
// the range of int. Unlike SetPositiveNumber it lets zero and negative numbers through; nullopt
// means no usable number.
std::optional<qint64> TCTankwagen::IntOf(const QString &text)
{
    const QString s = text.trimmed();
    bool ok = false;
    const qint64 v = isIntegerText(s) ? s.toLongLong(&ok) : 0;
    if (!ok || v > 2000000000 || v < -2000000000)
        return std::nullopt;
    return v;
}

// Completes the record appended last, so it must follow Append. On false the record has been
// removed and references to it are no longer valid; on true it stays, even if neither supplier nor
// barcode was found.
bool TCTankwagen::PostRecord()
{
    TTWRecord &r = records_.back();
    // A record needs a sampling date and at least one of supplier, barcode or milk amount.
    // BuildTours dereferences PDATUM unchecked and relies on this test.
    if (!r.PDATUM || (!r.LIEFERANT_TW && !r.BARCODE_TW && !r.MMENGE)) {
        records_.pop_back();
        return false;
    }
    // A sample without supplier number belongs to nobody: number 0 would find a membership 0 of
    // some dairy, which would then hold the file and keep its real suppliers from theirs.
    if (r.LIEFERANT_TW) {
        int n = *r.LIEFERANT_TW;
        // With this numbering type the membership number carries the dairy number in front: dairy
        // 12 and supplier 345 give 120345. The two limits keep the result within six digits. Only
        // the lookup uses it; LIEFERANT_TW keeps the number from the file.
        if (settings_.MolkereiID > 0 && settings_.LNrTyp == 1 && settings_.MolkereiNr <= 99 && n <= 9999)
            n = settings_.MolkereiNr * 10000 + n;
        const auto rows = lookup_.FindLief(n, settings_.MolkereiID);
        // Only an unambiguous hit counts, and the first dairy found holds for the whole file: a
        // later supplier whose only membership is with another dairy stays unassigned here.
        // BuildTours tries such records again within the current dairy.
        if (rows.size() == 1 && (firstMolkerei_ == -1 || firstMolkerei_ == rows.front().Molkerei)) {
            if (rows.front().Molkerei > 0) {
                r.MOLKEREI = rows.front().Molkerei;
                if (firstMolkerei_ == -1)
                    firstMolkerei_ = rows.front().Molkerei;
            }
            r.LIEF_MOLK = rows.front().ID;
        }
    }
    if (r.BARCODE_TW) {
        const auto id = lookup_.FindBarcode(*r.BARCODE_TW);
        if (id && *id > 0)
            r.BARCODE = *id;
    }
    return true;
}

// ---- TdmTankwagen ---------------------------------------------------------------------------

struct TdmTankwagen::TStatements {
    // a membership by its number, of any dairy or of one, each through its index
    kv::fb::Statement findLief, liefMolk, supplierStatus;
    TStatements(kv::fb::Database &db, kv::fb::Transaction &tr)
        : findLief(db, tr, QStringLiteral("SELECT A.ID, A.MOLKEREI FROM KV_LIEF_MOLK A WHERE A.NUMMER=:N")),
          liefMolk(db, tr, QStringLiteral("select ID, MOLKEREI from KV_LIEF_MOLK where MOLKEREI=:M and NUMMER=:N")),
          supplierStatus(db, tr, QStringLiteral("SELECT STATUS FROM KVP_I_LIEFERANT_STATUS(:LIEF_MOLK,:PDATUM)"))
    {
    }
};

// The base class is built first, so tr_ exists when the statements are created on it.
TdmTankwagen::TdmTankwagen(kv::fb::Database &db, int job, const QString &archiveRoot)
    : TkvFileImport(db, job, archiveRoot), st_(std::make_unique<TStatements>(db, *tr_))
{
    // The order matters, because ImportFile takes the first reader whose Erkennen accepts the
    // lines.
    RegisterReader(TCTW_MAK::Class());
    RegisterReader(TCTW_DICO::Class());
    RegisterReader(TCTW_Adis::Class());
    kv::fb::Statement q(db_, *tr_, QStringLiteral("select DIFF_PROBENAHME,ALTER_PROBENAHME,SPROBE_NUR_BGR from KV_LABOR where ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(1);
    q.execute();
    // Without a row the members keep their initial values. An empty DIFF_PROBENAHME means 5 days,
    // whereas 0 is kept as a real setting.
    if (q.next()) {
        DiffProbenahme = q.field(0).isNull() ? 5 : q.field(0).asInteger();
        AlterProbenahme = q.field(1).asInteger();
        SProbeNurBgr = q.field(2).asInteger() == 1;
    }
    q.close();
    tr_->commit();
}

TdmTankwagen::~TdmTankwagen() = default;

void TdmTankwagen::RegisterReader(const TTankwagenClass &cls)
{
    AddReader(readers_, cls, QStringLiteral("Tankwagentyp schon registriert"));
}

// Codes 1 to 4 belong to files that left no rows. Code 5 goes with a committed import in which
// some tours were skipped because they were already stored. Other codes, 0 included, give an empty
// text.
QString TdmTankwagen::ErrorText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("keine Tankwagendatei");
    case 2: return QStringLiteral("Tankwagendatei zu alt");
    case 3: return QStringLiteral("Tankwagendaten schon übernommen");
    case 4: return QStringLiteral("Fehler bei Übernahme");
    case 5: return QStringLiteral("Tankwagendatei wurde nicht vollständig übernommen");
    default: return {};
    }
}

QString TdmTankwagen::ErrorText() const
{
    return WithCause(ErrorText(code_));
}

// Dairy 0 searches the number across all dairies, any other value within that dairy.
std::vector<TTWLookup::TLiefRow> TdmTankwagen::FindLief(int nummer, int molkerei)
{
    kv::fb::Statement &q = molkerei == 0 ? st_->findLief : st_->liefMolk;
    q.param(QStringLiteral("N")).setInteger(nummer);
    if (molkerei != 0)
        q.param(QStringLiteral("M")).setInteger(molkerei);
    q.execute();
    std::vector<TLiefRow> rows;
    // Two rows are enough, since PostRecord only has to tell a single match from several.
    while (q.next() && rows.size() < 2)
        rows.push_back({q.field(0).asInteger(), q.field(1).asInteger()});
    q.close();
    return rows;
}

std::optional<int> TdmTankwagen::FindBarcode(const QString &text)
{
    const auto row = FindBarcodeRow(text);
    return row ? std::optional<int>(row->ID) : std::nullopt;
}

// Must run before the reader is created, because PostRecord uses these values for its supplier
// lookups. They are reset first, so nothing of the preceding file's dairy remains; without a dairy
// the id passes on as 0 and suppliers are searched everywhere.
void TdmTankwagen::ReadDairySettings(int molkereiId)
{
    settings_ = {};
    settings_.MolkereiID = molkereiId;
    if (molkereiId <= 0)
        return;
    {
        kv::fb::Statement q(db_, *tr_, QStringLiteral("select NUMMER from KV_MOLKEREI where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(molkereiId);
        settings_.MolkereiNr = q.scalar().toInt();
    }
    kv::fb::Statement q(db_, *tr_, QStringLiteral("select M_TW_TYP_LNR from KVP_I_LABOR_MOLK_EINST(1, :M, null)"));
    q.param(QStringLiteral("M")).setInteger(molkereiId);
    settings_.LNrTyp = q.scalar().toInt();
}

// A file that cannot be opened raises an exception, while an unsuitable encoding is an ordinary
// refusal reported through code_ and cause_.
bool TdmTankwagen::ImportFile(int molkereiId, const QString &fileName, const QString &folder)
{
    QFile f(QDir(folder).filePath(fileName));
    if (!f.open(QIODevice::ReadOnly))
        throw kv::Exception(QStringLiteral("Datei \"%1\" konnte nicht gelesen werden").arg(f.fileName()));
    const kv::DecodedText text = kv::decodeText(f.readAll());
    f.close();
    // This path never reaches the other overload, so it resets the per-file state itself;
    // otherwise records and tours of the preceding file would still be visible beside the refusal.
    if (text.encoding == kv::TextEncoding::Utf16) {
        folder_ = folder;
        fileName_ = fileName;
        archived_.clear();
        mTWDaten_.clear();
        lTour_.clear();
        code_ = 1;
        cause_ = EncodingCause(kv::encodingName(text.encoding));
        return EndFile();
    }
    return ImportFile(molkereiId, kv::splitLines(text.text), fileName, folder);
}

// Resets the per-file state but not tours_, toursWithoutDairy_ and samples_, which collect over
// several files.
bool TdmTankwagen::ImportFile(int molkereiId, const QStringList &lines, const QString &fileName, const QString &folder)
{
    folder_ = folder;
    fileName_ = fileName;
    code_ = 0;
    cause_.clear();
    archived_.clear();
    mTWDaten_.clear();
    lTour_.clear();
    // One transaction per file: a refused or failed file leaves no row, barcodes included.
    tr_->rollbackIfActive();
    tr_->start();
    try {
        ReadDairySettings(molkereiId);
        const TTankwagenClass *cls = nullptr;
        for (const auto &r : readers_)
            if (r.Erkennen(lines)) {
                cls = &r;
                break;
            }
        if (!cls) {
            code_ = 1;
        } else {
            // The reader gets this object as its lookup and writes straight into mTWDaten_, so its
            // lookups run in the transaction started above.
            auto reader = cls->Create(*this, settings_, mTWDaten_, progress_);
            reader->FileName = fileName;
            reader->Today = Today();
            reader->Einlesen(lines);
            // a recognised file whose records were all dropped wrote nothing
            if (mTWDaten_.empty())
                code_ = 4;
            else if (CheckTours() && !Import())
                code_ = 4;
        }
        // With 0 or 5 Import has already committed. Every other code ends the transaction here,
        // which also removes barcode rows made while reading.
        if (code_ != 0 && code_ != 5)
            tr_->rollbackIfActive();
    } catch (...) {
        tr_->rollbackIfActive();
        throw;
    }
    return EndFile();
}

// Expects the records in file order and rewrites them: dairy, membership and status are filled in
// and the first record of each tour is marked. It is meant for freshly read records, since a
// second run would take the fallback dairy 3 for a known one.
void TdmTankwagen::BuildTours()
{
    lTour_.clear();
    int d = 0;
    // Looks ahead for the first known dairy so that records before it get one too. With dairies
    // none, 7, none, 9 the records end up with 7, 7, 7, 9.
    for (const auto &r : mTWDaten_)
        if (r.MOLKEREI) {
            d = *r.MOLKEREI;
            break;
        }
    int prevDairy = -1, prevTour = 0, prevFahrer = 0, prevFz = 0;
    for (size_t i = 0; i < mTWDaten_.size(); ++i) {
        TTWRecord &r = mTWDaten_[i];
        if (r.MOLKEREI)
            d = *r.MOLKEREI;
        const int dairy = d > 0 ? d : 3;
        int lm = 0;
        if (d > 0) {
            lm = r.LIEF_MOLK.value_or(0);
            // A number held by several dairies was left open by PostRecord. Now that the dairy is
            // known from other records, it can be found within that dairy.
            if (lm == 0 && r.LIEFERANT_TW) {
                kv::fb::Statement &q = st_->liefMolk;
                q.param(QStringLiteral("M")).setInteger(d);
                q.param(QStringLiteral("N")).setInteger(*r.LIEFERANT_TW);
                lm = q.scalar().toInt();
                q.close();
            }
        }
        const int tour = r.TOUR.value_or(0), fahrer = r.FAHRER.value_or(0), fz = r.FAHRZEUG.value_or(0);
        // A tour is a run of neighbouring records with the same dairy, tour, driver and vehicle; a
        // missing number compares as 0. Tour numbers 4, 4, 5, 4 therefore give three tours, not
        // two. The -1 makes the first record a start.
        const bool start =
            !(prevDairy != -1 && dairy == prevDairy && tour == prevTour && fahrer == prevFahrer && fz == prevFz);
        if (start)
            r.Tour_Status = 1;
        r.MOLKEREI = dairy;
        r.LIEF_MOLK = lm;
        // Without a membership there is nothing to ask the procedure about, so the status is fixed
        // at 2.
        r.STATUS = lm != 0 ? SupplierStatus(lm, *r.PDATUM) : 2;
        // State '1' means to be imported; CheckTours changes it to '2' for a tour already stored.
        // First is an index into mTWDaten_, so the vector must not be reordered afterwards.
        if (start)
            lTour_.push_back({'1', i});
        prevDairy = dairy;
        prevTour = tour;
        prevFahrer = fahrer;
        prevFz = fz;
    }
}

// Includes tours that CheckTours found to be already stored, as the state is not looked at.
std::vector<size_t> TdmTankwagen::TourStarts() const
{
    std::vector<size_t> out;
    for (const auto &t : lTour_)
        out.push_back(t.First);
    return out;
}

int TdmTankwagen::SupplierStatus(int liefMolk, TDateTime pdatum)
{
    kv::fb::Statement &q = st_->supplierStatus;
    q.param(QStringLiteral("LIEF_MOLK")).setInteger(liefMolk);
    q.param(QStringLiteral("PDATUM")).setTDateTime(pdatum);
    const int status = q.scalar().toInt();
    q.close();
    return status;
}

// Decides which tours Import may write. False means nothing is to be imported, with code_ set to 2
// or 3; true may come with code 5 when only part of the tours is new.
bool TdmTankwagen::CheckTours()
{
    StartProgress(int(mTWDaten_.size()));
    lTour_.clear();
    BuildTours();
    int accepted = 0;
    bool answer = true;
    // Adding 0 to LIEF_MOLK keeps Firebird from using an index on that column, so the search goes
    // by the other conditions.
    kv::fb::Statement q(db_, *tr_, QStringLiteral("select ID from KV_PROBE where LIEF_MOLK + 0=:LM and BARCODE=:BC and PDATUM=:PD"));
    for (auto &t : lTour_) {
        const TDateTime first = mTWDaten_[t.First].PDATUM.value_or(TDateTime());
        size_t i = t.First;
        int looked = 0;
        // Looks at no more than the first three samples of a tour and stops at the first one found
        // in the database; a single match marks the whole tour as stored.
        while (i < mTWDaten_.size() && (i == t.First || mTWDaten_[i].Tour_Status.value_or(0) == 0) && t.State == '1' &&
               looked < 3) {
            ++looked;
            const TTWRecord &r = mTWDaten_[i];
            q.param(QStringLiteral("LM")).setInteger(r.LIEF_MOLK.value_or(0));
            q.param(QStringLiteral("BC")).setInteger(r.BARCODE.value_or(0));
            q.param(QStringLiteral("PD")).setTDateTime(r.PDATUM.value_or(TDateTime()));
            if (q.scalar().toInt() != 0)
                t.State = '2';
            q.close();
            ++i;
        }
        if (t.State == '1') {
            ++accepted;
            // Asked at most once per file, for the first new tour. With AlterProbenahme 30 a
            // sample 31 days old leads to the question, one 30 days old does not. A setting of 0
            // or an unset AskOld skips it and the file goes on.
            if (accepted == 1 && AlterProbenahme != 0 && first.days() < TDateTime::fromDate(Today()).days() - AlterProbenahme &&
                AskOld) {
                const QString question = QStringLiteral("Tankwagendatei \"%1\" ist vom %2, trotzdem übernehmen?")
                                             .arg(fileName_, first.date().toString(QStringLiteral("dd.MM.yy")));
                if (!AskOld(question)) {
                    code_ = 2;
                    answer = false;
                    break;
                }
            }
        }
    }
    if (answer) {
        // Of three tours, one already stored gives code 5 and two are imported; all three stored
        // gives code 3 and the import stops.
        answer = accepted > 0;
        if (accepted == 0)
            code_ = 3;
        else if (accepted < int(lTour_.size()))
            code_ = 5;
    }
    return answer;
}

// Runs over all records before the first insert, including those of tours that will be skipped.
// The limits come from the columns themselves, so they follow the database definition.
void TdmTankwagen::CheckValueRange() const
{
    const QHash<QString, kv::TValueRange> tour = hvs_FIBTools::ColumnRanges(*tr_, QStringLiteral("KV_TOUR"));
    const QHash<QString, kv::TValueRange> probe = hvs_FIBTools::ColumnRanges(*tr_, QStringLiteral("KV_PROBE"));
    for (size_t i = 0; i < mTWDaten_.size(); ++i) {
        const TTWRecord &r = mTWDaten_[i];
        // Counts the records kept by the reader, starting at 1; since dropped records are not
        // counted, this is not the line number in the file.
        QString where = QStringLiteral("Datei \"%1\", Datensatz %2").arg(fileName_).arg(i + 1);
        if (r.BARCODE_TW && !r.BARCODE_TW->isEmpty())
            where += QStringLiteral(" (Barcode %1)").arg(*r.BARCODE_TW);
        // Generic in the value type so that int and double fields share it; an empty field is not
        // checked.
        auto check = [&where](const QHash<QString, kv::TValueRange> &ranges, const char *column, const char *caption,
                              const auto &value, const QString &unit = {}) {
            if (value)
                kv::CheckRange(QString::fromUtf8(caption), double(*value), ranges.value(QString::fromLatin1(column)), unit, where);
        };
        check(tour, "TOUR", "Tour", r.TOUR);
        check(tour, "ORG_MNR", "Molkerei", r.MOLKEREI_TW);
        check(tour, "FAHRER", "Fahrer", r.FAHRER);
        check(tour, "FAHRZEUG", "Fahrzeug", r.FAHRZEUG);
        check(probe, "ORG_LNR", "Lieferant", r.LIEFERANT_TW);
        check(probe, "PNR_TW", "Probennumerator Tankwagen", r.PNR_TW);
        check(probe, "MMENGE", "Milchmenge", r.MMENGE, kvConstPWert::Einheit(23));
        check(probe, "TEMP", "Temperatur", r.TEMP, kvConstPWert::Einheit(20));
    }
}

// Writes from the top down, because each level needs the id returned by the one above: batch, then
// tour, then samples. It commits itself, and on an exception it rolls back and passes the error
// on.
bool TdmTankwagen::Import()
{
    StartProgress(int(mTWDaten_.size()));
    if (mTWDaten_.empty())
        return false;
    CheckValueRange();
    QStringList newTours, newWithoutDairy;
    int newSamples = 0;
    int batch = 0;
    try {
        {
            kv::fb::Statement q(db_, *tr_,
                                QStringLiteral("INSERT INTO KV_TWAGEN(ID, BATCH_TW, JOB) VALUES(gen_id(KV_TWAGEN,1), :BATCH_TW, :JOB) RETURNING ID"));
            // The name is cut to 30 characters, and an empty name is stored as NULL.
            const QString b = fileName_.left(30);
            if (b.isEmpty())
                q.param(QStringLiteral("BATCH_TW")).setNull();
            else
                q.param(QStringLiteral("BATCH_TW")).setString(b);
            q.param(QStringLiteral("JOB")).setInteger(job_);
            batch = q.scalar().toInt();
        }
        kv::fb::Statement qTour(db_, *tr_,
                                QStringLiteral("INSERT INTO KV_TOUR(ID, TWAGEN, TOUR, MOLKEREI, ORG_MNR, FAHRER, FAHRZEUG, JOB, STATUS) "
                                               "VALUES(gen_id(KV_TOUR,1), :TWAGEN, :TOUR, 3, :ORG_MNR, :FAHRER, :FAHRZEUG, :JOB, 0) RETURNING ID"));
        // Each tour is inserted with dairy 3 and gets its real one only when a sample with a known
        // supplier turns up.
        kv::fb::Statement qTourDairy(db_, *tr_, QStringLiteral("UPDATE KV_TOUR SET MOLKEREI=:M WHERE ID=:ID"));
        kv::fb::Statement qProbe(
            db_, *tr_,
            QStringLiteral("INSERT INTO KV_PROBE(ID, LIEF_MOLK, ORG_LNR, PDATUM, TOUR, BARCODE, PNR_TW, P_BKZ, P_BGR, MMENGE, "
                           "MMENGE_BKZ, MMENGE_BGR, TEMP, JOB, STATUS) VALUES(gen_id(KV_PROBE,1), :LIEF_MOLK, :ORG_LNR, :PDATUM, "
                           ":TOUR, :BARCODE, :PNR_TW, :P_BKZ, :P_BGR, :MMENGE, 1, 1, :TEMP, :JOB, :STATUS) RETURNING ID"));
        kv::fb::Statement qFindBProbe(db_, *tr_,
                                      QStringLiteral("EXECUTE PROCEDURE KVP_BATCHPROBE_ZUORDNEN(:PROBE, :BARCODE, :VUDATUM, :BUDATUM)"));
        for (const auto &t : lTour_) {
            if (t.State != '1')
                continue;
            const TTWRecord &head = mTWDaten_[t.First];
            // The first record speaks for the tour. Tour, driver and vehicle agree within it by
            // construction, but MOLKEREI_TW is not compared in BuildTours, so later differing
            // values are not stored.
            bindOpt(qTour.param(QStringLiteral("TOUR")), head.TOUR);
            bindOpt(qTour.param(QStringLiteral("ORG_MNR")), head.MOLKEREI_TW);
            bindOpt(qTour.param(QStringLiteral("FAHRER")), head.FAHRER);
            bindOpt(qTour.param(QStringLiteral("FAHRZEUG")), head.FAHRZEUG);
            qTour.param(QStringLiteral("TWAGEN")).setInteger(batch);
            qTour.param(QStringLiteral("JOB")).setInteger(job_);
            const int tourId = qTour.scalar().toInt();
            qTour.close();
            newTours << QString::number(tourId);
            bool dairySet = false;
            // Runs up to the next start mark, even if that tour is itself skipped, so samples of a
            // stored tour never slip into the one before it.
            for (size_t i = t.First; i < mTWDaten_.size() && (i == t.First || mTWDaten_[i].Tour_Status.value_or(0) != 1); ++i) {
                const TTWRecord &r = mTWDaten_[i];
                // A missing P_BKZ counts as 1. Code 6 gives the pair 6 and 6, or 1 and 6 when
                // SProbeNurBgr is set; any other code is kept and paired with 1.
                int bkz = r.P_BKZ.value_or(1), bgr = 1;
                if (bkz == 6) {
                    bgr = 6;
                    if (SProbeNurBgr)
                        bkz = 1;
                }
                qProbe.param(QStringLiteral("STATUS")).setInteger(r.STATUS.value_or(0));
                qProbe.param(QStringLiteral("P_BKZ")).setInteger(bkz);
                qProbe.param(QStringLiteral("P_BGR")).setInteger(bgr);
                qProbe.param(QStringLiteral("LIEF_MOLK")).setInteger(r.LIEF_MOLK.value_or(0));
                bindOpt(qProbe.param(QStringLiteral("ORG_LNR")), r.LIEFERANT_TW);
                bindOpt(qProbe.param(QStringLiteral("PNR_TW")), r.PNR_TW);
                qProbe.param(QStringLiteral("TOUR")).setInteger(tourId);
                qProbe.param(QStringLiteral("PDATUM")).setTDateTime(r.PDATUM.value_or(TDateTime()));
                bindOpt(qProbe.param(QStringLiteral("BARCODE")), r.BARCODE);
                bindOpt(qProbe.param(QStringLiteral("MMENGE")), r.MMENGE);
                bindOpt(qProbe.param(QStringLiteral("TEMP")), r.TEMP);
                qProbe.param(QStringLiteral("JOB")).setInteger(job_);
                const int probe = qProbe.scalar().toInt();
                qProbe.close();
                ++newSamples;
                // The first sample with a membership decides the dairy, and later ones do not
                // change it.
                if (!dairySet && r.LIEF_MOLK.value_or(0) != 0) {
                    qTourDairy.param(QStringLiteral("M")).setInteger(r.MOLKEREI.value_or(3));
                    qTourDairy.param(QStringLiteral("ID")).setInteger(tourId);
                    qTourDairy.execute();
                    dairySet = true;
                }
                // Hands the new sample to the procedure with a range of days from the sampling day
                // to DiffProbenahme days later: with 5, day 10 gives 10 to 15. Samples without a
                // barcode have nothing to be matched by.
                if (r.BARCODE && r.PDATUM) {
                    const QDate day = r.PDATUM->date();
                    qFindBProbe.param(QStringLiteral("PROBE")).setInteger(probe);
                    qFindBProbe.param(QStringLiteral("BARCODE")).setInteger(*r.BARCODE);
                    qFindBProbe.param(QStringLiteral("VUDATUM")).setDate(day);
                    qFindBProbe.param(QStringLiteral("BUDATUM")).setDate(day.addDays(DiffProbenahme));
                    qFindBProbe.execute();
                }
                StepProgress();
            }
            if (!dairySet)
                newWithoutDairy << QString::number(tourId);
        }
        tr_->commit();
    } catch (...) {
        tr_->rollbackIfActive();
        throw;
    }
    // Added only after the commit, so a file that was rolled back leaves no ids or counts behind.
    tours_ << newTours;
    toursWithoutDairy_ << newWithoutDairy;
    samples_ += newSamples;
    // The name uses the batch id, so it points to a row that is already stored: batch 57 gives
    // ID_57.TW.
    Archivieren(QStringLiteral("ID_%1.TW").arg(batch));
    return true;
}

// The dairy folder is its number padded to four digits, so 12 becomes "0012"; it depends on the
// settings read for the current file.
QStringList TdmTankwagen::ArchiveFolders() const
{
    QStringList folders{QStringLiteral("TWagen")};
    // per dairy when the file was imported for one
    if (settings_.MolkereiID > 0)
        folders << QString::number(settings_.MolkereiNr).rightJustified(4, QLatin1Char('0'));
    return folders;
}

// Adds up the procedure's counts over the tours of every file imported so far, not just the last
// one, so it belongs after the imports.
int TdmTankwagen::TestDoppelteBarcodes()
{
    StartProgress(int(tours_.size()));
    int sum = 0;
    try {
        kv::fb::Statement q(db_, *tr_, QStringLiteral("SELECT ANZ FROM KVP_TEST_BCODE_DOPP_PROBE(:TOUR)"));
        for (const QString &t : tours_) {
            q.param(QStringLiteral("TOUR")).setInteger(t.toInt());
            sum += q.scalar().toInt();
            q.close();
            StepProgress();
        }
        tr_->commitIfActive();
    } catch (...) {
        tr_->rollbackIfActive();
        throw;
    }
    return sum;
}

// Skips the first from tours. A caller that noted the number of tours before a file gets only the
// ones that file added.
QStringList TdmTankwagen::ImportedTourTexts(qsizetype from)
{
    return TourTexts(tours_.mid(from));
}

QStringList TdmTankwagen::ToursWithoutDairyTexts()
{
    return TourTexts(toursWithoutDairy_);
}

// Keeps the order of the ids, but a tour for which the procedure returns no row is left out, so
// the result can be shorter than the list and must not be matched to it by position.
QStringList TdmTankwagen::TourTexts(const QStringList &ids)
{
    QStringList out;
    try {
        kv::fb::Statement q(db_, *tr_, QStringLiteral("SELECT TOUR_NR, VPDATUM, BPDATUM FROM KVP_I_TWAGEN_KOPF(:T, 1)"));
        for (const QString &t : ids) {
            q.param(QStringLiteral("T")).setInteger(t.toInt());
            q.execute();
            if (q.next())
                out << kvTourText::TourText(q.field(QStringLiteral("TOUR_NR")).value(), q.field(QStringLiteral("VPDATUM")).value(),
                                          q.field(QStringLiteral("BPDATUM")).value());
            q.close();
        }
        tr_->commitIfActive();
    } catch (...) {
        tr_->rollbackIfActive();
        throw;
    }
    return out;
}
