/*
 * Reads a dairy's ADIS file, plain or zipped, and writes its suppliers, addresses, test results
 * and monthly ratings to the Firebird database. LoadFile parses the file, and ReadEntities then
 * looks up the supplier numbers and collects the periods covered. From there two paths lead on:
 * TakeOver writes the lines directly, while FillReview puts the result lines into a review table
 * whose rows SetAktion and AlleSetzen can change before TakeOverReview stores them. Both paths
 * share the supplier list suppliers_, the message list Meldungen and the single transaction tr_.
 * Suppliers have to be registered before their lines are written, and results before ratings,
 * because a rating links the results collected for its month.
 */
#include "interchange/dm_AdisImport.h"

#include "database/product/kvTools.h"
#include "foundation/hvs_Zip.h"
#include "interchange/kvAdis.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_ranges.h"
#include "platform/fb/kv_fb_statement.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

using StreamItem = hvs_AdisStream::ThvsAdisItem;
using hvs_AdisStream::ThvsEntitaet;
using kv::Fixed4;
using kv::TDateTime;
using kv::fb::Statement;

namespace {

using kvAdis::TArtItem;
using kvAdis::TWertArt;

// ReviewRows and TakeOverReview index Wert directly with the kind, so the array needs a slot for
// kMaxArt itself. Raising kMaxArt without enlarging the array stops the build here instead of
// writing past its end.
static_assert(sizeof(TImpUErg::Wert) / sizeof(TImpUErg::Wert[0]) == kvAdis::kMaxArt + 1);

// What a kind's value is called and counted in, for the refusal of a value beyond its column.
std::pair<QString, QString> kindCaption(int art)
{
    // Indexed by the kind: 17 entries, so that 16 is the last valid index. The null entries at 0
    // and 7 are kinds without a name here.
    static const char *const names[17] = {nullptr,        "Fett",      "Eiweiß",        "Laktose",     "fettfreie Trockenmasse",
                                          "Zellzahl",     "Keimzahl",  nullptr,         "Gefrierpunkt", "Hemmstoff",
                                          "Harnstoff",    "Buttersäure", "Streptokokken", "pH-Wert",    "Clostridien",
                                          "Coliforme",    "freie Fettsäure"};
    // The range test stands before the array access, so a kind outside 1 to 16 does not read
    // beyond the table. Kind 30 lies outside it and is named separately. What remains gets its
    // number: 7 has a null entry and becomes "Art 7".
    const QString name = art >= 1 && art <= 16 && names[art] ? QString::fromUtf8(names[art])
                         : art == 30                         ? QStringLiteral("IBC")
                                                             : QStringLiteral("Art %1").arg(art);
    QString unit;
    // A kind outside these cases keeps an empty unit, for example 13 (pH-Wert).
    if (art >= 1 && art <= 4)
        unit = QStringLiteral("%");
    else if (art == 5 || art == 6)
        unit = QStringLiteral("Tsd./ml");
    else if (art == 8)
        unit = QStringLiteral("°C");
    return {name, unit};
}

// The review table's column of each kind.
const char *reviewColumn(int art)
{
    // Null for a kind the table does not know. FillReview passes kinds it has just taken from that
    // same table.
    const TArtItem *a = kvAdis::ArtItemOfArt(art);
    return a ? a->Feld : nullptr;
}

// Turns an item into the number to be stored, by the conversion its kind asks for. An empty result
// is not an error: resultLine and FillReview list the value as refused and go on with the rest of
// the line.
std::optional<Fixed4> convert(const StreamItem &item, TWertArt conv)
{
    switch (conv) {
    case TWertArt::Currency:
        return item.AsCurrency();
    case TWertArt::Integer: {
        if (const std::optional<qint64> v = item.AsIntegerIfNumber())
            return Fixed4::fromInt(*v);
        (void)item.AsCurrency(); // a field that holds no number stops the file
        return std::nullopt;     // a fraction: the value is refused and listed
    }
    // Brings the value to zero or below, whichever way the sender writes the sign: 0.52 becomes
    // -0.52, while -0.52 and 0 pass unchanged.
    case TWertArt::Negated: {
        const Fixed4 v = item.AsCurrency();
        return v > Fixed4() ? -v : v;
    }
    case TWertArt::Hemm: {
        // HemmFromAdis leaves v empty when it has no value for the item, and that is handed on as
        // a refusal instead of being stored as 0.
        kvAdis::FieldValue v;
        kvAdis::HemmFromAdis(&v, &item);
        if (!v)
            return std::nullopt;
        return Fixed4::fromInt(*v);
    }
    }
    // A conversion not handled above counts as refused, so nothing is stored for it.
    return std::nullopt;
}

// Months are kept as their first day throughout, so that two dates of one month compare equal:
// 17.03.2024 and 31.03.2024 both give 01.03.2024.
QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

// Accepts 0 to 9 and no other Unicode digits, unlike QChar::isDigit. An empty text passes as well,
// so callers have to rule it out first: barcodeText asks for isEmpty before, keepMonthOf for at
// least six characters.
bool allDigits(const QString &t)
{
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Why a date item cannot be taken: no date, or one the imports do not take (before 2011 or after
// tomorrow), named as the file writes it; empty when it can. `what` is the caption with its
// article, `noDate` what a text that is none is not.
QString dateRefusal(const StreamItem &item, const QString &what, const QString &noDate, bool month)
{
    const TDateTime read = item.AsDate();
    const QString written = item.AsString();
    if (read.isNull())
        return QStringLiteral("%1 \"%2\" ist %3").arg(what, written, noDate);
    // Taken once, so that the check and the upper limit named in the message rest on the same day
    // even around midnight.
    const QDate today = QDate::currentDate();
    // A rating month is judged by its first day, whatever day the file gives with it. On 31 March
    // the month of April is therefore still accepted, since 1 April is tomorrow; on 30 March it is
    // not.
    const QDate day = month ? firstOfMonth(read.date()) : read.date();
    if (!kvTools::ImportDateAllowed(TDateTime::fromDate(day), today))
        return QStringLiteral("%1 \"%2\" liegt außerhalb des zulässigen Zeitraums vom 01.01.2011 bis %3")
            .arg(what, written, today.addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
    return {};
}

// Shared by ReadEntities and lineDateRefusal, so that the period shown after loading is judged by
// the same rule as the lines taken over later.
QString sampleDateRefusal(const StreamItem &item)
{
    return dateRefusal(item, QStringLiteral("Das Probenahmedatum"), QStringLiteral("kein gültiges Datum"), false);
}

// The counterpart for rating months, used by ReadEntities for the period and by ratingLine for the
// line itself.
QString ratingMonthRefusal(const StreamItem &item)
{
    return dateRefusal(item, QStringLiteral("Der Abrechnungsmonat"), QStringLiteral("kein gültiger Monat"), true);
}

// Program-computed integers only.
QString idList(const std::vector<int> &ids)
{
    // No ids give an empty text, and "in ()" is not valid SQL. A caller therefore has to know that
    // its list is filled, as resultLine does, or leave the condition out, as ratingLine does.
    QStringList s;
    for (int id : ids)
        s << QString::number(id);
    return s.join(QLatin1Char(','));
}

// An empty value is stored as NULL, which keeps "not delivered" apart from a delivered 0.
void setFixed(kv::fb::Param &p, const std::optional<Fixed4> &v)
{
    if (v)
        p.setFixed(v->raw());
    else
        p.setNull();
}

// Compares whole entries of the comma-separated list, so a number is not found as part of a longer
// one. Entries are not trimmed: in "884411, 880021" the second one starts with a blank and does
// not match "880021".
bool selected(const QString &selection, const char *entity)
{
    return selection.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(QLatin1String(entity));
}

QString lineText(const ThvsEntitaet &e)
{
    // FileLine gives the line in the file for the current record. Where it gives none, the
    // record's position is named instead, counted from 1: index 0 reads "Satz 1".
    const int line = e.Zeilen.FileLine(e.CurrentLine());
    return line > 0 ? QStringLiteral("Zeile %1").arg(line) : QStringLiteral("Satz %1").arg(e.CurrentLine() + 1);
}

// The address columns as the address window names them.
QString addressCaption(const QString &column)
{
    // Built once at the first call. The keys are the columns addressLine fills; a column added
    // there without a caption here appears in messages under its database name.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("KURZ"), QStringLiteral("Kurzname")},      {QStringLiteral("NAME1"), QStringLiteral("Name1")},
        {QStringLiteral("NAME2"), QStringLiteral("Name2")},        {QStringLiteral("NAME3"), QStringLiteral("Name3")},
        {QStringLiteral("STRASSE"), QStringLiteral("Strasse")},    {QStringLiteral("ORTSTEIL"), QStringLiteral("Ortsteil")},
        {QStringLiteral("PLZ"), QStringLiteral("Plz")},            {QStringLiteral("ORT"), QStringLiteral("Ort")},
        {QStringLiteral("PFACH_PLZ"), QStringLiteral("Postfach Plz")}, {QStringLiteral("PFACH_NR"), QStringLiteral("Postfachnummer")},
        {QStringLiteral("TEL1"), QStringLiteral("Telefon1")},      {QStringLiteral("TEL2"), QStringLiteral("Telefon2")},
        {QStringLiteral("FAX"), QStringLiteral("Fax")},            {QStringLiteral("EMAIL"), QStringLiteral("eMail-Adresse")},
        {QStringLiteral("MLPNR"), QStringLiteral("MLP-Nummer")},   {QStringLiteral("TSKNR"), QStringLiteral("TSK-Nummer")},
        {QStringLiteral("EUNR"), QStringLiteral("EU-Nummer")},     {QStringLiteral("NUMMER"), QStringLiteral("Kunden-Nr.")},
        {QStringLiteral("LAND"), QStringLiteral("Land")},          {QStringLiteral("KREIS"), QStringLiteral("Kreis")}};
    return captions.value(column, column);
}

} // namespace

// Finds the month or appends an empty one. The comparison is exact, so callers pass the first day
// of the month. Use the reference at once and do not hold it across another call, which may append
// to Monate.
TBewUErg &TLief_Molk::Monat(TDateTime month)
{
    for (TBewUErg &m : Monate)
        if (m.Monat == month)
            return m;
    Monate.push_back({month, {}});
    return Monate.back();
}

// The transaction is not started here; sql() and inTransaction() do that when work arrives.
TdmAdisImport::TdmAdisImport(kv::fb::Database &db) : db_(db), tr_(db, this, QStringLiteral("tr")) {}

// Drops whatever an abandoned review has left uncommitted. Errors are swallowed because an
// exception leaving a destructor would end the program.
TdmAdisImport::~TdmAdisImport()
{
    try {
        tr_.rollbackIfActive();
    } catch (...) {
    }
}

// The way the statements of this class are made: all of them run in tr_, which is started on
// demand. It is also called from within inTransaction, so start() has to tolerate a transaction
// that is already open.
std::unique_ptr<Statement> TdmAdisImport::sql(const QString &text)
{
    tr_.start();
    return std::make_unique<Statement>(db_, tr_, text);
}

void TdmAdisImport::ExecSQL(const QString &Text) { sql(Text)->execute(); }

// Runs the work as one unit: it is committed completely, or rolled back and the exception passed
// on to the caller. When a transaction is already open, as after FillReview, its earlier changes
// share that fate, the review rows included.
template <class F> void TdmAdisImport::inTransaction(F &&work)
{
    tr_.start();
    try {
        work();
        tr_.commit();
    } catch (...) {
        tr_.rollbackIfActive();
        throw;
    }
}

// Empties the reader when parsing fails, so that a half-read file cannot be taken over. An error
// that knows its line but does not mention "Zeile" in its text is thrown anew with it, for example
// with "Zeile 12"; other errors go on unchanged.
void TdmAdisImport::load(const QString &fileName)
{
    try {
        reader_.LoadFromFile(fileName);
    } catch (const hvs_AdisStream::EAdisError &e) {
        reader_.Clear();
        const QString text = QString::fromUtf8(e.what());
        if (e.lineNumber() > 0 && !text.contains(QStringLiteral("Zeile")))
            throw hvs_AdisStream::EAdisError(e.lineNumber(), QStringLiteral("Zeile %1").arg(e.lineNumber()));
        throw;
    }
}

// Forgets the previous file before reading the next. The dairy has to be set ahead of
// ReadEntities, because FindLiefMolk looks numbers up under molkerei_. Messages name the file that
// was passed in, so for an archive they show the ZIP and not its content. Failure is reported by
// exception; the return value is true whenever the method returns.
bool TdmAdisImport::LoadFile(int Molkerei, const QString &FileName, kv::Progress *progress)
{
    molkerei_ = Molkerei;
    fileName_ = QFileInfo(FileName).fileName();
    suppliers_.clear();
    VPDatum = VBewMon = BPDatum = BBewMon = TDateTime();
    NeueLieferanten.clear();
    Meldungen.clear();
    loadMeldungen_.clear();
    reader_.Clear();
    // The suffix decides, in upper or lower case; the content of the file is not examined.
    if (QFileInfo(FileName).suffix().toUpper() == QLatin1String("ZIP")) {
        // the extract lives in a folder of our own that goes with every way out of this block
        QTemporaryDir tmp(TempDir.isEmpty() ? QString() : QDir(TempDir).filePath(QStringLiteral("kvadis-XXXXXX")));
        if (!tmp.isValid())
            throw kv::Exception(QStringLiteral("Temporäres Verzeichnis kann nicht angelegt werden"));
        QString extracted;
        hvs_Zip::UnzipFirstNoPassword(FileName, tmp.path(), extracted);
        if (extracted.isEmpty())
            throw kv::Exception(QStringLiteral("Die Datei \"%1\" enthält keine Datei").arg(FileName));
        // The extract has to be read completely when load() returns, since tmp deletes its folder
        // at the end of this block.
        load(extracted);
    } else {
        load(FileName);
    }
    // A file with neither results nor ratings leaves suppliers_ empty. Address lines alone
    // therefore bring in no suppliers, and addressLine skips lines whose supplier is not in the
    // list.
    if (HasEntity(884412) || HasEntity(884411)) {
        if (progress)
            progress->Start(0, QStringLiteral("Datei wird gelesen"));
        ReadEntities();
    }
    return true;
}

bool TdmAdisImport::HasEntity(qint32 nummer) const { return reader_.FindEntitaet(nummer) != nullptr; }

// Looks the number up in the list first, and with `add` also in the database, appending an entry
// whether a membership was found or not. A number is thus queried once per file and appears once
// in NeueLieferanten. suppliers_ owns the entry, and the pointer stays valid while the list grows,
// until the entry is removed or the list is cleared.
TLief_Molk *TdmAdisImport::FindLiefMolk(qint64 nummer, bool add)
{
    for (auto &s : suppliers_)
        if (s->Nummer == nummer)
            return s.get();
    if (!add)
        return nullptr;
    auto s = std::make_unique<TLief_Molk>();
    s->Nummer = nummer;
    auto q = sql(QStringLiteral("SELECT ID, MOLKEREI, LIEFERANT, NUMMER, AKTIV, JOB FROM KV_LIEF_MOLK "
                                "where NUMMER=:NUMMER and MOLKEREI=:MOLKEREI order by ID"));
    q->param(QStringLiteral("NUMMER")).setBigInt(nummer);
    q->param(QStringLiteral("MOLKEREI")).setInteger(molkerei_);
    q->execute();
    // With several memberships for one number the lowest ID wins, through the order of the query.
    // Without a row the ID is not set, and the rest of the code recognises a usable membership by
    // ID > 0.
    if (q->next()) {
        s->ID = q->field(QStringLiteral("ID")).asInteger();
        s->Lieferant = q->field(QStringLiteral("LIEFERANT")).asInteger();
    } else {
        // Entered as not chosen. Unless AKTIV is set before the take-over, RegisterSuppliers drops
        // the number and its lines are passed over.
        NeueLieferanten.push_back({nummer, false});
    }
    q->close();
    suppliers_.push_back(std::move(s));
    return suppliers_.back().get();
}

void TdmAdisImport::RemoveLiefMolk(qint64 nummer)
{
    for (auto it = suppliers_.rbegin(); it != suppliers_.rend(); ++it)
        if ((*it)->Nummer == nummer) {
            // The base() of a reverse iterator points one element further on, so the iterator is
            // advanced first to hit the entry just found. Erasing invalidates the iterators, hence
            // the return straight afterwards.
            suppliers_.erase(std::next(it).base());
            return;
        }
}

// One pass over the addresses, results and ratings that writes nothing to the supplier tables. It
// fills suppliers_ and NeueLieferanten, and sets VPDatum to BPDatum for sample dates and VBewMon
// to BBewMon for rating months. Problems go to loadMeldungen_, which both take-overs use as the
// start of their messages.
void TdmAdisImport::ReadEntities()
{
    suppliers_.clear();
    loadMeldungen_.clear();
    // The order also fixes the order of suppliers_ and NeueLieferanten: numbers met in address
    // lines come first.
    for (qint32 nr : {880021, 884412, 884411}) {
        ThvsEntitaet *e = reader_.FindEntitaet(nr);
        if (!e)
            continue;
        for (e->First(); !e->Eof(); e->Next()) {
            for (int i = 0; i < e->ItemCount(); ++i) {
                const StreamItem *it = e->GetItem(i);
                if (!it->HasValue())
                    continue;
                if (it->Nummer == 804014) {
                    // a number beyond the column, or none, names no membership, nor can it be registered
                    qint64 nummer = 0;
                    // Checked before the query, because FindLiefMolk binds the number as a
                    // parameter against this very column.
                    const QString why = notFittingInteger(QStringLiteral("KV_LIEF_MOLK"), QStringLiteral("NUMMER"),
                                                          QStringLiteral("Lieferantennummer"), *it, nummer);
                    if (!why.isEmpty()) {
                        loadMeldungen_ << QStringLiteral("%1: %2, die Zeile wurde nicht übernommen.").arg(place(*e, it->AsString()), why);
                        // Leaves the items of this record, so dates standing behind the refused
                        // number do not widen the periods any more.
                        break;
                    }
                    // nor can a number below 1, which no laboratory gives a supplier
                    if (nummer < 1) {
                        loadMeldungen_ << QStringLiteral("%1: Der Wert %2 für \"Lieferantennummer\" ist kleiner als 1, die Zeile "
                                                         "wurde nicht übernommen.")
                                              .arg(place(*e, nummer))
                                              .arg(nummer);
                        break;
                    }
                    FindLiefMolk(nummer, true);
                } else if (it->Nummer == 804611) {
                    // a month the take-over refuses widens no period
                    if (!ratingMonthRefusal(*it).isEmpty())
                        continue;
                    const TDateTime m = TDateTime::fromDate(firstOfMonth(it->AsDate().date()));
                    // Lowest and highest month are tracked separately, and the null test lets the
                    // first one set both. Ratings for 04.2024 and 02.2024 end as 01.02.2024 to
                    // 01.04.2024.
                    if (VBewMon.isNull() || m < VBewMon)
                        VBewMon = m;
                    if (BBewMon.isNull() || m > BBewMon)
                        BBewMon = m;
                } else if (it->Nummer == 804638) {
                    if (!sampleDateRefusal(*it).isEmpty())
                        continue;
                    const TDateTime d = it->AsDate();
                    if (VPDatum.isNull() || d < VPDatum)
                        VPDatum = d;
                    if (BPDatum.isNull() || d > BPDatum)
                        BPDatum = d;
                }
            }
        }
    }
    // Ends the transaction that the look-ups in FindLiefMolk opened through sql(), so that none
    // stays open once loading is done.
    tr_.commitIfActive();
}

// Gives the suppliers in the list a membership, inside the caller's transaction. It has to run
// before any line is written: addressLine, resultLine and ratingLine skip a supplier without a
// positive ID.
void TdmAdisImport::RegisterSuppliers(kv::Progress *progress)
{
    if (progress)
        progress->Start(SupplierCount(), QStringLiteral("Lieferanten anmelden"));
    // New numbers that were not chosen leave the list, and lineSupplier then finds nothing for
    // their lines. This is how a supplier is excluded from the whole take-over.
    for (const TLiefNeu &n : NeueLieferanten)
        if (!n.AKTIV)
            RemoveLiefMolk(n.NUMMER);
    for (auto &s : suppliers_) {
        if (progress) {
            // The result is not used, so a cancellation can take effect here only as an exception,
            // on which inTransaction rolls back what was written so far.
            progress->Cancelled();
            progress->Step();
        }
        if (s->ID > 0)
            continue;
        auto q = sql(QStringLiteral("select * from KVP_FIND_APPEND_LIEFMOLK(:MOLKEREI,null,:NUMMER,1,:ANMELDUNG,:JOB)"));
        q->param(QStringLiteral("MOLKEREI")).setInteger(molkerei_);
        q->param(QStringLiteral("NUMMER")).setBigInt(s->Nummer);
        q->param(QStringLiteral("ANMELDUNG")).setDate(QDate(2000, 1, 1));
        q->param(QStringLiteral("JOB")).setInteger(Job);
        q->execute();
        // The ids are adopted when the procedure reports the membership as new. Otherwise the
        // entry keeps its ID, and the line methods skip this supplier.
        if (q->next() && q->field(QStringLiteral("NEU")).asInteger() == 1) {
            s->ID = q->field(QStringLiteral("ID")).asInteger();
            s->Lieferant = q->field(QStringLiteral("LIEFERANT")).asInteger();
            q->close();
            // The address row carries the supplier's own ID. It gets a provisional short name,
            // which addressLine replaces later in the same take-over if the file brings a name.
            auto a = sql(QStringLiteral("update or insert into KV_ADRESSE(ID,KURZ,JOB) values(:ID,:KURZ,:JOB) matching (ID)"));
            a->param(QStringLiteral("ID")).setInteger(s->Lieferant);
            a->param(QStringLiteral("KURZ")).setString(QStringLiteral("neuer Lieferant"));
            a->param(QStringLiteral("JOB")).setInteger(Job);
            a->execute();
        }
    }
}

// Returns the ID belonging to a barcode text, or 0 for a blank text and for a look-up without a
// positive ID. storeResult turns that 0 into NULL.
int TdmAdisImport::barcodeId(const QString &barcode)
{
    if (barcode.trimmed().isEmpty())
        return 0;
    auto q = sql(QStringLiteral("select ID from KVP_FIND_APPEND_BARCODE(:NUMMER,:JOB)"));
    q->param(QStringLiteral("NUMMER")).setString(barcode.trimmed());
    q->param(QStringLiteral("JOB")).setInteger(Job);
    const QVariant v = q->scalar();
    return v.isValid() && v.toInt() >= 1 ? v.toInt() : 0;
}

// The limits of a table's columns are read from the database at the first request and kept for the
// life of this object, so checking thousands of values costs one query set per table.
kv::TValueRange TdmAdisImport::columnRange(const QString &table, const QString &column)
{
    auto it = ranges_.find(table);
    if (it == ranges_.end())
        it = ranges_.insert(table, kv::fb::ColumnRanges(tr_, table));
    return it->value(column);
}

// For values whose excess is to stop the import. There is no return value, so CheckRange can
// report a violation only by exception, with entity and line in the text; where a line is refused
// and the file goes on, outOfRange is used instead.
void TdmAdisImport::checkRange(const QString &table, const QString &column, const QString &caption, double value,
                               const QString &unit, const ThvsEntitaet &e)
{
    kv::CheckRange(caption, value, columnRange(table, column), unit, QStringLiteral("%1, %2").arg(kvAdis::EntityTitle(e.Nummer()), lineText(e)));
}

QString TdmAdisImport::place(const ThvsEntitaet &e, qint64 supplier, const QDate &sample) const
{
    return place(e, QString::number(supplier), sample);
}

// Takes the supplier as text, since the message may be about a supplier field that is no number at
// all. An address line reads, for instance: Datei "a.ads", Lieferantenadressen, Zeile 12,
// Lieferant 4711. The sample date is appended when one is given.
QString TdmAdisImport::place(const ThvsEntitaet &e, const QString &supplier, const QDate &sample) const
{
    const QString entity = e.Nummer() == 880021 ? QStringLiteral("Lieferantenadressen") : kvAdis::EntityTitle(e.Nummer());
    // one pass: a file name may hold "%1" (and so may a supplier "number")
    QString t = QStringLiteral("Datei \"%1\", %2, %3, Lieferant %4").arg(fileName_, entity, lineText(e), supplier);
    if (sample.isValid())
        t += QStringLiteral(", Probenahme %1").arg(sample.toString(QStringLiteral("dd.MM.yyyy")));
    return t;
}

// Returns the reason why a value does not fit its column, without a closing full stop, or an empty
// text when it fits. Text is measured against the column width, anything else against the numeric
// range. The caller completes the sentence with the consequence, such as the line not being taken
// over.
QString TdmAdisImport::notFitting(const QString &table, const QString &column, const QString &article, const QString &caption,
                                  const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        auto w = widths_.find(table);
        // Loaded once per table and kept in widths_. addressLine reads widths_ directly after
        // calling this method and relies on the entry being there.
        if (w == widths_.end())
            w = widths_.insert(table, kv::fb::ColumnWidths(tr_, table));
        const int width = w->value(column);
        // A column without a known width is not limited here.
        if (width <= 0 || value.toString().size() <= width)
            return {};
        return QStringLiteral("%1 %2 \"%3\" ist länger als %4 Zeichen").arg(article, caption, value.toString()).arg(width);
    }
    return outOfRange(table, column, caption, value.toDouble(), value.toString());
}

// The check that answers instead of stopping: empty when the value lies within the column's range,
// otherwise the wording of the range error for use inside a longer message.
QString TdmAdisImport::outOfRange(const QString &table, const QString &column, const QString &caption, double value,
                                  const QString &text)
{
    const kv::TValueRange range = columnRange(table, column);
    if (range.Contains(value))
        return {};
    QString t = kv::ERangeError::Text(caption, text, range);
    t.chop(1); // its full stop: the caller goes on
    return t;
}

// Reads a whole number and explains what is wrong with it, telling three cases apart: too large, a
// fraction, or no number. `value` is set as soon as the item can be read as a 64-bit integer, even
// if it then exceeds the column; in the other cases it keeps what the caller put there.
QString TdmAdisImport::notFittingInteger(const QString &table, const QString &column, const QString &caption,
                                         const StreamItem &item, qint64 &value)
{
    if (const std::optional<qint64> v = item.AsIntegerIfNumber()) {
        value = *v;
        return outOfRange(table, column, caption, double(*v), QString::number(*v));
    }
    const QString text = item.AsString();
    // as the reader takes a number: a sign, blanks, digits, and with decimals only zeros behind the separator
    static const QRegularExpression whole(QStringLiteral("^[+-]? *([0-9]+)(,0+)?$"));
    static const QRegularExpression fraction(QStringLiteral("^[+-]? *[0-9]*,[0-9]+$"));
    // digits beyond 64 bits are a number beyond every column
    if (whole.match(text).hasMatch()) {
        // A column without a known range is described by the limits of an 8-byte integer, so that
        // the message can still name some.
        const kv::TValueRange range = columnRange(table, column);
        QString t = kv::ERangeError::Text(caption, text, range.IsSet() ? range : kv::StorageRange(8, 0));
        t.chop(1);
        return t;
    }
    // "12,5" is reported as not whole, "12a" as no number.
    if (fraction.match(text).hasMatch())
        return QStringLiteral("Der Wert \"%1\" für \"%2\" ist keine ganze Zahl").arg(text, caption);
    return QStringLiteral("Der Wert \"%1\" für \"%2\" ist keine Zahl").arg(text, caption);
}

// Gives the complete message when one of the line's dates cannot be taken, otherwise an empty
// text. The sample date item has to exist, as it is used without a test; resultLine and FillReview
// check for it beforehand.
QString TdmAdisImport::lineDateRefusal(const ThvsEntitaet &e, qint64 supplier)
{
    const StreamItem *sample = e.FindItem(804638);
    if (QString why = sampleDateRefusal(*sample); !why.isEmpty())
        return QStringLiteral("%1: %2, die Zeile wurde nicht übernommen.").arg(place(e, supplier), why);
    // a value whose examination date is none would be stored without it
    if (const StreamItem *u = e.FindItem(804610); u && u->HasValue())
        if (QString why = dateRefusal(*u, QStringLiteral("Das Untersuchungsdatum"), QStringLiteral("kein gültiges Datum"), false);
            !why.isEmpty())
            return QStringLiteral("%1: %2, die Zeile wurde nicht übernommen.").arg(place(e, supplier, sample->AsDate().date()), why);
    return {};
}

// Notes that a result line of this month was refused. ratingLine then leaves out its clean-up for
// the month, which would otherwise delete stored results the refused line was meant to replace.
void TdmAdisImport::keepMonthOf(TLief_Molk &s, const ThvsEntitaet &e)
{
    const StreamItem *sample = e.FindItem(804638);
    QDate month;
    // The date may well be readable: the line can have been refused for lying outside the accepted
    // period or for its examination date.
    if (const TDateTime d = sample->AsDate(); !d.isNull()) {
        month = firstOfMonth(d.date());
    } else {
        // "20170230" still names February 2017
        const QString t = sample->AsString();
        // toInt gives 0 for text that is no number, and the checks below reject that. "20170230"
        // yields 2017 and 2, so 01.02.2017; "20171301" has month 13 and yields no month.
        const int y = t.left(4).toInt(), m = t.mid(4, 2).toInt();
        if (t.size() >= 6 && allDigits(t.left(6)) && y >= 1 && m >= 1 && m <= 12)
            month = QDate(y, m, 1);
    }
    // Without a recognisable month none of the supplier's months can be ruled out, so the clean-up
    // is suspended for all of them in this run.
    if (month.isValid())
        s.OffeneMonate.push_back(TDateTime::fromDate(month));
    else
        s.AlleMonateOffen = true;
}

// Searches the loaded list without adding to it, so it causes no query. Null therefore also covers
// numbers ReadEntities refused and suppliers that were not chosen. An entry may still lack a
// membership, which is why most callers test the ID as well.
TLief_Molk *TdmAdisImport::lineSupplier(const ThvsEntitaet &e)
{
    const StreamItem *nrItem = e.FindItem(804014);
    if (!nrItem || !nrItem->HasValue())
        return nullptr;
    const std::optional<qint64> nummer = nrItem->AsIntegerIfNumber();
    return nummer ? FindLiefMolk(*nummer, false) : nullptr;
}

// Returns the barcode without its leading zeros, or nothing after adding the reason to `out`.
// "0000012345" gives "12345". The direct path passes Meldungen, while the review collects the
// texts per row, so that they appear only if the row is taken over.
std::optional<QString> TdmAdisImport::barcodeText(const StreamItem &item, const ThvsEntitaet &e, qint64 supplier,
                                                  const QDate &sample, QStringList &out)
{
    const QString text = item.AsNumberText().trimmed();
    // The item is a number: a field filled with zeros holds the same barcode as one filled with
    // blanks (as our export writes it). Read with its zeros, 10 characters would be taken for a
    // barcode with check digits and fail their check or name another barcode.
    QString b = text;
    while (b.startsWith(QLatin1Char('0')))
        b.remove(0, 1);
    // one column tells the width: the look-up procedure takes a barcode of the review column's domain
    QString why = notFitting(QStringLiteral("KV_TMP_IMP_ADIS"), QStringLiteral("BARCODE10"), QStringLiteral("Der"),
                             QStringLiteral("Barcode"), b);
    if (why.isEmpty()) {
        // A field of zeros is empty by now and gets its own message. The test has to stand before
        // allDigits, which would let an empty text pass.
        if (b.isEmpty())
            why = QStringLiteral("Der Barcode \"%1\" ist 0").arg(text);
        else if (!allDigits(b))
            why = QStringLiteral("Der Barcode \"%1\" enthält nicht nur Ziffern").arg(text);
        else {
            // the check the look-up makes, here already, so that the review path lists it as well
            auto q = sql(QStringLiteral("select PZ_OK from KVP_BARCODE_PZ(:NUMMER)"));
            q->param(QStringLiteral("NUMMER")).setString(b);
            // A NULL from the procedure reads as 0 and is refused like a wrong check digit.
            if (q->scalar().toInt() != 1)
                why = QStringLiteral("Der Barcode \"%1\" hat eine falsche Prüfziffer").arg(text);
        }
    }
    if (why.isEmpty())
        return b;
    out << QStringLiteral("%1: %2 und wurde nicht übernommen.").arg(place(e, supplier, sample), why);
    return std::nullopt;
}

QString TdmAdisImport::refusedText(const ThvsEntitaet &e, qint64 supplier, const QDate &sample, const QStringList &refused) const
{
    return QStringLiteral("%1: Wert nicht übernommen: %2").arg(place(e, supplier, sample), refused.join(QStringLiteral(", ")));
}

// Writes one result and returns its ID: an update for id > 0, otherwise an insert with a generated
// key. The update replaces barcode and milk quantity too, so a caller wanting to keep a stored
// barcode has to pass it in again, as resultLine does.
int TdmAdisImport::storeResult(int id, int liefMolk, TDateTime pdatum, int barcode, const std::optional<Fixed4> &mmenge)
{
    auto q = sql(id > 0 ? QStringLiteral("update KV_UERGEBNIS set LIEF_MOLK=:LM, PDATUM=:PDATUM, BARCODE=:BARCODE, "
                                         "MMENGE=:MMENGE, MMENGE_BKZ=:MBKZ, MMENGE_BGR=:MBGR, P_BKZ=1, P_BGR=1, "
                                         "JOB=:JOB where ID=:ID returning ID")
                        : QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,BARCODE,MMENGE,MMENGE_BKZ,"
                                         "MMENGE_BGR,P_BKZ,P_BGR,JOB) values(gen_id(KV_UERGEBNIS,1),:LM,:PDATUM,"
                                         ":BARCODE,:MMENGE,:MBKZ,:MBGR,1,1,:JOB) returning ID"));
    // The parameter exists in the update text alone.
    if (id > 0)
        q->param(QStringLiteral("ID")).setInteger(id);
    q->param(QStringLiteral("LM")).setInteger(liefMolk);
    q->param(QStringLiteral("PDATUM")).setTDateTime(pdatum);
    if (barcode > 0)
        q->param(QStringLiteral("BARCODE")).setInteger(barcode);
    else
        q->param(QStringLiteral("BARCODE")).setNull();
    setFixed(q->param(QStringLiteral("MMENGE")), mmenge);
    // The two marks belonging to the milk quantity are set together with it and are NULL when
    // there is no quantity.
    for (const char *p : {"MBKZ", "MBGR"}) {
        if (mmenge)
            q->param(QLatin1String(p)).setInteger(1);
        else
            q->param(QLatin1String(p)).setNull();
    }
    q->param(QStringLiteral("JOB")).setInteger(Job);
    q->execute();
    // Both statements end in "returning ID", so the key is fetched in the same way for a new and
    // an updated row.
    q->next();
    const int stored = q->field(0).asInteger();
    q->close();
    return stored;
}

// Stores one value of a result, replacing an earlier one of the same kind. The inner select finds
// the existing row's ID and "matching (ID)" then updates that row; if it finds none, coalesce
// takes a fresh key from the generator and the row is inserted.
void TdmAdisImport::upsertAwert(int uergebnis, int art, const Fixed4 &wert, TDateTime udatum)
{
    // (UERGEBNIS, ART) is unique: an order by the key would walk every value's key
    auto q = sql(QStringLiteral("update or insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,UDATUM,BKZ,BGR,JOB) "
                                "values(coalesce((select ID from KV_UERG_AWERTE where UERGEBNIS=:U1 and ART=:A1), "
                                "gen_id(KV_UERG_AWERTE,1)),:U,:ART,:WERT,:UDATUM,1,1,:JOB) matching (ID)"));
    q->param(QStringLiteral("U1")).setInteger(uergebnis);
    q->param(QStringLiteral("A1")).setInteger(art);
    q->param(QStringLiteral("U")).setInteger(uergebnis);
    q->param(QStringLiteral("ART")).setInteger(art);
    q->param(QStringLiteral("WERT")).setFixed(wert.raw());
    if (udatum.isNull())
        q->param(QStringLiteral("UDATUM")).setNull();
    else
        q->param(QStringLiteral("UDATUM")).setDate(udatum.date());
    q->param(QStringLiteral("JOB")).setInteger(Job);
    q->execute();
}

// Updates the supplier and address rows from one address line. The columns are collected first,
// then checked for both tables, and written only when nothing was refused, so a line is not left
// half applied.
void TdmAdisImport::addressLine(ThvsEntitaet &e)
{
    TLief_Molk *s = lineSupplier(e);
    if (!s || s->ID <= 0)
        return;
    QList<QPair<QString, QVariant>> adr, lief;
    QString name, notNumber;
    // Restores the zero a four-digit postcode has lost: "1067" becomes "01067". Texts of another
    // length or with other characters are left alone.
    auto digits5 = [](QString t) {
        bool num = !t.isEmpty();
        for (QChar c : t)
            num = num && c.isDigit();
        return num && t.size() == 4 ? QLatin1Char('0') + t : t;
    };
    for (int i = 0; i < e.ItemCount(); ++i) {
        const StreamItem *it = e.GetItem(i);
        if (!it->HasValue())
            continue;
        const QString t = it->AsString().trimmed();
        switch (it->Nummer) {
        // the customer number is a text column: "K-4711" and leading zeros are the sender's
        case 139: adr << qMakePair(QStringLiteral("NUMMER"), QVariant(t)); break;
        case 800004: lief << qMakePair(QStringLiteral("MLPNR"), QVariant(t)); break;
        // One part is put in front and the other behind, so the name comes out the same in
        // whichever order the items stand: "A" from 800602 and "B" from 800603 give "A B" both
        // ways.
        case 800602: name = name.isEmpty() ? t : t + QLatin1Char(' ') + name; break;
        case 800603: name = name.isEmpty() ? t : name + QLatin1Char(' ') + t; break;
        case 800604: adr << qMakePair(QStringLiteral("NAME2"), QVariant(t)); break;
        case 800605: adr << qMakePair(QStringLiteral("NAME3"), QVariant(t)); break;
        case 800606: adr << qMakePair(QStringLiteral("ORTSTEIL"), QVariant(t)); break;
        case 800607: adr << qMakePair(QStringLiteral("STRASSE"), QVariant(t)); break;
        case 800608: adr << qMakePair(QStringLiteral("PFACH_NR"), QVariant(t)); break;
        case 800610: adr << qMakePair(QStringLiteral("PLZ"), QVariant(digits5(t))); break;
        case 800611: adr << qMakePair(QStringLiteral("PFACH_PLZ"), QVariant(digits5(t))); break;
        case 800612: adr << qMakePair(QStringLiteral("ORT"), QVariant(t)); break;
        case 800613:
        case 800614: {
            const QString column = it->Nummer == 800613 ? QStringLiteral("LAND") : QStringLiteral("KREIS");
            qint64 v = 0;
            const QString why = notFittingInteger(QStringLiteral("KV_ADRESSE"), column, addressCaption(column), *it, v);
            // The first reason is kept and the loop goes on; the line is given up after it, with a
            // single message.
            if (!why.isEmpty() && notNumber.isEmpty())
                notNumber = why;
            adr << qMakePair(column, QVariant(v));
            break;
        }
        case 800617: adr << qMakePair(QStringLiteral("TEL1"), QVariant(t)); break;
        case 800618: adr << qMakePair(QStringLiteral("TEL2"), QVariant(t)); break;
        case 800619: adr << qMakePair(QStringLiteral("FAX"), QVariant(t)); break;
        case 800620: adr << qMakePair(QStringLiteral("EMAIL"), QVariant(t)); break;
        case 812037: lief << qMakePair(QStringLiteral("TSKNR"), QVariant(t)); break;
        case 820054: lief << qMakePair(QStringLiteral("EUNR"), QVariant(t)); break;
        default: break;
        }
    }
    if (!name.isEmpty()) {
        adr << qMakePair(QStringLiteral("NAME1"), QVariant(name));
        // A name of more than 30 characters loses its first word in the short name:
        // "Landwirtschaftsbetrieb Musterhausen" has 35 and becomes "Musterhausen". Without a blank
        // it stays whole, and the width check below cuts it if necessary.
        const qsizetype blank = name.indexOf(QLatin1Char(' '));
        adr << qMakePair(QStringLiteral("KURZ"), QVariant(name.size() > 30 && blank >= 0 ? name.mid(blank + 1) : name));
    }
    // A text longer than its column is cut to it and listed; a number that names the farm or the
    // customer cut short would name another one, and a key beyond its column is none: the line's
    // address is not taken over then.
    const QString where = place(e, s->Nummer);
    if (!notNumber.isEmpty()) {
        Meldungen << QStringLiteral("%1: %2, die Anschrift wurde nicht übernommen.").arg(where, notNumber);
        return;
    }
    QStringList cut;
    // Works on the lists in place: `value` refers to the entry itself, so a shortened text is what
    // gets written. False means that the line is refused and its message already given.
    auto fit = [&](const QString &table, QList<QPair<QString, QVariant>> &cols) {
        for (auto &[column, value] : cols) {
            const bool isText = value.typeId() == QMetaType::QString;
            const QString why = notFitting(table, column, QStringLiteral("Die"), addressCaption(column), value);
            if (why.isEmpty())
                continue;
            if (!isText || column == QLatin1String("MLPNR") || column == QLatin1String("TSKNR") || column == QLatin1String("EUNR") ||
                column == QLatin1String("NUMMER")) {
                Meldungen << QStringLiteral("%1: %2, die Anschrift wurde nicht übernommen.").arg(where, why);
                return false;
            }
            const QString full = value.toString();
            // The notFitting call above has loaded the widths of this table, so the entry is
            // present.
            const int width = widths_.value(table).value(column);
            value = full.left(width);
            cut << QStringLiteral("%1: %2 auf %3 Zeichen gekürzt, vollständig: \"%4\"")
                       .arg(where, addressCaption(column))
                       .arg(width)
                       .arg(full);
        }
        return true;
    };
    // Both tables are checked before the first update. When the supplier columns fail, the address
    // columns are not looked at, which leaves one refusal message per line.
    if (!fit(QStringLiteral("KV_LIEFERANT"), lief) || !fit(QStringLiteral("KV_ADRESSE"), adr))
        return;
    // Added after both checks, so a refused line does not also claim that its texts were
    // shortened.
    Meldungen << cut;
    // column names come from the fixed list above, values are bound
    auto update = [&](const QString &table, const QList<QPair<QString, QVariant>> &cols, bool job) {
        // The supplier table is left alone when the line has nothing for it. The address table is
        // updated in any case, because its JOB is set even without other columns.
        if (cols.isEmpty() && !job)
            return;
        QStringList sets;
        // Parameters are numbered by their position in the list (P0, P1 and so on); the binding
        // loop below has to walk the same list in the same order.
        for (int i = 0; i < cols.size(); ++i)
            sets << QStringLiteral("%1=:P%2").arg(cols[i].first).arg(i);
        if (job)
            sets << QStringLiteral("JOB=:JOB");
        auto q = sql(QStringLiteral("update %1 set %2 where ID=:ID").arg(table, sets.join(QLatin1Char(','))));
        for (int i = 0; i < cols.size(); ++i)
            q->param(QStringLiteral("P%1").arg(i)).setValue(cols[i].second);
        if (job)
            q->param(QStringLiteral("JOB")).setInteger(Job);
        q->param(QStringLiteral("ID")).setInteger(s->Lieferant);
        q->execute();
    };
    update(QStringLiteral("KV_LIEFERANT"), lief, false);
    update(QStringLiteral("KV_ADRESSE"), adr, true);
    // Runs after both updates, so that the procedure works on the new values.
    auto t = sql(QStringLiteral("execute procedure KVP_TEST_ADRESSE(:ID)"));
    t->param(QStringLiteral("ID")).setInteger(s->Lieferant);
    t->execute();
    t->close();
}

// Stores one result line and notes the result under its month for ratingLine. While `id` is 0
// nothing has been written: the first accepted value calls prepare, which finds or creates the
// result, so a line without values leaves the database untouched. Afterwards the stored values the
// line no longer mentions are removed.
void TdmAdisImport::resultLine(ThvsEntitaet &e, int, int)
{
    const StreamItem *dateItem = e.FindItem(804638);
    if (!dateItem || !dateItem->HasValue())
        return;
    TLief_Molk *s = lineSupplier(e);
    if (!s || s->ID <= 0)
        return;
    // The supplier is settled before the dates, because keepMonthOf needs it and lines of
    // suppliers that are not taken over should give no message.
    if (const QString refused = lineDateRefusal(e, s->Nummer); !refused.isEmpty()) {
        Meldungen << refused;
        keepMonthOf(*s, e);
        return;
    }
    const TDateTime pdatum = dateItem->AsDate();
    const StreamItem *udItem = e.FindItem(804610);
    const TDateTime udatum = udItem && udItem->HasValue() ? udItem->AsDate() : TDateTime();
    int id = 0;
    bool updated = false;
    // One bit per kind: accepted kinds 1 and 5 give 2 + 32 = 34. With 1 accepted and 5 refused the
    // masks are 2 and 32; an updated result is then noted with 34, since its old value of kind 5
    // stays, and a new one with 2.
    qint64 mask = 0, refusedMask = 0;
    std::vector<int> kinds;
    QStringList refused;
    // The result of the line, with its barcode and milk quantity. With `onlyNew` nothing happens
    // when the day has stored results.
    auto prepare = [&](bool onlyNew) {
        // each look-up of a membership's day names its index: never analysed, the results' indexes
        // would give the laboratory's whole day
        auto c = sql(QStringLiteral("select count(ID) from KV_UERGEBNIS where LIEF_MOLK=:LM and PDATUM>=cast(:D as DATE) and PDATUM<dateadd(1 day to cast(:D as DATE)) "
                                    "plan (KV_UERGEBNIS index (IDX_KV_UERGEBNIS_LIEF_PDATUM))"));
        // The day is searched as a half-open range, since PDATUM may carry a time: a sample of
        // 05.03. at 14:30 lies between 05.03. 00:00 and 06.03. 00:00.
        c->param(QStringLiteral("LM")).setInteger(s->ID);
        c->param(QStringLiteral("D")).setDate(pdatum.date());
        const int n = c->scalar().toInt();
        if (onlyNew && n > 0)
            return;
        // Checked ahead of the delete and the store below.
        if (const StreamItem *mm = e.FindItem(804475); mm && mm->HasValue())
            checkRange(QStringLiteral("KV_UERGEBNIS"), QStringLiteral("MMENGE"), QStringLiteral("Milchmenge"),
                       mm->AsCurrency().toDouble(), {}, e);
        // A single stored result is updated and keeps its ID. With several it cannot be told which
        // one is meant, so they are all deleted and one new result is inserted; `updated` stays
        // false in that case.
        if (n == 1) {
            auto f = sql(QStringLiteral("select ID from KV_UERGEBNIS where LIEF_MOLK=:LM and PDATUM>=cast(:D as DATE) and PDATUM<dateadd(1 day to cast(:D as DATE)) "
                                        "plan (KV_UERGEBNIS order IDX_KV_UERGEBNIS_LIEF_PDATUM) order by LIEF_MOLK, PDATUM"));
            f->param(QStringLiteral("LM")).setInteger(s->ID);
            f->param(QStringLiteral("D")).setDate(pdatum.date());
            id = f->scalar().toInt();
            updated = true;
        } else if (n > 1) {
            auto d = sql(QStringLiteral("delete from KV_UERGEBNIS where LIEF_MOLK=:LM and PDATUM>=cast(:D as DATE) and PDATUM<dateadd(1 day to cast(:D as DATE)) "
                                        "plan (KV_UERGEBNIS index (IDX_KV_UERGEBNIS_LIEF_PDATUM))"));
            d->param(QStringLiteral("LM")).setInteger(s->ID);
            d->param(QStringLiteral("D")).setDate(pdatum.date());
            d->execute();
        }
        const StreamItem *bc = e.FindItem(804396);
        // Stays 0 when the line has no barcode item, and the update then clears a stored barcode.
        // A refused barcode is different: it leaves the stored one in place.
        int barcode = 0;
        if (bc && bc->HasValue()) {
            if (const std::optional<QString> b = barcodeText(*bc, e, s->Nummer, pdatum.date(), Meldungen)) {
                barcode = barcodeId(*b);
            } else if (updated) {
                // the line did not say the stored barcode is gone
                auto k = sql(QStringLiteral("select BARCODE from KV_UERGEBNIS where ID=:ID"));
                k->param(QStringLiteral("ID")).setInteger(id);
                barcode = k->scalar().toInt();
            }
        }
        const StreamItem *mm = e.FindItem(804475);
        std::optional<Fixed4> mmenge;
        if (mm && mm->HasValue())
            mmenge = mm->AsCurrency();
        id = storeResult(updated ? id : 0, s->ID, pdatum, barcode, mmenge);
    };
    for (int i = 0; i < e.ItemCount(); ++i) {
        const StreamItem *it = e.GetItem(i);
        const TArtItem *k = kvAdis::ArtItemOfItem(it->Nummer);
        if (!k || !it->HasValue())
            continue;
        const std::optional<Fixed4> wert = convert(*it, k->Wert);
        if (!wert) {
            // Kinds serve as bit positions in a 64-bit mask, here and in the loop that reads them
            // back.
            refusedMask |= qint64(1) << k->Art;
            refused << QStringLiteral("%1 \"%2\"").arg(it->Nummer).arg(it->AsString());
            continue;
        }
        {
            const auto [caption, unit] = kindCaption(k->Art);
            // In contrast to a refused value, one beyond its column stops the whole take-over.
            checkRange(QStringLiteral("KV_UERG_AWERTE"), QStringLiteral("WERT"), caption, wert->toDouble(), unit, e);
        }
        if (id == 0)
            prepare(false);
        upsertAwert(id, k->Art, *wert, udatum);
        mask |= qint64(1) << k->Art;
        kinds.push_back(k->Art);
    }
    // A line whose values are all refused gives a new result its barcode and milk quantity, as the
    // review does; the stored results of the day stay as they are.
    if (id == 0 && !refused.isEmpty())
        prepare(true);
    if (!refused.isEmpty()) {
        QString t = refusedText(e, s->Nummer, pdatum.date(), refused);
        // No result was written, so barcode and milk quantity were not used either; they are
        // listed along with the values to make the message complete.
        if (id == 0) {
            QStringList alsoLeft;
            for (const qint32 nr : {804396, 804475})
                if (const StreamItem *it = e.FindItem(nr); it && it->HasValue())
                    alsoLeft << QStringLiteral("%1 \"%2\"").arg(nr).arg(it->AsString());
            t += QStringLiteral("; das gespeicherte Ergebnis bleibt");
            if (!alsoLeft.isEmpty())
                t += QStringLiteral(", ebenfalls nicht übernommen: ") + alsoLeft.join(QStringLiteral(", "));
        }
        Meldungen << t;
    }
    if (id == 0) {
        // The line held no value at all, accepted or refused, so there is nothing to report or
        // link.
        if (refused.isEmpty())
            return;
        // the stored results of that day stay, also for the rating of their month;
        // sorted ("+ 0"), as the key's order would walk every result
        auto f = sql(QStringLiteral("select ID from KV_UERGEBNIS where LIEF_MOLK=:LM and PDATUM>=cast(:D as DATE) and PDATUM<dateadd(1 day to cast(:D as DATE)) "
                                    "plan sort (KV_UERGEBNIS index (IDX_KV_UERGEBNIS_LIEF_PDATUM)) order by ID + 0"));
        f->param(QStringLiteral("LM")).setInteger(s->ID);
        f->param(QStringLiteral("D")).setDate(pdatum.date());
        f->execute();
        TBewUErg &month = s->Monat(TDateTime::fromDate(firstOfMonth(pdatum.date())));
        // Entered with mask 0. Their ids keep ratingLine from deleting them and let it link them
        // to the month's rating.
        while (f->next())
            month.UErg.push_back({f->field(0).asInteger(), pdatum, 0});
        return;
    }
    // an updated result keeps the stored value of a refused kind; a new one has none
    s->Monat(TDateTime::fromDate(firstOfMonth(pdatum.date()))).UErg.push_back({id, pdatum, updated ? mask | refusedMask : mask});
    if (updated) {
        // a refused value keeps the stored one of its kind: the line did not say it is gone
        std::vector<int> keep = kinds;
        for (int art = 0; art < 63; ++art)
            if (refusedMask & (qint64(1) << art))
                keep.push_back(art);
        // The list cannot be empty here, since a result is updated only after an accepted value.
        // With kinds 1, 2 and 5 stored, a line that brings 1 and has 5 refused keeps 1 and 5, and
        // the value of kind 2 is deleted.
        auto d = sql(QStringLiteral("delete from KV_UERG_AWERTE where UERGEBNIS=:ID and (ART not in (%1))").arg(idList(keep)));
        d->param(QStringLiteral("ID")).setInteger(id);
        d->execute();
    }
}

// Writes the rating of one supplier for one month, links the results collected for that month to
// it, and removes stored results of the month that the file does not contain. It depends on
// resultLine having filled Monate, so the result lines have to be finished before the first rating
// line.
void TdmAdisImport::ratingLine(ThvsEntitaet &e, int fatMode, int proteinMode)
{
    TLief_Molk *s = lineSupplier(e);
    if (!s || s->ID <= 0)
        return;
    const StreamItem *monItem = e.FindItem(804611);
    if (!monItem || !monItem->HasValue())
        return;
    if (const QString why = ratingMonthRefusal(*monItem); !why.isEmpty()) {
        Meldungen << QStringLiteral("%1: %2, die Zeile wurde nicht übernommen.").arg(place(e, s->Nummer), why);
        return;
    }
    const QDate month = firstOfMonth(monItem->AsDate().date());
    // The complete set of value columns. A column for which the line has no item is written as
    // NULL, so a repeated import leaves no old value behind.
    static const QStringList kColumns = {
        QStringLiteral("MW_FETT"),     QStringLiteral("MW_EIW"),     QStringLiteral("MW_LAKT"),
        QStringLiteral("MW_FFT"),      QStringLiteral("GMW_ZELLEN_A"), QStringLiteral("GMW_ZELLEN"),
        QStringLiteral("MW_ZELLEN_A"), QStringLiteral("MW_ZELLEN"),  QStringLiteral("GMW_KEIME_A"),
        QStringLiteral("GMW_KEIME"),   QStringLiteral("MW_KEIME_A"), QStringLiteral("MW_KEIME"),
        QStringLiteral("MW_GPKT_A"),   QStringLiteral("MW_GPKT"),    QStringLiteral("GMW_GPKT_A"),
        QStringLiteral("GMW_GPKT"),    QStringLiteral("MW_HARN"),    QStringLiteral("GT_KLASSE"),
        QStringLiteral("BEZ_KLASSE"),  QStringLiteral("S_KLASSE"),   QStringLiteral("ZZ_ABZUG"),
        QStringLiteral("N_ZZ"),        QStringLiteral("N_KZ")};
    QHash<QString, QVariant> v;
    auto cur = [](const StreamItem *it) { return QVariant(it->AsCurrency().toDouble()); };
    // a fraction where a whole number belongs: the value is refused and listed, the rest of the line goes in
    QStringList refused;
    QSet<QString> refusedColumns;
    // Puts a whole number into its column. A fraction is listed and its column remembered, so that
    // it can be left out of the statement altogether; setting it to NULL would wipe out the stored
    // value.
    auto whole = [&](const StreamItem *it, const QString &column) {
        if (const std::optional<qint64> n = it->AsIntegerIfNumber()) {
            v[column] = QVariant(*n);
            return;
        }
        (void)it->AsCurrency(); // a field that holds no number stops the file
        refused << QStringLiteral("%1 \"%2\"").arg(it->Nummer).arg(it->AsString());
        refusedColumns.insert(column);
    };
    for (int i = 0; i < e.ItemCount(); ++i) {
        const StreamItem *it = e.GetItem(i);
        if (!it->HasValue())
            continue;
        kvAdis::FieldValue f;
        switch (it->Nummer) {
        // Two items compete for the same column, and the laboratory's mode selects one: with mode
        // 1 the fat mean comes from 805001, with mode 2 from 805028. Protein follows the same
        // scheme below.
        case 805001: if (fatMode == 1) v[QStringLiteral("MW_FETT")] = cur(it); break;
        case 805028: if (fatMode == 2) v[QStringLiteral("MW_FETT")] = cur(it); break;
        case 805002: if (proteinMode == 1) v[QStringLiteral("MW_EIW")] = cur(it); break;
        case 805029: if (proteinMode == 2) v[QStringLiteral("MW_EIW")] = cur(it); break;
        case 805003: whole(it, QStringLiteral("MW_KEIME")); break;
        case 805004: whole(it, QStringLiteral("MW_ZELLEN")); break;
        case 805006: whole(it, QStringLiteral("MW_KEIME_A")); break;
        case 805007: whole(it, QStringLiteral("MW_ZELLEN_A")); break;
        case 805032: whole(it, QStringLiteral("MW_HARN")); break;
        case 805005: {
            const Fixed4 g = it->AsCurrency();
            // Brought to zero or below, like the Negated values of a result line.
            v[QStringLiteral("MW_GPKT")] = (g > Fixed4() ? -g : g).toDouble();
            break;
        }
        case 805017: v[QStringLiteral("MW_FFT")] = cur(it); break;
        case 805042: v[QStringLiteral("MW_LAKT")] = cur(it); break;
        case 805008:
            kvAdis::KlasseFromAdis(&f, it);
            // An empty conversion leaves an invalid QVariant, which is written as NULL further
            // down. The other converted fields work the same way.
            v[QStringLiteral("GT_KLASSE")] = f ? QVariant(*f) : QVariant();
            break;
        case 805009: {
            // Uses the class read so far, so 805008 has to stand before 805009 in the line;
            // otherwise the conversion is given no class.
            const QVariant gt = v.value(QStringLiteral("GT_KLASSE"));
            kvAdis::BezKlasseFromAdis(&f, gt.isValid() ? kvAdis::FieldValue(gt.toLongLong()) : std::nullopt, it);
            v[QStringLiteral("BEZ_KLASSE")] = f ? QVariant(*f) : QVariant();
            break;
        }
        case 805011:
            kvAdis::BoolFromAdis(&f, it);
            v[QStringLiteral("ZZ_ABZUG")] = f ? QVariant(*f) : QVariant();
            break;
        case 805013:
            kvAdis::StufeFromAdis(&f, it);
            v[QStringLiteral("N_KZ")] = f ? QVariant(*f) : QVariant();
            break;
        case 805014:
            kvAdis::StufeFromAdis(&f, it);
            v[QStringLiteral("N_ZZ")] = f ? QVariant(*f) : QVariant();
            break;
        default: break;
        }
    }
    if (!refused.isEmpty())
        Meldungen << QStringLiteral("%1: Wert nicht übernommen: %2").arg(place(e, s->Nummer), refused.join(QStringLiteral(", ")));
    // an existing rating of the month is loaded and every value of it replaced by the file's; a
    // refused value is not written, so that the stored one stays
    QStringList cols = kColumns;
    cols.removeIf([&refusedColumns](const QString &c) { return refusedColumns.contains(c); });
    // One placeholder per remaining column, in the same order. The index ties together column
    // name, placeholder and the values bound below, so `cols` must not change from here on.
    QStringList params;
    for (int i = 0; i < cols.size(); ++i)
        params << QStringLiteral(":P%1").arg(i);
    // (LIEF_MOLK, BDATUM) is unique, as (BEWERTUNG, UERGEBNIS) below: no order by the key
    auto q = sql(QStringLiteral("update or insert into KV_BEWERTUNG(ID,LIEF_MOLK,BDATUM,%1,BEW_STATUS,JOB) "
                                "values(coalesce((select ID from KV_BEWERTUNG where LIEF_MOLK=:LM1 and BDATUM=:BD1), "
                                "gen_id(KV_BEWERTUNG,1)),:LM,:BD,%2,4,:JOB) matching (ID) returning ID")
                     .arg(cols.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    q->param(QStringLiteral("LM1")).setInteger(s->ID);
    q->param(QStringLiteral("BD1")).setDate(month);
    q->param(QStringLiteral("LM")).setInteger(s->ID);
    q->param(QStringLiteral("BD")).setDate(month);
    // All values are checked before the statement runs. The column name serves as the caption in
    // the message.
    for (int i = 0; i < cols.size(); ++i) {
        const QVariant x = v.value(cols[i]);
        if (x.isValid())
            checkRange(QStringLiteral("KV_BEWERTUNG"), cols[i], cols[i], x.toDouble(), {}, e);
    }
    for (int i = 0; i < cols.size(); ++i) {
        const QVariant x = v.value(cols[i]);
        if (x.isValid())
            q->param(QStringLiteral("P%1").arg(i)).setValue(x);
        else
            q->param(QStringLiteral("P%1").arg(i)).setNull();
    }
    q->param(QStringLiteral("JOB")).setInteger(Job);
    q->execute();
    q->next();
    const int bew = q->field(0).asInteger();
    q->close();
    std::vector<int> ids;
    // Links each result noted for the month and stores the mask of its kinds. The ids are gathered
    // for the two deletes below, which must spare these results.
    for (const TUErg &u : s->Monat(TDateTime::fromDate(month)).UErg) {
        auto p = sql(QStringLiteral("update or insert into KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) "
                                    "values(coalesce((select ID from KV_BEW_PROBE where BEWERTUNG=:B1 and "
                                    "UERGEBNIS=:U1), gen_id(KV_BEW_PROBE,1)),:B,:U,:AART,:JOB) matching (ID)"));
        p->param(QStringLiteral("B1")).setInteger(bew);
        p->param(QStringLiteral("U1")).setInteger(u.ID);
        p->param(QStringLiteral("B")).setInteger(bew);
        p->param(QStringLiteral("U")).setInteger(u.ID);
        p->param(QStringLiteral("AART")).setBigInt(u.Arten);
        p->param(QStringLiteral("JOB")).setInteger(Job);
        p->execute();
        ids.push_back(u.ID);
    }
    // a result line of this month was refused: what it would have replaced stays, linked as it was
    if (s->AlleMonateOffen ||
        std::find(s->OffeneMonate.begin(), s->OffeneMonate.end(), TDateTime::fromDate(month)) != s->OffeneMonate.end())
        return;
    // Without results for this month in the file the condition is dropped, and all links of this
    // rating are deleted. The second delete below behaves alike and then empties the supplier's
    // whole month.
    const QString notIn = ids.empty() ? QString() : QStringLiteral(" and (not UERGEBNIS in (%1))").arg(idList(ids));
    // The links of this rating go first and the results themselves after them.
    auto d1 = sql(QStringLiteral("delete from KV_BEW_PROBE where BEWERTUNG=:B%1").arg(notIn));
    d1->param(QStringLiteral("B")).setInteger(bew);
    d1->execute();
    const QString notIn2 = ids.empty() ? QString() : QStringLiteral(" and (ID not in (%1))").arg(idList(ids));
    auto d2 = sql(QStringLiteral("delete from KV_UERGEBNIS where LIEF_MOLK=:LM and PDATUM>=cast(:V as DATE) and "
                                 "PDATUM<dateadd(1 day to cast(:B as DATE))%1 plan (KV_UERGEBNIS index (IDX_KV_UERGEBNIS_LIEF_PDATUM))")
                      .arg(notIn2));
    // The range runs from the first day to before the day after the last: for March from 01.03. up
    // to, but not including, 01.04., so samples taken late on the 31st are covered.
    d2->param(QStringLiteral("LM")).setInteger(s->ID);
    d2->param(QStringLiteral("V")).setDate(month);
    d2->param(QStringLiteral("B")).setDate(QDate(month.year(), month.month(), month.daysInMonth()));
    d2->execute();
}

// Needs RegisterSuppliers to have run, as addressLine passes over suppliers without a membership.
void TdmAdisImport::takeOverAddresses(kv::Progress *progress)
{
    ThvsEntitaet *e = reader_.FindEntitaet(880021);
    if (!e)
        return;
    if (progress)
        progress->Start(e->RecordCount(), QStringLiteral("Lieferantenadressen"));
    for (e->First(); !e->Eof(); e->Next()) {
        if (progress) {
            progress->Cancelled();
            progress->Step();
        }
        addressLine(*e);
    }
}

// Takes the loaded file over without a review, in one transaction: suppliers, addresses, results,
// ratings, in that order. An exception anywhere undoes everything written to the database in this
// run.
void TdmAdisImport::TakeOver(kv::Progress *progress, const QString &Selection)
{
    // Starts again from the messages of loading, so a second attempt does not repeat those of the
    // first.
    Meldungen = loadMeldungen_;
    inTransaction([&] {
        RegisterSuppliers(progress);
        const int fat = kvAdis::LabMeanMode(tr_, 1);
        const int protein = kvAdis::LabMeanMode(tr_, 2);
        // These lists hold result ids of one run. Left over from an earlier attempt, they would
        // make ratingLine link results that were rolled back or are out of date.
        for (auto &s : suppliers_) {
            s->Monate.clear();
            s->OffeneMonate.clear();
            s->AlleMonateOffen = false;
        }
        if (selected(Selection, "880021"))
            takeOverAddresses(progress);
        // Results come before ratings, because ratingLine deletes stored results of the month that
        // are missing from the lists resultLine fills.
        for (qint32 nr : {884412, 884411}) {
            ThvsEntitaet *e = reader_.FindEntitaet(nr);
            // Results are taken whatever the selection says; ratings need to be named in it.
            if (!e || (nr == 884411 && !selected(Selection, "884411")))
                continue;
            if (progress)
                progress->Start(e->RecordCount(), kvAdis::EntityTitle(nr));
            for (e->First(); !e->Eof(); e->Next()) {
                if (progress) {
                    progress->Cancelled();
                    progress->Step();
                }
                if (nr == 884412)
                    resultLine(*e, fat, protein);
                else
                    ratingLine(*e, fat, protein);
            }
        }
    });
}

// Fills the review table with one row per usable result line and returns the count of the closing
// procedure. The rollback at the start throws away an earlier review. The transaction stays open
// at the end, so that ReviewRows, SetAktion, AlleSetzen and TakeOverReview work on these rows;
// Cancel or an error discards them.
int TdmAdisImport::FillReview(qint64 DairyNumber)
{
    tr_.rollbackIfActive();
    reviewMeldungen_.clear();
    reviewRefused_.clear();
    ExecSQL(QStringLiteral("delete from KV_TMP_IMP_ADIS"));
    ThvsEntitaet *e = reader_.FindEntitaet(884412);
    if (!e)
        return 0;
    // Numbers the rows from 1. The same number is the key in reviewMeldungen_, through which
    // TakeOverReview finds the messages of a row.
    int id = 0;
    for (e->First(); !e->Eof(); e->Next()) {
        const StreamItem *dateItem = e->FindItem(804638);
        if (!dateItem || !dateItem->HasValue())
            continue;
        TLief_Molk *s = lineSupplier(*e);
        // An entry without a membership is kept, unlike in resultLine: the new supplier's row gets
        // a NULL LIEF_MOLK and can still be reviewed.
        if (!s)
            continue;
        if (const QString refused = lineDateRefusal(*e, s->Nummer); !refused.isEmpty()) {
            // A refused line has no row to hang its message on. It is kept with the supplier
            // number, and TakeOverReview shows it if that supplier has a membership by then.
            reviewRefused_ << qMakePair(s->Nummer, refused);
            continue;
        }
        // `cols` and `vals` grow side by side and are bound by position, so an addition to one
        // needs its counterpart in the other. A row starts with STATUS 0 and AKTION 2, the action
        // with which TakeOverReview stores a row that has no existing result.
        QStringList cols = {QStringLiteral("ID"), QStringLiteral("LIEF_MOLK"), QStringLiteral("M_NUMMER"),
                            QStringLiteral("L_NUMMER"), QStringLiteral("PDATUM"), QStringLiteral("STATUS"),
                            QStringLiteral("AKTION")};
        const QDate pdatum = dateItem->AsDate().date();
        QVariantList vals = {++id, s->ID > 0 ? QVariant(s->ID) : QVariant(), DairyNumber, s->Nummer,
                             dateItem->AsDate().toDateTime(), 0, 2};
        QStringList said, refused;
        for (int i = 0; i < e->ItemCount(); ++i) {
            const StreamItem *it = e->GetItem(i);
            if (!it->HasValue())
                continue;
            if (it->Nummer == 804396) {
                // A refused barcode leaves its column out of the insert, so it stays unset in the
                // row, and the reason goes to the row's messages.
                if (const std::optional<QString> b = barcodeText(*it, *e, s->Nummer, pdatum, said)) {
                    cols << QStringLiteral("BARCODE10");
                    vals << *b;
                }
            } else if (it->Nummer == 804475) {
                cols << QStringLiteral("MMENGE");
                vals << it->AsCurrency().toDouble();
                checkRange(QStringLiteral("KV_TMP_IMP_ADIS"), cols.last(), QStringLiteral("Milchmenge"), vals.last().toDouble(), {}, *e);
            } else if (it->Nummer == 804610) {
                cols << QStringLiteral("UDATUM");
                // lineDateRefusal has already accepted this date, so it can be read without
                // another check.
                vals << it->AsDate().date();
            } else if (const TArtItem *k = kvAdis::ArtItemOfItem(it->Nummer)) {
                const std::optional<Fixed4> w = convert(*it, k->Wert);
                if (w) {
                    cols << QLatin1String(reviewColumn(k->Art));
                    vals << w->toDouble();
                    const auto [caption, unit] = kindCaption(k->Art);
                    checkRange(QStringLiteral("KV_TMP_IMP_ADIS"), cols.last(), caption, w->toDouble(), unit, *e);
                } else {
                    refused << QStringLiteral("%1 \"%2\"").arg(it->Nummer).arg(it->AsString());
                }
            }
        }
        if (!refused.isEmpty())
            said << refusedText(*e, s->Nummer, pdatum, refused);
        // Held back for now: the messages reach Meldungen only when the row is stored, so rows the
        // user leaves out cause none.
        if (!said.isEmpty())
            reviewMeldungen_.insert(id, said);
        // The number of columns differs from line to line, hence positional marks instead of named
        // parameters.
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        auto q = sql(QStringLiteral("insert into KV_TMP_IMP_ADIS(%1) values(%2)")
                         .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (int i = 0; i < vals.size(); ++i)
            q->param(i).setValue(vals[i]);
        q->execute();
    }
    // Called once all rows are in the table, since it works on the filled table as a whole.
    auto f = sql(QStringLiteral("select ANZ_VORHANDEN from KVP_FILL_TMP_IMP_ADIS"));
    return f->scalar().toInt();
}

// Reads the review rows back, by dairy and supplier with the newest sample first. With `all`
// false, rows whose STATUS is not above 0 are left out; TakeOverReview asks for all of them.
std::vector<TImpUErg> TdmAdisImport::ReviewRows(bool all)
{
    std::vector<TImpUErg> out;
    auto q = sql(QStringLiteral("SELECT * FROM KV_TMP_IMP_ADIS %1 order by M_NUMMER,L_NUMMER, PDATUM desc")
                     .arg(all ? QString() : QStringLiteral("where STATUS > 0")));
    q->execute();
    while (q->next()) {
        TImpUErg r;
        // Keeps NULL apart from 0: an empty UERGEBNIS means that there is no stored result for the
        // row.
        auto opt = [&](const char *name) {
            const kv::fb::Field f = q->field(QLatin1String(name));
            return f.isNull() ? std::optional<int>() : std::optional<int>(f.asInteger());
        };
        r.ID = q->field(QStringLiteral("ID")).asInteger();
        r.LIEF_MOLK = opt("LIEF_MOLK");
        r.L_NUMMER = q->field(QStringLiteral("L_NUMMER")).asBigInt();
        r.M_NUMMER = q->field(QStringLiteral("M_NUMMER")).asBigInt();
        r.PDATUM = q->field(QStringLiteral("PDATUM")).asTDateTime();
        r.UDATUM = q->field(QStringLiteral("UDATUM")).asTDateTime();
        r.UERGEBNIS = opt("UERGEBNIS");
        r.STATUS = q->field(QStringLiteral("STATUS")).asInteger();
        r.AKTION = q->field(QStringLiteral("AKTION")).asInteger();
        r.BARCODE = opt("BARCODE");
        r.BARCODE10 = q->field(QStringLiteral("BARCODE10")).asString();
        if (!q->field(QStringLiteral("MMENGE")).isNull())
            r.MMENGE = Fixed4::fromRaw(q->field(QStringLiteral("MMENGE")).asFixed());
        // Each kind names its own column and its slot in Wert. A NULL leaves the slot empty, and
        // TakeOverReview then stores no value for that kind.
        for (const TArtItem &a : kvAdis::ArtItems())
            if (!q->field(QLatin1String(a.Feld)).isNull())
                r.Wert[a.Art] = Fixed4::fromRaw(q->field(QLatin1String(a.Feld)).asFixed());
        out.push_back(r);
    }
    return out;
}

// Changes the row in the open review transaction without committing, so Cancel undoes it.
void TdmAdisImport::SetAktion(int id, int aktion)
{
    auto q = sql(QStringLiteral("UPDATE KV_TMP_IMP_ADIS SET AKTION = :AKTION WHERE ID = :OLD_ID"));
    q->param(QStringLiteral("AKTION")).setInteger(aktion);
    q->param(QStringLiteral("OLD_ID")).setInteger(id);
    q->execute();
}

// Sets the action for whole groups of rows: `vorhanden` for those with STATUS 2, `neu` for the
// others. A number outside the pair accepted for a group leaves that group as it is, so one can be
// changed without the other. In TakeOverReview 2 stores a row without an existing result and 4
// deletes an existing one; 1 and 3 change nothing there.
void TdmAdisImport::AlleSetzen(int neu, int vorhanden)
{
    if (vorhanden == 3 || vorhanden == 4) {
        auto q = sql(QStringLiteral("UPDATE KV_TMP_IMP_ADIS SET AKTION = :AKTION WHERE STATUS = 2"));
        q->param(QStringLiteral("AKTION")).setInteger(vorhanden);
        q->execute();
    }
    if (neu == 1 || neu == 2) {
        // "is distinct from" also reaches rows whose STATUS is NULL, which "<> 2" would pass over.
        auto q = sql(QStringLiteral("UPDATE KV_TMP_IMP_ADIS SET AKTION = :AKTION WHERE STATUS is distinct from 2"));
        q->param(QStringLiteral("AKTION")).setInteger(neu);
        q->execute();
    }
}

// Stores the reviewed rows according to their action. Suppliers and, if selected, addresses are
// handled as in TakeOver, but rating lines are not processed here.
void TdmAdisImport::TakeOverReview(kv::Progress *progress, const QString &Selection)
{
    Meldungen = loadMeldungen_;
    // the review rows are in this transaction: it ends with the take-over
    inTransaction([&] {
        RegisterSuppliers(progress);
        // Stands after the registration on purpose: a supplier that was not chosen has left the
        // list by now, and its refused lines are not reported.
        for (const auto &[nummer, text] : std::as_const(reviewRefused_))
            if (const TLief_Molk *s = FindLiefMolk(nummer, false); s && s->ID > 0)
                Meldungen << text;
        if (HasEntity(880021) && selected(Selection, "880021"))
            takeOverAddresses(progress);
        const std::vector<TImpUErg> rows = ReviewRows(true);
        if (progress)
            progress->Start(int(rows.size()), kvAdis::EntityTitle(884412));
        for (const TImpUErg &r : rows) {
            if (progress) {
                progress->Cancelled();
                progress->Step();
            }
            const bool existing = r.UERGEBNIS && *r.UERGEBNIS >= 1;
            if (!existing && r.AKTION == 2) {
                // Looked up again by number, because the row's own LIEF_MOLK is NULL for a
                // supplier that was registered just now.
                TLief_Molk *s = FindLiefMolk(r.L_NUMMER, false);
                if (!s || s->ID <= 0)
                    continue;
                // The barcode ID in the row is preferred; failing that, the ID is obtained from
                // the barcode text, and an empty text leaves it at 0.
                int barcode = r.BARCODE.value_or(0);
                if (barcode <= 0)
                    barcode = barcodeId(r.BARCODE10);
                // The 0 asks for an insert: rows with an existing result do not come into this
                // branch.
                const int id = storeResult(0, s->ID, r.PDATUM, barcode, r.MMENGE);
                for (const TArtItem &a : kvAdis::ArtItems())
                    if (r.Wert[a.Art])
                        upsertAwert(id, a.Art, *r.Wert[a.Art], r.UDATUM);
                Meldungen << reviewMeldungen_.value(r.ID);
            } else if (existing && r.AKTION == 4) {
                auto d = sql(QStringLiteral("delete from KV_UERGEBNIS where ID=:ID"));
                d->param(QStringLiteral("ID")).setInteger(*r.UERGEBNIS);
                d->execute();
            }
        }
    });
}

// Gives up an open review: the rows and the actions set on them vanish with the transaction. The
// loaded file and its supplier list stay, so FillReview can be called again.
void TdmAdisImport::Cancel() { tr_.rollbackIfActive(); }

namespace dm_AdisImport {

// Gives callers outside the kind of an item number, or 0 when the item stands for none.
int ArtOfItem(qint32 item)
{
    const TArtItem *k = kvAdis::ArtItemOfItem(item);
    return k ? k->Art : 0;
}

} // namespace dm_AdisImport
