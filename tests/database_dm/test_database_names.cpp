// The forms of a database name and what each part of the program makes of them: the server and
// path the services API gets for the safety backup, and the file the embedded engine opens here.
#include "database/dm/kvBackup.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_name.h"

#include <gtest/gtest.h>

namespace {

TEST(DatabaseNames, OneReadingOfEveryForm)
{
    const struct {
        const char *name;
        const char *server;
        const char *path;
        const char *localFile;
    } cases[] = {
        {"/srv/kv/Korvanel.fdb", "", "/srv/kv/Korvanel.fdb", "/srv/kv/Korvanel.fdb"},
        {"db1:/srv/kv/Korvanel.fdb", "db1", "/srv/kv/Korvanel.fdb", ""},
        {"db1/3051:/srv/kv/Korvanel.fdb", "db1/3051", "/srv/kv/Korvanel.fdb", ""},
        {"127.0.0.1:/srv/kv/Korvanel.fdb", "127.0.0.1", "/srv/kv/Korvanel.fdb", ""},
        // this machine, but through its server
        {"localhost:/srv/kv/Korvanel.fdb", "localhost", "/srv/kv/Korvanel.fdb", ""},
        // a Windows server's path keeps its drive letter
        {"db1:D:\\data\\x.fdb", "db1", "D:\\data\\x.fdb", ""},
        {"db1/3051:D:\\data\\x.fdb", "db1/3051", "D:\\data\\x.fdb", ""},
        // without a server a drive letter is a host, as the client library here reads it
        {"C:\\data\\x.fdb", "C", "\\data\\x.fdb", ""},
        {"[::1]:/srv/kv/Korvanel.fdb", "[::1]", "/srv/kv/Korvanel.fdb", ""},
        {"[fe80::1]/3051:/srv/kv/Korvanel.fdb", "[fe80::1]/3051", "/srv/kv/Korvanel.fdb", ""},
        {"inet://db1//srv/kv/Korvanel.fdb", "db1", "/srv/kv/Korvanel.fdb", ""},
        {"inet://db1:3051//srv/kv/Korvanel.fdb", "db1/3051", "/srv/kv/Korvanel.fdb", ""},
        {"INET4://db1/korvanel", "db1", "korvanel", ""},
        {"inet6://[::1]:3051/korvanel", "[::1]/3051", "korvanel", ""},
        {"inet:///srv/kv/Korvanel.fdb", "localhost", "/srv/kv/Korvanel.fdb", ""},
        // an alias or a relative name is the embedded engine's, but no file known here
        {"korvanel", "", "korvanel", ""},
        {"daten/Korvanel.fdb", "", "daten/Korvanel.fdb", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const kv::fb::DatabaseName n = kv::fb::splitDatabaseName(name);
        EXPECT_EQ(n.server, QString::fromLatin1(c.server));
        EXPECT_EQ(n.path, QString::fromLatin1(c.path));
        EXPECT_EQ(n.localFile(), QString::fromLatin1(c.localFile));
        // the safety backup asks the same server for the same path
        kv::fb::Database db;
        db.setDBName(name);
        EXPECT_EQ(kvBackup::ServiceTargetOf(db).server, QString::fromLatin1(c.server));
        EXPECT_EQ(kvBackup::ServerPathOf(db), QString::fromLatin1(c.path));
    }
}

} // namespace
