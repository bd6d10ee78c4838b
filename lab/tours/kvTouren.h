#pragma once
// The tour work without windows: which tours the list shows (tabs and the additional filter),
// deleting tours or a tanker file, the checks and writes of the tour editor (status, date of the
// whole tour), the barcode search and the clean-up of old tours and laboratory files.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TDataSet;

namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

namespace kvTouren {

// The picture of a tour list row's state (fields TOUR_S, PROBEN_TW, PROBEN_TW_AWERTE): 0 new,
// 1 values missing, 2 all values, 3 finished, 4 processed; -1 for a row without tour.
int TourStatusImage(const TDataSet &row);
// The pictures of the tour states and of the laboratory-file states as words.
const QStringList &TourStatusTexts();
const QStringList &LabBatchStatusTexts();
// The word of a picture; empty out of range.
QString StatusText(const QStringList &texts, int picture);
// The texts of the columns the tour list and the laboratory-file list share: dairy number,
// sampling period, samples with values, analysis kinds, the laboratory file's state and the
// tour's state (in the column `tourStatus`).
void SetListTexts(TDataSet &list, const QString &tourStatus);

// The additional filter of the tour list (TRecTourfilter).
struct TRecTourfilter {
    bool Aktiv = false;
    int Molkerei = 0;      // 0: any
    QString BatchTW;       // upper-cased beginning of the tanker file name; empty: any
    int TourNr = 0;        // 0: any
    QDate PDatum;          // invalid: any
};

// One row of the tour list as the filters see it.
struct TTourRow {
    int TWagen = 0;
    int Molkerei = 0;
    QString BatchTW;
    int TourNr = 0;
    qint64 TourAArt = 0, AArt = 0;
    QDate VPDatum, BPDatum; // first and last sampling day
};

// Tabs "Alle", "Inh.", "Keime", "ohne Laborwerte", "ohne Tankwagendatei", "ohne Molkerei-Nr.".
bool TabAccepts(int tab, const TTourRow &row);
bool FilterAccepts(const TRecTourfilter &filter, const TTourRow &row);
bool RowAccepted(int tab, const TRecTourfilter &filter, const TTourRow &row);

// Deletes the tours (below status 3) or the tanker file's tours (below status 2) that are not
// locked and have no sample with an examination result; the others stay. Returns the number
// deleted. Runs in the caller's transaction.
int DeleteTours(kv::fb::Database &db, kv::fb::Transaction &tr, const QList<int> &tours);
int DeleteTankerFile(kv::fb::Database &db, kv::fb::Transaction &tr, int twagen);

// True when the tour can still be edited (below status 3, not locked).
bool TourEditable(kv::fb::Database &db, kv::fb::Transaction &tr, int tour);
QString NotEditableText(const QString &tourNr);

// Writes the tour's status and job, only while the tour is below 3 and unlocked: a tour taken
// over meanwhile raises the not-editable text (the caller rolls back).
void WriteTourStatus(kv::fb::Database &db, kv::fb::Transaction &tr, int tour, int status, int job);

// New sampling day of every sample of the tour, each keeping its time of day. Refused (input
// error) after the examination day or more than diffProbenahme days before it; nothing happens
// when the day equals both the first and the last sampling day. Returns whether it wrote.
bool RedateTour(kv::fb::Database &db, kv::fb::Transaction &tr, int tour, const QDate &day, int diffProbenahme);
// No sample of the tour has an examination result (deleting, cancelling and re-dating allowed).
bool TourLoeschbar(kv::fb::Database &db, kv::fb::Transaction &tr, int tour);

// ---- barcode search
// "123" -> "00000123"; empty stays empty.
QString PadBarcode(const QString &text);
struct TBarcodePreset {
    int BarcodeId = 0;
    QString Barcode;
    QDate Von, Bis;
};
// kind 1 tour sample, 2 batch sample (dated by its examination day), 3 examination result.
TBarcodePreset PresetBarcode(kv::fb::Database &db, kv::fb::Transaction &tr, int id, int kind);
// Laboratory settings the search reads: DIFF_PROBENAHME (5 when NULL or 0), BARCODE_KTAGE.
void ReadBarcodeSettings(kv::fb::Database &db, kv::fb::Transaction &tr, int &diffProbenahme, int &kTage);
TBarcodePreset PresetRange(const QDate &date, bool examinationDate, int diffProbenahme, int kTage);

// ---- clean-up of old tours and laboratory files
constexpr int MinBereinigenTage = 14;
// "Anz. Tage Tour-und Labordaten bereinigen muss >= %d Tage sein!" formatted with the limit.
QString BereinigenTageText(int limit);
struct TBereinigenResult {
    int TourEnde = 0, TourDel = 0, LabEnde = 0, LabDel = 0;
};
// scope 1 tours, 2 laboratory files, 3 both; only what lies strictly before the cut-off day.
// Runs in the caller's transaction; the caller commits or rolls back.
TBereinigenResult Bereinigen(kv::fb::Database &db, kv::fb::Transaction &tr, const QDate &cutoff, int scope, int job);

} // namespace kvTouren
