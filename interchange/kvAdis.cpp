/*
 * Translates coded values between database and ADIS items. Exports write to the item only for a
 * value they know and otherwise mostly leave it as it was; imports share one frame that empties
 * the value, then decodes the item's text. The overloads for dataset fields hold no code tables:
 * they unwrap the field, call the value version and, on import, write the outcome back. A table
 * links each kind of sample value to its item, and one query reads the laboratory's mean setting.
 */
#include "interchange/kvAdis.h"

#include "platform/data/kv_dataset.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

namespace kvAdis {

namespace {

// The import compares the first character of the item's text.
QChar firstChar(const ImportItem &item)
{
    // Text after the first character is ignored. An empty text gives a null character, which
    // matches no case in the decoders.
    const QString s = item.AsString();
    return s.isEmpty() ? QChar() : s.at(0);
}

// Common frame of the import conversions; `decode` returns the database value of a code or
// nothing for an unknown one.
template <class Decode>
bool fromAdis(FieldValue *field, const ImportItem *item, Decode decode)
{
    if (!field || !item)
        return true;
    // Emptied before decoding, so an unknown code leaves NULL and not the previous value. With no
    // item at all, the return above has already kept the old value.
    field->reset();
    if (item->IsNull())
        return true;
    *field = decode(*item);
    return field->has_value();
}

} // namespace

const std::array<QString, 5> &AktionNamen()
{
    static const std::array<QString, 5> names = {QString(), QStringLiteral("ignorieren"),
                                                 QStringLiteral("hinzufügen"), QStringLiteral("behalten"),
                                                 QStringLiteral("löschen")};
    return names;
}

const std::array<QString, 3> &StatusNamen()
{
    static const std::array<QString, 3> names = {QString(), QStringLiteral("neu"), QStringLiteral("vorhanden")};
    return names;
}

void HemmToAdis(FieldValue hemm, ExportItem *item)
{
    // The range test also guards the array index. Database value 2, for example, is written as
    // code 4.
    if (item && hemm && *hemm >= 0 && *hemm <= 3)
        item->SetAsInteger(kHemmCodes[size_t(*hemm)]);
}

void HemmCombinedToAdis(FieldValue hemm, FieldValue hemmD, ExportItem *item)
{
    if (!item)
        return;
    HemmToAdis(hemm, item);
    // The code just written is read back from the item. If hemm was NULL or unknown and the item
    // is still empty, the calculation below starts from 0.
    const qint64 code = item->IsEmpty() ? 0 : item->GetAsInteger();
    // Code 4 (database value 2) has no combined form: the item ends up empty whatever hemmD holds.
    if (code == 4) {
        item->Clear();
        return;
    }
    if (!hemmD || *hemmD < 0 || *hemmD > 3)
        return;
    // Code and hemmD merge into one number. Codes 0, 1, 2 become 5, 6, 7 when hemmD is 0 and 10,
    // 9, 8 when it is 1; for 2 or 3 the plain code stays.
    if (*hemmD == 0)
        item->SetAsInteger(code + 5);
    else if (*hemmD == 1)
        item->SetAsInteger(10 - code);
    else
        item->SetAsInteger(code);
}

void KlasseToAdis(FieldValue klasse, ExportItem *item)
{
    if (item && klasse && (*klasse == 1 || *klasse == 2))
        item->SetAsInteger(*klasse);
}

void StufeToAdis(FieldValue stufe, ExportItem *item)
{
    if (!item || !stufe)
        return;
    // Values 1 to 4 are written one lower, and 11 becomes a letter, so the item is set as text.
    // StufeFromAdis holds the reverse table; change both together.
    switch (*stufe) {
    case 1: item->SetAsString(QStringLiteral("0")); break;
    case 2: item->SetAsString(QStringLiteral("1")); break;
    case 3: item->SetAsString(QStringLiteral("2")); break;
    case 4: item->SetAsString(QStringLiteral("3")); break;
    case 11: item->SetAsString(QStringLiteral("S")); break;
    default: break;
    }
}

void BezKlasseToAdis(FieldValue bezKlasse, FieldValue gtKlasse, ExportItem *item)
{
    if (!item || !bezKlasse)
        return;
    switch (*bezKlasse) {
    // Value 1 shares the letter B with value 4 when gtKlasse is 2. A NULL gtKlasse compares
    // unequal to 2 and gives "1".
    case 1: item->SetAsString(gtKlasse == 2 ? QStringLiteral("B") : QStringLiteral("1")); break;
    case 2: item->SetAsString(QStringLiteral("2")); break;
    case 3: item->SetAsString(QStringLiteral("S")); break;
    case 4: item->SetAsString(QStringLiteral("B")); break;
    default: break;
    }
}

void BoolToAdis(FieldValue wert, ExportItem *item)
{
    if (!item || !wert)
        return;
    if (*wert == 0)
        item->SetAsString(QStringLiteral("F"));
    else if (*wert == 1)
        item->SetAsString(QStringLiteral("T"));
}

bool HemmFromAdis(FieldValue *hemm, const ImportItem *item)
{
    return fromAdis(hemm, item, [](const ImportItem &i) -> FieldValue {
        // Reverses kHemmCodes, so "4" gives 2 and "0" gives 3, and also accepts the signs "+" and
        // "-" for 1 and 0.
        switch (firstChar(i).unicode()) {
        case '+': case '2': return 1;
        case '-': case '1': return 0;
        case '0': return 3;
        case '4': return 2;
        default: return std::nullopt;
        }
    });
}

bool KlasseFromAdis(FieldValue *klasse, const ImportItem *item)
{
    // A class is a code: any other text is an unknown code for the review, not a broken file.
    return fromAdis(klasse, item, [](const ImportItem &i) -> FieldValue {
        bool number = false;
        // The whole text is converted, unlike in the decoders that look at one character: "12" is
        // unknown here, not class 1.
        const qint64 v = i.AsString().toLongLong(&number);
        return number && (v == 1 || v == 2) ? FieldValue(v) : std::nullopt;
    });
}

bool StufeFromAdis(FieldValue *stufe, const ImportItem *item)
{
    return fromAdis(stufe, item, [](const ImportItem &i) -> FieldValue {
        switch (firstChar(i).unicode()) {
        case '0': return 1;
        case '1': return 2;
        case '2': return 3;
        case '3': return 4;
        case 'S': return 11;
        default: return std::nullopt;
        }
    });
}

bool BezKlasseFromAdis(FieldValue *bezKlasse, FieldValue gtKlasse, const ImportItem *item)
{
    return fromAdis(bezKlasse, item, [gtKlasse](const ImportItem &i) -> FieldValue {
        switch (firstChar(i).unicode()) {
        // A "1" under gtKlasse 2 is stored as 4, the same value that "B" gives.
        case '1': return gtKlasse == 2 ? 4 : 1;
        case '2': return 2;
        case 'B': return 4;
        case 'S': return 3;
        default: return std::nullopt;
        }
    });
}

bool BoolFromAdis(FieldValue *wert, const ImportItem *item)
{
    return fromAdis(wert, item, [](const ImportItem &i) -> FieldValue {
        // Digits are accepted beside the letters that BoolToAdis writes. Lower-case letters count
        // as unknown.
        switch (firstChar(i).unicode()) {
        case '0': case 'F': return 0;
        case '1': case 'T': return 1;
        default: return std::nullopt;
        }
    });
}

QString EntityTitle(qint32 nummer)
{
    switch (nummer) {
    case 884411: return QStringLiteral("Güteergebnisse");
    case 884412: return QStringLiteral("Güteproben");
    default: return {};
    }
}

const std::vector<TArtItem> &ArtItems()
{
    // Kind numbers have gaps (7 and 17 to 29), so a kind is not a position in this list. A kind
    // above 30 also needs a larger kMaxArt.
    static const std::vector<TArtItem> items = {
        {1, 900077, "FETT", TWertArt::Currency},   {2, 900031, "EIW", TWertArt::Currency},
        {3, 900048, "LAKT", TWertArt::Currency},   {4, 805018, "FFT", TWertArt::Currency},
        {5, 900047, "ZELLEN", TWertArt::Integer},  {6, 805020, "KEIME", TWertArt::Integer},
        {8, 805021, "GPKT", TWertArt::Negated},    {9, 804650, "HEMM", TWertArt::Hemm},
        {10, 900026, "HARN", TWertArt::Integer},   {11, 805023, "BS", TWertArt::Integer},
        {12, 805022, "STK", TWertArt::Integer},    {13, 805036, "PH", TWertArt::Currency},
        {14, 805039, "CLOST", TWertArt::Currency}, {15, 805037, "COLI", TWertArt::Integer},
        {16, 805025, "FFS", TWertArt::Currency},   {30, 821054, "IBC", TWertArt::Integer},
    };
    return items;
}

// The pointer leads into the static table, so it stays valid and must not be deleted; null means
// that no kind uses this item.
const TArtItem *ArtItemOfItem(qint32 item)
{
    for (const TArtItem &a : ArtItems())
        if (a.Item == item)
            return &a;
    return nullptr;
}

const TArtItem *ArtItemOfArt(int art)
{
    for (const TArtItem &a : ArtItems())
        if (a.Art == art)
            return &a;
    return nullptr;
}

namespace {
FieldValue valueOf(const TField *f)
{
    // A column the data set lacks and a NULL column look the same from here on.
    if (!f || f->IsNull())
        return std::nullopt;
    return f->AsLargeInt();
}

// Runs an import conversion on the field's value and writes the outcome back (NULL included).
template <typename Convert>
bool intoField(TField *f, Convert convert)
{
    // The conversion still runs and returns true for a null target, so a missing column is not
    // reported as an unknown code.
    if (!f)
        return convert(nullptr);
    // Starts from the present value because a conversion without an item leaves it untouched, and
    // it is then written back unchanged. If the conversion throws, the field has not been altered.
    FieldValue v = valueOf(f);
    const bool ok = convert(&v);
    if (v)
        f->SetAsLargeInt(*v);
    else
        f->Clear();
    return ok;
}
} // namespace

// The argument type selects the FieldValue overload, so this does not call itself. The other
// wrappers work the same way.
void HemmToAdis(const TField *hemm, ExportItem *item) { HemmToAdis(valueOf(hemm), item); }
void HemmCombinedToAdis(const TField *hemm, const TField *hemmD, ExportItem *item)
{
    HemmCombinedToAdis(valueOf(hemm), valueOf(hemmD), item);
}
void KlasseToAdis(const TField *klasse, ExportItem *item) { KlasseToAdis(valueOf(klasse), item); }
void StufeToAdis(const TField *stufe, ExportItem *item) { StufeToAdis(valueOf(stufe), item); }
void BezKlasseToAdis(const TField *bezKlasse, const TField *gtKlasse, ExportItem *item)
{
    BezKlasseToAdis(valueOf(bezKlasse), valueOf(gtKlasse), item);
}
void BoolToAdis(const TField *wert, ExportItem *item) { BoolToAdis(valueOf(wert), item); }

bool HemmFromAdis(TField *hemm, const ImportItem *item)
{
    return intoField(hemm, [&](FieldValue *v) { return HemmFromAdis(v, item); });
}
bool KlasseFromAdis(TField *klasse, const ImportItem *item)
{
    return intoField(klasse, [&](FieldValue *v) { return KlasseFromAdis(v, item); });
}
bool StufeFromAdis(TField *stufe, const ImportItem *item)
{
    return intoField(stufe, [&](FieldValue *v) { return StufeFromAdis(v, item); });
}
bool BezKlasseFromAdis(TField *bezKlasse, const TField *gtKlasse, const ImportItem *item)
{
    return intoField(bezKlasse, [&](FieldValue *v) { return BezKlasseFromAdis(v, valueOf(gtKlasse), item); });
}
bool BoolFromAdis(TField *wert, const ImportItem *item)
{
    return intoField(wert, [&](FieldValue *v) { return BoolFromAdis(v, item); });
}

int LabMeanMode(kv::fb::Transaction &tr, int art)
{
    // The transaction is neither committed nor rolled back here; that stays with the caller.
    tr.start();
    // The condition on M.ART drops rows for which the left joins found no setting, so a laboratory
    // without a state or setting yields no row and the result 0.
    kv::fb::Statement st(tr.database(), tr,
                         QStringLiteral("SELECT M.* FROM KV_LABOR l left join KV_ADRESSE a on l.ID=a.ID "
                                        "left join KV_BLAND b on A.Land=b.LAND left join KV_BLAND_MW m on b.ID=m.BLAND "
                                        "where L.ID=:LABOR and M.ART=:ART order by l.ID"));
    st.param(QStringLiteral("LABOR")).setInteger(1);
    st.param(QStringLiteral("ART")).setInteger(art);
    st.execute();
    int mode = 0;
    // Only the first row counts. NULL or a number other than 1 and 2 leaves the mode at 0.
    if (st.next()) {
        const kv::fb::Field mw = st.field(QStringLiteral("MW"));
        if (!mw.isNull() && (mw.asInteger() == 1 || mw.asInteger() == 2))
            mode = mw.asInteger();
    }
    st.close();
    return mode;
}

} // namespace kvAdis
