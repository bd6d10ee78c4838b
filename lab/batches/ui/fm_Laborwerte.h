#pragma once
// The laboratory-batch editor "Labordatei bearbeiten": all samples of one analyser file in one
// grid edited in memory, the batch head, and the actions on the whole batch (save, finish, close,
// delete, examination date) and on selected samples (marks, inhibitor, separating from or
// joining with tour samples, the sample editor). Mode 1 only shows the batch.
#include "database/product/kvStdSearch.h"
#include "lab/batches/kvLaborwerte.h"
#include "lab/samples/ui/fm_SampleGrid.h"

#include <QStringList>

class QLabel;
class QMenu;
class QToolButton;

class TfmLaborwerte : public TkvSampleGridForm {
    Q_OBJECT
public:
    // laborModus: the laboratory works with laboratory batches ("Fertig"), else with tanker tours
    // ("Batch abschließen").
    TfmLaborwerte(QWidget *owner, kv::fb::Database &db, int job, bool laborModus);
    ~TfmLaborwerte() override;

    void SetMode(int mode);

    // Actions on the whole batch; each shows its own errors and returns whether it did its work.
    // Speichern comes with the base.
    bool Fertig();
    bool BatchEnde();
    bool BatchDel();
    bool ChangeUDatum(const QDate &day);
    // Actions on the selected rows; the marks come with the base.
    bool SetHemm(int value) { return SetHemmstoff(value); }
    bool SeparateTour();
    bool Zuordnen();
    bool Auswaehlen();
    bool Print(bool editLayout, bool selectedOnly);
    void SetPrintListKind(int kind);

    // The shape shown (SetMode), the print list chosen and its kind, and whether the batch is the
    // part separated from another.
    int Mode() const { return mode_; }
    int ListeID() const { return listeId_; }
    int PrintListKind() const { return printListKind_; }
    bool SeparatedPart() const { return separatedPart_; }

protected:
    void BindRows(ThvsFIBQuery &q, bool shape) const override;
    void FinishHeader(QGridLayout *grid, QBoxLayout *row) override;
    void PrepareFields() override;
    dm_Probe::TRowRules RowRules() const override;
    void BeforeSave(int status) override;
    void SaveRows(int status) override;
    void AfterSave(int status) override;
    std::array<QStringList, 3> LayoutFields() const override;
    void BuildActions() override;
    void LayoutChosen(int listKind) override;
    void LoadHeader() override;
    void RecalcBegin() override;
    void RecalcRow(const TDataSet &row) override;

private:
    // Assignment (tour, batch, tour mode, transaction) and chooser (batch sample, tour, tour mode,
    // transaction): true / above 0 when they changed something.
    static std::function<bool(int tour, int batch, bool tourMode, kv::fb::Transaction &tr)> Zuordnung;
    static std::function<int(int batchProbe, int tour, bool tourMode, kv::fb::Transaction &tr)> ProbeAuswahl;
    // The export of additional analyses for the rows (how: 0 on "Fertig", which asks only when an
    // autoanalyzer supplier's sample is there; -1 from its button).
    static std::function<void(QWidget *owner, kv::fb::Transaction &tr, TDataSet &rows, int how)> ZusatzExport;
    // The print output (1 screen); tests print to a file.
    static int PrintAusgabe;

    int mode_ = -1;
    bool AllToursDone = true;
    bool separatedPart_ = false;
    int listeId_ = 0;
    int printListKind_ = 9;

    QLabel *lGetrennterDatenteil = nullptr;
    QPushButton *btnDel = nullptr;
    QToolButton *btnUDatum = nullptr;
    QAction *acLabBatchFertig, *acLabBatchEnde, *acLaborBatchDel, *acAuswUDatum;
    QAction *acBGR_setzen, *acTWTour_Add, *acTWTour_AuswProbe, *acTWTour_Del, *acZusatzanzeige, *acDruck, *acDruckSelect,
        *acDruckVorlage, *acDruckAuswahl, *acDruckNeu;
    QMenu *mAuswListe = nullptr;
    // the texts of the grid's marks, reasons and inhibitor results (after the datasets: they go first)
    TkvSearchBox sbLabBatch;

    QString batchName() const;
    int tourForAssignment() const;

    bool laborModus_;
    bool dairySeen_ = false;
    bool separate_ = false;
    QStringList added_;
};

namespace fm_Laborwerte {
// Opens the editor for the batch (modes above 4 show it read-only); true when it closed with OK.
bool Execute(int batchId, unsigned mode);
} // namespace fm_Laborwerte
