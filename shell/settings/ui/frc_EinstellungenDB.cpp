#include "shell/settings/ui/frc_EinstellungenDB.h"

#include "database/data/hvs_dbtools.h"
#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/ui/hvsCxListe.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

TfrcEinstellungenDB::TfrcEinstellungenDB(const kvui::TkvFieldTable &fields, QWidget *owner)
    : TfrcEinstellungen(owner), Tr(dmDB->db, this, QStringLiteral("Tr")), fields_(fields)
{
    qEinst.SetDatabase(&dmDB->db);
    qEinst.SetTransaction(&Tr);
    dsEinst.SetDataSet(&qEinst);
    OwnDataSets << &qEinst;

    gbEinst = new QGroupBox(this);
    tbEinst = new QToolBar(gbEinst);
    tbEinst->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actNeu = tbEinst->addAction(QStringLiteral("Neu"));
    actSpeichern = tbEinst->addAction(QStringLiteral("Speichern"));
    actLoeschen = tbEinst->addAction(QStringLiteral("Löschen"));
    connect(actNeu, &QAction::triggered, this, kvui::Slot([this] { NeuExecute(); }));
    connect(actSpeichern, &QAction::triggered, this, kvui::Slot([this] { qEinst.Post(); }));
    connect(actLoeschen, &QAction::triggered, this, kvui::Slot([this] { LoeschenExecute(); }));
    Actions = new kvui::TkvActionList(this);
    Actions->Add(actNeu, [this] { return NeuEnabled(); });
    Actions->Add(actSpeichern, [this] { return IsEditState(qEinst.State()); });
    Actions->Add(actLoeschen, [this] { return LoeschenEnabled(); });

    viewEinst = new kvui::TkvGrid(gbEinst);
    viewEinst->SetDataSource(&dsEinst);
    lcEinst = new TcxListenContainer(this);
    lcEinst->IniGroup = QStringLiteral("Einstellungen");
    lcEinst->GridView = viewEinst;
    ApplyFieldTable(fields_);
    QHeaderView *header = viewEinst->View()->horizontalHeader();
    header->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *anzeige = new QAction(QStringLiteral("Anzeige einstellen"), header);
    header->addAction(anzeige);
    connect(anzeige, &QAction::triggered, this, kvui::Slot([this] {
        if (lcEinst->ListenCount() > 0 && lcEinst->GetListe(0)->Edit())
            lcEinst->AssignListe(0);
    }));
    auto *gl = new QVBoxLayout(gbEinst);
    gl->addWidget(tbEinst);
    gl->addWidget(viewEinst);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(gbEinst);
}

TfrcEinstellungenDB::~TfrcEinstellungenDB()
{
    dsEinst.SetDataSet(nullptr);
    hvs_dbtools::CloseFrameDataSets(OwnDataSets);
    Tr.rollbackIfActive();
}

void TfrcEinstellungenDB::ApplyFieldTable(const kvui::TkvFieldTable &fields)
{
    QList<kvui::TkvColumn> cols = kvui::GridColumns(fields);
    // the list's styles (required headers, read-only cells) stay with a page's new captions
    const QList<kvui::TkvColumn> &old = viewEinst->Model()->Columns();
    for (kvui::TkvColumn &c : cols)
        for (const kvui::TkvColumn &o : old)
            if (o.FieldName == c.FieldName) {
                c.HeaderStyle = o.HeaderStyle;
                if (c.ReadOnly == o.ReadOnly)
                    c.ContentStyle = o.ContentStyle;
                else if (c.ReadOnly && hvsCxListe::ReadOnlyStyle())
                    c.ContentStyle = *hvsCxListe::ReadOnlyStyle();
            }
    viewEinst->SetColumns(cols);
    if (qEinst.Active())
        kvui::ApplyToFields(fields, qEinst);
    if (lcEinst->ListenCount() > 0 && qEinst.Active())
        lcEinst->AssignListe(0);
}

void TfrcEinstellungenDB::loadListen()
{
    ThvsListeItem *item = lcEinst->AddListe();
    item->Caption = QStringLiteral("Alle");
    item->IniItem = QString::fromLatin1(metaObject()->className());
    for (const kvui::TkvFieldDef &f : fields_) {
        if (!f.InGrid)
            continue;
        item->VisibleFields << f.FieldName;
        if (f.Required)
            lcEinst->RequiredFields << f.FieldName;
    }
    lcEinst->Ini = &kvTools::Settings();
    lcEinst->Loaded();
}

void TfrcEinstellungenDB::LoadSettings()
{
    TfrcEinstellungen::LoadSettings();
    if (!qEinst.Active()) {
        hvs_dbtools::OpenFrameDataSet(qEinst, window());
        kvui::ApplyToFields(fields_, qEinst);
    }
    if (lcEinst->ListenCount() == 0)
        loadListen();
    lcEinst->AssignListe(0);
    Actions->UpdateActions();
}

void TfrcEinstellungenDB::SaveSettings()
{
    TfrcEinstellungen::SaveSettings();
    hvs_dbtools::PostIfEditing(qEinst);
    if (Tr.active()) {
        hvs_dbtools::CloseFrameDataSets(OwnDataSets);
        Tr.commit();
    }
}

void TfrcEinstellungenDB::CancelSettings()
{
    TfrcEinstellungen::CancelSettings();
    hvs_dbtools::CancelIfEditing(qEinst);
    if (Tr.active()) {
        hvs_dbtools::CloseFrameDataSets(OwnDataSets);
        Tr.rollback();
    }
}

bool TfrcEinstellungenDB::ValidateSettings()
{
    if (!TfrcEinstellungen::ValidateSettings())
        return false;
    if (!IsEditState(qEinst.State()))
        return true;
    TField *missing = nullptr;
    for (int i = 0; i < qEinst.FieldCount() && !missing; ++i)
        if (TField *f = qEinst.Fields(i); f->Required && f->IsNull())
            missing = f;
    try {
        qEinst.Post();
    } catch (const kv::EAbort &) {
    } catch (const std::exception &e) {
        kvMessages::ShowError(QString::fromUtf8(e.what()));
        if (missing) {
            setFocus();
            const int col = viewEinst->Model()->ColumnOfField(missing->FieldName());
            if (col >= 0)
                viewEinst->View()->setCurrentIndex(viewEinst->IndexOf(qEinst.ActiveIndex(), col));
            viewEinst->View()->setFocus();
        }
    }
    return !IsEditState(qEinst.State());
}
