// Tables of the product schema: laboratory, federal-state, plausibility and takeover settings.
#include "database/product/kvSchema_Build.h"

using namespace kvSchema::build;

// Adds the settings tables to the schema definition it is given: one wide row per laboratory, and
// parent and child pairs for federal states, plausibility limits and sample takeover. Each block
// adds one table and then hangs columns, indexes and foreign keys on the reference it got back, so
// a block's t never reaches another table. Most settings descend from KV_ADRESSE or KV_BLAND
// through cascading keys, so deleting a parent row removes its settings too. No table here turns
// History on or has a trigger: a changed setting simply replaces the old one.
void kvSchema::FillSettings(THvsIBDef &def)
{
    {
        TTableItem &t = AddTable(def, "KV_LABOR", "Stammdaten Labor");
        // ID is the primary key and, by the foreign key at the end of this block, also the ID of a
        // KV_ADRESSE row. A laboratory therefore takes its address's ID instead of a new one, and
        // an address can be at most one laboratory.
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "NUMMER", "KV_LAB_NR", NN, nullptr, "Labornummer");
        AddField(t, "GK1_KZ", "KV_KEIME", NN, "100", "Güteklasse-1 KZ");
        AddField(t, "GK2_KZ", "KV_KEIME", 0, nullptr, "Güteklasse-2 KZ");
        // The limits use the domains of the values they are held against: KV_ZELLEN, KV_KEIME and
        // KV_GPKT also type the means in KV_BEWERTUNG. A change to such a domain's scale would
        // shift limits and means together.
        AddField(t, "ZZ_NOTI", "KV_ZELLEN", NN, "400", "ZZ-Notifizierung");
        AddField(t, "KZ_NOTI", "KV_KEIME", NN, "100", "KZ-Notifizierung");
        AddField(t, "GPKT_ABZUG", "KV_GPKT", 0, nullptr, "Gefrierpunktabzug");
        // The switch has no default here while X, Y and Z start at 3, 1 and 10, so a new
        // laboratory gets those parameters without the correction being switched on. G has no
        // default either and has to be entered.
        AddField(t, "KZK_AKTIV", "KV_FLAG", 0, nullptr, "KZ-korrektur aktiv");
        AddField(t, "KZK_X", "KV_PROZ", 0, "3", "KZ-korrektur X-Wert");
        AddField(t, "KZK_Y", "KV_KEIME", 0, "1", "KZ-korrektur Y-Wert");
        AddField(t, "KZK_Z", "KV_KEIME", 0, "10", "KZ-korrektur Z-Wert");
        AddField(t, "KZK_G", "KV_KEIME", 0, nullptr, "KZ-korrektur G-Wert");
        AddField(t, "ALTER_PROBENAHME", "KV_INT16", 0, "5", "max. Alter der Probenahme");
        // Unlike ALTER_PROBENAHME, this limit spans sampling date to examination date: a sample
        // taken on the 3rd and examined on the 8th is 5 days apart, just the default.
        AddField(t, "DIFF_PROBENAHME", "KV_INT16", 0, "5", "max. Alter der Probenahme (Diff. P-Datum -> U-Datum)");
        AddField(t, "BARCODE_KTAGE", "KV_INT16", 0, nullptr, "Karenzzeit Barcode in Tage");
        AddField(t, "ABSTAND_MPROBE", "KV_INT16", 0, "0", "Mehrfachprobe Probenabstand in Stunden");
        AddField(t, "SPROBE_NUR_BGR", "KV_FLAG", NN, "0", "TW-Probe MMenge ungültig -> BGR=Storniert v. Schnittst.");
        // Switch and limit are separate columns and no constraint ties them, so a row can hold the
        // switch at 1 and no limit. Code that reads them has to cover that pair; the same goes for
        // FP_STORNO and its two day counts.
        AddField(t, "GPKT_STORNO", "KV_FLAG", 0, nullptr, "Storno Gefierpunkt Aktiv");
        AddField(t, "GPKT_STORNO_GW", "KV_GPKT", 0, nullptr, "Grenzwert Storno Gefierpunkt");
        AddField(t, "GPKT_FW_GW", "KV_GPKT", 0, nullptr, "GW-Gefrierpunkt Berechnung Fremdwasser");
        AddField(t, "FP_STORNO", "KV_FLAG", 0, nullptr, "Storno Folgeprobe Aktiv");
        AddField(t, "FP_STORNO_INH", "KV_INT16", 0, nullptr, "Storno Folgerobe Inh. - Anz. Tage");
        AddField(t, "FP_STORNO_KZ", "KV_INT16", 0, nullptr, "Storno Folgerobe KZ - Anz. Tage");
        AddField(t, "TW_TYP_LNR", "KV_INT16", 0, "0", "Tankwagen - Typ erzeugen LNr.");
        AddField(t, "STAND_PASSWORT", "KV_INT32", NN, StandardPasswordDefault(), "Standardpaßwort für Web-Anmeldung Molk, IEmpf. und Lieferant");
        AddField(t, "WBRIEF_VERSAND", "KV_INT16", 0, "1", "Versandarten Warnbrief 1=Brief");
        AddField(t, "WBRIEF_DEL_AKTIV", "KV_FLAG", 0, "0", "1=Löschen nach Ablauf der Aufbewahrungsfrist");
        // By the formula in the description, with June as the month of the final rating and 3
        // months here, 6 - 3 = 3: letters from before March are due, March itself stays. There is
        // no default, so switching deletion on also needs a number here.
        AddField(t, "WBRIEF_DEL_MON", "KV_INT16", 0, nullptr, "Anz. Monate Aufbewahrungsfrist (Mon. < Mon. endgültige Bew. - Anz. Mon.)");
        AddField(t, "IBRIEF_VERSAND", "KV_INT16", 0, "1", "Versandarten Infobrief 1=Brief");
        AddField(t, "IBRIEF_DEL_AKTIV", "KV_FLAG", 0, "0", "1=Löschen nach Ablauf der Aufbewahrungsfrist");
        AddField(t, "IBRIEF_DEL_MON", "KV_INT16", 0, nullptr, "Anz. Monate Aufbewahrungsfrist (Mon. < Mon. endgültige Bew. - Anz. Mon.)");
        AddField(t, "BATCHLAB_EINLESEN", "KV_FLAG", 0, nullptr, "1=MSC/BSC P-Datum ignorieren");
        AddField(t, "BATCHLAB_BARCODE", "KV_FLAG", 0, nullptr, "1=MSC/BSC Prüfziffer Barcode ignorieren");
        AddField(t, "PROBENEDIT_TYP", "KV_INT16", NN, "0", "Proben bearbeiten-> 0=Tankwagentour, 1=Laborbatch");
        AddField(t, "PROBENUEBERN_LST_AUSW", "KV_INT16", 0, nullptr, "Probenübernahmen Listenauswahl 1=Probenübern., 2=gewogene MW");
        AddField(t, "PROBENUEBERN_LST_ART", "KV_INT16", 0, "0", "Ausgabe Listen Probenübern. 0=Druck, 1=PDF-Datei");
        AddField(t, "IMPZUANALYSE_LST_ART", "KV_INT16", NN, "0", "Ausgabe Listen Imp. Zusatzanalyse 0=Druck, 1=PDF-Datei");
        AddField(t, "LBRIEFE_ERST_RFOLGE", "KV_INT16", 0, "0", "Reihenfolge Brieferstellung -> 0 = Anzeige im Grid; 1 = MNr + lezteTour,PNr + Lieferant");
        AddField(t, "PROBEN_BEREINIGEN", "KV_INT16", 0, "30", "max. Alter der Proben in Tage");
        // The values add up like bits: 1 tours + 2 laboratory data = 3 for both, the default. The
        // age in days comes from PROBEN_BEREINIGEN.
        AddField(t, "PROBEN_BEREINIGEN_WAS", "KV_INT16", NN, "3", "1=Tourdaten, 2=Labordaten, 3=Tour- und Labordaten");
        AddField(t, "HARNST_AUSBLENDEN", "KV_INT16", NN, "0", "0=Harnst. immer zeigen, 1=Harnst. für ausgewählte Lieferanten");
        AddField(t, "AUTOANALYZER", "KV_INT16", NN, "0", "1=Harnst. am Autoanalyzer für ausgewählte Lieferanten");
        AddField(t, "ADIS_BEREITST", "KV_INT16", NN, "0", "1=Auswahl ADIS-Bereitsellung bei neuer Probe");
        AddField(t, "LISTENDRUCK_LEER", "KV_INT16", NN, "0", "0=Liste ohne Hinweis, 1=Liste mit Hinweis, 2=Liste unterdrücken");
        AddField(t, "LISTENDRUCK_LEER_TXT", "KV_HINWEIS_TXT", 0, nullptr, "");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "NUMMER", "NUMMER", Unique, "");
        // Deleting the address deletes the laboratory row with all its settings.
        AddForeignKey(t, "ID", "ID", "KV_ADRESSE", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_BLAND", "Einstellungen Bundesland");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        // The unique index on LAND allows one row per state; the two child tables refer to the
        // row's ID, not to this key.
        AddField(t, "LAND", "KV_SCHLUESSEL", NN, nullptr, "Bundesland");
        AddField(t, "MW_NACH_SPERRE", "KV_INT16", NN, "0", "MW-Berechnung, 0=mit VM-Werten / 1=Neuanfang");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "LAND", "LAND", Unique, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_BLAND_MW", "Einst. MW-Berechnung (Bundeslandabhängig");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "BLAND", "KV_ID", NN, nullptr, "ID des Bundeslandes");
        AddField(t, "ART", "KV_SCHLUESSEL", NN, nullptr, "Analysewert");
        AddField(t, "MW", "KV_SCHLUESSEL", 0, nullptr, "Mittelwertart");
        AddField(t, "ANZ_PROBEN", "KV_INT16", 0, nullptr, "Anzahl Proben pro Monat");
        AddField(t, "ANZ_MON", "KV_INT16", 0, nullptr, "Anzahl einzubeziehender Monate");
        AddField(t, "BESSERSTELLUNG", "KV_FLAG", 0, nullptr, "Besserstellung");
        AddField(t, "MAA_MIN", "KV_MAA", 0, nullptr, "MAA min. Abstand");
        AddField(t, "MAA_MAX", "KV_MAA", 0, nullptr, "MAA max. Abstand");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        // One rule per state and kind of analysis: state row 7 may have ART 1 and ART 2, but a
        // second 7 with ART 1 is refused. With BLAND leading, the index also finds all rules of
        // one state, but not an ART across states.
        AddIndex(t, "BLAND_ART", "BLAND;ART", Unique, "Bundesland und Probenwert");
        AddForeignKey(t, "BLAND", "BLAND", "KV_BLAND", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_BLAND_LSPERRE", "Einst.Plan Liefersperre (Bundeslandabhängig");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "BLAND", "KV_ID", NN, nullptr, "ID des Bundeslandes");
        // A month is stored as a date and the unique index compares the whole date: 1 March and 15
        // March would pass as two entries. One entry per month holds only as long as writers use
        // the same day, as KV_BEWERTUNG does with the start of the month.
        AddField(t, "BEW_MONAT", "KV_DATUM", NN, nullptr, "Bewertungsmonat");
        AddField(t, "LIEFERSPERRE", "KV_DATUM", NN, nullptr, "Datum der Liefersperre");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        AddIndex(t, "BEW_MONAT", "BLAND;BEW_MONAT", Unique, "");
        AddForeignKey(t, "BLAND", "BLAND", "KV_BLAND", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_PGRENZE", "Einst. Plausibilitätsgrenzen");
        AddField(t, "ID", "KV_ID", PK, nullptr, "ID");
        // No unique index here, so the schema itself does not stop an address from having several
        // rows.
        AddField(t, "ADRESSE", "KV_ID", NN, nullptr, "ID der Adresse");
        // Colours belong to the whole set, one pair for values below the normal range and one for
        // values above; the limits that decide between them are kept per analysis in
        // KV_PGRENZE_ART.
        AddField(t, "NB_VFONTFARBE", "KV_INT32", 0, nullptr, "< Normbereich Fontfarbe");
        AddField(t, "NB_VFARBE", "KV_INT32", 0, nullptr, "< Normbereich Hintergrundfarbe");
        AddField(t, "NB_BFONTFARBE", "KV_INT32", 0, nullptr, "> Normbereich Fontfarbe");
        AddField(t, "NB_BFARBE", "KV_INT32", 0, nullptr, "> Normbereich Hintergrundfarbe");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddForeignKey(t, "ADRESSE", "ADRESSE", "KV_ADRESSE", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_PGRENZE_ART", "Einst. Plausibilitätsgrenzen Analyseart");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "PGRENZE", "KV_ID", NN, nullptr, "ID der Plausibilitätsgrenze");
        AddField(t, "ART", "KV_SCHLUESSEL", NN, nullptr, "Analyseart");
        // Same domain as WERT in KV_UERG_AWERTE and KV_PROBE_AWERTE, so a limit can hold whatever
        // a measured value can.
        AddField(t, "NB_VWERT", "KV_AWERT", 0, nullptr, "Wert Normbereich von");
        AddField(t, "NB_BWERT", "KV_AWERT", 0, nullptr, "Wert Normbereich bis");
        AddField(t, "NB_AKTIV", "KV_INT16", 0, nullptr, "Test Normbereich aktiv");
        // The deviation from the previous sample has an absolute and a percentage limit under one
        // switch, ABWVP_AKTIV; the normal range has its own, NB_AKTIV.
        AddField(t, "ABWVP_WERT", "KV_AWERT", 0, nullptr, "abs. Wert Abw. Vorprobe");
        AddField(t, "ABWVP_PROZ", "KV_INT16", 0, nullptr, "Abw. Vorporbe in Prozent");
        AddField(t, "ABWVP_AKTIV", "KV_INT16", 0, nullptr, "Test Abw. Vorprobe Aktiv");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "PGRENZE_ART", "PGRENZE;ART", Unique, "");
        // Second step of the cascade: deleting an address removes its KV_PGRENZE rows, and each of
        // those removes its limits here.
        AddForeignKey(t, "PGRENZE", "PGRENZE", "KV_PGRENZE", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_PUEBERN", "Einst. Probenübernahme");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "ADRESSE", "KV_ID", NN, nullptr, "ID der Adresse");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        // Not unique: it speeds up the search by address but does not limit an address to one row.
        AddIndex(t, "ADRESSE", "ADRESSE", 0, "");
        AddForeignKey(t, "ADRESSE", "ADRESSE", "KV_ADRESSE", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_PUEBERN_ART", "Einst. Probenübernahme Analyseart");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "PUEBERN", "KV_ID", NN, nullptr, "ID der Probenübernahme");
        AddField(t, "ART", "KV_SCHLUESSEL", NN, nullptr, "Analyseart");
        AddField(t, "AKTIV", "KV_INT16", 0, nullptr, "Übernehmen");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        // An analysis appears at most once per takeover setting, so AKTIV cannot be answered twice
        // for the same ART.
        AddIndex(t, "PUEBERN_ART", "PUEBERN;ART", Unique, "");
        AddForeignKey(t, "PUEBERN", "PUEBERN", "KV_PUEBERN", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        // the pointer pages a table had when its index statistics were last taken (kvIndexStatistics)
        TTableItem &t = AddTable(def, "KV_INDEX_STATISTIK", "Zeigerseiten der Tabelle bei der letzten Indexstatistik");
        // The table's name is the key, with no ID or JOB as in the other settings tables: there is
        // one row per table, so a new count has to update the existing row rather than add
        // another.
        AddField(t, "TABELLE", "KV_NAME", PK, nullptr, "Tabelle");
        AddField(t, "SEITEN", "KV_INT64", NN, "0", "Zeigerseiten");
        // The server evaluates this default on insert only. An update of SEITEN leaves the old
        // time standing unless the statement sets ZEIT as well.
        AddField(t, "ZEIT", "KV_DATUMZEIT", NN, "current_timestamp", "Zeit der Indexstatistik");
    }
}
