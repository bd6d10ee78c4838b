/*
 * Gives a test its own Firebird database, as a file in a temporary folder for the embedded engine
 * or in the server's data folder. The constructor picks a path, configure() turns it into
 * connection settings, and the destructor drops the database and then clears up the paths
 * siblingPath() handed out. FbTest ties that lifetime to one test, while damageIndexPages() edits
 * a closed database file directly.
 */
#include "fb_database.h"

#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"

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
        // siblingPath() has just recorded the main path; left in the list, it would be opened and
        // dropped a second time in the destructor.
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
            // A test may have disconnected the database, and dropping needs a connection.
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
        // The server's files are dropped through a connection, not deleted by path as embedded
        // ones are.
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
    // Embedded names repeat for the same argument; server names carry 12 random hex digits, so
    // runs sharing the data folder don't collide.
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

int damageIndexPages(const QString &file, const QString &table)
{
    int relation = -1;
    {
        // This block ends the connection before the raw file is read and rewritten below.
        kv::fb::Database d;
        d.setDBName(file);
        d.setUserName(serverUser());
        d.open();
        kv::fb::Transaction t(d, "test", "t");
        kv::fb::Statement st(d, t, QStringLiteral("select RDB$RELATION_ID from RDB$RELATIONS where RDB$RELATION_NAME = :N"));
        st.param(QStringLiteral("N")).setString(table);
        relation = st.scalar().toInt();
        t.commit();
        d.close();
    }
    QFile f(file);
    if (relation <= 0 || !f.open(QIODevice::ReadWrite))
        return 0;
    QByteArray bytes = f.readAll();
    // the header page gives the page size; a b-tree page has type 7 and its table at byte 28
    const int pageSize = quint8(bytes[16]) | (quint8(bytes[17]) << 8);
    int marked = 0;
    // Steps through whole pages only; a shorter remainder at the end is left alone.
    for (qsizetype at = 0; pageSize > 0 && at + pageSize <= bytes.size(); at += pageSize) {
        const int owner = quint8(bytes[at + 28]) | (quint8(bytes[at + 29]) << 8);
        if (bytes[at] != 7 || owner != relation)
            continue;
        // Stores the next relation id, low byte first: 255 becomes 256, written as 0x00 then 0x01.
        bytes[at + 28] = char((relation + 1) & 0xff);
        bytes[at + 29] = char(((relation + 1) >> 8) & 0xff);
        ++marked;
    }
    f.seek(0);
    f.write(bytes);
    return marked;
}

void FbTest::SetUp()
{
    if (GetParam() == FbMode::Server) {
        KV_REQUIRE_SERVER_OR_SKIP();
    }
    fb_ = std::make_unique<FbDatabase>(GetParam());
}

// Also runs after a skip in SetUp(), when fb_ is still null and reset() does nothing.
void FbTest::TearDown() { fb_.reset(); }

} // namespace kvtest
