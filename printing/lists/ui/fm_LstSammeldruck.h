#pragma once
// "Sammeldruck": every list the dairies or information recipients have subscribed to, for one
// month, in one run on paper, by e-mail or by fax.
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <QDate>
#include <QList>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class ThvsWizard;
class ThvsWizardPage;

namespace fm_LstSammeldruck {

// The level's address table: KV_INFOEMPF for 4, else KV_MOLKEREI.
QString LevelTable(int level);
// The select of the run's rows (list, name, address, number, fax, e-mail).
QString SDruckSQL(int level, const QList<int> &lists, int address, bool byList);
// The subscribed lists of one address, or of every address of the level (address 0).
QList<int> SubscribedLists(kv::fb::Transaction &tr, int level, int address);

struct TRunResult {
    QStringList Fehler; // lines of rows not printed
    QStringList Sent;   // lines of rows handed to a print module
    bool Failed = false;
};
// The run: one print per row through the list key's print routine. A row without usable
// address, an empty list suppressed by the laboratory option and a failing print module are
// reported (the last one ends the run).
TRunResult Run(kv::fb::Transaction &tr, int level, const QDate &monat, const QList<int> &lists, int address,
               bool byList, int versand);

void Execute(int level);

} // namespace fm_LstSammeldruck

class TfmLstSammeldruck : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmLstSammeldruck(QWidget *owner = nullptr);
    ~TfmLstSammeldruck() override;

    void SetLevel(int level);
    void Print(int versand);
    QList<int> ChosenLists() const;
    // the selection's fields, as the window made them
    const kvui::TkvFieldTable &FieldTable() const { return Fields; }

private:
    kvui::TkvFieldTable Fields;
    kv::fb::Transaction Tr;
    TMemData memAusw;
    TDataSource dsAusw;
    ThvsWizard *wzSammeldruck;
    ThvsWizardPage *wpAuswEben, *wpAdresse, *wpListen, *wpDruck, *wpFehler;
    QComboBox *edAdresse;
    QPlainTextEdit *mAnschrift, *mListe, *mFehler;
    QTreeWidget *lvListen;
    QCheckBox *cbAlle;
    QRadioButton *rbEmpfaenger, *rbListen;
    QPushButton *btnDruck, *btnEMail, *btnFax;

    void levelChanged();
    void addressChanged();
    void fillLists();
    void collectChosen();
    int level() const;
    int address() const;
    QList<int> chosen_;
    bool filling_ = false;
};
