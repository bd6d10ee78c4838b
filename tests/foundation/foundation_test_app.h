#pragma once
// Starting this test executable again as a helper process (see foundation_test_app.cpp).
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "support/kv_test.h"

namespace kvtest {

// A prepared, not yet started helper process running the given mode of `program` (default: this
// executable) with the extra environment variables.
inline void prepareHelper(QProcess &process, const QString &mode,
                          const QList<QPair<QString, QString>> &env = {}, const QString &program = {})
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("KV_TEST_HELPER"), mode);
    for (const auto &kv : env)
        e.insert(kv.first, kv.second);
    process.setProcessEnvironment(e);
    process.setProgram(program.isEmpty() ? QCoreApplication::applicationFilePath() : program);
}

} // namespace kvtest
