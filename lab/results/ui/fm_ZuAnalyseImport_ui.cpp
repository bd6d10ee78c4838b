/*
 * Leads through an import of analysis files: folder and kinds, the files found, the import, the
 * lines not taken over, and the printing of protocols. wpAuswahlChanging turns the choice into a
 * file list, RunImport wraps ImportFiles and picks the page to show next, and PrintSelected calls
 * PrintList for the kinds that are ticked and enabled. imported_ decides what closing means: until
 * an import has run through, DoOk and DoCancel both give the work up; afterwards both keep it. The
 * window class is a thin shell that places the wizard, starts it through Init and reports its
 * page.
 */
#include "lab/results/ui/fm_ZuAnalyseImport_ui.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "foundation/ui/kvFrame.h"
#include "platform/core/kv_error.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"
#include "printing/modules/dm_PR_Molkerei.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace im = fm_ZuAnalyseImport;

const kvui::TkvFieldTable TfrZuAnalyseImport::AuswahlFields = {
    {.FieldName = "VERZEICHNIS", .Caption = "Verzeichnis", .DataType = ftString, .Size = 250},
    {.FieldName = "HARNSTOFF", .Caption = "Harnstoff (Autoanalyzer)", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "CLOSTRIDIEN", .Caption = "Clostridien", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
};

// Order matters in here: the controls of the print page exist only after buildPrintPage, and the
// lines at the end that set cbPDF_Datei and call UpdatePrintActions need them.
TfrZuAnalyseImport::TfrZuAnalyseImport(kv::fb::Database &db, int job, bool autoAnalyzer, QWidget *owner)
    : TkvDatenWizard(db, job, QString(), QString(), owner), autoAnalyzer_(autoAnalyzer)
{
    setObjectName(QStringLiteral("frZuAnalyseImport"));
    wpAuswahl = new ThvsWizardPage;
    wpAuswahl->setObjectName(QStringLiteral("wpAuswahl"));
    kvui::CreateFields(AuswahlFields, memAuswahl);
    memAuswahl.Open();
    memAuswahl.Append();
    AuswahlRows = kvui::BuildEditorRows(AuswahlFields, &dsAuswahl, wpAuswahl);
    // the folder is chosen with the folder chooser beside its edit, as in the other imports
    if (QHBoxLayout *h = AuswahlRows.Beside(QStringLiteral("VERZEICHNIS"))) {
        h->setSpacing(2);
        h->setStretch(0, 1);
        btnVerzeichnis = new QToolButton(h->parentWidget());
        btnVerzeichnis->setObjectName(QStringLiteral("btnVerzeichnis"));
        btnVerzeichnis->setText(QStringLiteral("..."));
        btnVerzeichnis->setToolTip(QStringLiteral("Verzeichnis wählen"));
        h->addWidget(btnVerzeichnis);
        connect(btnVerzeichnis, &QToolButton::clicked, this, kvui::Slot([this] {
                    // A folder that does not exist falls back to the home directory as the
                    // starting point.
                    const QString start = QDir(Folder()).exists() ? Folder() : QDir::homePath();
                    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Verzeichnis wählen"), start);
                    // An empty answer means the chooser was cancelled; the field keeps its folder.
                    if (chosen.isEmpty())
                        return;
                    if (!IsEditState(memAuswahl.State()))
                        memAuswahl.Edit();
                    memAuswahl.FieldByName(QStringLiteral("VERZEICHNIS"))->SetAsString(QDir::toNativeSeparators(chosen));
                    memAuswahl.Post();
                }));
    }
    auto *l = new QVBoxLayout(wpAuswahl);
    l->addWidget(new QLabel(QStringLiteral("Verzeichnis und Zusatzanalysen wählen"), wpAuswahl));
    l->addLayout(AuswahlRows.Layout);
    l->addStretch(1);
    wpAuswahl->OnChanging = [this](QObject *, bool &) { wpAuswahlChanging(); };
    lAuswDateien()->setText(QStringLiteral("Dateien wählen"));
    lFehler()->setText(QStringLiteral("folgende Datei konnten nicht vollständig übernommen werden"));
    // the lines not taken over, with their reasons, in place of the grid of files and its message
    mFehler = new QPlainTextEdit(wpFehler());
    mFehler->setObjectName(QStringLiteral("mFehler"));
    mFehler->setReadOnly(true);
    wpFehler()->layout()->replaceWidget(Grid(), mFehler);
    // replaceWidget takes the grid out of the layout but leaves it a child of the page, so it has
    // to be hidden as well.
    Grid()->hide();
    mMeldung()->hide();
    buildPrintPage();
    SetFirstPage(wpAuswahl);
    // after the errors, once an import stored values to print
    wpDruck->SetWizard(Wizard());
    wpDruck->SetRuntimeVisible(false);
    // Kept for DoOk, which writes the PDF choice back only if the box then differs.
    storedPdf_ = im::LoadLstArt(Tr());
    cbPDF_Datei->setChecked(storedPdf_);
    UpdatePrintActions();
}

TfrZuAnalyseImport::~TfrZuAnalyseImport() = default;

// Builds the print page without attaching it to the wizard; the constructor does that afterwards.
// The boxes are connected to UpdatePrintActions before btnDruck and the print actions exist, so
// none of them may be toggled until this method has made them.
void TfrZuAnalyseImport::buildPrintPage()
{
    auto *page = wpDruck = new ThvsWizardPage;
    page->setObjectName(QStringLiteral("wpImpProtokoll"));
    page->SetEnableBack(false);
    auto *group = new QGroupBox(QStringLiteral(" Protokoll drucken "), page);
    cbDruckHarnstoff = new QCheckBox(im::KindCaption(im::kHarnstoff), group);
    cbDruckClost = new QCheckBox(im::KindCaption(im::kClostridien), group);
    acDruckvorlageZU_HARNST = new QAction(QStringLiteral("..."), this);
    acDruckvorlageZU_CLOST = new QAction(QStringLiteral("..."), this);
    auto *gl = new QGridLayout(group);
    int row = 0;
    // row moves on only in the second addWidget, which puts a box and its layout button side by
    // side: urea in row 0, clostridia in row 1.
    for (auto [box, action] : {std::pair{cbDruckHarnstoff, acDruckvorlageZU_HARNST}, std::pair{cbDruckClost, acDruckvorlageZU_CLOST}}) {
        action->setToolTip(QStringLiteral("Druckvorlage ändern"));
        // QToolButton takes its text from the action's icon text, so the button reads "Vorlage"
        // and not "...".
        action->setIconText(QStringLiteral("Vorlage"));
        auto *b = new QToolButton(group);
        b->setDefaultAction(action);
        gl->addWidget(box, row, 0);
        gl->addWidget(b, row++, 1);
        connect(box, &QCheckBox::toggled, this, [this] { UpdatePrintActions(); });
    }
    gl->setColumnStretch(0, 1);
    cbPDF_Datei = new QCheckBox(QStringLiteral("Ausgabe als PDF-Datei"), page);
    acDruck = new QAction(QStringLiteral("Druck erstellen"), this);
    acPDF_Datei = new QAction(QStringLiteral("PDF-Datei erstellen"), this);
    btnDruck = new QToolButton(page);
    btnDruck->setObjectName(QStringLiteral("btnDruck"));
    btnDruck->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnDruck->setMinimumWidth(140);
    connect(cbPDF_Datei, &QCheckBox::toggled, this, [this] { UpdatePrintActions(); });
    connect(acDruck, &QAction::triggered, this, kvui::Slot([this] { DruckExecute(); }));
    connect(acPDF_Datei, &QAction::triggered, this, kvui::Slot([this] { DruckExecute(); }));
    connect(acDruckvorlageZU_HARNST, &QAction::triggered, this, kvui::Slot([this] { PrintList(53, true, false); }));
    connect(acDruckvorlageZU_CLOST, &QAction::triggered, this, kvui::Slot([this] { PrintList(54, true, false); }));
    auto *l = new QVBoxLayout(page);
    l->addWidget(group);
    auto *out = new QHBoxLayout;
    out->addWidget(cbPDF_Datei);
    out->addStretch(1);
    out->addWidget(btnDruck);
    l->addLayout(out);
    l->addStretch(1);
}

void TfrZuAnalyseImport::UpdatePrintActions()
{
    btnDruck->setDefaultAction(cbPDF_Datei->isChecked() ? acPDF_Datei : acDruck);
    // A box can be ticked yet disabled, for instance after an import that stopped halfway, so both
    // states count.
    const bool any = (cbDruckHarnstoff->isEnabled() && cbDruckHarnstoff->isChecked())
                     || (cbDruckClost->isEnabled() && cbDruckClost->isChecked());
    acDruck->setEnabled(any);
    acPDF_Datei->setEnabled(any);
    // a layout opens only with a protocol of its kind to show
    acDruckvorlageZU_HARNST->setEnabled(cbDruckHarnstoff->isEnabled());
    acDruckvorlageZU_CLOST->setEnabled(cbDruckClost->isEnabled());
}

// Prints one list from the protocol rows of its kind. The rows are read in full before the first
// print, so the query is finished when PrintZuAnalyse works on the same transaction. With failed
// given, a failing protocol becomes a line there and the next one follows; without it the
// exception goes to the caller.
void TfrZuAnalyseImport::PrintList(int liste, bool design, bool pdf, QStringList *failed)
{
    Tr().start();
    QString listName;
    {
        kv::fb::Statement q(Tr().database(), Tr(), QStringLiteral("select NAME from KV_LISTE where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(liste);
        listName = q.scalar().toString();
    }
    struct TProtokoll {
        int ID = 0;
        int Molkerei = 0;
        QString DName;
        QString Nummer;
    };
    std::vector<TProtokoll> rows;
    {
        // The left join keeps a protocol without a matching dairy, whose number is then empty; a
        // NULL MOLKEREI becomes 0.
        kv::fb::Statement q(Tr().database(), Tr(),
                            QStringLiteral("select P.ID, P.MOLKEREI, P.DNAME, M.NUMMER from KV_TMP_ZUANALYSE_PRT P "
                                           "left join KV_MOLKEREI M on M.ID=P.MOLKEREI where P.ART=:ART order by P.ID"));
        // List 53 reads the rows with ART 10, any other number those with ART 14.
        q.param(QStringLiteral("ART")).setInteger(liste == 53 ? 10 : 14);
        q.execute();
        while (q.next()) {
            rows.push_back({q.field(0).asInteger(), q.field(1).isNull() ? 0 : q.field(1).asInteger(), q.field(2).asString(),
                            q.field(3).isNull() ? QString() : q.field(3).asString()});
        }
    }
    const QString today = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    for (const TProtokoll &row : rows) {
        TPrParameter p;
        p.Liste = liste;
        p.AllowDesign = design;
        p.Ausgabe = !design && pdf ? 4 : 2;
        p.Adresse = row.Molkerei;
        p.DruckJob = row.ID;
        // List name, file name without its last suffix, day and row ID: "a.b.txt" contributes
        // "a.b". The ID keeps two files of the same name apart.
        p.David.Name = QStringLiteral("%1_%2_%3_%4").arg(listName, QFileInfo(row.DName).completeBaseName(), today).arg(row.ID);
        if (!failed) {
            dm_PR_Molkerei::PrintZuAnalyse(p, &Tr());
        } else {
            try {
                dm_PR_Molkerei::PrintZuAnalyse(p, &Tr());
            } catch (const kv::EAbort &) {
                // An abort ends the whole run and is not listed as a failed dairy; its handler has
                // to stand before the general one.
                throw;
            } catch (const std::exception &e) {
                *failed << QStringLiteral("%1 (%2): %3").arg(row.Nummer, row.DName, QString::fromUtf8(e.what()));
            }
        }
        if (design)
            break;
    }
}

QStringList TfrZuAnalyseImport::PrintSelected()
{
    QStringList failed;
    const bool pdf = cbPDF_Datei->isChecked();
    if (cbDruckHarnstoff->isEnabled() && cbDruckHarnstoff->isChecked())
        PrintList(53, false, pdf, &failed);
    if (cbDruckClost->isEnabled() && cbDruckClost->isChecked())
        PrintList(54, false, pdf, &failed);
    return failed;
}

void TfrZuAnalyseImport::DruckExecute()
{
    QStringList failed;
    hvs_dbtools::RunWithWaitForm([&] { failed = PrintSelected(); });
    if (!failed.isEmpty())
        kvMessages::ShowError(QStringLiteral("Listen von Import Zusatzanalysen wurden für diese Molkereien nicht erstellt:\n%1")
                               .arg(failed.join(QLatin1Char('\n'))));
    else
        kvMessages::ShowInfo(QStringLiteral("Listen von Import Zusatzanalysen wurden erstellt."));
}

void TfrZuAnalyseImport::DoInit()
{
    TkvDatenWizard::DoInit();
    mFehler->clear();
    // Urea can be ticked only with an autoanalyzer; wpAuswahlChanging tests the flag again, so a 1
    // in the field does not count without one.
    AuswahlRows.Editor(QStringLiteral("HARNSTOFF"))->setEnabled(autoAnalyzer_);
    memAuswahl.Edit();
    memAuswahl.FieldByName(QStringLiteral("VERZEICHNIS"))->SetAsString(kvTools::GetVerzeichnis(1, 19));
    memAuswahl.Post();
}

QString TfrZuAnalyseImport::Folder() const
{
    QString f = memAuswahl.FieldByName(QStringLiteral("VERZEICHNIS"))->AsString().trimmed();
    // An empty folder stays empty: with the slash added it would become "/", an existing
    // directory, and pass the check in wpAuswahlChanging. Otherwise the result ends in a slash,
    // "/data/in" becoming "/data/in/".
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

void TfrZuAnalyseImport::wpAuswahlChanging()
{
    if (IsEditState(memAuswahl.State()))
        memAuswahl.Post();
    // Cleared first, so a refused choice leaves no files of an earlier one listed.
    ListFiles({});
    // One bit per kind, 1 shifted by the kind's number, the same layout in which ImportFiles reads
    // PrintMask.
    int kinds = 0;
    if (memAuswahl.FieldByName(QStringLiteral("HARNSTOFF"))->AsInteger() == 1 && autoAnalyzer_)
        kinds |= 1 << im::kHarnstoff;
    if (memAuswahl.FieldByName(QStringLiteral("CLOSTRIDIEN"))->AsInteger() == 1)
        kinds |= 1 << im::kClostridien;
    if (kinds == 0)
        RaiseInputError(QStringLiteral("Auswahl Zusatzanalyse fehlt."));
    const QString folder = Folder();
    // The empty test is needed besides exists(), since QDir takes an empty path as the current
    // directory.
    if (folder.isEmpty() || !QDir(folder).exists())
        RaiseInputError(QStringLiteral("Verzeichnis \"%1\" ist ungültig!").arg(folder));
    QList<TChosen> files;
    for (const im::TAuswahl &f : im::FillFileList(folder, kinds))
        files << TChosen{f.Name, folder, f.Kind};
    ListFiles(files);
    if (files.isEmpty())
        RaiseInputError(QStringLiteral("Verzeichnis ist leer!"));
    // Reached only when files were found, so a mistaken folder does not replace the stored one.
    kvTools::SetVerzeichnis(1, 19, folder);
}

void TfrZuAnalyseImport::ImportFiles()
{
    // Disabled until the run is through: if Import throws, the boxes stay that way and
    // PrintSelected passes them over.
    cbDruckHarnstoff->setEnabled(false);
    cbDruckClost->setEnabled(false);
    Work = std::make_unique<im::TZuAnalyseImport>(Tr(), Job());
    kvui::ShowBar(pbAlle(), 0, int(Chosen().size()));
    int index = 0;
    for (const TChosen &c : Chosen()) {
        // StartFile gets the index counted from 0, Import the number counted from 1, because
        // index++ has passed in between: 1 and 2 for the second file. After the loop index equals
        // the number of files and fills the bar.
        StartFile(index++, c.Name);
        Work->Import(c.Folder, {{c.Name, c.Kind}}, Progress(), index);
    }
    kvui::ShowBar(pbAlle(), index);
    for (const QString &line : Work->Fehler)
        mFehler->appendPlainText(line);
    // A kind can be printed only if its bit is set in PrintMask; such boxes start out ticked.
    cbDruckHarnstoff->setEnabled(Work->PrintMask & (1 << im::kHarnstoff));
    cbDruckClost->setEnabled(Work->PrintMask & (1 << im::kClostridien));
    cbDruckHarnstoff->setChecked(cbDruckHarnstoff->isEnabled());
    cbDruckClost->setChecked(cbDruckClost->isEnabled());
    UpdatePrintActions();
    wpDruck->SetRuntimeVisible(Work->PrintMask != 0);
}

void TfrZuAnalyseImport::RunImport()
{
    mFehler->clear();
    wpDruck->SetRuntimeVisible(false);
    // "Abbrechen" stops the import: each run's progress holds its click back for the work
    Wizard()->BtnCancel()->Button()->setEnabled(true);
    SetProgress(std::make_unique<kvui::TkvBarProgress>(pbDaten(), nullptr, Wizard()->BtnCancel()->Button()));
    // Guarded gives false when ImportFiles was left by an error or a stop. The base's DoCancel is
    // called by name because the override here would keep the data once imported_ is set.
    if (!kvui::Guarded([this] { ImportFiles(); })) {
        // nothing of a failed or stopped import stays: the choice begins again
        TkvImportFrame::DoCancel();
        Wizard()->ShowPage(wpAuswahl);
        return;
    }
    imported_ = true;
    ShowResult(!mFehler->document()->isEmpty() ? wpFehler() : wpDruck->RuntimeVisible() ? wpDruck : nullptr);
}

void TfrZuAnalyseImport::End()
{
    // "&Ende" after an import that is kept ends with OK
    auto *form = qobject_cast<THvsForm *>(window());
    if (form && imported_)
        form->SetModalResult(mrOk);
    else
        TkvDatenWizard::End();
}

void TfrZuAnalyseImport::DoOk()
{
    // nothing is kept before an import ran
    if (!imported_) {
        TkvImportFrame::DoCancel();
        return;
    }
    // Written before the base's DoOk, in the transaction of the imported values.
    if (cbPDF_Datei->isChecked() != storedPdf_)
        im::SaveLstArt(Tr(), cbPDF_Datei->isChecked(), Job());
    TkvImportFrame::DoOk();
}

void TfrZuAnalyseImport::DoCancel()
{
    // an import that ran is kept however the window closes
    if (imported_)
        DoOk();
    else
        TkvImportFrame::DoCancel();
}

// ---------------------------------------------------------------------------------------------

namespace {

void placeWizard(TfmLeer *dlg, kv::fb::Database &db, int job, bool autoAnalyzer)
{
    auto *fr = new TfrZuAnalyseImport(db, job, autoAnalyzer, dlg);
    kvFrame::PlaceFrame([fr](QWidget *) -> ThvsFrame * { return fr; }, dlg);
    // Import() casts this frame statically to TfrZuAnalyseImport, so no other frame type may be
    // set here.
    dlg->SetFrame(fr);
}

} // namespace

TfmZuAnalyseImport::TfmZuAnalyseImport(kv::fb::Database &db, int job, bool autoAnalyzer, QWidget *owner)
    : TfmLeer(owner)
{
    placeWizard(this, db, job, autoAnalyzer);
    setWindowTitle(QStringLiteral("Import Zusatzanalysedatei"));
    setObjectName(QStringLiteral("fmZuAnalyseImport"));
}

void TfmZuAnalyseImport::Init()
{
    Import()->DoInit();
}

int TfmZuAnalyseImport::Page() const
{
    // The array follows the order of TPage, and the position found is the result: the error page
    // gives 3. With no match the search ends at 5, outside the enum.
    const ThvsWizardPage *active = Import()->Wizard()->ActivePage();
    const ThvsWizardPage *pages[] = {Import()->wpAuswahl, Import()->wpAuswDateien(), Import()->wpUebernahme(), Import()->wpFehler(), Import()->wpDruck};
    return int(std::find(std::begin(pages), std::end(pages), active) - std::begin(pages));
}

namespace fm_ZuAnalyseImport {

int Execute()
{
    return hvs_tools::ShowModalAndFree<TfmZuAnalyseImport>([](TfmZuAnalyseImport &f) { f.Init(); }, dmDB->db,
                                                           dmDB->GetAnmeldung(1), dmDB->AutoAnalyzer, nullptr)
                   == mrOk
               ? 1
               : 0;
}

} // namespace fm_ZuAnalyseImport
