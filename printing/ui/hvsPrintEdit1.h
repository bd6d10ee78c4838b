#pragma once
// The text dialog of the layout editor ("Text bearbeiten") and the text editor with name
// completion that it shares with the table editor: Ctrl+Space offers "[name]" entries and
// inserts the chosen one at the caret.
#include <QDialog>
#include <QPlainTextEdit>

class QCompleter;
class QStringListModel;

class TkvCompletionEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TkvCompletionEdit(QWidget *parent = nullptr);
    void SetChoices(const QStringList &choices);   // as shown, "[name]"
    QStringList Choices() const;
    QCompleter *Completer() const { return completer_; }
    // Opens the completion list (as Ctrl+Space does).
    void ShowCompletion();
    void InsertChoice(const QString &choice);
    QStringList Lines() const;
    void SetLines(const QStringList &lines);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString WordBeforeCaret() const;
    QCompleter *completer_;
    QStringListModel *model_;
};

class TfmHvsDruckMemoEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfmHvsDruckMemoEdit(QWidget *parent = nullptr);
    TkvCompletionEdit *edText;
};

namespace hvsPrintEdit1 {
// True when closed with OK; the lines are replaced then.
bool EditText(QStringList &lines, const QStringList &choices);
}
