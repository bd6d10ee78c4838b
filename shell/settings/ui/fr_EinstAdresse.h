#pragma once
// Which address fields are required when addresses of dairies, suppliers and information
// recipients are entered (laboratory-wide, KV_TAB_EINST with table type 1).
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"
#include "shell/settings/ui/frc_Einstellungen.h"

class QListWidget;

class TfrEinstAdresse : public TfrcEinstellungen {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;

    explicit TfrEinstAdresse(QWidget *owner = nullptr);
    ~TfrEinstAdresse() override;

    kv::fb::Transaction Tr;
    QListWidget *lvFelder;

    void LoadSettings() override;
    void SaveSettings() override;
    void CancelSettings() override;

    // The checked fields in list order.
    QStringList Checked() const;
    void SetChecked(const QString &fieldName, bool on);
};
