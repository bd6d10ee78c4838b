/*
 * Turns the digit texts of date and time items into date-time values; an unusable text gives a
 * default-constructed value and raises no error.
 */
#include "interchange/hvs_AdisTools.h"

namespace hvs_AdisTools {

namespace {
const QString kDigits = QStringLiteral("0123456789");
}

bool IsAllInSet(const QString &text, const QString &chars)
{
    for (QChar c : text)
        if (!chars.contains(c))
            return false;
    return true;
}

kv::TDateTime AdisStrToDate(const QString &text)
{
    QString s = text.trimmed();
    if (s.isEmpty() || !IsAllInSet(s, kDigits) || IsAllInSet(s, QStringLiteral("0")))
        return {};
    // "202405" is padded to "20240500", and the day 0 is then raised to 1, giving 1 May 2024.
    // Digits beyond the eighth are ignored.
    while (s.size() < 8)
        s += QLatin1Char('0');
    const int year = s.mid(0, 4).toInt();
    const int month = std::max(1, s.mid(4, 2).toInt());
    const int day = std::max(1, s.mid(6, 2).toInt());
    kv::TDateTime result;
    if (!kv::TDateTime::tryEncode(year, month, day, result))
        return {};
    return result;
}

kv::TDateTime AdisStrToTime(const QString &text)
{
    const QString s = text.trimmed();
    // Only four or six digits pass, so "930" is refused and not taken for 9:30.
    if (s.isEmpty() || !IsAllInSet(s, kDigits) || (s.size() != 4 && s.size() != 6))
        return {};
    const int hour = s.mid(0, 2).toInt();
    const int minute = s.mid(2, 2).toInt();
    const int second = s.size() == 6 ? s.mid(4, 2).toInt() : 0;
    if (hour > 23 || minute > 59 || second > 59)
        return {};
    return kv::TDateTime::fromTime(QTime(hour, minute, second));
}

} // namespace hvs_AdisTools
