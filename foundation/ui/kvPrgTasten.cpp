/*
 * Keeps the shortcuts and hints of the print commands in one table built at first use and copies
 * an entry onto an action.
 */
#include "foundation/ui/kvPrgTasten.h"

#include "platform/core/kv_error.h"

#include <QAction>

namespace kvPrgTasten {

const TPrgTastenRec &PrgTaste(int Nr)
{
    static const TPrgTastenRec table[PrgTastenCount] = {
        {QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("Druckvorschau")},
        {QKeySequence(Qt::CTRL | Qt::Key_V), QStringLiteral("Druckvorlage bearbeiten")},
    };
    // Numbers count from 1: 1 reads table[0], 2 reads table[1], while 0 and 3 raise.
    if (Nr < 1 || Nr > PrgTastenCount)
        throw kv::Exception(QStringLiteral("Programmtaste %1 gibt es nicht").arg(Nr));
    return table[Nr - 1];
}

void ApplyPrgTaste(QAction *Action, int Nr)
{
    const TPrgTastenRec &rec = PrgTaste(Nr);
    Action->setShortcut(rec.ShortCut);
    Action->setToolTip(rec.Hint);
    Action->setStatusTip(rec.Hint);
}

} // namespace kvPrgTasten
