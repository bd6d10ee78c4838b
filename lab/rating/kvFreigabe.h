#pragma once
// Release samples lift a supplier membership's delivery stop: the stop as the laboratory last
// set it, the notification limits, and the writes of entering a sample, deleting one and
// revoking a release, each in the caller's transaction (the caller commits).
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace kv::fb {
class Transaction;
}

namespace kvFreigabe {

// The newest stop of a membership.
struct TSperre {
    int Molkerei = 0;
    int Id = 0;          // stop row, 0 when none
    QDate Sperre;        // invalid when none
    QDate BewMonat;
    std::optional<int> NZZ, NKZ;
    qint64 AArt = 0;     // kinds that caused the stop, bit (1 << kind)
    QDate Freigabe;
    bool FreigabeDel = false;
    QDate LFreigabe;     // release of the stop before
    bool HatZellen() const { return AArt & (qint64(1) << 5); }
    bool HatKeime() const { return AArt & (qint64(1) << 6); }
    // One valid sample releases unless a level is 11, which needs two more than 4 days apart.
    bool EineProbeReicht() const { return NZZ.value_or(0) != 11 && NKZ.value_or(0) != 11; }
};
TSperre Load(kv::fb::Transaction &tr, int membership);

struct TGrenzwerte {
    qint64 Zellen = 0, Keime = 0;
};
// The laboratory's notification limits (both 0 without a laboratory row).
TGrenzwerte LoadGrenzwerte(kv::fb::Transaction &tr);

struct TProbe {
    QDate PDatum, UDatum;
    std::optional<qint64> Zellen, Keime;
};

// The two questions of an entry; false abandons it.
struct TFragen {
    std::function<bool(const QString &)> SperreKorrigieren; // No is the default
    std::function<bool(const QString &)> TrotzdemSpeichern; // Yes is the default
};

struct TErgebnis {
    bool Gespeichert = false;
    bool Freigegeben = false;
    bool SperreVerschoben = false;
};

// Checks and writes one release sample (moving the stop date or releasing the stop as the
// samples decide). Input errors raise EkvExceptionEingabe; a failing write undoes every write of
// the call and passes on. The stop follows a moved date and a release.
TErgebnis Speichern(kv::fb::Transaction &tr, int membership, TSperre &sperre, const TGrenzwerte &gw, const TProbe &probe,
                    int job, const TFragen &fragen);
void Loeschen(kv::fb::Transaction &tr, int probeId);
// Deletes the stop's release samples and clears its release.
void Aufheben(kv::fb::Transaction &tr, int membership, const TSperre &sperre, int job);

// "März/2017"
QString MonatText(const QDate &day);

} // namespace kvFreigabe
