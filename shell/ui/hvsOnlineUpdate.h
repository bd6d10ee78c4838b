#pragma once
// The online update wizard: proxy and channel, the offer of the update server compared with the
// running program, and the download of the installer, which runs once the program has ended.
#include "foundation/ui/HvsForm.h"
#include "shell/hvsUpdateClient.h"

#include <QDate>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class ThvsWizard;
class ThvsWizardPage;

class TfmSimlpeUpload : public THvsForm {
    Q_OBJECT
public:
    TfmSimlpeUpload(QWidget *owner, const QString &ProductFolder, bool ShowChannel, const QString &IndexFile,
                    const QString &InstallerFile);
    ~TfmSimlpeUpload() override;

    // The running program's version and date; the constructor takes them from the executable.
    void SetInstalled(const QString &version, const QDate &date)
    {
        installedVersion_ = version;
        installedDate_ = date;
    }

    bool Downloaded() const { return !downloaded_.isEmpty(); }
    QString DownloadedFile() const { return downloaded_; }
    hvsUpdateClient::TChannel Channel() const;

private:
    ThvsWizard *Wizard;
    ThvsWizardPage *wpProxy;
    ThvsWizardPage *wpInfo;
    ThvsWizardPage *wpUpdate;
    QGroupBox *gbProxy;
    QRadioButton *rbDirekt;
    QRadioButton *rbProxy;
    QLineEdit *edHttpProxy;
    QSpinBox *sePort;
    QComboBox *cbTyp;
    QLineEdit *edVersion;
    QLineEdit *edDatum;
    QLineEdit *edGroesse;
    QLineEdit *edErgebnis;
    QCheckBox *cbUpdate;
    QProgressBar *pbLoad;

    QString installedVersion_;
    QDate installedDate_;

    void CheckOffer();
    void StartDownload();
    void UpdateProxyControls();

    QString productFolder_;
    QString indexFile_;
    QString installerFile_;
    hvsUpdateClient::TServer server_;
    hvsUpdateClient::TIndexEntry entry_;
    QString downloaded_;
    bool loading_ = false;
    bool cancel_ = false;
};

namespace hvsOnlineUpdate {
// Shows the wizard; True when an installer was downloaded (it is kept for the program's end).
bool Execute(const QString &Caption, const QString &ProductFolder, bool ShowChannel, const QString &IndexFile,
             const QString &InstallerFile, const QString &HelpKeyword);
// At the program's end: starts the kept installer; a message on standard error when it cannot.
void RunAtProgramEnd();
} // namespace hvsOnlineUpdate
