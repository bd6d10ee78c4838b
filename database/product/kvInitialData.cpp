/*
 * Writes the first rows of a new database, tells whether they are missing, and drops objects left
 * by older schemas. The callers hand in the transaction: seeding starts and commits it, the check
 * leaves one that was already open as it is, and the removal hands it to the step runner of the
 * reorganisation. The check looks for the row that the seeding inserts last, so the two have to
 * change together. The removal asks the catalogue before each drop, so a repeated run finds
 * nothing left to do.
 */
#include "database/product/kvInitialData.h"
#include "database/schema/hvsFIBDef.h"
#include "database/data/hvs_FIBTools.h"
#include "database/product/dm_Reorganisation.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDate>
#include <QScopeGuard>
#include <functional>

using kv::Format;
using kv::fb::Statement;
using kv::fb::Transaction;

namespace kvInitialData {

namespace {

// Leaves the commit to the caller, so several calls in one transaction take effect or vanish
// together.
void exec(Transaction &tr, const QString &sql)
{
    Statement q(tr.database(), tr, sql);
    q.execute();
}

} // namespace

// The statement texts are built before the transaction starts; then they run in list order and are
// committed once.
void CreateInitialData(Transaction &tr)
{
    // The templates put quotes around names but not around this value, so it has to arrive as a
    // complete SQL expression.
    const QString today = hvs_FIBTools::DateToSQL(QDate::currentDate());
    const QString nutzer = QStringLiteral("insert into KV_NUTZER(ID,SIGNUM,NAME,JOB) values(%d,'%s','%s',0)");
    const QString adresse = QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%d,'%s',0)");
    const QString molkerei = QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,ANMELDUNG,JOB) values(%d,%d,%s,0)");
    // Rows come before those that name them: address 3 before dairy 3, dairy 3 and supplier 4
    // before membership 0, which joins them, and membership 0 before result 0. The dairies 2 and 3
    // are told apart by their numbers, -1 for the empty one and 0 for the unknown one.
    const QStringList statements = {
        Format(nutzer, {0, QStringLiteral("0"), QStringLiteral("Konvertierung")}),
        Format(nutzer, {10, QStringLiteral("ADM"), QStringLiteral("Administrator")}),
        Format(QStringLiteral("insert into KV_JOB(ID,NUTZER,DATUM) values(%d,%d,%s)"), {0, 0, today}),
        Format(adresse, {1, QStringLiteral("Labor")}),
        Format(QStringLiteral("insert into KV_Labor(ID,NUMMER,JOB) values(%d,0,0)"), {1}),
        Format(adresse, {2, QStringLiteral("leere Molkerei")}),
        Format(molkerei, {2, -1, today}),
        Format(adresse, {3, QStringLiteral("unbek. Molkerei")}),
        Format(molkerei, {3, 0, today}),
        Format(adresse, {4, QStringLiteral("unbek. Lieferant")}),
        Format(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(%d,%s,%d,0)"), {4, today, 2}),
        Format(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,JOB) values(0,%d,%d,%d,0)"), {3, 4, 0}),
        Format(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,JOB) values(0,0,%s,0)"), {today}),
    };
    tr.start();
    // Stays armed until the commit has returned, so an exception from a statement or from the
    // commit itself still ends in the rollback.
    auto undo = qScopeGuard([&] { hvs_FIBTools::RollbackIfActive(tr); });
    for (const QString &sql : statements)
        exec(tr, sql);
    tr.commit();
    undo.dismiss();
}

bool SeedRowsMissing(Transaction &tr)
{
    // Noted before the start below, because afterwards it could not be told whether the caller had
    // the transaction open.
    const bool wasActive = tr.active();
    tr.start();
    // the last seed row; the seeding is one transaction, so it stands for all of them
    Statement q(tr.database(), tr, QStringLiteral("select count(*) from KV_UERGEBNIS where ID=0"));
    const bool missing = q.scalar().toInt() == 0;
    q.close();
    // A transaction the caller had open stays open with its work uncommitted; only one begun here
    // is ended here.
    if (!wasActive)
        tr.commit();
    return missing;
}

StepFailures DropObsoleteObjects(Transaction &tr)
{
    struct Obsolete {
        int kind;
        const char *word, *name, *table;
    };
    // The kind selects the catalogue list to search and the word goes into the drop statement:
    // KV_BRIEFVERSAND occurs as a table and as a generator, and a database trigger is dropped with
    // plain "trigger". The table only narrows the search for indexes, since Firebird's index names
    // are unique in the whole database.
    static const Obsolete objects[] = {
        {okIndex, "index", "IDX_KV_PROBE_AWERTE_BPROBE_ART", "KV_PROBE_AWERTE"},
        {okTable, "table", "KV_BRIEFVERSAND", ""},
        {okGenerator, "generator", "KV_BRIEFVERSAND", ""},
        {okIndex, "index", "IDX_KV_UERGEBNIS_PDATUM", "KV_UERGEBNIS"},
        {okIndex, "index", "IDX_KV_UERGEBNIS_LIEF_MOLK", "KV_UERGEBNIS"},
        {okIndex, "index", "IDX_KV_PROBE_LIEF_MOLK", "KV_PROBE"},
        {okProcedure, "procedure", "KVP_BATCHPROBE_MF_ANALYSE", ""},
        {okDBTrigger, "trigger", "KV_CACHE_COMMIT", ""},
        {okTable, "table", "KV_TMP_LIEF_MOLK_AEND", ""},
        {okIndex, "index", "IDX_KV_LIEF_MOLK_AEND_LIEF_MOLK", "KV_LIEF_MOLK_AEND"},
    };
    StepFailures result;
    // All removals form one step: an exception leaves the lambda at once, so the drops after it
    // are not tried in this run.
    dm_Reorganisation::RunStep(result, tr, QStringLiteral("Veraltete Objekte"), [&] {
        for (const Obsolete &o : objects) {
            QStringList names;
            hvsFIBDef::ListCatalog(&tr, names, o.kind, true, QString::fromLatin1(o.table));
            if (names.contains(QString::fromLatin1(o.name)))
                exec(tr, Format(QStringLiteral("drop %s %s"), {QString::fromLatin1(o.word), QString::fromLatin1(o.name)}));
        }
        // The membership cache's row goes with its membership through a trigger of KV_LIEF_MOLK
        // now; the key would still refuse deletes from transactions that cannot see the row.
        hvsFIBDef::DropIfExists(tr, QStringLiteral("ID"), okForeignKey, QStringLiteral("KV_LIEF_MOLK_CACHE"));
        // The marks of changed results lost their primary key: a removed mark's index entry is
        // collected once, in the index of the membership.
        Statement pk(tr.database(), tr,
                     QStringLiteral("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'PK_KV_LIEF_MOLK_AEND'"));
        // "alter table ... drop constraint" raises for a constraint that does not exist, so the
        // catalogue is asked first; a database already converted gets 0 here and skips the
        // statement.
        const bool hasPk = pk.scalar().toInt() > 0;
        pk.close();
        if (hasPk)
            exec(tr, QStringLiteral("alter table KV_LIEF_MOLK_AEND drop constraint PK_KV_LIEF_MOLK_AEND"));
    });
    return result;
}

StepFailures RunReorganisation(kv::fb::Database &db, int job) { return dm_Reorganisation::RunReorganisation(db, job); }

} // namespace kvInitialData
