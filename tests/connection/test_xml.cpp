// The XML dialect: what the reader makes of documents, what the writer makes of trees, and the
// typed attributes.
#include "connection/hvs_XMLFile.h"
#include "support/kv_test.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Put in front of the bodies below because the reader refuses a document without a declaration. It
// has no line break; where the tests pass lists of lines, it is an entry of its own.
const QString kDecl = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)");

// A tree as one line: Name[a=1,b=2]{child;child}.
QString dump(const ThvsXmlElement *e)
{
    // Walks the tree depth first and keeps the stored order, so a changed order of attributes or
    // children fails a comparison. Empty parts leave out their brackets: an element with nothing
    // in it is just its name. Values aren't escaped, so the text is for comparing, not for parsing
    // back.
    QString s = e->Name();
    if (e->AttrCount() > 0) {
        QStringList a;
        for (int i = 0; i < e->AttrCount(); ++i)
            a << e->GetAttrName(i) + QLatin1Char('=') + e->GetAttrValue(i);
        s += QLatin1Char('[') + a.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (e->ChildCount() > 0) {
        QStringList c;
        for (int i = 0; i < e->ChildCount(); ++i)
            c << dump(e->GetChildElement(i));
        s += QLatin1Char('{') + c.join(QLatin1Char(';')) + QLatin1Char('}');
    }
    return s;
}

QString parsed(const QString &body, const QString &rootName = QStringLiteral("Daten"))
{
    // The name given here survives only when the document has no element; otherwise the root takes
    // the name from the document.
    ThvsXMLFile f(rootName);
    f.LoadFromStrings({kDecl, body});
    return dump(f.Root());
}

struct ReadCase {
    const char *name;
    // For XmlRead this is the part after the declaration, which parsed() adds. For XmlReject it is
    // the whole document, as the declaration itself may be what is wrong.
    const char *body;
    // Expected result in the form dump() gives; left empty for refused documents, which have no
    // tree.
    const char *tree;
};

class XmlRead : public testing::TestWithParam<ReadCase> {};

TEST_P(XmlRead, GivesTree)
{
    EXPECT_EQ(parsed(QString::fromUtf8(GetParam().body)), QString::fromUtf8(GetParam().tree));
}

// A child holding only text becomes an attribute of its parent: <Satz><Wert>12</Wert></Satz> gives
// Satz[Wert=12], and a repeated one is joined to "1 2". Entities are decoded once, so "&amp;lt;"
// ends as "&lt;". A value is what stands between double quotes: in y='2' z="p" the single quotes
// don't count, and y receives p. CR and LF each turn into a blank, which makes two for one line
// break. Of two top-level elements the second gives the name, and the attributes of both are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlRead,
    testing::Values(
        ReadCase{"DeclarationOnly", "", "Daten"},
        ReadCase{"RootTakesDocumentName", "<Index/>", "Index"},
        ReadCase{"SelfClosingWithAttribute", R"(<a><b x="1"/><c/></a>)", "a{b[x=1];c}"},
        ReadCase{"TextElementsJoined", "<Satz><Wert>1</Wert><Wert> 2 </Wert></Satz>", "Satz[Wert=1 2]"},
        ReadCase{"TextElementBecomesAttribute", "<Satz><Wert>12</Wert></Satz>", "Satz[Wert=12]"},
        ReadCase{"EmptyTextElementAddsNothing", "<Root><a></a></Root>", "Root"},
        ReadCase{"TextIsAttributeNamedLikeElement", R"(<a x="1">hello</a>)", "a[x=1,a=hello]"},
        ReadCase{"LineBreaksAreBlanks", "<a x=\"l1\r\nl2\tl3\"/>", "a[x=l1  l2 l3]"},
        ReadCase{"EncodedAmpersandThenLt", R"(<a x="&amp;lt;"/>)", "a[x=&lt;]"},
        ReadCase{"EntitiesIgnoreCase", R"(<a x="&LT;&Gt;&QUOT;&apos;&amp;"/>)", "a[x=<>\"'&]"},
        ReadCase{"NoCharacterReferences", R"(<a x="&#65;&nbsp;a&b"/>)", "a[x=&#65;&nbsp;a&b]"},
        ReadCase{"EntitiesInText", "<a><t>1 &lt; 2</t></a>", "a[t=1 < 2]"},
        ReadCase{"EqualsInsideValueKept", R"(<a x="p=q"/>)", "a[x=p=q]"},
        ReadCase{"SingleQuotesDoNotDelimit", R"(<a y='2' z="p"/>)", "a[y=p]"},
        ReadCase{"BlanksAroundEquals", R"(<a x = "1"/>)", "a[x=1]"},
        ReadCase{"EmptyValueStoresNothing", R"(<a x="" y="2"/>)", "a[y=2]"},
        ReadCase{"SecondTopLevelMerges", R"(<a x="1"/><b y="2"/>)", "b[x=1,y=2]"},
        ReadCase{"UmlautsAndSharpS", R"(<Maß Größe="ä"/>)", "Maß[Größe=ä]"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(XmlRead, CommentAndStylesheetBeforeRoot)
{
    ThvsXMLFile f(QStringLiteral("Daten"));
    // A comment may stand before the declaration and a stylesheet instruction after it; neither
    // leaves anything in the tree.
    f.LoadFromStrings({QStringLiteral("<!-- made by hand -->"), kDecl,
                       QStringLiteral(R"(<?xml-stylesheet type="text/xsl" href="x.xsl"?>)"),
                       QStringLiteral(R"(<Index Version="3"/>)")});
    EXPECT_EQ(dump(f.Root()), QStringLiteral("Index[Version=3]"));
}

TEST(XmlRead, LookupsIgnoreCase)
{
    ThvsXMLFile f(QStringLiteral("Daten"));
    f.LoadFromStrings({kDecl, QStringLiteral(R"(<a><Item Key="Eins" Wert="1"/><Item Key="zwei" Wert="2"/></a>)")});
    ThvsXmlElement *root = f.Root();
    ASSERT_NE(root->FindChild(QStringLiteral("ITEM")), nullptr);
    // With the last argument false this is a pure search by element name, attribute name and
    // attribute value, each compared without regard to case.
    EXPECT_EQ(root->FindChild(QStringLiteral("item"), QStringLiteral("KEY"), QStringLiteral("ZWEI"), false)->GetAttr(
                  QStringLiteral("wert")),
              QStringLiteral("2"));
    EXPECT_EQ(root->GetChildByAttr(QStringLiteral("key"), QStringLiteral("EINS"))->GetAttrInt(QStringLiteral("Wert")), 1);
    EXPECT_EQ(root->FindChild(QStringLiteral("Item"), QStringLiteral("Key"), QStringLiteral("drei"), false), nullptr);
    // With true a missing child is added and gets the searched attribute, so the caller can use
    // the result without a null check. The count of 3 below is the two children read plus this
    // one, so the failed search before it added nothing.
    ThvsXmlElement *created = root->FindChild(QStringLiteral("Item"), QStringLiteral("Key"), QStringLiteral("drei"), true);
    EXPECT_EQ(created->GetAttr(QStringLiteral("key")), QStringLiteral("drei"));
    EXPECT_EQ(root->ChildCount(), 3);
}

// Documents the reader refuses; the root is emptied and keeps its name.
class XmlReject : public testing::TestWithParam<ReadCase> {};

TEST_P(XmlReject, RaisesAndClearsRoot)
{
    ThvsXMLFile f(QStringLiteral("Daten"));
    // A good document is loaded first, so that the empty root afterwards is the work of the failed
    // load and not simply the state of a new object.
    f.LoadFromStrings({kDecl, QStringLiteral(R"(<Alt a="1"><b/></Alt>)")});
    ASSERT_EQ(dump(f.Root()), QStringLiteral("Alt[a=1]{b}"));
    const QString text = QString::fromUtf8(GetParam().body);
    try {
        // Bodies with a line break arrive as several list entries, the way a file's lines would.
        f.LoadFromStrings(text.split(QLatin1Char('\n')));
        FAIL() << "accepted: " << GetParam().body;
    } catch (const EhvsXmlException &e) {
        // The message is the same for every refused document; it doesn't say where or what the
        // fault is.
        EXPECT_EQ(e.message(), QStringLiteral("Das XML-Dokument ist fehlerhaft"));
    }
    EXPECT_EQ(f.Root()->ChildCount(), 0);
    EXPECT_EQ(f.Root()->AttrCount(), 0);
}

// Some of these are legal XML that this dialect doesn't take: CDATA, a second run of text after a
// child, and a top element written <a></a>, although <a/> is accepted and an empty pair further
// down is merely dropped. Text containing "=" is refused too. A declaration counts only outside
// comments and before the first element. Closing tags must match exactly, including case, although
// lookups in the finished tree ignore it.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlReject,
    testing::Values(
        ReadCase{"MissingDeclaration", "<a/>", ""},
        ReadCase{"DeclarationAfterElement", "<a/>\n<?xml version=\"1.0\"?>", ""},
        ReadCase{"DeclarationOnlyInsideComment", "<!-- <?xml version=\"1.0\"?> -->\n<a/>", ""},
        ReadCase{"UnterminatedComment", "<!-- no end\n<?xml version=\"1.0\"?><a/>", ""},
        ReadCase{"UnterminatedDeclaration", "<?xml version=\"1.0\"\n<a/>", ""},
        ReadCase{"SecondTextRun", "<?xml version=\"1.0\"?><a>one<b/>two</a>", ""},
        ReadCase{"ClosingTagWrongCase", "<?xml version=\"1.0\"?><a><B></b></a>", ""},
        ReadCase{"ClosingTagOfOther", "<?xml version=\"1.0\"?><a><b></a></b>", ""},
        ReadCase{"UnclosedElement", "<?xml version=\"1.0\"?><a><b/>", ""},
        ReadCase{"StrayClosingTag", "<?xml version=\"1.0\"?><a/></a>", ""},
        ReadCase{"EmptyTopElement", "<?xml version=\"1.0\"?><a></a>", ""},
        ReadCase{"TextOutsideElements", "<?xml version=\"1.0\"?>hello", ""},
        ReadCase{"TextAfterTopElement", "<?xml version=\"1.0\"?><a x=\"1\">one</a> two", ""},
        ReadCase{"TextWithEquals", "<?xml version=\"1.0\"?><a k=\"1\">x=1</a>", ""},
        ReadCase{"JunkInClosingTag", "<?xml version=\"1.0\"?><a><b></b junk></a>", ""},
        ReadCase{"CdataIsNotUnderstood", "<?xml version=\"1.0\"?><a><![CDATA[x]]></a>", ""},
        ReadCase{"MissingGreaterThan", "<?xml version=\"1.0\"?><a x=\"1\"", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- writing ------------------------------------------------------------------------------

struct WriteCase {
    const char *name;
    // A QString rather than bytes, because it is the value handed to SetAttr; the other two
    // columns are UTF-8 and converted when compared.
    QString value;
    const char *normal;   // the attribute as written in the normal form
    const char *readBack; // what the reader makes of it
};

class XmlAttributeText : public testing::TestWithParam<WriteCase> {};

TEST_P(XmlAttributeText, WrittenAndReadBack)
{
    const WriteCase &c = GetParam();
    // The normal form writes v as an attribute, the extended form as a child element <v>. The
    // encoded value is the same in both, so one expected text serves for either.
    for (bool ext : {false, true}) {
        ThvsXMLFile f(QStringLiteral("r"));
        f.Root()->AddChild(QStringLiteral("e"))->SetAttr(QStringLiteral("v"), c.value);
        f.SetExtVersion(ext);
        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        f.SaveToStream(buf);
        // Skips the three bytes of the UTF-8 byte order mark that SaveToStream puts in front.
        const QString text = QString::fromUtf8(buf.data().mid(3));
        if (!ext)
            EXPECT_TRUE(text.contains(QStringLiteral("<e v=\"%1\"/>").arg(QString::fromUtf8(c.normal)))) << text.toStdString();
        else
            EXPECT_TRUE(text.contains(QStringLiteral("<v>%1</v>").arg(QString::fromUtf8(c.normal)))) << text.toStdString();
        // Back to the very start, so the reader gets the byte order mark as well and has to cope
        // with it.
        buf.seek(0);
        ThvsXMLFile g(QStringLiteral("x"));
        g.LoadFromStream(buf);
        // No switch tells the reader which form it has: a text-only child <v> becomes the
        // attribute v of its parent, so both forms end in the same tree.
        EXPECT_EQ(g.Root()->FindChild(QStringLiteral("e"))->GetAttr(QStringLiteral("v")), QString::fromUtf8(c.readBack))
            << (ext ? "extended" : "normal");
    }
}

// A line break doesn't survive the round trip: CR LF is written as CR alone and read back as one
// blank. Text that already looks encoded does survive, because its ampersand is encoded first:
// "&lt;" is written as "&amp;lt;" and decoded a single time.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlAttributeText,
    testing::Values(WriteCase{"Plain", QStringLiteral("Milch"), "Milch", "Milch"},
                    WriteCase{"LessThan", QStringLiteral("a<b"), "a&lt;b", "a<b"},
                    WriteCase{"AllFive", QStringLiteral("\"&'<>"), "&quot;&amp;&apos;&lt;&gt;", "\"&'<>"},
                    WriteCase{"EncodedLooking", QStringLiteral("&lt;"), "&amp;lt;", "&lt;"},
                    WriteCase{"CrLfBecomesCrThenBlank", QStringLiteral("a\r\nb"), "a\rb", "a b"},
                    WriteCase{"Umlauts", QStringLiteral("Käse ß €"), "Käse ß €", "Käse ß €"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(XmlWrite, NamesAreMadeValid)
{
    EXPECT_EQ(hvs_XmlObjects::ValidName(QStringLiteral("a b,c.d/e:f;g\\h")), QStringLiteral("a_b_c_d_e_f_g_h"));
    // The six umlauts become one underscore each, while the sharp s is kept. Different names can
    // thus turn into the same one.
    EXPECT_EQ(hvs_XmlObjects::ValidName(QStringLiteral("ÄÖÜäöüß")), QStringLiteral("______ß"));
    EXPECT_EQ(hvs_XmlObjects::ValidName(QString()), QStringLiteral("Item"));

    ThvsXMLFile f(QStringLiteral("Wurzel Ä"));
    f.Root()->SetAttr(QStringLiteral("Größe x"), QStringLiteral("1"));
    f.Root()->AddChild(QString());
    QStringList l;
    f.SaveToStrings(l);
    // The blank and the umlaut of the root's name give the two underscores in Wurzel__, and the
    // nameless child is written as Item. Children are indented by two blanks, and an element
    // without content closes itself.
    EXPECT_EQ(l, (QStringList{kDecl, QStringLiteral("<Wurzel__ Gr_ße_x=\"1\">"), QStringLiteral("  <Item/>"),
                              QStringLiteral("</Wurzel__>")}));
}

TEST(XmlWrite, ExtendedFormLayout)
{
    ThvsXMLFile f(QStringLiteral("Index"));
    f.SetExtVersion(true);
    f.AddHeader(QStringLiteral("<!-- header -->"));
    ThvsXmlElement *d = f.Root()->AddChild(QStringLiteral("Datei"));
    d->SetAttr(QStringLiteral("Name"), QStringLiteral("a.zip"));
    d->SetAttr(QStringLiteral("Size"), QStringLiteral("12"));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    f.SaveToStream(buf);
    // Added header lines stand between the declaration and the root. Each attribute gets a line of
    // its own, one level deeper than its element, and the stream uses CR LF throughout, the last
    // line included.
    EXPECT_EQ(buf.data(), QByteArray("\xEF\xBB\xBF") + kDecl.toUtf8() +
                              "\r\n<!-- header -->\r\n<Index>\r\n  <Datei>\r\n    <Name>a.zip</Name>\r\n"
                              "    <Size>12</Size>\r\n  </Datei>\r\n</Index>\r\n");
}

// ---- typed attributes ---------------------------------------------------------------------

TEST(XmlTyped, TextsWrittenAndRead)
{
    ThvsXMLFile f(QStringLiteral("r"));
    ThvsXmlElement *e = f.Root();
    const QString n = QStringLiteral("n");
    struct Case {
        // Calls one of the typed setters on the shared attribute n; the loop runs it after giving
        // n an old value.
        std::function<void()> set;
        const char *text; // nullptr: no attribute
    };
    const kv::TDateTime day = kv::TDateTime::encode(2017, 3, 6);
    const kv::TDateTime moment = kv::TDateTime::encode(2017, 3, 6, 14, 5, 9);
    // Zero, false, an empty date and a null character take the attribute away, unless a setter
    // ending in Fix is used, which writes "0" or "False". A date-time at midnight is written
    // without its time. Numbers have a decimal point and at most 15 digits here: 1.0 / 3 gives
    // 0.333333333333333. In a text list the line break is stored as the character U+00FF; that
    // literal is split because the b would otherwise count as part of the hex escape.
    const Case cases[] = {
        {[&] { e->SetAttrDateTime(n, moment); }, "2017/03/06 14:05:09"},
        {[&] { e->SetAttrDateTime(n, day); }, "2017/03/06"},
        {[&] { e->SetAttrDate(n, moment); }, "2017/03/06"},
        {[&] { e->SetAttrDate(n, kv::TDateTime()); }, nullptr},
        {[&] { e->SetAttrNumeric(n, 1.5); }, "1.5"},
        {[&] { e->SetAttrNumeric(n, 1234567.25); }, "1234567.25"},
        {[&] { e->SetAttrNumeric(n, 1.0 / 3); }, "0.333333333333333"},
        {[&] { e->SetAttrNumeric(n, -0.0001); }, "-0.0001"},
        {[&] { e->SetAttrNumeric(n, 1e20); }, "1E20"},
        {[&] { e->SetAttrNumeric(n, 0); }, nullptr},
        {[&] { e->SetAttrNumericFix(n, 0); }, "0"},
        {[&] { e->SetAttrInt(n, -42); }, "-42"},
        {[&] { e->SetAttrInt(n, 0); }, nullptr},
        {[&] { e->SetAttrIntFix(n, 0); }, "0"},
        {[&] { e->SetAttrInt64(n, 9000000000LL); }, "9000000000"},
        {[&] { e->SetAttrBool(n, true); }, "True"},
        {[&] { e->SetAttrBool(n, false); }, nullptr},
        {[&] { e->SetAttrBoolFix(n, false); }, "False"},
        {[&] { e->SetAttrChar(n, QLatin1Char('x')); }, "x"},
        {[&] { e->SetAttrChar(n, QChar()); }, nullptr},
        {[&] { e->SetTextList(n, QStringLiteral("a\r\nb")); }, "a\xC3\xBF" "b"},
    };
    for (const Case &c : cases) {
        // The old value makes the difference visible between a setter that removes the attribute
        // and one that just does nothing.
        e->SetAttr(n, QStringLiteral("old"));
        c.set();
        if (c.text)
            EXPECT_EQ(e->GetAttr(n), QString::fromUtf8(c.text));
        else
            EXPECT_FALSE(e->HasAttr(n)) << e->GetAttr(n).toStdString();
    }
}

TEST(XmlTyped, ReadBack)
{
    ThvsXMLFile f(QStringLiteral("r"));
    f.LoadFromStrings({kDecl, QStringLiteral(R"(<r d="2017/03/06" t="2017/03/06 14:05:09" x="1.25" e="1E3" b="true")"
                                             R"( B2="True" i="12x" c="xyz"/>)")});
    const ThvsXmlElement *e = f.Root();
    EXPECT_EQ(e->GetAttrDate(QStringLiteral("d")), kv::TDateTime::encode(2017, 3, 6));
    EXPECT_EQ(e->GetAttrDateTime(QStringLiteral("t")), kv::TDateTime::encode(2017, 3, 6, 14, 5, 9));
    EXPECT_DOUBLE_EQ(e->GetAttrNumeric(QStringLiteral("x")), 1.25);
    EXPECT_DOUBLE_EQ(e->GetAttrNumeric(QStringLiteral("e")), 1000.0);
    // A missing attribute reads as zero, whereas one with unreadable text raises an error, as the
    // date read as a number does below.
    EXPECT_DOUBLE_EQ(e->GetAttrNumeric(QStringLiteral("missing")), 0.0);
    // The value must be "True" exactly as the writer spells it; "true" reads as false. The name of
    // the attribute, by contrast, ignores case: B2 is found as b2.
    EXPECT_FALSE(e->GetAttrBool(QStringLiteral("b")));
    EXPECT_TRUE(e->GetAttrBool(QStringLiteral("b2")));
    // Integers are lenient where floating-point numbers and dates aren't: "12x" gives 0, neither
    // 12 nor an error.
    EXPECT_EQ(e->GetAttrInt(QStringLiteral("i")), 0);
    EXPECT_EQ(e->GetAttrChar(QStringLiteral("c")), QLatin1Char('x'));
    EXPECT_THROW(e->GetAttrNumeric(QStringLiteral("d")), kv::EConvertError);
    EXPECT_THROW(e->GetAttrDate(QStringLiteral("x")), kv::EConvertError);
    EXPECT_EQ(e->asIntegerDef(QStringLiteral("missing"), 7), 7);
    EXPECT_EQ(e->asStringDef(QStringLiteral("C"), QStringLiteral("-")), QStringLiteral("xyz"));
    // An empty date as the default stands for today, so a caller can't use it to recognise a
    // missing attribute.
    EXPECT_EQ(e->asDateDef(QStringLiteral("missing"), kv::TDateTime()), kv::TDateTime::today());
    // The format is fixed and doesn't follow the machine's language settings; otherwise files
    // would not be readable from one computer to another.
    EXPECT_EQ(ThvsXmlElement::GetLocale().decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(ThvsXmlElement::GetLocale().shortDateFormat, QStringLiteral("yyyy/MM/dd"));
}

TEST(XmlTyped, ChangedFlagAndNotification)
{
    ThvsXMLFile f(QStringLiteral("r"));
    ThvsXmlElement *e = f.Root();
    e->SetAttr(QStringLiteral("a"), QStringLiteral("1"));
    EXPECT_TRUE(e->isAttrChanged());
    // Asking for the flag also resets it, so the first caller after a change is the one who learns
    // of it.
    EXPECT_FALSE(e->isAttrChanged());
    // The name differs only in case and the value is the same: this meets the existing attribute,
    // adds no second one and counts as no change.
    e->SetAttr(QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_FALSE(e->isAttrChanged());
    // Setting a value by its index stores it but leaves the flag alone, unlike SetAttr. Code that
    // relies on the flag doesn't notice such a change.
    e->SetAttrValue(0, QStringLiteral("2"));
    EXPECT_FALSE(e->isAttrChanged());
    EXPECT_EQ(e->GetAttr(QStringLiteral("a")), QStringLiteral("2"));
    QStringList lines;
    e->AssignTo(lines);
    // One entry, under the name as first written: the later call with "A" didn't rename it.
    EXPECT_EQ(lines, QStringList{QStringLiteral("a=2")});
}

TEST(XmlTyped, StringListsKeepBlanks)
{
    // Lines that a careless reader would lose or misread: blanks at both ends, an empty line in
    // the middle and square brackets.
    const QStringList lines{QStringLiteral("  eins "), QString(), QStringLiteral("[drei]")};
    ThvsXMLFile f(QStringLiteral("r"));
    f.Root()->SaveStrings(QStringLiteral("Liste"), lines);
    f.Root()->SaveStrings(QStringLiteral("Leer"), {});
    QStringList text;
    f.SaveToStrings(text);
    ThvsXMLFile g(QStringLiteral("r"));
    g.LoadFromStrings(text);
    // The old entry shows that LoadStrings replaces the list's content and doesn't append to it.
    QStringList back{QStringLiteral("stale")};
    g.Root()->LoadStrings(QStringLiteral("LISTE"), back);
    EXPECT_EQ(back, lines);
    // An empty list that was saved can be told from one that was not: the first is known to
    // hasStrings and loads as empty, the second isn't known at all.
    EXPECT_TRUE(g.Root()->hasStrings(QStringLiteral("Leer")));
    g.Root()->LoadStrings(QStringLiteral("Leer"), back);
    EXPECT_TRUE(back.isEmpty());
    EXPECT_FALSE(g.Root()->hasStrings(QStringLiteral("Andere")));
}

} // namespace
