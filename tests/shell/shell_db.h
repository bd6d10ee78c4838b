#pragma once
// A fresh product database on the embedded engine, opened through the shell's data module.
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "shell/kvShellDBFirebird.h"
#include "support/kv_test.h"

#include <memory>

namespace shelltest {

struct ShellDb {
    kvtest::TempDir dir;
    QString config = dir.file(QStringLiteral("Korvanel.ibconf"));
    std::unique_ptr<TkvShellDBFirebird> db;
    TibDBOpenResult opened = iboNone;

    ShellDb();
    ~ShellDb();
    // A new data module on the same database (a new session, as after a restart).
    void reopen();
    void exec(const QString &sql);
    QVariant scalar(const QString &sql);
};

} // namespace shelltest
