#pragma once
// The one table of the letter settings' columns (warning and information letters) for the three
// grids that show them: the supplier editor, the dairy editor and the laboratory's standard on the
// settings page. A stored letter column is one row here; each grid takes its columns, their
// captions (also the fields' labels), widths, read-only and check boxes from it, the editors of
// the columns the user changes (kind, keys, articles, dispatch, layout), the dispatch's texts, the
// layout's link and the values of a new row; the laboratory grid also its bands and the columns it
// reads, the supplier and dairy what they store.
#include "platform/ui/kv_fieldtable.h"
#include "platform/ui/kv_grid.h"

class TkvSearchBox;

namespace kvLetterColumns {

enum class TGrid { Lieferant, Molkerei, Labor };

// The grid's fields as a field table, in column order.
kvui::TkvFieldTable Fields(bool warnLetters, TGrid grid);
// The grid's columns: the fields', then where the grid shows it the layout's link ("Bearbeiten").
QList<kvui::TkvColumn> Columns(bool warnLetters, TGrid grid);
// The bands over the grid's columns (the Band of Fields indexes them); none for a grid without.
QList<kvui::TkvGridBand> Bands(bool warnLetters, TGrid grid);
// The names of the grid's fields, in column order.
QStringList FieldNames(bool warnLetters, TGrid grid);
// The fields the user may change in the grid, in column order: what the supplier's and the dairy's
// procedures store, in the order of their parameters.
QStringList StoredFields(bool warnLetters, TGrid grid);

// The editors of the columns the user may change: the kinds the due-letter query compares, the
// keys (by their short names, or texts where the table says so), the articles and the layouts.
void AddChoices(TkvSearchBox &box, bool warnLetters, TGrid grid);
// The box's editors into the grid's columns, and the dispatch chosen from its texts where the user
// changes it (after SetColumns).
void AssignEditors(TkvSearchBox &box, kvui::TkvGrid *view, bool warnLetters, TGrid grid);
// After each open: the fields' labels and required from the table; the threshold in its row's
// kind's format and typed by the kind's rule (without a kind in the grid's plain format); the
// dispatch as its text, numbered where it is chosen, which also takes its number typed alone.
void SetupFields(TDataSet &ds, bool warnLetters, TGrid grid);
// A new row: the columns that refuse NULL start at 0.
void NewRow(TDataSet &ds, bool warnLetters);
// Before a warning-letter row is posted on any grid that can switch one on: an active setting of
// a kind the due-letter query does not compare would wait for letters that never come, and is
// refused as an input error of `owner` with the reason.
void CheckWarnRow(const TDataSet &ds, QObject *owner);

// The dispatch as its text ("wie Einstellung", numbered "0 - wie Einstellung"); a value without a
// text as its number.
QString DispatchText(const QVariant &value, bool numbered);

// List type of the letters' layouts for the single print.
constexpr int LayoutListType = 3;
// The row's layout, 0 without one.
int Layout(const TDataSet &ds);
// "Bearbeiten" when the current row has a layout, else empty.
QString LinkText(const TDataSet &ds);
// Posts WM_LST_EINZELDRUCK for the current row's layout to the main window; false without one.
bool OpenLayout(const TDataSet &ds);

} // namespace kvLetterColumns
