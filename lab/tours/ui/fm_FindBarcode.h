#pragma once
// The dialog "Barcode suchen": page 1 the barcode, where to search and the sampling-date range
// of the results; page 2 every use of the barcode found, the starting record highlighted.
#include "database/data/hvsFIBQuery.h"
#include "foundation/ui/HvsForm.h"
#include "lab/tours/kvTouren.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class ThvsWizard;
class ThvsWizardPage;
namespace kvui {
class TkvGrid;
}

class TfmFindBarcode : public THvsForm {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    static const kvui::TkvFieldTable ResultFields;
    // The text of a result row's kind (TYP) in the list.
    static QString TypText(int typ);
    TfmFindBarcode(QWidget *owner, kv::fb::Database &db, int job);
    // Kind 1 tour sample, 2 batch sample, 3 examination result; ID 0 presets nothing.
    void Preset(int id, int kind);

    ThvsWizard *Wizard;
    ThvsWizardPage *wpParameter;
    ThvsWizardPage *wpErgebnis;
    kvui::TkvGrid *vBCode;
    TMemData memErf;
    TDataSource dsErf;
    ThvsFIBQuery qFindBCode;
    TDataSource dsFindBCode;

private:
    void search(bool &allow);
    void setBarcodeText(TField &field, const QString &text);
    kv::fb::Database &db_;
    kv::fb::Transaction tr_;
    int job_;
    int id_ = 0, kind_ = 0;
};

namespace fm_FindBarcode {
// True when the dialog ended with OK.
bool Execute(int id, int kind);
} // namespace fm_FindBarcode
