#pragma once
// The base of every page of the settings dialog: the dialog drives all pages through load, save,
// cancel and validate. Datasets the page registers in OwnDataSets are closed with the frame.
#include "foundation/ui/HvsFrame.h"

#include "platform/ui/kv_fieldtable.h"

#include <QList>

class TDataSet;

class TfrcEinstellungen : public ThvsFrame {
    Q_OBJECT
public:
    explicit TfrcEinstellungen(QWidget *owner = nullptr);
    ~TfrcEinstellungen() override;

    virtual void LoadSettings() {}
    virtual void SaveSettings() {}
    virtual void CancelSettings() {}
    virtual bool ValidateSettings() { return true; }
    // The page holds rows added since it was loaded or saved: the dialog asks before it drops them.
    virtual bool Modified() const { return false; }


    // Yes/No with No as default; No ends the running action silently.
    void ConfirmOrAbort(const QString &msg);

protected:
    QList<TDataSet *> OwnDataSets;
};
