#pragma once
// "Labordatei auswählen": the laboratory files not closed yet, on request with the tours their
// samples serve and the tanker files without a laboratory file, as the working list of
// laboratory files (kind 1), the browsing list of the tour editor (kind 2), or to pick a file for
// the sample assignment (kind 3, examined on or after the tour's last sampling day) and the new
// tour or sample chooser (kind 4, files with samples still open). Files open in the
// laboratory-file editor through the main window's entry routine.
#include "database/data/hvsFIBQuery.h"
#include "foundation/ui/kvSelectList.h"

#include <QDate>
#include <QVector>

class QComboBox;
class QWidget;

class TfmAuswLabBatch : public TkvSelectListOf<ThvsFIBQuery> {
    Q_OBJECT
public:
    static const kvui::TkvFieldTable Fields;
    static const TkvSelectChoices Choices;
    static const QStringList QuickLabels;  // cbSchnellansicht

    // labBatchMode: the laboratory works by laboratory file (laboratory option PROBENEDIT_TYP 1).
    TfmAuswLabBatch(kv::fb::Database &db, bool labBatchMode, QWidget *owner = nullptr);

    // Kind 4: `value` a day number (0 none); other kinds: a tour id (kind 3 limits by its last
    // sampling day).
    void Init(int art, int value);
    void SetArt(int art);
    int Art() const { return art_; }

    // The select of the kind and its bound values (kind 3 reads the tour's last sampling time).
    QString SelectSql() const;
    // Reopens the list; keeping the current file, or focusing the row index (1-based; below 1
    // the first row, beyond the end the last one).
    void Reload(bool keepBatch, int rowIndex = 0);
    void UpdateActions();

    // Actions; each shows its own messages.
    void AuswLaborbatch(bool anzeigen);
    void LaborBatchDel();
    // The deletion rule for the current row.
    bool Deletable() const;
    // The editor mode of the quick-view choice (kind 1) or the information view (other kinds).
    int EditorMode() const;

    // Group numbers of a row in display order.
    int BatchLabW(int row) const { return row >= 0 && row < batchlabW_.size() ? batchlabW_[row] : -1; }
    int TWagenW(int row) const { return row >= 0 && row < twagenW_.size() ? twagenW_[row] : -1; }
    // The row (display order) becomes the current and only selected one.
    void SelectRow(int row);

    QWidget *pAnzeigeLaborwerte = nullptr;
    QComboBox *cbSchnellansicht = nullptr;
    QPushButton *btnAnzeigen = nullptr, *btnLaborBatchDel = nullptr;

protected:
    void Accept() override { AuswLaborbatch(false); }
    void Loaded() override;
    bool AcceptRow(int tab, TDataSet &row) override;
    void RowsChanged() override;
    void ViewChanged() override;

private:
    void applySql();
    void setupFields();
    int currentBatch() const;

    bool labBatchMode_;
    int art_ = -1;
    QDate datum_;
    int tour_ = 0;
    bool loaded_ = false;
    QVector<int> batchlabW_, twagenW_;
};

namespace fm_AuswLabBatch {
// The chosen file when the window closed with OK (kinds 3 and 4), else 0.
int Execute(int art, int value);
// The text shown when a file was taken over or closed since the list was loaded.
QString NotEditableText(const QString &batchName);
} // namespace fm_AuswLabBatch
