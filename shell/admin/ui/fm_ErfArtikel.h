#pragma once
// "Artikelverwaltung": the priced articles of letter dispatch (KV_ARTIKEL) in one editable grid.
#include "database/data/hvsFIBQuery.h"
#include "foundation/ui/fm_Leer.h"
#include "platform/data/kv_datasource.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QAction;
class QPushButton;
class QToolBar;
namespace kvui {
class TkvGrid;
}

class TfmErfArtikel : public TfmLeer {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmErfArtikel(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmErfArtikel() override;

    kv::fb::Database &Db;
    kv::fb::Transaction Tr;
    ThvsFIBQuery qArtikel;
    TDataSource dsArtikel{&qArtikel};
    kvui::TkvGrid *Grid = nullptr;
    QToolBar *tbMain = nullptr;
    QAction *acNeu = nullptr;
    QAction *acSpeichern = nullptr;
    QAction *acLoeschen = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbrechen = nullptr;
    QPushButton *btnUebernehmen = nullptr;

    bool Modified() const { return modified_; }
    void Neu();
    void Speichern();
    void Loeschen(); // after "Artikel löschen?"
    void Uebernehmen();

protected:
    void DoCloseQuery(bool &canClose) override;

private:
    void writeRow(TDataSet &ds);
    void deleteRow(TDataSet &ds);
    void setModified(bool on);
    void updateActions();
    bool modified_ = false;
};

namespace fm_ErfArtikel {
// On the given database (the central one when null); the modal result.
int Execute(kv::fb::Database *db = nullptr);
} // namespace fm_ErfArtikel
