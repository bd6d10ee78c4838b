#pragma once
// Date arithmetic and the completion of partly typed dates.
#include "platform/core/kv_datetime.h"

#include <QString>

namespace Hvs_date {

// Min <= D <= Max, time of day included.
bool DateInRange(kv::TDateTime D, kv::TDateTime Min, kv::TDateTime Max);
// D between the first and the last day of MonthDate's month, both at 00:00.
bool IsInMonth(kv::TDateTime D, kv::TDateTime MonthDate);
kv::TDateTime FirstOfMonth(kv::TDateTime D);
kv::TDateTime LastOfMonth(kv::TDateTime D);
int YearOfDate(kv::TDateTime D);
int DaysOfMonth(kv::TDateTime D);
// Keeps the time of day; the day is cut to the last day of a shorter month.
kv::TDateTime AddMonths(kv::TDateTime D, int N);
kv::TDateTime AddYears(kv::TDateTime D, int N);
// "ddmmyy" read as "dd.mm.yy"; throws kv::EConvertError for text that is no date.
kv::TDateTime DDMMYYToDate(const QString &Text);
// True when the program's short date format puts the month before the day.
bool IsMonthFirst();
// The date a partly typed text means: "24" a day, "24.12" day and month, relative to today, the
// next such date with Future, else the last one. Throws kv::EConvertError for text that is no
// date.
kv::TDateTime CompleteDate(const QString &Text, bool Future);
kv::TDateTime CompleteDate(const QString &Text, bool Future, kv::TDateTime Today);

} // namespace Hvs_date
