#include "database/ui/hvsFIBSearchBrowser.h"
#include "platform/core/kv_error.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_pendingedits.h"

#include <QApplication>
#include <QHeaderView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

// Under the anchor, or above it where the screen ends below; never beyond the screen's sides.
void placePopup(QWidget *popup, QWidget *anchor)
{
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
    QScreen *screen = QGuiApplication::screenAt(below);
    if (!screen)
        screen = anchor->screen();
    const QRect area = screen->availableGeometry();
    const QSize size = popup->size().boundedTo(area.size());
    popup->resize(size);
    QPoint at = below;
    if (at.y() + size.height() > area.bottom() + 1) {
        const int above = anchor->mapToGlobal(QPoint(0, 0)).y() - size.height();
        at.setY(above >= area.top() ? above : area.bottom() + 1 - size.height());
    }
    // inside the window of the box where it fits there: a list running past the window's edge
    // looks cut off
    int left = area.left(), right = area.right() + 1;
    if (const QRect window = anchor->window()->geometry(); size.width() <= window.width()) {
        left = qMax(left, window.left());
        right = qMin(right, window.right() + 1);
    }
    at.setX(qMax(left, qMin(at.x(), right - size.width())));
    popup->move(at);
}

// A text the search refuses is said once and stays in the box to be put right: the window holds
// on to its record.
void sayRefused(QWidget *box, QLineEdit *line, const QString &error)
{
    kvui::HandleException(std::make_exception_ptr(EDatabaseError(error)));
    box->setFocus(Qt::OtherFocusReason);
    if (line)
        line->selectAll();
}

// An editor may outlive its item (a cell editor still open, a window freeing its box before its
// child widgets): then it has no search.
TCustomHvsFIBSearch *searchOf(ThvsFIBSearchItem &item, const QPointer<QObject> &itemAlive)
{
    return itemAlive ? item.Properties() : nullptr;
}

} // namespace

// ---- browser --------------------------------------------------------------------------------

TfmHvsSearchBrowser::TfmHvsSearchBrowser(TCustomHvsFIBSearch &search, QWidget *parent)
    : QFrame(parent), search_(search), grid_(new kvui::TkvGrid(this))
{
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(grid_);
    ThvsFIBQuery &list = search.ListDataSet();
    source_.SetDataSet(&list);
    source_.AutoEdit = false;
    grid_->SetReadOnly(true);
    grid_->EnterAsTab = false;
    grid_->SetDataSource(&source_);
    QList<kvui::TkvColumn> cols;
    for (int i = 0; i < list.FieldCount(); ++i) {
        TField *f = list.Fields(i);
        if (!f->Visible || f == list.RecIdField())
            continue;
        kvui::TkvColumn c(f->FieldName());
        c.Width = f->DisplayWidth > 0 ? f->DisplayWidth * 8 + 8 : 0;
        cols << c;
    }
    grid_->SetColumns(cols);
    grid_->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->View()->horizontalHeader()->setVisible(search.ListHeader);
    grid_->View()->installEventFilter(this);
    QObject::connect(grid_->View(), &QTableView::doubleClicked, this, [this] {
        if (OnClose)
            OnClose(true);
    });
    AdjustWidth();
}

void TfmHvsSearchBrowser::AdjustWidth()
{
    QTableView *v = grid_->View();
    int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 + v->verticalHeader()->width();
    for (int c = 0; c < v->model()->columnCount(); ++c)
        if (!v->isColumnHidden(c))
            w += v->columnWidth(c);
    setMinimumWidth(w + 2 * frameWidth());
    resize(w + 2 * frameWidth(), 220);
}

bool TfmHvsSearchBrowser::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            if (OnClose)
                OnClose(key != Qt::Key_Escape);
            return true;
        }
    }
    return QFrame::eventFilter(o, e);
}

// ---- popup edit -----------------------------------------------------------------------------

TkvSearchPopupEdit::TkvSearchPopupEdit(ThvsFIBSearchItem &item, TDataSource *source, QWidget *parent)
    : QLineEdit(parent), item_(item), itemAlive_(item.Lifetime())
{
    // its list gone, the edit only shows the field
    connect(item.Lifetime(), &QObject::destroyed, this, [this] {
        if (popup_)
            popup_->hide();
        setReadOnly(true);
        Discard();
    });
    link_.FieldName = item.FieldName();
    // a change of another field keeps what is typed here; another record or a reopened dataset
    // shows its own value
    link_.OnRecordChanged = [this](TField *) { Reload(); };
    const auto anew = [this] {
        setModified(false);
        Reload();
    };
    link_.OnDataSetScrolled = [anew](int) { anew(); };
    link_.OnDataSetChanged = anew;
    link_.OnActiveChanged = anew;
    link_.SetDataSource(source);
    // a text typed anew is said anew; typed into a field of the record it is a change of the
    // record, whose post takes it or stops with the message, as leaving the edit does
    connect(this, &QLineEdit::textEdited, this, [this] {
        refused_.clear();
        const TDataSet *ds = link_.DataSet();
        if (picksRecord_ || inCell_ || committing_ || !ds || !ds->CanModify())
            return;
        bool editing = false;
        kvui::Guarded([&] { editing = link_.Edit(); });
        if (editing) {
            link_.Modified();
            kvui::NotifyTyped(this);
        }
    });
    link_.OnUpdateData = [this] {
        if (inCell_ || picksRecord_ || committing_ || !isModified() || Commit())
            return;
        if (error_.isEmpty())
            throw kv::EAbort(); // the list of several matches is open to choose from
        refused_ = text();
        throw EDatabaseError(error_);
    };
    if (TCustomHvsFIBSearch *s = item.Properties()) {
        // chosen from by keys, it keeps its Tab stop while read-only for typing; a search that
        // only shows opens no list and leaves the Tab order as any field that only shows
        if (!s->ReadOnly)
            setProperty(kvui::ChosenByKeysProperty, true);
        setReadOnly(s->ReadOnly);
        setAlignment(s->Alignment == TSearchAlignment::Right ? Qt::AlignRight
                     : s->Alignment == TSearchAlignment::Center ? Qt::AlignHCenter : Qt::AlignLeft);
    }
    Reload();
}

void TkvSearchPopupEdit::SetInCell()
{
    inCell_ = true;
    setFrame(false);
    // the plain key while editing, all of it chosen: a key typed replaces it
    TField *f = link_.Field();
    setText(f ? f->Text() : QString());
    selectAll();
}

void TkvSearchPopupEdit::Reload()
{
    if (committing_ || isModified())
        return;
    TField *f = link_.Field();
    setText(f ? (hasFocus() || inCell_ ? f->Text() : f->DisplayText()) : QString());
}

void TkvSearchPopupEdit::Discard()
{
    setModified(false);
    error_.clear();
    refused_.clear();
    Reload();
}

bool TkvSearchPopupEdit::Commit()
{
    TCustomHvsFIBSearch *s = searchOf(item_, itemAlive_);
    TField *f = link_.Field();
    if (!s || !f || isReadOnly())
        return true;
    // a cell's text counts by what it shows (a grid may set it without typing)
    if (!isModified() && !(inCell_ && text() != f->Text()))
        return true;
    error_.clear();
    const QString typed = text();
    QScopedValueRollback<bool> guard(committing_, true);
    switch (s->ValidateText(typed, error_)) {
    case TCustomHvsFIBSearch::TValidation::None:
        return false;
    case TCustomHvsFIBSearch::TValidation::Several:
        s->OpenListMatches(typed);
        showBrowser(*s);
        return false;
    default:
        break;
    }
    if (!link_.Edit())
        return false;
    try {
        f->SetText(typed.trimmed());
    } catch (const EDatabaseError &e) {
        error_ = e.Message();
        return false;
    }
    setModified(false);
    return true;
}

bool TkvSearchPopupEdit::CommitOrSay()
{
    if (Commit())
        return true;
    if (!error_.isEmpty()) {
        const QScopedValueRollback<bool> saying(saying_, true);
        refused_ = text();
        sayRefused(this, this, error_);
    }
    return false;
}

void TkvSearchPopupEdit::DropDown()
{
    TCustomHvsFIBSearch *s = searchOf(item_, itemAlive_);
    if (!s || isReadOnly())
        return;
    ThvsFIBQuery &list = s->ListDataSet();
    if (s->RefreshBeforePopUp)
        list.Close();
    if (!list.Active()) {
        if (item_.Box().OnInitPopUp)
            item_.Box().OnInitPopUp(item_.Box(), *s);
        list.Open();
    }
    showBrowser(*s);
}

void TkvSearchPopupEdit::showBrowser(TCustomHvsFIBSearch &s)
{
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        auto *layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(0, 0, 0, 0);
        browser_ = new TfmHvsSearchBrowser(s, popup_);
        layout->addWidget(browser_);
        browser_->OnClose = [this](bool accepted) { ClosePopup(accepted); };
    } else {
        browser_->Grid()->SetDataSource(browser_->Grid()->DataSource());
    }
    popup_->resize(browser_->size());
    placePopup(popup_, this);
    popup_->show();
    browser_->Grid()->View()->setFocus();
}

void TkvSearchPopupEdit::ClosePopup(bool accepted)
{
    if (popup_)
        popup_->hide();
    TCustomHvsFIBSearch *s = searchOf(item_, itemAlive_);
    if (accepted && s && !isReadOnly()) {
        link_.Edit();
        setModified(false);
        s->TakeListRow();
    }
    setFocus();
    Reload();
}

void TkvSearchPopupEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        DropDown();
        return;
    }
    // in a cell the grid ends the editing
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && isModified() && !inCell_) {
        // a taken text moves on like the key itself; an unchanged edit lets the key pass
        if (CommitOrSay() && itemAlive_)
            item_.Box().SendKey(!(e->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (e->key() == Qt::Key_Escape && isModified()) {
        setModified(false);
        Reload();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TkvSearchPopupEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    if (!isModified() && !inCell_)
        Reload();
}

void TkvSearchPopupEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if ((popup_ && popup_->isVisible()) || inCell_ || saying_)
        return;
    // the cursor going to another field of the window takes the text or says why not; a window
    // coming in front (a message, another program) leaves it as typed
    const Qt::FocusReason why = e->reason();
    const bool tab = why == Qt::TabFocusReason || why == Qt::BacktabFocusReason;
    const bool within = tab || why == Qt::MouseFocusReason || why == Qt::ShortcutFocusReason || why == Qt::OtherFocusReason;
    if (picksRecord_ && tab && isModified() && text() == refused_)
        Discard(); // said once: a text that picks no record stores nothing, the cursor moves on
    else if (within && isModified())
        CommitOrSay();
    else
        Commit();
    if (!isModified())
        Reload();
}

// ---- lookup combo ---------------------------------------------------------------------------

TkvSearchLookupCombo::TkvSearchLookupCombo(ThvsFIBSearchItem &item, TDataSource *source, QWidget *parent)
    : QComboBox(parent), item_(item), itemAlive_(item.Lifetime())
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // its list gone, the box only shows the field
    connect(item.Lifetime(), &QObject::destroyed, this, [this] {
        hidePopup();
        lineEdit()->setReadOnly(true);
        Reload();
    });
    link_.FieldName = item.FieldName();
    link_.OnRecordChanged = [this](TField *) { Reload(); };
    link_.OnDataSetScrolled = [this](int) { Reload(); };
    link_.OnDataSetChanged = [this] { Reload(); };
    link_.SetDataSource(source);
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { choose(i); });
    FillList();
    Reload();
}

void TkvSearchLookupCombo::FillList()
{
    TCustomHvsFIBSearch *s = searchOf(item_, itemAlive_);
    if (!s)
        return;
    QScopedValueRollback<bool> guard(loading_, true);
    const QString shown = currentText();
    clear();
    ThvsFIBQuery &list = s->ListDataSet();
    list.Close();
    list.Open();
    const QStringList names = s->ListFieldNames.split(QLatin1Char(';'));
    for (list.First(); !list.Eof(); list.Next()) {
        QStringList parts;
        for (const QString &n : names)
            if (TField *f = list.FindField(n))
                parts << f->DisplayText();
        TField *key = list.FindField(s->KeyFieldName);
        addItem(parts.join(QStringLiteral(" - ")), key ? key->Value() : QVariant());
    }
    // opened in this generation (the transaction started on the way counts)
    filled_ = s->Generation();
    setCurrentIndex(-1);
    setEditText(shown);
}

void TkvSearchLookupCombo::fillIfStale()
{
    if (TCustomHvsFIBSearch *s = searchOf(item_, itemAlive_); s && s->Generation() != filled_)
        kvui::Guarded([this] { FillList(); });
}

void TkvSearchLookupCombo::showPopup()
{
    if (!itemAlive_)
        return;
    fillIfStale();
    QComboBox::showPopup();
}

bool TkvSearchLookupCombo::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress && !view()->isVisible()) {
        const auto *ke = static_cast<QKeyEvent *>(e);
        const int key = ke->key();
        const bool leaving = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter;
        if (leaving && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !takeTyped())
            return true;
    }
    return QComboBox::event(e);
}

bool TkvSearchLookupCombo::takeTyped()
{
    TCustomHvsFIBSearch *s = searchOf(item_, itemAlive_);
    TField *f = link_.Field();
    if (loading_ || !s || !f || s->ReadOnly)
        return true;
    const QString typed = currentText().trimmed();
    // the entry shown or one of the list's own texts: the combo's own way chooses it
    if (typed.isEmpty() || typed == f->DisplayText().trimmed() || findText(typed, Qt::MatchFixedString) >= 0)
        return true;
    QString error;
    switch (s->ValidateText(typed, error)) {
    case TCustomHvsFIBSearch::TValidation::None:
        if (!error.isEmpty())
            sayRefused(this, lineEdit(), error);
        return false;
    case TCustomHvsFIBSearch::TValidation::Several:
        showPopup();
        return false;
    case TCustomHvsFIBSearch::TValidation::One:
        if (!link_.Edit())
            return false;
        try {
            f->SetText(typed);
        } catch (const EDatabaseError &x) {
            sayRefused(this, lineEdit(), x.Message());
            return false;
        }
        Reload();
        return true;
    default:
        return true;
    }
}

void TkvSearchLookupCombo::focusInEvent(QFocusEvent *e)
{
    // after the event: a window being destroyed hands the focus on after its search box is gone,
    // and takes this box (and the pending read) with it
    QTimer::singleShot(0, this, [this] { fillIfStale(); });
    QComboBox::focusInEvent(e);
}

void TkvSearchLookupCombo::Reload()
{
    if (loading_)
        return;
    QScopedValueRollback<bool> guard(loading_, true);
    TField *f = link_.Field();
    // the entry of the field's key is the current one: an edit text shown beside no current entry
    // counts as typed once the edit loses the focus (also to its own list) and chooses that entry
    setCurrentIndex(f && !f->IsNull() ? findData(f->Value()) : -1);
    setEditText(f ? f->DisplayText() : QString());
}

void TkvSearchLookupCombo::choose(int index)
{
    TCustomHvsFIBSearch *s = searchOf(item_, itemAlive_);
    TField *f = link_.Field();
    if (loading_ || !s || !f || index < 0 || s->ReadOnly)
        return;
    // the entry the field holds already: no second choice, and the cursor is not moved on again
    if (!f->IsNull() && f->DisplayText() == itemText(index))
        return;
    if (!link_.Edit())
        return;
    s->TakeKey(*f, itemData(index), s->ListKeyIsKey());
    // a choice made while the cursor stays here moves it on; one taken as the cursor left (Tab)
    // must not move it a second time
    QWidget *now = QApplication::focusWidget();
    if (now && (now == this || isAncestorOf(now) || now->window()->windowType() == Qt::Popup))
        item_.Box().SendKey(true);
    Reload();
}

// ---- grid columns ---------------------------------------------------------------------------

TkvSearchDelegate::TkvSearchDelegate(ThvsFIBSearchItem &item, kvui::TkvGrid *grid)
    : QStyledItemDelegate(grid), item_(item), itemAlive_(item.Lifetime()), grid_(grid)
{
}

QWidget *TkvSearchDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    if (!itemAlive_)
        return nullptr;
    auto *e = new TkvSearchPopupEdit(item_, grid_->DataSource(), parent);
    e->SetInCell();
    return e;
}

void TkvSearchDelegate::setEditorData(QWidget *editor, const QModelIndex &) const
{
    // the edit follows its field itself; a typed text stays
    if (auto *e = qobject_cast<TkvSearchPopupEdit *>(editor); e && !e->isModified())
        e->SetInCell();
}

void TkvSearchDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const
{
    auto *e = qobject_cast<TkvSearchPopupEdit *>(editor);
    if (!itemAlive_ || !e || e->Commit())
        return;
    if (!e->LastError().isEmpty())
        throw EDatabaseError(e->LastError());
    // the browser is open on the rows the text matches: the choice is made there
    throw kv::EAbort();
}

namespace {

// Widens the column so that each of the texts fits its cells whole, with the margin the style
// keeps either side of a cell's text; never narrows it.
void fitColumnToTexts(kvui::TkvGrid *grid, int column, const QStringList &texts)
{
    const QTableView *view = grid->View();
    const QFontMetrics fm(view->font());
    int longest = 0;
    for (const QString &t : texts)
        longest = std::max(longest, fm.horizontalAdvance(t));
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // a pixel more: the cell lays the text out with fractional widths
    if (const int need = longest + 2 * margin + 1; longest > 0 && grid->ColumnWidth(column) < need)
        grid->SetColumnWidth(column, need);
}

// The column of the item shows the longest text its list offers whole: sized once, when the
// window first reads the grid's rows (the list is read in the window's transaction then), while
// the item lives.
void fitToListTexts(ThvsFIBSearchItem &item, kvui::TkvGrid *grid, int column)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto fit = [&item, grid, column, connection] {
        kv::fb::Transaction *tr = item.Box().Transaction();
        const TDataSet *rows = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
        if (!item.Properties() || !rows || !rows->Active() || !tr || !tr->active())
            return;
        QObject::disconnect(*connection);
        fitColumnToTexts(grid, column, item.Properties()->ListTexts());
    };
    *connection = QObject::connect(grid->Model(), &QAbstractItemModel::modelReset, item.Lifetime(), kvui::Slot(fit));
    fit();
}

} // namespace

namespace hvsFIBSearchBox_ui {

void AssignEditors(ThvsCustomFIBSearchBox &box, kvui::TkvGrid *grid)
{
    InstallSendKey(box);
    for (int i = 0; i < box.Count(); ++i) {
        ThvsFIBSearchItem &item = box.GetItem(i);
        const int col = grid->Model()->ColumnOfField(item.FieldName());
        if (col < 0 || !item.Properties() || item.Properties()->ReadOnly)
            continue;
        grid->View()->setItemDelegateForColumn(col, new TkvSearchDelegate(item, grid));
        if (grid->FixedView())
            grid->FixedView()->setItemDelegateForColumn(col, new TkvSearchDelegate(item, grid));
        fitToListTexts(item, grid, col);
    }
}

QWidget *CreateEdit(ThvsFIBSearchItem &item, TDataSource *source, QWidget *parent)
{
    InstallSendKey(item.Box());
    if (item.Properties() && item.Properties()->EditorKind() == TSearchEditorKind::LookupCombo)
        return new TkvSearchLookupCombo(item, source, parent);
    return new TkvSearchPopupEdit(item, source, parent);
}

void InstallSendKey(ThvsCustomFIBSearchBox &box)
{
    if (box.OnSendKey)
        return;
    ThvsCustomFIBSearchBox *b = &box;
    box.OnSendKey = [b](bool forward) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return;
        const int key = b->SendKeyValue == ThvsSendKey::skTab ? (forward ? Qt::Key_Tab : Qt::Key_Backtab) : Qt::Key_Return;
        QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, key, forward ? Qt::NoModifier : Qt::ShiftModifier));
    };
}

} // namespace hvsFIBSearchBox_ui
