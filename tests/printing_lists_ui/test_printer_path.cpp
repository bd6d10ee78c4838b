// The printer a list is shown with reaches the paper: the program's own preview, printer dialog
// and printer selection are installed, and the preview's "Drucken" prints on the printer of the
// list kind, as the printer dialog left it. The installed printers are outside the machine: a PDF
// printer of Qt named after the selected printer stands in for each.
#include "printing_lists/lists_fixture.h"

#include "database/product/kvListe.h"
#include "database/ui/kvListe_Printers.h"
#include "platform/ui/kv_gui_test.h"
#include "printing/lists/ui/dm_Liste_ui.h"
#include "printing/ui/hvsfrVorschau.h"

#include <QDialog>
#include <QPrintDialog>
#include <QPrintEngine>

using namespace liststest;
using namespace kvguitest;

namespace {

// Both tests tell the printers apart by file name: whatever printer is selected when
// PreparePrinter runs becomes the name of a PDF in the temporary folder, so a file that exists
// proves which printer was used.
class PrinterPath : public ListsTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ListsTest);
        dm_Liste_ui::InstallPrinterDialog();
        // Only these two names count as installed here; the second test stores a third name, which
        // therefore cannot be found.
        kvListe::Printers().AvailablePrinters = [] { return QStringList{QStringLiteral("Labor-Laser"), QStringLiteral("Briefdrucker")}; };
        kvListe::Printers().SelectPrinter(QString());
        dm_Liste::Hooks().PreparePrinter = [this](QPrinter &p) {
            const QString name = kvListe_Printers::SelectedPrinter();
            // The format is set first because QPrinter changes its print engine with the format,
            // and the printer name has to land on the PDF engine. An empty selection gives
            // standard.pdf, the mark of the default printer.
            p.setOutputFormat(QPrinter::PdfFormat);
            p.printEngine()->setProperty(QPrintEngine::PPK_PrinterName, name);
            p.setOutputFileName(tmp_.file((name.isEmpty() ? QStringLiteral("standard") : name) + QStringLiteral(".pdf")));
        };
    }
    void TearDown() override
    {
        kvListe::Printers() = {};
        ListsTest::TearDown();
    }
};

TEST_P(PrinterPath, ThePreviewPrintsOnTheListKindsPrinter)
{
    kvListe::WriteListPrinter(QString::fromLatin1(kvListe::KeyListPrinter), QStringLiteral("Labor-Laser"));
    kvListe::WriteListPrinter(QString::fromLatin1(kvListe::KeyLetterPrinter), QStringLiteral("Briefdrucker"));
    const struct {
        int listKind, druckAuswahl;
        // Kinds 1 and 2 belong to the list printer and kind 3 to the letter printer. The second
        // number goes into DRUCKAUSWAHL, where 1 brings up the printer dialog before the preview.
        const char *printer;
    } cases[] = {{2, 0, "Labor-Laser"}, {3, 0, "Briefdrucker"}, {3, 1, "Briefdrucker"}, {1, 1, "Labor-Laser"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1, dialog %2").arg(c.listKind).arg(c.druckAuswahl).toStdString());
        dm_Liste::FreeListeModule(); // the user's dialog choice is read once per module
        exec(QStringLiteral("update KV_NUTZER set DRUCKAUSWAHL=%1 where ID=10").arg(c.druckAuswahl));
        const QString pdf = tmp_.file(QString::fromLatin1(c.printer) + QStringLiteral(".pdf"));
        // Two cases share each printer, so a PDF left by the earlier one would satisfy the
        // existence check below.
        QFile::remove(pdf);
        ThvsPrint p;
        p.AllowDesign = false;
        textLayout(p, {QStringLiteral("Lieferantenbrief Seite eins"), QStringLiteral("Lieferantenbrief Seite zwei")});

        bool dialogShown = false;
        QString shownWith, shownInto;
        // reject() comes last and without a condition, so OutputReport can return even when no
        // preview widget is found; the recorded strings then stay empty and the comparisons fail.
        auto onPreview = [&](QWidget *w) {
            TfrVorschau *f = w->findChild<TfrVorschau *>();
            if (f && f->ChosenPrinter()) {
                shownWith = f->ChosenPrinter()->printerName();
                shownInto = f->ChosenPrinter()->outputFileName();
                f->acPrint->trigger();
            }
            if (const QString shots = qEnvironmentVariable("KV_UI_SHOTS"); f && !shots.isEmpty())
                w->grab().save(QDir(shots).filePath(QStringLiteral("list_preview.png")));
            static_cast<QDialog *>(w)->reject();
        };
        // The handlers must be in place before OutputReport, which blocks in the modal dialogs.
        // With the printer dialog in front, the preview's handler is set up from inside the first
        // one, before accept() lets the output go on.
        if (c.druckAuswahl)
            OnNextModal<QPrintDialog>([&](QWidget *w) {
                dialogShown = true;
                OnNextModal<QDialog>(onPreview, 60000);
                static_cast<QDialog *>(w)->accept();
            }, 60000);
        else
            OnNextModal<QDialog>(onPreview, 60000);
        TDavidParameter david;
        david.Versand = 1;
        EXPECT_TRUE(dm_Liste::OutputReport(p, quint8(c.listKind), 0, david));

        EXPECT_EQ(dialogShown, c.druckAuswahl == 1);
        EXPECT_EQ(shownWith, QString::fromLatin1(c.printer));
        EXPECT_EQ(shownInto, pdf);
        ASSERT_TRUE(QFile::exists(pdf));
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Seite eins")) && text.contains(QStringLiteral("Seite zwei"))) << text.toStdString();
        // the printer selected before the output is selected again
        EXPECT_EQ(kvListe_Printers::SelectedPrinter(), QString());
    }
    // No case fell back to the default printer.
    EXPECT_FALSE(QFile::exists(tmp_.file(QStringLiteral("standard.pdf"))));
}

TEST_P(PrinterPath, TheStandardPrinterAndAVanishedOneLeaveTheDefault)
{
    kvListe::WriteListPrinter(QString::fromLatin1(kvListe::KeyListPrinter), QStringLiteral("Etikettendrucker"));
    kvListe::WriteListPrinter(QString::fromLatin1(kvListe::KeyLetterPrinter), QString::fromLatin1(kvListe::StandardPrinter));
    for (int kind : {2, 3}) {
        // Deleting first keeps kind 3 from passing on the file of kind 2. Kind 2 has a stored name
        // that is not installed, kind 3 the StandardPrinter entry; both must end in standard.pdf.
        QFile::remove(tmp_.file(QStringLiteral("standard.pdf")));
        ThvsPrint p;
        textLayout(p, {QStringLiteral("Tourenliste")});
        dm_Liste::PrintDocument(p.RenderDocument(), kind);
        EXPECT_TRUE(QFile::exists(tmp_.file(QStringLiteral("standard.pdf")))) << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(Embedded, PrinterPath, ::testing::Values(::kvtest::FbMode::Embedded), ::kvtest::fbModeName);

} // namespace
