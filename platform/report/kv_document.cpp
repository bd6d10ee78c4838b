/*
 * Turns a document of pages and drawing steps into bytes and back, and replays the steps through
 * QPainter onto a PDF, an image or a printer. The output functions all end in replay, which walks
 * a page's steps in order; a font or pen step holds for the steps after it. On a PDF, lines, fills
 * and plain texts go through PdfBatch, which has to be flushed before something is drawn directly
 * over them and at the end of the page. paintAll keeps one painter and one cache of shaped texts
 * for all the pages it draws. Coordinates are millimetres in the document and hundredths of a
 * millimetre while painting.
 */
#include "platform/report/kv_document.h"

#include <QBuffer>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kv::report {

namespace {

// Four characters without a closing zero, so they are written and compared with an explicit length
// of 4.
const char magic[4] = {'K', 'V', 'R', 'D'};

// Numbers are written little-endian at a fixed width, so the bytes are the same on every host.
// Byte strings and texts carry a 32-bit length in front, counted in bytes, not characters: "ä" is
// stored as length 2 and two UTF-8 bytes.
class Out {
public:
    QByteArray b;
    void u8(quint8 v) { b.append(char(v)); }
    template <typename T> void le(T v) { char x[sizeof(T)]; qToLittleEndian<T>(v, x); b.append(x, sizeof(T)); }
    // Copies the bit pattern, so a double comes back exactly. Nothing is checked here; the range
    // test is in In::f64.
    void f64(double v) { quint64 u; std::memcpy(&u, &v, 8); le<quint64>(u); }
    void bytes(const QByteArray &v) { le<quint32>(quint32(v.size())); b.append(v); }
    void str(const QString &s) { bytes(s.toUtf8()); }
};

// The counterpart of Out. Each read passes need() before it touches the data, and a failed read
// leaves by exception, so callers need no error checks. It refers to the caller's bytes without
// copying them, so they must outlive the reader.
class In {
public:
    explicit In(const QByteArray &b) : b_(b) {}
    [[noreturn]] void damaged(const QString &why) const
    {
        throw DocumentError(QStringLiteral("Das Druckdokument ist beschädigt (%1 bei Byte %2)").arg(why).arg(p_));
    }
    // Compares with what is left instead of adding n to the position. As p_ never passes the size,
    // the subtraction cannot overflow, even for a length near 4 GiB read from the data.
    void need(qint64 n) const { if (n < 0 || n > b_.size() - p_) damaged(QStringLiteral("unerwartetes Ende")); }
    quint8 u8() { need(1); return quint8(b_[p_++]); }
    template <typename T> T le() { need(sizeof(T)); T v = qFromLittleEndian<T>(b_.constData() + p_); p_ += sizeof(T); return v; }
    // Refuses infinities, NaN and magnitudes above 1e6, so that coordinates and sizes stay finite
    // when replay scales them by 100 and rounds them.
    double f64()
    {
        quint64 u = le<quint64>();
        double v;
        std::memcpy(&v, &u, 8);
        if (!std::isfinite(v) || std::fabs(v) > 1e6) damaged(QStringLiteral("ungültige Zahl"));
        return v;
    }
    QByteArray bytes() { const quint32 n = le<quint32>(); need(n); QByteArray r = b_.mid(p_, n); p_ += n; return r; }
    QString str() { return QString::fromUtf8(bytes()); }
    qsizetype left() const { return b_.size() - p_; }
    qsizetype pos() const { return p_; }
private:
    const QByteArray &b_;
    qsizetype p_ = 0;
};

} // namespace

// Writes the magic, the version, the images and then the pages, each list led by its count. Images
// come first so that fromBytes knows their number when it meets a step that refers to one. Any
// change to the order or width of a field must be made in fromBytes too, together with a new
// version number.
QByteArray Document::toBytes() const
{
    Out o;
    o.b.append(magic, 4);
    o.le<quint16>(currentVersion);
    o.le<quint32>(quint32(images.size()));
    for (const EmbeddedImage &img : images) {
        o.bytes(img.format);
        o.bytes(img.data);
    }
    o.le<quint32>(quint32(pages.size()));
    for (const Page &p : pages) {
        o.f64(p.width);
        o.f64(p.height);
        o.u8(p.landscape);
        o.le<quint32>(quint32(p.steps.size()));
        for (const Step &s : p.steps) {
            o.u8(s.kind);
            // Only the fields that a kind uses are written; others set in the Step are lost on a
            // round trip and do not count in operator==.
            switch (s.kind) {
            case Step::Font: o.str(s.text); o.f64(s.size); o.u8(s.style); o.le<quint32>(s.color); break;
            case Step::Pen: o.f64(s.size); o.u8(s.style); o.le<quint32>(s.color); break;
            case Step::Text: o.f64(s.x1); o.f64(s.y1); o.str(s.text); break;
            // A fill is its colour followed by the same four coordinates as a line or frame, hence
            // the fall through; fromBytes mirrors it.
            case Step::Fill: o.le<quint32>(s.color); [[fallthrough]];
            case Step::Line: case Step::Rect:
                o.f64(s.x1); o.f64(s.y1); o.f64(s.x2); o.f64(s.y2);
                break;
            case Step::Image: o.le<quint32>(quint32(s.image)); o.f64(s.x1); o.f64(s.y1); o.f64(s.x2); o.f64(s.y2); break;
            }
        }
    }
    return o.b;
}

// Reads what toBytes wrote and throws DocumentError on the first thing that does not fit, so the
// caller gets a whole document or none. Counts are tested against the bytes left before a loop or
// a reserve relies on them.
Document Document::fromBytes(const QByteArray &bytes)
{
    // Six bytes are the magic and the version, the least needed to tell a foreign file from a
    // document of another version.
    if (bytes.size() < 6 || std::memcmp(bytes.constData(), magic, 4) != 0)
        throw DocumentError(QStringLiteral("Die Daten sind kein Druckdokument"));
    In in(bytes);
    in.need(4);
    for (int k = 0; k < 4; ++k) in.u8();
    const quint16 version = in.le<quint16>();
    if (version != currentVersion)
        throw DocumentError(QStringLiteral("Das Druckdokument hat die unbekannte Version %1 (lesbar: %2)")
                                .arg(version).arg(currentVersion));
    Document d;
    const quint32 nImages = in.le<quint32>();
    // An image takes at least its two 4-byte lengths, so 80 bytes left can hold 10 images at most.
    // A forged count fails here instead of after a long loop.
    if (nImages > quint32(in.left() / 8)) in.damaged(QStringLiteral("Bildanzahl"));
    for (quint32 k = 0; k < nImages; ++k) {
        EmbeddedImage img;
        img.format = in.bytes();
        img.data = in.bytes();
        d.images.push_back(std::move(img));
    }
    const quint32 nPages = in.le<quint32>();
    // The smallest page has two doubles, the orientation byte and the step count: 8 + 8 + 1 + 4 =
    // 21 bytes.
    if (nPages > quint32(in.left() / 21)) in.damaged(QStringLiteral("Seitenzahl"));
    for (quint32 k = 0; k < nPages; ++k) {
        Page p;
        p.width = in.f64();
        p.height = in.f64();
        if (p.width <= 0 || p.height <= 0) in.damaged(QStringLiteral("Seitengröße"));
        const quint8 land = in.u8();
        if (land > 1) in.damaged(QStringLiteral("Ausrichtung"));
        p.landscape = land;
        const quint32 nSteps = in.le<quint32>();
        // A loose bound, as the shortest step, a pen, takes 14 bytes. It is enough to keep the
        // reserve below in proportion to the size of the input.
        if (nSteps > quint32(in.left() / 5)) in.damaged(QStringLiteral("Schrittzahl"));
        p.steps.reserve(nSteps);
        for (quint32 s = 0; s < nSteps; ++s) {
            Step st;
            const quint8 kind = in.u8();
            // The cast comes before the check, but the switch tests the raw byte and its default
            // branch throws, so a step of unknown kind never reaches the page.
            st.kind = Step::Kind(kind);
            switch (kind) {
            case Step::Font: st.text = in.str(); st.size = in.f64(); st.style = in.u8(); st.color = in.le<quint32>();
                // The size must be positive for a usable font, and a style up to 15 leaves just
                // the four low bits.
                if (st.size <= 0 || st.size > 1000 || st.style > 15) in.damaged(QStringLiteral("Schrift"));
                break;
            case Step::Pen: st.size = in.f64(); st.style = in.u8(); st.color = in.le<quint32>();
                if (st.size < 0 || st.size > 100 || st.style > psClear) in.damaged(QStringLiteral("Stift"));
                break;
            case Step::Text: st.x1 = in.f64(); st.y1 = in.f64(); st.text = in.str(); break;
            case Step::Fill: st.color = in.le<quint32>(); [[fallthrough]];
            case Step::Line: case Step::Rect:
                st.x1 = in.f64(); st.y1 = in.f64(); st.x2 = in.f64(); st.y2 = in.f64();
                break;
            case Step::Image:
                st.image = int(in.le<quint32>());
                // A stored number above the int range turns negative in the cast, so the test for
                // below zero is needed as well as the upper bound. In a document without images
                // each reference fails.
                if (st.image < 0 || st.image >= int(d.images.size())) in.damaged(QStringLiteral("Bildverweis"));
                st.x1 = in.f64(); st.y1 = in.f64(); st.x2 = in.f64(); st.y2 = in.f64();
                break;
            default:
                in.damaged(QStringLiteral("unbekannter Schritt %1").arg(kind));
            }
            p.steps.push_back(std::move(st));
        }
        d.pages.push_back(std::move(p));
    }
    // Left-over bytes mean that the counts and the content disagree, so the document is refused
    // rather than cut short.
    if (in.left() != 0)
        in.damaged(QStringLiteral("Daten nach dem Ende"));
    return d;
}

// Equal means equal when stored. Doubles are compared by their bits, so 0.0 and -0.0 make two
// documents differ.
bool Document::operator==(const Document &o) const
{
    return toBytes() == o.toBytes();
}

// ---- replay -------------------------------------------------------------------------------------

QFont makeFont(const QString &family, double points, quint8 style)
{
    // The Liberation fonts have the same character widths as the families they stand in for, so
    // texts keep their length where the originals are not installed. Keys must be lower case
    // because the lookup lowers the name; a family not listed is passed on unchanged.
    static const QHash<QString, QString> metricTwins = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
    };
    QFont f(metricTwins.value(family.toLower(), family));
    // The painter's unit is a hundredth of a millimetre, so the size is given in these units as
    // pixels: 10 points are 10 * 2540 / 72 = 352.8, rounded to 353, or 3.53 mm. At least 1, since
    // Qt takes no pixel size of zero.
    f.setPixelSize(std::max(1, int(std::lround(points * 2540.0 / 72.0))));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferQuality));
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    f.setStrikeOut(style & fsStrikeOut);
    return f;
}

namespace {

// Red is in the lowest byte: 0x0000ff is pure red and 0xff0000 pure blue. The top byte is ignored.
QColor toQColor(quint32 c) { return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)); }

Qt::PenStyle toQtPen(quint8 s)
{
    switch (s) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// painter units are hundredths of a millimetre
constexpr double u = 100.0;

// A text shaped once: its glyphs relative to the left end of the baseline. Lists repeat the same
// numbers, names and titles on every page, and shaping is the dearest part of drawing text.
struct ShapedText {
    // One stretch of text in one font; a text gets several when a character has to come from
    // another font. glyphs and positions belong together index by index.
    struct Run {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    std::vector<Run> runs;
    double width = 0, ascent = 0, descent = 0;
};

// The shaped texts are valid for this font alone, so they are kept beside it and looked up by
// their characters only.
struct ShapedFont {
    QFont font;
    QHash<QString, ShapedText> texts;
};

// Lines, fills and texts of a PDF page, held back to be drawn together: one stroke per pen, one
// fill per colour and one text object per font and colour instead of one per cell, each of which
// the PDF writer would otherwise give a graphics state, a font selection and compressed bytes.
// They are drawn as lines held before the first fill, fills, later lines, texts; a part that
// would come out of its place against another part it touches ends the batch first, so the page
// looks the same (only lines and texts of one colour change places where they cross).
class PdfBatch {
    struct PenLines {
        QPen pen;
        std::vector<QLineF> lines;
    };
    struct FontRun {
        QRawFont font;
        QColor color;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

public:
    explicit PdfBatch(QPainter &painter) : painter_(painter) {}

    void line(const QPen &pen, const QLineF &l)
    {
        // a pen of another colour crossing held-back lines must keep its place above them
        if (hasLines_ && lineColor_ != pen.color())
            flush();
        hasLines_ = true;
        lineColor_ = pen.color();
        // Before the first fill a line belongs under the fills, afterwards over them. This keeps
        // its place against the fills without ending the batch.
        std::vector<PenLines> &layer = fills_.empty() ? under_ : over_;
        auto it = std::find_if(layer.begin(), layer.end(), [&](const PenLines &p) { return p.pen == pen; });
        if (it == layer.end()) {
            layer.push_back(PenLines{pen, {}});
            it = std::prev(layer.end());
        }
        it->lines.push_back(l);
        // Half the pen's width plus one unit on each side: a pen of 10 units gives 6. Without the
        // widening a level or upright line would have an empty box, which QRectF::intersects never
        // reports as touching anything.
        const double h = pen.widthF() / 2 + 1;
        hold(QRectF(l.p1(), l.p2()).normalized().adjusted(-h, -h, h, h), !fills_.empty());
    }

    void fill(const QRectF &r, const QColor &color)
    {
        const QRectF n = r.normalized();
        // The batch has a single fill colour, so another colour ends it without looking for
        // overlaps. With the same colour, only lines and texts that would wrongly come out above
        // the new fill matter; lines in under_ are drawn before it anyway.
        if (!fills_.empty() && fillColor_ != color)
            flush();
        else
            for (const QRectF &b : above_)
                if (b.intersects(n)) {
                    // The flush empties above_, the very list being walked, so the loop must end
                    // at once.
                    flush();
                    break;
                }
        fillColor_ = color;
        fills_.push_back(r);
        hold(n, false);
    }

    // Adds the glyphs to the run of the same font and colour, shifted by the origin, so that flush
    // can draw texts from all over the page in one call at (0, 0).
    void text(const ShapedText &t, const QPointF &origin, const QColor &color)
    {
        for (const ShapedText::Run &r : t.runs) {
            auto it = std::find_if(texts_.begin(), texts_.end(),
                                   [&](const FontRun &f) { return f.color == color && f.font == r.font; });
            if (it == texts_.end()) {
                texts_.push_back(FontRun{r.font, color, {}, {}});
                it = std::prev(texts_.end());
            }
            it->glyphs.append(r.glyphs);
            for (const QPointF &p : r.positions)
                it->positions.append(p + origin);
        }
        // The origin lies on the baseline. With y = 1000, ascent 320 and descent 75 the box runs
        // from 679 to 1076, one unit of margin included.
        hold(QRectF(origin.x() - 1, origin.y() - t.ascent - 1, t.width + 2, t.ascent + t.descent + 2), true);
    }

    // Before a frame or picture, drawn at once: held-back parts it covers are drawn first.
    void beforeArea(const QRectF &r)
    {
        const QRectF n = r.normalized();
        for (const QRectF &b : all_)
            if (b.intersects(n)) {
                flush();
                return;
            }
    }

    // Draws the layers in their fixed order and empties the batch. The painter's pen is put back
    // afterwards, while its brush is left at none. With nothing held it does not touch the
    // painter.
    void flush()
    {
        if (all_.empty())
            return;
        const QPen pen = painter_.pen();
        drawLines(under_);
        if (!fills_.empty()) {
            painter_.setPen(Qt::NoPen);
            painter_.setBrush(fillColor_);
            // one path each: viewers fit a lone rectangle to their pixels, a path of several not
            for (const QRectF &r : fills_)
                painter_.drawRects(&r, 1);
            painter_.setBrush(Qt::NoBrush);
        }
        drawLines(over_);
        for (const FontRun &f : texts_) {
            painter_.setPen(f.color);
            QGlyphRun run;
            run.setRawFont(f.font);
            run.setGlyphIndexes(f.glyphs);
            run.setPositions(f.positions);
            painter_.drawGlyphRun(QPointF(0, 0), run);
        }
        painter_.setPen(pen);
        under_.clear();
        fills_.clear();
        over_.clear();
        texts_.clear();
        above_.clear();
        all_.clear();
        hasLines_ = false;
    }

private:
    // Box lines of neighbouring cells and rows continue each other: of a solid pen with flat ends,
    // pieces on one line that touch or overlap cover just what one line over their union covers.
    static void joinLines(std::vector<QLineF> &lines)
    {
        // Applied only along the line; the position across it must match exactly. Pieces from 0 to
        // 500 and from 500.0004 to 1200 at y = 300 become one from 0 to 1200.
        constexpr double touch = 1e-3; // hundredths of a millimetre: sums of cell widths differ in the last digits
        struct Piece {
            bool vertical;
            double at, from, to;
        };
        std::vector<Piece> pieces;
        std::vector<QLineF> other;
        for (const QLineF &l : lines) {
            if (l.y1() == l.y2() && l.x1() != l.x2())
                pieces.push_back({false, l.y1(), std::min(l.x1(), l.x2()), std::max(l.x1(), l.x2())});
            else if (l.x1() == l.x2() && l.y1() != l.y2())
                pieces.push_back({true, l.x1(), std::min(l.y1(), l.y2()), std::max(l.y1(), l.y2())});
            else
                other.push_back(l);
        }
        if (pieces.size() < 2)
            return;
        // Sorting by direction, position and start puts pieces that can join next to each other,
        // so a single pass comparing with the current piece is enough.
        std::sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) {
            return a.vertical != b.vertical ? a.vertical < b.vertical : a.at != b.at ? a.at < b.at : a.from < b.from;
        });
        // From here on the list holds the slanted lines and single points, unchanged, and the
        // joined pieces are added behind them. The order may change because the whole list has one
        // pen.
        lines = std::move(other);
        auto add = [&](const Piece &p) {
            lines.push_back(p.vertical ? QLineF(p.at, p.from, p.at, p.to) : QLineF(p.from, p.at, p.to, p.at));
        };
        Piece cur = pieces.front();
        for (size_t k = 1; k < pieces.size(); ++k) {
            const Piece &p = pieces[k];
            if (p.vertical == cur.vertical && p.at == cur.at && p.from <= cur.to + touch) {
                // The maximum matters when a piece lies inside the current one: 0 to 900 followed
                // by 100 to 300 must still end at 900.
                cur.to = std::max(cur.to, p.to);
                continue;
            }
            add(cur);
            cur = p;
        }
        add(cur);
    }

    void drawLines(std::vector<PenLines> &layer)
    {
        for (PenLines &p : layer) {
            // Dashed pens are left out, since joining pieces would change where their patterns
            // start.
            if (p.pen.style() == Qt::SolidLine)
                joinLines(p.lines);
            painter_.setPen(p.pen);
            painter_.drawLines(p.lines.data(), int(p.lines.size()));
        }
    }

    // `above`: drawn after the held fills, so a later fill must not cover it
    void hold(const QRectF &box, bool above)
    {
        all_.push_back(box);
        if (above)
            above_.push_back(box);
        // the overlap tests run over every held-back part
        if (all_.size() >= 400)
            flush();
    }

    QPainter &painter_;
    std::vector<PenLines> under_, over_;
    bool hasLines_ = false;
    QColor lineColor_;
    std::vector<QRectF> fills_;
    QColor fillColor_;
    std::vector<FontRun> texts_;
    // all_ has the box of each held part, above_ only those drawn after the fills. flush has to
    // clear both together with the layers.
    std::vector<QRectF> above_, all_;
};

// What the pages of one document share while they are drawn.
struct ReplayCache {
    QHash<QString, ShapedFont> fonts;
};

// Finds or makes the font for a family, size and style. The reference is good until the next call,
// because inserting another font can move the entries of the hash.
ShapedFont &shapedFont(ReplayCache &cache, const Step &s)
{
    QString key = s.text;
    key += QChar(u'|');
    key += QString::number(s.size);
    key += QChar(u'|');
    key += QString::number(s.style);
    auto it = cache.fonts.find(key);
    if (it == cache.fonts.end())
        it = cache.fonts.insert(key, ShapedFont{makeFont(s.text, s.size, s.style), {}});
    return *it;
}

// Shapes a text on one unwrapped line or returns the earlier result. The reference is meant for
// immediate use: a later call may clear or rearrange the hash. PdfBatch::text copies what it
// needs.
const ShapedText &shaped(ShapedFont &f, const QString &text)
{
    auto it = f.texts.find(text);
    if (it != f.texts.end())
        return *it;
    // long documents would keep every text they ever printed
    if (f.texts.size() > 20000)
        f.texts.clear();
    QTextLayout layout(text, f.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    ShapedText t;
    if (line.isValid()) {
        line.setPosition(QPointF(0, 0));
        t.width = line.naturalTextWidth();
        t.ascent = line.ascent();
        t.descent = line.descent();
        for (const QGlyphRun &g : layout.glyphRuns()) {
            ShapedText::Run r{g.rawFont(), g.glyphIndexes(), g.positions()};
            for (QPointF &p : r.positions)
                p.ry() -= t.ascent;
            t.runs.push_back(std::move(r));
        }
    }
    return *f.texts.insert(text, std::move(t));
}

// Texts drawn as they are shaped on one line: control characters are left to drawText's own ways.
bool plainLine(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

// Draws one page on a painter that is already active. Pen, font and text colour start from fixed
// defaults, so nothing carries over from the page before; only the cache does.
void replay(const Document &doc, int pageIndex, QPainter &painter, ReplayCache *cache)
{
    const Page &page = doc.pages.at(size_t(pageIndex));
    QPaintDevice *dev = painter.device();
    painter.save();
    const double dotsPerMm = dev->logicalDpiX() / 25.4;
    // After this, 100 units are one millimetre on any device. At 1200 dpi, 1200 / 25.4 = 47.24
    // dots per millimetre give a factor of 0.4724.
    painter.scale(dotsPerMm / u, dev->logicalDpiY() / 25.4 / u);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPen pen(Qt::black);
    pen.setWidthF(0.1 * u);
    painter.setPen(pen);
    QColor textColor(Qt::black);
    QFont font = makeFont(QStringLiteral("Arial"), 10, 0);
    painter.setFont(font);
    QHash<int, QImage> decoded;
    // on a PDF lines and texts are gathered (PdfBatch); shaped texts need the plain style, since
    // underlines and strike-outs are drawn along each text
    const bool pdf = cache && painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
    PdfBatch batch(painter);
    // Set only on a PDF and only for a font without underline or strike-out, so a non-null pointer
    // also means that texts may go to the batch. Each font step replaces or clears it, which keeps
    // it from outliving the hash entry it points to.
    ShapedFont *shapedFontNow = nullptr;
    for (const Step &s : page.steps) {
        switch (s.kind) {
        case Step::Font:
            textColor = toQColor(s.color);
            if (pdf && !(s.style & (fsUnderline | fsStrikeOut))) {
                shapedFontNow = &shapedFont(*cache, s);
                font = shapedFontNow->font;
            } else {
                shapedFontNow = nullptr;
                font = makeFont(s.text, s.size, s.style);
            }
            painter.setFont(font);
            break;
        case Step::Pen:
            pen = QPen(toQColor(s.color));
            pen.setStyle(toQtPen(s.style));
            pen.setWidthF(s.size * u);
            pen.setCapStyle(Qt::FlatCap);
            // On a PDF the pen is only remembered: lines hand it to the batch, and a frame sets it
            // just before it is drawn.
            if (!pdf)
                painter.setPen(pen);
            break;
        case Step::Line:
            if (pdf) {
                if (pen.style() != Qt::NoPen)
                    batch.line(pen, QLineF(QPointF(s.x1 * u, s.y1 * u), QPointF(s.x2 * u, s.y2 * u)));
            } else {
                painter.drawLine(QPointF(s.x1 * u, s.y1 * u), QPointF(s.x2 * u, s.y2 * u));
            }
            break;
        case Step::Rect: {
            const QRectF r(QPointF(s.x1 * u, s.y1 * u), QPointF(s.x2 * u, s.y2 * u));
            if (pdf) {
                // The frame is drawn at once, so held parts under it must be drawn first. The area
                // is widened by the pen's width because the stroke reaches beyond the rectangle.
                batch.beforeArea(r.adjusted(-pen.widthF(), -pen.widthF(), pen.widthF(), pen.widthF()));
                painter.setPen(pen);
            }
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        }
        case Step::Fill: {
            const QRectF r(QPointF(s.x1 * u, s.y1 * u), QPointF(s.x2 * u, s.y2 * u));
            if (pdf)
                batch.fill(r, toQColor(s.color));
            else
                painter.fillRect(r, toQColor(s.color));
            break;
        }
        case Step::Text:
            if (shapedFontNow && plainLine(s.text)) {
                batch.text(shaped(*shapedFontNow, s.text), QPointF(s.x1 * u, s.y1 * u), textColor);
                break;
            }
            // Underlined texts and those with control characters are drawn directly, so all that
            // is held goes out first to stay beneath them.
            if (pdf)
                batch.flush();
            // text takes the pen's colour only: a visible pen of that colour draws it as it is,
            // and each switch of the pen costs the PDF engine a new stroke state
            if (pdf || pen.style() == Qt::NoPen || pen.color() != textColor) {
                painter.setPen(textColor);
                painter.drawText(QPointF(s.x1 * u, s.y1 * u), s.text);
                painter.setPen(pen);
            } else {
                painter.drawText(QPointF(s.x1 * u, s.y1 * u), s.text);
            }
            break;
        case Step::Image: {
            // Each picture is decoded once per page, however often the page shows it. The format
            // is found from the data itself; a picture that cannot be decoded is left out without
            // an error.
            auto it = decoded.find(s.image);
            if (it == decoded.end()) {
                const EmbeddedImage &img = doc.images.at(size_t(s.image));
                it = decoded.insert(s.image, QImage::fromData(img.data));
            }
            if (!it->isNull()) {
                const QRectF r(QPointF(s.x1 * u, s.y1 * u), QPointF(s.x2 * u, s.y2 * u));
                if (pdf)
                    batch.beforeArea(r);
                painter.drawImage(r, *it);
            }
            break;
        }
        }
    }
    // Must come before restore(), because the held parts are in hundredths of a millimetre and
    // need the scale set above.
    batch.flush();
    painter.restore();
}

} // namespace

void replayPage(const Document &doc, int pageIndex, QPainter &painter)
{
    ReplayCache cache;
    replay(doc, pageIndex, painter, &cache);
}

// Qt's PDF writer passes every page through two fresh buffers of ten megabytes. With the C
// library's defaults each page takes them from the system and gives them back, and on a machine
// with several threads giving back costs more than compressing the page: while a PDF is written
// the heap keeps them. The last of several holders at once gives the defaults back.
namespace {
// One counter for the whole process, as the mallopt settings it guards apply to the whole process
// too.
std::atomic<int> &pdfHeapHolders()
{
    static std::atomic<int> n{0};
    return n;
}
} // namespace

PdfHeap::PdfHeap()
{
#if defined(__GLIBC__)
    // fetch_add returns the count before the addition, so only the first holder changes the
    // settings. A threshold of 32 MB lets the ten-megabyte buffers come from the heap instead of
    // from mmap, and the trim limit of 64 MB keeps them there once freed.
    if (pdfHeapHolders().fetch_add(1) == 0) {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    }
#endif
}

PdfHeap::~PdfHeap()
{
#if defined(__GLIBC__)
    if (pdfHeapHolders().fetch_sub(1) == 1) {
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    }
#endif
}

namespace {

// QPageSize is given upright, short side first, and the orientation turns it: a page of 297 x 210
// mm marked landscape becomes the size 210 x 297 in landscape. The flag alone decides the
// direction, whichever of width and height is larger.
QPageLayout layoutOf(const Page &p)
{
    const double w = std::min(p.width, p.height);
    const double h = std::max(p.width, p.height);
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter), p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Draws the pages from to to, both counted from 0 and included. The layout has to be set before
// begin() for the first page and before newPage() for the others, since a page takes its size when
// it is started.
void paintAll(const Document &doc, QPagedPaintDevice &dev, int from, int to)
{
    ReplayCache cache;
    QPainter painter;
    for (int k = from; k <= to; ++k) {
        dev.setPageLayout(layoutOf(doc.pages[size_t(k)]));
        if (k == from) {
            if (!painter.begin(&dev))
                throw DocumentError(QStringLiteral("Die Ausgabe kann nicht begonnen werden"));
        } else {
            dev.newPage();
        }
        replay(doc, k, painter, &cache);
    }
    if (painter.isActive())
        painter.end();
}

} // namespace

void writePdf(const Document &doc, const QString &fileName, const QString &title)
{
    // Checked before the writer exists, so an empty document does not touch the file.
    if (doc.pages.empty())
        throw DocumentError(QStringLiteral("Das Druckdokument hat keine Seite"));
    // Declared before the writer and therefore released after it, so the settings hold until the
    // writer is gone.
    PdfHeap heap;
    QPdfWriter pdf(fileName);
    pdf.setResolution(1200);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("Korvanel"));
    paintAll(doc, pdf, 0, doc.pageCount() - 1);
}

QByteArray pdfBytes(const Document &doc, const QString &title)
{
    if (doc.pages.empty())
        throw DocumentError(QStringLiteral("Das Druckdokument hat keine Seite"));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    {
        PdfHeap heap;
        QPdfWriter pdf(&buf);
        pdf.setResolution(1200);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Korvanel"));
        paintAll(doc, pdf, 0, doc.pageCount() - 1);
    }
    return buf.data();
}

QImage pageImage(const Document &doc, int page, int dpi)
{
    const Page &p = doc.pages.at(size_t(page));
    const double w = p.width;
    const double h = p.height;
    // An A4 page of 210 x 297 mm at 96 dpi gives 794 x 1123 pixels.
    QImage img(int(std::lround(w / 25.4 * dpi)), int(std::lround(h / 25.4 * dpi)), QImage::Format_RGB32);
    // The image must carry its resolution before painting starts, because replay takes its scale
    // from the device: 96 dpi are 3780 dots per metre.
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter painter(&img);
    replayPage(doc, page, painter);
    return img;
}

// Pages are counted from 1, and a toPage of 0 or less means the last one. With 5 pages, 2 to 0
// prints pages 2 to 5, passed on as 1 to 4. An empty document or range prints nothing and raises
// no error, unlike the PDF functions.
void printDocument(const Document &doc, QPrinter &printer, int fromPage, int toPage)
{
    if (doc.pages.empty())
        return;
    const int last = toPage <= 0 ? doc.pageCount() : std::min(toPage, doc.pageCount());
    const int first = std::max(1, fromPage);
    if (first > last)
        return;
    // Puts the origin at the corner of the paper rather than of the printable area, as the steps'
    // coordinates are applied without any margin.
    printer.setFullPage(true);
    paintAll(doc, printer, first - 1, last - 1);
}

} // namespace kv::report
