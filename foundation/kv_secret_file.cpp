/*
 * Replaces a file by writing a complete owner-only copy beside it and renaming that over the
 * target. Until the rename each failure raises through fail(), and the scope guard closes and
 * removes the copy.
 */
#include "foundation/kv_secret_file.h"
#include "platform/core/kv_syserror.h"

#include "platform/core/kv_error.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

[[noreturn]] void fail(int error)
{
    throw Exception(kv::ErrnoText(error));
}

} // namespace

void writeOwnerOnlyFile(const QString &fileName, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(fileName);
    // Same folder, hence same file system, as rename() requires.
    QByteArray temp = target + ".XXXXXX";
    // mkostemp creates the file with mode 0600 whatever the umask.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    auto cleanup = qScopeGuard([&] {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
    });
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        fail(errno);
    // write() may accept only part of the bytes.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : EIO);
        done += n;
    }
    // Content must reach the disk before the name points to it.
    if (::fsync(fd) != 0)
        fail(errno);
    const int closed = ::close(fd);
    // Keeps the guard from closing the descriptor twice.
    fd = -1;
    if (closed != 0)
        fail(errno);
    if (::rename(temp.constData(), target.constData()) != 0)
        fail(errno);
    cleanup.dismiss();
}

} // namespace kv
