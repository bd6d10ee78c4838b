#pragma once
// An edit with a button on its right that opens a dialog; the file edit takes a file name from
// the open-file dialog.
#include <QFileDialog>
#include <QLineEdit>
#include <memory>

class QAction;

class ThvsCustomButtonedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ThvsCustomButtonedEdit(QWidget *parent = nullptr);
    ~ThvsCustomButtonedEdit() override;

    // A click on the button: nothing without a dialog; otherwise BeforeExecute, the dialog, and
    // AfterExecute when the user confirmed it.
    virtual void Execute();
    QAction *Button() const { return button_; }

protected:
    // The dialog of the edit (made on first use, again after it was freed); none in the base.
    virtual QDialog *CreateDialog() { return nullptr; }
    QDialog *DialogObject();
    virtual void BeforeExecute() {}
    virtual void AfterExecute() {}
    // Runs the dialog; true when confirmed. Tests and callers may replace how it is shown.
    virtual bool RunDialog(QDialog *dialog) { return dialog->exec() == QDialog::Accepted; }
    void changeEvent(QEvent *e) override;

private:
    QAction *button_;
    QDialog *dialog_ = nullptr;
};

class ThvsFileEdit : public ThvsCustomButtonedEdit {
    Q_OBJECT
public:
    explicit ThvsFileEdit(QWidget *parent = nullptr);
    QFileDialog *Dialog() { return static_cast<QFileDialog *>(DialogObject()); }
    // Stores paths with %HOME% and the like in front, so they survive other users' profiles.
    bool UseEnvironmentStrings = false;
    // Replaces showing the dialog (tests, scripted use); returns whether the user confirmed.
    std::function<bool(QFileDialog *)> OnRunDialog;

protected:
    QDialog *CreateDialog() override;
    void BeforeExecute() override;
    void AfterExecute() override;
    bool RunDialog(QDialog *dialog) override;
};
