#pragma once
// Writer of ADIS/ADED files: entities with typed fixed-width items, turned into "D" definition
// lines, "V" value lines, "TN" after each entity block and a closing "ZN".
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_fixed.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace hvs_AdisCustomObjects {

// Item types as they stand in the dictionary.
inline constexpr quint8 atText = 0;
inline constexpr quint8 atZahl = 1;
inline constexpr quint8 atDatum = 2;
inline constexpr quint8 atZeit = 3;
inline constexpr quint8 atZeitstempel = 4;

inline constexpr qint32 kHeaderEntity = 990001;

class EhvsAdisException : public kv::Exception {
public:
    using kv::Exception::Exception;
};

// Owns its children and frees them with itself.
template <class TChild>
class ThvsCustomAdis {
public:
    ThvsCustomAdis() = default;
    ThvsCustomAdis(const ThvsCustomAdis &) = delete;
    ThvsCustomAdis &operator=(const ThvsCustomAdis &) = delete;
    virtual ~ThvsCustomAdis() = default;

    TChild *AddChild(std::unique_ptr<TChild> child)
    {
        children_.push_back(std::move(child));
        return children_.back().get();
    }
    int Count() const { return int(children_.size()); }
    TChild *Child(int index) const { return children_.at(size_t(index)).get(); }

private:
    std::vector<std::unique_ptr<TChild>> children_;
};

class ThvsAdisItem {
public:
    ThvsAdisItem(qint32 nummer, qint32 ausgabeNummer, quint8 typ, quint8 laenge, quint8 dezimalen)
        : Dezimalen(dezimalen), Typ(typ), Nummer(nummer), Laenge(laenge), AusgabeNummer(ausgabeNummer) {}

    // An empty text clears the value.
    void SetAsString(const QString &value);
    void SetAsInteger(qint64 value) { value_ = value; }
    void SetAsCurrency(kv::Fixed4 value) { value_ = value; }
    // Dates, times and timestamps alike.
    void SetAsDateTime(kv::TDateTime value) { value_ = value; }
    void Clear() { value_ = std::monostate(); }

    // Conversions of the stored value; a value that does not convert throws kv::EConvertError.
    QString GetAsString() const;
    qint64 GetAsInteger() const { return GetAsInt64(); }
    qint64 GetAsInt64() const;
    kv::Fixed4 GetAsCurrency() const;
    kv::TDateTime GetAsDateTime() const;
    bool IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }

    const quint8 Dezimalen;
    const quint8 Typ;
    const qint32 Nummer;       // by which fill code finds the item
    const quint8 Laenge;       // characters
    const qint32 AusgabeNummer; // that stands in the definition line

private:
    std::variant<std::monostate, QString, qint64, kv::Fixed4, kv::TDateTime> value_;
};

class ThvsAdisEntitaet : public ThvsCustomAdis<ThvsAdisItem> {
public:
    ThvsAdisEntitaet(qint32 nummer, qint32 ausgabeNummer);

    ThvsAdisItem *FindItem(qint32 nummer, bool raiseIfMissing) const;
    ThvsAdisItem *Item(int index) const { return Child(index); }

    // Appends one value line of the items' current values and clears them. Throws
    // EhvsAdisException when a value does not convert to its item's type or does not fit.
    void Post();
    void Clear();
    void ClearValues();
    int ValueLineCount() const { return int(zeilen_.size()); }

    QString DefinitionLine() const;
    QString ValueLine(int index) const;
    QString KindLetter() const;

    const qint32 Nummer;
    const qint32 AusgabeNummer;

protected:
    virtual void DefineItems() {}

private:
    QString field(const ThvsAdisItem &item) const;
    [[noreturn]] void refuse(const ThvsAdisItem &item, const QString &reason) const;

    QStringList zeilen_; // finished records without the line prefix
};

class ThvsCustomAdisDatei : public ThvsCustomAdis<ThvsAdisEntitaet> {
public:
    using FillCallback = std::function<void(ThvsAdisEntitaet &)>;

    ThvsCustomAdisDatei() = default;

    ThvsAdisEntitaet *AddEntitaet(qint32 nummer, qint32 ausgabeNummer);
    ThvsAdisItem *AddItem(ThvsAdisEntitaet *entity, qint32 nummer, qint32 ausgabeNummer, quint8 typ,
                          quint8 laenge, quint8 dezimalen);
    ThvsAdisEntitaet *FindEntitaet(qint32 nummer) const;
    ThvsAdisEntitaet *Entitaet(int index) const { return Child(index); }
    int ValueLineCount() const;

    void SetHeader(const QString &sender, const QString &program, const QString &text3);
    void FillEntities(const FillCallback &callback);

    void WriteLines(QStringList &list) const;
    void SaveToStrings(QStringList &list, bool noEnd) const;
    // Windows-1252, CR LF after every line.
    void SaveToFile(const QString &fileName, bool noEnd) const;
    void SaveToStream(QIODevice &stream, bool noEnd) const;
    QByteArray SaveToBytes(bool noEnd) const;

    // Time of writing for the header; the current time unless set.
    std::function<kv::TDateTime()> Clock;

    QString Sender;
    QString Program;
    QString Text3;

protected:
    // Descendants add their entities here and call it from their own constructor.
    virtual void DefineEntities() {}
};

QString PadRight(const QString &text, int length, QChar c);
QString PadLeft(const QString &text, int length, QChar c);
QString KeepRight(const QString &text, int length);

} // namespace hvs_AdisCustomObjects
