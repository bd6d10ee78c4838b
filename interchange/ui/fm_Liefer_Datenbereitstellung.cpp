/*
 * Builds a three-page wizard that exports files for the suppliers and runs the export from inside
 * it. The constructor reads the supplier list once through tr_; that one list sets the text of the
 * start page, decides whether the export page is shown and is later handed to Run. Showing the
 * export page starts the work. Export then either closes the window with mrOk, moves on to the
 * error page with the failed suppliers, or rethrows and leaves the export page standing.
 */
#include "interchange/ui/fm_Liefer_Datenbereitstellung.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_progress.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_boundary.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

TfmLiefer_Datenbereitstellung::TfmLiefer_Datenbereitstellung(QWidget *owner, kv::fb::Database &db, const QString &root)
    : THvsForm(owner), tr_(db, this, QStringLiteral("tr")), root_(root)
{
    setObjectName(QStringLiteral("fmLiefer_Datenbereitstellung"));
    setWindowTitle(QStringLiteral("Datenbereitstellung Lieferant"));
    resize(480, 320);
    Wizard = new ThvsWizard(this);
    Wizard->setObjectName(QStringLiteral("Wizard"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Wizard);

    wpStart = new ThvsWizardPage(Wizard);
    wpStart->setObjectName(QStringLiteral("wpStart"));
    pInfo = new QLabel(wpStart);
    pInfo->setObjectName(QStringLiteral("pInfo"));
    pInfo->setAlignment(Qt::AlignCenter);
    pInfo->setFrameShape(QFrame::Panel);
    (new QVBoxLayout(wpStart))->addWidget(pInfo);

    wpExport = new ThvsWizardPage(Wizard);
    wpExport->setObjectName(QStringLiteral("wpExport"));
    lDateiname = new QLabel(wpExport);
    lDateiname->setObjectName(QStringLiteral("lDateiname"));
    pbDaten = new QProgressBar(wpExport);
    pbDaten->setObjectName(QStringLiteral("pbDaten"));
    auto *p2 = new QVBoxLayout(wpExport);
    p2->addStretch();
    p2->addWidget(lDateiname);
    p2->addWidget(pbDaten);
    p2->addStretch();

    wpFehler = new ThvsWizardPage(Wizard);
    wpFehler->setObjectName(QStringLiteral("wpFehler"));
    auto *lFehler = new QLabel(QStringLiteral("Dateien für folgendende Lieferanten konnten nicht erstellt werden"), wpFehler);
    mFehler = new QPlainTextEdit(wpFehler);
    mFehler->setObjectName(QStringLiteral("mFehler"));
    mFehler->setReadOnly(true);
    auto *p3 = new QVBoxLayout(wpFehler);
    p3->addWidget(lFehler);
    p3->addWidget(mFehler);
    // Both pages start hidden: the export page returns below only if the supplier list isn't
    // empty, the error page in Export only if Run reports failures.
    wpExport->SetRuntimeVisible(false);
    wpFehler->SetRuntimeVisible(false);
    // The export starts whenever its page is shown, so a way back could lead to a second run.
    wpExport->SetEnableBack(false);
    wpFehler->SetEnableBack(false);

    lieferanten_ = kvLieferDatenbereitstellung::Lieferanten(tr_);
    wpExport->SetRuntimeVisible(!lieferanten_.empty());
    pInfo->setText(kvLieferDatenbereitstellung::InfoText(int(lieferanten_.size())));

    wpStart->OnChanging = [this](QObject *, bool &allow) {
        hvsWizard::CheckPage(!root_.trimmed().isEmpty(), allow,
                             QStringLiteral("Einstellung Verzeichnis für Mailbox-Fächer fehlt!"), pInfo);
    };
    // Export rethrows what Run throws, so it is called through Guarded and not directly from the
    // page callback.
    wpExport->OnShow = [this](QObject *) { kvui::Guarded([this] { Export(); }); };
}

// Failures come in two kinds: suppliers listed in r.Fehler lead to the error page, while an
// exception from Run ends the export without it.
void TfmLiefer_Datenbereitstellung::Export()
{
    kvui::TkvBarProgress progress(pbDaten, lDateiname);
    kvLieferDatenbereitstellung::TErgebnis r;
    try {
        r = kvLieferDatenbereitstellung::Run(tr_, lieferanten_, root_.trimmed(), &progress);
    } catch (...) {
        // the page stays; the error box names the supplier
        Wizard->SetFinished(true);
        throw;
    }
    if (!r.Fehler.isEmpty()) {
        mFehler->setPlainText(r.Fehler.join(QLatin1Char('\n')));
        // The page was hidden by the constructor and must be visible before the timer below makes
        // it the active one.
        wpFehler->SetRuntimeVisible(true);
        // "Ende" closes: the run is committed, the list is what is left to do
        Wizard->BtnNext()->SetLast_Caption(QStringLiteral("&Ende"));
        Wizard->BtnNext()->SetLast_TAction(true);
        // Closing from the error page also gives mrOk, so the modal result doesn't tell a caller
        // whether some suppliers failed.
        Wizard->OnLastAction = [this](QObject *) { SetModalResult(mrOk); };
        // after the page change that runs this one has ended and restored the buttons
        QTimer::singleShot(0, this, [this] { Wizard->SetActivePage(wpFehler); });
        return;
    }
    HVS_Str::ShowInfo(QStringLiteral("Daten wurden bereitgestellt!"));
    SetModalResult(mrOk);
}

namespace fm_Liefer_Datenbereitstellung {

int Execute()
{
    return hvs_tools::ShowModalAndFree<TfmLiefer_Datenbereitstellung>([](TfmLiefer_Datenbereitstellung &) {}, nullptr, dmDB->db,
                                                                      kvTools::GetVerzeichnis(1, 17));
}

} // namespace fm_Liefer_Datenbereitstellung
