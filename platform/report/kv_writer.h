#pragma once
// The document writer the layouts print through: centimetres, a section filled line by line,
// tab stops with box lines and shading, text left/centred/right/justified. It records pages of
// steps in millimetres (kv_document.h). Text is measured at one reference size with hinting off,
// so pages break alike on every output.
#include "platform/report/kv_document.h"

#include <QHash>
#include <functional>
#include <memory>


namespace kv::report {

class WriterError : public kv::Exception {
public:
    using kv::Exception::Exception;
};

enum TabJustify : quint8 { tjNone, tjLeft, tjCenter, tjRight, tjBlock };
enum BoxLine : quint8 { blLeft = 1, blRight = 2, blTop = 4, blBottom = 8, blAll = 15 };

struct WriterFont {
    QString name = QStringLiteral("Arial");
    double size = 10;
    quint32 color = 0;
    quint8 style = 0;
    bool operator==(const WriterFont &o) const { return name == o.name && size == o.size && color == o.color && style == o.style; }
};

struct WriterPen {
    quint32 color = 0;
    quint8 style = psSolid;
    double width = 0.1; // mm
    bool operator==(const WriterPen &o) const { return color == o.color && style == o.style && width == o.width; }
};

struct TabStop {
    double left = 0;     // cm
    double width = 0;    // cm
    TabJustify justify = tjLeft;
    double margin = 0;   // in tenths of a millimetre
    quint8 lines = 0;    // BoxLine bits
    int shade = 0;       // percent grey
};

// Box line widths: 1 (and other positive values) thin, -1 medium, -2 thick; 0 no line.
double boxLineWidthMm(int value);

class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // ---- page setup (before execute)
    void setOrientation(bool landscape) { landscape_ = landscape; }
    bool landscape() const { return landscape_; }
    // Paper size as portrait width and height in cm; the orientation turns it.
    void setPaperSize(double width, double height) { paperW_ = width; paperH_ = height; }
    double pageWidth() const { return landscape_ ? paperH_ : paperW_; }
    double pageHeight() const { return landscape_ ? paperW_ : paperH_; }
    double marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    double minMarginLeft() const { return 0; }
    double minMarginRight() const { return 0; }
    double minMarginTop() const { return 0; }
    double minMarginBottom() const { return 0; }

    // ---- events; execute() runs them: every page opens with onNewPage then onPrintHeader,
    // onPrint once after the first page was opened, every page closes with onPrintFooter
    std::function<void()> onPrint, onNewPage, onPrintHeader, onPrintFooter;
    void execute();
    bool executing() const { return executing_; }
    Document takeDocument() { return std::move(doc_); }
    const Document &document() const { return doc_; }

    int currentPage() const { return page_; }
    void newPage();

    // ---- position: y is the bottom of the current line
    double xPos = 0, yPos = 0;
    double sectionTop = 0, sectionBottom = 0;
    double lineHeight() const;
    double lineTop() const { return yPos - lineHeight(); }
    int linesLeft() const;
    void newLine();
    void gotoLineTop(double y) { yPos = y + lineHeight(); tabIndex_ = 0; }

    // ---- font and pen
    WriterFont font;
    WriterPen pen;
    void setFont(const QString &name, double size) { font.name = name; font.size = size; }
    void setStyleBit(quint8 bit, bool on) { font.style = on ? (font.style | bit) : (font.style & ~bit); }
    void pushFont() { fontStack_.push_back(font); }
    void popFont();
    double textWidth(const QString &text) const; // cm
    double ascent() const;
    double descent() const;

    // ---- drawing (cm)
    void moveTo(double x, double y) { penX_ = x; penY_ = y; }
    void lineTo(double x, double y);
    void line(double x1, double y1, double x2, double y2);
    void rectangle(double x1, double y1, double x2, double y2);
    void fillRect(double x1, double y1, double x2, double y2, quint32 color);
    void printLeft(const QString &text, double x);
    void printCenter(const QString &text, double x);
    void printRight(const QString &text, double x);
    // Spread over x1..x2 by widening the blanks by hand (a single word stays left).
    void printBlock(const QString &text, double x1, double x2);
    void printImage(double x1, double y1, double x2, double y2, const QByteArray &encoded, const QByteArray &format);

    // ---- tab stops
    void clearTabs() { tabs_.clear(); tabIndex_ = 0; }
    void setTab(double left, TabJustify justify, double width, double margin, quint8 lines, int shade);
    const std::vector<TabStop> &tabs() const { return tabs_; }
    void saveTabs() { tabStack_.push_back(tabs_); }
    void restoreTabs();
    // Justification of the following cells; tjNone: each stop's own.
    TabJustify tabJustify = tjNone;
    // Prints the text into the next tab stop of the line, with its box lines and shade; the
    // overrides (INT_MIN: the stop's own) give box line widths and shade of this cell.
    static constexpr int keep = INT_MIN;
    void printTab(const QString &text, int left = keep, int right = keep, int top = keep, int bottom = keep, int shade = keep);

    // ---- what is known only after the last page
    // A text holding deferredMark is completed by finishDeferred: left, centred and right-aligned
    // texts keep their anchor. Measuring such a text for layout (wrapping, spreading) makes it
    // unfinishable, which deferredMeasured tells.
    QString deferredMark;
    bool deferredMeasured() const { return deferredMeasured_; }
    // Lines drawn between these two calls stay only on pages before the one finishDeferred names.
    void beginBeforeLastPage();
    void endBeforeLastPage();
    // value replaces the mark; lastPage 0 drops every line kept for pages before the last.
    void finishDeferred(const QString &value, int lastPage);

private:
    void startPage();
    void endPage();
    Page &page();
    void emitFont();
    void emitPen(double widthMm, quint32 color, quint8 style);
    void text(double xCm, const QString &s);
    struct Metrics;
    Metrics &metrics() const;

    Document doc_;
    bool landscape_ = false;
    double paperW_ = 21.0, paperH_ = 29.7;
    int page_ = 0;
    bool executing_ = false;
    bool inFooter_ = false;
    double penX_ = 0, penY_ = 0;
    std::vector<WriterFont> fontStack_;
    std::vector<TabStop> tabs_;
    std::vector<std::vector<TabStop>> tabStack_;
    size_t tabIndex_ = 0;
    // what the current page's steps last set
    WriterFont pageFont_;
    bool pageFontSet_ = false;
    WriterPen pagePen_;
    bool pagePenSet_ = false;
    QHash<QByteArray, int> imageIndex_;
    mutable QHash<QString, std::shared_ptr<Metrics>> metricsCache_;
    mutable QString metricsName_;
    mutable double metricsSize_ = 0;
    mutable quint8 metricsStyle_ = 0;
    mutable Metrics *metrics_ = nullptr;
    // texts to complete: where they are, the share of their width left of their anchor, and
    // the font they were measured in
    struct DeferredText {
        int page;
        size_t step;
        double anchor;
        Metrics *metrics;
    };
    std::vector<DeferredText> deferredTexts_;
    double alignShare_ = 0; // set by printCenter and printRight while they measure and print
    mutable bool deferredMeasured_ = false;
    struct StepRange {
        int page;
        size_t first, last;
    };
    std::vector<StepRange> beforeLastPage_;
    int rangePage_ = 0;
    size_t rangeFirst_ = 0;
};

} // namespace kv::report
