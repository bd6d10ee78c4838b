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

    kv::fb::Transaction Tr;
    TkvEditQuery qEinst;
    TDataSource dsEinst;
    QGroupBox *gbEinst;
    kvui::TkvGrid *viewEinst;
    // The user's columns of the grid (section "Einstellungen", one list per page class), chosen
    // through the header's menu "Anzeige einstellen".
    TcxListenContainer *lcEinst;
    QToolBar *tbEinst;
    QAction *actNeu, *actSpeichern, *actLoeschen;
    kvui::TkvActionList *Actions;

    void LoadSettings() override;
    void SaveSettings() override;
    void CancelSettings() override;
    bool ValidateSettings() override;

    const kvui::TkvFieldTable &FieldTable() const { return fields_; }

protected:
    // The grid's columns from the field table (again after a page changes captions or read-only).
    void ApplyFieldTable(const kvui::TkvFieldTable &fields);
    virtual void NeuExecute() { qEinst.Append(); }
    virtual void LoeschenExecute() { qEinst.Delete(); }
    virtual bool NeuEnabled() const { return qEinst.Active() && !IsEditState(qEinst.State()); }
    virtual bool LoeschenEnabled() const { return qEinst.Active() && !qEinst.IsEmpty() && !IsEditState(qEinst.State()); }

private:
    void loadListen();
    const kvui::TkvFieldTable &fields_;
};
