/*
 * Turns a declarative table of field definitions into dataset fields, grid columns and form rows
 * with bound editors. CreateFields adds what the dataset lacks and then applies captions, formats
 * and required marks; BuildEditorRows creates the editors and binds them by field name to one data
 * source. Beside and TabOrderByRows then refine the finished form, and CheckRequired tests the
 * current record against the same table.
 */
#include "platform/ui/kv_fieldtable.h"

#include "platform/ui/kv_dbedits.h"

#include <QChildEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace kvui {

// Returns the first match, pointing into the table, so the pointer is good only while the table
// lives unchanged.
const TkvFieldDef *FindFieldDef(const TkvFieldTable &table, const QString &fieldName)
{
    for (const TkvFieldDef &s : table)
        if (s.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// Definitions without a field in the dataset are skipped, and an empty caption or format leaves
// the field's own setting alone.
void ApplyToFields(const TkvFieldTable &table, TDataSet &dataSet)
{
    for (const TkvFieldDef &s : table) {
        TField *f = dataSet.FindField(s.FieldName);
        if (!f)
            continue;
        if (!s.Caption.isEmpty())
            f->SetDisplayLabel(s.Caption);
        // The table can add the required mark but never takes away one the field already has.
        f->Required = f->Required || s.Required;
        if (!s.DisplayFormat.isEmpty())
            f->DisplayFormat = s.DisplayFormat;
        if (!s.EditFormat.isEmpty())
            f->EditFormat = s.EditFormat;
    }
}

void CreateFields(const TkvFieldTable &table, TDataSet &dataSet)
{
    // An existing field keeps its type and size; a definition of type ftUnknown only describes a
    // field and never creates one.
    for (const TkvFieldDef &s : table)
        if (s.DataType != ftUnknown && !dataSet.FindField(s.FieldName))
            dataSet.AddField(s.FieldName, s.DataType, s.Size);
    // Runs after the adding, so that new fields get their captions and formats too.
    ApplyToFields(table, dataSet);
}

QList<TkvColumn> GridColumns(const TkvFieldTable &table)
{
    QList<TkvColumn> columns;
    for (const TkvFieldDef &s : table) {
        if (!s.InGrid)
            continue;
        TkvColumn c(s.FieldName);
        c.Caption = s.Caption;
        c.Width = s.Width;
        c.ReadOnly = s.ReadOnly;
        c.Band = s.Band;
        c.Summary = s.Summary;
        c.SummaryFormat = s.SummaryFormat;
        c.CheckBox = s.Editor == TkvEditorKind::CheckBox;
        c.CheckedValue = s.CheckedValue;
        c.UncheckedValue = s.UncheckedValue;
        columns << c;
    }
    return columns;
}

// The result follows the order of names, not of the table; a name that matches nothing is left out
// without an error.
TkvFieldTable FieldSubset(const TkvFieldTable &table, const QStringList &names)
{
    TkvFieldTable out;
    for (const QString &n : names) {
        // A name may carry a caption to choose between definitions of the same field: "Ort#Stadt"
        // takes the "Ort" captioned "Stadt". Only the first '#' separates, so "A#B#C" looks for
        // the caption "B#C". The caption must match in case, the name need not.
        const QString name = n.section(QLatin1Char('#'), 0, 0), caption = n.section(QLatin1Char('#'), 1);
        for (const TkvFieldDef &s : table)
            if (s.FieldName.compare(name, Qt::CaseInsensitive) == 0 && (caption.isEmpty() || caption == s.Caption)) {
                out.push_back(s);
                break;
            }
    }
    return out;
}

namespace {
// The bound part is handed out through aware because a plain QWidget pointer does not give access
// to it. For the kind None both results stay null.
QWidget *makeEditor(const TkvFieldDef &s, QWidget *parent, TkvDataAware *&aware)
{
    switch (s.Editor) {
    case TkvEditorKind::Edit: {
        auto *e = new TkvDBEdit(parent);
        aware = e;
        return e;
    }
    case TkvEditorKind::Number: {
        auto *e = new TkvDBNumberEdit(parent);
        aware = e;
        return e;
    }
    case TkvEditorKind::Memo: {
        auto *e = new TkvDBMemo(parent);
        aware = e;
        return e;
    }
    case TkvEditorKind::CheckBox: {
        auto *e = new TkvDBCheckBox(s.Caption, parent);
        e->ValueChecked = s.CheckedValue;
        e->ValueUnchecked = s.UncheckedValue;
        aware = e;
        return e;
    }
    case TkvEditorKind::Combo: {
        auto *e = new TkvDBComboBox(parent);
        // Has to precede SetItems, which decides by it whether to add the empty entry.
        e->AllowEmpty = !s.Required;
        if (!s.Items.isEmpty())
            e->SetItems(s.Items);
        aware = e;
        return e;
    }
    case TkvEditorKind::RadioGroup: {
        auto *e = new TkvDBRadioGroup(QLatin1Char(' ') + s.Caption + QLatin1Char(' '), parent);
        e->SetItems(s.Items);
        aware = e;
        return e;
    }
    case TkvEditorKind::Date: {
        auto *e = new TkvDBDateEdit(parent);
        aware = e;
        return e;
    }
    case TkvEditorKind::Month: {
        auto *e = new TkvDBMonthEdit(parent);
        aware = e;
        return e;
    }
    case TkvEditorKind::None:
        break;
    }
    return nullptr;
}
// The box of an editor and what its window puts beside it: those follow the editor when the user
// tabs, wherever in the window they were made.
class TkvBesideBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void childEvent(QChildEvent *e) override
    {
        QWidget::childEvent(e);
        // ChildPolished arrives when the child is fully constructed; at ChildAdded its constructor
        // may still be running and its focus policy not yet set.
        if (e->type() != QEvent::ChildPolished || !layout())
            return;
        QWidget *prev = nullptr;
        for (int i = 0; i < layout()->count(); ++i) {
            QWidget *w = layout()->itemAt(i)->widget();
            // Spacers and nested layouts have no widget, and labels take no focus; the chain skips
            // over both.
            if (!w || w->focusPolicy() == Qt::NoFocus)
                continue;
            if (prev)
                QWidget::setTabOrder(prev, w);
            prev = w;
        }
    }
};

} // namespace

// Moves the editor out of its form cell into a box in the same row and returns the box's layout,
// to which the caller adds further widgets. Null when there is no such editor or it is not
// directly in the form, as on a second call for the same field.
QHBoxLayout *TkvEditorRows::Beside(const QString &fieldName) const
{
    QWidget *editor = Editor(fieldName);
    if (!editor || !Layout)
        return nullptr;
    int row = -1;
    QFormLayout::ItemRole role;
    Layout->getWidgetPosition(editor, &row, &role);
    if (row < 0)
        return nullptr;
    auto *box = new TkvBesideBox(editor->parentWidget());
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    // The cell must be emptied before the box can take it; the row itself and its label remain.
    Layout->removeWidget(editor);
    h->addWidget(editor);
    Layout->setWidget(row, QFormLayout::FieldRole, box);
    return h;
}

TkvEditorRows BuildEditorRows(const TkvFieldTable &table, TDataSource *source, QWidget *parent)
{
    TkvEditorRows rows;
    // Created without a parent: the caller has to install it, while the editors already belong to
    // parent.
    rows.Layout = new QFormLayout;
    for (const TkvFieldDef &s : table) {
        TkvDataAware *aware = nullptr;
        QWidget *editor = makeEditor(s, parent, aware);
        if (!editor)
            continue;
        editor->setObjectName(QStringLiteral("ed") + s.FieldName);
        // Set before the binding calls, whose reloads already ask ReadOnly().
        aware->Binding().EditorReadOnly = s.ReadOnly;
        // With a name but no source yet, the binding disables the editor; the reload in
        // SetDataSource enables it again once the field is found.
        aware->SetDataField(s.FieldName);
        aware->SetDataSource(source);
        // Check boxes and radio groups carry their own caption: the first gets an empty label, the
        // second spans both columns.
        if (s.Editor == TkvEditorKind::CheckBox) {
            rows.Layout->addRow(QString(), editor);
        } else if (s.Editor == TkvEditorKind::RadioGroup) {
            rows.Layout->addRow(editor);
        } else {
            auto *label = new QLabel(s.Caption + QLatin1Char(':'), parent);
            label->setBuddy(editor);
            rows.Layout->addRow(label, editor);
        }
        rows.editors_.insert(s.FieldName.toUpper(), editor);
        rows.order_ << editor;
    }
    return rows;
}

// Stops at the first gap in table order. A string of blanks counts as empty, a numeric 0 as a
// value, and a field missing from the dataset is passed over.
void CheckRequired(const TkvFieldTable &table, TDataSet &dataSet)
{
    for (const TkvFieldDef &s : table) {
        if (!s.Required)
            continue;
        TField *f = dataSet.FindField(s.FieldName);
        if (!f || (!f->IsNull() && !(f->IsStringField() && f->AsString().trimmed().isEmpty())))
            continue;
        // Moves the cursor before the throw, through the OnFocusControl handler of an editor bound
        // to the field.
        f->FocusControl();
        throw EDatabaseError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(f->DisplayName()));
    }
}

void TabOrderByRows(QFormLayout *layout)
{
    // a field read-only for now (its data set not yet open or in edit) keeps its place: it
    // takes its Tab stop back once it can be typed in
    QList<QWidget *> chain;
    // A widget that takes focus itself joins the chain. A container such as a plain group box,
    // which takes none, is replaced by its focusable descendants, leaving out those that pass
    // their focus to a proxy.
    auto take = [&chain](QWidget *w) {
        if (w->focusPolicy() != Qt::NoFocus) {
            chain << w;
            return;
        }
        // a row of several widgets: its focusable ones in their order
        for (QWidget *c : w->findChildren<QWidget *>())
            if (c->focusPolicy() != Qt::NoFocus && !c->focusProxy())
                chain << c;
    };
    for (int row = 0; row < layout->rowCount(); ++row)
        for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
            if (QLayoutItem *item = layout->itemAt(row, role); item && item->widget() && !qobject_cast<QLabel *>(item->widget()))
                take(item->widget());
    // Links neighbours front to back: for a, b, c first a to b, then b to c. A chain of fewer than
    // two widgets changes nothing.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

} // namespace kvui
