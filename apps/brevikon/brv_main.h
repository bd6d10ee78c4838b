#pragma once
// Brevikon's main window "Einstellungen Datenbank": how the programs reach their database, the
// tests of server and database, ping and firewall, and the save into the connection file.
#include "apps/brevikon/brv_mainModel.h"
#include "apps/brevikon/hvsIBDACConnection.h"
#include "foundation/ui/HvsForm.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class ThvsXMLFile;

class TfmMain : public THvsForm {
    Q_OBJECT
public:
    explicit TfmMain(QWidget *owner = nullptr);
    ~TfmMain() override;

    // whose file the window edits, and where it lies
    QLabel *laDatei;
    QRadioButton *rbServerNone;
    QRadioButton *rbServerLocal;
    QRadioButton *rbServerExtern;
    QLineEdit *edServer;
    QPushButton *btnTestServer;
    QComboBox *cbInstanz;
    QLineEdit *edServerURL;
    QLineEdit *edNutzer;
    QToolButton *btnNutzerDefault;
    QLineEdit *edPasswort;
    QToolButton *btnPasswortDefault;
    QToolButton *btnPasswortShow;
    QPushButton *btnServerTest;
    QLineEdit *edDatenbank;
    QToolButton *btnDateiauswahl;
    QToolButton *btnHistory;
    QPushButton *btnTestDB;
    QWidget *liFirewall;
    QPushButton *cxButton1;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    ThvsIBCConnection db;
    // Replaces showing the file dialog (tests); returns whether the user confirmed.
    std::function<bool(QFileDialog *)> OnRunDialog;

    static QString DatDatei() { return brv_main::DatDatei(); }
    static QString IbConfDatei(const ThvsXMLFile &XML) { return brv_main::IbConfDatei(XML); }
    static bool ErstellenDefaultDefDatei(bool Force) { return brv_main::ErstellenDefaultDefDatei(Force); }

    // The window's values as plain state, and back.
    brv_main::TbrvSettings Settings() const;
    void SetSettings(const brv_main::TbrvSettings &S);
    void ControlsToList(QStringList &List) const;
    void ListToControls(const QStringList &List);
    void UpdateControls();
    QString TestServerVersion(QString *PortUsed = nullptr);
    QString DefaultValue(int Key) const;

    void btnTestServerClick();
    void btnServerTestClick();
    void btnTestDBClick();
    void cxButton1Click();
    void btnOkClick();
    void cxButtonEdit1PropertiesButtonClick(int Index);
    void edNutzerPropertiesButtonClick();
    void edPasswortPropertiesButtonClick(int Index);

private:
    void HvsFormCreate();
    QStringList instances_;
    std::unique_ptr<ThvsXMLFile> FXML;
    bool xmlLoaded_ = false;
};

namespace brv_main {

// The exit status of a run that failed.
constexpr int kFailed = 1;

// The program with its window: the window runs until it closes. Needs the application object.
// Status 0, or kFailed when something escaped (written to stderr and shown in a box).
int Run();

} // namespace brv_main
