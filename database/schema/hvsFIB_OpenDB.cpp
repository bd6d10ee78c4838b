/*
 * Creates a database file over a private connection set up from another database object, and
 * writes one script row to HVS$UPDATE through a connection and transaction that the caller
 * supplies.
 */
#include "database/schema/hvsFIB_OpenDB.h"

#include "platform/fb/kv_fb_statement.h"

#include <QScopeGuard>

namespace fb = kv::fb;

TdmTest::TdmTest() : trTest(dbTest, QStringLiteral("dmTest"), QStringLiteral("trTest")) { dbTest.setSqlDialect(3); }

TdmTest::~TdmTest() = default;

void TdmTest::CreateDatabase(const fb::Database &like, int pageSize, const QString &charset)
{
    dbTest.setDBName(like.dbName());
    dbTest.setLibraryName(like.libraryName());
    dbTest.setUserName(like.userName());
    dbTest.setPassword(like.password());
    dbTest.setRoleName(like.roleName());
    dbTest.createDatabase(pageSize, charset);
    // The guard closes the connection on leaving the method, also when the commit below throws.
    const auto closeHelper = qScopeGuard([this] { dbTest.close(); });
    trTest.commitIfActive();
}

void TdmTest::PostUpdateRow(fb::Database &db, fb::Transaction &tr, int id, const QDate &date, const QString &sql)
{
    tr.start();
    fb::Statement select(db, tr, QStringLiteral("select * from HVS$UPDATE where ID=:ID"));
    select.param(QStringLiteral("ID")).setInteger(id);
    select.execute();
    // Whether the row exists picks the statement. The key parameter is named OLD_ID in the UPDATE
    // and ID in the INSERT, so the binding below has to follow the same choice.
    const bool exists = select.next();
    select.close();
    fb::Statement post(db, tr,
                       exists ? QStringLiteral("UPDATE HVS$UPDATE SET DATUM = :DATUM, \"SQL\" = :\"SQL\" WHERE ID = :OLD_ID")
                              : QStringLiteral("INSERT INTO HVS$UPDATE(ID, DATUM, \"SQL\") VALUES(:ID, :DATUM, :\"SQL\")"));
    post.param(exists ? QStringLiteral("OLD_ID") : QStringLiteral("ID")).setInteger(id);
    post.param(QStringLiteral("DATUM")).setDate(date);
    post.param(QStringLiteral("SQL")).setString(sql);
    post.execute();
}
