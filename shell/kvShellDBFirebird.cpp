/*
 * Implements the shell's data module on a Firebird database. OpenDatabase brings the file up to
 * the schema filled in by the constructor and then loads the laboratory options. Two transactions
 * share the attachment: tr_ carries schema and initial data, trJob_ the login and the short
 * queries. GetAnmeldung caches user, rights and job, and the methods that need the user call it
 * before their own statement.
 */
#include "shell/kvShellDBFirebird.h"

#include "database/product/kvInitialData.h"
#include "database/product/kvSchema.h"
#include "foundation/Hvs_ini.h"
#include "platform/fb/kv_fb_statement.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

QString signumFromIni(const ThvsIniFile &ini)
{
    return ini.ReadString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QString()).trimmed();
}

} // namespace

TkvShellDBFirebird::TkvShellDBFirebird(const QString &ConfigPath, ThvsIniFile *Ini) : ini_(Ini)
{
    ThvsIBConfigFile &cf = db_.ConfigFile();
    TConfigFileOptions options = cfoUseUser | cfoUsePassword;
    // A relative name is looked up with the application-folder option; an absolute path is taken
    // without it.
    if (!QDir::isAbsolutePath(ConfigPath))
        options |= cfoApplicationDir;
    cf.SetOptions(options);
    cf.SetConfigFile(ConfigPath);
    cf.SetCreateDefaultFile(true);
    db_.AliasName = QStringLiteral("Korvanel");
    db_.Loaded();
    def_.Database = &db_;
    def_.Transaction = &tr_;
    kvSchema::Fill(def_);
}

// An exception must not leave a destructor, as that would end the program, so errors from closing
// stop here.
TkvShellDBFirebird::~TkvShellDBFirebird()
{
    try {
        CloseDatabase();
    } catch (...) {
        // the attachment goes with the process; nothing is left to save
    }
}

ThvsIniFile &TkvShellDBFirebird::ini() const
{
    return ini_ ? *ini_ : Hvs_ini::IniFile();
}

QString TkvShellDBFirebird::ConfigFile() const
{
    return db_.ConfigFile().ConfigFile();
}

TibDBOpenResult TkvShellDBFirebird::OpenDatabase(kv::TDateTime ProgramDate)
{
    // The result decides the follow-up work. A new file gets initial data and a reorganisation, a
    // changed one loses obsolete objects and is reorganised, and iboNone just has obsolete objects
    // dropped.
    const TibDBOpenResult result = def_.Open(ProgramDate);
    if (result == iboNone || result == iboChange)
        kvInitialData::DropObsoleteObjects(tr_);
    if (result == iboNewFile)
        kvInitialData::CreateInitialData(tr_);
    if (result == iboNewFile || result == iboChange)
        kvInitialData::RunReorganisation(db_, 0);
    // LoadEinstellungen reads through trJob_, and a Firebird transaction does not see another's
    // uncommitted rows, so the initial data must be committed first.
    tr_.commitIfActive();
    LoadEinstellungen(false);
    return result;
}

void TkvShellDBFirebird::CloseDatabase()
{
    if (!db_.Connected())
        return;
    // Both transactions are finished before the attachment closes, so pending work is committed
    // and not lost.
    trJob_.commitIfActive();
    tr_.commitIfActive();
    db_.Close();
}

bool TkvShellDBFirebird::CheckPasswort(const QString &Signum, qint32 Hash)
{
    // The guard ends the transaction on each way out, including the exception for an unknown
    // signum.
    auto commit = qScopeGuard([this] { trJob_.commitIfActive(); });
    kv::fb::Statement count(db_, trJob_, QStringLiteral("select count(ID) from KV_NUTZER where SIGNUM=:SIGNUM"));
    count.param(QStringLiteral("SIGNUM")).setString(Signum);
    // The signum "0" is refused even if a user has it. Counting first keeps an unknown signum
    // apart from a user whose password is NULL, which compares as 0 below.
    if (Signum == QLatin1String("0") || count.scalar().toInt() == 0)
        throw EkvNichtAngemeldet();
    kv::fb::Statement pw(db_, trJob_, QStringLiteral("select PASSWORT from KV_NUTZER where SIGNUM=:SIGNUM"));
    pw.param(QStringLiteral("SIGNUM")).setString(Signum);
    const QVariant stored = pw.scalar();
    return (stored.isNull() ? 0 : stored.toInt()) == Hash;
}

// Logs in again when there is no job yet, the day has changed or the settings file names another
// signum. A program left running past midnight thus gets a new job at the next call.
int TkvShellDBFirebird::GetAnmeldung(int Kind)
{
    const QDate today = QDate::currentDate();
    const QString signum = signumFromIni(ini());
    // a login under another signum must not keep the rights of the one before
    if (job_ == 0 || anmeldeDatum_ != today || signum != signum_) {
        // The old values go first, so an empty signum or a login that returns no row leaves user,
        // rights and job at 0.
        job_ = nutzerID_ = rechte_ = 0;
        signum_ = signum;
        if (!signum.isEmpty()) {
            auto rollback = qScopeGuard([this] { trJob_.rollbackIfActive(); });
            kv::fb::Statement q(db_, trJob_,
                                QStringLiteral("select NUTZER, RECHTE, JOB from KVP_ANMELDUNG(:SIGNUM,:DATUM)"));
            q.param(QStringLiteral("SIGNUM")).setString(signum);
            q.param(QStringLiteral("DATUM")).setDate(today);
            q.execute();
            if (q.next()) {
                nutzerID_ = q.field(0).asInteger();
                rechte_ = q.field(1).asInteger();
                job_ = q.field(2).asInteger();
                anmeldeDatum_ = today;
            }
            q.close();
            // This runs in the login's transaction and uses the job just read, so both are
            // committed together or rolled back together.
            kv::fb::Statement sync(db_, trJob_, QStringLiteral("execute procedure KVP_SYNC_START(%1)").arg(job_));
            sync.execute();
            trJob_.commit();
            rollback.dismiss();
        }
    }
    switch (Kind) {
    case 1: return job_;
    case 2: return nutzerID_;
    case 3: return rechte_;
    default: return 0;
    }
}

void TkvShellDBFirebird::SetPasswort(bool ForUser, qint32 Hash)
{
    // This call comes before the guard because it may log in and commit on the same transaction.
    // It also refreshes nutzerID_, which the user's update needs below.
    const int job = GetAnmeldung(1);
    auto rollback = qScopeGuard([this] { trJob_.rollbackIfActive(); });
    kv::fb::Statement st(db_, trJob_,
                         ForUser ? QStringLiteral("update KV_NUTZER set PASSWORT=:PW, JOB=:JOB where ID=:ID")
                                 : QStringLiteral("update KV_LABOR set STAND_PASSWORT=:PW, JOB=:JOB where ID=:ID"));
    st.param(QStringLiteral("PW")).setInteger(Hash);
    st.param(QStringLiteral("JOB")).setInteger(job);
    // The laboratory's standard password is written to the row with ID 1.
    st.param(QStringLiteral("ID")).setInteger(ForUser ? nutzerID_ : 1);
    st.execute();
    trJob_.commit();
    rollback.dismiss();
}

QString TkvShellDBFirebird::GetNutzerText(bool WantSignum)
{
    const int id = GetAnmeldung(2);
    auto commit = qScopeGuard([this] { trJob_.commitIfActive(); });
    // A column name cannot be a statement parameter, so it is put into the text; it is one of two
    // fixed words.
    kv::fb::Statement st(db_, trJob_,
                         QStringLiteral("select %1 from KV_NUTZER where ID=%2")
                             .arg(WantSignum ? QStringLiteral("SIGNUM") : QStringLiteral("NAME"))
                             .arg(id));
    return st.scalar().toString();
}

bool TkvShellDBFirebird::GemeindeschlLeer()
{
    auto commit = qScopeGuard([this] { trJob_.commitIfActive(); });
    kv::fb::Statement st(db_, trJob_, QStringLiteral("select count(ID) from KV_GEMEINDESCHL"));
    return st.scalar().toInt() == 0;
}

void TkvShellDBFirebird::LoadEinstellungen(bool AfterSettings)
{
    // Changes still open in tr_ must be committed before trJob_ can read them.
    if (AfterSettings)
        tr_.commitIfActive();
    auto commit = qScopeGuard([this] { trJob_.commitIfActive(); });
    kv::fb::Statement st(db_, trJob_,
                         QStringLiteral("select PROBENEDIT_TYP, ADIS_BEREITST from KV_LABOR "
                                        "where ID=(select max(ID) from KV_LABOR)"));
    st.execute();
    // The row with the highest ID counts, and without a row the earlier options stay. Tour mode is
    // on for any PROBENEDIT_TYP but 1, while ADIS needs exactly 1.
    if (st.next()) {
        tourModus_ = st.field(0).asInteger() != 1;
        adisBereitst_ = st.field(1).asInteger() == 1;
    }
    st.close();
}
