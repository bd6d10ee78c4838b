/*
 * Shows and edits the sample types of one list in a grid with buttons for new, save and delete.
 * The grid works on an in-memory dataset that Open fills from KV_LISTE_ART; the hooks BeforePost
 * and BeforeDelete write each change to the database before the dataset takes it over. While Open
 * runs, loading_ keeps those hooks from writing the loaded rows back. All statements use the
 * transaction passed in, which is neither committed nor rolled back here, so the owner decides
 * when changes become final.
 */
#include "printing/lists/ui/fr_ListeArt.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_grid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace fb = kv::fb;

TfrListeArt::TfrListeArt(kv::fb::Transaction &tr, QWidget *parent) : QWidget(parent), tr_(tr)
{
    kvui::CreateFields(Fields, qListe_ART);
    qListe_ART.Open();
    dsListe_ART.SetDataSet(&qListe_ART);
    sbListe_Art.SetDatabase(&dmDB->db, &tr_);
    sbListe_Art.SetDataSet(&qListe_ART);
    static_cast<TkvsProbenart *>(sbListe_Art.AddItem("ART", "TkvsProbenart").Properties())->KurzText = false;
    hvsFIBSearchBox_ui::AddKeyFields(sbListe_Art, Fields);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QHBoxLayout;
    btnNeu = new QPushButton(QStringLiteral("Neu"), this);
    btnSpeichern = new QPushButton(QStringLiteral("Speichern"), this);
    btnLoeschen = new QPushButton(QStringLiteral("Löschen"), this);
    for (QPushButton *b : {btnNeu, btnSpeichern, btnLoeschen})
        tools->addWidget(b);
    tools->addStretch();
    main->addLayout(tools);
    grid = new kvui::TkvGrid(this);
    grid->SetDataSource(&dsListe_ART);
    grid->SetBands({{.Caption = QStringLiteral("Probenart")}, {.Caption = QStringLiteral("Anz. Proben")}});
    QList<kvui::TkvColumn> cols = kvui::GridColumns(Fields);
    // The sample type goes under the first band, the other columns under the second.
    for (kvui::TkvColumn &c : cols)
        c.Band = c.FieldName == QLatin1String("ART") ? 0 : 1;
    grid->SetColumns(cols);
    hvsFIBSearchBox_ui::AssignEditors(sbListe_Art, grid);
    main->addWidget(grid, 1);

    // A new row needs a list to belong to, as BeforePost writes liste_ into it. EAbort stops the
    // insert.
    qListe_ART.BeforeInsert = [this](TDataSet &) {
        if (!changeable_ || liste_ <= 0)
            throw kv::EAbort();
    };
    qListe_ART.BeforeEdit = [this](TDataSet &) {
        if (!changeable_ && !loading_)
            throw kv::EAbort();
    };
    // Writes the row with an insert or an update, depending on the dataset's state. If anything
    // here throws, the row is not posted, so the grid does not show as saved what the database
    // refused.
    qListe_ART.BeforePost = [this](TDataSet &ds) {
        if (loading_)
            return;
        if (ds.FieldByName("ART")->IsNull())
            throw kv::Exception("Eingabe Probenart fehlt.");
        // Set here and not by the user, so a row belongs to the list that is open.
        ds.FieldByName("LISTE")->SetAsInteger(liste_);
        dm_DB::SetJobField(ds.FieldByName("JOB"));
        const bool insert = ds.State() == dsInsert;
        // Only a new row draws an id; an existing one keeps its own, which the update uses to find
        // it.
        if (insert) {
            fb::Statement gen(dmDB->db, tr_, QStringLiteral("select gen_id(KV_LISTE_ART, 1) from RDB$DATABASE"));
            ds.FieldByName("ID")->SetAsInteger(gen.scalar().toInt());
        }
        fb::Statement q(dmDB->db, tr_,
                        insert ? QStringLiteral("insert into KV_LISTE_ART (ID, LISTE, ART, VBED, ANZAHL, JOB) "
                                                "values (:ID, :LISTE, :ART, :VBED, :ANZAHL, :JOB)")
                               : QStringLiteral("update KV_LISTE_ART set LISTE=:LISTE, ART=:ART, VBED=:VBED, ANZAHL=:ANZAHL, "
                                                "JOB=:JOB where ID=:ID"));
        // The parameter names equal the field names, and both statements use all six, so one loop
        // serves insert and update.
        for (const char *f : {"ID", "LISTE", "ART", "VBED", "ANZAHL", "JOB"})
            q.param(QString::fromLatin1(f)).setValue(ds.FieldByName(QString::fromLatin1(f))->Value());
        try {
            q.execute();
        } catch (const fb::Error &e) {
            // A duplicate sample type gets a readable message; other database errors pass through
            // unchanged.
            if (fb::isUniqueViolation(e))
                throw kv::Exception("Probenart für Parameterauswahl schon vorhanden!");
            throw;
        }
    };
    qListe_ART.BeforeDelete = [this](TDataSet &ds) {
        if (loading_)
            return;
        fb::Statement q(dmDB->db, tr_, QStringLiteral("delete from KV_LISTE_ART where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(ds.FieldByName("ID")->AsInteger());
        q.execute();
    };
    // The buttons follow each change of state. OnChange is called when the user begins to edit or
    // insert, but not for the state changes of loading.
    dsListe_ART.OnStateChange = [this](TDataSource &) {
        updateButtons();
        if (!loading_ && Editing() && OnChange)
            OnChange();
    };
    connect(btnNeu, &QPushButton::clicked, this, [this] { New(); });
    connect(btnSpeichern, &QPushButton::clicked, this, [this] { Post(); });
    connect(btnLoeschen, &QPushButton::clicked, this, [this] { Delete(); });
    updateButtons();
}

TfrListeArt::~TfrListeArt() = default;

// Replaces the content with the rows of the given list. An id of 0 or less leaves the grid empty,
// and the buttons are then set for the new list.
void TfrListeArt::Open(int listeID)
{
    {
        // Restores the old value at the end of the block even if the query throws; otherwise later
        // edits would no longer reach the database.
        const QScopedValueRollback guard(loading_, true);
        liste_ = listeID;
        qListe_ART.Close();
        qListe_ART.Open();
        if (listeID > 0) {
            fb::Statement q(dmDB->db, tr_,
                            QStringLiteral("SELECT ID, LISTE, ART, VBED, ANZAHL, JOB FROM KV_LISTE_ART WHERE LISTE=:LISTE order by ID"));
            q.param(QStringLiteral("LISTE")).setInteger(listeID);
            q.execute();
            while (q.next()) {
                qListe_ART.Append();
                // Values are matched by column name, so each selected column needs a field of the
                // same name in the dataset.
                for (int i = 0; i < q.columnCount(); ++i)
                    qListe_ART.FieldByName(q.column(i).name)->SetValue(q.field(i).value());
                qListe_ART.Post();
            }
        }
        qListe_ART.First();
    }
    updateButtons();
}

bool TfrListeArt::Editing() const { return qListe_ART.State() == dsEdit || qListe_ART.State() == dsInsert; }

void TfrListeArt::New()
{
    if (!changeable_ || liste_ <= 0)
        return;
    // Saves the row in progress first; if that throws, no new row is begun.
    if (Editing())
        Post();
    qListe_ART.Append();
}

void TfrListeArt::Post()
{
    if (Editing())
        qListe_ART.Post();
}

void TfrListeArt::Delete()
{
    if (!changeable_ || qListe_ART.IsEmpty())
        return;
    if (!kvMessages::YesNo(QStringLiteral("Probenart für Parameterauswahl löschen?")))
        return;
    // A row not yet posted is not in the database, so cancelling it is enough and no delete is
    // sent.
    if (qListe_ART.State() == dsInsert) {
        qListe_ART.Cancel();
        return;
    }
    // Drops unsaved changes first, so that they are not posted on the way to deleting the row.
    if (qListe_ART.State() == dsEdit)
        qListe_ART.Cancel();
    qListe_ART.Delete();
    // Deleting does not pass through an editing state, so the change is reported here.
    if (OnChange)
        OnChange();
}

void TfrListeArt::SetChangeable(bool on)
{
    changeable_ = on;
    grid->SetReadOnly(!on);
    updateButtons();
}

// Saving needs a row being edited, a new row needs an open list, and deleting needs at least one
// row; without the right to change, all three are off.
void TfrListeArt::updateButtons()
{
    btnNeu->setEnabled(changeable_ && liste_ > 0);
    btnSpeichern->setEnabled(changeable_ && Editing());
    btnLoeschen->setEnabled(changeable_ && !qListe_ART.IsEmpty());
}
