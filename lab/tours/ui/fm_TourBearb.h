#pragma once
// The tour editor "Tour bearbeiten": the header of one tour, its samples with their values in a
// grid edited in memory, and the actions on the whole tour (save, finish, close, cancel, delete,
// dairy, sampling day) and on selected samples (marks, inhibitor, unbinding laboratory data).
// In the information mode ("Tour - Info") it only shows the tour.
#include "database/product/kvStdSearch.h"
#include "lab/samples/ui/fm_SampleGrid.h"
#include "lab/tours/kvTourBearb.h"

class QLabel;
class QToolButton;
class TkvTourDruck;

class TfmTourBearb : public TkvSampleGridForm {
    Q_OBJECT
public:
    // tourModus: the laboratory edits by tanker tour (else by laboratory batch: "Tour abschließen").
    TfmTourBearb(QWidget *owner, kv::fb::Database &db, int job, bool tourModus);
    ~TfmTourBearb() override;

    void SetInfomodus(bool on);

    // Actions on the whole tour; each shows its own errors and returns whether it did its work.
    // Speichern (status 1, close with OK) comes with the base.
    bool TourFertig();           // status 2, close with OK
    bool TourEnde();             // laboratory-batch mode: status 3
    bool TourStorno();
    bool TourDel();
    bool ChangeMolkerei(int molkerei);
    bool ChangePDatum(const QDate &day);
    bool UnbindLaborwerte();
    // Laboratory data of the tour's samples joined by hand (sample assignment, sample chooser)
    // in the window's transaction; the tour is reloaded after a join.
    bool BatchLaborAdd();
    bool BatchLaborAuswProbe();
    // Prints the tour with the chosen list of the layout's list kind (design: the layout editor).
    void Print(bool design);

    // Whether the tour may be closed ("Tour abschließen"), and the kind of its print lists.
    bool Abschliessbar() const { return abschliessbar_; }
    int ListenArt() const { return listenArt_; }

protected:
    QWidget *HeaderWidget(const TkvHeaderSlot &slot) override;
    void FinishHeader(QGridLayout *grid, QBoxLayout *row) override;
    void PrepareFields() override;
    dm_Probe::TRowRules RowRules() const override;
    void SaveRows(int status) override;
    std::array<QStringList, 3> LayoutFields() const override;
    void BuildActions() override;
    void LayoutChosen(int listKind) override;
    void LoadHeader() override;
    void RecalcBegin() override;
    void RecalcRow(const TDataSet &row) override;

private:
    // The dairy choice (-1: none chosen).
    static std::function<int(QWidget *owner)> ChooseMolkerei;

    bool abschliessbar_ = true;
    bool infomodus_ = false;
    int listenArt_ = 6;

    QWidget *edMolkerei = nullptr;
    // the header's dairy (the dairy search, also the choice of another dairy) and the grid's
    // texts of suppliers, inhibitor results, marks and reasons (after the datasets: they go first)
    TkvSearchBox sbKopf;
    TkvSearchBox sbTour;

    QLabel *lStatus = nullptr;
    QPushButton *btnTourDel = nullptr, *btnTourStorno = nullptr;
    QToolButton *btnMolkerei = nullptr, *btnPDatum = nullptr, *btnLabor = nullptr, *btnAuswLabor = nullptr;
    QAction *acTourFertig, *acTourEnde, *acTourStorno, *acTourDel, *acAuswMolkerei, *acAuswPDatum, *acBatchLab, *acAuswBatchLab;
    QAction *acBatchLabor_Add, *acBatchLabor_AuswProbe, *acBatchLabor_Del;
    TkvTourDruck *Druck = nullptr;

    bool tourNrConfirm(const QString &question);
    QString tourNr() const;
    void chooseMolkerei();
    bool kopfLaden_ = false;
    int kopfMolkerei_ = 0;
    bool tourModus_;
};

namespace fm_TourBearb {
// Opens the editor for the tour (read-only in the information mode); true when it closed with OK.
bool Execute(int tour, bool readOnly);
} // namespace fm_TourBearb
