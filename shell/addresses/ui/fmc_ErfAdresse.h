#pragma once
// The base form of the partners' editors (dairy, supplier, information recipient): the address
// of KV_ADRESSE on the page "&Adresse", the postal address, the web users and the note, the
// region lists of the municipality directory, the required fields of the settings, the lists for
// collective printing, and one editing cycle in one transaction (the master-data form base).
// Never shown by itself: a descendant adds its header (edits on memErf), its pages and its
// datasets, overrides PostEdit/CancelEdit (calling the base's last / first) and loads a record
// when memErf.ID changes.
#include "database/data/hvsFIBExTable.h"
#include "database/data/hvsFIBQuery.h"
#include "database/data/hvs_FIBTools.h"
#include "database/data/hvs_MemData.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/kvMasterDataForm.h"
#include "platform/ui/kv_pages.h"

#include <QColor>
#include <functional>

class QPushButton;
class QCheckBox;
class QLabel;
class QTreeWidget;
class QVBoxLayout;
class QWidget;
namespace kvui {
class TkvGrid;
class TkvDBComboBox;
} // namespace kvui

class TfmcErfAdresse : public TkvMasterDataFormOf<ThvsFIBExTable> {
    Q_OBJECT
public:
    // The window's fields: the address with its region lists, the postal address lines (same
    // names, their own dataset), the web users' columns and the note.
    static const kvui::TkvFieldTable Fields;

    explicit TfmcErfAdresse(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmcErfAdresse() override;

    // The search header: one record, field ID; descendants add fields before it opens. Choosing
    // another record while changes are pending asks "Änderungen verwerfen!": No keeps the record
    // and its changes, Yes drops them (CancelEdit) first.
    ThvsMemTable &memErf() { return memErf_; }
    // The address's web users and its postal address (one record or none).
    ThvsFIBQuery &qWeb() { return qWeb_; }
    ThvsMemTable &memPostAdr() { return memPostAdr_; }

    kvui::TkvPageControl *pcDetail() const { return pcDetail_; }
    QWidget *tsAdresse() const { return tsAdresse_; }
    QWidget *tsPostAdr() const { return tsPostAdr_; }
    QWidget *tsWeb() const { return tsWeb_; }
    QWidget *tsHistorie() const { return tsHistorie_; }
    kvui::TkvGrid *grWeb() const { return grWeb_; }
    QAction *acWebNutzer_Add() const { return acWebNutzer_Add_; }
    QAction *acPostAdr_leer() const { return acPostAdr_leer_; }
    // "Anrede": a lookup of key group 10
    QWidget *edAnrede() const { return edAnrede_; }

    // Empties memErf and, for an ID above 0, writes it (the descendant's ID change loads it).
    void SelectAddress(int id);
    // Closes every dataset but memErf.
    virtual void ClearAddress();
    bool NewRecordFlag() const { return newRecord_; }
    void SetNewRecord(bool on) { newRecord_ = on; }
    // Runs a find-or-append select (bound values): the first column, and whether the second is
    // not -1 (the row was created or reactivated). 0 without a row.
    int RunAppendQuery(const QString &sql, const hvs_FIBTools::TParamValues &params, bool &created);
    // The page "Listen für Sammeldruck": the list view, and "alle auswählen" that checks them all.
    void BuildListPage(QWidget *page, QTreeWidget *&view, QCheckBox *&all);
    // The lists of the type (and of its bit in AUSW_EBENE) into the view, the address's checked.
    void LoadListSelection(QTreeWidget *view, int addressId, int listType);
    void SaveListSelection(QTreeWidget *view, int addressId);

    // The labels "Land", "Bezirk", "Kreis" in the error colour (style syError) while TEST_ADR is set.
    bool ReviewMarked() const;
    // The region items shown now (tests, descendants).
    const hvs_FIBTools::TStringItems &RegionList(int level) const { return regions_[level - 1]; }

    // The job written with every row.
    static int Job();
    // The text colour of the error style.
    static QColor errorColor();

protected:
    TDataSource &srcErf() { return srcErf_; }
    QWidget *pnlHeader() const { return pnlHeader_; }
    // The header's search edit a descendant looks its records up with: the cursor stands there
    // while no record is loaded.
    void SetSearchEdit(QWidget *edit) { searchEdit_ = edit; }
    // A record typed into the search counts before an action on the shown one, however its button
    // was pressed (a key, a click that leaves the cursor there). False when the text names none:
    // said once, and the action does nothing.
    bool TakeTypedSearch();
    // Loads address, web users and postal address of the ID (the descendant calls it).
    void LoadAddress(int id);
    void PostEdit() override;
    void CancelEdit() override;
    void Validate() override;
    // A page of the detail control after the others (descendants insert theirs).
    QWidget *AddPage(const QString &caption, int index = -1);
    // The datasets the base wires for modification: a state change to edit/insert counts.
    void WatchDataSet(TDataSource &source);
    // The descendant's own buttons that follow Modified() ("Neu" only without changes): asked
    // again whenever it changes, as "Ü&bernehmen" and discarding end the changes without any of
    // the descendant's datasets telling it.
    virtual void UpdateButtons() {}
    void ModifiedChanged() override { UpdateButtons(); }
    // An address is loaded or being made.
    bool HasRecord() const;
    // After "Neu": the address page with the cursor in its first field, wherever it stood before
    // (a blank typed on a button would press it).
    void FocusNewRecord();
    // "Neu" by number: the number asked for the address kind (fm_ErfAdresseNeu) becomes the row
    // `findAppend` finds or appends, loaded as a new record being changed, the cursor on the
    // address page. Nothing happens without a number or a row.
    void NewRecordByNumber(int kind, const std::function<int(int number, bool &created)> &findAppend);
    // The header's "Neu": a click leaves the cursor in the header, and a number or name typed
    // into a search box of the header and found nowhere is let go unsaid before `run` makes the
    // new record (it would else be said on every click, and no new record made).
    void NewRecordButton(QPushButton *button, std::function<void()> run);
    void showEvent(QShowEvent *e) override;

private:
    ThvsMemTable memErf_;
    TDataSource srcErf_;
    ThvsFIBQuery qWeb_;
    TDataSource srcWeb_;
    ThvsMemTable memPostAdr_;
    TDataSource srcPostAdr_;
    QWidget *pnlHeader_;
    kvui::TkvPageControl *pcDetail_;
    QWidget *tsAdresse_, *tsPostAdr_, *tsWeb_, *tsNotiz_, *tsHistorie_;
    kvui::TkvGrid *grWeb_;
    QAction *acWebNutzer_Add_, *acWebNutzer_Save_, *acWebNutzer_Del_, *acPostAdr_leer_;
    TkvSearchBox sbAdresse_;
    QWidget *edAnrede_ = nullptr;
    QWidget *searchEdit_ = nullptr;

    void fillRegions(int level, bool force);
    void regionChanged(int level);
    void refreshReviewMarker();
    void postWeb(TDataSet &ds);
    void deleteWeb(TDataSet &ds);
    void loadPostAdr(int id);
    void postPostAdr(TDataSet &ds);
    void clearPostAdr();
    void prefillPostAdr(TDataSet &ds);
    void applyRequired();
    // "Postanschrift leeren" only with a postal address, the web users' "Neu" only with an address
    void updateCommands();
    QLabel *labelOf(const QString &field) const;

    kvui::TkvEditorRows postRows_;
    hvs_FIBTools::TStringItems regions_[3];
    // the country and district each list was filled for (-1: not filled)
    int listLand_[3] = {-1, -1, -1}, listRbez_[3] = {-1, -1, -1};
    QColor designedColor_;
    bool newRecord_ = false;
    std::vector<std::unique_ptr<TDataLink>> watchers_;
};
