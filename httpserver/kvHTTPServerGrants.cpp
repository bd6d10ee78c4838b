/*
 * Derives the GRANT statements a database user needs, from two fixed name lists and from the
 * procedure and trigger texts of the schema. Script checks the user name, calls Grants and renders
 * each entry as one line of SQL. Grants fills a schema definition, collects its object names in
 * upper case and scans each text it reaches with usesOf, whose findings grantUses turns into
 * entries. Procedures named in a procedure's text are queued in turn, so the fixed list needs only
 * the direct calls.
 */
#include "httpserver/kvHTTPServerGrants.h"

#include "database/product/kvSchema.h"
#include "database/schema/hvsIBDef.h"
#include "platform/core/kv_error.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <map>
#include <set>

namespace kvHTTPServerGrants {

// Each name becomes a SELECT grant to the user as it stands, without a lookup in the schema.
const QStringList &ReadTables()
{
    static const QStringList tables{
        // the query API
        "KV_WEB", "KV_LABOR", "KV_ADRESSE", "KV_GEMEINDESCHL", "KV_LIEF_MOLK", "KV_UERGEBNIS", "KV_BEWERTUNG",
        "KV_MOLKEREI", "KV_INFOEMPF",
        // the ADIS download
        "KV_BEW_PROBE", "KV_BLAND", "KV_BLAND_MW", "KV_LIEFERANT", "KV_UERG_AWERTE",
        // the schema check
        "HVS$UPDATE"};
    return tables;
}

// Entries must be in upper case and exist in the schema: Grants looks them up among upper-cased
// names and raises for one it does not find.
const QStringList &CalledProcedures()
{
    static const QStringList procedures{
        // the query API
        "KVP_WEB_ANMELDUNG", "KVP_ID_LIEFERANTEN", "KVP_FIND_ID_LIEFERANTEN", "KVP_I_LIEFERANT", "KVP_I_BEWERTUNG",
        "KVP_I_BEWERTUNG_MW", "KVP_I_UERGEBNIS",
        // the ADIS download
        "KVP_I_ADRESSE", "KVP_I_LIEFERANT_AKTIV", "KVP_I_VERARB_PROBEN", "KVP_I_PROBEN_VERARB_ZR", "KVP_I_PROBE_KOPF",
        "KVP_I_UERGEBNIS_KORR", "KVP_I_ABRECHN_BRIEF_VERSAND"};
    return procedures;
}

namespace {

// What one PSQL text does to the objects of the schema.
struct Uses {
    // A table that has an entry holds at least SELECT. The ordered containers keep the script's
    // order the same from run to run.
    std::map<QString, std::set<QString>> tables; // table -> SELECT, INSERT, UPDATE, DELETE
    std::set<QString> procedures, functions, sequences, exceptions;
};

Uses usesOf(const QStringList &text, const QSet<QString> &tables, const QSet<QString> &procedures,
            const QSet<QString> &functions, const QSet<QString> &sequences, const QSet<QString> &exceptions)
{
    // Comments and string literals name nothing.
    QString code = text.join(QLatin1Char('\n')).toUpper();
    // The leftmost match wins, so "--" inside a literal belongs to the literal, and a doubled
    // quote does not end it. The line comment stops at the newline put in by the join above.
    static const QRegularExpression noise(QStringLiteral("/\\*.*?\\*/|--[^\\n]*|'(?:[^']|'')*'"),
                                          QRegularExpression::DotMatchesEverythingOption);
    code.replace(noise, QStringLiteral(" "));
    Uses uses;
    // The verb is captured only directly before a name. "UPDATE OR INSERT INTO KV_X" gives that
    // whole verb with KV_X, while "UPDATE SET" in a MERGE branch gives the name SET, which counts
    // only if the schema has an object called that.
    static const QRegularExpression word(QStringLiteral("(\\bINSERT\\s+INTO\\s+|\\bUPDATE\\s+(?:OR\\s+INSERT\\s+INTO\\s+)?|"
                                                        "\\bDELETE\\s+FROM\\s+|\\bMERGE\\s+INTO\\s+)?"
                                                        "\\b([A-Z_][A-Z0-9_$]*)\\b"));
    for (auto it = word.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(2);
        const QString verb = m.captured(1).simplified();
        if (tables.contains(name)) {
            auto &rights = uses.tables[name];
            // Every mention gives SELECT, also as the target of a change: "DELETE FROM KV_X"
            // yields DELETE and SELECT.
            rights.insert(QStringLiteral("SELECT"));
            if (verb.startsWith(QLatin1String("INSERT")) || verb.startsWith(QLatin1String("MERGE")))
                rights.insert(QStringLiteral("INSERT"));
            if (verb.startsWith(QLatin1String("UPDATE")) || verb.startsWith(QLatin1String("MERGE")))
                rights.insert(QStringLiteral("UPDATE"));
            // The UPDATE half was added by the prefix test above; this adds the other half.
            if (verb == QLatin1String("UPDATE OR INSERT INTO"))
                rights.insert(QStringLiteral("INSERT"));
            if (verb.startsWith(QLatin1String("DELETE")))
                rights.insert(QStringLiteral("DELETE"));
        } else if (procedures.contains(name)) {
            uses.procedures.insert(name);
        } else if (functions.contains(name)) {
            uses.functions.insert(name);
        } else if (sequences.contains(name)) {
            uses.sequences.insert(name);
        } else if (exceptions.contains(name)) {
            uses.exceptions.insert(name);
        }
    }
    return uses;
}

// Appends one entry per object; empty uses append nothing. The kind says whether the grantee is a
// procedure or a trigger.
void grantUses(QList<Grant> &out, const Uses &uses, const QString &kind, const QString &to)
{
    for (const auto &[table, rights] : uses.tables)
        out << Grant{QStringList(rights.begin(), rights.end()), QString(), table, kind, to};
    for (const QString &f : uses.functions)
        out << Grant{{QStringLiteral("EXECUTE")}, QStringLiteral("FUNCTION"), f, kind, to};
    for (const QString &p : uses.procedures)
        out << Grant{{QStringLiteral("EXECUTE")}, QStringLiteral("PROCEDURE"), p, kind, to};
    for (const QString &s : uses.sequences)
        out << Grant{{QStringLiteral("USAGE")}, QStringLiteral("SEQUENCE"), s, kind, to};
    for (const QString &e : uses.exceptions)
        out << Grant{{QStringLiteral("USAGE")}, QStringLiteral("EXCEPTION"), e, kind, to};
}

} // namespace

// An INSERT and SELECT right on KV_ADRESSE for the procedure KVP_I_ADRESSE becomes "GRANT INSERT,
// SELECT ON KV_ADRESSE TO PROCEDURE KVP_I_ADRESSE;".
QString Grant::Statement() const
{
    const QString on = ObjectKind.isEmpty() ? Object : ObjectKind + QLatin1Char(' ') + Object;
    const QString to = GranteeKind.isEmpty() ? Grantee : GranteeKind + QLatin1Char(' ') + Grantee;
    return QStringLiteral("GRANT %1 ON %2 TO %3;").arg(Rights.join(QStringLiteral(", ")), on, to);
}

QStringList Script(const QString &User)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    // The name goes into the SQL text unquoted, so it is checked before any line is built; an
    // empty name raises too.
    if (!plain.match(User).hasMatch())
        throw kv::Exception(QStringLiteral("%1 ist kein gültiger Benutzername").arg(User));
    QStringList out;
    out << QStringLiteral("-- Rechte des Datenbankbenutzers %1 von kvHTTPServer").arg(User.toUpper());
    for (const Grant &grant : Grants(User))
        out << grant.Statement();
    out << QStringLiteral("COMMIT;");
    return out;
}

QList<Grant> Grants(const QString &User)
{
    const QString user = User.toUpper();
    THvsIBDef def;
    kvSchema::Fill(def);
    QSet<QString> tables, procedures, functions, sequences, exceptions;
    // The pointers belong to def, which therefore has to outlive the walk below.
    QHash<QString, const TProcedureItem *> procedureItems;
    for (int i = 0; i < def.Table.Count(); ++i) {
        tables.insert(def.Table[i]->Name().toUpper());
        // the history table the schema derives for it
        if (def.Table[i]->History)
            tables.insert(QStringLiteral("H$") + def.Table[i]->Name().toUpper());
    }
    for (int i = 0; i < def.View.Count(); ++i)
        tables.insert(def.View[i]->Name().toUpper());
    tables.insert(QStringLiteral("HVS$UPDATE"));
    for (int i = 0; i < def.StoredProcedure.Count(); ++i) {
        procedures.insert(def.StoredProcedure[i]->Name().toUpper());
        procedureItems.insert(def.StoredProcedure[i]->Name().toUpper(), def.StoredProcedure[i]);
    }
    for (int i = 0; i < def.ExternalFunction.Count(); ++i)
        functions.insert(def.ExternalFunction[i]->Name().toUpper());
    for (int i = 0; i < def.Generator.Count(); ++i)
        sequences.insert(def.Generator[i]->Name().toUpper());
    for (int i = 0; i < def.Exceptions.Count(); ++i)
        exceptions.insert(def.Exceptions[i]->Name().toUpper());

    QList<Grant> out;
    for (const QString &table : ReadTables())
        out << Grant{{QStringLiteral("SELECT")}, QString(), table, QString(), user};
    // The only right to change a table that the user gets directly; the trigger loop below is tied
    // to this table name.
    out << Grant{{QStringLiteral("UPDATE (PASSWORT)")}, QString(), QStringLiteral("KV_WEB"), QString(), user};
    for (const QString &procedure : CalledProcedures())
        out << Grant{{QStringLiteral("EXECUTE")}, QStringLiteral("PROCEDURE"), procedure, QString(), user};

    // The procedures run with rights of their own: followed through every procedure they call.
    QStringList pending = CalledProcedures();
    // Ends the walk when procedures call each other: if A calls B and B calls A, the second A is
    // skipped. It also keeps a procedure with several callers from being granted twice.
    QSet<QString> done;
    while (!pending.isEmpty()) {
        const QString name = pending.takeFirst();
        if (done.contains(name))
            continue;
        done.insert(name);
        const TProcedureItem *item = procedureItems.value(name);
        // Only a name from the fixed list can fail here, since names found in texts come from the
        // set filled together with this hash.
        if (!item)
            throw kv::Exception(QStringLiteral("Die Prozedur %1 fehlt im Schema").arg(name));
        const Uses uses = usesOf(item->Text, tables, procedures, functions, sequences, exceptions);
        Uses others = uses;
        others.procedures.erase(name); // a procedure that calls itself needs no grant for it
        grantUses(out, others, QStringLiteral("PROCEDURE"), name);
        for (const QString &called : uses.procedures)
            if (called != name)
                pending << called;
    }
    // The triggers of what the user changes run with rights of their own, too.
    for (int i = 0; i < def.Table.Count(); ++i) {
        // A further table the user may change directly would have to be let through here as well.
        if (def.Table[i]->Name().toUpper() != QLatin1String("KV_WEB"))
            continue;
        for (int k = 0; k < def.Table[i]->Triggers.Count(); ++k) {
            const TTriggerItem *trigger = def.Table[i]->Triggers[k];
            grantUses(out, usesOf(trigger->Text, tables, procedures, functions, sequences, exceptions),
                      QStringLiteral("TRIGGER"), trigger->GetSQLName().toUpper());
        }
    }
    // So do the database's own triggers of every connection.
    for (int i = 0; i < def.DBTrigger.Count(); ++i)
        grantUses(out, usesOf(def.DBTrigger[i]->Text, tables, procedures, functions, sequences, exceptions),
                  QStringLiteral("TRIGGER"), def.DBTrigger[i]->GetSQLName().toUpper());
    return out;
}

} // namespace kvHTTPServerGrants
