#pragma once
// Layouts and data for the report tests: a layout with every item class, memory data sets, and
// the text of a PDF as pdftotext reads it.
#include "platform/data/kv_memdata.h"
#include "platform/report/kv_document.h"
#include "printing/hvsPrint.h"
#include "printing/hvsPrintExt.h"
#include "printing/hvsPrintGrid.h"
#include "printing/hvsPrintStd.h"

#include <QImage>
#include <QString>

namespace reporttest {

// An encoded PNG of the given size (a red and blue pattern).
QByteArray pngOf(int width, int height);

// Items are appended to the container and returned typed.
template <class T>
T *add(ThvsPrintItemContainer &c)
{
    return static_cast<T *>(c.Add(std::make_unique<T>(&c)));
}

// A layout holding every item class and every kind of property value.
void buildEveryItemLayout(ThvsPrint &p);

// A grid column with one or more fields "<table>|<field>".
ThvsPrintGridColumn *addColumn(ThvsPrintGrid &g, const QString &titel, double width, const QStringList &fields);
ThvsPrintGridSumCell *addSumCell(ThvsPrintGridSumRow &row, const QString &titel, double width, const QString &field, ThvsPrintColResult typ);

// Text of a PDF (pdftotext -layout), one string per page.
QStringList pdfPages(const QByteArray &pdf);
// The page as PNG through pdftoppm at the given resolution; empty when it fails.
QImage pdfPicture(const QByteArray &pdf, int page, int dpi);
// Every text step of a document page, in order.
QStringList pageTexts(const kv::report::Document &doc, int page);

} // namespace reporttest
