#include "interchange/hvs_AdisStream.h"

#include "interchange/hvs_AdisTools.h"
#include "platform/core/kv_error.h"

#include <QFile>
#include <algorithm>
#include <limits>

namespace hvs_AdisStream {

namespace {

// ADIS values are read with the program's German settings.
constexpr QChar kDecimalSeparator = QLatin1Char(',');

// Blanks and control characters count as white space at both ends, as in the files' origin.
QString trimControl(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

bool isIntegerText(QStringView s)
{
    if (s.isEmpty())
        return false;
    qsizetype i = (s.at(0) == QLatin1Char('+') || s.at(0) == QLatin1Char('-')) ? 1 : 0;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s.at(i) < QLatin1Char('0') || s.at(i) > QLatin1Char('9'))
            return false;
    return true;
}

// A signed decimal number or the default; out-of-range numbers give the default as well.
qint64 toIntDef(QStringView s, qint64 def)
{
    if (!isIntegerText(s))
        return def;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok ? v : def;
}

// Entity number in characters 3-8 of a line.
qint32 entityNumber(const QString &line)
{
    return qint32(toIntDef(QStringView(line).mid(2, 6), 0));
}

} // namespace

// ---- EAdisError -----------------------------------------------------------------------------

EAdisError::EAdisError(int lineNumber)
    : std::runtime_error("Strukturfehler in Adis"), lineNumber_(lineNumber)
{
}

QString EAdisError::message() const { return QStringLiteral("Strukturfehler in Adis"); }

// ---- TAdisStrings ---------------------------------------------------------------------------

int TAdisStrings::CompareByItem(const ThvsAdisItem &item, const QString &a, const QString &b)
{
    return item.ValueOf(a).compare(item.ValueOf(b), Qt::CaseInsensitive);
}

void TAdisStrings::Sort()
{
    if (!SortItem)
        return;
    const ThvsAdisItem &item = *SortItem;
    std::stable_sort(begin(), end(), [&item](const QString &a, const QString &b) {
        return CompareByItem(item, a, b) < 0;
    });
}

// ---- ThvsAdisItem ---------------------------------------------------------------------------

QString ThvsAdisItem::GetValue(int lineIndex) const
{
    const TAdisStrings &lines = Owner->Zeilen;
    if (lineIndex < 0 || lineIndex >= lines.size())
        return {};
    return ValueOf(lines.at(lineIndex));
}

QString ThvsAdisItem::ValueOf(const QString &line) const
{
    QString v = trimControl(line.mid(Offset - 1, Laenge));
    if (v.isEmpty() || v.contains(QLatin1Char('?')) || Dezimalen == 0)
        return v;
    // The sign stays in front of the zeros, so that -5 with one decimal reads -0,5.
    QString sign;
    if (v.at(0) == QLatin1Char('-') || v.at(0) == QLatin1Char('+')) {
        sign = v.left(1);
        v.remove(0, 1);
    }
    while (v.size() <= Dezimalen)
        v.prepend(QLatin1Char('0'));
    v.insert(v.size() - Dezimalen, kDecimalSeparator);
    return sign + v;
}

QString ThvsAdisItem::AsString() const
{
    QString v = GetValue(Owner->CurrentLine());
    v.replace(QLatin1Char('?'), QLatin1Char(' '));
    return trimControl(v);
}

qint64 ThvsAdisItem::AsInteger() const
{
    return toIntDef(AsString(), 0);
}

kv::Fixed4 ThvsAdisItem::AsCurrency() const
{
    const QString s = AsString();
    if (s.isEmpty())
        return {};
    return kv::Fixed4::parse(s, kDecimalSeparator).value_or(kv::Fixed4());
}

kv::TDateTime ThvsAdisItem::AsDate() const { return hvs_AdisTools::AdisStrToDate(AsString()); }

kv::TDateTime ThvsAdisItem::AsTime() const { return hvs_AdisTools::AdisStrToTime(AsString()); }

// ---- ThvsEntitaet ---------------------------------------------------------------------------

ThvsEntitaet::ThvsEntitaet(const QString &definitionLine) : definition_(definitionLine)
{
    nummer_ = entityNumber(definitionLine);
    if (nummer_ <= 0)
        throw EAdisError();
    // Every 11 characters from position 9: item number (8), length (2), decimals (1).
    qint64 offset = 1;
    for (qsizetype pos = 8; pos + 1 < definitionLine.size(); pos += 11) {
        const QStringView field = QStringView(definitionLine).mid(pos, 11);
        const qint64 nummer = toIntDef(field.mid(0, 8), 0);
        const qint64 laenge = toIntDef(field.mid(8, 2), 0);
        const qint64 dezimalen = toIntDef(field.mid(10, 1), 0);
        // A length of 0 or below would make every later item overlap its neighbours.
        if (nummer < 0 || nummer > std::numeric_limits<qint32>::max() || laenge <= 0 || dezimalen < 0)
            throw EAdisError();
        auto item = std::make_unique<ThvsAdisItem>(this, qint32(offset));
        item->Nummer = qint32(nummer);
        item->Laenge = quint8(laenge);
        item->Dezimalen = quint8(dezimalen);
        offset += laenge;
        items_.push_back(std::move(item));
    }
}

void ThvsEntitaet::First()
{
    current_ = 0;
    eof_ = Zeilen.isEmpty();
    bof_ = true;
}

void ThvsEntitaet::Next()
{
    const int last = RecordCount() - 1;
    eof_ = current_ >= last;
    if (current_ < last)
        ++current_;
    bof_ = current_ == 0;
}

ThvsAdisItem *ThvsEntitaet::FindItem(qint32 nummer) const
{
    for (const auto &item : items_)
        if (item->Nummer == nummer)
            return item.get();
    return nullptr;
}

// ---- ThvsAdisStream -------------------------------------------------------------------------

ThvsAdisStream::ThvsAdisStream(QIODevice *stream)
{
    if (stream)
        LoadFromStream(*stream, false);
}

void ThvsAdisStream::Clear()
{
    entities_.clear();
    byNumber_.clear();
}

void ThvsAdisStream::LoadFromFile(const QString &fileName, bool append)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw kv::Exception(QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: %2")
                                .arg(fileName, file.errorString()));
    LoadFromStream(file, append);
}

void ThvsAdisStream::LoadFromStream(QIODevice &stream, bool append)
{
    if (!stream.isSequential())
        stream.seek(0);
    LoadFromBytes(stream.readAll(), append);
}

void ThvsAdisStream::LoadFromBytes(const QByteArray &bytes, bool append)
{
    if (!append)
        Clear();
    struct ResetLineNumber {
        int &n;
        ~ResetLineNumber() { n = 0; }
    } reset{lineNumber_};
    lineNumber_ = 1;
    QByteArray line;
    // Bytes are taken one to one as characters; CR, LF and Ctrl-Z end a line, NUL is dropped.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes.at(i));
        switch (c) {
        case 13:
        case 10:
        case 26:
            ParseLine(QString::fromLatin1(line));
            line.clear();
            if (c != 13 || i + 1 == bytes.size() || bytes.at(i + 1) != 10)
                ++lineNumber_;
            break;
        case 0:
            break;
        default:
            line.append(char(c));
        }
    }
    ParseLine(QString::fromLatin1(line));
}

void ThvsAdisStream::ParseLine(const QString &rawLine)
{
    const QString line = trimControl(rawLine);
    if (line.isEmpty())
        return;
    const qint32 nummer = entityNumber(line);
    ThvsEntitaet *entity = byNumber_.value(nummer);
    if (line.at(0) == QLatin1Char('D')) {
        if (!entity)
            GetEntitaet(line);
    } else if (line.at(0) == QLatin1Char('V')) {
        if (entity)
            entity->Zeilen.append(line.mid(8));
    }
}

ThvsEntitaet *ThvsAdisStream::FindEntitaet(qint32 nummer) const { return byNumber_.value(nummer); }

ThvsEntitaet *ThvsAdisStream::GetEntitaet(const QString &definitionLine)
{
    if (ThvsEntitaet *found = FindEntitaet(entityNumber(definitionLine)))
        return found;
    std::unique_ptr<ThvsEntitaet> entity;
    try {
        entity = std::make_unique<ThvsEntitaet>(definitionLine);
    } catch (const EAdisError &) {
        throw EAdisError(lineNumber_);
    }
    ThvsEntitaet *result = entity.get();
    entities_.push_back(std::move(entity));
    byNumber_.insert(result->Nummer(), result);
    return result;
}

} // namespace hvs_AdisStream
