#pragma once
// Connects the printer choice per list kind to the installed printers.
#include <QString>

namespace kvListe_Printers {
// Installs the hooks of kvListe on the system's printers; the selected printer is kept here until
// the report output asks for it.
void Install();
QString SelectedPrinter();
} // namespace kvListe_Printers
