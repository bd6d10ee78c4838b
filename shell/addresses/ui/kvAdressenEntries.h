#pragma once
// The entry routines of the address editors, registered with the main window's registry.
namespace kv::fb {
class Database;
}

namespace kvAdressenEntries {
// ErfMolkerei (WM_ERF_STAMMDATEN, kind 0): the dairy editor on the central database, or on db
// when given (tests).
void RegisterEntries(kv::fb::Database *db = nullptr);
} // namespace kvAdressenEntries
