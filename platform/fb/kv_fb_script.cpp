/*
 * Cuts a script into statements and runs them one after another in the caller's transaction. The
 * whole script is split before anything executes; COMMIT and ROLLBACK then go to the Transaction
 * object, the rest to the server as text. A failure leaves the loop as an exception, and work
 * committed earlier in the script stays committed.
 */
#include "platform/fb/kv_fb_script.h"

#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_internal.h"
#include "platform/fb/kv_fb_stop.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QRegularExpression>

namespace kv::fb {

namespace {

QString rightTrimmed(const QString &s)
{
    qsizetype end = s.size();
    while (end > 0 && s[end - 1].isSpace())
        --end;
    return s.left(end);
}

QString normalized(const QString &s)
{
    QString t = s.toUpper().trimmed();
    // One pass only halves a run of blanks, four to two and two to one, so it repeats until no
    // pair is left.
    while (t.contains(QLatin1String("  ")))
        t.replace(QLatin1String("  "), QLatin1String(" "));
    return t;
}

} // namespace

QStringList splitScript(const QStringList &lines)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QStringList current;
    for (const QString &raw : lines) {
        // Blank lines end up empty here and drop out of the statement; indentation stays.
        QString text = rightTrimmed(raw);
        while (!text.isEmpty()) {
            const qsizetype at = text.indexOf(term);
            if (at < 0) {
                current << text;
                break;
            }
            const QString before = text.left(at);
            if (!before.isEmpty())
                current << before;
            // In "SET TERM ^;" the old terminator ends the command, so the text compared is "SET
            // TERM ^"; the switch already holds for the rest of this line.
            const QString statement = normalized(current.join(QLatin1Char('\n')));
            if (statement == QLatin1String("SET TERM ^"))
                term = QStringLiteral("^");
            else if (statement == QLatin1String("SET TERM ;"))
                term = QStringLiteral(";");
            else if (!statement.isEmpty())
                out << current.join(QLatin1Char('\n')).trimmed();
            current.clear();
            text = text.mid(at + term.size());
        }
    }
    const QString rest = current.join(QLatin1Char('\n')).trimmed();
    if (!rest.isEmpty())
        out << rest;
    return out;
}

void executeImmediate(Transaction &tr, const QString &sql)
{
    EndIfStopSignalled();
    detail::Status s;
    const QByteArray text = sql.toUtf8();
    Firebird::ITransaction *t = tr.handle();
    // The length counts UTF-8 bytes, not characters; the null arguments stand for no parameters
    // and no result row.
    tr.database().handle()->execute(s.get(), t, static_cast<unsigned>(text.size()), text.constData(),
                                    static_cast<unsigned>(tr.database().sqlDialect()), nullptr, nullptr, nullptr,
                                    nullptr);
    s.check(sql);
}

void runScript(Database &db, Transaction &tr, const QStringList &lines,
               const std::function<void(const QString &)> &before)
{
    // Anchored, so only the plain forms match; "COMMIT RETAIN" goes to the server as a statement.
    static const QRegularExpression commit(QStringLiteral("^COMMIT( WORK)?$"));
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK( WORK)?$"));
    const QStringList statements = splitScript(lines);
    if (statements.isEmpty())
        return;
    db.clearStatementCache();
    for (const QString &sql : statements) {
        if (before)
            before(sql);
        const QString word = normalized(sql);
        if (commit.match(word).hasMatch())
            tr.commitIfActive();
        else if (rollback.match(word).hasMatch())
            tr.rollbackIfActive();
        else
            executeImmediate(tr, sql);
    }
}

} // namespace kv::fb
