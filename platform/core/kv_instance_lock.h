#pragma once
// A lock that one process of the user holds under a name. It lives in the user's runtime folder
// and is free again as soon as its holder ends, also when the holder was killed.
#include <QString>
#include <memory>

class QLockFile;

namespace kv {

class InstanceLock {
public:
    // The name becomes a file name: path delimiters and ':' are dropped.
    explicit InstanceLock(const QString &name);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when this object now holds the lock; False when a living process holds it.
    bool tryLock();
    bool isLocked() const;
    void unlock();
    QString fileName() const { return fileName_; }

private:
    QString fileName_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace kv
