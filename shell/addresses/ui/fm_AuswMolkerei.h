#pragma once
// The dairy selection: the active dairies by number and short name, the chosen one's address
// lines below the list.
#include "database/data/hvsFIBQuery.h"
#include "foundation/ui/kvSelectList.h"

class QPlainTextEdit;

class TfmAuswMolkerei : public TkvSelectListOf<ThvsFIBQuery> {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    explicit TfmAuswMolkerei(kv::fb::Database &db, QWidget *owner = nullptr);
    QPlainTextEdit *memAdresse;
    // The address lines of the current row.
    void ShowAddress();

private:
    std::unique_ptr<TDataLink> link_;
};

namespace fm_AuswMolkerei {
// The chosen dairy, -1 when the dialog was not closed with OK.
int Execute();
int Execute(kv::fb::Database &db);
} // namespace fm_AuswMolkerei
