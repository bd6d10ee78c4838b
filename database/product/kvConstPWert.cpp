/*
 * Describes the sample-value kinds from one constant table whose rows are addressed by kind
 * number, starting at 1. Lookups by number go through a range check that yields null, so an
 * unknown kind ends as an empty text or 0 and not as an error. Sets of kinds travel as 64-bit
 * masks in which bit n stands for kind n. The dataset functions combine these parts: the kind
 * gives the column name, the name gives the field, and the kind's decimals give the field's
 * format.
 */
#include "database/product/kvConstPWert.h"

#include <algorithm>

#include "platform/data/kv_dataset.h"

#include <QStringList>

namespace kvConstPWert {

// The position of a row is its kind number: Gefrierpunkt stands eighth and is kind 8. A row put in
// between would renumber those after it, while Einheit, MaskText, WarnLetterKinds and the masks go
// on using the old numbers.
const TSchlPWertRec Kinds[KindCount] = {
    {"Fett|Fett", "FETT", 2, 0, 0, 0, 0, 3, 2, 1},
    {"Eiw.|Eiweiss", "EIW", 2, 0, 0, 0, 0, 3, 2, 2},
    {"Lakt.|Laktose", "LAKT", 2, 0, 0, 0, 0, 3, 2, 3},
    {"FFT|fettfreie Trockenmasse", "FFT", 2, 0, 0, 0, 0, 3, 2, 217},
    {"ZZ|Zellzahl", "ZELLEN", 2, 0, 0, 0, 0, 3, 0, 6},
    {"KZ|korrigierte Keimzahl", "KEIME", 0, 0, 0, 0, 0, 3, 0, 0},
    {"KZ|Keimzahl", "KEIME_O", 2, 1, 1, 1, 0, 3, 0, 221},
    {"GPkt.|Gefrierpunkt", "GPKT", 2, 0, 0, 0, 0, 3, 3, 5},
    {"Hemm.|Hemmstoff", "HEMM", 2, 0, 1, 0, 0, 3, 0, 0},
    {"Harn.|Harnstoff", "HARN", 2, 0, 1, 0, 0, 3, 0, 9},
    {"BS|Buttersäure", "BS", 2, 0, 1, 0, 0, 3, 0, 0},
    {"Strept.|Streptokokken", "STK", 2, 0, 1, 0, 0, 3, 0, 0},
    {"pH|pH-Werte", "PH", 2, 0, 1, 0, 0, 3, 2, 0},
    {"Clost.|Clostridien", "CLOST", 2, 0, 1, 0, 0, 3, 1, 0},
    {"Coli.|Coliforme", "COLI", 2, 0, 1, 0, 0, 3, 0, 0},
    {"FFS|freie Fettsäure", "FFS", 2, 0, 1, 0, 0, 3, 3, 0},
    {"Casein|Casein", "CASEIN", 2, 0, 1, 0, 0, 3, 2, 7},
    {"ZS|Zitronensäure", "ZS", 2, 0, 1, 0, 0, 3, 2, 10},
    {"Fw|Fremdwasser", "FW", 0, 0, 1, 1, 0, 0, 2, 0},
    {"Temp.|Temperatur", "TEMP", 0, 0, 1, 1, 0, 0, 1, 0},
    {"CHCL3|Trichlormethan", "CHCL3", 2, 0, 0, 0, 0, 3, 0, 0},
    {"Barcode|Barcode", "BARCODE", 1, 1, 1, 1, 0, 0, 0, 105},
    {"M-Menge|Milchmenge", "MMENGE", 0, 1, 1, 0, 0, 2, 1, 0},
    {"P-Datum|Probenahmedatum", "", 1, 1, 1, 1, 0, 0, 0, 100},
    {"U-Datum|Untersuchungsdatum", "", 1, 1, 1, 1, 0, 0, 0, 102},
    {"PNr.TW|Probennumerator Tankwagen", "", 0, 1, 1, 1, 0, 0, 0, 0},
    {"PNr.Lab|Probennumerator Labor", "", 1, 1, 1, 1, 0, 0, 0, 243},
    {"Status|Probenstatus", "", 1, 1, 1, 1, 0, 0, 0, 255},
    {"Hemm.D|Hemmstoff Delvo", "HEMM_D", 2, 0, 1, 0, 0, 3, 0, 0},
    {"IBC|IBC-Werte", "IBC", 2, 0, 1, 0, 0, 3, 0, 8},
};

namespace {
const TSchlPWertRec *rec(int kind) { return kind >= 1 && kind <= KindCount ? &Kinds[kind - 1] : nullptr; }
// The mask 288 is 32 + 256, so it holds kinds 5 and 8. Callers pass kinds from 1 to KindCount,
// which keeps the shift within the 64 bits.
bool hasKind(qint64 mask, int kind) { return (mask >> kind) & 1; }
} // namespace

QString PWertText(int kind, bool shortText)
{
    const TSchlPWertRec *r = rec(kind);
    if (!r)
        return {};
    const QString t = QString::fromUtf8(r->Text);
    return shortText ? t.section(QLatin1Char('|'), 0, 0) : t.section(QLatin1Char('|'), 1);
}

QString PWertName(int kind)
{
    const TSchlPWertRec *r = rec(kind);
    return r ? QString::fromLatin1(r->FieldName) : QString();
}

int PWertByName(const QString &fieldName, int minLevel)
{
    const QString n = fieldName.toUpper();
    for (int k = 1; k <= KindCount; ++k) {
        if (n != QLatin1String(Kinds[k - 1].FieldName))
            continue;
        // The first row with the name decides, even when its level is too low. "mmenge" gives 23
        // with minLevel 2, but 0 with minLevel 3, as that row has level 2.
        return minLevel != -1 && Kinds[k - 1].Level < minLevel ? 0 : k;
    }
    return 0;
}

int Decimals(int kind)
{
    const TSchlPWertRec *r = rec(kind);
    return r ? r->Decimals : 0;
}

QString Einheit(int kind)
{
    // These numbers are tied to the row order of Kinds; 19 is Fremdwasser and 20 the temperature.
    switch (kind) {
    case 1: case 2: case 3: case 4: case 19: return QStringLiteral("%");
    case 5: case 6: case 7: return QStringLiteral("Tsd./ml");
    case 8: case 20: return QStringLiteral("°C");
    default: return {};
    }
}

QString PWertFormat(int kind, bool edit)
{
    QString f = edit ? QStringLiteral("0") : QStringLiteral("#,##0");
    // Kind 8 has 3 decimals and becomes "#,##0.000", or "0.000" for editing; kind 9 has none and
    // gets no point.
    const int d = Decimals(kind);
    if (d > 0)
        f += QLatin1Char('.') + QString(d, QLatin1Char('0'));
    return f;
}

QString MaskText(qint64 mask)
{
    QStringList parts;
    for (int k = 1; k <= KindCount; ++k) {
        if (!hasKind(mask, k))
            continue;
        QString t;
        if (k <= 4)
            t = QStringLiteral("Inh.");
        else if (k == 5)
            t = QStringLiteral("ZZ");
        else if (k == 6 || k == 7)
            t = QStringLiteral("KZ");
        else if (k == 8)
            t = QStringLiteral("GP");
        else if (k == 9 || k == 11 || k == 12 || k == 18 || k == 29 || k == 30)
            t = PWertText(k, true);
        else
            t = QStringLiteral("sonst.");
        // Several kinds share a sign, so each sign is taken once, at its first kind. Kinds 1, 2, 5
        // and 7 together give "Inh./ZZ/KZ".
        if (!parts.contains(t))
            parts << t;
    }
    return parts.join(QLatin1Char('/'));
}

bool GivesWarnLetter(int kind)
{
    return std::find(std::begin(WarnLetterKinds), std::end(WarnLetterKinds), kind) != std::end(WarnLetterKinds);
}

bool MaskContains(qint64 mask, std::initializer_list<int> kinds)
{
    // The range is tested before the bit, so a number such as 0 or 99 in the list is passed over
    // and never reaches the shift.
    for (int k : kinds)
        if (k >= 1 && k <= KindCount && hasKind(mask, k))
            return true;
    return false;
}

bool MasksOverlap(qint64 a, qint64 b)
{
    // Only bits 1 to 30 count. Two masks that share nothing but bit 0 do not overlap, which a
    // plain a & b would report otherwise.
    for (int k = 1; k <= KindCount; ++k)
        if (hasKind(a, k) && hasKind(b, k))
            return true;
    return false;
}

// 0 passes as "no kind", and 31 or -1 become 0 as well.
int ValidPWert(int value) { return value >= 0 && value <= KindCount ? value : 0; }

int DefaultScanCode(int kind)
{
    const TSchlPWertRec *r = rec(kind);
    return r ? r->ScanCode : 0;
}

int PWertByField(const TField &field, int minLevel) { return PWertByName(field.FieldName(), minLevel); }

TField *FindPWertField(const TDataSet &dataSet, int kind, const QString &prefix)
{
    const QString name = PWertName(kind);
    // Without this test a kind that has no column would search for a field named by the prefix
    // alone.
    return name.isEmpty() ? nullptr : dataSet.FindField(prefix + name);
}

void SetFieldFormat(TField &field, int kind)
{
    if (!field.IsNumeric())
        return;
    field.DisplayFormat = PWertFormat(kind, false);
    field.EditFormat = PWertFormat(kind, true);
}

void SetPWertFieldFormat(const TDataSet &dataSet, int kind, const QString &prefix)
{
    // A dataset without the column is skipped silently, so callers can run through kinds that
    // their query does not select.
    if (TField *f = FindPWertField(dataSet, kind, prefix))
        SetFieldFormat(*f, kind);
}

} // namespace kvConstPWert
