#pragma once
// The name dialog of a new paper template, list or letter.
#include "foundation/ui/kvInputDialog.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_fieldtable.h"

class TfmErfListeNeu : public TkvInputDialogOf<TMemData> {
    Q_OBJECT
public:
    static inline const kvui::TkvFieldTable Fields = {
        {.FieldName = "NAME", .Caption = "Name", .DataType = ftString, .Size = 10, .Required = true},
    };
    explicit TfmErfListeNeu(QWidget *owner = nullptr);
    void SetKind(int kind);

protected:
    void DoClose() override;
};

namespace fm_ErfListeNeu {
// Name receives the entered text only when the dialog ended with OK.
void Execute(int kind, QString &name);
}
