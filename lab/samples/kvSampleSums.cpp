/*
 * Keeps running counts and sums per kind, from which the footer means are made without rereading
 * the rows. AddRow feeds the two tables, index 0 for values and 1 for pre-sample values, and
 * MeanText divides them in whole ten-thousandths, turning to double only for the final text.
 */
#include "lab/samples/kvSampleSums.h"

#include "database/product/kvConstPWert.h"
#include "platform/core/kv_fixed.h"
#include "platform/core/kv_format.h"
#include "platform/data/kv_dataset.h"

namespace kvSampleSums {

const QList<int> &SumKinds()
{
    static const QList<int> kinds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 23, 20};
    return kinds;
}

QString MeanText(int kind, qint64 count, qint64 sum)
{
    if (count <= 0 || kind <= 0)
        return {};
    const bool negative = sum < 0;
    const qint64 a = negative ? -sum : sum;
    qint64 q = a / count;
    // Compares twice the remainder with the count to find halves without fractions: sum 5 over 2
    // gives 2, sum 7 over 2 gives 4.
    const qint64 r2 = (a % count) * 2;
    if (r2 > count || (r2 == count && (q & 1)))
        ++q;
    qint64 mean = negative ? -q : q;
    // the display format's own rounding, done on the integer
    const int decimals = kvConstPWert::Decimals(kind);
    qint64 scale = 1;
    for (int i = decimals; i < 4; ++i)
        scale *= 10;
    // With 2 decimals scale is 100, so a mean of 12350 becomes 12400; here halves go away from
    // zero.
    if (scale > 1)
        mean = mean >= 0 ? (mean + scale / 2) / scale * scale : -((-mean + scale / 2) / scale * scale);
    return kv::FormatFloat(kvConstPWert::PWertFormat(kind, false), double(mean) / 10000.0);
}

} // namespace kvSampleSums

void TkvSampleSums::Clear()
{
    *this = TkvSampleSums();
}

void TkvSampleSums::AddRow(const TDataSet &row, int sign, int parts)
{
    for (int kind : kvSampleSums::SumKinds()) {
        const QString name = kvConstPWert::PWertName(kind);
        for (int pre = 0; pre < 2; ++pre) {
            const int part = kind == 23 ? (pre ? PreMilkQuantity : MilkQuantity) : (pre ? PreValues : Values);
            if (!(parts & part))
                continue;
            const TField *f = row.FindField(pre ? QStringLiteral("V") + name : name);
            if (!f || f->IsNull())
                continue;
            const QVariant v = f->Value();
            const qint64 raw = v.userType() == qMetaTypeId<kv::Fixed4>() ? v.value<kv::Fixed4>().raw() : kv::Fixed4::fromDouble(v.toDouble()).raw();
            // A row must be taken out with the values it was added with, before an edit changes
            // them, or count and sum drift.
            count_[pre][kind] += sign;
            sum_[pre][kind] += sign * raw;
        }
    }
}

qint64 TkvSampleSums::Count(int kind, bool pre) const
{
    return kind >= 0 && kind < 32 ? count_[pre ? 1 : 0][kind] : 0;
}

qint64 TkvSampleSums::Sum(int kind, bool pre) const
{
    return kind >= 0 && kind < 32 ? sum_[pre ? 1 : 0][kind] : 0;
}

QString TkvSampleSums::MeanText(int kind, bool pre) const
{
    return kvSampleSums::MeanText(kind, Count(kind, pre), Sum(kind, pre));
}
