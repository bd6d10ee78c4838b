#pragma once
// Measured values and amounts as int64 × 10000: exact in the database (NUMERIC scale ≤ 4), in files
// and in sums, where floating point would drift. Rounding always names its rule.
#include <QString>
#include <cstdint>
#include <optional>

namespace kv {

enum class RoundMode {
    HalfAwayFromZero, // commercial rounding: 2.5 → 3, -2.5 → -3
    HalfEven,         // halves to the even neighbour: 2.5 → 2, 3.5 → 4
};

// value / divisor rounded by the rule; divisor > 0.
int64_t roundDiv(int64_t value, int64_t divisor, RoundMode mode);
int64_t roundHalfAwayFromZero(int64_t value, int64_t divisor);
int64_t roundHalfEven(int64_t value, int64_t divisor);
// 10^n for 0 ≤ n ≤ 18.
int64_t pow10i(int n);

class Fixed4 {
public:
    static constexpr int kDecimals = 4;
    static constexpr int64_t kScale = 10000;

    constexpr Fixed4() = default;
    static constexpr Fixed4 fromRaw(int64_t raw) { Fixed4 f; f.raw_ = raw; return f; }
    static constexpr Fixed4 fromInt(int64_t whole) { return fromRaw(whole * kScale); }
    // A value given with `scale` decimals (a NUMERIC column of that scale), scale 0..18;
    // extra decimals are rounded by the rule.
    static Fixed4 fromScaled(int64_t value, int scale, RoundMode mode = RoundMode::HalfAwayFromZero);
    // Rounded to 4 decimals half away from zero. For values that arrive as floating point only.
    static Fixed4 fromDouble(double value);
    // Digits with an optional sign and one decimal separator ('.' or the one given); no exponent,
    // no thousands separators. More than 4 decimals are rounded half away from zero.
    static std::optional<Fixed4> parse(QStringView text, QChar decimalSeparator = QLatin1Char('.'));

    constexpr int64_t raw() const { return raw_; }
    // The value with `scale` decimals (for a NUMERIC column), rounded by the rule.
    int64_t toScaled(int scale, RoundMode mode = RoundMode::HalfAwayFromZero) const;
    double toDouble() const { return double(raw_) / double(kScale); }
    // Rounded to `decimals` (0..4) by the rule.
    Fixed4 rounded(int decimals, RoundMode mode) const;
    // Fixed notation with exactly `decimals` decimals (rounded half away from zero).
    QString toString(int decimals = 4, QChar decimalSeparator = QLatin1Char('.')) const;

    friend constexpr bool operator==(Fixed4 a, Fixed4 b) { return a.raw_ == b.raw_; }
    friend constexpr auto operator<=>(Fixed4 a, Fixed4 b) { return a.raw_ <=> b.raw_; }
    friend constexpr Fixed4 operator+(Fixed4 a, Fixed4 b) { return fromRaw(a.raw_ + b.raw_); }
    friend constexpr Fixed4 operator-(Fixed4 a, Fixed4 b) { return fromRaw(a.raw_ - b.raw_); }
    friend constexpr Fixed4 operator-(Fixed4 a) { return fromRaw(-a.raw_); }
    Fixed4 &operator+=(Fixed4 b) { raw_ += b.raw_; return *this; }
    Fixed4 &operator-=(Fixed4 b) { raw_ -= b.raw_; return *this; }
    // Products and quotients are rounded back to 4 decimals by the rule; 128-bit in between.
    Fixed4 mul(Fixed4 b, RoundMode mode = RoundMode::HalfAwayFromZero) const;
    Fixed4 div(Fixed4 b, RoundMode mode = RoundMode::HalfAwayFromZero) const; // b ≠ 0

private:
    int64_t raw_ = 0;
};

} // namespace kv
