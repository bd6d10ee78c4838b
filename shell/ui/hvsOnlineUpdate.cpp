/*
 * Runs a modal three-page wizard around hvsUpdateClient and, at the program's end, starts what it
 * fetched. Leaving the first page stores the proxy settings and fetches the index; the second page
 * shows the verdict, and its check box decides whether the download page takes part. Leaving the
 * second page with the box checked queues the download. That download pumps events while it runs,
 * so loading_ and cancel_ carry a close request into its progress callback. It relies on server_
 * and entry_, which CheckOffer must have filled before.
 */
#include "shell/ui/hvsOnlineUpdate.h"

#include "foundation/Hvs_ini.h"
#include "foundation/hvs_tools.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsWizard.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_progressdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

const QString kSection = QStringLiteral("Online-Update");

QLineEdit *readOnlyEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

TfmSimlpeUpload::TfmSimlpeUpload(QWidget *owner, const QString &ProductFolder, bool ShowChannel,
                                 const QString &IndexFile, const QString &InstallerFile)
    : THvsForm(owner), productFolder_(ProductFolder), indexFile_(IndexFile), installerFile_(InstallerFile)
{
    setObjectName(QStringLiteral("fmSimlpeUpload"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Wizard = new ThvsWizard(this);
    Wizard->setObjectName(QStringLiteral("Wizard"));
    Wizard->SetStatusText(false);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Wizard);

    // page 1: proxy and channel
    wpProxy = new ThvsWizardPage(Wizard);
    wpProxy->setObjectName(QStringLiteral("wpProxy"));
    gbProxy = new QGroupBox(QStringLiteral(" Proxy für den Zugriff auf das Internet konfigurieren "), wpProxy);
    rbDirekt = new QRadioButton(QStringLiteral("Direkte Verbindung zum Internet"), gbProxy);
    rbProxy = new QRadioButton(QStringLiteral("Proxy-Konfiguration"), gbProxy);
    edHttpProxy = new QLineEdit(gbProxy);
    edHttpProxy->setObjectName(QStringLiteral("edHttpProxy"));
    sePort = new QSpinBox(gbProxy);
    sePort->setObjectName(QStringLiteral("sePort"));
    sePort->setRange(0, 32000);
    sePort->setValue(80);
    auto *proxyForm = new QFormLayout;
    proxyForm->addRow(QStringLiteral("HTTP-Proxy"), edHttpProxy);
    proxyForm->addRow(QStringLiteral("Port"), sePort);
    auto *gbLay = new QVBoxLayout(gbProxy);
    gbLay->addWidget(rbDirekt);
    gbLay->addWidget(rbProxy);
    gbLay->addLayout(proxyForm);
    cbTyp = new QComboBox(wpProxy);
    cbTyp->setObjectName(QStringLiteral("cbTyp"));
    cbTyp->addItems({QStringLiteral("Update installieren"), QStringLiteral("Erproberversion installieren"),
                     QStringLiteral("Entwicklerversion installieren")});
    auto *p1 = new QVBoxLayout(wpProxy);
    p1->addWidget(gbProxy);
    p1->addWidget(cbTyp);
    p1->addStretch();
    connect(rbProxy, &QRadioButton::toggled, this, [this] { UpdateProxyControls(); });

    // page 2: the offer
    wpInfo = new ThvsWizardPage(Wizard);
    wpInfo->setObjectName(QStringLiteral("wpInfo"));
    wpInfo->SetEnableBack(false);
    edVersion = readOnlyEdit(wpInfo, "edVersion");
    edDatum = readOnlyEdit(wpInfo, "edDatum");
    edGroesse = readOnlyEdit(wpInfo, "edGroesse");
    edErgebnis = readOnlyEdit(wpInfo, "edErgebnis");
    // Remains the shown result when the index has no entry for the installer, as CheckOffer then
    // returns before it touches a field.
    edErgebnis->setText(QStringLiteral("kein Update vorhanden"));
    cbUpdate = new QCheckBox(QStringLiteral("Update durchführen"), wpInfo);
    cbUpdate->setObjectName(QStringLiteral("cbUpdate"));
    cbUpdate->setEnabled(false);
    auto *p2 = new QFormLayout(wpInfo);
    p2->addRow(QStringLiteral("Programmversion ..."), edVersion);
    p2->addRow(QStringLiteral("vom ..."), edDatum);
    p2->addRow(QStringLiteral("Größe ..."), edGroesse);
    p2->addRow(QStringLiteral("Ergebnis"), edErgebnis);
    p2->addRow(QString(), cbUpdate);

    // page 3: the download
    wpUpdate = new ThvsWizardPage(Wizard);
    wpUpdate->setObjectName(QStringLiteral("wpUpdate"));
    wpUpdate->SetEnableBack(false);
    pbLoad = new QProgressBar(wpUpdate);
    pbLoad->setObjectName(QStringLiteral("pbLoad"));
    auto *p3 = new QVBoxLayout(wpUpdate);
    p3->addWidget(new QLabel(QStringLiteral("Update wird aus dem Internet geladen"), wpUpdate));
    p3->addWidget(pbLoad);
    p3->addStretch();
    // The page stays out of the sequence until the box is checked. CheckOffer's setChecked() goes
    // through the same signal as a click, so a recommended update brings the page in by itself.
    wpUpdate->SetRuntimeVisible(false);
    connect(cbUpdate, &QCheckBox::toggled, this, [this](bool on) {
        wpUpdate->SetRuntimeVisible(on);
        Wizard->UpdateButtons();
    });

    Wizard->BtnNext()->SetLast_TAction(true);
    Wizard->OnLastAction = [this](QObject *) { close(); };
    // CheckOffer throws when proxy input is missing, so allow is set only after it has returned.
    wpProxy->OnChanging = [this](QObject *, bool &allow) {
        CheckOffer();
        allow = true;
    };
    wpInfo->OnChanging = [this](QObject *, bool &allow) {
        allow = true;
        if (cbUpdate->isChecked()) {
            pbLoad->reset();
            // after the page change has been drawn
            QTimer::singleShot(0, this, kvui::Slot([this] { StartDownload(); }));
        }
    };
    // A running download cannot simply lose its window: the progress callback still uses pbLoad
    // and this form. The close is therefore refused and only cancel_ is set; StartDownload calls
    // close() again once loading_ is false, and that call passes.
    OnCloseQuery = [this](QObject *, bool &canClose) {
        if (!loading_) {
            canClose = true;
            return;
        }
        canClose = false;
        if (!cbUpdate->isChecked() || HVS_Str::YesNoQuestion(QStringLiteral("Download abbrechen ?"), true))
            cancel_ = true; // the download ends and closes the wizard
    };

    // opening: channel choice and proxy settings
    const ThvsIniFile &ini = Hvs_ini::IniFile();
    cbTyp->setVisible(ShowChannel);
    if (ShowChannel) {
        // Leaves the indexes 0 and 1, so count() - 1 in the next line is 1 and a stored 2 lies
        // outside the range.
        cbTyp->removeItem(2);
        cbTyp->setCurrentIndex(ini.ReadIntegerRange(kSection, QStringLiteral("Update Typ"), cbTyp->count() - 1, 0));
    } else {
        cbTyp->setCurrentIndex(0);
    }
    const bool proxy = ini.ReadBool(kSection, QStringLiteral("Proxy"), false);
    (proxy ? rbProxy : rbDirekt)->setChecked(true);
    edHttpProxy->setText(ini.ReadString(kSection, QStringLiteral("HTTP-Proxy"), QString()));
    sePort->setValue(ini.ReadInteger(kSection, QStringLiteral("Proxy-Port"), 80));
    // Needed besides the toggled signal: with a direct connection rbProxy was unchecked and stays
    // so, no signal comes, and the proxy fields would remain enabled.
    UpdateProxyControls();

    const QString exe = QCoreApplication::applicationFilePath();
    installedVersion_ = hvs_tools::GetFileVersion(exe);
    // The file's modification date stands for the program's date; Compare receives it together
    // with the version.
    installedDate_ = QFileInfo(exe).lastModified().date();
    resize(460, 300);
}

TfmSimlpeUpload::~TfmSimlpeUpload() = default;

hvsUpdateClient::TChannel TfmSimlpeUpload::Channel() const
{
    // Tests isHidden(), not isVisible(): the latter is also false while a parent is not shown, and
    // the chosen channel would be lost. The index is cast directly, so the order of the entries
    // must match the values of TChannel.
    return !cbTyp->isHidden() ? hvsUpdateClient::TChannel(cbTyp->currentIndex())
                                                     : hvsUpdateClient::chRelease;
}

void TfmSimlpeUpload::UpdateProxyControls()
{
    edHttpProxy->setEnabled(rbProxy->isChecked());
    sePort->setEnabled(rbProxy->isChecked());
}

// Validates, stores, fetches and compares, in this order. The input checks throw before anything
// is written, so a rejected entry leaves the settings file as it was.
void TfmSimlpeUpload::CheckOffer()
{
    if (rbProxy->isChecked()) {
        if (edHttpProxy->text().trimmed().isEmpty()) {
            edHttpProxy->setFocus();
            throw kv::Exception(QStringLiteral("Bitte ein Wert für den HTTP-Proxy eingeben"));
        }
        // A spin box can be emptied by hand while value() still returns a number, hence the test
        // of the text.
        if (sePort->text().trimmed().isEmpty()) {
            sePort->setFocus();
            throw kv::Exception(QStringLiteral("Bitte einen Wert für den Proxy-Port eingeben"));
        }
    }
    // Written before ServerFromIni below, which gets its settings from this same object and would
    // otherwise work with the previous proxy.
    ThvsIniFile &ini = Hvs_ini::IniFile();
    ini.WriteBool(kSection, QStringLiteral("Proxy"), rbProxy->isChecked());
    ini.WriteString(kSection, QStringLiteral("HTTP-Proxy"), edHttpProxy->text().trimmed());
    ini.WriteInteger(kSection, QStringLiteral("Proxy-Port"), sePort->value());
    if (!cbTyp->isHidden())
        ini.WriteInteger(kSection, QStringLiteral("Update Typ"), cbTyp->currentIndex());

    server_ = hvsUpdateClient::ServerFromIni(ini, Channel());
    const QByteArray index =
        hvsUpdateClient::Fetch(server_, hvsUpdateClient::FileUrl(server_, Channel(), productFolder_, indexFile_));
    entry_ = hvsUpdateClient::ParseIndex(index, installerFile_);
    if (!entry_.Found)
        return;
    edDatum->setText(entry_.Date.isValid() ? kv::DateTimeToStr(kv::TDateTime::fromDateTime(entry_.Date)) : QString());
    // Size is in bytes: 5242880 / 1024.0 gives 5120 KB.
    edGroesse->setText(kv::FormatFloat(QStringLiteral(",0 KB"), double(entry_.Size) / 1024.0));
    edVersion->setText(entry_.Version);
    const auto verdict =
        hvsUpdateClient::Compare(installedVersion_, installedDate_, entry_.Version, entry_.Date.date());
    // Indexed by the verdict, so the order of the texts must follow the numeric values of the
    // enumeration. fromUtf8 is needed for the umlaut in the last one.
    static const char *const texts[] = {"Neues Update vorhanden", "Kein Update notwendig", "Kein Update möglich"};
    edErgebnis->setText(QString::fromUtf8(texts[verdict]));
    // Three cases: recommended enables and checks the box, impossible disables and unchecks it,
    // and the remaining verdict leaves it unchecked but free for the user to check.
    cbUpdate->setEnabled(verdict != hvsUpdateClient::vdImpossible);
    cbUpdate->setChecked(verdict == hvsUpdateClient::vdRecommended);
}

// Runs from the event loop after wpInfo was left. Each path through it resets loading_ before
// close(), because OnCloseQuery would otherwise refuse the close and ask about cancelling.
void TfmSimlpeUpload::StartDownload()
{
    loading_ = true;
    cancel_ = false;
    QString path;
    try {
        auto progress = [this](qint64 received, qint64 total) {
            // Without a known total the bar is left alone. Both values are capped because the bar
            // takes int: a total of 3000000000 bytes becomes 2147483647 instead of overflowing.
            if (total > 0)
                kvui::ShowBar(pbLoad, int(qMin<qint64>(received, INT_MAX)), int(qMin<qint64>(total, INT_MAX)));
            kvui::PumpEvents(); // the window's "Abbrechen" sets cancel_
            return !cancel_;
        };
        path = hvsUpdateClient::Download(
            server_, hvsUpdateClient::FileUrl(server_, Channel(), productFolder_, installerFile_), installerFile_,
            entry_, progress);
    } catch (const kv::EAbort &) {
        path.clear();
        // Marks the abort as intended, so the empty path does not bring up the error message
        // below.
        cancel_ = true;
    } catch (...) {
        loading_ = false;
        kvui::HandleException(std::current_exception());
        close();
        return;
    }
    loading_ = false;
    if (!path.isEmpty()) {
        downloaded_ = path;
        // Handed over for RunAtProgramEnd; downloaded_ alone would vanish with the form when
        // Execute returns.
        hvsUpdateClient::SetKeptInstaller(path);
    } else if (!cancel_) {
        HVS_Str::ShowInfo(QStringLiteral("Es ist ein Fehler beim Laden des Updates aufgetreten"));
    }
    close();
}

namespace hvsOnlineUpdate {

bool Execute(const QString &Caption, const QString &ProductFolder, bool ShowChannel, const QString &IndexFile,
             const QString &InstallerFile, const QString &HelpKeyword)
{
    TfmSimlpeUpload form(nullptr, ProductFolder, ShowChannel, IndexFile, InstallerFile);
    form.setWindowTitle(Caption);
    // Set on the form itself, so that the F1 filter in kvWebHelp finds it from any control inside
    // the wizard by walking up the parents.
    form.setProperty("helpKeyword", HelpKeyword);
    form.ShowModal();
    return form.Downloaded();
}

// Called by kvProgram::Run after the main window is gone and the data module is destroyed. An
// empty command means there is no installer to start; otherwise its first element names the
// program in the message.
void RunAtProgramEnd()
{
    const QStringList argv = hvsUpdateClient::InstallerCommand(Hvs_ini::IniFile());
    if (argv.isEmpty())
        return;
    if (!hvsUpdateClient::RunKeptInstaller(Hvs_ini::IniFile()))
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("Das Installationsprogramm %1 kann nicht gestartet werden")
                                    .arg(argv.first())));
}

} // namespace hvsOnlineUpdate
