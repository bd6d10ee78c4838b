// The shared month input and the month dialog, driven off screen as a user types and clicks.
#include "platform/core/kv_error.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/month/ui/fm_AuswMonat.h"
#include "shell/month/ui/kvMonatEingabe.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kvguitest;

namespace {

// Drives the month input and the month dialog through their own widgets: typed text, buttons,
// actions and calendar signals. SetToday pins the current day to 20 April 2017, so completed years
// and the calendar's start do not depend on the clock. The input's results are read from its text,
// its month and the recorded monatChanged signals; the dialog's result is the date that Execute
// takes by reference and changes only on OK.
void pressMonthKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The window is painted and checked even without KV_UI_SHOTS; the variable only decides whether
// the picture is saved.
void keepMonthShot(QWidget *w, const QString &name)
{
    const QImage img = w->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The typed-month rule itself is tested with the month edit (tests/platform/ui/test_widgets.cpp).
TEST(MonatEingabe, TheEditShowsTypedMonthsAndStepsWithButtonsAndKeys)
{
    QWidget window;
    auto *in = new TkvMonatEingabe(&window);
    auto *other = new QPushButton(QStringLiteral("x"), &window);
    other->move(0, 60);
    in->SetToday(QDate(2017, 4, 20));
    window.show();
    window.activateWindow();
    QList<QDate> seen;
    QObject::connect(in, &TkvMonatEingabe::monatChanged, [&](const QDate &d) { seen << d; });

    // Without a month there is nothing to step from, so the button and its action stay off until
    // one is entered.
    EXPECT_FALSE(in->btnVor->isEnabled());
    EXPECT_FALSE(in->acMonat_Inc->isEnabled());
    in->Edit->setFocus();
    // A month number alone takes its year from the day given to SetToday: "3" becomes 03/17.
    in->Edit->setText(QStringLiteral("3"));
    pressMonthKey(in->Edit, Qt::Key_Return);
    EXPECT_EQ(in->Edit->text(), QStringLiteral("03/17"));
    EXPECT_EQ(in->Monat(), QDate(2017, 3, 1));
    EXPECT_TRUE(in->btnVor->isEnabled());

    in->btnVor->click();
    EXPECT_EQ(in->Edit->text(), QStringLiteral("04/17"));
    // Ctrl with "-" or "+", on the main keys and the number block
    const QList<QKeySequence> dec = in->acMonat_Dec->shortcuts(), inc = in->acMonat_Inc->shortcuts();
    EXPECT_TRUE(dec.contains(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Minus))));
    EXPECT_TRUE(dec.contains(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))));
    EXPECT_TRUE(inc.contains(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Plus))));
    EXPECT_TRUE(inc.contains(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))));
    // From April the action goes back to March and the button to February, so both take the same
    // single step.
    in->acMonat_Dec->trigger();
    in->btnZurueck->click();
    EXPECT_EQ(in->Monat(), QDate(2017, 2, 1));
    in->acMonat_Inc->trigger();
    EXPECT_EQ(in->Monat(), QDate(2017, 3, 1));
    // One entry for each change: typed March, forward to April, back twice to February, forward to
    // March. A month reported twice, say by Return and again by leaving the edit, would lengthen
    // the list.
    EXPECT_EQ(seen, (QList<QDate>{QDate(2017, 3, 1), QDate(2017, 4, 1), QDate(2017, 3, 1), QDate(2017, 2, 1), QDate(2017, 3, 1)}));

    // a refused text keeps the month and the focus, and says why
    in->Edit->setText(QStringLiteral("1399"));
    try {
        // Called directly and not through a key event, so the exception reaches this test without
        // passing through Qt's event handling. "1399" would be month 13.
        in->Edit->commitText();
        ADD_FAILURE() << "1399 was taken";
    } catch (const kv::EConvertError &e) {
        EXPECT_EQ(e.message(), kvui::TkvMonthEdit::InvalidMonthText());
    }
    EXPECT_EQ(in->Monat(), QDate(2017, 3, 1));

    // an empty text clears the month and the buttons
    in->Edit->setText(QString());
    in->Edit->commitText();
    EXPECT_FALSE(in->Monat().isValid());
    EXPECT_FALSE(in->btnZurueck->isEnabled());

    // the whole-date display shows the first day and reads it back unchanged
    in->SetMonat(QDate(2016, 5, 17));
    in->SetDisplayMode(1);
    EXPECT_EQ(in->Edit->text(), QStringLiteral("01.05.16"));
    in->Edit->commitText();
    EXPECT_EQ(in->Monat(), QDate(2016, 5, 1));
}

TEST(MonatEingabe, TheCalendarTakesTheClickedMonth)
{
    // With KalenderEinfachKlick set, clicked alone takes the month; without it, clicked leaves the
    // month empty and only activated takes it.
    for (const bool single : {true, false}) {
        TkvMonatEingabe in;
        in.SetToday(QDate(2017, 4, 20));
        in.KalenderEinfachKlick = single;
        in.show();
        in.ShowKalender();
        ASSERT_TRUE(in.Kalender());
        // opens on today without a month
        EXPECT_EQ(in.Kalender()->monthShown(), 4);
        EXPECT_EQ(in.Kalender()->yearShown(), 2017);
        emit in.Kalender()->clicked(QDate(2015, 8, 19));
        EXPECT_EQ(in.Monat(), single ? QDate(2015, 8, 1) : QDate()) << single;
        if (!single) {
            emit in.Kalender()->activated(QDate(2015, 8, 19));
            EXPECT_EQ(in.Monat(), QDate(2015, 8, 1));
        }
        EXPECT_FALSE(in.Kalender()->isVisible());
        // Opened again, the calendar must start on the month taken, 8/2015, and no longer on
        // today.
        in.ShowKalender();
        EXPECT_EQ(in.Kalender()->monthShown(), 8);
        EXPECT_EQ(in.Kalender()->yearShown(), 2015);
        in.Kalender()->hide();
    }
}

TEST(AuswMonat, OkGivesTheFirstDayOfTheShownMonthAndCancelKeepsTheDate)
{
    QDate d(2016, 5, 17);
    // The handler has to be in place before Execute, which blocks until the dialog is closed.
    OnNextModal<TfmAusw_Monat>([](QWidget *w) {
        auto *f = static_cast<TfmAusw_Monat *>(w);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Anmeldung korrigieren"));
        EXPECT_EQ(f->edMonat->Edit->text(), QStringLiteral("05/16"));
        EXPECT_TRUE(f->btnOK->isDefault());
        keepMonthShot(f, QStringLiteral("AuswMonat"));
        Click(f, QStringLiteral("OK"));
    });
    EXPECT_TRUE(fm_AuswMonat::Execute(d));
    // Nothing was changed in the dialog, yet the 17th becomes the 1st, because OK hands back the
    // month and not the date passed in.
    EXPECT_EQ(d, QDate(2016, 5, 1));

    d = QDate(2016, 5, 17);
    OnNextModal<TfmAusw_Monat>([](QWidget *w) {
        auto *f = static_cast<TfmAusw_Monat *>(w);
        f->edMonat->btnVor->click();
        f->edMonat->btnVor->click();
        // Both steps have already reached the dialog's own field, so the unchanged date below
        // shows that "Abbrechen" does not pass it on.
        EXPECT_EQ(f->memAnzeige.FieldByName(QStringLiteral("Monat"))->AsDate(), QDate(2016, 7, 1));
        Click(f, QStringLiteral("Abbrechen"));
    });
    EXPECT_FALSE(fm_AuswMonat::Execute(d));
    EXPECT_EQ(d, QDate(2016, 5, 17));

    OnNextModal<TfmAusw_Monat>([](QWidget *w) {
        auto *f = static_cast<TfmAusw_Monat *>(w);
        // The text is only set, with no Return after it: OK itself must take over what is still
        // uncommitted, here "0317" as March 2017.
        f->edMonat->Edit->setText(QStringLiteral("0317"));
        Click(f, QStringLiteral("OK"));
    });
    EXPECT_TRUE(fm_AuswMonat::Execute(d));
    EXPECT_EQ(d, QDate(2017, 3, 1));
}

} // namespace
