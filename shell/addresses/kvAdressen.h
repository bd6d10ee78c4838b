#pragma once
// The database work behind the partners' editors and their selection dialogs, without windows:
// the supplier search, the change of dairy, the dairy's settings, deletion, S-class values,
// takeover kinds, letter pushes and the region lists of the municipality directory. Every value
// is bound; only names from the schema and computed integers go into statement texts.
#include "database/data/hvs_FIBTools.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <array>

namespace kv::fb {
class Database;
class Transaction;
class Statement;
} // namespace kv::fb

namespace kvAdressen {

// The same value, a NULL equal to another NULL (numbers compared by value).
bool SameValue(const QVariant &a, const QVariant &b);
// The text of a sample-value kind (short or long); the bare number for an unknown kind.
QString PWertText(const QVariant &kind, bool shortText);
// An analyser scan code: "#" and two hexadecimal digits; empty for NULL.
QString ScanCodeText(const QVariant &code);

// ---- region lists ------------------------------------------------------------------------------
// The countries (level 1), the districts of a country (2) or the counties of a country and
// district (3; a district of 0 means none): items "all columns but NR joined by ' - '", NR as object.
hvs_FIBTools::TStringItems RegionItems(kv::fb::Transaction &tr, int level, int land = 0, int rbez = 0);
// The object's item index, -1 when the list lacks it.
int IndexOfObject(const hvs_FIBTools::TStringItems &items, int value);
// Typed text to key: empty clears (nullopt value, true); text not in the list raises
// "<label> <text> wurde nicht gefunden!". Text matches an item's full text, its leading number, or
// its name part (case-insensitive).
QVariant RegionTextToKey(const hvs_FIBTools::TStringItems &items, const QString &label, const QString &text);

// ---- supplier selection ------------------------------------------------------------------------
namespace AuswLieferant {
// The six sort labels in their order; the first is the default.
const QStringList &SortLabels();
// The order clause of a label from the fixed map; an unknown label sorts by "Nummer".
QString OrderClause(const QString &label);
// The stored sort text when it is a label, else "Nummer".
QString ValidSort(const QString &stored);

struct TSuche {
    int Molkerei = 0;
    QString Nummer, EuNr, MlpNr, Kurz, Name, Strasse, Ort, Tel;
    int Land = 0;
    bool Aktiv = true;
    QString Sort = QStringLiteral("Nummer");
};
// At least one search field set (dairy included, sort order and active flag not).
bool HasParameter(const TSuche &s);
// The select on KVP_AUSW_LIEFERANT with its parameters and the sort's order clause.
QString SelectSql(const QString &sort);
// Its parameter values: texts trimmed, empty texts and keys of 0 NULL.
hvs_FIBTools::TParamValues Params(const TSuche &s);
} // namespace AuswLieferant

// ---- change of dairy -----------------------------------------------------------------------------
namespace MolkWechsel {
// The month a move must come after: the first of the month of the later of registration and
// deregistration.
QDate LowerBound(const QDate &anmeldung, const QDate &abmeldung);
// The month checks of a move; the message, empty when the month is fine.
QString CheckMonth(const QDate &month, const QDate &anmeldung, const QDate &abmeldung, const QDate &today);

enum class TResult { Nothing, Moved, Renumbered };
// Writes a move (two posts: the old membership's end, then the new dairy) or a renumbering into
// the caller's transaction, under a savepoint: when a write is refused, everything of this call
// is undone and the error raised, so a later commit cannot take half a move.
TResult Apply(kv::fb::Transaction &tr, int membership, int newDairy, int newNumber, const QDate &month, int job);
} // namespace MolkWechsel

// ---- dairy ---------------------------------------------------------------------------------------
namespace Molkerei {
// The nine settings the dairy may store where it deviates from the laboratory, in saving order.
const std::array<const char *, 9> &SettingColumns();
// Creates or reactivates the dairy of the number: its ID and whether it was created or reactivated.
int FindAppend(kv::fb::Transaction &tr, int number, int job, bool &neu);
// Stores the dairy's values (from KVP_I_LABOR_MOLK_EINST's "M_" columns) with one update, each
// value NULL where it equals the laboratory's.
void SaveSettings(kv::fb::Transaction &tr, int dairy, int job, const QVariantMap &dairyValues,
                  const QVariantMap &laborValues);
// KVP_DEL_MOLKEREI with the deregistration date of its suppliers (today when none is active).
void Delete(kv::fb::Transaction &tr, int dairy, int job, const QDate &date);
// The number of active memberships.
int ActiveSuppliers(kv::fb::Transaction &tr, int dairy);
// A freezing-point text of an S-class parameter: without a decimal separator in thousandths, a
// positive value negated (520 and "0,52" give -0.52). Invalid text raises.
double FreezingPointValue(const QString &text);
// KVP_UPD_PUEBERN_ART for the dairy's flag of a kind: the dairy row's ID, or NULL when the flag
// equals the laboratory's.
QVariant UpdateTakeoverKind(kv::fb::Transaction &tr, int dairy, int kind, int active, int job);
// Letters: the rows of all suppliers of the dairy go (the dairy's rows stay).
void PushLetters(kv::fb::Transaction &tr, int dairy, bool warnLetters);
// Dispatch kinds: the suppliers of the dairy take the dairy's value (their own set to NULL).
void PushDispatch(kv::fb::Transaction &tr, int dairy, bool warnLetters);
} // namespace Molkerei

// ---- lists for collective printing ----------------------------------------------------------------
namespace Listen {
// The IDs of the lists stored for the address.
QList<int> Stored(kv::fb::Transaction &tr, int address);
// Stores exactly the checked lists of the address (adds missing rows, deletes the others).
void Save(kv::fb::Transaction &tr, int address, const QList<int> &checked, int job);
} // namespace Listen

} // namespace kvAdressen
