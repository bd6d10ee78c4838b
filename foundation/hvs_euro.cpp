#include "foundation/hvs_euro.h"

#include "platform/core/kv_error.h"

#include <cfenv>
#include <cmath>

namespace hvs_euro {

kv::Fixed4 RoundCurrency(int Kind, kv::Fixed4 Value)
{
    // Rounding by integer division on the raw value; multiplying out the scale factors first
    // overflows int64 for amounts in the millions.
    const int decimals = Kind == 3 ? 3 : Kind == 4 ? 4 : 2;
    return Value.rounded(decimals, kv::RoundMode::HalfAwayFromZero);
}

kv::Fixed4 GrossFromNet(kv::Fixed4 Net, double VatPercent)
{
    // Extended precision, and the FPU's default rounding of the product to the integer raw value
    // (halves to even), as the amounts were always computed.
    const long double factor = 1.0L + static_cast<long double>(VatPercent) / 100.0L;
    const long double raw = static_cast<long double>(Net.raw()) * factor;
    if (!std::isfinite(raw) || std::fabs(raw) >= 9.2e18L)
        throw kv::EConvertError(QStringLiteral("Überlauf bei Festkommazahl"));
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double whole = std::nearbyintl(raw);
    std::fesetround(previous);
    return RoundCurrency(2, kv::Fixed4::fromRaw(static_cast<int64_t>(whole)));
}

} // namespace hvs_euro
