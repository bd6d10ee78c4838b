#pragma once
// The wizard "Datenbereitstellung Lieferant": the start page tells how many suppliers are marked,
// the export page writes their files with a progress bar, the error page lists the suppliers
// whose file could not be written.
#include "foundation/ui/HvsForm.h"
#include "interchange/kvLieferDatenbereitstellung.h"
#include "platform/fb/kv_fb_transaction.h"

#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class ThvsWizard;
class ThvsWizardPage;
namespace kv::fb {
class Database;
}

class TfmLiefer_Datenbereitstellung : public THvsForm {
    Q_OBJECT
public:
    // root: the folder of the mailboxes (settings folder kind 17).
    TfmLiefer_Datenbereitstellung(QWidget *owner, kv::fb::Database &db, const QString &root);

    ThvsWizard *Wizard;
    ThvsWizardPage *wpStart;
    ThvsWizardPage *wpExport;
    ThvsWizardPage *wpFehler;
    QLabel *pInfo;
    QLabel *lDateiname;
    QProgressBar *pbDaten;
    QPlainTextEdit *mFehler;

    const std::vector<kvLieferDatenbereitstellung::TLieferant> &Lieferanten() const { return lieferanten_; }

private:
    void Export();
    kv::fb::Transaction tr_;
    QString root_;
    std::vector<kvLieferDatenbereitstellung::TLieferant> lieferanten_;
};

namespace fm_Liefer_Datenbereitstellung {
// With the central data module's connection; the modal result.
int Execute();
} // namespace fm_Liefer_Datenbereitstellung
