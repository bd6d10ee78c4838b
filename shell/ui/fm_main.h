#pragma once
// The desktop program's main window: menu, tool bar and status bar, the commands enabled by the
// logged-in user's rights and by which windows are registered, the window messages, and the
// developer pages for administrators on a developer workstation.
#include "foundation/ui/HvsForm.h"
#include "foundation/kvWindowMessages.h"

#include <QStringList>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
namespace kvui {
class TkvActionList;
}
namespace kv::fb {
class Transaction;
}

class TfmMain : public THvsForm {
    Q_OBJECT
public:
    // One row of the window's table of commands.
    struct TActionDef;

    explicit TfmMain(QWidget *owner = nullptr);
    ~TfmMain() override;

    QMenuBar *mmMain;
    QToolBar *tbMain;
    QToolButton *tbProbenBearbeiten;
    QAction *mProbenUebernehmen;
    QStatusBar *sbInfo;
    QLabel *sbPanel[3];
    QTabWidget *pcEntwickler = nullptr;
    QWidget *tsDB = nullptr;
    QWidget *tsTransaction = nullptr;
    QWidget *tsSqlEditor = nullptr;
    QPlainTextEdit *mmSql = nullptr;
    QPushButton *btnAusfuehren = nullptr;
    QLabel *laZeit = nullptr;
    QTableWidget *grSql = nullptr;
    kvui::TkvActionList *acMain;

    // The action of that name ("acBeenden"), nullptr for an unknown name.
    QAction *Action(const QString &name) const;
    QStringList ActionNames() const;
    // The action the take-over menu entry and the tool-bar sample button are bound to now.
    QAction *BoundAuswahl() const { return boundAuswahl_; }
    QAction *BoundUebernehmen() const { return boundUebernehmen_; }

    // Steps of the window's life that tests and the program block call.
    void AfterLogin();
    void BindProbenModus();
    // The preview's PDF folder from the settings ("Druck PDF_Datei").
    void ApplyPDFDirectory();
    void DiscardCachedWindows();
    void SqlAusfuehren();
    void Ruecksicherung();
    // The program line the restore command leaves for the program's end (empty: none).
    QStringList RestoreCommand() const { return restoreArgv_; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void CreateActions();
    void CreateMenu();
    void CreateDeveloperPages();
    void Execute(const TActionDef &def);
    bool Available(const TActionDef &def) const;

    std::map<QString, QAction *> actions_;
    QAction *boundAuswahl_ = nullptr;
    QAction *boundUebernehmen_ = nullptr;
    bool developer_ = false;
    bool loggedIn_ = false;
    QStringList restoreArgv_;
    std::unique_ptr<kv::fb::Transaction> trSQL_;
};

namespace fm_main {
// The restore program's settings: "Datensicherung"/"Ruecksicherungsprogramm" (default
// "hvsKV_Restore" beside the executable) and "Datensicherung"/"Verzeichnis" (default
// "Datensicherung" in the program's data folder, made when first asked for).
QString RestoreProgram();
QString BackupFolder();
} // namespace fm_main
