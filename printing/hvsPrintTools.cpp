/*
 * Gives the print items their common text, frame and picture output and converts pictures between
 * stored and encoded form. PictureFromImage writes the form that PictureImage reads, and both
 * recognise the format by the first bytes of the data. PrintPicture builds on PictureImage and
 * draws nothing when that yields no data.
 */
#include "printing/hvsPrintTools.h"

#include <QtEndian>

namespace hvsPrintTools {

void PrintJustified(Writer &w, const QString &text, const ThvsRect &r, TPrintJustify justify)
{
    // Uses only the horizontal edges; the height comes from the writer's yPos. For centring, edges
    // 2 and 8 give the middle 5.
    switch (justify) {
    case pjCenter: w.printCenter(text, (r.Left + r.Right) / 2); break;
    case pjRight: w.printRight(text, r.Right); break;
    case pjBlock: w.printBlock(text, r.Left, r.Right); break;
    default: w.printLeft(text, r.Left); break;
    }
}

QString FormatVariable(const QString &value, const QString &pattern)
{
    // Replaces every "&&", also by an empty value: "Total: && kg" with 12 becomes "Total: 12 kg".
    if (pattern.contains(QLatin1String("&&"))) {
        QString r = pattern;
        return r.replace(QLatin1String("&&"), value);
    }
    if (pattern.isEmpty())
        return value;
    // "Total" and "12" become "Total 12"; if one of them is empty, no stray blank remains.
    if (value.isEmpty())
        return pattern;
    return pattern + QLatin1Char(' ') + value;
}

void Rectangle(Writer &w, const ThvsRect &r) { w.rectangle(r.Left, r.Top, r.Right, r.Bottom); }

ThvsRect NextBox(const ThvsRect &r, double distance)
{
    // A box from 2 to 5 with a distance of 0.5 moves by 3.5, to 5.5 and 8.5.
    const double h = r.Bottom - r.Top + distance;
    return ThvsRect{r.Left, r.Top + h, r.Right, r.Bottom + h};
}

namespace {
QByteArray formatOf(const QByteArray &data)
{
    if (data.startsWith("\x89PNG")) return "PNG";
    if (data.startsWith("\xff\xd8")) return "JPG";
    if (data.startsWith("GIF8")) return "GIF";
    if (data.startsWith("BM")) return "BMP";
    return QByteArray();
}
} // namespace

QByteArray PictureImage(const QByteArray &picture, QByteArray *format)
{
    if (picture.isEmpty())
        return QByteArray();
    // The first byte is the length of the class name, read unsigned so that values above 127 do
    // not turn negative.
    const int n = uchar(picture[0]);
    if (n == 0 || picture.size() < 1 + n)
        return QByteArray();
    QByteArray data = picture.mid(1 + n);
    // most picture classes put the size of their data in front of it
    if (data.size() >= 4 && qFromLittleEndian<quint32>(data.constData()) == quint32(data.size() - 4))
        data = data.mid(4);
    const QByteArray f = formatOf(data);
    // Set to empty for an unknown format, but left untouched by the two early returns above.
    if (format)
        *format = f;
    return f.isEmpty() ? QByteArray() : data;
}

QByteArray PictureFromImage(const QByteArray &encoded)
{
    const QByteArray f = formatOf(encoded);
    QByteArray cls = f == "PNG" ? "TPngImage" : f == "JPG" ? "TJPEGImage" : f == "GIF" ? "TGIFImage" : f == "BMP" ? "TBitmap" : "";
    if (cls.isEmpty())
        return QByteArray();
    QByteArray r;
    r.append(char(cls.size()));
    r.append(cls);
    // PNG data follows the class name directly, the others get their size in front. PictureImage
    // accepts both.
    if (f != "PNG") {
        char len[4];
        qToLittleEndian<quint32>(quint32(encoded.size()), len);
        r.append(len, 4);
    }
    r.append(encoded);
    return r;
}

void PrintPicture(Writer &w, const ThvsRect &r, const QByteArray &picture)
{
    QByteArray format;
    const QByteArray data = PictureImage(picture, &format);
    if (!data.isEmpty())
        w.printImage(r.Left, r.Top, r.Right, r.Bottom, data, format);
}

QString PictureFilter()
{
    const QStringList single = {QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("JPEG-Bilder (*.jpg *.jpeg)"),
                                QStringLiteral("PNG-Bilder (*.png)"), QStringLiteral("GIF-Bilder (*.gif)")};
    return QStringLiteral("Alle unterstützten Formate (*.bmp *.jpg *.jpeg *.png *.gif);;") + single.join(QStringLiteral(";;"));
}

QString LineFromEnd(const QStringList &list, int index, int count)
{
    // With 3 entries and a count of 5, index 4 gives entry 2, while index 1 gives -1 and so an
    // empty text. A count of 0 uses the index as it is.
    const int k = count > 0 ? index + int(list.size()) - count : index;
    return k >= 0 && k < list.size() ? list.at(k) : QString();
}

} // namespace hvsPrintTools
