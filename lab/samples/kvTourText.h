#pragma once
// A tour as the windows name it: its number and sampling days.
#include <QString>
#include <QVariant>

namespace kvTourText {

// "dd.mm.yy" of the first sampling day, or "first - last" when the days differ; empty without.
QString PDatumText(const QVariant &first, const QVariant &last);
// "Tour 7, 02.03.26"; a part missing is left out.
QString TourText(const QVariant &tourNr, const QVariant &first, const QVariant &last);

} // namespace kvTourText
