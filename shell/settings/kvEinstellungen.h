#pragma once
// The database work of the settings pages that is not a grid: program-key groups, test barcodes,
// required address fields, display styles and the delivery-block plan. Every routine works in
// the page's transaction (started when needed, never committed here) and binds every value.
#include "platform/fb/kv_fb_transaction.h"

#include <QDate>
#include <QList>
#include <QVariant>
#include <QStringList>
#include <exception>

struct TAnzeigeFarbeRec;
struct TcxStyle;
namespace kv::fb {
class Database;
}

namespace kvEinstellungen {

using kv::fb::Transaction;

// ---- program keys ---------------------------------------------------------------------------
// The texts of the key groups' header rows (equal texts once), sorted.
QStringList SchluesselGruppen(Transaction &tr);
// The group whose header row has the text; -1 when none.
int SchluesselGruppe(Transaction &tr, const QString &text);
// The number a new key of the group gets: the highest + 1.
int NextSchluessel(Transaction &tr, int gruppe);
// "Zeichen schon vorhanden." for a sign taken in the group (the key trigger or a unique key);
// empty for every other failure, which keeps its own message.
QString SchluesselPostError(const std::exception &e);

// ---- test barcodes --------------------------------------------------------------------------
// The stored form of a typed test barcode: digits only, padded to 8; raises the input errors.
QString TestBarcode(const QString &typed);
QStringList LoadTestBarcodes(Transaction &tr);
// The reset numbers get status 1, then every listed number status 2 (inserted when new).
void SaveTestBarcodes(Transaction &tr, const QStringList &numbers, const QStringList &reset, int job);

// ---- takeover kinds (KV_PUEBERN_ART) and their analyser scan codes -------------------------------
// "#0A" for 10; empty for none.
QString ScanCodeText(const QVariant &code);
// Two hexadecimal digits ("a", "0A", "ff"); raises the input error "Ungültiger Scancode" otherwise.
int ScanCodeFromText(const QString &text);
struct TPUebernArt {
    int ID = 0;  // 0: new
    int PUebern = 0;
    int Art = 0;
    QVariant Aktiv;
    QVariant ScanCode;  // the kind's code, stored for the kind itself (every takeover uses it)
};
QList<TPUebernArt> LoadPUebernArt(Transaction &tr, int puebern);
// The kind's stored scan code (null when none).
QVariant KindScanCode(Transaction &tr, int art);
// Inserts (a new ID from the generator) or updates the row and stores the kind's scan code;
// returns the row's ID.
int WritePUebernArt(Transaction &tr, const TPUebernArt &row, int job);
void DeletePUebernArt(Transaction &tr, int id);

// ---- required address fields (KV_TAB_EINST, type 1) ------------------------------------------
QStringList LoadPflichtfelder(Transaction &tr);
// Exactly the listed fields are required afterwards (none listed: none).
void SavePflichtfelder(Transaction &tr, const QStringList &fields, int job);

// ---- display styles --------------------------------------------------------------------------
// Whether the style equals the entry's designed state (designedAktiv: the entry's designed tag).
bool IsDesigned(const TcxStyle &style, const TAnzeigeFarbeRec &designed, bool designedAktiv);
// Stores the style's deviation from its design (or deletes the row when there is none).
void SaveAnzeigeStyle(Transaction &tr, const TcxStyle &style, const TAnzeigeFarbeRec &designed, bool designedAktiv,
                      int job);

// ---- delivery-block plan ---------------------------------------------------------------------
// Raises the input errors of a planned date for a rating month.
void CheckLiefersperre(const QDate &bewMonat, const QDate &liefersperre);

} // namespace kvEinstellungen
