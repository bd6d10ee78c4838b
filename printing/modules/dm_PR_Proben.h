#pragma once
// The sample print module: a tour or a laboratory file with its samples, their values, the values
// of their pre-samples and the deviation marks, shown on the screen (preview or layout editor).
#include "lab/samples/dm_Probe.h"
#include "platform/data/kv_memdata.h"
#include "printing/modules/dm_PR_Base.h"

#include <QStringList>
#include <memory>
#include <optional>

class TdmPR_Proben : public TdmPR_Base {
public:
    TdmPR_Proben();
    ~TdmPR_Proben() override;

    ThvsFIBQuery &qTour, &qLabBatch, &qProbenDB;
    // The samples with their calculated fields (one memory row per row of the select).
    TMemData qProben;
    ThvsPrint prTour, prLabBatch;

    void SetLayout(ThvsPrint &layout, bool allowDesign, quint8 ausgabe);
    void SetParameter(int id, int filter, int listeID, bool fullView, kv::fb::Transaction *transaction,
                      const std::optional<QStringList> &ids);
    bool DoPrint();
    TdmProbe &Probe();
    bool VorprobeColumns() const { return vorprobe_; }
    bool LaktoseFlag() const { return laktose_; }

private:
    void fillProben();
    std::unique_ptr<TdmProbe> probe_;
    int filter_ = 0;
    bool vorprobe_ = true;
    bool laktose_ = true;
    std::optional<QStringList> ids_;
};

namespace dm_PR_Proben {
// The pre-sample value fields and deviation marks of the sample rows.
const QStringList &VorprobeFields();
// "where ..." of the sample filter (1 multiple samples, 2 faulty samples); empty for all.
QString FilterClause(int filter);
void PrintTour(int tourID, int filter, int listeID, quint8 ausgabe, kv::fb::Transaction *transaction, bool allowDesign);
void EditTourLayout(int listeID);
void PrintLabBatch(int batchID, int filter, int listeID, quint8 ausgabe, kv::fb::Transaction *transaction,
                   const std::optional<QStringList> &ids, bool fullView, bool allowDesign);
void EditLabBatchLayout(int listeID);
} // namespace dm_PR_Proben
