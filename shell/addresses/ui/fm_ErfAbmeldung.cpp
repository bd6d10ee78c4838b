/*
 * Asks for a deregistration date in a small modal dialog that shows the registration date as
 * read-only. Init supplies the title and that date, and DoClose refuses a date that is not later.
 */
#include "shell/addresses/ui/fm_ErfAbmeldung.h"

#include "foundation/ui/hvs_tools_ui.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

const kvui::TkvFieldTable TfmErfAbmeldung::Fields = {
    {.FieldName = "ANMELDUNG", .Caption = "Anmeldedatum", .DataType = ftDate, .Editor = kvui::TkvEditorKind::Date,
     .ReadOnly = true},
    {.FieldName = "ABMELDUNG", .Caption = "Abmeldedatum", .DataType = ftDate, .Editor = kvui::TkvEditorKind::Date,
     .Required = true},
};

QDate fm_ErfAbmeldung::Execute(int kind, const QDate &anmeldung)
{
    // Stays an invalid date unless the dialog closes with OK, which is how the caller recognises a
    // cancel.
    QDate result;
    hvs_tools::ShowModalAndFree<TfmErfAbmeldung>([&](TfmErfAbmeldung &f) {
        f.Init(kind, anmeldung);
        f.OnClose = [&](QObject *) {
            if (f.ModalResult() == mrOk)
                result = f.Abmeldung();
        };
    });
    return result;
}

TfmErfAbmeldung::TfmErfAbmeldung(QWidget *owner) : TkvInputDialogOf(Fields, owner)
{
    setWindowTitle(QStringLiteral("Abmeldung"));
    resize(320, 130);
}

void TfmErfAbmeldung::Init(int kind, const QDate &anmeldung)
{
    // The kind changes the title only; the checks are the same for both.
    setWindowTitle(kind == 0 ? QStringLiteral("Molkereilieferanten abmelden") : QStringLiteral("Lieferant abmelden"));
    mem().FieldByName(QStringLiteral("ANMELDUNG"))->SetAsDate(anmeldung);
}

QDate TfmErfAbmeldung::Abmeldung() const
{
    TField *f = mem().FieldByName(QStringLiteral("ABMELDUNG"));
    return f->IsNull() ? QDate() : f->AsDate();
}

void TfmErfAbmeldung::DoClose()
{
    TfmLeer::DoClose();
    if (ModalResult() != mrOk)
        return;
    // Runs before the comparison because an empty ABMELDUNG gives an invalid QDate, which compares
    // as earlier than any valid one.
    CheckInput();
    const QDate anm = mem().FieldByName(QStringLiteral("ANMELDUNG"))->AsDate();
    // Equal dates are refused too: registered on 1 May, the earliest date accepted is 2 May.
    // Without a registration date there is nothing to compare.
    if (anm.isValid() && Abmeldung() <= anm) {
        mem().FieldByName(QStringLiteral("ABMELDUNG"))->FocusControl();
        RaiseInputError(QStringLiteral("Abmeldedatum muss > Anmeldedatum sein"));
    }
    if (IsEditState(mem().State()))
        mem().Post();
}
