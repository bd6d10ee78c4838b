#pragma once
// Where a program keeps its files on a Linux desktop (XDG), in the roles the programs know from
// their Windows origin.
#include <QString>

namespace kv {

enum class SpecialFolder {
    LocalAppData,   // per user, stays on this machine: $XDG_DATA_HOME (~/.local/share)
    RoamingAppData, // per user, the part that travels with the user: $XDG_CONFIG_HOME (~/.config)
    CommonAppData,  // shared by all users of the machine: /var/lib
    Documents,      // the user's documents folder
};

// The folder without trailing delimiter; empty when the system names none.
QString specialFolder(SpecialFolder folder);

// Folder of the running executable, with trailing delimiter.
QString executableFolder();

// The temporary folder ($TMPDIR, else /tmp), with trailing delimiter.
QString tempFolder();

// Per-user runtime folder ($XDG_RUNTIME_DIR), else the temporary folder; without trailing delimiter.
QString runtimeFolder();

// Path with exactly one trailing '/'; an empty path stays empty.
QString withTrailingSlash(const QString &path);

} // namespace kv
