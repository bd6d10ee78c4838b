/*
 * Turns the build-time ISO date text into a date, parsed once on first call.
 */
#include "foundation/DatumMake.h"

#include "kv_build_info.h"

#include <QDate>

namespace DatumMake {

kv::TDateTime BuildDate()
{
    static const kv::TDateTime date =
        kv::TDateTime::fromDate(QDate::fromString(QStringLiteral(KV_BUILD_DATE_ISO), Qt::ISODate));
    return date;
}

} // namespace DatumMake
