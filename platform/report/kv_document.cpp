#include "platform/report/kv_document.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace kv::report {

namespace {

const char magic[4] = {'K', 'V', 'R', 'D'};

class Out {
public:
    QByteArray b;
    void u8(quint8 v) { b.append(char(v)); }
    template <typename T> void le(T v) { char x[sizeof(T)]; qToLittleEndian<T>(v, x); b.append(x, sizeof(T)); }
    void f64(double v) { quint64 u; std::memcpy(&u, &v, 8); le<quint64>(u); }
    void bytes(const QByteArray &v) { le<quint32>(quint32(v.size())); b.append(v); }
    void str(const QString &s) { bytes(s.toUtf8()); }
};

class In {
public:
    explicit In(const QByteArray &b) : b_(b) {}
    [[noreturn]] void damaged(const QString &why) const
    {
        throw DocumentError(QStringLiteral("Das Druckdokument ist beschädigt (%1 bei Byte %2)").arg(why).arg(p_));
    }
    void need(qint64 n) const { if (n < 0 || n > b_.size() - p_) damaged(QStringLiteral("unerwartetes Ende")); }
    quint8 u8() { need(1); return quint8(b_[p_++]); }
    template <typename T> T le() { need(sizeof(T)); T v = qFromLittleEndian<T>(b_.constData() + p_); p_ += sizeof(T); return v; }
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
            switch (s.kind) {
            case Step::Font: o.str(s.text); o.f64(s.size); o.u8(s.style); o.le<quint32>(s.color); break;
            case Step::Pen: o.f64(s.size); o.u8(s.style); o.le<quint32>(s.color); break;
            case Step::Text: o.f64(s.x1); o.f64(s.y1); o.str(s.text); break;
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

Document Document::fromBytes(const QByteArray &bytes)
{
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
    if (nImages > quint32(in.left() / 8)) in.damaged(QStringLiteral("Bildanzahl"));
    for (quint32 k = 0; k < nImages; ++k) {
        EmbeddedImage img;
        img.format = in.bytes();
        img.data = in.bytes();
        d.images.push_back(std::move(img));
    }
    const quint32 nPages = in.le<quint32>();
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
        if (nSteps > quint32(in.left() / 5)) in.damaged(QStringLiteral("Schrittzahl"));
        p.steps.reserve(nSteps);
        for (quint32 s = 0; s < nSteps; ++s) {
            Step st;
            const quint8 kind = in.u8();
            st.kind = Step::Kind(kind);
            switch (kind) {
            case Step::Font: st.text = in.str(); st.size = in.f64(); st.style = in.u8(); st.color = in.le<quint32>();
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
    if (in.left() != 0)
        in.damaged(QStringLiteral("Daten nach dem Ende"));
    return d;
}

bool Document::operator==(const Document &o) const
{
    return toBytes() == o.toBytes();
}

// ---- replay -------------------------------------------------------------------------------------

QFont makeFont(const QString &family, double points, quint8 style)
{
    static const QHash<QString, QString> metricTwins = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
    };
    QFont f(metricTwins.value(family.toLower(), family));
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

} // namespace

void replayPage(const Document &doc, int pageIndex, QPainter &painter)
{
    const Page &page = doc.pages.at(size_t(pageIndex));
    QPaintDevice *dev = painter.device();
    painter.save();
    const double dotsPerMm = dev->logicalDpiX() / 25.4;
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
    // a row of cells draws its box lines one after the other: on a PDF one stroke draws them
    // alike (a picture's smoothed corners would darken where separate lines overlap)
    const bool batchLines = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
    std::vector<QLineF> lines;
    auto flushLines = [&] {
        if (lines.empty())
            return;
        painter.drawLines(lines.data(), int(lines.size()));
        lines.clear();
    };
    for (const Step &s : page.steps) {
        if (s.kind != Step::Line)
            flushLines();
        switch (s.kind) {
        case Step::Font:
            font = makeFont(s.text, s.size, s.style);
            textColor = toQColor(s.color);
            painter.setFont(font);
            break;
        case Step::Pen:
            pen = QPen(toQColor(s.color));
            pen.setStyle(toQtPen(s.style));
            pen.setWidthF(s.size * u);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            break;
        case Step::Line:
            if (batchLines)
                lines.emplace_back(QPointF(s.x1 * u, s.y1 * u), QPointF(s.x2 * u, s.y2 * u));
            else
                painter.drawLine(QPointF(s.x1 * u, s.y1 * u), QPointF(s.x2 * u, s.y2 * u));
            break;
        case Step::Rect:
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(QPointF(s.x1 * u, s.y1 * u), QPointF(s.x2 * u, s.y2 * u)));
            break;
        case Step::Fill:
            painter.fillRect(QRectF(QPointF(s.x1 * u, s.y1 * u), QPointF(s.x2 * u, s.y2 * u)), toQColor(s.color));
            break;
        case Step::Text:
            // text takes the pen's colour only: a visible pen of that colour draws it as it is,
            // and each switch of the pen costs the PDF engine a new stroke state
            if (pen.style() == Qt::NoPen || pen.color() != textColor) {
                painter.setPen(textColor);
                painter.drawText(QPointF(s.x1 * u, s.y1 * u), s.text);
                painter.setPen(pen);
            } else {
                painter.drawText(QPointF(s.x1 * u, s.y1 * u), s.text);
            }
            break;
        case Step::Image: {
            auto it = decoded.find(s.image);
            if (it == decoded.end()) {
                const EmbeddedImage &img = doc.images.at(size_t(s.image));
                it = decoded.insert(s.image, QImage::fromData(img.data));
            }
            if (!it->isNull())
                painter.drawImage(QRectF(QPointF(s.x1 * u, s.y1 * u), QPointF(s.x2 * u, s.y2 * u)), *it);
            break;
        }
        }
    }
    flushLines();
    painter.restore();
}

namespace {

QPageLayout layoutOf(const Page &p)
{
    const double w = std::min(p.width, p.height);
    const double h = std::max(p.width, p.height);
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter), p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintAll(const Document &doc, QPagedPaintDevice &dev, int from, int to)
{
    QPainter painter;
    for (int k = from; k <= to; ++k) {
        dev.setPageLayout(layoutOf(doc.pages[size_t(k)]));
        if (k == from) {
            if (!painter.begin(&dev))
                throw DocumentError(QStringLiteral("Die Ausgabe kann nicht begonnen werden"));
        } else {
            dev.newPage();
        }
        replayPage(doc, k, painter);
    }
    if (painter.isActive())
        painter.end();
}

} // namespace

void writePdf(const Document &doc, const QString &fileName, const QString &title)
{
    if (doc.pages.empty())
        throw DocumentError(QStringLiteral("Das Druckdokument hat keine Seite"));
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
    QImage img(int(std::lround(w / 25.4 * dpi)), int(std::lround(h / 25.4 * dpi)), QImage::Format_RGB32);
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter painter(&img);
    replayPage(doc, page, painter);
    return img;
}

void printDocument(const Document &doc, QPrinter &printer, int fromPage, int toPage)
{
    if (doc.pages.empty())
        return;
    const int last = toPage <= 0 ? doc.pageCount() : std::min(toPage, doc.pageCount());
    const int first = std::max(1, fromPage);
    if (first > last)
        return;
    printer.setFullPage(true);
    paintAll(doc, printer, first - 1, last - 1);
}

} // namespace kv::report
