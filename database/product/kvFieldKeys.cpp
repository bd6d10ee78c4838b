#include "database/product/kvFieldKeys.h"

#include <QStringList>

namespace kvFieldKeys {

namespace {

constexpr const char *Schluessel = "TkvsSchluessel";

const TFieldKey Keys[] = {
    {"*_BKZ", Schluessel, 1},
    {"*_BGR", Schluessel, 2},
    {"VBED", Schluessel, 3},
    {"*_VBED", Schluessel, 3},
    {"GT_KLASSE", Schluessel, 6},
    {"BEZ_KLASSE", Schluessel, 7},
    {"N_ZZ", Schluessel, 8},
    {"N_KZ", Schluessel, 8},
    {"BEW_STATUS", Schluessel, 9},
    {"HEMM", Schluessel, 11},
    {"VHEMM", Schluessel, 11},
    {"TOUR_S", Schluessel, 13},
    {"BATCHLAB_S", Schluessel, 15},
    {"ART", "TkvsProbenart"},
    {"MOLKEREI", "TkvsAdresse", 0, TKVAdresse::adMolkerei},
    {"MOLKEREI_ID", "TkvsAdresse", 0, TKVAdresse::adMolkerei},
    {"LIEF_MOLK", "TkvsAdresse", 0, TKVAdresse::adLieferant},
};

bool matches(const QString &upper, const char *name)
{
    if (name[0] == '*')
        return upper.endsWith(QLatin1String(name + 1));
    return upper == QLatin1String(name);
}

} // namespace

const TFieldKey *Find(const QString &fieldName)
{
    const QString n = fieldName.toUpper();
    const TFieldKey *ending = nullptr;
    for (const TFieldKey &k : Keys) {
        if (k.Field[0] != '*' && matches(n, k.Field))
            return &k;
        if (!ending && k.Field[0] == '*' && matches(n, k.Field))
            ending = &k;
    }
    return ending;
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
