#pragma once
// The run behind the supplier-letter windows: the due letters of a selection, their creation in
// one print job (invalid addresses and failed outputs listed, not lost), and the repetition of a
// job's letters from their stored documents.
#include "printing/modules/dm_PR_Lieferant.h"

#include <QDate>
#include <QStringList>
#include <vector>

namespace kv {
class Progress;
}
namespace kv::fb {
class Transaction;
}

namespace kvLieferBriefe {

// The address arguments of the letter-setting procedures: "null, null", "<dairy>,null" or
// "<dairy>,<supplier>" (program integers only).
QString AddressArgument(int dairy, int supplier);
// The condition of the information and notification settings by the chosen groups (2 information,
// 4 notification letters); with a supplier only active rows.
QString IBriefCondition(int was, bool supplierChosen);
QString TypText(int typ);
// "eMail Adresse", the fax label, or both joined by ","; empty when the addresses fit the kinds.
QString InvalidAddressText(int versand, const QString &email, const QString &fax, const QString &faxLabel);

struct TDueLetter {
    int LiefMolk = 0;
    QString NummerS, MNummerS;
    int Typ = 0, Gruppe = 0, Art = 0;
    QDate Datum;
    int UErgebnis = 0, Bewertung = 0, Liste = 0, Versand = 0;
    QString Fax, EMail;
    int LTour = 0, LPnrTw = 0;
    QString LProbeTour; // the supplier's last sample
    QString ArtName; // the sample kind or the event
    // dairy number, last tour and tanker position (4 digits each), supplier number
    QString SortMnrTour() const;
    QString DateText() const;  // the month for notification letters
    QString LineText() const;  // "Lieferant %s/%s, %s:%s-%s"
};

// The chosen kinds as the due-letter query reads them (in tr, until tr ends).
void SetChosenKinds(kv::fb::Transaction &tr, const std::vector<std::pair<int, int>> &groupKind);
// Address: the supplier, else the dairy, else 1 (all suppliers of the laboratory).
std::vector<TDueLetter> LoadDueLetters(kv::fb::Transaction &tr, int address, bool isSupplier, const QDate &von, const QDate &bis);

struct TRunResult {
    int Created = 0;
    QStringList Errors;
    int DruckJob = 0;
    bool Cancelled = false; // the user stopped the run; the letters after it are still due
};

// Letters stored and committed together before any of them is printed or sent. Each commit
// writes a dozen pages synchronously (header, indexes, transaction state) whatever its size, so
// the group is large enough for them to be a small part of its letters' writes.
constexpr int kLetterGroup = 200;

// Seconds the letters' output marks wait for a letter row another workstation holds (a result's
// change updates its letters) before they are given up and the run says so.
constexpr int kMarkLockTimeout = 5;

// Creates the letters (sorted by dairy and tour when asked) under one print job appended and
// committed in tr before the first valid letter. An error ends the run after the staged faxes
// were converted and the letters stored before it were sent; its message says how many letters
// were created. A cancel through the progress ends the run the same way, between two letters,
// and returns what was created.
TRunResult CreateLetters(kv::fb::Transaction &tr, std::vector<TDueLetter> letters, bool byDairyAndTour, kv::Progress *progress = nullptr);

// What a repetition of a job in the chosen kinds resends: after an output that left letters of the
// job unsent in those kinds, those letters only (OnlyNotSent); otherwise every letter of the job
// sent in those kinds.
struct TRepeatPlan {
    int Letters = 0;
    bool OnlyNotSent = false;
};
TRepeatPlan PlanRepeat(kv::fb::Transaction &tr, int druckJob, int kinds);

// Repeats the letters of a job (as PlanRepeat says) in the chosen kinds (1 letter, 2 e-mail, 4 fax) from their stored
// documents (the electronic one for e-mail and fax where the letter has one). The progress, started
// by the caller with the job's number of letters, steps once a letter; a cancel ends the repetition
// between two letters.
TRunResult RepeatJob(kv::fb::Transaction &tr, int druckJob, int kinds, kv::Progress *progress = nullptr);

} // namespace kvLieferBriefe
