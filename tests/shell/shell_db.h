#pragma once
// A fresh product database on the embedded engine, opened through the central data module as the
// program opens it: connection file, whole schema, message boxes on screen.
#include "database/dm/dm_DB.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "support/kv_test.h"

#include <memory>

namespace shelltest {

struct ShellDb {
    kvtest::TempDir dir;
    QString config = dir.file(QStringLiteral("Korvanel.ibconf"));
    std::unique_ptr<TdmDB> db;
    TibDBOpenResult opened = iboNone;
    QStringList messages; // of the last open

    ShellDb();
    ~ShellDb();
    // A new data module on the same database (a new session, as after a restart).
    void reopen();
    void exec(const QString &sql);
    QVariant scalar(const QString &sql);
};

} // namespace shelltest
