#pragma once
// A new password, typed twice: the logged-in user's own, or the laboratory's standard password
// for new web users. Only its hash is stored.
#include "foundation/ui/fm_Leer.h"

class QLineEdit;
class QPushButton;

class TfmPasswort : public TfmLeer {
    Q_OBJECT
public:
    TfmPasswort(QWidget *owner = nullptr, bool ForUser = true);
    ~TfmPasswort() override;

    QLineEdit *edPasswort;
    QLineEdit *edPasswortW;
    QPushButton *btnOK;
    QPushButton *btnAbbrechen;

    bool ForUser() const { return forUser_; }
    void OKClick();

private:
    void CheckEqual();
    bool forUser_;
};

namespace fm_Passwort {
bool Execute(bool ForUser);
// 0 good, 1 empty, 2 five characters or fewer.
int CheckPasswordText(const QString &Text);
} // namespace fm_Passwort
