#pragma once
// The base of settings pages kept in one table: its own transaction on the central database, the
// editable dataset qEinst with its grid made from the page's field table, and the actions "Neu",
// "Speichern", "Löschen". Edits stay in the transaction until the dialog saves (commit) or
// cancels (roll back).
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"
#include "shell/settings/kvEditQuery.h"
#include "shell/settings/ui/frc_Einstellungen.h"

class QAction;
class QGroupBox;
class TcxListenContainer;
class QToolBar;
namespace kvui {
class TkvActionList;
class TkvGrid;
} // namespace kvui

class TfrcEinstellungenDB : public TfrcEinstellungen {
    Q_OBJECT
public:
    TfrcEinstellungenDB(const kvui::TkvFieldTable &fields, QWidget *owner = nullptr);
    ~TfrcEinstellungenDB() override;

    TkvEditQuery &qEinst() { return qEinst_; }
    const TkvEditQuery &qEinst() const { return qEinst_; }
    kvui::TkvGrid *viewEinst() const { return viewEinst_; }
    // The user's columns of the grid (section "Einstellungen", one list per page class), chosen
    // through the header's menu "Anzeige einstellen".
    TcxListenContainer *lcEinst() const { return lcEinst_; }
    QAction *actNeu() const { return actNeu_; }
    QAction *actSpeichern() const { return actSpeichern_; }
    QAction *actLoeschen() const { return actLoeschen_; }
    kvui::TkvActionList *Actions() const { return actions_; }

    void LoadSettings() override;
    void SaveSettings() override;
    void CancelSettings() override;
    bool ValidateSettings() override;

    const kvui::TkvFieldTable &FieldTable() const { return fields_; }

protected:
    kv::fb::Transaction &Tr() { return tr_; }
    QGroupBox *gbEinst() const { return gbEinst_; }
    // The grid's columns from the field table (again after a page changes captions or read-only).
    void ApplyFieldTable(const kvui::TkvFieldTable &fields);
    virtual void NeuExecute() { qEinst_.Append(); }
    virtual void LoeschenExecute() { qEinst_.Delete(); }
    virtual bool NeuEnabled() const { return qEinst_.Active() && !IsEditState(qEinst_.State()); }
    virtual bool LoeschenEnabled() const { return qEinst_.Active() && !qEinst_.IsEmpty() && !IsEditState(qEinst_.State()); }

private:
    kv::fb::Transaction tr_;
    TkvEditQuery qEinst_;
    TDataSource dsEinst_;
    QGroupBox *gbEinst_;
    kvui::TkvGrid *viewEinst_;
    TcxListenContainer *lcEinst_;
    QToolBar *tbEinst_;
    QAction *actNeu_, *actSpeichern_, *actLoeschen_;
    kvui::TkvActionList *actions_;

    void loadListen();
    const kvui::TkvFieldTable &fields_;
};
