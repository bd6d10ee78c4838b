#pragma once
// The product database the web benchmarks serve: the initial data and one dairy (7001, number
// 4701); a benchmark adds its own rows (memberships, web users) in the seed's transaction, then
// points the server's setup at it.
#include "database/product/kvInitialData.h"
#include "foundation/hvs_hash.h"
#include "httpserver/kvHTTPServerTools.h"
#include "tests/database/product_db.h"

#include <QVariantList>
#include <memory>

namespace kvbench {

class WebDb {
public:
    explicit WebDb(const QString &name)
        : mode_(qgetenv("KV_BENCH_SERVER") == "1" ? kvtest::FbMode::Server : kvtest::FbMode::Embedded), fb_(mode_),
          path_(fb_.siblingPath(name)), p_(fb_, path_)
    {
        p_.open();
        kvInitialData::CreateInitialData(p_.tr);
        p_.tr.commitIfActive();
        seed_ = std::make_unique<kv::fb::Transaction>(p_.db, "test", "seed");
        exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(?,?,0)", {7001, QStringLiteral("Molkerei")});
        exec("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(?,?,1,0)", {7001, 4701});
    }

    void exec(const QString &sql, const QVariantList &values)
    {
        kv::fb::Statement st(p_.db, *seed_, sql);
        for (int i = 0; i < values.size(); ++i)
            st.param(i).setValue(values[i]);
        st.execute();
    }
    // A web user of the dairy, with the password "geheim1".
    void addWebUser(int id, const QString &name)
    {
        exec("insert into KV_WEB(ID,ADRESSE,NAME,PASSWORT) values(?,7001,?,?)", {id, name, hvs_hash::HashString("geheim1")});
    }
    kv::fb::Database &db() { return p_.db; }
    kv::fb::Transaction &seed() { return *seed_; }
    kvtest::FbDatabase &fb() { return fb_; }
    kvtest::FbMode mode() const { return mode_; }
    const QString &path() const { return path_; }

    // Commits the seed and names the database and its account in the server's setup.
    void commitInto(TSetupRec &setup)
    {
        seed_->commit();
        setup.dbServer = fb_.serverPrefix();
        setup.dbName = path_;
        kv::fb::Database account;
        fb_.configure(account);
        setup.dbUser = account.userName();
        setup.dbPassword = account.password();
    }

private:
    kvtest::FbMode mode_;
    kvtest::FbDatabase fb_;
    QString path_;
    kvtest::ProductDb p_;
    std::unique_ptr<kv::fb::Transaction> seed_;
};

} // namespace kvbench
