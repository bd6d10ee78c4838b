// Any bytes read as an analyser file end in records, never in a crash, a hang or a record
// without anything to keep it.
#include "fuzz/tanker_lookup.h"
#include "lab/files/kvAD_MSC_BSC.h"
#include "platform/core/kv_error.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    FuzzLabLookup lookup;
    (void)TCAD_MSC_BSC::Erkennen(bytes, lookup);
    std::vector<TLabRecord> records;
    TCAD_MSC_BSC reader(lookup, records, size % 2 == 1);
    reader.Cut = size % 3 == 0;
    try {
        reader.Einlesen(bytes);
    } catch (const kv::EConvertError &) {
        return 0;
    }
    if (reader.AnalysisType() < 0 || reader.AnalysisType() > 4)
        std::abort();
    for (const TLabRecord &r : records) {
        bool any = r.BARCODE_Lab.has_value();
        for (const auto &w : r.Werte)
            any = any || w.has_value();
        if (!any)
            std::abort();
        if (r.Werte[8] && *r.Werte[8] > 0)
            std::abort();
    }
    return 0;
}
