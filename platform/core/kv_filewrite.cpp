/*
 * Writes a buffer completely despite short writes, and recognises a full disk by the system's
 * wording in a message; an exceeded quota (EDQUOT) counts as full too.
 */
#include "platform/core/kv_filewrite.h"
#include "platform/core/kv_syserror.h"

#include <QFileDevice>

#include <cerrno>

namespace kv {

bool WriteAll(QFileDevice &file, const char *data, qint64 size)
{
    Q_ASSERT(file.openMode() & QIODevice::Unbuffered);
    while (size > 0) {
        const qint64 n = file.write(data, size);
        // Zero bytes written is a failure as well, or the loop might never end.
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool SaysDiskFull(const QString &text)
{
    for (const int code : {ENOSPC, EDQUOT})
        if (text.contains(qt_error_string(code)) || text.contains(ErrnoText(code)))
            return true;
    return false;
}

} // namespace kv
