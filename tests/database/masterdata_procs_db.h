#pragma once
// One product database per suite and engine for the procedure tests of master data, a copy of the
// seeded template, dropped after the suite; each test works in transactions of its own and uses
// its own keys.
#include "product_db.h"

#include <QDate>
#include <QVariant>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace kvtest {

using ProcRow = std::map<QString, QVariant>;
using Rows = std::vector<ProcRow>;

class MasterDataProcTest : public ::testing::TestWithParam<FbMode> {
protected:
    struct Shared {
        std::unique_ptr<FbDatabase> fb;
        std::unique_ptr<ProductDb> p;
    };
    static Shared &shared(FbMode m)
    {
        static Shared s[2];
        return s[m == FbMode::Server ? 1 : 0];
    }
    void SetUp() override
    {
        if (GetParam() == FbMode::Server) {
            KV_REQUIRE_SERVER_OR_SKIP();
        }
        Shared &s = shared(GetParam());
        if (!s.p) {
            // kept only once it is complete, so that a failed creation is retried, not reused
            auto fb = std::make_unique<FbDatabase>(GetParam());
            auto p = std::make_unique<ProductDb>(*fb, freshProductDatabase(*fb, QStringLiteral("masterdata")));
            ASSERT_EQ(p->open(), iboNone);
            s.fb = std::move(fb);
            s.p = std::move(p);
        }
        tr_ = std::make_unique<kv::fb::Transaction>(db(), "test", "tr");
    }
    void TearDown() override { tr_.reset(); }
    static void TearDownTestSuite()
    {
        for (FbMode m : {FbMode::Embedded, FbMode::Server}) {
            shared(m).p.reset();
            shared(m).fb.reset();
        }
    }
    ProductDb &p() { return *shared(GetParam()).p; }
    kv::fb::Database &db() { return p().db; }
    // The test's own transaction, rolled back at its end unless committed.
    kv::fb::Transaction &tr() { return *tr_; }

public:
    // All rows of a statement; "?" parameters take the values in order.
    static Rows query(kv::fb::Transaction &t, const QString &sql, const QVariantList &params = {})
    {
        kv::fb::Statement st(t.database(), t, sql);
        for (int i = 0; i < params.size(); ++i)
            st.param(i).setValue(params[i]);
        st.execute();
        Rows rows;
        if (st.kind() == kv::fb::StatementKind::Select) {
            while (st.next()) {
                ProcRow r;
                for (int c = 0; c < st.columnCount(); ++c)
                    r[st.column(c).name] = st.field(c).value();
                rows.push_back(std::move(r));
            }
        }
        return rows;
    }

protected:
    Rows rows(const char *sql, const QVariantList &params = {}) { return query(tr(), QString::fromUtf8(sql), params); }
    // The only row; a failure when there is not exactly one.
    ProcRow one(const char *sql, const QVariantList &params = {})
    {
        Rows r = rows(sql, params);
        EXPECT_EQ(r.size(), 1u) << sql;
        return r.empty() ? ProcRow{} : r.front();
    }
    QVariant value(const char *sql, const QVariantList &params = {})
    {
        Rows r = rows(sql, params);
        return r.empty() || r.front().empty() ? QVariant() : r.front().begin()->second;
    }
    void exec(const char *sql, const QVariantList &params = {}) { rows(sql, params); }
    int count(const char *sql, const QVariantList &params = {}) { return value(sql, params).toInt(); }

    // An address with a master row: a dairy (KV_MOLKEREI) or an information recipient.
    void addDairy(int id, int number, const char *kurz = "Molkerei")
    {
        exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(?,?,0)", {id, QString::fromUtf8(kurz)});
        exec("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(?,?,1,0)", {id, number});
    }
    // A supplier with one membership; returns nothing, the ids are the caller's.
    void addSupplier(int supplier, int membership, int dairy, int number, const QDate &from, int aktiv = 1)
    {
        exec("insert into KV_ADRESSE(ID,KURZ,JOB) values(?,'Hof',0)", {supplier});
        exec("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,JOB) values(?,?,?,0)", {supplier, dairy, from});
        addMembership(membership, supplier, dairy, number, from, aktiv);
    }
    void addMembership(int membership, int supplier, int dairy, int number, const QDate &from, int aktiv = 1)
    {
        exec("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(?,?,?,?,?,?,0)",
             {membership, dairy, supplier, number, from, aktiv});
    }

    std::unique_ptr<kv::fb::Transaction> tr_;
};

} // namespace kvtest
