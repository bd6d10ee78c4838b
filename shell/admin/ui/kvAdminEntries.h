#pragma once
// The entry routines of the administrative windows, registered with the main window's registry.
namespace kv::fb {
class Database;
}

namespace kvAdminEntries {
// ErfArtikel, Nutzer, Gemeindeschluessel, Molkereifusion and DelMolkUErgebnisse on the central
// database, or on db when given (tests); each gives 1 when its window closed with OK.
void RegisterEntries(kv::fb::Database *db = nullptr);
} // namespace kvAdminEntries
