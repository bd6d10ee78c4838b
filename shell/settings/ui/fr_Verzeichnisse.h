#pragma once
// The folders of the data takeover, kept per user in the settings file.
#include "platform/ui/kv_fieldtable.h"
#include "shell/settings/ui/frc_Einstellungen.h"

#include <QHash>

class QCheckBox;
namespace kvui {
class TkvFolderBox;
}

class TfrVerzeichnisse : public TfrcEinstellungen {
    Q_OBJECT
public:
    // FieldName: the folder's settings key.
    static const kvui::TkvFieldTable Fields;

    explicit TfrVerzeichnisse(QWidget *owner = nullptr);

    QCheckBox *cbTWagenMolk;
    kvui::TkvFolderBox *Box(const QString &key) const { return boxes_.value(key); }

    void LoadSettings() override;
    void SaveSettings() override;
    bool ValidateSettings() override;

private:
    QHash<QString, kvui::TkvFolderBox *> boxes_;
};

namespace fr_Verzeichnisse {
// The directory kind of a settings key (-1 when none).
int KindOfKey(const QString &key);
} // namespace fr_Verzeichnisse
