#pragma once
// A table model over a TDataSource: one row per record of the dataset in its current order,
// one column per grid column (a field by name). Edits go into the dataset through its
// AutoEdit; posting happens when the current record moves on, as in the original grids.
#include "platform/data/kv_datasource.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QColor>
#include <QFont>
#include <functional>
#include <memory>

namespace kvui {

struct TkvCellStyle {
    QColor Background;
    QColor Foreground;
    bool Bold = false;
};

struct TkvColumn {
    TkvColumn() = default;
    explicit TkvColumn(const QString &fieldName) : FieldName(fieldName) {}
    QString FieldName;
    QString Caption;            // empty: the field's display label
    int Width = 0;              // 0: from the field's display width
    bool Visible = true;
    bool CheckBox = false;      // shows a check box; booleans or CheckedValue/UncheckedValue
    QVariant CheckedValue = true;
    QVariant UncheckedValue = false;
    bool ReadOnly = false;
    int Band = -1;              // index into the grid's bands
    enum TSummary { skNone, skSum, skCount, skAverage, skMin, skMax } Summary = skNone;
    QString SummaryFormat;      // FormatFloat pattern; empty: the field's display format
    QString SummaryField;       // the field summarised; empty: the column's own
    int SummaryTag = 0;         // free for the window (e.g. which footer items move together)
    TkvCellStyle HeaderStyle;   // unset colours: the grid's own (required columns are marked)
    TkvCellStyle ContentStyle;  // under the per-cell styles (read-only columns are marked)
    // Shown instead of the field's display text (a link such as "Bearbeiten" beside its field).
    std::function<QString(TField &field)> DisplayText;
};

class TkvDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TkvDataSetModel(QObject *parent = nullptr);
    ~TkvDataSetModel() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const;
    TDataSet *DataSet() const;

    // Columns; without any, every visible field is a column.
    void SetColumns(const QList<TkvColumn> &columns);
    const QList<TkvColumn> &Columns() const { return columns_; }
    TkvColumn &Column(int c) { return columns_[c]; }
    TField *FieldOf(int column) const;
    int ColumnOfField(const QString &fieldName) const;
    // The fields of columns that the open dataset has no column of: a window declared wrong.
    QStringList FieldsWithoutColumn() const;

    // Per-cell styles: called with the dataset's fields reading the row's record.
    std::function<void(int row, const QString &fieldName, TkvCellStyle &style)> OnGetCellStyle;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // a view asks for a cell's roles together: its record and its style are looked up once
    void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The dataset's current record as a row (-1 without one).
    int CurrentRow() const;
    // Moves the dataset to the row (posting a pending edit first; an error keeps the record).
    void SetCurrentRow(int row);

    // Summary of a column over all rows, or over the given rows.
    QVariant Summary(int column, const QList<int> *rows = nullptr) const;
    QString SummaryText(int column, const QList<int> *rows = nullptr) const;

    // Reads a value of any row (the record at that position).
    QVariant RowValue(int row, const QString &fieldName) const;
    QString RowDisplayText(int row, const QString &fieldName) const;
    // The display texts of a field in every row, in row order.
    QStringList RowDisplayTexts(const QString &fieldName) const;

    // While rows are told anew (until rowsRefreshed): their data changes come with it.
    bool Refreshing() const { return refreshing_; }

signals:
    void currentRowChanged(int row);
    void summariesChanged();
    // The rows were told anew without a reset (rows removed or inserted, the others changed).
    void rowsRefreshed();
    // The dataset began inserting a record (now the current row).
    void insertStarted(int row);
    // The dataset is about to post (also before it scrolls or inserts): a cell editor open on
    // its current record writes its text now (not while the model itself writes a cell).
    void pendingEditWanted();

private:
    class Link;
    void reset();
    // The dataset opened, closed, changed its rows or their display: a reset only when the
    // columns change.
    void refresh();
    void defaultColumns();
    // says each column without its field once, with the window, in the log
    void sayFieldsWithoutColumn();
    QList<TkvColumn> fieldColumns() const;
    QStringList captions() const;
    std::unique_ptr<Link> link_;
    QSet<QString> withoutColumnSaid_;
    QList<TkvColumn> columns_;
    bool ownColumns_ = false;
    int announced_ = -1;
    bool refreshing_ = false;
    bool writing_ = false; // setData at work
    QStringList shownCaptions_;
};

} // namespace kvui
