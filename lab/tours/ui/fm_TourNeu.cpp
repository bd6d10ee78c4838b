/*
 * Runs a two-page wizard that turns rows of a laboratory file into tours. The one record of
 * memSetup holds the tour data; leaving page 1 posts it, which runs its checks, and opens
 * memProben for the chosen file. Suppliers entered on page 2 stay in that list until the page is
 * left, when tanker batch, tour and samples are inserted and committed together. Rows without a
 * supplier send the user back to page 1 for another round. List, lookups and inserts share the
 * transaction Tr, which is committed and rolled back with the retaining calls so that the dialog
 * can go on using it.
 */
#include "lab/tours/ui/fm_TourNeu.h"

#include "database/data/hvs_FIBTools.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using kv::fb::Statement;
using kvui::TkvEditorKind;

namespace {
// The ini section through which LieferantAdd and the master-data window exchange values: dairy and
// supplier number go out, the new membership ID comes back under "Lief_Molk".
const QString kNeuerLieferant = QStringLiteral("Neuer Lieferant");
}

// One table drives the fields of memSetup, the editor rows of page 1 and the check for required
// values before posting. MOLKEREI has no editor here because its search box is put into the layout
// by hand.
const kvui::TkvFieldTable TfmTourNeu::Fields = {
    {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger, .Editor = TkvEditorKind::None, .Required = true},
    {.FieldName = "TWAGEN", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen", .DataType = ftString, .Size = 30, .Width = 200, .ReadOnly = true},
    {.FieldName = "TOUR", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "TOUR_NR", .Caption = "Tour-Nr.", .DataType = ftInteger, .Editor = TkvEditorKind::Number, .Width = 60,
     .Required = true},
    {.FieldName = "PDatum", .Caption = "P-Datum", .DataType = ftDate, .Editor = TkvEditorKind::Date, .Required = true,
     .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "FAHRER", .Caption = "Fahrer", .DataType = ftInteger, .Editor = TkvEditorKind::Number, .Width = 60},
    {.FieldName = "FAHRZEUG", .Caption = "Fahrzeug", .DataType = ftInteger, .Editor = TkvEditorKind::Number, .Width = 60},
    {.FieldName = "BATCHLAB", .Caption = "Auswahl Batch-Labor", .DataType = ftInteger, .Editor = TkvEditorKind::Number,
     .Width = 80, .Required = true},
    {.FieldName = "BATCH_LABOR", .Caption = "Labordatei", .DataType = ftString, .Size = 30, .Width = 200, .ReadOnly = true},
    {.FieldName = "BATCHLAB_AART", .Caption = "Analyseart", .DataType = ftInteger, .Width = 200, .ReadOnly = true},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .Editor = TkvEditorKind::Date,
     .DisplayFormat = "dd.mm.yy", .ReadOnly = true},
};

// Band 0 stands under the heading "Tour", band 1 under "Labordatei". ReadOnly here also picks the
// cell colour, while probenAfterOpen decides by its own list of names which dataset fields accept
// input; a new editable column has to be entered in both places.
const kvui::TkvFieldTable TfmTourNeu::ProbenFields = {
    {.FieldName = "LIEF_MOLK", .Caption = "Lieferant", .Width = 200, .Band = 0},
    {.FieldName = "MMENGE", .Caption = "M-Menge", .Width = 80, .Band = 0},
    {.FieldName = "PNR_LAB", .Caption = "PNr-Lab", .Width = 70, .ReadOnly = true, .Band = 1},
    {.FieldName = "BARCODE", .Caption = "Barcode", .Width = 90, .ReadOnly = true, .Band = 1},
};

TfmTourNeu::TfmTourNeu(QWidget *owner, kv::fb::Database &db, int job, std::function<QDate()> today)
    : TfmLeer(owner), Tr(db, this, QStringLiteral("Tr")), db_(db), job_(job), today_(today ? std::move(today) : [] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("fmTourNeu"));
    setWindowTitle(QStringLiteral("Neue Tour"));
    setProperty("helpKeyword", QStringLiteral("neue_Tour"));
    wzTourNeu = new ThvsWizard(this);
    wzTourNeu->setObjectName(QStringLiteral("wzTourNeu"));
    wzTourNeu->BtnCancel()->SetCaption(QStringLiteral("Schließen"));
    wzTourNeu->BtnNext()->SetLast_Caption(QStringLiteral("&Übernehmen"));
    wzTourNeu->BtnNext()->SetLast_TAction(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(wzTourNeu);

    // page 1: the tour data
    kvui::CreateFields(Fields, memSetup);
    // The analysis kind is held as a number and shown as text, on page 1 as well as in the header
    // line of page 2, which reads the display text. Null gives an empty text.
    memSetup.FieldByName(QStringLiteral("BATCHLAB_AART"))->OnGetText = [](TField &f, QString &text, bool) {
        text = f.IsNull() ? QString() : kvConstPWert::MaskText(f.AsLargeInt());
    };
    // Hanging the lookup on the field covers both ways of choosing a file, the typed number and
    // the selection button.
    memSetup.FieldByName(QStringLiteral("BATCHLAB"))->OnChange = [this](TField &) { batchLabChanged(); };
    memSetup.BeforePost = [this](TDataSet &) { setupBeforePost(); };
    dsSetup.SetDataSet(&memSetup);
    sbSetup.SetDatabase(&db_, &Tr);
    sbSetup.SetDataSet(&memSetup);
    ThvsFIBSearchItem &molk = sbSetup.AddItem(QStringLiteral("MOLKEREI"), QStringLiteral("TkvsAdresse"));
    if (auto *a = dynamic_cast<TkvsAdresse *>(molk.Properties())) {
        a->SetUmfang(TKVAdresse::adMolkerei);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    wpTourdaten = new ThvsWizardPage(wzTourNeu);
    wpTourdaten->setObjectName(QStringLiteral("wpTourdaten"));
    Rows = kvui::BuildEditorRows(Fields, &dsSetup, wpTourdaten);
    edMolkerei = hvsFIBSearchBox_ui::CreateEdit(molk, &dsSetup, wpTourdaten);
    edMolkerei->setObjectName(QStringLiteral("edMolkerei"));
    // The table yields no row for the dairy, so its search editor is inserted as row 0, ahead of
    // the generated rows.
    Rows.Layout->insertRow(0, QStringLiteral("Molkerei:"), edMolkerei);
    btnAuswBatchLabor = new QPushButton(QStringLiteral("Auswahl Labordatei"), wpTourdaten);
    btnAuswBatchLabor->setObjectName(QStringLiteral("btnAuswBatchLabor"));
    if (QHBoxLayout *h = Rows.Beside(QStringLiteral("BATCHLAB"))) {
        h->addWidget(btnAuswBatchLabor);
        h->addStretch();
    }
    // the file's data are shown, not typed
    QList<QWidget *> readOnly;
    for (const char *n : {"BATCH_TW", "BATCH_LABOR", "BATCHLAB_AART", "UDATUM"})
        if (QWidget *w = Rows.Editor(QString::fromLatin1(n)))
            readOnly << w;
    dm_DB_ui::SetEditsReadOnly(readOnly, {}, true, dmDB != nullptr);
    for (QWidget *w : readOnly) {
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setReadOnly(true);
            if (dmDB)
                dm_DB_ui::SetReadOnlyStyle(e);
        }
        // shown, never typed into: the focus passes them by
        w->setFocusPolicy(Qt::NoFocus);
        // An editor can be made up of inner widgets that take the focus themselves, so these are
        // excluded too.
        for (QWidget *c : w->findChildren<QWidget *>())
            c->setFocusPolicy(Qt::NoFocus);
    }
    // the page starts in "Molkerei", its top row
    kvui::TabOrderByRows(Rows.Layout);
    auto *p1 = new QVBoxLayout(wpTourdaten);
    p1->addLayout(Rows.Layout);
    p1->addStretch();
    connect(btnAuswBatchLabor, &QPushButton::clicked, this, kvui::Slot([this] {
                // the laboratory-file selection of the main window, limited to the sampling day
                const TField *d = memSetup.FieldByName(QStringLiteral("PDatum"));
                // The sampling date travels as a whole day number in the message parameter; 0
                // stands for no date entered yet.
                const qintptr day = d->IsNull() ? 0 : qintptr(kv::TDateTime::fromDate(d->AsDate()).value());
                const qintptr id = kvui::SendMessage(kvui::MainForm(), kvWindowMessages::WM_AUSW_LABBATCH, 4, day);
                // A result of 0 or less leaves the file chosen before untouched.
                if (id > 0) {
                    // After a first pass through page 1 the record is posted, so on a return it
                    // has to be put into edit state before a field can be set.
                    if (!IsEditState(memSetup.State()))
                        memSetup.Edit();
                    memSetup.FieldByName(QStringLiteral("BATCHLAB"))->SetAsInteger(int(id));
                }
                focusNextChild();
            }));

    // page 2: the samples of the file
    memProben.ReadOnly = false;
    memProben.SetDatabase(&db_);
    memProben.SetTransaction(&Tr);
    // Only rows of the file that have no sample yet are listed; a fresh opening therefore leaves
    // out what already has one.
    memProben.SetSQL(QStringLiteral("select * from KVP_I_BATCH(:ID, 0) where PROBE is null order by PNR_LAB"));
    // The file ID is bound at each opening, so batchLab_ must be set before memProben is opened,
    // as tourdatenChanging does.
    memProben.BeforeOpen = [this](TDataSet &) { memProben.Params().ParamByName(QStringLiteral("ID")).Value = batchLab_; };
    memProben.AfterOpen = [this](TDataSet &) { probenAfterOpen(); };
    memProben.BeforePost = [this](TDataSet &ds) {
        const TField *lm = ds.FieldByName(QStringLiteral("LIEF_MOLK"));
        // An amount without a supplier is refused, since writeTourRows would skip the row and the
        // amount would be lost. A row with both empty passes and simply stays unassigned.
        if (!ds.FieldByName(QStringLiteral("MMENGE"))->IsNull() && (lm->IsNull() || lm->AsInteger() <= 0))
            RaiseInputError(QStringLiteral("Eingabe Lieferant fehlt!"));
    };
    memProben.AfterPost = [this](TDataSet &) { countRows(); };
    dsProben.SetDataSet(&memProben);
    sbProben.SetDatabase(&db_, &Tr);
    sbProben.SetDataSet(&memProben);
    AddAdresse(sbProben, QStringLiteral("LIEF_MOLK"), TKVAdresse::adLieferant);
    wpProben = new ThvsWizardPage(wzTourNeu);
    wpProben->setObjectName(QStringLiteral("wpProben"));
    pTourKopf = new QLabel(wpProben);
    pTourKopf->setObjectName(QStringLiteral("pTourKopf"));
    pTourKopf->setFrameShape(QFrame::StyledPanel);
    cbSortierung = new QComboBox(wpProben);
    cbSortierung->setObjectName(QStringLiteral("cbSortierung"));
    cbSortierung->addItems({QStringLiteral("Sortieren nach ..."), QStringLiteral("Barcode"), QStringLiteral("PNr.-Labor"),
                            QStringLiteral("Lieferant")});
    btnLieferant_Ausw = new QPushButton(QStringLiteral("Auswahl Lieferant"), wpProben);
    btnLieferant_Ausw->setObjectName(QStringLiteral("btnLieferant_Ausw"));
    btnLieferant_Add = new QPushButton(QStringLiteral("Lieferant bearbeiten"), wpProben);
    btnLieferant_Add->setObjectName(QStringLiteral("btnLieferant_Add"));
    vProben = new kvui::TkvGrid(wpProben);
    vProben->setObjectName(QStringLiteral("vProben"));
    vProben->SkipReadOnlyColumns = true;
    vProben->SetDataSource(&dsProben);
    vProben->SetBands({{QStringLiteral("Tour")}, {QStringLiteral("Labordatei")}});
    vProben->SetColumns(kvui::GridColumns(ProbenFields));
    hvsFIBSearchBox_ui::AssignEditors(sbProben, vProben);
    // The colour comes from the shared grid style when the data module and the style exist,
    // otherwise from a fixed light tone. It is computed once and captured by value, because the
    // cell style callback runs long after the constructor.
    const QColor readOnlyColor = [] {
        if (dmDB)
            if (const TcxStyle *s = dmDB->srGrid.Find(QStringLiteral("syReadOnly")))
                return dm_DB_ui::ToQColor(s->Color);
        return QColor(241, 239, 226);
    }();
    vProben->SetCellStyle([readOnlyColor](int, const QString &field, kvui::TkvCellStyle &style) {
        if (const kvui::TkvFieldDef *d = kvui::FindFieldDef(ProbenFields, field); d && d->ReadOnly)
            style.Background = readOnlyColor;
    });
    auto *tools = new QHBoxLayout;
    tools->addWidget(cbSortierung);
    tools->addWidget(btnLieferant_Ausw);
    tools->addWidget(btnLieferant_Add);
    tools->addStretch();
    auto *p2 = new QVBoxLayout(wpProben);
    p2->addWidget(pTourKopf);
    p2->addLayout(tools);
    p2->addWidget(vProben, 1);
    connect(cbSortierung, &QComboBox::currentIndexChanged, this, kvui::Slot([this](int i) { SetSortierung(i); }));
    connect(btnLieferant_Ausw, &QPushButton::clicked, this, kvui::Slot([this] { LieferantAusw(); }));
    connect(btnLieferant_Add, &QPushButton::clicked, this, kvui::Slot([this] { LieferantAdd(); }));

    // a refused change shows its message and keeps the page
    wpTourdaten->OnChanging = [this](QObject *, bool &allow) {
        if (!kvui::Guarded([&] { tourdatenChanging(allow); }))
            allow = false;
    };
    wpProben->OnChanging = [this](QObject *, bool &allow) {
        if (!kvui::Guarded([&] { probenChanging(allow); }))
            allow = false;
    };
    wzTourNeu->OnLastAction = [this](QObject *) {
        // every row written: the dialog is done
        if (memProben.IsEmpty())
            SetModalResult(mrOk);
    };
    resize(620, 520);

    // The tour data are a single record in memory, left in insert state here and posted when page
    // 1 is left. The fixed text in BATCH_TW is what writeTourRows later stores as the name of the
    // tanker batch.
    memSetup.Open();
    memSetup.Append();
    memSetup.FieldByName(QStringLiteral("BATCH_TW"))->SetAsString(QStringLiteral("manuelle Erfassung"));
}

// The data sources are detached first so that the controls no longer follow the datasets while
// these are taken down. The query is closed before the transaction it reads in is rolled back.
TfmTourNeu::~TfmTourNeu()
{
    dsProben.SetDataSet(nullptr);
    dsSetup.SetDataSet(nullptr);
    memProben.Close();
    Tr.rollbackIfActive();
}

// Fills the three display fields from the header of the chosen file. They start out empty and are
// written in every case, so clearing the number or entering an unknown one also clears the data of
// the file before. An unknown number thus leaves U-Datum empty, and setupBeforePost then refuses
// the record.
void TfmTourNeu::batchLabChanged()
{
    TField *b = memSetup.FieldByName(QStringLiteral("BATCHLAB"));
    QVariant name, udatum, aart;
    if (!b->IsNull()) {
        Statement q(db_, Tr, QStringLiteral("select BATCH_LABOR, UDATUM, AART as BATCHLAB_AART from KVP_I_BATCH_KOPF(:ID,1)"));
        q.param(QStringLiteral("ID")).setInteger(b->AsInteger());
        q.execute();
        if (q.next()) {
            name = q.field(0).value();
            udatum = q.field(1).value();
            aart = q.field(2).value();
        }
    }
    memSetup.FieldByName(QStringLiteral("BATCH_LABOR"))->SetValue(name);
    memSetup.FieldByName(QStringLiteral("UDATUM"))->SetValue(udatum);
    memSetup.FieldByName(QStringLiteral("BATCHLAB_AART"))->SetValue(aart);
}

// Each failed check raises an input error, which stops the post and, through the guarded page
// handler, keeps page 1 open. The specific messages come first, the general check for required
// fields last.
void TfmTourNeu::setupBeforePost()
{
    kvTools::CheckDateFields(memSetup);
    if (memSetup.FieldByName(QStringLiteral("BATCHLAB"))->IsNull())
        RaiseInputError(QStringLiteral("Es wurde keine Labordatei ausgewählt."));
    const TField *u = memSetup.FieldByName(QStringLiteral("UDATUM")), *p = memSetup.FieldByName(QStringLiteral("PDatum"));
    // With U-Datum 5 March, a P-Datum of 6 March is refused and 5 March is accepted. An empty
    // P-Datum passes this line and is caught by CheckRequired below; an empty U-Datum is refused
    // here.
    if (u->IsNull() || (!p->IsNull() && u->AsDate() < p->AsDate()))
        RaiseInputError(QStringLiteral("P-Datum muss <= U-Datum sein!"));
    kvui::CheckRequired(Fields, memSetup);
}

// Posts the tour data and prepares the list of page 2. The permission is withdrawn first and given
// only in the last line, so an exception on the way leaves the page where it is.
void TfmTourNeu::tourdatenChanging(bool &allow)
{
    allow = false;
    memSetup.UpdateRecord();
    if (IsEditState(memSetup.State()))
        memSetup.Post();
    const int batch = memSetup.FieldByName(QStringLiteral("BATCHLAB"))->AsInteger();
    const int molkerei = memSetup.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger();
    // The list is reopened only for another file or dairy, or when it is not open yet. Going back
    // and forth to correct a driver therefore keeps the suppliers already entered, and after a
    // partly written file the remaining rows stay. Another dairy discards them, because the
    // suppliers were chosen from the former one.
    if (batch != batchLab_ || molkerei != molkerei_ || !memProben.Active()) {
        batchLab_ = batch;
        molkerei_ = molkerei;
        sbProben.SetMolkerei(molkerei);
        memProben.Close();
        memProben.Open();
    }
    // Needed even without reopening, since tour number, date, driver or vehicle may have changed.
    showKopf();
    // BATCHLAB may hold 0, which passes the test for null in setupBeforePost but is no file to
    // work on.
    allow = batchLab_ > 0;
}

// Sets up the fields of the list again after each opening, as properties and handlers attached to
// the former field objects are gone with them.
void TfmTourNeu::probenAfterOpen()
{
    kvui::ApplyToFields(ProbenFields, memProben);
    // the supplier cells show number and short name (the fields are new with each opening)
    sbProben.AssignFields(&memProben);
    for (int i = 0; i < memProben.FieldCount(); ++i) {
        TField *f = memProben.Fields(i);
        // LIEFERANT is not a grid column of its own but must stay writable, because the change
        // handler of LIEF_MOLK below stores the supplier number in it.
        f->ReadOnly = f->FieldName() != QLatin1String("LIEF_MOLK") && f->FieldName() != QLatin1String("MMENGE") &&
                      f->FieldName() != QLatin1String("LIEFERANT");
    }
    if (TField *m = memProben.FindField(QStringLiteral("MMENGE")))
        dm_DB::SetupPWertField(m, 23);
    if (TField *lm = memProben.FindField(QStringLiteral("LIEF_MOLK")))
        lm->OnChange = [this](TField &f) {
            QVariant nummer;
            if (!f.IsNull()) {
                Statement q(db_, Tr, QStringLiteral("select NUMMER as LIEFERANT from KV_LIEF_MOLK where ID=:ID"));
                q.param(QStringLiteral("ID")).setInteger(f.AsInteger());
                q.execute();
                if (q.next())
                    nummer = q.field(0).value();
            }
            memProben.FieldByName(QStringLiteral("LIEFERANT"))->SetValue(nummer);
        };
    countRows();
}

// Counts the rows with a usable supplier by the same test writeTourRows applies, so a count of 0
// means that no tour would be written. Rows with LIEF_MOLK 12, null and 0 give 1.
void TfmTourNeu::countRows()
{
    int n = 0;
    for (int i = 0; i < memProben.DisplayCount(); ++i) {
        TDataSet::TRecordScope scope(memProben, i);
        if (memProben.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger() > 0)
            ++n;
    }
    anzahl_ = n;
    showKopf();
}

void TfmTourNeu::showKopf()
{
    const auto text = [this](const char *n) { return memSetup.FieldByName(QString::fromLatin1(n))->DisplayText(); };
    QString molk = text("MOLKEREI");
    // The field itself holds only the ID, so number and short name of the dairy are read here. If
    // no dairy is found, the display text of the field remains.
    if (const int id = memSetup.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger(); id > 0) {
        Statement q(db_, Tr, QStringLiteral("select M.NUMMER, A.KURZ from KV_MOLKEREI M join KV_ADRESSE A on A.ID=M.ID where M.ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(id);
        q.execute();
        if (q.next())
            molk = QStringLiteral("%1 %2").arg(kvTools::NummerText(q.field(0).asInteger(), 0), q.field(1).asString());
    }
    pTourKopf->setText(QStringLiteral("Molkerei: %1   Tour-Nr.: %2   P-Datum: %3   Fahrer: %4   Fahrzeug: %5\n"
                                      "Labordatei: %6   U-Datum: %7   Analyseart: %8   Anz. Proben: %9")
                           .arg(molk, text("TOUR_NR"), text("PDatum"), text("FAHRER"),
                                text("FAHRZEUG"), text("BATCH_LABOR"), text("UDATUM"), text("BATCHLAB_AART"))
                           .arg(anzahl_));
}

// The keys stand in the same order as the entries of cbSortierung, so both lists must be changed
// together. An index outside 0 to 3, such as the -1 of a combo box without selection, is treated
// as entry 0.
void TfmTourNeu::SetSortierung(int index)
{
    static const char *const keys[] = {"", "BARCODE", "PNR_LAB", "LIEFERANT"};
    if (index < 0 || index > 3)
        index = 0;
    // A row still being edited is finished before the order changes; if its check refuses it, the
    // exception leaves the former order in place.
    memProben.CheckBrowseMode();
    memProben.SetSortedField(QString::fromLatin1(keys[index]));
}

// Writes the assigned rows as one tour and decides whether the wizard is finished. The permission
// is given only when no row is left over; otherwise page 1 is shown again for the next tour.
void TfmTourNeu::probenChanging(bool &allow)
{
    allow = false;
    wpProben->SetEnableBack(false);
    // The guard releases the Back button on every way out, including the input error and a failed
    // write.
    auto back = qScopeGuard([this] { wpProben->SetEnableBack(true); });
    memProben.CheckBrowseMode();
    // Counted anew because AfterPost does so only if a row was actually pending.
    countRows();
    if (anzahl_ == 0)
        RaiseInputError(QStringLiteral("Es wurden keine Lieferanten zugeordnet."));
    const int previous = neueTour_;
    int tour = 0;
    try {
        tour = CreateTour();
        // Each tour is committed by itself, so closing the dialog later does not undo it. The
        // retaining commit keeps the transaction open for the next round.
        if (tour > 0)
            Tr.commitRetaining();
    } catch (...) {
        // nothing of the tour stays; the rows keep their suppliers for another try
        Tr.rollbackRetaining();
        neueTour_ = previous;
        written_.clear();
        throw;
    }
    // the written rows leave the list
    memProben.DisableControls();
    // Rows are removed only now that the commit has succeeded, by the bookmarks taken while
    // writing. After an error the list is still complete.
    for (TBookmark b : std::as_const(written_))
        if (memProben.BookmarkValid(b)) {
            memProben.GotoBookmark(b);
            memProben.Delete();
        }
    memProben.EnableControls();
    written_.clear();
    // The ID of an earlier tour is kept if this round wrote none, as Execute reports the last one.
    neueTour_ = tour > 0 ? tour : previous;
    countRows();
    // Of ten rows with six suppliers, six have been written and four remain here. Dairy, P-Datum
    // and file stay filled in, while tour number, driver and vehicle must be entered for the next
    // tour.
    if (!memProben.IsEmpty()) {
        // the rows left over form the next tour
        memSetup.Edit();
        for (const char *n : {"TOUR", "TOUR_NR", "FAHRER", "FAHRZEUG"})
            memSetup.FieldByName(QString::fromLatin1(n))->Clear();
        wzTourNeu->SetActivePage(wpTourdaten);
        // The rows left over belong to this file, so neither the button nor the number field may
        // switch to another one.
        btnAuswBatchLabor->setEnabled(false);
        if (QWidget *e = Rows.Editor(QStringLiteral("BATCHLAB")))
            e->setEnabled(false);
        // Returns with the permission still withdrawn, since the page has already been set here
        // and the wizard must not move on as well.
        return;
    }
    allow = true;
}

// The grid is cut off while the cursor runs through the list; the guard connects it again even if
// an insert throws, before probenChanging handles the error.
int TfmTourNeu::CreateTour()
{
    memProben.DisableControls();
    auto enable = qScopeGuard([this] { memProben.EnableControls(); });
    return writeTourRows();
}

// Walks the whole list and writes the rows with a supplier, noting a bookmark for each one
// written. It neither commits nor removes rows, which is left to probenChanging.
int TfmTourNeu::writeTourRows()
{
    int tour = 0, n = 0;
    written_.clear();
    memProben.First();
    while (!memProben.Eof()) {
        if (memProben.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger() <= 0) {
            memProben.Next();
            continue;
        }
        // Tanker batch and tour are created with the first assigned row, so a list without
        // suppliers leaves no empty tour behind. The tanker batch comes first because the tour
        // refers to its ID. Firebird generators are not reset by a rollback, so a failed attempt
        // leaves gaps in the IDs.
        if (tour == 0) {
            Statement tw(db_, Tr, QStringLiteral("insert into KV_TWAGEN(ID, BATCH_TW, JOB) values(gen_id(KV_TWAGEN,1), :BATCH_TW, :JOB) returning ID"));
            hvs_FIBTools::BindValue(tw.param(QStringLiteral("BATCH_TW")), memSetup.FieldByName(QStringLiteral("BATCH_TW"))->Value());
            tw.param(QStringLiteral("JOB")).setInteger(job_);
            tw.execute();
            const int twagen = tw.next() ? tw.field(0).asInteger() : 0;
            Statement t(db_, Tr, QStringLiteral("insert into KV_TOUR(ID, TWAGEN, TOUR, STATUS, FAHRER, FAHRZEUG, MOLKEREI, JOB) "
                                                "values(gen_id(KV_TOUR,1), :TWAGEN, :TOUR, 0, :FAHRER, :FAHRZEUG, :MOLKEREI, :JOB) returning ID"));
            t.param(QStringLiteral("TWAGEN")).setInteger(twagen);
            hvs_FIBTools::BindValue(t.param(QStringLiteral("TOUR")), memSetup.FieldByName(QStringLiteral("TOUR_NR"))->Value());
            hvs_FIBTools::BindValue(t.param(QStringLiteral("FAHRER")), memSetup.FieldByName(QStringLiteral("FAHRER"))->Value());
            hvs_FIBTools::BindValue(t.param(QStringLiteral("FAHRZEUG")), memSetup.FieldByName(QStringLiteral("FAHRZEUG"))->Value());
            hvs_FIBTools::BindValue(t.param(QStringLiteral("MOLKEREI")), memSetup.FieldByName(QStringLiteral("MOLKEREI"))->Value());
            t.param(QStringLiteral("JOB")).setInteger(job_);
            t.execute();
            tour = t.next() ? t.field(0).asInteger() : 0;
        }
        // The position counts written rows, not list rows: if rows 1, 3 and 4 have suppliers, they
        // become samples 1, 2 and 3 of the tour in the current sort order.
        CreateSample(tour, ++n);
        written_.append(memProben.GetBookmark());
        memProben.Next();
    }
    return tour;
}

// Takes supplier, amount and barcode from the current row of memProben and the sampling date from
// memSetup, so the cursor must stand on the row to be written and the tour must already exist.
void TfmTourNeu::CreateSample(int tour, int n)
{
    const int liefMolk = memProben.FieldByName(QStringLiteral("LIEF_MOLK"))->AsInteger();
    const QDate pdatum = memSetup.FieldByName(QStringLiteral("PDatum"))->AsDate();
    // The status depends on supplier and sampling date and stays 0 when the procedure returns no
    // row.
    int status = 0;
    {
        Statement s(db_, Tr, QStringLiteral("SELECT LIEF_MOLK, PDATUM, STATUS FROM KVP_I_LIEFERANT_STATUS(:LIEF_MOLK,:PDATUM)"));
        s.param(QStringLiteral("LIEF_MOLK")).setInteger(liefMolk);
        s.param(QStringLiteral("PDATUM")).setDate(pdatum);
        s.execute();
        if (s.next())
            status = s.field(2).asInteger();
    }
    const QVariant mmenge = memProben.FieldByName(QStringLiteral("MMENGE"))->Value();
    Statement p(db_, Tr, QStringLiteral("insert into KV_PROBE(ID, LIEF_MOLK, ORG_LNR, PDATUM, STATUS, P_BKZ, P_BGR, BARCODE, TOUR, "
                                        "PNR_TW, MMENGE, MMENGE_BKZ, MMENGE_BGR, JOB) values(gen_id(KV_PROBE,1), :LIEF_MOLK, "
                                        ":ORG_LNR, :PDATUM, :STATUS, 1, 1, :BARCODE, :TOUR, :PNR_TW, :MMENGE, :BKZ, :BGR, :JOB) "
                                        "returning ID"));
    p.param(QStringLiteral("LIEF_MOLK")).setInteger(liefMolk);
    hvs_FIBTools::BindValue(p.param(QStringLiteral("ORG_LNR")), memProben.FieldByName(QStringLiteral("LIEFERANT"))->Value());
    p.param(QStringLiteral("PDATUM")).setTimestamp(QDateTime(pdatum, QTime(0, 0)));
    p.param(QStringLiteral("STATUS")).setInteger(status);
    // The value stored comes from BARCODE_ID, not from the BARCODE column shown in the grid.
    hvs_FIBTools::BindValue(p.param(QStringLiteral("BARCODE")), memProben.FieldByName(QStringLiteral("BARCODE_ID"))->Value());
    p.param(QStringLiteral("TOUR")).setInteger(tour);
    p.param(QStringLiteral("PNR_TW")).setInteger(n);
    hvs_FIBTools::BindValue(p.param(QStringLiteral("MMENGE")), mmenge);
    // The two codes that go with the amount are set only together with it: an amount of 250 is
    // stored with 2 and 1, a missing amount leaves all three null.
    hvs_FIBTools::BindValue(p.param(QStringLiteral("BKZ")), mmenge.isValid() ? QVariant(2) : QVariant());
    hvs_FIBTools::BindValue(p.param(QStringLiteral("BGR")), mmenge.isValid() ? QVariant(1) : QVariant());
    p.param(QStringLiteral("JOB")).setInteger(job_);
    p.execute();
    const int probe = p.next() ? p.field(0).asInteger() : 0;
    // Joins the new sample to its row of the laboratory file. It needs the ID returned by the
    // insert and runs in the same transaction, so an error here also takes back the sample and its
    // tour.
    kvTools::ExecSQL(Tr, QStringLiteral("execute procedure KVP_PROBE_TO_MF_ANALYSE(:P, :BP, :JOB)"),
                     {{QStringLiteral("P"), probe},
                      {QStringLiteral("BP"), memProben.FieldByName(QStringLiteral("BATCHPROBE"))->Value()},
                      {QStringLiteral("JOB"), job_}});
}

void TfmTourNeu::LieferantAusw()
{
    if (!memProben.Active() || memProben.IsEmpty())
        return;
    // the supplier search of the tour's dairy
    const qintptr member = kvWindowMessages::Call(kvWindowMessages::TEntry::AuswLieferant, sbProben.Molkerei());
    if (member <= 0)
        return;
    if (!IsEditState(memProben.State()))
        memProben.Edit();
    // Setting the field starts its change handler, which fetches the supplier number. The row
    // stays in edit state and is posted when it is left or by the next CheckBrowseMode.
    memProben.FieldByName(QStringLiteral("LIEF_MOLK"))->SetAsInteger(int(member));
}

// Opens the master data for the supplier of the row, or for a new one if the row has none. In the
// second case the ini section carries the known values there and the new membership ID back.
void TfmTourNeu::LieferantAdd()
{
    if (!memProben.Active() || memProben.IsEmpty())
        return;
    // Brings pending editor input into the row first, so that the decision below and the number
    // handed over rest on what the user sees.
    if (IsEditState(memProben.State()))
        memProben.UpdateRecord();
    TField *lm = memProben.FieldByName(QStringLiteral("LIEF_MOLK"));
    ThvsIniFile &ini = Hvs_ini::IniFile();
    qintptr member = -1;
    if (lm->IsNull() || lm->AsInteger() <= 0) {
        // The section is emptied first, otherwise a "Lief_Molk" from an earlier call could be
        // taken for the answer to this one.
        ini.EraseSection(kNeuerLieferant);
        ini.WriteInteger(kNeuerLieferant, QStringLiteral("Molkerei"), sbProben.Molkerei());
        bool ok = false;
        const int nummer = memProben.FieldByName(QStringLiteral("LIEFERANT"))->AsString().toInt(&ok);
        // Text that is not a whole number is handed over as 0.
        ini.WriteInteger(kNeuerLieferant, QStringLiteral("LNummer"), ok ? nummer : 0);
    } else {
        member = lm->AsInteger();
    }
    kvui::SendMessage(kvui::MainForm(), kvWindowMessages::WM_ERF_STAMMDATEN, 1, member);
    // Only the call for a new supplier, marked by -1, reads an answer. A missing entry gives 0 and
    // leaves the row as it was; an existing supplier keeps its ID, so nothing needs to be set.
    if (member < 0) {
        const int neu = ini.ReadInteger(kNeuerLieferant, QStringLiteral("Lief_Molk"), 0);
        if (neu > 0) {
            if (!IsEditState(memProben.State()))
                memProben.Edit();
            lm->SetAsInteger(neu);
        }
    }
}

void TfmTourNeu::DoCloseQuery(bool &canClose)
{
    // the tours written are committed already; what is left open goes
    Tr.rollbackIfActive();
    // The dialog may go only when its transaction has really ended.
    canClose = !Tr.active();
}

namespace fm_TourNeu {

int Execute()
{
    if (!dmDB)
        return 0;
    int made = 0;
    hvs_tools::ShowModalAndFree<TfmTourNeu>(
        [](TfmTourNeu &) {},
        hvs_tools::AfterShow([&](TfmTourNeu &f, int) {
            // The result of the dialog is ignored on purpose of the count: tours already committed
            // are reported even if the user leaves with "Schließen". After tours 41 and 42 the
            // result is 42 in tour mode, otherwise the ID of the laboratory file.
            if (f.NeueTour() > 0)
                made = dmDB->TourModus ? f.NeueTour() : f.BatchLab();
        }),
        nullptr, dmDB->db, dmDB->GetAnmeldung(1), dmDB->Today);
    return made;
}

} // namespace fm_TourNeu
