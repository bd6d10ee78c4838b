/*
 * Does decimal arithmetic on int64 values scaled by 10000. Products, quotients and scale changes
 * are formed in 128 bits, rounded by roundDiv128 and brought back by narrow, which throws when the
 * result does not fit. parse differs: it reports bad or too large input as nullopt and does not
 * throw.
 */
#include "platform/core/kv_fixed.h"

#include "platform/core/kv_error.h"

#include <cmath>
#include <limits>

namespace kv {

namespace {
using i128 = __int128;

i128 roundDiv128(i128 value, i128 divisor, RoundMode mode)
{
    // div passes divisors of either sign; moving the sign to the value leaves one case to round.
    if (divisor < 0) {
        value = -value;
        divisor = -divisor;
    }
    i128 q = value / divisor;
    i128 r = value % divisor; // same sign as value
    // Compares twice the remainder with the divisor to find halves without fractions. For -25 /
    // 10, q is -2 and twice is 10, a tie: HalfAwayFromZero gives -3, HalfEven keeps the even -2.
    const i128 twice = (r < 0 ? -r : r) * 2;
    bool up = false;
    if (twice > divisor)
        up = true;
    else if (twice == divisor)
        up = mode == RoundMode::HalfAwayFromZero || (q % 2 != 0);
    if (up)
        q += value < 0 ? -1 : 1;
    return q;
}

int64_t narrow(i128 v)
{
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
        throw EConvertError(QStringLiteral("Überlauf bei Festkommazahl"));
    return int64_t(v);
}
} // namespace

int64_t pow10i(int n)
{
    int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

int64_t roundDiv(int64_t value, int64_t divisor, RoundMode mode) { return narrow(roundDiv128(value, divisor, mode)); }
int64_t roundHalfAwayFromZero(int64_t value, int64_t divisor) { return roundDiv(value, divisor, RoundMode::HalfAwayFromZero); }
int64_t roundHalfEven(int64_t value, int64_t divisor) { return roundDiv(value, divisor, RoundMode::HalfEven); }

Fixed4 Fixed4::fromScaled(int64_t value, int scale, RoundMode mode)
{
    // Fewer decimals only need zeros added, which is exact: 125 with scale 2 becomes raw 12500.
    // With scale 6, 1234567 is divided by 100 and rounded to raw 12346.
    if (scale <= kDecimals)
        return fromRaw(narrow(i128(value) * pow10i(kDecimals - scale)));
    return fromRaw(roundDiv(value, pow10i(scale - kDecimals), mode));
}

int64_t Fixed4::toScaled(int scale, RoundMode mode) const
{
    if (scale >= kDecimals)
        return narrow(i128(raw_) * pow10i(scale - kDecimals));
    return roundDiv(raw_, pow10i(kDecimals - scale), mode);
}

Fixed4 Fixed4::fromDouble(double value)
{
    const double scaled = std::round(value * double(kScale)); // std::round: half away from zero
    // NaN and infinity are refused here too. The limit lies a little below the int64 maximum of
    // about 9.22e18, so the cast below stays defined.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.2e18)
        throw EConvertError(QStringLiteral("Überlauf bei Festkommazahl"));
    return fromRaw(int64_t(scaled));
}

std::optional<Fixed4> Fixed4::parse(QStringView text, QChar decimalSeparator)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool neg = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        neg = text[i++] == u'-';
    i128 whole = 0, frac = 0;
    int fracDigits = 0, digits = 0;
    bool sep = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        // isDigit() also accepts digits of other scripts, for which the subtraction of '0' would
        // give wrong values.
        if (c.isDigit() && c.unicode() < 128) {
            ++digits;
            if (sep) {
                frac = frac * 10 + (c.unicode() - u'0');
                // Bounds the power of ten used below. A 19th decimal is refused even if it is a
                // zero.
                if (++fracDigits > 18)
                    return std::nullopt;
            } else {
                whole = whole * 10 + (c.unicode() - u'0');
                if (whole > i128(std::numeric_limits<int64_t>::max()))
                    return std::nullopt;
            }
        } else if (!sep && (c == decimalSeparator || c == u'.')) {
            sep = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses an empty text, a lone sign and a lone separator; "5." and ".5" are accepted.
    if (digits == 0)
        return std::nullopt;
    // The fraction is rounded before the sign is applied and may carry: "0.99996" gives 99996 /
    // 10, rounded to 10000, so raw becomes 10000, the value 1.
    i128 raw = whole * kScale;
    if (fracDigits <= kDecimals)
        raw += frac * pow10i(kDecimals - fracDigits);
    else
        raw += roundDiv128(frac, pow10i(fracDigits - kDecimals), RoundMode::HalfAwayFromZero);
    if (neg)
        raw = -raw;
    if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min())
        return std::nullopt;
    return fromRaw(int64_t(raw));
}

Fixed4 Fixed4::rounded(int decimals, RoundMode mode) const
{
    if (decimals >= kDecimals)
        return *this;
    const int64_t step = pow10i(kDecimals - decimals);
    // Rounding near the ends of the range can step past int64, so the product is formed in 128
    // bits and narrow throws.
    return fromRaw(narrow(i128(roundDiv(raw_, step, mode)) * step));
}

QString Fixed4::toString(int decimals, QChar decimalSeparator) const
{
    // A request outside 0 to 4 is pinned, so 6 yields four decimals.
    decimals = std::clamp(decimals, 0, kDecimals);
    const int64_t v = rounded(decimals, RoundMode::HalfAwayFromZero).raw();
    // Negating as unsigned also works for the smallest int64, which has no positive counterpart.
    const uint64_t a = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    QString s = QString::number(a / uint64_t(kScale));
    if (decimals > 0) {
        s += decimalSeparator;
        // Padding keeps leading zeros: raw 10500 has the remainder 500, written "0500". The digits
        // cut off are zeros, since v is already rounded.
        const QString f = QStringLiteral("%1").arg(a % uint64_t(kScale), kDecimals, 10, QLatin1Char('0'));
        s += f.left(decimals);
    }
    // The sign is that of the rounded value, so -0.0001 with two decimals prints "0.00" without a
    // minus.
    return v < 0 ? QLatin1Char('-') + s : s;
}

Fixed4 Fixed4::mul(Fixed4 b, RoundMode mode) const
{
    return fromRaw(narrow(roundDiv128(i128(raw_) * b.raw_, kScale, mode)));
}

Fixed4 Fixed4::div(Fixed4 b, RoundMode mode) const
{
    if (b.raw_ == 0)
        throw EConvertError(QStringLiteral("Division durch Null"));
    // Scaling the dividend first keeps four decimals: 1 / 3 is 100000000 / 30000, rounded to raw
    // 3333.
    return fromRaw(narrow(roundDiv128(i128(raw_) * kScale, b.raw_, mode)));
}

} // namespace kv
