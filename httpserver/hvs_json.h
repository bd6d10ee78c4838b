#pragma once
// The write-only JSON document of the web API: objects, arrays, strings, booleans, integers and
// fixed-point numbers, written compact as UTF-8. An empty string is null: the API has no
// separate null node.
#include "platform/core/kv_fixed.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <typeinfo>
#include <vector>

class ThvsCustomJSON {
public:
    ThvsCustomJSON() = default;
    virtual ~ThvsCustomJSON() = default;
    ThvsCustomJSON(const ThvsCustomJSON &) = delete;
    ThvsCustomJSON &operator=(const ThvsCustomJSON &) = delete;

    // Appends the node's tokens, one per line; the document is the lines joined without
    // anything between them. The base writes the member prefix of a named node.
    virtual void WriteTo(QStringList &Lines) const;

    QString Name;
};

// Owns its nodes: removing or clearing frees them.
class ThvsJSONList {
public:
    int Count() const { return int(items_.size()); }
    ThvsCustomJSON *Items(int index) const { return items_.at(size_t(index)).get(); }
    int Add(std::unique_ptr<ThvsCustomJSON> node);
    void Remove(const ThvsCustomJSON *node);
    void Clear() { items_.clear(); }
    // Writes the nodes separated by "," appended to the line before each.
    void WriteTo(QStringList &Lines) const;

private:
    std::vector<std::unique_ptr<ThvsCustomJSON>> items_;
};

class ThvsJSONString : public ThvsCustomJSON {
public:
    void WriteTo(QStringList &Lines) const override;
    QString Value;
};

class ThvsJSONBoolean : public ThvsCustomJSON {
public:
    void WriteTo(QStringList &Lines) const override;
    bool Value = false;
};

class ThvsJSONInteger : public ThvsCustomJSON {
public:
    void WriteTo(QStringList &Lines) const override;
    qint64 Value = 0;
};

class ThvsJSONFloat : public ThvsCustomJSON {
public:
    void WriteTo(QStringList &Lines) const override;
    kv::Fixed4 Value;
};

class ThvsJSONObject;

class ThvsJSONArray : public ThvsCustomJSON {
public:
    void WriteTo(QStringList &Lines) const override;

    int AddString(const QString &Text);
    ThvsJSONObject *AddObject();
    int Count() const { return Items.Count(); }

    ThvsJSONList Items;
};

class ThvsJSONObject : public ThvsCustomJSON {
public:
    void WriteTo(QStringList &Lines) const override;

    // The first member of that exact name, or nullptr.
    ThvsCustomJSON *Find(const QString &Name) const;
    // Get-or-create. A member of another class is freed and made anew at the end of the list;
    // one of the same class keeps its place.
    template <class T> T *Member(const QString &Name);

    ThvsJSONObject *Objects(const QString &Name) { return Member<ThvsJSONObject>(Name); }
    ThvsJSONArray *Arrays(const QString &Name) { return Member<ThvsJSONArray>(Name); }
    void SetString(const QString &Name, const QString &Text) { Member<ThvsJSONString>(Name)->Value = Text; }
    void SetNull(const QString &Name) { SetString(Name, QString()); }
    void SetBoolean(const QString &Name, bool Value) { Member<ThvsJSONBoolean>(Name)->Value = Value; }
    void SetInteger(const QString &Name, qint64 Value) { Member<ThvsJSONInteger>(Name)->Value = Value; }
    void SetFloat(const QString &Name, kv::Fixed4 Value) { Member<ThvsJSONFloat>(Name)->Value = Value; }
    // An integer as it is, a float truncated toward zero, anything else 0.
    qint64 AsInt64(const QString &Name) const;

    // The whole node as UTF-8 bytes, the body of a reply.
    QByteArray ToStream() const;

    ThvsJSONList Members;
};

template <class T> T *ThvsJSONObject::Member(const QString &Name)
{
    if (ThvsCustomJSON *found = Find(Name)) {
        if (typeid(*found) == typeid(T))
            return static_cast<T *>(found);
        Members.Remove(found);
    }
    auto node = std::make_unique<T>();
    T *result = node.get();
    result->Name = Name;
    Members.Add(std::move(node));
    return result;
}

namespace hvs_json {

QString EscapeJSON(const QString &Text);
// "Name": with the name escaped like a string value.
QString MemberPrefix(const QString &Name);
// The general decimal form with the locale-independent settings: no exponent, no trailing zeros,
// no separator for whole numbers.
QString FloatText(kv::Fixed4 Value);

} // namespace hvs_json
