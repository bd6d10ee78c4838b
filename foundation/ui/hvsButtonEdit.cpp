/*
 * Gives a line edit a trailing button that opens a dialog and, for file names, writes the choice
 * back into the text. A trigger reaches Execute, which fetches the cached dialog through
 * DialogObject, prepares it, runs it and takes its result only if confirmed. Subclasses supply the
 * dialog and the steps around it.
 */
#include "foundation/ui/hvsButtonEdit.h"

#include "foundation/hvs_tools.h"
#include "platform/ui/kv_boundary.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QStyle>

ThvsCustomButtonedEdit::ThvsCustomButtonedEdit(QWidget *parent) : QLineEdit(parent)
{
    button_ = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    button_->setObjectName(QStringLiteral("button"));
    connect(button_, &QAction::triggered, this, kvui::Slot([this] { Execute(); }));
}

ThvsCustomButtonedEdit::~ThvsCustomButtonedEdit() = default;

QDialog *ThvsCustomButtonedEdit::DialogObject()
{
    if (!dialog_) {
        dialog_ = CreateDialog();
        if (dialog_) {
            // Passing the window flags keeps the dialog a separate window; setParent without them
            // would embed it in the edit.
            dialog_->setParent(this, dialog_->windowFlags());
            // Clears the cached pointer when the dialog is destroyed, so the next call creates a
            // new one.
            connect(dialog_, &QObject::destroyed, this, [this] { dialog_ = nullptr; });
        }
    }
    return dialog_;
}

void ThvsCustomButtonedEdit::Execute()
{
    QDialog *dlg = DialogObject();
    if (!dlg)
        return;
    BeforeExecute();
    if (RunDialog(dlg))
        AfterExecute();
}

void ThvsCustomButtonedEdit::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange)
        button_->setEnabled(isEnabled());
    QLineEdit::changeEvent(e);
}

ThvsFileEdit::ThvsFileEdit(QWidget *parent) : ThvsCustomButtonedEdit(parent) {}

QDialog *ThvsFileEdit::CreateDialog()
{
    auto *dlg = new QFileDialog;
    dlg->setObjectName(QStringLiteral("Dialog"));
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    return dlg;
}

void ThvsFileEdit::BeforeExecute()
{
    // the text is taken literally: no variables are expanded here
    if (text().isEmpty())
        return;
    // For /data/a.txt this is /data; the dialog's directory is changed only if that folder exists.
    const QString folder = QFileInfo(text()).path();
    if (QDir(folder).exists())
        Dialog()->setDirectory(folder);
}

void ThvsFileEdit::AfterExecute()
{
    const QStringList files = Dialog()->selectedFiles();
    if (files.isEmpty())
        return;
    const QString name = QDir::toNativeSeparators(files.first());
    setText(UseEnvironmentStrings ? hvs_tools::PathToEnvVars(name) : name);
    // setText does not emit textEdited, so listeners for user edits are told here.
    emit textEdited(text());
}

bool ThvsFileEdit::RunDialog(QDialog *dialog)
{
    if (OnRunDialog)
        return OnRunDialog(static_cast<QFileDialog *>(dialog));
    return ThvsCustomButtonedEdit::RunDialog(dialog);
}
