/*
 * Holds the fixed tables of standard and program lists and selects the printer stored for a kind
 * of list. The printer's name is read from the settings under one of two keys, compared with the
 * placeholder for the standard printer, looked up among the installed printers and only then
 * passed to the printing system. That system is reached through one shared set of hooks, which has
 * to be filled before a selection can succeed. Two small rules on list numbers and print formats
 * complete it.
 */
#include "database/product/kvListe.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"

namespace kvListe {

// The IDs 1 to 54 occur once each but not in order, so a list is found by searching for its ID,
// not by index: ID 18 stands at index 0. The last digits of each GUID repeat the ID. AUSW_EBENE
// adds up its bits: 28 = 4 + 8 + 16 is all three levels, 20 = 4 + 16 leaves out the supplier, 0 is
// none. The array has a fixed size: a row too many does not compile, while a missing one would
// leave an entry with ID 0 and null texts, so StandardListCount changes along with the rows.
const TListenRec StandardLists[StandardListCount] = {
    {18, "IMA001", "Untersuchungsergebnisse", 4, 2, 28, 3, "{7E1A3C50-4B56-4C69-9B73-000000000018}"},
    {19, "IMA003", "Bewertungen", 4, 2, 28, 3, "{7E1A3C50-4B56-4C69-9B73-000000000019}"},
    {34, "IMA004", "Auswertung Zellzahl", 4, 2, 28, 3, "{7E1A3C50-4B56-4C69-9B73-000000000034}"},
    {35, "IMA005", "Auswertung Keimzahl", 4, 2, 28, 3, "{7E1A3C50-4B56-4C69-9B73-000000000035}"},
    {44, "IMA006", "Auswertung Gefrierpunkt", 4, 2, 28, 3, "{7E1A3C50-4B56-4C69-9B73-000000000044}"},
    {20, "IMS004", "Notifizierung", 4, 2, 20, 3, "{7E1A3C50-4B56-4C69-9B73-000000000020}"},
    {22, "IMS005", "Lieferausschluß", 4, 2, 20, 3, "{7E1A3C50-4B56-4C69-9B73-000000000022}"},
    {42, "IMS004VM", "Notifizierung mit Proben", 4, 2, 20, 3, "{7E1A3C50-4B56-4C69-9B73-000000000042}"},
    {43, "IMS005VM", "Lieferausschluß mit Proben", 4, 2, 20, 3, "{7E1A3C50-4B56-4C69-9B73-000000000043}"},
    {2, "LB002", "Bewertungsverlauf Lieferant", 3, 3, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000002}"},
    {3, "LB003", "U-Ergebnisse Lieferant", 3, 3, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000003}"},
    {15, "LT001", "Zellzahlüberschreitung", 3, 3, 8, 1, "{7E1A3C50-4B56-4C69-9B73-000000000015}"},
    {16, "LT002", "Keimzahlüberschreitung", 3, 3, 8, 1, "{7E1A3C50-4B56-4C69-9B73-000000000016}"},
    {23, "LT003", "Gefrierpunktüberschreitung", 3, 3, 8, 1, "{7E1A3C50-4B56-4C69-9B73-000000000023}"},
    {24, "LT004", "Hemmstoff positiv", 3, 3, 8, 1, "{7E1A3C50-4B56-4C69-9B73-000000000024}"},
    {25, "LT005", "Notifizierung Zellzahl", 3, 3, 8, 1, "{7E1A3C50-4B56-4C69-9B73-000000000025}"},
    {26, "LT006", "Notifizierung Keimzahl", 3, 3, 8, 1, "{7E1A3C50-4B56-4C69-9B73-000000000026}"},
    {27, "LT007", "Lieferausschluß Zellzahl", 3, 3, 8, 1, "{7E1A3C50-4B56-4C69-9B73-000000000027}"},
    {28, "LT008", "Lieferausschluß Keimzahl", 3, 3, 8, 1, "{7E1A3C50-4B56-4C69-9B73-000000000028}"},
    {1, "LM001", "Bewertung Lieferant", 3, 3, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000001}"},
    {30, "LM002", "Bewertung Lieferant mit Monatswerte", 3, 3, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000030}"},
    {52, "LM003", "Bewertung Lieferant ohne Freigabeproben", 3, 3, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000052}"},
    {12, "MM002", "Untersuchte Proben", 2, 2, 28, 3, "{7E1A3C50-4B56-4C69-9B73-000000000012}"},
    {6, "MMA001", "Untersuchungsergebnisse", 2, 2, 28, 3, "{7E1A3C50-4B56-4C69-9B73-000000000006}"},
    {31, "MMA002", "Abrechnung Nachrichtenversand", 2, 2, 28, 3, "{7E1A3C50-4B56-4C69-9B73-000000000031}"},
    {13, "MMA003", "Bewertungen", 2, 2, 28, 3, "{7E1A3C50-4B56-4C69-9B73-000000000013}"},
    {33, "MMS001", "Kostenpflichtiger Nachrichtenversand", 2, 2, 28, 3, "{7E1A3C50-4B56-4C69-9B73-000000000033}"},
    {41, "MMS002", "Probenübersicht", 2, 2, 28, 3, "{7E1A3C50-4B56-4C69-9B73-000000000041}"},
    {14, "MMS004", "Notifizierung", 2, 2, 20, 3, "{7E1A3C50-4B56-4C69-9B73-000000000014}"},
    {21, "MMS005", "Lieferausschluß", 2, 2, 20, 3, "{7E1A3C50-4B56-4C69-9B73-000000000021}"},
    {4, "MT001", "U-Ergebnisse Untersuchungstag", 2, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000004}"},
    {7, "MT002", "Gewogene Mittelwerte", 2, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000007}"},
    {9, "T001", "Tour", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000009}"},
    {10, "T002", "Tour Inhaltstoffe", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000010}"},
    {11, "T003", "Tour Keimzahl", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000011}"},
    {45, "TI01", "Tour-Info", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000045}"},
    {46, "TI02", "Tour-Info Inhaltstoffe", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000046}"},
    {47, "TI03", "Tour-Info Keimzahl", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000047}"},
    {36, "B001", "Labordatei", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000036}"},
    {37, "B002", "Labordatei Inhaltstoffe", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000037}"},
    {38, "B003", "Labordatei Keimzahl", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000038}"},
    {48, "BI01", "Labordatei-Info", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000048}"},
    {49, "BI02", "Labordatei-Info Inhaltstoffe", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000049}"},
    {50, "BI03", "Labordatei-Info Keimzahl", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000050}"},
    {5, "O001", "Tourenübernahme", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000005}"},
    {8, "O002", "Tourenübernahme - GMW", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000008}"},
    {17, "O003", "Stammdaten", 3, 2, 28, 1, "{7E1A3C50-4B56-4C69-9B73-000000000017}"},
    {29, "O004", "Lieferantenstammdaten", 4, 2, 28, 1, "{7E1A3C50-4B56-4C69-9B73-000000000029}"},
    {39, "O005", "Übernahme Labordateien", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000039}"},
    {40, "O006", "Übernahme Labordateien - GMW", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000040}"},
    {53, "O007", "Übernahme Zusatzanalyse Harnstoff", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000053}"},
    {54, "O008", "Übernahme Zusatzanalyse Clostridien", 5, 2, 0, 1, "{7E1A3C50-4B56-4C69-9B73-000000000054}"},
    {32, "SMA001", "Statistik Korvanelprüfung", 2, 2, 28, 1, "{7E1A3C50-4B56-4C69-9B73-000000000032}"},
    {51, "SMA002", "DLG Bestenliste", 2, 2, 28, 1, "{7E1A3C50-4B56-4C69-9B73-000000000051}"},
};
// The position is the program list's number, so the order must stay and the repeated rows must not
// be merged: numbers 1 and 2 both lead to standard list 1, and 4 and 5 to list 3. Program list 6,
// for example, is at index 5 and leads to standard list 9, "Tour". The second value is an ID in
// StandardLists, not an index.
const TPrgListenRec ProgramLists[ProgramListCount] = {
    {"Lieferant Bewertung", 1},
    {"Lieferant Bewertung", 1},
    {"Lieferant Bewertungsverlauf", 2},
    {"Lieferant U-Ergebnisse", 3},
    {"Lieferant U-Ergebnisse", 3},
    {"Tour", 9},
    {"Tour Inhaltstoffe", 10},
    {"Tour Keimzahl", 11},
    {"Labordatei", 36},
    {"Labordatei Inhaltstoffe", 37},
    {"Labordatei Keimzahl", 38},
    {"Tour-Info", 45},
    {"Tour-Info Inhaltstoffe", 46},
    {"Tour-Info Keimzahl", 47},
    {"Labordatei-Info", 48},
    {"Labordatei-Info Inhaltstoffe", 49},
    {"Labordatei-Info Keimzahl", 50},
};

// Serves both as the default when nothing is stored and as the mark for "select nothing", so
// reading and comparing must use the same text.
const char *const StandardPrinter = "(Standarddrucker)";
// This and the next text are keys in the settings file; with a changed key, a printer stored under
// the old one would no longer be found.
const char *const KeyLetterPrinter = "Drucker Briefe";
const char *const KeyListPrinter = "Drucker Liste";

namespace {
const QString section() { return QStringLiteral("Drucker"); }
} // namespace

// A key that was never written gives StandardPrinter, which SelectListPrinter treats as no choice.
QString ReadListPrinter(const ThvsIniFile &ini, const QString &key)
{
    return ini.ReadString(section(), key, QString::fromLatin1(StandardPrinter));
}

void WriteListPrinter(ThvsIniFile &ini, const QString &key, const QString &name) { ini.WriteString(section(), key, name); }

// the settings file the settings dialog writes the printers into
QString ReadListPrinter(const QString &key) { return ReadListPrinter(kvTools::Settings(), key); }
void WriteListPrinter(const QString &key, const QString &name) { WriteListPrinter(kvTools::Settings(), key, name); }

// One set for the whole program, created at the first call and returned by reference, so that the
// window layer fills in the same object that SelectListPrinter reads.
PrinterHooks &Printers()
{
    static PrinterHooks hooks;
    return hooks;
}

// False means that the printer selected before is still in force, so the caller can simply print.
// After true the new choice stays: nothing here restores the earlier one, and a caller who wants
// it back has to ask SelectedPrinter beforehand.
bool SelectListPrinter(const ThvsIniFile &ini, int art)
{
    // Only 3 reads the letter printer; any other value, unknown ones included, reads the list
    // printer.
    const QString name = ReadListPrinter(ini, QString::fromLatin1(art == 3 ? KeyLetterPrinter : KeyListPrinter));
    const PrinterHooks &h = Printers();
    // Both hooks are tested before either is called, because calling an empty std::function
    // throws. In a program without a printing system this ends the selection quietly.
    if (name == QLatin1String(StandardPrinter) || !h.AvailablePrinters || !h.SelectPrinter)
        return false;
    // The stored name may belong to a printer since removed or renamed. The comparison is exact,
    // including upper and lower case.
    if (!h.AvailablePrinters().contains(name))
        return false;
    h.SelectPrinter(name);
    return true;
}

bool SelectListPrinter(int art) { return SelectListPrinter(kvTools::Settings(), art); }

// These are LT001 to LT008, the same lists whose AUSW_EBENE is 8 in StandardLists: 15 and 16, then
// 23 to 28. The numbers are written out here, so a further list of this kind has to be added in
// both places; 22 and 29 are false.
bool IsPDatumList(int id) { return id == 15 || id == 16 || (id >= 23 && id <= 28); }

// Maps any value to one of the two formats: 2 stays 2, while 0, 3 or a negative number becomes 1.
int NormDruckformat(int format) { return format == 2 ? 2 : 1; }

} // namespace kvListe
