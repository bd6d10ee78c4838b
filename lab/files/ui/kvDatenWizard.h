#pragma once
// The wizard the file imports share, on the import-frame base: a first page of the subclass
// (kinds or folder), the choice of files, the import page with its bars, and the page of files
// that were not (or only partly) imported, whose rows are the frame's grid.
//
// A subclass imports the chosen files (ImportFiles) and says what they held (SayTaken). The import
// runs on its page and ends on the last page: what was taken and where the files went, and the
// files that were refused, until "&Ende". A window whose import
// ends its own way runs it itself (RunImport), ends it with ShowResult and may end the window its
// own way (End): the additional-analysis import (TfrZuAnalyseImport, lab/results/ui) keeps its
// work in the frame's transaction, lists lines of text on the error page and has a print page.
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/kvImportFrame.h"

#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
namespace kvui {
class TkvBarProgress;
class TkvDBMemo;
}

class TkvDatenWizard : public TkvImportFrame {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    // section: where the settings keep "alle Dateien" between runs (none: ticked at every start).
    TkvDatenWizard(kv::fb::Database &db, int job, const QString &archiveRoot, const QString &section, QWidget *owner = nullptr);
    ~TkvDatenWizard() override;

    ThvsWizard *Wizard() const { return wizard_; }
    ThvsWizardPage *wpAuswDateien() const { return wpAuswDateien_; }
    ThvsWizardPage *wpUebernahme() const { return wpUebernahme_; }
    ThvsWizardPage *wpFehler() const { return wpFehler_; }
    // what the run took, above the refused files
    QLabel *lErgebnis() const { return lErgebnis_; }
    // what the user must see to after the run (tours without dairy), shown only when there is some
    QLabel *lHinweis() const { return lHinweis_; }
    QListWidget *lbDaten() const { return lbDaten_; }
    QCheckBox *cbAlleDateien() const { return cbAlleDateien_; }
    QProgressBar *pbAlle() const { return pbAlle_; }
    QProgressBar *pbDaten() const { return pbDaten_; }

    struct TChosen {
        QString Name;
        QString Folder;
        int Kind = 0;
    };
    const QList<TChosen> &Chosen() const { return chosen_; }

    void DoInit() override;

protected:
    // Appends the first page (built by the subclass) before the shared ones; pages the subclass
    // gives the wizard afterwards follow the error page.
    void SetFirstPage(ThvsWizardPage *page);

    // Lists the files of the folders (no subfolders) by name, ticked as "alle Dateien" is.
    void FillFiles(const QStringList &folders);
    // Lists the files in the order given, each with its kind, ticked as "alle Dateien" is.
    void ListFiles(const QList<TChosen> &files);
    // The import of the chosen files; per file the name and, when it was not imported, the reason.
    virtual void ImportFiles() = 0;
    void AddError(const QString &file, const QString &message);
    // The import of one file: a file refused (false, listed with reason()) or failing (listed
    // with its message; it stays in its folder) does not end the run; a cancel does.
    void ImportOne(const QString &file, const std::function<bool()> &import, const std::function<QString()> &reason);
    void StartFile(int index, const QString &name);
    // The last page's account: files of the files chosen taken, what they held ("2 Touren mit 6
    // Proben"), the tours taken ("Tour 7, 02.03.26"), the files by name and the folders they were
    // moved to; below it, on its own, what the user must see to (note).
    void SayTaken(const QStringList &files, const QString &what, const QStringList &moved, const QStringList &tours = {},
                  const QString &note = {});
    // "1 Probe", "6 Proben".
    static QString Count(int n, const QString &one, const QString &many);

    // The run on the import page, while the wizard's buttons are off: the import, then the last
    // page with what it took and the files refused; also when the import fails.
    virtual void RunImport();
    // The end of an import on page (the error page or one after it; none stays where it is):
    // "&Ende" in place of "Abbrechen".
    void ShowResult(ThvsWizardPage *page);
    // "Abbrechen": the window closes without OK; "&Ende" after an import closes it with OK, so
    // that the analyser files follow the tanker files in the combined import.
    virtual void End();
    // The window closed by its title bar after an import: its "&Ende" (what was taken is kept).
    bool eventFilter(QObject *o, QEvent *e) override;
    void Import(const QString &, TMemData &, kv::Progress &) override {}

    int Job() const { return job_; }
    const QString &ArchiveRoot() const { return archiveRoot_; }
    // The bar of the file being imported, for the work to report on.
    kvui::TkvBarProgress *Progress() const { return progress_.get(); }
    void SetProgress(std::unique_ptr<kvui::TkvBarProgress> progress);
    QLabel *lAuswDateien() const { return lAuswDateien_; }
    QLabel *lFehler() const { return lFehler_; }
    // the whole message of the error page's current row
    kvui::TkvDBMemo *mMeldung() const { return mMeldung_; }

private:
    void listFiles(const QList<TChosen> &files, bool byName);
    int job_;
    QString archiveRoot_;
    std::unique_ptr<kvui::TkvBarProgress> progress_;
    ThvsWizard *wizard_;
    ThvsWizardPage *wpAuswDateien_, *wpUebernahme_, *wpFehler_;
    QLabel *lAuswDateien_, *lDateiname_, *lFehler_, *lErgebnis_, *lHinweis_;
    QListWidget *lbDaten_;
    QCheckBox *cbAlleDateien_;
    QProgressBar *pbAlle_, *pbDaten_;
    kvui::TkvDBMemo *mMeldung_;
    QList<TChosen> chosen_;
    QString section_;
    bool imported_ = false;
    bool ending_ = false;
};
