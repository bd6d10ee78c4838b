/*
 * Reads and writes Qt properties by name through hvsRTI and checks how their types map to its
 * kinds. Probe supplies properties of many types, and the tests go from lookup over reading and
 * writing to finding the data field an editor is bound to. A missing property, a wrong kind or a
 * null object is expected to give a neutral result or leave the object unchanged. Probe is a
 * Q_OBJECT class inside a .cpp, so the generated test_rti.moc has to be included at the end.
 */
#include "foundation/hvsRTI.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"

#include <gtest/gtest.h>

namespace {

// The starting values 7, "Titel" and Rechts differ from 0 and the empty string, so a neutral
// result cannot be mistaken for a real read. The object pointers are plain references and own
// nothing.
class Probe : public QObject {
    Q_OBJECT
public:
    enum Align { Links, Mitte, Rechts };
    // Registers the enumeration with Qt's meta-object system, which is what lets a property of
    // this type be recognised as an enumeration. The values run from Links = 0 to Rechts = 2.
    Q_ENUM(Align)
    Q_PROPERTY(bool ReadOnly MEMBER readOnly)
    Q_PROPERTY(TColor Color MEMBER color)
    Q_PROPERTY(int Tag MEMBER tag)
    Q_PROPERTY(QString Caption MEMBER caption)
    Q_PROPERTY(QByteArray Raw MEMBER raw)
    Q_PROPERTY(Align Alignment MEMBER alignment)
    Q_PROPERTY(QObject *Font MEMBER font)
    Q_PROPERTY(Probe *Child MEMBER child)
    Q_PROPERTY(int Fixed READ fixed)
    Q_PROPERTY(double Ratio MEMBER ratio)
    Q_PROPERTY(TDataSource *DataSource MEMBER dataSource)
    Q_PROPERTY(QString DataField MEMBER dataField)
    Q_PROPERTY(QObject *DataBinding MEMBER binding)

    bool readOnly = true;
    TColor color = TColor(255);
    int tag = 7;
    QString caption = "Titel";
    QByteArray raw = "roh";
    Align alignment = Rechts;
    QObject *font = nullptr;
    Probe *child = nullptr;
    double ratio = 1.5;
    TDataSource *dataSource = nullptr;
    QString dataField;
    QObject *binding = nullptr;
    // Its property has no WRITE part, so an attempt to set it must leave 3 in place.
    int fixed() const { return 3; }
};

TEST(HvsRTI, KindsAndTypeNames)
{
    Probe p;
    // Spellings such as "readonly" and "COLOR" show that lookup ignores case. A bool counts as an
    // enumeration named "Boolean", and object types are reported without the pointer star.
    const struct {
        const char *name;
        hvsRTI::TTypeKind kind;
        const char *typeName;
    } cases[] = {
        {"readonly", hvsRTI::tkEnumeration, "Boolean"}, {"COLOR", hvsRTI::tkInteger, "TColor"},
        {"Tag", hvsRTI::tkInteger, "Integer"},          {"Caption", hvsRTI::tkUString, "string"},
        {"Raw", hvsRTI::tkLString, "QByteArray"},       {"Alignment", hvsRTI::tkEnumeration, "Align"},
        {"Font", hvsRTI::tkClass, "QObject"},           {"Child", hvsRTI::tkClass, "Probe"},
        {"Ratio", hvsRTI::tkFloat, "double"},           {"gibtsnicht", hvsRTI::tkUnknown, ""},
    };
    for (const auto &c : cases) {
        // Starts with values no case expects, so the test also proves that both outputs are
        // overwritten for the unknown name, with tkUnknown and an empty type name.
        hvsRTI::TTypeKind kind = hvsRTI::tkArray;
        QString typeName = "x";
        hvsRTI::GetPropTypeHeader(&p, c.name, kind, typeName);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(typeName, QString(c.typeName)) << c.name;
        EXPECT_EQ(hvsRTI::GetPropKind(&p, c.name), c.kind) << c.name;
        EXPECT_EQ(hvsRTI::HasProp(&p, c.name), c.kind != hvsRTI::tkUnknown) << c.name;
    }
    // With a kind given, the property must exist and also be of that kind.
    EXPECT_TRUE(hvsRTI::HasProp(&p, "tag", hvsRTI::tkInteger));
    EXPECT_FALSE(hvsRTI::HasProp(&p, "tag", hvsRTI::tkEnumeration));
    // Boolean and Align share tkEnumeration, and TColor and int share tkInteger, so these two
    // helpers have to look beyond the kind.
    EXPECT_TRUE(hvsRTI::IsBooleanProp(&p, "ReadOnly"));
    EXPECT_FALSE(hvsRTI::IsBooleanProp(&p, "Alignment"));
    EXPECT_TRUE(hvsRTI::IsColorProp(&p, "color"));
    EXPECT_FALSE(hvsRTI::IsColorProp(&p, "Tag"));
    EXPECT_EQ(hvsRTI::GetPropKind(nullptr, "Tag"), hvsRTI::tkUnknown);
}

TEST(HvsRTI, ReadingGivesNeutralResultsForOtherKinds)
{
    Probe p, font;
    p.font = &font;
    EXPECT_EQ(hvsRTI::GetStrPropByName(&p, "caption"), "Titel");
    EXPECT_EQ(hvsRTI::GetStrPropByName(&p, "Raw"), "roh");
    EXPECT_EQ(hvsRTI::GetStrPropByName(&p, "Tag"), "");
    EXPECT_EQ(hvsRTI::GetEnumPropByName(&p, "ReadOnly"), 1);
    EXPECT_EQ(hvsRTI::GetEnumPropByName(&p, "alignment"), 2);
    EXPECT_EQ(hvsRTI::GetEnumPropByName(&p, "Tag"), 0); // an integer is no enumeration
    EXPECT_EQ(hvsRTI::GetObjectPropByName(&p, "font"), &font);
    EXPECT_EQ(hvsRTI::GetObjectPropByName(&p, "Caption"), nullptr);
    // The class asked for may be the object's own or a base class, so a Probe also passes as a
    // QObject.
    EXPECT_EQ(hvsRTI::GetObjectPropOfClass(&p, "Font", Probe::staticMetaObject), &font);
    EXPECT_EQ(hvsRTI::GetObjectPropOfClass(&p, "Font", QObject::staticMetaObject), &font);
    QObject plain;
    p.font = &plain;
    // The property is set, but a plain QObject is not a Probe, so the result is null just as for
    // an empty property.
    EXPECT_EQ(hvsRTI::GetObjectPropOfClass(&p, "Font", Probe::staticMetaObject), nullptr);
    EXPECT_EQ(hvsRTI::GetStrPropByName(nullptr, "Caption"), "");
}

// All writes come first and are checked together afterwards. A setter of the wrong kind must do
// nothing, so tag ends at 42 and not 5, and readOnly becomes false only through the enumeration
// setter.
TEST(HvsRTI, WritingOnlyTheRightKind)
{
    Probe p, other;
    hvsRTI::SetIntPropByName(&p, "tag", 42);
    hvsRTI::SetIntPropByName(&p, "Color", 0xFF00);
    hvsRTI::SetIntPropByName(&p, "ReadOnly", 0);     // an enumeration: unchanged
    hvsRTI::SetIntPropByName(&p, "Fixed", 9);        // read-only: unchanged
    hvsRTI::SetEnumPropByName(&p, "Alignment", 1);
    hvsRTI::SetEnumPropByName(&p, "readonly", 0);
    hvsRTI::SetEnumPropByName(&p, "Tag", 5);         // an integer: unchanged
    hvsRTI::SetObjectPropByName(&p, "Child", &other);
    hvsRTI::SetObjectPropByName(&p, "Font", &other);
    hvsRTI::SetObjectPropByName(&p, "Caption", &other);
    hvsRTI::SetIntPropByName(nullptr, "Tag", 1);
    EXPECT_EQ(p.tag, 42);
    EXPECT_EQ(p.color, 0xFF00);
    EXPECT_FALSE(p.readOnly);
    EXPECT_EQ(p.fixed(), 3);
    EXPECT_EQ(p.alignment, Probe::Mitte);
    EXPECT_EQ(p.child, &other);
    EXPECT_EQ(p.font, &other);
    EXPECT_EQ(p.caption, "Titel");

    QObject notAProbe;
    hvsRTI::SetObjectPropByName(&p, "Child", &notAProbe); // of another class: unchanged
    EXPECT_EQ(p.child, &other);
    // Null passes the class check and clears the property. Child still pointed at other before
    // this call, so the change is visible.
    hvsRTI::SetObjectPropByName(&p, "Child", nullptr);
    EXPECT_EQ(p.child, nullptr);
}

TEST(HvsRTI, BoundFields)
{
    TMemData data;
    TField *name = data.AddField("NAME", ftString, 20);
    data.Open();
    // Refers to data by pointer and is declared after it, so it is destroyed first.
    TDataSource source(&data);

    Probe editor;
    editor.dataSource = &source;
    // The field was added as "NAME"; the lower-case spelling must still find it. The checks
    // compare pointers, so the very same TField has to come back.
    editor.dataField = "name";
    EXPECT_EQ(hvsRTI::GetDataField(&editor), name);
    EXPECT_EQ(hvsRTI::GetBoundField(&editor), name);

    // The wrapper has no data source of its own. GetBoundField must go through its DataBinding
    // object and use the source and field name found there.
    Probe binding, wrapper;
    binding.dataSource = &source;
    binding.dataField = "NAME";
    wrapper.binding = &binding;
    EXPECT_EQ(hvsRTI::GetBoundField(&wrapper), name);

    Probe noField;
    noField.dataSource = &source;
    noField.dataField = "FEHLT";
    EXPECT_EQ(hvsRTI::GetDataField(&noField), nullptr);
    Probe noSource;
    noSource.dataField = "NAME";
    EXPECT_EQ(hvsRTI::GetBoundField(&noSource), nullptr);
    // A plain QObject has none of the data properties and gives null, like a missing field or a
    // missing source.
    QObject label;
    EXPECT_EQ(hvsRTI::GetBoundField(&label), nullptr);
    EXPECT_EQ(hvsRTI::GetBoundField(nullptr), nullptr);
}

} // namespace

#include "test_rti.moc"
