#pragma once
// The standard message dialog of all programs: German captions and buttons, and Windows-style
// accelerator marks in the text ("&x" underlines x, "&&" shows one ampersand).
#include <QString>

class QWidget;

namespace kvui {

inline constexpr int KeysHeldMs = 400;
inline constexpr char TakesKeysProperty[] = "kvTakesKeys";

enum class TMsgDlgType { Warning, Error, Information, Confirmation };

// Buttons and answers share one set of values.
enum TMsgDlgBtn { mbNone = 0, mbOK = 1, mbCancel = 2, mbYes = 4, mbNo = 8, mbAbort = 16 };

// Shows the dialog modally and returns the button pressed; closing the window counts as
// mbCancel when there is such a button, else as mbNo when the dialog has a No, else mbOK.
// Keys typed on as the dialog appears were meant for the field it interrupts: the dialog takes
// keys only after KeysHeldMs, and none go to the windows behind it while it is shown; until it
// takes keys its property TakesKeysProperty is false.
int MessageDlg(const QString &text, TMsgDlgType type, int buttons, int defaultButton);

// Standard caption of a dialog type ("Information", "Fehler", "Bestätigen", "Warnung").
QString MessageCaption(TMsgDlgType type);

// The text as the dialog shows it, in rich text: accelerator marks resolved, line breaks kept.
QString MnemonicToRichText(const QString &text);

// The text without accelerator marks, as a user reads it.
QString StripMnemonics(const QString &text);

} // namespace kvui
