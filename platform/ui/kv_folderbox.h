#pragma once
// An edit for a folder with a button that opens the folder chooser.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kvui {

class TkvFolderBox : public QWidget {
    Q_OBJECT
public:
    explicit TkvFolderBox(QWidget *parent = nullptr);
    QString folder() const;
    void setFolder(const QString &path);
    QLineEdit *edit() const { return edit_; }
    QToolButton *button() const { return button_; }
    // Opens the chooser at the current folder; true when one was chosen.
    bool choose();

signals:
    void folderChanged(const QString &path);

protected:
    void changeEvent(QEvent *e) override;

private:
    QLineEdit *edit_;
    QToolButton *button_;
};

} // namespace kvui
