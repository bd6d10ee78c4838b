#pragma once
// "Einzeldruck": one list for one address and period, on paper, as layout design, by fax or by
// e-mail, handed to the print module of the list's key.
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"
#include "printing/lists/dm_Liste.h"

class QComboBox;
class QLabel;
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
// The address page's check: empty when the page may be left, else the message.
QString CheckAdresse(const TSelection &s);
// The print request of a selection (dispatch name and addresses filled by the window).
TPrParameter BuildParameter(const TSelection &s, int liste, int versand, bool design);

void Execute(int listeID, int typ);

} // namespace fm_LstEinzeldruck

class TfmLstEinzeldruck : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmLstEinzeldruck(QWidget *owner = nullptr);
    ~TfmLstEinzeldruck() override;

    kvui::TkvFieldTable Fields;
    kv::fb::Transaction Tr;
    TMemData memAusw;
    TDataSource dsAusw;
    ThvsWizard *wzAuswahl;
    ThvsWizardPage *wpListe, *wpAdresse, *wpDruck;
    QComboBox *cbListe, *edAdresse, *edLieferant;
    QRadioButton *rbMolkerei, *rbLieferant, *rbInfoEmpf;
    QLabel *lAdresse, *lLieferant, *lDatum, *lBis, *LListe, *lWerAdresse;
    QWidget *edDatum, *edBisDatum;
    QPlainTextEdit *mAnschrift;
    QPushButton *btnDesign, *btnDruck, *btnFax, *btnEMail;
    QString BaseName; // the dispatch base name, made when the address page is left

    void Preselect(int listeID, int typ);
    void Print(int versand, bool design);
    int Key() const { return key_; }

private:
    void listChanged();
    void levelChanged();
    void addressChanged();
    void supplierChanged();
    void leaveAdresse(bool &allow);
    int typ() const;
    void setTyp(int typ);
    int key_ = 0;
    bool internal_ = false;
    bool busy_ = false;
};
