#pragma once
// The window kit's page control: every window with pages takes it. A page chosen by the user (its
// access key, a click on its tab) gives the cursor to the tab row, and the first Tab (or Enter)
// after that goes into that page: to the field or grid where its work starts, the first in Tab
// order unless the window names another (`SetFirstField`). A grid without rows is such a place
// too: it takes the keyboard, and Insert makes its row. Without this the cursor stayed where it
// was, and the next Tab followed the order the controls were made in, out to the header's or the
// button row's buttons.
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>

namespace kvui {

class TkvPageBar : public QTabBar {
public:
    explicit TkvPageBar(QWidget *parent = nullptr);
    // After a page was chosen (by its key, a click, the arrow keys) while the tabs have the
    // cursor: puts it on that page's first field or grid. False when no page was chosen since the
    // tabs took the cursor (Tab then goes on in the window's order, to the fields beside the
    // pages too) or the page has nothing to take it.
    bool EnterPage();

protected:
    bool event(QEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    bool chosen_ = false;
};

class TkvPageControl : public QTabWidget {
public:
    explicit TkvPageControl(QWidget *parent = nullptr);
    // Where the work of the page starts: the first Tab after the page was chosen goes there.
    void SetFirstField(QWidget *page, QWidget *field);
    // The field or grid the first Tab goes to on the page: the one the window named while it
    // takes the cursor, else the page's first in Tab order that takes it; none when none does.
    QWidget *FirstField(QWidget *page) const;

protected:
    bool focusNextPrevChild(bool next) override;

private:
    QHash<QWidget *, QPointer<QWidget>> first_;
};

// The page controls of the window that are not the kit's (their object names or classes): a
// window whose pages miss the rules above.
QStringList PagesNotOfTheKit(QWidget *window);

} // namespace kvui
