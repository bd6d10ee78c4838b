#pragma once
// The dairy print module: lists whose level is a dairy or an information recipient (suppliers with
// ratings and notifications, results of a day or of a processing job, billing of the letter
// dispatch, cell/germ/freezing-point evaluations, protocols of imported additional analyses).
#include "printing/modules/dm_PR_Base.h"

#include <QDate>
#include <utility>
#include <vector>

class TdmPR_Molkerei : public TdmPR_Base {
public:
    TdmPR_Molkerei();
    ~TdmPR_Molkerei() override;

    ThvsFIBQuery &qAdresse, &qLieferant, &qBewPos, &qListe_Art, &qBLand_MW, &qUErg, &qUErg_EW, &qSelectLief,
        &qBriefe_Lief, &qBriefe_Sum, &qAnaLief, &qImpZuAnalyse, &qImpZuAnalyseEW;
    ThvsPrint prAdresse, prUErgebnis, prAbrechnung, prAnalayse, prImpZuAnalyse;

    void Prepare(const TPrParameter &param, ThvsPrint &layout, TDataSet *emptyCheck);
    void SetParameter(int address, int listeID, bool isSupplier, const QDate &monthDate);
    void SetAdresse(int address, bool isSupplier);
    void SetMonthVariables(const QDate &date);
    void SetJobID(int value) { jobId_ = value; }
    // The last finished tour or laboratory-file takeover of the list's key (keys 5, 8, 39, 40).
    void ResolveLastJob(TPrParameter &param);

    int Address() const { return address_; }
    int AddressType() const { return addressType_; }
    bool OrganisationRecipient() const { return orgRecipient_; }
    int JobID() const { return jobId_; }
    int CellLimit() const { return zzLimit_; }
    int GermLimit() const { return kzLimit_; }
    double FreezingLimit() const { return gpktLimit_; }
    // The highlighting rule of the evaluation lists (value above its limit; freezing point only with a limit).
    bool Highlighted(const TField *field) const;

private:
    void bindEvents();
    void bindKeyTexts();
    QString uergSelect();
    int address_ = -1;
    bool isSupplier_ = false;
    int addressType_ = 0;
    bool orgRecipient_ = false;
    QDate monthDate_;
    int jobId_ = 0;
    int zzLimit_ = 0, kzLimit_ = 0;
    double gpktLimit_ = 0;
};

namespace dm_PR_Molkerei {

// ---- built SQL (program integers only; every value a parameter) ----------------------------------
// Line 2 of the supplier list by key: notification, delivery exclusion, sample overview, rated.
QString LieferantCondition(int key, bool organisationRecipient);
// Key 12: the required sample counts of the laboratory's state as (kind, count) rows.
QString SampleCountCondition(const std::vector<std::pair<int, int>> &kindCounts);
// Key 41: the list's own conditions as (kind, operator, count) rows.
struct TListeArtRow {
    int Art = 0;
    int VBed = 0;
    int Anzahl = 0;
};
QString ListKindCondition(const std::vector<TListeArtRow> &rows);
QString LieferantSelect(int key, bool organisationRecipient, const QString &extraCondition);
QString BewPosSelect(int key);
// The statement of the results: a job's results (5, 8, 39, 40) or the results of a day.
QString UErgSelect(int key);
// The block yielding the result rows of the ids the select gives ("%s" in the loop).
QString UErgBlock(const QString &idSelect);

// German month names ("Januar"..), abbreviated ("Jan"..).
QString MonthName(int month);
QString ShortMonthName(int month);

// ---- entry routines ------------------------------------------------------------------------------
void PrintLieferanten(const TPrParameter &param);
void PrintUErgebnis(const TPrParameter &param);
void PrintUErgebnisJob(int listeID);
void PrintAbrechnung(const TPrParameter &param);
void PrintAnalyse(const TPrParameter &param);
void PrintZuAnalyseJob(int listeID);
// With a transaction every data set runs in it (the caller's uncommitted protocol rows print).
void PrintZuAnalyse(const TPrParameter &param, kv::fb::Transaction *transaction);

// The module as the list module's routines of its keys.
void RegisterPrintRoutines();

// Seen by tests: the module of the print running now (null between prints).
TdmPR_Molkerei *Current();

} // namespace dm_PR_Molkerei
