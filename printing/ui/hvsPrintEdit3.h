#pragma once
// The table editor ("Tabelle bearbeiten"): a painted miniature of the printed table in which
// cells are chosen with the mouse, the chosen cell's settings beside it, and the structure
// actions. Everything is edited on copies and written back as placeholder names on OK.
#include "printing/hvsPrintGrid.h"

#include <QDialog>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QButtonGroup;
class TkvCompletionEdit;

struct TGridCell {
    enum Kind { None, Column, Band, DetailSum, Sum };
    Kind kind = None;
    int row = -1;  // band or sum row; -1 for columns
    int cell = -1; // position in its row (the column index for columns)
    bool operator==(const TGridCell &o) const { return kind == o.kind && row == o.row && cell == o.cell; }
};

class TGridView : public QWidget {
    Q_OBJECT
public:
    explicit TGridView(QWidget *parent = nullptr);
    ThvsPrintGridColumns Columns;
    ThvsPrintGridBands Bands;
    ThvsPrintGridSumRows DetailSum;
    ThvsPrintGridSumRows Sum;
    double AvailableWidth = 0;
    bool PrintTitles = true;
    bool GroupFooter = false;

    const TGridCell &Selected() const { return selected_; }
    void Select(const TGridCell &c);
    ThvsPrintGridCustomColumn *SelectedColumn() const; // the chosen cell of any kind
    ThvsPrintGridColumn *SelectedGridColumn() const;
    ThvsPrintGridSumCell *SelectedSumCell() const;
    ThvsPrintGridSumRows *RowsOf(TGridCell::Kind k);
    int RowCount(TGridCell::Kind k);
    int CellCount(const TGridCell &c);
    double ColumnsWidth() const;
    // The cell painted at the point (none outside every cell).
    TGridCell CellAt(const QPoint &p) const;
    QRect CellRect(const TGridCell &c) const;
    QString SumCellText(const ThvsPrintGridSumCell &c) const;
    std::function<void()> OnSelectionChange;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    struct TPaintItem {
        TGridCell cell;
        QRect rect;
    };
    std::vector<TPaintItem> hits_;
    TGridCell selected_;
};

class TfmEditGrid : public QDialog {
    Q_OBJECT
public:
    explicit TfmEditGrid(QWidget *parent = nullptr);
    void Init(ThvsPrintGrid &table, double availableWidth);
    void WriteBack(ThvsPrintGrid &table) const;

    void UpdateActions();

private:
    TGridView *View;
    QAction *acUp, *acDown, *acLeft, *acRight, *acNewBand, *acNewDetailSum, *acNewSum, *acNewCol, *acDel;
    QAction *acVariableUp, *acVariableDown, *acVariableDel;
    QTabWidget *pcSeiten;
    QWidget *tsFelder, *tsSummen;
    TkvCompletionEdit *edCaption;
    QLineEdit *edWeite;
    QGroupBox *rgJustify;
    QButtonGroup *justifyGroup;
    QCheckBox *cbLeer, *cbTitel;
    QGroupBox *gbVariablen;
    QComboBox *edVariablen;
    QPushButton *btnAddVariable;
    QListWidget *lbVariablen;
    QGroupBox *rgFieldJustify;
    QButtonGroup *fieldJustifyGroup;
    QLineEdit *edSumText, *edSumWeite;
    QComboBox *edSumTyp, *edSumField;
    QLabel *lbSumField;
    QButtonGroup *sumJustifyGroup;
    void ShowSelected();
    void Changed();
    void NewRow(TGridCell::Kind kind);
    void NewCell();
    void DeleteCell();
    void MoveRow(int delta);
    void MoveCell(int delta);
    void MoveField(int delta);
    void UpdateFieldActions();
    bool showing_ = false;
    const ThvsPrint *print_ = nullptr;
};

namespace hvsPrintEdit3 {
// True when closed with OK.
bool EditTable(ThvsPrintGrid &table, double availableWidth);
}
