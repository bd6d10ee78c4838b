#pragma once
// The laboratory-batch editor "Labordatei bearbeiten": all samples of one analyser file in one
// grid edited in memory, the batch head, and the actions on the whole batch (save, finish, close,
// delete, examination date) and on selected samples (marks, inhibitor, separating from or
// joining with tour samples, the sample editor). Mode 1 only shows the batch.
#include "database/data/hvsFIBQuery.h"
#include "foundation/ui/HvsForm.h"
#include "lab/batches/kvLaborwerte.h"
#include "lab/tours/kvTourBearb.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabBar;
class QTimer;
class QToolButton;
class QWidget;
class TdmProbe;
class TfmProbeBearb;
class TcxListenContainer;
namespace kvui {
class TkvActionList;
class TkvGrid;
} // namespace kvui

class TfmLaborwerte : public THvsForm {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable KopfFields;
    static const kvui::TkvFieldTable Fields;
    static const kvui::TkvFieldTable MProbeFields;

    // laborModus: the laboratory works with laboratory batches ("Fertig"), else with tanker tours
    // ("Batch abschließen").
    TfmLaborwerte(QWidget *owner, kv::fb::Database &db, int job, bool laborModus);
    ~TfmLaborwerte() override;

    void SetMode(int mode);
    void LoadBatch(int batchId, int focusBatchProbe, bool force);
    // Writes the rows and the state; with commit the transaction ends. Errors pass on after the
    // transaction was rolled back.
    void SaveBatch(int targetStatus, bool commit);

    // Actions on the whole batch; each shows its own errors and returns whether it did its work.
    bool Speichern();
    bool Fertig();
    bool BatchEnde();
    bool BatchDel();
    bool ChangeUDatum(const QDate &day);
    // Actions on the selected rows.
    bool SetMarks(int value);
    bool SetHemm(int value);
    bool SeparateTour();
    bool Zuordnen();
    bool Auswaehlen();
    bool ProbeBearbeiten();
    bool Print(bool editLayout, bool selectedOnly);
    void SetFilterTab(int tab);
    void SetSortierung(int index);
    void ShowVorprobe(bool on);
    void ShowMehrfachproben(bool on);
    void ShowFehlerInfo(bool on);
    void SetLayoutTab(int index);
    void SetPrintListKind(int kind);

    // Dialogs of the sample windows, called directly once they are at hand.
    static std::function<bool(QWidget *owner, kvTourBearb::TAWertKZRec &rec)> MarkDialog;
    // The sample editor on the grid's current row (it follows the grid); true when it wrote rows.
    static std::function<bool(QWidget *owner, kvui::TkvGrid &grid, TDataSet &rows, int molkerei)> SampleEditor;
    // Assignment (tour, batch, tour mode, transaction) and chooser (batch sample, tour, tour mode,
    // transaction): true / above 0 when they changed something.
    static std::function<bool(int tour, int batch, bool tourMode, kv::fb::Transaction &tr)> Zuordnung;
    static std::function<int(int batchProbe, int tour, bool tourMode, kv::fb::Transaction &tr)> ProbeAuswahl;
    static std::function<QDate(QWidget *owner, const QDate &preset)> ChooseDate;
    // The export of additional analyses for the rows (how: 0 on "Fertig", which asks only when an
    // autoanalyzer supplier's sample is there; -1 from its button).
    static std::function<void(QWidget *owner, kv::fb::Transaction &tr, TDataSet &rows, int how)> ZusatzExport;
    // The print output (1 screen); tests print to a file.
    static int PrintAusgabe;

    int BatchId = 0;
    int Mode = -1;
    bool Modified = false;
    bool Loading = false;
    bool FwRecomputed = false;
    bool RulesCancelled = false;
    bool NoneTakenOver = true;
    bool AllToursDone = true;
    bool SeparatedPart = false;
    bool LaktMode = true;
    int ListeID = 0;
    int PrintListKind = 9;
    kvLaborwerte::TBatchSums Sums;
    kvTourBearb::TAWertKZRec KZRec;

    TMemData memBatchKopf;
    TDataSource dsBatchKopf;
    ThvsFIBQuery qLabBatch;
    TMemData memLabBatch;
    TDataSource dsLabBatch;
    ThvsFIBQuery qMProbe;
    TDataSource dsMProbe;

    kvui::TkvGrid *vLabBatch;
    kvui::TkvGrid *vMProbe;
    QWidget *pMProbe;
    QWidget *pBatchKopf;
    QLabel *lGetrennterDatenteil;
    QTabBar *tcFilter;
    QTabBar *tcAWerte;
    QComboBox *cbSortierung;
    QCheckBox *edVorprobe;
    QCheckBox *edMehrfachproben;
    QCheckBox *edFehlerInfo;
    QPushButton *btnOK, *btnAbbrechen, *btnFertig, *btnDel;
    QToolButton *btnUDatum;
    QAction *acSpeichern, *acLabBatchFertig, *acLabBatchEnde, *acLaborBatchDel, *acAuswUDatum, *acAbbrechen, *acBeenden;
    QAction *acBGR_setzen, *acWert_Ruecksetzen, *acWert_SProbe, *acWert_Storno, *acWert_Del, *acHemmstoff, *acHemm_Neg,
        *acHemm_Pos, *acHemm_NA, *acHemm_NU, *acTWTour_Add, *acTWTour_AuswProbe, *acTWTour_Del, *acProbe_Edit,
        *acFindBarcode, *acInfoLieferant, *acZusatzanzeige, *acDruck, *acDruckSelect, *acDruckVorlage, *acDruckAuswahl, *acDruckNeu;
    QMenu *mAuswListe = nullptr;
    QAction *acSetupLaborbatchAWerte, *acAnzeige_neu, *acAnzeige_loeschen, *acSetupTourMProben;
    kvui::TkvActionList *Actions;
    // The layouts of the batch grid per filter tab (kinds 14, 15, 16) and of the multiple samples (17).
    TcxListenContainer *lcAnz[3] = {};
    TcxListenContainer *lcAnzLiefMProbe = nullptr;
    static constexpr int LayoutKinds[4] = {14, 15, 16, 17};

    // Dataset rows the actions work on: the selected ones without result.
    QList<int> SelectedRows() const;
    QString FocusedField() const;
    QString FooterText(const QString &field) const;

protected:
    void DoCloseQuery(bool &canClose) override;
    void changeEvent(QEvent *e) override;

private:
    bool commitAndClose(const std::function<void()> &write);
    void buildUi();
    void buildActions();
    void prepareFields();
    void buildLayouts();
    void editLayout(int what);
    void loadKopf();
    void LoadRows();
    void recalc();
    void applyFilter();
    void ApplyDisplay(bool filterChanged);
    void updateCaption(int ms);
    bool guardedSave(int status);
    void saveCurrent();
    int batchStatus() const;
    QString batchName() const;
    bool walkRows(const QList<int> &rows, const std::function<void(TDataSet &)> &change, bool separate);
    bool ohneErgebnis(int row) const;
    int tourForAssignment() const;
    QStringList valueFields() const;

    kv::fb::Database &db_;
    kv::fb::Transaction tr_;
    int job_;
    bool laborModus_;
    bool saving_ = false;
    bool applying_ = false;
    int filterTab_ = 0;
    std::unique_ptr<TdmProbe> probe_;
    std::unique_ptr<TfmProbeBearb> fmProbeBearb_;
};

namespace fm_Laborwerte {
// Opens the editor for the batch (modes above 4 show it read-only); true when it closed with OK.
bool Execute(int batchId, unsigned mode);
} // namespace fm_Laborwerte
