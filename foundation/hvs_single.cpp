/*
 * Keeps a program to one running copy. Loaded() checks the owner and the application name, then
 * tries a lock named by MutexName(): the winner keeps it while the object lives, a loser queues
 * the application's quit. TestOnlyDir has to be set before Loaded(), which computes the name.
 */
#include "foundation/hvs_single.h"

#include "platform/core/kv_folders.h"
#include "platform/core/kv_instance_lock.h"

#include <QCoreApplication>

TSingleInstance::TSingleInstance(QObject *Owner) : QObject(Owner) {}

// Defined here because unique_ptr needs the complete InstanceLock to delete it.
TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::MutexName() const
{
    const QString title = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    if (!testOnlyDir_)
        return QStringLiteral("Halvorsted") + title;
    QString dir = kv::executableFolder();
    // "/opt/kv/" becomes "optkv".
    dir.remove(QLatin1Char('/')).remove(QLatin1Char('\\')).remove(QLatin1Char(':'));
    return QStringLiteral("hvs") + dir + title;
}

void TSingleInstance::Loaded()
{
    if (!parent() || !parent()->isWidgetType())
        throw kv::Exception(QStringLiteral("Owner of TSingleInstance should be Application's main form"));
    // Qt names an application after its executable until it is given a name, so in practice only a
    // missing application object ends here.
    if (!QCoreApplication::instance() || QCoreApplication::applicationName().isEmpty())
        throw kv::Exception(QStringLiteral(
            "Application must have a name. Set it in project.dpr before calling Application.CreateForm"));
    if (lock_)
        return;
    auto lock = std::make_unique<kv::InstanceLock>(MutexName());
    if (lock->tryLock()) {
        lock_ = std::move(lock);
        return;
    }
    terminated_ = true;
    // Queued, because quit() has no effect before the event loop runs.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
