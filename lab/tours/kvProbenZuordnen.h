#pragma once
// Joining tour samples and laboratory-batch samples by hand, without windows: the one-pair
// choice (a partner among the unpaired samples of a batch or tour) and the whole-list
// assignment by barcode with its partner states. Everything runs in the caller's transaction;
// nothing here commits.
#include <QString>

class TDataSet;
namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

namespace kvProbenZuordnen {

// ---- the one-pair choice

// The samples offered: those of the batch (laboratory mode) or tour without partner and without
// barcode, in list order.
QString ChooserListSQL(bool laborMode, int listId);

// The kinds the tour sample already carries from other laboratory data that the batch sample
// would bring again (short texts joined by ", "); empty when none.
QString DoubleKinds(kv::fb::Database &db, kv::fb::Transaction &tr, int probe, int batchProbe);
// "Die Tourenprobe hat schon Analysewerte dieser Analysearten: <kinds>"
QString DoubleKindsText(const QString &kinds);

// Joins the given sample with the chosen one: laboratory mode gives the tour sample `sampleId`
// the batch sample `chosenId`, tour mode gives the batch sample `sampleId` the tour sample
// `chosenId`. The barcode passes to the partner that has none; the values are moved. Refused
// (input error naming the kinds) when the tour sample would carry two values of one kind.
void Choose(kv::fb::Database &db, kv::fb::Transaction &tr, int sampleId, int chosenId, bool laborMode, int job);

// ---- the whole-list assignment

enum TZStatus { zsNichtVorhanden = 0, zsZuordnen = 1, zsZugeordnet = 2, zsAndere = 3 };
// "Barcode nicht vorhanden", "zuordnen", "Labordatei zugeordnet", "anderen Labordaten zugeordnet".
QString ZStatusText(int status);

// The rows listed: the samples of the tour (tour mode) or batch not yet taken into a result.
QString AssignListSQL(bool twMode, int tour, int batchLab);

// Looks up every row's partner by barcode on the other side (tour mode: batch samples of
// batchLab; laboratory mode: tour samples of tour) and sets Z_PROBE, Z_BARCODE_ID, Z_BARCODE,
// Z_PNR, Z_Status and, for state 1, Z_Aktiv = 1. Rows without barcode keep no state. In
// laboratory mode a row takes over its partner's supplier, sampling, state, marks and quantity.
void FindPartners(kv::fb::Database &db, kv::fb::Transaction &tr, TDataSet &rows, bool twMode, int tour, int batchLab,
                  qint64 batchAArt);

// Ticks (on) or unticks every row in state 1; other rows keep their tick. The rows changed.
int SetAllActive(TDataSet &rows, bool on);
int CountActive(TDataSet &rows);

// Joins every ticked row with its partner, in list order; the rows joined. Refused (input error
// naming the kinds, nothing joined) when a tour sample would carry two values of one kind.
int Assign(kv::fb::Database &db, kv::fb::Transaction &tr, TDataSet &rows, bool twMode, int job);

} // namespace kvProbenZuordnen
