#pragma once
// The server's event log: one line per event, written only when an administrator has placed the
// switch file. The first event of a run starts a file anew unless the caller keeps it; a full
// file is rotated.
#include "platform/core/kv_datetime.h"

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

class ThvsLog {
public:
    struct Folders {
        QString Maker; // holds the switch file
        QString Logs;  // holds the log files; created on the first write
    };
    using Clock = std::function<kv::TDateTime()>;

    // One object per run: the switch is tested once and the names written are remembered for
    // the object's life.
    explicit ThvsLog(Folders folders, Clock clock = {});

    bool LogEnabled();
    // Appends "<date> <time> - Text" with CR LF in Windows-1252; CR, LF and other control
    // characters of Text are written as \r, \n, \xNN. Input/output errors are swallowed:
    // the caller goes on as if the line had been written.
    void WriteLog(const QString &FileName, const QString &Text, bool KeepExisting);

    const Folders &folders() const { return folders_; }

    // A file that has reached this size is renamed to "<name>.1" (replacing the one before) and
    // begun anew: a flood of events fills at most twice this on the disk.
    qint64 MaxBytes = 10 * 1024 * 1024;

private:
    bool enabledLocked();

    enum class Switch { Untested, On, Off };
    std::mutex mutex_;
    Folders folders_;
    Clock clock_;
    Switch switch_ = Switch::Untested;
    QHash<QString, QString> written_; // lower-cased name → the file name of the first write
};

namespace hvs_log {

inline const QString SwitchFileName = QStringLiteral("hvs_log_datei_on.txt");

// <application data>/Halvorsted/ and its LogFiles/ folder.
ThvsLog::Folders DefaultFolders();
// The run's log, on the default folders unless UseFolders came first.
ThvsLog &Instance();
// Puts the run's log on other folders (tests, a service account's own folder); before the first
// event only.
void UseFolders(const ThvsLog::Folders &folders);

bool LogEnabled();
void WriteLog(const QString &FileName, const QString &Text, bool KeepExisting);

} // namespace hvs_log
