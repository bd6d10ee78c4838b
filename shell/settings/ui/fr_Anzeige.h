#pragma once
// The eight display styles of the central data module: on or off, background and text colour,
// bold. Edits stay in the page until the dialog saves; the styles change only after the saved
// rows are committed.
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"
#include "shell/settings/ui/frc_Einstellungen.h"

class QAction;
namespace kvui {
class TkvColorButton;
class TkvGrid;
} // namespace kvui

class TfrAnzeige : public TfrcEinstellungen {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;

    explicit TfrAnzeige(QWidget *owner = nullptr);
    ~TfrAnzeige() override;

    kv::fb::Transaction Tr;
    TMemData memEinst;
    TDataSource dsEinst;
    kvui::TkvGrid *grid;
    kvui::TkvColorButton *btnFarbeHG, *btnFarbeText;
    QAction *actStandard, *actSpeichern;

    void LoadSettings() override;
    void SaveSettings() override;
    void CancelSettings() override;

    // The current row back to the entry's designed values.
    void StandardExecute();

private:
    void fieldChanged(TField &field);
    void showColors();
    bool setting_ = false;
};
