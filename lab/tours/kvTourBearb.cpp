/*
 * Empties the laboratory part of one row. The field names are built from the analysis-kind table,
 * and the fields the dataset has are set to NULL. Names it lacks are skipped, so datasets with
 * different columns can use the same routine. Values change only in the current record; nothing is
 * posted here.
 */
#include "lab/tours/kvTourBearb.h"

#include "database/product/kvConstPWert.h"
#include "platform/core/kv_fixed.h"
#include "platform/core/kv_format.h"
#include "platform/data/kv_dataset.h"

namespace kvTourBearb {

namespace {

TField *fieldOf(const TDataSet &ds, const QString &name)
{
    return name.isEmpty() ? nullptr : ds.FindField(name);
}

void setIfField(TDataSet &ds, const QString &name, const QVariant &v)
{
    if (TField *f = fieldOf(ds, name))
        f->SetValue(v);
}

} // namespace

void ClearLaborwerte(TDataSet &row)
{
    for (int kind = 1; kind <= kvConstPWert::KindCount; ++kind) {
        if (kvConstPWert::Kinds[kind - 1].Level != 3)
            continue;
        const QString name = kvConstPWert::PWertName(kind);
        if (name.isEmpty())
            continue;
        QStringList names = {name, name + QStringLiteral("_BKZ"), name + QStringLiteral("_BGR"), name + QStringLiteral("_BP"),
                             QStringLiteral("V") + name};
        // Kind 7 has two further V fields, numbered 1 and 2, beside the plain one.
        if (kind == 7)
            names << QStringLiteral("V") + name + QLatin1Char('1') << QStringLiteral("V") + name + QLatin1Char('2');
        for (const QString &n : names)
            setIfField(row, n, QVariant());
    }
    // The kinds become 0, not NULL like the fields below.
    setIfField(row, QStringLiteral("AART"), 0);
    for (const char *n : {"UDATUM", "BATCHLAB", "BATCH_LABOR", "BATCHPROBE", "PNR_LAB"})
        setIfField(row, QString::fromLatin1(n), QVariant());
}

} // namespace kvTourBearb
