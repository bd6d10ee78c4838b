#pragma once
// The small routines that the forms and data modules of the desktop program share: short
// statements, field helpers of the editing forms, number and date texts of the tanker and
// analyser files, the output folders kept in the settings file, the folders of the outside
// programs, rounding of sample values, comparisons by operator key, jobs, barcodes and the
// address blocks of letters.
//
// Transaction rule: a routine that runs a statement starts the transaction when it is inactive
// and leaves it active, also when the statement fails; the caller commits or rolls back.
// Every value reaches the statements as a parameter.
#include "database/data/hvs_FIBTools.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_fixed.h"

#include <QList>
#include <QString>
#include <QStringList>

class ThvsIniFile;

namespace kvTools {

using hvs_FIBTools::TParamValues;
using hvs_FIBTools::TStringItems;
using kv::fb::Transaction;

// ---- statements -----------------------------------------------------------------------------
void ExecSQL(Transaction &tr, const QString &sql, const TParamValues &params = {});
// First column of the first row, or the default when it is NULL or there is no row.
double QueryFloat(Transaction &tr, const QString &sql, double def, const TParamValues &params = {});
// Every row: the columns but the key column joined with " - ", the key as object.
void FillJoinedList(Transaction &tr, TStringItems &list, const QString &sql, const QString &keyColumn,
                    const TParamValues &params = {});
// A print job (with the list) or a processing job of the user's job; the new ID, 0 when none.
int AppendJob(Transaction &tr, int job, bool print, kv::TDateTime stamp, int list);
// The barcode's ID, or -1 after a message (below).
int FindBarcode(Transaction &tr, const QString &text, int job, bool mayAppend);
// Address lines of a dairy (kind 0), supplier membership (1) or information recipient (2);
// another kind empties the list.
void LoadAdressBlock(Transaction &tr, int id, int kind, QStringList &lines);
void LoadLaborAdressBlock(Transaction &tr, int laborId, QStringList &lines);

// ---- fields of the editing forms ------------------------------------------------------------
// False when a zero date was cleared; a date before 2011 or after today focuses the field and
// raises.
bool CheckDateFields(TDataSet &ds);
// Posts an editing dataset; a failure puts its master into edit and passes on.
void PostDetail(TDataSet &ds);
void ScaleFloatField(TField &field, int decimals, bool negate);
// Typed text of a value field: empty clears; with "," as typed; else a whole number divided by
// 10^decimals (385 with 2 decimals is 3.85). With negate a positive value is negated.
void SetFloatFieldText(TField *field, const QString &text, int decimals, bool negate);
void CopyFieldValue(TField *target, const TField *source);
void CopyRecord(TDataSet &target, const TDataSet &source, const QStringList &except = {});
void ClearFields(const QList<TField *> &fields);
void ClearFieldsExcept(TDataSet &ds, const QList<TField *> &fields);
bool AllNull(const QList<TField *> &fields);
void CheckRequiredText(const QList<TField *> &fields);
void SetPositiveNumberText(TField &field, const QString &text);
bool TextToListField(TField &field, const TStringItems &list, const QString &text, bool clear);
bool TextToListFieldOrError(TField &field, const TStringItems &list, const QString &text, bool clear,
                            const QString &message = QStringLiteral("wurde nicht gefunden!"));
void ListFieldToText(const TField &field, const TStringItems &list, QString &text, bool raw);
void MarkerText(const TField &field, QString &text, bool show);
bool FieldIsEmail(const TField &field);
bool FieldHasText(const TField &field);
bool IsEmail(const QString &text);
bool HasText(const QString &text);
// Foreign water from the freezing point against the reference; True when the target's text changed.
bool CalcFremdwasser(const TField &gefrierpunkt, TField &target, kv::Fixed4 reference);

// ---- texts and numbers ----------------------------------------------------------------------
QString ExeDir();
// 1: the empty password's hash; 2: 5 characters or fewer; else 0.
int CheckPasswordText(const QString &text);
QString DotDecimal(const QString &text);
// Only numeric and date fields: "null" or the value as an SQL literal (EDatabaseError otherwise,
// since a text would land unquoted in the statement).
QString FieldToSQL(const TField &field);
QString NullIfAssignment(const TField &field, const TField &first, const TField &second);
QString NummerText(int number, int kind);
int MaxNummer(int kind);
QString AdressTypText(int typ);
bool AllDigits(const QString &text);
int LaktFFTArt(bool laktose);
QString LaktFFTCaption(bool laktose);
QString LaktFFTName(bool laktose);
QString MeanText(int count, kv::Fixed4 sum);
QString JaNeinText(bool value);

// ---- dates ----------------------------------------------------------------------------------
QString DateTimeToSQL(kv::TDateTime value);
QString DateTimeToSQLFull(kv::TDateTime value);
QString DateToDDMMYY(const QVariant &date);
QString DateRangeText(const TField &first, const TField &second);
// "today" is a parameter of the tests; the program passes the current date.
QString CompleteMonthInput(const QString &text, const QDate &today = QDate::currentDate());
// ddmmyy or ddmmyyyy, dots ignored; two-digit years 80 to 99 are 1980 to 1999, below 80 2000 on.
kv::TDateTime ParseDDMMYY(const QString &text);
kv::TDateTime ParseHHNN(const QString &text);
// Every import takes a date of a sample, examination or rating only from 2011 up to tomorrow
// (a device's clock may run a day ahead); anything else is a misread or mistyped file. "today" is a
// parameter of the tests.
bool ImportDateAllowed(kv::TDateTime date, const QDate &today = QDate::currentDate());

// ---- folders --------------------------------------------------------------------------------
struct TVerzeichnisKey {
    QString Section;
    QString Key;
};
TVerzeichnisKey VerzeichnisKey(int kind);
// The folder kind of a settings key (-1 when none).
int VerzeichnisKind(const QString &key);
// The settings file the folder routines use (the program's by default; tests set their own).
ThvsIniFile &Settings();
void SetSettings(ThvsIniFile *ini);
// The stored folder, else the kind's standard folder (made then, inside the subfolder when given).
QString GetVerzeichnis(int variant, int kind, const QString &subfolder = QString());
// The folder a kind has when none is stored: its own one in the program's data folder (a variant
// above 1 its own too); empty for the DAVID and Ghostscript kinds (11, 12).
QString StandardVerzeichnis(int variant, int kind);
// The backups' folder when none is stored ("Datensicherung" in the program's data folder).
QString DatensicherungStandard();
// The setting when stored, else the standard folder, which is made (nothing for an empty one).
QString ReadFolderSetting(ThvsIniFile &ini, const QString &section, const QString &key, const QString &standard);
void SetVerzeichnis(int variant, int kind, const QString &folder);
bool CheckVerzeichnis(const QString &folder, const QString &label);
QString AppDataDir();
QString FaxVerzeichnis(bool landscape);
QString DavidVerzeichnis(int subfolder, bool keepDelimiter);
bool CheckDavidVerzeichnis(const QString &folder);
// The fax pages are made by Ghostscript: the folder must hold "gs" (empty: the system's gs).
bool CheckIrfanViewVerzeichnis(const QString &folder);
// The Ghostscript program to run: "gs" in the folder when given, else from the search path.
QString GhostscriptProgram(const QString &folder);

// ---- sample values --------------------------------------------------------------------------
int Nachkommastellen(int kind);
kv::Fixed4 RoundFixed(int decimals, kv::Fixed4 value);
kv::Fixed4 RoundPWert(int kind, kv::Fixed4 value);
bool Vergleich(int op, kv::Fixed4 limit, kv::Fixed4 value);

} // namespace kvTools
