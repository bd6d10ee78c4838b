#pragma once
// The rules of the laboratory-batch editor that need no window (the row rules are dm_Probe's):
// writing a batch with its state (separating the samples without tour, the batches joined by
// multiple analyses), the examination date of the whole batch, closing, deleting and separating
// a row from its tour sample.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TDataSet;
namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

namespace kvLaborwerte {

// The state a batch save writes.
struct TWriteBatch {
    int BatchId = 0;
    int TargetStatus = 1;
    int Job = 0;
    bool SeparateNoTour = false; // "Batchproben trennen" answered Yes
    bool WriteRows = false;      // changed rows or rows the load rules changed
    bool LaborModus = false;
};
// Writes the rows without result, separates, and sets the state of the batch (with state 8 also
// of the batches joined by multiple analyses and their open, unlocked related batches). A batch
// taken over (locked or closed) meanwhile raises the "kann nicht mehr bearbeitet werden" input
// error. Returns the names of the related batches that got state 8 besides; no commit.
QStringList WriteBatch(kv::fb::Database &db, kv::fb::Transaction &tr, TDataSet &rows, const TWriteBatch &w);

QString NotEditableText(const QString &batchName);
// Sets the state of one batch when it is below 9 and unlocked; else the input error.
void WriteBatchStatus(kv::fb::Database &db, kv::fb::Transaction &tr, int batch, int status, int job);
// The examination date of the whole batch: the input errors of a day before the latest sampling
// day or beyond the allowed run time.
void CheckUDatum(const QDate &day, const QDate &maxPDatum, int diffProbenahme);
void WriteUDatum(kv::fb::Database &db, kv::fb::Transaction &tr, int batch, const QDate &day);
// Deletes a batch with its samples; one closed or locked by a takeover is refused (input error).
void DeleteBatch(kv::fb::Database &db, kv::fb::Transaction &tr, int batch);

// The fields a row loses with its tour sample.
const QStringList &TourTrennenFields();
// Clears them on the current row (edit state).
void ClearTourFields(TDataSet &row);

} // namespace kvLaborwerte
