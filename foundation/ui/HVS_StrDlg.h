#pragma once
// The three message boxes through which the programs talk to the user.
#include "platform/core/kv_format.h"

#include <QString>

namespace HVS_Str {
void ShowInfo(const QString &msg);
void ShowInfoFmt(const QString &fmt, std::initializer_list<kv::FormatArg> args);
void ShowError(const QString &msg);
// True when the user chose "Ja"; closing the box counts as "Nein". An "&" in the text is shown.
bool YesNoQuestion(const QString &msg, bool defaultNo);
} // namespace HVS_Str
