/*
 * Loads and stores the layouts of lists in KV_LISTE and brings finished lists to a printer, the
 * preview, a PDF or the David server's folders. OutputReport decides the way: ShowReport for
 * preview and editor, otherwise RenderList and a document that is printed, saved or handed to
 * SendDavid. The database methods of TdmListe share its transaction, so each closes it again by
 * commit or rollback. Faxes take two steps: SendDavid puts a PDF and a job template into a staging
 * folder, and ConvertFaxPages later turns them into page images and jobs.
 */
#include "printing/lists/dm_Liste.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvListe.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_dbtools_wait.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_format.h"
#include "platform/data/kv_dataset.h"
#include "platform/fb/kv_fb_statement.h"
#include "printing/hvsPrint.h"
#include "printing/hvsPrintDocument.h"
#include "printing/hvsPrintGrid.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTransform>
#include <atomic>
#include <cstdio>
#include <map>

namespace fb = kv::fb;
using kv::report::Document;

namespace {

// Returns a reference to the pointer, so that GetListeModule can fill it and FreeListeModule can
// clear it.
TdmListe *&instance()
{
    static TdmListe *module = nullptr;
    return module;
}

int userId() { return dmDB ? dmDB->GetAnmeldung(2) : 0; }

// Files appear complete or not at all: the David server may pick them up at any moment. The
// rename alone gives that; a flush to disk per file (as QSaveFile does) would only cost a
// synchronous write for every PDF and job of a run.
void writeAtomic(const QString &fileName, const QByteArray &bytes)
{
    const auto fail = [&fileName] {
        return EListeError(kv::Format(QStringLiteral("Datei \"%s\" konnte nicht geschrieben werden!"), {fileName}));
    };
    // Separates the temporary names within this process, also between threads; the process id in
    // the name separates processes.
    static std::atomic<unsigned> serial{0};
    // a new name the server's patterns do not match; one left by an earlier run is passed over
    QFile f;
    for (int attempt = 0;; ++attempt) {
        f.setFileName(QStringLiteral("%1.%2-%3~").arg(fileName, QString::number(QCoreApplication::applicationPid()), QString::number(serial++)));
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        // NewOnly refuses an existing file, and only then is the next number tried. If the file
        // does not exist, the cause is another one, such as a missing folder, and trying again
        // would not help.
        if (attempt >= 100 || !f.exists())
            throw fail();
    }
    // The flush hands Qt's buffer to the system, so that a full disk is noticed before the rename.
    const bool written = f.write(bytes) == bytes.size() && f.flush();
    f.close();
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system. On POSIX systems std::rename replaces an existing target, which QFile::rename would
    // refuse.
    if (!written || f.error() != QFileDevice::NoError ||
        std::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(fileName).constData()) != 0) {
        f.remove();
        throw fail();
    }
}

// A job template as plain text; written back in the encoding it was read in.
struct TemplateText {
    QString text;
    bool utf8 = true;
    QByteArray bytes(const QString &t) const { return utf8 ? t.toUtf8() : kv::toAnsi(t); }
};

TemplateText readTemplate(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EListeError(kv::Format(QStringLiteral("Datei \"%s\" konnte nicht gelesen werden!"), {fileName}));
    const QByteArray raw = f.readAll();
    TemplateText t;
    // UTF-8 is tried first because ANSI umlauts rarely form valid UTF-8. Plain ASCII therefore
    // counts as UTF-8.
    QStringDecoder dec(QStringDecoder::Utf8);
    // The decoding happens with the assignment to the text, so hasError gives an answer only after
    // it.
    t.text = dec(raw);
    if (dec.hasError()) {
        t.utf8 = false;
        t.text = kv::fromAnsi(raw);
    }
    return t;
}

QString davidFolder()
{
    QString folder = kvTools::DavidVerzeichnis(-1, false).trimmed();
    // The callers append "/" and a name themselves; "/srv/david/" becomes "/srv/david".
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    if (folder.isEmpty())
        throw EListeError(QStringLiteral("Für den Versand per Fax oder E-Mail ist kein Verzeichnis eingestellt "
                                         "(Organisation > Einstellungen, Seite \"Drucker\")."));
    if (!QFileInfo(folder).isDir())
        throw EListeError(QStringLiteral("Verzeichnis für DAVID-Ausgabe ist ungültig!"));
    return folder;
}

// What "[david]" becomes: the folder as the David server names it (it may run elsewhere).
QString davidServerName(const QString &folder)
{
    return kvTools::Settings().ReadString(QStringLiteral("Drucker"), QStringLiteral("David Server"), folder);
}

QString subFolder(const QString &folder, const char *sub)
{
    const QString dir = folder + QLatin1Char('/') + QLatin1String(sub);
    // mkpath also succeeds if the folder is already there.
    if (!QDir().mkpath(dir))
        throw EListeError(kv::Format(QStringLiteral("Verzeichnis \"%s\" konnte nicht angelegt werden!"), {dir}));
    return dir;
}

bool isLandscape(const ThvsPrint &print) { return print.Page.Orientation == poLandscape; }

bool layoutEmpty(const ThvsPrint &print)
{
    // The paper is not counted: a list with letter paper but no items of its own still has no
    // layout.
    return print.Page.Head.Count() == 0 && print.Page.Content.Count() == 0 && print.Page.Foot.Count() == 0;
}

QString tableOf(const ThvsPrintItem *item)
{
    // Reads the table through the property list, so that item classes with a "Table" property need
    // not be known here.
    const TPropInfo *p = item->FindProp(QStringLiteral("Table"));
    return p && p->Get ? p->Get(*item).toString() : QString();
}

// Strikes the tables that are in use off the list; what remains in names at the end is unused.
// Case does not matter in the comparison.
void examine(const ThvsPrintItem *item, QStringList &names)
{
    const QString table = tableOf(item);
    if (table.isEmpty())
        return;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(table, Qt::CaseInsensitive) == 0) {
            names.removeAt(i);
            // The removal shifts the following entries, so the loop must not go on with this
            // index.
            break;
        }
    if (const auto *c = dynamic_cast<const ThvsPrintItemContainer *>(item))
        for (int i = 0; i < c->Count(); ++i)
            examine(c->Items(i), names);
}

struct StdVar {
    const char *name;
    const char *description;
};
// The order is fixed by SetStdVariable, which takes the index; SetListVariables relies on 1 and 2.
constexpr StdVar kStdVars[] = {
    {"Absender", "Absender"}, {"Listenname", "Listenname"}, {"Listenbez", "Listenbezeichnung"}, {"Adresstyp", "Adresstyp"}};

QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

// ---- the module -------------------------------------------------------------------------------

TdmListe::TdmListe(QObject *owner) : QObject(owner), tr(dmDB->db, this, QStringLiteral("tr")) {}

TdmListe::~TdmListe()
{
    // An exception must not leave a destructor, so a failed commit is dropped here.
    try {
        tr.commitIfActive();
    } catch (...) {
    }
}

bool TdmListe::LoadReport(ThvsPrint &print, int listeID, bool elektronisch)
{
    // Without a list id the print stays as it is, and the call still counts as successful.
    if (listeID <= 0)
        return true;
    ApplyReport(print, ReadReport(listeID, elektronisch));
    return true;
}

// Reads from the database without touching a print object; ApplyReport does the rest. The result
// carries the layout either as bytes or as a file name, and the paper separately.
TdmListe::TStoredReport TdmListe::ReadReport(int listeID, bool elektronisch)
{
    TStoredReport r;
    r.ListeID = listeID;
    if (listeID <= 0)
        return r;
    // Ends the read transaction on every way out, also after an exception. The statements live in
    // inner blocks and are gone by then.
    auto commit = qScopeGuard([this] { tr.commitIfActive(); });
    // Selects the column pair: VORLAGE and VORLAGE_AKTIV, or VORLAGE_E and VORLAGE_E_AKTIV for
    // electronic output. A single arg call replaces both places of %1.
    const QString sfx = elektronisch ? QStringLiteral("_E") : QString();
    int vorlage = 0;
    {
        fb::Statement q(dmDB->db, tr,
                        QStringLiteral("select VORLAGE%1 from KV_LISTE where ID=:ID and VORLAGE%1_AKTIV=1").arg(sfx));
        q.param(QStringLiteral("ID")).setInteger(listeID);
        vorlage = q.scalar().toInt();
    }
    if (vorlage > 0) {
        // The paper is the REPORT of another row in KV_LISTE, the one the template column points
        // to.
        fb::Statement q(dmDB->db, tr, QStringLiteral("select REPORT from KV_LISTE where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(vorlage);
        q.execute();
        if (q.next() && !q.field(0).isNull()) {
            r.HasPaper = true;
            r.Paper = q.field(0).asBytes();
        }
    }
    {
        fb::Statement q(dmDB->db, tr, QStringLiteral("select REPORT, GUID, NAME, TXT from KV_LISTE where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(listeID);
        q.execute();
        if (q.next()) {
            r.Name = q.field(2).asString();
            r.Txt = q.field(3).asString();
            if (!q.field(0).isNull()) {
                r.HasReport = true;
                r.GUID = q.field(1).asString();
                r.Report = q.field(0).asBytes();
            } else if (const QString file = ReportFileName(listeID); QFileInfo::exists(file)) {
                // Only the path is noted; the file is read in ApplyReport. It counts only while
                // the REPORT column is null, so a layout in the database takes precedence.
                r.File = file;
            }
        }
    }
    return r;
}

// With itemsLoaded the layout is taken as already present, and only the work after loading is
// done: dropping unused data sets and noting an empty layout.
void TdmListe::ApplyReport(ThvsPrint &print, const TStoredReport &stored, bool itemsLoaded)
{
    if (stored.ListeID <= 0)
        return;
    if (!itemsLoaded) {
        // A print object may have held another list before; GUID, paper and items are cleared so
        // that nothing of it remains when the new list has no paper or no layout.
        print.SetGUID({});
        print.ClearPaper();
        print.ClearItems();
        if (stored.HasPaper)
            LoadReportBytes(print, stored.Paper, false, true);
        if (stored.HasReport) {
            print.SetGUID(stored.GUID);
            LoadReportBytes(print, stored.Report, false, false);
        } else if (!stored.File.isEmpty()) {
            print.LoadFromFile(stored.File);
        }
    }
    // While designing, the data sets stay, since the user may still want to place any of them.
    if (!print.AllowDesign)
        removeUnusedDataSets(print);
    // The old entry for this print goes first. That leaves at most one entry per print, and a
    // print that has received a layout is no longer reported as empty.
    std::erase_if(emptyLayouts_, [&](const auto &e) { return e.first == &print; });
    if (layoutEmpty(print))
        emptyLayouts_.emplace_back(&print, stored.Name.isEmpty() ? QString::number(stored.ListeID) : stored.Name);
}

// Compares the address only and does not access the print. An empty result means that no empty
// layout was noted for it.
QString TdmListe::EmptyLayoutList(const ThvsPrint *print) const
{
    for (const auto &e : emptyLayouts_)
        if (e.first == print)
            return e.second;
    return {};
}

// Starts with the names of all data sets, lets examine strike off those used in content, head and
// foot, and deletes the rest. Sets with OnlyOneRecord stay even if no item names them.
void TdmListe::removeUnusedDataSets(ThvsPrint &print)
{
    QStringList names;
    for (int i = 0; i < print.DataSets.Count(); ++i) {
        const TDataSet *ds = print.DataSets.GetItem(i)->DataSet();
        names << (ds ? ds->Name : QString());
    }
    for (const ThvsPrintList *list : {static_cast<ThvsPrintList *>(&print.Page.Content),
                                      static_cast<ThvsPrintList *>(&print.Page.Head),
                                      static_cast<ThvsPrintList *>(&print.Page.Foot)})
        for (int i = 0; i < list->Count(); ++i)
            if (dynamic_cast<const ThvsPrintItemContainer *>(list->Items(i)))
                examine(list->Items(i), names);
    for (const QString &name : std::as_const(names)) {
        // Searches by name again for each entry, because every Delete shifts the positions; for
        // the same reason the loop ends after the first hit.
        for (int i = 0; i < print.DataSets.Count(); ++i) {
            ThvsPrintDataSetItem *item = print.DataSets.GetItem(i);
            const TDataSet *ds = item->DataSet();
            if ((ds ? ds->Name : QString()) == name) {
                if (!item->OnlyOneRecord)
                    print.DataSets.Delete(i);
                break;
            }
        }
    }
}

bool TdmListe::StoreReport(ThvsPrint &print, int listeID, int /*job*/)
{
    try {
        fb::Statement q(dmDB->db, tr, QStringLiteral("update KV_LISTE set REPORT=:REPORT, JOB=:JOB where ID=:ID"));
        // The layout is written out inside the try block, so an error while saving it is reported
        // like a database error.
        q.param(QStringLiteral("REPORT")).setBytes(print.SaveToStream());
        dm_DB::SetJobParam(&q.param(QStringLiteral("JOB")));
        q.param(QStringLiteral("ID")).setInteger(listeID);
        q.execute();
        tr.commit();
        return true;
    } catch (const std::exception &e) {
        // Rolled back before the message appears, so that the transaction does not stay open while
        // the user reads it.
        tr.rollbackIfActive();
        kvMessages::ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

// Clears the old part first, also for a null blob. The result false therefore means an emptied
// layout, not an unchanged one.
bool TdmListe::LoadReportBytes(ThvsPrint &print, const QByteArray &blob, bool isNull, bool paper)
{
    if (paper)
        print.ClearPaper();
    else
        print.ClearItems();
    if (isNull)
        return false;
    if (paper)
        print.LoadPaperFromStream(&blob);
    else
        print.LoadFromStream(blob);
    return true;
}

bool TdmListe::LoadReportBlob(ThvsPrint &print, const TField &blobField, bool paper)
{
    return LoadReportBytes(print, blobField.IsNull() ? QByteArray() : blobField.AsBytes(), blobField.IsNull(), paper);
}

bool TdmListe::SaveReportToBlob(ThvsPrint &print, TField &blobField, bool paper)
{
    const QByteArray bytes = paper ? print.SavePaperToStream() : print.SaveToStream();
    // An empty layout is stored as null, which ReadReport treats as having no layout in the
    // database.
    if (bytes.isEmpty()) {
        blobField.Clear();
        return false;
    }
    blobField.SetValue(bytes);
    return true;
}

bool TdmListe::LoadReportFileToBlob(TField &blobField, int listeID, bool force)
{
    // A value already in the field is kept unless force is set. If the file is missing, the field
    // stays unchanged even then.
    if (!blobField.IsNull() && !force)
        return false;
    const QString file = ReportFileName(listeID);
    if (!QFileInfo::exists(file))
        return false;
    blobField.Clear();
    // The file holds the layout as text, the field takes the binary form.
    blobField.SetValue(ThvsPrint::TextToBinaryStream(file));
    return true;
}

QString TdmListe::ReportFileName(int listeID)
{
    const QString folder = programFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : programFolderOverride();
    const QString sub = QStringLiteral("REPORT");
    // List 42 gives "PR_0042.HVSRPT"; numbers of more than four digits are written out in full.
    const QString file = QStringLiteral("PR_%1.HVSRPT").arg(listeID, 4, 10, QLatin1Char('0'));
    const QString exact = QDir(folder).filePath(sub + QLatin1Char('/') + file);
    if (QFileInfo::exists(exact))
        return exact;
    // layouts copied from elsewhere may come in lower case
    const QDir dir(folder);
    // Searches folder and file name without regard to case, which matters on file systems that
    // distinguish it.
    for (const QString &d : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (d.compare(sub, Qt::CaseInsensitive) == 0)
            for (const QString &f : QDir(dir.filePath(d)).entryList(QDir::Files))
                if (f.compare(file, Qt::CaseInsensitive) == 0)
                    return QDir(dir.filePath(d)).filePath(f);
    // Returned even though the file does not exist, so callers have to test for it.
    return exact;
}

quint8 TdmListe::GetListeArt(int listeID)
{
    // Declared before the statement and thus destroyed after it: the query is finished when the
    // commit comes.
    auto commit = qScopeGuard([this] { tr.commitIfActive(); });
    fb::Statement q(dmDB->db, tr, QStringLiteral("select ART from KV_LISTE where ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(listeID);
    const int art = q.scalar().toInt();
    // Values outside 1 to 3, such as the 0 of an unset column, become 2.
    return art >= 1 && art <= 3 ? quint8(art) : quint8(2);
}

int TdmListe::GetListenSchluessel(int listeID)
{
    auto commit = qScopeGuard([this] { tr.commitIfActive(); });
    fb::Statement q(dmDB->db, tr, QStringLiteral("select ID_SCHL from KVP_GUID_LISTENSCHL(:ID)"));
    q.param(QStringLiteral("ID")).setInteger(listeID);
    const int key = q.scalar().toInt();
    // Keys outside 1 to 54 become 0, for which ListKeyInfo selects no routine.
    return key >= 1 && key <= 54 ? key : 0;
}

bool TdmListe::UserWantsPrinterDialog()
{
    // A negative value means not read yet. After the first query the answer is kept, so a later
    // change in KV_NUTZER goes unnoticed until the field is negative again.
    if (DruckAuswahl < 0) {
        auto commit = qScopeGuard([this] { tr.commitIfActive(); });
        fb::Statement q(dmDB->db, tr, QStringLiteral("select DRUCKAUSWAHL from KV_NUTZER where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(userId());
        DruckAuswahl = q.scalar().toInt();
    }
    return DruckAuswahl == 1;
}

QString TdmListe::SavePDF(const Document &doc, const TDavidParameter &david)
{
    QString folder = kvTools::GetVerzeichnis(1, 10).trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw EListeError(QStringLiteral("Verzeichnis für PDF-Dateien ist ungültig!"));
    // Finds a name that is still free, so an earlier PDF of the same list is not overwritten.
    const QString name = dm_Liste::FreeBaseName(dm_Liste::SafeFileName(david.Name), {{folder, QStringLiteral(".pdf")}});
    const QString file = QDir(folder).filePath(name + QStringLiteral(".pdf"));
    writeAtomic(file, kv::report::pdfBytes(doc, name));
    return file;
}

std::vector<TPrgListeRow> TdmListe::ProgramListRows(int slot)
{
    auto commit = qScopeGuard([this] { tr.commitIfActive(); });
    std::vector<TPrgListeRow> rows;
    fb::Statement q(dmDB->db, tr,
                    QStringLiteral("SELECT PRGLST, LISTE, LISTE_NAME, LISTE_TXT, AKTIV FROM KVP_I_NUTZER_PRGLST(:NUTZER, :PRGLST)"));
    q.param(QStringLiteral("NUTZER")).setInteger(userId());
    q.param(QStringLiteral("PRGLST")).setInteger(slot);
    q.execute();
    while (q.next()) {
        TPrgListeRow r;
        r.Liste = q.field(1).asInteger();
        // Name "A" with text "B" shows as "A - B"; with a null text the name stands alone.
        r.Caption = q.field(3).isNull() ? q.field(2).asString()
                                        : kv::Format(QStringLiteral("%s - %s"), {q.field(2).asString(), q.field(3).asString()});
        r.Aktiv = q.field(4).asInteger() == 1;
        rows.push_back(r);
    }
    return rows;
}

void TdmListe::SetUserProgramList(int slot, int listeID, int job)
{
    try {
        fb::Statement q(dmDB->db, tr, QStringLiteral("execute procedure KVP_EDIT_NUTZER_PRGLST(:N, :S, :L, :J)"));
        q.param(QStringLiteral("N")).setInteger(userId());
        q.param(QStringLiteral("S")).setInteger(slot);
        q.param(QStringLiteral("L")).setInteger(listeID);
        q.param(QStringLiteral("J")).setInteger(job);
        q.execute();
        tr.commit();
    } catch (const std::exception &e) {
        // As in StoreReport, the rollback comes before the message; the caller learns of the
        // failure only through that message.
        tr.rollbackIfActive();
        kvMessages::ShowError(QString::fromUtf8(e.what()));
    }
}

// ---- dispatch ------------------------------------------------------------------------------------

QStringList TdmListe::SendDavid(const Document &doc, TDavidParameter david)
{
    // Versand is a set of bits: 2 sends by mail, 4 by fax, 6 does both. A missing folder or an
    // unusable address value raises an error before the first file is written.
    const QString folder = davidFolder();
    const QString server = davidServerName(folder);
    // The values go into a job text as they are, where a line break would start a line of its own.
    // Both are checked, whichever way of sending is chosen.
    dm_Liste::CheckDispatchValue(david.EMail, QStringLiteral("eMail"));
    dm_Liste::CheckDispatchValue(david.Fax, QStringLiteral("Fax"));
    QString base = dm_Liste::SafeFileName(david.Name);
    QStringList written;
    if (david.Versand & 2) {
        if (!kvTools::IsEmail(david.EMail))
            throw EListeError(kv::Format(QStringLiteral("eMail-Adresse \"%s\" ist ungültig!"), {david.EMail}));
        const QString pdfDir = subFolder(folder, "pdf");
        const QString mailDir = subFolder(folder, "mail");
        const TemplateText t = readTemplate(folder + QStringLiteral("/david_mail.txt"));
        // The name has to be free in both folders, because the job refers to its PDF by this
        // common name.
        const QString name = dm_Liste::FreeBaseName(base, {{pdfDir, QStringLiteral(".pdf")}, {mailDir, QStringLiteral(".qelmail")}});
        QString job = t.text;
        job.replace(QStringLiteral("[mail]"), david.EMail).replace(QStringLiteral("[liste]"), name).replace(QStringLiteral("[david]"), server);
        const QString pdf = pdfDir + QLatin1Char('/') + name + QStringLiteral(".pdf");
        // The PDF comes before the job: the server may take up the job at once and must then find
        // the PDF.
        writeAtomic(pdf, kv::report::pdfBytes(doc, name));
        const QString jobFile = mailDir + QLatin1Char('/') + name + QStringLiteral(".qelmail");
        writeAtomic(jobFile, t.bytes(job));
        written << pdf << jobFile;
    }
    if (david.Versand & 4) {
        if (david.Fax.trimmed().isEmpty())
            throw EListeError(QStringLiteral("Angabe Fax-Nr. fehlt"));
        // Format 2 means landscape. OutputReport sets it from the page, other callers must have
        // set it before.
        const QString staging = kvTools::FaxVerzeichnis(david.Format == 2);
        const TemplateText t = readTemplate(folder + QStringLiteral("/david_fax.txt"));
        const QString hoch = kvTools::FaxVerzeichnis(false), quer = kvTools::FaxVerzeichnis(true);
        // Checks both staging folders and also the names that the conversion will give to page 1.
        // A fax the server has not fetched yet is thus not overwritten, even if its staging files
        // are already gone.
        const QString name = dm_Liste::FreeBaseName(
            base, {{hoch, QStringLiteral(".pdf")}, {quer, QStringLiteral(".pdf")}, {hoch, QStringLiteral("_0000.qelfax")},
                   {quer, QStringLiteral("_0000.qelfax")}, {folder + QStringLiteral("/fax"), QStringLiteral("_1.qelfax")},
                   {folder + QStringLiteral("/pdf"), QStringLiteral("_page1.pcx")}});
        QString job = t.text;
        // A "[seite]" in the template stays in place here; convertFolder puts the page number in
        // later.
        job.replace(QStringLiteral("[fax]"), david.Fax).replace(QStringLiteral("[liste]"), name).replace(QStringLiteral("[david]"), server);
        const QString pdf = QDir(staging).filePath(name + QStringLiteral(".pdf"));
        writeAtomic(pdf, kv::report::pdfBytes(doc, name));
        const QString pageTemplate = QDir(staging).filePath(name + QStringLiteral("_0000.qelfax"));
        // The suffix "_0000.qelfax" marks the fax as waiting: NoFaxJobsPending looks for such
        // files and TakeBackFax derives the fax's name from them.
        writeAtomic(pageTemplate, t.bytes(job));
        written << pdf << pageTemplate;
    }
    return written;
}

namespace {
Document storedDocument(const TField &blobField)
{
    const QByteArray stored = blobField.IsNull() ? QByteArray() : blobField.AsBytes();
    // A null field and an empty one are both treated as no document.
    if (stored.isEmpty())
        throw EListeError(QStringLiteral("Es ist kein gespeichertes Dokument vorhanden!"));
    return hvsPrintDocument::ReadDocument(stored);
}
} // namespace

// The orientation is not taken from the stored document; david.Format has to carry the value that
// RenderToBlob put into its format field.
QStringList TdmListe::SendBlob(const TField &blobField, const TDavidParameter &david)
{
    return SendDavid(storedDocument(blobField), david);
}

void TdmListe::PrintBlob(const TField &blobField, quint8 listKind)
{
    dm_Liste::PrintDocument(storedDocument(blobField), listKind);
}

// Converts first and looks afterwards. A converted fax has lost its template in the staging
// folder, so a remaining one means that the conversion did not succeed.
bool TdmListe::NoFaxJobsPending()
{
    hvs_dbtools::RunWithWaitForm([this] { dm_Liste::ConvertFaxPages(*this); });
    const QStringList pattern{QStringLiteral("*.qelfax")};
    if (!QDir(kvTools::FaxVerzeichnis(false)).entryList(pattern, QDir::Files).isEmpty())
        return false;
    return QDir(kvTools::FaxVerzeichnis(true)).entryList(pattern, QDir::Files).isEmpty();
}

// Withdraws a fax that is still in the staging folder. It expects the path of the page template,
// the last one SendDavid returns for a fax, and does nothing for other names.
void TdmListe::TakeBackFax(const QString &pageTemplate)
{
    const QFileInfo info(pageTemplate);
    const QString suffix = QStringLiteral("_0000.qelfax");
    if (!info.fileName().endsWith(suffix))
        return;
    const QString base = info.fileName().chopped(suffix.size());
    const QDir dir = info.dir();
    // exactly this fax's pages: "X_5" must not take "X_50_page1"
    const QRegularExpression own(QStringLiteral("^%1_page\\d+\\.png$").arg(QRegularExpression::escape(base)));
    // The wildcard only narrows the listing and own decides: for "X_5" both "X_5_page12.png" and
    // "X_5_page1_page2.png" are listed, but only the first is removed.
    for (const QString &f : dir.entryList({base + QStringLiteral("_page*.png")}, QDir::Files))
        if (own.match(f).hasMatch())
            QFile::remove(dir.filePath(f));
    QFile::remove(dir.filePath(base + QStringLiteral(".pdf")));
    QFile::remove(pageTemplate);
}

// ---- module routines -----------------------------------------------------------------------------

namespace dm_Liste {

// Created at the first call, for which dmDB must already exist, and owned by the application
// object.
TdmListe *GetListeModule()
{
    if (!instance())
        instance() = new TdmListe(QCoreApplication::instance());
    return instance();
}

void FreeListeModule()
{
    delete instance();
    // Cleared so that the next GetListeModule creates a new module instead of returning the
    // deleted one.
    instance() = nullptr;
}

// The user interface enters its functions here. Without PreparePrinter the step is skipped,
// without PrinterDialog a required dialog counts as cancelled, and a missing Editor or Preview
// raises an error when it is needed.
TOutputHooks &Hooks()
{
    static TOutputHooks hooks;
    return hooks;
}

QString &ProgramFolder() { return programFolderOverride(); }

QString SelectedPrinterName()
{
    const kvListe::PrinterHooks &h = kvListe::Printers();
    return h.SelectedPrinter ? h.SelectedPrinter() : QString();
}

namespace {
// The list kind's printer is the selected one for the time of one output; the printer selected
// before comes back on every path.
class ListPrinterScope {
public:
    // The initialiser notes the current printer before the body selects another one; in the other
    // order the old choice would be lost.
    explicit ListPrinterScope(int listKind) : saved_(SelectedPrinterName()) { kvListe::SelectListPrinter(listKind); }
    ~ListPrinterScope()
    {
        if (const kvListe::PrinterHooks &h = kvListe::Printers(); h.SelectPrinter)
            h.SelectPrinter(saved_);
    }
    ListPrinterScope(const ListPrinterScope &) = delete;
    ListPrinterScope &operator=(const ListPrinterScope &) = delete;

private:
    QString saved_;
};

void preparePrinter(QPrinter &printer)
{
    const QString name = SelectedPrinterName();
    // Without a selected name the printer keeps the one QPrinter chose. The hook runs afterwards
    // and so sees the final name.
    if (!name.isEmpty())
        printer.setPrinterName(name);
    if (Hooks().PreparePrinter)
        Hooks().PreparePrinter(printer);
}
} // namespace

void PrintDocument(const Document &doc, int listKind)
{
    // Must come before preparePrinter, which asks for the printer selected at that moment.
    ListPrinterScope scope(listKind);
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    kv::report::printDocument(doc, printer);
}

// Refuses an empty layout instead of producing blank pages. For the message it tries the name
// noted by ApplyReport, then the variable "Listenname", then the name of the print.
Document RenderList(ThvsPrint &print)
{
    if (layoutEmpty(print)) {
        // Asks for an existing module only, so that none is created just for the message.
        QString name = instance() ? instance()->EmptyLayoutList(&print) : QString();
        if (name.isEmpty())
            name = print.GetVariableText(QStringLiteral("Listenname"));
        if (name.isEmpty())
            name = print.Name;
        throw EListeError(kv::Format(QStringLiteral("Die Liste \"%s\" hat kein Layout!"), {name}));
    }
    return print.RenderDocument();
}

bool OutputReport(ThvsPrint &print, quint8 listKind, quint8 ausgabe, TDavidParameter david)
{
    // Values up to 1 mean no dispatch. Then 3 prints directly and 4 writes a PDF, both without a
    // window, while the other kinds of output go through ShowReport.
    if (david.Versand <= 1) {
        if (ausgabe == 3 || ausgabe == 4) {
            const Document doc = RenderList(print);
            david.Format = isLandscape(print) ? 2 : 1;
            if (ausgabe == 3)
                PrintDocument(doc, listKind);
            else
                GetListeModule()->SavePDF(doc, david);
            return true;
        }
        const bool result = ShowReport(print, listKind, ausgabe);
        // False reaches the caller only for the kinds up to 1, where the printer dialog can be
        // declined.
        return ausgabe <= 1 ? result : true;
    }
    const Document doc = RenderList(print);
    // Must be set before SendDavid, which chooses the staging folder by it.
    david.Format = isLandscape(print) ? 2 : 1;
    TdmListe *m = GetListeModule();
    m->SendDavid(doc, david);
    // Only a pure fax from an interactive output is converted at once. For kinds 3 and 4, or
    // together with mail, the fax waits in the staging folder for a later conversion.
    if (ausgabe != 3 && ausgabe != 4 && david.Versand == 4 && !m->NoFaxJobsPending()) {
        kvMessages::ShowError(dm_Liste::FaxFailureText());
        // told already: the print ends here, and no caller reports the list as provided
        throw kv::EAbort();
    }
    return true;
}

bool ShowReport(ThvsPrint &print, quint8 listKind, quint8 ausgabe)
{
    ListPrinterScope scope(listKind);
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    // The dialog comes before the preview and changes the same printer object that the preview
    // then receives.
    if (ausgabe <= 1 && GetListeModule()->UserWantsPrinterDialog()) {
        if (!Hooks().PrinterDialog || !Hooks().PrinterDialog(printer))
            return false;
    }
    // In design mode the editor takes the place of the preview; the prepared printer is not passed
    // to it.
    if (print.AllowDesign) {
        if (!Hooks().Editor)
            throw EListeError(QStringLiteral("Der Layout-Editor ist nicht verfügbar!"));
        Hooks().Editor(print);
        return true;
    }
    if (!Hooks().Preview)
        throw EListeError(QStringLiteral("Die Vorschau ist nicht verfügbar!"));
    Hooks().Preview(print, printer);
    return true;
}

// Description and name are set only when the variable is new; an existing one just gets the new
// value.
void SetVariable(ThvsPrint &print, const QString &name, const QString &description, const QString &value)
{
    ThvsPrintVariableItem *v = print.Variables.Find(name);
    if (!v) {
        v = print.Variables.Add();
        v->SetDescription(description);
        v->SetName(name);
    }
    v->Value = value;
}

void SetStdVariable(ThvsPrint &print, int index, const QString &value)
{
    // Indices outside the four standard variables are ignored.
    if (index < 0 || index > 3)
        return;
    SetVariable(print, QString::fromUtf8(kStdVars[index].name), QString::fromUtf8(kStdVars[index].description), value);
}

void SetListVariables(fb::Transaction &tr, ThvsPrint &print, int listeID, bool commit)
{
    // Joins a running transaction or starts one. With commit set to false it is left open for the
    // caller to finish.
    if (!tr.active())
        tr.start();
    fb::Statement q(dmDB->db, tr, QStringLiteral("select NAME, TXT from KV_LISTE where ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(listeID);
    q.execute();
    QString name, txt;
    if (q.next()) {
        name = q.field(0).asString();
        txt = q.field(1).asString();
    }
    // The cursor is closed before the commit below. A list that was not found sets both variables
    // to empty texts.
    q.close();
    SetListVariables(print, name, txt);
    if (commit)
        tr.commit();
}

void SetListVariables(ThvsPrint &print, const QString &name, const QString &txt)
{
    SetStdVariable(print, 1, name);
    SetStdVariable(print, 2, txt);
}

// Replaces the first "LAKT_FFT" in the title by the caption that fits Lakt_Art; the text before
// and after it stays. An empty result means that there was nothing to replace: no marker, no data
// set or no such field.
QString LaktFFTTitle(TDataSet *dataSet, const QString &title)
{
    const QString marker = QStringLiteral("LAKT_FFT");
    const int pos = int(title.toUpper().indexOf(marker));
    if (pos < 0 || !dataSet)
        return {};
    TField *f = dataSet->FindField(QStringLiteral("Lakt_Art"));
    if (!f)
        return {};
    return title.left(pos) + kvTools::LaktFFTCaption(f->AsInteger() == 1) + title.mid(pos + marker.size());
}

bool PrintLaktFFTTitel(TDataSet *dataSet, QString &title)
{
    const QString t = LaktFFTTitle(dataSet, title);
    if (t.isEmpty())
        return false;
    title = t;
    // The title is changed only together with the result true.
    return true;
}

void ApplyEmptyListText(ThvsPrint &print)
{
    // Option 0 removes the replacement text from the grids, 1 enters the general text where a grid
    // has none of its own, and other values leave the grids alone. Without dmDB the option is 0,
    // so the access to dmDB under option 1 is covered.
    const int option = dmDB ? dmDB->ListendruckLeer : 0;
    for (int i = 0; i < print.Page.Content.Count(); ++i)
        if (auto *grid = dynamic_cast<ThvsPrintGrid *>(print.Page.Content.Items(i))) {
            if (option == 0)
                grid->AlternativeText.clear();
            else if (option == 1 && grid->AlternativeText.isEmpty())
                grid->AlternativeText = dmDB->ListendruckLeerTxt.trimmed();
        }
}

void CheckListEmpty(ThvsPrint &print, TDataSet *dataSet, quint8 ausgabe)
{
    // Acts only with option 2; the other options let an empty list print. In the designer an empty
    // data set is no reason to stop.
    if (!dataSet || !dataSet->IsEmpty() || print.IsDesigning() || !dmDB || dmDB->ListendruckLeer != 2)
        return;
    if (ausgabe != 3)
        kvMessages::ShowInfo(QStringLiteral("Liste ist leer!"));
    // Ends the output for kind 3 as well, where the message is left out.
    throw kv::EAbort();
}

// Makes a name usable as a file name: "Liste 1/2" becomes "Liste_1_2". Leading dots go, so ".a"
// becomes "a" and "..." becomes "Liste". The length is cut to 120 characters. As "%" is replaced
// too, the name passes the test in extractPages.
QString SafeFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            out += c;
        else if (c == QLatin1Char(' '))
            out += QLatin1Char('_');
        else
            out += QLatin1Char('_');
    }
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    if (out.isEmpty())
        out = QStringLiteral("Liste");
    return out.left(120);
}

void CheckDispatchValue(const QString &value, const QString &label)
{
    // Covers tab and line breaks as well as the Unicode line and paragraph separators, which do
    // not belong to the control characters. The message names the field but not its value.
    for (const QChar c : value)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            throw EListeError(kv::Format(QStringLiteral("Angabe %s enthält Steuerzeichen!"), {label}));
}

// A name counts as free only if it exists in none of the folders with its extension. If "Liste" is
// taken, "Liste-2" is tried next, then "Liste-3".
QString FreeBaseName(const QString &name, const std::vector<std::pair<QString, QString>> &folderExt)
{
    auto taken = [&](const QString &n) {
        for (const auto &[folder, ext] : folderExt)
            if (QFileInfo::exists(QDir(folder).filePath(n + ext)))
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    for (int i = 2;; ++i) {
        const QString n = name + QLatin1Char('-') + QString::number(i);
        if (!taken(n))
            return n;
    }
}

bool RenderToBlob(ThvsPrint &print, quint8 /*listKind*/, TField &blobField, TField &formatField)
{
    const Document doc = RenderList(print);
    // 2 for landscape and 1 for portrait, as in TDavidParameter, because sending the stored
    // document later needs this value.
    formatField.SetAsInteger(isLandscape(print) ? 2 : 1);
    blobField.SetValue(hvsPrintDocument::StoreDocument(doc));
    return true;
}

QString DispatchName(const QString &listName, const TField &dairyNumber, const TField &supplierNumber)
{
    return kv::Format(QStringLiteral("%s_%s_%s"), {listName, kvTools::NummerText(dairyNumber.AsInteger(), 0),
                                                   kvTools::NummerText(supplierNumber.AsInteger(), 1)});
}

int &FaxTimeout()
{
    // Two minutes, in milliseconds. The reference lets callers change it; it applies to the start
    // and to the run of Ghostscript separately.
    static int ms = 120000;
    return ms;
}

// Turns a page picture into a black and white PCX file with one bit per pixel and run-length
// coding. Landscape pages are rotated first, so that the server receives upright pages.
QByteArray FaxPagePcx(const QImage &page, bool landscape)
{
    QImage img = page;
    if (landscape)
        img = img.transformed(QTransform().rotate(-90));
    const int longSide = 2285;
    // Scales the longer side to the fixed length and keeps the ratio: 1654 x 2339 pixels become
    // about 1616 x 2285.
    if (img.height() >= img.width())
        img = img.scaledToHeight(longSide, Qt::SmoothTransformation);
    else
        img = img.scaledToWidth(longSide, Qt::SmoothTransformation);
    img = img.convertToFormat(QImage::Format_Grayscale8);
    const int w = img.width(), h = img.height();
    int bytesPerLine = (w + 7) / 8;
    // PCX wants an even number of bytes per line: a width of 1601 needs 201 bytes and gets 202.
    bytesPerLine += bytesPerLine % 2;
    QByteArray out(128, '\0');
    auto put16 = [&](int pos, int v) {
        // Low byte first, whatever the byte order of the machine.
        out[pos] = char(v & 0xFF);
        out[pos + 1] = char((v >> 8) & 0xFF);
    };
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 1;
    put16(4, 0);
    put16(6, 0);
    // The header holds the last pixel's coordinates, not the size, hence the minus 1.
    put16(8, w - 1);
    put16(10, h - 1);
    put16(12, 200);
    put16(14, 200);
    // palette: 0 black, 1 white
    for (int i = 0; i < 3; ++i)
        out[16 + 3 + i] = char(0xFF);
    out[65] = 1;
    put16(66, bytesPerLine);
    put16(68, 1);
    QByteArray line(bytesPerLine, '\0');
    for (int y = 0; y < h; ++y) {
        // Each line starts white and dark pixels clear their bit, so the padding at the right edge
        // stays white.
        line.fill(char(0xFF));
        const uchar *px = img.constScanLine(y);
        // The leftmost pixel is the highest bit. A dark pixel at x = 10 clears 0x20 in byte 1,
        // which turns 0xFF into 0xDF.
        for (int x = 0; x < w; ++x)
            if (px[x] < 128)
                line[x / 8] = char(uchar(line[x / 8]) & ~(0x80 >> (x % 8)));
        // Packs equal bytes as a count and a value. The count has six bits, so 63 is the limit:
        // 202 white bytes become three runs of 63 and one of 13, written as CD FF. Runs end with
        // the line.
        for (int i = 0; i < bytesPerLine;) {
            const uchar b = uchar(line[i]);
            int run = 1;
            while (i + run < bytesPerLine && run < 63 && uchar(line[i + run]) == b)
                ++run;
            // A byte with both top bits set looks like a count, so even a single one needs a count
            // in front: FF becomes C1 FF.
            if (run > 1 || (b & 0xC0) == 0xC0)
                out += char(0xC0 | run);
            out += char(b);
            i += run;
        }
    }
    return out;
}

namespace {

// Ghostscript renders each page of the PDF as a grey picture into the staging folder.
bool extractPages(const QString &gs, const QString &pdf, const QString &staging, const QString &base)
{
    // Ghostscript reads "%" in the output name as the place for the page number, so a base name
    // containing one is refused.
    if (gs.isEmpty() || base.contains(QLatin1Char('%')))
        return false;
    QProcess p;
    p.setProgram(gs);
    // The resolution of 200 matches the value in the PCX header, and "%d" gives the pages the
    // numbers that convertFolder reads back from the file names.
    p.setArguments({QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                    QStringLiteral("-sDEVICE=pnggray"), QStringLiteral("-r200"),
                    QStringLiteral("-sOutputFile=") + QDir(staging).filePath(base + QStringLiteral("_page%d.png")), pdf});
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForStarted(FaxTimeout()))
        return false;
    if (!p.waitForFinished(FaxTimeout())) {
        p.kill();
        // Waits a moment after the kill, so that the process has normally ended before the
        // QProcess object goes away.
        p.waitForFinished(5000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Processes the waiting faxes of one orientation. If a PDF cannot be rendered, its files stay in
// the staging folder and are tried again at the next call; the others go on.
void convertFolder(bool landscape, const QString &gs, const QString &david)
{
    const QString staging = kvTools::FaxVerzeichnis(landscape);
    const QDir dir(staging);
    const QString pdfDir = subFolder(david, "pdf");
    const QString faxDir = subFolder(david, "fax");
    for (const QString &pdf : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
        // Removes only the last extension, because SafeFileName allows dots inside the name:
        // "a.b.pdf" gives "a.b".
        const QString base = QFileInfo(pdf).completeBaseName();
        if (!extractPages(gs, dir.filePath(pdf), staging, base))
            continue;
        // exactly this fax's pages: "X_5" must not take "X_50_page1"
        const QRegularExpression own(QStringLiteral("^%1_page(\\d+)\\.png$").arg(QRegularExpression::escape(base)));
        std::vector<std::pair<QString, QString>> pages;
        // Sorted by name, page 10 comes before page 2. That does no harm, since the number is
        // taken from the file name and not from the position.
        for (const QString &f : dir.entryList({base + QStringLiteral("_page*.png")}, QDir::Files, QDir::Name)) {
            const auto m = own.match(f);
            if (m.hasMatch())
                pages.emplace_back(f, m.captured(1));
        }
        if (pages.empty())
            continue;
        const QString templateFile = dir.filePath(base + QStringLiteral("_0000.qelfax"));
        // Read before the first image is written, so a missing template stops the fax before the
        // server's folders receive part of it.
        const TemplateText t = readTemplate(templateFile);
        for (const auto &[file, number] : pages) {
            const QImage img(dir.filePath(file));
            if (img.isNull())
                throw EListeError(kv::Format(QStringLiteral("Faxseite \"%s\" konnte nicht gelesen werden!"), {file}));
            // These names agree with the "_page1.pcx" that SendDavid checks when it looks for a
            // free name.
            writeAtomic(QDir(pdfDir).filePath(base + QStringLiteral("_page") + number + QStringLiteral(".pcx")), FaxPagePcx(img, landscape));
        }
        // the jobs only once every image exists
        for (const auto &[file, number] : pages) {
            QString job = t.text;
            job.replace(QStringLiteral("[seite]"), number);
            writeAtomic(QDir(faxDir).filePath(base + QLatin1Char('_') + number + QStringLiteral(".qelfax")), t.bytes(job));
        }
        // The sources go only after the last job is written. An error before this point leaves
        // them in place for another attempt.
        QFile::remove(dir.filePath(pdf));
        QFile::remove(templateFile);
        for (const auto &[file, number] : pages)
            QFile::remove(dir.filePath(file));
    }
}

} // namespace

QString FaxFailureText()
{
    QString t = QStringLiteral("Faxe konnten nicht bereitgestellt werden!");
    // Looks in the same two places as ConvertFaxPages: the configured one first, then the default
    // search. The hint is added only if both find nothing.
    if (kvTools::GhostscriptProgram(kvTools::GetVerzeichnis(1, 12)).isEmpty() && kvTools::GhostscriptProgram(QString()).isEmpty())
        t += QStringLiteral(" Programm \"gs\" ist nicht vorhanden!");
    return t;
}

void ConvertFaxPages(TdmListe & /*module*/)
{
    const QString david = davidFolder();
    QString gs = kvTools::GhostscriptProgram(kvTools::GetVerzeichnis(1, 12));
    // An unset or wrong configured place falls back to the default search. If that fails too, gs
    // stays empty and the faxes remain waiting.
    if (gs.isEmpty())
        gs = kvTools::GhostscriptProgram(QString());
    convertFolder(false, gs, david);
    convertFolder(true, gs, david);
}

// ---- print routines --------------------------------------------------------------------------------

namespace {
// Created at first use, so routines may be registered from static initialisers as well.
std::map<TPrintRoutine, TPrintProc> &routines()
{
    static std::map<TPrintRoutine, TPrintProc> r;
    return r;
}
} // namespace

// A second registration for the same routine replaces the first.
void RegisterPrintRoutine(TPrintRoutine routine, TPrintProc proc) { routines()[routine] = std::move(proc); }
void UnregisterPrintRoutines() { routines().clear(); }
// count comes first because the index operator would otherwise create an empty entry for an
// unknown routine.
bool IsPrintRoutineRegistered(TPrintRoutine routine) { return routines().count(routine) && routines()[routine]; }

// Gives the print routine for a list key and the date fields its dialog needs. Key 7, for example,
// gives PrintUErgebnis, the label "P-Datum" and entry by day, without an end date. Unknown keys
// keep the initial routine and the label "Monat".
TListKeyInfo ListKeyInfo(int key)
{
    using R = TPrintRoutine;
    TListKeyInfo i;
    i.DateLabel = QStringLiteral("Monat");
    switch (key) {
    case 1: case 2: case 3: case 30: case 52:
        i.Routine = R::PrintLieferant;
        break;
    case 4: case 7:
        i.Routine = R::PrintUErgebnis;
        break;
    case 6: case 12: case 13: case 14: case 18: case 19: case 20: case 21: case 22: case 29: case 41: case 42: case 43:
        i.Routine = R::PrintLieferanten;
        break;
    case 15: case 16: case 23: case 24: case 25: case 26: case 27: case 28:
        i.Routine = R::PrintLiefBrief;
        break;
    case 17:
        i.Routine = R::PrintStammdaten;
        break;
    case 31: case 33:
        i.Routine = R::PrintAbrechnung;
        break;
    case 32:
        i.Routine = R::PrintStatistik;
        break;
    case 34: case 35: case 44:
        i.Routine = R::PrintAnalyse;
        break;
    case 51:
        i.Routine = R::PrintDLG;
        break;
    default:
        break;
    }
    if (key == 32 || key == 51)
        i.DateLabel = QStringLiteral("Zeitraum");
    else if (key == 4)
        i.DateLabel = QStringLiteral("U-Datum");
    else if (key == 7 || key == 15 || key == 16 || key == 23 || key == 24)
        i.DateLabel = QStringLiteral("P-Datum");
    // These are exactly the keys labelled "U-Datum" or "P-Datum" above; a new key of that sort
    // belongs in both places.
    i.DayEntry = key == 4 || key == 7 || key == 15 || key == 16 || key == 23 || key == 24;
    i.ShowDate = key != 17;
    // Keys 2 and 3 have an end date although their label stays "Monat".
    i.ShowEnd = key == 2 || key == 3 || key == 32 || key == 51;
    return i;
}

// A narrower choice than ListKeyInfo: key 29, for instance, has a routine there but gives None
// here.
TPrintRoutine SammeldruckRoutine(int key)
{
    switch (key) {
    case 6: case 12: case 13: case 14: case 18: case 19: case 20: case 21: case 22: case 41: case 42: case 43:
        return TPrintRoutine::PrintLieferanten;
    case 31: case 33:
        return TPrintRoutine::PrintAbrechnung;
    case 34: case 35: case 44:
        return TPrintRoutine::PrintAnalyse;
    default:
        return TPrintRoutine::None;
    }
}

void CallPrintRoutine(TPrintRoutine routine, const TPrParameter &param)
{
    // None means that nothing is to be printed and is no error, while a routine without a
    // registered function raises one.
    if (routine == TPrintRoutine::None)
        return;
    // Uses find so that the query does not add an empty entry to the map.
    const auto it = routines().find(routine);
    if (it == routines().end() || !it->second)
        throw EListeError(QStringLiteral("Das Druckmodul dieser Liste ist nicht vorhanden!"));
    it->second(param);
}

} // namespace dm_Liste
