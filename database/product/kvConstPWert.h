#pragma once
// The 30 sample-value kinds (analysis kinds and sample data): texts "short|long", the column name
// under which a kind stands in result and import tables, and the flags the reorganisation writes.
#include <QString>
#include <initializer_list>

class TDataSet;
class TField;

namespace kvConstPWert {

struct TSchlPWertRec {
    const char *Text;      // UTF-8, "short|long"
    const char *FieldName; // empty for kinds without a column
    int Scan;              // 0 not in analyser files, 1 fixed item of a record, 2 analysis value
    int NoAArt, NoSKlasse, NoMittelwert; // negated flags
    int Status;            // 0 and 2 active
    int Level;             // 3 analysis value, 2 milk quantity, 0 other sample data
    int Decimals;
    int ScanCode;          // default analyser code, 0 when none
};

constexpr int KindCount = 30;
extern const TSchlPWertRec Kinds[KindCount]; // kind n at index n-1

// Short sign or long text; empty outside 1 to 30.
QString PWertText(int kind, bool shortText);
QString PWertName(int kind);
// The first kind whose field name equals the upper-cased name; 0 when none, or when minLevel
// is not -1 and the kind's level is below it.
int PWertByName(const QString &fieldName, int minLevel);
int Decimals(int kind);
// The unit a value of the kind is counted in ("Tsd./ml" for cell and germ counts); empty when none.
QString Einheit(int kind);
// "#,##0" with one "0" per decimal after "."; for editing without "#" and ",".
QString PWertFormat(int kind, bool edit);
QString MaskText(qint64 mask);
bool MaskContains(qint64 mask, std::initializer_list<int> kinds);
bool MasksOverlap(qint64 a, qint64 b);
int ValidPWert(int value);
int DefaultScanCode(int kind);
// The kinds whose results the due-letter query compares with a warning-letter limit (cells,
// germs, freezing point, inhibitor); a setting of any other kind never gives a letter.
constexpr int WarnLetterKinds[] = {5, 6, 8, 9};
bool GivesWarnLetter(int kind);

// The kind a dataset field stands for, by its name (PWertByName).
int PWertByField(const TField &field, int minLevel);
// The dataset's field named prefix + the kind's field name; null when it has none.
TField *FindPWertField(const TDataSet &dataSet, int kind, const QString &prefix = QString());
// Display and edit format of the kind on a numeric field; other fields are left alone.
void SetFieldFormat(TField &field, int kind);
void SetPWertFieldFormat(const TDataSet &dataSet, int kind, const QString &prefix = QString());

} // namespace kvConstPWert
