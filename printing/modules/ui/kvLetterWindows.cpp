/*
 * Helpers shared by the letter windows: one copies query rows into a dataset, others lay out the
 * progress and error pages, and one checks the dispatch folders. BuildErrorPage hides its page,
 * and ShowErrorPage needs the memo it returned to fill that page and bring it up.
 */
#include "printing/modules/ui/kvLetterWindows.h"

#include "database/product/kvTools.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvsWizard.h"
#include "platform/data/kv_dataset.h"
#include "platform/fb/kv_fb_statement.h"
#include "printing/modules/ui/fm_Briefe_erstellen.h"
#include "printing/modules/ui/fm_DrJob_Wiederholung.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kvLetterWindows {

void FillFrom(TDataSet &ds, kv::fb::Statement &q)
{
    while (q.next()) {
        ds.Append();
        // A column without a field of the same name is skipped: columns A, B and C fill a dataset
        // with A and C in just those two.
        for (int i = 0; i < q.columnCount(); ++i)
            if (TField *f = ds.FindField(q.column(i).name))
                f->SetValue(q.field(i).value());
        ds.Post();
    }
    // Appending leaves the dataset on the last row.
    ds.First();
}

void BuildProgressPage(ThvsWizardPage *page, QLabel *&label, QProgressBar *&bar)
{
    auto *l = new QVBoxLayout(page);
    label = new QLabel(page);
    bar = new QProgressBar(page);
    l->addStretch();
    l->addWidget(label);
    l->addWidget(bar);
    l->addStretch();
}

QPlainTextEdit *BuildErrorPage(ThvsWizardPage *page)
{
    auto *l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("folgende Briefe konnten nicht erstellt werden"), page));
    auto *memo = new QPlainTextEdit(page);
    memo->setReadOnly(true);
    l->addWidget(memo);
    page->SetRuntimeVisible(false);
    page->SetEnableBack(false);
    return memo;
}

void ShowErrorPage(ThvsWizard *wizard, ThvsWizardPage *page, QPlainTextEdit *memo, const QStringList &lines)
{
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    // Made visible before it becomes the active page, since BuildErrorPage hid it.
    page->SetRuntimeVisible(true);
    wizard->BtnNext()->SetLast_Caption(QStringLiteral("&Ende"));
    wizard->SetActivePage(page);
}

bool DispatchFoldersOk()
{
    // without a DAVID folder the letters go to paper; only a folder that is set must be sound
    if (kvTools::GetVerzeichnis(1, 11).trimmed().isEmpty())
        return true;
    // The second check runs only if the first succeeds, so a bad David folder gives one message,
    // not two.
    return kvTools::CheckDavidVerzeichnis(kvTools::GetVerzeichnis(1, 11)) && kvTools::CheckIrfanViewVerzeichnis(kvTools::GetVerzeichnis(1, 12));
}

} // namespace kvLetterWindows


namespace kvLetterWindows {} // namespace kvLetterWindows
