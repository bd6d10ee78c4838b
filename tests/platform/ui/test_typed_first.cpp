// What an editor shows is what the next command takes: an access key or shortcut and a tool button
// leave the cursor in the editor, and still take its text first; a text refused is said once.
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dateedit.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_gui_test.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcutEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kvguitest;

namespace {

// The event Qt's shortcut map gives an action when its keys are pressed.
void pressShortcut(QAction *a, const QKeySequence &keys)
{
    QShortcutEvent e(keys, 0);
    QApplication::sendEvent(a, &e);
}

// A click as the mouse gives it: press and release on the button.
void clickByMouse(QAbstractButton *b)
{
    const QPointF at(b->width() / 2.0, b->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &release);
}

void pressKey(QWidget *to, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

} // namespace

// A month typed and "Weiter >" by Alt+W, a step by a tool button that takes no focus: the command
// sees the month typed. A text the month refuses stops the command with its message, once, the
// cursor left in the month; Escape cancels without looking at the text.
TEST(TypedFirst, ACommandThatLeavesTheCursorTakesWhatTheEditorShows)
{
    QWidget window;
    auto *lay = new QVBoxLayout(&window);
    auto *month = new kvui::TkvMonthEdit(&window);
    month->setToday(QDate(2026, 6, 10));
    auto *step = new QToolButton(&window);
    step->setText(QStringLiteral(">"));
    lay->addWidget(month);
    lay->addWidget(step);
    auto *next = new QAction(QStringLiteral("&Weiter >"), &window);
    const QKeySequence altW(QKeyCombination(Qt::AltModifier, Qt::Key_W));
    next->setShortcut(altW);
    window.addAction(next);
    auto *cancel = new QAction(QStringLiteral("Abbrechen"), &window);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    window.addAction(cancel);
    QList<QDate> seen;
    int cancelled = 0;
    QObject::connect(next, &QAction::triggered, [&] { seen << month->month(); });
    QObject::connect(step, &QToolButton::clicked, [&] { seen << month->month(); });
    QObject::connect(cancel, &QAction::triggered, [&] { ++cancelled; });
    window.show();
    window.activateWindow();
    month->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), month);

    month->setText(QStringLiteral("12/26"));
    pressShortcut(next, altW);
    month->setText(QStringLiteral("3/27"));
    clickByMouse(step);
    EXPECT_EQ(seen, (QList<QDate>{QDate(2026, 12, 1), QDate(2027, 3, 1)}));
    EXPECT_EQ(month->text(), QStringLiteral("03/27"));

    {
        BoxRecorder boxes;
        month->setText(QStringLiteral("1399"));
        pressShortcut(next, altW);
        // the window has the keyboard again once the message is answered
        window.activateWindow();
        QApplication::processEvents();
        clickByMouse(step);
        EXPECT_EQ(boxes.texts, QStringList(2, kvui::TkvMonthEdit::InvalidMonthText())) << "each command refused with the message";
    }
    EXPECT_EQ(seen.size(), 2) << "neither command ran";
    EXPECT_EQ(month->text(), QStringLiteral("1399")) << "the text stays to be put right";
    EXPECT_EQ(window.focusWidget(), month) << "the cursor back in the month";

    BoxRecorder none;
    pressShortcut(cancel, QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(none.texts.isEmpty()) << none.texts.join(QLatin1Char('|')).toStdString();
}

// Return on a text its field refuses says so once and keeps the Return from the dialog's OK; the
// text and the cursor stay for the correction.
TEST(TypedFirst, ATextRefusedOnReturnIsSaidOnce)
{
    TMemData ds;
    ds.AddField(QStringLiteral("SIGNUM"), ftString, 3);
    ds.AddField(QStringLiteral("MONAT"), ftDate);
    ds.Open();
    ds.Append();
    TDataSource src{&ds};
    QDialog dlg;
    auto *lay = new QVBoxLayout(&dlg);
    auto *signum = new kvui::TkvDBEdit(&dlg);
    signum->SetDataField(QStringLiteral("SIGNUM"));
    signum->SetDataSource(&src);
    auto *month = new kvui::TkvDBMonthEdit(&dlg);
    month->SetDataField(QStringLiteral("MONAT"));
    month->SetDataSource(&src);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setDefault(true);
    int accepted = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++accepted; });
    for (QWidget *w : {static_cast<QWidget *>(signum), static_cast<QWidget *>(month), static_cast<QWidget *>(ok)})
        lay->addWidget(w);
    dlg.show();
    dlg.activateWindow();
    QApplication::processEvents();

    const struct {
        QLineEdit *edit;
        QString typed, says;
    } cases[] = {
        {signum, QStringLiteral("ABCD"), QStringLiteral("'ABCD' ist zu lang: höchstens 3 Zeichen")},
        {month, QStringLiteral("1399"), kvui::TkvMonthEdit::InvalidMonthText()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        c.edit->setFocus();
        QApplication::processEvents();
        c.edit->setText(c.typed);
        emit c.edit->textEdited(c.typed);
        BoxRecorder boxes;
        pressKey(c.edit, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts, QStringList{c.says});
        EXPECT_EQ(c.edit->text(), c.typed);
        EXPECT_EQ(dlg.focusWidget(), c.edit) << "the cursor stays";
        EXPECT_EQ(accepted, 0) << "OK not pressed";
        dlg.activateWindow();
        QApplication::processEvents();
        c.edit->clear();
        emit c.edit->textEdited(QString());
    }
}
