#pragma once
// The choice of one date with a checked date editor.
#include "foundation/ui/fm_Leer.h"
#include "platform/core/kv_datetime.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"

#include <functional>

class QLabel;
class QPushButton;
namespace kvui {
class TkvDBDateEdit;
}

class TfmAuswDatum : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmAuswDatum(QWidget *owner = nullptr);
    ~TfmAuswDatum() override;

    TMemData memAusw;
    TDataSource srcMemAusw{&memAusw};
    QLabel *lDatum;
    kvui::TkvDBDateEdit *edDatum;
    QPushButton *btnOK;
    QPushButton *btnAbbrechen;

    void Init(int kind, kv::TDateTime defaultDate);
    kv::TDateTime Datum() const;
    void OKClick();
};

namespace fm_AuswDatum {
// The chosen date, or 0 when the dialog was cancelled. Kind 1 asks for the "P-Datum", 2 for the
// "U-Datum".
kv::TDateTime SelectDate(int kind, kv::TDateTime defaultDate);
} // namespace fm_AuswDatum
