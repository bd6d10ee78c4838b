/*
 * Keeps the folder path only as the line edit's text: typing, setFolder() and the chooser all
 * change that text, and its textChanged signal reports each change.
 */
#include "platform/ui/kv_folderbox.h"

#include "platform/ui/kv_boundary.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace kvui {

TkvFolderBox::TkvFolderBox(QWidget *parent) : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this))
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(edit_);
    lay->addWidget(button_);
    button_->setText(QStringLiteral("..."));
    setFocusProxy(edit_);
    connect(button_, &QToolButton::clicked, this, Slot([this] { choose(); }));
    // Passes the raw text on: " D:\x " arrives with its blanks, which folder() trims.
    connect(edit_, &QLineEdit::textChanged, this, &TkvFolderBox::folderChanged);
}

QString TkvFolderBox::folder() const { return edit_->text().trimmed(); }

void TkvFolderBox::setFolder(const QString &path) { edit_->setText(QDir::toNativeSeparators(path)); }

bool TkvFolderBox::choose()
{
    const QString start = QDir(folder()).exists() ? folder() : QDir::homePath();
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Verzeichnis wählen"), start);
    if (chosen.isEmpty())
        return false;
    // Emits folderChanged before choose() returns, but not when the text stays the same.
    setFolder(chosen);
    return true;
}

void TkvFolderBox::changeEvent(QEvent *e)
{
    // Enabling the box also enables a button that was disabled on its own through button().
    if (e->type() == QEvent::EnabledChange)
        button_->setEnabled(isEnabled());
    QWidget::changeEvent(e);
}

} // namespace kvui
