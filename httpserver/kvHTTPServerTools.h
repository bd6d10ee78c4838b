#pragma once
// The settings of kvHTTPServer: an INI file with the value names the service has always read
// (Port, dbServer, dbName, SSL-KEY, SSL-CERT, StartDir), the listen address and trusted proxies
// (ListenAddress, TrustedProxies) and the database account (dbUser, dbPassword). A missing file or value gives the defaults; the server never writes the file.
#include <QString>
#include <QStringList>

struct TSetupRec {
    int Port = 8080;
    // The address the port is opened on; empty means every interface (behind a reverse proxy:
    // 127.0.0.1, so that the plain port cannot be reached directly).
    QString ListenAddress;
    // Addresses of reverse proxies whose X-Forwarded-For names the client (for the login throttle
    // and the log); from any other peer that header is ignored.
    QStringList TrustedProxies;
    QString SSLKey;
    QString SSLCert;
    QString dbServer = QStringLiteral("localhost");
    QString dbName;
    QString dbUser = QStringLiteral("sysdba");
    QString dbPassword = QStringLiteral("quillfern");
    // The folder under which "www" lies; a missing value means the current directory.
    QString StartDir;
    // Idle ticks after which an unused login session ends (the service's limit).
    int SessionLimit = 600;
    // At most this many login sessions at once; a further login is refused until one ends.
    int MaxSessions = 10000;
    // Seconds for which a page of a search is answered again from memory (for the same address,
    // text, field, order and page); 0 runs every search anew.
    int SearchCache = 10;
};

namespace kvHTTPServerTools {

inline const QString DefaultSetupFile = QStringLiteral("/etc/kvhttpserver/kvhttpserver.ini");

// Raises kv::Exception for a Port that is not an integer between 0 and 65535, and for a file
// that exists but cannot be read.
TSetupRec ReadSetup(const QString &FileName = DefaultSetupFile);

} // namespace kvHTTPServerTools
