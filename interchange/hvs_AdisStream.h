#pragma once
// Reader of ADIS/ADED files. It needs no data dictionary: the layout of every entity comes from
// the definition lines in the file itself, and value lines stay text until an item is read.
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_fixed.h"

#include <QByteArray>
#include <cstddef>
#include <QIODevice>
#include <QString>
#include <QHash>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace hvs_AdisStream {

class ThvsEntitaet;
class ThvsAdisItem;

// The reader's error. A broken structure says "Strukturfehler in Adis"; the line number (1-based,
// 0 when the line did not come from a stream) tells where. A value that cannot be read as asked
// adds entity, item, line and the text.
class EAdisError : public kv::Exception {
public:
    explicit EAdisError(int lineNumber = 0);
    EAdisError(int lineNumber, const QString &detail);
    int lineNumber() const { return lineNumber_; }
protected:
    EAdisError(const QString &message, std::nullptr_t);
private:
    int lineNumber_;
};

// A file in an encoding the reader does not read (UTF-16): refused whole, the encoding named.
class EAdisEncoding : public EAdisError {
public:
    explicit EAdisEncoding(const QString &encoding, const QString &fileName = {});
};

// Status letter of a value line: "VN" normal, "VD" deletion, "VF" faulty.
constexpr char16_t kStatusNormal = u'N';
constexpr char16_t kStatusDeleted = u'D';
constexpr char16_t kStatusFaulty = u'F';

// Value lines of one entity; SortItem picks the item by whose raw value Sort() orders them.
// Beside each text it keeps the status letter, the layout that was in force for it and its line
// in the file; a text appended from outside counts as normal, under the latest layout.
class TAdisStrings : public QStringList {
public:
    ThvsAdisItem *SortItem = nullptr;
    // Without a sort item the order stays as read.
    void Sort();
    static int CompareByItem(const ThvsAdisItem &item, const QString &a, const QString &b);

    void AppendRecord(const QString &text, QChar status, int layout, int fileLine);
    QChar Status(int index) const;
    int Layout(int index) const; // -1: the latest
    int FileLine(int index) const;

private:
    struct Meta {
        char16_t status;
        int layout;
        int fileLine;
    };
    QList<Meta> meta_;
};

// One item of an entity as its latest definition line describes it.
class ThvsAdisItem {
public:
    ThvsAdisItem(ThvsEntitaet *owner, int offset) : Owner(owner), Offset(offset) {}

    ThvsEntitaet *Owner;
    qint32 Nummer = 0;
    qint32 Offset; // 1-based position within a value text
    quint8 Laenge = 0;
    quint8 Dezimalen = 0;

    // Raw text of the item in value line LineIndex, with the decimal separator put in when the
    // item has decimals. A line read under an earlier layout is cut by that layout.
    QString GetValue(int lineIndex) const;
    // The same for a value text of the latest layout that need not belong to the owner.
    QString ValueOf(const QString &line) const;
    // The following read the owner's current value line. A field entirely of "?" or "|" is
    // missing. A text item that the line end cuts reads as padded with blanks (its trailing
    // blanks may have been stripped); reading a number, date or time that the line end cuts, or
    // a number field holding anything but a sign, digits and blanks, raises EAdisError. Dates
    // and times read a "?" as a blank.
    QString AsString() const;
    // The text of an item that holds a number (a supplier number, a barcode): cut by the line
    // end, it is refused as the number reads are.
    QString AsNumberText() const;
    qint64 AsInteger() const;
    // AsInteger for an item whose sender may fill it otherwise (a country key, a supplier number):
    // none when its field holds no number, one beyond 64 bits or, read with the item's decimals, a
    // fraction, so the caller refuses only its part; a field the line end cuts still raises
    // EAdisError. AsInteger raises EAdisError where this gives none.
    std::optional<qint64> AsIntegerIfNumber() const;
    kv::Fixed4 AsCurrency() const;
    kv::TDateTime AsDate() const;
    kv::TDateTime AsTime() const;
    bool IsNull() const { return AsString().isEmpty(); }
    bool HasValue() const { return !IsNull(); }

private:
    friend class ThvsEntitaet;
    struct Field {
        QString text; // trimmed
        bool missing = false;
        int decimals = 0;
        bool cut = false; // the line ends inside the item
    };
    Field field(int lineIndex) const;
    // field, refused when cut
    Field wholeField(int lineIndex) const;
    // field for a text read: refused when cut only for an item with decimals
    Field textField(int lineIndex) const;
    QString withSeparator(const QString &text, int decimals) const;
    QString dateTimeText() const;
    [[noreturn]] void fail(int lineIndex, const QString &text) const;
    int layout_ = 0; // index of the definition that made this item
};

class ThvsEntitaet {
public:
    explicit ThvsEntitaet(const QString &definitionLine);
    ThvsEntitaet(const ThvsEntitaet &) = delete;
    ThvsEntitaet &operator=(const ThvsEntitaet &) = delete;

    void First();
    void Next();
    int RecordCount() const { return int(Zeilen.size()); }
    int ItemCount() const { return int(items_.size()); }
    ThvsAdisItem *GetItem(int index) const { return items_.at(size_t(index)).get(); }
    ThvsAdisItem *FindItem(qint32 nummer) const;

    qint32 Nummer() const { return nummer_; }
    // The latest definition line.
    const QString &Definition() const { return definition_; }
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int CurrentLine() const { return current_; }
    // Status letter of the current value line ('N', 'D' deleted, 'F' faulty).
    QChar Status() const { return Zeilen.Status(current_); }
    bool IsDeleted() const { return Status() == QChar(kStatusDeleted); }
    bool IsFaulty() const { return Status() == QChar(kStatusFaulty); }

    // A later definition line: the value lines after it are cut by its layout; an identical
    // layout changes nothing.
    void Redefine(const QString &definitionLine);
    // Appends a value text (without its first eight characters) under the latest layout.
    void AddRecord(const QString &text, QChar status = QChar(kStatusNormal), int fileLine = 0);

    TAdisStrings Zeilen;

private:
    friend class ThvsAdisItem;
    struct ItemDef {
        qint32 nummer;
        qint32 offset;
        quint8 laenge;
        quint8 dezimalen;
        bool operator==(const ItemDef &) const = default;
    };
    using Layout = std::vector<ItemDef>;
    static Layout parseLayout(const QString &definitionLine);
    void applyLayout(const Layout &layout);
    // Offset, length and decimals of an item in line lineIndex; false when that line's layout
    // has no such item.
    bool itemIn(int lineIndex, const ThvsAdisItem &item, ItemDef &def) const;

    qint32 nummer_ = 0;
    QString definition_;
    std::vector<Layout> layouts_;
    std::vector<std::unique_ptr<ThvsAdisItem>> items_;
    std::vector<std::unique_ptr<ThvsAdisItem>> retired_;
    int current_ = 0;
    bool eof_ = true;
    bool bof_ = true;
};

class ThvsAdisStream {
public:
    ThvsAdisStream() = default;
    // Parses the device at once; a null device parses nothing.
    explicit ThvsAdisStream(QIODevice *stream);
    ThvsAdisStream(const ThvsAdisStream &) = delete;
    ThvsAdisStream &operator=(const ThvsAdisStream &) = delete;

    // A file's bytes are read as kv::decodeText reads them (a UTF-8 byte-order mark dropped, UTF-8
    // or Windows-1252); UTF-16 raises EAdisEncoding.
    void LoadFromFile(const QString &fileName, bool append = false);
    void LoadFromStream(QIODevice &stream, bool append = false);
    void LoadFromBytes(const QByteArray &bytes, bool append = false);
    // Text already decoded.
    void LoadFromText(const QString &text, bool append = false);
    void ParseLine(const QString &line);

    ThvsEntitaet *FindEntitaet(qint32 nummer) const;
    ThvsEntitaet *GetEntitaet(const QString &definitionLine);
    int EntitaetCount() const { return int(entities_.size()); }
    ThvsEntitaet *Entitaet(int index) const { return entities_.at(size_t(index)).get(); }
    void Clear();

private:
    std::vector<std::unique_ptr<ThvsEntitaet>> entities_;
    QHash<qint32, ThvsEntitaet *> byNumber_;
    int lineNumber_ = 0; // of the line being parsed, for the error
};

} // namespace hvs_AdisStream
