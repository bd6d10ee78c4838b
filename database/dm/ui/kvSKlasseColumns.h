#pragma once
// The one table of the S-class columns for the two places that edit a dairy's S-classes: the
// dairy editor and the laboratory's standard on the settings page. Each grid takes from it its
// columns of the S-classes (number and name) and of their parameters (kind, conditions and links),
// their captions (also the fields' labels), widths, required fields and key groups, the
// laboratory's parameter grid also its bands; both windows read and the dairy editor stores their
// rows through the columns it names.
#include "platform/ui/kv_fieldtable.h"
#include "platform/ui/kv_grid.h"

namespace kv::fb {
class Transaction;
}

namespace kvSKlasseColumns {

enum class TGrid { Molkerei, Labor };

// The S-classes' fields (KV_MOLK_SKL) in column order.
kvui::TkvFieldTable Klassen(TGrid grid);
// The parameters' fields (KV_MOLK_SKL_ART) in column order.
kvui::TkvFieldTable Parameter(TGrid grid);
// The bands over the parameters' columns (the Band of Parameter indexes them); none for a grid without.
QList<kvui::TkvGridBand> Bands(TGrid grid);

// True for a key column the grid shows by its text (the links' words), false for one it shows by
// its short name (the comparisons' signs).
bool KeyShownAsText(TGrid grid, const QString &field);

// The table a grid's rows live in (also its generator): KV_MOLK_SKL_ART for the parameters, else KV_MOLK_SKL.
QString Table(bool parameter);
// The columns a row is stored with, in the table's order: the owner (the dairy, the S-class), the
// grid's fields and JOB.
QStringList StoredFields(bool parameter);
// The rows of a dairy's S-classes (:ID the dairy, by number) or of an S-class's parameters (:ID the
// S-class, in the order typed): the key and the stored columns.
QString SelectSQL(bool parameter);
// Stores the row with the stored columns (texts without their blanks): an update, or an insert
// with the next value of the table's generator as its ID.
void Store(kv::fb::Transaction &tr, TDataSet &ds, bool parameter);

} // namespace kvSKlasseColumns
