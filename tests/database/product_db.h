#pragma once
// A database of the product schema, on its own attachment. Creating the schema takes seconds, so
// a test program creates it once per engine into a template, and each test gets a fresh copy.
#include "database/product/kvInitialData.h"
#include "database/product/kvSchema.h"
#include "database/schema/hvsFIBDef.h"
#include "platform/fb/kv_fb_database.h"
#include "platform/fb/kv_fb_services.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "support/fb_database.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kvtest {

inline const kv::TDateTime kProductDate = kv::TDateTime::encode(2026, 6, 1);

struct ProductDb {
    kv::fb::Database db;
    kv::fb::Transaction tr{db, "test", "tr"};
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
        kv::fb::Transaction t(db, "test", "t");
        kv::fb::Statement st(db, t, sql);
        return st.scalar();
    }
    void exec(const QString &sql)
    {
        kv::fb::Transaction t(db, "test", "t");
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

// What a copy of the product database holds besides the schema.
enum class ProductContent { SchemaOnly, Seeded };

namespace detail {

// The templates of one engine. ctest runs every test in a process of its own, so the templates
// outlive the process: kept in a cache folder under a key of the test program's build, created
// once by the first process that needs them (the others wait on its lock), and replaced when the
// program is rebuilt.
class ProductTemplates {
public:
    explicit ProductTemplates(FbMode mode) : holder_(mode) {}

    QString path(ProductContent content)
    {
        QString &p = paths_[content];
        if (p.isEmpty())
            p = cached(content);
        return p;
    }

    // A copy of the template at target (a file that does not exist yet).
    void copyTo(ProductContent content, const QString &target)
    {
        const QString from = path(content);
        if (holder_.mode() == FbMode::Embedded) {
            if (!QFile::copy(from, target))
                throw kv::Exception(QStringLiteral("Vorlage nicht nach %1 kopiert").arg(target));
            return;
        }
        if (copyServerFile(from, target))
            return;
        // the server's folder is not ours to write: the copy goes through the services API
        QByteArray &backup = backups_[content];
        kv::fb::Services services(holder_.serviceTarget());
        if (backup.isEmpty()) {
            QBuffer out(&backup);
            out.open(QIODevice::WriteOnly);
            services.backup(from, out);
        }
        QBuffer in(&backup);
        in.open(QIODevice::ReadOnly);
        services.restore(in, target);
    }

private:
    static QString cacheDir()
    {
        const QString dir = QDir(kvtest::machineTempPath()).filePath(QStringLiteral("kv-product-templates-%1").arg(::getuid()));
        QDir().mkpath(dir);
        return dir;
    }

    // The test program (its path: several build trees share the cache folder) and its build.
    static QString programKey()
    {
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        const QByteArray where = QCryptographicHash::hash(exe.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
        return exe.completeBaseName() + QLatin1Char('_') + QString::fromLatin1(where.toHex().left(10));
    }
    static QString buildKey()
    {
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        return QStringLiteral("%1_%2").arg(exe.size()).arg(exe.lastModified().toMSecsSinceEpoch());
    }

    // The template's database file; a marker beside the lock names it once it is complete.
    QString cached(ProductContent content)
    {
        const bool seeded = content == ProductContent::Seeded;
        const QString kind = QStringLiteral("%1-%2").arg(
            holder_.mode() == FbMode::Server ? QStringLiteral("server") : QStringLiteral("embedded"),
            seeded ? QStringLiteral("seeded") : QStringLiteral("schema"));
        const QString name = QStringLiteral("%1-%2-%3").arg(programKey(), buildKey(), kind);
        const QDir dir(cacheDir());
        QLockFile lock(dir.filePath(name + QStringLiteral(".lock")));
        lock.setStaleLockTime(0); // a crashed creator's lock is detected by its pid
        if (!lock.lock())
            throw kv::Exception(QStringLiteral("Vorlage %1 nicht gesperrt").arg(name));
        QFile marker(dir.filePath(name + QStringLiteral(".ok")));
        if (marker.open(QIODevice::ReadOnly)) {
            const QString path = QString::fromUtf8(marker.readAll());
            // a server folder we cannot read is taken on trust
            if (!path.isEmpty() && (QFile::exists(path) || !QFileInfo(QFileInfo(path).path()).isReadable()))
                return path;
            marker.close();
        }
        // templates of earlier builds of this program
        const QString older = QStringLiteral("%1-*-%2.ok").arg(programKey(), kind);
        for (const QFileInfo &f : dir.entryInfoList({older}, QDir::Files)) {
            if (f.completeBaseName() == name)
                continue;
            QFile m(f.filePath());
            if (m.open(QIODevice::ReadOnly))
                removeFile(QString::fromUtf8(m.readAll()));
            m.remove();
        }
        const QString path = holder_.mode() == FbMode::Embedded
                                 ? dir.filePath(name + QStringLiteral(".fdb"))
                                 : QDir(serverDataDir()).filePath(QStringLiteral("kvtest_template_%1.fdb").arg(name));
        removeFile(path); // half made by a crashed creator
        if (seeded)
            copyTo(ProductContent::SchemaOnly, path);
        {
            ProductDb created(holder_, path);
            if (created.open() != (seeded ? iboNone : iboNewFile))
                throw kv::Exception(QStringLiteral("Vorlage der Produktdatenbank nicht erzeugt"));
            if (seeded)
                kvInitialData::CreateInitialData(created.tr);
            created.tr.commitIfActive();
            created.db.close();
        }
        if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) || marker.write(path.toUtf8()) < 0 || !marker.flush())
            throw kv::Exception(QStringLiteral("Vorlage %1 nicht vermerkt").arg(name));
        return path;
    }

    void removeFile(const QString &path)
    {
        if (path.isEmpty() || !QFile::exists(path))
            return;
        if (QFile::remove(path) || holder_.mode() == FbMode::Embedded)
            return;
        // a server file that is not ours to delete goes through the server
        kv::fb::Database d;
        holder_.configure(d, path);
        try {
            d.open();
            d.dropDatabase();
        } catch (const kv::fb::Error &) {
        }
    }

    bool copyServerFile(const QString &from, const QString &to)
    {
        if (QFile::exists(to))
            throw kv::Exception(QStringLiteral("Die Datei %1 gibt es schon").arg(to));
        struct stat st {};
        if (::stat(QFile::encodeName(from).constData(), &st) != 0 || !QFileInfo(QFileInfo(to).path()).isWritable())
            return false;
        if (!QFile::copy(from, to))
            return false;
        // the server opens it as its own user
        if (::chown(QFile::encodeName(to).constData(), st.st_uid, st.st_gid) != 0 ||
            ::chmod(QFile::encodeName(to).constData(), st.st_mode & 0777) != 0) {
            QFile::remove(to);
            return false;
        }
        return true;
    }

    FbDatabase holder_;
    std::map<ProductContent, QString> paths_;
    std::map<ProductContent, QByteArray> backups_;
};

// Drops the templates after the last test, while the client library is still in use.
class ProductTemplateEnvironment : public ::testing::Environment {
public:
    static std::unique_ptr<ProductTemplates> &of(FbMode mode)
    {
        static std::unique_ptr<ProductTemplates> templates[2];
        return templates[mode == FbMode::Server ? 1 : 0];
    }
    void TearDown() override
    {
        for (FbMode m : {FbMode::Embedded, FbMode::Server})
            of(m).reset();
    }
};

inline const bool productTemplateEnvironmentAdded =
    (::testing::AddGlobalTestEnvironment(new ProductTemplateEnvironment), true);

} // namespace detail

// The path of a fresh product database beside f's: a copy of the program's template, opened by
// the schema as unchanged.
inline QString freshProductDatabase(FbDatabase &f, const QString &name, ProductContent content = ProductContent::Seeded)
{
    auto &templates = detail::ProductTemplateEnvironment::of(f.mode());
    if (!templates)
        templates = std::make_unique<detail::ProductTemplates>(f.mode());
    const QString path = f.siblingPath(name);
    templates->copyTo(content, path);
    return path;
}

} // namespace kvtest
