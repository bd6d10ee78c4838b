/*
 * Shows the rows of one query in a read-only grid and lets the user choose one, with optional
 * tabs, sort and view choices above it. The constructor only builds the controls; Refresh creates
 * and opens the query on its first call and reads it again on later ones. SetChoices has to run
 * before the tool, tab, sort and view methods, since it creates the controls they use. Filter and
 * order work on the opened dataset and are applied without running the SQL again. Choices, window
 * place and column layout are kept in the settings file between uses.
 */
#include "foundation/ui/kvSelectList.h"

#include "foundation/Hvs_ini.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// a choice the list makes itself: no change of the user's to follow
void setQuietly(QComboBox *box, int index)
{
    if (box->currentIndex() != index) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(index);
    }
}

} // namespace

TkvSelectList::TkvSelectList(kv::fb::Database &db, const QString &sql, const kvui::TkvFieldTable &fields,
                             const QString &keyField, QWidget *owner)
    : TfmLeer(owner), tr_(db, this, QStringLiteral("Tr"), kv::fb::TransactionParams::readOnlyCommitted()), db_(db), sql_(sql), fields_(fields),
      keyField_(keyField)
{
    // The first field marked Search wins; later ones are ignored. Without one the search line is
    // hidden and Search returns false.
    for (const kvui::TkvFieldDef &s : fields_)
        if (s.Search && searchField_.isEmpty())
            searchField_ = s.FieldName;

    edSuche_ = new QLineEdit(this);
    edSuche_->setObjectName(QStringLiteral("edSuche"));
    auto *lSuche = new QLabel(QStringLiteral("&Suche:"), this);
    lSuche->setBuddy(edSuche_);
    // textEdited reports typing only, so text set from code does not move the cursor in the list.
    connect(edSuche_, &QLineEdit::textEdited, this, kvui::Slot([this](const QString &text) { Search(text); }));
    if (searchField_.isEmpty()) {
        edSuche_->hide();
        lSuche->hide();
    }

    grid_ = new kvui::TkvGrid(this);
    grid_->SetReadOnly(true);
    // nothing is typed in a list: Return chooses the row with the default button
    grid_->EnterAsTab = false;
    grid_->SetDataSource(&source_);
    grid_->SetColumns(kvui::GridColumns(fields_));

    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnAbbrechen_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen_->setObjectName(QStringLiteral("btnAbbrechen"));
    btnOK_->setDefault(true);
    connect(btnOK_, &QPushButton::clicked, this, kvui::Slot([this] { Accept(); }));
    BindModalResult(btnAbbrechen_, mrCancel);
    // The grid consists of two views, the scrolling one and the one for fixed columns; both need
    // the connections, or a double click in a fixed column would do nothing.
    for (QTableView *v : {grid_->View(), grid_->FixedView()}) {
        connect(v, &QTableView::doubleClicked, this, kvui::Slot([this] {
                    // A double click must not get round a disabled OK, so it checks the button
                    // before accepting.
                    if (btnOK_->isEnabled())
                        Accept();
                }));
        connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TkvSelectList::currentRowChanged);
    }
    connect(grid_, &kvui::TkvGrid::currentCellChanged, this, &TkvSelectList::currentRowChanged);

    auto *search = new QHBoxLayout;
    search->addWidget(lSuche);
    search->addWidget(edSuche_, 1);
    buttons_ = new QHBoxLayout;
    buttons_->addStretch();
    buttons_->addWidget(btnOK_);
    buttons_->addWidget(btnAbbrechen_);
    lay_ = new QVBoxLayout(this);
    lay_->addLayout(search);
    lay_->addWidget(grid_, 1);
    lay_->addLayout(buttons_);
    resize(480, 360);
}

TkvSelectList::TkvSelectList(kv::fb::Database &db, std::unique_ptr<TDataSet> query, const kvui::TkvFieldTable &fields,
                             const QString &keyField, QWidget *owner)
    : TkvSelectList(db, QString(), fields, keyField, owner)
{
    // With the query already set, Refresh skips CreateQuery and the empty SQL text passed on above
    // is not needed to make one.
    query_ = std::move(query);
}

void TkvSelectList::SetChoices(const TkvSelectChoices &choices)
{
    choices_ = choices;
    tabs_ = new QTabBar(this);
    for (const QString &t : choices_.Tabs)
        tabs_->addTab(t);
    cbSortierung_ = new QComboBox(this);
    cbSortierung_->setObjectName(QStringLiteral("cbSortierung"));
    cbSortierung_->addItems(choices_.SortLabels);
    lEinstAnzeige_ = new QLabel(QStringLiteral("Anzeige"), this);
    cbEinstAnzeige_ = new QComboBox(this);
    cbEinstAnzeige_->setObjectName(QStringLiteral("cbEinstAnzeige"));
    cbEinstAnzeige_->addItems(choices_.ViewLabels);
    lEinstAnzeige_->setBuddy(cbEinstAnzeige_);
    tools_ = new QHBoxLayout;
    tools_->addStretch();
    tools_->addWidget(cbSortierung_);
    tools_->addWidget(lEinstAnzeige_);
    tools_->addWidget(cbEinstAnzeige_);
    AddHeader(tools_);
    AddHeader(tabs_);
    lastTool_ = tabs_;
    // Connected only after the tabs and boxes are filled, because adding the first entry changes
    // the current index and would otherwise start a filter or sort during setup.
    connect(tabs_, &QTabBar::currentChanged, this, kvui::Slot([this](int tab) { ApplyTab(tab); }));
    connect(cbSortierung_, &QComboBox::currentIndexChanged, this, kvui::Slot([this](int i) { ApplySort(i); }));
    connect(cbEinstAnzeige_, &QComboBox::currentIndexChanged, this, kvui::Slot([this](int i) { ApplyView(i); }));
    // A query handed to the constructor gets its row filter here; one made later gets it in
    // Refresh.
    if (query_)
        adoptQuery();
}

// Counts from the left end, ahead of the stretch, so these widgets stand on the left in the order
// of their calls.
void TkvSelectList::AddToolLeft(QWidget *widget) { tools_->insertWidget(leftTools_++, widget); }

void TkvSelectList::AddTool(QWidget *widget)
{
    // before the sort choice in the row and in the focus order
    tools_->insertWidget(tools_->indexOf(cbSortierung_), widget);
    // Each tool follows the one added before it in the focus order, beginning after the tabs.
    setTabOrder(lastTool_, widget);
    lastTool_ = widget;
}

void TkvSelectList::adoptQuery()
{
    // The tab is read anew for each row tested, so the handler is set once and follows later tab
    // changes.
    query_->OnFilterRecord = [this](TDataSet &row, bool &accept) { accept = AcceptRow(CurrentTab(), row); };
}

bool TkvSelectList::AcceptRow(int, TDataSet &) { return true; }

// Tab 0 shows the rows unfiltered; AcceptRow is asked only from tab 1 on. A window whose first tab
// filters too has to override this.
bool TkvSelectList::Filtering() const { return CurrentTab() > 0; }

int TkvSelectList::CurrentTab() const { return tabs_ ? tabs_->currentIndex() : 0; }

bool TkvSelectList::DetailsShown() const { return cbEinstAnzeige_ && cbEinstAnzeige_->currentIndex() > 0; }

void TkvSelectList::ApplyTab(int tab)
{
    if (tabs_->currentIndex() != tab) {
        // With tab 0 current, ApplyTab(2) only moves the tab bar; its signal calls ApplyTab(2)
        // again, which then finds the index equal and filters once.
        tabs_->setCurrentIndex(tab); // comes back through the tab change
        return;
    }
    Refilter();
}

void TkvSelectList::Refilter()
{
    if (query_) {
        // Switched off first, so that going from one filtering tab to another tests the rows again
        // although the filter was already on.
        query_->SetFiltered(false);
        query_->SetFiltered(Filtering());
    }
    RowsChanged();
}

void TkvSelectList::ApplySort(int index)
{
    // An index without a sort key, such as -1 from an emptied box, falls back to the first order.
    if (index < 0 || index >= choices_.SortKeys.size())
        index = 0;
    setQuietly(cbSortierung_, index);
    sortRows();
    RowsChanged();
}

void TkvSelectList::sortRows()
{
    if (!query_ || !query_->Active())
        return;
    const int index = qMax(0, cbSortierung_->currentIndex());
    grid_->BeginUpdate();
    // The guard ends the grid's update even when sorting raises; otherwise the grid would stay in
    // its update state.
    const auto end = qScopeGuard([this] { grid_->EndUpdate(); });
    // set anew, so that the rows are sorted again
    query_->SetSortedField(QString());
    // A label without a matching key gives an empty field name, which leaves the rows without a
    // sort field.
    query_->SetSortedField(index < choices_.SortKeys.size() ? choices_.SortKeys[index] : QString());
}

void TkvSelectList::ApplyView(int index)
{
    setQuietly(cbEinstAnzeige_, index);
    showDetails();
    ViewChanged();
}

void TkvSelectList::showDetails()
{
    const bool details = DetailsShown();
    QList<kvui::TkvGridBand> bands = grid_->Bands();
    // Band numbers outside the grid's bands are skipped, so a window can leave either band unset.
    // The pinned band is fixed only while the details are shown.
    if (choices_.PinnedBand >= 0 && choices_.PinnedBand < bands.size())
        bands[choices_.PinnedBand].Fixed = details;
    if (choices_.DetailBand >= 0 && choices_.DetailBand < bands.size())
        bands[choices_.DetailBand].Visible = details;
    grid_->SetBands(bands);
    // the detail columns follow the choice, whatever column layout was restored
    const QList<kvui::TkvColumn> cols = grid_->Model()->Columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].Band == choices_.DetailBand || choices_.DetailFields.contains(cols[c].FieldName))
            grid_->SetColumnVisible(c, details);
}

void TkvSelectList::RestoreChoices()
{
    ThvsIniFile &ini = Hvs_ini::IniFile();
    // A stored number is brought into the range of the labels: with three labels, 7 becomes 2 and
    // -1 becomes 0. This covers settings written when the list had more choices.
    const int sort = qBound(0, ini.ReadInteger(choices_.Section, QStringLiteral("Sortierung"), choices_.DefaultSort),
                            int(choices_.SortLabels.size()) - 1);
    // A window that hides the view box starts in view 0, and the destructor then leaves the stored
    // view untouched.
    const int view = cbEinstAnzeige_->isHidden()
                         ? 0
                         : qBound(0, ini.ReadInteger(choices_.Section, QStringLiteral("Anzeige"), 0), int(choices_.ViewLabels.size()) - 1);
    // both set before either is applied: a list read again with the view reads in the kept order
    setQuietly(cbSortierung_, sort);
    setQuietly(cbEinstAnzeige_, view);
    // Marks the choices as restored; without this the destructor would write the starting values
    // of a list that never read its settings.
    keepChoices_ = true;
    ApplyView(view);
    ApplySort(sort);
}

void TkvSelectList::KeepPlace(const QString &name)
{
    // The name is kept for the destructor, which saves the place under it; without a name nothing
    // is saved.
    place_ = name;
    placeRestored_ = hvs_tools::RestoreFormPosition(this, name);
}

void TkvSelectList::Loaded()
{
    // a stored place wins over the place over the main window
    if (placeRestored_)
        THvsForm::Loaded();
    else
        TfmLeer::Loaded();
}

void TkvSelectList::Accept() { SetModalResult(mrOk); }

void TkvSelectList::AddHeader(QLayout *row) { lay_->insertLayout(headers_++, row); }

void TkvSelectList::AddHeader(QWidget *widget) { lay_->insertWidget(headers_++, widget); }

// Widgets land directly above the button row, in the order of their calls.
void TkvSelectList::AddBelowGrid(QWidget *widget) { lay_->insertWidget(lay_->indexOf(buttons_), widget); }

// The area takes over the grid's position, and only the freed layout item is deleted, not the
// grid. The grid must still be in the layout at this call, or there is nothing to replace and the
// area is not placed.
void TkvSelectList::SetGridArea(QWidget *area) { delete lay_->replaceWidget(grid_, area); }

void TkvSelectList::AddButtonLeft(QPushButton *button)
{
    // the left end holds side commands (deleting): focused or not, Return never runs them
    button->setAutoDefault(false);
    button->setDefault(false);
    // Placed ahead of the stretch, so these buttons gather at the left end in call order.
    buttons_->insertWidget(leftButtons_++, button);
}

// Each button goes directly before OK, so the last one added stands next to it.
void TkvSelectList::AddButton(QPushButton *button) { buttons_->insertWidget(buttons_->indexOf(btnOK_), button); }

TkvSelectList::~TkvSelectList()
{
    if (keepChoices_) {
        ThvsIniFile &ini = Hvs_ini::IniFile();
        ini.WriteInteger(choices_.Section, QStringLiteral("Sortierung"), cbSortierung_->currentIndex());
        if (!cbEinstAnzeige_->isHidden())
            ini.WriteInteger(choices_.Section, QStringLiteral("Anzeige"), cbEinstAnzeige_->currentIndex());
    }
    if (!place_.isEmpty())
        hvs_tools::SaveFormPosition(this, place_);
    // The source lets go of the dataset before it is freed, and the transaction is ended only when
    // no dataset uses it any more.
    source_.SetDataSet(nullptr);
    query_.reset();
    tr_.rollbackIfActive();
}

TDataSet &TkvSelectList::Query() const
{
    if (!query_)
        throw kv::Exception(QStringLiteral("Auswahlliste ohne Abfrage"));
    return *query_;
}

QString TkvSelectList::LayoutSection() const
{
    // Takes the name of the window's real class, so a derived class TfmX with its own meta object
    // keeps its layout under "TfmX_Grid", apart from other lists.
    return QString::fromLatin1(metaObject()->className()) + QStringLiteral("_Grid");
}

// Opens or reopens the query and ends on the first row; a caller who wants to stay on a record has
// to note CurrentId before and locate it afterwards.
void TkvSelectList::Refresh()
{
    if (!query_) {
        query_ = CreateQuery();
        if (tabs_)
            adoptQuery();
    }
    if (!shown_) {
        shown_ = true;
        query_->Open();
        kvui::ApplyToFields(fields_, *query_);
        source_.SetDataSet(query_.get());
        grid_->SetColumns(kvui::GridColumns(fields_));
        // The stored layout is laid over the columns just set from the field table, so it has to
        // come after SetColumns. An empty entry leaves the standard columns.
        QString layout = Hvs_ini::IniFile().ReadString(LayoutSection(), QStringLiteral("Layout"), QString());
        if (!layout.isEmpty())
            grid_->RestoreLayout(layout.replace(QLatin1Char('|'), QLatin1Char('\n')));
    } else {
        query_->Close();
        query_->Open();
        // Reopening may reset the fields, so the field table is applied after each opening, while
        // the grid keeps the columns the user has arranged.
        kvui::ApplyToFields(fields_, *query_);
    }
    if (tabs_) {
        // after the stored column layout, and fitted to the rows read
        showDetails();
        sortRows();
    }
    // The rows have been read and sorted, so the read transaction need not stay open while the
    // user looks at the list.
    tr_.commitIfActive();
    query_->First();
}

bool TkvSelectList::Search(const QString &text)
{
    if (!shown_ || searchField_.isEmpty() || text.isEmpty())
        return false;
    // Moves to a row whose search field begins with the text, ignoring case: "mei" can find
    // "Meier". Without a match the result is false.
    return query_->Locate(searchField_, text, loCaseInsensitive | loPartialKey);
}

// Returns no value for an unopened or empty list and for a missing or NULL key, so a stored key of
// 0 remains distinguishable from no choice.
std::optional<qint64> TkvSelectList::CurrentId() const
{
    if (!query_ || !query_->Active() || query_->IsEmpty())
        return std::nullopt;
    TField *key = query_->FindField(keyField_);
    if (!key || key->IsNull())
        return std::nullopt;
    return key->AsLargeInt();
}

// Saves the column layout after OK and cancel alike, but only once rows were shown, so a list
// closed before its first Refresh does not overwrite the stored layout.
void TkvSelectList::DoClose()
{
    TfmLeer::DoClose();
    // the layout is one line per column; the settings file keeps it on one line
    if (shown_)
        Hvs_ini::IniFile().WriteString(LayoutSection(), QStringLiteral("Layout"),
                                        grid_->SaveLayout().replace(QLatin1Char('\n'), QLatin1Char('|')));
}
