#pragma once
// The supplier print module: a membership's rating and result lists and its letters, and the
// creation of one letter (rendered into the letter table, printed and sent from there).
#include "printing/modules/dm_PR_Base.h"

#include <QDate>
#include <QHash>

class TdmPR_Lieferant : public TdmPR_Base {
public:
    TdmPR_Lieferant();
    ~TdmPR_Lieferant() override;

    ThvsFIBQuery &qBewert, &qBewPos, &qLieferant, &qBewVerlauf, &qUErg, &qLiefBerater, &qAkt_UErg, &qWBrief_Einst, &qListe;
    ThvsPrint prLieferant, prLiefBrief;

    // Back to the state of a new module (what the setters remember, the layouts' variables and
    // data-set entries, closed data sets), keeping its prepared statements and what it read once:
    // the next letter is made as if alone.
    void ResetForLetter();

    void Prepare(const TPrParameter &param, ThvsPrint &layout, TDataSet *emptyCheck);
    void SetAdresse(int liefMolk);
    // The list with its templates (paper or electronic), variables and warning-letter variables.
    void SetListeOf(int listeID);
    void SetVonDatum(const QDate &date);
    void SetBisDatum(const QDate &date);
    // Reloads the layout with the other template when it changes.
    void SetElektronisch(bool on);

    enum class TLetter {
        None,         // no letter: it exists already, no list, or a key without letter
        Created,      // recorded, printed and sent
        OutputFailed, // recorded with its documents, but printing or sending failed: to be repeated
        InWork        // not made: another workstation's run holds the membership's letters of the kind uncommitted
    };
    // One letter of a membership; a failure before the letter is recorded rolls back and raises.
    TLetter CreateLetters(int liefMolk, int listeID, const TBriefParameter &brief, QString *outputError = nullptr);

    // A letter written into the module's transaction, with what its output needs.
    struct TStoredLetter {
        int ID = 0;
        TDavidParameter David; // name with the row's id, format of the first rendering
        QVariant Druck, DruckE;
    };
    // The creation without commit and output, so that a run can commit several letters at once:
    // Created when the row was written into Trans(). A failure leaves the rows written before.
    TLetter StoreLetter(int liefMolk, int listeID, const TBriefParameter &brief, TStoredLetter &stored);
    // Prints and sends a committed letter; false with the reason when that failed. A fax is only
    // staged: its page template is given back, sent once its pages are made. wentOut: the kinds
    // (1 paper, 2 e-mail, 4 fax staged) that went out, also when a later one failed.
    // Sends doc by e-mail and stages its fax, each kind on its own, so that wentOut (2 e-mail,
    // 4 fax staged) says what went out when the other kind failed; the fax's page template or empty.
    static QString SendKinds(const TField &doc, const TDavidParameter &david, int &wentOut);
    static bool OutputLetter(const TStoredLetter &stored, QString *outputError = nullptr, QString *faxTemplate = nullptr,
                             int *wentOut = nullptr);

    int Adresse() const { return adresse_; }
    int Molkerei() const { return molkerei_; }
    bool Elektronisch() const { return elektronisch_; }
    QDate VonDatum() const { return von_; }
    QDate BisDatum() const { return bis_; }
    // The id of the letter row the last creation wrote (0: none).
    int LetterID() const { return letterId_; }

private:
    void bindEvents();
    void addEntries();
    void setWarningLetterVariables();
    void openDataSets();
    bool electronicTemplateDiffers();
    // The short name or long text of a key of the field (kvFieldKeys), read once per key group.
    QString keyText(const QString &field, int key, bool text);
    int listKeyOf(int listeID);
    void loadReport();
    const TdmListe::TStoredReport &storedReport();
    int adresse_ = 0;
    int molkerei_ = 0;
    bool elektronisch_ = false;
    bool allePositionen_ = false;
    QDate von_, bis_;
    int letterId_ = 0;
    // What reads the same for every letter of a run, read once: the lists' keys, kinds and stored
    // layouts, the key texts, each dairy's warning-letter settings and the parsed layouts (never a
    // data-set entry or a variable: those are made anew for every letter).
    struct TCache {
        QHash<int, QPair<int, int>> Lists;                        // list id -> key, kind
        QHash<QPair<int, bool>, TdmListe::TStoredReport> Reports; // (list id, electronic)
        QHash<QPair<int, bool>, QHash<int, QString>> Keys;        // (key group, long texts) -> key -> text
        QHash<int, QList<QStringList>> Warnings;                  // dairy -> its warning-letter variables (name, description, value)
        QHash<const ThvsPrint *, QPair<int, bool>> Parsed;        // the report a layout holds the items of
    } cache_;
};

namespace dm_PR_Lieferant {

// The letter and rating keys of the module.
bool IsLetterKey(int key);
bool IsRatingKey(int key);
// The rating positions: values of the month (not the key 52's reference rows), all with AllePositionen.
QString BewPosSelect(int key, bool letter, bool allePositionen);
// The rating with its notification counters (number, months left, first day of the ban).
QString BewertSelect();
// The sampling time of a result row ("hh:mm"); empty without one or at midnight.
QString SamplingTimeText(const QVariant &time);
// Whether a letter sent on paper and electronically needs its own electronic rendering.
bool ElectronicTemplateDiffers(bool electronic, int vorlageAktiv, int vorlage, int vorlageEAktiv, int vorlageE);

void PrintLieferant(const TPrParameter &param);
void PrintLiefBrief(const TPrParameter &param);
TdmPR_Lieferant::TLetter PrintBriefe(int liefMolk, int listeID, const TBriefParameter &brief, QString *outputError = nullptr);

void RegisterPrintRoutines();

} // namespace dm_PR_Lieferant
