#include "shell/admin/ui/fm_ErfArtikel.h"

#include "database/dm/dm_DB.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

const kvui::TkvFieldTable TfmErfArtikel::Fields = {
    {.FieldName = "NUMMER", .Caption = "Nummer", .Size = 10, .Width = 90, .Required = true},
    {.FieldName = "BEZEICHNUNG", .Caption = "Bezeichnung", .Width = 220},
    {.FieldName = "PREIS", .Caption = "Preis (EUR)", .Editor = kvui::TkvEditorKind::Number, .Width = 80, .DisplayFormat = "#0.00"},
    {.FieldName = "MWST", .Caption = "MwSt (%)", .Editor = kvui::TkvEditorKind::Number, .Width = 70, .DisplayFormat = "#0.0 %",
     .EditFormat = "#0.0"},
};

TfmErfArtikel::TfmErfArtikel(kv::fb::Database &db, QWidget *owner) : TfmLeer(owner), Db(db), Tr(db)
{
    setObjectName(QStringLiteral("fmErfArtikel"));
    setWindowTitle(QStringLiteral("Artikelverwaltung"));
    qArtikel.SetDatabase(&Db);
    qArtikel.SetTransaction(&Tr);
    qArtikel.SetSQL(QStringLiteral("SELECT ID, NUMMER, BEZEICHNUNG, PREIS, MWST, JOB FROM KV_ARTIKEL order by NUMMER"));
    qArtikel.ReadOnly = false;
    qArtikel.AfterOpen = [](TDataSet &ds) {
        kvui::ApplyToFields(Fields, ds);
        ds.FieldByName(QStringLiteral("MWST"))->OnValidate = [](TField &f) {
            if (!f.IsNull() && (f.AsFloat() > 100 || f.AsFloat() < 0))
                throw kv::EConvertError(QStringLiteral("%1 ist kein gültiger Wert. Der Bereich reicht von 0 bis 100.")
                                            .arg(f.AsString()));
        };
    };
    qArtikel.BeforePost = [this](TDataSet &ds) { writeRow(ds); };
    qArtikel.BeforeDelete = [this](TDataSet &ds) { deleteRow(ds); };
    qArtikel.AfterEdit = [this](TDataSet &) { updateActions(); };
    qArtikel.AfterInsert = [this](TDataSet &) { updateActions(); };
    qArtikel.AfterPost = [this](TDataSet &) { updateActions(); };
    qArtikel.AfterCancel = [this](TDataSet &) { updateActions(); };
    qArtikel.AfterDelete = [this](TDataSet &) { setModified(true); };
    qArtikel.Open();
    for (const char *name : {"NUMMER", "BEZEICHNUNG", "PREIS", "MWST"})
        qArtikel.FieldByName(QString::fromLatin1(name))->OnChange = [this](TField &) {
            if (IsEditState(qArtikel.State()))
                setModified(true);
        };

    Grid = new kvui::TkvGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetDataSource(&dsArtikel);
    Grid->SetColumns(kvui::GridColumns(Fields));

    tbMain = new QToolBar(this);
    acNeu = tbMain->addAction(QStringLiteral("Neu"));
    acSpeichern = tbMain->addAction(QStringLiteral("Speichern"));
    acLoeschen = tbMain->addAction(QStringLiteral("Löschen"));
    connect(acNeu, &QAction::triggered, this, [this] { kvui::Guarded([this] { Neu(); }); });
    connect(acSpeichern, &QAction::triggered, this, [this] { kvui::Guarded([this] { Speichern(); }); });
    connect(acLoeschen, &QAction::triggered, this, [this] { kvui::Guarded([this] { Loeschen(); }); });

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setToolTip(QStringLiteral("Speichern & Schließen"));
    btnOK->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnUebernehmen = new QPushButton(QStringLiteral("Ü&bernehmen"), this);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        kvui::Guarded([this] {
            if (IsEditState(qArtikel.State()))
                qArtikel.Post();
            SetModalResult(mrOk);
        });
    });
    BindModalResult(btnAbbrechen, mrCancel);
    connect(btnUebernehmen, &QPushButton::clicked, this, [this] { kvui::Guarded([this] { Uebernehmen(); }); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnUebernehmen);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(tbMain);
    lay->addWidget(Grid, 1);
    lay->addLayout(buttons);
    resize(540, 360);
    updateActions();
}

TfmErfArtikel::~TfmErfArtikel()
{
    qArtikel.BeforePost = nullptr;
    qArtikel.BeforeDelete = nullptr;
    qArtikel.AfterCancel = nullptr;
    qArtikel.AfterDelete = nullptr;
    Grid->SetDataSource(nullptr);
    qArtikel.Close();
    Tr.rollbackIfActive();
}

void TfmErfArtikel::writeRow(TDataSet &ds)
{
    kvui::CheckRequired(Fields, ds);
    ds.FieldByName(QStringLiteral("JOB"))->SetAsInteger(dmDB ? dmDB->Job : 0);
    TField *id = ds.FieldByName(QStringLiteral("ID"));
    const bool isNew = id->IsNull();
    if (isNew) {
        kv::fb::Statement gen(Db, Tr, QStringLiteral("select gen_id(KV_ARTIKEL, 1) from RDB$DATABASE"));
        id->SetAsInteger(gen.scalar().toInt());
    }
    kv::fb::Statement q(Db, Tr,
                        isNew ? QStringLiteral("insert into KV_ARTIKEL (ID, NUMMER, BEZEICHNUNG, PREIS, MWST, JOB) "
                                               "values (:ID, :NUMMER, :BEZEICHNUNG, :PREIS, :MWST, :JOB)")
                              : QStringLiteral("update KV_ARTIKEL set NUMMER=:NUMMER, BEZEICHNUNG=:BEZEICHNUNG, PREIS=:PREIS, "
                                               "MWST=:MWST, JOB=:JOB where ID=:ID"));
    for (const char *name : {"ID", "NUMMER", "BEZEICHNUNG", "PREIS", "MWST", "JOB"}) {
        const QString n = QString::fromLatin1(name);
        TField *f = ds.FieldByName(n);
        if (f->IsNull())
            q.param(n).setNull();
        else if (n == QLatin1String("NUMMER") || n == QLatin1String("BEZEICHNUNG"))
            q.param(n).setString(f->AsString().trimmed());
        else if (n == QLatin1String("PREIS") || n == QLatin1String("MWST"))
            q.param(n).setDouble(f->AsFloat());
        else
            q.param(n).setInteger(f->AsInteger());
    }
    try {
        q.execute();
    } catch (const kv::fb::Error &e) {
        if (isNew)
            id->Clear();
        if (!kv::fb::isUniqueViolation(e))
            throw;
        HVS_Str::ShowError(QStringLiteral("Artikelnummer \"%1\" schon vorhanden!").arg(ds.FieldByName(QStringLiteral("NUMMER"))->AsString()));
        throw kv::EAbort();
    }
}

void TfmErfArtikel::deleteRow(TDataSet &ds)
{
    TField *id = ds.FieldByName(QStringLiteral("ID"));
    if (id->IsNull())
        return;
    kv::fb::Statement q(Db, Tr, QStringLiteral("delete from KV_ARTIKEL where ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(id->AsInteger());
    q.execute();
}

void TfmErfArtikel::Neu()
{
    if (IsEditState(qArtikel.State()))
        qArtikel.Post();
    qArtikel.Append();
    Grid->setFocus();
}

void TfmErfArtikel::Speichern()
{
    if (IsEditState(qArtikel.State()))
        qArtikel.Post();
}

void TfmErfArtikel::Loeschen()
{
    if (qArtikel.State() == dsInsert) {
        qArtikel.Cancel();
        return;
    }
    if (qArtikel.IsEmpty())
        return;
    ConfirmOrAbort(QStringLiteral("Artikel löschen?"));
    if (IsEditState(qArtikel.State()))
        qArtikel.Cancel();
    qArtikel.Delete();
}

void TfmErfArtikel::Uebernehmen()
{
    if (IsEditState(qArtikel.State()))
        qArtikel.Post();
    Tr.commitRetaining();
    setModified(false);
}

void TfmErfArtikel::setModified(bool on)
{
    modified_ = on;
    updateActions();
}

void TfmErfArtikel::updateActions()
{
    if (!acNeu)
        return; // the rows are read before the actions exist
    const bool editing = IsEditState(qArtikel.State());
    acNeu->setEnabled(qArtikel.Active());
    acSpeichern->setEnabled(editing);
    acLoeschen->setEnabled(qArtikel.Active() && (editing || !qArtikel.IsEmpty()));
    btnOK->setEnabled(modified_);
    btnUebernehmen->setEnabled(modified_);
}

void TfmErfArtikel::DoCloseQuery(bool &canClose)
{
    hvs_tools::TransactionCloseQuery(ModalResult(), Tr, modified_, canClose, [this] {
        if (IsEditState(qArtikel.State()))
            qArtikel.Cancel();
    });
}

int fm_ErfArtikel::Execute(kv::fb::Database *db)
{
    return hvs_tools::ShowModalAndFree<TfmErfArtikel>([](TfmErfArtikel &) {}, db ? *db : dmDB->db, nullptr);
}
