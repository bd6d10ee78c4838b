#include "fb_database.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace kvtest {

std::string fbModeName(const ::testing::TestParamInfo<FbMode> &info)
{
    return info.param == FbMode::Server ? "Server" : "Embedded";
}

FbDatabase::FbDatabase(FbMode mode) : mode_(mode)
{
    if (mode_ == FbMode::Embedded) {
        tmp_.emplace();
        path_ = tmp_->file(QStringLiteral("test.fdb"));
    } else {
        path_ = siblingPath(QStringLiteral("test"));
        siblings_.clear();
    }
    db_ = std::make_unique<kv::fb::Database>();
    configure(*db_);
    db_->createDatabase(4096, QStringLiteral("UNICODE_FSS"));
}

FbDatabase::~FbDatabase()
{
    auto dropQuietly = [this](kv::fb::Database &d) {
        try {
            if (!d.connected())
                d.open();
            d.dropDatabase();
        } catch (const kv::fb::Error &e) {
            ADD_FAILURE() << "test database not dropped: " << e.message().toStdString();
        }
    };
    dropQuietly(*db_);
    db_.reset();
    for (const QString &p : siblings_) {
        if (mode_ == FbMode::Embedded) {
            QFile::remove(p);
            continue;
        }
        kv::fb::Database d;
        configure(d, p);
        try {
            d.open();
        } catch (const kv::fb::Error &) {
            continue; // never created
        }
        dropQuietly(d);
    }
}

QString FbDatabase::siblingPath(const QString &name)
{
    QString p;
    if (mode_ == FbMode::Embedded)
        p = tmp_->file(name + QStringLiteral(".fdb"));
    else
        p = QDir(serverDataDir()).filePath(QStringLiteral("kvtest_%1_%2.fdb")
                                               .arg(name, QUuid::createUuid().toString(QUuid::Id128).left(12)));
    siblings_ << p;
    return p;
}

QString FbDatabase::serverPrefix() const
{
    if (mode_ == FbMode::Embedded)
        return {};
    return QStringLiteral("%1/%2").arg(serverHost()).arg(serverPort());
}

QString FbDatabase::connectName(const QString &path) const
{
    return mode_ == FbMode::Embedded ? path : serverPrefix() + QLatin1Char(':') + path;
}

void FbDatabase::configure(kv::fb::Database &other, const QString &path) const
{
    other.setDBName(connectName(path));
    other.setUserName(serverUser());
    other.setPassword(mode_ == FbMode::Server ? serverPassword() : QString());
}

kv::fb::ServiceTarget FbDatabase::serviceTarget() const
{
    return {serverPrefix(), serverUser(), mode_ == FbMode::Server ? serverPassword() : QString()};
}

void FbTest::SetUp()
{
    if (GetParam() == FbMode::Server) {
        KV_REQUIRE_SERVER_OR_SKIP();
    }
    fb_ = std::make_unique<FbDatabase>(GetParam());
}

void FbTest::TearDown() { fb_.reset(); }

} // namespace kvtest
