#pragma once
// Around the grids and editors of the windows: a grid row's value read safely, the values of
// the selected rows as comma text, read-only colours of editors, and which items of a window's
// layout the user has hidden (kept in the settings file).
#include <QColor>
#include <QString>
#include <QVariant>

class QWidget;
class ThvsIniFile;
namespace kvui {
class TkvGrid;
}

namespace hvsCX_Tools {
// Values of a dataset row (0-based, the grid's order) of a column (field name).
bool GridValueIsNull(kvui::TkvGrid *grid, const QString &column, int row);
int GridValueAsInteger(kvui::TkvGrid *grid, const QString &column, int row, int def);
double GridValueAsFloat(kvui::TkvGrid *grid, const QString &column, int row);
void GridValueAsString(kvui::TkvGrid *grid, const QString &column, int row, QString &s);
bool GridValuesEqual(kvui::TkvGrid *grid, const QString &column, int row1, int row2);
// The column's values in the selected rows as 64-bit integers, sorted as texts, comma text.
void SelectedValuesCommaText(kvui::TkvGrid *grid, const QString &column, QString &text);
// Every line edit in the control (and below) gets the read-only colour when it is read-only.
void SetReadOnlyColors(QWidget *control, const QColor &normal, const QColor &readOnly);

// Layout items are the named child widgets of a group; a group is a widget holding items.
void SaveLayoutVisibility(ThvsIniFile &ini, const QString &section, QWidget *group);
void LoadLayoutVisibility(const ThvsIniFile &ini, const QString &section, QWidget *group);
// Visible exactly when a child item is; recursive: sub-groups updated first.
bool UpdateGroupVisibility(QWidget *group, bool recursive);
} // namespace hvsCX_Tools
