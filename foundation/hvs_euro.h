#pragma once
// Rounding of currency amounts and the gross amount of a net price.
#include "platform/core/kv_fixed.h"

namespace hvs_euro {

// Half away from zero to 3 decimals for Kind 3, 4 decimals for Kind 4, 2 decimals otherwise.
kv::Fixed4 RoundCurrency(int Kind, kv::Fixed4 Value);
// Net × (1 + VatPercent / 100), first to the nearest ten-thousandth (halves to even), then to cents.
kv::Fixed4 GrossFromNet(kv::Fixed4 Net, double VatPercent);

} // namespace hvs_euro
