#pragma once
// A question with three answers: "&Ja", "&Nein", "&Abbrechen".
#include "foundation/ui/fm_Leer.h"

class QLabel;
class QPushButton;

class TfmFrage : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmFrage(QWidget *owner = nullptr);
    QLabel *lFrage;
    QPushButton *btnJa;
    QPushButton *btnNein;
    QPushButton *btnAbbrechen;
};

namespace fm_Frage {
// 1 for "&Ja", 2 for "&Nein", 0 for "&Abbrechen" or a window closed otherwise.
int Ask(const QString &question);
} // namespace fm_Frage
