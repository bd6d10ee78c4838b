#pragma once
// "Einzeldruck": one list for one address and period, on paper, as layout design, by fax or by
// e-mail, handed to the print module of the list's key.
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"
#include "printing/lists/dm_Liste.h"

class QComboBox;
class QLabel;
class QStackedWidget;
class TfrListeArt;
namespace kvui {
class TkvDBDateEdit;
class TkvDBMonthEdit;
}
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class ThvsWizard;
class ThvsWizardPage;

namespace fm_LstEinzeldruck {

// The selection as the page checks see it.
struct TSelection {
    int Key = 0;
    int Typ = 0;
    int Adresse = 0;
    int LiefMolk = 0;
    QDate VDatum, BDatum;
};
// The address page's check: empty when the page may be left, else the message; `field` names
// the field it is about (ADRESSE, LIEF_MOLK, VDATUM or BDATUM).
QString CheckAdresse(const TSelection &s, QString *field = nullptr);
// The print request of a selection (dispatch name and addresses filled by the window).
TPrParameter BuildParameter(const TSelection &s, int liste, int versand, bool design);

void Execute(int listeID, int typ);

} // namespace fm_LstEinzeldruck

class TfmLstEinzeldruck : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmLstEinzeldruck(QWidget *owner = nullptr);
    ~TfmLstEinzeldruck() override;

    void Preselect(int listeID, int typ);
    void Print(int versand, bool design);
    int Key() const { return key_; }
    bool MonthEntry() const { return monthEntry_; }
    void SetAdresse(int id);
    void SetLieferant(int liefMolk);
    void SearchSupplier(); // the supplier search button
    void ShowSupplierInfo();
    // the selection's fields, as the window made them
    const kvui::TkvFieldTable &FieldTable() const { return Fields; }

private:
    kvui::TkvFieldTable Fields;
    kv::fb::Transaction Tr;
    TMemData memAusw;
    TDataSource dsAusw;
    ThvsWizard *wzAuswahl;
    TkvSearchBox sbMemAusw;
    ThvsWizardPage *wpListe, *wpParameter, *wpAdresse, *wpDruck;
    QComboBox *cbListe;
    QWidget *edAdresse, *edLieferant; // search edits of ADRESSE and LIEF_MOLK
    QRadioButton *rbMolkerei, *rbLieferant, *rbInfoEmpf;
    QLabel *lAdresse, *lLieferant, *lDatum, *lBis, *LListe, *lWerAdresse;
    // each date as month ("MM/yy") or day ("dd.MM.yy") entry, by the list key
    QStackedWidget *edDatum, *edBisDatum;
    kvui::TkvDBMonthEdit *edMonat, *edBisMonat;
    kvui::TkvDBDateEdit *edTag, *edBisTag;
    TfrListeArt *frListeArt;
    QPlainTextEdit *mAnschrift;
    QPushButton *btnSuchLief, *btnInfoLief;
    QPushButton *btnDesign, *btnDruck, *btnFax, *btnEMail;
    QAction *acDruck, *acDesign;
    QString BaseName; // the dispatch base name, made when the address page is left

    void listChanged();
    void levelChanged();
    void addressChanged();
    void supplierChanged();
    void leaveAdresse(bool &allow);
    int typ() const;
    void setTyp(int typ);
    void setDateMode(bool monthEntry);
    void updateSupplierButtons();
    int key_ = 0;
    int dairy_ = 0; // the dairy the supplier search is limited to
    bool monthEntry_ = true;
    bool internal_ = false;
    bool dairyFromSupplier_ = false;
    bool busy_ = false;
};
