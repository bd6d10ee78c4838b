#pragma once
// The preview frame: pages of a rendered document with navigation, zoom, printing and PDF
// export. It sits in a modal "Vorschau" window, in the layout editor (ruler mode) or in any
// other window. The document is held in memory only; printing and PDF replay that copy.
#include "platform/report/kv_document.h"

#include <QAction>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QScrollArea;
class QStatusBar;
class QToolBar;

class TfrVorschauPages;

class TfrVorschau : public QWidget {
    Q_OBJECT
public:
    explicit TfrVorschau(QWidget *parent = nullptr);
    ~TfrVorschau() override;

    // The frame of the parent (its first child frame), created when there is none; then the
    // document is shown in it.
    static TfrVorschau *ShowReportFile(QWidget *parent, const QString &fileName);
    static TfrVorschau *ShowDocument(QWidget *parent, kv::report::Document doc, bool rulerMode = false);
    // = ShowWriterReport: a newly created frame takes the ruler flag first.
    static TfrVorschau *ShowWriterReport(QWidget *parent, kv::report::Document doc, bool rulerMode);
    // The entry routine of the lists: a maximised modal window "Vorschau" (or the caption given).
    static void ShowModal(kv::report::Document doc, const QString &caption = QString(), std::function<void(TfrVorschau &)> onEdit = {},
                          QPrinter *printer = nullptr);
    // The default folder of the PDF dialog; a folder that does not exist is not taken.
    static void SetPDFDirectory(const QString &folder);
    static QString PDFDirectory();

    // Reads a document file (the byte form) and deletes it; a file error reaches the caller.
    void LoadReportFile(const QString &fileName);
    void LoadDocument(kv::report::Document doc);
    void SetRulerMode(bool on);
    bool RulerMode() const { return ruler_; }
    void UpdateStatus();

    bool HasDocument() const { return doc_ != nullptr; }
    const kv::report::Document *Document() const { return doc_.get(); }
    int CurrentPage() const { return page_; }
    int PageCount() const { return doc_ ? doc_->pageCount() : 0; }
    int Zoom() const { return int(zoom_); }
    double WholePageZoom() const;
    double PageWidthZoom() const;
    QString StatusZoom() const;
    QString StatusPage() const;
    void GotoPage(int page);
    void SetZoom(double zoom);

    // Replays the document onto a printer chosen beforehand (the printer dialog's result).
    void PrintTo(QPrinter &printer);
    // Writes the PDF, asking before an existing file is replaced; false when nothing was written.
    bool ExportPdf(const QString &fileName);
    // The printer the print action uses: the one chosen for this output, else its own, which the
    // print dialog is shown with (its settings are kept between prints).
    QPrinter &Printer();
    // The printer chosen for this output (list printer, printer dialog): "Drucken" prints on it
    // without asking again. It must outlive the frame's use of it; nullptr: the frame's own.
    void UsePrinter(QPrinter *printer) { chosen_ = printer; }
    QPrinter *ChosenPrinter() const { return chosen_; }

    // Set by the modal preview of a layout: opens the layout editor.
    std::function<void(TfrVorschau &)> OnDruckEditor;

    QAction *acClose, *acFirst, *acPrior, *acNext, *acLast, *acZoomOut, *acPage, *acMax, *acZoomIn, *acPrint, *acPDF,
        *acDruckEditor;

    void UpdateActions();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void DoPrint();
    void DoPDF();
    void DoClose();
    bool ParentIsForm() const;
    void FitWholePage();

    QToolBar *toolBar_;
    QScrollArea *sbVorschau_;
    TfrVorschauPages *pages_;
    QStatusBar *sbStatus_;
    QLabel *stZoom_, *stPage_;
    std::unique_ptr<kv::report::Document> doc_;
    std::unique_ptr<QPrinter> printer_;
    QPrinter *chosen_ = nullptr;
    bool loading_ = false;
    bool ruler_ = false;
    bool autoFit_ = false;
    int page_ = 1;
    double zoom_ = 100;
};
