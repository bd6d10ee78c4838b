#pragma once
// Login sessions of the web API, kept under the HTTP session identifier and dropped after a
// number of idle timer ticks. Not thread-safe: callers hold the server's request lock.
#include "platform/core/kv_error.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Raised when a list operation breaks the list's invariant.
class EListError : public kv::Exception {
public:
    using kv::Exception::Exception;
};

class ThvsHTTPSession {
public:
    virtual ~ThvsHTTPSession() = default;

    int IdleCount = 0;
    QString SessionID;
};

class ThvsHTTPSessions {
public:
    // Makes the session objects, so that the API can keep its own descendant.
    using SessionClass = std::function<std::unique_ptr<ThvsHTTPSession>()>;
    template <class T> static SessionClass ClassOf()
    {
        return [] { return std::unique_ptr<ThvsHTTPSession>(new T()); };
    }

    explicit ThvsHTTPSessions(SessionClass sessionClass = ClassOf<ThvsHTTPSession>());
    virtual ~ThvsHTTPSessions();
    ThvsHTTPSessions(const ThvsHTTPSessions &) = delete;
    ThvsHTTPSessions &operator=(const ThvsHTTPSessions &) = delete;

    // Raises EListError when the identifier is empty or already has a session; the message names
    // the identifier only by its log label.
    ThvsHTTPSession *Add(const QString &sessionID);
    // A lookup counts as use: the found session's idle count starts again at 0.
    ThvsHTTPSession *Find(const QString &sessionID);
    void Remove(const QString &sessionID);
    int Count() const { return int(items_.size()); }
    ThvsHTTPSession *Items(int index) const { return items_.at(size_t(index)).get(); }
    // One timer step: sessions below Limit count one tick more, the others are dropped.
    void Tick(int limit);

private:
    SessionClass sessionClass_;
    std::vector<std::unique_ptr<ThvsHTTPSession>> items_;
    QHash<QString, ThvsHTTPSession *> byId_;
};

namespace hvs_HTTPTools {

// A fresh session identifier: 128 bits from the system's cryptographic random source, as hex.
QString NewSessionID();
// A short, stable stand-in for an identifier in log lines; the identifier itself is a
// credential and never goes into a log.
QString SessionLogLabel(const QString &sessionID);

} // namespace hvs_HTTPTools
