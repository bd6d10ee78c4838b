#pragma once
// Reader of ADIS/ADED files. It needs no data dictionary: the layout of every entity comes from
// the definition line in the file itself, and value lines stay text until an item is read.
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_fixed.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QHash>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

namespace hvs_AdisStream {

class ThvsEntitaet;
class ThvsAdisItem;

// The reader's only error. The message is always the same; the line number (1-based, 0 when the
// line did not come from a stream) tells where the structure broke.
class EAdisError : public std::runtime_error {
public:
    explicit EAdisError(int lineNumber = 0);
    QString message() const;
    int lineNumber() const { return lineNumber_; }
private:
    int lineNumber_;
};

// Value lines of one entity; SortItem picks the item by whose raw value Sort() orders them.
class TAdisStrings : public QStringList {
public:
    ThvsAdisItem *SortItem = nullptr;
    // Without a sort item the order stays as read.
    void Sort();
    static int CompareByItem(const ThvsAdisItem &item, const QString &a, const QString &b);
};

// One item of an entity as its definition line describes it.
class ThvsAdisItem {
public:
    ThvsAdisItem(ThvsEntitaet *owner, int offset) : Owner(owner), Offset(offset) {}

    ThvsEntitaet *Owner;
    qint32 Nummer = 0;
    qint32 Offset; // 1-based position within a value text
    quint8 Laenge = 0;
    quint8 Dezimalen = 0;

    // Raw text of the item in value line LineIndex, with the decimal separator put in when the
    // item has decimals.
    QString GetValue(int lineIndex) const;
    // The same for a value text that need not belong to the owner.
    QString ValueOf(const QString &line) const;
    // The following read the owner's current value line.
    QString AsString() const;
    qint64 AsInteger() const;
    kv::Fixed4 AsCurrency() const;
    kv::TDateTime AsDate() const;
    kv::TDateTime AsTime() const;
    bool IsNull() const { return AsString().isEmpty(); }
    bool HasValue() const { return !IsNull(); }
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
    const QString &Definition() const { return definition_; }
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int CurrentLine() const { return current_; }

    TAdisStrings Zeilen;

private:
    qint32 nummer_ = 0;
    QString definition_;
    std::vector<std::unique_ptr<ThvsAdisItem>> items_;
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

    void LoadFromFile(const QString &fileName, bool append = false);
    void LoadFromStream(QIODevice &stream, bool append = false);
    void LoadFromBytes(const QByteArray &bytes, bool append = false);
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
