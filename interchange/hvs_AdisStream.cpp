/*
 * Reads ADIS text and gives access to its values through items that know where they lie in a line.
 * The load methods decode the input and pass it to LoadFromText, which splits it into lines for
 * ParseLine. Definition lines create or redefine entities; value lines are stored as raw text with
 * status, layout and file line. Fields are converted only when an item is asked for its value, so
 * a bad number shows up then, not while loading. A definition must come before its value lines,
 * and the As... getters read the record at the entity's cursor.
 */
#include "interchange/hvs_AdisStream.h"
#include "platform/core/kv_syserror.h"

#include "interchange/hvs_AdisTools.h"
#include "platform/core/kv_ansi.h"

#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <algorithm>
#include <limits>
#include <numeric>

namespace hvs_AdisStream {

namespace {

const QString kStructureError = QStringLiteral("Strukturfehler in Adis");

// ADIS values are read with the program's German settings.
constexpr QChar kDecimalSeparator = QLatin1Char(',');

bool isBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

// Blanks and control characters count as white space at both ends, as in the files' origin.
QString trimControl(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankOrControl(s.at(b)))
        ++b;
    while (e > b && isBlankOrControl(s.at(e - 1)))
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

// A number field: an optional sign, digits, blanks around and between sign and digits.
bool isNumberField(QStringView s)
{
    // "- 5" passes; a bare sign and "5 3" do not. Blanks at the ends have been trimmed by the
    // caller.
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        ++i;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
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
    // "VN880005" gives 880005. A line that is too short or has other characters there gives 0,
    // which parseLayout refuses and no stored entity has.
    return qint32(toIntDef(QStringView(line).mid(2, 6), 0));
}

// "?" is the format's mark for a missing value, "|" the practice for an item the sender does not
// know; only a field made of nothing else is missing.
bool isMissingMark(const QString &trimmed)
{
    if (trimmed.isEmpty())
        return false;
    for (QChar c : trimmed)
        if (c != QLatin1Char('?') && c != QLatin1Char('|'))
            return false;
    return true;
}

bool hasMark(const QString &s) { return s.contains(QLatin1Char('?')) || s.contains(QLatin1Char('|')); }

} // namespace

// ---- EAdisError -----------------------------------------------------------------------------

EAdisError::EAdisError(int lineNumber) : kv::Exception(kStructureError), lineNumber_(lineNumber) {}

EAdisError::EAdisError(int lineNumber, const QString &detail)
    : kv::Exception(kStructureError + QStringLiteral(": ") + detail), lineNumber_(lineNumber)
{
}

// The nullptr_t parameter only selects this overload: the message stands as given, without the
// structure error text, and the line number is 0.
EAdisError::EAdisError(const QString &message, std::nullptr_t) : kv::Exception(message), lineNumber_(0) {}

EAdisEncoding::EAdisEncoding(const QString &encoding, const QString &fileName)
    : EAdisError(QStringLiteral("Die Datei%1 ist als %2 gespeichert und kann nicht gelesen werden; ADIS-Dateien werden "
                                "als Windows-1252 oder UTF-8 gelesen.")
                     .arg(fileName.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(fileName), encoding),
                 nullptr)
{
}

// ---- TAdisStrings ---------------------------------------------------------------------------

int TAdisStrings::CompareByItem(const ThvsAdisItem &item, const QString &a, const QString &b)
{
    return item.ValueOf(a).compare(item.ValueOf(b), Qt::CaseInsensitive);
}

void TAdisStrings::AppendRecord(const QString &text, QChar status, int layout, int fileLine)
{
    // Texts appended from outside have no entry; they count as normal lines of the latest layout.
    while (meta_.size() < size())
        meta_.append({kStatusNormal, -1, 0});
    append(text);
    meta_.append({status.unicode(), layout, fileLine});
}

QChar TAdisStrings::Status(int index) const
{
    // Checked against both counts, because the list can change through its QStringList side and
    // leave meta_ shorter or longer than the texts.
    return index >= 0 && index < meta_.size() && index < size() ? QChar(meta_.at(index).status)
                                                                   : QChar(kStatusNormal);
}

int TAdisStrings::Layout(int index) const
{
    return index >= 0 && index < meta_.size() && index < size() ? meta_.at(index).layout : -1;
}

int TAdisStrings::FileLine(int index) const
{
    return index >= 0 && index < meta_.size() && index < size() ? meta_.at(index).fileLine : 0;
}

void TAdisStrings::Sort()
{
    if (!SortItem)
        return;
    // Keys are read through the item's Owner, so SortItem must belong to the entity that holds
    // this list. Reading them up front interprets each record with its own layout and keeps
    // exceptions out of the comparison.
    const ThvsAdisItem &item = *SortItem;
    QStringList keys;
    keys.reserve(size());
    for (int i = 0; i < size(); ++i) {
        try {
            keys.append(item.GetValue(i));
        } catch (const EAdisError &) {
            keys.append(QString()); // a cut item sorts first; reading it still fails
        }
    }
    std::vector<int> order(static_cast<size_t>(this->size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return keys.at(a).compare(keys.at(b), Qt::CaseInsensitive) < 0;
    });
    // Entries are filled up so that meta_ can be indexed for each text; the two are then reordered
    // together, otherwise records would be read with the layout of another.
    while (meta_.size() < size())
        meta_.append({kStatusNormal, -1, 0});
    QStringList texts;
    QList<Meta> meta;
    texts.reserve(size());
    meta.reserve(size());
    for (int i : order) {
        texts.append(at(i));
        meta.append(meta_.at(i));
    }
    QStringList::operator=(std::move(texts));
    meta_ = std::move(meta);
}

// ---- ThvsAdisItem ---------------------------------------------------------------------------

void ThvsAdisItem::fail(int lineIndex, const QString &text) const
{
    const int fileLine = Owner->Zeilen.FileLine(lineIndex);
    const QString where = fileLine > 0 ? QStringLiteral("Zeile %1").arg(fileLine)
                                       : QStringLiteral("Satz %1").arg(lineIndex + 1);
    throw EAdisError(fileLine, QStringLiteral("Entität %1, Item %2, %3: \"%4\"")
                                   .arg(Owner->Nummer())
                                   .arg(Nummer)
                                   .arg(where, text));
}

ThvsAdisItem::Field ThvsAdisItem::field(int lineIndex) const
{
    Field f;
    ThvsEntitaet::ItemDef def{};
    // A line outside the list, or a layout that does not contain this item, reads as no value and
    // is not an error.
    if (lineIndex < 0 || lineIndex >= Owner->Zeilen.size() || !Owner->itemIn(lineIndex, *this, def))
        return f;
    const QString &line = Owner->Zeilen.at(lineIndex);
    const qsizetype start = def.offset - 1;
    if (line.size() <= start)
        return f; // the line ends before the item: no value
    // a text whose trailing blanks were stripped reads as padded; a number read so is refused
    f.cut = line.size() < start + def.laenge;
    // With offset 11 and length 8, a line of 15 characters is cut: 15 is less than 10 + 8, and the
    // text holds the five characters that are there.
    f.text = trimControl(line.mid(start, def.laenge));
    f.missing = isMissingMark(f.text);
    f.decimals = def.dezimalen;
    return f;
}

ThvsAdisItem::Field ThvsAdisItem::wholeField(int lineIndex) const
{
    const Field f = field(lineIndex);
    if (f.cut)
        fail(lineIndex, f.text); // a shortened number would read as another value
    return f;
}

ThvsAdisItem::Field ThvsAdisItem::textField(int lineIndex) const
{
    // an item with decimals is a number whatever reads it
    const Field f = field(lineIndex);
    if (f.cut && f.decimals > 0)
        fail(lineIndex, f.text); // a shortened number would read as another value
    return f;
}

QString ThvsAdisItem::withSeparator(const QString &text, int decimals) const
{
    if (text.isEmpty() || hasMark(text) || decimals == 0)
        return text;
    QString v = text;
    // The sign stays in front of the zeros, so that -5 with one decimal reads -0,5.
    QString sign;
    if (v.at(0) == QLatin1Char('-') || v.at(0) == QLatin1Char('+')) {
        sign = v.left(1);
        v.remove(0, 1);
    }
    // At least one digit must stand before the separator: "5" with two decimals is filled up to
    // "005" and becomes "0,05", while "1250" needs no zeros and becomes "12,50".
    while (v.size() <= decimals)
        v.prepend(QLatin1Char('0'));
    v.insert(v.size() - decimals, kDecimalSeparator);
    return sign + v;
}

QString ThvsAdisItem::GetValue(int lineIndex) const
{
    // Reads the given line, not the cursor's, and returns missing marks as they stand, where
    // AsString returns an empty text.
    const Field f = textField(lineIndex);
    return withSeparator(f.text, f.decimals);
}

QString ThvsAdisItem::ValueOf(const QString &line) const
{
    return withSeparator(trimControl(line.mid(Offset - 1, Laenge)), Dezimalen);
}

QString ThvsAdisItem::AsString() const
{
    const Field f = textField(Owner->CurrentLine());
    return f.missing ? QString() : withSeparator(f.text, f.decimals);
}

QString ThvsAdisItem::AsNumberText() const
{
    const Field f = wholeField(Owner->CurrentLine());
    return f.missing ? QString() : withSeparator(f.text, f.decimals);
}

std::optional<qint64> ThvsAdisItem::AsIntegerIfNumber() const
{
    // Missing and blank fields count as 0; no value is returned for text that is not a number, a
    // fraction other than zero or a number too large, and a cut field throws.
    const Field f = wholeField(Owner->CurrentLine());
    if (f.missing || f.text.isEmpty())
        return 0;
    if (!isNumberField(f.text))
        return std::nullopt;
    QString digits = f.text;
    digits.remove(QLatin1Char(' '));
    if (f.decimals > 0) {
        // the value with its decimals: a whole number when they are all zeros
        const qsizetype sign = digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')) ? 1 : 0;
        // With two decimals "1200" splits into "12" and "00" and gives 12, while "1250" gives no
        // value. The maximum keeps the split behind the sign when there are fewer digits than
        // decimals, as in "-0".
        const qsizetype whole = std::max(sign, digits.size() - f.decimals);
        for (qsizetype i = whole; i < digits.size(); ++i)
            if (digits.at(i) != QLatin1Char('0'))
                return std::nullopt;
        digits.truncate(whole);
        // Nothing but zeros was there, such as "0" with two decimals; toLongLong would fail on the
        // empty rest.
        if (digits.size() == sign)
            return 0;
    }
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

qint64 ThvsAdisItem::AsInteger() const
{
    if (const std::optional<qint64> v = AsIntegerIfNumber())
        return *v;
    fail(Owner->CurrentLine(), field(Owner->CurrentLine()).text);
}

kv::Fixed4 ThvsAdisItem::AsCurrency() const
{
    const Field f = wholeField(Owner->CurrentLine());
    if (f.missing || f.text.isEmpty())
        return {};
    if (!isNumberField(f.text))
        fail(Owner->CurrentLine(), f.text);
    QString digits = f.text;
    digits.remove(QLatin1Char(' '));
    // The field carries no separator, so it is put in before parsing: "1250" with two decimals is
    // parsed as "12,50".
    const auto v = kv::Fixed4::parse(withSeparator(digits, f.decimals), kDecimalSeparator);
    if (!v)
        fail(Owner->CurrentLine(), f.text);
    return *v;
}

// Dates and times read every "?" as a blank: "202503??" is the first day of March 2025, while a
// text field keeps its question marks.
QString ThvsAdisItem::dateTimeText() const
{
    QString t = AsNumberText();
    t.replace(QLatin1Char('?'), QLatin1Char(' '));
    return t.trimmed();
}

kv::TDateTime ThvsAdisItem::AsDate() const { return hvs_AdisTools::AdisStrToDate(dateTimeText()); }

kv::TDateTime ThvsAdisItem::AsTime() const { return hvs_AdisTools::AdisStrToTime(dateTimeText()); }

// ---- ThvsEntitaet ---------------------------------------------------------------------------

ThvsEntitaet::Layout ThvsEntitaet::parseLayout(const QString &definitionLine)
{
    // These exceptions carry no line number; ParseLine and GetEntitaet catch them and throw anew
    // with the current one.
    if (entityNumber(definitionLine) <= 0)
        throw EAdisError();
    // Every 11 characters from position 9: item number (8), length (2), decimals (1).
    Layout layout;
    qint64 offset = 1;
    // After the eight characters of "DN880005", the part "00900070080" gives item 900070 with
    // length 8 and no decimals at offset 1, and the next item starts at offset 9. A single
    // character left over at the end is ignored, and a missing decimals digit counts as 0.
    for (qsizetype pos = 8; pos + 1 < definitionLine.size(); pos += 11) {
        const QStringView field = QStringView(definitionLine).mid(pos, 11);
        const qint64 nummer = toIntDef(field.mid(0, 8), 0);
        const qint64 laenge = toIntDef(field.mid(8, 2), 0);
        const qint64 dezimalen = toIntDef(field.mid(10, 1), 0);
        // A length of 0 or below would make every later item overlap its neighbours.
        if (nummer < 0 || nummer > std::numeric_limits<qint32>::max() || laenge <= 0 || dezimalen < 0)
            throw EAdisError();
        layout.push_back({qint32(nummer), qint32(offset), quint8(laenge), quint8(dezimalen)});
        offset += laenge;
    }
    return layout;
}

ThvsEntitaet::ThvsEntitaet(const QString &definitionLine) : definition_(definitionLine)
{
    nummer_ = entityNumber(definitionLine);
    layouts_.push_back(parseLayout(definitionLine));
    applyLayout(layouts_.back());
}

void ThvsEntitaet::applyLayout(const Layout &layout)
{
    // Items of an earlier layout are kept alive: a caller may still hold them, and they read
    // every line by their item number.
    for (auto &item : items_)
        retired_.push_back(std::move(item));
    items_.clear();
    for (const ItemDef &def : layout) {
        auto item = std::make_unique<ThvsAdisItem>(this, def.offset);
        item->Nummer = def.nummer;
        item->Laenge = def.laenge;
        item->Dezimalen = def.dezimalen;
        // The index points to the last layout, so callers push the layout before they call
        // applyLayout.
        item->layout_ = int(layouts_.size()) - 1;
        items_.push_back(std::move(item));
    }
}

void ThvsEntitaet::Redefine(const QString &definitionLine)
{
    if (entityNumber(definitionLine) != nummer_)
        throw EAdisError();
    // Parsed before anything changes, so a bad definition leaves the entity as it was. A repeated
    // identical layout keeps the current items; a different one is added, and older records still
    // refer to theirs by index.
    Layout layout = parseLayout(definitionLine);
    if (layout == layouts_.back())
        return;
    layouts_.push_back(std::move(layout));
    definition_ = definitionLine;
    applyLayout(layouts_.back());
}

void ThvsEntitaet::AddRecord(const QString &text, QChar status, int fileLine)
{
    Zeilen.AppendRecord(text, status, int(layouts_.size()) - 1, fileLine);
}

bool ThvsEntitaet::itemIn(int lineIndex, const ThvsAdisItem &item, ItemDef &def) const
{
    // Texts without a known layout are read with the latest one.
    int layout = Zeilen.Layout(lineIndex);
    if (layout < 0 || layout >= int(layouts_.size()))
        layout = int(layouts_.size()) - 1;
    if (layout == item.layout_) {
        def = {item.Nummer, item.Offset, item.Laenge, item.Dezimalen};
        return true;
    }
    // The record was stored under another definition, so the item is looked up by number there. If
    // it had length 8 in the record's layout and has 10 now, 8 characters are read.
    for (const ItemDef &d : layouts_.at(size_t(layout)))
        if (d.nummer == item.Nummer) {
            def = d;
            return true;
        }
    return false;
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
    // The end is reported only by a call made on the last record, and the cursor stays there. With
    // three records, two calls move from 0 to 2 and the third sets eof_.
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
    // Frees the entities with their items, so pointers handed out before become invalid; byNumber_
    // holds plain pointers to them and has to be emptied as well.
    entities_.clear();
    byNumber_.clear();
}

void ThvsAdisStream::LoadFromFile(const QString &fileName, bool append)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw kv::Exception(QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: %2")
                                .arg(fileName, kv::FileErrorText(file)));
    // Decoding and the UTF-16 check come before LoadFromText clears anything, so after a failure
    // here the entities loaded earlier are still there.
    const kv::DecodedText decoded = kv::decodeText(file.readAll());
    if (decoded.encoding == kv::TextEncoding::Utf16)
        throw EAdisEncoding(kv::encodingName(decoded.encoding), QFileInfo(fileName).fileName());
    LoadFromText(decoded.text, append);
}

void ThvsAdisStream::LoadFromStream(QIODevice &stream, bool append)
{
    if (!stream.isSequential())
        stream.seek(0);
    LoadFromBytes(stream.readAll(), append);
}

void ThvsAdisStream::LoadFromBytes(const QByteArray &bytes, bool append)
{
    const kv::DecodedText decoded = kv::decodeText(bytes);
    if (decoded.encoding == kv::TextEncoding::Utf16)
        throw EAdisEncoding(kv::encodingName(decoded.encoding));
    LoadFromText(decoded.text, append);
}

void ThvsAdisStream::LoadFromText(const QString &text, bool append)
{
    if (!append)
        Clear();
    // Counting starts at 1 for each text, appended ones too, and the previous number comes back on
    // return or exception.
    const QScopedValueRollback<int> resetLineNumber(lineNumber_, 1);
    QString line;
    // CR, LF and Ctrl-Z end a line, NUL is dropped
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case 13:
        case 10:
        case 26:
            ParseLine(line);
            line.clear();
            // A CR directly before an LF does not count, so CR LF moves on by one line; the empty
            // line between them is ignored by ParseLine.
            if (c != 13 || i + 1 == text.size() || text.at(i + 1) != QLatin1Char('\n'))
                ++lineNumber_;
            break;
        case 0:
            break;
        default:
            line.append(QChar(c));
        }
    }
    ParseLine(line);
}

void ThvsAdisStream::ParseLine(const QString &rawLine)
{
    qsizetype b = 0;
    while (b < rawLine.size() && isBlankOrControl(rawLine.at(b)))
        ++b;
    if (b == rawLine.size())
        return;
    const QChar kind = rawLine.at(b).toUpper();
    // Lines of kinds other than "D" and "V" fall through without effect, so reading goes on after
    // "TN" and "ZN".
    if (kind == QLatin1Char('D')) {
        const QString line = trimControl(rawLine);
        ThvsEntitaet *entity = byNumber_.value(entityNumber(line));
        try {
            if (entity)
                entity->Redefine(line);
            else
                GetEntitaet(line);
        } catch (const EAdisError &) {
            throw EAdisError(lineNumber_);
        }
    } else if (kind == QLatin1Char('V')) {
        // Trailing blanks belong to the last item; only control characters are dropped there.
        qsizetype e = rawLine.size();
        while (e > b && rawLine.at(e - 1).unicode() < 0x20)
            --e;
        const QString line = rawLine.mid(b, e - b);
        // Value lines whose entity has no definition yet are skipped.
        if (ThvsEntitaet *entity = byNumber_.value(entityNumber(line))) {
            const QChar status = line.size() > 1 ? line.at(1).toUpper() : QChar(kStatusNormal);
            // Dropping the eight prefix characters makes the first item start at offset 1 of the
            // record, as parseLayout counts.
            entity->AddRecord(line.mid(8), status, lineNumber_);
        }
    }
}

ThvsEntitaet *ThvsAdisStream::FindEntitaet(qint32 nummer) const { return byNumber_.value(nummer); }

ThvsEntitaet *ThvsAdisStream::GetEntitaet(const QString &definitionLine)
{
    // An entity already known is returned as it is; its layout is not updated from this line,
    // which is why ParseLine calls Redefine for those.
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
