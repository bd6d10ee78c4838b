#pragma once
// The base of the master-data editors: one record of one table, edited in labelled editor rows
// made from the window's field table. The form owns its transaction, its table dataset and the
// data source; the standard actions (new, delete, save, cancel) follow the dataset's state. OK
// posts and commits, cancel rolls back, a duplicate key goes through HandleDuplicateKey and keeps
// the row as typed. Required fields and Validate() are checked before every post.
//
// A one-table grid editor uses the grid mode (OpenGrid): every row of the table in a grid made
// from the same field table, each row written when the user leaves it or presses "&Speichern",
// deleting after DeleteQuestion(); OK and "Ü&bernehmen" commit, Cancel asks "Änderungen
// verwerfen!" and rolls back (shell/admin/ui/fm_ErfArtikel.cpp).
//
// A window adds its own widgets through the named slots (AddHeader, SetRowsArea, AddBelowRows),
// never by an index into the layout.
//
// The table dataset comes from the database layer, which sits above this one: a window derives
// from TkvMasterDataFormOf<ThvsFIBExTable> (the template only calls the table's setters), so this
// header includes nothing of database/. Windows of the tree to read: the articles, one table in
// the grid mode (shell/admin/ui/fm_ErfArtikel.cpp, fifty lines), the user administration
// (shell/admin/ui/fm_ErfNutzer.cpp) and the address editor base with its two pages of rows
// (shell/addresses/ui/fmc_ErfAdresse.h). The articles, in short:
//
//   const kvui::TkvFieldTable TfmErfArtikel::Fields = {
//       {.FieldName = "NUMMER", .Caption = "Nummer", .Size = 10, .Width = 90, .Required = true},
//       {.FieldName = "BEZEICHNUNG", .Caption = "Bezeichnung", .Width = 220},
//       ...
//   };
//   TfmErfArtikel::TfmErfArtikel(kv::fb::Database &db, QWidget *owner)
//       : TkvMasterDataFormOf(db, {.Table = "KV_ARTIKEL", .Key = "ID", .Generator = "KV_ARTIKEL"}, Fields, owner)
//   {
//       openGrid(); // OpenGrid("NUMMER"), then the checks of single fields on Table()
//       setWindowTitle("Artikelverwaltung");
//   }
//   void TfmErfArtikel::Validate() { ... }           // trims the texts, sets JOB
//   void TfmErfArtikel::HandleDuplicateKey() { ... } // "Artikelnummer \"...\" schon vorhanden!"
//   int fm_ErfArtikel::Execute(kv::fb::Database *db)
//   {
//       return hvs_tools::ShowModalAndFree<TfmErfArtikel>([](TfmErfArtikel &) {}, db ? *db : dmDB->db, nullptr);
//   }
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <functional>
#include <memory>

class QAction;
class QLayout;
class QPushButton;
class QSpacerItem;
class QToolBar;
class QVBoxLayout;
namespace kvui {
class TkvActionList;
class TkvGrid;
}

struct TkvTableDef {
    QString Table;
    QString Key = QStringLiteral("ID");
    QString Generator;
};

class TkvMasterDataForm : public TfmLeer {
    Q_OBJECT
public:
    TkvMasterDataForm(kv::fb::Database &db, const TkvTableDef &tableDef, const kvui::TkvFieldTable &fields,
                      QWidget *owner = nullptr);
    ~TkvMasterDataForm() override;

    kv::fb::Database &Db() const { return db_; }
    kv::fb::Transaction &Tr() { return tr_; }
    TDataSource &Source() { return source_; }
    const TkvTableDef &TableDef() const { return tableDef_; }
    const kvui::TkvFieldTable &Fields() const { return fields_; }
    // The table dataset (made at the first OpenRecord).
    TDataSet &Table() const;
    bool HasTable() const { return table_ != nullptr; }
    kvui::TkvEditorRows &Rows() { return rows_; }
    const kvui::TkvEditorRows &Rows() const { return rows_; }

    QAction *actNew() const { return actNew_; }
    QAction *actDelete() const { return actDelete_; }
    QAction *actSave() const { return actSave_; }
    QAction *actCancel() const { return actCancel_; }
    QPushButton *btnOK() const { return btnOK_; }
    QPushButton *btnAbbrechen() const { return btnAbbrechen_; }
    // "Ü&bernehmen": saves and keeps the window open (hidden unless SetApplyButton).
    QPushButton *btnUebernehmen() const { return btnUebernehmen_; }
    // The editor rows in their panel; a window with pages moves the panel onto its first page.
    QWidget *RowsPanel() const { return rowsPanel_; }
    // The grid of the grid mode; null in the record mode.
    kvui::TkvGrid *Grid() const { return grid_; }
    bool GridMode() const { return grid_ != nullptr; }

    // Slots of a window's own widgets, so that none reaches into the layout: header rows above
    // the editor rows, a widget standing where the rows stood (the window's pages, holding
    // RowsPanel then), and widgets below the rows.
    void AddHeader(QWidget *widget);
    void AddHeader(QLayout *row);
    void SetRowsArea(QWidget *area);
    void AddBelowRows(QWidget *widget);

    // Something was changed in the window's transaction since the last save or discard: drives
    // "OK" and "Ü&bernehmen" and the question "Änderungen verwerfen!". Field changes of the
    // table set it, except while the form loads (SetLoading).
    bool Modified() const { return modified_; }
    void SetModified(bool on);
    bool Loading() const { return loading_ > 0; }
    // A commit of the window's transaction ran during the window's life (OK, "Ü&bernehmen",
    // "Speichern", or a descendant's own commit noted with NoteCommitted).
    bool Committed() const { return committed_; }
    void NoteCommitted() { committed_ = true; }
    void SetLoading(bool on) { loading_ += on ? 1 : -1; }

    // Shows the record with this key, or a new record for key 0.
    void OpenRecord(qint64 id);
    // The grid mode: shows every row of the table, ordered by the column, in the grid in place
    // of the editor rows, with the apply button; called once by the window's constructor.
    void OpenGrid(const QString &orderBy);
    // The key of the shown record; 0 while it is not stored yet.
    qint64 CurrentId() const;

    // The standard actions (also reachable from code, as the buttons call them).
    // A new record's columns that stay NULL and untouched are left to the table's defaults, which
    // the record shows once it is posted.
    void NewRecord();
    // Posts a new record with the given values at once, checked as a save is, into the window's
    // transaction without committing it; on a refusal nothing of it stays.
    void InsertRecord(const std::function<void(TDataSet &)> &values);
    void SaveRecord();   // checks, posts and commits
    void CancelRecord(); // forgets the changes of the record
    void DeleteRecord(); // after DeleteQuestion(), deletes and commits
    // In the grid mode a row is only posted by NewRecord and SaveRecord and only removed by
    // DeleteRecord (after DeleteQuestion; a new row is dropped without asking): OK and
    // "Ü&bernehmen" commit.
    // "Ü&bernehmen": posts every pending edit, commits retaining the transaction's context.
    void ApplyRecord();
    // After "Änderungen verwerfen!" (No raises kv::EAbort) forgets the changes (CancelEdit).
    void DiscardChanges();

protected:
    // The table dataset on Db() and Tr, named by TableDef(); TkvMasterDataFormOf makes it.
    virtual std::unique_ptr<TDataSet> CreateTable() = 0;
    // Grid mode: every stored row of the table into the table dataset, ordered by the column.
    virtual void LoadRows(TDataSet &table, const QString &orderBy) = 0;
    // The question before a record or a grid row is deleted.
    virtual QString DeleteQuestion() const { return QStringLiteral("Datensatz löschen?"); }
    // Record mode: the record was deleted and committed; by default the window closes with OK.
    virtual void RecordDeleted() { SetModalResult(mrOk); }
    // The table dataset, made and opened at the first call (OpenRecord and OpenGrid call it).
    TDataSet &OpenTable();
    // Defaults of a new record.
    virtual void InitRecord(TDataSet &) {}
    // Modified() changed: a window's own buttons follow it here.
    virtual void ModifiedChanged() {}
    // Checks of the whole record before posting, after the required fields; raise to refuse.
    virtual void Validate() {}
    // A unique key was violated: the message box; the record stays in edit with what was typed.
    virtual void HandleDuplicateKey();
    // Posts every pending edit of the window into the transaction (OK, "Ü&bernehmen"); windows
    // with more datasets post theirs and call this last. Afterwards the base posts every bound
    // dataset still pending (kvui::PostPendingEdits).
    virtual void PostEdit();
    // What every commit of the window runs: open cell editors written, PostEdit, then every
    // bound dataset still pending (kvui::PostPendingEdits).
    void PostAllEdits();
    // Forgets everything of the transaction and shows the record again.
    virtual void CancelEdit();
    // With the apply button shown, the window works as an editor of many changes: "OK" and
    // "Ü&bernehmen" only while modified, Cancel asks "Änderungen verwerfen!" first.
    void SetApplyButton(bool on);
    QToolBar *ToolBar() const { return toolBar_; }

    void DoCloseQuery(bool &canClose) override;
    void DoClose() override;

private:
    void ensureTable();
    void post();
    void deleteRow();
    kv::fb::Transaction tr_;
    TDataSource source_;
    kvui::TkvEditorRows rows_;
    QAction *actNew_, *actDelete_, *actSave_, *actCancel_;
    QPushButton *btnOK_, *btnAbbrechen_;
    QPushButton *btnUebernehmen_;
    QWidget *rowsPanel_;
    kvui::TkvGrid *grid_ = nullptr;
    kv::fb::Database &db_;
    TkvTableDef tableDef_;
    const kvui::TkvFieldTable &fields_;
    std::unique_ptr<TDataSet> table_;
    kvui::TkvActionList *actions_;
    QToolBar *toolBar_;
    QVBoxLayout *lay_;
    QSpacerItem *stretch_;
    int headers_ = 0;
    std::unique_ptr<TDataLink> changes_;
    bool modified_ = false;
    int loading_ = 0;
    bool applyMode_ = false;
    bool committed_ = false;
};

// The base on a concrete table dataset class of the database layer (ThvsFIBExTable): it sets its
// database, transaction, table, key and generator and looks rows up by the key.
template <class TTableDataSet>
class TkvMasterDataFormOf : public TkvMasterDataForm {
public:
    using TkvMasterDataForm::TkvMasterDataForm;

protected:
    std::unique_ptr<TDataSet> CreateTable() override
    {
        auto t = std::make_unique<TTableDataSet>();
        t->SetDatabase(&Db());
        t->SetTransaction(&Tr());
        t->SetTable(TableDef().Table);
        t->SetPrimaryKey(TableDef().Key);
        t->SetGenerator(TableDef().Generator);
        t->AddMasterField(TableDef().Key);
        t->InsertDefaults = true;
        return t;
    }
    void LoadRows(TDataSet &table, const QString &orderBy) override
    {
        static_cast<TTableDataSet &>(table).LoadRows(orderBy);
    }
};
