/*
 * Builds the ADIS export of one address from database rows and, separately, a semicolon file that
 * bills letters. A caller hands over the transaction first and then the parameters, because
 * setting the parameters already queries the database. Writing to a file or stream makes the ADIS
 * object ask for its entities, and FillEntity picks the fill method by entity number and flags. In
 * a dairy's daily file, entity 884412 also queues corrections in korrekturen_ and 884413 writes
 * them, so 884412 has to be filled first. The billing path needs only transaction, address and
 * month and uses none of the entity code.
 */
#include "interchange/dm_AdisExport.h"
#include "platform/core/kv_syserror.h"

#include "foundation/hvs_SHFolder.h"
#include "foundation/hvs_tools.h"
#include "interchange/hvs_AdisDatei.h"
#include "interchange/kvAdis.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_fixed.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cmath>

using hvs_AdisCustomObjects::ThvsAdisEntitaet;
using hvs_AdisCustomObjects::ThvsAdisItem;
using hvs_AdisCustomObjects::ThvsCustomAdisDatei;
using kv::TDateTime;
using kv::fb::Field;
using kv::fb::Statement;

namespace {

// Value of addressType_ that turns on the activity check in active() and the separate daily path
// with corrections.
constexpr int kDairy = 2;

QDate firstOfMonth(TDateTime d)
{
    const QDate q = d.date();
    return QDate(q.year(), q.month(), 1);
}

// The length comes from the calendar, so 10 February 2024 gives 29 February 2024.
QDate lastOfMonth(TDateTime d)
{
    const QDate q = d.date();
    return QDate(q.year(), q.month(), q.daysInMonth());
}

// Numbers months without a gap across the turn of the year: December 2024 gives 2024 * 12 + 12 =
// 24300 and January 2025 gives 24301. Callers compare these numbers to see whether two dates share
// a month.
int monthIndex(TDateTime d)
{
    const QDate q = d.date();
    return q.year() * 12 + q.month();
}

// Keeps a null column apart from a stored 0, which the optional members and the kvAdis converters
// rely on.
std::optional<qint64> intOf(const Field &f)
{
    return f.isNull() ? std::nullopt : std::optional<qint64>(f.asBigInt());
}

// The entity keeps the item and the callers use the pointer at once without a test, so each number
// passed here must be one that the entity can deliver.
ThvsAdisItem *item(ThvsAdisEntitaet &e, qint32 nummer) { return e.FindItem(nummer, true); }

// A null column leaves the item untouched instead of writing 0. The other setters below treat null
// the same way, so a value left from an earlier record would survive unless the entity was cleared
// before.
void setInt(ThvsAdisEntitaet &e, qint32 nummer, const Field &f)
{
    if (!f.isNull())
        item(e, nummer)->SetAsInteger(f.asBigInt());
}

// Floating and numeric columns as currency values; the writer cuts them to the item's decimals.
void setCurrency(ThvsAdisEntitaet &e, qint32 nummer, const Field &f)
{
    if (!f.isNull())
        item(e, nummer)->SetAsCurrency(kv::Fixed4::fromRaw(f.asFixed()));
}

void setDate(ThvsAdisEntitaet &e, qint32 nummer, const Field &f)
{
    if (!f.isNull())
        item(e, nummer)->SetAsDateTime(f.asTDateTime());
}

void setText(ThvsAdisEntitaet &e, qint32 nummer, const Field &f)
{
    if (!f.isNull())
        item(e, nummer)->SetAsString(f.asString().trimmed());
}

// Accepts only the characters 0 to 9, so a sign, an inner blank or a letter fails. The empty
// string fails too, which makes barcodeOk reject a barcode that is present but blank.
bool isDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// One supplier as read from a row. It holds copies, so it stays usable after the statement is
// closed and further queries run.
struct TdmAdisExport::Supplier {
    int liefMolk = 0;
    int molkerei = 0;
    std::optional<qint64> nummer;
    std::optional<qint64> mNummer;
    QString eunr;
    // Tells a null EUNR from an empty one, since the text alone is empty in both cases.
    bool eunrNull = true;

    Supplier() = default;
    // The current row of a statement that selects LIEF_MOLK, MOLKEREI, NUMMER, M_NUMMER and EUNR.
    explicit Supplier(Statement &st)
        : liefMolk(st.field(QStringLiteral("LIEF_MOLK")).asInteger()), molkerei(st.field(QStringLiteral("MOLKEREI")).asInteger()),
          nummer(intOf(st.field(QStringLiteral("NUMMER")))), mNummer(intOf(st.field(QStringLiteral("M_NUMMER")))),
          eunr(st.field(QStringLiteral("EUNR")).asString().trimmed()), eunrNull(st.field(QStringLiteral("EUNR")).isNull())
    {
    }
    // The numbers of dairy and supplier that head a rating or result record.
    void WriteNumbers(ThvsAdisEntitaet &e) const
    {
        // Each number is written only if the row had one. The daily dairy path later takes a
        // filled item 804015 as the sign that the record head exists.
        if (mNummer)
            item(e, 804015)->SetAsInteger(*mNummer);
        if (nummer)
            item(e, 804014)->SetAsInteger(*nummer);
    }
    // A result record's head: the numbers and the EU number.
    void WriteTo(ThvsAdisEntitaet &e) const
    {
        WriteNumbers(e);
        if (!eunrNull)
            item(e, 820054)->SetAsString(eunr);
    }
};

// A correction waiting between two entities: fillResultsDailyDairy fills it under 884412 and
// fillCorrections writes it under 884413. Empty optionals and null dates mean that the matching
// item is left out.
struct TdmAdisExport::Korrektur {
    Korrektur() = default;
    explicit Korrektur(const Supplier &s) : nummer(s.nummer), mNummer(s.mNummer), eunr(s.eunr) {}

    std::optional<qint64> nummer, mNummer;
    QString eunr;
    QString barcode;
    std::optional<kv::Fixed4> mmenge;
    TDateTime udatum;
    int art = 0;
    // A value goes either here or into befund, never into both; which one depends on the mapped
    // art. Samples taken from the sample head carry neither.
    std::optional<kv::Fixed4> wert;
    QString status;
    TDateTime pdatum;
    TDateTime pzeit;
    std::optional<qint64> befund;
    QString typ;
    QString bgrName;
    QString bgrTxt;
    TDateTime datum;
};

// Constructor and destructor are defined here, where Korrektur is complete, because the header
// only declares it and the vector member needs the full type to destroy its elements.
TdmAdisExport::TdmAdisExport() = default;
TdmAdisExport::~TdmAdisExport() = default;

// A null pointer is ignored, so a transaction set earlier stays in use. The transaction is not
// owned and must outlive the exports run on it.
void TdmAdisExport::SetTransaction(kv::fb::Transaction *Transaction)
{
    if (Transaction)
        tr_ = Transaction;
}

// The single way to a statement for this class. It starts the transaction before each one and
// throws if none was set, so callers need no check of their own.
std::unique_ptr<Statement> TdmAdisExport::query(const QString &sql)
{
    if (!tr_)
        throw kv::Exception(QStringLiteral("Die ADIS-Ausgabe hat keine Transaktion"));
    tr_->start();
    return std::make_unique<Statement>(tr_->database(), *tr_, sql);
}

void TdmAdisExport::SetAddress(int Address, bool IsLieferant)
{
    address_ = Address;
    supplierFlag_ = IsLieferant;
    // Reset first, because only a supplier's dairy can switch it on; otherwise the setting of a
    // previous address would stay in force.
    hideMilkQuantity_ = false;
    if (IsLieferant) {
        auto st = query(QStringLiteral("select B.MMENGE_VERBERGEN from KV_LIEF_MOLK A left join KV_MOLKEREI B "
                                       "on A.MOLKEREI=B.ID where A.ID=:ID order by A.ID"));
        st->param(QStringLiteral("ID")).setInteger(Address);
        // The left join still returns a row for a supplier without a matching dairy. The column is
        // then null, converts to 0, and the quantity stays visible.
        hideMilkQuantity_ = st->scalar().toInt() == 1;
    }
    auto st = query(QStringLiteral("Select TYP from KVP_I_ADRESSE(:ID, :IS_LIEFERANT)"));
    st->param(QStringLiteral("ID")).setInteger(Address);
    st->param(QStringLiteral("IS_LIEFERANT")).setInteger(IsLieferant ? 1 : 0);
    const int typ = st->scalar().toInt();
    // Types outside 0 to 4 count as 0, so they take the general path and not the dairy one.
    addressType_ = typ >= 0 && typ <= 4 ? typ : 0;
}

// Fixes the address and the period for everything that follows. It runs queries, so the
// transaction must be set before. The end of the period may be null and then equals Datum, which
// gives an export of one day or one month.
void TdmAdisExport::SetParameter(int Address, int Flags, bool IsLieferant, TDateTime Datum, TDateTime BisDatum)
{
    SetAddress(Address, IsLieferant);
    flags_ = Flags;
    datum_ = Datum;
    // Suppliers, and addresses found in KV_INFOEMPF, start one month earlier in the supplier and
    // rating queries.
    bool monthBefore = IsLieferant;
    if (!monthBefore) {
        auto st = query(QStringLiteral("select ID from KV_INFOEMPF where ID=:ID order by ID"));
        st->param(QStringLiteral("ID")).setInteger(Address);
        monthBefore = st->scalar().isValid();
    }
    const QDate first = firstOfMonth(Datum);
    // For Datum 15 January 2024 this is 1 December 2023 with the extra month and 1 January 2024
    // without it. The monthly results do not use this start; they begin with the month of datum_.
    supplierStart_ = TDateTime::fromDate(monthBefore ? first.addMonths(-1) : first);
    bisDatum_ = BisDatum.isNull() ? Datum : BisDatum;
}

// Prepares the header and then has the file ask back for its entities through FillEntity.
// SetParameter must have run, since the callback reads flags, dates and address type.
void TdmAdisExport::build(ThvsCustomAdisDatei &file)
{
    QString program = Program;
    // The version resource of the running program comes first, and the built-in version text steps
    // in if that is empty.
    if (program.isEmpty()) {
        program = hvs_tools::GetFileVersion(QCoreApplication::applicationFilePath());
        if (program.isEmpty())
            program = hvs_tools::VersionText();
    }
    file.SetHeader(QStringLiteral("Korvanel-Laborprogramm"), program, QStringLiteral("AGRO2009"));
    if (Clock)
        file.Clock = Clock;
    // Both lists collect during a run, so an object used twice would otherwise repeat the
    // corrections and messages of its first export.
    korrekturen_.clear();
    Meldungen.clear();
    file.FillEntities([this](ThvsAdisEntitaet &e) { FillEntity(e); });
}

void TdmAdisExport::WriteAdisFile(const QString &FileName)
{
    // Cleared before the work starts, so an export that throws or finds no data does not report
    // the success of an earlier one.
    written_ = false;
    hvs_AdisDatei::ThvsAdisDatei file;
    build(file);
    // fillLaboratory posts its line even without an address row, so an export without data still
    // counts 2 and only a higher count means real content.
    if (file.ValueLineCount() <= 2)
        return;
    QString name = FileName;
    if (name.isEmpty()) {
        QString docs;
        // The home directory stands in if the documents folder can't be determined.
        if (!hvs_SHFolder::GetMyDocumentsFolder(docs))
            docs = QDir::homePath();
        name = QDir(docs).filePath(QStringLiteral("Guete.ads"));
    }
    file.SaveToFile(name, false);
    written_ = true;
}

bool TdmAdisExport::SaveToStream(QIODevice &Stream, bool Force)
{
    written_ = false;
    hvs_AdisDatei::ThvsAdisDatei file;
    build(file);
    if (Force || file.ValueLineCount() > 2) {
        file.SaveToStream(Stream, false);
        written_ = true;
    }
    return written_;
}

// Monthly and daily exports exclude each other here. Without a daily flag, 884411 and 884412 carry
// ratings and results and 884413 stays empty; with one, 884411 stays empty. An entity number not
// listed gets no records.
void TdmAdisExport::FillEntity(ThvsAdisEntitaet &Entity)
{
    switch (Entity.Nummer) {
    case 880021:
        if (WithAddresses())
            fillAddresses(Entity);
        break;
    case 884404:
        fillLaboratory(Entity);
        break;
    case 884411:
        if (!IsDaily())
            fillRatings(Entity);
        break;
    case 884412:
        if (!IsDaily())
            fillResultsMonthly(Entity);
        else if (addressType_ == kDairy)
            fillResultsDailyDairy(Entity);
        else
            fillResultsDaily(Entity);
        break;
    case 884413:
        if (IsDaily())
            fillCorrections(Entity);
        break;
    default:
        break;
    }
}

// Returns the statement already executed and standing before its first row. The caller reads it
// and closes it.
std::unique_ptr<Statement> TdmAdisExport::supplierRows()
{
    auto st = query(QStringLiteral("SELECT * FROM KVP_ID_LIEFERANTEN(:ID,:IS_LIEFERANT, :VDATUM, :BDATUM, 3) "
                                   "order by M_NUMMER_S, NUMMER_S"));
    st->param(QStringLiteral("ID")).setInteger(address_);
    st->param(QStringLiteral("IS_LIEFERANT")).setInteger(supplierFlag_ ? 1 : 0);
    st->param(QStringLiteral("VDATUM")).setDate(supplierStart_.date());
    // The end is widened to the last day of its month, so a BisDatum of 5 April asks for suppliers
    // up to 30 April.
    st->param(QStringLiteral("BDATUM")).setDate(lastOfMonth(bisDatum_));
    st->execute();
    return st;
}

// Reads all suppliers and closes the cursor before returning, so the fill methods can run a query
// per supplier without a supplier cursor still open.
std::vector<TdmAdisExport::Supplier> TdmAdisExport::suppliers()
{
    auto st = supplierRows();
    std::vector<Supplier> out;
    while (st->next())
        out.emplace_back(*st);
    st->close();
    return out;
}

// Only a dairy's export over several months asks whether the supplier delivered to it in a month.
bool TdmAdisExport::active(const Supplier &s, TDateTime month)
{
    // The comparison is by month, not by length: 31 January to 1 February spans two months and
    // asks the database, while 1 to 31 January does not.
    if (addressType_ != kDairy || monthIndex(datum_) == monthIndex(bisDatum_))
        return true;
    auto st = query(QStringLiteral("select AKTIV from KVP_I_LIEFERANT_AKTIV(:MOLKEREI, :LIEF_MOLK, :VDATUM, :BDATUM)"));
    st->param(QStringLiteral("MOLKEREI")).setInteger(s.molkerei);
    st->param(QStringLiteral("LIEF_MOLK")).setInteger(s.liefMolk);
    // The question covers the whole calendar month, even if the export period begins or ends
    // inside it.
    st->param(QStringLiteral("VDATUM")).setDate(firstOfMonth(month));
    st->param(QStringLiteral("BDATUM")).setDate(lastOfMonth(month));
    return st->scalar().toInt() == 1;
}

void TdmAdisExport::fillAddresses(ThvsAdisEntitaet &e)
{
    auto st = supplierRows();
    // Pairs of item number and column. The flag chooses between setInt and setText, so a column
    // that may hold letters or leading zeros must stay false.
    static const struct {
        qint32 item;
        const char *column;
        bool integer;
    } map[] = {{800004, "MLPNR", false},    {800603, "NAME1", false},   {800604, "NAME2", false},
               {800605, "NAME3", false},    {800606, "ORTSTEIL", false}, {800607, "STRASSE", false},
               {800608, "PFACH_NR", false}, {800610, "PLZ", false},     {800611, "PFACH_PLZ", false},
               {800612, "ORT", false},      {800613, "LAND", true},     {800614, "KREIS", true},
               {800617, "TEL1", false},     {800618, "TEL2", false},    {800619, "FAX", false},
               {800620, "EMAIL", false},    {804014, "NUMMER", true},   {804015, "M_NUMMER", true},
               {820054, "EUNR", false}};
    while (st->next()) {
        // Skips inactive suppliers before an item is set, so nothing of them can slip into the
        // next posted record.
        if (st->field(QStringLiteral("AKTIV")).asInteger() != 1)
            continue;
        for (const auto &m : map) {
            const Field f = st->field(QLatin1String(m.column));
            if (m.integer)
                setInt(e, m.item, f);
            else
                setText(e, m.item, f);
        }
        e.Post();
    }
    st->close();
}

// The laboratory is always read as address 1 with the supplier flag 0, whatever address is
// exported.
void TdmAdisExport::fillLaboratory(ThvsAdisEntitaet &e)
{
    auto st = query(QStringLiteral("SELECT * FROM KVP_I_ADRESSE(:ID, 0)"));
    st->param(QStringLiteral("ID")).setInteger(1);
    st->execute();
    if (st->next()) {
        const Field nummer = st->field(QStringLiteral("NUMMER"));
        if (!nummer.isNull())
            item(e, 804614)->SetAsString(nummer.asString());
        const Field kurz = st->field(QStringLiteral("KURZ"));
        // The short name is preferred, and NAME1 is used only if KURZ is null. The text is cut to
        // 20 characters; if both are null the item stays unset.
        const Field name = kurz.isNull() ? st->field(QStringLiteral("NAME1")) : kurz;
        if (!name.isNull())
            item(e, 804624)->SetAsString(name.asString().left(20));
    }
    st->close();
    // The laboratory's line is written also when the laboratory has no address row.
    e.Post();
}

void TdmAdisExport::fillRatings(ThvsAdisEntitaet &e)
{
    // The laboratory's mean mode decides under which item number a mean is delivered: fat goes to
    // 805001 in mode 1 and to 805028 otherwise. Protein chooses in the same way between 805002 and
    // 805029.
    const qint32 fett = kvAdis::LabMeanMode(*tr_, 1) == 1 ? 805001 : 805028;
    const qint32 eiw = kvAdis::LabMeanMode(*tr_, 2) == 1 ? 805002 : 805029;
    for (const Supplier &s : suppliers()) {
        auto st = query(QStringLiteral("Select * from KVP_I_BEWERTUNG_MW (:ID,:VONDATUM,:BISDATUM) "
                                       "where BEW_STATUS>=:BEW_STATUS order by BDATUM desc"));
        st->param(QStringLiteral("ID")).setInteger(s.liefMolk);
        st->param(QStringLiteral("VONDATUM")).setDate(supplierStart_.date());
        // Begins at supplierStart_, so suppliers and addresses from KV_INFOEMPF also get the
        // ratings of the month before Datum.
        st->param(QStringLiteral("BISDATUM")).setDate(lastOfMonth(bisDatum_));
        // Final ratings need a status of at least 2, others at least 1. A rating with status 0 or
        // null is left out in both cases.
        st->param(QStringLiteral("BEW_STATUS")).setInteger(IsOnlyFinal() ? 2 : 1);
        st->execute();
        while (st->next()) {
            const TDateTime bdatum = st->field(QStringLiteral("BDATUM")).asTDateTime();
            e.ClearValues();
            s.WriteNumbers(e);
            item(e, 804611)->SetAsDateTime(bdatum);
            setCurrency(e, fett, st->field(QStringLiteral("MW_FETT")));
            setCurrency(e, eiw, st->field(QStringLiteral("MW_EIW")));
            setCurrency(e, 805042, st->field(QStringLiteral("MW_LAKT")));
            setCurrency(e, 805017, st->field(QStringLiteral("MW_FFT")));
            setCurrency(e, 805005, st->field(QStringLiteral("MW_GPKT")));
            setCurrency(e, 805031, st->field(QStringLiteral("GMW_GPKT")));
            setInt(e, 805004, st->field(QStringLiteral("MW_ZELLEN")));
            setInt(e, 805003, st->field(QStringLiteral("MW_KEIME")));
            setInt(e, 805007, st->field(QStringLiteral("MW_ZELLEN_A")));
            setInt(e, 805006, st->field(QStringLiteral("MW_KEIME_A")));
            setInt(e, 805032, st->field(QStringLiteral("MW_HARN")));
            setInt(e, 805010, st->field(QStringLiteral("HEMM_ANZ")));
            kvAdis::BoolToAdis(intOf(st->field(QStringLiteral("ZZ_ABZUG"))), item(e, 805011));
            kvAdis::StufeToAdis(intOf(st->field(QStringLiteral("N_ZZ"))), item(e, 805014));
            kvAdis::StufeToAdis(intOf(st->field(QStringLiteral("N_KZ"))), item(e, 805013));
            kvAdis::KlasseToAdis(intOf(st->field(QStringLiteral("GT_KLASSE"))), item(e, 805008));
            kvAdis::BezKlasseToAdis(intOf(st->field(QStringLiteral("BEZ_KLASSE"))),
                                    intOf(st->field(QStringLiteral("GT_KLASSE"))), item(e, 805009));
            // The check needs the month of this rating, so it runs per row. Clearing in the other
            // branch drops the values already set for a month without deliveries.
            if (active(s, bdatum))
                e.Post();
            else
                e.ClearValues();
        }
        st->close();
    }
}

// Decides whether a sample may be written. A null barcode passes, because the item is then left
// out; a blank one or one such as "12A" adds a message and makes the caller drop the sample.
bool TdmAdisExport::barcodeOk(const QVariant &barcode, int entity, const Supplier &s, TDateTime pdatum)
{
    if (!barcode.isValid() || barcode.isNull() || isDigits(barcode.toString().trimmed()))
        return true;
    Meldungen << QStringLiteral("Entität %1: Lieferant %2, Probe vom %3 ausgelassen, der Barcode \"%4\" ist keine Zahl")
                     .arg(entity)
                     .arg(s.nummer.value_or(0))
                     .arg(pdatum.date().toString(QStringLiteral("dd.MM.yyyy")), barcode.toString().trimmed());
    return false;
}

// Writes one record for each row that passes the activity and barcode checks. The statement must
// be executed and not yet read, and the caller closes it.
void TdmAdisExport::writeResults(ThvsAdisEntitaet &e, Statement &st, const Supplier &s, bool check)
{
    // No month has the number -1, so the first row always triggers the check when check is set.
    int lastMonth = -1;
    bool take = true;
    const bool combined = addressType_ == kDairy && (flags_ & efTagesdatei) == 0;
    while (st.next()) {
        const TDateTime pdatum = st.field(QStringLiteral("PDATUM")).asTDateTime();
        // Asks once per run of rows from the same month. Both callers sort by PDATUM descending,
        // so the rows of a month stand together; unsorted rows would give the same result with
        // more queries.
        if (check && monthIndex(pdatum) != lastMonth) {
            lastMonth = monthIndex(pdatum);
            take = active(s, pdatum);
        }
        if (!take)
            continue;
        const Field barcode = st.field(QStringLiteral("BARCODE"));
        if (!barcodeOk(barcode.isNull() ? QVariant() : QVariant(barcode.asString()), e.Nummer, s, pdatum))
            continue;
        // Null columns do not overwrite items, so without this a value of the previous sample
        // would appear in the current one.
        e.ClearValues();
        s.WriteTo(e);
        item(e, 804638)->SetAsDateTime(pdatum);
        if (!barcode.isNull())
            item(e, 804396)->SetAsInteger(barcode.asString().trimmed().toLongLong());
        if (!hideMilkQuantity_)
            setCurrency(e, 804475, st.field(QStringLiteral("MMENGE")));
        setDate(e, 804610, st.field(QStringLiteral("UDATUM")));
        // The table in kvAdis names the column, the item and the kind of value for each
        // measurement, and the row must contain each of these columns.
        for (const kvAdis::TArtItem &a : kvAdis::ArtItems()) {
            const Field f = st.field(QLatin1String(a.Feld));
            switch (a.Wert) {
            case kvAdis::TWertArt::Currency:
            case kvAdis::TWertArt::Negated: setCurrency(e, a.Item, f); break;
            case kvAdis::TWertArt::Integer: setInt(e, a.Item, f); break;
            case kvAdis::TWertArt::Hemm: kvAdis::HemmToAdis(intOf(f), item(e, a.Item)); break;
            }
        }
        if (combined)
            kvAdis::HemmCombinedToAdis(intOf(st.field(QStringLiteral("HEMM"))),
                                       intOf(st.field(QStringLiteral("HEMM_D"))), item(e, 4650));
        e.Post();
    }
}

// Fetches one result by its ID and leaves the writing to writeResults, so single results follow
// the same rules as the monthly ones, including the activity check.
void TdmAdisExport::writeResult(ThvsAdisEntitaet &e, int uergebnis, const Supplier &s)
{
    auto st = query(QStringLiteral("Select * from KVP_I_UERGEBNIS(:ID, null, null, null, 1, 0) order by PDATUM desc"));
    st->param(QStringLiteral("ID")).setInteger(uergebnis);
    st->execute();
    writeResults(e, *st, s, true);
    st->close();
}

// Works on whole months: 10 March to 5 April covers samples from 1 March to 30 April. Rows with a
// value in UERGEBNIS_MW are filtered out.
void TdmAdisExport::fillResultsMonthly(ThvsAdisEntitaet &e)
{
    for (const Supplier &s : suppliers()) {
        auto st = query(QStringLiteral("Select * from KVP_I_UERGEBNIS (null, :ID,:VonDATUM,:BisDATUM, 2, 0) "
                                       "where UERGEBNIS_MW is null order by PDATUM desc"));
        st->param(QStringLiteral("ID")).setInteger(s.liefMolk);
        st->param(QStringLiteral("VonDATUM")).setDate(firstOfMonth(datum_));
        st->param(QStringLiteral("BisDATUM")).setDate(lastOfMonth(bisDatum_));
        st->execute();
        writeResults(e, *st, s, true);
        st->close();
    }
}

void TdmAdisExport::fillResultsDaily(ThvsAdisEntitaet &e)
{
    // DISTINCT applies to all selected columns, not just to the one in parentheses, so a result
    // comes once per different combination of them.
    auto ids = query(QStringLiteral("select distinct(UERGEBNIS), LIEF_MOLK, NUMMER, MOLKEREI, M_NUMMER, EUNR, PDATUM "
                                    "FROM KVP_I_VERARB_PROBEN(:ID,:TWTOUR,:IS_LIEFERANT,:VON_VERARB,:BIS_VERARB) "
                                    "order by M_NUMMER, NUMMER, PDATUM, UERGEBNIS"));
    ids->param(QStringLiteral("ID")).setInteger(address_);
    ids->param(QStringLiteral("TWTOUR")).setInteger(TWTour ? 1 : 0);
    ids->param(QStringLiteral("IS_LIEFERANT")).setInteger(supplierFlag_ ? 1 : 0);
    ids->param(QStringLiteral("VON_VERARB")).setDate(datum_.date());
    ids->param(QStringLiteral("BIS_VERARB")).setDate(bisDatum_.date());
    ids->execute();
    // The rows are gathered and the cursor closed first, because writeResult opens its own
    // statement for each of them.
    std::vector<std::pair<int, Supplier>> rows;
    while (ids->next())
        rows.emplace_back(ids->field(QStringLiteral("UERGEBNIS")).asInteger(), Supplier(*ids));
    ids->close();
    for (const auto &[uergebnis, s] : rows)
        writeResult(e, uergebnis, s);
}

// Handles two daily formats for dairies. The V1 format writes complete results only. The other
// splits the values of each result into a plain 884412 record and corrections queued for 884413.
// If both flags are set, V1 wins.
void TdmAdisExport::fillResultsDailyDairy(ThvsAdisEntitaet &e)
{
    const bool v1 = (flags_ & efTagesdateiV1) != 0;
    // PDATUM is selected too: a distinct select can only be ordered by what it selects
    auto ids = query(QStringLiteral("select distinct(UERGEBNIS), LIEF_MOLK, NUMMER, MOLKEREI, M_NUMMER, EUNR, PROBE, P_TYP, "
                                    "PDATUM from KVP_I_PROBEN_VERARB_ZR(:ID,:TWTOUR,:IS_LIEFERANT,:VON_VERARB,:BIS_VERARB) "
                                    "order by M_NUMMER, NUMMER, PDATUM, UERGEBNIS"));
    ids->param(QStringLiteral("ID")).setInteger(address_);
    ids->param(QStringLiteral("TWTOUR")).setInteger(TWTour ? 1 : 0);
    ids->param(QStringLiteral("IS_LIEFERANT")).setInteger(supplierFlag_ ? 1 : 0);
    ids->param(QStringLiteral("VON_VERARB")).setTDateTime(datum_);
    // V1 extends the end to 23:59:59 of its day, since 86399 of 86400 seconds are added to the
    // bare date. The other format keeps the given time of day, so a period can end within a day.
    ids->param(QStringLiteral("BIS_VERARB")).setTDateTime(v1 ? TDateTime(bisDatum_.datePart().value() + (86399.0 / 86400.0))
                                                              : bisDatum_);
    ids->execute();
    struct Row {
        // Either ID can be missing: a sample without a result has no UERGEBNIS, and each branch
        // below tests the ID it needs before using it.
        std::optional<int> uergebnis;
        std::optional<int> probe;
        int pTyp = 0;
        Supplier s;
    };
    std::vector<Row> rows;
    while (ids->next()) {
        Row r;
        if (!ids->field(QStringLiteral("UERGEBNIS")).isNull())
            r.uergebnis = ids->field(QStringLiteral("UERGEBNIS")).asInteger();
        if (!ids->field(QStringLiteral("PROBE")).isNull())
            r.probe = ids->field(QStringLiteral("PROBE")).asInteger();
        r.pTyp = ids->field(QStringLiteral("P_TYP")).asInteger();
        r.s = Supplier(*ids);
        rows.push_back(r);
    }
    ids->close();

    for (const Row &r : rows) {
        if (v1) {
            // V1 leaves out sample types 1 and 3, and a row without a result has nothing to fetch.
            if (r.pTyp == 1 || r.pTyp == 3 || !r.uergebnis)
                continue;
            writeResult(e, *r.uergebnis, r.s);
            continue;
        }
        // Samples of type 1 are reported from their head data alone, so they need PROBE but no
        // result and go straight to the corrections.
        if (r.pTyp == 1) {
            if (!r.probe)
                continue;
            auto st = query(QStringLiteral("select * from KVP_I_PROBE_KOPF(:ID)"));
            st->param(QStringLiteral("ID")).setInteger(*r.probe);
            st->execute();
            if (st->next()) {
                Korrektur k(r.s);
                const Field barcode = st->field(QStringLiteral("BARCODE"));
                k.pdatum = st->field(QStringLiteral("PDATUM")).asTDateTime();
                // The message names entity 884413, because this sample would be written there
                // although 884412 is being filled now.
                if (barcodeOk(barcode.isNull() ? QVariant() : QVariant(barcode.asString()), 884413, r.s, k.pdatum)) {
                    k.barcode = barcode.asString().trimmed();
                    if (!st->field(QStringLiteral("MMENGE")).isNull() && !hideMilkQuantity_)
                        k.mmenge = kv::Fixed4::fromRaw(st->field(QStringLiteral("MMENGE")).asFixed());
                    k.pzeit = st->field(QStringLiteral("PZEIT")).asTDateTime();
                    k.status = QStringLiteral("L");
                    k.bgrName = st->field(QStringLiteral("P_BGR_NAME")).asString().trimmed();
                    k.bgrTxt = st->field(QStringLiteral("P_BGR_TXT")).asString().trimmed();
                    // Set directly and not through MapPWertArt. No value goes with it, so the
                    // record tells only about the sample itself.
                    k.art = 99;
                    k.udatum = st->field(QStringLiteral("UDATUM")).asTDateTime();
                    k.datum = st->field(QStringLiteral("VERARB")).asTDateTime();
                    korrekturen_.push_back(k);
                }
            }
            st->close();
            continue;
        }
        if (!r.uergebnis)
            continue;
        auto st = query(QStringLiteral("select * from KVP_I_UERGEBNIS_KORR(:ID, :Von_Verarb, :Bis_Verarb) order by KDATUM, ART"));
        st->param(QStringLiteral("ID")).setInteger(*r.uergebnis);
        st->param(QStringLiteral("Von_Verarb")).setTDateTime(datum_);
        st->param(QStringLiteral("Bis_Verarb")).setTDateTime(bisDatum_);
        st->execute();
        // The loop below takes an empty item 804015 to mean that no head was written yet, so
        // nothing may be left from an earlier record.
        e.ClearValues();
        bool skip = false;
        while (st->next()) {
            const Field barcode = st->field(QStringLiteral("BARCODE"));
            const TDateTime pdatum = st->field(QStringLiteral("PDATUM")).asTDateTime();
            // A barcode that fails drops the whole 884412 record of this result, not just this
            // row: the loop ends and skip prevents the post.
            if (!barcodeOk(barcode.isNull() ? QVariant() : QVariant(barcode.asString()), e.Nummer, r.s, pdatum)) {
                skip = true;
                break;
            }
            const int art = st->field(QStringLiteral("ART")).asInteger();
            const int pTyp = st->field(QStringLiteral("P_TYP")).asInteger();
            const Field wert = st->field(QStringLiteral("WERT"));
            const Field mmenge = st->field(QStringLiteral("MMENGE"));
            // Rows with KORR 0 that are not of type 3 are original values and build up one common
            // record. All others fall through and become a correction each.
            if (st->field(QStringLiteral("KORR")).asInteger() == 0 && pTyp != 3) {
                // The head is written with the first original value only; later rows just add
                // their measurement to the same record.
                if (item(e, 804015)->IsEmpty()) {
                    r.s.WriteTo(e);
                    item(e, 804638)->SetAsDateTime(pdatum);
                    if (!barcode.isNull())
                        item(e, 804396)->SetAsInteger(barcode.asString().trimmed().toLongLong());
                    if (!hideMilkQuantity_)
                        setCurrency(e, 804475, mmenge);
                    setDate(e, 804610, st->field(QStringLiteral("UDATUM")));
                }
                if (!wert.isNull()) {
                    // asFixed delivers ten-thousandths, so 127000 stands for 12.7 and becomes 12.
                    // Truncation goes toward zero and does not round.
                    const qint64 whole = qint64(std::trunc(double(wert.asFixed()) / 10000.0));
                    // A kind of value without an entry in the table is passed over without a
                    // message.
                    if (const kvAdis::TArtItem *a = kvAdis::ArtItemOfArt(art)) {
                        switch (a->Wert) {
                        case kvAdis::TWertArt::Currency:
                        case kvAdis::TWertArt::Negated: setCurrency(e, a->Item, wert); break;
                        case kvAdis::TWertArt::Integer: item(e, a->Item)->SetAsInteger(whole); break;
                        case kvAdis::TWertArt::Hemm: kvAdis::HemmToAdis(whole, item(e, a->Item)); break;
                        }
                    }
                }
                continue;
            }
            Korrektur k(r.s);
            k.barcode = barcode.asString().trimmed();
            if (!mmenge.isNull() && !hideMilkQuantity_)
                k.mmenge = kv::Fixed4::fromRaw(mmenge.asFixed());
            k.pdatum = pdatum;
            // PDATUM fills both the date and the time of sampling here, while the sample head
            // above has a separate PZEIT column.
            k.pzeit = pdatum;
            k.art = dm_AdisExport::MapPWertArt(art);
            if (!wert.isNull()) {
                // Tests the mapped code, not the product's own: kind 9 maps to 10 and kind 29 maps
                // to 24. These two are findings and lose their decimals; all other kinds keep them
                // in wert.
                if (k.art == 10 || k.art == 24)
                    k.befund = qint64(std::trunc(double(wert.asFixed()) / 10000.0));
                else
                    k.wert = kv::Fixed4::fromRaw(wert.asFixed());
            }
            // The order of the following steps matters, since later ones override earlier ones.
            // BKZ 8 sets "L", but equal VDATUM and KDATUM turn it into "A". BKZ 7 sets only the
            // typ "S", so its status ends as "G" unless the dates are equal.
            switch (st->field(QStringLiteral("BKZ")).asInteger()) {
            case 6:
                k.status = QStringLiteral("S");
                break;
            case 7:
                k.typ = QStringLiteral("S");
                break;
            case 8:
                k.status = QStringLiteral("L");
                break;
            default:
                break;
            }
            // Overrides a typ "S" set by BKZ 7.
            if (pTyp == 3)
                k.typ = QStringLiteral("T");
            const TDateTime kdatum = st->field(QStringLiteral("KDATUM")).asTDateTime();
            if (st->field(QStringLiteral("VDATUM")).asTDateTime() == kdatum)
                k.status = QStringLiteral("A");
            if (k.status.isEmpty())
                k.status = QStringLiteral("G");
            k.bgrName = st->field(QStringLiteral("BGR_NAME")).asString().trimmed();
            k.bgrTxt = st->field(QStringLiteral("BGR_TXT")).asString().trimmed();
            k.udatum = st->field(QStringLiteral("UDATUM")).asTDateTime();
            k.datum = kdatum;
            korrekturen_.push_back(k);
        }
        st->close();
        // A result that had corrections only never got a head, so 804015 is empty and no 884412
        // record appears for it.
        if (!skip && !item(e, 804015)->IsEmpty())
            e.Post();
        // Runs after a skipped record too, so its half-filled values can't reach the next result.
        e.ClearValues();
    }
}

// Writes the queue in the order in which it was collected. It does not empty it; build does that
// before the next run.
void TdmAdisExport::fillCorrections(ThvsAdisEntitaet &e)
{
    for (const Korrektur &k : korrekturen_) {
        e.ClearValues();
        if (k.mNummer)
            item(e, 804015)->SetAsInteger(*k.mNummer);
        if (k.nummer)
            item(e, 804014)->SetAsInteger(*k.nummer);
        // The EU number, art, status and typ are set for each correction, even when the text is
        // empty. The other items depend on a value being present.
        item(e, 820054)->SetAsString(k.eunr);
        if (!k.barcode.isEmpty())
            item(e, 804396)->SetAsInteger(k.barcode.toLongLong());
        if (k.mmenge)
            item(e, 804475)->SetAsCurrency(*k.mmenge);
        if (!k.udatum.isNull())
            item(e, 804610)->SetAsDateTime(k.udatum);
        item(e, 804620)->SetAsInteger(k.art);
        if (k.wert)
            item(e, 804630)->SetAsCurrency(*k.wert);
        item(e, 804634)->SetAsString(k.status);
        if (!k.pdatum.isNull())
            item(e, 804638)->SetAsDateTime(k.pdatum);
        if (!k.pzeit.isNull())
            item(e, 804639)->SetAsDateTime(k.pzeit);
        if (k.befund)
            kvAdis::HemmToAdis(*k.befund, item(e, 804650));
        item(e, 821032)->SetAsString(k.typ);
        // The reason text is tied to the name: without a name, a text alone is not written.
        if (!k.bgrName.isEmpty()) {
            item(e, 821033)->SetAsString(k.bgrName);
            item(e, 821034)->SetAsString(k.bgrTxt);
        }
        if (!k.datum.isNull())
            item(e, 901013)->SetAsDateTime(k.datum);
        e.Post();
    }
}

// Sets what the billing query needs and no more. The date is moved to the first of the month, so
// 17 March 2024 bills as 1 March 2024. Address type and milk quantity setting keep their old
// values, which the billing does not read.
void TdmAdisExport::SetAbrechnungParameter(int Address, TDateTime Datum)
{
    address_ = Address;
    supplierFlag_ = false;
    flags_ = 0;
    datum_ = TDateTime::fromDate(firstOfMonth(Datum));
    bisDatum_ = datum_;
}

void TdmAdisExport::WriteAbrechnung(const QString &FileName)
{
    written_ = false;
    // Letters are summed per supplier and article. Price and tax rate are part of the grouping, so
    // a change of either within the month gives separate lines, each with its own amount.
    auto st = query(QStringLiteral(
        "SELECT LIEF_MOLK, NUMMER, SUM(ANZAHL) as ANZAHL, ARTIKEL, ART_NUMMER, ART_NAME, ART_PREIS, ART_MWST "
        "FROM KVP_I_ABRECHN_BRIEF_VERSAND(:ADRESSE,:DATUM) group by LIEF_MOLK, NUMMER, ARTIKEL, ART_NUMMER, "
        "ART_NAME, ART_PREIS, ART_MWST order by NUMMER, ART_NUMMER"));
    st->param(QStringLiteral("ADRESSE")).setInteger(address_);
    st->param(QStringLiteral("DATUM")).setDate(datum_.date());
    st->execute();
    const QString monat = datum_.date().toString(QStringLiteral("yyyyMMdd"));
    QStringList lines;
    while (st->next()) {
        // The price is read in cents and the tax rate in tenths of a percent, so the calculation
        // stays in whole numbers.
        const qint64 cent = dm_AdisExport::AbrechnungBruttoCent(st->field(QStringLiteral("ANZAHL")).asBigInt(),
                                                                st->field(QStringLiteral("ART_PREIS")).asScaled(2),
                                                                st->field(QStringLiteral("ART_MWST")).asScaled(1));
        // Supplier number and amount are three semicolons apart, which leaves two empty columns
        // and matches the six columns of the title line. The month appears as a full date, such as
        // 20240301.
        lines << monat + QLatin1Char(';') + st->field(QStringLiteral("ART_NUMMER")).asString() + QLatin1Char(';') +
                     st->field(QStringLiteral("NUMMER")).asString() + QStringLiteral(";;;") +
                     dm_AdisExport::AbrechnungBetrag(cent);
    }
    st->close();
    if (lines.isEmpty())
        return;
    lines.prepend(QStringLiteral("Monat;Artikel;Lieferant;;;Summe(Brutto)"));
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += kv::toAnsi(l) + "\r\n";
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was. The exception then leaves Written() false.
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw kv::Exception(QStringLiteral("Datei \"%1\" kann nicht geschrieben werden: %2").arg(FileName, kv::FileErrorText(f)));
    written_ = true;
}

namespace dm_AdisExport {

// Uses a fresh object for each call, so no state passes between two billings. False means that
// there was nothing to bill; a failed write throws.
bool ExportAbrechnung(kv::fb::Transaction &Transaction, int Address, const QString &FileName, TDateTime Datum)
{
    TdmAdisExport m;
    m.SetTransaction(&Transaction);
    m.SetAbrechnungParameter(Address, Datum);
    m.WriteAbrechnung(FileName);
    return m.Written();
}

qint64 AbrechnungBruttoCent(qint64 Anzahl, qint64 PreisCent, qint64 MwstZehntel)
{
    // cents x (1000 + tenths) / 1000, exact before the one rounding
    const qint64 unit = kv::roundHalfAwayFromZero(PreisCent * (1000 + MwstZehntel), 1000);
    // Rounding per letter comes before the multiplication. At 85 cents and 19.0 percent (190) a
    // letter costs 101.15, rounded 101, so 10 letters give 1010 cents and not the 1012 that
    // rounding the total would give.
    return Anzahl * unit;
}

// The sign is taken from the whole amount before the split, because dividing -5 by 100 gives 0 and
// would lose it: -5 becomes "-0,05+". Cents are padded to two digits, so 1205 becomes "12,05+".
QString AbrechnungBetrag(qint64 Cent)
{
    const qint64 a = Cent < 0 ? -Cent : Cent;
    return (Cent < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 100) + QLatin1Char(',') +
           QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0')) + QLatin1Char('+');
}

bool ExportAdis(kv::fb::Transaction &Transaction, int Address, int Flags, bool IsLieferant, bool TWTour,
                TDateTime Datum, TDateTime BisDatum, const QString &FileName, QStringList *Meldungen)
{
    TdmAdisExport m;
    m.SetTransaction(&Transaction);
    // Must be set before writing, since the daily queries pass it on as a parameter.
    m.TWTour = TWTour;
    m.SetParameter(Address, Flags, IsLieferant, Datum, BisDatum);
    m.WriteAdisFile(FileName);
    // Messages are handed over even when no file was written, because left-out samples may be the
    // reason. They replace the previous content of the list.
    if (Meldungen)
        *Meldungen = m.Meldungen;
    return m.Written();
}

// Works like ExportAdis without a setting for tanker tours, so TWTour keeps its default of false
// here.
bool ExportToStream(kv::fb::Transaction &Transaction, int Address, int Flags, bool IsSupplier, TDateTime From,
                    TDateTime To, bool Force, QIODevice &Stream, QStringList *Meldungen)
{
    TdmAdisExport m;
    m.SetTransaction(&Transaction);
    m.SetParameter(Address, Flags, IsSupplier, From, To);
    const bool written = m.SaveToStream(Stream, Force);
    if (Meldungen)
        *Meldungen = m.Meldungen;
    return written;
}

// Translates by position in the table: 4 gives 8, 9 gives 10 and 30 gives 20. The range test comes
// before the access, so negative or large kinds never index the array; 99, for example, comes back
// as 99.
int MapPWertArt(int Art)
{
    static const int map[31] = {0, 1, 2, 3, 8, 5, 6, 0, 4, 10, 7, 16, 17, 11, 12, 15, 13, 18, 9,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 20};
    return Art < 1 || Art > 30 ? Art : map[Art];
}

} // namespace dm_AdisExport
