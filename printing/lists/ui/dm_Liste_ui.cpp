#include "printing/lists/ui/dm_Liste_ui.h"

#include "database/ui/kvListe_Printers.h"
#include "foundation/kvWindowMessages.h"
#include "printing/lists/dm_Liste.h"
#include "printing/lists/ui/fm_ErfListe.h"
#include "printing/lists/ui/fm_LstEinzeldruck.h"
#include "printing/lists/ui/fm_LstSammeldruck.h"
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

void RegisterEntries()
{
    using kvWindowMessages::TEntry;
    InstallPrinterDialog();
    kvWindowMessages::Register(TEntry::LstEinzeldruck, [](qintptr w, qintptr l) {
        fm_LstEinzeldruck::Execute(int(w), int(l));
        return qintptr(0);
    });
    kvWindowMessages::Register(TEntry::LstSammeldruck, [](qintptr w, qintptr) {
        fm_LstSammeldruck::Execute(int(w));
        return qintptr(0);
    });
    kvWindowMessages::Register(TEntry::ErfListe, [](qintptr, qintptr) { return qintptr(fm_ErfListe::Execute() == 1 ? 1 : 0); });
    kvWindowMessages::Register(TEntry::FreeListeModule, [](qintptr, qintptr) {
        dm_Liste::FreeListeModule();
        return qintptr(0);
    });
}

} // namespace dm_Liste_ui
