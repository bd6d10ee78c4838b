#pragma once
// The window helpers of hvs_tools: window positions in the settings file, enabling a control with
// its labels and children, and showing a window modally.
#include "foundation/hvs_tools.h"
#include "foundation/ui/HvsForm.h"

#include <QDialog>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class ThvsIniFile;
namespace kv::fb {
class Transaction;
}

namespace hvs_tools {

// The window's place under section Name + "_Position" (the class name when Name is empty) of the
// program's settings file, or of Ini when given.
void SaveFormPosition(const QWidget *Form, const QString &Name = QString(), ThvsIniFile *Ini = nullptr);
// Restores maximised state, or position and size fitted to the window's screen; False (nothing
// changed) when nothing was stored.
bool RestoreFormPosition(QWidget *Form, const QString &Name = QString(), ThvsIniFile *Ini = nullptr);

// Enables the control, every label whose buddy it is, and all its descendants with their labels.
void EnableControlTree(QWidget *Control, bool Enable);
void EnableControlTrees(const QList<QWidget *> &Controls, bool Enable);
// The control and every label among its siblings whose buddy it is.
void EnableWithLabel(QWidget *Control, bool Enable);

// The close of a window that edits in one transaction: OK commits; Cancel with changes asks
// "Änderungen verwerfen!" and No keeps the window open; else `discard` runs (when given) and the
// transaction rolls back. The window closes once the transaction has ended.
void TransactionCloseQuery(int modalResult, kv::fb::Transaction &tr, bool modified, bool &canClose,
                           const std::function<void()> &discard = {});

// What an entry routine reads from the dialog after it was shown and before it is freed:
// ShowModalAndFree<T>(init, AfterShow([&](T &f, int modalResult) { ... }), args...).
template <class Read>
struct TAfterShow {
    Read Run;
};
template <class Read>
TAfterShow<std::decay_t<Read>> AfterShow(Read &&read)
{
    return {std::forward<Read>(read)};
}

// The one modal routine of every entry routine: creates the dialog without parent (the
// application owns it; further constructor arguments may be given), lets `init` prepare it, shows
// it modally, lets `after` read it, frees it on every path (a form through THvsForm::Free) and
// returns the modal result.
template <class TForm, class Init, class Read, class... Args>
int ShowModalAndFree(Init &&init, TAfterShow<Read> after, Args &&...args)
{
    TFormPtr<TForm> form;
    if constexpr (sizeof...(Args) == 0)
        form.reset(new TForm(nullptr));
    else
        form.reset(new TForm(std::forward<Args>(args)...));
    init(*form);
    const int result = form->exec();
    after.Run(*form, result);
    return result;
}

template <class TForm, class Init, class... Args>
int ShowModalAndFree(Init &&init, Args &&...args)
{
    return ShowModalAndFree<TForm>(std::forward<Init>(init), AfterShow([](TForm &, int) {}), std::forward<Args>(args)...);
}

template <class TForm>
int ShowModalAndFree()
{
    return ShowModalAndFree<TForm>([](TForm &) {});
}

template <class TForm>
int ShowFormModal()
{
    return ShowModalAndFree<TForm>();
}

} // namespace hvs_tools
