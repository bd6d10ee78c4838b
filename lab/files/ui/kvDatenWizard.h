#pragma once
// The wizard the file imports share, on the import-frame base: a first page of the subclass
// (kinds or folder), the choice of files, the import page with its bars, and the page of files
// that were not (or only partly) imported, whose rows are the frame's grid.
//
// Optional parts, each set by the subclass before SetFirstPage: error lines of text on the error
// page in place of the grid (UseErrorLines), a page after the import (SetPrintPage), and an import
// that writes through the frame's transaction, kept when the window closes (SetCommitOnClose).
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/kvImportFrame.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
namespace kvui {
class TkvBarProgress;
}

class TkvDatenWizard : public TkvImportFrame {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    TkvDatenWizard(kv::fb::Database &db, int job, const QString &archiveRoot, QWidget *owner = nullptr);
    ~TkvDatenWizard() override;

    ThvsWizard *Wizard;
    ThvsWizardPage *wpAuswDateien, *wpUebernahme, *wpFehler;
    QLabel *lAuswDateien, *lDateiname, *lFehler;
    QListWidget *lbDaten;
    QCheckBox *cbAlleDateien;
    QProgressBar *pbAlle, *pbDaten;
    // The optional parts; null unless the subclass set them.
    QPlainTextEdit *mFehler = nullptr;
    ThvsWizardPage *wpDruck = nullptr;

    struct TChosen {
        QString Name;
        QString Folder;
        int Kind = 0;
    };
    const QList<TChosen> &Chosen() const { return chosen_; }
    // With commit on close: an import ran through and is kept when the window closes.
    bool Imported() const { return imported_; }

    void DoOk() override;
    void DoCancel() override;

protected:
    // Appends the first page (built by the subclass) before the shared ones and the print page.
    void SetFirstPage(ThvsWizardPage *page);
    // The error page lists lines of text (AddErrorLines) in place of the grid of files.
    void UseErrorLines();
    // A page after the import and its errors, shown when the import made it visible
    // (SetRuntimeVisible); the way back from it is closed.
    void SetPrintPage(ThvsWizardPage *page);
    // The import writes through Tr: kept when the window closes after it, however it closes ("&Ende"
    // ends with OK), and rolled back before. "Abbrechen" stops it while it runs; a failed or
    // cancelled import leaves nothing and the wizard begins again at its first page. After an import
    // the window stays open for its pages, also when there is nothing to show.
    void SetCommitOnClose();

    // Lists the files of the folders (no subfolders) by name, ticked as "alle Dateien" is.
    void FillFiles(const QStringList &folders);
    // Lists the files in the order given, each with its kind, ticked as "alle Dateien" is.
    void ListFiles(const QList<TChosen> &files);
    // The import of the chosen files; per file the name and, when it was not imported, the reason.
    virtual void ImportFiles() = 0;
    void AddError(const QString &file, const QString &message);
    void AddErrorLines(const QStringList &lines);
    void StartFile(int index, const QString &name);
    // The error page with "&Ende" when files were refused, else the print page when the import
    // made it visible, else the dialog closes with OK (stays, with commit on close).
    void Finish();
    // Runs the import with the end step afterwards, also when it fails (with commit on close, only
    // when it succeeded).
    void RunImport();
    void Import(const QString &, TMemData &, kv::Progress &) override {}

    kv::fb::Database &db_;
    int job_;
    QString archiveRoot_;
    std::unique_ptr<kvui::TkvBarProgress> progress_;

private:
    void listFiles(const QList<TChosen> &files, bool byName);
    bool hasErrors() const;
    void cancelClicked();
    QList<TChosen> chosen_;
    ThvsWizardPage *firstPage_ = nullptr;
    bool commitOnClose_ = false;
    bool imported_ = false;
};
