#pragma once
// The program keys of one key group (the dialog's node text names the group). Only group 2, the
// processing reasons, takes new keys and edits of descriptions; every group keeps its signs
// editable. Keys are never deleted here: "Deaktiv" switches a key off.
#include "shell/settings/ui/frc_EinstellungenDB.h"

class TfrPrgSchluessel : public TfrcEinstellungenDB {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;

    explicit TfrPrgSchluessel(QWidget *owner = nullptr);

    // Selects the group of the header text (reopens the keys when it is another group).
    void SetGruppeText(const QString &text);
    int Gruppe() const { return gruppe_; }

protected:
    void LoeschenExecute() override;
    bool NeuEnabled() const override;
    bool LoeschenEnabled() const override;

private:
    void beforePost(TDataSet &ds);
    void rowChanged();
    kvui::TkvFieldTable shown_;
    QString gruppeText_;
    int gruppe_ = -1;
};
