/*
 * Lets the user pick one month in a modal dialog and hands it back through a pointer. Execute
 * creates the window, and DoClose writes the result to Execute's local variable only after OK and
 * with a valid month. Inside the window the month is held twice, in the month input and in the
 * Monat field of memAnzeige. Either side copies its change to the other, and syncing_ stops that
 * copy from coming back.
 */
#include "shell/month/ui/fm_AuswMonat.h"

#include "foundation/ui/hvs_tools_ui.h"
#include "shell/month/ui/kvMonatEingabe.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

const kvui::TkvFieldTable TfmAusw_Monat::Fields = {
    {.FieldName = "Monat", .Caption = "Anmeldemonat", .DataType = ftDate, .Editor = kvui::TkvEditorKind::None, .Required = true},
};

bool fm_AuswMonat::Execute(QDate &date)
{
    // The dialog writes to this local, so date keeps its value when the dialog is cancelled.
    QDate chosen;
    const int mr = hvs_tools::ShowModalAndFree<TfmAusw_Monat>(
        [&](TfmAusw_Monat &f) {
            if (f.Monat().isNull())
                f.SetMonat(date);
            f.Ergebnis = &chosen;
        });
    if (mr != mrOk || !chosen.isValid())
        return false;
    date = chosen;
    return true;
}

TfmAusw_Monat::TfmAusw_Monat(QWidget *owner) : TfmLeer(owner)
{
    setWindowTitle(QStringLiteral("Anmeldung korrigieren"));
    kvui::CreateFields(Fields, memAnzeige);
    memAnzeige.Open();
    memAnzeige.Append();
    edMonat = new TkvMonatEingabe(this);
    edMonat->KalenderEinfachKlick = true;
    // kept in step with Monat by hand rather than bound, yet it shows that field
    kvui::ShowsField(edMonat, QStringLiteral("Monat"));
    connect(edMonat, &TkvMonatEingabe::monatChanged, this, [this](const QDate &m) {
        // When fieldChanged sets the input, the signal that follows is dropped here, because the
        // field is where that month came from.
        if (syncing_)
            return;
        syncing_ = true;
        const auto done = qScopeGuard([this] { syncing_ = false; });
        if (!IsEditState(memAnzeige.State()))
            memAnzeige.Edit();
        if (m.isValid())
            memAnzeige.FieldByName(QStringLiteral("Monat"))->SetAsDate(m);
        else
            memAnzeige.FieldByName(QStringLiteral("Monat"))->Clear();
    });
    memAnzeige.FieldByName(QStringLiteral("Monat"))->OnChange = [this](TField &) { fieldChanged(); };

    auto *rows = new QFormLayout;
    rows->addRow(QStringLiteral("Anmeldemonat"), edMonat);
    QHBoxLayout *buttons = OkCancelRow(btnOK, btnAbbrechen);
    BindModalResult(btnOK, mrOk);
    BindModalResult(btnAbbrechen, mrAbort);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(rows);
    lay->addStretch(1);
    lay->addLayout(buttons);
    resize(300, 120);
}

TfmAusw_Monat::~TfmAusw_Monat() = default;

QDate TfmAusw_Monat::Monat() const
{
    return edMonat->Monat();
}

void TfmAusw_Monat::SetMonat(const QDate &anyDay)
{
    edMonat->SetMonat(anyDay);
}

// Every change of the field is shown as its month.
void TfmAusw_Monat::fieldChanged()
{
    if (syncing_)
        return;
    syncing_ = true;
    const auto done = qScopeGuard([this] { syncing_ = false; });
    TField *f = memAnzeige.FieldByName(QStringLiteral("Monat"));
    edMonat->SetMonat(f->IsNull() ? QDate() : f->AsDate());
}

void TfmAusw_Monat::DoClose()
{
    TfmLeer::DoClose();
    if (ModalResult() != mrOk)
        return;
    // a text still being typed counts
    edMonat->Edit->commitText();
    // Taking the typed text can change the field through monatChanged, so the row is posted only
    // after that step.
    if (IsEditState(memAnzeige.State()))
        memAnzeige.Post();
    // Tested after commitText, so a text typed just before OK is judged as well. The focus returns
    // to the input so the user can correct it.
    if (!edMonat->Monat().isValid()) {
        edMonat->setFocus();
        RaiseInputError(kvui::TkvMonthEdit::InvalidMonthText());
    }
    if (Ergebnis)
        *Ergebnis = edMonat->Monat();
}
