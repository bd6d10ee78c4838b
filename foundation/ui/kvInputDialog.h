#pragma once
// The base of the small input dialogs: one memory record made from the window's field table, its
// labelled editor rows and "OK"/"Abbrechen" below them. A dialog checks and takes the input in
// its DoClose when it closed with OK (CheckInput first). The memory class comes from the layer of
// the dialog: TkvInputDialogOf<TMemData> or TkvInputDialogOf<ThvsMemTable>
// (shell/addresses/ui/fm_ErfAbmeldung.cpp).
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_fieldtable.h"

class QPushButton;
class QVBoxLayout;

class TkvInputDialog : public TfmLeer {
    Q_OBJECT
public:
    kvui::TkvEditorRows &Rows() { return rows_; }
    const kvui::TkvEditorRows &Rows() const { return rows_; }
    QPushButton *btnOK() const { return btnOK_; }
    QPushButton *btnAbbrechen() const { return btnAbbrechen_; }

protected:
    TkvInputDialog(const kvui::TkvFieldTable &fields, QWidget *owner);
    // Opens the record (one new row) and builds the rows and buttons; TkvInputDialogOf calls it.
    void Build(TDataSet &mem, TDataSource &src);
    // The typed values into the record and the required fields checked (raises).
    void CheckInput(TDataSet &mem);
    // OK; by default the dialog closes with OK and checks in DoClose.
    virtual void Accept();
    // The rows stay at the top of a dialog taller than they are; the buttons at the bottom.
    void KeepRowsAtTop();
    // Tab runs down the rows (those a window inserted too) to "OK" and "Abbrechen"; read-only
    // rows only show and are passed over; the cursor starts in the first row to type into.
    void Loaded() override;

private:
    kvui::TkvEditorRows rows_;
    QPushButton *btnOK_, *btnAbbrechen_;
    const kvui::TkvFieldTable &fields_;
    QVBoxLayout *lay_ = nullptr;
};

template <class TMem>
class TkvInputDialogOf : public TkvInputDialog {
public:
    explicit TkvInputDialogOf(const kvui::TkvFieldTable &fields, QWidget *owner = nullptr)
        : TkvInputDialog(fields, owner)
    {
        Build(mem_, src_);
    }
    ~TkvInputDialogOf() override { src_.SetDataSet(nullptr); }

    TMem &mem() { return mem_; }
    const TMem &mem() const { return mem_; }
    TDataSource &src() { return src_; }

protected:
    void CheckInput() { TkvInputDialog::CheckInput(mem_); }

private:
    TMem mem_;
    TDataSource src_;
};
