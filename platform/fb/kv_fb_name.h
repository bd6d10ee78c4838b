#pragma once
// What a database name says: which server serves it, and the path (or alias) there. The one
// reading of a name for everything that must know whether the engine of this process opens the
// file itself.
#include <QString>

namespace kv::fb {

struct DatabaseName {
    QString server; // "host" or "host/port" as the services API takes it; empty: the embedded engine
    QString path;   // the file or alias as that engine sees it

    // The file the embedded engine opens on this machine; empty for a server's database and for
    // an alias or a relative name, no file known here.
    QString localFile() const;
};

// As the client library reads a name on this system: "host:path", "host/port:path",
// "[IPv6 address]:path" (with "/port" after the bracket) and "inet://host[:port]/path" name a
// server; anything else is the embedded engine's. A drive letter ("C:\...") is a host here, as
// only the Windows client takes it for a drive.
DatabaseName splitDatabaseName(const QString &name);

// Why an existing file of this machine cannot be opened as a database, in German words that
// follow its name ("ist ein Ordner, keine Datenbankdatei"): a folder, a file this user may not
// read or write, one open in another program, a zip archive, a text file, a cut or zeroed file.
QString whyNoDatabase(const QString &file);

} // namespace kv::fb
