// Layout streams from anywhere (stored blobs, files): any bytes load or end in the layout's error,
// never in a crash or a huge allocation; what loads saves and loads again to the same bytes.
#include "platform/report/kv_stream.h"
#include "printing/hvsPrint.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const kv::report::SObject o = kv::report::readBinary(bytes);
        const QByteArray again = kv::report::writeBinary(o);
        if (!(kv::report::readBinary(again) == o))
            std::abort();
    } catch (const kv::Exception &) {
    }
    ThvsPrint p;
    try {
        p.LoadFromStream(bytes);
    } catch (const EhvsPrintError &) {
        return 0;
    }
    const QByteArray saved = p.SaveToStream();
    ThvsPrint q;
    q.LoadFromStream(saved);
    if (q.SaveToStream() != saved)
        std::abort();
    return 0;
}
