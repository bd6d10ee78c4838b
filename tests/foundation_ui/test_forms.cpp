// Form and frame bases: life-cycle events, Enter as Tab, lookup of open windows, placement over
// the main window, frame dialogs and the close handlers.
#include "foundation/kvException.h"
#include "foundation/ui/HvsDbForm.h"
#include "foundation/ui/fm_Leer.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_toolsForms.h"
#include "platform/core/kv_services.h"
#include "platform/data/kv_memdata.h"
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

// Sends press and release directly to the widget, without a detour through the window system. Both
// go to `w`, even if the press has moved the focus elsewhere, so callers check the focus
// afterwards.
void pressEnter(QWidget *w, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, mods);
    QApplication::sendEvent(w, &release);
}

// A form with two edits, a memo and a button, shown and focused on the first edit.
struct EditForm : THvsForm {
    // The form is the parent of the controls and frees them. They are created in the order in
    // which Tab visits them, which is the order the Enter tests rely on.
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
        // Qt gives the keyboard focus to widgets in a visible, active window, so the form is shown
        // and activated, and the events this causes are run, before a test sets the focus.
        show();
        activateWindow();
        QApplication::processEvents();
    }
};


} // namespace

// Q_OBJECT gives the class its own run-time class identity and makes moc generate code for this
// source file, which is why test_forms.moc is included further down. These classes stand outside
// the anonymous namespace.
class TfmFormA : public THvsForm {
    Q_OBJECT
public:
    using THvsForm::THvsForm;
};

// Derived from TfmFormA so that the lookup test can tell "exactly this class" from "this class or
// one derived from it".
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
        // The event is delivered by the event loop, not by the constructor. That gives the creator
        // time to set the handler after `new` has returned, as is done here.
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
        // The counter still stands at 1 from the first block, so 1 here means that the form
        // deleted early did not fire at all.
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
    // Release does not delete at once, so a frame can release itself from one of its own handlers
    // without vanishing under the running code.
    frame->Release();
    EXPECT_EQ(destroyed, 0) << "released after the current event";
    // A deferred delete waits for control to return to an event loop, and a plain test has none
    // around it. It is therefore delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed, 1);

    auto *early = new ThvsFrame;
    early->OnAfterCreate = [&](QObject *) { ++created; };
    delete early;
    QApplication::processEvents();
    // Still the count of the first frame: one deleted before the loop ran does not report its
    // creation later.
    EXPECT_EQ(created, 1);
}

TEST(HvsFormLifeCycle, FirstActivateExactlyOnce)
{
    THvsForm form;
    int first = 0, every = 0;
    form.OnFirstActivate = [&](QObject *) { ++first; };
    form.OnActivate = [&](QObject *) { ++every; };
    // Three rounds of losing and regaining activation, sent as events so that the count does not
    // depend on the desktop. OnFirstActivate must answer the first round, OnActivate all three.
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
    // A focused button takes Enter as a click and keeps the focus; if the form treated Enter as
    // Tab here as well, the button could not be operated with it.
    pressEnter(f.button);
    EXPECT_EQ(f.pressed, 1);
    EXPECT_EQ(QApplication::focusWidget(), f.button);

    f.memo->setFocus();
    f.memo->setPlainText(QStringLiteral("a"));
    // setPlainText leaves the cursor at the start, where Enter would give "\na" instead of "a\n".
    f.memo->moveCursor(QTextCursor::End);
    pressEnter(f.memo);
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("a\n"));
    EXPECT_EQ(QApplication::focusWidget(), f.memo);
}

TEST(HvsFormKeys, VetoAndSwitchOffKeepEnterAsDefaultButton)
{
    EditForm f;
    f.button->setDefault(true);
    // Two ways to the same result: Enter as Tab switched off altogether, or left on and refused
    // for this one key press by the handler. Either way the key goes on to the default button and
    // the focus stays where it was.
    struct Case { bool activReturn; bool veto; } cases[] = {{false, false}, {true, true}};
    for (const Case &c : cases) {
        f.SetActivReturn(c.activReturn);
        // `replace` arrives by reference, and setting it to false refuses the move. The handler
        // leaves it alone in the other case, so there the switch alone has to do the work.
        f.OnTestReturn = [&](QObject *, bool &replace) { if (c.veto) replace = false; };
        f.pressed = 0;
        f.ed1->setFocus();
        pressEnter(f.ed1);
        EXPECT_EQ(QApplication::focusWidget(), f.ed1);
        EXPECT_EQ(f.pressed, 1) << "the default button answers Enter";
    }
}

TEST(HvsFormKeys, AltF1GoesToTheInstalledService)
{
    EditForm f;
    QWidget *seen = nullptr;
    kv::Services().AltF1 = [&](QWidget *w) { seen = w; };
    QKeyEvent altF1(QEvent::KeyPress, Qt::Key_F1, Qt::AltModifier);
    QApplication::sendEvent(f.ed1, &altF1);
    // Taken back before the check, because the lambda refers to a local variable and the service
    // outlives this test.
    kv::Services().AltF1 = nullptr;
    // The key was sent to the edit, but the service receives the form around it.
    EXPECT_EQ(seen, &f);
}

TEST(HvsFormLookup, AutoCreateReturnsTheOpenWindowOfExactlyThisClass)
{
    EXPECT_FALSE(THvsForm::isFormCreate<TfmFormA>());
    // With just the derived form open, a lookup that accepted subclasses would wrongly report
    // TfmFormA as open.
    std::unique_ptr<TfmFormB> b(new TfmFormB);
    EXPECT_FALSE(THvsForm::isFormCreate<TfmFormA>()) << "a derived class does not count";
    // No TfmFormA is open, so AutoCreate makes one and the test has to own it. The two calls
    // further down return windows that already exist; their results are compared and must not be
    // put into a second owner.
    std::unique_ptr<TfmFormA> a(THvsForm::AutoCreate<TfmFormA>());
    EXPECT_FALSE(a->isVisible()) << "a new window is not shown";
    EXPECT_TRUE(THvsForm::isFormCreate<TfmFormA>());
    EXPECT_EQ(THvsForm::AutoCreate<TfmFormA>(), a.get());
    EXPECT_EQ(THvsForm::AutoCreate<TfmFormB>(), b.get());
}

TEST(HvsFormPlacement, EmptyDialogOpensOverTheMiddleOfTheMainWindow)
{
    THvsForm main;
    main.setGeometry(40, 30, 700, 500);
    main.show();
    kvui::SetMainForm(&main);
    TfmLeer dlg;
    dlg.show();
    QApplication::processEvents();
    // Compares the centres of the outer frames including the title bars, not the client areas, so
    // the difference must be zero in both directions.
    const QPoint off = dlg.frameGeometry().center() - main.frameGeometry().center();
    EXPECT_EQ(off, QPoint(0, 0)) << "centred on the main window's frame";
    // The main form is a global pointer to a local object, so it is cleared before `main` goes out
    // of scope.
    kvui::SetMainForm(nullptr);
}

TEST(HvsFormPlacement, MaxWindowFollowsTheDesktopWidth)
{
    // the main window framed as the platform frames every window: the frame a window not yet
    // shown will get is the one the platform gave the windows before, whichever they were
    THvsForm main;
    main.setGeometry(40, 30, 700, 500);
    main.show();
    QApplication::processEvents();
    THvsForm form;
    form.setGeometry(0, 0, 200, 100);
    kvui::SetMainForm(nullptr);
    form.MaxWindow(nullptr);
    EXPECT_EQ(form.geometry(), QRect(0, 0, 200, 100)) << "nothing before a main window exists";

    kvui::SetMainForm(&main);
    main.MaxWindow(nullptr);
    EXPECT_EQ(main.geometry(), QRect(40, 30, 700, 500)) << "nothing for the main window itself";

    // 801 is the first width above the limit: the form is laid over the main window, frame on
    // frame. At 800, as tested with `small` below, it is maximised instead.
    kvui::SetDesktopWidthOverride(801);
    form.MaxWindow(nullptr);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.frameGeometry(), main.frameGeometry()) << "the outer frames cover each other";
    EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);

    THvsForm small;
    kvui::SetDesktopWidthOverride(800);
    small.MaxWindow(nullptr);
    EXPECT_TRUE(small.windowState() & Qt::WindowMaximized);

    THvsForm around;
    auto *ed = new QLineEdit(&around);
    ed->setGeometry(10, 20, 100, 30);
    // The size comes from the control's far corner plus a margin of 10: 10 + 100 + 10 = 120 wide
    // and 20 + 30 + 10 = 60 high.
    around.MaxWindow(ed);
    EXPECT_EQ(around.size(), QSize(120, 60)) << "10 pixels beyond the control";
    // Desktop width and main form are global settings, so both are put back for the tests that
    // follow.
    kvui::SetDesktopWidthOverride(0);
    kvui::SetMainForm(nullptr);
}

// --- frame dialogs ---------------------------------------------------------------------------

namespace {
// The dialogs create their frames themselves, so a test has no pointer to a frame to ask. The
// steps write here instead, and each test that reads the log clears it first.
QStringList g_log;

// A frame that logs each step as "<window title>:<step>". The title tells which dialog of a
// sequence it sits in.
class TfrStep : public TfrLeer {
public:
    using TfrLeer::TfrLeer;
    // The dialog has no caption yet when this runs, which is why the expected logs show "?:init"
    // and not the caption.
    void DoInit() override { g_log << windowTitleOfStep() + ":init"; }
    // The line is logged before the failure, so a failed OK leaves its trace too. The flag is
    // cleared before the error is raised, since nothing after RaiseInputError runs; that way the
    // next OK succeeds.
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
    // Static because the test cannot reach the frame before it is shown. It has to be set before
    // the dialogs open, and the first failing OK uses it up.
    static inline bool failOk = false;
};
} // namespace

TEST(FrameDialogs, CancelledFirstStepNeverShowsTheSecond)
{
    g_log.clear();
    int shown = 0;
    // Cancels the first dialog and answers no other. The count of 1 and the log without a second
    // init show that the next frame was not even created and initialised.
    OnNextModal([&](QWidget *w) {
        ++shown;
        static_cast<THvsForm *>(w)->reject();
    });
    EXPECT_EQ(fm_Leer::ShowFrameDialogs({{FrameClassOf<TfrStep>(), QStringLiteral("Tankwagendaten übernehmen")},
                                         {FrameClassOf<TfrStep>(), QStringLiteral("Labordaten übernehmen")}}),
              mrCancel);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(g_log, QStringList({QStringLiteral("?:init"), QStringLiteral("Tankwagendaten übernehmen:cancel")}));
}

TEST(FrameDialogs, BothStepsWithOkAndAFailingDoOkKeepsTheDialogOpen)
{
    g_log.clear();
    TfrStep::failOk = true;
    BoxRecorder boxes;
    QStringList captions;
    // A named std::function and not a plain lambda, because it installs itself again for the
    // second dialog and must be able to refer to itself. It captures locals by reference, so it
    // has to live until ShowFrameDialogs has returned.
    std::function<void(QWidget *)> pressOk = [&](QWidget *w) {
        auto *dlg = static_cast<TfmLeer *>(w);
        captions << dlg->windowTitle();
        EXPECT_EQ(dlg->size(), QSize(320, 240)) << "the dialog takes the frame's size";
        dlg->Frame()->CloseParent(mrOk);
        // the first OK fails: press it again once the error box has been answered and the
        // failed OK is over (a press after a fixed time came, on a busy machine, before the first
        // had been taken)
        if (captions.size() == 1)
            WhenSettled(dlg, [dlg] { dlg->Frame()->CloseParent(mrOk); });
        // At "Eins" there is one caption, so the answer is installed once more; at "Zwei" there
        // are two and the chain ends. It must be installed while "Eins" is still open, because
        // "Zwei" follows without returning to the test.
        if (captions.size() < 2)
            OnNextModal<TfmLeer>(pressOk);
    };
    OnNextModal<TfmLeer>(pressOk);
    EXPECT_EQ(fm_Leer::ShowFrameDialogs({{FrameClassOf<TfrStep>(), QStringLiteral("Eins")},
                                         {FrameClassOf<TfrStep>(), QStringLiteral("Zwei")}}),
              mrOk);
    EXPECT_EQ(captions, QStringList({QStringLiteral("Eins"), QStringLiteral("Zwei")}));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Bitte Namen eingeben")});
    // "Eins:ok" appears twice, for the refused and the repeated OK, while init runs once per
    // dialog: a failed OK does not set the frame up again.
    EXPECT_EQ(g_log, QStringList({QStringLiteral("?:init"), QStringLiteral("Eins:ok"), QStringLiteral("Eins:ok"),
                                  QStringLiteral("?:init"), QStringLiteral("Zwei:ok")}));
}

TEST(FrameDialogs, ConfirmOrAbortIsSilentOnNo)
{
    TfmLeer dlg;
    BoxRecorder boxes(QStringLiteral("Nein"));
    // Answering No leaves ConfirmOrAbort through a silent abort, which Guarded reports as false.
    // Code placed after the question would therefore be skipped without a check of its own.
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
        // RaiseInputError does not return, so a short name does not reach SetModalResult and the
        // dialog stays open. "ab" has 2 characters and is refused, "abc" has 3 and passes.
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
    // Static because a class defined inside a function cannot use that function's ordinary local
    // variables.
    static int alive = 0;
    struct Counted : THvsForm {
        Counted(QWidget *o) : THvsForm(o) { ++alive; }
        ~Counted() override { --alive; }
    };
    OnNextModal([](QWidget *w) { static_cast<THvsForm *>(w)->SetModalResult(mrOk); });
    EXPECT_EQ(hvs_tools::ShowModalAndFree<Counted>(), mrOk);
    // Zero means the destructor has run by the time the result is returned. The caller gets the
    // number and no form to free.
    EXPECT_EQ(alive, 0);

    // a frame dialog that its frame closes with OK answers OK through the one routine
    struct FrameDialog : TfmLeer {
        // Places its frame in the constructor instead of going through ShowFrameDialog. Hence the
        // log below holds no init, and "?" for the caption nobody has set.
        FrameDialog(QWidget *o) : TfmLeer(o) { SetFrame(static_cast<TfrLeer *>(kvFrame::PlaceFrame(FrameClassOf<TfrStep>(), this))); }
    };
    g_log.clear();
    OnNextModal<TfmLeer>([](QWidget *w) { static_cast<TfmLeer *>(w)->Frame()->CloseParent(mrOk); });
    EXPECT_EQ(hvs_tools::ShowFormModal<FrameDialog>(), mrOk);
    EXPECT_EQ(g_log, QStringList{QStringLiteral("?:ok")});
    bool open = false;
    int runs = 0;
    // `open` is the guard: it is set while the work runs, so the nested call returns false without
    // running its own work, and it is cleared again at the end. The total of 1 comes from the
    // outer call.
    hvs_tools::RunOnce(open, [&] {
        EXPECT_FALSE(hvs_tools::RunOnce(open, [&] { ++runs; })) << "a second call only beeps";
        ++runs;
    });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(open);
}

// --- the public events belong to the users of a base ---------------------------------------------

namespace {
// Overrides the hook without calling the base. OnAfterCreate must fire all the same, so the base
// may not raise the event from inside the method that subclasses replace.
struct CreatedForm : THvsForm {
    int own = 0;
    void DoAfterCreate() override { ++own; }
};
struct CreatedFrame : ThvsFrame {
    int own = 0;
    void DoAfterCreate() override { ++own; }
};
// A page that refuses to be left while its edit is empty.
struct CheckedPage : ThvsWizardPage {
    using ThvsWizardPage::ThvsWizardPage;
    QLineEdit *ed = new QLineEdit(this);
    // Joins its own condition to the value it was given, so it can withdraw the permission but not
    // restore one that has already been refused.
    void DoChanging(bool &allow) override { allow = allow && !ed->text().isEmpty(); }
};
struct CountingWizard : ThvsWizard {
    int pageChanges = 0;
    void DoChangePage() override { ++pageChanges; }
};

// One base class and one of its events. `run` leaves the number of handler calls in `calls`; the
// names serve to label a failure.
struct EventCase {
    const char *base;
    const char *event;
    // Sets the event to count its calls, drives the object and checks the base's behaviour.
    std::function<void(int &calls)> run;
};
} // namespace

TEST(BaseEvents, ASubclassSettingTheEventsKeepsTheBaseBehaviour)
{
    const std::vector<EventCase> cases = {
        {"TfmLeer", "OnClose", [](int &calls) {
             g_log.clear();
             OnNextModal<TfmLeer>([&](QWidget *w) {
                 auto *dlg = static_cast<TfmLeer *>(w);
                 dlg->OnClose = [&](QObject *) { ++calls; };
                 dlg->Frame()->CloseParent(mrOk);
             });
             fm_Leer::ShowFrameDialog(FrameClassOf<TfrStep>(), QStringLiteral("Schritt"));
             EXPECT_EQ(g_log, QStringList({QStringLiteral("?:init"), QStringLiteral("Schritt:ok")})) << "the frame's OK ran";
         }},
        {"TfmLeer", "OnDestroy", [](int &calls) {
             TFormPtr<TfmLeer> dlg(new TfmLeer);
             // QPointer turns null by itself when the object it watches is destroyed. This makes
             // it possible to ask, without touching freed memory, whether the frame is still
             // there.
             QPointer<ThvsFrame> frame = kvFrame::PlaceFrame(FrameClassOf<TfrStep>(), dlg.get());
             dlg->SetFrame(static_cast<TfrLeer *>(frame.data()));
             dlg->OnDestroy = [&](QObject *) {
                 EXPECT_TRUE(frame) << "the handler sees the whole dialog";
                 ++calls;
             };
             // Destroys the dialog here and not at the end of the block, so that the frame can be
             // checked afterwards. The handler has to run before the frame is freed, as it still
             // expects to find it.
             dlg.reset();
             EXPECT_FALSE(frame) << "the frame is freed with its dialog";
         }},
        {"THvsForm", "OnAfterCreate", [](int &calls) {
             CreatedForm form;
             form.OnAfterCreate = [&](QObject *) { ++calls; };
             QApplication::processEvents();
             EXPECT_EQ(form.own, 1);
         }},
        {"ThvsFrame", "OnAfterCreate", [](int &calls) {
             CreatedFrame frame;
             frame.OnAfterCreate = [&](QObject *) { ++calls; };
             QApplication::processEvents();
             EXPECT_EQ(frame.own, 1);
         }},
        {"ThvsWizardPage", "OnChanging", [](int &calls) {
             QWidget window;
             auto *wiz = new ThvsWizard(&window);
             auto *first = new CheckedPage(wiz);
             new ThvsWizardPage(wiz);
             // Counts and leaves the permission as it is. Setting this event must not switch off
             // the page's own check, which refuses the first click because the edit is empty.
             first->OnChanging = [&](QObject *, bool &) { ++calls; };
             window.show();
             wiz->BtnNext()->Button()->click();
             EXPECT_EQ(wiz->ActivePage(), first) << "the page's own check still refuses";
             first->ed->setText(QStringLiteral("x"));
             wiz->BtnNext()->Button()->click();
             EXPECT_NE(wiz->ActivePage(), first);
         }},
        {"ThvsWizard", "OnChangePage", [](int &calls) {
             QWidget window;
             auto *wiz = new CountingWizard;
             // CountingWizard declares no constructor that takes a parent, so the window becomes
             // its parent afterwards and then frees it.
             wiz->setParent(&window);
             new ThvsWizardPage(wiz);
             new ThvsWizardPage(wiz);
             wiz->OnChangePage = [&](QObject *) { ++calls; };
             window.show();
             wiz->BtnNext()->Button()->click();
             EXPECT_EQ(wiz->pageChanges, 1);
         }},
        {"TMemData", "BeforePost", [](int &calls) {
             TMemData source, copy;
             source.AddField(QStringLiteral("A"), ftInteger);
             source.Open();
             for (int i = 0; i < 3; ++i) {
                 source.Append();
                 source.FieldByName(QStringLiteral("A"))->SetAsInteger(i);
                 source.Post();
             }
             copy.AddField(QStringLiteral("A"), ftInteger);
             copy.BeforePost = [&](TDataSet &) { ++calls; };
             copy.AfterPost = [&](TDataSet &) { ++calls; };
             // Three rows arrive without a call to either handler. The row posted afterwards
             // counts 2, one call before and one after the post.
             copy.LoadFromDataSet(source);
             EXPECT_EQ(copy.RecordCount(), 3);
             EXPECT_EQ(calls, 0) << "rows being loaded are no user's posts";
             copy.Append();
             copy.Post();
             EXPECT_EQ(calls, 2);
         }},
    };
    for (const EventCase &c : cases) {
        SCOPED_TRACE(std::string(c.base) + " x " + c.event);
        int calls = 0;
        c.run(calls);
        // At least one and not exactly one, because the cases differ: the dataset case ends with 2
        // calls.
        EXPECT_GE(calls, 1) << "the user's handler ran too";
    }
}

TEST(Messages, PostIsQueuedSendAnswers)
{
    THvsForm form;
    int got = 0;
    form.Messages.On(kvui::WM_USER + 407, [&](kvui::TMessage &m) { got += int(m.WParam); m.Result = 7; });
    // The posted message waits in the queue, so the sum is still 0 right after it and becomes 2
    // once the loop has run. SendMessage calls the handler at once instead: the sum goes to 5 and
    // the result the handler set, 7, comes back.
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
    // One number checks three counters by giving each its own decimal place. 10 means once to
    // `other` and not at all to the rest; 11 would show that the sender was reached too, 110 the
    // hidden window.
    EXPECT_EQ(toMain + toOther * 10 + toHidden * 100, 10);
}

#include "test_forms.moc"

// --- Escape does what Cancel does, on every kind of dialog --------------------------------------

namespace {
struct EscapeCase {
    // Names the dialog in the trace, so a failure shows which of the cases it belongs to.
    const char *kind;
    // Builds the dialog (not shown); `cancelled` counts what its cancel path ran.
    std::function<THvsForm *(int &cancelled)> make;
};

// Creates the layout with the first button, so the cases can add one or several without setting
// one up themselves.
void addButton(THvsForm *f, QPushButton *b)
{
    if (!f->layout())
        new QVBoxLayout(f);
    f->layout()->addWidget(b);
}
} // namespace

TEST(HvsFormKeys, EscapeClosesEveryKindOfDialogAsCancelDoes)
{
    const EscapeCase cases[] = {
        {"bound cancel button",
         [](int &cancelled) {
             auto *f = new THvsForm;
             auto *b = new QPushButton(QStringLiteral("Zurück"), f);
             addButton(f, b);
             QObject::connect(b, &QPushButton::clicked, [&cancelled] { ++cancelled; });
             // Bound to a modal result, so the click itself ends the dialog with mrCancel; the
             // handler connected above merely counts.
             f->BindModalResult(b, mrCancel);
             return f;
         }},
        {"cancel button with a handler of its own (roll back, then close)",
         [](int &cancelled) {
             auto *f = new THvsForm;
             auto *b = new QPushButton(QStringLiteral("&Abbrechen"), f);
             addButton(f, b);
             // No modal result is bound here: the handler closes the dialog itself. If Escape
             // closed the window directly, the handler would be bypassed and the roll-back it
             // stands for would not take place.
             QObject::connect(b, &QPushButton::clicked, f, [f, &cancelled] {
                 ++cancelled;
                 f->SetModalResult(mrCancel);
             });
             addButton(f, new QPushButton(QStringLiteral("OK"), f));
             return f;
         }},
        {"information window with OK only",
         [](int &cancelled) {
             auto *f = new THvsForm;
             addButton(f, new QPushButton(QStringLiteral("OK"), f));
             // There is no cancel button to press, so the closing itself is counted. Escape must
             // still give mrCancel and not the result of the OK button.
             f->OnClose = [&cancelled](QObject *) { ++cancelled; };
             return f;
         }},
        {"frame dialog",
         [](int &cancelled) {
             auto *f = new TfmLeer;
             f->OnClose = [&cancelled](QObject *) { ++cancelled; };
             return static_cast<THvsForm *>(f);
         }},
        {"wizard",
         [](int &cancelled) {
             auto *f = new THvsForm;
             auto *w = new ThvsWizard(f);
             new ThvsWizardPage(w);
             new ThvsWizardPage(w);
             (new QVBoxLayout(f))->addWidget(w);
             w->BtnCancel()->Button()->setObjectName(QStringLiteral("btnCancel"));
             // Counts clicks on the wizard's own cancel button, so Escape has to go through that
             // button and not just close the form around it.
             QObject::connect(w->BtnCancel()->Button(), &QPushButton::clicked, [&cancelled] { ++cancelled; });
             return f;
         }},
    };
    for (const EscapeCase &c : cases) {
        SCOPED_TRACE(c.kind);
        // Declared before the form, so it outlives it: the handlers hold a reference to this
        // counter and may still be called while the form is being closed or freed.
        int cancelled = 0;
        TFormPtr<THvsForm> f(c.make(cancelled));
        OnNextModal([](QWidget *w) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // The key starts at the focused control, as for a real user, and so has to find its
            // way up to the form. Without a focused control it goes to the window.
            QApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w, &esc);
        });
        EXPECT_EQ(f->ShowModal(), mrCancel);
        // Exactly once: a key that both pressed the cancel button and closed the window by a
        // second way would run the cancel path twice.
        EXPECT_EQ(cancelled, 1);
    }
}
