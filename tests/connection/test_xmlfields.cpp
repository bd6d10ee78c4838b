// Dataset fields written into elements and read back by their types.
#include "connection/hvs_XMLFile.h"
#include "platform/data/kv_memdata.h"

#include <gtest/gtest.h>

namespace {

// Writes the fields of one in-memory dataset row into XML elements or attributes, reads them into
// a second table and compares the results by field type. The constructor of Table defines the
// fields and opens the dataset. A test that needs source data then calls fill, which appends and
// posts one row, while a target table gets only an Append before values are assigned to it. LEER
// is left unset in fill and supplies the null case. The last test stores a whole document in the
// memo field instead.
struct Table {
    TMemData ds;
    Table()
    {
        ds.AddField("NR", ftInteger);
        ds.AddField("GROSS", ftLargeint);
        ds.AddField("AKTIV", ftBoolean);
        ds.AddField("MENGE", ftFloat);
        ds.AddField("PREIS", ftFixed);
        ds.AddField("TAG", ftDate);
        ds.AddField("ZEIT", ftDateTime);
        ds.AddField("NAME", ftString, 40);
        ds.AddField("NOTIZ", ftMemo);
        ds.AddField("LEER", ftString, 10);
        ds.Open();
    }
    TField *f(const char *name) { return ds.FieldByName(QString::fromLatin1(name)); }
    void fill()
    {
        ds.Append();
        f("NR")->SetAsInteger(-7);
        f("GROSS")->SetAsLargeInt(9000000000LL);
        f("AKTIV")->SetAsBoolean(true);
        f("MENGE")->SetAsFloat(12.5);
        f("PREIS")->SetAsFloat(0.1234);
        f("TAG")->SetAsDateTime(kv::TDateTime::encode(2017, 3, 6));
        f("ZEIT")->SetAsDateTime(kv::TDateTime::encode(2017, 3, 6, 14, 5, 9));
        f("NAME")->SetAsString(QStringLiteral("Müller & \"Söhne\""));
        f("NOTIZ")->SetAsString(QStringLiteral(" Zeile 1\r\n\r\nZeile 3 "));
        ds.Post();
    }
};

// NOTIZ is left out because the round trip reads the memo back as a list of lines, not through
// FieldFromXML.
const char *const kNames[] = {"NR", "GROSS", "AKTIV", "MENGE", "PREIS", "TAG", "ZEIT", "NAME", "LEER"};

TEST(XmlFields, RoundTripThroughText)
{
    Table a;
    a.fill();
    ThvsXMLFile f(QStringLiteral("Satz"));
    for (TField *fld : {a.f("NR"), a.f("GROSS"), a.f("AKTIV"), a.f("MENGE"), a.f("PREIS"), a.f("TAG"), a.f("ZEIT"),
                        a.f("NAME"), a.f("NOTIZ"), a.f("LEER")})
        f.Root()->FieldToXML(*fld);
    ASSERT_NE(f.Root()->FindChild(QStringLiteral("Field"), QStringLiteral("FieldName"), QStringLiteral("LEER"), false),
              nullptr);
    // A null field still gets an element, marked with isNull.
    EXPECT_TRUE(f.Root()
                    ->FindChild(QStringLiteral("Field"), QStringLiteral("FieldName"), QStringLiteral("LEER"), false)
                    ->GetAttrBool(QStringLiteral("isNull")));
    EXPECT_EQ(f.Root()
                  ->FindChild(QStringLiteral("Field"), QStringLiteral("FieldName"), QStringLiteral("ZEIT"), false)
                  ->GetAttr(QStringLiteral("Value")),
              QStringLiteral("2017/03/06 14:05:09"));
    QStringList text;
    f.SaveToStrings(text);

    ThvsXMLFile g(QStringLiteral("x"));
    g.LoadFromStrings(text);
    Table b;
    b.ds.Append();
    // The target needs a value beforehand: an untouched LEER would be null anyway, and the
    // comparison would not show that reading clears it.
    b.f("LEER")->SetAsString(QStringLiteral("weg"));
    for (const char *n : kNames)
        g.Root()->FieldFromXML(*b.f(n));
    QStringList notiz;
    g.Root()->LoadStrings(QStringLiteral("NOTIZ"), notiz);
    for (const char *n : kNames)
        EXPECT_EQ(b.f(n)->Value(), a.f(n)->Value()) << n;
    EXPECT_EQ(notiz.join(QStringLiteral("\r\n")), a.f("NOTIZ")->AsString());
}

TEST(XmlFields, DefaultsAndAttributes)
{
    Table a;
    a.fill();
    ThvsXMLFile f(QStringLiteral("Satz"));
    // The second argument is a default, and a value equal to it is not written. NR and NAME match
    // theirs, TAG (2017 against 2000) does not, so one child results.
    f.Root()->FieldToXML(*a.f("NR"), -7);
    f.Root()->FieldToXML(*a.f("NAME"), a.f("NAME")->AsString());
    f.Root()->FieldToXML(*a.f("TAG"), kv::TDateTime::encode(2000, 1, 1));
    EXPECT_EQ(f.Root()->ChildCount(), 1);

    Table b;
    b.ds.Append();
    // NR and NAME have no element and take the defaults given here; TAG has one, so 1999 is
    // ignored.
    f.Root()->FieldFromXML(*b.f("NR"), 42);
    f.Root()->FieldFromXML(*b.f("NAME"), QStringLiteral("Vorgabe"));
    f.Root()->FieldFromXML(*b.f("TAG"), kv::TDateTime::encode(1999, 1, 1));
    EXPECT_EQ(b.f("NR")->AsInteger(), 42);
    EXPECT_EQ(b.f("NAME")->AsString(), QStringLiteral("Vorgabe"));
    EXPECT_EQ(b.f("TAG")->AsDateTime(), kv::TDateTime::encode(2017, 3, 6));

    ThvsXmlElement *e = f.Root()->AddChild(QStringLiteral("Attr"));
    // Writing the null LEER must remove this existing attribute, which leaves three entries in the
    // list.
    e->SetAttr(QStringLiteral("LEER"), QStringLiteral("alt"));
    for (const char *n : {"MENGE", "AKTIV", "TAG", "LEER"})
        e->FieldToXMLAttr(*a.f(n));
    QStringList attrs;
    e->AssignTo(attrs);
    EXPECT_EQ(attrs, (QStringList{QStringLiteral("MENGE=12.5"), QStringLiteral("AKTIV=True"),
                                  QStringLiteral("TAG=2017/03/06")}));
}

TEST(XmlFields, DocumentInAMemoField)
{
    Table t;
    t.fill();
    ThvsXMLFile f(QStringLiteral("Layout"));
    // The root has neither attributes nor children, so the field becomes null. The save itself
    // puts the posted row into edit state.
    f.SaveToField(*t.f("NOTIZ"));
    EXPECT_EQ(t.ds.State(), dsEdit);
    EXPECT_TRUE(t.f("NOTIZ")->IsNull());
    f.Root()->AddChild(QStringLiteral("Spalte"))->SetAttr(QStringLiteral("Breite"), QStringLiteral("12"));
    f.SaveToField(*t.f("NOTIZ"));
    t.ds.Post();

    ThvsXMLFile g(QStringLiteral("x"));
    g.LoadFromField(*t.f("NOTIZ"));
    EXPECT_EQ(g.Root()->Name(), QStringLiteral("Layout"));
    // Element and attribute names are found regardless of case.
    EXPECT_EQ(g.Root()->FindChild(QStringLiteral("spalte"))->GetAttrInt(QStringLiteral("breite")), 12);
    // Loading from a null field drops the children of the document loaded before.
    g.LoadFromField(*t.f("LEER"));
    EXPECT_EQ(g.Root()->ChildCount(), 0);
}

} // namespace
