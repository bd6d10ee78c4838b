#pragma once
// Shared pieces of the supplier-letter windows.
#include <QString>

class TDataSet;
namespace kv::fb {
class Statement;
}

namespace kvLetterWindows {
// Appends every row of the executed statement, the columns the dataset has by name.
void FillFrom(TDataSet &ds, kv::fb::Statement &q);
// The David and fax-page folders; each failed check shows its own message.
bool DispatchFoldersOk();
// "Lieferantenbriefe erstellen" and "Wiederholung Lieferantenbriefe" with the main window.
void RegisterEntries();
} // namespace kvLetterWindows
