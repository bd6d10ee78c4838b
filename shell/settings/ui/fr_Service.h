#pragma once
// The program's working folders, each opened by the desktop's file manager on its button.
#include "platform/ui/kv_fieldtable.h"
#include "shell/settings/ui/frc_Einstellungen.h"

#include <QHash>

class QLineEdit;

class TfrService : public TfrcEinstellungen {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;

    explicit TfrService(QWidget *owner = nullptr);

    QLineEdit *Edit(const QString &name) const { return edits_.value(name); }
    void LoadSettings() override;
    // Hands the folder to the desktop's opener (no shell); false when it refused.
    static bool OpenFolder(const QString &path);

private:
    QHash<QString, QLineEdit *> edits_;
};
