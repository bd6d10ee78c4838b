// The wizard: counting pages, vetoes, the last action and the finished state.
#include "foundation/kvException.h"
#include "foundation/ui/hvsWizard.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_gui_test.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kvguitest;

namespace {
// Four pages with one line edit each, in a window of fixed size, so the layout test can compare
// exact pixels. The window is declared before the wizard because the wizard's initialiser already
// uses its address.
struct WizardFixture : ::testing::Test {
    QWidget window;
    ThvsWizard *wiz = new ThvsWizard(&window);
    QList<ThvsWizardPage *> pages;
    QList<QLineEdit *> edits;
    int changes = 0;

    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            auto *p = new ThvsWizardPage(wiz);
            auto *lay = new QVBoxLayout(p);
            lay->addWidget(new QLabel(QStringLiteral("Schritt %1").arg(i + 1), p));
            auto *ed = new QLineEdit(p);
            lay->addWidget(ed);
            lay->addStretch();
            pages << p;
            edits << ed;
        }
        // Set only after the pages exist, so nothing that happens while they are built is counted.
        wiz->OnChangePage = [this](QObject *) { ++changes; };
        window.resize(500, 350);
        wiz->resize(500, 350);
    }
    QString status() const { return wiz->StatusLabel()->text(); }
    QPushButton *next() const { return wiz->BtnNext()->Button(); }
    QPushButton *back() const { return wiz->BtnBack()->Button(); }
};

TEST_F(WizardFixture, HiddenPagesAreSkippedAndNotCounted)
{
    // Of four pages three are left to count, and the page with index 2 is therefore shown as
    // "Seite 2".
    pages[1]->SetRuntimeVisible(false);
    window.show();
    EXPECT_EQ(wiz->ActivePage(), pages[0]);
    EXPECT_EQ(status(), QStringLiteral("Seite 1 von 3"));
    EXPECT_FALSE(back()->isEnabled());
    next()->click();
    EXPECT_EQ(wiz->ActivePage(), pages[2]);
    EXPECT_EQ(status(), QStringLiteral("Seite 2 von 3"));
    EXPECT_TRUE(pages[2]->isVisible());
    EXPECT_FALSE(pages[0]->isVisible());
    back()->click();
    EXPECT_EQ(wiz->ActivePage(), pages[0]);
    // One change for each of the two clicks; showing the window adds none.
    EXPECT_EQ(changes, 2);
}

TEST_F(WizardFixture, ThePageLeftDecidesWhichPageFollows)
{
    window.show();
    // leaving the first page shows the second only when its entry asks for it
    pages[1]->SetRuntimeVisible(false);
    bool needSecond = true;
    // The handler of the page being left runs before the next page is chosen, so a page it shows
    // or hides counts for the same click. It holds needSecond by reference and so reads the
    // current value each time.
    pages[0]->OnChanging = [&](QObject *, bool &) { pages[1]->SetRuntimeVisible(needSecond); };
    next()->click();
    EXPECT_EQ(wiz->ActivePage(), pages[1]);
    back()->click();
    // The second pass hides the page again from within the handler, and the same click then goes
    // from index 0 straight to index 2.
    needSecond = false;
    next()->click();
    EXPECT_EQ(wiz->ActivePage(), pages[2]);
}

TEST_F(WizardFixture, HidingTheActivePageMovesOnOrStays)
{
    window.show();
    wiz->SetActivePageIndex(2);
    pages[2]->SetRuntimeVisible(false);
    EXPECT_EQ(wiz->ActivePage(), pages[3]);
    // The wizard looks only behind the active page for a replacement. Pages 0 and 1 are still
    // visible, but it does not go back to them. The status then counts these two pages, and the
    // active one is no longer among them, which gives "0 von 2".
    pages[3]->SetRuntimeVisible(false);
    EXPECT_EQ(wiz->ActivePage(), pages[3]) << "no counting page behind: it stays";
    EXPECT_EQ(status(), QStringLiteral("Seite 0 von 2"));
}

TEST_F(WizardFixture, VetoAndInputErrorKeepThePage)
{
    BoxRecorder boxes;
    window.show();
    // The edit is empty, so the first check fails, shows its message and clears allow. The second
    // check finds allow already false and stays silent, so the user gets one message for one
    // click.
    pages[0]->OnChanging = [this](QObject *, bool &allow) {
        hvsWizard::CheckPage(!edits[0]->text().isEmpty(), allow, QStringLiteral("Bitte Datei angeben"), edits[0]);
        hvsWizard::CheckPage(false, allow, QStringLiteral("zweiter Fehler"), nullptr);
    };
    next()->click();
    EXPECT_EQ(wiz->ActivePage(), pages[0]);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(next()->isEnabled()) << "buttons come back after the event";

    // An input exception thrown by the handler works like a veto: its text is shown in a box, the
    // page stays and the buttons are enabled again.
    pages[0]->OnChanging = [](QObject *, bool &) { throw EkvExceptionEingabe(nullptr, QStringLiteral("Eingabe fehlt")); };
    next()->click();
    EXPECT_EQ(wiz->ActivePage(), pages[0]);
    EXPECT_TRUE(next()->isEnabled() && wiz->BtnCancel()->Button()->isEnabled());
    EXPECT_EQ(boxes.texts, QStringList({QStringLiteral("Bitte Datei angeben"), QStringLiteral("Eingabe fehlt")}));

    int shown = 0;
    pages[0]->OnChanging = nullptr;
    // OnShow runs while the buttons are still locked, so a click cannot start a second page change
    // from inside the first. They are enabled again once the click has been handled.
    pages[1]->OnShow = [&](QObject *) { ++shown; EXPECT_FALSE(next()->isEnabled()); };
    next()->click();
    EXPECT_EQ(wiz->ActivePage(), pages[1]);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(next()->isEnabled());
}

// Tab from "Weiter" goes on to "Abbrechen", then "Zurück"; a failing check puts the cursor into
// the control it names, wherever the cursor stood.
TEST_F(WizardFixture, ButtonsTabInTheirOrderAndAFailingCheckFocusesItsControl)
{
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    // The second page has a neighbour on both sides, so all three buttons are enabled. Tab would
    // pass over a disabled one and the order could not be seen.
    wiz->SetActivePageIndex(1);
    QApplication::processEvents();
    QPushButton *cancel = wiz->BtnCancel()->Button();
    ASSERT_TRUE(back()->isEnabled() && cancel->isEnabled() && next()->isEnabled());
    next()->setFocus(Qt::TabFocusReason);
    QStringList order{next()->text()};
    for (int i = 0; i < 2; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The focus widget is asked for anew in each turn, so the second Tab starts where the
        // first one led.
        QApplication::sendEvent(window.focusWidget(), &tab);
        auto *b = qobject_cast<QPushButton *>(window.focusWidget());
        order << (b ? b->text() : QStringLiteral("kein Knopf"));
    }
    EXPECT_EQ(order, (QStringList{next()->text(), cancel->text(), back()->text()}));

    // not the page's first field, where the cursor would fall anyway
    auto *named = new QLineEdit(pages[1]);
    pages[1]->layout()->addWidget(named);
    named->show();
    BoxRecorder boxes;
    // The first check holds and leaves allow alone, the second fails and names its control, and
    // the third is silent because allow is already false. If the third still acted, the focus
    // would end in edits[1].
    pages[1]->OnChanging = [&](QObject *, bool &allow) {
        hvsWizard::CheckPage(true, allow, QStringLiteral("erste Prüfung"), edits[1]);
        hvsWizard::CheckPage(false, allow, QStringLiteral("Bitte Wert angeben"), named);
        hvsWizard::CheckPage(false, allow, QStringLiteral("zweiter Fehler"), edits[1]);
    };
    // The focus starts on the button, so finding it in the named field afterwards proves that the
    // check moved it.
    next()->setFocus(Qt::TabFocusReason);
    next()->click();
    EXPECT_EQ(wiz->ActivePage(), pages[1]);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Bitte Wert angeben")});
    EXPECT_EQ(window.focusWidget(), named);
}

TEST_F(WizardFixture, LastActionAndFinished)
{
    window.show();
    wiz->SetActivePageIndex(3);
    EXPECT_FALSE(next()->isEnabled()) << "without a last action the next button is off on the last page";
    int lastActions = 0;
    bool allow = false;
    wiz->OnLastAction = [&](QObject *) { ++lastActions; };
    // The last page's own OnChanging is asked before the last action, so it can veto that as well.
    // Here it passes on the local allow, which is false for the first click and true for the
    // second.
    pages[3]->OnChanging = [&](QObject *, bool &a) { a = allow; };
    wiz->BtnNext()->SetLast_Caption(QStringLiteral("&Übernehmen"));
    // This switch is what enables the next button on the last page and gives it the last caption.
    wiz->BtnNext()->SetLast_TAction(true);
    EXPECT_EQ(next()->text(), QStringLiteral("&Übernehmen"));
    EXPECT_TRUE(next()->isEnabled());
    next()->click();
    EXPECT_EQ(lastActions, 0) << "vetoed";
    allow = true;
    next()->click();
    EXPECT_EQ(lastActions, 1);

    wiz->SetFinished(true);
    EXPECT_FALSE(next()->isEnabled());
    EXPECT_FALSE(back()->isEnabled());
    // Taking the finished state back enables the back button again, so the state is not final.
    wiz->SetFinished(false);
    EXPECT_TRUE(back()->isEnabled());
    wiz->SetActivePageIndex(2);
    // Away from the last page the button has its normal caption again, although the last caption
    // is still set.
    EXPECT_EQ(next()->text(), QStringLiteral("&Weiter >"));
}

TEST_F(WizardFixture, LayoutOfTheButtonStrip)
{
    window.show();
    // In numbers: left 300, top 322, size 90 by 25. The back button ends at 300, directly where
    // the next button begins, and cancel ends 5 pixels before the edge. QRect::right() is left +
    // width - 1, hence the + 1 below. The page keeps the height above the strip, 350 - 42 = 308.
    EXPECT_EQ(next()->geometry(), QRect(500 - 110 - 90, 350 - 28, 90, 25));
    EXPECT_EQ(back()->geometry().right() + 1, 500 - 200);
    EXPECT_EQ(wiz->BtnCancel()->Button()->geometry().right() + 1, 500 - 5);
    EXPECT_EQ(pages[0]->geometry(), QRect(0, 0, 500, 350 - 42));
}

// A run's total is fixed when it starts: the pages shown then and the page it will show by
// itself at its end (a print page), whatever is shown or hidden on the way.
TEST_F(WizardFixture, TheCounterKeepsTheTotalOfTheRun)
{
    pages[3]->SetRuntimeVisible(false);
    // The hidden page is still counted in the total: three visible pages and this one give 4.
    pages[3]->SetFollowsRun(true);
    window.show();
    QStringList seen{status()};
    next()->click();
    seen << status();
    next()->click();
    seen << status();
    EXPECT_FALSE(next()->isEnabled()) << "the print page is not reached by the buttons";
    // Showing the page in the middle of the run does not raise the total to 5, since it was
    // counted from the start.
    pages[3]->SetRuntimeVisible(true);
    wiz->SetActivePage(pages[3]);
    seen << status();
    EXPECT_EQ(seen, (QStringList{"Seite 1 von 4", "Seite 2 von 4", "Seite 3 von 4", "Seite 4 von 4"}));
    // back at the start, a run without the print page counts three
    pages[3]->SetRuntimeVisible(false);
    pages[3]->SetFollowsRun(false);
    // Returning to the first page starts a new run, and the total is taken afresh from the
    // settings made just above.
    wiz->SetActivePage(pages[0]);
    EXPECT_EQ(status(), QStringLiteral("Seite 1 von 3"));
}

// In a narrow dialog the counter is still read whole.
TEST(Wizard, TheCounterIsNeverCut)
{
    QWidget dialog;
    auto *lay = new QVBoxLayout(&dialog);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *wiz = new ThvsWizard(&dialog);
    lay->addWidget(wiz);
    new ThvsWizardPage(wiz);
    dialog.resize(360, 220);
    dialog.show();
    QApplication::processEvents();
    QLabel *status = wiz->StatusLabel();
    EXPECT_EQ(status->text(), QStringLiteral("Seite 1 von 1"));
    // Two conditions together: the text fits inside the label, and the label ends before the back
    // button, so the text is neither cut nor covered.
    EXPECT_GE(status->contentsRect().width(), status->fontMetrics().horizontalAdvance(status->text()));
    EXPECT_LE(status->geometry().right(), wiz->BtnBack()->Button()->geometry().left());
}

// The wizard as a user sees it; KV_UI_SHOTS names a folder to keep the picture in. The picture
// shows the third page (the second counting one), its status text and the button strip.
TEST_F(WizardFixture, PictureOfTheWizard)
{
    pages[1]->SetRuntimeVisible(false);
    window.show();
    next()->click();
    QApplication::processEvents();
    const QImage img = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Equal sizes also mean that one image pixel is one widget pixel, which the coordinates used
    // below rely on.
    ASSERT_EQ(img.size(), window.size());
    // dark pixels in a part of the window: something is written there
    auto ink = [&](QWidget *w) {
        const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
        int n = 0;
        // QRect's bottom and right still belong to the rectangle, hence <= in both loops.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(img.pixel(x, y)) < 110;
        return n;
    };
    EXPECT_EQ(status(), QStringLiteral("Seite 2 von 3"));
    EXPECT_GT(ink(wiz->StatusLabel()), 30) << "the status text is drawn";
    EXPECT_GT(ink(pages[2]->findChild<QLabel *>()), 20) << "the third page's caption is drawn";
    EXPECT_GT(ink(next()), 20) << "the next button is drawn with its text";
    EXPECT_FALSE(pages[0]->isVisible());
    // the strip below the page is the window's colour apart from its controls
    const QPoint strip = wiz->mapTo(&window, QPoint(wiz->width() / 2 - 40, wiz->height() - 4));
    EXPECT_EQ(QColor(img.pixel(strip)), wiz->palette().window().color());
    // The picture is written only when the variable is set; the checks above do not depend on it.
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        img.save(dir + QStringLiteral("/wizard.png"));
}

} // namespace
