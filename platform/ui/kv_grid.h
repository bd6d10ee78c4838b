#pragma once
// The data grid of the windows: a table over a dataset with band headers above the column
// headers, fixed (frozen) bands on the left, grouping rows, footer summaries, per-cell styles,
// check-box columns, Enter moving on like Tab, and column layouts saved as text.
#include "platform/ui/kv_datamodel.h"

#include <QTableView>
#include <QWidget>

namespace kvui {

struct TkvGridBand {
    QString Caption;
    bool Fixed = false;   // stays on the left while the rest scrolls
};

class TkvGroupModel;
class TkvGridView;
class TkvGridStrip;

class TkvGrid : public QWidget {
    Q_OBJECT
public:
    explicit TkvGrid(QWidget *parent = nullptr);
    ~TkvGrid() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return model_->DataSource(); }
    void SetColumns(const QList<TkvColumn> &columns);
    void SetBands(const QList<TkvGridBand> &bands);
    const QList<TkvGridBand> &Bands() const { return bands_; }

    // Rows are grouped by this field's display text (empty: no grouping).
    void SetGroupField(const QString &fieldName, const QString &caption = {});
    void SetGroupExpanded(const QString &groupText, bool expanded);
    void SetFooterVisible(bool on);
    bool FooterVisible() const;

    // Enter (without Alt) moves to the next cell, from the last column to the next row; on the
    // last row it appends a record when AppendOnEnter is set.
    bool EnterAsTab = true;
    bool AppendOnEnter = false;
    void SetReadOnly(bool on);

    void SetCellStyle(std::function<void(int row, const QString &fieldName, TkvCellStyle &style)> fn);

    // Column layout as text: one line "FIELD;width;visible;position" per column.
    QString SaveLayout() const;
    void RestoreLayout(const QString &text);

    TkvDataSetModel *Model() const { return model_; }
    TkvGroupModel *GroupModel() const { return group_; }
    QTableView *View() const;       // the scrolling part
    QTableView *FixedView() const;  // the fixed bands (hidden without any)
    QString FooterText(int column) const;
    // Text of a band caption cell and of the group row of a row (tests, printing).
    QRect BandRect(int band) const;
    QRect ColumnRect(int column) const;
    // The view cell of a dataset row and column.
    QModelIndex IndexOf(int row, int column) const;
    void SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const;

    // Key handling before the grid's own (the original grid's OnKeyDown); may clear the key.
    std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers mods)> OnKeyDown;

signals:
    void currentCellChanged(int row, int column);

private:
    friend class TkvGridView;
    friend class TkvGridStrip;
    void applyColumns();
    void syncFromDataSet();
    bool inFixed(int column) const;
    QTableView *viewOf(int column) const;
    void moveDataSetTo(const QModelIndex &index);

    TkvDataSetModel *model_;
    TkvGroupModel *group_;
    TkvGridView *fixed_;
    TkvGridView *main_;
    TkvGridStrip *bandStrip_;
    TkvGridStrip *footer_;
    QList<TkvGridBand> bands_;
    bool syncing_ = false;
};

// Rows of the dataset, with a group row in front of each group when grouping is on.
class TkvGroupModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TkvGroupModel(TkvDataSetModel *source, QObject *parent = nullptr);
    void SetGroupField(const QString &fieldName, const QString &caption);
    QString GroupField() const { return field_; }
    void SetExpanded(const QString &key, bool expanded);
    bool IsExpanded(const QString &key) const { return !collapsed_.contains(key); }

    int SourceRow(int row) const;          // -1 for a group row
    int RowOfSource(int sourceRow) const;  // -1 when in a collapsed group
    bool IsGroupRow(int row) const { return SourceRow(row) < 0 && row >= 0 && row < rows_.size(); }
    QString GroupKey(int row) const;
    const QList<int> &GroupRows(const QString &key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void rebuild();
    struct Row {
        int source;   // -1: group row
        QString key;
    };
    TkvDataSetModel *src_;
    QString field_, caption_;
    QList<Row> rows_;
    QStringList order_;
    QHash<QString, QList<int>> members_;
    QSet<QString> collapsed_;
};

} // namespace kvui
