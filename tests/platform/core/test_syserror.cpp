// The system's English error texts become German sentences: real failed file operations.
#include "platform/core/kv_syserror.h"
#include "support/kv_test.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <gtest/gtest.h>

namespace {

// Each row provokes a real failure, so the texts translated are those the running system delivers.
// The English original is printed when a translation does not match.
TEST(SystemErrors, FailedFileOperationsSayWhyInGerman)
{
    kvtest::TempDir dir;
    const QString plain = dir.file(QStringLiteral("da.txt"));
    {
        // The inner block closes the file, which then serves as a path component that is no
        // folder.
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkpath(QStringLiteral("ordner"));
    struct Case {
        const char *name;
        QString path;
        QIODevice::OpenMode mode;
        QString german;
    } const cases[] = {
        {"missing file", dir.file(QStringLiteral("fehlt.txt")), QIODevice::ReadOnly, QStringLiteral("Datei oder Ordner nicht gefunden")},
        {"missing folder", dir.file(QStringLiteral("fehlt/neu.txt")), QIODevice::WriteOnly, QStringLiteral("Datei oder Ordner nicht gefunden")},
        {"a folder", dir.file(QStringLiteral("ordner")), QIODevice::WriteOnly, QStringLiteral("Das ist ein Ordner, keine Datei")},
        {"through a file", plain + QStringLiteral("/neu.txt"), QIODevice::WriteOnly, QStringLiteral("Ein Teil des Pfades ist kein Ordner")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(c.path);
        // Without a failed open there is no error to translate, so the test stops here if the open
        // succeeds.
        ASSERT_FALSE(f.open(c.mode));
        EXPECT_EQ(kv::FileErrorText(f).toStdString(), c.german.toStdString()) << "system: " << f.errorString().toStdString();
        QSaveFile s(c.path);
        // QSaveFile is opened for writing whatever the row's mode. For the missing file this can
        // succeed, since its folder exists, and the row is then skipped; without a commit no
        // target file appears.
        if (!s.open(QIODevice::WriteOnly)) {
            EXPECT_EQ(kv::FileErrorText(s).toStdString(), c.german.toStdString()) << "system: " << s.errorString().toStdString();
        }
    }
    // a library's prefix stays, the system's part after it is German
    EXPECT_EQ(kv::SystemErrorText(QStringLiteral("Read error: ") + qt_error_string(ENOENT)),
              QStringLiteral("Read error: Datei oder Ordner nicht gefunden"));
    EXPECT_EQ(kv::ErrnoText(ECONNREFUSED), QStringLiteral("Die Verbindung wurde abgelehnt"));
    // A text without a known translation comes back unchanged, so no information is lost.
    EXPECT_EQ(kv::SystemErrorText(QStringLiteral("etwas Unbekanntes")), QStringLiteral("etwas Unbekanntes"));
}

} // namespace
