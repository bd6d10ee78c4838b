// Locks of a program that is killed without disconnecting: a child process attaches, locks a tour
// and is killed; the lock must not keep the tour from being taken afterwards.
#include "database/product/kvInitialData.h"
#include "product_db.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <iostream>

using namespace kvtest;

namespace {

// The child: run only when the parent starts it with the environment below.
TEST(LockChild, DISABLED_HoldsATourLockUntilKilled)
{
    const QByteArray db = qgetenv("KV_LOCK_CHILD_DB");
    if (db.isEmpty())
        GTEST_SKIP();
    kv::fb::Database d;
    d.setDBName(QString::fromLocal8Bit(db));
    d.setUserName(QString::fromLocal8Bit(qgetenv("KV_LOCK_CHILD_USER")));
    d.setPassword(QString::fromLocal8Bit(qgetenv("KV_LOCK_CHILD_PASSWORD")));
    d.open();
    kv::fb::Transaction tr(d, "test", "tr");
    kv::fb::Statement st(d, tr, QStringLiteral("execute procedure KVP_TOUR_SPERRE(%1, 1)").arg(qEnvironmentVariableIntValue("KV_LOCK_CHILD_TOUR")));
    st.execute();
    tr.commit();
    kv::fb::Transaction t2(d, "test", "t2");
    kv::fb::Statement id(d, t2, QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
    std::cout << "LOCKED " << id.scalar().toInt() << std::endl;
    t2.commit();
    // stays attached until the parent kills it (or gives up)
    QThread::sleep(120);
}

class KilledLockHolder : public FbTest {};

TEST_P(KilledLockHolder, LockOfAKilledProgramDoesNotBlockTheTour)
{
    const QString path = freshProductDatabase(fb(), QStringLiteral("killed"));
    int tourId = 0;
    {
        ProductDb p(fb(), path);
        ASSERT_EQ(p.open(), iboNone);
        p.exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(2001,'M',0)"));
        p.exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(2001,77,1,'2020-01-01',0)"));
        p.exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(1,'TW',0)"));
        p.exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(5001,1,1,0,2001,0)"));
        tourId = 5001;
    } // embedded: the engine holds the file for one process at a time

    kv::fb::Database settings;
    fb().configure(settings, path);
    QProcess child;
    startTestChild(child, QStringLiteral("LockChild.DISABLED_HoldsATourLockUntilKilled"),
                   childEnvironment({{"KV_LOCK_CHILD_DB", settings.dbName()},
                                     {"KV_LOCK_CHILD_USER", settings.userName()},
                                     {"KV_LOCK_CHILD_PASSWORD", settings.password()},
                                     {"KV_LOCK_CHILD_TOUR", QString::number(tourId)}}));
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    int holder = 0;
    while (child.state() == QProcess::Running && child.waitForReadyRead(60000)) {
        out += child.readAllStandardOutput();
        const qsizetype at = out.indexOf("LOCKED ");
        if (at >= 0 && out.indexOf('\n', at) > at) {
            holder = out.mid(at + 7, out.indexOf('\n', at) - at - 7).trimmed().toInt();
            break;
        }
    }
    ASSERT_GT(holder, 0) << out.toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();

    ProductDb p(fb(), path);
    p.db.open();
    if (GetParam() == FbMode::Server) {
        // the server notices the dropped socket; wait until the attachment is gone
        QElapsedTimer waited;
        waited.start();
        while (p.count(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID=%1").arg(holder)) > 0
               && waited.elapsed() < 60000)
            QThread::msleep(100);
    }
    const QVariant left = p.scalar(QStringLiteral("select SPERRE from KV_TOUR where ID=%1").arg(tourId));
    std::cout << "[ lock after kill ] " << (GetParam() == FbMode::Server ? "server" : "embedded")
              << ": disconnect trigger " << (left.isNull() ? "ran (lock cleared)" : "did not run (lock left behind)")
              << std::endl;
    if (GetParam() == FbMode::Embedded) {
        EXPECT_EQ(left.toInt(), holder);
    } // nothing ran in the killed process
    // either way the tour can be taken again
    EXPECT_TRUE(failure(p, QStringLiteral("execute procedure KVP_TOUR_SPERRE(%1, 1)").arg(tourId)).isEmpty());
    EXPECT_NE(p.scalar(QStringLiteral("select SPERRE from KV_TOUR where ID=%1").arg(tourId)).toInt(), holder);
    // and taken twice it still refuses
    EXPECT_TRUE(failure(p, QStringLiteral("execute procedure KVP_TOUR_SPERRE(%1, 1)").arg(tourId)).contains(QStringLiteral("Tour wird schon bearbeitet")));
}

KV_FB_INSTANTIATE(KilledLockHolder);

} // namespace
