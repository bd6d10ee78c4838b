/*
 * Fills a window's menu of program lists and connects the list module to its dialogs. The menu is
 * rebuilt from the module's rows on every call, while the dialogs are hooks the module calls back,
 * so InstallPrinterDialog has to run before a hook is needed.
 */
#include "printing/lists/ui/dm_Liste_ui.h"

#include "database/ui/kvListe_Printers.h"
#include "printing/lists/dm_Liste.h"
#include "printing/ui/hvsPrintEdit.h"

#include <QAction>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>

namespace dm_Liste_ui {

int FillProgramListMenu(QMenu &menu, int slot, QAction *chooseAction, QAction *newListAction)
{
    menu.clear();
    int active = 0;
    for (const TPrgListeRow &row : dm_Liste::GetListeModule()->ProgramListRows(slot)) {
        QAction *a = menu.addAction(row.Caption);
        a->setData(row.Liste);
        a->setCheckable(true);
        a->setChecked(row.Aktiv);
        if (row.Aktiv)
            active = row.Liste;
        // The chosen list id travels in chooseAction's own data, set before the trigger, so one
        // handler can serve every item. Using chooseAction as context ends the connection when it
        // is destroyed.
        if (chooseAction)
            QObject::connect(a, &QAction::triggered, chooseAction, [chooseAction, a] {
                chooseAction->setData(a->data());
                chooseAction->trigger();
            });
    }
    menu.addSeparator();
    if (newListAction)
        menu.addAction(newListAction);
    return active;
}

void InstallPrinterDialog()
{
    kvListe_Printers::Install();
    dm_Liste::Hooks().PrinterDialog = [](QPrinter &printer) {
        QPrintDialog dialog(&printer);
        return dialog.exec() == QDialog::Accepted;
    };
    dm_Liste::Hooks().Preview = [](ThvsPrint &layout, QPrinter &printer) { hvsPrintEdit::Preview(layout, nullptr, &printer); };
    dm_Liste::Hooks().Editor = [](ThvsPrint &layout) { return hvsPrintEdit::ShowEditor(layout); };
}

} // namespace dm_Liste_ui
