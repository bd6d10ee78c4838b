#pragma once
// The plans Firebird makes: of one statement, and of the statements of a procedure or a table
// trigger of the schema definition. A body is prepared as an EXECUTE BLOCK, whose plan lists the
// plan of every statement inside it (that of EXECUTE PROCEDURE shows none of the procedure's).
#include "database/schema/hvsIBDef.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_internal.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QMap>
#include <QMultiHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace kvtest {

// detailed: the explained form ("Table "KV_UERGEBNIS" as "R" Full Scan"), else "PLAN (R NATURAL)".
inline QString PlanOf(kv::fb::Transaction &tr, const QString &sql, bool detailed = true)
{
    namespace d = kv::fb::detail;
    const QByteArray text = sql.toUtf8();
    d::Status s;
    Firebird::IStatement *st =
        tr.database().handle()->prepare(s.get(), tr.handle(), unsigned(text.size()), text.constData(), 3, 0);
    s.check(sql);
    const char *plan = st->getPlan(s.get(), detailed);
    const QString out = plan ? QString::fromUtf8(plan).trimmed() : QString();
    s.check(sql);
    st->free(s.get());
    return out;
}

namespace planDetail {

// Splits a parameter list at its top-level commas ("A NUMERIC(9,1), B DATE").
inline QStringList splitParams(const QString &list)
{
    QStringList out;
    int depth = 0;
    QString cur;
    for (const QChar c : list) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            out << cur.trimmed();
            cur.clear();
        } else
            cur += c;
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

// The text inside the parentheses that open at `open`; `end` is set after the closing one.
inline QString bracketed(const QString &s, qsizetype open, qsizetype &end)
{
    int depth = 0;
    for (qsizetype i = open; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('('))
            ++depth;
        else if (s[i] == QLatin1Char(')') && --depth == 0) {
            end = i + 1;
            return s.mid(open + 1, i - open - 1);
        }
    }
    end = s.size();
    return {};
}

} // namespace planDetail

// A procedure's text ("(inputs) returns (outputs) as body") as an EXECUTE BLOCK with its inputs
// as parameters.
inline QString ProcedureAsBlock(const QStringList &procedureText)
{
    using namespace planDetail;
    QString s = procedureText.join(QLatin1Char('\n')).trimmed();
    QString head;
    qsizetype end = 0;
    if (s.startsWith(QLatin1Char('('))) {
        QStringList in = splitParams(bracketed(s, 0, end));
        static const QRegularExpression dflt(QStringLiteral("\\s*(=|\\bdefault\\b).*$"), QRegularExpression::CaseInsensitiveOption);
        for (QString &p : in)
            p = p.remove(dflt) + QStringLiteral(" = ?");
        head += QStringLiteral("(") + in.join(QStringLiteral(", ")) + QStringLiteral(")\n");
        s = s.mid(end).trimmed();
    }
    static const QRegularExpression returns(QStringLiteral("^returns\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    const auto m = returns.match(s);
    if (m.hasMatch()) {
        const QString out = bracketed(s, m.capturedEnd() - 1, end);
        head += QStringLiteral("returns (") + out + QStringLiteral(")\n");
        s = s.mid(end).trimmed();
    }
    return QStringLiteral("execute block ") + head + s;
}

// A table trigger's body as an EXECUTE BLOCK: old.X and new.X become variables of the column's
// type, and the context words deleting, inserting and updating are true, so that every branch is
// compiled.
inline QString TriggerAsBlock(const TTriggerItem &trigger, const QString &table)
{
    QString body = trigger.Text.join(QLatin1Char('\n'));
    static const QRegularExpression ctx(QStringLiteral("\\b(old|new)\\.(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    QSet<QString> vars;
    QStringList declares;
    for (auto it = ctx.globalMatch(body); it.hasNext();) {
        const auto m = it.next();
        const QString var = m.captured(1).toUpper() + QLatin1Char('_') + m.captured(2).toUpper();
        if (!vars.contains(var)) {
            vars.insert(var);
            declares << QStringLiteral("declare variable %1 type of column %2.%3;").arg(var, table, m.captured(2).toUpper());
        }
    }
    body.replace(ctx, QStringLiteral(":\\1_\\2"));
    static const QRegularExpression words(QStringLiteral("\\b(deleting|inserting|updating)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    body.replace(words, QStringLiteral("true"));
    return QStringLiteral("execute block as\n") + declares.join(QLatin1Char('\n')) + QLatin1Char('\n') + body;
}

namespace planDetail {

// The names captured by `re` in a plan that stand in `among`, each once.
inline QStringList namesIn(const QString &plan, const QRegularExpression &re, const QStringList &among)
{
    QStringList out;
    for (auto it = re.globalMatch(plan); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (among.contains(name) && !out.contains(name))
            out << name;
    }
    return out;
}

} // namespace planDetail

// The tables of `tables` that a detailed plan reads in full.
inline QStringList FullScans(const QString &detailedPlan, const QStringList &tables)
{
    static const QRegularExpression scan(QStringLiteral("Table \"([\\w$]+)\"(?: as \"[^\"]*\")* Full Scan"));
    return planDetail::namesIn(detailedPlan, scan, tables);
}

// The indexes of `indexes` that a detailed plan walks from end to end: a read in the index's order
// whose condition is a mere filter on every entry ("Index "PK_KV_PROBE" Full Scan"), as long as
// the table, whatever the rows wanted.
inline QStringList WholeIndexWalks(const QString &detailedPlan, const QStringList &indexes)
{
    static const QRegularExpression walk(QStringLiteral("Index \"([\\w$]+)\" Full Scan"));
    return planDetail::namesIn(detailedPlan, walk, indexes);
}

// The tables that grow with every day's samples and tours, and the copies of their corrected rows.
inline const QStringList kHistoryTables = {"KV_UERGEBNIS",     "KV_UERG_AWERTE",     "KV_BEW_PROBE",     "KV_BEWERTUNG",
                                           "KV_PROBE",         "KV_PROBE_AWERTE",    "KV_BATCHPROBE",    "KV_BRIEF_VERSAND",
                                           "KV_VERARBJOB",     "KV_TOUR",            "KV_BATCHLAB",      "H$KV_UERGEBNIS",
                                           "H$KV_UERG_AWERTE", "H$KV_BRIEF_VERSAND"};

// The indexes of the history tables, those of their keys and constraints too.
inline QStringList HistoryIndexes(kv::fb::Database &db)
{
    kv::fb::Transaction tr(db, "test", "tr");
    kv::fb::Statement q(db, tr, QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME in ('%1')")
                                    .arg(kHistoryTables.join(QStringLiteral("','"))));
    q.execute();
    QStringList out;
    while (q.next())
        out << q.field(0).asString();
    return out;
}

// What a detailed plan reads of the history tables whatever the rows wanted: "reads in full: T"
// and "walks whole: IDX", empty when nothing.
inline QStringList HistoryReadsInFull(const QString &detailedPlan, const QStringList &historyIndexes)
{
    QStringList out;
    if (const QStringList full = FullScans(detailedPlan, kHistoryTables); !full.isEmpty())
        out << QStringLiteral("reads in full: ") + full.join(QStringLiteral(", "));
    if (const QStringList walked = WholeIndexWalks(detailedPlan, historyIndexes); !walked.isEmpty())
        out << QStringLiteral("walks whole: ") + walked.join(QStringLiteral(", "));
    return out;
}

// An index of a history table and its first column.
struct IndexHead {
    QString index, table, column;
};

inline QList<IndexHead> HistoryIndexHeads(kv::fb::Database &db)
{
    kv::fb::Transaction tr(db, "test", "tr");
    kv::fb::Statement q(db, tr, QStringLiteral("select trim(I.RDB$INDEX_NAME), trim(I.RDB$RELATION_NAME), trim(S.RDB$FIELD_NAME) "
                                               "from RDB$INDICES I join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                                               "and S.RDB$FIELD_POSITION = 0 where I.RDB$RELATION_NAME in ('%1')")
                                    .arg(kHistoryTables.join(QStringLiteral("','"))));
    q.execute();
    QList<IndexHead> out;
    while (q.next())
        out.append({q.field(0).asString(), q.field(1).asString(), q.field(2).asString()});
    return out;
}

// The indexes of the history tables that lead with the membership, and those that lead with a
// date or time stamp: a day or month of the whole laboratory.
struct PeriodIndexes {
    QMap<QString, QString> membership, date; // index -> table
};

inline PeriodIndexes HistoryPeriodIndexes(kv::fb::Database &db)
{
    kv::fb::Transaction tr(db, "test", "tr");
    kv::fb::Statement q(db, tr, QStringLiteral("select trim(I.RDB$INDEX_NAME), trim(I.RDB$RELATION_NAME), trim(S.RDB$FIELD_NAME), F.RDB$FIELD_TYPE "
                                               "from RDB$INDICES I join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                                               "and S.RDB$FIELD_POSITION = 0 join RDB$RELATION_FIELDS R on R.RDB$RELATION_NAME = "
                                               "I.RDB$RELATION_NAME and R.RDB$FIELD_NAME = S.RDB$FIELD_NAME join RDB$FIELDS F on "
                                               "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE where I.RDB$RELATION_NAME in ('%1')")
                                    .arg(kHistoryTables.join(QStringLiteral("','"))));
    q.execute();
    PeriodIndexes out;
    while (q.next()) {
        const int type = q.field(3).asInteger();
        if (q.field(2).asString() == QLatin1String("LIEF_MOLK"))
            out.membership.insert(q.field(0).asString(), q.field(1).asString());
        else if (type == 12 || type == 35) // date, time stamp
            out.date.insert(q.field(0).asString(), q.field(1).asString());
    }
    return out;
}

// The indexes of the laboratory's days that a detailed plan reads.
inline QStringList DayIndexReads(const QString &detailedPlan, const PeriodIndexes &indexes)
{
    static const QRegularExpression index(QStringLiteral("Index \"([\\w$]+)\""));
    return planDetail::namesIn(detailedPlan, index, indexes.date.keys());
}

// The history indexes a statement (or body) searches for their null entries: it tests "C is null"
// on a history table whose index leads with C, and its plan takes that index. Those entries are
// the rows of every year that lack C (samples without a result, values without a sample), however
// few rows are wanted; "C + 0 is null" keeps the optimizer off them. bareColumns: an unqualified
// C names the statement's unaliased table (in a body it may be a variable, so only "A.C" counts).
inline QStringList NullEntryLookups(const QString &sql, const QString &detailedPlan, const QList<IndexHead> &heads,
                                    bool bareColumns = false)
{
    static const QRegularExpression source(QStringLiteral("\\b(?:from|join|update)\\s+([\\w$]+)(?:\\s+(?:as\\s+)?([\\w$]+))?"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QSet<QString> notAlias = {"WHERE", "JOIN", "LEFT", "RIGHT", "FULL", "INNER", "NATURAL", "SET", "ORDER",
                                           "GROUP", "ON", "UNION", "INTO", "PLAN", "ROWS", "AS", "DO"};
    QMultiHash<QString, QString> tablesOf; // alias or table name -> table; "" -> the unaliased tables
    for (auto it = source.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        const QString table = m.captured(1).toUpper(), alias = m.captured(2).toUpper();
        tablesOf.insert(table, table);
        if (alias.isEmpty() || notAlias.contains(alias))
            tablesOf.insert(QString(), table);
        else
            tablesOf.insert(alias, table);
    }
    static const QRegularExpression nullTest(QStringLiteral("(?<![\\w.:$])(?:([\\w$]+)\\.)?([\\w$]+)\\s+is\\s+null"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (auto it = nullTest.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        const QString alias = m.captured(1).toUpper(), column = m.captured(2).toUpper();
        if (alias == QLatin1String("OLD") || alias == QLatin1String("NEW") || (alias.isEmpty() && !bareColumns))
            continue;
        const QList<QString> tables = tablesOf.values(alias);
        for (const IndexHead &h : heads)
            if (h.column == column && tables.contains(h.table) && detailedPlan.contains(QStringLiteral("Index \"%1\"").arg(h.index))) {
                const QString found = QStringLiteral("null entries of %1 (%2.%3 is null)").arg(h.index, h.table, h.column);
                if (!out.contains(found))
                    out << found;
            }
    }
    return out;
}

// The statements a recorder saw that read a history table in full, each with its plan.
inline QStringList HistoryReadsInFull(const kv::fb::PlanRecorder &recorder, const QStringList &historyIndexes)
{
    QStringList out;
    for (const auto &e : recorder.entries())
        if (const QStringList found = HistoryReadsInFull(e.plan, historyIndexes); !found.isEmpty())
            out << e.sql + QStringLiteral("\n  ") + found.join(QStringLiteral("; ")) + QStringLiteral("\n") + e.plan;
    return out;
}

// The statements a recorder saw that search a history index for its null entries, each with its plan.
inline QStringList NullEntryLookups(const kv::fb::PlanRecorder &recorder, const QList<IndexHead> &heads)
{
    QStringList out;
    for (const auto &e : recorder.entries())
        if (const QStringList found = NullEntryLookups(e.sql, e.plan, heads, true); !found.isEmpty())
            out << e.sql + QStringLiteral("\n  ") + found.join(QStringLiteral("; ")) + QStringLiteral("\n") + e.plan;
    return out;
}

} // namespace kvtest
