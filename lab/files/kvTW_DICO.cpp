#include "lab/files/kvTW_DICO.h"

using kv::TDateTime;

namespace {
QString dicoAt(const QString &line, int pos, int len)
{
    return line.mid(pos - 1, len);
}
} // namespace

bool TCTW_DICO::Erkennen(const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString &l = lines.at(i);
        if (i == 0) {
            if (!(l.size() == 46 || l.startsWith(QLatin1Char('A'))))
                return false;
        } else if (l.size() == 46 && l.startsWith(QLatin1Char('C'))) {
            return true;
        }
    }
    return false;
}

void TCTW_DICO::Einlesen(const QStringList &lines)
{
    TCTankwagen::Einlesen(lines);
    int counter = 0;
    TDateTime tourDate, prev;
    QString tour, fahrer, fahrzeug, molkerei;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &l = lines.at(i);
        const int lineNo = i + 1;
        if (l.size() == 46 && l.at(0) == QLatin1Char('A')) {
            tourDate = ParseDate(lineNo, QStringLiteral("Tourdatum"), dicoAt(l, 22, 2) + dicoAt(l, 24, 2) + dicoAt(l, 43, 2));
            tour = dicoAt(l, 2, 4);
            fahrer = dicoAt(l, 6, 4);
            fahrzeug = dicoAt(l, 10, 4);
            molkerei = dicoAt(l, 14, 4);
            prev = ParseTime(lineNo, QStringLiteral("Startzeit"), dicoAt(l, 26, 4));
        } else if (l.size() == 46 && l.at(0) == QLatin1Char('C')) {
            TTWRecord &r = Append();
            const TDateTime time = ParseTime(lineNo, QStringLiteral("Probenahmezeit"), dicoAt(l, 2, 4));
            // a dropped sample moves the date too
            if (!prev.isNull() && time < prev)
                tourDate = tourDate.addDays(1);
            prev = time;
            SetPositiveNumber(r.MOLKEREI_TW, molkerei);
            SetPositiveNumber(r.TOUR, tour);
            SetPositiveNumber(r.FAHRER, fahrer);
            SetPositiveNumber(r.FAHRZEUG, fahrzeug);
            const TDateTime pdatum(tourDate.value() + time.value());
            if (!pdatum.isNull())
                r.PDATUM = pdatum;
            SetPositiveNumber(r.LIEFERANT_TW, dicoAt(l, 13, 6));
            SetBarcodeText(r.BARCODE_TW, dicoAt(l, 33, 8));
            ++counter;
            SetPositiveNumber(r.PNR_TW, QString::number(counter));
            const auto menge = IntOf(dicoAt(l, 20, 6));
            if (!menge)
                Fail(lineNo, QStringLiteral("Milchmenge"), QStringLiteral("'%1' ist kein gültiger Integerwert").arg(dicoAt(l, 20, 6).trimmed()));
            SetFixed(r.MMENGE, *menge * 1000);
            CheckDate(lineNo, pdatum);
            PostRecord();
        }
        Step();
    }
}

TTankwagenClass TCTW_DICO::Class()
{
    return {QStringLiteral("TCTW_DICO"), &TCTW_DICO::Erkennen,
            [](TTWLookup &l, const TTWSettings &s, std::vector<TTWRecord> &r, kv::Progress *p) -> std::unique_ptr<TCTankwagen> {
                return std::make_unique<TCTW_DICO>(l, s, r, p);
            }};
}
