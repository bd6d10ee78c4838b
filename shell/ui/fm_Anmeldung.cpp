/*
 * Asks for signum and password and checks them through the data module. The constructor fills in
 * the signum and password hash kept in the settings file; hash_ holds that hash until the user
 * edits either field, and 0 means that there is none. OKClick checks the remembered or newly
 * computed hash and closes the dialog in both cases, so there is one attempt per call. Execute
 * reduces the outcome to true or false.
 */
#include "shell/ui/fm_Anmeldung.h"

#include "foundation/Hvs_ini.h"
#include "foundation/hvs_hash.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "database/dm/dm_DB.h"
#include "platform/ui/kv_boundary.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kNutzer = QStringLiteral("Nutzer");
}

TfmAnmeldung::TfmAnmeldung(QWidget *owner) : TfmLeer(owner)
{
    setObjectName(QStringLiteral("fmAnmeldung"));
    setWindowTitle(QStringLiteral("Anmeldung"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setProperty("helpKeyword", QStringLiteral("anmeldung"));

    // the two fields of the dialog: caption, edit, echo
    struct TFieldDef {
        const char *caption;
        // References to the member pointers, so the loop below creates the widgets directly into
        // lSignum, edSignum and the others.
        QLabel *&label;
        QLineEdit *&edit;
        const char *name;
        bool secret;
    };
    const TFieldDef fields[] = {
        {"Nutzer", lSignum, edSignum, "edSignum", false},
        {"Paßwort", lPasswort, edPasswort, "edPasswort", true},
    };
    auto *grid = new QGridLayout;
    int row = 0;
    for (const TFieldDef &f : fields) {
        f.label = new QLabel(QString::fromUtf8(f.caption), this);
        f.edit = new QLineEdit(this);
        f.edit->setObjectName(QLatin1String(f.name));
        if (f.secret)
            f.edit->setEchoMode(QLineEdit::Password);
        f.label->setBuddy(f.edit);
        grid->addWidget(f.label, row, 0);
        grid->addWidget(f.edit, row, 1);
        ++row;
        // any editing discards the remembered hash
        connect(f.edit, &QLineEdit::textEdited, this, [this] { hash_ = 0; });
    }
    // Set before the stored signum is filled in, so a longer stored value is cut to three
    // characters as well.
    edSignum->setMaxLength(3);

    QHBoxLayout *buttons = OkCancelRow(btnOK, btnAbbrechen);
    BindModalResult(btnAbbrechen, mrCancel);
    connect(btnOK, &QPushButton::clicked, this, kvui::Slot([this] { OKClick(); }));
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addStretch();
    lay->addLayout(buttons);
    resize(260, 130);


    const ThvsIniFile &ini = Hvs_ini::IniFile();
    edSignum->setText(ini.ReadString(kNutzer, QStringLiteral("Signum"), QString()));
    hash_ = ini.ReadInteger(kNutzer, QStringLiteral("Passwort"), 0);
    // The ten asterisks only show that a hash is remembered and say nothing about the password's
    // length. setText does not emit textEdited, so filling the field leaves hash_ intact.
    if (hash_ != 0)
        edPasswort->setText(QString(10, QLatin1Char('*')));
    (edSignum->text().isEmpty() ? edSignum : edPasswort)->setFocus();
}


// Enter in the password presses OK instead of moving on
void TfmAnmeldung::DoTestReturn(bool &replace)
{
    TfmLeer::DoTestReturn(replace);
    if (focusWidget() == edPasswort)
        replace = false;
}

void TfmAnmeldung::OKClick()
{
    const QString signum = edSignum->text().trimmed();
    // With a remembered 4711 and no editing, 4711 itself is checked; after the first keystroke
    // hash_ is 0 and the password field's text is hashed instead.
    const qint32 hash = hash_ != 0 ? hash_ : hvs_hash::HashString(edPasswort->text());
    // an unknown signum has its message from the data module
    bool known = true;
    // Without a data module known stays true, so the user gets the general failure message. On
    // success only the signum is written back here, and GetAnmeldung runs before the dialog
    // closes.
    if (dmDB && dmDB->CheckPasswort(signum, hash, &known)) {
        Hvs_ini::IniFile().WriteString(kNutzer, QStringLiteral("Signum"), signum);
        dmDB->GetAnmeldung(1);
        SetModalResult(mrOk);
    } else {
        // the program ends after a failed login: the user learns why first
        if (known)
            HVS_Str::ShowError(QStringLiteral("Anmeldung fehlgeschlagen"));
        // A failed login ends like Cancel, so Execute returns false for both.
        SetModalResult(mrCancel);
    }
}

namespace fm_Anmeldung {

bool Execute()
{
    // The dialog lives only for this call; closing its window also counts as not logged in.
    TfmAnmeldung form(nullptr);
    return form.ShowModal() == mrOk;
}

} // namespace fm_Anmeldung
TfmAnmeldung::~TfmAnmeldung() = default;
