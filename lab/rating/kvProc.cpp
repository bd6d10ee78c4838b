/*
 * Averages a list of doubles in four ways: arithmetic, median, weighted around the median, and
 * geometric. The weighted mean builds on the first two: it hands up to three values to the
 * arithmetic mean and otherwise takes the median as its centre. Nothing is kept between calls.
 */
#include "lab/rating/kvProc.h"

#include "platform/core/kv_error.h"

#include <algorithm>
#include <cmath>

namespace kvProc {

double Mittelwert(const TValues &values)
{
    if (values.empty())
        return 0;
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / double(values.size());
}

double Median(const TValues &values)
{
    if (values.empty())
        throw kv::Exception(QStringLiteral("Median ohne Werte"));
    TValues v = values;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    if (n % 2 == 1)
        return v[n / 2];
    return (v[n / 2 - 1] + v[n / 2]) / 2;
}

double RobusterMittelwert(const TValues &values, double upperBound, double lowerBound)
{
    const size_t n = values.size();
    if (n == 0)
        return 0;
    if (n <= 3)
        return Mittelwert(values);
    if (std::fabs(lowerBound) < 0.0001)
        lowerBound = 0.2;
    if (std::fabs(upperBound) < 0.0001)
        upperBound = 0.5;
    const double m = Median(values);
    TValues d(n);
    double sumD = 0;
    for (size_t i = 0; i < n; ++i) {
        d[i] = std::fabs(values[i] - m);
        sumD += d[i];
    }
    // The scale is the mean absolute deviation from the median, held between the two bounds. With
    // the default lower bound, equal values give 0.2 instead of a division by 0 below.
    double s = sumD / double(n);
    if (s < lowerBound)
        s = lowerBound;
    if (s > upperBound)
        s = upperBound;
    double sumW = 0, sumWX = 0;
    for (size_t i = 0; i < n; ++i) {
        const double u = d[i] / s;
        double w;
        if (u < 2)
            w = 1;
        else if (u > 4)
            w = 0;
        else {
            // The weight falls smoothly from 1 at u = 2 to 0 at u = 4; at u = 3, f is -0.5 and the
            // weight 0.25.
            const double f = u / 2 - 2;
            w = f * f;
        }
        sumW += w;
        sumWX += w * values[i];
    }
    if (sumW == 0)
        return 0;
    return sumWX / sumW;
}

double GeomMittelwert(const TValues &values, const QString &what)
{
    if (values.empty())
        return 0;
    double sumLog = 0;
    for (double v : values) {
        // The negated comparison refuses NaN as well.
        if (!(v > 0))
            throw kv::Exception(QStringLiteral("Geometrischer Mittelwert über einen Wert kleiner oder gleich 0 (%1)%2")
                                    .arg(QString::number(v), what.isEmpty() ? QString() : QStringLiteral(": ") + what));
        sumLog += std::log(v);
    }
    return std::exp(sumLog / double(values.size()));
}

} // namespace kvProc
