#pragma once
// "Neue Tour": a tour made by hand for the samples of a laboratory file that came without a
// tanker file. Page 1 takes dairy, tour number, sampling date, driver, vehicle and the file;
// page 2 lists the file's batch samples without a tour sample, each to be given a supplier.
// "&Übernehmen" writes tanker batch, tour and a sample per assigned row, binding the batch
// sample's values; rows left without supplier stay for the next tour.
#include "database/data/hvsFIBQuery.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QComboBox;
class QLabel;
class QPushButton;
class ThvsWizard;
class ThvsWizardPage;
namespace kvui {
class TkvGrid;
}

class TfmTourNeu : public TfmLeer {
    Q_OBJECT
public:
    TfmTourNeu(QWidget *owner, kv::fb::Database &db, int job, std::function<QDate()> today = {});
    ~TfmTourNeu() override;

    // The last tour written (0: none yet) and the chosen laboratory file.
    int NeueTour() const { return neueTour_; }
    int BatchLab() const { return batchLab_; }
    int Zugeordnet() const { return anzahl_; }

    // Writes tanker batch, tour and the samples of the rows with a supplier in the dialog's
    // transaction (the caller commits); the tour's ID, 0 when no row had one.
    int CreateTour();
    // The sample of the current row at position n of the tour, with its values bound.
    void CreateSample(int tour, int n);
    // "Lieferant bearbeiten": a new supplier (or the row's) through the master-data window.
    void LieferantAdd();
    // "Auswahl Lieferant": the supplier search limited to the tour's dairy; the chosen membership
    // becomes the row's supplier.
    void LieferantAusw();
    void SetSortierung(int index);

    static const kvui::TkvFieldTable Fields;       // memSetup
    static const kvui::TkvFieldTable ProbenFields; // memProben

protected:
    void DoCloseQuery(bool &canClose) override;

private:
    kv::fb::Transaction Tr;
    TMemData memSetup;
    TDataSource dsSetup;
    TkvSearchBox sbSetup;
    ThvsFIBQuery memProben;
    TDataSource dsProben;
    TkvSearchBox sbProben;
    ThvsWizard *wzTourNeu = nullptr;
    ThvsWizardPage *wpTourdaten = nullptr;
    ThvsWizardPage *wpProben = nullptr;
    kvui::TkvEditorRows Rows;
    QWidget *edMolkerei = nullptr;
    QPushButton *btnAuswBatchLabor = nullptr;
    QLabel *pTourKopf = nullptr;
    kvui::TkvGrid *vProben = nullptr;
    QComboBox *cbSortierung = nullptr;
    QPushButton *btnLieferant_Add = nullptr;
    QPushButton *btnLieferant_Ausw = nullptr;

    void batchLabChanged();
    void setupBeforePost();
    void tourdatenChanging(bool &allow);
    void probenChanging(bool &allow);
    void probenAfterOpen();
    void countRows();
    void showKopf();
    int writeTourRows();

    kv::fb::Database &db_;
    int job_;
    std::function<QDate()> today_;
    int neueTour_ = 0;
    int batchLab_ = 0;
    int molkerei_ = 0;
    int anzahl_ = 0;
    QList<TBookmark> written_; // rows written, removed from the list after the commit
};

namespace fm_TourNeu {
// The new tour (tour mode) or the chosen laboratory file (laboratory-batch mode); 0 when nothing
// was written.
int Execute();
} // namespace fm_TourNeu
