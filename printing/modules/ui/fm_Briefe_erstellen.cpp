/*
 * Runs a wizard that picks supplier letters by dairy, supplier, sample dates and kind, lists the
 * ones that are due and creates them. The selection is one row in memAusw: leaving the first page
 * posts it and fills the two kind grids, leaving the second turns the ticked kinds into due_ and
 * its list, and showing the output page starts the run. Writes to memAusw reach
 * dsAusw.OnDataChange, which keeps dairy and supplier consistent and notes that the kinds must be
 * read again. The steps share the transaction Tr, and the run works on due_, not on the rows
 * shown.
 */
#include "printing/modules/ui/fm_Briefe_erstellen.h"

#include "database/data/kvMessages.h"
#include "database/dm/dm_DB.h"
#include "database/product/kvFieldKeys.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/hvs_dbtools_wait.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_datetime.h"
#include "platform/core/kv_format.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "printing/modules/ui/kvLetterWindows.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace fb = kv::fb;

// The build order matters: each dataset gets its fields and is opened before editors and grids
// bind to its source, and the selection handler is attached only after the address box and the
// info button it uses exist.
TfmBriefe_erstellen::TfmBriefe_erstellen(QWidget *owner) : TfmLeer(owner), Tr(dmDB->db, this, QStringLiteral("Tr"))
{
    setWindowTitle(QStringLiteral("Lieferantenbriefe erstellen"));
    kvui::CreateFields(AuswFields, memAusw);
    memAusw.Open();
    memAusw.Append();
    // The row stays in append state until the first page posts it, so these defaults can be
    // written without calling Edit. The period starts with yesterday and has no end date yet.
    memAusw.FieldByName(QStringLiteral("VPDATUM"))->SetAsDate(QDate::currentDate().addDays(-1));
    // 3 is 1 + 2 in the coding of was(): warning and information letters start ticked,
    // notification letters do not.
    memAusw.FieldByName(QStringLiteral("WAS"))->SetAsInteger(3);
    dsAusw.SetDataSet(&memAusw);
    kvui::CreateFields(WFields, memWBriefe);
    memWBriefe.Open();
    dsWBriefe.SetDataSet(&memWBriefe);
    kvui::CreateFields(IFields, memIBriefe);
    memIBriefe.Open();
    dsIBriefe.SetDataSet(&memIBriefe);
    kvui::CreateFields(BriefFields, memLiefBriefe);
    memLiefBriefe.Open();
    dsLiefBriefe.SetDataSet(&memLiefBriefe);
    events_ = kvFieldKeys::Texts(dmDB->db, Tr, QStringLiteral("ART"), QStringLiteral("IBRIEFE"));
    for (QString &name : events_)
        name = name.trimmed();
    // the warning letters' sample kinds are the mean-value kinds
    kinds_ = kvFieldKeys::SampleKindTexts(dmDB->db, Tr, TKVProbenart::paMittelwert);
    for (QString &name : kinds_)
        name = name.trimmed();
    // The lookup texts now sit in the two maps, so no transaction has to stay open while the user
    // works through the pages.
    Tr.commitIfActive();
    // The row keeps the numeric code and only the display is translated. A code missing from the
    // map shows as empty text, because value() then returns a default QString.
    memWBriefe.FieldByName(QStringLiteral("ART"))->OnGetText = [this](TField &f, QString &t, bool) { t = kinds_.value(f.AsInteger()); };
    memIBriefe.FieldByName(QStringLiteral("ART"))->OnGetText = [this](TField &f, QString &t, bool) { t = events_.value(f.AsInteger()); };
    memLiefBriefe.FieldByName(QStringLiteral("TYP"))->OnGetText = [](TField &f, QString &t, bool) {
        t = kvLieferBriefe::TypText(f.AsInteger());
    };
    // The name comes from due_ through the row's INDEX, not from the ART number, since the list
    // mixes letter types whose codes have separate meanings. The bounds test matters because
    // loadDueLetters replaces due_ before it empties the list: an old row with index 9 must not
    // read a new vector of 4. A negative index becomes a huge size_t and fails the same test.
    memLiefBriefe.FieldByName(QStringLiteral("ART"))->OnGetText = [this](TField &f, QString &t, bool) {
        const size_t i = size_t(f.DataSet()->FieldByName(QStringLiteral("INDEX"))->AsInteger());
        t = i < due_.size() ? due_[i].ArtName : QString();
    };
    memLiefBriefe.FieldByName(QStringLiteral("DATUM"))->OnGetText = [this](TField &f, QString &t, bool) {
        const size_t i = size_t(f.DataSet()->FieldByName(QStringLiteral("INDEX"))->AsInteger());
        t = i < due_.size() ? due_[i].DateText() : QString();
    };

    sbMemAusw.SetDatabase(&dmDB->db, &Tr);
    sbMemAusw.SetDataSet(&memAusw);
    static_cast<TkvsAdresse *>(sbMemAusw.AddItem("MOLKEREI", "TkvsAdresse").Properties())->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    {
        auto *lief = static_cast<TkvsAdresse *>(sbMemAusw.AddItem("ID", "TkvsAdresse").Properties());
        lief->SetUmfang(TKVAdresse::adLieferant);
        lief->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }
    // This builds the editors for the whole field table together with a layout of their own. That
    // layout goes into a hidden widget, and the two date editors are taken out of it below and
    // placed on the first page.
    const kvui::TkvEditorRows rows = kvui::BuildEditorRows(AuswFields, &dsAusw, this);
    auto *unplaced = new QWidget(this);
    unplaced->setLayout(rows.Layout);
    unplaced->hide();

    auto *main = new QVBoxLayout(this);
    wzAuswahl = new ThvsWizard(this);
    main->addWidget(wzAuswahl);

    gbVorauswahl = new ThvsWizardPage(wzAuswahl);
    {
        auto *l = new QFormLayout(gbVorauswahl);
        edMolkerei = hvsFIBSearchBox_ui::CreateEdit(*sbMemAusw.ItemOf("MOLKEREI"), &dsAusw, gbVorauswahl);
        edLieferant = hvsFIBSearchBox_ui::CreateEdit(*sbMemAusw.ItemOf("ID"), &dsAusw, gbVorauswahl);
        l->addRow(QStringLiteral("Molkerei"), edMolkerei);
        auto *liefRow = new QHBoxLayout;
        liefRow->addWidget(edLieferant, 1);
        btnSuchLief = new QPushButton(QStringLiteral("Lieferant suchen"), gbVorauswahl);
        btnInfoLief = new QPushButton(QStringLiteral("Info Lieferant"), gbVorauswahl);
        liefRow->addWidget(btnSuchLief);
        liefRow->addWidget(btnInfoLief);
        l->addRow(QStringLiteral("Lieferant"), liefRow);
        mAnschrift = new QPlainTextEdit(gbVorauswahl);
        mAnschrift->setReadOnly(true);
        mAnschrift->setMaximumHeight(100);
        l->addRow(QString(), mAnschrift);
        auto *dates = new QHBoxLayout;
        dates->addWidget(rows.Editor("VPDATUM"));
        dates->addWidget(new QLabel(QStringLiteral("bis"), gbVorauswahl));
        dates->addWidget(rows.Editor("BPDATUM"));
        dates->addStretch();
        l->addRow(QStringLiteral("P-Datum"), dates);
        auto *g = new QGroupBox(QStringLiteral(" Vorauswahl "), gbVorauswahl);
        // the check group writes WAS; named as the bound editors name theirs
        kvui::ShowsField(g, QStringLiteral("WAS"));
        auto *gl = new QVBoxLayout(g);
        cbWarn = new QCheckBox(QStringLiteral("Warnbriefe"), g);
        cbInfo = new QCheckBox(QStringLiteral("Infobriefe"), g);
        cbNotif = new QCheckBox(QStringLiteral("Notifizierungsbriefe"), g);
        // The bit doubles with each box, giving 1, 2 and 4 in list order. The order of the boxes
        // must therefore match the weights in was(). With WAS = 3 the first two boxes are ticked.
        int bit = 1;
        for (QCheckBox *c : {cbWarn, cbInfo, cbNotif}) {
            c->setChecked(memAusw.FieldByName(QStringLiteral("WAS"))->AsInteger() & bit);
            gl->addWidget(c);
            // Connected after setChecked, so ticking the boxes from the default does not write WAS
            // back.
            connect(c, &QCheckBox::toggled, this, [this] {
                // Once the first page has been posted the row is in browse state. A user who comes
                // back and changes a box needs it in edit state again before the field can be
                // written.
                if (memAusw.State() == dsBrowse)
                    memAusw.Edit();
                memAusw.FieldByName(QStringLiteral("WAS"))->SetAsInteger(was());
            });
            bit <<= 1;
        }
        l->addRow(g);
        // Tab runs down the page as it is drawn: the dates (made with the rows, before the page)
        // come before the check boxes below them; the address only shows
        mAnschrift->setFocusPolicy(Qt::NoFocus);
        const QList<QWidget *> chain{edMolkerei, edLieferant, btnSuchLief, btnInfoLief, rows.Editor("VPDATUM"),
                                     rows.Editor("BPDATUM"), cbWarn, cbInfo, cbNotif};
        for (qsizetype i = 1; i < chain.size(); ++i)
            QWidget::setTabOrder(chain[i - 1], chain[i]);
        // Only a positive result counts as a chosen supplier; otherwise the present selection
        // stays as it is.
        connect(btnSuchLief, &QPushButton::clicked, this, [this] {
            const qintptr id = kvWindowMessages::Call(kvWindowMessages::TEntry::AuswLieferant, 0);
            if (id > 0)
                SetLieferant(int(id));
        });
        connect(btnInfoLief, &QPushButton::clicked, this, [this] {
            const int lm = memAusw.FieldByName(QStringLiteral("ID"))->AsInteger();
            // The supplier information opens for the start of the period, or for today if that
            // field is empty. The date travels as a whole day number because the message carries
            // only integers.
            const QDate d = memAusw.FieldByName(QStringLiteral("VPDATUM"))->IsNull() ? QDate::currentDate()
                                                                                      : memAusw.FieldByName(QStringLiteral("VPDATUM"))->AsDate();
            if (lm > 0)
                kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_INFO_LIEFERANT, lm, qintptr(kv::TDateTime::fromDate(d).days()));
        });
        // Changes that name no field and writes made under internal_ are skipped. The latter
        // happen only inside dairyChanged, which runs after the flag below has been set, so no
        // change of the selection is lost.
        dsAusw.OnDataChange = [this](TDataSource &, TField *f) {
            if (!f || internal_)
                return;
            // Set for a change of any field, the dates and WAS included, so the next step forward
            // reads the kinds again.
            selectionChanged_ = true;
            if (f->FieldName().compare(QLatin1String("MOLKEREI"), Qt::CaseInsensitive) == 0)
                dairyChanged();
            else if (f->FieldName().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                supplierChanged();
        };
        btnInfoLief->setEnabled(false);
    }
    wpAusw_Briefe = new ThvsWizardPage(wzAuswahl);
    {
        auto *l = new QHBoxLayout(wpAusw_Briefe);
        // Builds one kind grid with its "select all" box and hands both back through the reference
        // parameters. The two halves of the page differ only in field table, dataset and tick
        // field.
        auto grid = [this](const QString &caption, const kvui::TkvFieldTable &fields, TDataSource &src, kvui::TkvGrid *&g, QCheckBox *&all,
                           TMemData &ds, const char *field) {
            auto *box = new QGroupBox(caption, wpAusw_Briefe);
            auto *bl = new QVBoxLayout(box);
            g = new kvui::TkvGrid(box);
            g->SetDataSource(&src);
            g->SetColumns(kvui::GridColumns(fields));
            g->AppendOnEnter = false;
            bl->addWidget(g, 1);
            all = new QCheckBox(QStringLiteral("Alle auswählen"), box);
            bl->addWidget(all);
            // The lambda copies the pointer held in all, so the box must have been created before
            // this connect. ds is kept by reference, which holds because the datasets are members
            // of this window.
            connect(all, &QCheckBox::toggled, this, [this, all, &ds, field] { toggleAll(all, ds, field); });
            return box;
        };
        l->addWidget(grid(QStringLiteral(" Warnbriefe "), WFields, dsWBriefe, grWBriefe, cbAlleW, memWBriefe, "EW_AKTIV"));
        l->addWidget(grid(QStringLiteral(" Notif.-/Infobriefe "), IFields, dsIBriefe, grIBriefe, cbAlleI, memIBriefe, "AKTIV"));
    }
    wpBriefe = new ThvsWizardPage(wzAuswahl);
    {
        auto *l = new QVBoxLayout(wpBriefe);
        grBriefe = new kvui::TkvGrid(wpBriefe);
        grBriefe->SetDataSource(&dsLiefBriefe);
        grBriefe->SetBands({{.Caption = QStringLiteral("Brief")},
                            {.Caption = QStringLiteral("Molkerei")},
                            {.Caption = QStringLiteral("Lieferant")},
                            {.Caption = QStringLiteral("letztes U-Ergebnis")},
                            {.Caption = QStringLiteral("P-Datum")},
                            {.Caption = QStringLiteral("Versandart")}});
        grBriefe->SetColumns(kvui::GridColumns(BriefFields));
        // the grid groups one level: type and kind together
        grBriefe->SetGroupField(QStringLiteral("GRUPPE_TEXT"), QStringLiteral("Brief"));
        grBriefe->SetFooterVisible(true);
        grBriefe->SetReadOnly(true);
        l->addWidget(grBriefe, 1);
        cbReihenfolge = new QCheckBox(QStringLiteral("Erstellungsreihenfolge Molkerei + Tour, PNr"), wpBriefe);
        // The order is a stored setting read through dmDB; createLetters writes it back if the
        // user changed it.
        cbReihenfolge->setChecked(dmDB->GetLBriefeErstRFolge() == 1);
        l->addWidget(cbReihenfolge);
    }
    wpAusgabe = new ThvsWizardPage(wzAuswahl);
    kvLetterWindows::BuildProgressPage(wpAusgabe, lBrief, pbBrief);
    wpFehler = new ThvsWizardPage(wzAuswahl);
    mFehler = kvLetterWindows::BuildErrorPage(wpFehler);
    // the parts by name, as the tests and walks find them
    wzAuswahl->setObjectName(QStringLiteral("wzAuswahl"));
    gbVorauswahl->setObjectName(QStringLiteral("gbVorauswahl"));
    wpAusw_Briefe->setObjectName(QStringLiteral("wpAusw_Briefe"));
    wpBriefe->setObjectName(QStringLiteral("wpBriefe"));
    wpAusgabe->setObjectName(QStringLiteral("wpAusgabe"));
    wpFehler->setObjectName(QStringLiteral("wpFehler"));
    edMolkerei->setObjectName(QStringLiteral("edMolkerei"));
    edLieferant->setObjectName(QStringLiteral("edLieferant"));
    mAnschrift->setObjectName(QStringLiteral("mAnschrift"));
    grWBriefe->setObjectName(QStringLiteral("grWBriefe"));
    grIBriefe->setObjectName(QStringLiteral("grIBriefe"));
    cbAlleW->setObjectName(QStringLiteral("cbAlleW"));
    cbAlleI->setObjectName(QStringLiteral("cbAlleI"));
    grBriefe->setObjectName(QStringLiteral("grBriefe"));
    pbBrief->setObjectName(QStringLiteral("pbBrief"));
    mFehler->setObjectName(QStringLiteral("mFehler"));
    // Checks run before anything is loaded: required fields, then the dates, then at least one
    // letter type. A failed date check aborts by exception, so the row is not posted and stays
    // editable.
    gbVorauswahl->OnChanging = [this](QObject *, bool &allow) {
        if (memAusw.State() != dsBrowse) {
            kvui::CheckRequired(AuswFields, memAusw);
            if (!kvTools::CheckDateFields(memAusw))
                throw kv::EAbort();
            memAusw.Post();
        }
        hvsWizard::CheckPage(was() > 0, allow, QStringLiteral("Es wurde keine Briefart ausgewählt!"), cbWarn);
        if (!allow)
            return;
        // Reading the kinds again ticks them all, so it is done only after a change. Going back
        // and forward without touching the selection keeps the ticks made on the second page. The
        // flag starts as true, which makes the first pass load.
        if (selectionChanged_)
            loadSettings();
        // Reached only when loadSettings did not throw; after a failure the flag stays set and the
        // next attempt loads again.
        selectionChanged_ = false;
    };
    // The due letters are loaded while leaving the kind page, so the list page opens already
    // filled, or the user stays here if nothing is due.
    wpAusw_Briefe->OnChanging = [this](QObject *, bool &allow) { allow = loadDueLetters(); };
    // Showing the page is what starts the run; there is no separate start button.
    wpAusgabe->OnShow = [this](QObject *) { createLetters(); };
    wzAuswahl->OnLastAction = [this](QObject *) { SetModalResult(mrOk); };
    resize(760, 520);
}

// loadDueLetters works in Tr without a commit of its own, so closing the window at the list page
// can leave the transaction active. Whatever is still open is dropped here.
TfmBriefe_erstellen::~TfmBriefe_erstellen() { Tr.rollbackIfActive(); }

// Packs the ticked letter types into one number: warning 1, information 2, notification 4. Warning
// and notification together give 5, and 0 means nothing is chosen. loadSettings tests the same
// bits.
int TfmBriefe_erstellen::was() const
{
    return (cbWarn->isChecked() ? 1 : 0) | (cbInfo->isChecked() ? 2 : 0) | (cbNotif->isChecked() ? 4 : 0);
}

// Writes the field instead of calling dairyChanged, so a preset from outside takes the same path
// through dsAusw as an entry by the user. Edit is needed only after the row has been posted.
void TfmBriefe_erstellen::SetMolkerei(int id)
{
    if (memAusw.State() == dsBrowse)
        memAusw.Edit();
    memAusw.FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(id);
}

void TfmBriefe_erstellen::SetLieferant(int liefMolk)
{
    if (memAusw.State() == dsBrowse)
        memAusw.Edit();
    memAusw.FieldByName(QStringLiteral("ID"))->SetAsInteger(liefMolk);
}

// Follows a new dairy by dropping the supplier, who may belong to another one. If the dairy was
// set from the supplier, that supplier is kept. dairy_ remembers the last value, so writing the
// same dairy again changes nothing.
void TfmBriefe_erstellen::dairyChanged()
{
    const int id = memAusw.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger();
    if (id == dairy_)
        return;
    dairy_ = id;
    // Clearing ID below would otherwise come back through OnDataChange and run supplierChanged in
    // the middle of this method.
    const QScopedValueRollback guard(internal_, true);
    if (!dairyFromSupplier_) {
        memAusw.FieldByName(QStringLiteral("ID"))->Clear();
        mAnschrift->clear();
        btnInfoLief->setEnabled(false);
    }
    sbMemAusw.SetMolkerei(id);
}

// Derives the dairy from the chosen supplier and shows the address. Choosing supplier 57 of dairy
// 3 writes 3 to MOLKEREI, which runs dairyChanged in turn; the flag set around that write keeps it
// from clearing the 57 again.
void TfmBriefe_erstellen::supplierChanged()
{
    const int lm = memAusw.FieldByName(QStringLiteral("ID"))->AsInteger();
    btnInfoLief->setEnabled(lm > 0);
    mAnschrift->clear();
    // An emptied supplier field clears the address and locks the button, but the dairy stays
    // selected.
    if (lm <= 0)
        return;
    const int dairy = hvs_FIBTools::QueryInteger(Tr, QStringLiteral("select MOLKEREI from KV_LIEF_MOLK where ID=:ID"), 0,
                                                 {{QStringLiteral("ID"), lm}});
    {
        const QScopedValueRollback guard(dairyFromSupplier_, true);
        memAusw.FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(dairy);
    }
    QStringList lines;
    kvTools::LoadAdressBlock(Tr, lm, 1, lines);
    mAnschrift->setPlainText(lines.join(QLatin1Char('\n')));
    Tr.commitIfActive();
}

// Sets the tick field of each row to the state of the box and turns the caption into the opposite
// action. Rows that already hold the value are not edited. It moves the cursor through the dataset
// and leaves it on the first row.
void TfmBriefe_erstellen::toggleAll(QCheckBox *box, TMemData &ds, const char *field)
{
    box->setText(box->isChecked() ? QStringLiteral("Alle abwählen") : QStringLiteral("Alle auswählen"));
    const int v = box->isChecked() ? 1 : 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        if (ds.FieldByName(QString::fromLatin1(field))->AsInteger() != v) {
            ds.Edit();
            ds.FieldByName(QString::fromLatin1(field))->SetAsInteger(v);
            ds.Post();
        }
    ds.First();
}

// Fills the kind grids for the current selection and ticks the rows found. It reads WAS through
// the check boxes and expects the first page to have been checked.
void TfmBriefe_erstellen::loadSettings()
{
    const int dairy = memAusw.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger();
    const int lm = memAusw.FieldByName(QStringLiteral("ID"))->AsInteger();
    const QString address = kvLieferBriefe::AddressArgument(dairy, lm);
    // Both datasets are emptied even if only one letter type is wanted. Otherwise ticked rows from
    // an earlier selection would still be collected by loadDueLetters.
    for (TMemData *ds : {&memWBriefe, &memIBriefe}) {
        ds->Close();
        ds->Open();
    }
    const int w = was();
    // For a single supplier only the kinds active for him are offered; for a dairy or for everyone
    // the list is not narrowed by EW_AKTIV.
    if (w & 1) {
        fb::Statement q(dmDB->db, Tr,
                        kv::Format(QStringLiteral("select * from KVP_I_WBRIEF_EINST(%d, %s) %s order by ART"),
                                   {1, address, lm > 0 ? QStringLiteral("where EW_AKTIV=1") : QString()}));
        q.execute();
        kvLetterWindows::FillFrom(memWBriefe, q);
    }
    // 6 is 2 + 4: information and notification letters share one grid, and IBriefCondition
    // receives the bits to tell them apart. With w = 3 both queries run, with w = 4 only this one.
    if (w & 6) {
        fb::Statement q(dmDB->db, Tr,
                        kv::Format(QStringLiteral("select * from KVP_I_IBRIEF_EINST(%d, %s) %s order by ART"),
                                   {1, address, kvLieferBriefe::IBriefCondition(w, lm > 0)}));
        q.execute();
        kvLetterWindows::FillFrom(memIBriefe, q);
    }
    Tr.commitIfActive();
    for (auto [box, ds, field] : {std::tuple{cbAlleW, &memWBriefe, "EW_AKTIV"}, std::tuple{cbAlleI, &memIBriefe, "AKTIV"}}) {
        box->setEnabled(!ds->IsEmpty());
        // setChecked emits toggled only when the state changes. A box that is already ticked would
        // leave the new rows alone, so toggleAll is called directly; an unticked box is set and
        // ticks the rows through its signal. An empty grid leaves an unticked box as it is.
        if (box->isChecked())
            toggleAll(box, *ds, field);
        else
            box->setChecked(!ds->IsEmpty());
    }
}

// Collects the ticked kinds, loads the letters due for them into due_ and mirrors these into the
// list. Returns false, which keeps the user on the kind page, if no kind is ticked or no letter is
// due.
bool TfmBriefe_erstellen::loadDueLetters()
{
    // A tick just made in a grid may still be in an unposted row; it is posted before the rows are
    // read.
    for (TMemData *ds : {&memWBriefe, &memIBriefe})
        if (ds->State() != dsBrowse)
            ds->Post();
    // Each pair holds the source and the kind: 1 for the warning grid, 2 for the information and
    // notification grid. The source is needed because both grids number their ART separately.
    std::vector<std::pair<int, int>> chosen;
    for (memWBriefe.First(); !memWBriefe.Eof(); memWBriefe.Next())
        if (memWBriefe.FieldByName(QStringLiteral("EW_AKTIV"))->AsInteger() == 1)
            chosen.emplace_back(1, memWBriefe.FieldByName(QStringLiteral("ART"))->AsInteger());
    for (memIBriefe.First(); !memIBriefe.Eof(); memIBriefe.Next())
        if (memIBriefe.FieldByName(QStringLiteral("AKTIV"))->AsInteger() == 1)
            chosen.emplace_back(2, memIBriefe.FieldByName(QStringLiteral("ART"))->AsInteger());
    bool allow = true;
    hvsWizard::CheckPage(!chosen.empty(), allow, QStringLiteral("Es wurde keine Brief ausgewählt!"), grWBriefe);
    if (!allow)
        return false;
    const int dairy = memAusw.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger();
    const int lm = memAusw.FieldByName(QStringLiteral("ID"))->AsInteger();
    const QDate von = memAusw.FieldByName(QStringLiteral("VPDATUM"))->AsDate();
    const QDate bis = memAusw.FieldByName(QStringLiteral("BPDATUM"))->AsDate();
    hvs_dbtools::RunWithWaitForm([&] {
        kvLieferBriefe::SetChosenKinds(Tr, chosen);
        // The second argument is a supplier or a dairy, and the flag after it says which. Supplier
        // 57 of dairy 3 gives 57 and true, dairy 3 alone gives 3 and false, and no choice gives 1
        // and false. The chosen kinds must be set first, in the same transaction.
        due_ = kvLieferBriefe::LoadDueLetters(Tr, lm > 0 ? lm : dairy > 0 ? dairy : 1, lm > 0, von, bis);
    });
    memLiefBriefe.Close();
    memLiefBriefe.Open();
    for (size_t i = 0; i < due_.size(); ++i) {
        // The row carries its position in due_ as INDEX, so the display handlers find their letter
        // however the grid groups the rows. Versand is split by bits into letter 1, e-mail 2 and
        // fax 4: a value of 5 fills letter and fax with 1 and leaves e-mail null. The ones add up
        // in the footer.
        const auto &d = due_[i];
        memLiefBriefe.Append();
        auto set = [this](const char *n, const QVariant &v) { memLiefBriefe.FieldByName(QString::fromLatin1(n))->SetValue(v); };
        set("INDEX", int(i));
        set("GRUPPE_TEXT", kvLieferBriefe::TypText(d.Typ) + QStringLiteral(" - ") + d.ArtName);
        set("TYP", d.Typ);
        set("ART", d.Art);
        set("M_NUMMER_S", d.MNummerS);
        set("NUMMER_S", d.NummerS);
        set("DATUM", d.Datum);
        set("L_PROBE_TOUR", d.LProbeTour);
        set("VERSAND_BRIEF", (d.Versand & 1) ? QVariant(1) : QVariant());
        set("VERSAND_EMAIL", (d.Versand & 2) ? QVariant(1) : QVariant());
        set("VERSAND_FAX", (d.Versand & 4) ? QVariant(1) : QVariant());
        memLiefBriefe.Post();
    }
    memLiefBriefe.First();
    // nothing due is a notice, not a fault: the page stays for another choice
    if (allow && due_.empty()) {
        allow = false;
        HVS_Str::ShowInfo(QStringLiteral("Es gibt für diese Auswahl keine neuen Briefe!"));
        grWBriefe->setFocus();
    }
    return allow;
}

// Creates the letters in due_ and ends the dialog, or shows the error page if some failed. An
// exception from the run passes through uncommitted, and the destructor then rolls back what is
// still active.
void TfmBriefe_erstellen::createLetters()
{
    mFehler->clear();
    // Once the run has begun, the selection it is based on must not be changed by going back.
    wpAusgabe->SetEnableBack(false);
    const int order = cbReihenfolge->isChecked() ? 1 : 0;
    // The setting is written only if it differs from the stored one.
    if (order != dmDB->GetLBriefeErstRFolge())
        dmDB->SetLBriefeErstRFolge(order);
    // the wizard's "Abbrechen" stops the run after the letter being made; the rest stay due
    kvui::TkvBarProgress progress(pbBrief, lBrief, wzAuswahl->BtnCancel()->Button());
    const kvLieferBriefe::TRunResult r = kvLieferBriefe::CreateLetters(Tr, due_, order == 1, &progress);
    Tr.commitIfActive();
    // Stored before either outcome, so Created() also gives the number made when the run ended
    // with errors.
    created_ = r.Created;
    if (r.Errors.isEmpty()) {
        kvMessages::ShowInfo(kv::Format(QStringLiteral("%d Lieferantenbriefe wurden erstellt."), {r.Created}));
        SetModalResult(mrOk);
        return;
    }
    kvLetterWindows::ShowErrorPage(wzAuswahl, wpFehler, mFehler, r.Errors);
}

namespace fm_Briefe_erstellen {
int Execute()
{
    // The folders are checked before the window exists; if the check fails nothing is shown and 0
    // is returned.
    if (!kvLetterWindows::DispatchFoldersOk())
        return 0;
    return hvs_tools::ShowModalAndFree<TfmBriefe_erstellen>();
}
} // namespace fm_Briefe_erstellen
