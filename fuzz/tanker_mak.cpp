// Any bytes read as a MAK tanker file end in records or a conversion error naming the line,
// never in a crash, a hang or a record that breaks the rules of the layout.
#include "fuzz/tanker_lookup.h"
#include "lab/files/kvTW_MAK.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_lines.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines =
        kv::splitLines(kv::fromAnsi(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))));
    (void)TCTW_MAK::Erkennen(lines);
    FuzzTWLookup lookup;
    std::vector<TTWRecord> records;
    TCTW_MAK reader(lookup, {size % 2 ? 5 : 0, 12, int(size % 3 == 0)}, records);
    reader.FileName = QStringLiteral("fuzz");
    try {
        reader.Einlesen(lines);
    } catch (const kv::EConvertError &e) {
        if (!e.message().startsWith(QLatin1String("Datei \"fuzz\", Zeile ")))
            std::abort();
        return 0;
    }
    for (const TTWRecord &r : records) {
        if (!r.PDATUM || (!r.LIEFERANT_TW && !r.BARCODE_TW && !r.MMENGE))
            std::abort();
        if (r.PDATUM->value() < 40544) // 2011-01-01
            std::abort();
        if ((r.MMENGE && *r.MMENGE <= 0) || (r.TEMP && *r.TEMP <= 0) || (r.TOUR && *r.TOUR <= 0))
            std::abort();
        if (r.P_BKZ && *r.P_BKZ != 6)
            std::abort();
    }
    return 0;
}
