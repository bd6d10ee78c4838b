#pragma once
// The base of the editors that show the samples of one tour or laboratory file in one grid edited
// in memory: the window's transaction and sample module, a header of read-only fields from a slot
// table, the rows with their calculated fields, formats and row rules, the value-band columns, the
// banded grid with footer means and colours, the multiple-sample panel, tool bar, sort box, check
// boxes, filter and layout tabs with their settings, loading, the selection and the walk over the
// selected rows, saving and closing with the close check, handing the rows to other windows, and
// the actions both editors offer (marks, inhibitor, sample editor, supplier information, barcode
// search, layout set-up). An editor adds its own actions and answers the hooks below; it calls
// Build() at the end of its constructor.
#include "database/data/hvsFIBQuery.h"
#include "foundation/ui/HvsForm.h"
#include "lab/samples/dm_Probe.h"
#include "lab/samples/kvBKZ.h"
#include "lab/samples/kvSampleSums.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <QHash>
#include <QMap>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class QAction;
class QKeySequence;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTabBar;
class QToolBar;
class QToolButton;
class TdmProbe;
class TfmProbeBearb;
class TkvSearchBox;
class TcxListenContainer;
namespace kvui {
class TkvActionList;
class TkvGrid;
} // namespace kvui

// One value band of the grid: its caption and the value it shows (none: a band left empty).
struct TkvValueBand {
    const char *Caption;
    const char *Field;
};

// One field of the header: a grid cell (Row, Col; the caption left of it) or, with Row -1, the
// next place in a row of fields of a fixed width.
struct TkvHeaderSlot {
    const char *Field;
    const char *Name;    // the edit's object name; empty: "ed" and the field
    const char *Caption;
    int Row = -1, Col = 0, Width = 0;
    const char *Button = nullptr; // object name of a "..." button beside the edit (HeaderButton)
};

// What differs between the editors' windows in their shape and names.
struct TkvSampleGridSetup {
    QString Name, Title, Section;            // object name, caption, settings section
    QString HelpKeyword;                     // the page F1 opens
    QString HeaderName, ToolBarName, GridName, FilterTabsName, LayoutTabsName;
    QStringList FilterTabs;                  // the first shows every row
    QString MehrfachText, MehrfachHint, SortHint;
    QString MProbeCaption;                   // a line above the multiple samples, if any
    const kvui::TkvFieldTable *Fields = nullptr;
    const kvui::TkvFieldTable *MProbeFields = nullptr;
    QStringList BandCaptions;
    QStringList PlausiFields;                // coloured by the plausibility limits
    std::array<int, 4> LayoutKinds = {};     // per filter tab, then the multiple samples
    QStringList LayoutGroups;                // settings groups of the layouts per filter tab
    QStringList NeverOffered;                // the layouts neither show nor offer these ...
    QStringList AlwaysShown;                 // ... and always show these, not offered either
    QString FocusField;                      // a load focuses the row by this field
    QString BarcodeSampleField;              // the barcode search looks for this sample ...
    int BarcodeKind = 1;                     // ... of this kind
    bool FooterKeime = true;                 // the corrected germ count has a footer mean
    QStringList LeftButtons;                 // object names of the buttons left of the stretch
    const kvui::TkvFieldTable *KopfFields = nullptr;
    QString RowsSql;                         // the select of the rows by :ID; BindRows sets any other parameter
    QString StatusField;                     // the header's field of the state the tour or file has now
    QString KopfMolkereiField;               // the dairy of the sample editor: the header's ...
    QString RowMolkereiField;                // ... or the current row's
    QMap<int, QString> StatusTexts;          // the StatusField's texts; another state shows its number
    QList<TkvHeaderSlot> HeaderSlots;
    int FirstListKind = 0;                   // the print-list kind of the layout "Alle"; "Inh.", "Keime" follow
    // why a row's values stay apart, by the row's ApartKeyField, read with the rows by :ID
    std::function<QHash<int, QString>(kv::fb::Database &, kv::fb::Transaction &, int)> ApartHints;
    QString ApartKeyField;
    // what the caption names after the title, from the loaded header ("Tour 11, 17.12.26")
    std::function<QString(const TMemData &kopf)> Subject;
};

class TkvSampleGridForm : public THvsForm {
    Q_OBJECT
public:
    TkvSampleGridForm(QWidget *owner, kv::fb::Database &db, int job, TkvSampleGridSetup setup);
    // The columns of the multiple-sample panel by their fields, in the order given.
    static kvui::TkvFieldTable MProbeColumns(const QStringList &fields);
    // The grid's columns: the head columns, then from band firstBand on per value band its
    // previous value "V" (keime: the previous germ counts with their captions), the value, and
    // its mark and reason (FW and TEMP have neither, KEIME no reason of its own), each with its
    // key group (the inhibitor's value too). Every column only shows: the actions and the sample
    // editor change the rows.
    static kvui::TkvFieldTable ValueBandColumns(kvui::TkvFieldTable head, int firstBand, std::span<const TkvValueBand> bands,
                                                const QList<std::pair<const char *, const char *>> &keime);
    // The value bands of the sample grids after "PNr-Lab" in their order, each value kind once,
    // but those whose captions are named (a grid that does not show them).
    static std::vector<TkvValueBand> ValueBands(std::initializer_list<std::string_view> without);
    // The captions of the head bands and then of the value bands.
    static QStringList BandCaptions(const QStringList &head, std::span<const TkvValueBand> bands);
    ~TkvSampleGridForm() override;

    // The sample editor over the grid's current row instead of the window (tests); true when it
    // wrote rows.
    static std::function<bool(QWidget *owner, kvui::TkvGrid &grid, TDataSet &rows, int molkerei)> SampleEditor;
    // Replaces the processing-mark dialog (tests).
    static std::function<bool(QWidget *owner, TAWertKZRec &rec)> MarkDialog;
    // The date choice (invalid: none chosen; tests).
    static std::function<QDate(QWidget *owner, const QDate &preset)> ChooseDate;

    // Loads the tour or file id (again only with force): its header, its rows with their rules,
    // sums and flags; focuses the row whose FocusField is focus (0: the first) and starts without
    // changes. The caption shows the load time unless the window only shows.
    void Load(int id, int focus, bool force);
    // Writes the rows and the state; with commit the transaction ends. Errors pass on after the
    // transaction was rolled back.
    void SaveAll(int status, bool commit);
    // Status 1, close with OK; a failure is shown and keeps the window.
    bool Speichern();
    // The sample editor over the grid's current row (kept for the window's life); true when it
    // wrote rows.
    bool ProbeBearbeiten();
    // A mark through the mark dialog on the selected rows: 1 reset, 6 cancelled, 7 special
    // sample, 8 to delete; 0 the reason alone.
    bool SetMarks(int mark);
    // Inhibitor result 0 to 3 on the selected rows.
    bool SetHemmstoff(int v);

    void SetFilterTab(int tab);
    void SetSortierung(int index);
    void SetLayoutTab(int index);
    void ShowVorprobe(bool on);
    void ShowMehrfachproben(bool on);
    void ShowFehlerInfo(bool on);

    // Dataset rows the actions work on: the selected ones without result.
    QList<int> SelectedRows() const;
    QString FocusedField() const;
    // The footer mean of a column; empty for none.
    QString FooterText(const QString &field) const;

    int Id() const { return id_; } // the tour or file shown
    // The editor's setup, its field tables among it.
    const TkvSampleGridSetup &Setup() const { return setup_; }
    // Edits not yet written; the master-data base uses the same name.
    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }
    // No row has an examination result: nothing was taken over yet.
    bool NoneTakenOver() const { return noneTakenOver_; }
    // Lactose, else the fat-free dry matter, in the column LAKT_FFT.
    bool LaktMode() const { return laktMode_; }
    const TkvSampleSums &Sums() const { return sums_; }
    TMemData &Kopf() { return kopf_; }
    const TMemData &Kopf() const { return kopf_; }
    TMemData &Rows() { return rows_; }
    const TMemData &Rows() const { return rows_; }
    // The multiple samples of the current row; open only while their panel shows.
    const ThvsFIBQuery &qMProbe() const { return qMProbe_; }
    kvui::TkvGrid *Grid() const { return grid_; }
    kvui::TkvActionList *Actions() const { return actions_; }
    QAction *acSpeichern() const { return acSpeichern_; }
    QAction *acAbbrechen() const { return acAbbrechen_; }
    QAction *acProbe_Edit() const { return acProbe_Edit_; }
    QAction *acWert_Ruecksetzen() const { return acWert_Ruecksetzen_; }
    QAction *acWert_SProbe() const { return acWert_SProbe_; }
    QAction *acWert_Storno() const { return acWert_Storno_; }
    QAction *acWert_Del() const { return acWert_Del_; }
    QAction *acHemm_Pos() const { return acHemm_Pos_; }
    QAction *acHemm_NA() const { return acHemm_NA_; }
    QAction *acInfoLieferant() const { return acInfoLieferant_; }
    QPushButton *btnOK() const { return btnOK_; }
    QPushButton *btnAbbrechen() const { return btnAbbrechen_; }
    QPushButton *btnFertig() const { return btnFertig_; }

protected:
    // ---- hooks ----
    // The parameters of the setup's RowsSql beside :ID (shape: only the fields are read).
    virtual void BindRows(ThvsFIBQuery &, bool /*shape*/) const {}
    // A widget of its own for a header field instead of a read-only edit; null for the edit.
    virtual QWidget *HeaderWidget(const TkvHeaderSlot &) { return nullptr; }
    // What the header gets beside its slots (buttons, labels, stretch).
    virtual void FinishHeader(QGridLayout *grid, QBoxLayout *row) = 0;
    // Reads the header of Id() (LoadKopf) and what follows from it before the rows load.
    virtual void LoadHeader() = 0;
    // The header's and the rows' fields beyond the common ones (before the rows open).
    virtual void PrepareFields() {}
    // The dairy and mode of the rules a row passes when it is posted (dm_Probe::ApplyRowRules;
    // the base gives the sample module and the loading flag).
    virtual dm_Probe::TRowRules RowRules() const = 0;
    // The sums and flags of every row beyond NoneTakenOver(); called with each row in turn after
    // RecalcBegin().
    virtual void RecalcBegin() {}
    virtual void RecalcRow(const TDataSet &) {}
    // Before the wait form of a save (questions) and after it (messages).
    virtual void BeforeSave(int) {}
    virtual void AfterSave(int) {}
    // Writes the rows (unfiltered, inside the wait form) and the state.
    virtual void SaveRows(int status) = 0;
    // The editor's own actions, tool bar and context menus.
    virtual void BuildActions() = 0;
    // The visible fields of the built-in layouts "Alle", "Inh." and "Keime" of every filter tab;
    // the multiple samples' layout is the base's.
    virtual std::array<QStringList, 3> LayoutFields() const = 0;
    // The print-list kind of the layout chosen: the number its item name carries, else the setup's
    // FirstListKind.
    virtual void LayoutChosen(int listKind) = 0;

    // ---- for the editors ----
    void Build();
    kv::fb::Database &Db() const { return db_; }
    // The window's transaction: the rows load, save and are handed over in it.
    kv::fb::Transaction &Tr() { return tr_; }
    int Job() const { return job_; }
    TdmProbe &Probe() const { return *probe_; }
    int FilterTab() const { return filterTab_; }
    // The state the tour or file has now (the header's StatusField; a save without commit keeps it).
    int CurrentStatus() const;
    void SetLaktMode(bool on) { laktMode_ = on; }
    // Changes not yet written: edits, and what the row rules changed.
    bool Pending() const { return modified_ || rulesChanged_; }
    QWidget *pKopf() const { return pKopf_; }
    TDataSource *dsKopf() { return &dsKopf_; }
    QToolBar *ToolBar() const { return toolBar_; }
    // The buttons named by the setup's LeftButtons, in its order.
    const QList<QPushButton *> &LeftButtons() const { return leftButtons_; }
    // the base's actions that the editors put into their tool bars and menus
    QAction *acHemmstoff() const { return acHemmstoff_; }
    QAction *acFindBarcode() const { return acFindBarcode_; }
    QAction *acSetupAWerte() const { return acSetupAWerte_; }
    // The "..." button of a header slot that asked for one; null otherwise.
    QToolButton *HeaderButton(const QString &field) const { return kopfButtons_.value(field); }
    void AddAction(QAction *&a, const QString &text, const QString &hint, bool editOnly, std::function<bool()> enabled,
                   std::function<void()> run);
    // The action's key (in the whole window), named in its hint.
    static void SetActionKey(QAction *a, const QKeySequence &key);
    // Adds actions to the tool bar; the inhibitor's button opens its menu at once.
    void AddToolActions(const QList<QAction *> &actions);
    // Hides and disables the actions of the edit mode (kvTag 1); for the information modes.
    void ShowOnly(const QString &title);
    // Reads the header row by the statement's columns (bound with :ID = Id()); beforePost completes it.
    void LoadKopf(const QString &sql, const std::function<void()> &beforePost = {});
    // fn over every row, unfiltered; the current row and the filter come back after.
    void ForEachRow(const std::function<void(TDataSet &)> &fn);
    // Writes, commits and closes with OK; a failure is shown, rolled back and keeps the window.
    bool CommitAndClose(const std::function<void()> &write);
    bool SaveAndClose(int status);
    // Writes pending changes with the current state, without commit, so that another window
    // or statement sees them in the window's transaction.
    void SavePending();
    // Hands the rows to another window or statement: pending changes are written first; when
    // hand changed something the rows load again (focus as in Load) and count as changed.
    // A failure is shown; true when something changed.
    bool HandOver(const std::function<bool()> &hand, int focus = 0);
    // The date choice of the kind (1 sampling, 2 examination day) preset with the field; an
    // invalid date when none was chosen.
    QDate AskDay(int kind, const TField &preset);
    // Runs change on each of the rows (dataset rows) without result, after detach (the stored
    // values go first: a failure leaves that row as it was); true when one changed.
    bool WalkRows(const QList<int> &rows, const std::function<void(TDataSet &)> &change,
                  const std::function<void(TDataSet &)> &detach = {});
    // Separates the laboratory values of the rows (dataset rows) without result from their tour
    // samples: the stored values lose the sample, the footer means lose the row's sumParts, then
    // clear empties the row; true when one changed.
    bool UnbindRows(const QList<int> &rows, int sumParts, const std::function<void(TDataSet &)> &clear);
    bool OhneErgebnis(int row) const;
    // Asks the mark dialog with the mark record prepared for the focused column and the rows
    // (dataset rows), then marks those without result: the focused value, or for the supplier
    // column the whole sample with every value column of the grid, shown or not, since a layout
    // only chooses what is seen; true when a row changed.
    bool MarkRows(int mark, const QList<int> &rows, const QString &focused);
    bool Markable() const;

    void DoAfterCreate() override;
    void DoCloseQuery(bool &canClose) override;
    void changeEvent(QEvent *e) override;
    // Return in the grid (nothing to confirm in it: no button is pressed); a mark's sign typed
    // into a mark cell sets that mark as its action does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The column the marks act on for the focused one: a value's mark and reason stand for the
    // value, the sample's for the supplier column.
    static QString markTarget(const QString &focused);
    void prepareRows();
    // Copies the select's rows into memory and filters them.
    void copyRows(int id);
    // Sums and flags over every row, not only the filtered ones.
    void recalc();
    // Clears the flags of unsaved changes (after a commit, before a load).
    void clearChanged()
    {
        modified_ = false;
        rulesChanged_ = false;
    }
    // The dairy of the current row for the sample editor.
    int rowMolkerei() const;
    // Sets the band caption of the column LAKT_FFT by LaktMode().
    void updateLaktCaption();
    QColor styleColor(const char *name, const QColor &fallback) const;
    void buildUi();
    void buildHeader(QBoxLayout *lay);
    void buildGrid(QWidget *parent);
    void buildActions();
    void applyFilter();
    void applyLayout(bool filterChanged);
    void editLayout(int what);

    kv::fb::Database &db_;
    kv::fb::Transaction tr_;
    int job_;
    int filterTab_ = 0;
    std::unique_ptr<TdmProbe> probe_;
    const TkvSampleGridSetup setup_;
    QHash<int, QString> apartHints_;
    int id_ = 0;
    bool modified_ = false;
    // the row rules changed rows (foreign water, a cancellation while loading): written with the
    // next save, changed by hand or not
    bool rulesChanged_ = false;
    bool loading_ = false;
    bool noneTakenOver_ = true;
    bool laktMode_ = true;
    TkvSampleSums sums_;
    TAWertKZRec kzRec_;
    TFormPtr<TfmProbeBearb> fmProbeBearb_;

    TMemData kopf_;
    TDataSource dsKopf_;
    ThvsFIBQuery qRows_;
    TMemData rows_;
    TDataSource dsRows_;
    ThvsFIBQuery qMProbe_;
    TDataSource dsMProbe_;

    kvui::TkvGrid *grid_ = nullptr;
    kvui::TkvGrid *vMProbe_ = nullptr;
    QWidget *pMProbe_ = nullptr;
    QWidget *pKopf_ = nullptr;
    QToolBar *toolBar_ = nullptr;
    QTabBar *tcFilter_ = nullptr;
    QTabBar *tcAWerte_ = nullptr;
    QComboBox *cbSortierung_ = nullptr;
    QCheckBox *edVorprobe_ = nullptr;
    QCheckBox *edMehrfachproben_ = nullptr;
    QCheckBox *edFehlerInfo_ = nullptr;
    QPushButton *btnOK_ = nullptr, *btnAbbrechen_ = nullptr, *btnFertig_ = nullptr;
    QList<QPushButton *> leftButtons_;
    kvui::TkvActionList *actions_ = nullptr;
    QAction *acSpeichern_ = nullptr, *acAbbrechen_ = nullptr, *acBeenden_ = nullptr;
    QAction *acProbe_Edit_ = nullptr, *acWert_Ruecksetzen_ = nullptr, *acWert_SProbe_ = nullptr, *acWert_Storno_ = nullptr,
            *acWert_Del_ = nullptr, *acHemmstoff_ = nullptr, *acHemm_Neg_ = nullptr, *acHemm_Pos_ = nullptr, *acHemm_NA_ = nullptr,
            *acHemm_NU_ = nullptr, *acInfoLieferant_ = nullptr, *acFindBarcode_ = nullptr;
    QAction *acSetupAWerte_ = nullptr, *acAnzeige_neu_ = nullptr, *acAnzeige_loeschen_ = nullptr, *acSetupTourMProben_ = nullptr;
    // the layouts of the grid per filter tab and of the multiple samples
    TcxListenContainer *lcAnz_[3] = {};
    TcxListenContainer *lcAnzLiefMProbe_ = nullptr;

    bool saving_ = false;
    bool applying_ = false;
    bool readOnly_ = false;
    QHash<QString, QLineEdit *> kopfEdits_;
    QHash<QString, QToolButton *> kopfButtons_;
};
