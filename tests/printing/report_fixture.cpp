/*
 * Supplies report tests with a picture, a layout and ways to read results back. The layout builder
 * appends items through the typed add helper, and its grid parts come from addColumn and
 * addSumCell, which return the new object so that the caller can set further properties. The PDF
 * readers write their bytes to a temporary folder, run an external tool on the file and take the
 * result into memory before the folder goes. pageTexts needs no tool, as it reads the document's
 * steps directly.
 */
#include "report_fixture.h"

#include "printing/hvsPrintTools.h"

#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace reporttest {

// Halves and quarters are integer divisions, so small sizes lose parts of the pattern. At 4 x 2
// red fills columns 0 and 1, blue starts at row 2 / 4 = 0 with height 1, and the lower right stays
// white. An odd width leaves its last column white.
QByteArray pngOf(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, width / 2, height, Qt::red);
    p.fillRect(width / 2, height / 4, width / 2, height / 2, Qt::blue);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Fields are added in list order, so the caller can reach one afterwards by its index in the list.
ThvsPrintGridColumn *addColumn(ThvsPrintGrid &g, const QString &titel, double width, const QStringList &fields)
{
    ThvsPrintGridColumn *c = g.Columns.Add();
    c->Titel = titel;
    c->Width = width;
    for (const QString &f : fields)
        c->Fields.Add()->FieldName = f;
    return c;
}

ThvsPrintGridSumCell *addSumCell(ThvsPrintGridSumRow &row, const QString &titel, double width, const QString &field, ThvsPrintColResult typ)
{
    ThvsPrintGridSumCell *c = row.Columns.Add();
    c->Titel = titel;
    c->Width = width;
    c->FieldName = field;
    c->Typ = typ;
    return c;
}

// Values are chosen to differ in kind: negative and fractional numbers, empty strings, umlauts,
// quotes, brackets and colours with and without a name. Changing one can remove the only example
// of that kind from the layout.
void buildEveryItemLayout(ThvsPrint &p)
{
    p.SetGUID(QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));
    p.Page.MarginLeft = 0.1;
    p.Page.MarginRight = 29.7;
    p.Page.MarginTop = -1.5;
    p.Page.MarginBottom = 1;
    p.Page.Font.Style = 0;          // written as the empty set
    p.Page.Head.Height = 2;
    p.Page.Head.Height2 = 5;
    p.Page.Foot.Visible = pvFirstLast;
    p.Page.Foot.Height = 1.5;
    p.Page.Foot.Height2 = 3;
    p.Page.Content.Font.Size = 12;  // differs from the page
    p.Page.Content.Font.Style = fsBold | fsItalic;
    p.PrintPaper = true;

    auto *title = add<ThvsPrintText>(p.Page.Head);
    title->Text = QStringLiteral("Kopf");
    title->Justify = pjCenter;
    title->Font.Color = 255;        // clRed
    title->Description = QStringLiteral("Überschrift");
    auto *pages = add<ThvsPrintVariable>(p.Page.Head);
    pages->Variable = QStringLiteral("Pages");
    pages->Text = QStringLiteral("Seite");
    pages->AlwaysPrint = true;
    pages->Left = 14;
    auto *pic = add<ThvsPrintGraphic>(p.Page.Head);
    pic->SetPicture(hvsPrintTools::PictureFromImage(pngOf(4, 2)));
    pic->Left = 1;
    auto *hline = add<ThvsPrintHLine>(p.Page.Head);
    hline->Pen.Color = 12632256;    // clSilver
    hline->Top = 1.8;
    auto *vline = add<ThvsPrintVLine>(p.Page.Head);
    vline->Pen.Color = 0x123456;    // no name: 32-bit integer
    vline->Pen.Size = 2;
    vline->Pen.Style = psDash;
    vline->Height = 29.7;
    vline->Visible = pvSequence;

    auto *memo = add<ThvsPrintMemo>(p.Page.Content);
    memo->Text = QStringList{QStringLiteral("Gebühren für Müller"), QString(), QStringLiteral("äöü"), QStringLiteral("It's [Anrede]")};
    memo->Justify = pjBlock;
    auto *box = add<ThvsPrintBox>(p.Page.Content);
    box->Frame = true;
    box->Width = 8;
    box->Height = 2.5;
    auto *inBox = add<ThvsPrintText>(*box);
    inBox->Text = QStringLiteral("in der Box");
    inBox->Left = 1;
    auto *dbbox = add<ThvsPrintDBBox>(p.Page.Content);
    dbbox->Table = QStringLiteral("qData");
    dbbox->Distance = 0.5;
    auto *inDb = add<ThvsPrintVariable>(*dbbox);
    inDb->Variable = QStringLiteral("qData|NAME");
    auto *brk = add<ThvsPrintBreak>(p.Page.Content);
    brk->MinHeight = 5;
    auto *grid = add<ThvsPrintGrid>(p.Page.Content);
    // Title and field list both have two parts, and Items(1) is the second field, qData|ORT, so
    // that field alone is set to the right.
    addColumn(*grid, QStringLiteral("Name|Ort"), 4, {QStringLiteral("qData|NAME"), QStringLiteral("qData|ORT")})
        ->Fields.Items(1)->Justify = tjRight;
    addColumn(*grid, QStringLiteral("Menge"), 2.5, {QStringLiteral("qData|MENGE")})->Justify = pjRight;
    ThvsPrintGridBand *band = grid->Bands.Add();
    band->Columns.Add()->Titel = QStringLiteral("Lieferung [a|b]");
    // 6.5 is the sum of the two column widths below the band, 4 + 2.5.
    band->Columns.Items(0)->Width = 6.5;
    addSumCell(*grid->DetailSum.Add(), QStringLiteral("Gruppe &&"), 4, QString(), ctValueGroupBy);
    ThvsPrintGridSumRow *total = grid->Sum.Add();
    addSumCell(*total, QStringLiteral("Summe"), 4, QString(), crText);
    addSumCell(*total, QString(), 2.5, QStringLiteral("qData|MENGE"), crSum);
    grid->SetTable(QStringLiteral("qData"), true);
    grid->GroupBy = QStringLiteral("qData|ORT");
    grid->Shadow = 20;
    grid->Ascending = false;
    grid->Top = 0.5;
    // The grid is itself a container, so the second grid becomes its child and not another item of
    // the page content.
    auto *nested = add<ThvsPrintGrid>(*grid);
    nested->SetTable(QStringLiteral("qDetail"), true);
    grid->AlternativeText = QStringLiteral("keine Daten");
    auto *adr = add<ThvsPrintAdress>(p.Page.Content);
    adr->Absender = QStringLiteral("Absender");
    adr->Name1 = QStringLiteral("Name1");
    adr->PLZ = QStringLiteral("PLZ");
    adr->ORT = QStringLiteral("ORT");
    adr->Left = 2;

    auto *foot = add<ThvsPrintText>(p.Page.Foot);
    foot->Text = QStringLiteral("Fuß");
    foot->Font.Color = 200;         // 16-bit integer
    foot->Font.Name = QStringLiteral("Times New Roman");
}

// pdftotext ends each page with a form feed, so two pages arrive as "A\fB\f" and split into three
// parts, the last one empty. One blank part is dropped at most, so a blank last page still counts.
// With no output at all the list is empty.
QStringList pdfPages(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.pdf"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    // Closing flushes the bytes to disk before the other process opens the file.
    f.close();
    QProcess proc;
    proc.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    proc.waitForFinished(60000);
    QStringList pages = QString::fromUtf8(proc.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The page goes to pdftoppm as first and last page and counts from 1. The -singlefile option keeps
// the page number out of the output name, which is why p.png can be loaded by a fixed name.
QImage pdfPicture(const QByteArray &pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.pdf"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    QProcess proc;
    proc.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                            QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                                            file, dir.filePath(QStringLiteral("p"))});
    proc.waitForFinished(60000);
    return QImage(dir.filePath(QStringLiteral("p.png")));
}

// Here the page is an index from 0, unlike the page number of pdfPicture. Steps of other kinds,
// such as fonts, are skipped.
QStringList pageTexts(const kv::report::Document &doc, int page)
{
    QStringList r;
    for (const kv::report::Step &s : doc.pages.at(size_t(page)).steps)
        if (s.kind == kv::report::Step::Text)
            r.append(s.text);
    return r;
}

} // namespace reporttest
