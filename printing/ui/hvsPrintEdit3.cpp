/*
 * Edits the columns, heading bands and sum rows of a table layout in a modal dialog, working on
 * copies so that Cancel leaves the table as it was. Init copies the table into the TGridView and
 * turns stored names into display names; WriteBack does the reverse after OK. The view paints the
 * copies to scale and records the painted rectangles, which is how a mouse press finds its cell. A
 * selection calls ShowSelected, which fills the page for that cell, and the input handlers write
 * straight into the selected object. The flag showing_ keeps this filling from being taken for
 * user input.
 */
#include "printing/ui/hvsPrintEdit3.h"

#include "foundation/HVS_Str.h"
#include "platform/core/kv_format.h"
#include "platform/ui/kv_pages.h"
#include "printing/hvsPrintEditTools.h"
#include "printing/ui/hvsPrintEdit1.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The position of a text is the numeric value of its ThvsPrintColResult: SumCellText looks it up
// by that value, and the handler of edSumTyp casts the chosen index back. A new type therefore
// needs its text at the matching position.
const QStringList &colResultTexts()
{
    static const QStringList t = {QStringLiteral("const. Text"), QStringLiteral("Wert (Gruppierung)"), QStringLiteral("Anzahl"),
                                  QStringLiteral("Anzahl (<>Null)"), QStringLiteral("Summe"), QStringLiteral("Durchschnitt"),
                                  QStringLiteral("Minimum"), QStringLiteral("Maximum")};
    return t;
}

// Cuts at the first arrow: "Kunde->Name" gives "Name", and a name without an arrow comes back
// whole.
QString afterArrow(const QString &s)
{
    const qsizetype k = s.indexOf(QLatin1String("->"));
    return k < 0 ? s : s.mid(k + 2);
}

template <class T>
void copyCollection(const TOwnedCollection<T> &from, TOwnedCollection<T> &to)
{
    // The target is emptied first, so source and target must be different collections; otherwise
    // the source would be gone before it is read.
    to.Clear();
    for (int k = 0; k < from.Count(); ++k)
        to.Add()->AssignProps(*from.Items(k));
}

QIcon arrowIcon(const QString &glyph)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(glyph.size() > 1 ? 10 : 15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(30, 60, 120));
    p.drawText(pm.rect(), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

QGroupBox *radioGroup(QWidget *parent, const QString &title, QButtonGroup *&group, const std::vector<std::pair<QString, int>> &buttons)
{
    auto *box = new QGroupBox(title, parent);
    auto *lay = new QHBoxLayout(box);
    // The group is a child of the box and goes with it. Each id is the enum value of its button,
    // which the idClicked handlers cast back to the justification.
    group = new QButtonGroup(box);
    for (const auto &[text, id] : buttons) {
        auto *b = new QRadioButton(text, box);
        group->addButton(b, id);
        lay->addWidget(b);
    }
    return box;
}

void clearRadio(QButtonGroup *g)
{
    // An exclusive group does not let its checked button be unchecked, so exclusiveness is lifted
    // while the buttons are cleared.
    g->setExclusive(false);
    for (QAbstractButton *b : g->buttons())
        b->setChecked(false);
    g->setExclusive(true);
}

void checkRadio(QButtonGroup *g, int id)
{
    // An id without a button clears the group rather than leaving the previous choice on show.
    // Checking a button from code does not emit idClicked, so nothing is written back by this.
    if (QAbstractButton *b = g->button(id))
        b->setChecked(true);
    else
        clearRadio(g);
}

} // namespace

// ---- TGridView ------------------------------------------------------------------------------------

TGridView::TGridView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GridView"));
    setMinimumSize(360, 200);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

// Total width of the columns, in the same unit as AvailableWidth. NewRow gives it to the first
// cell of a new row so that this cell spans the whole table.
double TGridView::ColumnsWidth() const
{
    double w = 0;
    for (int k = 0; k < Columns.Count(); ++k)
        w += Columns.Items(k)->Width;
    return w;
}

// Maps a kind to its collection of sum rows. Columns and bands get null, so a caller needs either
// the check or a kind it already knows to be one of the two sums.
ThvsPrintGridSumRows *TGridView::RowsOf(TGridCell::Kind k)
{
    return k == TGridCell::DetailSum ? &DetailSum : k == TGridCell::Sum ? &Sum : nullptr;
}

// Columns have no rows of their own and count as 0, which makes MoveRow and the row actions do
// nothing for them.
int TGridView::RowCount(TGridCell::Kind k)
{
    if (k == TGridCell::Band)
        return Bands.Count();
    if (ThvsPrintGridSumRows *r = RowsOf(k))
        return r->Count();
    return 0;
}

// For bands and sums the row must exist, as it is used without a check; for columns it is ignored.
int TGridView::CellCount(const TGridCell &c)
{
    switch (c.kind) {
    case TGridCell::Column: return Columns.Count();
    case TGridCell::Band: return Bands.Items(c.row)->Columns.Count();
    case TGridCell::DetailSum:
    case TGridCell::Sum: return RowsOf(c.kind)->Items(c.row)->Columns.Count();
    default: return 0;
    }
}

// Returns the selected object through the base type that columns, band cells and sum cells share,
// so the handlers for title, width and justification need not tell them apart. The indices in
// selected_ are not checked here: whoever removes or moves cells must call Select with a valid
// cell before this is used again.
ThvsPrintGridCustomColumn *TGridView::SelectedColumn() const
{
    switch (selected_.kind) {
    case TGridCell::Column: return Columns.Items(selected_.cell);
    case TGridCell::Band: return Bands.Items(selected_.row)->Columns.Items(selected_.cell);
    case TGridCell::DetailSum:
    case TGridCell::Sum: return SelectedSumCell();
    default: return nullptr;
    }
}

ThvsPrintGridColumn *TGridView::SelectedGridColumn() const
{
    return selected_.kind == TGridCell::Column ? Columns.Items(selected_.cell) : nullptr;
}

ThvsPrintGridSumCell *TGridView::SelectedSumCell() const
{
    if (selected_.kind == TGridCell::DetailSum)
        return DetailSum.Items(selected_.row)->Columns.Items(selected_.cell);
    if (selected_.kind == TGridCell::Sum)
        return Sum.Items(selected_.row)->Columns.Items(selected_.cell);
    return nullptr;
}

// Notifies even when the cell is the same as before. The editing methods rely on this: after a
// deletion the same indices can stand for another object, and the page has to be filled anew.
void TGridView::Select(const TGridCell &c)
{
    selected_ = c;
    update();
    if (OnSelectionChange)
        OnSelectionChange();
}

QString TGridView::SumCellText(const ThvsPrintGridSumCell &c) const
{
    const QString typ = colResultTexts().value(int(c.Typ));
    // Types above crCount work on a field and show it, such as "Summe(Betrag)" for the field
    // "Posten->Betrag". The others show their own text in front, such as "Gesamt(Anzahl)".
    if (c.Typ > crCount)
        return QStringLiteral("%1(%2)").arg(typ, afterArrow(c.FieldName));
    return QStringLiteral("%1(%2)").arg(c.Titel, typ);
}

// Answers from the rectangles of the last painting. Neighbouring cells share their border pixels,
// and there the cell painted first wins, which is the left or the upper one. A point outside them
// all gives a default cell, so a press on the empty area drops the selection.
TGridCell TGridView::CellAt(const QPoint &p) const
{
    for (const TPaintItem &h : hits_)
        if (h.rect.contains(p))
            return h.cell;
    return {};
}

QRect TGridView::CellRect(const TGridCell &c) const
{
    // A column is recorded once for its title and once for each field row, all under the same cell
    // value. The first match is the title when titles are printed, otherwise the topmost field
    // row.
    for (const TPaintItem &h : hits_)
        if (h.cell == c)
            return h.rect;
    return {};
}

void TGridView::mousePressEvent(QMouseEvent *e)
{
    Select(CellAt(e->position().toPoint()));
}

void TGridView::paintEvent(QPaintEvent *)
{
    // The list is built anew with each painting. It is emptied before the early return, so a view
    // without a usable width has no cells to hit, and the division by AvailableWidth below is
    // never reached with 0.
    hits_.clear();
    QPainter p(this);
    if (AvailableWidth <= 0)
        return;
    const QRect area = rect().adjusted(2, 2, -22, -2);
    const QFontMetrics fm(font());
    const int th = fm.height();
    // Turns a running width into a pixel position. A view 360 pixels wide leaves an area of 336;
    // with an AvailableWidth of 16, a first column of width 4 ends 336 * 4 / 16 = 84 pixels from
    // the left edge. Using the running sum instead of single widths keeps rounding errors from
    // adding up, and equal sums in different rows meet at the same pixel.
    auto xOf = [&](double cum) { return area.left() + int(area.width() * cum / AvailableWidth); };
    int y = area.top();
    const QColor highlight = palette().color(QPalette::Highlight);

    // one row of cells; lines: the texts of each cell (bottom-aligned), fill colour
    auto drawRow = [&](const std::vector<std::pair<TGridCell, double>> &cells, const std::vector<QStringList> &texts,
                       const std::vector<int> &aligns, const QColor &fill, bool bottom) {
        // The cell with the most lines sets the height of the whole row. With a font height of 15,
        // two lines give 2 * 16 + 1 = 33 pixels.
        int lines = 1;
        for (const QStringList &t : texts)
            lines = std::max(lines, int(t.size()));
        const int h = lines * (th + 1) + 1;
        double cum = 0;
        for (size_t k = 0; k < cells.size(); ++k) {
            const int x1 = xOf(cum);
            cum += cells[k].second;
            const QRect r(QPoint(x1, y), QPoint(xOf(cum), y + h));
            // Title and field rows of one column carry the same cell value, so selecting either
            // highlights the column in all of them.
            p.fillRect(r, cells[k].first == selected_ ? highlight : fill);
            p.setPen(cells[k].first == selected_ ? palette().color(QPalette::HighlightedText) : QColor(Qt::black));
            const QStringList &t = texts[k];
            // With bottom alignment a short text starts further down: one line in a row of three
            // starts at line index 2.
            const int first = bottom ? lines - int(t.size()) : 0;
            for (int l = 0; l < t.size(); ++l)
                p.drawText(QRect(r.left() + 2, y + 1 + (first + l) * (th + 1), r.width() - 4, th + 1), aligns[k] | Qt::AlignVCenter, t[l]);
            p.setPen(Qt::black);
            p.drawRect(r);
            hits_.push_back({cells[k].first, r});
        }
        // The next row starts on the bottom border of this one, so the two borders fall on the
        // same pixels.
        y += h;
    };
    // Block justification has no counterpart here and is drawn centred, just as ShowSelected shows
    // it as centred.
    auto align = [](TPrintJustify j) { return j == pjRight ? Qt::AlignRight : j == pjLeft ? Qt::AlignLeft : Qt::AlignHCenter; };

    const QColor silver(192, 192, 192), moneyGreen(192, 220, 192), medGray(160, 160, 164);
    for (int b = 0; b < Bands.Count(); ++b) {
        std::vector<std::pair<TGridCell, double>> cells;
        std::vector<QStringList> texts;
        std::vector<int> al;
        const auto &cols = Bands.Items(b)->Columns;
        for (int c = 0; c < cols.Count(); ++c) {
            cells.push_back({{TGridCell::Band, b, c}, cols.Items(c)->Width});
            // A "|" in a title is a line break; the caption editor joins its lines with the same
            // character.
            texts.push_back(cols.Items(c)->Titel.split(QLatin1Char('|')));
            al.push_back(align(cols.Items(c)->Justify));
        }
        drawRow(cells, texts, al, silver, true);
    }
    int maxFields = 0;
    for (int c = 0; c < Columns.Count(); ++c)
        maxFields = std::max(maxFields, Columns.Items(c)->Fields.Count());
    if (PrintTitles && Columns.Count() > 0) {
        std::vector<std::pair<TGridCell, double>> cells;
        std::vector<QStringList> texts;
        std::vector<int> al;
        for (int c = 0; c < Columns.Count(); ++c) {
            cells.push_back({{TGridCell::Column, -1, c}, Columns.Items(c)->Width});
            texts.push_back(Columns.Items(c)->Titel.split(QLatin1Char('|')));
            al.push_back(align(Columns.Items(c)->Justify));
        }
        drawRow(cells, texts, al, silver, true);
    }
    // At least one row is drawn even when no column has a field, so that columns can still be seen
    // and clicked while titles are switched off.
    for (int f = 0; f < std::max(1, maxFields) && Columns.Count() > 0; ++f) {
        std::vector<std::pair<TGridCell, double>> cells;
        std::vector<QStringList> texts;
        std::vector<int> al;
        for (int c = 0; c < Columns.Count(); ++c) {
            const ThvsPrintGridColumn *col = Columns.Items(c);
            cells.push_back({{TGridCell::Column, -1, c}, col->Width});
            QString t;
            int a = align(col->Justify);
            // A column with fewer fields than the longest one still gets an empty cell, which
            // keeps the row complete and clickable. A field without its own justification takes
            // that of its column.
            if (f < col->Fields.Count()) {
                const ThvsPrintGridField *fd = col->Fields.Items(f);
                t = afterArrow(fd->FieldName);
                if (fd->Justify == tjLeft) a = Qt::AlignLeft;
                else if (fd->Justify == tjCenter) a = Qt::AlignHCenter;
                else if (fd->Justify == tjRight) a = Qt::AlignRight;
            }
            texts.push_back({t});
            al.push_back(a);
        }
        drawRow(cells, texts, al, Qt::white, false);
    }
    auto sumRows = [&](ThvsPrintGridSumRows &rows, TGridCell::Kind kind, const QColor &fill) {
        for (int r = 0; r < rows.Count(); ++r) {
            std::vector<std::pair<TGridCell, double>> cells;
            std::vector<QStringList> texts;
            std::vector<int> al;
            const auto &cols = rows.Items(r)->Columns;
            for (int c = 0; c < cols.Count(); ++c) {
                cells.push_back({{kind, r, c}, cols.Items(c)->Width});
                texts.push_back({SumCellText(*cols.Items(c))});
                al.push_back(align(cols.Items(c)->Justify));
            }
            drawRow(cells, texts, al, fill, false);
        }
    };
    // Without grouping the subtotal rows are not painted and so cannot be selected, though the
    // copies are kept and written back.
    if (GroupFooter)
        sumRows(DetailSum, TGridCell::DetailSum, moneyGreen);
    sumRows(Sum, TGridCell::Sum, medGray);
    // the table ends here on paper
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(area.right(), area.top(), area.right(), area.bottom());
}

// ---- TfmEditGrid ------------------------------------------------------------------------------------

TfmEditGrid::TfmEditGrid(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmEditGrid"));
    setWindowTitle(QStringLiteral("Tabelle bearbeiten"));
    resize(900, 520);
    auto *lay = new QVBoxLayout(this);
    auto *tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("ToolBar1"));
    auto act = [this](const char *name, const QString &text, const QString &glyph) {
        auto *a = new QAction(arrowIcon(glyph), text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(text);
        return a;
    };
    acUp = act("acUp", QStringLiteral("nach oben verschieben"), QStringLiteral("▲"));
    acDown = act("acDown", QStringLiteral("nach unten verschieben"), QStringLiteral("▼"));
    acLeft = act("acLeft", QStringLiteral("nach links verschieben"), QStringLiteral("◀"));
    acRight = act("acRight", QStringLiteral("nach rechts verschieben"), QStringLiteral("▶"));
    acNewBand = act("acNewBand", QStringLiteral("Überschrift"), QStringLiteral("≡"));
    acNewDetailSum = act("acNewDetailSum", QStringLiteral("Zwischensumme"), QStringLiteral("Σ"));
    acNewSum = act("acNewSum", QStringLiteral("Summe"), QStringLiteral("Σ"));
    acNewCol = act("acNewCol", QStringLiteral("neue Spalte"), QStringLiteral("+"));
    acDel = act("acDel", QStringLiteral("Spalte löschen"), QStringLiteral("✕"));
    tb->addActions({acUp, acDown, acLeft, acRight});
    auto *rowButton = new QToolButton(tb);
    rowButton->setObjectName(QStringLiteral("btnNewRow"));
    rowButton->setIcon(arrowIcon(QStringLiteral("≡")));
    rowButton->setToolTip(QStringLiteral("neue Zeile"));
    rowButton->setPopupMode(QToolButton::InstantPopup);
    auto *mmRow = new QMenu(rowButton);
    mmRow->setObjectName(QStringLiteral("mmRow"));
    mmRow->addActions({acNewBand, acNewDetailSum, acNewSum});
    rowButton->setMenu(mmRow);
    tb->addWidget(rowButton);
    tb->addActions({acNewCol, acDel});
    lay->addWidget(tb);

    auto *body = new QHBoxLayout;
    View = new TGridView(this);
    body->addWidget(View, 3);
    pcSeiten = new kvui::TkvPageControl(this);
    pcSeiten->setObjectName(QStringLiteral("pcSeiten"));
    pcSeiten->setMinimumWidth(330);
    body->addWidget(pcSeiten, 2);
    lay->addLayout(body, 1);

    // fields page
    tsFelder = new QWidget;
    auto *fl = new QVBoxLayout(tsFelder);
    fl->addWidget(new QLabel(QStringLiteral("Titel"), tsFelder));
    edCaption = new TkvCompletionEdit(tsFelder);
    edCaption->setObjectName(QStringLiteral("edCaption"));
    edCaption->setMaximumHeight(60);
    fl->addWidget(edCaption);
    fl->addWidget(new QLabel(QStringLiteral("[Strg]+Leertaste -> Variable einfügen"), tsFelder));
    auto *wrow = new QHBoxLayout;
    wrow->addWidget(new QLabel(QStringLiteral("Weite"), tsFelder));
    edWeite = new QLineEdit(tsFelder);
    edWeite->setObjectName(QStringLiteral("edWeite"));
    wrow->addWidget(edWeite);
    cbLeer = new QCheckBox(QStringLiteral("auch leer drucken"), tsFelder);
    cbLeer->setObjectName(QStringLiteral("cbLeer"));
    wrow->addWidget(cbLeer);
    fl->addLayout(wrow);
    rgJustify = radioGroup(tsFelder, QStringLiteral(" Ausrichtung "), justifyGroup,
                           {{QStringLiteral("Links"), pjLeft}, {QStringLiteral("Zentriert"), pjCenter}, {QStringLiteral("Rechts"), pjRight}});
    rgJustify->setObjectName(QStringLiteral("rgJustify"));
    fl->addWidget(rgJustify);
    gbVariablen = new QGroupBox(QStringLiteral(" Felder "), tsFelder);
    gbVariablen->setObjectName(QStringLiteral("gbVariablen"));
    auto *gl = new QVBoxLayout(gbVariablen);
    auto *addRow = new QHBoxLayout;
    edVariablen = new QComboBox(gbVariablen);
    edVariablen->setObjectName(QStringLiteral("edVariablen"));
    btnAddVariable = new QPushButton(QStringLiteral("Hinzufügen"), gbVariablen);
    btnAddVariable->setObjectName(QStringLiteral("btnAddVariable"));
    addRow->addWidget(edVariablen, 1);
    addRow->addWidget(btnAddVariable);
    gl->addLayout(addRow);
    auto *listRow = new QHBoxLayout;
    lbVariablen = new QListWidget(gbVariablen);
    lbVariablen->setObjectName(QStringLiteral("lbVariablen"));
    listRow->addWidget(lbVariablen, 1);
    auto *fieldButtons = new QVBoxLayout;
    acVariableUp = act("acVariableUp", QStringLiteral("Feld nach oben"), QStringLiteral("▲"));
    acVariableDown = act("acVariableDown", QStringLiteral("Feld nach unten"), QStringLiteral("▼"));
    acVariableDel = act("acVariableDel", QStringLiteral("Feld löschen"), QStringLiteral("✕"));
    for (QAction *a : {acVariableUp, acVariableDown, acVariableDel}) {
        auto *b = new QToolButton(gbVariablen);
        b->setDefaultAction(a);
        fieldButtons->addWidget(b);
    }
    fieldButtons->addStretch();
    listRow->addLayout(fieldButtons);
    gl->addLayout(listRow);
    rgFieldJustify = radioGroup(gbVariablen, QStringLiteral(" Ausrichtung "), fieldJustifyGroup,
                                {{QStringLiteral("Vorgabe"), tjNone}, {QStringLiteral("Links"), tjLeft}, {QStringLiteral("Zentriert"), tjCenter}, {QStringLiteral("Rechts"), tjRight}});
    rgFieldJustify->setObjectName(QStringLiteral("rgFieldJustify"));
    gl->addWidget(rgFieldJustify);
    fl->addWidget(gbVariablen, 1);
    cbTitel = new QCheckBox(QStringLiteral("Titel der Spalten drucken"), tsFelder);
    cbTitel->setObjectName(QStringLiteral("cbTitel"));
    fl->addWidget(cbTitel);
    pcSeiten->addTab(tsFelder, QStringLiteral("Felder"));

    // sums page
    tsSummen = new QWidget;
    auto *sl = new QFormLayout(tsSummen);
    edSumText = new QLineEdit(tsSummen);
    edSumText->setObjectName(QStringLiteral("edSumText"));
    edSumWeite = new QLineEdit(tsSummen);
    edSumWeite->setObjectName(QStringLiteral("edSumWeite"));
    edSumTyp = new QComboBox(tsSummen);
    edSumTyp->setObjectName(QStringLiteral("edSumTyp"));
    edSumField = new QComboBox(tsSummen);
    edSumField->setObjectName(QStringLiteral("edSumField"));
    lbSumField = new QLabel(QStringLiteral("Feld"), tsSummen);
    sl->addRow(QStringLiteral("Text"), edSumText);
    sl->addRow(QStringLiteral("Weite"), edSumWeite);
    sl->addRow(QStringLiteral("Typ"), edSumTyp);
    sl->addRow(lbSumField, edSumField);
    QGroupBox *rgSum = radioGroup(tsSummen, QStringLiteral(" Ausrichtung "), sumJustifyGroup,
                                  {{QStringLiteral("Links"), pjLeft}, {QStringLiteral("Zentriert"), pjCenter}, {QStringLiteral("Rechts"), pjRight}});
    rgSum->setObjectName(QStringLiteral("rgSumJustify"));
    sl->addRow(rgSum);
    pcSeiten->addTab(tsSummen, QStringLiteral("Summen"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Connected once both pages exist, because ShowSelected and the update methods reach into the
    // widgets of either page.
    View->OnSelectionChange = [this] { ShowSelected(); };
    connect(acUp, &QAction::triggered, this, [this] { MoveRow(-1); });
    connect(acDown, &QAction::triggered, this, [this] { MoveRow(1); });
    connect(acLeft, &QAction::triggered, this, [this] { MoveCell(-1); });
    connect(acRight, &QAction::triggered, this, [this] { MoveCell(1); });
    connect(acNewBand, &QAction::triggered, this, [this] { NewRow(TGridCell::Band); });
    connect(acNewDetailSum, &QAction::triggered, this, [this] { NewRow(TGridCell::DetailSum); });
    connect(acNewSum, &QAction::triggered, this, [this] { NewRow(TGridCell::Sum); });
    connect(acNewCol, &QAction::triggered, this, &TfmEditGrid::NewCell);
    connect(acDel, &QAction::triggered, this, &TfmEditGrid::DeleteCell);
    connect(acVariableUp, &QAction::triggered, this, [this] { MoveField(-1); });
    connect(acVariableDown, &QAction::triggered, this, [this] { MoveField(1); });
    connect(acVariableDel, &QAction::triggered, this, [this] {
        ThvsPrintGridColumn *col = View->SelectedGridColumn();
        const int k = lbVariablen->currentRow();
        if (!col || k < 0 || k >= col->Fields.Count())
            return;
        // ShowSelected refills the list and loses its current row, so the row is set afterwards.
        // Deleting index 2 of three fields selects min(2, 1) = 1; deleting the only field gives
        // -1, which means no row.
        col->Fields.Delete(k);
        ShowSelected();
        lbVariablen->setCurrentRow(std::min(k, int(col->Fields.Count()) - 1));
        Changed();
    });

    connect(edCaption, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText and clear emit textChanged as well, so without this check showing a cell
        // would write its title back.
        if (showing_)
            return;
        if (ThvsPrintGridCustomColumn *c = View->SelectedColumn()) {
            QStringList lines = edCaption->Lines();
            // Blank lines at the end are dropped while those in between stay: "Menge", "Stück" and
            // an empty line become "Menge|Stück".
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
                lines.removeLast();
            c->Titel = lines.join(QLatin1Char('|'));
            Changed();
        }
    });
    auto widthEdit = [this](const QString &text) {
        if (showing_)
            return;
        // Runs on each keystroke, so half-typed input must do no harm. Text that is not a number
        // falls back to 0, and as only values above 0.1 are taken, the last good width stays in
        // force. textEdited reports user input only, not setText.
        const double w = HVS_Str::StrToFloatDefPoint(text, 0);
        if (ThvsPrintGridCustomColumn *c = View->SelectedColumn(); c && w > 0.1) {
            c->Width = w;
            Changed();
        }
    };
    connect(edWeite, &QLineEdit::textEdited, this, widthEdit);
    connect(edSumWeite, &QLineEdit::textEdited, this, widthEdit);
    auto justifyEdit = [this](int id) {
        if (showing_)
            return;
        // Serves the radio groups of both pages, since SelectedColumn also returns sum cells.
        if (ThvsPrintGridCustomColumn *c = View->SelectedColumn()) {
            c->Justify = TPrintJustify(id);
            Changed();
        }
    };
    connect(justifyGroup, &QButtonGroup::idClicked, this, justifyEdit);
    connect(sumJustifyGroup, &QButtonGroup::idClicked, this, justifyEdit);
    // toggled also fires when ShowSelected sets the box, including the case without a column where
    // it is simply checked; hence the test of both the column and showing_.
    connect(cbLeer, &QCheckBox::toggled, this, [this](bool on) {
        if (ThvsPrintGridColumn *c = View->SelectedGridColumn(); c && !showing_) {
            c->AlwaysPrint = on;
            Changed();
        }
    });
    // Belongs to the whole table, not to the selected cell, so it works without a selection. Init
    // stores the same value in the view before it sets the box, which makes the call from there
    // harmless.
    connect(cbTitel, &QCheckBox::toggled, this, [this](bool on) {
        View->PrintTitles = on;
        Changed();
    });
    connect(edVariablen, &QComboBox::currentIndexChanged, this, [this](int k) { btnAddVariable->setEnabled(k >= 0 && View->SelectedGridColumn()); });
    connect(btnAddVariable, &QPushButton::clicked, this, [this] {
        ThvsPrintGridColumn *col = View->SelectedGridColumn();
        if (!col || edVariablen->currentIndex() < 0)
            return;
        // The entry is a display name, as are all field names in the view; WriteBack translates
        // it. ShowSelected then resets the combo box and disables the button, so adding another
        // field takes a new choice.
        col->Fields.Add()->FieldName = edVariablen->currentText();
        ShowSelected();
        lbVariablen->setCurrentRow(col->Fields.Count() - 1);
        Changed();
    });
    connect(lbVariablen, &QListWidget::currentRowChanged, this, [this] { UpdateFieldActions(); });
    connect(fieldJustifyGroup, &QButtonGroup::idClicked, this, [this](int id) {
        ThvsPrintGridColumn *col = View->SelectedGridColumn();
        const int k = lbVariablen->currentRow();
        if (col && k >= 0 && k < col->Fields.Count() && !showing_) {
            col->Fields.Items(k)->Justify = TTabJustify(id);
            Changed();
        }
    });
    connect(edSumText, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (ThvsPrintGridSumCell *c = View->SelectedSumCell(); c && !showing_) {
            c->Titel = t;
            Changed();
        }
    });
    connect(edSumTyp, &QComboBox::currentIndexChanged, this, [this](int k) {
        if (ThvsPrintGridSumCell *c = View->SelectedSumCell(); c && !showing_ && k >= 0) {
            // The index is the type, see colResultTexts. The stored field name is kept when the
            // type needs none, so switching back brings the field into effect again.
            c->Typ = ThvsPrintColResult(k);
            edSumField->setEnabled(k > crCount);
            lbSumField->setEnabled(k > crCount);
            Changed();
        }
    });
    connect(edSumField, &QComboBox::currentIndexChanged, this, [this](int k) {
        // The index -1, set when the stored field is not in the list, is not taken as a choice and
        // leaves the name as it is.
        if (ThvsPrintGridSumCell *c = View->SelectedSumCell(); c && !showing_ && k >= 0) {
            c->FieldName = edSumField->itemText(k);
            Changed();
        }
    });
}

void TfmEditGrid::Init(ThvsPrintGrid &table, double availableWidth)
{
    // Init is meant to run once on a new dialog: the combo boxes are filled with addItems and
    // never cleared, so a second call would list the fields twice. WriteBack depends on print_
    // being set here.
    print_ = table.GetPrint();
    QStringList fields;
    print_->FillFieldList(&table, fields, false);
    edVariablen->addItems(fields);
    edVariablen->setCurrentIndex(-1);
    // Titles are completed with the fields of the surrounding container, not those of the table
    // itself. A table without a container gets no suggestions.
    if (table.Container()) {
        QStringList ctx;
        print_->FillFieldList(table.Container(), ctx, false);
        QStringList shown;
        for (const QString &c : ctx)
            shown << QStringLiteral("[%1]").arg(c);
        edCaption->SetChoices(shown);
    }
    QStringList sumFields;
    print_->FillFieldList(&table, sumFields, true);
    edSumField->addItems(sumFields);
    edSumTyp->addItems(colResultTexts());

    View->GroupFooter = !table.GroupBy.isEmpty();
    View->PrintTitles = table.PrintTitel;
    View->AvailableWidth = availableWidth;
    const ThvsPrint &p = *print_;
    copyCollection(table.Columns, View->Columns);
    for (int k = 0; k < View->Columns.Count(); ++k) {
        ThvsPrintGridColumn *c = View->Columns.Items(k);
        // From here on the view holds display names and display placeholders only. Each
        // translation in Init has its counterpart in WriteBack; a new translated text needs both,
        // or display names would end up in the layout.
        c->Titel = hvsPrintEditTools::TranslatePlaceholders(p, c->Titel, true);
        for (int f = 0; f < c->Fields.Count(); ++f)
            c->Fields.Items(f)->FieldName = hvsPrintEditTools::NameToDisplay(p, c->Fields.Items(f)->FieldName);
    }
    // Rows are added one by one and their cells copied explicitly, since the names inside the
    // cells have to be translated as well.
    auto sums = [&](const ThvsPrintGridSumRows &from, ThvsPrintGridSumRows &to) {
        to.Clear();
        for (int r = 0; r < from.Count(); ++r) {
            ThvsPrintGridSumRow *row = to.Add();
            copyCollection(from.Items(r)->Columns, row->Columns);
            for (int c = 0; c < row->Columns.Count(); ++c)
                row->Columns.Items(c)->FieldName = hvsPrintEditTools::NameToDisplay(p, row->Columns.Items(c)->FieldName);
        }
    };
    sums(table.DetailSum, View->DetailSum);
    sums(table.Sum, View->Sum);
    View->Bands.Clear();
    for (int r = 0; r < table.Bands.Count(); ++r) {
        ThvsPrintGridBand *band = View->Bands.Add();
        copyCollection(table.Bands.Items(r)->Columns, band->Columns);
        for (int c = 0; c < band->Columns.Count(); ++c)
            band->Columns.Items(c)->Titel = hvsPrintEditTools::TranslatePlaceholders(p, band->Columns.Items(c)->Titel, true);
    }
    // A table without columns starts with one column of width 2 for each field that has an arrow:
    // "Posten->Menge" gets the title "Menge". The names come from the display list and need no
    // translation. These columns exist only in the view, so Cancel leaves the table empty.
    if (View->Columns.Count() == 0)
        for (const QString &f : fields)
            if (f.contains(QLatin1String("->"))) {
                ThvsPrintGridColumn *c = View->Columns.Add();
                c->Width = 2.0;
                c->Fields.Add()->FieldName = f;
                c->Titel = afterArrow(f);
            }
    {
        QScopedValueRollback guard(showing_, true);
        cbTitel->setChecked(table.PrintTitel);
    }
    pcSeiten->setCurrentWidget(tsFelder);
    ShowSelected();
}

void TfmEditGrid::WriteBack(ThvsPrintGrid &table) const
{
    // Init must have run before, as print_ comes from there. GroupFooter and AvailableWidth are
    // not written back, because they only steer the drawing and the actions.
    const ThvsPrint &p = *print_;
    copyCollection(View->Columns, table.Columns);
    for (int k = 0; k < table.Columns.Count(); ++k) {
        ThvsPrintGridColumn *c = table.Columns.Items(k);
        c->Titel = hvsPrintEditTools::TranslatePlaceholders(p, c->Titel, false);
        for (int f = 0; f < c->Fields.Count(); ++f)
            c->Fields.Items(f)->FieldName = hvsPrintEditTools::DisplayToName(p, c->Fields.Items(f)->FieldName);
    }
    auto sums = [&](const ThvsPrintGridSumRows &from, ThvsPrintGridSumRows &to) {
        to.Clear();
        for (int r = 0; r < from.Count(); ++r) {
            ThvsPrintGridSumRow *row = to.Add();
            copyCollection(from.Items(r)->Columns, row->Columns);
            for (int c = 0; c < row->Columns.Count(); ++c)
                row->Columns.Items(c)->FieldName = hvsPrintEditTools::DisplayToName(p, row->Columns.Items(c)->FieldName);
        }
    };
    // Subtotals are written back even when the table is not grouped and they were never shown, so
    // they are not lost by editing.
    sums(View->DetailSum, table.DetailSum);
    sums(View->Sum, table.Sum);
    table.Bands.Clear();
    for (int r = 0; r < View->Bands.Count(); ++r) {
        ThvsPrintGridBand *band = table.Bands.Add();
        copyCollection(View->Bands.Items(r)->Columns, band->Columns);
        for (int c = 0; c < band->Columns.Count(); ++c)
            band->Columns.Items(c)->Titel = hvsPrintEditTools::TranslatePlaceholders(p, band->Columns.Items(c)->Titel, false);
    }
    table.PrintTitel = View->PrintTitles;
}

// For changes that keep the selection. Those that add, remove or move cells go through Select
// instead, which also fills the page anew.
void TfmEditGrid::Changed()
{
    View->update();
    UpdateActions();
}

void TfmEditGrid::ShowSelected()
{
    // The guard restores the former value instead of setting false. That matters because
    // UpdateFieldActions sets its own guard while this one is active, also when clearing the list
    // triggers it, and showing_ has to stay true until this method ends.
    QScopedValueRollback guard(showing_, true);
    const TGridCell sel = View->Selected();
    if (ThvsPrintGridSumCell *s = View->SelectedSumCell()) {
        pcSeiten->setCurrentWidget(tsSummen);
        edSumText->setText(s->Titel);
        // A field missing from the list shows no entry, and thanks to the guard the stored name is
        // not touched.
        edSumField->setCurrentIndex(edSumField->findText(s->FieldName));
        // Shows at most four decimals. The stored width keeps its full value until the user types,
        // since setText does not emit textEdited.
        edSumWeite->setText(kv::FormatFloat(QStringLiteral("0.####"), s->Width));
        edSumTyp->setCurrentIndex(int(s->Typ) < edSumTyp->count() ? int(s->Typ) : -1);
        edSumField->setEnabled(s->Typ > crCount);
        lbSumField->setEnabled(s->Typ > crCount);
        // Block justification appears as centred, but the cell keeps it until one of the buttons
        // is clicked.
        checkRadio(sumJustifyGroup, s->Justify == pjBlock ? pjCenter : s->Justify);
    } else {
        pcSeiten->setCurrentWidget(tsFelder);
        ThvsPrintGridCustomColumn *c = View->SelectedColumn();
        ThvsPrintGridColumn *col = View->SelectedGridColumn();
        edCaption->setEnabled(c);
        edWeite->setEnabled(c);
        rgJustify->setEnabled(c);
        gbVariablen->setEnabled(col);
        cbLeer->setEnabled(col);
        edVariablen->setCurrentIndex(-1);
        // The line above emits no signal when the index was already -1, so the button is disabled
        // explicitly.
        btnAddVariable->setEnabled(false);
        lbVariablen->clear();
        if (col) {
            cbLeer->setChecked(col->AlwaysPrint);
            lbVariablen->addItems(col->Fields.ToStrings());
        } else {
            cbLeer->setChecked(true);
        }
        if (c) {
            edCaption->SetLines(c->Titel.split(QLatin1Char('|')));
            edWeite->setText(kv::FloatToStr(c->Width));
            checkRadio(justifyGroup, c->Justify == pjBlock ? pjCenter : c->Justify);
            // Moves the focus after a click in the view, so typing changes the title of the chosen
            // cell at once.
            edCaption->setFocus();
        } else {
            edCaption->clear();
            edWeite->clear();
            clearRadio(justifyGroup);
        }
    }
    (void)sel;
    UpdateFieldActions();
    UpdateActions();
}

void TfmEditGrid::UpdateFieldActions()
{
    // Also runs when a sum cell is selected. The list may then still hold the fields of an earlier
    // column, but col is null and so the field actions are disabled.
    ThvsPrintGridColumn *col = View->SelectedGridColumn();
    const int k = lbVariablen->currentRow();
    const int n = col ? col->Fields.Count() : 0;
    acVariableUp->setEnabled(col && k > 0);
    acVariableDown->setEnabled(col && k >= 0 && k < n - 1);
    acVariableDel->setEnabled(col && k >= 0);
    rgFieldJustify->setEnabled(col && k >= 0);
    // Set before the radio buttons change and released on return, back to the value the caller
    // had.
    QScopedValueRollback guard(showing_, true);
    if (col && k >= 0 && k < n) {
        const TTabJustify j = col->Fields.Items(k)->Justify;
        checkRadio(fieldJustifyGroup, j == tjLeft || j == tjCenter || j == tjRight ? j : tjNone);
    } else {
        clearRadio(fieldJustifyGroup);
    }
}

void TfmEditGrid::UpdateActions()
{
    // For columns s.row is -1 and for no selection the kind is None, so the row actions depend on
    // rowKind and not on the row alone.
    const TGridCell s = View->Selected();
    const bool rowKind = s.kind == TGridCell::Band || s.kind == TGridCell::DetailSum || s.kind == TGridCell::Sum;
    acUp->setEnabled(rowKind && s.row > 0);
    acDown->setEnabled(rowKind && s.row < View->RowCount(s.kind) - 1);
    acLeft->setEnabled(s.kind != TGridCell::None && s.cell > 0);
    acRight->setEnabled(s.kind != TGridCell::None && s.cell < View->CellCount(s) - 1);
    acNewDetailSum->setEnabled(View->GroupFooter);
    acNewCol->setEnabled(s.kind != TGridCell::None);
    // The last cell of a band or sum row may be deleted, which removes the row. The last column
    // may not, as a table keeps at least one.
    acDel->setEnabled(rowKind || (s.kind == TGridCell::Column && View->Columns.Count() > 1));
}

void TfmEditGrid::NewRow(TGridCell::Kind kind)
{
    if (kind == TGridCell::DetailSum && !View->GroupFooter)
        return;
    const TGridCell s = View->Selected();
    const double width = View->ColumnsWidth();
    int at;
    if (kind == TGridCell::Band) {
        View->Bands.Add();
        at = View->Bands.Count() - 1;
        // With a row of the same kind selected, the new row takes its place and pushes it down:
        // with three bands and row 1 selected, the new band is added at index 3 and moved to 1.
        // Otherwise it stays at the end.
        if (s.kind == kind) {
            View->Bands.Move(at, s.row);
            at = s.row;
        }
        // A row is never left without a cell, because the Select at the end points to cell 0 and
        // DeleteCell removes rows that have become empty.
        auto *c = View->Bands.Items(at)->Columns.Add();
        c->Width = width;
        c->Justify = pjCenter;
    } else {
        ThvsPrintGridSumRows *rows = View->RowsOf(kind);
        rows->Add();
        at = rows->Count() - 1;
        if (s.kind == kind) {
            rows->Move(at, s.row);
            at = s.row;
        }
        auto *c = rows->Items(at)->Columns.Add();
        c->Width = width;
        c->Justify = pjCenter;
    }
    View->Select({kind, at, 0});
}

void TfmEditGrid::NewCell()
{
    const TGridCell s = View->Selected();
    switch (s.kind) {
    case TGridCell::Column:
        View->Columns.Add();
        // Added at the end and then moved behind the selected cell. With four columns and cell 1
        // selected, the new one goes from index 4 to 2, and the Select below picks it.
        View->Columns.Move(View->Columns.Count() - 1, s.cell + 1);
        break;
    case TGridCell::Band: {
        auto &cols = View->Bands.Items(s.row)->Columns;
        cols.Add();
        cols.Move(cols.Count() - 1, s.cell + 1);
        break;
    }
    case TGridCell::DetailSum:
    case TGridCell::Sum: {
        auto &cols = View->RowsOf(s.kind)->Items(s.row)->Columns;
        cols.Add();
        cols.Move(cols.Count() - 1, s.cell + 1);
        break;
    }
    default:
        return;
    }
    View->Select({s.kind, s.row, s.cell + 1});
}

void TfmEditGrid::DeleteCell()
{
    const TGridCell s = View->Selected();
    switch (s.kind) {
    case TGridCell::Column:
        if (View->Columns.Count() <= 1)
            return;
        View->Columns.Delete(s.cell);
        // The right neighbour moves up into the gap and becomes selected; after deleting the last
        // of four columns it is min(3, 2) = 2. The row is -1, as paintEvent uses for columns,
        // otherwise the comparison with selected_ would fail and nothing would be highlighted.
        View->Select({s.kind, -1, std::min(s.cell, View->Columns.Count() - 1)});
        return;
    case TGridCell::Band: {
        auto &cols = View->Bands.Items(s.row)->Columns;
        cols.Delete(s.cell);
        // An emptied row is removed with its last cell. The selection is dropped, since its row
        // index may no longer exist.
        if (cols.Count() == 0) {
            View->Bands.Delete(s.row);
            View->Select({});
        } else {
            View->Select({s.kind, s.row, std::min(s.cell, cols.Count() - 1)});
        }
        return;
    }
    case TGridCell::DetailSum:
    case TGridCell::Sum: {
        ThvsPrintGridSumRows *rows = View->RowsOf(s.kind);
        auto &cols = rows->Items(s.row)->Columns;
        cols.Delete(s.cell);
        if (cols.Count() == 0) {
            rows->Delete(s.row);
            View->Select({});
        } else {
            View->Select({s.kind, s.row, std::min(s.cell, cols.Count() - 1)});
        }
        return;
    }
    default:
        return;
    }
}

void TfmEditGrid::MoveRow(int delta)
{
    const TGridCell s = View->Selected();
    const int to = s.row + delta;
    // RowCount is 0 for columns and for no selection, so these end here whatever the direction.
    if (to < 0 || to >= View->RowCount(s.kind))
        return;
    if (s.kind == TGridCell::Band)
        View->Bands.Move(s.row, to);
    else if (ThvsPrintGridSumRows *rows = View->RowsOf(s.kind))
        rows->Move(s.row, to);
    else
        return;
    // The selection follows the moved row; the cell index stays valid because the row keeps its
    // cells.
    View->Select({s.kind, to, s.cell});
}

void TfmEditGrid::MoveCell(int delta)
{
    const TGridCell s = View->Selected();
    const int to = s.cell + delta;
    // The test for None comes first, and CellCount is asked only for a selected cell whose row
    // exists. The last branch below can therefore rely on RowsOf returning a collection.
    if (s.kind == TGridCell::None || to < 0 || to >= View->CellCount(s))
        return;
    if (s.kind == TGridCell::Column)
        View->Columns.Move(s.cell, to);
    else if (s.kind == TGridCell::Band)
        View->Bands.Items(s.row)->Columns.Move(s.cell, to);
    else
        View->RowsOf(s.kind)->Items(s.row)->Columns.Move(s.cell, to);
    View->Select({s.kind, s.row, to});
}

void TfmEditGrid::MoveField(int delta)
{
    ThvsPrintGridColumn *col = View->SelectedGridColumn();
    const int k = lbVariablen->currentRow();
    if (!col || k < 0 || k + delta < 0 || k + delta >= col->Fields.Count())
        return;
    col->Fields.Move(k, k + delta);
    // Refilling the list loses the current row, so the new position is set afterwards. Moving
    // field 2 up selects row 1, and a repeated click moves the same field on.
    ShowSelected();
    lbVariablen->setCurrentRow(k + delta);
    Changed();
}

namespace hvsPrintEdit3 {

bool EditTable(ThvsPrintGrid &table, double availableWidth)
{
    TfmEditGrid form(QApplication::activeWindow());
    form.Init(table, availableWidth);
    // Up to here the table has only been read. Its columns, bands and sums are replaced as a whole
    // in WriteBack, so pointers to its former columns or cells must not be kept across this call.
    if (form.exec() != QDialog::Accepted)
        return false;
    form.WriteBack(table);
    return true;
}

} // namespace hvsPrintEdit3
