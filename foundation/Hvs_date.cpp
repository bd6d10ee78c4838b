/*
 * Calculates with calendar dates and completes dates that were typed only in part. CompleteDate()
 * strips trailing separators, counts the rest and then tries completeDay() or completeDayMonth();
 * what these cannot complete, and dates with two or more separators, go to kv::StrToDate().
 * AddYears() runs through AddMonths(). The separator and the order of day and month come from
 * kv::germanSettings().
 */
#include "foundation/Hvs_date.h"

#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"

#include <optional>

namespace Hvs_date {

namespace {

// A day count plus the time of day of `like`, the fraction counting away from the epoch as in
// every TDateTime.
kv::TDateTime withTimeOf(kv::TDateTime day, kv::TDateTime like)
{
    // For day -3 and 06:00 the result is -3.25; adding would give -2.75, which belongs to day -2.
    const double t = like.timePart().value();
    return kv::TDateTime(day.value() >= 0 ? day.value() + t : day.value() - t);
}

std::optional<int> toInt(const QString &s)
{
    int64_t v = 0;
    if (!kv::TryStrToInt(s, v) || v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return int(v);
}

bool onRightSide(kv::TDateTime date, kv::TDateTime today, bool future)
{
    return future ? date >= today : date <= today;
}

std::optional<kv::TDateTime> completeDayMonth(const QString &text, QChar sep, bool future,
                                              kv::TDateTime today)
{
    // The caller has counted exactly one separator, so p is valid.
    const qsizetype p = text.indexOf(sep);
    auto first = toInt(text.left(p));
    auto second = toInt(text.mid(p + 1));
    if (!first || !second)
        return std::nullopt;
    const int month = IsMonthFirst() ? *first : *second;
    const int day = IsMonthFirst() ? *second : *first;
    int year, m, d;
    today.decodeDate(year, m, d);
    kv::TDateTime result;
    if (!kv::TDateTime::tryEncode(year, month, day, result))
        return std::nullopt;
    // With day first and today 10.03.2024, "24.12" gives 24.12.2024 with future and 24.12.2023
    // without; today itself counts for both.
    if (!onRightSide(result, today, future))
        result = AddYears(result, future ? 1 : -1);
    return result;
}

std::optional<kv::TDateTime> completeDay(const QString &text, bool future, kv::TDateTime today)
{
    const auto day = toInt(text);
    if (!day || *day <= 0 || *day > 31)
        return std::nullopt;
    int year, month, d;
    today.decodeDate(year, month, d);
    // Every run of months holds a 31st within a year.
    for (int tries = 0; tries < 13; ++tries) {
        // Months without that day are passed over: "31" on 10.04.2024 with future fails for April
        // and gives 31.05.2024.
        kv::TDateTime result;
        if (kv::TDateTime::tryEncode(year, month, *day, result) && onRightSide(result, today, future))
            return result;
        month += future ? 1 : -1;
        if (month > 12) {
            month = 1;
            ++year;
        } else if (month < 1) {
            month = 12;
            --year;
        }
    }
    return std::nullopt;
}

} // namespace

bool DateInRange(kv::TDateTime D, kv::TDateTime Min, kv::TDateTime Max)
{
    return Min <= D && D <= Max;
}

bool IsInMonth(kv::TDateTime D, kv::TDateTime MonthDate)
{
    return DateInRange(D, FirstOfMonth(MonthDate), LastOfMonth(MonthDate));
}

kv::TDateTime FirstOfMonth(kv::TDateTime D)
{
    int y, m, d;
    D.decodeDate(y, m, d);
    return kv::TDateTime::encode(y, m, 1);
}

kv::TDateTime LastOfMonth(kv::TDateTime D)
{
    int y, m, d;
    D.decodeDate(y, m, d);
    return kv::TDateTime::encode(y, m, kv::daysInMonth(y, m));
}

int YearOfDate(kv::TDateTime D)
{
    int y, m, d;
    D.decodeDate(y, m, d);
    return y;
}

int DaysOfMonth(kv::TDateTime D)
{
    int y, m, d;
    D.decodeDate(y, m, d);
    return kv::daysInMonth(y, m);
}

kv::TDateTime AddMonths(kv::TDateTime D, int N)
{
    int y, m, d;
    D.decodeDate(y, m, d);
    // Counting months from zero lets division and remainder split the sum: 31.01.2024 plus 1 is
    // 24289, hence year 2024, month 2, and the day is cut to 29.
    const int months = y * 12 + (m - 1) + N;
    y = months / 12;
    m = months % 12 + 1;
    d = std::min(d, kv::daysInMonth(y, m));
    return withTimeOf(kv::TDateTime::encode(y, m, d), D);
}

kv::TDateTime AddYears(kv::TDateTime D, int N)
{
    return AddMonths(D, 12 * N);
}

kv::TDateTime DDMMYYToDate(const QString &Text)
{
    QString s = Text;
    // The later point goes in first, so that the position of the earlier one does not shift:
    // "241224", "2412.24", "24.12.24".
    if (s.size() >= 4)
        s.insert(4, u'.');
    if (s.size() >= 2)
        s.insert(2, u'.');
    return kv::StrToDate(s);
}

bool IsMonthFirst()
{
    for (QChar c : kv::germanSettings().shortDateFormat.toLower()) {
        if (c == u'm')
            return true;
        if (c == u'd')
            return false;
    }
    return false;
}

kv::TDateTime CompleteDate(const QString &Text, bool Future)
{
    return CompleteDate(Text, Future, kv::TDateTime::today());
}

kv::TDateTime CompleteDate(const QString &Text, bool Future, kv::TDateTime Today)
{
    const QChar sep = kv::germanSettings().dateSeparator;
    QString text = Text.trimmed();
    // Blanks and separators are removed together, so "24 ." also ends up as "24".
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == sep))
        text.chop(1);

    std::optional<kv::TDateTime> result;
    const qsizetype separators = text.count(sep);
    if (separators >= 2)
        return kv::StrToDate(text);
    // The completed dates lie at 00:00, so today must lose its time of day, or today's own date
    // would count as past.
    if (separators == 1)
        result = completeDayMonth(text, sep, Future, Today.datePart());
    else
        result = completeDay(text, Future, Today.datePart());
    return result ? *result : kv::StrToDate(Text);
}

} // namespace Hvs_date
