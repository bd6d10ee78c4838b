/*
 * Lists the active dairies and mirrors the address of the current row in a disabled text box below
 * the grid. A data link on the list's source calls ShowAddress when the row or the data changes,
 * so the box follows the grid by itself.
 */
#include "shell/addresses/ui/fm_AuswMolkerei.h"

#include "database/dm/dm_DB.h"
#include "platform/ui/kv_grid.h"

#include <QPlainTextEdit>

const kvui::TkvFieldTable TfmAuswMolkerei::Fields = {
    {.FieldName = "NUMMER", .Caption = "Molkerei", .Width = 70, .DisplayFormat = "0000", .Search = true},
    {.FieldName = "KURZ", .Caption = "Kurzname", .Width = 140},
    {.FieldName = "NAME1", .Caption = "Name", .Width = 200},
    {.FieldName = "ORT", .Caption = "Ort", .Width = 140},
};

// NAME2, STRASSE and PLZ are no grid columns; they are selected for ShowAddress. The inner join
// leaves out a dairy without an address row of the same ID.
TfmAuswMolkerei::TfmAuswMolkerei(kv::fb::Database &db, QWidget *owner)
    : TkvSelectListOf(db,
                      QStringLiteral("select M.ID, M.NUMMER, A.KURZ, A.NAME1, A.NAME2, A.STRASSE, A.PLZ, A.ORT from KV_MOLKEREI M "
                                     "join KV_ADRESSE A on A.ID=M.ID where M.AKTIV=1 and M.ID>1000 order by M.NUMMER"),
                      Fields, QStringLiteral("ID"), owner)
{
    setWindowTitle(QStringLiteral("Auswahl Molkerei"));
    setProperty("helpKeyword", QStringLiteral("auswahl_molkerei"));
    memAdresse = new QPlainTextEdit(this);
    memAdresse->setEnabled(false);
    memAdresse->setFixedHeight(70);
    AddBelowGrid(memAdresse);
    struct AddressLink : TDataLink {
        TfmAuswMolkerei *form;
        void DataSetScrolled(int) override { form->ShowAddress(); }
        void DataSetChanged() override { form->ShowAddress(); }
    };
    auto link = std::make_unique<AddressLink>();
    // The form pointer and memAdresse must be set before the link is attached, since attaching may
    // already trigger a callback.
    link->form = this;
    link->SetDataSource(&Source());
    link_ = std::move(link);
    resize(560, 420);
}

void TfmAuswMolkerei::ShowAddress()
{
    // The link can fire with no data set, a closed query or no rows; clearing keeps an old address
    // from staying visible.
    if (!Source().DataSet() || !Query().Active() || Query().IsEmpty()) {
        memAdresse->clear();
        return;
    }
    QStringList lines;
    // Blank parts give no line: with NAME2 empty, name and street follow each other directly.
    for (const char *f : {"NAME1", "NAME2", "STRASSE"})
        if (const QString t = Query().FieldByName(QString::fromLatin1(f))->AsString().trimmed(); !t.isEmpty())
            lines << t;
    // The trim drops the joining blank when PLZ or ORT is empty.
    lines << (Query().FieldByName(QStringLiteral("PLZ"))->AsString() + QLatin1Char(' ') +
              Query().FieldByName(QStringLiteral("ORT"))->AsString()).trimmed();
    memAdresse->setPlainText(lines.join(QLatin1Char('\n')));
}

int fm_AuswMolkerei::Execute(kv::fb::Database &db)
{
    const std::optional<qint64> id = TkvSelectList::Choose<TfmAuswMolkerei>(db);
    return id ? int(*id) : -1;
}

int fm_AuswMolkerei::Execute() { return Execute(dmDB->db); }
