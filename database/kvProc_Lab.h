#pragma once
// Bodies of the laboratory procedures: tours and batches, barcodes and values, sample views,
// results and sample means, ratings, letters, interchange and statistics. Each Fill... sets the
// full text of its procedures in a schema definition that already declares them.
#include "database/kvSchema.h"

#include <QString>
#include <QStringList>

namespace kvProc_Lab {

void FillTours(THvsIBDef &def);
void FillBarcodes(THvsIBDef &def);
void FillSampleViews(THvsIBDef &def);
void FillResults(THvsIBDef &def);
void FillRatings(THvsIBDef &def);
void FillLetterSettings(THvsIBDef &def);
void FillLetters(THvsIBDef &def);
void FillInterchange(THvsIBDef &def);
void FillStatistics(THvsIBDef &def);

// All of the above, in creation order.
void FillAll(THvsIBDef &def);

// Sets a procedure's text written as one block (lines split at line breaks).
void SetText(THvsIBDef &def, const char *name, const QString &text);

// A condition for lists that holds when the lock column col is free: empty, or held by a
// connection that has gone without its disconnect trigger running (a killed embedded client).
// It reads the transaction's monitoring snapshot, so a lock of a connection newer than that
// snapshot shows as free in a list; taking the lock checks again on a fresh snapshot.
QString LockFree(const QString &col);

} // namespace kvProc_Lab
