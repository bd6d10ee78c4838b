/*
 * Runs the application's database session: opening and adapting the database, the login, the
 * settings, and the look, number entry and stored layouts of grids. DataModuleCreate is the entry;
 * it runs OpenDatabase behind the wait form, keeps the outcome in members, reports it and then
 * loads colours and settings. Two transactions share the work: tr serves the schema steps and the
 * plausibility colours, while trJob carries short statements that onTrJob starts and commits one
 * by one. GetAnmeldung caches the login on which job stamps and per-user layouts depend, and it
 * has to run before an onTrJob block, not inside one. CloseDatabase ends the background work and
 * both transactions before the connection goes.
 */
#include "database/dm/dm_DB.h"
#include "database/data/hvsFIBQuery.h"
#include "database/data/hvs_FIBTools.h"
#include "database/data/hvs_dbtools.h"
#include "database/data/kvMessages.h"
#include "database/dm/kvBackup.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvIndexStatistics.h"
#include "database/product/kvInitialData.h"
#include "database/product/kvTools.h"
#include "foundation/DatumMake.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvsListe.h"
#include "platform/core/kv_format.h"
#include "platform/core/kv_services.h"
#include "platform/data/kv_dataset.h"
#include "platform/fb/kv_fb_name.h"
#include "platform/fb/kv_fb_statement.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>

using hvs_FIBTools::CommitIfActive;
using hvs_FIBTools::RollbackIfActive;
using kv::fb::Statement;

// Set by the constructor and cleared by the destructor of the module it points to. The free job
// helpers below test it for null, so without a module they leave their field or parameter
// untouched.
TdmDB *dmDB = nullptr;

// ---- colours --------------------------------------------------------------------------------

namespace dm_DB {

// The whole top byte must be 0x80; 0x8000000F is a system colour, 0x000000FF is plain red.
bool IsSystemColor(TColor c) { return (quint32(c) & 0xFF000000u) == 0x80000000u; }
// Meaningful only after IsSystemColor has said yes: 0x8000000F gives 15, but red, 0x000000FF,
// would give 255.
int SystemColorIndex(TColor c) { return int(quint32(c) & 0xFFu); }

// A TColor holds red in its lowest byte, ARGB holds blue there, so the two bytes change places:
// RGB(164, 196, 235) is 0x00EBC4A4 and becomes 0xFFA4C4EB. The result is fully opaque for plain
// colours.
quint32 ColorToArgb(TColor c, const std::function<quint32(int)> &system)
{
    // System colours depend on the desktop, so the callback resolves them; clDefault and clNone
    // have no index and are passed as -1. Without a callback the answer is opaque black.
    if (IsSystemColor(c) || c == clDefault || c == clNone)
        return system ? system(c == clDefault || c == clNone ? -1 : SystemColorIndex(c)) : 0xFF000000u;
    const quint32 v = quint32(c);
    const quint32 r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// The way back for plain colours: 0xFFA4C4EB gives RGB(164, 196, 235). Alpha is dropped, and a
// system colour that went through ColorToArgb comes back as a fixed colour.
TColor ArgbToColor(quint32 argb)
{
    const int r = int((argb >> 16) & 0xFF), g = int((argb >> 8) & 0xFF), b = int(argb & 0xFF);
    return RGB(r, g, b);
}

} // namespace dm_DB

// ---- styles ---------------------------------------------------------------------------------

TcxStyle &TcxStyleRepository::Add(const QString &name)
{
    // Each style is a heap object of its own, so references and pointers handed out, such as those
    // kept in AnzeigeFarben, stay valid when more styles are added. The name is not checked for
    // duplicates; Find returns the one added first.
    styles_.push_back(std::make_unique<TcxStyle>());
    styles_.back()->Name = name;
    return *styles_.back();
}

// For callers that can do without the style: a missing name gives null, where Style throws. Case
// does not matter.
TcxStyle *TcxStyleRepository::Find(const QString &name)
{
    for (auto &s : styles_)
        if (s->Name.compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

// For styles the code cannot go on without, as in LoadPlausiColors; a misspelt name ends in an
// exception instead of a null pointer.
TcxStyle &TcxStyleRepository::Style(const QString &name)
{
    if (TcxStyle *s = Find(name))
        return *s;
    throw kv::Exception(QStringLiteral("Stil %1 nicht gefunden").arg(name));
}

namespace {

// One row is a look shared by several styles. BuildStyles turns each name into a separate style,
// so a later change to one leaves the others of its row alone.
struct StyleDef {
    // Split at the comma without trimming, so a blank after a comma would become part of the name
    // and Find would miss it.
    const char *names;  // several styles separated by ","
    TColor color;
    TColor text;
    int font;           // 0 none, 1 plain, 2 bold, 3 underlined
    TColor fontColor;
};

// The designed grid styles. A font colour other than window text is the style's text colour.
const StyleDef kStyles[] = {
    {"syHintergrund", clBtnFace, clDefault, 0, clWindowText},
    {"syBandHintergrund,syInactive,syIndicator,syRecordOk", RGB(164, 196, 235), clDefault, 0, clWindowText},
    {"syBandHeader,syHeader", clSkyBlue, clDefault, 0, clWindowText},
    {"syContent", clDefault, clBlack, 0, clWindowText},
    {"syContentEven", clWhite, clBlack, 0, clWindowText},
    {"syContentOdd", RGB(217, 234, 247), clBlack, 0, clWindowText},
    {"syFilterBox", RGB(255, 255, 225), clBlack, 0, clWindowText},
    {"syFooter", RGB(255, 255, 225), clNavy, 2, clWindowText},
    {"syGroup,syReadOnly,syPDatum_EW", RGB(241, 239, 226), clDefault, 0, clWindowText},
    {"syGroupBox,syIncSearch", RGB(254, 213, 71), clBlack, 0, clWindowText},
    {"syPreView", clDefault, clDefault, 0, clWindowText},
    {"sySelection", RGB(49, 106, 197), clWhite, 0, clWindowText},
    {"syPflichtfeld", clMoneyGreen, clDefault, 0, clWindowText},
    {"syRecordNotOk,syError,syLiefersperre,syUeberschreiter", clRed, clDefault, 0, clWindowText},
    {"syWarnung", clDefault, clRed, 1, clRed},
    {"syWarnungBold", clDefault, clRed, 2, clRed},
    {"syNotReadOnly", clWindow, clDefault, 0, clWindowText},
    {"syBewertungMW", clInfoBk, clDefault, 2, clWindowText},
    {"syBewertungMW_a", clWindow, clBlue, 2, clBlue},
    {"syContentBold,syBandHeaderBold", clDefault, clDefault, 2, clWindowText},
    {"syFreigabeprobe", clDefault, clRed, 2, clRed},
    {"syMW_Vorprobe", clDefault, clHighlight, 2, clHighlight},
    {"syVorprobenwert,syBProbe_Fertig", RGB(241, 239, 226), clDefault, 1, clWindowText},
    {"syPlausiNorm_Gr", RGB(185, 115, 115), clDefault, 1, clWindowText},
    {"syPlausiNorm_Kl", RGB(119, 187, 187), clDefault, 0, clWindowText},
    {"syPDatum_MW,syTab_Nutzer", RGB(254, 213, 71), clDefault, 0, clWindowText},
    {"syBriefKostenpflichtig", RGB(254, 213, 71), clDefault, 1, clWindowText},
    {"syNN_Korrektur", clRed, clDefault, 1, clWindowText},
    {"syTour_Fertig", RGB(0, 193, 0), clDefault, 0, clWindowText},
    {"syGW_Notif", clRed, clDefault, 3, clWindowText},
    {"syUErg_Stornoprobe,syUErg_SProbe,syUErg_LiefSperre,syUErg_LiefAbgemeldet", clMoneyGreen, clDefault, 0, clWindowText},
};

// ID is the key of the user's row in KV_ANZEIGE_EINST, so it must stay with its entry. The third
// value has to match a name in kStyles, or LoadAnzeigeEinstellungen leaves that place empty. The
// size 8 is repeated in the loop there.
const TAnzeigeFarbeRec kAnzeige[8] = {
    {1, QStringLiteral("Info Lieferant/ U-Ergebnisse/ Einzelwerte für MW"), QStringLiteral("syPDatum_EW")},
    {2, QStringLiteral("Info Lieferant/ U-Ergebnisse/ Mittelwert P-Datum"), QStringLiteral("syPDatum_MW")},
    {3, QStringLiteral("Info Lieferant/ U-Ergebnisse/ Probe storniert"), QStringLiteral("syUErg_Stornoprobe")},
    {4, QStringLiteral("Info Lieferant/ U-Ergebnisse/ Sonderprobe"), QStringLiteral("syUErg_SProbe")},
    {5, QStringLiteral("Info Lieferant/ U-Ergebnisse/ Liefersperre"), QStringLiteral("syUErg_LiefSperre")},
    {6, QStringLiteral("Info Lieferant/ U-Ergebnisse/ Lieferant abgemeldet"), QStringLiteral("syUErg_LiefAbgemeldet")},
    {7, QStringLiteral("Info Lieferant/ Bewertung/ Freigabeprobe"), QStringLiteral("syFreigabeprobe")},
    {8, QStringLiteral("Info Lieferant/ Briefe/ Kostenpflichtig"), QStringLiteral("syBriefKostenpflichtig")},
};

// Every name is closed by a line end, the last one too: A and B become "A\r\nB\r\n".
// fieldsFromText reverses this.
QString fieldsText(const QStringList &fields)
{
    QString s;
    for (const QString &f : fields)
        s += f + QStringLiteral("\r\n");
    return s;
}

// Takes any of the three line ends. The pair stands first in the pattern, otherwise one "\r\n"
// would count as two breaks and leave an empty field between two names.
QStringList fieldsFromText(const QString &text)
{
    QStringList out = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // The closing line end yields one empty piece: "A\r\nB\r\n" splits into A, B and "". Only that
    // last piece goes, so an empty text gives an empty list, while empty lines in the middle
    // remain.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Runs one statement on the shared short-statement transaction and commits; a failure rolls it
// back before it passes on, so the next short statement starts clean.
template <typename F>
auto onTrJob(kv::fb::Transaction &t, F work)
{
    // The work must not call anything that itself runs onTrJob on the same transaction,
    // GetAnmeldung for example: the inner commit would end the transaction the outer statements
    // still rely on.
    try {
        t.start();
        // A void result cannot be stored in a variable, so the two kinds of work need separate
        // branches, chosen at compile time.
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            t.commit();
        } else {
            // The result is taken as a value before the commit and handed out only if the commit
            // succeeds; a failed commit reaches the caller as an exception.
            auto r = work();
            t.commit();
            return r;
        }
    } catch (...) {
        RollbackIfActive(t);
        throw;
    }
}

} // namespace

// ---- module ---------------------------------------------------------------------------------

TdmDB::TdmDB(QObject *owner) : QObject(owner)
{
    // The module created last is the one the free helpers use.
    dmDB = this;
    db.AliasName = QStringLiteral("Korvanel");
    SetConfigFile(QStringLiteral("Korvanel.ibconf"));
    db.ConfigFile().SetCreateDefaultFile(true);
    // Schema changes run on tr; RunStartSteps and DataModuleCreate use the same transaction for
    // dropping old objects.
    def.Database = &db;
    def.Transaction = &tr;
    // The styles must exist before anything loads colours, since LoadPlausiColors throws when its
    // two are missing.
    BuildStyles();
}

TdmDB::~TdmDB()
{
    // An exception leaving a destructor would end the program, so a failed close is only logged.
    try {
        CloseDatabase();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Datenbank schließen:" << e.what();
    }
    // Another module may have taken over the pointer since; then it has to stay.
    if (dmDB == this)
        dmDB = nullptr;
}

// A relative path is looked up in the application directory, an absolute one is taken as it
// stands. User and password are read from the file in both cases.
void TdmDB::SetConfigFile(const QString &path)
{
    TConfigFileOptions options = TConfigFileOptions(cfoUseUser) | cfoUsePassword;
    if (!QDir::isAbsolutePath(path))
        options |= cfoApplicationDir;
    db.ConfigFile().SetOptions(options);
    db.ConfigFile().SetConfigFile(path);
}

// Meant to run once, from the constructor; a second run would add styles of the same names that
// Find does not reach.
void TdmDB::BuildStyles()
{
    for (const StyleDef &d : kStyles)
        for (const QString &name : QString::fromLatin1(d.names).split(QLatin1Char(','))) {
            TcxStyle &s = srGrid.Add(name);
            s.Color = d.color;
            s.TextColor = d.text;
            // Font 0 leaves HasFont false although FontColor is filled below. Font 2 sets HasFont
            // and Bold, font 3 HasFont and Underline, font 1 HasFont alone.
            s.HasFont = d.font != 0;
            s.Bold = d.font == 2;
            s.Underline = d.font == 3;
            s.FontColor = d.fontColor;
        }
    srGrid.ssView = {QStringLiteral("syHintergrund"), QStringLiteral("syContent"), QStringLiteral("syContentEven"),
                     QStringLiteral("syContentOdd"), QStringLiteral("syFilterBox"), QStringLiteral("syInactive"),
                     QStringLiteral("syIncSearch"), QStringLiteral("sySelection"), QStringLiteral("syFooter"),
                     QStringLiteral("syGroup"), QStringLiteral("syGroupBox"), QStringLiteral("syHeader"),
                     QStringLiteral("syIndicator"), QStringLiteral("syPreView")};
    // A copy taken at this point: names added to ssView later do not reach the band view.
    srGrid.ssBandView = srGrid.ssView;
    srGrid.ssBandView << QStringLiteral("syBandHintergrund") << QStringLiteral("syBandHeader");
    srGrid.ssView1 = {QStringLiteral("syNotReadOnly")};
}

// An empty list means success and stays silent. Otherwise the heading and one line per failure are
// kept in Messages and shown as one error; the caller goes on.
void TdmDB::reportFailures(const QString &what, const QStringList &failures)
{
    if (failures.isEmpty())
        return;
    const QString text = what + QLatin1Char('\n') + failures.join(QLatin1Char('\n'));
    Messages << text;
    kvMessages::ShowError(text);
}

// The row with ID 1 in KV_LABOR serves as the mark that the initial data are in. Other methods
// here read and update that same row, so they rely on it.
bool TdmDB::SeedMissing()
{
    return onTrJob(trJob, [&] {
        return hvs_FIBTools::QueryInteger(trJob, QStringLiteral("select count(*) from KV_LABOR where ID=1"), 0) == 0;
    });
}

// The order is drop, seed, reorganise. On a plain start, with iboNone and the seed present, only
// the dropping of obsolete objects runs. For a new file the seed query is skipped, because the
// answer is known.
void TdmDB::RunStartSteps()
{
    // a seed that failed at an earlier start is done now, and the constant tables with it
    const bool seed = OpenResult == iboNewFile || SeedMissing();
    // A file just created from the current definition holds no obsolete objects.
    if (OpenResult != iboNewFile)
        reportFailures(QStringLiteral("Veraltete Datenbankobjekte konnten nicht entfernt werden:"),
                       kvInitialData::DropObsoleteObjects(tr).failures);
    if (seed)
        kvInitialData::CreateInitialData(tr);
    // Runs after a new file, a changed schema or a late seed. Its failures are reported but do not
    // stop the start, whereas an exception from any of these steps makes the opening fail.
    if (OpenResult != iboNone || seed)
        reportFailures(QStringLiteral("Die Reorganisation ist nicht vollständig gelaufen:"),
                       kvInitialData::RunReorganisation(db, 0).failures);
}

// Failures leave as exceptions, which DataModuleCreate turns into a message. Only the note about
// the backup is caught here and kept as text.
void TdmDB::OpenDatabase()
{
    // The definition is filled once and reused when the database is opened again; without a fill
    // function there is nothing to compare the file with.
    if (def.Table.Count() == 0) {
        if (!fill_)
            throw kv::Exception(QStringLiteral("Kein Datenbankschema"));
        fill_(def);
    }
    // Bind ties this local object to events of def, and def outlives it. The guard below is
    // declared later and thus destroyed earlier, so the events are cleared while the object still
    // exists, also when Open throws.
    kvBackup::TSafetyBackup safety(db, kvTools::Settings());
    safety.Bind(def);
    const auto unbind = qScopeGuard([this] {
        def.OnBackupBeforeChange = nullptr;
        def.OnBeforeChangeDatabase = nullptr;
    });
    // A program date set from outside goes before the build date.
    OpenResult = safety.Open(def, ProgramDate.isNull() ? DatumMake::BuildDate() : ProgramDate);
    restoredText_ = safety.Restored();
    try {
        safetyText_ = safety.AfterOpen(OpenResult);
    } catch (const std::exception &e) {
        // the backup stays where it is and the start goes on, but whoever starts must hear of it
        safetyText_ = QStringLiteral("Der Vermerk der Sicherung vor der Anpassung konnte nicht gelesen oder geschrieben "
                                     "werden; keine Sicherung wird entfernt:\n%1")
                          .arg(QString::fromUtf8(e.what()));
    }
    // Stands outside the try block: a failing start step counts as a failed opening, unlike a
    // failing backup note.
    RunStartSteps();
}

// A static inside the function exists from the first call, so the hook can be set before any
// module is created and does not depend on the order of static initialisation. It is returned by
// reference to be assigned.
std::function<void(TdmDB &)> &TdmDB::OnSetListStyles()
{
    static std::function<void(TdmDB &)> hook;
    return hook;
}

// True means that the database is open and the settings are loaded; false that the opening failed,
// was reported and the connection closed. An exception from the loading steps after the opening is
// not caught here and reaches the caller.
bool TdmDB::DataModuleCreate()
{
    // the date dialogs of the kit check their dates by the product's rules
    kv::Services().DateCheck = [](TDataSet &ds) { kvTools::CheckDateFields(ds); };
    if (auto &setStyles = OnSetListStyles())
        setStyles(*this);
    // Results of an earlier attempt must not show up in this one.
    Messages.clear();
    safetyText_.clear();
    restoredText_.clear();
    openFailed_ = false;
    failCode_ = iboNone;
    failText_.clear();
    // the wait form shows errors itself and tells nothing: the outcome is kept here
    hvs_dbtools::RunWithWaitForm([this] {
        try {
            OpenDatabase();
        } catch (const EhvsIBDefException &e) {
            // This handler stands first because its exception carries a code; the general one
            // leaves failCode_ at iboNone, and its text is shown as it is.
            openFailed_ = true;
            failCode_ = e.code();
            failText_ = e.message();
        } catch (const std::exception &e) {
            openFailed_ = true;
            failText_ = QString::fromUtf8(e.what());
        }
    });
    // told whether the database opens or not: both files are the administrator's to weigh
    if (const QString notice = db.ConfigFile().Notice(); !notice.isEmpty()) {
        Messages << notice;
        qWarning().noquote() << notice;
        kvMessages::ShowInfo(notice);
    }
    if (openFailed_) {
        // A program older than its database is no fault of the data: the user is asked to update,
        // by an information box instead of an error.
        const QString text = failCode_ == iboOldExe ? QStringLiteral("Führen Sie bitte ein Update des Programms durch") : failText_;
        Messages << text;
        // also for the log of whoever looks after the installation, the way back included
        qWarning().noquote() << text;
        if (failCode_ == iboOldExe)
            kvMessages::ShowInfo(text);
        else
            kvMessages::ShowError(text);
        // The opening may have failed after the connection was made, for instance in a start step.
        // A failing close is only logged, so the caller still gets its false.
        try {
            CloseDatabase();
        } catch (const std::exception &e) {
            qWarning().noquote() << e.what();
        }
        return false;
    }
    if (!def.Notice.isEmpty()) {
        Messages << def.Notice;
        qWarning().noquote() << def.Notice;
        kvMessages::ShowInfo(def.Notice);
    }
    if (OpenResult == iboNewFile) {
        Messages << QStringLiteral("Datenbank wurde neu erzeugt");
        kvMessages::ShowInfo(Messages.last());
    } else if (OpenResult == iboChange) {
        // Dropping this index is optional: a failure is rolled back, so tr is clean for later
        // steps, then reported, and the start goes on.
        try {
            hvsFIBDef::DropIfExists(tr, QStringLiteral("PDATUM_DESC"), okIndex, QStringLiteral("KV_UERGEBNIS"));
            CommitIfActive(tr);
        } catch (const std::exception &e) {
            RollbackIfActive(tr);
            reportFailures(QStringLiteral("Veraltete Datenbankobjekte konnten nicht entfernt werden:"),
                           {QString::fromUtf8(e.what())});
        }
        if (!restoredText_.isEmpty()) {
            Messages << restoredText_;
            qWarning().noquote() << restoredText_;
            kvMessages::ShowInfo(restoredText_);
        }
        Messages << QStringLiteral("Datenbank wurde angepasst");
        kvMessages::ShowInfo(Messages.last());
    }
    // Shown after a new, changed or unchanged database alike, since AfterOpen is called for each
    // result.
    if (!safetyText_.isEmpty()) {
        Messages << safetyText_;
        qWarning().noquote() << safetyText_;
        kvMessages::ShowError(safetyText_);
    }
    // Without a row for this project DatumDB becomes an empty date instead of keeping the value of
    // an earlier opening.
    onTrJob(trJob, [&] {
        Statement q(db, trJob, QStringLiteral("select DATUM from HVS$UPDATE where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(def.ProjektID);
        q.execute();
        DatumDB = q.next() ? q.field(0).asTDateTime() : kv::TDateTime();
    });
    // The styles are already built, so these values only overwrite designed colours.
    LoadPlausiColors();
    LoadEinstellungen(false);
    // tables grown since their statistics were taken: in the background, the user waits for none
    kvIndexStatistics::StartBackground(db);
    return true;
}

// May be called again after a close: the test for a connection ends the second call. The
// background statistics are stopped first, because they work on the connection closed below.
void TdmDB::CloseDatabase()
{
    kvIndexStatistics::StopBackground(db);
    if (!db.Connected())
        return;
    // Pending work on tr is kept. Whatever is still open on trJob belongs to a statement that did
    // not finish, since onTrJob commits finished ones itself, so it is rolled back.
    CommitIfActive(tr);
    RollbackIfActive(trJob);
    db.Close();
}

// ---- session --------------------------------------------------------------------------------

int TdmDB::GetAnmeldung(int kind)
{
    // The date belongs to the login: a program left running past midnight logs in anew at the next
    // call.
    const QDate today = Today();
    const QString signum =
        kvTools::Settings().ReadString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QString()).trimmed();
    // a login under another signum must not keep the rights of the one before
    if (Job == 0 || AnmeldeDatum != today || signum != anmeldeSignum_) {
        // Cleared before the attempt, so an empty or unknown signum leaves all three at 0, and the
        // 0 in Job makes the next call try again.
        Job = NutzerID = Rechte = 0;
        anmeldeSignum_ = signum;
        if (!signum.isEmpty()) {
            onTrJob(trJob, [&] {
                Statement q(db, trJob, QStringLiteral("select NUTZER, RECHTE, JOB from KVP_ANMELDUNG(:SIGNUM,:DATUM)"));
                q.param(QStringLiteral("SIGNUM")).setString(signum);
                q.param(QStringLiteral("DATUM")).setDate(today);
                q.execute();
                if (q.next()) {
                    NutzerID = q.field(0).asInteger();
                    Rechte = q.field(1).asInteger();
                    Job = q.field(2).asInteger();
                    // Set only when the procedure returned a row; the date therefore stands for a
                    // login that worked.
                    AnmeldeDatum = today;
                }
                // The first query is finished before the next statement, which needs the job
                // number just read.
                q.close();
                Statement s(db, trJob, QStringLiteral("execute procedure KVP_SYNC_START(:JOB)"));
                s.param(QStringLiteral("JOB")).setInteger(Job);
                s.execute();
            });
        }
    }
    // 1 gives the job, 2 the user, 3 the rights; any other number gives 0, though the login has
    // been brought up to date all the same.
    switch (kind) {
    case 1: return Job;
    case 2: return NutzerID;
    case 3: return Rechte;
    default: return 0;
    }
}

// Two questions in turn: is the signum known, and does the hash match. An unknown signum shows an
// error, a wrong password returns false without a message; knownOut lets the caller tell them
// apart and may be null.
bool TdmDB::CheckPasswort(const QString &signum, qint32 hash, bool *knownOut)
{
    const hvs_FIBTools::TParamValues p{{QStringLiteral("SIGNUM"), signum}};
    const bool known = onTrJob(trJob, [&] {
        // The signum "0" counts as unknown without asking the database.
        return signum != QLatin1String("0") &&
               hvs_FIBTools::QueryInteger(trJob, QStringLiteral("select count(ID) from KV_NUTZER where SIGNUM=:SIGNUM"), 0, p) != 0;
    });
    if (knownOut)
        *knownOut = known;
    if (!known) {
        kvMessages::ShowError(QStringLiteral("Nutzer ist nicht angemeldet!"));
        return false;
    }
    return onTrJob(trJob, [&] {
        return hvs_FIBTools::QueryInteger(trJob, QStringLiteral("select PASSWORT from KV_NUTZER where SIGNUM=:SIGNUM"), 0, p) == hash;
    });
}

void TdmDB::SetPasswort(bool forUser, qint32 hash)
{
    // The laboratory password sits in the row with ID 1, the user's in the row of the current
    // login; the ID parameter below follows the same choice.
    const QString sql = forUser ? QStringLiteral("update KV_NUTZER set PASSWORT=:PASSWORT, JOB=:JOB where ID=:ID")
                                : QStringLiteral("update KV_LABOR set STAND_PASSWORT=:PASSWORT, JOB=:JOB where ID=:ID");
    // without a session the change would touch nobody and still be reported
    if (GetAnmeldung(1) == 0 && forUser)
        throw kv::Exception(QStringLiteral("Nutzer ist nicht angemeldet!"));
    // GetAnmeldung stands on the left of the condition above, so it runs for the laboratory
    // password too and Job is up to date here. Swapping the two operands would lose that.
    onTrJob(trJob, [&] {
        hvs_FIBTools::ExecuteSQL(trJob, sql, {{QStringLiteral("PASSWORT"), hash}, {QStringLiteral("JOB"), Job},
                                              {QStringLiteral("ID"), forUser ? NutzerID : 1}});
    });
    kvMessages::ShowInfo(QStringLiteral("Paßwort wurde geändert"));
}

QString TdmDB::GetNutzerText(bool signum)
{
    const QString sql = signum ? QStringLiteral("select SIGNUM from KV_NUTZER where ID=:ID")
                               : QStringLiteral("select NAME from KV_NUTZER where ID=:ID");
    // Called for its effect: it refreshes NutzerID, which the query uses, and has to be done
    // before the block on trJob begins.
    GetAnmeldung(2);
    return onTrJob(trJob, [&] { return hvs_FIBTools::QueryString(trJob, sql, {{QStringLiteral("ID"), NutzerID}}); });
}

int TdmDB::GetLaborID()
{
    // Asked once and then remembered; as long as the answer is 0 the next call asks again.
    if (LaborID == 0)
        LaborID = onTrJob(trJob, [&] { return hvs_FIBTools::QueryInteger(trJob, QStringLiteral("select max(ID) from KV_LABOR"), 0); });
    return LaborID;
}

int TdmDB::GetLBriefeErstRFolge()
{
    // Not remembered, unlike LaborID, so a change made elsewhere and committed is seen at the next
    // call.
    return onTrJob(trJob, [&] {
        return hvs_FIBTools::QueryInteger(trJob, QStringLiteral("select LBRIEFE_ERST_RFOLGE from KV_LABOR where ID=1"), 0);
    });
}

void TdmDB::SetLBriefeErstRFolge(int value)
{
    onTrJob(trJob, [&] {
        hvs_FIBTools::ExecuteSQL(trJob, QStringLiteral("update KV_LABOR set LBRIEFE_ERST_RFOLGE=:V, JOB=:JOB where ID=1"),
                                 {{QStringLiteral("V"), value}, {QStringLiteral("JOB"), Job}});
    });
}

bool TdmDB::GemeindeschlLeer()
{
    return onTrJob(trJob, [&] {
        return hvs_FIBTools::QueryInteger(trJob, QStringLiteral("select count(ID) from KV_GEMEINDESCHL"), 0) == 0;
    });
}

void TdmDB::LoadEinstellungen(bool afterSettings)
{
    // The settings were edited on tr, while everything below reads on trJob; uncommitted changes
    // would not be visible there.
    if (afterSettings)
        CommitIfActive(tr);
    LoadLaborOptionen(GetLaborID());
    QStringList lines;
    onTrJob(trJob, [&] { kvTools::LoadLaborAdressBlock(trJob, 1, lines); });
    QStringList parts;
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty())
            parts << l.trimmed();
    // Blank lines are left out and the others trimmed: "A", "" and " B " become "A B".
    LaborAdresse = parts.join(QLatin1Char(' '));
    // After an edit of the settings the display styles are not read again; that happens only when
    // the module starts.
    if (!afterSettings)
        LoadAnzeigeEinstellungen();
}

// Without a row for this ID all options keep the values they had.
void TdmDB::LoadLaborOptionen(int laborId)
{
    onTrJob(trJob, [&] {
        Statement q(db, trJob,
                    QStringLiteral("select PROBENEDIT_TYP,AUTOANALYZER,HARNST_AUSBLENDEN,ADIS_BEREITST,LISTENDRUCK_LEER,"
                                   "LISTENDRUCK_LEER_TXT from KV_LABOR where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(laborId);
        q.execute();
        if (q.next()) {
            // The only option with reversed sense: 1 switches it off, 0 or 2 switch it on. The
            // flags below are on at exactly 1.
            TourModus = q.field(0).asInteger() != 1;
            AutoAnalyzer = q.field(1).asInteger() == 1;
            HarnstAusblenden = q.field(2).asInteger() == 1;
            AdisBereitst = q.field(3).asInteger() == 1;
            ListendruckLeer = q.field(4).asInteger();
            ListendruckLeerTxt = q.field(5).asString().trimmed();
        }
    });
}

void TdmDB::LoadAnzeigeEinstellungen()
{
    for (int i = 0; i < 8; ++i) {
        // Reset first, so a place whose style is missing holds an empty entry with no style
        // instead of an old one.
        AnzeigeFarben[size_t(i)] = TAnzeigeFarbeRec();
        TcxStyle *style = srGrid.Find(kAnzeige[i].StyleName);
        if (!style)
            continue;
        AnzeigeFarben[size_t(i)] = kAnzeige[i];
        // Points into srGrid: colouring the style through the entry changes what the grids use.
        AnzeigeFarben[size_t(i)].Style = style;
        LoadAnzeigeStyle(AnzeigeFarben[size_t(i)]);
    }
}

// The entry takes its colours from the style before the user's row is laid over it. Afterwards
// Farbe, TextFarbe and Fett hold what the style had, and the style holds what the user chose.
void TdmDB::LoadAnzeigeStyle(TAnzeigeFarbeRec &entry)
{
    TcxStyle *s = entry.Style;
    if (!s)
        return;
    // Active unless the table says otherwise, so an entry without a row counts as switched on.
    s->Tag = 1;
    entry.Farbe = s->Color;
    entry.StdFarbe = s->Color == clDefault;
    entry.TextFarbe = s->FontColor;
    entry.StdTextFarbe = s->FontColor == clWindowText;
    entry.Fett = s->Bold;
    onTrJob(trJob, [&] {
        Statement q(db, trJob, QStringLiteral("select STATUS, FARBE_HG, FARBE_TEXT, TEXT_STYLE from KV_ANZEIGE_EINST where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(entry.ID);
        q.execute();
        // Leaves only the lambda: the transaction is still committed, and Aktiv is set below from
        // the default.
        if (!q.next())
            return;
        s->Tag = q.field(0).asInteger() == 1 ? 1 : 0;
        // a colour never set keeps the designed one
        if (!q.field(1).isNull())
            s->Color = q.field(1).asInteger();
        if (!q.field(2).isNull()) {
            // The window text colour means no colour of its own, so TextColor becomes clDefault;
            // any other, red for example, goes into both members. The table of designed styles
            // follows the same rule.
            const TColor text = q.field(2).asInteger();
            s->HasFont = true;
            s->FontColor = text;
            s->TextColor = text == clWindowText ? clDefault : text;
        }
        // Needed so that the bold flag counts even when no text colour is stored.
        s->HasFont = true;
        s->Bold = q.field(3).asInteger() == 1;
    });
    entry.Aktiv = s->Tag == 1;
}

void TdmDB::LoadPlausiColors()
{
    // Both styles are fetched before the transaction starts, so a missing one throws with nothing
    // to roll back.
    TcxStyle &kl = srGrid.Style(QStringLiteral("syPlausiNorm_Kl"));
    TcxStyle &gr = srGrid.Style(QStringLiteral("syPlausiNorm_Gr"));
    try {
        tr.start();
        Statement q(db, tr,
                    QStringLiteral("select NB_VFARBE, NB_VFONTFARBE, NB_BFARBE, NB_BFONTFARBE from KV_PGRENZE where ID="
                                   "(select max(ID) from KV_PGRENZE where ADRESSE=1)"));
        q.execute();
        if (q.next()) {
            // A null column leaves the designed colour in place.
            auto take = [&](int col, TColor &target) {
                if (!q.field(col).isNull())
                    target = q.field(col).asInteger();
            };
            take(0, kl.Color);
            take(1, kl.TextColor);
            take(2, gr.Color);
            take(3, gr.TextColor);
        }
        q.close();
        // Only this style is designed with a font, so its font colour must follow the text colour
        // just read; the other one has none.
        gr.FontColor = gr.TextColor;
        tr.commit();
    } catch (...) {
        RollbackIfActive(tr);
        throw;
    }
}

// ---- shared helpers -------------------------------------------------------------------------

void TdmDB::ExecSQL(kv::fb::Transaction &t, const QString &sql) { kvTools::ExecSQL(t, sql); }
// These setters differ only in the number of decimals handed on: 1, 2 or 3.
void TdmDB::SetText1Dec(TField &field, const QString &text) { kvTools::SetFloatFieldText(&field, text, 1, false); }
void TdmDB::SetText2Dec(TField &field, const QString &text) { kvTools::SetFloatFieldText(&field, text, 2, false); }
void TdmDB::SetText3Dec(TField &field, const QString &text) { kvTools::SetFloatFieldText(&field, text, 3, false); }
// As SetText3Dec, with the negation switched on; pwertDecimals asks for the same pair, 3 and true,
// for kind 8.
void TdmDB::SetText3DecNeg(TField &field, const QString &text) { kvTools::SetFloatFieldText(&field, text, 3, true); }

namespace dm_DB {

// Can trigger a login, and with it a complete transaction on trJob, so it must not be called from
// inside an onTrJob block.
void SetJobField(TField *field)
{
    if (field && dmDB)
        field->SetAsInteger(dmDB->GetAnmeldung(1));
}

// For a statement that itself runs on trJob, log in before the block; a login at this point would
// commit the transaction under it.
void SetJobParam(kv::fb::Param *param)
{
    if (param && dmDB)
        param->setInteger(dmDB->GetAnmeldung(1));
}

void SetJobParam(TParam *param)
{
    if (param && dmDB)
        param->SetAsInteger(dmDB->GetAnmeldung(1));
}

namespace {
// decimals and negation of the value kinds typed as whole numbers; -1: plain text
int pwertDecimals(int kind, bool &negate)
{
    // Written on every path, so the caller's flag is valid for each kind. Kind 8 gives 3 decimals
    // negated, kind 16 gives 3 as typed, and kind 5 gives -1.
    negate = false;
    switch (kind) {
    case 1: case 2: case 3: case 4: case 13: case 19: return 2;
    case 8: negate = true; return 3;
    case 16: return 3;
    case 20: case 23: return 1;
    default: return -1;
    }
}
} // namespace

void SetPWertText(TField *field, const QString &text, int kind)
{
    if (!field)
        return;
    // Covers both ways of writing, so a range error from the plain text route gets its unit as
    // well.
    try {
        bool negate = false;
        const int decimals = pwertDecimals(kind, negate);
        if (decimals >= 0) {
            kvTools::SetFloatFieldText(field, text, decimals, negate);
            return;
        }
        // Blank input becomes null, not an empty string.
        const QString t = text.trimmed();
        if (t.isEmpty())
            field->Clear();
        else
            field->SetAsString(t);
    } catch (const kv::ERangeError &e) {
        // the kind knows what the column counts in
        throw e.With(kvConstPWert::Einheit(kind));
    }
}

// For a plain-text kind nothing is attached, and a handler already present stays. The handler
// holds copies of its two values, since it outlives this call. The field is returned, null
// included, so that calls can be chained.
TField *AttachPWertSetText(TField *field, int kind)
{
    bool negate = false;
    const int decimals = pwertDecimals(kind, negate);
    if (field && decimals >= 0)
        field->OnSetText = [decimals, negate](TField &f, const QString &text) {
            kvTools::SetFloatFieldText(&f, text, decimals, negate);
        };
    return field;
}

// For columns whose rows differ in kind: it is read from the neighbouring field at each display
// and each entry, so the format follows the current record instead of being fixed once.
void AttachPWertByKind(TField *field, const QString &kindField, const QString &plainFormat, const QString &plainEditFormat,
                       bool typedByKind)
{
    if (!field)
        return;
    // A missing dataset, a missing or null kind field, or a number outside 1 to KindCount all give
    // 0, which means the plain format.
    auto kindOf = [kindField](const TField &f) {
        TField *k = f.DataSet() ? f.DataSet()->FindField(kindField) : nullptr;
        const int kind = k && !k->IsNull() ? k->AsInteger() : 0;
        return kind >= 1 && kind <= kvConstPWert::KindCount ? kind : 0;
    };
    field->OnGetText = [kindOf, plainFormat, plainEditFormat](TField &f, QString &text, bool display) {
        // A null shows as empty; formatting it would print a number that is not there.
        if (f.IsNull()) {
            text.clear();
            return;
        }
        // With a kind, its own display or edit format is used. With 0 it is plainFormat for
        // display, and for editing plainEditFormat, or plainFormat again if that is empty.
        const int kind = kindOf(f);
        const QString format = kind > 0 ? kvConstPWert::PWertFormat(kind, !display)
                                        : (display || plainEditFormat.isEmpty() ? plainFormat : plainEditFormat);
        text = kv::FormatFloat(format, f.AsFloat());
    };
    // With typedByKind false the text is taken as typed, even where the display follows the kind.
    field->OnSetText = [kindOf, typedByKind](TField &f, const QString &text) {
        const int kind = typedByKind ? kindOf(f) : 0;
        if (kind > 0) {
            SetPWertText(&f, text, kind);
            return;
        }
        const QString t = text.trimmed();
        if (t.isEmpty())
            f.Clear();
        else
            f.SetAsString(t);
    };
}

// Sets both directions, the display format and the reading of typed text, so that they agree on
// the same kind.
void SetupPWertField(TField *field, int kind)
{
    if (!field)
        return;
    kvConstPWert::SetFieldFormat(*field, kind);
    AttachPWertSetText(field, kind);
}

// A dataset without such a field does no harm as long as the lookup gives null: SetupPWertField
// returns at once.
void SetupPWertFieldOf(TDataSet &ds, int kind) { SetupPWertField(kvConstPWert::FindPWertField(ds, kind), kind); }

} // namespace dm_DB

// ---- stored grid layouts --------------------------------------------------------------------

void TdmDB::LoadListenCont(ThvsCustomListenContainer &container, int grid, int tab, ThvsTabTarget *tabs)
{
    // Fetched before the block below, because a login uses trJob itself.
    const int nutzer = GetAnmeldung(2);
    // Back to the program's design first, so a layout whose stored row has gone does not keep its
    // old fields.
    for (int i = 0; i < container.ListenCount(); ++i)
        container.GetListe(i)->RestoreDefault();
    onTrJob(trJob, [&] {
        Statement q(db, trJob, QStringLiteral("select ID, NAME, FELDER, PRG_LISTE from KV_LISTENCONT where NUTZER=:NUTZER and TYP=:TYP"));
        q.param(QStringLiteral("NUTZER")).setInteger(nutzer);
        q.param(QStringLiteral("TYP")).setInteger(grid);
        q.execute();
        while (q.next()) {
            const QString name = q.field(1).asString();
            // Stored rows and layouts are matched by caption, with case counting. A match only
            // replaces the visible fields; a name not found is a layout of the user's own and gets
            // a new item and a tab.
            ThvsListeItem *item = nullptr;
            for (int i = 0; i < container.ListenCount() && !item; ++i)
                if (container.GetListe(i)->Caption == name)
                    item = container.GetListe(i);
            if (!item) {
                item = container.AddListe();
                item->Caption = name;
                item->VisibleFields = fieldsFromText(q.field(2).asString());
                if (!q.field(3).isNull() && q.field(3).asInteger() > 0)
                    item->IniItem = QString::number(q.field(3).asInteger());
                // Tabs are added in step with the items, because the same index is used for both
                // from here on.
                if (tabs)
                    tabs->AddTab(name);
            } else {
                item->VisibleFields = fieldsFromText(q.field(2).asString());
            }
            // Kept for SaveListenCont, which passes it back to the edit procedure.
            item->ID = q.field(0).asInteger();
        }
    });
    // A negative tab leaves the selection as it is.
    if (tabs && tab >= 0) {
        tabs->SetCurrentIndex(tab);
        container.AssignListe(tab);
    }
}

int TdmDB::SaveListenCont(ThvsCustomListenContainer &container, int grid, bool userLayout, int index)
{
    ThvsListeItem *item = container.GetListe(index);
    if (!item)
        return 0;
    // A layout equal to the design needs no row: the stored one is deleted, and the ID goes to 0
    // because it would point to nothing.
    if (item->IsDefault()) {
        DeleteListenCont(container, grid, index);
        item->ID = 0;
        return 0;
    }
    const int nutzer = GetAnmeldung(2);
    bool isInt = false;
    // Only a whole number can be stored as the list reference: "12" is saved as 12, an empty or
    // other text as 0, which loading treats as none.
    const int liste = item->IniItem.trimmed().toInt(&isInt);
    // The procedure returns the ID of the row, which is kept in the item for the next save. ASTD
    // is 0 for a layout of the user's own and 1 for one of the program's.
    item->ID = onTrJob(trJob, [&] {
        return hvs_FIBTools::QueryInteger(
            trJob, QStringLiteral("select ID from KVP_EDIT_LISTENCONT(:AID,:ANUTZER,:ATYP,:ANAME,:AFELDER,:APRG_LISTE,:ASTD)"), 0,
            {{QStringLiteral("AID"), item->ID},
             {QStringLiteral("ANUTZER"), nutzer},
             {QStringLiteral("ATYP"), grid},
             {QStringLiteral("ANAME"), item->Caption},
             {QStringLiteral("AFELDER"), fieldsText(item->VisibleFields)},
             {QStringLiteral("APRG_LISTE"), isInt ? liste : 0},
             {QStringLiteral("ASTD"), userLayout ? 0 : 1}});
    });
    return item->ID;
}

// Removes only the database row, found by user, grid and caption and not by ID, so it also works
// for an item that was never saved. The item stays in the container; EditListenCont removes it
// there.
void TdmDB::DeleteListenCont(ThvsCustomListenContainer &container, int grid, int index)
{
    ThvsListeItem *item = container.GetListe(index);
    if (!item)
        return;
    const int nutzer = GetAnmeldung(2);
    onTrJob(trJob, [&] {
        kvTools::ExecSQL(trJob, QStringLiteral("delete from KV_LISTENCONT where NUTZER=:NUTZER and TYP=:TYP and NAME=:NAME"),
                         {{QStringLiteral("NUTZER"), nutzer}, {QStringLiteral("TYP"), grid}, {QStringLiteral("NAME"), item->Caption}});
    });
}

// With save set, a copy of the current layout is stored under a new name; otherwise the current
// layout is deleted after a Yes. Without windows both end without a change, as the input is
// cancelled and the question answered No.
void TdmDB::EditListenCont(ThvsCustomListenContainer &container, int grid, bool save, ThvsTabTarget &tabs)
{
    if (save) {
        QString name;
        if (!kvMessages::InputQuery(QStringLiteral("Anzeige speichern unter"), QStringLiteral("Name"), name) ||
            name.trimmed().isEmpty())
            return;
        // Names have to be unique within the container: loading and deleting find a layout by its
        // name alone.
        if (container.Captions().contains(name)) {
            kvMessages::ShowError(kv::Format(QStringLiteral("Anzeige \"%s\" schon vorhanden."), {name}));
            return;
        }
        const ThvsListeItem *source = container.GetListe(tabs.CurrentIndex());
        ThvsListeItem *item = container.AddListe();
        item->Caption = name;
        if (source) {
            item->VisibleFields = source->VisibleFields;
            bool isInt = false;
            source->IniItem.trimmed().toInt(&isInt);
            // A reference that is no number is not copied, since SaveListenCont would store it as
            // 0 anyway.
            if (isInt)
                item->IniItem = source->IniItem;
        }
        // The new tab comes last, like the new item, and its index is then used to find the item
        // for saving. Items and tabs must therefore keep the same order and number.
        tabs.AddTab(name);
        tabs.SetCurrentIndex(tabs.Count() - 1);
        SaveListenCont(container, grid, true, tabs.CurrentIndex());
        return;
    }
    const int index = tabs.CurrentIndex();
    ThvsListeItem *item = container.GetListe(index);
    if (!item || !kvMessages::YesNo(kv::Format(QStringLiteral("Anzeige \"%s\" löschen."), {item->Caption})))
        return;
    // The row goes first, because its caption is read from the item at this index. Then item and
    // tab are removed together, so that the indexes behind them still agree.
    DeleteListenCont(container, grid, index);
    container.DeleteListe(index);
    tabs.RemoveTab(index);
    // The tab that is current now gets its layout applied; a negative index means that none is
    // left.
    if (tabs.CurrentIndex() >= 0)
        container.AssignListe(tabs.CurrentIndex());
}
