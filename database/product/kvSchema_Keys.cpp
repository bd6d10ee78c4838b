// Tables of the product schema: keys, sample-value kinds, municipality directory and articles.
#include "database/product/kvSchema_Build.h"

using namespace kvSchema::build;

// Declares the lookup tables of the schema: grouped keys, kinds of sample values, the municipality
// directory and the articles for dispatching letters. Other tables mostly store the bare key
// number without a foreign key, so changing or deleting a key here does not touch the rows that
// use it. Articles are the exception, as the letter settings in FillLists reference them.
void kvSchema::FillKeys(THvsIBDef &def)
{
    {
        TTableItem &t = AddTable(def, "KV_SCHLUESSEL", "Schlüsselverwaltung");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "GRUPPE", "KV_ID", NN, nullptr, "Schlüsselgruppe");
        AddField(t, "SCHLUESSEL", "KV_SCHLUESSEL", NN, nullptr, "Schlüssel");
        AddField(t, "NAME", "KV_SCHLUESSEL_NAME", 0, nullptr, "Schlüsselkurzname");
        AddField(t, "TXT", "KV_SCHLUESSEL_TXT", 0, nullptr, "Schlüsselbeschreibung");
        AddField(t, "AKTIV", "KV_FLAG", NN, "1", "Schlüsssel aktiv");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        // Key numbers are unique only within their group, so a lookup needs both group and key.
        AddIndex(t, "SCHLUESSEL", "GRUPPE;SCHLUESSEL", Unique, "Gruppe + Schlüssel");
        // Refuses a second key with the same NAME in a group; null or blank names pass, so several
        // keys may be unnamed. Leaving out the row's own ID lets it be saved again: if row 12
        // holds the name, saving 12 counts 0, while a new row 13 with that name counts 1 and
        // raises the exception declared in FillObjects.
        AddTrigger(t, "TXT_DOPPELT", TibTriggerTyp::ibtpBefore, ibtaInsert | ibtaUpdate, "",
                   {"declare variable n integer;",
                    "begin",
                    "  if (trim(coalesce(new.NAME, '')) <> '') then begin",
                    "    select count(*) from KV_SCHLUESSEL",
                    "      where GRUPPE = new.GRUPPE and ID is distinct from new.ID and NAME = new.NAME",
                    "      into :n;",
                    "    if (n > 0) then",
                    "      exception KV_ERROR_SCHLUESSEL;",
                    "  end",
                    "end"});
    }
    {
        TTableItem &t = AddTable(def, "KV_SCHL_PWERT", "Probenwerte");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "NAME", "KV_SCHLUESSEL_NAME", 0, nullptr, "Schlüsselkurzname");
        AddField(t, "TXT", "KV_SCHLUESSEL_TXT", 0, nullptr, "Schlüsselbeschreibung");
        AddField(t, "SCAN", "KV_FLAG", NN, nullptr, "Aktiv bei Laboranlayse-Datei(MSC/BSC)");
        AddField(t, "SCANCODE", "KV_INT16", 0, nullptr, "MSC/BSC Code für Analysewert");
        // Null is possible here, and a comparison with 0 does not find such rows.
        AddField(t, "AART", "KV_FLAG", 0, nullptr, "Analyseart");
        AddField(t, "SKLASSE", "KV_FLAG", 0, nullptr, "Aktiv bei S-Klasse Einstellung");
        AddField(t, "MITTELWERT", "KV_FLAG", 0, nullptr, "Aktiv bei  Einst. MW-Berechnung");
        AddField(t, "AKTIV", "KV_FLAG", NN, "1", "Schlüssel aktiv");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
    }
    {
        TTableItem &t = AddTable(def, "KV_GEMEINDESCHL", "Gemeindeschlüssel");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        // Null is allowed, as a state at the top has no parent.
        AddField(t, "OWNER", "KV_ID", 0, nullptr, "Hauptverweis");
        AddField(t, "SCHLUESSEL", "KV_SCHLUESSEL", NN, nullptr, "Land-, Kreis- bzw. Gemeindenummer");
        AddField(t, "TYP", "KV_INT16", NN, nullptr, "1=Land, 2=Kreis, 3=Gemeinde");
        AddField(t, "NAME", "KV_ADRESSE", NN, nullptr, "Gemeindename");
        AddField(t, "PLZ", "KV_PLZ", 0, nullptr, "Postleitzahl");
        AddIndex(t, "PLZ", "PLZ", 0, "");
        // Not unique, because the same number can recur under different parents.
        AddIndex(t, "SCHLUESSEL", "SCHLUESSEL", 0, "");
        AddIndex(t, "OWNER", "OWNER", 0, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_ARTIKEL", "Artikel");
        // Deleting an article also deletes the rows of KV_MOLK_WBRIEFE and KV_MOLK_IBRIEFE that
        // name it, through their cascading foreign keys.
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "NUMMER", "KV_ARTNR", NN, nullptr, "");
        AddField(t, "BEZEICHNUNG", "KV_ART_NAME", 0, nullptr, "Artikelbezeichnung");
        AddField(t, "PREIS", "KV_ART_PREIS", 0, nullptr, "Nettopreis");
        AddField(t, "MWST", "KV_MWST", 0, nullptr, "MwSt-Satz");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        AddIndex(t, "NUMMER", "NUMMER", Unique, "");
    }
}
