/*
 * Converts field values between their stored type, other types and text, and compares them. Coerce
 * turns any accepted value into the field's stored type, while the As... getters take the value
 * from the dataset and convert it the other way. Text met by a numeric, boolean or date getter is
 * parsed by a temporary field of the wanted type, so the same parsing rules serve reading and
 * writing. The field object holds no value itself: reads and writes go through the owning dataset
 * and its active record.
 */
#include "platform/data/kv_dataset.h"
#include "platform/core/kv_format.h"

#include <QUuid>
#include <cmath>

namespace {

QString errText(const char *pattern, const QString &arg)
{
    return QString::fromUtf8(pattern).arg(arg);
}

// Exact type tests: a plain double or a QDateTime does not match, and the callers handle those
// separately.
bool isFixed(const QVariant &v) { return v.metaType() == QMetaType::fromType<kv::Fixed4>(); }
bool isDelphiDate(const QVariant &v) { return v.metaType() == QMetaType::fromType<kv::TDateTime>(); }

// Integer types of a variant (bool counts as 0/1).
bool variantToInt64(const QVariant &v, qint64 &out)
{
    switch (v.typeId()) {
    case QMetaType::Bool: out = v.toBool() ? 1 : 0; return true;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        out = v.toLongLong(); return true;
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        // 9.2e18 lies just below the qint64 limit of about 9.223e18, so the rounded result fits.
        // NaN and infinity are refused here as well.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            return false;
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        out = qint64(std::llround(d));
        return true;
    }
    default:
        // Fixed4 has no built-in type id to switch on, so it is recognised in the default branch.
        // Text and dates end up here too and are refused.
        if (isFixed(v)) { out = kv::roundHalfAwayFromZero(v.value<kv::Fixed4>().raw(), kv::Fixed4::kScale); return true; }
        return false;
    }
}

bool variantToDouble(const QVariant &v, double &out)
{
    if (isFixed(v)) { out = v.value<kv::Fixed4>().toDouble(); return true; }
    qint64 i;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) { out = v.toDouble(); return true; }
    // Integers beyond 2^53 can lose their last digits as a double, which is why kvCompareValues
    // compares equal integer types before it comes here.
    if (variantToInt64(v, i)) { out = double(i); return true; }
    return false;
}

kv::TDateTime variantToDelphi(const QVariant &v, bool &ok)
{
    ok = true;
    if (isDelphiDate(v)) return v.value<kv::TDateTime>();
    switch (v.typeId()) {
    case QMetaType::QDate: return kv::TDateTime::fromDate(v.toDate());
    case QMetaType::QTime: return kv::TDateTime::fromTime(v.toTime());
    case QMetaType::QDateTime: return kv::TDateTime::fromDateTime(v.toDateTime());
    default: break;
    }
    double d;
    // A plain number is taken as a TDateTime value as it stands. Text is not parsed here: it gives
    // ok = false, and the callers fall back on Coerce.
    if (variantToDouble(v, d)) return kv::TDateTime(d);
    ok = false;
    return {};
}

} // namespace

// index_ stays -1 until the dataset numbers its fields. Cast to size_t that exceeds any record
// width, so such a field reads as NULL.
TField::TField(TDataSet *dataSet, const QString &name, TFieldType type, int size, TFieldKind kind)
    : dataSet_(dataSet), name_(name), type_(type), size_(size), kind_(kind)
{
}

bool TField::IsNumeric() const
{
    // Booleans and dates are not numeric here, so GetText does not send them through FormatFloat.
    switch (type_) {
    case ftSmallint: case ftInteger: case ftLargeint: case ftFloat: case ftFixed: case ftAutoInc:
        return true;
    default:
        return false;
    }
}

QVariant TField::Coerce(const QVariant &v) const
{
    // A variant that has a type but no value also becomes the invalid QVariant, the one form of
    // NULL that the rest of the code tests for.
    if (!v.isValid() || v.isNull())
        return {};
    // Text kinds, blobs and unknown types keep their text, even when it is blank, and go on to the
    // second switch.
    if (v.typeId() == QMetaType::QString && type_ != ftString && type_ != ftMemo && type_ != ftGuid
        && type_ != ftBlob && type_ != ftUnknown) {
        // Text for a typed field is parsed like typed input; an empty text is NULL.
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return {};
        switch (type_) {
        case ftSmallint: case ftInteger: case ftLargeint: case ftAutoInc: {
            int64_t i;
            if (!kv::TryStrToInt(s, i))
                throw EDatabaseError(errText("'%1' ist keine ganze Zahl", s));
            // The second pass applies the limits of the field type: "3000000000" parses as a
            // 64-bit number, is then refused for ftInteger and accepted for ftLargeint.
            return Coerce(QVariant::fromValue(qint64(i)));
        }
        case ftFloat: {
            double d;
            if (!kv::TryStrToFloat(s, d))
                throw EDatabaseError(errText("'%1' ist keine gültige Zahl", s));
            return d;
        }
        case ftFixed: {
            // Parsed straight to fixed point, without a detour through double that could bring in
            // binary rounding.
            auto f = kv::Fixed4::parse(QStringView(s).trimmed(), kv::germanSettings().decimalSeparator);
            if (!f)
                throw EDatabaseError(errText("'%1' ist keine gültige Zahl", s));
            return QVariant::fromValue(*f);
        }
        case ftBoolean: {
            // With "Ja;Nein" the text "ja" gives true and "NEIN" gives false. The words true and
            // false and the digits 1 and 0 are accepted whatever DisplayValues holds.
            const QStringList dv = DisplayValues.split(QLatin1Char(';'));
            const QString t = s.trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")
                || (!dv.value(0).isEmpty() && t.compare(dv.value(0), Qt::CaseInsensitive) == 0))
                return true;
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0")
                || (!dv.value(1).isEmpty() && t.compare(dv.value(1), Qt::CaseInsensitive) == 0))
                return false;
            throw EDatabaseError(errText("'%1' ist kein gültiger Boolescher Wert", s));
        }
        case ftDate: case ftTime: case ftDateTime: {
            kv::TDateTime d;
            const bool ok = type_ == ftDate ? kv::TryStrToDate(s, d)
                          : type_ == ftTime ? kv::TryStrToTime(s, d)
                                            : kv::TryStrToDateTime(s, d);
            if (!ok)
                throw EDatabaseError(errText("'%1' ist kein gültiges Datum", s));
            // The second pass turns the parsed TDateTime into the QDate, QTime or QDateTime that
            // this field type stores.
            return Coerce(QVariant::fromValue(d));
        }
        default:
            break;
        }
    }
    // Builds the error without raising it; each use throws it where the conversion fails.
    const auto bad = [&] {
        return EDatabaseError(QString::fromUtf8("Wert für Feld '%1' hat einen unpassenden Typ").arg(DisplayName()));
    };
    switch (type_) {
    case ftString: case ftMemo: case ftGuid: case ftUnknown:
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        if (isFixed(v))
            return kv::FloatToStr(v.value<kv::Fixed4>().toDouble());
        if (v.typeId() == QMetaType::QUuid)
            return v.toUuid().toString(QUuid::WithBraces).toUpper();
        return v.toString();
    case ftBlob:
        if (v.typeId() == QMetaType::QString)
            return v.toString().toUtf8();
        return v.toByteArray();
    case ftSmallint: case ftInteger: case ftAutoInc: {
        qint64 i;
        // The value is rounded before the check, so 2.5 is stored as 3. The limits in Range are
        // not applied here.
        if (!variantToInt64(v, i) || i < INT_MIN || i > INT_MAX)
            throw bad();
        return int(i);
    }
    case ftLargeint: {
        qint64 i;
        if (!variantToInt64(v, i))
            throw bad();
        return QVariant::fromValue(i);
    }
    case ftBoolean: {
        qint64 i;
        if (!variantToInt64(v, i))
            throw bad();
        // Fractions are rounded before the test: 0.4 becomes 0 and false, 0.5 becomes 1 and true.
        return i != 0;
    }
    case ftFloat: {
        double d;
        if (!variantToDouble(v, d))
            throw bad();
        return d;
    }
    case ftFixed: {
        if (isFixed(v))
            return v;
        // Must come before the integer path, which would round 2.75 to 3 and lose the decimals.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return QVariant::fromValue(kv::Fixed4::fromDouble(v.toDouble()));
        qint64 i;
        if (!variantToInt64(v, i))
            throw bad();
        return QVariant::fromValue(kv::Fixed4::fromInt(i));
    }
    case ftDate: case ftTime: case ftDateTime: {
        // A value already of the stored type is returned unchanged. Everything else passes through
        // TDateTime, so a date field given a QDateTime keeps the date and drops the time.
        if (type_ == ftDate && v.typeId() == QMetaType::QDate) return v;
        if (type_ == ftTime && v.typeId() == QMetaType::QTime) return v;
        if (type_ == ftDateTime && v.typeId() == QMetaType::QDateTime) return v;
        bool ok;
        const kv::TDateTime d = variantToDelphi(v, ok);
        if (!ok)
            throw bad();
        if (type_ == ftDate) {
            const QDate qd = d.date();
            return qd.isValid() ? QVariant(qd) : QVariant();
        }
        if (type_ == ftTime)
            return d.time();
        return d.toDateTime();
    }
    }
    // Every enumerator has returned or thrown by now; this covers a type_ outside the enumeration.
    throw bad();
}

namespace {
int cmpNum(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }
} // namespace

// -1, 0, 1; NULL sorts first. Used by sort and locate.
int kvCompareValues(const QVariant &a, const QVariant &b, bool noCase)
{
    const bool an = !a.isValid(), bn = !b.isValid();
    // Two NULLs are equal, and NULL against a value gives -1, or 1 the other way round.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Comparing the raw integers is exact, with no conversion to double.
    if (isFixed(a) && isFixed(b)) {
        const auto x = a.value<kv::Fixed4>().raw(), y = b.value<kv::Fixed4>().raw();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // The type of a picks the comparison and b is converted to it. A text "10" against the number
    // 9 is compared as text and gives -1, because '1' comes before '9'.
    switch (a.typeId()) {
    case QMetaType::QString: {
        const int c = a.toString().compare(b.toString(), noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case QMetaType::QDate: return cmpNum(a.toDate().toJulianDay(), b.toDate().toJulianDay());
    case QMetaType::QTime: return cmpNum(a.toTime().msecsSinceStartOfDay(), b.toTime().msecsSinceStartOfDay());
    case QMetaType::QDateTime: {
        const auto x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case QMetaType::QByteArray: {
        const int c = a.toByteArray().compare(b.toByteArray());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case QMetaType::LongLong: case QMetaType::Int: case QMetaType::Bool:
        // As doubles, 9007199254740992 and 9007199254740993 would count as equal.
        if (b.typeId() == a.typeId()) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        break;
    default:
        break;
    }
    // Numbers of different types meet here: the integer 2 against the fixed value 2.5 gives -1. If
    // either side is not a number, both are compared as text.
    double x, y;
    if (variantToDouble(a, x) && variantToDouble(b, y))
        return cmpNum(x, y);
    const int c = a.toString().compare(b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool TField::SameValue(const QVariant &a, const QVariant &b)
{
    // Case counts, so changing "abc" to "ABC" is a different value, whereas the integer 1 and the
    // double 1.0 are the same.
    return kvCompareValues(a, b, false) == 0;
}

bool TField::IsNull() const { return dataSet_->fieldIsNull(this); }
void TField::SetValue(const QVariant &v) { dataSet_->setFieldValue(this, v); }

QString TField::AsString() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return {};
    switch (type_) {
    case ftFloat: return kv::FloatToStr(v.toDouble());
    case ftFixed: return kv::FloatToStr(v.value<kv::Fixed4>().toDouble());
    case ftDate: return kv::DateToStr(kv::TDateTime::fromDate(v.toDate()));
    case ftTime: return kv::TimeToStr(kv::TDateTime::fromTime(v.toTime()));
    case ftDateTime: return kv::DateTimeToStr(kv::TDateTime::fromDateTime(v.toDateTime()));
    case ftBoolean: {
        const QStringList dv = DisplayValues.split(QLatin1Char(';'));
        // Both texts are needed: "Ja;Nein" shows Ja or Nein, while "Ja" alone falls back to True
        // and False.
        if (dv.size() == 2)
            return v.toBool() ? dv[0] : dv[1];
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    case ftBlob: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return 0;
    return int(AsLargeInt());
}

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    qint64 i = 0;
    // The temporary field is not added to the dataset; it just lends its type to Coerce. The text
    // "42" gives 42, blank text gives 0, and text that is no integer raises EDatabaseError.
    if (v.isValid() && !variantToInt64(v, i))
        i = QVariant(TField(dataSet_, name_, ftLargeint, 0, fkData).Coerce(v)).toLongLong();
    return i;
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return 0;
    double d;
    if (variantToDouble(v, d))
        return d;
    // Dates and times come back as their TDateTime number; what is left for the last line is
    // mainly text to be parsed.
    if (type_ == ftDate || type_ == ftTime || type_ == ftDateTime)
        return AsDateTime().value();
    return TField(dataSet_, name_, ftFloat, 0, fkData).Coerce(v).toDouble();
}

kv::Fixed4 TField::AsFixed() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return {};
    return TField(dataSet_, name_, ftFixed, 0, fkData).Coerce(v).value<kv::Fixed4>();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return false;
    qint64 i;
    if (variantToInt64(v, i))
        return i != 0;
    // The temporary field has no DisplayValues, so a text value must read true, false, 1 or 0
    // here; other text raises, and blank text gives false.
    return TField(dataSet_, name_, ftBoolean, 0, fkData).Coerce(v).toBool();
}

kv::TDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return {};
    bool ok;
    const kv::TDateTime d = variantToDelphi(v, ok);
    if (ok)
        return d;
    // Blank text coerces to NULL, which variantToDelphi turns into the empty TDateTime, the same
    // result as for a NULL field.
    return variantToDelphi(TField(dataSet_, name_, ftDateTime, 0, fkData).Coerce(v), ok);
}

QDateTime TField::AsQDateTime() const
{
    const QVariant v = Value();
    if (!v.isValid())
        return {};
    // startOfDay gives the first valid moment of the day, even where a clock change skips
    // midnight.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return AsDateTime().toDateTime();
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    // Text is encoded as UTF-8, matching how Coerce turns bytes into text. NULL gives an empty
    // array.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

void TField::SetAsString(const QString &s)
{
    SetValue(s);
}

void TField::SetAsDateTime(kv::TDateTime v)
{
    if (v.isNull())
        Clear();
    else
        SetValue(QVariant::fromValue(v));
}

QString TField::GetText(bool displayText) const
{
    const QVariant v = Value();
    if (!v.isValid())
        return {};
    if (IsNumeric()) {
        // Without a pattern the number is shown plainly. With one it goes through AsFloat, so very
        // large integers are formatted with the precision of a double.
        const QString fmt = displayText ? DisplayFormat : EditFormat;
        if (fmt.isEmpty())
            return AsString();
        return kv::FormatFloat(fmt, AsFloat());
    }
    if (type_ == ftDate || type_ == ftTime || type_ == ftDateTime) {
        // EditFormat plays no part for dates: the edit text is the plain AsString form.
        if (displayText && !DisplayFormat.isEmpty())
            return kv::FormatDateTime(DisplayFormat, AsDateTime());
        return AsString();
    }
    // The placeholder is returned as edit text too, so the content of a blob is reached through
    // AsString or AsBytes.
    if (type_ == ftBlob)
        return QStringLiteral("(BLOB)");
    return AsString();
}

QString TField::textOf(bool displayText) const
{
    if (!OnGetText)
        return GetText(displayText);
    // The default text is not computed when a handler is set: s starts empty, and a handler that
    // leaves it alone shows nothing, also for a field that has a value.
    QString s;
    OnGetText(const_cast<TField &>(*this), s, displayText);
    return s;
}

void TField::SetText(const QString &s)
{
    // The handler replaces the parsing entirely, so the field keeps its old value unless the
    // handler sets one.
    if (OnSetText)
        OnSetText(*this, s);
    else
        SetAsString(s);
}

void TField::FocusControl()
{
    // The request travels through the dataset to its data sources and their links; a
    // TFieldDataLink acts on it when its own field is this one.
    dataSet_->DataEvent(deFocusControl, this);
}
