#pragma once
// "U-Ergebnisse löschen": deletes every examination result of one dairy from a month on.
#include "shell/month/ui/fmc_MolkereiMonat.h"

class TfmDelMolkUErgebnisse : public TfmcMolkereiMonat {
    Q_OBJECT
public:
    explicit TfmDelMolkUErgebnisse(kv::fb::Database &db, QWidget *owner = nullptr);

    QAction *acStart = nullptr;
    QPushButton *btnStart = nullptr;
    // Asks, then deletes and commits; false when the user said No.
    bool Start();

protected:
    void UpdateActions() override;
};

namespace fm_DelMolkUErgebnisse {
// On the given database (the central one when null); the modal result.
int Execute(kv::fb::Database *db = nullptr);
} // namespace fm_DelMolkUErgebnisse
