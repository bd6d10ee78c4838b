/*
 * Fills the printer hooks of kvListe with functions that list the system's printers and store or
 * return one selected name. A mutex guards that name, so the hooks may run on different threads.
 */
#include "database/ui/kvListe_Printers.h"
#include "database/product/kvListe.h"

#include <QMutex>
#include <QPrinterInfo>

namespace kvListe_Printers {

namespace {
QMutex mutex;
QString &selected()
{
    static QString name;
    return name;
}
} // namespace

void Install()
{
    kvListe::PrinterHooks &h = kvListe::Printers();
    h.AvailablePrinters = [] { return QPrinterInfo::availablePrinterNames(); };
    h.SelectPrinter = [](const QString &name) {
        QMutexLocker lock(&mutex);
        selected() = name;
    };
    h.SelectedPrinter = &SelectedPrinter;
}

QString SelectedPrinter()
{
    QMutexLocker lock(&mutex);
    return selected();
}

} // namespace kvListe_Printers
