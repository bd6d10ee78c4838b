// Rendering layouts over memory data sets onto the display list and into PDFs.
#include "report_fixture.h"

#include "printing/hvsPrintDocument.h"
#include "printing/hvsPrintTools.h"
#include "foundation/hvs_Zip.h"

#include <QDir>
#include <QRegularExpression>
#include <optional>
#include <gtest/gtest.h>

using namespace reporttest;

namespace {

// Deliveries: NAME, ORT (three places), MENGE.
struct Deliveries {
    TMemData ds;
    // Places and quantities both follow k % 3, so a place has one fixed quantity: Bremen 1, Aurich
    // 2, Celle 3. With a row count divisible by three, the expected sums are rows / 3 times that
    // quantity. The names are unique.
    explicit Deliveries(int rows)
    {
        ds.Name = QStringLiteral("qData");
        ds.AddField(QStringLiteral("NAME"), ftString, 40);
        ds.AddField(QStringLiteral("ORT"), ftString, 40);
        ds.AddField(QStringLiteral("MENGE"), ftInteger);
        ds.Open();
        const QString orte[] = {QStringLiteral("Bremen"), QStringLiteral("Aurich"), QStringLiteral("Celle")};
        for (int k = 0; k < rows; ++k) {
            ds.Append();
            // The number is padded to three digits so that names sort as text in the order of
            // their numbers: "Hof 009" comes before "Hof 010".
            ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Hof %1").arg(k + 1, 3, 10, QLatin1Char('0')));
            ds.FieldByName(QStringLiteral("ORT"))->SetAsString(orte[k % 3]);
            ds.FieldByName(QStringLiteral("MENGE"))->SetAsInteger(k % 3 + 1);
            ds.Post();
        }
        // Appending leaves the data set on the last record; tests start from the first.
        ds.First();
    }
};

// Keeps a picture for looking at by eye. Without the environment variable, or with a null image,
// nothing is written, so the tests do not depend on it. Missing directories are created first
// because QImage::save does not create them.
void saveShot(const QImage &img, const QString &name)
{
    const QString dir = qEnvironmentVariable("KV_UI_SHOTS");
    if (!dir.isEmpty() && !img.isNull()) {
        QDir().mkpath(dir);
        img.save(dir + QLatin1Char('/') + name);
    }
}

// A table of the deliveries grouped by place with group and total sums, "[Pages]" in the foot:
// in a memo line, or else as a variable aligned as asked.
void buildTableLayout(ThvsPrint &p, TDataSet &ds, std::optional<TPrintJustify> totalVariable = std::nullopt)
{
    // The layout must know the data set before names such as "qData|NAME" can be resolved, by
    // columns, sums, grouping and ordering alike.
    p.DataSets.Add()->SetDataSet(&ds);
    p.Page.MarginLeft = p.Page.MarginRight = 1.5;
    p.Page.MarginTop = p.Page.MarginBottom = 1;
    p.Page.Head.Height = p.Page.Head.Height2 = 1.5;
    p.Page.Foot.Height = p.Page.Foot.Height2 = 1;
    auto *title = add<ThvsPrintText>(p.Page.Head);
    title->Text = QStringLiteral("Lieferungen nach Ort");
    title->Font.Size = 14;
    title->Font.Style = fsBold;
    // The two forms of the page line take different paths in rendering. A variable has its total
    // filled in after the last page, in one pass; a memo is measured for wrapping with the total
    // in it, which costs a second pass. Tests that count passes rely on this choice.
    if (totalVariable) {
        auto *foot = add<ThvsPrintVariable>(p.Page.Foot);
        foot->Variable = QStringLiteral("Pages");
        foot->Text = QStringLiteral("Seite");
        foot->Justify = *totalVariable;
        foot->Top = 0.3;
    } else {
        auto *foot = add<ThvsPrintMemo>(p.Page.Foot);
        foot->Text = QStringList{QStringLiteral("Seite [Pages]")};
        foot->Justify = pjRight;
        foot->Top = 0.3;
    }
    auto *grid = add<ThvsPrintGrid>(p.Page.Content);
    addColumn(*grid, QStringLiteral("Lieferant|Ort"), 6, {QStringLiteral("qData|NAME"), QStringLiteral("qData|ORT")});
    addColumn(*grid, QStringLiteral("Menge"), 3, {QStringLiteral("qData|MENGE")})->Justify = pjRight;
    addColumn(*grid, QStringLiteral("Nr."), 2, {QStringLiteral("qData|RecNo")});
    ThvsPrintGridBand *band = grid->Bands.Add();
    band->Columns.Add()->Titel = QStringLiteral("Milchlieferungen");
    // The band spans the three columns, 6 + 3 + 2 = 11 cm. The sum cells below repeat the same
    // widths so that they stand under their columns; a changed column width has to be carried over
    // to all of them.
    band->Columns.Items(0)->Width = 11;
    ThvsPrintGridSumRow *group = grid->DetailSum.Add();
    addSumCell(*group, QStringLiteral("Summe &&"), 6, QString(), ctValueGroupBy);
    addSumCell(*group, QString(), 3, QStringLiteral("qData|MENGE"), crSum)->Justify = pjRight;
    // With crCount the && stands for the number of records in the group. The percent sign in the
    // text checks that it is not taken as a format character.
    addSumCell(*group, QStringLiteral("100 % von &&"), 2, QString(), crCount);
    ThvsPrintGridSumRow *total = grid->Sum.Add();
    addSumCell(*total, QStringLiteral("Gesamt"), 6, QString(), crText);
    // This text has no &&, so it goes in front of the value: "Summe 150".
    addSumCell(*total, QStringLiteral("Summe"), 3, QStringLiteral("qData|MENGE"), crSum)->Justify = pjRight;
    addSumCell(*total, QString(), 2, QStringLiteral("qData|MENGE"), crAverage);
    grid->SetTable(QStringLiteral("qData"), true);
    grid->GroupBy = QStringLiteral("qData|ORT");
    grid->OrderBy = QStringLiteral("qData|NAME");
    // The descending order applies to the names inside a group. The groups themselves still come
    // out ascending by place.
    grid->OrderByAscending = false;
}

} // namespace

TEST(Rendering, ThreePageTableWithGroupsSumsAndPageTotal)
{
    Deliveries data(75);
    // Record 5 is neither the first nor the last, so a rendering that merely returned to an end of
    // the data would be noticed.
    data.ds.SetRecNo(5);
    ThvsPrint p;
    buildTableLayout(p, data.ds);
    const kv::report::Document doc = p.RenderDocument();
    EXPECT_EQ(data.ds.RecNo(), 5); // the data set is back on its record
    ASSERT_GE(doc.pageCount(), 3);
    const QByteArray pdf = kv::report::pdfBytes(doc);
    const QStringList pages = pdfPages(pdf);
    // The loop below indexes the PDF's page texts by the document's page count, so both must agree
    // before it runs.
    ASSERT_EQ(pages.size(), doc.pageCount());
    const int total = doc.pageCount();
    for (int k = 0; k < total; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(pages[k].contains(QStringLiteral("Seite %1 von %2").arg(k + 1).arg(total))) << pages[k].toStdString();
        EXPECT_TRUE(pages[k].contains(QStringLiteral("Lieferungen nach Ort")));
        EXPECT_TRUE(pages[k].contains(QStringLiteral("Milchlieferungen"))); // titles on every page
        EXPECT_TRUE(pages[k].contains(QStringLiteral("Lieferant")));
    }
    const QString all = pages.join(QString());
    // grouped ascending, ordered by name descending within each place
    const qsizetype aurich = all.indexOf(QStringLiteral("Summe Aurich"));
    const qsizetype bremen = all.indexOf(QStringLiteral("Summe Bremen"));
    const qsizetype celle = all.indexOf(QStringLiteral("Summe Celle"));
    // A text that was not found has index -1, so aurich > 0 also proves that the first of the
    // three exists, and the chain then covers the other two.
    EXPECT_TRUE(aurich > 0 && aurich < bremen && bremen < celle) << aurich << " " << bremen << " " << celle;
    // Both names belong to Aurich: rows 73 and 70, counted from 0, leave 1 when divided by 3.
    // Their order therefore shows the sorting within one group and not the order of the groups.
    EXPECT_LT(all.indexOf(QStringLiteral("Hof 074")), all.indexOf(QStringLiteral("Hof 071")));
    // 25 deliveries each: Bremen 25 x 1, Aurich 25 x 2, Celle 25 x 3; "%" prints as it stands
    EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("Summe Aurich\\s+50\\s+100 % von 25"))));
    EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("Summe Celle\\s+75\\s+100 % von 25"))));
    // The total is 25 + 50 + 75 = 150, and the average over the 75 records is exactly 2, printed
    // without decimals.
    EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("Gesamt\\s+Summe 150\\s+2"))));
    // pdfPicture counts pages from 1, unlike the page texts, which are indexed from 0.
    for (int k = 1; k <= qMin(total, 3); ++k)
        saveShot(pdfPicture(pdf, k, 60), QStringLiteral("printing_table_page%1.png").arg(k));
}

// The page total is filled in after the last page: one pass gives the pages that a pass knowing the
// total from the start gives, the places of aligned totals and the table rules of pages before the
// last included. A total measured for wrapping needs the second pass.
TEST(Rendering, PageTotalCompletedAfterTheLastPage)
{
    for (const TPrintJustify justify : {pjLeft, pjCenter, pjRight}) {
        SCOPED_TRACE(int(justify));
        Deliveries data(300); // a total of two digits is wider than its mark
        ThvsPrint p;
        buildTableLayout(p, data.ds, justify);
        int passes = 0;
        // The event fires once per pass over the layout, which makes it a counter of passes.
        p.OnBeforePrint = [&passes](ThvsPrint &) { ++passes; };
        const kv::report::Document once = p.RenderDocument();
        EXPECT_EQ(passes, 1);
        // Ten pages guarantee the two-digit total this comparison depends on: with one digit the
        // filled-in text might be no wider than the mark it replaces.
        ASSERT_GE(once.pageCount(), 10);
        Writer w;
        // The same layout object is used again on purpose. It still holds the page total from
        // RenderDocument, so this pass can place the final text at once and serves as the
        // reference.
        p.Render(w); // with the total the rendering before left
        const kv::report::Document known = w.takeDocument();
        ASSERT_EQ(once.pageCount(), known.pageCount());
        for (int k = 0; k < once.pageCount(); ++k) {
            const auto &a = once.pages[size_t(k)].steps, &b = known.pages[size_t(k)].steps;
            // Equal step counts are asserted first because the loop reads both lists with one
            // index; a missing table rule would show up here.
            ASSERT_EQ(a.size(), b.size()) << "page " << k + 1;
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].kind, b[i].kind);
                EXPECT_EQ(a[i].text, b[i].text);
                // Centred and right-aligned texts start at a place that depends on their width. If
                // the total were put in without moving the text, x1 would differ from the
                // reference.
                EXPECT_NEAR(a[i].x1, b[i].x1, 1e-6) << a[i].text.toStdString();
                EXPECT_NEAR(a[i].y1, b[i].y1, 1e-6);
                EXPECT_NEAR(a[i].x2, b[i].x2, 1e-6);
            }
        }
        // pageTexts counts pages from 0, so index 1 is the page that calls itself 2.
        EXPECT_TRUE(pageTexts(once, 1).contains(QStringLiteral("Seite 2 von %1").arg(once.pageCount())));
    }
    // The counterpart with the page line as a memo: the layout differs in that one item, yet the
    // event has to fire twice.
    Deliveries data(75);
    ThvsPrint memo;
    buildTableLayout(memo, data.ds);
    int passes = 0;
    memo.OnBeforePrint = [&passes](ThvsPrint &) { ++passes; };
    const kv::report::Document doc = memo.RenderDocument();
    EXPECT_EQ(passes, 2);
    EXPECT_TRUE(pageTexts(doc, 0).contains(QStringLiteral("Seite 1 von %1").arg(doc.pageCount())));
}

TEST(Rendering, AverageOfIntegersPrintsWithOneDecimalComma)
{
    TMemData ds;
    ds.Name = QStringLiteral("qZahlen");
    ds.AddField(QStringLiteral("WERT"), ftInteger);
    ds.Open();
    for (int v : {1, 2, 2}) {
        ds.Append();
        ds.FieldByName(QStringLiteral("WERT"))->SetAsInteger(v);
        ds.Post();
    }
    ThvsPrint p;
    p.DataSets.Add()->SetDataSet(&ds);
    auto *grid = add<ThvsPrintGrid>(p.Page.Content);
    addColumn(*grid, QStringLiteral("Wert"), 3, {QStringLiteral("qZahlen|WERT")});
    // The average is (1 + 2 + 2) / 3 = 1.67. It is rounded to one decimal although the field holds
    // integers, and && puts it inside the text.
    addSumCell(*grid->Sum.Add(), QStringLiteral("Mittel: &&"), 3, QStringLiteral("qZahlen|WERT"), crAverage);
    grid->SetTable(QStringLiteral("qZahlen"), true);
    const kv::report::Document doc = p.RenderDocument();
    // Checked in the display list and again in the PDF, so that a failure shows whether the number
    // was formatted wrongly or lost on the way into the PDF.
    EXPECT_TRUE(pageTexts(doc, 0).contains(QStringLiteral("Mittel: 1,7")));
    EXPECT_TRUE(pdfPages(kv::report::pdfBytes(doc)).value(0).contains(QStringLiteral("Mittel: 1,7")));
}

TEST(Rendering, Placeholders)
{
    ThvsPrint p;
    p.Variables.SetValue(QStringLiteral("Anrede"), QStringLiteral("Herr"));
    // A writer that has not begun a page, which is why [PageNo] gives 0 in the last case.
    kv::report::Writer w;
    struct Case { const char *in; const char *out; };
    // An opening bracket that is not closed before the next one, or before the end of the text, is
    // dropped and its text stays: "[a[Anrede]" gives "aHerr". A lone closing bracket is kept.
    // Names are trimmed and compared without regard to case, and an unknown name gives an empty
    // text.
    const Case cases[] = {
        {"Sehr geehrter [Anrede]", "Sehr geehrter Herr"},
        {"[a[Anrede]", "aHerr"},
        {"x[offen", "xoffen"},
        {"a]b", "a]b"},
        {"[]", ""},
        {"[ anrede ]", "Herr"},
        {"[unbekannt|Feld]", ""},
        {"[PageNo]", "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(p.ReplacePlaceholders(QString::fromUtf8(c.in), w), QString::fromUtf8(c.out)) << c.in;
}

TEST(Rendering, ContentFlowHeadFootBreaksAndBoxes)
{
    Deliveries data(4);
    ThvsPrint p;
    p.DataSets.Add()->SetDataSet(&data.ds);
    p.Page.Head.Height = 2;
    // For the head, Height2 is the height on the first page and Height the one on later pages. For
    // the foot, Height2 belongs to the last page.
    p.Page.Head.Height2 = 5;
    p.Page.Foot.Visible = pvFirstLast;
    p.Page.Foot.Height2 = 3;
    p.Page.Foot.Height = 1;
    add<ThvsPrintText>(p.Page.Foot)->Text = QStringLiteral("Letzte Seite");
    auto *fixed = add<ThvsPrintText>(p.Page.Content);
    fixed->Text = QStringLiteral("[Date] bleibt");
    auto *dbbox = add<ThvsPrintDBBox>(p.Page.Content);
    dbbox->Table = QStringLiteral("qData");
    dbbox->Height = 2;
    // The distance lies between records and not after the last one: 3 x 2 + 2 x 0.5 = 7 cm.
    dbbox->Distance = 0.5;
    add<ThvsPrintVariable>(*dbbox)->Variable = QStringLiteral("qData|NAME");
    auto *brk = add<ThvsPrintBreak>(p.Page.Content);
    // The break takes effect when less than this height is left on the page; otherwise the content
    // runs on as if it were not there.
    brk->MinHeight = 5;
    auto *hline = add<ThvsPrintHLine>(p.Page.Content);
    hline->Top = 0.1;

    // 3 records of 2 cm with 0.5 gaps: 7 cm
    data.ds.Last();
    // Deleting the last of the four records leaves the three that the heights below are worked out
    // for.
    data.ds.Delete();
    kv::report::Document doc = p.RenderDocument();
    ASSERT_EQ(doc.pageCount(), 1);
    // PrTop and PrBottom hold the places of the latest rendering, in cm from the top of the page,
    // so they can be read after RenderDocument and change with the next one.
    EXPECT_NEAR(fixed->PrTop, 5.0, 1e-9); // head Height2 on page 1
    EXPECT_EQ(pageTexts(doc, 0).value(0), QStringLiteral("[Date] bleibt")); // fixed texts resolve nothing
    EXPECT_NEAR(dbbox->PrBottom - fixed->PrBottom, 7.0, 1e-9);
    // The line follows the box directly. Far more than 5 cm are left here, so the break between
    // them neither starts a page nor takes up height.
    EXPECT_NEAR(hline->PrTop, dbbox->PrBottom + 0.1, 1e-9);
    const QStringList texts = pageTexts(doc, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Hof 003")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Letzte Seite")));

    // with 4 cm left after the box the break (MinHeight 5) starts page 2, whose head is 2 cm
    kv::report::Writer measure;
    // Works backwards from the A4 height of 29.7 cm: 4 cm to remain, 7 for the box, 5 for the
    // first head, and the height of the text's own line. The box then ends at 25.7 cm, and 4 is
    // less than the break's 5.
    fixed->Top = 29.7 - 4 - 7 - 5 - measure.lineHeight();
    doc = p.RenderDocument();
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_NEAR(hline->PrTop, 2.0 + 0.1, 1e-9);
    // With pvFirstLast the foot stays away from the first of two pages and appears on the last. On
    // the single page above it was printed too.
    EXPECT_FALSE(pageTexts(doc, 0).contains(QStringLiteral("Letzte Seite")));
    EXPECT_TRUE(pageTexts(doc, 1).contains(QStringLiteral("Letzte Seite")));

    // a page-break item at the very top of a page gives no empty page
    fixed->Visible = pvNever;
    // Hidden items take up no room, so the break is now the first item to meet the page.
    dbbox->Visible = pvNever;
    brk->MinHeight = 0;
    EXPECT_EQ(p.RenderDocument().pageCount(), 1);
}

TEST(Rendering, LetterWithAddressPictureAndMemo)
{
    ThvsPrint p;
    p.Page.MarginLeft = 2.5;
    p.Page.MarginTop = 1.5;
    p.Variables.SetValue(QStringLiteral("Absender"), QStringLiteral("Milchlabor Nord, Hafenstr. 1, 26789 Leer"));
    p.Variables.SetValue(QStringLiteral("Anrede"), QStringLiteral("Herrn"));
    p.Variables.SetValue(QStringLiteral("Name1"), QStringLiteral("Hinrich Janssen"));
    p.Variables.SetValue(QStringLiteral("Strasse"), QStringLiteral("Deichweg 7"));
    p.Variables.SetValue(QStringLiteral("PLZ"), QStringLiteral("26802"));
    p.Variables.SetValue(QStringLiteral("ORT"), QStringLiteral("Moormerland"));
    auto *logo = add<ThvsPrintGraphic>(p.Page.Head);
    logo->SetPicture(hvsPrintTools::PictureFromImage(pngOf(200, 100)));
    logo->Left = 12;
    // SetHeight keeps the picture's proportions: 200 x 100 pixels at 2 cm height become 4 cm wide,
    // so the picture covers 14.5 to 18.5 cm from the left edge of the paper.
    logo->SetHeight(2);
    p.Page.Head.Height = p.Page.Head.Height2 = 3;
    auto *adr = add<ThvsPrintAdress>(p.Page.Content);
    // The address fields receive names of variables, not the texts to print; the values are looked
    // up during rendering. The first entry is spelled as std::pair to fix the list's element type,
    // to which the braced entries after it convert.
    for (auto [m, v] : {std::pair{&ThvsPrintAdress::Absender, "Absender"}, {&ThvsPrintAdress::Anrede, "Anrede"},
                        {&ThvsPrintAdress::Name1, "Name1"}, {&ThvsPrintAdress::Name2, "Name2"}, {&ThvsPrintAdress::Ortsteil, "Ortsteil"},
                        {&ThvsPrintAdress::Strasse, "Strasse"}, {&ThvsPrintAdress::PLZ, "PLZ"}, {&ThvsPrintAdress::ORT, "ORT"}})
        adr->*m = QString::fromLatin1(v);
    auto *memo = add<ThvsPrintMemo>(p.Page.Content);
    memo->Top = 1.5;
    memo->Width = 16;
    QString para;
    // Twelve repetitions make the paragraph far longer than one line of 16 cm, so that block
    // justification has lines to stretch.
    for (int k = 0; k < 12; ++k)
        para += QStringLiteral("die Untersuchung der Anlieferungsmilch ergab keine Beanstandung ");
    memo->Text = QStringList{QStringLiteral("Sehr geehrter [Anrede] [Name1],"), QString(), para, QString(), QStringLiteral("Mit freundlichen Grüßen")};
    memo->Justify = pjBlock;
    const kv::report::Document doc = p.RenderDocument();
    ASSERT_EQ(doc.pageCount(), 1);
    ASSERT_EQ(doc.images.size(), 1u);
    // Name2 and Ortsteil name variables without value: still counted in the height, not printed
    EXPECT_EQ(pageTexts(doc, 0).mid(0, 5), QStringList({QStringLiteral("Milchlabor Nord, Hafenstr. 1, 26789 Leer"), QStringLiteral("Herrn"),
                                                      QStringLiteral("Hinrich Janssen"), QStringLiteral("Deichweg 7"), QStringLiteral("26802 Moormerland")}));
    const QByteArray pdf = kv::report::pdfBytes(doc);
    const QString text = pdfPages(pdf).value(0);
    // The memo resolves placeholders, using the same variables as the address above it.
    EXPECT_TRUE(text.contains(QStringLiteral("Sehr geehrter Herrn Hinrich Janssen,"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Mit freundlichen Grüßen")));
    const QImage shot = pdfPicture(pdf, 1, 60);
    ASSERT_FALSE(shot.isNull());
    // the picture's red half sits right of 12 cm + margin, 1.5 cm down
    const QColor c = shot.pixelColor(int((2.5 + 12.5) / 2.54 * 60), int((1.5 + 1) / 2.54 * 60));
    // The sampled point lies 15 cm from the left and 2.5 cm from the top, at 60 dots per inch
    // pixel (354, 59). That is half a centimetre inside the picture's left edge and in the middle
    // of its height.
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);
    saveShot(shot, QStringLiteral("printing_letter.png"));
}

TEST(Rendering, ReentrantRenderRaises)
{
    Deliveries data(2);
    ThvsPrint p;
    buildTableLayout(p, data.ds);
    // Starts a second rendering of the same layout from inside the first, at the moment a grid
    // cell is printed. The error has to travel out through the outer rendering to reach the catch
    // below.
    p.OnPrintGridCell = [](ThvsPrint &self, TField *, QString &, bool &) { self.RenderDocument(); };
    try {
        p.RenderDocument();
        FAIL() << "no error";
    } catch (const EhvsPrintError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Das Layout wird bereits gedruckt"));
    }
    // The busy mark must be cleared when a rendering ends by an exception. If it stayed set, the
    // layout could never be printed again.
    EXPECT_FALSE(p.Rendering());
    // The handler has to go before the next call, or that rendering would raise the same error.
    p.OnPrintGridCell = nullptr;
    EXPECT_GE(p.RenderDocument().pageCount(), 1);
}

TEST(StoredDocument, RoundTripAndRefusals)
{
    Deliveries data(40);
    ThvsPrint p;
    buildTableLayout(p, data.ds);
    p.Page.Head.Items(0)->Description = QStringLiteral("x");
    // Puts an image into the document, so the round trip covers image data as well as text and
    // lines.
    add<ThvsPrintGraphic>(p.Page.Head)->SetPicture(hvsPrintTools::PictureFromImage(pngOf(20, 10)));
    const kv::report::Document doc = p.RenderDocument();
    const QByteArray stored = hvsPrintDocument::StoreDocument(doc);
    const kv::report::Document back = hvsPrintDocument::ReadDocument(stored);
    EXPECT_TRUE(back == doc);
    const QByteArray pdf1 = kv::report::pdfBytes(doc), pdf2 = kv::report::pdfBytes(back);
    EXPECT_EQ(pdfPages(pdf1), pdfPages(pdf2));
    // Comparing the rendered pictures catches what the page texts do not show, such as a moved
    // line or a lost image.
    EXPECT_EQ(pdfPicture(pdf1, 1, 40), pdfPicture(pdf2, 1, 40));

    QByteArray future = doc.toBytes();
    // The byte at index 4 carries the format version; the reader names the value it found in its
    // message.
    future[4] = 99;
    QByteArray flipped = stored;
    // Changes a single bit in the middle of the compressed bytes. The damage has to be noticed
    // although the length is unchanged.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
    QByteArray bytesFlipped = doc.toBytes();
    bytesFlipped[7] = char(0xff); // image count
    struct Case { QByteArray stored; const char *message; };
    // The cases reach two layers. Cut or flipped stored bytes damage the compressed form itself.
    // Bytes changed first and compressed afterwards unpack without error, so the document reader
    // has to notice the wrong version, the image count, the missing end or the foreign content.
    const Case cases[] = {
        {hvs_Zip::CompressBytes(future), "unbekannte Version 99"},
        {stored.left(stored.size() - 10), "beschädigt"},
        {flipped, "beschädigt"},
        {hvs_Zip::CompressBytes(bytesFlipped), "beschädigt"},
        {hvs_Zip::CompressBytes(doc.toBytes().left(200)), "beschädigt"},
        {hvs_Zip::CompressBytes("kein Dokument"), "kein Druckdokument"},
    };
    for (const Case &c : cases) {
        try {
            hvsPrintDocument::ReadDocument(c.stored);
            ADD_FAILURE() << c.message;
        } catch (const EhvsPrintError &e) {
            // Comparing a part of the message tells the kinds of refusal apart; a document of an
            // unknown version must not be reported as damaged.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

// Every page of a document counts the same, true total, whichever way the pages come about: a
// table running over page ends, one record per page, a break per group in a nested table, with
// the page line as head variable (one pass) or as a memo that is measured (two passes).
TEST(Rendering, EveryPageCountsTheSameTrueTotal)
{
    enum Line { HeadVariable, FootMemo, HeadMemo };
    enum Flow { Running, RecordPerPage, BreakPerGroup };
    // The row counts give several pages in each flow. Twelve rows with one record per page make a
    // two-digit total, while 9 and 30 rows both hold three places and so three groups, with 3 or
    // 10 rows in a group.
    const struct {
        Line line;
        Flow flow;
        int rows;
    } cases[] = {
        {HeadVariable, Running, 150}, {FootMemo, Running, 150}, {HeadMemo, Running, 150},
        {HeadVariable, RecordPerPage, 4}, {FootMemo, RecordPerPage, 4}, {HeadMemo, RecordPerPage, 12},
        {HeadVariable, BreakPerGroup, 9}, {FootMemo, BreakPerGroup, 9}, {HeadMemo, BreakPerGroup, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("line %1, flow %2, rows %3").arg(int(c.line)).arg(int(c.flow)).arg(c.rows).toStdString());
        Deliveries data(c.rows);
        ThvsPrint p;
        p.DataSets.Add()->SetDataSet(&data.ds);
        p.Page.MarginTop = p.Page.MarginBottom = 1;
        p.Page.Head.Height2 = 3;  // the first page's head is taller
        p.Page.Head.Height = 1.5;
        p.Page.Foot.Height = 1;
        p.Page.Foot.Height2 = 2;  // and so is the last page's foot
        auto *title = add<ThvsPrintText>(p.Page.Head);
        title->Text = QStringLiteral("Lieferungen");
        // The cast gives both branches of the conditional the common base type, so that the page
        // line can be added to head or foot by the same code.
        ThvsPrintItemContainer &lineOwner = c.line == FootMemo ? static_cast<ThvsPrintItemContainer &>(p.Page.Foot) : p.Page.Head;
        if (c.line == HeadVariable) {
            auto *v = add<ThvsPrintVariable>(lineOwner);
            v->Variable = QStringLiteral("Pages");
            v->Text = QStringLiteral("Seite");
            v->Justify = pjRight;
        } else {
            auto *m = add<ThvsPrintMemo>(lineOwner);
            m->Text = QStringList{QStringLiteral("Seite [Pages]")};
            m->Top = 0.5;
        }
        auto *grid = add<ThvsPrintGrid>(p.Page.Content);
        addColumn(*grid, QStringLiteral("Lieferant"), 6, {QStringLiteral("qData|NAME")});
        addColumn(*grid, QStringLiteral("Ort"), 4, {QStringLiteral("qData|ORT")});
        grid->SetTable(QStringLiteral("qData"), true);
        if (c.flow == RecordPerPage)
            grid->EinSatzProSeite = true;
        if (c.flow == BreakPerGroup) {
            grid->GroupBy = QStringLiteral("qData|ORT");
            ThvsPrintGridSumRow *group = grid->DetailSum.Add();
            addSumCell(*group, QStringLiteral("Summe &&"), 6, QString(), ctValueGroupBy);
            // The break is a child of the grid and not of the page content, so it acts after a
            // group instead of once after the whole table.
            add<ThvsPrintBreak>(*grid);
        }
        const kv::report::Document doc = p.RenderDocument();
        ASSERT_GE(doc.pageCount(), 2);
        const QStringList pages = pdfPages(kv::report::pdfBytes(doc));
        ASSERT_EQ(pages.size(), doc.pageCount());
        // The expected total is the number of pages found in the PDF itself, so a wrong count in
        // the document could not confirm itself.
        for (int k = 0; k < pages.size(); ++k)
            EXPECT_TRUE(pages[k].contains(QStringLiteral("Seite %1 von %2").arg(k + 1).arg(pages.size())))
                << "page " << k + 1 << " of " << pages.size() << ": " << pages[k].simplified().toStdString();
    }
}

// A text in the content that names the total is wider once the total has two digits: it wraps onto
// more lines, and where the last page was full the table runs onto one page more. Whatever row count
// lands there, the total printed is the number of pages the document has.
TEST(Rendering, ATotalThatMovesTheContentStillCountsTheTruePages)
{
    // The placeholder becomes "1 von 9" or "1 von 10", so one more digit in the total adds 150
    // characters to the note, enough to change its line count.
    QStringList words;
    for (int k = 0; k < 150; ++k)
        words << QStringLiteral("[Pages]");
    // Which row count fills the last page exactly depends on line heights and fonts. Trying 64
    // neighbouring counts covers the edge without naming it: there, a pass printed with one total
    // can itself come out a page longer.
    for (int rows = 600; rows < 664; ++rows) {
        SCOPED_TRACE(QStringLiteral("rows %1").arg(rows).toStdString());
        Deliveries data(rows);
        ThvsPrint p;
        p.DataSets.Add()->SetDataSet(&data.ds);
        p.Page.MarginTop = p.Page.MarginBottom = 1;
        auto *note = add<ThvsPrintMemo>(p.Page.Content);
        note->Text = QStringList{words.join(QLatin1Char(' '))};
        auto *grid = add<ThvsPrintGrid>(p.Page.Content);
        addColumn(*grid, QStringLiteral("Lieferant"), 6, {QStringLiteral("qData|NAME")});
        grid->SetTable(QStringLiteral("qData"), true);
        const kv::report::Document doc = p.RenderDocument();
        ASSERT_GE(doc.pageCount(), 10);
        const QString first = pdfPages(kv::report::pdfBytes(doc)).value(0);
        const QString total = QString::number(doc.pageCount());
        // The first page is enough, because the note stands at the start of the content.
        EXPECT_TRUE(first.contains(QStringLiteral("1 von %1").arg(total))) << first.left(200).simplified().toStdString();
    }
}
