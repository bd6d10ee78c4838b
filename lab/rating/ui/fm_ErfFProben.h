#pragma once
// "Freigabeproben": the delivery stop of one supplier membership, its release samples, the entry
// of a new one (which may release the stop and re-rate its month) and the revoking of a release.
#include "database/data/hvsFIBQuery.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "lab/rating/kvFreigabe.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
namespace kv::fb {
class Database;
}
namespace kvui {
class TkvActionList;
class TkvGrid;
} // namespace kvui

class TfmErfFProben : public TfmLeer {
    Q_OBJECT
public:
    // memAusw, the samples' grid, and the entry (memFProbe_Add)
    static const kvui::TkvFieldTable AuswFields;
    static const kvui::TkvFieldTable ProbenFields;

    explicit TfmErfFProben(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmErfFProben() override;

    int Lieferant() const;
    // Selects the membership as a user would (0 clears it).
    void SetLieferant(int membership);
    const kvFreigabe::TSperre &Sperre() const { return sperre_; }
    const kvFreigabe::TGrenzwerte &Grenzwerte() const { return gw_; }
    bool Changed() const { return changed_; }
    // Puts the values into the entry, as typed (invalid date or null number: left empty).
    void SetEntry(const QDate &pdatum, const QDate &udatum, std::optional<qint64> zellen, std::optional<qint64> keime);
    void UpdateActions();

    // Saves the entry; false when it was answered "Nein" (the entry keeps its text).
    bool FProbeAdd();
    void FProbeDel();
    void FreigabeDel();
    void AuswLieferant();
    void InfoLieferant();

protected:
    void DoCloseQuery(bool &canClose) override;

private:
    kv::fb::Database &Db;
    kv::fb::Transaction Tr;
    TMemData memAusw;
    TDataSource dsAusw{&memAusw};
    TkvSearchBox sbMemAusw;
    ThvsFIBQuery qFProben;
    TDataSource dsFProben{&qFProben};
    TMemData memFProbe_Add;
    TDataSource dsFProbe_Add{&memFProbe_Add};
    kvui::TkvEditorRows ProbeRows;

    QWidget *edMolkerei = nullptr;
    QWidget *edLieferant = nullptr;
    QLineEdit *edNZZ = nullptr;
    QLineEdit *edNKZ = nullptr;
    QPlainTextEdit *mAnschrift = nullptr;
    QLabel *pLiefersperre = nullptr;
    kvui::TkvGrid *vFProben = nullptr;
    QTabWidget *pcFreigabe = nullptr;
    QWidget *tsFreigabeprobe = nullptr;
    QWidget *tsFreigabe_aufheben = nullptr;
    QAction *acAuswLieferant = nullptr;
    QAction *acInfoLieferant = nullptr;
    QAction *acFProbe_Add = nullptr;
    QAction *acFProbe_Del = nullptr;
    QAction *acFreigabe_Del = nullptr;
    QAction *acOK = nullptr;
    QAction *acAbbrechen = nullptr;

    void Reset();
    void ValidateLieferant();
    void ValidateMolkerei();
    void ShowSperre();
    // The stop's levels by their fields' texts.
    void showLevels();
    void CheckSperre();
    void OpenFProben();
    void OpenEntry();
    void ReopenAusw();
    void SetRequiredStyle(const QString &field, bool required);
    void Bewerten(int dairy, int membership, const QDate &month, bool force, const QString &saved);
    int Job() const;

    kvFreigabe::TSperre sperre_;
    kvFreigabe::TGrenzwerte gw_;
    kvui::TkvActionList *actions_ = nullptr;
    int current_ = 0;
    bool changed_ = false;
    bool internal_ = false;
    bool loading_ = false;
};

namespace fm_ErfFProben {
// Opens the dialog on the membership (none when 0); 0.
int Execute(int membership);
} // namespace fm_ErfFProben
