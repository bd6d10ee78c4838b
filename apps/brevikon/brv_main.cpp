/*
 * Runs the database settings window, which loads the connection settings into controls, lets the
 * user test server and database, and saves the result. Settings() and SetSettings() convert
 * between the controls and a TbrvSettings, which answers what may be enabled and turns the values
 * into a list and back. HvsFormCreate fills the window at the end of construction; later edits of
 * the server choice and the input fields go through UpdateControls. xmlLoaded_ records whether
 * FXML holds the defaults file, and both DefaultValue and btnOkClick depend on it. Run() sets up
 * the application around the window and reports what escapes from it.
 */
#include "apps/brevikon/brv_main.h"

#include "apps/brevikon/brv_firewall.h"
#include "apps/brevikon/brv_ping.h"
#include "connection/hvsIBConfigFile.h"
#include "connection/hvs_XMLFile.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "platform/fb/kv_fb_stop.h"
#include "platform/ui/kv_boundary.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <type_traits>

using namespace brv_main;

namespace {

// The window's controls: name, caption (or label) and hint, once.
struct TbrvField {
    const char *name;
    const char *caption;
    const char *hint;
};
// The name is the key for field() and also becomes the object name. An empty hint means no
// tooltip, and the captions of controls that are not buttons reach the window only through
// label().
constexpr TbrvField kFields[] = {
    {"rbServerNone", "lokaler Datenbankserver (kein Netzwerk)", ""},
    {"rbServerLocal", "lokaler Datenbankserver (Netzwerkrechner)", ""},
    {"rbServerExtern", "Server ...", ""},
    {"edServer", "", "Name oder Adresse des Servers"},
    {"btnTestServer", "Test", "Ping an Server senden"},
    {"cbInstanz", "Instanz", "Firebird-Instanz"},
    {"edServerURL", "Datenbankserver-URL", ""},
    {"edNutzer", "Nutzer", ""},
    {"btnNutzerDefault", "Standard", "Standardnutzer eintragen"},
    {"edPasswort", "Paßwort", ""},
    {"btnPasswortDefault", "Standard", "Standardpaßwort eintragen"},
    {"btnPasswortShow", "Anzeigen", "Paßwort anzeigen oder verbergen"},
    {"btnServerTest", "Test", "Serverinformation abfragen"},
    {"edDatenbank", "Datenbank", ""},
    {"btnDateiauswahl", "...", "Dateiauswahl"},
    {"btnHistory", "History", "History"},
    {"btnTestDB", "Test", "Verbindung zur Datenbank testen"},
    {"cxButton1", "Firewall einrichten", ""},
    {"btnOk", "Speichern", ""},
    {"btnCancel", "Abbrechen", ""},
};

// Searches the table for the exact name. Each name passed in must have a row in kFields, because
// running past the loop is undefined behaviour through Q_UNREACHABLE; a new control therefore
// needs its row first.
const TbrvField &field(const char *name)
{
    for (const TbrvField &f : kFields)
        if (qstrcmp(f.name, name) == 0)
            return f;
    Q_UNREACHABLE();
    return kFields[0];
}

template <class W>
W *make(QWidget *parent, const char *name)
{
    const TbrvField &f = field(name);
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    // Decided at compile time, because a combo box has no setText and on a line edit it would
    // enter the caption as the field's content.
    if constexpr (std::is_base_of_v<QAbstractButton, W>)
        w->setText(QString::fromUtf8(f.caption));
    if (*f.hint)
        w->setToolTip(QString::fromUtf8(f.hint));
    return w;
}

QString label(const char *name) { return QString::fromUtf8(field(name).caption); }

// Packs an edit field and its buttons into one widget, since a form layout row takes a single
// field. Adding them to the layout moves them from the group box to this row widget, which then
// owns them.
QWidget *editRow(QWidget *parent, QLineEdit *edit, std::initializer_list<QWidget *> buttons)
{
    auto *row = new QWidget(parent);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(edit, 1);
    for (QWidget *b : buttons)
        l->addWidget(b);
    return row;
}

} // namespace

TfmMain::TfmMain(QWidget *owner) : THvsForm(owner), FXML(std::make_unique<ThvsXMLFile>(QStringLiteral("Brevikon")))
{
    setWindowTitle(QStringLiteral("Einstellungen Datenbank"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    setMinimumSize(580, 470);
    resize(580, 470);

    // Server
    auto *gServer = new QGroupBox(QStringLiteral("Server"), this);
    rbServerNone = make<QRadioButton>(gServer, "rbServerNone");
    rbServerLocal = make<QRadioButton>(gServer, "rbServerLocal");
    rbServerExtern = make<QRadioButton>(gServer, "rbServerExtern");
    // The default choice is set before the toggled signals are connected, so it triggers no update
    // yet. The three buttons share one parent, which makes Qt treat them as exclusive.
    rbServerLocal->setChecked(true);
    edServer = make<QLineEdit>(gServer, "edServer");
    btnTestServer = make<QPushButton>(gServer, "btnTestServer");
    cbInstanz = make<QComboBox>(gServer, "cbInstanz");
    edServerURL = make<QLineEdit>(gServer, "edServerURL");
    // For display only: TestServerVersion writes the URL it tried here.
    edServerURL->setEnabled(false);
    auto *sl = new QGridLayout(gServer);
    sl->addWidget(rbServerNone, 0, 0, 1, 3);
    sl->addWidget(rbServerLocal, 1, 0, 1, 3);
    sl->addWidget(rbServerExtern, 2, 0);
    sl->addWidget(edServer, 2, 1);
    sl->addWidget(btnTestServer, 2, 2);
    sl->addWidget(cbInstanz, 3, 1, 1, 2);
    sl->addWidget(new QLabel(label("edServerURL"), gServer), 4, 0);
    sl->addWidget(edServerURL, 4, 1, 1, 2);
    sl->setColumnStretch(1, 1);

    // User
    auto *gUser = new QGroupBox(QStringLiteral("Benutzer"), this);
    edNutzer = make<QLineEdit>(gUser, "edNutzer");
    btnNutzerDefault = make<QToolButton>(gUser, "btnNutzerDefault");
    edPasswort = make<QLineEdit>(gUser, "edPasswort");
    edPasswort->setEchoMode(QLineEdit::Password);
    btnPasswortDefault = make<QToolButton>(gUser, "btnPasswortDefault");
    btnPasswortShow = make<QToolButton>(gUser, "btnPasswortShow");
    btnServerTest = make<QPushButton>(gUser, "btnServerTest");
    auto *ul = new QFormLayout(gUser);
    ul->addRow(label("edNutzer"), editRow(gUser, edNutzer, {btnNutzerDefault}));
    ul->addRow(label("edPasswort"), editRow(gUser, edPasswort, {btnPasswortDefault, btnPasswortShow}));
    auto *testRow = new QHBoxLayout;
    testRow->addStretch();
    testRow->addWidget(btnServerTest);
    ul->addRow(QString(), testRow);

    // Database
    auto *gDb = new QGroupBox(QStringLiteral("Datenbank"), this);
    edDatenbank = make<QLineEdit>(gDb, "edDatenbank");
    btnDateiauswahl = make<QToolButton>(gDb, "btnDateiauswahl");
    btnHistory = make<QToolButton>(gDb, "btnHistory");
    btnTestDB = make<QPushButton>(gDb, "btnTestDB");
    auto *dl = new QFormLayout(gDb);
    dl->addRow(label("edDatenbank"), editRow(gDb, edDatenbank, {btnDateiauswahl, btnHistory, btnTestDB}));

    // Buttons
    liFirewall = new QWidget(this);
    cxButton1 = make<QPushButton>(liFirewall, "cxButton1");
    auto *fl = new QHBoxLayout(liFirewall);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(cxButton1);
    btnOk = make<QPushButton>(this, "btnOk");
    btnCancel = make<QPushButton>(this, "btnCancel");
    auto *bl = new QHBoxLayout;
    bl->addWidget(liFirewall);
    bl->addStretch();
    bl->addWidget(btnOk);
    bl->addWidget(btnCancel);

    laDatei = new QLabel(this);
    laDatei->setObjectName(QStringLiteral("laDatei"));
    laDatei->setWordWrap(true);
    laDatei->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(laDatei);
    layout->addWidget(gServer);
    layout->addWidget(gUser);
    layout->addWidget(gDb);
    layout->addStretch();
    layout->addLayout(bl);

    // One slot serves the radio buttons and the text fields. Changing the server choice fires it
    // twice, once for the button going off and once for the one going on; UpdateControls works
    // only from the current state, so repeated calls give the same result.
    auto update = kvui::Slot([this] { UpdateControls(); });
    for (QRadioButton *rb : {rbServerNone, rbServerLocal, rbServerExtern})
        connect(rb, &QRadioButton::toggled, this, update);
    for (QLineEdit *e : {edServer, edNutzer, edPasswort, edDatenbank})
        connect(e, &QLineEdit::textChanged, this, update);
    connect(btnTestServer, &QPushButton::clicked, this, kvui::Slot([this] { btnTestServerClick(); }));
    connect(btnServerTest, &QPushButton::clicked, this, kvui::Slot([this] { btnServerTestClick(); }));
    connect(btnTestDB, &QPushButton::clicked, this, kvui::Slot([this] { btnTestDBClick(); }));
    connect(cxButton1, &QPushButton::clicked, this, kvui::Slot([this] { cxButton1Click(); }));
    connect(btnOk, &QPushButton::clicked, this, kvui::Slot([this] { btnOkClick(); }));
    BindModalResult(btnCancel, mrCancel);
    connect(btnDateiauswahl, &QToolButton::clicked, this, kvui::Slot([this] { cxButtonEdit1PropertiesButtonClick(0); }));
    connect(btnHistory, &QToolButton::clicked, this, kvui::Slot([this] { cxButtonEdit1PropertiesButtonClick(1); }));
    connect(btnNutzerDefault, &QToolButton::clicked, this, kvui::Slot([this] { edNutzerPropertiesButtonClick(); }));
    connect(btnPasswortDefault, &QToolButton::clicked, this,
            kvui::Slot([this] { edPasswortPropertiesButtonClick(0); }));
    connect(btnPasswortShow, &QToolButton::clicked, this, kvui::Slot([this] { edPasswortPropertiesButtonClick(1); }));

    // This must stay last, as it fills controls and calls UpdateControls, for which the widgets
    // have to exist.
    HvsFormCreate();
}

TfmMain::~TfmMain() = default;

void TfmMain::HvsFormCreate()
{
    // Replaces the display name that Run() set before the window existed.
    QApplication::setApplicationDisplayName(windowTitle());
    // The instances must be in the box before ListToControls runs below, because SetSettings
    // selects the saved one by searching its entries.
    hvsIBConfigFile::FirebirdInstances(instances_);
    cbInstanz->addItems(instances_);
    if (!instances_.isEmpty())
        cbInstanz->setCurrentIndex(0);
    // Hidden until the defaults are known to contain a firewall name; it also stays hidden when
    // loading throws.
    liFirewall->setVisible(false);
    // A missing or broken defaults file is reported; the window then opens without its values.
    kvui::Guarded([this] {
        FXML->LoadFromFile(DatDatei(), true);
        // Set only once loading has succeeded. Otherwise DefaultValue works from an empty
        // ThvsXMLFile and btnOkClick tries to load again.
        xmlLoaded_ = true;
        QStringList list;
        // The defaults are only the starting point. A connection file replaces the whole list and
        // is not merged with it: first choice is the file at conf, then, in user scope, a readable
        // file of the same name in the program folder.
        DefaultValues(*FXML, list);
        const QString conf = IbConfDatei(*FXML);
        laDatei->setText(ScopeText(conf));
        // a user without a file of his own starts from the laboratory's
        const QString laboratory = ProgramFolder() + QFileInfo(conf).fileName();
        if (QFileInfo::exists(conf))
            list = hvsIBConfigFile::ReadLines(conf);
        else if (Scope() == TScope::User && QFileInfo(laboratory).isReadable())
            list = hvsIBConfigFile::ReadLines(laboratory);
        ListToControls(list);
        liFirewall->setVisible(!DefaultValue(kFIREWALL).isEmpty());
    });
    // ListToControls has already done this when all went well; the call is here for the case that
    // the block above threw part of the way through.
    UpdateControls();
}

TbrvSettings TfmMain::Settings() const
{
    TbrvSettings s;
    s.Instances = instances_;
    s.Instance = cbInstanz->currentText();
    // Local is the fallback: it results whenever neither of the other two buttons is checked.
    s.Mode = rbServerNone->isChecked() ? TServerMode::None
             : rbServerExtern->isChecked() ? TServerMode::Extern
                                           : TServerMode::Local;
    s.Server = edServer->text();
    s.User = edNutzer->text();
    s.Password = edPasswort->text();
    s.Database = edDatenbank->text();
    return s;
}

void TfmMain::SetSettings(const TbrvSettings &S)
{
    // An instance that is not in the box gives index -1, which leaves nothing selected, and
    // Settings() then returns an empty instance name.
    cbInstanz->setCurrentIndex(cbInstanz->findText(S.Instance));
    switch (S.Mode) {
    case TServerMode::None: rbServerNone->setChecked(true); break;
    case TServerMode::Local: rbServerLocal->setChecked(true); break;
    case TServerMode::Extern: rbServerExtern->setChecked(true); break;
    }
    edServer->setText(S.Server);
    edNutzer->setText(S.User);
    edPasswort->setText(S.Password);
    edDatenbank->setText(S.Database);
}

void TfmMain::ControlsToList(QStringList &List) const { List = Settings().ControlsToList(); }

void TfmMain::ListToControls(const QStringList &List)
{
    // Starting from the current settings means that s already knows the installed instances when
    // it reads the list.
    TbrvSettings s = Settings();
    s.ListToControls(List);
    SetSettings(s);
    // The signals raised by SetSettings cause updates while it is still half done. This last call
    // also covers the instance box, which is not connected to an update.
    UpdateControls();
}

void TfmMain::UpdateControls()
{
    // A single snapshot feeds all the decisions, so they agree with each other. btnTestServer,
    // btnServerTest and btnOk are not touched here and stay usable in each server mode.
    const TbrvSettings s = Settings();
    cbInstanz->setEnabled(s.InstanzEnabled());
    edServer->setEnabled(s.ServerEnabled());
    btnDateiauswahl->setVisible(s.FileChoiceVisible());
    btnTestDB->setEnabled(s.TestDBEnabled());
    liFirewall->setEnabled(s.FirewallEnabled());
}

QString TfmMain::TestServerVersion(QString *PortUsed)
{
    TbrvSettings s = Settings();
    // The filled-in server is written back to the field, so the window shows the one that is
    // really tested.
    s.FillBlankServer();
    edServer->setText(s.Server);
    QString url;
    // the URL tried is shown also when the test fails
    const auto showUrl = qScopeGuard([&] { edServerURL->setText(url); });
    return brv_main::TestServerVersion(s, db, &url, PortUsed);
}

QString TfmMain::DefaultValue(int Key) const
{
    // Without a readable defaults file the program's own defaults still hold.
    const ThvsXMLFile none(QStringLiteral("Brevikon"));
    QStringList list;
    DefaultValues(xmlLoaded_ ? *FXML : none, list);
    const QString v = hvsIBConfigFile::ListValue(list, KeyTable[Key]);
    // Only the password is unscrambled; an empty one is returned as it is. Key indexes KeyTable
    // without a check, so callers must pass one of its constants.
    return Key == kPASSWORD && !v.isEmpty() ? hvsIBConfigFile::UnscramblePassword(v) : v;
}

void TfmMain::btnTestServerClick()
{
    TbrvSettings s = Settings();
    s.FillBlankServer();
    edServer->setText(s.Server);
    // The server is read from the list that btnOkClick would save, and not from the edit field, so
    // the ping goes to the value that would be stored.
    brv_ping::PingServer(hvsIBConfigFile::ListValue(s.ControlsToList(), KeyTable[kSERVER]));
}

void TfmMain::btnServerTestClick()
{
    const QString version = TestServerVersion();
    HVS_Str::ShowInfoFmt(QStringLiteral("Einstellungen ok (Serverversion: %s)"), {version});
}

void TfmMain::btnTestDBClick()
{
    brv_main::TestDatabase(Settings(), db);
    // Reached whenever TestDatabase returns, so a failed test shows up to the user only as an
    // exception.
    HVS_Str::ShowInfo(QStringLiteral("Einstellungen ok"));
}

void TfmMain::cxButton1Click()
{
    QString port;
    // The server test comes first because it supplies the port for the rule; without a version no
    // window opens. The rule's name comes from the same default value that made the button
    // visible.
    if (TestServerVersion(&port).isEmpty())
        return;
    TbrvFirewall::execute(DefaultValue(kFIREWALL), port);
}

void TfmMain::btnOkClick()
{
    // The path of the connection file is taken from the defaults, so a load that failed at the
    // start is tried again. If it throws once more, nothing is written and the window stays open.
    if (!xmlLoaded_)
        FXML->LoadFromFile(DatDatei(), true);
    SaveConnectionFile(IbConfDatei(*FXML), Settings().ControlsToList(), Scope());
    // Set only after saving has returned, so an error while saving leaves the window open with the
    // input intact.
    SetModalResult(mrOk);
}

void TfmMain::cxButtonEdit1PropertiesButtonClick(int Index)
{
    // Index 1 is the "History" button, which enters the default database; index 0 goes on to the
    // file dialog.
    if (Index == 1) {
        edDatenbank->setText(DefaultValue(kDATABASE));
        return;
    }
    QFileDialog dlg(this, QStringLiteral("Datenbank auswählen"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("Datenbank"));
    const QFileInfo current(edDatenbank->text());
    // The current file is preselected only if its folder exists on this machine. The field is
    // tested for text first because an empty one names no folder.
    if (!edDatenbank->text().isEmpty() && current.absoluteDir().exists()) {
        dlg.setDirectory(current.absolutePath());
        dlg.selectFile(current.fileName());
    }
    // OnRunDialog, when set, takes the place of exec() and says whether the choice was accepted,
    // so the rest can run without a modal dialog.
    const bool ok = OnRunDialog ? OnRunDialog(&dlg) : dlg.exec() == QDialog::Accepted;
    if (!ok || dlg.selectedFiles().isEmpty())
        return;
    const QString chosen = dlg.selectedFiles().first();
    // Keeps a folder, or a file that no longer exists, out of the field; the old text then stays.
    if (QFileInfo(chosen).isFile())
        edDatenbank->setText(chosen);
}

void TfmMain::edNutzerPropertiesButtonClick() { edNutzer->setText(DefaultValue(kUSER_NAME)); }

void TfmMain::edPasswortPropertiesButtonClick(int Index)
{
    if (Index == 0) {
        // The configured default, never a password built into the program.
        edPasswort->setText(hvsIBConfigFile::DefaultSuperuserPassword());
        return;
    }
    // The echo mode itself is the state, so no separate flag can disagree with it. Showing the
    // password needs a confirmation, hiding it does not, and the button's caption names the next
    // action.
    if (edPasswort->echoMode() == QLineEdit::Password) {
        if (HVS_Str::YesNoQuestion(QStringLiteral("Paßwort wirklich anzeigen?"), true)) {
            edPasswort->setEchoMode(QLineEdit::Normal);
            btnPasswortShow->setText(QStringLiteral("Verbergen"));
        }
    } else {
        edPasswort->setEchoMode(QLineEdit::Password);
        btnPasswortShow->setText(label("btnPasswortShow"));
    }
}

// The caller must have created the QApplication already, since none is made here and the form is a
// widget. Returns 0 after the window closes normally and kFailed after any exception.
int brv_main::Run()
{
    try {
        QApplication::setApplicationName(QStringLiteral("Brevikon"));
        QApplication::setApplicationDisplayName(QStringLiteral("Datenbank-Setup"));
        // the database test of a user's own embedded database
        hvsIBConfigFile::PrepareEmbeddedEngine();
        // after the lock folder, which the client library takes once: a logout or Ctrl+C ends the
        // program also after a test, whose attach put the library's own ends in place, and those
        // let the window run on
        const kv::fb::EndOnStopSignals ending;
        TfmMain form;
        // The pointer refers to a local object, so it is cleared before the form goes out of
        // scope. The catch block clears it as well, because the form is already destroyed when an
        // exception arrives there.
        kvui::SetMainForm(&form);
        form.ShowModal();
        kvui::SetMainForm(nullptr);
        return 0;
    } catch (...) {
        kvui::SetMainForm(nullptr);
        const QString text = kvui::ExceptionMessage(std::current_exception());
        // Written and flushed before HandleException is called, so the text is out whatever that
        // call does.
        std::fprintf(stderr, "Brevikon: %s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        kvui::HandleException(std::current_exception());
        return kFailed;
    }
}
