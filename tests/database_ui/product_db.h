#pragma once
// A database created from the product schema through the schema engine, on its own attachment.
#include "database/schema/hvsFIBDef.h"
#include "database/product/kvSchema.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "support/fb_database.h"

namespace kvtest {

inline const kv::TDateTime kProductDate = kv::TDateTime::encode(2026, 6, 1);

struct ProductDb {
    kv::fb::Database db;
    kv::fb::Transaction tr{db};
    THvsFIBDef def;
    ProductDb(const FbDatabase &f, const QString &path)
    {
        f.configure(db, path);
        def.Database = &db;
        def.Transaction = &tr;
        kvSchema::Fill(def);
    }
    TibDBOpenResult open() { return def.Open(kProductDate); }
    QVariant scalar(const QString &sql)
    {
        kv::fb::Transaction t(db);
        kv::fb::Statement st(db, t, sql);
        return st.scalar();
    }
    void exec(const QString &sql)
    {
        kv::fb::Transaction t(db);
        kv::fb::Statement st(db, t, sql);
        st.execute();
        t.commit();
    }
    int count(const QString &sql) { return scalar(sql).toInt(); }
};

// The error text of a statement that must fail; empty when it succeeded.
inline QString failure(ProductDb &p, const QString &sql)
{
    try {
        p.exec(sql);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace kvtest
