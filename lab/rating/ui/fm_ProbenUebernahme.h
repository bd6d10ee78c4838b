#pragma once
// "Proben übernehmen": choose finished tours (or laboratory batches), lock them, take their
// samples over and rate the supplier months; ends with a summary.
#include "foundation/ui/fm_Leer.h"
#include "lab/rating/kvProbenUebernahme.h"

#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QPlainTextEdit;

class TfmProbenUebern : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmProbenUebern(kv::fb::Database &db, int job, QWidget *owner = nullptr);
    ~TfmProbenUebern() override;

    void SetMode(bool tourMode);
    void FillList();
    // Leaves the choice page: locks the ticked entries and takes them over.
    bool Weiter();

    QStackedWidget *wzProben = nullptr;
    QTreeWidget *lvAuswahl = nullptr;
    QCheckBox *cbAlle = nullptr;
    QLabel *lProben = nullptr;
    QProgressBar *pbAlle = nullptr;
    QPlainTextEdit *mErgebnis = nullptr;
    QPushButton *btnWeiter = nullptr;
    QPushButton *btnAbbrechen = nullptr;

private:
    bool TakeOver();
    void lvAuswahlChange(QTreeWidgetItem *item);
    kv::fb::Database &db_;
    int job_;
    std::unique_ptr<TProbenUebernahme> work_;
    std::vector<TProbenUebernahme::TEntry> entries_;
    bool busy_ = false;
};

namespace fm_ProbenUebernahme {
void Execute(bool tourMode);
} // namespace fm_ProbenUebernahme
