/*
 * Lets the user pick printers and output folders and switch the printer dialog on or off. The
 * values live in two places: printers and folders go through kvListe and kvTools to the settings,
 * while DRUCKAUSWAHL is a column of the user's row, edited through qNutzer and dsNutzer inside Tr.
 * LoadSettings fills the widgets from both, ValidateSettings checks the folders, and SaveSettings
 * writes both back. Only the user row is covered by the transaction.
 */
#include "shell/settings/ui/fr_EinstDruck.h"

#include "database/data/hvs_dbtools.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvListe.h"
#include "database/product/kvTools.h"
#include "foundation/Hvs_ini.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_folderbox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

const kvui::TkvFieldTable TfrEinstDruck::Fields = {
    {.FieldName = "Drucker Liste", .Caption = "Listen", .Editor = kvui::TkvEditorKind::Combo},
    {.FieldName = "Drucker Briefe", .Caption = "Briefe", .Editor = kvui::TkvEditorKind::Combo},
    {.FieldName = "Druck PDF_Datei", .Caption = "Ausgabe PDF-Dateien"},
    {.FieldName = "David", .Caption = "Ausgabe DAVID-Dateien"},
    {.FieldName = "IrfanView", .Caption = "Verzeichnis Ghostscript"},
    {.FieldName = "DRUCKAUSWAHL", .Caption = "Druckerauswahl einblenden", .Editor = kvui::TkvEditorKind::CheckBox,
     .CheckedValue = 1, .UncheckedValue = 0},
};

namespace {
// Directory kinds for kvTools. Loading and saving must use the same number for a folder, or it
// would be read from one entry and written to another.
constexpr int kPdf = 10, kDavid = 11, kGhostscript = 12;

// The standard printer is entry 0, ahead of the installed ones, so the box has a valid choice even
// when no printer list is available.
void fillPrinters(QComboBox *box, const QString &stored)
{
    box->clear();
    box->addItem(QString::fromUtf8(kvListe::StandardPrinter));
    if (kvListe::Printers().AvailablePrinters)
        box->addItems(kvListe::Printers().AvailablePrinters());
    const int i = box->findText(stored);
    // a printer no longer installed falls back to the standard printer
    box->setCurrentIndex(i > 0 ? i : 0);
}
} // namespace

TfrEinstDruck::TfrEinstDruck(QWidget *owner) : TfrcEinstellungen(owner), Tr(dmDB->db, this, QStringLiteral("Tr"))
{
    setProperty("helpKeyword", QStringLiteral("einstellungen_druck"));
    qNutzer.SetDatabase(&dmDB->db);
    qNutzer.SetTransaction(&Tr);
    // the user row without its password hash: this page has no business with it
    qNutzer.SetSQL(QStringLiteral("SELECT ID, DRUCKAUSWAHL FROM KV_NUTZER where ID=:NUTZER"));
    qNutzer.UpdateTable = QStringLiteral("KV_NUTZER");
    dsNutzer.SetDataSet(&qNutzer);
    OwnDataSets << &qNutzer;

    // The name must be in Fields, as the entry found is dereferenced at once.
    auto caption = [](const char *f) { return kvui::FindFieldDef(Fields, QString::fromLatin1(f))->Caption; };
    auto *gbDrucker = new QGroupBox(QStringLiteral(" Auswahl Drucker "), this);
    cbListe = new QComboBox(gbDrucker);
    cbBriefe = new QComboBox(gbDrucker);
    auto *fd = new QFormLayout(gbDrucker);
    fd->addRow(caption("Drucker Liste"), cbListe);
    fd->addRow(caption("Drucker Briefe"), cbBriefe);
    edPDF = new kvui::TkvFolderBox(this);
    edDavid = new kvui::TkvFolderBox(this);
    edGhostscript = new kvui::TkvFolderBox(this);
    // An empty folder is a valid value here: LoadSettings leaves it empty when nothing is stored.
    edGhostscript->edit()->setPlaceholderText(QStringLiteral("(Suchpfad)"));
    // the settings they show, named as a data-aware editor names its field
    for (const auto &[editor, key] : {std::pair<QWidget *, const char *>{cbListe, "Drucker Liste"}, {cbBriefe, "Drucker Briefe"},
                                      {edPDF, "Druck PDF_Datei"}, {edDavid, "David"}, {edGhostscript, "IrfanView"}})
        kvui::ShowsField(editor, QString::fromLatin1(key));
    cbDruckauswahl = new kvui::TkvDBCheckBox(caption("DRUCKAUSWAHL"), this);
    cbDruckauswahl->ValueChecked = 1;
    cbDruckauswahl->ValueUnchecked = 0;
    cbDruckauswahl->SetDataSource(&dsNutzer);
    cbDruckauswahl->SetDataField(QStringLiteral("DRUCKAUSWAHL"));
    auto *form = new QFormLayout;
    form->addRow(caption("Druck PDF_Datei"), edPDF);
    form->addRow(caption("David"), edDavid);
    form->addRow(caption("IrfanView"), edGhostscript);
    form->addRow(QString(), cbDruckauswahl);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(gbDrucker);
    lay->addLayout(form);
    lay->addStretch();
}

TfrEinstDruck::~TfrEinstDruck()
{
    // The check box loses its query before the query closes, and Tr ends last, after the data set
    // that reads through it.
    dsNutzer.SetDataSet(nullptr);
    hvs_dbtools::CloseFrameDataSets(OwnDataSets);
    Tr.rollbackIfActive();
}

void TfrEinstDruck::LoadSettings()
{
    // The parameter is set before the reopening, because the query selects its row by it.
    qNutzer.Params().ParamByName(QStringLiteral("NUTZER")).SetAsInteger(dmDB->GetAnmeldung(2));
    hvs_dbtools::ReopenFrameDataSet(qNutzer, window());
    // Runs after the opening, as it works on the query's fields; the other table entries are
    // settings and have no column there.
    kvui::ApplyToFields({*kvui::FindFieldDef(Fields, QStringLiteral("DRUCKAUSWAHL"))}, qNutzer);
    fillPrinters(cbListe, kvListe::ReadListPrinter(kvTools::Settings(), QString::fromUtf8(kvListe::KeyListPrinter)));
    fillPrinters(cbBriefe, kvListe::ReadListPrinter(kvTools::Settings(), QString::fromUtf8(kvListe::KeyLetterPrinter)));
    edPDF->setFolder(kvTools::GetVerzeichnis(1, kPdf));
    edDavid->setFolder(kvTools::GetVerzeichnis(1, kDavid));
    // never set: empty, so that gs comes from the search path (not the documents folder)
    const kvTools::TVerzeichnisKey gs = kvTools::VerzeichnisKey(kGhostscript);
    edGhostscript->setFolder(kvTools::Settings().ReadString(gs.Section, gs.Key, QString()));
}

void TfrEinstDruck::SaveSettings()
{
    // Posted first: if the user row is refused with an exception, no printer or folder has been
    // written yet.
    hvs_dbtools::PostIfEditing(qNutzer);
    kvListe::WriteListPrinter(kvTools::Settings(), QString::fromUtf8(kvListe::KeyListPrinter), cbListe->currentText());
    kvListe::WriteListPrinter(kvTools::Settings(), QString::fromUtf8(kvListe::KeyLetterPrinter), cbBriefe->currentText());
    kvTools::SetVerzeichnis(1, kPdf, edPDF->folder());
    kvTools::SetVerzeichnis(1, kDavid, edDavid->folder());
    kvTools::SetVerzeichnis(1, kGhostscript, edGhostscript->folder());
    Tr.commitIfActive();
}

// Printers and folders need no undoing, since this page writes them to the settings only in
// SaveSettings.
void TfrEinstDruck::CancelSettings()
{
    hvs_dbtools::CancelIfEditing(qNutzer);
    Tr.rollbackIfActive();
}

// Checks the folders in the order PDF, DAVID, Ghostscript and stops at the first that fails, with
// the focus in its edit for correction.
bool TfrEinstDruck::ValidateSettings()
{
    if (!kvTools::CheckVerzeichnis(edPDF->folder(), QStringLiteral("Ausgabe PDF-Dateien"))) {
        edPDF->edit()->setFocus();
        return false;
    }
    // A blank DAVID folder, also one of spaces, skips the check.
    if (!edDavid->folder().trimmed().isEmpty() && !kvTools::CheckDavidVerzeichnis(edDavid->folder())) {
        edDavid->edit()->setFocus();
        return false;
    }
    if (!kvTools::CheckIrfanViewVerzeichnis(edGhostscript->folder())) {
        edGhostscript->edit()->setFocus();
        return false;
    }
    return true;
}
