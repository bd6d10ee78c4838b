#pragma once
// The list module: loads a list's layout and letterhead, fills the standard variables, routes the
// finished layout to screen, printer, PDF, fax or e-mail, and keeps rendered letters as stored
// documents. Fax and e-mail leave as job files in the folders the David server watches.
#include "platform/fb/kv_fb_transaction.h"
#include "platform/report/kv_document.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class ThvsPrint;
class TDataSet;
class TField;
class QPrinter;
class QImage;
namespace kv::report {
class Writer;
}

struct TDavidParameter {
    QString Name;     // base name of every file of this output
    int Versand = 0;  // bits: 1 letter, 2 e-mail, 4 fax
    quint8 Format = 0; // 1 portrait, 2 landscape
    QString EMail;
    QString Fax;
};

struct TPrParameter {
    int Adresse = 0;
    quint8 Typ = 0;
    quint8 AuswTyp = 0;
    int Liste = 0;
    bool Elektronisch = false;
    QDate VonDatum;
    QDate BisDatum;
    bool AllePositionen = false;
    int DruckJob = 0;
    TDavidParameter David;
    quint8 Ausgabe = 0;
    bool AllowDesign = false;
};

struct TBriefParameter {
    int Gruppe = 0;
    int Art = 0;
    int Bezug = 0;
    QDate Datum;
    bool IstUErgebnis = false;
    TDavidParameter David;
    int DruckJob = 0;
};

// One entry of a window's program-list menu.
struct TPrgListeRow {
    int Liste = 0;
    QString Caption;
    bool Aktiv = false;
};

// A dispatch or output that cannot be done (bad address, missing folder, empty layout...).
class EListeError : public kv::Exception {
public:
    using kv::Exception::Exception;
};

class TdmListe : public QObject {
public:
    explicit TdmListe(QObject *owner = nullptr);
    ~TdmListe() override;

    kv::fb::Transaction tr;

    bool LoadReport(ThvsPrint &print, int listeID, bool elektronisch);
    // What LoadReport reads of a list, so that a run of prints can read it once and lay it into
    // each print's own layout.
    struct TStoredReport {
        int ListeID = 0;
        QString Name, Txt, GUID, File;
        QByteArray Paper, Report; // empty: none
        bool HasPaper = false, HasReport = false;
    };
    TStoredReport ReadReport(int listeID, bool elektronisch);
    // With itemsLoaded the print holds this report's items and templates already (parsed for an
    // earlier print): only its data-set entries are fitted to them.
    void ApplyReport(ThvsPrint &print, const TStoredReport &stored, bool itemsLoaded = false);
    // Failures are shown (never swallowed); false then.
    bool StoreReport(ThvsPrint &print, int listeID, int job);
    bool LoadReportBlob(ThvsPrint &print, const TField &blobField, bool paper);
    bool LoadReportBytes(ThvsPrint &print, const QByteArray &blob, bool isNull, bool paper);
    bool SaveReportToBlob(ThvsPrint &print, TField &blobField, bool paper);
    bool LoadReportFileToBlob(TField &blobField, int listeID, bool force);
    // "REPORT/PR_0001.HVSRPT" beside the program; an existing file in other case is found too.
    static QString ReportFileName(int listeID);
    quint8 GetListeArt(int listeID);
    int GetListenSchluessel(int listeID);
    bool UserWantsPrinterDialog();
    // The PDF folder's "<Name>.pdf" (a taken name gets a counter); the file written.
    QString SavePDF(const kv::report::Document &doc, const TDavidParameter &david);
    std::vector<TPrgListeRow> ProgramListRows(int slot);
    // Failures are shown.
    void SetUserProgramList(int slot, int listeID, int job);

    // Fax and e-mail dispatch; the names of the files written (PDF first, job last).
    QStringList SendDavid(const kv::report::Document &doc, TDavidParameter david);
    QStringList SendBlob(const TField &blobField, const TDavidParameter &david);
    void PrintBlob(const TField &blobField, quint8 listKind);
    bool NoFaxJobsPending();
    // Removes a staged fax whose pages were not made (its PDF, page template and extracted pages),
    // so that no later conversion sends it beside the copy its repetition stages.
    static void TakeBackFax(const QString &pageTemplate);

    // The list whose layout the print came empty from LoadReport (for the router's message).
    QString EmptyLayoutList(const ThvsPrint *print) const;

    // Process-wide cache of the print-dialog choice (-1 unread).
    int DruckAuswahl = -1;

private:
    void removeUnusedDataSets(ThvsPrint &print);
    std::vector<std::pair<const ThvsPrint *, QString>> emptyLayouts_;
};

namespace dm_Liste {

TdmListe *GetListeModule();
void FreeListeModule();

// ---- outputs the program block or the windows install ----------------------------------------
struct TOutputHooks {
    // Modal preview of a layout (the report preview window); its "Drucken" prints on the printer
    // given: the list kind's, as the printer dialog left it.
    std::function<void(ThvsPrint &, QPrinter &)> Preview;
    // The layout editor; true when it ended with OK (the layout's OnAfterEditor has run).
    std::function<bool(ThvsPrint &)> Editor;
    // The printer setup dialog for the list kind's printer; false when cancelled.
    std::function<bool(QPrinter &)> PrinterDialog;
    // Last word on every printer before it prints (tests: PDF output as printer).
    std::function<void(QPrinter &)> PreparePrinter;
};
TOutputHooks &Hooks();
// The program folder the shipped layouts lie in (empty: beside the executable).
QString &ProgramFolder();

// The printer selected now (kvListe::SelectListPrinter); empty: the system's default.
QString SelectedPrinterName();
// Prints on the list kind's printer (a QPrinter of its own).
void PrintDocument(const kv::report::Document &doc, int listKind);

bool OutputReport(ThvsPrint &print, quint8 listKind, quint8 ausgabe, TDavidParameter david);
bool ShowReport(ThvsPrint &print, quint8 listKind, quint8 ausgabe);
// The router's rendering: refuses an empty layout with a message naming the list.
kv::report::Document RenderList(ThvsPrint &print);

// Standard variables 0..3: "Absender", "Listenname", "Listenbez", "Adresstyp".
void SetVariable(ThvsPrint &print, const QString &name, const QString &description, const QString &value);
void SetStdVariable(ThvsPrint &print, int index, const QString &value);
void SetListVariables(kv::fb::Transaction &tr, ThvsPrint &print, int listeID, bool commit);
// The same from a list's name and description read before.
void SetListVariables(ThvsPrint &print, const QString &name, const QString &txt);
// Replaces the marker of a grid title in place; true when it did (the grid prints the new title).
bool PrintLaktFFTTitel(TDataSet *dataSet, QString &title);
// The new title, or an empty text when the marker or the field is missing.
QString LaktFFTTitle(TDataSet *dataSet, const QString &title);
void ApplyEmptyListText(ThvsPrint &print);
void CheckListEmpty(ThvsPrint &print, TDataSet *dataSet, quint8 ausgabe);

// ---- dispatch --------------------------------------------------------------------------------
// A base name safe in every folder (no separators, no control characters, no leading dot).
QString SafeFileName(const QString &name);
// Raises EListeError for control characters (they would add job lines).
void CheckDispatchValue(const QString &value, const QString &label);
// "<name>", else "<name>-2", "-3"... so that no file of the listed folders and extensions is taken.
QString FreeBaseName(const QString &name, const std::vector<std::pair<QString, QString>> &folderExt);
bool RenderToBlob(ThvsPrint &print, quint8 listKind, TField &blobField, TField &formatField);
QString DispatchName(const QString &listName, const TField &dairyNumber, const TField &supplierNumber);
// The page conversion of both staging folders; true when it ran without failure.
void ConvertFaxPages(TdmListe &module);
// Said when staged faxes stay without pages; names the page converter when there is none.
QString FaxFailureText();
// Ghostscript's time limit per PDF (milliseconds).
int &FaxTimeout();
// The 1-bit fax image of one rendered page picture: long side 2285, 200 dpi, landscape turned left.
QByteArray FaxPagePcx(const QImage &page, bool landscape);

// ---- print routines by list key ------------------------------------------------------------------
// The print modules register their routines at start; a window calls the routine of a list key.
enum class TPrintRoutine { None, PrintLieferant, PrintLiefBrief, PrintLieferanten, PrintUErgebnis, PrintAbrechnung,
                           PrintAnalyse, PrintStatistik, PrintDLG, PrintStammdaten };
using TPrintProc = std::function<void(const TPrParameter &)>;
void RegisterPrintRoutine(TPrintRoutine routine, TPrintProc proc);
void UnregisterPrintRoutines();
bool IsPrintRoutineRegistered(TPrintRoutine routine);

// What single print does with a list key (1..54): date entry and the routine.
struct TListKeyInfo {
    TPrintRoutine Routine = TPrintRoutine::None;
    QString DateLabel;  // "Monat", "Zeitraum", "U-Datum", "P-Datum"
    bool DayEntry = false;
    bool ShowDate = true;
    bool ShowEnd = false;
};
TListKeyInfo ListKeyInfo(int key);
// The routine of a key in collective print (key 41 as in single print); None: nothing printed.
TPrintRoutine SammeldruckRoutine(int key);
// Runs the routine; raises EListeError when the print module is not there.
void CallPrintRoutine(TPrintRoutine routine, const TPrParameter &param);

} // namespace dm_Liste
