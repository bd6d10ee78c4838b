#pragma once
// The one place where exceptions of event handlers end: the standard error box shows the
// message, the silent abort shows nothing, and the action that raised is simply abandoned (a
// dialog whose OK handler raised stays open with the user's input).
#include <QApplication>
#include <exception>
#include <functional>
#include <type_traits>

namespace kvui {

// Shows the error box for the exception (nothing for kv::EAbort), or hands the message to the
// installed error service (kv::Services().ShowError). Never throws.
void HandleException(std::exception_ptr error);

// The message an exception shows in the error box; empty for the silent abort.
QString ExceptionMessage(std::exception_ptr error);

// Runs fn; an exception is handled as above. Returns false when fn raised.
bool Guarded(const std::function<void()> &fn);

// Wraps a handler so that it can be connected to a signal: `connect(b, &QPushButton::clicked,
// kvui::Slot([=] { ... }))`.
template <class F>
auto Slot(F fn)
{
    return [fn = std::move(fn)](auto &&...args) {
        Guarded([&] {
            if constexpr (std::is_invocable_v<const F &, decltype(args)...>)
                fn(std::forward<decltype(args)>(args)...);
            else
                fn();
        });
    };
}

// Loads Qt's German translations (Debian's qt6-translations-l10n); false when they are missing.
bool InstallGermanQt();

// A line edit with this property true is chosen from by keys while it is read-only for typing
// (a search box's list): it keeps its Tab stop where every other read-only line edit leaves it.
inline constexpr char ChosenByKeysProperty[] = "kvChosenByKeys";

// Every program's application object: the icon theme and Qt's German texts are set up, and exceptions that leave an event handler are caught in
// notify() and handled as above. A line edit that only shows (set read-only by its window, or
// bound to a field or data set that cannot be changed) takes no Tab stop while it is.
class TkvApplication : public QApplication {
public:
    TkvApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The application's main window (the first form the program block creates), or none yet.
QWidget *MainForm();
void SetMainForm(QWidget *form);

// Width of the desktop in pixels; a test can fix it (0 takes the real screen again).
int DesktopWidth();
void SetDesktopWidthOverride(int width);

} // namespace kvui
