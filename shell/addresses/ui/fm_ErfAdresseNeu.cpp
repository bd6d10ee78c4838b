/*
 * Asks for a partner number in a modal dialog and checks it before handing it back. The kind picks
 * both the caption and the upper limit, so Init has to run before the dialog is shown; without it
 * the limit stays at 9999. DoClose does the range check and Execute then copies the number out.
 */
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"

#include "foundation/ui/hvs_tools_ui.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

const kvui::TkvFieldTable TfmErfAdresseNeu::Fields = {
    {.FieldName = "NUMMER", .Caption = "Nummer", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::Number,
     .Width = 80, .Required = true},
};

namespace fm_ErfAdresseNeu {

QString Caption(int kind, bool isNew)
{
    static const char *const neu[] = {"neue Molkerei", "neuer Lieferant", "neuer Informationsempfänger"};
    static const char *const korr[] = {"Molkereinummer korrigieren", "Lieferantennummer korrigieren",
                                       "Informationsempfängernummer korrigieren"};
    const int k = qBound(0, kind, 2);
    return QString::fromUtf8(isNew ? neu[k] : korr[k]);
}

int MaxNumber(int kind)
{
    // Kinds outside 0 to 2 are clamped: kind 1 gives 999999, kind 7 counts as 2 and gives 99999.
    static const int max[] = {9999, 999999, 99999};
    return max[qBound(0, kind, 2)];
}

int Execute(int kind, bool isNew, int proposal)
{
    int number = 0;
    hvs_tools::ShowModalAndFree<TfmErfAdresseNeu>([&](TfmErfAdresseNeu &f) {
        f.Init(kind, isNew, proposal);
        // The number is taken only on mrOk, so any other way of closing leaves the 0.
        f.OnClose = [&](QObject *) {
            if (f.ModalResult() == mrOk)
                number = f.Number();
        };
    });
    return number;
}

} // namespace fm_ErfAdresseNeu

TfmErfAdresseNeu::TfmErfAdresseNeu(QWidget *owner) : TkvInputDialogOf(Fields, owner)
{
    setWindowTitle(QStringLiteral("neue Adresse"));
    setProperty("helpKeyword", QStringLiteral("neue_adresse"));
    resize(300, 110);
}

void TfmErfAdresseNeu::Init(int kind, bool isNew, int proposal)
{
    setWindowTitle(fm_ErfAdresseNeu::Caption(kind, isNew));
    max_ = fm_ErfAdresseNeu::MaxNumber(kind);
    if (proposal >= 1 && proposal <= max_)
        mem().FieldByName(QStringLiteral("NUMMER"))->SetAsInteger(proposal);
}

int TfmErfAdresseNeu::Number() const
{
    TField *f = mem().FieldByName(QStringLiteral("NUMMER"));
    return f->IsNull() ? 0 : f->AsInteger();
}

void TfmErfAdresseNeu::DoClose()
{
    TfmLeer::DoClose();
    if (ModalResult() != mrOk)
        return;
    // The checks come after the mrOk test, so cancelling works with an empty or wrong number. An
    // empty field reads as 0 and fails the lower bound.
    CheckInput();
    const int n = Number();
    if (n < 1 || n > max_)
        RaiseInputError(QStringLiteral("%1 ist kein gültiger Wert. Der Bereich reicht von 1 bis %2.").arg(n).arg(max_));
    if (IsEditState(mem().State()))
        mem().Post();
}
