/*
 * Shows four folders in read-only lines, each with a button that opens the folder shown. The
 * constructor builds one line per entry of Fields and stores it in edits_ under its FieldName;
 * LoadSettings then fills the lines by the same names. Nothing is written back, as the page leaves
 * SaveSettings to the base.
 */
#include "shell/settings/ui/fr_Service.h"

#include "database/product/kvTools.h"
#include "foundation/hvs_SHFolder.h"
#include "platform/ui/kv_boundary.h"

#include <QDesktopServices>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

const kvui::TkvFieldTable TfrService::Fields = {
    {.FieldName = "NUTZER", .Caption = "Anwenderverzeichnis Nutzer", .ReadOnly = true},
    {.FieldName = "KORVANEL", .Caption = "Anwenderverzeichnis Korvanel", .ReadOnly = true},
    {.FieldName = "PROGRAMM", .Caption = "Programmverzeichnis", .ReadOnly = true},
    {.FieldName = "TEMP", .Caption = "Verzeichnis für temporäre Dateien", .ReadOnly = true},
};

TfrService::TfrService(QWidget *owner) : TfrcEinstellungen(owner)
{
    auto *form = new QFormLayout;
    for (const kvui::TkvFieldDef &f : Fields) {
        auto *row = new QHBoxLayout;
        auto *ed = new QLineEdit(this);
        ed->setReadOnly(true);
        ed->setObjectName(f.FieldName);
        // the folder it shows, named as a data-aware editor names its field
        kvui::ShowsField(ed, f.FieldName);
        auto *btn = new QToolButton(this);
        btn->setText(QStringLiteral("…"));
        btn->setToolTip(QStringLiteral("Öffnen"));
        // The path is read at the click, since the line is still empty here.
        connect(btn, &QToolButton::clicked, this, kvui::Slot([ed] { OpenFolder(ed->text()); }));
        row->addWidget(ed);
        row->addWidget(btn);
        edits_.insert(f.FieldName, ed);
        form->addRow(f.Caption, row);
    }
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addStretch();
}

void TfrService::LoadSettings()
{
    // The literals have to match Fields: an unknown name yields a null pointer from edits_.
    edits_.value(QStringLiteral("NUTZER"))->setText(hvs_SHFolder::GetUserAppDataFolder(QString(), QString()));
    const QString maker = hvs_SHFolder::GetUserAppDataFolder(QString(), QStringLiteral("Halvorsted"));
    // Creates the folder with its parents if needed, so its button has something to open.
    QDir().mkpath(maker);
    edits_.value(QStringLiteral("KORVANEL"))->setText(maker);
    edits_.value(QStringLiteral("PROGRAMM"))->setText(kvTools::ExeDir());
    edits_.value(QStringLiteral("TEMP"))->setText(hvs_SHFolder::GetTempFolder());
}

bool TfrService::OpenFolder(const QString &path)
{
    // A blank path would give an empty URL, so it is refused before the desktop is asked.
    if (path.trimmed().isEmpty())
        return false;
    // Building the URL from a local path keeps characters such as # part of the name.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
