/*
 * Routes messages and questions through replaceable handlers held in one shared presenter, with
 * fallbacks when a handler is not set.
 */
#include "database/data/kvMessages.h"
#include "platform/core/kv_services.h"

#include <QDebug>

namespace kvMessages {

TPresenter &Presenter()
{
    static TPresenter presenter;
    return presenter;
}

void ShowInfo(const QString &text)
{
    if (Presenter().Info)
        Presenter().Info(text);
    else
        qInfo().noquote() << text;
}

void ShowError(const QString &text)
{
    // The first handler set wins: presenter, then service, then the log.
    if (Presenter().Error)
        Presenter().Error(text);
    else if (const auto &show = kv::Services().ShowError)
        show(text);
    else
        qWarning().noquote() << text;
}

bool YesNo(const QString &text)
{
    return Presenter().YesNo ? Presenter().YesNo(text) : false;
}

bool InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    // Without a handler the result is false and value stays untouched.
    return Presenter().Input ? Presenter().Input(caption, prompt, value) : false;
}

} // namespace kvMessages
