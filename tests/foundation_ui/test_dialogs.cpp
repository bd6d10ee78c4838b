// Message boxes, the three-answer question and the wait form.
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/fm_Frage.h"
#include "foundation/ui/hvs_dbtoolsForm.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_gui_test.h"
#include "platform/ui/kv_msgdlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kvguitest;

namespace {
// What a message box showed, copied out while it was open, since the box is finished by the time
// the test compares.
struct Seen {
    QString title, text, defaultButton;
    QStringList buttons;
};

// Reads the box first and answers it last, because the answer ends the box. An empty answer closes
// it like the window's own button; otherwise the button with that caption is clicked. For a window
// that is not a message box the result is empty and nothing is clicked.
Seen seeBox(QWidget *w, const QString &answer)
{
    auto *box = qobject_cast<QMessageBox *>(w);
    Seen s;
    if (!box)
        return s;
    s.title = box->windowTitle();
    s.text = box->text();
    // A box may have no default button; the field then stays empty.
    if (box->defaultButton())
        s.defaultButton = box->defaultButton()->text();
    for (QAbstractButton *b : box->buttons())
        s.buttons << b->text();
    if (answer.isEmpty())
        box->close();
    else
        Click(box, answer);
    return s;
}
} // namespace

TEST(MessageBoxes, AmpersandShownInQuestionsAndUnderlinesElsewhere)
{
    Seen seen;
    // Installed before the box is opened, because ShowInfo returns after the box has been
    // answered. By then `seen` is filled, so the checks can follow directly.
    OnNextModal([&](QWidget *w) { seen = seeBox(w, QStringLiteral("OK")); });
    HVS_Str::ShowInfo(QStringLiteral("Müller & Sohn"));
    EXPECT_EQ(seen.title, QStringLiteral("Information"));
    // The character after the & is a space here. It is turned into a non-breaking one inside the
    // underline tags, and the & itself disappears.
    EXPECT_EQ(seen.text, QStringLiteral("Müller <u>&nbsp;</u>Sohn")) << "a single & underlines the next character";

    OnNextModal([&](QWidget *w) { seen = seeBox(w, QStringLiteral("OK")); });
    HVS_Str::ShowError(QStringLiteral("&Datei fehlt"));
    EXPECT_EQ(seen.title, QStringLiteral("Fehler"));
    EXPECT_EQ(seen.text, QStringLiteral("<u>D</u>atei fehlt"));

    OnNextModal([&](QWidget *w) { seen = seeBox(w, QStringLiteral("Ja")); });
    // The second argument makes No the default button, which the last check of this test confirms.
    // The button is answered as "Ja" although its caption is "&Ja", so the shortcut mark does not
    // count when a button is looked up.
    EXPECT_TRUE(HVS_Str::YesNoQuestion(QStringLiteral("Müller & Sohn löschen?"), true));
    EXPECT_EQ(seen.title, QStringLiteral("Bestätigen"));
    // A doubled && stands for one visible ampersand, so stripping leaves a single one instead of
    // removing both.
    EXPECT_EQ(kvui::StripMnemonics(QStringLiteral("Müller && Sohn")), QStringLiteral("Müller & Sohn"));
    EXPECT_EQ(seen.text, QStringLiteral("Müller &amp; Sohn löschen?"));
    EXPECT_EQ(seen.buttons, QStringList({QStringLiteral("&Ja"), QStringLiteral("&Nein")}));
    EXPECT_EQ(seen.defaultButton, QStringLiteral("&Nein"));
}

TEST(MessageBoxes, QuestionAnswers)
{
    // `expected` is the function's result and `expectedDefault` the caption of the preselected
    // button. An empty `answer` closes the box without a button, which must count as No.
    struct Case { bool defaultNo; QString answer; bool expected; QString expectedDefault; } cases[] = {
        {false, QStringLiteral("Ja"), true, QStringLiteral("&Ja")},
        {false, QStringLiteral("Nein"), false, QStringLiteral("&Ja")},
        {false, QString(), false, QStringLiteral("&Ja")}, // closed with the window's button
    };
    for (const Case &c : cases) {
        Seen seen;
        OnNextModal([&](QWidget *w) { seen = seeBox(w, c.answer); });
        EXPECT_EQ(HVS_Str::YesNoQuestion(QStringLiteral("Weiter?"), c.defaultNo), c.expected) << c.answer.toStdString();
        EXPECT_EQ(seen.defaultButton, c.expectedDefault);
    }
}

TEST(MessageBoxes, InfoFmtFormatsLikeTheRestOfTheProgram)
{
    Seen seen;
    OnNextModal([&](QWidget *w) { seen = seeBox(w, QStringLiteral("OK")); });
    HVS_Str::ShowInfoFmt(QStringLiteral("%d Proben in Tour %s"), {12, QStringLiteral("7/1")});
    // The markup of the information box is taken out first, so that the comparison rests on the
    // inserted values alone: 12 for %d and 7/1 for %s.
    EXPECT_EQ(kvui::StripMnemonics(seen.text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))),
              QStringLiteral("12 Proben in Tour 7/1"));
}

TEST(Frage, AnswersMapToNumbers)
{
    // Yes is 1, No is 2, and 0 stands for both the cancel button and closing the window. Callers
    // that test for non-zero would therefore treat No like Yes.
    struct Case { QString press; int expected; } cases[] = {
        {QStringLiteral("Ja"), 1}, {QStringLiteral("Nein"), 2}, {QStringLiteral("Abbrechen"), 0}, {QString(), 0}};
    for (const Case &c : cases) {
        QString question;
        OnNextModal<TfmFrage>([&](QWidget *w) {
            auto *dlg = static_cast<TfmFrage *>(w);
            question = dlg->lFrage->text();
            if (c.press.isEmpty())
                dlg->close();
            else
                Click(dlg, c.press);
        });
        EXPECT_EQ(fm_Frage::Ask(QStringLiteral("Tour übernehmen?")), c.expected) << c.press.toStdString();
        EXPECT_EQ(question, QStringLiteral("Tour übernehmen?"));
    }
}

TEST(Frage, EnterAloneAnswersAbbrechen)
{
    OnNextModal<TfmFrage>([](QWidget *w) {
        QWidget *focus = w->focusWidget(); // the window's focus, also before it is activated
        EXPECT_EQ(focus, static_cast<TfmFrage *>(w)->btnAbbrechen);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The key goes to the focused button, as a real key press would. With the focus on
        // btnAbbrechen, an Enter pressed without reading gives 0 and neither of the two real
        // answers.
        QApplication::sendEvent(focus ? focus : w, &press);
    });
    EXPECT_EQ(fm_Frage::Ask(QStringLiteral("Wirklich?")), 0);
}

TEST(WaitForm, RunsTheWorkOnceAndItsErrorReachesTheCallerAfterClosing)
{
    hvs_dbtools::InstallWaitForm();
    int runs = 0;
    QString label;
    // The work runs while the form is open as the active modal window, so the lambda can inspect
    // the form from inside. Note that ASSERT_TRUE leaves the lambda and not the test.
    hvs_dbtools::RunWithWaitForm([&] {
        ++runs;
        auto *form = qobject_cast<TBookForm *>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        label = form->findChild<QLabel *>()->text();
        form->close(); // refused while the work runs
        EXPECT_TRUE(form->isVisible());
        QEvent act(QEvent::WindowActivate);
        QApplication::sendEvent(form, &act); // a second activation runs nothing
        QApplication::processEvents();
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(label, QStringLiteral("Bitte warten ..."));

    BoxRecorder boxes;
    bool committed = false;
    // the caller learns of the failure (and so does not go on as if the work had succeeded)
    const bool ok = kvui::Guarded([&] {
        hvs_dbtools::RunWithWaitForm([] { throw kv::Exception(QStringLiteral("Datenbank nicht erreichbar")); });
        committed = true;
    });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(committed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the form closed before the error left it";
    // The abort must come through with its own type, because that type is what keeps it from being
    // shown: the recorder still holds just the one earlier text.
    EXPECT_THROW(hvs_dbtools::RunWithWaitForm([] { throw kv::EAbort(); }), kv::EAbort);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Datenbank nicht erreichbar")}) << "shown once, the abort silently";

    // Clears the process-wide runner, so the work now runs without a form. This also leaves the
    // next test with a clean start.
    hvs_dbtools::WaitFormRunner() = nullptr;
    EXPECT_THROW(hvs_dbtools::RunWithWaitForm([] { throw kv::Exception(QStringLiteral("x")); }), kv::Exception)
        << "without windows the caller gets the error";
}

namespace {
// Counts the paint events of the wait form and its label.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The filter sits on the application and sees the events of all objects. Asking for the
        // window of the painted widget counts the label too, since its window is the form.
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget *>(o)->window()->inherits("TBookForm"))
            ++paints;
        // Returning false passes the event on; true would swallow the very paint that is being
        // counted.
        return false;
    }
};
} // namespace

TEST(WaitForm, IsPaintedBeforeItsWorkStarts)
{
    hvs_dbtools::InstallWaitForm();
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    // Starts at -1 so that work that did not run at all fails the check just like a form with no
    // paint before the work.
    int paintsAtStart = -1;
    // The count is copied at the moment the work starts, so paints during or after the work cannot
    // make the test pass.
    hvs_dbtools::RunWithWaitForm([&] { paintsAtStart = counter.paints; });
    qApp->removeEventFilter(&counter);
    hvs_dbtools::WaitFormRunner() = nullptr;
    EXPECT_GT(paintsAtStart, 0) << "the work blocks the loop: an unpainted form stays a black box";
}
