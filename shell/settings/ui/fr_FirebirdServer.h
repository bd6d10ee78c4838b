#pragma once
// The version of the database server (through its services API; the embedded engine when the
// connection names no server) and of the client library in use.
#include "platform/fb/kv_fb_services.h"
#include "platform/ui/kv_fieldtable.h"
#include "shell/settings/ui/frc_Einstellungen.h"

#include <QHash>

class QLineEdit;

class TfrFirebirdServer : public TfrcEinstellungen {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;

    explicit TfrFirebirdServer(QWidget *owner = nullptr);

    QLineEdit *Edit(const QString &name) const { return edits_.value(name); }
    void LoadSettings() override;
    // The versions of that target; a failing service shows its error and leaves the server texts empty.
    void ShowVersions(const kv::fb::ServiceTarget &target);

private:
    QHash<QString, QLineEdit *> edits_;
};
