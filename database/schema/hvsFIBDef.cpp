#include "database/schema/hvsFIBDef.h"

#include "database/schema/hvsIBConst.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

using kv::Format;
namespace fb = kv::fb;

namespace {

// Starts the transaction for one piece of work and commits it afterwards when it was not active
// before; a failure rolls such a transaction back.
class Borrowed {
public:
    explicit Borrowed(fb::Transaction &tr) : tr_(tr), wasActive_(tr.active()) { tr_.start(); }
    ~Borrowed()
    {
        if (!wasActive_ && !done_)
            tr_.rollbackIfActive();
    }
    void finish()
    {
        if (!wasActive_)
            tr_.commitIfActive();
        done_ = true;
    }
private:
    fb::Transaction &tr_;
    bool wasActive_;
    bool done_ = false;
};

} // namespace

namespace hvsFIBDef {

void ListCatalog(fb::Transaction *tr, QStringList &names, int kind, bool clear, const QString &table)
{
    if (clear)
        names.clear();
    if (!tr || kind < 0 || kind >= int(hvsIBConst::IBTypenSQL.size()))
        return;
    const auto &row = hvsIBConst::IBTypenSQL[size_t(kind)];
    if (!*row.relation)
        return;
    QString sql = Format(QStringLiteral("select RDB$%s from RDB$%s"),
                         {QString::fromLatin1(row.nameColumn), QString::fromLatin1(row.relation)});
    const QString filter = QString::fromLatin1(row.filter);
    const bool withTable = filter.contains(QLatin1String("%s"));
    if (!filter.isEmpty()) {
        QString f = filter;
        f.replace(QLatin1String("'%s'"), QLatin1String(":TABLE_NAME"));
        sql += QStringLiteral(" where ") + f;
    }
    sql += QStringLiteral(" order by 1");
    Borrowed use(*tr);
    fb::Statement st(tr->database(), *tr, sql);
    if (withTable)
        st.param(QStringLiteral("TABLE_NAME")).setString(table);
    st.execute();
    while (st.next())
        names << st.field(0).asString().trimmed().toUpper();
    st.close();
    use.finish();
}

bool DropIfExists(fb::Transaction &tr, const QString &name, int kind, const QString &table)
{
    if (kind < okProcedure || kind > okTrigger)
        return false;
    Borrowed use(tr);
    QStringList names;
    ListCatalog(&tr, names, kind, true, table);
    QString catalogName = name.toUpper();
    switch (kind) {
    case okIndex: catalogName = Format(QStringLiteral("IDX_%s_%s"), {table, name}).toUpper(); break;
    case okForeignKey: catalogName = Format(QStringLiteral("FK_%s_%s"), {table, name}).toUpper(); break;
    case okTrigger: catalogName = Format(QStringLiteral("%s_%s"), {table, name}).toUpper(); break;
    default: break;
    }
    if (!names.contains(catalogName)) {
        use.finish();
        return false;
    }
    // names from the catalog and the definition only, checked to be plain identifiers
    const QString n = fb::checkedIdentifier(catalogName);
    QString sql;
    switch (kind) {
    case okProcedure: sql = QStringLiteral("drop procedure ") + n; break;
    case okTable: sql = Format(QStringLiteral("drop table %s"), {n}); break;
    case okField: sql = Format(QStringLiteral("alter table %s drop %s"), {fb::checkedIdentifier(table), n}); break;
    case okIndex: sql = Format(QStringLiteral("drop index %s"), {n}); break;
    case okForeignKey:
        sql = Format(QStringLiteral("alter table %s drop constraint %s"), {fb::checkedIdentifier(table), n});
        break;
    default: sql = Format(QStringLiteral("drop trigger %s"), {n}); break;
    }
    tr.database().clearStatementCache();
    fb::executeImmediate(tr, sql);
    use.finish();
    return true;
}

} // namespace hvsFIBDef

bool THvsFIBDef::IsConnected() const { return Database && Database->connected(); }

void THvsFIBDef::Disconnect()
{
    if (Database)
        Database->close();
}

void THvsFIBDef::CheckDatabase()
{
    if (!Transaction)
        throw kv::Exception(QStringLiteral("Keine Transaktion zugewiesen"));
    if (!Database)
        throw kv::Exception(QStringLiteral("Keine Database zugewiesen"));
}

TibDBOpenResult THvsFIBDef::ConnectOrCreate()
{
    try {
        Database->open();
        return iboNone;
    } catch (const fb::Error &e) {
        switch (fb::connectFailure(e)) {
        case fb::ConnectFailure::MissingFile:
            CreateDatabase();
            return iboNewFile;
        case fb::ConnectFailure::Login:
            return iboUserPassword;
        case fb::ConnectFailure::Network:
            return iboConfigError;
        default:
            throw;
        }
    }
}

void THvsFIBDef::CreateDatabase()
{
    // user and password travel in the parameter block, never in statement text
    Database->createDatabase(4096, Charset);
}

bool THvsFIBDef::ReadStoredScript(const QString &text, kv::TDateTime &date, bool &tableExists)
{
    CheckDatabase();
    bool differs = true;
    try {
        fb::Statement st(*Database, *Transaction, QStringLiteral("select ID,DATUM,SQL from HVS$UPDATE where ID=:ID"));
        st.param(QStringLiteral("ID")).setInteger(ProjektID);
        st.execute();
        if (st.next()) {
            date = kv::TDateTime::fromDate(st.field(QStringLiteral("DATUM")).asDate());
            differs = st.field(QStringLiteral("SQL")).asString() != text;
        }
        st.close();
    } catch (const fb::Error &) {
        tableExists = false;
    }
    return differs;
}

bool THvsFIBDef::IsExclusive()
{
    CheckDatabase();
    // the engine's own attachments (garbage collector, cache writer) carry the system flag
    fb::Statement st(*Database, *Transaction,
                     QStringLiteral("SELECT count(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"));
    return st.scalar().toLongLong() == 1;
}

bool THvsFIBDef::IsItemCurrent(const ThvsIBDefItem &item)
{
    const auto *d = dynamic_cast<const TDomainItem *>(&item);
    if (!d)
        return true;
    using namespace hvsIBConst;
    const int ti = d->TypeIndex();
    if (ti != tiInteger && ti != tiNumeric && ti != tiVarchar && ti != tiBigint)
        return true;
    CheckDatabase();
    fb::Statement st(*Database, *Transaction,
                     QStringLiteral("SELECT RDB$FIELD_NAME,RDB$FIELD_LENGTH,RDB$FIELD_SCALE,RDB$FIELD_TYPE,"
                                    "RDB$FIELD_SUB_TYPE,RDB$SEGMENT_LENGTH,RDB$CHARACTER_LENGTH FROM RDB$FIELDS "
                                    "WHERE upper(RDB$FIELD_NAME) = :NAME"));
    st.param(QStringLiteral("NAME")).setString(d->Name().toUpper());
    st.execute();
    bool current = true;
    if (st.next()) {
        const int type = st.field(3).asInteger();
        switch (ti) {
        case tiInteger: current = type != 7; break;
        case tiNumeric: current = -st.field(2).asInteger() >= d->Decimal(); break;
        case tiVarchar: current = type != 37 || st.field(6).asInteger() >= d->Size(); break;
        case tiBigint: current = type != 8; break;
        default: break;
        }
    }
    st.close();
    return current;
}

void THvsFIBDef::ExecuteScript(const QStringList &lines)
{
    CheckDatabase();
    if (lines.isEmpty())
        return;
    try {
        fb::runScript(*Database, *Transaction, lines, OnExecuteStatement);
    } catch (const fb::Error &e) {
        Transaction->rollbackIfActive();
        throw kv::Exception(e.message() + QStringLiteral("\n") + e.statement().left(50));
    }
}

void THvsFIBDef::StoreScript(const QStringList &lines, kv::TDateTime date)
{
    CheckDatabase();
    const QString text = lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
    Transaction->start();
    fb::Statement up(*Database, *Transaction, QStringLiteral("UPDATE HVS$UPDATE SET DATUM = :DATUM, \"SQL\" = :S WHERE ID = :ID"));
    up.param(QStringLiteral("ID")).setInteger(ProjektID);
    up.param(QStringLiteral("DATUM")).setDate(date.date());
    up.param(QStringLiteral("S")).setString(text);
    up.execute();
    if (up.rowsAffected() == 0) {
        fb::Statement ins(*Database, *Transaction,
                          QStringLiteral("INSERT INTO HVS$UPDATE(ID, DATUM, \"SQL\") VALUES(:ID, :DATUM, :S)"));
        ins.param(QStringLiteral("ID")).setInteger(ProjektID);
        ins.param(QStringLiteral("DATUM")).setDate(date.date());
        ins.param(QStringLiteral("S")).setString(text);
        ins.execute();
    }
    Transaction->commit();
}

void THvsFIBDef::ListObjects(int kind, const QString &table, QStringList &names)
{
    CheckDatabase();
    hvsFIBDef::ListCatalog(Transaction, names, kind, true, table);
}

namespace {

// A column's type as DDL writes it, from its RDB$FIELDS row.
QString typeText(int type, int subType, int length, int scale, int precision, int charLength, int segment)
{
    if (scale < 0 && (type == 7 || type == 8 || type == 16))
        return Format(QStringLiteral("%s(%d,%d)"), {subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"),
                                                    precision, -scale});
    switch (type) {
    case 7: return QStringLiteral("SMALLINT");
    case 8: return QStringLiteral("INTEGER");
    case 16: return QStringLiteral("BIGINT");
    case 10: return QStringLiteral("FLOAT");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 35: return QStringLiteral("TIMESTAMP");
    case 14: return Format(QStringLiteral("CHAR(%d)"), {charLength > 0 ? charLength : length});
    case 37: return Format(QStringLiteral("VARCHAR(%d)"), {charLength > 0 ? charLength : length});
    case 23: return QStringLiteral("BOOLEAN");
    case 261:
        return Format(QStringLiteral("BLOB SUB_TYPE %d SEGMENT SIZE %d"), {subType, segment});
    default: return QStringLiteral("UNKNOWN");
    }
}

} // namespace

void THvsFIBDef::ExtractDDL(int kind, const QString &name, QStringList &lines)
{
    CheckDatabase();
    if (kind != okProcedure && kind != okTrigger)
        return;
    if (!Database->connected())
        Database->open();
    Borrowed use(*Transaction);
    QStringList out;
    if (kind == okProcedure) {
        fb::Statement src(*Database, *Transaction,
                          QStringLiteral("select RDB$PROCEDURE_SOURCE from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :N"));
        src.param(QStringLiteral("N")).setString(name.toUpper());
        src.execute();
        if (!src.next()) {
            use.finish();
            throw kv::Exception(QStringLiteral("Procedure nicht gefunden!"));
        }
        const QString body = src.field(0).asString();
        src.close();
        fb::Statement par(*Database, *Transaction,
                          QStringLiteral("select p.RDB$PARAMETER_NAME, p.RDB$PARAMETER_TYPE, p.RDB$FIELD_SOURCE, "
                                         "f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_LENGTH, f.RDB$FIELD_SCALE, "
                                         "f.RDB$FIELD_PRECISION, f.RDB$CHARACTER_LENGTH, f.RDB$SEGMENT_LENGTH "
                                         "from RDB$PROCEDURE_PARAMETERS p join RDB$FIELDS f on f.RDB$FIELD_NAME = p.RDB$FIELD_SOURCE "
                                         "where p.RDB$PROCEDURE_NAME = :N order by p.RDB$PARAMETER_TYPE, p.RDB$PARAMETER_NUMBER"));
        par.param(QStringLiteral("N")).setString(name.toUpper());
        par.execute();
        QStringList in, outp;
        while (par.next()) {
            const QString source = par.field(2).asString().trimmed();
            const QString type = source.startsWith(QLatin1String("RDB$"))
                                     ? typeText(par.field(3).asInteger(), par.field(4).asInteger(), par.field(5).asInteger(),
                                                par.field(6).asInteger(), par.field(7).asInteger(),
                                                par.field(8).asInteger(), par.field(9).asInteger())
                                     : source;
            (par.field(1).asInteger() == 0 ? in : outp) << par.field(0).asString().trimmed() + QLatin1Char(' ') + type;
        }
        par.close();
        auto params = [&](const QStringList &ps) {
            out << QStringLiteral("(");
            for (int i = 0; i < ps.size(); ++i)
                out << ps[i] + (i + 1 < ps.size() ? QStringLiteral(",") : QString());
            out << QStringLiteral(")");
        };
        out << QString() << QStringLiteral("CREATE PROCEDURE ") + name.toUpper();
        if (!in.isEmpty())
            params(in);
        if (!outp.isEmpty()) {
            out << QStringLiteral("RETURNS");
            params(outp);
        }
        out << QStringLiteral("AS") << body.split(QLatin1Char('\n'));
    } else {
        fb::Statement st(*Database, *Transaction,
                         QStringLiteral("select RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
                                        "RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE from RDB$TRIGGERS where RDB$TRIGGER_NAME = :N"));
        st.param(QStringLiteral("N")).setString(name.toUpper());
        st.execute();
        if (!st.next()) {
            use.finish();
            throw kv::Exception(QStringLiteral("Trigger nicht gefunden!"));
        }
        const QString relation = st.field(0).asString().trimmed();
        const int type = st.field(1).asInteger();
        // Firebird packs time and up to three actions: (type + 1) holds the time in bit 0 and
        // each action (1 insert, 2 update, 3 delete) in two bits from bit 1 on
        QStringList acts;
        static const char *words[] = {"", "INSERT", "UPDATE", "DELETE"};
        for (int slot = 1; slot <= 3; ++slot)
            if (const int a = ((type + 1) >> (slot * 2 - 1)) & 3)
                acts << QString::fromLatin1(words[a]);
        QString when = QString::fromLatin1(((type + 1) & 1) ? "AFTER " : "BEFORE ") + acts.join(QLatin1String(" OR "));
        if (type >= 8192 && type <= 8196) {
            static const char *db[] = {"ON CONNECT", "ON DISCONNECT", "ON TRANSACTION START", "ON TRANSACTION COMMIT",
                                       "ON TRANSACTION ROLLBACK"};
            when = QString::fromLatin1(db[type - 8192]);
        }
        out << QStringLiteral("SET TERM ^ ;") << QString() << QStringLiteral("/* Trigger: %1 */").arg(name.toUpper()) << QString()
            << QStringLiteral("CREATE TRIGGER ") + name.toUpper() + (relation.isEmpty() ? QString() : QStringLiteral(" FOR ") + relation)
            << Format(QStringLiteral("%s %s POSITION %d"),
                      {st.field(3).asInteger() ? QStringLiteral("INACTIVE") : QStringLiteral("ACTIVE"), when,
                       st.field(2).asInteger()})
            << st.field(4).asString().split(QLatin1Char('\n')) << QStringLiteral(" ^") << QString()
            << QStringLiteral("COMMIT WORK ^") << QStringLiteral("SET TERM ;^");
        st.close();
    }
    use.finish();
    lines = out;
}
