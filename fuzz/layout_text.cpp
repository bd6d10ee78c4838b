// The text form of layouts (".hvsrpt", ".hvspap"): any text reads or ends in a parser error; what
// reads writes back to text that reads to the same values and to the same binary form.
#include "platform/report/kv_stream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    kv::report::SObject o;
    try {
        o = kv::report::readText(text);
    } catch (const kv::report::StreamError &) {
        return 0;
    }
    QByteArray bin;
    try {
        bin = kv::report::writeBinary(o);
    } catch (const kv::report::StreamError &) {
        return 0; // names longer than the binary form holds
    }
    const kv::report::SObject back = kv::report::readText(kv::report::writeText(o));
    if (!(back == o) || kv::report::binaryToText(bin) != kv::report::writeText(o))
        std::abort();
    return 0;
}
