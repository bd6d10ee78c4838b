/*
 * Connects one editable query to a grid and three actions, all inside a transaction owned by the
 * page. LoadSettings opens the query and applies the user's column list; posting a row only writes
 * it into the transaction. SaveSettings then commits and CancelSettings rolls back, both closing
 * the dataset first, so the page stays empty until it is loaded again. Derived pages set the SQL
 * before the first load and steer the actions through the virtual Execute and Enabled methods.
 */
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

// dmDB has to exist before a page is built. The field table is kept by reference and has to
// outlive the page, which a static table does.
TfrcEinstellungenDB::TfrcEinstellungenDB(const kvui::TkvFieldTable &fields, QWidget *owner)
    : TfrcEinstellungen(owner), tr_(dmDB->db, this, QStringLiteral("Tr")), fields_(fields)
{
    qEinst_.SetDatabase(&dmDB->db);
    qEinst_.SetTransaction(&tr_);
    dsEinst_.SetDataSet(&qEinst_);
    OwnDataSets << &qEinst_;

    gbEinst_ = new QGroupBox(this);
    tbEinst_ = new QToolBar(gbEinst_);
    tbEinst_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actNeu_ = tbEinst_->addAction(QStringLiteral("Neu"));
    actSpeichern_ = tbEinst_->addAction(QStringLiteral("Speichern"));
    actLoeschen_ = tbEinst_->addAction(QStringLiteral("Löschen"));
    connect(actNeu_, &QAction::triggered, this, kvui::Slot([this] { NeuExecute(); }));
    // Posts the row only; the commit waits for SaveSettings.
    connect(actSpeichern_, &QAction::triggered, this, kvui::Slot([this] { qEinst_.Post(); }));
    connect(actLoeschen_, &QAction::triggered, this, kvui::Slot([this] { LoeschenExecute(); }));
    actions_ = new kvui::TkvActionList(this);
    // These lambdas call virtual methods when the actions are updated, so an override in the
    // finished page decides.
    actions_->Add(actNeu_, [this] { return NeuEnabled(); });
    actions_->Add(actSpeichern_, [this] { return IsEditState(qEinst_.State()); });
    actions_->Add(actLoeschen_, [this] { return LoeschenEnabled(); });

    viewEinst_ = new kvui::TkvGrid(gbEinst_);
    viewEinst_->SetDataSource(&dsEinst_);
    lcEinst_ = new TcxListenContainer(this);
    lcEinst_->IniGroup = QStringLiteral("Einstellungen");
    lcEinst_->GridView = viewEinst_;
    ApplyFieldTable(fields_);
    QHeaderView *header = viewEinst_->View()->horizontalHeader();
    header->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *anzeige = new QAction(QStringLiteral("Anzeige einstellen"), header);
    header->addAction(anzeige);
    connect(anzeige, &QAction::triggered, this, kvui::Slot([this] {
        // Until loadListen has run there is no list and the menu entry does nothing.
        if (lcEinst_->ListenCount() > 0 && lcEinst_->GetListe(0)->Edit())
            lcEinst_->AssignListe(0);
    }));
    auto *gl = new QVBoxLayout(gbEinst_);
    gl->addWidget(tbEinst_);
    gl->addWidget(viewEinst_);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(gbEinst_);
}

TfrcEinstellungenDB::~TfrcEinstellungenDB()
{
    // The grid's source lets go of the query before it closes, and the rollback comes last. A page
    // destroyed without saving therefore leaves no uncommitted rows behind.
    dsEinst_.SetDataSet(nullptr);
    hvs_dbtools::CloseFrameDataSets(OwnDataSets);
    tr_.rollbackIfActive();
}

void TfrcEinstellungenDB::ApplyFieldTable(const kvui::TkvFieldTable &fields)
{
    QList<kvui::TkvColumn> cols = kvui::GridColumns(fields);
    // the list's styles (required headers, read-only cells) stay with a page's new captions
    const QList<kvui::TkvColumn> &old = viewEinst_->Model()->Columns();
    // Columns are matched by FieldName, so a caption changed from "Zeichen" to "Kurzname" keeps
    // its header style. The cell style carries over only while the read-only flag is unchanged; a
    // column that becomes read-only takes the shared style if there is one, and one that becomes
    // editable keeps the default.
    for (kvui::TkvColumn &c : cols)
        for (const kvui::TkvColumn &o : old)
            if (o.FieldName == c.FieldName) {
                c.HeaderStyle = o.HeaderStyle;
                if (c.ReadOnly == o.ReadOnly)
                    c.ContentStyle = o.ContentStyle;
                else if (c.ReadOnly && hvsCxListe::ReadOnlyStyle())
                    c.ContentStyle = *hvsCxListe::ReadOnlyStyle();
            }
    // old refers to the model's own list, so all styles have to be copied before this replaces it.
    viewEinst_->SetColumns(cols);
    if (qEinst_.Active())
        kvui::ApplyToFields(fields, qEinst_);
    // Puts the user's column choice back over the fresh columns. During construction there is no
    // list and no open dataset, so this is skipped.
    if (lcEinst_->ListenCount() > 0 && qEinst_.Active())
        lcEinst_->AssignListe(0);
}

void TfrcEinstellungenDB::loadListen()
{
    ThvsListeItem *item = lcEinst_->AddListe();
    item->Caption = QStringLiteral("Alle");
    // metaObject() is virtual and gives the derived page's class name, so each page class has its
    // own entry. Inside the constructor it would still name this base, which is why the list is
    // built on loading.
    item->IniItem = QString::fromLatin1(metaObject()->className());
    for (const kvui::TkvFieldDef &f : fields_) {
        if (!f.InGrid)
            continue;
        item->VisibleFields << f.FieldName;
        if (f.Required)
            lcEinst_->RequiredFields << f.FieldName;
    }
    lcEinst_->Ini = &kvTools::Settings();
    lcEinst_->Loaded();
}

void TfrcEinstellungenDB::LoadSettings()
{
    TfrcEinstellungen::LoadSettings();
    // A page may have opened the query already, as the key page does on choosing a group; those
    // rows stay.
    if (!qEinst_.Active()) {
        hvs_dbtools::OpenFrameDataSet(qEinst_, window());
        kvui::ApplyToFields(fields_, qEinst_);
    }
    if (lcEinst_->ListenCount() == 0)
        loadListen();
    lcEinst_->AssignListe(0);
    actions_->UpdateActions();
}

void TfrcEinstellungenDB::SaveSettings()
{
    TfrcEinstellungen::SaveSettings();
    // A row still being edited would miss the commit, so it is posted first. If that throws,
    // nothing is committed.
    hvs_dbtools::PostIfEditing(qEinst_);
    if (tr_.active()) {
        hvs_dbtools::CloseFrameDataSets(OwnDataSets);
        tr_.commit();
    }
}

void TfrcEinstellungenDB::CancelSettings()
{
    TfrcEinstellungen::CancelSettings();
    hvs_dbtools::CancelIfEditing(qEinst_);
    if (tr_.active()) {
        hvs_dbtools::CloseFrameDataSets(OwnDataSets);
        tr_.rollback();
    }
}

bool TfrcEinstellungenDB::ValidateSettings()
{
    if (!TfrcEinstellungen::ValidateSettings())
        return false;
    if (!IsEditState(qEinst_.State()))
        return true;
    // Remembered before posting, only to place the cursor after a failure; the post itself decides
    // whether the row is valid.
    TField *missing = nullptr;
    for (int i = 0; i < qEinst_.FieldCount() && !missing; ++i)
        if (TField *f = qEinst_.Fields(i); f->Required && f->IsNull())
            missing = f;
    // Posting runs the page's BeforePost checks. An EAbort is swallowed without a message, while
    // other errors are shown and lead to the first empty required cell.
    try {
        qEinst_.Post();
    } catch (const kv::EAbort &) {
    } catch (const std::exception &e) {
        kvMessages::ShowError(QString::fromUtf8(e.what()));
        if (missing) {
            setFocus();
            // A required field without a grid column gives a negative index, and only the grid
            // gets the focus.
            const int col = viewEinst_->Model()->ColumnOfField(missing->FieldName());
            if (col >= 0)
                viewEinst_->View()->setCurrentIndex(viewEinst_->IndexOf(qEinst_.ActiveIndex(), col));
            viewEinst_->View()->setFocus();
        }
    }
    // A row still in an edit state was not accepted, whichever way the post failed.
    return !IsEditState(qEinst_.State());
}
