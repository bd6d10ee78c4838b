/*
 * Brings the shipped keys, value kinds, lists and program-list defaults into the database while
 * keeping certain values already stored there. RunReorganisation runs the key part and then the
 * list part on one TdmReorganisation; both hand their work to RunStep, which starts the shared
 * transaction, calls the work and commits. The writing methods therefore need an active tr and
 * leave the commit to the caller. Errors are gathered as texts in StepFailures, so one failed step
 * does not stop the next. Layout errors are first collected in layoutFailures_, because they must
 * not undo the list rows.
 */
#include "database/product/dm_Reorganisation.h"

#include "database/data/hvs_FIBTools.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvConstSchluessel.h"
#include "database/product/kvIndexStatistics.h"
#include "database/product/kvListe.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"

#include <QDebug>
#include <QSet>
#include <algorithm>
#include <optional>

using kv::Format;
using kv::fb::Statement;
using kv::fb::Transaction;

namespace {

void exec(Transaction &tr, const QString &sql)
{
    Statement q(tr.database(), tr, sql);
    q.execute();
}

// The short sign of a "short|long" text when the "|" stands at position 2 to 11.
bool splitText(const QString &text, QString &shortSign, QString &longText)
{
    const int bar = text.indexOf(QLatin1Char('|'));
    // The sign may have 1 to 10 characters: "AB|Text" gives "AB" and "Text". Otherwise the whole
    // text, bar included, becomes the long text and shortSign stays untouched, so callers must
    // look at the result.
    if (bar < 1 || bar > 10) {
        longText = text;
        return false;
    }
    shortSign = text.left(bar);
    longText = text.mid(bar + 1);
    return true;
}

// A null column gives nullopt just like a missing value, so the caller cannot tell the two apart.
std::optional<int> lookupId(Transaction &tr, const QString &sql, const std::function<void(Statement &)> &bind)
{
    Statement q(tr.database(), tr, sql);
    bind(q);
    const QVariant v = q.scalar();
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toInt();
}

} // namespace

namespace dm_Reorganisation {

LayoutHooks &Layouts()
{
    // Created on the first call and handed out by reference, so functions installed once serve all
    // later runs. Both are empty until then, and the callers test them before use.
    static LayoutHooks hooks;
    return hooks;
}

StepFailures RunReorganisation(kv::fb::Database &db, int job)
{
    TdmReorganisation dm(db, job);
    StepFailures result = dm.ReorganiseKeys();
    result.failures << dm.ReorganiseLists().failures;
    return result;
}

void RunStep(StepFailures &result, kv::fb::Transaction &tr, const QString &step, const std::function<void()> &work)
{
    // The start is inside the try, so a transaction that cannot start is noted like any other
    // failure. Exceptions not derived from std::exception pass through to the caller.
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

} // namespace dm_Reorganisation

using dm_Reorganisation::StepFailures;

TdmReorganisation::TdmReorganisation(kv::fb::Database &db, int job) : tr(db, this, QStringLiteral("tr")), job_(job) {}

void TdmReorganisation::runStep(StepFailures &result, const QString &step, const std::function<void()> &work)
{
    dm_Reorganisation::RunStep(result, tr, step, work);
}

StepFailures TdmReorganisation::ReorganiseKeys()
{
    StepFailures result;
    runStep(result, QStringLiteral("Standardschlüssel"), [&] { WriteStandardKeys(); });
    runStep(result, QStringLiteral("Probenwerte"), [&] { WriteSampleValueKinds(); });
    runStep(result, QStringLiteral("Lieferanten-Cache"), [&] { ResetMembershipCache(); });
    runStep(result, QStringLiteral("Indexstatistik"), [&] { RefreshIndexStatistics(); });
    return result;
}

StepFailures TdmReorganisation::ReorganiseLists()
{
    StepFailures result;
    runStep(result, QStringLiteral("Standardlisten"), [&] { WriteStandardLists(); });
    runStep(result, QStringLiteral("Programmlisten"), [&] { WriteProgramLists(); });
    // The list rows are committed by now, so raising the collected layout errors in a step of
    // their own reports them without rolling those rows back.
    if (!layoutFailures_.isEmpty())
        runStep(result, QStringLiteral("Layoutdateien"), [&] { throw kv::Exception(layoutFailures_.join(QStringLiteral("; "))); });
    // Emptied so that a second call on the same object does not report the old errors again.
    layoutFailures_.clear();
    if (const auto &resave = dm_Reorganisation::Layouts().ResaveStoredLayouts)
        runStep(result, QStringLiteral("Listenlayouts"), [&] { resave(tr, job_); });
    return result;
}

StepFailures TdmReorganisation::CorrectRegionalKeys()
{
    StepFailures result;
    runStep(result, QStringLiteral("Regionalschlüssel"), [&] { exec(tr, QStringLiteral("execute procedure KVP_TEST_ADRESSE(null)")); });
    return result;
}

// Rows are matched by group and key, not by ID, because the IDs come from a generator. An existing
// row gets its text and active flag renewed; a pair not found is inserted.
void TdmReorganisation::WriteStandardKeys()
{
    using namespace kvConstSchluessel;
    // Runs before the IDs are gathered and the keys written. If the constants contained this pair,
    // it would be inserted afresh, short sign included.
    exec(tr, QStringLiteral("delete from KV_SCHLUESSEL where (GRUPPE=15 and SCHLUESSEL=2)"));

    // Holds the stored IDs below 1000000 that no constant has claimed yet. Each written key takes
    // its ID out, and what remains is deleted at the end: with 5, 7 and 9 stored and 5 and 9
    // written, row 7 goes. Rows from 1000000 upwards are not touched by this.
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
            update.param(QStringLiteral("JOB")).setInteger(job_);
            update.param(QStringLiteral("ID")).setInteger(*id);
            update.execute();
            unseen.remove(*id);
            return;
        }
        insert.param(QStringLiteral("GRUPPE")).setInteger(group);
        insert.param(QStringLiteral("SCHLUESSEL")).setInteger(key);
        // The same statement serves every new key, so the null is set explicitly instead of
        // relying on what the previous key left in the parameter.
        if (hasShort)
            insert.param(QStringLiteral("NAME")).setString(shortSign);
        else
            insert.param(QStringLiteral("NAME")).setNull();
        insert.param(QStringLiteral("TXT")).setString(text);
        insert.param(QStringLiteral("AKTIV")).setInteger(aktiv);
        insert.param(QStringLiteral("JOB")).setInteger(job_);
        insert.execute();
        if (insert.next())
            unseen.remove(insert.field(0).asInteger());
        // The returned ID is a pending result; it is closed before the statement runs for the next
        // key.
        insert.close();
    };
    // Key -1 of a group carries the group's own name. It must be written here as well, or the row
    // would count as unclaimed and be deleted.
    for (int g = 1; g <= GroupCount; ++g)
        write(g, -1, QString(), false, GroupName(g), 1);
    for (const TSchlRec &k : Keys) {
        QString shortSign, text;
        const bool hasShort = splitText(KeyText(k), shortSign, text);
        // Status 1 makes a key inactive, any other status leaves it active. The row stays in the
        // table either way.
        write(k.Gruppe, k.Schluessel, shortSign, hasShort, text, k.Status == 1 ? 0 : 1);
    }
    // With nothing left over the list would be "in ()", which is not valid SQL.
    if (!unseen.isEmpty()) {
        QList<int> ids = unseen.values();
        std::sort(ids.begin(), ids.end());
        QStringList parts;
        for (int id : ids)
            parts << QString::number(id);
        exec(tr, Format(QStringLiteral("delete from KV_SCHLUESSEL where ID in (%s)"), {parts.join(QLatin1Char(','))}));
    }
}

void TdmReorganisation::WriteSampleValueKinds()
{
    using namespace kvConstPWert;
    // The statement overwrites each column it names in an existing row. Unlike with the standard
    // keys, the short sign is therefore replaced too, and a value to be kept has to be read
    // beforehand and written back.
    Statement q(tr.database(), tr,
                QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV,JOB) "
                               "values(:ID,:NAME,:TXT,:SCAN,:SCANCODE,:AART,:SKLASSE,:MITTELWERT,:AKTIV,:JOB) matching(ID)"));
    for (int kind = 1; kind <= KindCount; ++kind) {
        // Kinds are numbered from 1, the array from 0.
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
        // A stored code wins, even a 0. A null counts as not set and gets the default, and a
        // default of 0 is written as null.
        if (stored) {
            q.param(QStringLiteral("SCANCODE")).setInteger(*stored);
        } else if (DefaultScanCode(kind) != 0) {
            q.param(QStringLiteral("SCANCODE")).setInteger(DefaultScanCode(kind));
        } else {
            q.param(QStringLiteral("SCANCODE")).setNull();
        }
        // The table holds exclusions, the columns hold permissions, so 0 becomes 1 and any other
        // value 0. The same goes for the next two.
        q.param(QStringLiteral("AART")).setInteger(r.NoAArt == 0 ? 1 : 0);
        q.param(QStringLiteral("SKLASSE")).setInteger(r.NoSKlasse == 0 ? 1 : 0);
        q.param(QStringLiteral("MITTELWERT")).setInteger(r.NoMittelwert == 0 ? 1 : 0);
        // Here just 0 and 2 mean active, whereas for the keys everything but 1 does: a status of 3
        // would be active there and inactive here.
        q.param(QStringLiteral("AKTIV")).setInteger(r.Status == 0 || r.Status == 2 ? 1 : 0);
        q.param(QStringLiteral("JOB")).setInteger(job_);
        q.execute();
    }
}

void TdmReorganisation::ResetMembershipCache()
{
    // The condition spares rows already at 0, which would otherwise get a new record version for
    // nothing.
    exec(tr, QStringLiteral("update KV_LIEF_MOLK_CACHE set aktuell=0 where aktuell=1"));
    // rows whose membership went while their removal was blocked
    exec(tr, QStringLiteral("delete from KV_LIEF_MOLK_CACHE c where not exists(select 1 from KV_LIEF_MOLK l where l.ID = c.ID)"));
    // marks of memberships gone (those of the others go with their next refresh)
    exec(tr, QStringLiteral("delete from KV_LIEF_MOLK_AEND a where not exists(select 1 from KV_LIEF_MOLK l where l.ID = a.LIEF_MOLK)"));
}

void TdmReorganisation::RefreshIndexStatistics()
{
    kvIndexStatistics::RefreshAll(tr);
}

// Works through the shipped lists one by one: free the name, read the stored row, decide what may
// be replaced, write it, and pass on SDRUCK. The rename has to come first, since list names are
// unique and a derived list called "X" would block writing the standard list "X"; it becomes
// "[X]".
void TdmReorganisation::WriteStandardLists()
{
    using namespace kvListe;
    Statement rename(tr.database(), tr,
                     QStringLiteral("update KV_LISTE set NAME=:NEU, JOB=:JOB where ID>1000 and NAME=:NAME"));
    Statement passOn(tr.database(), tr,
                     QStringLiteral("update KV_LISTE set SDRUCK=:SDRUCK, JOB=:JOB where ID>1000 and GUID=:GUID"));
    // The layout itself is not fetched, just whether there is one.
    Statement read(tr.database(), tr, QStringLiteral("select GUID, SDRUCK, iif(REPORT is null, 1, 0) from KV_LISTE where ID=:ID"));
    for (const TListenRec &l : StandardLists) {
        const QString name = QString::fromLatin1(l.NAME);
        const QString guid = QString::fromLatin1(l.GUID);
        // a derived list carrying the standard list's name makes way for it
        rename.param(QStringLiteral("NEU")).setString(QLatin1Char('[') + name + QLatin1Char(']'));
        rename.param(QStringLiteral("JOB")).setInteger(job_);
        rename.param(QStringLiteral("NAME")).setString(name);
        // The exception raised here leaves the loop and rolls the step back, including the lists
        // already written in this run.
        try {
            rename.execute();
        } catch (const kv::fb::Error &e) {
            // the bracketed name may be taken already (list names are unique): name the list
            throw kv::Exception(QStringLiteral("Die Liste \"%1\" kann nicht in \"[%1]\" umbenannt werden: %2")
                                    .arg(name, QString::fromUtf8(e.what())));
        }

        read.param(QStringLiteral("ID")).setInteger(l.ID);
        read.execute();
        const bool exists = read.next();
        QString storedGuid;
        std::optional<int> sdruck;
        // Starts as true so that a missing row counts as a list without layout.
        bool noReport = true;
        if (exists) {
            // A null GUID and one made of blanks both end up empty, and so both count as missing.
            storedGuid = read.field(0).isNull() ? QString() : read.field(0).asString().trimmed();
            if (!read.field(1).isNull())
                sdruck = read.field(1).asInteger();
            noReport = read.field(2).asInteger() != 0;
        }
        read.close();

        // a list with a layout and a GUID keeps its name, text and layout
        const bool refresh = !exists || noReport || storedGuid.isEmpty();
        QByteArray report;
        const auto &load = dm_Reorganisation::Layouts().LoadStandardLayout;
        bool withReport = false;
        // a list without layout or without GUID gets the shipped layout again
        if (refresh && load) {
            // a file that cannot be taken leaves the list without layout and is named after the step
            try {
                // False means that no layout was delivered. The row is then written without
                // REPORT, and a list still lacking one qualifies again on the next run.
                withReport = load(l.ID, guid, report);
            } catch (const std::exception &e) {
                layoutFailures_ << QString::fromUtf8(e.what());
            }
        }
        // The stored value is kept except when it is null, or when it is 1 and the shipped one is
        // at least 2. Stored 1 and shipped 2 gives 2; stored 0 and shipped 2 stays 0; stored 3 and
        // shipped 1 stays 3.
        const bool takeSdruck = !sdruck || (*sdruck == 1 && l.SDRUCK >= 2);
        const int newSdruck = takeSdruck ? l.SDRUCK : *sdruck;

        // Names just the columns an update may change. The parameters set further down follow the
        // same conditions, so a column added here needs its value there and in the insert text
        // too.
        QStringList sets{QStringLiteral("TYP=:TYP"), QStringLiteral("ART=:ART"), QStringLiteral("AUSW_EBENE=:AUSW_EBENE"),
                         QStringLiteral("SDRUCK=:SDRUCK"), QStringLiteral("JOB=:JOB")};
        if (refresh)
            sets << QStringLiteral("NAME=:NAME") << QStringLiteral("TXT=:TXT");
        if (storedGuid.isEmpty())
            sets << QStringLiteral("GUID=:GUID");
        if (withReport)
            sets << QStringLiteral("REPORT=:REPORT");
        // Built anew for each list because its columns depend on what was found.
        Statement post(tr.database(), tr,
                       exists ? QStringLiteral("update KV_LISTE set %1 where ID=:ID").arg(sets.join(QLatin1Char(',')))
                              : QStringLiteral("insert into KV_LISTE(ID,NAME,TXT,GUID,TYP,ART,AUSW_EBENE,SDRUCK,JOB%1) "
                                               "values(:ID,:NAME,:TXT,:GUID,:TYP,:ART,:AUSW_EBENE,:SDRUCK,:JOB%2)")
                                    .arg(withReport ? QStringLiteral(",REPORT") : QString(),
                                         withReport ? QStringLiteral(",:REPORT") : QString()));
        post.param(QStringLiteral("ID")).setInteger(l.ID);
        post.param(QStringLiteral("TYP")).setInteger(l.TYP);
        post.param(QStringLiteral("ART")).setInteger(l.ART);
        // Values below 1 stand for no level and are stored as null.
        if (l.AUSW_EBENE >= 1)
            post.param(QStringLiteral("AUSW_EBENE")).setInteger(l.AUSW_EBENE);
        else
            post.param(QStringLiteral("AUSW_EBENE")).setNull();
        post.param(QStringLiteral("SDRUCK")).setInteger(newSdruck);
        post.param(QStringLiteral("JOB")).setInteger(job_);
        if (refresh || !exists) {
            post.param(QStringLiteral("NAME")).setString(name);
            post.param(QStringLiteral("TXT")).setString(QString::fromUtf8(l.TXT));
        }
        // A stored GUID is not replaced by the shipped one. For a new row storedGuid is empty, so
        // the parameter of the insert is set as well.
        if (storedGuid.isEmpty() || !exists)
            post.param(QStringLiteral("GUID")).setString(guid);
        if (withReport)
            post.param(QStringLiteral("REPORT")).setBytes(report);
        post.execute();

        // Derived lists share the GUID of their standard list and follow when its SDRUCK is taken
        // from the constants; if the stored value was kept, they are left alone. The stored GUID
        // goes before the shipped one, as the two may differ.
        if (takeSdruck) {
            passOn.param(QStringLiteral("SDRUCK")).setInteger(newSdruck);
            passOn.param(QStringLiteral("JOB")).setInteger(job_);
            passOn.param(QStringLiteral("GUID")).setString(storedGuid.isEmpty() ? guid : storedGuid);
            passOn.execute();
        }
    }
}

// RDB$DATABASE has exactly one row, so each execution inserts one default or, if user 0 already
// has a row for that program list, none. Existing rows are not updated, so a changed constant
// reaches only databases lacking the entry.
void TdmReorganisation::WriteProgramLists()
{
    using namespace kvListe;
    // the rows of user 0 are every user's defaults; a chosen list is kept
    Statement insert(tr.database(), tr,
                     QStringLiteral("insert into KV_NUTZER_PRGLST(ID,NUTZER,PRGLST,LISTE,JOB) "
                                    "select gen_id(KV_NUTZER_PRGLST,1),0,:PRGLST,:LISTE,:JOB from RDB$DATABASE "
                                    "where not exists(select 1 from KV_NUTZER_PRGLST where NUTZER=0 and PRGLST=:PRGLST2)"));
    for (int n = 1; n <= ProgramListCount; ++n) {
        insert.param(QStringLiteral("PRGLST")).setInteger(n);
        // The number is needed twice, as the inserted value and in the test for an existing row,
        // and is passed under two names.
        insert.param(QStringLiteral("PRGLST2")).setInteger(n);
        insert.param(QStringLiteral("LISTE")).setInteger(ProgramLists[n - 1].Liste);
        insert.param(QStringLiteral("JOB")).setInteger(job_);
        insert.execute();
    }
}
