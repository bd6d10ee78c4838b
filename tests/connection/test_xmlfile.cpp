// The XML document: round trips through files, streams and string lists, the flat element
// list, and what loading does to an existing root.
#include "connection/hvs_XMLFile.h"
#include "support/kv_test.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Checks that XML documents survive saving and loading through files, streams and string lists in
// both layouts, and that the flat element list follows changes to the tree. The parameterised test
// fills one document with fillSample, loads its written form into a second one and compares the
// two through dumpAssigned. That function recursively renders the name, the attributes in brackets
// and each child in braces, so a root a with x=1 and a child b gives a[x=1]{b[]}. The remaining
// tests pin down exact bytes, encodings, missing files, deep nesting and large input.
QString dumpAssigned(const ThvsXmlElement *e)
{
    QString s = e->Name();
    QStringList a;
    e->AssignTo(a);
    s += QLatin1Char('[') + a.join(QLatin1Char(',')) + QLatin1Char(']');
    for (int i = 0; i < e->ChildCount(); ++i)
        s += QLatin1Char('{') + dumpAssigned(e->GetChildElement(i)) + QLatin1Char('}');
    return s;
}

// Every element carries an attribute or a child: an element with neither has no written form
// that reads back as an element in the extended layout.
void fillSample(ThvsXMLFile &f)
{
    ThvsXmlElement *r = f.Root();
    r->SetAttr(QStringLiteral("Version"), QStringLiteral("2"));
    ThvsXmlElement *s = r->AddChild(QStringLiteral("Server"));
    s->SetAttr(QStringLiteral("Host"), QStringLiteral("db1"));
    // Blanks at both ends show whether a value is trimmed on the way; the next value does the same
    // for escaping and non-ASCII letters.
    s->SetAttr(QStringLiteral("Pfad"), QStringLiteral(" /var/lib/x.fdb "));
    s->SetAttr(QStringLiteral("Notiz"), QStringLiteral("a<b & \"c\" 'd' > e=f ÄÖÜß€"));
    ThvsXmlElement *k = s->AddChild(QStringLiteral("Kind"));
    // Two siblings share a name and differ only in Nr, so merged or swapped elements change the
    // dump.
    k->AddChild(QStringLiteral("Enkel"))->SetAttrInt(QStringLiteral("Nr"), 1);
    k->AddChild(QStringLiteral("Enkel"))->SetAttrInt(QStringLiteral("Nr"), 2);
    r->AddChild(QStringLiteral("Leer"))->SetAttrBool(QStringLiteral("Aktiv"), true);
    r->SaveStrings(QStringLiteral("Zeilen"), {QStringLiteral(" eins"), QString()});
}

// formName uses the value as an index into its name table, so both must keep the same order.
enum class Medium { File, Stream, Strings };

class XmlRoundTrip : public testing::TestWithParam<std::tuple<bool, Medium>> {};

TEST_P(XmlRoundTrip, ReadsBackEqual)
{
    const auto [ext, medium] = GetParam();
    kvtest::TempDir dir;
    ThvsXMLFile f(QStringLiteral("Brevikon"));
    fillSample(f);
    f.SetExtVersion(ext);
    // The root name differs on purpose: the dumps match only if loading replaces it.
    ThvsXMLFile g(QStringLiteral("Anders"));
    switch (medium) {
    case Medium::File:
        f.SaveToFile(dir.file(QStringLiteral("a.xml")), QStringLiteral("style.xsl"), QStringLiteral("Kommentar <1>"));
        g.LoadFromFile(dir.file(QStringLiteral("a.xml")), true);
        break;
    case Medium::Stream: {
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        f.SaveToStream(b);
        // Writing leaves the position at the end of the buffer, where a load would find nothing.
        b.seek(0);
        g.LoadFromStream(b);
        break;
    }
    case Medium::Strings: {
        QStringList l;
        // The layout is passed to the writer here as an argument.
        ThvsXMLFileWriter(&f).SaveToStrings(l, {}, ext);
        g.LoadFromStrings(l);
        break;
    }
    }
    EXPECT_EQ(dumpAssigned(g.Root()), dumpAssigned(f.Root()));
    // The dump walks the tree only; this compares the size of the flat list.
    EXPECT_EQ(g.Count(), f.Count());
}

std::string formName(const testing::TestParamInfo<std::tuple<bool, Medium>> &info)
{
    static const char *media[] = {"File", "Stream", "Strings"};
    // gtest needs unique names made of letters, digits and underscores; true with Stream gives
    // ExtendedStream.
    return std::string(std::get<0>(info.param) ? "Extended" : "Normal") + media[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Forms, XmlRoundTrip,
                         testing::Combine(testing::Bool(), testing::Values(Medium::File, Medium::Stream, Medium::Strings)),
                         formName);

TEST(XmlFile, FileFramingWithCommentAndStylesheet)
{
    kvtest::TempDir dir;
    ThvsXMLFile f(QStringLiteral("Daten"));
    f.AddHeader(QStringLiteral("<!-- h -->"));
    f.SaveToFile(dir.file(QStringLiteral("a.xml")), QStringLiteral("s.xsl"), QStringLiteral("x<y"));
    QFile file(dir.file(QStringLiteral("a.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: byte order mark, escaped comment, declaration, added header,
    // stylesheet, root, with CRLF after each line.
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF<!--x&lt;y-->\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                         "<!-- h -->\r\n<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>\r\n<Daten/>\r\n"));
    QStringList l;
    // A root without attributes or children yields no lines at all here, although the file above
    // contains it.
    f.SaveToStrings(l);
    EXPECT_TRUE(l.isEmpty());
}

QByteArray utf16le(const QString &s)
{
    // Low byte first for each UTF-16 unit, so € (U+20AC) becomes AC 20. The caller puts the byte
    // order mark in front.
    QByteArray r;
    for (QChar c : s)
        r += char(c.unicode() & 0xFF), r += char(c.unicode() >> 8);
    return r;
}

TEST(XmlFile, FileEncodings)
{
    kvtest::TempDir dir;
    const QByteArray body = "<?xml version=\"1.0\"?>\r\n<a x=\"";
    // The declaration names no encoding, so only the byte order mark tells the forms apart.
    // Without one, each byte is one character: E4 reads as ä and 80 as €.
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"ansi", body + "K\xE4se \x80\"/>"},
        {"utf8", "\xEF\xBB\xBF" + body + "K\xC3\xA4se \xE2\x82\xAC\"/>"},
        {"utf16", "\xFF\xFE" + utf16le(QString::fromUtf8(body) + QStringLiteral("Käse €\"/>"))},
    };
    for (const auto &c : files) {
        const QString path = dir.file(QString::fromLatin1(c.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        ThvsXMLFile f(QStringLiteral("r"));
        f.LoadFromFile(path, true);
        EXPECT_EQ(f.Root()->GetAttr(QStringLiteral("x")), QStringLiteral("Käse €")) << c.name;
    }
}

TEST(XmlFile, MissingFile)
{
    kvtest::TempDir dir;
    ThvsXMLFile f(QStringLiteral("Daten"));
    f.Root()->SetAttr(QStringLiteral("a"), QStringLiteral("1"));
    // With false a missing file is no error, but the old content is still discarded; with true the
    // same call throws.
    f.LoadFromFile(dir.file(QStringLiteral("none.xml")), false);
    EXPECT_EQ(f.Root()->AttrCount(), 0);
    EXPECT_THROW(f.LoadFromFile(dir.file(QStringLiteral("none.xml")), true), kv::Exception);
}

TEST(XmlFile, FlatListInDocumentOrder)
{
    ThvsXMLFile f(QStringLiteral("Daten"));
    f.LoadFromStrings({QStringLiteral("<?xml version=\"1.0\"?>"),
                       QStringLiteral(R"(<Index><Gruppe><datei n="innen"/></Gruppe><Datei n="oben"/><GRUPPE/></Index>)")});
    EXPECT_EQ(f.Count(), 5);
    // The lookup ignores case and returns the first match in document order, here the nested
    // element.
    EXPECT_EQ(f.ElementByName(QStringLiteral("DATEI"))->GetAttr(QStringLiteral("n")), QStringLiteral("innen"));
    QStringList names{QStringLiteral("vorher")};
    // Names are appended to what the list holds, and one that differs only in case from an earlier
    // name is skipped: Datei and GRUPPE add nothing.
    f.GetAllElementNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("vorher"), QStringLiteral("Index"), QStringLiteral("Gruppe"),
                                  QStringLiteral("datei")}));
    EXPECT_EQ(f.Element(nullptr, QStringLiteral("gruppe"), false), f.GetElements(1));
    EXPECT_EQ(f.Element(nullptr, QStringLiteral("Neu"), false), nullptr);
    // With true a missing element is created below the root, since no parent is given.
    ThvsXmlElement *neu = f.Element(nullptr, QStringLiteral("Neu"), true);
    EXPECT_EQ(neu->Parent(), f.Root());
    EXPECT_EQ(f.Count(), 6);

    // Deleting the root has no effect on the count.
    f.Delete(f.Root());
    EXPECT_EQ(f.Count(), 6);
    f.Delete(f.GetElements(1)); // Gruppe with its child
    EXPECT_EQ(f.Count(), 4);
    EXPECT_EQ(f.ElementByName(QStringLiteral("datei"))->GetAttr(QStringLiteral("n")), QStringLiteral("oben"));
    // Deleting through the parent element must update the flat list as well: Datei goes, while
    // Index, GRUPPE and Neu remain.
    f.Root()->DeleteChild(0);
    EXPECT_EQ(f.Count(), 3);

    f.Clear();
    EXPECT_EQ(f.Count(), 0);
    // The root has the constructor's name again, not Index from the loaded document.
    EXPECT_EQ(f.Root()->Name(), QStringLiteral("Daten"));
    EXPECT_EQ(f.Root()->ChildCount(), 0);
}

TEST(XmlFile, DeepNestingParsesWritesAndFrees)
{
    // Deep enough that one stack frame per level could exhaust the stack while parsing, writing or
    // freeing.
    const int depth = 200000;
    QString doc = QStringLiteral("<?xml version=\"1.0\"?>");
    doc.reserve(depth * 12);
    for (int i = 0; i < depth; ++i)
        doc += QStringLiteral("<e x=\"1\">");
    for (int i = 0; i < depth; ++i)
        doc += QStringLiteral("</e>");
    {
        ThvsXMLFile f(QStringLiteral("r"));
        f.LoadFromStrings({doc});
        EXPECT_EQ(f.Count(), depth);
        // Written again without running out of stack, indented only so far.
        for (bool ext : {false, true}) {
            f.SetExtVersion(ext);
            QBuffer out;
            out.open(QIODevice::ReadWrite);
            f.SaveToStream(out);
            // Indentation that grew with every level would make the output quadratic in depth;
            // this allows 300 bytes per element.
            EXPECT_LT(out.size(), qint64(depth) * 300);
            // Indentation stops at 64 blanks. The extended layout writes the attribute as a child
            // element two blanks further in, so 67 in a row must not occur.
            const QByteArray deepest = ext ? QByteArray(66, ' ') + "<x>1</x>\r\n" : QByteArray(64, ' ') + "<e x=\"1\"/>\r\n";
            EXPECT_TRUE(out.data().contains(deepest));
            EXPECT_FALSE(out.data().contains(QByteArray(67, ' ')));
        }
    }
    ThvsXMLFile f(QStringLiteral("r"));
    // Removes the last closing tag, which leaves the outermost element open; nothing of the partly
    // read tree may remain after the exception.
    doc.chop(4); // one element left open
    EXPECT_THROW(f.LoadFromStrings({doc}), EhvsXmlException);
    EXPECT_EQ(f.Root()->ChildCount(), 0);
}

// Documents from outside (the update index) may be large; many attributes on one element and
// many repeated text elements must read in one pass.
TEST(XmlFile, ManyAttributesAndRepeatedTexts)
{
    const int n = 200000;
    // All names are distinct, so comparing each new attribute with all earlier ones would take
    // about 20 billion steps.
    QString doc = QStringLiteral("<?xml version=\"1.0\"?><a");
    for (int i = 0; i < n; ++i)
        doc += QStringLiteral(" k%1=\"%1\"").arg(i);
    doc += QLatin1Char('>');
    for (int i = 0; i < n; ++i)
        doc += QStringLiteral("<W>x</W><W> </W>");
    doc += QStringLiteral("</a>");
    ThvsXMLFile f(QStringLiteral("r"));
    f.LoadFromStrings({doc});
    // The repeated W elements together count as one more attribute, which makes 200001.
    EXPECT_EQ(f.Root()->AttrCount(), n + 1);
    EXPECT_EQ(f.Root()->GetAttr(QStringLiteral("K12345")), QStringLiteral("12345"));
    // Each of the 200000 pairs contributes an x and a blank, 400000 characters in all.
    EXPECT_EQ(f.Root()->GetAttr(QStringLiteral("w")).size(), 2 * n); // "x x ... x " (the last text is blank)
}

} // namespace
