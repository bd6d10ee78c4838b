#pragma once
// The connection file ("Korvanel.ibconf"): NAME=VALUE lines that tell a program where its
// Firebird database is and how to log in. Also the Firebird instances of this machine and the
// scrambler that keeps the password out of plain sight.
//
// Settings read from the environment:
//   KV_FB_PASSWORD     the superuser password written into a new default file ("quillfern")
//   KV_FB_CONF_DIR     folder of the default Firebird instance ("/etc/firebird/3.0")
//   KV_FB_INSTANCES    further instances as "name=folder" pairs separated by ";"
//   KV_LAB_GROUP       the group that may read the laboratory's connection file ("korvanel")
//
// Where a program finds the connection file: the user's own in his configuration folder
// ($XDG_CONFIG_HOME/Halvorsted/Korvanel/) first, then the laboratory's beside the programs.
#include <QFlags>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

enum TConfigFileOption {
    cfoApplicationDir = 1,   // the file lies beside the executable; only ConfigFile's file name counts
    cfoUseUser = 2,          // USER_NAME is taken; without it user and password are cleared
    cfoUsePassword = 4,      // PASSWORD is taken (with cfoUseUser)
    cfoNotConfigFile = 8,    // the owning connection does not apply the file at all
    cfoCommandParameter = 16 // "-ibConf <name>" on the command line may choose another file
};
Q_DECLARE_FLAGS(TConfigFileOptions, TConfigFileOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TConfigFileOptions)

class ThvsIBConfigFile {
public:
    explicit ThvsIBConfigFile(QObject *AOwner = nullptr);

    QObject *Owner() const { return FOwner; }
    TConfigFileOptions Options() const { return FOptions; }
    void SetOptions(TConfigFileOptions Value) { FOptions = Value; }
    QString ConfigFile() const { return FConfigFile; }
    void SetConfigFile(const QString &Value) { FConfigFile = Value; }
    bool CreateDefaultFile() const { return FCreateDefaultFile; }
    void SetCreateDefaultFile(bool Value) { FCreateDefaultFile = Value; }
    QString CharSet() const { return FCharSet; }
    void SetCharSet(const QString &Value) { FCharSet = Value.toUpper(); }

    bool UseCache() const { return FUseCache; }
    QString DBName() const { return FDBName; }
    // What the last LoadFromFile found to tell about the name (a second database under another
    // reading of it); empty when nothing.
    QString Notice() const { return FNotice; }
    void SetDBName(const QString &Value) { FDBName = Value; }
    QString DBServer() const { return FDBServer; }
    QString DBPort() const { return FDBPort; }
    QString UserName() const { return FUserName; }
    QString Password() const { return FPassword; }
    QString LibraryName() const { return FLibraryName; }
    // "server/port" or "server"; empty without server.
    QString DBServer_URL() const;
    // "server[/port]:path", or the path alone for a local database.
    QString DB_URL() const;

    // The path the file is read from (and a default file written to).
    QString FilePath() const;
    bool LoadFromFile();
    void LoadFromList(const QStringList &L);
    bool CommandParameter(const QStringList &Arguments);
    bool CommandParameter();
    void SetParams(QStringList &Params) const;

private:
    QStringList DefaultList() const;

    QObject *FOwner;
    QString FDBName;
    QString FNotice;
    QString FDBServer;
    TConfigFileOptions FOptions = cfoApplicationDir;
    QString FConfigFile;
    bool FCreateDefaultFile = false;
    QString FCharSet = QStringLiteral("UNICODE_FSS");
    QString FPassword;
    QString FUserName;
    QString FLibraryName;
    QString FDBPort;
    bool FUseCache = false;
};

namespace hvsIBConfigFile {

// Folder of a Firebird instance's configuration with trailing "/", or empty; the empty name is
// "DefaultInstance".
QString FirebirdInstanceDir(const QString &Instance);
// The client library to load: always the system's fbclient (full path when found).
QString ClientLibraryPath(const QString &Instance);
// RemoteServicePort of the instance's firebird.conf; empty for the empty name.
QString InstancePort(const QString &Instance);
void FirebirdInstances(QStringList &List);

QString ScramblePassword(const QString &Text);
QString UnscramblePassword(const QString &Text); // kv::EConvertError

// The superuser password a new default file carries.
QString DefaultSuperuserPassword();

// NAME=VALUE access with the rules of the connection file: names match without regard to case,
// the first matching line wins, an empty value is absent.
QString ListValue(const QStringList &L, const QString &Name);
void SetListValue(QStringList &L, const QString &Name, const QString &Value);
// The lines of a text file: encoding from the byte-order mark, else valid multi-byte UTF-8 as
// UTF-8, else Windows-1252.
QStringList ReadLines(const QString &FileName);
// The database the connection file names: the name as read, or, when no file lies there but one
// lies under the name the file's bytes give read as Windows-1252 instead of UTF-8 (a database
// that a program reading it so made), that one: a start never makes a second database beside it.
// Only a name that is surely missing (not one in a folder this user may not search) gives way.
// When both exist, the name as read; Notice then names both for whoever looks after them.
QString ExistingDatabaseName(const QString &FileName, const QString &Server, const QString &Name,
                             QString *Notice = nullptr);
// The user's own connection file of that name, in his configuration folder.
QString UserConfigFile(const QString &Name);
// The laboratory's connection file of that name, beside the programs.
QString LaboratoryConfigFile(const QString &Name);
// The file a program reads: the user's own when it exists, else the laboratory's when it exists;
// empty when there is neither.
QString FindConfigFile(const QString &Name);
// "%LOCALAPPDATA%" (any case) as the folder of the user who reads the path: a laboratory's file
// names each user's own embedded database with it.
QString ExpandUserFolders(const QString &Path);
inline const QString LocalAppDataPlaceholder = QStringLiteral("%LOCALAPPDATA%");

// The group whose members may read the laboratory's file (KV_LAB_GROUP, else the build's choice).
QString LaboratoryGroup();
// The login name of a user id, its number when it has none.
QString UserName(uid_t Uid);
// Writes the laboratory's connection file like SaveLines, readable by its owner and the group
// LaboratoryGroup and by nobody else; raises, writing nothing, when the group does not exist.
void SaveLaboratoryLines(const QString &FileName, const QStringList &L);

// The embedded engine's lock folder for this user: $XDG_RUNTIME_DIR/firebird when that runtime
// folder is his, else ~/.cache/Halvorsted/firebird. Never the server's /tmp/firebird: an engine
// that shares the server's lock files can wait forever beside a running server; the database
// file's own lock keeps the two off each other's databases. Raises, naming the folder and its
// owner, when it belongs to another user or cannot be made.
QString EmbeddedLockFolder();
// FIREBIRD_LOCK := EmbeddedLockFolder(), unless it is set already.
void PrepareEmbeddedEngine();

// Writes a connection file: Windows-1252, CR LF after every line, readable by the owner only
// (it holds a password). Keys with an empty value are left out.
void SaveLines(const QString &FileName, const QStringList &L);

} // namespace hvsIBConfigFile
