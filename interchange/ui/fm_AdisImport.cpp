/*
 * Wizard window that loads an ADIS file, lets the user choose what to take over and runs the
 * import through Import, a TdmAdisImport that holds the parsed data. The in-memory tables
 * memSetup, memLief_Neu and memImp feed the editors and grids; supplier ticks go back to Import
 * when page 2 is left, review actions as soon as they change. Control runs through LeaveAuswahl,
 * LeaveDateiInfo, an optional review page and TakeOver, which starts when the last page is shown.
 * A page is kept by throwing an input exception from its leave handler. LeaveDateiInfo sets
 * review_, which picks the take-over call at the end.
 */
#include "interchange/ui/fm_AdisImport.h"

#include "database/data/hvs_FIBTools.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvException.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "interchange/kvAdis.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The index is the action code used by Import and by the AKTION field: 1 and 2 fit new results, 3
// and 4 existing ones, 0 means no action. The combo boxes of the review page derive codes from
// their positions, so reordering this list changes what gets imported. The texts hold umlauts,
// hence the fromUtf8 at each use.
const char *const kImportAktionen[] = {"", "ignorieren", "hinzufügen", "behalten", "löschen"};

// Reverse lookup of the action text. An empty or unknown text gives 0; "löschen" gives 4.
int importAktionOf(const QString &name)
{
    // Starts at 1 because entry 0 is the empty text, which the final return covers.
    for (int i = 1; i < 5; ++i)
        if (name == QString::fromUtf8(kImportAktionen[i]))
            return i;
    return 0;
}

// Names picked out of the shared Fields table for the one-record setup table. The same list drives
// its fields, the editors of page 2 and the required check, so a name added here turns up in all
// three.
const QStringList kImportSetupFields = {"MOLKEREI", "AnzLieferanten", "entBetriebsanschrift", "entBewertung", "entUErg",
                                        "VPDatum",  "BPDatum",        "VBewMon",              "BBewMon"};
const QStringList kImportLiefFields = {"AKTIV", "NUMMER"};

// Field names of the review table: the fixed ones, then one per entry of ArtItems(). Fields
// appends its value columns from the same source, so a new kind of value reaches table and grid
// without a change here.
QStringList importReviewFields()
{
    QStringList names = {"ID", "STATUS", "AKTION", "MERGEKEY", "M_NUMMER", "L_NUMMER", "aPDatum", "aPZeit",
                         "UDATUM", "BARCODE10", "MMENGE", "StatusText", "AktionText"};
    for (const kvAdis::TArtItem &a : kvAdis::ArtItems())
        names << QLatin1String(a.Feld);
    return names;
}

// The action column's editor: the two actions that fit the row's result.
class TImportAktionDelegate : public QStyledItemDelegate {
public:
    // statusColumn is a position in the grid's column list, not in the field list. posted is
    // called after each committed choice.
    TImportAktionDelegate(int statusColumn, std::function<void()> posted, QObject *parent)
        : QStyledItemDelegate(parent), statusColumn_(statusColumn), posted_(std::move(posted))
    {
    }
    // Offers only the pair of actions that fits the row. The decision rests on the displayed text
    // "vorhanden", which LoadReview writes for STATUS 2; changing that text in one place only
    // would offer the actions for new rows on existing ones.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *cb = new QComboBox(parent);
        const QString status = index.sibling(index.row(), statusColumn_).data(Qt::DisplayRole).toString();
        cb->addItems(TfmAdisImport::AktionNames(status == QLatin1String("vorhanden") ? 2 : 1));
        return cb;
    }
    // findText gives -1 for a row without an action; qMax turns that into 0, so the editor then
    // opens on the first action of its pair.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *cb = static_cast<QComboBox *>(editor);
        cb->setCurrentIndex(qMax(0, cb->findText(index.data(Qt::DisplayRole).toString())));
    }
    // Writing the text triggers the OnChange of AktionText, which passes the action to Import;
    // only then does posted_ close the edit of the row. With the order reversed, the post would
    // come before there is anything to post.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
        posted_();
    }

private:
    int statusColumn_;
    std::function<void()> posted_;
};

} // namespace

// One table describes the fields of all three in-memory tables; FieldSubset cuts out each table's
// share by name. Field names must therefore be unique across the three groups. InGrid = false
// marks fields that the code needs but no grid shows, such as ID and MERGEKEY.
const kvui::TkvFieldTable TfmAdisImport::Fields = [] {
    using kvui::TkvEditorKind;
    kvui::TkvFieldTable t = {
        // memSetup
        {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Required = true, .InGrid = false},
        {.FieldName = "AnzLieferanten", .Caption = "Anzahl Lieferanten", .DataType = ftInteger, .Editor = TkvEditorKind::Number, .ReadOnly = true, .InGrid = false},
        {.FieldName = "entBetriebsanschrift", .Caption = "Lieferantenadressen (880021)", .DataType = ftBoolean, .Editor = TkvEditorKind::CheckBox, .InGrid = false},
        {.FieldName = "entBewertung", .Caption = "Güteergebnisse (884411)", .DataType = ftBoolean, .Editor = TkvEditorKind::CheckBox, .InGrid = false},
        {.FieldName = "entUErg", .Caption = "Güteproben (884412)", .DataType = ftBoolean, .Editor = TkvEditorKind::CheckBox, .InGrid = false},
        {.FieldName = "VPDatum", .Caption = "Probenahmezeitraum", .DataType = ftDate, .Editor = TkvEditorKind::Date, .ReadOnly = true, .InGrid = false},
        {.FieldName = "BPDatum", .Caption = "bis", .DataType = ftDate, .Editor = TkvEditorKind::Date, .ReadOnly = true, .InGrid = false},
        {.FieldName = "VBewMon", .Caption = "Abrechnungsmonat", .DataType = ftDate, .Editor = TkvEditorKind::Month, .ReadOnly = true, .InGrid = false},
        {.FieldName = "BBewMon", .Caption = "bis", .DataType = ftDate, .Editor = TkvEditorKind::Month, .ReadOnly = true, .InGrid = false},
        // memLief_Neu
        {.FieldName = "AKTIV", .Caption = "Anmelden", .DataType = ftBoolean, .Editor = TkvEditorKind::CheckBox, .Width = 70},
        {.FieldName = "NUMMER", .Caption = "Nr. Lieferant", .DataType = ftLargeint, .Editor = TkvEditorKind::None, .Width = 110, .ReadOnly = true},
        // the review rows
        {.FieldName = "ID", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "STATUS", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "AKTION", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "MERGEKEY", .DataType = ftString, .Size = 40, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "M_NUMMER", .Caption = "Molkerei", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 60, .DisplayFormat = "0000", .ReadOnly = true, .Band = 0},
        {.FieldName = "L_NUMMER", .Caption = "Lieferant", .DataType = ftLargeint, .Editor = TkvEditorKind::None, .Width = 70, .DisplayFormat = "000000", .ReadOnly = true, .Band = 0},
        {.FieldName = "aPDatum", .Caption = "P-Datum", .DataType = ftDate, .Editor = TkvEditorKind::None, .Width = 80, .DisplayFormat = "dd.mm.yyyy", .ReadOnly = true, .Band = 0},
        {.FieldName = "aPZeit", .Caption = "P-Zeit", .DataType = ftString, .Size = 8, .Editor = TkvEditorKind::None, .Width = 50, .ReadOnly = true, .Band = 0},
        {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .Editor = TkvEditorKind::None, .Width = 80, .DisplayFormat = "dd.mm.yyyy", .ReadOnly = true, .Band = 0},
        {.FieldName = "BARCODE10", .Caption = "Barcode", .DataType = ftString, .Size = 20, .Editor = TkvEditorKind::None, .Width = 90, .ReadOnly = true, .Band = 0},
        {.FieldName = "MMENGE", .Caption = "M-Menge", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 60, .ReadOnly = true, .Band = 0},
        {.FieldName = "StatusText", .Caption = "U-Ergebnis", .DataType = ftString, .Size = 20, .Editor = TkvEditorKind::None, .Width = 80, .ReadOnly = true, .Band = 0},
        {.FieldName = "AktionText", .Caption = "Aktion", .DataType = ftString, .Size = 20, .Editor = TkvEditorKind::None, .Width = 90, .Band = 0},
    };
    // One read-only number column per kind of value, with the field name as caption. LoadReview
    // fills it through the same a.Feld.
    for (const kvAdis::TArtItem &a : kvAdis::ArtItems())
        t.push_back({.FieldName = QLatin1String(a.Feld), .Caption = QLatin1String(a.Feld), .DataType = ftFloat,
                     .Editor = TkvEditorKind::None, .Width = 55, .ReadOnly = true, .Band = 0});
    return t;
}();

// The action names allowed for a status: 2 (existing) gives "behalten" and "löschen", any other
// value "ignorieren" and "hinzufügen".
QStringList TfmAdisImport::AktionNames(int status)
{
    if (status == 2)
        return {QString::fromUtf8(kImportAktionen[3]), QString::fromUtf8(kImportAktionen[4])};
    return {QString::fromUtf8(kImportAktionen[1]), QString::fromUtf8(kImportAktionen[2])};
}

// Builds tables first, then pages, then handlers. The order matters: the editors and grids are
// bound to tables that already have their fields, and FieldByName is used here to attach the
// change handlers.
TfmAdisImport::TfmAdisImport(kv::fb::Database &db, QWidget *owner)
    : THvsForm(owner), Db(db), Tr(db, this, QStringLiteral("Tr")), Import(std::make_unique<TdmAdisImport>(db))
{
    setObjectName(QStringLiteral("fmAdisImport"));
    setWindowTitle(QStringLiteral("Import ADIS-Datei"));
    setProperty("helpKeyword", QStringLiteral("import_Adis_Datei"));
    resize(760, 520);
    // The window can be built without the central data module; the job number is then 0.
    Import->Job = dmDB ? dmDB->Job : 0;
    kvui::CreateFields(kvui::FieldSubset(Fields, kImportSetupFields), memSetup);
    memSetup.Open();
    // memSetup holds a single record. It is appended here so that the dairy editor has something
    // to write to; LeaveAuswahl posts it and showFileInfo edits it again.
    memSetup.Append();
    kvui::CreateFields(kvui::FieldSubset(Fields, kImportLiefFields), memLief_Neu);
    memLief_Neu.Open();
    kvui::CreateFields(kvui::FieldSubset(Fields, importReviewFields()), memImp);
    memImp.Open();
    sbSetup.SetDatabase(&Db, &Tr);
    sbSetup.SetDataSet(&memSetup);
    ThvsFIBSearchItem &molk = sbSetup.AddItem(QStringLiteral("MOLKEREI"), QStringLiteral("TkvsAdresse"));
    // Properties() is declared more generally than the address search used here, so the limits to
    // dairies and to the number and short name display are set only if the cast succeeds.
    if (auto *a = dynamic_cast<TkvsAdresse *>(molk.Properties())) {
        a->SetUmfang(TKVAdresse::adMolkerei);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }

    Wizard = new ThvsWizard(this);
    Wizard->setObjectName(QStringLiteral("Wizard"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Wizard);

    // page 1: dairy and file
    wpAuswahl = new ThvsWizardPage(Wizard);
    wpAuswahl->setObjectName(QStringLiteral("wpAuswahl"));
    edMolkerei = hvsFIBSearchBox_ui::CreateEdit(molk, &dsSetup, wpAuswahl);
    edMolkerei->setObjectName(QStringLiteral("edMolkerei"));
    mMolkerei = new QPlainTextEdit(wpAuswahl);
    mMolkerei->setObjectName(QStringLiteral("mMolkerei"));
    mMolkerei->setReadOnly(true);
    mMolkerei->setMaximumHeight(90);
    // Starts with the path kept under (1, 9). LeaveAuswahl stores a new one there only after the
    // file has loaded, so a mistyped name is not remembered.
    edDatei = new QLineEdit(kvTools::GetVerzeichnis(1, 9), wpAuswahl);
    edDatei->setObjectName(QStringLiteral("edDatei"));
    btnDatei = new QPushButton(QStringLiteral("..."), wpAuswahl);
    btnDatei->setMaximumWidth(30);
    connect(btnDatei, &QPushButton::clicked, this, [this] {
        // The dialog opens in the folder of the current entry. Cancelling returns an empty string,
        // and the entry then stays as it was.
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("ADIS-Datei"), QFileInfo(edDatei->text()).path(),
                                                       QStringLiteral("ADIS-Dateien (*.ads *.ADS *.zip *.ZIP);;Alle Dateien (*)"));
        if (!f.isEmpty())
            edDatei->setText(f);
    });
    auto *file = new QHBoxLayout;
    file->addWidget(edDatei, 1);
    file->addWidget(btnDatei);
    auto *p1 = new QFormLayout;
    auto *v1 = new QVBoxLayout(wpAuswahl);
    v1->addLayout(p1);
    v1->addStretch(1);
    p1->addRow(QStringLiteral("Molkerei:"), edMolkerei);
    p1->addRow(QString(), mMolkerei);
    p1->addRow(QStringLiteral("ADIS-Datei:"), file);
    memSetup.FieldByName(QStringLiteral("MOLKEREI"))->OnChange = [this](TField &) { molkereiChanged(); };

    // page 2: what the file holds, suppliers to register
    wpDateiInfo = new ThvsWizardPage(Wizard);
    wpDateiInfo->setObjectName(QStringLiteral("wpDateiInfo"));
    kvui::TkvEditorRows rows = kvui::BuildEditorRows(kvui::FieldSubset(Fields, kImportSetupFields), &dsSetup, wpDateiInfo);
    // Cuts the two-character prefix off the object name so that the key is the plain field name.
    // showFileInfo and Editor() look editors up by such keys, for example "VPDatum".
    for (QWidget *e : rows.Editors())
        editors_.insert(e->objectName().mid(2), e);
    auto *gInfo = new QGroupBox(QStringLiteral("Datei-Info"), wpDateiInfo);
    gInfo->setLayout(rows.Layout);
    auto *gNeu = new QGroupBox(QStringLiteral("neue Lieferanten"), wpDateiInfo);
    grLief_Neu = new kvui::TkvGrid(gNeu);
    grLief_Neu->setObjectName(QStringLiteral("grLief_Neu"));
    grLief_Neu->SetColumns(kvui::GridColumns(kvui::FieldSubset(Fields, kImportLiefFields)));
    grLief_Neu->SetDataSource(&dsLief_Neu);
    grLief_Neu->View()->horizontalHeader()->setVisible(false);
    cbAlleAnmelden = new QCheckBox(QStringLiteral("Alle anmelden"), gNeu);
    cbAlleAnmelden->setObjectName(QStringLiteral("cbAlleAnmelden"));
    cbAlleAnmelden->setToolTip(QStringLiteral("alle unbekanten Lieferanten anmelden"));
    // Bound to clicked, not toggled: AlleAnmelden itself calls setChecked, which emits toggled but
    // not clicked, so it does not call itself again.
    connect(cbAlleAnmelden, &QCheckBox::clicked, this, [this](bool on) { AlleAnmelden(on); });
    auto *ln = new QVBoxLayout(gNeu);
    ln->addWidget(grLief_Neu, 1);
    ln->addWidget(cbAlleAnmelden);
    auto *p2 = new QHBoxLayout(wpDateiInfo);
    p2->addWidget(gInfo, 3);
    p2->addWidget(gNeu, 2);

    // page 3: the review
    wpUErgebnis = new ThvsWizardPage(Wizard);
    wpUErgebnis->setObjectName(QStringLiteral("wpUErgebnis"));
    grUErg = new kvui::TkvGrid(wpUErgebnis);
    grUErg->setObjectName(QStringLiteral("grUErg"));
    grUErg->SetBands({{.Caption = QStringLiteral("Auswahl Aktion")}});
    const QList<kvui::TkvColumn> columns = kvui::GridColumns(kvui::FieldSubset(Fields, importReviewFields()));
    grUErg->SetColumns(columns);
    grUErg->SetDataSource(&dsImp);
    // Merging goes by MERGEKEY rather than by the cell texts; LoadReview decides which rows share
    // a key.
    grUErg->AddMergedCells({QStringLiteral("M_NUMMER"), QStringLiteral("L_NUMMER"), QStringLiteral("aPDatum")}, QStringLiteral("MERGEKEY"));
    // Both positions are searched in the very list given to the grid, because view and delegate
    // address columns by position. Adding or moving a review column thus needs no change here, as
    // long as the two field names stay.
    int statusColumn = 0, aktionColumn = 0;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].FieldName == QLatin1String("StatusText"))
            statusColumn = i;
        if (columns[i].FieldName == QLatin1String("AktionText"))
            aktionColumn = i;
    }
    // The state check covers a commit that left the row unchanged or already posted.
    AktionEditor = new TImportAktionDelegate(statusColumn, [this] {
        if (IsEditState(memImp.State()))
            memImp.Post();
    }, this);
    grUErg->View()->setItemDelegateForColumn(aktionColumn, AktionEditor);
    // Carries the user's choice to Import, found by the row's ID, and mirrors the code in AKTION.
    // loading_ mutes it while LoadReview writes the same field; otherwise every refill would send
    // the actions straight back to Import. Choosing "hinzufügen" stores action 2.
    memImp.FieldByName(QStringLiteral("AktionText"))->OnChange = [this](TField &f) {
        if (loading_)
            return;
        const int aktion = importAktionOf(f.AsString());
        Import->SetAktion(memImp.FieldByName(QStringLiteral("ID"))->AsInteger(), aktion);
        memImp.FieldByName(QStringLiteral("AKTION"))->SetAsInteger(aktion);
    };
    auto *gAktion = new QGroupBox(QStringLiteral(" Aktion "), wpUErgebnis);
    cbUErgNeu = new QComboBox(gAktion);
    cbUErgNeu->setObjectName(QStringLiteral("cbUErgNeu"));
    // The empty entry at 0 makes the index equal to the action code: 1 "ignorieren", 2
    // "hinzufügen". "hinzufügen" is preselected.
    cbUErgNeu->addItems({QString(), QString::fromUtf8(kImportAktionen[1]), QString::fromUtf8(kImportAktionen[2])});
    cbUErgNeu->setCurrentIndex(2);
    cbUErgVorhanden = new QComboBox(gAktion);
    cbUErgVorhanden->setObjectName(QStringLiteral("cbUErgVorhanden"));
    // Here the index is two below the action code, which AlleSetzen adds again: 1 stands for code
    // 3 "behalten", 2 for code 4 "löschen". "behalten" is preselected.
    cbUErgVorhanden->addItems({QString(), QString::fromUtf8(kImportAktionen[3]), QString::fromUtf8(kImportAktionen[4])});
    cbUErgVorhanden->setCurrentIndex(1);
    btnAlleSetzen = new QPushButton(QStringLiteral("Alle setzen"), gAktion);
    btnAlleSetzen->setObjectName(QStringLiteral("btnAlleSetzen"));
    // The button needs at least one box with an action. No first call is required, since both
    // boxes start with one selected.
    auto enableSetzen = [this] {
        btnAlleSetzen->setEnabled(cbUErgNeu->currentIndex() > 0 || cbUErgVorhanden->currentIndex() > 0);
    };
    connect(cbUErgNeu, &QComboBox::currentIndexChanged, this, enableSetzen);
    connect(cbUErgVorhanden, &QComboBox::currentIndexChanged, this, enableSetzen);
    connect(btnAlleSetzen, &QPushButton::clicked, this, [this] { kvui::Guarded([this] { AlleSetzen(); }); });
    auto *la = new QHBoxLayout(gAktion);
    la->addWidget(new QLabel(QStringLiteral("U-Ergebnis neu"), gAktion));
    la->addWidget(cbUErgNeu);
    la->addWidget(new QLabel(QStringLiteral("U-Ergebnis vorhanden"), gAktion));
    la->addWidget(cbUErgVorhanden);
    la->addWidget(btnAlleSetzen);
    la->addStretch(1);
    auto *p3 = new QVBoxLayout(wpUErgebnis);
    p3->addWidget(grUErg, 1);
    p3->addWidget(gAktion);
    // Hidden until reviewPossible() runs, when page 2 is shown or one of its two deciding ticks
    // changes.
    wpUErgebnis->SetRuntimeVisible(false);

    // page 4: the take-over
    wpUebernahme = new ThvsWizardPage(Wizard);
    wpUebernahme->setObjectName(QStringLiteral("wpUebernahme"));
    lUebernahme = new QLabel(wpUebernahme);
    lUebernahme->setObjectName(QStringLiteral("lUebernahme"));
    pbUebernahme = new QProgressBar(wpUebernahme);
    pbUebernahme->setObjectName(QStringLiteral("pbUebernahme"));
    mMeldungen = new QPlainTextEdit(wpUebernahme);
    mMeldungen->setObjectName(QStringLiteral("mMeldungen"));
    mMeldungen->setReadOnly(true);
    auto *p4 = new QVBoxLayout(wpUebernahme);
    p4->addStretch(1);
    p4->addWidget(lUebernahme);
    p4->addWidget(pbUebernahme);
    p4->addWidget(mMeldungen, 2);
    // No way back from here: showing this page starts the take-over, so returning and going
    // forward would start it a second time.
    wpUebernahme->SetEnableBack(false);

    // The bool parameter stays untouched; the two leave handlers hold the page by throwing.
    wpAuswahl->OnChanging = [this](QObject *, bool &) { LeaveAuswahl(); };
    wpDateiInfo->OnChanging = [this](QObject *, bool &) { LeaveDateiInfo(); };
    // Going back drops all ticks for new suppliers, so a choice made for one file is not carried
    // along to the next.
    wpDateiInfo->OnChangeBack = [this](QObject *) { AlleAnmelden(false); };
    wpUebernahme->OnShow = [this](QObject *) { kvui::Guarded([this] { TakeOver(); }); };
    wpDateiInfo->OnShow = [this](QObject *) { reviewPossible(); };
    // The wizard may already have chosen this page when LeaveDateiInfo finds nothing to review and
    // hides it. The page then moves on by itself; the zero timer lets the current page change
    // finish first, and binding it to this window cancels the call if the window is gone.
    wpUErgebnis->OnShow = [this](QObject *) {
        if (!wpUErgebnis->RuntimeVisible())
            QTimer::singleShot(0, this, [this] { Wizard->GoPage(true); });
    };
    // Only these two ticks decide whether a review may come; the one for the supplier addresses
    // has no say.
    for (const char *f : {"entBewertung", "entUErg"})
        memSetup.FieldByName(QLatin1String(f))->OnChange = [this](TField &) { reviewPossible(); };
}

// Runs after a finished take-over as well as after a cancelled one, so Cancel() must not undo
// imported data. In this window Tr serves the dairy search, the address block and the dairy number
// lookup, so the rollback loses no work.
TfmAdisImport::~TfmAdisImport()
{
    Import->Cancel();
    Tr.rollbackIfActive();
}

// Gives the page 2 editor for a field name, or null if there is none.
QWidget *TfmAdisImport::Editor(const QString &field) const
{
    return editors_.value(field);
}

// Refreshes the address box under the dairy editor. A missing dairy or an ID of 0 or less leaves
// the lines empty and so clears the old address.
void TfmAdisImport::molkereiChanged()
{
    const TField *f = memSetup.FieldByName(QStringLiteral("MOLKEREI"));
    QStringList lines;
    if (!f->IsNull() && f->AsInteger() > 0)
        kvTools::LoadAdressBlock(Tr, f->AsInteger(), 0, lines);
    mMolkerei->setPlainText(lines.join(QLatin1Char('\n')));
}

// Leaves page 1: checks the input, loads the file, then fills page 2. Each refusal throws and
// keeps the page. The file is read again on every pass, so going back and picking another one
// replaces suppliers and file info.
void TfmAdisImport::LeaveAuswahl()
{
    kvui::CheckRequired(kvui::FieldSubset(Fields, kImportSetupFields), memSetup);
    if (IsEditState(memSetup.State()))
        memSetup.Post();
    const QString name = edDatei->text().trimmed();
    // isFile() also refuses a plain folder, which the prefilled entry may be.
    if (name.isEmpty() || !QFileInfo(name).isFile()) {
        edDatei->setFocus();
        throw EkvExceptionEingabe(this, QStringLiteral("Eingabe Verzeichnis oder Dateiname ist ungültig!"));
    }
    const int molkerei = memSetup.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger();
    // Only format errors of the file become an input message here; other exceptions pass on
    // unchanged. Either way the path is not stored, because SetVerzeichnis comes after the load.
    try {
        Import->LoadFile(molkerei, name);
    } catch (const hvs_AdisStream::EAdisError &e) {
        // a broken file keeps the page, its message names the line
        edDatei->setFocus();
        throw EkvExceptionEingabe(this, QString::fromUtf8(e.what()));
    }
    kvTools::SetVerzeichnis(1, 9, name);
    const QScopedValueRollback<bool> quiet(loading_, true);
    memLief_Neu.EmptyTable();
    for (const TLiefNeu &n : Import->NeueLieferanten) {
        memLief_Neu.Append();
        memLief_Neu.FieldByName(QStringLiteral("AKTIV"))->SetAsBoolean(n.AKTIV);
        memLief_Neu.FieldByName(QStringLiteral("NUMMER"))->SetAsLargeInt(n.NUMMER);
        memLief_Neu.Post();
    }
    memLief_Neu.First();
    cbAlleAnmelden->setChecked(false);
    cbAlleAnmelden->setText(QStringLiteral("Alle anmelden"));
    // Without unknown suppliers the box is disabled. AlleAnmelden relies on this state to tell
    // that there is nothing to clear.
    cbAlleAnmelden->setEnabled(memLief_Neu.RecordCount() > 0);
    // A file without suppliers leaves the setup record as it was and ends in the exception below,
    // after the list of new suppliers has been refilled.
    if (Import->SupplierCount() > 0)
        showFileInfo();
    if (Import->SupplierCount() == 0) {
        edDatei->setFocus();
        // every supplier number refused: the reasons say why
        QStringList text{QStringLiteral("Datei enthält keine ADIS-Güteproben!")};
        text << Import->LoadMeldungen();
        throw EkvExceptionEingabe(this, text.join(QLatin1Char('\n')));
    }
}

// Writes what the file holds into the setup record and adapts page 2 to it. The record must have
// been posted before, as LeaveAuswahl does. Each kind of data found starts ticked; one not found
// is unticked and its box disabled, so the user can only deselect.
void TfmAdisImport::showFileInfo()
{
    memSetup.Edit();
    auto f = [this](const char *name) { return memSetup.FieldByName(QLatin1String(name)); };
    f("AnzLieferanten")->SetAsInteger(Import->SupplierCount());
    const bool adr = Import->HasEntity(880021), bew = Import->HasEntity(884411), uerg = Import->HasEntity(884412);
    f("entBetriebsanschrift")->SetAsBoolean(adr);
    f("entBewertung")->SetAsBoolean(bew);
    f("entUErg")->SetAsBoolean(uerg);
    // A missing date is cleared to null, so that no date of a previously loaded file stays behind.
    auto setDate = [&](const char *name, kv::TDateTime d) {
        if (d.isNull())
            f(name)->Clear();
        else
            f(name)->SetAsDate(d.date());
    };
    setDate("VPDatum", Import->VPDatum);
    setDate("BPDatum", Import->BPDatum);
    setDate("VBewMon", Import->VBewMon);
    setDate("BBewMon", Import->BBewMon);
    memSetup.Post();
    editors_.value(QStringLiteral("entBetriebsanschrift"))->setEnabled(adr);
    editors_.value(QStringLiteral("entBewertung"))->setEnabled(bew);
    editors_.value(QStringLiteral("entUErg"))->setEnabled(uerg);
    // The editors sit in a form layout that keeps the labels separately. With the layout at hand
    // each label is hidden along with its editor; if the cast fails, only the editor is.
    auto *form = qobject_cast<QFormLayout *>(editors_.value(QStringLiteral("VPDatum"))->parentWidget()->layout());
    auto show = [&](const char *name, bool on) {
        QWidget *e = editors_.value(QLatin1String(name));
        e->setVisible(on);
        if (form)
            if (QWidget *l = form->labelForField(e))
                l->setVisible(on);
    };
    // The sampling period belongs to the samples (884412), the billing months to the ratings
    // (884411); a range without its data is hidden.
    show("VPDatum", uerg);
    show("BPDatum", uerg);
    show("VBewMon", bew);
    show("BBewMon", bew);
}

// Ticks or unticks every new supplier; used by the check box and on going back. The caption names
// what the next click will do, so it is the opposite of the current state.
void TfmAdisImport::AlleAnmelden(bool on)
{
    cbAlleAnmelden->setChecked(on);
    cbAlleAnmelden->setText(on ? QStringLiteral("Alle nicht anmelden") : QStringLiteral("Alle anmelden"));
    // A disabled box means an empty list; box and caption are reset by then and the loop can be
    // skipped.
    if (!on && !cbAlleAnmelden->isEnabled())
        return;
    // The loop moves the table's cursor, so the selected row is remembered and restored. A record
    // number of 0 or less means there was no current row.
    const int rec = memLief_Neu.RecNo();
    for (memLief_Neu.First(); !memLief_Neu.Eof(); memLief_Neu.Next()) {
        memLief_Neu.Edit();
        memLief_Neu.FieldByName(QStringLiteral("AKTIV"))->SetAsBoolean(on);
        memLief_Neu.Post();
    }
    if (rec > 0)
        memLief_Neu.SetRecNo(rec);
}

void TfmAdisImport::reviewPossible()
{
    // the wizard picks the page after this one before the page is left: the review page counts
    // while a review may come, and passes itself on when it had nothing to show
    auto on = [this](const char *name) { return memSetup.FieldByName(QLatin1String(name))->AsBoolean(); };
    // A review needs samples selected and ratings not selected. With both ticked, or without
    // samples, the page is skipped. LeaveDateiInfo tests the same condition, and the two must stay
    // alike.
    wpUErgebnis->SetRuntimeVisible(!on("entBewertung") && on("entUErg"));
}

// Leaves page 2: hands the ticks to Import, prepares the review if one is due, and refuses to go
// on when nothing would be imported.
void TfmAdisImport::LeaveDateiInfo()
{
    // Reset on each pass, since the user may come back from the review and choose differently.
    review_ = false;
    // Pending edits are posted first; otherwise a tick just set could be missed by the Locate
    // calls and field reads below.
    if (IsEditState(memSetup.State()))
        memSetup.Post();
    if (IsEditState(memLief_Neu.State()))
        memLief_Neu.Post();
    int unregistered = 0;
    // Import's own list gets the ticks, as the take-over knows nothing of the grid's table. A
    // number not found in the table counts as not to be registered.
    for (TLiefNeu &n : Import->NeueLieferanten) {
        n.AKTIV = memLief_Neu.Locate(QStringLiteral("NUMMER"), n.NUMMER) &&
                  memLief_Neu.FieldByName(QStringLiteral("AKTIV"))->AsBoolean();
        if (!n.AKTIV)
            ++unregistered;
    }
    auto on = [this](const char *name) { return memSetup.FieldByName(QLatin1String(name))->AsBoolean(); };
    if (!on("entBewertung") && on("entUErg")) {
        int n = 0;
        hvs_dbtools::RunWithWaitForm([&] {
            // The setup record holds the dairy's ID, whereas FillReview takes its NUMMER, hence
            // the lookup in KV_MOLKEREI.
            n = Import->FillReview(hvs_FIBTools::QueryInteger(Tr, QStringLiteral("select NUMMER from KV_MOLKEREI where ID=:ID"), 0,
                                                         {{QStringLiteral("ID"), memSetup.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger()}}));
        });
        LoadReview();
        // With no rows the page is hidden and passes itself on, yet review_ is still set: the
        // import then goes through TakeOverReview all the same.
        wpUErgebnis->SetRuntimeVisible(n > 0);
        review_ = true;
    } else {
        wpUErgebnis->SetRuntimeVisible(false);
    }
    // Needs at least one supplier that is not an unticked new one, and at least one kind of data.
    // With 5 suppliers in the file, 5 unticked new ones are refused (5 < 5 is false), while 4 let
    // the page go.
    if (!(unregistered < Import->SupplierCount() && (on("entBetriebsanschrift") || on("entBewertung") || on("entUErg"))))
        throw EkvExceptionEingabe(this, QStringLiteral("Für den ADIS-Import sind keine Daten vorhanden bzw. ausgewählt"));
}

// Rebuilds the review table from Import's rows, which remain the leading copy. Called after
// FillReview and after a change to all actions at once.
void TfmAdisImport::LoadReview()
{
    // Emptying the table loses the cursor, so the row's ID is kept to find it again afterwards; 0
    // stands for no current row.
    const int current = memImp.RecordCount() && memImp.RecNo() > 0 ? memImp.FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
    // Keeps the AktionText handler quiet; it would otherwise call SetAktion on Import in the
    // middle of the loop over Import's rows. The old value comes back even if an exception leaves
    // the method.
    const QScopedValueRollback<bool> quiet(loading_, true);
    memImp.DisableControls();
    memImp.EmptyTable();
    for (const TImpUErg &r : Import->ReviewRows()) {
        memImp.Append();
        auto f = [this](const char *name) { return memImp.FieldByName(QLatin1String(name)); };
        f("ID")->SetAsInteger(r.ID);
        f("STATUS")->SetAsInteger(r.STATUS);
        f("AKTION")->SetAsInteger(r.AKTION);
        f("M_NUMMER")->SetAsInteger(int(r.M_NUMMER));
        f("L_NUMMER")->SetAsLargeInt(r.L_NUMMER);
        if (!r.PDATUM.isNull()) {
            f("aPDatum")->SetAsDate(r.PDATUM.date());
            f("aPZeit")->SetAsString(r.PDATUM.time().toString(QStringLiteral("HH:mm")));
        }
        // Key of supplier number and sampling day, joined by "|". The time is left out, so several
        // samples of one supplier on the same day share merged cells. Without LIEF_MOLK the row
        // gets no key.
        if (r.LIEF_MOLK)
            f("MERGEKEY")->SetAsString(QStringLiteral("%1|%2").arg(r.L_NUMMER).arg(r.PDATUM.date().toString(Qt::ISODate)));
        if (!r.UDATUM.isNull())
            f("UDATUM")->SetAsDate(r.UDATUM.date());
        f("BARCODE10")->SetAsString(r.BARCODE10);
        // A quantity that is not there stays null, so the cell is empty instead of showing 0; the
        // values further down are treated the same way.
        if (r.MMENGE)
            f("MMENGE")->SetAsFloat(r.MMENGE->toDouble());
        // The action editor compares this text with "vorhanden" to choose its entries.
        f("StatusText")->SetAsString(r.STATUS == 2 ? QStringLiteral("vorhanden") : r.STATUS == 1 ? QStringLiteral("neu") : QString());
        // The range check keeps the index inside the five names; 0 and unknown codes give an empty
        // cell.
        f("AktionText")->SetAsString(r.AKTION > 0 && r.AKTION < 5 ? QString::fromUtf8(kImportAktionen[r.AKTION]) : QString());
        for (const kvAdis::TArtItem &a : kvAdis::ArtItems())
            if (r.Wert[a.Art])
                f(a.Feld)->SetAsFloat(r.Wert[a.Art]->toDouble());
        memImp.Post();
    }
    memImp.First();
    if (current)
        memImp.Locate(QStringLiteral("ID"), current);
    memImp.EnableControls();
}

// Applies the two box choices to Import's rows, then reloads the table, which does not follow
// Import by itself. An open edit is posted before the table is emptied.
void TfmAdisImport::AlleSetzen()
{
    if (IsEditState(memImp.State()))
        memImp.Post();
    // New rows use the index as the code, existing ones the index plus 2: position 1 gives 3,
    // "behalten". The empty entry is passed as 0 for either group.
    Import->AlleSetzen(cbUErgNeu->currentIndex() > 0 ? cbUErgNeu->currentIndex() : 0,
                       cbUErgVorhanden->currentIndex() > 0 ? cbUErgVorhanden->currentIndex() + 2 : 0);
    LoadReview();
}

// Runs the import as soon as the last page is shown. The wizard is set to finished before any data
// is written.
void TfmAdisImport::TakeOver()
{
    Wizard->SetFinished(true);
    auto on = [this](const char *name) { return memSetup.FieldByName(QLatin1String(name))->AsBoolean(); };
    // Comma-separated entity numbers, "880021,884411" with both ticked. The list can be empty only
    // on the review path: LeaveDateiInfo demands at least one tick, and samples alone lead to a
    // review.
    QStringList selection;
    if (on("entBetriebsanschrift"))
        selection << QStringLiteral("880021");
    if (on("entBewertung"))
        selection << QStringLiteral("884411");
    if (IsEditState(memImp.State()))
        memImp.Post();
    kvui::TkvBarProgress progress(pbUebernahme, lUebernahme);
    // After a review the chosen actions per row apply; otherwise the file is taken over by the
    // selection alone. review_ comes from the last time page 2 was left.
    if (review_)
        Import->TakeOverReview(&progress, selection.join(QLatin1Char(',')));
    else
        Import->TakeOver(&progress, selection.join(QLatin1Char(',')));
    mMeldungen->setPlainText(Import->Meldungen.join(QLatin1Char('\n')));
    HVS_Str::ShowInfo(QStringLiteral("ADIS-Datei wurde eingelesen."));
    // Reached only if the import did not throw; after an exception done() leaves the window's
    // result as it is.
    takenOver_ = true;
    // With no messages there is nothing to read, and the window closes at once with mrOk.
    if (Import->Meldungen.isEmpty()) {
        SetModalResult(mrOk);
        return;
    }
    // what was cut or left out stays in view until the user ends the window
    lUebernahme->setText(QStringLiteral("folgende Angaben wurden gekürzt bzw. nicht übernommen"));
    // The cancel button now merely closes the window; done() turns its result into mrOk.
    Wizard->BtnCancel()->SetCaption(QStringLiteral("&Ende"));
}

// Once data has been taken over, any other result becomes mrOk, so a caller that refreshes on mrOk
// also does so after the window is closed by "Ende". Before that, the result passes through
// unchanged.
void TfmAdisImport::done(int r)
{
    // a take-over is kept however the window ends
    THvsForm::done(takenOver_ && r != mrOk ? mrOk : r);
}

namespace fm_AdisImport {

// Opens the window modally on the central data module's connection and returns its result. Unlike
// the constructor, this needs dmDB to exist, because it reads dmDB->db.
int Execute()
{
    return hvs_tools::ShowModalAndFree<TfmAdisImport>([](TfmAdisImport &) {}, dmDB->db, nullptr);
}

} // namespace fm_AdisImport
