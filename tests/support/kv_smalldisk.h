#pragma once
// A small disk of its own (tmpfs) on a fresh folder for the life of the object, so that a test
// meets a full disk as it really is. Mounting needs root (CI runs as root): where it is not
// allowed, mounted() is false and reason() says why.
#include "kv_test.h"

namespace kvtest {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return mounted_; }
    QString reason() const { return reason_; }
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.file(name); }
    // Fills the disk with a file of its own until at most room bytes are left; whether it could.
    bool fill(qint64 room);
    // Removes that file again.
    void unfill();

private:
    TempDir dir_;
    bool mounted_ = false;
    QString reason_;
};

} // namespace kvtest
