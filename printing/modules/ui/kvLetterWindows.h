#pragma once
// Shared pieces of the supplier-letter windows.
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class TDataSet;
class ThvsWizard;
class ThvsWizardPage;
namespace kv::fb {
class Statement;
}

namespace kvLetterWindows {
// Appends every row of the executed statement, the columns the dataset has by name.
void FillFrom(TDataSet &ds, kv::fb::Statement &q);
// The David and fax-page folders when a David folder is set (none: letters on paper only); each
// failed check shows its own message.
bool DispatchFoldersOk();
// The run's page: the letter being made above the progress bar.
void BuildProgressPage(ThvsWizardPage *page, QLabel *&label, QProgressBar *&bar);
// "folgende Briefe konnten nicht erstellt werden": hidden until a run leaves lines, no Back.
QPlainTextEdit *BuildErrorPage(ThvsWizardPage *page);
// Shows the lines on the error page, which ends the wizard with "&Ende".
void ShowErrorPage(ThvsWizard *wizard, ThvsWizardPage *page, QPlainTextEdit *memo, const QStringList &lines);
} // namespace kvLetterWindows
