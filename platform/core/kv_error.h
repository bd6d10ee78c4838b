#pragma once
// Exceptions shared by every layer: a message text in German for the user, and the silent abort.
#include <QString>
#include <stdexcept>

namespace kv {

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const noexcept { return message_; }
private:
    QString message_;
};

// A text that is no number or date of the expected form, a format string that does not fit its
// arguments.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Ends the running action without any message (the user said "No", or a dialog was cancelled).
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

} // namespace kv
