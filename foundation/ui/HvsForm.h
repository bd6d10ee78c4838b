#pragma once
// Base of every window: Enter moves on like Tab, OnAfterCreate once the window's loop runs,
// OnFirstActivate on the first activation, placement over the main window, lookup of an open
// window of the same class, window messages, and close handlers whose errors keep it open.
//
// The public events (OnClose, OnTestReturn, ...) belong to the users of a window. A derived
// class extends the base through the virtual hooks (DoClose, DoTestReturn, ...), which run
// before the event of the same name, so that setting an event never switches off a base's
// behaviour. A class frees its own parts in its destructor.
#include "platform/ui/kv_messages.h"

#include <QApplication>
#include <QDialog>
#include <functional>
#include <initializer_list>
#include <memory>

class QAbstractButton;

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

using TNotifyEvent = std::function<void(QObject *Sender)>;
using TTestReturnEvent = std::function<void(QObject *Sender, bool &ReplaceReturn)>;
using TCloseQueryEvent = std::function<void(QObject *Sender, bool &CanClose)>;

class THvsForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int WM_AFTERCREATE = kvui::WM_USER + 200;

    // Forms have no owner window: the application owns them (nullptr).
    explicit THvsForm(QWidget *owner = nullptr);
    ~THvsForm() override;

    // Enter moves on like Tab (where the focused control does not keep it).
    bool ActivReturn() const { return activReturn_; }
    void SetActivReturn(bool on) { activReturn_ = on; }
    QString TagString;
    bool MainFormSize = false;

    TNotifyEvent OnAfterCreate;
    TNotifyEvent OnFirstActivate;
    TNotifyEvent OnActivate;
    TTestReturnEvent OnTestReturn;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnClose;
    // Runs once when the window is freed: with the whole window still there when it goes through
    // Free(), Release() or deleteLater() (the modal routines do), else from this base's
    // destructor, when only the THvsForm part is left.
    TNotifyEvent OnDestroy;

    // Handlers of window messages sent or posted to this window.
    kvui::TMessageMap Messages;

    int ShowModal();
    int exec() override;
    int ModalResult() const { return result(); }
    // Frees the window now (OnDestroy first), or after the current event.
    static void Free(THvsForm *form);
    void Release() { deleteLater(); }
    // Ends the modal run with this result once the close handlers allow it; mrNone does nothing.
    void SetModalResult(int mr);
    // The button ends the modal run with the result; an mrCancel button also answers Escape.
    void BindModalResult(QAbstractButton *button, int mr);

    void MaxWindow(QWidget *aControl);

    // The open window of exactly this class (first in the list of top-level windows), else a new
    // one, not shown.
    template <class T>
    static T *AutoCreate()
    {
        if (T *open = findOpen<T>())
            return open;
        return new T(nullptr);
    }
    template <class T>
    static bool isFormCreate() { return findOpen<T>() != nullptr; }

    void done(int r) override;
    void reject() override;
    // What Escape does: the cancel button's click, else the window closes with mrCancel. A window
    // that must stay (the main window) overrides it.
    virtual void EscapePressed();

protected:
    // Runs once before the window is shown first (the stored description has been read).
    virtual void Loaded();
    // Hooks of derived classes, each before the public event of the same name.
    virtual void DoAfterCreate() {}
    virtual void DoCloseQuery(bool & /*CanClose*/) {}
    virtual void DoClose() {}
    virtual void DoTestReturn(bool & /*ReplaceReturn*/) {}
    // Every activation of the window.
    virtual void DoActivate() {}
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void setVisible(bool visible) override;

private:
    template <class T>
    static T *findOpen()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qstrcmp(w->metaObject()->className(), T::staticMetaObject.className()) == 0)
                if (auto *f = qobject_cast<T *>(w))
                    return f;
        return nullptr;
    }
    bool runCloseHandlers();
    void fireDestroy();
    // Once the window manager has framed the window: frame, title bar and all inside the work area.
    void fitFrame();

    bool activReturn_ = true;
    bool activated_ = false;
    bool loaded_ = false;
    bool destroyFired_ = false;
    bool inModal_ = false;
    bool fitPending_ = false;
};

// Owns a window and frees it, a THvsForm through THvsForm::Free (OnDestroy sees the whole window).
struct TFormDeleter {
    void operator()(QWidget *window) const;
};
template <class T>
using TFormPtr = std::unique_ptr<T, TFormDeleter>;

namespace HvsForm {
// Controls of these classes (and their descendants) keep Enter for themselves.
void RegisterNoReturnClasses(std::initializer_list<const char *> classNames);
bool IsReturnControl(QWidget *control);
// "Abbrechen", "&Schließen", "Ende": a button with this caption cancels its window.
bool IsCancelCaption(QString caption);
} // namespace HvsForm
