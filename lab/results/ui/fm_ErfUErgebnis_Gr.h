#pragma once
// The results of all samples of a tanker tour or laboratory file at once: correcting date and
// mark of the whole samples, or entering inhibitor, Delvo inhibitor or butyric acid per sample.
#include "foundation/ui/fm_Leer.h"
#include "database/product/kvStdSearch.h"
#include "lab/results/kvUErgGruppe.h"
#include "lab/samples/kvBKZ.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_fieldtable.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QWidget;
namespace kvui {
class TkvGrid;
}
namespace kv::fb {
class Database;
}

class TfmUErgBearb_Gr : public TfmLeer {
    Q_OBJECT
public:
    TfmUErgBearb_Gr(kv::fb::Database &db, int job, QWidget *owner = nullptr);
    ~TfmUErgBearb_Gr() override;

    void SetMode(int mode);
    void Laden(int id);
    // Value for the selected rows (inhibitor menu: 0 negative ... 3 not examined).
    void SetWertSelected(std::optional<int> wert);
    // Mark on the selected rows' values (1, 7 or 6) with the reason chosen in the mark dialog.
    void SetKZSelected(int mark);
    void SelectRows(const std::vector<int> &rows);
    void Save();

    // The message 1447 the window posts itself after a new mark: the reason, or the grid.
    static constexpr int WM_FOCUS_BGR = 1447;
    bool event(QEvent *e) override;

    // Header (memErf) first, then the rows (memLiefUErg) from "Aktiv" on.
    static const kvui::TkvFieldTable Fields;

private:

    std::unique_ptr<TUErgGruppe> Work;
    TMemData memErf;
    TDataSource dsErf{&memErf};
    TMemData memLiefUErg;
    TDataSource dsLiefUErg{&memLiefUErg};
    kvui::TkvEditorRows Kopf;
    kvui::TkvEditorRows Parameter;
    kvui::TkvGrid *grLiefUErg = nullptr;
    QGroupBox *pParameter = nullptr;
    QWidget *pWert = nullptr;
    QCheckBox *cbUErgebnis_auswaehlen = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbruch = nullptr;
    QString SaveMessage; // the months left unrated after the last save
    // What the mark dialog last took: its reason is offered again.
    TAWertKZRec KZRec;
    // Key and address texts of the rows (sbLiefUErg) and the correction's reason (sbErf).
    kv::fb::Transaction TrSuche;
    TkvSearchBox sbLiefUErg, sbErf;
    void ShowRows();
    void RowChanged(int row);
    std::vector<int> SelectedRows() const;
    void ReadHeader();

    kv::fb::Database &db_;
    bool loading_ = false;
};

namespace fm_ErfUErgebnis_Gr {
// True when the window closed with OK.
bool Execute(int id, int mode);
} // namespace fm_ErfUErgebnis_Gr
