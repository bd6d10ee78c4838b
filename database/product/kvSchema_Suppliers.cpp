// Tables of the product schema: suppliers, memberships, delivery blocks and release samples.
#include "database/product/kvSchema_Build.h"

using namespace kvSchema::build;

void kvSchema::FillSuppliers(THvsIBDef &def)
{
    {
        TTableItem &t = AddTable(def, "KV_LIEFERANT", "Stammdaten Lieferant");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "ANMELDUNG", "KV_DATUM", NN, "current_date", "Anmeldedatum");
        AddField(t, "AKTIV_AB", "KV_DATUM", 0, nullptr, "Lieferant aktiv ab");
        AddField(t, "MOLKEREI", "KV_ID", NN, nullptr, "ID der Hauptmolkerei");
        AddField(t, "SKLASSE", "KV_ID", 0, nullptr, "ID der Standard S-Klasse");
        AddField(t, "EUNR", "KV_EUNR", 0, nullptr, "EU-Nummer");
        AddField(t, "MLPNR", "KV_MLPNR", 0, nullptr, "MLP-Nummer");
        AddField(t, "TSKNR", "KV_TSKNR", 0, nullptr, "TSK-Nummer");
        AddField(t, "WBRIEF_VERSAND", "KV_INT16", 0, nullptr, "Versandarten Warnbrief 1=Brief");
        AddField(t, "IBRIEF_VERSAND", "KV_INT16", 0, nullptr, "Versandarten Infobrief 1=Brief");
        AddField(t, "AUTOANALYZER", "KV_INT16", NN, "0", "1=Harnst. am Autoanalyzer");
        AddField(t, "HARNST_ZEIGEN", "KV_INT16", NN, "0", "1=Harnstoffwerte anzeigen");
        AddField(t, "ADIS_BEREITST", "KV_INT16", NN, "0", "Art der ADIS-Bereitstellung 0=keine, 1=Mailbox");
        AddField(t, "ADIS_BEREITST_AKTIV", "KV_INT16", NN, "0", "neue U-Ergebnisse für ADIS-Bereistellung");
        AddField(t, "MAILBOXFACH", "KV_MAILBOXFACH", 0, nullptr, "Mailboxfach für Datenbereitstellung");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddForeignKey(t, "ID", "ID", "KV_ADRESSE", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_LIEF_MOLK", "Zuordnung Lieferant zur Molkerei");
        t.History = true;
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "MOLKEREI", "KV_ID", NN, nullptr, "ID der Molkerei");
        AddField(t, "LIEFERANT", "KV_ID", NN, nullptr, "ID des Lieferanten");
        AddField(t, "NUMMER", "KV_LIEF_NR", NN, nullptr, "Lieferantennummer");
        AddField(t, "ANMELDUNG", "KV_DATUM", NN, "current_date", "Anmeldedatum");
        AddField(t, "ABMELDUNG", "KV_DATUM", HistCopy, nullptr, "Abmeldedatum");
        AddField(t, "AKTIV", "KV_INT16", NN, "0", "0-deaktiv, 1=aktiv");
        AddField(t, "JOB", "KV_ID", NN | HistCopy, nullptr, "ID des Jobs");
        AddIndex(t, "MOLK_LIEF", "MOLKEREI;LIEFERANT", Unique, "ID-Molkerei + ID-Lieferant");
        AddIndex(t, "MOLK_LIEFNR", "MOLKEREI;NUMMER", Unique, "ID-Molkerei + Lieferanten-Nr.");
        AddIndex(t, "NUMMER", "NUMMER", 0, "Lieferanten-Nr. (Tankwagendatei ohne Molkerei)");
        // the memberships a dairy once had, without reading every copy
        t.HistoryIndexes.insert(QStringLiteral("MOLKEREI"), QStringLiteral("MOLKEREI"));
        AddForeignKey(t, "MOLKEREI", "MOLKEREI", "KV_MOLKEREI", "ID", TibForeignKeyAction::ibfkaNo_Action, "");
        AddForeignKey(t, "LIEFERANT", "LIEFERANT", "KV_LIEFERANT", "ID", TibForeignKeyAction::ibfkaCascade, "");
        // The cache row is written in transactions of its own, so a deleting transaction may not
        // see it (a snapshot that began earlier): it is removed in a transaction of its own too,
        // unless the deleting transaction holds a change of it itself.
        AddTrigger(t, "CACHE_DEL", TibTriggerTyp::ibtpAfter, ibtaDelete, "Lief_Molk-Cache löschen",
                   {"begin",
                    "  if (exists(select 1 from KV_LIEF_MOLK_CACHE where ID = old.ID and RDB$RECORD_VERSION = CURRENT_TRANSACTION)) then",
                    "    delete from KV_LIEF_MOLK_CACHE where ID = old.ID;",
                    "  else",
                    "  begin",
                    "    in autonomous transaction do",
                    "      delete from KV_LIEF_MOLK_CACHE where ID = old.ID;",
                    "    when any do",
                    "    begin",
                    "    end",
                    "  end",
                    "end"});
    }
    {
        TTableItem &t = AddTable(def, "KV_LIEF_IEMPF", "Lieferant Info.-Empfänger");
        AddField(t, "LIEF_MOLK", "KV_ID", PK, nullptr, "ID  Lief_Molk");
        AddField(t, "IEMPF", "KV_ID", PK, nullptr, "ID des Infoempfänger");
        AddField(t, "STATUS", "KV_INT16", 0, "0", "0=aktiv, 1=deaktiv bei autom. Zuord.  bei Züständigkeit über Kreis");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "IEMPF", "IEMPF", 0, "");
        AddIndex(t, "LIEF_MOLK", "LIEF_MOLK", 0, "");
        AddForeignKey(t, "IEMPF", "IEMPF", "KV_INFOEMPF", "ID", TibForeignKeyAction::ibfkaNo_Action, "");
        AddForeignKey(t, "LIEF_MOLK", "LIEF_MOLK", "KV_LIEF_MOLK", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_LIEF_MOLK_CACHE", "Cache für Informationen zum Lieferanten");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "AKTUELL", "KV_INT16", NN, "0", "0-> Lieferanten Cache ungültig, 1-> Lieferanten-Cache aktuell");
        AddField(t, "AKTUELL_ZEIT", "KV_DATUMZEIT", NN, "current_time", "Zeit der letzten Aktualisierung (für Entwicklung)");
        AddField(t, "L_PROBE", "KV_DATUMZEIT", 0, nullptr, "letzte Probe");
        AddField(t, "L_TOUR", "KV_TOUR_NR", 0, nullptr, "letzte Tour-Nr.");
        AddField(t, "L_PNR_TW", "KV_INT16", 0, nullptr, "Probennummer Tankwagen");
        // No key to KV_LIEF_MOLK: its check would depend on what the deleting transaction sees
        // (the trigger CACHE_DEL of KV_LIEF_MOLK removes the row).
    }
    {
        // A membership's results changed since its cache row was computed: one row per writing
        // transaction, only ever inserted by writers (nobody waits for them) and removed by the
        // refresh that reads the results after them. A row stays stale while one is left. A writer
        // finds its own row by its transaction, through the index, however many others were left.
        // No primary key: nobody looks a row up by its ID, and each removed row leaves an entry to
        // collect in every index of the table.
        TTableItem &t = AddTable(def, "KV_LIEF_MOLK_AEND", "Geänderte Ergebnisse eines Lieferanten seit seinem Cache");
        AddField(t, "ID", "KV_ID", NN, nullptr, "");
        AddField(t, "LIEF_MOLK", "KV_ID", NN, nullptr, "ID Lief_Molk");
        AddField(t, "TRANS", "KV_INT64", 0, nullptr, "Transaktion des Schreibers");
        AddIndex(t, "TRANS", "LIEF_MOLK;TRANS", 0, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_LIEF_SPERRE", "Lieferantensperre");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "LIEF_MOLK", "KV_ID", NN, nullptr, "ID  Lief_Molk");
        AddField(t, "BEW_MONAT", "KV_DATUM", NN, nullptr, "Bewertungsdatum (Monatsanfang)");
        AddField(t, "PART", "KV_AARTEN", NN, nullptr, "Probenart");
        AddField(t, "SPERRE", "KV_DATUM", NN, nullptr, "Liefersperre");
        AddField(t, "FREIGABE", "KV_DATUM", 0, nullptr, "Freigabe");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "LIEF_MOLK", "LIEF_MOLK", 0, "");
        AddForeignKey(t, "LIEF_MOLK", "LIEF_MOLK", "KV_LIEF_MOLK", "ID", TibForeignKeyAction::ibfkaNo_Action, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_LIEF_FPROBE", "Freigabeproben");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "LIEF_MOLK", "KV_ID", NN, nullptr, "ID  Lief_Molk");
        AddField(t, "PDATUM", "KV_DATUM", NN, nullptr, "Probenahmedatum");
        AddField(t, "UDATUM", "KV_DATUM", NN, nullptr, "Untersuchungsdatum");
        AddField(t, "ZELLEN", "KV_ZELLEN", 0, nullptr, "Zellzahl");
        AddField(t, "KEIME", "KV_KEIME", 0, nullptr, "Keimzahl");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "LIEF_MOLK", "LIEF_MOLK", 0, "");
        AddForeignKey(t, "LIEF_MOLK", "LIEF_MOLK", "KV_LIEF_MOLK", "ID", TibForeignKeyAction::ibfkaNo_Action, "");
    }
}
