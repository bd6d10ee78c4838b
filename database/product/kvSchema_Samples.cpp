// Tables of the product schema: tanker files, tours, laboratory batches, barcodes and samples.
#include "database/product/kvSchema_Build.h"

using namespace kvSchema::build;

void kvSchema::FillSamples(THvsIBDef &def)
{
    {
        TTableItem &t = AddTable(def, "KV_TWAGEN", "Tankwagendatei");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "BATCH_TW", "KV_BATCH_TW", 0, nullptr, "Batch-Molkerei (Tankwagen)");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
    }
    {
        TTableItem &t = AddTable(def, "KV_TOUR", "Tourendaten");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "TWAGEN", "KV_ID", NN, nullptr, "ID des Tankwagens");
        AddField(t, "TOUR", "KV_TOUR_NR", 0, nullptr, "Tournummer");
        AddField(t, "STATUS", "KV_INT16", NN, "0", "Tourstatus");
        AddField(t, "FAHRER", "KV_FAHRER_NR", 0, nullptr, "Fahrernummer");
        AddField(t, "FAHRZEUG", "KV_FAHRZEUG_NR", 0, nullptr, "Fahrzeugnummer");
        AddField(t, "MOLKEREI", "KV_ID", NN, nullptr, "ID der Molkerei");
        AddField(t, "ORG_MNR", "KV_MOLK_NR", 0, nullptr, "Molkerei-Nr. aus Tankwagendatei");
        AddField(t, "VERARBJOB", "KV_ID", 0, nullptr, "Verarbeitungsjob");
        AddField(t, "SPERRE", "KV_ID", 0, nullptr, "Connection-Nr für Sperre");
        AddField(t, "DRUCKJOB", "KV_ID", 0, nullptr, "Druckjob");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "MOLKEREI", "MOLKEREI", 0, "");
        AddIndex(t, "TOUR", "TOUR", 0, "");
        // the tours still to take over and a tanker's tours, without reading every tour of the years
        AddIndex(t, "STATUS", "STATUS", 0, "");
        AddIndex(t, "TWAGEN", "TWAGEN", 0, "");
        // the locks a connection leaves, released as it ends (KV_ENDE); nearly every row has none,
        // so the other statements test "SPERRE + 0 is null", never this index's null entries
        AddIndex(t, "SPERRE", "SPERRE", 0, "");
        AddForeignKey(t, "VERARBJOB", "VERARBJOB", "KV_VERARBJOB", "ID", TibForeignKeyAction::ibfkaSet_Null, "");
        AddTrigger(t, "AFT_DEL", TibTriggerTyp::ibtpAfter, ibtaDelete, "",
                   {"declare variable n integer;",
                    "begin",
                    "  select count(*) from KV_TOUR where TWAGEN = old.TWAGEN into :n;",
                    "  if (n = 0) then",
                    "    delete from KV_TWAGEN where ID = old.TWAGEN;",
                    "end"});
    }
    {
        TTableItem &t = AddTable(def, "KV_BATCHLAB", "Laborbatch");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "ID_HAUPT", "KV_ID", 0, nullptr, "Hilfsfeld zum Trennen der Labordatei");
        AddField(t, "BATCH_LABOR", "KV_BATCH_LABOR", 0, nullptr, "Batch-Labor");
        AddField(t, "UDATUM", "KV_DATUM", NN, nullptr, "Untersuchungsdatum");
        AddField(t, "STATUS", "KV_INT16", NN, "0", "Batchstatus");
        AddField(t, "VERARBJOB", "KV_ID", 0, nullptr, "Verarbeitungsjob");
        AddField(t, "SPERRE", "KV_ID", 0, nullptr, "Connection-Nr für Sperre");
        AddField(t, "DRUCKJOB", "KV_ID", 0, nullptr, "Druckjob");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Jobs");
        AddIndex(t, "ID_HAUPT", "ID_HAUPT", 0, "");
        AddIndex(t, "UDATUM", "UDATUM", 0, "");
        // the files still to take over, without reading every file of the years
        AddIndex(t, "STATUS", "STATUS", 0, "");
        AddIndex(t, "SPERRE", "SPERRE", 0, "");
        AddForeignKey(t, "VERARBJOB", "VERARBJOB", "KV_VERARBJOB", "ID", TibForeignKeyAction::ibfkaSet_Default, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_BATCHPROBE", "Batchproben");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "BATCHLAB", "KV_ID", NN, nullptr, "ID - Batchlabor");
        AddField(t, "STATUS", "KV_INT16", NN, "0", "Batchprobenstatus");
        AddField(t, "BARCODE", "KV_ID", 0, nullptr, "ID des Barcods");
        AddField(t, "PNR_LAB", "KV_INT16", 0, nullptr, "Probennummer Labordatei");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        // the imports look batch samples up by barcode (linking, duplicates in a batch)
        AddIndex(t, "BARCODE", "BARCODE", 0, "");
        // A batch's samples in the order they came: "where BATCHLAB = ? order by ID" reads them by
        // this index; without it Firebird walks the whole primary key with the batch as a filter.
        AddIndex(t, "BATCHLAB_ID", "BATCHLAB;ID", 0, "");
        AddForeignKey(t, "BATCHLAB", "BATCHLAB", "KV_BATCHLAB", "ID", TibForeignKeyAction::ibfkaCascade, "");
        AddTrigger(t, "AFT_DEL", TibTriggerTyp::ibtpAfter, ibtaDelete, "KV_PROBE_AWERT bereinigen",
                   {"declare variable n integer;",
                    "begin",
                    "  delete from KV_PROBE_AWERTE where BATCHPROBE = old.ID and (ART > 0 or PROBE + 0 is null);",
                    "  update KV_PROBE_AWERTE set BATCHPROBE = null where BATCHPROBE = old.ID;",
                    "  select count(*) from KV_BATCHPROBE where BATCHLAB = old.BATCHLAB into :n;",
                    "  if (n = 0) then",
                    "    delete from KV_BATCHLAB where ID = old.BATCHLAB;",
                    "end"});
    }
    {
        TTableItem &t = AddTable(def, "KV_BARCODE", "Barcod");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "NUMMER", "KV_BARCODE", NN, nullptr, "Barcode");
        AddField(t, "STATUS", "KV_INT16", NN, "1", "1=normal Barcode, 2=Labortest");
        AddField(t, "JOB", "KV_ID", NN, "0", "ID des Jobs");
        AddIndex(t, "NUMMER", "NUMMER", Unique, "");
    }
    {
        TTableItem &t = AddTable(def, "KV_PROBE", "Tourenproben");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "LIEF_MOLK", "KV_ID", NN, nullptr, "ID  Lief_Molk");
        AddField(t, "ORG_LNR", "KV_LIEF_NR", 0, nullptr, "Lieferanten-Nr. aus Tankwagendatei");
        AddField(t, "PDATUM", "KV_DATUMZEIT", 0, nullptr, "Probenahmedatum");
        AddField(t, "STATUS", "KV_INT16", NN, "0", "Probenstatus");
        AddField(t, "BARCODE", "KV_ID", 0, nullptr, "ID des Barcods");
        AddField(t, "TOUR", "KV_ID", 0, nullptr, "ID der Tour");
        AddField(t, "UERGEBNIS", "KV_ID", 0, nullptr, "ID des Untersuchungsergebnisses");
        AddField(t, "PNR_TW", "KV_INT16", 0, nullptr, "Probennummer Tankwagen");
        AddField(t, "P_BKZ", "KV_SCHLUESSEL", 0, nullptr, "Probe - BKZ");
        AddField(t, "P_BGR", "KV_SCHLUESSEL", 0, nullptr, "Probe - BGR");
        AddField(t, "MMENGE", "KV_MMENGE", 0, nullptr, "Milchmenge");
        AddField(t, "MMENGE_BKZ", "KV_SCHLUESSEL", 0, nullptr, "Milchmenge - BKZ");
        AddField(t, "MMENGE_BGR", "KV_SCHLUESSEL", 0, nullptr, "Milchmenge - BGR");
        AddField(t, "TEMP", "KV_TEMP", 0, nullptr, "Temperatur");
        AddField(t, "FW", "KV_FW", 0, nullptr, "Fremdwasser");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        AddIndex(t, "BARCODE", "BARCODE", 0, "");
        // A membership's samples of a period, whatever its age; no index of LIEF_MOLK alone besides
        // the foreign key's (each costs a page per sample written).
        AddIndex(t, "LIEF_PDATUM", "LIEF_MOLK;PDATUM", 0, "");
        AddIndex(t, "PDATUM", "PDATUM", 0, "");
        // the sample of a result, the first if several: see KV_PROBE_AWERTE
        AddIndex(t, "UERGEBNIS_ID", "UERGEBNIS;ID", 0, "");
        // a tour's first sampling time, without walking every sample's time from the oldest on
        AddIndex(t, "TOUR_PDATUM", "TOUR;PDATUM", 0, "");
        AddForeignKey(t, "UERGEBNIS", "UERGEBNIS", "KV_UERGEBNIS", "ID", TibForeignKeyAction::ibfkaSet_Null, "");
        AddForeignKey(t, "TOUR", "TOUR", "KV_TOUR", "ID", TibForeignKeyAction::ibfkaCascade, "");
        AddForeignKey(t, "LIEF_MOLK", "LIEF_MOLK", "KV_LIEF_MOLK", "ID", TibForeignKeyAction::ibfkaNo_Action, "");
        AddTrigger(t, "AFT_DEL", TibTriggerTyp::ibtpAfter, ibtaDelete, "KV_PROBE_AWERT bereinigen",
                   {"declare variable n integer;",
                    "begin",
                    "  delete from KV_PROBE_AWERTE where PROBE = old.ID and BATCHPROBE + 0 is null;",
                    "  update KV_PROBE_AWERTE set PROBE = null where PROBE = old.ID;",
                    "  select count(*) from KV_PROBE where TOUR = old.TOUR into :n;",
                    "  if (n = 0) then",
                    "    delete from KV_TOUR where ID = old.TOUR;",
                    "end"});
    }
    {
        TTableItem &t = AddTable(def, "KV_PROBE_AWERTE", "Analysewert der Tourenprobe");
        AddField(t, "ID", "KV_ID", PK, nullptr, "");
        AddField(t, "PROBE", "KV_ID", 0, nullptr, "ID der Probe");
        AddField(t, "ART", "KV_SCHLUESSEL", NN, nullptr, "Analyseart");
        AddField(t, "WERT", "KV_AWERT", NN, nullptr, "Analysewert");
        AddField(t, "BKZ", "KV_SCHLUESSEL", NN, "0", "Bearbeitungskennzeichen");
        AddField(t, "BGR", "KV_SCHLUESSEL", NN, "0", "Bearbeitungsgrund");
        AddField(t, "BATCHPROBE", "KV_ID", 0, nullptr, "ID des Batchprobe");
        AddField(t, "UDATUM", "KV_DATUM", 0, nullptr, "Untersuchungsdatum wenn Batchprobe fehlt oder U-Datum <> BatchLabor");
        AddField(t, "JOB", "KV_ID", NN, nullptr, "ID des Job");
        AddIndex(t, "BATCHPROBE", "BATCHPROBE", 0, "");
        AddIndex(t, "PROBE", "PROBE", 0, "");
        // The values of one sample or batch sample in the order they came, read by an index that
        // leads with the sample: Firebird takes it for the order and bounds it by the sample. With
        // the sample's index alone "where PROBE = ? order by ID" walks the whole primary key in
        // order, the sample a mere filter, whatever the sample's age. The statements name the
        // parent first ("order by PROBE, ID"), so that the primary key never serves their order,
        // whatever the statistics; the same for the other parents below and above.
        AddIndex(t, "PROBE_ID", "PROBE;ID", 0, "");
        AddIndex(t, "BPROBE_ID", "BATCHPROBE;ID", 0, "");
    }
}
