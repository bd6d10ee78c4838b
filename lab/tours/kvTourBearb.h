#pragma once
// The rules of the tour editor that need no window: the header's sampling days and clearing the
// laboratory data of a row (the row rules, filter tabs and unbinding a sample are dm_Probe's).
#include "lab/samples/kvBKZ.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TDataSet;

namespace kvTourBearb {

// The processing-mark record the mark dialog shows and returns.
using TAWertKZRec = ::TAWertKZRec;
// Clears every analysis value with its marks, batch samples and pre-sample values, the kinds and
// the laboratory file of the current row (edit state).
void ClearLaborwerte(TDataSet &row);

} // namespace kvTourBearb
