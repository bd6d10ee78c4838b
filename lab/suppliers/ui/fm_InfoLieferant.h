#pragma once
// "Lieferant - Info": one supplier membership and one month read-only: its header, results and
// samples of the month or of twelve months, rating with notification state and history, the
// address page's histories, the note, the letters sent (preview and renewed dispatch) and the
// printing of its lists. Paging through the dairy's suppliers and months; the other windows are
// reached through the main window's messages. The window stays alive once it showed a
// membership, so that the next call finds it as it was left.
#include "database/data/hvsFIBQuery.h"
#include "database/product/kvStdSearch.h"
#include "foundation/ui/fm_Leer.h"
#include "lab/suppliers/kvInfoLieferant.h"
#include "platform/data/kv_datasource.h"
#include "platform/data/kv_memdata.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_fieldtable.h"

#include <QDate>
#include <QHash>
#include <memory>

class QAction;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabBar;
class QTabWidget;
class QTemporaryDir;
class QTimer;
class QToolButton;
class TcxListenContainer;
class TdmProbe;
namespace kvui {
class TkvGrid;
class TkvMonthEdit;
} // namespace kvui

class TfmInfoLieferant : public TfmLeer {
    Q_OBJECT
public:
    explicit TfmInfoLieferant(QWidget *owner = nullptr);
    ~TfmInfoLieferant() override;

    // Execute's initialisation: membership 0 keeps the shown one, a date <= 0 the shown month.
    void Init(int membership, const QDate &date);
    int Membership() const { return membership_; }
    int Molkerei() const;
    QDate Monat() const { return monat_; }
    // MONAT of memAnzeige (its validation reloads only for another month).
    void SetMonat(const QDate &anyDay);
    void SetMembership(int membership);
    void Aktualisieren();
    // The supplier search (F9): true when a membership was chosen.
    bool LiefSuchen();
    void Paging(kvInfoLieferant::TPaging step);
    // The letter list's preview of the current row (as the timer loads it after two quiet ticks).
    void LoadBriefVorschau();
    // Renewed dispatch: 1 letter, 2 e-mail, 4 fax; the message shown afterwards (also returned).
    QString VersandBrief(int kind);
    int PrintSlot() const { return slot_; }
    int CurrentListe() const { return liste_; }
    void Drucken(bool design);
    // The kinds of additional analysis the menus offer ("Hemmstoff", "Hemmstoff Delvo", "Buttersäure").
    QStringList MenuKinds() const { return menuKinds_; }
    int MenuDairy() const { return menuDairy_; }
    QString PreviewFolder() const;
    int BriefVorschauLoads() const { return vorschauLoads_; }
    // the cursor moved in the letters and their preview follows once it rests
    bool BriefVorschauPending() const;
    bool VorschauVisible() const;

    // Rights level and editor flags as asked at activation (tests may set them).
    int RightsLevel() const;
    // How often the window's key fields looked up a text in the database (each group once per
    // opening: paging keeps what was read).
    int KeyTextLookups() const;

    // memAnzeige, the master of every statement of the window
    static const kvui::TkvFieldTable AnzeigeFields;
    // the header and address edits (qLieferant, qPostAdr) and the rating summary (qBewert)
    static const kvui::TkvFieldTable KopfFields;
    static const kvui::TkvFieldTable BewertFields;
    // grid columns
    static const kvui::TkvFieldTable UErgColumns;
    static const kvui::TkvFieldTable ProbeColumns;
    static const kvui::TkvFieldTable BewPosColumns;
    static const kvui::TkvFieldTable BewVerlColumns;
    static const kvui::TkvFieldTable NotifColumns;
    static const kvui::TkvFieldTable IEmpfColumns;
    static const kvui::TkvFieldTable LSperreColumns;
    static const kvui::TkvFieldTable BriefColumns;

protected:
    void DoAfterCreate() override;
    void DoCloseQuery(bool &canClose) override;
    // Ctrl alone with "+" or "-" (main keys and keypad) where no shortcut took the key
    void keyPressEvent(QKeyEvent *e) override;

private:
    kv::fb::Transaction Tr;
    TMemData memAnzeige;
    TDataSource srcWer{&memAnzeige};
    ThvsFIBQuery qLieferant, qUErg, qProbe, qFindBProbe, qBewert, qBewPos, qNotifVerl, qBewVerlauf, qPostAdr, qNotif,
        qLiefIEmpf, qLSperre, qBriefe, qBriefVorschau;
    // the key texts of the queries' fields
    TkvSearchBox sbUErg, sbBewert, sbBewPos, sbBewVerlauf, sbNotif, sbLiefIEmpf;
    TDataSource dsUErg{&qUErg}, dsProbe{&qProbe}, dsBewPos{&qBewPos}, dsBewVerlauf{&qBewVerlauf}, dsNotif{&qNotif},
        dsLiefIEmpf{&qLiefIEmpf}, dsLSperre{&qLSperre}, dsBriefe{&qBriefe};

    QTabWidget *pcMain = nullptr;
    QWidget *tsUErgebnis = nullptr, *tsProbe = nullptr, *tsBewertung = nullptr, *tsAdresse = nullptr, *tsNotiz = nullptr,
            *tsBriefe = nullptr;
    QTabBar *tcUErgebnis = nullptr;
    QTabBar *tcProbe = nullptr;
    QTabBar *tcBewertung = nullptr;
    kvui::TkvGrid *vUErg = nullptr, *vProbe = nullptr, *vBewPos = nullptr, *vBewVerl = nullptr, *vNotif = nullptr,
                  *vIEmpf = nullptr, *vLSperre = nullptr, *vBriefe = nullptr;
    kvui::TkvMonthEdit *edMonat = nullptr;
    QHash<QString, QLineEdit *> Edits;     // header, address, post address and rating summary
    QLabel *lLiefersperre = nullptr;
    QLabel *lMonatBar = nullptr;
    QLabel *lBewStatus = nullptr;
    QLabel *lImport = nullptr;
    QLabel *lNotifInfo = nullptr;
    QGroupBox *gbNotifizierung = nullptr, *gbBewertung = nullptr, *gbPostAdr = nullptr;
    QWidget *pNotifZZ = nullptr, *pNotifKZ = nullptr;
    QLabel *lSperreCaption = nullptr;
    QLineEdit *edNZZ_Sperre = nullptr, *edNKZ_Sperre = nullptr;
    QPlainTextEdit *mNotiz = nullptr;
    QWidget *pVorschau = nullptr;
    QTimer *TimerBriefe = nullptr;
    QToolButton *btnProbenzeigen = nullptr;
    QMenu *pmProbenzeigen = nullptr;
    QMenu *pmUErgebnisse = nullptr;
    QMenu *pmListeAuswaehlen = nullptr;
    TcxListenContainer *lcAnzeigeUErg = nullptr, *lcAnzeigeProbe = nullptr, *lcAnzeigeBew = nullptr, *lcAnzeigeBewVerl = nullptr;

    QAction *acMonat_Inc = nullptr, *acMonat_Dec = nullptr, *acLief_Suchen = nullptr, *acLief_Erster = nullptr,
            *acLief_Vorheriger = nullptr, *acLief_Naechster = nullptr, *acLief_Letzter = nullptr, *acUErgEW = nullptr,
            *acUErgVerlauf = nullptr, *acSetupUErg = nullptr, *acSetupProbe = nullptr, *acSetupBew = nullptr,
            *acInfo = nullptr, *acKorrektur = nullptr, *acHemmstoff = nullptr, *acHemmstoffDelvo = nullptr,
            *acButtersaeure = nullptr, *acFindbarcode = nullptr, *acLiefBearb = nullptr, *acMolkBearb = nullptr,
            *acStatus_zuruecksetzen = nullptr, *acLieferSperre = nullptr, *acNotif_Edit = nullptr,
            *acVersandBrief = nullptr, *acVersandEMail = nullptr, *acVersandFax = nullptr, *acDruck = nullptr,
            *acDesign = nullptr, *acNeueListe = nullptr, *acListeWaehlen = nullptr, *acEnde = nullptr;

    struct TKeyTexts : kv::fb::TransactionObserver {
        QHash<QString, QHash<int, QString>> Texts;
        void TransactionStarted() override { Texts.clear(); }
        void TransactionEnded(bool retaining) override
        {
            if (!retaining)
                Texts.clear();
        }
    } keyTexts_;
    void buildHeader(QWidget *parent, class QVBoxLayout *lay);
    void buildUErgPage();
    void buildProbePage();
    void buildBewertungPage();
    void buildAdressePage();
    void buildBriefePage();
    void buildActions();
    void bindQuery(ThvsFIBQuery &q, const QString &sql);
    void setParams(ThvsFIBQuery &q);
    void closeAll();
    void openLieferant();
    void openUErg();
    void afterUErgOpen();
    void openBewertung();
    void showBewert();
    // The long texts of a key field, read once per transaction as the search boxes read theirs:
    // paging keeps them, an opening or "Aktualisieren" reads them anew.
    QHash<int, QString> keyTexts(const QString &field);
    void openAdresse();
    void adjustPages(bool forceLetters);
    void applyBewTab();
    void applyUErgTab();
    void applyUErgFilter();
    void expandUErgGroups(bool all);
    void buildMenus(int dairy);
    void selectSlot();
    void choose(int liste);
    void neueListe();
    void updateActions();
    void showKopf();
    void postTo(int msg, qintptr wParam, qintptr lParam);
    void sendCorrection(int tag);
    int findBatch();
    void briefeScrolled();
    void editLayout(TcxListenContainer &lc, int kind, int index);

    int membership_ = 0;
    QDate monat_;
    bool creating_ = true;
    bool editorsOpen_ = false;
    bool actionsDeferred_ = false;
    int slot_ = -1;
    int liste_ = 0;
    int menuDairy_ = -1;
    QStringList menuKinds_;
    int shownDairy_ = 0;
    int timerBrief_ = 0;
    int vorschauLoads_ = 0;
    int bewPosTabs_ = 2;
    bool bewPosShown_ = true;
    std::unique_ptr<TdmProbe> probe_;
    std::unique_ptr<QTemporaryDir> previewDir_;
};

namespace fm_InfoLieferant {
// Shows the membership (0: the one shown last) on the date's month (0: the month shown last).
void Execute(int membership, const QDate &date);
// The kept window, if any.
TfmInfoLieferant *Instance();
// Frees the kept window (the main window's clean-up).
void FreeInstance();
} // namespace fm_InfoLieferant
