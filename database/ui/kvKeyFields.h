#pragma once
// The key look-ups a window's field table names (TkvFieldDef::Key) made in its search box, each
// with the key group the key table (kvFieldKeys) declares for the field.
#include "database/product/kvStdSearch.h"
#include "platform/ui/kv_fieldtable.h"

#include <QHash>

class QFormLayout;
class QWidget;
class TDataSource;

namespace hvsFIBSearchBox_ui {

// A key item per key field of the table (only `group`'s fields when not 0), shown as
// `display`: the field's text, the choices of its column or editor and the check of typed keys all
// come from that item; a read-only field's item shows its text also as the edit text.
void AddKeyFields(TkvSearchBox &box, const kvui::TkvFieldTable &table, TKVSchlAnzeige display = TKVSchlAnzeige::saKurzname,
                  int group = 0);

// The plain editors BuildEditorRows made in `layout` for the table's key fields (after
// AddKeyFields) replaced by the key's own editor, which takes the plain one's name, row and label;
// the tab order follows the rows. A field whose editor is a fixed drop-down (Editor Combo) keeps
// it, its entries the group's keys with their texts. The key editors by field name.
QHash<QString, QWidget *> KeyEditors(TkvSearchBox &box, const kvui::TkvFieldTable &table, QFormLayout *layout,
                                     TDataSource *source);

} // namespace hvsFIBSearchBox_ui
