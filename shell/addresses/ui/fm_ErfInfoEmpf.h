#pragma once
// The information-recipient editor: authorities, advisers and others that receive suppliers'
// results; their type, ADIS options, additional areas of responsibility, lists for collective
// printing, history, and the suppliers they are responsible for (computed only while that page
// shows, once per change).
#include "database/product/kvStdSearch.h"
#include "shell/addresses/kvLieferant.h"
#include "shell/addresses/ui/fmc_ErfAdresse.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class TfmErfInfoEmpf : public TfmcErfAdresse {
    Q_OBJECT
public:
    static constexpr int WM_IEMPF_LIEFERANTEN = 1445;
    explicit TfmErfInfoEmpf(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmErfInfoEmpf() override;

    int IEmpf() const { return iempf_; }
    // How often the supplier list was computed (tests).
    int SupplierLoads() const { return supplierLoads_; }

    void NeuerIEmpf();
    void LoeschenIEmpf();
    void NummerKorrigieren();
    // The new area of the three lists (country required).
    void SetNewArea(const QVariant &land, const QVariant &rbez, const QVariant &kreis);
    void BereichHinzufuegen();
    void BereichLoeschen();
    void InfoLieferant();

    static bool Execute(int id);
    static bool Execute(kv::fb::Database &db, int id);

    // The window's own fields, beside the address base's (TfmcErfAdresse::Fields).
    static const kvui::TkvFieldTable RecipientFields;

protected:
    void PostEdit() override;
    void CancelEdit() override;
    void ClearAddress() override;
    void Validate() override;
    void UpdateButtons() override { updateButtons(); }

private:
    ThvsFIBExTable qIEmpf;
    TDataSource srcIEmpf;
    ThvsMemTable memIEmpf_Kreise;
    TDataSource srcIEmpf_Kreise;
    ThvsFIBQuery qIEmpf_Lief, qHistorie;
    TDataSource srcIEmpf_Lief, srcHistorie;
    TkvSearchBox sbErf;

    QWidget *edIEmpf;
    QPushButton *btnNeu, *btnLoeschen, *btnNummer, *btnAreaAdd, *btnAreaDel, *btnInfo;
    QComboBox *cbLand, *cbBezirk, *cbKreis;
    QWidget *tsEinstellungen, *tsLieferanten, *tsListen;
    QTreeWidget *lvListen;
    QCheckBox *cbAlleListen;
    class QLabel *lAnzLieferanten;

    void loadRecipient(int id);
    void openRecipientRow();
    void loadAreas();
    void suppliersMessage(qintptr wParam);
    void fillAreaList(QComboBox *box, int level);
    QVariant comboValue(QComboBox *box) const;
    void updateButtons();

    int iempf_ = 0;
    int supplierLoads_ = 0;
    bool areasLoaded_ = false;
    std::vector<std::function<void()>> bitReloads_;
    std::vector<std::unique_ptr<TDataLink>> links_;
};
