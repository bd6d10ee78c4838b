/*
 * Carries a file import from the choice of files to the closing account. Leaving the file page
 * copies the ticked entries into chosen_, and showing the import page starts RunImport, which
 * calls the subclass's ImportFiles. Refused or failed files become rows of the frame's table, and
 * these rows decide whether the last page shows its error list. Once ShowResult has set imported_,
 * ending the wizard or closing the window counts as OK instead of as a cancel.
 */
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

// The item's folder lies under Qt::UserRole itself, so the kind needs a role of its own.
constexpr int kKindRole = Qt::UserRole + 1;
// Also the key under which the tick is stored in the settings; with another text a stored choice
// would no longer be found and the box would start ticked.
const QString kAlle = QStringLiteral("alle Dateien");

// Passes the wizard's cancel button on to the frame, which knows whether an import has run.
class TDatenPages : public ThvsWizard {
public:
    using ThvsWizard::ThvsWizard;
    // The frame's end of the window.
    std::function<void()> Ends;
    // Calls the base version on purpose: the override below leads to End, which calls Close, and
    // the two would otherwise call each other without end.
    void Close() { ThvsWizard::DoCancel(); }

protected:
    // the import's end moves on from the page being set up: the buttons are those of its new page
    void DoChangePage() override { UpdateButtons(); }
    void DoCancel() override { Ends(); }
};

} // namespace

// AddError and the message memo look these fields up by name, so a renamed field has to be changed
// there too.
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
    // End is virtual and is called only on the button, so a subclass's own version takes effect.
    pages->Ends = [this] { End(); };
    wizard_ = pages;
    wizard_->setObjectName(QStringLiteral("wz"));
    SetContentArea(wizard_);

    wpAuswDateien_ = new ThvsWizardPage;
    wpAuswDateien_->setObjectName(QStringLiteral("wpAuswDateien"));
    lAuswDateien_ = new QLabel(QStringLiteral("Auswahl Dateien"), wpAuswDateien_);
    lbDaten_ = new QListWidget(wpAuswDateien_);
    lbDaten_->setObjectName(QStringLiteral("lbDaten"));
    lbDaten_->setSortingEnabled(true);
    lbDaten_->setFlow(QListView::TopToBottom);
    lbDaten_->setWrapping(true);
    lbDaten_->setResizeMode(QListView::Adjust);
    lbDaten_->setGridSize(QSize(220, 20));
    cbAlleDateien_ = new QCheckBox(QStringLiteral("alle Dateien"), wpAuswDateien_);
    cbAlleDateien_->setObjectName(QStringLiteral("cbAlleDateien"));
    auto *l1 = new QVBoxLayout(wpAuswDateien_);
    l1->addWidget(lAuswDateien_);
    l1->addWidget(lbDaten_, 1);
    l1->addWidget(cbAlleDateien_);
    connect(cbAlleDateien_, &QCheckBox::clicked, this, kvui::Slot([this](bool on) {
                // Keeps the list from signalling a change for each item while all of them are set.
                const QSignalBlocker block(lbDaten_);
                for (int i = 0; i < lbDaten_->count(); ++i)
                    lbDaten_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }));
    wpAuswDateien_->OnChanging = [this](QObject *, bool &) {
        // Rebuilt on each attempt to leave the page, so a corrected choice replaces the former
        // one.
        chosen_.clear();
        for (int i = 0; i < lbDaten_->count(); ++i) {
            const QListWidgetItem *it = lbDaten_->item(i);
            if (it->checkState() == Qt::Checked)
                chosen_ << TChosen{it->text(), it->data(Qt::UserRole).toString(), it->data(kKindRole).toInt()};
        }
        if (chosen_.isEmpty())
            RaiseInputError(QStringLiteral("Es wurde keine Datei ausgewählt."));
        // From here there is no way back to the file list, so the same choice cannot be started a
        // second time.
        wpUebernahme_->SetEnableBack(false);
    };

    wpUebernahme_ = new ThvsWizardPage;
    wpUebernahme_->setObjectName(QStringLiteral("wpUebernahme"));
    pbAlle_ = new QProgressBar(wpUebernahme_);
    pbAlle_->setObjectName(QStringLiteral("pbAlle"));
    lDateiname_ = new QLabel(wpUebernahme_);
    lDateiname_->setObjectName(QStringLiteral("lDateiname"));
    pbDaten_ = new QProgressBar(wpUebernahme_);
    pbDaten_->setObjectName(QStringLiteral("pbDaten"));
    auto *l2 = new QVBoxLayout(wpUebernahme_);
    l2->addWidget(new QLabel(QStringLiteral("Dateien"), wpUebernahme_));
    l2->addWidget(pbAlle_);
    l2->addSpacing(12);
    l2->addWidget(lDateiname_);
    l2->addWidget(pbDaten_);
    l2->addStretch(1);
    // the import runs while the wizard's buttons are off
    wpUebernahme_->OnShow = [this](QObject *) { RunImport(); };
    progress_ = std::make_unique<kvui::TkvBarProgress>(pbDaten_);

    wpFehler_ = new ThvsWizardPage;
    wpFehler_->setObjectName(QStringLiteral("wpFehler"));
    lErgebnis_ = new QLabel(wpFehler_);
    lErgebnis_->setObjectName(QStringLiteral("lErgebnis"));
    lErgebnis_->setWordWrap(true);
    lErgebnis_->hide();
    lHinweis_ = new QLabel(wpFehler_);
    lHinweis_->setObjectName(QStringLiteral("lHinweis"));
    lHinweis_->setWordWrap(true);
    lHinweis_->hide();
    lFehler_ = new QLabel(wpFehler_);
    auto *l3 = new QVBoxLayout(wpFehler_);
    l3->addWidget(lErgebnis_);
    l3->addWidget(lHinweis_);
    l3->addWidget(lFehler_);
    // The frame's own grid moves to the error page, so the rows written by AddError show up there
    // without being copied.
    Grid()->setParent(wpFehler_);
    l3->addWidget(Grid(), 1);
    // a grid cell shows what fits: the chosen file's whole message stands below the list
    mMeldung_ = new kvui::TkvDBMemo(wpFehler_);
    mMeldung_->setObjectName(QStringLiteral("mMeldung"));
    mMeldung_->setReadOnly(true);
    mMeldung_->Binding().EditorReadOnly = true;
    mMeldung_->SetDataSource(&Source());
    mMeldung_->SetDataField(QStringLiteral("MELDUNG"));
    // Room for four lines of text: with a line spacing of 15 and a frame of 1 this gives 60 + 2 +
    // 8 = 70 pixels.
    mMeldung_->setFixedHeight(mMeldung_->fontMetrics().lineSpacing() * 4 + 2 * mMeldung_->frameWidth() + 8);
    l3->addWidget(mMeldung_);
    wpFehler_->SetEnableBack(false);
    resize(560, 400);
}

TkvDatenWizard::~TkvDatenWizard()
{
    // The box still exists here, since Qt deletes child widgets only in the base destructor.
    // Without a section nothing is stored.
    if (!section_.isEmpty())
        kvTools::Settings().WriteBool(section_, kAlle, cbAlleDateien_->isChecked());
}

void TkvDatenWizard::DoInit()
{
    TkvImportFrame::DoInit();
    // Watches the window the frame stands in at this moment, so that eventFilter sees its Close
    // event.
    window()->installEventFilter(this);
    lDateiname_->clear();
    cbAlleDateien_->setChecked(section_.isEmpty() || kvTools::Settings().ReadBool(section_, kAlle, true));
}

void TkvDatenWizard::SetProgress(std::unique_ptr<kvui::TkvBarProgress> progress)
{
    // Replacing the object destroys the former one, so a pointer obtained from Progress() earlier
    // must not be used any more.
    progress_ = std::move(progress);
}

void TkvDatenWizard::SetFirstPage(ThvsWizardPage *page)
{
    // The order of this list is the order of the pages.
    for (ThvsWizardPage *p : {page, wpAuswDateien_, wpUebernahme_, wpFehler_})
        p->SetWizard(wizard_);
    // counted once it shows: a run without refused files closes on its import page, which is then
    // the last page counted
    wpFehler_->SetRuntimeVisible(false);
}

void TkvDatenWizard::FillFiles(const QStringList &folders)
{
    QList<TChosen> files;
    // Hidden and system files are listed as well. Files of several folders end up in one list
    // sorted by name, each keeping its own folder.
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
    const QSignalBlocker block(lbDaten_);
    lbDaten_->clear();
    // Must be set before the items go in: with sorting on, the list would rearrange files given in
    // an order of their own.
    lbDaten_->setSortingEnabled(byName);
    for (const TChosen &f : files) {
        auto *it = new QListWidgetItem(f.Name, lbDaten_);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(cbAlleDateien_->isChecked() ? Qt::Checked : Qt::Unchecked);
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

// The reason is asked for only after import has returned false, so it can report what that very
// call left behind.
void TkvDatenWizard::ImportOne(const QString &file, const std::function<bool()> &import, const std::function<QString()> &reason)
{
    try {
        // This handler has to stand before the general one, which would list a cancel as a failed
        // file and let the run go on.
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
    lDateiname_->setText(name);
    // Draws the name at once; a plain setText would wait for the event loop, which the import may
    // hold up for the length of the file.
    lDateiname_->repaint();
    kvui::ShowBar(pbAlle_, index);
}

QString TkvDatenWizard::Count(int n, const QString &one, const QString &many)
{
    // Only 1 takes the singular: 0 gives "0 Touren".
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

void TkvDatenWizard::SayTaken(const QStringList &files, const QString &what, const QStringList &moved, const QStringList &tours,
                              const QString &note)
{
    // Two files taken of three chosen read "2 von 3 Dateien übernommen: 2 Touren mit 6 Proben.";
    // with none taken, the part after the colon is left out.
    QString text = QStringLiteral("%1 von %2 übernommen").arg(files.size()).arg(Count(int(chosen_.size()), QStringLiteral("Datei"), QStringLiteral("Dateien")));
    if (!files.isEmpty() && !what.isEmpty())
        text += QStringLiteral(": ") + what;
    text += QLatin1Char('.');
    if (!tours.isEmpty())
        text += QStringLiteral("\nTouren: ") + tours.join(QStringLiteral("; "));
    if (!files.isEmpty())
        text += QStringLiteral("\nDateien: ") + files.join(QStringLiteral(", "));
    QStringList folders;
    // Names each target folder once, however many files went there.
    for (const QString &f : moved)
        if (const QString dir = QDir::toNativeSeparators(QFileInfo(f).absolutePath()); !folders.contains(dir))
            folders << dir;
    if (!folders.isEmpty())
        text += QStringLiteral("\nDie Dateien wurden verschoben nach: ") + folders.join(QStringLiteral(", "));
    lErgebnis_->setText(text);
    lHinweis_->setText(note);
}

void TkvDatenWizard::RunImport()
{
    // The row count decides at the end whether files were refused, so rows of an earlier run must
    // be gone first.
    Rows().EmptyTable();
    lErgebnis_->clear();
    lHinweis_->clear();
    // the run ends on the last page, which says what was taken, also when a file failed
    auto end = qScopeGuard([this] {
        // Runs after ImportFiles has been left, and so after any guard inside it that calls
        // SayTaken; the texts are therefore in place when their visibility is decided here.
        const bool refused = Rows().RecordCount() > 0;
        for (QWidget *w : {static_cast<QWidget *>(lFehler_), static_cast<QWidget *>(Grid()), static_cast<QWidget *>(mMeldung_)})
            w->setVisible(refused);
        lErgebnis_->setVisible(!lErgebnis_->text().isEmpty());
        lHinweis_->setVisible(!lHinweis_->text().isEmpty());
        ShowResult(wpFehler_);
    });
    ImportFiles();
}

void TkvDatenWizard::ShowResult(ThvsWizardPage *page)
{
    // From now on End closes with OK and the title bar's close button is treated like "&Ende".
    imported_ = true;
    // Goes back to the first refused file, as appending leaves the last one current; the memo
    // shows the current row's message.
    if (Rows().RecordCount() > 0)
        Rows().First();
    wizard_->BtnCancel()->SetCaption(QStringLiteral("&Ende"));
    if (page) {
        // The error page was taken out of view in SetFirstPage, so it is made visible before it
        // becomes the active one.
        page->SetRuntimeVisible(true);
        wizard_->SetActivePage(page);
    }
}

bool TkvDatenWizard::eventFilter(QObject *o, QEvent *e)
{
    // Before an import the window closes in the normal way. Afterwards the first Close event is
    // held back and End runs in its place; ending_ lets the Close event that End may cause pass
    // through instead of starting End again.
    if (o == window() && e->type() == QEvent::Close && imported_ && !ending_) {
        ending_ = true;
        e->ignore();
        kvui::Guarded([this] { End(); });
        return true;
    }
    return TkvImportFrame::eventFilter(o, e);
}

// The cast holds because the constructor creates the wizard as TDatenPages.
void TkvDatenWizard::End()
{
    if (imported_)
        CloseParent(mrOk);
    else
        static_cast<TDatenPages *>(wizard_)->Close();
}
