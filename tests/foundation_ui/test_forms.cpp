// Form and frame bases: life-cycle events, Enter as Tab, lookup of open windows, placement over
// the main window, frame dialogs and the close handlers.
#include "foundation/kvException.h"
#include "foundation/ui/HvsDbForm.h"
#include "foundation/ui/fm_Leer.h"
#include "foundation/ui/hvs_toolsForms.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_gui_test.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kvguitest;

namespace {

void pressEnter(QWidget *w, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, mods);
    QApplication::sendEvent(w, &release);
}

// A form with two edits, a memo and a button, shown and focused on the first edit.
struct EditForm : THvsForm {
    QLineEdit *ed1 = new QLineEdit(this);
    QLineEdit *ed2 = new QLineEdit(this);
    QPlainTextEdit *memo = new QPlainTextEdit(this);
    QPushButton *button = new QPushButton(QStringLiteral("Los"), this);
    int pressed = 0;
    EditForm()
    {
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(ed1);
        lay->addWidget(ed2);
        lay->addWidget(memo);
        lay->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this] { ++pressed; });
        show();
        activateWindow();
        QApplication::processEvents();
    }
};


} // namespace

class TfmFormA : public THvsForm {
    Q_OBJECT
public:
    using THvsForm::THvsForm;
};

class TfmFormB : public TfmFormA {
    Q_OBJECT
public:
    using TfmFormA::TfmFormA;
};

TEST(HvsFormLifeCycle, AfterCreateOnlyOnceTheLoopRuns)
{
    int fired = 0;
    {
        auto *form = new THvsForm;
        form->OnAfterCreate = [&](QObject *) { ++fired; };
        EXPECT_EQ(fired, 0) << "not during construction";
        QApplication::processEvents();
        EXPECT_EQ(fired, 1);
        QApplication::processEvents();
        EXPECT_EQ(fired, 1) << "once only";
        delete form;
    }
    {
        auto *form = new THvsForm;
        form->OnAfterCreate = [&](QObject *) { ++fired; };
        delete form; // freed without a loop in between
        QApplication::processEvents();
        EXPECT_EQ(fired, 1);
    }
}

TEST(HvsFormLifeCycle, FrameAfterCreateAndDestroy)
{
    int created = 0, destroyed = 0;
    auto *frame = new ThvsFrame;
    frame->OnAfterCreate = [&](QObject *) { ++created; };
    frame->OnDestroy = [&](QObject *) { ++destroyed; };
    QApplication::processEvents();
    EXPECT_EQ(created, 1);
    frame->Release();
    EXPECT_EQ(destroyed, 0) << "released after the current event";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed, 1);

    auto *early = new ThvsFrame;
    early->OnAfterCreate = [&](QObject *) { ++created; };
    delete early;
    QApplication::processEvents();
    EXPECT_EQ(created, 1);
}

TEST(HvsFormLifeCycle, FirstActivateExactlyOnce)
{
    THvsForm form;
    int first = 0, every = 0;
    form.OnFirstActivate = [&](QObject *) { ++first; };
    form.OnActivate = [&](QObject *) { ++every; };
    for (int i = 0; i < 3; ++i) {
        QEvent deact(QEvent::WindowDeactivate);
        QApplication::sendEvent(&form, &deact);
        QEvent act(QEvent::WindowActivate);
        QApplication::sendEvent(&form, &act);
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(every, 3);
}

TEST(HvsFormKeys, EnterMovesLikeTabInEdits)
{
    EditForm f;
    f.ed1->setFocus();
    QApplication::processEvents();
    pressEnter(f.ed1);
    EXPECT_EQ(QApplication::focusWidget(), f.ed2);
    pressEnter(f.ed2, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.ed1) << "Shift+Enter goes back";
}

TEST(HvsFormKeys, EnterPressesAFocusedButtonAndBreaksLinesInAMemo)
{
    EditForm f;
    f.button->setFocus();
    pressEnter(f.button);
    EXPECT_EQ(f.pressed, 1);
    EXPECT_EQ(QApplication::focusWidget(), f.button);

    f.memo->setFocus();
    f.memo->setPlainText(QStringLiteral("a"));
    f.memo->moveCursor(QTextCursor::End);
    pressEnter(f.memo);
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("a\n"));
    EXPECT_EQ(QApplication::focusWidget(), f.memo);
}

TEST(HvsFormKeys, VetoAndSwitchOffKeepEnterAsDefaultButton)
{
    EditForm f;
    f.button->setDefault(true);
    struct Case { bool activReturn; bool veto; } cases[] = {{false, false}, {true, true}};
    for (const Case &c : cases) {
        f.ActivReturn = c.activReturn;
        f.OnTestReturn = [&](QObject *, bool &replace) { if (c.veto) replace = false; };
        f.pressed = 0;
        f.ed1->setFocus();
        pressEnter(f.ed1);
        EXPECT_EQ(QApplication::focusWidget(), f.ed1);
        EXPECT_EQ(f.pressed, 1) << "the default button answers Enter";
    }
}

TEST(HvsFormLookup, AutoCreateReturnsTheOpenWindowOfExactlyThisClass)
{
    EXPECT_FALSE(THvsForm::isFormCreate<TfmFormA>());
    std::unique_ptr<TfmFormB> b(new TfmFormB);
    EXPECT_FALSE(THvsForm::isFormCreate<TfmFormA>()) << "a derived class does not count";
    std::unique_ptr<TfmFormA> a(THvsForm::AutoCreate<TfmFormA>());
    EXPECT_FALSE(a->isVisible()) << "a new window is not shown";
    EXPECT_TRUE(THvsForm::isFormCreate<TfmFormA>());
    EXPECT_EQ(THvsForm::AutoCreate<TfmFormA>(), a.get());
    EXPECT_EQ(THvsForm::AutoCreate<TfmFormB>(), b.get());
}

TEST(HvsFormPlacement, MaxWindowFollowsTheDesktopWidth)
{
    THvsForm main;
    main.setGeometry(40, 30, 700, 500);
    THvsForm form;
    form.setGeometry(0, 0, 200, 100);
    kvui::SetMainForm(nullptr);
    form.MaxWindow(nullptr);
    EXPECT_EQ(form.geometry(), QRect(0, 0, 200, 100)) << "nothing before a main window exists";

    kvui::SetMainForm(&main);
    main.MaxWindow(nullptr);
    EXPECT_EQ(main.geometry(), QRect(40, 30, 700, 500)) << "nothing for the main window itself";

    kvui::SetDesktopWidthOverride(801);
    form.MaxWindow(nullptr);
    EXPECT_EQ(form.geometry(), main.geometry());
    EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);

    THvsForm small;
    kvui::SetDesktopWidthOverride(800);
    small.MaxWindow(nullptr);
    EXPECT_TRUE(small.windowState() & Qt::WindowMaximized);

    THvsForm around;
    auto *ed = new QLineEdit(&around);
    ed->setGeometry(10, 20, 100, 30);
    around.MaxWindow(ed);
    EXPECT_EQ(around.size(), QSize(120, 60)) << "10 pixels beyond the control";
    kvui::SetDesktopWidthOverride(0);
    kvui::SetMainForm(nullptr);
}

// --- frame dialogs ---------------------------------------------------------------------------

namespace {
QStringList g_log;

class TfrStep : public TfrLeer {
public:
    using TfrLeer::TfrLeer;
    void DoInit() override { g_log << windowTitleOfStep() + ":init"; }
    void DoOk() override
    {
        g_log << windowTitleOfStep() + ":ok";
        if (failOk) {
            failOk = false;
            RaiseInputError(QStringLiteral("Bitte Namen eingeben"));
        }
    }
    void DoCancel() override { g_log << windowTitleOfStep() + ":cancel"; }
    QString windowTitleOfStep() const { return window()->windowTitle().isEmpty() ? QStringLiteral("?") : window()->windowTitle(); }
    static inline bool failOk = false;
};
} // namespace

TEST(FrameDialogs, CancelledFirstStepNeverShowsTheSecond)
{
    g_log.clear();
    int shown = 0;
    OnNextModal([&](QWidget *w) {
        ++shown;
        static_cast<THvsForm *>(w)->reject();
    });
    fm_Leer::ShowFrameDialogs({{FrameClassOf<TfrStep>(), QStringLiteral("Tankwagendaten übernehmen")},
                               {FrameClassOf<TfrStep>(), QStringLiteral("Labordaten übernehmen")}});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(g_log, QStringList({QStringLiteral("?:init"), QStringLiteral("Tankwagendaten übernehmen:cancel")}));
}

TEST(FrameDialogs, BothStepsWithOkAndAFailingDoOkKeepsTheDialogOpen)
{
    g_log.clear();
    TfrStep::failOk = true;
    BoxRecorder boxes;
    QStringList captions;
    std::function<void(QWidget *)> pressOk = [&](QWidget *w) {
        auto *dlg = static_cast<TfmLeer *>(w);
        captions << dlg->windowTitle();
        EXPECT_EQ(dlg->size(), QSize(320, 240)) << "the dialog takes the frame's size";
        dlg->Frame->CloseParent(mrOk);
        // the first OK fails: press it again once the error box has been answered
        QTimer::singleShot(150, dlg, [dlg] {
            if (dlg->isVisible())
                dlg->Frame->CloseParent(mrOk);
        });
        if (captions.size() < 2)
            OnNextModal<TfmLeer>(pressOk);
    };
    OnNextModal<TfmLeer>(pressOk);
    fm_Leer::ShowFrameDialogs({{FrameClassOf<TfrStep>(), QStringLiteral("Eins")},
                               {FrameClassOf<TfrStep>(), QStringLiteral("Zwei")}});
    EXPECT_EQ(captions, QStringList({QStringLiteral("Eins"), QStringLiteral("Zwei")}));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Bitte Namen eingeben")});
    EXPECT_EQ(g_log, QStringList({QStringLiteral("?:init"), QStringLiteral("Eins:ok"), QStringLiteral("Eins:ok"),
                                  QStringLiteral("?:init"), QStringLiteral("Zwei:ok")}));
}

TEST(FrameDialogs, ConfirmOrAbortIsSilentOnNo)
{
    TfmLeer dlg;
    BoxRecorder boxes(QStringLiteral("Nein"));
    bool ran = kvui::Guarded([&] { dlg.ConfirmOrAbort(QStringLiteral("Löschen?")); });
    EXPECT_FALSE(ran);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Löschen?")}) << "only the question, no error box";
}

TEST(FrameDialogs, InputErrorKeepsTheDialogOpenWithTheUsersInput)
{
    TfmLeer dlg;
    auto *ed = new QLineEdit(&dlg);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dlg);
    new QVBoxLayout(&dlg);
    dlg.layout()->addWidget(ed);
    dlg.layout()->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dlg, kvui::Slot([&] {
        if (ed->text().size() < 3)
            dlg.RaiseInputError(QStringLiteral("Name zu kurz"));
        dlg.SetModalResult(mrOk);
    }));
    BoxRecorder boxes;
    int result = -1;
    OnNextModal<TfmLeer>([&](QWidget *) {
        ed->setText(QStringLiteral("ab"));
        ok->click();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(ed->text(), QStringLiteral("ab"));
        ed->setText(QStringLiteral("abc"));
        ok->click();
    });
    result = dlg.ShowModal();
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Name zu kurz")});
}

TEST(ModalForms, ShowModalAndFreeFreesAndReturnsTheResult)
{
    static int alive = 0;
    struct Counted : THvsForm {
        Counted(QWidget *o) : THvsForm(o) { ++alive; }
        ~Counted() override { --alive; }
    };
    OnNextModal([](QWidget *w) { static_cast<THvsForm *>(w)->SetModalResult(mrOk); });
    EXPECT_EQ(hvs_tools::ShowModalAndFree<Counted>(), mrOk);
    EXPECT_EQ(alive, 0);
    bool open = false;
    int runs = 0;
    hvs_tools::RunOnce(open, [&] {
        EXPECT_FALSE(hvs_tools::RunOnce(open, [&] { ++runs; })) << "a second call only beeps";
        ++runs;
    });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(open);
}

TEST(Messages, PostIsQueuedSendAnswers)
{
    THvsForm form;
    int got = 0;
    form.Messages.On(kvui::WM_USER + 407, [&](kvui::TMessage &m) { got += int(m.WParam); m.Result = 7; });
    kvui::PostMessage(&form, kvui::WM_USER + 407, 2);
    EXPECT_EQ(got, 0);
    QApplication::processEvents();
    EXPECT_EQ(got, 2);
    EXPECT_EQ(kvui::SendMessage(&form, kvui::WM_USER + 407, 3), 7);
    EXPECT_EQ(got, 5);
    EXPECT_EQ(kvui::SendMessage(&form, kvui::WM_USER + 999), 0) << "no handler: 0";

    // "data changed" reaches every visible window but the sender, and no hidden one
    THvsForm main, other, hidden;
    int toMain = 0, toOther = 0, toHidden = 0;
    main.Messages.On(kvui::WM_USER + 407, [&](kvui::TMessage &) { ++toMain; });
    other.Messages.On(kvui::WM_USER + 407, [&](kvui::TMessage &) { ++toOther; });
    hidden.Messages.On(kvui::WM_USER + 407, [&](kvui::TMessage &) { ++toHidden; });
    main.show();
    other.show();
    kvui::PostToVisibleWindows(kvui::WM_USER + 407, 0, 0, &main);
    QApplication::processEvents();
    EXPECT_EQ(toMain + toOther * 10 + toHidden * 100, 10);
}

#include "test_forms.moc"
