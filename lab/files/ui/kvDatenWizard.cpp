#include "lab/files/ui/kvDatenWizard.h"

#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "foundation/ui/HvsForm.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/core/kv_error.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

constexpr int kKindRole = Qt::UserRole + 1;
const QString kAlle = QStringLiteral("alle Dateien");

class TDatenPages : public ThvsWizard {
public:
    using ThvsWizard::ThvsWizard;
    // The frame's end of the window.
    std::function<void()> Ends;
    void Close() { ThvsWizard::DoCancel(); }

protected:
    // the import's end moves on from the page being set up: the buttons are those of its new page
    void DoChangePage() override { UpdateButtons(); }
    void DoCancel() override { Ends(); }
};

} // namespace

const kvui::TkvFieldTable TkvDatenWizard::Fields = {
    {.FieldName = "DATEI", .Caption = "Datei", .DataType = ftString, .Size = 255, .Width = 180},
    {.FieldName = "MELDUNG", .Caption = "Meldung", .DataType = ftString, .Size = 255, .Width = 320},
};

TkvDatenWizard::TkvDatenWizard(kv::fb::Database &db, int job, const QString &archiveRoot, const QString &section,
                               QWidget *owner)
    : TkvImportFrame(db, Fields, owner), job_(job), archiveRoot_(archiveRoot), section_(section)
{
    // the import frame's single file gives way to the wizard
    auto *pages = new TDatenPages(this);
    pages->Ends = [this] { End(); };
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
    lErgebnis = new QLabel(wpFehler);
    lErgebnis->setObjectName(QStringLiteral("lErgebnis"));
    lErgebnis->setWordWrap(true);
    lErgebnis->hide();
    lFehler = new QLabel(wpFehler);
    auto *l3 = new QVBoxLayout(wpFehler);
    l3->addWidget(lErgebnis);
    l3->addWidget(lFehler);
    Grid()->setParent(wpFehler);
    l3->addWidget(Grid(), 1);
    // a grid cell shows what fits: the chosen file's whole message stands below the list
    mMeldung = new kvui::TkvDBMemo(wpFehler);
    mMeldung->setObjectName(QStringLiteral("mMeldung"));
    mMeldung->setReadOnly(true);
    mMeldung->Binding().EditorReadOnly = true;
    mMeldung->SetDataSource(&Source());
    mMeldung->SetDataField(QStringLiteral("MELDUNG"));
    mMeldung->setFixedHeight(mMeldung->fontMetrics().lineSpacing() * 4 + 2 * mMeldung->frameWidth() + 8);
    l3->addWidget(mMeldung);
    wpFehler->SetEnableBack(false);
    resize(560, 400);
}

TkvDatenWizard::~TkvDatenWizard()
{
    if (!section_.isEmpty())
        kvTools::Settings().WriteBool(section_, kAlle, cbAlleDateien->isChecked());
}

void TkvDatenWizard::DoInit()
{
    TkvImportFrame::DoInit();
    window()->installEventFilter(this);
    lDateiname->clear();
    cbAlleDateien->setChecked(section_.isEmpty() || kvTools::Settings().ReadBool(section_, kAlle, true));
}

void TkvDatenWizard::SetFirstPage(ThvsWizardPage *page)
{
    for (ThvsWizardPage *p : {page, wpAuswDateien, wpUebernahme, wpFehler})
        p->SetWizard(Wizard);
    // counted once it shows: a run without refused files closes on its import page, which is then
    // the last page counted
    wpFehler->SetRuntimeVisible(false);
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
    Rows().Append();
    Rows().FieldByName(QStringLiteral("DATEI"))->SetAsString(file);
    Rows().FieldByName(QStringLiteral("MELDUNG"))->SetAsString(message);
    Rows().Post();
}

void TkvDatenWizard::ImportOne(const QString &file, const std::function<bool()> &import, const std::function<QString()> &reason)
{
    try {
        if (!import())
            AddError(file, reason());
    } catch (const kv::EAbort &) {
        throw;
    } catch (...) {
        AddError(file, kvui::ExceptionMessage(std::current_exception()));
    }
}

void TkvDatenWizard::StartFile(int index, const QString &name)
{
    lDateiname->setText(name);
    lDateiname->repaint();
    kvui::ShowBar(pbAlle, index);
}

QString TkvDatenWizard::Count(int n, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

void TkvDatenWizard::SayTaken(const QStringList &files, const QString &what, const QStringList &moved, const QStringList &tours)
{
    QString text = QStringLiteral("%1 von %2 übernommen").arg(files.size()).arg(Count(int(chosen_.size()), QStringLiteral("Datei"), QStringLiteral("Dateien")));
    if (!files.isEmpty() && !what.isEmpty())
        text += QStringLiteral(": ") + what;
    text += QLatin1Char('.');
    if (!tours.isEmpty())
        text += QStringLiteral("\nTouren: ") + tours.join(QStringLiteral("; "));
    if (!files.isEmpty())
        text += QStringLiteral("\nDateien: ") + files.join(QStringLiteral(", "));
    QStringList folders;
    for (const QString &f : moved)
        if (const QString dir = QDir::toNativeSeparators(QFileInfo(f).absolutePath()); !folders.contains(dir))
            folders << dir;
    if (!folders.isEmpty())
        text += QStringLiteral("\nDie Dateien wurden verschoben nach: ") + folders.join(QStringLiteral(", "));
    lErgebnis->setText(text);
}

void TkvDatenWizard::RunImport()
{
    Rows().EmptyTable();
    lErgebnis->clear();
    // the run ends on the last page, which says what was taken, also when a file failed
    auto end = qScopeGuard([this] {
        const bool refused = Rows().RecordCount() > 0;
        for (QWidget *w : {static_cast<QWidget *>(lFehler), static_cast<QWidget *>(Grid()), static_cast<QWidget *>(mMeldung)})
            w->setVisible(refused);
        lErgebnis->setVisible(!lErgebnis->text().isEmpty());
        ShowResult(wpFehler);
    });
    ImportFiles();
}

void TkvDatenWizard::ShowResult(ThvsWizardPage *page)
{
    imported_ = true;
    if (Rows().RecordCount() > 0)
        Rows().First();
    Wizard->BtnCancel()->SetCaption(QStringLiteral("&Ende"));
    if (page) {
        page->SetRuntimeVisible(true);
        Wizard->SetActivePage(page);
    }
}

bool TkvDatenWizard::eventFilter(QObject *o, QEvent *e)
{
    if (o == window() && e->type() == QEvent::Close && imported_ && !ending_) {
        ending_ = true;
        e->ignore();
        kvui::Guarded([this] { End(); });
        return true;
    }
    return TkvImportFrame::eventFilter(o, e);
}

void TkvDatenWizard::End()
{
    if (imported_)
        CloseParent(mrOk);
    else
        static_cast<TDatenPages *>(Wizard)->Close();
}
