#pragma once
// The message boxes that headless database code asks for: information, error, a Yes/No question
// (No is the default) and a one-line input. The window kit installs real boxes at start
// (kvMessages_ui::Install); without windows information and errors go to the log, questions are
// answered No and inputs are cancelled, so that a service or a tool never waits for a user.
#include <QString>
#include <functional>

namespace kvMessages {

struct TPresenter {
    std::function<void(const QString &)> Info;
    std::function<void(const QString &)> Error;
    std::function<bool(const QString &)> YesNo;
    // Caption, prompt, value in and out; True when confirmed.
    std::function<bool(const QString &, const QString &, QString &)> Input;
};

// The installed boxes (empty members: the headless answer).
TPresenter &Presenter();

void ShowInfo(const QString &text);
void ShowError(const QString &text);
bool YesNo(const QString &text);
bool InputQuery(const QString &caption, const QString &prompt, QString &value);

} // namespace kvMessages
