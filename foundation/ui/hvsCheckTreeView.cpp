/*
 * Shows check marks as item icons drawn from the widget style and keeps them in step with the
 * leaves. Only a leaf's stored mark counts; a parent's state is computed from its children on each
 * call. A click on the icon or the space key leads to SetChecked, which passes down to the leaves,
 * and each changed leaf then refreshes its own icon and those above it.
 */
#include "foundation/ui/hvsCheckTreeView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>

ThvsCheckTreeNode::ThvsCheckTreeNode(const QString &text)
{
    setText(0, text);
}

ThvsCheckTreeView *ThvsCheckTreeNode::tree() const
{
    return static_cast<ThvsCheckTreeView *>(treeWidget());
}

int ThvsCheckTreeNode::State() const
{
    if (childCount() == 0)
        return checked_ ? 1 : 0;
    bool anyOff = false, anyOn = false;
    for (int i = 0; i < childCount(); ++i) {
        const int s = static_cast<ThvsCheckTreeNode *>(child(i))->State();
        // A partial child settles the result at once; otherwise one child on and one off give 2.
        if (s == 2)
            return 2;
        (s == 1 ? anyOn : anyOff) = true;
        if (anyOn && anyOff)
            return 2;
    }
    return anyOn ? 1 : 0;
}

bool ThvsCheckTreeNode::Checked() const
{
    return childCount() == 0 ? checked_ : State() == 1;
}

void ThvsCheckTreeNode::SetChecked(bool value)
{
    // A partial parent counts as unchecked, so toggling it checks its remaining leaves.
    if (value == Checked())
        return;
    if (childCount() > 0) {
        for (int i = 0; i < childCount(); ++i)
            static_cast<ThvsCheckTreeNode *>(child(i))->SetChecked(value);
        if (tree() && tree()->AutoMode)
            setExpanded(value);
        return;
    }
    checked_ = value;
    if (ThvsCheckTreeView *t = tree()) {
        // Refreshed before the callback, so OnChangeCheck finds the icons up to date. A node
        // outside a tree changes its mark silently.
        t->RefreshImages(this);
        if (t->OnChangeCheck)
            t->OnChangeCheck(t, this);
    }
}

void ThvsCheckTreeNode::Assign(const ThvsCheckTreeNode &other)
{
    // DataText is not copied, and neither an icon refresh nor OnChangeCheck follows.
    checked_ = other.checked_;
    Data = other.Data;
}

ThvsCheckTreeView::ThvsCheckTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers); // texts cannot be edited
    // The order matches State, which is used directly as the index into images_.
    const QStyle::StateFlag states[3] = {QStyle::State_Off, QStyle::State_On, QStyle::State_NoChange};
    for (int i = 0; i < 3; ++i) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        QStyleOptionButton opt;
        opt.rect = pm.rect();
        opt.state = QStyle::State_Enabled | states[i];
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
        images_[i] = QIcon(pm);
    }
}

ThvsCheckTreeNode *ThvsCheckTreeView::AddNode(ThvsCheckTreeNode *parent, const QString &text)
{
    ThvsCheckTreeNode *node = OnCreateNodeClass ? OnCreateNodeClass(this, text) : nullptr;
    if (!node)
        node = new ThvsCheckTreeNode(text);
    else
        node->setText(0, text);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    // Done after the node is attached, because a new unchecked leaf can turn a fully checked
    // parent partial.
    RefreshImages(node);
    return node;
}

void ThvsCheckTreeView::RefreshImages(ThvsCheckTreeNode *node)
{
    for (ThvsCheckTreeNode *n = node; n; n = static_cast<ThvsCheckTreeNode *>(n->parent()))
        n->setIcon(0, images_[n->State()]);
}

void ThvsCheckTreeView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Space && currentItem() && !ReadOnly) {
        ThvsCheckTreeNode *node = Node(currentItem());
        node->SetChecked(!node->Checked());
        // Returning here keeps the base class from handling the space key as well.
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

ThvsCheckTreeNode *ThvsCheckTreeView::iconHit(const QPoint &pos) const
{
    QTreeWidgetItem *item = itemAt(pos);
    if (!item)
        return nullptr;
    const QRect r = visualItemRect(item);
    // The clickable strip is the icon width plus 4 pixels, or 20 when no icon size is set, over
    // the full row height.
    const QRect icon(r.left(), r.top(), iconSize().isValid() ? iconSize().width() + 4 : 20, r.height());
    return icon.contains(pos) ? Node(item) : nullptr;
}

void ThvsCheckTreeView::mousePressEvent(QMouseEvent *e)
{
    pressed_ = e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier ? iconHit(e->pos()) : nullptr;
    QTreeWidget::mousePressEvent(e);
}

void ThvsCheckTreeView::mouseReleaseEvent(QMouseEvent *e)
{
    ThvsCheckTreeNode *hit = e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier ? iconHit(e->pos()) : nullptr;
    // Toggles only when press and release hit the same node; pressed_ is compared, never
    // dereferenced.
    if (hit && hit == pressed_ && !ReadOnly)
        hit->SetChecked(!hit->Checked());
    pressed_ = nullptr;
    QTreeWidget::mouseReleaseEvent(e);
}
