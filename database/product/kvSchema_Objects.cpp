// Schema objects that belong to no table: domains, generators, exceptions, the two functions and
// the database trigger that releases the edit locks of an ending connection.
#include "database/product/kvSchema_Build.h"

namespace {
// Supplies the parts of the schema that the table declarations build on: domains as column types,
// generators for IDs, exceptions raised by triggers, two arithmetic functions and a trigger for
// the end of a connection. The rows stand in constant arrays, and FillObjects walks through them
// and adds one item to def for each. Tables, triggers and these entries find each other by name
// only, so renaming one here means renaming its uses in the other schema files and in the PSQL
// text.
struct DomainRow {
    const char *name, *type;
    // For VARCHAR and CHAR the size is the length, for NUMERIC the total number of digits with
    // decimals counted among them. Types that take no size have 0 in both.
    int size, decimals;
    const char *description;
};
struct GeneratorRow {
    const char *name;
    int start; // -1: the definition's default start
    const char *description;
};
} // namespace

void kvSchema::FillObjects(THvsIBDef &def)
{
    // The values are assigned by position, so their order has to follow DomainRow. KV_AWERT with 9
    // and 4 means nine digits, four of them after the point, which leaves five before it. A change
    // to a domain reaches all columns declared with it. KV_FLAG is an ordinary SMALLINT and not
    // limited to 0 and 1: KV_LISTE, for one, stores the states 1 to 3 in such a column.
    static const DomainRow domains[] = {
        {"KV_ID", "INTEGER", 0, 0, "ID"},
        {"KV_GUID", "CHAR", 38, 0, "Guid"},
        {"KV_BATCH_TW", "VARCHAR", 30, 0, "Batch-Tankwagendatei"},
        {"KV_BATCH_LABOR", "VARCHAR", 30, 0, "Batch-Labor"},
        {"KV_DATUM", "DATE", 0, 0, "Datum"},
        {"KV_ZEIT", "TIME", 0, 0, "Zeit"},
        {"KV_DATUMZEIT", "TIMESTAMP", 0, 0, "Datum + Zeit"},
        {"KV_SIGNUM", "VARCHAR", 3, 0, "Signum"},
        {"KV_FLAG", "SMALLINT", 0, 0, "Flag"},
        {"KV_INT16", "SMALLINT", 0, 0, "Int16"},
        {"KV_INT32", "INTEGER", 0, 0, "Int32"},
        {"KV_INT64", "BIGINT", 0, 0, "Int64"},
        {"KV_DOUBLE", "DOUBLE PRECISION", 0, 0, "Double"},
        {"KV_MEMO", "BLOB(TEXT)", 100, 0, "Memo"},
        {"KV_LAB_NR", "SMALLINT", 0, 0, "Labornummer"},
        {"KV_TOUR_NR", "SMALLINT", 0, 0, "Tournummer"},
        {"KV_FAHRER_NR", "SMALLINT", 0, 0, "Fahrernummer"},
        {"KV_FAHRZEUG_NR", "INTEGER", 0, 0, "Fahrzeugnummer"},
        {"KV_MOLK_NR", "INTEGER", 0, 0, "Molkereinummer"},
        {"KV_IEMPF_NR", "INTEGER", 0, 0, "Nummer Infoempfänger"},
        {"KV_LIEF_NR", "INTEGER", 0, 0, "Lieferantennummer"},
        {"KV_PLZ", "VARCHAR", 8, 0, "Postleitzahl"},
        {"KV_ORT", "VARCHAR", 50, 0, "Ort"},
        {"KV_ADRESSE", "VARCHAR", 50, 0, "Adresse ohne Anrede u. PLZ"},
        {"KV_TELEFON", "VARCHAR", 20, 0, "Telefon/Fax"},
        {"KV_EMAIL", "VARCHAR", 50, 0, "eMail-Adresse"},
        {"KV_KURZNAME", "VARCHAR", 30, 0, "Kurzname"},
        {"KV_EUNR", "VARCHAR", 15, 0, "Registriernummer"},
        {"KV_MLPNR", "VARCHAR", 8, 0, "MLP-Nummer"},
        {"KV_TSKNR", "VARCHAR", 10, 0, "TSK-Nummer"},
        {"KV_NAME", "VARCHAR", 30, 0, "Name"},
        {"KV_AARTEN", "BIGINT", 0, 0, "Analysearten"},
        {"KV_BARCODE", "VARCHAR", 8, 0, "Barcode"},
        {"KV_BARCODE10", "VARCHAR", 10, 0, "Barcode 10-stellig"},
        {"KV_MMENGE", "NUMERIC", 8, 1, "Milchmenge"},
        {"KV_FW", "NUMERIC", 4, 2, "Femdwasser"},
        {"KV_TEMP", "NUMERIC", 4, 1, "Temperatur"},
        {"KV_AWERT", "NUMERIC", 9, 4, "Analysewert (Fett, Eiw., Lakt. ..)"},
        {"KV_SCHLUESSEL", "SMALLINT", 0, 0, "Schlüssel"},
        {"KV_SCHLUESSEL_NAME", "VARCHAR", 10, 0, "Schlüsselname"},
        {"KV_SCHLUESSEL_TXT", "VARCHAR", 100, 0, "Schlüsselbeschreibung"},
        {"KV_KNUMMER", "VARCHAR", 15, 0, "Kundennummer"},
        {"KV_FETT", "NUMERIC", 4, 2, "Fett"},
        {"KV_EIW", "NUMERIC", 4, 2, "Eiweiß"},
        {"KV_LAKT", "NUMERIC", 4, 2, "Laktose"},
        {"KV_FFT", "NUMERIC", 4, 2, "fettfreie Trockenmasse"},
        {"KV_KEIME", "INTEGER", 0, 0, "Keimzahl"},
        {"KV_ZELLEN", "INTEGER", 0, 0, "Zellzahl"},
        {"KV_GPKT", "NUMERIC", 5, 3, "Gefrierpunkt"},
        {"KV_HARN", "INTEGER", 0, 0, "Harnstoff"},
        {"KV_SKLASSEN_BEZ", "VARCHAR", 30, 0, "S-Klassen Bezeichnung"},
        {"KV_PROZ", "NUMERIC", 5, 2, "Prozent"},
        {"KV_MAA", "NUMERIC", 3, 2, "mittlerer absoluter Abstand des Einzelwertes"},
        {"KV_LISTEN_REPORT", "BLOB(BINAIRY)", 1024, 0, "Listenreport"},
        {"KV_LISTEN_NAME", "VARCHAR", 10, 0, "Listenname"},
        {"KV_LISTEN_TXT", "VARCHAR", 100, 0, "Listenbeschreibung"},
        {"KV_VERSANDNAME", "VARCHAR", 22, 0, "Name bei Briefversand (ohne ID)"},
        {"KV_ARTNR", "VARCHAR", 10, 0, "Artikelnummer für Briefversand"},
        {"KV_ART_NAME", "VARCHAR", 20, 0, "Artikelname"},
        {"KV_ART_PREIS", "NUMERIC", 4, 2, "Artikelpreis"},
        {"KV_MWST", "NUMERIC", 4, 1, "MwSt-Satz"},
        {"KV_FIELD_NAME", "VARCHAR", 31, 0, "Tabellenfeldname"},
        {"KV_EINSTFARBE_NAME", "VARCHAR", 60, 0, "Bezeichnung Einstellung Farbe"},
        {"KV_MAILBOXFACH", "VARCHAR", 15, 0, "Mailboxfach vom Lieferanten"},
        {"KV_HINWEIS_TXT", "VARCHAR", 30, 0, "Listendruck Hinweis bei leerer Liste"},
        {"KV_DNAME", "VARCHAR", 30, 0, "Dateiname"},
    };
    // KV_ID serves dairies, recipients and suppliers together, as its description says; drawing
    // from one sequence keeps their IDs apart, which matters because dairies and recipients share
    // the ID of their address. Keys and lists have two generators each: the _STD one counts from
    // 0, the other from 1000000, so the two ranges stay separate until the lower one has used up a
    // million numbers.
    static const GeneratorRow generators[] = {
        {"KV_ID", -1, "Gen. für ID -> KV_MOLKEREI, KV_INFOEMPF u. KV_LIEFERANT"},
        {"KV_UERGEBNIS", -1, "Generator für KV_UERGEBNIS"},
        {"KV_BEWERTUNG", -1, "Generator für KV_BEWERTUNG"},
        {"KV_BARCODE", -1, "Generator für KV_BARCODE"},
        {"KV_LIEF_SPERRE", -1, "Generator für KV_LIEF_SPERRE"},
        {"KV_JOB", -1, "Generator für KV_JOB"},
        {"KV_GEMEINDESCHL", -1, "Generator für KV_GEMEINDESCHL"},
        {"KV_LIEF_FPROBE", -1, "Generator für KV_LIEF_FPROBE"},
        {"KV_TOUR", -1, "Generator für KV_TOUR"},
        {"KV_BEW_PROBE", -1, "Generator für KV_BEW_PROBE"},
        {"KV_SCHLUESSEL", 1000000, "Generator für KV_SCHLUESSEL"},
        {"KV_SCHLUESSEL_STD", 0, "Generator für KV_SCHLUESSEL"},
        {"KV_TWAGEN", -1, "Generator für KV_TWAGEN"},
        {"KV_BATCHLAB", -1, "Generator für KV_BATCHLAB"},
        {"KV_UERG_AWERTE", -1, "Generator für KV_UERG_AWERTE"},
        {"KV_PROBE_AWERTE", -1, "Generator für KV_PROBE_AWERTE"},
        {"KV_PROBE", -1, "Generator für KV_PROBE"},
        {"KV_LIEF_MOLK", -1, "Generator für KV_LIEF_MOLK"},
        {"KV_MOLK_SKL", -1, "Generator für KV_MOLK_SKLASSE"},
        {"KV_MOLK_SKL_ART", -1, "Generator für KV_MOLK_SKL_ART"},
        {"KV_BLAND_MW", -1, "Generator für KV_MW_BERECHN"},
        {"KV_WEB", -1, "Generator für KV_WEB"},
        {"KV_BLAND", -1, "Generator für KV_BLAND"},
        {"KV_PGRENZE", -1, "Generator für KV_PGRENZEN"},
        {"KV_PGRENZE_ART", -1, "Generator für KV_PGRENZE_ART"},
        {"KV_BATCHPROBE", -1, "Generator für KV_BATCHPROBE"},
        {"KV_PUEBERN", -1, "Generator für KV_PUEBERN"},
        {"KV_PUEBERN_ART", -1, "Generator für KV_PUEBERN_ART"},
        {"KV_POST_ADR", -1, "Generator für KV_POST_ADR"},
        {"KV_LISTE", -1, "Generator für KV_LISTE"},
        {"KV_DRUCKJOB", -1, "Generator für KV_DRUCKJOB"},
        {"KV_VERARBJOB", -1, "Generator für KV_VERARBJOB"},
        {"KV_LISTENCONT", 1000000, "Generator für KV_LISTEN"},
        {"KV_LISTENCONT_STD", 0, "Generator für KV_LISTEN (Standard)"},
        {"KV_NUTZER_PRGLST", -1, "Generator für KV_NUTZER_PRGLST"},
        {"KV_BRIEFVERSAND", -1, "Generator für KV_WBRIEFE"},
        {"KV_BLAND_LSPERRE", -1, "Generator für KV_BLAND_LSPERRE"},
        {"KV_MOLK_WBRIEFE", -1, "Generator für KV_MOLK_WBRIEFE"},
        {"KV_MOLK_IBRIEFE", -1, "Generator für KV_MOLK_IBRIEFE"},
        {"KV_BRIEF_VERSAND", -1, "Generator für KV_BRIEF_VERSAND"},
        {"KV_ARTIKEL", -1, "Generator für KV_ARTIKEL"},
        {"KV_TAB_EINST", -1, "Generator für KV_TAB_EINST"},
        {"KV_LISTE_SDRUCK", -1, "Generator für KV_LISTE_SDRUCK"},
        {"KV_LISTE_ART", -1, "Generator für KV_LISTE_ART"},
    };
    for (const DomainRow &r : domains) {
        // Add returns a reference to the new item, and the lines below fill it in place within
        // def.
        TDomainItem &d = def.Domain.Add(QString::fromLatin1(r.name));
        d.SetDataType(QString::fromLatin1(r.type));
        d.SetSize(r.size);
        d.SetDecimal(r.decimals);
        // Descriptions contain umlauts, which take two bytes in UTF-8; read as Latin-1 each would
        // turn into two wrong characters. The names are plain ASCII, for which Latin-1 gives the
        // same result.
        d.Description = QString::fromUtf8(r.description);
    }
    for (const GeneratorRow &r : generators) {
        TGeneratorItem &g = def.Generator.Add(QString::fromLatin1(r.name));
        // Zero is a real start value and has to pass this test: with a comparison for greater than
        // 0, the two _STD generators would lose their explicit start. A row with -1 leaves Start
        // as Add created it.
        if (r.start >= 0)
            g.Start = r.start;
        g.Description = QString::fromUtf8(r.description);
    }

    // Each pair holds the name and the message text. The name is what PSQL raises, as the trigger
    // TXT_DOPPELT of KV_SCHLUESSEL does with the first one, so both places have to agree.
    static const char *const exceptions[][2] = {
        {"KV_ERROR_SCHLUESSEL", "Zeichen schon vorhanden"},
        {"KV_ERROR_SPERRE_TOUR", "Tour wird schon bearbeitet"},
        {"KV_ERROR_SPERRE_LABDATEI", "Labordatei wird schon bearbeitet"},
        {"KV_ERROR_NUTZER_ADMIN_DEL", "Nutzer kann nicht gelöscht werden."},
    };
    // The loop variable is a reference to an array of two pointers, so e[0] is the name and e[1]
    // the message.
    for (const auto &e : exceptions)
        def.Exceptions.Add(QString::fromLatin1(e[0])).Text = QString::fromUtf8(e[1]);

    // PSQL functions rather than UDFs: the server refuses UDF libraries, as they run code in it
    struct FunctionRow {
        // The body is a single PSQL statement with its own semicolon; begin and end are added
        // around it when the item is filled.
        const char *name, *entryPoint, *result, *body;
    };
    // Both functions take two integers, which the bodies address as A1 and A2. KV_AND keeps the
    // bits set in both: 6 and 3 give 2. KV_MOD gives the remainder of a division: 17 and 5 give 2,
    // returned as a double because of its result domain.
    static const FunctionRow functions[] = {
        {"KV_AND", "IB_UDF_bin_and", "KV_INT32", "  return bin_and(A1, A2);"},
        {"KV_MOD", "IB_UDF_mod", "KV_DOUBLE", "  return mod(A1, A2);"},
    };
    for (const FunctionRow &r : functions) {
        TExternalItem &f = def.ExternalFunction.Add(QString::fromLatin1(r.name));
        f.DLL = QStringLiteral("ib_udf");
        f.SetEntryPoint(QString::fromLatin1(r.entryPoint));
        // Parameters are numbered from 1, and both are 32-bit integers. A value from a BIGINT
        // domain such as KV_AARTEN fits only while it stays within that range.
        f.SetParameter(1, QStringLiteral("KV_INT32"));
        f.SetParameter(2, QStringLiteral("KV_INT32"));
        f.SetResultParameter(QString::fromLatin1(r.result));
        f.ParameterType = TibParameterType::BY_VALUE;
        // Makes three lines of source, for KV_AND: begin, the return statement, end.
        f.Body = QStringList{QStringLiteral("begin"), QString::fromLatin1(r.body), QStringLiteral("end")};
    }

    // The trigger belongs to the database and not to a table, so it is added to def itself.
    TDBTriggerItem &ende = def.DBTrigger.Add(QStringLiteral("KV_ENDE"));
    ende.Description = QStringLiteral("beim verlassen Sperren aufheben");
    // Runs when a connection ends, so a client that leaves without releasing its locks does not
    // keep others out of the rows.
    ende.TriggerTyp = TibDBTriggerTYP::ttDisconnect;
    // SPERRE holds the number of the connection that has the row locked, and comparing it with
    // CURRENT_CONNECTION frees only the locks of the one that is ending. If connection 41 ends,
    // rows with 41 become null and rows with 42 stay locked. The tables are listed by hand:
    // another table with such a lock column needs its own update here.
    ende.Text = QStringList{QStringLiteral("begin"),
                            QStringLiteral("  update KV_TOUR set SPERRE = null where SPERRE = CURRENT_CONNECTION;"),
                            QStringLiteral("  update KV_BATCHLAB set SPERRE = null where SPERRE = CURRENT_CONNECTION;"),
                            QStringLiteral("end")};
}
