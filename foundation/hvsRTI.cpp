/*
 * Finds a property of a QObject by name, sorts its type into a TTypeKind and reads or writes it
 * when the kind fits. The routines start with find, which gives an invalid property for a null
 * object or an unknown name; kindOf turns that into tkUnknown, so the kind test in a getter or
 * setter also guards against null. GetDataField and GetBoundField build on these lookups to reach
 * the data-set field a control is tied to.
 */
#include "foundation/hvsRTI.h"

#include "platform/data/kv_datasource.h"

#include <QMetaProperty>

namespace hvsRTI {

namespace {

// Compares name by name because Qt's own lookup by name is case-sensitive. Inherited properties
// come first in the index order, and the first match wins. Dynamic properties added with
// setProperty are not found.
QMetaProperty find(const QObject *obj, const QString &name)
{
    if (!obj || name.isEmpty())
        return {};
    const QMetaObject *mo = obj->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (name.compare(QLatin1String(p.name()), Qt::CaseInsensitive) == 0)
            return p;
    }
    return {};
}

// An invalid property gives tkUnknown, which callers use as their test for "not there". A valid
// one of a type not listed, such as a QDate, ends as tkRecord.
TTypeKind kindOf(const QMetaProperty &p)
{
    if (!p.isValid())
        return tkUnknown;
    // Must come before the enum test, since Qt reports a flag type as an enum type too.
    if (p.isFlagType())
        return tkSet;
    if (p.isEnumType())
        return tkEnumeration;
    const QMetaType mt = p.metaType();
    if (mt.flags() & QMetaType::PointerToQObject)
        return tkClass;
    // An enum unknown to the meta-object system is an integer type of its own, like TColor.
    if (mt.flags() & QMetaType::IsEnumeration)
        return mt.sizeOf() <= 4 ? tkInteger : tkInt64;
    switch (mt.id()) {
    case QMetaType::Bool: return tkEnumeration;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::SChar: case QMetaType::UChar: return tkInteger;
    case QMetaType::Char: return tkChar;
    // Long counts as 64-bit on every platform, even where it has 32 bits.
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong: return tkInt64;
    case QMetaType::Float: case QMetaType::Double: return tkFloat;
    case QMetaType::QChar: return tkWChar;
    case QMetaType::QString: return tkUString;
    case QMetaType::QByteArray: return tkLString;
    case QMetaType::QVariant: return tkVariant;
    case QMetaType::QStringList: case QMetaType::QVariantList: return tkDynArray;
    default: return tkRecord;
    }
}

// Strips the pointer star and the scope: "Ns::TFoo*" becomes "Ns::TFoo" and then "TFoo".
QString typeNameOf(const QMetaProperty &p)
{
    QString name = QString::fromLatin1(p.typeName());
    if (name == QLatin1String("bool"))
        return QStringLiteral("Boolean");
    if (name == QLatin1String("int"))
        return QStringLiteral("Integer");
    if (name == QLatin1String("QString"))
        return QStringLiteral("string");
    if (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    name = name.trimmed();
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

QObject *objectOf(const QObject *obj, const QMetaProperty &p)
{
    // The kind test also covers a null object, so the read below is not reached with one.
    if (kindOf(p) != tkClass)
        return nullptr;
    return p.read(obj).value<QObject *>();
}

} // namespace

TTypeKind GetPropKind(const QObject *Obj, const QString &Name)
{
    return kindOf(find(Obj, Name));
}

// Kind tkUnknown asks for the property alone, whatever its kind.
bool HasProp(const QObject *Obj, const QString &Name, TTypeKind Kind)
{
    const TTypeKind k = GetPropKind(Obj, Name);
    return k != tkUnknown && (Kind == tkUnknown || Kind == k);
}

void GetPropTypeHeader(const QObject *Obj, const QString &Name, TTypeKind &Kind, QString &TypeName)
{
    const QMetaProperty p = find(Obj, Name);
    Kind = kindOf(p);
    TypeName = Kind == tkUnknown ? QString() : typeNameOf(p);
}

bool IsBooleanProp(const QObject *Obj, const QString &Name)
{
    const QMetaProperty p = find(Obj, Name);
    return p.isValid() && p.metaType().id() == QMetaType::Bool;
}

// The declared type must be TColor itself; a plain int property holding a colour value gives
// false.
bool IsColorProp(const QObject *Obj, const QString &Name)
{
    const QMetaProperty p = find(Obj, Name);
    return kindOf(p) == tkInteger && p.metaType() == QMetaType::fromType<TColor>();
}

// Byte arrays are read as UTF-8 and a QChar gives a text of one character. Numbers and other kinds
// are not converted and give an empty string.
QString GetStrPropByName(const QObject *Obj, const QString &Name)
{
    const QMetaProperty p = find(Obj, Name);
    switch (kindOf(p)) {
    case tkUString: return p.read(Obj).toString();
    case tkLString: return QString::fromUtf8(p.read(Obj).toByteArray());
    case tkWChar: return p.read(Obj).toString();
    default: return {};
    }
}

QObject *GetObjectPropByName(const QObject *Obj, const QString &Name)
{
    return objectOf(Obj, find(Obj, Name));
}

QObject *GetObjectPropOfClass(const QObject *Obj, const QString &Name, const QMetaObject &Class)
{
    QObject *o = GetObjectPropByName(Obj, Name);
    return o && o->metaObject()->inherits(&Class) ? o : nullptr;
}

// 0 is also a valid ordinal, so a caller that must tell it from a missing property has to ask
// HasProp first.
int GetEnumPropByName(const QObject *Obj, const QString &Name)
{
    const QMetaProperty p = find(Obj, Name);
    if (kindOf(p) != tkEnumeration)
        return 0;
    const QVariant v = p.read(Obj);
    if (p.metaType().id() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v.toInt();
}

void SetObjectPropByName(QObject *Obj, const QString &Name, QObject *Value)
{
    const QMetaProperty p = find(Obj, Name);
    if (kindOf(p) != tkClass || !p.isWritable())
        return;
    // Only an object the property can hold: a pointer of another class would be taken as garbage.
    const QMetaObject *target = p.metaType().metaObject();
    // A null Value skips this test and clears the property.
    if (Value && target && !Value->metaObject()->inherits(target))
        return;
    // The variant is built from the address of the pointer and already carries the property's own
    // pointer type, so the write needs no conversion.
    QVariant v(p.metaType(), &Value);
    p.write(Obj, v);
}

// For a Boolean, any value other than 0 writes True. For an enum the number is passed on without a
// check against the declared values.
void SetEnumPropByName(QObject *Obj, const QString &Name, int Value)
{
    const QMetaProperty p = find(Obj, Name);
    if (kindOf(p) != tkEnumeration || !p.isWritable())
        return;
    if (p.metaType().id() == QMetaType::Bool)
        p.write(Obj, QVariant(Value != 0));
    else
        p.write(Obj, QVariant(Value));
}

// Takes properties of kind tkInteger, TColor among them; 64-bit integers and enumerations are left
// unchanged.
void SetIntPropByName(QObject *Obj, const QString &Name, int Value)
{
    const QMetaProperty p = find(Obj, Name);
    if (kindOf(p) != tkInteger || !p.isWritable())
        return;
    p.write(Obj, QVariant(Value));
}

TField *GetDataField(const QObject *Obj)
{
    const QMetaProperty source = find(Obj, QStringLiteral("DataSource"));
    // Compares the declared type of the property, not the class of the object in it: a property
    // declared with a class derived from TDataSource does not count.
    if (!source.isValid() || source.metaType() != QMetaType::fromType<TDataSource *>())
        return nullptr;
    const TDataSource *ds = source.read(Obj).value<TDataSource *>();
    const QString field = GetStrPropByName(Obj, QStringLiteral("DataField"));
    if (!ds || !ds->DataSet() || field.isEmpty())
        return nullptr;
    return ds->DataSet()->FindField(field);
}

TField *GetBoundField(const QObject *Obj)
{
    if (!Obj)
        return nullptr;
    // The object's own data field is also tried when a DataBinding object exists but leads to no
    // field, for instance because its DataField is empty.
    if (TField *f = GetDataField(GetObjectPropByName(Obj, QStringLiteral("DataBinding"))))
        return f;
    return GetDataField(Obj);
}

} // namespace hvsRTI
