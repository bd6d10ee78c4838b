#include "lab/results/ui/fm_ZuAnalyseImport_ui.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/hvs_dbtools_wait.h"
#include "database/data/kvMessages.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/fb/kv_fb_statement.h"
#include "printing/modules/dm_PR_Molkerei.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_progressdlg.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace im = fm_ZuAnalyseImport;

const kvui::TkvFieldTable TfmZuAnalyseImport::Fields = {
    {.FieldName = "VERZEICHNIS", .Caption = "Verzeichnis", .DataType = ftString, .Size = 250},
    {.FieldName = "HARNSTOFF", .Caption = "Harnstoff (Autoanalyzer)", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
    {.FieldName = "CLOSTRIDIEN", .Caption = "Clostridien", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::CheckBox, .CheckedValue = 1, .UncheckedValue = 0},
};

TfmZuAnalyseImport::TfmZuAnalyseImport(kv::fb::Database &db, int job, bool autoAnalyzer, QWidget *owner)
    : TfmLeer(owner), Tr(db), job_(job), autoAnalyzer_(autoAnalyzer)
{
    setWindowTitle(QStringLiteral("Import Zusatzanalysedatei"));
    setObjectName(QStringLiteral("fmZuAnalyseImport"));
    kvui::CreateFields(Fields, memAuswahl);
    memAuswahl.Open();
    memAuswahl.Append();
    Pages = new QStackedWidget(this);

    auto *auswahl = new QWidget(Pages);
    Rows = kvui::BuildEditorRows(Fields, &dsAuswahl, auswahl);
    auto *l1 = new QVBoxLayout(auswahl);
    l1->addWidget(new QLabel(QStringLiteral("Verzeichnis und Zusatzanalysen wählen"), auswahl));
    l1->addLayout(Rows.Layout);
    l1->addStretch(1);

    auto *dateien = new QWidget(Pages);
    lbDaten = new QListWidget(dateien);
    lbDaten->setObjectName(QStringLiteral("lbDaten"));
    cbAlleDateien = new QCheckBox(QStringLiteral("alle Dateien"), dateien);
    cbAlleDateien->setChecked(true);
    connect(cbAlleDateien, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < lbDaten->count(); ++i)
            lbDaten->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    auto *l2 = new QVBoxLayout(dateien);
    l2->addWidget(new QLabel(QStringLiteral("Dateien wählen"), dateien));
    l2->addWidget(lbDaten, 1);
    l2->addWidget(cbAlleDateien);

    auto *import = new QWidget(Pages);
    lDateiname = new QLabel(import);
    auto *l3 = new QVBoxLayout(import);
    l3->addWidget(new QLabel(QStringLiteral("Import"), import));
    l3->addWidget(lDateiname);
    l3->addStretch(1);

    auto *fehler = new QWidget(Pages);
    mFehler = new QPlainTextEdit(fehler);
    mFehler->setReadOnly(true);
    mFehler->setObjectName(QStringLiteral("mFehler"));
    auto *l4 = new QVBoxLayout(fehler);
    l4->addWidget(new QLabel(QStringLiteral("folgende Datei konnten nicht vollständig übernommen werden"), fehler));
    l4->addWidget(mFehler, 1);

    auto *druck = new QWidget(Pages);
    auto *group = new QGroupBox(QStringLiteral(" Protokoll drucken "), druck);
    cbDruckHarnstoff = new QCheckBox(im::KindCaption(im::kHarnstoff), group);
    cbDruckClost = new QCheckBox(im::KindCaption(im::kClostridien), group);
    acDruckvorlageZU_HARNST = new QAction(QStringLiteral("..."), this);
    acDruckvorlageZU_CLOST = new QAction(QStringLiteral("..."), this);
    auto *gl = new QGridLayout(group);
    int row = 0;
    for (auto [box, action] : {std::pair{cbDruckHarnstoff, acDruckvorlageZU_HARNST}, std::pair{cbDruckClost, acDruckvorlageZU_CLOST}}) {
        action->setToolTip(QStringLiteral("Druckvorlage ändern"));
        action->setIconText(QStringLiteral("Vorlage"));
        auto *b = new QToolButton(group);
        b->setDefaultAction(action);
        gl->addWidget(box, row, 0);
        gl->addWidget(b, row++, 1);
        connect(box, &QCheckBox::toggled, this, [this] { UpdatePrintActions(); });
    }
    gl->setColumnStretch(0, 1);
    cbPDF_Datei = new QCheckBox(QStringLiteral("Ausgabe als PDF-Datei"), druck);
    acDruck = new QAction(QStringLiteral("Druck erstellen"), this);
    acPDF_Datei = new QAction(QStringLiteral("PDF-Datei erstellen"), this);
    btnDruck = new QToolButton(druck);
    btnDruck->setObjectName(QStringLiteral("btnDruck"));
    btnDruck->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnDruck->setMinimumWidth(140);
    connect(cbPDF_Datei, &QCheckBox::toggled, this, [this] { UpdatePrintActions(); });
    connect(acDruck, &QAction::triggered, this, kvui::Slot([this] { DruckExecute(); }));
    connect(acPDF_Datei, &QAction::triggered, this, kvui::Slot([this] { DruckExecute(); }));
    connect(acDruckvorlageZU_HARNST, &QAction::triggered, this, kvui::Slot([this] { PrintList(53, true, false); }));
    connect(acDruckvorlageZU_CLOST, &QAction::triggered, this, kvui::Slot([this] { PrintList(54, true, false); }));
    auto *l5 = new QVBoxLayout(druck);
    l5->addWidget(group);
    auto *out = new QHBoxLayout;
    out->addWidget(cbPDF_Datei);
    out->addStretch(1);
    out->addWidget(btnDruck);
    l5->addLayout(out);
    l5->addStretch(1);

    for (QWidget *w : {auswahl, dateien, import, fehler, druck})
        Pages->addWidget(w);

    btnZurueck = new QPushButton(QStringLiteral("< &Zurück"), this);
    btnWeiter = new QPushButton(QStringLiteral("&Weiter >"), this);
    btnWeiter->setObjectName(QStringLiteral("btnWeiter"));
    btnEnde = new QPushButton(QStringLiteral("Abbrechen"), this);
    connect(btnWeiter, &QPushButton::clicked, this, kvui::Slot([this] { Weiter(); }));
    connect(btnZurueck, &QPushButton::clicked, this, [this] {
        if (Page() == wpDateien)
            ShowPage(wpAuswahl);
    });
    connect(btnEnde, &QPushButton::clicked, this, kvui::Slot([this] { SetModalResult(Work && Work->Done ? mrOk : mrCancel); }));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnZurueck);
    buttons->addWidget(btnWeiter);
    buttons->addWidget(btnEnde);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    resize(560, 380);

    storedPdf_ = im::LoadLstArt(Tr);
    cbPDF_Datei->setChecked(storedPdf_);
    UpdatePrintActions();
}

void TfmZuAnalyseImport::UpdatePrintActions()
{
    btnDruck->setDefaultAction(cbPDF_Datei->isChecked() ? acPDF_Datei : acDruck);
    const bool any = (cbDruckHarnstoff->isEnabled() && cbDruckHarnstoff->isChecked())
                     || (cbDruckClost->isEnabled() && cbDruckClost->isChecked());
    acDruck->setEnabled(any);
    acPDF_Datei->setEnabled(any);
    // a layout opens only with a protocol of its kind to show
    acDruckvorlageZU_HARNST->setEnabled(cbDruckHarnstoff->isEnabled());
    acDruckvorlageZU_CLOST->setEnabled(cbDruckClost->isEnabled());
}

void TfmZuAnalyseImport::PrintList(int liste, bool design, bool pdf, QStringList *failed)
{
    Tr.start();
    QString listName;
    {
        kv::fb::Statement q(Tr.database(), Tr, QStringLiteral("select NAME from KV_LISTE where ID=:ID"));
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
        kv::fb::Statement q(Tr.database(), Tr,
                            QStringLiteral("select P.ID, P.MOLKEREI, P.DNAME, M.NUMMER from KV_TMP_ZUANALYSE_PRT P "
                                           "left join KV_MOLKEREI M on M.ID=P.MOLKEREI where P.ART=:ART order by P.ID"));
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
        p.David.Name = QStringLiteral("%1_%2_%3_%4").arg(listName, QFileInfo(row.DName).completeBaseName(), today).arg(row.ID);
        if (!failed) {
            dm_PR_Molkerei::PrintZuAnalyse(p, &Tr);
        } else {
            try {
                dm_PR_Molkerei::PrintZuAnalyse(p, &Tr);
            } catch (const kv::EAbort &) {
                throw;
            } catch (const std::exception &e) {
                *failed << QStringLiteral("%1 (%2): %3").arg(row.Nummer, row.DName, QString::fromUtf8(e.what()));
            }
        }
        if (design)
            break;
    }
}

QStringList TfmZuAnalyseImport::PrintSelected()
{
    QStringList failed;
    const bool pdf = cbPDF_Datei->isChecked();
    if (cbDruckHarnstoff->isEnabled() && cbDruckHarnstoff->isChecked())
        PrintList(53, false, pdf, &failed);
    if (cbDruckClost->isEnabled() && cbDruckClost->isChecked())
        PrintList(54, false, pdf, &failed);
    return failed;
}

void TfmZuAnalyseImport::DruckExecute()
{
    QStringList failed;
    hvs_dbtools::RunWithWaitForm([&] { failed = PrintSelected(); });
    if (!failed.isEmpty())
        kvMessages::ShowError(QStringLiteral("Listen von Import Zusatzanalysen wurden für diese Molkereien nicht erstellt:\n%1")
                               .arg(failed.join(QLatin1Char('\n'))));
    else
        kvMessages::ShowInfo(QStringLiteral("Listen von Import Zusatzanalysen wurden erstellt."));
}

TfmZuAnalyseImport::~TfmZuAnalyseImport()
{
    if (Tr.active())
        Tr.rollback();
}

void TfmZuAnalyseImport::Init()
{
    lDateiname->clear();
    mFehler->clear();
    cbAlleDateien->setChecked(true);
    Rows.Editor(QStringLiteral("HARNSTOFF"))->setEnabled(autoAnalyzer_);
    memAuswahl.Edit();
    memAuswahl.FieldByName(QStringLiteral("VERZEICHNIS"))->SetAsString(kvTools::GetVerzeichnis(1, 19));
    memAuswahl.Post();
    ShowPage(wpAuswahl);
}

int TfmZuAnalyseImport::Page() const { return Pages->currentIndex(); }

void TfmZuAnalyseImport::ShowPage(int page)
{
    Pages->setCurrentIndex(page);
    btnZurueck->setEnabled(page == wpDateien);
    btnWeiter->setEnabled(page < wpImport || (page == wpFehler && Work && Work->PrintMask));
    if (page >= wpImport)
        btnEnde->setText(QStringLiteral("&Ende"));
}

QString TfmZuAnalyseImport::Folder() const
{
    QString f = memAuswahl.FieldByName(QStringLiteral("VERZEICHNIS"))->AsString().trimmed();
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

void TfmZuAnalyseImport::Weiter()
{
    if (IsEditState(memAuswahl.State()))
        memAuswahl.Post();
    switch (Page()) {
    case wpAuswahl:
        wpAuswahlChanging();
        ShowPage(wpDateien);
        break;
    case wpDateien:
        wpDateienChanging();
        ShowPage(wpImport);
        Import();
        break;
    case wpFehler:
        ShowPage(wpImpProtokoll);
        break;
    default:
        break;
    }
}

void TfmZuAnalyseImport::wpAuswahlChanging()
{
    lbDaten->clear();
    int kinds = 0;
    if (memAuswahl.FieldByName(QStringLiteral("HARNSTOFF"))->AsInteger() == 1 && autoAnalyzer_)
        kinds |= 1 << im::kHarnstoff;
    if (memAuswahl.FieldByName(QStringLiteral("CLOSTRIDIEN"))->AsInteger() == 1)
        kinds |= 1 << im::kClostridien;
    if (kinds == 0)
        RaiseInputError(QStringLiteral("Auswahl Zusatzanalyse fehlt."));
    const QString folder = Folder();
    if (folder.isEmpty() || !QDir(folder).exists())
        RaiseInputError(QStringLiteral("Verzeichnis \"%1\" ist ungültig!").arg(folder));
    files_ = im::FillFileList(folder, kinds);
    for (const auto &f : files_) {
        auto *item = new QListWidgetItem(f.Name, lbDaten);
        item->setCheckState(cbAlleDateien->isChecked() ? Qt::Checked : Qt::Unchecked);
    }
    if (files_.empty())
        RaiseInputError(QStringLiteral("Verzeichnis ist leer!"));
    kvTools::SetVerzeichnis(1, 19, folder);
}

void TfmZuAnalyseImport::wpDateienChanging()
{
    selected_.clear();
    for (int i = 0; i < lbDaten->count(); ++i)
        if (lbDaten->item(i)->checkState() == Qt::Checked)
            selected_.push_back(files_[size_t(i)]);
    if (selected_.empty())
        RaiseInputError(QStringLiteral("Es wurde keine Datei ausgewählt."));
}

void TfmZuAnalyseImport::Import()
{
    btnZurueck->setEnabled(false);
    cbDruckHarnstoff->setEnabled(false);
    cbDruckClost->setEnabled(false);
    Work = std::make_unique<im::TZuAnalyseImport>(Tr, job_);
    try {
        Tr.start();
        kvui::TkvProgressDialog progress(windowTitle(), this);
        Work->Import(Folder(), selected_, &progress);
    } catch (...) {
        // nothing of this import stays
        if (Tr.active())
            Tr.rollback();
        Work.reset();
        ShowPage(wpAuswahl);
        throw;
    }
    lDateiname->setText(selected_.empty() ? QString() : selected_.back().Name);
    mFehler->setPlainText(Work->Fehler.join(QLatin1Char('\n')));
    cbDruckHarnstoff->setEnabled(Work->PrintMask & (1 << im::kHarnstoff));
    cbDruckClost->setEnabled(Work->PrintMask & (1 << im::kClostridien));
    cbDruckHarnstoff->setChecked(cbDruckHarnstoff->isEnabled());
    cbDruckClost->setChecked(cbDruckClost->isEnabled());
    UpdatePrintActions();
    if (!Work->Fehler.isEmpty())
        ShowPage(wpFehler);
    else if (Work->PrintMask)
        ShowPage(wpImpProtokoll);
    btnWeiter->setEnabled(Page() == wpFehler && Work->PrintMask);
}

void TfmZuAnalyseImport::DoCloseQuery(bool &canClose)
{
    if (Work && Work->Done) {
        if (cbPDF_Datei->isChecked() != storedPdf_)
            im::SaveLstArt(Tr, cbPDF_Datei->isChecked(), job_);
        if (Tr.active())
            Tr.commit();
    } else if (Tr.active()) {
        Tr.rollback();
    }
    canClose = !Tr.active();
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
