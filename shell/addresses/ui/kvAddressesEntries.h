#pragma once
// The entry routines of the address editors, registered with the main window's registry.
namespace kv::fb {
class Database;
}

namespace kvAddressesEntries {
// ErfMolkerei, ErfLieferant, ErfIEmpf (WM_ERF_STAMMDATEN, kinds 0, 1, 2), AuswLieferant and ErfLiefersperre (the
// delivery-block dialog): on the central database, or on db when given (tests).
void RegisterEntries(kv::fb::Database *db = nullptr);
} // namespace kvAddressesEntries
