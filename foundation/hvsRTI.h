#pragma once
// Properties of any QObject looked up by name at run time through Qt's meta-object system (the
// Q_PROPERTY declarations). Names match without regard to case. Every routine takes any object:
// a null object, a missing property or one of another kind gives the neutral result and changes
// nothing.
#include <QObject>
#include <QString>

class TField;
class TDataSource;

// A colour as the programs store it (blue in the high byte). An integer type of its own, so that a
// property declared with it is known as a colour property; hvsRTI reads and writes it as an integer.
enum TColor : qint32 {};

namespace hvsRTI {

enum TTypeKind {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar,
    tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray, tkUString
};

// int-sized integers tkInteger, 64-bit tkInt64, bool and enums tkEnumeration, flags tkSet, QString
// tkUString, QByteArray tkLString, QObject pointers tkClass.
TTypeKind GetPropKind(const QObject *Obj, const QString &Name);
bool HasProp(const QObject *Obj, const QString &Name, TTypeKind Kind = tkUnknown);
// The type name as declared ("Boolean" for bool, "Integer" for int, class names without "*").
void GetPropTypeHeader(const QObject *Obj, const QString &Name, TTypeKind &Kind, QString &TypeName);
bool IsBooleanProp(const QObject *Obj, const QString &Name);
bool IsColorProp(const QObject *Obj, const QString &Name);

QString GetStrPropByName(const QObject *Obj, const QString &Name);
QObject *GetObjectPropByName(const QObject *Obj, const QString &Name);
// The object when it is an instance of Class or of a class derived from it.
QObject *GetObjectPropOfClass(const QObject *Obj, const QString &Name, const QMetaObject &Class);
// The ordinal of an enumeration property; a Boolean gives 0 or 1.
int GetEnumPropByName(const QObject *Obj, const QString &Name);

void SetObjectPropByName(QObject *Obj, const QString &Name, QObject *Value);
void SetEnumPropByName(QObject *Obj, const QString &Name, int Value);
void SetIntPropByName(QObject *Obj, const QString &Name, int Value);

// The field a data-aware object shows: its "DataSource" property (a TDataSource*) with a dataset,
// and its "DataField" property naming one of that dataset's fields.
TField *GetDataField(const QObject *Obj);
// Through the object's "DataBinding" object when it has one, else the object's own data field.
TField *GetBoundField(const QObject *Obj);

} // namespace hvsRTI
