#include "httpserver/hvs_log.h"

#include "foundation/hvs_SHFolder.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_folders.h"
#include "platform/core/kv_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

// A request path or user name ends up in the text: line breaks and other control characters are
// written escaped, so that no request can add a line of its own to the log.
QString escapedText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if ((u < 0x20 && u != '\t') || u == 0x7f || u == 0x85 || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

ThvsLog::ThvsLog(Folders folders, Clock clock)
    : folders_{kv::withTrailingSlash(folders.Maker), kv::withTrailingSlash(folders.Logs)},
      clock_(clock ? std::move(clock) : Clock(&kv::TDateTime::now))
{
}

bool ThvsLog::LogEnabled()
{
    std::lock_guard lock(mutex_);
    return enabledLocked();
}

bool ThvsLog::enabledLocked()
{
    if (switch_ == Switch::Untested) {
        const bool on = !folders_.Maker.isEmpty() && QFileInfo::exists(folders_.Maker + hvs_log::SwitchFileName);
        switch_ = on ? Switch::On : Switch::Off;
    }
    return switch_ == Switch::On;
}

void ThvsLog::WriteLog(const QString &FileName, const QString &Text, bool KeepExisting)
{
    std::lock_guard lock(mutex_);
    if (!enabledLocked())
        return;
    const QString name = FileName.toLower();
    const bool first = !written_.contains(name);
    if (first)
        written_.insert(name, FileName);
    // Only the name part: a caller's folder never leads out of the log folder. The spelling of
    // the first write names the file, as Linux tells cases apart.
    const QString spelled = written_.value(name);
    const QString baseName = spelled.mid(std::max(spelled.lastIndexOf(QLatin1Char('/')),
                                                  spelled.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (baseName.isEmpty() || folders_.Logs.isEmpty())
        return;
    const QString path = folders_.Logs + baseName;
    QDir().mkpath(folders_.Logs);

    QFile file(path);
    bool append = (KeepExisting || !first) && file.exists();
    if (append && MaxBytes > 0 && file.size() >= MaxBytes) {
        const QString older = path + QStringLiteral(".1");
        QFile::remove(older);
        if (QFile::rename(path, older))
            append = false;
        else
            return; // the full file stays as it is rather than growing
    }
    // Request paths and user names are for the administrator's eyes only, like the settings.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly))
        return;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (file.permissions() & others)
        file.setPermissions(ownerOnly);
    QByteArray line;
    if (append && first)
        line += "\r\n";
    line += kv::toAnsi(kv::DateTimeToStr(clock_(), kv::germanSettings()) + QStringLiteral(" - ") + escapedText(Text));
    line += "\r\n";
    file.write(line);
    file.close();
}

namespace hvs_log {

namespace {
std::mutex instanceMutex;
std::unique_ptr<ThvsLog> instance;
} // namespace

ThvsLog::Folders DefaultFolders()
{
    // The log folder itself is made by the first write, so that a server without the switch
    // file leaves no empty folder behind.
    const QString maker = kv::withTrailingSlash(hvs_SHFolder::GetUserAppDataFolder(QString(), QStringLiteral("Halvorsted")));
    return {maker, maker + QStringLiteral("LogFiles/")};
}

ThvsLog &Instance()
{
    std::lock_guard lock(instanceMutex);
    if (!instance)
        instance = std::make_unique<ThvsLog>(DefaultFolders());
    return *instance;
}

void UseFolders(const ThvsLog::Folders &folders)
{
    std::lock_guard lock(instanceMutex);
    instance = std::make_unique<ThvsLog>(folders);
}

bool LogEnabled() { return Instance().LogEnabled(); }

void WriteLog(const QString &FileName, const QString &Text, bool KeepExisting)
{
    Instance().WriteLog(FileName, Text, KeepExisting);
}

} // namespace hvs_log
