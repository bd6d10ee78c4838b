/*
 * Leads through three wizard pages that move supplier memberships from one dairy to another. The
 * parameters live in a single in-memory record; leaving the first page checks them and fills the
 * list with candidates, each with an obstacle code where 0 means it can move. Leaving the second
 * page needs at least one checked candidate, and showing the third page starts the run at once.
 * The candidate query, the address lookups and the run share the transaction Tr, which is
 * committed only after the whole run has succeeded.
 */
#include "shell/admin/ui/fm_ErfMolkFusion.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/kvException.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "foundation/ui/hvsWizard.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/core/kv_progress.h"
#include "platform/ui/kv_barprogress.h"
#include "platform/ui/kv_boundary.h"
#include "shell/admin/kvMolkFusion.h"
#include "shell/month/ui/kvMonatEingabe.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Each list row carries its membership ID and its obstacle code as item data, so the selection can
// be read back from the list alone.
constexpr int kIdRole = Qt::UserRole;
constexpr int kFmRole = Qt::UserRole + 1;

} // namespace

// The editors are built by hand in the constructor, hence Editor None throughout. InfoEmpf is the
// one optional field; the others are enforced by CheckRequired in LeaveParameter.
const kvui::TkvFieldTable TfmErfMolkFusion::Fields = {
    {.FieldName = "MOLKEREI_OLD", .Caption = "alte Molkerei", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Required = true},
    {.FieldName = "MOLKEREI_NEU", .Caption = "neue Molkerei", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None, .Required = true},
    {.FieldName = "InfoEmpf", .Caption = "Infoempfänger zuordnen", .DataType = ftInteger, .Editor = kvui::TkvEditorKind::None},
    {.FieldName = "MONAT", .Caption = "ab Monat", .DataType = ftDate, .Editor = kvui::TkvEditorKind::None, .Required = true},
};

TfmErfMolkFusion::TfmErfMolkFusion(kv::fb::Database &db, QWidget *owner) : THvsForm(owner), Db(db), Tr(db, this, QStringLiteral("Tr"))
{
    setObjectName(QStringLiteral("fmErfMolkFusion"));
    setWindowTitle(QStringLiteral("Molkereifusion"));
    setProperty("helpKeyword", QStringLiteral("molkereifusion"));
    resize(560, 440);
    kvui::CreateFields(Fields, memErf);
    memErf.Open();
    // The one parameter record stays in insert state until LeaveParameter posts it, so the editors
    // can write to it straight away.
    memErf.Append();
    sbErf.SetDatabase(&Db, &Tr);
    sbErf.SetDataSet(&memErf);
    auto addressItem = [this](const QString &field, TKVAdresse kind) -> ThvsFIBSearchItem & {
        ThvsFIBSearchItem &item = sbErf.AddItem(field, QStringLiteral("TkvsAdresse"));
        if (auto *a = dynamic_cast<TkvsAdresse *>(item.Properties())) {
            a->SetUmfang(kind);
            a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
        }
        return item;
    };
    ThvsFIBSearchItem &alt = addressItem(QStringLiteral("MOLKEREI_OLD"), TKVAdresse::adMolkerei);
    ThvsFIBSearchItem &neu = addressItem(QStringLiteral("MOLKEREI_NEU"), TKVAdresse::adMolkerei);
    ThvsFIBSearchItem &ie = addressItem(QStringLiteral("InfoEmpf"), TKVAdresse::adInfoEmpf);

    Wizard = new ThvsWizard(this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Wizard);

    wpParameter = new ThvsWizardPage(Wizard);
    auto memo = [](QWidget *parent) {
        auto *m = new QPlainTextEdit(parent);
        m->setReadOnly(true);
        m->setMaximumHeight(62);
        return m;
    };
    edMolkereiAlt = hvsFIBSearchBox_ui::CreateEdit(alt, &dsErf, wpParameter);
    edMolkereiNeu = hvsFIBSearchBox_ui::CreateEdit(neu, &dsErf, wpParameter);
    edInfoEmpf = hvsFIBSearchBox_ui::CreateEdit(ie, &dsErf, wpParameter);
    mMolkereiAlt = memo(wpParameter);
    mMolkereiNeu = memo(wpParameter);
    mInfoEmpf = memo(wpParameter);
    edMonat = new TkvMonatEingabe(wpParameter);
    // it writes MONAT by hand rather than being bound, yet it shows that field
    kvui::ShowsField(edMonat, QStringLiteral("MONAT"));
    auto *p1 = new QFormLayout(wpParameter);
    p1->addRow(QStringLiteral("alte Molkerei"), edMolkereiAlt);
    p1->addRow(QString(), mMolkereiAlt);
    p1->addRow(QStringLiteral("neue Molkerei"), edMolkereiNeu);
    p1->addRow(QString(), mMolkereiNeu);
    p1->addRow(QStringLiteral("Infoempfänger zuordnen"), edInfoEmpf);
    p1->addRow(QString(), mInfoEmpf);
    p1->addRow(QStringLiteral("ab Monat"), edMonat);
    // The memos are not bound to data. They follow their field through OnChange, whichever way the
    // value was set.
    memErf.FieldByName(QStringLiteral("MOLKEREI_OLD"))->OnChange = [this](TField &) {
        addressShown(QStringLiteral("MOLKEREI_OLD"), 0, mMolkereiAlt);
    };
    memErf.FieldByName(QStringLiteral("MOLKEREI_NEU"))->OnChange = [this](TField &) {
        addressShown(QStringLiteral("MOLKEREI_NEU"), 0, mMolkereiNeu);
    };
    memErf.FieldByName(QStringLiteral("InfoEmpf"))->OnChange = [this](TField &) {
        addressShown(QStringLiteral("InfoEmpf"), 2, mInfoEmpf);
    };
    // After a return from page 2 the record has already been posted, so it must be put back into
    // edit state before MONAT is written. An invalid month clears the field, which lets the
    // required check catch it instead of an old month being used.
    connect(edMonat, &TkvMonatEingabe::monatChanged, this, [this](const QDate &m) {
        if (!IsEditState(memErf.State()))
            memErf.Edit();
        if (m.isValid())
            memErf.FieldByName(QStringLiteral("MONAT"))->SetAsDate(m);
        else
            memErf.FieldByName(QStringLiteral("MONAT"))->Clear();
    });

    wpLieferanten = new ThvsWizardPage(Wizard);
    lCaption = new QLabel(wpLieferanten);
    lCaption->setObjectName(QStringLiteral("lCaption"));
    lvLieferanten = new QTreeWidget(wpLieferanten);
    lvLieferanten->setObjectName(QStringLiteral("lvLieferanten"));
    lvLieferanten->setHeaderLabels({QString(), QStringLiteral("Lieferant"), QStringLiteral("Fehler")});
    lvLieferanten->setRootIsDecorated(false);
    lvLieferanten->setColumnWidth(0, 40);
    lvLieferanten->setColumnWidth(1, 140);
    cbAlle = new QCheckBox(QStringLiteral("alle Lieferanten"), wpLieferanten);
    auto *p2 = new QVBoxLayout(wpLieferanten);
    p2->addWidget(lCaption);
    p2->addWidget(lvLieferanten, 1);
    p2->addWidget(cbAlle);
    connect(cbAlle, &QCheckBox::clicked, this, [this](bool on) { setAll(on); });
    // a membership with obstacles cannot be checked
    connect(lvLieferanten, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // filling_ is set while code changes the rows, so only changes from outside those passes
        // are looked at. Rows with code 0 may be checked freely.
        if (filling_ || column != 0 || item->data(0, kFmRole).toInt() == 0)
            return;
        if (item->checkState(0) != Qt::Unchecked) {
            // Taking the check back emits itemChanged again; the flag keeps this handler from
            // reacting to its own change.
            const QScopedValueRollback<bool> guard(filling_, true);
            item->setCheckState(0, Qt::Unchecked);
        }
    });

    wpStart = new ThvsWizardPage(Wizard);
    lFortschritt = new QLabel(wpStart);
    pbFortschritt = new QProgressBar(wpStart);
    auto *p3 = new QVBoxLayout(wpStart);
    p3->addWidget(lFortschritt);
    p3->addWidget(pbFortschritt);
    p3->addStretch(1);
    // There is no way back once the run page is reached. The page also stays hidden until
    // LeaveParameter finds at least one membership that can move.
    wpStart->SetEnableBack(false);
    wpStart->SetRuntimeVisible(false);

    // Both OnChanging handlers ignore the bool they are given and refuse by throwing an input
    // error.
    wpParameter->OnChanging = [this](QObject *, bool &) { LeaveParameter(); };
    wpLieferanten->OnShow = [this](QObject *) { Wizard->BtnNext()->SetCaption(QStringLiteral("&Start")); Wizard->UpdateButtons(); };
    wpLieferanten->OnChanging = [this](QObject *, bool &) { LeaveLieferanten(); };
    // Going back undoes what page 2 set up: the run page is hidden and the next button loses its
    // "Start" caption. LeaveParameter decides afresh whether the run page is offered.
    wpLieferanten->OnChangeBack = [this](QObject *) {
        wpStart->SetRuntimeVisible(false);
        Wizard->BtnNext()->SetCaption(ThvsWizardBtn::DefaultCaption(1));
    };
    // Showing the page is what triggers the run; there is no further button to press.
    wpStart->OnShow = [this](QObject *) { kvui::Guarded([this] { Start(); }); };
}

// The address lookups and the candidate query read in Tr without ending it, so it may still be
// active when the window goes.
TfmErfMolkFusion::~TfmErfMolkFusion()
{
    Tr.rollbackIfActive();
}

// Null becomes 0, which is how an empty InfoEmpf reaches the run.
int TfmErfMolkFusion::value(const char *field) const
{
    const TField *f = memErf.FieldByName(QString::fromLatin1(field));
    return f->IsNull() ? 0 : f->AsInteger();
}

// kind goes straight to LoadAdressBlock: the dairies use 0, the info recipient 2. With a null
// field or an ID of 0 or less the line list stays empty, which clears the memo of the previous
// address.
void TfmErfMolkFusion::addressShown(const QString &field, int kind, QPlainTextEdit *memo)
{
    const TField *f = memErf.FieldByName(field);
    QStringList lines;
    if (!f->IsNull() && f->AsInteger() > 0)
        kvTools::LoadAdressBlock(Tr, f->AsInteger(), kind, lines);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// The order matters: commitText first brings a typed month into MONAT by way of monatChanged, then
// the record is posted, and only then are the required fields checked. All refusals come before
// the list is touched, so a failed check leaves the old rows standing.
void TfmErfMolkFusion::LeaveParameter()
{
    edMonat->Edit->commitText();
    if (IsEditState(memErf.State()))
        memErf.Post();
    kvui::CheckRequired(Fields, memErf);
    const int alt = value("MOLKEREI_OLD");
    const int neu = value("MOLKEREI_NEU");
    if (alt == neu)
        throw EkvExceptionEingabe(this, QStringLiteral("Molkerei alt muss <> Molkerei neu sein."));
    // An earlier pass may have shown the run page. It is hidden again here and comes back only if
    // the loop below meets a candidate without an obstacle.
    wpStart->SetRuntimeVisible(false);
    const std::vector<kvMolkFusion::TKandidat> list =
        kvMolkFusion::Kandidaten(Tr, alt, neu, memErf.FieldByName(QStringLiteral("MONAT"))->AsDate());
    if (list.empty())
        throw EkvExceptionEingabe(this, QStringLiteral("Es sind keine Lieferanten für Molkereifusion vorhanden."));
    // setChecked does not emit clicked, so setAll is not run on the old rows. The new rows below
    // take their initial state from this box.
    cbAlle->setChecked(true);
    int neuNr = 0, altNr = 0;
    {
        // One statement serves both dairies: only the parameter changes between the two scalar
        // calls. The new number goes into the caption, the old one into the rows.
        kv::fb::Statement q(Db, Tr, QStringLiteral("select NUMMER from KV_MOLKEREI where ID=:ID"));
        q.param(QStringLiteral("ID")).setInteger(neu);
        neuNr = q.scalar().toInt();
        q.param(QStringLiteral("ID")).setInteger(alt);
        altNr = q.scalar().toInt();
    }
    const QString caption = QStringLiteral("Wechsel zur Molkerei -> %1").arg(kvTools::NummerText(neuNr, 0));
    lCaption->setText(caption);
    lFortschritt->setText(caption);
    // Setting data, text and check state emits itemChanged for each new row; the flag keeps the
    // handler out until the list is complete.
    const QScopedValueRollback<bool> guard(filling_, true);
    lvLieferanten->clear();
    for (const kvMolkFusion::TKandidat &k : list) {
        auto *item = new QTreeWidgetItem(lvLieferanten);
        item->setData(0, kIdRole, k.LiefMolk);
        item->setData(0, kFmRole, k.FM);
        item->setText(0, k.FM ? QString::number(k.FM) : QString());
        // A row with code 0 gets an empty first column and starts checked. One with code 3 shows
        // "3", is greyed out without a usable check box, starts unchecked and has the matching
        // text in the third column.
        item->setFlags(k.FM ? (item->flags() & ~Qt::ItemIsUserCheckable & ~Qt::ItemIsEnabled) : (item->flags() | Qt::ItemIsUserCheckable));
        item->setCheckState(0, cbAlle->isChecked() && k.FM == 0 ? Qt::Checked : Qt::Unchecked);
        item->setText(1, QStringLiteral("%1/%2").arg(kvTools::NummerText(altNr, 0), kvTools::NummerText(k.Nummer, 1)));
        item->setText(2, kvMolkFusion::FehlerText(k.FM));
        if (k.FM == 0)
            wpStart->SetRuntimeVisible(true);
    }
}

// Rows with an obstacle stay unchecked even when everything is switched on. The flag spares the
// itemChanged handler a call for each row that has nothing to correct.
void TfmErfMolkFusion::setAll(bool on)
{
    const QScopedValueRollback<bool> guard(filling_, true);
    for (int i = 0; i < lvLieferanten->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvLieferanten->topLevelItem(i);
        item->setCheckState(0, on && item->data(0, kFmRole).toInt() == 0 ? Qt::Checked : Qt::Unchecked);
    }
}

// The code is tested again besides the check state, so a membership with an obstacle cannot get
// into the run through its check box. With three checked-by-default rows of codes 0, 3 and 0, the
// first and third IDs are returned.
std::vector<int> TfmErfMolkFusion::Gewaehlt() const
{
    std::vector<int> out;
    for (int i = 0; i < lvLieferanten->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvLieferanten->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked && item->data(0, kFmRole).toInt() == 0)
            out.push_back(item->data(0, kIdRole).toInt());
    }
    return out;
}

void TfmErfMolkFusion::LeaveLieferanten()
{
    if (Gewaehlt().empty())
        throw EkvExceptionEingabe(this, QStringLiteral("Es wurde kein Lieferant ausgewählt."));
}

// Takes the selection from the list and the other values from the record LeaveParameter posted.
// The commit stands after Ausfuehren, so an exception anywhere in the run leaves nothing stored.
void TfmErfMolkFusion::Start()
{
    Wizard->SetFinished(true);
    kvui::TkvBarProgress progress(pbFortschritt);
    int moved = 0;
    try {
        moved = kvMolkFusion::Ausfuehren(Tr, Gewaehlt(), value("MOLKEREI_NEU"), memErf.FieldByName(QStringLiteral("MONAT"))->AsDate(),
                                         value("InfoEmpf"), dmDB ? dmDB->Job : 0, progress);
        Tr.commit();
    } catch (const kv::EAbort &) {
        // An abort is passed on unchanged after the rollback, whereas other exceptions are turned
        // into an input error with a message. This handler therefore has to stand before the
        // general one.
        Tr.rollbackIfActive();
        throw;
    } catch (const std::exception &e) {
        // nothing of the run stays
        Tr.rollbackIfActive();
        throw EkvExceptionEingabe(this, QStringLiteral("Fehler bei der Molkereifusion\n%1").arg(QString::fromUtf8(e.what())));
    }
    // Reached only after the commit, so the number reported is already stored. mrOk set next is
    // what makes Execute return true.
    HVS_Str::ShowInfo(QStringLiteral("%1 Lieferanten haben die Molkerei gewechselt.").arg(moved));
    SetModalResult(mrOk);
}

bool fm_ErfMolkFusion::Execute(kv::fb::Database *db)
{
    return hvs_tools::ShowModalAndFree<TfmErfMolkFusion>([](TfmErfMolkFusion &) {}, db ? *db : dmDB->db, nullptr) == mrOk;
}
