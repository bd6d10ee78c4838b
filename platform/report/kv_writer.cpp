/*
 * Records a print job as pages of drawing steps: callers position and measure in centimetres, the
 * steps store millimetres. execute resets the state of the run, opens the first page, runs onPrint
 * and closes the last page; newPage closes one page and opens the next in between. Drawing calls
 * append to the last page, and texts and lines put a font or pen step ahead only when it differs
 * from what that page last set. Marked texts and step ranges are remembered by page and step
 * index, so finishDeferred has to run before takeDocument moves the document out.
 */
#include "platform/report/kv_writer.h"

#include <QFontMetricsF>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>

namespace kv::report {

// Positive values count tenths of a millimetre, so 3 gives 0.3 mm, the same as -1; everything from
// -2 down gives 0.6 mm.
double boxLineWidthMm(int value)
{
    if (value == 0) return 0;
    if (value == -1) return 0.3;
    if (value <= -2) return 0.6;
    return 0.1 * value;
}

Writer::Writer() = default;
Writer::~Writer() = default;

// The metrics of one font and the widths of the texts measured in it: grids measure the same
// numbers and titles over and over, and each measure shapes the text anew.
struct Writer::Metrics {
    explicit Metrics(const QFont &f) : fm(f) {}
    QFontMetricsF fm;
    QHash<QString, double> widths;
};

Writer::Metrics &Writer::metrics() const
{
    // asked for at every cell: the last font's metrics are kept without building the key
    const quint8 style = font.style & (fsBold | fsItalic);
    if (metrics_ && font.size == metricsSize_ && style == metricsStyle_ && font.name == metricsName_)
        return *metrics_;
    // Colour is not part of the key, so texts that differ only in colour share one set of widths.
    QString key = font.name;
    key += QChar(u'|');
    key += QString::number(font.size);
    key += QChar(u'|');
    key += QString::number(style);
    // The map holds shared pointers, so a Metrics object keeps its address when the map grows;
    // metrics_ and the entries of deferredTexts_ point straight at it.
    auto &slot = metricsCache_[key];
    if (!slot)
        slot = std::make_shared<Metrics>(makeFont(font.name, font.size, style));
    metricsName_ = font.name;
    metricsSize_ = font.size;
    metricsStyle_ = style;
    metrics_ = slot.get();
    return *metrics_;
}

// metrics are in hundredths of a millimetre
double Writer::lineHeight() const { return metrics().fm.lineSpacing() / 1000.0; }
double Writer::ascent() const { return metrics().fm.ascent() / 1000.0; }
double Writer::descent() const { return metrics().fm.descent() / 1000.0; }
double Writer::textWidth(const QString &text) const
{
    // centred and right-aligned texts are measured by the writer itself, which completion keeps right
    if (alignShare_ == 0 && !deferredMark.isEmpty() && text.contains(deferredMark))
        deferredMeasured_ = true;
    Metrics &m = metrics();
    if (auto it = m.widths.constFind(text); it != m.widths.cend())
        return *it;
    // long letters would fill it with texts measured once
    if (m.widths.size() > 20000)
        m.widths.clear();
    // Dividing by 1000 turns the advance into centimetres: 2500 becomes 2.5.
    const double w = m.fm.horizontalAdvance(text) / 1000.0;
    m.widths.insert(text, w);
    return w;
}

int Writer::linesLeft() const
{
    const double lh = lineHeight();
    // yPos is the bottom of the current line, so this counts the lines after it: with 2 cm left
    // and a height of 0.5 cm, 4. The small addend keeps a quotient like 3.9999999999 from losing a
    // line. The result is negative once yPos has passed the section's bottom.
    return lh <= 0 ? 0 : int(std::floor((sectionBottom - yPos) / lh + 1e-9));
}

// Steps by the height of the font set at this moment and does not look at sectionBottom; breaking
// the page is up to the caller.
void Writer::newLine()
{
    yPos += lineHeight();
    xPos = marginLeft;
    tabIndex_ = 0;
}

void Writer::popFont()
{
    if (fontStack_.empty())
        throw WriterError(QStringLiteral("Keine gesicherte Schrift"));
    font = fontStack_.back();
    fontStack_.pop_back();
}

void Writer::restoreTabs()
{
    if (tabStack_.empty())
        throw WriterError(QStringLiteral("Keine gesicherten Tabulatoren"));
    tabs_ = std::move(tabStack_.back());
    tabStack_.pop_back();
    tabIndex_ = 0;
}

void Writer::setTab(double left, TabJustify justify, double width, double margin, quint8 lines, int shade)
{
    // A previous stop at 2 cm with width 3 cm puts this one at 5 cm. Without a previous stop a
    // negative left is stored as given.
    if (!tabs_.empty() && left < 0) // directly after the previous stop
        left = tabs_.back().left + tabs_.back().width;
    tabs_.push_back(TabStop{left, width, justify, margin, lines, shade});
}

Page &Writer::page()
{
    if (doc_.pages.empty())
        throw WriterError(QStringLiteral("Keine Seite begonnen"));
    return doc_.pages.back();
}

// startPage clears pageFontSet_, so each page that prints text carries its own font step and does
// not depend on the page before.
void Writer::emitFont()
{
    if (pageFontSet_ && pageFont_ == font)
        return;
    Step s;
    s.kind = Step::Font;
    s.text = font.name;
    s.size = font.size;
    s.style = font.style;
    s.color = font.color;
    page().steps.push_back(std::move(s));
    pageFont_ = font;
    pageFontSet_ = true;
}

void Writer::emitPen(double widthMm, quint32 color, quint8 style)
{
    // The comparison uses the values passed in, not the pen member: printTab passes its own for
    // box lines, and the next line or rectangle call then records the caller's pen again.
    const WriterPen p{color, style, widthMm};
    if (pagePenSet_ && pagePen_ == p)
        return;
    Step s;
    s.kind = Step::Pen;
    s.size = widthMm;
    s.color = color;
    s.style = style;
    page().steps.push_back(s);
    pagePen_ = p;
    pagePenSet_ = true;
}

void Writer::lineTo(double x, double y)
{
    line(penX_, penY_, x, y);
    penX_ = x;
    penY_ = y;
}

void Writer::line(double x1, double y1, double x2, double y2)
{
    emitPen(pen.width, pen.color, pen.style);
    Step s;
    s.kind = Step::Line;
    s.x1 = x1 * 10; s.y1 = y1 * 10; s.x2 = x2 * 10; s.y2 = y2 * 10;
    page().steps.push_back(s);
}

void Writer::rectangle(double x1, double y1, double x2, double y2)
{
    emitPen(pen.width, pen.color, pen.style);
    Step s;
    s.kind = Step::Rect;
    s.x1 = x1 * 10; s.y1 = y1 * 10; s.x2 = x2 * 10; s.y2 = y2 * 10;
    page().steps.push_back(s);
}

void Writer::fillRect(double x1, double y1, double x2, double y2, quint32 color)
{
    Step s;
    s.kind = Step::Fill;
    s.color = color;
    s.x1 = x1 * 10; s.y1 = y1 * 10; s.x2 = x2 * 10; s.y2 = y2 * 10;
    page().steps.push_back(s);
}

void Writer::text(double xCm, const QString &str)
{
    if (str.isEmpty())
        return;
    // Has to come before the step index is taken below, because it may append a step itself.
    emitFont();
    Step s;
    s.kind = Step::Text;
    s.x1 = xCm * 10;
    // The y of a text step is the baseline, which lies one descent above the bottom of the line.
    s.y1 = (yPos - descent()) * 10;
    s.text = str;
    // size() is the index the text step gets when it is pushed next; nothing may be appended
    // between the two.
    if (!deferredMark.isEmpty() && str.contains(deferredMark))
        deferredTexts_.push_back({page_, page().steps.size(), alignShare_, &metrics()});
    page().steps.push_back(std::move(s));
}

void Writer::printLeft(const QString &t, double x) { text(x, t); }

void Writer::printCenter(const QString &t, double x)
{
    // While the share is not 0, textWidth does not count the measuring as layout, and text stores
    // the share so that finishDeferred can keep the centre in place.
    QScopedValueRollback<double> share(alignShare_, 0.5);
    text(x - textWidth(t) / 2, t);
}

void Writer::printRight(const QString &t, double x)
{
    QScopedValueRollback<double> share(alignShare_, 1);
    text(x - textWidth(t), t);
}

void Writer::beginBeforeLastPage()
{
    rangePage_ = page_;
    rangeFirst_ = page().steps.size();
}

void Writer::endBeforeLastPage()
{
    // A range must begin and end on the same page: if a page change came in between, the indexes
    // belong to different step lists and nothing is kept. The end index is exclusive.
    if (rangePage_ == page_ && page().steps.size() > rangeFirst_)
        beforeLastPage_.push_back({page_, rangeFirst_, page().steps.size()});
}

// Completes the texts first and removes steps afterwards, since erasing would shift the step
// indexes stored for the texts.
void Writer::finishDeferred(const QString &value, int lastPage)
{
    for (const DeferredText &d : deferredTexts_) {
        Step &s = doc_.pages[size_t(d.page - 1)].steps[d.step];
        const QString done = QString(s.text).replace(deferredMark, value);
        // Moves the text by its share of the change in width, in millimetres: a centred text
        // shrinking from 20 to 16 mm goes 2 mm to the right, a right-aligned one 4 mm. The font
        // metrics are asked directly because textWidth would set deferredMeasured_ here.
        if (d.anchor != 0)
            s.x1 += (d.metrics->fm.horizontalAdvance(s.text) - d.metrics->fm.horizontalAdvance(done)) / 100.0 * d.anchor;
        s.text = done;
    }
    deferredTexts_.clear();
    // only the drawing goes: fonts and pens set in a range stay what later steps build on
    for (auto r = beforeLastPage_.rbegin(); r != beforeLastPage_.rend(); ++r) {
        if (r->page < lastPage)
            continue;
        // Going through the ranges from the back keeps the indexes of earlier ranges on the same
        // page valid while steps are erased.
        std::vector<Step> &steps = doc_.pages[size_t(r->page - 1)].steps;
        const auto first = steps.begin() + qsizetype(r->first), last = steps.begin() + qsizetype(r->last);
        steps.erase(std::remove_if(first, last, [](const Step &s) { return s.kind != Step::Font && s.kind != Step::Pen; }), last);
    }
    beforeLastPage_.clear();
}

void Writer::printBlock(const QString &t, double x1, double x2)
{
    const QStringList words = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2) {
        text(x1, t.trimmed());
        return;
    }
    double total = 0;
    std::vector<double> widths;
    for (const QString &w : words) {
        // Runs with a share of 0, so a marked text of several words sets deferredMeasured_; a
        // single word was printed above without measuring.
        widths.push_back(textWidth(w));
        total += widths.back();
    }
    // Three words totalling 7 cm in a space of 10 cm get gaps of 1.5 cm.
    const double gap = (x2 - x1 - total) / (words.size() - 1);
    // Words that fill or exceed the space are printed as one left-aligned text, which may run past
    // x2.
    if (gap <= 0) {
        text(x1, t);
        return;
    }
    double x = x1;
    for (qsizetype k = 0; k < words.size(); ++k) {
        text(x, words[k]);
        x += widths[size_t(k)] + gap;
    }
}

void Writer::printImage(double x1, double y1, double x2, double y2, const QByteArray &encoded, const QByteArray &format)
{
    if (encoded.isEmpty())
        return;
    // Images are found again by their encoded bytes, so a logo repeated on each page is stored
    // once and its steps share the index.
    auto it = imageIndex_.find(encoded);
    if (it == imageIndex_.end()) {
        doc_.images.push_back(EmbeddedImage{format, encoded});
        it = imageIndex_.insert(encoded, int(doc_.images.size()) - 1);
    }
    Step s;
    s.kind = Step::Image;
    s.image = *it;
    s.x1 = x1 * 10; s.y1 = y1 * 10; s.x2 = x2 * 10; s.y2 = y2 * 10;
    page().steps.push_back(s);
}

void Writer::printTab(const QString &t, int left, int right, int top, int bottom, int shade)
{
    // Cells beyond the last stop print nothing until newLine, gotoLineTop or another reset starts
    // the stops over.
    if (tabIndex_ >= tabs_.size())
        return;
    const TabStop &tab = tabs_[tabIndex_++];
    const double x1 = tab.left, x2 = tab.left + tab.width;
    const double y1 = lineTop(), y2 = yPos;
    const int sh = shade == keep ? tab.shade : shade;
    if (sh > 0) {
        // A shade of 20 percent gives 255 * 80 / 100 = 204 in all three colour channels. The fill
        // is recorded before lines and text so that it lies beneath them.
        const int g = std::clamp(255 * (100 - sh) / 100, 0, 255);
        fillRect(x1, y1, x2, y2, quint32(g | (g << 8) | (g << 16)));
    }
    // A side without an override takes the stop's bit as value 1, a line of 0.1 mm; an override of
    // 0 removes a line the stop has.
    auto side = [&](int over, BoxLine bit) { return over == keep ? ((tab.lines & bit) ? 1 : 0) : over; };
    auto boxLine = [&](int value, double ax, double ay, double bx, double by) {
        if (!value)
            return;
        emitPen(boxLineWidthMm(value), 0, psSolid);
        Step s;
        s.kind = Step::Line;
        s.x1 = ax * 10; s.y1 = ay * 10; s.x2 = bx * 10; s.y2 = by * 10;
        page().steps.push_back(s);
    };
    boxLine(side(left, blLeft), x1, y1, x1, y2);
    boxLine(side(right, blRight), x2, y1, x2, y2);
    boxLine(side(top, blTop), x1, y1, x2, y1);
    boxLine(side(bottom, blBottom), x1, y2, x2, y2);
    // Tenths of a millimetre to centimetres: a margin of 10 becomes 0.1 cm. Centred text ignores
    // it.
    const double m = tab.margin * 0.01;
    switch (tabJustify != tjNone ? tabJustify : tab.justify) {
    case tjRight: printRight(t, x2 - m); break;
    case tjCenter: printCenter(t, (x1 + x2) / 2); break;
    case tjBlock: printBlock(t, x1 + m, x2 - m); break;
    default: printLeft(t, x1 + m); break;
    }
    xPos = x2;
}

void Writer::startPage()
{
    ++page_;
    Page p;
    // pages of a list hold about as many steps as the one before
    if (!doc_.pages.empty())
        p.steps.reserve(doc_.pages.back().steps.size());
    p.width = pageWidth() * 10;
    p.height = pageHeight() * 10;
    p.landscape = landscape_;
    // The page must be in the document before the callbacks below run, since they may already draw
    // on it.
    doc_.pages.push_back(std::move(p));
    pageFontSet_ = false;
    pagePenSet_ = false;
    sectionTop = marginTop;
    sectionBottom = pageHeight() - marginBottom;
    if (onNewPage)
        onNewPage();
    xPos = marginLeft;
    // Worked out after onNewPage, so a font or sectionTop set there decides where the first line
    // sits.
    yPos = sectionTop + lineHeight();
    tabIndex_ = 0;
    if (onPrintHeader) {
        // the header prints at fixed places; the content goes on at the first line
        const double x = xPos, y = yPos;
        const WriterFont f = font;
        const auto t = tabs_;
        onPrintHeader();
        // Only the writer's own font goes back; pageFont_ still holds what the header last
        // recorded, so the next text records its font again if the two differ.
        xPos = x; yPos = y; font = f; tabs_ = t; tabIndex_ = 0;
    }
}

void Writer::endPage()
{
    if (onPrintFooter) {
        // Makes newPage throw while the footer prints, as it would otherwise call endPage and the
        // footer again without end.
        QScopedValueRollback<bool> inFooter(inFooter_, true);
        const double x = xPos, y = yPos;
        const WriterFont f = font;
        const auto t = tabs_;
        onPrintFooter();
        xPos = x; yPos = y; font = f; tabs_ = t;
    }
}

void Writer::newPage()
{
    if (!executing_)
        throw WriterError(QStringLiteral("Eine neue Seite gibt es nur beim Drucken"));
    if (inFooter_)
        throw WriterError(QStringLiteral("Eine neue Seite ist in der Fußzeile nicht möglich"));
    endPage();
    startPage();
}

void Writer::execute()
{
    if (executing_)
        throw WriterError(QStringLiteral("Der Druck läuft bereits"));
    if (paperW_ <= 0 || paperH_ <= 0 || paperW_ > 1000 || paperH_ > 1000)
        throw WriterError(QStringLiteral("Ungültige Papiergröße %1 x %2 cm").arg(paperW_).arg(paperH_));
    executing_ = true;
    // Clears the flag also when a callback throws, so that the writer can be executed again.
    auto done = qScopeGuard([this] { executing_ = false; });
    // Everything belonging to one run starts afresh, while font, pen, margins, events and the
    // measured widths carry over from before.
    doc_ = Document();
    deferredTexts_.clear();
    beforeLastPage_.clear();
    deferredMeasured_ = false;
    imageIndex_.clear();
    fontStack_.clear();
    tabStack_.clear();
    tabs_.clear();
    page_ = 0;
    startPage();
    if (onPrint)
        onPrint();
    endPage();
}

} // namespace kv::report
