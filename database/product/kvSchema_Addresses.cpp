// Tables of the product schema: addresses, web users, dairies and information recipients.
#include "database/product/kvSchema_Build.h"

using namespace kvSchema::build;

// Declares the tables that describe an address and what depends on it: postal address, web logins,
// dairies with their S-classes, and information recipients with their districts. Each block adds
// one table to def and fills it through the reference that AddTable returns, fields first, then
// indexes, foreign keys and triggers. KV_ADRESSE is the root: the other tables hang on it directly
// or through a parent, and their foreign keys cascade, so deleting one address row clears its
// whole branch. Column types are names of domains declared in FillObjects, passed as plain text
// that the C++ compiler cannot check.
void kvSchema::FillAddresses(THvsIBDef &def)
{
    {
        TTableItem &t = AddTable(def, "KV_ADRESSE", "Adressen");
        AddField(t, "ID", "KV_ID", PK, nullptr, "ID der Adresse");
        AddField(t, "NUMMER", "KV_KNUMMER", 0, nullptr, "Kundennummer");
        AddField(t, "KURZ", "KV_KURZNAME", 0, nullptr, "Kurzname");
        // The domain KV_SCHLUESSEL is a SMALLINT, so this column holds a numeric key and not the
        // text of the salutation. No foreign key guards it: the database accepts a number for
        // which no key row exists.
        AddField(t, "ANREDE", "KV_SCHLUESSEL", 0, nullptr, "Anrede");
        // KV_ADRESSE in the third argument is the domain of that name, a VARCHAR of 50 characters,
        // and not the table being declared here.
        AddField(t, "NAME1", "KV_ADRESSE", 0, nullptr, "Name1");
        AddField(t, "NAME2", "KV_ADRESSE", 0, nullptr, "Name2");
        AddField(t, "NAME3", "KV_ADRESSE", 0, nullptr, "Name3");
        AddField(t, "STRASSE", "KV_ADRESSE", 0, nullptr, "Strasse");
        AddField(t, "ORTSTEIL", "KV_ADRESSE", 0, nullptr, "Ortsteil");
        // Postcodes are text of up to 8 characters, which keeps leading zeros: 01234 stays five
        // characters, where a number would become 1234.
        AddField(t, "PLZ", "KV_PLZ", 0, nullptr, "Plz");
        AddField(t, "ORT", "KV_ADRESSE", 0, nullptr, "Ort");
        AddField(t, "ANSPRECH", "KV_ADRESSE", 0, nullptr, "Ansprechpartner");
        AddField(t, "PFACH_PLZ", "KV_PLZ", 0, nullptr, "Postfach Plz");
        AddField(t, "PFACH_NR", "KV_ADRESSE", 0, nullptr, "Postfachnummer");
        AddField(t, "LAND", "KV_SCHLUESSEL", 0, nullptr, "Land");
        AddField(t, "RBEZ", "KV_SCHLUESSEL", 0, nullptr, "Regierungsbezirk");
        AddField(t, "KREIS", "KV_SCHLUESSEL", 0, nullptr, "Landkreis");
        AddField(t, "TEL1", "KV_TELEFON", 0, nullptr, "Telefon1");
        AddField(t, "TEL2", "KV_TELEFON", 0, nullptr, "Telefon2");
        AddField(t, "FAX", "KV_TELEFON", 0, nullptr, "Fax");
        AddField(t, "EMAIL", "KV_EMAIL", 0, nullptr, "eMail-Adresse");
        AddField(t, "NOTIZ", "KV_MEMO", 0, nullptr, "Notizen");
        AddField(t, "ID_ABGLEICH", "KV_ID", 0, nullptr, "Abgleich Adressen");
        AddField(t, "TEST_ADR", "KV_FLAG", 0, nullptr, "Test Adresse");
        // Required and without a default, so an insert into this table needs a value for it. The
        // same holds for the other JOB columns of these tables.
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
    }
    {
        TTableItem &t = AddTable(def, "KV_POST_ADR", "Postanschrift");
        AddField(t, "ID", "KV_ID", PK, nullptr, "ID der Adresse");
        AddField(t, "NAME1", "KV_ADRESSE", 0, nullptr, "Name1");
        AddField(t, "NAME2", "KV_ADRESSE", 0, nullptr, "Name2");
        AddField(t, "NAME3", "KV_ADRESSE", 0, nullptr, "Name3");
        AddField(t, "STRASSE", "KV_ADRESSE", 0, nullptr, "Strasse");
        AddField(t, "ORTSTEIL", "KV_ADRESSE", 0, nullptr, "Ortsteil");
        AddField(t, "PLZ", "KV_PLZ", 0, nullptr, "Plz");
        AddField(t, "ORT", "KV_ADRESSE", 0, nullptr, "Ort");
        AddField(t, "PFACH_PLZ", "KV_PLZ", 0, nullptr, "Postfach Plz");
        AddField(t, "PFACH_NR", "KV_ADRESSE", 0, nullptr, "");
        AddField(t, "TEL1", "KV_TELEFON", 0, nullptr, "Telefon1");
        AddField(t, "TEL2", "KV_TELEFON", 0, nullptr, "Telefon2");
        AddField(t, "FAX", "KV_TELEFON", 0, nullptr, "Fax");
        AddField(t, "EMAIL", "KV_EMAIL", 0, nullptr, "eMail-Adresse");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        // ID is primary key and foreign key at once, which limits an address to one postal
        // address. The row for address 57 has ID 57 itself, can only be inserted once that address
        // exists, and goes when it is deleted.
        AddForeignKey(t, "ID", "ID", "KV_ADRESSE", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_WEB", "Web-Nutzer");
        AddField(t, "ID", "KV_ID", PK, nullptr, "ID des Webnutzers");
        // The column has no unique index, so several logins may belong to one address.
        AddField(t, "ADRESSE", "KV_ID", NN, nullptr, "ID der Adresse");
        AddField(t, "NAME", "KV_KURZNAME", NN, nullptr, "Anmeldename");
        AddField(t, "PASSWORT", "KV_INT32", NN, nullptr, "");
        // The login name is unique over the whole table, not just within an address, so a name
        // alone leads to a single row.
        AddIndex(t, "NAME", "NAME", Unique, "");
        AddForeignKey(t, "ADRESSE", "ADRESSE", "KV_ADRESSE", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_MOLKEREI", "Stammdaten Molkerei");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        // With the default 0 a new dairy starts inactive until something sets it to 1.
        AddField(t, "AKTIV", "KV_INT16", NN, "0", "0-deaktiv, 1=aktiv");
        // The special numbers -1 and 0 fall under the unique index below like any other number, so
        // at most one row can carry each of them.
        AddField(t, "NUMMER", "KV_MOLK_NR", NN, nullptr, "Molkereinummer (-1=Molk. ungültig, 0=Molk. nicht zugeordnet)");
        // The string goes into the DEFAULT clause as it stands. The server evaluates it at insert
        // time, so a row gets the day of its own insertion, not the day the schema was built.
        AddField(t, "ANMELDUNG", "KV_DATUM", NN, "current_date", "Anmeldedatum");
        // Refers to KV_MOLK_SKL without a foreign key. The delete trigger of that table sets the
        // column back to null when the class goes.
        AddField(t, "SKLASSE", "KV_ID", 0, nullptr, "ID der Standard S-Klasse");
        // Switch and limit are separate nullable columns, and no constraint here ties them
        // together. Code reading them has to expect a switch that is set while its limit is null.
        AddField(t, "GPKT_STORNO", "KV_FLAG", 0, nullptr, "Storno Gefierpunkt Aktiv");
        AddField(t, "GPKT_STORNO_GW", "KV_GPKT", 0, nullptr, "Grenzwert Storno Gefierpunkt");
        AddField(t, "GPKT_FW_GW", "KV_GPKT", 0, nullptr, "GW-Gefrierpunkt Berechnung Fremdwasser");
        AddField(t, "FP_STORNO", "KV_FLAG", 0, nullptr, "Storno Folgeprobe Aktiv");
        AddField(t, "FP_STORNO_INH", "KV_INT16", 0, nullptr, "Storno Folgerobe Inh. - Anz. Tage");
        AddField(t, "FP_STORNO_KZ", "KV_INT16", 0, nullptr, "Storno Folgerobe KZ - Anz. Tage");
        AddField(t, "TW_TYP_LNR", "KV_INT16", 0, nullptr, "Tankwagen - Typ erzeugen LNr.");
        AddField(t, "WBRIEF_VERSAND", "KV_INT16", 0, nullptr, "Versandarten Warnbrief 1=Brief");
        AddField(t, "IBRIEF_VERSAND", "KV_INT16", 0, nullptr, "Versandarten Infobrief 1=Brief");
        // The codes differ from the column of the same name in KV_INFOEMPF: going by the
        // descriptions, final ratings only is 1 here but 0 there. Values must not be carried from
        // one table to the other.
        AddField(t, "ADIS_AUSG_BEW", "KV_FLAG", NN, "1", "ADIS-Ausg. 1=nur endgültige Bew., 2=Lieferantenadressen");
        AddField(t, "MMENGE_VERBERGEN", "KV_FLAG", NN, "0", "Lief. ADIS-Ausg./Online 1=M-Menge wird nicht ausgegeben/angezeigt");
        // A timestamp, so it can tell two outputs of the same day apart; the V1 column below is a
        // plain date and cannot.
        AddField(t, "ADIS_TAGESDATEI_MDATUM", "KV_DATUMZEIT", 0, nullptr, "max. Ausgabedatum (Übernahmen- bzw. Korrekturdatum)");
        AddField(t, "ADIS_TAGESDATEIV1_MDATUM", "KV_DATUM", 0, nullptr, "max. Ausgabedatum (Übernahmen- bzw. Probenkorrektur)");
        AddField(t, "BKLASSE_BESSERST_EWERTE", "KV_FLAG", NN, "0", "Bez.-Klasse B - Besserstellung auf Grund der Einzelwerte");
        AddField(t, "NOTIF_MOLKEREI", "KV_FLAG", NN, "0", "Notifizierung durch Molkerei (Notif.-Listen für Behörden)");
        AddField(t, "STATISTIK_OHNE_BEWIMP", "KV_FLAG", NN, "0", "Statistiklisten ohne importierte Werte, Bew.Status='I'");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "NUMMER", "NUMMER", Unique, "");
        AddForeignKey(t, "ID", "ID", "KV_ADRESSE", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_MOLK_SKL", "Molkerei S-Klassen");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        // Points at KV_ADRESSE and not at KV_MOLKEREI, so a laboratory without a dairy row can own
        // classes as well. Deleting only the dairy row therefore leaves its classes in place.
        AddField(t, "MOLKEREI", "KV_ID", NN, nullptr, "ID der Molkerei oder Labor");
        AddField(t, "NUMMER", "KV_INT16", NN, nullptr, "S-Klassen Nummer");
        AddField(t, "BEZEICHNUNG", "KV_SKLASSEN_BEZ", 0, nullptr, "S-Klassen Bezeichnung");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        // A semicolon separates the fields of a combined index. Class number 1 may exist for owner
        // 5 and for owner 6, but a second row with 5 and 1 is refused.
        AddIndex(t, "MOLK_NR", "MOLKEREI;NUMMER", Unique, "");
        AddForeignKey(t, "MOLKEREI", "MOLKEREI", "KV_ADRESSE", "ID", TibForeignKeyAction::ibfkaCascade, "");
        // Clears the references that no foreign key of KV_MOLKEREI covers, and those in
        // KV_LIEFERANT, before the class disappears. Without it these rows would keep the ID of a
        // class that is gone. The rows of KV_MOLK_SKL_ART need no line here, as their foreign key
        // cascades.
        AddTrigger(t, "DEL", TibTriggerTyp::ibtpBefore, ibtaDelete, "",
                   {"begin",
                    "  update KV_MOLKEREI set SKLASSE = null where SKLASSE = old.ID;",
                    "  update KV_LIEFERANT set SKLASSE = null where SKLASSE = old.ID;",
                    "end"});
    }
    {
        TTableItem &t = AddTable(def, "KV_MOLK_SKL_ART", "Molkerei S-Klassen Analyseart");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "MOLK_SKL", "KV_ID", NN, nullptr, "ID der Molkerei S-Klasse");
        AddField(t, "ART", "KV_SCHLUESSEL", NN, nullptr, "Analysewert");
        // The next fields form four pairs of condition and limit, for the current month's mean,
        // the mean of several months, and the single values of the current and the earlier months.
        // The condition is a key number, not an operator as text; the limit keeps four decimals.
        // All of them may be null.
        AddField(t, "AMW_VBED", "KV_SCHLUESSEL", 0, nullptr, "Vergleichsbeding. MW-akt. Mon.");
        AddField(t, "AMW_VWERT", "KV_AWERT", 0, nullptr, "Vergleichswert MW-akt. Mon.");
        AddField(t, "MMW_VBED", "KV_SCHLUESSEL", 0, nullptr, "Vergleichsbeding. mehrmonats-MW");
        AddField(t, "MMW_VWERT", "KV_AWERT", 0, nullptr, "Vergleichswert mehrmonats-MW");
        AddField(t, "MMW_ANZ_MON", "KV_INT16", 0, nullptr, "Anzahl einzubeziehender Monate");
        AddField(t, "AEW_VBED", "KV_SCHLUESSEL", 0, nullptr, "Vergleichsbeding. EW-akt. Mon.");
        AddField(t, "AEW_VWERT", "KV_AWERT", 0, nullptr, "Vergleichswert EW-akt. Mon.");
        AddField(t, "VEW_VBED", "KV_SCHLUESSEL", 0, nullptr, "Vergleichsbeding. EW-Vormonate");
        AddField(t, "VEW_VWERT", "KV_AWERT", 0, nullptr, "Vergleichswert EW-Vormonate");
        // These three keys link the four tests in two stages: first the two means with each other
        // and the two single-value tests with each other, then the means with the single values.
        AddField(t, "VERGL_MW", "KV_SCHLUESSEL", 0, nullptr, "Vergleich MW-akt. Mon. & mehrmonats-MW");
        AddField(t, "VERGL_EW", "KV_SCHLUESSEL", 0, nullptr, "Vergleich EW-akt. Mon. & EW-Vormonate");
        AddField(t, "VERGL_MW_EW", "KV_SCHLUESSEL", 0, nullptr, "Vergleich Mittelwerte & Einzelwerte");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        AddIndex(t, "MOLKSKL_ART", "MOLK_SKL;ART", Unique, "");
        // Second step of the cascade: deleting an address removes its classes, and deleting a
        // class removes its rows here.
        AddForeignKey(t, "MOLK_SKL", "MOLK_SKL", "KV_MOLK_SKL", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_INFOEMPF", "Stammdaten Informationsempfänger");
        t.History = true;
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        // Unlike in KV_MOLKEREI there is no default, so an insert has to state whether the
        // recipient is active.
        AddField(t, "AKTIV", "KV_INT16", NN, nullptr, "0-deaktiv, 1=aktiv");
        AddField(t, "NUMMER", "KV_IEMPF_NR", NN, nullptr, "Nummer Infoempfänger");
        // Flags are single bits joined with a bitwise or: NN | HistCopy is 1 | 4 = 5.
        AddField(t, "ANMELDUNG", "KV_DATUM", NN | HistCopy, "current_date", "Anmeldedatum");
        AddField(t, "TYP", "KV_INT16", 0, nullptr, "1=Behörde, 2=Berater, 3=sonstige");
        AddField(t, "KREIS_AKTIV", "KV_FLAG", 0, nullptr, "Zuständig für Lieferanten mit gleichem Kreis");
        AddField(t, "ADIS_AUSG_BEW", "KV_FLAG", NN, "0", "ADIS-Ausg.  0=nur endgültige Bew., 1=auch vorläufige Bew.");
        AddField(t, "JOB", "KV_ID", NN | HistCopy, nullptr, "ID des Jobs");
        AddIndex(t, "NUMMER", "NUMMER", Unique, "");
        AddForeignKey(t, "ID", "ID", "KV_ADRESSE", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_IEMPF_KREISE", "Informationsempfänger Zuständig für weitere Kreise");
        // This table has neither an ID of its own nor a unique index, so a recipient can have any
        // number of rows and a row is told apart only by its contents.
        AddField(t, "IEMPF", "KV_ID", NN, nullptr, "ID des Informationsempfängers");
        AddField(t, "LAND", "KV_SCHLUESSEL", NN, nullptr, "Land");
        // Only the state is required; region and district may stay null.
        AddField(t, "RBEZ", "KV_SCHLUESSEL", 0, nullptr, "Regierungsbezirk");
        AddField(t, "KREIS", "KV_SCHLUESSEL", 0, nullptr, "Landkreis");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        // The parent is the recipient and not the address, so deleting only the recipient already
        // removes its districts.
        AddForeignKey(t, "IEMPF", "IEMPF", "KV_INFOEMPF", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
}
