#pragma once
// The rendered document: pages of drawing steps in millimetres, pictures embedded. It is kept
// for years (letters), so its byte form is versioned; the reader refuses an unknown version and
// damaged data with a clear message. Replay draws it on any QPainter: preview, printer, PDF, image.
#include "platform/core/kv_error.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>
#include <vector>

class QPainter;
class QPrinter;
class QImage;

namespace kv::report {

class DocumentError : public kv::Exception {
public:
    using kv::Exception::Exception;
};

enum FontStyle : quint8 { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum PenStyle : quint8 { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

struct Step {
    enum Kind : quint8 { Font = 1, Pen = 2, Line = 3, Rect = 4, Fill = 5, Text = 6, Image = 7 };
    Kind kind = Line;
    quint8 style = 0;     // font style bits, pen style
    quint32 color = 0;    // 0x00BBGGRR as the layouts store colours
    double size = 0;      // font points, pen width mm
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // mm; text: (x1, y1) is the left end of its baseline
    QString text;         // text, font family
    int image = -1;       // index into Document::images
};

struct Page {
    double width = 210, height = 297; // mm, as printed (landscape: wider than high)
    bool landscape = false;
    std::vector<Step> steps;
};

struct EmbeddedImage {
    QByteArray format; // "PNG", "JPG", "GIF", "BMP"
    QByteArray data;   // the encoded picture
};

class Document {
public:
    static constexpr quint16 currentVersion = 1;

    std::vector<Page> pages;
    std::vector<EmbeddedImage> images;

    int pageCount() const { return int(pages.size()); }
    // Byte form (uncompressed); fromBytes raises DocumentError.
    QByteArray toBytes() const;
    static Document fromBytes(const QByteArray &bytes);
    bool operator==(const Document &o) const;
};

// The font of the layouts: "Arial", "Times New Roman" and "Courier New" are Liberation's
// metric-compatible families; hinting is off so that text measures alike on every output.
// Pixel sizes are in hundredths of a millimetre (the replay unit).
QFont makeFont(const QString &family, double points, quint8 style);

// Held while PDFs are written: the heap keeps the PDF writer's page buffers instead of giving
// them back after each document. A run of many small PDFs (letters) holds one over the whole run,
// or every document faults its buffers in afresh, which costs more than writing it.
class PdfHeap {
public:
    PdfHeap();
    ~PdfHeap();
    PdfHeap(const PdfHeap &) = delete;
    PdfHeap &operator=(const PdfHeap &) = delete;
};

// Draws one page; the painter's device gives the resolution.
void replayPage(const Document &doc, int page, QPainter &painter);
void writePdf(const Document &doc, const QString &fileName, const QString &title = {});
QByteArray pdfBytes(const Document &doc, const QString &title = {});
QImage pageImage(const Document &doc, int page, int dpi);
void printDocument(const Document &doc, QPrinter &printer, int fromPage = 1, int toPage = 0);

} // namespace kv::report
