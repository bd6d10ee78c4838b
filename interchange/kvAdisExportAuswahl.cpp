/*
 * Holds the rules of the ADIS export and runs it, with a TAuswahl record as the shared state.
 * SetEbene and SetDatenart reset the fields that depend on level and kind, DefaultPeriod fills the
 * period from a dairy's marker, and Validate checks the record and may still change its end. Run
 * expects a record that has passed Validate: it collects the addresses, exports them one after
 * another and moves the markers of a dairy's daily files. WithTime decides for the checks, the
 * file names and the run alike whether times count, so a change there affects all three.
 */
#include "interchange/kvAdisExportAuswahl.h"

#include "interchange/dm_AdisExport.h"
#include "platform/core/kv_format.h"
#include "platform/core/kv_progress.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

using kv::TDateTime;

namespace kvAdisExportAuswahl {

namespace {

// True for the exports whose progress is kept as a marker in KV_MOLKEREI. Suppliers and info
// recipients can have a daily file too, but no marker is read or moved for them.
bool dailyDairy(const TAuswahl &a)
{
    return a.AuswEbene == ebMolkerei && (a.ExpDatenart == daTag || a.ExpDatenart == daTagV1);
}

// A missing time counts as midnight, so 14 March 2024 without a time becomes 14 March 2024
// 00:00:00. A missing date gives the empty value whatever the time is, and callers test for that
// with isNull().
TDateTime combine(const QDate &d, const QTime &t)
{
    if (!d.isValid())
        return {};
    return TDateTime::fromDateTime(QDateTime(d, t.isValid() ? t : QTime(0, 0)));
}

QTime wholeSeconds(const QTime &t) { return QTime(t.hour(), t.minute(), t.second()); }

// Each daily kind has its own marker, so exporting one does not shift the start of the other. The
// result is put into the SQL text, since a column name cannot be a parameter; keep it to fixed
// names.
QString markerColumn(int art)
{
    return art == daTagV1 ? QStringLiteral("ADIS_TAGESDATEIV1_MDATUM") : QStringLiteral("ADIS_TAGESDATEI_MDATUM");
}

} // namespace

// The ids belong to the tables of the old level and cannot be carried over. The period is left
// alone, so a caller has to follow up with SetDatenart to get one that fits the new level.
void SetEbene(TAuswahl &a, int ebene)
{
    a.AuswEbene = ebene;
    a.Adresse = 0;
    a.A_NUMMER = 0;
    a.Lief_Molk = 0;
    a.L_NUMMER = 0;
    a.ADIS_AUSG = 1;
    if (ebene != ebMolkerei && a.ExpDatenart == daTagV1)
        a.ExpDatenart = daTag;
}

void SetDatenart(TAuswahl &a, int art, const QDate &today)
{
    if (a.AuswEbene != ebMolkerei && art == daTagV1)
        art = daTag;
    a.ExpDatenart = art;
    if (art != daTag && art != daTagV1)
        return;
    // The start is dropped even if it was valid. Outside the dairy level an end that is already
    // set survives, and only an empty one becomes today.
    a.vDatum = {};
    a.vZeit = {};
    if (a.AuswEbene == ebMolkerei) {
        a.bDatum = {};
        a.bZeit = {};
    } else if (!a.bDatum.isValid()) {
        a.bDatum = today;
    }
}

// Daily V1 needs no split by level because it exists for dairies only. Any other value,
// daAbrechnung included, ends at 13 whatever the level is.
int VerzeichnisArt(int ebene, int art)
{
    switch (art) {
    case daTag:
        return ebene == ebMolkerei ? 14 : ebene == ebLieferant ? 15 : 16;
    case daTagV1:
        return 20;
    case daMonat:
        return ebene == ebMolkerei ? 6 : ebene == ebLieferant ? 7 : 8;
    default:
        return 13;
    }
}

bool MonthMode(int art) { return art == daMonat; }

// A monthly file of a dairy or info recipient covers just the month in vDatum, while a supplier's
// has its own end. Where this is false, Validate clears the end.
bool EndShown(int ebene, int art) { return art == daTag || art == daTagV1 || ebene == ebLieferant; }

// Daily V1 works in whole days, so its times are ignored and its marker is written as a plain
// date.
bool WithTime(int ebene, int art) { return art == daTag && ebene == ebMolkerei; }

QString PeriodLabel(int ebene, int art, bool tourModus)
{
    if (art == daTag) {
        const QString base = tourModus ? QStringLiteral("Tourenübernahme") : QStringLiteral("Laborprobenübernahme");
        return ebene == ebMolkerei ? base + QStringLiteral(" u. Korrektur") : base;
    }
    if (art == daTagV1)
        return tourModus ? QStringLiteral("Tourenübernahme u. Probenkorrektur")
                         : QStringLiteral("Laborprobenübernahme u. Probenkorrektur");
    return QStringLiteral("Monat");
}

QString Caption(int art)
{
    return art == daAbrechnung ? QStringLiteral("Abrechnung Nachrichtenversand") : QStringLiteral("Export ADIS-Datei");
}

// Follows the caption: "Export ADIS-Datei" becomes "export_adis-datei". Changing a caption
// therefore changes the help keyword as well.
QString HelpKeyword(int art)
{
    return Caption(art).toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Expects a period already cleared by SetDatenart, because the end is only written when it fits
// the start. Monthly and billing records pass through unchanged.
void DefaultPeriod(TAuswahl &a, TDateTime marker, TDateTime now)
{
    const QDateTime n = now.toDateTime();
    if (a.ExpDatenart == daTag) {
        const TDateTime start = marker;
        a.vDatum = start.isNull() ? QDate() : start.date();
        a.vZeit = start.isNull() ? QTime() : wholeSeconds(start.time());
        // With a marker at or after now the end is left as it was, since now would give an empty
        // or reversed period.
        if (start.isNull() || start.value() < now.value()) {
            a.bDatum = n.date();
            a.bZeit = wholeSeconds(n.time());
        }
    } else if (a.ExpDatenart == daTagV1) {
        QDate start;
        // The marker's day is already exported, so a marker of 13 March gives a start of 14 March
        // when today is the 14th. A marker of today stays, as the next day would lie in the
        // future.
        if (!marker.isNull())
            start = marker.date() < n.date() ? marker.date().addDays(1) : marker.date();
        a.vDatum = start;
        a.vZeit = {};
        if (!start.isValid() || start <= n.date())
            a.bDatum = n.date();
    }
}

// Unlike DefaultPeriod this gives a start even without a marker: today for V1, today at 00:00:01
// for the daily file. With a marker, V1 starts on the following day but not after today.
TDateTime MarkerStart(int art, TDateTime marker, TDateTime now)
{
    const QDate today = now.date();
    if (art == daTagV1) {
        if (marker.isNull())
            return TDateTime::fromDate(today);
        return TDateTime::fromDate(marker.date() < today ? marker.date().addDays(1) : marker.date());
    }
    if (marker.isNull())
        return TDateTime::fromDateTime(QDateTime(today, QTime(0, 0, 1)));
    return marker;
}

// Joins number, supplier and period, leaving out what is not set. A supplier's monthly file for
// dairy 12, supplier 345, February to March 2024 becomes "Guete0012_000345_202402_202403.ads"; an
// empty record gives "Tagesdatei.ads".
QString DefaultFileName(const TAuswahl &a)
{
    static const char *const formats[] = {"Tagesdatei%1%2.ads", "TagesdateiV1%1%2.ads", "Guete%1%2.ads",
                                          "Abrechnung%1%2.csv"};
    // The order of the formats follows TDatenart. An unknown kind falls back to the first entry,
    // so the table is not read out of range.
    const int art = a.ExpDatenart >= 0 && a.ExpDatenart <= 3 ? a.ExpDatenart : 0;
    QString first;
    // Info recipients get five digits, the other levels four: 12 becomes 00012 or 0012.
    if (a.A_NUMMER != 0)
        first = QStringLiteral("%1").arg(a.A_NUMMER, a.AuswEbene == ebInfoEmpf ? 5 : 4, 10, QLatin1Char('0'));
    if (a.Lief_Molk != 0)
        first += QStringLiteral("_%1").arg(a.L_NUMMER, 6, 10, QLatin1Char('0'));
    auto fmt = [&](const QDate &d, const QTime &t) {
        if (MonthMode(art))
            return d.toString(QStringLiteral("yyyyMM"));
        QString s = d.toString(QStringLiteral("yyyyMMdd"));
        if (WithTime(a.AuswEbene, art))
            s += QLatin1Char('_') + (t.isValid() ? t : QTime(0, 0)).toString(QStringLiteral("HHmmss"));
        return s;
    };
    QString second;
    if (a.vDatum.isValid()) {
        second = QLatin1Char('_') + fmt(a.vDatum, a.vZeit);
        if (EndShown(a.AuswEbene, art) && a.bDatum.isValid())
            second += QLatin1Char('_') + fmt(a.bDatum, a.bZeit);
    }
    return QString::fromLatin1(formats[art]).arg(first, second);
}

QString Validate(TAuswahl &a, TDateTime now, bool *focusEnd)
{
    if (focusEnd)
        *focusEnd = false;
    const QDateTime n = now.toDateTime();
    const bool shown = EndShown(a.AuswEbene, a.ExpDatenart);
    if (a.AuswEbene == ebLieferant && a.Lief_Molk == 0)
        return kv::Format(QStringLiteral("Eingabe %s fehlt."), {QStringLiteral("Lieferant")});
    const QString missing =
        kv::Format(QStringLiteral("Eingabe %s fehlt."), {PeriodLabel(a.AuswEbene, a.ExpDatenart, true)});
    // For all dairies an empty end becomes now and the start may stay empty, because Run takes it
    // from each dairy's marker. A single dairy needs both dates.
    if (dailyDairy(a)) {
        if (a.Adresse == 0 && !a.bDatum.isValid()) {
            a.bDatum = n.date();
            a.bZeit = wholeSeconds(n.time());
        }
        if ((!a.vDatum.isValid() || !a.bDatum.isValid()) && !(a.Adresse == 0 && a.bDatum.isValid()))
            return missing;
    } else if (!a.vDatum.isValid() && !(a.ExpDatenart == daTag && a.bDatum.isValid())) {
        // Outside the dairy level a daily export may have the end alone; Run then uses that day as
        // its start too.
        return missing;
    }
    const bool withTime = WithTime(a.AuswEbene, a.ExpDatenart);
    // Times take part only where they are shown. On the same day, 10:00 to 09:00 is reversed for a
    // dairy's daily file, while V1 compares two equal dates and accepts them.
    auto at = [&](const QDate &d, const QTime &t) { return withTime ? combine(d, t) : TDateTime::fromDate(d); };
    if (dailyDairy(a)) {
        if (a.vDatum.isValid() && a.bDatum.isValid() && at(a.vDatum, a.vZeit).value() > at(a.bDatum, a.bZeit).value()) {
            if (focusEnd)
                *focusEnd = true;
            return QStringLiteral("Auswahl Zeitraum ist ungültig.");
        }
    } else if (shown && a.bDatum.isValid() && a.vDatum.isValid() && a.bDatum < a.vDatum) {
        if (focusEnd)
            *focusEnd = true;
        return QStringLiteral("Auswahl Zeitraum ist ungültig.");
    }
    const QString future = QStringLiteral("Zeitraum darf nicht in der Zukunft liegen.");
    // With times the limit is now itself, so an end of 16:00 today fails at 15:30. Without times
    // today is accepted.
    if (withTime) {
        for (const TDateTime t : {at(a.vDatum, a.vZeit), at(a.bDatum, a.bZeit)})
            if (!t.isNull() && t.value() > now.value())
                return future;
    } else {
        if (a.vDatum.isValid() && a.vDatum > n.date())
            return future;
        if (shown && a.bDatum.isValid() && a.bDatum > n.date())
            return future;
    }
    if (!shown) {
        a.bDatum = {};
        a.bZeit = {};
    }
    return {};
}

// The folder is not created here, it has to exist. ".ads" fails for want of a base name and
// "export" for want of an extension.
bool ValidFileName(const QString &fileName)
{
    const QFileInfo fi(fileName.trimmed());
    if (fileName.trimmed().isEmpty() || !fi.dir().exists())
        return false;
    return !fi.completeBaseName().isEmpty() && !fi.suffix().isEmpty() && !fi.isDir();
}

int Run(kv::fb::Transaction &tr, const TAuswahl &a, const QString &fileName, const TLauf &lauf, kv::Progress *progress,
        QStringList *written)
{
    const TDateTime now = lauf.Now.isNull() ? TDateTime::now() : lauf.Now;
    if (written)
        written->clear();
    if (a.ExpDatenart == daAbrechnung) {
        // Billing writes one file and moves no marker. It also leaves the commit to the caller.
        const int address = a.AuswEbene == ebMolkerei ? a.Adresse : 0;
        if (!dm_AdisExport::ExportAbrechnung(tr, address, fileName, TDateTime::fromDate(a.vDatum)))
            return 0;
        if (written)
            *written << fileName;
        return 1;
    }
    const int flags = a.ExpDatenart == daTag     ? TdmAdisExport::efTagesdatei
                      : a.ExpDatenart == daTagV1 ? TdmAdisExport::efTagesdateiV1
                                                 : a.ADIS_AUSG;
    const bool withTime = WithTime(a.AuswEbene, a.ExpDatenart);
    const bool daily = dailyDairy(a);
    TDateTime start = withTime ? combine(a.vDatum, a.vZeit) : TDateTime::fromDate(a.vDatum);
    const TDateTime end = withTime ? combine(a.bDatum, a.bZeit) : TDateTime::fromDate(a.bDatum);
    // Covers the daily export with only an end date, which then spans that single day. A dairy's
    // V1 start is replaced by its marker further down.
    if (start.isNull() && (a.ExpDatenart == daTag || a.ExpDatenart == daTagV1) && !withTime)
        start = TDateTime::fromDate(a.bDatum);
    const bool typedStart = a.vDatum.isValid();

    struct Address {
        int id;
        int nummer;
    };
    std::vector<Address> addresses;
    const bool single = a.AuswEbene == ebLieferant || a.Adresse != 0;
    if (a.AuswEbene == ebLieferant)
        addresses.push_back({a.Lief_Molk, a.A_NUMMER});
    else if (a.Adresse != 0)
        addresses.push_back({a.Adresse, a.A_NUMMER});
    else {
        kv::fb::Statement st(tr.database(), tr,
                             a.AuswEbene == ebInfoEmpf
                                 ? QStringLiteral("select ID, NUMMER from KV_INFOEMPF where AKTIV=1 order by NUMMER")
                                 : QStringLiteral("select ID, NUMMER from KV_MOLKEREI where AKTIV=1 order by NUMMER"));
        st.execute();
        while (st.next())
            addresses.push_back({st.field(0).asInteger(), st.field(1).asInteger()});
    }
    // The default adds TWTour, which the signature of the replacement does not carry.
    auto exportOne = lauf.Export ? lauf.Export
                                 : [&lauf](kv::fb::Transaction &t, int address, int f, bool supplier, TDateTime from,
                                           TDateTime to, const QString &file) {
                                       return dm_AdisExport::ExportAdis(t, address, f, supplier, lauf.TWTour, from, to,
                                                                        file);
                                   };
    if (progress)
        progress->Start(int(addresses.size()), Caption(a.ExpDatenart));
    const QDir folder = QFileInfo(fileName.trimmed()).dir();
    int count = 0;
    for (const Address &adr : addresses) {
        if (progress)
            progress->Cancelled();
        TDateTime marker;
        // Read even when a start was typed, because the marker also decides below whether it may
        // be moved.
        if (daily) {
            kv::fb::Statement st(tr.database(), tr,
                                 QStringLiteral("select %1 from KV_MOLKEREI where ID=:ID").arg(markerColumn(a.ExpDatenart)));
            st.param(QStringLiteral("ID")).setInteger(adr.id);
            st.execute();
            if (st.next())
                marker = st.field(0).asTDateTime();
            st.close();
        }
        TDateTime from = start;
        if (daily && !typedStart)
            from = MarkerStart(a.ExpDatenart, marker, now);
        QString file = fileName.trimmed();
        // Each dairy can have a different start, so the name is built from a copy holding its own
        // number and start. The end is the same for all.
        if (!single) {
            TAuswahl one = a;
            one.Adresse = adr.id;
            one.A_NUMMER = adr.nummer;
            one.vDatum = from.isNull() ? QDate() : from.date();
            one.vZeit = from.isNull() ? QTime() : wholeSeconds(from.time());
            file = folder.filePath(DefaultFileName(one));
        }
        if (progress)
            progress->SetText(QFileInfo(file).fileName());
        if (exportOne(tr, adr.id, flags, a.AuswEbene == ebLieferant, from, end, file)) {
            ++count;
            if (written)
                *written << file;
            // The marker only moves forward. Exporting 1 to 5 March again while it stands at 14
            // March leaves it there, so the next file does not repeat work.
            if (daily && !end.isNull() && (marker.isNull() || marker.value() < end.value())) {
                kv::fb::Statement up(tr.database(), tr,
                                     QStringLiteral("update KV_MOLKEREI set %1=:MARKE, JOB=:JOB where ID=:ID")
                                         .arg(markerColumn(a.ExpDatenart)));
                if (a.ExpDatenart == daTagV1)
                    up.param(QStringLiteral("MARKE")).setDate(end.date());
                else
                    up.param(QStringLiteral("MARKE")).setTDateTime(end);
                up.param(QStringLiteral("JOB")).setInteger(lauf.Job);
                up.param(QStringLiteral("ID")).setInteger(adr.id);
                up.execute();
            }
            // each file's marker stays even when a later address fails
            tr.commit();
        }
        if (progress)
            progress->Step();
    }
    return count;
}

QString ResultMessage(int count, bool single)
{
    if (count == 0)
        return QStringLiteral("Keine Daten für Ausgabe vorhanden.");
    if (single)
        return QStringLiteral("Ausgabedatei wurde erstellt.");
    return kv::Format(QStringLiteral("%d Ausgabedatei(en) wurde erstellt."), {count});
}

} // namespace kvAdisExportAuswahl
