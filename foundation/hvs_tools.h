#pragma once
// Small operating-system helpers shared by all programs: files, folders, versions, processes,
// temporary files, environment variables in paths, colour names, the developer marker file.
// The window helpers are in foundation/ui/hvs_tools_ui.h; the window-position arithmetic is here
// so that it runs without a display.
#include "platform/core/kv_error.h"

#include <QRect>
#include <QString>
#include <QStringList>

class ThvsIniFile;

// A file or folder operation the system refused.
class EInOutError : public kv::Exception {
public:
    using kv::Exception::Exception;
};

// A system call failed.
class EOSError : public kv::Exception {
public:
    using kv::Exception::Exception;
};

namespace hvs_tools {

// The version of a program of this build as "%d.%d.%d.%d" (the last part, the build number, is 0);
// empty for any other file, since Linux executables carry no version resource.
QString GetFileVersion(const QString &FileName);
// The version text of this build, e.g. "0.1.0".
QString VersionText();

// The trimmed path with one trailing '/'. An empty path stays empty rather than becoming the root.
QString IncludeSlash(const QString &Path);

// Names relative to Dir of the files (not folders) matching Mask ("*" and "?", case-insensitive;
// "*.*" means every file). With Recursive, the files of each sub-folder ("sub/name") come before
// those of the folder itself; folders are taken in name order, symbolic links to folders are not
// followed. A missing Dir adds nothing.
void FindFiles(QStringList &List, const QString &Dir, const QString &Mask, bool LowerCase, bool Recursive,
               bool Clear);
void FindFilesIn(QStringList &List, const QString &Dir, const QString &SubPath, const QString &Mask, bool LowerCase,
                 bool Recursive);

// The temporary folder with trailing '/'.
QString GetTempDir();
// The temporary folder followed by the file name of Path.
QString TempFileFor(const QString &Path);
// A new empty file "$$$<unique>.tmp" in the temporary folder; its full name.
QString CreateTempFile();

// Replaces every %NAME% of a set environment variable by its value; others stay as written.
QString ExpandEnvVars(const QString &S);
// The reverse: a leading folder of the first of these variables whose value is a folder Path lies
// in is replaced by the variable, in this order: %XDG_RUNTIME_DIR%, %XDG_CACHE_HOME%,
// %XDG_CONFIG_HOME%, %XDG_DATA_HOME%, %TMPDIR%, %HOME%. Folders are compared with case.
QString PathToEnvVars(const QString &Path);

// Removes the leading number of a dotted version text and returns it (0 when it is no number).
int NextVersionPart(QString &S);
// 1 when B is newer than A, -1 when A is newer, 0 when equal; a missing part counts as 0, so
// "1.2" and "1.2.0" are equal and "1.2.1" is newer than "1.2".
int CompareVersions(const QString &A, const QString &B);

// Runs argv[0] with the other arguments (no shell) and waits for its end: the exit code, -1 when
// it could not be started or did not end normally. Never raises.
int RunAndWait(const QStringList &Argv);
// The same, appending the program's output lines (standard output and error) to Lines as they
// come; the installed event pump runs before the command and after each line
// (kv::LetEventsThrough). Lines end at LF, CR or CR LF.
int RunCommand(QStringList &Lines, const QStringList &Argv);

// The German name of one of 21 standard colours (value as stored: blue in the high byte).
bool ColorName(int Color, QString &Name);

// "entwickler_test.txt" beside the executable and, when UserName is given, the login name equal to
// it ignoring case.
bool IsDeveloperMode(const QString &UserName);

// Deletes every ordinary file in Dir matching Mask (hidden files and folders excluded); True when
// every deletion succeeded, also when nothing matched.
bool DeleteFiles(const QString &Dir, const QString &Mask);

// Index of S in List (case-insensitive like a string list), appended when missing.
qsizetype AddUnique(QStringList &List, const QString &S);
void RemoveString(QStringList &List, const QString &S);

// The login name of the user running the program; raises EOSError when the system knows none.
QString GetWindowsUserName();

// True when this is a 32-bit process on a 64-bit system.
bool IsWow64();

// A window's place: position and size in pixels, or maximised.
struct TFormPosition {
    bool Maximized = false;
    int Top = 0;
    int Left = 0;
    int Height = 0;
    int Width = 0;
};

// Rewrites section Name + "_Position": Maximum=1 alone, else Top, Left, Height, Width.
void SaveFormPosition(ThvsIniFile &Ini, const QString &Name, const TFormPosition &Pos);
// False (Pos unchanged) when the section does not exist. Otherwise reads the stored place (the
// values in Pos are the defaults) and fits a normal window into Screen.
bool RestoreFormPosition(ThvsIniFile &Ini, const QString &Name, TFormPosition &Pos, const QRect &Screen);
// Too wide: left edge and width of the screen; sticking out on the right: moved to the left edge.
// The same for top and height.
TFormPosition FitToScreen(const TFormPosition &Pos, const QRect &Screen);

} // namespace hvs_tools
