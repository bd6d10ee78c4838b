/*
 * Builds and serialises a tree of JSON nodes. ToStream starts the writing at an object; each
 * node's WriteTo appends its tokens to one shared QStringList, and containers pass the same list
 * on to their children through ThvsJSONList. The tokens are then joined in order with nothing
 * between them, so punctuation must already stand in the lines. Text passes through EscapeJSON and
 * fixed-point numbers through FloatText on the way.
 */
#include "httpserver/hvs_json.h"

#include "platform/core/kv_format.h"

void ThvsCustomJSON::WriteTo(QStringList &Lines) const
{
    // AddString and AddObject leave the name empty, so array elements get no prefix.
    if (!Name.isEmpty())
        Lines.append(hvs_json::MemberPrefix(Name));
}

int ThvsJSONList::Add(std::unique_ptr<ThvsCustomJSON> node)
{
    items_.push_back(std::move(node));
    // The index holds only until an earlier node is removed, which moves later ones down.
    return Count() - 1;
}

void ThvsJSONList::Remove(const ThvsCustomJSON *node)
{
    // Matches by address, not by name or value; the node is freed here, so pointers to it dangle
    // afterwards.
    std::erase_if(items_, [node](const auto &item) { return item.get() == node; });
}

void ThvsJSONList::WriteTo(QStringList &Lines) const
{
    bool first = true;
    for (const auto &item : items_) {
        // The comma goes onto the previous node's last token, so none trails after the final node
        // and an empty list writes nothing.
        if (!first)
            Lines.last().append(QLatin1Char(','));
        first = false;
        item->WriteTo(Lines);
    }
}

void ThvsJSONString::WriteTo(QStringList &Lines) const
{
    ThvsCustomJSON::WriteTo(Lines);
    if (Value.isEmpty())
        Lines.append(QStringLiteral("null"));
    else
        Lines.append(QLatin1Char('"') + hvs_json::EscapeJSON(Value) + QLatin1Char('"'));
}

void ThvsJSONBoolean::WriteTo(QStringList &Lines) const
{
    ThvsCustomJSON::WriteTo(Lines);
    Lines.append(Value ? QStringLiteral("true") : QStringLiteral("false"));
}

void ThvsJSONInteger::WriteTo(QStringList &Lines) const
{
    ThvsCustomJSON::WriteTo(Lines);
    Lines.append(QString::number(Value));
}

void ThvsJSONFloat::WriteTo(QStringList &Lines) const
{
    ThvsCustomJSON::WriteTo(Lines);
    Lines.append(hvs_json::FloatText(Value));
}

void ThvsJSONArray::WriteTo(QStringList &Lines) const
{
    ThvsCustomJSON::WriteTo(Lines);
    Lines.append(QStringLiteral("["));
    Items.WriteTo(Lines);
    Lines.append(QStringLiteral("]"));
}

int ThvsJSONArray::AddString(const QString &Text)
{
    auto node = std::make_unique<ThvsJSONString>();
    node->Value = Text;
    return Items.Add(std::move(node));
}

ThvsJSONObject *ThvsJSONArray::AddObject()
{
    auto node = std::make_unique<ThvsJSONObject>();
    // Taken before the move empties node; the object stays at its heap address even when the
    // list's vector grows.
    ThvsJSONObject *result = node.get();
    Items.Add(std::move(node));
    return result;
}

void ThvsJSONObject::WriteTo(QStringList &Lines) const
{
    ThvsCustomJSON::WriteTo(Lines);
    Lines.append(QStringLiteral("{"));
    Members.WriteTo(Lines);
    // HandleSearch cuts off the last byte of ToStream to add another member, so nothing may follow
    // this brace.
    Lines.append(QStringLiteral("}"));
}

ThvsCustomJSON *ThvsJSONObject::Find(const QString &Name) const
{
    for (int i = 0; i < Members.Count(); ++i) {
        if (Members.Items(i)->Name == Name)
            return Members.Items(i);
    }
    return nullptr;
}

qint64 ThvsJSONObject::AsInt64(const QString &Name) const
{
    const ThvsCustomJSON *member = Find(Name);
    if (!member)
        return 0;
    if (typeid(*member) == typeid(ThvsJSONInteger))
        return static_cast<const ThvsJSONInteger *>(member)->Value;
    if (typeid(*member) == typeid(ThvsJSONFloat))
        return static_cast<const ThvsJSONFloat *>(member)->Value.raw() / kv::Fixed4::kScale;
    return 0;
}

QByteArray ThvsJSONObject::ToStream() const
{
    QStringList lines;
    WriteTo(lines);
    QByteArray result;
    for (const QString &line : std::as_const(lines))
        result += line.toUtf8();
    return result;
}

namespace hvs_json {

QString EscapeJSON(const QString &Text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(Text.size() + 8);
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '\t': out += QLatin1String("\\t"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default:
            if (u < 0x20) {
                out += QLatin1String("\\u00");
                out += QLatin1Char(hex[u >> 4]);
                out += QLatin1Char(hex[u & 15]);
            } else {
                out += c;
            }
        }
    }
    return out;
}

QString MemberPrefix(const QString &Name)
{
    return QLatin1Char('"') + EscapeJSON(Name) + QLatin1String("\":");
}

QString FloatText(kv::Fixed4 Value)
{
    const QChar point = kv::invariantSettings().decimalSeparator;
    QString text = Value.toString(kv::Fixed4::kDecimals, point);
    // Without a point the zeros are significant: trimming would turn 100 into 1.
    if (!text.contains(point))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    // 2.5000 has become 2.5 by now, but 3.0000 has become "3." and still has to lose its point.
    if (text.endsWith(point))
        text.chop(1);
    return text;
}

} // namespace hvs_json
