#pragma once
// The date on which the program was built.
#include "platform/core/kv_datetime.h"

namespace DatumMake {

// Without time of day; fixed when the program is built.
kv::TDateTime BuildDate();

} // namespace DatumMake
