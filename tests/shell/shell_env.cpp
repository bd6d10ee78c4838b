/*
 * Moves the home and XDG folders into a temporary folder and saves window pictures on request. A
 * static initialiser triggers the move, and home() goes through the same function.
 */
#include "shell_env.h"

#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>

namespace {
// before main(): the settings file's path is fixed at its first use
QTemporaryDir *homeDir()
{
    // The static local runs the setup once, whichever caller comes first, even one from another
    // source file's static initialiser.
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir;
        qputenv("HOME", d->path().toUtf8());
        qputenv("XDG_DATA_HOME", (d->path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (d->path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", (d->path() + QStringLiteral("/run")).toUtf8());
        QDir().mkpath(d->path() + QStringLiteral("/run"));
        // The runtime folder is expected to be open to its owner only.
        QFile::setPermissions(d->path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                     QFileDevice::ExeOwner);
        return d;
    }();
    return dir;
}
const bool kHomeReady = homeDir() != nullptr;
} // namespace

namespace shelltest {

QString home()
{
    return homeDir()->path();
}

QSize shot(QWidget *w, const QString &name)
{
    const QPixmap pic = w->grab();
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        pic.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    return pic.size();
}

} // namespace shelltest
