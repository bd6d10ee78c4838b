// Tables of the product schema: lists, collective print, letter settings and dispatched letters.
#include "database/product/kvSchema_Build.h"

using namespace kvSchema::build;

void kvSchema::FillLists(THvsIBDef &def)
{
    {
        TTableItem &t = AddTable(def, "KV_LISTE", "Listen");
        AddField(t, "ID", "KV_ID", PK, nullptr, "ID<1000 -> Hauptliste, ID>1000 abgeleitete Listen");
        AddField(t, "GUID", "KV_GUID", 0, nullptr, "Listen - Guid");
        AddField(t, "NAME", "KV_LISTEN_NAME", NN, nullptr, "Listenkurzname");
        AddField(t, "TXT", "KV_LISTEN_TXT", 0, nullptr, "Listenbeschreibung");
        AddField(t, "ART", "KV_FLAG", NN, "1", "Listenart (Vorlage=1, Nutzerliste=2, Lieferantenbrief=3)");
        AddField(t, "TYP", "KV_FLAG", NN, nullptr, "Listentyp(Labor=1, Molk.=2, Liefer.=3, IEmpf=4, Org.=5)");
        AddField(t, "AUSW_EBENE", "KV_INT32", 0, nullptr, "Auswertungsebene (Molk.=2, Liefer.=3, IEmpf=4)");
        AddField(t, "VORLAGE", "KV_ID", 0, nullptr, "Vorlage - ID Liste");
        AddField(t, "VORLAGE_AKTIV", "KV_FLAG", 0, nullptr, "Vorlage verwenden");
        AddField(t, "VORLAGE_E", "KV_ID", 0, nullptr, "Vorlage für elekt. Versand - ID Liste");
        AddField(t, "VORLAGE_E_AKTIV", "KV_FLAG", 0, nullptr, "Vorlage verwenden");
        AddField(t, "SDRUCK", "KV_FLAG", NN, "1", "Status Sammelduck 1=inaktiv, 2=deaktiv, 3=aktiv");
        AddField(t, "AUSRICHTUNG", "KV_FLAG", 0, nullptr, "Papierausrichtung (Hoch- oder Querformat)");
        AddField(t, "REPORT", "KV_LISTEN_REPORT", 0, nullptr, "Listenreport");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "ART_NAME", "ART;NAME", Unique, "");
        AddTrigger(t, "AFT_DEL", TibTriggerTyp::ibtpAfter, ibtaDelete, "",
                   {"begin",
                    "  execute procedure KVP_SYNC_NUTZER_PRGLST(old.ID, old.GUID);",
                    "end"});
    }
    {
        TTableItem &t = AddTable(def, "KV_LISTE_ART", "Liste - Bedingung für Anz. Probenart");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "LISTE", "KV_ID", 0, nullptr, "ID der Liste");
        AddField(t, "ART", "KV_SCHLUESSEL", 0, nullptr, "Probenart");
        AddField(t, "VBED", "KV_SCHLUESSEL", 0, nullptr, "Vergleichsbeding. Anz. Proben");
        AddField(t, "ANZAHL", "KV_INT16", 0, nullptr, "Anz. Proben");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "LISTE_ART", "LISTE;ART", Unique, "");
        AddForeignKey(t, "LISTE", "LISTE", "KV_LISTE", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_LISTE_SDRUCK", "Einstellung Listen für Sammeldruck");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "ADRESSE", "KV_ID", NN, nullptr, "ID der Adresse (Molkerei, InfoEmpf)");
        AddField(t, "LISTE", "KV_ID", 0, nullptr, "ID der Liste");
        AddField(t, "STATUS", "KV_INT16", NN, "0", "1=Sammeldruck");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        AddIndex(t, "ADRESSE_LST", "ADRESSE;LISTE", Unique, "");
        AddForeignKey(t, "ADRESSE", "ADRESSE", "KV_ADRESSE", "ID", TibForeignKeyAction::ibfkaCascade, "");
        AddForeignKey(t, "LISTE", "LISTE", "KV_LISTE", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_MOLK_WBRIEFE", "Labor/Molkerei W-Briefe (Probenart)");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "MOLKEREI", "KV_ID", NN, nullptr, "ID der Molkerei oder Labor");
        AddField(t, "ART", "KV_SCHLUESSEL", NN, nullptr, "Analyseart");
        AddField(t, "EW_VBED", "KV_SCHLUESSEL", 0, nullptr, "Vergleichsbedingung EW");
        AddField(t, "EW_VWERT", "KV_AWERT", 0, nullptr, "Vergleichswert EW");
        AddField(t, "EW_AKTIV", "KV_FLAG", NN, "0", "Vergleich aktiv");
        AddField(t, "VERSAND", "KV_INT16", NN, "0", "0=Standardeinst., 1=Brief, 2=Brief+Standardeinst.");
        AddField(t, "ART_VERSAND_BRIEF", "KV_ID", 0, nullptr, "Artikel-Nr. Versand Brief");
        AddField(t, "ART_VERSAND_EMAIL", "KV_ID", 0, nullptr, "Artikel-Nr. Versand eMail");
        AddField(t, "ART_VERSAND_FAX", "KV_ID", 0, nullptr, "Artikel-Nr. Versand Fax");
        AddField(t, "LISTE", "KV_ID", 0, nullptr, "ID der Liste");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        AddIndex(t, "MOLK_ART", "MOLKEREI;ART", Unique, "");
        AddForeignKey(t, "MOLKEREI", "MOLKEREI", "KV_ADRESSE", "ID", TibForeignKeyAction::ibfkaCascade, "");
        AddForeignKey(t, "ART_BRIEF", "ART_VERSAND_BRIEF", "KV_ARTIKEL", "ID", TibForeignKeyAction::ibfkaCascade, "");
        AddForeignKey(t, "ART_EMAIL", "ART_VERSAND_EMAIL", "KV_ARTIKEL", "ID", TibForeignKeyAction::ibfkaCascade, "");
        AddForeignKey(t, "ART_FAX", "ART_VERSAND_FAX", "KV_ARTIKEL", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_MOLK_IBRIEFE", "Labor/Molkerei Info-Briefe (Notif., Ausschluß..)");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "MOLKEREI", "KV_ID", NN, nullptr, "ID der Molkerei oder Labor");
        AddField(t, "ART", "KV_SCHLUESSEL", NN, nullptr, "Ereignis für Liste (Notif., Ausschluß)");
        AddField(t, "AKTIV", "KV_FLAG", NN, "0", "Infobrief aktiv");
        AddField(t, "VERSAND", "KV_INT16", NN, "0", "0=Standardeinst., 1=Brief, 2=Brief+Standardeinst.");
        AddField(t, "ART_VERSAND_BRIEF", "KV_ID", 0, nullptr, "Artikel-Nr. Versand Brief");
        AddField(t, "ART_VERSAND_EMAIL", "KV_ID", 0, nullptr, "Artikel-Nr. Versand eMail");
        AddField(t, "ART_VERSAND_FAX", "KV_ID", 0, nullptr, "Artikel-Nr. Versand Fax");
        AddField(t, "LISTE", "KV_ID", 0, nullptr, "ID der Liste");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        AddIndex(t, "MOLK_ART", "MOLKEREI;ART", Unique, "");
        AddForeignKey(t, "MOLKEREI", "MOLKEREI", "KV_ADRESSE", "ID", TibForeignKeyAction::ibfkaCascade, "");
        AddForeignKey(t, "ART_BRIEF", "ART_VERSAND_BRIEF", "KV_ARTIKEL", "ID", TibForeignKeyAction::ibfkaCascade, "");
        AddForeignKey(t, "ART_EMAIL", "ART_VERSAND_EMAIL", "KV_ARTIKEL", "ID", TibForeignKeyAction::ibfkaCascade, "");
        AddForeignKey(t, "ART_FAX", "ART_VERSAND_FAX", "KV_ARTIKEL", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_LIEF_WBRIEFE", "Lieferant Warnbriefeinstellung");
        AddField(t, "LIEF_MOLK", "KV_ID", PK, nullptr, "");
        AddField(t, "ART", "KV_SCHLUESSEL", PK, nullptr, "Analyseart");
        AddField(t, "AKTIV", "KV_FLAG", NN, "0", "");
        AddField(t, "LISTE", "KV_ID", 0, nullptr, "ID der Liste");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddForeignKey(t, "LIEF_MOLK", "LIEF_MOLK", "KV_LIEF_MOLK", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_LIEF_IBRIEFE", "Lieferant Infobriefeinstellung");
        AddField(t, "LIEF_MOLK", "KV_ID", PK, nullptr, "");
        AddField(t, "ART", "KV_SCHLUESSEL", PK, nullptr, "Ereignis");
        AddField(t, "AKTIV", "KV_FLAG", NN, "0", "");
        AddField(t, "LISTE", "KV_ID", 0, nullptr, "ID der Liste");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        AddForeignKey(t, "LIEF_MOLK", "LIEF_MOLK", "KV_LIEF_MOLK", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_BRIEF_VERSAND", "erstellte Warn-, Notif.- und Infobriefe");
        t.History = true;
        AddField(t, "ID", "KV_ID", PK | HistCompare, nullptr, "");
        AddField(t, "LIEF_MOLK", "KV_ID", NN | HistCopy, nullptr, "ID der LIEF_MOLK");
        AddField(t, "GRUPPE", "KV_SCHLUESSEL", NN | HistCopy, nullptr, "");
        AddField(t, "ART", "KV_SCHLUESSEL", NN | HistCopy, nullptr, "");
        AddField(t, "UERGEBNIS", "KV_ID", HistCopy, nullptr, "ID des U-Ergebnis");
        AddField(t, "BEWERTUNG", "KV_ID", HistCopy, nullptr, "ID der Bewertung");
        AddField(t, "VERSAND", "KV_INT16", HistCopy, nullptr, "Versandart 1=Brief, 2=eMail, 4=Fax");
        AddField(t, "NAME", "KV_VERSANDNAME", HistCopy, nullptr, "Versandname bei eMail/Fax");
        AddField(t, "DRUCK", "KV_LISTEN_REPORT", 0, nullptr, "");
        AddField(t, "DRUCK_E", "KV_LISTEN_REPORT", 0, nullptr, "Druck elekt. Versand (Vorlage<>Vorlage_E)");
        AddField(t, "DRUCKFORMAT", "KV_FLAG", NN | HistCopy, "1", "1=Hoch, 2=Quer");
        AddField(t, "DRUCKJOB", "KV_ID", HistCopy, nullptr, "ID des Druckjob");
        AddField(t, "ZIP", "KV_FLAG", NN | HistCopy, "0", "1=Kompremierung Blob-Felder (DRUCK..)");
        AddField(t, "JOB", "KV_ID", NN | HistCopy, nullptr, "ID des Job");
        // The letter's day, kept by triggers: its result's sampling day, else its rating's month.
        // A letter stays with its membership when its result moves, so a membership's month of
        // letters is a range of this index, not all its years of letters with their results.
        AddField(t, "BRIEF_DATUM", "KV_DATUM", 0, nullptr, "Tag des Briefs (Probenahme bzw. Bewertungsmonat)").History =
            THistoryMode::hmNone;
        // What of the letter did not go out (its paper, e-mail or fax failed), for a repetition of
        // that alone; empty once all of it went out, as for letters older than the mark.
        AddField(t, "VERSAND_OFFEN", "KV_INT16", 0, nullptr, "nicht ausgegebene Versandarten 1=Brief, 2=eMail, 4=Fax").History =
            THistoryMode::hmNone;
        AddIndex(t, "GR_ART", "GRUPPE;ART", 0, "");
        AddIndex(t, "DRUCKJOB", "DRUCKJOB", 0, "");
        // A membership's and a print job's letters in order, without walking every letter's key.
        AddIndex(t, "LIEF_ID", "LIEF_MOLK;ID", 0, "");
        AddIndex(t, "DJOB_ID", "DRUCKJOB;ID", 0, "");
        // The letters of one result or rating: whether a warning or notification is sent already,
        // however many letters the membership had.
        AddIndex(t, "UERGEBNIS", "UERGEBNIS", 0, "");
        AddIndex(t, "BEWERTUNG", "BEWERTUNG", 0, "");
        AddIndex(t, "LIEF_DATUM", "LIEF_MOLK;BRIEF_DATUM", 0, "");
        AddForeignKey(t, "LIEF_MOLK", "LIEF_MOLK", "KV_LIEF_MOLK", "ID", TibForeignKeyAction::ibfkaCascade, "");
        AddTrigger(t, "BEF_INS", TibTriggerTyp::ibtpBefore, ibtaInsert, "",
                   {"begin",
                    "  new.ZIP = 1;",
                    "end"});
        // Every write of a letter dates it anew; the results' and ratings' triggers touch their
        // letters when a day changes or a result or rating goes. A letter on a result locks the
        // result's row until its transaction ends: the result's trigger cannot see a letter not yet
        // committed, nor this one a day not yet committed, so a day changed meanwhile on another
        // workstation makes the later of the two writes fail instead of leaving a stale day.
        AddTrigger(t, "DATUM", TibTriggerTyp::ibtpBefore, ibtaInsert | ibtaUpdate, "Tag des Briefs",
                   {"declare variable D date;",
                    "declare variable P timestamp;",
                    "begin",
                    "  D = null;",
                    "  if (new.UERGEBNIS is not null and (inserting or new.UERGEBNIS is distinct from old.UERGEBNIS)) then begin",
                    "    select R.PDATUM from KV_UERGEBNIS R where R.ID = new.UERGEBNIS with lock into :P;",
                    "    D = cast(P as date);",
                    "  end else if (new.UERGEBNIS is not null) then",
                    "    select cast(R.PDATUM as date) from KV_UERGEBNIS R where R.ID = new.UERGEBNIS into :D;",
                    "  if (D is null and new.BEWERTUNG is not null) then",
                    "    select B.BDATUM from KV_BEWERTUNG B where B.ID = new.BEWERTUNG into :D;",
                    "  new.BRIEF_DATUM = D;",
                    "end"});
        // the letters of a database older than the day, dated when the database is brought up to
        // date (again after an interrupted one), and any day two workstations left stale before
        // letters locked their results; the trigger is not at work before the script's end
        def.InitSql << QStringLiteral("update KV_BRIEF_VERSAND V set V.BRIEF_DATUM = coalesce("
                                      "(select cast(R.PDATUM as date) from KV_UERGEBNIS R where R.ID = V.UERGEBNIS), "
                                      "(select B.BDATUM from KV_BEWERTUNG B where B.ID = V.BEWERTUNG)) "
                                      "where V.BRIEF_DATUM is distinct from coalesce("
                                      "(select cast(R.PDATUM as date) from KV_UERGEBNIS R where R.ID = V.UERGEBNIS), "
                                      "(select B.BDATUM from KV_BEWERTUNG B where B.ID = V.BEWERTUNG));");
    }
    {
        // A letter run writes the row of each membership's letter kind before it looks whether the
        // letter exists, and holds it until its letters are committed: a second run making the same
        // kind meets the first's uncommitted letters here instead of counting them as not made.
        // One row for each membership and kind ever made, however many letters.
        TTableItem &t = AddTable(def, "KV_BRIEF_IN_ARBEIT", "Briefart eines Lieferanten in Erstellung");
        AddField(t, "LIEF_MOLK", "KV_ID", PK, nullptr, "ID der LIEF_MOLK");
        AddField(t, "GRUPPE", "KV_SCHLUESSEL", PK, nullptr, "");
        AddField(t, "ART", "KV_SCHLUESSEL", PK, nullptr, "");
        AddForeignKey(t, "LIEF_MOLK", "LIEF_MOLK", "KV_LIEF_MOLK", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
}
