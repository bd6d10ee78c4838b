#pragma once
// Shared plumbing of the Firebird layer: the master interface and status handling.
#include "platform/fb/kv_fb_error.h"

#include <firebird/Interface.h>

namespace kv::fb::detail {

Firebird::IMaster *master();
Firebird::IUtil *util();

// Builds the Error for a status vector that holds errors.
Error makeError(Firebird::IStatus *status, const QString &statement = {});

// One status object for a call sequence; check() throws when the last call failed.
class Status {
public:
    Status() : raw_(master()->getStatus()), wrap_(raw_) {}
    ~Status() { raw_->dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    Firebird::CheckStatusWrapper *get() { return &wrap_; }
    operator Firebird::CheckStatusWrapper *() { return &wrap_; }
    bool failed() const { return (wrap_.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    void check(const QString &statement = {})
    {
        if (failed()) {
            Error e = makeError(&wrap_, statement);
            wrap_.init();
            throw e;
        }
    }
    void reset() { wrap_.init(); }

private:
    Firebird::IStatus *raw_;
    Firebird::CheckStatusWrapper wrap_;
};

// Frees a statement, result set, blob or similar without throwing (used on cleanup paths).
template <typename T> void closeQuietly(T *&obj)
{
    if (!obj)
        return;
    Status s;
    obj->close(s.get());
    if (s.failed())
        obj->release();
    obj = nullptr;
}

QByteArray xpbBytes(Firebird::IXpbBuilder *b, Status &s);

} // namespace kv::fb::detail
