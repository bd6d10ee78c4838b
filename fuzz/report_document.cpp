// Stored rendered documents: any bytes read as a document or end in a clear error; a document
// that reads writes back to the same bytes.
#include "platform/report/kv_document.h"
#include "printing/hvsPrint.h"
#include "printing/hvsPrintDocument.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        const kv::report::Document d = data[0] & 1 ? hvsPrintDocument::ReadDocument(bytes) : kv::report::Document::fromBytes(bytes);
        if (!(kv::report::Document::fromBytes(d.toBytes()) == d))
            std::abort();
    } catch (const kv::Exception &) {
    }
    return 0;
}
