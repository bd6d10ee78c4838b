#pragma once
// The dairy editor: the address base form with the dairy's takeover kinds and cancellations,
// its options, S-classes with their parameters, warning and information letter settings (and
// their push onto all its suppliers) and the lists for collective printing. A dairy stores a
// setting only where it deviates from the laboratory (address 1).
#include "database/product/kvStdSearch.h"
#include "shell/addresses/ui/fmc_ErfAdresse.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;

class TfmErfMolkerei : public TfmcErfAdresse {
    Q_OBJECT
public:
    explicit TfmErfMolkerei(kv::fb::Database &db, QWidget *owner = nullptr);
    ~TfmErfMolkerei() override;

    int Molkerei() const { return molkerei_; }
    int AnzLieferanten() const { return anzLieferanten_; }

    // The commands of the window (also what the buttons run).
    void NeueMolkerei();
    void LoeschenMolkerei();
    // "Laborstandard" of a group of settings ("GPKT", "FP", "FW", "LNR", "WBRIEF", "IBRIEF").
    void SetLaborstandard(const QString &group);
    // The group's dairy values differ from the laboratory's (NULL equals NULL).
    bool DiffersFromStandard(const QString &group) const;
    void ResetTakeoverKinds();
    void ResetLetters(bool warnLetters);
    void PushLetters(bool warnLetters);
    void PushDispatch(bool warnLetters);

    static bool Execute(int id);
    static bool Execute(kv::fb::Database &db, int id);

    // The window's own fields, beside the address base's (TfmcErfAdresse::Fields).
    static const kvui::TkvFieldTable DairyFields;

protected:
    void PostEdit() override;
    void CancelEdit() override;
    void ClearAddress() override;
    void Validate() override;
    void UpdateButtons() override { updateButtons(); }

private:
    ThvsFIBExTable qMolkerei;
    TDataSource srcMolkerei;
    ThvsFIBQuery qMolk_Skl, qMolk_SKL_ART, memPUebern_Art, memEinst, memWBrief, memIBrief;
    TDataSource srcMolk_Skl, srcMolk_SKL_ART, srcPUebern_Art, srcEinst, srcWBrief, srcIBrief;
    TkvSearchBox sbErf;
    TkvSearchBox sbMolkerei;
    // the choices of the key cells of the parameter and letter grids
    TkvSearchBox sbSklArt, sbWBrief, sbIBrief;
    kvui::TkvGrid *grSklArt = nullptr, *grWBrief = nullptr, *grIBrief = nullptr;
    QAction *acSklArtNeu = nullptr;

    QWidget *edMolkerei;
    QLabel *lAnzLieferanten;
    QPushButton *btnNeu, *btnLoeschen;
    QWidget *tsDatenuebernahme, *tsEinstellung, *tsSKlassen, *tsWarnbriefe, *tsInfobriefe, *tsListen;
    QTreeWidget *lvListen;
    QCheckBox *cbAlleListen;
    QPushButton *btnStdPUebern, *btnStdGpkt, *btnStdFP, *btnStdFW, *btnStdLNr, *btnStdWBrief, *btnStdIBrief,
        *btnStdWVersand, *btnStdIVersand, *btnPushWBrief, *btnPushIBrief, *btnPushWVersand, *btnPushIVersand;
    // "Bearbeiten": the letter layout of the current row in the single print (WM_LST_EINZELDRUCK)
    QPushButton *btnWBriefEdit, *btnIBriefEdit;

    // one builder per part of the window, in the order of the pages
    void buildHeader(kv::fb::Database &db);
    void buildDataSets(kv::fb::Database &db);
    void buildTakeoverPage();
    void buildOptionsPage(kv::fb::Database &db);
    void buildSKlassenPage(kv::fb::Database &db);
    void buildLetterPage(kv::fb::Database &db, bool warn);
    void buildListsPage();
    QPushButton *laborstandardButton(const QString &group);
    void loadDairy(int id);
    void loadDetails();
    void reopen(ThvsFIBQuery &q, const QVariant &id);
    void updateButtons();
    QList<kvui::TkvColumn> columns(const QStringList &names) const;
    void postSKlasse(TDataSet &ds);
    void deleteSKlasse(TDataSet &ds);
    void postParameter(TDataSet &ds);
    void postLetter(TDataSet &ds, bool warnLetters);

    int molkerei_ = 0;
    int anzLieferanten_ = 0;
    std::vector<std::unique_ptr<TDataLink>> buttonLinks_;
    // the check boxes of bit sets read their fields again
    std::vector<std::function<void()>> bitReloads_;
};
