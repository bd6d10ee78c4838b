#pragma once
// F1 opens the help page of the active window ("helpKeyword" property of the window or one of
// its parents) on the help server in the browser: "<server>/raruriz.php?seite=<keyword>". The
// server is the setting "Hilfe"/"Server" of the settings file.
#include <QString>
#include <QUrl>
#include <functional>

namespace kvWebHelp {

QUrl HelpUrl(const QString &Keyword);
// Watches the application's F1 presses; once per program.
void Install();
// Opens a help page; a test may replace the browser.
using TOpener = std::function<void(const QUrl &)>;
void SetOpener(TOpener opener);
// Opens the page of the keyword; false for an empty keyword.
bool ShowHelp(const QString &Keyword);

} // namespace kvWebHelp
