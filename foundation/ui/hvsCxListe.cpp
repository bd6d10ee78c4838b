/*
 * Connects the configurable field lists to a grid, a group of layout widgets and a tab bar, and
 * lets the user choose what is shown. Loaded applies the styles and the first list, records which
 * layout items were visible by design and then loads the stored visibility. EditListe opens either
 * the base chooser or the tree dialog, which writes the checked fields into the list item and
 * hides or shows layout widgets directly. The container then saves the layout states to the
 * settings. The last functions highlight the controls of required fields.
 */
#include "foundation/ui/hvsCxListe.h"
#include "foundation/ui/hvsCX_Tools.h"
#include "foundation/ui/hvsCheckTreeView.h"
#include "platform/data/kv_dataset.h"
#include "platform/ui/kv_dbedits.h"

#include <QLabel>
#include <QLineEdit>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <optional>

// ---- container ------------------------------------------------------------------------------

TDataSet *TcxListenContainer::GetDataSet() const { return GridView ? GridView->Model()->DataSet() : nullptr; }

void TcxListenContainer::AssignToView(const ThvsListeItem &item)
{
    if (!GridView)
        return;
    QList<kvui::TkvColumn> cols = GridView->Model()->Columns();
    // State 0 leaves a column as it is, 3 and above shows it, and 1 or 2 hides it. The loop edits
    // a copy, so nothing reaches the grid until SetColumns.
    for (kvui::TkvColumn &c : cols) {
        const int state = item.FieldState(c.FieldName);
        if (state != 0)
            c.Visible = state >= 3;
    }
    GridView->SetColumns(cols);
}

bool TcxListenContainer::BandVisible(int band) const
{
    if (!GridView)
        return false;
    // One visible column is enough; a band without columns counts as not visible.
    for (const kvui::TkvColumn &c : GridView->Model()->Columns())
        if (c.Band == band && c.Visible)
            return true;
    return false;
}

namespace {
// Shared by all containers in the process; an empty optional means that no such style is applied.
std::optional<kvui::TkvCellStyle> requiredStyle_, readOnlyStyle_;

bool isLayoutGroup(QWidget *w) { return qobject_cast<QGroupBox *>(w) != nullptr; }

void collectLayoutItems(QWidget *group, QList<QWidget *> &out)
{
    // Flattens nested groups into one list in child order. The groups themselves and unnamed
    // widgets are left out, since states are stored by object name.
    for (QWidget *w : group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (isLayoutGroup(w))
            collectLayoutItems(w, out);
        else if (!w->objectName().isEmpty())
            out << w;
    }
}

// A layout item's caption: its label's text, else its title, else its name.
QString layoutCaption(QWidget *w)
{
    // A sibling label whose buddy is this widget wins over a label inside it. The ampersand that
    // marks a shortcut is removed, so "&Name" becomes "Name".
    if (QWidget *parent = w->parentWidget())
        for (QLabel *label : parent->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            if (label->buddy() == w)
                return label->text().remove(QLatin1Char('&'));
    if (auto *label = w->findChild<QLabel *>())
        return label->text().remove(QLatin1Char('&'));
    if (!w->windowTitle().isEmpty())
        return w->windowTitle();
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    return w->objectName();
}
} // namespace

namespace hvsCxListe {
void SetListStyles(const kvui::TkvCellStyle *requiredStyle, const kvui::TkvCellStyle *readOnlyStyle)
{
    // The styles are copied, so the caller's objects need not outlive the call; a null pointer
    // removes the style.
    requiredStyle_ = requiredStyle ? std::optional<kvui::TkvCellStyle>(*requiredStyle) : std::nullopt;
    readOnlyStyle_ = readOnlyStyle ? std::optional<kvui::TkvCellStyle>(*readOnlyStyle) : std::nullopt;
}
// The pointer refers to the shared copy, so fetch it again after SetListStyles instead of keeping
// it.
const kvui::TkvCellStyle *RequiredStyle() { return requiredStyle_ ? &*requiredStyle_ : nullptr; }
const kvui::TkvCellStyle *ReadOnlyStyle() { return readOnlyStyle_ ? &*readOnlyStyle_ : nullptr; }
} // namespace hvsCxListe

// Supplies items whose RestoreDefault also resets the layout widgets, not just the field list.
std::unique_ptr<ThvsListeItem> TcxListenContainer::CreateItem() { return std::make_unique<TcxListeItem>(this); }

void TcxListeItem::RestoreDefault()
{
    ThvsListeItem::RestoreDefault();
    // The layout is reset only when the item belongs to this kind of container; with another one
    // the base reset is all that happens.
    if (auto *c = dynamic_cast<TcxListenContainer *>(Container()))
        c->RestoreLayoutDefault();
}

QList<QWidget *> TcxListenContainer::LayoutItems() const
{
    QList<QWidget *> out;
    if (LayoutControl)
        collectLayoutItems(LayoutControl, out);
    return out;
}

void TcxListenContainer::RestoreLayoutDefault()
{
    if (!LayoutControl)
        return;
    // Compares by name with the set that Loaded recorded, so Loaded must have run first. An item
    // missing from that set is hidden.
    for (QWidget *w : LayoutItems())
        w->setHidden(!designedItems_.contains(w->objectName()));
    hvsCX_Tools::UpdateGroupVisibility(LayoutControl, false);
}

void TcxListenContainer::Loaded()
{
    ThvsCustomListenContainer::Loaded();
    // Without StyleDefault the styles, the first list and the stored layout are all left alone.
    if (!StyleDefault)
        return;
    if (GridView && GridView->Model()->columnCount() > 0) {
        const kvui::TkvCellStyle *required = hvsCxListe::RequiredStyle();
        const kvui::TkvCellStyle *readOnly = hvsCxListe::ReadOnlyStyle();
        if (required || readOnly) {
            // Keeps the style changes within one grid update; each BeginUpdate needs its
            // EndUpdate.
            GridView->BeginUpdate();
            QList<kvui::TkvColumn> cols = GridView->Model()->Columns();
            for (kvui::TkvColumn &c : cols) {
                // Required fields are marked in the header, read-only columns in their cells, so a
                // column that is both gets both styles.
                if (required && RequiredFields.contains(c.FieldName, Qt::CaseInsensitive))
                    c.HeaderStyle = *required;
                if (readOnly && c.ReadOnly)
                    c.ContentStyle = *readOnly;
            }
            GridView->SetColumns(cols);
            GridView->EndUpdate();
        }
        // Applied after the styles, whose SetColumns call writes back the whole column list.
        if (ListenCount() > 0)
            AssignListe(0);
    }
    if (LayoutControl) {
        // Must be recorded before the stored states are loaded; otherwise items the user had
        // hidden would be missing from the default that RestoreLayoutDefault returns to.
        designedItems_.clear();
        for (QWidget *w : LayoutItems())
            if (!w->isHidden())
                designedItems_ << w->objectName();
        hvsCX_Tools::LoadLayoutVisibility(Settings(), GetIniSection() + QStringLiteral("_Layout"), LayoutControl);
        // Runs after the items have their states, because a group's visibility is derived from
        // them.
        hvsCX_Tools::UpdateGroupVisibility(LayoutControl, true);
    }
}

void TcxListenContainer::FocusField(TField *field)
{
    if (!GridView || !field) {
        ThvsCustomListenContainer::FocusField(field);
        return;
    }
    // A field that has a grid column gets the focus in the current row's cell; a field without one
    // is left to the base class.
    const int c = GridView->Model()->ColumnOfField(field->FieldName());
    if (c >= 0) {
        const QModelIndex idx = GridView->IndexOf(GridView->Model()->CurrentRow(), c);
        GridView->View()->setCurrentIndex(idx);
        GridView->View()->setFocus();
    } else {
        ThvsCustomListenContainer::FocusField(field);
    }
}

std::function<void(TfmCxListenEditor &)> &TcxListenContainer::OnChooserShown()
{
    // One hook for the whole process, returned by reference so that callers can assign it. While
    // it is empty, EditItem runs the dialog modally.
    static std::function<void(TfmCxListenEditor &)> hook;
    return hook;
}

bool TcxListenContainer::EditListe(ThvsListeItem &item)
{
    // The base chooser is used only for a grid without bands, with no layout control and with
    // PlainChooser true. Bands or layout items need the tree.
    const bool banded = GridView && !GridView->Bands().isEmpty();
    bool ok = false;
    if (!banded && !LayoutControl && PlainChooser()) {
        ok = ThvsCustomListenContainer::EditListe(item);
    } else {
        ok = hvsCxListeEditor::EditItem(*this, item);
        // After the tree dialog a standard item is applied to the grid here; for other items only
        // the stored field list changes.
        if (ok && item.Standard())
            AssignToView(item);
    }
    // Runs after either way of confirming. The dialog has already changed the widgets, so the
    // groups are adjusted and the result is saved; after a cancel nothing is written.
    if (ok && LayoutControl) {
        hvsCX_Tools::UpdateGroupVisibility(LayoutControl, true);
        hvsCX_Tools::SaveLayoutVisibility(Settings(), GetIniSection() + QStringLiteral("_Layout"), LayoutControl);
    }
    return ok;
}

// ---- tab bar --------------------------------------------------------------------------------

void ThvsTabBarTarget::SetTabs(const QStringList &captions)
{
    // Removing and adding tabs changes the current index, which would emit currentChanged for
    // half-built states. The blocker holds the signals back until the function returns.
    const QSignalBlocker block(bar_);
    while (bar_->count() > 0)
        bar_->removeTab(0);
    for (const QString &c : captions)
        bar_->addTab(c);
}
void ThvsTabBarTarget::AddTab(const QString &caption) { bar_->addTab(caption); }
void ThvsTabBarTarget::RemoveTab(int index) { bar_->removeTab(index); }
int ThvsTabBarTarget::Count() const { return bar_->count(); }
int ThvsTabBarTarget::CurrentIndex() const { return bar_->currentIndex(); }
void ThvsTabBarTarget::SetCurrentIndex(int index) { bar_->setCurrentIndex(index); }

// ---- tree chooser ---------------------------------------------------------------------------

TfmCxListenEditor::TfmCxListenEditor(TcxListenContainer &container, ThvsListeItem &item, QWidget *parent)
    : QDialog(parent), container_(container), item_(item)
{
    setWindowTitle(QStringLiteral("Anzeige einstellen"));
    setWindowFlag(Qt::Tool);
    resize(309, 404);
    tree_ = new ThvsCheckTreeView(this);
    tree_->setHeaderHidden(true);
    auto *save = new QPushButton(QStringLiteral("Speichern"), this);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    vorgabe_ = new QPushButton(QStringLiteral("&Vorgabe"), this);
    // Clicking still works, but the Tab key passes this button by.
    vorgabe_->setFocusPolicy(Qt::ClickFocus);
    save->setDefault(true);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    buttons->addWidget(vorgabe_);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
    // Save fills the item before accept ends the dialog, so the caller finds the new fields as
    // soon as it sees the result.
    connect(save, &QPushButton::clicked, this, [this] {
        Save();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(vorgabe_, &QPushButton::clicked, this, [this] {
        RestoreDefault();
        accept();
    });
    // Enabled when there is something to return to: default fields or a layout.
    vorgabe_->setEnabled(!item.DefaultFields().isEmpty() || container.LayoutControl);

    // the layout's items first, then the bands; a band with a single offered column stands for it
    if (container.LayoutControl)
        addLayoutGroup(nullptr, container.LayoutControl);
    kvui::TkvGrid *grid = container.GridView;
    const QList<kvui::TkvColumn> cols = grid ? grid->Model()->Columns() : QList<kvui::TkvColumn>();
    // States 2 and 3 are offered, unchecked and checked respectively; a column in another state
    // does not appear in the tree.
    auto offered = [&](const kvui::TkvColumn &c) {
        const int s = item.FieldState(c.FieldName);
        return s == 2 || s == 3;
    };
    auto addColumn = [&](ThvsCheckTreeNode *parent, const kvui::TkvColumn &c, const QString &caption) {
        ThvsCheckTreeNode *n = tree_->AddNode(parent, caption);
        // A filled DataText is how Save recognises a column node; band and layout nodes leave it
        // empty.
        n->DataText = c.FieldName;
        n->SetChecked(item.FieldState(c.FieldName) == 3);
    };
    // Falls back from the column's caption to the field's display label, and to the field name if
    // the container has no such field.
    auto captionOf = [&](const kvui::TkvColumn &c) {
        if (!c.Caption.isEmpty())
            return c.Caption;
        TField *f = container.FindField(c.FieldName);
        return f ? f->DisplayLabel() : c.FieldName;
    };
    const QList<kvui::TkvGridBand> bands = grid ? grid->Bands() : QList<kvui::TkvGridBand>();
    for (int b = 0; b < bands.size(); ++b) {
        QList<kvui::TkvColumn> in;
        for (const kvui::TkvColumn &c : cols)
            if (c.Band == b && offered(c))
                in << c;
        if (in.isEmpty())
            continue;
        // With columns A and B in band 0 and only A offered, the tree gets a single top-level
        // entry that bears the band's caption and switches A.
        if (in.size() < 2) {
            addColumn(nullptr, in.first(), bands[b].Caption);
            continue;
        }
        ThvsCheckTreeNode *band = tree_->AddNode(nullptr, bands[b].Caption);
        for (const kvui::TkvColumn &c : in)
            addColumn(band, c, captionOf(c));
    }
    // Picks up columns outside every band: with two bands, indexes -1 and 2 both land here.
    // Without bands this adds all offered columns.
    for (const kvui::TkvColumn &c : cols)
        if ((c.Band < 0 || c.Band >= bands.size()) && offered(c))
            addColumn(nullptr, c, captionOf(c));
    if (!bands.isEmpty() && tree_->topLevelItemCount() > 0)
        tree_->topLevelItem(0)->setExpanded(true);
}

void TfmCxListenEditor::addLayoutGroup(ThvsCheckTreeNode *parent, QWidget *group)
{
    for (QWidget *w : group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto *box = qobject_cast<QGroupBox *>(w)) {
            // a group with a caption is a node, one without passes its items up
            ThvsCheckTreeNode *node = parent;
            if (!box->title().isEmpty())
                node = tree_->AddNode(parent, box->title().remove(QLatin1Char('&')));
            addLayoutGroup(node, box);
            // A captioned group without usable items would be an empty entry that looks like a
            // leaf. Deleting a tree item also takes it out of the tree.
            if (node != parent && node->childCount() == 0)
                delete node;
        } else if (!w->objectName().isEmpty()) {
            ThvsCheckTreeNode *n = tree_->AddNode(parent, layoutCaption(w));
            layoutItems_ << w;
            // The number is the position plus one, because 0 is the default and means that the
            // node has no layout item: the third widget gets 3 and is found at layoutItems_[2].
            n->Data = int(layoutItems_.size());
            n->SetChecked(!w->isHidden());
        }
    }
}

void TfmCxListenEditor::Save()
{
    QStringList fields;
    // Visits each node once, parents before children, so the fields are listed in tree order
    // rather than in the grid's column order.
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *it) {
        auto *n = static_cast<ThvsCheckTreeNode *>(it);
        if (!n->DataText.isEmpty() && n->Checked())
            fields << n->DataText;
        // Takes only leaves with a valid number; caption nodes for groups and bands have Data 0
        // and are passed over. The widget changes at once, while columns wait for the caller.
        if (n->DataText.isEmpty() && n->Data > 0 && n->Data <= layoutItems_.size() && it->childCount() == 0)
            layoutItems_[n->Data - 1]->setHidden(!n->Checked());
        for (int i = 0; i < it->childCount(); ++i)
            walk(it->child(i));
    };
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        walk(tree_->topLevelItem(i));
    // Replaces the whole list; with no column checked it becomes empty.
    item_.VisibleFields = fields;
}

void TfmCxListenEditor::RestoreDefault() { item_.RestoreDefault(); }

namespace hvsCxListeEditor {

bool EditItem(TcxListenContainer &container, ThvsListeItem &item)
{
    // The dialog holds references to the container and the item, so both must outlive it. Without
    // a grid it has no parent window.
    TfmCxListenEditor dlg(container, item, container.GridView ? container.GridView->window() : nullptr);
    if (auto &hook = TcxListenContainer::OnChooserShown()) {
        // With a hook the dialog is shown without its own event loop, and the hook has to accept
        // or reject it before returning. If it does neither, the result stays Rejected and the
        // edit counts as cancelled.
        dlg.show();
        hook(dlg);
        return dlg.result() == QDialog::Accepted;
    }
    return dlg.exec() == QDialog::Accepted;
}

} // namespace hvsCxListeEditor

namespace hvsListe_ui {

void MarkRequiredControl(QWidget *control, bool required)
{
    if (!control)
        return;
    // Prefers the label whose buddy is this control, looking only among siblings. It turns bold
    // and green, and the control's own colours stay untouched.
    if (QWidget *parent = control->parentWidget())
        for (QLabel *label : parent->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            if (label->buddy() == control) {
                if (required) {
                    QFont f = label->font();
                    f.setBold(true);
                    label->setFont(f);
                    QPalette p = label->palette();
                    p.setColor(QPalette::WindowText, QColor(0, 128, 0));
                    label->setPalette(p);
                } else {
                    // Unmarking does not restore a saved look: the label takes over the parent's
                    // font and palette, so its own settings are replaced.
                    label->setFont(parent->font());
                    label->setPalette(parent->palette());
                }
                return;
            }
    // Without a label the control's background carries the mark; unmarking takes the parent's
    // palette, or a default one if there is no parent.
    QPalette p = control->palette();
    if (required)
        p.setColor(QPalette::Base, QColor(192, 220, 192));
    else
        p = control->parentWidget() ? control->parentWidget()->palette() : QPalette();
    control->setPalette(p);
}

void MarkRequiredControls(QWidget *parent, ThvsCustomListenContainer &container, bool recursive)
{
    for (QWidget *child : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        auto *edit = qobject_cast<QLineEdit *>(child);
        // A disabled child is skipped together with everything inside it, even when recursive is
        // set, and so is a read-only line edit.
        if (!child->isEnabled() || (edit && edit->isReadOnly()))
            continue;
        if (recursive)
            MarkRequiredControls(child, container, true);
        // The data binding is a separate interface of the widget, so a dynamic_cast looks for it;
        // a plain widget yields null and is not marked.
        auto *aware = dynamic_cast<kvui::TkvDataAware *>(child);
        TField *f = aware ? aware->Binding().Field() : nullptr;
        // The dataset must match too, since a field of the same name in another dataset is not
        // this container's. Marks are only added here, never removed.
        if (f && f->DataSet() == container.GetDataSet() && container.RequiredFields.contains(f->FieldName(), Qt::CaseInsensitive))
            MarkRequiredControl(child, true);
    }
}

} // namespace hvsListe_ui
