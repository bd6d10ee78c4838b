#pragma once
// The check of date fields: every persistent table of the schema definition is searched for dates
// and time stamps more than 50 years away from today; the report lists each such row with a
// proposed correction from the date of the row's job. It changes no data: the corrections are
// only written into the report.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class THvsIBDef;
class TTableItem;
namespace kv {
class Progress;
}
namespace kv::fb {
class Transaction;
}

namespace DB_pruefen {

// The plausible range: the first of January 50 years before and after today's year.
struct TBereich {
    QDate Von;
    QDate Bis;
};
TBereich Bereich(const QDate &today);

// The fields of a table that the check reads: DATE and TIMESTAMP, except ANMELDUNG and KORR.
QStringList ScannedFields(const TTableItem &table);

// The report lines of all persistent tables; the progress shows the table being read.
QStringList Check(const THvsIBDef &def, kv::fb::Transaction &tr, const QDate &today, kv::Progress &progress);

// "KV_Pruefen_yymmdd_hhnn.log" in folder, written (Windows-1252, CR LF) with the lines; its name.
QString SaveReport(const QStringList &lines, const QString &folder, const QDateTime &end);

} // namespace DB_pruefen
