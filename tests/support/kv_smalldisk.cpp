/*
 * Mounts a size-limited tmpfs over a temporary folder and can use up its space on demand. fill()
 * and unfill() share one placeholder file, and the destructor unmounts before dir_ is destroyed.
 */
#include "kv_smalldisk.h"

#include <QtCore/QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kvtest {

SmallDisk::SmallDisk(qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0)
        mounted_ = true;
    else
        reason_ = QStringLiteral("a small disk (tmpfs) cannot be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

SmallDisk::~SmallDisk()
{
    // detached: a file still open in this process must not keep the disk
    if (mounted_)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

bool SmallDisk::fill(qint64 room)
{
    struct statvfs st{};
    if (!mounted_ || ::statvfs(QFile::encodeName(path()).constData(), &st) != 0)
        return false;
    // Available blocks times fragment size gives bytes: 256 blocks of 4096 are 1048576, so a room
    // of 4096 reserves 1044480.
    const qint64 free = qint64(st.f_bavail) * qint64(st.f_frsize);
    if (free <= room)
        return true;
    const int fd = ::open(QFile::encodeName(file(QStringLiteral("Platzhalter"))).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat have{};
    // Reserving from the current end lets a repeated fill() extend the file, and posix_fallocate
    // takes real space where a sparse file would not.
    const bool ok = ::fstat(fd, &have) == 0 && ::posix_fallocate(fd, have.st_size, free - room) == 0;
    ::close(fd);
    return ok;
}

void SmallDisk::unfill() { QFile::remove(file(QStringLiteral("Platzhalter"))); }

} // namespace kvtest
