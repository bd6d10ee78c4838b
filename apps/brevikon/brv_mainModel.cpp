/*
 * Turns the defaults file or the window's settings into KEY=VALUE lines, writes them as the
 * connection file of the laboratory or the user, and tries them against Firebird. DefaultValues
 * builds the list for the unattended run, TbrvSettings::ControlsToList for the window; both end in
 * WriteConnectionFile, the window's list after a merge with the lines already there.
 * ListToControls leads back from lines to settings. Both tests first load the settings into the
 * connection through prepare and run inside explained, which rewords Firebird errors. The
 * overrides of scope and program folder are process-wide state and decide which file is meant.
 */
#include "apps/brevikon/brv_mainModel.h"

#include "apps/brevikon/hvsIBDACConnection.h"
#include "connection/hvsIBConfigFile.h"
#include "connection/hvs_XMLFile.h"
#include "foundation/hvs_tools.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_folders.h"
#include "platform/fb/kv_fb_error.h"
#include "platform/fb/kv_fb_name.h"
#include "platform/fb/kv_fb_services.h"

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <unistd.h>

namespace brv_main {

// The order must match TKey, whose values index this array. INSTANCE has to come before FIREBIRD,
// since DefaultValues looks up the instance in the list it has filled so far.
const std::array<QString, 7> KeyTable = {QStringLiteral("SERVER"),    QStringLiteral("INSTANCE"),
                                         QStringLiteral("DATABASE"),  QStringLiteral("USER_NAME"),
                                         QStringLiteral("PASSWORD"),  QStringLiteral("FIREBIRD"),
                                         QStringLiteral("FIREWALL")};

namespace {

// Marks PASSWORD as scrambled. The defaults file says "True" for it, the connection lines say
// "JA".
const QString kIsKey = QStringLiteral("isKey");
// Holds the server field's text while the mode is not Extern, so that the name survives a save
// although SERVER is absent or 127.0.0.1.
const QString kServerField = QStringLiteral("_SERVER");
const QString kLocalServer = QStringLiteral("127.0.0.1");

// An empty string means no override. The function-local static is built at first use, so it does
// not depend on the order in which globals are initialised.
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

std::optional<TScope> &scopeOverride()
{
    static std::optional<TScope> scope;
    return scope;
}

// Swaps the extension of the last path part only: "/opt/lab.ini" becomes "/opt/lab.fdb", but in
// "/opt/a.b/lab" the last dot lies before the last slash, so the result is "/opt/a.b/lab.fdb".
QString changeFileExt(const QString &path, const QString &ext)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + ext;
}

// Searches the direct children of the root and takes the first match; null if there is no root or
// no such child.
ThvsXmlElement *defaultElement(const ThvsXMLFile &XML)
{
    ThvsXmlElement *root = XML.Root();
    for (int i = 0; root && i < root->ChildCount(); ++i)
        if (root->GetChildElement(i)->NameIs(QStringLiteral("Default")))
            return root->GetChildElement(i);
    return nullptr;
}

// A line without "=" has no name. The empty result matches no managed key, which keeps such lines
// in MergeConnectionLines.
QString nameOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

bool clientLibraryExists(const QString &instance)
{
    const QString lib = hvsIBConfigFile::ClientLibraryPath(instance);
    // A bare library name counts as not found, since exists would look for it in the current
    // directory.
    return lib.contains(QLatin1Char('/')) && QFileInfo::exists(lib);
}

// The top element's "Name", or why it cannot name a file beside the program.
QString connectionFileName(const ThvsXMLFile &XML, QString *Fault = nullptr)
{
    const QString name = XML.Root() ? XML.Root()->GetAttr(QStringLiteral("Name")).trimmed() : QString();
    QString fault;
    if (name.isEmpty())
        fault = QStringLiteral("Die Datei \"%1\" nennt keine Verbindungsdatei (Attribut \"Name\" fehlt).").arg(DatDatei());
    // The connection file lies beside the program, nowhere else.
    else if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".")
             || name == QLatin1String(".."))
        fault = QStringLiteral("Der Name der Verbindungsdatei \"%1\" in \"%2\" darf keinen Ordner enthalten.")
                    .arg(name, DatDatei());
    // Written on success too, where it is empty, so a caller can go by the fault alone.
    if (Fault)
        *Fault = fault;
    return fault.isEmpty() ? name : QString();
}

// The database of the defaults file. Installations for several users give it in the user's data
// folder as "%LOCALAPPDATA%/..."; other "%NAME%" come from the environment; a relative path lies in
// the program folder.
QString defaultDatabase(QString path)
{
    // Defaults files of Windows installations write the folder with backslashes.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The placeholder stays out of the cleaning, which sees only the rest: "/db/../lab.fdb" behind
    // it becomes "/lab.fdb".
    if (Scope() == TScope::Laboratory && path.startsWith(hvsIBConfigFile::LocalAppDataPlaceholder, Qt::CaseInsensitive))
        return hvsIBConfigFile::LocalAppDataPlaceholder + QDir::cleanPath(path.mid(hvsIBConfigFile::LocalAppDataPlaceholder.size()));
    // Must run before ExpandEnvVars. If the environment lacks the variable, the platform's folder
    // stands in; if it is set, its value wins.
    if (!qEnvironmentVariableIsSet("LOCALAPPDATA"))
        path.replace(QLatin1String("%LOCALAPPDATA%"), kv::specialFolder(kv::SpecialFolder::LocalAppData),
                     Qt::CaseInsensitive);
    path = hvs_tools::ExpandEnvVars(path);
    // With the program folder "/opt/brv/", "data/lab.fdb" becomes "/opt/brv/data/lab.fdb"; the
    // plain joining relies on the folder's trailing slash.
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : ProgramFolder() + path;
}

} // namespace

QString ProgramFolder()
{
    return programFolderOverride().isEmpty() ? kv::executableFolder() : programFolderOverride();
}

void SetProgramFolder(const QString &Folder) { programFolderOverride() = kv::withTrailingSlash(Folder); }

TScope Scope()
{
    if (scopeOverride())
        return *scopeOverride();
    // The effective user counts, so a start through sudo edits the laboratory's file.
    return ::geteuid() == 0 ? TScope::Laboratory : TScope::User;
}

void SetScope(TScope Value) { scopeOverride() = Value; }
void ResetScope() { scopeOverride().reset(); }

QString DatDatei() { return ProgramFolder() + QStringLiteral("Brevikon.dat"); }

// Throws kv::Exception with the text from connectionFileName, so a caller that gets a path can
// rely on a plain file name at its end.
QString IbConfDatei(const ThvsXMLFile &XML)
{
    QString fault;
    const QString name = connectionFileName(XML, &fault);
    if (!fault.isEmpty())
        throw kv::Exception(fault);
    return Scope() == TScope::Laboratory ? ProgramFolder() + name : hvsIBConfigFile::UserConfigFile(name);
}

QString ScopeText(const QString &FileName)
{
    return Scope() == TScope::Laboratory
               ? QStringLiteral("Verbindungsdatei für alle Nutzer des Labors (Gruppe \"%1\"):\n%2")
                     .arg(hvsIBConfigFile::LaboratoryGroup(), FileName)
               : QStringLiteral("Ihre eigene Verbindungsdatei:\n%1").arg(FileName);
}

// Passes the lines on as they are, without a look at an existing file; whoever wants to keep old
// lines must merge them first, as SaveConnectionFile does.
void WriteConnectionFile(const QString &FileName, const QStringList &Lines, TScope As)
{
    if (As == TScope::Laboratory) {
        hvsIBConfigFile::SaveLaboratoryLines(FileName, Lines);
        return;
    }
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    hvsIBConfigFile::SaveLines(FileName, Lines);
}

// Takes each key from the "Default" element, fills gaps with built-in values and leaves out keys
// that stay empty. Without that element the built-in values alone make the list.
void DefaultValues(const ThvsXMLFile &XML, QStringList &List)
{
    const ThvsXmlElement *d = defaultElement(XML);
    List.clear();
    for (int k = 0; k < int(KeyTable.size()); ++k) {
        const QString &key = KeyTable[k];
        QString v = d ? d->GetAttr(key) : QString();
        bool scrambled = false;
        if (!v.isEmpty() && k == kDATABASE)
            v = defaultDatabase(v);
        // A value can only have come from d, so d is not null here. If the password is missing,
        // scrambled stays false and the built-in one is scrambled below.
        if (!v.isEmpty() && k == kPASSWORD)
            scrambled = d->GetAttr(kIsKey) == QLatin1String("True");
        if (v.isEmpty()) {
            switch (k) {
            // No server: here the embedded engine is the local connection without network; the
            // local server is SERVER="127.0.0.1".
            case kSERVER: break;
            // A "Name" of "lab.ini" gives "lab.fdb" in the program folder.
            case kDATABASE:
                // without a usable "Name" there is no default database, but the other defaults stay
                if (const QString name = connectionFileName(XML); !name.isEmpty())
                    v = changeFileExt(ProgramFolder() + name, QStringLiteral(".fdb"));
                break;
            case kUSER_NAME: v = QStringLiteral("sysdba"); break;
            case kPASSWORD: v = hvsIBConfigFile::DefaultSuperuserPassword(); break;
            case kFIREBIRD:
                // INSTANCE had its turn in an earlier round, so List already holds it if the
                // defaults name one.
                if (clientLibraryExists(hvsIBConfigFile::ListValue(List, KeyTable[kINSTANCE])))
                    v = QStringLiteral("JA");
                break;
            default: break;
            }
        }
        if (v.isEmpty())
            continue;
        // The marker is written only together with a password. A value the defaults file already
        // holds scrambled is taken over unchanged, as a second pass would leave it scrambled after
        // reading.
        if (k == kPASSWORD) {
            // A password never lies in the file in plain text.
            List.append(kIsKey + QStringLiteral("=JA"));
            if (!scrambled)
                v = hvsIBConfigFile::ScramblePassword(v);
        }
        List.append(key + QLatin1Char('=') + v);
    }
}

bool ErstellenDefaultDefDatei(bool Force, QString *Target)
{
    ThvsXMLFile xml(QStringLiteral("Brevikon"));
    xml.LoadFromFile(DatDatei(), true);
    QStringList list;
    DefaultValues(xml, list);
    const QString target = IbConfDatei(xml);
    // Handed back before the check for an existing file, so the caller learns the path even when
    // nothing is written.
    if (Target)
        *Target = target;
    if (!Force && QFileInfo::exists(target))
        return false;
    WriteConnectionFile(target, list, Scope());
    // The embedded engine creates a new database file, but not the folder it lies in; a user's
    // folder the laboratory's file names is made by his own first start.
    using hvsIBConfigFile::ListValue;
    // The folder is made only when no SERVER is given; otherwise the path belongs to the server's
    // machine.
    const QString database = ListValue(list, KeyTable[kDATABASE]);
    if (ListValue(list, KeyTable[kSERVER]).isEmpty() && !database.isEmpty()
        && !database.contains(hvsIBConfigFile::LocalAppDataPlaceholder, Qt::CaseInsensitive))
        QDir().mkpath(QFileInfo(database).absolutePath());
    return true;
}

// Existing "SERVER=a", "X=1", "server=b" with List "SERVER=c", "DATABASE=d" gives "SERVER=c",
// "X=1", "DATABASE=d".
QStringList MergeConnectionLines(const QStringList &Existing, const QStringList &List)
{
    // isKey must be managed along with PASSWORD, or an old marker could stand beside a new
    // password. FIREWALL is not among these names, so its lines in the file pass through
    // untouched.
    static const QStringList managed = {QStringLiteral("INSTANCE"), QStringLiteral("FIREBIRD"),
                                        QStringLiteral("SERVER"),   kServerField,
                                        QStringLiteral("DATABASE"), QStringLiteral("USER_NAME"),
                                        QStringLiteral("PASSWORD"), kIsKey};
    auto managedIndex = [](const QString &name) {
        for (qsizetype i = 0; i < managed.size(); ++i)
            if (managed[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return qsizetype(-1);
    };
    // One flag per managed key, shared by both loops: the first marks keys found in the file, the
    // second adds only those still unmarked.
    QList<bool> done(managed.size(), false);
    QStringList r;
    for (const QString &line : Existing) {
        const qsizetype m = managedIndex(nameOf(line));
        if (m < 0) {
            r.append(line);
            continue;
        }
        // Later lines of a key were never read (the first one wins): they go.
        if (done[m])
            continue;
        done[m] = true;
        // A managed key without a value in List loses its line; this is how a change to mode None
        // removes an old SERVER. The name is written in the spelling of the managed list.
        const QString v = hvsIBConfigFile::ListValue(List, managed[m]);
        if (!v.isEmpty())
            r.append(managed[m] + QLatin1Char('=') + v);
    }
    for (const QString &line : List) {
        const qsizetype m = managedIndex(nameOf(line));
        if (m >= 0 && !done[m]) {
            done[m] = true;
            r.append(line);
        } else if (m < 0) {
            r.append(line);
        }
    }
    return r;
}

void SaveConnectionFile(const QString &FileName, const QStringList &List, TScope As)
{
    // The old lines must be read before the write. A missing file counts as empty, so a first save
    // writes just the window's list.
    const QStringList existing =
        QFileInfo::exists(FileName) ? hvsIBConfigFile::ReadLines(FileName) : QStringList();
    WriteConnectionFile(FileName, MergeConnectionLines(existing, List), As);
}

// ---- TbrvSettings ---------------------------------------------------------------------------

QStringList TbrvSettings::ControlsToList() const
{
    // An empty value gets no line, and on a save the merge then drops the key's old line as well.
    QStringList l;
    auto add = [&l](const QString &key, const QString &value) {
        if (!value.isEmpty())
            l.append(key + QLatin1Char('=') + value);
    };
    add(KeyTable[kINSTANCE], Instance);
    if (clientLibraryExists(Instance))
        add(KeyTable[kFIREBIRD], QStringLiteral("JA"));
    // None writes no SERVER line, and ListToControls reads just that absence as None.
    switch (Mode) {
    case TServerMode::None: break;
    case TServerMode::Local: add(KeyTable[kSERVER], kLocalServer); break;
    case TServerMode::Extern: add(KeyTable[kSERVER], Server); break;
    }
    if (Mode != TServerMode::Extern)
        add(kServerField, Server);
    add(KeyTable[kDATABASE], Database);
    add(KeyTable[kUSER_NAME], User);
    add(KeyTable[kPASSWORD], hvsIBConfigFile::ScramblePassword(Password));
    add(kIsKey, QStringLiteral("JA"));
    return l;
}

void TbrvSettings::ListToControls(const QStringList &List)
{
    using hvsIBConfigFile::ListValue;
    // The instance list takes only a registered instance.
    QString instance = ListValue(List, KeyTable[kINSTANCE]);
    if (instance.isEmpty())
        instance = QStringLiteral("DefaultInstance");
    // The registered spelling replaces the one in the list; an instance that is not registered
    // leaves the field empty.
    Instance.clear();
    for (const QString &i : Instances)
        if (i.compare(instance, Qt::CaseInsensitive) == 0)
            Instance = i;

    const QString server = ListValue(List, KeyTable[kSERVER]);
    if (server.isEmpty())
        Mode = TServerMode::None;
    else if (server == kLocalServer || server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        Mode = TServerMode::Local;
    else {
        Mode = TServerMode::Extern;
        Server = server;
    }
    if (Mode != TServerMode::Extern)
        Server = ListValue(List, kServerField);
    Database = ListValue(List, KeyTable[kDATABASE]);
    User = ListValue(List, KeyTable[kUSER_NAME]);
    // Without the marker the password is taken as plain text; the next ControlsToList scrambles
    // it.
    const QString password = ListValue(List, KeyTable[kPASSWORD]);
    Password = ListValue(List, kIsKey).toLower() == QLatin1String("ja")
                   ? hvsIBConfigFile::UnscramblePassword(password)
                   : password;
}

// A single instance leaves nothing to choose, and None uses no server.
bool TbrvSettings::InstanzEnabled() const { return Instances.size() >= 2 && Mode != TServerMode::None; }

bool TbrvSettings::TestDBEnabled() const
{
    using hvsIBConfigFile::ListValue;
    // Looks at the list instead of the fields, so the button follows the same lines that prepare
    // loads for the test.
    const QStringList l = ControlsToList();
    for (int k : {kDATABASE, kUSER_NAME, kPASSWORD})
        if (ListValue(l, KeyTable[k]).isEmpty())
            return false;
    return Mode != TServerMode::Extern || !ListValue(l, KeyTable[kSERVER]).isEmpty();
}

void TbrvSettings::FillBlankServer()
{
    if (Mode == TServerMode::Extern && Server.trimmed().isEmpty())
        Server = kLocalServer;
}

// ---- tests of the connection ------------------------------------------------------------------

namespace {
// Common start of both tests. It changes Db itself, so the values stay in force there after the
// test.
void prepare(const TbrvSettings &Settings, ThvsIBCConnection &Db)
{
    Db.ConfigFile()->SetOptions(cfoApplicationDir | cfoUseUser | cfoUsePassword);
    // Firebird's standard port, also what TestServerVersion reports when the configuration names
    // none.
    Db.Port = QStringLiteral("3050");
    Db.LoginPrompt = false;
    Db.ConfigFile()->LoadFromList(Settings.ControlsToList());
}

// A failed test as the administrator reads it: what failed and why in German, the client
// library's own text below for the specialist.
template <class F>
auto explained(const QString &What, const ThvsIBConfigFile &Cf, F Test)
{
    // The result of Test is passed through, and a Test without a result works too. Only Firebird
    // errors are reworded; other exceptions pass unchanged.
    try {
        return Test();
    } catch (const kv::fb::Error &e) {
        const QString server = Cf.DBServer_URL().isEmpty() ? QStringLiteral("127.0.0.1") : Cf.DBServer_URL();
        QString cause;
        // Each case only chooses the cause; the throw below is common to them, so a failed test
        // never returns normally.
        switch (kv::fb::connectFailure(e)) {
        case kv::fb::ConnectFailure::Network:
            cause = QStringLiteral("Der Datenbankserver %1 ist nicht erreichbar (läuft er, stimmen Name und Port?).")
                        .arg(server);
            break;
        case kv::fb::ConnectFailure::Login: cause = QStringLiteral("Nutzer oder Paßwort ist falsch."); break;
        case kv::fb::ConnectFailure::MissingFile: {
            // a file of this machine that the embedded engine refuses is named for what it is; a
            // server's file is known only by the server's answer
            const QString local = Cf.DBServer_URL().isEmpty() ? kv::fb::splitDatabaseName(Cf.DBName()).localFile() : QString();
            if (!local.isEmpty() && QFileInfo::exists(local))
                cause = QStringLiteral("Die Datenbank \"%1\" %2.").arg(Cf.DBName(), kv::fb::whyNoDatabase(local));
            else
                cause = QStringLiteral("Die Datenbank \"%1\" fehlt oder darf nicht geöffnet werden.").arg(Cf.DBName());
            break;
        }
        case kv::fb::ConnectFailure::None:
            cause = QStringLiteral("Firebird meldet einen Fehler.");
            break;
        }
        throw kv::Exception(What + QLatin1Char('\n') + cause + QStringLiteral("\n\nFirebird: ") + e.message());
    }
}
} // namespace

QString TestServerVersion(const TbrvSettings &Settings, ThvsIBCConnection &Db, QString *ServerURL,
                          QString *PortUsed)
{
    prepare(Settings, Db);
    const ThvsIBConfigFile &cf = *Db.ConfigFile();
    // Both outputs are filled before the query, so the caller can name server and port even when
    // it throws.
    if (ServerURL)
        *ServerURL = cf.DBServer_URL();
    if (PortUsed)
        *PortUsed = cf.DBPort().isEmpty() ? QStringLiteral("3050") : cf.DBPort();
    return explained(QStringLiteral("Die Serverinformation kann nicht abgefragt werden."), cf, [&] {
        // The services manager answers without a database being opened. It is created inside the
        // lambda so that errors while attaching are reworded too.
        kv::fb::Services services({cf.DBServer_URL(), cf.UserName(), cf.Password()});
        return services.serverVersion();
    });
}

void TestDatabase(const TbrvSettings &Settings, ThvsIBCConnection &Db)
{
    prepare(Settings, Db);
    // A failing Connect leaves the lambda at once, so Disconnect runs only after a successful
    // connect.
    explained(QStringLiteral("Die Verbindung zur Datenbank ist fehlgeschlagen."), *Db.ConfigFile(), [&] {
        Db.Connect();
        Db.Disconnect();
    });
}

} // namespace brv_main
