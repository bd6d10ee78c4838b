#pragma once
// The data grid of the windows: a table over a dataset with band headers above the column
// headers, fixed (frozen) bands on the left, grouping rows, footer summaries, per-cell styles,
// check-box columns, Enter moving on like Tab, and column layouts saved as text.
#include "platform/ui/kv_datamodel.h"

#include <QHash>
#include <QSet>
#include <QPixmap>
#include <QTableView>
#include <QWidget>

namespace kvui {

struct TkvGridBand {
    QString Caption;
    // stays on the left while the rest scrolls, as long as the grid is wide enough (TkvGrid::BandFixed)
    bool Fixed = false;
    bool Visible = true;  // a hidden band hides its columns
    bool Bold = false;    // caption in bold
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
    // Whether a band stays on the left now. The fixed part leaves the scrolling part a third of
    // the grid's width and room for its widest column (up to half the grid): fixed bands that do
    // not fit, from the right, scroll with the rest until the grid is wide enough again.
    bool BandFixed(int band) const;

    // Rows are grouped by this field's display text (empty: no grouping).
    void SetGroupField(const QString &fieldName, const QString &caption = {});
    void SetGroupExpanded(const QString &groupText, bool expanded);
    void SetFooterVisible(bool on);
    bool FooterVisible() const;

    // Enter (without Alt) moves to the next cell, from the last column to the next row; on the
    // last row it appends a record when AppendOnEnter is set. Without it Return in a cell being
    // edited only confirms the cell. Tab in a cell being edited goes on as Tab without an editor
    // (past the last cell out of the grid). The menu key and Shift+F10 open the context menu at
    // the current cell.
    bool EnterAsTab = true;
    bool AppendOnEnter = false;
    // Set: columns marked read-only are stepped over by the keyboard and a click in one lands on
    // the nearest other column of the row (a grid without such a column keeps the cell).
    bool SkipReadOnlyColumns = false;
    void SetReadOnly(bool on);
    // Writes the text of an open cell editor into its field and closes the editor (a commit of
    // the window must not lose what is typed but not yet left); raises what the field raises.
    // A post of the grid's dataset does the same first (a save button that takes no focus, a new
    // row): the first key typed into a cell puts the record into edit.
    void CommitEditor();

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

    // Cells of these columns merge over consecutive rows whose key field holds the same value (a
    // NULL key never merges), drawn once and vertically centred; recomputed after every reset,
    // sort and filter. Several calls add several groups.
    void AddMergedCells(const QStringList &fieldNames, const QString &keyField);
    void ClearMergedCells();
    // Rows merged with the row in a column (1: not merged, 0: covered by a row above).
    int MergedRowSpan(int row, int column) const;

    // Paints the cells again (their styles changed with something outside the grid).
    void RepaintCells();
    // Whole rows are selected, several with Ctrl and Shift.
    void SetMultiSelect();
    // The selected dataset rows, ascending.
    QList<int> SelectedRows() const;
    // Selects the dataset rows as Ctrl+clicks do; the last one becomes the current row.
    void SelectRows(const QList<int> &rows);

    // Rows for which this answers false can be neither selected nor made current by the user.
    void SetRowSelectable(std::function<bool(int row)> fn);
    bool RowSelectable(int row) const;

    // An indicator painted at the top left of a cell, its text moved right: the number of the
    // image (-1: none). Without images of its own the grid has the two arrows of the lab grids
    // (0 down, 1 up).
    void SetCellIndicator(std::function<int(int row, const QString &fieldName)> fn);
    void SetIndicatorImages(const QList<QPixmap> &images);
    int CellIndicator(int row, int column) const;
    QPixmap IndicatorImage(int number) const;

    // A line under every row showing this column's text across the row (the preview of the
    // original grids; -1: none).
    void SetPreviewColumn(int column);
    int PreviewColumn() const { return previewColumn_; }
    // The line only under the current row, and only when it has a text to show (the others keep
    // one line's height).
    void SetPreviewCurrentRowOnly(bool on);
    int RowHeight(int row) const;
    // Whether the view row shows the preview line below its cells.
    bool PreviewOnViewRow(int viewRow) const;
    // Band visibility (a hidden band hides its columns).
    void SetBandVisible(int band, bool visible);
    void SetColumnVisible(int column, bool visible);
    bool ColumnVisible(int column) const;
    // Run inside one update: the grid recomputes its columns once at the end.
    void BeginUpdate();
    void EndUpdate();

    // Room for the captions, a few rows (two at least: two rows never need a scroll bar), a
    // horizontal scroll bar and the footer; the width of the scrolling part alone (BandFixed).
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // Key handling before the grid's own (the original grid's OnKeyDown); may clear the key.
    std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers mods)> OnKeyDown;
    // A footer text of the window's own (means it keeps itself); false leaves the column's summary.
    std::function<bool(int column, QString &text)> OnFooterText;

signals:
    void currentCellChanged(int row, int column);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class TkvGridView;
    friend class TkvGridStrip;
    // resized: the column whose width just changed, if any
    void applyColumns(int resized = -1);
    void fitCaptions();
    void fitBands(int resized);
    // Widens the columns whose caption or shown texts are cut into the room the grid has to spare.
    void fitTexts();
    // fitTexts once the events of this round are handled (rows loaded, views laid out).
    void fitTextsLater();
    void setWidthInBothViews(int column, int width);
    int widthOf(int column) const;
    bool columnShown(int column) const;
    void placeColumns();
    QSet<int> bandsLetGo() const;
    void syncFromDataSet();
    bool inFixed(int column) const;
    QTableView *viewOf(int column) const;
    // A record inserted from outside the grid ("Neu"): the cursor into its first editable cell.
    void focusNewRow();
    void moveDataSetTo(const QModelIndex &index);
    void applySpans();
    void updatePreviewRow(int viewRow);

    struct TMergeGroup {
        QStringList Fields;
        QString Key;
    };

    TkvDataSetModel *model_;
    TkvGroupModel *group_;
    TkvGridView *fixed_;
    TkvGridView *main_;
    TkvGridStrip *bandStrip_;
    TkvGridStrip *footer_;
    QList<TkvGridBand> bands_;
    bool syncing_ = false;
    QList<TMergeGroup> merges_;
    std::function<bool(int)> rowSelectable_;
    std::function<int(int, const QString &)> indicator_;
    QList<QPixmap> indicatorImages_;
    int previewColumn_ = -1;
    bool previewCurrentOnly_ = false;
    int previewRow_ = -1;
    int updating_ = 0;
    bool arranging_ = false; // the grid's own sizing and placing of columns
    bool fitPending_ = false;
    QSet<int> handSized_; // columns a person (or his stored layout) sized: no text fitting widens them
    QSet<int> letGo_; // fixed bands scrolling with the rest: the grid is too narrow for them
    QHash<QPair<int, int>, int> mergeSpans_; // (view row, column) -> rows merged, 0 covered
};

// Numbers of the runs of equal values of an integer field over the dataset's rows in their
// present order, counted from `first` (NULL counts as 0): the merged cells of one run alternate
// their colours with the next by it.
QVector<int> RunNumbers(TDataSet &ds, const QString &field, int first = 0);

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
    // Dataset rows the user may not select (their cells lose the selectable and editable flags).
    std::function<bool(int sourceRow)> RowSelectable;
    QString GroupKey(int row) const;
    const QList<int> &GroupRows(const QString &key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The rows followed the source's rowsRefreshed without a reset.
    void rowsRefreshed();

private:
    struct Row {
        int source;   // -1: group row
        QString key;
    };
    void rebuild();
    void layout(QList<Row> &rows, QStringList &order, QHash<QString, QList<int>> &members) const;
    // The rows laid out again and told as removed, inserted or changed.
    void resync();
    TkvDataSetModel *src_;
    QString field_, caption_;
    QList<Row> rows_;
    QStringList order_;
    QHash<QString, QList<int>> members_;
    QSet<QString> collapsed_;
};

} // namespace kvui
