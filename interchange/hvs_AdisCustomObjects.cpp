/*
 * Turns typed values into fixed-width ADIS records and saves them as text lines. A file object
 * owns entities, an entity owns items, and an item holds one value at a time. Fill code sets item
 * values and calls Post, which formats them into one finished record and empties the items for the
 * next. The save methods build on each other: WriteLines arranges definition and value lines,
 * SaveToStrings adds the closing line, SaveToBytes encodes, and SaveToStream and SaveToFile write.
 * Entities and items must be defined before the first Post, since records are stored already laid
 * out.
 */
#include "interchange/hvs_AdisCustomObjects.h"
#include "platform/core/kv_syserror.h"

#include "platform/core/kv_ansi.h"
#include "platform/core/kv_format.h"

#include <QSaveFile>

namespace hvs_AdisCustomObjects {

namespace {

constexpr QChar kDecimalSeparator = QLatin1Char(',');

QString sixDigits(qint64 n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }

[[noreturn]] void conversionError(const QString &text, const char *target)
{
    throw kv::EConvertError(QStringLiteral("\"%1\" ist kein gültiger Wert für %2")
                                .arg(text, QLatin1String(target)));
}

kv::Fixed4 textToFixed(const QString &text)
{
    const auto v = kv::Fixed4::parse(text.trimmed(), kDecimalSeparator);
    if (!v)
        conversionError(text, "eine Zahl");
    return *v;
}

// A text as it will stand in the file: one Windows-1252 character per character, so that the
// field keeps its width, and no line breaks or other control characters that would cut the line.
QString fileText(const QString &text)
{
    QString s = kv::fromAnsi(kv::toAnsi(text));
    for (QChar &c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return s;
}

QString dateDigits(kv::TDateTime v, bool withDay)
{
    int y, m, d;
    v.decodeDate(y, m, d);
    return withDay ? QString::asprintf("%04d%02d%02d", y, m, d) : QString::asprintf("%04d%02d", y, m);
}

QString timeDigits(kv::TDateTime v)
{
    int h, n, s, ms;
    v.decodeTime(h, n, s, ms);
    return QString::asprintf("%02d%02d%02d", h, n, s);
}

} // namespace

QString PadRight(const QString &text, int length, QChar c)
{
    return text.size() >= length ? text : text + QString(length - text.size(), c);
}

QString PadLeft(const QString &text, int length, QChar c)
{
    return text.size() >= length ? text : QString(length - text.size(), c) + text;
}

QString KeepRight(const QString &text, int length)
{
    // The lower bound matters because QString::right returns the whole text for a negative count;
    // with it, a negative length gives an empty text.
    return text.size() <= length ? text : text.right(std::max(length, 0));
}

// ---- ThvsAdisItem ---------------------------------------------------------------------------

void ThvsAdisItem::SetAsString(const QString &value)
{
    if (value.isEmpty())
        Clear();
    else
        value_ = value;
}

QString ThvsAdisItem::GetAsString() const
{
    if (auto s = std::get_if<QString>(&value_))
        return *s;
    if (auto i = std::get_if<qint64>(&value_))
        return QString::number(*i);
    if (auto f = std::get_if<kv::Fixed4>(&value_)) {
        QString s = f->toString(4, kDecimalSeparator);
        // Four decimals are always printed, so the text contains a comma and the loop stops there:
        // "12,5000" becomes "12,5", and "100,0000" becomes "100," and then "100", with its own
        // zeros kept.
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(kDecimalSeparator))
            s.chop(1);
        return s;
    }
    if (auto d = std::get_if<kv::TDateTime>(&value_))
        return kv::DateTimeToStr(*d);
    return {};
}

qint64 ThvsAdisItem::GetAsInt64() const
{
    if (auto i = std::get_if<qint64>(&value_))
        return *i;
    // Half goes to the even neighbour: 2,5 gives 2 and 3,5 gives 4.
    if (auto f = std::get_if<kv::Fixed4>(&value_))
        return kv::roundHalfEven(f->raw(), kv::Fixed4::kScale);
    if (auto s = std::get_if<QString>(&value_)) {
        bool ok = false;
        // A plain whole number is taken directly; other text such as "12,7" goes through the
        // decimal parser and is rounded, here to 13.
        const qint64 v = s->trimmed().toLongLong(&ok);
        return ok ? v : kv::roundHalfEven(textToFixed(*s).raw(), kv::Fixed4::kScale);
    }
    if (IsEmpty())
        return 0;
    conversionError(GetAsString(), "eine ganze Zahl");
}

kv::Fixed4 ThvsAdisItem::GetAsCurrency() const
{
    if (auto f = std::get_if<kv::Fixed4>(&value_))
        return *f;
    if (auto i = std::get_if<qint64>(&value_)) {
        // The fixed-point form holds the number times kScale, so the range is tested by division,
        // which cannot overflow itself.
        if (*i > INT64_MAX / kv::Fixed4::kScale || *i < INT64_MIN / kv::Fixed4::kScale)
            conversionError(GetAsString(), "eine Zahl mit vier Dezimalen");
        return kv::Fixed4::fromInt(*i);
    }
    if (auto s = std::get_if<QString>(&value_))
        return textToFixed(*s);
    if (IsEmpty())
        return {};
    conversionError(GetAsString(), "eine Zahl");
}

kv::TDateTime ThvsAdisItem::GetAsDateTime() const
{
    if (auto d = std::get_if<kv::TDateTime>(&value_))
        return *d;
    // An integer is taken as the number a TDateTime is built from; text and currency values are
    // not converted and end in the exception below, so a text set on a date item is refused when
    // posted.
    if (auto i = std::get_if<qint64>(&value_))
        return kv::TDateTime(double(*i));
    if (IsEmpty())
        return {};
    conversionError(GetAsString(), "ein Datum");
}

// ---- ThvsAdisEntitaet -----------------------------------------------------------------------

ThvsAdisEntitaet::ThvsAdisEntitaet(qint32 nummer, qint32 ausgabeNummer)
    : Nummer(nummer), AusgabeNummer(ausgabeNummer)
{
    DefineItems();
}

ThvsAdisItem *ThvsAdisEntitaet::FindItem(qint32 nummer, bool raiseIfMissing) const
{
    for (int i = 0; i < Count(); ++i)
        if (Child(i)->Nummer == nummer)
            return Child(i);
    if (raiseIfMissing)
        throw EhvsAdisException(QStringLiteral("Item %1 nicht gefunden").arg(sixDigits(nummer)));
    return nullptr;
}

void ThvsAdisEntitaet::refuse(const ThvsAdisItem &item, const QString &reason) const
{
    throw EhvsAdisException(QStringLiteral("Entität %1, Item %2: der Wert \"%3\" %4")
                                .arg(sixDigits(AusgabeNummer), sixDigits(item.AusgabeNummer),
                                     item.GetAsString(), reason));
}

QString ThvsAdisEntitaet::field(const ThvsAdisItem &item) const
{
    // The result has exactly Laenge characters or an exception is thrown, because the reader finds
    // an item by its position alone and one wrong width would shift every later item of the
    // record.
    const int len = item.Laenge;
    const QString none(len, QLatin1Char('?'));
    if (item.IsEmpty())
        return none;
    QString f;
    try {
        switch (item.Typ) {
        // fileText runs before the cut, so the width is measured on the characters that will be
        // written. With length 4, "Nordhof" becomes "dhof" and "Ei" becomes "Ei" plus two blanks.
        case atText:
            // Texts keep their end when they are too long, as the receivers expect.
            return PadRight(KeepRight(fileText(item.GetAsString()), len), len, QLatin1Char(' '));
        case atZahl: {
            if (item.Dezimalen == 0) {
                f = QString::number(item.GetAsInt64());
            } else {
                // Truncated, not rounded: the receivers cut off the decimals they do not carry.
                const __int128 raw = item.GetAsCurrency().raw();
                const int d = item.Dezimalen;
                const __int128 v = d <= kv::Fixed4::kDecimals
                                       ? raw / kv::pow10i(kv::Fixed4::kDecimals - d)
                                       : raw * kv::pow10i(d - kv::Fixed4::kDecimals);
                if (v > INT64_MAX || v < INT64_MIN)
                    refuse(item, QStringLiteral("ist zu groß"));
                f = QString::number(qint64(v));
            }
            f = PadLeft(f, len, QLatin1Char(' '));
            break;
        }
        case atDatum: {
            const kv::TDateTime v = item.GetAsDateTime();
            // Length 6 gives year and month, such as "202503", and length 8 the full day,
            // "20250317". A null date or another length is written as missing.
            if (v.isNull() || (len != 6 && len != 8))
                return none;
            f = dateDigits(v, len == 8);
            break;
        }
        case atZeit:
            f = timeDigits(item.GetAsDateTime());
            break;
        case atZeitstempel: {
            const kv::TDateTime v = item.GetAsDateTime();
            if (len != 14 && len != 17)
                return none;
            // Length 17 has three places for milliseconds, which are written as zeros: 14:30:05 on
            // 17 March 2025 becomes "20250317143005000".
            f = dateDigits(v, true) + timeDigits(v) + (len == 17 ? QStringLiteral("000") : QString());
            break;
        }
        default:
            return none;
        }
    } catch (const kv::EConvertError &) {
        // Conversion errors leave here as EhvsAdisException with entity and item named. The
        // refuse() inside the try throws another type and passes this handler.
        refuse(item, QStringLiteral("passt nicht zum Typ %1").arg(item.Typ));
    }
    // Cutting a number or a time would write a different value.
    if (f.size() > len)
        refuse(item, QStringLiteral("ist länger als %1 Zeichen").arg(len));
    return PadRight(f, len, QLatin1Char(' '));
}

void ThvsAdisEntitaet::Post()
{
    QString line;
    // The whole record is built before anything is stored, so when field() throws, the finished
    // lines and the current values are both unchanged.
    for (int i = 0; i < Count(); ++i)
        line += field(*Item(i));
    zeilen_.append(line);
    // Without this, an item left unset in the next record would repeat the old value instead of
    // being written as question marks.
    ClearValues();
}

void ThvsAdisEntitaet::Clear()
{
    zeilen_.clear();
    ClearValues();
}

void ThvsAdisEntitaet::ClearValues()
{
    for (int i = 0; i < Count(); ++i)
        Item(i)->Clear();
}

QString ThvsAdisEntitaet::KindLetter() const
{
    return Nummer == kHeaderEntity ? QStringLiteral("H") : QStringLiteral("N");
}

QString ThvsAdisEntitaet::DefinitionLine() const
{
    // Each item adds eleven characters: eight for the number, two for the length, one for the
    // decimals. Item 900070 with length 8 and no decimals gives "00900070080", the form
    // parseLayout of the reader takes apart.
    QString line = QLatin1Char('D') + KindLetter() + sixDigits(AusgabeNummer);
    for (int i = 0; i < Count(); ++i) {
        const ThvsAdisItem &item = *Item(i);
        line += QString::asprintf("00%06d%02d%01d", int(item.AusgabeNummer), int(item.Laenge),
                                  int(item.Dezimalen));
    }
    return line;
}

QString ThvsAdisEntitaet::ValueLine(int index) const
{
    return QLatin1Char('V') + KindLetter() + sixDigits(AusgabeNummer) + zeilen_.at(index);
}

// ---- ThvsCustomAdisDatei --------------------------------------------------------------------

ThvsAdisEntitaet *ThvsCustomAdisDatei::AddEntitaet(qint32 nummer, qint32 ausgabeNummer)
{
    if (FindEntitaet(nummer))
        throw EhvsAdisException(QStringLiteral("Eintrag doppelt"));
    if (ausgabeNummer < 0 || ausgabeNummer > 999999)
        throw EhvsAdisException(QStringLiteral("Entität %1 hat mehr als sechs Stellen").arg(ausgabeNummer));
    // The file object owns the entity. The returned pointer stays valid while more are added,
    // because the vector holds unique_ptrs and only these move.
    return AddChild(std::make_unique<ThvsAdisEntitaet>(nummer, ausgabeNummer));
}

ThvsAdisItem *ThvsCustomAdisDatei::AddItem(ThvsAdisEntitaet *entity, qint32 nummer, qint32 ausgabeNummer,
                                           quint8 typ, quint8 laenge, quint8 dezimalen)
{
    // The definition line has room for six digits of number, two of length and one of decimals.
    if (ausgabeNummer < 0 || ausgabeNummer > 999999 || laenge < 1 || laenge > 99 || dezimalen > 9)
        throw EhvsAdisException(QStringLiteral("Item %1 der Entität %2 ist falsch definiert")
                                    .arg(ausgabeNummer)
                                    .arg(entity->AusgabeNummer));
    return entity->AddChild(std::make_unique<ThvsAdisItem>(nummer, ausgabeNummer, typ, laenge, dezimalen));
}

ThvsAdisEntitaet *ThvsCustomAdisDatei::FindEntitaet(qint32 nummer) const
{
    for (int i = 0; i < Count(); ++i)
        if (Entitaet(i)->Nummer == nummer)
            return Entitaet(i);
    return nullptr;
}

int ThvsCustomAdisDatei::ValueLineCount() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        n += Entitaet(i)->ValueLineCount();
    return n;
}

void ThvsCustomAdisDatei::SetHeader(const QString &sender, const QString &program, const QString &text3)
{
    Sender = sender;
    Program = program;
    Text3 = text3;
}

void ThvsCustomAdisDatei::FillEntities(const FillCallback &callback)
{
    for (int i = 0; i < Count(); ++i) {
        ThvsAdisEntitaet &entity = *Entitaet(i);
        // Earlier lines are dropped first, so a second call rebuilds the content instead of
        // doubling it.
        entity.Clear();
        if (entity.Nummer == kHeaderEntity) {
            // Read once, so that items 900003 and 900004 below come from the same moment even
            // around midnight.
            const kv::TDateTime now = Clock ? Clock() : kv::TDateTime::now();
            entity.FindItem(0, true)->SetAsString(QStringLiteral("DD:"));
            entity.FindItem(900002, true)->SetAsString(QStringLiteral("1996"));
            entity.FindItem(900003, true)->SetAsDateTime(now.datePart());
            entity.FindItem(900004, true)->SetAsDateTime(now);
            entity.FindItem(900006, true)->SetAsString(Sender);
            entity.FindItem(900008, true)->SetAsString(Program);
            entity.FindItem(900009, true)->SetAsString(Text3);
            entity.Post();
        } else if (callback) {
            callback(entity);
        }
    }
}

void ThvsCustomAdisDatei::WriteLines(QStringList &list) const
{
    list.clear();
    for (int i = 0; i < Count(); ++i) {
        const ThvsAdisEntitaet &entity = *Entitaet(i);
        if (entity.ValueLineCount() == 0)
            continue;
        list.append(entity.DefinitionLine());
        for (int l = 0; l < entity.ValueLineCount(); ++l)
            list.append(entity.ValueLine(l));
        list.append(QStringLiteral("TN"));
    }
}

void ThvsCustomAdisDatei::SaveToStrings(QStringList &list, bool noEnd) const
{
    list.clear();
    WriteLines(list);
    if (!noEnd)
        list.append(QStringLiteral("ZN"));
}

QByteArray ThvsCustomAdisDatei::SaveToBytes(bool noEnd) const
{
    QStringList lines;
    SaveToStrings(lines, noEnd);
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += kv::toAnsi(line);
        bytes += "\r\n";
    }
    return bytes;
}

void ThvsCustomAdisDatei::SaveToStream(QIODevice &stream, bool noEnd) const
{
    const QByteArray bytes = SaveToBytes(noEnd);
    if (stream.write(bytes) != bytes.size())
        throw kv::Exception(QStringLiteral("Die ADIS-Daten können nicht geschrieben werden: %1")
                                .arg(kv::FileErrorText(stream)));
}

void ThvsCustomAdisDatei::SaveToFile(const QString &fileName, bool noEnd) const
{
    // QSaveFile writes to a temporary file and replaces the target in commit(); when SaveToStream
    // throws, the destructor discards the temporary file and an existing target keeps its old
    // content.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw kv::Exception(QStringLiteral("Die Datei \"%1\" kann nicht erstellt werden: %2")
                                .arg(fileName, kv::FileErrorText(file)));
    SaveToStream(file, noEnd);
    if (!file.commit())
        throw kv::Exception(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                                .arg(fileName, kv::FileErrorText(file)));
}

} // namespace hvs_AdisCustomObjects
