/*
 * Keeps sessions in an owning vector plus a hash of raw pointers for look-up; Add, Remove and Tick
 * must change both together. Add and Find set the idle count to 0, Tick raises it until the
 * session is dropped. A returned pointer stays valid only until then or until Remove.
 */
#include "httpserver/hvs_HTTPTools.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

ThvsHTTPSessions::ThvsHTTPSessions(SessionClass sessionClass) : sessionClass_(std::move(sessionClass)) {}

ThvsHTTPSessions::~ThvsHTTPSessions() = default;

ThvsHTTPSession *ThvsHTTPSessions::Add(const QString &sessionID)
{
    // An empty identifier would let every request without a cookie share one login.
    if (sessionID.isEmpty())
        throw EListError(QStringLiteral("Eine Session braucht eine Kennung"));
    // Find also resets the existing session's idle count, even though Add then refuses.
    if (Find(sessionID))
        throw EListError(QStringLiteral("Es ist schon eine Session für %1 vorhanden")
                             .arg(hvs_HTTPTools::SessionLogLabel(sessionID)));
    auto session = sessionClass_();
    session->SessionID = sessionID;
    session->IdleCount = 0;
    items_.push_back(std::move(session));
    // Read back from the vector, because session is empty after the move.
    byId_.insert(sessionID, items_.back().get());
    return items_.back().get();
}

ThvsHTTPSession *ThvsHTTPSessions::Find(const QString &sessionID)
{
    ThvsHTTPSession *session = byId_.value(sessionID);
    if (session)
        session->IdleCount = 0;
    return session;
}

void ThvsHTTPSessions::Remove(const QString &sessionID)
{
    ThvsHTTPSession *session = Find(sessionID);
    if (!session)
        return;
    // Done before the erase, as sessionID may refer to the dying session's own SessionID.
    byId_.remove(sessionID);
    std::erase_if(items_, [session](const auto &item) { return item.get() == session; });
}

void ThvsHTTPSessions::Tick(int limit)
{
    // From the last to the first, as deleting must not disturb the walk.
    for (size_t i = items_.size(); i-- > 0;) {
        // With a limit of 3, an unused session reaches 3 after three ticks and goes on the fourth.
        if (items_[i]->IdleCount < limit)
            ++items_[i]->IdleCount;
        else {
            byId_.remove(items_[i]->SessionID);
            items_.erase(items_.begin() + qsizetype(i));
        }
    }
}

namespace hvs_HTTPTools {

QString NewSessionID()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

QString SessionLogLabel(const QString &sessionID)
{
    const QByteArray digest = QCryptographicHash::hash(sessionID.toUtf8(), QCryptographicHash::Sha256);
    // Four digest bytes make eight hex digits.
    return QString::fromLatin1(digest.left(4).toHex());
}

} // namespace hvs_HTTPTools
