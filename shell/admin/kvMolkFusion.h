#pragma once
// The dairy merger: the memberships of one dairy move to another from a month on, each
// deregistered at the end of the month before and registered again at the new dairy on the
// first of the month, keeping its supplier number (the membership history keeps both states).
#include <QDate>
#include <QString>
#include <vector>

namespace kv {
class Progress;
}
namespace kv::fb {
class Transaction;
}

namespace kvMolkFusion {

// Obstacle bits of a membership.
constexpr int fmAnmeldung = 1;     // registered on or after the month
constexpr int fmNummerVergeben = 2; // the new dairy has the supplier number already

struct TKandidat {
    int LiefMolk = 0;
    int Nummer = 0;
    QDate Anmeldung;
    int FM = 0;
};

// The memberships that the merger concerns, in the procedure's order.
std::vector<TKandidat> Kandidaten(kv::fb::Transaction &tr, int alteMolkerei, int neueMolkerei, const QDate &monat);
// The text of the "Fehler" column; empty without obstacles.
QString FehlerText(int fm);

// Moves the memberships (in tr, not committed) and assigns the information recipient (0: none)
// to each; raises on the first failure. The number moved.
int Ausfuehren(kv::fb::Transaction &tr, const std::vector<int> &memberships, int neueMolkerei, const QDate &monat,
               int infoEmpfaenger, int job, kv::Progress &progress);

} // namespace kvMolkFusion
