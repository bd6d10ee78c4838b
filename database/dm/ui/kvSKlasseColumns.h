#pragma once
// The one table of the S-class columns for the two places that edit a dairy's S-classes: the
// dairy editor and the laboratory's standard on the settings page. Each grid takes from it its
// columns of the S-classes (number and name) and of their parameters (kind, conditions and links),
// their captions (also the fields' labels), widths, required fields and key groups, the
// laboratory's parameter grid also its bands.
#include "platform/ui/kv_fieldtable.h"
#include "platform/ui/kv_grid.h"

namespace kvSKlasseColumns {

enum class TGrid { Molkerei, Labor };

// The S-classes' fields (KV_MOLK_SKL) in column order.
kvui::TkvFieldTable Klassen(TGrid grid);
// The parameters' fields (KV_MOLK_SKL_ART) in column order.
kvui::TkvFieldTable Parameter(TGrid grid);
// The bands over the parameters' columns (the Band of Parameter indexes them); none for a grid without.
QList<kvui::TkvGridBand> Bands(TGrid grid);

} // namespace kvSKlasseColumns
