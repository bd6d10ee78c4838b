/*
 * Reads tanker files whose fields stand in fixed columns, with a layout table in place of code for
 * each format. A header line sets the tour's date, numbers and start time; each sample line after
 * it becomes a record with these values and its own. The sampling day is not in the sample line,
 * so it is derived from the order of the times, which makes the order of the lines matter.
 */
#include "lab/files/kvTW_FixedWidth.h"

using kv::TDateTime;

namespace {
QString at(const QString &line, TTWFixedLayout::TField f)
{
    return line.mid(f.Pos - 1, f.Len);
}

struct TNamedField {
    const char *Name;
    TTWFixedLayout::TField Field;
};

// The first field a line of the wrong length cuts short; a line too long cuts none.
QString cutField(const QString &line, std::initializer_list<TNamedField> fields)
{
    // Of all fields that reach past the end the leftmost is named. A sample line of 22 characters
    // in the DICO layout cuts the quantity (20 to 25) and the barcode (33 to 40), so the quantity
    // is reported.
    const TNamedField *cut = nullptr;
    for (const TNamedField &f : fields)
        if (f.Field.Len > 0 && f.Field.Pos - 1 + f.Field.Len > line.size() && (!cut || f.Field.Pos < cut->Field.Pos))
            cut = &f;
    return cut ? QString::fromUtf8(cut->Name) : QStringLiteral("Zeilenlänge");
}
} // namespace

TCTWFixedWidth::TCTWFixedWidth(const TTWFixedLayout &layout, TTWLookup &lookup, const TTWSettings &settings,
                               std::vector<TTWRecord> &records, kv::Progress *progress)
    : TCTankwagen(lookup, settings, records, progress), layout_(layout)
{
}

bool TCTWFixedWidth::Erkennen(const TTWFixedLayout &layout, const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString &l = lines.at(i);
        if (i == 0) {
            // The first line needs only the length or the header mark, a later one both the length
            // and the sample mark. A file with headers alone is not recognised.
            if (!(l.size() == layout.LineLength || l.startsWith(QLatin1Char(layout.HeaderMark))))
                return false;
        } else if (l.size() == layout.LineLength && l.startsWith(QLatin1Char(layout.SampleMark))) {
            return true;
        }
    }
    return false;
}

void TCTWFixedWidth::Einlesen(const QStringList &lines)
{
    TCTankwagen::Einlesen(lines);
    const TTWFixedLayout &f = layout_;
    int counter = 0;
    TDateTime tourDate, prev;
    QString tour, fahrer, fahrzeug, molkerei;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &l = lines.at(i);
        const int lineNo = i + 1;
        // A sample or header line cut short (or too long) would be passed over with its sample, or
        // its samples would go to the tour before; the first line may be a header of its own kind.
        if (l.size() != f.LineLength && !l.isEmpty()) {
            const QString wrong = QStringLiteral("Zeile hat %1 statt %2 Zeichen").arg(l.size()).arg(f.LineLength);
            if (l.at(0) == QLatin1Char(f.SampleMark))
                Fail(lineNo, cutField(l, {{"Probenahmezeit", f.Zeit}, {"Lieferant", f.Lieferant}, {"Barcode", f.Barcode},
                                          {"Milchmenge", f.Menge}, {"Temperatur", f.Temperatur}}),
                     wrong);
            // A first line of another length is let through here and matches neither branch below,
            // so it sets no tour.
            if (l.at(0) == QLatin1Char(f.HeaderMark) && i > 0)
                Fail(lineNo, cutField(l, {{"Tour", f.Tour}, {"Fahrer", f.Fahrer}, {"Fahrzeug", f.Fahrzeug}, {"Molkerei", f.Molkerei},
                                          {"Tourdatum", f.Day}, {"Tourdatum", f.Month}, {"Tourdatum", f.Year}, {"Startzeit", f.Startzeit}}),
                     wrong);
        }
        if (l.size() == f.LineLength && l.at(0) == QLatin1Char(f.HeaderMark)) {
            tourDate = ParseDate(lineNo, QStringLiteral("Tourdatum"), at(l, f.Day) + at(l, f.Month) + at(l, f.Year));
            tour = at(l, f.Tour);
            fahrer = at(l, f.Fahrer);
            fahrzeug = at(l, f.Fahrzeug);
            molkerei = at(l, f.Molkerei);
            // The start time is the first time to compare with: a first sample earlier than it
            // already belongs to the next day.
            prev = ParseTime(lineNo, QStringLiteral("Startzeit"), at(l, f.Startzeit));
        } else if (l.size() == f.LineLength && l.at(0) == QLatin1Char(f.SampleMark)) {
            TTWRecord &r = Append();
            SetPositiveNumber(r.MOLKEREI_TW, molkerei);
            SetPositiveNumber(r.TOUR, tour);
            SetPositiveNumber(r.FAHRER, fahrer);
            SetPositiveNumber(r.FAHRZEUG, fahrzeug);
            SetPositiveNumber(r.LIEFERANT_TW, at(l, f.Lieferant));
            SetBarcodeText(r.BARCODE_TW, at(l, f.Barcode));
            // Runs on through the whole file, across headers, and dropped samples use up a number
            // too.
            ++counter;
            SetPositiveNumber(r.PNR_TW, QString::number(counter));
            const TDateTime time = ParseTime(lineNo, QStringLiteral("Probenahmezeit"), at(l, f.Zeit));
            const auto menge = IntOf(at(l, f.Menge));
            if (!menge && f.MengeRequired)
                Fail(lineNo, QStringLiteral("Milchmenge"), QStringLiteral("'%1' ist kein gültiger Integerwert").arg(at(l, f.Menge).trimmed()));
            // The file gives tenths and SetFixed takes ten-thousandths: 1234 becomes 1234000,
            // which is 123.4.
            SetFixed(r.MMENGE, menge.value_or(0) * 1000);
            if (f.Temperatur.Len > 0)
                SetFixed(r.TEMP, IntOf(at(l, f.Temperatur)).value_or(0) * 1000);
            const TDateTime saved = tourDate;
            // A time earlier than the one before means midnight has passed. After 23:30 a sample
            // at 00:15 moves the date on by one day, and one at 00:40 stays on that new day.
            if (!prev.isNull() && time < prev)
                tourDate = tourDate.addDays(1);
            const TDateTime pdatum(tourDate.value() + time.value());
            if (!pdatum.isNull())
                r.PDATUM = pdatum;
            CheckDate(lineNo, pdatum);
            // PostRecord stands first so that it runs for every sample. If a dropped sample does
            // not count, prev and the date stay as they were, and the next sample is compared with
            // the last one kept.
            if (PostRecord() || f.DroppedSampleCountsForDay)
                prev = time;
            else
                tourDate = saved;
        }
        Step();
    }
}
