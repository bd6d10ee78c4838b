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
#include <array>
#include <functional>
#include <memory>
#include <span>

class QAction;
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
class TcxListenContainer;
namespace kvui {
class TkvActionList;
class TkvGrid;
} // namespace kvui

// What differs between the editors' windows in their shape and names.
struct TkvSampleGridSetup {
    QString Name, Title, Section;            // object name, caption, settings section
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
    QString FocusField;                      // a load focuses the row by this field
    QString BarcodeSampleField;              // the barcode search looks for this sample ...
    int BarcodeKind = 1;                     // ... of this kind
    bool FooterKeime = true;                 // the corrected germ count has a footer mean
    QStringList LeftButtons;                 // object names of the buttons left of the stretch
    const kvui::TkvFieldTable *KopfFields = nullptr;
    QString RowsSql;                         // the select of the rows; BindRows sets its parameters
    QString StatusField;                     // the header's field of the state the tour or file has now
    QString KopfMolkereiField;               // the dairy of the sample editor: the header's ...
    QString RowMolkereiField;                // ... or the current row's
};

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

class TkvSampleGridForm : public THvsForm {
    Q_OBJECT
public:
    TkvSampleGridForm(QWidget *owner, kv::fb::Database &db, int job, TkvSampleGridSetup setup);
    // The columns of the multiple-sample panel by their fields, in the order given.
    static kvui::TkvFieldTable MProbeColumns(const QStringList &fields);
    // The grid's columns: the head columns, then from band firstBand on per value band its
    // previous value "V" (keime: the previous germ counts with their captions), the value, and
    // its mark and reason (FW and TEMP have neither, KEIME no reason of its own). Every column
    // only shows: the actions and the sample editor change the rows.
    static kvui::TkvFieldTable ValueBandColumns(kvui::TkvFieldTable head, int firstBand, std::span<const TkvValueBand> bands,
                                                const QList<std::pair<const char *, const char *>> &keime);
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

    int Id = 0; // the tour or file shown
    // Edits not yet written; the master-data base uses the same name.
    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }
    // The row rules changed rows (foreign water, a cancellation while loading): written with the
    // next save, changed by hand or not.
    bool RulesChanged = false;
    bool Loading = false;
    // No row has an examination result: nothing was taken over yet.
    bool NoneTakenOver = true;
    bool LaktMode = true; // lactose, else the fat-free dry matter, in the column LAKT_FFT
    TkvSampleSums Sums;
    TAWertKZRec KZRec;
    TFormPtr<TfmProbeBearb> fmProbeBearb;

    TMemData Kopf;
    TDataSource dsKopf;
    ThvsFIBQuery qRows;
    TMemData Rows;
    TDataSource dsRows;
    ThvsFIBQuery qMProbe;
    TDataSource dsMProbe;

    kvui::TkvGrid *Grid = nullptr;
    kvui::TkvGrid *vMProbe = nullptr;
    QWidget *pMProbe = nullptr;
    QWidget *pKopf = nullptr;
    QToolBar *ToolBar = nullptr;
    QTabBar *tcFilter = nullptr;
    QTabBar *tcAWerte = nullptr;
    QComboBox *cbSortierung = nullptr;
    QCheckBox *edVorprobe = nullptr;
    QCheckBox *edMehrfachproben = nullptr;
    QCheckBox *edFehlerInfo = nullptr;
    QPushButton *btnOK = nullptr, *btnAbbrechen = nullptr, *btnFertig = nullptr;
    QList<QPushButton *> LeftButtons;
    kvui::TkvActionList *Actions = nullptr;
    QAction *acSpeichern = nullptr, *acAbbrechen = nullptr, *acBeenden = nullptr;
    QAction *acProbe_Edit = nullptr, *acWert_Ruecksetzen = nullptr, *acWert_SProbe = nullptr, *acWert_Storno = nullptr,
            *acWert_Del = nullptr, *acHemmstoff = nullptr, *acHemm_Neg = nullptr, *acHemm_Pos = nullptr, *acHemm_NA = nullptr,
            *acHemm_NU = nullptr, *acInfoLieferant = nullptr, *acFindBarcode = nullptr;
    QAction *acSetupAWerte = nullptr, *acAnzeige_neu = nullptr, *acAnzeige_loeschen = nullptr, *acSetupTourMProben = nullptr;
    // The layouts of the grid per filter tab and of the multiple samples.
    TcxListenContainer *lcAnz[3] = {};
    TcxListenContainer *lcAnzLiefMProbe = nullptr;

protected:
    // ---- hooks ----
    // The parameters of the setup's RowsSql (shape: only the fields are read).
    virtual void BindRows(ThvsFIBQuery &q, bool shape) const = 0;
    virtual QList<TkvHeaderSlot> HeaderSlots() const = 0;
    // A widget of its own for a header field instead of a read-only edit; null for the edit.
    virtual QWidget *HeaderWidget(const TkvHeaderSlot &) { return nullptr; }
    // What the header gets beside its slots (buttons, labels, stretch).
    virtual void FinishHeader(QGridLayout *grid, QBoxLayout *row) = 0;
    // The dairy and mode of the rules a row passes when it is posted (dm_Probe::ApplyRowRules;
    // the base gives the sample module and the loading flag).
    virtual dm_Probe::TRowRules RowRules() const = 0;
    // Writes the rows (unfiltered, inside the wait form) and the state.
    virtual void SaveRows(int status) = 0;
    // Changes not yet written: edits, and what the row rules changed.
    bool Pending() const { return modified_ || RulesChanged; }
    // Before the wait form of a save (questions) and after it (messages).
    virtual void BeforeSave(int) {}
    virtual void AfterSave(int) {}
    // The rows a filter tab shows.
    virtual bool AcceptRow(const TDataSet &row) const = 0;
    // The header's and the rows' fields beyond the common ones (before the rows open).
    virtual void PrepareFields() {}
    // The editor's own actions, tool bar and context menus.
    virtual void BuildActions() = 0;
    // The layouts per filter tab; the multiple samples' layout is the base's.
    virtual void BuildLayouts() = 0;
    // The print-list kind a layout carries in its item name.
    virtual void LayoutChosen(const QString &iniItem) = 0;
    // The sums and flags of every row beyond NoneTakenOver; called with each row in turn after
    // RecalcBegin().
    virtual void RecalcRow(const TDataSet &) {}
    virtual void RecalcBegin() {}
    // Clears the flags of unsaved changes (after a commit, before a load).
    void ClearChanged()
    {
        modified_ = false;
        RulesChanged = false;
    }
    // Hides and disables the actions of the edit mode (kvTag 1); for the information modes.
    void ShowOnly(const QString &title);

    // ---- helpers for the editors ----
    void Build();
    // The "..." button of a header slot that asked for one; null otherwise.
    QToolButton *HeaderButton(const QString &field) const { return kopfButtons_.value(field); }
    void AddAction(QAction *&a, const QString &text, const QString &hint, bool editOnly, std::function<bool()> enabled,
                   std::function<void()> run);
    // Reads the header of Id (LoadKopf) and what follows from it before the rows load.
    virtual void LoadHeader() = 0;
    // Reads the header row by the statement's columns (bound with :ID = Id); beforePost completes it.
    void LoadKopf(const QString &sql, const std::function<void()> &beforePost = {});
    // Copies the select's rows into memory and filters them.
    void CopyRows(int id);
    // Sums and flags over every row, not only the filtered ones.
    void Recalc();
    // fn over every row, unfiltered; the current row and the filter come back after.
    void ForEachRow(const std::function<void(TDataSet &)> &fn);
    // Sets the band caption of the column LAKT_FFT by LaktMode.
    void UpdateLaktCaption();
    QString LoadTimeText(int ms) const;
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
    bool OhneErgebnis(int row) const;
    // Asks the mark dialog with KZRec prepared for the focused column and the rows (dataset
    // rows), then marks those without result: the focused value, or for the supplier column the
    // whole sample with every value column of the grid, shown or not, since a layout only
    // chooses what is seen; true when a row changed.
    bool MarkRows(int mark, const QList<int> &rows, const QString &focused);
    bool Markable() const;
    QColor StyleColor(const char *name, const QColor &fallback) const;
    // Adds actions to the tool bar; the inhibitor's button opens its menu at once.
    void AddToolActions(const QList<QAction *> &actions);
    void ApplyLayout(bool filterChanged);
    void EditLayout(int what);

    void DoAfterCreate() override;
    void DoCloseQuery(bool &canClose) override;
    void changeEvent(QEvent *e) override;

    kv::fb::Database &db_;
    kv::fb::Transaction tr_;
    int job_;
    int filterTab_ = 0;
    std::unique_ptr<TdmProbe> probe_;
    const TkvSampleGridSetup setup_;

private:
    void prepareRows();
    // The state the tour or file has now (a save without commit keeps it).
    int currentStatus() const;
    // The dairy of the current row for the sample editor.
    int rowMolkerei() const;
    void buildUi();
    void buildHeader(QBoxLayout *lay);
    void buildGrid(QWidget *parent);
    void buildActions();
    void applyFilter();

    bool modified_ = false;
    bool saving_ = false;
    bool applying_ = false;
    bool readOnly_ = false;
    QHash<QString, QLineEdit *> kopfEdits_;
    QHash<QString, QToolButton *> kopfButtons_;
};
