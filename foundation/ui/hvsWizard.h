#pragma once
// The wizard of the multi-step dialogs: one page at a time above a strip with "< &Zurück",
// "&Weiter >", "Abbrechen" and "Seite %d von %d". Pages can veto going forward and can be hidden
// at run time; the last page may end with a last action.
#include <QFrame>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class ThvsWizard;

using TWizardNotify = std::function<void(QObject *Sender)>;
using TTabChangingEvent = std::function<void(QObject *Sender, bool &AllowChange)>;

class ThvsWizardPage : public QWidget {
    Q_OBJECT
public:
    // A page made with the wizard as parent joins it.
    explicit ThvsWizardPage(ThvsWizard *wizard = nullptr);
    ~ThvsWizardPage() override;

    ThvsWizard *Wizard() const { return wizard_; }
    void SetWizard(ThvsWizard *wizard);
    int Index() const;
    void SetIndex(int index);

    bool EnableBack() const { return enableBack_; }
    void SetEnableBack(bool v);
    bool RuntimeVisible() const { return runtimeVisible_; }
    void SetRuntimeVisible(bool v);
    // A hidden page the run shows by itself later (its result or print page): the buttons skip
    // it, the page counter counts it from the run's start.
    bool FollowsRun() const { return followsRun_; }
    void SetFollowsRun(bool v);

    // Left to the users of a page; a page class extends the behaviour through the hooks below.
    TWizardNotify OnChangeBack;
    TTabChangingEvent OnChanging;
    TWizardNotify OnShow;

protected:
    // Run before the events of the same name: a page class's own checks and set-up.
    virtual void DoChanging(bool & /*AllowChange*/) {}
    virtual void DoShow() {}
    virtual void DoChangeBack() {}

private:
    void changing(bool &allow);
    void shown();
    void changeBack();
    friend class ThvsWizard;
    ThvsWizard *wizard_ = nullptr;
    bool enableBack_ = true;
    bool runtimeVisible_ = true;
    bool followsRun_ = false;
    bool savedEnableBack_ = false;
    bool hasSaved_ = false;
    int pendingIndex_ = -1;
};

class ThvsWizardBtn {
public:
    ThvsWizardBtn(ThvsWizard *wizard, int kind);
    virtual ~ThvsWizardBtn() = default;
    int Kind() const { return kind_; }
    QPushButton *Button() const { return button_; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString &c);
    static QString DefaultCaption(int kind);

protected:
    ThvsWizard *wizard_;
    int kind_;
    QPushButton *button_;
    QString caption_;
};

class ThvsWizardBtnNext : public ThvsWizardBtn {
public:
    explicit ThvsWizardBtnNext(ThvsWizard *wizard) : ThvsWizardBtn(wizard, 1) {}
    QString Last_Caption() const { return lastCaption_; }
    void SetLast_Caption(const QString &c);
    bool Last_TAction() const { return lastTAction_; }
    void SetLast_TAction(bool v);

private:
    QString lastCaption_;
    bool lastTAction_ = false;
};

class ThvsWizard : public QWidget {
    Q_OBJECT
public:
    explicit ThvsWizard(QWidget *parent = nullptr);
    ~ThvsWizard() override;

    ThvsWizardBtn *BtnBack() const { return btnBack_; }
    ThvsWizardBtnNext *BtnNext() const { return btnNext_; }
    ThvsWizardBtn *BtnCancel() const { return btnCancel_; }
    bool StatusText() const { return statusText_; }
    void SetStatusText(bool v);
    QLabel *StatusLabel() const { return status_; }

    // Left to the users of the wizard; a derived wizard overrides the hooks below.
    TWizardNotify OnLastAction;
    TWizardNotify OnChangePage;

    ThvsWizardPage *ActivePage() const { return active_; }
    void SetActivePage(ThvsWizardPage *page) { ShowPage(page); }
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    int PageCount() const { return int(pages_.size()); }
    ThvsWizardPage *GetPage(int index) const { return pages_.value(index); }

    void InsertPage(ThvsWizardPage *page);
    void RemovePage(ThvsWizardPage *page);
    void GoPage(bool forward);
    void ButtonClick(int kind);
    void ShowPage(ThvsWizardPage *page);
    void UpdateLayout();
    void UpdateButtons();
    void SetFinished(bool finished);

    // Ends building: the first counting page becomes active. Runs by itself at the first show.
    void Loaded();

protected:
    virtual void DoLastAction() {}
    virtual void DoChangePage() {}
    // The cancel button: closes the window.
    virtual void DoCancel();
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    // Return in a page's field presses "Weiter >", the wizard's default.
    void keyPressEvent(QKeyEvent *e) override;

private:
    friend class ThvsWizardPage;
    ThvsWizardPage *nextPage() const;
    ThvsWizardPage *previousPage() const;
    static bool counts(const ThvsWizardPage *p) { return p->runtimeVisible_; }
    static bool countsForRun(const ThvsWizardPage *p) { return p->runtimeVisible_ || p->followsRun_; }
    void focusFirstControl();
    template <class F>
    void withButtonsDisabled(F &&fn);

    QList<ThvsWizardPage *> pages_;
    ThvsWizardPage *active_ = nullptr;
    ThvsWizardBtn *btnBack_;
    ThvsWizardBtnNext *btnNext_;
    ThvsWizardBtn *btnCancel_;
    QFrame *bevel_;
    QLabel *status_;
    bool statusText_ = true;
    bool loading_ = true;
    bool destroying_ = false;
};

namespace hvsWizard {
// For OnChanging handlers: the first failing check vetoes, shows its message and focuses the control.
void CheckPage(bool condition, bool &allowChange, const QString &msg, QWidget *control);
} // namespace hvsWizard
