/*
 * Asks for a new password twice and passes its hash to the data module. Execute shows the dialog
 * modally and reports whether it ended with mrOk. OKClick compares the two entries first, then has
 * CheckPasswordText judge the text, and sets mrOk once SetPasswort has returned. An exception on
 * the way therefore leaves the result unset.
 */
#include "shell/ui/fm_Passwort.h"

#include "foundation/hvs_hash.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "platform/ui/kv_boundary.h"
#include "database/dm/dm_DB.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmPasswort::TfmPasswort(QWidget *owner, bool ForUser) : TfmLeer(owner), forUser_(ForUser)
{
    setObjectName(QStringLiteral("fmPasswort"));
    setWindowTitle(QStringLiteral("Paßwort ändern"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setProperty("helpKeyword", QStringLiteral("passwort_aendern"));

    struct TFieldDef {
        const char *caption;
        QLineEdit *&edit;
        const char *name;
    };
    // Each row holds a reference to the member pointer, so the loop below fills edPasswort and
    // edPasswortW themselves through f.edit.
    const TFieldDef fields[] = {
        {"Neues Paßwort", edPasswort, "edPasswort"},
        {"Neues Paßwort bestätigen", edPasswortW, "edPasswortW"},
    };
    auto *grid = new QGridLayout;
    int row = 0;
    for (const TFieldDef &f : fields) {
        auto *label = new QLabel(QString::fromUtf8(f.caption), this);
        f.edit = new QLineEdit(this);
        f.edit->setObjectName(QLatin1String(f.name));
        f.edit->setEchoMode(QLineEdit::Password);
        label->setBuddy(f.edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(f.edit, row, 1);
        ++row;
    }
    QHBoxLayout *buttons = OkCancelRow(btnOK, btnAbbrechen);
    BindModalResult(btnAbbrechen, mrCancel);
    connect(btnOK, &QPushButton::clicked, this, kvui::Slot([this] { OKClick(); }));
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addStretch();
    lay->addLayout(buttons);
    resize(330, 130);

    // Any result but mrCancel is compared once more on closing; Cancel gets out even with two
    // different entries.
    OnCloseQuery = [this](QObject *, bool &canClose) {
        if (ModalResult() != mrCancel)
            CheckEqual();
        canClose = true;
    };
}


void TfmPasswort::CheckEqual()
{
    if (edPasswort->text() != edPasswortW->text()) {
        edPasswortW->setFocus();
        RaiseInputError(QStringLiteral("Paßwort ist nicht gleich!"));
    }
}

void TfmPasswort::OKClick()
{
    CheckEqual();
    // No case ends in a break: the switch relies on RaiseInputError not returning, or case 1 would
    // run on into case 2.
    switch (fm_Passwort::CheckPasswordText(edPasswort->text())) {
    case 1:
        edPasswort->setFocus();
        RaiseInputError(QStringLiteral("Eingabe Paßwort fehlt."));
    case 2:
        edPasswort->setFocus();
        RaiseInputError(QStringLiteral("Paßwort muss mindestens 6-Zeichen lang sein."));
    default:
        break;
    }
    if (!dmDB)
        throw kv::Exception(QStringLiteral("Die Datenbank ist nicht geöffnet"));
    // the data module confirms the change
    dmDB->SetPasswort(forUser_, hvs_hash::HashString(edPasswort->text()));
    SetModalResult(mrOk);
}

namespace fm_Passwort {

bool Execute(bool ForUser)
{
    TfmPasswort form(nullptr, ForUser);
    return form.ShowModal() == mrOk;
}

// The text is not trimmed, so blanks count: "abcde" (5) gives 2, "abcdef" (6) gives 0.
int CheckPasswordText(const QString &Text)
{
    if (Text.isEmpty())
        return 1;
    return Text.length() <= 5 ? 2 : 0;
}

} // namespace fm_Passwort
TfmPasswort::~TfmPasswort() = default;
