/*
 * Lets the user pick a dairy and a month in the base class's selection record and deletes that
 * dairy's results through a stored procedure. Start drives everything: it posts the selection,
 * asks for confirmation, then runs the procedure and commits in the window's own transaction.
 * UpdateActions ties the start action to a chosen dairy, and Start relies on that same enabled
 * state.
 */
#include "shell/admin/ui/fm_DelMolkUErgebnisse.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/HVS_Str.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"

#include <QAction>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TfmDelMolkUErgebnisse::TfmDelMolkUErgebnisse(kv::fb::Database &db, QWidget *owner) : TfmcMolkereiMonat(db, owner)
{
    setObjectName(QStringLiteral("fmDelMolkUErgebnisse"));
    setWindowTitle(QStringLiteral("U-Ergebnisse löschen"));
    acStart = new QAction(QStringLiteral("&Start"), this);
    btnStart = new QPushButton(acStart->text(), this);
    btnStart->setDefault(true);
    connect(btnStart, &QPushButton::clicked, acStart, &QAction::trigger);
    connect(acStart, &QAction::triggered, this, [this] { kvui::Guarded([this] { Start(); }); });
    pAusw->addWidget(btnStart, 0, Qt::AlignRight);
    // nothing here is edited: the window only deletes
    btnOK->hide();
    btnUebernehmen->hide();
    UpdateActions();
}

// acStart is null until the constructor body has made it, so an earlier call does only the base
// part. The button is merely connected to the action's trigger, so its enabled state has to be
// copied by hand.
void TfmDelMolkUErgebnisse::UpdateActions()
{
    TfmcMolkereiMonat::UpdateActions();
    if (acStart) {
        acStart->setEnabled(Molkerei() > 0);
        btnStart->setEnabled(acStart->isEnabled());
    }
}

bool TfmDelMolkUErgebnisse::Start()
{
    if (!acStart->isEnabled())
        return false;
    // Post below ends the edit state, so a second run in the same window has to open the record
    // again first.
    if (!IsEditState(memAusw.State()))
        memAusw.Edit();
    kvui::CheckRequired(Fields, memAusw);
    memAusw.Post();
    const int dairy = Molkerei();
    const QDate month = Monat();
    kv::fb::Statement nr(Db, Tr, QStringLiteral("select NUMMER from KV_MOLKEREI where ID=:ID order by ID"));
    nr.param(QStringLiteral("ID")).setInteger(dairy);
    const int number = nr.scalar().toInt();
    nr.close();
    // The question shows the dairy's NUMMER, while the procedure gets its ID. A month value of 1
    // March 2024 reads 01.03.24 here.
    const QString question = QStringLiteral("Sollen wirklich für Molkerei \"%1\" alle U-Ergebnisse deren P-Datum >= %2 gelöscht werden?")
                                 .arg(kvTools::NummerText(number, 0), month.toString(QStringLiteral("dd.MM.yy")));
    if (!HVS_Str::YesNoQuestion(question, true))
        return false;
    // a failure leaves every result in place and is shown
    const auto rollback = qScopeGuard([this] { Tr.rollbackIfActive(); });
    // The commit runs inside the wait form too, so an exception from the procedure or from the
    // commit passes the guard above and is rolled back. After a successful commit the guard finds
    // no active transaction.
    hvs_dbtools::RunWithWaitForm([&] {
        kv::fb::Statement q(Db, Tr, QStringLiteral("EXECUTE PROCEDURE KVP_DEL_MOLKEREI_DATEN(:MOLKEREI, :AB_MON)"));
        q.param(QStringLiteral("MOLKEREI")).setInteger(dairy);
        q.param(QStringLiteral("AB_MON")).setDate(month);
        q.execute();
        q.close();
        Tr.commit();
    });
    HVS_Str::ShowInfo(QStringLiteral("U-Ergebnisse wurden gelöscht?"));
    return true;
}

int fm_DelMolkUErgebnisse::Execute(kv::fb::Database *db)
{
    return hvs_tools::ShowModalAndFree<TfmDelMolkUErgebnisse>([](TfmDelMolkUErgebnisse &) {}, db ? *db : dmDB->db, nullptr);
}
