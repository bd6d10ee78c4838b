#pragma once
// Test databases: a fresh Firebird database per test, with the embedded engine in a temporary
// folder or on the server on 127.0.0.1 (in KV_FB_DATA_DIR), dropped afterwards.
#include "kv_test.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_services.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace kvtest {

enum class FbMode { Embedded, Server };

// Name of a test parameter for INSTANTIATE_TEST_SUITE_P.
std::string fbModeName(const ::testing::TestParamInfo<FbMode> &info);

class FbDatabase {
public:
    // Creates the database (page size 4096, default character set UNICODE_FSS) and connects.
    explicit FbDatabase(FbMode mode);
    // Closes and drops it.
    ~FbDatabase();
    FbDatabase(const FbDatabase &) = delete;
    FbDatabase &operator=(const FbDatabase &) = delete;

    FbMode mode() const { return mode_; }
    // The connected database of the test.
    kv::fb::Database &db() { return *db_; }
    // The name to connect with ("host/port:path" on the server, a file path embedded).
    QString connectName() const { return connectName(path_); }
    // The file as the engine sees it.
    QString path() const { return path_; }
    // Another database file beside this one (not created), for restores and the like; it is
    // dropped or deleted with this object when it exists then.
    QString siblingPath(const QString &name);
    QString connectName(const QString &path) const;
    // Copies name, user and password into another attachment (not connected).
    void configure(kv::fb::Database &other) const { configure(other, path_); }
    void configure(kv::fb::Database &other, const QString &path) const;
    kv::fb::ServiceTarget serviceTarget() const;
    // "127.0.0.1/3050" on the server, empty embedded.
    QString serverPrefix() const;

private:
    FbMode mode_;
    std::optional<TempDir> tmp_;
    QString path_;
    QStringList siblings_;
    std::unique_ptr<kv::fb::Database> db_;
};

// Damages the indexes of a table in a database file nobody has open: their b-tree pages are
// marked as another table's. The rows stay readable; Firebird's validation counts index page
// errors. The number of pages marked.
int damageIndexPages(const QString &file, const QString &table);

// Fixture of suites that run against both engines: instantiate with KV_FB_INSTANTIATE(Suite);
// the "Server" instance skips (or fails under KV_REQUIRE_SERVER=1) when no server listens.
class FbTest : public ::testing::TestWithParam<FbMode> {
protected:
    void SetUp() override;
    void TearDown() override;
    kv::fb::Database &db() { return fb_->db(); }
    FbDatabase &fb() { return *fb_; }
    std::unique_ptr<FbDatabase> fb_;
};

} // namespace kvtest

#define KV_FB_INSTANTIATE(Suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(Embedded, Suite, ::testing::Values(::kvtest::FbMode::Embedded), ::kvtest::fbModeName); \
    INSTANTIATE_TEST_SUITE_P(Server, Suite, ::testing::Values(::kvtest::FbMode::Server), ::kvtest::fbModeName)
