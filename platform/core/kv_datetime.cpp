/*
 * Converts between Qt's dates and times and a double of days plus a day fraction. Building goes
 * through fromDate and fromTime, which are then joined; reading splits the value by truncation and
 * rounds the fraction to milliseconds in fractionMsecs. Before the epoch the fraction is
 * subtracted when joining, so reading takes its absolute value.
 */
#include "platform/core/kv_datetime.h"

#include "platform/core/kv_error.h"

#include <cmath>

namespace kv {

namespace {
constexpr qint64 kMsecsPerDay = 86400000;

// Milliseconds of the time fraction, rounded as Delphi's DecodeTime does.
qint64 fractionMsecs(double v)
{
    // For -1.75 the day is -1 and the fraction 0.75, which gives 64800000 ms, or 18:00 on
    // 1899-12-29.
    const double frac = std::fabs(v - std::trunc(v));
    qint64 ms = std::llround(frac * double(kMsecsPerDay));
    // A fraction like 0.999999999 rounds up to a full day. It is held at 23:59:59.999, since the
    // date part would not move on with it and QTime has no 24:00.
    return ms >= kMsecsPerDay ? kMsecsPerDay - 1 : ms;
}
} // namespace

bool isLeapYear(int year) { return QDate::isLeapYear(year); }

// A month outside 1 to 12 makes the QDate invalid, and the result is 0.
int daysInMonth(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

TDateTime TDateTime::fromDate(const QDate &date)
{
    return date.isValid() ? TDateTime(double(date.toJulianDay() - kDelphiEpochJd)) : TDateTime();
}

TDateTime TDateTime::fromTime(const QTime &time)
{
    return time.isValid() ? TDateTime(double(time.msecsSinceStartOfDay()) / double(kMsecsPerDay)) : TDateTime();
}

TDateTime TDateTime::fromDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return TDateTime();
    const double d = fromDate(dt.date()).value();
    const double t = fromTime(dt.time()).value();
    // before the epoch the fraction counts forward from the (negative) day, as in Delphi
    return TDateTime(d >= 0 ? d + t : d - t);
}

bool TDateTime::tryEncode(int year, int month, int day, TDateTime &out)
{
    // QDate also accepts years outside 1 to 9999, hence the separate range check. On failure out
    // keeps its value.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    out = fromDate(QDate(year, month, day));
    return true;
}

TDateTime TDateTime::encode(int year, int month, int day, int hour, int minute, int second, int msec)
{
    TDateTime d;
    if (!tryEncode(year, month, day, d))
        throw EConvertError(QStringLiteral("Ungültiges Argument für Datumskodierung"));
    if (!QTime::isValid(hour, minute, second, msec))
        throw EConvertError(QStringLiteral("Ungültiges Argument für Zeitkodierung"));
    const double t = fromTime(QTime(hour, minute, second, msec)).value();
    // Same sign rule as in fromDateTime: adding 0.75 to day -1 would give -0.25, which reads back
    // as day 0 at 06:00.
    return TDateTime(d.v_ >= 0 ? d.v_ + t : d.v_ - t);
}

TDateTime TDateTime::now() { return fromDateTime(QDateTime::currentDateTime()); }
TDateTime TDateTime::today() { return fromDate(QDate::currentDate()); }

// Truncates towards zero and does not floor: -1.75 belongs to day -1, not -2.
int TDateTime::days() const { return int(std::trunc(v_)); }
TDateTime TDateTime::datePart() const { return TDateTime(std::trunc(v_)); }
TDateTime TDateTime::timePart() const { return TDateTime(std::fabs(v_ - std::trunc(v_))); }

QDate TDateTime::date() const { return QDate::fromJulianDay(qint64(days()) + kDelphiEpochJd); }

QTime TDateTime::time() const { return QTime::fromMSecsSinceStartOfDay(int(fractionMsecs(v_))); }

QDateTime TDateTime::toDateTime() const { return QDateTime(date(), time()); }

void TDateTime::decodeDate(int &year, int &month, int &day) const { date().getDate(&year, &month, &day); }

void TDateTime::decodeTime(int &hour, int &minute, int &second, int &msec) const
{
    // Shares its rounding with time(), so both give the same clock time for a value.
    const qint64 ms = fractionMsecs(v_);
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

} // namespace kv
