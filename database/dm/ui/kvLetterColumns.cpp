#include "database/dm/ui/kvLetterColumns.h"

#include "database/dm/dm_DB.h"
#include "database/product/kvConstPWert.h"
#include "database/product/kvStdSearch.h"
#include "database/product/kvTools.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "foundation/kvException.h"
#include "foundation/kvWindowMessages.h"
#include "platform/core/kv_format.h"
#include "platform/data/kv_dataset.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_messages.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QStyledItemDelegate>

namespace kvLetterColumns {

namespace {

// A column as one grid shows it; no caption: not in that grid.
struct TIn {
    const char *Caption = nullptr;
    int Width = 0;
    bool ReadOnly = false;
    bool Required = false;
    bool KeyText = false; // a key shown by its text, not its short name
    int LinkWidth = 0;    // the layout's link in a column of this width beside it; 0: none
    // a value whose row has no kind (yet): shown, and edited, in these formats
    const char *PlainFormat = nullptr;
    const char *PlainEditFormat = nullptr;
};

struct TLetterColumn {
    const char *Field;     // of the warning letters; null: information letters only
    const char *InfoField; // of the information letters; null: warning letters only
    bool CheckBox;         // 1 ticked, 0 not
    const char *Band;      // the laboratory's warning-letter grid groups its columns under these
    TIn In[3];             // supplier, dairy, laboratory
    bool Key = false;      // a key: its group is the key table's (kvFieldKeys)
    const char *Search = nullptr; // chosen from this search's list where the user changes it
    bool Dispatch = false; // chosen from the dispatch texts
    bool NotNull = false;  // a new row starts at 0
    bool ByKind = false;   // a value shown in its row's kind's format and typed by the kind's rule
};

const char *const kKind = "TkvsProbenart";
const char *const kLayout = "TkvsBriefLayout";
const char *const kPlainNumber = "#0.###";

// The supplier takes the dairy's kind, comparison and value and sets its own activity and layout;
// the dispatch of a row comes from the settings (the laboratory chooses it, with an article per
// dispatch kind).
const TLetterColumn kLetterColumns[] = {
    {.Field = "ART", .InfoField = nullptr, .CheckBox = false, .Band = "Probenart",
     .In = {{.Caption = "Probenart", .Width = 150, .ReadOnly = true},
            {.Caption = "Probenart", .Width = 150, .ReadOnly = true},
            {.Caption = "Probenart", .Width = 120, .Required = true}},
     .Search = kKind},
    {.Field = nullptr, .InfoField = "ART", .CheckBox = false, .Band = nullptr,
     .In = {{.Caption = "Ereignis", .Width = 220, .ReadOnly = true, .KeyText = true},
            {.Caption = "Ereignis", .Width = 220, .ReadOnly = true, .KeyText = true},
            {.Caption = "Ereignis", .Width = 120, .Required = true}},
     .Key = true},
    {.Field = "EW_VBED", .InfoField = nullptr, .CheckBox = false, .Band = "Grenzwert",
     .In = {{.Caption = "Grenzwert", .Width = 60, .ReadOnly = true},
            {.Caption = "Grenzwert", .Width = 110},
            {.Caption = "Bed.", .Width = 50}},
     .Key = true},
    // without a kind the laboratory shows four decimals, the supplier and the dairy a plain number
    {.Field = "EW_VWERT", .InfoField = nullptr, .CheckBox = false, .Band = "Grenzwert",
     .In = {{.Caption = "Wert", .Width = 70, .ReadOnly = true, .PlainFormat = kPlainNumber},
            {.Caption = "Wert", .Width = 60, .PlainFormat = kPlainNumber},
            {.Caption = "Grenzwert", .Width = 80, .PlainFormat = "#,##0.0000", .PlainEditFormat = "0.0000"}},
     .ByKind = true},
    {.Field = "EW_AKTIV", .InfoField = "AKTIV", .CheckBox = true, .Band = "Aktiv",
     .In = {{.Caption = "Aktiv", .Width = 50}, {.Caption = "Aktiv", .Width = 50}, {.Caption = "Aktiv", .Width = 50}},
     .NotNull = true},
    {.Field = "ART_VERSAND_BRIEF", .InfoField = "ART_VERSAND_BRIEF", .CheckBox = false, .Band = "Artikel-Nr. je Versandart",
     .In = {{}, {}, {.Caption = "Brief", .Width = 130}},
     .Search = "TkvsArtikel"},
    {.Field = "ART_VERSAND_EMAIL", .InfoField = "ART_VERSAND_EMAIL", .CheckBox = false, .Band = "Artikel-Nr. je Versandart",
     .In = {{}, {}, {.Caption = "eMail", .Width = 130}},
     .Search = "TkvsArtikel"},
    {.Field = "ART_VERSAND_FAX", .InfoField = "ART_VERSAND_FAX", .CheckBox = false, .Band = "Artikel-Nr. je Versandart",
     .In = {{}, {}, {.Caption = "Fax", .Width = 130}},
     .Search = "TkvsArtikel"},
    {.Field = "VERSAND", .InfoField = "VERSAND", .CheckBox = false, .Band = "Versand",
     .In = {{.Caption = "Versand", .Width = 100, .ReadOnly = true},
            {.Caption = "Versand", .Width = 110, .ReadOnly = true},
            {.Caption = "Versand", .Width = 130}},
     .Dispatch = true, .NotNull = true},
    // the laboratory's grid heads the article of the letter dispatch "Brief" too: its layout
    // column is the "Vorlage" under the band "Brief"
    {.Field = "LISTE", .InfoField = "LISTE", .CheckBox = false, .Band = "Brief",
     .In = {{.Caption = "Brief", .Width = 160}, {.Caption = "Brief", .Width = 160}, {.Caption = "Vorlage", .Width = 170, .LinkWidth = 70}},
     .Search = kLayout},
};

// The dispatch of a row, by its number.
const char *const kDispatchTexts[] = {"wie Einstellung", "Brief", "Einst.& Brief"};

bool banded(bool warnLetters, TGrid grid) { return warnLetters && grid == TGrid::Labor; }

const char *fieldOf(const TLetterColumn &l, bool warnLetters) { return warnLetters ? l.Field : l.InfoField; }

// The rows the grid shows.
QList<const TLetterColumn *> shown(bool warnLetters, TGrid grid)
{
    QList<const TLetterColumn *> rows;
    for (const TLetterColumn &l : kLetterColumns)
        if (fieldOf(l, warnLetters) && l.In[int(grid)].Caption)
            rows << &l;
    return rows;
}

QList<std::pair<QString, QVariant>> dispatchItems(bool numbered)
{
    QList<std::pair<QString, QVariant>> items;
    for (int i = 0; i < int(std::size(kDispatchTexts)); ++i)
        items.append({DispatchText(i, numbered), i});
    return items;
}

const hvs_FIBTools::TStringItems &dispatchList()
{
    static const hvs_FIBTools::TStringItems list = [] {
        hvs_FIBTools::TStringItems l;
        for (const auto &[text, value] : dispatchItems(true))
            l.Add(text, value);
        return l;
    }();
    return list;
}

int layoutOf(const TField *f) { return f && !f->IsNull() && f->AsInteger() > 0 ? f->AsInteger() : 0; }

// The warning letters' field chosen from the search.
QString fieldOfSearch(const char *search)
{
    for (const TLetterColumn &l : kLetterColumns)
        if (l.Search == search)
            return QString::fromLatin1(l.Field);
    return {};
}

QString layoutField() { return fieldOfSearch(kLayout); }

// A column chosen from its fixed items (the field table's), written as the chosen item's text.
class TItemsDelegate : public QStyledItemDelegate {
public:
    TItemsDelegate(const QList<std::pair<QString, QVariant>> &items, QObject *parent) : QStyledItemDelegate(parent), items_(items) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *c = new QComboBox(parent);
        for (const auto &item : items_)
            c->addItem(item.first);
        return c;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *c = static_cast<QComboBox *>(editor);
        c->setCurrentIndex(c->findText(index.data(Qt::DisplayRole).toString()));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }

private:
    QList<std::pair<QString, QVariant>> items_;
};

} // namespace

kvui::TkvFieldTable Fields(bool warnLetters, TGrid grid)
{
    const QList<kvui::TkvGridBand> bands = Bands(warnLetters, grid);
    kvui::TkvFieldTable table;
    for (const TLetterColumn *l : shown(warnLetters, grid)) {
        const TIn &in = l->In[int(grid)];
        kvui::TkvFieldDef d{.FieldName = QString::fromLatin1(fieldOf(*l, warnLetters)), .Caption = QString::fromUtf8(in.Caption)};
        d.Editor = l->CheckBox ? kvui::TkvEditorKind::CheckBox : kvui::TkvEditorKind::None;
        d.Width = in.Width;
        d.ReadOnly = in.ReadOnly;
        d.Required = in.Required;
        d.Key = l->Key;
        d.KeySet = warnLetters ? QString() : QStringLiteral("IBRIEFE");
        if (l->CheckBox) {
            d.CheckedValue = 1;
            d.UncheckedValue = 0;
        }
        // numbered where the user chooses the dispatch
        if (l->Dispatch)
            d.Items = dispatchItems(!in.ReadOnly);
        if (banded(warnLetters, grid))
            for (int b = 0; b < bands.size(); ++b)
                if (bands[b].Caption == QString::fromUtf8(l->Band))
                    d.Band = b;
        table.push_back(d);
    }
    return table;
}

QList<kvui::TkvColumn> Columns(bool warnLetters, TGrid grid)
{
    QList<kvui::TkvColumn> cols = kvui::GridColumns(Fields(warnLetters, grid));
    for (const TLetterColumn *l : shown(warnLetters, grid))
        if (const int width = l->In[int(grid)].LinkWidth) {
            kvui::TkvColumn link(QString::fromLatin1(fieldOf(*l, warnLetters)));
            link.Caption = QStringLiteral(" ");
            // the link's text whole, whatever font the desktop gives: the grid has no room to
            // spare beside the laboratory's many columns
            link.Width = std::max(width, QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Bearbeiten")) + 16);
            link.ReadOnly = true;
            link.ContentStyle.Foreground = QColor(0, 0, 255);
            link.DisplayText = [](TField &f) { return layoutOf(&f) ? QStringLiteral("Bearbeiten") : QString(); };
            cols << link;
        }
    return cols;
}

QList<kvui::TkvGridBand> Bands(bool warnLetters, TGrid grid)
{
    QList<kvui::TkvGridBand> bands;
    if (!banded(warnLetters, grid))
        return bands;
    QStringList seen;
    for (const TLetterColumn *l : shown(warnLetters, grid))
        if (!seen.contains(QString::fromUtf8(l->Band))) {
            seen << QString::fromUtf8(l->Band);
            bands.append({.Caption = seen.last()});
        }
    return bands;
}

QStringList FieldNames(bool warnLetters, TGrid grid)
{
    QStringList names;
    for (const kvui::TkvFieldDef &d : Fields(warnLetters, grid))
        names << d.FieldName;
    return names;
}

QStringList StoredFields(bool warnLetters, TGrid grid)
{
    QStringList names;
    for (const kvui::TkvFieldDef &d : Fields(warnLetters, grid))
        if (!d.ReadOnly)
            names << d.FieldName;
    return names;
}

void AddChoices(TkvSearchBox &box, bool warnLetters, TGrid grid)
{
    for (const TLetterColumn *l : shown(warnLetters, grid)) {
        const TIn &in = l->In[int(grid)];
        const QString field = QString::fromLatin1(fieldOf(*l, warnLetters));
        if (l->Key) {
            kvui::TkvFieldDef d{.FieldName = field, .ReadOnly = in.ReadOnly, .Key = true,
                                .KeySet = warnLetters ? QString() : QStringLiteral("IBRIEFE")};
            hvsFIBSearchBox_ui::AddKeyFields(box, {d}, in.KeyText ? TKVSchlAnzeige::saText : TKVSchlAnzeige::saKurzname);
        } else if (l->Search && l->Search == kKind && !in.ReadOnly) {
            // only the kinds the due-letter query compares: a limit of any other kind never gives a letter
            auto *k = static_cast<TkvsProbenart *>(box.AddItem(field, QString::fromLatin1(kKind)).Properties());
            k->KurzText = false;
            k->SetAnzeige(TKVProbenart::paAArt);
            QStringList kinds;
            for (int kind : kvConstPWert::WarnLetterKinds)
                kinds << QString::number(kind);
            k->SetFilter(kinds.join(QLatin1Char(',')));
            k->Refresh(false);
        } else if (l->Search && l->Search != kKind && !in.ReadOnly) {
            box.AddItem(field, QString::fromLatin1(l->Search));
        }
    }
}

void AssignEditors(TkvSearchBox &box, kvui::TkvGrid *view, bool warnLetters, TGrid grid)
{
    hvsFIBSearchBox_ui::AssignEditors(box, view);
    for (const kvui::TkvFieldDef &d : Fields(warnLetters, grid))
        if (!d.Items.isEmpty() && !d.ReadOnly)
            if (const int col = view->Model()->ColumnOfField(d.FieldName); col >= 0)
                view->View()->setItemDelegateForColumn(col, new TItemsDelegate(d.Items, view));
}

void SetupFields(TDataSet &ds, bool warnLetters, TGrid grid)
{
    // labelled as the columns are headed: messages name a field by its label
    kvui::ApplyToFields(Fields(warnLetters, grid), ds);
    for (const TLetterColumn *l : shown(warnLetters, grid))
        if (l->ByKind) {
            const TIn &in = l->In[int(grid)];
            dm_DB::AttachPWertByKind(ds.FindField(QString::fromLatin1(fieldOf(*l, warnLetters))), fieldOfSearch(kKind),
                                     QString::fromLatin1(in.PlainFormat), QString::fromLatin1(in.PlainEditFormat));
        }
    for (const kvui::TkvFieldDef &d : Fields(warnLetters, grid)) {
        TField *f = d.Items.isEmpty() ? nullptr : ds.FindField(d.FieldName);
        if (!f)
            continue;
        const bool numbered = !d.ReadOnly;
        f->OnGetText = [numbered](TField &fld, QString &text, bool) {
            text = DispatchText(fld.IsNull() ? QVariant() : QVariant(fld.AsInteger()), numbered);
        };
        if (d.ReadOnly)
            continue;
        // the list's text, or its number alone
        f->OnSetText = [](TField &fld, const QString &text) {
            bool number = false;
            const int n = text.trimmed().toInt(&number);
            if (text.trimmed().isEmpty())
                fld.Clear();
            else if (number && n >= 0 && n < dispatchList().Count())
                fld.SetAsInteger(n);
            else
                kvTools::TextToListFieldOrError(fld, dispatchList(), text, false);
        };
    }
}

void NewRow(TDataSet &ds, bool warnLetters)
{
    for (const TLetterColumn &l : kLetterColumns)
        if (l.NotNull && fieldOf(l, warnLetters))
            if (TField *f = ds.FindField(QString::fromLatin1(fieldOf(l, warnLetters))))
                f->SetAsInteger(0);
}

void CheckWarnRow(const TDataSet &ds, QObject *owner)
{
    const TField *art = ds.FieldByName(QStringLiteral("ART"));
    if (!art->IsNull() && !kvConstPWert::GivesWarnLetter(art->AsInteger()) && ds.FieldByName(QStringLiteral("EW_AKTIV"))->AsInteger() == 1)
        throw EkvExceptionEingabe(owner, kv::Format(QStringLiteral("Für die Probenart \"%s\" werden keine Warnbriefe erstellt."),
                                                    {art->DisplayText()}));
}

QString DispatchText(const QVariant &value, bool numbered)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int v = value.toInt();
    if (v < 0 || v >= int(std::size(kDispatchTexts)))
        return value.toString();
    const QString text = QString::fromUtf8(kDispatchTexts[v]);
    return numbered ? kv::Format(QStringLiteral("%d - %s"), {v, text}) : text;
}

int Layout(const TDataSet &ds)
{
    if (!ds.Active() || ds.IsEmpty())
        return 0;
    return layoutOf(ds.FindField(layoutField()));
}

QString LinkText(const TDataSet &ds) { return Layout(ds) ? QStringLiteral("Bearbeiten") : QString(); }

bool OpenLayout(const TDataSet &ds)
{
    const int layout = Layout(ds);
    if (!layout)
        return false;
    kvui::PostMessage(kvui::MainForm(), kvWindowMessages::WM_LST_EINZELDRUCK, layout, LayoutListType);
    return true;
}

} // namespace kvLetterColumns
