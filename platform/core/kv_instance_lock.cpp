#include "platform/core/kv_instance_lock.h"

#include "platform/core/kv_folders.h"

#include <QDir>
#include <QLockFile>

namespace kv {

InstanceLock::InstanceLock(const QString &name)
{
    QString file = name;
    file.remove(QLatin1Char('/')).remove(QLatin1Char('\\')).remove(QLatin1Char(':'));
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String(".."))
        file = QStringLiteral("_") + file;
    fileName_ = QDir(runtimeFolder()).filePath(file + QStringLiteral(".lock"));
    lock_ = std::make_unique<QLockFile>(fileName_);
    // A holder that runs for days must keep its lock: only a dead holder frees it.
    lock_->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryLock()
{
    if (lock_->isLocked())
        return true;
    return lock_->tryLock(0);
}

bool InstanceLock::isLocked() const
{
    return lock_->isLocked();
}

void InstanceLock::unlock()
{
    lock_->unlock();
}

} // namespace kv
