/*
 * Completes typed month digits to a six-digit date text where it can, the rule depending on how
 * many digits there are.
 */
#include "platform/core/kv_monthtext.h"

namespace kv {

QString completeMonthText(const QString &text, const QDate &today)
{
    QString digits;
    for (QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    switch (digits.size()) {
    case 1:
    case 2: {
        const int month = digits.toInt();
        if (month < 1 || month > 12)
            return digits;
        QDate d(today.year(), month, 1);
        // With today 15.03.2024, "5" is first 01.05.2024, still ahead, so it becomes "010523"; "3"
        // stays "010324".
        if (d > today)
            d = d.addYears(-1);
        return d.toString(QStringLiteral("ddMMyy"));
    }
    case 3:
    case 4:
        return QStringLiteral("01") + digits.rightJustified(4, QLatin1Char('0'));
    case 5:
        return digits.rightJustified(6, QLatin1Char('0'));
    default:
        return digits;
    }
}

} // namespace kv
