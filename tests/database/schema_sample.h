/*
 * Fills the caller's definition in one pass: domains, generator, exception and functions first,
 * then tables with their triggers, keys and indexes, and last procedures, view, database trigger,
 * users and start SQL. Items refer to each other by name strings alone, so a renamed domain, table
 * or field must be changed at each place that spells it. The version argument only widens or adds,
 * so what version 1 describes is still there in version 2.
 */
#pragma once
// A small schema that uses every kind of item the definition knows; version 2 adds a field, a
// table and an index, and widens a domain, as a later program would.
#include "database/schema/hvsIBDef.h"

namespace kvtest {

inline void fillSampleSchema(THvsIBDef &def, int version = 1)
{
    // Returns the item itself, so that a caller can set more on the same line, as KV_KZ does with
    // its check.
    auto domain = [&](const char *name, const char *type, int size = 0, int dec = 0) -> TDomainItem & {
        TDomainItem &d = def.Domain.Add(QString::fromLatin1(name));
        d.SetDataType(QString::fromLatin1(type));
        d.SetSize(size);
        d.SetDecimal(dec);
        return d;
    };
    domain("KV_ID", "INTEGER");
    domain("KV_NAME", "VARCHAR", 40);
    // widened by version 2; Firebird refuses to widen a column inside a unique constraint, so
    // only a plain column uses it
    domain("KV_TEXT", "VARCHAR", version == 1 ? 40 : 60);
    domain("KV_WERT", "NUMERIC", 9, 4);
    domain("KV_MEMO", "BLOB(TEXT)", 80);
    domain("KV_DATUM", "DATE");
    domain("KV_ZEIT", "TIMESTAMP");
    // A null passes an SQL check, so J or N is only enforced fully where the column is not null
    // too, as AKTIV is.
    domain("KV_KZ", "CHAR", 1).Check = QStringLiteral("VALUE IN ('J','N')");
    domain("KV_GUID", "guid");

    def.SetDefaultGeneratorStart(1000);
    // Has its own start, 5, beside the default of 1000.
    def.Generator.Add(QStringLiteral("KV_NUMMER")).Start = 5;

    def.Exceptions.Add(QStringLiteral("KV_ERROR_TEST")).Text = QStringLiteral("Zeichen schon vorhanden");

    TExternalItem &ext = def.ExternalFunction.Add(QStringLiteral("KV_EXT"));
    ext.DLL = QStringLiteral("kv_udf");
    // Parameters count from 1. One domain is spelled in lower case, the other in upper case, and
    // the result is a plain type.
    ext.SetParameter(1, QStringLiteral("kv_id"));
    ext.SetParameter(2, QStringLiteral("KV_NAME"));
    ext.SetResultParameter(QStringLiteral("integer"));
    ext.ParameterType = TibParameterType::BY_VALUE;
    // the same item with a body is a PSQL function
    TExternalItem &fn = def.ExternalFunction.Add(QStringLiteral("KV_PLUS"));
    fn.SetParameter(1, QStringLiteral("KV_ID"));
    fn.SetParameter(2, QStringLiteral("integer"));
    fn.SetResultParameter(QStringLiteral("KV_ID"));
    // The parameters have no names of their own; the body calls them A1 and A2 by position, so
    // KV_PLUS(2, 3) gives 5.
    fn.Body = QStringList{QStringLiteral("begin"), QStringLiteral("  return A1 + A2;"), QStringLiteral("end")};

    auto field = [](TTableItem &t, const char *name, const char *domain) -> TFieldItem & {
        TFieldItem &f = t.Fields.Add(QString::fromLatin1(name));
        f.SetDomainName(QString::fromLatin1(domain));
        return f;
    };

    TTableItem &kunde = def.Table.Add(QStringLiteral("KV_KUNDE"));
    // The BI trigger calls gen_id(KV_KUNDE, 1), so a generator with the table's name has to exist.
    kunde.SetGenerator(true);
    field(kunde, "ID", "KV_ID").SetPrimaryIndex(true);
    field(kunde, "NAME", "KV_NAME").Unique = true;
    field(kunde, "WERT", "KV_WERT").Default = QStringLiteral("0");
    field(kunde, "AKTIV", "KV_KZ").notNull = true;
    field(kunde, "MEMO", "KV_MEMO");
    field(kunde, "GEAENDERT", "KV_ZEIT").History = THistoryMode::hmNone;
    // No domain: the type follows from the expression. A WERT of 1.5 reads as 3.
    field(kunde, "DOPPELT", "").ComputedBy = QStringList{QStringLiteral("(WERT * 2)")};
    if (version >= 2)
        field(kunde, "ORT", "KV_NAME");
    kunde.History = true;
    kunde.HistoryProcName = QStringLiteral("KVP_HIST_KUNDE");
    // Find needs the field to be there already, so this stays below the line that adds NAME.
    kunde.Fields.Find(QStringLiteral("NAME"))->SetIndexField(true);
    TTriggerItem &bi = kunde.Triggers.Add(QStringLiteral("BI"));
    bi.Actions = ibtaInsert | ibtaUpdate;
    // $(...) is not PSQL; it has to be replaced before Firebird sees the text.
    bi.Text = QStringList{QStringLiteral("begin"), QStringLiteral("  if (new.ID is null) then new.ID = gen_id(KV_KUNDE, 1);"),
                          QStringLiteral("  if ($(new.NAME=old.NAME)) then new.WERT = 0;"), QStringLiteral("end")};
    TTriggerItem &au = kunde.Triggers.Add(QStringLiteral("AU"));
    au.SetTyp(QStringLiteral("AfterUpdate"));
    // Adds delete to the actions already held, so it must follow SetTyp.
    au.Actions |= ibtaDelete;
    // Starts with a declaration, not with begin: a trigger's text is everything behind its AS.
    au.Text = QStringList{QStringLiteral("declare variable w integer;"), QStringLiteral("begin"), QStringLiteral("  w = 1;"),
                          QStringLiteral("  $(Null^w)"), QStringLiteral("  $(Unbekannt)"), QStringLiteral("end")};

    TTableItem &posten = def.Table.Add(QStringLiteral("KV_POSTEN"));
    field(posten, "ID", "KV_ID").SetPrimaryIndex(true);
    field(posten, "KUNDE", "KV_ID").SetForeignKeyField(true);
    field(posten, "ERSATZ", "KV_ID");
    field(posten, "VORGAENGER", "KV_ID");
    field(posten, "BETRAG", "KV_WERT");
    field(posten, "DATUM", "KV_DATUM");
    field(posten, "SCHLUESSEL", "KV_GUID");
    field(posten, "BEMERKUNG", "KV_TEXT");
    // Sets the ID alone; the null references pass the foreign keys. The second entry is blank and
    // holds no statement.
    posten.CreateSQL = QStringList{QStringLiteral("INSERT INTO KV_POSTEN (ID) VALUES (-1);"), QStringLiteral("  ")};
    // No Add made this key: it stems from SetForeignKeyField on the field KUNDE, which must
    // therefore come first.
    TForeignKeyItem *fk = posten.ForeignKeys.Find(QStringLiteral("KUNDE"));
    fk->ReferenceTable = QStringLiteral("KV_KUNDE");
    fk->ReferenceField = QStringLiteral("ID");
    fk->On_Delete = TibForeignKeyAction::ibfkaCascade;
    // With KUNDE, three delete rules point at KV_KUNDE. Deleting customer 5 deletes the rows whose
    // KUNDE is 5, empties ERSATZ where it is 5, and is refused while another row has VORGAENGER 5.
    struct Rule {
        const char *name, *field;
        TibForeignKeyAction del;
    } rules[] = {{"ERSATZ", "ERSATZ", TibForeignKeyAction::ibfkaSet_Null},
                 {"VORG", "VORGAENGER", TibForeignKeyAction::ibfkaNo_Action}};
    for (const Rule &r : rules) {
        TForeignKeyItem &k = posten.ForeignKeys.Add(QString::fromLatin1(r.name));
        k.Field = QString::fromLatin1(r.field);
        k.ReferenceTable = QStringLiteral("KV_KUNDE");
        k.ReferenceField = QStringLiteral("ID");
        k.On_Delete = r.del;
    }
    posten.ForeignKeys.Add(QStringLiteral("HALB")).Field = QStringLiteral("KUNDE"); // incomplete: writes nothing
    TIndexItem &ix = posten.Indexes.Add(QStringLiteral("KUNDE_DATUM"));
    ix.FieldNames = QStringLiteral("KUNDE;DATUM");
    ix.Descending = true;
    if (version >= 2) {
        // Firebird accepts several nulls in a unique index, so rows without a SCHLUESSEL don't
        // hinder its creation.
        TIndexItem &u = posten.Indexes.Add(QStringLiteral("SCHLUESSEL"));
        u.FieldNames = QStringLiteral("SCHLUESSEL");
        u.Unique = true;
    }

    TTableItem &temp = def.Table.Add(QStringLiteral("KV_TEMP_LISTE"));
    temp.Typ = TTableTyp::ttGlobalTemporyTableConnection;
    field(temp, "ID", "KV_ID").SetPrimaryIndex(true);
    field(temp, "NAME", "KV_NAME");
    TTableItem &tempTr = def.Table.Add(QStringLiteral("KV_TEMP_TR"));
    tempTr.Typ = TTableTyp::ttGlobalTemporyTableTransaction;
    field(tempTr, "ID", "KV_ID");

    if (version >= 2) {
        TTableItem &neu = def.Table.Add(QStringLiteral("KV_NEU"));
        field(neu, "ID", "KV_ID").SetPrimaryIndex(true);
    }

    // Names the procedure added next, which returns a single row with JOB 7; the suspend makes it
    // selectable.
    def.SetJobProcedure(QStringLiteral("KVP_HIST_JOB"));
    def.StoredProcedure.Add(QStringLiteral("KVP_HIST_JOB")).Text =
        QStringList{QStringLiteral("returns (JOB integer)"), QStringLiteral("as"), QStringLiteral("begin"),
                    QStringLiteral("  JOB = 7;"), QStringLiteral("  suspend;"), QStringLiteral("end")};
    def.StoredProcedure.Add(QStringLiteral("KVP_LEER")); // no text: not created
    // The sum counts a null as -1: A null and B 4 at that point give C = 3.
    def.StoredProcedure.Add(QStringLiteral("KVP_SETZE")).Text =
        QStringList{QStringLiteral("(A integer, B integer)"), QStringLiteral("returns (C integer)"), QStringLiteral("as"),
                    QStringLiteral("begin"), QStringLiteral("  $(IfNull^A,B)"), QStringLiteral("  C = coalesce(A, -1) + coalesce(B, -1);"),
                    QStringLiteral("end")};

    def.View.Add(QStringLiteral("KV_V_KUNDE")).Text =
        QStringList{QStringLiteral("(ID, NAME)"), QStringLiteral("as select ID, NAME from KV_KUNDE")};

    TDBTriggerItem &dt = def.DBTrigger.Add(QStringLiteral("ENDE"));
    dt.TriggerTyp = TibDBTriggerTYP::ttDisconnect;
    dt.Text = QStringList{QStringLiteral("begin"), QStringLiteral("  delete from KV_TEMP_LISTE;"), QStringLiteral("end")};

    def.User.Add(QStringLiteral("PUBLIC"));
    TUserItem &ro = def.User.Add(QStringLiteral("KV_LESER"));
    ro.ReadOnly = true;
    // Uses the reference taken when KV_TEMP_LISTE was added, so it must stay valid while further
    // tables are added.
    temp.NoReadOnly = true;

    // WERT keeps its value in the statement, but it is a real update and fires the table's update
    // triggers.
    def.InitSql = QStringList{QStringLiteral("UPDATE KV_KUNDE SET WERT = WERT;"), QStringLiteral(" ")};
}

} // namespace kvtest
