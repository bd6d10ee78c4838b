// The document writer's events, sections and tabs, and the replay onto PDF, printer and image.
#include "platform/report/kv_writer.h"

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv::report;

namespace {

// Extracts the text with pdftotext; the dash sends it to standard output. The layout option keeps
// words of one row on one line, which the pattern for the styled words relies on. If the tool
// cannot run, the result is empty, so a check that some text is absent means something only beside
// one that finds text.
QString pdfText(const QString &file)
{
    QProcess proc;
    proc.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    proc.waitForFinished(60000);
    return QString::fromUtf8(proc.readAllStandardOutput());
}

// Two pages: a header line on each, a tab row with box lines and shading, a footer with the page.
Document writerSample(QStringList *events = nullptr)
{
    // The callbacks capture this writer and the log by reference, so execute() has to run before
    // the function returns.
    Writer w;
    w.marginLeft = w.marginTop = w.marginBottom = 1;
    auto log = [&](const char *e) { if (events) events->append(QStringLiteral("%1:%2").arg(QLatin1String(e)).arg(w.currentPage())); };
    // Runs before the header on each page and sets the body area, 3 to 27 cm. The header at 2 and
    // the footer at 28.5 lie outside it. The page number has already advanced when this is logged.
    w.onNewPage = [&] { log("new"); w.sectionTop = 3; w.sectionBottom = 27; };
    w.onPrintHeader = [&] { log("head"); w.yPos = 2; w.printLeft(QStringLiteral("Kopfzeile"), 1); };
    w.onPrintFooter = [&] { log("foot"); w.yPos = 28.5; w.printRight(QStringLiteral("Seite %1").arg(w.currentPage()), 20); };
    w.onPrint = [&] {
        log("print");
        EXPECT_NEAR(w.lineTop(), 3, 1e-9); // the content starts at the section top, not where the header wrote
        // The first cell spans 1 to 5 cm. The second, given -1 as its position, follows on from 5
        // to 8 cm, and its shade of 20 is what the image test samples at 6.5 cm.
        w.setTab(1, tjLeft, 4, 5, blAll, 0);
        w.setTab(-1, tjRight, 3, 5, blLeft | blRight, 20);
        w.printTab(QStringLiteral("Menge"));
        // The overrides add a top side that this tab's own left and right lines lack. The bottom
        // is kept as the tab has it, without a line, so the cell yields three lines.
        w.printTab(QStringLiteral("1,7"), -2, -2, -2, Writer::keep, Writer::keep);
        w.newLine();
        w.setStyleBit(fsBold, true);
        w.printBlock(QStringLiteral("links und rechts bündig"), 1, 19);
        // Ends page 1 from inside the print event: its footer, then the new-page and header events
        // of page 2, run before this returns. The rectangle below lands on page 2 and stays out of
        // page 1's line count.
        w.newPage();
        w.printCenter(QStringLiteral("Mitte"), 10.5);
        w.pen.width = 0.5;
        w.rectangle(1, 10, 5, 12);
    };
    w.execute();
    EXPECT_FALSE(w.executing());
    return w.takeDocument();
}

} // namespace

TEST(Writer, EventsRunInTheOrderTheLayoutsRelyOn)
{
    QStringList events;
    const Document doc = writerSample(&events);
    // The print event appears once although there are two pages, because the layout itself asks
    // for the break. The last footer follows when the print event has returned.
    EXPECT_EQ(events, QStringList({"new:1", "head:1", "print:1", "foot:1", "new:2", "head:2", "foot:2"}));
    ASSERT_EQ(doc.pageCount(), 2);
    // Page sizes are in millimetres, here A4, while the drawing positions are in centimetres.
    EXPECT_EQ(doc.pages[0].width, 210);
    EXPECT_EQ(doc.pages[0].height, 297);
    int lines = 0, fills = 0, blockWords = 0;
    for (const Step &s : doc.pages[0].steps) {
        lines += s.kind == Step::Line;
        fills += s.kind == Step::Fill;
        blockWords += s.kind == Step::Text && (s.text == QStringLiteral("links") || s.text == QStringLiteral("bündig"));
    }
    EXPECT_EQ(lines, 4 + 3);  // four sides of the first cell; left (override), right, top (override) of the second
    // A shade of 0 leaves no fill step, so only the second cell counts.
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(blockWords, 2); // justified by hand: one text step per word
    Writer idle;
    EXPECT_THROW(idle.newPage(), WriterError);
}

TEST(Writer, ReplayOntoPdfPrinterAndImage)
{
    const Document doc = writerSample();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("w.pdf"));
    writePdf(doc, pdf, QStringLiteral("Probe"));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Kopfzeile")));
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Mitte")));

    // A printer that writes to a PDF file needs no device, and its output can be read back as
    // text.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(QStringLiteral("p.pdf"));
    printer.setOutputFileName(printed);
    // First and last page, counted from 1 and both included. The image call below counts pages
    // from 0.
    printDocument(doc, printer, 2, 2);
    const QString ptext = pdfText(printed);
    EXPECT_TRUE(ptext.contains(QStringLiteral("Seite 2")));
    EXPECT_FALSE(ptext.contains(QStringLiteral("Seite 1")));

    const QImage img = pageImage(doc, 0, 100);
    // 210 mm at 100 dots per inch is 826.8 pixels, rounded up.
    EXPECT_EQ(img.width(), 827);
    // the shaded cell (20 % grey) right of 5 cm, on the first content line
    const QColor shade = img.pixelColor(int(6.5 / 2.54 * 100), int(3.2 / 2.54 * 100));
    // 20 % grey leaves 80 % of 255, which is 204.
    EXPECT_NEAR(shade.red(), 204, 3);
}

TEST(Document, ByteFormRefusesWhatItCannotRead)
{
    const Document doc = writerSample();
    const QByteArray bytes = doc.toBytes();
    EXPECT_TRUE(Document::fromBytes(bytes) == doc);
    struct Case { QByteArray bytes; const char *message; };
    QByteArray v2 = bytes;
    // The version number sits at offset 4. Writing to the copy detaches it, so the original bytes
    // stay intact for the other cases.
    v2[4] = 2;
    const Case cases[] = {
        {v2, "unbekannte Version 2"},
        {bytes.left(bytes.size() - 3), "unerwartetes Ende"},
        {bytes + "x", "nach dem Ende"},
        {QByteArray("PDF-1.4"), "kein Druckdokument"},
    };
    for (const Case &c : cases) {
        try {
            Document::fromBytes(c.bytes);
            ADD_FAILURE() << c.message;
        } catch (const DocumentError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

// A PDF page draws its lines, fills and texts gathered; where they touch they keep their order,
// and every text comes out in its font, colour and style.
TEST(Document, PdfKeepsTheOrderOfWhatTouches)
{
    Writer w;
    w.onPrint = [&] {
        w.pen.width = 2;                    // mm
        w.line(2, 5, 10, 5);                // covered by the red fill in its middle
        w.fillRect(4, 4, 6, 6, 0x0000FF);   // red
        w.pen.width = 1;
        // Runs from 3 to 7 cm, so it crosses the first fill, shows on bare paper between 6 and 6.5
        // cm, and has its end covered by the second fill.
        w.line(5, 3, 5, 7);                 // on the first red fill, under the second
        w.fillRect(4, 6.5, 6, 7.5, 0x0000FF);
        w.yPos = 10;
        w.printLeft(QStringLiteral("schlicht"), 2);
        w.setStyleBit(fsBold, true);
        w.printLeft(QStringLiteral("fett"), 6);
        // Each attribute is put back before the next one is set, so the words on this row differ
        // from the plain one in a single respect each.
        w.setStyleBit(fsBold, false);
        w.font.color = 0x0000FF;
        w.printLeft(QStringLiteral("rot"), 10);
        w.font.color = 0;
        w.setStyleBit(fsUnderline, true);
        w.printLeft(QStringLiteral("unterstrichen"), 14);
        w.setStyleBit(fsUnderline, false);
        w.yPos = 11;
        w.font.size = 14;
        w.printLeft(QStringLiteral("Größe 14 ß"), 2);
    };
    w.execute();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("o.pdf"));
    writePdf(w.document(), pdf);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("schlicht +fett +rot +unterstrichen")))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Größe 14 ß"))) << qPrintable(text);

    QProcess proc;
    // The tool adds the page number to the given prefix, so the single page arrives as o-1.png.
    proc.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), pdf,
                                            dir.filePath(QStringLiteral("o"))});
    proc.waitForFinished(60000);
    const QImage img(dir.filePath(QStringLiteral("o-1.png")));
    ASSERT_FALSE(img.isNull());
    // Turns centimetres into pixels; the 100 must match the resolution passed to pdftoppm. For
    // example, 5 cm falls on pixel 196.
    auto at = [&](double xCm, double yCm) { return img.pixelColor(int(xCm / 2.54 * 100), int(yCm / 2.54 * 100)); };
    const struct {
        double x, y;
        QColor color;
        const char *what;
    } cases[] = {
        {3, 5, Qt::black, "line alone"},
        {4.5, 5, Qt::red, "fill over the earlier line"},
        {5, 4.5, Qt::black, "later line over the fill"},
        {5, 6.2, Qt::black, "later line beside the fill"},
        {5, 6.8, Qt::red, "second fill over the line before it"},
    };
    for (const auto &c : cases) {
        const QColor p = at(c.x, c.y);
        // Red and black differ by 255 in the red channel, so a tolerance of 40 absorbs rendering
        // differences without confusing the two.
        EXPECT_NEAR(p.red(), c.color.red(), 40) << c.what;
        EXPECT_NEAR(p.green(), c.color.green(), 40) << c.what;
        EXPECT_NEAR(p.blue(), c.color.blue(), 40) << c.what;
    }
}
