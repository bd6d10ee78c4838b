#pragma once
// Drawing helpers shared by the print items.
#include "printing/hvsPrint.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ThvsRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

namespace hvsPrintTools {

void PrintJustified(Writer &w, const QString &text, const ThvsRect &r, TPrintJustify justify);
// "&&" in the pattern stands for the value; otherwise pattern and value joined by one blank.
// Only "&&" is replaced, so a "%" in a title prints as it stands.
QString FormatVariable(const QString &value, const QString &pattern);
void Rectangle(Writer &w, const ThvsRect &r);
ThvsRect NextBox(const ThvsRect &r, double distance);
// A picture in its stored form (class name, then the class's own data): PNG, GIF and JPEG go
// to the writer as they are, a bitmap as a bitmap.
void PrintPicture(Writer &w, const ThvsRect &r, const QByteArray &picture);
// The encoded image and its format of a stored picture; empty when none or unknown.
QByteArray PictureImage(const QByteArray &picture, QByteArray *format = nullptr);
// A stored picture from an encoded image file's bytes (format from its content).
QByteArray PictureFromImage(const QByteArray &encoded);
// The picture dialog's filter in the file dialog's form ("name (*.a *.b);;...").
QString PictureFilter();
QString LineFromEnd(const QStringList &list, int index, int count);

} // namespace hvsPrintTools
