#pragma once
// The exception for invalid input. It carries the window (form or frame) on which the error was
// raised; the error box shows its message and the dialog stays open with the user's input.
#include "platform/core/kv_error.h"

#include <QPointer>

class EkvExceptionEingabe : public kv::Exception {
public:
    EkvExceptionEingabe(QObject *window, const QString &msg) : kv::Exception(msg), window_(window) {}
    static EkvExceptionEingabe CreateForFrame(QObject *frame, const QString &msg) { return {frame, msg}; }
    static EkvExceptionEingabe CreateForForm(QObject *form, const QString &msg) { return {form, msg}; }
    QObject *Window() const { return window_; }

private:
    QPointer<QObject> window_;
};
