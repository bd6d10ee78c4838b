/*
 * Turns the filled order files of a folder into stored examination values. FillFileList yields the
 * candidates; Import reads each chosen file whole and passes its bytes to ImportFile. There the
 * parsed values go into KV_TMP_ZUANALYSE, the procedure KVP_ZUANALYSE_SPEICHERN takes over and
 * reports how many it stored, and a shortfall against the count read is explained line by line in
 * Fehler. Nothing here commits, so the caller decides over all files together.
 */
#include "lab/results/fm_ZuAnalyseImport.h"
#include "platform/core/kv_syserror.h"

#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_batch.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>

namespace fm_ZuAnalyseImport {

// Results are grouped by kind first and sorted by name within it. With kinds = 3 the bits for k =
// 0 and k = 1 pass the test, so the urea files come before the clostridia files.
std::vector<TAuswahl> FillFileList(const QString &folder, int kinds)
{
    std::vector<TAuswahl> out;
    const QDir dir(folder);
    for (int k = 0; k < kKindCount; ++k) {
        if (!(kinds & (1 << k)))
            continue;
        for (const QString &n : dir.entryList({QStringLiteral("*.") + KindExt(k)}, QDir::Files, QDir::Name))
            out.push_back({n, k});
    }
    return out;
}

TZuAnalyseImport::TZuAnalyseImport(kv::fb::Transaction &tr, int job) : tr_(tr), job_(job) {}

// The index ties the file to its rows: it goes to the procedure as ID_DNAME and afterwards selects
// the unmatched rows by PRT, which is why Import counts it up per file.
int TZuAnalyseImport::ImportFile(const QString &name, const QByteArray &data, int kind, int index)
{
    auto &db = tr_.database();
    const TDatei file = ReadFile(kind, data);
    {
        // The whole table is emptied, otherwise the previous file's values would still be there
        // when this file is stored.
        kv::fb::Statement del(db, tr_, QStringLiteral("delete from KV_TMP_ZUANALYSE"));
        del.execute();
    }
    // Remembers the file line behind each ID, because the table rows carry no line number and the
    // error list needs one.
    QHash<int, int> lineOf;
    {
        // the values go to the engine in blocks, not one round trip each
        kv::fb::Batch ins(db, tr_,
                          QStringLiteral("insert into KV_TMP_ZUANALYSE(ID, BARCODE, PDATUM, LIEF_NUMMER, ART, WERT) "
                                         "values(:ID, :BARCODE, :PDATUM, :LIEF_NUMMER, :ART, :WERT)"));
        for (const TWert &w : file.Werte) {
            ins.param(QStringLiteral("ID")).setInteger(w.ID);
            if (w.BARCODE.isEmpty())
                ins.param(QStringLiteral("BARCODE")).setNull();
            else
                ins.param(QStringLiteral("BARCODE")).setString(w.BARCODE);
            ins.param(QStringLiteral("PDATUM")).setDate(w.PDATUM);
            if (w.LIEF_NUMMER)
                ins.param(QStringLiteral("LIEF_NUMMER")).setInteger(*w.LIEF_NUMMER);
            else
                ins.param(QStringLiteral("LIEF_NUMMER")).setNull();
            ins.param(QStringLiteral("ART")).setInteger(w.ART);
            // The value is handed over scaled by 10000, so 25 goes in as 250000. Widening to
            // qint64 comes before the multiplication because 300000 * 10000 no longer fits 32
            // bits.
            ins.param(QStringLiteral("WERT")).setFixed(qint64(w.WERT) * 10000);
            ins.add();
            lineOf.insert(w.ID, w.Zeile);
            PrintMask |= 1 << kind;
        }
        // Sends the rows still waiting in the block; the procedure below must find all of them.
        ins.flush();
    }
    int stored = 0;
    {
        kv::fb::Statement fill(db, tr_,
                               QStringLiteral("select ANZAHL from KVP_ZUANALYSE_SPEICHERN(:KORR_ZEIT, :ID_DNAME, :DNAME, :JOB)"));
        fill.param(QStringLiteral("KORR_ZEIT")).setTimestamp(QDateTime::currentDateTime());
        fill.param(QStringLiteral("ID_DNAME")).setInteger(index);
        fill.param(QStringLiteral("DNAME")).setString(name);
        fill.param(QStringLiteral("JOB")).setInteger(job_);
        const QVariant n = fill.scalar();
        stored = n.isValid() ? n.toInt() : 0;
    }
    if (stored != file.Gelesen) {
        Fehler << QStringLiteral("- %1 -").arg(name);
        Fehler << (kind == kHarnstoff ? QStringLiteral("%1 von %2 Harnstoffuntersuchungen konnten übernommen werden.")
                                      : QStringLiteral("%1 von %2 Clostridienuntersuchungen konnten übernommen werden."))
                      .arg(stored)
                      .arg(file.Gelesen);
        // every line not stored, with its reason, in file order
        std::vector<std::pair<int, QString>> lines = file.Verworfen;
        kv::fb::Statement miss(db, tr_,
                               QStringLiteral("select ID, BARCODE, PDATUM from KV_TMP_ZUANALYSE_WERT "
                                              "where PRT = :PRT and UERGEBNIS is null order by ID"));
        miss.param(QStringLiteral("PRT")).setInteger(index);
        miss.execute();
        while (miss.next())
            lines.emplace_back(lineOf.value(miss.field(0).asInteger()),
                               QStringLiteral("keine Probe zu Barcode \"%1\" vom %2")
                                   .arg(miss.field(1).asString(), miss.field(2).asDate().toString(QStringLiteral("dd.MM.yy"))));
        // Brings the reader's rejected lines and the unmatched ones into one sequence; pairs
        // compare by line number first and by reason text on a tie.
        std::sort(lines.begin(), lines.end());
        for (const auto &[line, reason] : lines)
            Fehler << QStringLiteral("  %1, Zeile %2: %3").arg(name).arg(line).arg(reason);
    }
    Gespeichert += stored;
    return stored;
}

void TZuAnalyseImport::Import(const QString &folder, const std::vector<TAuswahl> &files, kv::Progress *progress, int firstIndex)
{
    kv::SilentProgress silent;
    kv::Progress &p = progress ? *progress : silent;
    // Four steps per file: one after reading, one before the import and two after it. A change to
    // the Step calls must keep that sum.
    p.Start(4 * int(files.size()), QStringLiteral("Import Zusatzanalysedatei"));
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    int index = firstIndex - 1;
    for (const TAuswahl &f : files) {
        ++index;
        // names come from the folder listing; nothing may reach outside it
        if (f.Name.contains(QLatin1Char('/')) || f.Name == QLatin1String("..") || f.Name.isEmpty())
            throw kv::Exception(QStringLiteral("Datei \"%1\" ist ungültig!").arg(f.Name));
        QFile file(dir + f.Name);
        if (!file.open(QIODevice::ReadOnly))
            throw kv::Exception(QStringLiteral("Datei \"%1\" kann nicht gelesen werden: %2").arg(f.Name, kv::FileErrorText(file)));
        const QByteArray data = file.readAll();
        p.Step();
        p.SetText(f.Name);
        p.Cancelled();
        p.Step();
        ImportFile(f.Name, data, f.Kind, index);
        p.Step(2);
        p.Cancelled();
    }
    // Reached only when no file raised and nothing was cancelled; otherwise Done stays false while
    // Fehler and Gespeichert may already hold the earlier files.
    Done = true;
}

bool LoadLstArt(kv::fb::Transaction &tr)
{
    kv::fb::Statement st(tr.database(), tr, QStringLiteral("select IMPZUANALYSE_LST_ART from KV_LABOR where ID=1"));
    // An invalid or null result converts to 0, so a missing row or an unset column means no PDF.
    return st.scalar().toInt() == 1;
}

void SaveLstArt(kv::fb::Transaction &tr, bool pdf, int job)
{
    kv::fb::Statement st(tr.database(), tr,
                         QStringLiteral("update KV_LABOR set IMPZUANALYSE_LST_ART=:V, JOB=:JOB where ID=1"));
    st.param(QStringLiteral("V")).setInteger(pdf ? 1 : 0);
    st.param(QStringLiteral("JOB")).setInteger(job);
    st.execute();
}

} // namespace fm_ZuAnalyseImport
