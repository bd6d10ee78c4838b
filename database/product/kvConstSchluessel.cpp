/*
 * Turns stored key numbers and status bit sets into texts, using one table of keys sorted into
 * numbered groups. FindKey searches that table by group and key, and the texts for mean kinds and
 * status flags are built on its result by replacing or splitting at the "|". A sample's status is
 * a bit set in which bit n stands for key n of group 14, so one number can carry several states.
 * The notification checks first map a number outside the range to 0 and then test it against fixed
 * key numbers.
 */
#include "database/product/kvConstSchluessel.h"

#include <QStringList>

namespace kvConstSchluessel {

// The empty entry at index 0 lets a group number serve as the index without subtraction. A new
// name needs GroupCount raised with it.
const char *const GroupNames[GroupCount + 1] = {"",
    "Bearbeitungskennzeichen",
    "Bearbeitungsgrund",
    "Bedingungen",
    "Vergleich",
    "Mittelwertart",
    "Güteklasse",
    "Bezahlungsklasse",
    "Notifizierung",
    "Bewertungsstatus",
    "Anrede",
    "Hemmstoff",
    "Infoempfänger-Typ",
    "Tourenstatus",
    "Probenstatus",
    "Batchstatus",
    "Batchprobenstatus",
    "Ereignis Infobrief",
};
// Key numbers are not positions and may have gaps: group 15 goes from 1 to 8. Nor are they the
// short signs: key 5 of group 8 shows "4". KeyCount must equal the number of rows, because a
// larger value would leave zeroed rows with a null text at the end.
const TSchlRec Keys[KeyCount] = {
    {1, 0, " |nicht belegt", 1},
    {1, 1, " |unveränderter Wert", 1},
    {1, 2, "1|manuell erfaßter Wert", 0},
    {1, 3, "2|vom Programm geändert/berechnet", 0},
    {1, 4, "3|vom Anwender geändert", 0},
    {1, 5, "4|Mittelwert für P-Datum", 0},
    {1, 6, "5|storniert", 0},
    {1, 7, "6|Sonderprobe", 0},
    {1, 8, "9|zum Löschen markiert", 0},
    {1, 9, "F|Freigabeprobe", 0},
    {1, 10, "§|Lieferant ist gesperrt", 0},
    {1, 11, "!|Lieferant ist abgemeldet", 0},
    {2, 0, " |Wert leer", 1},
    {2, 1, " |Orginalwert", 1},
    {2, 2, "D|Doppelprobe", 0},
    {2, 3, "T|Tour getauscht", 0},
    {2, 4, "A|Probenwerte nicht analysierbar", 0},
    {2, 5, "V|Vorprobe zu jung", 0},
    {2, 6, "S|Storniert von Schnittstelle", 0},
    {2, 7, "L|leere Flasche", 0},
    {2, 8, "K|KZ Verschleppung", 0},
    {2, 9, "U|Umkennzeichnung", 0},
    {2, 10, "B|doppelter Barcode", 0},
    {3, 0, " |nicht belegt", 1},
    {3, 1, "<|kleiner", 0},
    {3, 2, "<=|kleiner gleich", 0},
    {3, 3, "=|gleich", 0},
    {3, 4, ">|größer", 0},
    {3, 5, ">=|größer gleich", 0},
    {4, 0, " |nicht belegt", 1},
    {4, 1, "und|und", 0},
    {4, 2, "oder|oder", 0},
    {5, 0, " |nicht belegt", 1},
    {5, 1, "R|robust", 0},
    {5, 2, "A|arithmetisch", 0},
    {5, 3, "GE|geometrisch", 0},
    {5, 4, "GM|geometrischer MW", 0},
    {6, 1, "1|Güteklasse 1", 0},
    {6, 2, "2|Güteklasse 2", 0},
    {7, 1, "1|Bezahlungsklasse 1", 0},
    {7, 2, "2|Bezahlungsklasse 2", 0},
    {7, 3, "S|S-Klasse", 0},
    {7, 4, "B|Besserstellung aufgrund der Einzelwerte", 0},
    {8, 1, "K|Konsumqualität", 0},
    {8, 2, "1|1. Notifizierung", 0},
    {8, 3, "2|2. Notifizierung", 0},
    {8, 4, "3|3. Notifizierung", 0},
    {8, 5, "4|1. Monat nach Anmeldung", 0},
    {8, 6, "5|2. Monat nach Anmeldung", 0},
    {8, 7, "6|3. Monat nach Anmeldung", 0},
    {8, 8, "7|1. Monat nach Wiederzulassung", 0},
    {8, 9, "8|2. Monat nach Wiederzulassung", 0},
    {8, 10, "9|3. Monat nach Wiederzulassung", 0},
    {8, 11, "S|Liefersperre", 0},
    {8, 12, "SB|Liefersperre mit Besserstellung", 0},
    {8, 13, "W|Widerzulassung", 0},
    {8, 14, "Ü|Überschreiter nach Widerzulassung", 0},
    {9, 1, "V|vorläufig", 0},
    {9, 2, "B|endgültig", 0},
    {9, 3, "K|korrigiert", 0},
    {9, 4, "I|importiert", 0},
    {10, 1, "Herr|Herr", 0},
    {10, 2, "Frau|Frau", 0},
    {10, 3, "Firma|Firma", 0},
    {11, 0, "N|Hemmstoff negativ", 0},
    {11, 1, "P|Hemmstoff positiv", 0},
    {11, 2, "n.a.|Hemmstoff nicht analysiert", 0},
    {11, 3, "n.u.|Hemmstoff nicht untersucht", 0},
    {12, 0, " |nicht belegt", 1},
    {12, 1, "Behörde|Behörde", 0},
    {12, 2, "Berater|Berater", 0},
    {12, 3, "sonstige|sonstige", 0},
    {13, 0, "neu|Tour neu", 0},
    {13, 1, "geändert|Tour geändert", 0},
    {13, 2, "fertig|Tour fertig", 0},
    {13, 3, "Ende|Tour verarbeitet", 0},
    {14, 0, " |Lieferant ok", 0},
    {14, 1, "U|Lieferant unbekannt", 0},
    {14, 2, "B|doppelter Barcode", 0},
    {14, 3, "§|Liefersperre", 0},
    {14, 4, "!|Lieferant abgemeldet", 0},
    {14, 5, "W|Wiederzulassungsmonat", 0},
    {15, 0, "neu|Batch neu", 0},
    {15, 1, "geändert|Batch geändert", 0},
    {15, 8, "fertig|Batch fertig", 0},
    {15, 9, "Ende|Batch verarbeitet", 0},
    {16, 0, " |Batchprobe ok", 0},
    {16, 1, "B|doppelter Barcode", 0},
    {17, 1, "1.Notif.ZZ|1. Notifizierung Zellzahl", 0},
    {17, 2, "1.Notif.KZ|1. Notifizierung Keimzahl", 0},
    {17, 3, "2.Notif.ZZ|2. Notifizierung Zellzahl", 0},
    {17, 4, "2.Notif.KZ|2. Notifizierung Keimzahl", 0},
    {17, 5, "3.Notif.ZZ|3. Notifizierung Zellzahl", 0},
    {17, 6, "3.Notif.KZ|3. Notifizierung Keimzahl", 0},
    {17, 7, "Ausschl.ZZ|Ausschluß Zellzahl", 0},
    {17, 8, "Ausschl.KZ|Ausschluß Keimzahl", 0},
    {17, 9, "neue Probe|jede gültige neue Probe", 0},
};

QString GroupName(int group)
{
    return group >= 1 && group <= GroupCount ? QString::fromUtf8(GroupNames[group]) : QString();
}

QString KeyText(const TSchlRec &key) { return QString::fromUtf8(key.Text); }

const TSchlRec *FindKey(int group, int key)
{
    // Inactive keys are found too, since Status is not looked at; a caller that offers keys for
    // choice has to test it. The result points into the constant table and must not be deleted.
    for (const TSchlRec &k : Keys)
        if (k.Gruppe == group && k.Schluessel == key)
            return &k;
    return nullptr;
}

bool MittelwertartRechnet(int mw) { return mw >= 1 && mw <= 3; }

QString MittelwertartText(int mw)
{
    const TSchlRec *k = FindKey(5, mw);
    // Key 3 becomes "GE - geometrisch", while 9 has no key in the group and comes back as "9", so
    // the odd value remains visible in a message.
    return k ? KeyText(*k).replace(QLatin1Char('|'), QStringLiteral(" - ")) : QString::number(mw);
}

QString KeineMittelwertartText(int mw)
{
    return QStringLiteral("Die Mittelwertart \"%1\" ergibt keinen Mittelwert!\nBitte \"R\", \"A\" oder \"GE\" wählen.")
        .arg(MittelwertartText(mw));
}

namespace {
// Status flags are keys 1 to 5 of the sample status group.
constexpr int StatusGroup = 14;
}

QString StatusText(int flag)
{
    // Group 14 also has a key 0, "Lieferant ok", but that is the absence of flags and not a flag,
    // so it is refused here.
    if (flag < 1 || flag > 5)
        return {};
    const TSchlRec *k = FindKey(StatusGroup, flag);
    return k ? KeyText(*k) : QString();
}

QString StatusKurz(int bits)
{
    if (bits <= 0)
        return {};
    QStringList parts;
    // The value 10 is 2 + 8, flags 1 and 3, and gives "U/§". Bit 0 has no flag, so the value 1
    // gives an empty text.
    for (int f = 1; f <= 5; ++f)
        if (HasFlag(bits, f))
            parts << StatusText(f).section(QLatin1Char('|'), 0, 0);
    return parts.join(QLatin1Char('/'));
}

QString StatusLang(int bits)
{
    QString result;
    for (int f = 1; f <= 5; ++f) {
        if (!HasFlag(bits, f))
            continue;
        const QString t = StatusText(f);
        const int bar = t.indexOf(QLatin1Char('|'));
        // A text without a bar, or with a short sign of more than 10 characters, is left out. The
        // signs of flags 1 to 5 have one character each, so their bar is at 1.
        if (bar < 0 || bar > 10)
            continue;
        const QString lang = t.mid(bar + 1);
        // Each later flag is put in front, which makes the order descending: the value 10 gives
        // "Liefersperre/Lieferant unbekannt".
        result = result.isEmpty() ? lang : lang + QLatin1Char('/') + result;
    }
    return result;
}

// Bit 31 would be the sign bit of an int, and a shift by a negative or larger count is undefined,
// so bits outside 0 to 30 count as not set.
bool HasBit(int bits, int bit) { return bit >= 0 && bit < 31 && (bits & (1 << bit)) != 0; }
// Flag n is bit n, not bit n - 1. The number is not limited to the flags 1 to 5 here.
bool HasFlag(int bits, int flag) { return HasBit(bits, flag); }
// The upper limits of this and the next two functions are the highest keys of groups 3, 4 and 8. A
// key added to one of those groups is turned into 0 until its limit is raised.
int ValidOperator(int value) { return value >= 0 && value <= 5 ? value : 0; }
int ValidVerknuepfung(int value) { return value >= 0 && value <= 2 ? value : 0; }
int ValidNotifizierung(int value) { return value >= 0 && value <= 14 ? value : 0; }

bool IsNotifiziert(int value)
{
    const int n = ValidNotifizierung(value);
    // The three notifications count, and so do both forms of the delivery stop (11 and 12). The
    // month keys 5 to 10 do not.
    return n == 2 || n == 3 || n == 4 || n == 11 || n == 12;
}

bool IsLiefersperre(int value)
{
    const int n = ValidNotifizierung(value);
    // Each value accepted here is accepted by IsNotifiziert too, so code that treats the stop
    // differently must ask for it first.
    return n == 11 || n == 12;
}

bool IsKonsumqualitaet(int value)
{
    const int n = ValidNotifizierung(value);
    // 13 is the readmission and counts like 1. This is not the opposite of IsNotifiziert: 0, the
    // month keys 5 to 10 and 14 belong to neither.
    return n == 1 || n == 13;
}

} // namespace kvConstSchluessel
