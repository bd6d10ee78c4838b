#pragma once
// Processing marks ("Bearbeitungskennzeichen", group 1 of the key table) and reasons
// ("Bearbeitungsgrund", group 2) written into the flat sample rows of the editors: every value
// field <NAME> has its companions <NAME>_BKZ and <NAME>_BGR, the whole sample P_BKZ and P_BGR.
#include <QString>
#include <QStringList>

class TDataSet;
class TField;

// What a caller and the mark dialog exchange; each editor window keeps one for its life, so
// that the reason last chosen is offered again.
struct TAWertKZRec {
    bool Probe = false;   // the whole sample, else one value
    bool NurBGR = false;  // the caller writes only the reason
    int PWert = 0;        // sample-value kind of the value (0 for the whole sample)
    QString Wert;         // the value as the grid shows it (empty for several rows)
    int BKZ = 0;
    int BGR = 0;
};

namespace fm_BKZ_setzen {

// Value 0 clears the field to NULL; a null field is skipped.
void SetKZField(TField *field, int value);
// NULL or an empty text.
bool FieldIsEmpty(const TField *field);
// Marks the whole sample of the current row and puts the row into edit state (the caller
// posts): P_BKZ unless it says the supplier is blocked (10) or deregistered (11), P_BGR, and
// every filled value of level 2 or more (not FW, TEMP) with its companions, which must exist.
void SetSampleKZ(TDataSet &dataSet, int bkz, int bgr);
// The grid editors' mark on the current row (edit state), every write by SetKZField: for a whole
// sample P_BKZ and P_BGR when the row has a tour sample, then each of valueFields that holds a
// value; else focusedField alone. Values get mark and reason without bit 128; NurBGR writes the
// reasons alone.
void SetRowMarks(TDataSet &row, const TAWertKZRec &rec, const QStringList &valueFields, const QString &focusedField);

// The calling pattern of the grid editors around the dialog: a reset presets reason 1 and
// afterwards gives the record its earlier reason back, so a reset never leaves " |Orginalwert"
// behind for the next mark.
class TMarkRound {
public:
    TMarkRound(TAWertKZRec &rec, int mark);
    ~TMarkRound();
    TMarkRound(const TMarkRound &) = delete;
    TMarkRound &operator=(const TMarkRound &) = delete;

private:
    TAWertKZRec &rec_;
    int saved_;
    bool reset_;
};

} // namespace fm_BKZ_setzen
