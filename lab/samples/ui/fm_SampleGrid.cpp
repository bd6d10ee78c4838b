#include "lab/samples/ui/fm_SampleGrid.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvConstSchluessel.h"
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
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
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
#include <optional>

using kvui::TkvFieldDef;

namespace {

// The kind whose mean a footer column shows (for LAKT_FFT the kind shown); 0 for none.
int sampleFooterKind(const QString &field, bool laktose, bool withKeime, bool &pre)
{
    QString f = field.toUpper();
    pre = false;
    static const QStringList items = {"MMENGE", "FETT", "EIW", "LAKT_FFT", "FFT", "ZELLEN", "KEIME_O", "KEIME", "HARN", "GPKT", "PH", "FFS"};
    if (f.startsWith(QLatin1Char('V')) && items.contains(f.mid(1))) {
        pre = true;
        f = f.mid(1);
    }
    if (!items.contains(f) || (f == QLatin1String("KEIME") && !withKeime))
        return 0;
    if (f == QLatin1String("LAKT_FFT"))
        return kvTools::LaktFFTArt(laktose);
    return kvConstPWert::PWertByName(f, -1);
}

} // namespace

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

kvui::TkvFieldTable TkvSampleGridForm::ValueBandColumns(kvui::TkvFieldTable t, int band, std::span<const TkvValueBand> bands,
                                                        const QList<std::pair<const char *, const char *>> &keime)
{
    for (const TkvValueBand &b : bands) {
        if (!b.Field) {
            ++band;
            continue;
        }
        const QString f = QString::fromLatin1(b.Field);
        const bool single = f == QLatin1String("FW") || f == QLatin1String("TEMP");
        const auto add = [&](const QString &field, const QString &caption, int width, bool readOnly) {
            t.push_back({.FieldName = field, .Caption = caption, .Width = width, .ReadOnly = readOnly, .Band = band});
        };
        if (f == QLatin1String("KEIME_O"))
            for (const auto &[field, caption] : keime)
                add(QString::fromLatin1(field), QString::fromLatin1(caption), 52, true);
        else if (!single && f != QLatin1String("KEIME"))
            add(QStringLiteral("V") + f, QStringLiteral("V"), 52, true);
        add(f, QString::fromUtf8(b.Caption), 58, false);
        if (!single) {
            add(f + QStringLiteral("_BKZ"), QStringLiteral("KZ"), 28, false);
            if (f != QLatin1String("KEIME"))
                add(f + QStringLiteral("_BGR"), QStringLiteral("GR"), 28, false);
        }
        ++band;
    }
    for (TkvFieldDef &d : t)
        d.Editor = kvui::TkvEditorKind::None;
    return t;
}

QStringList TkvSampleGridForm::BandCaptions(const QStringList &head, std::span<const TkvValueBand> bands)
{
    QStringList c = head;
    for (const TkvValueBand &b : bands)
        c << QString::fromUtf8(b.Caption);
    return c;
}

std::function<bool(QWidget *, kvui::TkvGrid &, TDataSet &, int)> TkvSampleGridForm::SampleEditor;
std::function<bool(QWidget *, TAWertKZRec &)> TkvSampleGridForm::MarkDialog;
std::function<QDate(QWidget *, const QDate &)> TkvSampleGridForm::ChooseDate;

TkvSampleGridForm::TkvSampleGridForm(QWidget *owner, kv::fb::Database &db, int job, TkvSampleGridSetup setup)
    : THvsForm(owner), db_(db), tr_(db), job_(job), setup_(std::move(setup))
{
    setObjectName(setup_.Name);
    setWindowTitle(setup_.Title);
    resize(1200, 720);
    probe_ = std::make_unique<TdmProbe>(db_);
}

TkvSampleGridForm::~TkvSampleGridForm()
{
    if (cbSortierung) {
        try {
            ThvsIniFile &ini = Hvs_ini::IniFile();
            ini.WriteInteger(setup_.Section, QStringLiteral("Sortierung"), cbSortierung->currentIndex());
            ini.WriteBool(setup_.Section, QStringLiteral("letzten U-Wert"), edVorprobe->isChecked());
            ini.WriteBool(setup_.Section, QStringLiteral("Lief_Mehrfachprobe"), edMehrfachproben->isChecked());
            ini.WriteBool(setup_.Section, QStringLiteral("Probenfehler"), edFehlerInfo->isChecked());
        } catch (const std::exception &) {
            // settings are a convenience; a read-only settings file must not stop the window closing
        }
    }
    dsMProbe.SetDataSet(nullptr);
    dsRows.SetDataSet(nullptr);
    tr_.rollbackIfActive();
}

void TkvSampleGridForm::Build()
{
    prepareRows();
    buildUi();
    buildActions();
    BuildActions();
    const ThvsIniFile &ini = Hvs_ini::IniFile();
    cbSortierung->setCurrentIndex(qBound(0, ini.ReadInteger(setup_.Section, QStringLiteral("Sortierung"), 0), 2));
    edVorprobe->setChecked(ini.ReadBool(setup_.Section, QStringLiteral("letzten U-Wert"), false));
    edMehrfachproben->setChecked(ini.ReadBool(setup_.Section, QStringLiteral("Lief_Mehrfachprobe"), false));
    edFehlerInfo->setChecked(ini.ReadBool(setup_.Section, QStringLiteral("Probenfehler"), true));
    BuildLayouts();
    lcAnzLiefMProbe = dm_Probe::AllColumnsLayout(this, vMProbe, setup_.LayoutGroups.value(1), setup_.LayoutKinds[3]);
    ShowVorprobe(edVorprobe->isChecked());
    ShowMehrfachproben(edMehrfachproben->isChecked());
    ApplyLayout(true);
}

// ---- rows -----------------------------------------------------------------------------------

void TkvSampleGridForm::prepareRows()
{
    kvui::CreateFields(*setup_.KopfFields, Kopf);
    Kopf.Open();
    dsKopf.SetDataSet(&Kopf);

    qRows.SetDatabase(&db_);
    qRows.SetTransaction(&tr_);
    qRows.SetSQL(setup_.RowsSql);
    BindRows(qRows, true);
    qRows.Open();
    Rows.CreateFieldsFromDataSet(qRows);
    qRows.Close();
    // the load reads in a transaction of its own time
    tr_.rollbackIfActive();
    for (const char *n : {"PROBE_OFFEN", "FEHLER"})
        if (!Rows.FindField(QString::fromLatin1(n)))
            Rows.AddField(QString::fromLatin1(n), ftInteger);
    Rows.AddField(QStringLiteral("LAKT_FFT"), ftFixed, 0, fkCalculated);
    Rows.AddField(QStringLiteral("LAKT_FFT_BKZ"), ftInteger, 0, fkCalculated);
    Rows.AddField(QStringLiteral("LAKT_FFT_BGR"), ftInteger, 0, fkCalculated);
    Rows.AddField(QStringLiteral("VLAKT_FFT"), ftFixed, 0, fkCalculated);
    Rows.OnCalcFields = [this](TDataSet &ds) {
        const QString n = kvTools::LaktFFTName(LaktMode);
        for (const QString &suffix : {QString(), QStringLiteral("_BKZ"), QStringLiteral("_BGR")})
            if (TField *src = ds.FindField(n + suffix))
                ds.FieldByName(QStringLiteral("LAKT_FFT") + suffix)->SetValue(src->Value());
        if (TField *src = ds.FindField(QStringLiteral("V") + n))
            ds.FieldByName(QStringLiteral("VLAKT_FFT"))->SetValue(src->Value());
    };
    for (int kind : kvSampleSums::SumKinds()) {
        kvConstPWert::SetPWertFieldFormat(Rows, kind);
        kvConstPWert::SetPWertFieldFormat(Rows, kind, QStringLiteral("V"));
    }
    for (const char *n : {"LAKT_FFT", "VLAKT_FFT"})
        kvConstPWert::SetFieldFormat(*Rows.FieldByName(QString::fromLatin1(n)), 3);
    for (const TkvFieldDef &d : *setup_.Fields)
        if (TField *f = Rows.FindField(d.FieldName)) {
            if (!d.Caption.isEmpty())
                f->SetDisplayLabel(d.Caption);
            if (!d.DisplayFormat.isEmpty())
                f->DisplayFormat = d.DisplayFormat;
        }
    Rows.FieldByName(QStringLiteral("FEHLER"))->OnGetText = [this](TField &f, QString &text, bool) {
        text = dm_Probe::SampleRemarkText(Rows.FieldByName(QStringLiteral("ORG_LNR"))->Value(), true, f.AsInteger());
    };
    Rows.FieldByName(QStringLiteral("P_STATUS"))->OnGetText = [](TField &f, QString &text, bool) {
        text = f.IsNull() ? QString() : kvConstSchluessel::StatusKurz(f.AsInteger());
    };
    Rows.FieldByName(QStringLiteral("MPROBE"))->OnGetText = [](TField &f, QString &text, bool) { kvTools::MarkerText(f, text, true); };
    PrepareFields();
    Rows.BeforePost = [this](TDataSet &ds) {
        dm_Probe::TRowRules rules = RowRules();
        rules.Probe = probe_.get();
        rules.Laden = Loading;
        const dm_Probe::TRowOutcome out = dm_Probe::ApplyRowRules(ds, rules);
        RulesChanged = RulesChanged || out.FwRecomputed || out.Cancelled;
    };
    const auto edited = [this](TDataSet &) {
        if (!Loading)
            SetModified(true);
    };
    Rows.AfterEdit = edited;
    Rows.AfterInsert = edited;
    Rows.OnFilterRecord = [this](TDataSet &ds, bool &accept) { accept = AcceptRow(ds); };
    Rows.Open();
    dsRows.SetDataSet(&Rows);

    qMProbe.SetDatabase(&db_);
    qMProbe.SetTransaction(&tr_);
    qMProbe.SetSQL(QStringLiteral("SELECT * FROM KVP_I_MEHRFACHPROBE(:PROBE_OFFEN) order by TYP,PDATUM, PNR_TW"));
    qMProbe.SetMasterSource(&dsRows);
    dsMProbe.SetDataSet(&qMProbe);
}

void TkvSampleGridForm::LoadKopf(const QString &sql, const std::function<void()> &beforePost)
{
    const int id = Id;
    Kopf.Close();
    Kopf.Open();
    Kopf.Append();
    Kopf.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    kv::fb::Statement q(db_, tr_, sql);
    q.param(QStringLiteral("ID")).setInteger(id);
    q.execute();
    if (q.next())
        for (int i = 0; i < q.columnCount(); ++i)
            if (TField *f = Kopf.FindField(q.column(i).name))
                f->SetValue(q.field(i).isNull() ? QVariant() : q.field(i).value());
    q.close();
    if (beforePost)
        beforePost();
    Kopf.Post();
}

void TkvSampleGridForm::Load(int id, int focus, bool force)
{
    if (!force && id == Id)
        return;
    Id = id;
    QElapsedTimer time;
    time.start();
    {
        Loading = true;
        const auto done = qScopeGuard([this] {
            Loading = false;
            Actions->UpdateActions();
        });
        LoadHeader();
        // what the rules change in the rows while they are copied is written with the next save
        ClearChanged();
        hvs_dbtools::RunWithWaitForm([&] {
            CopyRows(id);
            Recalc();
        });
    }
    Rows.First();
    if (focus != 0)
        Rows.Locate(setup_.FocusField, focus);
    SetModified(false);
    UpdateLaktCaption();
    // a window that only shows keeps the caption that says so
    if (!readOnly_)
        setWindowTitle(QStringLiteral("%1 (%2)").arg(setup_.Title, LoadTimeText(int(time.elapsed()))));
    Actions->UpdateActions();
}

void TkvSampleGridForm::CopyRows(int id)
{
    const bool loading = Loading;
    Loading = true;
    const auto done = qScopeGuard([this, loading] { Loading = loading; });
    // a selection belongs to the rows it was made on
    if (auto *sel = Grid->View()->selectionModel())
        sel->clearSelection();
    qRows.Close();
    qRows.Params().ParamByName(QStringLiteral("ID")).Value = id;
    BindRows(qRows, false);
    qRows.Open();
    Rows.DisableControls();
    const auto enable = qScopeGuard([this] { Rows.EnableControls(); });
    Rows.SetFiltered(false);
    Rows.EmptyTable();
    for (qRows.First(); !qRows.Eof(); qRows.Next()) {
        Rows.Append();
        for (int i = 0; i < qRows.FieldCount(); ++i) {
            const TField *from = qRows.Fields(i);
            if (TField *to = Rows.FindField(from->FieldName()); to && to->FieldKind() == fkData && to != Rows.RecIdField())
                to->SetValue(from->Value());
        }
        Rows.Post();
    }
    qRows.Close();
    applyFilter();
}

void TkvSampleGridForm::ForEachRow(const std::function<void(TDataSet &)> &fn)
{
    const TBookmark mark = Rows.GetBookmark();
    Rows.DisableControls();
    const bool filtered = Rows.Filtered();
    const auto done = qScopeGuard([&] {
        Rows.SetFiltered(filtered);
        if (mark && Rows.BookmarkValid(mark))
            Rows.GotoBookmark(mark);
        Rows.EnableControls();
    });
    Rows.SetFiltered(false);
    for (Rows.First(); !Rows.Eof(); Rows.Next())
        fn(Rows);
}

void TkvSampleGridForm::Recalc()
{
    Sums.Clear();
    NoneTakenOver = true;
    RecalcBegin();
    ForEachRow([this](TDataSet &row) {
        if (!row.FieldByName(QStringLiteral("UERGEBNIS"))->IsNull())
            NoneTakenOver = false;
        RecalcRow(row);
        Sums.AddRow(row, 1);
    });
}

void TkvSampleGridForm::UpdateLaktCaption()
{
    QList<kvui::TkvGridBand> bands = Grid->Bands();
    if (const int laktBand = setup_.BandCaptions.indexOf(QStringLiteral("Lakt.")); laktBand >= 0) {
        bands[laktBand].Caption = kvTools::LaktFFTCaption(LaktMode);
        Grid->SetBands(bands);
    }
}

QString TkvSampleGridForm::LoadTimeText(int ms) const
{
    return QStringLiteral("%1:%2").arg(ms / 1000 % 60, 2, 10, QLatin1Char('0')).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

bool TkvSampleGridForm::OhneErgebnis(int row) const
{
    const QVariant u = Grid->Model()->RowValue(row, QStringLiteral("UERGEBNIS"));
    return !u.isValid() || u.isNull();
}

QString TkvSampleGridForm::FooterText(const QString &field) const
{
    bool pre = false;
    const int kind = sampleFooterKind(field, LaktMode, setup_.FooterKeime, pre);
    return kind > 0 ? Sums.MeanText(kind, pre) : QString();
}

QColor TkvSampleGridForm::StyleColor(const char *name, const QColor &fallback) const
{
    if (dmDB)
        if (const TcxStyle *s = dmDB->srGrid.Find(QString::fromLatin1(name)); s && s->Color != clDefault)
            return QColor::fromRgba(dm_DB::ColorToArgb(s->Color));
    return fallback;
}

// ---- window ---------------------------------------------------------------------------------

void TkvSampleGridForm::buildHeader(QBoxLayout *lay)
{
    pKopf = new QWidget(this);
    pKopf->setObjectName(setup_.HeaderName);
    const QList<TkvHeaderSlot> kopfSlots = HeaderSlots();
    const bool asGrid = !kopfSlots.isEmpty() && kopfSlots.first().Row >= 0;
    QGridLayout *grid = nullptr;
    QHBoxLayout *row = nullptr;
    if (asGrid)
        grid = new QGridLayout(pKopf);
    else
        row = new QHBoxLayout(pKopf);
    pKopf->layout()->setContentsMargins(0, 0, 0, 0);
    for (const TkvHeaderSlot &s : kopfSlots) {
        auto *label = new QLabel(QString::fromUtf8(s.Caption), pKopf);
        QWidget *w = HeaderWidget(s);
        if (!w) {
            auto *e = new QLineEdit(pKopf);
            e->setObjectName(s.Name && *s.Name ? QString::fromLatin1(s.Name) : QStringLiteral("ed") + QString::fromLatin1(s.Field));
            e->setReadOnly(true);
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
        auto *b = new QToolButton(pKopf);
        b->setObjectName(QString::fromLatin1(s.Button));
        b->setText(QStringLiteral("..."));
        QWidget *beside = kopfEdits_.value(QString::fromLatin1(s.Field));
        if (grid)
            grid->addWidget(b, s.Row, s.Col + 2);
        else
            row->insertWidget(row->indexOf(beside) + 1, b);
        kopfButtons_.insert(QString::fromLatin1(s.Field), b);
    }
    FinishHeader(grid, row);
    lay->addWidget(pKopf);
    // the header follows its memory row
    const auto showKopf = [this](TDataSet &) {
        for (auto it = kopfEdits_.cbegin(); it != kopfEdits_.cend(); ++it)
            if (TField *f = Kopf.FindField(it.key())) {
                QLineEdit *e = it.value();
                e->setText(f->DisplayText());
                // nobody can scroll a read-only value: its edit grows to the whole text
                if (e->minimumWidth() != e->maximumWidth())
                    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(e->text()) + e->width() - e->contentsRect().width() + 8);
            }
    };
    Kopf.AfterPost = showKopf;
    Kopf.AfterScroll = showKopf;
    Kopf.AfterOpen = showKopf;
}

void TkvSampleGridForm::buildUi()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    buildHeader(lay);

    auto *bar = new QHBoxLayout;
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(setup_.ToolBarName);
    bar->addWidget(ToolBar, 1);
    cbSortierung = new QComboBox(this);
    cbSortierung->setObjectName(QStringLiteral("cbSortierung"));
    if (!setup_.SortHint.isEmpty())
        cbSortierung->setToolTip(setup_.SortHint);
    cbSortierung->addItems({QStringLiteral("Sortieren nach ..."), QStringLiteral("Lieferant, Probenahme"), QStringLiteral("Barcode, Probenahme")});
    edVorprobe = new QCheckBox(QStringLiteral("letzter U-Wert"), this);
    edVorprobe->setObjectName(QStringLiteral("edVorprobe"));
    edVorprobe->setToolTip(QStringLiteral("letzten Untersuchungswert anzeigen"));
    edMehrfachproben = new QCheckBox(setup_.MehrfachText, this);
    edMehrfachproben->setObjectName(QStringLiteral("edMehrfachproben"));
    if (!setup_.MehrfachHint.isEmpty())
        edMehrfachproben->setToolTip(setup_.MehrfachHint);
    edFehlerInfo = new QCheckBox(QStringLiteral("Probenfehler anzeigen"), this);
    edFehlerInfo->setObjectName(QStringLiteral("edFehlerInfo"));
    bar->addWidget(cbSortierung);
    bar->addWidget(edVorprobe);
    bar->addWidget(edMehrfachproben);
    bar->addWidget(edFehlerInfo);
    lay->addLayout(bar);

    auto *tabs = new QHBoxLayout;
    tcFilter = new QTabBar(this);
    tcFilter->setObjectName(setup_.FilterTabsName);
    for (const QString &t : setup_.FilterTabs)
        tcFilter->addTab(t);
    tcAWerte = new QTabBar(this);
    tcAWerte->setObjectName(setup_.LayoutTabsName);
    for (const char *t : {"Alle", "Inh.", "Keime"})
        tcAWerte->addTab(QString::fromUtf8(t));
    tabs->addWidget(tcFilter);
    tabs->addStretch();
    tabs->addWidget(tcAWerte);
    lay->addLayout(tabs);

    auto *split = new QSplitter(Qt::Vertical, this);
    buildGrid(split);
    split->addWidget(Grid);
    split->addWidget(pMProbe);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    lay->addWidget(split, 1);

    auto *buttons = new QHBoxLayout;
    for (const QString &name : setup_.LeftButtons) {
        auto *b = new QPushButton(this);
        b->setObjectName(name);
        LeftButtons << b;
        buttons->addWidget(b);
    }
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnFertig = new QPushButton(this);
    btnFertig->setObjectName(QStringLiteral("btnFertig"));
    btnAbbrechen = new QPushButton(this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnFertig);
    buttons->addWidget(btnAbbrechen);
    lay->addLayout(buttons);
}

void TkvSampleGridForm::buildGrid(QWidget *parent)
{
    Grid = new kvui::TkvGrid(parent);
    Grid->setObjectName(setup_.GridName);
    Grid->SetReadOnly(true);
    Grid->EnterAsTab = false;
    // the remark line opens under the focused row only
    Grid->SetPreviewCurrentRowOnly(true);
    QList<kvui::TkvGridBand> bands;
    for (const QString &c : setup_.BandCaptions)
        bands << kvui::TkvGridBand{c};
    Grid->SetBands(bands);
    Grid->SetDataSource(&dsRows);
    QList<kvui::TkvColumn> cols = kvui::GridColumns(*setup_.Fields);
    for (kvui::TkvColumn &c : cols) {
        if (const TkvFieldDef *d = kvui::FindFieldDef(*setup_.Fields, c.FieldName); d && d->ReadOnly)
            c.ReadOnly = true;
        bool pre = false;
        if (sampleFooterKind(c.FieldName, true, setup_.FooterKeime, pre) > 0) {
            c.Summary = kvui::TkvColumn::skAverage;
            c.SummaryTag = pre ? 1 : 0;
        }
    }
    Grid->SetColumns(cols);
    Grid->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->SetRowSelectable([this](int row) { return OhneErgebnis(row); });
    Grid->OnFooterText = [this](int column, QString &text) {
        text = FooterText(Grid->Model()->Columns().value(column).FieldName);
        return true;
    };
    dm_Probe::DrawDeviationCell(*Grid, *probe_, [this] { return LaktMode; });
    Grid->SetCellStyle([this](int row, const QString &field, kvui::TkvCellStyle &style) {
        auto *m = Grid->Model();
        const QString f = field.toUpper();
        if (m->RowValue(row, QStringLiteral("UERGEBNIS")).toInt() > 0) {
            style.Background = StyleColor("syBProbe_Fertig", QColor(241, 239, 226));
            return;
        }
        const QColor error = StyleColor("syError", Qt::red);
        if ((f == QLatin1String("LFDNR") && m->RowValue(row, QStringLiteral("FEHLER")).toInt() > 1) ||
            (f == QLatin1String("LIEF_MOLK") && m->RowValue(row, QStringLiteral("LIEFERANT")).toInt() == 0) ||
            (f == QLatin1String("BARCODE") && m->RowValue(row, QStringLiteral("BARCODE_KZEIT")).toInt() == 1)) {
            style.Background = error;
            return;
        }
        if (const int c = m->ColumnOfField(f); c >= 0 && m->Columns()[c].ReadOnly) {
            style.Background = StyleColor("syVorprobenwert", QColor(241, 239, 226));
            return;
        }
        if (setup_.PlausiFields.contains(f) || f == QLatin1String("LAKT_FFT")) {
            const int kind = f == QLatin1String("LAKT_FFT") ? kvTools::LaktFFTArt(LaktMode) : kvConstPWert::PWertByName(f, -1);
            const int bits = m->RowValue(row, QStringLiteral("P_STATUS")).toInt();
            switch (probe_->ValueStatus(quint8(kind), quint8(bits), m->RowValue(row, f))) {
            case 1: style.Background = StyleColor("syPlausiNorm_Kl", QColor(119, 187, 187)); break;
            case 2: style.Background = StyleColor("syPlausiNorm_Gr", QColor(185, 115, 115)); break;
            case 3: style.Background = StyleColor("syUeberschreiter", Qt::red); break;
            default: break;
            }
        }
    });

    pMProbe = new QWidget(parent);
    pMProbe->setObjectName(QStringLiteral("pMProbe"));
    auto *mlay = new QVBoxLayout(pMProbe);
    mlay->setContentsMargins(0, 0, 0, 0);
    if (!setup_.MProbeCaption.isEmpty())
        mlay->addWidget(new QLabel(setup_.MProbeCaption, pMProbe));
    vMProbe = new kvui::TkvGrid(pMProbe);
    vMProbe->setObjectName(QStringLiteral("vMProbe"));
    vMProbe->SetReadOnly(true);
    vMProbe->SetDataSource(&dsMProbe);
    vMProbe->SetColumns(kvui::GridColumns(*setup_.MProbeFields));
    vMProbe->SetCellStyle([this](int row, const QString &, kvui::TkvCellStyle &style) {
        const int typ = vMProbe->Model()->RowValue(row, QStringLiteral("TYP")).toInt();
        if (typ == 2)
            style.Background = StyleColor("syPDatum_EW", QColor(241, 239, 226));
        else if (typ == 3)
            style.Background = StyleColor("syPDatum_MW", QColor(254, 213, 71));
    });
    mlay->addWidget(vMProbe);
}

void TkvSampleGridForm::AddAction(QAction *&a, const QString &text, const QString &hint, bool editOnly, std::function<bool()> enabled,
                                  std::function<void()> run)
{
    a = new QAction(text, this);
    a->setToolTip(hint.isEmpty() ? text : hint);
    a->setProperty("kvTag", editOnly ? 1 : 0);
    connect(a, &QAction::triggered, this, [run] { run(); });
    Actions->Add(a, std::move(enabled));
}

void TkvSampleGridForm::AddToolActions(const QList<QAction *> &actions)
{
    ToolBar->addActions(actions);
    if (actions.contains(acHemmstoff))
        if (auto *hb = qobject_cast<QToolButton *>(ToolBar->widgetForAction(acHemmstoff)))
            hb->setPopupMode(QToolButton::InstantPopup);
}

bool TkvSampleGridForm::Markable() const
{
    if (SelectedRows().isEmpty())
        return false;
    const QString f = FocusedField();
    return f == QLatin1String("LIEF_MOLK") || f == QLatin1String("LIEFERANT") || dm_Probe::IsPWertColumn(*Grid, Grid->Model()->ColumnOfField(f));
}

void TkvSampleGridForm::buildActions()
{
    Actions = new kvui::TkvActionList(this);
    const auto always = [] { return true; };
    AddAction(acSpeichern, QStringLiteral("Speichern"), QStringLiteral("Speichern & Schließen"), true, [this] { return Modified(); },
              [this] { Speichern(); });
    AddAction(acAbbrechen, QStringLiteral("Abbrechen"), {}, true, always, [this] { SetModalResult(mrCancel); });
    AddAction(acBeenden, QStringLiteral("Ende"), {}, false, always, [this] { SetModalResult(mrCancel); });

    const auto currentRow = [this] { return Rows.Active() && !Rows.IsEmpty(); };
    AddAction(acProbe_Edit, QStringLiteral("Probe bearbeiten"), {}, true, [this, currentRow] { return !readOnly_ && currentRow(); },
              [this] { ProbeBearbeiten(); });
    const auto markable = [this] { return Markable(); };
    AddAction(acWert_Ruecksetzen, QStringLiteral("Rücksetzen"), QStringLiteral("Probe/Einzelwert BKZ-zurücksetzen"), true, markable,
              [this] { SetMarks(1); });
    AddAction(acWert_SProbe, QStringLiteral("Sonderprobe"), QStringLiteral("Probe/Einzelwert BKZ-Sonderprobe"), true, markable,
              [this] { SetMarks(7); });
    AddAction(acWert_Storno, QStringLiteral("Stornieren"), QStringLiteral("Probe/Einzelwert BKZ-storniert setzen"), true, markable,
              [this] { SetMarks(6); });
    AddAction(acWert_Del, QStringLiteral("Löschen"), QStringLiteral("Probe/Einzelwert BKZ-zum Löschen markiert setzen"), true, markable,
              [this] { SetMarks(8); });
    const auto hemmFocused = [this] { return !SelectedRows().isEmpty() && FocusedField() == QLatin1String("HEMM"); };
    AddAction(acHemmstoff, QStringLiteral("Hemmstoff"), QStringLiteral("Hemmstoff setzen"), true, hemmFocused, [] {});
    AddAction(acHemm_Neg, QStringLiteral("negativ"), {}, true, hemmFocused, [this] { SetHemmstoff(0); });
    AddAction(acHemm_Pos, QStringLiteral("positiv"), {}, true, hemmFocused, [this] { SetHemmstoff(1); });
    AddAction(acHemm_NA, QStringLiteral("nicht analysierbar"), {}, true, hemmFocused, [this] { SetHemmstoff(2); });
    AddAction(acHemm_NU, QStringLiteral("nicht untersucht"), {}, true, hemmFocused, [this] { SetHemmstoff(3); });
    auto *hemmMenu = new QMenu(this);
    hemmMenu->addActions({acHemm_Neg, acHemm_Pos, acHemm_NA, acHemm_NU});
    acHemmstoff->setMenu(hemmMenu);
    // the supplier information needs the membership it is asked for
    AddAction(acInfoLieferant, QStringLiteral("Info Lieferant"), {}, false,
              [this, currentRow] { return currentRow() && Rows.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger() > 0; }, [this] {
                  kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_INFO_LIEFERANT, Rows.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger(),
                                    qintptr(Rows.FieldByName(QStringLiteral("PDATUM"))->AsDateTime().days()));
              });
    AddAction(acFindBarcode, QStringLiteral("Probenbarcode suchen"), {}, false,
              [this, currentRow] { return currentRow() && Rows.FieldByName(QStringLiteral("BARCODE_ID"))->AsInteger() > 0; }, [this] {
                  kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_FIND_BARCODE,
                                    Rows.FieldByName(setup_.BarcodeSampleField)->AsInteger(), setup_.BarcodeKind);
              });
    AddAction(acSetupAWerte, QStringLiteral("Anzeige Einstellen"), {}, false, always, [this] { EditLayout(0); });
    AddAction(acAnzeige_neu, QStringLiteral("Anzeige speichern unter"), {}, false, [] { return dmDB != nullptr; }, [this] { EditLayout(1); });
    AddAction(acAnzeige_loeschen, QStringLiteral("Anzeige löschen"), {}, false, [this] {
        const TcxListenContainer *lc = lcAnz[filterTab_];
        const ThvsListeItem *item = lc ? lc->GetListe(tcAWerte->currentIndex()) : nullptr;
        return dmDB && lc && tcAWerte->count() == lc->ListenCount() && item && item->ID > 1000000;
    }, [this] { EditLayout(2); });
    AddAction(acSetupTourMProben, QStringLiteral("Anzeige Einstellen"), {}, false, always, [this] { EditLayout(3); });
    vMProbe->View()->setContextMenuPolicy(Qt::ActionsContextMenu);
    vMProbe->View()->addAction(acSetupTourMProben);
    Grid->View()->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(cbSortierung, &QComboBox::currentIndexChanged, this, [this](int i) { SetSortierung(i); });
    connect(edVorprobe, &QCheckBox::toggled, this, [this](bool on) { ShowVorprobe(on); });
    connect(edMehrfachproben, &QCheckBox::toggled, this, [this](bool on) { ShowMehrfachproben(on); });
    connect(edFehlerInfo, &QCheckBox::toggled, this, [this](bool on) { ShowFehlerInfo(on); });
    connect(tcFilter, &QTabBar::currentChanged, this, [this](int i) { SetFilterTab(i); });
    connect(tcAWerte, &QTabBar::currentChanged, this, [this](int) { ApplyLayout(false); });
    connect(Grid, &kvui::TkvGrid::currentCellChanged, this, [this](int, int) { Actions->UpdateActions(); });
    connect(Grid->View(), &QAbstractItemView::doubleClicked, this, [this] {
        if (acProbe_Edit->isEnabled() && acProbe_Edit->isVisible())
            acProbe_Edit->trigger();
    });
}

void TkvSampleGridForm::ShowOnly(const QString &title)
{
    readOnly_ = true;
    setWindowTitle(title);
    kvui::BindButton(btnAbbrechen, acBeenden);
    for (QAction *a : findChildren<QAction *>())
        if (a->property("kvTag").toInt() == 1) {
            a->setVisible(false);
            a->disconnect(this);
            a->setEnabled(false);
        }
    Actions->UpdateActions();
}

// ---- filter, sorting, layouts ---------------------------------------------------------------

void TkvSampleGridForm::applyFilter()
{
    Rows.SetFiltered(filterTab_ != 0);
    // the footer means count every row: shown only without a filter
    Grid->SetFooterVisible(filterTab_ == 0);
}

void TkvSampleGridForm::SetFilterTab(int tab)
{
    filterTab_ = qBound(0, tab, 2);
    if (tcFilter->currentIndex() != filterTab_)
        tcFilter->setCurrentIndex(filterTab_);
    Rows.SetFiltered(false);
    applyFilter();
    ApplyLayout(true);
}

void TkvSampleGridForm::SetSortierung(int index)
{
    if (cbSortierung->currentIndex() != index)
        cbSortierung->setCurrentIndex(index);
    switch (index) {
    case 1: Rows.SetSortedField(QStringLiteral("LIEFERANT;LIEF_MOLK;PDATUM;PZEIT")); break;
    case 2: Rows.SetSortedField(QStringLiteral("BARCODE;PDATUM;PZEIT")); break;
    default: Rows.SetSortedField(QString()); break;
    }
}

void TkvSampleGridForm::ApplyLayout(bool filterChanged)
{
    // one pass at a time, whatever the tabs and boxes it sets signal back
    if (!lcAnz[0] || applying_)
        return;
    applying_ = true;
    const auto reentry = qScopeGuard([this] { applying_ = false; });
    TcxListenContainer &lc = *lcAnz[filterTab_];
    int index = tcAWerte->currentIndex();
    if (filterChanged) {
        const QSignalBlocker block(tcAWerte);
        ThvsTabBarTarget tabs(tcAWerte);
        lc.AssignToTabControl(tabs);
        tcAWerte->setCurrentIndex(index >= 0 && index < tcAWerte->count() ? index : 0);
        index = tcAWerte->currentIndex();
    }
    index = qBound(0, index, lc.ListenCount() - 1);
    Grid->BeginUpdate();
    const auto done = qScopeGuard([this] { Grid->EndUpdate(); });
    lc.AssignListe(index);
    LayoutChosen(lc.GetListe(index)->IniItem);
    for (int b = 0; b < Grid->Bands().size(); ++b)
        Grid->SetBandVisible(b, lc.BandVisible(b));
    dm_Probe::ShowVorprobeColumns(edVorprobe->isChecked(), *Grid);
    ShowFehlerInfo(edFehlerInfo->isChecked());
    Grid->SetFooterVisible(filterTab_ == 0);
}

void TkvSampleGridForm::EditLayout(int what)
{
    kvui::Guarded([&] {
        TcxListenContainer &lc = what == 3 ? *lcAnzLiefMProbe : *lcAnz[filterTab_];
        const int kind = setup_.LayoutKinds[what == 3 ? 3 : filterTab_];
        const int index = what == 3 ? qMax(0, lc.ActiveIndex()) : qMax(0, tcAWerte->currentIndex());
        dm_Probe::EditLayout(lc, kind, what, index, tcAWerte);
        if (what == 3)
            lc.AssignListe(index);
        else
            ApplyLayout(false);
    });
}

void TkvSampleGridForm::SetLayoutTab(int index)
{
    if (tcAWerte->currentIndex() != index)
        tcAWerte->setCurrentIndex(index);
    else
        ApplyLayout(false);
}

void TkvSampleGridForm::ShowVorprobe(bool on)
{
    if (edVorprobe->isChecked() != on)
        edVorprobe->setChecked(on);
    dm_Probe::ShowVorprobeColumns(on, *Grid);
}

void TkvSampleGridForm::ShowMehrfachproben(bool on)
{
    if (edMehrfachproben->isChecked() != on)
        edMehrfachproben->setChecked(on);
    pMProbe->setVisible(on);
    // the panel follows the current row while shown; hidden it must not query the database on
    // every row the user passes
    dsMProbe.SetDataSet(on ? &qMProbe : nullptr);
    if (!on)
        qMProbe.Close();
    else if (!qMProbe.Active())
        kvui::Guarded([this] { qMProbe.Open(); });
}

void TkvSampleGridForm::ShowFehlerInfo(bool on)
{
    if (edFehlerInfo->isChecked() != on)
        edFehlerInfo->setChecked(on);
    // the error tab shows the remarks as a column of their own, the box has nothing to switch there
    edFehlerInfo->setEnabled(filterTab_ != 2);
    const int c = Grid->Model()->ColumnOfField(QStringLiteral("FEHLER"));
    dm_Probe::SetRemarkColumn(*Grid, c, on && filterTab_ != 2, filterTab_ == 2);
}

// ---- selection and row actions --------------------------------------------------------------

QString TkvSampleGridForm::FocusedField() const
{
    const QModelIndex i = Grid->View()->currentIndex();
    if (!i.isValid())
        return {};
    return Grid->Model()->Columns().value(i.column()).FieldName.toUpper();
}

QList<int> TkvSampleGridForm::SelectedRows() const
{
    QList<int> rows;
    if (!Rows.Active())
        return rows;
    auto *sel = Grid->View()->selectionModel();
    if (!sel)
        return rows;
    // by the selection's ranges: a row with any selected cell counts, and asking each row of a
    // large grid whether it is wholly selected costs every cell's flags
    QSet<int> seen;
    for (const QItemSelectionRange &range : sel->selection())
        for (int v = range.top(); v <= range.bottom(); ++v) {
            const int r = Grid->GroupModel()->SourceRow(v);
            if (r >= 0 && !seen.contains(r) && OhneErgebnis(r)) {
                seen.insert(r);
                rows << r;
            }
        }
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool TkvSampleGridForm::WalkRows(const QList<int> &rows, const std::function<void(TDataSet &)> &change,
                                 const std::function<void(TDataSet &)> &detach)
{
    QList<int> nummern;
    for (int r : rows)
        nummern << Grid->Model()->RowValue(r, QStringLiteral("LFDNR")).toInt();
    bool changed = false;
    kvui::Guarded([&] {
        for (int nr : nummern) {
            if (!Rows.Locate(QStringLiteral("LFDNR"), nr) || !Rows.FieldByName(QStringLiteral("UERGEBNIS"))->IsNull())
                continue;
            if (detach)
                detach(Rows);
            Rows.Edit();
            try {
                change(Rows);
                Rows.Post();
            } catch (...) {
                Rows.Cancel();
                throw;
            }
            // flagged at once: a later row failing must not leave this change unsaved
            changed = true;
            SetModified(true);
        }
    });
    Grid->View()->viewport()->update();
    Actions->UpdateActions();
    return changed;
}

bool TkvSampleGridForm::SetMarks(int mark)
{
    const QList<int> rows = SelectedRows();
    return !rows.isEmpty() && MarkRows(mark, rows, FocusedField());
}

bool TkvSampleGridForm::MarkRows(int mark, const QList<int> &rows, const QString &focused)
{
    // LAKT_FFT stands for the value shown in it
    const auto valueField = [this](const QString &column) {
        return column == QLatin1String("LAKT_FFT") ? kvTools::LaktFFTName(LaktMode) : column;
    };
    KZRec.NurBGR = mark == 0;
    KZRec.Probe = focused == QLatin1String("LIEF_MOLK") || focused == QLatin1String("LIEFERANT");
    KZRec.PWert = dm_Probe::PWertOfColumn(*Grid, Grid->Model()->ColumnOfField(focused));
    if (focused == QLatin1String("LAKT_FFT"))
        KZRec.PWert = kvTools::LaktFFTArt(LaktMode);
    KZRec.Wert = !KZRec.Probe && rows.size() == 1 ? Grid->Model()->RowDisplayText(rows.first(), focused) : QString();
    if (mark == 0) {
        // the reason alone: the dialog shows the mark the single row has
        KZRec.BKZ = 0;
        if (rows.size() == 1) {
            const QString name = KZRec.Probe ? QStringLiteral("P") : valueField(focused);
            const QVariant v = Grid->Model()->RowValue(rows.first(), name + QStringLiteral("_BKZ"));
            if (v.isValid() && !v.isNull() && v.toInt() >= 0 && v.toInt() <= 11)
                KZRec.BKZ = v.toInt();
        }
    }
    // a reset writes reason 1; the record keeps the reason chosen before for the next mark
    std::optional<fm_BKZ_setzen::TMarkRound> round;
    if (mark != 0)
        round.emplace(KZRec, mark);
    if (!(MarkDialog ? MarkDialog(this, KZRec) : fm_BKZ_setzen::Execute(db_, KZRec, this)))
        return false;
    QStringList values;
    for (int c = 0; c < Grid->Model()->Columns().size(); ++c)
        if (dm_Probe::IsPWertColumn(*Grid, c))
            values << valueField(Grid->Model()->Columns()[c].FieldName.toUpper());
    const TAWertKZRec chosen = KZRec;
    return WalkRows(rows, [&](TDataSet &row) { fm_BKZ_setzen::SetRowMarks(row, chosen, values, valueField(focused)); });
}

bool TkvSampleGridForm::SetHemmstoff(int v)
{
    return WalkRows(SelectedRows(), [v](TDataSet &row) {
        for (const auto &[name, value] : {std::pair<const char *, int>{"HEMM", v}, {"HEMM_BKZ", 2}, {"HEMM_BGR", 1}})
            if (TField *f = row.FindField(QString::fromLatin1(name)))
                f->SetValue(value);
    });
}

bool TkvSampleGridForm::ProbeBearbeiten()
{
    if (!Rows.Active() || Rows.IsEmpty())
        return false;
    bool wrote = false;
    kvui::Guarded([&] {
        // the sums and flags follow what the editor wrote back into the rows
        const auto after = qScopeGuard([this] { Recalc(); });
        const int molkerei = rowMolkerei();
        if (SampleEditor) {
            wrote = SampleEditor(this, *Grid, Rows, molkerei);
            return;
        }
        if (!fmProbeBearb)
            fmProbeBearb.reset(new TfmProbeBearb(db_, job_, probe_.get(), this));
        wrote = fm_ProbeBearb::Execute(*fmProbeBearb, Grid, molkerei) == mrOk;
    });
    Grid->View()->viewport()->update();
    Actions->UpdateActions();
    return wrote;
}

// ---- saving and closing ---------------------------------------------------------------------

void TkvSampleGridForm::SaveAll(int status, bool commit)
{
    if (saving_)
        return;
    saving_ = true;
    const auto done = qScopeGuard([this] { saving_ = false; });
    if (IsEditState(Rows.State()))
        Rows.Post();
    const TBookmark mark = Rows.GetBookmark();
    Rows.DisableControls();
    const auto back = qScopeGuard([&] {
        if (mark && Rows.BookmarkValid(mark))
            Rows.GotoBookmark(mark);
        Rows.EnableControls();
    });
    BeforeSave(status);
    try {
        hvs_dbtools::RunWithWaitForm([&] {
            const bool filtered = Rows.Filtered();
            Rows.SetFiltered(false);
            const auto refilter = qScopeGuard([&] { Rows.SetFiltered(filtered); });
            SaveRows(status);
            if (commit)
                tr_.commit();
        });
    } catch (...) {
        tr_.rollbackIfActive();
        throw;
    }
    AfterSave(status);
    if (commit)
        ClearChanged();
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

void TkvSampleGridForm::SavePending()
{
    if (Pending())
        SaveAll(currentStatus(), false);
}

bool TkvSampleGridForm::HandOver(const std::function<bool()> &hand, int focus)
{
    bool changed = false;
    kvui::Guarded([&] {
        SavePending();
        if (!hand())
            return;
        Load(Id, focus, true);
        SetModified(true);
        changed = true;
    });
    Actions->UpdateActions();
    return changed;
}

QDate TkvSampleGridForm::AskDay(int kind, const TField &preset)
{
    if (ChooseDate)
        return ChooseDate(this, preset.IsNull() ? QDate() : preset.AsDate());
    const kv::TDateTime d = fm_AuswDatum::SelectDate(kind, preset.AsDateTime());
    return d.isNull() ? QDate() : d.date();
}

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
        ClearChanged();
        SetModalResult(mrOk);
    }
    return ok;
}

void TkvSampleGridForm::DoAfterCreate()
{
    // the rows are what the user works on: keys go to the grid, not to the header's first field
    Grid->setFocus();
}

void TkvSampleGridForm::changeEvent(QEvent *e)
{
    THvsForm::changeEvent(e);
    // a selection made before leaving the window is not acted on after coming back
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && Grid && Grid->View()->selectionModel())
        Grid->View()->selectionModel()->clearSelection();
}

void TkvSampleGridForm::DoCloseQuery(bool &canClose)
{
    if (ModalResult() != mrOk) {
        if (Modified()) {
            if (!HVS_Str::YesNoQuestion(QStringLiteral("Änderungen verwerfen!"), true)) {
                canClose = false;
                return;
            }
            SetModified(false);
        }
        tr_.rollbackIfActive();
    }
    canClose = !Modified();
}

int TkvSampleGridForm::currentStatus() const
{
    const TField *s = Kopf.FindField(setup_.StatusField);
    return s && Kopf.Active() && !s->IsNull() ? s->AsInteger() : 0;
}

int TkvSampleGridForm::rowMolkerei() const
{
    if (!setup_.RowMolkereiField.isEmpty())
        return Rows.FieldByName(setup_.RowMolkereiField)->AsInteger();
    return Kopf.FieldByName(setup_.KopfMolkereiField)->AsInteger();
}
