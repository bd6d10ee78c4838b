/*
 * Browses the tables of a database definition: a searchable list on the left, and pages for
 * fields, data, history and free SQL on the right. SetDef fills the list and selects the first
 * table; each selection goes through SelectTable, which empties the pages and lets fillPage load
 * just the visible one. The other pages load when their tab is opened, with filled_ remembering
 * which are done. Data, history and SQL share the transaction tr_, and their results go through
 * the same Fill, which caps the rows and records nulls.
 */
#include "database/tools/ui/hvsFIBDBInfoFrame.h"

#include "database/schema/hvsIBDef.h"
#include "database/tools/hvsFIBDBInfo.h"
#include "database/tools/ui/fm_hvsFIBDBInfoHistory.h"
#include "foundation/ui/HVS_StrDlg.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_pages.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hvsFIBDBInfoGrid {

// Creates the grid together with a hidden label that tells of cut rows. The label is linked by a
// dynamic property, so Fill can reach it from the grid alone; placing it in a layout is left to
// the caller, through CutNote.
QTableWidget *NewGrid(QWidget *parent, const char *name)
{
    auto *g = new QTableWidget(parent);
    g->setObjectName(QLatin1String(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->verticalHeader()->hide();
    auto *note = new QLabel(parent);
    note->setObjectName(QLatin1String(name) + QStringLiteral("Gekappt"));
    note->setText(QStringLiteral("Es werden nur die ersten %1 Zeilen angezeigt.").arg(MaxRows));
    note->setStyleSheet(QStringLiteral("color: #a00000;"));
    note->hide();
    g->setProperty("cutNote", QVariant::fromValue<QObject *>(note));
    return g;
}

// Returns null for a grid that was not made by NewGrid, which is why Fill tests the result.
QLabel *CutNote(QTableWidget *grid)
{
    return qobject_cast<QLabel *>(grid->property("cutNote").value<QObject *>());
}

// Expects an executed statement and leaves closing it to the caller. The headers carry the column
// names, and other methods look columns up by that text, so renaming a header here would break
// them.
void Fill(QTableWidget *grid, kv::fb::Statement &st)
{
    grid->clear();
    grid->setRowCount(0);
    const int cols = st.columnCount();
    grid->setColumnCount(cols);
    QStringList headers;
    for (int c = 0; c < cols; ++c)
        headers << st.column(c).name;
    grid->setHorizontalHeaderLabels(headers);
    int row = 0;
    // The limit is tested before next(), so no row is fetched and then dropped when the grid is
    // full.
    while (row < MaxRows && st.next()) {
        grid->insertRow(row);
        for (int c = 0; c < cols; ++c) {
            const kv::fb::Field f = st.field(c);
            // A binary blob gets no item at all, so readers of the grid must expect item() to
            // return null.
            if (f.info().type == kv::fb::FieldType::Blob && !f.info().isTextBlob())
                continue;
            auto *item = new QTableWidgetItem(f.isNull() ? QString() : f.asString());
            // Keeps NULL apart from an empty string, as both have the same text in the cell.
            item->setData(Qt::UserRole, f.isNull());
            grid->setItem(row, c, item);
        }
        ++row;
    }
    // One more fetch tells a full grid from a cut one: with exactly MaxRows rows next() fails and
    // the note stays hidden, with MaxRows + 1 it succeeds and the note shows.
    const bool cut = row == MaxRows && st.next();
    if (QLabel *note = CutNote(grid))
        note->setVisible(cut);
    // Blob columns are hidden but a text blob keeps its cells, from which showTextField reads. The
    // first column that is not a blob is remembered, so that the current cell set below lies in a
    // visible column.
    int first = -1;
    for (int c = 0; c < cols; ++c) {
        const bool blob = st.column(c).type == kv::fb::FieldType::Blob;
        grid->setColumnHidden(c, blob);
        if (!blob && first < 0)
            first = c;
    }
    grid->resizeColumnsToContents();
    if (row > 0 && first >= 0)
        grid->setCurrentCell(0, first);
}

} // namespace hvsFIBDBInfoGrid

using hvsFIBDBInfoGrid::NewGrid;
using hvsFIBDBInfoGrid::CutNote;

// Builds all widgets first and connects the signals at the end, so that adding tabs and items
// during construction does not call the slots on members that are not set yet.
ThvsFIBDBInfoFrame::ThvsFIBDBInfoFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hvsFIBDBInfoFrame"));
    // left: search and tables
    auto *left = new QWidget(this);
    edSuchen = new QLineEdit(left);
    edSuchen->setObjectName(QStringLiteral("edSuchen"));
    btnSuchen = new QPushButton(QStringLiteral("Suchen"), left);
    btnSuchen->setObjectName(QStringLiteral("btnSuchen"));
    btnSuchen->setEnabled(false);
    lvTabellen = new QTreeWidget(left);
    lvTabellen->setObjectName(QStringLiteral("lvTabellen"));
    lvTabellen->setRootIsDecorated(false);
    lvTabellen->setHeaderLabels({QStringLiteral("Tabelle"), QStringLiteral("H"), QStringLiteral("Beschreibung")});
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Suchen:"), left));
    search->addWidget(edSuchen, 1);
    search->addWidget(btnSuchen);
    auto *l = new QVBoxLayout(left);
    l->setContentsMargins(0, 0, 0, 0);
    l->addLayout(search);
    l->addWidget(lvTabellen);

    // right: the four pages
    pcSeiten = new kvui::TkvPageControl(this);
    pcSeiten->setObjectName(QStringLiteral("pcSeiten"));
    grTabelle = NewGrid(pcSeiten, "grTabelle");
    pcSeiten->addTab(grTabelle, QStringLiteral("Tabelle"));

    auto *daten = new QWidget(pcSeiten);
    grDaten = NewGrid(daten, "grDaten");
    auto *textPanel = new QWidget(daten);
    textPanel->setObjectName(QStringLiteral("pTextfeld"));
    cbTextfeld = new QComboBox(textPanel);
    cbTextfeld->setObjectName(QStringLiteral("cbTextfeld"));
    cbTextfeld->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    mmTextfeld = new QPlainTextEdit(textPanel);
    mmTextfeld->setObjectName(QStringLiteral("mmTextfeld"));
    mmTextfeld->setReadOnly(true);
    auto *t = new QVBoxLayout(textPanel);
    t->setContentsMargins(0, 0, 0, 0);
    t->addWidget(cbTextfeld, 0, Qt::AlignLeft);
    t->addWidget(mmTextfeld, 1);
    // Stays hidden until fillData finds a text blob among the columns of the table.
    textPanel->hide();
    auto *d = new QVBoxLayout(daten);
    d->setContentsMargins(0, 0, 0, 0);
    d->addWidget(navigator(daten, grDaten, [this] { fillData(); }, QStringLiteral("Ab hier alle Daten löschen"),
                           acDatenLoeschen, [this] { DeleteDataFromHere(); }));
    d->addWidget(grDaten, 3);
    d->addWidget(CutNote(grDaten));
    d->addWidget(textPanel, 1);
    pcSeiten->addTab(daten, QStringLiteral("Daten"));

    auto *historie = new QWidget(pcSeiten);
    stHistorie = new QStackedWidget(historie);
    auto *hGrid = new QWidget(stHistorie);
    grHistorie = NewGrid(hGrid, "grHistorie");
    auto *h = new QVBoxLayout(hGrid);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(navigator(hGrid, grHistorie, [this] { fillHistory(); }, QStringLiteral("Ab hier Historie löschen"),
                           acHistorieLoeschen, [this] { DeleteHistoryFromHere(); }));
    h->addWidget(grHistorie);
    h->addWidget(CutNote(grHistorie));
    laKeineHistorie = new QLabel(QStringLiteral("Für diese Tabelle ist keine Historie vorhanden"), stHistorie);
    laKeineHistorie->setObjectName(QStringLiteral("laKeineHistorie"));
    laKeineHistorie->setAlignment(Qt::AlignCenter);
    stHistorie->addWidget(hGrid);
    stHistorie->addWidget(laKeineHistorie);
    auto *hl = new QVBoxLayout(historie);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(stHistorie);
    pcSeiten->addTab(historie, QStringLiteral("Historie"));

    auto *sql = new QWidget(pcSeiten);
    mmSQL = new QPlainTextEdit(sql);
    mmSQL->setObjectName(QStringLiteral("mmSQL"));
    btnAusfuehren = new QPushButton(QStringLiteral("Ausführen"), sql);
    btnAusfuehren->setObjectName(QStringLiteral("btnAusfuehren"));
    btnAusfuehren->setEnabled(false);
    grSQL = NewGrid(sql, "grSQL");
    auto *split = new QSplitter(Qt::Vertical, sql);
    split->addWidget(mmSQL);
    split->addWidget(grSQL);
    auto *s = new QVBoxLayout(sql);
    s->setContentsMargins(0, 0, 0, 0);
    s->addWidget(btnAusfuehren, 0, Qt::AlignLeft);
    s->addWidget(split);
    s->addWidget(CutNote(grSQL));
    laSqlErgebnis = new QLabel(sql);
    laSqlErgebnis->setObjectName(QStringLiteral("laSqlErgebnis"));
    laSqlErgebnis->hide();
    s->addWidget(laSqlErgebnis);
    pcSeiten->addTab(sql, QStringLiteral("SQL-Editor"));

    auto *main = new QSplitter(Qt::Horizontal, this);
    main->addWidget(left);
    main->addWidget(pcSeiten);
    main->setStretchFactor(1, 3);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(main);

    connect(edSuchen, &QLineEdit::textChanged, this, [this] {
        // a new text searches from the top, the button goes on from the found table
        btnSuchen->setEnabled(!edSuchen->text().trimmed().isEmpty() && FindNext(true));
    });
    connect(edSuchen, &QLineEdit::returnPressed, this, kvui::Slot([this] { FindNext(); }));
    connect(btnSuchen, &QPushButton::clicked, this, kvui::Slot([this] { FindNext(); }));
    // A null item, as in a list without a current row, is ignored. Every other change of the
    // current item, by mouse, keyboard or search, selects its table this way.
    connect(lvTabellen, &QTreeWidget::currentItemChanged, this, kvui::Slot([this](QTreeWidgetItem *cur, QTreeWidgetItem *) {
                if (cur)
                    SelectTable(cur->text(0));
            }));
    connect(pcSeiten, &QTabWidget::currentChanged, this, kvui::Slot([this] { fillPage(); }));
    connect(mmSQL, &QPlainTextEdit::textChanged, this, [this] { btnAusfuehren->setEnabled(!mmSQL->toPlainText().trimmed().isEmpty()); });
    connect(btnAusfuehren, &QPushButton::clicked, this, kvui::Slot([this] { RunSql(); }));
    connect(grDaten, &QTableWidget::currentCellChanged, this, [this] { showTextField(); });
    connect(cbTextfeld, &QComboBox::currentIndexChanged, this, [this] { showTextField(); });
    connect(grHistorie, &QTableWidget::cellDoubleClicked, this, kvui::Slot([this](int row, int) { ShowHistoryRow(row); }));
}

ThvsFIBDBInfoFrame::~ThvsFIBDBInfoFrame() = default;

// Makes the toolbar of one grid. deleteAction is an output: the caller's member receives the new
// action, so that it can be reached later.
QToolBar *ThvsFIBDBInfoFrame::navigator(QWidget *parent, QTableWidget *grid, const std::function<void()> &refresh,
                                        const QString &deleteText, QAction *&deleteAction, const std::function<void()> &remove)
{
    auto *bar = new QToolBar(parent);
    auto go = [grid](int to) {
        // Clamps the target to the existing rows: in a grid of 10 rows, ">" on row 9 asks for 10
        // and stays on 9, and "<" on row 0 asks for -1 and stays on 0. An empty grid is left
        // alone, since it has no valid row to clamp to.
        if (grid->rowCount() > 0)
            grid->setCurrentCell(qBound(0, to, grid->rowCount() - 1), qMax(grid->currentColumn(), 0));
    };
    bar->addAction(QStringLiteral("|<"), this, [=] { go(0); })->setToolTip(QStringLiteral("erster Datensatz"));
    bar->addAction(QStringLiteral("<"), this, [=] { go(grid->currentRow() - 1); })->setToolTip(QStringLiteral("vorheriger Datensatz"));
    bar->addAction(QStringLiteral(">"), this, [=] { go(grid->currentRow() + 1); })->setToolTip(QStringLiteral("nächster Datensatz"));
    bar->addAction(QStringLiteral(">|"), this, [=] { go(grid->rowCount() - 1); })->setToolTip(QStringLiteral("letzter Datensatz"));
    bar->addAction(QStringLiteral("Refresh"), this, kvui::Slot(refresh))->setToolTip(QStringLiteral("neu einlesen"));
    deleteAction = bar->addAction(deleteText, this, kvui::Slot(remove));
    return bar;
}

// Binding waits until the frame is first shown. While BindOnShow has not led to a SetDef with a
// definition, each further show tries again. Guarded is there because an exception must not pass
// through a Qt event handler.
void ThvsFIBDBInfoFrame::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!def_ && BindOnShow)
        kvui::Guarded([this] { BindOnShow(*this); });
}

// Both pointers are only borrowed and must stay valid while the frame uses them. A null def leaves
// the list empty, a null db leaves tr_ null.
void ThvsFIBDBInfoFrame::SetDef(const THvsIBDef *def, kv::fb::Database *db)
{
    def_ = def;
    db_ = db;
    tr_ = db ? std::make_unique<kv::fb::Transaction>(*db, this, QStringLiteral("tr")) : nullptr;
    // With the name empty, the selection at the end is not taken for a repeat when the new
    // definition starts with a table of the same name. The remembered statements belong to the old
    // definition and go too.
    table_.clear();
    lastSql_.clear();
    lvTabellen->clear();
    if (!def_)
        return;
    for (int i = 0; i < def_->Table.Count(); ++i) {
        const TTableItem &t = *def_->Table[i];
        // The tree takes ownership of the item through the parent argument.
        auto *item = new QTreeWidgetItem(lvTabellen, {t.Name(), t.History ? QStringLiteral("X") : QString(), t.Description});
        Q_UNUSED(item);
    }
    lvTabellen->resizeColumnToContents(0);
    // Comes last because it fires currentItemChanged, which runs SelectTable and loads the visible
    // page at once from def_, db_ and tr_.
    if (lvTabellen->topLevelItemCount() > 0)
        lvTabellen->setCurrentItem(lvTabellen->topLevelItem(0));
}

// Looks the table up by name each time instead of keeping a pointer. It is null before a
// definition is bound or a table chosen, and the fill methods dereference it untested, so they
// need the check made in fillPage.
const TTableItem *ThvsFIBDBInfoFrame::table() const
{
    return def_ && !table_.isEmpty() ? def_->Table.Find(table_) : nullptr;
}

void ThvsFIBDBInfoFrame::SelectTable(const QString &name)
{
    if (name == table_)
        return;
    // a new table starts every page afresh, in a new transaction
    grDaten->clear();
    mmTextfeld->clear();
    grHistorie->clear();
    grSQL->clear();
    grDaten->setRowCount(0);
    grHistorie->setRowCount(0);
    grSQL->setRowCount(0);
    for (QTableWidget *g : {grDaten, grHistorie, grSQL})
        CutNote(g)->hide();
    // The memo must be empty here: showSql leaves any text standing, so the statement of the old
    // table would otherwise stay.
    mmSQL->clear();
    laSqlErgebnis->hide();
    // Ends the transaction in which the old table was read; the next fill starts it again.
    if (tr_)
        tr_->commitIfActive();
    // Set before the list is touched: setCurrentItem below fires currentItemChanged and so calls
    // this method again with the same name, and the test at the top then ends that inner call.
    table_ = name;
    for (bool &f : filled_)
        f = false;
    const auto items = lvTabellen->findItems(name, Qt::MatchExactly, 0);
    if (!items.isEmpty() && lvTabellen->currentItem() != items.first())
        lvTabellen->setCurrentItem(items.first());
    fillPage();
}

// Walks the list once around and selects the first table whose name contains the text. The text is
// upper-cased and the names are taken as stored, so names in upper case are found however the user
// types.
bool ThvsFIBDBInfoFrame::FindNext(bool fromCurrent)
{
    const QString text = edSuchen->text().trimmed().toUpper();
    const int n = lvTabellen->topLevelItemCount();
    const int current = lvTabellen->currentItem() ? lvTabellen->indexOfTopLevelItem(lvTabellen->currentItem()) : -1;
    // Typing starts at the current table, so a longer text can stay on the match; the button
    // starts one further. With 5 tables and current 3, the button tries 4, 0, 1, 2 and at last 3
    // itself. Without a current item, -1 makes both ways start at 0.
    const int from = fromCurrent ? qMax(current, 0) : current + 1;
    bool found = false;
    for (int k = 0; k < n && !text.isEmpty(); ++k) {
        QTreeWidgetItem *item = lvTabellen->topLevelItem((from + k) % n);
        if (item->text(0).contains(text)) {
            // Selecting the item is what opens the table, through currentItemChanged.
            lvTabellen->setCurrentItem(item);
            found = true;
            break;
        }
    }
    edSuchen->setStyleSheet(text.isEmpty() ? QString()
                                           : found ? QStringLiteral("background-color: #d8f5d0;")
                                                   : QStringLiteral("background-color: #f8d0d0;"));
    return found;
}

void ThvsFIBDBInfoFrame::fillPage()
{
    const int page = pcSeiten->currentIndex();
    // the SQL page takes its statement whenever it is shown with an empty memo
    if (page == 3 && table() && db_) {
        showSql();
        return;
    }
    if (page < 0 || !table() || !db_ || filled_[page])
        return;
    // Marked before the fill, so a failed read is not repeated by each return to the tab; on the
    // data and history pages Refresh still reads anew.
    filled_[page] = true;
    switch (page) {
    case 0:
        fillFields();
        break;
    case 1:
        fillData();
        break;
    case 2:
        fillHistory();
        break;
    default:
        showSql();
        break;
    }
}

// Needs no transaction: the rows come from the definition in memory, not from the database.
void ThvsFIBDBInfoFrame::fillFields()
{
    const TTableItem &t = *table();
    grTabelle->clear();
    grTabelle->setColumnCount(5);
    grTabelle->setHorizontalHeaderLabels(
        {QStringLiteral("Feld"), QStringLiteral("Domain"), QStringLiteral("Typ"), QStringLiteral("n.N."), QStringLiteral("Beschreibung")});
    grTabelle->setRowCount(t.Fields.Count());
    for (int i = 0; i < t.Fields.Count(); ++i) {
        const TFieldItem &f = *t.Fields[i];
        const QStringList cells = {f.Name(), f.DomainName(), hvsFIBDBInfo::FieldTypeText(f),
                                   f.notNull ? QStringLiteral("X") : QString(), f.Description};
        for (int c = 0; c < cells.size(); ++c)
            grTabelle->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    grTabelle->resizeColumnsToContents();
}

// Serves the first opening of the page, Refresh and the reload after a delete. The names of the
// text blobs are gathered while the statement is still open.
void ThvsFIBDBInfoFrame::fillData()
{
    tr_->start();
    kv::fb::Statement q(*db_, *tr_, hvsFIBDBInfo::DataSelect(*table()));
    q.execute();
    QStringList texts;
    for (int c = 0; c < q.columnCount(); ++c)
        if (q.column(c).isTextBlob())
            texts << q.column(c).name;
    hvsFIBDBInfoGrid::Fill(grDaten, q);
    q.close();
    // the choice stays while the table offers it, across a refresh
    const QString chosen = cbTextfeld->currentText();
    {
        // Without the blocker, clear and addItems would fire currentIndexChanged and run
        // showTextField on a half-built list; it is called once below instead.
        const QSignalBlocker quiet(cbTextfeld);
        cbTextfeld->clear();
        cbTextfeld->addItems(texts);
        // indexOf gives -1 when the new table lacks the chosen field, and qMax turns that into the
        // first entry. On an empty list the index stays -1.
        cbTextfeld->setCurrentIndex(qMax(0, texts.indexOf(chosen)));
    }
    mmTextfeld->parentWidget()->setVisible(!texts.isEmpty());
    showTextField();
}

// Shows the chosen blob of the current row, taken from the hidden grid column of that name and not
// from the database. The text is empty when there is no field, no current row or no cell, so
// nothing of the former row stays.
void ThvsFIBDBInfoFrame::showTextField()
{
    QString text;
    const QString field = cbTextfeld->currentText();
    for (int c = 0; c < grDaten->columnCount() && !field.isEmpty(); ++c)
        if (grDaten->horizontalHeaderItem(c) && grDaten->horizontalHeaderItem(c)->text() == field)
            if (QTableWidgetItem *it = grDaten->item(grDaten->currentRow(), c))
                text = it->text();
    mmTextfeld->setPlainText(text);
}

void ThvsFIBDBInfoFrame::fillHistory()
{
    const QString sql = hvsFIBDBInfo::HistorySelect(*def_, *table());
    // The stack's page 0 is the grid and page 1 the notice that there is no history. An empty
    // select means the latter, and then no transaction is started.
    stHistorie->setCurrentIndex(sql.isEmpty() ? 1 : 0);
    if (sql.isEmpty())
        return;
    tr_->start();
    kv::fb::Statement q(*db_, *tr_, sql);
    q.execute();
    hvsFIBDBInfoGrid::Fill(grHistorie, q);
    q.close();
    // Replaces the codes in this column by words after the fill: "1" and "2" are translated, any
    // other text stays as read. The column's position depends on the order of fields in
    // HistorySelect.
    const int typ = 2;
    for (int r = 0; r < grHistorie->rowCount(); ++r)
        if (QTableWidgetItem *it = grHistorie->item(r, typ))
            it->setText(it->text() == QLatin1String("1") ? QStringLiteral("geändert")
                        : it->text() == QLatin1String("2") ? QStringLiteral("gelöscht")
                                                            : it->text());
}

namespace {
// Finds the column by its header and reads the current row. A missing column, no current row, NULL
// and text that is not a number all give 0, which the callers treat as nothing to delete.
int currentId(QTableWidget *grid, const QString &column)
{
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->horizontalHeaderItem(c) && grid->horizontalHeaderItem(c)->text() == column)
            if (QTableWidgetItem *it = grid->item(grid->currentRow(), c))
                return it->text().toInt();
    return 0;
}
} // namespace

void ThvsFIBDBInfoFrame::DeleteDataFromHere()
{
    const int id = currentId(grDaten, QStringLiteral("ID"));
    if (id <= 0)
        return;
    if (!HVS_Str::YesNoQuestion(QStringLiteral("Sollen alle Daten der Tabelle %1 ab ID %2 gelöscht werden?").arg(table_).arg(id), true))
        return;
    hvsFIBDBInfo::DeleteFrom(*tr_, table_, QStringLiteral("ID"), id);
    // Reads the table again, so the grid, the text field and the note on cut rows match what is
    // left.
    fillData();
}

void ThvsFIBDBInfoFrame::DeleteHistoryFromHere()
{
    const int id = currentId(grHistorie, QStringLiteral("H$_ID"));
    if (id <= 0)
        return;
    if (!HVS_Str::YesNoQuestion(
            QStringLiteral("Soll die Historie der Tabelle %1 ab H$_ID %2 gelöscht werden?").arg(table_).arg(id), true))
        return;
    // The history lies in a table of its own, named with the prefix H$: for a table ABC it is
    // H$ABC, with H$_ID as its key.
    hvsFIBDBInfo::DeleteFrom(*tr_, QStringLiteral("H$") + table_, QStringLiteral("H$_ID"), id);
    fillHistory();
}

// Fills only an empty memo, so text being edited survives a change of tabs. A select remembered
// for this table is put back and run at once; without one, the default select is only offered and
// waits for the button.
void ThvsFIBDBInfoFrame::showSql()
{
    if (!mmSQL->toPlainText().trimmed().isEmpty())
        return;
    const auto it = lastSql_.find(table_);
    if (it != lastSql_.end()) {
        mmSQL->setPlainText(it->second);
        RunSql();
    } else {
        mmSQL->setPlainText(hvsFIBDBInfo::DataSelect(*table()));
    }
}

void ThvsFIBDBInfoFrame::RunSql()
{
    if (!db_ || !tr_)
        return;
    // Tested before the transaction starts, and here instead of at the button, because showSql
    // also comes this way.
    if (!SqlAllowed())
        throw kv::Exception(QStringLiteral("Freies SQL ist nur Entwicklern mit allen Rechten erlaubt"));
    const QString sql = mmSQL->toPlainText().trimmed();
    tr_->start();
    laSqlErgebnis->hide();
    kv::fb::Statement q(*db_, *tr_, sql);
    q.setParamCheck(false);
    // by the statement's kind: a change may return values too ("returning", a procedure's outputs)
    const kv::fb::StatementKind kind = q.kind();
    q.execute();
    if (kind == kv::fb::StatementKind::Select || kind == kv::fb::StatementKind::SelectForUpdate) {
        hvsFIBDBInfoGrid::Fill(grSQL, q);
        q.close();
        // only a select is remembered: the page runs the remembered text by itself
        lastSql_[table_] = sql;
    } else {
        // a change is committed at once and said so, as the page's deletes are: left open it would
        // be committed unseen by the next table chosen
        const qint64 rows = q.rowsAffected();
        q.close();
        tr_->commit();
        // The statement may have changed the data or the history, so both pages are read again
        // when next opened.
        filled_[1] = filled_[2] = false;
        laSqlErgebnis->setText(rows == 1 ? QStringLiteral("Ausgeführt und übernommen, 1 Zeile geändert.")
                                         : QStringLiteral("Ausgeführt und übernommen, %1 Zeilen geändert.").arg(rows));
        laSqlErgebnis->show();
    }
}

// Collects the key values of the double-clicked row and opens the comparison window with them. A
// key field that has no column or no cell in the grid is left out of the map.
void ThvsFIBDBInfoFrame::ShowHistoryRow(int row)
{
    const TTableItem *t = table();
    if (!t || row < 0)
        return;
    std::map<QString, QVariant> keys;
    for (const QString &k : hvsFIBDBInfo::KeyFields(*t))
        for (int c = 0; c < grHistorie->columnCount(); ++c)
            if (grHistorie->horizontalHeaderItem(c)->text() == k && grHistorie->item(row, c))
            {
                // The grid holds only text, so the type is derived from it: "42" is passed as the
                // integer 42, "AB1" as a string.
                const QString text = grHistorie->item(row, c)->text();
                bool number = false;
                const int v = text.toInt(&number);
                keys[k] = number ? QVariant(v) : QVariant(text);
            }
    fm_hvsFIBDBInfoHistory::Execute(*db_, *t, keys);
}
