#include "lab/files/kvTW_MAK.h"

using kv::TDateTime;

namespace {
QString at(const QString &line, int pos, int len)
{
    return line.mid(pos - 1, len);
}
} // namespace

bool TCTW_MAK::Erkennen(const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString &l = lines.at(i);
        if (i == 0) {
            if (!(l.size() == 50 || l.startsWith(QLatin1Char('1'))))
                return false;
        } else if (l.size() == 50 && l.startsWith(QLatin1Char('8'))) {
            return true;
        }
    }
    return false;
}

void TCTW_MAK::Einlesen(const QStringList &lines)
{
    TCTankwagen::Einlesen(lines);
    int counter = 0;
    TDateTime tourDate, prev;
    QString tour, fahrer, fahrzeug, molkerei;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &l = lines.at(i);
        const int lineNo = i + 1;
        if (l.size() == 50 && l.at(0) == QLatin1Char('1')) {
            tourDate = ParseDate(lineNo, QStringLiteral("Tourdatum"), at(l, 26, 2) + at(l, 24, 2) + at(l, 37, 2));
            tour = at(l, 2, 4);
            fahrer = at(l, 6, 4);
            fahrzeug = at(l, 10, 4);
            molkerei = at(l, 20, 4);
            prev = ParseTime(lineNo, QStringLiteral("Startzeit"), at(l, 28, 4));
        } else if (l.size() == 50 && l.at(0) == QLatin1Char('8')) {
            TTWRecord &r = Append();
            SetPositiveNumber(r.MOLKEREI_TW, molkerei);
            SetPositiveNumber(r.TOUR, tour);
            SetPositiveNumber(r.FAHRER, fahrer);
            SetPositiveNumber(r.FAHRZEUG, fahrzeug);
            SetPositiveNumber(r.LIEFERANT_TW, at(l, 2, 6));
            SetBarcodeText(r.BARCODE_TW, at(l, 12, 8));
            ++counter;
            SetPositiveNumber(r.PNR_TW, QString::number(counter));
            SetFixed(r.MMENGE, IntOf(at(l, 26, 6)).value_or(0) * 1000);
            SetFixed(r.TEMP, IntOf(at(l, 23, 3)).value_or(0) * 1000);
            const TDateTime time = ParseTime(lineNo, QStringLiteral("Probenahmezeit"), at(l, 8, 4));
            const TDateTime saved = tourDate;
            if (!prev.isNull() && time < prev)
                tourDate = tourDate.addDays(1);
            const TDateTime pdatum(tourDate.value() + time.value());
            if (!pdatum.isNull())
                r.PDATUM = pdatum;
            CheckDate(lineNo, pdatum);
            if (PostRecord())
                prev = time;
            else
                tourDate = saved;
        }
        Step();
    }
}

TTankwagenClass TCTW_MAK::Class()
{
    return {QStringLiteral("TCTW_MAK"), &TCTW_MAK::Erkennen,
            [](TTWLookup &l, const TTWSettings &s, std::vector<TTWRecord> &r, kv::Progress *p) -> std::unique_ptr<TCTankwagen> {
                return std::make_unique<TCTW_MAK>(l, s, r, p);
            }};
}
