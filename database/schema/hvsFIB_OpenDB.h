#pragma once
// The helper module of the schema binding: a connection of its own to create a database file,
// and the statements of the script row in HVS$UPDATE. Created for one operation and freed
// afterwards.
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_transaction.h"

#include <QDate>
#include <QString>

class TdmTest {
public:
    TdmTest();
    ~TdmTest();
    TdmTest(const TdmTest &) = delete;
    TdmTest &operator=(const TdmTest &) = delete;

    kv::fb::Database dbTest;
    kv::fb::Transaction trTest;

    // Creates the database that `like` names, with its client library, user and password (they
    // travel in the parameter block), and closes the helper connection again.
    void CreateDatabase(const kv::fb::Database &like, int pageSize, const QString &charset);

    // The qUpdate dataset: writes the script row of a project on the given connection and
    // transaction (updated when it exists, else inserted); the caller commits.
    static void PostUpdateRow(kv::fb::Database &db, kv::fb::Transaction &tr, int id, const QDate &date,
                              const QString &sql);
};
