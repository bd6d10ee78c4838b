/*
 * Decides whether a number fits a column of limited storage and words the refusal. StorageRange
 * derives the limits from byte count and scale, Contains compares at that scale, and CheckRange
 * throws an ERangeError whose message is built from the same range.
 */
#include "platform/core/kv_range.h"

#include "platform/core/kv_format.h"

#include <cmath>
#include <limits>

namespace kv {

namespace {

double power10(int n)
{
    double p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

QString limitText(double v, int decimals)
{
    return FormatFloat(decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0"), v);
}

} // namespace

bool TValueRange::Contains(double v) const
{
    // A default range has Min and Max both 0 and so limits nothing, not even NaN or infinity;
    // StorageRange returns one for other byte counts.
    if (!IsSet())
        return true;
    if (!std::isfinite(v))
        return false;
    const double p = power10(Decimals);
    // Both sides are compared as whole numbers at the column's scale: with two decimals and Max
    // 327.67, 327.674 becomes 32767 and passes, 327.676 becomes 32768 and fails.
    const double scaled = std::round(v * p);
    return scaled >= std::round(Min * p) && scaled <= std::round(Max * p);
}

QString TValueRange::Text() const
{
    return QStringLiteral("%1 bis %2").arg(limitText(Min, Decimals), limitText(Max, Decimals));
}

TValueRange StorageRange(int bytes, int decimals)
{
    double top = 0;
    switch (bytes) {
    case 2: top = std::numeric_limits<qint16>::max(); break;
    case 4: top = std::numeric_limits<qint32>::max(); break;
    case 8: top = double(std::numeric_limits<qint64>::max()); break;
    default: return {};
    }
    const double p = power10(decimals);
    // A signed integer reaches one further below zero: 2 bytes with 2 decimals give -327.68 to
    // 327.67.
    return {.Min = -(top + 1) / p, .Max = top / p, .Decimals = decimals};
}

QString ERangeError::Text(const QString &field, const QString &value, const TValueRange &range, const QString &unit,
                          const QString &where)
{
    QString t = QStringLiteral("Der Wert %1 für \"%2\" liegt außerhalb des zulässigen Bereichs von %3")
                    .arg(value, field, range.Text());
    if (!unit.isEmpty())
        t += QLatin1Char(' ') + unit;
    t += QLatin1Char('.');
    return where.isEmpty() ? t : where + QStringLiteral(": ") + t;
}

ERangeError::ERangeError(const QString &field, const QString &value, const TValueRange &range, const QString &unit,
                         const QString &where)
    : EConvertError(Text(field, value, range, unit, where)), Field(field), Value(value), Unit(unit), Where(where), Range(range)
{
}

void CheckRange(const QString &field, double value, const TValueRange &range, const QString &unit, const QString &where)
{
    if (range.Contains(value))
        return;
    throw ERangeError(field, FormatFloat(QStringLiteral("0.##########"), value), range, unit, where);
}

} // namespace kv
