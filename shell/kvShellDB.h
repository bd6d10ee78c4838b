#pragma once
// What the desktop program's shell (main window, login, password dialog) needs of the central
// data module: the session of the logged-in user and the laboratory options that switch its
// menu. The program block installs one object at start; the windows reach it through Get().
#include "platform/core/kv_error.h"

#include <QString>

namespace kv::fb {
class Database;
}

// An unknown signum (or "0") at the login.
class EkvNichtAngemeldet : public kv::Exception {
public:
    EkvNichtAngemeldet();
};

class TkvShellDB {
public:
    virtual ~TkvShellDB();

    // Raises EkvNichtAngemeldet for an unknown signum or "0"; otherwise whether the stored
    // password hash of the user equals Hash.
    virtual bool CheckPasswort(const QString &Signum, qint32 Hash) = 0;
    // 1 the job of the day, 2 the user's id, 3 the rights level, else 0; logs in when needed.
    virtual int GetAnmeldung(int Kind) = 0;
    bool HatRechte(int Level) { return GetAnmeldung(3) >= Level; }
    // The logged-in user's password (ForUser) or the laboratory's standard web password; committed.
    virtual void SetPasswort(bool ForUser, qint32 Hash) = 0;
    // "SIGNUM" (WantSignum) or "NAME" of the logged-in user.
    virtual QString GetNutzerText(bool WantSignum) = 0;
    virtual bool GemeindeschlLeer() = 0;
    // Re-reads the laboratory options (after the settings dialog: AfterSettings).
    virtual void LoadEinstellungen(bool AfterSettings) = 0;
    virtual bool TourModus() const = 0;
    virtual bool AdisBereitst() const = 0;
    // The connection file's name as configured ("Korvanel.ibconf").
    virtual QString ConfigFile() const = 0;
    // The attachment for the developer's SQL editor.
    virtual kv::fb::Database &Database() = 0;
};

namespace kvShellDB {
// The installed data module; raises when the program block installed none.
TkvShellDB &Get();
bool Installed();
void Install(TkvShellDB *db); // not owned; nullptr removes it
} // namespace kvShellDB
