#pragma once
// The window messages that the main window handles, and the registry of entry routines behind
// them. A window never includes another one: it posts (or, for an answer, sends) one of these
// messages to the main window, whose handler calls the entry routine registered for the target.
// The program block registers the entry routines of every window at start; a target without an
// entry routine leaves its menu entry disabled and its message without effect.
// QtCore only, so that windows of every layer can post to the main window.
#include <QtGlobal>
#include <functional>

class QWidget;
class TDataSet;
namespace kv::fb {
class Transaction;
}

namespace kvWindowMessages {

constexpr int WM_USER = 1024;
constexpr int WM_ERF_STAMMDATEN = WM_USER + 401;
constexpr int WM_INFO_LIEFERANT = WM_USER + 402;
constexpr int WM_AUSW_TOUR = WM_USER + 403;
constexpr int WM_AUSW_LABBATCH = WM_USER + 405;
constexpr int WM_LABORWERTE = WM_USER + 406;
constexpr int WM_AKTUALISIEREN = WM_USER + 407;
constexpr int WM_FORM_OFFEN = WM_USER + 409;
constexpr int WM_PROBEN_UEBERNEHMEN = WM_USER + 410;
constexpr int WM_BEW_STATUS = WM_USER + 411;
constexpr int WM_LST_EINZELDRUCK = WM_USER + 412;
constexpr int WM_TOUR_BEARB = WM_USER + 413;
constexpr int WM_FREIGABEPROBEN = WM_USER + 414;
constexpr int WM_BRIEFE_ERSTELLEN = WM_USER + 415;
constexpr int WM_LST_SAMMELDRUCK = WM_USER + 416;
constexpr int WM_INFO_TOUR = WM_USER + 417;
constexpr int WM_INFO_LABBATCH = WM_USER + 418;
constexpr int WM_FIND_BARCODE = WM_USER + 420;
constexpr int WM_ERF_UERGEBNIS_GR = WM_USER + 422;

// Every window or command the main window can open. Values are stable only within one build.
enum class TEntry {
    // targets of window messages
    // every routine gets the message's two parameters unchanged
    ErfMolkerei,        // kind 0, record id
    ErfLieferant,       // kind 1, record id
    ErfIEmpf,           // kind 2, record id
    InfoLieferant,      // membership id, date as day number
    ErfLiefersperre,    // membership id, date of the rating month as day number; result 1 on OK
    AuswTour,           // caller kind, passed on; result: chosen tour id
    AuswLabBatch,       // caller kind, passed on; result: chosen batch id
    Laborwerte,         // batch id, mode; result 1 on OK
    ProbenUebernehmen,  // wParam 1 in tour mode, 0 in batch mode
    BewStatus,          // membership id, month; result: status code
    LstEinzeldruck,     // list id, list type
    TourBearb,          // tour id, edit flag; result 1 on OK
    Freigabeproben,     // membership id; result of the editor
    BriefeErstellen,
    LstSammeldruck,     // address type
    InfoTour,           // tour id, tanker sample number
    InfoLabBatch,       // batch id, laboratory sample number
    FindBarcode,        // value, kind
    ErfUErgebnisGr,     // tour or batch id, mode; result 1 on OK
    AuswLieferant,      // dairy id (0: all); result: chosen membership id (0 none)
    ListLayoutEditor,   // list id, list key: the layout editor of the print module owning the key
    ZuAnalyseExport,    // batch id, kind (-1 none chosen): the order files of the additional analyses
    ZuAnalyseExportRows, // a TRowsRequest, kind: the same on the rows a window holds, unsaved ones included
    AuswLieferantMonat, // result 1 on OK: the user's chosen membership and month are in KV_NUTZER
    // commands of the main menu (result 1 when the window closed with OK)
    TankLabordaten,
    Tankwagen,
    Labor,
    AdisImport,
    Zusatzanalyse,
    AdisExport,         // wParam: mode (0 ADIS export, 3 dispatch billing)
    Lieferantenergebnisse,
    TourNeue,           // result: id of the new tour or batch (0 none)
    EditUErgebnis,
    ErfListe,
    ErfArtikel,
    Nutzer,
    DrJobWiederholung,
    Bewertung,
    Einstellungen,
    ProbenBereinigen,
    Reorganisation,
    DBPruefen,
    Datensicherung,
    Gemeindeschluessel,
    Molkereifusion,
    DelMolkUErgebnisse,
    DBBeschreibungDrucken, // the schema description of the developer page "Datenbank"
    // steps the main window takes when cached windows are discarded
    FreeInfoLieferant,
    FreeListeModule,
    Count
};

using TEntryRoutine = std::function<qintptr(qintptr wParam, qintptr lParam)>;

// What a window hands over, by address in wParam, when the target works on the window's own
// transaction and rows rather than on what is committed.
struct TRowsRequest {
    QWidget *Owner = nullptr;
    kv::fb::Transaction *Tr = nullptr;
    TDataSet *Rows = nullptr;
};

void Register(TEntry entry, TEntryRoutine routine);
void Unregister(TEntry entry);
void UnregisterAll();
bool IsRegistered(TEntry entry);
// The routine's result, 0 when none is registered.
qintptr Call(TEntry entry, qintptr wParam = 0, qintptr lParam = 0);

// The target of a message that opens a window; false for the messages the main window answers
// itself (WM_AKTUALISIEREN, WM_FORM_OFFEN) and for unknown numbers.
bool EntryOfMessage(int msg, qintptr wParam, TEntry &entry);

// The window class a WM_FORM_OFFEN request asks about; empty when the request names none
// (kind 1 only together with lParam 1).
const char *FormClassOfRequest(qintptr wParam, qintptr lParam);

// Frames of the developer pages ("Datenbank", "Transaktionen"): created on the page.
enum class TDeveloperFrame { Datenbank, Transaktionen, Count };
using TFrameFactory = std::function<QWidget *(QWidget *parent)>;
void RegisterFrame(TDeveloperFrame frame, TFrameFactory factory);
QWidget *CreateFrame(TDeveloperFrame frame, QWidget *parent); // nullptr when none registered

} // namespace kvWindowMessages
