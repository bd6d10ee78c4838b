// The preview frame: enabling rules, close only in its own window, zoom limits, status texts,
// the live preview staying on its page, PDF export and printing read back as text.
#include "letter_fixture.h"
#include "platform/ui/kv_gui_test.h"
#include "printing/ui/hvsfrVorschau.h"
#include "support/kv_test.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kvguitest;

namespace {

// Each page carries its own font step ahead of the text step, so a page can be drawn without state
// from the page before. The labels count from 1: pagesWith(3) gives "Blatt 1" to "Blatt 3", and 0
// gives a document without pages.
kv::report::Document pagesWith(int n)
{
    kv::report::Document doc;
    for (int k = 0; k < n; ++k) {
        kv::report::Page pg;
        kv::report::Step font;
        font.kind = kv::report::Step::Font;
        font.text = QStringLiteral("Arial");
        font.size = 24;
        pg.steps.push_back(font);
        kv::report::Step t;
        t.kind = kv::report::Step::Text;
        t.x1 = 30;
        t.y1 = 40;
        t.text = QStringLiteral("Blatt %1").arg(k + 1);
        pg.steps.push_back(t);
        doc.pages.push_back(pg);
    }
    return doc;
}

// The layout and its data end with this function. Only the rendered document leaves it, returned
// by value.
kv::report::Document letterDoc()
{
    letter::Data d;
    ThvsPrint p;
    letter::build(p, d);
    return p.RenderDocument();
}

// The list is kept by hand: an action added to the frame is left out of the enabling tests until
// it is entered here too.
QList<QAction *> allActions(TfrVorschau &f)
{
    return {f.acClose, f.acFirst, f.acPrior, f.acNext, f.acLast, f.acZoomOut, f.acPage, f.acMax, f.acZoomIn, f.acPrint, f.acPDF, f.acDruckEditor};
}

} // namespace

TEST(Preview, WithoutDocumentNothingButCloseIsEnabled)
{
    QWidget host;
    host.resize(600, 500);
    TfrVorschau frame(&host);
    host.show();
    // Close belongs to the list as well, since here the frame sits in a plain widget and not in a
    // dialog.
    for (QAction *a : allActions(frame))
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(frame.StatusPage(), QStringLiteral("Seite 0 von 0"));

    // in a window of its own the close action is the only one
    QDialog form;
    auto *lay = new QVBoxLayout(&form);
    auto *own = new TfrVorschau(&form);
    lay->addWidget(own);
    // The dialog is never shown, so the state is brought up to date by hand. isVisible() on an
    // action is the action's own flag and does not need a visible window.
    own->UpdateActions();
    EXPECT_TRUE(own->acClose->isEnabled());
    EXPECT_TRUE(own->acClose->isVisible());
    for (QAction *a : allActions(*own)) {
        if (a != own->acClose) {
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        }
    }
}

TEST(Preview, CloseIsShownAndWorksOnlyInTheModalWindow)
{
    QWidget host;
    host.resize(700, 600);
    TfrVorschau *embedded = TfrVorschau::ShowDocument(&host, pagesWith(2));
    host.show();
    EXPECT_FALSE(embedded->acClose->isVisible());
    embedded->acClose->trigger();
    EXPECT_TRUE(host.isVisible());

    // Both flags start with the opposite of the expected value, so a handler that never ran fails
    // the checks below.
    bool closeShown = false, editShown = true;
    QString caption;
    // Has to be armed before ShowModal(), which blocks until the window closes. The findings go
    // into locals because they are checked after that call has returned.
    OnNextModal([&](QWidget *w) {
        caption = w->windowTitle();
        auto *f = w->findChild<TfrVorschau *>();
        closeShown = f->acClose->isVisible() && f->acClose->isEnabled();
        editShown = f->acDruckEditor->isEnabled();
        letter::shot(w, QStringLiteral("preview_modal"));
        f->acClose->trigger();
    });
    TfrVorschau::ShowModal(letterDoc()); // returns when the close action closed the window
    EXPECT_EQ(caption, QStringLiteral("Vorschau"));
    EXPECT_TRUE(closeShown);
    EXPECT_FALSE(editShown) << "no editor without an edit routine";
}

TEST(Preview, ZoomStopsAtItsLimitsAndStatusFollows)
{
    QWidget host;
    host.resize(800, 700);
    TfrVorschau *f = TfrVorschau::ShowDocument(&host, pagesWith(3));
    host.show();
    // Lets the show and resize events through, so the zoom is worked out for the real window size
    // before it is read.
    QApplication::processEvents();
    EXPECT_EQ(f->StatusPage(), QStringLiteral("Seite 1 von 3"));
    EXPECT_FALSE(f->acPage->isEnabled()) << "a first document is shown as a whole page";
    // The count of 20 is only a stop against an endless loop. Normally the loop ends when the
    // action disables itself at the lower limit, and the next check proves that this happened at
    // 10.
    for (int k = 0; k < 20 && f->acZoomOut->isEnabled(); ++k)
        f->acZoomOut->trigger();
    EXPECT_EQ(f->Zoom(), 10);
    EXPECT_EQ(f->StatusZoom(), QStringLiteral("10%"));
    // One more trigger at the limit must not move the zoom below 10.
    f->acZoomOut->trigger();
    EXPECT_EQ(f->Zoom(), 10);
    for (int k = 0; k < 20 && f->acZoomIn->isEnabled(); ++k)
        f->acZoomIn->trigger();
    EXPECT_EQ(f->Zoom(), 200);
    EXPECT_FALSE(f->acZoomIn->isEnabled());
    EXPECT_TRUE(f->acMax->isEnabled());
    // At 200 the page width is not the current fit, so the action is on offer; once it has been
    // carried out it has nothing left to do and goes disabled.
    f->acMax->trigger();
    EXPECT_FALSE(f->acMax->isEnabled());
    // The cast cuts a fraction off instead of rounding: a page width zoom of 87.6 is expected as
    // "87%".
    EXPECT_EQ(f->StatusZoom(), QStringLiteral("%1%").arg(int(f->PageWidthZoom())));

    // Walks the three pages from the end: last gives 3, prior gives 2, first gives 1. At either
    // end the two actions that lead further out are disabled.
    f->acLast->trigger();
    EXPECT_EQ(f->StatusPage(), QStringLiteral("Seite 3 von 3"));
    EXPECT_FALSE(f->acNext->isEnabled());
    EXPECT_FALSE(f->acLast->isEnabled());
    f->acPrior->trigger();
    EXPECT_EQ(f->CurrentPage(), 2);
    f->acFirst->trigger();
    EXPECT_FALSE(f->acFirst->isEnabled());
    EXPECT_FALSE(f->acPrior->isEnabled());
}

TEST(Preview, RulerModeStaysOnThePageBeingEdited)
{
    QWidget host;
    host.resize(700, 800);
    TfrVorschau *f = TfrVorschau::ShowWriterReport(&host, pagesWith(5), true);
    host.show();
    f->GotoPage(3);
    // Loading again stands for a fresh rendering after an edit. Page 3 exists in the new five
    // pages and is kept; with two pages it does not, and the frame falls back to page 1.
    f->LoadDocument(pagesWith(5));
    EXPECT_EQ(f->CurrentPage(), 3);
    EXPECT_EQ(f->StatusPage(), QStringLiteral("Seite 3 von 5"));
    f->LoadDocument(pagesWith(2));
    EXPECT_EQ(f->CurrentPage(), 1) << "a shorter document starts where a new one starts";
    EXPECT_FALSE(f->acDruckEditor->isVisible());

    // without ruler mode a new document starts on page 1
    QWidget other;
    TfrVorschau *g = TfrVorschau::ShowWriterReport(&other, pagesWith(5), false);
    g->GotoPage(3);
    g->LoadDocument(pagesWith(5));
    EXPECT_EQ(g->CurrentPage(), 1);
}

TEST(Preview, PdfExportForcesTheExtensionAndAsksBeforeReplacing)
{
    kvtest::TempDir dir;
    QWidget host;
    host.resize(800, 900);
    TfrVorschau *f = TfrVorschau::ShowDocument(&host, letterDoc());
    host.show();
    // The folder is static, so it holds for all frames and must be set before the export dialog
    // opens. It is read back with a closing slash, and a refused folder leaves the former one in
    // place.
    TfrVorschau::SetPDFDirectory(dir.path());
    EXPECT_EQ(TfrVorschau::PDFDirectory(), dir.path() + QLatin1Char('/'));
    TfrVorschau::SetPDFDirectory(dir.file(QStringLiteral("fehlt")));
    EXPECT_EQ(TfrVorschau::PDFDirectory(), dir.path() + QLatin1Char('/')) << "a missing folder is not taken";

    // through the dialog: a blank name keeps it open, a name without extension gets ".pdf"
    bool stayedOpen = false;
    QString title, startedIn;
    OnNextModal<QFileDialog>([&](QWidget *w) {
        auto *dlg = static_cast<QFileDialog *>(w);
        title = dlg->windowTitle();
        startedIn = dlg->directory().canonicalPath();
        EnterFileName(dlg, QString());
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own check of the name still runs.
        static_cast<QDialog *>(dlg)->accept();
        stayedOpen = dlg->isVisible();
        EnterFileName(dlg, dir.file(QStringLiteral("abrechnung")));
        static_cast<QDialog *>(dlg)->accept();
    });
    f->acPDF->trigger();
    EXPECT_EQ(title, QStringLiteral("als PDF speichern unter"));
    // Both sides are made canonical because a temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(startedIn, QDir(dir.path()).canonicalPath());
    EXPECT_TRUE(stayedOpen);
    const QString pdf = dir.file(QStringLiteral("abrechnung.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    const QStringList pages = letter::pdfText(pdf);
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Hof Brandstätter"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Molkerei Talblick")));

    // the forced extension names an existing file: No keeps it, Yes replaces it
    QFile old(pdf);
    // Three bytes take the place of the real export and serve as a marker: size 3 after "Nein"
    // shows the file untouched, more than 1000 after "Ja" shows a new PDF.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
    old.close();
    {
        BoxRecorder boxes(QStringLiteral("Nein"));
        EXPECT_FALSE(f->ExportPdf(dir.file(QStringLiteral("abrechnung.txt"))));
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("existiert bereits")));
    }
    EXPECT_EQ(QFileInfo(pdf).size(), 3);
    {
        BoxRecorder boxes(QStringLiteral("Ja"));
        EXPECT_TRUE(f->ExportPdf(dir.file(QStringLiteral("abrechnung.txt"))));
    }
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST(Preview, PrintingReplaysTheDocumentOntoThePrinter)
{
    kvtest::TempDir dir;
    QWidget host;
    host.resize(800, 900);
    TfrVorschau *f = TfrVorschau::ShowDocument(&host, letterDoc());
    host.show();
    const QString out = dir.file(QStringLiteral("drucker.pdf"));
    // The printer writes into a file, so the test needs no device and can read the pages back.
    // Both settings must be made before the print action runs.
    f->Printer().setOutputFormat(QPrinter::PdfFormat);
    f->Printer().setOutputFileName(out);
    bool asked = false;
    OnNextModal<QPrintDialog>([&](QWidget *w) {
        asked = true;
        static_cast<QDialog *>(w)->accept();
    });
    f->acPrint->trigger();
    EXPECT_TRUE(asked);
    ASSERT_TRUE(QFile::exists(out));
    const QStringList pages = letter::pdfText(out);
    // One printed page per preview page; the footer of the last one must carry the total as its
    // number.
    ASSERT_EQ(pages.size(), f->PageCount());
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Hof Brandstätter")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Seite %1").arg(f->PageCount()))) << pages.last().toStdString();
}

TEST(Preview, PicturesOfWholePageAndRulerMode)
{
    QWidget host;
    host.resize(760, 900);
    TfrVorschau *f = TfrVorschau::ShowDocument(&host, letterDoc());
    host.show();
    QApplication::processEvents();
    letter::shot(&host, QStringLiteral("preview_whole_page"));
    QWidget rulerHost;
    rulerHost.resize(760, 900);
    TfrVorschau *r = TfrVorschau::ShowWriterReport(&rulerHost, letterDoc(), true);
    rulerHost.show();
    QApplication::processEvents();
    // Triggered after the window is shown and its events are handled, so the page width is fitted
    // to the final size.
    r->acMax->trigger();
    letter::shot(&rulerHost, QStringLiteral("preview_ruler"));
    EXPECT_TRUE(r->RulerMode());
    EXPECT_GT(f->PageCount(), 1);
}
