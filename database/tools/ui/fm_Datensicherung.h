#pragma once
// The dialog "Datensicherung": page 1 takes the folder of the archives, page 2 shows the lines of
// the backup that "Start" streams into the day's zip archive.
#include "foundation/ui/HvsForm.h"
#include "platform/fb/kv_fb_services.h"

#include <QDate>
#include <functional>

class QLabel;
class QPlainTextEdit;
class ThvsWizard;
class ThvsWizardPage;
namespace kvui {
class TkvFolderBox;
}

class TfmDatensicherung : public THvsForm {
    Q_OBJECT
public:
    // database: its name as the server of target sees it.
    TfmDatensicherung(QWidget *owner, const kv::fb::ServiceTarget &target, const QString &database,
                      std::function<QDate()> today);

    ThvsWizard *Wizard;
    ThvsWizardPage *wpVerzeichnis;
    ThvsWizardPage *wpAusgabe;
    QLabel *laVerzeichnis;
    kvui::TkvFolderBox *edVerzeichnis;
    QPlainTextEdit *mmAusgabe;

    // The archive of the last successful backup.
    QString Archive() const { return archive_; }

private:
    void Start();
    kv::fb::ServiceTarget target_;
    QString database_;
    std::function<QDate()> today_;
    QString archive_;
};

namespace fm_Datensicherung {
// The folder of the archives from the settings file, the user's documents folder by default.
QString Verzeichnis();
// With the central data module's connection; the modal result.
int Execute();
} // namespace fm_Datensicherung
