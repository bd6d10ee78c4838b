#pragma once
// The tour editor "Tour bearbeiten": the header of one tour, its samples with their values in a
// grid edited in memory, and the actions on the whole tour (save, finish, close, cancel, delete,
// dairy, sampling day) and on selected samples (marks, inhibitor, unbinding laboratory data).
// In the information mode ("Tour - Info") it only shows the tour.
#include "database/data/hvsFIBQuery.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/HvsForm.h"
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
class TkvTourDruck;
class QPushButton;
class QTabBar;
class QToolButton;
class QWidget;
class TdmProbe;
class TfmProbeBearb;
class TcxListenContainer;
namespace kvui {
class TkvActionList;
class TkvGrid;
} // namespace kvui

class TfmTourBearb : public THvsForm {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable KopfFields;
    static const kvui::TkvFieldTable Fields;
    static const kvui::TkvFieldTable MProbeFields;

    // tourModus: the laboratory edits by tanker tour (else by laboratory batch: "Tour abschließen").
    TfmTourBearb(QWidget *owner, kv::fb::Database &db, int job, bool tourModus);
    ~TfmTourBearb() override;

    void LoadTour(int tour, int probe, bool force);
    // Saves the rows in memory and the tour's status; with commit the transaction ends.
    void SaveTour(int status, bool commit);
    void SetInfomodus(bool on);

    // Actions on the whole tour; each shows its own errors and returns whether it did its work.
    bool Speichern();            // status 1, close with OK
    bool TourFertig();           // status 2, close with OK
    bool TourEnde();             // laboratory-batch mode: status 3
    bool TourStorno();
    bool TourDel();
    bool ChangeMolkerei(int molkerei);
    bool ChangePDatum(const QDate &day);
    // Actions on the selected rows (marks 1, 6, 7, 8 through the mark dialog; inhibitor 0 to 3).
    bool SetMark(int mark);
    // The sample editor over the grid's current row (kept for the window's life).
    bool ProbeBearbeiten();
    bool SetHemmstoff(int v);
    bool UnbindLaborwerte();
    // Laboratory data of the tour's samples joined by hand (sample assignment, sample chooser)
    // in the window's transaction; the tour is reloaded after a join.
    bool BatchLaborAdd();
    bool BatchLaborAuswProbe();
    // Prints the tour with the chosen list of the layout's list kind (design: the layout editor).
    void Print(bool design);
    void SetFilterTab(int tab);
    void SetSortierung(int index);
    void ShowVorprobe(bool on);
    void ShowMehrfachproben(bool on);
    void ShowFehlerInfo(bool on);

    // Replaces the processing-mark dialog (tests).
    static std::function<bool(QWidget *owner, kvTourBearb::TAWertKZRec &rec)> MarkDialog;
    // The dairy choice (-1: none chosen) and the date choice (invalid: none chosen).
    static std::function<int(QWidget *owner)> ChooseMolkerei;
    static std::function<QDate(QWidget *owner, const QDate &preset)> ChooseDate;

    int Tour = 0;
    bool Geaendert = false;
    bool WerteGeaendert = false;
    bool Laden = false;
    bool Loeschbar = true;
    bool Abschliessbar = true;
    bool Infomodus = false;
    bool LaktFFT = true;
    int ListenArt = 6;
    kvTourBearb::TTourSums Sums;
    kvTourBearb::TAWertKZRec KZRec;
    TFormPtr<TfmProbeBearb> fmProbeBearb;

    TMemData memTourKopf;
    TDataSource dsTourKopf;
    QWidget *edMolkerei = nullptr;
    ThvsFIBQuery qTour;
    TMemData memTour;
    TDataSource dsTour;
    ThvsFIBQuery qMProbe;
    TDataSource dsMProbe;
    // the header's dairy (the dairy search, also the choice of another dairy) and the grid's
    // texts of suppliers, inhibitor results, marks and reasons (after the datasets: they go first)
    TkvSearchBox sbKopf;
    TkvSearchBox sbTour;

    kvui::TkvGrid *vTour;
    kvui::TkvGrid *vMProbe;
    QWidget *pMProbe;
    QWidget *pTourKopf;
    QLabel *lStatus;
    QTabBar *tcTourFilter;
    QTabBar *tcTourAWerte;
    QComboBox *cbSortierung;
    QCheckBox *edVorprobe;
    QCheckBox *edMehrfachproben;
    QCheckBox *edFehlerInfo;
    QPushButton *btnOK, *btnAbbrechen, *btnFertig, *btnTourDel, *btnTourStorno;
    QToolButton *btnMolkerei, *btnPDatum, *btnLabor, *btnAuswLabor;
    QAction *acSpeichern, *acTourFertig, *acTourEnde, *acTourStorno, *acTourDel, *acAbbrechen, *acBeenden,
        *acAuswMolkerei, *acAuswPDatum, *acBatchLab, *acAuswBatchLab;
    QAction *acProbe_Edit, *acWert_Ruecksetzen, *acWert_SProbe, *acWert_Storno, *acWert_Del, *acHemmstoff, *acHemm_Neg,
        *acHemm_Pos, *acHemm_NA, *acHemm_NU, *acBatchLabor_Add, *acBatchLabor_AuswProbe, *acBatchLabor_Del,
        *acInfoLieferant, *acFindBCode;
    TkvTourDruck *Druck = nullptr;
    QAction *acSetupTourAWerte, *acAnzeige_neu, *acAnzeige_loeschen, *acSetupTourMProben;
    kvui::TkvActionList *Actions;
    // The layouts of the sample grid per filter tab (kinds 5, 6, 7) and of the multiple samples (8).
    TcxListenContainer *lcAnz[3] = {};
    TcxListenContainer *lcAnzLiefMProbe = nullptr;
    static constexpr int LayoutKinds[4] = {5, 6, 7, 8};
    void SetLayoutTab(int index);

    // Rows (dataset rows) the actions work on: the selected ones without result.
    QList<int> SelectedRows() const;
    QString FocusedField() const;

protected:
    void DoCloseQuery(bool &canClose) override;
    void changeEvent(QEvent *e) override;

private:
    // Writes, commits and closes with OK; a failure is shown, rolled back and keeps the window.
    bool commitAndClose(const std::function<void()> &write);
    void buildUi();
    void buildActions();
    void prepareFields();
    void loadKopf();
    void loadRows();
    void recalc();
    void applyFilter();
    void applyLayout(bool filterChanged);
    void buildLayouts();
    void editLayout(int what);
    void updateCaption(int ms);
    bool guardedSave(int status);
    void saveWithoutCommit();
    bool tourNrConfirm(const QString &question);
    QString tourNr() const;
    bool walkRows(const QList<int> &rows, const std::function<void(TDataSet &)> &change, bool unbind);
    bool ohneErgebnis(int row) const;
    void chooseMolkerei();
    bool kopfLaden_ = false;
    int kopfMolkerei_ = 0;

    kv::fb::Database &db_;
    kv::fb::Transaction tr_;
    int job_;
    bool tourModus_;
    bool saving_ = false;
    int filterTab_ = 0;
    QString loadTime_;
    std::unique_ptr<TdmProbe> probe_;
};

namespace fm_TourBearb {
// Opens the editor for the tour (read-only in the information mode); true when it closed with OK.
bool Execute(int tour, bool readOnly);
} // namespace fm_TourBearb
