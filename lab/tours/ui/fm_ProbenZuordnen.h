#pragma once
// The sample assignment: joins a whole tour with a whole laboratory file by barcode. Page 1
// names both (one of them chosen through the main window's selection), page 2 lists the samples
// of the one side with the partner found on the other and its state; the ticked rows (only rows
// in state "zuordnen" can be ticked) are joined. "Labordatei zuordnen" lists a tour's samples,
// "Tour zuordnen" a laboratory file's. Everything runs in the caller's transaction.
#include "database/data/hvsFIBQuery.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class ThvsWizard;
class ThvsWizardPage;
namespace kvui {
class TkvGrid;
}

class TfmProbenZuordnen : public TfmLeer {
    Q_OBJECT
public:
    TfmProbenZuordnen(QWidget *owner, kv::fb::Database &db, int job, kv::fb::Transaction *transaction);
    ~TfmProbenZuordnen() override;

    // twMode: the list holds the tour's samples and the laboratory file is chosen.
    void SetMode(bool twMode);
    void SetTour(int id);
    void SetBatchLab(int id);
    void FillList();
    void FindPartners();
    // "Alle aktivieren" (on) / "Alle deaktivieren": rows in state 1 only.
    void SetAllActive(bool on);
    void Assign();
    void AuswLabBatch();
    void AuswTour();

    static const kvui::TkvFieldTable Fields;       // memSetup
    static const kvui::TkvFieldTable ProbenFields; // memProben

private:
    bool TWMode = true;
    int Aktiv = 0; // ticked rows at the last count
    kv::fb::Transaction *Transaction = nullptr;
    kv::fb::Transaction Tr; // the window's own
    TMemData memSetup;
    TDataSource dsSetup;
    ThvsFIBQuery qProben;
    TMemData memProben;
    TDataSource dsProben;
    TkvSearchBox sbProben;
    ThvsWizard *wzLabordaten = nullptr;
    ThvsWizardPage *wpAuswahl = nullptr, *wpZuordnen = nullptr;
    QPushButton *btnAuswTour = nullptr, *btnAuswLabBatch = nullptr;
    QAction *acZuordnen = nullptr;
    QCheckBox *cbZuordnen = nullptr;
    kvui::TkvGrid *grProben = nullptr;
    QHash<QString, QLineEdit *> Edits;

    void auswahlChanging(bool &allow);
    void zuordnenChanging(bool &allow);
    void showSetup();
    kv::fb::Database &db_;
    int job_;
};

namespace fm_ProbenZuordnen {
// True when rows were joined (the caller re-reads its rows and commits).
bool Execute(int tourId, int batchLabId, bool twMode, kv::fb::Transaction *transaction);
} // namespace fm_ProbenZuordnen
