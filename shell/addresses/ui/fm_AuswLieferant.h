#pragma once
// The supplier selection: a page of search parameters, then the matching memberships of
// KVP_AUSW_LIEFERANT in the list base's grid; the chosen membership.
#include "database/data/hvsFIBQuery.h"
#include "database/data/hvs_MemData.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/kvSelectList.h"
#include "shell/addresses/kvAdressen.h"

class QPushButton;
class QStackedWidget;

class TfmAuswLieferant : public TkvSelectListOf<ThvsFIBQuery> {
    Q_OBJECT
public:
    // Search fields (page 1) and result columns (page 2).
    static const kvui::TkvFieldTable Fields;
    static constexpr int WM_AUSW_FOKUS = 1443;

    explicit TfmAuswLieferant(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmAuswLieferant() override;
    // A dairy above 0 is preset and cannot be changed; "Nummer" gets the focus.
    void Init(int molkerei);

    ThvsMemTable memSuche;
    TDataSource srcSuche;
    TkvSearchBox sbSuche;
    kvui::TkvEditorRows SearchRows;
    QStackedWidget *pages;
    QWidget *tsParameter;
    QPushButton *btnZurueck, *btnWeiter;

    // "&Weiter >": checks and runs the search, shows the results (raises on none).
    void ShowResults();
    void ShowParameters();
    bool OnResultPage() const;
    kvAdressen::AuswLieferant::TSuche Suche() const;

protected:
    void DoClose() override;
    bool event(QEvent *e) override;

private:
    void postFocus();
    // The sort's select and the search's parameters onto the query.
    void applySearch(ThvsFIBQuery &q) const;
    hvs_FIBTools::TStringItems countries_;
};

namespace fm_AuswLieferant {
// The chosen membership, 0 when the dialog was not closed with OK.
int Execute(int molkerei);
int Execute(kv::fb::Database &db, int molkerei);
} // namespace fm_AuswLieferant
