// Tables of the product schema: examination results, analysis values and ratings.
#include "database/product/kvSchema_Build.h"

using namespace kvSchema::build;

void kvSchema::FillResults(THvsIBDef &def)
{
    {
        TTableItem &t = AddTable(def, "KV_UERGEBNIS", "Untersuchungsergebnisse");
        t.History = true;
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "LIEF_MOLK", "KV_ID", NN | HistCopy, nullptr, "ID  Lief_Molk");
        AddField(t, "UERGEBNIS_MW", "KV_ID", HistCopy, nullptr, "ID des berechn. Mittelwertes");
        AddField(t, "PDATUM", "KV_DATUMZEIT", NN | HistCopy, nullptr, "Probenahmedatum");
        AddField(t, "BARCODE", "KV_ID", HistCopy, nullptr, "ID des Barcods");
        AddField(t, "P_BKZ", "KV_SCHLUESSEL", HistCopy, nullptr, "Probe - BKZ");
        AddField(t, "P_BGR", "KV_SCHLUESSEL", HistCopy, nullptr, "Probe - BGR");
        AddField(t, "MMENGE", "KV_MMENGE", HistCopy, nullptr, "Milchmenge");
        AddField(t, "MMENGE_BKZ", "KV_SCHLUESSEL", HistCopy, nullptr, "Milchmenge - BKZ");
        AddField(t, "MMENGE_BGR", "KV_SCHLUESSEL", HistCopy, nullptr, "Milchmenge - BGR");
        AddField(t, "TEMP", "KV_TEMP", HistCopy, nullptr, "Temperatur");
        AddField(t, "FW", "KV_FW", HistCopy, nullptr, "Fremdwasser");
        AddField(t, "KORR", "KV_DATUMZEIT", HistCopy, nullptr, "Korrektur- bzw. Erfassungszeit");
        AddField(t, "JOB", "KV_ID", NN | HistCopy, nullptr, "ID des Job");
        // No index of LIEF_MOLK alone besides the foreign key's: every index that leads with the
        // membership puts a new result on that membership's own leaf page. At 10,000 results the
        // memberships of a day's results share a few leaf pages; at a million each has its own, so
        // each such index costs about a page read and a page written at the commit per result
        // (first of a day: 0.6 pages written per result at 10,000, 4.7 at 1,000,000, with 114 and
        // 143 fetches). With forced writes each is a write to the disk: that, not more reading, is
        // what the inserts of a day cost more in a grown database, on the server engine too.
        AddIndex(t, "KORR", "KORR", 0, "");
        AddIndex(t, "PDATUM1", "PDATUM", 0, "");
        // A membership's day or month, and the inputs of one of its means, without reading the
        // membership's whole history. UERGEBNIS_MW never leads: nearly every result has none, and
        // "UERGEBNIS_MW is null" would take an index that leads with it for a selective one.
        AddIndex(t, "LIEF_PDATUM", "LIEF_MOLK;PDATUM", 0, "");
        AddIndex(t, "LIEF_MW", "LIEF_MOLK;UERGEBNIS_MW", 0, "");
        // A membership's latest results before a day, newest first, read only as far as needed:
        // Firebird walks an index forward only, so the ascending one would sort its whole history.
        AddIndex(t, "LIEF_PD_DESC", "LIEF_MOLK;PDATUM;ID", Descending, "");
        // "Barcode suchen": a barcode's results of a few days, however many results those days hold.
        AddIndex(t, "BARCODE", "BARCODE;PDATUM", 0, "");
        // A corrected result's former heads in order, however many corrections the others had.
        t.HistoryIndexes.insert(QStringLiteral("ID_HID"), QStringLiteral("ID;H$_ID"));
        AddForeignKey(t, "LIEF_MOLK", "LIEF_MOLK", "KV_LIEF_MOLK", "ID", TibForeignKeyAction::ibfkaNo_Action, "");
        AddTrigger(t, "AFT_INS", TibTriggerTyp::ibtpAfter, ibtaInsert, "",
                   {"begin",
                    "  if (new.P_BKZ <> 5) then",
                    "    execute procedure KVP_SYNC_MW_UERGEBNIS(new.ID, null, new.JOB);",
                    "end"});
        AddTrigger(t, "AFT_UPD", TibTriggerTyp::ibtpAfter, ibtaUpdate, "",
                   {"begin",
                    "  -- a mean counts results of its own membership only",
                    "  if (new.LIEF_MOLK <> old.LIEF_MOLK and old.UERGEBNIS_MW is not null) then begin",
                    "    update KV_UERGEBNIS set UERGEBNIS_MW = null where ID = new.ID;",
                    "    execute procedure KVP_SYNC_MW_UERGEBNIS(old.UERGEBNIS_MW, null, new.JOB);",
                    "  end",
                    "  if (new.P_BKZ <> 5 and (new.PDATUM <> old.PDATUM or new.P_BKZ is distinct from old.P_BKZ or new.MMENGE_BKZ is distinct from old.MMENGE_BKZ",
                    "      or new.MMENGE is distinct from old.MMENGE or new.TEMP is distinct from old.TEMP",
                    "      or new.KORR <> old.KORR or (old.KORR is null and new.KORR is not null))) then begin",
                    "    if (new.PDATUM <> old.PDATUM) then",
                    "      execute procedure KVP_SYNC_MW_UERGEBNIS(new.ID, old.PDATUM, new.JOB);",
                    "    execute procedure KVP_SYNC_MW_UERGEBNIS(new.ID, null, new.JOB);",
                    "  end",
                    "end"});
        AddTrigger(t, "AFT_DEL", TibTriggerTyp::ibtpAfter, ibtaDelete, "",
                   {"begin",
                    "  delete from KV_BEW_PROBE where UERGEBNIS = old.ID;",
                    "  if (old.P_BKZ < 5 and old.UERGEBNIS_MW is not null) then",
                    "    execute procedure KVP_SYNC_MW_UERGEBNIS(old.UERGEBNIS_MW, null, old.JOB);",
                    "end"});
        // A letter's day is its result's: the letter's own trigger dates it anew when the day
        // changes, and when a result comes back under its key (the editor saves a result deleted
        // meanwhile as it was loaded); a time of the same day leaves the letters alone.
        AddTrigger(t, "BRIEF_DATUM", TibTriggerTyp::ibtpAfter, ibtaInsert | ibtaUpdate | ibtaDelete, "Tag der Briefe",
                   {"begin",
                    "  if (deleting or (updating and (new.ID <> old.ID or cast(new.PDATUM as date) <> cast(old.PDATUM as date)))) then",
                    "    update KV_BRIEF_VERSAND set BRIEF_DATUM = null where UERGEBNIS = old.ID;",
                    "  if (inserting or (updating and (new.ID <> old.ID or cast(new.PDATUM as date) <> cast(old.PDATUM as date)))) then",
                    "    update KV_BRIEF_VERSAND set BRIEF_DATUM = null where UERGEBNIS = new.ID;",
                    "end"});
        // A change of a membership's results leaves a mark, once a transaction (found by its
        // transaction, whatever marks were left before); it never touches the cache row, so no writer waits for a reader refreshing it, nor for another writer.
        AddTrigger(t, "CACHE", TibTriggerTyp::ibtpAfter, ibtaInsert | ibtaUpdate | ibtaDelete, "Lief_Molk-Cache als veraltet markieren",
                   {"begin",
                    "  if ((deleting or (updating and new.LIEF_MOLK is distinct from old.LIEF_MOLK)) and old.LIEF_MOLK is not null",
                    "      and not exists(select 1 from KV_LIEF_MOLK_AEND where LIEF_MOLK = old.LIEF_MOLK and TRANS = CURRENT_TRANSACTION",
                    "                       and RDB$RECORD_VERSION = CURRENT_TRANSACTION)) then",
                    "    insert into KV_LIEF_MOLK_AEND(ID, LIEF_MOLK, TRANS) values (gen_id(KV_ID, 1), old.LIEF_MOLK, CURRENT_TRANSACTION);",
                    "  if (not deleting and new.LIEF_MOLK is not null",
                    "      and not exists(select 1 from KV_LIEF_MOLK_AEND where LIEF_MOLK = new.LIEF_MOLK and TRANS = CURRENT_TRANSACTION",
                    "                       and RDB$RECORD_VERSION = CURRENT_TRANSACTION)) then",
                    "    insert into KV_LIEF_MOLK_AEND(ID, LIEF_MOLK, TRANS) values (gen_id(KV_ID, 1), new.LIEF_MOLK, CURRENT_TRANSACTION);",
                    "end"});
    }
    {
        TTableItem &t = AddTable(def, "KV_UERG_AWERTE", "Analysewert der Untersuchungsprobe");
        t.History = true;
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "UERGEBNIS", "KV_ID", NN | HistCopy, nullptr, "ID des Untersuchungsergebnis");
        AddField(t, "UDATUM", "KV_DATUM", HistCopy, nullptr, "Untersuchungsdatum");
        AddField(t, "ART", "KV_SCHLUESSEL", NN | HistCopy, nullptr, "Analyseart");
        AddField(t, "WERT", "KV_AWERT", NN | HistCopy, "0", "Analysewert");
        AddField(t, "BKZ", "KV_SCHLUESSEL", NN | HistCopy, "0", "Bearbeitungskennzeichen");
        AddField(t, "BGR", "KV_SCHLUESSEL", NN | HistCopy, "0", "Bearbeitungsgrund");
        AddField(t, "KORR", "KV_DATUMZEIT", HistCopy, nullptr, "Korrektur- bzw. Erfassungszeit");
        AddField(t, "JOB", "KV_ID", NN | HistCopy, nullptr, "ID des Job");
        AddIndex(t, "UERG_ART", "UERGEBNIS;ART", Unique, "");
        // A corrected result's former values in order (the day file's corrections).
        t.HistoryIndexes.insert(QStringLiteral("UERG_HID"), QStringLiteral("UERGEBNIS;H$_ID"));
        AddForeignKey(t, "UERGEBNIS", "UERGEBNIS", "KV_UERGEBNIS", "ID", TibForeignKeyAction::ibfkaCascade, "");
        AddTrigger(t, "AFT_INS", TibTriggerTyp::ibtpAfter, ibtaInsert, "",
                   {"begin",
                    "  if (new.BKZ <> 5 and (new.ART <= 18 or new.ART in (29, 30))) then",
                    "    execute procedure KVP_SYNC_MW_UERG_AWERT(null, new.UERGEBNIS, null, new.ART, new.JOB);",
                    "end"});
        AddTrigger(t, "AFT_UPD", TibTriggerTyp::ibtpAfter, ibtaUpdate, "",
                   {"begin",
                    "  if (new.BKZ <> 5 and (new.ART <= 18 or new.ART in (29, 30)) and (new.BKZ <> old.BKZ or new.WERT <> old.WERT)) then",
                    "    execute procedure KVP_SYNC_MW_UERG_AWERT(null, new.UERGEBNIS, null, new.ART, new.JOB);",
                    "end"});
        AddTrigger(t, "AFT_DEL", TibTriggerTyp::ibtpAfter, ibtaDelete, "",
                   {"begin",
                    "  if (old.BKZ < 5 and (old.ART <= 18 or old.ART in (29, 30))) then",
                    "    execute procedure KVP_SYNC_MW_UERG_AWERT(null, old.UERGEBNIS, null, old.ART, old.JOB);",
                    "end"});
    }
    {
        TTableItem &t = AddTable(def, "KV_BEWERTUNG", "Bewertungen");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "BDATUM", "KV_DATUM", NN, nullptr, "Bewertungsdatum (Monatsanfang)");
        AddField(t, "LIEF_MOLK", "KV_ID", NN, nullptr, "ID  Lief_Molk");
        AddField(t, "MW_FETT", "KV_FETT", 0, nullptr, "Mittelwert Fett");
        AddField(t, "MW_EIW", "KV_EIW", 0, nullptr, "Mittelwert Eiweiß");
        AddField(t, "MW_LAKT", "KV_LAKT", 0, nullptr, "Mittelwert Laktose");
        AddField(t, "MW_FFT", "KV_FFT", 0, nullptr, "Mittelwert FFT");
        AddField(t, "GMW_ZELLEN_A", "KV_ZELLEN", 0, nullptr, "Gütemittelwert Zellzahlen akt. Monat");
        AddField(t, "GMW_ZELLEN", "KV_ZELLEN", 0, nullptr, "Gütemittelwert Zellzahlen");
        AddField(t, "MW_ZELLEN_A", "KV_ZELLEN", 0, nullptr, "Mittelwert Zellzahlen akt. Monat");
        AddField(t, "MW_ZELLEN", "KV_ZELLEN", 0, nullptr, "Mittelwert Zellzahlen");
        AddField(t, "GMW_KEIME_A", "KV_KEIME", 0, nullptr, "Gütemittelwert Keimzahlen akt. Monat");
        AddField(t, "GMW_KEIME", "KV_KEIME", 0, nullptr, "Gütemittelwert Keimzahlen");
        AddField(t, "MW_KEIME_A", "KV_KEIME", 0, nullptr, "Mittelwert Keimzahlen akt.Monat");
        AddField(t, "MW_KEIME", "KV_KEIME", 0, nullptr, "Mittelwert Keimzahlen");
        AddField(t, "MW_GPKT_A", "KV_GPKT", 0, nullptr, "Mittelwert Gefrierpunkt akt. Monat");
        AddField(t, "MW_GPKT", "KV_GPKT", 0, nullptr, "Mittelwert Gefrierpunkt");
        AddField(t, "GMW_GPKT_A", "KV_GPKT", 0, nullptr, "Gütemittelwert Gefrierpunkt akt. Monat");
        AddField(t, "GMW_GPKT", "KV_GPKT", 0, nullptr, "Gütemittelwert Gefrierpunkt");
        AddField(t, "MW_HARN", "KV_HARN", 0, nullptr, "Mittelwert Harnstoff");
        AddField(t, "GT_KLASSE", "KV_SCHLUESSEL", 0, nullptr, "Güteklasse");
        AddField(t, "BEZ_KLASSE", "KV_SCHLUESSEL", 0, nullptr, "Bezahlungsklasse");
        AddField(t, "S_KLASSE", "KV_FLAG", 0, nullptr, "S-Klasse");
        AddField(t, "ZZ_ABZUG", "KV_FLAG", 0, nullptr, "Zellzahlabzug");
        AddField(t, "N_ZZ", "KV_SCHLUESSEL", 0, nullptr, "Notifizierung Zellzahl");
        AddField(t, "N_KZ", "KV_SCHLUESSEL", 0, nullptr, "Notifizierung Keimzahl");
        AddField(t, "BEW_STATUS", "KV_SCHLUESSEL", 0, nullptr, "Bewertungsstatus");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        AddIndex(t, "LIEF_MOLK", "LIEF_MOLK", 0, "");
        AddIndex(t, "BDATUM_DESC", "BDATUM", Descending, "");
        AddIndex(t, "LIEF_BDATUM", "LIEF_MOLK;BDATUM", Unique, "");
        // a letter without a result takes its rating's month: the letter's own trigger dates it anew,
        // as for a result
        AddTrigger(t, "BRIEF_DATUM", TibTriggerTyp::ibtpAfter, ibtaInsert | ibtaUpdate | ibtaDelete, "Tag der Briefe",
                   {"begin",
                    "  if (deleting or (updating and (new.ID <> old.ID or new.BDATUM <> old.BDATUM))) then",
                    "    update KV_BRIEF_VERSAND set BRIEF_DATUM = null where BEWERTUNG = old.ID;",
                    "  if (inserting or (updating and (new.ID <> old.ID or new.BDATUM <> old.BDATUM))) then",
                    "    update KV_BRIEF_VERSAND set BRIEF_DATUM = null where BEWERTUNG = new.ID;",
                    "end"});
    }
    {
        TTableItem &t = AddTable(def, "KV_BEW_PROBE", "Bewertungsproben");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "BEWERTUNG", "KV_ID", NN, nullptr, "ID der Bewertung");
        AddField(t, "UERGEBNIS", "KV_ID", NN, nullptr, "ID des Untersuchungsergebnis");
        AddField(t, "AART", "KV_AARTEN", NN, nullptr, "Bewertungsrelevante Analysearten");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "BEW_UERG", "BEWERTUNG;UERGEBNIS", Unique, "");
        // the links of a deleted result
        AddIndex(t, "UERGEBNIS", "UERGEBNIS", 0, "");
        AddForeignKey(t, "BEWERTUNG", "BEWERTUNG", "KV_BEWERTUNG", "ID", TibForeignKeyAction::ibfkaCascade, "");
    }
}
