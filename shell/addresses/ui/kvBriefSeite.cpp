/*
 * Equips datasets of letters and limit values for display and typing, and builds the page that
 * shows the letters. The Setup functions hang text handlers on the fields, the Add functions fill
 * a search box and give its editors to a grid, and StoreLetter writes a row through a stored
 * procedure. Build lays out the grid, buttons and dispatch boxes and appends closures to reloads;
 * the boxes show the settings record only once the caller runs these. Handlers keep references to
 * the datasets, which must therefore outlive the widgets.
 */
#include "shell/addresses/ui/kvBriefSeite.h"

#include "database/data/hvs_FIBTools.h"
#include "database/dm/dm_DB.h"
#include "database/dm/ui/kvSKlasseColumns.h"
#include "database/product/kvStdSearch.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/kvException.h"
#include "database/product/kvConstPWert.h"
#include "platform/core/kv_format.h"
#include "platform/data/kv_dataset.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_messages.h"
#include "shell/addresses/kvAdressen.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <memory>

namespace kvBriefSeite {

namespace {

// A value in the format of the row's sample kind; plain without a kind.
QString valueText(TField &f, const QString &kindField, bool display)
{
    if (f.IsNull())
        return {};
    // The kind is read from the same row at every call, so the format follows a changed kind. A
    // missing or null kind counts as 0 and falls through to the plain format.
    TField *kind = f.DataSet() ? f.DataSet()->FindField(kindField) : nullptr;
    const int k = kind && !kind->IsNull() ? kind->AsInteger() : 0;
    if (k >= 1 && k <= kvConstPWert::KindCount)
        return kv::FormatFloat(kvConstPWert::PWertFormat(k, !display), f.AsFloat());
    // At most three decimals, without trailing zeros.
    return kv::FormatFloat(QStringLiteral("#0.###"), f.AsFloat());
}

void kindText(TDataSet &ds, const QString &field)
{
    // A dataset without the field is left as it is.
    if (TField *f = ds.FindField(field))
        f->OnGetText = [](TField &fld, QString &text, bool display) {
            // Editing shows the stored number, display its text. Null goes on as an empty
            // QVariant, so it stays distinct from kind 0.
            text = !display ? fld.AsString() : kvAdressen::PWertText(fld.IsNull() ? QVariant() : QVariant(fld.AsInteger()), false);
        };
}

// Shown in the format of the row's kind and typed by its rule (a freezing point typed as 520 is
// -0.520); without a kind a plain number.
void valueFormat(TDataSet &ds, const QString &field, const QString &kindField)
{
    TField *f = ds.FindField(field);
    if (!f)
        return;
    f->OnGetText = [kindField](TField &fld, QString &text, bool display) { text = valueText(fld, kindField, display); };
    f->OnSetText = [kindField](TField &fld, const QString &text) {
        TField *kind = fld.DataSet() ? fld.DataSet()->FindField(kindField) : nullptr;
        const int k = kind && !kind->IsNull() ? kind->AsInteger() : 0;
        if (k >= 1 && k <= kvConstPWert::KindCount) {
            dm_DB::SetPWertText(&fld, text, k);
            return;
        }
        QString t = text.trimmed();
        if (t.isEmpty()) {
            fld.Clear();
            return;
        }
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok)
            throw EkvExceptionEingabe(nullptr, QStringLiteral("'%1' ist keine gültige Zahl").arg(text.trimmed()));
        fld.SetAsFloat(v);
    };
}

} // namespace

void SetupLetterFields(TDataSet &ds, bool warnLetters, kvLetterColumns::TGrid editor, TkvSearchBox *choices)
{
    // the choices give the keys' and the layout's texts and read typed text; the texts below are
    // what the other cells show
    if (choices)
        choices->SetDataSet(&ds);
    if (warnLetters)
        kindText(ds, QStringLiteral("ART"));
    kvLetterColumns::SetupFields(ds, warnLetters, editor);
}

void StoreLetter(kv::fb::Transaction &tr, const TDataSet &ds, bool warnLetters, kvLetterColumns::TGrid editor,
                 const QString &procedure, const QString &head, QVariantMap params)
{
    // With head ":ID" and the fields A and B the statement reads "execute procedure P(:ID, :A, :B,
    // :J)". Arguments count by position, so the order of StoredFields must match the procedure's
    // parameters, and head must not be empty, or the list would start with a comma. Values are
    // bound, names are pasted in. A field named like an entry of params replaces it, though only
    // in this copy. The caller ends the transaction.
    QString sql = QStringLiteral("execute procedure %1(%2").arg(procedure, head);
    for (const QString &f : kvLetterColumns::StoredFields(warnLetters, editor)) {
        sql += QStringLiteral(", :") + f;
        params[f] = ds.FieldByName(f)->Value();
    }
    hvs_FIBTools::ExecuteSQL(tr, sql + QStringLiteral(", :J)"), params);
}

void SetupSKlasseFields(TDataSet &ds, TkvSearchBox *choices)
{
    if (choices)
        choices->SetDataSet(&ds);
    // Set after the search box has taken the dataset, so this display handler is the one left on
    // ART; kindText does not touch how typed text is read.
    kindText(ds, QStringLiteral("ART"));
    for (const char *f : {"AMW_VWERT", "MMW_VWERT", "AEW_VWERT", "VEW_VWERT"})
        valueFormat(ds, QString::fromLatin1(f), QStringLiteral("ART"));
}

void AddSKlasseChoices(TkvSearchBox &box, const kvui::TkvFieldTable &fields, kv::fb::Database &db, kv::fb::Transaction &tr,
                       kvui::TkvGrid *grid)
{
    box.SetDatabase(&db, &tr);
    // The cast is unchecked: the class name in the string and the type in the cast must be changed
    // together.
    auto *kind = static_cast<TkvsProbenart *>(box.AddItem(QStringLiteral("ART"), QStringLiteral("TkvsProbenart")).Properties());
    kind->KurzText = false;
    kind->SetAnzeige(TKVProbenart::paSKlasse);
    // comparisons by their signs, links by their words
    for (const kvui::TkvFieldDef &d : fields)
        if (d.Key)
            hvsFIBSearchBox_ui::AddKeyFields(box, {d}, kvSKlasseColumns::KeyShownAsText(kvSKlasseColumns::TGrid::Molkerei, d.FieldName)
                                                           ? TKVSchlAnzeige::saText
                                                           : TKVSchlAnzeige::saKurzname);
    // Comes last, when the box holds all its items. The key fields above go in one by one because
    // the display mode is chosen per field.
    hvsFIBSearchBox_ui::AssignEditors(box, grid);
}

void AddLetterChoices(TkvSearchBox &box, bool warnLetters, TEditor editor, kv::fb::Database &db, kv::fb::Transaction &tr,
                      kvui::TkvGrid *grid)
{
    box.SetDatabase(&db, &tr);
    // Both calls need the same warnLetters and editor, so that the choices fit the grid's columns.
    kvLetterColumns::AddChoices(box, warnLetters, editor);
    kvLetterColumns::AssignEditors(box, grid, warnLetters, editor);
}

void SetupTakeoverFields(TDataSet &ds)
{
    kindText(ds, QStringLiteral("ART"));
    if (TField *f = ds.FindField(QStringLiteral("SCANCODE")))
        f->OnGetText = [](TField &fld, QString &text, bool) {
            // The display flag is ignored: the cell gives the same text while being edited.
            text = kvAdressen::ScanCodeText(fld.IsNull() ? QVariant() : QVariant(fld.AsInteger()));
        };
}

void BindBit(QCheckBox *box, TDataSet &ds, const QString &field, int bit, std::vector<std::function<void()>> &reloads)
{
    // Shared by the two closures below. setChecked emits toggled, and without this flag merely
    // loading a record would put the dataset into edit state and write to it.
    auto loading = std::make_shared<bool>(false);
    QObject::connect(box, &QCheckBox::toggled, box, kvui::Slot([&ds, field, bit, loading](bool on) {
                         if (*loading || !ds.Active() || ds.IsEmpty())
                             return;
                         if (!IsEditState(ds.State()))
                             ds.Edit();
                         TField *f = ds.FieldByName(field);
                         const int v = f->IsNull() ? 0 : f->AsInteger();
                         // Changes one bit and keeps the others: from 5, setting bit 2 gives 7,
                         // and clearing bit 4 gives 1. Null starts as 0.
                         f->SetAsInteger(on ? (v | bit) : (v & ~bit));
                     }));
    // Must not be run after the check box is destroyed, as it holds the bare pointer. Without a
    // record the box is cleared and disabled, and the field is not read.
    reloads.push_back([box, &ds, field, bit, loading] {
        const QScopedValueRollback<bool> guard(*loading, true);
        const bool has = ds.Active() && !ds.IsEmpty();
        box->setEnabled(has);
        box->setChecked(has && (ds.FieldByName(field)->AsInteger() & bit) != 0);
    });
}

// The page must already carry a QVBoxLayout, since it is used without a check. Only "Bearbeiten"
// is connected here; the other buttons are returned in TPage for the caller to connect, and the
// two push buttons are created for the dairy editor alone.
TPage Build(QWidget *page, TDataSource *source, bool warnLetters, TEditor editor, TDataSet &settings,
            const QString &dispatchField, std::vector<std::function<void()>> &reloads)
{
    const bool dairy = editor == TEditor::Molkerei;
    const QString standard = dairy ? QStringLiteral("Laborstandard") : QStringLiteral("Molkereistandard");
    const QString push = QStringLiteral("Einstellung für alle Lieferanten aus der Molkerei übernehmen");
    TPage p;
    p.Grid = new kvui::TkvGrid(page);
    p.Grid->SetDataSource(source);
    p.Grid->SetColumns(kvLetterColumns::Columns(warnLetters, editor));
    page->layout()->addWidget(p.Grid);
    auto *bar = new QHBoxLayout;
    p.Bearbeiten = new QPushButton(QStringLiteral("Bearbeiten"), page);
    p.Bearbeiten->setToolTip(QStringLiteral("Brief bearbeiten"));
    p.Standard = new QPushButton(standard, page);
    p.Standard->setToolTip(standard + QStringLiteral(" setzen"));
    bar->addWidget(p.Bearbeiten);
    bar->addWidget(p.Standard);
    if (dairy) {
        p.Push = new QPushButton(push, page);
        bar->addWidget(p.Push);
    }
    bar->addStretch();
    static_cast<QVBoxLayout *>(page->layout())->addLayout(bar);
    p.Versand = new QGroupBox(QStringLiteral(" Versandart "), page);
    p.Versand->setLayout(new QVBoxLayout);
    page->layout()->addWidget(p.Versand);
    // Brief is bit 1, eMail 2 and Fax 4, so a stored 5 ticks Brief and Fax. The order of the
    // captions therefore fixes the meaning of stored values.
    int bit = 1;
    for (const char *caption : {"Brief", "eMail", "Fax"}) {
        auto *b = new QCheckBox(QString::fromLatin1(caption), p.Versand);
        p.Versand->layout()->addWidget(b);
        BindBit(b, settings, dispatchField, bit, reloads);
        bit <<= 1;
    }
    p.VersandStandard = new QPushButton(standard, p.Versand);
    p.VersandStandard->setToolTip(standard + QStringLiteral(" setzen"));
    p.Versand->layout()->addWidget(p.VersandStandard);
    if (dairy) {
        p.VersandPush = new QPushButton(push, p.Versand);
        p.Versand->layout()->addWidget(p.VersandPush);
    }
    // The dataset is asked for at the click, so a source switched to another one later is
    // followed; the source itself must outlive the page.
    TDataSource *src = source;
    QObject::connect(p.Bearbeiten, &QPushButton::clicked, page, kvui::Slot([src] {
                         if (src->DataSet())
                             kvLetterColumns::OpenLayout(*src->DataSet());
                     }));
    return p;
}

void UpdateLink(const TPage &page, const TDataSet &ds)
{
    // A row without a link text has no layout to open. Nothing here calls this on a row change, so
    // the caller does so whenever the current row or its link changes.
    page.Bearbeiten->setEnabled(!kvLetterColumns::LinkText(ds).isEmpty());
}

} // namespace kvBriefSeite
