#pragma once
// "Probe bearbeiten": edits one sample row of another window's grid (tour editor, laboratory-batch
// editor) in a one-record buffer and writes it back into the caller's row; the caller saves its
// rows itself. Its navigator moves through the caller's rows while it is open. What may be
// changed follows the row: a tour sample, a laboratory sample, or a row already taken over.
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "lab/samples/kvBKZ.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <QColor>
#include <QHash>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TdmProbe;
namespace kv::fb {
class Database;
}
namespace kvui {
class TkvActionList;
class TkvGrid;
} // namespace kvui

class TfmProbeBearb : public TfmLeer {
    Q_OBJECT
public:
    // Flags of the loaded row.
    enum TRowFlag { rfProbe = 1, rfBatchProbe = 2, rfUebernommen = 4 };
    enum TRowState { rsTourProbe, rsLaborProbe, rsUebernommen };

    // The caller's sample module gives the dairy's takeover kinds and the plausibility states.
    TfmProbeBearb(kv::fb::Database &db, int job, TdmProbe *probeModule, QWidget *owner = nullptr);
    ~TfmProbeBearb() override;

    // Binds to the grid's rows and loads the current one; the caller shows the window modally
    // and calls Unbind afterwards.
    void Open(kvui::TkvGrid *grid, int dairy);
    void Unbind();
    void SetDairy(int dairy);
    void LoadRow();
    void PrepareEditors(const TDataSet &dataSet);
    // Pending changes written back; with ask the user may drop them (Ja) or keep editing
    // (anything but Nein: silent abort).
    void SaveChanges(bool ask);
    void WriteBack();
    bool IsRowState(TRowState state) const;
    // The navigator: 0 first, 1 prior, 2 next, 3 last row of the caller.
    void Navigate(int to);

    // The editor of a field of the buffer (values, reasons, marks, head).
    QWidget *Editor(const QString &fieldName) const { return editors_.value(fieldName.toUpper()); }
    // The loaded row was changed since it was loaded or last written back.
    bool Modified() const { return modified_; }

    // The buffer's fields (memProbe), in order.
    static const kvui::TkvFieldTable Fields;

protected:
    void DoCloseQuery(bool &canClose) override;
    void hideEvent(QHideEvent *e) override;

private:
    TdmProbe *ProbeModule;
    int Molkerei = -1;
    bool Loading = false;
    bool modified_ = false;
    int RowState = 0;
    QStringList ActiveValues;
    QColor NormColor, CurColor;

    TMemData memProbe;
    TDataSource srcMemProbe{&memProbe};
    TDataSource srcProben;
    kv::fb::Transaction Tr;
    TkvSearchBox sbProbe;

    QWidget *edLief_Molk = nullptr, *edBarcode = nullptr, *edPNr_TW = nullptr, *edMolkerei = nullptr,
            *edPDatum = nullptr, *edPZeit = nullptr, *edUDatum = nullptr, *edMMenge = nullptr, *edLakt = nullptr,
            *edHemm = nullptr, *edCHCL3 = nullptr;
    QLabel *lOrg_LNr = nullptr, *lLakt_FFT = nullptr;
    QPlainTextEdit *mAnschrift = nullptr;
    QWidget *pDetail = nullptr, *pBKZ = nullptr;
    QGroupBox *gbProbe = nullptr;
    QPushButton *btnOK = nullptr, *btnAbbrechen = nullptr, *btnUebernehmen = nullptr;
    QToolButton *navFirst = nullptr, *navPrior = nullptr, *navNext = nullptr, *navLast = nullptr;
    QAction *acProbe_Ruecksetzen, *acProbe_SProbe, *acProbe_Storno, *acProbe_Del, *acWert_Ruecksetzen, *acWert_SProbe,
        *acWert_Storno, *acWert_Del, *acOK, *acUebernehmen, *acAbbrechen, *acLieferant_Ausw, *acLieferant_Edit,
        *acLieferant_Info;
    kvui::TkvActionList *Actions = nullptr;

    void buildUi();
    void buildActions();
    void installHandlers();
    void setEditorReadOnly(QWidget *editor, bool readOnly);
    void enableWithLabel(const QString &fieldName, bool enable);
    void colourValue(const QString &fieldName);
    void liefMolkChanged(TField &f);
    void markControl(int mark, bool wholeSample);

    kv::fb::Database &db_;
    int job_;
    kvui::TkvGrid *grid_ = nullptr;
    QHash<QString, QWidget *> editors_;
    QHash<QWidget *, QLabel *> labels_;
    QWidget *lastValueEditor_ = nullptr;
    QList<QWidget *> valueEditors_;
    QList<QWidget *> bkzEditors_;
};

namespace fm_ProbeBearb {
// The editor over the caller's grid, shown modally and unbound again; the modal result.
int Execute(TfmProbeBearb &editor, kvui::TkvGrid *grid, int dairy);
} // namespace fm_ProbeBearb
