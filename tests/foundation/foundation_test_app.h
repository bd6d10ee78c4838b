#pragma once
// Starting this test executable again as a helper process (see foundation_test_app.cpp).
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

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

// Sets environment variables for the life of the object and puts the old values back.
class EnvGuard {
public:
    EnvGuard(const QList<QPair<const char *, QString>> &values)
    {
        for (const auto &v : values) {
            saved_.append({v.first, qgetenv(v.first), qEnvironmentVariableIsSet(v.first)});
            if (v.second.isNull())
                qunsetenv(v.first);
            else
                qputenv(v.first, v.second.toLocal8Bit());
        }
    }
    ~EnvGuard()
    {
        for (const auto &s : saved_) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved_;
};

} // namespace kvtest
