#pragma once
// The month dialog "Anmeldung korrigieren": picks a month with the shared month input; the
// supplier editor corrects a membership's registration month with it.
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_fieldtable.h"

#include <QDate>

class QPushButton;
class TkvMonatEingabe;

class TfmAusw_Monat : public TfmLeer {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmAusw_Monat(QWidget *owner = nullptr);
    ~TfmAusw_Monat() override;

    TMemData memAnzeige;
    TkvMonatEingabe *edMonat = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbrechen = nullptr;
    // Receives the chosen month when the dialog closes with OK.
    QDate *Ergebnis = nullptr;

    // The first day of the chosen month (null when none).
    QDate Monat() const;
    void SetMonat(const QDate &anyDay);

protected:
    void DoClose() override;

private:
    void fieldChanged();
    bool syncing_ = false;
};

namespace fm_AuswMonat {
// Shows the dialog on the month of date; OK sets date to the first day of the chosen month and
// gives true; otherwise date stays as it was and the result is false.
bool Execute(QDate &date);
} // namespace fm_AuswMonat
