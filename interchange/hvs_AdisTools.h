#pragma once
// Date and time texts of ADIS value lines.
#include "platform/core/kv_datetime.h"

#include <QString>

namespace hvs_AdisTools {

// True when every character of Text is one of Chars (also for an empty text).
bool IsAllInSet(const QString &text, const QString &chars);
// "yyyy", "yyyymm" or "yyyymmdd" (missing month or day count as the first); 0 for no or an
// impossible date.
kv::TDateTime AdisStrToDate(const QString &text);
// "hhnn" or "hhnnss"; 0 for anything else.
kv::TDateTime AdisStrToTime(const QString &text);

} // namespace hvs_AdisTools
