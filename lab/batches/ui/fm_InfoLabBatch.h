#pragma once
// "Labordatei - Info": one laboratory file read-only, its head and every batch sample (with those
// of its separated part) with tour sample, supplier, values and marks, the sample of a result
// highlighted; tabs choose the layout (the user's own layouts beside the built-in ones) and the
// kind of list printed.
#include "database/data/hvsFIBQuery.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <QHash>

class QAction;
class QLineEdit;
class QMenu;
class QTabBar;
class QToolButton;
class TcxListenContainer;
namespace kvui {
class TkvGrid;
}

class TfmInfoLabBatch : public TfmLeer {
    Q_OBJECT
public:
    static constexpr int LayoutKind = 18;

    TfmInfoLabBatch(QWidget *owner, kv::fb::Database &db);
    ~TfmInfoLabBatch() override;

    // Loads the file; `markedPNr` is the laboratory sample number highlighted (0: none).
    void Load(int batchId, int markedPNr);
    void ApplyDisplay();
    // The list kind printed from the current tab: 15 "Alle", 16 "Inh.", 17 the others.
    int ListenArt() const { return listenArt_; }
    int CurrentListe() const { return liste_; }
    bool LaktMode() const { return laktMode_; }
    bool Highlighted(int row) const;
    // Prints the current list of the tab's kind (screen output), with the layout editor on request.
    void Print(bool editLayout);
    // "Liste auswählen": the list becomes the user's list of the kind and is printed.
    void ChooseListe(int liste);
    // "Anzeige einstellen" on the current tab's layout.
    void SetupAnzeige();

    static const kvui::TkvFieldTable Fields;   // head (qBatchKopf)
    static const kvui::TkvFieldTable Columns;  // grid (qLabBatch)

private:
    kv::fb::Transaction Tr;
    ThvsFIBQuery qBatchKopf;
    ThvsFIBQuery qLabBatch;
    TDataSource dsLabBatch;
    TkvSearchBox sbLabBatch;
    TcxListenContainer *lcAnzLabBatch = nullptr;
    QWidget *pBatchKopf = nullptr;
    QHash<QString, QLineEdit *> KopfEdits;
    QTabBar *tcAWerte = nullptr;
    kvui::TkvGrid *vLabBatch = nullptr;
    QToolButton *btnDruck = nullptr;
    QMenu *pmDruck = nullptr, *mAuswListe = nullptr;
    QAction *acBeenden = nullptr, *acDruck = nullptr, *acDruckVorlage = nullptr, *acDruckNeu = nullptr,
            *acDruckAuswahl = nullptr, *acZusatzanalyse = nullptr, *acSetupAnzeige = nullptr;

    void buildLayouts();
    void showKopf();
    void fillListMenu();
    kv::fb::Database &db_;
    int batchId_ = 0;
    int markedPNr_ = 0;
    bool laktMode_ = true;
    int listenArt_ = 0;
    int liste_ = 0;
    bool applying_ = false;
};

namespace fm_InfoLabBatch {
void Execute(int batchId, int markedPNr);
} // namespace fm_InfoLabBatch
