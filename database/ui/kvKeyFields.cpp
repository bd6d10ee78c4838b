#include "database/ui/kvKeyFields.h"

#include "database/data/hvsFIBQuery.h"
#include "database/product/kvFieldKeys.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "platform/ui/kv_dbedits.h"

#include <QFormLayout>
#include <QLabel>

namespace hvsFIBSearchBox_ui {

void AddKeyFields(TkvSearchBox &box, const kvui::TkvFieldTable &table, TKVSchlAnzeige display, int group)
{
    for (const kvui::TkvFieldDef &d : table) {
        if (!d.Key)
            continue;
        const int keyGroup = kvFieldKeys::Group(d.FieldName, d.KeySet);
        if (group != 0 && keyGroup != group)
            continue;
        auto *k = static_cast<TkvsSchluessel *>(box.AddItem(d.FieldName, QStringLiteral("TkvsSchluessel")).Properties());
        k->SetGruppe(keyGroup);
        k->SetAnzeige(display);
        // a field only shown with one of its texts gives that text while an edit has the focus
        // too, and offers no choices (the read-only item knows no "short - long" form)
        if (d.ReadOnly && display != TKVSchlAnzeige::saKurznameText) {
            k->ReadOnly = true;
            k->KurzText = display == TKVSchlAnzeige::saKurzname;
        }
    }
}

namespace {

// The keys the item offers, each with its text as the field shows it (the list's first column is
// the key).
QList<std::pair<QString, QVariant>> keyItems(TCustomHvsFIBSearch &s)
{
    QList<std::pair<QString, QVariant>> items;
    s.CloseList();
    ThvsFIBQuery &list = s.ListDataSet();
    list.Open();
    for (list.First(); !list.Eof(); list.Next()) {
        const QVariant key = list.Fields(0)->Value();
        items.append({s.GetKeyText(key.toInt(), true), key});
    }
    list.Close();
    return items;
}

} // namespace

QHash<QString, QWidget *> KeyEditors(TkvSearchBox &box, const kvui::TkvFieldTable &table, QFormLayout *layout,
                                     TDataSource *source)
{
    QHash<QString, QWidget *> made;
    bool replaced = false;
    QWidget *parent = layout->parentWidget();
    for (const kvui::TkvFieldDef &d : table) {
        ThvsFIBSearchItem *item = d.Key ? box.ItemOf(d.FieldName) : nullptr;
        const QString name = QStringLiteral("ed") + d.FieldName;
        QWidget *plain = nullptr;
        int row = -1;
        for (int r = 0; item && !plain && r < layout->rowCount(); ++r)
            if (QLayoutItem *li = layout->itemAt(r, QFormLayout::FieldRole); li && li->widget() && li->widget()->objectName() == name) {
                plain = li->widget();
                row = r;
            }
        if (!plain)
            continue;
        // a fixed drop-down keeps its face: the group's keys become its entries
        if (auto *combo = qobject_cast<kvui::TkvDBComboBox *>(plain); combo && item->Properties()) {
            combo->SetItems(keyItems(*item->Properties()));
            made.insert(d.FieldName, combo);
            continue;
        }
        replaced = true;
        QWidget *edit = CreateEdit(*item, source, parent);
        edit->setObjectName(name);
        plain->setObjectName(QString());
        if (auto *label = qobject_cast<QLabel *>(layout->labelForField(plain)))
            label->setBuddy(edit);
        layout->removeWidget(plain);
        plain->hide();
        layout->setWidget(row, QFormLayout::FieldRole, edit);
        made.insert(d.FieldName, edit);
    }
    if (replaced)
        kvui::TabOrderByRows(layout);
    return made;
}

} // namespace hvsFIBSearchBox_ui
