#pragma once
// The new-list dialog of the program-list menus: a copy of the active list under a new number.
#include "foundation/ui/kvInputDialog.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class TfmNeueListe : public TkvInputDialogOf<TMemData> {
    Q_OBJECT
public:
    static inline const kvui::TkvFieldTable Fields = {
        {.FieldName = "NAME", .Caption = "Nummer", .DataType = ftString, .Size = 10, .Required = true},
        {.FieldName = "TXT", .Caption = "Bezeichnung", .DataType = ftString, .Size = 100},
    };
    explicit TfmNeueListe(QWidget *owner = nullptr);
    ~TfmNeueListe() override;
    kv::fb::Transaction Tr;
    int Slot = 0;
    int ListeID = 0;
    int NewID = 0;
    void SetSlot(int slot);

protected:
    void DoClose() override;
};

namespace fm_NeueListe {
// The id of the new list, 0 when cancelled.
int Execute(int slot, int listeID);
}
