#pragma once
// A fresh seeded product database per test, on the embedded engine and on the server, with
// helpers that make dairies, memberships and regions as the program's procedures do.
#include "database/product_db.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"

#include <QDate>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace addrtest {

using kvtest::FbMode;

class AddressDb : public ::testing::TestWithParam<FbMode> {
protected:
    void SetUp() override
    {
        if (GetParam() == FbMode::Server) {
            KV_REQUIRE_SERVER_OR_SKIP();
        }
        fb_ = std::make_unique<kvtest::FbDatabase>(GetParam());
        const QString path = kvtest::freshProductDatabase(*fb_, QStringLiteral("addresses"));
        p_ = std::make_unique<kvtest::ProductDb>(*fb_, path);
        ASSERT_EQ(p_->open(), iboNone);
        p_->tr.commitIfActive();
    }
    void TearDown() override
    {
        p_.reset();
        fb_.reset();
    }

public:
    kvtest::ProductDb &p() { return *p_; }
    kv::fb::Database &db() { return p_->db; }
    void exec(const QString &sql) { p_->exec(sql); }
    QVariant scalar(const QString &sql) { return p_->scalar(sql); }
    int count(const QString &sql) { return p_->count(sql); }

    // The dairy of the number (created active).
    int dairy(int number)
    {
        kv::fb::Transaction t(db(), "test", "t");
        kv::fb::Statement q(db(), t, QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(:N, 1, 0)"));
        q.param(QStringLiteral("N")).setInteger(number);
        const int id = q.scalar().toInt();
        q.close();
        t.commit();
        return id;
    }
    // A membership of a new supplier in the dairy, registered on the date.
    int member(int dairyId, int number, int active = 1, const QDate &registered = QDate(2016, 3, 15))
    {
        kv::fb::Transaction t(db(), "test", "t");
        kv::fb::Statement q(db(), t, QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(:M, null, :N, :A, null, 0)"));
        q.param(QStringLiteral("M")).setInteger(dairyId);
        q.param(QStringLiteral("N")).setInteger(number);
        q.param(QStringLiteral("A")).setInteger(active);
        const int id = q.scalar().toInt();
        q.close();
        kv::fb::Statement u(db(), t, QStringLiteral("update KV_LIEF_MOLK set ANMELDUNG=:D where ID=:ID"));
        u.param(QStringLiteral("D")).setDate(registered);
        u.param(QStringLiteral("ID")).setInteger(id);
        u.execute();
        // the date is part of making the membership, not a change of it: its history starts empty
        kv::fb::Statement h(db(), t, QStringLiteral("delete from H$KV_LIEF_MOLK where ID=:ID"));
        h.param(QStringLiteral("ID")).setInteger(id);
        h.execute();
        t.commit();
        return id;
    }
    int supplierOf(int membership)
    {
        return scalar(QStringLiteral("select LIEFERANT from KV_LIEF_MOLK where ID=%1").arg(membership)).toInt();
    }
    // A country with a district and two counties (one without district); countries hang under owner 0
    // as the municipality import writes them.
    void regions()
    {
        exec(QStringLiteral("insert into KV_GEMEINDESCHL(ID, OWNER, SCHLUESSEL, TYP, NAME) values (9001, 0, 5, 1, 'Nordrhein')"));
        exec(QStringLiteral("insert into KV_GEMEINDESCHL(ID, OWNER, SCHLUESSEL, TYP, NAME) values (9002, 9001, 3, 2, 'Köln')"));
        exec(QStringLiteral("insert into KV_GEMEINDESCHL(ID, OWNER, SCHLUESSEL, TYP, NAME) values (9003, 9002, 15, 3, 'Düren')"));
        exec(QStringLiteral("insert into KV_GEMEINDESCHL(ID, OWNER, SCHLUESSEL, TYP, NAME) values (9004, 0, 6, 1, 'Hessen')"));
        exec(QStringLiteral("insert into KV_GEMEINDESCHL(ID, OWNER, SCHLUESSEL, TYP, NAME) values (9005, 9004, 11, 3, 'Fulda')"));
    }

private:
    std::unique_ptr<kvtest::FbDatabase> fb_;
    std::unique_ptr<kvtest::ProductDb> p_;
};

// The grid of the window bound to the source.
inline kvui::TkvGrid *gridOf(QWidget *window, TDataSource *source)
{
    for (kvui::TkvGrid *g : window->findChildren<kvui::TkvGrid *>())
        if (g->DataSource() == source)
            return g;
    return nullptr;
}

// The rows a grid of the window shows (the grid by the name it was built with).
inline TDataSet &rowsOf(QWidget *window, const char *grid)
{
    return *kvguitest::ChildNamed<kvui::TkvGrid>(window, grid)->DataSource()->DataSet();
}

// The rows the window's field editor of the field shows.
inline TDataSet &rowsOfField(QWidget *window, const QString &field)
{
    for (QWidget *w : window->findChildren<QWidget *>())
        if (auto *edit = dynamic_cast<kvui::TkvDataAware *>(w); edit && edit->DataField() == field && edit->DataSource())
            return *edit->DataSource()->DataSet();
    throw std::runtime_error("the window shows no editor of " + field.toStdString());
}

} // namespace addrtest
