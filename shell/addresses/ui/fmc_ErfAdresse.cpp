/*
 * Holds the common part of an address editor: a KV_ADRESSE record together with its postal
 * address, web users, note and region lists. SelectAddress puts an id into the small set memErf_,
 * and LoadAddress opens the record and its details with the loading flag set, which tells the
 * event handlers not to count loading as a change. While the user edits, the web and postal rows
 * write themselves to the database from their post and delete events, in the form's transaction.
 * PostEdit therefore posts number, address, web users and postal address in that order, and
 * CancelEdit rolls the transaction back and loads again.
 */
#include "shell/addresses/ui/fmc_ErfAdresse.h"

#include "platform/ui/kv_bilder.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/hvs_hash.h"
#include "foundation/kvException.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "platform/fb/kv_fb_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"
#include "foundation/ui/kvCxTools.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_pages.h"
#include "shell/addresses/kvAdressen.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"

#include <QAction>
#include <QFormLayout>
#include <QHeaderView>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using kvui::TkvEditorKind;
using kvui::TkvFieldDef;

namespace {

// These names serve as fields of memPostAdr_, as editor lines and, unchanged, as columns and
// parameters of the statement in postPostAdr. A name added here must therefore exist in Fields and
// as a column of KV_POST_ADR.
const QStringList kPostFields = {"NAME1", "NAME2", "NAME3", "STRASSE", "ORTSTEIL", "PLZ", "ORT",
                                 "PFACH_PLZ", "PFACH_NR", "TEL1", "TEL2", "FAX", "EMAIL"};
// The order is the hierarchy: level 1 is LAND, level 2 RBEZ and level 3 KREIS. The code indexes
// this array, regions_, listLand_ and listRbez_ with level - 1, so the order must not change.
const char *const kRegionFields[] = {"LAND", "RBEZ", "KREIS"};

// The entries of the window's table for the named fields, as editors.
kvui::TkvFieldTable editorSubset(const kvui::TkvFieldTable &all, const QStringList &names)
{
    // The changes are made on a copy, so the shared table keeps its entries. Required is switched
    // off here because applyRequired marks the data fields later, from the settings.
    kvui::TkvFieldTable out = kvui::FieldSubset(all, names);
    for (TkvFieldDef &def : out) {
        def.Editor = TkvEditorKind::Edit;
        def.Required = false;
    }
    return out;
}

// The list holds pointers to the data set's own fields, so a value set through it changes the
// current record.
QList<TField *> fieldsOf(const TDataSet &ds)
{
    QList<TField *> out;
    for (int i = 0; i < ds.FieldCount(); ++i)
        out << ds.Fields(i);
    return out;
}

// Text made of spaces counts as blank, but a number 0 does not, because its text is "0". A caller
// that minds zero has to test for it as well.
bool isBlank(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }

} // namespace

// The blank captions of NAME2, NAME3 and TEL2 differ in length; the constructor clears the labels
// of these lines, since they continue the line above.
const kvui::TkvFieldTable TfmcErfAdresse::Fields = {
    {.FieldName = "KURZ", .Caption = "Kurzname", .Width = 160},
    {.FieldName = "ANREDE", .Caption = "Anrede", .Width = 80, .Key = true},
    {.FieldName = "NAME1", .Caption = "Name", .Width = 250},
    {.FieldName = "NAME2", .Caption = " ", .Width = 250},
    {.FieldName = "NAME3", .Caption = "  ", .Width = 250},
    {.FieldName = "STRASSE", .Caption = "Straße", .Width = 250},
    {.FieldName = "ORTSTEIL", .Caption = "Ortsteil", .Width = 250},
    {.FieldName = "PLZ", .Caption = "Plz", .Width = 70},
    {.FieldName = "ORT", .Caption = "Ort", .Width = 200},
    {.FieldName = "LAND", .Caption = "Land", .Editor = TkvEditorKind::Combo, .Width = 200},
    {.FieldName = "RBEZ", .Caption = "Bezirk", .Editor = TkvEditorKind::Combo, .Width = 200},
    {.FieldName = "KREIS", .Caption = "Kreis", .Editor = TkvEditorKind::Combo, .Width = 200},
    {.FieldName = "TEL1", .Caption = "Telefon", .Width = 140},
    {.FieldName = "TEL2", .Caption = "   ", .Width = 140},
    {.FieldName = "FAX", .Caption = "Fax", .Width = 140},
    {.FieldName = "EMAIL", .Caption = "eMail", .Width = 200},
    {.FieldName = "ANSPRECH", .Caption = "Ansprechpartner", .Width = 200},
    {.FieldName = "PFACH_PLZ", .Caption = "Postfach Plz", .Width = 70},
    {.FieldName = "PFACH_NR", .Caption = "Postfach Nummer", .Width = 120},
    {.FieldName = "NOTIZ", .Caption = "Notiz", .Editor = TkvEditorKind::None},
    // the web users' grid
    {.FieldName = "NAME", .Caption = "Benutzername", .Editor = TkvEditorKind::None, .Width = 160},
    {.FieldName = "PASSWORT", .Caption = "Paßwort", .Editor = TkvEditorKind::None, .Width = 100},
};

// Without a data module the job is 0, and that 0 is what Validate and the save methods then write
// to the JOB columns.
int TfmcErfAdresse::Job() { return dmDB ? dmDB->Job : 0; }

TfmcErfAdresse::TfmcErfAdresse(kv::fb::Database &db, QWidget *owner)
    : TkvMasterDataFormOf(db, {.Table = "KV_ADRESSE", .Key = "ID", .Generator = "KV_ADRESSE"}, Fields, owner)
{
    setWindowTitle(QStringLiteral("fmcErfAdresse"));
    setWindowFlag(Qt::Tool);
    ToolBar()->hide();
    SetApplyButton(true);

    memErf_.AddField(QStringLiteral("ID"), ftInteger)->Required = true;
    srcErf_.SetDataSet(&memErf_);
    // Entering another number while changes are pending asks first. Declining throws EAbort, which
    // stops the edit of memErf_ before it starts; agreeing runs CancelEdit, so the old changes are
    // rolled back before the new number is typed.
    memErf_.BeforeEdit = [this](TDataSet &) {
        if (!Modified())
            return;
        if (!HVS_Str::YesNoQuestion(QStringLiteral("Änderungen verwerfen!"), true))
            throw kv::EAbort();
        CancelEdit();
    };

    pnlHeader_ = new QWidget(this);
    pnlHeader_->setLayout(new QHBoxLayout);
    pnlHeader_->layout()->setContentsMargins(0, 0, 0, 0);

    pcDetail_ = new kvui::TkvPageControl(this);
    tsAdresse_ = AddPage(QStringLiteral("&Adresse"));
    // the address lines scroll: with the editor's own lines below them they are taller than a
    // small screen
    auto *adrScroll = new QScrollArea(tsAdresse_);
    adrScroll->setObjectName(QStringLiteral("sbAdresszeilen"));
    adrScroll->setFrameShape(QFrame::NoFrame);
    adrScroll->setWidgetResizable(true);
    adrScroll->setWidget(RowsPanel());
    tsAdresse_->layout()->addWidget(adrScroll);
    tsPostAdr_ = AddPage(QStringLiteral("&Postanschrift"));
    // Alt+W and Alt+N are "&Warnbriefe" and "&Notif.-/Infobriefe" of the dairy and the supplier
    tsWeb_ = AddPage(QStringLiteral("Web-N&utzer"));
    tsNotiz_ = AddPage(QStringLiteral("N&otiz"));
    tsHistorie_ = AddPage(QStringLiteral("&Historie"));
    AddHeader(pnlHeader_);
    SetRowsArea(pcDetail_);

    // postal address: the same kinds of lines on their own record
    for (const QString &f : QStringList{"ID"} + kPostFields)
        memPostAdr_.AddField(f, f == QLatin1String("ID") ? ftInteger : ftString, f == QLatin1String("ID") ? 0 : 50);
    srcPostAdr_.SetDataSet(&memPostAdr_);
    const kvui::TkvFieldTable postFields = editorSubset(Fields, kPostFields);
    // The rows are kept in a member because applyRequired looks up the postal editors again on
    // every load.
    postRows_ = kvui::BuildEditorRows(postFields, &srcPostAdr_, tsPostAdr_);
    const kvui::TkvEditorRows &postRows = postRows_;
    static_cast<QVBoxLayout *>(tsPostAdr_->layout())->addLayout(postRows.Layout);
    auto *btnPostLeer = new QPushButton(QStringLiteral("Postanschrift leeren"), tsPostAdr_);
    tsPostAdr_->layout()->addWidget(btnPostLeer);
    acPostAdr_leer_ = new QAction(QStringLiteral("Postanschrift leeren"), this);
    // The button only triggers the action and copies its enabled state, so updateCommands has to
    // switch nothing but the action.
    connect(btnPostLeer, &QPushButton::clicked, acPostAdr_leer_, &QAction::trigger);
    connect(acPostAdr_leer_, &QAction::changed, btnPostLeer, [this, btnPostLeer] { btnPostLeer->setEnabled(acPostAdr_leer_->isEnabled()); });
    connect(acPostAdr_leer_, &QAction::triggered, this, kvui::Slot([this] { clearPostAdr(); }));
    // loadPostAdr fills this set with the same Append and Post that the user's input causes.
    // Without the loading test here, reading a stored postal address would first copy the main
    // address into it.
    memPostAdr_.AfterInsert = [this](TDataSet &ds) {
        if (!Loading())
            prefillPostAdr(ds);
    };
    // The same test matters here: without it, a postal address just read from the database would
    // be written straight back to it.
    memPostAdr_.BeforePost = [this](TDataSet &ds) {
        if (!Loading())
            postPostAdr(ds);
    };

    // web users
    qWeb_.ReadOnly = false;
    // The query only selects. The writing is done by postWeb and deleteWeb, which run their own
    // statements in the same transaction before the row's Post or Delete goes through; an
    // exception from them stops the row.
    qWeb_.SetDatabase(&db);
    qWeb_.SetTransaction(&Tr());
    qWeb_.SetSQL(QStringLiteral("SELECT ID, ADRESSE, NAME, PASSWORT FROM KV_WEB WHERE ADRESSE=:ID ORDER by NAME"));
    srcWeb_.SetDataSet(&qWeb_);
    auto *webBar = new QToolBar(tsWeb_);
    acWebNutzer_Add_ = webBar->addAction(QStringLiteral("Neu"));
    acWebNutzer_Add_->setToolTip(QStringLiteral("Einfügen"));
    acWebNutzer_Save_ = webBar->addAction(QStringLiteral("Speichern"));
    acWebNutzer_Del_ = webBar->addAction(QStringLiteral("Löschen"));
    grWeb_ = new kvui::TkvGrid(tsWeb_);
    grWeb_->SetDataSource(&srcWeb_);
    // user names are shown whole, whatever the designed widths
    auto *sizing = new TcxGridDesignHelper(grWeb_);
    sizing->SetView(grWeb_);
    sizing->SetRuntimeSizing(TcxhvsRuntimeSize::rsAuto);
    tsWeb_->layout()->addWidget(webBar);
    tsWeb_->layout()->addWidget(grWeb_);
    connect(acWebNutzer_Add_, &QAction::triggered, this, kvui::Slot([this] {
                // A web user row stores the number of its address, so there is nothing to attach
                // it to while the id is 0.
                if (CurrentId() == 0)
                    return;
                qWeb_.Append();
                grWeb_->setFocus();
            }));
    connect(acWebNutzer_Save_, &QAction::triggered, this, kvui::Slot([this] {
                if (qWeb_.Active() && IsEditState(qWeb_.State()))
                    qWeb_.Post();
            }));
    connect(acWebNutzer_Del_, &QAction::triggered, this, kvui::Slot([this] {
                if (qWeb_.Active() && !qWeb_.IsEmpty())
                    qWeb_.Delete();
            }));
    qWeb_.BeforeInsert = qWeb_.BeforeEdit = [this](TDataSet &) {
        // a detail row changes its master
        if (HasTable() && Table().Active() && !IsEditState(Table().State()))
            Table().Edit();
    };
    qWeb_.BeforePost = [this](TDataSet &ds) { postWeb(ds); };
    qWeb_.BeforeDelete = [this](TDataSet &ds) { deleteWeb(ds); };
    // The watcher link marks a change only while the set is in an edit state. A delete leaves no
    // such state behind, so the change is marked here.
    qWeb_.AfterDelete = [this](TDataSet &) { SetModified(true); };
    qWeb_.AfterOpen = [this](TDataSet &ds) {
        // Takes the last two entries of Fields, NAME and PASSWORT. New entries of the table must
        // go before them, or this range would pick up the wrong ones.
        kvui::ApplyToFields(kvui::TkvFieldTable(Fields.end() - 2, Fields.end()), ds);
        TField *pw = ds.FieldByName(QStringLiteral("PASSWORT"));
        pw->OnGetText = [](TField &f, QString &text, bool) {
            text = f.IsNull() || f.AsInteger() == hvs_hash::HashString(QString()) ? QString() : QStringLiteral("******");
        };
        pw->OnSetText = [](TField &f, const QString &text) {
            const qint32 h = hvs_hash::HashString(text);
            if (h == hvs_hash::HashString(QString()))
                f.Clear();
            else if (text.size() < 6)
                throw EkvExceptionEingabe(nullptr, QStringLiteral("Paßwort muss mindestens 6-Zeichen lang sein."));
            else
                f.SetAsInteger(h);
        };
        grWeb_->SetColumns({kvui::TkvColumn(QStringLiteral("NAME")), kvui::TkvColumn(QStringLiteral("PASSWORT"))});
    };
    connect(pcDetail_, &QTabWidget::currentChanged, this, kvui::Slot([this](int) {
                // leaving the web users posts a pending row
                if (pcDetail_->currentWidget() != tsWeb_ && qWeb_.Active() && IsEditState(qWeb_.State()))
                    qWeb_.Post();
            }));

    // note
    auto *memo = new kvui::TkvDBMemo(tsNotiz_);
    memo->SetDataSource(&Source());
    memo->SetDataField(QStringLiteral("NOTIZ"));
    tsNotiz_->layout()->addWidget(memo);

    // continuation lines carry no label of their own
    for (const char *f : {"NAME2", "NAME3", "TEL2"}) {
        if (QLabel *l = labelOf(QString::fromLatin1(f)))
            l->clear();
        if (QWidget *e = postRows.Editor(QString::fromLatin1(f)))
            if (auto *l = qobject_cast<QLabel *>(postRows.Layout->labelForField(e)))
                l->clear();
    }
    // region lists
    designedColor_ = palette().color(QPalette::WindowText);
    // The countries depend on no record, so they can be filled before an address is open. The fill
    // is forced because level 1 compares 0 with 0 and could otherwise pass for already filled. The
    // two lower lists follow in LoadAddress.
    fillRegions(1, true);

    WatchDataSet(srcPostAdr_);
    WatchDataSet(srcWeb_);

    // "Anrede" is chosen from its key group through the search box, not typed as a number
    sbAdresse_.SetDatabase(&db, &Tr());
    hvsFIBSearchBox_ui::AddKeyFields(sbAdresse_, Fields, TKVSchlAnzeige::saText);
    edAnrede_ = hvsFIBSearchBox_ui::KeyEditors(sbAdresse_, Fields, Rows().Layout, &Source()).value(QStringLiteral("ANREDE"));

    // the commands that need an address or a postal address follow them
    struct StateLink : TDataLink {
        TfmcErfAdresse *form;
        void ActiveChanged() override { form->updateCommands(); }
        void EditingChanged() override { form->updateCommands(); }
        void DataSetChanged() override { form->updateCommands(); }
        void RecordChanged(TField *) override { form->updateCommands(); }
    };
    for (TDataSource *source : {&srcPostAdr_, &srcWeb_, &Source()}) {
        auto link = std::make_unique<StateLink>();
        // The form pointer is set before the source is attached, so that an event raised by
        // attaching already finds the form.
        link->form = this;
        link->SetDataSource(source);
        watchers_.push_back(std::move(link));
    }
    memErf_.Open();
    // The set starts with an open, empty row, so a number can be entered at once. SelectAddress(0)
    // brings it back to the same state.
    memErf_.Append();
    updateCommands();
    resize(640, 620);
}

// A record counts from its id on, but also without one while the table is being edited: a freshly
// inserted address with id 0 has a record, an opened table without a current address has none.
bool TfmcErfAdresse::HasRecord() const
{
    return HasTable() && Table().Active() && (CurrentId() > 0 || IsEditState(Table().State()));
}

void TfmcErfAdresse::FocusNewRecord()
{
    pcDetail_->setCurrentWidget(tsAdresse_);
    if (QWidget *first = Rows().Editor(QStringLiteral("KURZ")))
        first->setFocus();
}

// Asks for a number, lets the callback find or append the address for it, then selects that
// address and puts it into edit state as changed. A 0 from the dialog or from the callback ends
// the method before anything is selected.
void TfmcErfAdresse::NewRecordByNumber(int kind, const std::function<int(int number, bool &created)> &findAppend)
{
    const int number = fm_ErfAdresseNeu::Execute(kind, true, 0);
    if (number == 0)
        return;
    bool created = false;
    const int id = findAppend(number, created);
    if (id == 0)
        return;
    SelectAddress(id);
    // This must follow SelectAddress, which resets newRecord_. CancelEdit relies on the mark: for
    // a new record it empties the window instead of loading an id that the rollback has removed.
    SetNewRecord(true);
    // Selecting may already have left the table in an edit state, so Edit is called only where it
    // is still needed.
    if (!IsEditState(Table().State()))
        Table().Edit();
    SetModified(true);
    UpdateButtons();
    FocusNewRecord();
}

// Runs whenever the window is shown again, not just the first time; with a record present the
// focus stays where it is.
void TfmcErfAdresse::showEvent(QShowEvent *e)
{
    TkvMasterDataFormOf::showEvent(e);
    if (searchEdit_ && !HasRecord())
        searchEdit_->setFocus();
}

void TfmcErfAdresse::updateCommands()
{
    // nothing can be typed into an address before one is looked up or made
    const bool record = HasRecord();
    for (int i = 0; i < pcDetail_->count(); ++i)
        pcDetail_->widget(i)->setEnabled(record);

    // A postal address counts only if the set is open, has a row and that row carries an id above
    // 0. An address without one leaves the set open but empty, so the action is disabled and the
    // tab shows the other icon.
    TField *postId = memPostAdr_.Active() ? memPostAdr_.FindField(QStringLiteral("ID")) : nullptr;
    const bool postal = postId && !memPostAdr_.IsEmpty() && !postId->IsNull() && postId->AsInteger() > 0;
    acPostAdr_leer_->setEnabled(postal && CurrentId() > 0);
    // the tab tells whether a postal address exists without opening the page
    if (const int tab = pcDetail_->indexOf(tsPostAdr_); tab >= 0)
        pcDetail_->setTabIcon(tab, kvui::Bild(postal ? kvui::TkvBild::OK : kvui::TkvBild::Entfernen));
    // postWeb writes the address number into the row, so adding waits for an id above 0 and for
    // the opened query.
    acWebNutzer_Add_->setEnabled(CurrentId() > 0 && qWeb_.Active());
}

// The links go first because they call back into this form; if they were still attached, taking
// the data sets off the sources could run updateCommands during destruction. The sources are then
// detached while the data sets still exist.
TfmcErfAdresse::~TfmcErfAdresse()
{
    watchers_.clear();
    srcWeb_.SetDataSet(nullptr);
    srcPostAdr_.SetDataSet(nullptr);
    srcErf_.SetDataSet(nullptr);
}

void TfmcErfAdresse::NewRecordButton(QPushButton *button, std::function<void()> run)
{
    // With tab focus only, a mouse click does not take the focus from the search field, so text
    // typed there is not committed by a focus change before the click handler runs.
    button->setFocusPolicy(Qt::TabFocus);
    for (auto *edit : pnlHeader_->findChildren<TkvSearchPopupEdit *>())
        edit->SetPicksRecord(true);
    connect(button, &QPushButton::clicked, this, kvui::Slot([this, run = std::move(run)] {
                // Typed but uncommitted search text is dropped before the new record is made, so
                // it cannot select another address afterwards.
                for (auto *edit : pnlHeader_->findChildren<TkvSearchPopupEdit *>())
                    if (edit->isModified())
                        edit->Discard();
                run();
            }));
}

// Returns true when the caller may go on: there is no popup search field, or nothing was typed in
// it, or the typed text could be committed. Otherwise the result of CommitOrSay decides, and on
// false the caller should stop.
bool TfmcErfAdresse::TakeTypedSearch()
{
    auto *typed = qobject_cast<TkvSearchPopupEdit *>(searchEdit_);
    return !typed || !typed->isModified() || typed->CommitOrSay();
}

// A negative index appends the page, any other inserts it at that place. The page gets a vertical
// layout, which callers rely on: the constructor casts the layout of the postal page to
// QVBoxLayout.
QWidget *TfmcErfAdresse::AddPage(const QString &caption, int index)
{
    auto *page = new QWidget(pcDetail_);
    page->setLayout(new QVBoxLayout);
    if (index < 0)
        pcDetail_->addTab(page, caption);
    else
        pcDetail_->insertTab(index, page, caption);
    return page;
}

void TfmcErfAdresse::WatchDataSet(TDataSource &source)
{
    // entering edit or insert state, or a changed field while editing, counts as a change
    struct StateLink : TDataLink {
        TfmcErfAdresse *form;
        void EditingChanged() override
        {
            // Loading an address raises these events too, so without the loading test a record
            // just opened would already count as changed.
            if (!form->Loading() && DataSet() && IsEditState(DataSet()->State()))
                form->SetModified(true);
        }
        void RecordChanged(TField *field) override
        {
            // A notification without a field names no single changed value and is passed over.
            if (field && !form->Loading() && DataSet() && IsEditState(DataSet()->State()))
                form->SetModified(true);
        }
    };
    auto link = std::make_unique<StateLink>();
    link->form = this;
    link->SetDataSource(&source);
    // The form owns the link from here on and releases it in the destructor; the source only
    // refers to it.
    watchers_.push_back(std::move(link));
}

// Gives null where the field has no editor or its label is no QLabel, so callers test the result.
QLabel *TfmcErfAdresse::labelOf(const QString &field) const
{
    QWidget *e = Rows().Editor(field);
    return e ? qobject_cast<QLabel *>(Rows().Layout->labelForField(e)) : nullptr;
}

void TfmcErfAdresse::applyRequired()
{
    // the settings name the required address fields
    const QString names = hvs_FIBTools::QueryCommaList(
        Tr(), QStringLiteral("select Field_Name from KV_TAB_EINST where TAB_TYP=1 and Status=1 order by Field_Name"));
    const QStringList required = names.isEmpty() ? QStringList() : names.split(QLatin1Char(','));
    const TcxStyle *style = dmDB ? dmDB->srGrid.Find(QStringLiteral("syPflichtfeld")) : nullptr;
    for (const QString &n : required) {
        // Names are trimmed and set in capitals to match the field names. A setting for PLZ marks
        // the field of the address and that of the postal address; one for KURZ touches the
        // address alone, since the postal set has no such field.
        const QString name = n.trimmed().toUpper();
        if (TField *f = Table().FindField(name))
            f->Required = true;
        if (TField *f = memPostAdr_.FindField(name))
            f->Required = true;
        // ANREDE is the exception because its line was replaced by the search box's key editor,
        // which Rows() does not look up here. A missing editor is null and is skipped below.
        QWidget *editors[] = {name == QLatin1String("ANREDE") ? edAnrede_ : Rows().Editor(name), postRows_.Editor(name)};
        for (QWidget *e : editors) {
            if (!e)
                continue;
            if (style)
                dm_DB_ui::ApplyEditStyle(e, *style);
            else
                e->setStyleSheet(QStringLiteral("background-color: #c0dcc0"));
        }
    }
}

// Starts memErf_ again with one empty row. An id above 0 is entered and posted; for 0 the row
// stays in insert state, waiting for input. newRecord_ is reset last, so a caller that has made a
// new record must mark it afterwards.
void TfmcErfAdresse::SelectAddress(int id)
{
    memErf_.Close();
    memErf_.Open();
    memErf_.Append();
    if (id > 0) {
        memErf_.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        memErf_.Post();
    }
    newRecord_ = false;
}

void TfmcErfAdresse::ClearAddress()
{
    SetLoading(true);
    // The guard ends the loading state even if an exception leaves the method; a flag left set
    // would keep later input from being marked as a change.
    const auto done = qScopeGuard([this] { SetLoading(false); });
    if (HasTable()) {
        // A pending edit is cancelled before the table closes, so nothing unfinished is left to be
        // posted. The web users and the postal address stay closed until LoadAddress opens them
        // again.
        if (Table().Active() && IsEditState(Table().State()))
            Table().Cancel();
        Table().Close();
        Table().Open();
    }
    qWeb_.Close();
    memPostAdr_.Close();
    refreshReviewMarker();
}

void TfmcErfAdresse::LoadAddress(int id)
{
    SetLoading(true);
    const auto done = qScopeGuard([this] { SetLoading(false); });
    // key fields show their texts from the first display of the record on, whichever fields
    // the table holds now
    sbAdresse_.SetDataSet(&OpenTable());
    // The record is opened before the rest, because applyRequired, the region handlers and the
    // region lists all work on the fields of the open table.
    OpenRecord(id);
    applyRequired();
    // the region lists of the address, and its fields as list texts
    for (int level = 1; level <= 3; ++level) {
        TField *f = Table().FieldByName(QString::fromLatin1(kRegionFields[level - 1]));
        f->OnGetText = [this, level](TField &fld, QString &text, bool) {
            if (fld.IsNull()) {
                text.clear();
                return;
            }
            // The field stores the key while the list supplies the text. A key that the current
            // list lacks is shown as its number, so the stored value stays visible.
            const int i = kvAdressen::IndexOfObject(regions_[level - 1], fld.AsInteger());
            text = i < 0 ? fld.AsString() : regions_[level - 1].Strings.at(i);
        };
        f->OnSetText = [this, level](TField &fld, const QString &text) {
            static const char *const labels[] = {"Land", "Bezirk", "Kreis"};
            fld.SetValue(kvAdressen::RegionTextToKey(regions_[level - 1], QString::fromLatin1(labels[level - 1]), text));
        };
        // Attached only after the record is open, so reading the stored values does not refill the
        // lists; a later change by the user does.
        f->OnChange = [this, level](TField &) { regionChanged(level); };
    }
    // Level 2 reads LAND, and level 3 reads LAND and RBEZ, so both wait for the open record.
    // Forcing them fetches the lists again even if country and district equal those of the address
    // shown before.
    fillRegions(2, true);
    fillRegions(3, true);
    qWeb_.Close();
    qWeb_.Params().ParamByName(QStringLiteral("ID")).SetAsInteger(id);
    qWeb_.Open();
    loadPostAdr(id);
    refreshReviewMarker();
}

void TfmcErfAdresse::fillRegions(int level, bool force)
{
    // Parts that do not matter for a level stay 0: level 1 uses neither, level 2 only LAND. A
    // change of RBEZ therefore never makes the level 2 list look outdated.
    int land = 0, rbez = 0;
    const bool open = HasTable() && Table().Active();
    if (level >= 2 && open)
        land = Table().FieldByName(QStringLiteral("LAND"))->AsInteger();
    if (level == 3 && open)
        rbez = Table().FieldByName(QStringLiteral("RBEZ"))->AsInteger();
    // a list is filled again only for another country or district
    const int i = level - 1;
    // For example, the level 3 list was filled for LAND 1 and RBEZ 4. Asked again with 1 and 4 it
    // returns here; with 1 and 5 it is fetched again and the new pair is remembered.
    if (!force && listLand_[i] == land && listRbez_[i] == rbez)
        return;
    regions_[i] = kvAdressen::RegionItems(Tr(), level, land, rbez);
    listLand_[i] = land;
    listRbez_[i] = rbez;
    if (auto *combo = Rows().As<kvui::TkvDBComboBox>(QString::fromLatin1(kRegionFields[level - 1]))) {
        QList<std::pair<QString, QVariant>> items;
        for (int i = 0; i < regions_[level - 1].Count(); ++i)
            items.append({regions_[level - 1].Strings.at(i), regions_[level - 1].Objects.at(i)});
        combo->SetItems(items);
    }
    // a value the new list lacks goes, but only while the address is edited
    if (open && IsEditState(Table().State()) && !Loading()) {
        TField *f = Table().FieldByName(QString::fromLatin1(kRegionFields[level - 1]));
        // Keys of 0 or below are left alone; only a real key missing from the new list is cleared.
        // During loading this step is skipped, so opening an address never alters its stored
        // region.
        if (!f->IsNull() && f->AsInteger() > 0 && kvAdressen::IndexOfObject(regions_[level - 1], f->AsInteger()) < 0)
            f->Clear();
    }
}

void TfmcErfAdresse::regionChanged(int level)
{
    if (level == 1) {
        // Level 2 must come first, since filling it may clear RBEZ, which level 3 then reads. If
        // LAND changes from 1 to 2 and district 4 is not in the new list, RBEZ is cleared and the
        // level 3 list is fetched for country 2 without a district.
        fillRegions(2, false);
        fillRegions(3, false);
    } else if (level == 2) {
        fillRegions(3, false);
    }
}

// The mark is the presence of a value: any TEST_ADR that is not NULL counts, even 0. Validate
// removes it by clearing the field.
bool TfmcErfAdresse::ReviewMarked() const
{
    return HasTable() && Table().Active() && !Table().FieldByName(QStringLiteral("TEST_ADR"))->IsNull();
}

// Has to be called after every step that can change TEST_ADR or the open record, as the colours do
// not follow the field by themselves; loading, clearing and saving do so.
void TfmcErfAdresse::refreshReviewMarker()
{
    const bool marked = ReviewMarked();
    for (const char *f : kRegionFields)
        if (QLabel *l = labelOf(QString::fromLatin1(f))) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, marked ? errorColor() : designedColor_);
            l->setPalette(p);
        }
}

QColor TfmcErfAdresse::errorColor()
{
    // the error style of the data module: its text colour, else its colour
    if (dmDB)
        if (const TcxStyle *s = dmDB->srGrid.Find(QStringLiteral("syError")))
            for (TColor c : {s->TextColor, s->Color})
                if (c != clDefault)
                    return QColor::fromRgba(dm_DB::ColorToArgb(c));
    // Reached without a data module, without the style, or when both of its colours are clDefault.
    return QColor(Qt::red);
}

void TfmcErfAdresse::Validate()
{
    TDataSet &t = Table();
    // saving the address counts as its review
    t.FieldByName(QStringLiteral("TEST_ADR"))->Clear();
    t.FieldByName(QStringLiteral("JOB"))->SetAsInteger(Job());
    // Blank text becomes NULL before the required fields are checked. Otherwise a name of three
    // spaces would pass as filled in; this way it is cleared and then refused by the next loop.
    for (TField *f : fieldsOf(t))
        if (f->IsStringField() && !f->IsNull() && f->AsString().trimmed().isEmpty())
            f->Clear();
    for (TField *f : fieldsOf(t))
        if (f->Required && f->IsNull()) {
            // The focus goes to the field before the exception, so the user lands on the first
            // field that is missing; later ones show up on the next try.
            f->FocusControl();
            throw EDatabaseError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(f->DisplayName()));
        }
}

void TfmcErfAdresse::PostEdit()
{
    if (memErf_.Active() && IsEditState(memErf_.State()))
        memErf_.Post();
    // The address is posted before the web users and the postal address, because both store its
    // number.
    TkvMasterDataForm::PostEdit();
    if (qWeb_.Active() && IsEditState(qWeb_.State())) {
        try {
            qWeb_.Post();
        } catch (...) {
            // By now the address itself is posted. Putting it back into edit state keeps the
            // window in editing, so the user can correct the web user and save again; the
            // exception then goes on to the caller.
            if (HasTable() && !IsEditState(Table().State()))
                Table().Edit();
            throw;
        }
    }
    if (memPostAdr_.Active() && IsEditState(memPostAdr_.State()))
        memPostAdr_.Post();
    refreshReviewMarker();
}

void TfmcErfAdresse::CancelEdit()
{
    // The id is read before anything is cancelled, because it decides afterwards which address to
    // load again.
    const int id = int(CurrentId());
    if (HasTable() && Table().Active() && IsEditState(Table().State()))
        Table().Cancel();
    if (qWeb_.Active() && IsEditState(qWeb_.State()))
        qWeb_.Cancel();
    // Web users and postal addresses were written as soon as their rows were posted or deleted, so
    // cancelling the data sets is not enough. The rollback undoes those statements, and it must
    // come before the reload, which would otherwise read them back.
    Tr().rollbackIfActive();
    if (newRecord_ || id == 0) {
        // the record created in the rolled-back transaction is gone
        SelectAddress(0);
        ClearAddress();
    } else {
        LoadAddress(id);
    }
    newRecord_ = false;
    // Comes last, so that no event raised by the cancelling and loading above leaves the window
    // marked as changed.
    SetModified(false);
}

// Runs a statement that returns the id and, optionally, a second column telling whether the record
// is new. A row (17, -1) gives 17 and created = false, (17, NULL) gives created = true, and a
// single column 17 leaves created as the caller set it. No row gives 0.
int TfmcErfAdresse::RunAppendQuery(const QString &sql, const hvs_FIBTools::TParamValues &params, bool &created)
{
    auto q = hvs_FIBTools::CreateQuery(Tr(), sql);
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, params);
    q->execute();
    if (!q->next())
        return 0;
    if (q->columnCount() > 1)
        created = q->field(1).isNull() || q->field(1).asInteger() != -1;
    return q->field(0).asInteger();
}

// ---- web users -------------------------------------------------------------------------------------

void TfmcErfAdresse::postWeb(TDataSet &ds)
{
    TField *name = ds.FieldByName(QStringLiteral("NAME"));
    if (isBlank(name->Value())) {
        name->FocusControl();
        throw EDatabaseError(QStringLiteral("Feld 'Benutzername' muss einen Wert haben"));
    }
    TField *pw = ds.FieldByName(QStringLiteral("PASSWORT"));
    if (pw->IsNull()) {
        const QVariant std = hvs_FIBTools::QueryString(Tr(), QStringLiteral("select Stand_Passwort from KV_Labor where ID=1"));
        if (!isBlank(std) && std.toInt() != 0)
            pw->SetAsInteger(std.toInt());
    }
    if (pw->IsNull()) {
        grWeb_->setFocus();
        throw EDatabaseError(QStringLiteral("Feld 'Paßwort' muss einen Wert haben"));
    }
    ds.FieldByName(QStringLiteral("ADRESSE"))->SetAsInteger(int(CurrentId()));
    TField *id = ds.FieldByName(QStringLiteral("ID"));
    // A missing id, not the state of the data set, tells a new row from a stored one.
    const bool insert = id->IsNull();
    hvs_FIBTools::TParamValues p{{QStringLiteral("A"), int(CurrentId())},
                                 {QStringLiteral("N"), name->AsString().trimmed()},
                                 {QStringLiteral("P"), pw->AsInteger()}};
    try {
        if (insert) {
            const int newId = hvs_FIBTools::QueryInteger(Tr(), QStringLiteral("select gen_id(KV_WEB, 1) from RDB$DATABASE"), 0);
            p[QStringLiteral("ID")] = newId;
            hvs_FIBTools::ExecuteSQL(Tr(), QStringLiteral("insert into KV_WEB (ID, ADRESSE, NAME, PASSWORT) values (:ID, :A, :N, :P)"), p);
            // The id enters the row only after the insert has succeeded. If the insert fails, the
            // id stays NULL and the next try is again treated as an insert, with a fresh number
            // from the generator.
            id->SetAsInteger(newId);
        } else {
            p[QStringLiteral("ID")] = id->AsInteger();
            hvs_FIBTools::ExecuteSQL(Tr(), QStringLiteral("update KV_WEB set ADRESSE=:A, NAME=:N, PASSWORT=:P where ID=:ID"), p);
        }
    } catch (const kv::fb::Error &e) {
        // Only a user name that is already taken gets its own message; EAbort then stops the post
        // and the row stays open for another name. Other database errors go on unchanged.
        if (!kv::fb::isUniqueViolation(e))
            throw;
        HVS_Str::ShowError(QStringLiteral("Benutzername existiert schon!"));
        throw kv::EAbort();
    }
}

void TfmcErfAdresse::deleteWeb(TDataSet &ds)
{
    // Declining throws EAbort, which stops the delete before the row leaves the grid.
    if (!HVS_Str::YesNoQuestion(QStringLiteral("Web-Nutzer löschen?"), true))
        throw kv::EAbort();
    TField *id = ds.FieldByName(QStringLiteral("ID"));
    // A row without an id was never stored, so only the grid's copy has to go. A stored one is
    // deleted within the transaction, and CancelEdit brings it back.
    if (!id->IsNull())
        hvs_FIBTools::DeleteByID(QStringLiteral("KV_WEB"), id->AsInteger(), Tr());
}

// ---- postal address ----------------------------------------------------------------------------------

void TfmcErfAdresse::loadPostAdr(int id)
{
    // The caller must have set the loading flag, as LoadAddress and clearPostAdr do. Without a
    // stored row the set ends up open and empty, which updateCommands takes as having no postal
    // address.
    memPostAdr_.Close();
    memPostAdr_.Open();
    auto q = hvs_FIBTools::CreateQuery(Tr(), QStringLiteral("select * from KV_POST_ADR where ID=:ID"));
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("ID"), id}});
    q->execute();
    if (!q->next())
        return;
    memPostAdr_.Append();
    for (TField *f : fieldsOf(memPostAdr_)) {
        // Columns are matched by name; a field that the table lacks is left as it is.
        const int c = q->columnIndex(f->FieldName());
        if (c >= 0)
            f->SetValue(q->field(c).value());
    }
    memPostAdr_.Post();
}

void TfmcErfAdresse::prefillPostAdr(TDataSet &ds)
{
    // everything of the address but the name lines
    for (TField *f : fieldsOf(ds)) {
        const QString n = f->FieldName().toUpper();
        // Skips NAME1 to NAME3, so the user enters the recipient anew, while ORT or STRASSE start
        // with the values of the address.
        if (n == QLatin1String("RECID") || n.contains(QLatin1String("NAME")))
            continue;
        if (TField *src = Table().FindField(n))
            f->SetValue(src->Value());
    }
    // Set after the loop, which may have copied an ID of its own; the postal address shares the
    // number of its address.
    ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(int(CurrentId()));
}

void TfmcErfAdresse::postPostAdr(TDataSet &ds)
{
    // As in Validate, blank text is turned into NULL first, so that spaces cannot satisfy a
    // required field in the loop after it.
    for (TField *f : fieldsOf(ds))
        if (f->IsStringField() && !f->IsNull() && f->AsString().trimmed().isEmpty())
            f->Clear();
    for (TField *f : fieldsOf(ds))
        if (f->Required && f->IsNull()) {
            f->FocusControl();
            throw EDatabaseError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(f->DisplayName()));
        }
    const int id = int(CurrentId());
    ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    hvs_FIBTools::TParamValues p{{QStringLiteral("ID"), id}, {QStringLiteral("JOB"), Job()}};
    QStringList cols, vals, sets;
    for (const QString &f : kPostFields) {
        // The column names come from the constant list, while the values are passed as parameters,
        // so no input becomes part of the statement's text.
        p[f] = ds.FieldByName(f)->Value();
        cols << f;
        vals << QLatin1Char(':') + f;
    }
    // Matching on ID keeps one postal address per address: the first save inserts the row and
    // later ones update it, without looking first whether it exists.
    hvs_FIBTools::ExecuteSQL(Tr(), QStringLiteral("update or insert into KV_POST_ADR (ID, %1, JOB) values (:ID, %2, :JOB) matching (ID)")
                                     .arg(cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", "))),
                             p);
}

void TfmcErfAdresse::clearPostAdr()
{
    if (!acPostAdr_leer_->isEnabled())
        return;
    // A row still being edited is cancelled first, so it cannot be posted later and bring the
    // deleted postal address back.
    if (memPostAdr_.Active() && IsEditState(memPostAdr_.State()))
        memPostAdr_.Cancel();
    hvs_FIBTools::DeleteByID(QStringLiteral("KV_POST_ADR"), CurrentId(), Tr());
    // Deleting by statement passes by the watched data set, so the change is marked by hand. The
    // delete stays within the transaction until the address is saved or cancelled.
    SetModified(true);
    SetLoading(true);
    const auto done = qScopeGuard([this] { SetLoading(false); });
    // Finds no row any more and leaves the set empty, which clears the lines on the page.
    loadPostAdr(int(CurrentId()));
}

// ---- lists for collective printing ---------------------------------------------------------------------

void TfmcErfAdresse::BuildListPage(QWidget *page, QTreeWidget *&view, QCheckBox *&all)
{
    page->layout()->addWidget(new QLabel(QStringLiteral("Listen für Sammeldruck"), page));
    view = new QTreeWidget(page);
    view->setHeaderLabels({QStringLiteral("Liste"), QStringLiteral("Bezeichnung")});
    view->setRootIsDecorated(false);
    page->layout()->addWidget(view);
    all = new QCheckBox(QStringLiteral("alle auswählen"), page);
    page->layout()->addWidget(all);
    // the box tells whether every list is ticked, however the ticks came
    auto follow = [view, all] {
        // An empty view leaves the box unticked, although no list is missing a tick.
        bool every = view->topLevelItemCount() > 0;
        for (int i = 0; every && i < view->topLevelItemCount(); ++i)
            every = view->topLevelItem(i)->checkState(0) == Qt::Checked;
        // setChecked does not emit clicked, so adjusting the box here does not run the handler
        // below that ticks all rows.
        all->setChecked(every);
    };
    connect(view->model(), &QAbstractItemModel::rowsInserted, all, follow);
    connect(view->model(), &QAbstractItemModel::rowsRemoved, all, follow);
    connect(view->model(), &QAbstractItemModel::modelReset, all, follow);
    connect(view, &QTreeWidget::itemChanged, this, [this, follow](QTreeWidgetItem *, int column) {
        if (column != 0)
            return;
        follow();
        // Ticks set by the user count as a change, ticks set by LoadListSelection do not.
        if (!Loading())
            SetModified(true);
    });
    connect(all, &QCheckBox::clicked, this, kvui::Slot([view](bool on) {
                // Each new tick runs follow through itemChanged. With three unticked rows the box
                // goes off again after the first and second and on after the third; the loop is
                // not disturbed, because it works with its own copy of on.
                for (int i = 0; i < view->topLevelItemCount(); ++i)
                    view->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            }));
}

void TfmcErfAdresse::LoadListSelection(QTreeWidget *view, int addressId, int listType)
{
    SetLoading(true);
    const auto done = qScopeGuard([this] { SetLoading(false); });
    const QList<int> stored = kvAdressen::Listen::Stored(Tr(), addressId);
    view->clear();
    // A list is offered if its Typ equals the list type or if the type's bit is set in AUSW_EBENE.
    // For type 2 the mask is 1 << 2 = 4: an AUSW_EBENE of 6 contains it, since 6 and 4 give 4,
    // while 3 does not, since 3 and 4 give 0.
    auto q = hvs_FIBTools::CreateQuery(Tr(), QStringLiteral("SELECT ID, NAME, TXT FROM KV_LISTE where (ART=2) and (SDruck=3) and "
                                                          "(Typ=:TYP or (BIN_AND(AUSW_EBENE,:AuswTyp)=:AuswTyp)) order by NAME"));
    const auto close = qScopeGuard([&] { q->close(); });
    hvs_FIBTools::BindParams(*q, {{QStringLiteral("TYP"), listType}, {QStringLiteral("AuswTyp"), 1 << listType}});
    q->execute();
    QList<QTreeWidgetItem *> items;
    while (q->next()) {
        auto *it = new QTreeWidgetItem({q->field(1).asString(), q->field(2).asString()});
        const int id = q->field(0).asInteger();
        // The id is kept in the item's data because the visible columns show only name and text;
        // SaveListSelection reads it back from the same role.
        it->setData(0, Qt::UserRole, id);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, stored.contains(id) ? Qt::Checked : Qt::Unchecked);
        items << it;
    }
    // The rows are added together with their ticks already set, so the box for all lists is worked
    // out from the finished selection.
    view->addTopLevelItems(items);
}

void TfmcErfAdresse::SaveListSelection(QTreeWidget *view, int addressId)
{
    // Only ids of ticked rows are collected. If nothing is ticked, Save is still called, with an
    // empty list.
    QList<int> checked;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->checkState(0) == Qt::Checked)
            checked << view->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    kvAdressen::Listen::Save(Tr(), addressId, checked, Job());
}
