#pragma once
// The Firebird services API: server version, and backup and restore whose data flows through
// the client, so that they work alike for the embedded engine and a remote server.
#include "platform/fb/kv_fb_error.h"

#include <QString>
#include <functional>

class QIODevice;

namespace kv::fb {

struct ServiceTarget {
    QString server; // empty: embedded engine; else host or "host/port"
    QString user;
    QString password;
};

class Services {
public:
    explicit Services(ServiceTarget target);
    ~Services();
    Services(const Services &) = delete;
    Services &operator=(const Services &) = delete;

    // e.g. "LI-V3.0.11.33703 Firebird 3.0"
    QString serverVersion();
    // What the server tells about itself in one query.
    struct ServerInfo {
        QString version;         // "LI-V3.0.11.33703 Firebird 3.0"
        QString implementation;  // "Firebird/Linux/AMD/Intel/x64"
        int serviceVersion = 0;  // the services API's version number (2)
    };
    ServerInfo serverInfo();

    // Writes a backup of the database (path as the server sees it) to out.
    void backup(const QString &database, QIODevice &out);
    // Restores the backup read from in into a new database (replace: overwrite an existing one).
    void restore(QIODevice &in, const QString &database, bool replace = false, int pageSize = 0);
    // Convenience for files on this machine.
    void backupToFile(const QString &database, const QString &file);
    void restoreFromFile(const QString &file, const QString &database, bool replace = false);
    // Whether the engine waits for each page write to reach the disk (the database's own setting).
    void setForcedWrites(const QString &database, bool on);

    // Firebird's full validation of the database, reading only (gfix -v -full -n): whether it
    // found no errors (warnings, such as pages a killed process lost, do not count), and the
    // engine's report of what it found ("Number of index page errors : 10"). It needs the
    // database to itself: a failure to run raises. A report that again and again arrives cut or
    // not read to its end gives no verdict (what was not read may be the damage), nor does an
    // empty one (the summary may be lost whole): the engine's own counters decide then
    // (validateOnAttach), and only when they too are incomplete does it raise.
    struct Validation {
        bool clean = true;
        bool known = true; // false: the report was cut, it gives no verdict
        QString report;
    };
    Validation validate(const QString &database);
    // The verdict on a whole report: damaged when any counter of errors is above zero or any
    // line tells an error; not known when the summary came without its counters.
    static Validation judgeValidation(const QString &report);

private:
    Validation validateOnce(const QString &database);
    ServiceTarget target_;
};

} // namespace kv::fb
