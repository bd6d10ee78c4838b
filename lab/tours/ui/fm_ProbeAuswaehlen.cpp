/*
 * Lets the user pick the counterpart of a given sample: in lab mode a sample of a lab file,
 * otherwise a sample of a tour. A wizard asks for the lab file or tour on its first page and lists
 * the samples on the second. The record in memSetup holds the chosen keys with the details shown
 * for them, and SetListId turns a key into the list in qProben. Init has to run once after
 * construction, since it sets the mode, the pages and the columns. Choose stores the pairing in
 * transaction_ and closes the window with OK.
 */
#include "lab/tours/ui/fm_ProbeAuswaehlen.h"

#include "database/dm/dm_DB.h"
#include "database/dm/ui/dm_DB_ui.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvTools.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "lab/samples/kvTourText.h"
#include "lab/tours/kvProbenZuordnen.h"
#include "platform/core/kv_datetime.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using kv::fb::Statement;
using kvui::TkvEditorKind;

// TOUR and BATCHLAB are the keys the wizard works with; they have no editor, but their captions
// appear in the message about a missing choice. BPDATUM is hidden too and supplies the end of the
// range shown under VPDATUM.
const kvui::TkvFieldTable TfmprobeAuswaehlen::Fields = {
    {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "BATCH_TW", .Caption = "Batch-Tankwagen", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "TOUR", .Caption = "Auswahl Tour", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "TOUR_NR", .Caption = "Tour", .DataType = ftInteger, .ReadOnly = true},
    {.FieldName = "VPDATUM", .Caption = "P-Datum", .DataType = ftDate, .DisplayFormat = "dd.mm.yy", .ReadOnly = true},
    {.FieldName = "BPDATUM", .DataType = ftDateTime, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "BATCHLAB", .Caption = "Auswahl Labordatei", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "BATCH_LABOR", .Caption = "Labordatei", .DataType = ftString, .Size = 30, .ReadOnly = true},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .DataType = ftDate, .DisplayFormat = "dd.mm.yy", .ReadOnly = true},
};

// Columns of both modes in one table; Init picks those of the current mode and keeps the order
// given here.
const kvui::TkvFieldTable TfmprobeAuswaehlen::ProbenFields = {
    {.FieldName = "PNR_LAB", .Caption = "PNr-Lab.", .Width = 70},
    {.FieldName = "PNR_TW", .Caption = "PNr-TW", .Width = 60},
    {.FieldName = "MOLKEREI_ID", .Caption = "Molkerei", .Width = 160},
    {.FieldName = "LIEF_MOLK", .Caption = "Lieferant", .Width = 180},
    {.FieldName = "PDATUM", .Caption = "P-Datum", .Width = 70, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "PZEIT", .Caption = "P-Zeit", .Width = 55, .DisplayFormat = "hh:nn"},
    {.FieldName = "UDATUM", .Caption = "U-Datum", .Width = 70, .DisplayFormat = "dd.mm.yy"},
    {.FieldName = "AART", .Caption = "Analyseart", .Width = 200},
    {.FieldName = "MMENGE", .Caption = "M-Menge", .Width = 80, .DisplayFormat = "#,##0.0"},
    // only samples without barcode are offered: neither mode shows it
    {.FieldName = "BARCODE", .Caption = "Barcode", .Editor = TkvEditorKind::None, .Width = 80, .InGrid = false},
};

// Builds both first pages, as the mode is not known before Init. A given transaction is used for
// reading and for the pairing alike; without one the window works in its own Tr.
TfmprobeAuswaehlen::TfmprobeAuswaehlen(QWidget *owner, kv::fb::Database &db, int job, kv::fb::Transaction *transaction)
    : TfmLeer(owner), Tr(db, this, QStringLiteral("Tr")), db_(db), job_(job)
{
    setObjectName(QStringLiteral("fmprobeAuswaehlen"));
    // the pairing belongs to the caller's unit of work when it gives one
    transaction_ = transaction ? transaction : &Tr;
    kvui::CreateFields(Fields, memSetup);
    // For display the field shows the range from VPDATUM to BPDATUM, otherwise just its own date.
    memSetup.FieldByName(QStringLiteral("VPDATUM"))->OnGetText = [this](TField &f, QString &text, bool display) {
        text = display ? kvTourText::PDatumText(f.Value(), memSetup.FieldByName(QStringLiteral("BPDATUM"))->Value()) : f.AsString();
    };
    dsSetup.SetDataSet(&memSetup);
    sbSetup.SetDatabase(&db_, transaction_);
    sbSetup.SetDataSet(&memSetup);
    AddAdresse(sbSetup, QStringLiteral("MOLKEREI"), TKVAdresse::adMolkerei);
    sbSetup.AssignFields(&memSetup);

    qProben.SetDatabase(&db_);
    qProben.SetTransaction(transaction_);
    qProben.SetSQL(QStringLiteral("select * from KVP_I_BATCH(:ID, null) order by LFDNR"));
    // The statement is made anew at each opening from laborMode_ and listId_, so both must be set
    // before Open, and a change takes effect only after Close and Open.
    qProben.BeforeOpen = [this](TDataSet &) { qProben.SetSQL(kvProbenZuordnen::ChooserListSQL(laborMode_, listId_)); };
    // The opened query has new fields, so formats, address texts and the text handler are attached
    // here again.
    qProben.AfterOpen = [this](TDataSet &) {
        kvui::ApplyToFields(ProbenFields, qProben);
        sbProben.AssignFields(&qProben);
        if (TField *f = qProben.FindField(QStringLiteral("AART")))
            f->OnGetText = [](TField &s, QString &text, bool) { text = s.IsNull() ? QString() : kvConstPWert::MaskText(s.AsLargeInt()); };
    };
    dsProben.SetDataSet(&qProben);
    sbProben.SetDatabase(&db_, transaction_);
    sbProben.SetDataSet(&qProben);
    AddAdresse(sbProben, QStringLiteral("LIEF_MOLK"), TKVAdresse::adLieferant);
    AddAdresse(sbProben, QStringLiteral("MOLKEREI_ID"), TKVAdresse::adMolkerei);

    wzAuswahl = new ThvsWizard(this);
    wzAuswahl->setObjectName(QStringLiteral("wzAuswahl"));
    wzAuswahl->BtnNext()->SetLast_Caption(QStringLiteral("&Auswählen"));
    wzAuswahl->BtnNext()->SetLast_TAction(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(wzAuswahl);
    // Makes a setup page with read-only rows, which showSetup fills through Edits, and hands its
    // button back through the reference. The button is named after the page: "wpTour" gives
    // "btnTour". Each field passed in must exist in Fields, as its definition is used without a
    // check.
    const auto page = [this](const char *name, const QStringList &fields, QPushButton *&button, const QString &caption) {
        auto *p = new ThvsWizardPage(wzAuswahl);
        p->setObjectName(QString::fromLatin1(name));
        auto *form = new QFormLayout;
        for (const QString &f : fields)
            dm_DB_ui::AddShownRow(form, p, f, kvui::FindFieldDef(Fields, f)->Caption, Edits);
        button = new QPushButton(caption, p);
        button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(name).mid(2));
        form->addRow(QString(), button);
        auto *v = new QVBoxLayout(p);
        v->addLayout(form);
        v->addStretch();
        return p;
    };
    wpBatchLab = page("wpBatchLab", {QStringLiteral("BATCH_LABOR"), QStringLiteral("UDATUM")}, btnAuswBatchLab,
                      QStringLiteral("Auswahl Labordatei"));
    wpTour = page("wpTour", {QStringLiteral("VPDATUM"), QStringLiteral("TOUR_NR"), QStringLiteral("MOLKEREI"), QStringLiteral("BATCH_TW")},
                  btnAuswTour, QStringLiteral("Auswahl Tour"));
    wpProben = new ThvsWizardPage(wzAuswahl);
    wpProben->setObjectName(QStringLiteral("wpProben"));
    grProben = new kvui::TkvGrid(wpProben);
    grProben->setObjectName(QStringLiteral("grProben"));
    grProben->SetReadOnly(true);
    grProben->EnterAsTab = false;
    grProben->SetDataSource(&dsProben);
    auto *pv = new QVBoxLayout(wpProben);
    pv->addWidget(grProben);

    connect(btnAuswBatchLab, &QPushButton::clicked, this, kvui::Slot([this] { AuswBatchLab(); }));
    connect(btnAuswTour, &QPushButton::clicked, this, kvui::Slot([this] { AuswTour(); }));
    // Guards the way from the first page to the list. An exception makes Guarded return false,
    // which keeps the wizard on the page; in tour mode without a tour the message names 'Auswahl
    // Tour'.
    const auto leaveSetup = [this](QObject *, bool &allow) {
        allow = kvui::Guarded([this] {
            if (IsEditState(memSetup.State()))
                memSetup.Post();
            const char *key = laborMode_ ? "BATCHLAB" : "TOUR";
            const TField *f = memSetup.FieldByName(QString::fromLatin1(key));
            if (f->IsNull() || f->AsInteger() <= 0)
                RaiseInputError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(kvui::FindFieldDef(Fields, QString::fromLatin1(key))->Caption));
            // Opens the list while the page change is still pending, so a failing query also keeps
            // the user on the first page.
            SetListId(f->AsInteger());
        });
    };
    wpBatchLab->OnChanging = leaveSetup;
    wpTour->OnChanging = leaveSetup;
    // The last button and a double click in the list take the same way. Choose does nothing on a
    // row without a sample, so the window then stays open.
    wzAuswahl->OnLastAction = [this](QObject *) { Choose(); };
    connect(grProben->View(), &QAbstractItemView::doubleClicked, this, kvui::Slot([this](const QModelIndex &) { Choose(); }));
    resize(640, 480);
    memSetup.Open();
    // memSetup works with this single record; SetTour and SetBatchLab post it and put it back into
    // edit state when needed.
    memSetup.Append();
}

// Detaches the sources and closes the data sets before the transaction ends. A transaction given
// by the caller is left running, for the caller to commit or roll back.
TfmprobeAuswaehlen::~TfmprobeAuswaehlen()
{
    dsProben.SetDataSet(nullptr);
    dsSetup.SetDataSet(nullptr);
    qProben.Close();
    memSetup.Close();
    // the window's own transaction holds nothing worth keeping after a cancel
    if (transaction_ == &Tr)
        Tr.rollbackIfActive();
}

// Prepares the window for one sample: sets mode and columns, looks up the tour and lab file the
// sample already has, and can go straight to the list. sampleId is of the kind opposite to the one
// picked, so in lab mode it is the tour sample.
void TfmprobeAuswaehlen::Init(int sampleId, int preselectId, bool laborMode)
{
    sampleId_ = sampleId;
    laborMode_ = laborMode;
    wpBatchLab->SetRuntimeVisible(laborMode);
    wpTour->SetRuntimeVisible(!laborMode);
    // the mode's first page now, so that a preselection can move on from it
    wzAuswahl->Loaded();
    setWindowTitle(laborMode ? QStringLiteral("Laborprobe auswählen") : QStringLiteral("Tourenprobe auswählen"));
    static const QStringList labCols = {"PNR_LAB", "UDATUM", "AART"};
    static const QStringList tourCols = {"PNR_TW", "MOLKEREI_ID", "LIEF_MOLK", "PDATUM", "PZEIT", "MMENGE"};
    QList<kvui::TkvColumn> cols;
    for (const kvui::TkvColumn &c : kvui::GridColumns(ProbenFields))
        if ((laborMode ? labCols : tourCols).contains(c.FieldName))
            cols << c;
    grProben->SetColumns(cols);
    // The caller's transaction may already be active and must not be started twice.
    if (!transaction_->active())
        transaction_->start();
    int tour = 0, batchLab = 0;
    {
        Statement q(db_, *transaction_, QStringLiteral("select TOUR_ID as TOUR, BATCHLAB from KVP_I_PROBE(:P, :BP, 0)"));
        // The procedure takes either kind of sample, so the parameter of the other kind is set to
        // null.
        if (laborMode) {
            q.param(QStringLiteral("P")).setInteger(sampleId);
            q.param(QStringLiteral("BP")).setNull();
        } else {
            q.param(QStringLiteral("P")).setNull();
            q.param(QStringLiteral("BP")).setInteger(sampleId);
        }
        q.execute();
        if (q.next()) {
            tour = q.field(0).asInteger();
            batchLab = q.field(1).asInteger();
        }
    }
    // Both keys are filled in either mode, since the hidden page's data is used too: AuswBatchLab
    // starts from the tour's BPDATUM and AuswTour from the lab file's UDATUM.
    SetTour(tour);
    SetBatchLab(batchLab);
    // A preselection fills the first page only when the sample brought no lab file or tour of its
    // own. Then its list is opened and the wizard moves to the second page.
    if (preselectId > 0) {
        if (laborMode && batchLab <= 0)
            SetBatchLab(preselectId);
        else if (!laborMode && tour <= 0)
            SetTour(preselectId);
        SetListId(preselectId);
        wzAuswahl->SetActivePage(wpProben);
    }
    showSetup();
}

// Writes the key, looks up its details and posts, in this order, because fillBatchLab reads the
// key from the record and needs it in edit state. An ID of 0 or less clears the key and with it
// the details.
void TfmprobeAuswaehlen::SetBatchLab(int id)
{
    if (!IsEditState(memSetup.State()))
        memSetup.Edit();
    TField *f = memSetup.FieldByName(QStringLiteral("BATCHLAB"));
    if (id > 0)
        f->SetAsInteger(id);
    else
        f->Clear();
    fillBatchLab();
    memSetup.Post();
    showSetup();
}

// Works like SetBatchLab, for the tour and its fields.
void TfmprobeAuswaehlen::SetTour(int id)
{
    if (!IsEditState(memSetup.State()))
        memSetup.Edit();
    TField *f = memSetup.FieldByName(QStringLiteral("TOUR"));
    if (id > 0)
        f->SetAsInteger(id);
    else
        f->Clear();
    fillTour();
    memSetup.Post();
    showSetup();
}

void TfmprobeAuswaehlen::fillBatchLab()
{
    const int id = memSetup.FieldByName(QStringLiteral("BATCHLAB"))->AsInteger();
    // These stay invalid without a key or when no row is found, and writing them below empties the
    // fields, so no details of an earlier lab file remain.
    QVariant name, udatum;
    if (id >= 1) {
        Statement q(db_, *transaction_, QStringLiteral("select BATCH_LABOR, UDATUM from KV_BATCHLAB where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(id);
        q.execute();
        if (q.next()) {
            name = q.field(0).value();
            udatum = q.field(1).value();
        }
    }
    memSetup.FieldByName(QStringLiteral("BATCH_LABOR"))->SetValue(name);
    memSetup.FieldByName(QStringLiteral("UDATUM"))->SetValue(udatum);
}

// Reads the tour with its tanker first and the date range of its samples second. The left joins
// keep a tour that has no tanker or no samples.
void TfmprobeAuswaehlen::fillTour()
{
    const int id = memSetup.FieldByName(QStringLiteral("TOUR"))->AsInteger();
    QVariant molkerei, nr, batchTw, von, bis;
    if (id >= 1) {
        Statement q(db_, *transaction_, QStringLiteral("select A.MOLKEREI, A.TOUR as TOUR_NR, B.BATCH_TW from KV_TOUR A "
                                                      "left join KV_TWAGEN B on A.TWAGEN=B.ID where A.ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(id);
        q.execute();
        if (q.next()) {
            molkerei = q.field(0).value();
            nr = q.field(1).value();
            batchTw = q.field(2).value();
        }
        // The cast drops the time of day: samples from the 3rd at 22:00 to the 4th at 05:00 give
        // VPDATUM the 3rd and BPDATUM the 4th. A tour without samples yields one row with null
        // dates.
        Statement d(db_, *transaction_, QStringLiteral("select min(cast(B.PDATUM as DATE)) as VPDATUM, max(cast(B.PDATUM as DATE)) as BPDATUM "
                                                      "from KV_TOUR A left join KV_PROBE B on A.ID=B.TOUR where A.ID=:ID"));
        d.param(QStringLiteral("ID")).setInteger(id);
        d.execute();
        if (d.next()) {
            von = d.field(0).value();
            bis = d.field(1).value();
        }
    }
    memSetup.FieldByName(QStringLiteral("MOLKEREI"))->SetValue(molkerei);
    memSetup.FieldByName(QStringLiteral("TOUR_NR"))->SetValue(nr);
    memSetup.FieldByName(QStringLiteral("BATCH_TW"))->SetValue(batchTw);
    memSetup.FieldByName(QStringLiteral("VPDATUM"))->SetValue(von);
    memSetup.FieldByName(QStringLiteral("BPDATUM"))->SetValue(bis);
}

void TfmprobeAuswaehlen::showSetup()
{
    // Uses the display text, so the date appears as a range and the dairy as its address text
    // instead of the stored values.
    for (auto it = Edits.begin(); it != Edits.end(); ++it)
        it.value()->setText(memSetup.FieldByName(it.key())->DisplayText());
}

void TfmprobeAuswaehlen::AuswBatchLab()
{
    const TField *d = memSetup.FieldByName(QStringLiteral("BPDATUM"));
    // The date travels as a whole day number, with 0 when the tour gives none.
    const qintptr day = d->IsNull() ? 0 : qintptr(kv::TDateTime::fromDate(d->AsDate()).value());
    // A result of 0 or less leaves the present choice unchanged.
    if (const qintptr id = kvWindowMessages::Call(kvWindowMessages::TEntry::AuswLabBatch, 4, day); id > 0)
        SetBatchLab(int(id));
}

void TfmprobeAuswaehlen::AuswTour()
{
    // The mirror of AuswBatchLab: the lab file's date is the starting day for the choice of a
    // tour.
    const TField *d = memSetup.FieldByName(QStringLiteral("UDATUM"));
    const qintptr day = d->IsNull() ? 0 : qintptr(kv::TDateTime::fromDate(d->AsDate()).value());
    if (const qintptr id = kvWindowMessages::Call(kvWindowMessages::TEntry::AuswTour, 4, day); id > 0)
        SetTour(int(id));
}

void TfmprobeAuswaehlen::SetListId(int id)
{
    // Going back and forward in the wizard with the same key keeps the open list and its current
    // row. The check for Active lets the first call through and repeats an opening that failed.
    if (id == listId_ && qProben.Active())
        return;
    listId_ = id;
    qProben.Close();
    qProben.Open();
}

// A listed row may lack the ID of a sample, so this is tested before Choose. The field depends on
// the mode: BATCHPROBE for lab samples, PROBE for tour samples.
bool TfmprobeAuswaehlen::rowHasSample() const
{
    if (!qProben.Active() || qProben.IsEmpty())
        return false;
    const TField *f = qProben.FindField(laborMode_ ? QStringLiteral("BATCHPROBE") : QStringLiteral("PROBE"));
    return f && !f->IsNull() && f->AsInteger() > 0;
}

bool TfmprobeAuswaehlen::Choose()
{
    if (!rowHasSample())
        return false;
    const int chosen = qProben.FieldByName(laborMode_ ? QStringLiteral("BATCHPROBE") : QStringLiteral("PROBE"))->AsInteger();
    // A failure while pairing is caught here: the window stays open, chosenId_ keeps its value and
    // another row can be tried.
    const bool ok = kvui::Guarded([&] { kvProbenZuordnen::Choose(db_, *transaction_, sampleId_, chosen, laborMode_, job_); });
    if (!ok)
        return false;
    chosenId_ = chosen;
    SetModalResult(mrOk);
    return true;
}

namespace fm_ProbeAuswaehlen {

// Returns the ID of the chosen sample, or 0 after a cancel or when there is neither dmDB nor a
// transaction. With a transaction its own database is used, so the lists and the pairing run on
// the caller's connection.
int Execute(int sampleId, int preselectId, bool laborMode, kv::fb::Transaction *transaction)
{
    if (!dmDB && !transaction)
        return 0;
    kv::fb::Database &db = transaction ? transaction->database() : dmDB->db;
    int chosen = 0;
    hvs_tools::ShowModalAndFree<TfmprobeAuswaehlen>(
        [&](TfmprobeAuswaehlen &f) { f.Init(sampleId, preselectId, laborMode); },
        hvs_tools::AfterShow([&](TfmprobeAuswaehlen &f, int result) { chosen = result == mrOk ? f.ChosenId() : 0; }), nullptr, db,
        dmDB ? dmDB->GetAnmeldung(1) : 0, transaction);
    return chosen;
}

} // namespace fm_ProbeAuswaehlen
