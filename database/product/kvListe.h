#pragma once
// The standard lists and program lists, and the printer chosen per list kind. Choosing a printer
// needs the printing system; the window layer installs it (kvListe_Printers), so that headless
// programs carry no printing library.
#include <QString>
#include <QStringList>
#include <functional>

class ThvsIniFile;

namespace kvListe {

struct TListenRec {
    int ID;
    const char *NAME;
    const char *TXT;   // UTF-8
    int TYP;           // 2 dairy, 3 supplier, 4 information recipient, 5 organisation
    int ART;           // 2 list, 3 supplier letter
    int AUSW_EBENE;    // bit set: 4 dairy, 8 supplier, 16 information recipient
    int SDRUCK;        // 1 inactive, 3 active
    const char *GUID;  // 38 characters with braces
};

struct TPrgListenRec {
    const char *Caption; // UTF-8
    int Liste;           // the standard list that serves it
};

constexpr int StandardListCount = 54;
constexpr int ProgramListCount = 17;
extern const TListenRec StandardLists[StandardListCount];
extern const TPrgListenRec ProgramLists[ProgramListCount]; // program list n at index n-1

extern const char *const StandardPrinter; // "(Standarddrucker)"
extern const char *const KeyLetterPrinter; // "Drucker Briefe"
extern const char *const KeyListPrinter;   // "Drucker Liste"

QString ReadListPrinter(const ThvsIniFile &ini, const QString &key);
void WriteListPrinter(ThvsIniFile &ini, const QString &key, const QString &name);
// The program's settings file.
QString ReadListPrinter(const QString &key);
void WriteListPrinter(const QString &key, const QString &name);

// The printing system as far as choosing a printer goes. Without installed hooks no printer is
// known, so nothing is selected.
struct PrinterHooks {
    std::function<QStringList()> AvailablePrinters;
    std::function<void(const QString &)> SelectPrinter;
    // The printer selected now; empty: the system's default.
    std::function<QString()> SelectedPrinter;
};
PrinterHooks &Printers();

// Selects the printer stored for the list kind (3 letters, else lists) when it is not the
// standard printer and is installed; returns whether it selected one.
bool SelectListPrinter(const ThvsIniFile &ini, int art);
bool SelectListPrinter(int art);

bool IsPDatumList(int id);
int NormDruckformat(int format);

} // namespace kvListe
