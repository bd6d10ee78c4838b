#include "foundation/ui/kvInputDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TkvInputDialog::TkvInputDialog(const kvui::TkvFieldTable &fields, QWidget *owner) : TfmLeer(owner), fields_(fields)
{
}

void TkvInputDialog::Build(TDataSet &mem, TDataSource &src)
{
    kvui::CreateFields(fields_, mem);
    src.SetDataSet(&mem);
    mem.Open();
    mem.Append();
    Rows = kvui::BuildEditorRows(fields_, &src, this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    BindModalResult(btnOK, mrOk);
    BindModalResult(btnAbbrechen, mrCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(Rows.Layout);
    lay->addLayout(buttons);
}

void TkvInputDialog::CheckInput(TDataSet &mem)
{
    mem.UpdateRecord();
    kvui::CheckRequired(fields_, mem);
}
