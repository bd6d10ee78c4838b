#include "httpserver/hvs_HTTPTools.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

ThvsHTTPSessions::ThvsHTTPSessions(SessionClass sessionClass) : sessionClass_(std::move(sessionClass)) {}

ThvsHTTPSessions::~ThvsHTTPSessions() = default;

ThvsHTTPSession *ThvsHTTPSessions::Add(const QString &sessionID)
{
    if (Find(sessionID))
        throw EListError(QStringLiteral("Es ist schon eine Session für %1 vorhanden").arg(sessionID));
    auto session = sessionClass_();
    session->SessionID = sessionID;
    session->IdleCount = 0;
    items_.push_back(std::move(session));
    return items_.back().get();
}

ThvsHTTPSession *ThvsHTTPSessions::Find(const QString &sessionID)
{
    for (auto &session : items_) {
        if (session->SessionID == sessionID) {
            session->IdleCount = 0;
            return session.get();
        }
    }
    return nullptr;
}

void ThvsHTTPSessions::Remove(const QString &sessionID)
{
    ThvsHTTPSession *session = Find(sessionID);
    if (!session)
        return;
    std::erase_if(items_, [session](const auto &item) { return item.get() == session; });
}

void ThvsHTTPSessions::Tick(int limit)
{
    // From the last to the first, as deleting must not disturb the walk.
    for (size_t i = items_.size(); i-- > 0;) {
        if (items_[i]->IdleCount < limit)
            ++items_[i]->IdleCount;
        else
            items_.erase(items_.begin() + qsizetype(i));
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
    return QString::fromLatin1(digest.left(4).toHex());
}

} // namespace hvs_HTTPTools
