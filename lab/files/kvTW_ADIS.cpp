/*
 * Hands the whole text to the ADIS parser and makes one tanker record of each row of a single
 * entity, choosing the field by item number. Each row is filled, checked for its date, and only
 * then passed to PostRecord. The status is the one value carried from row to row. Parser and
 * conversion errors leave through Fail, so that they name the place in the file.
 */
#include "lab/files/kvTW_ADIS.h"

#include "interchange/hvs_AdisStream.h"

using kv::TDateTime;
using namespace hvs_AdisStream;

namespace {
constexpr int kEntity = 884510;
}

bool TCTW_Adis::Erkennen(const QStringList &lines)
{
    // The prefix "VN884510" has eight characters, which is why eight are compared below.
    const QString prefix = QStringLiteral("VN%1").arg(kEntity);
    for (const QString &l : lines)
        if (l.left(8) == prefix)
            return true;
    return false;
}

void TCTW_Adis::Einlesen(const QStringList &lines)
{
    TCTankwagen::Einlesen(lines);
    ThvsAdisStream adis;
    try {
        // The parser takes one text, so the lines are joined again; its error then carries the
        // line number that Fail reports.
        adis.LoadFromText(lines.join(QStringLiteral("\r\n")));
    } catch (const EAdisError &e) {
        Fail(e.lineNumber(), QStringLiteral("ADIS"), e.message());
    }
    ThvsEntitaet *ent = adis.FindEntitaet(kEntity);
    // A file without the entity gives no records and no error.
    if (!ent)
        return;
    int status = 0;
    for (ent->First(); !ent->Eof(); ent->Next()) {
        const int lineNo = ent->Zeilen.FileLine(ent->CurrentLine());
        TTWRecord &r = Append();
        // Kept before the items are read, since the row's own item may overwrite status. With
        // status 2 and then 0 only the second row gets P_BKZ 6; with 3 and then 0 both do.
        const int prevStatus = status;
        double dt = 0;
        bool dated = false;
        QString notADate; // as written
        try {
            for (int i = 0; i < ent->ItemCount(); ++i) {
                const ThvsAdisItem *it = ent->GetItem(i);
                switch (it->Nummer) {
                case 804014: SetPositiveNumber(r.LIEFERANT_TW, it->AsNumberText()); break;
                case 804015: SetPositiveNumber(r.MOLKEREI_TW, it->AsNumberText()); break;
                case 804311: SetPositiveNumber(r.FAHRZEUG, it->AsNumberText()); break;
                case 804316: {
                    const kv::TDateTime date = it->AsDate();
                    dated = !date.isNull();
                    // The text is kept for the message after the loop. An empty one is reported as
                    // a missing date instead.
                    if (!dated)
                        notADate = it->AsString().trimmed();
                    dt += date.value();
                    break;
                }
                // Date and time are added up, so their order within the row does not matter.
                case 804319: dt += it->AsTime().value(); break;
                case 804386: SetPositiveNumber(r.PNR_TW, it->AsNumberText()); break;
                case 804396: SetBarcodeText(r.BARCODE_TW, it->AsNumberText()); break;
                case 804399:
                    // A row without a value here keeps the status of the row before.
                    if (it->HasValue())
                        status = int(it->AsInteger());
                    break;
                // The raw currency value is the amount times 10000, the scale SetFixed expects.
                case 804406: SetFixed(r.TEMP, it->AsCurrency().raw()); break;
                case 804475: SetFixed(r.MMENGE, it->AsCurrency().raw()); break;
                case 804824: SetPositiveNumber(r.TOUR, it->AsNumberText()); break;
                default: break;
                }
            }
        } catch (const kv::Exception &e) {
            Fail(lineNo, QStringLiteral("ADIS"), e.message());
        }
        // a sample is never taken without its date, nor dated by its time alone
        if (!notADate.isEmpty())
            Fail(lineNo, QStringLiteral("Probenahmedatum"), QStringLiteral("'%1' ist kein gültiges Datum").arg(notADate));
        // A supplier, a barcode or a quantity is enough to make the row a sample that needs a
        // date.
        if (!dated && (r.LIEFERANT_TW || r.BARCODE_TW || r.MMENGE))
            Fail(lineNo, QStringLiteral("Probenahmedatum"), QStringLiteral("kein Datum angegeben"));
        if (dated)
            r.PDATUM = TDateTime(dt);
        CheckDate(lineNo, TDateTime(dt));
        // status 2 marks the following line, 1 and 3 the line itself
        if (status == 1 || status == 3 || prevStatus == 2 || prevStatus == 3)
            r.P_BKZ = 6;
        // Comes after all fields are set, because it finishes the record and may drop it.
        PostRecord();
        Step();
    }
}

TTankwagenClass TCTW_Adis::Class()
{
    return {QStringLiteral("TCTW_Adis"), &TCTW_Adis::Erkennen,
            [](TTWLookup &l, const TTWSettings &s, std::vector<TTWRecord> &r, kv::Progress *p) -> std::unique_ptr<TCTankwagen> {
                return std::make_unique<TCTW_Adis>(l, s, r, p);
            }};
}
