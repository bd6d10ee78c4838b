/*
 * Builds the caption of a tour by joining whichever of its number and its days has text.
 */
#include "lab/samples/kvTourText.h"

#include <QDateTime>
#include <QStringList>

namespace kvTourText {

QString PDatumText(const QVariant &first, const QVariant &last)
{
    // Takes the value as a date first, and as a date and time only when that fails.
    const auto day = [](const QVariant &v) { return v.toDate().isValid() ? v.toDate() : v.toDateTime().date(); };
    if (!first.isValid() || first.isNull())
        return {};
    const QDate a = day(first);
    const QString sa = a.toString(QStringLiteral("dd.MM.yy"));
    // Only the day counts, so two times on the same day give one date rather than a range.
    if (!last.isValid() || last.isNull() || day(last) == a)
        return sa;
    return QStringLiteral("%1 - %2").arg(sa, day(last).toString(QStringLiteral("dd.MM.yy")));
}

QString TourText(const QVariant &tourNr, const QVariant &first, const QVariant &last)
{
    QStringList parts;
    if (const QString nr = tourNr.isNull() ? QString() : tourNr.toString(); !nr.isEmpty())
        parts << QStringLiteral("Tour ") + nr;
    if (const QString days = PDatumText(first, last); !days.isEmpty())
        parts << days;
    return parts.join(QStringLiteral(", "));
}

} // namespace kvTourText
