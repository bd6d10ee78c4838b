/*
 * Shows and edits one information recipient at a time. A choice in the search box changes ID in
 * memErf; its OnChange calls loadRecipient, which fills the address, the recipient row, the areas,
 * the history and the list selection. The supplier list goes its own way: whatever makes it stale
 * posts WM_IEMPF_LIEFERANTEN, and suppliersMessage decides whether to query now or later. Areas
 * are written to the transaction at once, the recipient row waits for PostEdit. Everything hangs
 * on iempf_, the id of the loaded recipient, where 0 means none.
 */
#include "shell/addresses/ui/fm_ErfInfoEmpf.h"

#include "database/dm/dm_DB.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_datetime.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "shell/addresses/kvAdressen.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"
#include "shell/addresses/ui/kvBriefSeite.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using kvui::TkvEditorKind;
using namespace kvWindowMessages;

namespace {

// True while a window started by Execute is open. Both overloads end in the one that tests it; a
// form constructed directly is not counted.
bool gIEmpfOpen = false;

// the recipient's grids only show
QList<kvui::TkvColumn> gridColumns(const kvui::TkvFieldTable &all, const QStringList &names)
{
    QList<kvui::TkvColumn> out = kvui::GridColumns(kvui::FieldSubset(all, names));
    for (kvui::TkvColumn &c : out)
        c.ReadOnly = true;
    return out;
}

} // namespace

// One table serves several views, each picking its rows by name through FieldSubset. Only the six
// area fields carry a DataType, because CreateFields builds the memory table from them; the others
// are laid over the fields of an opened dataset by ApplyToFields. LAND, RBEZ and KREIS are used
// twice, as hidden ids of the area table and as visible columns of the supplier grid, so a change
// here reaches both.
const kvui::TkvFieldTable TfmErfInfoEmpf::RecipientFields = {
    {.FieldName = "KREIS_AKTIV", .Caption = "Zuständig für Lieferanten aus seinem Kreis", .Editor = TkvEditorKind::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "TYP", .Caption = "Typ", .Editor = TkvEditorKind::Combo, .Width = 160,
     .Items = {{QStringLiteral("Behörde"), 1}, {QStringLiteral("Berater"), 2}, {QStringLiteral("Sonstige"), 3}}},
    // areas
    {.FieldName = "LAND", .Caption = "Land", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "RBEZ", .Caption = "Bezirk", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "KREIS", .Caption = "Kreis", .DataType = ftInteger, .Editor = TkvEditorKind::None},
    {.FieldName = "LAND_S", .Caption = "Land", .DataType = ftString, .Size = 50, .Editor = TkvEditorKind::None, .Width = 150},
    {.FieldName = "RBEZ_S", .Caption = "Bezirk", .DataType = ftString, .Size = 50, .Editor = TkvEditorKind::None, .Width = 150},
    {.FieldName = "KREIS_S", .Caption = "Kreis", .DataType = ftString, .Size = 50, .Editor = TkvEditorKind::None, .Width = 150},
    // suppliers
    {.FieldName = "M_NUMMER", .Caption = "Molkerei", .Editor = TkvEditorKind::None, .Width = 60},
    {.FieldName = "NUMMER_S", .Caption = "Lieferant", .Editor = TkvEditorKind::None, .Width = 70},
    {.FieldName = "L_PROBE", .Caption = "U-Ergebnis", .Editor = TkvEditorKind::None, .Width = 80, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "L_TOUR", .Caption = "Tour", .Editor = TkvEditorKind::None, .Width = 60},
    {.FieldName = "NAME1", .Caption = "Name", .Editor = TkvEditorKind::None, .Width = 180},
    {.FieldName = "PLZ", .Caption = "Plz", .Editor = TkvEditorKind::None, .Width = 60},
    {.FieldName = "ORT", .Caption = "Ort", .Editor = TkvEditorKind::None, .Width = 140},
    // history
    {.FieldName = "H$_ZEIT", .Caption = "Zeit", .Editor = TkvEditorKind::None, .Width = 110, .DisplayFormat = "dd.mm.yy hh:nn"},
    {.FieldName = "NUMMER", .Caption = "Info-Empf.", .Editor = TkvEditorKind::None, .Width = 70},
    {.FieldName = "SIGNUM", .Caption = "Signum", .Editor = TkvEditorKind::None, .Width = 70},
};

bool TfmErfInfoEmpf::Execute(int id) { return Execute(dmDB->db, id); }

// A second call while the window is open beeps and returns false, the same result as a cancelled
// window, so a caller can't tell the two apart.
bool TfmErfInfoEmpf::Execute(kv::fb::Database &db, int id)
{
    if (gIEmpfOpen) {
        QApplication::beep();
        return false;
    }
    gIEmpfOpen = true;
    // The guard clears the flag on an exception too; otherwise the window could not be opened
    // again until the program restarts.
    const auto closed = qScopeGuard([] { gIEmpfOpen = false; });
    return hvs_tools::ShowModalAndFree<TfmErfInfoEmpf>([&](TfmErfInfoEmpf &f) { f.SelectAddress(id); }, db) == mrOk;
}

// The order of the sections matters at the end: the data links come last because they call
// updateButtons, which reads buttons, queries and tables from all the pages.
TfmErfInfoEmpf::TfmErfInfoEmpf(kv::fb::Database &db, QWidget *owner) : TfmcErfAdresse(db, owner)
{
    setWindowTitle(QStringLiteral("Stammdaten Informationsempfänger"));
    setProperty("helpKeyword", QStringLiteral("stammdaten_informationsempfaenger"));

    // ---- header ----
    sbErf.SetDatabase(&db, &Tr());
    sbErf.SetDataSet(&memErf());
    ThvsFIBSearchItem &item = sbErf.AddItem(QStringLiteral("ID"), QStringLiteral("TkvsAdresse"));
    if (auto *a = dynamic_cast<TkvsAdresse *>(item.Properties())) {
        a->SetUmfang(TKVAdresse::adInfoEmpf);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    edIEmpf = hvsFIBSearchBox_ui::CreateEdit(item, &srcErf(), pnlHeader());
    SetSearchEdit(edIEmpf);
    btnNeu = new QPushButton(QStringLiteral("Neu"), pnlHeader());
    btnNeu->setObjectName(QStringLiteral("btnNeu"));
    btnNeu->setToolTip(QStringLiteral("neuer Informationsempfänger"));
    btnLoeschen = new QPushButton(QStringLiteral("Löschen"), pnlHeader());
    btnLoeschen->setToolTip(QStringLiteral("Informationsempfänger löschen"));
    btnNummer = new QPushButton(QStringLiteral("Nummer"), pnlHeader());
    btnNummer->setToolTip(QStringLiteral("Informationsempfängernummer korrigieren"));
    auto *hl = static_cast<QHBoxLayout *>(pnlHeader()->layout());
    hl->addWidget(new QLabel(QStringLiteral("Info-Empf."), pnlHeader()));
    hl->addWidget(edIEmpf, 1);
    for (QPushButton *b : {btnNeu, btnLoeschen, btnNummer})
        hl->addWidget(b);
    NewRecordButton(btnNeu, [this] { NeuerIEmpf(); });
    connect(btnLoeschen, &QPushButton::clicked, this, kvui::Slot([this] { LoeschenIEmpf(); }));
    connect(btnNummer, &QPushButton::clicked, this, kvui::Slot([this] { NummerKorrigieren(); }));
    // This is where a recipient gets loaded. The comparison with iempf_ keeps a repeated set of
    // the same id from loading again and dropping the pending row; code that wants a reload of the
    // same id sets iempf_ to 0 first, as NummerKorrigieren does.
    memErf().FieldByName(QStringLiteral("ID"))->OnChange = [this](TField &f) {
        const int id = f.IsNull() ? 0 : f.AsInteger();
        if (id != iempf_)
            loadRecipient(id);
    };

    // ---- the recipient row ----
    qIEmpf.SetDatabase(&db);
    qIEmpf.SetTransaction(&Tr());
    qIEmpf.SetTable(QStringLiteral("KV_INFOEMPF"));
    qIEmpf.SetPrimaryKey(QStringLiteral("ID"));
    qIEmpf.AddMasterField(QStringLiteral("ID"));
    openRecipientRow();
    srcIEmpf.SetDataSet(&qIEmpf);
    WatchDataSet(srcIEmpf);
    // Each post stamps the current job on the row. The history query further down gets from JOB to
    // the user's Signum.
    qIEmpf.BeforePost = [](TDataSet &ds) { ds.FieldByName(QStringLiteral("JOB"))->SetAsInteger(Job()); };
    {
        kvui::TkvEditorRows rows = kvui::BuildEditorRows(kvui::FieldSubset(RecipientFields, {"KREIS_AKTIV"}), &srcIEmpf, tsAdresse());
        static_cast<QVBoxLayout *>(tsAdresse()->layout())->addLayout(rows.Layout);
    }

    // ---- page "&Einstellungen" ----
    tsEinstellungen = AddPage(QStringLiteral("&Einstellungen"), 1);
    {
        kvui::TkvEditorRows rows = kvui::BuildEditorRows(kvui::FieldSubset(RecipientFields, {"TYP"}), &srcIEmpf, tsEinstellungen);
        static_cast<QVBoxLayout *>(tsEinstellungen->layout())->addLayout(rows.Layout);
        auto *g = new QGroupBox(QStringLiteral(" zusätzlicher Zuständigkeitsbereich "), tsEinstellungen);
        auto *gl = new QVBoxLayout(g);
        kvui::CreateFields(kvui::FieldSubset(RecipientFields, {"LAND", "RBEZ", "KREIS", "LAND_S", "RBEZ_S", "KREIS_S"}), memIEmpf_Kreise);
        memIEmpf_Kreise.Open();
        srcIEmpf_Kreise.SetDataSet(&memIEmpf_Kreise);
        auto *grid = new kvui::TkvGrid(g);
        grid->setObjectName(QStringLiteral("grIEmpf_Kreise"));
        grid->SetDataSource(&srcIEmpf_Kreise);
        grid->SetColumns(gridColumns(RecipientFields, {"LAND_S", "RBEZ_S", "KREIS_S"}));
        grid->SetReadOnly(true);
        gl->addWidget(grid);
        btnAreaDel = new QPushButton(QStringLiteral("Löschen"), g);
        gl->addWidget(btnAreaDel);
        auto *add = new QHBoxLayout;
        cbLand = new QComboBox(g);
        cbBezirk = new QComboBox(g);
        cbKreis = new QComboBox(g);
        btnAreaAdd = new QPushButton(QStringLiteral("Hinzufügen"), g);
        for (auto [caption, box] : {std::pair{"Land", cbLand}, std::pair{"Bezirk", cbBezirk}, std::pair{"Kreis", cbKreis}}) {
            add->addWidget(new QLabel(QString::fromLatin1(caption), g));
            add->addWidget(box, 1);
        }
        add->addWidget(btnAreaAdd);
        gl->addLayout(add);
        tsEinstellungen->layout()->addWidget(g);
        fillAreaList(cbLand, 1);
        // fillAreaList blocks the signals of the box it fills, so refilling cbBezirk does not
        // start the handler below and cbKreis has to be refilled here as well. The Bezirk list
        // goes first because the Kreis list is read for the chosen Bezirk.
        connect(cbLand, &QComboBox::currentIndexChanged, this, [this] {
            fillAreaList(cbBezirk, 2);
            fillAreaList(cbKreis, 3);
        });
        connect(cbBezirk, &QComboBox::currentIndexChanged, this, [this] { fillAreaList(cbKreis, 3); });
        connect(btnAreaAdd, &QPushButton::clicked, this, kvui::Slot([this] { BereichHinzufuegen(); }));
        connect(btnAreaDel, &QPushButton::clicked, this, kvui::Slot([this] { BereichLoeschen(); }));
        auto *adis = new QGroupBox(QStringLiteral(" ADIS-Ausgabe "), tsEinstellungen);
        adis->setLayout(new QVBoxLayout);
        // Both boxes share the field ADIS_AUSG_BEW: the first has bit 1, the second bit 2, so 3
        // means both are ticked. The order of the captions therefore fixes the stored meaning, and
        // the history columns use the same two bits. BindBit is handed bitReloads_, whose
        // functions updateButtons runs.
        int bit = 1;
        for (const char *caption : {"nur endgültige Bewertungen", "mit Lieferantenadressen"}) {
            auto *b = new QCheckBox(QString::fromUtf8(caption), adis);
            adis->layout()->addWidget(b);
            kvBriefSeite::BindBit(b, qIEmpf, QStringLiteral("ADIS_AUSG_BEW"), bit, bitReloads_);
            bit <<= 1;
        }
        tsEinstellungen->layout()->addWidget(adis);
        static_cast<QVBoxLayout *>(tsEinstellungen->layout())->addStretch();
    }

    // ---- page "&Lieferanten" ----
    tsLieferanten = AddPage(QStringLiteral("&Lieferanten"), 2);
    {
        qIEmpf_Lief.SetDatabase(&db);
        qIEmpf_Lief.SetTransaction(&Tr());
        qIEmpf_Lief.SetSQL(kvInfoEmpf::SuppliersSql());
        srcIEmpf_Lief.SetDataSet(&qIEmpf_Lief);
        // The display handlers are attached in AfterOpen because the query is closed and opened
        // again with every recomputation, and they have to sit on the fields of the current
        // opening.
        qIEmpf_Lief.AfterOpen = [this](TDataSet &ds) {
            kvui::ApplyToFields(RecipientFields, ds);
            // the region columns show the names of the municipality directory, read once per region
            auto names = std::make_shared<QHash<QString, kvInfoEmpf::TBereich>>();
            // The three handlers share one cache through the shared pointer, which lives as long
            // as they do; each opening starts with an empty one. A row with Land 3, RBez 1 and
            // Kreis 5 has the key "3,1,5": its first painted region cell calls Named, and its
            // other two cells, like later rows with the same key, take the names from the cache.
            for (int part = 0; part < 3; ++part)
                if (TField *f = ds.FindField(QString::fromLatin1(part == 0 ? "LAND" : part == 1 ? "RBEZ" : "KREIS")))
                    f->OnGetText = [this, names, part](TField &fld, QString &text, bool) {
                        TDataSet &row = *fld.DataSet();
                        const kvInfoEmpf::TBereich area{row.FieldByName(QStringLiteral("LAND"))->Value(),
                                                        row.FieldByName(QStringLiteral("RBEZ"))->Value(),
                                                        row.FieldByName(QStringLiteral("KREIS"))->Value(), {}, {}, {}};
                        if (fld.IsNull()) {
                            text.clear();
                            return;
                        }
                        const QString key = QStringLiteral("%1,%2,%3").arg(area.Land.toString(), area.RBez.toString(), area.Kreis.toString());
                        auto it = names->constFind(key);
                        if (it == names->constEnd())
                            it = names->insert(key, kvInfoEmpf::Named(Tr(), area));
                        text = part == 0 ? it->LandS : part == 1 ? it->RBezS : it->KreisS;
                    };
            if (TField *t = ds.FindField(QStringLiteral("L_TOUR")))
                t->OnGetText = [](TField &f, QString &text, bool) {
                    TField *pos = f.DataSet()->FindField(QStringLiteral("L_PNR_TW"));
                    if (f.IsNull())
                        text.clear();
                    else if (pos && !pos->IsNull())
                        text = QStringLiteral("%1/%2").arg(f.AsInteger()).arg(pos->AsInteger());
                    else
                        text = QString::number(f.AsInteger());
                };
        };
        auto *grid = new kvui::TkvGrid(tsLieferanten);
        grid->setObjectName(QStringLiteral("grIEmpf_Lief"));
        grid->SetDataSource(&srcIEmpf_Lief);
        QList<kvui::TkvColumn> cols =
            gridColumns(RecipientFields, {"M_NUMMER", "NUMMER_S", "L_PROBE", "L_TOUR", "NAME1", "PLZ", "ORT", "LAND", "RBEZ", "KREIS"});
        // One band name per column, in the order of cols; a column added above needs its entry
        // here, as the loop indexes both lists with the same i.
        const QStringList bands = {"Lieferant", "Lieferant", "U-Ergebnis", "Tour", "Name", "Ort", "Ort", "Land", "Bezirk", "Kreis"};
        QList<kvui::TkvGridBand> gridBands;
        for (int i = 0; i < cols.size(); ++i) {
            // Neighbours with the same name share a band: the first two columns get band 0,
            // L_PROBE 1, L_TOUR 2, NAME1 3, PLZ and ORT both 4, and the regions 5 to 7. Ten
            // columns end up under eight bands.
            if (gridBands.isEmpty() || gridBands.last().Caption != bands.at(i))
                gridBands.append({.Caption = bands.at(i)});
            cols[i].Band = int(gridBands.size()) - 1;
            // From index 7 on these are LAND, RBEZ and KREIS, which have no width in
            // RecipientFields.
            if (i >= 7)
                cols[i].Width = 120;
        }
        grid->SetBands(gridBands);
        grid->SetColumns(cols);
        grid->SetReadOnly(true);
        tsLieferanten->layout()->addWidget(grid);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Anz. Lieferanten"), tsLieferanten));
        lAnzLieferanten = new QLabel(tsLieferanten);
        row->addWidget(lAnzLieferanten);
        row->addStretch();
        btnInfo = new QPushButton(QStringLiteral("Info Lieferant"), tsLieferanten);
        row->addWidget(btnInfo);
        static_cast<QVBoxLayout *>(tsLieferanten->layout())->addLayout(row);
        connect(btnInfo, &QPushButton::clicked, this, kvui::Slot([this] { InfoLieferant(); }));
        connect(grid->View(), &QAbstractItemView::doubleClicked, this, kvui::Slot([this](const QModelIndex &) { InfoLieferant(); }));
    }
    // The message's WParam tells why it was posted: 1 says the list is out of date and must be
    // closed, 0 says only that another page was chosen, so a list that is already open is kept.
    Messages.On(WM_IEMPF_LIEFERANTEN, [this](kvui::TMessage &m) { suppliersMessage(m.WParam); });
    connect(pcDetail(), &QTabWidget::currentChanged, this, [this](int) { kvui::PostMessage(this, WM_IEMPF_LIEFERANTEN, 0, 0); });

    // ---- page "L&isten" ----
    tsListen = AddPage(QStringLiteral("L&isten"), 3);
    BuildListPage(tsListen, lvListen, cbAlleListen);

    // ---- history ----
    {
        qHistorie.SetDatabase(&db);
        qHistorie.SetTransaction(&Tr());
        // The left joins keep history rows whose job or user no longer exists; their Signum is
        // just empty. The newest state comes first.
        qHistorie.SetSQL(QStringLiteral("SELECT A.*, C.Signum FROM H$KV_INFOEMPF A left join KV_JOB B on A.JOB=B.ID left join KV_NUTZER C "
                                        "on B.NUTZER=C.ID where A.ID=:ID order by A.H$_Zeit desc"));
        srcHistorie.SetDataSet(&qHistorie);
        qHistorie.AfterOpen = [](TDataSet &ds) {
            kvui::ApplyToFields(RecipientFields, ds);
            if (TField *n = ds.FindField(QStringLiteral("NUMMER")))
                n->OnGetText = [](TField &f, QString &text, bool) {
                    // Pads to five digits, as many as the largest recipient number 99999 has: 42
                    // shows as "00042".
                    text = f.IsNull() ? QString() : QStringLiteral("%1").arg(f.AsInteger(), 5, 10, QLatin1Char('0'));
                };
        };
        auto *grid = new kvui::TkvGrid(tsHistorie());
        grid->setObjectName(QStringLiteral("grHistorie"));
        grid->SetDataSource(&srcHistorie);
        QList<kvui::TkvColumn> cols = gridColumns(RecipientFields, {"H$_ZEIT", "NUMMER", "KREIS_AKTIV", "SIGNUM"});
        cols[2].Caption = QStringLiteral("Zust. für Liefer. aus seinem Kreis");
        cols[2].CheckBox = true;
        cols[2].CheckedValue = 1;
        cols[2].UncheckedValue = 0;
        // the band "ADIS-Ausgabe": the two bits of ADIS_AUSG_BEW
        for (kvui::TkvColumn &c : cols)
            c.Band = 0;
        // SIGNUM is still at index 3 here. The loop below inserts the two bit columns before the
        // last one, which moves it to 5, so its band has to be set before that. The bands then run
        // 0, 0, 0, 1, 1, 2 from left to right, with the ADIS columns side by side.
        cols[3].Band = 2;
        for (auto [bit, caption] : {std::pair{1, "endgültige Bew."}, std::pair{2, "Lieferantenadr."}}) {
            kvui::TkvColumn c(QStringLiteral("ADIS_AUSG_BEW"));
            c.Caption = QString::fromUtf8(caption);
            c.Width = 100;
            c.Band = 1;
            // Both columns read the same field and differ only in the captured bit. A value of 2
            // shows "nein" and "ja"; an empty field shows "nein" in both.
            c.DisplayText = [bit](TField &f) {
                return !f.IsNull() && (f.AsInteger() & bit) ? QStringLiteral("ja") : QStringLiteral("nein");
            };
            cols.insert(cols.size() - 1, c);
        }
        grid->SetBands({{}, {.Caption = QStringLiteral("ADIS-Ausgabe")}, {}});
        grid->SetColumns(cols);
        grid->SetReadOnly(true);
        tsHistorie()->layout()->addWidget(grid);
    }

    // Passes changes of a dataset on to updateButtons: edit state, field or row, and the dataset
    // as a whole. Since btnInfo depends on the current supplier row, moving through that grid has
    // to arrive here too.
    struct ButtonLink : TDataLink {
        TfmErfInfoEmpf *form;
        void EditingChanged() override { form->updateButtons(); }
        void RecordChanged(TField *) override { form->updateButtons(); }
        void DataSetChanged() override { form->updateButtons(); }
    };
    for (TDataSource *s : {&srcIEmpf, &srcIEmpf_Kreise, &srcIEmpf_Lief}) {
        auto link = std::make_unique<ButtonLink>();
        link->form = this;
        link->SetDataSource(s);
        links_.push_back(std::move(link));
    }
    resize(760, 640);
    updateButtons();
}

// The links go first, so that detaching the sources can't call updateButtons on a form that is
// being taken down. The sources are then cut from their datasets while both still exist.
TfmErfInfoEmpf::~TfmErfInfoEmpf()
{
    links_.clear();
    for (TDataSource *s : {&srcIEmpf, &srcIEmpf_Kreise, &srcIEmpf_Lief, &srcHistorie})
        s->SetDataSet(nullptr);
}

// Brings the buttons and the ADIS check boxes in line with the current state. It runs from the
// data links and after each action, so it must be cheap and must not change data. btnNeu is locked
// while there are unsaved changes, the area buttons until areas have been loaded, and btnInfo
// unless the current supplier row has a LIEF_MOLK above 0.
void TfmErfInfoEmpf::updateButtons()
{
    const bool chosen = iempf_ > 0;
    btnNeu->setEnabled(!Modified());
    btnLoeschen->setEnabled(chosen);
    btnNummer->setEnabled(chosen);
    btnAreaAdd->setEnabled(areasLoaded_);
    btnAreaDel->setEnabled(areasLoaded_ && !memIEmpf_Kreise.IsEmpty());
    btnInfo->setEnabled(qIEmpf_Lief.Active() && !qIEmpf_Lief.IsEmpty() && qIEmpf_Lief.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger() > 0);
    for (const auto &reload : bitReloads_)
        reload();
}

// Switches the window to another recipient. Zero or a negative id means none and empties the pages
// instead. iempf_ is set before anything is read, because loadAreas takes the id from there.
void TfmErfInfoEmpf::loadRecipient(int id)
{
    iempf_ = id > 0 ? id : 0;
    if (iempf_ == 0) {
        ClearAddress();
        updateButtons();
        return;
    }
    LoadAddress(iempf_);
    // While the loading flag is set, the KREIS_AKTIV handler posts no message, so filling the row
    // doesn't look like an edit by the user. The guard takes the flag back even if a query fails.
    SetLoading(true);
    {
        const auto done = qScopeGuard([this] { SetLoading(false); });
        if (IsEditState(qIEmpf.State()))
            qIEmpf.Cancel();
        qIEmpf.Close();
        openRecipientRow();
        // The row now stays in insert state with just its key set by this method. PostEdit posts
        // it, or suppliersMessage once the window is modified; CancelEdit, ClearAddress,
        // LoeschenIEmpf and the next load drop it.
        qIEmpf.Append();
        qIEmpf.FieldByName(QStringLiteral("ID"))->SetAsInteger(iempf_);
        qHistorie.Close();
        qHistorie.Params().ParamByName(QStringLiteral("ID")).Value = iempf_;
        qHistorie.Open();
        loadAreas();
    }
    LoadListSelection(lvListen, iempf_, 4);
    // The list still belongs to the recipient before, so it is closed in any case, but queried
    // anew only if its page is showing.
    kvui::PostMessage(this, WM_IEMPF_LIEFERANTEN, 1, 0);
    updateButtons();
}

void TfmErfInfoEmpf::openRecipientRow()
{
    qIEmpf.Open();
    // the row's fields are made anew with every open, their settings and handlers with them
    kvui::ApplyToFields(RecipientFields, qIEmpf);
    // Switching the responsibility for the own Kreis changes which suppliers belong to the
    // recipient, so the list is marked out of date. As the handler sits on the field, it must be
    // set again after each open; opening qIEmpf elsewhere without this method would lose it.
    qIEmpf.FieldByName(QStringLiteral("KREIS_AKTIV"))->OnChange = [this](TField &) {
        if (!Loading())
            kvui::PostMessage(this, WM_IEMPF_LIEFERANTEN, 1, 0);
    };
}

// Fills the area grid from the transaction, so areas added or deleted but not yet committed are
// included. Closing and opening the memory table is there to start without the rows of the
// recipient before. The last step blanks the three choice lists.
void TfmErfInfoEmpf::loadAreas()
{
    memIEmpf_Kreise.Close();
    memIEmpf_Kreise.Open();
    for (const kvInfoEmpf::TBereich &b : kvInfoEmpf::Areas(Tr(), iempf_)) {
        memIEmpf_Kreise.Append();
        memIEmpf_Kreise.FieldByName(QStringLiteral("LAND"))->SetValue(b.Land);
        memIEmpf_Kreise.FieldByName(QStringLiteral("RBEZ"))->SetValue(b.RBez);
        memIEmpf_Kreise.FieldByName(QStringLiteral("KREIS"))->SetValue(b.Kreis);
        memIEmpf_Kreise.FieldByName(QStringLiteral("LAND_S"))->SetAsString(b.LandS);
        memIEmpf_Kreise.FieldByName(QStringLiteral("RBEZ_S"))->SetAsString(b.RBezS);
        memIEmpf_Kreise.FieldByName(QStringLiteral("KREIS_S"))->SetAsString(b.KreisS);
        memIEmpf_Kreise.Post();
    }
    memIEmpf_Kreise.First();
    areasLoaded_ = true;
    SetNewArea({}, {}, {});
}

// Brings the window to the state without a recipient. qIEmpf is opened again but gets no row, so
// its editors keep a dataset with fields. areasLoaded_ goes back to false, which blocks adding and
// deleting areas. The buttons are not refreshed here; loadRecipient and LoeschenIEmpf do that
// after the call.
void TfmErfInfoEmpf::ClearAddress()
{
    SetLoading(true);
    const auto done = qScopeGuard([this] { SetLoading(false); });
    TfmcErfAdresse::ClearAddress();
    if (IsEditState(qIEmpf.State()))
        qIEmpf.Cancel();
    qIEmpf.Close();
    openRecipientRow();
    qIEmpf_Lief.Close();
    qHistorie.Close();
    memIEmpf_Kreise.Close();
    memIEmpf_Kreise.Open();
    areasLoaded_ = false;
    lvListen->clear();
    lAnzLieferanten->clear();
    iempf_ = 0;
}

// Turns the blank first entry, and any id of 0 or less, into an invalid QVariant, the mark for
// "not chosen" that the area code tests with isValid().
QVariant TfmErfInfoEmpf::comboValue(QComboBox *box) const
{
    const QVariant v = box->currentData();
    return v.isValid() && v.toInt() > 0 ? v : QVariant();
}

// Refills one list for the choices above it; level 1 is Land, 2 Bezirk, 3 Kreis. Without a Land,
// levels 2 and 3 hold just the blank entry. With a Land but no Bezirk, the Kreis list is asked for
// with Bezirk 0, since toInt() of an invalid value gives 0.
void TfmErfInfoEmpf::fillAreaList(QComboBox *box, int level)
{
    const QVariant land = comboValue(cbLand);
    const QVariant rbez = level == 3 ? comboValue(cbBezirk) : QVariant();
    // Clearing and filling would otherwise fire currentIndexChanged, and with it the handlers that
    // refill the lists below, while this one is half built.
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(QString(), QVariant());
    if (level == 1 || land.isValid()) {
        const hvs_FIBTools::TStringItems items = kvAdressen::RegionItems(Tr(), level, land.toInt(), rbez.toInt());
        for (int i = 0; i < items.Count(); ++i)
            box->addItem(items.Strings.at(i), items.Objects.at(i));
    }
}

void TfmErfInfoEmpf::SetNewArea(const QVariant &land, const QVariant &rbez, const QVariant &kreis)
{
    // An empty value selects the blank entry at index 0. An id that is missing from the list
    // raises an input error, and the lists above keep what was already chosen.
    auto choose = [](QComboBox *box, const QVariant &v) {
        const int i = v.isValid() && !v.isNull() ? box->findData(v.toInt()) : 0;
        if (v.isValid() && !v.isNull() && i < 0)
            throw EkvExceptionEingabe(nullptr, QStringLiteral("%1 wurde nicht gefunden!").arg(v.toInt()));
        box->setCurrentIndex(i < 0 ? 0 : i);
    };
    choose(cbLand, land);
    // The lists are refilled by hand after each choice, because setCurrentIndex sends no signal
    // when the index stays the same. The order from Land down to Kreis is needed: a Bezirk can be
    // found only in the list of its Land, and a Kreis only after the Bezirk has narrowed its list.
    fillAreaList(cbBezirk, 2);
    fillAreaList(cbKreis, 3);
    choose(cbBezirk, rbez);
    fillAreaList(cbKreis, 3);
    choose(cbKreis, kreis);
}

// Adds the area chosen in the three lists, writing it to the transaction first and to the grid
// second, so a failed write leaves no row behind that exists just on screen.
void TfmErfInfoEmpf::BereichHinzufuegen()
{
    if (!areasLoaded_ || iempf_ <= 0)
        return;
    // From here on the choice lists are blanked on every way out: after success, after the
    // duplicate message, without a Land and on an exception.
    const auto emptied = qScopeGuard([this] { SetNewArea({}, {}, {}); });
    kvInfoEmpf::TBereich area{comboValue(cbLand), comboValue(cbBezirk), comboValue(cbKreis), {}, {}, {}};
    if (!area.Land.isValid())
        return;
    // The search moves the cursor of the visible table, so after a duplicate the grid stands on
    // the area that is already listed.
    for (memIEmpf_Kreise.First(); !memIEmpf_Kreise.Eof(); memIEmpf_Kreise.Next()) {
        const kvInfoEmpf::TBereich listed{memIEmpf_Kreise.FieldByName(QStringLiteral("LAND"))->Value(),
                                          memIEmpf_Kreise.FieldByName(QStringLiteral("RBEZ"))->Value(),
                                          memIEmpf_Kreise.FieldByName(QStringLiteral("KREIS"))->Value(), {}, {}, {}};
        if (kvInfoEmpf::SameArea(area, listed)) {
            HVS_Str::ShowError(QStringLiteral("Zuständigkeitsbereich für Informationsempfänger schon angemeldet!"));
            return;
        }
    }
    // The 1 adds an area, the 2 in BereichLoeschen deletes one. Named then supplies the texts for
    // the grid, as the choice so far holds ids alone.
    kvInfoEmpf::EditArea(Tr(), iempf_, area, 1, Job());
    area = kvInfoEmpf::Named(Tr(), area);
    memIEmpf_Kreise.Append();
    memIEmpf_Kreise.FieldByName(QStringLiteral("LAND"))->SetValue(area.Land);
    memIEmpf_Kreise.FieldByName(QStringLiteral("RBEZ"))->SetValue(area.RBez);
    memIEmpf_Kreise.FieldByName(QStringLiteral("KREIS"))->SetValue(area.Kreis);
    memIEmpf_Kreise.FieldByName(QStringLiteral("LAND_S"))->SetAsString(area.LandS);
    memIEmpf_Kreise.FieldByName(QStringLiteral("RBEZ_S"))->SetAsString(area.RBezS);
    memIEmpf_Kreise.FieldByName(QStringLiteral("KREIS_S"))->SetAsString(area.KreisS);
    memIEmpf_Kreise.Post();
    // The write went past the editors and their datasets, so the window has to be told that there
    // is something to save or cancel.
    SetModified(true);
    kvui::PostMessage(this, WM_IEMPF_LIEFERANTEN, 1, 0);
    updateButtons();
}

void TfmErfInfoEmpf::BereichLoeschen()
{
    if (!areasLoaded_ || memIEmpf_Kreise.IsEmpty())
        return;
    if (!HVS_Str::YesNoQuestion(QStringLiteral("Zuständigkeitsbereich löschen?"), true))
        return;
    // The ids are copied before the row is deleted, since they are what identifies the area to
    // EditArea. As when adding, the database goes first and the grid follows.
    const kvInfoEmpf::TBereich area{memIEmpf_Kreise.FieldByName(QStringLiteral("LAND"))->Value(),
                                    memIEmpf_Kreise.FieldByName(QStringLiteral("RBEZ"))->Value(),
                                    memIEmpf_Kreise.FieldByName(QStringLiteral("KREIS"))->Value(), {}, {}, {}};
    kvInfoEmpf::EditArea(Tr(), iempf_, area, 2, Job());
    memIEmpf_Kreise.Delete();
    SetModified(true);
    kvui::PostMessage(this, WM_IEMPF_LIEFERANTEN, 1, 0);
    updateButtons();
}

// Loads the supplier list when it is both needed and missing. Example: a recipient loaded while
// the address page shows sends 1, which closes the query and stops at the page test. Choosing the
// supplier page sends 0 and runs the query. Leaving and coming back sends 0 twice more, but the
// query is still active and nothing runs. A new area then sends 1, which closes it and, with the
// page showing, runs it again.
void TfmErfInfoEmpf::suppliersMessage(qintptr wParam)
{
    if (wParam == 1)
        qIEmpf_Lief.Close();
    if (pcDetail()->currentWidget() != tsLieferanten || qIEmpf_Lief.Active() || iempf_ <= 0)
        return;
    hvs_dbtools::RunWithWaitForm([this] {
        // the procedure sees what is pending in the transaction; the loaded row waits in insert state
        // and posting it untouched would count as a change of the window
        if (Modified() && IsEditState(qIEmpf.State()))
            qIEmpf.Post();
        qIEmpf_Lief.Params().ParamByName(QStringLiteral("ID")).Value = iempf_;
        qIEmpf_Lief.Open();
        ++supplierLoads_;
    });
    // Taken after the wait form has finished, when the query is open and its count belongs to this
    // recipient.
    lAnzLieferanten->setText(QString::number(qIEmpf_Lief.RecordCount()));
    updateButtons();
}

// Serves both the button and the double click, so it tests for an open, filled list itself. The
// main window gets LIEF_MOLK and today's date as a day number, because the message carries
// integers.
void TfmErfInfoEmpf::InfoLieferant()
{
    if (!qIEmpf_Lief.Active() || qIEmpf_Lief.IsEmpty())
        return;
    const int lm = qIEmpf_Lief.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger();
    if (lm > 0)
        kvui::PostMessage(kvui::MainForm(), WM_INFO_LIEFERANT, lm, qintptr(kv::TDateTime::fromDate(QDate::currentDate()).days()));
}

// Does nothing while changes are open, the same rule that disables btnNeu. The 2 is the recipient
// kind, as in NummerKorrigieren; the callback returns the id to load and reports through created
// whether the record is new.
void TfmErfInfoEmpf::NeuerIEmpf()
{
    if (Modified())
        return;
    NewRecordByNumber(2, [this](int number, bool &created) { return kvInfoEmpf::FindAppend(Tr(), number, Job(), created); });
}

void TfmErfInfoEmpf::LoeschenIEmpf()
{
    if (!TakeTypedSearch())
        return;
    if (iempf_ <= 0)
        return;
    if (!HVS_Str::YesNoQuestion(QStringLiteral("Informationsempfänger wirklich löschen?"), true))
        return;
    // A row still in insert or edit state is dropped first, so that it can't be posted later for a
    // recipient that is gone.
    if (IsEditState(qIEmpf.State()))
        qIEmpf.Cancel();
    kvInfoEmpf::Delete(Tr(), iempf_, Job());
    // Deleting is final at once and can't be taken back with cancel. The commit covers everything
    // pending in this transaction, area changes included. The modified flag is reset before the
    // selection moves, since nothing is left to save.
    Tr().commit();
    SetModified(false);
    SelectAddress(0);
    ClearAddress();
    edIEmpf->setFocus();
    updateButtons();
}

void TfmErfInfoEmpf::NummerKorrigieren()
{
    if (iempf_ <= 0)
        return;
    // Proposal 0 lies outside the range and leaves the number field empty; a result of 0 means the
    // dialog was cancelled.
    const int number = fm_ErfAdresseNeu::Execute(2, false, 0);
    if (number == 0)
        return;
    kvInfoEmpf::Renumber(Tr(), iempf_, number, Job());
    ApplyRecord();
    // Renumbering keeps the id, so selecting it again would count as no change. With iempf_ at 0
    // the OnChange handler sees a different id and loads the recipient with the new number.
    const int id = iempf_;
    iempf_ = 0;
    SelectAddress(id);
}

// If ID was emptied or holds another id than the loaded recipient, the loaded one is put back
// before the base class checks, so the data is not saved under a foreign id.
void TfmErfInfoEmpf::Validate()
{
    TField *id = Table().FieldByName(QStringLiteral("ID"));
    if (iempf_ > 0 && (id->IsNull() || id->AsInteger() != iempf_))
        id->SetAsInteger(iempf_);
    TfmcErfAdresse::Validate();
}

// The recipient row and the list selection are written before the base class posts its part, so
// they belong to the same save. The supplier list is marked out of date afterwards, when the
// stored state is complete.
void TfmErfInfoEmpf::PostEdit()
{
    if (qIEmpf.Active() && IsEditState(qIEmpf.State()) && iempf_ > 0)
        qIEmpf.Post();
    if (iempf_ > 0)
        SaveListSelection(lvListen, iempf_);
    TfmcErfAdresse::PostEdit();
    kvui::PostMessage(this, WM_IEMPF_LIEFERANTEN, 1, 0);
    updateButtons();
}

void TfmErfInfoEmpf::CancelEdit()
{
    if (IsEditState(qIEmpf.State()))
        qIEmpf.Cancel();
    // The id and the new-record flag are read before the base class cancels, because ClearAddress,
    // for one, sets iempf_ to 0.
    const int id = iempf_;
    const bool created = NewRecordFlag();
    TfmcErfAdresse::CancelEdit();
    // An existing recipient is loaded again, which also rebuilds the area grid; its rows were
    // added and removed directly and have no edit state to cancel. A record created in this
    // session is not loaded again.
    if (!created && id > 0) {
        iempf_ = 0;
        loadRecipient(id);
    }
    kvui::PostMessage(this, WM_IEMPF_LIEFERANTEN, 1, 0);
    updateButtons();
}
