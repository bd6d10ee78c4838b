#pragma once
// One product database per engine for the window tests, created on first use and dropped after
// the suite; each test uses its own article numbers and key ranges. Settings files go to a
// temporary folder.
#include "database/product_db.h"
#include "platform/ui/kv_gui_test.h"
#include "product_windows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace kvtest {

class WindowsDbTest : public ::testing::TestWithParam<FbMode> {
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
    static void SetUpTestSuite()
    {
        static TempDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void SetUp() override
    {
        if (GetParam() == FbMode::Server) {
            KV_REQUIRE_SERVER_OR_SKIP();
        }
        Shared &s = shared(GetParam());
        if (!s.p) {
            auto fb = std::make_unique<FbDatabase>(GetParam());
            auto p = std::make_unique<ProductDb>(*fb, fb->siblingPath(QStringLiteral("windows")));
            ASSERT_EQ(p->open(), iboNewFile);
            s.fb = std::move(fb);
            s.p = std::move(p);
        }
    }
    static void TearDownTestSuite()
    {
        for (FbMode m : {FbMode::Embedded, FbMode::Server}) {
            shared(m).p.reset();
            shared(m).fb.reset();
        }
    }
public:
    ProductDb &p() { return *shared(GetParam()).p; }
    kv::fb::Database &db() { return p().db; }

    void addArtikel(const QString &nummer, const QString &name, const QString &preis)
    {
        p().exec(QStringLiteral("insert into KV_ARTIKEL (ID, NUMMER, BEZEICHNUNG, PREIS, JOB) values "
                                "(gen_id(KV_ARTIKEL, 1), '%1', '%2', %3, 0)").arg(nummer, name, preis));
    }
    int countArtikel(const QString &nummer)
    {
        return p().count(QStringLiteral("select count(*) from KV_ARTIKEL where NUMMER = '%1'").arg(nummer));
    }
    qint64 idOf(const QString &nummer)
    {
        return p().scalar(QStringLiteral("select ID from KV_ARTIKEL where NUMMER = '%1'").arg(nummer)).toLongLong();
    }
};

// Types text into an editor key by key, as a user does (the old text selected first).
inline void TypeInto(QWidget *editor, const QString &text)
{
    editor->setFocus();
    if (auto *le = qobject_cast<QLineEdit *>(editor))
        le->selectAll();
    if (text.isEmpty()) {
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(editor, &del);
    }
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &release);
    }
}

// Keeps the picture of a window when KV_UI_SHOTS names a folder.
inline void KeepPicture(QWidget *w, const QString &name)
{
    const QImage img = w->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace kvtest
