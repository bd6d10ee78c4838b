#pragma once
// The login at the start of every run: signum and password checked against the users of the
// database; the signum is remembered in the settings file. A hash set by hand under "Nutzer" /
// "Passwort" logs a workstation in without typing the password.
#include "foundation/ui/fm_Leer.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfmAnmeldung : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmAnmeldung(QWidget *owner = nullptr);
    ~TfmAnmeldung() override;

protected:
    void DoTestReturn(bool &replace) override;

public:

    QLabel *lSignum;
    QLineEdit *edSignum;
    QLabel *lPasswort;
    QLineEdit *edPasswort;
    QPushButton *btnOK;
    QPushButton *btnAbbrechen;

    qint32 RememberedHash() const { return hash_; }
    void OKClick();

private:
    qint32 hash_ = 0;
};

namespace fm_Anmeldung {
// True when the login succeeded and the session is open.
bool Execute();
} // namespace fm_Anmeldung
