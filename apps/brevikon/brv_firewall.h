#pragma once
// The firewall window: shows, adds and deletes the inbound rule for the database server's port
// and shows every command with its output and exit code.
#include "apps/brevikon/brv_firewallRule.h"
#include "foundation/ui/HvsForm.h"

class QPlainTextEdit;
class QPushButton;
class QLabel;

class TbrvFirewall : public THvsForm {
    Q_OBJECT
public:
    explicit TbrvFirewall(QWidget *owner = nullptr);

    QString FName;
    QString FPort;
    QLabel *lbBackend;
    QPlainTextEdit *mmStatus;
    QPushButton *cxButton2; // "Hinzufügen"
    QPushButton *cxButton3; // "Löschen"
    QPushButton *cxButton1; // "Ende"

    // Checks name and port first (kv::Exception), then shows the window.
    static void execute(const QString &AName, const QString &APort);
    // The firewall the window works on; tests may set it before the window is shown.
    brv_firewallRule::TBackend Backend;

    void HvsFormAfterCreate(QObject *Sender);
    void cxButton2Click();
    void cxButton3Click();
    void ShowRule();

private:
    brv_firewallRule::TFirewallRule rule();
    void addLines(const QStringList &lines);
};
