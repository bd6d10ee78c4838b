#include "database/product/kvInitialData.h"
#include "database/schema/hvsFIBDef.h"
#include "database/data/hvs_FIBTools.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvConstSchluessel.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDate>
#include <QDebug>
#include <QSet>
#include <functional>
#include <optional>

using kv::Format;
using kv::fb::Statement;
using kv::fb::Transaction;

namespace kvInitialData {

namespace {

void exec(Transaction &tr, const QString &sql)
{
    Statement q(tr.database(), tr, sql);
    q.execute();
}

// Runs one step; a failure is rolled back, logged and noted, and the caller goes on.
void runStep(StepFailures &result, Transaction &tr, const QString &step, const std::function<void()> &work)
{
    try {
        tr.start();
        work();
        hvs_FIBTools::CommitIfActive(tr);
    } catch (const std::exception &e) {
        hvs_FIBTools::RollbackIfActive(tr);
        const QString msg = step + QStringLiteral(": ") + QString::fromUtf8(e.what());
        qWarning().noquote() << "Reorganisation:" << msg;
        result.failures << msg;
    }
}

// The short sign of a "short|long" text when the "|" stands at position 2 to 11.
bool splitText(const QString &text, QString &shortSign, QString &longText)
{
    const int bar = text.indexOf(QLatin1Char('|'));
    if (bar < 1 || bar > 10) {
        longText = text;
        return false;
    }
    shortSign = text.left(bar);
    longText = text.mid(bar + 1);
    return true;
}

std::optional<int> lookupId(Transaction &tr, const QString &sql, const std::function<void(Statement &)> &bind)
{
    Statement q(tr.database(), tr, sql);
    bind(q);
    const QVariant v = q.scalar();
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toInt();
}

ListPart &listPart()
{
    static ListPart part = nullptr;
    return part;
}

} // namespace

void CreateInitialData(Transaction &tr)
{
    const QString today = hvs_FIBTools::DateToSQL(QDate::currentDate());
    const QString nutzer = QStringLiteral("insert into KV_NUTZER(ID,SIGNUM,NAME,JOB) values(%d,'%s','%s',0)");
    const QString adresse = QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%d,'%s',0)");
    const QString molkerei = QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,ANMELDUNG,JOB) values(%d,%d,%s,0)");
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
    try {
        tr.start();
        for (const QString &sql : statements)
            exec(tr, sql);
        tr.commit();
    } catch (...) {
        hvs_FIBTools::RollbackIfActive(tr);
        throw;
    }
}

StepFailures DropObsoleteObjects(Transaction &tr)
{
    struct Obsolete {
        int kind;
        const char *word, *name, *table;
    };
    static const Obsolete objects[] = {
        {okIndex, "index", "IDX_KV_PROBE_AWERTE_BPROBE_ART", "KV_PROBE_AWERTE"},
        {okTable, "table", "KV_BRIEFVERSAND", ""},
        {okGenerator, "generator", "KV_BRIEFVERSAND", ""},
        {okIndex, "index", "IDX_KV_UERGEBNIS_PDATUM", "KV_UERGEBNIS"},
        {okProcedure, "procedure", "KVP_BATCHPROBE_MF_ANALYSE", ""},
    };
    StepFailures result;
    runStep(result, tr, QStringLiteral("Veraltete Objekte"), [&] {
        for (const Obsolete &o : objects) {
            QStringList names;
            hvsFIBDef::ListCatalog(&tr, names, o.kind, true, QString::fromLatin1(o.table));
            if (names.contains(QString::fromLatin1(o.name)))
                exec(tr, Format(QStringLiteral("drop %s %s"), {QString::fromLatin1(o.word), QString::fromLatin1(o.name)}));
        }
    });
    return result;
}

void WriteStandardKeys(Transaction &tr, int job)
{
    using namespace kvConstSchluessel;
    exec(tr, QStringLiteral("delete from KV_SCHLUESSEL where (GRUPPE=15 and SCHLUESSEL=2)"));

    QSet<int> unseen;
    {
        Statement q(tr.database(), tr, Format(QStringLiteral("select ID from KV_SCHLUESSEL where ID<%d"), {1000000}));
        q.execute();
        while (q.next())
            unseen.insert(q.field(0).asInteger());
    }
    Statement update(tr.database(), tr,
                     QStringLiteral("update KV_SCHLUESSEL set TXT=:TXT, AKTIV=:AKTIV, JOB=:JOB where ID=:ID"));
    Statement insert(tr.database(), tr,
                     QStringLiteral("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,TXT,AKTIV,JOB) "
                                    "values(gen_id(KV_SCHLUESSEL_STD,1),:GRUPPE,:SCHLUESSEL,:NAME,:TXT,:AKTIV,:JOB) returning ID"));
    // a short sign is written only into a new row: the laboratory may change it
    auto write = [&](int group, int key, const QString &shortSign, bool hasShort, const QString &text, int aktiv) {
        const std::optional<int> id =
            lookupId(tr, QStringLiteral("select ID from KV_SCHLUESSEL where GRUPPE=:G and SCHLUESSEL=:S"), [&](Statement &q) {
                q.param(QStringLiteral("G")).setInteger(group);
                q.param(QStringLiteral("S")).setInteger(key);
            });
        if (id) {
            update.param(QStringLiteral("TXT")).setString(text);
            update.param(QStringLiteral("AKTIV")).setInteger(aktiv);
            update.param(QStringLiteral("JOB")).setInteger(job);
            update.param(QStringLiteral("ID")).setInteger(*id);
            update.execute();
            unseen.remove(*id);
            return;
        }
        insert.param(QStringLiteral("GRUPPE")).setInteger(group);
        insert.param(QStringLiteral("SCHLUESSEL")).setInteger(key);
        if (hasShort)
            insert.param(QStringLiteral("NAME")).setString(shortSign);
        else
            insert.param(QStringLiteral("NAME")).setNull();
        insert.param(QStringLiteral("TXT")).setString(text);
        insert.param(QStringLiteral("AKTIV")).setInteger(aktiv);
        insert.param(QStringLiteral("JOB")).setInteger(job);
        insert.execute();
        if (insert.next())
            unseen.remove(insert.field(0).asInteger());
        insert.close();
    };
    for (int g = 1; g <= GroupCount; ++g)
        write(g, -1, QString(), false, GroupName(g), 1);
    for (const TSchlRec &k : Keys) {
        QString shortSign, text;
        const bool hasShort = splitText(KeyText(k), shortSign, text);
        write(k.Gruppe, k.Schluessel, shortSign, hasShort, text, k.Status == 1 ? 0 : 1);
    }
    if (!unseen.isEmpty()) {
        QList<int> ids = unseen.values();
        std::sort(ids.begin(), ids.end());
        QStringList parts;
        for (int id : ids)
            parts << QString::number(id);
        exec(tr, Format(QStringLiteral("delete from KV_SCHLUESSEL where ID in (%s)"), {parts.join(QLatin1Char(','))}));
    }
}

void WriteSampleValueKinds(Transaction &tr, int job)
{
    using namespace kvConstPWert;
    Statement q(tr.database(), tr,
                QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV,JOB) "
                               "values(:ID,:NAME,:TXT,:SCAN,:SCANCODE,:AART,:SKLASSE,:MITTELWERT,:AKTIV,:JOB) matching(ID)"));
    for (int kind = 1; kind <= KindCount; ++kind) {
        const TSchlPWertRec &r = Kinds[kind - 1];
        // a scan code that the laboratory set is kept
        const std::optional<int> stored = lookupId(tr, QStringLiteral("select SCANCODE from KV_SCHL_PWERT where ID=:ID"),
                                                   [&](Statement &s) { s.param(QStringLiteral("ID")).setInteger(kind); });
        QString shortSign, text;
        const bool hasShort = splitText(QString::fromUtf8(r.Text), shortSign, text);
        q.param(QStringLiteral("ID")).setInteger(kind);
        if (hasShort)
            q.param(QStringLiteral("NAME")).setString(shortSign);
        else
            q.param(QStringLiteral("NAME")).setNull();
        q.param(QStringLiteral("TXT")).setString(text);
        q.param(QStringLiteral("SCAN")).setInteger(r.Scan);
        if (stored) {
            q.param(QStringLiteral("SCANCODE")).setInteger(*stored);
        } else if (DefaultScanCode(kind) != 0) {
            q.param(QStringLiteral("SCANCODE")).setInteger(DefaultScanCode(kind));
        } else {
            q.param(QStringLiteral("SCANCODE")).setNull();
        }
        q.param(QStringLiteral("AART")).setInteger(r.NoAArt == 0 ? 1 : 0);
        q.param(QStringLiteral("SKLASSE")).setInteger(r.NoSKlasse == 0 ? 1 : 0);
        q.param(QStringLiteral("MITTELWERT")).setInteger(r.NoMittelwert == 0 ? 1 : 0);
        q.param(QStringLiteral("AKTIV")).setInteger(r.Status == 0 || r.Status == 2 ? 1 : 0);
        q.param(QStringLiteral("JOB")).setInteger(job);
        q.execute();
    }
}

void ResetMembershipCache(Transaction &tr) { exec(tr, QStringLiteral("update KV_LIEF_MOLK_CACHE set aktuell=0 where aktuell=1")); }

StepFailures ReorganiseKeys(kv::fb::Database &db, int job)
{
    StepFailures result;
    Transaction tr(db);
    runStep(result, tr, QStringLiteral("Standardschlüssel"), [&] { WriteStandardKeys(tr, job); });
    runStep(result, tr, QStringLiteral("Probenwerte"), [&] { WriteSampleValueKinds(tr, job); });
    runStep(result, tr, QStringLiteral("Lieferanten-Cache"), [&] { ResetMembershipCache(tr); });
    return result;
}

void SetListPart(ListPart part) { listPart() = part; }

StepFailures RunReorganisation(kv::fb::Database &db, int job)
{
    StepFailures result = ReorganiseKeys(db, job);
    if (ListPart part = listPart())
        result.failures << part(db, job).failures;
    return result;
}

StepFailures CorrectRegionalKeys(kv::fb::Database &db)
{
    StepFailures result;
    Transaction tr(db);
    runStep(result, tr, QStringLiteral("Regionalschlüssel"), [&] { exec(tr, QStringLiteral("execute procedure KVP_TEST_ADRESSE(null)")); });
    return result;
}

} // namespace kvInitialData
