/*
 * Builds the first wizard page, where the user ticks kinds of analysis, and runs the import of the
 * files chosen afterwards. Leaving the page turns the ticks into a bit mask and a list of folders,
 * and the shared wizard lists the files found there. Later ImportFiles hands the mask and each
 * chosen file to one TdmLabordaten object, adding up samples and archived files for the closing
 * account.
 */
#include "lab/files/ui/fr_DatenLabor.h"

#include "database/product/kvAnalysisTypes.h"
#include "database/product/kvTools.h"
#include "lab/files/dm_Labordaten.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_boundary.h"

#include <algorithm>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <QVBoxLayout>

TfrDatenLabor::TfrDatenLabor(kv::fb::Database &db, int job, const QString &archiveRoot, QWidget *owner)
    : TkvDatenWizard(db, job, archiveRoot, QStringLiteral("Einlesen Labordaten"), owner)
{
    setObjectName(QStringLiteral("frDatenLabor"));
    setProperty("helpKeyword", QStringLiteral("labordaten_uebernehmen"));
    wpVerz = new ThvsWizardPage;
    wpVerz->setObjectName(QStringLiteral("wpVerz"));
    gbLabordaten = new QGroupBox(QStringLiteral(" Auswahl Labordaten "), wpVerz);
    auto *g = new QVBoxLayout(gbLabordaten);
    // The boxes are appended in the order of the type table, because the page's OnChanging finds a
    // box's type again by the same index.
    for (const auto &t : kvAnalysisTypes::All()) {
        auto *cb = new QCheckBox(QString::fromUtf8(t.Caption), gbLabordaten);
        // every kind ticked: Weiter > lists the files of all folders, or names the one missing
        cb->setChecked(true);
        Arten << cb;
        g->addWidget(cb);
    }
    cbAlleLabordaten = new QCheckBox(QStringLiteral("alle auswählen"), wpVerz);
    cbAlleLabordaten->setObjectName(QStringLiteral("cbAlleLabordaten"));
    cbAlleLabordaten->setChecked(true);
    auto *l = new QVBoxLayout(wpVerz);
    l->addWidget(gbLabordaten);
    l->addWidget(cbAlleLabordaten);
    l->addStretch(1);
    // The signal is clicked, so only the user's own click sets all kinds; unticking a single kind
    // later leaves this box as it is.
    connect(cbAlleLabordaten, &QCheckBox::clicked, this, kvui::Slot([this](bool on) {
                for (QCheckBox *cb : Arten)
                    cb->setChecked(on);
            }));
    wpVerz->OnChanging = [this](QObject *, bool &) {
        // Starts from zero each time, as the user can come back to this page and untick a kind.
        requested_ = 0;
        QStringList folders;
        for (int i = 0; i < Arten.size(); ++i) {
            if (!Arten[i]->isChecked())
                continue;
            const auto &type = kvAnalysisTypes::All()[size_t(i)];
            // One bit per kind: types 0 and 2 ticked give 1 | 4 = 5.
            requested_ |= 1 << type.Type;
            const QString text = kvTools::GetVerzeichnis(1, type.FolderKind).trimmed();
            // cleanPath drops a trailing slash, so "C:/labor" and "C:/labor/" both become
            // "C:/labor/" and compare as equal below.
            const QString folder = text.isEmpty() ? QString() : QDir::cleanPath(text) + QLatin1Char('/');
            // Kinds may share a folder; listing it twice would offer each of its files twice. The
            // kind's bit is already set by then.
            if (folders.contains(folder))
                continue;
            if (text.isEmpty() || !QFileInfo(folder).isDir())
                RaiseInputError(QStringLiteral("Verzeichnis \"%1\" ist ungültig!").arg(folder));
            folders << folder;
        }
        FillFiles(folders);
        // With no kind ticked the folder list is empty too and the file list ends up cleared, so
        // the mask decides which of the two messages fits.
        if (lbDaten()->count() == 0)
            RaiseInputError(requested_ ? QStringLiteral("Verzeichnis ist leer!")
                                       : QStringLiteral("Es wurde keine Labordatenart ausgewählt."));
    };
    lFehler()->setText(QStringLiteral("folgende Dateien wurden nicht übernommen"));
    SetFirstPage(wpVerz);
}

void TfrDatenLabor::ImportFiles()
{
    TdmLabordaten m(Db(), Job(), ArchiveRoot());
    m.SetProgress(Progress());
    kvui::ShowBar(pbAlle(), 0, int(Chosen().size()));
    int i = 0, samples = 0, assigned = 0;
    QStringList files, moved;
    // said also when a file fails: what the files before it brought stays taken
    const auto said = qScopeGuard([&] {
        SayTaken(files,
                 QStringLiteral("%1, davon %2 einer Tour zugeordnet").arg(Count(samples, QStringLiteral("Probe"), QStringLiteral("Proben"))).arg(assigned),
                 moved);
    });
    for (const TChosen &c : Chosen()) {
        StartFile(i++, c.Name);
        bool taken = false;
        // ImportOne returns nothing, so the lambda keeps the result in taken; it stays false when
        // the import throws, and the file is then not counted.
        ImportOne(c.Name, [&] { return taken = m.ImportFile(c.Folder, requested_, c.Name); }, [&] { return m.ErrorText(); });
        if (taken) {
            files << c.Name;
            samples += int(m.Records().size());
            assigned += int(std::count_if(m.Records().begin(), m.Records().end(), [](const TLabRecord &r) { return r.PROBE.has_value(); }));
        }
        // Added for refused files as well, outside the test for taken.
        moved << m.ArchivedFiles();
    }
    kvui::ShowBar(pbAlle(), i);
}
