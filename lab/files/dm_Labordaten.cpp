/*
 * Reads a laboratory file into records, ties them to open tour samples by barcode and stores them
 * as one batch with its batch samples and values. TdmLabordaten picks a reader for the bytes; the
 * reader fills mLabDaten_ and asks back through TLabLookup for barcodes. MatchSamples then adds
 * the sample IDs and Import writes the rows. The steps share the records, type_ and one
 * transaction, and their order counts, because duplicate barcodes are known only after the whole
 * file is read. A refused file ends with a code that ErrorText words, while a missing examination
 * date or missing analysis kinds throw.
 */
#include "lab/files/dm_Labordaten.h"

#include "database/data/hvs_FIBTools.h"
#include "database/product/kvAnalysisTypes.h"
#include "database/product/kvConstPWert.h"
#include "foundation/kvException.h"
#include "lab/files/kvAD_MSC_BSC.h"
#include "lab/samples/dm_Probe.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_fixed.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDir>
#include <QFile>
#include <cmath>

using kv::TDateTime;

// Guards the access to Werte by kind: 0 and 19 to 29 are refused, so Import and CheckValueRange
// skip such a kind even when the settings name it.
bool TLabRecord::HasField(int kind)
{
    return (kind >= 1 && kind <= 18) || kind == 30;
}

// ---- TCLabordaten ---------------------------------------------------------------------------

TCLabordaten::TCLabordaten(TLabLookup &lookup, std::vector<TLabRecord> &records, bool noDate)
    : lookup_(lookup), records_(records), noDate_(noDate)
{
}

// The base recognises no file; a reader class has to bring its own test to be chosen by
// ImportFile.
bool TCLabordaten::Erkennen(const QByteArray &, TLabLookup &)
{
    return false;
}

// The base part of reading: records and barcode counts of an earlier file must go first, or
// IsDuplicateBarcode would count across files.
void TCLabordaten::Einlesen(const QByteArray &)
{
    barcodes_.clear();
    records_.clear();
    open_ = false;
}

// Counts by the ID of the barcode row, not by the text in the file. The answer is final only when
// the last record is finished: a barcode at records 2 and 9 still looks single at record 5.
bool TCLabordaten::IsDuplicateBarcode(int barcode) const
{
    return barcodes_.value(barcode) >= 2;
}

// Closes the record last appended and decides whether it stays; records_ must not be empty here. A
// record without barcode text stays if it holds a value of one of the listed kinds. One with
// barcode text stays only if the lookup finds a row with status 1, whatever values it has.
void TCLabordaten::FinishRecord()
{
    open_ = false;
    TLabRecord &r = records_.back();
    bool keep = false;
    if (!r.BARCODE_Lab) {
        for (int k : {1, 2, 3, 4, 8, 13, 18, 16, 5, 7, 10, 30})
            keep = keep || r.Werte[size_t(k)].has_value();
    } else if (const auto row = lookup_.FindBarcode(*r.BARCODE_Lab)) {
        // Counted before the status is looked at, so a record dropped below still makes its
        // barcode a duplicate for the others.
        if (row->ID > 0) {
            r.BARCODE = row->ID;
            ++barcodes_[row->ID];
        }
        keep = row->Status == 1;
    }
    if (!keep)
        records_.pop_back();
}

// ---- TdmLabordaten --------------------------------------------------------------------------

// Per sample only the barcode and the sample are looked up by index: "+ 0" keeps the open tour
// samples, the date range (every tour sample of those days) and the value table's key order out
// of the plans, which otherwise cost a walk over all of them for each sample.
struct TdmLabordaten::TStatements {
    // The condition on B.STATUS also leaves out samples without a tour, as their status is null
    // after the left join. The newest sample comes first in match, the row with the lowest ID in
    // valueOf.
    kv::fb::Statement findBatchProbe, match, valueOf, updateValue, insertValue;
    TStatements(kv::fb::Database &db, kv::fb::Transaction &tr)
        : findBatchProbe(db, tr, QStringLiteral("select i from KVP_FIND_BATCHPROBE(:BC, :UD, :ART)")),
          match(db, tr,
                QStringLiteral("SELECT A.ID, A.LIEF_MOLK, A.STATUS, C.MOLKEREI FROM KV_PROBE A left join KV_TOUR B on A.TOUR=B.ID "
                               "left join KV_LIEF_MOLK C on A.LIEF_MOLK=C.ID WHERE (A.UERGEBNIS + 0 is null) and A.BARCODE=:BARCODE and "
                               "(B.STATUS<3) and (A.PDATUM + 0 between :VPDATUM and :BPDATUM) order by A.PDATUM desc, A.ID desc")),
          valueOf(db, tr, QStringLiteral("select first 1 ID, BATCHPROBE from KV_PROBE_AWERTE where PROBE=:P and ART=:A order by ID + 0")),
          updateValue(db, tr, QStringLiteral("update KV_PROBE_AWERTE set WERT=:WERT, BKZ=:BKZ, BGR=:BGR, BATCHPROBE=:BP, JOB=:JOB where ID=:ID")),
          insertValue(db, tr,
                      QStringLiteral("insert into KV_PROBE_AWERTE(ID, PROBE, ART, WERT, BKZ, BGR, BATCHPROBE, JOB) "
                                     "values(gen_id(KV_PROBE_AWERTE,1), :PROBE, :ART, :WERT, :BKZ, :BGR, :BP, :JOB)"))
    {
    }
};

// The statements are prepared on the base's transaction, so the base has to be built before st_.
TdmLabordaten::TdmLabordaten(kv::fb::Database &db, int job, const QString &archiveRoot)
    : TkvFileImport(db, job, archiveRoot), st_(std::make_unique<TStatements>(db, *tr_)), probe_(std::make_unique<TdmProbe>(db))
{
    RegisterReader(TCAD_MSC_BSC::Class());
}

TdmLabordaten::~TdmLabordaten() = default;

void TdmLabordaten::RegisterReader(const TLabordatenClass &cls)
{
    AddReader(readers_, cls, QStringLiteral("Labordatentyp schon registriert"));
}

// Also reads the setting that ImportFile passes to the reader as noDate_, so a setting changed
// later takes effect with the next call. The commit ends the transaction opened for this query.
void TdmLabordaten::SetProgress(kv::Progress *progress)
{
    progress_ = progress;
    kv::fb::Statement q(db_, *tr_, QStringLiteral("select BATCHLAB_EINLESEN from KVP_I_LABOR_MOLK_EINST(1,0,0)"));
    noDate_ = q.scalar().toInt() == 1;
    q.close();
    tr_->commitIfActive();
}

// the import's own result codes stay apart from the analysis types' codes
static_assert(!kvAnalysisTypes::OfRefusedCode(1) && !kvAnalysisTypes::OfRefusedCode(2) && !kvAnalysisTypes::OfRefusedCode(7),
              "an analysis type's result code is taken by the import");

// Codes 1, 2 and 7 are set by ImportFile itself, the others come from the analysis type that was
// not requested. A code that belongs to neither gives an empty text.
QString TdmLabordaten::ErrorText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("keine Labordatei");
    case 2: return QStringLiteral("Labordaten schon übernommen");
    case 7: return QStringLiteral("Fehler bei Übernahme");
    case kvAnalysisTypes::kUnknownCode: return QStringLiteral("Analyseart der Labordatei konnte nicht festgestellt werden.");
    default:
        if (const auto *t = kvAnalysisTypes::OfRefusedCode(code))
            return QString::fromUtf8(t->RefusedText);
        return {};
    }
}

QString TdmLabordaten::ErrorText() const
{
    return WithCause(ErrorText(code_));
}

// Maps the scan code, written as "#" and at least two upper-case hex digits, to the analysis kind:
// 10 becomes "#0A", 255 "#FF". An ID outside 1 to 30 is entered as 0, so the code is known but has
// no kind. If two rows share a scan code, the one read later replaces the other.
QHash<QString, int> TdmLabordaten::CodeList()
{
    QHash<QString, int> codes;
    kv::fb::Statement q(db_, *tr_, QStringLiteral("select ID, SCANCODE from KV_SCHL_PWERT where SCAN>0 and SCANCODE>0"));
    q.execute();
    while (q.next()) {
        const int id = q.field(0).asInteger();
        const QString code = QStringLiteral("#") + QString::number(q.field(1).asInteger(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        codes.insert(code, id >= 1 && id <= 30 ? id : 0);
    }
    q.close();
    return codes;
}

// Answers the reader's question in FinishRecord; without a row the record there is dropped.
std::optional<TLabLookup::TBarcodeRow> TdmLabordaten::FindBarcode(const QString &text)
{
    const auto row = FindBarcodeRow(text);
    return row ? std::optional<TBarcodeRow>(TBarcodeRow{row->ID, row->Status}) : std::nullopt;
}

bool TdmLabordaten::ImportFile(const QString &folder, int requestedTypes, const QString &fileName)
{
    QFile f(QDir(folder).filePath(fileName));
    if (!f.open(QIODevice::ReadOnly))
        throw kv::Exception(QStringLiteral("Datei \"%1\" konnte nicht gelesen werden").arg(f.fileName()));
    return ImportFile(f.readAll(), folder, requestedTypes, fileName);
}

// Resets the results of the previous file, then recognises, reads, checks, matches and imports. A
// refusal sets code_ and goes on to EndFile; an exception rolls back and leaves the method.
bool TdmLabordaten::ImportFile(const QByteArray &bytes, const QString &folder, int requestedTypes, const QString &fileName)
{
    folder_ = folder;
    fileName_ = fileName;
    type_ = 0;
    code_ = 0;
    cause_.clear();
    archived_.clear();
    mLabDaten_.clear();
    // The records stand at fixed byte positions of Windows-1252 text: a file an editor saved as
    // UTF-8 is brought back to them. What looks like UTF-16 by its NUL bytes alone may be the
    // padding of a real file, which is read as it is.
    const kv::DecodedText text = kv::decodeText(bytes);
    const QByteArray data = text.encoding == kv::TextEncoding::Utf8 ? kv::toAnsi(text.text) : bytes;
    // One transaction per file: a refused or failed file leaves no row, barcodes included.
    tr_->rollbackIfActive();
    tr_->start();
    try {
        const TLabordatenClass *cls = nullptr;
        // The loop runs on after a hit, so of several readers that recognise the data the one
        // registered last is taken.
        for (const auto &r : readers_)
            if (r.Erkennen(data, *this))
                cls = &r;
        if (!cls) {
            code_ = 1;
            if (text.encoding == kv::TextEncoding::Utf16)
                cause_ = EncodingCause(kv::encodingName(text.encoding));
        } else {
            auto reader = cls->Create(*this, mLabDaten_, noDate_);
            reader->FileName = fileName;
            reader->Today = Today();
            // Cut has to be set before Einlesen, as do the file name and today's date, so that
            // they are in place while the records are read.
            if (auto *msc = dynamic_cast<TCAD_MSC_BSC *>(reader.get()))
                msc->Cut = probe_->BatchLabBarcode;
            reader->Einlesen(data);
            type_ = reader->AnalysisType();
            // requestedTypes is a bit mask with one bit per analysis type: 6 (binary 110) accepts
            // types 1 and 2, and a file of type 3 is refused with that type's own code.
            if (!((requestedTypes >> type_) & 1)) {
                const auto *t = kvAnalysisTypes::OfType(type_);
                code_ = t ? t->RefusedCode : kvAnalysisTypes::kUnknownCode;
            } else {
                // Only the first record is checked, as its date becomes the date of the whole
                // batch. A file without records passes here and is refused by Import with code 7.
                if (!mLabDaten_.empty() && !mLabDaten_.front().UDATUM)
                    throw kv::Exception(QStringLiteral("Labordatei \"%1\" hat kein Untersuchungsdatum").arg(fileName));
                int dairy = 0;
                if (!MatchSamples(dairy, *reader))
                    code_ = 2;
                else if (!Import(dairy))
                    code_ = 7;
            }
        }
        // Import has already committed when the code is 0, so this undoes only refused files,
        // including anything written while reading.
        if (code_ != 0)
            tr_->rollbackIfActive();
    } catch (...) {
        tr_->rollbackIfActive();
        throw;
    }
    return EndFile();
}

// Asks the database how far this barcode is known for the date and kind. MatchSamples takes 2 or
// more as already imported, Import takes up to 1 as not yet. The statement is closed so that the
// next call can run it again.
int TdmLabordaten::FindBatchProbe(int barcode, TDateTime udatum, int kind)
{
    kv::fb::Statement &q = st_->findBatchProbe;
    q.param(QStringLiteral("BC")).setInteger(barcode);
    q.param(QStringLiteral("UD")).setDate(udatum.date());
    q.param(QStringLiteral("ART")).setInteger(kind);
    const int i = q.scalar().toInt();
    q.close();
    return i;
}

// Sets PROBE in the records and finds the dairy whose analysis kinds apply. Returns false when the
// file was imported before; records without a matching sample stay and are imported without one.
bool TdmLabordaten::MatchSamples(int &dairy, const TCLabordaten &reader)
{
    dairy = 0;
    int n = 0;
    StartProgress(int(mLabDaten_.size()));
    const auto *type = kvAnalysisTypes::OfType(type_);
    const int c = type ? type->KeyKind : 0;
    kv::fb::Statement &q = st_->match;
    for (auto &r : mLabDaten_) {
        if (r.BARCODE) {
            const TDateTime ud = r.UDATUM.value_or(TDateTime());
            TDateTime from;
            // The sampling date limits the search if it is not after the examination. Otherwise
            // the search goes back DiffProbenahme days: examined on day 10 with a difference of 3,
            // samples of days 7 to 10 are considered.
            if (r.PDATUM && !(ud < *r.PDATUM))
                from = r.PDATUM->datePart();
            else
                from = ud.datePart().addDays(-probe_->DiffProbenahme);
            q.param(QStringLiteral("BARCODE")).setInteger(*r.BARCODE);
            q.param(QStringLiteral("VPDATUM")).setTDateTime(from);
            q.param(QStringLiteral("BPDATUM")).setTDateTime(ud.datePart());
            q.execute();
            while (!r.PROBE && q.next()) {
                // A sample with this status bit takes no values: the record is marked with status
                // 2 and the search goes on to older samples. The mark stays even if one of those
                // matches.
                if (q.field(2).asInteger() & 4) {
                    r.STATUS = 2;
                    continue;
                }
                // With a duplicate barcode it is unclear which record belongs to the sample, so
                // none of them gets it. PROBE then stays empty and the loop runs through all rows
                // found.
                if (!reader.IsDuplicateBarcode(*r.BARCODE))
                    r.PROBE = q.field(0).asInteger();
                // The dairy is taken from the third row with a supplier, counted over the whole
                // file. With fewer than three it stays 0, and also when that third row has no
                // dairy, since n has then passed 3.
                if (q.field(1).asInteger() != 0 && dairy == 0) {
                    ++n;
                    if (n == 3)
                        dairy = q.field(3).asInteger();
                }
            }
            q.close();
        }
        StepProgress();
    }
    // already imported: looked for at the first three barcoded records
    int counted = 0;
    for (const auto &r : mLabDaten_) {
        if (counted >= 3)
            break;
        // Records without barcode do not count towards the three, and one hit is enough to refuse
        // the file. A file without barcodes is never found to be imported.
        if (r.BARCODE.value_or(0) > 0) {
            ++counted;
            if (FindBatchProbe(*r.BARCODE, r.UDATUM.value_or(TDateTime()), c) >= 2)
                return false;
        }
    }
    return true;
}

// Writes the batch head, then per record a batch sample and its values, and commits itself. It
// relies on MatchSamples having set PROBE and STATUS. An empty file returns false before anything
// is written.
bool TdmLabordaten::Import(int dairy)
{
    StartProgress(int(mLabDaten_.size()));
    if (mLabDaten_.empty())
        return false;
    int batch = 0;
    try {
        QList<int> kinds;
        {
            // Dairy 0 means that none was found; the kinds are then taken without the filter on
            // AKTIV.
            kv::fb::Statement q(db_, *tr_,
                                QStringLiteral("select ART from KVP_I_PUEBERN_ART(1, :M) %1")
                                    .arg(dairy > 0 ? QStringLiteral("where AKTIV = 1") : QString()));
            q.param(QStringLiteral("M")).setInteger(dairy);
            q.execute();
            // Clamping keeps the kind within the range of Werte: -2 becomes 0, which HasField
            // later skips, and 45 becomes 30.
            while (q.next())
                kinds << std::clamp(q.field(0).asInteger(), 0, 30);
        }
        // without kinds every value of the file would be dropped while the file counts as read
        if (kinds.isEmpty())
            throw EkvExceptionEingabe(
                nullptr, QStringLiteral("Für die Datenübernahme sind keine Analysenarten eingestellt: die Werte der "
                                        "Labordatei würden nicht gespeichert.\nDie Analysenarten werden unter Organisation > "
                                        "Einstellungen, Seite \"Labor\" (Probenübernahme), und je Molkerei im "
                                        "Molkereistamm eingestellt."));
        CheckValueRange(kinds);
        {
            kv::fb::Statement q(db_, *tr_,
                                QStringLiteral("INSERT INTO KV_BATCHLAB(ID, BATCH_LABOR, UDATUM, STATUS, JOB) "
                                               "VALUES(gen_id(KV_BATCHLAB,1), :BATCH_LABOR, :UDATUM, 0, :JOB) RETURNING ID"));
            // The batch carries the first 30 characters of the file name, or null when there is no
            // name.
            const QString b = fileName_.left(30);
            if (b.isEmpty())
                q.param(QStringLiteral("BATCH_LABOR")).setNull();
            else
                q.param(QStringLiteral("BATCH_LABOR")).setString(b);
            q.param(QStringLiteral("UDATUM")).setDate(mLabDaten_.front().UDATUM.value_or(TDateTime()).date());
            q.param(QStringLiteral("JOB")).setInteger(job_);
            batch = q.scalar().toInt();
        }
        kv::fb::Statement qBatchProbe(db_, *tr_,
                                      QStringLiteral("INSERT INTO KV_BATCHPROBE(ID, BATCHLAB, BARCODE, PNR_LAB, JOB, STATUS) "
                                                     "VALUES(gen_id(KV_BATCHPROBE,1), :BATCHLAB, :BARCODE, :PNR_LAB, :JOB, :STATUS) RETURNING ID"));
        for (const auto &r : mLabDaten_) {
            qBatchProbe.param(QStringLiteral("BATCHLAB")).setInteger(batch);
            qBatchProbe.param(QStringLiteral("STATUS")).setInteger(r.STATUS.value_or(0));
            if (r.BARCODE)
                qBatchProbe.param(QStringLiteral("BARCODE")).setInteger(*r.BARCODE);
            else
                qBatchProbe.param(QStringLiteral("BARCODE")).setNull();
            if (r.PNR_LAB)
                qBatchProbe.param(QStringLiteral("PNR_LAB")).setInteger(*r.PNR_LAB);
            else
                qBatchProbe.param(QStringLiteral("PNR_LAB")).setNull();
            qBatchProbe.param(QStringLiteral("JOB")).setInteger(job_);
            const int bp = qBatchProbe.scalar().toInt();
            qBatchProbe.close();
            // 0 stands for no sample; AddValue then stores the value with the batch sample alone.
            const int sample = r.PROBE.value_or(0);
            int written = 0;
            for (int k : kinds)
                if (TLabRecord::HasField(k) && r.Werte[size_t(k)]) {
                    AddValue(sample, bp, k, *r.Werte[size_t(k)]);
                    ++written;
                }
            // A record without a value of the chosen kinds gets one row of kind 0, unless its
            // barcode is already known for that date. The limit is the counterpart of the 2 in
            // MatchSamples.
            if (written == 0 && FindBatchProbe(r.BARCODE.value_or(0), r.UDATUM.value_or(TDateTime()), 0) <= 1)
                AddValue(sample, bp, 0, 0);
            StepProgress();
        }
        {
            // The returned count is not used. The call stands before the commit, so whatever the
            // procedure changes is kept or undone together with the batch.
            kv::fb::Statement q(db_, *tr_, QStringLiteral("SELECT ANZ FROM KVP_TEST_BCODE_DOPP_BATCH(:BATCHLAB)"));
            q.param(QStringLiteral("BATCHLAB")).setInteger(batch);
            q.scalar();
        }
        tr_->commit();
    } catch (...) {
        tr_->rollbackIfActive();
        throw;
    }
    // Archived after the commit under the batch ID, so batch 57 becomes "ID_57.Lab". An exception
    // from here on no longer undoes the batch.
    Archivieren(QStringLiteral("ID_%1.Lab").arg(batch));
    return true;
}

// A value beyond the value column refuses the file before anything is written, named as the
// reading errors are, with the unit the kind counts in.
void TdmLabordaten::CheckValueRange(const QList<int> &kinds) const
{
    // The limits come from the database column itself, so they follow a change of its type.
    const kv::TValueRange range = hvs_FIBTools::ColumnRanges(*tr_, QStringLiteral("KV_PROBE_AWERTE")).value(QStringLiteral("WERT"));
    for (size_t i = 0; i < mLabDaten_.size(); ++i) {
        const TLabRecord &r = mLabDaten_[i];
        // Only the kinds to be imported are checked; a value too large in another kind does not
        // refuse the file.
        for (int k : kinds) {
            if (!TLabRecord::HasField(k) || !r.Werte[size_t(k)])
                continue;
            // Without a laboratory number the record's position is named, counted from 1.
            kv::CheckRange(kvConstPWert::PWertText(k, false), *r.Werte[size_t(k)], range, kvConstPWert::Einheit(k),
                           QStringLiteral("Datei \"%1\", Probe %2 (Barcode %3)")
                               .arg(fileName_, QString::number(r.PNR_LAB.value_or(int(i) + 1)), r.BARCODE_Lab.value_or(QString())));
        }
    }
}

// Stores one value for a batch sample. If the sample already has a row of this kind without a
// batch sample, that row is filled; if it has none, a row is inserted. A sample of 0 or less gives
// a row with PROBE null. Kind 0 is the row for a record without values and gets its own BKZ and
// BGR.
void TdmLabordaten::AddValue(int sample, int batchProbe, int kind, double value)
{
    int bkz = 1, bgr = 1;
    if (kind == 0) {
        bkz = 3;
        bgr = 4;
    }
    int existing = 0;
    bool withoutSample = sample <= 0;
    if (sample > 0) {
        kv::fb::Statement &q = st_->valueOf;
        q.param(QStringLiteral("P")).setInteger(sample);
        q.param(QStringLiteral("A")).setInteger(kind);
        q.execute();
        if (q.next()) {
            existing = q.field(0).asInteger();
            // the sample holds this kind from another batch sample: a second value without sample
            if (!q.field(1).isNull()) {
                // Clearing the ID turns the update into an insert, so the value from the earlier
                // batch sample is not overwritten.
                existing = 0;
                withoutSample = true;
            }
        }
        q.close();
    }
    kv::fb::Statement &q = existing > 0 ? st_->updateValue : st_->insertValue;
    q.param(QStringLiteral("WERT")).setFixed(kv::Fixed4::fromDouble(value).raw());
    q.param(QStringLiteral("BKZ")).setInteger(bkz);
    q.param(QStringLiteral("BGR")).setInteger(bgr);
    q.param(QStringLiteral("BP")).setInteger(batchProbe);
    q.param(QStringLiteral("JOB")).setInteger(job_);
    // The parameters differ here: the update finds its row by ID and leaves PROBE and ART as they
    // are, the insert has to set both.
    if (existing > 0) {
        q.param(QStringLiteral("ID")).setInteger(existing);
    } else {
        if (withoutSample)
            q.param(QStringLiteral("PROBE")).setNull();
        else
            q.param(QStringLiteral("PROBE")).setInteger(sample);
        q.param(QStringLiteral("ART")).setInteger(kind);
    }
    q.execute();
}

// Depends on type_, which is known only after the file was read; a type not in the table goes to
// the folder for unknown ones.
QStringList TdmLabordaten::ArchiveFolders() const
{
    const auto *type = kvAnalysisTypes::OfType(type_);
    return {QStringLiteral("Labor"), QLatin1String(type ? type->ArchiveFolder : kvAnalysisTypes::kUnknownArchiveFolder)};
}
