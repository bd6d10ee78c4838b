/*
 * Shows the ADIS export as a two-page wizard and carries its input to the export rules. The single
 * record in memAusw is the shared state: Auswahl() reads it into a TAuswahl, a rule or lookup
 * changes that copy, and SetAuswahl() writes it back and refreshes the unbound controls. The flag
 * updating_ is set during the write, so the change handlers do not answer to the form's own
 * changes. Page one sets level and kind, PrepareParameter fits page two to them, and Export
 * validates, runs and ends the transaction.
 */
#include "interchange/ui/fm_AdisExport.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_datetime.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dateedit.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

using namespace kvAdisExportAuswahl;

namespace {

// The field may deliver its value as a plain time or as a date with time; both end as a QTime.
// Null becomes an invalid time, which the export rules read as not set.
QTime exportTimeOf(const TField *f)
{
    if (f->IsNull())
        return {};
    const QVariant v = f->Value();
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    return f->AsQDateTime().time();
}

int exportIntOf(const TField *f) { return f->IsNull() ? 0 : f->AsInteger(); }

// The helper returns a floating-point number, so it is rounded rather than cut off. The statement
// has to use the parameter :ID.
int exportQueryInt(kv::fb::Transaction &tr, const QString &sql, int id)
{
    return qRound(kvTools::QueryFloat(tr, sql, 0, {{QStringLiteral("ID"), id}}));
}

} // namespace

// The names are the keys by which Auswahl(), SetAuswahl() and the bound editors find the fields,
// as text and without a compiler check. Rename an entry only together with those places.
const kvui::TkvFieldTable TfmAdisExport::Fields = {
    {.FieldName = "AuswEbene", .Caption = "Auswahl", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
    {.FieldName = "ExpDatenart", .Caption = "Daten", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
    {.FieldName = "Adresse", .Caption = "Molkerei", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
    {.FieldName = "A_NUMMER", .Caption = "Nummer", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "Lief_Molk", .Caption = "Lieferant", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
    {.FieldName = "L_NUMMER", .Caption = "Nr. Lieferant", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    {.FieldName = "vDatum", .Caption = "von", .DataType = ftDate, .Editor = kvui::TkvEditorKind::Date},
    {.FieldName = "vZeit", .Caption = "Zeit", .DataType = ftTime, .Editor = kvui::TkvEditorKind::Edit},
    {.FieldName = "bDatum", .Caption = "bis", .DataType = ftDate, .Editor = kvui::TkvEditorKind::Date},
    {.FieldName = "bZeit", .Caption = "Zeit", .DataType = ftTime, .Editor = kvui::TkvEditorKind::Edit},
    {.FieldName = "ADIS_AUSG", .Caption = "Ausgabe", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
};

// Builds the record first, then the controls, then the change handlers, and sets level and kind
// last. That order matters, because SetEbene and SetDatenart write to controls of both pages.
TfmAdisExport::TfmAdisExport(kv::fb::Database &db, int mode, QWidget *owner) : THvsForm(owner), Db(db), Tr(db, this, QStringLiteral("Tr")), mode_(mode)
{
    setObjectName(QStringLiteral("fmAdisExport"));
    resize(680, 470);
    kvui::CreateFields(Fields, memAusw);
    // The data set holds just this one appended record, which is edited for as long as the window
    // lives.
    memAusw.Open();
    memAusw.Append();
    sbAusw.SetDatabase(&Db, &Tr);
    sbAusw.SetDataSet(&memAusw);
    auto addressItem = [this](const QString &field, TKVAdresse kind) -> ThvsFIBSearchItem & {
        ThvsFIBSearchItem &item = sbAusw.AddItem(field, QStringLiteral("TkvsAdresse"));
        if (auto *a = dynamic_cast<TkvsAdresse *>(item.Properties())) {
            a->SetUmfang(kind);
            a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
        }
        return item;
    };
    // The order of these two calls counts: later code reaches the address as item 0 and the
    // supplier as item 1.
    ThvsFIBSearchItem &adr = addressItem(QStringLiteral("Adresse"), TKVAdresse::adMolkerei);
    ThvsFIBSearchItem &lief = addressItem(QStringLiteral("Lief_Molk"), TKVAdresse::adLieferant);

    Wizard = new ThvsWizard(this);
    Wizard->setObjectName(QStringLiteral("Wizard"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Wizard);

    // page 1: level and kind
    wpAuswEbene = new ThvsWizardPage(Wizard);
    wpAuswEbene->setObjectName(QStringLiteral("wpAuswEbene"));
    auto *gTyp = new QGroupBox(QStringLiteral("Auswahl"), wpAuswEbene);
    auto *gWas = new QGroupBox(QStringLiteral("Daten"), wpAuswEbene);
    // the radio groups are set by hand (SetEbene, SetDatenart): their boxes name the fields they show
    kvui::ShowsField(gTyp, QStringLiteral("AuswEbene"));
    kvui::ShowsField(gWas, QStringLiteral("ExpDatenart"));
    rgTyp = new QButtonGroup(this);
    rgWas = new QButtonGroup(this);
    auto *lTyp = new QVBoxLayout(gTyp);
    const char *typen[] = {"&Molkerei", "&Lieferant", "&Informationsempfänger"};
    // The button ids are the loop index and have to match TEbene: 0 dairy, 1 supplier, 2 info
    // recipient.
    for (int i = 0; i < 3; ++i) {
        auto *rb = new QRadioButton(QString::fromUtf8(typen[i]), gTyp);
        rgTyp->addButton(rb, i);
        lTyp->addWidget(rb);
    }
    auto *lWas = new QVBoxLayout(gWas);
    const char *arten[] = {"Tagesdaten  (884412 + 884413)", "Tagesdaten V1  (884412)", "Monatsdaten  (884411 + 884412)"};
    // Here the ids match TDatenart from daTag to daMonat. daAbrechnung has no button, it is
    // reached only through the constructor's mode.
    for (int i = 0; i < 3; ++i) {
        rbWas[i] = new QRadioButton(QString::fromUtf8(arten[i]), gWas);
        rgWas->addButton(rbWas[i], i);
        lWas->addWidget(rbWas[i]);
    }
    auto *p1 = new QHBoxLayout(wpAuswEbene);
    p1->addWidget(gTyp);
    p1->addWidget(gWas);
    // idClicked reports clicks by the user, not setChecked(), so the form can set the buttons
    // itself without coming back here.
    connect(rgTyp, &QButtonGroup::idClicked, this, [this](int id) { SetEbene(id); });
    connect(rgWas, &QButtonGroup::idClicked, this, [this](int id) { SetDatenart(id); });

    // page 2: address, period, flags, file and progress
    wpParameter = new ThvsWizardPage(Wizard);
    wpParameter->setObjectName(QStringLiteral("wpParameter"));
    auto *g = new QGridLayout(wpParameter);
    lAdresse = new QLabel(QStringLiteral("Molkerei"), wpParameter);
    edAdresse = hvsFIBSearchBox_ui::CreateEdit(adr, &dsAusw, wpParameter);
    edAdresse->setObjectName(QStringLiteral("edAdresse"));
    mAdresse = new QPlainTextEdit(wpParameter);
    mAdresse->setObjectName(QStringLiteral("mAdresse"));
    mAdresse->setReadOnly(true);
    mAdresse->setMaximumHeight(80);
    lLieferant = new QLabel(QStringLiteral("Lieferant"), wpParameter);
    edLieferant = hvsFIBSearchBox_ui::CreateEdit(lief, &dsAusw, wpParameter);
    edLieferant->setObjectName(QStringLiteral("edLieferant"));
    lZeitraum = new QLabel(wpParameter);
    lZeitraum->setObjectName(QStringLiteral("lZeitraum"));
    lBis = new QLabel(QStringLiteral("bis"), wpParameter);
    // Names the editor after its field, such as edvDatum for vDatum, and binds it to the record.
    auto bound = [this](auto *e, const char *field) {
        e->setObjectName(QStringLiteral("ed") + QLatin1String(field));
        e->SetDataField(QLatin1String(field));
        e->SetDataSource(&dsAusw);
        return e;
    };
    edvDatum = bound(new kvui::TkvDBDateEdit(wpParameter), "vDatum");
    edvZeit = bound(new kvui::TkvDBEdit(wpParameter), "vZeit");
    edbDatum = bound(new kvui::TkvDBDateEdit(wpParameter), "bDatum");
    edbZeit = bound(new kvui::TkvDBEdit(wpParameter), "bZeit");
    // The month editors are not bound to a field. monthToRecord() brings their value into the
    // record, and SetAuswahl() shows the record's value in them.
    edvMonat = new kvui::TkvMonthEdit(wpParameter);
    edvMonat->setObjectName(QStringLiteral("edvMonat"));
    edbMonat = new kvui::TkvMonthEdit(wpParameter);
    edbMonat->setObjectName(QStringLiteral("edbMonat"));
    for (QWidget *w : {static_cast<QWidget *>(edvZeit), static_cast<QWidget *>(edbZeit)})
        w->setFixedWidth(80);
    for (QWidget *w : {static_cast<QWidget *>(edvDatum), static_cast<QWidget *>(edbDatum)})
        w->setMinimumWidth(115);
    connect(edvMonat, &kvui::TkvMonthEdit::monthChanged, this, [this] { monthToRecord(); });
    connect(edbMonat, &kvui::TkvMonthEdit::monthChanged, this, [this] { monthToRecord(); });
    auto *period = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{edvDatum, edvZeit, edvMonat, lBis, edbDatum, edbZeit, edbMonat})
        period->addWidget(w);
    period->addStretch(1);
    cgAdisausgabe = new QGroupBox(QStringLiteral("Ausgabe"), wpParameter);
    cgAdisausgabe->setObjectName(QStringLiteral("cgAdisausgabe"));
    kvui::ShowsField(cgAdisausgabe, QStringLiteral("ADIS_AUSG"));
    cbEndgueltig = new QCheckBox(QStringLiteral("nur endgültige Bewertungen"), cgAdisausgabe);
    cbAdressen = new QCheckBox(QStringLiteral("mit Lieferantenadressen"), cgAdisausgabe);
    auto *lg = new QVBoxLayout(cgAdisausgabe);
    lg->addWidget(cbEndgueltig);
    lg->addWidget(cbAdressen);
    // Bit 1 stands for final ratings only, bit 2 for supplier addresses, so both boxes checked
    // give 3. toggled also fires when SetAuswahl() sets the boxes, hence the test of updating_.
    auto flagsToRecord = [this] {
        if (updating_)
            return;
        if (!IsEditState(memAusw.State()))
            memAusw.Edit();
        memAusw.FieldByName(QStringLiteral("ADIS_AUSG"))->SetAsInteger((cbEndgueltig->isChecked() ? 1 : 0) |
                                                                         (cbAdressen->isChecked() ? 2 : 0));
    };
    connect(cbEndgueltig, &QCheckBox::toggled, this, flagsToRecord);
    connect(cbAdressen, &QCheckBox::toggled, this, flagsToRecord);
    edDatei = new QLineEdit(wpParameter);
    edDatei->setObjectName(QStringLiteral("edDatei"));
    btnDatei = new QPushButton(QStringLiteral("..."), wpParameter);
    btnDatei->setMaximumWidth(30);
    connect(btnDatei, &QPushButton::clicked, this, [this] {
        // A cancelled dialog returns an empty string and leaves the path as it was.
        const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Ausgabedatei"), edDatei->text());
        if (!f.isEmpty())
            edDatei->setText(QDir::toNativeSeparators(f));
    });
    auto *file = new QHBoxLayout;
    file->addWidget(edDatei, 1);
    file->addWidget(btnDatei);
    lFortschritt = new QLabel(wpParameter);
    lFortschritt->setObjectName(QStringLiteral("lFortschritt"));
    pbFortschritt = new QProgressBar(wpParameter);
    pbFortschritt->setObjectName(QStringLiteral("pbFortschritt"));
    lFortschritt->setVisible(false);
    pbFortschritt->setVisible(false);
    // r is raised with the last widget of each row, so a label and its editor share the same
    // value.
    int r = 0;
    g->addWidget(lAdresse, r, 0);
    g->addWidget(edAdresse, r++, 1);
    g->addWidget(mAdresse, r++, 1);
    g->addWidget(lLieferant, r, 0);
    {
        auto *row = new QHBoxLayout;
        row->addWidget(edLieferant, 1);
        btnAuswLieferant = new QPushButton(QStringLiteral("Auswahl Lieferant"), wpParameter);
        btnInfoLieferant = new QPushButton(QStringLiteral("Info Lieferant"), wpParameter);
        row->addWidget(btnAuswLieferant);
        row->addWidget(btnInfoLieferant);
        g->addLayout(row, r++, 1);
        connect(btnAuswLieferant, &QPushButton::clicked, this, [this] {
            // A result of 0 or less means that no supplier was chosen.
            const qintptr id = kvWindowMessages::Call(kvWindowMessages::TEntry::AuswLieferant, 0);
            if (id <= 0)
                return;
            if (memAusw.State() == dsBrowse)
                memAusw.Edit();
            // Setting the field runs lieferantChanged(), which brings in the supplier's dairy,
            // number and address text.
            memAusw.FieldByName(QStringLiteral("Lief_Molk"))->SetAsInteger(int(id));
        });
        connect(btnInfoLieferant, &QPushButton::clicked, this, [this] {
            const int lm = memAusw.FieldByName(QStringLiteral("Lief_Molk"))->AsInteger();
            // The message carries the membership id and today's date as a day number. It is
            // posted, so the click handler returns before it is handled.
            if (lm > 0)
                kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_INFO_LIEFERANT, lm,
                                  qintptr(kv::TDateTime::fromDate(QDate::currentDate()).days()));
        });
    }
    g->addWidget(lZeitraum, r, 0);
    g->addLayout(period, r++, 1);
    g->addWidget(cgAdisausgabe, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Ausgabedatei"), wpParameter), r, 0);
    g->addLayout(file, r++, 1);
    g->addWidget(lFortschritt, r++, 1);
    g->addWidget(pbFortschritt, r++, 1);
    g->setRowStretch(r, 1);

    // Attached only now, when the controls used by the handlers exist.
    memAusw.FieldByName(QStringLiteral("Adresse"))->OnChange = [this](TField &) { adresseChanged(); };
    memAusw.FieldByName(QStringLiteral("Lief_Molk"))->OnChange = [this](TField &) { lieferantChanged(); };
    for (const char *f : {"vDatum", "vZeit", "bDatum", "bZeit"})
        memAusw.FieldByName(QLatin1String(f))->OnChange = [this](TField &) { renewFileName(); };

    // Page two is prepared each time page one is left, because level and kind decide which of its
    // controls are shown.
    wpAuswEbene->OnChanging = [this](QObject *, bool &) { PrepareParameter(); };
    Wizard->BtnNext()->SetLast_Caption(QStringLiteral("&Export"));
    Wizard->BtnNext()->SetLast_TAction(true);
    Wizard->OnLastAction = [this](QObject *) { kvui::Guarded([this] { Export(); }); };

    SetEbene(ebMolkerei);
    // Billing has no choice of level or kind, so page one is hidden. Its OnChanging cannot be
    // relied on then, and page two is prepared directly. Any other mode starts with the daily
    // file.
    if (mode == daAbrechnung) {
        SetDatenart(daAbrechnung);
        wpAuswEbene->SetRuntimeVisible(false);
        PrepareParameter();
    } else {
        SetDatenart(daTag);
    }
}

// The lookups run in Tr without ending it, so a transaction may still be open when the window
// closes.
TfmAdisExport::~TfmAdisExport()
{
    Tr.rollbackIfActive();
}

// Translates the record into the form the export rules expect: null becomes 0 for numbers and
// invalid for dates and times. The result is a copy, and changes to it take effect only through
// SetAuswahl().
TAuswahl TfmAdisExport::Auswahl() const
{
    TAuswahl a;
    auto f = [this](const char *name) { return memAusw.FieldByName(QLatin1String(name)); };
    a.AuswEbene = exportIntOf(f("AuswEbene"));
    a.ExpDatenart = exportIntOf(f("ExpDatenart"));
    a.Adresse = exportIntOf(f("Adresse"));
    a.A_NUMMER = exportIntOf(f("A_NUMMER"));
    a.Lief_Molk = exportIntOf(f("Lief_Molk"));
    a.L_NUMMER = exportIntOf(f("L_NUMMER"));
    a.vDatum = f("vDatum")->IsNull() ? QDate() : f("vDatum")->AsDate();
    a.vZeit = exportTimeOf(f("vZeit"));
    a.bDatum = f("bDatum")->IsNull() ? QDate() : f("bDatum")->AsDate();
    a.bZeit = exportTimeOf(f("bZeit"));
    a.ADIS_AUSG = exportIntOf(f("ADIS_AUSG"));
    return a;
}

// Writes the complete selection back, then the month editors, the flag boxes and the file name.
// Callers should start from Auswahl() and change just what they need, since fields left at their
// default would overwrite the record.
void TfmAdisExport::SetAuswahl(const TAuswahl &a)
{
    // Restores the previous value rather than false, so the flag also survives nested calls and
    // exceptions.
    const QScopedValueRollback<bool> quiet(updating_, true);
    if (!IsEditState(memAusw.State()))
        memAusw.Edit();
    auto f = [this](const char *name) { return memAusw.FieldByName(QLatin1String(name)); };
    // For ids and numbers 0 means none and is stored as null. For level, kind and flags 0 is a
    // real value, ebMolkerei or daTag for instance, and must be kept.
    auto setInt = [&](const char *name, int v, bool zeroIsNull) {
        if (zeroIsNull && v == 0)
            f(name)->Clear();
        else
            f(name)->SetAsInteger(v);
    };
    setInt("AuswEbene", a.AuswEbene, false);
    setInt("ExpDatenart", a.ExpDatenart, false);
    setInt("Adresse", a.Adresse, true);
    setInt("A_NUMMER", a.A_NUMMER, true);
    setInt("Lief_Molk", a.Lief_Molk, true);
    setInt("L_NUMMER", a.L_NUMMER, true);
    setInt("ADIS_AUSG", a.ADIS_AUSG, false);
    auto setDate = [&](const char *name, const QDate &d) {
        if (d.isValid())
            f(name)->SetAsDate(d);
        else
            f(name)->Clear();
    };
    auto setTime = [&](const char *name, const QTime &t) {
        if (t.isValid())
            f(name)->SetValue(t);
        else
            f(name)->Clear();
    };
    setDate("vDatum", a.vDatum);
    setTime("vZeit", a.vZeit);
    setDate("bDatum", a.bDatum);
    setTime("bZeit", a.bZeit);
    edvMonat->setMonth(a.vDatum);
    edbMonat->setMonth(a.bDatum);
    cbEndgueltig->setChecked(a.ADIS_AUSG & 1);
    cbAdressen->setChecked(a.ADIS_AUSG & 2);
    // Needed although the date fields renew the name themselves: address and supplier numbers are
    // part of it too, and their handlers do nothing during this write.
    renewFileName();
}

// Clears the address through the rules, then calls SetDatenart() so that period, title and help
// keyword follow the new level.
void TfmAdisExport::SetEbene(int ebene)
{
    TAuswahl a = Auswahl();
    // The qualified name is needed because the member function hides the free one.
    kvAdisExportAuswahl::SetEbene(a, ebene);
    SetAuswahl(a);
    mAdresse->clear();
    rgTyp->button(ebene)->setChecked(true);
    rbWas[daTagV1]->setEnabled(ebene == ebMolkerei);
    // Passes the kind from the adjusted copy, which may have changed from V1 to daily when the
    // level is not the dairy.
    SetDatenart(a.ExpDatenart);
}

// Also serves to renew the period after a new dairy was chosen; adresseChanged() calls it with an
// unchanged kind for that.
void TfmAdisExport::SetDatenart(int art)
{
    TAuswahl a = Auswahl();
    kvAdisExportAuswahl::SetDatenart(a, art, QDate::currentDate());
    // Only a chosen dairy has a marker to start from. For all dairies the period stays empty here,
    // and the run finds each start itself.
    if (a.AuswEbene == ebMolkerei && a.Adresse != 0 && (a.ExpDatenart == daTag || a.ExpDatenart == daTagV1)) {
        kv::fb::Statement q(Db, Tr, a.ExpDatenart == daTagV1 ? QStringLiteral("select ADIS_TAGESDATEIV1_MDATUM from KV_MOLKEREI where ID=:ID")
                                                             : QStringLiteral("select ADIS_TAGESDATEI_MDATUM from KV_MOLKEREI where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(a.Adresse);
        q.execute();
        // A missing row counts like an empty marker: the start stays empty and the end becomes
        // now.
        const kv::TDateTime marker = q.next() ? q.field(0).asTDateTime() : kv::TDateTime();
        q.close();
        DefaultPeriod(a, marker, kv::TDateTime::now());
    }
    SetAuswahl(a);
    // The billing kind is 3 and has no radio button, so the index would lie past the third one.
    if (a.ExpDatenart < 3)
        rbWas[a.ExpDatenart]->setChecked(true);
    setWindowTitle(Caption(a.ExpDatenart));
    setProperty("helpKeyword", HelpKeyword(a.ExpDatenart));
}

// The folder is remembered separately for each combination that VerzeichnisArt tells apart.
// Reading and saving both go through here and so use the same key.
int TfmAdisExport::dirKind() const
{
    const TAuswahl a = Auswahl();
    return VerzeichnisArt(a.AuswEbene, a.ExpDatenart);
}

// Fits page two to level and kind without changing the selection. Visibility set here has meaning
// later: monthToRecord() and Export() use only the editors that are visible.
void TfmAdisExport::PrepareParameter()
{
    const TAuswahl a = Auswahl();
    const int ebene = a.AuswEbene, art = a.ExpDatenart;
    cgAdisausgabe->setVisible(art == daMonat);
    // A supplier's monthly export shows the flags but does not let the user change them.
    cgAdisausgabe->setEnabled(ebene != ebLieferant);
    lAdresse->setText(ebene == ebInfoEmpf ? QStringLiteral("Infoempfänger") : QStringLiteral("Molkerei"));
    // The same search box serves dairies and info recipients, so its scope has to change with the
    // level.
    if (auto *p = dynamic_cast<TkvsAdresse *>(sbAusw.GetItem(0).Properties()))
        p->SetUmfang(ebene == ebInfoEmpf ? TKVAdresse::adInfoEmpf : TKVAdresse::adMolkerei);
    for (QWidget *w : {static_cast<QWidget *>(lLieferant), edLieferant, static_cast<QWidget *>(btnAuswLieferant),
                       static_cast<QWidget *>(btnInfoLieferant)})
        w->setVisible(ebene == ebLieferant);
    // Billing is entered as a month as well, though MonthMode() is false for it and its file name
    // carries a full date.
    const bool month = MonthMode(art) || art == daAbrechnung;
    const bool end = EndShown(ebene, art);
    const bool time = WithTime(ebene, art);
    lZeitraum->setText(PeriodLabel(ebene, art, dmDB ? dmDB->TourModus : true));
    edvDatum->setVisible(!month);
    edbDatum->setVisible(!month && end);
    edvZeit->setVisible(!month && time);
    edbZeit->setVisible(!month && time && end);
    edvMonat->setVisible(month);
    edbMonat->setVisible(month && end);
    lBis->setVisible(end);
    edvMonat->setMonth(a.vDatum);
    edbMonat->setMonth(a.bDatum);
    // Takes the folder remembered for this level and kind, whereas renewFileName() keeps the
    // folder already in the edit.
    edDatei->setText(QDir::toNativeSeparators(QDir(kvTools::GetVerzeichnis(1, dirKind())).filePath(DefaultFileName(a))));
}

// Rebuilds the name from the record and keeps the folder. The remembered folder is used only when
// the edit is empty.
void TfmAdisExport::renewFileName()
{
    if (!edDatei)
        return;
    QString folder = QFileInfo(edDatei->text().trimmed()).path();
    if (edDatei->text().trimmed().isEmpty())
        folder = kvTools::GetVerzeichnis(1, dirKind());
    edDatei->setText(QDir::toNativeSeparators(QDir(folder).filePath(DefaultFileName(Auswahl()))));
}

void TfmAdisExport::monthToRecord()
{
    if (updating_)
        return;
    TAuswahl a = Auswahl();
    a.vDatum = edvMonat->month();
    // The end month is shown for suppliers only. Elsewhere the hidden editor must not write its
    // value into the record.
    if (edbMonat->isVisible())
        a.bDatum = edbMonat->month();
    SetAuswahl(a);
}

// Looks up what depends on the new address: number, output flags and address text. SetAuswahl()
// writes the address field too, and the test of updating_ keeps that from starting the lookup
// again.
void TfmAdisExport::adresseChanged()
{
    if (updating_)
        return;
    TAuswahl a = Auswahl();
    QStringList lines;
    if (a.AuswEbene == ebInfoEmpf) {
        // Info recipients have their own table, so the same id would mean another address in
        // KV_MOLKEREI.
        a.A_NUMMER = exportQueryInt(Tr, QStringLiteral("select NUMMER from KV_INFOEMPF where ID=:ID"), a.Adresse);
        a.ADIS_AUSG = exportQueryInt(Tr, QStringLiteral("select ADIS_AUSG_BEW from KV_INFOEMPF where ID=:ID"), a.Adresse);
        if (a.Adresse)
            kvTools::LoadAdressBlock(Tr, a.Adresse, 2, lines);
    } else {
        // a new dairy drops the supplier chosen of another one
        a.Lief_Molk = 0;
        a.L_NUMMER = 0;
        a.A_NUMMER = exportQueryInt(Tr, QStringLiteral("select NUMMER from KV_MOLKEREI where ID=:ID"), a.Adresse);
        // Narrows the supplier search to the chosen dairy.
        if (auto *p = dynamic_cast<TkvsAdresse *>(sbAusw.GetItem(1).Properties()))
            p->SetMolkerei(a.Adresse);
        // At supplier level the flags keep their value, and the text box is reserved for the
        // supplier's address.
        if (a.AuswEbene == ebMolkerei) {
            a.ADIS_AUSG = exportQueryInt(Tr, QStringLiteral("select ADIS_AUSG_BEW from KV_MOLKEREI where ID=:ID"), a.Adresse);
            if (a.Adresse)
                kvTools::LoadAdressBlock(Tr, a.Adresse, 0, lines);
        }
    }
    if (a.AuswEbene != ebLieferant)
        mAdresse->setPlainText(lines.join(QLatin1Char('\n')));
    // The record has to be stored before SetDatenart(), which reads the address from it to find
    // the marker.
    SetAuswahl(a);
    if (a.AuswEbene == ebMolkerei && (a.ExpDatenart == daTag || a.ExpDatenart == daTagV1))
        SetDatenart(a.ExpDatenart);
}

// A supplier determines its dairy, so the address is taken from the membership. Clearing the
// supplier leaves the dairy as it is and empties the number and the address text.
void TfmAdisExport::lieferantChanged()
{
    if (updating_)
        return;
    TAuswahl a = Auswahl();
    QStringList lines;
    if (a.Lief_Molk) {
        kv::fb::Statement q(Db, Tr, QStringLiteral("select MOLKEREI as ADRESSE, NUMMER as L_NUMMER from KV_LIEF_MOLK where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(a.Lief_Molk);
        q.execute();
        if (q.next()) {
            a.Adresse = q.field(0).asInteger();
            a.L_NUMMER = q.field(1).asInteger();
        }
        q.close();
        a.A_NUMMER = exportQueryInt(Tr, QStringLiteral("select NUMMER from KV_MOLKEREI where ID=:ID"), a.Adresse);
        kvTools::LoadAdressBlock(Tr, a.Lief_Molk, 1, lines);
    } else {
        a.L_NUMMER = 0;
    }
    mAdresse->setPlainText(lines.join(QLatin1Char('\n')));
    // The new dairy is written while updating_ is set. Otherwise adresseChanged() would run and
    // drop the supplier just chosen.
    SetAuswahl(a);
}

// Brings pending input into the record, validates it, runs the export and reports the result.
// Input errors are thrown before any file is written; the return value is the number of files.
int TfmAdisExport::Export()
{
    // Text still being typed is not yet in the record. Hidden editors are left out, as they do not
    // belong to the current kind.
    for (kvui::TkvCommitEdit *e : std::initializer_list<kvui::TkvCommitEdit *>{edvDatum, edbDatum, edvMonat, edbMonat})
        if (e->isVisible())
            e->commitText();
    if (IsEditState(memAusw.State()))
        memAusw.Post();
    TAuswahl a = Auswahl();
    bool focusEnd = false;
    const QString error = Validate(a, kv::TDateTime::now(), &focusEnd);
    if (!error.isEmpty()) {
        // The end is edited as a date or as a month, and the focus goes to whichever is shown.
        if (focusEnd)
            (edbDatum->isVisible() ? static_cast<QWidget *>(edbDatum) : edbMonat)->setFocus();
        throw EkvExceptionEingabe(this, error);
    }
    // Validate may have set the end to now or cleared it, so the changed copy goes back into the
    // record and the window shows the period that is exported.
    SetAuswahl(a);
    if (IsEditState(memAusw.State()))
        memAusw.Post();
    // The edit shows native separators; the checks and the run work with Qt's forward slashes.
    const QString file = QDir::fromNativeSeparators(edDatei->text().trimmed());
    if (!ValidFileName(file)) {
        edDatei->setFocus();
        throw EkvExceptionEingabe(this, QStringLiteral("Eingabe Verzeichnis oder Dateiname ist ungültig!"));
    }
    // Saved before the run, so the folder is remembered even if the export fails.
    kvTools::SetVerzeichnis(1, dirKind(), QFileInfo(file).absolutePath());
    TLauf lauf;
    // Without the data module the export falls back to tour mode and job 0.
    lauf.TWTour = dmDB ? dmDB->TourModus : true;
    lauf.Job = dmDB ? dmDB->Job : 0;
    lFortschritt->setVisible(true);
    pbFortschritt->setVisible(true);
    kvui::TkvBarProgress progress(pbFortschritt, lFortschritt);
    int count = 0;
    try {
        count = Run(Tr, a, file, lauf, &progress, &written_);
        // Run commits only after an address whose file was written. This ends what is left open by
        // billing or by addresses without data.
        Tr.commitIfActive();
    } catch (...) {
        // files and markers of earlier addresses stay: each was committed with its file
        Tr.rollbackIfActive();
        throw;
    }
    // The same condition as in Run: a supplier or a chosen address means one file, anything else a
    // count.
    HVS_Str::ShowInfo(ResultMessage(count, a.AuswEbene == ebLieferant || a.Adresse != 0));
    return count;
}

namespace fm_AdisExport {

// Opens the window modally for the given kind. dmDB must exist here, although the window itself
// can do without it.
int Execute(int mode)
{
    return hvs_tools::ShowModalAndFree<TfmAdisExport>([](TfmAdisExport &) {}, dmDB->db, mode, nullptr);
}

} // namespace fm_AdisExport
