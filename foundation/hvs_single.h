#pragma once
// Ends a second copy of a program. The main window owns one TSingleInstance and calls Loaded()
// once it is built; the guard holds a lock named after the program's title for as long as it
// lives, and a dead holder (also one killed hard) frees it.
#include "platform/core/kv_error.h"

#include <QObject>
#include <QString>
#include <memory>

namespace kv {
class InstanceLock;
}

class TSingleInstance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool TestOnlyDir READ TestOnlyDir WRITE SetTestOnlyDir)
public:
    explicit TSingleInstance(QObject *Owner);
    ~TSingleInstance() override;

    // Only copies started from the same folder count as the same program.
    bool TestOnlyDir() const { return testOnlyDir_; }
    void SetTestOnlyDir(bool value) { testOnlyDir_ = value; }

    // Takes the lock. When another copy holds it, the application is told to quit (it leaves
    // its event loop as soon as that runs) without any message, and Terminated() becomes True.
    // Raises when the owner is no window or the application has no name.
    void Loaded();

    bool Terminated() const { return terminated_; }
    // "Halvorsted" + title, or with TestOnlyDir "hvs" + the executable's folder without delimiters
    // + title.
    QString MutexName() const;

private:
    bool testOnlyDir_ = false;
    bool terminated_ = false;
    std::unique_ptr<kv::InstanceLock> lock_;
};
