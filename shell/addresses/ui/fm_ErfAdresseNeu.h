#pragma once
// The number dialog of new partners and of number corrections.
#include "database/data/hvs_MemData.h"
#include "foundation/ui/kvInputDialog.h"

class TfmErfAdresseNeu : public TkvInputDialogOf<ThvsMemTable> {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmErfAdresseNeu(QWidget *owner = nullptr);
    // Caption, range and proposal (only within the range) of the kind.
    void Init(int kind, bool isNew, int proposal);
    int Number() const;


protected:
    void DoClose() override;

private:
    int max_ = 9999;
};

namespace fm_ErfAdresseNeu {
// Kind 0 dairy, 1 supplier, 2 information recipient; the number entered, 0 when cancelled.
int Execute(int kind, bool isNew, int proposal);
QString Caption(int kind, bool isNew);
int MaxNumber(int kind);
} // namespace fm_ErfAdresseNeu
