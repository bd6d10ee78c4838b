#pragma once
// The developer page "Datenbank": the tables of a schema definition, and for the chosen one its
// fields, its data, its history and a free SQL editor.
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class THvsIBDef;
class TTableItem;
namespace kv::fb {
class Database;
class Statement;
class Transaction;
} // namespace kv::fb

namespace hvsFIBDBInfoGrid {
// Fills the grid with the rows of the executed statement (at most MaxRows); blob columns hidden,
// text blobs kept in their hidden cells. The grid's note (NewGrid) says when rows were left out.
constexpr int MaxRows = 10000;
void Fill(QTableWidget *grid, kv::fb::Statement &st);
// The grid, and below it its note on rows left out, hidden until a fill leaves some out.
QTableWidget *NewGrid(QWidget *parent, const char *name);
QLabel *CutNote(QTableWidget *grid);
} // namespace hvsFIBDBInfoGrid

class ThvsFIBDBInfoFrame : public QWidget {
    Q_OBJECT
public:
    explicit ThvsFIBDBInfoFrame(QWidget *parent = nullptr);
    ~ThvsFIBDBInfoFrame() override;

    // Binds the definition and its database, refills the table list and selects the first table.
    void SetDef(const THvsIBDef *def, kv::fb::Database *db);
    // Binds on the first show when the frame was made before the database was open.
    std::function<void(ThvsFIBDBInfoFrame &)> BindOnShow;
    // Whether free SQL may run (the page exists only for developers with full rights).
    std::function<bool()> SqlAllowed = [] { return true; };

    void SelectTable(const QString &name);
    QString TableName() const { return table_; }
    // The next table whose name holds the search text, after the current one or from it on;
    // false when none.
    bool FindNext(bool fromCurrent = false);
    void DeleteDataFromHere();
    void DeleteHistoryFromHere();
    void RunSql();
    void ShowHistoryRow(int row);

    QLineEdit *edSuchen;
    QPushButton *btnSuchen;
    QTreeWidget *lvTabellen;
    QTabWidget *pcSeiten;
    QTableWidget *grTabelle;
    QTableWidget *grDaten;
    // the text blob of the current row chosen below the data grid
    QComboBox *cbTextfeld;
    QPlainTextEdit *mmTextfeld;
    QStackedWidget *stHistorie;
    QTableWidget *grHistorie;
    QLabel *laKeineHistorie;
    QPlainTextEdit *mmSQL;
    QPushButton *btnAusfuehren;
    QTableWidget *grSQL;
    // what a statement that reads nothing changed: committed at once, not left to the next table
    QLabel *laSqlErgebnis;
    QAction *acDatenLoeschen;
    QAction *acHistorieLoeschen;

protected:
    void showEvent(QShowEvent *e) override;

private:
    const TTableItem *table() const;
    void fillPage();
    void fillFields();
    void fillData();
    void showTextField();
    void fillHistory();
    void showSql();
    QToolBar *navigator(QWidget *parent, QTableWidget *grid, const std::function<void()> &refresh, const QString &deleteText,
                        QAction *&deleteAction, const std::function<void()> &remove);
    const THvsIBDef *def_ = nullptr;
    kv::fb::Database *db_ = nullptr;
    std::unique_ptr<kv::fb::Transaction> tr_;
    QString table_;
    std::map<QString, QString> lastSql_;
    bool filled_[4] = {};
};
