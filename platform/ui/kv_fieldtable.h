#pragma once
// One field table per window: each field the window shows is declared once, with designated
// initialisers, and the grid columns, the labelled editor rows with their bindings, the field
// settings and the required-field check are all made from that table.
//
//   static const kvui::TkvFieldTable Fields = {
//       {.FieldName = "NUMMER", .Caption = "Nummer", .Width = 80, .Required = true, .Search = true},
//       {.FieldName = "PREIS", .Caption = "Preis", .Editor = kvui::TkvEditorKind::Number,
//        .DisplayFormat = ",0.00"},
//   };
//   grid->SetColumns(kvui::GridColumns(Fields));
//   kvui::TkvEditorRows rows = kvui::BuildEditorRows(Fields, &source, this);
#include "platform/ui/kv_datamodel.h"

#include <QStringList>
#include <QWidget>

// Field tables leave the members they do not name at their defaults on purpose; g++ 12 would warn
// about each of them in every window that includes this header.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <QHash>
#include <QList>
#include <initializer_list>
#include <vector>

class QFormLayout;
class QHBoxLayout;
class QWidget;

namespace kvui {

class TkvDBEdit;
class TkvDBComboBox;
class TkvDataAware;

// RadioGroup: a titled group of radio buttons from Items, one row of its own.
enum class TkvEditorKind { Edit, Number, Memo, CheckBox, Combo, Date, Month, RadioGroup, None };

struct TkvFieldDef {
    QString FieldName;
    QString Caption;                       // label and column header; empty: the field's label
    TFieldType DataType = ftUnknown;       // for memory tables made from the table (CreateFields)
    int Size = 0;                          // text fields: length
    TkvEditorKind Editor = TkvEditorKind::Edit;   // None: only a grid column
    int Width = 0;                         // column width in pixels; 0: from the field
    bool Required = false;                 // a blank value is refused before posting
    QString DisplayFormat;                 // FormatFloat / FormatDateTime pattern
    QString EditFormat;                    // numeric fields while edited
    bool ReadOnly = false;                 // the user cannot change it (column and editor)
    bool Search = false;                   // the selection list's search box looks here
    bool InGrid = true;                    // a grid column
    int Band = -1;                         // band of the grid column
    TkvColumn::TSummary Summary = TkvColumn::skNone;
    QString SummaryFormat;
    QVariant CheckedValue = true;          // check boxes (editor and column)
    QVariant UncheckedValue = false;
    QList<std::pair<QString, QVariant>> Items;   // fixed items of a combo box or radio group (text, value)
    // A key: the window's search box shows its text, offers its group's keys in the column or
    // editor and checks typed ones (hvsFIBSearchBox_ui::AddKeyFields). The group is the one the
    // key table (kvFieldKeys) declares for the field's name, never written here.
    bool Key = false;
    // For a name that holds another key in this set of fields than elsewhere (a recipient's "TYP"):
    // the set the key table declares it for.
    QString KeySet;
};

using TkvFieldTable = std::vector<TkvFieldDef>;

// The definition of a field (case-insensitive), or none.
const TkvFieldDef *FindFieldDef(const TkvFieldTable &table, const QString &fieldName);

// Caption, required and formats onto the dataset's fields; entries the dataset lacks are left
// out (a window's one table may describe the fields of several of its datasets).
void ApplyToFields(const TkvFieldTable &table, TDataSet &dataSet);
// For a memory table (closed): a field per entry with a DataType, then ApplyToFields.
void CreateFields(const TkvFieldTable &table, TDataSet &dataSet);

// The grid columns in table order (fields with InGrid).
QList<TkvColumn> GridColumns(const TkvFieldTable &table);
// The definitions of the named fields in the order of the names (case-insensitive); a name the
// table lacks is left out. "NAME#Caption" takes the definition of that name with that caption,
// for a table that describes one field name for several datasets.
TkvFieldTable FieldSubset(const TkvFieldTable &table, const QStringList &names);

// The editors made for a table: a form layout of "Caption" rows, each editor bound to its field.
class TkvEditorRows {
public:
    QFormLayout *Layout = nullptr;
    // The editor of a field (null when the field has none).
    QWidget *Editor(const QString &fieldName) const { return editors_.value(fieldName.toUpper()); }
    template <class T>
    T *As(const QString &fieldName) const { return qobject_cast<T *>(Editor(fieldName)); }
    const QList<QWidget *> &Editors() const { return order_; }
    // Moves a field's editor into a box that stays in its row, for widgets that belong beside it (a
    // chooser button); returns the box's layout holding the editor, or null when the field has none.
    QHBoxLayout *Beside(const QString &fieldName) const;

private:
    friend TkvEditorRows BuildEditorRows(const TkvFieldTable &, TDataSource *, QWidget *);
    QHash<QString, QWidget *> editors_;
    QList<QWidget *> order_;
};

// For a widget the window fills by hand rather than binding (a month input, a read-only head, a
// group of buttons): names the field it shows, as a bound editor names its DataField.
inline void ShowsField(QWidget *widget, const QString &fieldName) { widget->setProperty("DataField", fieldName); }

// Makes an editor per field that has one, labelled with its caption (the label's buddy), bound
// to the source; the layout is not yet placed (the caller adds it where it belongs).
TkvEditorRows BuildEditorRows(const TkvFieldTable &table, TDataSource *source, QWidget *parent);

// Tab goes down the rows as they stand, also after editors were put into rows later (a search
// edit in place of a plain one, a row inserted at the top).
void TabOrderByRows(QFormLayout *layout);

// Before posting (fields the dataset lacks left out): the first required field without a value (a blank text counts as none) takes
// the focus and "Feld '<caption>' muss einen Wert haben" is raised.
void CheckRequired(const TkvFieldTable &table, TDataSet &dataSet);

} // namespace kvui
