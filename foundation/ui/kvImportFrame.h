#pragma once
// The base of the import frames: the user chooses a file and starts the import; the headless work
// (Import) reads it, writes through the frame's transaction and reports every record as a row of a
// memory table, shown in a grid made from the window's field table. The work reports progress and
// can be cancelled (a cancel forgets the rows and rolls back); the dialog's OK commits, its cancel
// rolls back.
//
// In the tree the frame's one subclass is the file wizard TkvDatenWizard (lab/files/ui/kvDatenWizard.h),
// which puts its own pages in place of the file row and the grid (SetContentArea) and runs its own
// ImportFiles; its windows are the tanker-truck and analyser imports (TfrDatenTWagen, TfrDatenLabor,
// lab/files/ui) and the additional-analysis import (TfrZuAnalyseImport, lab/results/ui). The single-file
// form, a frame that overrides Import(file, rows, progress) and nothing else, is driven in
// tests/foundation_ui_db/product_windows.h (TfrGemeindeImport).
#include "foundation/ui/fr_Leer.h"
#include "platform/core/kv_progress.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
namespace kvui {
class TkvGrid;
}

class TkvImportFrame : public TfrLeer {
    Q_OBJECT
public:
    TkvImportFrame(kv::fb::Database &db, const kvui::TkvFieldTable &fields, QWidget *owner = nullptr);
    ~TkvImportFrame() override;

    kv::fb::Database &Db() const { return db_; }
    kv::fb::Transaction &Tr() { return tr_; }
    TMemData &Rows() { return rows_; }
    TDataSource &Source() { return source_; }
    const kvui::TkvFieldTable &Fields() const { return fields_; }

    QLineEdit *edDatei() const { return edDatei_; }
    QPushButton *btnDatei() const { return btnDatei_; }
    QPushButton *btnEinlesen() const { return btnEinlesen_; }
    kvui::TkvGrid *Grid() const { return grid_; }
    QLabel *lStatus() const { return lStatus_; }
    // Offered by the file choice ("Textdateien (*.txt)").
    QString FileFilter() const { return fileFilter_; }
    // Caption of the progress dialog.
    QString ProgressCaption() const { return progressCaption_; }

    // The slot of a window that shows the import its own way (the file wizard): the area stands
    // where the file row and the grid stood; the single file's row and status give way, and the
    // grid is the area's to place.
    void SetContentArea(QWidget *area);

    void ChooseFile();
    // Imports the chosen file with progress; false when the user cancelled.
    bool RunImport();

    void DoOk() override;
    void DoCancel() override;

protected:
    // The headless work: reads the file, writes through Tr, appends one row per record.
    virtual void Import(const QString &fileName, TMemData &rows, kv::Progress &progress) = 0;
    void SetFileFilter(const QString &filter) { fileFilter_ = filter; }
    void SetProgressCaption(const QString &caption) { progressCaption_ = caption; }

private:
    void discard();
    kv::fb::Transaction tr_;
    TMemData rows_;
    TDataSource source_{&rows_};
    QLineEdit *edDatei_;
    QPushButton *btnDatei_, *btnEinlesen_;
    kvui::TkvGrid *grid_;
    QLabel *lStatus_;
    QLabel *lDatei_;
    QVBoxLayout *lay_;
    kv::fb::Database &db_;
    const kvui::TkvFieldTable &fields_;
    QString fileFilter_ = QStringLiteral("Alle Dateien (*)");
    QString progressCaption_ = QStringLiteral("Import");
};
