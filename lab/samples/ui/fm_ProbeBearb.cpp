/*
 * Edits one sample of a grid in a buffer of its own. LoadRow copies the current grid row into the
 * one-row dataset memProbe, the bound editors and the marks change only that buffer, and
 * SaveChanges posts it and lets WriteBack copy it into the grid's dataset. Field handlers derive
 * supplier data, status bits, labels and colours, and several of them hold still while Loading is
 * set. RowState, taken from the row's keys, and the dairy given to SetDairy decide what may be
 * edited. Execute binds a grid, runs the window modally and unbinds, so one editor can serve many
 * calls.
 */
#include "lab/samples/ui/fm_ProbeBearb.h"

#include "platform/data/kv_field_read.h"
#include "database/data/hvs_FIBTools.h"
#include "database/data/hvs_dbtools.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvFieldKeys.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/HVS_Str.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/fm_Frage.h"
#include "lab/samples/dm_Probe.h"
#include "lab/samples/ui/fm_BKZ_setzen.h"
#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using kvui::TkvEditorKind;

// The analysis values in the order of the value panel: field, editor name, caption.
struct TProbeBearbWert {
    const char *Field;
    const char *Editor;
};
// Drives the rows of the value panel, the colour handlers and the context menus. Each Field must
// also be in the table below, because buildUi dereferences the definition it looks up. HEMM is not
// listed: buildUi adds it after KEIME_O as a key editor.
constexpr TProbeBearbWert kProbeBearbWerte[] = {
    {"MMENGE", "edMMenge"}, {"FETT", "edFett"},   {"EIW", "edEiw"},     {"LAKT", "edLakt"},     {"ZELLEN", "edZZ"},
    {"KEIME_O", "edKeime_O"}, {"GPKT", "edGPkt"}, {"HARN", "edHarnst"}, {"BS", "edBS"},         {"STK", "edStrept"},
    {"ZS", "edZS"},         {"PH", "edPH"},       {"CLOST", "edClost"}, {"COLI", "edColi"},     {"FFS", "edFFS"},
    {"CASEIN", "edCasein"},
};

kvui::TkvFieldTable probeBearbFields()
{
    // the row's keys and links are carried, not shown (no editor, no column)
    kvui::TkvFieldTable t = {
        {.FieldName = "PROBE", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "P_STATUS", .Caption = "St.", .DataType = ftInteger, .Editor = TkvEditorKind::None},
        {.FieldName = "BATCHPROBE", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "LFDNR", .DataType = ftInteger, .Editor = TkvEditorKind::None, .ReadOnly = true, .InGrid = false},
        {.FieldName = "MOLKEREI_ID", .Caption = "Molkerei", .DataType = ftInteger, .Editor = TkvEditorKind::None},
        {.FieldName = "LIEF_MOLK", .Caption = "Lieferant", .DataType = ftInteger, .Editor = TkvEditorKind::None},
        {.FieldName = "LIEFERANT_ID", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "LIEFERANT", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "TWAGEN", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "TOUR_ID", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "TOUR", .DataType = ftSmallint, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "BATCH_LABOR", .DataType = ftString, .Size = 40, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "BATCHLAB", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "PDATUM", .Caption = "P-Datum", .DataType = ftDate, .Editor = TkvEditorKind::Date, .DisplayFormat = "dd.mm.yy"},
        {.FieldName = "PZEIT", .Caption = "P-Zeit", .DataType = ftTime, .DisplayFormat = "hh:nn", .EditFormat = "hh:nn"},
        {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .Editor = TkvEditorKind::Date, .DisplayFormat = "dd.mm.yy"},
        {.FieldName = "PNR_TW", .Caption = "P-Nr.", .DataType = ftInteger},
        {.FieldName = "PNR_LAB", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "BARCODE_ID", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
        {.FieldName = "BARCODE", .Caption = "Barcode", .DataType = ftString, .Size = 8},
        {.FieldName = "P_BKZ", .Caption = "BKZ", .DataType = ftSmallint, .Editor = TkvEditorKind::None, .Key = true},
        {.FieldName = "P_BGR", .Caption = "BGR", .DataType = ftSmallint, .Editor = TkvEditorKind::None, .Key = true},
        {.FieldName = "AART", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    };
    // Adds a value with the caption of its kind and, if asked, the pair of companions. FETT thus
    // gives FETT, FETT_BKZ and FETT_BGR; both companions are marked as keys, so that they get
    // search items like the other key fields.
    const auto value = [&t](const QString &n, TFieldType type, bool companions, bool key = false) {
        const int kind = kvConstPWert::PWertByName(n, -1);
        t.push_back({.FieldName = n, .Caption = kvConstPWert::PWertText(kind, true), .DataType = type, .Editor = TkvEditorKind::Number,
                     .Key = key});
        if (companions) {
            t.push_back({.FieldName = n + QStringLiteral("_BKZ"), .Caption = QStringLiteral("BKZ"), .DataType = ftSmallint,
                         .Editor = TkvEditorKind::None, .Key = true});
            t.push_back({.FieldName = n + QStringLiteral("_BGR"), .Caption = QStringLiteral("BGR"), .DataType = ftSmallint,
                         .Editor = TkvEditorKind::None, .Key = true});
        }
    };
    value(QStringLiteral("MMENGE"), ftFloat, true);
    value(QStringLiteral("FW"), ftFloat, false);
    value(QStringLiteral("TEMP"), ftFloat, false);
    const struct {
        const char *Name;
        TFieldType Type;
        bool Key = false; // a value that is a key
    } werte[] = {
        {"FETT", ftFloat}, {"EIW", ftFloat}, {"LAKT", ftFloat}, {"FFT", ftFloat}, {"ZELLEN", ftInteger}, {"KEIME_O", ftInteger},
        {"GPKT", ftFloat}, {"HEMM", ftSmallint, true}, {"HARN", ftSmallint}, {"BS", ftSmallint}, {"STK", ftSmallint}, {"PH", ftFloat},
        {"CLOST", ftFloat}, {"COLI", ftInteger}, {"FFS", ftFloat}, {"CASEIN", ftFloat}, {"ZS", ftFloat},
    };
    for (const auto &w : werte)
        value(QString::fromLatin1(w.Name), w.Type, true, w.Key);
    t.push_back({.FieldName = "MPROBE", .DataType = ftInteger, .Editor = TkvEditorKind::None, .ReadOnly = true, .InGrid = false});
    t.push_back({.FieldName = "ORG_LNR", .Caption = "org.  Nr.", .DataType = ftInteger, .Editor = TkvEditorKind::None, .ReadOnly = true});
    // the corrected bacteria count is shown only; its reason is kept so that marking the whole
    // sample finds the companions of every filled value
    value(QStringLiteral("KEIME"), ftInteger, true);
    t.push_back({.FieldName = "UERGEBNIS", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false});
    return t;
}

} // namespace

// Built during static initialisation, so the functions called for it cannot count on the
// application object or the data module.
const kvui::TkvFieldTable TfmProbeBearb::Fields = probeBearbFields();

TfmProbeBearb::TfmProbeBearb(kv::fb::Database &db, int job, TdmProbe *probeModule, QWidget *owner)
    : TfmLeer(owner), ProbeModule(probeModule), Tr(db, this, QStringLiteral("Tr")), db_(db), job_(job)
{
    setObjectName(QStringLiteral("fmProbeBearb"));
    setWindowTitle(QStringLiteral("Probe bearbeiten"));
    setProperty("helpKeyword", QStringLiteral("probe_bearbeiten"));
    setMinimumSize(870, 655);
    resize(1040, 680);
    // Fields come first, then their set-up per kind, then the open dataset; the row is posted at
    // once, so the buffer rests in browse state. The checks in BeforePost are not installed yet
    // and do not see this empty row.
    kvui::CreateFields(Fields, memProbe);
    for (int kind = 1; kind <= kvConstPWert::KindCount; ++kind)
        dm_DB::SetupPWertFieldOf(memProbe, kind);
    hvs_dbtools::ReopenAndAppend(memProbe);
    memProbe.Post();

    sbProbe.SetDatabase(&db, &Tr);
    sbProbe.SetDataSet(&memProbe);
    hvsFIBSearchBox_ui::AddKeyFields(sbProbe, Fields, TKVSchlAnzeige::saKurznameText);
    // The order matters: buildActions inserts its toolbar into the layout made by buildUi and
    // reads its editors, and installHandlers writes to a label and looks up editors made there.
    buildUi();
    buildActions();
    installHandlers();
    NormColor = edMMenge->palette().color(QPalette::Base);
    CurColor = NormColor;
    edLief_Molk->setFocus();
    if (!Tr.active())
        Tr.start();
}

TfmProbeBearb::~TfmProbeBearb()
{
    // Both sources let go of their datasets before the members are destroyed; the one behind
    // srcProben belongs to the caller's grid and is not closed here.
    srcProben.SetDataSet(nullptr);
    srcMemProbe.SetDataSet(nullptr);
    Tr.rollbackIfActive();
}

// Creates the editors and registers them in editors_ by upper-case field name, and their labels in
// labels_ by editor. SetDairy, PrepareEditors and colourValue find them through these maps, so a
// value editor left out of them is skipped without an error.
void TfmProbeBearb::buildUi()
{
    // Makes the editor of a key field from its search item. The kvField property carries the
    // address of the field, which ControlField reads when a mark is set from this editor, so it
    // must point to a living field of memProbe.
    const auto key = [this](const QString &field, QWidget *parent) {
        QWidget *e = hvsFIBSearchBox_ui::CreateEdit(*sbProbe.ItemOf(field), &srcMemProbe, parent);
        e->setObjectName(QStringLiteral("cb") + field);
        e->setProperty("kvField", QVariant::fromValue<void *>(memProbe.FieldByName(field)));
        editors_.insert(field.toUpper(), e);
        return e;
    };
    // Unlike the key fields, the address items do not come from the field table: they are added
    // here, and their scope and display are set on the item before the edit is made from it.
    const auto addr = [this](const QString &field, TKVAdresse umfang, QWidget *parent) {
        ThvsFIBSearchItem &item = sbProbe.AddItem(field, QStringLiteral("TkvsAdresse"));
        auto *a = static_cast<TkvsAdresse *>(item.Properties());
        a->SetUmfang(umfang);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
        QWidget *e = hvsFIBSearchBox_ui::CreateEdit(item, &srcMemProbe, parent);
        e->setProperty("kvField", QVariant::fromValue<void *>(memProbe.FieldByName(field)));
        editors_.insert(field.toUpper(), e);
        return e;
    };

    // head: supplier, barcode, number, dairy, dates, address
    auto *head = new QWidget(this);
    edLief_Molk = addr(QStringLiteral("LIEF_MOLK"), TKVAdresse::adLieferant, head);
    edLief_Molk->setObjectName(QStringLiteral("edLief_Molk"));
    edLief_Molk->setMinimumWidth(150);
    edMolkerei = addr(QStringLiteral("MOLKEREI_ID"), TKVAdresse::adMolkerei, head);
    edMolkerei->setObjectName(QStringLiteral("edMolkerei"));
    kvui::TkvFieldTable headTable;
    for (const char *n : {"BARCODE", "PNR_TW", "PDATUM", "PZEIT", "UDATUM"})
        headTable.push_back(*kvui::FindFieldDef(Fields, QString::fromLatin1(n)));
    const kvui::TkvEditorRows hr = kvui::BuildEditorRows(headTable, &srcMemProbe, head);
    const auto named = [&](const char *field, const char *name) {
        QWidget *e = hr.Editor(QString::fromLatin1(field));
        e->setObjectName(QString::fromLatin1(name));
        editors_.insert(QString::fromLatin1(field), e);
        // Read while hr.Layout still exists, as that layout knows which label belongs to which
        // editor.
        labels_.insert(e, qobject_cast<QLabel *>(hr.Layout->labelForField(e)));
        return e;
    };
    edBarcode = named("BARCODE", "edBarcode");
    edPNr_TW = named("PNR_TW", "edPNr_TW");
    edPDatum = named("PDATUM", "edPDatum");
    edPZeit = named("PZEIT", "edPZeit");
    edUDatum = named("UDATUM", "edUDatum");
    lOrg_LNr = new QLabel(head);
    lOrg_LNr->setObjectName(QStringLiteral("lOrg_LNr"));
    // the field it shows, named as the data-aware editors name theirs
    kvui::ShowsField(lOrg_LNr, QStringLiteral("ORG_LNR"));
    mAnschrift = new QPlainTextEdit(head);
    mAnschrift->setObjectName(QStringLiteral("mAnschrift"));
    mAnschrift->setReadOnly(true);
    mAnschrift->setFocusPolicy(Qt::NoFocus);
    mAnschrift->setMaximumHeight(90);
    auto *hg = new QGridLayout(head);
    hg->addWidget(new QLabel(QStringLiteral("Lieferant:"), head), 0, 0);
    auto *liefRow = new QHBoxLayout;
    liefRow->addWidget(edLief_Molk, 1);
    hg->addLayout(liefRow, 0, 1);
    hg->addWidget(lOrg_LNr, 0, 2);
    hg->addWidget(mAnschrift, 1, 1, 3, 2);
    int r = 0;
    for (QWidget *e : {edBarcode, edPNr_TW, edPDatum, edPZeit, edUDatum}) {
        e->setMinimumWidth(95);
        hg->addWidget(labels_.value(e), r, 3);
        hg->addWidget(e, r, 4);
        ++r;
    }
    hg->addWidget(new QLabel(QStringLiteral("Molkerei:"), head), 5, 0);
    hg->addWidget(edMolkerei, 5, 1, 1, 2);
    hg->setColumnStretch(1, 2);
    // Only the form layout goes: deleting a layout does not delete its widgets, which the grid
    // layout has taken over by now.
    delete hr.Layout;

    // values with their reasons; the marks beside them in their own panel
    pDetail = new QGroupBox(QStringLiteral(" Analysewerte "), this);
    pDetail->setObjectName(QStringLiteral("pDetail"));
    pBKZ = new QWidget(pDetail);
    pBKZ->setObjectName(QStringLiteral("pBKZ"));
    kvui::TkvFieldTable valueTable;
    for (const auto &w : kProbeBearbWerte)
        valueTable.push_back(*kvui::FindFieldDef(Fields, QString::fromLatin1(w.Field)));
    for (const char *n : {"FW", "KEIME", "TEMP"})
        valueTable.push_back(*kvui::FindFieldDef(Fields, QString::fromLatin1(n)));
    const kvui::TkvEditorRows vr = kvui::BuildEditorRows(valueTable, &srcMemProbe, pDetail);
    auto *dg = new QGridLayout(pDetail);
    auto *kg = new QGridLayout(pBKZ);
    kg->setContentsMargins(0, 0, 0, 0);
    dg->addWidget(new QLabel(QStringLiteral("Wert"), pDetail), 0, 1);
    dg->addWidget(new QLabel(QStringLiteral("Bearbeitungsgrund"), pDetail), 0, 2);
    // the marks stand in their own column, read-only
    dg->addWidget(pBKZ, 0, 3);
    kg->addWidget(new QLabel(QStringLiteral("Bearbeitungskennzeichen"), pBKZ), 0, 0);
    int row = 1;
    // Puts one value into the next row: label, editor, reason and mark in columns 0 to 3. Reason
    // and mark are made only with companions, as key needs their search items. The row counter
    // moves on in either case, so after a call the row just filled is row - 1.
    const auto place = [&](QWidget *e, QLabel *label, const QString &field, bool companions) {
        labels_.insert(e, label);
        editors_.insert(field, e);
        dg->addWidget(label, row, 0);
        dg->addWidget(e, row, 1);
        if (companions) {
            QWidget *bgr = key(field + QStringLiteral("_BGR"), pDetail);
            QWidget *bkz = key(field + QStringLiteral("_BKZ"), pBKZ);
            bgr->setMinimumWidth(200);
            dg->addWidget(bgr, row, 2);
            dg->addWidget(bkz, row, 3);
            bkzEditors_ << bkz;
        }
        ++row;
    };
    for (const auto &w : kProbeBearbWerte) {
        const QString f = QString::fromLatin1(w.Field);
        QWidget *e = vr.Editor(f);
        e->setObjectName(QString::fromLatin1(w.Editor));
        place(e, qobject_cast<QLabel *>(vr.Layout->labelForField(e)), f, true);
        if (f == QLatin1String("LAKT")) {
            // the dairies taking over FFT see it in this row instead
            lLakt_FFT = labels_.value(e);
            lLakt_FFT->setObjectName(QStringLiteral("lLakt_FFT"));
            for (const char *suffix : {"_BGR", "_BKZ"}) {
                QWidget *fft = key(QStringLiteral("FFT") + QString::fromLatin1(suffix), suffix[1] == 'K' ? pBKZ : pDetail);
                if (suffix[1] == 'K') {
                    dg->addWidget(fft, row - 1, 3);
                    bkzEditors_ << fft;
                } else
                    dg->addWidget(fft, row - 1, 2);
                fft->hide();
            }
        }
        // Placed here so that it stands directly under KEIME_O; having no entry in
        // kProbeBearbWerte, it gets its editor, label and kvField property by hand.
        if (f == QLatin1String("KEIME_O")) {
            // the inhibitor is a key of its own group
            edHemm = hvsFIBSearchBox_ui::CreateEdit(*sbProbe.ItemOf(QStringLiteral("HEMM")), &srcMemProbe, pDetail);
            edHemm->setObjectName(QStringLiteral("edHemm"));
            edHemm->setProperty("kvField", QVariant::fromValue<void *>(memProbe.FieldByName(QStringLiteral("HEMM"))));
            auto *l = new QLabel(QStringLiteral("Hemmst.:"), pDetail);
            l->setBuddy(edHemm);
            place(edHemm, l, QStringLiteral("HEMM"), true);
        }
    }
    // chloroform has no field here: shown, never edited
    edCHCL3 = new QLineEdit(pDetail);
    edCHCL3->setObjectName(QStringLiteral("edCHCL3"));
    auto *lChcl3 = new QLabel(QStringLiteral("CHCL3:"), pDetail);
    auto *cbChcl3 = new QLineEdit(pDetail);
    cbChcl3->setObjectName(QStringLiteral("cbCHCL3_BGR"));
    dg->addWidget(lChcl3, row, 0);
    dg->addWidget(edCHCL3, row, 1);
    dg->addWidget(cbChcl3, row, 2);
    for (QWidget *w : {static_cast<QWidget *>(lChcl3), edCHCL3, static_cast<QWidget *>(cbChcl3)})
        w->setEnabled(false);
    ++row;
    QList<QWidget *> fixed;
    // The companions flag must agree with the field table: of these three only KEIME has _BGR and
    // _BKZ there, so key would have no field to work on for FW or TEMP.
    for (const char *n : {"FW", "KEIME", "TEMP"}) {
        const QString f = QString::fromLatin1(n);
        QWidget *e = vr.Editor(f);
        e->setObjectName(f == QLatin1String("FW") ? QStringLiteral("edFW") : f == QLatin1String("KEIME") ? QStringLiteral("edKeime") : QStringLiteral("edTemp"));
        place(e, qobject_cast<QLabel *>(vr.Layout->labelForField(e)), f, f == QLatin1String("KEIME"));
        fixed << e;
    }
    delete vr.Layout;
    // Fetched now, while LAKT still maps to its editor; SetDairy can later set that entry to null.
    edMMenge = Editor(QStringLiteral("MMENGE"));
    edLakt = Editor(QStringLiteral("LAKT"));
    dg->setRowStretch(row, 1);

    // the sample's own mark, reason and state
    gbProbe = new QGroupBox(QStringLiteral(" Probe "), this);
    gbProbe->setObjectName(QStringLiteral("gbProbe"));
    auto *pf = new QFormLayout(gbProbe);
    QWidget *pbkz = key(QStringLiteral("P_BKZ"), gbProbe);
    pbkz->setObjectName(QStringLiteral("edP_BKZ"));
    QWidget *pbgr = key(QStringLiteral("P_BGR"), gbProbe);
    pbgr->setObjectName(QStringLiteral("edP_BGR"));
    auto *pstatus = new QLineEdit(gbProbe);
    pstatus->setObjectName(QStringLiteral("edPStatus"));
    kvui::ShowsField(pstatus, QStringLiteral("P_STATUS"));
    editors_.insert(QStringLiteral("P_STATUS"), pstatus);
    pf->addRow(QStringLiteral("BKZ:"), pbkz);
    pf->addRow(QStringLiteral("BGR:"), pbgr);
    pf->addRow(QStringLiteral("St.:"), pstatus);

    // fixed read-only parts: dairy, number, the sample's group, temperature, foreign water,
    // corrected bacteria count and every mark
    dm_DB_ui::SetEditsReadOnly({gbProbe}, {}, true, true);
    for (QWidget *w : QList<QWidget *>{edMolkerei, edPNr_TW} + fixed)
        setEditorReadOnly(w, true);
    for (QWidget *c : bkzEditors_)
        c->setEnabled(false);
    for (QWidget *c : gbProbe->findChildren<QComboBox *>())
        c->setEnabled(false);
    pstatus->setReadOnly(true);

    navFirst = new QToolButton(this);
    navPrior = new QToolButton(this);
    navNext = new QToolButton(this);
    navLast = new QToolButton(this);
    int to = 0;
    for (QToolButton *b : {navFirst, navPrior, navNext, navLast}) {
        b->setText(QStringList{QStringLiteral("|<"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral(">|")}[to]);
        b->setToolTip(QStringList{QStringLiteral("Erster Datensatz"), QStringLiteral("Vorheriger Datensatz"),
                                  QStringLiteral("Nächster Datensatz"), QStringLiteral("Letzter Datensatz")}[to]);
        // A copy per button: the lambda must keep this button's number, 0 for first to 3 for last,
        // and not the running counter.
        const int target = to++;
        connect(b, &QToolButton::clicked, this, kvui::Slot([this, target] { Navigate(target); }));
    }

    auto *mid = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(head);
    left->addWidget(gbProbe);
    left->addStretch(1);
    mid->addLayout(left, 1);
    mid->addWidget(pDetail, 2);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    auto *buttons = new QHBoxLayout;
    for (QToolButton *b : {navFirst, navPrior, navNext, navLast})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);
    buttons->addWidget(btnUebernehmen);
    auto *lay = new QVBoxLayout(this);
    lay->setObjectName(QStringLiteral("layMain"));
    lay->addLayout(mid, 1);
    lay->addLayout(buttons);
}

// Works on an editor and on the line edits inside it, since a composite edit may wrap one. A null
// editor is ignored, so callers may pass on the result of a lookup that found nothing.
void TfmProbeBearb::setEditorReadOnly(QWidget *editor, bool readOnly)
{
    if (!editor)
        return;
    QList<QLineEdit *> edits = editor->findChildren<QLineEdit *>();
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        edits << e;
    // A combo box has no read-only state of its own, so it is disabled instead and the rest is
    // skipped.
    if (auto *c = qobject_cast<QComboBox *>(editor)) {
        c->setEnabled(!readOnly);
        return;
    }
    // data-aware editors apply this again whenever their record is loaded
    if (auto *aware = dynamic_cast<kvui::TkvDataAware *>(editor))
        aware->Binding().EditorReadOnly = readOnly;
    for (QLineEdit *e : edits) {
        e->setReadOnly(readOnly);
        // Read-only edits drop out of the tab order but can still be clicked, so their text can be
        // selected and copied.
        e->setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
        dm_DB_ui::SetReadOnlyStyle(e);
    }
}

void TfmProbeBearb::enableWithLabel(const QString &fieldName, bool enable)
{
    QWidget *e = Editor(fieldName);
    if (!e)
        return;
    e->setEnabled(enable);
    if (QLabel *l = labels_.value(e))
        l->setEnabled(enable);
}

void TfmProbeBearb::buildActions()
{
    Actions = new kvui::TkvActionList(this);
    const auto act = [this](QAction *&a, const QString &text, const QString &hint, std::function<bool()> enabled,
                            std::function<void()> run) {
        a = new QAction(text, this);
        a->setToolTip(hint.isEmpty() ? text : hint);
        connect(a, &QAction::triggered, this, kvui::Slot([run] { run(); }));
        Actions->Add(a, std::move(enabled));
    };
    const auto open = [this] { return !IsRowState(rsUebernommen); };
    // modified_ is asked too, because after a post the buffer is back in browse state while its
    // changes have not reached the grid's row.
    const auto editing = [this] { return IsEditState(memProbe.State()) || modified_; };
    act(acProbe_Ruecksetzen, QStringLiteral("Rücksetzen"), QStringLiteral("Probe BKZ-zurücksetzen"), open, [this] { markControl(1, true); });
    act(acProbe_SProbe, QStringLiteral("Sonderprobe"), QStringLiteral("Probe BKZ-Sonderprobe"), open, [this] { markControl(7, true); });
    act(acProbe_Storno, QStringLiteral("Stornieren"), QStringLiteral("Probe BKZ-storniert setzen"), open, [this] { markControl(6, true); });
    act(acProbe_Del, QStringLiteral("Löschen"), QStringLiteral("Probe BKZ-zum Löschen markiert setzen"), open, [this] { markControl(8, true); });
    act(acWert_Ruecksetzen, QStringLiteral("Rücksetzen"), {}, open, [this] { markControl(1, false); });
    act(acWert_SProbe, QStringLiteral("Sonderprobe"), {}, open, [this] { markControl(7, false); });
    act(acWert_Storno, QStringLiteral("Stornieren"), {}, open, [this] { markControl(6, false); });
    act(acWert_Del, QStringLiteral("Löschen"), {}, open, [this] { markControl(8, false); });
    // Only the modal result is set; DoCloseQuery does the saving, and an error there stops the
    // close.
    act(acOK, QStringLiteral("OK"), QStringLiteral("Speichern & Schließen"), editing, [this] { SetModalResult(mrOk); });
    // Saves without a question and loads the row again, so that the window shows what the grid's
    // dataset now holds.
    act(acUebernehmen, QStringLiteral("Übernehmen"), {}, editing, [this] {
        SaveChanges(false);
        LoadRow();
    });
    act(acAbbrechen, QStringLiteral("Abbrechen"), {}, [] { return true; }, [this] { SetModalResult(mrCancel); });
    act(acLieferant_Ausw, QStringLiteral("Auswahl Lieferant"), QStringLiteral("Auswahl Lieferant"),
        [this] { return IsRowState(rsTourProbe); }, [this] {
            // A result of 0 or less changes nothing. Setting LIEF_MOLK runs liefMolkChanged, which
            // fills in the supplier's number and status and, through LIEFERANT_ID, the address.
            const qintptr id = kvWindowMessages::Call(kvWindowMessages::TEntry::AuswLieferant, sbProbe.Molkerei());
            if (id > 0) {
                if (!IsEditState(memProbe.State()))
                    memProbe.Edit();
                memProbe.FieldByName(QStringLiteral("LIEF_MOLK"))->SetAsInteger(int(id));
                focusNextChild();
            }
        });
    act(acLieferant_Edit, QStringLiteral("Lieferant bearbeiten"), QStringLiteral("Lieferant bearbeiten"), [this] {
        return Molkerei != 3 && memProbe.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger() != 0;
    }, [this] {
        kvWindowMessages::Call(kvWindowMessages::TEntry::ErfLieferant, 1, memProbe.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger());
    });
    act(acLieferant_Info, QStringLiteral("Info Lieferant"), QStringLiteral("Info Lieferant"),
        [this] { return memProbe.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger() != 0; }, [this] {
            const TField *pd = memProbe.FieldByName(QStringLiteral("PDATUM"));
            // Posted rather than called, so it is handled after this slot has returned; the date
            // travels as a day number, 0 when there is none.
            kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_INFO_LIEFERANT,
                              memProbe.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger(),
                              qintptr(pd->IsNull() ? 0 : kv::TDateTime::fromDate(pd->AsDate()).days()));
        });

    // the sample's and the value's marks share their captions: the parts by name, as the tests find them
    const std::pair<QAction *, const char *> names[] = {
        {acProbe_Ruecksetzen, "acProbe_Ruecksetzen"}, {acProbe_SProbe, "acProbe_SProbe"}, {acProbe_Storno, "acProbe_Storno"},
        {acProbe_Del, "acProbe_Del"}, {acWert_Ruecksetzen, "acWert_Ruecksetzen"}, {acWert_SProbe, "acWert_SProbe"},
        {acWert_Storno, "acWert_Storno"}, {acWert_Del, "acWert_Del"}};
    for (const auto &[a, name] : names)
        a->setObjectName(QString::fromLatin1(name));

    auto *tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("tbProbe"));
    tb->addActions({acProbe_Ruecksetzen, acProbe_SProbe, acProbe_Del, acProbe_Storno});
    tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, tb);
    for (QToolButton *b : tb->findChildren<QToolButton *>())
        b->setFocusPolicy(Qt::NoFocus);

    auto *pmProbe = new QMenu(this);
    pmProbe->addActions({acLieferant_Ausw, acLieferant_Edit, acLieferant_Info});
    pmProbe->addSeparator();
    pmProbe->addActions({acWert_Ruecksetzen, acWert_SProbe, acWert_Storno, acWert_Del});
    auto *pmEWert = new QMenu(this);
    pmEWert->addActions({acWert_Ruecksetzen, acWert_SProbe, acWert_Storno, acWert_Del});
    const auto popup = [this](QWidget *w, QMenu *menu) {
        // An inner line edit receives the click and would show its own menu, so it needs the
        // handler as well. The outer editor w is remembered and not the target, because
        // valueEditors_ and the field lookup work with outer editors.
        QList<QWidget *> targets{w};
        for (QLineEdit *e : w->findChildren<QLineEdit *>())
            targets << e;
        for (QWidget *target : targets) {
            target->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(target, &QWidget::customContextMenuRequested, this, [this, w, target, menu](const QPoint &p) {
                lastValueEditor_ = w;
                Actions->UpdateActions();
                menu->exec(target->mapToGlobal(p));
            });
        }
    };
    popup(edLief_Molk, pmProbe);
    valueEditors_ << edLief_Molk << edHemm;
    for (const auto &w : kProbeBearbWerte) {
        // Must run before the first SetDairy, while LAKT is still mapped. The same widget serves
        // FFT later, so the list does not need changing.
        valueEditors_ << Editor(QString::fromLatin1(w.Field));
        popup(valueEditors_.last(), pmEWert);
    }
    popup(edHemm, pmEWert);

    // the supplier's three buttons beside its editor
    auto *row = edLief_Molk->parentWidget()->findChild<QGridLayout *>();
    // Finds the box that buildUi placed at row 0, column 1; if the supplier editor moves to
    // another cell, this position must move too.
    if (auto *liefRow = row ? qobject_cast<QHBoxLayout *>(row->itemAtPosition(0, 1)->layout()) : nullptr)
        for (QAction *a : {acLieferant_Ausw, acLieferant_Edit, acLieferant_Info}) {
            auto *b = new QToolButton(edLief_Molk->parentWidget());
            b->setText(a == acLieferant_Ausw ? QStringLiteral("...") : a == acLieferant_Edit ? QStringLiteral("B") : QStringLiteral("i"));
            b->setToolTip(a->toolTip());
            b->setFocusPolicy(Qt::NoFocus);
            connect(b, &QToolButton::clicked, a, &QAction::trigger);
            // The button is only connected to the action's trigger, so the enabled state has to be
            // copied whenever the action changes.
            connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
            liefRow->addWidget(b);
        }
    connect(btnOK, &QPushButton::clicked, acOK, &QAction::trigger);
    connect(btnUebernehmen, &QPushButton::clicked, acUebernehmen, &QAction::trigger);
    connect(btnAbbrechen, &QPushButton::clicked, acAbbrechen, &QAction::trigger);
    for (auto [b, a] : {std::pair<QPushButton *, QAction *>{btnOK, acOK}, {btnUebernehmen, acUebernehmen}})
        connect(a, &QAction::changed, b, [b = b, a = a] { b->setEnabled(a->isEnabled()); });
    // the value editors remember the last focused one for the value marks
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Climbs from the focused widget to a listed editor and stops at the window. When the
        // focus goes to a button nothing matches, so the last value editor stays the target of the
        // value marks.
        for (QWidget *w = now; w && w != this; w = w->parentWidget())
            if (valueEditors_.contains(w)) {
                lastValueEditor_ = w;
                return;
            }
    });
}

// Sends a mark to the buffer through SetControlKZ. The whole sample is addressed by the supplier
// editor, whose field LIEF_MOLK makes that routine open the dialog. When the supplier editor is
// also the last one focused, a value mark takes the same way.
void TfmProbeBearb::markControl(int mark, bool wholeSample)
{
    QWidget *control = wholeSample ? edLief_Molk : lastValueEditor_;
    if (!control)
        return;
    fm_BKZ_setzen::SetControlKZ(control, mark, &db_);
    Actions->UpdateActions();
}

void TfmProbeBearb::installHandlers()
{
    const auto field = [this](const char *n) { return memProbe.FieldByName(QString::fromLatin1(n)); };
    // modified_ is only raised here, not lowered, so it outlasts a post; a cancel, a load, a
    // write-back or hiding the window takes it back.
    srcMemProbe.OnStateChange = [this](TDataSource &) {
        if (!Loading)
            modified_ = IsEditState(memProbe.State()) || modified_;
        if (Actions)
            Actions->UpdateActions();
    };
    // a cancelled edit leaves the row as it was loaded
    memProbe.AfterCancel = [this](TDataSet &) {
        if (!Loading)
            modified_ = false;
    };
    // An exception in BeforeEdit keeps the dataset out of edit state, so a row taken over is
    // protected here even if an editor was left open. Loading is let through, as the buffer is
    // refilled for such rows too.
    memProbe.BeforeEdit = [this](TDataSet &) {
        if (!Loading && IsRowState(rsUebernommen))
            throw kv::EAbort();
    };
    // Barcodes are kept at 8 places: 123 is stored as 00000123, and blank text as NULL.
    field("BARCODE")->OnSetText = [](TField &f, const QString &text) {
        const QString t = text.trimmed();
        if (t.isEmpty())
            f.Clear();
        else
            f.SetAsString(HVS_Str::PadZeroLeft(t, 8));
    };
    // BARCODE_ID follows the text, so both fields change together. A negative id from FindBarcode
    // aborts before BARCODE_ID is touched, which leaves the old id in place.
    field("BARCODE")->OnValidate = [this](TField &f) {
        if (Loading)
            return;
        TField *id = memProbe.FieldByName(QStringLiteral("BARCODE_ID"));
        if (f.IsNull() || f.AsString().isEmpty()) {
            id->Clear();
            return;
        }
        if (!Tr.active())
            Tr.start();
        const int bc = kvTools::FindBarcode(Tr, f.AsString(), job_, true);
        if (bc < 0)
            throw kv::EAbort();
        id->SetAsInteger(bc);
    };
    // Changing the day drops the time entered for the old one; on loading both come from the row,
    // so nothing is cleared.
    field("PDATUM")->OnValidate = [this](TField &) {
        if (!Loading)
            memProbe.FieldByName(QStringLiteral("PZEIT"))->Clear();
    };
    // Starts a chain: liefMolkChanged sets LIEFERANT_ID and LIEFERANT, and their own handlers load
    // the address and refresh the original number. It runs while loading as well.
    field("LIEF_MOLK")->OnChange = [this](TField &f) { liefMolkChanged(f); };
    field("LIEFERANT_ID")->OnChange = [this](TField &f) {
        QStringList lines;
        const int lm = memProbe.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger();
        if (!f.IsNull() && lm > 0) {
            if (!Tr.active())
                Tr.start();
            kvTools::LoadAdressBlock(Tr, lm, 1, lines);
        }
        mAnschrift->setPlainText(lines.join(QLatin1Char('\n')));
    };
    kvFieldKeys::ShowStatusTexts(field("P_STATUS"), true);
    field("P_STATUS")->OnChange = [this](TField &f) {
        if (auto *e = qobject_cast<QLineEdit *>(Editor(QStringLiteral("P_STATUS"))))
            e->setText(f.DisplayText());
    };
    // Text appears only for display and only when the number differs from LIEFERANT: ORG_LNR 12
    // with LIEFERANT 15 shows "Org. LNr. 12", equal numbers show nothing.
    field("ORG_LNR")->OnGetText = [this](TField &f, QString &text, bool display) {
        text.clear();
        const TField *lief = memProbe.FieldByName(QStringLiteral("LIEFERANT"));
        if (display && !f.IsNull() && f.AsString() != lief->AsString())
            text = QStringLiteral("%1 %2").arg(QStringLiteral("Org. LNr."), f.AsString());
    };
    // Runs when SaveChanges posts and before WriteBack, so a failed check stops the save with the
    // grid's row untouched.
    memProbe.BeforePost = [this](TDataSet &ds) {
        if (Loading)
            return;
        kvTools::CheckDateFields(ds);
        const TField *probe = ds.FieldByName(QStringLiteral("PROBE"));
        TField *pd = ds.FieldByName(QStringLiteral("PDATUM"));
        TField *ud = ds.FieldByName(QStringLiteral("UDATUM"));
        // Only rows with a nonzero tour sample need a sampling date; a batch sample alone may go
        // without.
        if (!probe->IsNull() && probe->AsInteger() != 0 && pd->IsNull()) {
            pd->FocusControl();
            RaiseInputError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(pd->DisplayLabel()));
        }
        // One filled value in use by the dairy is enough to require UDATUM; a value outside
        // ActiveValues does not ask for it.
        for (const QString &n : ActiveValues)
            if (!ds.FieldByName(n)->IsNull() && ud->IsNull()) {
                ud->FocusControl();
                RaiseInputError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(ud->DisplayLabel()));
            }
        if (!pd->IsNull() && !ud->IsNull() && ud->AsDate() < pd->AsDate())
            RaiseInputError(QStringLiteral("P-Datum muss <= U-Datum sein!"));
    };
    // the values' colours follow their plausibility
    for (const auto &w : kProbeBearbWerte) {
        const QString n = QString::fromLatin1(w.Field);
        TField *f = memProbe.FieldByName(n);
        auto previous = f->OnChange;
        f->OnChange = [this, previous, n](TField &fld) {
            if (previous)
                previous(fld);
            colourValue(n);
        };
    }
    lOrg_LNr->setText(QString());
    const auto refreshOrg = [this](TField &) { lOrg_LNr->setText(memProbe.FieldByName(QStringLiteral("ORG_LNR"))->DisplayText()); };
    field("ORG_LNR")->OnChange = refreshOrg;
    auto liefPrev = field("LIEFERANT")->OnChange;
    // The label depends on LIEFERANT as well as ORG_LNR, so a change of either must refresh it.
    field("LIEFERANT")->OnChange = [refreshOrg, liefPrev](TField &f) {
        if (liefPrev)
            liefPrev(f);
        refreshOrg(f);
    };
}

// Brings the supplier's ids and the status bits in line with a new LIEF_MOLK. A NULL is looked up
// as id 0.
void TfmProbeBearb::liefMolkChanged(TField &f)
{
    const int lm = f.IsNull() ? 0 : f.AsInteger();
    if (!Tr.active())
        Tr.start();
    hvs_FIBTools::CopyQueryRow(memProbe, Tr,
                               QStringLiteral("select LIEFERANT as LIEFERANT_ID, NUMMER as LIEFERANT from KV_LIEF_MOLK where ID=:ID"),
                               false, nullptr, {{QStringLiteral("ID"), lm}});
    // On loading P_STATUS comes from the row itself and must not be worked out again.
    if (Loading)
        return;
    TField *status = memProbe.FieldByName(QStringLiteral("P_STATUS"));
    int bits = status->IsNull() ? 0 : status->AsInteger();
    // Takes out the bits worth 8 and 16 and keeps the rest, so 25 becomes 1. Without a sampling
    // date or a result row they stay out.
    bits &= ~((1 << 3) | (1 << 4));
    const TField *pd = memProbe.FieldByName(QStringLiteral("PDATUM"));
    kv::fb::Statement q(db_, Tr,
                        QStringLiteral("SELECT LIEF_MOLK, ANMELDUNG, ABMELDUNG, AKTIV, BEW_MONAT, N_ZZ, N_KZ, SPERRE, FREIGABE, AART "
                                       "FROM KVP_I_LIEFERANT_LSPERRE(:LIEF_MOLK)"));
    q.param(QStringLiteral("LIEF_MOLK")).setInteger(lm);
    q.execute();
    if (q.next() && !pd->IsNull()) {
        const QDate d = pd->AsDate();
        const auto date = [&q](const char *n) {
            const auto v = q.field(QString::fromLatin1(n));
            return v.isNull() ? QDate() : v.asDate();
        };
        const QDate sperre = date("SPERRE"), freigabe = date("FREIGABE"), abmeldung = date("ABMELDUNG");
        // Both ends count: blocked from day 1 and released on day 10, a sample of day 10 still
        // gets the bit worth 8 and one of day 11 does not. Without a release date the block has no
        // end.
        if (sperre.isValid() && sperre <= d && (!freigabe.isValid() || d <= freigabe))
            bits |= 1 << 3;
        const auto aktiv = q.field(QStringLiteral("AKTIV"));
        // AKTIV 0 sets the bit worth 16 whatever the date; a deregistration sets it from its own
        // day on. A NULL in AKTIV does not count as inactive.
        if ((!aktiv.isNull() && aktiv.asInteger() == 0) || (abmeldung.isValid() && d >= abmeldung))
            bits |= 1 << 4;
    }
    q.close();
    status->SetAsInteger(bits);
}

// Colours one value by its plausibility, or falls back to the base colour. It returns while
// Loading is set, so LoadRow has to call it for the listed values once the row is complete.
void TfmProbeBearb::colourValue(const QString &fieldName)
{
    QWidget *e = Editor(fieldName);
    if (!e || Loading)
        return;
    const int st = ProbeModule ? ProbeModule->FieldStatus(memProbe.FieldByName(fieldName), memProbe.FieldByName(QStringLiteral("P_STATUS")))
                               : -1;
    const char *style = st == 1 ? "syPlausiNorm_Kl" : st == 2 ? "syPlausiNorm_Gr" : st == 3 ? "syUeberschreiter" : nullptr;
    if (style && dmDB) {
        if (const TcxStyle *s = dmDB->srGrid.Find(QString::fromLatin1(style))) {
            dm_DB_ui::ApplyEditStyle(e, *s);
            return;
        }
    }
    QColor c = CurColor;
    if (fieldName == QLatin1String("MMENGE") && !IsRowState(rsTourProbe) && dmDB)
        if (const TcxStyle *s = dmDB->srGrid.Find(QStringLiteral("syReadOnly")))
            c = dm_DB_ui::ToQColor(s->Color);
    if (c.isValid()) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, c);
        e->setPalette(p);
    }
}

// rfUebernommen outranks the others: with rfProbe and rfUebernommen set only rsUebernommen is
// true. Tour and batch sample can both be true for one row.
bool TfmProbeBearb::IsRowState(TRowState state) const
{
    const bool taken = RowState & rfUebernommen;
    switch (state) {
    case rsTourProbe: return (RowState & rfProbe) && !taken;
    case rsLaborProbe: return (RowState & rfBatchProbe) && !taken;
    case rsUebernommen: return taken;
    }
    return false;
}

// Takes over the grid's dataset, which must stay alive until Unbind. Raises when the grid is null
// or has no dataset, before anything is bound.
void TfmProbeBearb::Open(kvui::TkvGrid *grid, int dairy)
{
    TDataSet *ds = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    if (!ds)
        RaiseInputError(QStringLiteral("ungültiges TControl"));
    grid_ = grid;
    srcProben.SetDataSet(ds);
    SetDairy(dairy);
    LoadRow();
}

void TfmProbeBearb::Unbind()
{
    srcProben.SetDataSet(nullptr);
    grid_ = nullptr;
}

// Fits search items, editors and ActiveValues to a dairy. An unchanged dairy returns at once, so
// moving between rows of one dairy does not go through the editors again.
void TfmProbeBearb::SetDairy(int dairy)
{
    if (dairy == Molkerei)
        return;
    Molkerei = dairy;
    sbProbe.SetMolkerei(dairy);
    const auto active = [this](int kind) { return ProbeModule && ProbeModule->IsUebernahmeArt(Molkerei, quint8(kind)); };
    const bool usesFFT = active(4);
    lLakt_FFT->setText(usesFFT ? QStringLiteral("FFT:") : QStringLiteral("Lakt.:"));
    // edLakt has to be a data-aware editor for this cast. The one widget then edits FFT in place
    // of LAKT when the dairy takes over kind 4.
    auto *lakt = dynamic_cast<kvui::TkvDataAware *>(edLakt);
    lakt->SetDataField(usesFFT ? QStringLiteral("FFT") : QStringLiteral("LAKT"));
    // Both names are emptied before one gets the editor, so Editor returns null for the value not
    // in use and the loop below leaves it out.
    editors_.insert(QStringLiteral("LAKT"), nullptr);
    editors_.insert(QStringLiteral("FFT"), nullptr);
    editors_.insert(usesFFT ? QStringLiteral("FFT") : QStringLiteral("LAKT"), edLakt);
    labels_.insert(edLakt, lLakt_FFT);
    for (const char *suffix : {"_BGR", "_BKZ"}) {
        Editor(QStringLiteral("LAKT") + QString::fromLatin1(suffix))->setVisible(!usesFFT);
        Editor(QStringLiteral("FFT") + QString::fromLatin1(suffix))->setVisible(usesFFT);
    }
    ActiveValues.clear();
    for (int i = 0; i < memProbe.FieldCount(); ++i) {
        const TField *f = memProbe.Fields(i);
        const int kind = kvConstPWert::PWertByField(*f, 3);
        // Kinds 0, 6 and 19 are passed over, so their editors stay as they are and they do not
        // enter ActiveValues.
        if (kind == 0 || kind == 6 || kind == 19)
            continue;
        QWidget *e = Editor(f->FieldName());
        const bool on = active(kind);
        if (!e)
            continue;
        enableWithLabel(f->FieldName(), on);
        if (on)
            ActiveValues << f->FieldName();
        for (const char *suffix : {"_BGR", "_BKZ"})
            if (QWidget *c = Editor(f->FieldName() + QString::fromLatin1(suffix)))
                c->setEnabled(on && suffix[1] == 'G');
    }
}

// Fills the buffer from the grid's current row. Loading holds back the checks and the derived
// status meanwhile, and also stops a second call from inside the first.
void TfmProbeBearb::LoadRow()
{
    TDataSet *ds = srcProben.DataSet();
    if (Loading || !ds)
        return;
    Loading = true;
    // Runs on errors too; without it the handlers would stay silent for good, and the load itself
    // could count as a change.
    const auto done = qScopeGuard([this] {
        Loading = false;
        modified_ = false;
        Actions->UpdateActions();
    });
    const auto intOf = [ds](const char *n) { return kvdata::IntOf(*ds, n); };
    int dairy = intOf("MOLKEREI_ID");
    // A row without supplier and with dairy 0 or 3 gets its dairy from the tour, if it has one; 3
    // is used when the tour is not found.
    if ((dairy == 0 || dairy == 3) && intOf("LIEF_MOLK") == 0 && !kvdata::NullOf(*ds, "TOUR_ID")) {
        if (!Tr.active())
            Tr.start();
        kv::fb::Statement q(db_, Tr, QStringLiteral("select MOLKEREI from KV_TOUR where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(intOf("TOUR_ID"));
        const QVariant m = q.scalar();
        dairy = m.isValid() ? m.toInt() : 3;
    }
    // SetDairy comes before PrepareEditors, which goes through the ActiveValues it builds.
    SetDairy(dairy);
    PrepareEditors(*ds);
    hvs_dbtools::CancelIfEditing(memProbe);
    hvs_dbtools::ReopenAndAppend(memProbe);
    kvTools::CopyRecord(memProbe, *ds, {QStringLiteral("MOLKEREI_ID")});
    // Left out of the copy because the dairy may have been worked out above; the buffer gets the
    // one in use.
    memProbe.FieldByName(QStringLiteral("MOLKEREI_ID"))->SetAsInteger(sbProbe.Molkerei());
    memProbe.Post();
    lOrg_LNr->setText(memProbe.FieldByName(QStringLiteral("ORG_LNR"))->DisplayText());
    // Must be off before colouring, since colourValue does nothing while it is set.
    Loading = false;
    for (const auto &w : kProbeBearbWerte)
        colourValue(QString::fromLatin1(w.Field));
}

void TfmProbeBearb::PrepareEditors(const TDataSet &ds)
{
    // Each flag says that its key is not NULL in the row: PROBE 5 with the other two NULL gives
    // rfProbe alone, and a filled UERGEBNIS adds rfUebernommen.
    RowState = (kvdata::NullOf(ds, "PROBE") ? 0 : rfProbe) | (kvdata::NullOf(ds, "BATCHPROBE") ? 0 : rfBatchProbe) |
               (kvdata::NullOf(ds, "UERGEBNIS") ? 0 : rfUebernommen);
    const bool taken = IsRowState(rsUebernommen);
    QColor ro;
    if (dmDB)
        if (const TcxStyle *s = dmDB->srGrid.Find(QStringLiteral("syReadOnly")))
            ro = dm_DB_ui::ToQColor(s->Color);
    CurColor = taken && ro.isValid() ? ro : NormColor;
    setEditorReadOnly(edBarcode, taken);
    setEditorReadOnly(edUDatum, taken || IsRowState(rsLaborProbe));
    // False for a row taken over as well, so such a row needs no test of its own here.
    const bool tour = IsRowState(rsTourProbe);
    for (QWidget *e : {edLief_Molk, edPDatum, edPZeit, edMMenge, Editor(QStringLiteral("MMENGE_BGR"))})
        setEditorReadOnly(e, !tour);
    for (const QString &n : ActiveValues) {
        setEditorReadOnly(Editor(n), taken);
        setEditorReadOnly(Editor(n + QStringLiteral("_BGR")), taken);
    }
}

// Posts the buffer and writes it to the grid's row, after a question if ask is set. It returns
// normally when the changes were saved, dropped or not there at all, and throws when the caller
// must not go on.
void TfmProbeBearb::SaveChanges(bool ask)
{
    if (!modified_ && !IsEditState(memProbe.State()))
        return;
    // 2 saves, 1 drops the changes and another answer aborts; without a question it stays 2.
    int answer = 2;
    if (ask)
        answer = fm_Frage::Ask(QStringLiteral("Änderungen verwerfen!"));
    if (answer == 1) {
        hvs_dbtools::CancelIfEditing(memProbe);
        // Changes already posted into the buffer are not undone here, only no longer counted;
        // Navigate then loads a row over them.
        modified_ = false;
        return;
    }
    if (answer != 2)
        throw kv::EAbort();
    hvs_dbtools::PostIfEditing(memProbe);
    hvs_dbtools::RunWithWaitForm([this] { WriteBack(); });
}

void TfmProbeBearb::WriteBack()
{
    TDataSet *ds = srcProben.DataSet();
    if (!ds)
        return;
    // Ends the editor's own transaction first, so what was done in it, such as the barcode lookup,
    // is settled before the row is posted.
    if (Tr.active())
        Tr.commit();
    ds->DisableControls();
    const auto enable = qScopeGuard([ds] { ds->EnableControls(); });
    if (!IsEditState(ds->State()))
        ds->Edit();
    // A failed post takes the grid's row out of edit state and passes the error on. modified_
    // stays set, so the buffer can be corrected and saved again.
    try {
        QStringList except;
        // Without a supplier the dairy in the buffer may only have been derived from the tour by
        // LoadRow, so the row keeps its own MOLKEREI_ID.
        if (memProbe.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger() == 0)
            except << QStringLiteral("MOLKEREI_ID");
        // the record id of the buffer is its own
        except << TMemData::RecIdName();
        kvTools::CopyRecord(*ds, memProbe, except);
        ds->Post();
    } catch (...) {
        if (IsEditState(ds->State()))
            ds->Cancel();
        throw;
    }
    modified_ = false;
}

void TfmProbeBearb::Navigate(int to)
{
    TDataSet *ds = srcProben.DataSet();
    if (!ds)
        return;
    // Saved before the cursor moves, as WriteBack writes to whatever row is current. An abort
    // throws, and the grid stays on its row.
    SaveChanges(true);
    switch (to) {
    case 0: ds->First(); break;
    case 1: ds->Prior(); break;
    case 2: ds->Next(); break;
    default: ds->Last(); break;
    }
    LoadRow();
}

void TfmProbeBearb::DoCloseQuery(bool &canClose)
{
    // An exception from the checks or the write leaves before the close is confirmed, and the
    // input is kept.
    if (ModalResult() == mrOk) {
        SaveChanges(false);
    } else if (ModalResult() == mrCancel || ModalResult() == mrNone) {
        // Asks only when something would be lost; a refusal aborts the close before anything is
        // cancelled.
        if (modified_ || IsEditState(memProbe.State()))
            ConfirmOrAbort(QStringLiteral("Änderungen verwerfen!"));
        hvs_dbtools::CancelIfEditing(memProbe);
        modified_ = false;
        Tr.rollbackIfActive();
    }
    canClose = true;
}

void TfmProbeBearb::hideEvent(QHideEvent *e)
{
    TfmLeer::hideEvent(e);
    // leaving the window empties the buffer
    Loading = true;
    // Loading keeps the checks and the change tracking out while an empty row is appended and
    // posted, so the window holds no old sample when it is used again.
    hvs_dbtools::CancelIfEditing(memProbe);
    hvs_dbtools::ReopenAndAppend(memProbe);
    memProbe.Post();
    Loading = false;
    modified_ = false;
}

namespace fm_ProbeBearb {

int Execute(TfmProbeBearb &editor, kvui::TkvGrid *grid, int dairy)
{
    editor.Open(grid, dairy);
    // Installed once Open has bound a dataset, so it also runs when ShowModal throws; the editor
    // then holds no pointer to a grid that may go before it.
    const auto unbind = qScopeGuard([&editor] { editor.Unbind(); });
    return editor.ShowModal();
}

} // namespace fm_ProbeBearb
