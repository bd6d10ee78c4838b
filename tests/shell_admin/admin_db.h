/*
 * Gives every test that derives from AdminDb its own product database and short calls to read and
 * fill it. SetUp creates the database for the engine or server named by the test parameter and
 * opens it as p_; db(), exec, scalar and count go through p_, so they work only between SetUp and
 * TearDown. dairy comes before member, which needs the ID that dairy returns. Both commit their
 * own transaction, so windows and transactions started afterwards find the rows.
 */
#pragma once
// A fresh seeded product database per test, on the embedded engine and on the server, with
// dairies and memberships made as the program's procedures make them.
#include "database/product_db.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_gui_test.h"

#include <QDate>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace admintest {

using kvtest::FbMode;

inline void keepShot(QWidget *w, const QString &name)
{
    const QImage img = w->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Answers every message box with the first of the answers it has, and keeps their texts.
struct BoxAnswers {
    QStringList texts;
    QTimer timer;
    explicit BoxAnswers(const QStringList &answers)
    {
        // The timer keeps firing inside the box's own event loop, so a box that blocks the test is
        // still found. kvSeen marks a box already taken, so later ticks neither record its text
        // twice nor answer it again.
        QObject::connect(&timer, &QTimer::timeout, [this, answers] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box->isVisible() && !box->property("kvSeen").toBool()) {
                box->setProperty("kvSeen", true);
                texts << kvguitest::BoxText(box);
                // The click waits until this handler has returned. With the box as context, Qt
                // drops the call if the box is destroyed first.
                QTimer::singleShot(0, box, [box, answers] {
                    for (const QString &a : answers)
                        if (kvguitest::Click(box, a))
                            return;
                });
            }
        });
        timer.start(5);
    }
};

class AdminDb : public ::testing::TestWithParam<FbMode> {
protected:
    void SetUp() override
    {
        if (GetParam() == FbMode::Server) {
            KV_REQUIRE_SERVER_OR_SKIP();
        }
        fb_ = std::make_unique<kvtest::FbDatabase>(GetParam());
        const QString path = kvtest::freshProductDatabase(*fb_, QStringLiteral("admin"));
        p_ = std::make_unique<kvtest::ProductDb>(*fb_, path);
        ASSERT_EQ(p_->open(), iboNone);
        p_->tr.commitIfActive();
    }
    void TearDown() override
    {
        // p_ was built on *fb_, so it has to go first.
        p_.reset();
        fb_.reset();
    }

public:
    kv::fb::Database &db() { return p_->db; }
    void exec(const QString &sql) { p_->exec(sql); }
    QVariant scalar(const QString &sql) { return p_->scalar(sql); }
    int count(const QString &sql) { return p_->count(sql); }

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
    int member(int dairyId, int number, const QDate &registered = QDate(2015, 3, 15))
    {
        kv::fb::Transaction t(db(), "test", "t");
        kv::fb::Statement q(db(), t, QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(:M, null, :N, 1, null, 0)"));
        q.param(QStringLiteral("M")).setInteger(dairyId);
        q.param(QStringLiteral("N")).setInteger(number);
        const int id = q.scalar().toInt();
        q.close();
        // The procedure call above passes no date, so the date is set here, in the same
        // transaction.
        kv::fb::Statement u(db(), t, QStringLiteral("update KV_LIEF_MOLK set ANMELDUNG=:D where ID=:ID"));
        u.param(QStringLiteral("D")).setDate(registered);
        u.param(QStringLiteral("ID")).setInteger(id);
        u.execute();
        t.commit();
        return id;
    }

private:
    std::unique_ptr<kvtest::FbDatabase> fb_;
    std::unique_ptr<kvtest::ProductDb> p_;
};

} // namespace admintest
