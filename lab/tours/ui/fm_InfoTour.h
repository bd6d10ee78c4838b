#pragma once
// "Tour - Info": one tour read-only, its header and every sample with values, marks and
// reasons, one sample (by its position in the tour) highlighted; the tabs are its layouts ("Alle",
// contents, bacterial counts and the user's own).
#include "database/data/hvsFIBQuery.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QLineEdit;
class QPushButton;
class TcxListenContainer;
class QTabBar;
class TkvTourDruck;
namespace kvui {
class TkvGrid;
}

class TfmInfoTour : public TfmLeer {
    Q_OBJECT
public:
    TfmInfoTour(QWidget *owner, kv::fb::Database &db);
    ~TfmInfoTour() override;

    // Loads the tour; `position` is the highlighted tanker sample number (0: none).
    void LoadTour(int tour, int position);
    // The list kind of the tab for printing: 12 "Alle", 13 "Inh.", 14 "Keime".
    int ListenArt() const;
    bool Laktose() const { return laktose_; }
    bool Highlighted(int row) const;
    // The tab's layout (the built-in "Alle", "Inh.", "Keime" or the user's own, kind 13).
    void ApplyTab(int tab);
    // "Anzeige einstellen": edits the current layout's fields and stores it.
    void SetupAnzeige();
    // Prints the tour with the chosen list of the tab's list kind (design: the layout editor).
    void Print(bool design);

    static const kvui::TkvFieldTable Fields;  // header (qTourKopf)
    static const kvui::TkvFieldTable Columns; // grid (qTour)

private:
    kv::fb::Transaction Tr;
    ThvsFIBQuery qTourKopf;
    ThvsFIBQuery qTour;
    TDataSource dsTour;
    QTabBar *tcTour = nullptr;
    kvui::TkvGrid *vTour = nullptr;
    QWidget *pKopf = nullptr;
    QHash<QString, QLineEdit *> KopfEdits;
    TkvTourDruck *Druck = nullptr;
    TcxListenContainer *lcAnzTour = nullptr;
    QPushButton *btnSetupAnzeige = nullptr;
    // key texts of marks, reasons and the inhibitor
    TkvSearchBox sbTour;

    void showKopf();
    kv::fb::Database &db_;
    int tour_ = 0;
    int position_ = 0;
    bool laktose_ = true;
};

namespace fm_InfoTour {
void Execute(int tour, int position);
} // namespace fm_InfoTour
