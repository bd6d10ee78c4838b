/*
 * Lets the user start the date check from a modal dialog and follow it on a progress bar. Start
 * opens the transaction, runs Check, saves the lines and sets the modal result mrOk as its last
 * step. DoClose reads that result to decide how the transaction ends, so it must be set only after
 * everything before it has succeeded.
 */
#include "database/tools/ui/fm_DB_pruefen.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "database/tools/DB_pruefen.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_progress.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_boundary.h"

#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfmDB_pruefen::TfmDB_pruefen(QWidget *owner, const THvsIBDef &def, kv::fb::Database &db, std::function<QDate()> today,
                             const QString &folder)
    : TfmLeer(owner), tr(db, this, QStringLiteral("tr")), def_(def), today_(std::move(today)), folder_(folder)
{
    setObjectName(QStringLiteral("fmDB_pruefen"));
    setWindowTitle(QStringLiteral("Datenbank prüfen"));
    resize(420, 150);
    pbTabellen = new QProgressBar(this);
    pbTabellen->setObjectName(QStringLiteral("pbTabellen"));
    pbTabellen->setValue(0);
    laTabelle = new QLabel(this);
    laTabelle->setObjectName(QStringLiteral("laTabelle"));
    btnStart = new QPushButton(QStringLiteral("&Start"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    BindModalResult(btnAbbrechen, mrCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnAbbrechen);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(laTabelle);
    lay->addWidget(pbTabellen);
    lay->addStretch();
    lay->addLayout(buttons);
    // The dialog stays idle until this button is pressed; the constructor neither starts the
    // transaction nor reads the date.
    connect(btnStart, &QPushButton::clicked, this, kvui::Slot([this] { Start(); }));
}

void TfmDB_pruefen::Start()
{
    // a failed check keeps the button off: the dialog is only good for closing then
    btnStart->setEnabled(false);
    kvui::TkvBarProgress progress(pbTabellen, laTabelle);
    tr.start();
    // The date is asked for at the start of the check and not when the dialog is created, which is
    // why a function is stored.
    const QStringList report = DB_pruefen::Check(def_, tr, today_(), progress);
    // Assigned only once SaveReport has returned, so a failed save leaves ReportFile() unchanged.
    reportFile_ = DB_pruefen::SaveReport(report, folder_, QDateTime::currentDateTime());
    // the user must find the report: its name is the only trace of the check
    HVS_Str::ShowInfo(QStringLiteral("Die Datenprüfung ist abgeschlossen.\nDas Protokoll steht in der Datei\n%1")
                          .arg(QDir::toNativeSeparators(reportFile_)));
    SetModalResult(mrOk);
}

void TfmDB_pruefen::DoClose()
{
    // The base class closes first; the modal result is read after that. An exception in Start
    // skips mrOk and therefore leads to the rollback, as does Abbrechen. The IfActive calls also
    // cover a dialog closed without a check, whose transaction was never started.
    TfmLeer::DoClose();
    if (ModalResult() == mrOk)
        tr.commitIfActive();
    else
        tr.rollbackIfActive();
}

namespace fm_DB_pruefen {

int Execute()
{
    // The database objects come from the central data module and are held by reference, so dmDB
    // must exist for as long as the dialog is open.
    return hvs_tools::ShowModalAndFree<TfmDB_pruefen>([](TfmDB_pruefen &) {}, nullptr, dmDB->def, dmDB->db, dmDB->Today,
                                                      kvTools::AppDataDir());
}

} // namespace fm_DB_pruefen
