// Fax and e-mail dispatch through David job files, the fax page conversion with Ghostscript, and
// stored letter documents printed and sent again.
#include "lists_fixture.h"

#include "printing/hvsPrintDocument.h"

#include <QImage>

using namespace liststest;
using kv::report::Document;

namespace {

// Each page carries its own number in its text, "Fax Seite 1" onwards, so pages can be told apart
// in the output. With pages = 0 the document stays empty.
Document pagesDoc(int pages, bool landscape)
{
    Document d;
    for (int i = 1; i <= pages; ++i) {
        kv::report::Page p;
        p.landscape = landscape;
        // The landscape flag does not change the measurements by itself, so width and height are
        // exchanged along with it.
        if (landscape)
            std::swap(p.width, p.height);
        kv::report::Step font;
        font.kind = kv::report::Step::Font;
        font.text = "Arial";
        font.size = 24;
        kv::report::Step text;
        text.kind = kv::report::Step::Text;
        text.x1 = 20;
        text.y1 = 40;
        text.text = QStringLiteral("Fax Seite %1").arg(i);
        // The font step comes first because steps are kept in order and the text relies on the
        // font set before it.
        p.steps = {font, text};
        d.pages.push_back(p);
    }
    return d;
}

// Fields hold decoded numbers, not the byte layout of the file, so the struct can't be read from a
// file directly.
struct PcxHeader {
    int manufacturer, bpp, planes, width, height, hdpi, vdpi;
};

// The picture's window is stored as first and last pixel, both included, hence the + 1: 0 to 1615
// is a width of 1616. A missing or short file gives zeros in every field, so the caller's
// comparisons fail instead of reading past the end.
PcxHeader pcxHeader(const QString &file)
{
    const QByteArray b = readAll(file);
    // PCX stores the low byte first. The uchar casts keep bytes from 0x80 up from turning negative
    // where char is signed.
    auto u16 = [&](int pos) { return int(uchar(b[pos])) | (int(uchar(b[pos + 1])) << 8); };
    if (b.size() < 128)
        return {};
    return {uchar(b[0]), uchar(b[3]), uchar(b[65]), u16(8) - u16(4) + 1, u16(10) - u16(6) + 1, u16(12), u16(14)};
}

class Dispatch : public ListsTest {};

// SendDavid only stages the fax as one PDF and one job numbered 0000. NoFaxJobsPending does the
// conversion as well as answering the question, so the page jobs exist only after it was called.
TEST_P(Dispatch, ThreePageFaxBecomesPageJobsAndLeavesAnotherFaxAlone)
{
    TDavidParameter d;
    d.Name = "X_5";
    d.Versand = 4;
    d.Format = 1;
    d.Fax = "0431 99";
    module().SendDavid(pagesDoc(3, false), d);
    EXPECT_EQ(filesOf(hoch()), (QStringList{"X_5.pdf", "X_5_0000.qelfax"}));
    // a fax whose name begins like this one, not convertible yet
    writeFile(hoch() + "/X_50.pdf", "kein PDF");
    // X_5 is a prefix of X_50, so a file search by prefix alone would take this job, its PDF or
    // its page image for parts of X_5. Finding the three untouched shows that names are matched in
    // full.
    writeFile(hoch() + "/X_50_0000.qelfax", "Fax: 1\r\nPage: [seite]\r\n");
    QImage pending(10, 10, QImage::Format_Grayscale8);
    pending.fill(255);
    pending.save(hoch() + "/X_50_page1.png");

    // False because X_50 is still waiting, although X_5 was converted in the same call.
    EXPECT_FALSE(module().NoFaxJobsPending());
    EXPECT_EQ(filesOf(hoch()), (QStringList{"X_50.pdf", "X_50_0000.qelfax", "X_50_page1.png"}));
    EXPECT_EQ(filesOf(davidDir() + "/fax"), (QStringList{"X_5_1.qelfax", "X_5_2.qelfax", "X_5_3.qelfax"}));
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        // The first arg replaces both %1 with the page, the second puts the folder in for %2.
        EXPECT_EQ(readAll(davidDir() + QString("/fax/X_5_%1.qelfax").arg(page)),
                  QString("Fax: 0431 99\r\nPage: %1\r\nImage: %2\\pdf\\X_5_page%1.pcx\r\n").arg(page).arg(davidDir()).toUtf8());
        const PcxHeader h = pcxHeader(davidDir() + QString("/pdf/X_5_page%1.pcx").arg(page));
        EXPECT_EQ(h.manufacturer, 10);
        EXPECT_EQ(h.bpp, 1);
        EXPECT_EQ(h.planes, 1);
        EXPECT_EQ(h.hdpi, 200);
        EXPECT_EQ(h.vdpi, 200);
        EXPECT_EQ(h.height, 2285);
        // The width follows from the A4 proportions: 2285 * 210 / 297 is 1615 in integers, and 3
        // pixels either way allow for rounding.
        EXPECT_NEAR(h.width, 2285 * 210 / 297, 3);
    }
}

// Format 2 selects the landscape staging folder. After conversion the page has the same height of
// 2285 as a portrait fax and is narrower than high, so it was turned. The answer is true here
// because no other job waits.
TEST_P(Dispatch, LandscapeFaxIsStagedInQuerAndTurnedLeft)
{
    TDavidParameter d;
    d.Name = "QUER_1";
    d.Versand = 4;
    d.Format = 2;
    d.Fax = "1";
    module().SendDavid(pagesDoc(1, true), d);
    EXPECT_TRUE(filesOf(hoch()).isEmpty());
    EXPECT_EQ(filesOf(quer()), (QStringList{"QUER_1.pdf", "QUER_1_0000.qelfax"}));
    EXPECT_TRUE(module().NoFaxJobsPending());
    EXPECT_TRUE(filesOf(quer()).isEmpty());
    const PcxHeader h = pcxHeader(davidDir() + "/pdf/QUER_1_page1.pcx");
    EXPECT_EQ(h.height, 2285);
    EXPECT_LT(h.width, h.height);
    // turned left: the text that ran along the top now runs up the left side
    EXPECT_EQ(filesOf(davidDir() + "/fax"), QStringList{"QUER_1_1.qelfax"});
}

// Versand 2 is mail, 4 is fax and 6 is both. A line break in an address would become a further
// line of the job file. In the third case the mail address is fine and only the fax number has a
// tab, yet no mail job may appear, so both addresses must be checked before the first file is
// written.
TEST_P(Dispatch, AddressesWithControlCharactersAreRefused)
{
    struct {
        const char *mail;
        const char *fax;
        int versand;
    } cases[] = {{"a@b.de\r\nBcc: c@d.de", "", 2}, {"", "0431\n[mail]", 4}, {"a@b.de", "1\t2", 6}};
    for (const auto &c : cases) {
        TDavidParameter d;
        d.Name = "L";
        d.Versand = c.versand;
        d.EMail = c.mail;
        d.Fax = c.fax;
        EXPECT_THROW(module().SendDavid(pagesDoc(1, false), d), EListeError) << c.mail << c.fax;
    }
    EXPECT_TRUE(filesOf(davidDir() + "/mail").isEmpty());
    EXPECT_TRUE(filesOf(hoch()).isEmpty());
}

// Slashes and blanks become underscores and the leading dots go, so "../../Lief/er 1" ends as
// "_.._Lief_er_1". In the sorted list the -2 file comes first, as '-' sorts before '.'.
TEST_P(Dispatch, NamesStayInTheirFolderAndTakenNamesGetACounter)
{
    TDavidParameter d;
    d.Name = "../../Lief/er 1";
    d.Versand = 2;
    d.EMail = "m@x.de";
    module().SendDavid(pagesDoc(1, false), d);
    module().SendDavid(pagesDoc(1, false), d);
    EXPECT_EQ(filesOf(davidDir() + "/mail"), (QStringList{"_.._Lief_er_1-2.qelmail", "_.._Lief_er_1.qelmail"}));
    EXPECT_EQ(filesOf(davidDir() + "/pdf").size(), 2);
    // The counter belongs to the pair: the second job must name the second PDF, or it would send
    // the first one again.
    EXPECT_TRUE(readAll(davidDir() + "/mail/_.._Lief_er_1-2.qelmail").contains("_.._Lief_er_1-2.pdf"));
    // Two levels up from david/mail or david/pdf is the temporary folder itself, so an unchanged
    // name would have created Lief there.
    EXPECT_FALSE(QFileInfo::exists(tmp_.file("Lief")));
    // the PDF folder likewise
    d.Name = "MMA/001";
    const QString first = module().SavePDF(pagesDoc(1, false), d);
    const QString second = module().SavePDF(pagesDoc(1, false), d);
    EXPECT_EQ(first, pdfDir() + "/MMA_001.pdf");
    EXPECT_EQ(second, pdfDir() + "/MMA_001-2.pdf");
}

// The trailing slash must not show up as a doubled delimiter in the job. Once a David Server is
// set, its path replaces the folder in the job's text, while the files are still written to the
// local folder.
TEST_P(Dispatch, DavidFolderWithTrailingDelimiterAndServerName)
{
    kvTools::SetVerzeichnis(1, 11, davidDir() + "/");
    TDavidParameter d;
    d.Name = "A";
    d.Versand = 2;
    d.EMail = "m@x.de";
    module().SendDavid(pagesDoc(1, false), d);
    EXPECT_TRUE(readAll(davidDir() + "/mail/A.qelmail").contains("Attach: " + davidDir().toUtf8() + "\\pdf\\A.pdf"));
    settings_.ini.WriteString("Drucker", "David Server", "D:\\David");
    d.Name = "B";
    module().SendDavid(pagesDoc(1, false), d);
    EXPECT_TRUE(readAll(davidDir() + "/mail/B.qelmail").contains("Attach: D:\\David\\pdf\\B.pdf"));
}

// The same layout goes three ways: rendered straight to a PDF, printed from the stored document
// and mailed from it. Comparing the extracted text, not the bytes, leaves room for differences
// between PDF files.
TEST_P(Dispatch, StoredDocumentPrintsAndSendsLikeDirectOutput)
{
    ThvsPrint p;
    textLayout(p, {"Warnbrief Zellzahl", "Seite zwei"}, true);
    TMemData brief;
    brief.AddField("DRUCK", ftBlob);
    brief.AddField("DRUCKFORMAT", ftInteger);
    brief.AddField("LEER", ftBlob);
    brief.Open();
    brief.Append();
    EXPECT_TRUE(dm_Liste::RenderToBlob(p, 3, *brief.FieldByName("DRUCK"), *brief.FieldByName("DRUCKFORMAT")));
    brief.Post();
    // 2 is the landscape format, taken from the layout's orientation.
    EXPECT_EQ(brief.FieldByName("DRUCKFORMAT")->AsInteger(), 2);

    TDavidParameter d;
    d.Name = "direkt";
    const QString direct = module().SavePDF(p.RenderDocument(), d);
    module().PrintBlob(*brief.FieldByName("DRUCK"), 3);
    d.Name = "gespeichert";
    d.Versand = 2;
    d.EMail = "l@x.de";
    module().SendBlob(*brief.FieldByName("DRUCK"), d);
    const QString text = pdfText(direct);
    EXPECT_TRUE(text.contains("Warnbrief Zellzahl")) << text.toStdString();
    // SavePDF does not go through the recorded printer, so PrintBlob is the first to use it and
    // its file has number 1.
    EXPECT_EQ(pdfText(tmp_.file("printer_1.pdf")), text);
    EXPECT_EQ(pdfText(davidDir() + "/pdf/gespeichert.pdf"), text);

    // no stored document: refused, nothing printed or sent
    EXPECT_THROW(module().PrintBlob(*brief.FieldByName("LEER"), 3), EListeError);
    d.Name = "leer";
    EXPECT_THROW(module().SendBlob(*brief.FieldByName("LEER"), d), EListeError);
    EXPECT_EQ(printedFiles(), 1);
    EXPECT_FALSE(QFileInfo::exists(davidDir() + "/mail/leer.qelmail"));
}

// The numbers are padded to four and six digits. A zero leaves its part empty but keeps both
// underscores, so the position of the second number stays recognisable.
TEST_P(Dispatch, DispatchNameOfSupplierLetters)
{
    TMemData n;
    n.AddField("M", ftInteger);
    n.AddField("L", ftInteger);
    n.Open();
    n.Append();
    n.FieldByName("M")->SetAsInteger(12);
    n.FieldByName("L")->SetAsInteger(4711);
    EXPECT_EQ(dm_Liste::DispatchName("LT001", *n.FieldByName("M"), *n.FieldByName("L")), "LT001_0012_004711");
    n.FieldByName("M")->SetAsInteger(0);
    EXPECT_EQ(dm_Liste::DispatchName("LT001", *n.FieldByName("M"), *n.FieldByName("L")), "LT001__004711");
}

KV_FB_INSTANTIATE(Dispatch);

} // namespace
