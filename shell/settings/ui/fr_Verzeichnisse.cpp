/*
 * Lets the user choose the takeover folders, one box per entry of Fields plus a check box for the
 * tank wagon files. LoadSettings and SaveSettings walk the same table and translate each key into
 * a directory kind through KindOfKey, so a key has to be known there to reach its folder.
 * ValidateSettings offers to create missing folders and stops at the first one that fails its
 * check.
 */
#include "shell/settings/ui/fr_Verzeichnisse.h"

#include "database/data/kvMessages.h"
#include "database/product/kvAnalysisTypes.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "platform/ui/kv_folderbox.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

// Filled once during static initialisation, so kvAnalysisTypes::All() has to work that early. A
// new analysis type gets its box, storage and check from this list without further code.
const kvui::TkvFieldTable TfrVerzeichnisse::Fields = [] {
    kvui::TkvFieldTable fields{{.FieldName = "TWagen", .Caption = "Tankwagendateien"}};
    for (const auto &t : kvAnalysisTypes::All())
        fields.push_back({.FieldName = QString::fromUtf8(t.FolderKey), .Caption = QString::fromUtf8(t.Caption)});
    fields.push_back({.FieldName = "Archiv_DUebern", .Caption = "Archivierung Datenübernahme"});
    fields.push_back({.FieldName = "Mailboxfach", .Caption = "Mailboxfach"});
    return fields;
}();

namespace fr_Verzeichnisse {
int KindOfKey(const QString &key) { return kvTools::VerzeichnisKind(key); }
} // namespace fr_Verzeichnisse

TfrVerzeichnisse::TfrVerzeichnisse(QWidget *owner) : TfrcEinstellungen(owner)
{
    setProperty("helpKeyword", QStringLiteral("einstellungen_verzeichnisse"));
    auto *form = new QFormLayout;
    for (const kvui::TkvFieldDef &f : Fields) {
        auto *box = new kvui::TkvFolderBox(this);
        box->setObjectName(f.FieldName);
        // the setting it shows, named as a data-aware editor names its field
        kvui::ShowsField(box, f.FieldName);
        boxes_.insert(f.FieldName, box);
        form->addRow(f.Caption, box);
    }
    cbTWagenMolk = new QCheckBox(QStringLiteral("Molkerei spezifisch"), this);
    form->addRow(QString(), cbTWagenMolk);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addStretch();
}

void TfrVerzeichnisse::LoadSettings()
{
    for (const kvui::TkvFieldDef &f : Fields)
        boxes_.value(f.FieldName)->setFolder(kvTools::GetVerzeichnis(1, fr_Verzeichnisse::KindOfKey(f.FieldName)));
    // A missing entry counts as unchecked.
    cbTWagenMolk->setChecked(kvTools::Settings().ReadBool(QStringLiteral("Verzeichnis"), QStringLiteral("TWagen Molk"), false));
}

void TfrVerzeichnisse::SaveSettings()
{
    for (const kvui::TkvFieldDef &f : Fields) {
        QString folder = boxes_.value(f.FieldName)->folder();
        // Only this folder loses surrounding blanks when stored; the others are passed on as
        // entered.
        if (f.FieldName == QLatin1String("TWagen"))
            folder = folder.trimmed();
        kvTools::SetVerzeichnis(1, fr_Verzeichnisse::KindOfKey(f.FieldName), folder);
    }
    kvTools::Settings().WriteBool(QStringLiteral("Verzeichnis"), QStringLiteral("TWagen Molk"), cbTWagenMolk->isChecked());
}

bool TfrVerzeichnisse::ValidateSettings()
{
    // This order decides which faulty folder is reported first, and it differs from the order on
    // the page. Every key has to exist in Fields, because the definition found below is used
    // without a null test.
    QStringList keys{QStringLiteral("TWagen")};
    for (const auto &t : kvAnalysisTypes::All())
        keys << QString::fromUtf8(t.FolderKey);
    keys << QStringLiteral("Mailboxfach") << QStringLiteral("Archiv_DUebern");
    for (const QString &key : keys) {
        const kvui::TkvFieldDef *f = kvui::FindFieldDef(Fields, key);
        kvui::TkvFolderBox *box = boxes_.value(f->FieldName);
        // a folder that is not there yet is made on request instead of keeping the user on the page
        const QString folder = box->folder().trimmed();
        // An empty box raises no question and goes straight to CheckVerzeichnis. The result of
        // mkpath is not needed: after a No or a failed creation, the check below decides on the
        // folder as it then is.
        if (!folder.isEmpty() && !QFileInfo::exists(folder) &&
            kvMessages::YesNo(QStringLiteral("Das Verzeichnis \"%1\" (%2) gibt es nicht.\nSoll es angelegt werden?")
                                  .arg(folder, f->Caption)))
            QDir().mkpath(folder);
        // The focus moves to the rejected box, and the remaining folders are not checked in this
        // pass.
        if (!kvTools::CheckVerzeichnis(box->folder(), f->Caption)) {
            box->edit()->setFocus();
            return false;
        }
    }
    return true;
}
