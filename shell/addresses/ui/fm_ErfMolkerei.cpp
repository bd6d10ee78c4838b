/*
 * Runs the modal editor for a dairy: address, takeover kinds, settings, S-classes with their
 * parameters, warning and info letters, and print lists. A change of the header's ID field reaches
 * loadDairy, which stores the key in molkerei_ and has loadDetails refill the detail data sets for
 * it. Typed rows reach the database through the post handlers wired in buildDataSets, while
 * resets, pushes and deletions write directly, all in the one transaction Tr(). PostEdit and
 * CancelEdit, on top of the base class, post or drop what is still being edited. Loading() marks
 * refills so that handlers do not take them for user input, and updateButtons derives the enabled
 * state from the data sets after changes.
 */
#include "shell/addresses/ui/fm_ErfMolkerei.h"

#include "database/product/kvTools.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/kvSKlasseColumns.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/kvException.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/fb/kv_fb_error.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_pendingedits.h"
#include "shell/addresses/kvAdressen.h"
#include "shell/addresses/ui/fm_ErfAbmeldung.h"
#include "shell/addresses/ui/kvBriefSeite.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using kvui::TkvEditorKind;

namespace {

// One editor at a time per kind of window: a second call only beeps.
bool gOpen = false;

// The settings of the groups with a "Laborstandard" button.
const QHash<QString, QStringList> kGroups = {
    {QStringLiteral("GPKT"), {QStringLiteral("GPKT_STORNO"), QStringLiteral("GPKT_STORNO_GW")}},
    {QStringLiteral("FP"), {QStringLiteral("FP_STORNO"), QStringLiteral("FP_STORNO_INH"), QStringLiteral("FP_STORNO_KZ")}},
    {QStringLiteral("FW"), {QStringLiteral("GPKT_FW_GW")}},
    {QStringLiteral("LNR"), {QStringLiteral("TW_TYP_LNR")}},
    {QStringLiteral("WBRIEF"), {QStringLiteral("WBRIEF_VERSAND")}},
    {QStringLiteral("IBRIEF"), {QStringLiteral("IBRIEF_VERSAND")}},
};

constexpr auto subset = &kvui::FieldSubset;
// Selects the dairy editor's variant of the shared S-class columns. The grids, the field table and
// the required-field check all pass this one value, so they agree on the same columns.
constexpr auto kSKlasseGrid = kvSKlasseColumns::TGrid::Molkerei;

// A framed group with a column layout at the end of the parent's layout.
QGroupBox *addGroup(const QString &caption, QWidget *parent)
{
    auto *g = new QGroupBox(caption, parent);
    g->setLayout(new QVBoxLayout);
    parent->layout()->addWidget(g);
    return g;
}

} // namespace

// One table describes the fields of several data sets. ApplyToFields gets it whole even where a
// query returns only a few of the names, such as the five columns of memPUebern_Art, and the pages
// pick their part with subset(). Fields starting with M_ hold the dairy's own value; the
// laboratory's value has the same name without the prefix. Unticking M_TW_TYP_LNR stores 2, not 0
// as the other check boxes do.
const kvui::TkvFieldTable TfmErfMolkerei::DairyFields = [] {
    kvui::TkvFieldTable t = {
        // takeover kinds
        {.FieldName = "ART", .Caption = "Probenart", .Editor = TkvEditorKind::None, .Width = 90, .ReadOnly = true},
        {.FieldName = "AKTIV", .Caption = "Aktiv", .Editor = TkvEditorKind::None, .Width = 50, .CheckedValue = 1, .UncheckedValue = 0},
        {.FieldName = "SCANCODE", .Caption = "Scancode", .Editor = TkvEditorKind::None, .Width = 70, .ReadOnly = true},
        // cancellations, foreign water, supplier numbers
        {.FieldName = "M_GPKT_STORNO", .Caption = "Storno Aktiv", .Editor = TkvEditorKind::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
        {.FieldName = "M_GPKT_STORNO_GW", .Caption = "Storno, wenn Gefrierpunkt <", .Width = 70, .DisplayFormat = "0.000"},
        {.FieldName = "M_FP_STORNO", .Caption = "Probe wird storniert, wenn der Abstand", .Editor = TkvEditorKind::CheckBox,
         .CheckedValue = 1, .UncheckedValue = 0},
        {.FieldName = "M_FP_STORNO_INH", .Caption = "Inhaltsstoffe < (Tage)", .Editor = TkvEditorKind::Number, .Width = 50},
        {.FieldName = "M_FP_STORNO_KZ", .Caption = "Keimzahlen < (Tage)", .Editor = TkvEditorKind::Number, .Width = 50},
        {.FieldName = "M_GPKT_FW_GW", .Caption = "Basiswert Gefrierpunkt, ab dem Fremdwasser berechnet wird", .Width = 70,
         .DisplayFormat = "0.000"},
        {.FieldName = "M_TW_TYP_LNR", .Caption = "Molk-Nr.  vorangestellt (Lief-Nr. <=9999) ", .Editor = TkvEditorKind::CheckBox,
         .CheckedValue = 1, .UncheckedValue = 2},
        // options
        {.FieldName = "SKLASSE", .Caption = "Standard S-Klasse", .Editor = TkvEditorKind::None},
        {.FieldName = "MMENGE_VERBERGEN", .Caption = "M-Menge für Lieferanten verbergen", .Editor = TkvEditorKind::CheckBox,
         .CheckedValue = 1, .UncheckedValue = 0},
        {.FieldName = "BKLASSE_BESSERST_EWERTE", .Caption = "Besserstellung aufgrund der Einzelwerte",
         .Editor = TkvEditorKind::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
        {.FieldName = "NOTIF_MOLKEREI", .Caption = "Notifizierung erfolgt durch Molkerei", .Editor = TkvEditorKind::CheckBox,
         .CheckedValue = 1, .UncheckedValue = 0},
        {.FieldName = "STATISTIK_OHNE_BEWIMP", .Caption = "Statistik ohne importierte Bewertung", .Editor = TkvEditorKind::CheckBox,
         .CheckedValue = 1, .UncheckedValue = 0},
    };
    // the S-classes and their parameters
    for (const kvui::TkvFieldTable &part : {kvSKlasseColumns::Klassen(kSKlasseGrid), kvSKlasseColumns::Parameter(kSKlasseGrid)})
        t.insert(t.end(), part.begin(), part.end());
    // The S-class fields are appended by copying, so a caption changed in kvSKlasseColumns shows
    // up here without a second definition.
    return t;
}();

// Uses the application's shared database connection; the overload below takes any other.
bool TfmErfMolkerei::Execute(int id) { return Execute(dmDB->db, id); }

// Returns true only when the dialog was closed with OK. A refused second call returns false as
// well, so a caller cannot tell it from a cancel.
bool TfmErfMolkerei::Execute(kv::fb::Database &db, int id)
{
    if (gOpen) {
        QApplication::beep();
        return false;
    }
    gOpen = true;
    // The guard resets the flag on every way out, an exception from the dialog included; otherwise
    // the editor could not be opened again until the program restarts.
    const auto closed = qScopeGuard([] { gOpen = false; });
    return hvs_tools::ShowModalAndFree<TfmErfMolkerei>([&](TfmErfMolkerei &f) { f.SelectAddress(id); }, db) == mrOk;
}

QList<kvui::TkvColumn> TfmErfMolkerei::columns(const QStringList &names) const
{
    return kvui::GridColumns(subset(DairyFields, names));
}

// The order of the steps matters. The data sets are created before the pages whose editors bind to
// them, and the button links come last, because updateButtons touches buttons from nearly every
// page and would meet unset pointers earlier.
TfmErfMolkerei::TfmErfMolkerei(kv::fb::Database &db, QWidget *owner) : TfmcErfAdresse(db, owner)
{
    setWindowTitle(QStringLiteral("Stammdaten Molkerei"));
    setProperty("helpKeyword", QStringLiteral("stammdaten_molkerei"));
    buildHeader(db);
    buildDataSets(db);
    // ---- pages ----
    tsDatenuebernahme = AddPage(QStringLiteral("&Datenübernahme"), 1);
    tsEinstellung = AddPage(QStringLiteral("&Einstellung"), 2);
    tsSKlassen = AddPage(QStringLiteral("&S-Klassen"), 3);
    tsWarnbriefe = AddPage(QStringLiteral("&Warnbriefe"), 4);
    tsInfobriefe = AddPage(QStringLiteral("&Notif.-/Infobriefe"), 5);
    tsListen = AddPage(QStringLiteral("&Listen"), 6);
    // a dairy keeps no history: the page goes (a hidden tab at the end throws the bar's scrolling off)
    pcDetail()->removeTab(pcDetail()->indexOf(tsHistorie()));
    tsHistorie()->hide();

    buildTakeoverPage();
    buildOptionsPage(db);
    buildSKlassenPage(db);
    buildLetterPage(db, true);
    buildLetterPage(db, false);
    buildListsPage();
    // the parts by name, as the tests and walks find them
    const std::pair<QObject *, const char *> parts[] = {
        {lAnzLieferanten, "lAnzLieferanten"}, {btnNeu, "btnNeu"},     {btnLoeschen, "btnLoeschen"}, {grSklArt, "grSklArt"},
        {acSklArtNeu, "acSklArtNeu"},         {grWBrief, "grWBrief"}, {grIBrief, "grIBrief"},       {lvListen, "lvListen"},
        {cbAlleListen, "cbAlleListen"}};
    for (const auto &[part, name] : parts)
        part->setObjectName(QString::fromLatin1(name));
    // Leaving a page posts the row still being edited there, so it is written before the user
    // works elsewhere. Posting an S-class also posts its open parameter through AfterPost; the
    // second check catches a parameter whose class is not in edit state itself.
    connect(pcDetail(), &QTabWidget::currentChanged, this, kvui::Slot([this](int) {
                if (pcDetail()->currentWidget() != tsDatenuebernahme && memPUebern_Art.Active() && IsEditState(memPUebern_Art.State()))
                    memPUebern_Art.Post();
                if (pcDetail()->currentWidget() != tsSKlassen) {
                    if (qMolk_Skl.Active() && IsEditState(qMolk_Skl.State()))
                        qMolk_Skl.Post();
                    if (qMolk_SKL_ART.Active() && IsEditState(qMolk_SKL_ART.State()))
                        qMolk_SKL_ART.Post();
                }
            }));
    // where a page's work starts: the first Tab after the page was chosen goes there (the page
    // control decides, so that the arrow keys on the tabs go on through every page)
    for (const auto &[page, first] : {std::pair{tsDatenuebernahme, "edM_GPKT_STORNO"}, std::pair{tsEinstellung, "edSKLASSE"},
                                      std::pair{tsSKlassen, "grSkl"}})
        if (QWidget *w = page->findChild<QWidget *>(QLatin1String(first)))
            pcDetail()->SetFirstField(page, w);
    // Forwards three kinds of data source events to updateButtons, so buttons follow edit state,
    // field values and row changes without the pages having to call it.
    struct ButtonLink : TDataLink {
        TfmErfMolkerei *form;
        void EditingChanged() override { form->updateButtons(); }
        void RecordChanged(TField *) override { form->updateButtons(); }
        void DataSetChanged() override { form->updateButtons(); }
    };
    // The parameters' source srcMolk_SKL_ART is not in this list: no button state is read from
    // that data set. A new button that depends on a data set needs its source added here, and
    // cleared links in the destructor cover it.
    for (TDataSource *s : {&srcEinst, &srcMolkerei, &srcWBrief, &srcIBrief, &srcPUebern_Art, &srcMolk_Skl}) {
        auto link = std::make_unique<ButtonLink>();
        link->form = this;
        link->SetDataSource(s);
        buttonLinks_.push_back(std::move(link));
    }
    resize(760, 640);
    updateButtons();
}

// The group key is captured by value, since the button outlives the caller's string. It has to be
// a key of kGroups: an unknown one yields an empty list, so a click would copy nothing.
QPushButton *TfmErfMolkerei::laborstandardButton(const QString &group)
{
    auto *b = new QPushButton(QStringLiteral("Laborstandard"), this);
    b->setToolTip(QStringLiteral("Laborstandard setzen"));
    connect(b, &QPushButton::clicked, this, kvui::Slot([this, group] { SetLaborstandard(group); }));
    return b;
}

// Builds the search box for the dairy, the supplier count and the two record buttons. The search
// is limited to dairies and writes the chosen ID into memErf, and that field's change handler is
// what loads the rest of the form.
void TfmErfMolkerei::buildHeader(kv::fb::Database &db)
{
    sbErf.SetDatabase(&db, &Tr());
    sbErf.SetDataSet(&memErf());
    ThvsFIBSearchItem &erfItem = sbErf.AddItem(QStringLiteral("ID"), QStringLiteral("TkvsAdresse"));
    if (auto *a = dynamic_cast<TkvsAdresse *>(erfItem.Properties())) {
        a->SetUmfang(TKVAdresse::adMolkerei);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    edMolkerei = hvsFIBSearchBox_ui::CreateEdit(erfItem, &srcErf(), pnlHeader());
    SetSearchEdit(edMolkerei);
    auto *lMolkerei = new QLabel(QStringLiteral("Molkerei"), pnlHeader());
    lMolkerei->setBuddy(edMolkerei);
    lAnzLieferanten = new QLabel(pnlHeader());
    btnNeu = new QPushButton(QStringLiteral("Neu"), pnlHeader());
    btnNeu->setToolTip(QStringLiteral("neue Molkerei"));
    btnLoeschen = new QPushButton(QStringLiteral("Löschen"), pnlHeader());
    btnLoeschen->setToolTip(QStringLiteral("Molkerei löschen"));
    auto *hl = static_cast<QHBoxLayout *>(pnlHeader()->layout());
    hl->addWidget(lMolkerei);
    hl->addWidget(edMolkerei, 1);
    hl->addWidget(new QLabel(QStringLiteral("Anz. Lieferanten"), pnlHeader()));
    hl->addWidget(lAnzLieferanten);
    hl->addWidget(btnNeu);
    hl->addWidget(btnLoeschen);
    NewRecordButton(btnNeu, [this] { NeueMolkerei(); });
    connect(btnLoeschen, &QPushButton::clicked, this, kvui::Slot([this] { LoeschenMolkerei(); }));
    // An empty field counts as 0, meaning no dairy. Setting the same ID again does nothing, so
    // edits in progress survive; code that wants fresh data for an unchanged dairy has to call
    // loadDetails itself, as CancelEdit does.
    memErf().FieldByName(QStringLiteral("ID"))->OnChange = [this](TField &f) {
        const int id = f.IsNull() ? 0 : f.AsInteger();
        if (id != molkerei_)
            loadDairy(id);
    };
}

// Connects the data sets with the transaction and hangs the saving rules on their events. The
// detail queries share one pattern: a parameter named ID, filled by reopen, and an AfterOpen that
// prepares the fields again after each opening.
void TfmErfMolkerei::buildDataSets(kv::fb::Database &db)
{
    qMolkerei.SetDatabase(&db);
    qMolkerei.SetTransaction(&Tr());
    qMolkerei.SetTable(QStringLiteral("KV_MOLKEREI"));
    qMolkerei.SetPrimaryKey(QStringLiteral("ID"));
    qMolkerei.AddMasterField(QStringLiteral("ID"));
    // Opened here already because the next lines look up its fields, which FieldByName needs to
    // find. The dairy itself is chosen later, in loadDetails.
    qMolkerei.Open();
    kvui::ApplyToFields(DairyFields, qMolkerei);
    qMolkerei.FieldByName(QStringLiteral("NUMMER"))->SetDisplayLabel(QStringLiteral("Molkerei"));
    srcMolkerei.SetDataSet(&qMolkerei);
    WatchDataSet(srcMolkerei);

    struct DetailQuery {
        ThvsFIBQuery *q;
        TDataSource *src;
        QString sql;
    };
    for (const DetailQuery &s : {
             DetailQuery{&qMolk_Skl, &srcMolk_Skl, kvSKlasseColumns::SelectSQL(false)},
             DetailQuery{&qMolk_SKL_ART, &srcMolk_SKL_ART, kvSKlasseColumns::SelectSQL(true)},
             DetailQuery{&memPUebern_Art, &srcPUebern_Art, QStringLiteral("SELECT ID, PUEBERN, ART, AKTIV, SCANCODE FROM KVP_I_PUEBERN_ART(1, :ID)")},
             DetailQuery{&memEinst, &srcEinst, QStringLiteral("select * from KVP_I_LABOR_MOLK_EINST(1, :ID, null)")},
             DetailQuery{&memWBrief, &srcWBrief, QStringLiteral("select * from KVP_I_WBRIEF_EINST(1, :ID, null) order by ART")},
             DetailQuery{&memIBrief, &srcIBrief, QStringLiteral("select * from KVP_I_IBRIEF_EINST(1, :ID, null) order by ART")},
         }) {
        // The rows come from queries and stored procedures, yet they can be edited: the BeforePost
        // and AfterPost handlers below do the writing with their own statements.
        s.q->ReadOnly = false;
        s.q->SetDatabase(&db);
        s.q->SetTransaction(&Tr());
        s.q->SetSQL(s.sql);
        s.src->SetDataSet(s.q);
        WatchDataSet(*s.src);
        // This handler stays in force only for qMolk_Skl. The other five queries get their own
        // AfterOpen further down, which replaces this one, so those that need the table's captions
        // and formats call ApplyToFields again.
        s.q->AfterOpen = [this](TDataSet &ds) { kvui::ApplyToFields(DairyFields, ds); };
    }
    // detail rows put their master into edit state first: the S-class the dairy, a parameter its
    // S-class (whose after-post posts the parameter)
    qMolk_Skl.BeforeInsert = qMolk_Skl.BeforeEdit = [this](TDataSet &) {
        if (qMolkerei.Active() && !IsEditState(qMolkerei.State()))
            qMolkerei.Edit();
    };
    qMolk_SKL_ART.BeforeInsert = qMolk_SKL_ART.BeforeEdit = [this](TDataSet &) {
        // parameters belong to an S-class ("Neu" is offered only with one chosen)
        if (!qMolk_Skl.Active() || qMolk_Skl.IsEmpty())
            throw kv::EAbort();
        // a new S-class is stored before its first parameter, which needs its ID
        if (qMolk_Skl.State() == dsInsert) {
            kvui::CommitOpenEditors(this);
            // The row is posted while the parameter is still before its insert, so the class's
            // AfterPost finds no open parameter and posts nothing. The class is then back in
            // browse state, and the check below puts it into edit state again.
            qMolk_Skl.Post();
        }
        if (!IsEditState(qMolk_Skl.State()))
            qMolk_Skl.Edit();
    };
    kvui::DeclareDetail(this, qMolk_Skl, qMolkerei);
    kvui::DeclareDetail(this, qMolk_SKL_ART, qMolk_Skl);
    // another S-class shows other parameters: a parameter typed for this one is posted first
    qMolk_Skl.BeforeScroll = [this](TDataSet &) {
        // This must happen before the move: postParameter takes the class ID from the current row
        // of qMolk_Skl, so after scrolling the parameter would be stored under the wrong S-class.
        if (!Loading() && qMolk_SKL_ART.Active() && IsEditState(qMolk_SKL_ART.State()))
            qMolk_SKL_ART.Post();
    };
    qMolk_Skl.BeforePost = [this](TDataSet &ds) { postSKlasse(ds); };
    // Posting the S-class carries its open parameter along. By now the class is stored and has the
    // ID the parameter refers to, which is why this is done after the post and not before it.
    qMolk_Skl.AfterPost = [this](TDataSet &) {
        if (qMolk_SKL_ART.Active() && IsEditState(qMolk_SKL_ART.State())) {
            try {
                qMolk_SKL_ART.Post();
            } catch (...) {
                // The class itself is already written when its parameter is refused. Back in edit
                // state, its next post runs this handler again and so tries the corrected
                // parameter once more; the exception still goes on to the caller.
                qMolk_Skl.Edit();
                throw;
            }
        }
    };
    qMolk_Skl.BeforeDelete = [this](TDataSet &ds) { deleteSKlasse(ds); };
    // A deletion is carried out in the transaction at once and leaves no row in edit state, so the
    // form has to be told explicitly that there is something to save.
    qMolk_Skl.AfterDelete = qMolk_SKL_ART.AfterDelete = [this](TDataSet &) { SetModified(true); };
    // Shows the parameters of the class just reached; with no class left, ID 0 is asked for.
    // During loading nothing is done, since loadDetails opens the parameters itself once the
    // classes are there.
    qMolk_Skl.AfterScroll = [this](TDataSet &ds) {
        if (!Loading())
            reopen(qMolk_SKL_ART, ds.IsEmpty() ? QVariant(0) : ds.FieldByName(QStringLiteral("ID"))->Value());
    };
    qMolk_SKL_ART.BeforePost = [this](TDataSet &ds) { postParameter(ds); };
    qMolk_SKL_ART.BeforeDelete = [this](TDataSet &ds) {
        if (!HVS_Str::YesNoQuestion(QStringLiteral("Parameter für S-Klassen löschen?"), true))
            throw kv::EAbort();
        // A row without an ID was never stored, so there is nothing to delete in the table and
        // only the row in the grid disappears. Declining the question aborts the deletion before
        // this point.
        if (!ds.FieldByName(QStringLiteral("ID"))->IsNull())
            hvs_FIBTools::DeleteByID(kvSKlasseColumns::Table(true), ds.FieldByName(QStringLiteral("ID"))->AsInteger(), Tr());
    };
    qMolk_SKL_ART.AfterOpen = [this](TDataSet &ds) {
        kvui::ApplyToFields(DairyFields, ds);
        kvBriefSeite::SetupSKlasseFields(ds, &sbSklArt);
    };
    memPUebern_Art.AfterPost = [this](TDataSet &ds) {
        if (Loading())
            return;
        // The dairy's own setting for this kind is written as soon as the row is posted, not when
        // the dialog closes. The returned ID goes back into the row, where updateButtons reads it
        // to decide whether the kinds can be reset.
        const QVariant id = kvAdressen::Molkerei::UpdateTakeoverKind(Tr(), molkerei_, ds.FieldByName(QStringLiteral("ART"))->AsInteger(),
                                                                     ds.FieldByName(QStringLiteral("AKTIV"))->AsInteger(), Job());
        SetLoading(true);
        const auto done = qScopeGuard([this] { SetLoading(false); });
        // Writing the ID back needs a second edit and post of the same row, which fires this
        // handler again. The loading flag set above makes that inner call return at once; without
        // it the posts would repeat endlessly.
        ds.Edit();
        ds.FieldByName(QStringLiteral("ID"))->SetValue(id);
        ds.Post();
    };
    memEinst.AfterOpen = [this](TDataSet &ds) {
        kvui::ApplyToFields(DairyFields, ds);
        // Both freezing-point fields convert typed text through FreezingPointValue. Blank text,
        // also text of spaces only, clears the field to null instead of turning into a number, so
        // an emptied limit stays distinguishable from zero.
        for (const char *n : {"M_GPKT_STORNO_GW", "M_GPKT_FW_GW"})
            ds.FieldByName(QString::fromLatin1(n))->OnSetText = [](TField &f, const QString &text) {
                if (text.trimmed().isEmpty())
                    f.Clear();
                else
                    f.SetAsFloat(kvAdressen::Molkerei::FreezingPointValue(text));
            };
    };
    // The single row of memEinst carries both sets of values side by side. They are split into two
    // maps here, for example M_FP_STORNO into dairy and FP_STORNO into labor, and SaveSettings
    // gets both. An exception raised in this handler stops the post, so the typed values stay in
    // the row.
    memEinst.BeforePost = [this](TDataSet &ds) {
        if (Loading())
            return;
        QVariantMap dairy, labor;
        for (const char *c : kvAdressen::Molkerei::SettingColumns()) {
            const QString n = QString::fromLatin1(c);
            dairy[QStringLiteral("M_") + n] = ds.FieldByName(QStringLiteral("M_") + n)->Value();
            labor[n] = ds.FieldByName(n)->Value();
        }
        kvAdressen::Molkerei::SaveSettings(Tr(), molkerei_, Job(), dairy, labor);
    };
    // The check runs before the post so that a refused row stays open for correction; storing
    // follows in AfterPost through postLetter. Info letters have no such check.
    memWBrief.BeforePost = [this](TDataSet &ds) {
        if (!Loading())
            kvLetterColumns::CheckWarnRow(ds, this);
    };
    memWBrief.AfterPost = [this](TDataSet &ds) { postLetter(ds, true); };
    memPUebern_Art.AfterOpen = [](TDataSet &ds) {
        kvui::ApplyToFields(DairyFields, ds);
        kvBriefSeite::SetupTakeoverFields(ds);
    };
    for (bool warn : {true, false})
        (warn ? memWBrief : memIBrief).AfterOpen = [this, warn](TDataSet &ds) {
            kvBriefSeite::SetupLetterFields(ds, warn, kvLetterColumns::TGrid::Molkerei, warn ? &sbWBrief : &sbIBrief);
        };
    memIBrief.AfterPost = [this](TDataSet &ds) { postLetter(ds, false); };
}

// "Datenübernahme": the kinds taken over and the four groups of cancelling and numbering.
void TfmErfMolkerei::buildTakeoverPage()
{
    QGroupBox *g = addGroup(QStringLiteral(" Analysewerte "), tsDatenuebernahme);
    auto *grid = new kvui::TkvGrid(g);
    grid->SetDataSource(&srcPUebern_Art);
    QList<kvui::TkvColumn> cols = columns({QStringLiteral("ART"), QStringLiteral("AKTIV"), QStringLiteral("SCANCODE")});
    cols[0].Width = 180;
    // The field table gives AKTIV no editor of its own, so the check box and its values 1 and 0
    // are set on the grid column here.
    cols[1].CheckBox = true;
    cols[1].CheckedValue = 1;
    cols[1].UncheckedValue = 0;
    grid->SetColumns(cols);
    g->layout()->addWidget(grid);
    btnStdPUebern = new QPushButton(QStringLiteral("Laborstandard"), g);
    g->layout()->addWidget(btnStdPUebern);
    connect(btnStdPUebern, &QPushButton::clicked, this, kvui::Slot([this] { ResetTakeoverKinds(); }));
    struct Group {
        QString caption;
        QStringList names;
        QPushButton **button;
        QString key;
    };
    // Each entry ties the fields of a box to the member that receives its button and to the key in
    // kGroups. The fields named here and those listed there under the key must match apart from
    // the M_ prefix, or the button would reset other values than the box shows.
    const Group groups[] = {
        {QStringLiteral(" Storno Gefrierpunkt "), {"M_GPKT_STORNO", "M_GPKT_STORNO_GW"}, &btnStdGpkt, QStringLiteral("GPKT")},
        {QStringLiteral(" Storno Folgeprobe "), {"M_FP_STORNO", "M_FP_STORNO_INH", "M_FP_STORNO_KZ"}, &btnStdFP, QStringLiteral("FP")},
        {QStringLiteral(" Fremdwasser "), {"M_GPKT_FW_GW"}, &btnStdFW, QStringLiteral("FW")},
        {QStringLiteral(" Lieferanten-Nr. bilden "), {"M_TW_TYP_LNR"}, &btnStdLNr, QStringLiteral("LNR")},
    };
    // two by two: side by side the four boxes made the editor wider than a laptop's screen
    auto *row = new QGridLayout;
    int at = 0;
    for (const Group &grp : groups) {
        auto *box = new QGroupBox(grp.caption, tsDatenuebernahme);
        auto *bl = new QVBoxLayout(box);
        kvui::TkvEditorRows rows = kvui::BuildEditorRows(subset(DairyFields, grp.names), &srcEinst, box);
        bl->addLayout(rows.Layout);
        // the long caption beside it must not squeeze the freezing point to its last digits
        if (QWidget *e = rows.Editor(QStringLiteral("M_GPKT_FW_GW")))
            e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-0,000")) + 16);
        *grp.button = laborstandardButton(grp.key);
        bl->addWidget(*grp.button);
        // Fills the grid row by row from the running count: 0 and 1 give the two cells of the
        // first row, 2 gives row 1, column 0, and 3 gives row 1, column 1.
        row->addWidget(box, at / 2, at % 2);
        ++at;
    }
    static_cast<QVBoxLayout *>(tsDatenuebernahme->layout())->addLayout(row);
}

// "Einstellung": the standard S-class, the ADIS output and the options of the dairy.
void TfmErfMolkerei::buildOptionsPage(kv::fb::Database &db)
{
    auto *sk = new QFormLayout;
    sbMolkerei.SetDatabase(&db, &Tr());
    sbMolkerei.SetDataSet(&qMolkerei);
    // The choice offers S-classes of the current dairy; loadDairy passes the dairy to this search
    // item whenever another one is loaded.
    ThvsFIBSearchItem &skl = sbMolkerei.AddItem(QStringLiteral("SKLASSE"), QStringLiteral("TkvsMolkSKlasse"));
    QWidget *edSklasse = hvsFIBSearchBox_ui::CreateEdit(skl, &srcMolkerei, tsEinstellung);
    // The constructor looks this editor up by exactly this name to make it the page's first field.
    // If the names differ, the lookup finds nothing and the page silently has no first field.
    edSklasse->setObjectName(QStringLiteral("edSKLASSE"));
    sk->addRow(QStringLiteral("Standard S-Klasse"), edSklasse);
    static_cast<QVBoxLayout *>(tsEinstellung->layout())->addLayout(sk);
    QGroupBox *adis = addGroup(QStringLiteral(" ADIS-Ausgabe "), tsEinstellung);
    auto *b1 = new QCheckBox(QStringLiteral("nur endgültige Bewertungen"), adis);
    auto *b2 = new QCheckBox(QStringLiteral("mit Lieferantenadressen"), adis);
    adis->layout()->addWidget(b1);
    adis->layout()->addWidget(b2);
    // Both check boxes work on the one column ADIS_AUSG_BEW, so neither can be bound like an
    // ordinary field. BindBit is handed bitReloads_, whose entries updateButtons runs at its end
    // to bring such boxes in line with the current value.
    kvBriefSeite::BindBit(b1, qMolkerei, QStringLiteral("ADIS_AUSG_BEW"), 1, bitReloads_);
    kvBriefSeite::BindBit(b2, qMolkerei, QStringLiteral("ADIS_AUSG_BEW"), 2, bitReloads_);
    kvui::TkvEditorRows rows = kvui::BuildEditorRows(
        subset(DairyFields, {"MMENGE_VERBERGEN", "BKLASSE_BESSERST_EWERTE", "NOTIF_MOLKEREI", "STATISTIK_OHNE_BEWIMP"}),
        &srcMolkerei, tsEinstellung);
    static_cast<QVBoxLayout *>(tsEinstellung->layout())->addLayout(rows.Layout);
    static_cast<QVBoxLayout *>(tsEinstellung->layout())->addStretch();
}

// "S-Klassen": the classes and the parameters of the chosen one.
void TfmErfMolkerei::buildSKlassenPage(kv::fb::Database &db)
{
    // Builds a toolbar and grid for either level. The actions only call Append, Post and Delete;
    // the questions, the storing and the link between class and parameter sit in the data set
    // events, so they apply equally to changes that do not come from these buttons.
    auto makeGrid = [this](QWidget *parent, TDataSource *src, ThvsFIBQuery *q, const kvui::TkvFieldTable &cols) -> std::pair<kvui::TkvGrid *, QAction *> {
        auto *bar = new QToolBar(parent);
        QAction *neu = bar->addAction(QStringLiteral("Neu"));
        QAction *save = bar->addAction(QStringLiteral("Speichern"));
        QAction *del = bar->addAction(QStringLiteral("Löschen"));
        auto *grid = new kvui::TkvGrid(parent);
        grid->SetDataSource(src);
        grid->SetColumns(kvui::GridColumns(cols));
        parent->layout()->addWidget(bar);
        parent->layout()->addWidget(grid);
        // Without a loaded dairy a new row would have no owner, so the action does nothing. For a
        // parameter, Append first runs the BeforeInsert handler, which stores a new S-class or
        // aborts when there is none.
        connect(neu, &QAction::triggered, this, kvui::Slot([this, q, grid] {
                    if (molkerei_ > 0 && q->Active()) {
                        q->Append();
                        grid->setFocus();
                    }
                }));
        connect(save, &QAction::triggered, this, kvui::Slot([q] {
                    if (q->Active() && IsEditState(q->State()))
                        q->Post();
                }));
        connect(del, &QAction::triggered, this, kvui::Slot([q] {
                    if (q->Active() && !q->IsEmpty())
                        q->Delete();
                }));
        return {grid, neu};
    };
    makeGrid(tsSKlassen, &srcMolk_Skl, &qMolk_Skl, kvSKlasseColumns::Klassen(kSKlasseGrid)).first->setObjectName(QStringLiteral("grSkl"));
    QGroupBox *g = addGroup(QStringLiteral(" Parameter S-Klasse "), tsSKlassen);
    const kvui::TkvFieldTable parameter = kvSKlasseColumns::Parameter(kSKlasseGrid);
    std::tie(grSklArt, acSklArtNeu) = makeGrid(g, &srcMolk_SKL_ART, &qMolk_SKL_ART, parameter);
    kvBriefSeite::AddSKlasseChoices(sbSklArt, parameter, db, Tr(), grSklArt);
}

// "Warnbriefe" or "Notif.-/Infobriefe": the letters per kind and their dispatch.
void TfmErfMolkerei::buildLetterPage(kv::fb::Database &db, bool warn)
{
    // One routine serves both letter pages, and warn picks the matching source, texts, buttons and
    // group key throughout. The letters themselves come from memWBrief or memIBrief, while the
    // dispatch kind is a setting in memEinst and is therefore saved along with the other settings.
    QWidget *p = warn ? tsWarnbriefe : tsInfobriefe;
    const kvBriefSeite::TPage page =
        kvBriefSeite::Build(p, warn ? &srcWBrief : &srcIBrief, warn, kvBriefSeite::TEditor::Molkerei, memEinst,
                            warn ? QStringLiteral("M_WBRIEF_VERSAND") : QStringLiteral("M_IBRIEF_VERSAND"), bitReloads_);
    TkvSearchBox &choices = warn ? sbWBrief : sbIBrief;
    kvBriefSeite::AddLetterChoices(choices, warn, kvBriefSeite::TEditor::Molkerei, db, Tr(), page.Grid);
    const QString group = warn ? QStringLiteral("WBRIEF") : QStringLiteral("IBRIEF");
    connect(page.Standard, &QPushButton::clicked, this, kvui::Slot([this, warn] { ResetLetters(warn); }));
    connect(page.Push, &QPushButton::clicked, this, kvui::Slot([this, warn] { PushLetters(warn); }));
    connect(page.VersandStandard, &QPushButton::clicked, this, kvui::Slot([this, group] { SetLaborstandard(group); }));
    connect(page.VersandPush, &QPushButton::clicked, this, kvui::Slot([this, warn] { PushDispatch(warn); }));
    (warn ? grWBrief : grIBrief) = page.Grid;
    (warn ? btnWBriefEdit : btnIBriefEdit) = page.Bearbeiten;
    (warn ? btnStdWBrief : btnStdIBrief) = page.Standard;
    (warn ? btnPushWBrief : btnPushIBrief) = page.Push;
    (warn ? btnStdWVersand : btnStdIVersand) = page.VersandStandard;
    (warn ? btnPushWVersand : btnPushIVersand) = page.VersandPush;
}

// "Listen": the lists for collective printing.
void TfmErfMolkerei::buildListsPage() { BuildListPage(tsListen, lvListen, cbAlleListen); }

TfmErfMolkerei::~TfmErfMolkerei()
{
    // The links go first: detaching the sources below changes their data sets, and a link still
    // alive would call updateButtons on a form that is being taken down.
    buttonLinks_.clear();
    for (TDataSource *s : {&srcMolkerei, &srcMolk_Skl, &srcMolk_SKL_ART, &srcPUebern_Art, &srcEinst, &srcWBrief, &srcIBrief})
        s->SetDataSet(nullptr);
}

// Opens a detail query for another key. The ID is that of the dairy, except for qMolk_SKL_ART,
// where it is the ID of the S-class.
void TfmErfMolkerei::reopen(ThvsFIBQuery &q, const QVariant &id)
{
    q.Close();
    q.Params().ParamByName(QStringLiteral("ID")).Value = id;
    q.Open();
}

// Switches the whole form to another dairy; 0 or a negative ID means none and empties it. The key
// is stored before anything else because the loading steps and handlers read molkerei_ rather than
// receiving it.
void TfmErfMolkerei::loadDairy(int id)
{
    molkerei_ = id > 0 ? id : 0;
    anzLieferanten_ = molkerei_ > 0 ? kvAdressen::Molkerei::ActiveSuppliers(Tr(), molkerei_) : 0;
    lAnzLieferanten->setText(QString::number(anzLieferanten_));
    sbMolkerei.SetMolkerei(molkerei_);
    if (auto *s = dynamic_cast<TkvsMolkSKlasse *>(sbMolkerei.ItemOf(QStringLiteral("SKLASSE"))->Properties()))
        s->SetMolkerei(molkerei_);
    if (molkerei_ == 0) {
        ClearAddress();
        updateButtons();
        return;
    }
    LoadAddress(molkerei_);
    loadDetails();
}

// Refills all detail data sets for molkerei_ and discards a dairy row still being edited. The
// loading flag is held throughout and released by the guard even when a query fails, so that the
// handlers do not write or ask anything while rows arrive.
void TfmErfMolkerei::loadDetails()
{
    SetLoading(true);
    const auto done = qScopeGuard([this] { SetLoading(false); });
    if (IsEditState(qMolkerei.State()))
        qMolkerei.Cancel();
    qMolkerei.Close();
    qMolkerei.Open();
    // The dairy is selected by appending a row and giving it the key, not through a query
    // parameter like the details below.
    qMolkerei.Append();
    qMolkerei.FieldByName(QStringLiteral("ID"))->SetAsInteger(molkerei_);
    reopen(qMolk_Skl, molkerei_);
    // Opened explicitly because the AfterScroll handler of the classes is silent during loading.
    // It has to follow the classes, whose current row supplies the ID; a dairy without classes
    // asks for 0.
    reopen(qMolk_SKL_ART, qMolk_Skl.IsEmpty() ? QVariant(0) : qMolk_Skl.FieldByName(QStringLiteral("ID"))->Value());
    reopen(memPUebern_Art, molkerei_);
    memPUebern_Art.First();
    reopen(memEinst, molkerei_);
    reopen(memWBrief, molkerei_);
    reopen(memIBrief, molkerei_);
    LoadListSelection(lvListen, molkerei_, 2);
    updateButtons();
}

// Leaves the detail queries closed, not merely empty. That is why code such as updateButtons,
// PostEdit and the page change asks Active() before it touches one of them. qMolkerei is the
// exception and is opened again without a dairy.
void TfmErfMolkerei::ClearAddress()
{
    SetLoading(true);
    const auto done = qScopeGuard([this] { SetLoading(false); });
    TfmcErfAdresse::ClearAddress();
    if (IsEditState(qMolkerei.State()))
        qMolkerei.Cancel();
    qMolkerei.Close();
    qMolkerei.Open();
    for (ThvsFIBQuery *q : {&qMolk_Skl, &qMolk_SKL_ART, &memPUebern_Art, &memEinst, &memWBrief, &memIBrief})
        q->Close();
    lvListen->clear();
    molkerei_ = 0;
}

// Works out every button from the present state, without remembering anything, so it may be called
// at any time and any number of times once the pages are built.
void TfmErfMolkerei::updateButtons()
{
    const bool chosen = molkerei_ > 0;
    // A new dairy can be started only when no changes are waiting to be saved or cancelled.
    btnNeu->setEnabled(!Modified());
    // parameters belong to an S-class
    acSklArtNeu->setEnabled(chosen && qMolk_Skl.Active() && qMolk_Skl.DisplayCount() > 0);
    btnLoeschen->setEnabled(chosen);
    cbAlleListen->setEnabled(chosen);
    btnStdGpkt->setEnabled(chosen && DiffersFromStandard(QStringLiteral("GPKT")));
    btnStdFP->setEnabled(DiffersFromStandard(QStringLiteral("FP")));
    btnStdFW->setEnabled(DiffersFromStandard(QStringLiteral("FW")));
    btnStdLNr->setEnabled(DiffersFromStandard(QStringLiteral("LNR")));
    btnStdWVersand->setEnabled(DiffersFromStandard(QStringLiteral("WBRIEF")));
    btnStdIVersand->setEnabled(DiffersFromStandard(QStringLiteral("IBRIEF")));
    // Looks at the current row only: an ID is present there once a setting of the dairy's own has
    // been stored.
    btnStdPUebern->setEnabled(memPUebern_Art.Active() && !memPUebern_Art.IsEmpty() &&
                              !memPUebern_Art.FieldByName(QStringLiteral("ID"))->IsNull());
    const bool w = memWBrief.Active() && !memWBrief.IsEmpty();
    const bool i = memIBrief.Active() && !memIBrief.IsEmpty();
    btnStdWBrief->setEnabled(w);
    btnPushWBrief->setEnabled(w);
    btnStdIBrief->setEnabled(i);
    btnPushIBrief->setEnabled(i);
    btnPushWVersand->setEnabled(chosen);
    btnWBriefEdit->setEnabled(!kvLetterColumns::LinkText(memWBrief).isEmpty());
    btnIBriefEdit->setEnabled(!kvLetterColumns::LinkText(memIBrief).isEmpty());
    btnPushIVersand->setEnabled(chosen);
    // the freezing-point limit only with its cancellation, the day counts only with theirs
    if (memEinst.Active() && !memEinst.IsEmpty()) {
        // Only the value 1 counts as switched on. With M_GPKT_STORNO at 0 and M_FP_STORNO at 1,
        // for example, the freezing-point limit is greyed out with its label while the two day
        // counts can be typed.
        const bool gpkt = memEinst.FieldByName(QStringLiteral("M_GPKT_STORNO"))->AsInteger() == 1;
        const bool fp = memEinst.FieldByName(QStringLiteral("M_FP_STORNO"))->AsInteger() == 1;
        for (QWidget *w : tsDatenuebernahme->findChildren<QWidget *>()) {
            // The editors are found by the field they are bound to, so no pointers to them are
            // kept; labels and group boxes fail the cast and are passed over.
            const auto *aware = dynamic_cast<kvui::TkvDataAware *>(w);
            if (!aware)
                continue;
            const QString f = aware->DataField();
            if (f == QLatin1String("M_GPKT_STORNO_GW"))
                hvs_tools::EnableWithLabel(w, gpkt);
            else if (f == QLatin1String("M_FP_STORNO_INH") || f == QLatin1String("M_FP_STORNO_KZ"))
                hvs_tools::EnableWithLabel(w, fp);
        }
    }
    for (const auto &reload : bitReloads_)
        reload();
}

// Compares each setting of the group with its laboratory counterpart; one difference is enough.
// For FP these are three pairs, beginning with M_FP_STORNO against FP_STORNO. Without a settings
// row the answer is false, which also keeps the buttons off when no dairy is loaded.
bool TfmErfMolkerei::DiffersFromStandard(const QString &group) const
{
    if (!memEinst.Active() || memEinst.IsEmpty())
        return false;
    for (const QString &n : kGroups.value(group))
        if (!kvAdressen::SameValue(memEinst.FieldByName(QStringLiteral("M_") + n)->Value(), memEinst.FieldByName(n)->Value()))
            return true;
    return false;
}

// Copies the laboratory's values into the dairy's fields of the group. Nothing is written yet: the
// row stays in edit state and is saved by its BeforePost, so this can still be cancelled like
// typed input.
void TfmErfMolkerei::SetLaborstandard(const QString &group)
{
    if (!memEinst.Active() || memEinst.IsEmpty())
        return;
    if (!IsEditState(memEinst.State()))
        memEinst.Edit();
    for (const QString &n : kGroups.value(group))
        memEinst.FieldByName(QStringLiteral("M_") + n)->SetValue(memEinst.FieldByName(n)->Value());
    updateButtons();
}

void TfmErfMolkerei::NeueMolkerei()
{
    NewRecordByNumber(0, [this](int number, bool &created) { return kvAdressen::Molkerei::FindAppend(Tr(), number, Job(), created); });
}

// Deletes the dairy after asking. Active suppliers are counted anew instead of taking the number
// shown in the header, which dates from loading. Without any, a plain question is enough and today
// is the date; otherwise the date comes from the sign-off dialog, and an invalid one means it was
// cancelled.
void TfmErfMolkerei::LoeschenMolkerei()
{
    if (!TakeTypedSearch())
        return;
    if (molkerei_ <= 0)
        return;
    QDate date;
    if (kvAdressen::Molkerei::ActiveSuppliers(Tr(), molkerei_) == 0) {
        if (!HVS_Str::YesNoQuestion(QStringLiteral("Molkerei wirklich löschen?"), true))
            return;
        date = QDate::currentDate();
    } else {
        const QDate anmeldung = qMolkerei.FieldByName(QStringLiteral("ANMELDUNG"))->AsDate();
        date = fm_ErfAbmeldung::Execute(0, anmeldung);
        if (!date.isValid())
            return;
    }
    // Drops an open edit first, so that no pending change to the dairy is posted after its
    // deletion.
    if (IsEditState(qMolkerei.State()))
        qMolkerei.Cancel();
    kvAdressen::Molkerei::Delete(Tr(), molkerei_, Job(), date);
    // The deletion is committed at once and cannot be taken back with the dialog's cancel. The
    // form is then marked unmodified and emptied, ready for the next search.
    Tr().commit();
    SetModified(false);
    SelectAddress(0);
    ClearAddress();
    edMolkerei->setFocus();
    updateButtons();
}

// Removes the dairy's entry in KV_PUEBERN and reads the kinds again. A result of 0 means there is
// no such entry, and then only the reading takes place. The change stays in the open transaction
// until the form is saved.
void TfmErfMolkerei::ResetTakeoverKinds()
{
    if (!HVS_Str::YesNoQuestion(QStringLiteral("Alle Probenarten für Datenübernahme wirklich auf Laborstandard zurücksetzen?"), true))
        return;
    const int head = hvs_FIBTools::QueryInteger(Tr(), QStringLiteral("select ID from KV_PUEBERN where ADRESSE=:A"), 0,
                                                {{QStringLiteral("A"), molkerei_}});
    if (head != 0)
        hvs_FIBTools::DeleteByID(QStringLiteral("KV_PUEBERN"), head, Tr());
    SetLoading(true);
    {
        const auto done = qScopeGuard([this] { SetLoading(false); });
        reopen(memPUebern_Art, molkerei_);
    }
    SetModified(true);
    updateButtons();
}

// Deletes the dairy's own letter rows directly in the transaction and reopens the list, which then
// shows what the query returns without them. Unlike SetLaborstandard this leaves no row in edit
// state, hence the explicit SetModified.
void TfmErfMolkerei::ResetLetters(bool warnLetters)
{
    if (!HVS_Str::YesNoQuestion(warnLetters ? QStringLiteral("Alle Warnbriefe auf Laborstandard zurücksetzen?")
                                            : QStringLiteral("Alle Infobriefe auf Laborstandard zurücksetzen?"),
                                true))
        return;
    hvs_FIBTools::ExecuteSQL(Tr(), QStringLiteral("delete from %1 where MOLKEREI=:M")
                                     .arg(warnLetters ? QStringLiteral("KV_MOLK_WBRIEFE") : QStringLiteral("KV_MOLK_IBRIEFE")),
                             {{QStringLiteral("M"), molkerei_}});
    SetLoading(true);
    {
        const auto done = qScopeGuard([this] { SetLoading(false); });
        reopen(warnLetters ? memWBrief : memIBrief, molkerei_);
    }
    SetModified(true);
}

// Works in the database only. The lists on this form are not reopened, and SetModified is what
// makes the form treat the change as unsaved.
void TfmErfMolkerei::PushLetters(bool warnLetters)
{
    if (!HVS_Str::YesNoQuestion(warnLetters ? QStringLiteral("Alle Warnbriefe auf Molkereistandard zurücksetzen?")
                                            : QStringLiteral("Alle Infobriefe auf Molkereistandard zurücksetzen?"),
                                true))
        return;
    kvAdressen::Molkerei::PushLetters(Tr(), molkerei_, warnLetters);
    SetModified(true);
}

void TfmErfMolkerei::PushDispatch(bool warnLetters)
{
    if (!HVS_Str::YesNoQuestion(warnLetters ? QStringLiteral("Versandart Warnbriefe auf Molkereistandard zurücksetzen?")
                                            : QStringLiteral("Versandart Infobriefe auf Molkereistandard zurücksetzen?"),
                                true))
        return;
    kvAdressen::Molkerei::PushDispatch(Tr(), molkerei_, warnLetters);
    SetModified(true);
}

// Stores an S-class from its BeforePost. The owner and the Job() value are set here rather than by
// the user, so a row always belongs to the dairy loaded at that moment.
void TfmErfMolkerei::postSKlasse(TDataSet &ds)
{
    kvui::CheckRequired(kvSKlasseColumns::Klassen(kSKlasseGrid), ds);
    ds.FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(molkerei_);
    ds.FieldByName(QStringLiteral("JOB"))->SetAsInteger(Job());
    try {
        kvSKlasseColumns::Store(Tr(), ds, false);
    } catch (const kv::fb::Error &e) {
        // Only a duplicate is turned into a readable message; any other database error goes on
        // unchanged. The abort afterwards stops the post, so the row stays open and the user can
        // choose another class.
        if (!kv::fb::isUniqueViolation(e))
            throw;
        HVS_Str::ShowError(QStringLiteral("S-Klasse für Molkerei schon vorhanden!"));
        throw kv::EAbort();
    }
}

// Runs before the row is removed, and declining the question aborts the deletion. A class that was
// never stored has no ID and needs no work in the database.
void TfmErfMolkerei::deleteSKlasse(TDataSet &ds)
{
    if (!HVS_Str::YesNoQuestion(QStringLiteral("S-Klasse löschen?"), true))
        throw kv::EAbort();
    TField *id = ds.FieldByName(QStringLiteral("ID"));
    if (id->IsNull())
        return;
    // the dairy's standard S-class goes with it
    TField *std = qMolkerei.FieldByName(QStringLiteral("SKLASSE"));
    // The reference is cleared and posted before the class is deleted, so the dairy never points
    // to a class that no longer exists. The dairy may not be in edit state at this point, so that
    // is checked first.
    if (!std->IsNull() && std->AsInteger() == id->AsInteger()) {
        if (!IsEditState(qMolkerei.State()))
            qMolkerei.Edit();
        std->Clear();
        qMolkerei.Post();
    }
    hvs_FIBTools::DeleteByID(kvSKlasseColumns::Table(false), id->AsInteger(), Tr());
}

// Checks and stores a parameter of the current S-class. The sample kind is tested first because
// the scaling below depends on it.
void TfmErfMolkerei::postParameter(TDataSet &ds)
{
    if (ds.FieldByName(QStringLiteral("ART"))->IsNull())
        throw EDatabaseError(QStringLiteral("Feld 'Probenart' muss einen Wert haben"));
    // 6 is still accepted, 7 is refused. The exception leaves the row in edit state with the
    // values typed.
    if (ds.FieldByName(QStringLiteral("MMW_ANZ_MON"))->AsInteger() > 6)
        throw EkvExceptionEingabe(this, QStringLiteral("Anz. Monate: höchstens 6"));
    // values typed before their kind was chosen take the freezing point's rule now
    if (ds.FieldByName(QStringLiteral("ART"))->AsInteger() == 8)
        for (const char *f : {"AMW_VWERT", "MMW_VWERT", "AEW_VWERT", "VEW_VWERT"})
            kvTools::ScaleFloatField(*ds.FieldByName(QString::fromLatin1(f)), 3, true);
    // Relies on the class being stored already, which the BeforeInsert handler of the parameters
    // sees to; otherwise there would be no ID to refer to.
    ds.FieldByName(QStringLiteral("MOLK_SKL"))->SetValue(qMolk_Skl.FieldByName(QStringLiteral("ID"))->Value());
    ds.FieldByName(QStringLiteral("JOB"))->SetAsInteger(Job());
    try {
        kvSKlasseColumns::Store(Tr(), ds, true);
    } catch (const kv::fb::Error &e) {
        if (!kv::fb::isUniqueViolation(e))
            throw;
        HVS_Str::ShowError(QStringLiteral("Probenart für S-Klasse schon vorhanden!"));
        throw kv::EAbort();
    }
}

// Stores one posted letter row, identified by the dairy and the row's ART. Both kinds of letter
// take the same path and differ in the procedure named here. Posts made while loading are skipped,
// since they do not come from the user.
void TfmErfMolkerei::postLetter(TDataSet &ds, bool warnLetters)
{
    if (Loading())
        return;
    kvBriefSeite::StoreLetter(Tr(), ds, warnLetters, kvLetterColumns::TGrid::Molkerei,
                              warnLetters ? QStringLiteral("KVP_UPD_WBRIEF_EINST") : QStringLiteral("KVP_UPD_IBRIEF_EINST"),
                              QStringLiteral("1, :M, :A"),
                              {{QStringLiteral("M"), molkerei_}, {QStringLiteral("A"), ds.FieldByName(QStringLiteral("ART"))->Value()},
                               {QStringLiteral("J"), Job()}});
}

void TfmErfMolkerei::Validate()
{
    // the address row belongs to the dairy chosen in the header
    // (set only when it differs: a new key reads the stored row into the buffer)
    TField *id = Table().FieldByName(QStringLiteral("ID"));
    if (molkerei_ > 0 && (id->IsNull() || id->AsInteger() != molkerei_))
        id->SetAsInteger(molkerei_);
    TfmcErfAdresse::Validate();
}

// Posts the form's own data before the base class does its part. The dairy goes first, with the
// Job() value set, then the details, whose handlers do the actual storing.
void TfmErfMolkerei::PostEdit()
{
    if (qMolkerei.Active() && IsEditState(qMolkerei.State()) && molkerei_ > 0) {
        qMolkerei.FieldByName(QStringLiteral("JOB"))->SetAsInteger(Job());
        qMolkerei.Post();
    }
    // The classes stand before their parameters on purpose: posting a class already posts its open
    // parameter. The state is tested anew for each query, so that parameter is not posted a second
    // time.
    for (ThvsFIBQuery *q : {&qMolk_Skl, &qMolk_SKL_ART, &memPUebern_Art, &memEinst, &memWBrief, &memIBrief})
        if (q->Active() && IsEditState(q->State()))
            q->Post();
    if (molkerei_ > 0)
        SaveListSelection(lvListen, molkerei_);
    TfmcErfAdresse::PostEdit();
    updateButtons();
}

// The ID is noted before the base class runs, because its cancelling may switch to another dairy
// or to none. If the same existing dairy is still loaded, the ID's change handler had no reason to
// reload, so loadDetails is called here to replace the discarded edits with the stored rows.
void TfmErfMolkerei::CancelEdit()
{
    if (IsEditState(qMolkerei.State()))
        qMolkerei.Cancel();
    const int id = molkerei_;
    TfmcErfAdresse::CancelEdit();
    if (!NewRecordFlag() && id > 0 && molkerei_ == id)
        loadDetails();
    updateButtons();
}
