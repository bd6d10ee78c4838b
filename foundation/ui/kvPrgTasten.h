#pragma once
// The fixed keys of the print commands, so that the same command has the same key everywhere.
#include <QKeySequence>
#include <QString>

class QAction;

struct TPrgTastenRec {
    QKeySequence ShortCut;
    QString Hint;
};

namespace kvPrgTasten {
constexpr int PrgTastenCount = 2;
// Entry 1 to PrgTastenCount.
const TPrgTastenRec &PrgTaste(int Nr);
// Sets shortcut and hint of the action from the entry. Edit fields keep their own use of the
// key (Ctrl+V still pastes there).
void ApplyPrgTaste(QAction *Action, int Nr);
} // namespace kvPrgTasten
