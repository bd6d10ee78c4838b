#pragma once
// The footer means of the sample grids, kept as integer sums of ten-thousandths so that no binary
// fraction decides a rounding: the values and the pre-sample values of each summed kind.
#include <QList>
#include <QString>

class TDataSet;

namespace kvSampleSums {

// The kinds with a footer mean: 1 to 19, 21, 23 and 20.
const QList<int> &SumKinds();

// round(sum / count), halves to the even neighbour as the printed lists round, in the kind's
// display format; empty while the count is 0.
QString MeanText(int kind, qint64 count, qint64 sum);

} // namespace kvSampleSums

class TkvSampleSums {
public:
    // The parts of a row: the analysis values, the milk quantity (kind 23), each with its
    // pre-sample value.
    enum TPart { Values = 1, PreValues = 2, MilkQuantity = 4, PreMilkQuantity = 8, All = 15 };

    void Clear();
    // Adds (sign 1) or subtracts (sign -1) the parts of the current row of the dataset.
    void AddRow(const TDataSet &row, int sign, int parts = All);
    qint64 Count(int kind, bool pre) const;
    qint64 Sum(int kind, bool pre) const;
    QString MeanText(int kind, bool pre) const;

private:
    qint64 count_[2][32] = {};
    qint64 sum_[2][32] = {};
};
