#pragma once
// "U-Ergebnis bearbeiten": the modal editor of one examination result of the results overview.
// It saves and deletes in its own transaction and tells its caller through Changed that the
// month must be rated again.
#include "foundation/ui/fm_Leer.h"
#include "database/product/kvStdSearch.h"
#include "lab/results/kvUErgebnis.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <QPalette>
#include <QPointer>

class QAction;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TdmProbe;
namespace kv::fb {
class Database;
}
namespace kvui {
class TkvActionList;
}

class TfmUergBearb : public TfmLeer {
    Q_OBJECT
public:
    TfmUergBearb(kv::fb::Database &db, int job, TdmProbe *probe, QWidget *owner = nullptr);
    ~TfmUergBearb() override;

    // Binds the editor to the overview's dataset (current row) and loads.
    void Init(TDataSet *overview, int dairy, int membership, const QDate &month, bool isNew);
    void Laden();
    // Saves pending changes; with ask the user may drop them (Ja), save (Nein) or stay (Abbrechen
    // raises the silent abort).
    void Speichern(bool ask);
    void Loeschen();
    // Whole-sample marks through the mark dialog (the reason is asked): 1 reset, 6 cancelled, 7
    // special sample; 10 toggles the delivery stop without asking.
    void SetProbeKZ(int mark);
    // The mark of the value edit focused last (1, 6, 7), without asking; its reason stays.
    void SetWertKZ(int mark);
    // The supplier information window of the main window on the sampling day.
    void InfoLieferant();

    // Something was saved or deleted while the editor was open.
    bool Changed() const { return changed_; }
    // Rereads the overview's rows after a save or delete.
    void SetReloadOverview(std::function<void()> reload) { reloadOverview_ = std::move(reload); }
    // The rows a page step of the navigator moves (the overview's visible rows).
    int PageRows() const { return pageRows_; }
    void SetPageRows(int rows) { pageRows_ = rows; }
    bool Modified() const;
    bool IsNew() const { return new_; }
    // The plausibility state of a value of the buffer (-1: none); its edit is coloured by it.
    int ValueState(const QString &field) const;

    // The buffer's fields (memUerg): the sample's data, then every value with mark and reason.
    static const kvui::TkvFieldTable Fields;

protected:
    void DoCloseQuery(bool &canClose) override;

private:
    TMemData memUerg;
    TDataSource srcUErg{&memUerg};
    kvui::TkvEditorRows Rows;
    kv::fb::Transaction Tr;
    // Supplier and key texts (marks group 1, reasons group 2) of the buffer.
    kv::fb::Transaction TrSuche;
    TkvSearchBox sbUErg;
    QGroupBox *gbProbe = nullptr;
    QGroupBox *gbWerte = nullptr;
    QPushButton *btnOK = nullptr, *btnUebernehmen = nullptr, *btnAbbrechen = nullptr, *btnLoeschen = nullptr;
    // the navigator through the overview's rows (disabled for a new result)
    QPushButton *btnFirst = nullptr, *btnPriorPage = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnNextPage = nullptr,
                *btnLast = nullptr;
    QPushButton *btnInfoLieferant = nullptr;
    // the supplier membership's address block
    QPlainTextEdit *mAnschrift = nullptr;
    kvui::TkvActionList *Actions = nullptr;
    QAction *acProbe_LSperre = nullptr, *acProbe_Ruecksetzen = nullptr, *acProbe_SProbe = nullptr, *acProbe_Storno = nullptr,
            *acWert_Ruecksetzen = nullptr, *acWert_SProbe = nullptr, *acWert_Storno = nullptr;
    // the value marks on every value edit
    QMenu *pmWert = nullptr;
    bool changed_ = false;
    std::function<void()> reloadOverview_;
    int pageRows_ = 10;

    void buildActions(const QList<QWidget *> &valueEdits);
    kvUErgebnis::TUErgDaten Buffer() const;
    void Show(const kvUErgebnis::TUErgDaten &d);
    void Move(int delta);
    // To the overview's row (1-based) after the save question; outside the rows it stays.
    void MoveTo(int target);
    void UpdateActions();
    void SetMittelwert(bool on);
    void PaintValue(const QString &field);
    QPalette valuePalette_;
    // Edits that stay read-only whatever the mode (supplier, sample mark, temperature, foreign water,
    // the values' marks).
    QList<QWidget *> fixedReadOnly_;
    QList<QWidget *> valueEdits_;
    QPointer<QWidget> lastValueEdit_;

    kv::fb::Database &db_;
    int job_;
    TdmProbe *probe_;
    TDataSet *overview_ = nullptr;
    int dairy_ = 0;
    int membership_ = 0;
    QDate month_;
    bool new_ = false;
    bool loading_ = false;
    bool dirty_ = false;
    qint64 kinds_ = 0;
    kvUErgebnis::TUErgDaten loaded_;
};
