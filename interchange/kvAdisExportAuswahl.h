#pragma once
// What the ADIS export window decides without a window: the selection record and its rules (kind
// by level, default period from a dairy's marker, default file name, checks), and the run over
// one or all addresses with the markers of the daily files. The window only shows and edits it.
#include "platform/core/kv_datetime.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

namespace kv {
class Progress;
}
namespace kv::fb {
class Transaction;
}

namespace kvAdisExportAuswahl {

enum TEbene { ebMolkerei = 0, ebLieferant = 1, ebInfoEmpf = 2 };
enum TDatenart { daTag = 0, daTagV1 = 1, daMonat = 2, daAbrechnung = 3 };

// memAusw: one record.
struct TAuswahl {
    int AuswEbene = ebMolkerei;
    int ExpDatenart = daTag;
    int Adresse = 0;   // KV_MOLKEREI.ID / KV_INFOEMPF.ID; 0 = all active addresses
    int A_NUMMER = 0;  // number of that address (0: none)
    int Lief_Molk = 0; // level 1: KV_LIEF_MOLK.ID
    int L_NUMMER = 0;
    QDate vDatum;
    QTime vZeit;
    QDate bDatum;
    QTime bZeit;
    int ADIS_AUSG = 1;
};

// Level and kind with their dependent fields: a level other than the dairy turns daily V1 into
// daily; setting the level clears the address and resets the flags to 1.
void SetEbene(TAuswahl &a, int ebene);
// For daily kinds the period is cleared (level 1 and 2: the end becomes today when both dates are
// empty); a dairy's default period is the caller's (DefaultPeriod with its marker).
void SetDatenart(TAuswahl &a, int art, const QDate &today);

// Settings key of the output folder.
int VerzeichnisArt(int ebene, int art);
bool MonthMode(int art);
// Whether the period has an end editor, and whether it has times.
bool EndShown(int ebene, int art);
bool WithTime(int ebene, int art);
QString PeriodLabel(int ebene, int art, bool tourModus);
QString Caption(int art);
// The caption in lower case with "_" for blanks.
QString HelpKeyword(int art);

// Default period of a dairy's daily file from its marker (invalid: none). A daily file starts at
// the marker itself: the marker is the end of the previous file, so the periods meet and work
// stamped within the marker's second is in the next file.
void DefaultPeriod(TAuswahl &a, kv::TDateTime marker, kv::TDateTime now);
// Start of a dairy's period while all dairies are exported without a typed start.
kv::TDateTime MarkerStart(int art, kv::TDateTime marker, kv::TDateTime now);

// "Tagesdatei0012_20240301_000001_20240314_153000.ads"
QString DefaultFileName(const TAuswahl &a);

// The checks before the run; the first failing one's message, empty when the record is fine. May
// set the end to now (all dairies, daily) and clears the end when it has no editor. `focusEnd`
// tells that the end editor should get the focus.
QString Validate(TAuswahl &a, kv::TDateTime now, bool *focusEnd = nullptr);
// "Eingabe Verzeichnis oder Dateiname ist ungültig!" unless the folder exists and the name has a
// base and an extension.
bool ValidFileName(const QString &fileName);

struct TLauf {
    bool TWTour = false;
    int Job = 0;
    kv::TDateTime Now;
    // The export of one address (tests make it fail); dm_AdisExport::ExportAdis unless set.
    std::function<bool(kv::fb::Transaction &, int address, int flags, bool supplier, kv::TDateTime from,
                       kv::TDateTime to, const QString &file)>
        Export;
};

// Writes the file(s) into fileName (one address) or fileName's folder (all addresses) and returns
// how many were written, in `written` their names. A dairy's daily marker moves to the end of its
// file and is committed with it, unless it is already later.
int Run(kv::fb::Transaction &tr, const TAuswahl &a, const QString &fileName, const TLauf &lauf, kv::Progress *progress,
        QStringList *written = nullptr);
// "Keine Daten für Ausgabe vorhanden." / "Ausgabedatei wurde erstellt." / "%d Ausgabedatei(en) wurde erstellt."
QString ResultMessage(int count, bool single);

} // namespace kvAdisExportAuswahl
