/*
 * Edits a group of samples as one unit: Work holds the data, while the memory tables memErf (one
 * header record) and memLiefUErg (one record per sample) feed the edits and the grid. SetMode must
 * run before Laden, because the mode decides which columns and buttons apply. User changes travel
 * through the fields' OnChange handlers into Work, and RowChanged or ShowRows carry its derived
 * marks back to the table. The flag loading_ marks the window's own writes so that they do not
 * return as user input. Save posts open edits, copies the header into Work, has it checked and
 * then stored.
 */
#include "lab/results/ui/fm_ErfUErgebnis_Gr.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/kvException.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/samples/ui/fm_BKZ_setzen.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QScopeGuard>
#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
using kvui::TkvEditorKind;
// Number of header entries at the front of Fields: indexes 0 to 7 are shown values, 8 to 10 are
// PDATUM_NEU, BKZ_NEU and BGR_NEU, and the row fields start at 11. It has to change together with
// the header entries, or the two tables are cut in the wrong place.
constexpr int kHeaderFields = 11;
// Index of the first header field that goes into the correction box: PDATUM_NEU is the ninth
// entry, hence 8.
constexpr int kParameterFrom = 8;
} // namespace

// One list for two datasets, cut at kHeaderFields. PDATUM occurs in both halves, as a text with a
// date range in the header and as a date in the rows, so the halves cannot share a dataset. The
// Band numbers are positions in the band list that the constructor passes to the grid.
const kvui::TkvFieldTable TfmUErgBearb_Gr::Fields = {
    {.FieldName = "BATCH_TW", .Caption = "Batch TW", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "TOUR_NR", .Caption = "Tour", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "FAHRER", .Caption = "Fahrer", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "FAHRZEUG", .Caption = "Fahrzeug", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "BATCH_LABOR", .Caption = "Labordatei", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "PDATUM", .Caption = "P-Datum", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .Editor = TkvEditorKind::Date, .DisplayFormat = "dd.mm.yy", .ReadOnly = true},
    {.FieldName = "ANZ_PROBEN", .Caption = "Proben", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "PDATUM_NEU", .Caption = "korrigiertes P-Datum", .DataType = ftDate, .Editor = TkvEditorKind::Date, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "BKZ_NEU", .Caption = "Bearbeitungskennzeichen", .DataType = ftInteger, .Editor = TkvEditorKind::Combo,
     .Items = {{"unverändert", 0}, {"Rücksetzen", 1}, {"Sonderproben", 2}, {"Stornieren", 3}}},
    // the reason: a key in its search edit
    {.FieldName = "BGR_NEU", .Caption = "Bearbeitungsgrund", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Key = true},
    // the rows
    // the rows, under the bands "", "Probenahme", "Lieferant", "Probe", "Barcode", "M-Menge" and the value's
    {.FieldName = "Aktiv", .Caption = "korrigiert", .DataType = ftInteger, .Editor = TkvEditorKind::CheckBox, .Width = 60, .Band = 0, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "ID", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "PDATUM", .Caption = "Datum", .DataType = ftDate, .Editor = TkvEditorKind::None, .Width = 70, .DisplayFormat = "dd.mm.yy", .ReadOnly = true, .Band = 1},
    {.FieldName = "PZEIT", .Caption = "Zeit", .DataType = ftString, .Size = 5, .Editor = TkvEditorKind::None, .Width = 45, .ReadOnly = true, .Band = 1},
    {.FieldName = "MOLKEREI_ID", .Caption = "Molkerei", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 110, .ReadOnly = true, .Band = 2},
    {.FieldName = "LIEF_MOLK", .Caption = "Lieferant", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 130, .ReadOnly = true, .Band = 2},
    {.FieldName = "P_BKZ", .Caption = "BKZ", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 90, .ReadOnly = true, .Band = 3, .Key = true},
    {.FieldName = "P_BGR", .Caption = "BGR", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 90, .ReadOnly = true, .Band = 3, .Key = true},
    {.FieldName = "BARCODE", .Caption = "Barcode", .DataType = ftString, .Size = 8, .Editor = TkvEditorKind::None, .Width = 70, .ReadOnly = true, .Band = 4},
    {.FieldName = "MMENGE", .Caption = "M-Menge", .DataType = ftFloat, .Editor = TkvEditorKind::None, .Width = 60, .DisplayFormat = "#,##0", .ReadOnly = true, .Band = 5},
    {.FieldName = "Wert", .Caption = "Wert", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 110, .Band = 6},
    {.FieldName = "BKZ", .Caption = "BKZ", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 90, .ReadOnly = true, .Band = 6, .Key = true},
    {.FieldName = "BGR", .Caption = "BGR", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Width = 90, .ReadOnly = true, .Band = 6, .Key = true},
};

TfmUErgBearb_Gr::TfmUErgBearb_Gr(kv::fb::Database &db, int job, QWidget *owner) : TfmLeer(owner), TrSuche(db, this, QStringLiteral("TrSuche")), db_(db)
{
    Work = std::make_unique<TUErgGruppe>(db, job);
    const kvui::TkvFieldTable head(Fields.begin(), Fields.begin() + kHeaderFields);
    const kvui::TkvFieldTable rows(Fields.begin() + kHeaderFields, Fields.end());
    kvui::CreateFields(head, memErf);
    memErf.Open();
    // The header table works with a single record, appended here so that the bound edits have one
    // before Laden fills it.
    memErf.Append();
    kvui::CreateFields(rows, memLiefUErg);
    memLiefUErg.Open();

    Kopf = kvui::BuildEditorRows(kvui::TkvFieldTable(head.begin(), head.begin() + kParameterFrom), &dsErf, this);
    Parameter = kvui::BuildEditorRows(kvui::TkvFieldTable(head.begin() + kParameterFrom, head.end()), &dsErf, this);
    pParameter = new QGroupBox(QStringLiteral(" Korrektur "), this);
    pParameter->setLayout(Parameter.Layout);
    sbErf.SetDatabase(&db, &TrSuche);
    sbErf.SetDataSet(&memErf);
    hvsFIBSearchBox_ui::AddKeyFields(sbErf, head, TKVSchlAnzeige::saKurznameText);
    // BGR_NEU is declared without an editor, so its search edit is made by hand and added below
    // the built rows. AddKeyFields has to run before this line because the result of ItemOf is
    // dereferenced. The object name is the handle by which the BKZ_NEU handler and event() find
    // the edit again.
    QWidget *edBGR = hvsFIBSearchBox_ui::CreateEdit(*sbErf.ItemOf(QStringLiteral("BGR_NEU")), &dsErf, pParameter);
    edBGR->setObjectName(QStringLiteral("cbBGR_NEU"));
    Parameter.Layout->addRow(QStringLiteral("Bearbeitungsgrund"), edBGR);
    cbUErgebnis_auswaehlen = new QCheckBox(QStringLiteral("alle U-Ergebnisse auswählen"), this);
    // Ticked before the signal is connected, so building the window does not run the handler.
    // Laden later reads this box to decide how fresh rows start.
    cbUErgebnis_auswaehlen->setChecked(true);
    connect(cbUErgebnis_auswaehlen, &QCheckBox::toggled, this, [this](bool on) {
        // The box overrides ticks made by hand: the new state goes to every row in Work, and the
        // grid is then rebuilt from there.
        for (auto &z : Work->Zeilen)
            z.Aktiv = on;
        ShowRows();
    });
    // Choosing a new mark can change the reason, so the two are kept in step through Work: the
    // reason goes in, SetBkzNeu applies the mark, and the resulting reason comes back into the
    // edit. Values set by Laden skip this.
    memErf.FieldByName(QStringLiteral("BKZ_NEU"))->OnChange = [this](TField &f) {
        if (loading_)
            return;
        // Work must know the reason now in the edit before SetBkzNeu runs, since the header is
        // otherwise copied to it only at saving.
        Work->Kopf.BGR_NEU = memErf.FieldByName(QStringLiteral("BGR_NEU"))->IsNull()
                                 ? std::nullopt
                                 : std::optional<int>(memErf.FieldByName(QStringLiteral("BGR_NEU"))->AsInteger());
        Work->SetBkzNeu(f.AsInteger());
        loading_ = true;
        if (Work->Kopf.BGR_NEU)
            memErf.FieldByName(QStringLiteral("BGR_NEU"))->SetAsInteger(*Work->Kopf.BGR_NEU);
        else
            memErf.FieldByName(QStringLiteral("BGR_NEU"))->Clear();
        loading_ = false;
        if (QWidget *e = findChild<QWidget *>(QStringLiteral("cbBGR_NEU"))) {
            // With mark 1 the reason cannot be chosen, so its edit and label are disabled; with 0,
            // 2 or 3 they are enabled.
            e->setEnabled(f.AsInteger() != 1);
            if (auto *label = qobject_cast<QWidget *>(Parameter.Layout->labelForField(e)))
                label->setEnabled(e->isEnabled());
        }
        // The focus is moved by a posted event, which is delivered after this change has been
        // handled completely. After mark 1 it lands in the grid because the reason is disabled;
        // after mark 3 it lands in the reason.
        QApplication::postEvent(this, new QEvent(QEvent::Type(WM_FOCUS_BGR)));
    };

    grLiefUErg = new kvui::TkvGrid(this);
    grLiefUErg->setObjectName(QStringLiteral("grLiefUErg"));
    // Return after a value goes on to the next sample's value, not into the marks beside it
    grLiefUErg->SkipReadOnlyColumns = true;
    grLiefUErg->SetDataSource(&dsLiefUErg);
    sbLiefUErg.SetDatabase(&db, &TrSuche);
    sbLiefUErg.SetDataSet(&memLiefUErg);
    AddAdresse(sbLiefUErg, QStringLiteral("MOLKEREI_ID"), TKVAdresse::adMolkerei);
    AddAdresse(sbLiefUErg, QStringLiteral("LIEF_MOLK"), TKVAdresse::adLieferant);
    hvsFIBSearchBox_ui::AddKeyFields(sbLiefUErg, rows, TKVSchlAnzeige::saKurznameText);
    grLiefUErg->SetBands({{QString()}, {QStringLiteral("Probenahme")}, {QStringLiteral("Lieferant")}, {QStringLiteral("Probe")},
                          {QStringLiteral("Barcode")}, {QStringLiteral("M-Menge")}, {QStringLiteral("Wert")}});
    grLiefUErg->SetColumns(kvui::GridColumns(rows));
    grLiefUErg->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // what cannot be edited in the mode is drawn read-only
    grLiefUErg->SetCellStyle([this](int, const QString &field, kvui::TkvCellStyle &style) {
        // The one column open to input depends on the mode: the tick in the correction, the value
        // otherwise. The other cells get the read-only background.
        const bool editable = Work->Korrektur() ? field == QLatin1String("Aktiv") : field == QLatin1String("Wert");
        if (editable || !dmDB)
            return;
        if (const TcxStyle *st = dmDB->srGrid.Find(QStringLiteral("syReadOnly")))
            style.Background = dm_DB_ui::ToQColor(st->Color);
    });
    // RecNo counts from 1 and Work->Zeilen from 0, so record 3 is passed as row 2. This holds
    // because ShowRows appends the records in the order of Zeilen.
    memLiefUErg.FieldByName(QStringLiteral("Aktiv"))->OnChange = [this](TField &) {
        if (!loading_)
            RowChanged(memLiefUErg.RecNo() - 1);
    };
    memLiefUErg.FieldByName(QStringLiteral("Wert"))->OnChange = [this](TField &) {
        if (!loading_)
            RowChanged(memLiefUErg.RecNo() - 1);
    };

    pWert = new QWidget(this);
    auto *wl = new QHBoxLayout(pWert);
    wl->setContentsMargins(0, 0, 0, 0);
    // The numbers are the values written to the selected rows. They also form the object names,
    // acHemm_0 to acHemm_3, whose prefix SetMode uses to show or hide these buttons apart from the
    // mark buttons.
    const std::pair<const char *, int> hemm[] = {{"negativ", 0}, {"positiv", 1}, {"nicht analysierbar", 2}, {"nicht untersucht", 3}};
    for (const auto &[text, v] : hemm) {
        auto *b = new QPushButton(QString::fromUtf8(text), pWert);
        b->setObjectName(QStringLiteral("acHemm_%1").arg(v));
        const int value = v;
        connect(b, &QPushButton::clicked, this, kvui::Slot([this, value] { SetWertSelected(value); }));
        wl->addWidget(b);
    }
    const std::pair<const char *, int> marks[] = {{"Rücksetzen", 1}, {"Sonderprobe", 7}, {"Stornieren", 6}};
    for (const auto &[text, m] : marks) {
        auto *b = new QPushButton(QString::fromUtf8(text), pWert);
        const int mark = m;
        connect(b, &QPushButton::clicked, this, kvui::Slot([this, mark] { SetKZSelected(mark); }));
        wl->addWidget(b);
    }
    wl->addStretch(1);

    btnOK = new QPushButton(QStringLiteral("&Speichern"), this);
    btnAbbruch = new QPushButton(QStringLiteral("Abbrechen"), this);
    connect(btnOK, &QPushButton::clicked, this, kvui::Slot([this] { Save(); }));
    // Cancelling closes without touching the database, as edits up to then live in Work and the
    // two memory tables.
    BindModalResult(btnAbbruch, mrCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbruch);

    auto *top = new QHBoxLayout;
    auto *kopfBox = new QGroupBox(this);
    kopfBox->setLayout(Kopf.Layout);
    top->addWidget(kopfBox, 1);
    top->addWidget(pParameter, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(cbUErgebnis_auswaehlen);
    layout->addWidget(pWert);
    layout->addWidget(grLiefUErg, 1);
    layout->addLayout(buttons);
    resize(900, 620);
}

TfmUErgBearb_Gr::~TfmUErgBearb_Gr() = default;

// Fits the window to the mode once Work has accepted it; a refused mode leaves everything as it
// was. Fields, bands and columns are adjusted in that order, and SetColumns comes last so that the
// grid is built from the finished definitions.
void TfmUErgBearb_Gr::SetMode(int mode)
{
    if (!Work->SetMode(mode))
        return;
    const bool korr = Work->Korrektur();
    // an inhibitor's value is a key
    const bool hemm = Work->Art() == 9 || Work->Art() == 29;
    setWindowTitle(Work->Caption());
    setProperty("helpKeyword", Work->HelpKeyword());
    pParameter->setVisible(korr);
    cbUErgebnis_auswaehlen->setVisible(korr);
    // The button row is for value entry, so it is hidden in the correction and also when the mode
    // has no kind of value (Art 0).
    pWert->setVisible(!korr && Work->Art() != 0);
    for (QPushButton *b : pWert->findChildren<QPushButton *>())
        if (b->objectName().startsWith(QLatin1String("acHemm_")))
            b->setVisible(hemm);
    for (const char *f : {"Wert", "BKZ", "BGR"})
        memLiefUErg.FieldByName(QLatin1String(f))->Visible = !korr;
    // the value's band is captioned with the kind's short label and shown only in the value modes
    QList<kvui::TkvGridBand> bands = grLiefUErg->Bands();
    // Index 6 is the value band, matching Band = 6 of Wert, BKZ and BGR in Fields and the seventh
    // entry of the constructor's list. The three positions have to move together.
    bands[6].Caption = korr ? QStringLiteral("Wert") : kvConstPWert::PWertText(Work->Art(), true);
    bands[6].Visible = !korr;
    grLiefUErg->SetBands(bands);
    // "korrigiert" is ticked by hand in the correction only
    kvui::TkvFieldTable rows(Fields.begin() + kHeaderFields, Fields.end());
    // The changes go into a local copy of the row definitions; the shared static Fields stays as
    // it is for the next window.
    for (kvui::TkvFieldDef &d : rows) {
        if (d.FieldName == QLatin1String("Aktiv"))
            d.ReadOnly = !korr;
        if (d.FieldName == QLatin1String("Wert") && hemm) {
            d.Key = true;
            d.KeySet = QStringLiteral("HEMM");
        }
    }
    // The value is registered as a key field at most once: a second SetMode on the same window
    // finds the item and skips this. It needs the copy in rows, because Key and KeySet are set
    // there and not in Fields.
    if (hemm && !sbLiefUErg.ItemOf(QStringLiteral("Wert")))
        hvsFIBSearchBox_ui::AddKeyFields(sbLiefUErg, kvui::FieldSubset(rows, {QStringLiteral("Wert")}), TKVSchlAnzeige::saText);
    grLiefUErg->SetColumns(kvui::GridColumns(rows));
}

// Handles the message posted by the BKZ_NEU handler. If the reason is disabled or hidden the grid
// takes the focus, so that it does not stay on the mark.
bool TfmUErgBearb_Gr::event(QEvent *e)
{
    if (e->type() == QEvent::Type(WM_FOCUS_BGR)) {
        QWidget *bgr = findChild<QWidget *>(QStringLiteral("cbBGR_NEU"));
        if (bgr && bgr->isEnabled() && bgr->isVisible())
            bgr->setFocus();
        else
            grLiefUErg->View()->setFocus();
        return true;
    }
    return TfmLeer::event(e);
}

// Reads the group into Work and shows it: first a fresh header record, then the rows. Empty texts,
// a missing tour number and an invalid examination date are left out and stay null in the header.
void TfmUErgBearb_Gr::Laden(int id)
{
    Work->Laden(id, cbUErgebnis_auswaehlen->isChecked());
    // Setting BKZ_NEU below would otherwise run its handler and move the focus while loading. The
    // guard also resets the flag when a field assignment throws.
    loading_ = true;
    const auto done = qScopeGuard([this] { loading_ = false; });
    const TGrKopf &k = Work->Kopf;
    memErf.Close();
    memErf.Open();
    memErf.Append();
    auto setText = [&](const char *f, const QString &v) {
        if (!v.isEmpty())
            memErf.FieldByName(QLatin1String(f))->SetAsString(v);
    };
    setText("BATCH_TW", k.BATCH_TW);
    setText("FAHRER", k.FAHRER);
    setText("FAHRZEUG", k.FAHRZEUG);
    setText("BATCH_LABOR", k.BATCH_LABOR);
    if (k.TOUR_NR)
        memErf.FieldByName(QStringLiteral("TOUR_NR"))->SetAsInteger(*k.TOUR_NR);
    // A group sampled on one day shows that day once, and one that runs from the 5th to the 7th
    // shows both joined by a dash. Without a valid first day the text is empty and the field stays
    // null.
    const QString range = k.VPDATUM.isValid() ? k.VPDATUM.toString(QStringLiteral("dd.MM.yy"))
                                                    + (k.BPDATUM.isValid() && k.BPDATUM != k.VPDATUM
                                                           ? QStringLiteral(" - ") + k.BPDATUM.toString(QStringLiteral("dd.MM.yy"))
                                                           : QString())
                                              : QString();
    setText("PDATUM", range);
    if (k.UDATUM.isValid())
        memErf.FieldByName(QStringLiteral("UDATUM"))->SetAsDate(k.UDATUM);
    memErf.FieldByName(QStringLiteral("ANZ_PROBEN"))->SetAsInteger(k.ANZ_PROBEN);
    memErf.FieldByName(QStringLiteral("BKZ_NEU"))->SetAsInteger(0);
    memErf.Post();
    // The tanker fields have no meaning for a laboratory file and are shown for a tour only.
    for (const char *f : {"BATCH_TW", "TOUR_NR", "FAHRER", "FAHRZEUG"})
        if (QWidget *e = Kopf.Editor(QLatin1String(f)))
            e->setVisible(Work->Tour());
    // Kept as the last step: the guard in ShowRows sets loading_ back to false on return, so
    // header writes after it would count as user input.
    ShowRows();
}

// Rebuilds the grid's table completely from Work->Zeilen, which makes Work the authority: a change
// made only in the table is lost here. Missing optional values stay null, so an absent value
// differs from 0.
void TfmUErgBearb_Gr::ShowRows()
{
    loading_ = true;
    const auto done = qScopeGuard([this] { loading_ = false; });
    // The record number is remembered because emptying the table loses the position. It is
    // restored if that many rows still exist; otherwise, as on the first load, the first row
    // becomes current.
    const int at = memLiefUErg.RecNo();
    memLiefUErg.DisableControls();
    memLiefUErg.EmptyTable();
    for (const TGrZeile &z : Work->Zeilen) {
        memLiefUErg.Append();
        auto opt = [&](const char *f, const std::optional<int> &v) {
            if (v)
                memLiefUErg.FieldByName(QLatin1String(f))->SetAsInteger(*v);
        };
        memLiefUErg.FieldByName(QStringLiteral("Aktiv"))->SetAsInteger(z.Aktiv ? 1 : 0);
        memLiefUErg.FieldByName(QStringLiteral("ID"))->SetAsInteger(z.ID);
        if (z.MOLKEREI_ID)
            memLiefUErg.FieldByName(QStringLiteral("MOLKEREI_ID"))->SetAsInteger(z.MOLKEREI_ID);
        memLiefUErg.FieldByName(QStringLiteral("PDATUM"))->SetAsDate(z.PDATUM);
        if (z.PZEIT)
            memLiefUErg.FieldByName(QStringLiteral("PZEIT"))->SetAsString(z.PZEIT->toString(QStringLiteral("hh:mm")));
        memLiefUErg.FieldByName(QStringLiteral("LIEF_MOLK"))->SetAsInteger(z.LIEF_MOLK);
        memLiefUErg.FieldByName(QStringLiteral("P_BKZ"))->SetAsInteger(z.P_BKZ);
        opt("P_BGR", z.P_BGR);
        memLiefUErg.FieldByName(QStringLiteral("BARCODE"))->SetAsString(z.BARCODE);
        if (z.MMENGE)
            memLiefUErg.FieldByName(QStringLiteral("MMENGE"))->SetAsFloat(*z.MMENGE);
        opt("Wert", z.Wert);
        opt("BKZ", z.BKZ);
        opt("BGR", z.BGR);
        memLiefUErg.Post();
    }
    memLiefUErg.EnableControls();
    if (at > 0 && at <= memLiefUErg.RecordCount())
        memLiefUErg.SetRecNo(at);
    else
        memLiefUErg.First();
}

// Takes one edited grid row over into Work. In the correction that is just the tick. In the value
// modes SetWert receives the value, and the mark, reason and tick it leaves in the row are written
// back to this record alone, without rebuilding the grid.
void TfmUErgBearb_Gr::RowChanged(int row)
{
    if (row < 0 || row >= int(Work->Zeilen.size()))
        return;
    TGrZeile &z = Work->Zeilen[size_t(row)];
    if (Work->Korrektur()) {
        z.Aktiv = memLiefUErg.FieldByName(QStringLiteral("Aktiv"))->AsInteger() == 1;
        return;
    }
    const TField *w = memLiefUErg.FieldByName(QStringLiteral("Wert"));
    // An emptied cell is passed as no value, which is different from 0, the inhibitor value for
    // negative.
    Work->SetWert(z, w->IsNull() ? std::nullopt : std::optional<int>(w->AsInteger()));
    // Writing the tick below fires its own OnChange, which would call this method again without
    // the flag.
    loading_ = true;
    const auto done = qScopeGuard([this] { loading_ = false; });
    for (const auto &[f, v] : {std::pair{"BKZ", z.BKZ}, std::pair{"BGR", z.BGR}}) {
        if (v)
            memLiefUErg.FieldByName(QLatin1String(f))->SetAsInteger(*v);
        else
            memLiefUErg.FieldByName(QLatin1String(f))->Clear();
    }
    memLiefUErg.FieldByName(QStringLiteral("Aktiv"))->SetAsInteger(z.Aktiv ? 1 : 0);
}

// Row numbers from 0 in ascending order, whatever order they were picked in. If no whole row is
// selected, the current record stands in; the result is empty when the table has no current
// record.
std::vector<int> TfmUErgBearb_Gr::SelectedRows() const
{
    std::vector<int> rows;
    if (auto *sel = grLiefUErg->View()->selectionModel())
        for (const QModelIndex &i : sel->selectedRows())
            rows.push_back(i.row());
    if (rows.empty() && memLiefUErg.RecNo() > 0)
        rows.push_back(memLiefUErg.RecNo() - 1);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfmUErgBearb_Gr::SelectRows(const std::vector<int> &rows)
{
    auto *sel = grLiefUErg->View()->selectionModel();
    sel->clearSelection();
    // Whole rows are selected because selectedRows() in SelectedRows reports a row only when its
    // full width is selected.
    for (int r : rows)
        sel->select(grLiefUErg->View()->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Writes the value straight into Work and rebuilds the grid afterwards, so one click can serve
// many rows. Passing no value empties them.
void TfmUErgBearb_Gr::SetWertSelected(std::optional<int> wert)
{
    for (int r : SelectedRows())
        Work->SetWert(Work->Zeilen.at(size_t(r)), wert);
    ShowRows();
}

void TfmUErgBearb_Gr::SetKZSelected(int mark)
{
    // Declared first so that the grid is refreshed on every way out, including a cancelled dialog
    // and a refused mark.
    const auto guard = qScopeGuard([this] { ShowRows(); });
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    // the user chooses the reason in the mark dialog; a reset offers reason 1 alone
    fm_BKZ_setzen::TMarkRound round(KZRec, mark);
    KZRec.Probe = false;
    KZRec.PWert = Work->Art();
    // The dialog can name one value only, so with several rows selected the text stays empty.
    KZRec.Wert = rows.size() == 1 ? grLiefUErg->Model()->RowDisplayText(rows.front(), QStringLiteral("Wert")) : QString();
    if (!fm_BKZ_setzen::Execute(db_, KZRec, this))
        return;
    try {
        Work->SetKZ(rows, KZRec.BKZ, KZRec.BGR);
    } catch (const EkvExceptionEingabe &e) {
        RaiseInputError(e.message());
    }
}

// Copies the correction fields into Work->Kopf. The record is posted first, and an empty date
// becomes an invalid QDate, an empty reason no reason.
void TfmUErgBearb_Gr::ReadHeader()
{
    if (IsEditState(memErf.State()))
        memErf.Post();
    TGrKopf &k = Work->Kopf;
    const TField *pd = memErf.FieldByName(QStringLiteral("PDATUM_NEU"));
    k.PDATUM_NEU = pd->IsNull() ? QDate() : pd->AsDate();
    k.BKZ_NEU = memErf.FieldByName(QStringLiteral("BKZ_NEU"))->AsInteger();
    const TField *bgr = memErf.FieldByName(QStringLiteral("BGR_NEU"));
    k.BGR_NEU = bgr->IsNull() ? std::nullopt : std::optional<int>(bgr->AsInteger());
}

void TfmUErgBearb_Gr::Save()
{
    // A value still being edited in the grid has to be posted before the check, or Work could be
    // stored without it.
    if (IsEditState(memLiefUErg.State()))
        memLiefUErg.Post();
    ReadHeader();
    // Pruefen works on Work, so both tables must have been taken over by now. An input error ends
    // Save here, before anything is stored and with the window still open.
    try {
        Work->Pruefen();
    } catch (const EkvExceptionEingabe &e) {
        RaiseInputError(e.message());
    }
    SaveMessage = Work->Speichern(QDateTime::currentDateTime());
    // the corrections are stored either way; the window counts as saved
    if (!SaveMessage.isEmpty())
        kvMessages::ShowError(SaveMessage);
    SetModalResult(mrOk);
}

namespace fm_ErfUErgebnis_Gr {

// The mode is set before loading because Laden and ShowRows rely on what Work knows from it.
bool Execute(int id, int mode)
{
    return hvs_tools::ShowModalAndFree<TfmUErgBearb_Gr>(
               [&](TfmUErgBearb_Gr &f) {
                   f.SetMode(mode);
                   f.Laden(id);
               },
               dmDB->db, dmDB->GetAnmeldung(1), nullptr)
           == mrOk;
}

} // namespace fm_ErfUErgebnis_Gr
