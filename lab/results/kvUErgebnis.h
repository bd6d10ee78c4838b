#pragma once
// One examination result as the result editor edits it: loading, the checks before it is kept,
// the change mask that decides the history, saving the result row with its analysis values, and
// deleting it. All in the caller's transaction; the caller commits and rates the month.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <array>
#include <optional>

namespace kv::fb {
class Transaction;
}
class TdmProbe;

namespace kvUErgebnis {

// The value kinds the editor shows (level 3 without the raw germ count and CHCL3).
constexpr int EditKinds[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 29, 30};
bool IsEditKind(int kind);

struct TWert {
    std::optional<double> Wert;
    std::optional<int> BKZ;
    std::optional<int> BGR;
    bool operator==(const TWert &) const = default;
};

struct TUErgDaten {
    std::optional<int> ID; // empty for a new result
    int LIEF_MOLK = 0;
    QDate PDATUM;
    std::optional<QTime> PZEIT;
    QDate UDATUM;
    std::optional<int> BARCODE_ID;
    QString BARCODE;
    int P_BKZ = 1;
    std::optional<int> P_BGR;
    std::optional<double> MMENGE;
    std::optional<int> MMENGE_BKZ, MMENGE_BGR;
    std::optional<double> TEMP, FW;
    std::array<TWert, 31> Werte; // by kind
    int TYP = 1;                 // 3 a mean sample
    // shown only: the sample's tour and its numbers on the tour and in the laboratory file
    std::optional<int> TOUR, PNR_TW, PNR_LAB;
    bool operator==(const TUErgDaten &) const = default;
};

// The result as the overview lists it; empty ID when there is none.
TUErgDaten Laden(kv::fb::Transaction &tr, int id);

// Bit 0 for the sample's own data, bit 2^kind for a kind of the dairy (kinds) whose value or
// mark changed, every kind of the dairy when the examination date changed.
qint64 ChangeMask(const TUErgDaten &now, const TUErgDaten &loaded, qint64 kinds);

// The input checks before a result is kept (raise EkvExceptionEingabe without a window): dates
// given, the sampling date in the month, not after the examination date.
void CheckDaten(const TUErgDaten &d, const QDate &month);

// A sample taken during the membership's latest delivery stop is marked 10; true when it was.
bool CheckLiefersperre(kv::fb::Transaction &tr, TUErgDaten &d);
QString LiefersperreText(); // "Probe ist ungültig! Lieferant hat während der Liefersperre geliefert."

// Writes the history (an existing result with a mask), the result row and its values; values
// left empty are deleted. Sets d.ID to the row's ID and returns it.
int Speichern(kv::fb::Transaction &tr, TUErgDaten &d, qint64 changeMask, int job, const QDateTime &now);

void Loeschen(kv::fb::Transaction &tr, int id);

// The dairy's kinds (bit 2^kind): its active takeover kinds, germs (6) judged by the raw count (7).
qint64 DairyKinds(TdmProbe &probe, int dairy);


} // namespace kvUErgebnis
