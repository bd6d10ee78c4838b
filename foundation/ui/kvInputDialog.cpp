/*
 * Builds an input dialog from a field table: the editors work on one record of a dataset that the
 * caller supplies. Build must come first, since Loaded, KeepRowsAtTop and CheckInput's editors
 * rely on the rows, buttons and layout it creates. Loaded then settles the tab order and the first
 * focus.
 */
#include "foundation/ui/kvInputDialog.h"

#include "platform/ui/kv_boundary.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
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
    // The editors need a current record to write to, so one blank record is appended to the opened
    // dataset.
    mem.Append();
    rows_ = kvui::BuildEditorRows(fields_, &src, this);
    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnAbbrechen_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen_->setObjectName(QStringLiteral("btnAbbrechen"));
    connect(btnOK_, &QPushButton::clicked, this, kvui::Slot([this] { Accept(); }));
    BindModalResult(btnAbbrechen_, mrCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnAbbrechen_);
    lay_ = new QVBoxLayout(this);
    lay_->addLayout(rows_.Layout);
    lay_->addLayout(buttons);
}

void TkvInputDialog::Accept() { SetModalResult(mrOk); }

void TkvInputDialog::Loaded()
{
    TfmLeer::Loaded();
    kvui::TabOrderByRows(rows_.Layout);
    QWidget *first = nullptr, *last = nullptr;
    for (int row = 0; row < rows_.Layout->rowCount(); ++row)
        for (auto role : {QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
            QLayoutItem *item = rows_.Layout->itemAt(row, role);
            QWidget *w = item ? item->widget() : nullptr;
            if (!w)
                continue;
            // The row's widget and its descendants are both examined, since in a composite editor
            // the part that takes the focus may lie inside.
            QList<QWidget *> parts{w};
            parts += w->findChildren<QWidget *>();
            for (QWidget *p : parts) {
                if (!(p->focusPolicy() & Qt::TabFocus) || p->focusProxy())
                    continue;
                // Tab skips a read-only edit, but a click can still focus it, for instance to copy
                // its text.
                if (auto *e = qobject_cast<QLineEdit *>(p); e && e->isReadOnly()) {
                    p->setFocusPolicy(Qt::ClickFocus);
                    continue;
                }
                // A disabled widget may be last, which keeps the chain to OK right if it is
                // enabled later, but the first focus needs an enabled one.
                last = p;
                if (!first && p->isEnabled())
                    first = p;
            }
        }
    if (last)
        setTabOrder(last, btnOK_);
    setTabOrder(btnOK_, btnAbbrechen_);
    if (first)
        first->setFocus();
}

// Index 1 lies between the rows and the buttons, so spare height collects there.
void TkvInputDialog::KeepRowsAtTop() { lay_->insertStretch(1); }

void TkvInputDialog::CheckInput(TDataSet &mem)
{
    // Updating the record comes first, so that the check for required fields sees the current
    // input.
    mem.UpdateRecord();
    kvui::CheckRequired(fields_, mem);
}
