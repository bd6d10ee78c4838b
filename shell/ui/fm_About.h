#pragma once
// The about box: program, version and build date.
#include "foundation/ui/fm_Leer.h"

class QLabel;
class QPushButton;

class TfmAbout : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget *owner = nullptr);
    ~TfmAbout() override;

    QLabel *lVersion;
    QLabel *lVersDatum;
    QPushButton *btnOK;
};

namespace fm_About {
// The build date as a date text of the program ("dd.mm.yy").
QString BuildDateText();
} // namespace fm_About
