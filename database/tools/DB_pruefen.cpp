/*
 * Looks for implausible dates in the tables of a schema definition and turns them into text lines
 * for a log file. Check takes the range from Bereich and the columns from ScannedFields, then lets
 * one select per table fetch just the rows with a value outside that range. Each value is tested
 * again in C++, because a row may have been fetched for another of its columns. Where the row has
 * an ID and a dated job, an UPDATE statement is added to the list as text and not executed.
 * SaveReport needs nothing from Check but the finished lines.
 */
#include "database/tools/DB_pruefen.h"
#include "platform/core/kv_syserror.h"

#include "database/schema/hvsIBDef.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDir>
#include <QSaveFile>

namespace DB_pruefen {

namespace {

// Month first with slashes: Firebird reads a date literal with slashes as month/day/year, so 3
// April 2021 must become '04/03/2021'.
QString literal(const QDate &d) { return d.toString(QStringLiteral("MM/dd/yyyy")); }

bool isStamp(const TFieldItem &f)
{
    const TDomainItem *d = f.Domain();
    return d && d->DataType().compare(QLatin1String("TIMESTAMP"), Qt::CaseInsensitive) == 0;
}

bool isDate(const TFieldItem &f)
{
    const TDomainItem *d = f.Domain();
    return d && d->DataType().compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0;
}

// Date and time compared as they are stored, without any time zone.
bool outOfRange(const QDate &d, const QTime &t, const TBereich &b)
{
    // Midnight at the start of Bis still counts as inside; a time stamp one millisecond later does
    // not. This agrees with the SQL condition >'Bis' that Check builds. A plain DATE is passed
    // with the time 00:00 and so may equal Bis.
    return d < b.Von || d > b.Bis || (d == b.Bis && t > QTime(0, 0));
}

} // namespace

TBereich Bereich(const QDate &today)
{
    // Only the year of today matters: any day in 2024 gives 01.01.1974 to 01.01.2074.
    return {QDate(today.year() - 50, 1, 1), QDate(today.year() + 50, 1, 1)};
}

QStringList ScannedFields(const TTableItem &table)
{
    QStringList names;
    for (int i = 0; i < table.Fields.Count(); ++i) {
        const TFieldItem &f = *table.Fields[i];
        if (f.Name() == QLatin1String("ANMELDUNG") || f.Name() == QLatin1String("KORR"))
            continue;
        if (isDate(f) || isStamp(f))
            names << f.Name();
    }
    return names;
}

QStringList Check(const THvsIBDef &def, kv::fb::Transaction &tr, const QDate &today, kv::Progress &progress)
{
    const TBereich b = Bereich(today);
    QStringList report;
    kv::fb::Statement qFindJob(tr.database(), tr, QStringLiteral("SELECT DATUM FROM KV_JOB where ID=:JOB"));
    progress.Start(def.Table.Count());
    for (int t = 0; t < def.Table.Count(); ++t) {
        const TTableItem &table = *def.Table[t];
        // Other kinds of table get an empty list and skip the query, but still count as a step of
        // the progress bar.
        const QStringList fields = table.Typ == TTableTyp::ttPersistent ? ScannedFields(table) : QStringList();
        if (!fields.isEmpty()) {
            const bool hasId = table.Fields.Find(QStringLiteral("ID")) != nullptr;
            const bool hasJob = table.Fields.Find(QStringLiteral("JOB")) != nullptr;
            // Each key brings its own trailing comma, so the text can stand directly before the
            // field list: "ID,JOB," or "ID," or nothing at all.
            QString keys;
            if (hasId)
                keys += QStringLiteral("ID,");
            if (hasJob)
                keys += QStringLiteral("JOB,");
            progress.SetText(table.Description.isEmpty() ? table.Name() : table.Description);
            QStringList cond;
            // One out-of-range column is enough to fetch the row. NULL values satisfy neither
            // comparison.
            for (const QString &f : fields)
                cond << QStringLiteral("(%1<'%2') or (%1>'%3')").arg(f, literal(b.Von), literal(b.Bis));
            kv::fb::Statement q(tr.database(), tr,
                                QStringLiteral("select %1%2 from %3 where %4")
                                    .arg(keys, fields.join(QLatin1Char(',')), table.Name(), cond.join(QStringLiteral(" or "))));
            q.execute();
            while (q.next()) {
                // A table without ID and a row whose ID is NULL both end up with 0, which later
                // suppresses the "ID:" prefix and the proposed UPDATE.
                const int id = hasId && !q.field(QStringLiteral("ID")).isNull() ? q.field(QStringLiteral("ID")).asInteger() : 0;
                // The job's date is looked up at most once per row, and only when a bad value
                // needs it; jobDate and jobRead therefore start afresh with each row.
                QDate jobDate;
                bool jobRead = false;
                QStringList text, korrektur;
                for (const QString &name : fields) {
                    const kv::fb::Field v = q.field(name);
                    if (v.isNull())
                        continue;
                    const bool stamp = v.info().type == kv::fb::FieldType::Timestamp;
                    QDate d;
                    QTime tm(0, 0);
                    if (stamp) {
                        const QDateTime dt = v.asDateTime();
                        d = dt.date();
                        tm = dt.time();
                    } else {
                        d = v.asDate();
                    }
                    // The select matched the row as a whole, so its other date columns may well be
                    // in range.
                    if (!outOfRange(d, tm, b))
                        continue;
                    text << name + QLatin1Char(':') +
                                (stamp ? d.toString(QStringLiteral("dd.MM.yyyy ")) + tm.toString(QStringLiteral("hh:mm:ss:zzz"))
                                       : d.toString(QStringLiteral("dd.MM.yyyy")));
                    // Without a positive ID the UPDATE could not address the row, and without JOB
                    // there is no date to correct from. The value is still reported.
                    if (id <= 0 || !hasJob)
                        continue;
                    if (!jobRead) {
                        // Set before the lookup, so that a NULL job or a job without a date is not
                        // looked up again for the row's next column.
                        jobRead = true;
                        const kv::fb::Field job = q.field(QStringLiteral("JOB"));
                        if (!job.isNull()) {
                            qFindJob.param(QStringLiteral("JOB")).setInteger(job.asInteger());
                            const QVariant datum = qFindJob.scalar();
                            qFindJob.close();
                            if (datum.isValid() && !datum.isNull())
                                jobDate = datum.toDate().isValid() ? datum.toDate() : datum.toDateTime().date();
                        }
                    }
                    // The job's date must itself be plausible, here strictly between the limits,
                    // before a year is taken from it.
                    if (!jobDate.isValid() || jobDate <= b.Von || jobDate >= b.Bis)
                        continue;
                    // Day and month are kept and only the year is replaced. A month later than the
                    // job's month is taken to belong to the year before: with a job of 15.03.2021,
                    // 20.11.0021 becomes 20.11.2020 and 05.02.0021 becomes 05.02.2021. Days are
                    // not compared, so 28.03. stays in 2021.
                    const int year = jobDate.year() - (d.month() > jobDate.month() ? 1 : 0);
                    const QDate fixed(year, d.month(), d.day());
                    // 29 February of a wrong leap year has no counterpart in the job's year
                    if (!fixed.isValid())
                        continue;
                    korrektur << QStringLiteral("%1='%2'").arg(
                        name, stamp ? literal(fixed) + QLatin1Char(' ') + tm.toString(QStringLiteral("hh:mm:ss:zzz")) : literal(fixed));
                }
                if (text.isEmpty())
                    continue;
                QString row = text.join(QLatin1Char(','));
                if (id > 0)
                    row = QStringLiteral("ID:%1,").arg(id) + row;
                // A row takes two lines, table name and values, and a third one if at least one of
                // its columns could be corrected.
                report << table.Name() << row;
                if (!korrektur.isEmpty())
                    report << QStringLiteral("UPDATE %1 SET %2 where ID=%3").arg(table.Name(), korrektur.join(QLatin1Char(','))).arg(id);
            }
            q.close();
        }
        progress.Step();
        progress.Cancelled();
    }
    return report;
}

QString SaveReport(const QStringList &lines, const QString &folder, const QDateTime &end)
{
    QDir().mkpath(folder);
    const QString name = QDir(folder).filePath(QStringLiteral("KV_Pruefen_%1.log").arg(end.toString(QStringLiteral("yyMMdd_hhmm"))));
    // QSaveFile writes to a temporary file and puts it under the final name in commit(), so a
    // failure leaves an earlier file of that name as it was. The name goes down to the minute; a
    // second report in the same minute replaces the first.
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        throw kv::Exception(QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2").arg(name, kv::FileErrorText(f)));
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += kv::toAnsi(l) + "\r\n";
    // The result needs no test here: QSaveFile remembers a write error and commit() then returns
    // false.
    f.write(bytes);
    if (!f.commit())
        throw kv::Exception(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(name, kv::FileErrorText(f)));
    return name;
}

} // namespace DB_pruefen
