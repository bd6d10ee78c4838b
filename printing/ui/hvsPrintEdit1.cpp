/*
 * Edits a list of text lines in a modal dialog and completes bracketed names at the caret.
 * EditText puts each offered name in brackets, hands names and lines to the editor, and takes the
 * lines back after OK. On Ctrl+Space the editor uses the unclosed "[..." before the caret as the
 * filter of the popup, and the chosen entry replaces just that piece.
 */
#include "printing/ui/hvsPrintEdit1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QVBoxLayout>

TkvCompletionEdit::TkvCompletionEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    model_ = new QStringListModel(this);
    completer_ = new QCompleter(model_, this);
    completer_->setWidget(this);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    // The prefix carries its bracket, so "[da" finds "[Datum]" but not "[Bis Datum]", even though
    // the match may lie anywhere in an entry. An empty prefix lists all entries.
    completer_->setFilterMode(Qt::MatchContains);
    completer_->popup()->setWindowTitle(QStringLiteral("Variable einfügen"));
    connect(completer_, qOverload<const QString &>(&QCompleter::activated), this, &TkvCompletionEdit::InsertChoice);
    setTabChangesFocus(true);
}

void TkvCompletionEdit::SetChoices(const QStringList &choices) { model_->setStringList(choices); }
QStringList TkvCompletionEdit::Choices() const { return model_->stringList(); }

// Looks only at the caret's own line: "Am [Da" gives "[Da" with the bracket, while "[Datum] x"
// gives an empty string because the bracket is closed again.
QString TkvCompletionEdit::WordBeforeCaret() const
{
    const QTextCursor c = textCursor();
    const QString line = c.block().text().left(c.positionInBlock());
    const qsizetype open = line.lastIndexOf(QLatin1Char('['));
    if (open >= 0 && line.indexOf(QLatin1Char(']'), open) < 0)
        return line.mid(open);
    return QString();
}

void TkvCompletionEdit::ShowCompletion()
{
    completer_->setCompletionPrefix(WordBeforeCaret());
    QRect r = cursorRect();
    // complete() takes the popup's width from this rectangle, and the caret's own rectangle is far
    // too narrow for the entries.
    r.setWidth(completer_->popup()->sizeHintForColumn(0) + completer_->popup()->verticalScrollBar()->sizeHint().width() + 8);
    completer_->complete(r);
}

void TkvCompletionEdit::InsertChoice(const QString &choice)
{
    QTextCursor c = textCursor();
    // a typed "[Da" is replaced by the whole name
    const QString typed = WordBeforeCaret();
    // Selecting the typed piece makes insertText replace it; without this "[Da" would become
    // "[Da[Datum]".
    if (!typed.isEmpty())
        c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(typed.size()));
    c.insertText(choice);
    // textCursor() returned a copy, so the caret moves only when it is set back.
    setTextCursor(c);
}

void TkvCompletionEdit::keyPressEvent(QKeyEvent *e)
{
    if (completer_->popup()->isVisible()) {
        switch (e->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
            // Ignored keys go back to the completer, which accepts the entry or closes the list.
            // Handled here, Enter would break the line instead.
            e->ignore();
            return;
        default:
            break;
        }
    }
    if (e->key() == Qt::Key_Space && (e->modifiers() & Qt::ControlModifier)) {
        ShowCompletion();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

QStringList TkvCompletionEdit::Lines() const
{
    // split() would turn an empty text into one empty line, so the empty list is returned
    // explicitly. A final line break does count: "a\n" gives "a" and "".
    if (toPlainText().isEmpty())
        return {};
    return toPlainText().split(QLatin1Char('\n'));
}

void TkvCompletionEdit::SetLines(const QStringList &lines) { setPlainText(lines.join(QLatin1Char('\n'))); }

TfmHvsDruckMemoEdit::TfmHvsDruckMemoEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmHvsDruckMemoEdit"));
    setWindowTitle(QStringLiteral("Text bearbeiten"));
    resize(520, 340);
    auto *lay = new QVBoxLayout(this);
    edText = new TkvCompletionEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    lay->addWidget(edText, 1);
    auto *hint = new QLabel(QStringLiteral("[Strg]+Leertaste -> Variable einfügen"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    auto *row = new QHBoxLayout;
    row->addWidget(hint, 1);
    row->addWidget(buttons);
    lay->addLayout(row);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    edText->setFocus();
}

namespace hvsPrintEdit1 {

bool EditText(QStringList &lines, const QStringList &choices)
{
    TfmHvsDruckMemoEdit dlg(QApplication::activeWindow());
    dlg.edText->SetLines(lines);
    QStringList shown;
    // The brackets are part of the entry, since WordBeforeCaret returns the typed piece with its
    // "[" and the filter compares the two.
    for (const QString &c : choices)
        shown << QStringLiteral("[%1]").arg(c);
    dlg.edText->SetChoices(shown);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    lines = dlg.edText->Lines();
    return true;
}

} // namespace hvsPrintEdit1
