#pragma once
// Bodies of the laboratory procedures: tours and batches, barcodes and values, sample views,
// results and sample means, ratings, letters, interchange and statistics. Each Fill... sets the
// full text of its procedures in a schema definition that already declares them.
#include "database/product/kvSchema.h"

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

// A condition for lists that holds when the lock column col is free: empty, or held by a
// connection that has gone without its disconnect trigger running (a killed embedded client).
// It reads the transaction's monitoring snapshot, so a lock of a connection newer than that
// snapshot shows as free in a list; taking the lock checks again on a fresh snapshot.
// Other users' attachments are visible in the monitoring tables only to the administrator, the
// database owner and their role, so a missing attachment proves nothing for other users.
QString LockFree(const QString &col);
// 1 when the connection's user sees every attachment, else 0 (an expression).
QString SeesAllAttachments();

// A value column group of the wide views: the value column G with G_BKZ and G_BGR, filled from
// the values of analysis kind `kind`.
struct ValueGroup {
    const char *name;
    int kind;
    const char *type;
};
// The groups of the result views, in column order (without LAKT_ART, which stands between FFT
// and LAKT_FFT): FETT, EIW, LAKT, FFT, LAKT_FFT, ZELLEN, KEIME, GPKT, HEMM, HEMM_D, HARN, BS, STK,
// PH, CLOST, COLI, FFS, CASEIN, ZS, IBC. LAKT_FFT has kind 0 and is filled by the caller's rule.
extern const ValueGroup ResultGroups[];
extern const int ResultGroupCount;

// "G type, G_BKZ SMALLINT, G_BGR SMALLINT" for each group; LAKT_ART SMALLINT before LAKT_FFT.
QString ResultColumns();
// "G = null; G_BKZ = null; G_BGR = null;" for each group.
QString ClearGroups(const ValueGroup *groups, int count);
// "if (kindVar = k) then begin G = w; G_BKZ = b; G_BGR = g; end else ..." for the groups with a kind.
QString AssignGroups(const ValueGroup *groups, int count, const char *kindVar, const char *w, const char *b,
                     const char *g);
// The result columns of the views over results in their order, each prefixed by prefix
// ("" for the output list, ":" for an into list).
QString ResultColumnNames(const QString &prefix);

} // namespace kvProc_Lab
