/*
 * Keeps a dairy and a month in the single row of memAusw and reloads the derived window's data
 * when either changes. A change needs the row in edit state, so Edit runs beforeChange first,
 * which asks about unsaved data and closes the old datasets. The field's OnChange then runs
 * afterChange, which posts the row and calls LoadMonat once both values are there. That Post
 * matters: it makes the next change go through Edit, and so through the question, again. loading_
 * mutes this path while data is being loaded.
 */
#include "shell/month/ui/fmc_MolkereiMonat.h"

#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_pendingedits.h"
#include "shell/month/ui/kvMonatEingabe.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QVBoxLayout>

const kvui::TkvFieldTable TfmcMolkereiMonat::Fields = {
    {.FieldName = "ID", .Caption = "Lieferant", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
    {.FieldName = "MONAT", .Caption = "Monat", .DataType = ftDate, .Editor = kvui::TkvEditorKind::None, .Required = true},
};

TfmcMolkereiMonat::TfmcMolkereiMonat(kv::fb::Database &db, QWidget *owner) : TfmLeer(owner), Db(db), Tr(db, this, QStringLiteral("Tr"))
{
    kvui::CreateFields(Fields, memAusw);
    memAusw.Open();
    // The row starts in insert state, so the first dairy and month go in without Edit and its
    // question. The first Post in afterChange ends that phase.
    memAusw.Append();
    sbMemAusw.SetDatabase(&Db, &Tr);
    sbMemAusw.SetDataSet(&memAusw);
    ThvsFIBSearchItem &item = sbMemAusw.AddItem(QStringLiteral("ID"), QStringLiteral("TkvsAdresse"));
    if (auto *a = dynamic_cast<TkvsAdresse *>(item.Properties())) {
        a->SetUmfang(TKVAdresse::adMolkerei);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    edMolkerei = hvsFIBSearchBox_ui::CreateEdit(item, &dsAusw, this);
    edMolkerei->setObjectName(QStringLiteral("edMolkerei"));
    edMonat = new TkvMonatEingabe(this);
    edMonat->setObjectName(QStringLiteral("edMonat"));
    // kept in step with MONAT by hand rather than bound, yet it shows that field
    kvui::ShowsField(edMonat, QStringLiteral("MONAT"));
    mAnschrift = new QPlainTextEdit(this);
    mAnschrift->setObjectName(QStringLiteral("mAnschrift"));
    mAnschrift->setReadOnly(true);
    mAnschrift->setMaximumHeight(80);

    memAusw.BeforeEdit = [this](TDataSet &) { beforeChange(); };
    // The address block is brought up to date first, because afterChange may go straight on to
    // load the month.
    memAusw.FieldByName(QStringLiteral("ID"))->OnChange = [this](TField &) {
        dairyValidated();
        afterChange();
    };
    memAusw.FieldByName(QStringLiteral("MONAT"))->OnChange = [this](TField &f) {
        if (!syncing_) {
            // Carries a MONAT that was written directly to the field over to the input. Under
            // syncing_ the input is not set again.
            syncing_ = true;
            const auto done = qScopeGuard([this] { syncing_ = false; });
            edMonat->SetMonat(f.IsNull() ? QDate() : f.AsDate());
        }
        monat_ = edMonat->Monat();
        afterChange();
    };
    // No to the discard question ends the change here, before it reaches the signal's sender
    connect(edMonat, &TkvMonatEingabe::monatChanged, this, [this](const QDate &m) { kvui::Guarded([&] { SetMonat(m); }); });

    tbMain = new QToolBar(this);
    acLieferantSuchen = tbMain->addAction(QStringLiteral("Lieferant suchen"));
    acInfoLieferant = tbMain->addAction(QStringLiteral("Info Lieferant"));
    acLieferantSuchen->setVisible(false);
    acInfoLieferant->setVisible(false);
    // The toolbar uses the month input's own actions, so they are enabled and disabled together
    // with its buttons.
    tbMain->addAction(edMonat->acMonat_Dec);
    tbMain->addAction(edMonat->acMonat_Inc);

    auto *head = new QFormLayout;
    head->addRow(QStringLiteral("Molkerei"), edMolkerei);
    head->addRow(QString(), mAnschrift);
    head->addRow(QStringLiteral("ab Monat"), edMonat);

    btnUebernehmen = new QPushButton(QStringLiteral("Ü&bernehmen"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setToolTip(QStringLiteral("Speichern & Schließen"));
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    connect(btnUebernehmen, &QPushButton::clicked, this, [this] { Uebernehmen(); });
    // The result is set last: if posting throws, the window stays open. Nothing is committed here;
    // DoCloseQuery passes Tr on together with the modal result.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        postAll();
        SetModalResult(mrOk);
    });
    connect(btnAbbrechen, &QPushButton::clicked, this, [this] { Abbrechen(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnUebernehmen);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tbMain);
    layout->addLayout(head);
    pAusw = new QVBoxLayout;
    layout->addLayout(pAusw, 1);
    layout->addLayout(buttons);
    resize(460, 300);
    // In the constructor this call reaches the version of this class, even when a derived window
    // overrides it.
    UpdateActions();
}

TfmcMolkereiMonat::~TfmcMolkereiMonat()
{
    // No discard question may come up while the window is being destroyed.
    memAusw.BeforeEdit = nullptr;
    CloseDataSets();
    Tr.rollbackIfActive();
}

int TfmcMolkereiMonat::Molkerei() const
{
    const TField *f = memAusw.FieldByName(QStringLiteral("ID"));
    return f->IsNull() ? 0 : f->AsInteger();
}

void TfmcMolkereiMonat::SetMolkerei(int dairy)
{
    // Edit may ask about unsaved data and throw, in which case the old dairy stays. A value of 0
    // or less clears the field, which Molkerei() reports as 0.
    if (!IsEditState(memAusw.State()))
        memAusw.Edit();
    if (dairy > 0)
        memAusw.FieldByName(QStringLiteral("ID"))->SetAsInteger(dairy);
    else
        memAusw.FieldByName(QStringLiteral("ID"))->Clear();
}

void TfmcMolkereiMonat::SetMonat(const QDate &anyDay)
{
    // Any day stands for its month: 17.03.2024 becomes 01.03.2024. monat_ changes only in the
    // OnChange of MONAT, so when beforeChange puts the old month back after a No, the resulting
    // call ends at this comparison.
    const QDate first = anyDay.isValid() ? QDate(anyDay.year(), anyDay.month(), 1) : QDate();
    if (first == monat_)
        return;
    if (!IsEditState(memAusw.State()))
        memAusw.Edit(); // may ask to discard and abort
    // Set only after Edit, because beforeChange restores the shown month only while syncing_ is
    // clear.
    syncing_ = true;
    const auto done = qScopeGuard([this] { syncing_ = false; });
    if (first.isValid())
        memAusw.FieldByName(QStringLiteral("MONAT"))->SetAsDate(first);
    else
        memAusw.FieldByName(QStringLiteral("MONAT"))->Clear();
}

void TfmcMolkereiMonat::SetModified(bool on)
{
    modified_ = on;
    UpdateActions();
}

void TfmcMolkereiMonat::SetDatumAnzeige(int mode)
{
    datumAnzeige_ = mode;
    edMonat->SetDisplayMode(mode);
}

void TfmcMolkereiMonat::UpdateActions()
{
    btnUebernehmen->setEnabled(modified_);
    btnOK->setEnabled(modified_);
}

void TfmcMolkereiMonat::postAll()
{
    kvui::CommitOpenEditors(this);
    PostEdit();
    kvui::PostPendingEdits(this);
}

void TfmcMolkereiMonat::Uebernehmen()
{
    postAll();
    // Commit retaining keeps the transaction going, so the window can work on with its data. The
    // modified flag is cleared afterwards, so a failed commit leaves the changes marked as
    // unsaved.
    if (Tr.active())
        Tr.commitRetaining();
    SetModified(false);
}

void TfmcMolkereiMonat::Abbrechen()
{
    // With nothing to discard the button closes the window; otherwise it only discards, and a
    // second press closes. beforeChange calls this only with changes pending, so it never closes
    // the window that way.
    if (!modified_) {
        SetModalResult(mrCancel);
        return;
    }
    ConfirmOrAbort(QStringLiteral("Änderungen verwerfen!"));
    CancelEdit();
    SetModified(false);
}

// A new dairy or month gives up unsaved data (after asking) and closes the window's datasets.
void TfmcMolkereiMonat::beforeChange()
{
    if (loading_)
        return;
    if (modified_) {
        const QDate shown = monat_;
        try {
            Abbrechen();
        } catch (...) {
            // No keeps the data and the month the window shows
            if (!syncing_)
                edMonat->SetMonat(shown);
            throw;
        }
    }
    CloseDataSets();
}

void TfmcMolkereiMonat::afterChange()
{
    UpdateActions();
    if (loading_ || Molkerei() <= 0 || memAusw.FieldByName(QStringLiteral("MONAT"))->IsNull())
        return;
    // Field changes made during Post and LoadMonat must neither ask to discard nor start another
    // load; the guard clears the flag even when loading throws.
    loading_ = true;
    const auto done = qScopeGuard([this] { loading_ = false; });
    if (IsEditState(memAusw.State()))
        memAusw.Post();
    LoadMonat();
}

void TfmcMolkereiMonat::dairyValidated()
{
    const int m = Molkerei();
    sbMemAusw.SetMolkerei(m);
    // The address is read only when the dairy really changed; with no dairy the block is emptied.
    if (m != shownMolkerei_) {
        shownMolkerei_ = m;
        QStringList lines;
        if (m > 0)
            kvTools::LoadAdressBlock(Tr, m, 0, lines);
        mAnschrift->setPlainText(lines.join(QLatin1Char('\n')));
    }
}

void TfmcMolkereiMonat::DoCloseQuery(bool &canClose)
{
    // Abbrechen sets mrCancel only when nothing is modified, so cancel with changes pending comes
    // from another way of closing. The answer is fixed before the call, and the callback discards
    // the changes only in that case.
    const bool asked = ModalResult() == mrCancel && modified_;
    hvs_tools::TransactionCloseQuery(ModalResult(), Tr, modified_, canClose, [this, asked] {
        if (asked) {
            CancelEdit();
            SetModified(false);
        }
    });
}
