/*
 * Shows each address field as a check box and stores which of them are required. The static field
 * table feeds the list: LoadSettings rebuilds it and ticks the stored names, Checked reads the
 * ticks back, and SaveSettings passes them on and commits. Reading and writing run through the
 * page's own transaction Tr; until the save a tick lives only in the list widget.
 */
#include "shell/settings/ui/fr_EinstAdresse.h"

#include "database/dm/dm_DB.h"
#include "shell/settings/kvEinstellungen.h"

#include <QGroupBox>
#include <QListWidget>
#include <QVBoxLayout>

// The address editors' fields, each an item of the check list by its caption: the page edits
// whether a field is required, never a field's value, so none has an editor or a column here.
const kvui::TkvFieldTable TfrEinstAdresse::Fields = [] {
    // Filled in a lambda called on the spot, so that the loop can adjust the entries before the
    // table becomes const.
    kvui::TkvFieldTable fields = {
        {.FieldName = "KURZ", .Caption = "Kurzname"},       {.FieldName = "ANREDE", .Caption = "Anrede"},
        {.FieldName = "NAME1", .Caption = "Name1"},         {.FieldName = "NAME2", .Caption = "Name2"},
        {.FieldName = "NAME3", .Caption = "Name3"},         {.FieldName = "STRASSE", .Caption = "Straße"},
        {.FieldName = "ORTSTEIL", .Caption = "Ortsteil"},   {.FieldName = "PLZ", .Caption = "Plz"},
        {.FieldName = "ORT", .Caption = "Ort"},             {.FieldName = "LAND", .Caption = "Land"},
        {.FieldName = "KREIS", .Caption = "Kreis"},         {.FieldName = "ANSPRECH", .Caption = "Ansprechpartner"},
        {.FieldName = "TEL1", .Caption = "Telefon1"},       {.FieldName = "TEL2", .Caption = "Telefon2"},
        {.FieldName = "FAX", .Caption = "Fax"},             {.FieldName = "EMAIL", .Caption = "eMail"},
    };
    for (kvui::TkvFieldDef &f : fields) {
        f.Editor = kvui::TkvEditorKind::None;
        f.InGrid = false;
    }
    return fields;
}();

TfrEinstAdresse::TfrEinstAdresse(QWidget *owner) : TfrcEinstellungen(owner), Tr(dmDB->db, this, QStringLiteral("Tr"))
{
    auto *gb = new QGroupBox(QStringLiteral("Pflichtfelder Adresse"), this);
    lvFelder = new QListWidget(gb);
    auto *gl = new QVBoxLayout(gb);
    gl->addWidget(lvFelder);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(gb);
}

TfrEinstAdresse::~TfrEinstAdresse() { Tr.rollbackIfActive(); }

void TfrEinstAdresse::LoadSettings()
{
    const QStringList required = kvEinstellungen::LoadPflichtfelder(Tr);
    // Emptied first, since a second load would otherwise append the fields again.
    lvFelder->clear();
    for (const kvui::TkvFieldDef &f : Fields) {
        auto *item = new QListWidgetItem(f.Caption, lvFelder);
        // The caption is for display; the name travels in the user data ("KURZ" behind
        // "Kurzname"), and Checked and SetChecked go by it.
        item->setData(Qt::UserRole, f.FieldName);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(required.contains(f.FieldName) ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList TfrEinstAdresse::Checked() const
{
    QStringList out;
    for (int i = 0; i < lvFelder->count(); ++i)
        if (lvFelder->item(i)->checkState() == Qt::Checked)
            out << lvFelder->item(i)->data(Qt::UserRole).toString();
    return out;
}

// A name that no item carries changes nothing.
void TfrEinstAdresse::SetChecked(const QString &fieldName, bool on)
{
    for (int i = 0; i < lvFelder->count(); ++i)
        if (lvFelder->item(i)->data(Qt::UserRole).toString() == fieldName)
            lvFelder->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfrEinstAdresse::SaveSettings()
{
    // A failure rolls the transaction back before the exception goes on to the caller; the ticks
    // remain as they were.
    try {
        kvEinstellungen::SavePflichtfelder(Tr, Checked(), dmDB->GetAnmeldung(1));
        Tr.commit();
    } catch (...) {
        Tr.rollbackIfActive();
        throw;
    }
}

// The ticks are not reset here; the next LoadSettings sets them from the stored names.
void TfrEinstAdresse::CancelSettings() { Tr.rollbackIfActive(); }
