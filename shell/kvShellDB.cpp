/*
 * Keeps the process-wide pointer to the shell's data module. Install sets or clears it without
 * taking ownership, so the object must stay alive until it is removed or replaced.
 */
#include "shell/kvShellDB.h"

EkvNichtAngemeldet::EkvNichtAngemeldet() : kv::Exception(QStringLiteral("Nutzer ist nicht angemeldet!")) {}

TkvShellDB::~TkvShellDB() = default;

namespace kvShellDB {

namespace {
TkvShellDB *&current()
{
    static TkvShellDB *db = nullptr;
    return db;
}
} // namespace

TkvShellDB &Get()
{
    if (!current())
        throw kv::Exception(QStringLiteral("Die Datenbank ist nicht geöffnet"));
    return *current();
}

bool Installed()
{
    return current() != nullptr;
}

void Install(TkvShellDB *db)
{
    current() = db;
}

} // namespace kvShellDB
