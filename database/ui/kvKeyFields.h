#pragma once
// The key look-ups a window's field table names (TkvFieldDef::KeyGroup) made in its search box.
#include "database/product/kvStdSearch.h"
#include "platform/ui/kv_fieldtable.h"

namespace hvsFIBSearchBox_ui {

// A key item per field of the table with a key group, shown as `display`: the field's text, the
// choices of its column or editor and the check of typed keys all come from that item.
void AddKeyFields(TkvSearchBox &box, const kvui::TkvFieldTable &table, TKVSchlAnzeige display = TKVSchlAnzeige::saKurzname);

} // namespace hvsFIBSearchBox_ui
