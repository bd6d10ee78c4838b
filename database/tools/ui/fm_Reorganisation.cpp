/*
 * Lets the user check the parts of a reorganisation and runs them behind a wait form. The page's
 * OnChanging and the last action both read the boxes through Auswahl(), the first to refuse an
 * empty choice, the second to build the job for Reorganisation::Run. Start collects the failures
 * in failures_, shows them in one message and closes the dialog.
 */
#include "database/tools/ui/fm_Reorganisation.h"

#include "database/dm/dm_DB.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/ui/kv_boundary.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

// db is kept as a reference, so the connection must outlive the dialog.
TfmReorganisation::TfmReorganisation(QWidget *owner, kv::fb::Database &db, int job) : THvsForm(owner), db_(db), job_(job)
{
    setObjectName(QStringLiteral("fmReorganisation"));
    setWindowTitle(QStringLiteral("Reorganisation"));
    setProperty("helpKeyword", QStringLiteral("reorganisation"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(360, 220);
    Wizard = new ThvsWizard(this);
    Wizard->setObjectName(QStringLiteral("Wizard"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Wizard);

    wpAuswahl = new ThvsWizardPage(Wizard);
    wpAuswahl->setObjectName(QStringLiteral("wpAuswahl"));
    gbAuswahl = new QGroupBox(QStringLiteral(" Auswahl "), wpAuswahl);
    cbSchluessel = new QCheckBox(QStringLiteral("Schlüssel"), gbAuswahl);
    cbSchluessel->setObjectName(QStringLiteral("cbSchluessel"));
    cbListen = new QCheckBox(QStringLiteral("Listen"), gbAuswahl);
    cbListen->setObjectName(QStringLiteral("cbListen"));
    cbRegional = new QCheckBox(QStringLiteral("Regionalschlüssel bei Adressen "), gbAuswahl);
    cbRegional->setObjectName(QStringLiteral("cbRegional"));
    auto *g = new QVBoxLayout(gbAuswahl);
    g->addWidget(cbSchluessel);
    g->addWidget(cbListen);
    g->addWidget(cbRegional);
    auto *p = new QVBoxLayout(wpAuswahl);
    p->addWidget(gbAuswahl);
    p->addStretch();

    Wizard->BtnNext()->SetLast_Caption(QStringLiteral("&Start"));
    Wizard->BtnNext()->SetLast_TAction(true);
    wpAuswahl->OnChanging = [this](QObject *, bool &allow) { allow = Auswahl().Any(); };
    // the wizard asks the page before the last action: nothing checked, nothing starts
    Wizard->OnLastAction = [this](QObject *) { kvui::Guarded([this] { Start(); }); };
}

Reorganisation::TAuswahl TfmReorganisation::Auswahl() const
{
    Reorganisation::TAuswahl a;
    a.Schluessel = cbSchluessel->isChecked();
    a.Listen = cbListen->isChecked();
    a.Regionalschluessel = cbRegional->isChecked();
    return a;
}

void TfmReorganisation::Start()
{
    Reorganisation::TAuswahl a = Auswahl();
    // A No takes out this part alone and the other checked parts still run. With only the regional
    // box checked, a No leaves nothing to do: the Any() test below skips the run and the dialog
    // still closes with mrOk.
    if (a.Regionalschluessel &&
        !HVS_Str::YesNoQuestion(QStringLiteral("Soll bei allen Adressen Land, Bezirk und Kreis automatisch korrigiert werden?"), false))
        a.Regionalschluessel = false;
    // Cleared before the test, so that Failures() does not return the result of an earlier start
    // when the run is skipped.
    failures_.clear();
    if (a.Any())
        hvs_dbtools::RunWithWaitForm([&] { failures_ = Reorganisation::Run(db_, job_, a).failures; });
    // Failed steps do not keep the dialog open: they are reported here and the modal result is
    // mrOk all the same, so a caller that needs to know must ask Failures().
    if (!failures_.isEmpty())
        HVS_Str::ShowError(QStringLiteral("Diese Schritte der Reorganisation sind fehlgeschlagen:\n") + failures_.join(QLatin1Char('\n')));
    SetModalResult(mrOk);
}

namespace fm_Reorganisation {

int Execute()
{
    return hvs_tools::ShowModalAndFree<TfmReorganisation>([](TfmReorganisation &) {}, nullptr, dmDB->db, dmDB->GetAnmeldung(1));
}

} // namespace fm_Reorganisation
