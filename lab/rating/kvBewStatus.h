#pragma once
// Correcting the notification states of one monthly rating by hand: the row of a membership and
// month, and the save that checks the month's stop date, enters or removes the stop and marks
// the row as corrected (status 3, which later runs without Force keep).
#include <QDate>
#include <optional>

namespace kv::fb {
class Transaction;
}

namespace kvBewStatus {

struct TRow {
    int Id = 0;
    int LiefMolk = 0;
    QDate BDatum;
    std::optional<int> BewStatus, GtKlasse, BezKlasse, SKlasse, ZZAbzug, NZZ, NKZ;
};

// The rating of the month (any day of it); raises "Für diese Auswahl existiert keine Bewertung!".
TRow Load(kv::fb::Transaction &tr, int membership, const QDate &month);

// Remembers the month whose stop date was looked up last.
struct TSperrCache {
    QDate Monat;
    QDate Sperrdatum;
};
// Writes the two states (in tr, not committed): raises the input error of a month without stop
// date before anything is written.
void Save(kv::fb::Transaction &tr, TRow &row, std::optional<int> nzz, std::optional<int> nkz, int job,
          TSperrCache &cache);

} // namespace kvBewStatus
