// Tables of the product schema: users, jobs and display settings.
#include "database/product/kvSchema_Build.h"

using namespace kvSchema::build;

// Adds to def the tables that tell who works with the database: users, their logins and jobs, and
// their display settings. Each block adds one table as t, and the calls after it attach fields,
// indexes, triggers and keys to that table alone. A login row names the user and job of one
// connection, and the JOB fields lead from a written row to a KV_JOB row and so to a user and a
// date. No foreign key backs these JOB fields, so a writer has to supply an existing ID; just the
// personal list settings are tied to KV_NUTZER and go when the user is deleted.
void kvSchema::FillUsers(THvsIBDef &def)
{
    {
        TTableItem &t = AddTable(def, "KV_NUTZER", "Nutzerverwaltung");
        AddField(t, "ID", "KV_ID", PK, nullptr, "ID des Nutzer");
        AddField(t, "ANMELDUNG", "KV_DATUM", 0, "current_date", "Anmeldedatum");
        AddField(t, "SIGNUM", "KV_SIGNUM", NN, nullptr, "Signum des Nutzers");
        AddField(t, "NAME", "KV_NAME", 0, nullptr, "Nutzername");
        AddField(t, "RECHTE", "KV_INT16", NN, "3", "Nutzerrechte 1=Lesen, 2=Lesen/Schreiben, 3=Vollzugriff");
        AddField(t, "DRUCKAUSWAHL", "KV_FLAG", 0, nullptr, "Dialog Druckerauswahl");
        // The remembered selection has no foreign key to KV_LIEF_MOLK, so it never blocks the
        // deletion of a membership, and a reader has to expect an ID that no longer exists.
        AddField(t, "I_LIEF_MOLK_AUSW", "KV_ID", 0, nullptr, "Info.-Auswahl ID - Lief_Molk");
        AddField(t, "I_LIEF_MOLK_AUSWDATUM", "KV_DATUM", 0, nullptr, "Info.-Auswahl Monat");
        AddField(t, "PASSWORT", "KV_INT32", NN, StandardPasswordDefault(), "Nutzerpasswort");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "SIGNUM", "SIGNUM", Unique, "");
        // Keeps user 10 at full access. An after trigger can no longer change new, so it updates
        // the row again, which fires the same trigger once more. Setting RECHTE to 1 for ID 10
        // stores 1, the trigger writes 3, and the second firing finds 3 and stops; without the
        // test on RECHTE it would call itself without end.
        AddTrigger(t, "AFT_UPD", TibTriggerTyp::ibtpAfter, ibtaInsert | ibtaUpdate, "",
                   {"begin",
                    "  if (new.ID = 10 and new.RECHTE <> 3) then",
                    "    update KV_NUTZER set RECHTE=3 where ID=new.ID;",
                    "end"});
        // The exception cancels the delete before the row goes, so the cascades to this user's
        // list settings do not run either. KV_ERROR_NUTZER_ADMIN_DEL has to exist in the database
        // before this trigger can be created.
        AddTrigger(t, "BEF_DEL", TibTriggerTyp::ibtpBefore, ibtaDelete, "",
                   {"begin",
                    "  if (old.ID = 10) then",
                    "    exception KV_ERROR_NUTZER_ADMIN_DEL;",
                    "end"});
    }
    {
        TTableItem &t = AddTable(def, "KV_JOB", "Jobverwaltung");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "NUTZER", "KV_ID", NN, nullptr, "ID des Nutzers");
        AddField(t, "DATUM", "KV_DATUM", NN, nullptr, "");
        AddIndex(t, "NUTZER", "NUTZER", 0, "");
        // One job per user and DATUM: a second insert of the same pair fails, so a writer looks
        // for the existing row first and shares its ID.
        AddIndex(t, "NUTZER_DATUM", "NUTZER;DATUM", Unique, "");
    }
    {
        // Rows are private to a connection and outlive its commits, so the login stays readable
        // until the disconnect. With ID kept at 0, the primary key leaves room for one row per
        // connection; a change of user has to update or replace it.
        TTableItem &t = AddTable(def, "KV_TEMP_NUTZER", "Anmeldedaten des Nutzers", TTableTyp::ttGlobalTemporyTableConnection);
        AddField(t, "ID", "KV_ID", PK, nullptr, "immer = 0");
        AddField(t, "NUTZER", "KV_ID", NN, nullptr, "Nutzer-ID");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "JOB-ID");
    }
    {
        TTableItem &t = AddTable(def, "KV_DRUCKJOB", "Druckjob");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "DATUM", "KV_DATUMZEIT", NN, nullptr, "Druckzeit");
        AddField(t, "LISTE", "KV_ID", NN, nullptr, "ID der Liste");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
    }
    {
        TTableItem &t = AddTable(def, "KV_VERARBJOB", "Verarbeitungsjob");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "DATUM", "KV_DATUMZEIT", NN, nullptr, "Verarbeitungszeit");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job's");
        // A period's jobs (the ADIS day file) among those of all the years.
        AddIndex(t, "DATUM", "DATUM", 0, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_TAB_EINST", "Tabelleneinstellung (z.B. Pflichtfeld)");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "TAB_TYP", "KV_INT16", NN, nullptr, "Tabellentyp");
        AddField(t, "FIELD_NAME", "KV_FIELD_NAME", NN, nullptr, "Tabellenfeldname");
        AddField(t, "STATUS", "KV_INT16", NN, "0", "1=Pflichtfeld");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job's");
        AddIndex(t, "TAB_FIELD", "TAB_TYP;FIELD_NAME", Unique, "Tab_Typ + Field_Name");
    }
    {
        TTableItem &t = AddTable(def, "KV_ANZEIGE_EINST", "Einstellung Anzeige Farbe");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "NAME", "KV_EINSTFARBE_NAME", NN, nullptr, "Bezeichnung Einstellung Anzeige Farbe");
        AddField(t, "STATUS", "KV_INT16", 0, nullptr, "Status 1=Farbe verwenden");
        AddField(t, "FARBE_HG", "KV_INT32", 0, nullptr, "Farbe Hintergrund");
        AddField(t, "FARBE_TEXT", "KV_INT32", 0, nullptr, "Farbe Textcolor,Fontcolor");
        AddField(t, "TEXT_STYLE", "KV_INT16", 0, nullptr, "1=Bold");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jo's");
    }
    {
        TTableItem &t = AddTable(def, "KV_LISTENCONT", "Einstellung Listencontainer für Anzeige Grid");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "NUTZER", "KV_ID", NN, nullptr, "ID des Nutzers");
        AddField(t, "TYP", "KV_INT16", NN, nullptr, "welcher Listencontainer");
        AddField(t, "NAME", "KV_KURZNAME", 0, nullptr, "Name der Ansicht");
        AddField(t, "FELDER", "KV_MEMO", 0, nullptr, "sichtbare Felder");
        AddField(t, "PRG_LISTE", "KV_ID", 0, nullptr, "Nummer der PrgListe");
        // Not unique, since a user may keep several named views of the same container type.
        AddIndex(t, "TYP", "TYP", 0, "");
        AddForeignKey(t, "NUTZER", "NUTZER", "KV_NUTZER", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_NUTZER_PRGLST", "Prg.-Listeneinstellung");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "NUTZER", "KV_ID", NN, nullptr, "ID des Nutzer");
        AddField(t, "PRGLST", "KV_ID", NN, nullptr, "ID der Programm-Liste");
        AddField(t, "LISTE", "KV_ID", 0, nullptr, "ID der Liste");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        // At most one LISTE per user and program list, so a new choice updates the row instead of
        // adding another.
        AddIndex(t, "NUTZER", "NUTZER;PRGLST", Unique, "PrgListe & Nutzer");
        AddForeignKey(t, "NUTZER", "NUTZER", "KV_NUTZER", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
}
