/*
 * Leads the user through a wizard from list and level to address, period and print. The choices
 * are kept in the single row of memAusw, whose change event calls addressChanged and
 * supplierChanged to keep dairy, supplier and address preview in step. Leaving the address page
 * runs CheckAdresse, loads the fax and e-mail data and builds BaseName, so this has to happen
 * before Print. Print then turns the row into a TPrParameter and passes it to the routine of the
 * list's key. The pages share the transaction Tr, and internal_ keeps the handlers from answering
 * values the window sets itself.
 */
#include "printing/lists/ui/fm_LstEinzeldruck.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/kvPrgTasten.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_datetime.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_messages.h"
#include "printing/lists/ui/fr_ListeArt.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTime>
#include <QVBoxLayout>

namespace fb = kv::fb;

namespace fm_LstEinzeldruck {

// Stops at the first failure, in the order address, start date, end date, so a missing address
// hides a missing date. `field` may be null, and it is left untouched when the check passes.
QString CheckAdresse(const TSelection &s, QString *field)
{
    // For these keys level 2 needs no dairy; the exception does not extend to level 4. Key 20 with
    // Typ 2 and Adresse 0 passes, while key 20 with Typ 4 and Adresse 0 is refused. Key 17 skips
    // the address check altogether.
    static const QList<int> withoutDairy = {14, 20, 21, 22, 32, 42, 43, 51};
    const dm_Liste::TListKeyInfo info = dm_Liste::ListKeyInfo(s.Key);
    auto about = [field](const char *name, const QString &msg) {
        if (field)
            *field = QString::fromLatin1(name);
        return msg;
    };
    if (s.Key != 17) {
        if (s.Typ == 3) {
            if (s.LiefMolk <= 0)
                return about("LIEF_MOLK", QStringLiteral("Eingabe Lieferant fehlt."));
        } else if (!(s.Typ == 2 && withoutDairy.contains(s.Key)) && s.Adresse <= 0) {
            return about("ADRESSE", kv::Format(QStringLiteral("Eingabe %s fehlt."),
                                               {s.Typ == 4 ? QStringLiteral("Infoempfänger") : QStringLiteral("Molkerei")}));
        }
    }
    if (info.ShowDate && !s.VDatum.isValid())
        return about("VDATUM", kv::Format(QStringLiteral("Eingabe %s fehlt."), {info.DateLabel}));
    // An empty end date is accepted, since BuildParameter then uses the start date for both ends.
    // Equal dates pass too; only an end before the start is refused.
    if (info.ShowEnd && s.BDatum.isValid() && s.BDatum < s.VDatum)
        return about("BDATUM", QStringLiteral("Auswahl Zeitraum ist ungültig."));
    return {};
}

TPrParameter BuildParameter(const TSelection &s, int liste, int versand, bool design)
{
    TPrParameter p;
    p.Ausgabe = 2;
    p.AllowDesign = design;
    // Versand 1 is paper, which the layout design uses as well; the fax button sends 4 and the
    // e-mail button 2, so both of those count as electronic.
    p.Elektronisch = versand != 1;
    p.AllePositionen = s.Key == 1;
    // The supplier wins over the dairy, and the last two values cover a selection without an
    // address. LiefMolk 12 with Adresse 5 gives 12; LiefMolk 0 with Adresse 5 gives 5; with both 0
    // the result is 0 for key 17 and 1 for other keys.
    p.Adresse = s.LiefMolk > 0 ? s.LiefMolk : s.Adresse > 0 ? s.Adresse : (s.Key == 17 ? 0 : 1);
    p.AuswTyp = quint8(s.Typ);
    // Level 3 with a dairy but no supplier is sent as type 2, because p.Adresse then holds the
    // dairy's id. Typ 3, Adresse 5, LiefMolk 0 gives AuswTyp 3 and Typ 2. CheckAdresse lets this
    // selection through for key 17 only.
    p.Typ = quint8(s.Typ == 3 && s.Adresse > 0 && s.LiefMolk <= 0 ? 2 : s.Typ);
    p.Liste = liste;
    p.VonDatum = s.VDatum;
    p.BisDatum = s.BDatum.isValid() ? s.BDatum : s.VDatum;
    p.David.Versand = versand;
    p.David.Format = 1;
    return p;
}

void Execute(int listeID, int typ)
{
    hvs_tools::ShowModalAndFree<TfmLstEinzeldruck>([&](TfmLstEinzeldruck &f) { f.Preselect(listeID, typ); });
}

} // namespace fm_LstEinzeldruck

// Creates the fields and the row before the pages, because the search edits and date editors bind
// to them. The page hooks follow once the controls they use exist. The closing levelChanged()
// brings labels, supplier controls and the TYP field in line with the buttons before a list is
// chosen.
TfmLstEinzeldruck::TfmLstEinzeldruck(QWidget *owner) : TfmLeer(owner), Tr(dmDB->db, this, QStringLiteral("Tr"))
{
    setWindowTitle(QStringLiteral("Liste für Einzeldruck"));
    Fields = {
        {.FieldName = "LISTE", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
        {.FieldName = "NAME", .DataType = ftString, .Size = 10, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "TXT", .DataType = ftString, .Size = 100, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "TYP", .DataType = ftSmallint, .Editor = kvui::TkvEditorKind::None},
        {.FieldName = "AUSW_EBENE", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "ADRESSE", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
        {.FieldName = "LIEF_MOLK", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
        {.FieldName = "VDATUM", .Caption = "Monat", .DataType = ftDate, .Editor = kvui::TkvEditorKind::None},
        {.FieldName = "BDATUM", .Caption = "bis", .DataType = ftDate, .Editor = kvui::TkvEditorKind::None},
        {.FieldName = "ADRESSE_NR", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "FAX", .DataType = ftString, .Size = 20, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
        {.FieldName = "EMAIL", .DataType = ftString, .Size = 50, .Editor = kvui::TkvEditorKind::None, .InGrid = false},
    };
    kvui::CreateFields(Fields, memAusw);
    memAusw.Open();
    // This one row serves the window for its whole life. It stays in insert state until Print
    // posts it; after that it is in browse state, which is why the methods writing to it call
    // Edit() first when they find dsBrowse.
    memAusw.Append();
    dsAusw.SetDataSet(&memAusw);
    const kvui::TkvEditorRows rows = kvui::BuildEditorRows(Fields, &dsAusw, this);
    // the editors are placed on the pages; their generated labels stay out of sight
    auto *unplaced = new QWidget(this);
    unplaced->setLayout(rows.Layout);
    unplaced->hide();

    auto *main = new QVBoxLayout(this);
    wzAuswahl = new ThvsWizard(this);
    main->addWidget(wzAuswahl);

    wpListe = new ThvsWizardPage(wzAuswahl);
    {
        auto *l = new QFormLayout(wpListe);
        cbListe = new QComboBox(wpListe);
        cbListe->setMaxVisibleItems(28);
        // The blank first entry carries 0, which listChanged writes to LISTE and the list page's
        // check then refuses.
        cbListe->addItem(QString(), 0);
        fb::Statement q(dmDB->db, Tr, QStringLiteral("select ID, NAME, TXT from KV_LISTE where TYP in (2,3,4) order by NAME"));
        q.execute();
        while (q.next())
            cbListe->addItem(kv::Format(QStringLiteral("%s - %s"), {q.field(1).asString(), q.field(2).asString()}), q.field(0).asInteger());
        q.close();
        Tr.commitIfActive();
        l->addRow(QStringLiteral("Liste"), cbListe);
        auto *g = new QGroupBox(wpListe);
        // the pick list and the level group write LISTE and TYP; named as the bound editors name theirs
        kvui::ShowsField(cbListe, QStringLiteral("LISTE"));
        kvui::ShowsField(g, QStringLiteral("TYP"));
        auto *gl = new QVBoxLayout(g);
        rbMolkerei = new QRadioButton(QStringLiteral("&Molkerei"), g);
        rbLieferant = new QRadioButton(QStringLiteral("&Lieferant"), g);
        rbInfoEmpf = new QRadioButton(QStringLiteral("&Informationsempfänger"), g);
        for (QRadioButton *r : {rbMolkerei, rbLieferant, rbInfoEmpf}) {
            gl->addWidget(r);
            // Switching levels toggles two buttons, one off and one on. Testing `on` makes
            // levelChanged run once for the switch, and internal_ silences the toggles that come
            // from setTyp.
            connect(r, &QRadioButton::toggled, this, [this](bool on) {
                if (on && !internal_)
                    levelChanged();
            });
        }
        l->addRow(QStringLiteral("Ausw.-Ebene"), g);
        // Connected after the combo is filled: adding the first entry moves the index from -1 to 0
        // and would call listChanged, which uses controls of pages that are not built yet.
        connect(cbListe, &QComboBox::currentIndexChanged, this, [this] { listChanged(); });
    }
    wpParameter = new ThvsWizardPage(wzAuswahl);
    {
        auto *l = new QVBoxLayout(wpParameter);
        auto *g = new QGroupBox(QStringLiteral(" Auswahl Parameter "), wpParameter);
        auto *gl = new QVBoxLayout(g);
        frListeArt = new TfrListeArt(Tr, g);
        // The same right, 2, also decides whether the layout command on the print page is enabled.
        frListeArt->SetChangeable(dmDB->HatRechte(2));
        gl->addWidget(frListeArt);
        l->addWidget(g);
    }
    sbMemAusw.SetDatabase(&dmDB->db, &Tr);
    sbMemAusw.SetDataSet(&memAusw);
    // The static_cast is unchecked, so the class name given to AddItem and the type cast to must
    // agree; change them together.
    static_cast<TkvsAdresse *>(sbMemAusw.AddItem("ADRESSE", "TkvsAdresse").Properties())->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    {
        auto *lief = static_cast<TkvsAdresse *>(sbMemAusw.AddItem("LIEF_MOLK", "TkvsAdresse").Properties());
        lief->SetUmfang(TKVAdresse::adLieferant);
        lief->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    wpAdresse = new ThvsWizardPage(wzAuswahl);
    {
        auto *l = new QFormLayout(wpAdresse);
        edAdresse = hvsFIBSearchBox_ui::CreateEdit(*sbMemAusw.ItemOf("ADRESSE"), &dsAusw, wpAdresse);
        edLieferant = hvsFIBSearchBox_ui::CreateEdit(*sbMemAusw.ItemOf("LIEF_MOLK"), &dsAusw, wpAdresse);
        lAdresse = new QLabel(QStringLiteral("Molkerei"), wpAdresse);
        lLieferant = new QLabel(QStringLiteral("Lieferant"), wpAdresse);
        l->addRow(lAdresse, edAdresse);
        auto *liefRow = new QHBoxLayout;
        liefRow->addWidget(edLieferant, 1);
        btnSuchLief = new QPushButton(QStringLiteral("..."), wpAdresse);
        btnSuchLief->setToolTip(QStringLiteral("Lieferant suchen"));
        btnInfoLief = new QPushButton(QStringLiteral("Info"), wpAdresse);
        btnInfoLief->setToolTip(QStringLiteral("Lieferanteninformation"));
        liefRow->addWidget(btnSuchLief);
        liefRow->addWidget(btnInfoLief);
        l->addRow(lLieferant, liefRow);
        mAnschrift = new QPlainTextEdit(wpAdresse);
        mAnschrift->setReadOnly(true);
        mAnschrift->setMaximumHeight(110);
        l->addRow(QString(), mAnschrift);
        // Makes two editors for one date and binds both to the same field, so changing between
        // month and day entry needs no copying of the value. The month editor is added first and
        // gets index 0, the day editor gets index 1; setDateMode relies on these positions.
        auto dateStack = [this](const char *field, QStackedWidget *&stack, kvui::TkvDBMonthEdit *&month, kvui::TkvDBDateEdit *&day) {
            stack = new QStackedWidget(wpAdresse);
            month = new kvui::TkvDBMonthEdit(stack);
            day = new kvui::TkvDBDateEdit(stack);
            day->setDisplayFormat(QStringLiteral("dd.MM.yy"));
            for (kvui::TkvDataAware *e : {static_cast<kvui::TkvDataAware *>(month), static_cast<kvui::TkvDataAware *>(day)}) {
                e->SetDataSource(&dsAusw);
                e->SetDataField(QString::fromLatin1(field));
            }
            stack->addWidget(month);
            stack->addWidget(day);
            stack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            stack->setMaximumWidth(120);
        };
        dateStack("VDATUM", edDatum, edMonat, edTag);
        dateStack("BDATUM", edBisDatum, edBisMonat, edBisTag);
        lDatum = new QLabel(QStringLiteral("Monat"), wpAdresse);
        lBis = new QLabel(QStringLiteral("bis"), wpAdresse);
        l->addRow(lDatum, edDatum);
        l->addRow(lBis, edBisDatum);
        connect(btnSuchLief, &QPushButton::clicked, this, [this] { SearchSupplier(); });
        connect(btnInfoLief, &QPushButton::clicked, this, [this] { ShowSupplierInfo(); });
        // Picks in the search edits and values set by SetAdresse and SetLieferant arrive here
        // alike. Calls without a field say nothing about which value changed and are ignored, as
        // are writes made under internal_.
        dsAusw.OnDataChange = [this](TDataSource &, TField *f) {
            if (internal_ || !f)
                return;
            if (f->FieldName().compare(QLatin1String("ADRESSE"), Qt::CaseInsensitive) == 0)
                addressChanged();
            else if (f->FieldName().compare(QLatin1String("LIEF_MOLK"), Qt::CaseInsensitive) == 0)
                supplierChanged();
        };
    }
    wpDruck = new ThvsWizardPage(wzAuswahl);
    {
        auto *l = new QVBoxLayout(wpDruck);
        auto *g = new QGroupBox(QStringLiteral(" Liste "), wpDruck);
        auto *gl = new QVBoxLayout(g);
        LListe = new QLabel(g);
        lWerAdresse = new QLabel(g);
        gl->addWidget(LListe);
        gl->addWidget(lWerAdresse);
        l->addWidget(g);
        auto *b = new QHBoxLayout;
        btnDesign = new QPushButton(QStringLiteral("Druck&vorlage"), wpDruck);
        btnDruck = new QPushButton(QStringLiteral("&Druck"), wpDruck);
        btnFax = new QPushButton(QStringLiteral("&Fax"), wpDruck);
        btnEMail = new QPushButton(QStringLiteral("&eMail"), wpDruck);
        for (QPushButton *p : {btnDesign, btnDruck, btnFax, btnEMail})
            b->addWidget(p);
        b->addStretch();
        l->addLayout(b);
        l->addStretch();
        // the print and template commands carry the program's print keys and hints
        acDruck = new QAction(btnDruck->text(), wpDruck);
        acDesign = new QAction(btnDesign->text(), wpDruck);
        kvPrgTasten::ApplyPrgTaste(acDruck, 1);
        kvPrgTasten::ApplyPrgTaste(acDesign, 2);
        // A button click only triggers its action, so mouse and shortcut take the same path to
        // Print.
        for (auto [a, btn] : {std::pair{acDruck, btnDruck}, std::pair{acDesign, btnDesign}}) {
            wpDruck->addAction(a);
            btn->setToolTip(QStringLiteral("%1 (%2)").arg(a->toolTip(), a->shortcut().toString(QKeySequence::NativeText)));
            connect(btn, &QPushButton::clicked, a, &QAction::trigger);
        }
        connect(acDruck, &QAction::triggered, this, [this] { Print(1, false); });
        connect(acDesign, &QAction::triggered, this, [this] { Print(1, true); });
        connect(btnFax, &QPushButton::clicked, this, [this] { Print(4, false); });
        connect(btnEMail, &QPushButton::clicked, this, [this] { Print(2, false); });
        btnDesign->setEnabled(dmDB->HatRechte(2));
        // The action is disabled along with the button; otherwise its shortcut would still open
        // the layout for a user without the right.
        acDesign->setEnabled(btnDesign->isEnabled());
    }
    // the parts by name, as the tests find them
    const std::pair<QObject *, const char *> parts[] = {
        {wzAuswahl, "wzAuswahl"},     {wpListe, "wpListe"},         {wpParameter, "wpParameter"}, {wpAdresse, "wpAdresse"},
        {wpDruck, "wpDruck"},         {edLieferant, "edLieferant"}, {edDatum, "edDatum"},         {edBisDatum, "edBisDatum"},
        {edMonat, "edMonat"},         {edTag, "edTag"},             {edBisMonat, "edBisMonat"},   {edBisTag, "edBisTag"},
        {lDatum, "lDatum"},           {mAnschrift, "mAnschrift"},   {frListeArt, "frListeArt"}};
    for (const auto &[part, name] : parts)
        part->setObjectName(QString::fromLatin1(name));
    // The page can be left only with both a list and a level chosen. Open gets the list's id for
    // key 41 alone: list 25 with key 41 opens the conditions of 25, with another key it opens 0.
    wpListe->OnChanging = [this](QObject *, bool &allow) {
        hvsWizard::CheckPage(memAusw.FieldByName("LISTE")->AsInteger() > 0 && typ() > 0, allow,
                             QStringLiteral("Es wurde keine Liste ausgewählt."), cbListe);
        if (!allow)
            return;
        frListeArt->Open(key_ == 41 ? memAusw.FieldByName("LISTE")->AsInteger() : 0);
    };
    wpParameter->OnChanging = [this](QObject *, bool &) {
        // Post comes first so that pending input in the frame is part of the commit. The retaining
        // commit saves the conditions but keeps the transaction context open for the frame, which
        // works on the same Tr.
        frListeArt->Post();
        // opened on the address page, the conditions were never read: nothing to commit
        if (Tr.active())
            Tr.commitRetaining();
    };
    wpAdresse->OnChanging = [this](QObject *, bool &allow) { leaveAdresse(allow); };
    wzAuswahl->OnLastAction = [this](QObject *) { SetModalResult(mrOk); };
    wpParameter->SetRuntimeVisible(false);
    levelChanged();
    resize(560, 420);
}

TfmLstEinzeldruck::~TfmLstEinzeldruck()
{
    // Work still open in Tr when the window goes, such as conditions whose page was not left, is
    // discarded.
    Tr.rollbackIfActive();
}

// The result is 2 for dairy, 3 for supplier, 4 for info recipient and 0 when no button is checked.
// The numbers match KV_LISTE.TYP and serve as bit positions in listChanged.
int TfmLstEinzeldruck::typ() const
{
    return rbMolkerei->isChecked() ? 2 : rbLieferant->isChecked() ? 3 : rbInfoEmpf->isChecked() ? 4 : 0;
}

// Moves the buttons without running levelChanged, so the caller must run it afterwards to bring
// row and controls into line. The guard puts back the earlier value of internal_ instead of plain
// false, so a call inside another guarded block does not lift that guard.
void TfmLstEinzeldruck::setTyp(int t)
{
    const QScopedValueRollback guard(internal_, true);
    rbMolkerei->setChecked(t == 2);
    rbLieferant->setChecked(t == 3);
    rbInfoEmpf->setChecked(t == 4);
}

// Selecting the entry runs listChanged, so key, date entry and permitted levels are settled before
// `t` replaces the level. With `t` at 0 or below the level found by listChanged stands and the
// list page stays visible.
void TfmLstEinzeldruck::Preselect(int listeID, int t)
{
    if (listeID > 0) {
        const int i = cbListe->findData(listeID);
        if (i >= 0)
            cbListe->setCurrentIndex(i);
        if (t > 0) {
            setTyp(t);
            levelChanged();
            wpListe->SetRuntimeVisible(false);
            // the window starts on the address page; the sample overview's conditions are read
            // only when the list page is passed, so its page (behind "Zurück") stays empty and locked
            wzAuswahl->Loaded();
            wzAuswahl->SetActivePage(wpAdresse);
        }
    }
}

// Loads the chosen list into the row and derives its key. The key then decides between month and
// day entry, which dates are shown and whether the conditions page appears.
void TfmLstEinzeldruck::listChanged()
{
    const int liste = cbListe->currentData().toInt();
    if (memAusw.State() == dsBrowse)
        memAusw.Edit();
    memAusw.FieldByName("LISTE")->SetAsInteger(liste);
    fb::Statement q(dmDB->db, Tr, QStringLiteral("select NAME, TXT, TYP, AUSW_EBENE from KV_LISTE where ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(liste);
    q.execute();
    int listTyp = 0, ebene = 0;
    if (q.next()) {
        memAusw.FieldByName("NAME")->SetAsString(q.field(0).asString());
        memAusw.FieldByName("TXT")->SetAsString(q.field(1).asString());
        listTyp = q.field(2).asInteger();
        ebene = q.field(3).asInteger();
    }
    q.close();
    Tr.commitIfActive();
    memAusw.FieldByName("AUSW_EBENE")->SetAsInteger(ebene);
    key_ = liste > 0 ? dm_Liste::GetListeModule()->GetListenSchluessel(liste) : 0;
    const dm_Liste::TListKeyInfo info = dm_Liste::ListKeyInfo(key_);
    setDateMode(!info.DayEntry);
    // only the sample overview prints by conditions
    wpParameter->SetRuntimeVisible(key_ == 41);
    lDatum->setText(info.DateLabel);
    lDatum->setVisible(info.ShowDate);
    edDatum->setVisible(info.ShowDate);
    lBis->setVisible(info.ShowEnd);
    edBisDatum->setVisible(info.ShowEnd);
    const QString name = memAusw.FieldByName("NAME")->AsString();
    setWindowTitle(kv::Format(QStringLiteral("%s - %s -"), {QStringLiteral("Liste für Einzeldruck"), name}));
    LListe->setText(kv::Format(QStringLiteral("%s - %s"), {name, memAusw.FieldByName("TXT")->AsString()}));
    // only the levels the list allows (its own when it names none)
    const int bits = ebene != 0 ? ebene : (listTyp > 0 ? (1 << listTyp) : 0);
    rbMolkerei->setEnabled(bits & 4);
    rbLieferant->setEnabled(bits & 8);
    rbInfoEmpf->setEnabled(bits & 16);
    // A level the new list also permits is kept together with the address already chosen, because
    // levelChanged would clear it. Otherwise the list's own level takes over: with level 4 and
    // bits 12, 12 & 16 is 0, so the window goes to TYP.
    if (typ() == 0 || !(bits & (1 << typ()))) {
        setTyp(listTyp >= 2 && listTyp <= 4 ? listTyp : 0);
        levelChanged();
    }
}

// The address is cleared because its id belongs to a different table after the change: KV_MOLKEREI
// at levels 2 and 3, KV_INFOEMPF at level 4. internal_ is held throughout, so clearing the fields
// does not start addressChanged or supplierChanged.
void TfmLstEinzeldruck::levelChanged()
{
    const int t = typ();
    const QScopedValueRollback guard(internal_, true);
    if (memAusw.State() == dsBrowse)
        memAusw.Edit();
    memAusw.FieldByName("TYP")->SetAsInteger(t);
    mAnschrift->clear();
    for (QWidget *w : {static_cast<QWidget *>(lLieferant), edLieferant, static_cast<QWidget *>(btnSuchLief),
                       static_cast<QWidget *>(btnInfoLief)})
        w->setVisible(t == 3);
    memAusw.FieldByName("ADRESSE")->Clear();
    if (t != 3)
        memAusw.FieldByName("LIEF_MOLK")->Clear();
    // a dairy chosen again after a change of level fills its preview again
    dairy_ = 0;
    lAdresse->setText(t == 4 ? QStringLiteral("Infoempfänger") : QStringLiteral("Molkerei"));
    static_cast<TkvsAdresse *>(sbMemAusw.ItemOf("ADRESSE")->Properties())
        ->SetUmfang(t == 4 ? TKVAdresse::adInfoEmpf : TKVAdresse::adMolkerei);
    // Reload follows SetUmfang so that the edit works with the new scope. If edAdresse is a
    // different kind of control, the cast gives null and the step is skipped.
    if (auto *e = qobject_cast<TkvSearchPopupEdit *>(edAdresse))
        e->Reload();
    updateSupplierButtons();
}

// Fills number and preview for the chosen address: at level 4 from the info recipient, at levels 2
// and 3 from the dairy. At level 3 the preview belongs to the supplier, so an emptied dairy leaves
// it standing.
void TfmLstEinzeldruck::addressChanged()
{
    const int id = memAusw.FieldByName("ADRESSE")->AsInteger();
    const int t = typ();
    // Runs on every way out, early returns included, so the reads do not leave Tr open and the
    // supplier buttons match the row.
    auto commit = qScopeGuard([this] {
        Tr.commitIfActive();
        updateSupplierButtons();
    });
    if (id <= 0) {
        if (t != 3)
            mAnschrift->clear();
        return;
    }
    QStringList lines;
    if (t == 4) {
        fb::Statement q(dmDB->db, Tr, QStringLiteral("select NUMMER as ADRESSE_NR from KV_INFOEMPF where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(id);
        memAusw.FieldByName("ADRESSE_NR")->SetAsInteger(q.scalar().toInt());
        // The third argument goes with the kind of id passed: 2 for an info recipient here, 0 for
        // a dairy further down and 1 for a supplier in supplierChanged.
        kvTools::LoadAdressBlock(Tr, id, 2, lines);
        mAnschrift->setPlainText(lines.join(QLatin1Char('\n')));
        return;
    }
    if (id == dairy_)
        return;
    {
        const QScopedValueRollback guard(internal_, true);
        // A dairy picked by hand drops the supplier, who belonged to the previous choice. When the
        // dairy comes from supplierChanged the supplier has to stay: supplier 12 of dairy 5 sets
        // ADRESSE to 5, and clearing here would lose the 12 just chosen. internal_ keeps the
        // clearing from calling supplierChanged.
        if (!dairyFromSupplier_)
            memAusw.FieldByName("LIEF_MOLK")->Clear();
        dairy_ = id;
        sbMemAusw.SetMolkerei(id);
        fb::Statement q(dmDB->db, Tr, QStringLiteral("select NUMMER as ADRESSE_NR from KV_MOLKEREI where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(id);
        // Kept in the row because leaveAdresse needs the number for the caption and the dispatch
        // name.
        memAusw.FieldByName("ADRESSE_NR")->SetAsInteger(q.scalar().toInt());
    }
    if (t == 2) {
        kvTools::LoadAdressBlock(Tr, id, 0, lines);
        mAnschrift->setPlainText(lines.join(QLatin1Char('\n')));
    } else if (!dairyFromSupplier_) {
        mAnschrift->clear();
    }
}

void TfmLstEinzeldruck::supplierChanged()
{
    const int id = memAusw.FieldByName("LIEF_MOLK")->AsInteger();
    auto commit = qScopeGuard([this] {
        Tr.commitIfActive();
        updateSupplierButtons();
    });
    if (id <= 0)
        return;
    // the dairy follows the supplier
    fb::Statement q(dmDB->db, Tr, QStringLiteral("select MOLKEREI as ADRESSE from KV_LIEF_MOLK where ID=:ID"));
    q.param(QStringLiteral("ID")).setInteger(id);
    const int dairy = q.scalar().toInt();
    // Closed before ADRESSE is set, because that runs addressChanged, which commits Tr on its way
    // out while this query would still be open on it.
    q.close();
    {
        // The flag must cover the assignment, since addressChanged runs from inside it and reads
        // the flag to decide whether the supplier is kept.
        const QScopedValueRollback guard(dairyFromSupplier_, true);
        memAusw.FieldByName("ADRESSE")->SetAsInteger(dairy);
    }
    if (typ() == 3) {
        QStringList lines;
        kvTools::LoadAdressBlock(Tr, id, 1, lines);
        mAnschrift->setPlainText(lines.join(QLatin1Char('\n')));
    }
}

void TfmLstEinzeldruck::updateSupplierButtons()
{
    const bool level3 = typ() == 3;
    btnSuchLief->setEnabled(level3);
    // Information needs a chosen supplier; the search needs only the level.
    btnInfoLief->setEnabled(level3 && memAusw.FieldByName("LIEF_MOLK")->AsInteger() > 0);
}

// Acts like a pick in the search edit, since the change event runs addressChanged. Set the level
// first: the id is looked up as an info recipient at level 4 and as a dairy otherwise, and a later
// change of level clears it.
void TfmLstEinzeldruck::SetAdresse(int id)
{
    if (memAusw.State() == dsBrowse)
        memAusw.Edit();
    memAusw.FieldByName("ADRESSE")->SetAsInteger(id);
}

// Takes an id of KV_LIEF_MOLK. The change event then brings in the matching dairy, so a separate
// SetAdresse is not needed; calling it afterwards with another dairy would clear the supplier
// again.
void TfmLstEinzeldruck::SetLieferant(int liefMolk)
{
    if (memAusw.State() == dsBrowse)
        memAusw.Edit();
    memAusw.FieldByName("LIEF_MOLK")->SetAsInteger(liefMolk);
}

void TfmLstEinzeldruck::SearchSupplier()
{
    if (typ() != 3)
        return;
    const qintptr id = kvWindowMessages::Call(kvWindowMessages::TEntry::AuswLieferant, 0);
    // A result of 0 or less leaves the present supplier as it is.
    if (id > 0)
        SetLieferant(int(id));
}

void TfmLstEinzeldruck::ShowSupplierInfo()
{
    const int liefMolk = memAusw.FieldByName("LIEF_MOLK")->AsInteger();
    if (typ() != 3 || liefMolk <= 0)
        return;
    // The message carries integers, so today's date is sent as a day count.
    kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_INFO_LIEFERANT, liefMolk,
                      qintptr(kv::TDateTime::fromDate(QDate::currentDate()).days()));
}

// Index 0 is the month editor and 1 the day editor, in the order dateStack added them. Both dates
// switch together, so start and end are entered in the same form.
void TfmLstEinzeldruck::setDateMode(bool monthEntry)
{
    monthEntry_ = monthEntry;
    edDatum->setCurrentIndex(monthEntry ? 0 : 1);
    edBisDatum->setCurrentIndex(monthEntry ? 0 : 1);
}

// Checks the page and, if it may be left, prepares what the print page needs: contact data,
// caption, BaseName and the state of the fax and e-mail buttons. A refused page returns before any
// of these change.
void TfmLstEinzeldruck::leaveAdresse(bool &allow)
{
    fm_LstEinzeldruck::TSelection s;
    s.Key = key_;
    s.Typ = typ();
    s.Adresse = memAusw.FieldByName("ADRESSE")->AsInteger();
    s.LiefMolk = memAusw.FieldByName("LIEF_MOLK")->AsInteger();
    s.VDatum = memAusw.FieldByName("VDATUM")->AsDate();
    s.BDatum = memAusw.FieldByName("BDATUM")->AsDate();
    QString field;
    const QString msg = fm_LstEinzeldruck::CheckAdresse(s, &field);
    // the cursor goes to the field the message names
    QWidget *control = field == QLatin1String("LIEF_MOLK") ? edLieferant
                       : field == QLatin1String("VDATUM")  ? edDatum->currentWidget()
                       : field == QLatin1String("BDATUM")  ? edBisDatum->currentWidget()
                                                           : edAdresse;
    hvsWizard::CheckPage(msg.isEmpty(), allow, msg, control);
    if (!allow)
        return;
    const QString nr = kvTools::NummerText(memAusw.FieldByName("ADRESSE_NR")->AsInteger(), s.Typ == 4 ? 2 : 0);
    // Level 3 can arrive here without a supplier for key 17, and the dairy's data is used then.
    // The procedure gets the supplier's id with L = 1, or the address id with L = 0.
    const bool withSupplier = s.Typ == 3 && s.LiefMolk > 0;
    fb::Statement q(dmDB->db, Tr, QStringLiteral("select FAX, EMAIL, NUMMER_S from KVP_I_ADRESSE(:ID, :L)"));
    q.param(QStringLiteral("ID")).setInteger(withSupplier ? s.LiefMolk : s.Adresse);
    q.param(QStringLiteral("L")).setInteger(withSupplier ? 1 : 0);
    q.execute();
    QString fax, email, supplier;
    // Without a result row the texts stay empty, which leaves fax and e-mail disabled below.
    if (q.next()) {
        fax = q.field(0).asString();
        email = q.field(1).asString();
        supplier = q.field(2).asString();
    }
    q.close();
    Tr.commitIfActive();
    memAusw.FieldByName("FAX")->SetAsString(fax);
    memAusw.FieldByName("EMAIL")->SetAsString(email);
    if (withSupplier) {
        lWerAdresse->setText(kv::Format(QStringLiteral("%s: %s/%s"), {QStringLiteral("Lieferant"), nr, supplier}));
        BaseName = kv::Format(QStringLiteral("%s_%s"), {nr, supplier});
    } else {
        lWerAdresse->setText(kv::Format(QStringLiteral("%s: %s"), {lAdresse->text(), nr}));
        BaseName = nr;
    }
    // The list's name goes in front of the address part. For NAME "ML", number "12" and supplier
    // "345" the result is "ML_12_345"; without a supplier it is "ML_12".
    BaseName = kv::Format(QStringLiteral("%s_%s"), {memAusw.FieldByName("NAME")->AsString(), BaseName});
    btnFax->setEnabled(kvTools::HasText(fax));
    btnEMail->setEnabled(kvTools::IsEmail(email));
}

// Relies on the address page having been left, since BaseName, FAX and EMAIL are filled there.
// `versand` selects the way out: 1 paper, 2 e-mail, 4 fax.
void TfmLstEinzeldruck::Print(int versand, bool design)
{
    wpDruck->SetEnableBack(false);
    busy_ = true;
    btnFax->setEnabled(false);
    btnEMail->setEnabled(false);
    // Undoes the locking on every exit, including a cancelled print or an exception. The fax and
    // e-mail buttons are judged anew from the row, so one that was disabled for lack of contact
    // data stays disabled.
    auto restore = qScopeGuard([this] {
        wpDruck->SetEnableBack(true);
        busy_ = false;
        btnFax->setEnabled(kvTools::HasText(memAusw.FieldByName("FAX")->AsString()));
        btnEMail->setEnabled(kvTools::IsEmail(memAusw.FieldByName("EMAIL")->AsString()));
    });
    if (memAusw.State() != dsBrowse)
        memAusw.Post();
    fm_LstEinzeldruck::TSelection s;
    s.Key = key_;
    s.Typ = typ();
    s.Adresse = memAusw.FieldByName("ADRESSE")->AsInteger();
    s.LiefMolk = memAusw.FieldByName("LIEF_MOLK")->AsInteger();
    s.VDatum = memAusw.FieldByName("VDATUM")->AsDate();
    s.BDatum = memAusw.FieldByName("BDATUM")->AsDate();
    TPrParameter p = fm_LstEinzeldruck::BuildParameter(s, memAusw.FieldByName("LISTE")->AsInteger(), versand, design);
    p.David.EMail = memAusw.FieldByName("EMAIL")->AsString();
    p.David.Fax = memAusw.FieldByName("FAX")->AsString();
    // The time keeps repeated dispatches of the same list apart within a day, to the second:
    // "ML_12_345" at 14:05:09 becomes "ML_12_345_140509".
    p.David.Name = kv::Format(QStringLiteral("%s_%s"), {BaseName, QTime::currentTime().toString(QStringLiteral("hhmmss"))});
    try {
        // Only EAbort ends quietly here and skips the message below; other exceptions pass on to
        // the caller after the guard has run.
        dm_Liste::CallPrintRoutine(dm_Liste::ListKeyInfo(key_).Routine, p);
    } catch (const kv::EAbort &) {
        return; // cancelled dialog or an empty list the laboratory suppresses
    }
    // Paper and layout design both come with versand 1 and end without a message.
    if (versand != 1)
        kvMessages::ShowInfo(QStringLiteral("Liste wurde bereitgestellt."));
}
