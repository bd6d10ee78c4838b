#pragma once
// The component stream: the stored form of report layouts. A binary form ("TPF0" ...) and a text
// form ("object ThvsPrint ... end") carry the same tree; both read into and write from SObject.
// A binary stream read and written again gives the same bytes; the text form reads back to the
// same values.
#include "platform/core/kv_error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace kv::report {

class StreamError : public kv::Exception {
public:
    using kv::Exception::Exception;
};

enum VaType : quint8 {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
    vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13,
    vaCollection = 14, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19,
    vaUTF8String = 20, vaDouble = 21
};

// 10-byte extended precision without `long double`: exact for every double, rounded to nearest
// on the way back.
QByteArray doubleToExtended(double value);
double extendedToDouble(const QByteArray &tenBytes);

struct SProperty;
struct SCollectionItem;

struct SValue {
    VaType type = vaNull;
    qint64 i = 0;            // integers, currency (x 10000)
    QByteArray raw;          // the stored bytes: floats, binary data, identifier, text bytes
    QString s;               // texts and identifiers
    QList<QByteArray> names; // set elements
    std::vector<SValue> list;
    std::vector<SCollectionItem> items;

    static SValue integer(qint64 v);        // the smallest integer type
    static SValue extended(double v);
    static SValue text(const QString &v);   // the text-type rule
    static SValue ident(const QString &v);
    static SValue boolean(bool v);
    static SValue binary(const QByteArray &bytes);
    static SValue set(const QStringList &elements);
    static SValue stringList(const QStringList &lines);
    static SValue collection();

    bool isText() const { return type == vaString || type == vaLString || type == vaWString || type == vaUTF8String; }
    bool isInteger() const { return type == vaInt8 || type == vaInt16 || type == vaInt32 || type == vaInt64; }
    bool isFloat() const { return type == vaExtended || type == vaSingle || type == vaDouble || type == vaDate || type == vaCurrency; }
    double toDouble() const;                // any number
    QStringList setElements() const;
    bool operator==(const SValue &o) const;
};

struct SProperty {
    QByteArray name;   // dotted path, e.g. "Page.Font.Size"
    SValue value;
    bool operator==(const SProperty &o) const { return name == o.name && value == o.value; }
};

struct SCollectionItem {
    bool hasIndex = false;   // text form only
    qint64 index = 0;
    std::vector<SProperty> props;
};

struct SObject {
    quint8 flags = 0;           // 1 inherited, 2 order index follows, 4 inline
    qint64 index = 0;
    QByteArray className;
    QByteArray name;
    std::vector<SProperty> props;
    std::vector<SObject> children;
    bool operator==(const SObject &o) const;
};

// Binary form. The reader checks every length against the bytes left and limits the nesting, so
// that hostile data ends in a StreamError naming property and position.
SObject readBinary(const QByteArray &bytes);
QByteArray writeBinary(const SObject &root);
bool hasBinarySignature(const QByteArray &bytes);

// Text form: errors name the line ("Ungültige Stringkonstante", "Ungültiger Eigenschaftswert",
// "... erwartet").
SObject readText(const QByteArray &text);
QByteArray writeText(const SObject &root);

// The two conversions of the stored forms.
QByteArray textToBinary(const QByteArray &text);
QByteArray binaryToText(const QByteArray &bytes);

} // namespace kv::report
