/*
 * Turns the byte image of an analyser file into lab records in one forward pass through a small
 * block reader. A 128-byte head fixes the type or, failing that, the counts for the rest; then
 * come header entries with the dates, padded to 256 bytes, and 14-byte value entries up to the end
 * of the data. The code list from the lookup maps each entry's code to a kind number, and the kind
 * decides how its value is read and where it goes. A sample has no end mark: it is closed when the
 * first code of the value part returns, when the data ends, or when the announced count is
 * reached.
 */
#include "lab/files/kvAD_MSC_BSC.h"

#include "database/product/kvTools.h"
#include "platform/core/kv_ansi.h"
#include "platform/core/kv_error.h"
#include "platform/core/kv_fixed.h"

#include <QRegularExpression>

using kv::TDateTime;

namespace {

// Reads blocks from the file's bytes; a short read gives fewer bytes.
struct Reader {
    const QByteArray &data;
    qsizetype pos = 0;
    // The position moves by the bytes really delivered, so callers detect the end by comparing the
    // size with what they asked for.
    QByteArray read(qsizetype n)
    {
        const QByteArray b = data.mid(pos, n);
        pos += b.size();
        return b;
    }
};

// A text field ends at its first NUL byte.
QString text(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return kv::fromAnsi(nul < 0 ? bytes : bytes.left(nul));
}

QString codeOf(const QByteArray &rec)
{
    return text(rec.left(3));
}

QString valueOf(const QByteArray &rec, int kind)
{
    // Bytes 0 to 2 hold the code, byte 3 is passed over and bytes 4 to 13 hold the value.
    const QByteArray v = rec.mid(4, 10);
    if (kind == 22 || kind == 28)
        return text(v).trimmed();
    // Apart from kinds 22 and 28, just the last eight of the ten value bytes count; they are cut
    // out before the search for a NUL.
    return text(v.right(8)).trimmed();
}

bool isWholeNumberText(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    return re.match(s).hasMatch();
}

// Gives def for an empty text, for anything but digits with an optional sign, and for a number too
// large for int.
int intOr(const QString &s, int def)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok && isWholeNumberText(s.trimmed()) ? v : def;
}

// Decimal values: either separator, everything but digits, a leading sign and the separator dropped.
double decimalOf(const QString &value)
{
    // For example "<3.7" becomes "3,7", while a sign survives in first position only. A text that
    // still does not parse gives 0.0, which Einlesen treats as no value.
    QString s = value;
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    QString clean;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isDigit() && c.unicode() < 128)
            clean += c;
        else if (c == QLatin1Char(','))
            clean += c;
        else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && i == 0)
            clean += c;
    }
    const auto f = kv::Fixed4::parse(clean, QLatin1Char(','));
    return f ? f->toDouble() : 0.0;
}


} // namespace

// Passes over the 384 header bytes and accepts the file as soon as one of the first 50 value
// entries has a code from the list. A file that ends earlier without such a code is not
// recognised.
bool TCAD_MSC_BSC::Erkennen(const QByteArray &data, TLabLookup &lookup)
{
    const QHash<QString, int> codes = lookup.CodeList();
    Reader r{data};
    for (int i = 0; i < 3; ++i)
        if (r.read(128).size() < 128)
            return false;
    for (int i = 0; i < 50; ++i) {
        const QByteArray rec = r.read(14);
        if (rec.size() < 14)
            return false;
        // An unknown code yields 0, the default of QHash::value, so 0 can't serve as a kind.
        if (codes.value(codeOf(rec)) != 0)
            return true;
    }
    return false;
}

void TCAD_MSC_BSC::Einlesen(const QByteArray &data)
{
    TCLabordaten::Einlesen(data);
    const QHash<QString, int> codes = lookup_.CodeList();
    Reader in{data};
    // True from the start, so a file without any kind 28 entry is read in full.
    bool accept = true;
    QString start;
    int h = -1, n = -1;
    TDateTime d24, d25;
    // the header record and text of each date, for the message that refuses it
    int d24Rec = 0, d25Rec = 0;
    QString d24Text, d25Text;

    const QByteArray head = in.read(128);
    if (head.size() < 128)
        return;
    const QString headText = text(head);
    for (const auto &t : Types) {
        if (type_ != 0)
            break;
        // Searched by value because several codes may share one kind; the head needs to contain
        // just one of them.
        for (auto it = codes.cbegin(); it != codes.cend(); ++it)
            if (it.value() == t.KeyKind && headText.contains(it.key())) {
                SetType(t.Type);
                break;
            }
    }
    // No type found in the head: the head then has to carry the lengths as text, and the type
    // follows from the values further down.
    const bool secondStyle = type_ == 0;
    if (!secondStyle) {
        h = 252;
    } else {
        // Columns missing from a short head give -1 and fail the check below, which ends the
        // reading without records. The length h must be a multiple of 14, for example 140 for ten
        // entries.
        h = intOr(headText.mid(14, 4), -1);
        const int r = intOr(headText.mid(20, 4), -1);
        n = intOr(headText.mid(26, 6), -1);
        if (!(h >= 1 && h % 14 == 0 && r >= 1 && r % 14 == 0 && n > 0))
            return;
    }
    for (int i = 0; i < h / 14; ++i) {
        const QByteArray rec = in.read(14);
        if (rec.size() < 14)
            return;
        const int kind = codes.value(codeOf(rec));
        const QString v = valueOf(rec, kind);
        if (v.isEmpty())
            continue;
        try {
            if (kind == 24) {
                d24 = kvTools::ParseDDMMYY(v);
                d24Rec = i + 1;
                d24Text = v;
            } else if (kind == 25) {
                d25 = kvTools::ParseDDMMYY(v);
                d25Rec = i + 1;
                d25Text = v;
            }
        } catch (const kv::EConvertError &e) {
            throw kv::EConvertError(QStringLiteral("Datei \"%1\", Kopfsatz %2, %3: %4")
                                        .arg(FileName, QString::number(i + 1),
                                             kind == 24 ? QStringLiteral("Probenahmedatum") : QStringLiteral("Untersuchungsdatum"),
                                             e.message()));
        }
    }
    // The value part starts at byte 384 whatever h is. With h = 252 four bytes are left to skip;
    // with h = 126 there are 130, read as 128 and 2. A longer header than 256 bytes ends the
    // reading.
    int skip = 256 - h;
    if (skip <= 0)
        return;
    while (skip > 0) {
        const int chunk = std::min(skip, 128);
        if (in.read(chunk).size() < chunk)
            return;
        skip -= chunk;
    }
    // A date a laboratory cannot have (before 2011, after tomorrow) stops the file, named as written.
    auto checkDate = [this](const TDateTime &d, int rec, const QString &field, const QString &written) {
        if (!d.isNull() && !kvTools::ImportDateAllowed(d, Today))
            throw kv::EConvertError(QStringLiteral("Datei \"%1\", Kopfsatz %2, %3: '%4' ist kein gültiges Datum")
                                        .arg(FileName, QString::number(rec), field, written));
    };
    // The sampling date goes unchecked only when it is not used at all: noDate_ keeps it out of
    // PDATUM, and an examination date makes the fallback below needless.
    if (!noDate_ || d25.isNull())
        checkDate(d24, d24Rec, QStringLiteral("Probenahmedatum"), d24Text);
    checkDate(d25, d25Rec, QStringLiteral("Untersuchungsdatum"), d25Text);
    // Must follow both checks, since the first one asks whether the file itself gave an
    // examination date.
    if (d25.isNull())
        d25 = d24;

    int count = 0;
    for (;;) {
        const QByteArray rec = in.read(14);
        if (rec.size() < 14) {
            // The last sample has no following start code, so it is closed here.
            if (open_)
                FinishRecord();
            return;
        }
        const QString code = codeOf(rec);
        // Whatever code opens the value part becomes the mark of a new sample.
        if (start.isEmpty())
            start = code;
        const int kind = codes.value(code);
        QString value = valueOf(rec, kind);
        // A switch that holds until the next kind 28 entry. While it is off even start codes are
        // passed over, so no sample is opened.
        if (kind == 28)
            accept = value == QStringLiteral("AAA");
        if (!accept)
            continue;
        if (code == start) {
            if (open_) {
                FinishRecord();
                // Counts finished samples. With n = 2 the third start code closes the second
                // sample and ends the reading before a third is opened; n = -1 sets no limit.
                ++count;
                if (n != -1 && count >= n)
                    return;
            }
            records_.emplace_back();
            open_ = true;
            TLabRecord &r = records_.back();
            if (!noDate_ && !d24.isNull())
                r.PDATUM = d24;
            if (!d25.isNull())
                r.UDATUM = d25;
        }
        // The start entry gets here too, so its own value is stored like the others.
        if (!open_ || value.isEmpty() || kind == 0)
            continue;
        if (secondStyle && type_ == 0)
            for (const auto &t : Types)
                if (t.KeyKind == kind)
                    SetType(t.Type);
        // Fetched anew for each entry, because emplace_back may move the records and leave older
        // references dangling.
        TLabRecord &r = records_.back();
        switch (kind) {
        case 1: case 2: case 3: case 4: case 8: case 13: case 16: case 18: {
            double v = decimalOf(value);
            // Kind 8 is stored as a negative number whichever sign the file uses: 0.52 and -0.52
            // both give -0.52.
            if (kind == 8 && v > 0)
                v = -v;
            // Zero counts as not measured and leaves the field unset.
            if (v != 0)
                r.Werte[size_t(kind)] = v;
            break;
        }
        case 5: case 7: case 10: case 27: case 30:
            if (isWholeNumberText(value)) {
                bool ok = false;
                const int v = value.toInt(&ok);
                if (ok && v != 0) {
                    if (kind == 27) {
                        if (v >= -32768 && v <= 32767) // the column is 16-bit
                            r.PNR_LAB = v;
                    } else
                        r.Werte[size_t(kind)] = v;
                }
            }
            break;
        case 22: {
            QString b = value.trimmed();
            // The two end characters go before the leading zeros do: "0012345699" becomes
            // "00123456" and then "123456".
            if (Cut)
                b.chop(2);
            int i = 0;
            while (i < b.size() && b.at(i) == QLatin1Char('0'))
                ++i;
            b = b.mid(i);
            // A text of zeros only is empty by now and fails this test, so the sample stays
            // without a barcode.
            if (isWholeNumberText(b))
                r.BARCODE_Lab = b;
            break;
        }
        default:
            break;
        }
    }
}

TLabordatenClass TCAD_MSC_BSC::Class()
{
    return {QStringLiteral("TCAD_MSC_BSC"), &TCAD_MSC_BSC::Erkennen,
            [](TLabLookup &l, std::vector<TLabRecord> &r, bool noDate) -> std::unique_ptr<TCLabordaten> {
                return std::make_unique<TCAD_MSC_BSC>(l, r, noDate);
            }};
}
