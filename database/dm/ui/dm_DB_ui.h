#pragma once
// The central data module's window side: stored colours as the screen shows them (system
// colours from the palette), editor styling by the grid styles, read-only editors, and the
// message boxes of headless code installed as real boxes.
#include "database/dm/dm_DB.h"

#include "platform/ui/kv_datamodel.h"

#include <QColor>
#include <QHash>

class QFormLayout;
class QLineEdit;
class QWidget;

namespace dm_DB_ui {
// clDefault (and clNone) give an invalid colour: the widget keeps its own.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor &c);
// Colour and font of the style on the editor.
void ApplyEditStyle(QWidget *editor, const TcxStyle &style);
// syReadOnly when read-only, else syNotReadOnly (also for the editors inside).
void SetReadOnlyStyle(QWidget *editor);
// Every line edit in the containers but those left out: read-only, no tab stop, styled.
void SetEditsReadOnly(const QList<QWidget *> &containers, const QList<QWidget *> &leaveOut, bool readOnly, bool styled);
void SetContainerReadOnly(QWidget *container, const QList<QWidget *> &leaveOut, bool readOnly);
// A row of the form with a read-only line edit "ed" + field that shows a value (no tab stop,
// styled read-only while the data module runs, the field named in its property DataField); the
// edit is kept in `edits` under the field.
QLineEdit *AddShownRow(QFormLayout *form, QWidget *parent, const QString &field, const QString &caption,
                       QHash<QString, QLineEdit *> &edits);
// Info, error, Yes/No and input boxes for kvMessages.
void InstallMessageBoxes();
// A grid style as the grid's cell style (colours resolved, bold).
kvui::TkvCellStyle CellStyle(const TcxStyle &style);
// The named grid style's background, or the fallback where the style is missing or has none (no
// data module: the fallback).
QColor GridColor(const QString &style, const QColor &fallback);
// The named grid style as a cell style; the fallback background where it has none.
kvui::TkvCellStyle GridCellStyle(const QString &style, const QColor &fallback, bool bold = false);
// The data module's start gives the list containers syPflichtfeld for required column headers
// and syReadOnly for read-only columns.
void InstallListStyles();
} // namespace dm_DB_ui
