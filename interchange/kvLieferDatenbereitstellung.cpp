/*
 * Exports the milk quality files of the marked suppliers into their mailbox folders. Lieferanten
 * reads the marked suppliers with their last sample, and Run takes that list, checks each mailbox
 * entry and derives the period from the sample. A supplier that cannot be served yields an error
 * line and keeps its mark, while the others go on. The marks of the whole run are committed
 * together at the end, so an exception brings all of them back.
 */
#include "interchange/kvLieferDatenbereitstellung.h"

#include "interchange/dm_AdisExport.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDir>
#include <QFileInfo>

using kv::TDateTime;

namespace kvLieferDatenbereitstellung {

// Starts tr and leaves it open for the caller. A supplier without a cached sample stays in the
// list with an empty L_PROBE, which Run reports as having no data.
std::vector<TLieferant> Lieferanten(kv::fb::Transaction &tr)
{
    tr.start();
    kv::fb::Statement q(tr.database(), tr,
                        QStringLiteral("select * from KVP_ID_lieferanten(1,0,null,null,3) where ADIS_BEREITST_AKTIV=1 "
                                       "order by M_Nummer,Nummer"));
    kv::fb::Statement cache(tr.database(), tr, QStringLiteral("SELECT L_Probe FROM KVP_LIEF_MOLK_CACHE(:ID)"));
    q.execute();
    std::vector<TLieferant> out;
    while (q.next()) {
        TLieferant l;
        l.LIEF_MOLK = q.field(QStringLiteral("LIEF_MOLK")).asInteger();
        l.LIEFERANT = q.field(QStringLiteral("LIEFERANT")).asInteger();
        l.MAILBOXFACH = q.field(QStringLiteral("MAILBOXFACH")).asString();
        l.MOLK_LIEF_NR = q.field(QStringLiteral("MOLK_LIEF_NR")).asString();
        l.M_NUMMER_S = q.field(QStringLiteral("M_NUMMER_S")).asString();
        l.NUMMER_S = q.field(QStringLiteral("NUMMER_S")).asString();
        out.push_back(l);
    }
    q.close();
    // One statement serves all suppliers, so its result is closed before the next execute.
    for (TLieferant &l : out) {
        cache.param(QStringLiteral("ID")).setInteger(l.LIEF_MOLK);
        cache.execute();
        if (cache.next())
            l.L_PROBE = cache.field(0).asTDateTime();
        cache.close();
    }
    return out;
}

QString InfoText(int count)
{
    if (count <= 0)
        return QStringLiteral("Keine Datenbereitstellung vorhanden!");
    return kv::Format(QStringLiteral("Datenbereitstellung für %d Lieferanten exportieren?"), {count});
}

bool ValidBox(const QString &box)
{
    if (box.isEmpty() || box == QLatin1String(".") || box == QLatin1String(".."))
        return false;
    // Separators of both styles are refused whatever the platform, and so are control characters.
    // Run trims the entry before it gets here.
    for (QChar c : box)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    return true;
}

// The month comes first: a last sample in March 2017 gives 0317. Without a sample that part is
// empty, but Run does not ask for a name then.
QString FileName(const TLieferant &l)
{
    return kv::Format(QStringLiteral("GUETEDATEN_%s_%s_%s.ADS"),
                      {l.L_PROBE.isNull() ? QString() : l.L_PROBE.date().toString(QStringLiteral("MMyy")),
                       l.M_NUMMER_S, l.NUMMER_S});
}

TErgebnis Run(kv::fb::Transaction &tr, const std::vector<TLieferant> &lieferanten, const QString &root,
              kv::Progress *progress,
              const std::function<bool(kv::fb::Transaction &, int, TDateTime, TDateTime, const QString &)> &Export)
{
    TErgebnis r;
    if (progress)
        progress->Start(int(lieferanten.size()));
    const QDir rootDir(root);
    // Tells the handlers below which supplier was being worked on. Null means the failure belongs
    // to the run as a whole.
    const TLieferant *current = nullptr;
    try {
        tr.start();
        for (const TLieferant &l : lieferanten) {
            current = &l;
            if (progress) {
                progress->SetText(QStringLiteral("Lieferant ") + l.MOLK_LIEF_NR);
                progress->Step();
                progress->Cancelled();
            }
            const QString box = l.MAILBOXFACH.trimmed();
            if (box.isEmpty()) {
                r.Fehler << kv::Format(QStringLiteral("%s - %s"), {l.MOLK_LIEF_NR, QStringLiteral("Eintrag Mailboxfach fehlt.")});
                continue;
            }
            const QString folder = rootDir.filePath(box);
            // The check stands before mkpath, so a refused entry creates no folder. mkpath also
            // creates the root if it is absent.
            if (!ValidBox(box) || (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))) {
                r.Fehler << kv::Format(QStringLiteral("%s - %s"),
                                       {l.MOLK_LIEF_NR, kv::Format(QStringLiteral("Mailboxfach '%s'konnte nicht angelegt werden."), {box})});
                continue;
            }
            bool written = false;
            if (!l.L_PROBE.isNull()) {
                const QDate last = l.L_PROBE.date();
                // The period runs from the first day of the month before the last sample to the
                // end of the sample's month. A sample of 10 January 2017 gives 1 December 2016 to
                // 31 January 2017.
                const QDate from = QDate(last.year(), last.month(), 1).addMonths(-1);
                const QDate to(last.year(), last.month(), last.daysInMonth());
                const QString file = QDir(folder).filePath(FileName(l));
                written = Export ? Export(tr, l.LIEF_MOLK, TDateTime::fromDate(from), TDateTime::fromDate(to), file)
                                 : dm_AdisExport::ExportAdis(tr, l.LIEF_MOLK, TdmAdisExport::efNurEndgueltig, true, false,
                                                             TDateTime::fromDate(from), TDateTime::fromDate(to), file);
            }
            if (written) {
                ++r.Dateien;
                // The mark sits on the supplier and goes by LIEFERANT, while the export above
                // takes LIEF_MOLK; the two ids must not be swapped.
                kv::fb::Statement up(tr.database(), tr,
                                     QStringLiteral("UPDATE KV_LIEFERANT SET ADIS_BEREITST_AKTIV=0 WHERE ID=:ID"));
                up.param(QStringLiteral("ID")).setInteger(l.LIEFERANT);
                up.execute();
            } else {
                r.Fehler << kv::Format(QStringLiteral("%s - %s"), {l.MOLK_LIEF_NR, QStringLiteral("Keine Daten für Lieferant vorhanden.")});
            }
        }
        // Reset before the commit, so that a failing commit is passed on unchanged instead of
        // being blamed on the last supplier.
        current = nullptr;
        tr.commit();
    } catch (const kv::EAbort &) {
        // An abort keeps its type and gets no supplier text, so callers can still tell it from a
        // failure.
        tr.rollbackIfActive();
        throw;
    } catch (const std::exception &e) {
        tr.rollbackIfActive();
        if (!current)
            throw;
        throw kv::Exception(kv::Format(QStringLiteral("Datenbereitstellung Lieferant %s: %s"),
                                       {current->MOLK_LIEF_NR, QString::fromUtf8(e.what())}));
    }
    return r;
}

} // namespace kvLieferDatenbereitstellung
