#pragma once
// Supplier data provision: one monthly ADIS file per supplier marked for it, written into the
// supplier's mailbox folder under the mailbox root; the mark of every supplier whose file was
// written is cleared. The window shows the list and the error lines.
#include "platform/core/kv_datetime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kv {
class Progress;
}
namespace kv::fb {
class Transaction;
}

namespace kvLieferDatenbereitstellung {

// memLieferanten
struct TLieferant {
    int LIEF_MOLK = 0;
    int LIEFERANT = 0;
    QString MAILBOXFACH;
    kv::TDateTime L_PROBE; // the membership's last sample
    QString MOLK_LIEF_NR;
    QString M_NUMMER_S;
    QString NUMMER_S;
};

// The marked suppliers with their last sample, ordered by dairy and supplier number.
std::vector<TLieferant> Lieferanten(kv::fb::Transaction &tr);
// "Datenbereitstellung für %d Lieferanten exportieren?" / "Keine Datenbereitstellung vorhanden!"
QString InfoText(int count);

// A mailbox entry names one folder directly below the root: no separator, not "." or "..".
bool ValidBox(const QString &box);
// "GUETEDATEN_0317_0012_000345.ADS"
QString FileName(const TLieferant &l);

struct TErgebnis {
    int Dateien = 0;
    QStringList Fehler; // one line per supplier whose file was not written
};

// Runs the provision on tr and commits it. Any other failure rolls back (marks cleared in this run
// come back) and raises an error naming the supplier; files already written stay.
// `Export` replaces dm_AdisExport::ExportAdis (tests make it fail).
TErgebnis Run(kv::fb::Transaction &tr, const std::vector<TLieferant> &lieferanten, const QString &root,
              kv::Progress *progress,
              const std::function<bool(kv::fb::Transaction &, int liefMolk, kv::TDateTime from, kv::TDateTime to,
                                       const QString &file)> &Export = {});

} // namespace kvLieferDatenbereitstellung
