/*
 * Starts the rating of a dairy, or of one of its suppliers, for a chosen month. It takes the entry
 * fields from its base form, hides two of that form's buttons and adds a start button, enabled
 * only with a valid month and a dairy. The start posts the entry, rates inside the wait form and
 * reports the count.
 */
#include "lab/rating/ui/fm_AuswBewertung.h"

#include "database/dm/dm_DB.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/rating/dm_Bew.h"
#include "platform/ui/kv_boundary.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmAuswBewertung::TfmAuswBewertung(kv::fb::Database &db, QWidget *owner) : TfmcLieferantMonat(db, owner)
{
    setWindowTitle(QStringLiteral("Bewertung durchführen"));
    btnBewertung = new QPushButton(QStringLiteral("&Start"), this);
    btnBewertung->setObjectName(QStringLiteral("btnBewertung"));
    auto *hint = new QLabel(QStringLiteral("Ohne Lieferant werden alle Lieferanten der Molkerei bewertet."), this);
    hint->setWordWrap(true);
    Body->addWidget(hint);
    Body->addStretch(1);
    Body->addWidget(btnBewertung, 0, Qt::AlignRight);
    btnUebernehmen->hide();
    btnOK->hide();
    btnAbbrechen->setText(QStringLiteral("Ende"));
    connect(btnBewertung, &QPushButton::clicked, this, kvui::Slot([this] { Start(); }));
    UpdateActions();
}

void TfmAuswBewertung::UpdateActions()
{
    TfmcLieferantMonat::UpdateActions();
    // The button is null until the constructor has created it; a call before that only reaches the
    // base form.
    if (btnBewertung)
        btnBewertung->setEnabled(Monat().isValid() && Molkerei() > 0);
}

int TfmAuswBewertung::Start()
{
    if (IsEditState(memAusw.State()))
        memAusw.Post();
    // Closes an open edit before dairy, supplier and month are read for the run.
    int count = 0;
    hvs_dbtools::RunWithWaitForm([&] {
        count = dm_Bew::RunBewertung(Molkerei(), Lieferant(), 2, Monat(), nullptr, false);
    });
    HVS_Str::ShowInfo(QStringLiteral("Bewertung für %1 Lieferanten durchgeführt.").arg(count));
    return count;
}

namespace fm_AuswBewertung {

int Execute()
{
    return hvs_tools::ShowModalAndFree<TfmAuswBewertung>(
        [](TfmAuswBewertung &f) { f.PresetMonat(); }, dmDB->db, nullptr);
}

} // namespace fm_AuswBewertung
