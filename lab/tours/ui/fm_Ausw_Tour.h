#pragma once
// "Tour auswählen": the tanker files with their tours (and, on request, the laboratory files
// beside them) as the working list of tours, or to pick a tour for another window (kinds 3 and
// 4, limited by a sampling date). Tabs and an additional filter narrow the list; tours and
// whole tanker files can be deleted; the chosen tour opens in the tour editor. On the
// selection-list base, like the laboratory-file list.
#include "database/data/hvsFIBQuery.h"
#include "foundation/ui/kvSelectList.h"
#include "lab/tours/kvTouren.h"

#include <QVector>

class QMenu;
class QPushButton;
class QToolButton;

class TfmAusw_Tour : public TkvSelectListOf<ThvsFIBQuery> {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    static const TkvSelectChoices Choices;

    // labBatchMode: the laboratory works by laboratory file (laboratory option PROBENEDIT_TYP 1).
    TfmAusw_Tour(QWidget *owner, kv::fb::Database &db, int job, bool labBatchMode = false);

    // Kind 1 main window, 3 and 4 pick a tour sampled up to the date `value` (a day number,
    // 0 none; kind 4 only tours with samples still lacking values); else `value` is a tour to
    // preselect.
    void Init(int art, int value);
    int Art() const { return art_; }

    // Reopens the list; keeping the current tour, or focusing the row index.
    void Reload(bool keepTour, int rowIndex = 0);
    void SetFilter(const kvTouren::TRecTourfilter &filter);
    const kvTouren::TRecTourfilter &Filter() const { return filter_; }

    // Actions; each shows its own errors.
    void AuswTour(bool anzeigen);
    void TourDel();
    void TWDel();
    void UpdateActions();

    // Group numbers of a row in display order (TWAGEN_W, BATCHLAB_W).
    int TWagenW(int row) const { return row >= 0 && row < twagenW_.size() ? twagenW_[row] : -1; }
    int BatchLabW(int row) const { return row >= 0 && row < batchlabW_.size() ? batchlabW_[row] : -1; }
    // The tour state picture of the current record (-1: none): 0 new, 1 changed or values
    // missing, 2 all values, 3 finished, 4 processed.
    int StatusImage() const;
    // Selects the rows (display order) as a user's click and Ctrl+click do.
    void SelectRows(const QList<int> &rows);

    QPushButton *btnTour_zeigen = nullptr, *btnTourDel = nullptr, *btnTWDel = nullptr;
    QToolButton *btnFilter = nullptr;
    QMenu *pmFilter = nullptr;
    QAction *acFilterTour_setzen = nullptr, *acFilterTour_loeschen = nullptr;

protected:
    void Accept() override { AuswTour(false); }
    void Loaded() override;
    bool AcceptRow(int tab, TDataSet &row) override;
    bool Filtering() const override;
    void RowsChanged() override;
    void ViewChanged() override;

private:
    QString selectSql() const;
    void setupFields();
    int currentTour() const;
    void deleteWith(const std::function<int(kv::fb::Transaction &)> &work, int rowIndex);

    int job_;
    bool labBatchMode_;
    int art_ = -1;
    QDate datum_;
    int preselect_ = 0;
    bool loaded_ = false;
    kvTouren::TRecTourfilter filter_;
    QVector<int> twagenW_, batchlabW_;
};

namespace fm_AuswTour {
// The chosen tour when the window closed with OK, else 0.
int Execute(int art, int value);
} // namespace fm_AuswTour
