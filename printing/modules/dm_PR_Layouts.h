#pragma once
// The list part of the reorganisation as far as it needs the report engine: the shipped standard
// layouts ("REPORT/PR_nnnn.HVSRPT" beside the program, each with its list's GUID) and the
// re-saving of stored layouts in the current format.
#include <QByteArray>
#include <QString>

namespace kv::fb {
class Transaction;
}

namespace dm_PR_Layouts {

// Whether the program ships a standard layout for the list.
bool Shipped(int listeID);
// The layout of a shipped list in binary form; false when the list ships none. A shipped file
// that is missing, damaged or carries another GUID raises, naming the file.
bool LoadStandardLayout(int listeID, const QString &guid, QByteArray &report);
// Rewrites every stored layout of the lists of kind 2 and 3 whose bytes the current format
// changes; the rows left alone keep their job stamps.
void ResaveStoredLayouts(kv::fb::Transaction &tr, int job);
// Installs both into the reorganisation.
void Install();

} // namespace dm_PR_Layouts
