#pragma once
// The rules of the supplier information window that need no window: its statements by tab,
// paging through a dairy's suppliers, the print slot of a page and tab, the rating's derived
// texts and the enable rules of its writing actions.
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

namespace kv::fb {
class Database;
class Transaction;
} // namespace kv::fb

namespace kvInfoLieferant {

// The results of the month (tab 0) or of the twelve months back (any other tab), newest day first.
QString UErgSQL(bool verlauf);
// The samples of the same period: ascending for the month, newest first for the history.
QString ProbeSQL(bool verlauf);
QDate MonthStart(const QDate &anyDay);
QDate MonthEnd(const QDate &anyDay);
// First day of the month twelve months before the chosen month.
QDate MonthVerlauf(const QDate &anyDay);

enum class TPaging { First, Previous, Next, Last };
// The active membership of the dairy before or after the supplier number; 0 when there is none.
int PagingTarget(kv::fb::Database &db, kv::fb::Transaction &tr, int dairy, int number, TPaging step);

// Print slot: result page tab 0 = 4, other result tabs 5; rating tab 0 = 1, tab 1 = 2, other
// rating tabs 3; every other page 0.
enum class TPage { UErgebnisse, Proben, Bewertung, Adresse, Notiz, Briefe };
int PrintSlot(TPage page, int tab);

// "Konsummilchqual.": 1 when both keys are consumption quality, 0 otherwise; empty unless one
// sample row rated the month (bewProben 1) or when both keys are empty.
QVariant KMilch(const QVariant &bewProben, const QVariant &nzz, const QVariant &nkz);
// "<label>:<text> / <label>:<text>" of both notification keys (texts: the long texts of their
// group by key); empty when both are empty.
QString NotifInfo(const QVariant &nzz, const QVariant &nkz, const QHash<int, QString> &texts);
// The long text of a key among its group's texts ("" for none, the key itself when it has none).
QString KeyLong(const QHash<int, QString> &texts, const QVariant &key);

// Resetting a corrected (3) or imported (4) rating overwrites it: level 2 only.
bool StatusResetAllowed(int status, int rightsLevel);
// An overrun (key 14) becomes a delivery block with level 2 when the membership has none yet.
bool LieferSperreShown(const QVariant &nzz, const QVariant &nkz);
bool LieferSperreAllowed(int rightsLevel, bool hasBlock, const QVariant &nzz, const QVariant &nkz);

// The month bar's "- März/2017 -".
QString MonthBar(const QDate &month);

} // namespace kvInfoLieferant
