/*
 * Builds a read-only page of text boxes from one field table and fills them with details of the
 * database server and the client library. The constructor creates the boxes and files them in
 * edits_ under their field names. ShowVersions looks them up by the same names, so the table and
 * the literals used there have to stay alike.
 */
#include "shell/settings/ui/fr_FirebirdServer.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "platform/core/kv_format.h"
#include "shell/settings/kvServerInfo.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

// Band 0: the server group, band 1: the client group.
const kvui::TkvFieldTable TfrFirebirdServer::Fields = {
    {.FieldName = "SERVER", .Caption = "Server", .ReadOnly = true, .Band = 0},
    {.FieldName = "IMPLEMENTATION", .Caption = "Implementation", .ReadOnly = true, .Band = 0},
    {.FieldName = "SERVICE", .Caption = "Service", .ReadOnly = true, .Band = 0},
    {.FieldName = "DATUMDB", .Caption = "Datenbankstruktur vom", .ReadOnly = true, .Band = 0},
    {.FieldName = "DLL", .Caption = "DLL-Name", .ReadOnly = true, .Band = 1},
    {.FieldName = "VERSION", .Caption = "Version", .ReadOnly = true, .Band = 1},
};

TfrFirebirdServer::TfrFirebirdServer(QWidget *owner) : TfrcEinstellungen(owner)
{
    auto *lay = new QVBoxLayout(this);
    const QString groups[] = {QStringLiteral("Version Datenbankserver "), QStringLiteral(" Version Client ")};
    for (int band = 0; band < 2; ++band) {
        auto *gb = new QGroupBox(groups[band], this);
        auto *form = new QFormLayout(gb);
        // Each pass takes the rows of its own band. A row with a band other than 0 or 1 would get
        // no box, and its lookup in edits_ would give a null pointer.
        for (const kvui::TkvFieldDef &f : Fields) {
            if (f.Band != band)
                continue;
            auto *ed = new QLineEdit(gb);
            ed->setReadOnly(true);
            ed->setObjectName(f.FieldName);
            // the version it shows, named as a data-aware editor names its field
            kvui::ShowsField(ed, f.FieldName);
            edits_.insert(f.FieldName, ed);
            form->addRow(f.Caption, ed);
        }
        lay->addWidget(gb);
    }
    lay->addStretch();
}

void TfrFirebirdServer::LoadSettings()
{
    ShowVersions(kvServerInfo::TargetOf(dmDB->db));
}

void TfrFirebirdServer::ShowVersions(const kv::fb::ServiceTarget &target)
{
    // Emptied first, so that a failing query below cannot leave the texts of a target shown
    // earlier.
    for (QLineEdit *e : std::as_const(edits_))
        e->clear();
    if (dmDB && dmDB->DatumDB.value() != 0)
        edits_.value(QStringLiteral("DATUMDB"))->setText(kv::FormatDateTime(QStringLiteral("dd.mm.yyyy"), dmDB->DatumDB));
    // The client's details are filled in before the server is asked, so they still show when that
    // query throws.
    const kvServerInfo::TClient client = kvServerInfo::ClientLibrary();
    edits_.value(QStringLiteral("DLL"))->setText(client.Path);
    edits_.value(QStringLiteral("VERSION"))->setText(client.Version);
    try {
        const kvServerInfo::TVersion v = kvServerInfo::ServerVersion(target);
        edits_.value(QStringLiteral("SERVER"))->setText(v.Server);
        edits_.value(QStringLiteral("IMPLEMENTATION"))->setText(v.Implementation);
        edits_.value(QStringLiteral("SERVICE"))->setText(v.Service);
    } catch (const std::exception &e) {
        kvMessages::ShowError(QString::fromUtf8(e.what()));
    }
}
