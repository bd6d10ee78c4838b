/*
 * Prints a data set as a table that can run over several pages. IsPrintable has to run first: it
 * puts the data set entry on its first record or chooses the alternative text. Print then draws
 * the titles and, for each record, its cells and nested items, steps to the next record, and lets
 * page breaks and group sums come before that one is drawn. The entry, the text choice and the
 * current shading are kept in members between these steps, while the writer's tabs are set anew
 * for titles, records and sum rows.
 */
#include "printing/hvsPrintGrid.h"

#include "printing/hvsPrintTools.h"

#include <QScopeGuard>

using kv::report::TabJustify;

namespace {

const TPropInfo &columnJustify()
{
    static const TPropInfo p = PropField("Justify", pkEnum, &ThvsPrintGridCustomColumn::Justify).Type("TPrintJustify")
                                   .Elements(hvsPrint::JustifyNames()).Def(int(pjLeft));
    return p;
}

TabJustify tabOf(TPrintJustify j)
{
    switch (j) {
    case pjCenter: return kv::report::tjCenter;
    case pjRight: return kv::report::tjRight;
    case pjBlock: return kv::report::tjBlock;
    default: return kv::report::tjLeft;
    }
}

// Anything but the four named values becomes tjNone, which PrintRecord also sets for cells without
// a field and after each line.
TabJustify tabOf(TTabJustify j)
{
    switch (j) {
    case tjCenter: return kv::report::tjCenter;
    case tjLeft: return kv::report::tjLeft;
    case tjRight: return kv::report::tjRight;
    case tjBlock: return kv::report::tjBlock;
    default: return kv::report::tjNone;
    }
}

// Title lines at "|"; band titles keep a "|" inside "[...]".
QStringList splitTitle(const QString &t, bool keepInBrackets)
{
    // "Preis|[a|b]" gives "Preis" and "[a|b]" when brackets are kept, otherwise "Preis", "[a" and
    // "b]". An empty text still gives one empty line, so a title counts for at least one line.
    QStringList r;
    QString cur;
    int depth = 0;
    for (QChar c : t) {
        if (c == QLatin1Char('[')) ++depth;
        else if (c == QLatin1Char(']') && depth > 0) --depth;
        if (c == QLatin1Char('|') && !(keepInBrackets && depth > 0)) {
            r.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    r.append(cur);
    return r;
}

} // namespace

const TPropList &ThvsPrintGridCustomColumn::Props() const
{
    static const TPropList props = {
        PropField("Titel", pkString, &ThvsPrintGridCustomColumn::Titel),
        PropField("Width", pkDouble, &ThvsPrintGridCustomColumn::Width).Def(2.0),
        columnJustify(),
    };
    return props;
}

const TPropList &ThvsPrintGridField::Props() const
{
    static const TPropList props = {
        PropField("FieldName", pkString, &ThvsPrintGridField::FieldName).Type("ThvsPrintVariableName"),
        PropField("Justify", pkEnum, &ThvsPrintGridField::Justify).Type("TTabJustify").Elements(hvsPrint::TabJustifyNames()).Def(int(tjNone)),
    };
    return props;
}

void ThvsPrintGridFields::AssignStrings(const QStringList &names)
{
    // Slots before k are already settled, so the search starts at k and a name given twice gets
    // two fields. From A, B, C and the names C, A: C moves to the front (C, A, B), A is already at
    // 1, and B is cut off below. A field that is found keeps its Justify and its old spelling.
    for (int k = 0; k < names.size(); ++k) {
        int found = -1;
        for (int j = k; j < Count(); ++j)
            if (Items(j)->FieldName.compare(names[k], Qt::CaseInsensitive) == 0) { found = j; break; }
        if (found < 0) {
            Add()->FieldName = names[k];
            found = Count() - 1;
        }
        if (found != k)
            Move(found, k);
    }
    while (Count() > names.size())
        Delete(Count() - 1);
}

QStringList ThvsPrintGridFields::ToStrings() const
{
    QStringList r;
    for (int k = 0; k < Count(); ++k)
        r.append(Items(k)->FieldName);
    return r;
}

const TPropList &ThvsPrintGridColumn::Props() const
{
    static const TPropList props = [this] {
        TPropInfo fields = PropCollection("Fields", &ThvsPrintGridColumn::Fields, "ThvsPrintGridFields");
        // Replaces the setter-less collection property with one that takes a list of names, so a
        // new list keeps the Justify of the fields it still names.
        fields.Set = [](ThvsPersistent &o, const QVariant &v) { static_cast<ThvsPrintGridColumn &>(o).Fields.AssignStrings(v.toStringList()); };
        return PropsOf(ThvsPrintGridCustomColumn().Props(), {
            PropField("AlwaysPrint", pkBoolean, &ThvsPrintGridColumn::AlwaysPrint).Def(true),
            fields,
        });
    }();
    return props;
}

const TPropList &ThvsPrintGridSumCell::Props() const
{
    // The temporary object only serves to reach the base list, which is static in its own Props
    // and so outlives it.
    static const TPropList props = PropsOf(ThvsPrintGridCustomColumn().Props(), {
        PropField("FieldName", pkString, &ThvsPrintGridSumCell::FieldName).Type("ThvsPrintVariableName"),
        PropField("Typ", pkEnum, &ThvsPrintGridSumCell::Typ).Type("ThvsPrintColResult").Elements(hvsPrint::ColResultNames()),
    });
    return props;
}

const TPropList &ThvsPrintGridBand::Props() const
{
    static const TPropList props = {PropCollection("Columns", &ThvsPrintGridBand::Columns, "ThvsPrintGridBandColumns")};
    return props;
}

const TPropList &ThvsPrintGridSumRow::Props() const
{
    static const TPropList props = {PropCollection("Columns", &ThvsPrintGridSumRow::Columns, "ThvsPrintGridSumCells")};
    return props;
}

const TPropList &ThvsPrintGrid::Props() const
{
    // The list is built once, by the first grid that is asked, and shared by later ones. Capturing
    // this only serves the call of the base Props; the accessors get their object as an argument
    // and must not hold this one.
    static const TPropList props = [this] {
        TPropInfo table;
        table.Name = QStringLiteral("Table");
        table.Kind = pkString;
        table.TypeName = QStringLiteral("ThvsPrintTableName");
        table.Get = [](const ThvsPersistent &o) { return QVariant(static_cast<const ThvsPrintGrid &>(o).Table()); };
        // the stream writes Table after the columns: setting it from there must keep them
        table.Set = [](ThvsPersistent &o, const QVariant &v) { static_cast<ThvsPrintGrid &>(o).SetTable(v.toString(), true); };
        return PropsOf(ThvsPrintItemContainer::Props(), {
            PropField("AlternativeText", pkString, &ThvsPrintGrid::AlternativeText),
            PropField("EinSatzProSeite", pkBoolean, &ThvsPrintGrid::EinSatzProSeite).Def(false),
            PropCollection("Bands", &ThvsPrintGrid::Bands, "ThvsPrintGridBands"),
            PropCollection("Columns", &ThvsPrintGrid::Columns, "ThvsPrintGridColumns"),
            PropCollection("DetailSum", &ThvsPrintGrid::DetailSum, "ThvsPrintGridSumRows"),
            PropCollection("Sum", &ThvsPrintGrid::Sum, "ThvsPrintGridSumRows"),
            table,
            PropField("GroupBy", pkString, &ThvsPrintGrid::GroupBy).Type("ThvsPrintVariableName"),
            PropField("OrderBy", pkString, &ThvsPrintGrid::OrderBy).Type("ThvsPrintVariableName"),
            PropField("PrintTitel", pkBoolean, &ThvsPrintGrid::PrintTitel).Always(),
            PropField("Left", pkDouble, &ThvsPrintItem::Left),
            PropObject("Pen", &ThvsPrintGrid::Pen, "ThvsPrintPen"),
            PropField("Shadow", pkInteger, &ThvsPrintGrid::Shadow).Def(10)
                .Setter([](ThvsPersistent &o, const QVariant &v) { static_cast<ThvsPrintGrid &>(o).SetShadow(v.toInt()); }),
            PropField("Ascending", pkBoolean, &ThvsPrintGrid::Ascending).Def(true),
            PropField("OrderByAscending", pkBoolean, &ThvsPrintGrid::OrderByAscending).Def(true),
            PropField("Top", pkDouble, &ThvsPrintItem::Top),
            PropField("Width", pkDouble, &ThvsPrintItem::Width),
        });
    }();
    return props;
}

void ThvsPrintGrid::SetTable(const QString &name, bool loading)
{
    // A change of case alone counts as the same table: "KUNDEN" for "Kunden" keeps columns, bands
    // and group field, and only the spelling is taken over.
    if (!loading && name.compare(table_, Qt::CaseInsensitive) != 0) {
        Columns.Clear();
        Bands.Clear();
        GroupBy.clear();
    }
    table_ = name;
}

TDataSet *ThvsPrintGrid::GetDataSet() const
{
    ThvsPrint *p = GetPrint();
    return p ? p->DataSets.FindDataSetByName(table_) : nullptr;
}

double ThvsPrintGrid::ColumnsWidth() const
{
    double w = 0;
    for (int k = 0; k < Columns.Count(); ++k)
        w += Columns.Items(k)->Width;
    return w;
}

void ThvsPrintGrid::CalcRight()
{
    // Without a width of its own the table ends where its columns end: widths 2.0 and 3.5 put
    // PrRight 5.5 right of PrLeft. With a Width set, the rules run to that edge while the cells
    // still advance by their column widths.
    if (Width == 0 && Columns.Count() > 0)
        PrRight = PrLeft + ColumnsWidth();
    else
        ThvsPrintItem::CalcRight();
}

// The most lines a record can take, as the fields of a column stand below each other. Fields that
// PrintRecord may drop for being empty count too, so this is an upper limit, and never less than
// 1.
int ThvsPrintGrid::MaxFields() const
{
    int n = 1;
    for (int k = 0; k < Columns.Count(); ++k)
        n = std::max(n, Columns.Items(k)->Fields.Count());
    return n;
}

// Has side effects that Print builds on: it looks up entry_, moves it to the first record and sets
// altText_. Both are set again on each successful pass, which a nested table needs because it is
// asked anew for each outer record.
bool ThvsPrintGrid::IsPrintable(Writer &w)
{
    CalcRight();
    altText_ = false;
    if (!ThvsPrintItemContainer::IsPrintable(w) || Columns.Count() == 0)
        return false;
    ThvsPrint *p = GetPrint();
    entry_ = p ? p->DataSets.FindByDataSetName(table_) : nullptr;
    // only the fields of the sum rows are summed
    QStringList sumFields;
    // A name without "|" is left out, since PrintSumRows can only look up a sum by the data set
    // and field on either side of the bar.
    for (const ThvsPrintGridSumRows *rows : {&DetailSum, &Sum})
        for (int r = 0; r < rows->Count(); ++r)
            for (int k = 0; k < rows->Items(r)->Columns.Count(); ++k)
                if (const QString &n = rows->Items(r)->Columns.Items(k)->FieldName; n.contains(QLatin1Char('|')))
                    sumFields.append(n);
    if (entry_ && entry_->First(GroupBy, Ascending, OrderByAscending, OrderBy, &sumFields))
        return true;
    // Also reached when the table name finds no entry, so the text can appear without a data set.
    if (!AlternativeText.isEmpty()) {
        altText_ = true;
        return true;
    }
    return false;
}

// Draws across the full table width at the top of the current line. The pen is put back because
// other lines are drawn with it.
void ThvsPrintGrid::Rule(Writer &w, int value)
{
    const kv::report::WriterPen keep = w.pen;
    w.pen = kv::report::WriterPen{0, kv::report::psSolid, kv::report::boxLineWidthMm(value)};
    w.line(PrLeft, w.lineTop(), PrRight, w.lineTop());
    w.pen = keep;
}

void ThvsPrintGrid::SetColumnTabs(Writer &w)
{
    w.clearTabs();
    double x = PrLeft;
    for (int k = 0; k < Columns.Count(); ++k) {
        const ThvsPrintGridColumn *c = Columns.Items(k);
        // Each cell draws its left edge and only the last one its right edge, so an edge shared by
        // two cells is drawn once.
        const quint8 lines = kv::report::blLeft | (k == Columns.Count() - 1 ? kv::report::blRight : 0);
        w.setTab(x, tabOf(c->Justify), c->Width, 5, lines, 0);
        x += c->Width;
    }
}

void ThvsPrintGrid::PrintTitles(Writer &w, bool continuation)
{
    ThvsPrint *p = GetPrint();
    // On a new page a nested table first has its owner repeat its titles, which does the same with
    // its own owner, so the outermost titles come first. Any other kind of owner ends the chain.
    if (continuation)
        if (auto parent = dynamic_cast<ThvsPrintGrid *>(Owner()))
            parent->PrintTitles(w, true);
    bool firstBlock = true;
    // one block: its cells' titles split into lines, bottom-aligned
    auto block = [&](const std::vector<const ThvsPrintGridCustomColumn *> &cells, bool band, bool print) {
        w.clearTabs();
        double x = PrLeft;
        std::vector<QStringList> titles;
        int m = 0;
        for (size_t k = 0; k < cells.size(); ++k) {
            const quint8 lines = kv::report::blLeft | (k + 1 == cells.size() ? kv::report::blRight : 0);
            w.setTab(x, tabOf(cells[k]->Justify), cells[k]->Width, 5, lines, 0);
            x += cells[k]->Width;
            titles.push_back(splitTitle(cells[k]->Titel, band));
            m = std::max(m, int(titles.back().size()));
        }
        // Without printing, no lines are put out and firstBlock stays as it is.
        if (!print)
            return;
        for (int n = 0; n < m; ++n) {
            for (size_t k = 0; k < cells.size(); ++k) {
                // Shorter titles sink to the bottom: with m = 3, a title of one line gets idx -2,
                // -1 and 0, so two empty cells stand above its text.
                const int idx = n - (m - int(titles[k].size()));
                QString text = idx >= 0 ? titles[k].at(idx) : QString();
                // Replaced after the split, so a "|" inside a value does not start another title
                // line.
                text = p->ReplacePlaceholders(text, w);
                const int left = k == 0 ? -2 : -1;
                const int right = k + 1 == cells.size() ? -2 : -1;
                // Only the first line of a block sets a top edge, and the topmost block sets a
                // different one from those below it.
                const int top = n == 0 ? (firstBlock ? -2 : -1) : Writer::keep;
                bool defaultPrint = true;
                if (p->OnPrintGridTitel) {
                    p->OnPrintGridTitel(*p, GetDataSet(), text, defaultPrint);
                    p->InvalidateFontPen();
                }
                // A suppressed text is still printed as an empty cell, otherwise the following
                // titles would slip one tab to the left.
                w.printTab(defaultPrint ? text : QString(), left, right, top, Writer::keep, 0);
                if (p->OnPrintGridTitel)
                    ApplyFontPen(w);
            }
            w.newLine();
        }
        firstBlock = false;
    };
    // Bands print even when PrintTitel is off; that switch covers only the column titles. Print
    // counts its lines the same way.
    for (int b = 0; b < Bands.Count(); ++b) {
        std::vector<const ThvsPrintGridCustomColumn *> cells;
        for (int k = 0; k < Bands.Items(b)->Columns.Count(); ++k)
            cells.push_back(Bands.Items(b)->Columns.Items(k));
        block(cells, true, true);
    }
    std::vector<const ThvsPrintGridCustomColumn *> cols;
    for (int k = 0; k < Columns.Count(); ++k)
        cols.push_back(Columns.Items(k));
    block(cols, false, PrintTitel);
    // The title cells have changed the tabs, so the records need the plain column tabs back, also
    // when no titles were printed.
    SetColumnTabs(w);
    if (PrintTitel)
        Rule(w, -2);
}

void ThvsPrintGrid::PrintRecord(Writer &w)
{
    ThvsPrint *p = GetPrint();
    TDataSet *ds = GetDataSet();
    struct Cell { QString text; TField *field; TTabJustify justify; };
    // The values are collected per column first, because the writer works line by line while the
    // fields of a record are stacked inside their columns.
    std::vector<std::vector<Cell>> cols(size_t(Columns.Count()));
    size_t lines = 0;
    for (int k = 0; k < Columns.Count(); ++k) {
        const ThvsPrintGridColumn *c = Columns.Items(k);
        for (int f = 0; f < c->Fields.Count(); ++f) {
            const ThvsPrintGridField *field = c->Fields.Items(f);
            const QString value = p->GetVariableValue(field->FieldName, w);
            if (value.isEmpty() && !c->AlwaysPrint)
                continue;
            const qsizetype bar = field->FieldName.indexOf(QLatin1Char('|'));
            // Needed only for the cell event; the text comes from GetVariableValue. It is null for
            // a name without "|".
            TField *tf = ds && bar >= 0 ? ds->FindField(field->FieldName.mid(bar + 1)) : nullptr;
            cols[size_t(k)].push_back(Cell{value, tf, field->Justify});
        }
        lines = std::max(lines, cols[size_t(k)].size());
    }
    // A record without any line leaves no rule and does not switch the shading, so the visible
    // records keep alternating.
    if (lines == 0)
        return;
    Rule(w, 1);
    for (size_t n = 0; n < lines; ++n) {
        for (size_t k = 0; k < cols.size(); ++k) {
            // Columns with fewer lines are filled with empty cells, which keeps the tab order and
            // carries edges and shading down to the last line of the record.
            const bool has = n < cols[k].size();
            w.tabJustify = has ? tabOf(cols[k][n].justify) : kv::report::tjNone;
            QString text = has ? cols[k][n].text : QString();
            bool defaultPrint = true;
            if (p->OnPrintGridCell) {
                p->OnPrintGridCell(*p, has ? cols[k][n].field : nullptr, text, defaultPrint);
                p->InvalidateFontPen();
            }
            w.printTab(defaultPrint ? text : QString(), Writer::keep, Writer::keep, Writer::keep, Writer::keep, shade_);
            if (p->OnPrintGridCell)
                ApplyFontPen(w);
        }
        w.tabJustify = kv::report::tjNone;
        w.newLine();
    }
    // With Shadow 10 the records get 0, 10, 0 and so on; the first one after the start or a page
    // break is unshaded.
    shade_ = shade_ ? 0 : Shadow;
}

void ThvsPrintGrid::PrintNested(Writer &w)
{
    if (Count() == 0)
        return;
    ThvsPrint *p = GetPrint();
    Rule(w, 1);
    // Nested items set tabs and fonts of their own, so both are saved here and brought back before
    // the next record is printed.
    w.saveTabs();
    w.pushFont();
    double x = PrLeft, y = w.lineTop();
    double lastBottom = y;
    for (int k = 0; k < Count(); ++k) {
        ThvsPrintItem *c = Items(k);
        // Checked before y moves, so an item that is not printed leaves no gap.
        if (!c->PrintVisible(w))
            continue;
        y += c->Top;
        // The gap above the item already leads past the page, so the item starts at the top of the
        // next one without its Top. PrBottom is set before the page change, to the end of what was
        // printed here.
        if (y > p->ContentBottom) {
            PrBottom = lastBottom;
            NewPageAndApply(w);
            x = p->ContentLeft;
            y = p->ContentTop;
        }
        x += c->Left;
        // The first try passes the height that is left. If the item refuses, it gets a new page
        // and a height of 0, which means no limit, so an item taller than a page is printed
        // instead of being refused again.
        if (!c->Print(w, x, y, p->ContentBottom - y)) {
            NewPageAndApply(w);
            y = p->ContentTop;
            c->Print(w, x, y, 0);
        }
        y = c->PrBottom;
        lastBottom = y;
        x = PrLeft;
    }
    w.popFont();
    w.restoreTabs();
    ApplyFontPen(w);
    w.gotoLineTop(y);
    // Repeats the first item's Top as a gap below the nested part: with Top 0.3 the next record
    // starts 0.3 lower.
    if (Items(0)->Top > 0)
        w.yPos += Items(0)->Top;
}

bool ThvsPrintGrid::CheckPageBreak(Writer &w, bool mayForce)
{
    ThvsPrint *p = GetPrint();
    // Room for a whole record at its largest, so that its lines stay together. At yPos 25.0 with 2
    // fields, line height 0.5 and Top 0.5, need is 26.5, and a ContentBottom of 26.5 is still
    // enough.
    const double need = w.yPos + MaxFields() * w.lineHeight() + Top;
    if (need <= p->ContentBottom && !(mayForce && EinSatzProSeite))
        return false;
    // The order matters: the table is closed on the old page, then the page changes, and only then
    // are PrTop and the titles set from the new position.
    PrBottom = w.lineTop();
    EndTable(w);
    NewPageAndApply(w);
    PrTop = w.lineTop();
    PrintTitles(w, true);
    shade_ = 0;
    return true;
}

void ThvsPrintGrid::PrintSumRows(Writer &w, bool detail)
{
    ThvsPrintGridSumRows &rows = detail ? DetailSum : Sum;
    if (rows.Count() == 0)
        return;
    ThvsPrint *p = GetPrint();
    // Comes after the early return, so a table without sum rows gets no extra rule.
    if (!EinSatzProSeite)
        Rule(w, 1);
    w.saveTabs();
    w.pushFont();
    auto restore = qScopeGuard([&] {
        w.popFont();
        w.restoreTabs();
    });
    for (int r = 0; r < rows.Count(); ++r) {
        const ThvsPrintGridSumRow *row = rows.Items(r);
        // Must come before the tabs of the row are set, since a page break prints the titles again
        // and changes the tabs. Passing false keeps EinSatzProSeite from putting each sum row on a
        // page of its own.
        CheckPageBreak(w, false);
        w.clearTabs();
        w.tabJustify = kv::report::tjNone;
        double x = PrLeft;
        for (int k = 0; k < row->Columns.Count(); ++k) {
            const ThvsPrintGridSumCell *c = row->Columns.Items(k);
            const quint8 lines = k == row->Columns.Count() - 1 ? quint8(kv::report::blAll)
                                                               : quint8(kv::report::blLeft | kv::report::blTop | kv::report::blBottom);
            w.setTab(x, tabOf(c->Justify), c->Width, 5, lines, 0);
            x += c->Width;
        }
        for (int k = 0; k < row->Columns.Count(); ++k) {
            const ThvsPrintGridSumCell *c = row->Columns.Items(k);
            const ThvsPrintFieldSumm *sum = nullptr;
            const qsizetype bar = c->FieldName.indexOf(QLatin1Char('|'));
            if (bar >= 0 && entry_) {
                TDataSet *ds = p->DataSets.FindDataSetByName(c->FieldName.left(bar));
                const QString field = c->FieldName.mid(bar + 1);
                // Group rows read the sums of the group, total rows those of the whole run. Where
                // no sum is found, the cases below leave the cell empty.
                sum = detail ? entry_->GroupSum(ds, field) : entry_->TotalSum(ds, field);
            }
            QString text;
            switch (c->Typ) {
            case crText: text = c->Titel; break;
            // The entry has already moved past the finished group when its sums are printed, so
            // text and count come from PreviousGroup. A total row has no group value and stays
            // empty.
            case ctValueGroupBy: text = detail && entry_ ? entry_->PreviousGroup.Text : QString(); break;
            case crCount: text = !entry_ ? QString() : QString::number(detail ? entry_->PreviousGroup.Count : entry_->RecordCounter); break;
            case crCountNotNull: text = sum ? QString::number(sum->CountNotNull) : QString(); break;
            case crSum: text = sum ? sum->SumText() : QString(); break;
            case crAverage: text = sum ? sum->AverageText() : QString(); break;
            case crMin: text = sum ? sum->MinText : QString(); break;
            case crMax: text = sum ? sum->MaxText : QString(); break;
            case crUser1: break;
            }
            // For these types Titel is not printed itself but is handed to FormatVariable to
            // format the value. Empty results skip this and stay empty.
            if (c->Typ != crText && !text.isEmpty())
                text = hvsPrintTools::FormatVariable(text, c->Titel);
            w.printTab(text);
        }
        w.newLine();
    }
}

void ThvsPrintGrid::EndTable(Writer &w)
{
    ThvsPrint *p = GetPrint();
    if (!EinSatzProSeite) {
        // With a mark pending, the rule is enclosed in the writer's before-last-page section.
        // Otherwise it is drawn only if more pages follow: on page 2 of 3, but not on page 3 of 3.
        if (!w.deferredMark.isEmpty()) {
            w.beginBeforeLastPage();
            Rule(w, 1);
            w.endBeforeLastPage();
        } else if (p->PageTotal() > w.currentPage()) {
            Rule(w, 1);
        }
    }
    w.clearTabs();
}

bool ThvsPrintGrid::Print(Writer &w, double x, double y, double available)
{
    ThvsPrintItem::Print(w, x, y, available);
    shade_ = 0;
    Pen.Apply(w);
    const double lh = w.lineHeight();
    int titleLines = 0, bandLines = 0;
    for (int k = 0; k < Columns.Count(); ++k)
        titleLines = std::max(titleLines, int(splitTitle(Columns.Items(k)->Titel, false).size()));
    for (int b = 0; b < Bands.Count(); ++b) {
        int m = 0;
        for (int k = 0; k < Bands.Items(b)->Columns.Count(); ++k)
            m = std::max(m, int(splitTitle(Bands.Items(b)->Columns.Items(k)->Titel, true).size()));
        bandLines += m;
    }
    // Titles and one full record have to fit together, so titles do not stand alone at the end of
    // a page. With 2 fields, 1 band line and 2 title lines at 0.5 each, need is 2.5.
    const double need = lh * (MaxFields() + bandLines + (PrintTitel ? titleLines : 0));
    CalcRight();
    // Exactly the needed height is refused as well. Nothing has been drawn yet, so the caller can
    // repeat the call on a new page.
    if (available != 0 && available <= need)
        return false;
    w.xPos = PrLeft;
    w.yPos = PrTop;
    w.newLine();
    PrintTitles(w, false);
    if (altText_) {
        w.setStyleBit(kv::report::fsBold, true);
        Rule(w, 1);
        // Centred over the columns, not over Width: columns of 8.0 in total put the middle 4.0
        // right of PrLeft.
        w.printCenter(AlternativeText, PrLeft + ColumnsWidth() / 2);
        w.newLine();
        w.setStyleBit(kv::report::fsBold, false);
        GetPrint()->InvalidateFontPen();
    } else if (entry_) {
        // IsPrintable has already loaded the first record, so each pass prints before it steps on.
        for (;;) {
            PrintRecord(w);
            PrintNested(w);
            if (!entry_->Next())
                break;
            // Asked only after Next has found another record, so the last record is not followed
            // by a page with titles alone.
            CheckPageBreak(w, true);
            // Set by the step to the record now waiting, so the sums of the finished group are
            // printed before that record.
            if (entry_->GroupChanged) {
                PrintSumRows(w, true);
                SetColumnTabs(w);
                w.yPos += 0.1;
                Rule(w, 1);
            }
        }
        // The break above skips the check inside the loop, so the last group gets its sums here,
        // ahead of the totals.
        if (entry_->GroupChanged)
            PrintSumRows(w, true);
        PrintSumRows(w, false);
    }
    PrBottom = w.lineTop();
    EndTable(w);
    return true;
}
