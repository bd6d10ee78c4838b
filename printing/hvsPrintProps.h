#pragma once
// Published properties of the layout classes: per class, in declaration order, name, kind, type
// name, default, stored rule and accessors. The layout stream, Assign and the editor's property
// grid all work from these lists.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <type_traits>
#include <vector>

class ThvsPersistent;
class TCollectionBase;

enum TPropKind { pkInteger, pkDouble, pkBoolean, pkString, pkEnum, pkSet, pkColor, pkObject, pkStrings, pkPicture, pkCollection };

struct TPropInfo {
    QString Name;
    TPropKind Kind = pkInteger;
    QString TypeName;             // "Double", "ThvsPrintVariableName", "TPrintJustify" ...
    QVariant Default;             // invalid: no declared default
    bool AlwaysStored = false;
    const QStringList *Names = nullptr;  // element names of enumerations and sets
    std::function<QVariant(const ThvsPersistent &)> Get;
    std::function<void(ThvsPersistent &, const QVariant &)> Set;
    std::function<bool(const ThvsPersistent &)> Stored;            // replaces the default rule
    std::function<ThvsPersistent *(const ThvsPersistent &)> Object; // pkObject
    std::function<TCollectionBase *(const ThvsPersistent &)> Collection; // pkCollection

    TPropInfo &Def(const QVariant &v) { Default = v; return *this; }
    TPropInfo &Always() { AlwaysStored = true; return *this; }
    TPropInfo &Type(const char *t) { TypeName = QString::fromLatin1(t); return *this; }
    TPropInfo &Elements(const QStringList &names) { Names = &names; return *this; }
    TPropInfo &StoredWhen(std::function<bool(const ThvsPersistent &)> f) { Stored = std::move(f); return *this; }
    TPropInfo &Setter(std::function<void(ThvsPersistent &, const QVariant &)> f) { Set = std::move(f); return *this; }
};
using TPropList = std::vector<TPropInfo>;

class ThvsPersistent {
public:
    virtual ~ThvsPersistent() = default;
    virtual const TPropList &Props() const = 0;
    virtual QString ClassName() const = 0;
    const TPropInfo *FindProp(const QString &name) const;
    // The default rule: declared default -> differs; doubles not 0; texts not empty; the rest always.
    bool IsStored(const TPropInfo &p) const;
    // Copies every published property (collections and nested objects too).
    void AssignProps(const ThvsPersistent &source);
};

class TCollectionBase {
public:
    virtual ~TCollectionBase() = default;
    virtual int Count() const = 0;
    virtual ThvsPersistent *ItemAt(int index) const = 0;
    virtual ThvsPersistent *AddItem() = 0;
    virtual void Clear() = 0;
};

template <class T>
class TOwnedCollection : public TCollectionBase {
public:
    int Count() const override { return int(items_.size()); }
    ThvsPersistent *ItemAt(int index) const override { return items_.at(size_t(index)).get(); }
    ThvsPersistent *AddItem() override { return Add(); }
    void Clear() override { items_.clear(); }
    T *Add() { items_.push_back(std::make_unique<T>()); return items_.back().get(); }
    T *Items(int index) const { return items_.at(size_t(index)).get(); }
    void Delete(int index) { items_.erase(items_.begin() + index); }
    void Move(int from, int to) { auto p = std::move(items_[size_t(from)]); items_.erase(items_.begin() + from); items_.insert(items_.begin() + to, std::move(p)); }
private:
    std::vector<std::unique_ptr<T>> items_;
};

// A property on a data member of C.
template <class C, class T>
TPropInfo PropField(const char *name, TPropKind kind, T C::*member)
{
    TPropInfo p;
    p.Name = QString::fromLatin1(name);
    p.Kind = kind;
    static const char *kindNames[] = {"Integer", "Double", "Boolean", "String", "Enum", "Set", "TColor", "Object", "TStrings", "TPicture", "TCollection"};
    p.TypeName = QString::fromLatin1(kindNames[kind]);
    p.Get = [member](const ThvsPersistent &o) {
        const T &v = static_cast<const C &>(o).*member;
        if constexpr (std::is_enum_v<T>) return QVariant(int(v));
        else return QVariant::fromValue(v);
    };
    p.Set = [member](ThvsPersistent &o, const QVariant &v) {
        if constexpr (std::is_enum_v<T>) static_cast<C &>(o).*member = T(v.toInt());
        else static_cast<C &>(o).*member = v.value<T>();
    };
    return p;
}

// A nested object property (font, pen, page list).
template <class C, class T>
TPropInfo PropObject(const char *name, T C::*member, const char *typeName)
{
    TPropInfo p;
    p.Name = QString::fromLatin1(name);
    p.Kind = pkObject;
    p.TypeName = QString::fromLatin1(typeName);
    p.Object = [member](const ThvsPersistent &o) -> ThvsPersistent * {
        return const_cast<ThvsPersistent *>(static_cast<const ThvsPersistent *>(&(static_cast<const C &>(o).*member)));
    };
    return p;
}

template <class C, class T>
TPropInfo PropCollection(const char *name, T C::*member, const char *typeName)
{
    TPropInfo p;
    p.Name = QString::fromLatin1(name);
    p.Kind = pkCollection;
    p.TypeName = QString::fromLatin1(typeName);
    p.Collection = [member](const ThvsPersistent &o) -> TCollectionBase * {
        return const_cast<T *>(&(static_cast<const C &>(o).*member));
    };
    return p;
}

// Base list plus own properties.
TPropList PropsOf(const TPropList &base, std::initializer_list<TPropInfo> own);
