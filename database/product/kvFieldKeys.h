#pragma once
// The fields that carry a key, each declared once by its name with the search that gives a key's
// text: the class, the key group or the kind of address. The print modules print such fields as
// these texts (TdmPR_Base::BindKeyTexts); the same name means the same key in every data set.
#include "database/product/kvStdSearch.h"

#include <QString>

namespace kvFieldKeys {

struct TFieldKey {
    const char *Field;     // upper case; "*_BKZ" stands for every name ending in "_BKZ"
    const char *ClassName; // "TkvsSchluessel", "TkvsAdresse" or "TkvsProbenart"
    int Gruppe = 0;        // TkvsSchluessel: the key group
    TKVAdresse Umfang = TKVAdresse::adMolkerei; // TkvsAdresse: whose addresses
};

// The key of a field (its name in any case); null for a field without one. An exact name goes
// before an ending.
const TFieldKey *Find(const QString &fieldName);

// Whether the field's name is one of the names given ("*_BKZ": any name ending so), in any case.
bool Named(const QString &fieldName, const QStringList &names);

} // namespace kvFieldKeys
