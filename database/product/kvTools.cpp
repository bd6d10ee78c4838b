/*
 * Carries the rules the product's windows and jobs share for statements, dataset fields, number
 * and date texts, folders and sample values. Statement helpers run in the caller's transaction and
 * leave commit or rollback to it. Field helpers write directly into the given fields; bad input is
 * cleared, raised as an exception or reported by message with a false or -1 result, depending on
 * the helper. Folder lookups go from a kind number through a table to a settings key and then to
 * the stored path or a default, using one settings file that SetSettings can replace for the whole
 * process.
 */
#include "database/product/kvTools.h"
#include "database/data/kvMessages.h"
#include "database/product/kvAnalysisTypes.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvFieldKeys.h"
#include "foundation/HVS_Str.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_SHFolder.h"
#include "foundation/hvs_hash.h"
#include "foundation/hvs_tools.h"
#include "platform/core/kv_format.h"
#include "platform/core/kv_monthtext.h"
#include "platform/data/kv_datasource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>

using kv::Fixed4;
using kv::TDateTime;

namespace kvTools {

namespace {

// The position is the subfolder number of DavidVerzeichnis, which accepts 0 to 4: 1 is "mail". New
// names belong at the end, and the range test there has to grow with them.
const char *const kDavidSub[] = {"fax", "mail", "pdf", "sms", "pdf2fax"};
// These files must already exist in a DAVID folder; they serve to recognise it and are not created
// here.
const char *const kDavidFiles[] = {"david_fax.txt", "david_mail.txt", "david_sms.txt"};

QString u(const char *s) { return QString::fromUtf8(s); }

// Returns a reference to the static pointer so that Settings reads and SetSettings writes the same
// place. Null means that the normal settings file is used.
ThvsIniFile *&settingsOverride()
{
    static ThvsIniFile *ini = nullptr;
    return ini;
}

[[noreturn]] void raiseConvert(const QString &text)
{
    throw kv::EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
}

// The empty text is tested separately because AllDigits accepts it. The message quotes the whole
// input and not just the part that failed.
int digitsValue(const QString &text, const QString &whole)
{
    if (text.isEmpty() || !AllDigits(text))
        raiseConvert(whole);
    return text.toInt();
}

// Address lines of the select: salutation, names, street, district while there is room, an empty
// line and postcode with town.
void loadAddressLines(Transaction &tr, const QString &sql, int id, QStringList &lines)
{
    // Cleared before the query, so an unknown ID gives an empty block and not the previous
    // address.
    lines.clear();
    auto q = hvs_FIBTools::CreateQuery(tr, sql);
    q->param(QStringLiteral("ID")).setInteger(id);
    q->param(QStringLiteral("ANREDE_GRUPPE")).setInteger(kvFieldKeys::Group(QStringLiteral("ANREDE")));
    q->execute();
    if (q->next()) {
        // Every column whose alias starts with L_ becomes a line, in the order of the select. Null
        // columns leave no gap.
        for (int i = 0; i < q->columnCount(); ++i) {
            const QString name = q->column(i).name.toUpper();
            if (!name.startsWith(QLatin1String("L_")))
                continue;
            const kv::fb::Field f = q->field(i);
            if (f.isNull())
                continue;
            // Salutation, two names and street already make four lines, so the district is
            // dropped; with one name and no salutation it stays.
            if (name == QLatin1String("L_ORTSTEIL") && lines.size() >= 4)
                continue;
            // The empty line is added only once the town is known not to be null. Postcode and
            // town are joined in SQL, so a null in either removes both along with the empty line.
            if (name == QLatin1String("L_ORT"))
                lines << QString();
            lines << QLatin1Char(' ') + f.asString();
        }
    }
    q->close();
}

// The join column names the field of table A that holds the address ID. Both names are put into
// the SQL as they are and must be constants of the program. The left joins keep the row when the
// address or the salutation is missing.
QString adressSql(const char *table, const char *join)
{
    return kv::Format(
        QStringLiteral("select C.NAME as L_ANREDE, B.NAME1 as L_NAME1, B.NAME2 as L_NAME2, B.NAME3 as L_NAME3, "
                       "B.STRASSE as L_STRASSE, B.ORTSTEIL as L_ORTSTEIL, B.PLZ||' '||B.ORT as L_ORT from %s A "
                       "left join KV_ADRESSE B on A.%s=B.ID left join KV_SCHLUESSEL C on C.GRUPPE=:ANREDE_GRUPPE and "
                       "SCHLUESSEL=B.ANREDE where A.ID=:ID"),
        {u(table), u(join)});
}

// A fixed-point field takes the value without a detour through double, which could not hold most
// decimal fractions exactly.
void setFixed(TField &field, Fixed4 value)
{
    if (field.DataType() == ftFixed)
        field.SetAsFixed(value);
    else
        field.SetAsFloat(value.toDouble());
}

// Reads digits typed without a separator as the smallest unit: "520" with 2 decimals is 5.20.
Fixed4 wholeTextScaled(const QString &text, int decimals)
{
    int64_t n = 0;
    if (!kv::TryStrToInt(text, n))
        throw kv::EConvertError(QStringLiteral("'%1' ist keine gültige Zahl").arg(text));
    return Fixed4::fromScaled(n, decimals);
}

// Null, zero and negative values stay as they are, so a second call changes nothing.
void negateIfPositive(TField &field)
{
    if (field.IsNull())
        return;
    const Fixed4 v = field.AsFixed();
    if (v > Fixed4())
        setFixed(field, -v);
}

[[noreturn]] void raiseRequired(TField &field)
{
    // The focus is set before the exception leaves, so the user lands on the field the message
    // names.
    field.FocusControl();
    throw EDatabaseError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(field.DisplayName()));
}

} // namespace

// ---- statements -----------------------------------------------------------------------------

void ExecSQL(Transaction &tr, const QString &sql, const TParamValues &params)
{
    hvs_FIBTools::ExecuteSQL(tr, sql, params);
}

double QueryFloat(Transaction &tr, const QString &sql, double def, const TParamValues &params)
{
    // a failure leaves the caller's transaction as it was: its owner decides
    return hvs_FIBTools::QueryFloat(tr, sql, def, params);
}

void FillJoinedList(Transaction &tr, TStringItems &list, const QString &sql, const QString &keyColumn,
                    const TParamValues &params)
{
    // The list is emptied before the query is made; if the statement fails, no old entries are
    // left behind.
    list.Clear();
    auto q = hvs_FIBTools::CreateQuery(tr, sql);
    hvs_FIBTools::BindParams(*q, params);
    hvs_FIBTools::FillJoinedList(*q, list, keyColumn);
}

// Printing and processing jobs are made by different procedures, and list is used for print jobs
// only. The result is the new job's ID, or 0 when the procedure returns no row.
int AppendJob(Transaction &tr, int job, bool print, TDateTime stamp, int list)
{
    TParamValues p{{QStringLiteral("JOB"), job}, {QStringLiteral("DATUM"), QVariant::fromValue(stamp)}};
    if (print) {
        p.insert(QStringLiteral("LISTE"), list);
        return hvs_FIBTools::QueryInteger(tr, QStringLiteral("select ID from KVP_APPEND_DRUCKJOB(:JOB, :DATUM, :LISTE)"), 0, p);
    }
    return hvs_FIBTools::QueryInteger(tr, QStringLiteral("select ID from KVP_APPEND_VERARBJOB(:JOB, :DATUM)"), 0, p);
}

// Returns the barcode's ID or -1 for a refusal. Each refusal shows its own message, except when
// the user answers no to creating the barcode.
int FindBarcode(Transaction &tr, const QString &text, int job, bool mayAppend)
{
    const QString nummer = text.trimmed();
    if (!AllDigits(nummer)) {
        kvMessages::ShowError(QStringLiteral("Barcode darf nur Ziffern enthalten!"));
        return -1;
    }
    // An empty text passes AllDigits and is caught here, as is "000". The length counts leading
    // zeros too, so "000000012" is refused although its value is small.
    if (HVS_Str::TrimLeadingZeros(nummer).isEmpty() || nummer.size() >= 9) {
        kvMessages::ShowError(QStringLiteral("Barcode muss > 0 und max. 8-stellig sein!"));
        return -1;
    }
    // compared as a number, as the typed digits always were
    const int id = hvs_FIBTools::QueryInteger(tr, QStringLiteral("select ID from KV_BARCODE where NUMMER=cast(:NUMMER as bigint)"),
                                              -1, {{QStringLiteral("NUMMER"), nummer.toLongLong()}});
    if (id != -1)
        return id;
    if (!mayAppend) {
        kvMessages::ShowError(QStringLiteral("Barcode ist nicht vorhanden!"));
        return -1;
    }
    // The user is asked only after the search has failed and the caller allows appending. The
    // procedure gets the digits as typed, leading zeros included.
    if (!kvMessages::YesNo(QStringLiteral("Barcode ist noch nicht vorhanden, soll er angelegt werden?")))
        return -1;
    return hvs_FIBTools::QueryInteger(tr, QStringLiteral("select ID from KVP_FIND_APPEND_BARCODE(:NUMMER, :JOB)"), -1,
                                      {{QStringLiteral("NUMMER"), nummer}, {QStringLiteral("JOB"), job}});
}

void LoadAdressBlock(Transaction &tr, int id, int kind, QStringList &lines)
{
    // The order is dairy, supplier, information recipient, as in NummerText and MaxNummer. A
    // supplier row refers to its address by LIEFERANT, while the other two share their ID with it.
    static const char *const tables[][2] = {{"KV_MOLKEREI", "ID"}, {"KV_LIEF_MOLK", "LIEFERANT"}, {"KV_INFOEMPF", "ID"}};
    if (kind < 0 || kind > 2) {
        lines.clear();
        return;
    }
    loadAddressLines(tr, adressSql(tables[kind][0], tables[kind][1]), id, lines);
}

void LoadLaborAdressBlock(Transaction &tr, int laborId, QStringList &lines)
{
    loadAddressLines(tr, adressSql("KV_LABOR", "ID"), laborId, lines);
}

// ---- fields ---------------------------------------------------------------------------------

bool CheckDateFields(TDataSet &ds)
{
    // Checks all date fields that are not null. The result is false when a value had to be
    // cleared; a real date outside the range raises an exception instead, and fields after it are
    // then not checked.
    bool result = true;
    const TDateTime first = TDateTime::encode(2011, 1, 1);
    // The upper limit is midnight at the end of today and is excluded, so any time of day today
    // passes.
    const TDateTime endOfToday = TDateTime::today().addDays(1);
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField *f = ds.Fields(i);
        if ((f->DataType() != ftDate && f->DataType() != ftDateTime) || f->IsNull())
            continue;
        const TDateTime v = f->AsDateTime();
        if (v >= first && v < endOfToday)
            continue;
        // The whole part counts days, so a value below 1, such as 0.5 for noon, holds a time
        // without a date. It is treated as no entry and cleared, not reported.
        if (v.value() >= 1) {
            f->FocusControl();
            if (v < first)
                throw EDatabaseError(kv::Format(QStringLiteral("%s muss >= \"%s\" !"), {f->DisplayLabel(), kv::DateToStr(first)}));
            throw EDatabaseError(kv::Format(QStringLiteral("%s liegt in der Zukunft!"), {f->DisplayLabel()}));
        }
        f->Clear();
        result = false;
    }
    return result;
}

void PostDetail(TDataSet &ds)
{
    // Does nothing unless the detail is being edited or inserted, so callers need not check the
    // state.
    if (!IsEditState(ds.State()))
        return;
    try {
        ds.Post();
    } catch (...) {
        // When the detail cannot be posted, the master goes back into edit mode so the user can
        // correct both together. The original exception is then passed on unchanged.
        if (TDataSource *src = ds.MasterSource())
            if (TDataSet *master = src->DataSet())
                master->Edit();
        throw;
    }
}

// With 2 decimals a field value of 520 becomes 5.20, while 5.25 has a fraction and stays. Call it
// once per input: 500 becomes 5.00, which is whole again and would turn into 0.05 the second time.
void ScaleFloatField(TField &field, int decimals, bool negate)
{
    // The typed text is gone once a kind's format shows the value ("520,000"): a whole number
    // stands for one typed without decimal separator.
    if (!field.IsNull()) {
        const Fixed4 v = field.AsFixed();
        if (v.raw() % Fixed4::kScale == 0)
            setFixed(field, Fixed4::fromScaled(v.raw() / Fixed4::kScale, decimals));
    }
    if (negate)
        negateIfPositive(field);
}

// Decides by the typed comma, which is more exact than ScaleFloatField: with 2 decimals "520"
// gives 5.20 but "520,0" gives 520. An empty text clears the field, and any text without a comma
// that is not a whole number raises EConvertError.
void SetFloatFieldText(TField *field, const QString &text, int decimals, bool negate)
{
    if (!field)
        return;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        field->Clear();
        return;
    }
    if (t.contains(QLatin1Char(',')))
        field->SetAsString(t);
    else
        setFixed(*field, wholeTextScaled(t, decimals));
    // Applied last, so the sign rule holds for both ways of typing.
    if (negate)
        negateIfPositive(*field);
}

void CopyFieldValue(TField *target, const TField *source)
{
    if (!target || !source)
        return;
    if (source->IsNull())
        target->Clear();
    else
        target->SetValue(source->Value());
}

// Fields are matched by name and not by position. A field the source lacks keeps its value, but
// one that is null in the source is cleared in the target. RECID is left alone because it
// identifies the target's own record.
void CopyRecord(TDataSet &target, const TDataSet &source, const QStringList &except)
{
    for (int i = 0; i < target.FieldCount(); ++i) {
        TField *f = target.Fields(i);
        const QString name = f->FieldName().toUpper();
        if (name == QLatin1String("RECID") || except.contains(f->FieldName(), Qt::CaseInsensitive))
            continue;
        if (const TField *s = source.FindField(f->FieldName()))
            CopyFieldValue(f, s);
    }
}

void ClearFields(const QList<TField *> &fields)
{
    for (TField *f : fields)
        if (f)
            f->Clear();
}

// Compares the field pointers themselves, so the list must hold fields of this same dataset.
void ClearFieldsExcept(TDataSet &ds, const QList<TField *> &fields)
{
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (!fields.contains(ds.Fields(i)))
            ds.Fields(i)->Clear();
}

// Missing fields count as null, and an empty list gives true.
bool AllNull(const QList<TField *> &fields)
{
    for (const TField *f : fields)
        if (f && !f->IsNull())
            return false;
    return true;
}

// Spaces alone count as no value. The first field that fails raises the exception, so the order of
// the list decides which one gets the focus.
void CheckRequiredText(const QList<TField *> &fields)
{
    for (TField *f : fields)
        if (f && (f->IsNull() || f->AsString().trimmed().isEmpty()))
            raiseRequired(*f);
}

// "0042" is stored as "42". "0", an empty text, "-5", "4a" and numbers too large for 64 bits all
// clear the field.
void SetPositiveNumberText(TField &field, const QString &text)
{
    const QString rest = HVS_Str::TrimLeadingZeros(text.trimmed());
    int64_t n = 0;
    if (AllDigits(rest) && kv::TryStrToInt(rest, n) && n > 0)
        field.SetAsString(rest);
    else
        field.Clear();
}

// Strings and Objects run in parallel: the position of the text gives the number to store. The
// comparison is exact in case, only spaces around the text are ignored, and the first of equal
// texts wins.
bool TextToListField(TField &field, const TStringItems &list, const QString &text, bool clear)
{
    const int i = int(list.Strings.indexOf(text.trimmed()));
    if (i >= 0) {
        field.SetAsInteger(list.Objects.value(i).toInt());
        return true;
    }
    if (clear)
        field.Clear();
    return false;
}

bool TextToListFieldOrError(TField &field, const TStringItems &list, const QString &text, bool clear,
                            const QString &message)
{
    // With clear set, the field is already empty when the exception is raised.
    if (TextToListField(field, list, text, clear))
        return true;
    field.FocusControl();
    throw EDatabaseError(kv::Format(QStringLiteral("%s %s %s"), {field.DisplayName(), text, message}));
}

// Text is changed only when there is something to show: null, or an unknown number without raw,
// leaves the caller's text standing.
void ListFieldToText(const TField &field, const TStringItems &list, QString &text, bool raw)
{
    if (field.IsNull())
        return;
    const int value = field.AsInteger();
    // An entry without a number would convert to 0 and match a stored 0, hence the test for a
    // valid object.
    for (int i = 0; i < list.Count(); ++i)
        if (list.Objects.value(i).isValid() && list.Objects.value(i).toInt() == value) {
            text = list.Strings.at(i);
            return;
        }
    if (raw)
        text = field.AsString();
}

// 1 shows as "*", 2 as "D" and 3 as "3"; values below 1 and null show nothing.
void MarkerText(const TField &field, QString &text, bool show)
{
    text.clear();
    if (!show || field.IsNull() || field.AsInteger() < 1)
        return;
    const int v = field.AsInteger();
    text = v == 1 ? QStringLiteral("*") : v == 2 ? QStringLiteral("D") : QString::number(v);
}

bool IsEmail(const QString &text) { return text.contains(QLatin1Char('@')); }
bool HasText(const QString &text) { return !text.trimmed().isEmpty(); }
bool FieldIsEmail(const TField &field) { return !field.IsNull() && IsEmail(field.AsString()); }
bool FieldHasText(const TField &field) { return !field.IsNull() && HasText(field.AsString()); }

// Computes 100 minus the measured value as a percentage of the reference, and only when the
// reference is negative and the value lies above it. The result tells whether the target changed.
// The dataset is put into edit mode first, even if nothing changes in the end.
bool CalcFremdwasser(const TField &gefrierpunkt, TField &target, Fixed4 reference)
{
    TDataSet *ds = target.DataSet();
    if (ds && !IsEditState(ds->State()))
        ds->Edit();
    if (!gefrierpunkt.IsNull() && reference < Fixed4() && reference < gefrierpunkt.AsFixed()) {
        const QString before = target.Text();
        // value / reference * 100 with both negative: a positive ratio, exact to 4 decimals
        const int64_t ratio = kv::roundDiv(-gefrierpunkt.AsFixed().raw() * 1000000, -reference.raw(),
                                           kv::RoundMode::HalfAwayFromZero);
        const Fixed4 percent = Fixed4::fromInt(100) - Fixed4::fromRaw(ratio);
        target.SetText(kv::FormatFloat(kvConstPWert::PWertFormat(19, false), percent.toDouble()));
        // The shown texts are compared, so a difference that disappears in the display format does
        // not count as a change.
        return target.Text() != before;
    }
    if (!target.IsNull()) {
        target.Clear();
        return true;
    }
    return false;
}

// ---- texts and numbers ----------------------------------------------------------------------

QString ExeDir() { return hvs_tools::IncludeSlash(QCoreApplication::applicationDirPath()); }

// 0 means accepted, 1 an empty text and 2 a text of five characters or fewer. Empty is tested
// first because it would also count as too short.
int CheckPasswordText(const QString &text)
{
    if (hvs_hash::HashString(text) == hvs_hash::HashString(QString()))
        return 1;
    return text.size() <= 5 ? 2 : 0;
}

// Swaps the local decimal separator for the other one: with a comma as the local sign "3,25"
// becomes "3.25".
QString DotDecimal(const QString &text)
{
    const QChar local = kv::germanSettings().decimalSeparator;
    const QChar other = local == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    QString s = text;
    s.replace(local, other);
    return s;
}

// Writes numbers without regard to the local separator, since a comma would split the value in the
// statement. Seventeen digits are enough to get the same double back.
QString FieldToSQL(const TField &field)
{
    if (field.IsNull())
        return QStringLiteral("null");
    switch (field.DataType()) {
    case ftSmallint: case ftInteger: case ftLargeint: case ftAutoInc:
        return QString::number(field.AsLargeInt());
    case ftFixed:
        return field.AsFixed().toString(4);
    case ftFloat:
        return QString::number(field.AsFloat(), 'g', 17);
    case ftDate:
        return hvs_FIBTools::DateToSQL(field.AsDate());
    case ftDateTime:
        return DateTimeToSQLFull(field.AsDateTime());
    default:
        // a text would stand unquoted in the statement
        throw EDatabaseError(QStringLiteral("Feld '%1' kann nicht in SQL eingesetzt werden").arg(field.FieldName()));
    }
}

// Starts with a comma because it continues a set clause that already has an assignment. The
// database stores null when both values are equal and the first value otherwise.
QString NullIfAssignment(const TField &field, const TField &first, const TField &second)
{
    return kv::Format(QStringLiteral(",%s=nullif(%s,%s)"), {field.FieldName(), FieldToSQL(first), FieldToSQL(second)});
}

// Pads to 4, 6 or 5 places by kind: 17 gives "0017", "000017" or "00017". Numbers below 1 give an
// empty text, an unknown kind gives the plain number, and longer numbers are not cut.
QString NummerText(int number, int kind)
{
    if (number < 1)
        return QString();
    static const int width[] = {4, 6, 5};
    if (kind < 0 || kind > 2)
        return QString::number(number);
    return QString::number(number).rightJustified(width[kind], QLatin1Char('0'));
}

int MaxNummer(int kind)
{
    // The largest number that fits the width NummerText uses for the same kind; change both
    // together. An unknown kind gives 0.
    static const int max[] = {9999, 999999, 99999};
    return kind >= 0 && kind <= 2 ? max[kind] : 0;
}

// This numbering starts with the laboratory at 1 and must not be mixed with the kinds of
// NummerText, where the dairy is 0.
QString AdressTypText(int typ)
{
    switch (typ) {
    case 1: return QStringLiteral("Labor");
    case 2: return QStringLiteral("Molkerei");
    case 3: return QStringLiteral("Lieferant");
    case 4: return QStringLiteral("Infoempfänger");
    }
    return QString();
}

// Accepts ASCII digits only, unlike QChar::isDigit, which takes digits of other scripts too. An
// empty text gives true, so callers that need a digit must test for that themselves.
bool AllDigits(const QString &text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

int LaktFFTArt(bool laktose) { return laktose ? 3 : 4; }
QString LaktFFTCaption(bool laktose) { return laktose ? QStringLiteral("Lakt.") : QStringLiteral("FFT"); }
QString LaktFFTName(bool laktose) { return kvConstPWert::PWertName(LaktFFTArt(laktose)); }

QString MeanText(int count, Fixed4 sum)
{
    // Without this test a count of 0 would divide by zero.
    if (count <= 0)
        return QString();
    // The raw sum counts ten-thousandths, so dividing by count * 10000 gives a whole mean. Halves
    // go to the even neighbour: 5 over 2 gives "2", 7 over 2 gives "4". The cast keeps the product
    // from overflowing int at large counts.
    return QString::number(kv::roundDiv(sum.raw(), int64_t(count) * 10000, kv::RoundMode::HalfEven));
}

QString JaNeinText(bool value) { return value ? QStringLiteral("ja") : QStringLiteral("nein"); }

// ---- dates ----------------------------------------------------------------------------------

QString DateTimeToSQL(TDateTime value)
{
    return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("MM/dd/yy HH:mm:ss")) + QLatin1Char('\'');
}

QString DateTimeToSQLFull(TDateTime value)
{
    // Four-digit year and milliseconds, where DateTimeToSQL has two digits and whole seconds.
    // FieldToSQL uses this form so that a stored time is not shortened.
    return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss:zzz")) + QLatin1Char('\'');
}

QString DateToDDMMYY(const QVariant &date)
{
    TDateTime d;
    if (date.isValid() && !date.isNull()) {
        // Tests for the exact type and not just for a possible conversion; other date types go
        // through QDateTime. A null or invalid input is formatted as a default TDateTime.
        if (date.canConvert<TDateTime>() && date.userType() == qMetaTypeId<TDateTime>())
            d = date.value<TDateTime>();
        else
            d = TDateTime::fromDateTime(date.toDateTime());
    }
    return d.toDateTime().toString(QStringLiteral("ddMMyy"));
}

QString DateRangeText(const TField &first, const TField &second)
{
    if (first.IsNull())
        return QString();
    const QString a = first.AsDateTime().toDateTime().toString(QStringLiteral("dd.MM.yy"));
    // Two times on the same day, or a missing end, give a single date instead of a range.
    if (second.IsNull() || second.AsDateTime().days() == first.AsDateTime().days())
        return a;
    return kv::Format(QStringLiteral("%s - %s"), {a, second.AsDateTime().toDateTime().toString(QStringLiteral("dd.MM.yy"))});
}

QString CompleteMonthInput(const QString &text, const QDate &today)
{
    return kv::completeMonthText(text, today);
}

bool ImportDateAllowed(TDateTime date, const QDate &today)
{
    const TDateTime first = TDateTime::encode(2011, 1, 1);
    // Tomorrow is still allowed in full: on 10 March the limit is 12 March at midnight, which is
    // excluded.
    const QDate dayAfter = today.addDays(2);
    const TDateTime end = TDateTime::encode(dayAfter.year(), dayAfter.month(), dayAfter.day());
    return date >= first && date < end;
}

// Dots are removed first, so day and month need two digits each: "01.02.24" and "01022024" work,
// while "1.2.2024" turns into day 12 and month 20 and is refused. Characters after the eighth are
// not read.
TDateTime ParseDDMMYY(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('.'));
    const int day = digitsValue(s.mid(0, 2), text);
    const int month = digitsValue(s.mid(2, 2), text);
    const QString yearText = s.mid(4, 4);
    if (yearText.size() != 2 && yearText.size() != 4)
        raiseConvert(text);
    int year = digitsValue(yearText, text);
    // Two-digit years from 80 belong to the last century: 79 gives 2079, 80 gives 1980. Four-digit
    // years from 100 on stay as typed.
    if (year < 80)
        year += 2000;
    else if (year < 100)
        year += 1900;
    TDateTime d;
    if (!TDateTime::tryEncode(year, month, day, d))
        raiseConvert(text);
    return d;
}

// Expects the digits without a colon: "0930" is 9:30, while "09:30" fails on ":3". Digits that
// form no time, such as "2460", raise EConvertError.
TDateTime ParseHHNN(const QString &text)
{
    const int hour = digitsValue(text.mid(0, 2), text);
    const int minute = digitsValue(text.mid(2, 2), text);
    const QTime t(hour, minute, 0);
    if (!t.isValid())
        throw kv::EConvertError(QStringLiteral("'%1' ist keine gültige Zeit").arg(text));
    return TDateTime::fromTime(t);
}

// ---- folders --------------------------------------------------------------------------------

namespace {
// Kind is the number callers pass and need not match the position in the table. Standard may be
// null, which means the folder has no default.
struct TFolderKind {
    int Kind;
    const char *Key;      // in the settings file
    const char *Standard; // in the program's data folder; none for the DAVID and Ghostscript folders
};

// Every folder kind but the analysis types', which come from their table.
constexpr TFolderKind kFolderKinds[] = {
    {0, "TWagen", "Import/Tankwagen"},
    {5, "Archiv_DUebern", "Archiv"},
    {6, "Export ADIS Molkerei", "Export/ADIS Molkerei"},
    {7, "Export ADIS Lieferant", "Export/ADIS Lieferant"},
    {8, "Export ADIS InfoEmpf", "Export/ADIS Informationsempfaenger"},
    {9, "Import ADIS", "Import/ADIS"},
    {10, "Druck PDF_Datei", "PDF"},
    {11, "David", nullptr},
    {12, "IrfanView", nullptr},
    {13, "Export CSV", "Export/CSV"},
    {14, "Export ADIS_Tag Molkerei", "Export/ADIS_Tag Molkerei"},
    {15, "Export ADIS_Tag Lieferant", "Export/ADIS_Tag Lieferant"},
    {16, "Export ADIS_Tag InfoEmpf", "Export/ADIS_Tag Informationsempfaenger"},
    {17, "Mailboxfach", "Mailboxfach"},
    {18, "Export Zusatzanalyse", "Export/Zusatzanalyse"},
    {19, "Import Zusatzanalyse", "Import/Zusatzanalyse"},
    {20, "Export ADIS_Tag_V1 Molkerei", "Export/ADIS_Tag_V1 Molkerei"},
};

// Evaluated while compiling. folderKind searches this table first, so an analysis type with the
// same number would silently get the wrong folder.
constexpr bool folderKindsApart()
{
    for (const TFolderKind &f : kFolderKinds)
        if (kvAnalysisTypes::OfFolderKind(f.Kind))
            return false;
    return true;
}
static_assert(folderKindsApart(), "an analysis type's folder kind is taken by another folder");

std::optional<TFolderKind> folderKind(int kind)
{
    for (const TFolderKind &f : kFolderKinds)
        if (f.Kind == kind)
            return f;
    if (const auto *t = kvAnalysisTypes::OfFolderKind(kind))
        return TFolderKind{kind, t->FolderKey, t->FolderStandard};
    return std::nullopt;
}
} // namespace

// The reverse of VerzeichnisKey for keys without a variant suffix: "TWagen" gives 0, "TWagen_2" is
// not found and gives -1.
int VerzeichnisKind(const QString &key)
{
    for (const TFolderKind &f : kFolderKinds)
        if (u(f.Key) == key)
            return f.Kind;
    for (const auto &t : kvAnalysisTypes::All())
        if (u(t.FolderKey) == key)
            return t.FolderKind;
    return -1;
}

TVerzeichnisKey VerzeichnisKey(int kind)
{
    TVerzeichnisKey k;
    // The DAVID and Ghostscript folders are kept in a section of their own. An unknown kind still
    // gets a section but an empty key.
    k.Section = kind == 11 || kind == 12 ? QStringLiteral("Drucker") : QStringLiteral("Verzeichnis");
    if (const auto f = folderKind(kind))
        k.Key = u(f->Key);
    return k;
}

ThvsIniFile &Settings()
{
    if (ThvsIniFile *ini = settingsOverride())
        return *ini;
    return Hvs_ini::IniFile();
}

// The pointer is kept and not owned, so the file must live as long as it is set. Passing null goes
// back to the normal settings.
void SetSettings(ThvsIniFile *ini) { settingsOverride() = ini; }

namespace {
TVerzeichnisKey variantKey(int variant, int kind)
{
    TVerzeichnisKey k = VerzeichnisKey(kind);
    // Variant 1 has no suffix; variant 2 of kind 0 is read from "TWagen_2".
    if (variant > 1)
        k.Key += QStringLiteral("_%1").arg(variant);
    return k;
}
} // namespace

QString StandardVerzeichnis(int variant, int kind)
{
    // Each kind a folder of its own in the program's data folder, never the documents folder: the
    // analyser import takes every file it finds there and moves unknown ones away. The DAVID
    // folder has no default (letters then go to paper), Ghostscript is found on the search path.
    const auto f = folderKind(kind);
    if (!f || !f->Standard)
        return {};
    QString folder = AppDataDir() + u(f->Standard);
    // The suffix follows the same rule as the settings key, so variants do not share a default
    // folder.
    if (variant > 1)
        folder += QStringLiteral("_%1").arg(variant);
    return folder;
}

QString DatensicherungStandard() { return AppDataDir() + QStringLiteral("Datensicherung"); }

QString ReadFolderSetting(ThvsIniFile &ini, const QString &section, const QString &key, const QString &standard)
{
    // A stored value wins and its folder is not created here. Without one, the default is created
    // and returned but not written to the settings.
    if (ini.ValueExists(section, key) || standard.isEmpty())
        return ini.ReadString(section, key, standard);
    // the default folder is made where it is first used
    QDir().mkpath(standard);
    return standard;
}

QString GetVerzeichnis(int variant, int kind, const QString &subfolder)
{
    const TVerzeichnisKey k = variantKey(variant, kind);
    QString def = StandardVerzeichnis(variant, kind);
    // The subfolder extends the default only; a folder set by the user is returned exactly as
    // stored.
    if (!def.isEmpty() && !subfolder.isEmpty())
        def = QDir(def).filePath(subfolder);
    return ReadFolderSetting(Settings(), k.Section, k.Key, def);
}

void SetVerzeichnis(int variant, int kind, const QString &folder)
{
    const TVerzeichnisKey k = variantKey(variant, kind);
    Settings().WriteString(k.Section, k.Key, folder);
}

bool CheckVerzeichnis(const QString &folder, const QString &label)
{
    const QString f = folder.trimmed();
    // An empty text means that no folder is set and is accepted; callers that need one must test
    // for it.
    if (f.isEmpty() || QFileInfo(f).isDir())
        return true;
    kvMessages::ShowError(kv::Format(QStringLiteral("Verzeichnis \"%s\" ist ungültig!"), {label}));
    return false;
}

// Ends with a slash, so callers append names directly.
QString AppDataDir()
{
    return hvs_tools::IncludeSlash(hvs_SHFolder::GetUserAppDataFolder(Hvs_ini::ProductName(), Hvs_ini::MakerName()));
}

QString FaxVerzeichnis(bool landscape)
{
    const QString dir = AppDataDir() + QStringLiteral("Fax/") + (landscape ? QStringLiteral("Quer") : QStringLiteral("Hoch"));
    QDir().mkpath(dir);
    return dir;
}

QString DavidVerzeichnis(int subfolder, bool keepDelimiter)
{
    // Subfolder 0 gives the folder followed by "fax/"; numbers outside 0 to 4 give the DAVID
    // folder itself. The slash is added for joining and taken off again at the end unless the
    // caller wants it.
    QString dir = hvs_tools::IncludeSlash(GetVerzeichnis(1, 11));
    if (subfolder >= 0 && subfolder <= 4)
        dir += u(kDavidSub[subfolder]) + QLatin1Char('/');
    if (!keepDelimiter && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

bool CheckDavidVerzeichnis(const QString &folder)
{
    if (!CheckVerzeichnis(folder, QStringLiteral("Ausgabe DAVID-Dateien")))
        return false;
    const QDir dir(folder.trimmed());
    // The files are checked before subfolders are made, so a wrong folder is refused without
    // anything being created in it.
    for (const char *file : kDavidFiles)
        if (!QFileInfo::exists(dir.filePath(u(file)))) {
            kvMessages::ShowError(kv::Format(
                QStringLiteral("Verzeichnis für DAVID-Ausgabe ist ungültig, Datei \"%s\" ist nicht vorhanden!"), {u(file)}));
            return false;
        }
    for (const char *sub : kDavidSub)
        if (!dir.exists(u(sub)) && !dir.mkpath(u(sub))) {
            kvMessages::ShowError(kv::Format(
                QStringLiteral("Unterverzeichnis \"..\\%s\" konnte für DAVID-Ausgabe nicht angelegt werden!"), {u(sub)}));
            return false;
        }
    return true;
}

// An empty folder searches the system path. A given folder is the only place looked at, with no
// return to the path, and an empty result means not found.
QString GhostscriptProgram(const QString &folder)
{
    const QString f = folder.trimmed();
    if (f.isEmpty())
        return QStandardPaths::findExecutable(QStringLiteral("gs"));
    const QFileInfo gs(QDir(f).filePath(QStringLiteral("gs")));
    return gs.isFile() && gs.isExecutable() ? gs.absoluteFilePath() : QString();
}

bool CheckIrfanViewVerzeichnis(const QString &folder)
{
    if (!CheckVerzeichnis(folder, QStringLiteral("Verzeichnis IrfanView")))
        return false;
    // With an empty folder the first check passes and the program found on the system path
    // decides.
    if (!GhostscriptProgram(folder).isEmpty())
        return true;
    kvMessages::ShowError(kv::Format(QStringLiteral("Programm \"%s\" ist im Verzeichnis \"%s\" nicht vorhanden!"),
                                     {QStringLiteral("gs"), folder.trimmed()}));
    return false;
}

// ---- sample values --------------------------------------------------------------------------

int Nachkommastellen(int kind)
{
    // The eighth bit is masked out, so kind 129 is treated like kind 1 and has 2 decimals. Kinds
    // not listed have none.
    switch (kind & 0x7F) {
    case 1: case 2: case 3: case 4: case 13: case 17: case 18: case 19:
        return 2;
    case 8: case 16:
        return 3;
    case 14: case 20: case 23:
        return 1;
    default:
        return 0;
    }
}

Fixed4 RoundFixed(int decimals, Fixed4 value)
{
    // Fixed4 holds four decimals, so the number is limited to 0 to 4. Halves go away from zero:
    // 1.005 to 2 decimals is 1.01, and -1.005 is -1.01.
    return value.rounded(qBound(0, decimals, 4), kv::RoundMode::HalfAwayFromZero);
}

// Kind 8 has 3 decimals, so 0.5205 becomes 0.521.
Fixed4 RoundPWert(int kind, Fixed4 value) { return RoundFixed(Nachkommastellen(kind), value); }

// The value stands on the left and the limit on the right: op 1 with limit 5 and value 4 is true.
// The eighth bit of op is ignored as in Nachkommastellen, and an unknown op is never fulfilled.
bool Vergleich(int op, Fixed4 limit, Fixed4 value)
{
    switch (op & 0x7F) {
    case 1: return value < limit;
    case 2: return value <= limit;
    case 3: return value == limit;
    case 4: return value > limit;
    case 5: return value >= limit;
    default: return false;
    }
}

} // namespace kvTools
