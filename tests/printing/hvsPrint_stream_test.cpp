// The layout stream: golden bytes in both forms, loading over an existing layout, failures.
#include "report_fixture.h"

#include "support/kv_test.h"
#include "platform/report/kv_stream.h"
#include "printing/hvsPrintTools.h"

#include <QFile>
#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

using namespace reporttest;

namespace {

// Turns the outcome of a load into a text. A load that succeeds gives "(geladen)", which contains
// none of the expected messages, so a missing error fails the caller's check. Exceptions of other
// types pass through to the test.
QString loadError(ThvsPrint &p, const QByteArray &bytes)
{
    try {
        p.LoadFromStream(bytes);
    } catch (const EhvsPrintError &e) {
        return e.message();
    }
    return QStringLiteral("(geladen)");
}

} // namespace

TEST(LayoutStream, EveryItemClassMatchesTheGoldenBytesInBothForms)
{
    ThvsPrint p;
    buildEveryItemLayout(p);
    const QByteArray bin = p.SaveToStream();
    const QByteArray text = kv::report::binaryToText(bin);
    kvtest::expectGoldenBytes(bin, QStringLiteral("printing/every_item.bin"));
    kvtest::expectGoldenBytes(text, QStringLiteral("printing/every_item.hvsrpt"));
    // the text form converts back to the same bytes
    EXPECT_EQ(kv::report::textToBinary(text), bin);

    // loading over a layout with other margins, heights, items and fonts gives the same bytes
    ThvsPrint other;
    other.Page.MarginLeft = 3;
    other.Page.Head.Height = 7;
    other.Page.Foot.Visible = pvNever;
    other.Page.Font.Size = 20;
    add<ThvsPrintText>(other.Page.Content)->Text = QStringLiteral("alt");
    // Loading keeps the layout's own GUID. It therefore has to match the one in the stream
    // already, or the load would return false and the saved bytes would differ.
    other.SetGUID(QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));
    EXPECT_TRUE(other.LoadFromStream(bin));
    EXPECT_EQ(other.SaveToStream(), bin);

    kvtest::TempDir dir;
    p.SaveToFile(dir.file(QStringLiteral("l.hvsrpt")));
    ThvsPrint fromFile;
    // The new layout starts without a GUID and the file would not supply one, so it is copied over
    // by hand.
    fromFile.SetGUID(p.GetGUID());
    EXPECT_TRUE(fromFile.LoadFromFile(dir.file(QStringLiteral("l.hvsrpt"))));
    EXPECT_EQ(fromFile.SaveToStream(), bin);
    // the text form also loads from a stored blob
    ThvsPrint fromBlob;
    fromBlob.SetGUID(p.GetGUID());
    fromBlob.LoadFromStream(text);
    EXPECT_EQ(fromBlob.SaveToStream(), bin);
}

TEST(LayoutStream, TextFormDetails)
{
    ThvsPrint p;
    buildEveryItemLayout(p);
    const QString text = QString::fromUtf8(kv::report::binaryToText(p.SaveToStream()));
    // Letters beyond ASCII are written as # codes outside the quotes, so "ü" becomes #252. Colours
    // appear by name where they have one and otherwise as a number. Sets, empty lists and
    // enumeration values have their own spellings.
    const char *expected[] = {
        "Page.Font.Style = []", "Page.Head.Height2 = 5.0", "Page.MarginLeft = 0.1", "Page.MarginRight = 29.7",
        "Page.MarginTop = -1.5", "Page.PaperFormat = pfA4", "Page.Orientation = poPortrait",
        "'Geb'#252'hren f'#252'r M'#252'ller'", "#228#246#252", "Item.Pen.Color = clSilver", "Item.Pen.Color = 1193046",
        "Item.Font.Color = clRed", "Item.Font.Color = 200", "Item.Picture.Data = {", "Page.Content.Font.Style = [fsBold, fsItalic]",
        "Fields = <", "Item.Table = 'qDetail'", "Item.Bands = <>", "Item.PrintTitel = True", "Typ = ctValueGroupBy",
    };
    for (const char *e : expected)
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n" << text.toStdString();
    // With a standard paper format the page size follows from the format and is not written.
    // Visible is left out because it has its default value.
    EXPECT_FALSE(text.contains(QStringLiteral("Page.Width")));
    EXPECT_FALSE(text.contains(QStringLiteral("Page.Visible")));
    // the memo's text types: mostly ASCII with umlauts is UTF-8, umlauts only UTF-16
    const kv::report::SObject o = kv::report::readBinary(p.SaveToStream());
    bool sawUtf8 = false, sawWide = false;
    // Three levels down: the layout's lists, the items in a list, the properties of an item. The
    // memo's lines are stored as a list whose entries carry their own text type.
    for (const auto &prop : o.props)
        for (const auto &item : prop.value.items)
            for (const auto &ip : item.props)
                if (ip.name == "Item.Text.Strings") {
                    sawUtf8 = ip.value.list.at(0).type == kv::report::vaUTF8String;
                    sawWide = ip.value.list.at(2).type == kv::report::vaWString && ip.value.list.at(1).type == kv::report::vaWString;
                }
    EXPECT_TRUE(sawUtf8);
    EXPECT_TRUE(sawWide);

    ThvsPrint empty;
    const QByteArray emptyText = kv::report::binaryToText(empty.SaveToStream());
    // Empty item lists are written all the same, while other properties at their defaults are left
    // out.
    EXPECT_TRUE(emptyText.contains("HeadList = <>")) << emptyText.toStdString();
    // In the binary form a name is preceded by its length, 8 for HeadList.
    EXPECT_TRUE(empty.SaveToStream().contains(QByteArray("\x08HeadList\x0e\x00", 10)));
}

TEST(LayoutStream, DecimalPointWithWindowsLineEndsUnderAGermanLocale)
{
    const QLocale keep;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // QLocale and the C library keep separate locales, so both are switched to one with a decimal
    // comma. If the system lacks this one, setlocale changes nothing and the Qt half still counts.
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // used when installed
    const QByteArray text = "object ThvsPrint\r\n  Page.MarginLeft = 0.5\r\n  Page.PaperFormat = pfA5\r\n"
                            "  Page.Orientation = poLandscape\r\n  PrintPaper = False\r\n  HeadList = <>\r\n"
                            "  ContentList = <\r\n    item\r\n      Level = 0\r\n      ItemClass = 'ThvsPrintText'\r\n"
                            "      Item.Left = 1.25E+0\r\n      Item.Text = 'a'#13#10'b'\r\n    end>\r\n  FootList = <>\r\nend\r\n";
    ThvsPrint p;
    p.LoadFromStream(text);
    // Both locales are set back before the first check, because a failing ASSERT leaves the test
    // at once and would otherwise hand the German setting to later tests.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(keep);
    EXPECT_EQ(p.Page.MarginLeft, 0.5);
    EXPECT_EQ(p.Page.PaperFormat(), pfA5);
    EXPECT_EQ(p.Page.Orientation, poLandscape);
    ASSERT_EQ(p.Page.Content.Count(), 1);
    EXPECT_EQ(p.Page.Content.Items(0)->Left, 1.25);
    EXPECT_EQ(static_cast<ThvsPrintText *>(p.Page.Content.Items(0))->Text, QStringLiteral("a\r\nb"));
}

// A text-form file written elsewhere may hold letters raw inside the quotes: in the Windows code
// page (one byte each) or as UTF-8; both read as the letters they are, beside "#" codes.
TEST(LayoutStream, RawLettersInsideQuotesInTheWindowsCodePageOrUtf8)
{
    // Some literals are split before an "e", because C++ would read that letter as a further digit
    // of the hex escape.
    const struct {
        QByteArray raw;
        const char *text;
    } cases[] = {
        {"Gr\xfc\xdf" "e aus M\xfcnchen", "Grüße aus München"},         // Windows-1252
        {"Gr\xc3\xbc\xc3\x9f" "e", "Grüße"},                            // UTF-8
        {"\x80 5,\x96 netto", "€ 5,– netto"},                           // the code page's own letters above 127
    };
    for (const auto &c : cases) {
        const QByteArray text = "object ThvsPrint\r\n  HeadList = <>\r\n  ContentList = <\r\n    item\r\n      Level = 0\r\n"
                                "      ItemClass = 'ThvsPrintText'\r\n      Item.Text = '" + c.raw + "'#33\r\n    end>\r\n"
                                "  FootList = <>\r\nend\r\n";
        ThvsPrint p;
        p.LoadFromStream(text);
        ASSERT_EQ(p.Page.Content.Count(), 1);
        // The #33 directly after the closing quote is the "!", which shows that raw letters and
        // codes join into one text.
        EXPECT_EQ(static_cast<ThvsPrintText *>(p.Page.Content.Items(0))->Text, QString::fromUtf8(c.text) + QLatin1Char('!'));
    }
}

TEST(LayoutStream, LoadingResetsWhatTheStreamLeavesUnwritten)
{
    ThvsPrint saved;
    saved.Page.Head.Height = 0;
    saved.Page.Head.Height2 = 0;
    saved.Page.SetPaperFormat(pfA3);
    // Values equal to their defaults are not in these bytes. The layout loaded below has other
    // values in those places, and they must go back to the defaults instead of surviving the load.
    const QByteArray bin = saved.SaveToStream();

    ThvsPrint p;
    p.Page.MarginLeft = 2;
    p.Page.MarginBottom = 3;
    p.Page.Visible = pvNever;
    p.Page.Orientation = poLandscape;
    p.Page.Head.Height = 4;
    p.Page.Foot.Visible = pvNever;
    p.LoadFromStream(bin);
    EXPECT_EQ(p.Page.MarginLeft, 0);
    EXPECT_EQ(p.Page.MarginBottom, 0);
    EXPECT_EQ(p.Page.Visible, pvAlways);
    EXPECT_EQ(p.Page.Orientation, poPortrait);
    EXPECT_EQ(p.Page.Head.Height, 0);
    EXPECT_EQ(p.Page.Foot.Visible, pvAlways);
    // The width comes from the stored A3 format, since the stream holds no width.
    EXPECT_EQ(p.Page.Width, 29.7);
    // Saving again also catches leftovers in properties that are not checked one by one above.
    EXPECT_EQ(p.SaveToStream(), bin);
}

TEST(LayoutStream, GuidDecidesTheResultButNeverReplacesTheOwn)
{
    ThvsPrint a;
    a.SetGUID(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    const QByteArray withGuid = a.SaveToStream();
    ThvsPrint b;
    const QByteArray without = b.SaveToStream();

    struct Case { QString own; QByteArray stream; bool result; };
    // The result is true when the two GUIDs are equal, and two missing ones count as equal. A
    // mismatch is reported by the result alone, without an exception.
    const Case cases[] = {
        {a.GetGUID(), withGuid, true},
        {QString(), withGuid, false},
        {a.GetGUID(), without, false},
        {QString(), without, true},
    };
    for (const Case &c : cases) {
        ThvsPrint p;
        p.Name = QStringLiteral("prListe");
        p.SetGUID(c.own);
        EXPECT_EQ(p.LoadFromStream(c.stream), c.result);
        EXPECT_EQ(p.GetGUID(), c.own);
        EXPECT_EQ(p.Name, QStringLiteral("prListe"));
    }
}

TEST(LayoutStream, AFailedLoadLeavesTheLayoutAsItWas)
{
    ThvsPrint good;
    add<ThvsPrintText>(good.Page.Content)->Text = QStringLiteral("eins");
    add<ThvsPrintText>(good.Page.Content)->Text = QStringLiteral("zwei");
    QByteArray bad = good.SaveToStream();
    // The invented class name is as long as the real one, so the lengths stored before the names
    // stay right and the unknown class is the sole error. It hits both items; the message names
    // the first, index 0.
    bad.replace("ThvsPrintText", "ThvsPrintXxxx");
    ThvsPrint p;
    add<ThvsPrintMemo>(p.Page.Content)->Text = QStringList{QStringLiteral("bleibt")};
    p.Page.MarginTop = 2;
    const QString msg = loadError(p, bad);
    EXPECT_TRUE(msg.contains(QStringLiteral("ContentList[0].ItemClass"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("ThvsPrintXxxx"))) << msg.toStdString();
    // The old memo is still there, so the new items were not put in place before the whole stream
    // had been read.
    ASSERT_EQ(p.Page.Content.Count(), 1);
    EXPECT_EQ(p.Page.Content.Items(0)->ClassName(), QStringLiteral("ThvsPrintMemo"));
    EXPECT_EQ(p.Page.MarginTop, 2);
}

TEST(LayoutStream, HostileStreamsAreRefusedWithPropertyAndPosition)
{
    ThvsPrint good;
    buildEveryItemLayout(good);
    const QByteArray bin = good.SaveToStream();
    QByteArray deepText = "object ThvsPrint\n  X = ";
    // Two hundred lists opened inside one another have to meet the reader's depth limit rather
    // than use up the call stack.
    for (int k = 0; k < 200; ++k) deepText += '(';
    QByteArray levels = bin;
    // Level 1 becomes 0x63 = 99, beyond the permitted 32. This replacement and the next keep the
    // length, so the bytes after them are still read at the right place.
    levels.replace(QByteArray("\x05Level\x02\x01", 8), QByteArray("\x05Level\x02\x63", 8));
    QByteArray wrongType = bin;
    wrongType.replace(QByteArray("\x0aPrintPaper\x09", 12), QByteArray("\x0aPrintPaper\x00", 12));
    struct Case { QByteArray bytes; const char *message; };
    const Case cases[] = {
        {bin.left(bin.size() / 2), "Position"},
        {QByteArray("TPF0\x09ThvsPrint\x00\x04Page\x0a\xff\xff\xff\x0f", 23), "Eigenschaft Page"},
        {deepText, "zu tief geschachtelt"},
        {levels, "Ebene 0 bis 32"},
        {wrongType, "PrintPaper"},
        {QByteArray("garbage"), "'object' erwartet in Zeile 1"},
        {QByteArray("object ThvsPrint\n  Page.Nix = 1\nend\n"), "Page.Nix"},
        {QByteArray("object ThvsPrint\n  Page.PaperFormat = pfA9\nend\n"), "pfA9"},
    };
    for (const Case &c : cases) {
        ThvsPrint p;
        const QString msg = loadError(p, c.bytes);
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.message))) << c.message << ": " << msg.toStdString();
        // Some of these streams fail after valid items; none of those may be left in the layout.
        EXPECT_EQ(p.Page.Content.Count(), 0);
    }
}

TEST(LayoutModel, PaperFormatsPicturesTablesAndMoves)
{
    ThvsPrint p;
    EXPECT_EQ(p.Page.PaperFormat(), pfA4);
    p.Page.SetPaperFormat(pfA3);
    EXPECT_EQ(p.Page.Width, 29.7);
    EXPECT_EQ(p.Page.Height, 42.0);
    // No standard format is 20 cm wide, so the reported format turns to custom by itself. Choosing
    // pfCustom afterwards keeps the size, and from then on the width has to be stored.
    p.Page.Width = 20;
    EXPECT_EQ(p.Page.PaperFormat(), pfCustom);
    p.Page.SetPaperFormat(pfCustom);
    EXPECT_EQ(p.Page.Width, 20);
    EXPECT_TRUE(p.SaveToStream().contains("\x0aPage.Width"));

    auto *g = add<ThvsPrintGraphic>(p.Page.Head);
    g->SetPicture(hvsPrintTools::PictureFromImage(pngOf(200, 100)));
    g->SetHeight(4);
    EXPECT_EQ(g->Width, 8);
    EXPECT_EQ(p.ItemCaption(g), QStringLiteral("Bild"));

    auto *grid = add<ThvsPrintGrid>(p.Page.Content);
    addColumn(*grid, QStringLiteral("A"), 2, {QStringLiteral("q|A")});
    grid->SetTable(QStringLiteral("q"), true);
    // Table names are compared without regard to case, so "Q" is the same table and the column
    // stays. A different table discards the columns, unless the second argument is true as in the
    // first call.
    grid->SetTable(QStringLiteral("Q"));
    EXPECT_EQ(grid->Columns.Count(), 1);
    grid->SetTable(QStringLiteral("r"));
    EXPECT_EQ(grid->Columns.Count(), 0);
    grid->SetShadow(80);
    // The shadow is limited to 10; a larger value is cut and not refused.
    EXPECT_EQ(grid->Shadow, 10);
    // the older field list form
    ThvsPrintGridColumn *c = addColumn(*grid, QStringLiteral("B"), 2, {QStringLiteral("x|B"), QStringLiteral("x|C"), QStringLiteral("x|D")});
    c->Fields.Items(1)->Justify = tjRight;
    // Existing fields are matched without regard to case and kept with their settings: "X|c" finds
    // x|C, which keeps its spelling and right alignment. Fields not in the list are removed, and
    // x|E is new.
    c->Fields.AssignStrings({QStringLiteral("X|c"), QStringLiteral("x|E")});
    EXPECT_EQ(c->Fields.ToStrings(), QStringList({QStringLiteral("x|C"), QStringLiteral("x|E")}));
    EXPECT_EQ(c->Fields.Items(0)->Justify, tjRight);

    auto *box = add<ThvsPrintBox>(p.Page.Content);
    auto *t1 = add<ThvsPrintText>(p.Page.Content);
    auto *t2 = add<ThvsPrintText>(p.Page.Content);
    // The first argument names a container to move into; the second, used below, names a
    // neighbour. With true the item goes in front of that neighbour.
    p.MoveItem(box, nullptr, false, t1);
    EXPECT_EQ(box->Count(), 1);
    p.MoveItem(nullptr, grid, true, t2);
    EXPECT_EQ(p.Page.Content.IndexOf(t2), 0);
    // t1 now lies inside the box, so the box would end up within itself. The call changes nothing,
    // and the order stays t2, grid, box.
    p.MoveItem(nullptr, t1, false, box); // not into itself
    EXPECT_EQ(p.Page.Content.IndexOf(box), 2);
    EXPECT_EQ(p.FindItemClass(QStringLiteral("ThvsPrintText"), t2), nullptr);
}

TEST(LayoutStream, PaperTemplatesTravelAsLayouts)
{
    ThvsPrint p;
    p.HeadPaper.Height = 3.5;
    add<ThvsPrintText>(p.HeadPaper)->Text = QStringLiteral("Briefkopf");
    p.FootPaper.Height = 1.25;
    const QByteArray paper = p.SavePaperToStream();
    // Saving the paper must leave the templates in place, with their items still belonging to this
    // layout.
    EXPECT_EQ(p.HeadPaper.Count(), 1);
    ThvsPrint q;
    add<ThvsPrintText>(q.FootPaper)->Text = QStringLiteral("alt");
    q.LoadPaperFromStream(&paper);
    EXPECT_EQ(q.HeadPaper.Height, 3.5);
    ASSERT_EQ(q.HeadPaper.Count(), 1);
    EXPECT_EQ(static_cast<ThvsPrintText *>(q.HeadPaper.Items(0))->Text, QStringLiteral("Briefkopf"));
    // The stream has no foot items, and loading replaces what was there instead of adding to it.
    EXPECT_EQ(q.FootPaper.Count(), 0);
    EXPECT_EQ(q.FootPaper.Height, 1.25);
    // A null pointer stands for no stored paper and empties the templates.
    q.LoadPaperFromStream(nullptr);
    EXPECT_EQ(q.HeadPaper.Count(), 0);
}
