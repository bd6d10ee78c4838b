/*
 * Drives a wizard that lets the user tick tours or laboratory files, takes them over in one run
 * and then prints the result lists. SetMode creates the TProbenUebernahme object that the later
 * steps work through, so it has to run before the dialog is used. Leaving the selection page locks
 * the ticked entries, entering the next page runs the takeover, and a successful run moves on to
 * the print page by itself. The widgets hold the user's choice, entries_ mirrors the rows of the
 * list, and busy_ keeps check marks set by code from being handled as clicks.
 */
#include "lab/rating/ui/fm_ProbenUebernahme.h"

#include "database/dm/dm_DB.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvException.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_boundary.h"
#include "printing/lists/dm_Liste.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds the three pages and wires them, but loads nothing: captions, columns and rows depend on
// the mode and come with SetMode. The handlers for the layout actions use work_ without testing
// it, which is a further reason to call SetMode before the dialog is shown.
TfmProbenUebern::TfmProbenUebern(kv::fb::Database &db, int job, QWidget *owner) : TfmLeer(owner), db_(db), job_(job)
{
    setObjectName(QStringLiteral("fmProbenUebern"));
    setWindowTitle(QStringLiteral("Proben übernehmen"));
    setProperty("helpKeyword", QStringLiteral("proben_uebernehmen"));
    wzProben = new ThvsWizard(this);
    wzProben->setObjectName(QStringLiteral("wzProben"));

    wpAuswahl = new ThvsWizardPage(wzProben);
    wpAuswahl->setObjectName(QStringLiteral("wpAuswahl"));
    lvAuswahl = new QTreeWidget(wpAuswahl);
    lvAuswahl->setObjectName(QStringLiteral("lvAuswahl"));
    lvAuswahl->setRootIsDecorated(false);
    cbAlle = new QCheckBox(wpAuswahl);
    cbAlle->setChecked(true);
    auto *l1 = new QVBoxLayout(wpAuswahl);
    l1->addWidget(lvAuswahl, 1);
    l1->addWidget(cbAlle);

    wpUebernahme = new ThvsWizardPage(wzProben);
    wpUebernahme->setObjectName(QStringLiteral("wpUebernahme"));
    wpUebernahme->SetEnableBack(false);
    lProben = new QLabel(wpUebernahme);
    pbAlle = new QProgressBar(wpUebernahme);
    mErgebnis = new QPlainTextEdit(wpUebernahme);
    mErgebnis->setReadOnly(true);
    auto *l2 = new QVBoxLayout(wpUebernahme);
    l2->addWidget(lProben);
    l2->addWidget(pbAlle);
    l2->addWidget(mErgebnis, 1);

    wpDruck = new ThvsWizardPage(wzProben);
    wpDruck->setObjectName(QStringLiteral("wpDruck"));
    wpDruck->SetEnableBack(false);
    // The print page stays hidden until TakeOver has finished, because its lists need the job and
    // the dairies of a run.
    wpDruck->SetRuntimeVisible(false);
    pVerarbJob = new QLabel(wpDruck);
    pVerarbJob->setFrameShape(QFrame::Panel);
    pVerarbJob->setFrameShadow(QFrame::Sunken);
    pVerarbJob->setAlignment(Qt::AlignCenter);
    cgDruck_auswahl = new QGroupBox(QStringLiteral(" Druck "), wpDruck);
    cbDruck_Uebernahme = new QCheckBox(cgDruck_auswahl);
    cbDruck_GewMW = new QCheckBox(QStringLiteral("Gewogene MW"), cgDruck_auswahl);
    acDruckvorlageUErg = new QAction(QStringLiteral("..."), this);
    acDruckvorlageUErg->setToolTip(QStringLiteral("Druckvorlage ändern"));
    acDruckvorlageUErg->setIconText(QStringLiteral("Vorlage"));
    acDruckvorlageUErg_GMW = new QAction(QStringLiteral("..."), this);
    acDruckvorlageUErg_GMW->setToolTip(QStringLiteral("Druckvorlage ändern"));
    acDruckvorlageUErg_GMW->setIconText(QStringLiteral("Vorlage"));
    btnDrVorlage_Proben = new QToolButton(cgDruck_auswahl);
    btnDrVorlage_Proben->setDefaultAction(acDruckvorlageUErg);
    btnDrVorlage_MW = new QToolButton(cgDruck_auswahl);
    btnDrVorlage_MW->setDefaultAction(acDruckvorlageUErg_GMW);
    for (QToolButton *b : {btnDrVorlage_Proben, btnDrVorlage_MW})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *g = new QGridLayout(cgDruck_auswahl);
    g->addWidget(cbDruck_Uebernahme, 0, 0);
    g->addWidget(btnDrVorlage_Proben, 0, 1);
    g->addWidget(cbDruck_GewMW, 1, 0);
    g->addWidget(btnDrVorlage_MW, 1, 1);
    cbPDF_Datei = new QCheckBox(QStringLiteral("Ausgabe als PDF-Datei"), wpDruck);
    acDruck = new QAction(QStringLiteral("Druck erstellen"), this);
    acPDF_Datei = new QAction(QStringLiteral("PDF-Datei erstellen"), this);
    btnDruck_erstellen = new QToolButton(wpDruck);
    btnDruck_erstellen->setObjectName(QStringLiteral("btnDruck_erstellen"));
    btnDruck_erstellen->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnDruck_erstellen->setMinimumWidth(140);
    auto *l3 = new QVBoxLayout(wpDruck);
    l3->addWidget(pVerarbJob);
    l3->addWidget(cgDruck_auswahl);
    l3->addWidget(cbPDF_Datei);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnDruck_erstellen);
    l3->addLayout(row);
    l3->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wzProben, 1);
    resize(560, 420);

    // the parts by name, as the tests find them ("..." twice)
    acDruckvorlageUErg->setObjectName(QStringLiteral("acDruckvorlageUErg"));
    acDruckvorlageUErg_GMW->setObjectName(QStringLiteral("acDruckvorlageUErg_GMW"));

    connect(cbAlle, &QCheckBox::toggled, this, [this](bool on) {
        if (busy_)
            return;
        // setCheckState emits itemChanged for a row whose state changes. Without the flag each of
        // these would enter lvAuswahlChange and look up partners, although all rows get the same
        // state here anyway.
        busy_ = true;
        for (int i = 0; i < lvAuswahl->topLevelItemCount(); ++i)
            lvAuswahl->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        busy_ = false;
    });
    connect(lvAuswahl, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) { lvAuswahlChange(item); });
    // This hook can refuse the page change through allow, whereas OnChangePage below only reacts
    // to the page that is now active. Locking therefore belongs here and the takeover there.
    wpAuswahl->OnChanging = [this](QObject *, bool &allow) { wpAuswahlChanging(allow); };
    wzProben->OnChangePage = [this](QObject *) { wzProbenChangePage(); };
    wzProben->OnLastAction = [](QObject *) {};
    connect(cbPDF_Datei, &QCheckBox::toggled, this, [this] { acDruck_einstellen(); });
    connect(cbDruck_Uebernahme, &QCheckBox::toggled, this, [this] { acDruckUpdate(); });
    connect(cbDruck_GewMW, &QCheckBox::toggled, this, [this] { acDruckUpdate(); });
    connect(acDruck, &QAction::triggered, this, kvui::Slot([this] { acDruckExecute(); }));
    connect(acPDF_Datei, &QAction::triggered, this, kvui::Slot([this] { acDruckExecute(); }));
    connect(acDruckvorlageUErg, &QAction::triggered, this, kvui::Slot([this] { PrintList(work_->ListId(false), true, false); }));
    connect(acDruckvorlageUErg_GMW, &QAction::triggered, this, kvui::Slot([this] { PrintList(work_->ListId(true), true, false); }));
}

TfmProbenUebern::~TfmProbenUebern() = default;

namespace {

// A column's alignment of the takeover (1 right, 2 centred, else left).
Qt::Alignment alignmentOf(int alignment)
{
    return alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
}

} // namespace

// Sets the dialog up for tours or laboratory files. The order matters: work_ comes first because
// the stored choice and the rows are read through it, and the headers are set before FillList adds
// rows with the same visible columns.
void TfmProbenUebern::SetMode(bool tourMode)
{
    work_ = std::make_unique<TProbenUebernahme>(db_, tourMode, job_);
    setWindowTitle(tourMode ? QStringLiteral("Tourenproben übernehmen") : QStringLiteral("Laborproben übernehmen"));
    cbAlle->setText(tourMode ? QStringLiteral("Alle Touren") : QStringLiteral("Alle Labordateien"));
    cbDruck_Uebernahme->setText(tourMode ? QStringLiteral("Tourenübernahme") : QStringLiteral("Laborprobenübernahme"));
    QStringList headers;
    const auto &cols = TProbenUebernahme::Columns(tourMode);
    for (const auto &c : cols)
        if (c.Width > 0)
            headers << QString::fromUtf8(c.Caption);
    lvAuswahl->setHeaderLabels(headers);
    // Counts visible columns only, since columns of width 0 or less get no header. With widths 0,
    // 80 and 60 the second definition becomes tree column 0 and the third column 1.
    int i = 0;
    for (const auto &c : cols)
        if (c.Width > 0) {
            // the heading stands where the column's values stand (a number at the right)
            lvAuswahl->headerItem()->setTextAlignment(i, alignmentOf(c.Alignment) | Qt::AlignVCenter);
            lvAuswahl->setColumnWidth(i++, c.Width + 20);
        }
    // the laboratory's stored choice of lists and output
    const auto [choice, pdf] = work_->LoadListChoice();
    // Kept so that DoCloseQuery can tell whether the user changed the choice and needs to write
    // only then.
    storedChoice_ = choice;
    storedPdf_ = pdf;
    SetDruckAuswahl(choice);
    cbPDF_Datei->setChecked(pdf == 1);
    // Called explicitly because setChecked emits toggled only on a change. The box starts
    // unticked, so a stored value of 0 would otherwise leave the print button without an action.
    acDruck_einstellen();
    FillList();
}

int TfmProbenUebern::DruckAuswahl() const
{
    // Packs the two boxes into bits: 1 for the takeover list, 2 for the second list, 3 for both
    // and 0 for none. SetDruckAuswahl is the inverse, and the same number is what gets stored.
    return (cbDruck_Uebernahme->isChecked() ? 1 : 0) | (cbDruck_GewMW->isChecked() ? 2 : 0);
}

void TfmProbenUebern::SetDruckAuswahl(int value)
{
    cbDruck_Uebernahme->setChecked(value & 1);
    cbDruck_GewMW->setChecked(value & 2);
}

void TfmProbenUebern::FillList()
{
    // Covers the whole refill, so that neither ticking cbAlle nor checking the new rows triggers
    // their handlers while list and entries_ are still out of step.
    busy_ = true;
    cbAlle->setChecked(true);
    lvAuswahl->clear();
    // Row i of the tree must stay entry i of this vector: wpAuswahlChanging and lvAuswahlChange
    // both go from one to the other by index. Sorting or filtering the tree alone would pick the
    // wrong entries.
    entries_ = work_->FillList();
    const auto &cols = TProbenUebernahme::Columns(work_->TourModus());
    for (const auto &e : entries_) {
        auto *item = new QTreeWidgetItem(lvAuswahl);
        int c = 0;
        // k walks the column definitions and c the visible cells, the same mapping as for the
        // headers. The second bound guards against an entry that brings fewer values than there
        // are definitions.
        for (int k = 0; k < int(cols.size()) && k < e.Columns.size(); ++k) {
            if (cols[k].Width <= 0)
                continue;
            item->setText(c, e.Columns[k]);
            item->setTextAlignment(c, alignmentOf(cols[k].Alignment));
            ++c;
        }
        item->setCheckState(0, Qt::Checked);
    }
    // With no entries there is nothing to take over, so the following page is hidden as well.
    wpUebernahme->SetRuntimeVisible(!entries_.empty());
    wpDruck->SetRuntimeVisible(false);
    // a takeover ends on its print page
    wpDruck->SetFollowsRun(!entries_.empty());
    wzProben->UpdateButtons();
    busy_ = false;
}

// Passes a row's check mark on to its partner rows, so that laboratory files belonging together
// are chosen or left out together. Tours have no such coupling. busy_ stops the partners' own
// change signals from coming back in here.
void TfmProbenUebern::lvAuswahlChange(QTreeWidgetItem *item)
{
    if (busy_ || work_->TourModus())
        return;
    busy_ = true;
    const int index = lvAuswahl->indexOfTopLevelItem(item);
    for (int j : TProbenUebernahme::Partners(entries_, index))
        lvAuswahl->topLevelItem(j)->setCheckState(0, item->checkState(0));
    busy_ = false;
}

// Collects the ticked entries and locks them before the wizard may move on. Any exception inside
// the guarded block makes allow false, so an empty selection and a failed lock both keep the user
// on this page.
void TfmProbenUebern::wpAuswahlChanging(bool &allow)
{
    std::vector<TProbenUebernahme::TEntry> chosen;
    for (int i = 0; i < lvAuswahl->topLevelItemCount(); ++i)
        if (lvAuswahl->topLevelItem(i)->checkState(0) == Qt::Checked)
            chosen.push_back(entries_[size_t(i)]);
    // a row locked elsewhere shows its message; the page stays
    allow = kvui::Guarded([&] {
        hvs_dbtools::RunWithWaitForm([&] { work_->LockChosen(chosen); });
        if (chosen.empty())
            RaiseInputError(work_->TourModus() ? QStringLiteral("Es wurde keine Tour ausgewählt.")
                                               : QStringLiteral("Es wurde keine Labordatei ausgewählt."));
    });
}

// Starts the takeover as soon as its page becomes active. TakeOver switches to the print page
// itself; should that call this handler again, the page test ends it at once, so the run is not
// repeated.
void TfmProbenUebern::wzProbenChangePage()
{
    if (wzProben->ActivePage() != wpUebernahme)
        return;
    if (!kvui::Guarded([this] { TakeOver(); }))
        // everything of this run was rolled back and its locks released
        mErgebnis->setPlainText(QStringLiteral("Die Übernahme wurde abgebrochen."));
    // Set after success and failure alike, as in both cases the run is over and the button only
    // closes the dialog.
    wzProben->BtnCancel()->SetCaption(QStringLiteral("&Ende"));
    wzProben->UpdateButtons();
}

// Runs the takeover, writes its summary and opens the print page. A failure leaves by exception to
// the guard in wzProbenChangePage, so the code after the run is reached only on success and the
// result is true whenever it returns.
bool TfmProbenUebern::TakeOver()
{
    const int abgemeldet = work_->TakeOver([this](const QString &text, int pos, int total) {
        lProben->setText(text);
        pbAlle->setMaximum(total);
        pbAlle->setValue(pos);
        // Paints the label at once. The run blocks the event loop, so a normally scheduled update
        // would not show until it had ended.
        lProben->repaint();
    });
    pbAlle->setValue(pbAlle->maximum());
    QStringList lines;
    lines << QStringLiteral("Verarbeitungsjob %1").arg(work_->VerarbJob());
    // Failed months are counted among the ratings and are taken off here: 40 ratings with 3 errors
    // read as 37 rated.
    lines << QStringLiteral("%1 Lieferantenmonate bewertet").arg(int(work_->Bewertungen().size()) - work_->BewertungsFehler().size());
    for (const auto &m : work_->Molkereien())
        lines << QStringLiteral("Molkerei %1").arg(m.first);
    if (!work_->BewertungsFehler().isEmpty())
        lines << QStringLiteral("Nicht bewertet:") << work_->BewertungsFehler();
    mErgebnis->setPlainText(lines.join(QLatin1Char('\n')));
    if (abgemeldet > 0)
        HVS_Str::ShowInfo(QStringLiteral("ACHTUNG!! Es wurde(n) %1 Probe(n) mit Status 'Lieferant abgemeldet' übernommen!").arg(abgemeldet));
    if (!work_->BewertungsFehler().isEmpty())
        HVS_Str::ShowInfo(QStringLiteral("Diese Lieferantenmonate wurden nicht bewertet:\n%1").arg(work_->BewertungsFehler().join(QLatin1Char('\n'))));
    pVerarbJob->setText(QStringLiteral("%1 - %2 -").arg(QStringLiteral("Verarbeitungsjob")).arg(work_->VerarbJob()));
    // The page has to be visible before it can be made the active one.
    wpDruck->SetRuntimeVisible(true);
    wzProben->SetActivePage(wpDruck);
    acDruckUpdate();
    return true;
}

// Gives the one print button either the print or the PDF action. Both actions run acDruckExecute,
// which reads the PDF box again through PrintChosen, so the swap affects only caption and enabled
// state.
void TfmProbenUebern::acDruck_einstellen()
{
    QAction *a = cbPDF_Datei->isChecked() ? acPDF_Datei : acDruck;
    if (btnDruck_erstellen->defaultAction() != a) {
        // one action at a time: a second one would turn the button into a menu
        if (QAction *old = btnDruck_erstellen->defaultAction())
            btnDruck_erstellen->removeAction(old);
        btnDruck_erstellen->setDefaultAction(a);
    }
    acDruckUpdate();
}

void TfmProbenUebern::acDruckUpdate()
{
    // work_ is tested because the boxes' signals can arrive before SetMode has created it.
    const bool dairies = work_ && !work_->Molkereien().empty();
    acDruck->setEnabled(dairies && DruckAuswahl() > 0);
    acPDF_Datei->setEnabled(dairies && DruckAuswahl() > 0);
    // the layouts open with a dairy of the run
    acDruckvorlageUErg->setEnabled(dairies);
    acDruckvorlageUErg_GMW->setEnabled(dairies);
}

// Prints one list for each call that work_ supplies, or opens its layout when design is set.
// Without failed the first exception ends the loop and reaches the caller; with it, the error is
// noted under the call's Nummer and the next one follows.
void TfmProbenUebern::PrintList(int listId, bool design, bool pdf, QStringList *failed)
{
    for (const TProbenUebernahme::TPrintCall &call : work_->PrintCalls(listId, design)) {
        TPrParameter p;
        p.Liste = listId;
        p.DruckJob = work_->VerarbJob();
        p.AllowDesign = design;
        // Design wins over PDF: 4 is used only for a real PDF output, and design with pdf set
        // still gives 2.
        p.Ausgabe = !design && pdf ? 4 : 2;
        p.Adresse = call.Adresse;
        p.David.Name = call.Name;
        if (!failed) {
            dm_Liste::CallPrintRoutine(dm_Liste::TPrintRoutine::PrintUErgebnis, p);
            continue;
        }
        try {
            dm_Liste::CallPrintRoutine(dm_Liste::TPrintRoutine::PrintUErgebnis, p);
        } catch (const kv::EAbort &) {
            // An abort is not a failure of one dairy. It ends the whole printing instead of being
            // added to the list; what was already printed stays printed.
            throw;
        } catch (const std::exception &e) {
            *failed << QStringLiteral("%1: %2").arg(call.Nummer, QString::fromUtf8(e.what()));
        }
    }
}

// Prints the ticked lists and returns the failures of both together. An empty result means that
// nothing failed.
QStringList TfmProbenUebern::PrintChosen()
{
    QStringList failed;
    const bool pdf = cbPDF_Datei->isChecked();
    if (DruckAuswahl() & 1) {
        const int before = int(failed.size());
        PrintList(work_->ListId(false), false, pdf, &failed);
        // a print job only for a takeover list that went out
        if (!listsPrinted_ && failed.size() - before < int(work_->Molkereien().size())) {
            // With 5 dairies, 4 failures still record the job and 5 do not. The flag is set only
            // after recording succeeded, and then prevents a second record when the user prints
            // again. DoCloseQuery also relies on it.
            work_->RecordPrintJob();
            listsPrinted_ = true;
        }
    }
    if (DruckAuswahl() & 2)
        PrintList(work_->ListId(true), false, pdf, &failed);
    return failed;
}

// Prints under the wait form and reports only after it has ended. Failures are listed by dairy;
// the lists of the others were still produced.
void TfmProbenUebern::acDruckExecute()
{
    QStringList failed;
    hvs_dbtools::RunWithWaitForm([&] { failed = PrintChosen(); });
    if (!failed.isEmpty())
        HVS_Str::ShowError(QStringLiteral("Listen vom Verarbeitungsjob %1 wurden für diese Molkereien nicht erstellt:\n%2")
                               .arg(work_->VerarbJob())
                               .arg(failed.join(QLatin1Char('\n'))));
    else
        HVS_Str::ShowInfo(QStringLiteral("Listen vom Verarbeitungsjob %1 wurden erstellt.").arg(work_->VerarbJob()));
}

// Asks before closing only if the print page is active and the takeover list is ticked but not yet
// printed; the second list alone raises no question. Answering no keeps the dialog open and stores
// nothing.
void TfmProbenUebern::DoCloseQuery(bool &canClose)
{
    if (!work_)
        return;
    if (wzProben->ActivePage() == wpDruck && (DruckAuswahl() & 1) && !listsPrinted_ &&
        !HVS_Str::YesNoQuestion(work_->TourModus()
                                    ? QStringLiteral("Tourenliste wurde nicht erstellt. Übernahmen wirklich beenden?")
                                    : QStringLiteral("Liste Laborprobenübernahme wurde nicht erstellt. Übernahmen wirklich beenden?"),
                                true)) {
        canClose = false;
        return;
    }
    const int pdf = cbPDF_Datei->isChecked() ? 1 : 0;
    // Writes the list choice only if it differs from what was loaded. The remembered values follow
    // after a successful write, and an error here is reported without stopping the close, since
    // canClose is left alone.
    if (DruckAuswahl() != storedChoice_ || pdf != storedPdf_)
        kvui::Guarded([&] {
            work_->StoreListChoice(DruckAuswahl(), pdf);
            storedChoice_ = DruckAuswahl();
            storedPdf_ = pdf;
        });
}

namespace fm_ProbenUebernahme {

// SetMode runs on the new form before it is shown, and the values after the lambda go to the
// constructor: database, job and no owner.
void Execute(bool tourMode)
{
    hvs_tools::ShowModalAndFree<TfmProbenUebern>([&](TfmProbenUebern &f) { f.SetMode(tourMode); }, dmDB->db,
                                                 dmDB->GetAnmeldung(1), nullptr);
}

} // namespace fm_ProbenUebernahme
