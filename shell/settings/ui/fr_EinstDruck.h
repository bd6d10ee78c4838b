#pragma once
// The printers of lists and letters, the output folders of PDF files and DAVID jobs, the
// Ghostscript folder of the fax pages (key "IrfanView"), kept per user in the settings file, and
// the user's choice whether the printer dialog is shown.
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"
#include "shell/settings/kvEditQuery.h"
#include "shell/settings/ui/frc_Einstellungen.h"

#include <QHash>

class QComboBox;
namespace kvui {
class TkvDBCheckBox;
class TkvFolderBox;
} // namespace kvui

class TfrEinstDruck : public TfrcEinstellungen {
    Q_OBJECT
public:
    // Printers: FieldName the settings key; folders: the directory kind's key; the user's field.
    static const kvui::TkvFieldTable Fields;

    explicit TfrEinstDruck(QWidget *owner = nullptr);
    ~TfrEinstDruck() override;

    kv::fb::Transaction Tr;
    TkvEditQuery qNutzer;
    TDataSource dsNutzer;
    QComboBox *cbListe, *cbBriefe;
    kvui::TkvFolderBox *edPDF, *edDavid, *edGhostscript;
    kvui::TkvDBCheckBox *cbDruckauswahl;

    void LoadSettings() override;
    void SaveSettings() override;
    void CancelSettings() override;
    bool ValidateSettings() override;
};
