/*
 * Runs a one-field dialog: SetKind picks the title, DoClose checks and posts the row on OK, and
 * Execute takes the text over through OnClose.
 */
#include "printing/lists/ui/fm_ErfListeNeu.h"

#include "foundation/ui/hvs_tools_ui.h"

#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfmErfListeNeu::TfmErfListeNeu(QWidget *owner) : TkvInputDialogOf(Fields, owner)
{
    SetKind(2);
}

void TfmErfListeNeu::SetKind(int kind)
{
    setWindowTitle(kind == 1 ? QStringLiteral("neue Vorlage") : kind == 3 ? QStringLiteral("neuer Brief") : QStringLiteral("neue Liste"));
}

void TfmErfListeNeu::DoClose()
{
    if (ModalResult() == mrOk) {
        kvui::CheckRequired(Fields, mem());
        mem().Post();
    }
    TfmLeer::DoClose();
}

namespace fm_ErfListeNeu {
void Execute(int kind, QString &name)
{
    QString entered;
    const int r = hvs_tools::ShowModalAndFree<TfmErfListeNeu>([&](TfmErfListeNeu &f) {
        f.SetKind(kind);
        // The form may be gone once ShowModalAndFree returns, so the text is copied into a local
        // first.
        f.OnClose = [&](QObject *) { entered = f.mem().FieldByName("NAME")->AsString(); };
    });
    if (r == mrOk)
        name = entered;
}
} // namespace fm_ErfListeNeu
