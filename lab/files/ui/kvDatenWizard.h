#pragma once
// The wizard both file imports share, on the import-frame base: a first page of the subclass
// (kinds or folder), the choice of files, the import page with its bars, and the page of files
// that were not (or only partly) imported, whose rows are the frame's grid.
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/kvImportFrame.h"

class QCheckBox;
class QLabel;
class QListWidget;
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

    struct TChosen {
        QString Name;
        QString Folder;
    };
    const QList<TChosen> &Chosen() const { return chosen_; }

protected:
    // Appends the first page (built by the subclass) before the shared ones.
    void SetFirstPage(ThvsWizardPage *page);
    // Lists the files of the folders (no subfolders), ticked as "alle Dateien" is.
    void FillFiles(const QStringList &folders);
    // The import of the chosen files; per file the name and, when it was not imported, the reason.
    virtual void ImportFiles() = 0;
    void AddError(const QString &file, const QString &message);
    void StartFile(int index, const QString &name);
    // The error page with "&Ende" when files were refused, else the dialog closes with OK.
    void Finish();
    // Runs the import with the end step afterwards, also when it fails.
    void RunImport();
    void Import(const QString &, TMemData &, kv::Progress &) override {}

    kv::fb::Database &db_;
    int job_;
    QString archiveRoot_;
    std::unique_ptr<kvui::TkvBarProgress> progress_;

private:
    QList<TChosen> chosen_;
};
