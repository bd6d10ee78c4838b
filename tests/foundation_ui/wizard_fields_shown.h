#pragma once
// The field sweep over a window whose wizard shows one page at a time: a field counts as shown
// when one of the pages the wizard offers in the window's mode shows it. Pages are chosen, not
// entered, so no page's checks or runs start.
#include "foundation/ui/hvsWizard.h"
#include "platform/ui/kv_fields_shown.h"

#include <QApplication>

namespace kvguitest {

inline QStringList FieldsOnNoWizardPage(QWidget *window, const kvui::TkvFieldTable &table)
{
    QStringList missing = FieldsOnNoPage(window, table);
    for (ThvsWizard *wizard : window->findChildren<ThvsWizard *>()) {
        ThvsWizardPage *was = wizard->ActivePage();
        for (int i = 0; i < wizard->PageCount() && !missing.isEmpty(); ++i) {
            ThvsWizardPage *page = wizard->GetPage(i);
            if (!page->RuntimeVisible())
                continue;
            wizard->SetActivePage(page);
            QApplication::processEvents();
            const QStringList here = FieldsOnNoPage(window, table);
            missing.removeIf([&here](const QString &f) { return !here.contains(f); });
        }
        wizard->SetActivePage(was);
    }
    return missing;
}

} // namespace kvguitest
