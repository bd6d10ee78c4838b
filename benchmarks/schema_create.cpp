// Creating a fresh database with the full product schema: through the schema engine, and with
// isql-fb running the same generated script, both on the embedded engine; and what a test pays
// instead, a copy of a created database that the schema opens as unchanged. Prints the times and
// their ratios.
#include "bench_best.h"
#include "database/schema/hvsFIBDef.h"
#include "database/product/kvSchema.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const char *const kUser = "SYSDBA";

// Times only Open() on a path where no database exists yet. The definition is filled before the
// clock starts, just as viaIsql() generates its script beforehand, so both sides measure the
// creation alone.
double viaEngine(const QString &path)
{
    kv::fb::Database db;
    db.setDBName(path);
    db.setUserName(QString::fromLatin1(kUser));
    kv::fb::Transaction tr(db, "test", "tr");
    THvsFIBDef def;
    def.Database = &db;
    def.Transaction = &tr;
    kvSchema::Fill(def);
    QElapsedTimer t;
    t.start();
    // Any result other than a new file, for instance because one was already there, would make the
    // time meaningless, so the program stops.
    if (def.Open(kv::TDateTime::encode(2026, 6, 1)) != iboNewFile)
        qFatal("schema engine did not create the database");
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // Closed after the clock is read. The file of the first round is copied later, so it should
    // not be left open.
    db.close();
    return ms;
}

double viaTemplateCopy(const QString &templ, const QString &path)
{
    kv::fb::Database db;
    db.setDBName(path);
    db.setUserName(QString::fromLatin1(kUser));
    kv::fb::Transaction tr(db, "test", "tr");
    THvsFIBDef def;
    def.Database = &db;
    def.Transaction = &tr;
    kvSchema::Fill(def);
    QElapsedTimer t;
    t.start();
    // QFile::copy() does not overwrite: it fails if the target exists, so each round needs a fresh
    // name. The copying is part of the measured time, together with the Open() that follows.
    if (!QFile::copy(templ, path))
        qFatal("cannot copy the template");
    if (def.Open(kv::TDateTime::encode(2026, 6, 1)) != iboNone)
        qFatal("the copy is not current");
    const double ms = double(t.nsecsElapsed()) / 1e6;
    db.close();
    return ms;
}

double viaIsql(const QString &path, const QString &scriptFile)
{
    THvsFIBDef def;
    kvSchema::Fill(def);
    QStringList script;
    // The definition has no database attached here; it serves only to produce the statements.
    def.BuildScript(script, true);
    QFile f(scriptFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the script");
    // The order is the order of execution: the dialect has to be set before the database is
    // created, and the database must exist before the tables.
    QStringList all{QStringLiteral("SET SQL DIALECT 3;"),
                    QStringLiteral("CREATE DATABASE '%1' PAGE_SIZE 4096 DEFAULT CHARACTER SET UNICODE_FSS;").arg(path),
                    THvsIBDef::UpdateTableSQL};
    all << script;
    f.write(all.join(QLatin1Char('\n')).toUtf8() + '\n');
    // Closing flushes the script to disk before isql-fb, a separate process, opens it.
    f.close();

    QElapsedTimer t;
    t.start();
    QProcess isql;
    // With -bail the tool stops at the first error and reports it in its exit code; without it a
    // half-created schema could pass for a success. The start of the process counts in the time.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                                           QString::fromLatin1(kUser), QStringLiteral("-i"), scriptFile});
    // Waits up to ten minutes instead of the default 30 seconds. The wait also fails if the
    // program could not be started.
    if (!isql.waitForFinished(600000) || isql.exitCode() != 0)
        qFatal("isql-fb failed: %s", isql.readAllStandardError().constData());
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first argument sets the number of rounds; text that is not a number reads as 0 and is
    // raised to 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : kvbench::Runs(3);
    QTemporaryDir dir;
    double engine = 0, isql = 0, copy = 0;
    for (int i = 0; i < runs; ++i) {
        // The engine must go first: the copy in each round is taken from engine0.fdb, which the
        // first round creates here.
        engine += viaEngine(dir.filePath(QStringLiteral("engine%1.fdb").arg(i)));
        isql += viaIsql(dir.filePath(QStringLiteral("isql%1.fdb").arg(i)), dir.filePath(QStringLiteral("script.sql")));
        copy += viaTemplateCopy(dir.filePath(QStringLiteral("engine0.fdb")), dir.filePath(QStringLiteral("copy%1.fdb").arg(i)));
    }
    engine /= runs;
    isql /= runs;
    copy /= runs;
    // Below 1 the engine is the faster one: 600 ms against 800 ms prints 0.75. The copy is
    // compared with the engine's time, not with that of isql-fb.
    std::printf("schema engine: %.0f ms\nisql-fb:       %.0f ms\nratio:         %.2f (mean of %d runs, embedded)\n", engine,
                isql, engine / isql, runs);
    std::printf("template copy: %.0f ms, baseline the schema engine's creation, ratio %.3f\n", copy, copy / engine);
    return 0;
}
