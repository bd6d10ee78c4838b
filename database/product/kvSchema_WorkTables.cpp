// Tables of the product schema: the temporary work tables of a transaction.
#include "database/product/kvSchema_Build.h"

using namespace kvSchema::build;

// Adds to def the scratch tables that selections, letter runs, imports and reports fill and read
// within one transaction. All are global temporary tables at transaction level: the definition is
// permanent, but each transaction sees just its own rows, and they are gone after its commit or
// rollback. Filling and reading therefore have to happen in the same transaction. None declares a
// foreign key, so the IDs of suppliers, samples or results in them are unchecked copies that the
// filling code has to get right. Where an index is not unique, keeping duplicates out is also up
// to that code.
void kvSchema::FillWorkTables(THvsIBDef &def)
{
    {
        TTableItem &t = AddTable(def, "KV_TMP_LIEFAUSW", "Temp.-Datei für ausgewählte Lieferanten", TTableTyp::ttGlobalTemporyTableTransaction);
        AddField(t, "LIEF_MOLK", "KV_ID", NN, nullptr, "ID Lief_MOLK");
        AddField(t, "NUMMER", "KV_LIEF_NR", NN, nullptr, "Lieferant-Nr.");
        // The supplier number alone is ambiguous, because KV_LIEF_MOLK keeps it unique just within
        // a dairy. Number 17 may exist at dairies 1 and 2, and M_NUMMER tells the two apart in
        // lists and sorting.
        AddField(t, "M_NUMMER", "KV_MOLK_NR", NN, nullptr, "Molkerei-Nr.");
        AddField(t, "EUNR", "KV_EUNR", 0, nullptr, "EU-Nummer");
        // The index lets the same membership in twice; a join over the selection would then return
        // its rows twice, so each has to be inserted once.
        AddIndex(t, "LIEF_MOLK", "LIEF_MOLK", 0, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_BRIEFARTIKEL", "Temp.-Datei Briefe mit Artikel je Versandart", TTableTyp::ttGlobalTemporyTableTransaction);
        AddField(t, "GRUPPE", "KV_SCHLUESSEL", NN, nullptr, "Probenart, Ereignis");
        AddField(t, "ART", "KV_SCHLUESSEL", NN, nullptr, "Schlüssel für Gruppe");
        // Article, net price and gross price are repeated for letter, e-mail and fax, so one row
        // answers for all three ways of sending. The fields of a way without an article can stay
        // null. A further way needs three more columns here.
        AddField(t, "ART_VERSAND_BRIEF", "KV_ID", 0, nullptr, "Artikel-Nr. Versand Brief");
        AddField(t, "NPREIS_VERSAND_BRIEF", "KV_ART_PREIS", 0, nullptr, "Nettopreis Versand Brief");
        AddField(t, "BPREIS_VERSAND_BRIEF", "KV_ART_PREIS", 0, nullptr, "Bruttopreis Versand Brief");
        AddField(t, "ART_VERSAND_EMAIL", "KV_ID", 0, nullptr, "Artikel-Nr. Versand eMail");
        AddField(t, "NPREIS_VERSAND_EMAIL", "KV_ART_PREIS", 0, nullptr, "Nettopreis Versand eMail");
        AddField(t, "BPREIS_VERSAND_EMAIL", "KV_ART_PREIS", 0, nullptr, "Bruttopreis Versand eMail");
        AddField(t, "ART_VERSAND_FAX", "KV_ID", 0, nullptr, "Artikel-Nr. Versand Fax");
        AddField(t, "NPREIS_VERSAND_FAX", "KV_ART_PREIS", 0, nullptr, "Nettopreis Versand Fax");
        AddField(t, "BPREIS_VERSAND_FAX", "KV_ART_PREIS", 0, nullptr, "Bruttopreis Versand Fax");
        // One row per GRUPPE and ART, the pair that also identifies a letter in KV_TMP_BRIEFAUSW
        // and KV_TMP_BRIEFEINST, so joining the prices by it cannot multiply the rows.
        AddIndex(t, "GR_ART", "GRUPPE;ART", Unique, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_BRIEFAUSW", "Temp.-Datei akt. Auswahl Lieferantenbriefe", TTableTyp::ttGlobalTemporyTableTransaction);
        AddField(t, "GRUPPE", "KV_SCHLUESSEL", NN, nullptr, "Probenart, Ereignis");
        AddField(t, "ART", "KV_SCHLUESSEL", NN, nullptr, "Schlüssel für Gruppe");
        // A pair counts as selected when its row is there, as the table has no flag for it;
        // selecting the same pair twice fails on this index.
        AddIndex(t, "GR_ART", "GRUPPE;ART", Unique, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_BRIEFEINST", "Temp.-Datei akt. Lieferant Briefeinstellung", TTableTyp::ttGlobalTemporyTableTransaction);
        AddField(t, "LIEF_MOLK", "KV_ID", NN, nullptr, "");
        AddField(t, "GRUPPE", "KV_SCHLUESSEL", NN, nullptr, "Probenart, Ereignis");
        AddField(t, "ART", "KV_SCHLUESSEL", NN, nullptr, "Schlüssel für Gruppe");
        AddField(t, "AKTIV", "KV_FLAG", NN, "0", "");
        // VBED and VWERT form one condition, the comparison and the value to compare with, so they
        // have to be set or cleared together.
        AddField(t, "VBED", "KV_SCHLUESSEL", 0, nullptr, "Vergleichsbedingung EW");
        AddField(t, "VWERT", "KV_AWERT", 0, nullptr, "Vergleichswert EW");
        AddField(t, "VERSAND", "KV_INT16", 0, nullptr, "Versandart");
        AddField(t, "LISTE", "KV_ID", 0, nullptr, "ID der Liste");
        // Each membership keeps its own rows for the transaction: removing the last membership's rows
        // would leave deleted versions that every later membership of a letter run reads again.
        AddIndex(t, "LIEF_ART", "LIEF_MOLK;GRUPPE;ART", Unique, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_LIEF_IEMPF", "", TTableTyp::ttGlobalTemporyTableTransaction);
        // Both fields carry PK and make up one key, as in KV_LIEF_IEMPF. Membership 5 with
        // recipients 1 and 2 gives two rows, while a second row for 5 and 1 is refused, so a
        // filler that gathers recipients in several steps has to skip pairs already present.
        AddField(t, "LIEF_MOLK", "KV_ID", PK, nullptr, "ID Lief_Molk");
        AddField(t, "IEMPF", "KV_ID", PK, nullptr, "ID des Info-Empf.");
        AddIndex(t, "LIEF_MOLK", "LIEF_MOLK", 0, "");
        AddIndex(t, "IEMPF", "IEMPF", 0, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_KREISE", "", TTableTyp::ttGlobalTemporyTableTransaction);
        AddField(t, "LAND", "KV_SCHLUESSEL", NN, nullptr, "Land");
        // RBEZ and KREIS may be null, so a row can name a LAND without going further down. An
        // equals comparison never matches null, so a query has to test for it explicitly.
        AddField(t, "RBEZ", "KV_SCHLUESSEL", 0, nullptr, "Bezirk");
        AddField(t, "KREIS", "KV_SCHLUESSEL", 0, nullptr, "Kreis");
        AddIndex(t, "LAND", "LAND", 0, "");
        AddIndex(t, "RBEZ", "RBEZ", 0, "");
        AddIndex(t, "KREIS", "KREIS", 0, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_ID", "ID für weitere Verarbeitung", TTableTyp::ttGlobalTemporyTableTransaction);
        // Any step can pass its list of IDs on through this table, so it has to be emptied before
        // a second use in the same transaction, or the earlier IDs are processed again.
        AddField(t, "ID", "KV_ID", NN, nullptr, "ID- Batchprobe");
        AddIndex(t, "ID", "ID", 0, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_PROBE_BCODE_DOPP", "Proben mit dopp. Barcode", TTableTyp::ttGlobalTemporyTableTransaction);
        AddField(t, "ID", "KV_ID", NN, nullptr, "ID der Probe");
        AddField(t, "PDATUM", "KV_DATUMZEIT", 0, nullptr, "Probenahmedatum");
        AddField(t, "STATUS", "KV_INT16", NN, "0", "Probenstatus");
        // Several rows are expected to share one BARCODE here, so it cannot serve as a key; ID
        // tells the samples apart.
        AddField(t, "BARCODE", "KV_ID", 0, nullptr, "ID des Barcods");
        AddField(t, "TOUR", "KV_ID", 0, nullptr, "ID der Tour");
        AddField(t, "UERGEBNIS", "KV_ID", 0, nullptr, "ID des Untersuchungsergebnisses");
        AddField(t, "P_BKZ", "KV_SCHLUESSEL", 0, nullptr, "Probe - BKZ");
        AddField(t, "P_BGR", "KV_SCHLUESSEL", 0, nullptr, "Probe - BGR");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_ZUANALYSE", "Zusatzanalyse", TTableTyp::ttGlobalTemporyTableTransaction);
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "BARCODE", "KV_BARCODE", 0, nullptr, "Barcode");
        // The barcode and supplier number as text or number stand beside the IDs they resolve to.
        // All of these fields are nullable, so a row can be kept even when no matching record was
        // found.
        AddField(t, "BARCODE_ID", "KV_ID", 0, nullptr, "ID des Barcode");
        AddField(t, "PDATUM", "KV_DATUM", 0, nullptr, "Probenahmedatum");
        // The number is unique just within a dairy and this table has no dairy field, so finding
        // LIEF_MOLK from it needs the dairy from elsewhere.
        AddField(t, "LIEF_NUMMER", "KV_LIEF_NR", 0, nullptr, "Lieferantennummer");
        AddField(t, "LIEF_MOLK", "KV_ID", 0, nullptr, "ID der LIEF_MOLK");
        AddField(t, "UERGEBNIS", "KV_ID", 0, nullptr, "ID des U-Ergebnis");
        AddField(t, "ART", "KV_SCHLUESSEL", 0, nullptr, "Analyseart");
        AddField(t, "WERT", "KV_AWERT", 0, nullptr, "Analysewert");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_ZUANALYSE_PRT", "Imp. Zusatzanalyse- Datei für  Protokoll", TTableTyp::ttGlobalTemporyTableTransaction);
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        // Dairy and kind of analysis are stored once per protocol entry; the rows of
        // KV_TMP_ZUANALYSE_WERT have neither and reach them through PRT.
        AddField(t, "MOLKEREI", "KV_ID", 0, nullptr, "MOLKEREI");
        AddField(t, "ART", "KV_SCHLUESSEL", 0, nullptr, "Analyseart");
        AddField(t, "DNAME", "KV_DNAME", 0, nullptr, "Dateiname");
        AddField(t, "KORR", "KV_DATUMZEIT", NN, nullptr, "Korrektur- bzw. Erfassungszeit");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_ZUANALYSE_WERT", "Imp. Zusatzanalyse- Werte für  Protokoll", TTableTyp::ttGlobalTemporyTableTransaction);
        AddField(t, "ID", "KV_ID", NN, nullptr, "");
        // Has to hold the ID of a KV_TMP_ZUANALYSE_PRT row. Nothing checks it, and a value with a
        // wrong PRT drops out of any inner join with its protocol entry.
        AddField(t, "PRT", "KV_ID", NN, nullptr, "ID-KV_TMP_ZUANALYSE_PRT");
        AddField(t, "BARCODE", "KV_BARCODE", 0, nullptr, "Barcode");
        AddField(t, "BARCODE_ID", "KV_ID", 0, nullptr, "ID des Barcode");
        AddField(t, "PDATUM", "KV_DATUM", 0, nullptr, "Probenahmedatum");
        AddField(t, "LIEF_NUMMER", "KV_LIEF_NR", 0, nullptr, "Lieferantennummer");
        AddField(t, "LIEF_MOLK", "KV_ID", 0, nullptr, "ID der LIEF_MOLK");
        AddField(t, "UERGEBNIS", "KV_ID", 0, nullptr, "ID des U-Ergebnis");
        AddField(t, "WERT", "KV_AWERT", 0, nullptr, "Analysewert");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_IMP_ADIS", "Temp. ADIS-Imp. Untersuchungsergebnis", TTableTyp::ttGlobalTemporyTableTransaction);
        AddField(t, "ID", "KV_ID", NN, nullptr, "");
        AddField(t, "LIEF_MOLK", "KV_ID", 0, nullptr, "ID  Lief_Molk");
        AddField(t, "L_NUMMER", "KV_LIEF_NR", 0, nullptr, "Lieferanten-Nr.");
        AddField(t, "M_NUMMER", "KV_MOLK_NR", 0, nullptr, "Molkerei-Nr.");
        AddField(t, "PDATUM", "KV_DATUMZEIT", NN, nullptr, "Probenahmedatum");
        AddField(t, "UDATUM", "KV_DATUM", 0, nullptr, "Untersuchungsdatum");
        AddField(t, "UERGEBNIS", "KV_ID", 0, nullptr, "ID des U-Ergebnis");
        // STATUS and AKTION have no default, so a row inserted without them holds null and not 0;
        // a search for AKTION = 0 does not find it.
        AddField(t, "STATUS", "KV_INT16", 0, nullptr, "0=vorhanden, 1=neu");
        AddField(t, "AKTION", "KV_INT16", 0, nullptr, "0=keine, 1=hinzufügen, 2=löschen");
        // Holds an ID here, with the code itself in BARCODE10, whereas BARCODE in the
        // KV_TMP_ZUANALYSE tables is the code and BARCODE_ID the ID.
        AddField(t, "BARCODE", "KV_ID", 0, nullptr, "ID des Barcods");
        AddField(t, "BARCODE10", "KV_BARCODE10", 0, nullptr, "Barcode");
        AddField(t, "MMENGE", "KV_MMENGE", 0, nullptr, "Milchmenge");
        // From here on each analysis value has a column of its own, unlike KV_TMP_UERG_AWERT with
        // one row per ART. A new kind of analysis therefore needs a new column here, and null
        // means that the row carries no such value.
        AddField(t, "FETT", "KV_AWERT", 0, nullptr, "");
        AddField(t, "EIW", "KV_AWERT", 0, nullptr, "");
        AddField(t, "LAKT", "KV_AWERT", 0, nullptr, "");
        AddField(t, "FFT", "KV_AWERT", 0, nullptr, "");
        AddField(t, "ZELLEN", "KV_AWERT", 0, nullptr, "");
        AddField(t, "KEIME", "KV_AWERT", 0, nullptr, "");
        AddField(t, "GPKT", "KV_AWERT", 0, nullptr, "");
        AddField(t, "HEMM", "KV_AWERT", 0, nullptr, "");
        AddField(t, "HARN", "KV_AWERT", 0, nullptr, "");
        AddField(t, "BS", "KV_AWERT", 0, nullptr, "");
        AddField(t, "STK", "KV_AWERT", 0, nullptr, "");
        AddField(t, "PH", "KV_AWERT", 0, nullptr, "");
        AddField(t, "CLOST", "KV_AWERT", 0, nullptr, "");
        AddField(t, "COLI", "KV_AWERT", 0, nullptr, "");
        AddField(t, "FFS", "KV_AWERT", 0, nullptr, "");
        AddField(t, "IBC", "KV_AWERT", 0, nullptr, "");
        AddIndex(t, "L_NUMMER", "L_NUMMER", 0, "");
        AddIndex(t, "M_NUMMER", "M_NUMMER", 0, "");
        // PDATUM includes the time of day, so a search for one day needs a range from its midnight
        // up to, but not including, the next. A sample taken at 10:30 is missed by a comparison
        // with the bare date.
        AddIndex(t, "PDATUM", "PDATUM", 0, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_BATCH_TOUR", "TWagen-Touren die mit Laborbatch verbunden sind", TTableTyp::ttGlobalTemporyTableTransaction);
        AddField(t, "ID", "KV_ID", NN, nullptr, "ID-Tour");
        AddField(t, "TOUR_NR", "KV_TOUR_NR", 0, nullptr, "");
        AddField(t, "FAHRER", "KV_FAHRER_NR", 0, nullptr, "");
        AddField(t, "FAHRZEUG", "KV_FAHRZEUG_NR", 0, nullptr, "");
        AddField(t, "MOLKEREI", "KV_ID", 0, nullptr, "");
        AddField(t, "TWAGEN", "KV_ID", 0, nullptr, "");
        AddField(t, "BATCH_TW", "KV_BATCH_TW", 0, nullptr, "");
        AddField(t, "MOLKEREI_NR", "KV_MOLK_NR", 0, nullptr, "");
        AddField(t, "PROBEN_TW", "KV_INT32", 0, nullptr, "");
        AddField(t, "PROBEN_TW_AWERTE", "KV_INT32", 0, nullptr, "");
        AddField(t, "VPDATUM", "KV_DATUMZEIT", 0, nullptr, "");
        AddField(t, "BPDATUM", "KV_DATUMZEIT", 0, nullptr, "");
        AddIndex(t, "ID", "ID", 0, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_UERGEBNIS", "Temp. Untersuchungsergebnis + History", TTableTyp::ttGlobalTemporyTableTransaction);
        // Not a primary key: the current result and its earlier versions are stored under the same
        // ID. A join by ID alone returns every version, so it also needs ID_KORR or KORR to pick
        // one.
        AddField(t, "ID", "KV_ID", NN, nullptr, "");
        AddField(t, "LIEF_MOLK", "KV_ID", NN, nullptr, "ID  Lief_Molk");
        AddField(t, "UERGEBNIS_MW", "KV_ID", 0, nullptr, "ID des berechn. Mittelwertes");
        AddField(t, "PDATUM", "KV_DATUMZEIT", NN, nullptr, "Probenahmedatum");
        AddField(t, "BARCODE", "KV_ID", 0, nullptr, "ID des Barcods");
        AddField(t, "P_BKZ", "KV_SCHLUESSEL", 0, nullptr, "Probe - BKZ");
        AddField(t, "P_BGR", "KV_SCHLUESSEL", 0, nullptr, "Probe - BGR");
        AddField(t, "MMENGE", "KV_MMENGE", 0, nullptr, "Milchmenge");
        AddField(t, "MMENGE_BKZ", "KV_SCHLUESSEL", 0, nullptr, "Milchmenge - BKZ");
        AddField(t, "MMENGE_BGR", "KV_SCHLUESSEL", 0, nullptr, "Milchmenge - BGR");
        AddField(t, "TEMP", "KV_TEMP", 0, nullptr, "Temperatur");
        AddField(t, "FW", "KV_FW", 0, nullptr, "Fremdwasser");
        AddField(t, "ID_KORR", "KV_ID", 0, nullptr, "Korrektur-Nr. letzte Korr.=1");
        AddField(t, "KORR", "KV_DATUMZEIT", 0, nullptr, "Korrektur- bzw. Erfassungszeit");
        // each lead with the result: a transaction's earlier results stay as deleted rows
        AddIndex(t, "KORR", "ID;KORR", 0, "");
        // Serves the search for the latest version of a result, ID with ID_KORR = 1. The number is
        // nullable, so a version that has not been numbered is not found this way.
        AddIndex(t, "ID_KORR", "ID;ID_KORR", 0, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_TMP_UERG_AWERT", "Temp. Analysewert der Untersuchungsprobe + History", TTableTyp::ttGlobalTemporyTableTransaction);
        AddField(t, "UERGEBNIS", "KV_ID", NN, nullptr, "ID des Untersuchungsergebnis");
        // Never null, so a row inserted without a history ID holds 0 and can be found by a plain
        // comparison.
        AddField(t, "ID_HIST", "KV_ID", NN, "0", "ID History");
        AddField(t, "UDATUM", "KV_DATUM", 0, nullptr, "Untersuchungsdatum");
        AddField(t, "ART", "KV_SCHLUESSEL", NN, nullptr, "Analyseart");
        // The default applies just when an insert leaves WERT out, and the field accepts null. A
        // missing value has to be written as an explicit null, or it reads like a measured 0.
        AddField(t, "WERT", "KV_AWERT", 0, "0", "Analysewert");
        // BKZ and BGR are 0 when left out, but an explicit null is refused, so values copied from
        // nullable fields need a coalesce first.
        AddField(t, "BKZ", "KV_SCHLUESSEL", NN, "0", "Bearbeitungskennzeichen");
        AddField(t, "BGR", "KV_SCHLUESSEL", NN, "0", "Bearbeitungsgrund");
        // Numbered per value and separate from ID_KORR of KV_TMP_UERGEBNIS, so a corrected value
        // can have more versions than its sample. The two numbers are not a join condition.
        AddField(t, "ID_KORR", "KV_ID", 0, nullptr, "Korrektur-Nr. letzte Korr.=1");
        AddField(t, "KORR", "KV_DATUMZEIT", 0, nullptr, "Korrektur- bzw. Erfassungszeit");
        AddIndex(t, "KORR", "UERGEBNIS;KORR", 0, "");
        AddIndex(t, "ART", "UERGEBNIS;ART", 0, "");
        AddIndex(t, "ID_KORR", "UERGEBNIS;ID_KORR", 0, "");
        AddIndex(t, "ID_HIST", "UERGEBNIS;ID_HIST", 0, "");
    }
}
