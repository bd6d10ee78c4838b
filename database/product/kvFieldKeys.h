#pragma once
// The fields that carry a key, each declared once by its name with the search that gives a key's
// text: the class, the key group or the kind of address. The print modules print such fields as
// these texts (TdmPR_Base::BindKeyTexts), and the windows' key fields (TkvFieldDef::Key) take
// their group from here. The same name means the same key in every data set, except for the few
// names declared for one set of fields too (Set).
#include "database/product/kvStdSearch.h"

#include <QHash>
#include <QString>

#include <optional>

class TField;
namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

namespace kvFieldKeys {

struct TFieldKey {
    const char *Field;     // upper case; "*_BKZ" stands for every name ending in "_BKZ"
    const char *ClassName; // "TkvsSchluessel", "TkvsAdresse" or "TkvsProbenart"
    int Gruppe = 0;        // TkvsSchluessel: the key group
    TKVAdresse Umfang = TKVAdresse::adMolkerei; // TkvsAdresse: whose addresses
    const char *Set = nullptr; // only for the fields of this set (TkvFieldDef::KeySet)
};

// The key of a field (its name in any case); null for a field without one. An exact name goes
// before an ending; the key declared for the field's set, when one is named, before both.
const TFieldKey *Find(const QString &fieldName, const QString &set = {});

// The key group of a key field (TkvsSchluessel). Raises kv::Exception when the table declares no
// key group for it: a window names a key the table does not know.
int Group(const QString &fieldName, const QString &set = {});

// The short names (or long texts) of every key of a key field's group by key, read at once as the
// key search reads them (code that shows keys without a search box of its own). A sample-value
// kind's field (ART) gives every kind's, as SampleKindTexts.
QHash<int, QString> Texts(kv::fb::Database &db, kv::fb::Transaction &tr, const QString &fieldName, const QString &set = {},
                          bool longTexts = false);

// The short names (or long texts) of the sample-value kinds by id, active or not (a stored row
// keeps its kind's name): every kind, or only those of one family.
QHash<int, QString> SampleKindTexts(kv::fb::Database &db, kv::fb::Transaction &tr, std::optional<TKVProbenart> family = {},
                                    bool longTexts = false);

// A sample's state field (P_STATUS: the bits of several states) shows the short names of its states
// ("U/§"), or their long texts; a null field is left alone.
void ShowStatusTexts(TField *field, bool longTexts = false);

// Whether the field's name is one of the names given ("*_BKZ": any name ending so), in any case.
bool Named(const QString &fieldName, const QStringList &names);

} // namespace kvFieldKeys
