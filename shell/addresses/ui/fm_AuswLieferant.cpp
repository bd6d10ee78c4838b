/*
 * Runs a modal dialog with two pages that picks one supplier membership: the first page edits a
 * single in-memory record of search values, the second lists the rows found. ShowResults posts
 * that record, Suche copies it into a plain struct, and applySearch turns the struct into SQL and
 * bound parameters on the list base's query before the refresh. ShowParameters leads back and
 * reopens the same record for editing. The page index is the state the rest goes by: OK is
 * accepted only on the result page.
 */
#include "shell/addresses/ui/fm_AuswLieferant.h"

#include "database/dm/dm_DB.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "foundation/Hvs_ini.h"
#include "foundation/kvException.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "platform/fb/kv_fb_statement.h"

#include <QLabel>
#include <QScopeGuard>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using kvui::TkvEditorKind;

namespace {
// Where the ini file keeps the sort; the constructor reads it and ShowResults writes it back.
const QString kSection = QStringLiteral("Auswahl Lieferant");
const QString kKey = QStringLiteral("Sortierung");
} // namespace

// Feeds both pages. An entry with a DataType and an editor other than None becomes a search row,
// and InGrid = false keeps it out of the result columns. So NUMMER is on both pages, PLZ only in
// the grid and TEL only among the search rows.
const kvui::TkvFieldTable TfmAuswLieferant::Fields = {
    // search fields
    {.FieldName = "MOLKEREI", .Caption = "Molkerei", .DataType = ftInteger, .Editor = TkvEditorKind::None, .InGrid = false},
    {.FieldName = "MNR", .Caption = "Molk.", .Editor = TkvEditorKind::None, .Width = 50, .DisplayFormat = "0000", .Band = 0},
    {.FieldName = "NUMMER", .Caption = "Nummer", .DataType = ftString, .Size = 6, .Width = 70, .DisplayFormat = "000000", .Band = 1},
    {.FieldName = "KURZ", .Caption = "Kurzname", .DataType = ftString, .Size = 30, .Width = 120, .Band = 4},
    {.FieldName = "NAME", .Caption = "Name", .DataType = ftString, .Size = 50, .InGrid = false},
    {.FieldName = "NAME1", .Caption = "Name", .Editor = TkvEditorKind::None, .Width = 180, .Band = 5},
    {.FieldName = "STRASSE", .Caption = "Straße", .DataType = ftString, .Size = 50, .Width = 160, .Band = 8},
    {.FieldName = "ORT", .Caption = "Ort", .DataType = ftString, .Size = 50, .Width = 140, .Band = 7},
    {.FieldName = "PLZ", .Caption = "Plz", .Editor = TkvEditorKind::None, .Width = 60, .Band = 6},
    {.FieldName = "LAND", .Caption = "Land", .DataType = ftInteger, .Editor = TkvEditorKind::Combo, .InGrid = false},
    {.FieldName = "EUNR", .Caption = "EU-Nr.", .DataType = ftString, .Size = 15, .Width = 110, .Band = 2},
    {.FieldName = "MLPNR", .Caption = "MLP-Nr.", .DataType = ftString, .Size = 8, .Width = 80, .Band = 3},
    {.FieldName = "TEL", .Caption = "Telefon", .DataType = ftString, .Size = 20, .InGrid = false},
    {.FieldName = "SORT", .Caption = "Sortierung", .DataType = ftString, .Size = 20, .Editor = TkvEditorKind::Combo,
     .InGrid = false},
    {.FieldName = "AKTIV", .Caption = "aktive Lieferanten", .DataType = ftInteger, .Editor = TkvEditorKind::CheckBox,
     .InGrid = false, .CheckedValue = 1, .UncheckedValue = 0},
};

int fm_AuswLieferant::Execute(kv::fb::Database &db, int molkerei)
{
    std::optional<qint64> chosen;
    hvs_tools::ShowModalAndFree<TfmAuswLieferant>([&](TfmAuswLieferant &f) { f.Init(molkerei); },
                                                  hvs_tools::AfterShow([&](TfmAuswLieferant &f, int result) {
                                                      // The ID is fetched in this callback because the
                                                      // form is reachable only inside the two lambdas.
                                                      // Without OK the optional stays empty, which becomes
                                                      // 0 below.
                                                      if (result == mrOk)
                                                          chosen = f.CurrentId();
                                                  }),
                                                  db);
    return chosen ? int(*chosen) : 0;
}

int fm_AuswLieferant::Execute(int molkerei) { return Execute(dmDB->db, molkerei); }

TfmAuswLieferant::TfmAuswLieferant(kv::fb::Database &db, QWidget *owner)
    : TkvSelectListOf(db, std::make_unique<ThvsFIBQuery>(), Fields, QStringLiteral("ID"), owner)
{
    setWindowTitle(QStringLiteral("Auswahl Lieferant"));
    setProperty("helpKeyword", QStringLiteral("auswahl_lieferant"));
    // The position in this list is the Band number used in Fields: ORT has Band 7 and so sits
    // under the eighth entry, "Ort". A band inserted here shifts the numbers there.
    Grid()->SetBands({{QStringLiteral("Molk."), true}, {QStringLiteral("Nummer"), true}, {QStringLiteral("EU-Nr.")},
                    {QStringLiteral("MLP-Nr.")}, {QStringLiteral("Kurzname")}, {QStringLiteral("Name")},
                    {QStringLiteral("Plz")}, {QStringLiteral("Ort")}, {QStringLiteral("Straße")}});

    kvui::CreateFields(Fields, memSuche);
    srcSuche.SetDataSet(&memSuche);
    sbSuche.SetDatabase(&db, &Tr());
    sbSuche.SetDataSet(&memSuche);
    // MOLKEREI has no editor kind in Fields, so its edit comes from the search box instead of the
    // generated rows.
    ThvsFIBSearchItem &item = sbSuche.AddItem(QStringLiteral("MOLKEREI"), QStringLiteral("TkvsAdresse"));
    if (auto *a = dynamic_cast<TkvsAdresse *>(item.Properties())) {
        a->SetUmfang(TKVAdresse::adMolkerei);
        a->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
    }

    tsParameter = new QWidget(this);
    kvui::TkvFieldTable searchFields;
    // MOLKEREI, MNR, NAME1 and PLZ drop out here because their editor is None.
    for (const kvui::TkvFieldDef &s : Fields)
        if (s.DataType != ftUnknown && s.Editor != TkvEditorKind::None)
            searchFields.push_back(s);
    SearchRows = kvui::BuildEditorRows(searchFields, &srcSuche, tsParameter);
    // The dairy edit has to stay in row 0, as Init finds it by that position.
    SearchRows.Layout->insertRow(0, QStringLiteral("Molkerei"), hvsFIBSearchBox_ui::CreateEdit(item, &srcSuche, tsParameter));
    if (QWidget *ort = SearchRows.Editor(QStringLiteral("ORT")))
        if (auto *l = qobject_cast<QLabel *>(SearchRows.Layout->labelForField(ort)))
            l->setText(QStringLiteral("Ort:"));
    tsParameter->setLayout(SearchRows.Layout);

    // Kept as a member because the LAND handler below still looks up typed text in it after the
    // constructor has ended. The commit keeps a transaction used for this read from staying open
    // while the dialog waits.
    countries_ = kvAdressen::RegionItems(Tr(), 1);
    Tr().commitIfActive();
    if (auto *land = SearchRows.As<kvui::TkvDBComboBox>(QStringLiteral("LAND"))) {
        QList<std::pair<QString, QVariant>> items;
        for (int i = 0; i < countries_.Count(); ++i)
            items.append({countries_.Strings.at(i), countries_.Objects.at(i)});
        land->SetItems(items);
    }
    if (auto *sort = SearchRows.As<kvui::TkvDBComboBox>(QStringLiteral("SORT"))) {
        QList<std::pair<QString, QVariant>> items;
        // Label and value are the same text, so SORT holds the shown label, and that label is what
        // reaches SelectSql and the ini file.
        for (const QString &l : kvAdressen::AuswLieferant::SortLabels())
            items.append({l, l});
        sort->SetItems(items);
    }
    // The table gets one record only, which stays in insert state until ShowResults posts it. The
    // defaults need that record, so they follow Append. The sort read from the ini file passes
    // through ValidSort, since its text could be anything.
    memSuche.Open();
    memSuche.Append();
    memSuche.FieldByName(QStringLiteral("AKTIV"))->SetAsInteger(1);
    memSuche.FieldByName(QStringLiteral("SORT"))->SetAsString(
        kvAdressen::AuswLieferant::ValidSort(Hvs_ini::IniFile().ReadString(kSection, kKey, QStringLiteral("Nummer"))));
    // Turns text entered for the country into its key, so that Suche can read LAND as an integer.
    memSuche.FieldByName(QStringLiteral("LAND"))->OnSetText = [this](TField &f, const QString &text) {
        f.SetValue(kvAdressen::RegionTextToKey(countries_, QStringLiteral("Land"), text));
    };

    // a refresh before "&Weiter >" runs the preset search
    applySearch(OwnQuery());

    // the list base's grid becomes the second page
    pages = new QStackedWidget(this);
    SetGridArea(pages);
    // The order fixes the indices: parameters are page 0, the grid is page 1. OnResultPage relies
    // on this.
    pages->addWidget(tsParameter);
    pages->addWidget(Grid());

    btnZurueck = new QPushButton(QStringLiteral("< &Zurück"), this);
    btnWeiter = new QPushButton(QStringLiteral("&Weiter >"), this);
    btnOK()->setText(QStringLiteral("&OK"));
    AddButton(btnZurueck);
    AddButton(btnWeiter);
    connect(btnWeiter, &QPushButton::clicked, this, kvui::Slot([this] { ShowResults(); }));
    connect(btnZurueck, &QPushButton::clicked, this, kvui::Slot([this] { ShowParameters(); }));
    // The page is tested when the message arrives, not when it is posted, so a late message cannot
    // pull the focus out of the result grid.
    Messages.On(WM_AUSW_FOKUS, [this](kvui::TMessage &) {
        if (!OnResultPage())
            if (QWidget *e = SearchRows.Editor(QStringLiteral("NUMMER")))
                e->setFocus();
    });
    // Sets the opening state of the buttons, so the pages and both buttons must exist by now.
    ShowParameters();
    resize(640, 460);
}

TfmAuswLieferant::~TfmAuswLieferant()
{
    // Cuts the editors off from the record before the members go; the child widgets are deleted
    // later, in the QWidget destructor.
    srcSuche.SetDataSet(nullptr);
}

void TfmAuswLieferant::Init(int molkerei)
{
    // With 0 or less the dairy stays open to choice.
    if (molkerei <= 0)
        return;
    memSuche.FieldByName(QStringLiteral("MOLKEREI"))->SetAsInteger(molkerei);
    // Locks only the edit; the field itself can still be set from code.
    if (auto *e = qobject_cast<QLineEdit *>(SearchRows.Layout->itemAt(0, QFormLayout::FieldRole)->widget()))
        e->setReadOnly(true);
    postFocus();
}

void TfmAuswLieferant::applySearch(ThvsFIBQuery &q) const
{
    const kvAdressen::AuswLieferant::TSuche s = Suche();
    // The sort shapes the statement text, the other values are bound. The text goes in first,
    // because the parameters are then looked up by name on this query.
    q.SetSQL(kvAdressen::AuswLieferant::SelectSql(s.Sort));
    const hvs_FIBTools::TParamValues params = kvAdressen::AuswLieferant::Params(s);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.Params().ParamByName(it.key()).Value = it.value();
}

kvAdressen::AuswLieferant::TSuche TfmAuswLieferant::Suche() const
{
    // Reads the record, not the editors, so text still pending in an editor is missing until
    // UpdateRecord has run.
    kvAdressen::AuswLieferant::TSuche s;
    auto text = [this](const char *n) { return memSuche.FieldByName(QString::fromLatin1(n))->AsString(); };
    s.Molkerei = memSuche.FieldByName(QStringLiteral("MOLKEREI"))->AsInteger();
    s.Nummer = text("NUMMER");
    s.EuNr = text("EUNR");
    s.MlpNr = text("MLPNR");
    s.Kurz = text("KURZ");
    s.Name = text("NAME");
    s.Strasse = text("STRASSE");
    s.Ort = text("ORT");
    s.Tel = text("TEL");
    s.Land = memSuche.FieldByName(QStringLiteral("LAND"))->AsInteger();
    s.Aktiv = memSuche.FieldByName(QStringLiteral("AKTIV"))->AsInteger() != 0;
    s.Sort = text("SORT");
    return s;
}

void TfmAuswLieferant::ShowResults()
{
    // Brings pending editor text into the record before it is posted; without it the last value
    // typed could be left out of the search.
    memSuche.UpdateRecord();
    if (IsEditState(memSuche.State()))
        memSuche.Post();
    // a refused search stays on the parameters, ready for input
    auto stay = qScopeGuard([this] { memSuche.Edit(); });
    const kvAdressen::AuswLieferant::TSuche s = Suche();
    if (!kvAdressen::AuswLieferant::HasParameter(s))
        RaiseInputError(QStringLiteral("Es muss mindestens ein Auswahlparameter eingegeben werden!"));
    applySearch(OwnQuery());
    Refresh();
    // The raise leaves the method before the page changes, and the guard above puts the record
    // back into edit state.
    if (Query().IsEmpty())
        RaiseInputError(QStringLiteral("Für diese Auswahl ist kein Lieferant vorhanden!"));
    // From here the record stays posted; ShowParameters reopens it on the way back.
    stay.dismiss();
    // Stored only after a search that found rows.
    Hvs_ini::IniFile().WriteString(kSection, kKey, kvAdressen::AuswLieferant::ValidSort(s.Sort));
    pages->setCurrentIndex(1);
    btnOK()->setEnabled(true);
    btnWeiter->setEnabled(false);
    btnZurueck->setEnabled(true);
    Grid()->setFocus();
}

void TfmAuswLieferant::ShowParameters()
{
    pages->setCurrentIndex(0);
    btnOK()->setEnabled(false);
    btnWeiter->setEnabled(true);
    btnZurueck->setEnabled(false);
    // On the constructor's call the record is still in insert state and Edit is skipped; after a
    // successful search it is posted and needs Edit.
    if (memSuche.Active() && !IsEditState(memSuche.State()))
        memSuche.Edit();
    postFocus();
}

bool TfmAuswLieferant::OnResultPage() const { return pages->currentIndex() == 1; }

void TfmAuswLieferant::postFocus()
{
    // queued, so that the pending messages of the page change run first
    kvui::PostMessage(this, WM_AUSW_FOKUS, 1, 0);
}

bool TfmAuswLieferant::event(QEvent *e)
{
    // Returning to the window puts the focus on "Nummer" again, but the handler ignores this on
    // the result page.
    if (e->type() == QEvent::WindowActivate)
        postFocus();
    return TkvSelectListOf::event(e);
}

void TfmAuswLieferant::DoClose()
{
    // Backs up the disabled OK button: on the parameter page the list may hold no row the user has
    // seen. The test precedes the base call so that a refusal stops the closing first; leaving
    // without OK passes.
    if (ModalResult() == mrOk && !OnResultPage())
        RaiseInputError(QStringLiteral("Es ist kein Lieferant ausgewählt!"));
    TkvSelectListOf::DoClose();
}
