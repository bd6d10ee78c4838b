#include "printing/lists/ui/fm_ErfListeNeu.h"

#include "foundation/ui/hvs_tools_ui.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfmErfListeNeu::TfmErfListeNeu(QWidget *owner) : TfmLeer(owner)
{
    kvui::CreateFields(Fields, mem);
    mem.Open();
    mem.Append();
    ds.SetDataSet(&mem);
    Rows = kvui::BuildEditorRows(Fields, &ds, this);
    auto *l = new QVBoxLayout(this);
    l->addLayout(Rows.Layout);
    auto *buttons = new QDialogButtonBox(this);
    BindModalResult(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), mrOk);
    BindModalResult(buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole), mrCancel);
    l->addWidget(buttons);
    SetKind(2);
}

void TfmErfListeNeu::SetKind(int kind)
{
    setWindowTitle(kind == 1 ? QStringLiteral("neue Vorlage") : kind == 3 ? QStringLiteral("neuer Brief") : QStringLiteral("neue Liste"));
}

void TfmErfListeNeu::DoClose()
{
    if (ModalResult() == mrOk) {
        kvui::CheckRequired(Fields, mem);
        mem.Post();
    }
    TfmLeer::DoClose();
}

namespace fm_ErfListeNeu {
void Execute(int kind, QString &name)
{
    QString entered;
    const int r = hvs_tools::ShowModalAndFree<TfmErfListeNeu>([&](TfmErfListeNeu &f) {
        f.SetKind(kind);
        f.OnClose = [&](QObject *) { entered = f.mem.FieldByName("NAME")->AsString(); };
    });
    if (r == mrOk)
        name = entered;
}
} // namespace fm_ErfListeNeu
