/*
 * Builds and runs a window that shows one header record and a grid of sample rows, with a setup
 * structure and hook methods supplying what differs between windows. Build has to run before Load,
 * because it creates the fields, grid and actions that loading uses. Load copies the database rows
 * into the memory table rows_; marks and edits change that table, and SaveAll hands it to SaveRows
 * in the window's transaction. The footer means come from sums_, which recalc fills after loading
 * and after the sample editor. The flags loading_, saving_ and applying_ keep handlers from
 * reacting to the window's own work.
 */
#include "lab/samples/ui/fm_SampleGrid.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvFieldKeys.h"
#include "database/product/kvStdSearch.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/fm_AuswDatum.h"
#include "foundation/ui/hvsCxListe.h"
#include "lab/samples/dm_Probe.h"
#include "lab/samples/ui/dm_Probe_grid.h"
#include "lab/samples/ui/fm_BKZ_setzen.h"
#include "lab/samples/ui/fm_ProbeBearb.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_actions.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

using kvui::TkvFieldDef;

namespace {

// The kind whose mean a footer column shows (for LAKT_FFT the kind shown); 0 for none.
int sampleFooterKind(const QString &field, bool laktose, bool withKeime, bool &pre)
{
    QString f = field.toUpper();
    pre = false;
    static const QStringList items = {"MMENGE", "FETT", "EIW", "LAKT_FFT", "FFT", "ZELLEN", "KEIME_O", "KEIME", "HARN", "GPKT", "PH", "FFS"};
    // A leading V marks the previous value of a kind: VFETT is looked up as FETT with pre set to
    // true. No name in the list starts with V itself, so the prefix cannot be mistaken for part of
    // a name.
    if (f.startsWith(QLatin1Char('V')) && items.contains(f.mid(1))) {
        pre = true;
        f = f.mid(1);
    }
    // KEIME, and with it VKEIME, has a mean only where the window asks for it. On this path pre
    // may already be true, so callers must look at it only when the returned kind is above 0.
    if (!items.contains(f) || (f == QLatin1String("KEIME") && !withKeime))
        return 0;
    if (f == QLatin1String("LAKT_FFT"))
        return kvTools::LaktFFTArt(laktose);
    // Callers test for a kind above 0, so a -1 from here counts as no mean just as 0 does.
    return kvConstPWert::PWertByName(f, -1);
}

} // namespace

// Picks the requested columns out of one fixed table, so windows that show different subsets still
// share captions, widths and display formats.
kvui::TkvFieldTable TkvSampleGridForm::MProbeColumns(const QStringList &fields)
{
    static const kvui::TkvFieldTable all = {
        {.FieldName = "TYP", .Caption = "Typ", .Width = 34},
        {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy"},
        {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 48, .DisplayFormat = "hh:nn"},
        {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 62, .DisplayFormat = "dd.mm.yy"},
        {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen", .Width = 110},
        {.FieldName = "TOUR", .Caption = "Tour", .Width = 40},
        {.FieldName = "PNR_TW", .Caption = "PNr-TW", .Width = 50},
        {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 70},
        {.FieldName = "P_BKZ", .Caption = "KZ", .Width = 28},
        {.FieldName = "P_BGR", .Caption = "GR", .Width = 28},
        {.FieldName = "MMENGE", .Caption = "M-Menge", .Width = 60, .DisplayFormat = "#,##0.0"},
        {.FieldName = "FETT", .Caption = "Fett", .Width = 50, .DisplayFormat = "#,##0.00"},
        {.FieldName = "EIW", .Caption = "Eiw.", .Width = 50, .DisplayFormat = "#,##0.00"},
        {.FieldName = "LAKT_FFT", .Caption = "Lakt.", .Width = 50, .DisplayFormat = "#,##0.00"},
        {.FieldName = "ZELLEN", .Caption = "Zellzahl", .Width = 60},
        {.FieldName = "KEIME", .Caption = "Keimzahl", .Width = 60},
        {.FieldName = "GPKT", .Caption = "GPkt.", .Width = 55, .DisplayFormat = "#,##0.000"},
        {.FieldName = "HEMM", .Caption = "Hemm.", .Width = 40},
        {.FieldName = "HARN", .Caption = "Harn.", .Width = 40},
    };
    return kvui::FieldSubset(all, fields);
}

// Appends the columns of each value band to t, numbering the bands upwards from the one passed in.
// With band 3 and FETT first, VFETT, FETT, FETT_BKZ and FETT_BGR go into band 3 and the next entry
// gets band 4. The start must equal the number of head captions given to BandCaptions, or the
// columns end up under the wrong headings.
kvui::TkvFieldTable TkvSampleGridForm::ValueBandColumns(kvui::TkvFieldTable t, int band, std::span<const TkvValueBand> bands,
                                                        const QList<std::pair<const char *, const char *>> &keime)
{
    for (const TkvValueBand &b : bands) {
        // An entry without a field adds no column but still uses up a band number. BandCaptions
        // lists its caption too, so skipping the count here would shift the columns after it by
        // one heading.
        if (!b.Field) {
            ++band;
            continue;
        }
        const QString f = QString::fromLatin1(b.Field);
        // FW and TEMP get the value column alone: no previous value, no mark and no reason.
        const bool single = f == QLatin1String("FW") || f == QLatin1String("TEMP");
        // buildGrid makes the whole grid read-only, so there this flag does not decide about
        // typing; the cell style uses it to shade the column as a previous value.
        const auto add = [&](const QString &field, const QString &caption, int width, bool readOnly, bool key = false) {
            t.push_back({.FieldName = field, .Caption = caption, .Width = width, .ReadOnly = readOnly, .Band = band, .Key = key});
        };
        // the inhibitor's results are keys, now and before
        const bool valueKey = f == QLatin1String("HEMM");
        // KEIME_O takes the caller's list of read-only columns in place of a single V column.
        // KEIME gets no previous value at all, and further down it gets a mark column but no
        // reason column.
        if (f == QLatin1String("KEIME_O"))
            for (const auto &[field, caption] : keime)
                add(QString::fromLatin1(field), QString::fromLatin1(caption), 52, true);
        else if (!single && f != QLatin1String("KEIME"))
            add(QStringLiteral("V") + f, QStringLiteral("V"), 52, true, valueKey);
        add(f, QString::fromUtf8(b.Caption), 58, false, valueKey);
        if (!single) {
            add(f + QStringLiteral("_BKZ"), QStringLiteral("KZ"), 28, false, true);
            if (f != QLatin1String("KEIME"))
                add(f + QStringLiteral("_BGR"), QStringLiteral("GR"), 28, false, true);
        }
        ++band;
    }
    // This covers the columns the caller passed in as well as those added above, so an editor kind
    // set in the head columns is lost here.
    for (TkvFieldDef &d : t)
        d.Editor = kvui::TkvEditorKind::None;
    return t;
}

namespace {
// Every value kind a sample grid shows; CHCL3 has no column in the grids' rows and leaves its band
// empty.
constexpr TkvValueBand kValueBands[] = {
    {"Fett", "FETT"},   {"Eiw.", "EIW"},     {"Lakt.", "LAKT_FFT"}, {"FFT", "FFT"},       {"Zellzahl", "ZELLEN"},
    {"Keimzahl", "KEIME_O"}, {"IBC", "IBC"}, {"korr. Keimz.", "KEIME"}, {"GPkt.", "GPKT"}, {"Fw", "FW"},
    {"Hemm.", "HEMM"},  {"Harn.", "HARN"},   {"BS", "BS"},          {"Strept.", "STK"},   {"ZS", "ZS"},
    {"pH", "PH"},       {"Temp.", "TEMP"},   {"Clost.", "CLOST"},   {"Coli.", "COLI"},    {"FFS", "FFS"},
    {"Casein", "CASEIN"}, {"CHCL3", nullptr},
};
} // namespace

// Leaves bands out by caption, not by field name, and the comparison is exact: "Fw" removes the FW
// band, while "FW" would remove nothing. The order of the table is kept, and BandCaptions and
// ValueBandColumns must be given the same result.
std::vector<TkvValueBand> TkvSampleGridForm::ValueBands(std::initializer_list<std::string_view> without)
{
    std::vector<TkvValueBand> bands;
    for (const TkvValueBand &b : kValueBands)
        if (std::find(without.begin(), without.end(), std::string_view(b.Caption)) == without.end())
            bands.push_back(b);
    return bands;
}

// The position in this list is the band number the columns refer to. With two head captions the
// first value band is number 2, so ValueBandColumns has to start at 2.
QStringList TkvSampleGridForm::BandCaptions(const QStringList &head, std::span<const TkvValueBand> bands)
{
    QStringList c = head;
    for (const TkvValueBand &b : bands)
        c << QString::fromUtf8(b.Caption);
    return c;
}

// When one of these is set, ProbeBearbeiten, MarkRows or AskDay calls it instead of opening its
// usual dialog. They are static, so an assignment affects every sample window until it is taken
// back.
std::function<bool(QWidget *, kvui::TkvGrid &, TDataSet &, int)> TkvSampleGridForm::SampleEditor;
std::function<bool(QWidget *, TAWertKZRec &)> TkvSampleGridForm::MarkDialog;
std::function<QDate(QWidget *, const QDate &)> TkvSampleGridForm::ChooseDate;

// Sets only the name, title, help keyword and size and creates the sample module. The controls,
// datasets and actions follow in Build, so the object cannot be loaded or shown usefully before
// that call.
TkvSampleGridForm::TkvSampleGridForm(QWidget *owner, kv::fb::Database &db, int job, TkvSampleGridSetup setup)
    : THvsForm(owner), db_(db), tr_(db, this, QStringLiteral("tr")), job_(job), setup_(std::move(setup))
{
    setObjectName(setup_.Name);
    setWindowTitle(setup_.Title);
    setProperty("helpKeyword", setup_.HelpKeyword);
    resize(1200, 720);
    probe_ = std::make_unique<TdmProbe>(db_);
}

TkvSampleGridForm::~TkvSampleGridForm()
{
    // The sort box exists only once buildUi has run. A window destroyed without Build therefore
    // writes no settings and does not touch the missing boxes.
    if (cbSortierung_) {
        try {
            ThvsIniFile &ini = Hvs_ini::IniFile();
            ini.WriteInteger(setup_.Section, QStringLiteral("Sortierung"), cbSortierung_->currentIndex());
            ini.WriteBool(setup_.Section, QStringLiteral("letzten U-Wert"), edVorprobe_->isChecked());
            ini.WriteBool(setup_.Section, QStringLiteral("Lief_Mehrfachprobe"), edMehrfachproben_->isChecked());
            ini.WriteBool(setup_.Section, QStringLiteral("Probenfehler"), edFehlerInfo_->isChecked());
        } catch (const std::exception &) {
            // settings are a convenience; a read-only settings file must not stop the window closing
        }
    }
    dsMProbe_.SetDataSet(nullptr);
    dsRows_.SetDataSet(nullptr);
    // Database work that was done in tr_ but never committed, such as the saving in HandOver or
    // the unbinding in UnbindRows, is dropped with the window.
    tr_.rollbackIfActive();
}

// The order counts: the grid binds to the rows and their fields, the actions work on the grid and
// the boxes, and the hook BuildActions adds to an action list that must already exist. Settings
// are restored after the signals are connected, so a changed value runs its handler straight away.
void TkvSampleGridForm::Build()
{
    prepareRows();
    buildUi();
    buildActions();
    BuildActions();
    kvui::BindButton(btnOK_, acSpeichern_);
    kvui::BindButton(btnAbbrechen_, acAbbrechen_);
    auto *anzeige = new QMenu(QStringLiteral("Anzeige verwalten"), this);
    anzeige->addActions({acSetupAWerte_, acAnzeige_neu_, acAnzeige_loeschen_});
    toolBar_->addAction(anzeige->menuAction());
    const ThvsIniFile &ini = Hvs_ini::IniFile();
    // The stored number is limited to the three entries of the box: 7 becomes 2 and -1 becomes 0.
    // If the result differs from the entry shown, the change signal makes SetSortierung sort the
    // rows.
    cbSortierung_->setCurrentIndex(qBound(0, ini.ReadInteger(setup_.Section, QStringLiteral("Sortierung"), 0), 2));
    edVorprobe_->setChecked(ini.ReadBool(setup_.Section, QStringLiteral("letzten U-Wert"), false));
    edMehrfachproben_->setChecked(ini.ReadBool(setup_.Section, QStringLiteral("Lief_Mehrfachprobe"), false));
    edFehlerInfo_->setChecked(ini.ReadBool(setup_.Section, QStringLiteral("Probenfehler"), true));
    const std::array<QStringList, 3> fields = LayoutFields();
    // One set of layouts for each filter tab, so the index here is the same as filterTab_. The
    // fourth entry of LayoutKinds belongs to the grid of multiple samples below.
    for (int i = 0; i < 3; ++i)
        lcAnz_[i] = dm_Probe::StandardLayouts(this, grid_, setup_.LayoutGroups[i], setup_.FirstListKind, fields[0], fields[1], fields[2],
                                              setup_.LayoutKinds[i], setup_.NeverOffered, setup_.AlwaysShown);
    lcAnzLiefMProbe_ = dm_Probe::AllColumnsLayout(this, vMProbe_, setup_.LayoutGroups.value(1), setup_.LayoutKinds[3]);
    // Called directly because a check box sends toggled only when its state changes. A stored
    // false equals the initial state, and the columns and the panel would otherwise never be
    // hidden.
    ShowVorprobe(edVorprobe_->isChecked());
    ShowMehrfachproben(edMehrfachproben_->isChecked());
    applyLayout(true);
}

// ---- rows -----------------------------------------------------------------------------------

void TkvSampleGridForm::prepareRows()
{
    kvui::CreateFields(*setup_.KopfFields, kopf_);
    kopf_.Open();
    dsKopf_.SetDataSet(&kopf_);

    qRows_.SetDatabase(&db_);
    qRows_.SetTransaction(&tr_);
    qRows_.SetSQL(setup_.RowsSql);
    // The statement is opened here just for its column list, from which rows_ gets its fields.
    // Nothing is copied, and copyRows later sets the real ID.
    qRows_.Params().ParamByName(QStringLiteral("ID")).Value = 0;
    BindRows(qRows_, true);
    qRows_.Open();
    rows_.CreateFieldsFromDataSet(qRows_);
    qRows_.Close();
    // the load reads in a transaction of its own time
    tr_.rollbackIfActive();
    // These two are needed whether or not the statement delivers them: FEHLER gets its text
    // handler below, and PROBE_OFFEN is the parameter of the query for multiple samples.
    for (const char *n : {"PROBE_OFFEN", "FEHLER"})
        if (!rows_.FindField(QString::fromLatin1(n)))
            rows_.AddField(QString::fromLatin1(n), ftInteger);
    rows_.AddField(QStringLiteral("LAKT_FFT"), ftFixed, 0, fkCalculated);
    rows_.AddField(QStringLiteral("LAKT_FFT_BKZ"), ftInteger, 0, fkCalculated);
    rows_.AddField(QStringLiteral("LAKT_FFT_BGR"), ftInteger, 0, fkCalculated);
    rows_.AddField(QStringLiteral("VLAKT_FFT"), ftFixed, 0, fkCalculated);
    // LAKT_FFT has no data of its own but mirrors the kind that laktMode_ selects, together with
    // its mark, reason and previous value. If the statement lacks a source field, the mirrored one
    // simply stays unset. Being calculated, these fields cannot take a user's change, so writers
    // must go to the real field, as valueField in MarkRows does.
    rows_.OnCalcFields = [this](TDataSet &ds) {
        const QString n = kvTools::LaktFFTName(laktMode_);
        for (const QString &suffix : {QString(), QStringLiteral("_BKZ"), QStringLiteral("_BGR")})
            if (TField *src = ds.FindField(n + suffix))
                ds.FieldByName(QStringLiteral("LAKT_FFT") + suffix)->SetValue(src->Value());
        if (TField *src = ds.FindField(QStringLiteral("V") + n))
            ds.FieldByName(QStringLiteral("VLAKT_FFT"))->SetValue(src->Value());
    };
    for (int kind : kvSampleSums::SumKinds()) {
        kvConstPWert::SetPWertFieldFormat(rows_, kind);
        kvConstPWert::SetPWertFieldFormat(rows_, kind, QStringLiteral("V"));
    }
    for (const char *n : {"LAKT_FFT", "VLAKT_FFT"})
        kvConstPWert::SetFieldFormat(*rows_.FieldByName(QString::fromLatin1(n)), 3);
    // Runs after the general formats above, so a caption or display format given by the window's
    // field table wins over them. Empty entries leave the earlier setting alone.
    for (const TkvFieldDef &d : *setup_.Fields)
        if (TField *f = rows_.FindField(d.FieldName)) {
            if (!d.Caption.isEmpty())
                f->SetDisplayLabel(d.Caption);
            if (!d.DisplayFormat.isEmpty())
                f->DisplayFormat = d.DisplayFormat;
        }
    // Joins the sample's remark with the hint found under the row's key in apartHints_. A remark
    // "A" and a hint "B" show as "A; B"; if only one exists it stands without the separator. A
    // null key, or a setup without a key field, leaves the remark alone.
    rows_.FieldByName(QStringLiteral("FEHLER"))->OnGetText = [this](TField &f, QString &text, bool) {
        text = dm_Probe::SampleRemarkText(rows_.FieldByName(QStringLiteral("ORG_LNR"))->Value(), true, f.AsInteger());
        if (const TField *key = setup_.ApartKeyField.isEmpty() ? nullptr : rows_.FindField(setup_.ApartKeyField); key && !key->IsNull())
            if (const QString hint = apartHints_.value(key->AsInteger()); !hint.isEmpty())
                text = text.isEmpty() ? hint : text + QStringLiteral("; ") + hint;
    };
    kvFieldKeys::ShowStatusTexts(rows_.FieldByName(QStringLiteral("P_STATUS")));
    rows_.FieldByName(QStringLiteral("MPROBE"))->OnGetText = [](TField &f, QString &text, bool) { kvTools::MarkerText(f, text, true); };
    // A status missing from the window's texts is shown as its number, and null is shown as empty.
    if (!setup_.StatusTexts.isEmpty())
        kopf_.FieldByName(setup_.StatusField)->OnGetText = [this](TField &f, QString &text, bool) {
            text = f.IsNull() ? QString() : setup_.StatusTexts.value(f.AsInteger(), QString::number(f.AsInteger()));
        };
    PrepareFields();
    // The rules run on each post, also while copyRows fills the table; Laden tells them which of
    // the two it is. The flag is only ever raised here, so a later post without consequences does
    // not hide an earlier change that still has to be saved.
    rows_.BeforePost = [this](TDataSet &ds) {
        dm_Probe::TRowRules rules = RowRules();
        rules.Probe = probe_.get();
        rules.Laden = loading_;
        const dm_Probe::TRowOutcome out = dm_Probe::ApplyRowRules(ds, rules);
        rulesChanged_ = rulesChanged_ || out.FwRecomputed || out.Cancelled;
    };
    // Copying rows also appends and posts, so without the check on loading_ a freshly loaded
    // window would count as modified.
    const auto edited = [this](TDataSet &) {
        if (!loading_)
            SetModified(true);
    };
    rows_.AfterEdit = edited;
    rows_.AfterInsert = edited;
    rows_.OnFilterRecord = [this](TDataSet &ds, bool &accept) { accept = dm_Probe::FilterAccepts(filterTab_, ds); };
    rows_.Open();
    dsRows_.SetDataSet(&rows_);

    qMProbe_.SetDatabase(&db_);
    qMProbe_.SetTransaction(&tr_);
    qMProbe_.SetSQL(QStringLiteral("SELECT * FROM KVP_I_MEHRFACHPROBE(:PROBE_OFFEN) order by TYP,PDATUM, PNR_TW"));
    // The row source acts as master: the current sample row supplies PROBE_OFFEN, and the query
    // follows when the user moves to another row.
    qMProbe_.SetMasterSource(&dsRows_);
    dsMProbe_.SetDataSet(&qMProbe_);
}

// Fills the one-record header table from a statement with the parameter ID. Columns are matched by
// name, and those without a field of the same name are ignored. If the statement returns nothing,
// the header still gets a record holding just the ID.
void TkvSampleGridForm::LoadKopf(const QString &sql, const std::function<void()> &beforePost)
{
    const int id = id_;
    kopf_.Close();
    kopf_.Open();
    kopf_.Append();
    kopf_.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    kv::fb::Statement q(db_, tr_, sql);
    q.param(QStringLiteral("ID")).setInteger(id);
    q.execute();
    if (q.next())
        for (int i = 0; i < q.columnCount(); ++i)
            if (TField *f = kopf_.FindField(q.column(i).name))
                f->SetValue(q.field(i).isNull() ? QVariant() : q.field(i).value());
    q.close();
    // Runs while the new record is still open for editing, so the callback can set or correct
    // fields. The Post after it is what makes the header edits show the values.
    if (beforePost)
        beforePost();
    kopf_.Post();
}

void TkvSampleGridForm::Load(int id, int focus, bool force)
{
    // Asking for the ID already loaded does nothing and so keeps unsaved changes. HandOver passes
    // force because the rows have changed in the database under the same ID.
    if (!force && id == id_)
        return;
    id_ = id;
    {
        loading_ = true;
        // The guard also runs when loading throws. Without it loading_ would stay set, and later
        // edits would no longer mark the window as modified.
        const auto done = qScopeGuard([this] {
            loading_ = false;
            actions_->UpdateActions();
        });
        LoadHeader();
        // what the rules change in the rows while they are copied is written with the next save
        clearChanged();
        hvs_dbtools::RunWithWaitForm([&] {
            copyRows(id);
            recalc();
        });
    }
    // A focus of 0 means no particular row, and the first one is current. Otherwise the value is
    // searched for in the focus field named by the setup.
    rows_.First();
    if (focus != 0)
        rows_.Locate(setup_.FocusField, focus);
    SetModified(false);
    updateLaktCaption();
    // a window that only shows keeps the caption that says so; the caption names what is loaded
    // (not how long the load took, which tells a person nothing)
    if (!readOnly_) {
        // With the title "T" and a subject "S" the caption becomes "T (S)"; without a subject it
        // is the plain title.
        const QString subject = setup_.Subject ? setup_.Subject(kopf_) : QString();
        setWindowTitle(subject.isEmpty() ? setup_.Title : QStringLiteral("%1 (%2)").arg(setup_.Title, subject));
    }
    actions_->UpdateActions();
}

// Replaces the contents of rows_ with the rows read for the ID. The existing memory fields are
// kept, so their handlers and formats survive a reload.
void TkvSampleGridForm::copyRows(int id)
{
    // Load has already set the flag when it calls this, so the previous value is restored instead
    // of clearing it, and recalc still runs as part of the loading.
    const bool loading = loading_;
    loading_ = true;
    const auto done = qScopeGuard([this, loading] { loading_ = loading; });
    // a selection belongs to the rows it was made on
    if (auto *sel = grid_->View()->selectionModel())
        sel->clearSelection();
    qRows_.Close();
    qRows_.Params().ParamByName(QStringLiteral("ID")).Value = id;
    BindRows(qRows_, false);
    qRows_.Open();
    rows_.DisableControls();
    const auto enable = qScopeGuard([this] { rows_.EnableControls(); });
    // The filter goes off before the table is emptied, so rows hidden by the current tab are
    // removed too. applyFilter at the end sets it again to match the tab.
    rows_.SetFiltered(false);
    rows_.EmptyTable();
    for (qRows_.First(); !qRows_.Eof(); qRows_.Next()) {
        rows_.Append();
        for (int i = 0; i < qRows_.FieldCount(); ++i) {
            const TField *from = qRows_.Fields(i);
            // Only stored fields of the same name are filled. Calculated fields work themselves
            // out, and the record number belongs to the memory table and must not be overwritten.
            if (TField *to = rows_.FindField(from->FieldName()); to && to->FieldKind() == fkData && to != rows_.RecIdField())
                to->SetValue(from->Value());
        }
        rows_.Post();
    }
    qRows_.Close();
    apartHints_ = setup_.ApartHints ? setup_.ApartHints(db_, tr_, id) : QHash<int, QString>();
    applyFilter();
}

// Calls fn for each row, including those the filter tab hides, and then restores filter, position
// and display, even after an exception. fn has to leave the cursor on its row, because the loop
// steps on from wherever it stands.
void TkvSampleGridForm::ForEachRow(const std::function<void(TDataSet &)> &fn)
{
    const TBookmark mark = rows_.GetBookmark();
    rows_.DisableControls();
    const bool filtered = rows_.Filtered();
    // The filter comes back before the bookmark is checked, so the check is made against the rows
    // that will be visible. Controls are enabled last and do not follow the moves in between.
    const auto done = qScopeGuard([&] {
        rows_.SetFiltered(filtered);
        if (mark && rows_.BookmarkValid(mark))
            rows_.GotoBookmark(mark);
        rows_.EnableControls();
    });
    rows_.SetFiltered(false);
    for (rows_.First(); !rows_.Eof(); rows_.Next())
        fn(rows_);
}

void TkvSampleGridForm::recalc()
{
    // The sums are rebuilt from nothing, since adding to the old ones would count rows twice.
    // noneTakenOver_ starts as true and falls with the first row that has a UERGEBNIS, so a window
    // without rows also reports true.
    sums_.Clear();
    noneTakenOver_ = true;
    RecalcBegin();
    ForEachRow([this](TDataSet &row) {
        if (!row.FieldByName(QStringLiteral("UERGEBNIS"))->IsNull())
            noneTakenOver_ = false;
        RecalcRow(row);
        sums_.AddRow(row, 1);
    });
}

void TkvSampleGridForm::updateLaktCaption()
{
    QList<kvui::TkvGridBand> bands = grid_->Bands();
    // The band is found by its caption in the setup, not by the one on display. The displayed
    // caption may already have been changed by an earlier call, and a search for "Lakt." there
    // would fail. Windows that left this band out get -1 and nothing happens.
    if (const int laktBand = setup_.BandCaptions.indexOf(QStringLiteral("Lakt.")); laktBand >= 0) {
        bands[laktBand].Caption = kvTools::LaktFFTCaption(laktMode_);
        grid_->SetBands(bands);
    }
}

// Tells whether a row may still be changed: only a null or missing UERGEBNIS counts, so even a 0
// in that field closes the row. The grid's selection and SelectedRows both rest on this test.
bool TkvSampleGridForm::OhneErgebnis(int row) const
{
    const QVariant u = grid_->Model()->RowValue(row, QStringLiteral("UERGEBNIS"));
    return !u.isValid() || u.isNull();
}

QString TkvSampleGridForm::FooterText(const QString &field) const
{
    bool pre = false;
    const int kind = sampleFooterKind(field, laktMode_, setup_.FooterKeime, pre);
    return kind > 0 ? sums_.MeanText(kind, pre) : QString();
}

// The fallback applies when there is no data module, when the style is not found, or when the
// style leaves its colour at the default.
QColor TkvSampleGridForm::styleColor(const char *name, const QColor &fallback) const
{
    if (dmDB)
        if (const TcxStyle *s = dmDB->srGrid.Find(QString::fromLatin1(name)); s && s->Color != clDefault)
            return QColor::fromRgba(dm_DB::ColorToArgb(s->Color));
    return fallback;
}

// ---- window ---------------------------------------------------------------------------------

void TkvSampleGridForm::buildHeader(QBoxLayout *lay)
{
    pKopf_ = new QWidget(this);
    pKopf_->setObjectName(setup_.HeaderName);
    const QList<TkvHeaderSlot> kopfSlots = setup_.HeaderSlots;
    // The first slot decides for the whole header: a row of 0 or more selects the grid layout, a
    // negative one puts the slots side by side. Slots must not mix the two. In the grid a slot
    // takes its label at Col, its edit at Col + 1 and a button at Col + 2, so a neighbour of a
    // slot with Col 0 and a button starts at 3.
    const bool asGrid = !kopfSlots.isEmpty() && kopfSlots.first().Row >= 0;
    QGridLayout *grid = nullptr;
    QHBoxLayout *row = nullptr;
    if (asGrid)
        grid = new QGridLayout(pKopf_);
    else
        row = new QHBoxLayout(pKopf_);
    pKopf_->layout()->setContentsMargins(0, 0, 0, 0);
    for (const TkvHeaderSlot &s : kopfSlots) {
        auto *label = new QLabel(QString::fromUtf8(s.Caption), pKopf_);
        // A widget supplied by the hook is placed but not entered in kopfEdits_, so showKopf does
        // not refresh it. Only the read-only edits made below follow the header record.
        QWidget *w = HeaderWidget(s);
        if (!w) {
            auto *e = new QLineEdit(pKopf_);
            e->setObjectName(s.Name && *s.Name ? QString::fromLatin1(s.Name) : QStringLiteral("ed") + QString::fromLatin1(s.Field));
            e->setReadOnly(true);
            // the field it shows, named as the data-aware editors name theirs
            kvui::ShowsField(e, QString::fromLatin1(s.Field));
            if (s.Width > 0)
                e->setFixedWidth(s.Width);
            dm_DB_ui::SetReadOnlyStyle(e);
            kopfEdits_.insert(QString::fromLatin1(s.Field), e);
            w = e;
        }
        if (grid) {
            grid->addWidget(label, s.Row, s.Col);
            grid->addWidget(w, s.Row, s.Col + 1);
        } else {
            row->addWidget(label);
            row->addWidget(w);
        }
    }
    // the buttons follow the header's edits, as the user tabs
    for (const TkvHeaderSlot &s : kopfSlots) {
        if (!s.Button)
            continue;
        auto *b = new QToolButton(pKopf_);
        b->setObjectName(QString::fromLatin1(s.Button));
        b->setText(QStringLiteral("..."));
        QWidget *beside = kopfEdits_.value(QString::fromLatin1(s.Field));
        if (grid)
            grid->addWidget(b, s.Row, s.Col + 2);
        else
            row->insertWidget(row->indexOf(beside) + 1, b);
        kopfButtons_.insert(QString::fromLatin1(s.Field), b);
    }
    // Exactly one of the two layouts is set here and the other is null, so the hook has to check
    // which one it received.
    FinishHeader(grid, row);
    lay->addWidget(pKopf_);
    // the header follows its memory row
    const auto showKopf = [this](TDataSet &) {
        for (auto it = kopfEdits_.cbegin(); it != kopfEdits_.cend(); ++it)
            if (TField *f = kopf_.FindField(it.key())) {
                QLineEdit *e = it.value();
                e->setText(f->DisplayText());
                // nobody can scroll a read-only value: its edit grows to the whole text
                if (e->minimumWidth() != e->maximumWidth())
                    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(e->text()) + e->width() - e->contentsRect().width() + 8);
            }
    };
    kopf_.AfterPost = showKopf;
    kopf_.AfterScroll = showKopf;
    kopf_.AfterOpen = showKopf;
}

// Creates the controls from top to bottom and connects none of the box and tab signals yet.
// buildActions does that later, so filling the boxes and tabs here triggers no sorting, filtering
// or layout change.
void TkvSampleGridForm::buildUi()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    buildHeader(lay);

    auto *bar = new QHBoxLayout;
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(setup_.ToolBarName);
    bar->addWidget(toolBar_, 1);
    cbSortierung_ = new QComboBox(this);
    cbSortierung_->setObjectName(QStringLiteral("cbSortierung"));
    if (!setup_.SortHint.isEmpty())
        cbSortierung_->setToolTip(setup_.SortHint);
    // The order is fixed by two users: SetSortierung switches on the index, and the settings store
    // that same index.
    cbSortierung_->addItems({QStringLiteral("Sortieren nach ..."), QStringLiteral("Lieferant, Probenahme"), QStringLiteral("Barcode, Probenahme")});
    edVorprobe_ = new QCheckBox(QStringLiteral("letzter U-Wert"), this);
    edVorprobe_->setObjectName(QStringLiteral("edVorprobe"));
    edVorprobe_->setToolTip(QStringLiteral("letzten Untersuchungswert anzeigen"));
    edMehrfachproben_ = new QCheckBox(setup_.MehrfachText, this);
    edMehrfachproben_->setObjectName(QStringLiteral("edMehrfachproben"));
    if (!setup_.MehrfachHint.isEmpty())
        edMehrfachproben_->setToolTip(setup_.MehrfachHint);
    edFehlerInfo_ = new QCheckBox(QStringLiteral("Probenfehler anzeigen"), this);
    edFehlerInfo_->setObjectName(QStringLiteral("edFehlerInfo"));
    bar->addWidget(cbSortierung_);
    bar->addWidget(edVorprobe_);
    bar->addWidget(edMehrfachproben_);
    bar->addWidget(edFehlerInfo_);
    lay->addLayout(bar);

    auto *tabs = new QHBoxLayout;
    tcFilter_ = new QTabBar(this);
    tcFilter_->setObjectName(setup_.FilterTabsName);
    for (const QString &t : setup_.FilterTabs)
        tcFilter_->addTab(t);
    tcAWerte_ = new QTabBar(this);
    tcAWerte_->setObjectName(setup_.LayoutTabsName);
    // These captions are placeholders until applyLayout fills the bar from the layouts of the
    // current filter tab.
    for (const char *t : {"Alle", "Inh.", "Keime"})
        tcAWerte_->addTab(QString::fromUtf8(t));
    tabs->addWidget(tcFilter_);
    tabs->addStretch();
    tabs->addWidget(tcAWerte_);
    lay->addLayout(tabs);

    auto *split = new QSplitter(Qt::Vertical, this);
    buildGrid(split);
    split->addWidget(grid_);
    split->addWidget(pMProbe_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    lay->addWidget(split, 1);

    auto *buttons = new QHBoxLayout;
    for (const QString &name : setup_.LeftButtons) {
        auto *b = new QPushButton(this);
        b->setObjectName(name);
        // the left end holds deleting and cancelling the whole tour or file: Return never runs them
        b->setAutoDefault(false);
        b->setDefault(false);
        leftButtons_ << b;
        buttons->addWidget(b);
    }
    btnOK_ = new QPushButton(this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnFertig_ = new QPushButton(this);
    btnFertig_->setObjectName(QStringLiteral("btnFertig"));
    btnAbbrechen_ = new QPushButton(this);
    btnAbbrechen_->setObjectName(QStringLiteral("btnAbbrechen"));
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnFertig_);
    buttons->addWidget(btnAbbrechen_);
    lay->addLayout(buttons);
}

void TkvSampleGridForm::buildGrid(QWidget *parent)
{
    grid_ = new kvui::TkvGrid(parent);
    grid_->setObjectName(setup_.GridName);
    // Nothing is typed into the cells. Changes reach rows_ through the actions, the mark keys and
    // the sample editor, which keeps rows already taken over out of reach.
    grid_->SetReadOnly(true);
    grid_->EnterAsTab = false;
    // the remark line opens under the focused row only
    grid_->SetPreviewCurrentRowOnly(true);
    QList<kvui::TkvGridBand> bands;
    for (const QString &c : setup_.BandCaptions)
        bands << kvui::TkvGridBand{c};
    grid_->SetBands(bands);
    grid_->SetDataSource(&dsRows_);
    QList<kvui::TkvColumn> cols = kvui::GridColumns(*setup_.Fields);
    for (kvui::TkvColumn &c : cols) {
        if (const TkvFieldDef *d = kvui::FindFieldDef(*setup_.Fields, c.FieldName); d && d->ReadOnly)
            c.ReadOnly = true;
        bool pre = false;
        // Here it matters only whether the column has a mean, so the lactose mode passed is
        // arbitrary. FooterText asks again with the mode in force when the text is needed.
        if (sampleFooterKind(c.FieldName, true, setup_.FooterKeime, pre) > 0) {
            c.Summary = kvui::TkvColumn::skAverage;
            c.SummaryTag = pre ? 1 : 0;
        }
    }
    grid_->SetColumns(cols);
    grid_->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows with a result cannot be selected at all, and SelectedRows filters them out once more
    // for ranges that run across them.
    grid_->SetRowSelectable([this](int row) { return OhneErgebnis(row); });
    grid_->OnFooterText = [this](int column, QString &text) {
        text = FooterText(grid_->Model()->Columns().value(column).FieldName);
        return true;
    };
    // The mode is passed as a function, not as a value, because laktMode_ can change after the
    // grid has been built.
    dm_Probe::DrawDeviationCell(*grid_, *probe_, [this] { return laktMode_; });
    // The first match decides the colour: a row already taken over, then an error, then a previous
    // value, and last the plausibility of the value. A taken-over row therefore shows no error or
    // plausibility colours.
    grid_->SetCellStyle([this](int row, const QString &field, kvui::TkvCellStyle &style) {
        auto *m = grid_->Model();
        const QString f = field.toUpper();
        if (m->RowValue(row, QStringLiteral("UERGEBNIS")).toInt() > 0) {
            style.Background = styleColor("syBProbe_Fertig", QColor(241, 239, 226));
            return;
        }
        const QColor error = styleColor("syError", Qt::red);
        // Each of the three errors colours its own cell: the running number from a FEHLER of 2
        // upwards, the membership when LIEFERANT is 0 or null, and the barcode when BARCODE_KZEIT
        // is 1.
        if ((f == QLatin1String("LFDNR") && m->RowValue(row, QStringLiteral("FEHLER")).toInt() > 1) ||
            (f == QLatin1String("LIEF_MOLK") && m->RowValue(row, QStringLiteral("LIEFERANT")).toInt() == 0) ||
            (f == QLatin1String("BARCODE") && m->RowValue(row, QStringLiteral("BARCODE_KZEIT")).toInt() == 1)) {
            style.Background = error;
            return;
        }
        if (const int c = m->ColumnOfField(f); c >= 0 && m->Columns()[c].ReadOnly) {
            style.Background = styleColor("syVorprobenwert", QColor(241, 239, 226));
            return;
        }
        if (setup_.PlausiFields.contains(f) || f == QLatin1String("LAKT_FFT")) {
            const int kind = f == QLatin1String("LAKT_FFT") ? kvTools::LaktFFTArt(laktMode_) : kvConstPWert::PWertByName(f, -1);
            const int bits = m->RowValue(row, QStringLiteral("P_STATUS")).toInt();
            // For LAKT_FFT the kind was resolved above, so the limits of the value actually shown
            // are applied. Results other than 1, 2 and 3 leave the background as it is.
            switch (probe_->ValueStatus(quint8(kind), quint8(bits), m->RowValue(row, f))) {
            case 1: style.Background = styleColor("syPlausiNorm_Kl", QColor(119, 187, 187)); break;
            case 2: style.Background = styleColor("syPlausiNorm_Gr", QColor(185, 115, 115)); break;
            case 3: style.Background = styleColor("syUeberschreiter", Qt::red); break;
            default: break;
            }
        }
    });

    pMProbe_ = new QWidget(parent);
    pMProbe_->setObjectName(QStringLiteral("pMProbe"));
    auto *mlay = new QVBoxLayout(pMProbe_);
    mlay->setContentsMargins(0, 0, 0, 0);
    if (!setup_.MProbeCaption.isEmpty())
        mlay->addWidget(new QLabel(setup_.MProbeCaption, pMProbe_));
    vMProbe_ = new kvui::TkvGrid(pMProbe_);
    vMProbe_->setObjectName(QStringLiteral("vMProbe"));
    vMProbe_->SetReadOnly(true);
    vMProbe_->SetDataSource(&dsMProbe_);
    vMProbe_->SetColumns(kvui::GridColumns(*setup_.MProbeFields));
    vMProbe_->SetCellStyle([this](int row, const QString &, kvui::TkvCellStyle &style) {
        const int typ = vMProbe_->Model()->RowValue(row, QStringLiteral("TYP")).toInt();
        if (typ == 2)
            style.Background = styleColor("syPDatum_EW", QColor(241, 239, 226));
        else if (typ == 3)
            style.Background = styleColor("syPDatum_MW", QColor(254, 213, 71));
    });
    mlay->addWidget(vMProbe_);
}

// Creates the action in the caller's pointer and registers its condition with the action list. The
// property kvTag is 1 for actions that change something; ShowOnly finds them by it, so a new
// editing action must pass editOnly as true or it stays available in a window that only shows.
void TkvSampleGridForm::AddAction(QAction *&a, const QString &text, const QString &hint, bool editOnly, std::function<bool()> enabled,
                                  std::function<void()> run)
{
    a = new QAction(text, this);
    a->setToolTip(hint.isEmpty() ? text : hint);
    a->setProperty("kvTag", editOnly ? 1 : 0);
    connect(a, &QAction::triggered, this, [run] { run(); });
    actions_->Add(a, std::move(enabled));
}

// Appends the key to the tooltip in the platform's spelling. It is meant to be called once per
// action, after the tooltip is set; a second call would append a second key.
void TkvSampleGridForm::SetActionKey(QAction *a, const QKeySequence &key)
{
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(QStringLiteral("%1 (%2)").arg(a->toolTip(), key.toString(QKeySequence::NativeText)));
}

void TkvSampleGridForm::AddToolActions(const QList<QAction *> &actions)
{
    toolBar_->addActions(actions);
    // The inhibitor action does nothing itself and only carries a menu, so a click on its button
    // must open the menu at once. The button exists only after the actions were added to the tool
    // bar.
    if (actions.contains(acHemmstoff_))
        if (auto *hb = qobject_cast<QToolButton *>(toolBar_->widgetForAction(acHemmstoff_)))
            hb->setPopupMode(QToolButton::InstantPopup);
}

// Needs at least one selected row without a result, and a focused column that stands for the whole
// sample or for a value. Mark and reason columns count as the column they belong to, through
// markTarget.
bool TkvSampleGridForm::Markable() const
{
    if (SelectedRows().isEmpty())
        return false;
    const QString f = markTarget(FocusedField());
    return f == QLatin1String("LIEF_MOLK") || f == QLatin1String("LIEFERANT") || dm_Probe::IsPWertColumn(*grid_, grid_->Model()->ColumnOfField(f));
}

void TkvSampleGridForm::buildActions()
{
    actions_ = new kvui::TkvActionList(this);
    const auto always = [] { return true; };
    AddAction(acSpeichern_, QStringLiteral("Speichern"), QStringLiteral("Speichern & Schließen"), true, [this] { return Modified(); },
              [this] { Speichern(); });
    AddAction(acAbbrechen_, QStringLiteral("Abbrechen"), {}, true, always, [this] { SetModalResult(mrCancel); });
    AddAction(acBeenden_, QStringLiteral("Ende"), {}, false, always, [this] { SetModalResult(mrCancel); });

    const auto currentRow = [this] { return rows_.Active() && !rows_.IsEmpty(); };
    AddAction(acProbe_Edit_, QStringLiteral("Probe bearbeiten"), {}, true, [this, currentRow] { return !readOnly_ && currentRow(); },
              [this] { ProbeBearbeiten(); });
    const auto markable = [this] { return Markable(); };
    // The numbers passed to SetMarks are the marks themselves: 1 resets, 6 cancels, 7 makes a
    // special sample and 8 marks for deletion. They differ from the signs on the keys; Ctrl+5, for
    // example, sets mark 6.
    AddAction(acWert_Ruecksetzen_, QStringLiteral("Rücksetzen"), QStringLiteral("Probe/Einzelwert BKZ-zurücksetzen"), true, markable,
              [this] { SetMarks(1); });
    AddAction(acWert_SProbe_, QStringLiteral("Sonderprobe"), QStringLiteral("Probe/Einzelwert BKZ-Sonderprobe"), true, markable,
              [this] { SetMarks(7); });
    AddAction(acWert_Storno_, QStringLiteral("Stornieren"), QStringLiteral("Probe/Einzelwert BKZ-storniert setzen"), true, markable,
              [this] { SetMarks(6); });
    AddAction(acWert_Del_, QStringLiteral("Löschen"), QStringLiteral("Probe/Einzelwert BKZ-zum Löschen markiert setzen"), true, markable,
              [this] { SetMarks(8); });
    // the marks by keys, Ctrl with the sign the mark shows (0 for none)
    for (const auto &[a, key] : {std::pair{acWert_Ruecksetzen_, Qt::Key_0}, {acWert_Storno_, Qt::Key_5}, {acWert_SProbe_, Qt::Key_6},
                                 {acWert_Del_, Qt::Key_9}})
        SetActionKey(a, QKeySequence(Qt::ControlModifier | key));
    const auto hemmFocused = [this] { return !SelectedRows().isEmpty() && FocusedField() == QLatin1String("HEMM"); };
    AddAction(acHemmstoff_, QStringLiteral("Hemmstoff"), QStringLiteral("Hemmstoff setzen"), true, hemmFocused, [] {});
    AddAction(acHemm_Neg_, QStringLiteral("negativ"), {}, true, hemmFocused, [this] { SetHemmstoff(0); });
    AddAction(acHemm_Pos_, QStringLiteral("positiv"), {}, true, hemmFocused, [this] { SetHemmstoff(1); });
    AddAction(acHemm_NA_, QStringLiteral("nicht analysierbar"), {}, true, hemmFocused, [this] { SetHemmstoff(2); });
    AddAction(acHemm_NU_, QStringLiteral("nicht untersucht"), {}, true, hemmFocused, [this] { SetHemmstoff(3); });
    auto *hemmMenu = new QMenu(this);
    hemmMenu->addActions({acHemm_Neg_, acHemm_Pos_, acHemm_NA_, acHemm_NU_});
    acHemmstoff_->setMenu(hemmMenu);
    // the supplier information needs the membership it is asked for
    AddAction(acInfoLieferant_, QStringLiteral("Info Lieferant"), {}, false,
              [this, currentRow] { return currentRow() && rows_.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger() > 0; }, [this] {
                  kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_INFO_LIEFERANT, rows_.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger(),
                                    qintptr(rows_.FieldByName(QStringLiteral("PDATUM"))->AsDateTime().days()));
              });
    AddAction(acFindBarcode_, QStringLiteral("Probenbarcode suchen"), {}, false,
              [this, currentRow] { return currentRow() && rows_.FieldByName(QStringLiteral("BARCODE_ID"))->AsInteger() > 0; }, [this] {
                  kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_FIND_BARCODE,
                                    rows_.FieldByName(setup_.BarcodeSampleField)->AsInteger(), setup_.BarcodeKind);
              });
    AddAction(acSetupAWerte_, QStringLiteral("Anzeige Einstellen"), {}, false, always, [this] { editLayout(0); });
    AddAction(acAnzeige_neu_, QStringLiteral("Anzeige speichern unter"), {}, false, [] { return dmDB != nullptr; }, [this] { editLayout(1); });
    AddAction(acAnzeige_loeschen_, QStringLiteral("Anzeige löschen"), {}, false, [this] {
        // A tab's position is used as the position in the layout list, so deleting is offered only
        // while both have the same count. The ID must also lie above 1000000; 1000000 itself is
        // refused.
        const TcxListenContainer *lc = lcAnz_[filterTab_];
        const ThvsListeItem *item = lc ? lc->GetListe(tcAWerte_->currentIndex()) : nullptr;
        return dmDB && lc && tcAWerte_->count() == lc->ListenCount() && item && item->ID > 1000000;
    }, [this] { editLayout(2); });
    AddAction(acSetupTourMProben_, QStringLiteral("Anzeige Einstellen"), {}, false, always, [this] { editLayout(3); });
    vMProbe_->View()->setContextMenuPolicy(Qt::ActionsContextMenu);
    vMProbe_->View()->addAction(acSetupTourMProben_);
    grid_->View()->setContextMenuPolicy(Qt::ActionsContextMenu);

    // From here on the boxes and tabs call the setters, and the setters in turn update the boxes.
    // They compare first and set only a differing value, which ends the exchange after one round.
    connect(cbSortierung_, &QComboBox::currentIndexChanged, this, [this](int i) { SetSortierung(i); });
    connect(edVorprobe_, &QCheckBox::toggled, this, [this](bool on) { ShowVorprobe(on); });
    connect(edMehrfachproben_, &QCheckBox::toggled, this, [this](bool on) { ShowMehrfachproben(on); });
    connect(edFehlerInfo_, &QCheckBox::toggled, this, [this](bool on) { ShowFehlerInfo(on); });
    connect(tcFilter_, &QTabBar::currentChanged, this, [this](int i) { SetFilterTab(i); });
    connect(tcAWerte_, &QTabBar::currentChanged, this, [this](int) { applyLayout(false); });
    connect(grid_, &kvui::TkvGrid::currentCellChanged, this, [this](int, int) { actions_->UpdateActions(); });
    // The grid has a second view for its fixed columns, and key presses arrive at whichever of the
    // two has the focus.
    for (QTableView *v : {grid_->View(), grid_->FixedView()})
        v->installEventFilter(this);
    connect(grid_->View(), &QAbstractItemView::doubleClicked, this, [this] {
        if (acProbe_Edit_->isEnabled() && acProbe_Edit_->isVisible())
            acProbe_Edit_->trigger();
    });
}

// Turns the built window into one that only shows. It has to follow Build, since it works on the
// actions existing at that moment, and an action added later would stay usable. Load afterwards
// leaves the title set here in place.
void TkvSampleGridForm::ShowOnly(const QString &title)
{
    readOnly_ = true;
    setWindowTitle(title);
    // The button changes its action because cancelling is tagged as an editing action and is
    // hidden by the loop below, which would leave the window without a way out.
    kvui::BindButton(btnAbbrechen_, acBeenden_);
    for (QAction *a : findChildren<QAction *>())
        if (a->property("kvTag").toInt() == 1) {
            a->setVisible(false);
            // Cutting the connection is what makes this last: even if UpdateActions enabled the
            // action again because its condition holds, triggering it would run nothing.
            a->disconnect(this);
            a->setEnabled(false);
        }
    actions_->UpdateActions();
}

// ---- filter, sorting, layouts ---------------------------------------------------------------

void TkvSampleGridForm::applyFilter()
{
    rows_.SetFiltered(filterTab_ != 0);
    // the footer means count every row: shown only without a filter
    grid_->SetFooterVisible(filterTab_ == 0);
}

void TkvSampleGridForm::SetFilterTab(int tab)
{
    filterTab_ = qBound(0, tab, 2);
    if (tcFilter_->currentIndex() != filterTab_)
        tcFilter_->setCurrentIndex(filterTab_);
    // Switching between tabs 1 and 2 would leave the filter on throughout. Turning it off first
    // makes applyFilter set it anew, so that FilterAccepts is asked again with the new tab.
    rows_.SetFiltered(false);
    applyFilter();
    applyLayout(true);
}

void TkvSampleGridForm::SetSortierung(int index)
{
    if (cbSortierung_->currentIndex() != index)
        cbSortierung_->setCurrentIndex(index);
    // Entry 0, and a value outside the list, removes the sorting. The other two sort by several
    // fields in the given order, so samples of one supplier or barcode stand in order of their
    // sampling time.
    switch (index) {
    case 1: rows_.SetSortedField(QStringLiteral("LIEFERANT;LIEF_MOLK;PDATUM;PZEIT")); break;
    case 2: rows_.SetSortedField(QStringLiteral("BARCODE;PDATUM;PZEIT")); break;
    default: rows_.SetSortedField(QString()); break;
    }
}

void TkvSampleGridForm::applyLayout(bool filterChanged)
{
    // one pass at a time, whatever the tabs and boxes it sets signal back
    if (!lcAnz_[0] || applying_)
        return;
    applying_ = true;
    const auto reentry = qScopeGuard([this] { applying_ = false; });
    TcxListenContainer &lc = *lcAnz_[filterTab_];
    int index = tcAWerte_->currentIndex();
    // Another filter tab has its own layouts, so the bar is refilled with its signals blocked. The
    // chosen position is kept if it still exists, otherwise the first is taken: position 4 in a
    // bar of three becomes 0.
    if (filterChanged) {
        const QSignalBlocker block(tcAWerte_);
        ThvsTabBarTarget tabs(tcAWerte_);
        lc.AssignToTabControl(tabs);
        tcAWerte_->setCurrentIndex(index >= 0 && index < tcAWerte_->count() ? index : 0);
        index = tcAWerte_->currentIndex();
    }
    // Without a current tab the index is -1, which becomes 0 here. The list calls below need a
    // valid position, so each filter tab must have at least one layout.
    index = qBound(0, index, lc.ListenCount() - 1);
    grid_->BeginUpdate();
    const auto done = qScopeGuard([this] { grid_->EndUpdate(); });
    lc.AssignListe(index);
    bool isNumber = false;
    // Layouts whose IniItem is not a number report the setup's first list kind to the hook.
    const int kind = lc.GetListe(index)->IniItem.toInt(&isNumber);
    LayoutChosen(isNumber ? kind : setup_.FirstListKind);
    // The layout is assigned first, and the bands, the columns of previous values and the remarks
    // follow. In the other order the layout would overwrite what the two boxes ask for.
    for (int b = 0; b < grid_->Bands().size(); ++b)
        grid_->SetBandVisible(b, lc.BandVisible(b));
    dm_Probe::ShowVorprobeColumns(edVorprobe_->isChecked(), *grid_);
    ShowFehlerInfo(edFehlerInfo_->isChecked());
    grid_->SetFooterVisible(filterTab_ == 0);
}

void TkvSampleGridForm::editLayout(int what)
{
    kvui::Guarded([&] {
        // The values of what are 0 to adjust, 1 to save under a new name, 2 to delete, and 3 to
        // adjust the grid of multiple samples. Case 3 has no tabs, so it works on the list's
        // active layout and assigns it directly, while the others go through applyLayout to bring
        // the bands and boxes along.
        TcxListenContainer &lc = what == 3 ? *lcAnzLiefMProbe_ : *lcAnz_[filterTab_];
        const int kind = setup_.LayoutKinds[what == 3 ? 3 : filterTab_];
        const int index = what == 3 ? qMax(0, lc.ActiveIndex()) : qMax(0, tcAWerte_->currentIndex());
        dm_Probe::EditLayout(lc, kind, what, index, tcAWerte_);
        if (what == 3)
            lc.AssignListe(index);
        else
            applyLayout(false);
    });
}

void TkvSampleGridForm::SetLayoutTab(int index)
{
    // Choosing the tab already current sends no signal, so the layout is applied directly in that
    // case; otherwise the signal does it.
    if (tcAWerte_->currentIndex() != index)
        tcAWerte_->setCurrentIndex(index);
    else
        applyLayout(false);
}

void TkvSampleGridForm::ShowVorprobe(bool on)
{
    if (edVorprobe_->isChecked() != on)
        edVorprobe_->setChecked(on);
    dm_Probe::ShowVorprobeColumns(on, *grid_);
}

void TkvSampleGridForm::ShowMehrfachproben(bool on)
{
    if (edMehrfachproben_->isChecked() != on)
        edMehrfachproben_->setChecked(on);
    pMProbe_->setVisible(on);
    // the panel follows the current row while shown; hidden it must not query the database on
    // every row the user passes
    dsMProbe_.SetDataSet(on ? &qMProbe_ : nullptr);
    // The query is closed with the panel and opened again for the row current when the panel is
    // next shown. An error while opening is handled by Guarded, so the box can still be switched.
    if (!on)
        qMProbe_.Close();
    else if (!qMProbe_.Active())
        kvui::Guarded([this] { qMProbe_.Open(); });
}

void TkvSampleGridForm::ShowFehlerInfo(bool on)
{
    if (edFehlerInfo_->isChecked() != on)
        edFehlerInfo_->setChecked(on);
    // the error tab shows the remarks as a column of their own, the box has nothing to switch there
    edFehlerInfo_->setEnabled(filterTab_ != 2);
    const int c = grid_->Model()->ColumnOfField(QStringLiteral("FEHLER"));
    dm_Probe::SetRemarkColumn(*grid_, c, on && filterTab_ != 2, filterTab_ == 2);
}

// ---- selection and row actions --------------------------------------------------------------

QString TkvSampleGridForm::FocusedField() const
{
    // The name is returned in capitals because callers compare it with capital literals. Without a
    // current cell it is empty, which matches no column.
    const QModelIndex i = grid_->View()->currentIndex();
    if (!i.isValid())
        return {};
    return grid_->Model()->Columns().value(i.column()).FieldName.toUpper();
}

QList<int> TkvSampleGridForm::SelectedRows() const
{
    QList<int> rows;
    if (!rows_.Active())
        return rows;
    auto *sel = grid_->View()->selectionModel();
    if (!sel)
        return rows;
    // by the selection's ranges: a row with any selected cell counts, and asking each row of a
    // large grid whether it is wholly selected costs every cell's flags
    QSet<int> seen;
    // Ranges hold positions in the view, which are turned into rows of the source; a negative
    // result is a line without a sample row behind it. Ranges can overlap, so seen keeps each row
    // once: 2 to 4 and 3 to 5 give 2, 3, 4 and 5.
    for (const QItemSelectionRange &range : sel->selection())
        for (int v = range.top(); v <= range.bottom(); ++v) {
            const int r = grid_->GroupModel()->SourceRow(v);
            if (r >= 0 && !seen.contains(r) && OhneErgebnis(r)) {
                seen.insert(r);
                rows << r;
            }
        }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Applies change to each given row in an edit of its own and returns whether at least one was
// changed. When one row fails, its edit is cancelled and the walk ends, but the rows before it
// keep their changes.
bool TkvSampleGridForm::WalkRows(const QList<int> &rows, const std::function<void(TDataSet &)> &change,
                                 const std::function<void(TDataSet &)> &detach)
{
    // Row positions can shift while the loop runs, since a post may re-sort the rows or make one
    // drop out of the filter. The running numbers are therefore collected first and each row is
    // looked up by its number, which relies on LFDNR being unique within the window.
    QList<int> nummern;
    for (int r : rows)
        nummern << grid_->Model()->RowValue(r, QStringLiteral("LFDNR")).toInt();
    bool changed = false;
    kvui::Guarded([&] {
        for (int nr : nummern) {
            if (!rows_.Locate(QStringLiteral("LFDNR"), nr) || !rows_.FieldByName(QStringLiteral("UERGEBNIS"))->IsNull())
                continue;
            // Runs before the edit begins, while the row still holds its old values. UnbindRows
            // needs that to take the right amounts out of the sums.
            if (detach)
                detach(rows_);
            rows_.Edit();
            try {
                change(rows_);
                rows_.Post();
            } catch (...) {
                rows_.Cancel();
                throw;
            }
            // flagged at once: a later row failing must not leave this change unsaved
            changed = true;
            SetModified(true);
        }
    });
    grid_->View()->viewport()->update();
    actions_->UpdateActions();
    return changed;
}

// Releases the samples from the given rows and lets clear empty the fields. The unbinding happens
// in the window's transaction and is not committed here, so closing without saving takes it back.
// sumParts limits which parts of the row are subtracted from the sums.
bool TkvSampleGridForm::UnbindRows(const QList<int> &rows, int sumParts, const std::function<void(TDataSet &)> &clear)
{
    return WalkRows(rows, clear, [this, sumParts](TDataSet &row) {
        if (const TField *p = row.FieldByName(QStringLiteral("PROBE")); !p->IsNull())
            dm_Probe::UnbindSample(db_, tr_, p->AsInteger());
        sums_.AddRow(row, -1, sumParts);
    });
}

bool TkvSampleGridForm::SetMarks(int mark)
{
    const QList<int> rows = SelectedRows();
    return !rows.isEmpty() && MarkRows(mark, rows, markTarget(FocusedField()));
}

// Maps a mark or reason column to the column it belongs to: FETT_BKZ loses four characters and
// becomes FETT. P_BKZ and P_BGR must be tested first, because cutting them would leave just "P";
// they stand for the whole sample, named by LIEFERANT.
QString TkvSampleGridForm::markTarget(const QString &focused)
{
    if (focused == QLatin1String("P_BKZ") || focused == QLatin1String("P_BGR"))
        return QStringLiteral("LIEFERANT");
    if (focused.endsWith(QLatin1String("_BKZ")) || focused.endsWith(QLatin1String("_BGR")))
        return focused.chopped(4);
    return focused;
}

bool TkvSampleGridForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !grid_ || (watched != grid_->View() && watched != grid_->FixedView()))
        return THvsForm::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    // Shift and the keypad flag are ignored, so a 5 from the number pad works like one from the
    // main row.
    const Qt::KeyboardModifiers mods = ke->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    // Return and Enter are swallowed in the grid, so they do not travel on to a default button and
    // save or close the window by accident.
    if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && mods == Qt::NoModifier)
        return true;
    const QString focused = FocusedField();
    if (mods != Qt::NoModifier || !(focused == QLatin1String("P_BKZ") || focused.endsWith(QLatin1String("_BKZ"))))
        return false;
    // the marks by the signs the column shows: blank (and the keys that clear) resets
    static const std::pair<QString, int> signs[] = {{QStringLiteral(" "), 1}, {QStringLiteral("5"), 6}, {QStringLiteral("6"), 7}, {QStringLiteral("9"), 8}};
    const bool clears = ke->key() == Qt::Key_Delete || ke->key() == Qt::Key_Backspace;
    for (const auto &[sign, mark] : signs)
        if (ke->text() == sign || (clears && mark == 1)) {
            QAction *a = mark == 1 ? acWert_Ruecksetzen_ : mark == 6 ? acWert_Storno_ : mark == 7 ? acWert_SProbe_ : acWert_Del_;
            // The action states are otherwise refreshed when the current cell moves, and the
            // selection can change without that. Refreshing here makes the test below use the
            // present selection.
            actions_->UpdateActions();
            if (a->isVisible() && a->isEnabled())
                a->trigger();
            // The key counts as handled even if the action is not available, so the grid does not
            // react to it in its own way.
            return true;
        }
    return false;
}

// Asks for mark and reason and writes them to the given rows. The caller fixes the rows and the
// column beforehand, since opening a dialog can deactivate the window, and changeEvent then clears
// the selection. Mark 0 means that only the reason is changed.
bool TkvSampleGridForm::MarkRows(int mark, const QList<int> &rows, const QString &focused)
{
    // LAKT_FFT stands for the value shown in it
    const auto valueField = [this](const QString &column) {
        return column == QLatin1String("LAKT_FFT") ? kvTools::LaktFFTName(laktMode_) : column;
    };
    kzRec_.NurBGR = mark == 0;
    kzRec_.Probe = focused == QLatin1String("LIEF_MOLK") || focused == QLatin1String("LIEFERANT");
    // LAKT_FFT is a mirrored column, so the kind found for it is replaced by the one the current
    // mode shows.
    kzRec_.PWert = dm_Probe::PWertOfColumn(*grid_, grid_->Model()->ColumnOfField(focused));
    if (focused == QLatin1String("LAKT_FFT"))
        kzRec_.PWert = kvTools::LaktFFTArt(laktMode_);
    // The dialog shows a value only if a single row is affected and the mark is for a value;
    // several rows have no common value to show.
    kzRec_.Wert = !kzRec_.Probe && rows.size() == 1 ? grid_->Model()->RowDisplayText(rows.first(), focused) : QString();
    if (mark == 0) {
        // the reason alone: the dialog shows the mark the single row has
        kzRec_.BKZ = 0;
        if (rows.size() == 1) {
            const QString name = kzRec_.Probe ? QStringLiteral("P") : valueField(focused);
            const QVariant v = grid_->Model()->RowValue(rows.first(), name + QStringLiteral("_BKZ"));
            // Only marks from 0 to 11 are taken over from the row; null or another number leaves
            // the 0 set above.
            if (v.isValid() && !v.isNull() && v.toInt() >= 0 && v.toInt() <= 11)
                kzRec_.BKZ = v.toInt();
        }
    }
    // a reset writes reason 1; the record keeps the reason chosen before for the next mark
    std::optional<fm_BKZ_setzen::TMarkRound> round;
    if (mark != 0)
        round.emplace(kzRec_, mark);
    if (!(MarkDialog ? MarkDialog(this, kzRec_) : fm_BKZ_setzen::Execute(db_, kzRec_, this)))
        return false;
    // Collects the real field names of the value columns for SetRowMarks. LAKT_FFT is translated
    // first, because a calculated field cannot hold a mark.
    QStringList values;
    for (int c = 0; c < grid_->Model()->Columns().size(); ++c)
        if (dm_Probe::IsPWertColumn(*grid_, c))
            values << valueField(grid_->Model()->Columns()[c].FieldName.toUpper());
    const TAWertKZRec chosen = kzRec_;
    return WalkRows(rows, [&](TDataSet &row) { fm_BKZ_setzen::SetRowMarks(row, chosen, values, valueField(focused)); });
}

bool TkvSampleGridForm::SetHemmstoff(int v)
{
    // Each row gets the value together with mark 2 and reason 1, so a result set by hand replaces
    // the earlier mark as well. A field the rows do not have is passed over.
    return WalkRows(SelectedRows(), [v](TDataSet &row) {
        for (const auto &[name, value] : {std::pair<const char *, int>{"HEMM", v}, {"HEMM_BKZ", 2}, {"HEMM_BGR", 1}})
            if (TField *f = row.FindField(QString::fromLatin1(name)))
                f->SetValue(value);
    });
}

bool TkvSampleGridForm::ProbeBearbeiten()
{
    if (!rows_.Active() || rows_.IsEmpty())
        return false;
    bool wrote = false;
    kvui::Guarded([&] {
        // the sums and flags follow what the editor wrote back into the rows
        const auto after = qScopeGuard([this] { recalc(); });
        // The dairy is read from the current row before the editor opens, since its navigator
        // moves through these same rows. The recalc guarded above runs whatever the editor
        // returns, also after an exception.
        const int molkerei = rowMolkerei();
        if (SampleEditor) {
            wrote = SampleEditor(this, *grid_, rows_, molkerei);
            return;
        }
        // The editor is created at first use and kept for the next call. It shares the sample
        // module of this window.
        if (!fmProbeBearb_)
            fmProbeBearb_.reset(new TfmProbeBearb(db_, job_, probe_.get(), this));
        wrote = fm_ProbeBearb::Execute(*fmProbeBearb_, grid_, molkerei) == mrOk;
    });
    grid_->View()->viewport()->update();
    actions_->UpdateActions();
    return wrote;
}

// ---- saving and closing ---------------------------------------------------------------------

void TkvSampleGridForm::SaveAll(int status, bool commit)
{
    // A second call while a save is running, for instance from a handler it triggers, does
    // nothing.
    if (saving_)
        return;
    saving_ = true;
    const auto done = qScopeGuard([this] { saving_ = false; });
    // A row still being edited is posted first, so its values pass the row rules and are part of
    // what is saved.
    if (IsEditState(rows_.State()))
        rows_.Post();
    const TBookmark mark = rows_.GetBookmark();
    rows_.DisableControls();
    const auto back = qScopeGuard([&] {
        if (mark && rows_.BookmarkValid(mark))
            rows_.GotoBookmark(mark);
        rows_.EnableControls();
    });
    BeforeSave(status);
    try {
        hvs_dbtools::RunWithWaitForm([&] {
            // Rows hidden by the filter tab must be written too. The guard sets the filter again
            // before the outer guard looks for the remembered row.
            const bool filtered = rows_.Filtered();
            rows_.SetFiltered(false);
            const auto refilter = qScopeGuard([&] { rows_.SetFiltered(filtered); });
            SaveRows(status);
            // Without commit the rows stay in the open transaction, where later steps of the same
            // window can read them and where a rollback still removes them.
            if (commit)
                tr_.commit();
        });
    } catch (...) {
        // The rollback also discards what earlier calls without commit had written to this
        // transaction. The exception goes on to the caller, so AfterSave does not run.
        tr_.rollbackIfActive();
        throw;
    }
    AfterSave(status);
    // Rows written without a commit still count as changed, because they would be lost if the
    // window closed now.
    if (commit)
        clearChanged();
}

bool TkvSampleGridForm::SaveAndClose(int status)
{
    // a failed save shows its error and keeps the window open with its rows
    const bool ok = kvui::Guarded([&] { SaveAll(status, true); });
    if (ok)
        SetModalResult(mrOk);
    return ok;
}

bool TkvSampleGridForm::Speichern()
{
    return SaveAndClose(1);
}

// Writes open changes under the header's present status and leaves the transaction open, so that a
// following step works on the current rows.
void TkvSampleGridForm::SavePending()
{
    if (Pending())
        SaveAll(CurrentStatus(), false);
}

// Lets hand do its work on saved rows: pending changes are written without a commit, hand runs,
// and on success the rows are read again. A false from hand skips the reload and the result is
// false. An exception is caught by Guarded and also gives false.
bool TkvSampleGridForm::HandOver(const std::function<bool()> &hand, int focus)
{
    bool changed = false;
    kvui::Guarded([&] {
        SavePending();
        if (!hand())
            return;
        Load(id_, focus, true);
        // Load has just cleared the flag, but what was written is still uncommitted. Setting it
        // again makes the window offer saving and ask before it discards the work.
        SetModified(true);
        changed = true;
    });
    actions_->UpdateActions();
    return changed;
}

// Returns an invalid date when no day was chosen, so callers must check for that before using it.
QDate TkvSampleGridForm::AskDay(int kind, const TField &preset)
{
    if (ChooseDate)
        return ChooseDate(this, preset.IsNull() ? QDate() : preset.AsDate());
    const kv::TDateTime d = fm_AuswDatum::SelectDate(kind, preset.AsDateTime());
    return d.isNull() ? QDate() : d.date();
}

// For steps that write directly and end the window. write and the commit succeed or fail together:
// an exception rolls back and the window stays open with its rows and its modified state.
bool TkvSampleGridForm::CommitAndClose(const std::function<void()> &write)
{
    const bool ok = kvui::Guarded([&] {
        try {
            write();
            tr_.commit();
        } catch (...) {
            tr_.rollbackIfActive();
            throw;
        }
    });
    if (ok) {
        // The flags are cleared before closing because DoCloseQuery refuses to close while
        // Modified is true, even with the result mrOk.
        clearChanged();
        SetModalResult(mrOk);
    }
    return ok;
}

void TkvSampleGridForm::DoAfterCreate()
{
    // the rows are what the user works on: keys go to the grid, not to the header's first field
    grid_->setFocus();
}

// Opening a dialog from this window can count as leaving it, so code that shows one has to collect
// the selected rows before and not after.
void TkvSampleGridForm::changeEvent(QEvent *e)
{
    THvsForm::changeEvent(e);
    // a selection made before leaving the window is not acted on after coming back
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && grid_ && grid_->View()->selectionModel())
        grid_->View()->selectionModel()->clearSelection();
}

void TkvSampleGridForm::DoCloseQuery(bool &canClose)
{
    if (ModalResult() != mrOk) {
        // Only a result other than mrOk reaches the question. Refusing it keeps the window open
        // with its changes; agreeing clears the flag, so the final test below lets the window
        // close.
        if (Modified()) {
            if (!HVS_Str::YesNoQuestion(QStringLiteral("Änderungen verwerfen!"), true)) {
                canClose = false;
                return;
            }
            SetModified(false);
        }
        // Also runs when nothing is marked as modified, so work left in an open transaction does
        // not outlive the window.
        tr_.rollbackIfActive();
    }
    canClose = !Modified();
}

// Gives 0 if the setup's status field does not exist, the header is not open or the status is
// null, so callers cannot tell these cases from a stored 0.
int TkvSampleGridForm::CurrentStatus() const
{
    const TField *s = kopf_.FindField(setup_.StatusField);
    return s && kopf_.Active() && !s->IsNull() ? s->AsInteger() : 0;
}

int TkvSampleGridForm::rowMolkerei() const
{
    // If the setup names a field for it, each row carries its own dairy and the current row
    // decides. Otherwise the header's dairy holds for all rows.
    if (!setup_.RowMolkereiField.isEmpty())
        return rows_.FieldByName(setup_.RowMolkereiField)->AsInteger();
    return kopf_.FieldByName(setup_.KopfMolkereiField)->AsInteger();
}
