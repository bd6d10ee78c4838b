/*
 * Edits a print layout in place: a tree of its items, the chosen item's properties as rows below
 * it, a live preview beside them and a full preview on a second tab. Choosing a node fills the
 * rows, a change in a row is written to the layout, and a refresh queued on the event loop renders
 * it again. Typed text waits in its row until PostPendingEdit applies it, so adding, deleting,
 * moving and saving call that first. SetLayout must come before use, as it records the state that
 * discarding restores. The closing functions run the editor or a preview that can open it.
 */
#include "printing/ui/hvsPrintEdit.h"
#include "platform/core/kv_syserror.h"

#include "foundation/kvException.h"
#include "platform/core/kv_format.h"
#include "platform/ui/kv_colorbutton.h"
#include "platform/ui/kv_msgdlg.h"
#include "platform/ui/kv_pages.h"
#include "printing/hvsPrintGrid.h"
#include "printing/hvsPrintStd.h"
#include "printing/hvsPrintTools.h"
#include "printing/ui/hvsPrintEdit1.h"
#include "printing/ui/hvsPrintEdit2.h"
#include "printing/ui/hvsPrintEdit3.h"
#include "printing/ui/hvsfrVorschau.h"
#include "platform/ui/kv_bilder.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QPainterPath>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Role under which a tree node keeps the address of its layout item as an integer; ItemOf reads it
// back. The node does not own the item, so it must not be asked for one that is already deleted.
constexpr int kItemRole = Qt::UserRole + 1;

// Draws a 24 by 24 pixel button icon with a glyph chosen by class name. A class that is not in the
// table gets "?".
QIcon classIcon(const QString &className)
{
    static const std::pair<const char *, const char *> glyphs[] = {
        {"ThvsPrintText", "T"},   {"ThvsPrintVariable", "[x]"}, {"ThvsPrintMemo", "¶"},  {"ThvsPrintHLine", "—"},
        {"ThvsPrintVLine", "│"},  {"ThvsPrintBox", "▭"},        {"ThvsPrintDBBox", "▤"}, {"ThvsPrintGrid", "▦"},
        {"ThvsPrintGraphic", "▣"}, {"ThvsPrintBreak", "↵"},     {"ThvsPrintAdress", "✉"}};
    QString glyph = QStringLiteral("?");
    for (const auto &[n, g] : glyphs)
        if (className == QLatin1String(n))
            glyph = QString::fromUtf8(g);
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(QColor(250, 250, 235));
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 3, 3);
    QFont f(QStringLiteral("DejaVu Sans"));
    // Longer glyphs need the smaller font to fit the frame: "[x]" has three characters and is
    // drawn at 9 pixels, "T" has one and is drawn at 15.
    f.setPixelSize(glyph.size() > 2 ? 9 : 15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(20, 70, 140));
    p.drawText(pm.rect(), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// Properties of these two types hold an internal name as a string. The editor shows a display text
// for it and turns that back into the name on entry, so they are told apart by type name and not
// by kind.
bool isVariableName(const TPropInfo &p) { return p.TypeName == QLatin1String("ThvsPrintVariableName"); }
bool isTableName(const TPropInfo &p) { return p.TypeName == QLatin1String("ThvsPrintTableName"); }

} // namespace

// ---- tree with drag and drop ------------------------------------------------------------------------

TkvPrintTree::TkvPrintTree(ThvsPrintEditor *editor) : QTreeWidget(editor), editor_(editor)
{
    setObjectName(QStringLiteral("tvDruck"));
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    // Node texts are derived by NodeText, so they are not typed into the tree.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

namespace {

// The drag cursors: an arrow with a bar above ("before"), below ("after") or an indented bar
// ("as child"), drawn here.
QPixmap dropCursor(ThvsPrintEditor::TDropMode mode)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 1); arrow.lineTo(1, 17); arrow.lineTo(5, 13); arrow.lineTo(8, 20); arrow.lineTo(10, 19); arrow.lineTo(7, 12); arrow.lineTo(12, 12);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    const QColor bar(20, 70, 160);
    if (mode == ThvsPrintEditor::dmBefore)
        p.fillRect(QRect(12, 16, 18, 3), bar);
    else if (mode == ThvsPrintEditor::dmAfter)
        p.fillRect(QRect(12, 27, 18, 3), bar);
    else {
        // The second bar starts 6 pixels further right and both end at x = 30, which gives the
        // indented look of a child.
        p.fillRect(QRect(12, 18, 18, 3), bar);
        p.fillRect(QRect(18, 25, 12, 3), bar);
    }
    p.end();
    return pm;
}

// Qt keeps one drag cursor per drop action, so the three drop modes borrow Move, Copy and Link as
// labels. Nothing is copied or linked; DropNode does a move in each mode.
Qt::DropAction actionOf(ThvsPrintEditor::TDropMode mode)
{
    return mode == ThvsPrintEditor::dmBefore ? Qt::MoveAction : mode == ThvsPrintEditor::dmAfter ? Qt::CopyAction : Qt::LinkAction;
}

} // namespace

// Replaces the base class's drag so that a cursor can be set for each mode. The result of exec is
// not used, because dropEvent has the layout changed and the tree rebuilt.
void TkvPrintTree::startDrag(Qt::DropActions)
{
    QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeData({item}));
    // These pairs must match actionOf, otherwise the cursor shows another mode than the one the
    // drop carries out.
    drag->setDragCursor(dropCursor(ThvsPrintEditor::dmBefore), Qt::MoveAction);
    drag->setDragCursor(dropCursor(ThvsPrintEditor::dmAfter), Qt::CopyAction);
    drag->setDragCursor(dropCursor(ThvsPrintEditor::dmChild), Qt::LinkAction);
    drag->exec(Qt::MoveAction | Qt::CopyAction | Qt::LinkAction, Qt::MoveAction);
}

void TkvPrintTree::dragEnterEvent(QDragEnterEvent *e)
{
    // Nodes carry addresses of this layout's items, so only a drag that began in this tree is
    // accepted.
    if (e->source() == this)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TkvPrintTree::dragMoveEvent(QDragMoveEvent *e)
{
    QTreeWidgetItem *target = itemAt(e->position().toPoint());
    const auto mode = e->source() == this ? editor_->DropModeAt(currentItem(), target, e->position().toPoint()) : ThvsPrintEditor::dmNone;
    if (mode != ThvsPrintEditor::dmNone) {
        e->setDropAction(actionOf(mode)); // picks the cursor of the mode
        // accept() keeps the action just set. acceptProposedAction() would put the proposed one
        // back, and with it the wrong cursor.
        e->accept();
    } else {
        e->ignore();
    }
}

void TkvPrintTree::dropEvent(QDropEvent *e)
{
    QTreeWidgetItem *target = itemAt(e->position().toPoint());
    // The mode is worked out again from the drop position, so the place of release counts and not
    // the last move event.
    const auto mode = editor_->DropModeAt(currentItem(), target, e->position().toPoint());
    e->setDropAction(Qt::IgnoreAction); // the tree is rebuilt from the layout
    e->accept();
    // DropNode rebuilds the tree, so both node pointers are dead after the call.
    if (mode != ThvsPrintEditor::dmNone)
        editor_->DropNode(currentItem(), target, mode);
}

// ---- editor ---------------------------------------------------------------------------------------

ThvsPrintEditor::ThvsPrintEditor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("hvsPrintEditor"));
    setWindowTitle(QStringLiteral("Druckliste bearbeiten"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // as large as it helps, never larger than the screen: its frame and title bar come round it
    const QScreen *screen = QGuiApplication::primaryScreen();
    // On a screen with 1024 by 768 available, the limit is 1008 by 720 and the dialog takes that
    // size. On a larger one it stays at 1150 by 760.
    resize(QSize(1150, 760).boundedTo(screen ? screen->availableGeometry().size() - QSize(16, 48) : QSize(1150, 760)));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    paMain = new kvui::TkvPageControl(this);
    paMain->setObjectName(QStringLiteral("paMain"));
    lay->addWidget(paMain);
    tsEditor = new QWidget;
    tsEditor->setObjectName(QStringLiteral("tsEditor"));
    tsVorschau = new QWidget;
    tsVorschau->setObjectName(QStringLiteral("tsVorschau"));
    paMain->addTab(tsEditor, QStringLiteral("Bearbeiten"));
    paMain->addTab(tsVorschau, QStringLiteral("Vorschau"));

    auto *el = new QVBoxLayout(tsEditor);
    el->setContentsMargins(2, 2, 2, 2);
    auto *bars = new QHBoxLayout;
    ToolBar1 = new QToolBar(tsEditor);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    acSpeichern = new QAction(kvui::Bild(kvui::TkvBild::OK), QStringLiteral("Ende"), this);
    acSpeichern->setObjectName(QStringLiteral("acSpeichern"));
    acSpeichern->setToolTip(QStringLiteral("Speichern & Dialog schließen"));
    acVerwerfen = new QAction(kvui::Bild(kvui::TkvBild::Verwerfen), QStringLiteral("Verwerfen"), this);
    acVerwerfen->setObjectName(QStringLiteral("acVerwerfen"));
    acVerwerfen->setToolTip(QStringLiteral("Änderungen verwerfen & Dialog schließen"));
    acRead = new QAction(kvui::Bild(kvui::TkvBild::Oeffnen), QStringLiteral("Ö&ffnen..."), this);
    acRead->setObjectName(QStringLiteral("acRead"));
    acRead->setToolTip(QStringLiteral("Druckliste einlesen"));
    acSave = new QAction(kvui::Bild(kvui::TkvBild::Speichern), QStringLiteral("Speichern &unter..."), this);
    acSave->setObjectName(QStringLiteral("acSave"));
    acSave->setToolTip(QStringLiteral("Druckliste unter ... speichern"));
    acNewReport = new QAction(kvui::Bild(kvui::TkvBild::Neu), QStringLiteral("neue Liste"), this);
    acNewReport->setObjectName(QStringLiteral("acNewReport"));
    acNewReport->setToolTip(QStringLiteral("neue Liste"));
    ToolBar1->addActions({acSpeichern, acVerwerfen, acRead, acSave, acNewReport});
    bars->addWidget(ToolBar1);
    tbKomponenten = new QToolBar(tsEditor);
    tbKomponenten->setObjectName(QStringLiteral("tbKomponenten"));
    tbKomponenten->setIconSize(QSize(24, 24));
    bars->addWidget(tbKomponenten, 1);
    el->addLayout(bars);

    // These three are not put on a toolbar. They are switches for item kinds 1, 2 and 3:
    // UpdateActions sets them, and the component buttons follow through the changed signal.
    acFixedKomponente = new QAction(this);
    acFloatKomponente = new QAction(this);
    acGridKomponente = new QAction(this);
    acFixedKomponente->setObjectName(QStringLiteral("acFixedKomponente"));
    acFloatKomponente->setObjectName(QStringLiteral("acFloatKomponente"));
    acGridKomponente->setObjectName(QStringLiteral("acGridKomponente"));

    auto *split = new QSplitter(Qt::Horizontal, tsEditor);
    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    auto *vsplit = new QSplitter(Qt::Vertical, left);
    tvDruck = new TkvPrintTree(this);
    vsplit->addWidget(tvDruck);
    auto *propPane = new QWidget(vsplit);
    auto *pl = new QVBoxLayout(propPane);
    pl->setContentsMargins(0, 0, 0, 0);
    ToolBar2 = new QToolBar(propPane);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    acDelete = new QAction(kvui::Bild(kvui::TkvBild::Loeschen), QStringLiteral("Löschen"), this);
    acDelete->setObjectName(QStringLiteral("acDelete"));
    acDelete->setToolTip(QStringLiteral("ausgewählten Eintrag löschen"));
    ToolBar2->addAction(acDelete);
    cbPaper = new QCheckBox(QStringLiteral("Vorlage nutzen"), propPane);
    cbPaper->setObjectName(QStringLiteral("cbPaper"));
    ToolBar2->addWidget(cbPaper);
    pl->addWidget(ToolBar2);
    edEigenschaften = new QTableWidget(0, 2, propPane);
    edEigenschaften->setObjectName(QStringLiteral("edEigenschaften"));
    edEigenschaften->setHorizontalHeaderLabels({QStringLiteral("Eigenschaft"), QStringLiteral("Wert")});
    edEigenschaften->verticalHeader()->hide();
    edEigenschaften->horizontalHeader()->setStretchLastSection(true);
    edEigenschaften->setColumnWidth(0, 130);
    // Cells are not edited by the table itself; ShowValues puts a widget of its own into column 1
    // of each row.
    edEigenschaften->setEditTriggers(QAbstractItemView::NoEditTriggers);
    edEigenschaften->setSelectionMode(QAbstractItemView::SingleSelection);
    edEigenschaften->verticalHeader()->setDefaultSectionSize(24);
    pl->addWidget(edEigenschaften);
    vsplit->addWidget(propPane);
    vsplit->setSizes({300, 360});
    ll->addWidget(vsplit);
    split->addWidget(left);
    paMitte = new QWidget(split);
    paMitte->setObjectName(QStringLiteral("paMitte"));
    split->addWidget(paMitte);
    split->setSizes({380, 770});
    el->addWidget(split, 1);

    connect(tvDruck, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *, QTreeWidgetItem *previous) {
        // the rows still show the item chosen before: a value typed there belongs to it
        try {
            PostPendingEdit();
        } catch (...) {
            // Signals are blocked so that going back does not run this handler again. The tree
            // then agrees with the rows and with selected_, which still belong to the earlier
            // item.
            QSignalBlocker block(tvDruck);
            tvDruck->setCurrentItem(previous);
            throw;
        }
        NodeSelected();
    });
    // accept is virtual, so this reaches the override, which applies the typed value before the
    // dialog closes.
    connect(acSpeichern, &QAction::triggered, this, &QDialog::accept);
    connect(acVerwerfen, &QAction::triggered, this, [this] { Discard(); });
    connect(acDelete, &QAction::triggered, this, [this] {
        PostPendingEdit();
        // Only an item whose owner is a container can be taken out. For the page selected_ is
        // null, so nothing happens there.
        auto *c = selected_ ? dynamic_cast<ThvsPrintItemContainer *>(selected_->Owner()) : nullptr;
        if (!c)
            return;
        ThvsPrintItem *item = selected_;
        QTreeWidgetItem *node = NodeOf(item);
        selected_ = nullptr;
        // The node goes before the item: deleting it makes another node current and runs the
        // selection handler, which moves selected_ and shown_ away while the item still exists.
        delete node;
        c->Remove(item);
        // Run once more after the removal, so rows and actions fit what is left, even if no other
        // node became current.
        NodeSelected();
        PostRefresh();
    });
    connect(acRead, &QAction::triggered, this, [this] {
        PostPendingEdit();
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Druckliste einlesen"), QString(), FileFilter());
        if (!f.isEmpty())
            OpenFile(f);
    });
    connect(acSave, &QAction::triggered, this, [this] {
        PostPendingEdit();
        QFileDialog dlg(this, QStringLiteral("Druckliste unter ... speichern"), QString(), FileFilter());
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(DefaultExt().mid(1));
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            SaveFileAs(dlg.selectedFiles().constFirst());
    });
    connect(acNewReport, &QAction::triggered, this, [this] {
        PostPendingEdit();
        // No selection may point into the old report while it is replaced. BuildTree clears shown_
        // as well.
        selected_ = nullptr;
        layout_->NewReport();
        BuildTree();
        PostRefresh();
    });
    // clicked comes from the user only, so the setChecked call in BuildTree does not write the
    // value back or ask for a refresh.
    connect(cbPaper, &QCheckBox::clicked, this, [this](bool on) {
        if (!layout_)
            return;
        PostPendingEdit();
        layout_->PrintPaper = on;
        PostRefresh();
    });
    connect(paMain, &QTabWidget::currentChanged, this, [this](int k) {
        // The full preview is rendered when its tab is opened, not on each change. A value still
        // being typed is applied first so that it shows there.
        if (paMain->widget(k) == tsVorschau) {
            PostPendingEdit();
            ShowFullPreview();
        }
    });
}

ThvsPrintEditor::~ThvsPrintEditor() = default;

// The preview frames are not held in members but looked up among the direct children of their
// pane. The result is null while the pane has none.
TfrVorschau *ThvsPrintEditor::LivePreview() const { return paMitte->findChild<TfrVorschau *>(QString(), Qt::FindDirectChildrenOnly); }
TfrVorschau *ThvsPrintEditor::FullPreview() const { return tsVorschau->findChild<TfrVorschau *>(QString(), Qt::FindDirectChildrenOnly); }

// Works on the caller's layout directly, not on a copy, and ignores null. The opening state is
// taken before any edit is possible, because Discard compares with it and loads it back.
void ThvsPrintEditor::SetLayout(ThvsPrint *layout)
{
    if (!layout)
        return;
    layout_ = layout;
    opening_ = CurrentState();
    BuildButtons();
    BuildTree();
    PostRefresh();
}

// The bytes serve as backup and for comparison. Paper and report have separate streams, so saving
// and restoring must happen in the same mode.
QByteArray ThvsPrintEditor::CurrentState()
{
    return layout_->PaperEditMode() ? layout_->SavePaperToStream() : layout_->SaveToStream();
}

void ThvsPrintEditor::RestoreState(const QByteArray &state)
{
    if (layout_->PaperEditMode())
        layout_->LoadPaperFromStream(&state);
    else
        layout_->LoadFromStream(state);
}

void ThvsPrintEditor::BuildButtons()
{
    // The buttons are made once. A second SetLayout keeps those built from the first layout's
    // registry.
    if (!itemActions_.empty())
        return;
    const auto &reg = layout_->Registry();
    for (size_t k = 0; k < reg.size(); ++k) {
        const ThvsPrintRegisterObject &r = reg[k];
        const int kind = r.Create ? r.Create(nullptr)->ItemKind() : 0;
        auto *a = new QAction(classIcon(r.ClassName), r.Caption, this);
        a->setObjectName(QStringLiteral("btn") + r.ClassName);
        a->setToolTip(r.Hint.isEmpty() ? r.Caption : r.Hint);
        a->setData(int(k));
        // An entry without a Create function counts as kind 0. That, or any kind besides 1 to 3,
        // has no switch, and its button is disabled.
        QAction *kindAction = kind == 1 ? acFixedKomponente : kind == 2 ? acFloatKomponente : kind == 3 ? acGridKomponente : nullptr;
        a->setEnabled(kindAction && kindAction->isEnabled());
        if (kindAction)
            connect(kindAction, &QAction::changed, a, [a, kindAction] { a->setEnabled(kindAction->isEnabled()); });
        const QString cls = r.ClassName;
        connect(a, &QAction::triggered, this, [this, cls] { AddItem(cls); });
        tbKomponenten->addAction(a);
        if (QWidget *b = tbKomponenten->widgetForAction(a))
            b->setObjectName(QStringLiteral("btn") + r.ClassName);
        itemActions_.emplace_back(cls, a);
    }
}

QAction *ThvsPrintEditor::ItemAction(const QString &className) const
{
    for (const auto &[cls, a] : itemActions_)
        if (cls == className)
            return a;
    return nullptr;
}

// Adds an item of the class under the selected one. With nothing selected, or with the page
// selected, it does nothing.
void ThvsPrintEditor::AddItem(const QString &className)
{
    PostPendingEdit();
    if (!selected_)
        return;
    // The button state is checked here as well, since a call need not come from a click. This way
    // a kind the selected item does not accept is refused.
    QAction *a = ItemAction(className);
    if (a && !a->isEnabled())
        return;
    ThvsPrintItem *item = layout_->FindItemClass(className, selected_);
    if (!item)
        return; // no container
    QTreeWidgetItem *parent = NodeOf(selected_);
    auto *node = new QTreeWidgetItem(parent, {NodeText(item)});
    node->setData(0, kItemRole, QVariant::fromValue(quintptr(item)));
    parent->setExpanded(true);
    // Making the node current runs NodeSelected, which reads the item from the node, so the item
    // address must already be stored in it.
    tvDruck->setCurrentItem(node);
    PostRefresh();
}

// A node reads "description (caption)": the description "Summe" with the caption "Text" gives
// "Summe (Text)". Without a description a variable uses its display name, and other items show the
// caption alone.
QString ThvsPrintEditor::NodeText(ThvsPrintItem *item) const
{
    const QString caption = layout_->ItemCaption(item);
    QString text = item->Description.trimmed();
    if (text.isEmpty())
        if (auto *v = dynamic_cast<ThvsPrintVariable *>(item))
            text = hvsPrintEditTools::NameToDisplay(*layout_, v->Variable);
    // Both texts go into a single arg call, so a "%2" typed in a description stays as it is and is
    // not replaced by the caption.
    return text.isEmpty() ? caption : QStringLiteral("%1 (%2)").arg(text, caption);
}

// Adds one node per item in container order and calls itself for items that are containers too, so
// the tree mirrors the nesting of the layout.
void ThvsPrintEditor::AddNodes(QTreeWidgetItem *parent, ThvsPrintItemContainer &c)
{
    for (int k = 0; k < c.Count(); ++k) {
        ThvsPrintItem *item = c.Items(k);
        auto *node = new QTreeWidgetItem(parent, {NodeText(item)});
        node->setData(0, kItemRole, QVariant::fromValue(quintptr(item)));
        if (auto *sub = dynamic_cast<ThvsPrintItemContainer *>(item))
            AddNodes(node, *sub);
    }
}

// Deletes all nodes and builds them again from the layout, so node pointers taken earlier are
// invalid afterwards. Nothing is selected at the end; a caller that wants a selection makes it
// then, as DropNode does with SelectItem.
void ThvsPrintEditor::BuildTree()
{
    // Clearing and filling the tree could fire currentItemChanged for nodes whose items are
    // already gone. The one NodeSelected call at the end takes the place of those signals.
    QSignalBlocker block(tvDruck);
    selected_ = nullptr;
    shown_ = nullptr;
    tvDruck->clear();
    cbPaper->setChecked(layout_->PrintPaper);
    cbPaper->setEnabled(!layout_->PaperEditMode());
    auto *root = new QTreeWidgetItem(tvDruck, {QStringLiteral("Seite")});
    root->setData(0, kItemRole, QVariant::fromValue(quintptr(&layout_->Page)));
    auto section = [&](const QString &text, ThvsPrintItemContainer &c) {
        auto *n = new QTreeWidgetItem(root, {text});
        n->setData(0, kItemRole, QVariant::fromValue(quintptr(&c)));
        AddNodes(n, c);
    };
    // Paper mode edits the layout's own head and foot paper, which has no content section.
    // Otherwise the three sections of the page are shown.
    if (layout_->PaperEditMode()) {
        section(QStringLiteral("Kopftext"), layout_->HeadPaper);
        section(QStringLiteral("Fußtext"), layout_->FootPaper);
    } else {
        section(QStringLiteral("Kopftext"), layout_->Page.Head);
        section(QStringLiteral("Inhalt"), layout_->Page.Content);
        section(QStringLiteral("Fußtext"), layout_->Page.Foot);
    }
    tvDruck->expandAll();
    block.unblock();
    NodeSelected();
}

// A null node gives a null item, so a drop on empty space ends up as "no item" in the callers.
ThvsPrintItem *ThvsPrintEditor::ItemOf(const QTreeWidgetItem *node) const
{
    return node ? reinterpret_cast<ThvsPrintItem *>(node->data(0, kItemRole).value<quintptr>()) : nullptr;
}

// Searches the whole tree, since the link runs from node to item. The result is null for an item
// that has no node.
QTreeWidgetItem *ThvsPrintEditor::NodeOf(const ThvsPrintItem *item) const
{
    for (QTreeWidgetItemIterator it(tvDruck); *it; ++it)
        if (ItemOf(*it) == item)
            return *it;
    return nullptr;
}

// Making the node current fills the rows through the tree's signal. An item without a node leaves
// the selection as it is.
void ThvsPrintEditor::SelectItem(ThvsPrintItem *item)
{
    if (QTreeWidgetItem *n = NodeOf(item))
        tvDruck->setCurrentItem(n);
}

// shown_ is the object whose properties fill the rows; selected_ is the same item except for the
// page, where it is null. The page's properties can thus be edited, while adding and deleting,
// which ask for selected_, stay off.
void ThvsPrintEditor::NodeSelected()
{
    QTreeWidgetItem *node = tvDruck->currentItem();
    ThvsPrintItem *item = ItemOf(node);
    selected_ = item == &layout_->Page ? nullptr : item;
    shown_ = item;
    // Starts from an empty list, so with no current node there are no rows left from the item
    // before.
    props_ = ThvsPrintPropertyList();
    if (shown_)
        hvsPrintEditTools::FillProperties(*shown_, props_);
    props_.Sort();
    ShowValues();
    UpdateActions();
    PostRefresh();
}

void ThvsPrintEditor::UpdateActions()
{
    // Bit k of the accepted kinds stands for item kind k, so kinds 1, 2 and 3 are tested with 2, 4
    // and 8. A value of 6 enables the fixed and float switches but not the grid one. Without a
    // selection the value is 0 and all three go off.
    const int accepted = selected_ ? selected_->AcceptedKinds() : 0;
    acFixedKomponente->setEnabled(accepted & 2);
    acFloatKomponente->setEnabled(accepted & 4);
    acGridKomponente->setEnabled(accepted & 8);
    acDelete->setEnabled(selected_ && dynamic_cast<ThvsPrintItemContainer *>(selected_->Owner()));
}

// Gives the text shown in a property's row. SetPropertyText goes the other way for values typed or
// picked, so both must use the same choice texts and display names.
QString ThvsPrintEditor::ValueText(ThvsPersistent &obj, const ThvsPrintProperty &p) const
{
    const TPropInfo *info = obj.FindProp(p.Name);
    if (!info)
        return {};
    if (!p.Choices.isEmpty()) {
        const QVariant v = info->Get(obj);
        // The property holds a number and the row shows the text belonging to it. A boolean is
        // looked up as 0 or 1, and a value outside the choices gives an empty text.
        const int k = p.ChoiceOf(info->Kind == pkBoolean ? int(v.toBool()) : v.toInt());
        return k >= 0 ? p.Choices.at(k) : QString();
    }
    switch (info->Kind) {
    case pkColor: return hvsPrint::ColorText(info->Get(obj).toInt());
    case pkInteger: return QString::number(info->Get(obj).toInt());
    case pkDouble: return kv::FloatToStr(info->Get(obj).toDouble());
    case pkBoolean: return info->Get(obj).toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein");
    case pkObject: {
        ThvsPersistent *o = info->Object(obj);
        if (auto *f = dynamic_cast<ThvsPrintFont *>(o))
            return f->ToString();
        if (auto *pen = dynamic_cast<ThvsPrintPen *>(o))
            return pen->ToString();
        return QString();
    }
    case pkStrings: return QStringLiteral("%1 Zeile(n)").arg(info->Get(obj).toStringList().size());
    case pkPicture: {
        if (auto *g = dynamic_cast<ThvsPrintGraphic *>(&obj); g && !g->Picture().isEmpty())
            return QStringLiteral("Bild (%1 x %2)").arg(g->PixelSize().width()).arg(g->PixelSize().height());
        return QStringLiteral("(kein Bild)");
    }
    case pkCollection: return QStringLiteral("%1 Spalten definiert").arg(info->Collection(obj)->Count());
    case pkString: {
        const QString s = info->Get(obj).toString();
        if (isVariableName(*info))
            return hvsPrintEditTools::NameToDisplay(*layout_, s);
        if (isTableName(*info)) {
            // A table is stored by its dataset name but shown by its description. A name the
            // layout does not know is shown unchanged.
            if (const ThvsPrintDataSetItem *e = layout_->DataSets.FindByDataSetName(s))
                return e->Description;
            return s;
        }
        return s;
    }
    default: return info->Get(obj).toString();
    }
}

// Decides the kind of row: a filled list makes ShowValues use a combo box, an empty one a text
// field or a dialog button. Choices declared for the property come before the general boolean
// pair.
QStringList ThvsPrintEditor::PickList(const ThvsPrintProperty &p) const
{
    const TPropInfo *info = shown_ ? shown_->FindProp(p.Name) : nullptr;
    if (!info)
        return {};
    if (!p.Choices.isEmpty())
        return p.Choices;
    // The order matters: SetPropertyText takes the position as the value, 0 for "Nein" and 1 for
    // "Ja".
    if (info->Kind == pkBoolean)
        return {QStringLiteral("Nein"), QStringLiteral("Ja")};
    if (isVariableName(*info)) {
        QStringList l;
        layout_->FillFieldList(shown_, l, false);
        // The empty entry allows choosing no variable, and it keeps the row a combo box even if
        // the layout offers no fields.
        l.prepend(QString());
        return l;
    }
    if (isTableName(*info)) {
        QStringList l;
        // The table must fit the place of the item: only datasets whose master is the dataset of
        // the surrounding container are offered. If there is no such dataset, master is null and
        // only those without a master match. Datasets marked as having one record are left out.
        TDataSet *master = shown_->Container() ? shown_->Container()->GetDataSet() : nullptr;
        for (int k = 0; k < layout_->DataSets.Count(); ++k) {
            const ThvsPrintDataSetItem *e = layout_->DataSets.GetItem(k);
            if (e->DataSet() && !e->OnlyOneRecord && e->MasterDataSet() == master)
                l << e->Description;
        }
        return l;
    }
    return {};
}

// Rebuilds the rows from shown_ and props_. The old cell widgets are replaced, so text not yet
// applied is lost here and a pointer to an editor must not be used afterwards.
void ThvsPrintEditor::ShowValues()
{
    QSignalBlocker block(edEigenschaften);
    edEigenschaften->clearContents();
    edEigenschaften->setRowCount(props_.Count());
    // props_ is filled only while shown_ is set, so with nothing shown the loop has no rounds and
    // shown_ is not dereferenced.
    for (int r = 0; r < props_.Count(); ++r) {
        const ThvsPrintProperty &p = props_.Items(r);
        const TPropInfo *info = shown_->FindProp(p.Name);
        auto *key = new QTableWidgetItem(p.Caption);
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        edEigenschaften->setItem(r, 0, key);
        const QString value = ValueText(*shown_, p);
        const QStringList pick = PickList(p);
        // Values of these kinds are changed in a dialog behind the button. The field beside it
        // only displays the value.
        const bool ellipsis = info && (info->Kind == pkColor || info->Kind == pkObject || info->Kind == pkStrings || info->Kind == pkPicture
                                       || info->Kind == pkCollection);
        QWidget *editor;
        if (ellipsis) {
            auto *w = new QWidget;
            auto *h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(0);
            auto *ed = new QLineEdit(value, w);
            ed->setReadOnly(true);
            ed->setFrame(false);
            auto *b = new QToolButton(w);
            b->setText(QStringLiteral("…"));
            b->setObjectName(QStringLiteral("btnEllipsis"));
            h->addWidget(ed, 1);
            h->addWidget(b);
            const QString caption = p.Caption;
            connect(b, &QToolButton::clicked, this, [this, caption] { EditButtonClick(caption); });
            editor = w;
        } else if (!pick.isEmpty()) {
            auto *cb = new QComboBox;
            cb->addItems(pick);
            // A value missing from the list gives index -1 and an empty box. The layout keeps its
            // value, as showing it writes nothing.
            cb->setCurrentIndex(pick.indexOf(value));
            cb->setFrame(false);
            const QString caption = p.Caption;
            // activated fires for a choice by the user, not for the setCurrentIndex call above.
            connect(cb, &QComboBox::activated, this, [this, cb, caption] {
                const QString t = cb->currentText();
                // Applying the choice rebuilds the rows and replaces this box, so it waits until
                // the signal is over. Caption and text are copied, which leaves the callback
                // independent of the box.
                QTimer::singleShot(0, this, [this, caption, t] { SetPropertyText(caption, t); });
            });
            editor = cb;
        } else {
            auto *ed = new QLineEdit(value);
            ed->setFrame(false);
            const QString caption = p.Caption;
            // applied after the signal (the rows are rebuilt then), unless a tree change or an
            // action applies it first; a value refused there is not refused a second time here
            connect(ed, &QLineEdit::editingFinished, this, [this, ed] {
                // Only typing sets the modified mark, so passing through a field writes nothing.
                // The timer below has the field as its context and is dropped if the field is
                // deleted first.
                if (ed->isModified())
                    QTimer::singleShot(0, ed, [this, ed] {
                        // Checked again, because an action may have applied the value between the
                        // signal and this call.
                        if (ed->isModified() && ed->text() != refusedText_)
                            PostPendingEdit();
                    });
            });
            // Enter moves to the next row and from the last to the first: with 5 rows, row 4 gives
            // (4 + 1) % 5 = 0. The max keeps the divisor from being 0.
            connect(ed, &QLineEdit::returnPressed, this, [this, r] { EditRow((r + 1) % std::max(1, props_.Count())); });
            editor = ed;
        }
        // The caption is the link from the editor widget back to its property; PostPendingEdit
        // reads it.
        editor->setProperty("kvCaption", p.Caption);
        edEigenschaften->setCellWidget(r, 1, editor);
    }
}

void ThvsPrintEditor::EditRow(int row)
{
    if (row < 0 || row >= edEigenschaften->rowCount())
        return;
    edEigenschaften->setCurrentCell(row, 1);
    if (QWidget *w = edEigenschaften->cellWidget(row, 1)) {
        // In a row with a dialog button the text field sits inside another widget, so the focus
        // goes to the inner field. A plain field or a combo box takes it directly.
        if (auto *le = w->findChild<QLineEdit *>(); le && !qobject_cast<QLineEdit *>(w))
            le->setFocus();
        else
            w->setFocus();
    }
}

// Finds the text field whose typing is not applied yet, or null. Rows with a dialog button hold a
// plain widget and combo boxes apply their choice themselves, so neither counts.
QLineEdit *ThvsPrintEditor::PendingRow() const
{
    for (int r = 0; r < edEigenschaften->rowCount(); ++r)
        if (auto *ed = qobject_cast<QLineEdit *>(edEigenschaften->cellWidget(r, 1)); ed && !ed->isReadOnly() && ed->isModified())
            return ed;
    return nullptr;
}

// Writes the typed value to the item shown, so it has to run before the selection, the rows or the
// tree change. A refused value is thrown on to the caller, which ends the action that was about to
// start.
void ThvsPrintEditor::PostPendingEdit()
{
    QLineEdit *ed = PendingRow();
    if (!ed)
        return;
    // Copied first, because SetPropertyText replaces the row that holds the text.
    const QString text = ed->text();
    try {
        SetPropertyText(ed->property("kvCaption").toString(), text);
    } catch (...) {
        // Kept so that the field's own timer does not report the same text a second time. Text
        // that differs is tried again.
        refusedText_ = text;
        ed->setFocus();
        throw;
    }
    refusedText_.clear();
    // the rows of an item that did not change were shown again with the value; the typing is done
    if (QLineEdit *still = PendingRow())
        still->setModified(false);
}

QStringList ThvsPrintEditor::PropertyCaptions() const
{
    QStringList l;
    for (int k = 0; k < props_.Count(); ++k)
        l << props_.Items(k).Caption;
    return l;
}

// Looks the property up by caption, the same key the rows use. An unknown caption, or nothing
// shown, gives an empty text.
QString ThvsPrintEditor::PropertyText(const QString &caption) const
{
    const ThvsPrintProperty *p = props_.FindCaption(caption);
    return p && shown_ ? ValueText(*shown_, *p) : QString();
}

QStringList ThvsPrintEditor::PropertyChoices(const QString &caption) const
{
    const ThvsPrintProperty *p = props_.FindCaption(caption);
    return p ? PickList(*p) : QStringList();
}

// Converts the text according to the property's type and writes it to shown_. An unknown caption
// is ignored. A text outside a choice or variable list raises an exception before anything is set,
// so the old value stays.
void ThvsPrintEditor::SetPropertyText(const QString &caption, const QString &text)
{
    const ThvsPrintProperty *p = props_.FindCaption(caption);
    const TPropInfo *info = p && shown_ ? shown_->FindProp(p->Name) : nullptr;
    if (!info)
        return;
    const QStringList pick = PickList(*p);
    if (!p->Choices.isEmpty() || info->Kind == pkBoolean) {
        const int k = pick.indexOf(text);
        if (k < 0)
            throw EkvExceptionEingabe(this, QStringLiteral("%1 ist kein gültiger Wert für %2").arg(text, caption));
        // Without declared choices the position itself is the value: "Ja" is at 1, so true is set.
        // With choices, ValueOf gives the number that belongs to the position.
        const int v = p->Choices.isEmpty() ? k : p->ValueOf(k);
        info->Set(*shown_, info->Kind == pkBoolean ? QVariant(v != 0) : QVariant(v));
    } else if (info->Kind == pkInteger || info->Kind == pkColor) {
        info->Set(*shown_, QVariant(int(kv::StrToInt(text))));
    } else if (info->Kind == pkDouble) {
        info->Set(*shown_, QVariant(kv::StrToFloat(text)));
    } else if (isVariableName(*info)) {
        if (!pick.contains(text))
            throw EkvExceptionEingabe(this, QStringLiteral("%1 ist kein gültiger Wert für %2").arg(text, caption));
        info->Set(*shown_, hvsPrintEditTools::DisplayToName(*layout_, text));
    } else if (isTableName(*info)) {
        // Goes from the description picked back to the dataset name that is stored. If no
        // description matches, the text itself is used as the name.
        QString name = text;
        for (int k = 0; k < layout_->DataSets.Count(); ++k)
            if (const ThvsPrintDataSetItem *e = layout_->DataSets.GetItem(k); e->DataSet() && e->Description == text)
                name = e->DataSet()->Name;
        if (auto *g = dynamic_cast<ThvsPrintGrid *>(shown_))
            g->SetTable(name);
        else
            info->Set(*shown_, name);
    } else {
        info->Set(*shown_, text);
    }
    // the node of the item the value was typed for (the tree may have moved on already)
    if (QTreeWidgetItem *n = selected_ ? NodeOf(selected_) : nullptr)
        n->setText(0, NodeText(selected_));
    // The rows are filled again from the layout, so they show the value as stored and their new
    // fields carry no modified mark.
    ShowValues();
    PostRefresh();
}

// Opens the dialog that suits the property's type. For font, text, picture and colour a cancelled
// dialog leaves the property untouched; changed decides whether node, rows and preview are brought
// up to date.
void ThvsPrintEditor::EditButtonClick(const QString &caption)
{
    PostPendingEdit();
    const ThvsPrintProperty *p = props_.FindCaption(caption);
    const TPropInfo *info = p && shown_ ? shown_->FindProp(p->Name) : nullptr;
    if (!info)
        return;
    bool changed = false;
    switch (info->Kind) {
    case pkObject: {
        ThvsPersistent *o = info->Object(*shown_);
        if (auto *f = dynamic_cast<ThvsPrintFont *>(o)) {
            QFont qf(f->Name, f->Size);
            // The style is a set of bits. They are split into the font's switches here and joined
            // again after the dialog, so bold with underline comes back as fsBold | fsUnderline
            // and a plain font as 0.
            qf.setBold(f->Style & fsBold);
            qf.setItalic(f->Style & fsItalic);
            qf.setUnderline(f->Style & fsUnderline);
            qf.setStrikeOut(f->Style & fsStrikeOut);
            QFontDialog dlg(qf, this);
            dlg.setObjectName(QStringLiteral("dlgFont"));
            // Qt's font dialog has no colour: a colour row joins its effects
            dlg.setOption(QFontDialog::DontUseNativeDialog);
            auto *color = new kvui::TkvColorButton;
            color->setObjectName(QStringLiteral("edFontColor"));
            color->setColor(kvui::TColorToColor(f->Color));
            auto *colorRow = new QHBoxLayout;
            colorRow->addWidget(new QLabel(QStringLiteral("Farbe")));
            colorRow->addWidget(color, 1);
            // The effects group is recognised by the check boxes in it, which exist as child
            // widgets only in Qt's own dialog. If none is found, the colour row goes below the
            // dialog's grid.
            QGroupBox *effects = nullptr;
            for (QGroupBox *g : dlg.findChildren<QGroupBox *>())
                if (!g->findChildren<QCheckBox *>().isEmpty())
                    effects = g;
            if (effects && effects->layout())
                static_cast<QBoxLayout *>(effects->layout())->addLayout(colorRow);
            else if (auto *grid = qobject_cast<QGridLayout *>(dlg.layout()))
                grid->addLayout(colorRow, grid->rowCount(), 0, 1, -1);
            if (dlg.exec() == QDialog::Accepted) {
                const QFont nf = dlg.selectedFont();
                f->Name = nf.family();
                // pointSize() is -1 for a font sized in pixels; the lower limit of 1 keeps such a
                // value out of the layout.
                f->Size = std::max(1, nf.pointSize());
                f->Style = (nf.bold() ? fsBold : 0) | (nf.italic() ? fsItalic : 0) | (nf.underline() ? fsUnderline : 0) | (nf.strikeOut() ? fsStrikeOut : 0);
                f->Color = kvui::ColorToTColor(color->color());
                changed = true;
            }
        } else if (auto *pen = dynamic_cast<ThvsPrintPen *>(o)) {
            changed = hvsPrintEdit2::EditPen(*pen);
        }
        break;
    }
    case pkStrings: {
        QStringList choices;
        layout_->FillFieldList(shown_, choices, false);
        // The text is stored with internal names and edited with display names. The last argument
        // gives the direction: true for editing, false for storing.
        QStringList lines = hvsPrintEditTools::TranslateLines(*layout_, info->Get(*shown_).toStringList(), true);
        if (hvsPrintEdit1::EditText(lines, choices)) {
            info->Set(*shown_, hvsPrintEditTools::TranslateLines(*layout_, lines, false));
            changed = true;
        }
        break;
    }
    case pkCollection: {
        auto *g = dynamic_cast<ThvsPrintGrid *>(shown_);
        if (!g)
            break;
        // The columns of a grid are edited against its dataset, so a table has to be chosen first.
        if (!g->GetDataSet())
            throw EkvExceptionEingabe(this, QStringLiteral("Bitte erst eine Tabelle auswählen"));
        changed = hvsPrintEdit3::EditTable(*g, hvsPrintEditTools::AvailableWidth(*layout_, *g));
        break;
    }
    case pkPicture: {
        QFileDialog dlg(this, QStringLiteral("Bild"), QString(), hvsPrintTools::PictureFilter());
        dlg.setObjectName(QStringLiteral("dlgBild"));
        dlg.setFileMode(QFileDialog::ExistingFile);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            QFile f(dlg.selectedFiles().constFirst());
            if (!f.open(QIODevice::ReadOnly))
                throw kv::Exception(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(f.fileName(), kv::FileErrorText(f)));
            // Converted and checked before it is set, so a file that is not an image leaves the
            // old picture in place.
            const QByteArray stored = hvsPrintTools::PictureFromImage(f.readAll());
            if (stored.isEmpty())
                throw EkvExceptionEingabe(this, QStringLiteral("%1 ist kein Bild").arg(f.fileName()));
            info->Set(*shown_, stored);
            changed = true;
        }
        break;
    }
    case pkColor: {
        const QColor c = QColorDialog::getColor(kvui::TColorToColor(info->Get(*shown_).toInt()), this, QStringLiteral("Farbe"));
        // A cancelled colour dialog returns an invalid colour.
        if (c.isValid()) {
            info->Set(*shown_, kvui::ColorToTColor(c));
            changed = true;
        }
        break;
    }
    default:
        break;
    }
    if (changed) {
        // For the page selected_ is null, so its node keeps the fixed text "Seite".
        if (QTreeWidgetItem *n = tvDruck->currentItem(); n && selected_)
            n->setText(0, NodeText(selected_));
        ShowValues();
        PostRefresh();
    }
}

// Tells what a drop at this point would do: as a child of the target, before it, after it, or
// nothing. Both the drag cursor and the drop itself use this answer, so they agree.
ThvsPrintEditor::TDropMode ThvsPrintEditor::DropModeAt(QTreeWidgetItem *dragged, QTreeWidgetItem *target, const QPoint &pos) const
{
    ThvsPrintItem *moved = ItemOf(dragged);
    ThvsPrintItem *onto = ItemOf(target);
    // Ruled out are a missing node, an item dropped on itself, a target that is the page, and a
    // dragged item of kind 0.
    if (!moved || !onto || moved == onto || moved->ItemKind() == 0 || onto == &layout_->Page)
        return dmNone;
    // The same bits as in UpdateActions: kind 2 gives 1 << 2 = 4.
    const int bit = 1 << moved->ItemKind();
    const QRect r = tvDruck->visualItemRect(target);
    // The middle of the text separates child from sibling: a text 100 pixels wide that starts at x
    // = 40 has its middle at 90, so the pointer at 95 means child if the target accepts the kind.
    const int textMiddle = r.left() + tvDruck->fontMetrics().horizontalAdvance(target->text(0)) / 2;
    if ((onto->AcceptedKinds() & bit) && pos.x() > textMiddle)
        return dmChild;
    // Otherwise the item goes beside the target, provided the target's container accepts it: the
    // upper half of the row means before, the rest after. Nothing can be put beside the sections
    // directly under the page.
    ThvsPrintItemContainer *c = onto->Container();
    if (c && dynamic_cast<ThvsPrintItem *>(c) != &layout_->Page && (c->AcceptedKinds() & bit))
        return pos.y() < r.center().y() ? dmBefore : dmAfter;
    return dmNone;
}

bool ThvsPrintEditor::DropNode(QTreeWidgetItem *dragged, QTreeWidgetItem *target, TDropMode mode)
{
    PostPendingEdit();
    // The items are read from the nodes now, because BuildTree deletes the nodes. The moved item
    // is then found again by its address and selected.
    ThvsPrintItem *moved = ItemOf(dragged);
    ThvsPrintItem *onto = ItemOf(target);
    if (!moved || !onto || mode == dmNone)
        return false;
    if (mode == dmChild)
        layout_->MoveItem(dynamic_cast<ThvsPrintItemContainer *>(onto), nullptr, false, moved);
    else
        layout_->MoveItem(nullptr, onto, mode == dmBefore, moved);
    BuildTree();
    SelectItem(moved);
    PostRefresh();
    return true;
}

QString ThvsPrintEditor::FileFilter() const
{
    return layout_ && layout_->PaperEditMode() ? QStringLiteral("Vorlagen (*.hvspap)") : QStringLiteral("Drucklisten (*.hvsrpt)");
}

QString ThvsPrintEditor::DefaultExt() const
{
    // Returned with its dot: SaveFileAs appends it as it is, while the save dialog is given the
    // part after the dot.
    return layout_ && layout_->PaperEditMode() ? QStringLiteral(".hvspap") : QStringLiteral(".hvsrpt");
}

// Loads straight into the layout, so the state before is kept and put back if the file is refused
// or a kv::Exception comes up. The result tells whether the file was taken.
bool ThvsPrintEditor::OpenFile(const QString &fileName)
{
    const QByteArray saved = CurrentState();
    bool ok = false;
    try {
        if (layout_->PaperEditMode()) {
            layout_->LoadPaperFromFile(fileName);
            ok = true;
        } else {
            ok = layout_->LoadFromFile(fileName);
        }
    } catch (const kv::Exception &) {
        ok = false;
    }
    if (!ok) {
        RestoreState(saved);
        kvui::MessageDlg(QStringLiteral("%1 ist keine Druckliste").arg(fileName), kvui::TMsgDlgType::Error, kvui::mbOK, kvui::mbOK);
    }
    // Needed after failure too: the nodes still hold addresses from before the load.
    BuildTree();
    PostRefresh();
    return ok;
}

void ThvsPrintEditor::SaveFileAs(QString fileName)
{
    // The check ignores case: "liste" becomes "liste.hvsrpt", "liste.HVSRPT" stays, and
    // "liste.txt" becomes "liste.txt.hvsrpt".
    if (!fileName.endsWith(DefaultExt(), Qt::CaseInsensitive))
        fileName += DefaultExt();
    if (layout_->PaperEditMode())
        layout_->SavePaperToFile(fileName);
    else
        layout_->SaveToFile(fileName);
}

// Asks only if the layout differs from its opening state or a typed value is waiting, with No as
// the default. Returns false if the user stays in the editor; otherwise the opening state is
// loaded back before the dialog closes.
bool ThvsPrintEditor::Discard()
{
    // a typed value not yet applied is a change too
    const QByteArray now = CurrentState();
    if ((now != opening_ || PendingRow())
        && kvui::MessageDlg(QStringLiteral("Änderungen verwerfen?"), kvui::TMsgDlgType::Confirmation, kvui::mbYes | kvui::mbNo, kvui::mbNo) != kvui::mbYes)
        return false;
    selected_ = nullptr;
    RestoreState(opening_);
    // Set before closing, so a refresh still queued does no more work. The base class's reject is
    // called by name, because the override does nothing once closing_ is set and the dialog would
    // stay open.
    closing_ = true;
    QDialog::reject();
    return true;
}

void ThvsPrintEditor::accept()
{
    // "Ende" takes no focus: the value typed last is applied here, or refused and the editor stays
    PostPendingEdit();
    QDialog::accept();
}

void ThvsPrintEditor::reject()
{
    // Escape and the window's close button go the way of the discard button.
    if (!closing_)
        Discard();
}

// Collects requests: adding an item asks for a refresh from NodeSelected and again from AddItem,
// yet the layout is rendered once, when control is back in the event loop.
void ThvsPrintEditor::PostRefresh()
{
    if (refreshPending_ || !layout_)
        return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Reset before rendering, so a change made meanwhile can queue the next refresh.
        refreshPending_ = false;
        DoRefresh();
    });
}

void ThvsPrintEditor::DoRefresh()
{
    if (refreshing_ || !layout_ || closing_)
        return;
    // Keeps a second rendering from starting inside this one, and is reset even if rendering
    // throws.
    QScopedValueRollback guard(refreshing_, true);
    // The selected item, or the page if there is none, is set in the layout just for this
    // rendering. The scope guard takes it off again if RenderDocument throws; on the normal path
    // it is taken off before the preview is shown.
    layout_->SetSelectedItem(selected_ ? selected_ : &layout_->Page);
    auto clear = qScopeGuard([this] { layout_->SetSelectedItem(nullptr); });
    kv::report::Document doc = layout_->RenderDocument();
    clear.dismiss();
    layout_->SetSelectedItem(nullptr);
    ++refreshCount_;
    TfrVorschau::ShowWriterReport(paMitte, std::move(doc), true);
}

void ThvsPrintEditor::ShowFullPreview()
{
    if (refreshing_ || !layout_)
        return;
    QScopedValueRollback guard(refreshing_, true);
    // No item is marked as selected here, unlike in the live preview.
    layout_->SetSelectedItem(nullptr);
    TfrVorschau::ShowWriterReport(tsVorschau, layout_->RenderDocument(), false);
}

ThvsPersistent *ThvsPrintEditor::RowObject() const { return shown_; }

namespace hvsPrintEdit {

// Runs the editor modally on the caller's layout and returns whether it was closed with "Ende".
// OnAfterEditor is called in that case only; after discarding, the layout is back in its opening
// state.
bool ShowEditor(ThvsPrint &layout)
{
    ThvsPrintEditor editor(QApplication::activeWindow());
    editor.SetLayout(&layout);
    const bool ok = editor.exec() == QDialog::Accepted;
    if (ok && layout.OnAfterEditor)
        layout.OnAfterEditor(layout);
    return ok;
}

// Renders again only after an accepted edit, since a discarded one leaves the layout as the frame
// already shows it.
void EditAndRefresh(ThvsPrint &layout, TfrVorschau &frame)
{
    if (ShowEditor(layout))
        frame.LoadDocument(layout.RenderDocument());
}

// With a form the preview is placed in it and the call returns at once; without one it opens as a
// modal window.
void Preview(ThvsPrint &layout, QWidget *form, QPrinter *printer)
{
    // Stays empty if the layout does not allow design, so the preview gets no editor callback.
    std::function<void(TfrVorschau &)> onEdit;
    // The layout is captured by reference. A frame placed in a form outlives this call, so the
    // layout must exist as long as the frame can start the editor.
    if (layout.AllowDesign)
        onEdit = [&layout](TfrVorschau &f) { EditAndRefresh(layout, f); };
    if (form) {
        TfrVorschau *frame = TfrVorschau::ShowDocument(form, layout.RenderDocument());
        frame->OnDruckEditor = onEdit;
        frame->UsePrinter(printer);
        frame->UpdateActions();
        return;
    }
    TfrVorschau::ShowModal(layout.RenderDocument(), QStringLiteral("Vorschau"), onEdit, printer);
}

} // namespace hvsPrintEdit
