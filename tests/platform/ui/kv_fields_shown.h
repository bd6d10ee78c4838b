#pragma once
// Whether a window shows every field its field tables declare: each field is on one of the
// window's pages (an editor bound to it, or a visible grid column), unless the table marks it
// hidden (no editor and no grid column). A field declared and put on no page is one the user
// never sees, however its label and checks are set.
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_fieldtable.h"
#include "platform/ui/kv_grid.h"

#include <QApplication>
#include <QSet>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
        // a page is hidden while another is chosen: what counts is what it hides within itself
        if ((from != p && !from->isVisibleTo(p)) || stack->indexOf(const_cast<QWidget *>(p)) < 0)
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
        if (auto *editor = dynamic_cast<const kvui::TkvDataAware *>(w)) {
            // an editor whose dataset has no such column shows nothing
            if (!const_cast<kvui::TkvDataAware *>(editor)->Binding().NoColumn())
                shown << editor->DataField().toUpper();
        }
        else if (const QString f = w->property("DataField").toString(); !f.isEmpty())
            shown << f.toUpper();
        if (auto *grid = qobject_cast<const kvui::TkvGrid *>(w)) {
            // a column whose open dataset lacks its field shows nothing
            const QStringList without = grid->Model()->FieldsWithoutColumn();
            for (const kvui::TkvColumn &c : grid->Model()->Columns())
                if (c.Visible && !without.contains(c.FieldName))
                    shown << c.FieldName.toUpper();
        }
    }
    return shown;
}

// The fields of the window's editors and grid columns whose open dataset has no such column, upper case.
inline QSet<QString> FieldsWithoutColumn(const QWidget *window)
{
    QSet<QString> without;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (auto *editor = dynamic_cast<const kvui::TkvDataAware *>(w); editor && const_cast<kvui::TkvDataAware *>(editor)->Binding().NoColumn())
            without << editor->DataField().toUpper();
        if (auto *grid = qobject_cast<const kvui::TkvGrid *>(w))
            for (const QString &f : grid->Model()->FieldsWithoutColumn())
                without << f.toUpper();
    }
    return without;
}

// The table's fields neither shown nor marked hidden; one that an editor names but its dataset
// lacks is said so, with the window.
inline QStringList FieldsOnNoPage(const QWidget *window, const kvui::TkvFieldTable &table)
{
    const QSet<QString> shown = ShownFields(window);
    const QSet<QString> without = FieldsWithoutColumn(window);
    QStringList missing;
    for (const kvui::TkvFieldDef &d : table) {
        const bool hidden = d.Editor == kvui::TkvEditorKind::None && !d.InGrid;
        QString name = d.FieldName;
        if (without.contains(d.FieldName.toUpper()))
            name += QStringLiteral(" (no column in the dataset of %1 \"%2\")")
                        .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle());
        if (!hidden && !shown.contains(d.FieldName.toUpper()) && !missing.contains(name))
            missing << name;
    }
    return missing;
}

// The window shown and its events handled, as the sweeps open their windows.
template <class T>
std::shared_ptr<T> Shown(std::shared_ptr<T> window)
{
    window->show();
    QApplication::processEvents();
    return window;
}

// The fields of some tables that none of a window's looks shows. A window shows some fields only
// in some state (a mode, a wizard page, a switch): look at it in each, and a field counts as shown
// when one look shows it.
class TFieldsUnshown {
public:
    using TCheck = std::function<QStringList(QWidget *, const kvui::TkvFieldTable &)>;
    explicit TFieldsUnshown(std::vector<const kvui::TkvFieldTable *> tables, TCheck check = nullptr)
        : tables_(std::move(tables)), check_(check ? std::move(check) : [](QWidget *w, const kvui::TkvFieldTable &t) {
              return FieldsOnNoPage(w, t);
          })
    {
    }
    void Look(QWidget *window)
    {
        for (size_t i = 0; i < tables_.size(); ++i) {
            const QStringList here = tables_[i] ? check_(window, *tables_[i]) : QStringList{QStringLiteral("(no table)")};
            if (missing_.size() <= i)
                missing_.push_back(here);
            else
                missing_[i].removeIf([&here](const QString &f) { return !here.contains(f); });
        }
        looked_ = true;
    }
    // Empty when every field was shown; else the fields no look showed, table by table.
    std::string Missing() const
    {
        if (!looked_)
            return "(never looked at)";
        QStringList parts;
        for (const QStringList &m : missing_)
            if (!m.isEmpty())
                parts << m.join(QStringLiteral(", "));
        return parts.join(QStringLiteral("; ")).toStdString();
    }

private:
    std::vector<const kvui::TkvFieldTable *> tables_;
    TCheck check_;
    std::vector<QStringList> missing_;
    bool looked_ = false;
};

// A window of a sweep over the windows a fixture prepares rows for: how it opens on them (shown),
// the tables it declares (or, made as it opens, the window's own), the further states a user puts
// it in, and the openings of its other modes, which a window takes only as it opens.
template <class Fixture>
struct TFieldsWindow {
    using TOpen = std::function<std::shared_ptr<QWidget>(Fixture &)>;
    const char *window;
    TOpen open;
    std::vector<const kvui::TkvFieldTable *> tables;
    std::function<std::vector<const kvui::TkvFieldTable *>(QWidget *)> chosen = nullptr;
    std::vector<std::function<void(Fixture &, QWidget *)>> looks = {};
    std::vector<TOpen> reopened = {};
};

// Opens each window (in each of its modes), looks at it as it opened and in each further state,
// expects every field of its tables shown somewhere, and closes it.
template <class Fixture>
void ExpectEveryFieldShown(Fixture &t, std::span<const TFieldsWindow<Fixture>> windows, TFieldsUnshown::TCheck check = nullptr)
{
    for (const TFieldsWindow<Fixture> &c : windows) {
        SCOPED_TRACE(c.window);
        std::optional<TFieldsUnshown> unshown;
        std::vector<typename TFieldsWindow<Fixture>::TOpen> openings{c.open};
        openings.insert(openings.end(), c.reopened.begin(), c.reopened.end());
        for (const auto &open : openings) {
            std::shared_ptr<QWidget> window = open(t);
            ASSERT_NE(window, nullptr);
            if (!unshown)
                unshown.emplace(c.chosen ? c.chosen(window.get()) : c.tables, check);
            unshown->Look(window.get());
            for (const auto &look : c.looks) {
                look(t, window.get());
                QApplication::processEvents();
                unshown->Look(window.get());
            }
            window->close();
        }
        EXPECT_EQ(unshown->Missing(), "");
    }
}

} // namespace kvguitest
