#pragma once
// Whether a window shows every field its field tables declare: each field is on one of the
// window's pages (an editor bound to it, or a visible grid column), unless the table marks it
// hidden (no editor and no grid column). A field declared and put on no page is one the user
// never sees, however its label and checks are set.
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_fieldtable.h"
#include "platform/ui/kv_grid.h"

#include <QSet>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

namespace kvguitest {

// Whether the widget shows when its window does with the right page chosen: nothing between them
// hidden but the pages not chosen, and every page it lies on one of its page control's.
inline bool OnAPage(const QWidget *w, const QWidget *window)
{
    const QWidget *from = w;
    for (const QWidget *p = w; p && p != window; p = p->parentWidget()) {
        auto *stack = qobject_cast<const QStackedWidget *>(p->parentWidget());
        if (!stack)
            continue;
        if (!from->isVisibleTo(p) || stack->indexOf(const_cast<QWidget *>(p)) < 0)
            return false;
        if (auto *tabs = qobject_cast<const QTabWidget *>(stack->parentWidget());
            tabs && !tabs->isTabVisible(stack->indexOf(const_cast<QWidget *>(p))))
            return false;
        from = stack;
    }
    return from->isVisibleTo(window);
}

// The fields the window shows on its pages, upper case: its editors' (the data-aware ones and the
// search edits, which name theirs as the property DataField) and its grids' visible columns.
inline QSet<QString> ShownFields(const QWidget *window)
{
    QSet<QString> shown;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!OnAPage(w, window))
            continue;
        if (auto *editor = dynamic_cast<const kvui::TkvDataAware *>(w))
            shown << editor->DataField().toUpper();
        else if (const QString f = w->property("DataField").toString(); !f.isEmpty())
            shown << f.toUpper();
        if (auto *grid = qobject_cast<const kvui::TkvGrid *>(w))
            for (const kvui::TkvColumn &c : grid->Model()->Columns())
                if (c.Visible)
                    shown << c.FieldName.toUpper();
    }
    return shown;
}

// The table's fields neither shown nor marked hidden.
inline QStringList FieldsOnNoPage(const QWidget *window, const kvui::TkvFieldTable &table)
{
    const QSet<QString> shown = ShownFields(window);
    QStringList missing;
    for (const kvui::TkvFieldDef &d : table) {
        const bool hidden = d.Editor == kvui::TkvEditorKind::None && !d.InGrid;
        if (!hidden && !shown.contains(d.FieldName.toUpper()) && !missing.contains(d.FieldName))
            missing << d.FieldName;
    }
    return missing;
}

} // namespace kvguitest
