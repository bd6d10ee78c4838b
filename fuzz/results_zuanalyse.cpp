// The reader of the filled additional-analysis order files, both layouts, on arbitrary bytes.
#include "lab/results/kvZuAnalyseReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // the first byte picks the layout
    const int kind = data[0] & 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const auto file = fm_ZuAnalyseImport::ReadFile(kind, bytes);
    int ids = 0;
    for (const auto &w : file.Werte) {
        // every value stems from a counted line, in order
        if (w.ID <= ids || w.ID > file.Gelesen || !w.PDATUM.isValid())
            __builtin_trap();
        ids = w.ID;
    }
    if (int(file.Werte.size() + file.Verworfen.size()) != file.Gelesen)
        __builtin_trap();
    return 0;
}
