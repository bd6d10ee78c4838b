/*
 * Builds the first wizard page, with dairy and folder, and imports the chosen tanker files.
 * Opening the wizard loads the folder stored for no dairy, and picking a dairy loads that dairy's
 * own. Leaving the page fixes the dairy id and the folder, fills the shared file list and stores
 * the folder for next time. ImportFiles then runs the files through one TdmTankwagen object, whose
 * list of tours grows over the run, and ends with a test for barcodes that occur twice.
 */
#include "lab/files/ui/fr_DatenTWagen.h"

#include "database/data/kvMessages.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "lab/files/dm_Tankwagen.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_folderbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>

TfrDatenTWagen::TfrDatenTWagen(kv::fb::Database &db, int job, const QString &archiveRoot, QWidget *owner)
    : TkvDatenWizard(db, job, archiveRoot, QStringLiteral("Einlesen Tankwagendatei"), owner)
{
    setObjectName(QStringLiteral("frDatenTWagen"));
    setProperty("helpKeyword", QStringLiteral("tankwagendaten_uebernehmen"));
    wpVerzTWagen = new ThvsWizardPage;
    wpVerzTWagen->setObjectName(QStringLiteral("wpVerzTWagen"));
    edMolkerei = new QComboBox(wpVerzTWagen);
    edMolkerei->setObjectName(QStringLiteral("edMolkerei"));
    // The empty entry comes first and carries id 0, so a fresh page stands for no dairy.
    edMolkerei->addItem(QString(), 0);
    {
        // The block ends the statement and its read-only transaction as soon as the box is filled,
        // so neither stays open while the wizard is shown.
        kv::fb::Transaction tr(db, QStringLiteral("frDatenTWagen"), QStringLiteral("FormCreate.tr"), kv::fb::TransactionParams::readOnlyCommitted());
        kv::fb::Statement q(db, tr, QStringLiteral("select M.ID, M.NUMMER, A.KURZ from KV_MOLKEREI M join KV_ADRESSE A on A.ID=M.ID "
                                                   "where M.ID > 1000 order by M.NUMMER"));
        q.execute();
        while (q.next())
            edMolkerei->addItem(QStringLiteral("%1 - %2").arg(kvTools::NummerText(q.field(1).asInteger(), 0), q.field(2).asString()),
                                q.field(0).asInteger());
    }
    cbTWagen = new kvui::TkvFolderBox(wpVerzTWagen);
    cbTWagen->setObjectName(QStringLiteral("cbTWagen"));
    auto *form = new QFormLayout(wpVerzTWagen);
    lMolkerei = new QLabel(QStringLiteral("&Molkerei"), wpVerzTWagen);
    lMolkerei->setBuddy(edMolkerei);
    form->addRow(lMolkerei, edMolkerei);
    auto *lVerz = new QLabel(QStringLiteral("&Verzeichnis"), wpVerzTWagen);
    lVerz->setBuddy(cbTWagen->edit());
    form->addRow(lVerz, cbTWagen);
    // Connected after the entries are in: the first addItem already changes the current index and
    // would otherwise trigger DairyChanged during construction.
    connect(edMolkerei, &QComboBox::currentIndexChanged, this, kvui::Slot([this](int) { DairyChanged(); }));

    wpVerzTWagen->OnChanging = [this](QObject *, bool &allow) {
        // A disabled box counts as no dairy, whatever entry it shows.
        molkereiId_ = edMolkerei->isEnabled() ? edMolkerei->currentData().toInt() : 0;
        const QString text = cbTWagen->folder().trimmed();
        folder_ = text.isEmpty() ? QString() : QDir::cleanPath(text) + QLatin1Char('/');
        if (text.isEmpty() || !QFileInfo(folder_).isDir())
            RaiseInputError(QStringLiteral("Verzeichnis \"%1\" ist ungültig!").arg(folder_));
        FillFiles({folder_});
        QString caption = QStringLiteral("Auswahl Dateien");
        // The number is the entry's text up to the first blank: "12 - Nord" gives "Molkerei 12 -
        // Auswahl Dateien".
        if (molkereiId_ > 0)
            caption = QStringLiteral("Molkerei %1 - %2").arg(edMolkerei->currentText().section(QLatin1Char(' '), 0, 0), caption);
        lAuswDateien()->setText(caption);
        if (lbDaten()->count() == 0) {
            allow = false;
            RaiseInputError(QStringLiteral("Verzeichnis ist leer!"));
        }
        // Stored only once the folder has proved to exist and to hold files, and under the dairy
        // chosen, so a mistyped path does not replace the stored one. The text is kept as entered,
        // without the added slash.
        kvTools::SetVerzeichnis(molkereiId_, 0, text);
    };
    lFehler()->setText(QStringLiteral("folgende Dateien wurden nicht bzw. nur teilweise übernommen"));
    SetFirstPage(wpVerzTWagen);
}

void TfrDatenTWagen::DoInit()
{
    TkvDatenWizard::DoInit();
    cbTWagen->setFolder(kvTools::GetVerzeichnis(0, 0));
    // Without this setting the dairy box stays disabled and the one folder under id 0 serves all
    // files.
    const bool perDairy = kvTools::Settings().ReadBool(QStringLiteral("Verzeichnis"), QStringLiteral("TWagen Molk"), false);
    edMolkerei->setEnabled(perDairy);
    lMolkerei->setEnabled(perDairy);
}

void TfrDatenTWagen::DairyChanged()
{
    cbTWagen->setFolder(kvTools::GetVerzeichnis(edMolkerei->currentData().toInt(), 0));
}

void TfrDatenTWagen::ImportFiles()
{
    TdmTankwagen m(Db(), Job(), ArchiveRoot());
    m.SetProgressBar(Progress());
    m.AskOld = [](const QString &q) { return kvMessages::YesNo(q); };
    // One step more than there are files, for the barcode test: three files make a range of 0 to
    // 4.
    kvui::ShowBar(pbAlle(), 0, int(Chosen().size()) + 1);
    int i = 0;
    QStringList files, moved, taken, withoutDairy;
    // said also when a file fails: what the files before it brought stays taken
    const auto said = qScopeGuard([&] {
        // a tour whose suppliers were all not found is in no dairy: nobody would look for it there
        QString note;
        if (!withoutDairy.isEmpty())
            note = QStringLiteral("Ohne Molkerei (kein Lieferant der Tour gefunden): ") + withoutDairy.join(QStringLiteral("; "));
        SayTaken(files,
                 QStringLiteral("%1 mit %2").arg(Count(int(m.ImportedTours().size()), QStringLiteral("Tour"), QStringLiteral("Touren")),
                                                Count(m.ImportedSamples(), QStringLiteral("Probe"), QStringLiteral("Proben"))),
                 moved, taken, note);
    });
    for (const TChosen &c : Chosen()) {
        StartFile(i++, c.Name);
        // The number of tours before this file; what lies beyond it afterwards came from this
        // file, both for the texts and for the test whether the file counts.
        const qsizetype tours = m.ImportedTours().size();
        ImportOne(
            c.Name,
            [&] {
                const bool whole = m.ImportFile(molkereiId_, c.Name, c.Folder);
                taken << m.ImportedTourTexts(tours);
                // Assigned, not appended as the tour texts are, so the note shows the list as it
                // stood after the last import that returned.
                withoutDairy = m.ToursWithoutDairyTexts();
                return whole;
            },
            [&] { return m.ErrorText(); });
        // a file only partly taken counts: its new tours are in
        if (m.ImportedTours().size() > tours)
            files << c.Name;
        moved << m.ArchivedFiles();
    }
    // Here i equals the number of files, so the test takes the bar's last step. A cancel leaves
    // the loop by exception and skips the test, while the account above is still given.
    StartFile(i++, QStringLiteral("Test doppelter Barcode"));
    const int n = m.TestDoppelteBarcodes();
    if (n > 0)
        kvMessages::ShowInfo(QStringLiteral("%1 Proben mit doppelten Barcode").arg(n));
    kvui::ShowBar(pbAlle(), i);
}
