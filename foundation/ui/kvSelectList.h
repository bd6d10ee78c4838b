#pragma once
// The base of the selection lists: a read-only query shown in a grid made from the window's
// field table, a search box that moves to the first row whose search field begins with the typed
// text (case-insensitive), the grid's column layout saved per window class, and the entry routine
// Choose() that returns the chosen key or none.
//
// The query dataset comes from the database layer: a list derives from
// TkvSelectListOf<ThvsFIBQuery>. The window of the tree to read is the dairy selection
// (shell/addresses/ui/fm_AuswMolkerei.cpp, sixty lines), in short:
//
//   const kvui::TkvFieldTable TfmAuswMolkerei::Fields = {
//       {.FieldName = "NUMMER", .Caption = "Molkerei", .Width = 70, .DisplayFormat = "0000", .Search = true},
//       {.FieldName = "KURZ", .Caption = "Kurzname", .Width = 140},
//       ...
//   };
//   TfmAuswMolkerei::TfmAuswMolkerei(kv::fb::Database &db, QWidget *owner)
//       : TkvSelectListOf(db, "select M.ID, M.NUMMER, A.KURZ, ... from KV_MOLKEREI M join KV_ADRESSE A ...",
//                         Fields, "ID", owner)
//   {
//       setWindowTitle("Auswahl Molkerei");
//       ...
//       AddBelowGrid(memAdresse); // the chosen dairy's address lines
//   }
//   int fm_AuswMolkerei::Execute(kv::fb::Database &db)
//   {
//       const std::optional<qint64> id = TkvSelectList::Choose<TfmAuswMolkerei>(db);
//       return id ? int(*id) : -1;
//   }
//
// A list with tabs, a sort and a view choice above the grid describes them in a TkvSelectChoices
// and answers a few hooks: the tour list (lab/tours/ui/fm_Ausw_Tour.cpp) and the laboratory-file
// list (lab/batches/ui/fm_AuswLabBatch.cpp).
#include "foundation/ui/fm_Leer.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <memory>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTabBar;
class QVBoxLayout;
namespace kvui {
class TkvGrid;
}

// The tool row of a list whose rows come in kinds and orders (the tour and laboratory-file lists):
// tabs between the tool row and the grid that narrow the rows, a sort choice and a view choice
// that adds a band of details. The settings file keeps the sort and the view.
struct TkvSelectChoices {
    QStringList Tabs;
    QStringList SortLabels;  // "Sortieren nach ..." first
    QStringList SortKeys;    // the dataset's sort of each entry, fields separated by ';'
    int DefaultSort = 0;
    QStringList ViewLabels;  // the first one shows no details
    int PinnedBand = 0;      // stays on the left while the details show
    int DetailBand = -1;
    QStringList DetailFields; // columns of other bands shown only with the details
    QString Section;          // of the settings file
};

class TkvSelectList : public TfmLeer {
    Q_OBJECT
public:
    TkvSelectList(kv::fb::Database &db, const QString &sql, const kvui::TkvFieldTable &fields,
                  const QString &keyField = QStringLiteral("ID"), QWidget *owner = nullptr);
    // A list whose query is made by the list itself (its SQL changes with the list's choices);
    // TkvSelectListOf binds it to Db() and Tr.
    TkvSelectList(kv::fb::Database &db, std::unique_ptr<TDataSet> query, const kvui::TkvFieldTable &fields,
                  const QString &keyField = QStringLiteral("ID"), QWidget *owner = nullptr);
    ~TkvSelectList() override;

    kv::fb::Database &Db() const { return db_; }
    kv::fb::Transaction &Tr() { return tr_; }
    TDataSource &Source() { return source_; }
    const QString &SQL() const { return sql_; }
    const kvui::TkvFieldTable &Fields() const { return fields_; }
    TDataSet &Query() const;

    kvui::TkvGrid *Grid() const { return grid_; }
    QLineEdit *edSuche() const { return edSuche_; }
    QPushButton *btnOK() const { return btnOK_; }
    QPushButton *btnAbbrechen() const { return btnAbbrechen_; }

    // Runs the query (again) and shows its rows.
    void Refresh();
    // Moves to the first row whose search field begins with the text; false when none does.
    bool Search(const QString &text);
    // The key of the current row; none without rows.
    std::optional<qint64> CurrentId() const;
    // The section of the settings file that keeps the grid's column layout.
    QString LayoutSection() const;

    // Slots of a list's own widgets, so that none reaches into the layout: a header row above the
    // search box, a widget below the grid, a widget standing where the grid stood (it holds the
    // grid then), and buttons at the left end of the button row or before "OK".
    void AddHeader(QLayout *row);
    void AddHeader(QWidget *widget);
    void AddBelowGrid(QWidget *widget);
    void SetGridArea(QWidget *area);
    void AddButtonLeft(QPushButton *button);
    void AddButton(QPushButton *button);

    // The tool row, tabs, sort and view choice of the description; called once in the constructor.
    // Widgets of the list's own go into the row at its left end or before the sort choice.
    void SetChoices(const TkvSelectChoices &choices);
    void AddToolLeft(QWidget *widget);
    void AddTool(QWidget *widget);
    QTabBar *Tabs() const { return tabs_; }
    QComboBox *cbSortierung() const { return cbSortierung_; }
    QLabel *lEinstAnzeige() const { return lEinstAnzeige_; }
    QComboBox *cbEinstAnzeige() const { return cbEinstAnzeige_; }
    int CurrentTab() const;
    bool DetailsShown() const;
    // Each as the user's choice does; a tab shown already filters again.
    void ApplyTab(int tab);
    void ApplySort(int index);
    void ApplyView(int index);
    // Filters the rows again (the tab, or what Filtering() adds).
    void Refilter();
    // The sort and view kept in the settings file (the view only while its choice is shown; else
    // the first view); from then on they are kept when the window goes.
    void RestoreChoices();
    // The window's place kept under this name; a stored place wins over the place over the main
    // window.
    void KeepPlace(const QString &name);

    // Entry routine: the list of class T (constructed with args), shown modally; the chosen key,
    // none when cancelled or nothing was there to choose.
    template <class T, class... Args>
    static std::optional<qint64> Choose(Args &&...args)
    {
        std::optional<qint64> chosen;
        const TFormPtr<T> list(new T(std::forward<Args>(args)...));
        list->Refresh();
        if (list->exec() == mrOk)
            chosen = list->CurrentId();
        return chosen;
    }

    // Entry routine of a list that `init` prepares, opened through hvs_tools::ShowModalAndFree
    // (args for the constructor): the key of the row chosen by OK, else 0.
    template <class T, class Init, class... Args>
    static int ChooseWith(Init &&init, Args &&...args)
    {
        int chosen = 0;
        hvs_tools::ShowModalAndFree<T>(std::forward<Init>(init), hvs_tools::AfterShow([&](T &list, int result) {
                                           if (const std::optional<qint64> id = list.CurrentId(); id && result == mrOk)
                                               chosen = int(*id);
                                       }),
                                       std::forward<Args>(args)...);
        return chosen;
    }

signals:
    // The grid's current row or its selection changed.
    void currentRowChanged();

protected:
    // The query dataset on Db() and Tr running SQL(); TkvSelectListOf makes it.
    virtual std::unique_ptr<TDataSet> CreateQuery() = 0;
    // OK and a double-click on a row while OK is enabled; by default the list closes with OK and
    // Choose() returns the current key.
    virtual void Accept();
    // With choices: whether a row is shown on the tab (the query's filter), whether anything
    // filters besides the tab, and what follows when the shown rows or their order changed and
    // when the view changed.
    virtual bool AcceptRow(int tab, TDataSet &row);
    virtual bool Filtering() const;
    virtual void RowsChanged() {}
    virtual void ViewChanged() {}
    void DoClose() override;
    void Loaded() override;

private:
    kv::fb::Transaction tr_;
    TDataSource source_;
    kvui::TkvGrid *grid_;
    QLineEdit *edSuche_;
    QPushButton *btnOK_, *btnAbbrechen_;
    QTabBar *tabs_ = nullptr;
    QComboBox *cbSortierung_ = nullptr;
    QLabel *lEinstAnzeige_ = nullptr;
    QComboBox *cbEinstAnzeige_ = nullptr;
    kv::fb::Database &db_;
    QString sql_;
    const kvui::TkvFieldTable &fields_;
    QString keyField_;
    QString searchField_;
    std::unique_ptr<TDataSet> query_;
    bool shown_ = false;
    QVBoxLayout *lay_;
    QHBoxLayout *buttons_;
    int headers_ = 0;
    int leftButtons_ = 0;
    TkvSelectChoices choices_;
    QHBoxLayout *tools_ = nullptr;
    int leftTools_ = 0;
    QWidget *lastTool_ = nullptr;
    bool keepChoices_ = false;
    QString place_;
    bool placeRestored_ = false;
    void adoptQuery();
    void sortRows();
    void showDetails();
};

// The base on a concrete query dataset class of the database layer (ThvsFIBQuery).
template <class TQueryDataSet>
class TkvSelectListOf : public TkvSelectList {
public:
    using TkvSelectList::TkvSelectList;
    TkvSelectListOf(kv::fb::Database &db, std::unique_ptr<TQueryDataSet> query, const kvui::TkvFieldTable &fields,
                    const QString &keyField = QStringLiteral("ID"), QWidget *owner = nullptr)
        : TkvSelectList(db, std::move(query), fields, keyField, owner)
    {
        OwnQuery().SetDatabase(&Db());
        OwnQuery().SetTransaction(&Tr());
    }

protected:
    std::unique_ptr<TDataSet> CreateQuery() override
    {
        auto q = std::make_unique<TQueryDataSet>();
        q->SetDatabase(&Db());
        q->SetTransaction(&Tr());
        q->SetSQL(SQL());
        return q;
    }

public:
    // The list's own query as its class.
    TQueryDataSet &OwnQuery() const { return static_cast<TQueryDataSet &>(Query()); }
};
