#include "database/ui/kvKeyFields.h"

namespace hvsFIBSearchBox_ui {

void AddKeyFields(TkvSearchBox &box, const kvui::TkvFieldTable &table, TKVSchlAnzeige display)
{
    for (const kvui::TkvFieldDef &d : table) {
        if (d.KeyGroup == 0)
            continue;
        auto *k = static_cast<TkvsSchluessel *>(box.AddItem(d.FieldName, QStringLiteral("TkvsSchluessel")).Properties());
        k->SetGruppe(d.KeyGroup);
        k->SetAnzeige(display);
    }
}

} // namespace hvsFIBSearchBox_ui
