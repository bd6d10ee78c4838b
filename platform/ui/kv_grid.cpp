#include "platform/ui/kv_grid.h"

#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_pendingedits.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

namespace kvui {

// ---------------------------------------------------------------------------------------------
// Group model

TkvGroupModel::TkvGroupModel(TkvDataSetModel *source, QObject *parent) : QAbstractTableModel(parent), src_(source)
{
    connect(src_, &QAbstractItemModel::modelReset, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(src_, &TkvDataSetModel::rowsRefreshed, this, [this] { resync(); });
    connect(src_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &tl, const QModelIndex &br) {
        if (src_->Refreshing())
            return; // all rows follow with rowsRefreshed
        if (!field_.isEmpty()) {
            for (int r = tl.row(); r <= br.row(); ++r) {
                const int row = RowOfSource(r);
                if (row < 0 || rows_[row].key != src_->RowDisplayText(r, field_)) {
                    beginResetModel();
                    rebuild();
                    endResetModel();
                    return;
                }
            }
        }
        for (int r = tl.row(); r <= br.row(); ++r) {
            const int row = RowOfSource(r);
            if (row >= 0)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        }
        for (int row = 0; row < rows_.size(); ++row)
            if (rows_[row].source < 0)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(src_, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int first, int last) {
        if (o == Qt::Horizontal)
            return emit headerDataChanged(o, first, last);
        for (int r = first; r <= last; ++r)
            if (const int row = RowOfSource(r); row >= 0)
                emit headerDataChanged(o, row, row);
    });
    rebuild();
}

void TkvGroupModel::SetGroupField(const QString &fieldName, const QString &caption)
{
    beginResetModel();
    field_ = fieldName;
    caption_ = caption;
    collapsed_.clear();
    rebuild();
    endResetModel();
}

void TkvGroupModel::SetExpanded(const QString &key, bool expanded)
{
    beginResetModel();
    if (expanded)
        collapsed_.remove(key);
    else
        collapsed_.insert(key);
    rebuild();
    endResetModel();
}

void TkvGroupModel::rebuild()
{
    rows_.clear();
    order_.clear();
    members_.clear();
    layout(rows_, order_, members_);
}

void TkvGroupModel::layout(QList<Row> &rows, QStringList &order, QHash<QString, QList<int>> &members) const
{
    const int n = src_->rowCount();
    if (field_.isEmpty()) {
        rows.reserve(n);
        for (int r = 0; r < n; ++r)
            rows.append(Row{r, QString()});
        return;
    }
    const QStringList keys = src_->RowDisplayTexts(field_);
    for (int r = 0; r < n; ++r) {
        const QString key = r < keys.size() ? keys[r] : QString();
        if (!members.contains(key))
            order << key;
        members[key] << r;
    }
    for (const QString &key : order) {
        rows.append(Row{-1, key});
        if (!collapsed_.contains(key))
            for (int r : members[key])
                rows.append(Row{r, key});
    }
}

void TkvGroupModel::resync()
{
    QList<Row> rows;
    QStringList order;
    QHash<QString, QList<int>> members;
    layout(rows, order, members);
    order_ = std::move(order);
    members_ = std::move(members);
    // rows that stay where they were change their data; the rest go and come
    const int before = int(rows_.size()), after = int(rows.size());
    int kept = 0;
    while (kept < before && kept < after && rows_[kept].source == rows[kept].source && rows_[kept].key == rows[kept].key)
        ++kept;
    if (kept < before) {
        beginRemoveRows({}, kept, before - 1);
        rows_.resize(kept);
        endRemoveRows();
    }
    if (kept < after) {
        beginInsertRows({}, kept, after - 1);
        rows_ = std::move(rows);
        endInsertRows();
    }
    if (kept > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, kept - 1);
    }
    emit rowsRefreshed();
}

int TkvGroupModel::SourceRow(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].source : -1;
}

int TkvGroupModel::RowOfSource(int sourceRow) const
{
    if (field_.isEmpty())
        return sourceRow < rows_.size() ? sourceRow : -1;
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].source == sourceRow)
            return i;
    return -1;
}

QString TkvGroupModel::GroupKey(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].key : QString();
}

const QList<int> &TkvGroupModel::GroupRows(const QString &key) const
{
    static const QList<int> none;
    const auto it = members_.constFind(key);
    return it == members_.cend() ? none : *it;
}

int TkvGroupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TkvGroupModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : src_->columnCount();
}

QVariant TkvGroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row &row = rows_[index.row()];
    if (row.source >= 0)
        return src_->data(src_->index(row.source, index.column()), role);
    // group row: caption in the first column, the group's summaries below their columns
    const QList<int> &members = members_[row.key];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0) {
            const QString caption = caption_.isEmpty() ? field_ : caption_;
            return QStringLiteral("%1 %2: %3 (%4)")
                .arg(collapsed_.contains(row.key) ? QStringLiteral("+") : QStringLiteral("\u2212"), caption, row.key)
                .arg(members.size());
        }
        return src_->SummaryText(index.column(), &members);
    case Qt::BackgroundRole:
        return QApplication::palette().alternateBase();
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(index.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

void TkvGroupModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    if (index.isValid() && index.row() < rows_.size() && rows_[index.row()].source >= 0) {
        src_->multiData(src_->index(rows_[index.row()].source, index.column()), roleDataSpan);
        return;
    }
    QAbstractTableModel::multiData(index, roleDataSpan);
}

bool TkvGroupModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int s = SourceRow(index.row());
    return s >= 0 && src_->setData(src_->index(s, index.column()), value, role);
}

Qt::ItemFlags TkvGroupModel::flags(const QModelIndex &index) const
{
    const int s = SourceRow(index.row());
    if (s < 0)
        return Qt::ItemIsEnabled;
    const Qt::ItemFlags fl = src_->flags(src_->index(s, index.column()));
    if (RowSelectable && !RowSelectable(s))
        return fl & ~(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    return fl;
}

QVariant TkvGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal)
        return src_->headerData(section, orientation, role);
    const int s = SourceRow(section);
    return s >= 0 ? src_->headerData(s, orientation, role) : QVariant();
}

// ---------------------------------------------------------------------------------------------
// Band captions above and footer summaries below the columns

namespace {
// The room a header caption takes: its longest line with a character's room either side.
int captionWidth(const QFontMetrics &m, const QString &caption)
{
    int w = 0;
    for (const QString &line : caption.split(QLatin1Char('\n')))
        w = std::max(w, m.horizontalAdvance(line));
    return w + 2 * m.averageCharWidth() + 8;
}
} // namespace

class TkvGridStrip : public QWidget {
public:
    enum Kind { Bands, Footer };
    TkvGridStrip(TkvGrid *grid, Kind kind) : QWidget(grid), grid_(grid), kind_(kind)
    {
        setFixedHeight(fontMetrics().height() + 8);
    }

    // Width a band's caption needs: the grid asks at every load of rows, the text is measured once
    // per weight and font.
    int CaptionWidth(const QString &caption, bool bold)
    {
        const QString key = (bold ? QLatin1Char('b') : QLatin1Char('n')) + caption;
        if (auto it = widths_.constFind(key); it != widths_.cend())
            return *it;
        QFont f = font();
        f.setBold(bold);
        return *widths_.insert(key, captionWidth(QFontMetrics(f), caption));
    }

    // The grid lays its columns out again with every load of rows: the band captions are drawn
    // again only when one moved, resized or was renamed since they were drawn whole.
    void UpdateIfMoved()
    {
        if (kind_ != Bands || !painted_ || *painted_ != bandShape())
            update();
    }

protected:
    void changeEvent(QEvent *e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            widths_.clear();
        QWidget::changeEvent(e);
    }

    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        if (kind_ == Bands) {
            painted_.reset();
            if (e->region().contains(rect()))
                painted_ = bandShape();
            for (int b = 0; b < grid_->bands_.size(); ++b) {
                const QRect r = grid_->BandRect(b);
                if (r.isEmpty())
                    continue;
                QStyleOptionHeader opt;
                opt.initFrom(this);
                opt.rect = r.translated(0, -r.top()).adjusted(0, 0, 0, height() - r.height());
                opt.text = grid_->bands_[b].Caption;
                opt.textAlignment = Qt::AlignCenter;
                opt.position = QStyleOptionHeader::Middle;
                QFont f = font();
                f.setBold(grid_->bands_[b].Bold);
                p.setFont(f);
                style()->drawControl(QStyle::CE_Header, &opt, &p, this);
            }
            return;
        }
        p.fillRect(rect(), palette().window());
        for (int c = 0; c < grid_->model_->columnCount(); ++c) {
            const QString text = grid_->FooterText(c);
            const QRect r = grid_->ColumnRect(c);
            if (r.isEmpty())
                continue;
            const QRect cell(r.left(), 1, r.width(), height() - 2);
            if (!text.isEmpty()) {
                p.setPen(palette().color(QPalette::Mid));
                p.drawRect(cell.adjusted(1, 0, -2, -1));
                p.setPen(palette().color(QPalette::WindowText));
                p.drawText(cell.adjusted(3, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter, text);
            }
        }
    }

private:
    using TBandShape = QList<std::tuple<QRect, QString, bool>>;

    TBandShape bandShape() const
    {
        TBandShape shape;
        for (int b = 0; b < grid_->bands_.size(); ++b)
            shape.append({grid_->BandRect(b), grid_->bands_[b].Caption, grid_->bands_[b].Bold});
        return shape;
    }

    TkvGrid *grid_;
    Kind kind_;
    std::optional<TBandShape> painted_;
    QHash<QString, int> widths_;
};

// ---------------------------------------------------------------------------------------------
// The two table views (fixed and scrolling part)

namespace {
// The cells' delegate: paints the grid's cells (preview line, indicators, plain text laid out once).
// The keys that end a cell's editing are the view's (TkvGridView::eventFilter), whichever
// delegate made the editor.
class EnterDelegate : public QStyledItemDelegate {
public:
    EnterDelegate(TkvGrid *grid, QObject *parent) : QStyledItemDelegate(parent), grid_(grid) {}

    // A text typed into the editor stays when the record is put into edit by the first key (the
    // row is told as changed then).
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && line->isModified())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

protected:
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        if (grid_->PreviewOnViewRow(index.row())) {
            // the lower half of a row belongs to the preview line (merged cells keep their height)
            auto *view = qobject_cast<const QTableView *>(option.widget);
            if (view && view->rowSpan(index.row(), index.column()) == 1)
                opt.rect.setHeight(opt.rect.height() / 2);
        }
        const int source = grid_->GroupModel()->SourceRow(index.row());
        const int number = source >= 0 ? grid_->CellIndicator(source, index.column()) : -1;
        const QPixmap image = number >= 0 ? grid_->IndicatorImage(number) : QPixmap();
        if (image.isNull()) {
            initStyleOption(&opt, index);
            // the style's way fills the option from the index once more, to the same values
            if (!paintPlainText(p, opt))
                QStyledItemDelegate::paint(p, opt, index);
            return;
        }
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        QRect r = opt.rect.adjusted(2, 2, -2, -2);
        p->save();
        p->drawPixmap(r.topLeft(), image);
        r.setLeft(r.left() + image.width() + 1);
        const bool selected = opt.state & QStyle::State_Selected;
        p->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->setFont(opt.font);
        p->drawText(r, int(opt.displayAlignment), opt.fontMetrics.elidedText(text, Qt::ElideRight, r.width()));
        p->restore();
    }

private:
    // A cell of one line of text without picture or check box, as the style draws it, but with the
    // text laid out once: a grid repaints the same few values over and over, and the style lays
    // out and shapes every cell's text anew at each paint. False: the style's way is needed.
    bool paintPlainText(QPainter *p, QStyleOptionViewItem &opt) const
    {
        // a text that fits is not wrapped
        constexpr QStyleOptionViewItem::ViewItemFeatures plain =
            QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::Alternate | QStyleOptionViewItem::WrapText;
        if ((opt.features & ~plain) || opt.text.contains(QLatin1Char('\n')) || opt.text.contains(QChar::LineSeparator))
            return false;
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        const TLaidOut &text = laidOut(opt.text, opt.font);
        const double width = text.width;
        if (width > opt.rect.width() - 2 * margin)
            return false; // elided or wrapped by the style
        // a cell neither selected, focused, hovered nor coloured shows the view's own base
        constexpr QStyle::State marked = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver;
        if ((opt.state & marked) || opt.backgroundBrush.style() != Qt::NoBrush) {
            const QString shown = opt.text;
            opt.text.clear();
            style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
            opt.text = shown;
        }
        if (opt.text.isEmpty())
            return true;
        QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        // placed where the style places it: in the whole cell when the selection covers it, else
        // in a box of the text's size aligned in the cell; in it a line of the box's width
        QRect box = opt.rect;
        if (!opt.showDecorationSelected)
            box = QStyle::alignedRect(opt.direction, opt.displayAlignment, QSize(qCeil(width) + 2 * margin, text.height), opt.rect);
        box.adjust(margin, 0, -margin, 0);
        const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
        double x = box.x();
        if (align & Qt::AlignRight)
            x += box.width() - text.advance;
        else if (align & Qt::AlignHCenter)
            x += (box.width() - text.advance) / 2;
        const int y = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment, QSize(box.width(), text.height), box).top();
        p->save();
        p->setFont(opt.font);
        p->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        text.layout->draw(p, QPointF(x, y));
        p->restore();
        return true;
    }

    struct TLaidOut {
        std::shared_ptr<QTextLayout> layout;
        double width;   // with trailing blanks, which decide whether it fits
        double advance; // without them, which decide where an aligned line starts
        int height;
    };

    const TLaidOut &laidOut(const QString &text, const QFont &font) const
    {
        // the texts of each font the grid shows (plain, bold, a group's caption): cells of
        // several fonts take turns in every row
        auto byFont = std::find_if(fonts_.begin(), fonts_.end(), [&font](const TFontTexts &f) { return f.first == font; });
        if (byFont == fonts_.end()) {
            if (fonts_.size() >= 4)
                fonts_.removeFirst();
            fonts_.append({font, {}});
            byFont = std::prev(fonts_.end());
        }
        QHash<QString, TLaidOut> &texts = byFont->second;
        if (auto it = texts.constFind(text); it != texts.cend())
            return *it;
        if (texts.size() > 4000)
            texts.clear();
        auto layout = std::make_shared<QTextLayout>(text, font);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        line.setLineWidth(1e6);
        layout->endLayout();
        return *texts.insert(text, TLaidOut{layout, line.naturalTextWidth(), line.horizontalAdvance(), qCeil(line.height())});
    }

    TkvGrid *grid_;
    using TFontTexts = std::pair<QFont, QHash<QString, TLaidOut>>;
    mutable QList<TFontTexts> fonts_;
};

// The arrows of the lab grids: 0 the value is below the pre-sample's, 1 above.
QPixmap defaultIndicator(int number)
{
    if (number < 0 || number > 1)
        return {};
    QPixmap pm(9, 9);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(number == 1 ? QColor(200, 0, 0) : QColor(0, 70, 200));
    const QPolygonF up{QPointF(4.5, 0.5), QPointF(8.5, 8.5), QPointF(0.5, 8.5)};
    const QPolygonF down{QPointF(0.5, 0.5), QPointF(8.5, 0.5), QPointF(4.5, 8.5)};
    p.drawPolygon(number == 1 ? up : down);
    return pm;
}
} // namespace

// The rows' header shows one indicator letter at most, on the current row: the first, the last and
// the current row tell its width, where the header measures two hundred rows at every reset.
class TkvRowHeader : public QHeaderView {
public:
    explicit TkvRowHeader(QAbstractItemView *view) : QHeaderView(Qt::Vertical, view), view_(view)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    QSize sizeHint() const override
    {
        const int n = count();
        if (n == 0)
            return QHeaderView::sizeHint();
        QSize hint(0, 0);
        for (const int row : {0, n - 1, view_->currentIndex().row()})
            if (row >= 0 && row < n && !isSectionHidden(row))
                hint = hint.expandedTo(sectionSizeFromContents(row));
        return hint;
    }

private:
    QAbstractItemView *view_;
};

class TkvGridView : public QTableView {
public:
    TkvGridView(TkvGrid *grid) : QTableView(grid), grid_(grid)
    {
        setVerticalHeader(new TkvRowHeader(this));
        setItemDelegate(new EnterDelegate(grid, this));
        setSelectionBehavior(QAbstractItemView::SelectItems);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setMinimumWidth(14);
        horizontalHeader()->setHighlightSections(false);
    }

    // Writes the open editor's text into its field and closes it; raises what the field raises
    // (the editor then stays).
    void commitOpenEditor()
    {
        if (state() != EditingState || !editor_)
            return;
        QWidget *editor = editor_;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

    // The dataset is about to post: the editor of its current record writes its text first.
    void writePendingEdit()
    {
        if (committing_ || state() != EditingState || !editor_ || !editorIndex_.isValid() ||
            grid_->group_->SourceRow(editorIndex_.row()) != grid_->model_->CurrentRow())
            return;
        commitOpenEditor();
    }

    bool Committing() const { return committing_; }

    // The width the column's caption and its shown texts need.
    int TextWidth(int column) const
    {
        return std::max(horizontalHeader()->sectionSizeHint(column), sizeHintForColumn(column));
    }

    // An editor left open on a record the dataset has gone from (a new row begun by a tool
    // button, a scroll by the window) closes unwritten: it would write into that record and take
    // the dataset back there. (What was typed in it was written as the dataset left the record.)
    void dropStaleEditor()
    {
        if (!editor_ || committing_)
            return;
        if (state() == EditingState && editorIndex_.isValid() &&
            grid_->group_->SourceRow(editorIndex_.row()) == grid_->model_->CurrentRow())
            return;
        closeEditor(editor_, QAbstractItemDelegate::NoHint);
    }

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override
    {
        if (!QTableView::edit(index, trigger, event))
            return false;
        QWidget *editor = indexWidget(index);
        if (!editor || editor == editor_)
            return true;
        editor_ = editor;
        editorIndex_ = index;
        // the keys that end the editing are the grid's (installed after the delegate's: first)
        editor->installEventFilter(this);
        QList<QLineEdit *> lines = editor->findChildren<QLineEdit *>();
        for (QLineEdit *line : lines)
            line->installEventFilter(this);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            lines << line;
        // the window hears of the first key typed into the cell, not only of the value left
        // behind, and the record goes into edit with it: a post, a scroll or a new row then
        // takes the typed text first (it came before the editor was there to be heard)
        const auto typed = [this] {
            NotifyTyped(this);
            Guarded([this] {
                if (TDataSource *source = grid_->DataSource(); source && source->DataSet() && source->DataSet()->State() == dsBrowse)
                    source->Edit();
            });
        };
        for (QLineEdit *line : lines)
            connect(line, &QLineEdit::textEdited, this, typed);
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            connect(combo, &QComboBox::activated, this, typed);
        if (trigger == AnyKeyPressed)
            typed();
        return true;
    }

    // Qt's own commit keeps a mark while the delegate writes: a field that refuses the text
    // (raising) would leave it set and the view would take no commit any more. The grid writes
    // without it; what the field raises reaches the caller with the editor still open.
    void commitData(QWidget *editor) override
    {
        if (!editor || editor != editor_ || !editorIndex_.isValid()) {
            QTableView::commitData(editor);
            return;
        }
        if (committing_)
            return;
        const QScopedValueRollback busy(committing_, true);
        const QModelIndex index = editorIndex_;
        itemDelegateForIndex(index)->setModelData(editor, model(), index);
    }

    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        if (editor == editor_) {
            editor_ = nullptr;
            editorIndex_ = QPersistentModelIndex();
        }
        QTableView::closeEditor(editor, hint);
    }

    // Keys that end a cell's editing, whichever delegate made the editor: Return writes the
    // cell (the grid confirms it; with EnterAsTab it goes on as Return does without an editor);
    // Tab and Shift+Tab write it and go on as they do without an editor, past the last cell out
    // of the grid, never round the row.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (state() != EditingState || !editor_ || (object != editor_ && !editor_->isAncestorOf(qobject_cast<QWidget *>(object))))
            return QTableView::eventFilter(object, event);
        // the window giving way to another (a message about this very cell, a pop-up) leaves the
        // editor open with its text: only the cursor going elsewhere in the window ends it
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
            return why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason;
        }
        if (event->type() != QEvent::KeyPress)
            return QTableView::eventFilter(object, event);
        auto *ke = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        const bool enter = (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && !(mods & Qt::AltModifier);
        const bool tab = (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && !(mods & (Qt::ControlModifier | Qt::AltModifier));
        if (!enter && !tab)
            return QTableView::eventFilter(object, event);
        // a text the field refuses raises here (the editor stays, the message is shown); a list
        // to choose from that the editor opened raises the silent abort
        QWidget *editor = editor_;
        commitData(editor);
        if (editor_ != editor)
            return true;
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (enter) {
            if (grid_->EnterAsTab) {
                // then Enter once more in the view, now without an editor
                QPointer<QWidget> view = this;
                const Qt::KeyboardModifiers shift = mods & Qt::ShiftModifier;
                QTimer::singleShot(0, grid_, Slot([view, shift] {
                    if (!view)
                        return;
                    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, shift);
                    QApplication::sendEvent(view, &again);
                }));
            }
            return true;
        }
        QKeyEvent again(QEvent::KeyPress, ke->key(), ke->modifiers(), ke->text());
        QApplication::sendEvent(this, &again);
        return true;
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        if (grid_->OnKeyDown) {
            int key = e->key();
            grid_->OnKeyDown(grid_, key, e->modifiers());
            if (key == 0)
                return;
        }
        if (e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier)) {
            // the keyboard's context menu: at the current cell, as a right click there opens it
            const QRect cell = visualRect(currentIndex()).intersected(viewport()->rect());
            const QPoint at = cell.isEmpty() ? viewport()->rect().center() : cell.center();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at), e->modifiers());
            QApplication::sendEvent(viewport(), &menu);
            return;
        }
        const Qt::KeyboardModifiers plain = e->modifiers() & ~Qt::KeypadModifier;
        const bool dropKey = (e->key() == Qt::Key_F4 && !plain) || (e->key() == Qt::Key_Down && plain == Qt::AltModifier);
        if (dropKey && state() != EditingState && currentIndex().isValid() && itemDelegateForColumn(currentIndex().column())) {
            // a cell with an editor of its own (a search, a list) opens it and its list, as the
            // field outside a grid does; the view alone would move on a row or do nothing
            const QModelIndex at = currentIndex();
            if ((at.flags() & Qt::ItemIsEditable) && edit(at, EditKeyPressed, nullptr) && editor_) {
                QWidget *focus = QApplication::focusWidget();
                QWidget *to = focus && (focus == editor_ || editor_->isAncestorOf(focus)) ? focus : editor_.data();
                QKeyEvent again(QEvent::KeyPress, e->key(), e->modifiers());
                QApplication::sendEvent(to, &again);
            }
            return;
        }
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (enter && grid_->EnterAsTab && !(e->modifiers() & Qt::AltModifier) && state() != EditingState) {
            const QModelIndex next = moveCursor(e->modifiers() & Qt::ShiftModifier ? MovePrevious : MoveNext, Qt::NoModifier);
            if (next.isValid())
                setCurrentIndex(next);
            return;
        }
        const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
        if (tab && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && state() != EditingState) {
            // Tab past the last cell leaves the grid for the window's next field (Shift+Tab before
            // the first one for the one before); wrapping round would hold the cursor for good
            const bool back = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
            const QModelIndex cur = currentIndex();
            const QModelIndex next = moveCursor(back ? MovePrevious : MoveNext, Qt::NoModifier);
            const bool before = next.row() < cur.row() || (next.row() == cur.row() && next.column() < cur.column());
            const bool after = next.row() > cur.row() || (next.row() == cur.row() && next.column() > cur.column());
            if (!next.isValid() || (back ? !before : !after)) {
                e->ignore();
                return;
            }
            setCurrentIndex(next);
            return;
        }
        if (e->key() == Qt::Key_Insert && !(e->modifiers() & ~Qt::KeypadModifier) && editTriggers() != NoEditTriggers) {
            // Insert makes a new row in a grid that takes typing, its cursor in the row's first
            // cell; a grid only to read (no edit triggers) or of a dataset that takes no rows
            // makes none
            if (TDataSet *ds = grid_->model_->DataSet(); ds && ds->Active() && ds->CanModify()) {
                if (!Guarded([ds] { ds->Append(); }))
                    return;
                int first = 0;
                while (first < model()->columnCount() - 1 && isColumnHidden(first))
                    ++first;
                if (const QModelIndex at = grid_->IndexOf(grid_->model_->CurrentRow(), first); at.isValid())
                    setCurrentIndex(skipReadOnly(at, MoveNext));
                return;
            }
        }
        if (e->key() == Qt::Key_Escape) {
            if (TDataSet *ds = grid_->model_->DataSet(); ds && IsEditState(ds->State())) {
                ds->Cancel();
                return;
            }
        }
        if (e->key() == Qt::Key_Space && currentIndex().isValid()) {
            // group rows open and close with the space key
            const int row = currentIndex().row();
            if (grid_->group_->IsGroupRow(row)) {
                const QString key = grid_->group_->GroupKey(row);
                grid_->group_->SetExpanded(key, !grid_->group_->IsExpanded(key));
                return;
            }
        }
        QTableView::keyPressEvent(e);
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers mods) override
    {
        if (action == MoveNext && grid_->AppendOnEnter) {
            const QModelIndex cur = currentIndex();
            const bool lastRow = cur.row() == model()->rowCount() - 1;
            int lastCol = -1;
            for (int c = model()->columnCount() - 1; c >= 0 && lastCol < 0; --c)
                if (!isColumnHidden(c))
                    lastCol = c;
            TDataSet *ds = grid_->model_->DataSet();
            if (lastRow && cur.column() == lastCol && ds && ds->CanModify()) {
                ds->Append();
                int firstCol = 0;
                while (firstCol < model()->columnCount() && isColumnHidden(firstCol))
                    ++firstCol;
                return grid_->IndexOf(grid_->model_->CurrentRow(), firstCol);
            }
        }
        QModelIndex next = QTableView::moveCursor(action, mods);
        // rows that cannot be selected are stepped over in the direction of the move
        const int step = action == MoveUp || action == MovePageUp || action == MovePrevious ? -1 : 1;
        for (int guard = 0; next.isValid() && !selectable(next.row()) && guard <= model()->rowCount(); ++guard) {
            const int r = next.row() + step;
            if (r < 0 || r >= model()->rowCount())
                return currentIndex();
            next = model()->index(r, next.column());
        }
        return skipReadOnly(next, action);
    }

    bool focusable(int column) const
    {
        return column >= 0 && column < model()->columnCount() && !isColumnHidden(column) &&
               !grid_->model_->Columns().value(column).ReadOnly;
    }

    // The nearest focusable cell from `index` in the direction of the move (Next/Previous wrap
    // to the neighbouring row); the index itself when there is none.
    QModelIndex skipReadOnly(const QModelIndex &index, CursorAction action) const
    {
        if (!grid_->SkipReadOnlyColumns || !index.isValid() || focusable(index.column()))
            return index;
        const bool back = action == MoveLeft || action == MovePrevious || action == MoveHome;
        const bool wrap = action == MoveNext || action == MovePrevious;
        const int cols = model()->columnCount();
        int row = index.row(), col = index.column();
        for (int guard = 0; guard < cols * 2; ++guard) {
            col += back ? -1 : 1;
            if (col < 0 || col >= cols) {
                if (!wrap)
                    break;
                row += back ? -1 : 1;
                if (row < 0 || row >= model()->rowCount())
                    break;
                col = back ? cols - 1 : 0;
            }
            if (focusable(col))
                return model()->index(row, col);
        }
        // no focusable cell that way: the nearest one of the row, or the cell itself
        for (int d = 1; d < cols; ++d)
            for (int c : {index.column() - d, index.column() + d})
                if (focusable(c))
                    return model()->index(index.row(), c);
        return index;
    }

    bool selectable(int viewRow) const
    {
        const int source = grid_->group_->SourceRow(viewRow);
        return source < 0 || grid_->RowSelectable(source);
    }

    void paintEvent(QPaintEvent *e) override
    {
        QTableView::paintEvent(e);
        if (model()->rowCount() == 0) {
            paintEmptyCursor();
            return;
        }
        const int pc = grid_->previewColumn_;
        if (pc < 0)
            return;
        QPainter p(viewport());
        const int first = std::max(0, rowAt(0));
        int last = rowAt(viewport()->height() - 1);
        if (last < 0)
            last = model()->rowCount() - 1;
        const bool own = this == grid_->main_;
        for (int r = first; r <= last; ++r) {
            const int source = grid_->group_->SourceRow(r);
            if (source < 0 || (grid_->previewCurrentOnly_ && r != grid_->previewRow_))
                continue;
            const int h = rowHeight(r);
            const QRect line(0, rowViewportPosition(r) + h / 2, viewport()->width(), h - h / 2 - 1);
            // merged cells keep their whole height: the line runs under the other columns only
            QRegion area(line);
            for (int c = 0; c < model()->columnCount(); ++c)
                if (!isColumnHidden(c) && rowSpan(r, c) > 1)
                    area -= QRect(columnViewportPosition(c), line.top(), columnWidth(c), line.height());
            if (area.isEmpty())
                continue;
            p.save();
            p.setClipRegion(area);
            p.fillRect(line, palette().base());
            if (own) {
                const QString text = grid_->model_->RowDisplayText(source, grid_->model_->Columns()[pc].FieldName);
                const QRect box = area.boundingRect().adjusted(8, 0, -4, 0);
                p.setPen(QColor(0, 0, 160));
                p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
            }
            p.restore();
        }
    }

    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        QTableView::currentChanged(current, previous);
    }

    // A grid without rows that has the cursor shows it, where Insert makes the row: a frame round
    // the grid and the first row's place marked; without it nothing told the keys went there.
    void paintEmptyCursor()
    {
        if (!hasFocus())
            return;
        QPainter p(viewport());
        const QColor mark = palette().color(QPalette::Active, QPalette::Highlight);
        p.setPen(QPen(mark, 2));
        p.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
        const int h = verticalHeader()->defaultSectionSize();
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = QRect(3, 3, std::max(0, std::min(viewport()->width(), horizontalHeader()->length()) - 6), h);
        o.backgroundColor = palette().color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
        p.setPen(QPen(mark, 1, Qt::DotLine));
        p.drawRect(o.rect.adjusted(0, 0, -1, -1));
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        const QModelIndex idx = indexAt(e->pos());
        if (idx.isValid() && !selectable(idx.row()))
            return;
        if (idx.isValid() && grid_->group_->IsGroupRow(idx.row()) && idx.column() == 0 && e->button() == Qt::LeftButton) {
            const QString key = grid_->group_->GroupKey(idx.row());
            grid_->group_->SetExpanded(key, !grid_->group_->IsExpanded(key));
            return;
        }
        QTableView::mousePressEvent(e);
        if (const QModelIndex cur = currentIndex(); cur.isValid() && idx == cur) {
            const QModelIndex to = skipReadOnly(cur, MoveRight);
            if (to != cur)
                selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
        }
    }

    // A list reloading between the two clicks puts its current row back; what the double click
    // opens is the row under the mouse.
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        const QModelIndex idx = indexAt(e->pos());
        if (idx.isValid() && !selectable(idx.row()))
            return;
        if (idx.isValid() && !grid_->group_->IsGroupRow(idx.row()) && currentIndex().row() != idx.row())
            setCurrentIndex(idx);
        QTableView::mouseDoubleClickEvent(e);
    }

    // Qt lays the scroll bars out anew whenever rows come or go and raises their boxes, which
    // repaints the bars and every widget beneath them though nothing moved; the style draws a
    // scroll bar with fills spread over threads, dear when a window is paged through. A bar fills
    // its box and is repainted by itself when its range, size or visibility changes.
    void updateGeometries() override
    {
        QList<std::pair<QWidget *, bool>> boxes;
        for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()})
            if (QWidget *box = bar->parentWidget(); box && box != this) {
                boxes.append({box, box->testAttribute(Qt::WA_UpdatesDisabled)});
                box->setAttribute(Qt::WA_UpdatesDisabled, true);
            }
        QTableView::updateGeometries();
        for (const auto &[box, disabled] : boxes)
            box->setAttribute(Qt::WA_UpdatesDisabled, disabled);
    }

    void scrollContentsBy(int dx, int dy) override
    {
        QTableView::scrollContentsBy(dx, dy);
        grid_->bandStrip_->update();
        grid_->footer_->update();
    }

private:
    TkvGrid *grid_;
    QPointer<QWidget> editor_;
    QPersistentModelIndex editorIndex_;
    bool committing_ = false;
};

// ---------------------------------------------------------------------------------------------
// Grid

TkvGrid::TkvGrid(QWidget *parent) : QWidget(parent)
{
    model_ = new TkvDataSetModel(this);
    group_ = new TkvGroupModel(model_, this);
    fixed_ = new TkvGridView(this);
    main_ = new TkvGridView(this);
    bandStrip_ = new TkvGridStrip(this, TkvGridStrip::Bands);
    footer_ = new TkvGridStrip(this, TkvGridStrip::Footer);
    fixed_->setObjectName(QStringLiteral("fixedView"));
    main_->setObjectName(QStringLiteral("view"));
    for (TkvGridView *v : {fixed_, main_})
        v->setModel(group_);
    main_->setSelectionModel(fixed_->selectionModel());
    fixed_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fixed_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fixed_->hide();
    connect(main_->verticalScrollBar(), &QScrollBar::valueChanged, fixed_->verticalScrollBar(), &QScrollBar::setValue);
    connect(fixed_->verticalScrollBar(), &QScrollBar::valueChanged, main_->verticalScrollBar(), &QScrollBar::setValue);
    for (TkvGridView *v : {fixed_, main_}) {
        connect(v->horizontalHeader(), &QHeaderView::sectionResized, this, [this, h = v->horizontalHeader()](int column) {
            // a column dragged to its width keeps it
            if (!arranging_ && QApplication::mouseButtons() != Qt::NoButton && h->rect().contains(h->mapFromGlobal(QCursor::pos())))
                handSized_.insert(column);
            bandStrip_->update();
            footer_->update();
            applyColumns(column);
        });
        connect(v->horizontalHeader(), &QHeaderView::sectionMoved, bandStrip_, qOverload<>(&QWidget::update));
    }
    connect(model_, &TkvDataSetModel::currentRowChanged, this, [this] { syncFromDataSet(); });
    // a post (a save button, a new row, a scroll) takes the text still open in a cell
    connect(model_, &TkvDataSetModel::pendingEditWanted, this, [this] {
        if (!fixed_->Committing() && !main_->Committing()) {
            fixed_->writePendingEdit();
            main_->writePendingEdit();
        }
    });
    // a new row begun outside the grid: no editor of another row stays open
    connect(model_, &TkvDataSetModel::insertStarted, this, [this] {
        fixed_->dropStaleEditor();
        main_->dropStaleEditor();
    });
    // after the views have the new row
    // a window that puts the cursor into a field of its own after the insert keeps it there
    connect(model_, &TkvDataSetModel::insertStarted, this, [this] {
        const QPointer<QWidget> atInsert = QApplication::focusWidget();
        QMetaObject::invokeMethod(this, [this, atInsert] {
            QWidget *focus = QApplication::focusWidget();
            if (!focus || focus == this || isAncestorOf(focus) || focus == atInsert.data())
                focusNewRow();
        }, Qt::QueuedConnection);
    });
    // both views share one selection: the dataset follows its current cell once
    connect(fixed_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (!current.isValid())
            return;
        if (!syncing_)
            moveDataSetTo(current);
        emit currentCellChanged(group_->SourceRow(current.row()), current.column());
    });
    connect(fixed_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { updatePreviewRow(current.row()); });
    // the current row's line comes and goes with its text
    connect(group_, &QAbstractItemModel::dataChanged, this, [this] {
        if (previewCurrentOnly_)
            updatePreviewRow(fixed_->selectionModel()->currentIndex().row());
    });
    connect(model_, &TkvDataSetModel::summariesChanged, footer_, qOverload<>(&QWidget::update));
    connect(group_, &QAbstractItemModel::modelReset, this, [this] {
        previewRow_ = -1;
        applyColumns();
        fitTextsLater();
        syncFromDataSet();
        footer_->update();
    });
    connect(group_, &TkvGroupModel::rowsRefreshed, this, [this] {
        // as after a reset: no row stays selected, and the current cell is set and told again
        QItemSelectionModel *selection = fixed_->selectionModel();
        const QModelIndex before = selection->currentIndex();
        selection->clearSelection();
        previewRow_ = -1;
        applyColumns();
        fitTextsLater();
        syncFromDataSet();
        footer_->update();
        if (const QModelIndex now = selection->currentIndex(); now.isValid() && now == before) {
            updatePreviewRow(now.row());
            emit currentCellChanged(group_->SourceRow(now.row()), now.column());
        }
    });

    auto *views = new QHBoxLayout;
    views->setContentsMargins(0, 0, 0, 0);
    views->setSpacing(0);
    views->addWidget(fixed_);
    views->addWidget(main_, 1);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bandStrip_);
    lay->addLayout(views, 1);
    lay->addWidget(footer_);
    bandStrip_->hide();
    footer_->hide();
    setFocusProxy(main_);
}

TkvGrid::~TkvGrid()
{
    // the views go before the models they show
    delete fixed_;
    delete main_;
}

namespace {
// Height of the grid showing this many rows.
int heightFor(int rows, const QTableView *view, const QWidget *bands, const QWidget *footer)
{
    int h = 2 * view->frameWidth() + view->horizontalHeader()->sizeHint().height() +
            rows * std::max(view->verticalHeader()->defaultSectionSize(), view->model()->rowCount() ? view->rowHeight(0) : 0) +
            view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    for (const QWidget *strip : {bands, footer})
        if (!strip->isHidden())
            h += strip->sizeHint().expandedTo(strip->minimumSize()).height();
    return h;
}
} // namespace

QSize TkvGrid::minimumSizeHint() const
{
    QSize s = QWidget::minimumSizeHint();
    // the fixed part does not hold the window wide: a narrower grid lets fixed bands go
    s.setWidth(std::min(s.width(), main_->minimumSizeHint().width()));
    s.setHeight(std::max(s.height(), heightFor(2, main_, bandStrip_, footer_)));
    return s;
}

QSize TkvGrid::sizeHint() const
{
    QSize s = QWidget::sizeHint();
    s.setHeight(std::max(s.height(), heightFor(std::clamp(group_->rowCount(), 2, 8), main_, bandStrip_, footer_)));
    return s;
}

QTableView *TkvGrid::View() const { return main_; }

void TkvGrid::CommitEditor()
{
    fixed_->commitOpenEditor();
    main_->commitOpenEditor();
}
QTableView *TkvGrid::FixedView() const { return fixed_; }

void TkvGrid::SetDataSource(TDataSource *source)
{
    model_->SetDataSource(source);
}

void TkvGrid::SetColumns(const QList<TkvColumn> &columns)
{
    model_->SetColumns(columns);
    // a new list of columns: widths sized by hand were those of the old one
    handSized_.clear();
    bool anySummary = false;
    for (const TkvColumn &c : columns)
        anySummary = anySummary || c.Summary != TkvColumn::skNone;
    if (anySummary)
        footer_->show();
    const QFontMetrics fm(main_->font());
    // the bands are fitted once all widths are in
    BeginUpdate();
    for (int c = 0; c < columns.size(); ++c) {
        int w = columns[c].Width;
        if (w <= 0)
            if (TField *f = model_->FieldOf(c); f && f->DisplayWidth > 0)
                w = fm.averageCharWidth() * f->DisplayWidth + 8;
        if (w > 0)
            setWidthInBothViews(c, w);
    }
    fitCaptions();
    EndUpdate();
}

void TkvGrid::setWidthInBothViews(int column, int width)
{
    main_->setColumnWidth(column, width);
    fixed_->setColumnWidth(column, width);
}

int TkvGrid::widthOf(int column) const
{
    // a view reads no width of a column it hides
    return std::max(fixed_->columnWidth(column), main_->columnWidth(column));
}

void TkvGrid::fitCaptions()
{
    // No header is cut: a column is at least as wide as its caption (bands: fitBands).
    const auto &cols = model_->Columns();
    const QFontMetrics hm(main_->horizontalHeader()->font());
    for (int c = 0; c < cols.size(); ++c) {
        const QString caption = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // a column shown in neither view has no width to read: it keeps the one it has
        if (const int width = widthOf(c), need = caption.isEmpty() ? 0 : captionWidth(hm, caption); width > 0 && width < need)
            setWidthInBothViews(c, need);
    }
}

void TkvGrid::fitBands(int resized)
{
    // No band caption is cut, whichever columns a window shows or how it sizes them: a column
    // narrowed by hand (or by a stored layout) stops where its band still holds the caption,
    // otherwise the band's shown columns share what is missing, each share rounded up.
    const auto &cols = model_->Columns();
    const QScopedValueRollback<bool> fitting(arranging_, true);
    for (int b = 0; b < bands_.size(); ++b) {
        if (!bands_[b].Visible || bands_[b].Caption.isEmpty())
            continue;
        QList<int> shown;
        int width = 0;
        for (int c = 0; c < cols.size(); ++c)
            if (cols[c].Band == b && cols[c].Visible) {
                shown << c;
                width += viewOf(c)->columnWidth(c);
            }
        const int need = bandStrip_->CaptionWidth(bands_[b].Caption, bands_[b].Bold);
        if (shown.isEmpty() || width >= need)
            continue;
        const QList<int> take = shown.contains(resized) ? QList<int>{resized} : shown;
        const int share = (need - width + int(take.size()) - 1) / int(take.size());
        for (int c : take)
            setWidthInBothViews(c, viewOf(c)->columnWidth(c) + share);
    }
}

void TkvGrid::SetBands(const QList<TkvGridBand> &bands)
{
    bands_ = bands;
    bandStrip_->setVisible(!bands.isEmpty());
    BeginUpdate();
    fitCaptions();
    EndUpdate();
}

void TkvGrid::SetGroupField(const QString &fieldName, const QString &caption)
{
    group_->SetGroupField(fieldName, caption);
}

void TkvGrid::SetGroupExpanded(const QString &groupText, bool expanded)
{
    group_->SetExpanded(groupText, expanded);
}

void TkvGrid::SetFooterVisible(bool on) { footer_->setVisible(on); }
bool TkvGrid::FooterVisible() const { return footer_->isVisible(); }

void TkvGrid::SetReadOnly(bool on)
{
    for (TkvGridView *v : {fixed_, main_})
        v->setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                              : QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                    QAbstractItemView::EditKeyPressed);
}

void TkvGrid::SetCellStyle(std::function<void(int, const QString &, TkvCellStyle &)> fn)
{
    model_->OnGetCellStyle = std::move(fn);
    main_->viewport()->update();
    fixed_->viewport()->update();
}

bool TkvGrid::BandFixed(int band) const
{
    return band >= 0 && band < bands_.size() && bands_[band].Fixed && !letGo_.contains(band);
}

bool TkvGrid::inFixed(int column) const
{
    const auto &cols = model_->Columns();
    return column >= 0 && column < cols.size() && BandFixed(cols[column].Band);
}

bool TkvGrid::columnShown(int column) const
{
    const TkvColumn &col = model_->Columns()[column];
    return col.Visible && (col.Band < 0 || col.Band >= bands_.size() || bands_[col.Band].Visible);
}

void TkvGrid::placeColumns()
{
    // a column going over to the other view keeps the width it had (set by hand in one view)
    const QScopedValueRollback<bool> placing(arranging_, true);
    for (int c = 0; c < model_->Columns().size(); ++c) {
        const int width = widthOf(c);
        const bool shown = columnShown(c);
        const bool fx = inFixed(c);
        fixed_->setColumnHidden(c, !fx || !shown);
        main_->setColumnHidden(c, fx || !shown);
        if (QTableView *v = viewOf(c); shown && width > 0 && v->columnWidth(c) != width)
            v->setColumnWidth(c, width);
    }
}

QSet<int> TkvGrid::bandsLetGo() const
{
    const auto &cols = model_->Columns();
    QList<int> fixedColumns;
    int widest = 0;
    for (int c = 0; c < cols.size(); ++c) {
        if (!columnShown(c))
            continue;
        const int b = cols[c].Band;
        if (b >= 0 && b < bands_.size() && bands_[b].Fixed)
            fixedColumns << c;
        else
            widest = std::max(widest, widthOf(c));
    }
    std::sort(fixedColumns.begin(), fixedColumns.end(), [this](int a, int b) {
        return fixed_->horizontalHeader()->visualIndex(a) < fixed_->horizontalHeader()->visualIndex(b);
    });
    const int room = std::max(width() / 3, std::min(widest, width() / 2));
    const QHeaderView *rows = fixed_->verticalHeader();
    int used = 2 * fixed_->frameWidth() + (rows->isHidden() ? 0 : rows->sizeHint().width());
    QSet<int> letGo;
    for (int c : fixedColumns) {
        used += widthOf(c);
        if (used > width() - room)
            letGo.insert(cols[c].Band);
    }
    return letGo;
}

void TkvGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (bandsLetGo() != letGo_)
        applyColumns();
    fitTextsLater();
}

void TkvGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // rows loaded while the grid was out of sight
    fitTextsLater();
}

void TkvGrid::fitTextsLater()
{
    if (fitPending_)
        return;
    fitPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        fitPending_ = false;
        fitTexts();
    }, Qt::QueuedConnection);
}

void TkvGrid::fitTexts()
{
    // A column's texts are shown whole while the grid has room to spare: the cut columns share it,
    // the least cut first getting all it needs. A grid narrower than its columns cuts as set.
    if (!main_->isVisible() || updating_ > 0)
        return;
    QHeaderView *header = main_->horizontalHeader();
    int room = main_->viewport()->width() - header->length();
    // a scroll bar the rows are about to need takes its width from the room
    if (!main_->verticalScrollBar()->isVisible() && main_->verticalHeader()->length() > main_->viewport()->height())
        room -= main_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, main_);
    if (room <= 0)
        return;
    const auto &cols = model_->Columns();
    QList<std::pair<int, int>> cut; // missing width, column
    for (int c = 0; c < cols.size(); ++c) {
        if (main_->isColumnHidden(c) || handSized_.contains(c) || cols[c].CheckBox)
            continue;
        if (const int missing = main_->TextWidth(c) - main_->columnWidth(c); missing > 0)
            cut.append({missing, c});
    }
    if (cut.isEmpty())
        return;
    std::sort(cut.begin(), cut.end());
    const QScopedValueRollback<bool> fitting(arranging_, true);
    for (qsizetype i = 0; i < cut.size() && room > 0; ++i) {
        const int give = std::min(cut[i].first, room / int(cut.size() - i));
        if (give <= 0)
            continue;
        setWidthInBothViews(cut[i].second, main_->columnWidth(cut[i].second) + give);
        room -= give;
    }
}

QTableView *TkvGrid::viewOf(int column) const
{
    return inFixed(column) ? static_cast<QTableView *>(fixed_) : main_;
}

void TkvGrid::applyColumns(int resized)
{
    // the grid's own sizing and placing of columns comes back here: the outer call finishes the work
    if (updating_ > 0 || arranging_)
        return;
    const auto &cols = model_->Columns();
    placeColumns();
    fitBands(resized);
    bool moved = false;
    if (QSet<int> letGo = bandsLetGo(); letGo != letGo_) {
        letGo_ = std::move(letGo);
        placeColumns();
        moved = true;
    }
    bool anyFixed = false;
    int fixedWidth = 0;
    for (int c = 0; c < cols.size(); ++c)
        if (!fixed_->isColumnHidden(c)) {
            anyFixed = true;
            fixedWidth += fixed_->columnWidth(c);
        }
    fixed_->setVisible(anyFixed);
    main_->verticalHeader()->setVisible(!anyFixed);
    if (anyFixed)
        fixed_->setFixedWidth(fixedWidth + fixed_->verticalHeader()->width() + 2 * fixed_->frameWidth());
    if (moved)
        layout()->activate(); // at once: a resize of the grid has laid out the views for the old fixed part
    // a group row's caption runs across the row
    for (TkvGridView *v : {fixed_, main_}) {
        v->clearSpans();
        int first = 0;
        while (first < cols.size() && v->isColumnHidden(first))
            ++first;
        int span = 1;
        while (first + span < cols.size() && cols[first + span].Summary == TkvColumn::skNone)
            ++span;
        for (int r = 0; r < group_->rowCount(); ++r)
            if (group_->IsGroupRow(r) && first < cols.size() && span > 1)
                v->setSpan(r, first, 1, span);
    }
    applySpans();
    bandStrip_->UpdateIfMoved();
    footer_->update();
}

void TkvGrid::applySpans()
{
    mergeSpans_.clear();
    const int n = group_->rowCount();
    for (const TMergeGroup &g : merges_) {
        QList<int> columns;
        for (const QString &f : g.Fields)
            if (const int c = model_->ColumnOfField(f); c >= 0)
                columns << c;
        if (columns.isEmpty())
            continue;
        int start = 0;
        while (start < n) {
            const int source = group_->SourceRow(start);
            const QVariant key = source < 0 ? QVariant() : model_->RowValue(source, g.Key);
            int end = start + 1;
            if (key.isValid() && !key.isNull())
                while (end < n && group_->SourceRow(end) >= 0 &&
                       TField::SameValue(model_->RowValue(group_->SourceRow(end), g.Key), key))
                    ++end;
            if (end - start > 1)
                for (int c : columns) {
                    viewOf(c)->setSpan(start, c, end - start, 1);
                    mergeSpans_.insert(qMakePair(start, c), end - start);
                    for (int r = start + 1; r < end; ++r)
                        mergeSpans_.insert(qMakePair(r, c), 0);
                }
            start = end;
        }
    }
}

void TkvGrid::AddMergedCells(const QStringList &fieldNames, const QString &keyField)
{
    merges_.append(TMergeGroup{fieldNames, keyField});
    applyColumns();
}

void TkvGrid::ClearMergedCells()
{
    merges_.clear();
    applyColumns();
}

int TkvGrid::MergedRowSpan(int row, int column) const
{
    const int viewRow = group_->RowOfSource(row);
    return mergeSpans_.value(qMakePair(viewRow, column), 1);
}

void TkvGrid::RepaintCells()
{
    main_->viewport()->update();
    fixed_->viewport()->update();
}

void TkvGrid::SetMultiSelect()
{
    for (QTableView *v : {View(), FixedView()}) {
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

QList<int> TkvGrid::SelectedRows() const
{
    // both parts share one selection
    QList<int> rows;
    for (const QModelIndex &i : View()->selectionModel()->selectedRows()) {
        const int r = group_->SourceRow(i.row());
        if (r >= 0 && !rows.contains(r))
            rows << r;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TkvGrid::SelectRows(const QList<int> &rows)
{
    QItemSelectionModel *sm = View()->selectionModel();
    sm->clearSelection();
    for (int r : rows)
        sm->select(IndexOf(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (TDataSet *ds = DataSource() ? DataSource()->DataSet() : nullptr; ds && !rows.isEmpty())
        ds->SetRecNo(rows.last() + 1);
}

QVector<int> RunNumbers(TDataSet &ds, const QString &field, int first)
{
    QVector<int> out;
    if (!ds.Active())
        return out;
    const int n = ds.RecordCount();
    out.reserve(n);
    int run = first;
    qint64 previous = 0;
    for (int i = 0; i < n; ++i) {
        TDataSet::TRecordScope scope(ds, i);
        const TField *f = ds.FindField(field);
        const qint64 value = f && !f->IsNull() ? f->AsLargeInt() : 0;
        if (i > 0 && value != previous)
            ++run;
        previous = value;
        out.append(run);
    }
    return out;
}

void TkvGrid::SetRowSelectable(std::function<bool(int)> fn)
{
    rowSelectable_ = fn;
    group_->RowSelectable = std::move(fn);
    main_->viewport()->update();
    fixed_->viewport()->update();
}

bool TkvGrid::RowSelectable(int row) const
{
    return !rowSelectable_ || rowSelectable_(row);
}

void TkvGrid::SetCellIndicator(std::function<int(int, const QString &)> fn)
{
    indicator_ = std::move(fn);
    main_->viewport()->update();
    fixed_->viewport()->update();
}

void TkvGrid::SetIndicatorImages(const QList<QPixmap> &images)
{
    indicatorImages_ = images;
}

int TkvGrid::CellIndicator(int row, int column) const
{
    if (!indicator_ || column < 0 || column >= model_->Columns().size())
        return -1;
    return indicator_(row, model_->Columns()[column].FieldName);
}

QPixmap TkvGrid::IndicatorImage(int number) const
{
    if (indicatorImages_.isEmpty())
        return defaultIndicator(number);
    return number >= 0 && number < indicatorImages_.size() ? indicatorImages_[number] : QPixmap();
}

void TkvGrid::SetPreviewColumn(int column)
{
    previewColumn_ = column;
    const int line = main_->fontMetrics().height() + 6;
    for (TkvGridView *v : {fixed_, main_})
        v->verticalHeader()->setDefaultSectionSize(column >= 0 && !previewCurrentOnly_ ? 2 * line : line);
    updatePreviewRow(main_->currentIndex().row());
    main_->viewport()->update();
    fixed_->viewport()->update();
}

void TkvGrid::SetPreviewCurrentRowOnly(bool on)
{
    previewCurrentOnly_ = on;
    SetPreviewColumn(previewColumn_);
}

void TkvGrid::updatePreviewRow(int viewRow)
{
    if (!previewCurrentOnly_)
        return;
    // a row without a text to show opens no empty line: the rows below stay where they were
    const int source = group_->SourceRow(viewRow);
    if (previewColumn_ < 0 || source < 0 ||
        model_->RowDisplayText(source, model_->Columns().value(previewColumn_).FieldName).trimmed().isEmpty())
        viewRow = -1;
    // sizes may survive a reset of the rows: every section is checked, not only the last one
    const int line = main_->fontMetrics().height() + 6;
    for (TkvGridView *v : {fixed_, main_}) {
        QHeaderView *h = v->verticalHeader();
        for (int r = 0; r < h->count(); ++r) {
            const int want = r == viewRow ? 2 * line : line;
            if (h->sectionSize(r) != want)
                h->resizeSection(r, want);
        }
    }
    previewRow_ = viewRow;
}

bool TkvGrid::PreviewOnViewRow(int viewRow) const
{
    return previewColumn_ >= 0 && (!previewCurrentOnly_ || viewRow == previewRow_);
}

int TkvGrid::RowHeight(int row) const
{
    const int r = group_->RowOfSource(row);
    return r < 0 ? 0 : main_->rowHeight(r);
}

void TkvGrid::SetBandVisible(int band, bool visible)
{
    if (band < 0 || band >= bands_.size())
        return;
    bands_[band].Visible = visible;
    applyColumns();
}

void TkvGrid::SetColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= model_->Columns().size())
        return;
    model_->Column(column).Visible = visible;
    applyColumns();
}

bool TkvGrid::ColumnVisible(int column) const
{
    return column >= 0 && column < model_->Columns().size() && model_->Columns()[column].Visible;
}

void TkvGrid::BeginUpdate()
{
    ++updating_;
}

void TkvGrid::EndUpdate()
{
    if (updating_ > 0 && --updating_ == 0)
        applyColumns();
}

QRect TkvGrid::ColumnRect(int column) const
{
    QTableView *v = viewOf(column);
    if (v->isColumnHidden(column) || !v->isVisibleTo(this))
        return {};
    const int x = v->horizontalHeader()->sectionViewportPosition(column);
    const QPoint origin = v->viewport()->mapTo(const_cast<TkvGrid *>(this), QPoint(0, 0));
    QRect r(origin.x() + x, 0, v->columnWidth(column), bandStrip_->height());
    const QRect visible(v->viewport()->mapTo(const_cast<TkvGrid *>(this), QPoint(0, 0)), v->viewport()->size());
    r.setLeft(std::max(r.left(), visible.left()));
    r.setRight(std::min(r.right(), visible.right()));
    return r.width() > 0 ? r : QRect();
}

QRect TkvGrid::BandRect(int band) const
{
    QRect all;
    const auto &cols = model_->Columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].Band == band && cols[c].Visible)
            all = all.united(ColumnRect(c));
    return all;
}

QString TkvGrid::FooterText(int column) const
{
    if (QString own; OnFooterText && OnFooterText(column, own))
        return own;
    return model_->SummaryText(column);
}

void TkvGrid::focusNewRow()
{
    TDataSet *ds = model_->DataSet();
    if (!ds || ds->State() != dsInsert || !isVisible() || !window()->isActiveWindow())
        return;
    // a tool button takes no focus: the next keys would go wherever the focus was, into a field
    // beside the grid too ("5Fett"); from a cell of another row the cursor goes along to the
    // first cell, an editor opened in the new row stays
    QWidget *focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus) && !qobject_cast<QAbstractItemView *>(focus))
        return;
    const int row = model_->CurrentRow();
    for (QTableView *v : {static_cast<QTableView *>(fixed_), static_cast<QTableView *>(main_)}) {
        if (!v->isVisible())
            continue;
        for (int visual = 0; visual < v->horizontalHeader()->count(); ++visual) {
            const int c = v->horizontalHeader()->logicalIndex(visual);
            if (v->isColumnHidden(c) || viewOf(c) != v)
                continue;
            const QModelIndex index = IndexOf(row, c);
            if (index.isValid() && (index.flags() & Qt::ItemIsEditable)) {
                v->setFocus(Qt::OtherFocusReason);
                v->setCurrentIndex(index);
                return;
            }
        }
    }
}

QModelIndex TkvGrid::IndexOf(int row, int column) const
{
    const int r = group_->RowOfSource(row);
    return r < 0 ? QModelIndex() : group_->index(r, column);
}

void TkvGrid::SetColumnWidth(int column, int width)
{
    viewOf(column)->setColumnWidth(column, width);
}

int TkvGrid::ColumnWidth(int column) const
{
    return viewOf(column)->columnWidth(column);
}

void TkvGrid::moveDataSetTo(const QModelIndex &index)
{
    const int source = group_->SourceRow(index.row());
    if (source < 0 || source == model_->CurrentRow())
        return;
    try {
        model_->SetCurrentRow(source);
    } catch (...) {
        // the record could not be left (a post failed): the cursor goes back to it
        QTimer::singleShot(0, this, [this] { syncFromDataSet(); });
        HandleException(std::current_exception());
    }
}

void TkvGrid::syncFromDataSet()
{
    fixed_->dropStaleEditor();
    main_->dropStaleEditor();
    const int row = model_->CurrentRow();
    const int viewRow = group_->RowOfSource(row);
    if (viewRow < 0)
        return;
    QTableView *v = main_->hasFocus() || !fixed_->isVisible() ? static_cast<QTableView *>(main_) : fixed_;
    int col = v->currentIndex().isValid() ? v->currentIndex().column() : -1;
    if (col < 0 || v->isColumnHidden(col)) {
        col = 0;
        while (col < group_->columnCount() && v->isColumnHidden(col))
            ++col;
    }
    if (col >= group_->columnCount())
        return;
    syncing_ = true;
    v->setCurrentIndex(group_->index(viewRow, col));
    syncing_ = false;
}

QString TkvGrid::SaveLayout() const
{
    QStringList lines;
    const auto &cols = model_->Columns();
    for (int c = 0; c < cols.size(); ++c) {
        QTableView *v = viewOf(c);
        lines << QStringLiteral("%1;%2;%3;%4")
                     .arg(cols[c].FieldName)
                     .arg(v->columnWidth(c))
                     .arg(cols[c].Visible ? 1 : 0)
                     .arg(v->horizontalHeader()->visualIndex(c));
    }
    return lines.join(QLatin1Char('\n'));
}

void TkvGrid::RestoreLayout(const QString &text)
{
    QList<std::pair<int, int>> positions; // visual position, column
    BeginUpdate();
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList p = line.trimmed().split(QLatin1Char(';'));
        if (p.size() < 4)
            continue;
        const int c = model_->ColumnOfField(p[0]);
        if (c < 0)
            continue; // a field that is no longer there
        bool ok = false;
        const int w = p[1].toInt(&ok);
        if (ok && w > 0 && w < 5000 && viewOf(c)->columnWidth(c) != w) {
            viewOf(c)->setColumnWidth(c, w);
            handSized_.insert(c);
        }
        model_->Column(c).Visible = p[2] != QLatin1String("0");
        positions.append({p[3].toInt(), c});
    }
    std::sort(positions.begin(), positions.end());
    for (int i = 0; i < positions.size(); ++i) {
        const int c = positions[i].second;
        for (TkvGridView *v : {fixed_, main_}) {
            QHeaderView *h = v->horizontalHeader();
            const int target = std::min(i, h->count() - 1);
            h->moveSection(h->visualIndex(c), target);
        }
    }
    EndUpdate();
}

} // namespace kvui
