#pragma once
// The statistics print module: the quality statistics of a dairy or information recipient over a
// range of months (means and shares computed from the sums and counts the database delivers)
// and the best list.
#include "platform/data/kv_memdata.h"
#include "printing/modules/dm_PR_Base.h"

#include <QDate>

class TdmPR_Statistik : public TdmPR_Base {
public:
    TdmPR_Statistik();

    ThvsFIBQuery &qAdresse, &qStatistikDB, &qDLG;
    // The statistics row with its calculated means and shares.
    TMemData qStatistik;
    ThvsPrint prStatistik, prDLG;

    void Prepare(const TPrParameter &param, ThvsPrint &layout, TDataSet *emptyCheck);
    void SetParameter(int address, int listeID, const QDate &von, const QDate &bis, bool isSupplier);

private:
    void fillStatistik();
    int address_ = -1;
    bool isSupplier_ = false;
    QDate von_, bis_;
};

namespace dm_PR_Statistik {
// "", "_MLP", "_OHNEMLP"
extern const char *const GroupSuffixes[3];
// The calculated fields of the statistics row (upper case), integers first flagged.
QStringList CalculatedFields(bool integers);
// Means of one supplier group on the current row (which is in edit state).
void MeanFields(TDataSet &ds, const QString &suffix);
// Shares in percent of one group; a share whose total is 0 stays empty, and so does the rest of the set.
void ShareFields(TDataSet &ds, const QString &suffix);
// Adds the remainder to 100 to the first largest share of the set; empty shares take no part.
void CorrectShares(TDataSet &ds, const QStringList &fields);
void PrintStatistik(const TPrParameter &param);
void PrintDLG(const TPrParameter &param);
void RegisterPrintRoutines();
} // namespace dm_PR_Statistik
