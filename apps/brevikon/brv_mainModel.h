#pragma once
// The setup program without its windows: the defaults file "Brevikon.dat", the unattended mode,
// and the state of the main window (server mode, instance, user, password, database) with the
// connection list it stands for and what it enables.
#include <QString>
#include <QStringList>
#include <array>

class ThvsXMLFile;
class ThvsIBCConnection;

namespace brv_main {

enum TKey { kSERVER, kINSTANCE, kDATABASE, kUSER_NAME, kPASSWORD, kFIREBIRD, kFIREWALL };
// The keys of the defaults and of the window, in their written order.
extern const std::array<QString, 7> KeyTable;

// The folder Brevikon works in (with trailing "/"): its own, unless a test chose another.
QString ProgramFolder();
void SetProgramFolder(const QString &Folder);

// Which connection file Brevikon edits: root (the administrator of the installation) the
// laboratory's beside the programs, for every user; anyone else his own.
enum class TScope { Laboratory, User };
TScope Scope();
// Fixes the scope (tests), and back to the user's own.
void SetScope(TScope Value);
void ResetScope();

// ProgramFolder + "Brevikon.dat".
QString DatDatei();
// The file of the top element's "Name": ProgramFolder + name for the laboratory, the user's own
// file of that name for a user. A missing name or one that leads out of the folder is an error.
QString IbConfDatei(const ThvsXMLFile &XML);
// The caption that tells whose file the window edits.
QString ScopeText(const QString &FileName);
// The default connection values of the defaults file, in table order. For the laboratory's
// file "%LOCALAPPDATA%" stays as written: each user who reads the file gets his own folder.
void DefaultValues(const ThvsXMLFile &XML, QStringList &List);

// Unattended mode: writes the connection file from the defaults. An existing file is left alone
// unless Force; returns whether the file was written. Target: the connection file's path.
bool ErstellenDefaultDefDatei(bool Force, QString *Target = nullptr);

// The lines of a connection file after saving List into it: the keys the window manages take the
// new values in their old places (new ones at the end), every other line stays as it was.
QStringList MergeConnectionLines(const QStringList &Existing, const QStringList &List);

// Where the main window ends: the file's lines and the window's list merged and written; the
// laboratory's file readable by its group as well.
void SaveConnectionFile(const QString &FileName, const QStringList &List, TScope As = TScope::User);
// Writes the lines as the scope's file: the user's own (its folder made) or the laboratory's.
void WriteConnectionFile(const QString &FileName, const QStringList &Lines, TScope As);

// The server modes of the window.
enum class TServerMode { None, Local, Extern };

// The controls of the main window as plain values: every test and the save build the connection
// list from them anew.
class TbrvSettings {
public:
    QStringList Instances;   // the registered instances, the choice list
    QString Instance;        // the chosen one
    TServerMode Mode = TServerMode::Local;
    QString Server;          // the server field, kept also while another mode is chosen
    QString User;
    QString Password;
    QString Database;

    QStringList ControlsToList() const;
    void ListToControls(const QStringList &List);

    // What the window enables or shows in this state.
    bool InstanzEnabled() const;
    bool ServerEnabled() const { return Mode == TServerMode::Extern; }
    bool FileChoiceVisible() const { return Mode != TServerMode::Extern; }
    bool TestDBEnabled() const;
    bool FirewallEnabled() const { return Mode == TServerMode::Local; }
    // The server a ping and a server test go to; a blank server field becomes "127.0.0.1".
    void FillBlankServer();
};

// The server's version through the services API with the settings' values; the connection
// takes the same values for its next connect. DBServer_URL and the port used come back.
QString TestServerVersion(const TbrvSettings &Settings, ThvsIBCConnection &Db, QString *ServerURL = nullptr,
                          QString *PortUsed = nullptr);
// Opens and closes the database with exactly the settings' values.
void TestDatabase(const TbrvSettings &Settings, ThvsIBCConnection &Db);

} // namespace brv_main
