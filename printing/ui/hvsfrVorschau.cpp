/*
 * Shows a rendered document one page at a time and lets the user page, zoom, print and export it.
 * The frame owns the document; loading, paging and zooming each hand a plain pointer, the page,
 * the zoom and the ruler flag to the page widget through setView, then refresh labels and actions
 * through UpdateStatus. The page widget sizes itself from these values and renders its picture on
 * the next paint. Printing and PDF export work from the document, not from that picture. While
 * autoFit_ is set, a resize of the viewport recalculates the zoom so that the whole page stays
 * visible.
 */
#include "printing/ui/hvsfrVorschau.h"
#include "platform/core/kv_syserror.h"

#include "printing/hvsPrint.h"
#include "platform/ui/kv_msgdlg.h"
#include "platform/ui/kv_bilder.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Must stay in ascending order: the zoom actions run through the table and keep the last match,
// which is the nearest step only in a sorted table.
const double kZoomSteps[] = {10, 25, 50, 75, 100, 125, 150, 200};
// Same as the ends of the step table. They are also the limits SetZoom clamps to and the values at
// which the zoom actions are disabled.
constexpr double kMinZoom = 10, kMaxZoom = 200;
constexpr int kRuler = 18;  // pixels of a ruler
constexpr int kShadow = 3;
// Grey margin round the page. setView, paintEvent and both fit calculations count it, so they have
// to agree on it.
constexpr int kGap = 10;

} // namespace

// The pages at the chosen zoom, with centimetre rulers in ruler mode.
class TfrVorschauPages : public QWidget {
public:
    explicit TfrVorschauPages(TfrVorschau *frame) : QWidget(nullptr), frame_(frame) { setAutoFillBackground(false); }
    // 25.4 mm make an inch: at 96 dpi and 100 % this gives 3.78 pixels per mm, at 50 % it gives
    // 1.89.
    double pixelsPerMm() const { return logicalDpiX() / 25.4 * zoom_ / 100.0; }
    // Must be called again whenever the frame replaces its document, because the pointer kept here
    // is not owned. The cached picture is dropped on each call, even if nothing changed.
    void setView(const kv::report::Document *doc, int page, double zoom, bool ruler)
    {
        doc_ = doc;
        page_ = page;
        zoom_ = zoom;
        ruler_ = ruler;
        cache_ = QImage();
        // pageSize() reads the members set above, so they have to be assigned first.
        const QSize s = pageSize();
        // Page plus a gap on both sides, the shadow and, in ruler mode, the ruler strip. An A4
        // page 794 pixels wide makes the widget 817 wide, or 835 with rulers.
        resize(s.width() + 2 * kGap + kShadow + (ruler_ ? kRuler : 0), s.height() + 2 * kGap + kShadow + (ruler_ ? kRuler : 0));
        update();
    }
    QSize pageSize() const
    {
        // Pages count from 1 here, while the document's vector counts from 0. With no document or
        // a page out of range the size is empty, and paintEvent leaves just the grey background.
        if (!doc_ || page_ < 1 || page_ > doc_->pageCount())
            return {0, 0};
        const kv::report::Page &pg = doc_->pages[size_t(page_ - 1)];
        return {int(std::lround(pg.width * pixelsPerMm())), int(std::lround(pg.height * pixelsPerMm()))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (!doc_ || page_ < 1 || page_ > doc_->pageCount())
            return;
        const QSize s = pageSize();
        const int ox = kGap + (ruler_ ? kRuler : 0), oy = kGap + (ruler_ ? kRuler : 0);
        // Rendered on the first paint after setView; later paints, such as those from scrolling,
        // reuse the picture.
        if (cache_.isNull()) {
            const double dpi = logicalDpiX() * zoom_ / 100.0;
            cache_ = kv::report::pageImage(*doc_, page_ - 1, std::max(1, int(std::lround(dpi))));
            // The renderer takes whole dpi, so its picture can miss the exact page size. At 96 dpi
            // and 63 % the exact value 60.48 becomes 60, about 496 instead of 500 pixels for the
            // width of A4. Scaling makes the picture cover the white sheet exactly.
            if (cache_.size() != s)
                cache_ = cache_.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        // The sheet is painted over the shadow, which leaves only a strip of kShadow pixels
        // visible at the right and the bottom.
        p.fillRect(QRect(ox + kShadow, oy + kShadow, s.width(), s.height()), Qt::black);
        p.fillRect(QRect(QPoint(ox, oy), s), Qt::white);
        p.drawImage(ox, oy, cache_);
        if (ruler_)
            drawRulers(p, ox, oy, s);
    }

private:
    // Draws into the strips of kRuler pixels left of and above the page; ox and oy are the page's
    // top left corner, which is the zero of both scales.
    void drawRulers(QPainter &p, int ox, int oy, QSize s)
    {
        const QColor face(255, 255, 225);
        p.fillRect(QRect(ox, oy - kRuler, s.width(), kRuler), face);
        p.fillRect(QRect(ox - kRuler, oy, kRuler, s.height()), face);
        p.setPen(Qt::black);
        QFont f = font();
        f.setPixelSize(9);
        p.setFont(f);
        const double mm = pixelsPerMm();
        // k counts millimetres. Each position is computed from k anew, so rounding errors do not
        // add up along the ruler.
        for (int k = 0; k * mm <= s.width(); ++k) {
            const int x = ox + int(k * mm);
            // 16 pixels at a full centimetre, 7 at a half one, 3 at other millimetres.
            const int len = k % 10 == 0 ? kRuler - 2 : (k % 5 == 0 ? 7 : 3);
            // Below 2.5 pixels per mm the plain millimetre ticks would run together and are left
            // out. At 96 dpi this happens under about 66 %.
            if (k % 10 == 0 || mm >= 2.5 || k % 5 == 0)
                p.drawLine(x, oy - 1, x, oy - 1 - len);
            // Labels are centimetres: k = 30 is written as 3. The zero is not labelled.
            if (k % 10 == 0 && k > 0)
                p.drawText(x + 2, oy - 8, QString::number(k / 10));
        }
        for (int k = 0; k * mm <= s.height(); ++k) {
            const int y = oy + int(k * mm);
            const int len = k % 10 == 0 ? kRuler - 2 : (k % 5 == 0 ? 7 : 3);
            if (k % 10 == 0 || mm >= 2.5 || k % 5 == 0)
                p.drawLine(ox - 1, y, ox - 1 - len, y);
            if (k % 10 == 0 && k > 0)
                p.drawText(ox - kRuler + 1, y - 2, QString::number(k / 10));
        }
        p.drawRect(QRect(ox - kRuler, oy - kRuler, kRuler - 1, kRuler - 1));
    }

    TfrVorschau *frame_;
    // Borrowed from the frame, which keeps the document alive; null until one is loaded.
    const kv::report::Document *doc_ = nullptr;
    int page_ = 1;
    double zoom_ = 100;
    bool ruler_ = false;
    // Picture of the current page at the current zoom; null means it has to be rendered.
    QImage cache_;
};

TfrVorschau::TfrVorschau(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frVorschau"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setIconSize(QSize(24, 24));
    using kvui::TkvBild;
    // Text and, without a hint, the tooltip come from the object name without its first two
    // letters: "acZoomIn" gives "ZoomIn".
    auto make = [this](const char *name, const QString &hint, TkvBild bild) {
        auto *a = new QAction(kvui::Bild(bild), QString::fromLatin1(name).mid(2), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint.isEmpty() ? QString::fromLatin1(name).mid(2) : hint);
        a->setStatusTip(hint);
        return a;
    };
    acClose = make("acClose", QStringLiteral("Schließen"), TkvBild::Schliessen);
    acFirst = make("acFirst", QStringLiteral("1. Seite"), TkvBild::Erster);
    acPrior = make("acPrior", QStringLiteral("Seite zurück"), TkvBild::Vorheriger);
    acNext = make("acNext", QStringLiteral("Seite vor"), TkvBild::Naechster);
    acLast = make("acLast", QStringLiteral("letzte Seite"), TkvBild::Letzter);
    acZoomOut = make("acZoomOut", QStringLiteral("kleiner"), TkvBild::Verkleinern);
    acPage = make("acPage", QStringLiteral("ganze Seite"), TkvBild::Seite);
    acMax = make("acMax", QStringLiteral("Seitenbreite"), TkvBild::Breite);
    acZoomIn = make("acZoomIn", QStringLiteral("größer"), TkvBild::Vergroessern);
    acPrint = make("acPrint", QStringLiteral("Drucken"), TkvBild::Drucken);
    acPDF = make("acPDF", QStringLiteral("als PDF-Datei ausgeben"), TkvBild::PDF);
    acDruckEditor = make("acDruckEditor", QStringLiteral("Druckliste bearbeiten"), TkvBild::Layout);
    acClose->setToolTip(QStringLiteral("Schließen"));
    toolBar_->addAction(acClose);
    toolBar_->addSeparator();
    toolBar_->addActions({acFirst, acPrior, acNext, acLast});
    toolBar_->addSeparator();
    toolBar_->addActions({acZoomOut, acPage, acMax, acZoomIn});
    toolBar_->addSeparator();
    toolBar_->addAction(acPrint);
    toolBar_->addSeparator();
    toolBar_->addAction(acPDF);
    toolBar_->addSeparator();
    toolBar_->addAction(acDruckEditor);
    lay->addWidget(toolBar_);

    sbVorschau_ = new QScrollArea(this);
    sbVorschau_->setObjectName(QStringLiteral("sbVorschau"));
    sbVorschau_->setBackgroundRole(QPalette::Dark);
    sbVorschau_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pages_ = new TfrVorschauPages(this);
    sbVorschau_->setWidget(pages_);
    // The page widget sets its own size in setView; a resizable widget would be stretched to the
    // viewport instead.
    sbVorschau_->setWidgetResizable(false);
    // The viewport also changes size when scroll bars come or go, which the frame's own
    // resizeEvent does not see.
    sbVorschau_->viewport()->installEventFilter(this);
    lay->addWidget(sbVorschau_, 1);

    sbStatus_ = new QStatusBar(this);
    sbStatus_->setObjectName(QStringLiteral("sbStatus"));
    sbStatus_->setSizeGripEnabled(false);
    stZoom_ = new QLabel(this);
    stPage_ = new QLabel(this);
    stZoom_->setMinimumWidth(60);
    sbStatus_->addWidget(stZoom_);
    sbStatus_->addWidget(stPage_, 1);
    lay->addWidget(sbStatus_);

    connect(acClose, &QAction::triggered, this, &TfrVorschau::DoClose);
    connect(acFirst, &QAction::triggered, this, [this] { GotoPage(1); });
    // May ask for page 0, as the next action may ask for one past the end; GotoPage clamps both.
    connect(acPrior, &QAction::triggered, this, [this] { GotoPage(page_ - 1); });
    connect(acNext, &QAction::triggered, this, [this] { GotoPage(page_ + 1); });
    connect(acLast, &QAction::triggered, this, [this] { GotoPage(PageCount()); });
    // Takes the largest step below the current zoom: from 63 % it goes to 50 %. If there is none,
    // kMinZoom stays. The margin of 0.01 keeps a zoom already on a step from matching itself.
    connect(acZoomOut, &QAction::triggered, this, [this] {
        double z = kMinZoom;
        for (double s : kZoomSteps)
            if (s < zoom_ - 0.01)
                z = s;
        // Cleared before SetZoom, because the new page size can make scroll bars appear, and the
        // viewport resize that follows would otherwise fit the page again.
        autoFit_ = false;
        SetZoom(z);
    });
    // Runs through the table from the top, so the last match is the smallest step above the
    // current zoom: from 63 % it goes to 75 %.
    connect(acZoomIn, &QAction::triggered, this, [this] {
        double z = kMaxZoom;
        for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
            if (*it > zoom_ + 0.01)
                z = *it;
        autoFit_ = false;
        SetZoom(z);
    });
    // Turns automatic fitting back on, so that the page follows the window size again after the
    // user had zoomed.
    connect(acPage, &QAction::triggered, this, [this] {
        autoFit_ = true;
        SetZoom(WholePageZoom());
    });
    connect(acMax, &QAction::triggered, this, [this] {
        autoFit_ = false;
        SetZoom(PageWidthZoom());
    });
    connect(acPrint, &QAction::triggered, this, &TfrVorschau::DoPrint);
    connect(acPDF, &QAction::triggered, this, &TfrVorschau::DoPDF);
    connect(acDruckEditor, &QAction::triggered, this, [this] {
        if (OnDruckEditor)
            OnDruckEditor(*this);
    });
    UpdateActions();
    UpdateStatus();
}

TfrVorschau::~TfrVorschau() = default;

// True only if the direct parent is a dialog with its own window. Embedded elsewhere, the frame
// offers no close action, since closing would hit the host window.
bool TfrVorschau::ParentIsForm() const
{
    return parentWidget() && parentWidget()->isWindow() && qobject_cast<QDialog *>(parentWidget());
}

// Has to run after any change to the document, page, zoom, viewport size, ruler mode or
// OnDruckEditor, since nothing here is recalculated by itself.
void TfrVorschau::UpdateActions()
{
    const bool form = ParentIsForm();
    acClose->setVisible(form);
    acClose->setEnabled(form);
    // acClose is not in this list, so a dialog can be closed from the toolbar even without a
    // document.
    const QList<QAction *> rest{acFirst, acPrior, acNext, acLast, acZoomOut, acPage, acMax, acZoomIn, acPrint, acPDF, acDruckEditor};
    if (!doc_) {
        for (QAction *a : rest)
            a->setEnabled(false);
        return;
    }
    const int n = PageCount();
    acFirst->setEnabled(page_ > 1);
    acPrior->setEnabled(page_ > 1);
    acNext->setEnabled(page_ < n);
    acLast->setEnabled(page_ < n);
    acZoomOut->setEnabled(zoom_ > kMinZoom);
    acZoomIn->setEnabled(zoom_ < kMaxZoom);
    // The fit zooms depend on the viewport, so these two actions can change state although the
    // zoom has not.
    acPage->setEnabled(std::abs(zoom_ - WholePageZoom()) > 0.01);
    acMax->setEnabled(std::abs(zoom_ - PageWidthZoom()) > 0.01);
    acPrint->setEnabled(n > 0);
    acPDF->setEnabled(n > 0);
    acDruckEditor->setEnabled(!ruler_ && bool(OnDruckEditor));
    acDruckEditor->setVisible(!ruler_);
}

// The fraction is cut off, not rounded: a zoom of 62.7 set through SetZoom shows as "62%".
QString TfrVorschau::StatusZoom() const { return QStringLiteral("%1%").arg(int(zoom_)); }
QString TfrVorschau::StatusPage() const { return QStringLiteral("Seite %1 von %2").arg(doc_ ? page_ : 0).arg(PageCount()); }

void TfrVorschau::UpdateStatus()
{
    stZoom_->setText(StatusZoom());
    stPage_->setText(StatusPage());
    UpdateActions();
}

// Takes the tighter of the width and height ratios and rounds down, so that rounding cannot push
// the page out of view. With 800 by 600 pixels left after the margins and A4 at 96 dpi, the ratios
// are 100.8 and 53.45 %, so the result is 53. A tiny viewport ends at kMinZoom, where the page may
// no longer fit.
double TfrVorschau::WholePageZoom() const
{
    if (!doc_ || doc_->pages.empty())
        return 100;
    const kv::report::Page &pg = doc_->pages[size_t(page_ - 1)];
    const QSize vp = sbVorschau_->viewport()->size() - QSize(2 * kGap + kShadow + (ruler_ ? kRuler : 0), 2 * kGap + kShadow + (ruler_ ? kRuler : 0));
    const double mm = pages_->logicalDpiX() / 25.4;
    const double z = 100.0 * std::min(vp.width() / (pg.width * mm), vp.height() / (pg.height * mm));
    return std::clamp(std::floor(z), kMinZoom, kMaxZoom);
}

double TfrVorschau::PageWidthZoom() const
{
    if (!doc_ || doc_->pages.empty())
        return 100;
    const kv::report::Page &pg = doc_->pages[size_t(page_ - 1)];
    // Sets aside the width of a vertical scroll bar, since a page filling the width is often
    // taller than the viewport. In ruler mode the bars are switched off and the ruler strip is
    // subtracted instead.
    const int vw = sbVorschau_->viewport()->width() - 2 * kGap - kShadow - (ruler_ ? kRuler : 0) - (ruler_ ? 0 : sbVorschau_->verticalScrollBar()->sizeHint().width());
    const double z = 100.0 * vw / (pg.width * pages_->logicalDpiX() / 25.4);
    return std::clamp(std::floor(z), kMinZoom, kMaxZoom);
}

void TfrVorschau::GotoPage(int page)
{
    if (!doc_)
        return;
    // The inner max keeps the upper bound at 1 for a document without pages; std::clamp requires
    // that it is not below the lower one.
    page_ = std::clamp(page, 1, std::max(1, PageCount()));
    pages_->setView(doc_.get(), page_, zoom_, ruler_);
    UpdateStatus();
}

// Leaves autoFit_ as it is. A caller that wants its zoom to survive the next resize must clear the
// flag first.
void TfrVorschau::SetZoom(double zoom)
{
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    pages_->setView(doc_.get(), page_, zoom_, ruler_);
    UpdateStatus();
}

// The ruler strip changes the widget's size and the page's origin, so the view is set again. This
// also works before a document is loaded.
void TfrVorschau::SetRulerMode(bool on)
{
    ruler_ = on;
    const auto policy = on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    sbVorschau_->setHorizontalScrollBarPolicy(policy);
    sbVorschau_->setVerticalScrollBarPolicy(policy);
    pages_->setView(doc_.get(), page_, zoom_, ruler_);
    UpdateStatus();
}

void TfrVorschau::LoadReportFile(const QString &fileName)
{
    // While another load is running, the file is neither read nor deleted.
    if (loading_)
        return;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw kv::Exception(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(fileName, kv::FileErrorText(f)));
    const QByteArray bytes = f.readAll();
    f.close();
    kv::report::Document doc = kv::report::Document::fromBytes(bytes);
    // Deleted only after the bytes have become a document, so an exception from fromBytes leaves
    // the file in place. It is closed beforehand because Windows does not delete an open file.
    QFile::remove(fileName);
    LoadDocument(std::move(doc));
}

void TfrVorschau::LoadDocument(kv::report::Document doc)
{
    if (loading_)
        return;
    loading_ = true;
    // Resets the flag on every way out, exceptions included; otherwise no further document could
    // be loaded.
    auto done = qScopeGuard([this] { loading_ = false; });
    // Has to be read before doc_ is replaced below. That assignment destroys the old document, and
    // the page widget still points to it until setView is called.
    const bool first = !doc_;
    const int remembered = first ? 1 : page_;
    doc_ = std::make_unique<kv::report::Document>(std::move(doc));
    page_ = 1;
    // Only the first document sets the zoom; later ones keep the current one. In ruler mode a
    // reload on page 4 stays there if the new document has at least 4 pages, otherwise it returns
    // to page 1.
    if (first) {
        zoom_ = WholePageZoom();
        autoFit_ = true;
    } else if (ruler_ && remembered > 1 && PageCount() >= remembered) {
        page_ = remembered; // the live preview stays on the page being edited
    }
    pages_->setView(doc_.get(), page_, zoom_, ruler_);
    UpdateStatus();
}

void TfrVorschau::FitWholePage()
{
    if (!autoFit_ || !doc_)
        return;
    zoom_ = WholePageZoom();
    pages_->setView(doc_.get(), page_, zoom_, ruler_);
    UpdateStatus();
}

void TfrVorschau::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    UpdateActions();
}

// Until the user zooms, the page is shown whole at every size of the window.
bool TfrVorschau::eventFilter(QObject *watched, QEvent *e)
{
    // The event is only observed and then passed on, so the scroll area still handles its own
    // resize.
    if (watched == sbVorschau_->viewport() && e->type() == QEvent::Resize && autoFit_)
        FitWholePage();
    return QWidget::eventFilter(watched, e);
}

void TfrVorschau::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    UpdateActions();
    // Postponed to the event loop, because the layout may not have given the viewport its final
    // size yet. FitWholePage checks autoFit_ again, as it may have changed by then.
    if (autoFit_)
        QTimer::singleShot(0, this, &TfrVorschau::FitWholePage);
}

void TfrVorschau::DoClose()
{
    if (ParentIsForm())
        QTimer::singleShot(0, parentWidget(), [w = QPointer<QWidget>(parentWidget())] {
            if (w)
                w->close();
        });
}

QPrinter &TfrVorschau::Printer()
{
    if (chosen_)
        return *chosen_;
    // Created on first use and then kept, so that settings made in the print dialog are still
    // there for the next print.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void TfrVorschau::PrintTo(QPrinter &printer)
{
    if (!doc_ || doc_->pages.empty())
        return;
    // The page numbers count only if the printer is set to a page range: 3 to 5 is passed on as 3
    // and 5. Otherwise 1 and 0 are passed, whatever numbers the printer still holds.
    int from = printer.fromPage(), to = printer.toPage();
    if (printer.printRange() != QPrinter::PageRange)
        from = 1, to = 0;
    kv::report::printDocument(*doc_, printer, std::max(1, from), to);
}

void TfrVorschau::DoPrint()
{
    if (!doc_ || doc_->pages.empty())
        return;
    if (chosen_) {
        // the printer was chosen before the preview opened; its page range is not this document's
        chosen_->setPrintRange(QPrinter::AllPages);
        PrintTo(*chosen_);
        return;
    }
    QPrinter &printer = Printer();
    // Set before each dialog, because the printer is kept and may still hold the page count of an
    // earlier document.
    printer.setFromTo(1, PageCount());
    QPrintDialog dlg(&printer, this);
    dlg.setMinMax(1, PageCount());
    if (dlg.exec() != QDialog::Accepted)
        return;
    PrintTo(printer);
}

bool TfrVorschau::ExportPdf(const QString &chosen)
{
    if (!doc_ || chosen.trimmed().isEmpty())
        return false;
    QFileInfo fi(chosen);
    // Replaces the last extension only: "Liste.txt" becomes "Liste.pdf", but "Liste 1.2" becomes
    // "Liste 1.pdf".
    const QString name = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".pdf");
    // The dialog asked about the name typed; the extension makes another name, so ask again.
    if (name != chosen && QFileInfo::exists(name)
        && kvui::MessageDlg(QStringLiteral("Die Datei \"%1\" existiert bereits. Ersetzen?").arg(name), kvui::TMsgDlgType::Confirmation,
                            kvui::mbYes | kvui::mbNo, kvui::mbNo) != kvui::mbYes)
        return false;
    kv::report::writePdf(*doc_, name, window()->windowTitle());
    return true;
}

void TfrVorschau::DoPDF()
{
    if (!doc_)
        return;
    QFileDialog dlg(this, QStringLiteral("als PDF speichern unter"), ThvsPrint::PDFDirectory(), QStringLiteral("PDF-Dateien (*.pdf)"));
    dlg.setObjectName(QStringLiteral("dlgOpen"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    // The result is not used: if the user declines to replace a file, the action ends without
    // showing the dialog again.
    ExportPdf(dlg.selectedFiles().constFirst());
}

void TfrVorschau::SetPDFDirectory(const QString &folder) { ThvsPrint::SetPDFDirectory(folder); }

QString TfrVorschau::PDFDirectory() { return ThvsPrint::PDFDirectory(); }

TfrVorschau *TfrVorschau::ShowDocument(QWidget *parent, kv::report::Document doc, bool rulerMode)
{
    return ShowWriterReport(parent, std::move(doc), rulerMode);
}

TfrVorschau *TfrVorschau::ShowWriterReport(QWidget *parent, kv::report::Document doc, bool rulerMode)
{
    // Looks at direct children only, so a frame nested deeper in the parent is not taken over. The
    // parent must not be null.
    TfrVorschau *frame = parent->findChild<TfrVorschau *>(QString(), Qt::FindDirectChildrenOnly);
    if (!frame) {
        frame = new TfrVorschau(parent);
        if (parent->layout())
            parent->layout()->addWidget(frame);
        else {
            auto *lay = new QVBoxLayout(parent);
            lay->setContentsMargins(0, 0, 0, 0);
            lay->addWidget(frame);
        }
        // Set before loading, so that the first whole-page zoom already allows for the rulers. A
        // frame that existed before keeps its mode, whatever rulerMode says.
        frame->SetRulerMode(rulerMode);
    }
    frame->LoadDocument(std::move(doc));
    return frame;
}

TfrVorschau *TfrVorschau::ShowReportFile(QWidget *parent, const QString &fileName)
{
    TfrVorschau *frame = parent->findChild<TfrVorschau *>(QString(), Qt::FindDirectChildrenOnly);
    if (!frame) {
        frame = new TfrVorschau(parent);
        if (parent->layout())
            parent->layout()->addWidget(frame);
        else {
            auto *lay = new QVBoxLayout(parent);
            lay->setContentsMargins(0, 0, 0, 0);
            lay->addWidget(frame);
        }
    }
    // If this throws, a newly created frame stays in the parent without a document, and the next
    // call finds and uses it.
    frame->LoadReportFile(fileName);
    return frame;
}

void TfrVorschau::ShowModal(kv::report::Document doc, const QString &caption, std::function<void(TfrVorschau &)> onEdit, QPrinter *printer)
{
    // Lives on the stack and owns the frame, so both are gone when this function returns. The
    // caller's printer therefore has to last only as long as this call.
    QDialog form(QApplication::activeWindow());
    form.setObjectName(QStringLiteral("fmVorschau"));
    form.setWindowTitle(caption.isEmpty() ? QStringLiteral("Vorschau") : caption);
    form.setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The size the window takes when the user leaves the maximised state.
    if (QScreen *s = QApplication::primaryScreen())
        form.resize(s->availableGeometry().size() * 3 / 4);
    TfrVorschau *frame = ShowWriterReport(&form, std::move(doc), false);
    frame->OnDruckEditor = std::move(onEdit);
    frame->UsePrinter(printer);
    // Loading set the actions before the callback was known, so the editor action is still
    // disabled at this point.
    frame->UpdateActions();
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}
