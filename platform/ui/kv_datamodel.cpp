/*
 * Presents a dataset's records as table rows and writes cell edits back into it. The nested link
 * receives the dataset's notifications and turns them into model signals; lastCount, the row count
 * last told to the views, shows it whether rows came or went. Reading a cell goes through
 * FieldOf() and then a record scope, under which the dataset's field objects read that row.
 * Writing instead moves the dataset itself to the row and then edits. The column list is replaced
 * only inside a model reset.
 */
#include "platform/ui/kv_datamodel.h"

#include "platform/core/kv_format.h"

#include <QScopedValueRollback>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace kvui {

// The model owns the link through link_, so the raw back pointer stays valid as long as the link
// exists. Being nested, the link may call the model's private refresh() and reset().
class TkvDataSetModel::Link : public TDataLink {
public:
    explicit Link(TkvDataSetModel *m) : model(m) {}
    TkvDataSetModel *model;

protected:
    // A query reopened or read again keeps its columns: the rows are told, not the whole model
    void ActiveChanged() override { model->refresh(); }
    void DataSetChanged() override { model->refresh(); }
    void LayoutChanged() override { model->refresh(); }
    void EditingChanged() override
    {
        // Compared with the remembered flag, so that insertStarted goes out once on entering
        // dsInsert and not again while the dataset is still inserting.
        const bool nowInserting = model->DataSet() && model->DataSet()->State() == dsInsert;
        const bool started = nowInserting && !inserting;
        inserting = nowInserting;
        const int row = model->CurrentRow();
        // Beginning or cancelling an insert can change the number of rows, which needs a reset; a
        // mere change of state only renews the current row's indicator.
        if (model->rowCount() != lastCount)
            model->reset();
        else if (row >= 0)
            emit model->headerDataChanged(Qt::Vertical, row, row);
        // Sent last, when the views already know the new row and a receiver can address it.
        if (started)
            emit model->insertStarted(model->CurrentRow());
    }
    void DataSetScrolled(int) override
    {
        // With the count unchanged only the cursor moved. reset() reports the current row too, so
        // both ways end in currentRowChanged.
        if (model->rowCount() != lastCount)
            return model->reset();
        emit model->currentRowChanged(model->CurrentRow());
    }
    void UpdateData() override { wantPendingEdit(); }
    void RecordChanged(TField *) override
    {
        // The field argument is ignored: the whole row is told, so cells whose text or style
        // depends on the changed field are repainted too.
        if (model->rowCount() != lastCount)
            return model->reset();
        const int row = model->CurrentRow();
        if (row >= 0 && model->columnCount() > 0)
            emit model->dataChanged(model->index(row, 0), model->index(row, model->columnCount() - 1));
        emit model->summariesChanged();
    }

public:
    // Code that announces rows has to update this as well, or the next notification takes the
    // difference for a new change.
    int lastCount = 0;
    bool inserting = false;

private:
    void wantPendingEdit()
    {
        // setData() holds writing_ for its whole run, including the move to another row, so a post
        // caused by that move does not reach an open editor as a request to write.
        if (!model->writing_)
            emit model->pendingEditWanted();
    }
};

TkvDataSetModel::TkvDataSetModel(QObject *parent) : QAbstractTableModel(parent), link_(new Link(this)) {}

TkvDataSetModel::~TkvDataSetModel()
{
    // leave the source quietly: nobody looks at this model any more
    link_->OnDataSetChanged = nullptr;
    // Detaching may call the link's handlers, which emit through the model, so the signals are
    // blocked before it and not after.
    blockSignals(true);
    link_->SetDataSource(nullptr);
}

void TkvDataSetModel::SetDataSource(TDataSource *source)
{
    link_->SetDataSource(source);
    // Runs whatever the link has reported meanwhile, so that default columns, lastCount and the
    // remembered captions belong to the new source.
    reset();
}

TDataSource *TkvDataSetModel::DataSource() const { return link_->DataSource(); }
TDataSet *TkvDataSetModel::DataSet() const { return link_->DataSet(); }

void TkvDataSetModel::SetColumns(const QList<TkvColumn> &columns)
{
    beginResetModel();
    columns_ = columns;
    // An empty list switches to generated columns, which reset() rebuilds from the dataset; a list
    // given here is kept when the dataset is reopened.
    ownColumns_ = !columns.isEmpty();
    if (!ownColumns_)
        defaultColumns();
    // Taken once the columns are in place: refresh() compares with this list to find the headers
    // that changed.
    shownCaptions_ = captions();
    endResetModel();
    sayFieldsWithoutColumn();
}

void TkvDataSetModel::defaultColumns()
{
    columns_ = fieldColumns();
}

// Asks for a dataset but not for an active one. Hidden fields are skipped, so a column number is
// not a field number: with fields A, hidden B and C, C becomes column 1.
QList<TkvColumn> TkvDataSetModel::fieldColumns() const
{
    QList<TkvColumn> out;
    TDataSet *ds = DataSet();
    if (!ds)
        return out;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField *f = ds->Fields(i);
        if (!f->Visible)
            continue;
        TkvColumn c;
        c.FieldName = f->FieldName();
        c.CheckBox = f->DataType() == ftBoolean;
        out << c;
    }
    return out;
}

QStringList TkvDataSetModel::captions() const
{
    QStringList out;
    out.reserve(columns_.size());
    for (int c = 0; c < columns_.size(); ++c)
        out << headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

// Rows are announced as removed or inserted at the end, wherever in the dataset it happened; the
// kept rows are then all reported as changed, which covers any shift among them. Going from 10
// rows to 8 removes rows 8 and 9 and reports 0 to 7 as changed.
void TkvDataSetModel::refresh()
{
    sayFieldsWithoutColumn();
    if (!ownColumns_) {
        const QList<TkvColumn> fields = fieldColumns();
        const bool same = std::equal(fields.begin(), fields.end(), columns_.begin(), columns_.end(),
                                     [](const TkvColumn &a, const TkvColumn &b) {
                                         // fieldColumns() fills in only these two from the field,
                                         // so a width or style set later on a generated column
                                         // does not cause a reset.
                                         return a.FieldName == b.FieldName && a.CheckBox == b.CheckBox;
                                     });
        // This way out emits no rowsRefreshed; the views get the model reset instead.
        if (!same)
            return reset();
    }
    // A reset would make the views forget their rows' layout and measure their headers anew:
    // the rows that came or went are told, the ones that stayed change their data.
    const QScopedValueRollback busy(refreshing_, true);
    const int before = link_->lastCount;
    const int after = link_->Active() ? DataSet()->DisplayCount() : 0;
    if (after < before) {
        // The dataset already has its new count, but views may ask rowCount() during the begin
        // call and must still get the old one. announced_ supplies it and is dropped before the
        // end call, when the new count has to show.
        announced_ = before;
        beginRemoveRows({}, after, before - 1);
        announced_ = -1;
        link_->lastCount = after;
        endRemoveRows();
    } else if (after > before) {
        announced_ = before;
        beginInsertRows({}, before, after - 1);
        announced_ = -1;
        link_->lastCount = after;
        endInsertRows();
    }
    // The rows that exist before and after: from 3 rows to 5 these are 0 to 2, the others being
    // covered by their insertion. Without a row or a column there is no corner index to report.
    if (const int kept = std::min(before, after); kept > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, kept - 1);
    }
    // captions from fields (their display labels) may differ now; a header measures itself
    // again for a changed caption only
    const QStringList now = captions();
    for (int c = 0; c < now.size(); ++c)
        if (c >= shownCaptions_.size() || now[c] != shownCaptions_[c])
            emit headerDataChanged(Qt::Horizontal, c, c);
    shownCaptions_ = now;
    // Cleared by hand so that Refreshing() is already false for receivers of the signals below;
    // the rollback above serves when an exception leaves the method earlier.
    refreshing_ = false;
    emit rowsRefreshed();
    emit currentRowChanged(CurrentRow());
    emit summariesChanged();
}

// Columns, count and captions all change between the begin and end calls, because views read the
// model again as soon as the reset ends.
void TkvDataSetModel::reset()
{
    beginResetModel();
    if (!ownColumns_)
        defaultColumns();
    link_->lastCount = link_->Active() ? DataSet()->DisplayCount() : 0;
    shownCaptions_ = captions();
    endResetModel();
    emit currentRowChanged(CurrentRow());
    emit summariesChanged();
}

// Returns null unless the dataset is active, the column exists and its field is found. One check
// of the result therefore covers all three for the callers, and an invalid index, whose column is
// -1, is caught here too.
TField *TkvDataSetModel::FieldOf(int column) const
{
    TDataSet *ds = DataSet();
    if (!ds || column < 0 || column >= columns_.size() || !link_->Active())
        return nullptr;
    return ds->FindField(columns_[column].FieldName);
}

QStringList TkvDataSetModel::FieldsWithoutColumn() const
{
    QStringList out;
    TDataSet *ds = DataSet();
    if (!ds || !link_->Active())
        return out;
    for (const TkvColumn &c : columns_)
        if (!c.FieldName.isEmpty() && !ds->FindField(c.FieldName))
            out << c.FieldName;
    return out;
}

void TkvDataSetModel::sayFieldsWithoutColumn()
{
    // a grid column whose field the dataset lacks shows an empty column nobody questions
    const QStringList without = FieldsWithoutColumn();
    for (const QString &f : without) {
        if (withoutColumnSaid_.contains(f))
            continue;
        // Kept for the model's lifetime: refresh() comes here on every notification and would
        // otherwise log the same column each time.
        withoutColumnSaid_.insert(f);
        // Qualified because the item model's parent(QModelIndex) hides QObject::parent().
        const auto *grid = qobject_cast<const QWidget *>(QObject::parent());
        const QWidget *window = grid ? grid->window() : nullptr;
        qWarning("Spalte \"%s\" fehlt in der Datenmenge des Fensters \"%s\" (%s)", qPrintable(f),
                 window ? qPrintable(window->windowTitle()) : "", window ? window->metaObject()->className() : "");
    }
}

int TkvDataSetModel::ColumnOfField(const QString &fieldName) const
{
    // When several columns show the same field, the first one is returned.
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int TkvDataSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (announced_ >= 0)
        return announced_; // the rows the views know, while they are told of a change
    if (!link_->Active())
        return 0;
    return DataSet()->DisplayCount();
}

int TkvDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

int TkvDataSetModel::CurrentRow() const
{
    // An insert into an empty dataset does have a current row, the new record, so being empty
    // alone does not give -1.
    if (!link_->Active() || (DataSet()->IsEmpty() && DataSet()->State() != dsInsert))
        return -1;
    return DataSet()->ActiveIndex();
}

void TkvDataSetModel::SetCurrentRow(int row)
{
    // Record numbers start at 1, so row 4 is record 5. Asking for the row that is already current
    // leaves the dataset and a pending edit alone.
    if (link_->Active() && row >= 0 && row != CurrentRow())
        DataSet()->SetRecNo(row + 1);
}

QVariant TkvDataSetModel::RowValue(int row, const QString &fieldName) const
{
    TDataSet *ds = DataSet();
    // The row is checked before the scope moves to it; a row out of range gives an invalid value,
    // as an unknown field does.
    if (!ds || !link_->Active() || row < 0 || row >= ds->DisplayCount())
        return {};
    TDataSet::TRecordScope scope(*ds, row);
    TField *f = ds->FindField(fieldName);
    return f ? f->Value() : QVariant();
}

QString TkvDataSetModel::RowDisplayText(int row, const QString &fieldName) const
{
    TDataSet *ds = DataSet();
    if (!ds || !link_->Active() || row < 0 || row >= ds->DisplayCount())
        return {};
    TDataSet::TRecordScope scope(*ds, row);
    TField *f = ds->FindField(fieldName);
    return f ? f->DisplayText() : QString();
}

QStringList TkvDataSetModel::RowDisplayTexts(const QString &fieldName) const
{
    TDataSet *ds = DataSet();
    TField *f = ds && link_->Active() ? ds->FindField(fieldName) : nullptr;
    // An unknown field still yields one empty text per row, so a caller can index the list by row
    // in either case.
    if (!f)
        return QStringList(ds && link_->Active() ? ds->DisplayCount() : 0);
    // Rows sorted by the field repeat its value: a text shown for the value alone (no handler
    // of the window's, which may read the row's other fields) is formatted once per run of rows.
    const bool byValue = !f->OnGetText;
    QStringList texts;
    texts.reserve(ds->DisplayCount());
    QVariant last;
    for (int row = 0; row < ds->DisplayCount(); ++row) {
        TDataSet::TRecordScope scope(*ds, row);
        if (!byValue) {
            texts << f->DisplayText();
            continue;
        }
        QVariant value = f->Value();
        // Values 5, 5, 7 are formatted twice and give three texts. The null state is compared
        // separately, so a null cannot take over the text of a value that merely compares equal to
        // it.
        if (row == 0 || value != last || value.isNull() != last.isNull())
            texts << f->DisplayText();
        else
            texts << texts.constLast();
        last = std::move(value);
    }
    return texts;
}

QVariant TkvDataSetModel::data(const QModelIndex &index, int role) const
{
    // A span of one role, so that single and combined requests share the same code.
    QModelRoleData value(role);
    multiData(index, QModelRoleDataSpan(value));
    return value.data();
}

namespace {

// Empty, or a number as shown ("-0,520", "1.200", ".5").
bool showsNumber(const QString &text)
{
    // a number, formatted ("-1.234,5", "12 %"): a key's text that starts with a digit
    // ("1.Notif.ZZ", "0 - wie Einstellung") reads as text
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    bool digit = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit())
            digit = true;
        else if (c != QLatin1Char(',') && c != QLatin1Char('.') && c != QLatin1Char(' ') && c != QChar(0x00A0) && c != QLatin1Char('%'))
            return false;
    }
    // An empty text counts as a number, which keeps an empty cell of a numeric field aligned with
    // its neighbours; a lone "-" has no digit and does not count.
    return t.isEmpty() || digit;
}

} // namespace

void TkvDataSetModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    // Roles that are not set below must read as empty, whatever the caller's span held before.
    for (QModelRoleData &value : roleDataSpan)
        value.clearData();
    TField *f = FieldOf(index.column());
    if (!f || index.row() >= rowCount())
        return;
    const TkvColumn &col = columns_[index.column()];
    // Stays in force until the method ends, since the column's DisplayText and OnGetCellStyle read
    // the dataset's fields under it.
    TDataSet::TRecordScope scope(*DataSet(), index.row());
    // Filled by the first of the three style roles and reused by the others, so OnGetCellStyle
    // runs at most once per call.
    std::optional<TkvCellStyle> style;
    // the text is shown and decides the alignment: formatted once
    std::optional<QString> shown;
    const auto displayText = [&]() -> const QString & {
        if (!shown)
            shown = col.DisplayText ? col.DisplayText(*f) : f->DisplayText();
        return *shown;
    };
    for (QModelRoleData &value : roleDataSpan) {
        switch (value.role()) {
        case Qt::DisplayRole:
            if (!col.CheckBox)
                value.setData(displayText());
            break;
        case Qt::EditRole:
            // A check box column hands out the raw value, any other the field's edit text, which
            // setData() later compares with what was typed.
            value.setData(col.CheckBox ? f->Value() : QVariant(f->Text()));
            break;
        case Qt::CheckStateRole:
            // Null shows as unchecked. A true boolean field shows as checked even if CheckedValue
            // holds something else.
            if (col.CheckBox)
                value.setData(!f->IsNull() && (TField::SameValue(f->Value(), col.CheckedValue) ||
                                               (f->DataType() == ftBoolean && f->AsBoolean()))
                                  ? Qt::Checked
                                  : Qt::Unchecked);
            break;
        case Qt::TextAlignmentRole: {
            // numbers right; a key shown by its text ("Gefrierpunkt", ">=") reads as text
            const bool right = f->IsNumeric() && showsNumber(displayText());
            value.setData(QVariant::fromValue(right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter));
            break;
        }
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case Qt::FontRole:
            if (!style) {
                // The handler changes a copy that starts from the column's style, so its changes
                // stay with this cell.
                style = col.ContentStyle;
                if (OnGetCellStyle)
                    OnGetCellStyle(index.row(), col.FieldName, *style);
            }
            if (value.role() == Qt::BackgroundRole && style->Background.isValid())
                value.setData(style->Background);
            else if (value.role() == Qt::ForegroundRole && style->Foreground.isValid())
                value.setData(style->Foreground);
            else if (value.role() == Qt::FontRole && style->Bold) {
                QFont font;
                font.setBold(true);
                value.setData(font);
            }
            break;
        default:
            break;
        }
    }
}

Qt::ItemFlags TkvDataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TField *f = FieldOf(index.column());
    if (!f)
        return fl;
    const TkvColumn &col = columns_[index.column()];
    // Without AutoEdit a cell can be changed only while the dataset is already in an edit state.
    // Check box columns become checkable rather than editable, so no text editor opens on them.
    const bool editable = !col.ReadOnly && !f->ReadOnly && !f->Calculated() && DataSet()->CanModify() &&
                          (DataSource()->AutoEdit || IsEditState(DataSet()->State()));
    if (editable)
        fl |= col.CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return fl;
}

bool TkvDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TField *f = FieldOf(index.column());
    if (!f || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const TkvColumn &col = columns_[index.column()];
    const QScopedValueRollback writing(writing_, true);
    SetCurrentRow(index.row());
    // The move can fail, for instance when the old record's pending edit is not accepted; going on
    // would write into the wrong record.
    if (CurrentRow() != index.row())
        return false;
    if (role == Qt::CheckStateRole && col.CheckBox) {
        if (!DataSource()->Edit())
            return false;
        const bool on = value.toInt() == Qt::Checked;
        f->SetValue(on ? col.CheckedValue : col.UncheckedValue);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    // Compared after the move, when the field reads the target row. In an edit state even an equal
    // text is written.
    if (text == f->Text() && !IsEditState(DataSet()->State()))
        return true; // nothing typed: no edit state
    if (!DataSource()->Edit())
        return false;
    f->SetText(text);
    return true;
}

QVariant TkvDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columns_.size())
            return {};
        if (role == Qt::DisplayRole) {
            // Falls back from the column's caption to the field's label and then to the bare field
            // name, which shows while the dataset is closed or lacks the field.
            if (!columns_[section].Caption.isEmpty())
                return columns_[section].Caption;
            TField *f = FieldOf(section);
            return f ? f->DisplayLabel() : columns_[section].FieldName;
        }
        const TkvCellStyle &style = columns_[section].HeaderStyle;
        if (role == Qt::BackgroundRole && style.Background.isValid())
            return style.Background;
        if (role == Qt::ForegroundRole && style.Foreground.isValid())
            return style.Foreground;
        if (role == Qt::FontRole && style.Bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    if (role == Qt::DisplayRole) {
        // the row indicator of the original grids
        if (section != CurrentRow())
            return QString();
        switch (DataSet()->State()) {
        case dsEdit: return QStringLiteral("I");
        case dsInsert: return QStringLiteral("*");
        default: return QStringLiteral("\u25B6");
        }
    }
    return {};
}

QVariant TkvDataSetModel::Summary(int column, const QList<int> *rows) const
{
    TField *f = FieldOf(column);
    if (f && !columns_[column].SummaryField.isEmpty())
        f = DataSet()->FindField(columns_[column].SummaryField);
    if (!f)
        return {};
    const auto kind = columns_[column].Summary;
    if (kind == TkvColumn::skNone)
        return {};
    TDataSet *ds = DataSet();
    double sum = 0, mn = 0, mx = 0;
    int count = 0;
    const int n = rows ? int(rows->size()) : ds->DisplayCount();
    for (int i = 0; i < n; ++i) {
        const int r = rows ? rows->at(i) : i;
        // Rows given by the caller that no longer exist are left out instead of failing.
        if (r < 0 || r >= ds->DisplayCount())
            continue;
        TDataSet::TRecordScope scope(*ds, r);
        // Nulls take no part at all: 4, null and 8 give a count of 2, a sum of 12 and an average
        // of 6.
        if (f->IsNull())
            continue;
        const double v = f->AsFloat();
        sum += v;
        // The first value seeds both limits; starting from 0 would make 0 the minimum of 3 and 5.
        mn = count == 0 ? v : std::min(mn, v);
        mx = count == 0 ? v : std::max(mx, v);
        ++count;
    }
    // With no values, sum and count are 0, while average, minimum and maximum are invalid and
    // SummaryText() turns them into an empty text.
    switch (kind) {
    case TkvColumn::skSum: return sum;
    case TkvColumn::skCount: return count;
    case TkvColumn::skAverage: return count ? QVariant(sum / count) : QVariant();
    case TkvColumn::skMin: return count ? QVariant(mn) : QVariant();
    case TkvColumn::skMax: return count ? QVariant(mx) : QVariant();
    default: return {};
    }
}

QString TkvDataSetModel::SummaryText(int column, const QList<int> *rows) const
{
    const QVariant v = Summary(column, rows);
    if (!v.isValid())
        return {};
    const TkvColumn &col = columns_[column];
    // A count is a number of records, so neither SummaryFormat nor the field's format applies to
    // it.
    if (col.Summary == TkvColumn::skCount)
        return QString::number(v.toInt());
    QString fmt = col.SummaryFormat;
    if (fmt.isEmpty())
        if (TField *f = col.SummaryField.isEmpty() ? FieldOf(column) : DataSet()->FindField(col.SummaryField))
            fmt = f->DisplayFormat;
    if (fmt.isEmpty())
        fmt = QStringLiteral("0.##");
    return kv::FormatFloat(fmt, v.toDouble());
}

} // namespace kvui
