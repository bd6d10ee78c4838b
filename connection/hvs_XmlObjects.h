#pragma once
// The small XML dialect of the system: an element tree with attributes, its reader and its
// writer. Text inside elements is folded into attributes; typed values go through one fixed,
// locale-independent set of format settings.
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_format.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QIODevice;
class TField;

// Every syntax error of a document.
class EhvsXmlException : public kv::Exception {
public:
    EhvsXmlException();
};

class ThvsXmlElement {
public:
    ThvsXmlElement() = default;
    virtual ~ThvsXmlElement() = default;
    ThvsXmlElement(const ThvsXmlElement &) = delete;
    ThvsXmlElement &operator=(const ThvsXmlElement &) = delete;

    QString Name() const { return FName; }
    void SetName(const QString &Value);
    ThvsXmlElement *Parent() const { return GetParent(); }
    int ChildCount() const { return GetChildCount(); }
    int AttrCount() const { return GetAttrCount(); }

    virtual int GetChildCount() const { return 0; }
    virtual ThvsXmlElement *GetChildElement(int Index) const;
    virtual ThvsXmlElement *GetParent() const { return nullptr; }
    virtual void DoChange() {}
    virtual void Clear();
    virtual ThvsXmlElement *AddChild(const QString &ElementName) = 0;
    virtual void DeleteChild(int Index) = 0;

    // The locale-independent settings of files and JSON: decimal ".", date "yyyy/MM/dd",
    // time "hh:nn:ss".
    static kv::FormatSettings GetLocale();

    // Attributes; names match without regard to case, an empty value is no attribute.
    QString GetAttr(const QString &Name) const;
    bool HasAttr(const QString &Name) const;
    void SetAttr(const QString &Name, const QString &Value);
    QString GetAttrName(int Index) const;
    QString GetAttrValue(int Index) const;
    void SetAttrValue(int Index, const QString &Value);
    int GetAttrCount() const { return int(FAttr.size()); }
    bool isAttrChanged();
    // The attribute lines NAME=VALUE in their order.
    void AssignTo(QStringList &Dest) const;

    void SetAttrBool(const QString &Name, bool Value);
    void SetAttrBoolFix(const QString &Name, bool Value);
    bool GetAttrBool(const QString &Name) const;
    void SetAttrInt(const QString &Name, int Value);
    void SetAttrIntFix(const QString &Name, int Value);
    int GetAttrInt(const QString &Name) const;
    void SetAttrInt64(const QString &Name, qint64 Value);
    void SetAttrInt64Fix(const QString &Name, qint64 Value);
    qint64 GetAttrInt64(const QString &Name) const;
    void SetAttrNumeric(const QString &Name, double Value);
    void SetAttrNumericFix(const QString &Name, double Value);
    double GetAttrNumeric(const QString &Name) const; // kv::EConvertError
    void SetAttrDate(const QString &Name, kv::TDateTime Value);
    void SetAttrDateTime(const QString &Name, kv::TDateTime Value);
    kv::TDateTime GetAttrDate(const QString &Name) const;     // kv::EConvertError
    kv::TDateTime GetAttrDateTime(const QString &Name) const; // kv::EConvertError
    void SetAttrChar(const QString &Name, QChar Value);
    QChar GetAttrChar(const QString &Name) const;
    // Multi-line text kept in one attribute, line breaks stored as "ÿ".
    void SetTextList(const QString &Name, const QString &Value);
    QString GetTextList(const QString &Name) const;

    QString asStringDef(const QString &Name, const QString &Vorgabe) const;
    int asIntegerDef(const QString &Name, int Vorgabe) const;
    bool asBooleanDef(const QString &Name, bool Vorgabe) const;
    kv::TDateTime asDateDef(const QString &Name, kv::TDateTime Vorgabe) const;

    ThvsXmlElement *FindChild(const QString &ElementName) const;
    ThvsXmlElement *FindChild(const QString &ElementName, const QString &AttrName, const QString &AttrValue,
                              bool aCreate);
    ThvsXmlElement *GetChildByName(const QString &Name) const;
    ThvsXmlElement *GetChildByAttr(const QString &Attr, const QString &Value) const;
    bool NameIs(const QString &aName) const;

    // A string list as a child "Strings" with Count and Item0.. in brackets (keeps outer blanks).
    void SaveStrings(const QString &Name, const QStringList &List);
    void LoadStrings(const QString &Name, QStringList &List) const;
    bool hasStrings(const QString &Name) const;

    // Dataset fields: a child "Field" with FieldName and Value (or isNull); memo fields as
    // "Strings". The overloads with a default write only a value that differs from it.
    void FieldToXML(const TField &F);
    void FieldToXML(const TField &F, kv::TDateTime Default);
    void FieldToXML(const TField &F, const QString &Default);
    void FieldToXML(const TField &F, int Default);
    void FieldToXMLAttr(const TField &F);
    void FieldFromXML(TField &F) const;
    void FieldFromXML(TField &F, kv::TDateTime Default) const;
    void FieldFromXML(TField &F, const QString &Default) const;
    void FieldFromXML(TField &F, int Default) const;

    void BeginUpdate() { ++FStopUpdating; }
    void EndUpdate();
    void Changed();

protected:
    friend class TCustomXmlReader;
    // Joins one more text of a repeated text element to the attribute, in place.
    void AppendAttrText(const QString &Name, const QString &Text);
    int IndexOfAttr(const QString &Name) const;
    void RemoveAttrAt(int Index);
    ThvsXmlElement *FindStrings(const QString &Name) const;
    ThvsXmlElement *FindField(const TField &F) const;
    // The field's value by its type into the attribute Name; a null field removes it.
    void WriteFieldValue(const TField &F, const QString &Name);

    QList<QPair<QString, QString>> FAttr;
    // Position of each attribute by its case-folded name: documents from outside may carry
    // very many attributes, and a linear search would make reading them quadratic.
    QHash<QString, int> FAttrIndex;
    QString FName;
    int FStopUpdating = 0;
    bool FAttrChanged = false;
};

class TCustomXmlReader {
public:
    virtual ~TCustomXmlReader() = default;
    // Encoding from the byte-order mark, else Windows-1252.
    void LoadFromFile(const QString &FileName);
    // UTF-8 from the current position; a byte-order mark is skipped.
    void LoadFromStream(QIODevice &Stream);
    void LoadFromStrings(const QStringList &L);

protected:
    // Owner is the innermost open element, nullptr for a top-level one.
    virtual ThvsXmlElement *CreateElement(ThvsXmlElement *Owner, const QString &Name) = 0;
    void Parse(const QString &Text);
};

class TCustomXmlWriter {
public:
    virtual ~TCustomXmlWriter() = default;
    ThvsXmlElement *Root() const { return GetRoot(); }

    void SaveToStrings(QStringList &L, const QStringList &Header = {}, bool ExtVersion = false) const;
    // UTF-8 with byte-order mark, CR LF after every line.
    void SaveToStream(QIODevice &Stream, const QStringList &Header = {}, bool ExtVersion = false) const;
    void SaveToFile(const QString &FileName, const QString &XSLName = {}, const QString &Kommentar = {},
                    const QStringList &Header = {}, bool ExtVersion = false) const;

protected:
    virtual ThvsXmlElement *GetRoot() const = 0;
    void WriteElement(QStringList &L, const ThvsXmlElement *E, int Indent, bool ExtVersion) const;
};

namespace hvs_XmlObjects {

inline const QString kDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)");

// Blanks, punctuation of paths and umlauts become "_"; an empty name becomes "Item".
QString ValidName(const QString &Name);
QString EncodeEntities(const QString &Text);
QString DecodeEntities(const QString &Text);
// Lines with CR LF after each, as UTF-8 with byte-order mark.
QByteArray Utf8Lines(const QStringList &Lines);
// A text file decoded by its byte-order mark (UTF-8, UTF-16), else as Windows-1252.
QString ReadTextFile(const QString &FileName);
// Replaces the file in one step.
void WriteFileBytes(const QString &FileName, const QByteArray &Bytes);

} // namespace hvs_XmlObjects
