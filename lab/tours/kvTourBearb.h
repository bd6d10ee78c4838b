#pragma once
// The rules of the tour editor that need no window: the footer means kept as integer sums, the
// rules a sample row passes when it is posted, the sample filter tabs, processing marks,
// inhibitor results and unbinding the laboratory data of a row.
#include "lab/samples/kvBKZ.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TDataSet;
class TdmProbe;
namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

namespace kvTourBearb {

// The kinds with a footer mean: 1 to 19, 21, 23 and 20.
const QList<int> &SumKinds();

// Count and sum x 10000 of the values and of the pre-sample values of each summed kind.
class TTourSums {
public:
    void Clear();
    // Adds (sign 1) or subtracts (sign -1) the current row of the dataset; the milk quantity
    // only with withMMenge.
    void AddRow(const TDataSet &row, int sign, bool withMMenge);
    qint64 Count(int kind, bool pre) const;
    qint64 Sum(int kind, bool pre) const;
    // sum / count rounded, in the kind's display format; empty while the count is 0.
    QString MeanText(int kind, bool pre) const;

private:
    qint64 count_[2][32] = {};
    qint64 sum_[2][32] = {};
};

// "dd.mm.yy" of the first sampling day, or "first - last" when the days differ; empty without.
QString PDatumText(const QVariant &first, const QVariant &last);

// Filter tabs: 0 all rows, 1 multiple samples (MPROBE above 0), 2 faulty rows (FEHLER above 1,
// unknown supplier or duplicate barcode).
bool FilterAccepts(int tab, const TDataSet &row);

// What a posted row gets (the row is in edit or insert state).
struct TRowContext {
    TdmProbe *Probe = nullptr;
    int Molkerei = 0;       // the tour's dairy
    bool TourModus = true;
    bool Laden = false;     // the tour is being loaded
    int TourStatus = 0;     // TOUR_S of the header
};
// Returns true when the foreign-water calculation changed the row.
bool ApplyRowRules(TDataSet &row, const TRowContext &ctx);

// The processing-mark record the mark dialog shows and returns.
using TAWertKZRec = ::TAWertKZRec;
// The value fields a grid column stands for ("LAKT_FFT" is LAKT or FFT by laktose).
QString ValueFieldOfColumn(const QString &columnField, bool laktose);
// Sets the mark on the current row (edit state): a whole sample gets P_BKZ/P_BGR and each of
// the value fields that holds a value; else only the focused value field.
void SetMark(TDataSet &row, const TAWertKZRec &rec, const QStringList &valueFields, const QString &focusedField);
// Inhibitor result v (0 to 3) with mark 2 and reason 1 (edit state).
void SetHemmstoff(TDataSet &row, int v);
// Clears every analysis value with its marks, batch samples and pre-sample values, the kinds and
// the laboratory file of the current row (edit state).
void ClearLaborwerte(TDataSet &row);
// The stored values of the sample lose their sample.
void UnbindSample(kv::fb::Database &db, kv::fb::Transaction &tr, int probe);

} // namespace kvTourBearb
