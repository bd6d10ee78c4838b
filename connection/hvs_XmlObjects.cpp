/*
 * Keeps the attributes of an element tree, converts typed values and dataset fields to and from
 * attribute text, and parses and writes the tree as a small XML dialect. Subclasses supply
 * children, element creation and the root; the base class holds attributes in an ordered list with
 * a name index beside it, and the two must stay in step. Reading runs from bytes through decoding
 * into Parse, which asks CreateElement for each element and stores its text and attributes.
 * Writing runs the other way: WriteElement turns the tree into lines, and Utf8Lines turns these
 * into bytes for a stream or file. Changes to an element are reported through Changed, which
 * BeginUpdate and EndUpdate can hold back.
 */
#include "connection/hvs_XmlObjects.h"
#include "platform/core/kv_syserror.h"

#include "platform/core/kv_ansi.h"
#include "platform/core/kv_lines.h"
#include "platform/data/kv_dataset.h"

#include <QFile>
#include <algorithm>
#include <QIODevice>
#include <QSaveFile>
#include <QStringDecoder>
#include <cmath>

EhvsXmlException::EhvsXmlException() : kv::Exception(QStringLiteral("Das XML-Dokument ist fehlerhaft")) {}

// ---- ThvsXmlElement -------------------------------------------------------------------------

void ThvsXmlElement::SetName(const QString &Value)
{
    if (FName == Value)
        return;
    FName = Value;
    Changed();
}

// Matches the base GetChildCount of 0. A subclass that reports children must return a real element
// for each index below its count, because the searches here use the result without a null check.
ThvsXmlElement *ThvsXmlElement::GetChildElement(int) const { return nullptr; }

void ThvsXmlElement::Clear()
{
    FAttr.clear();
    FAttrIndex.clear();
    Changed();
}

kv::FormatSettings ThvsXmlElement::GetLocale() { return kv::invariantSettings(); }

// Returns -1 for an unknown name. The answer is right only while FAttrIndex mirrors FAttr, so code
// that adds, removes or reorders entries must update both, with the key case-folded in the same
// way.
int ThvsXmlElement::IndexOfAttr(const QString &Name) const { return FAttrIndex.value(Name.toCaseFolded(), -1); }

void ThvsXmlElement::RemoveAttrAt(int Index)
{
    // The key comes out of the list entry, so the index is cleaned before the entry goes.
    FAttrIndex.remove(FAttr[Index].first.toCaseFolded());
    FAttr.removeAt(Index);
    // Entries behind the removed one have moved down by one. With A, B, C at 0, 1, 2, removing A
    // leaves B and C to be renumbered to 0 and 1.
    for (int j = Index; j < FAttr.size(); ++j)
        FAttrIndex[FAttr[j].first.toCaseFolded()] = j;
}

QString ThvsXmlElement::GetAttr(const QString &Name) const
{
    const int i = IndexOfAttr(Name);
    return i < 0 ? QString() : FAttr[i].second;
}

bool ThvsXmlElement::HasAttr(const QString &Name) const { return !GetAttr(Name).isEmpty(); }

void ThvsXmlElement::SetAttr(const QString &Name, const QString &Value)
{
    const int i = IndexOfAttr(Name);
    // A missing attribute counts as empty here. Setting an absent name to an empty value therefore
    // returns at once, and the removal below can rely on i being a valid position.
    if ((i < 0 ? QString() : FAttr[i].second) == Value)
        return;
    if (Value.isEmpty()) {
        RemoveAttrAt(i);
    } else if (i < 0) {
        FAttrIndex.insert(Name.toCaseFolded(), int(FAttr.size()));
        FAttr.append({Name, Value});
    } else {
        // The name is replaced too, so the spelling of the latest change is the one written out.
        // The index needs no update, since both spellings fold to the same key.
        FAttr[i] = {Name, Value};
    }
    Changed();
    FAttrChanged = true;
}

// Used by Parse for repeated text elements: "a " followed by " b " becomes "a b". The first text
// goes through SetAttr unchanged, so an empty first text creates no attribute.
void ThvsXmlElement::AppendAttrText(const QString &Name, const QString &Text)
{
    const int i = IndexOfAttr(Name);
    if (i < 0) {
        SetAttr(Name, Text);
        return;
    }
    // Trimmed old value, one blank, trimmed text; the value only grows at its end, so the
    // trimming touches each character at most once.
    QString &v = FAttr[i].second;
    // front() needs a non-empty string. That holds because SetAttr and SetAttrValue remove an
    // attribute instead of storing an empty value.
    if (v.front().isSpace())
        v = v.trimmed();
    while (!v.isEmpty() && v.back().isSpace())
        v.chop(1);
    v += QLatin1Char(' ');
    v += Text.trimmed();
    Changed();
    FAttrChanged = true;
}

QString ThvsXmlElement::GetAttrName(int Index) const { return FAttr.at(Index).first; }
QString ThvsXmlElement::GetAttrValue(int Index) const { return FAttr.at(Index).second; }

// An empty value removes the entry, and later attributes then move down one index. A loop that
// clears attributes by index has to allow for that, for instance by running from the end.
void ThvsXmlElement::SetAttrValue(int Index, const QString &Value)
{
    if (FAttr.at(Index).second == Value)
        return;
    if (Value.isEmpty())
        RemoveAttrAt(Index);
    else
        FAttr[Index].second = Value;
    Changed();
}

// Reading the flag also resets it, so a second call returns false until another attribute change
// has set it again. Two independent callers would take the signal from each other.
bool ThvsXmlElement::isAttrChanged()
{
    const bool r = FAttrChanged;
    FAttrChanged = false;
    return r;
}

void ThvsXmlElement::AssignTo(QStringList &Dest) const
{
    Dest.clear();
    for (const auto &a : FAttr)
        Dest.append(a.first + QLatin1Char('=') + a.second);
}

// False is stored as no attribute, so asBooleanDef would later return its default. SetAttrBoolFix
// stores "False" and keeps a deliberate false apart from a missing value.
void ThvsXmlElement::SetAttrBool(const QString &Name, bool Value)
{
    SetAttr(Name, Value ? QStringLiteral("True") : QString());
}

void ThvsXmlElement::SetAttrBoolFix(const QString &Name, bool Value)
{
    SetAttr(Name, Value ? QStringLiteral("True") : QStringLiteral("False"));
}

// The comparison is exact and case-sensitive: "true" or "1" read as false, just like a missing
// attribute.
bool ThvsXmlElement::GetAttrBool(const QString &Name) const { return GetAttr(Name) == QLatin1String("True"); }

void ThvsXmlElement::SetAttrInt(const QString &Name, int Value) { SetAttrInt64(Name, Value); }
void ThvsXmlElement::SetAttrIntFix(const QString &Name, int Value) { SetAttrInt64Fix(Name, Value); }

int ThvsXmlElement::GetAttrInt(const QString &Name) const
{
    const qint64 v = GetAttrInt64(Name);
    // A stored number outside the int range gives 0 instead of a truncated value; 3000000000, for
    // example, reads as 0 here but in full through GetAttrInt64.
    return v < INT_MIN || v > INT_MAX ? 0 : int(v);
}

// Zero removes the attribute. After SetAttrInt("N", 0), asIntegerDef("N", 5) returns 5; after
// SetAttrIntFix("N", 0) it returns 0. Use the Fix variants where a reader's default may differ
// from zero.
void ThvsXmlElement::SetAttrInt64(const QString &Name, qint64 Value)
{
    SetAttr(Name, Value == 0 ? QString() : QString::number(Value));
}

void ThvsXmlElement::SetAttrInt64Fix(const QString &Name, qint64 Value) { SetAttr(Name, QString::number(Value)); }

qint64 ThvsXmlElement::GetAttrInt64(const QString &Name) const { return kv::StrToIntDef(GetAttr(Name), 0); }

void ThvsXmlElement::SetAttrNumeric(const QString &Name, double Value)
{
    SetAttr(Name, Value == 0 ? QString() : kv::FloatToStr(Value, kv::invariantSettings()));
}

void ThvsXmlElement::SetAttrNumericFix(const QString &Name, double Value)
{
    SetAttr(Name, kv::FloatToStr(Value, kv::invariantSettings()));
}

double ThvsXmlElement::GetAttrNumeric(const QString &Name) const
{
    const QString s = GetAttr(Name);
    // Missing means 0, but malformed text raises the conversion error, unlike the integer getters,
    // which fall back to 0.
    return s.isEmpty() ? 0.0 : kv::StrToFloat(s, kv::invariantSettings());
}

void ThvsXmlElement::SetAttrDate(const QString &Name, kv::TDateTime Value)
{
    SetAttr(Name, Value.isNull() ? QString()
                                 : kv::FormatDateTime(QStringLiteral("yyyy/MM/dd"), Value, kv::invariantSettings()));
}

void ThvsXmlElement::SetAttrDateTime(const QString &Name, kv::TDateTime Value)
{
    if (Value.isNull()) {
        SetAttr(Name, QString());
        return;
    }
    // A value without a fraction has no time of day and is written as a date alone, so midnight on
    // 5 March 2024 becomes "2024/03/05" and noon that day "2024/03/05 12:00:00".
    const bool midnight = std::trunc(Value.value()) == Value.value();
    SetAttr(Name, kv::FormatDateTime(midnight ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("yyyy/MM/dd hh:nn:ss"),
                                     Value, kv::invariantSettings()));
}

kv::TDateTime ThvsXmlElement::GetAttrDate(const QString &Name) const
{
    const QString s = GetAttr(Name);
    return s.isEmpty() ? kv::TDateTime() : kv::StrToDate(s, kv::invariantSettings());
}

kv::TDateTime ThvsXmlElement::GetAttrDateTime(const QString &Name) const
{
    const QString s = GetAttr(Name);
    return s.isEmpty() ? kv::TDateTime() : kv::StrToDateTime(s, kv::invariantSettings());
}

void ThvsXmlElement::SetAttrChar(const QString &Name, QChar Value)
{
    SetAttr(Name, Value.isNull() ? QString() : QString(Value));
}

QChar ThvsXmlElement::GetAttrChar(const QString &Name) const
{
    const QString s = GetAttr(Name);
    return s.isEmpty() ? QChar() : s.at(0);
}

static const QChar kLineMark(0xFF); // "ÿ" stands for CR LF inside one attribute

// Parse turns CR and LF into blanks, so line breaks inside an attribute would be lost on reading;
// the mark survives. Only CR LF pairs are converted, a lone CR or LF stays as it is.
void ThvsXmlElement::SetTextList(const QString &Name, const QString &Value)
{
    QString s = Value;
    SetAttr(Name, s.replace(QLatin1String("\r\n"), QString(kLineMark)));
}

QString ThvsXmlElement::GetTextList(const QString &Name) const
{
    return GetAttr(Name).replace(kLineMark, QLatin1String("\r\n"));
}

QString ThvsXmlElement::asStringDef(const QString &Name, const QString &Vorgabe) const
{
    return HasAttr(Name) ? GetAttr(Name) : Vorgabe;
}

int ThvsXmlElement::asIntegerDef(const QString &Name, int Vorgabe) const
{
    return HasAttr(Name) ? GetAttrInt(Name) : Vorgabe;
}

bool ThvsXmlElement::asBooleanDef(const QString &Name, bool Vorgabe) const
{
    return HasAttr(Name) ? GetAttrBool(Name) : Vorgabe;
}

kv::TDateTime ThvsXmlElement::asDateDef(const QString &Name, kv::TDateTime Vorgabe) const
{
    if (HasAttr(Name))
        return GetAttrDate(Name);
    // With no attribute and a null default the result is today's date, so a caller can't use a
    // null default to detect a missing value.
    return Vorgabe.isNull() ? kv::TDateTime::today() : Vorgabe;
}

ThvsXmlElement *ThvsXmlElement::FindChild(const QString &ElementName) const
{
    for (int i = 0; i < ChildCount(); ++i) {
        ThvsXmlElement *c = GetChildElement(i);
        if (c->NameIs(ElementName))
            return c;
    }
    return nullptr;
}

// Returns the first child whose name and attribute both match without regard to case. A child
// lacking the attribute reads as empty and so matches an empty AttrValue. With aCreate set, a miss
// adds a child that carries the attribute, so the next call with the same arguments can find it.
ThvsXmlElement *ThvsXmlElement::FindChild(const QString &ElementName, const QString &AttrName,
                                          const QString &AttrValue, bool aCreate)
{
    for (int i = 0; i < ChildCount(); ++i) {
        ThvsXmlElement *c = GetChildElement(i);
        if (c->NameIs(ElementName) && c->GetAttr(AttrName).compare(AttrValue, Qt::CaseInsensitive) == 0)
            return c;
    }
    if (!aCreate)
        return nullptr;
    ThvsXmlElement *c = AddChild(ElementName);
    c->SetAttr(AttrName, AttrValue);
    return c;
}

ThvsXmlElement *ThvsXmlElement::GetChildByName(const QString &Name) const
{
    const QString wanted = Name.toUpper();
    for (int i = 0; i < ChildCount(); ++i)
        if (GetChildElement(i)->Name().toUpper() == wanted)
            return GetChildElement(i);
    return nullptr;
}

ThvsXmlElement *ThvsXmlElement::GetChildByAttr(const QString &Attr, const QString &Value) const
{
    const QString wanted = Value.toUpper();
    for (int i = 0; i < ChildCount(); ++i)
        if (GetChildElement(i)->GetAttr(Attr).toUpper() == wanted)
            return GetChildElement(i);
    return nullptr;
}

bool ThvsXmlElement::NameIs(const QString &aName) const { return FName.compare(aName, Qt::CaseInsensitive) == 0; }

static const QString kStrings = QStringLiteral("Strings");

void ThvsXmlElement::SaveStrings(const QString &Name, const QStringList &List)
{
    ThvsXmlElement *c = AddChild(kStrings);
    c->SetAttr(QStringLiteral("Name"), Name);
    // An empty list has Count 0, which SetAttrInt doesn't store. The child itself remains, so
    // hasStrings still tells a saved empty list from one that was never saved.
    c->SetAttrInt(QStringLiteral("Count"), int(List.size()));
    // The brackets also keep empty items alive: "" is stored as "[]", whereas a bare empty value
    // would be no attribute at all.
    for (qsizetype i = 0; i < List.size(); ++i)
        c->SetAttr(QStringLiteral("Item%1").arg(i), QLatin1Char('[') + List[i] + QLatin1Char(']'));
}

ThvsXmlElement *ThvsXmlElement::FindStrings(const QString &Name) const
{
    for (int i = 0; i < ChildCount(); ++i) {
        ThvsXmlElement *c = GetChildElement(i);
        if (c->NameIs(kStrings) && c->GetAttr(QStringLiteral("Name")).compare(Name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

void ThvsXmlElement::LoadStrings(const QString &Name, QStringList &List) const
{
    List.clear();
    const ThvsXmlElement *c = FindStrings(Name);
    if (!c)
        return;
    // A count beyond the stored items comes only from a damaged file; it must not make us
    // produce millions of empty lines.
    const int count = std::min(c->GetAttrInt(QStringLiteral("Count")), c->AttrCount());
    for (int i = 0; i < count; ++i) {
        const QString v = c->GetAttr(QStringLiteral("Item%1").arg(i));
        // Takes off the brackets, "[ab]" giving "ab". A missing or one-character value yields an
        // empty line, so the following items keep their positions.
        List.append(v.size() >= 2 ? v.mid(1, v.size() - 2) : QString());
    }
}

bool ThvsXmlElement::hasStrings(const QString &Name) const { return FindStrings(Name) != nullptr; }

// ---- dataset fields -------------------------------------------------------------------------

namespace {

const QString kField = QStringLiteral("Field");
const QString kFieldName = QStringLiteral("FieldName");
const QString kValue = QStringLiteral("Value");
const QString kIsNull = QStringLiteral("isNull");

bool isIntegerField(TFieldType t) { return t == ftSmallint || t == ftInteger || t == ftLargeint || t == ftAutoInc; }

} // namespace

// Integers and booleans use the Fix setters, so 0 and False are written out. A float 0 or an empty
// string leaves no attribute, which the getters read back as 0 or as empty text.
void ThvsXmlElement::WriteFieldValue(const TField &F, const QString &Name)
{
    if (F.IsNull()) {
        SetAttr(Name, QString());
        return;
    }
    const TFieldType t = F.DataType();
    if (isIntegerField(t))
        SetAttrInt64Fix(Name, F.AsLargeInt());
    else if (t == ftBoolean)
        SetAttrBoolFix(Name, F.AsBoolean());
    else if (t == ftFloat || t == ftFixed)
        SetAttrNumeric(Name, F.AsFloat());
    else if (t == ftDate)
        SetAttrDate(Name, F.AsDateTime());
    else if (t == ftTime || t == ftDateTime)
        SetAttrDateTime(Name, F.AsDateTime());
    else
        SetAttr(Name, F.AsString());
}

void ThvsXmlElement::FieldToXML(const TField &F)
{
    if (F.DataType() == ftMemo) {
        SaveStrings(F.FieldName(), kv::splitLines(F.AsString()));
        return;
    }
    ThvsXmlElement *c = AddChild(kField);
    c->SetAttr(kFieldName, F.FieldName());
    // Null needs its own flag because a missing Value already stands for a float 0 or an empty
    // string.
    if (F.IsNull())
        c->SetAttr(kIsNull, QStringLiteral("True"));
    else
        c->WriteFieldValue(F, kValue);
}

// The default overloads leave out a field that equals its default. To restore it, the matching
// FieldFromXML overload must be given the same default.
void ThvsXmlElement::FieldToXML(const TField &F, kv::TDateTime Default)
{
    if (F.AsDateTime() != Default)
        FieldToXML(F);
}

void ThvsXmlElement::FieldToXML(const TField &F, const QString &Default)
{
    if (F.AsString() != Default)
        FieldToXML(F);
}

void ThvsXmlElement::FieldToXML(const TField &F, int Default)
{
    // Null is tested first, so a null field is written as isNull even where its integer reading
    // would equal the default.
    if (F.IsNull() || F.AsInteger() != Default)
        FieldToXML(F);
}

void ThvsXmlElement::FieldToXMLAttr(const TField &F) { WriteFieldValue(F, F.FieldName()); }

ThvsXmlElement *ThvsXmlElement::FindField(const TField &F) const
{
    for (int i = 0; i < ChildCount(); ++i) {
        ThvsXmlElement *c = GetChildElement(i);
        if (c->NameIs(kField) && c->GetAttr(kFieldName).compare(F.FieldName(), Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

// Without a matching child the field is left untouched. The types are split exactly as in
// WriteFieldValue; a type moved to another branch there has to move here too.
void ThvsXmlElement::FieldFromXML(TField &F) const
{
    const ThvsXmlElement *c = FindField(F);
    if (!c)
        return;
    if (c->GetAttrBool(kIsNull)) {
        F.Clear();
        return;
    }
    const TFieldType t = F.DataType();
    if (isIntegerField(t))
        F.SetAsLargeInt(c->GetAttrInt64(kValue));
    else if (t == ftBoolean)
        F.SetAsBoolean(c->GetAttrBool(kValue));
    else if (t == ftFloat || t == ftFixed)
        F.SetAsFloat(c->GetAttrNumeric(kValue));
    else if (t == ftDate)
        F.SetAsDateTime(c->GetAttrDate(kValue));
    else if (t == ftTime || t == ftDateTime)
        F.SetAsDateTime(c->GetAttrDateTime(kValue));
    else
        F.SetAsString(c->GetAttr(kValue));
}

void ThvsXmlElement::FieldFromXML(TField &F, kv::TDateTime Default) const
{
    // The default applies only when the child is missing. A child marked isNull clears the field
    // instead of giving it the default.
    if (FindField(F))
        FieldFromXML(F);
    else
        F.SetAsDateTime(Default);
}

void ThvsXmlElement::FieldFromXML(TField &F, const QString &Default) const
{
    if (FindField(F))
        FieldFromXML(F);
    else
        F.SetAsString(Default);
}

void ThvsXmlElement::FieldFromXML(TField &F, int Default) const
{
    if (FindField(F))
        FieldFromXML(F);
    else
        F.SetAsInteger(Default);
}

// Calls may nest: after two BeginUpdate calls the first EndUpdate leaves the counter at 1 and
// stays silent, the second brings it to 0 and reports once. That report comes even if nothing
// changed in between.
void ThvsXmlElement::EndUpdate()
{
    --FStopUpdating;
    Changed();
}

void ThvsXmlElement::Changed()
{
    if (FStopUpdating > 0)
        return;
    DoChange();
    // An EndUpdate without its BeginUpdate takes the counter to -1. Setting it back to 0 keeps the
    // next BeginUpdate effective.
    FStopUpdating = 0;
}

// ---- helpers --------------------------------------------------------------------------------

namespace hvs_XmlObjects {

QString ValidName(const QString &Name)
{
    if (Name.isEmpty())
        return QStringLiteral("Item");
    // "Größe 1" becomes "Gr_ße_1": the umlaut and the blank are replaced, "ß" is not in the list
    // and stays.
    static const QString bad = QStringLiteral(" ,./:;\\ÄÖÜäöü");
    QString r = Name;
    for (QChar &c : r)
        if (bad.contains(c))
            c = QLatin1Char('_');
    return r;
}

QString EncodeEntities(const QString &Text)
{
    QString s = Text;
    // Parse turns every CR and every LF into a blank, so a CR LF pair would come back as two
    // blanks; reduced to CR it comes back as one.
    s.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    QString r;
    r.reserve(s.size());
    // Each source character is handled once and the result goes to a separate string, so the "&"
    // of an inserted entity is never encoded again.
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': r += QLatin1String("&quot;"); break;
        case '&': r += QLatin1String("&amp;"); break;
        case '\'': r += QLatin1String("&apos;"); break;
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        default: r += c;
        }
    }
    return r;
}

QString DecodeEntities(const QString &Text)
{
    static const struct { QLatin1String entity; QChar ch; } entities[] = {
        {QLatin1String("&quot;"), QLatin1Char('"')}, {QLatin1String("&amp;"), QLatin1Char('&')},
        {QLatin1String("&apos;"), QLatin1Char('\'')}, {QLatin1String("&lt;"), QLatin1Char('<')},
        {QLatin1String("&gt;"), QLatin1Char('>')},
    };
    if (!Text.contains(QLatin1Char('&')))
        return Text;
    QString r;
    r.reserve(Text.size());
    const QStringView t(Text);
    // One pass from left to right, with decoded characters not looked at again: "&amp;lt;" gives
    // "&lt;" and not "<". Chained replacements could decode it twice. An unknown entity stays in
    // the text as it is.
    for (qsizetype i = 0; i < t.size();) {
        bool done = false;
        if (t[i] == QLatin1Char('&')) {
            for (const auto &e : entities) {
                if (t.mid(i).startsWith(e.entity, Qt::CaseInsensitive)) {
                    r += e.ch;
                    i += e.entity.size();
                    done = true;
                    break;
                }
            }
        }
        if (!done)
            r += t[i++];
    }
    return r;
}

QByteArray Utf8Lines(const QStringList &Lines)
{
    QByteArray out("\xEF\xBB\xBF");
    for (const QString &l : Lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

} // namespace hvs_XmlObjects

// ---- reader ---------------------------------------------------------------------------------

namespace {

// The byte-order marks are checked first and cut off, so that they don't end up as a character in
// front of the text Parse sees.
QString decodeFileText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(bytes.mid(2));
    // a Linux editor writes UTF-8 without a mark; what Brevikon writes is Windows-1252
    const kv::DecodedText decoded = kv::decodeText(bytes);
    // UTF-16 is accepted only with its mark. If decodeText reports it for unmarked bytes, they are
    // read as ANSI instead.
    return decoded.encoding == kv::TextEncoding::Utf16 ? kv::fromAnsi(bytes) : decoded.text;
}

// Clears the first element created by this parse, so a failed load doesn't leave it half filled,
// then throws. Before any element exists, first is null and only the exception remains.
[[noreturn]] void fail(ThvsXmlElement *first)
{
    if (first)
        first->Clear();
    throw EhvsXmlException();
}

// True for an empty view as well, which Parse needs for a plain <N>. Testing the blank alone is
// enough, because Parse has already turned tabs and line breaks into blanks.
bool onlyBlanks(QStringView s)
{
    for (QChar c : s)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

// The remainder of a start tag: name="value" pairs; outside quotes only the first "=" counts.
void parseAttributes(ThvsXmlElement *e, QStringView rest)
{
    // Three states: collecting a name, waiting for the opening quote after "=", and inside the
    // value. An attribute is stored only at its closing quote, so an unfinished one is dropped, as
    // is the "/" of a self-closing tag, which merely lands in the unused name. A repeated name
    // overwrites the earlier value.
    QString name, value;
    bool afterEq = false, inValue = false;
    for (QChar c : rest) {
        if (inValue) {
            if (c == QLatin1Char('"')) {
                e->SetAttr(name, hvs_XmlObjects::DecodeEntities(value));
                name.clear();
                value.clear();
                afterEq = inValue = false;
            } else {
                value += c;
            }
        } else if (afterEq) {
            if (c == QLatin1Char('"'))
                inValue = true;
        } else if (c == QLatin1Char('=')) {
            afterEq = true;
        } else if (c != QLatin1Char(' ')) {
            name += c;
        }
    }
}

} // namespace

namespace hvs_XmlObjects {

QString ReadTextFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw kv::Exception(QStringLiteral("Datei \"%1\" kann nicht geöffnet werden. %2").arg(FileName, kv::FileErrorText(f)));
    return decodeFileText(f.readAll());
}

} // namespace hvs_XmlObjects

// An unreadable file raises kv::Exception and a malformed document EhvsXmlException, so callers
// can tell the two apart by type.
void TCustomXmlReader::LoadFromFile(const QString &FileName) { Parse(hvs_XmlObjects::ReadTextFile(FileName)); }

void TCustomXmlReader::LoadFromStream(QIODevice &Stream)
{
    QByteArray bytes = Stream.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    Parse(QString::fromUtf8(bytes));
}

void TCustomXmlReader::LoadFromStrings(const QStringList &L) { Parse(L.join(QLatin1String("\r\n"))); }

void TCustomXmlReader::Parse(const QString &Source)
{
    const QChar blank(QLatin1Char(' '));
    QString T = Source;
    // Replaced one for one, so everything below tests for a single blank character. Line breaks
    // inside attribute values become blanks as well.
    for (QChar &c : T)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = blank;
    qsizetype n = T.size();
    while (n > 0 && T[n - 1] == blank)
        --n;
    T.truncate(n);

    ThvsXmlElement *first = nullptr;
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && T[p] == blank)
            ++p;
    };
    skipBlanks();
    // One comment is allowed before the declaration, which is where SaveToFile puts its Kommentar.
    // That text is encoded, so a "-->" inside it is written as "--&gt;" and can't end the comment
    // early.
    if (n - p >= 9 && QStringView(T).mid(p).startsWith(QLatin1String("<!--"))) {
        const qsizetype e = T.indexOf(QLatin1String("-->"), p + 4);
        if (e < 0)
            fail(first);
        p = e + 3;
        skipBlanks();
    }
    // A declaration counts only where it is the first one of the whole text.
    bool declared = false;
    if (T.indexOf(QLatin1String("<?xml")) >= p) {
        // The loop also passes over "<?xml-stylesheet", which starts with the same characters and
        // which SaveToFile writes after the declaration.
        while (QStringView(T).mid(p).startsWith(QLatin1String("<?xml"))) {
            const qsizetype e = T.indexOf(QLatin1String("?>"), p + 5);
            if (e < 0)
                fail(first);
            p = e + 2;
            declared = true;
            skipBlanks();
        }
    }
    if (!declared)
        fail(first);

    // stack holds the open elements, innermost last. current is set while a tag's closing ">" is
    // still to come and null otherwise; the text branch uses it to refuse stray characters there.
    QList<ThvsXmlElement *> stack;
    ThvsXmlElement *current = nullptr;
    auto top = [&]() { return stack.isEmpty() ? nullptr : stack.last(); };
    const QStringView t(T);

    while (p < n) {
        const QChar c = T[p];
        if (c == blank) {
            ++p;
        } else if (c == QLatin1Char('<')) {
            qsizetype e = p + 1;
            while (e < n && T[e] != blank && T[e] != QLatin1Char('>'))
                ++e;
            const QStringView token = t.mid(p, e - p);
            if (token.startsWith(QLatin1String("</"))) {
                if (stack.isEmpty())
                    fail(first);
                ThvsXmlElement *closed = stack.takeLast();
                // Case counts here, unlike in NameIs: <Ort x="1"> can't be closed by </ORT>. On a
                // match, current stays set until the ">" has been handled.
                if (token.mid(2) != closed->Name())
                    fail(first);
                current = closed;
                p = e;
                continue;
            }
            QString name = token.mid(1).toString();
            if (name.endsWith(QLatin1Char('/')))
                name.chop(1);
            qsizetype close = T.indexOf(QLatin1Char('>'), e);
            // A tag without ">" swallows the rest of the text. Its element is still on the stack
            // when the loop ends, and the check there rejects the document.
            if (close < 0)
                close = n;
            const QStringView rest = t.mid(e, close - e);
            if (onlyBlanks(rest) && close < n) {
                // <N>text</N> is the attribute N of the enclosing element.
                const qsizetype lt = T.indexOf(QLatin1Char('<'), close + 1);
                // The folding applies only if the next tag closes exactly this name. Inside
                // <Kunde>, <Ort>Bonn</Ort> becomes the attribute Ort="Bonn" of Kunde, and a second
                // <Ort>Köln</Ort> makes it "Bonn Köln". Without an enclosing element there is
                // nothing to hold the text, and the document fails.
                const qsizetype gt = lt < 0 ? -1 : T.indexOf(QLatin1Char('>'), lt);
                if (gt >= 0 && t.mid(lt, gt - lt).startsWith(QLatin1String("</")) && t.mid(lt + 2, gt - lt - 2) == name) {
                    ThvsXmlElement *owner = top();
                    if (!owner)
                        fail(first);
                    const QString text = hvs_XmlObjects::DecodeEntities(T.mid(close + 1, lt - close - 1));
                    owner->AppendAttrText(name, text);
                    current = nullptr;
                    p = gt + 1;
                    continue;
                }
            }
            // The owner must be taken before the new element goes onto the stack, otherwise the
            // element would become its own parent. SetName follows because the closing tag is
            // later compared with Name().
            ThvsXmlElement *el = CreateElement(top(), name);
            if (!first)
                first = el;
            el->SetName(name);
            stack.append(el);
            current = el;
            parseAttributes(el, rest);
            // Stops on the ">" itself, so the next turn sees the character before it and can close
            // a <N/> element at once.
            p = close;
        } else if (c == QLatin1Char('>')) {
            if (p > 0 && T[p - 1] == QLatin1Char('/')) {
                if (stack.isEmpty())
                    fail(first);
                stack.removeLast();
            }
            current = nullptr;
            ++p;
        } else {
            // Anything but blanks between a closing tag's name and its ">" is no XML of ours.
            if (current)
                fail(first);
            qsizetype lt = T.indexOf(QLatin1Char('<'), p);
            if (lt < 0)
                lt = n;
            const QStringView text = t.mid(p, lt - p);
            ThvsXmlElement *owner = top();
            if (!owner || text.contains(QLatin1Char('>')) || text.contains(QLatin1Char('=')) ||
                owner->HasAttr(owner->Name()))
                fail(first);
            // Text that wasn't folded above goes into an attribute named like its own element: <A
            // x="1">hello</A> gives A the attributes x="1" and A="hello". Only one such text fits,
            // which is why a second one, or text with a raw ">" or "=", is refused.
            owner->SetAttr(owner->Name(), hvs_XmlObjects::DecodeEntities(text.toString()));
            p = lt;
        }
    }
    // Elements left open make the document invalid. A text with nothing after its declaration
    // passes and creates no element.
    if (!stack.isEmpty())
        fail(first);
}

// ---- writer ---------------------------------------------------------------------------------

void TCustomXmlWriter::WriteElement(QStringList &L, const ThvsXmlElement *E, int Indent, bool ExtVersion) const
{
    using hvs_XmlObjects::EncodeEntities;
    using hvs_XmlObjects::ValidName;
    // A document read from outside may nest without limit: no recursion, and the indentation
    // stops growing, so that the output stays proportional to the document.
    constexpr int kMaxIndent = 64;
    struct Open {
        const ThvsXmlElement *element;
        QString indent;
        QString name;
        int next; // child to write next
    };
    QList<Open> stack;
    // Writes the start of an element and pushes it only if an end tag must follow. A null element
    // is skipped, so a writer without a root produces just its header lines.
    const auto start = [&](const ThvsXmlElement *e, int indent) {
        if (!e)
            return;
        const QString ind(std::min(indent, kMaxIndent), QLatin1Char(' '));
        const QString name = ValidName(e->Name());
        QString attrs;
        if (!ExtVersion)
            for (int i = 0; i < e->AttrCount(); ++i)
                attrs += QLatin1Char(' ') + ValidName(e->GetAttrName(i)) + QLatin1String("=\"") +
                         EncodeEntities(e->GetAttrValue(i)) + QLatin1Char('"');
        if (e->ChildCount() == 0 && !ExtVersion) {
            L.append(ind + QLatin1Char('<') + name + attrs + QLatin1String("/>"));
            return;
        }
        L.append(ind + QLatin1Char('<') + name + attrs + QLatin1Char('>'));
        // In this form each attribute becomes a line <N>value</N>, which Parse folds back into an
        // attribute of the enclosing element.
        if (ExtVersion)
            for (int i = 0; i < e->AttrCount(); ++i) {
                const QString an = ValidName(e->GetAttrName(i));
                L.append(ind + QLatin1String("  <") + an + QLatin1Char('>') + EncodeEntities(e->GetAttrValue(i)) +
                         QLatin1String("</") + an + QLatin1Char('>'));
            }
        stack.append({e, ind, name, 0});
    };
    start(E, Indent);
    while (!stack.isEmpty()) {
        Open &top = stack.last();
        if (top.next < top.element->ChildCount()) {
            // next is advanced and the indent read before start runs. start may append to the
            // stack and move its entries, so top must not be used after that call.
            const ThvsXmlElement *child = top.element->GetChildElement(top.next++);
            start(child, int(top.indent.size()) + 2);
            continue;
        }
        L.append(top.indent + QLatin1String("</") + top.name + QLatin1Char('>'));
        stack.removeLast();
    }
}

void TCustomXmlWriter::SaveToStrings(QStringList &L, const QStringList &Header, bool ExtVersion) const
{
    L.clear();
    L.append(hvs_XmlObjects::kDeclaration);
    L.append(Header);
    WriteElement(L, Root(), 0, ExtVersion);
}

void TCustomXmlWriter::SaveToStream(QIODevice &Stream, const QStringList &Header, bool ExtVersion) const
{
    QStringList L;
    SaveToStrings(L, Header, ExtVersion);
    const QByteArray bytes = hvs_XmlObjects::Utf8Lines(L);
    // A short write counts as a failure too, so a truncated document is reported and not taken for
    // a complete one.
    if (Stream.write(bytes) != bytes.size())
        throw kv::Exception(QStringLiteral("Fehler beim Schreiben: %1").arg(kv::FileErrorText(Stream)));
}

void TCustomXmlWriter::SaveToFile(const QString &FileName, const QString &XSLName, const QString &Kommentar,
                                  const QStringList &Header, bool ExtVersion) const
{
    QStringList L;
    if (!Kommentar.isEmpty())
        L.append(QLatin1String("<!--") + hvs_XmlObjects::EncodeEntities(Kommentar) + QLatin1String("-->"));
    L.append(hvs_XmlObjects::kDeclaration);
    L.append(Header);
    if (!XSLName.isEmpty())
        L.append(QStringLiteral(R"(<?xml-stylesheet type="text/xsl" href="%1"?>)").arg(XSLName));
    WriteElement(L, Root(), 0, ExtVersion);
    hvs_XmlObjects::WriteFileBytes(FileName, hvs_XmlObjects::Utf8Lines(L));
}

namespace hvs_XmlObjects {

void WriteFileBytes(const QString &FileName, const QByteArray &Bytes)
{
    QSaveFile f(FileName);
    // QSaveFile writes to a temporary file and puts it in place only on commit. If opening,
    // writing or committing fails, the exception is thrown and a file already there under this
    // name keeps its old content.
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size() || !f.commit())
        throw kv::Exception(QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2").arg(FileName, kv::FileErrorText(f)));
}

} // namespace hvs_XmlObjects
