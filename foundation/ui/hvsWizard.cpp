/*
 * Runs a sequence of child pages of which one is active, above a painted strip with three buttons
 * and a counter. pages_ holds the order, and InsertPage and RemovePage keep it in step with each
 * page's wizard_ pointer. A click goes through ButtonClick to GoPage, which asks the page being
 * left, switches with ShowPage, runs the new page's set-up and then reports the change. Nothing
 * becomes active until Loaded has ended the building phase. Changes to pages or captions end in
 * UpdateLayout or UpdateButtons, which derive the strip anew from the current state.
 */
#include "foundation/ui/hvsWizard.h"

#include "foundation/ui/HVS_StrDlg.h"
#include "platform/core/kv_format.h"
#include "platform/ui/kv_boundary.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

// ---------------------------------------------------------------------------------------------
// Page

ThvsWizardPage::ThvsWizardPage(ThvsWizard *wizard) : QWidget(wizard)
{
    // An explicitly hidden child stays hidden when its parent is shown; ShowPage makes the page
    // visible when its turn comes.
    QWidget::setVisible(false);
    if (wizard)
        SetWizard(wizard);
}

ThvsWizardPage::~ThvsWizardPage()
{
    if (wizard_)
        wizard_->RemovePage(this);
}

void ThvsWizardPage::SetWizard(ThvsWizard *wizard)
{
    if (wizard_ == wizard)
        return;
    // The old wizard has to let go first: RemovePage clears wizard_, which InsertPage then sets to
    // the new one. With null the page just leaves its wizard.
    if (wizard_)
        wizard_->RemovePage(this);
    if (wizard) {
        setParent(wizard);
        wizard->InsertPage(this);
    }
}

void ThvsWizardPage::changing(bool &allow)
{
    // The class's own check comes first, and its veto keeps OnChanging from running, so a handler
    // can add a refusal but not lift one.
    DoChanging(allow);
    if (allow && OnChanging)
        OnChanging(this, allow);
}

void ThvsWizardPage::shown()
{
    DoShow();
    if (OnShow)
        OnShow(this);
}

void ThvsWizardPage::changeBack()
{
    DoChangeBack();
    if (OnChangeBack)
        OnChangeBack(this);
}

int ThvsWizardPage::Index() const
{
    // Before the page joins a wizard this is the index asked for with SetIndex, or -1 for none.
    return wizard_ ? int(wizard_->pages_.indexOf(const_cast<ThvsWizardPage *>(this))) : pendingIndex_;
}

void ThvsWizardPage::SetIndex(int index)
{
    if (!wizard_) {
        pendingIndex_ = index;
        return;
    }
    auto &list = wizard_->pages_;
    // Clamped to the existing places: in a list of four, 9 becomes 3 and -2 becomes 0. An index
    // set before joining is stored as given and judged by InsertPage.
    index = qBound(0, index, int(list.size()) - 1);
    list.move(list.indexOf(this), index);
    wizard_->UpdateLayout();
}

void ThvsWizardPage::SetEnableBack(bool v)
{
    enableBack_ = v;
    if (wizard_)
        wizard_->UpdateButtons();
}

void ThvsWizardPage::SetRuntimeVisible(bool v)
{
    if (runtimeVisible_ == v)
        return;
    runtimeVisible_ = v;
    if (!wizard_)
        return;
    // Leaving goes through GoPage, so the page's checks and the next page's set-up run as they do
    // for a click. While loading no page is active yet and Loaded picks one.
    if (!v && wizard_->active_ == this && !wizard_->loading_)
        wizard_->GoPage(true);
    wizard_->UpdateLayout();
}

void ThvsWizardPage::SetFollowsRun(bool v)
{
    followsRun_ = v;
    if (wizard_)
        wizard_->UpdateLayout();
}

// ---------------------------------------------------------------------------------------------
// Buttons

ThvsWizardBtn::ThvsWizardBtn(ThvsWizard *wizard, int kind)
    : wizard_(wizard), kind_(kind), button_(new QPushButton(wizard)), caption_(DefaultCaption(kind))
{
    button_->setText(caption_);
    // Return on the button that has the cursor presses it; the page shows with the cursor on "&Weiter >"
    button_->setAutoDefault(true);
    button_->setObjectName(kind == 0 ? QStringLiteral("btnBack") : kind == 1 ? QStringLiteral("btnNext") : QStringLiteral("btnCancel"));
    // The wizard is the connection's context because this class is no QObject. It also is the
    // button's Qt parent and frees it; the wrapper itself is deleted by the wizard's destructor.
    QObject::connect(button_, &QPushButton::clicked, wizard, kvui::Slot([wizard, kind] { wizard->ButtonClick(kind); }));
}

QString ThvsWizardBtn::DefaultCaption(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("< &Zurück");
    case 1: return QStringLiteral("&Weiter >");
    default: return QStringLiteral("Abbrechen");
    }
}

void ThvsWizardBtn::SetCaption(const QString &c)
{
    caption_ = c;
    // The text isn't set on the button here: UpdateButtons chooses between this caption and the
    // one for the last page.
    wizard_->UpdateLayout();
}

void ThvsWizardBtnNext::SetLast_Caption(const QString &c)
{
    lastCaption_ = c;
    wizard_->UpdateLayout();
}

void ThvsWizardBtnNext::SetLast_TAction(bool v)
{
    lastTAction_ = v;
    wizard_->UpdateLayout();
}

// ---------------------------------------------------------------------------------------------
// Wizard

ThvsWizard::ThvsWizard(QWidget *parent) : QWidget(parent)
{
    // made in their Tab order ("Weiter", "Abbrechen", "Zurück"): Qt 6.4's setTabOrder leaves a
    // widget made before its predecessor where it stood
    btnNext_ = new ThvsWizardBtnNext(this);
    btnCancel_ = new ThvsWizardBtn(this, 2);
    btnBack_ = new ThvsWizardBtn(this, 0);
    bevel_ = new QFrame(this);
    bevel_->setFrameShape(QFrame::HLine);
    bevel_->setFrameShadow(QFrame::Sunken);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    // the counter beside the three buttons is never cut
    setMinimumWidth(320 + status_->fontMetrics().horizontalAdvance(QStringLiteral("Seite 99 von 99")) + 8);
    resize(400, 300);
}

ThvsWizard::~ThvsWizard()
{
    destroying_ = true;
    // The pages are children that QWidget's destructor deletes later, when pages_ is already gone.
    // With wizard_ cleared, their own destructors don't call RemovePage on it.
    for (ThvsWizardPage *p : pages_)
        p->wizard_ = nullptr;
    delete btnBack_;
    delete btnNext_;
    delete btnCancel_;
}

void ThvsWizard::SetStatusText(bool v)
{
    statusText_ = v;
    status_->setVisible(v);
    status_->setEnabled(v);
}

int ThvsWizard::ActivePageIndex() const
{
    // -1 without an active page also makes nextPage start its search at index 0.
    return active_ ? int(pages_.indexOf(active_)) : -1;
}

void ThvsWizard::SetActivePageIndex(int index)
{
    if (index >= 0 && index < pages_.size())
        ShowPage(pages_[index]);
}

void ThvsWizard::InsertPage(ThvsWizardPage *page)
{
    if (pages_.contains(page))
        return;
    page->wizard_ = this;
    // The index asked for counts once: 1 in a list of three inserts before the second page, while
    // 5 or -1 appends.
    if (page->pendingIndex_ >= 0 && page->pendingIndex_ < pages_.size())
        pages_.insert(page->pendingIndex_, page);
    else
        pages_.append(page);
    page->pendingIndex_ = -1;
    UpdateLayout();
}

void ThvsWizard::RemovePage(ThvsWizardPage *page)
{
    const qsizetype i = pages_.indexOf(page);
    if (i < 0)
        return;
    if (active_ == page) {
        // Cleared before ShowPage, which would otherwise move the focus to this page and hide it
        // although it may be in its destructor. When the first page goes, no page is active
        // afterwards.
        active_ = nullptr;
        if (i > 0 && !destroying_)
            ShowPage(pages_[i - 1]);
    }
    pages_.removeAt(i);
    page->wizard_ = nullptr;
    if (!destroying_)
        UpdateLayout();
}

ThvsWizardPage *ThvsWizard::nextPage() const
{
    // Hidden pages are skipped, so null means that no visible page follows; that is what makes the
    // active page the last one for the buttons.
    for (qsizetype i = ActivePageIndex() + 1; i < pages_.size(); ++i)
        if (counts(pages_[i]))
            return pages_[i];
    return nullptr;
}

ThvsWizardPage *ThvsWizard::previousPage() const
{
    for (qsizetype i = ActivePageIndex() - 1; i >= 0; --i)
        if (counts(pages_[i]))
            return pages_[i];
    return nullptr;
}

template <class F>
void ThvsWizard::withButtonsDisabled(F &&fn)
{
    QPushButton *buttons[] = {btnBack_->Button(), btnNext_->Button(), btnCancel_->Button()};
    bool states[3];
    for (int i = 0; i < 3; ++i) {
        states[i] = buttons[i]->isEnabled();
        buttons[i]->setEnabled(false);
    }
    // A destructor puts the states back, so they return even when fn throws. Each button gets its
    // former state, not simply enabled.
    struct Restore {
        QPushButton **b;
        bool *s;
        ~Restore()
        {
            for (int i = 0; i < 3; ++i)
                b[i]->setEnabled(s[i]);
        }
    } restore{buttons, states};
    fn();
}

void ThvsWizard::GoPage(bool forward)
{
    // Compared at the end, so a vetoed step or one with no page to go to raises no change event.
    const int before = ActivePageIndex();
    if (forward) {
        // Asked before the checks run: without a following page the active one is not troubled
        // with a veto question.
        if (nextPage()) {
            bool allow = true;
            if (ThvsWizardPage *page = active_)
                withButtonsDisabled([&] { page->changing(allow); });
            // the page left may have shown or hidden the pages after it
            if (ThvsWizardPage *next = allow ? nextPage() : nullptr) {
                ShowPage(next);
                // the new page is drawn before its possibly long set-up runs
                next->repaint();
                withButtonsDisabled([&] { next->shown(); });
            }
        }
    } else if (ThvsWizardPage *prev = previousPage()) {
        // Going back can't be refused, and the page returned to gets no shown call, so its set-up
        // isn't repeated over what the user entered.
        if (ThvsWizardPage *page = active_)
            withButtonsDisabled([&] { page->changeBack(); });
        ShowPage(prev);
    }
    if (ActivePageIndex() != before) {
        DoChangePage();
        if (OnChangePage)
            OnChangePage(this);
    }
}

void ThvsWizard::ButtonClick(int kind)
{
    switch (kind) {
    case 0:
        GoPage(false);
        break;
    case 1:
        // On the last page the button acts only with Last_TAction set. The page's checks apply
        // here too, and a veto stops both the hook and OnLastAction.
        if (nextPage()) {
            GoPage(true);
        } else if (btnNext_->Last_TAction()) {
            bool allow = true;
            if (active_)
                active_->changing(allow);
            if (allow) {
                DoLastAction();
                if (OnLastAction)
                    OnLastAction(this);
            }
        }
        break;
    default:
        DoCancel();
        break;
    }
}

void ThvsWizard::DoCancel()
{
    // A wizard that is its own top-level window is left open; otherwise the window around it is
    // closed.
    if (QWidget *w = window(); w != this)
        w->close();
}

void ThvsWizard::ShowPage(ThvsWizardPage *page)
{
    // Requests made while loading are dropped, so a page can be activated only after Loaded.
    if (loading_ || !page || page->wizard_ != this || page == active_)
        return;
    if (ThvsWizardPage *old = active_) {
        QWidget *focus = QApplication::focusWidget();
        // A field inside the old page loses the focus while the page is still visible, so that a
        // line edit finishes its editing before the page goes.
        if (focus && old->isAncestorOf(focus))
            old->setFocus();
        old->hide();
    }
    page->raise();
    page->show();
    active_ = page;
    // Has to follow the change of active_, from which the counter and the buttons are worked out.
    UpdateLayout();
    // Queued, so that GoPage can first run the page's set-up and enable the buttons again; the
    // search then sees the controls as they ended up.
    QTimer::singleShot(0, this, kvui::Slot([this] { focusFirstControl(); }));
}

void ThvsWizard::focusFirstControl()
{
    if (!active_)
        return;
    QWidget *fallback = nullptr;
    // The focus chain is a ring through the whole window, hence the stop at the page itself and
    // the test for its descendants. The first Tab stop wins; a control that takes focus in another
    // way is remembered in case there is none.
    for (QWidget *w = active_->nextInFocusChain(); w && w != active_; w = w->nextInFocusChain()) {
        if (!active_->isAncestorOf(w) || !w->isVisibleTo(active_) || !w->isEnabled())
            continue;
        if (w->focusPolicy() & Qt::TabFocus) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
        if (!fallback && w->focusPolicy() != Qt::NoFocus)
            fallback = w;
    }
    if (fallback)
        fallback->setFocus();
    else if (btnNext_->Button()->isEnabled())
        btnNext_->Button()->setFocus();
    else if (btnCancel_->Button()->isEnabled() && btnCancel_->Caption() != ThvsWizardBtn::DefaultCaption(2))
        btnCancel_->Button()->setFocus(); // the last page of work done, nothing on it to choose: Return ends it
}

void ThvsWizard::UpdateLayout()
{
    if (destroying_)
        return;
    // At 500 x 300 the buttons start at x 210, 300 and 405 and y 272; the status label spans 20 to
    // 200 and so ends before the first of them.
    const int h = height(), w = width();
    const int top = h - 28;
    auto place = [&](ThvsWizardBtn *b, int rightGap) { b->Button()->setGeometry(w - rightGap - 90, top, 90, 25); };
    place(btnBack_, 200);
    place(btnNext_, 110);
    place(btnCancel_, 5);
    UpdateButtons();
    // the total is what this run shows: the pages shown and those it will show by itself, so that
    // it stays from the run's first page to its last
    int position = 0, counting = 0;
    // Of four pages with the third hidden, the last shows "Seite 3 von 3"; if the third follows
    // the run, it shows "Seite 4 von 4". The position is 0 while no page is active.
    for (ThvsWizardPage *p : pages_) {
        if (!countsForRun(p))
            continue;
        ++counting;
        if (p == active_)
            position = counting;
    }
    status_->setText(kv::Format(QStringLiteral("Seite %d von %d"), {position, counting}));
    status_->setGeometry(20, top + 5, qMax(0, w - 320), 18);
    bevel_->setGeometry(3, top - 8, w - 6, 3);
    // Hidden pages are sized as well, so each already fits when it is shown. The 42 left at the
    // bottom must match the strip in paintEvent.
    for (ThvsWizardPage *p : pages_)
        p->setGeometry(0, 0, w, qMax(0, h - 42));
    update();
}

void ThvsWizard::UpdateButtons()
{
    btnCancel_->Button()->setText(btnCancel_->Caption());
    btnCancel_->Button()->setEnabled(true);
    btnBack_->Button()->setText(btnBack_->Caption());
    // Both must agree: a visible page before this one, and the active page's own permission.
    btnBack_->Button()->setEnabled(previousPage() && active_ && active_->enableBack_);
    const bool hasNext = nextPage() != nullptr;
    btnNext_->Button()->setEnabled(hasNext || btnNext_->Last_TAction());
    // The last caption appears only when no visible page follows and one was given; otherwise the
    // normal caption stays.
    btnNext_->Button()->setText(!hasNext && !btnNext_->Last_Caption().isEmpty() ? btnNext_->Last_Caption()
                                                                               : btnNext_->Caption());
}

void ThvsWizard::SetFinished(bool finished)
{
    // The end of pages_ is meant, whether or not that page is visible or active.
    ThvsWizardPage *last = pages_.isEmpty() ? nullptr : pages_.last();
    if (finished) {
        // With no page to follow, this disables the next button; the last page's back permission
        // is stored and withdrawn, so the finished work can't be re-entered from there.
        btnNext_->SetLast_TAction(false);
        if (last) {
            last->savedEnableBack_ = last->enableBack_;
            last->hasSaved_ = true;
            last->SetEnableBack(false);
        }
    } else {
        btnNext_->SetLast_TAction(true);
        // Without an earlier SetFinished(true) nothing was stored, and back stays disabled on the
        // last page.
        if (last)
            last->SetEnableBack(last->hasSaved_ && last->savedEnableBack_);
    }
}

void ThvsWizard::Loaded()
{
    if (!loading_)
        return;
    // Cleared first, because ShowPage refuses while it is set. This also makes later calls, such
    // as one at each show, do nothing.
    loading_ = false;
    for (ThvsWizardPage *p : pages_)
        if (counts(p)) {
            // The first page comes up without its shown call, so DoShow and OnShow don't run for
            // it here.
            ShowPage(p);
            break;
        }
    UpdateLayout();
}

void ThvsWizard::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    UpdateLayout();
}

void ThvsWizard::showEvent(QShowEvent *e)
{
    Loaded();
    QWidget::showEvent(e);
}

namespace {
// A field a person types into (a choice box or button is none).
bool typedInto(const QWidget *w)
{
    // A null pointer fails all three casts and gives false, so callers may pass a focusProxy()
    // that doesn't exist.
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           (qobject_cast<const QComboBox *>(w) && static_cast<const QComboBox *>(w)->isEditable());
}
} // namespace

void ThvsWizard::keyPressEvent(QKeyEvent *e)
{
    // Return in the page's last field to type into (or on a choice) presses "Weiter >"; in a field
    // with another one after it, the window moves on to that one as everywhere. On the last page of
    // a wizard whose work is done (its "Abbrechen" renamed, "&Ende") it presses that button.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    QWidget *focus = QApplication::focusWidget();
    const auto shown = [](const QPushButton *b) { return b->isVisible() && b->isEnabled(); };
    QPushButton *press = shown(btnNext_->Button()) ? btnNext_->Button() : nullptr;
    if (!press && shown(btnCancel_->Button()) && btnCancel_->Caption() != ThvsWizardBtn::DefaultCaption(2))
        press = btnCancel_->Button();
    // The key arrives here when the focused control left it unaccepted. isAncestorOf is false for
    // null, so focus can be used without a further test below.
    if (enter && !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) && active_ && active_->isAncestorOf(focus) && press) {
        bool fieldAfter = false;
        // the stops Tab would go to next, up to the first outside the page
        if (typedInto(focus) || typedInto(focus->focusProxy()))
            for (QWidget *w = focus->nextInFocusChain(); w && w != focus; w = w->nextInFocusChain()) {
                // Passed over are controls that Tab wouldn't stop at and those that hand their
                // focus to another widget. With "Name" and "Ort" on a page, Return in "Name" finds
                // "Ort" and presses nothing; from "Ort" the next stop lies outside the page and
                // the button is pressed.
                if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled() || w->focusProxy())
                    continue;
                if (!active_->isAncestorOf(w))
                    break;
                if (typedInto(w)) {
                    fieldAfter = true;
                    break;
                }
            }
        if (!fieldAfter) {
            e->accept();
            press->click();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void ThvsWizard::paintEvent(QPaintEvent *)
{
    if (pages_.isEmpty())
        return;
    QPainter p(this);
    // Fills the strip below the pages with the window colour, behind the buttons and the counter.
    p.fillRect(QRect(0, height() - 42, width(), 42), palette().window());
}

namespace hvsWizard {

void CheckPage(bool condition, bool &allowChange, const QString &msg, QWidget *control)
{
    // An earlier refusal ends the call at once, so checks can be written one below the other: if
    // the second of three fails, the third shows no message and leaves the focus alone.
    if (!allowChange || condition)
        return;
    allowChange = false;
    if (!msg.isEmpty())
        HVS_Str::ShowError(msg);
    if (control)
        control->setFocus();
}

} // namespace hvsWizard
