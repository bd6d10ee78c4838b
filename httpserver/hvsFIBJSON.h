#pragma once
// Database values in the JSON answers of the web API.
#include "platform/core/kv_datetime.h"

#include <QString>

namespace hvsFIBJSON {

// "dd.mm.yy" whatever the program's date settings are.
QString DateText(kv::TDateTime D);

} // namespace hvsFIBJSON
