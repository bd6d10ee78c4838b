#include "foundation/ui/fm_Leer.h"

#include "foundation/kvException.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_boundary.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QPushButton>

TfmLeer::TfmLeer(QWidget *owner) : THvsForm(owner)
{
    resize(329, 224);
    setSizeGripEnabled(true);
}

TfmLeer::~TfmLeer()
{
    delete frame_;
}

void TfmLeer::Loaded()
{
    THvsForm::Loaded();
    // no narrower than its title: the bar shows the caption in bold beside its icon and buttons
    if (auto *rows = qobject_cast<QVBoxLayout *>(layout()); rows && !windowTitle().isEmpty()) {
        QFont bold = font();
        bold.setBold(true);
        const QMargins m = rows->contentsMargins();
        rows->addStrut(QFontMetrics(bold).horizontalAdvance(windowTitle()) + 100 - m.left() - m.right());
        if (isSizeGripEnabled())
            resize(size().expandedTo(rows->minimumSize()));
    }
    // a dialog without a size grip keeps the size of its contents: its frame offers no resizing
    // (and the window manager draws no empty handle below it)
    if (!isSizeGripEnabled() && layout()) {
        layout()->setSizeConstraint(QLayout::SetFixedSize);
        layout()->activate();
    }
    QWidget *main = kvui::MainForm();
    if (MainFormSize || !main || main == this)
        return;
    // before the first show the window has no frame yet: it gets the main window's border
    const QSize outer = size() + (main->frameGeometry().size() - main->size());
    move(main->frameGeometry().center() - QRect(QPoint(0, 0), outer).center());
}

void TfmLeer::DoClose()
{
    if (!frame_)
        return;
    if (ModalResult() == mrOk)
        frame_->DoOk();
    else
        frame_->DoCancel();
}

void TfmLeer::DoTestReturn(bool &replaceReturn)
{
    if (qobject_cast<QPushButton *>(focusWidget()))
        replaceReturn = false;
}

QHBoxLayout *TfmLeer::OkCancelRow(QPushButton *&ok, QPushButton *&cancel, const QString &okCaption)
{
    ok = new QPushButton(okCaption, this);
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void TfmLeer::RaiseInputError(const QString &msg)
{
    throw EkvExceptionEingabe::CreateForForm(this, msg);
}

void TfmLeer::ConfirmOrAbort(const QString &msg)
{
    if (!HVS_Str::YesNoQuestion(msg, true))
        throw kv::EAbort();
}

namespace fm_Leer {

int ShowFrameDialogs(const std::vector<TFrameRec> &frames)
{
    int result = mrOk;
    for (const TFrameRec &rec : frames) {
        TFormPtr<TfmLeer> dlg(new TfmLeer(nullptr));
        ThvsFrame *frame = kvFrame::PlaceFrame(rec.FrameClass, dlg.get());
        if (auto *fr = qobject_cast<TfrLeer *>(frame)) {
            dlg->SetFrame(fr);
            fr->DoInit();
        }
        dlg->setWindowTitle(rec.Caption);
        result = dlg->ShowModal();
        dlg.reset();
        if (result != mrOk)
            break;
    }
    return result;
}

int ShowFrameDialog(const TFrameClass &frameClass, const QString &caption)
{
    return ShowFrameDialogs({TFrameRec{frameClass, caption}});
}

} // namespace fm_Leer
