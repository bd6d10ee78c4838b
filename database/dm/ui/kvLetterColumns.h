#pragma once
// The one table of the letter settings' columns (warning and information letters) for the three
// grids that show them: the supplier editor, the dairy editor and the laboratory's standard on the
// settings page. A stored letter column is one row here; each grid takes its columns, their
// captions (also the fields' labels), widths, read-only and check boxes from it, the laboratory
// grid also its bands and the columns it reads, the supplier and dairy what they store.
#include "platform/ui/kv_fieldtable.h"
#include "platform/ui/kv_grid.h"

namespace kvLetterColumns {

enum class TGrid { Lieferant, Molkerei, Labor };

// The grid's fields as a field table, in column order.
kvui::TkvFieldTable Fields(bool warnLetters, TGrid grid);
// The bands over the grid's columns (the Band of Fields indexes them); none for a grid without.
QList<kvui::TkvGridBand> Bands(bool warnLetters, TGrid grid);
// The names of the grid's fields, in column order.
QStringList FieldNames(bool warnLetters, TGrid grid);
// The fields the user may change in the grid, in column order: what the supplier's and the dairy's
// procedures store, in the order of their parameters.
QStringList StoredFields(bool warnLetters, TGrid grid);

} // namespace kvLetterColumns
