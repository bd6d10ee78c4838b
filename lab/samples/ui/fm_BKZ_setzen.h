#pragma once
// "Bearbeitungskennzeichen setzen": the small dialog in which the user confirms a processing mark
// and chooses its reason, and the routines with which the sample windows write marks into their
// grids and editors.
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "lab/samples/kvBKZ.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

class QLabel;
class QLineEdit;
class QPushButton;
namespace kv::fb {
class Database;
}
namespace kvui {
class TkvGrid;
}

class TfmBKZ_setzen : public TfmLeer {
    Q_OBJECT
public:
    // the record of the mark (memKZ_GR)
    static const kvui::TkvFieldTable Fields;

    explicit TfmBKZ_setzen(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmBKZ_setzen() override;

    void SetRec(const TAWertKZRec &rec);
    // Posts the choice into the kept record and closes with OK; without a reason the post is
    // refused and the dialog stays.
    void Accept();
    const TAWertKZRec &Rec() const { return rec_; }

    TMemData memKZ_GR;
    TDataSource srcKZ_GR{&memKZ_GR};
    kv::fb::Transaction Tr;
    TkvSearchBox sbBKZ;
    QLabel *lSpalte = nullptr;
    QLineEdit *edSpalte = nullptr;
    QWidget *edBKZ = nullptr;
    QWidget *edBGR = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbrechen = nullptr;

private:
    TAWertKZRec rec_;
};

namespace fm_BKZ_setzen {
// The dialog on the program's database, shown modally; on OK the record gets the choice.
bool Execute(TAWertKZRec &rec);
bool Execute(kv::fb::Database &db, TAWertKZRec &rec, QWidget *owner = nullptr);
// The grid's column bound to the field, when there is one, gets the value (SetKZField).
void SetKZColumn(kvui::TkvGrid &view, const QString &fieldName, int value);
// An editor of a value sets only that value's mark, without asking; the supplier editor stands
// for the whole sample and asks through the dialog first (on the database, else the program's).
void SetControlKZ(QWidget *control, int bkz, kv::fb::Database *db = nullptr);
// The field an editor writes: data-aware editors, and editors that name their field in the
// property "kvField" (the search edits).
TField *ControlField(QWidget *control);
} // namespace fm_BKZ_setzen
