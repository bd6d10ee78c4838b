#pragma once
// Conversions between the coded values of the database and the codes of the ADIS items, both ways.
// A database field is passed as its value (std::nullopt for NULL); an import conversion writes
// through a pointer, and a null pointer stands for a field the data set does not have.
#include "interchange/hvs_AdisCustomObjects.h"
#include "interchange/hvs_AdisStream.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

class TField;
namespace kv::fb {
class Transaction;
}

namespace kvAdis {

using FieldValue = std::optional<qint64>;
using ExportItem = hvs_AdisCustomObjects::ThvsAdisItem;
using ImportItem = hvs_AdisStream::ThvsAdisItem;

// Inhibitor code by database value 0..3.
inline constexpr std::array<int, 4> kHemmCodes = {1, 2, 4, 0};

// Names of the import review, by index.
const std::array<QString, 5> &AktionNamen();
const std::array<QString, 3> &StatusNamen();

// Database to ADIS: nothing happens for a missing item, a NULL field or an unknown value.
void HemmToAdis(FieldValue hemm, ExportItem *item);
void HemmCombinedToAdis(FieldValue hemm, FieldValue hemmD, ExportItem *item);
void KlasseToAdis(FieldValue klasse, ExportItem *item);
void StufeToAdis(FieldValue stufe, ExportItem *item);
void BezKlasseToAdis(FieldValue bezKlasse, FieldValue gtKlasse, ExportItem *item);
void BoolToAdis(FieldValue wert, ExportItem *item);

// ADIS to database: the field becomes NULL first; false for a code that is not known, true
// otherwise (also for an item without value, and without doing anything for a missing field or
// item).
bool HemmFromAdis(FieldValue *hemm, const ImportItem *item);
bool KlasseFromAdis(FieldValue *klasse, const ImportItem *item);
bool StufeFromAdis(FieldValue *stufe, const ImportItem *item);
bool BezKlasseFromAdis(FieldValue *bezKlasse, FieldValue gtKlasse, const ImportItem *item);
bool BoolFromAdis(FieldValue *wert, const ImportItem *item);

// The same on dataset fields of the export's and the import's rows; a null pointer is a field
// the data set does not have.
void HemmToAdis(const TField *hemm, ExportItem *item);
void HemmCombinedToAdis(const TField *hemm, const TField *hemmD, ExportItem *item);
void KlasseToAdis(const TField *klasse, ExportItem *item);
void StufeToAdis(const TField *stufe, ExportItem *item);
void BezKlasseToAdis(const TField *bezKlasse, const TField *gtKlasse, ExportItem *item);
void BoolToAdis(const TField *wert, ExportItem *item);
bool HemmFromAdis(TField *hemm, const ImportItem *item);
bool KlasseFromAdis(TField *klasse, const ImportItem *item);
bool StufeFromAdis(TField *stufe, const ImportItem *item);
bool BezKlasseFromAdis(TField *bezKlasse, const TField *gtKlasse, const ImportItem *item);
bool BoolFromAdis(TField *wert, const ImportItem *item);

// The mean mode set for the laboratory's federal state for a kind of mean (1 fat, 2 protein):
// 1 or 2, else 0. Starts the transaction when it is inactive.
int LabMeanMode(kv::fb::Transaction &tr, int art);

// Title of the two result entities shown by the import, else empty.
QString EntityTitle(qint32 nummer);

// How a sample-value kind's value stands in its item: a decimal, a whole number, a decimal read
// back negated when positive (the freezing point), or an inhibitor code.
enum class TWertArt { Currency, Integer, Negated, Hemm };

// One sample-value kind in the result items (884412): its item, its column in the result rows
// and in the import's review table, and how its value is written and read.
struct TArtItem {
    int Art;
    qint32 Item;
    const char *Feld;
    TWertArt Wert;
};

// Every kind the results carry, by kind: what the export writes, the import reads back.
const std::vector<TArtItem> &ArtItems();
const TArtItem *ArtItemOfItem(qint32 item);
const TArtItem *ArtItemOfArt(int art);
// The highest kind of the table (sizes the per-kind arrays).
inline constexpr int kMaxArt = 30;

} // namespace kvAdis
