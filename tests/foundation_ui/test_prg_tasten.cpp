// The fixed keys of the print commands.
#include "platform/core/kv_error.h"
#include "foundation/ui/kvPrgTasten.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

TEST(PrgTasten, PrintKeysComeFromTheTableAndEditFieldsKeepPaste)
{
    QAction a;
    kvPrgTasten::ApplyPrgTaste(&a, 1);
    EXPECT_EQ(a.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(a.toolTip(), QStringLiteral("Druckvorschau"));
    kvPrgTasten::ApplyPrgTaste(&a, 2);
    EXPECT_EQ(a.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    EXPECT_EQ(a.toolTip(), QStringLiteral("Druckvorlage bearbeiten"));
    // 1 and 2 are the numbers with a key; 3 and 0 lie just outside and must throw instead of
    // leaving the action unchanged.
    EXPECT_THROW(kvPrgTasten::ApplyPrgTaste(&a, 3), kv::Exception);
    EXPECT_THROW(kvPrgTasten::ApplyPrgTaste(&a, 0), kv::Exception);

    // a window whose print-template action has Ctrl+V: in an edit field the key pastes
    QWidget w;
    auto *edit = new QLineEdit(&w);
    auto *vorlage = new QAction(&w);
    // The action must belong to the window for its shortcut to compete with the edit field.
    w.addAction(vorlage);
    kvPrgTasten::ApplyPrgTaste(vorlage, 2);
    int fired = 0;
    QObject::connect(vorlage, &QAction::triggered, [&] { ++fired; });
    w.show();
    edit->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("4711"));
    // Qt first offers a shortcut key to the focused widget as ShortcutOverride; if that is
    // accepted, the key arrives as an ordinary key press. Events sent directly skip this routing,
    // so the test sends both steps itself.
    QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(edit, &over);
    EXPECT_TRUE(over.isAccepted()) << "the edit field claims the key before the shortcut";
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(edit, &press);
    EXPECT_EQ(edit->text(), QStringLiteral("4711"));
    EXPECT_EQ(fired, 0);
}
