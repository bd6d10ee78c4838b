#pragma once
// The deregistration dialog: a date after the registration date.
#include "database/data/hvs_MemData.h"
#include "foundation/ui/kvInputDialog.h"

#include <QDate>

class TfmErfAbmeldung : public TkvInputDialogOf<ThvsMemTable> {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmErfAbmeldung(QWidget *owner = nullptr);
    void Init(int kind, const QDate &anmeldung);
    QDate Abmeldung() const;

protected:
    void DoClose() override;
};

namespace fm_ErfAbmeldung {
// Kind 0 "Molkereilieferanten abmelden", 1 "Lieferant abmelden"; the deregistration date, an
// invalid date when cancelled.
QDate Execute(int kind, const QDate &anmeldung);
} // namespace fm_ErfAbmeldung
