/*
 * Decides from a field's name, and where needed from the set it belongs to, which key the field
 * holds, and supplies the texts for such keys. Find searches a constant table; Group narrows its
 * result to key groups and raises an exception for other fields. Texts and SampleKindTexts both
 * end in one reader that runs a query in the caller's transaction and returns a hash by key.
 * Status fields go another way: they get a handler that builds the text from the bits whenever the
 * field is shown.
 */
#include "database/product/kvFieldKeys.h"

#include "database/product/kvConstSchluessel.h"
#include "platform/core/kv_error.h"
#include "platform/data/kv_dataset.h"
#include "platform/fb/kv_fb_statement.h"

#include <QStringList>


namespace kvFieldKeys {

namespace {

constexpr const char *Schluessel = "TkvsSchluessel";

// ART is declared twice: alone it is a sample-value kind, in the set IBRIEFE it is key group 17.
// In the rows with a set, the address kind only fills the place before Set.
const TFieldKey Keys[] = {
    {"*_BKZ", Schluessel, 1},
    {"BKZ", Schluessel, 1},
    {"*_BGR", Schluessel, 2},
    {"BGR", Schluessel, 2},
    {"BGR_NEU", Schluessel, 2},
    {"VBED", Schluessel, 3},
    {"*_VBED", Schluessel, 3},
    {"VERGL_MW", Schluessel, 4},
    {"VERGL_EW", Schluessel, 4},
    {"VERGL_MW_EW", Schluessel, 4},
    {"MW", Schluessel, 5},
    {"GT_KLASSE", Schluessel, 6},
    {"BEZ_KLASSE", Schluessel, 7},
    {"N_ZZ", Schluessel, 8},
    {"N_KZ", Schluessel, 8},
    {"_N_ZZ", Schluessel, 8}, // the delivery block's copies of the rating's notification
    {"_N_KZ", Schluessel, 8},
    {"BEW_STATUS", Schluessel, 9},
    {"ANREDE", Schluessel, 10},
    {"HEMM", Schluessel, 11},
    {"VHEMM", Schluessel, 11},
    {"HEMM_D", Schluessel, 11},
    {"TOUR_S", Schluessel, 13},
    {"BATCHLAB_S", Schluessel, 15},
    {"ART", "TkvsProbenart"},
    {"MOLKEREI", "TkvsAdresse", 0, TKVAdresse::adMolkerei},
    {"MOLKEREI_ID", "TkvsAdresse", 0, TKVAdresse::adMolkerei},
    {"LIEF_MOLK", "TkvsAdresse", 0, TKVAdresse::adLieferant},
    // names that hold other keys in these sets of fields
    {"TYP", Schluessel, 12, TKVAdresse::adMolkerei, "IEMPF"},     // an information recipient's kind
    {"ART", Schluessel, 17, TKVAdresse::adMolkerei, "IBRIEFE"},   // the event of an information letter
    {"WERT", Schluessel, 11, TKVAdresse::adMolkerei, "HEMM"},     // the value of an inhibitor result
};

// The first column as key, the second (short name) or third (long text) as its text.
QHash<int, QString> readTexts(kv::fb::Database &db, kv::fb::Transaction &tr, const QString &sql, bool longTexts)
{
    kv::fb::Statement q(db, tr, sql);
    q.execute();
    QHash<int, QString> texts;
    // The query must deliver the key first, then the short and the long text. A key that comes
    // twice keeps the text of its last row.
    while (q.next())
        texts.insert(q.field(0).asInteger(), q.field(longTexts ? 2 : 1).asString());
    return texts;
}

bool matches(const QString &upper, const char *name)
{
    // Only a leading "*" is special, and the name must already be in upper case. "*_BKZ" needs the
    // underscore, so it fits "M_BKZ" but not "BKZ", which has a row of its own.
    if (name[0] == '*')
        return upper.endsWith(QLatin1String(name + 1));
    return upper == QLatin1String(name);
}

} // namespace

const TFieldKey *Find(const QString &fieldName, const QString &set)
{
    const QString n = fieldName.toUpper();
    // When the set declares nothing for this name, the search goes on with the rows without a set,
    // so naming a set never hides a general key.
    if (!set.isEmpty())
        for (const TFieldKey &k : Keys)
            if (k.Set && set.compare(QLatin1String(k.Set), Qt::CaseInsensitive) == 0 && matches(n, k.Field))
                return &k;
    const TFieldKey *ending = nullptr;
    for (const TFieldKey &k : Keys) {
        if (k.Set)
            continue;
        if (k.Field[0] != '*' && matches(n, k.Field))
            return &k;
        // An ending is only remembered, because an exact name further down must still win; of
        // several endings the first row stays.
        if (!ending && k.Field[0] == '*' && matches(n, k.Field))
            ending = &k;
    }
    return ending;
}

int Group(const QString &fieldName, const QString &set)
{
    const TFieldKey *k = Find(fieldName, set);
    // Class names are compared by content, as equal literals need not share an address. Address
    // and sample-kind fields raise the exception too, not just unknown names.
    if (!k || QLatin1String(k->ClassName) != QLatin1String(Schluessel))
        throw kv::Exception(QStringLiteral("no key group for the field %1%2")
                                .arg(set.isEmpty() ? QString() : set + QLatin1Char('.'), fieldName));
    return k->Gruppe;
}

QHash<int, QString> Texts(kv::fb::Database &db, kv::fb::Transaction &tr, const QString &fieldName, const QString &set, bool longTexts)
{
    if (const TFieldKey *k = Find(fieldName, set); k && QLatin1String(k->ClassName) == QLatin1String("TkvsProbenart"))
        return SampleKindTexts(db, tr, {}, longTexts);
    TkvSearchBox box;
    box.SetDatabase(&db, &tr);
    // The search box is used only to obtain the query. The cast holds only while the class name
    // passed to AddItem is the one of the type cast to.
    auto *search = static_cast<TkvsSchluessel *>(box.AddItem(fieldName, QLatin1String(Schluessel)).Properties());
    search->SetGruppe(Group(fieldName, set));
    // the key, its short name, its text, the key
    return readTexts(db, tr, search->AllTextsSQL(), longTexts);
}

QHash<int, QString> SampleKindTexts(kv::fb::Database &db, kv::fb::Transaction &tr, std::optional<TKVProbenart> family, bool longTexts)
{
    QString sql = QStringLiteral("select ID, NAME, TXT from KV_SCHL_PWERT");
    if (family)
        sql += QStringLiteral(" where ") + TkvsProbenart::FamilyCondition(*family);
    return readTexts(db, tr, sql, longTexts);
}

void ShowStatusTexts(TField *field, bool longTexts)
{
    if (!field)
        return;
    // The handler runs long after this call, so it keeps longTexts by value. A field that is null
    // shows an empty text.
    field->OnGetText = [longTexts](TField &f, QString &text, bool) {
        text = f.IsNull() ? QString() : longTexts ? kvConstSchluessel::StatusLang(f.AsInteger()) : kvConstSchluessel::StatusKurz(f.AsInteger());
    };
}

bool Named(const QString &fieldName, const QStringList &names)
{
    const QString n = fieldName.toUpper();
    for (const QString &name : names)
        if (matches(n, name.toUpper().toLatin1().constData()))
            return true;
    return false;
}

} // namespace kvFieldKeys
