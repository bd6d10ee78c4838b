#include "lab/files/ui/kvDatenWizard.h"

#include "foundation/ui/HvsForm.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

constexpr int kKindRole = Qt::UserRole + 1;

class TDatenPages : public ThvsWizard {
public:
    using ThvsWizard::ThvsWizard;
    // Once an import is kept on close: "&Ende" ends the window with OK.
    std::function<bool()> EndsWithOk;

protected:
    // the import's end moves on from the page being set up: the buttons are those of its new page
    void DoChangePage() override { UpdateButtons(); }
    void DoCancel() override
    {
        auto *form = qobject_cast<THvsForm *>(window());
        if (form && EndsWithOk && EndsWithOk())
            form->SetModalResult(mrOk);
        else
            ThvsWizard::DoCancel();
    }
};

} // namespace

const kvui::TkvFieldTable TkvDatenWizard::Fields = {
    {.FieldName = "DATEI", .Caption = "Datei", .DataType = ftString, .Size = 255, .Width = 180},
    {.FieldName = "MELDUNG", .Caption = "Meldung", .DataType = ftString, .Size = 255, .Width = 320},
};

TkvDatenWizard::TkvDatenWizard(kv::fb::Database &db, int job, const QString &archiveRoot, QWidget *owner)
    : TkvImportFrame(db, Fields, owner), db_(db), job_(job), archiveRoot_(archiveRoot)
{
    // the import frame's single file gives way to the wizard
    auto *pages = new TDatenPages(this);
    pages->EndsWithOk = [this] { return commitOnClose_ && imported_; };
    Wizard = pages;
    Wizard->setObjectName(QStringLiteral("wz"));
    SetContentArea(Wizard);

    wpAuswDateien = new ThvsWizardPage;
    wpAuswDateien->setObjectName(QStringLiteral("wpAuswDateien"));
    lAuswDateien = new QLabel(QStringLiteral("Auswahl Dateien"), wpAuswDateien);
    lbDaten = new QListWidget(wpAuswDateien);
    lbDaten->setObjectName(QStringLiteral("lbDaten"));
    lbDaten->setSortingEnabled(true);
    lbDaten->setFlow(QListView::TopToBottom);
    lbDaten->setWrapping(true);
    lbDaten->setResizeMode(QListView::Adjust);
    lbDaten->setGridSize(QSize(220, 20));
    cbAlleDateien = new QCheckBox(QStringLiteral("alle Dateien"), wpAuswDateien);
    cbAlleDateien->setObjectName(QStringLiteral("cbAlleDateien"));
    auto *l1 = new QVBoxLayout(wpAuswDateien);
    l1->addWidget(lAuswDateien);
    l1->addWidget(lbDaten, 1);
    l1->addWidget(cbAlleDateien);
    connect(cbAlleDateien, &QCheckBox::clicked, this, kvui::Slot([this](bool on) {
                const QSignalBlocker block(lbDaten);
                for (int i = 0; i < lbDaten->count(); ++i)
                    lbDaten->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }));
    wpAuswDateien->OnChanging = [this](QObject *, bool &) {
        chosen_.clear();
        for (int i = 0; i < lbDaten->count(); ++i) {
            const QListWidgetItem *it = lbDaten->item(i);
            if (it->checkState() == Qt::Checked)
                chosen_ << TChosen{it->text(), it->data(Qt::UserRole).toString(), it->data(kKindRole).toInt()};
        }
        if (chosen_.isEmpty())
            RaiseInputError(QStringLiteral("Es wurde keine Datei ausgewählt."));
        wpUebernahme->SetEnableBack(false);
    };

    wpUebernahme = new ThvsWizardPage;
    wpUebernahme->setObjectName(QStringLiteral("wpUebernahme"));
    pbAlle = new QProgressBar(wpUebernahme);
    pbAlle->setObjectName(QStringLiteral("pbAlle"));
    lDateiname = new QLabel(wpUebernahme);
    lDateiname->setObjectName(QStringLiteral("lDateiname"));
    pbDaten = new QProgressBar(wpUebernahme);
    pbDaten->setObjectName(QStringLiteral("pbDaten"));
    auto *l2 = new QVBoxLayout(wpUebernahme);
    l2->addWidget(new QLabel(QStringLiteral("Dateien"), wpUebernahme));
    l2->addWidget(pbAlle);
    l2->addSpacing(12);
    l2->addWidget(lDateiname);
    l2->addWidget(pbDaten);
    l2->addStretch(1);
    // the import runs while the wizard's buttons are off
    wpUebernahme->OnShow = [this](QObject *) { RunImport(); };
    progress_ = std::make_unique<kvui::TkvBarProgress>(pbDaten);

    wpFehler = new ThvsWizardPage;
    wpFehler->setObjectName(QStringLiteral("wpFehler"));
    lFehler = new QLabel(wpFehler);
    auto *l3 = new QVBoxLayout(wpFehler);
    l3->addWidget(lFehler);
    Grid->setParent(wpFehler);
    l3->addWidget(Grid, 1);
    wpFehler->SetEnableBack(false);
    resize(560, 400);
}

TkvDatenWizard::~TkvDatenWizard() = default;

void TkvDatenWizard::SetFirstPage(ThvsWizardPage *page)
{
    firstPage_ = page;
    for (ThvsWizardPage *p : {page, wpAuswDateien, wpUebernahme, wpFehler, wpDruck})
        if (p)
            p->SetWizard(Wizard);
    wpFehler->SetRuntimeVisible(false);
    // an import that keeps the window open ends on its result page
    wpFehler->SetFollowsRun(true);
    if (wpDruck)
        wpDruck->SetRuntimeVisible(false);
}

void TkvDatenWizard::UseErrorLines()
{
    mFehler = new QPlainTextEdit(wpFehler);
    mFehler->setObjectName(QStringLiteral("mFehler"));
    mFehler->setReadOnly(true);
    wpFehler->layout()->replaceWidget(Grid, mFehler);
    Grid->hide();
}

void TkvDatenWizard::SetPrintPage(ThvsWizardPage *page)
{
    wpDruck = page;
    wpDruck->SetEnableBack(false);
}

void TkvDatenWizard::SetCommitOnClose()
{
    commitOnClose_ = true;
}

void TkvDatenWizard::FillFiles(const QStringList &folders)
{
    QList<TChosen> files;
    for (const QString &folder : folders)
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            files << TChosen{name, folder};
    listFiles(files, true);
}

void TkvDatenWizard::ListFiles(const QList<TChosen> &files)
{
    listFiles(files, false);
}

void TkvDatenWizard::listFiles(const QList<TChosen> &files, bool byName)
{
    const QSignalBlocker block(lbDaten);
    lbDaten->clear();
    lbDaten->setSortingEnabled(byName);
    for (const TChosen &f : files) {
        auto *it = new QListWidgetItem(f.Name, lbDaten);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(cbAlleDateien->isChecked() ? Qt::Checked : Qt::Unchecked);
        it->setData(Qt::UserRole, f.Folder);
        it->setData(kKindRole, f.Kind);
    }
}

void TkvDatenWizard::AddError(const QString &file, const QString &message)
{
    Rows.Append();
    Rows.FieldByName(QStringLiteral("DATEI"))->SetAsString(file);
    Rows.FieldByName(QStringLiteral("MELDUNG"))->SetAsString(message);
    Rows.Post();
}

void TkvDatenWizard::AddErrorLines(const QStringList &lines)
{
    for (const QString &line : lines)
        mFehler->appendPlainText(line);
}

void TkvDatenWizard::StartFile(int index, const QString &name)
{
    lDateiname->setText(name);
    lDateiname->repaint();
    kvui::ShowBar(pbAlle, index);
}

void TkvDatenWizard::RunImport()
{
    Rows.EmptyTable();
    if (mFehler)
        mFehler->clear();
    if (wpDruck)
        wpDruck->SetRuntimeVisible(false);
    if (!commitOnClose_) {
        auto finish = qScopeGuard([this] { Finish(); });
        ImportFiles();
        return;
    }
    // "Abbrechen" stops the import: each run's progress holds its click back for the work
    Wizard->BtnCancel()->Button()->setEnabled(true);
    progress_ = std::make_unique<kvui::TkvBarProgress>(pbDaten, nullptr, Wizard->BtnCancel()->Button());
    if (!kvui::Guarded([this] { ImportFiles(); })) {
        // nothing of a failed or cancelled import stays: the choice begins again
        TkvImportFrame::DoCancel();
        Wizard->ShowPage(firstPage_);
        return;
    }
    imported_ = true;
    Finish();
}

bool TkvDatenWizard::hasErrors() const
{
    return Rows.RecordCount() > 0 || (mFehler && !mFehler->document()->isEmpty());
}

void TkvDatenWizard::Finish()
{
    const bool errors = hasErrors(), print = wpDruck && wpDruck->RuntimeVisible();
    if (!errors && !print && !commitOnClose_) {
        CloseParent(mrOk);
        return;
    }
    if (Rows.RecordCount() > 0)
        Rows.First();
    Wizard->BtnCancel()->SetCaption(QStringLiteral("&Ende"));
    if (errors) {
        wpFehler->SetRuntimeVisible(true);
        Wizard->SetActivePage(wpFehler);
    } else if (print) {
        Wizard->SetActivePage(wpDruck);
    }
}

void TkvDatenWizard::DoOk()
{
    // with commit on close nothing is kept before an import ran
    if (commitOnClose_ && !imported_)
        TkvImportFrame::DoCancel();
    else
        TkvImportFrame::DoOk();
}

void TkvDatenWizard::DoCancel()
{
    // an import that ran is kept however the window closes
    if (commitOnClose_ && imported_)
        DoOk();
    else
        TkvImportFrame::DoCancel();
}
