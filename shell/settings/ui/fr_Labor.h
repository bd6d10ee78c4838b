#pragma once
// The laboratory's own master data and every laboratory-wide option kept in the database: the
// laboratory row and its address, the takeover kinds, plausibility limits and colours, the
// S-class, the letter settings, the test barcodes and the web users. Everything stays in the
// page's one transaction until the dialog saves or cancels.
#include "database/data/hvs_FIBTools.h"
#include "database/dm/dm_DB.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"
#include "shell/settings/kvEditQuery.h"
#include "shell/settings/ui/frc_Einstellungen.h"

#include <QHash>
#include <memory>

class QAction;
class QGroupBox;
class QPushButton;
class QTabWidget;
class TkvSearchBox;
namespace kvui {
class TkvActionList;
class TkvColorButton;
class TkvDBComboBox;
class TkvGrid;
} // namespace kvui

namespace fr_Labor {
// The password dialog of the program (its laboratory-standard mode with false), set at start.
extern std::function<bool(bool forUser)> PasswortDialog;
} // namespace fr_Labor

class TfrLabor : public TfrcEinstellungen {
    Q_OBJECT
public:
    explicit TfrLabor(QWidget *owner = nullptr);
    ~TfrLabor() override;

    void LoadSettings() override;
    void SaveSettings() override;
    void CancelSettings() override;

    int LaborID() const { return laborId_; }
    // Actions of the grids (as their "Neu" buttons).
    QAction *Action(const QString &name) const { return actions_.value(name); }
    // A plausibility colour as the colour box sets it: 0 below/background, 1 below/text, 2 above/background, 3 above/text.
    void SetPlausiColor(int which, int tcolor);
    // The barcodes marked for reset.
    const QStringList &ResetBarcodes() const { return reset_; }
    // The grid of a part ("PUebern_Art", "Plausi_Art", "Skl", "SKL_ART", "WBrief", "IBrief", "Barcode", "Web").
    kvui::TkvGrid *Grid(const QString &key) const { return grids_.value(key); }
    // The search box of a dataset's key columns (kinds, keys, articles, letter layouts).
    TkvSearchBox *SearchBox(TDataSet *ds) const { return boxes_.value(ds); }
    // The letter row's layout opened for editing (the "Bearbeiten" link): false without layout.
    bool EditLayout(TDataSet &letters);
    // The commands' enabled states asked now, as the next key or click asks them.
    void UpdateActions();

    // Every field of every part of the page; grids and editor groups take their part by name.
    static const kvui::TkvFieldTable Fields;

private:
    kv::fb::Transaction Tr;
    TkvEditQuery qLabor, qAdresse, qPUebern, qPlausi, qPlausi_Art, qSkl, qSKL_ART, qWeb, qWBrief, qIBrief;
    // the takeover kinds with their analyser scan codes, each row written when it is posted
    TMemData memPUebern_Art, memTestBCode;
    TDataSource dsLabor, dsAdresse, dsPUebern_Art, dsPlausi_Art, dsSkl, dsSKL_ART, dsWeb, dsWBrief, dsIBrief, dsTestBCode;
    QTabWidget *pcLabor;
    kvui::TkvColorButton *cbVFarbe, *cbVFontFarbe, *cbBFarbe, *cbBFontFarbe;
    QPushButton *btnStandPasswort;
    // "Land": the laboratory's federal state (KV_ADRESSE.LAND)
    kvui::TkvDBComboBox *cbLand;
    kvui::TkvActionList *Actions;

    // the constructor's parts, in their order: datasets and their rules, then the pages
    void buildQueries();
    void buildLaborRules();
    void buildTakeoverKinds();
    void buildClassesAndLimits();
    void buildLetterRows();
    void buildWebUsers();
    void buildTestBarcodes();
    void bindSources();
    void buildSearches();
    void buildPages();
    QWidget *buildTakeoverPage();
    QWidget *buildPlausiPage();
    QGroupBox *buildPlausiColours(QWidget *parent);
    QWidget *buildSklPage();
    // a letter kind's rows, its dispatch kind and its options
    QWidget *buildLetterPage(const QString &key, TDataSource *source, TDataSet &letters,
                             const QString &dispatchCaption, const char *dispatchField, const QStringList &options);
    QWidget *buildWebPage();
    QWidget *dispatchRow(const QString &caption, const char *field, QWidget *parent);
    QWidget *editorPage(const QStringList &names, TDataSource *source);
    QWidget *gridPage(const QString &key, const kvui::TkvFieldTable &fields, TDataSource *source, TDataSet &ds,
                      std::function<void()> neu, std::function<bool()> neuEnabled);
    void laborOpened();
    void loadPUebernArt();
    void reopenSklArt();
    void postPUebernArt(TDataSet &ds);
    TkvSearchBox *searchBox(TDataSet &ds);
    void bindSearch(TDataSet &ds);
    void updateEnabled();
    void ensureRow(TkvEditQuery &q, const QString &masterField);
    void loadTestBarcodes();
    void showPlausiColors();
    TcxStyle &plausiStyle(int which) const;
    int job() const;

    QHash<QString, QAction *> actions_;
    QHash<QString, kvui::TkvGrid *> grids_;
    QHash<TDataSet *, TkvSearchBox *> boxes_;
    int editArt_ = 0;  // the kind a takeover row had when its edit began
    QStringList reset_;
    hvs_FIBTools::TStringItems laender_;
    int laborId_ = 0;
    bool loading_ = false;
    bool laborWritten_ = false;
    // the two plausibility styles as loaded, given back on cancel
    TcxStyle rememberedKl_, rememberedGr_;
};
