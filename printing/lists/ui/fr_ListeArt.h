#pragma once
// The sample-kind conditions of a list ("Probenart", comparison, number of samples) that the
// sample overview prints by: a grid with "Neu", "Speichern" and "Löschen", written in the
// caller's transaction as each row is posted or deleted.
#include "database/product/kvStdSearch.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_fieldtable.h"

#include <QWidget>
#include <functional>

class QPushButton;
namespace kv::fb {
class Transaction;
}
namespace kvui {
class TkvGrid;
}

class TfrListeArt : public QWidget {
    Q_OBJECT
public:
    static inline const kvui::TkvFieldTable Fields = {
        {.FieldName = "ID", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "LISTE", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "ART", .Caption = "Probenart", .DataType = ftInteger, .Width = 160, .Required = true},
        {.FieldName = "VBED", .Caption = "Bedingung", .DataType = ftInteger, .Width = 90, .Key = true},
        {.FieldName = "ANZAHL", .Caption = "Anzahl", .DataType = ftSmallint, .Width = 70},
        {.FieldName = "JOB", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    };
    TfrListeArt(kv::fb::Transaction &tr, QWidget *parent = nullptr);
    ~TfrListeArt() override;

    TMemData qListe_ART;
    TDataSource dsListe_ART;
    TkvSearchBox sbListe_Art;
    kvui::TkvGrid *grid;
    QPushButton *btnNeu, *btnSpeichern, *btnLoeschen;

    // The conditions of a list (0: none, the grid stays empty).
    void Open(int listeID);
    int Liste() const { return liste_; }
    void New();
    // Writes the row being edited; a duplicate kind raises "Probenart für Parameterauswahl schon
    // vorhanden!" and the row stays in editing.
    void Post();
    // Asks first; No ends silently.
    void Delete();
    bool Editing() const;
    // Without the right to change them the buttons are off and edits are refused.
    void SetChangeable(bool on);

    // A row went into editing or was deleted (the owner's editing mode).
    std::function<void()> OnChange;

private:
    void updateButtons();
    kv::fb::Transaction &tr_;
    int liste_ = 0;
    bool changeable_ = true;
    bool loading_ = false;
};
