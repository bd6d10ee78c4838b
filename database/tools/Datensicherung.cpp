#include "database/tools/Datensicherung.h"

#include "connection/hvsIBConfigFile.h"
#include "foundation/hvs_ZipStream.h"

#include <QDir>
#include <QFileInfo>

namespace Datensicherung {

namespace {

// Passes the backup on to the archive and reports every few megabytes.
class TCountingDevice : public QIODevice {
public:
    TCountingDevice(QIODevice &target, const TLogLine &log) : target_(target), log_(log)
    {
        QIODevice::open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }
    qint64 total() const { return total_; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        const qint64 n = target_.write(data, len);
        if (n != len) {
            setErrorString(target_.errorString());
            return -1;
        }
        total_ += n;
        if (log_ && total_ >= nextReport_) {
            log_(QStringLiteral("%1 MB gesichert").arg(total_ >> 20));
            nextReport_ = total_ + kStep;
        }
        return n;
    }

private:
    static constexpr qint64 kStep = qint64(64) << 20;
    QIODevice &target_;
    const TLogLine &log_;
    qint64 total_ = 0;
    qint64 nextReport_ = kStep;
};

} // namespace

QString ArchiveName(const QString &folder, const QDate &day)
{
    return QDir(folder).filePath(QStringLiteral("%1_%2.zip").arg(QStringLiteral("Korvanel"), day.toString(QStringLiteral("yyyyMMdd"))));
}

QString ServiceServer(const ThvsIBConfigFile &config)
{
    const QString server = config.DBServer().trimmed();
    if (server.isEmpty())
        return {};
    const QString port = config.DBPort().trimmed();
    return port.isEmpty() ? server : server + QLatin1Char('/') + port;
}

QString BackupToZip(const kv::fb::ServiceTarget &target, const QString &database, const QString &folder,
                    const QDate &day, const TLogLine &log)
{
    if (!QFileInfo(folder).isDir())
        throw kv::Exception(QStringLiteral("Das Verzeichnis %1 ist nicht vorhanden").arg(folder));
    const QString archive = ArchiveName(folder, day);
    auto say = [&](const QString &line) {
        if (log)
            log(line);
    };
    say(QStringLiteral("Datensicherung von %1").arg(target.server.isEmpty() ? database : target.server + QLatin1Char(':') + database));
    say(QStringLiteral("nach %1").arg(QDir::toNativeSeparators(archive)));
    hvs_Zip::TZipEntryWriter zip(archive, QStringLiteral("Korvanel.fbk"));
    TCountingDevice counter(zip, log);
    kv::fb::Services services(target);
    services.backup(database, counter);
    say(QStringLiteral("Bitte warten Datensicherung wird gepackt !!"));
    zip.Finish();
    say(QStringLiteral("Datensicherung abgeschlossen: %1 KB gesichert, Archiv %2 KB")
            .arg(counter.total() >> 10)
            .arg(QFileInfo(archive).size() >> 10));
    return archive;
}

} // namespace Datensicherung
