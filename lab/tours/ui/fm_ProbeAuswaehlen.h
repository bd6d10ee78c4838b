#pragma once
// The sample chooser: joins one pair by hand. "Laborprobe auswählen" picks, for a tour sample, a
// batch sample of a chosen laboratory file; "Tourenprobe auswählen" picks, for a batch sample, a
// tour sample of a chosen tour. Only samples without partner and without barcode are offered.
// All statements run in the caller's transaction when one is given (the caller commits).
#include "database/data/hvsFIBQuery.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QLineEdit;
class QPushButton;
class ThvsWizard;
class ThvsWizardPage;
namespace kvui {
class TkvGrid;
}

class TfmprobeAuswaehlen : public TfmLeer {
    Q_OBJECT
public:
    // transaction: the caller's, or none for the window's own.
    TfmprobeAuswaehlen(QWidget *owner, kv::fb::Database &db, int job, kv::fb::Transaction *transaction);
    ~TfmprobeAuswaehlen() override;

    void Init(int sampleId, int preselectId, bool laborMode);
    // Lists the unpaired samples of the batch (laboratory mode) or tour.
    void SetListId(int id);
    // Joins the current row with the given sample; false when the row carries no sample or the
    // join was refused (the window stays open).
    bool Choose();
    // "Auswahl Labordatei" / "Auswahl Tour" through the main window's selections.
    void AuswBatchLab();
    void AuswTour();
    void SetBatchLab(int id);
    void SetTour(int id);

    // The sample the current row was joined with by "Auswählen" (0: none).
    int ChosenId() const { return chosenId_; }

    static const kvui::TkvFieldTable Fields;       // memSetup
    static const kvui::TkvFieldTable ProbenFields; // qProben (the columns of both modes)

private:
    bool laborMode_ = true;
    int sampleId_ = 0;
    int listId_ = 0;
    int chosenId_ = 0;
    kv::fb::Transaction *transaction_ = nullptr;

    kv::fb::Transaction Tr; // the window's own
    TMemData memSetup;
    TDataSource dsSetup;
    TkvSearchBox sbSetup;
    ThvsFIBQuery qProben;
    TDataSource dsProben;
    TkvSearchBox sbProben;
    ThvsWizard *wzAuswahl = nullptr;
    ThvsWizardPage *wpBatchLab = nullptr, *wpTour = nullptr, *wpProben = nullptr;
    QPushButton *btnAuswBatchLab = nullptr, *btnAuswTour = nullptr;
    QHash<QString, QLineEdit *> Edits;
    kvui::TkvGrid *grProben = nullptr;

    void fillBatchLab();
    void fillTour();
    void showSetup();
    bool rowHasSample() const;
    kv::fb::Database &db_;
    int job_;
};

namespace fm_ProbeAuswaehlen {
// The chosen partner's id, 0 when none was chosen. laborMode: `sampleId` is a tour sample and a
// batch sample is chosen (preselected batch `preselectId`); else the other way round.
int Execute(int sampleId, int preselectId, bool laborMode, kv::fb::Transaction *transaction);
} // namespace fm_ProbeAuswaehlen
