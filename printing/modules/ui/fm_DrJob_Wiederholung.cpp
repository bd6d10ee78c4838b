/*
 * Runs a wizard that sends the letters of an earlier print job again. The first page lists the
 * jobs and asks for the ways of dispatch; leaving it fixes job, kinds and letter count in members
 * and asks for confirmation if needed. Showing the output page then starts the repetition with
 * these values and ends with a message or the error page. Queries and repetition share the
 * transaction Tr, which is committed after each step.
 */
#include "printing/modules/ui/fm_DrJob_Wiederholung.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_grid.h"
#include "printing/modules/kvLieferBriefe.h"
#include "printing/modules/ui/kvLetterWindows.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QVBoxLayout>

TfmDrJob_Wiederholung::TfmDrJob_Wiederholung(QWidget *owner) : TfmLeer(owner), Tr(dmDB->db, this, QStringLiteral("Tr"))
{
    setWindowTitle(QStringLiteral("Wiederholung Lieferantenbriefe"));
    kvui::CreateFields(Fields, qDrJob);
    qDrJob.Open();
    dsDrJob.SetDataSet(&qDrJob);
    auto *main = new QVBoxLayout(this);
    wzAuswahl = new ThvsWizard(this);
    main->addWidget(wzAuswahl);

    wpAuswDatum = new ThvsWizardPage(wzAuswahl);
    {
        auto *l = new QVBoxLayout(wpAuswDatum);
        grid = new kvui::TkvGrid(wpAuswDatum);
        grid->SetDataSource(&dsDrJob);
        grid->SetBands({{.Caption = QStringLiteral("Erstellung")},
                        {.Caption = QStringLiteral("Anz. Briefe")},
                        {.Caption = QStringLiteral("Anz. je Versandart")},
                        {.Caption = QStringLiteral("Signum")}});
        grid->SetColumns(kvui::GridColumns(Fields));
        grid->SetReadOnly(true);
        l->addWidget(grid, 1);
        auto *row = new QHBoxLayout;
        cbNurEigene = new QCheckBox(QStringLiteral("nur eigene Druckjobs"), wpAuswDatum);
        // Ticked before the signal is connected, so the list is not loaded yet. LoadJobs also
        // switches the output page, which does not exist at this point; the first load therefore
        // comes at the end of the constructor.
        cbNurEigene->setChecked(true);
        row->addWidget(cbNurEigene);
        row->addStretch();
        auto *g = new QGroupBox(QStringLiteral(" Versandart "), wpAuswDatum);
        auto *gl = new QHBoxLayout(g);
        cbBrief = new QCheckBox(QStringLiteral("Brief"), g);
        cbEMail = new QCheckBox(QStringLiteral("eMail"), g);
        cbFax = new QCheckBox(QStringLiteral("Fax"), g);
        for (QCheckBox *c : {cbBrief, cbEMail, cbFax})
            gl->addWidget(c);
        row->addWidget(g);
        l->addLayout(row);
        connect(cbNurEigene, &QCheckBox::toggled, this, [this] { LoadJobs(); });
    }
    wpDruckwiederholung = new ThvsWizardPage(wzAuswahl);
    kvLetterWindows::BuildProgressPage(wpDruckwiederholung, lBrief, pbBrief);
    wpFehler = new ThvsWizardPage(wzAuswahl);
    mFehler = kvLetterWindows::BuildErrorPage(wpFehler);
    // the parts by name, as the tests find them
    const std::pair<QObject *, const char *> parts[] = {
        {wzAuswahl, "wzAuswahl"}, {grid, "grDrJob"}, {pbBrief, "pbBrief"}, {mFehler, "mFehler"}};
    for (const auto &[part, name] : parts)
        part->setObjectName(QString::fromLatin1(name));
    // Takes a snapshot of the choice that repeat() works with later, so the run depends on these
    // members and not on the grid's cursor or the boxes.
    wpAuswDatum->OnChanging = [this](QObject *, bool &allow) {
        kinds_ = Kinds();
        hvsWizard::CheckPage(kinds_ != 0, allow, QStringLiteral("Versandart bitte auswählen!"), cbBrief);
        if (!allow)
            return;
        // An empty list gives job 0, which keeps the user on this page.
        job_ = qDrJob.IsEmpty() ? 0 : qDrJob.FieldByName(QStringLiteral("DRUCKJOB"))->AsInteger();
        letters_ = qDrJob.IsEmpty() ? 0 : qDrJob.FieldByName(QStringLiteral("ANZ_BRIEFE"))->AsInteger();
        allow = job_ > 0;
        if (!allow)
            return;
        // a job whose letters all went out is sent whole again: the user learns how many first
        const kvLieferBriefe::TRepeatPlan plan = kvLieferBriefe::PlanRepeat(Tr, job_, kinds_);
        Tr.commitIfActive();
        // The question appears only if the plan is not limited to letters still unsent and there
        // is at least one to send. Answering no keeps the user on the page.
        if (!plan.OnlyNotSent && plan.Letters > 0)
            allow = kvMessages::YesNo(
                QStringLiteral("Die Lieferantenbriefe des Druckjobs wurden in der gewählten Versandart ausgegeben. ") +
                (plan.Letters == 1 ? QStringLiteral("1 Lieferantenbrief wird")
                                   : kv::Format(QStringLiteral("%d Lieferantenbriefe werden"), {plan.Letters})) +
                QStringLiteral(" erneut ausgegeben. Fortfahren?"));
    };
    wpDruckwiederholung->OnShow = [this](QObject *) { repeat(); };
    wzAuswahl->OnLastAction = [this](QObject *) { SetModalResult(mrOk); };
    LoadJobs();
    resize(600, 420);
}

TfmDrJob_Wiederholung::~TfmDrJob_Wiederholung() { Tr.rollbackIfActive(); }

// Packs the ways of dispatch into bits: letter 1, e-mail 2, fax 4. E-mail and fax together give 6;
// 0 is refused when the page is left.
int TfmDrJob_Wiederholung::Kinds() const
{
    return (cbBrief->isChecked() ? 1 : 0) | (cbEMail->isChecked() ? 2 : 0) | (cbFax->isChecked() ? 4 : 0);
}

// Reads the job list anew, newest first and without jobs that have no letters. Called once at
// construction and again whenever the "own jobs" box is toggled.
void TfmDrJob_Wiederholung::LoadJobs()
{
    qDrJob.Close();
    qDrJob.Open();
    kv::fb::Statement q(dmDB->db, Tr,
                        QStringLiteral("SELECT DRUCKJOB, ERSTELLUNG, LISTE, ANZ_BRIEFE, VERSAND_BRIEF, VERSAND_FAX, VERSAND_EMAIL, NUTZER, "
                                       "SIGNUM FROM KVP_I_DRUCKJOB(:NUTZER, :LISTE) where ANZ_BRIEFE>0 order by ERSTELLUNG desc"));
    // The user number limits the list to the user's own jobs; null is passed when the jobs are not
    // to be limited to one user.
    if (cbNurEigene->isChecked())
        q.param(QStringLiteral("NUTZER")).setInteger(dmDB->GetAnmeldung(2));
    else
        q.param(QStringLiteral("NUTZER")).setNull();
    q.param(QStringLiteral("LISTE")).setInteger(-1);
    q.execute();
    kvLetterWindows::FillFrom(qDrJob, q);
    q.close();
    Tr.commitIfActive();
    // With no job to repeat the output page is taken out of the wizard, and it returns as soon as
    // a reload finds one.
    wpDruckwiederholung->SetRuntimeVisible(!qDrJob.IsEmpty());
}

// Sends the chosen job again and reports the result. It relies on job_, kinds_ and letters_ as set
// when the first page was left.
void TfmDrJob_Wiederholung::repeat()
{
    wpDruckwiederholung->SetEnableBack(false);
    mFehler->clear();
    // the wizard's "Abbrechen" stops the repetition after the letter going out
    kvui::TkvBarProgress progress(pbBrief, lBrief, wzAuswahl->BtnCancel()->Button());
    // The bar's total is the job's letter count from the list, not the number from the plan.
    progress.Start(letters_);
    kvLieferBriefe::TRunResult r;
    try {
        r = kvLieferBriefe::RepeatJob(Tr, job_, kinds_, &progress);
        Tr.commitIfActive();
    } catch (...) {
        // A failed repetition is rolled back at once, so the transaction is not left open behind
        // the error the caller gets.
        Tr.rollbackIfActive();
        throw;
    }
    created_ = r.Created;
    if (r.Errors.isEmpty()) {
        // No errors and a count of 0 means that nothing was found for the chosen dispatch, which
        // gets its own message instead of "0 Lieferantenbriefe".
        kvMessages::ShowInfo(r.Created == 0 ? QStringLiteral("Für gewählte Versandart liegt kein Lieferantenbrief vor.")
                                            : kv::Format(QStringLiteral("%d Lieferantenbriefe wurden erstellt."), {r.Created}));
        SetModalResult(mrOk);
        return;
    }
    kvLetterWindows::ShowErrorPage(wzAuswahl, wpFehler, mFehler, r.Errors);
}

namespace fm_DrJob_Wiederholung {
int Execute()
{
    // As nothing can be sent without the dispatch folders, the window opens only after their check
    // has passed; otherwise the result is 0.
    if (!kvLetterWindows::DispatchFoldersOk())
        return 0;
    return hvs_tools::ShowModalAndFree<TfmDrJob_Wiederholung>();
}
} // namespace fm_DrJob_Wiederholung
