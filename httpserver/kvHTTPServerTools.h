#pragma once
// The settings of kvHTTPServer: an INI file with the value names the service has always read
// (Port, dbServer, dbName, SSL-KEY, SSL-CERT, StartDir), the listen address and trusted proxies
// (ListenAddress, TrustedProxies), the database account (dbUser, dbPassword), the connection
// limits and the cookie's Secure flag. A missing value gives its default; the server never writes
// the file. A name it does not know (also one in other case) and a file that names nothing stop the
// start; no default opens more than this machine or logs in as the database's superuser.
#include <QString>
#include <QStringList>

struct TSetupRec {
    int Port = 8080;
    // The address the port is opened on; 127.0.0.1 unless the file names another; empty (or
    // 0.0.0.0, ::) means every interface.
    QString ListenAddress = QStringLiteral("127.0.0.1");
    // Addresses or ranges (10.0.0.0/8) of reverse proxies whose X-Forwarded-For names the client
    // (for the login throttle and the log) and whose X-Forwarded-Proto: https marks the session
    // cookie Secure; from any other peer both headers are ignored. An entry that is neither
    // stops the start.
    QStringList TrustedProxies;
    // The session cookie is always marked Secure (behind a TLS proxy that is not trusted, or
    // one that does not send X-Forwarded-Proto); else only over TLS.
    bool SecureCookie = false;
    // Connections at once, and of one client address (trusted proxies excepted; 0: no limit).
    int MaxConnections = 10000;
    int MaxConnectionsPerAddress = 1000;
    QString SSLKey;
    QString SSLCert;
    QString dbServer = QStringLiteral("localhost");
    QString dbName;
    // Empty when the file names none: the account then comes from the Firebird client's
    // environment (ISC_USER, ISC_PASSWORD) or the login fails.
    QString dbUser;
    QString dbPassword;
    // The folder under which "www" lies; a missing value means the current directory.
    QString StartDir;
    // Idle ticks after which an unused login session ends (the service's limit).
    int SessionLimit = 600;
    // At most this many login sessions at once, and of one web user: a further login of a user
    // ends his oldest session, and one into a full table the oldest of the user holding most.
    int MaxSessions = 10000;
    int MaxSessionsPerUser = 20;
    // Seconds for which a page of a search is answered again from memory (for the same address,
    // text, field, order and page); 0 runs every search anew.
    int SearchCache = 10;
    // The key that signs the browsers' client cookies, so that a browser stays known across
    // restarts; made on the first start, readable by the service alone. Not read from the file:
    // the program block puts it into the service's data folder. Empty: a key of the run alone.
    QString ClientKeyFile;
    // No file was read: the built-in defaults, reachable from this machine only.
    bool FromDefaults = false;
    // What the administrator should hear of at the start (a proxy range that trusts everyone).
    QStringList Warnings;
};

namespace kvHTTPServerTools {

inline const QString DefaultSetupFile = QStringLiteral("/etc/kvhttpserver/kvhttpserver.ini");

// Raises kv::Exception for a value that is not a number in its range, a name it does not know, a
// file that names nothing, a ";" in TrustedProxies or outside quotes in any other value (the INI
// reader would drop the rest as a comment; "a;b" in quotes is read as written), and for a
// file that cannot be read: one that exists but may not be read, one in a folder that may not be searched, and,
// when `Required` (a file named on the command line), one that does not exist. A missing file
// that is not required gives the defaults with the listen address 127.0.0.1 (`FromDefaults`).
TSetupRec ReadSetup(const QString &FileName = DefaultSetupFile, bool Required = false);
// The value names of the file, as they must be written.
const QStringList &KnownKeys();

} // namespace kvHTTPServerTools
