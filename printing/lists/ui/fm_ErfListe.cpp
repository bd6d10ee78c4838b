/*
 * Manages the rows of KV_LISTE in a modal window, one kind (ART) at a time. SetKind picks the
 * kind, reload copies its rows into qListe, and rowChanged sets the controls from the current row.
 * Field edits collect in qListe with their ids in dirty_, new layouts in reports_, until saveRows
 * writes them and Apply or DoClose commits. Inserts go to the table at once but stay uncommitted
 * in Tr; a delete is committed immediately. The flag loading_ silences the handlers while code
 * moves the cursor or sets controls, and editing_ locks grid and tabs while changes are open.
 */
#include "printing/lists/ui/fm_ErfListe.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_pages.h"
#include "printing/lists/dm_Liste.h"
#include "printing/lists/ui/fm_ErfListeNeu.h"
#include "printing/lists/ui/fr_ListeArt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace fb = kv::fb;

namespace {
// reload stores each column in the qListe field of the same name, so a column added here needs a
// matching entry in Fields, and one in the update of saveRows if it is to be editable.
const char *const kColumns = "ID, NAME, TXT, ART, TYP, AUSW_EBENE, VORLAGE, VORLAGE_AKTIV, VORLAGE_E, VORLAGE_E_AKTIV, SDRUCK, AUSRICHTUNG, GUID";
}

// Tr is the window's one transaction. The queries here and the parameter page share it, so they
// see rows that are inserted but not yet committed.
TfmErfListe::TfmErfListe(QWidget *owner) : TfmLeer(owner), Tr(dmDB->db, this, QStringLiteral("Tr"))
{
    setWindowTitle(QStringLiteral("Listenverwaltung"));
    kvui::CreateFields(Fields, qListe);
    qListe.Open();
    dsListe.SetDataSet(&qListe);
    Rows = kvui::BuildEditorRows(Fields, &dsListe, this);
    // the editors are placed on the pages; their generated labels stay out of sight
    auto *unplaced = new QWidget(this);
    unplaced->setLayout(Rows.Layout);
    unplaced->hide();

    auto *main = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    btnNeu = new QPushButton(QStringLiteral("Neu"), this);
    btnNeu->setToolTip(QStringLiteral("neuer Vorlage"));
    btnKopie = new QPushButton(QStringLiteral("Kopie"), this);
    btnLoeschen = new QPushButton(QStringLiteral("Löschen"), this);
    btnLoeschen->setToolTip(QStringLiteral("Liste löschen"));
    btnVorgabe = new QPushButton(QStringLiteral("Vorgabe"), this);
    btnVorgabe->setToolTip(QStringLiteral("Standardliste laden"));
    btnDrVorlage = new QPushButton(QStringLiteral("Vorlage"), this);
    btnDrVorlage->setToolTip(QStringLiteral("Vorlage bearbeiten"));
    for (QPushButton *b : {btnNeu, btnKopie, btnLoeschen, btnVorgabe, btnDrVorlage})
        tools->addWidget(b);
    tools->addStretch();
    main->addLayout(tools);

    tcFilter = new QTabBar(this);
    tcFilter->addTab(QStringLiteral("Listen"));
    tcFilter->addTab(QStringLiteral("Briefe"));
    tcFilter->addTab(QStringLiteral("Papier"));
    main->addWidget(tcFilter);
    grid = new kvui::TkvGrid(this);
    grid->SetDataSource(&dsListe);
    grid->SetColumns(kvui::GridColumns(Fields));
    grid->SetReadOnly(true);
    main->addWidget(grid, 1);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), Rows.Editor("NAME"));
    form->addRow(QStringLiteral("Bezeichnung"), Rows.Editor("TXT"));
    main->addLayout(form);

    auto *settings = new QHBoxLayout;
    gbPapier = new QGroupBox(QStringLiteral(" Papier / Postversand "), this);
    {
        auto *l = new QVBoxLayout(gbPapier);
        l->addWidget(Rows.Editor("VORLAGE_AKTIV"));
        cbVorlage = new QComboBox(gbPapier);
        l->addWidget(cbVorlage);
    }
    gbElektr = new QGroupBox(QStringLiteral(" Papier / elekt. Versand "), this);
    {
        auto *l = new QVBoxLayout(gbElektr);
        l->addWidget(Rows.Editor("VORLAGE_E_AKTIV"));
        cbVorlageE = new QComboBox(gbElektr);
        l->addWidget(cbVorlageE);
    }
    gbEbene = new QGroupBox(QStringLiteral(" Auswertungsebene "), this);
    {
        auto *l = new QVBoxLayout(gbEbene);
        rbMolkerei = new QRadioButton(QStringLiteral("&Molkerei"), gbEbene);
        rbLieferant = new QRadioButton(QStringLiteral("&Lieferant"), gbEbene);
        rbInfoEmpf = new QRadioButton(QStringLiteral("&Informationsempfänger"), gbEbene);
        // The handlers capture typ by value, so the buttons write 2, 3 and 4 in the order of the
        // loop. rowChanged checks them by the same numbers; reordering the loop would break that
        // match.
        int typ = 2;
        for (QRadioButton *r : {rbMolkerei, rbLieferant, rbInfoEmpf}) {
            l->addWidget(r);
            connect(r, &QRadioButton::toggled, this, [this, typ](bool on) {
                // Switching buttons also fires toggled for the one going off, hence the test of
                // on. loading_ keeps the setChecked calls in rowChanged from writing back to the
                // row.
                if (on && !loading_ && !qListe.IsEmpty()) {
                    if (qListe.State() == dsBrowse)
                        qListe.Edit();
                    qListe.FieldByName("TYP")->SetAsInteger(typ);
                }
            });
            ++typ;
        }
    }
    settings->addWidget(gbPapier);
    settings->addWidget(gbElektr);
    settings->addWidget(gbEbene);
    pcDetail = new kvui::TkvPageControl(this);
    auto *einstellungen = new QWidget(pcDetail);
    auto *el = new QVBoxLayout(einstellungen);
    el->addLayout(settings);
    cbSammeldruck = new QCheckBox(QStringLiteral("für Sammeldruck verwenden"), einstellungen);
    el->addWidget(cbSammeldruck);
    el->addStretch();
    pcDetail->addTab(einstellungen, QStringLiteral("Einstellungen"));
    frListeArt = new TfrListeArt(Tr, pcDetail);
    pcDetail->addTab(frListeArt, QStringLiteral("Parameter"));
    // Changes on the parameter page do not pass through qListe, so its state handler cannot notice
    // them; the window is put into editing mode from here instead.
    frListeArt->OnChange = [this] { setEditing(true); };
    main->addWidget(pcDetail);
    // the parts by name, as the tests and walks find them
    const std::pair<QObject *, const char *> parts[] = {
        {btnNeu, "btnNeu"},     {btnLoeschen, "btnLoeschen"}, {btnVorgabe, "btnVorgabe"}, {tcFilter, "tcFilter"},
        {grid, "grListe"},      {gbEbene, "gbEbene"},         {pcDetail, "pcDetail"},     {frListeArt, "frListeArt"}};
    for (const auto &[part, name] : parts)
        part->setObjectName(QString::fromLatin1(name));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setToolTip(QStringLiteral("Speichern & Schließen"));
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnUebernehmen = new QPushButton(QStringLiteral("Ü&bernehmen"), this);
    for (QPushButton *b : {btnOK, btnAbbrechen, btnUebernehmen})
        buttons->addWidget(b);
    main->addLayout(buttons);
    BindModalResult(btnOK, mrOk);
    BindModalResult(btnAbbrechen, mrCancel);

    // Writes the chosen template id to the field. The blank first entry carries 0 and becomes
    // null, not a reference to a list 0.
    auto comboToField = [this](QComboBox *combo, const char *field) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, field] {
            if (loading_ || qListe.IsEmpty())
                return;
            if (qListe.State() == dsBrowse)
                qListe.Edit();
            const int id = combo->currentData().toInt();
            if (id > 0)
                qListe.FieldByName(field)->SetAsInteger(id);
            else
                qListe.FieldByName(field)->Clear();
        });
    };
    comboToField(cbVorlage, "VORLAGE");
    comboToField(cbVorlageE, "VORLAGE_E");
    connect(cbSammeldruck, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_ || qListe.IsEmpty())
            return;
        if (qListe.State() == dsBrowse)
            qListe.Edit();
        // Checked stores 3 and unchecked 2. The value 1 is not written here: rowChanged disables
        // the box for such rows.
        qListe.FieldByName("SDRUCK")->SetAsInteger(on ? 3 : 2);
    });
    // A null field means the current row changed, so the controls are refreshed. A given field
    // means a value was edited, and the row's id is noted once in dirty_ for saveRows.
    dsListe.OnDataChange = [this](TDataSource &, TField *f) {
        if (loading_)
            return;
        if (!f)
            rowChanged();
        else if (const int id = currentId(); id > 0 && !dirty_.contains(id))
            dirty_ << id;
    };
    // The first edit of a row, whether typed in an editor or started by a handler's Edit call,
    // switches the window to editing mode through this.
    dsListe.OnStateChange = [this](TDataSource &) {
        if (!loading_ && (qListe.State() == dsEdit || qListe.State() == dsInsert))
            setEditing(true);
    };
    // Tabs 0, 1 and 2 stand for ART 2, 3 and 1. SetKind holds the reverse mapping, so both have to
    // change together.
    connect(tcFilter, &QTabBar::currentChanged, this, [this](int i) { SetKind(i == 0 ? 2 : i == 1 ? 3 : 1); });
    connect(btnNeu, &QPushButton::clicked, this, [this] { NewTemplate(); });
    connect(btnKopie, &QPushButton::clicked, this, [this] { CopyList(); });
    connect(btnLoeschen, &QPushButton::clicked, this, [this] { DeleteList(); });
    connect(btnVorgabe, &QPushButton::clicked, this, [this] { RestoreStandard(); });
    connect(btnDrVorlage, &QPushButton::clicked, this, [this] { EditLayout(); });
    connect(btnUebernehmen, &QPushButton::clicked, this, [this] { Apply(); });
    dm_Liste::SetStdVariable(prVorlage, 0, dmDB->LaborAdresse);
    // Does the first load. It comes after the handlers and controls are set up because it ends in
    // rowChanged, which touches nearly all of them.
    SetKind(2);
    // nothing to save yet; the first keys go to the list, not into the standard list's name
    btnOK->setEnabled(false);
    btnUebernehmen->setEnabled(false);
    grid->setFocus();
    resize(720, 560);
}

// Drops what is still uncommitted if the window goes away without DoClose having ended the
// transaction.
TfmErfListe::~TfmErfListe() { Tr.rollbackIfActive(); }

// Returns 0 for an empty list; callers take an id above 0 as the sign that there is a row to work
// on.
int TfmErfListe::currentId() const { return qListe.IsEmpty() ? 0 : qListe.FieldByName("ID")->AsInteger(); }

// Switches to another kind and reloads. Unsaved field edits would be lost in the reload, which is
// why setEditing locks the tabs while changes are open.
void TfmErfListe::SetKind(int kind)
{
    kind_ = kind;
    {
        // Clearing and filling the combo boxes changes their current index; without the guard
        // those signals would write template ids into the row still loaded from the previous kind.
        const QScopedValueRollback guard(loading_, true);
        const int tab = kind == 2 ? 0 : kind == 3 ? 1 : 2;
        // When the call comes from the tab bar, the tab is already current and nothing happens
        // here, so the signal does not start a second round.
        if (tcFilter->currentIndex() != tab)
            tcFilter->setCurrentIndex(tab);
        cbVorlage->clear();
        cbVorlageE->clear();
        if (kind != 1) {
            // The blank entry must stay at index 0: rowChanged falls back to that index when a
            // row's template is null or not among the papers.
            cbVorlage->addItem(QString(), 0);
            fb::Statement q(dmDB->db, Tr, QStringLiteral("select ID, NAME, TXT from KV_LISTE where ART=1 order by NAME"));
            q.execute();
            while (q.next())
                cbVorlage->addItem(kv::Format(QStringLiteral("%s - %s"), {q.field(1).asString(), q.field(2).asString()}), q.field(0).asInteger());
            // Both boxes offer the same papers, so the second copies the first, blank entry
            // included, and saves a second query.
            for (int i = 0; i < cbVorlage->count(); ++i)
                cbVorlageE->addItem(cbVorlage->itemText(i), cbVorlage->itemData(i));
        }
    }
    // paper templates have no templates, levels or conditions
    gbPapier->setEnabled(kind != 1);
    gbElektr->setEnabled(kind != 1);
    gbEbene->setEnabled(kind != 1);
    gbPapier->setVisible(kind != 1);
    gbElektr->setVisible(kind != 1);
    gbEbene->setVisible(kind != 1);
    pcDetail->setVisible(kind != 1);
    btnVorgabe->setVisible(kind != 1);
    cbSammeldruck->setVisible(kind == 2);
    reload();
}

// Refills qListe from the table, seeing uncommitted inserts of this window too. Edits held only in
// qListe are dropped along with dirty_, so callers save first or make sure there are none; pending
// layouts in reports_ survive.
void TfmErfListe::reload(int locateId)
{
    {
        // Append, SetValue and Post raise the same events as user input. Unguarded, they would
        // mark the loaded rows as dirty and switch the window to editing mode.
        const QScopedValueRollback guard(loading_, true);
        qListe.Close();
        qListe.Open();
        dirty_.clear();
        fb::Statement q(dmDB->db, Tr, QStringLiteral("select %1 from KV_LISTE where ART=:ART order by Name").arg(QLatin1String(kColumns)));
        q.param(QStringLiteral("ART")).setInteger(kind_);
        q.execute();
        while (q.next()) {
            qListe.Append();
            for (int i = 0; i < q.columnCount(); ++i)
                qListe.FieldByName(q.column(i).name)->SetValue(q.field(i).value());
            qListe.Post();
        }
        qListe.First();
    }
    if (locateId > 0)
        Locate(locateId);
    rowChanged();
}

// Moves the cursor to the row with this id by scanning from the top, then refreshes the controls
// once instead of at each step. If the id is missing, the cursor stays where the scan ended and
// the result is false.
bool TfmErfListe::Locate(int id)
{
    bool found = false;
    {
        const QScopedValueRollback guard(loading_, true);
        qListe.First();
        while (!qListe.Eof()) {
            if (qListe.FieldByName("ID")->AsInteger() == id) {
                found = true;
                break;
            }
            qListe.Next();
        }
    }
    rowChanged();
    return found;
}

// Derives the state of the controls from the current row, kind_ and editing_, so anything that
// changes one of these has to call it. It may run while loading_ is already set, since the guard
// restores the previous value rather than false.
void TfmErfListe::rowChanged()
{
    const QScopedValueRollback guard(loading_, true);
    const int id = currentId();
    const bool has = id > 0;
    auto select = [](QComboBox *c, int value) {
        const int i = c->findData(value);
        c->setCurrentIndex(i >= 0 ? i : 0);
    };
    const int typ = has ? qListe.FieldByName("TYP")->AsInteger() : 0;
    // AUSW_EBENE is a bit mask of the permitted levels, with bit n standing for TYP n: 12 is 4 + 8
    // and enables the buttons for 2 and 3. A row without a mask permits just its own type, so TYP
    // 3 gives 1 << 3 = 8.
    int bits = has ? qListe.FieldByName("AUSW_EBENE")->AsInteger() : 0;
    if (bits == 0 && typ > 0)
        bits = 1 << typ;
    rbMolkerei->setEnabled(bits & 4);
    rbLieferant->setEnabled(bits & 8);
    rbInfoEmpf->setEnabled(bits & 16);
    rbMolkerei->setChecked(typ == 2);
    rbLieferant->setChecked(typ == 3);
    rbInfoEmpf->setChecked(typ == 4);
    if (has) {
        select(cbVorlage, qListe.FieldByName("VORLAGE")->AsInteger());
        select(cbVorlageE, qListe.FieldByName("VORLAGE_E")->AsInteger());
    }
    // Without a row, 1 is assumed, which leaves the box unchecked and disabled.
    const int sdruck = has ? qListe.FieldByName("SDRUCK")->AsInteger() : 1;
    cbSammeldruck->setChecked(sdruck == 3);
    cbSammeldruck->setEnabled(sdruck != 1);
    cbVorlage->setEnabled(kind_ != 1 && has && qListe.FieldByName("VORLAGE_AKTIV")->AsInteger() == 1);
    cbVorlageE->setEnabled(kind_ != 1 && has && qListe.FieldByName("VORLAGE_E_AKTIV")->AsInteger() == 1);
    btnNeu->setEnabled(kind_ == 1 && !editing_);
    btnKopie->setEnabled(has && !editing_);
    // Ids below 1000 can be reset to the standard but not deleted, ids above 1000 the other way
    // round: 41 can be reset, 1001 deleted, and 1000 itself allows neither. DeleteList and
    // RestoreStandard test the same limits again.
    btnLoeschen->setEnabled(id > 1000);
    btnVorgabe->setEnabled(has && id < 1000);
    btnDrVorlage->setEnabled(has);
    const bool parameter = ParameterVisible();
    pcDetail->setTabVisible(1, parameter);
    // This method runs on every state change, so the page is opened again only when its list
    // differs from the wanted one. Rows without parameters open list 0.
    if (frListeArt->Liste() != (parameter ? id : 0))
        frListeArt->Open(parameter ? id : 0);
}

// Decides whether the parameter page applies to the current row. Runs on each row change; ids
// below 1000 are settled without a query, the rest ask the database.
bool TfmErfListe::ParameterVisible()
{
    // only the sample overview and the lists derived from it print by sample-kind conditions
    const int id = currentId();
    if (id == 41)
        return true;
    if (id < 1000)
        return false;
    // in the window's transaction: a copy not yet committed counts too
    fb::Statement q(dmDB->db, Tr, QStringLiteral("select ID_SCHL from KVP_GUID_LISTENSCHL(:ID)"));
    q.param(QStringLiteral("ID")).setInteger(id);
    return q.scalar().toInt() == 41;
}

// Enters or leaves editing mode. Locking grid and tabs keeps the user on the row being changed.
// editing_ has to be set before rowChanged, which reads it for the buttons.
void TfmErfListe::setEditing(bool on)
{
    editing_ = on;
    grid->setEnabled(!on);
    tcFilter->setEnabled(!on);
    btnOK->setEnabled(on);
    btnUebernehmen->setEnabled(on);
    rowChanged();
}

// Looks within the current kind only and returns 0 when the name is free, which the callers use as
// a condition.
int TfmErfListe::lookupName(const QString &name)
{
    fb::Statement q(dmDB->db, Tr, QStringLiteral("select ID from KV_LISTE where ART=:ART and NAME=:NAME"));
    q.param(QStringLiteral("ART")).setInteger(kind_);
    q.param(QStringLiteral("NAME")).setString(name);
    return q.scalar().toInt();
}

// Writes a new row straight to the table, then reloads with the cursor on it. It is not committed,
// so editing mode is switched on to let the user keep it with OK or drop it by cancelling. The
// reload would discard open edits; both callers refuse to run while editing_ is set.
void TfmErfListe::insertRow(const QString &name, const QByteArray &report, int typ, int ebene, int sdruck, int vorlageAktiv,
                            int vorlage, const QString &guid)
{
    // RDB$DATABASE is Firebird's one-row system table, so the select draws exactly one number.
    // Generators stand outside transactions: a cancelled insert leaves a gap in the ids.
    fb::Statement gen(dmDB->db, Tr, QStringLiteral("select gen_id(KV_LISTE, 1) from RDB$DATABASE"));
    const int id = gen.scalar().toInt();
    fb::Statement q(dmDB->db, Tr,
                    QStringLiteral("insert into KV_LISTE (ID, GUID, NAME, ART, TYP, AUSW_EBENE, SDRUCK, VORLAGE_AKTIV, VORLAGE, REPORT, JOB) "
                                   "values (:ID, :GUID, :NAME, :ART, :TYP, :EBENE, :SDRUCK, :VA, :V, :REPORT, :JOB)"));
    q.param(QStringLiteral("ID")).setInteger(id);
    if (guid.isEmpty())
        q.param(QStringLiteral("GUID")).setNull();
    else
        q.param(QStringLiteral("GUID")).setString(guid);
    q.param(QStringLiteral("NAME")).setString(name);
    q.param(QStringLiteral("ART")).setInteger(kind_);
    q.param(QStringLiteral("TYP")).setInteger(typ);
    q.param(QStringLiteral("EBENE")).setInteger(ebene);
    q.param(QStringLiteral("SDRUCK")).setInteger(sdruck);
    if (kind_ != 1) {
        q.param(QStringLiteral("VA")).setInteger(vorlageAktiv);
        if (vorlage > 0)
            q.param(QStringLiteral("V")).setInteger(vorlage);
    }
    if (!report.isEmpty())
        q.param(QStringLiteral("REPORT")).setBytes(report);
    dm_DB::SetJobParam(&q.param(QStringLiteral("JOB")));
    try {
        q.execute();
    } catch (const fb::Error &e) {
        // The callers look the name up first, but a row inserted by another transaction may not be
        // visible to that lookup, so the clash can still surface here. Other errors pass on
        // unchanged.
        if (fb::isUniqueViolation(e))
            RaiseInputError(kv::Format(QStringLiteral("%s - %s schon vorhanden!"),
                                       {kind_ == 1 ? QStringLiteral("Papier") : QStringLiteral("Liste"), name}));
        throw;
    }
    reload(id);
    setEditing(true);
}

void TfmErfListe::NewTemplate()
{
    if (kind_ != 1 || editing_)
        return;
    QString name;
    // An empty name afterwards means there is nothing to create, whether the dialog was left or
    // just blanks were entered.
    fm_ErfListeNeu::Execute(kind_, name);
    name = name.trimmed();
    if (name.isEmpty())
        return;
    // A name already in use is no error: the cursor moves to the existing row and nothing is
    // inserted.
    if (const int id = lookupName(name)) {
        Locate(id);
        return;
    }
    insertRow(name, {}, 0, 0, 0, 0, 0, {});
    Rows.Editor("TXT")->setFocus();
}

// Creates a new row from the current one under a new name. The source values are read up front
// because insertRow reloads qListe and moves the cursor to the copy.
void TfmErfListe::CopyList()
{
    const int source = currentId();
    if (source <= 0 || editing_)
        return;
    // The layout is not among the columns held in qListe, so it is fetched separately. A null
    // report leaves the bytes empty, and insertRow then stores none.
    QByteArray report;
    {
        fb::Statement q(dmDB->db, Tr, QStringLiteral("select REPORT from KV_LISTE where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(source);
        q.execute();
        if (q.next() && !q.field(0).isNull())
            report = q.field(0).asBytes();
    }
    const QString guid = qListe.FieldByName("GUID")->AsString();
    const int typ = qListe.FieldByName("TYP")->AsInteger();
    const int ebene = qListe.FieldByName("AUSW_EBENE")->AsInteger();
    const int sdruck = qListe.FieldByName("SDRUCK")->AsInteger();
    const int va = qListe.FieldByName("VORLAGE_AKTIV")->AsInteger();
    const int v = qListe.FieldByName("VORLAGE")->AsInteger();
    QString name;
    fm_ErfListeNeu::Execute(kind_, name);
    name = name.trimmed();
    if (name.isEmpty())
        return;
    if (const int id = lookupName(name)) {
        Locate(id);
        return;
    }
    insertRow(name, report, typ, ebene, sdruck, va, v, guid);
    // "Kopie" is off while editing: the cursor would fall on the next button
    Rows.Editor("TXT")->setFocus();
}

void TfmErfListe::DeleteList()
{
    const int id = currentId();
    if (id <= 1000)
        return;
    // The answer is not tested here, so ConfirmOrAbort itself has to leave the method when the
    // user declines.
    ConfirmOrAbort(kv::Format(QStringLiteral("%s wirklich löschen?"), {tcFilter->tabText(tcFilter->currentIndex())}));
    fb::Statement q(dmDB->db, Tr, QStringLiteral("delete from KV_LISTE where ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(id);
    q.execute();
    // Makes the deletion final at once, together with whatever else is pending in Tr; cancelling
    // the window later does not bring the row back.
    Tr.commitRetaining();
    reload();
    Rows.Editor("NAME")->setFocus();
}

// Queues the standard layout from the module's report file for the next save. The table is
// untouched until then, so cancelling keeps the old layout. If the file does not exist, nothing
// changes.
void TfmErfListe::RestoreStandard()
{
    const int id = currentId();
    if (id <= 0 || id >= 1000)
        return;
    ConfirmOrAbort(QStringLiteral("Standard wirklich laden?"));
    const QString file = dm_Liste::GetListeModule()->ReportFileName(id);
    if (!QFileInfo::exists(file))
        return;
    // reports_ holds at most one entry per list; removing the old one first lets the latest layout
    // win.
    std::erase_if(reports_, [id](const auto &r) { return r.first == id; });
    reports_.emplace_back(id, ThvsPrint::TextToBinaryStream(file));
    setEditing(true);
}

// Papers are edited here in prVorlage and their result stays pending until saved. For other kinds
// the changes are applied first and the editing is handed to another window through
// kvWindowMessages.
void TfmErfListe::EditLayout()
{
    const int id = currentId();
    if (id <= 0)
        return;
    btnDrVorlage->setEnabled(false);
    // Runs on every way out, including the exceptions below, and sets the button by whichever row
    // is current by then.
    auto restore = qScopeGuard([this] { btnDrVorlage->setEnabled(currentId() > 0); });
    if (kind_ == 1) {
        prVorlage.SetGUID({});
        prVorlage.SetPaperEditMode(true);
        prVorlage.Page.Orientation = qListe.FieldByName("AUSRICHTUNG")->AsInteger() == 1 ? poLandscape : poPortrait;
        dm_Liste::SetListVariables(Tr, prVorlage, id, false);
        // an edit not yet taken over is what the next edit starts from
        if (const auto pending = std::find_if(reports_.begin(), reports_.end(), [id](const auto &r) { return r.first == id; });
            pending != reports_.end()) {
            dm_Liste::GetListeModule()->LoadReportBytes(prVorlage, pending->second, pending->second.isEmpty(), true);
        } else {
            fb::Statement q(dmDB->db, Tr, QStringLiteral("select REPORT from KV_LISTE where ID=:ID"));
            q.param(QStringLiteral("ID")).setInteger(id);
            q.execute();
            // A missing row and a null report are treated alike: empty bytes, with the third
            // argument true. The pending branch passes the same pair when its bytes are empty.
            const bool has = q.next() && !q.field(0).isNull();
            dm_Liste::GetListeModule()->LoadReportBytes(prVorlage, has ? q.field(0).asBytes() : QByteArray(), !has, true);
            q.close();
        }
        // The hook is filled by InstallPrinterDialog in dm_Liste_ui; until that has run there is
        // no editor to call.
        const auto &editor = dm_Liste::Hooks().Editor;
        if (!editor)
            throw EListeError(QStringLiteral("Der Layout-Editor ist nicht verfügbar!"));
        if (editor(prVorlage)) {
            // The orientation is a field of the row, the layout is not, so they are kept in two
            // places. Setting the field marks the row dirty through OnDataChange; the bytes wait
            // in reports_. saveRows writes both.
            if (qListe.State() == dsBrowse)
                qListe.Edit();
            qListe.FieldByName("AUSRICHTUNG")->SetAsInteger(prVorlage.Page.Orientation == poLandscape ? 1 : 0);
            std::erase_if(reports_, [id](const auto &r) { return r.first == id; });
            reports_.emplace_back(id, prVorlage.SavePaperToStream());
            setEditing(true);
        }
        return;
    }
    // Commits before the other window opens, so it finds the saved state and the reload below
    // loses no edits. saveRows returns the cursor to its row, so TYP still belongs to id.
    Apply();
    const int typ = qListe.FieldByName("TYP")->AsInteger();
    if (typ == 5) { // the organisation lists are edited in the print module owning their key
        kvWindowMessages::Call(kvWindowMessages::TEntry::ListLayoutEditor, id, dm_Liste::GetListeModule()->GetListenSchluessel(id));
        return reload(id);
    }
    kvWindowMessages::Call(kvWindowMessages::TEntry::LstEinzeldruck, id, typ);
}

// Writes pending changes to the table without committing; Apply and DoClose do that. dirty_ and
// reports_ are cleared only after every write has succeeded, so after an error the user can
// correct the input and save again.
void TfmErfListe::saveRows()
{
    frListeArt->Post();
    // The row in edit must be posted before the scan below moves the cursor. Required fields are
    // checked first, so a failed check leaves the row unposted.
    if (qListe.State() == dsEdit || qListe.State() == dsInsert) {
        kvui::CheckRequired(Fields, qListe);
        qListe.Post();
    }
    const int keep = currentId();
    fb::Statement q(dmDB->db, Tr,
                    QStringLiteral("update KV_LISTE set NAME=:NAME, TXT=:TXT, TYP=:TYP, VORLAGE=:VORLAGE, VORLAGE_AKTIV=:VORLAGE_AKTIV, "
                                   "VORLAGE_E=:VORLAGE_E, VORLAGE_E_AKTIV=:VORLAGE_E_AKTIV, SDRUCK=:SDRUCK, AUSRICHTUNG=:AUSRICHTUNG, "
                                   "JOB=:JOB where ID=:ID"));
    // The scan would otherwise refresh the controls, and possibly query the database, for each row
    // it passes.
    const QScopedValueRollback guard(loading_, true);
    qListe.First();
    while (!qListe.Eof()) {
        if (!dirty_.contains(qListe.FieldByName("ID")->AsInteger())) {
            qListe.Next();
            continue;
        }
        // The names serve both as qListe fields and as parameters of the update above, so the two
        // lists must match.
        for (const char *f : {"NAME", "TXT", "TYP", "VORLAGE", "VORLAGE_AKTIV", "VORLAGE_E", "VORLAGE_E_AKTIV", "SDRUCK", "AUSRICHTUNG", "ID"})
            q.param(QString::fromLatin1(f)).setValue(qListe.FieldByName(QString::fromLatin1(f))->Value());
        dm_DB::SetJobParam(&q.param(QStringLiteral("JOB")));
        try {
            q.execute();
        } catch (const fb::Error &e) {
            // The exception leaves the cursor on the row with the duplicate name, because the
            // Locate at the end is not reached.
            if (fb::isUniqueViolation(e))
                RaiseInputError(kv::Format(QStringLiteral("%s - %s schon vorhanden!"),
                                           {kind_ == 1 ? QStringLiteral("Papier") : QStringLiteral("Liste"), qListe.FieldByName("NAME")->AsString()}));
            throw;
        }
        qListe.Next();
    }
    // Layouts have their own statement, so saving a name or a type does not touch REPORT.
    fb::Statement r(dmDB->db, Tr, QStringLiteral("update KV_LISTE set REPORT=:REPORT where ID=:ID"));
    for (const auto &[id, bytes] : reports_) {
        r.param(QStringLiteral("REPORT")).setBytes(bytes);
        r.param(QStringLiteral("ID")).setInteger(id);
        r.execute();
    }
    reports_.clear();
    dirty_.clear();
    Locate(keep);
}

// Saves and commits while the window stays open; the retaining commit keeps Tr usable for the next
// query. If saveRows throws, editing mode stays on and nothing is committed.
void TfmErfListe::Apply()
{
    saveRows();
    Tr.commitRetaining();
    setEditing(false);
}

// Asks only when open changes would be lost. OK saves them in DoClose and needs no question.
void TfmErfListe::DoCloseQuery(bool &canClose)
{
    if (ModalResult() != mrOk && editing_ && !kvMessages::YesNo(QStringLiteral("Änderungen verwerfen!")))
        canClose = false;
}

// With OK, an error in saveRows prevents the commit. Any other result rolls back to the last
// commit, which also removes new rows and copies not yet applied; earlier applied changes and
// deletions remain.
void TfmErfListe::DoClose()
{
    if (ModalResult() == mrOk) {
        saveRows();
        Tr.commit();
    } else {
        Tr.rollbackIfActive();
    }
}

namespace fm_ErfListe {
int Execute() { return hvs_tools::ShowModalAndFree<TfmErfListe>(); }
} // namespace fm_ErfListe
