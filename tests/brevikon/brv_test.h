#pragma once
// Brevikon's tests: a program folder of their own with a defaults file, and the instances of the
// Firebird server of the test run.
#include "apps/brevikon/brv_mainModel.h"
#include "support/kv_test.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace brvtest {

// The group of the test process, as the laboratory's group while the object lives.
QString ownGroup();

// The folder Brevikon works in, for one test, as the administrator's: the laboratory's file
// beside the program, readable by the test's own group. Restores the program's own folder and
// scope afterwards.
class ProgramFolder {
public:
    explicit ProgramFolder(brv_main::TScope scope = brv_main::TScope::Laboratory) : group_("KV_LAB_GROUP", ownGroup())
    {
        brv_main::SetProgramFolder(dir.path());
        brv_main::SetScope(scope);
    }
    ~ProgramFolder()
    {
        brv_main::SetProgramFolder(QString());
        brv_main::ResetScope();
    }
    QString file(const QString &name) const { return dir.file(name); }
    QString path() const { return dir.path() + QLatin1Char('/'); }
    void writeDat(const QByteArray &xml) const { write(QStringLiteral("Brevikon.dat"), xml); }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString &name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    kvtest::TempDir dir;

private:
    kvtest::EnvGuard group_;
};

// Sets an environment variable for one scope.
using EnvVar = kvtest::EnvGuard;

// A Firebird instance folder whose firebird.conf names the port; registered as "name" through
// KV_FB_INSTANCES while the object lives.
class Instances {
public:
    // pairs of instance name and port
    explicit Instances(std::initializer_list<std::pair<QString, int>> list)
    {
        QStringList entries;
        for (const auto &[name, port] : list) {
            const QString folder = dir.file(name);
            QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("/firebird.conf"));
            if (f.open(QIODevice::WriteOnly))
                f.write("#RemoteServicePort = 3050\nRemoteServicePort=" + QByteArray::number(port) + "\n");
            entries << name + QLatin1Char('=') + folder;
        }
        env_ = std::make_unique<EnvVar>("KV_FB_INSTANCES", entries.join(QLatin1Char(';')));
    }

private:
    kvtest::TempDir dir;
    std::unique_ptr<EnvVar> env_;
};

// A stand-in for ufw, first on PATH while it lives: each call's arguments as one line (joined by
// "|") in calls.log; "allow" and "delete" keep one rule line for "status".
class FakeUfw {
public:
    FakeUfw();
    QString program() const { return dir.file(QStringLiteral("ufw")); }
    QStringList calls() const;
    kvtest::TempDir dir;

private:
    std::unique_ptr<EnvVar> path_;
};

// A port on 127.0.0.1 on which nothing listens (taken and freed again).
int closedPort();

} // namespace brvtest
