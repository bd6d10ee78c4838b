#pragma once
// Conversions between the coded values of the database and the codes of the ADIS items, both ways.
// A database field is passed as its value (std::nullopt for NULL); an import conversion writes
// through a pointer, and a null pointer stands for a field the data set does not have.
#include "interchange/hvs_AdisCustomObjects.h"
#include "interchange/hvs_AdisStream.h"

#include <QString>
#include <array>
#include <optional>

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

// Title of the two result entities shown by the import, else empty.
QString EntityTitle(qint32 nummer);

} // namespace kvAdis
