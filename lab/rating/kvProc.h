#pragma once
// The averaging routines of the monthly rating. Each works on a copy of its values; the results
// are unrounded, the caller rounds to the parameter's decimals.
#include <QString>
#include <vector>

namespace kvProc {

using TValues = std::vector<double>;

// Arithmetic mean; 0 for no values.
double Mittelwert(const TValues &values);
// Median of at least one value.
double Median(const TValues &values);
// One weighting pass around the median; up to three values give the arithmetic mean. A bound
// whose magnitude is below 0.0001 takes its default (lower 0.2, upper 0.5).
double RobusterMittelwert(const TValues &values, double upperBound, double lowerBound);
// Geometric mean; 0 for no values. A value of 0 or below has no logarithm: raises kv::Exception
// naming `what` (the parameter and membership), instead of a silent -inf or NaN.
double GeomMittelwert(const TValues &values, const QString &what = QString());

} // namespace kvProc
