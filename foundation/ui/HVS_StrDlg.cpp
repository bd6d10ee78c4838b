/*
 * Each box passes its text to MessageDlg with a fixed icon and buttons.
 */
#include "foundation/ui/HVS_StrDlg.h"

#include "platform/ui/kv_msgdlg.h"

namespace HVS_Str {

using namespace kvui;

void ShowInfo(const QString &msg)
{
    MessageDlg(msg, TMsgDlgType::Information, mbOK, mbOK);
}

void ShowInfoFmt(const QString &fmt, std::initializer_list<kv::FormatArg> args)
{
    ShowInfo(kv::Format(fmt, args));
}

void ShowError(const QString &msg)
{
    MessageDlg(msg, TMsgDlgType::Error, mbOK, mbOK);
}

bool YesNoQuestion(const QString &msg, bool defaultNo)
{
    QString text = msg;
    // Doubled so that the box shows the character: "A & B" is handed over as "A && B".
    text.replace(QStringLiteral("&"), QStringLiteral("&&"));
    return MessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo, defaultNo ? mbNo : mbYes) == mbYes;
}

} // namespace HVS_Str
