// Brevikon on a stop signal once its database test has used the client library: it ends from the
// box that test left open, as a logout or Ctrl+C ends any program.
#include "brv_test.h"
#include "support/fb_database.h"
#include "support/stop_signals.h"

#include "apps/brevikon/brv_main.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_gui_test.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

using namespace kvguitest;

namespace {

// The child: Brevikon's window, the test of the embedded database KV_TERM_DATABASE pressed, its box
// open; then the signal KV_TERM_SIGNAL names.
TEST(BrevikonChild, DISABLED_EndsOnAStopSignalAfterTheDatabaseTest)
{
    // Without the variable the test was not started by its parent below and has nothing to work
    // on.
    const QString database = qEnvironmentVariable("KV_TERM_DATABASE");
    if (database.isEmpty())
        GTEST_SKIP();
    const int signal = qEnvironmentVariableIntValue("KV_TERM_SIGNAL");
    brvtest::ProgramFolder folder;
    folder.writeDat(R"(<?xml version="1.0" encoding="UTF-8"?>
<Brevikon Name="Korvanel.ibconf"><Default DATABASE="daten/k.fdb"/></Brevikon>)");
    // The timer keeps firing, so each flag lets its step happen once: first the click, then, on a
    // later tick, the signal.
    bool pressed = false, signalled = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TfmMain *>(kvui::MainForm());
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!pressed && form && form->isVisible() && !box) {
            pressed = true;
            form->rbServerNone->click();
            form->edDatenbank->setText(database);
            form->edNutzer->setText(QStringLiteral("SYSDBA"));
            form->edPasswort->setText(QStringLiteral("egal"));
            // The click gets an event of its own, so this handler has returned before the box
            // opens. A timer is not delivered again while its own handler runs, and the driver has
            // to fire once more to find the box.
            QTimer::singleShot(0, form, [form] { form->btnTestDB->click(); });
        } else if (pressed && !signalled && box && box->isVisible()) {
            signalled = true;
            std::printf("%s\n", BoxText(box).toUtf8().constData());
            // A process ended by a signal does not flush its buffers, and the parent needs this
            // text.
            std::fflush(stdout);
            ::kill(::getpid(), signal);
        }
    });
    driver.start(50);
    brv_main::Run();
    // Printed only if Run comes back; the parent takes its absence as proof that the signal ended
    // the process from the box.
    std::printf("RETURNED\n");
}

TEST(BrevikonProgram, AStopSignalEndsItAfterTheDatabaseTest)
{
    kvtest::FbDatabase fb(kvtest::FbMode::Embedded);
    // Closed before a child starts, so this process does not hold the file the child's embedded
    // engine opens.
    fb.db().close();
    for (const kvtest::StopSignal &s : kvtest::stopSignals) {
        SCOPED_TRACE(s.name);
        QProcess child;
        kvtest::startTestChild(child, QStringLiteral("BrevikonChild.DISABLED_EndsOnAStopSignalAfterTheDatabaseTest"),
                               kvtest::childEnvironment({{"KV_TERM_DATABASE", fb.path()},
                                                         {"KV_TERM_SIGNAL", QString::number(s.number)},
                                                         {"QT_QPA_PLATFORM", QStringLiteral("offscreen")}}));
        ASSERT_TRUE(child.waitForStarted());
        const bool ended = kvtest::endsAfterTheSignal(child);
        // Read before the ASSERT so that its message can show how far the child got.
        const QByteArray out = child.readAllStandardOutput();
        ASSERT_TRUE(ended) << "still running after " << s.name << ": " << out.toStdString();
        // Shows that the database test succeeded, so the client library was really in use when the
        // signal came.
        EXPECT_TRUE(out.contains("Einstellungen ok")) << out.toStdString();
        EXPECT_FALSE(out.contains("RETURNED")) << "ended from the box, not through the window";
        kvtest::expectEndedBy(child, s);
    }
}

} // namespace
