#include "httpserver/hvsFIBJSON.h"

#include "platform/core/kv_format.h"

namespace hvsFIBJSON {

QString DateText(kv::TDateTime D)
{
    return kv::FormatDateTime(QStringLiteral("dd\".\"mm\".\"yy"), D, kv::invariantSettings());
}

} // namespace hvsFIBJSON
