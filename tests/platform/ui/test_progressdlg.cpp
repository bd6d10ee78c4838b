// The window kit's services: the progress dialog follows the work and its Cancel ends the work
// with the silent abort; the error box and the wait cursor.
#include "platform/core/kv_error.h"
#include "platform/core/kv_eventpump.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_gui_test.h"
#include "platform/ui/kv_progressdlg.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kvguitest;

// The program's application object (the tests run under it as the programs do) installs the
// window services and the event pump, so imports show their progress and errors their box.
TEST(ProgressDialog, TheApplicationObjectInstallsTheWindowServices)
{
    // Nothing is installed in this test, so getting the dialog shows that the services were in
    // place beforehand.
    std::unique_ptr<kv::Progress> p = kv::NewProgress(QStringLiteral("Proben einlesen"));
    EXPECT_NE(dynamic_cast<kvui::TkvProgressDialog *>(p.get()), nullptr);
    p.reset();
    Qt::CursorShape during = Qt::ArrowCursor;
    // overrideCursor is null when no cursor is set; the arrow then stands in, and a missing wait
    // cursor fails the comparison below instead of crashing.
    kv::RunWithWaitCursor([&] { during = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor; });
    EXPECT_EQ(during, Qt::WaitCursor);
    bool ran = false;
    // A timer of 0 ms fires only when events are processed, so ran stays false until
    // LetEventsThrough.
    QTimer::singleShot(0, [&] { ran = true; });
    kv::LetEventsThrough();
    EXPECT_TRUE(ran) << "a posted timer runs when work lets events through";
    BoxRecorder boxes;
    kv::Services().ShowError(QStringLiteral("Datei fehlt"));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Datei fehlt")});
}

TEST(ProgressDialog, FollowsTheWorkAndCancelAborts)
{
    // InstallServices hands back the set it replaces, which is put back at the end so that later
    // tests find what they had.
    const kv::TServices before = kv::InstallServices(kvui::WindowServices());
    std::unique_ptr<kv::Progress> p = kv::NewProgress(QStringLiteral("Proben einlesen"));
    auto *dlg = dynamic_cast<kvui::TkvProgressDialog *>(p.get());
    ASSERT_TRUE(dlg) << "the installed services give the dialog";
    QProgressDialog *pd = dlg->Dialog();
    // The dialog is up as soon as it is created, before Start has given it a range.
    EXPECT_TRUE(pd->isVisible());
    EXPECT_EQ(pd->windowTitle(), QStringLiteral("Proben einlesen"));
    p->Start(10, QStringLiteral("Datei 1 von 2"));
    p->Step(4);
    EXPECT_EQ(pd->value(), 4);
    EXPECT_EQ(pd->maximum(), 10);
    EXPECT_EQ(pd->labelText(), QStringLiteral("Datei 1 von 2"));
    // Cancelled reports by throwing, not by a return value; before the click it must pass quietly.
    EXPECT_NO_THROW(p->Cancelled());
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        pd->grab().save(dir + QStringLiteral("/progress_dialog.png"));
    ASSERT_TRUE(Click(pd, QStringLiteral("Abbrechen")));
    // The click itself throws nothing. The abort comes out of the next Cancelled call, so work
    // stops only where it asks.
    EXPECT_THROW(p->Cancelled(), kv::EAbort);
    // Destroying the progress object has to take its dialog along, or a modal window would go on
    // blocking the others.
    p.reset();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    kv::InstallServices(before);
}

TEST(ProgressDialog, ErrorBoxAndWaitCursor)
{
    const kv::TServices before = kv::InstallServices(kvui::WindowServices());
    BoxRecorder boxes;
    // The exception is handed over as a pointer, so the handler is tested without a throw and
    // catch around it.
    kvui::HandleException(std::make_exception_ptr(kv::Exception(QStringLiteral("Datei fehlt"))));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Datei fehlt")});
    Qt::CursorShape during = Qt::ArrowCursor;
    kv::RunWithWaitCursor([&] { during = QApplication::overrideCursor()->shape(); });
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "restored afterwards";
    // EAbort must reach the caller unchanged, and the cursor has to be restored on that way out
    // too.
    EXPECT_THROW(kv::RunWithWaitCursor([] { throw kv::EAbort(); }), kv::EAbort);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "also after an exception";
    kv::InstallServices(before);
}
