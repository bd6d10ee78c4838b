#include "platform/ui/kv_pages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace kvui {

namespace {

// A control the Tab key stops at now, as Qt's own Tab order asks it.
bool takesTab(QWidget *w, QWidget *window)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisibleTo(window) && w->isEnabled();
}

} // namespace

TkvPageBar::TkvPageBar(QWidget *parent) : QTabBar(parent)
{
    // a click on a tab takes the cursor as the access key does
    setFocusPolicy(Qt::StrongFocus);
    // the arrows at the row's end that scroll the tabs are for the mouse: the arrow keys on the
    // tabs go on through the pages, and Tab passes them by
    for (QToolButton *arrow : findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        arrow->setFocusPolicy(Qt::NoFocus);
    connect(this, &QTabBar::currentChanged, this, [this] {
        if (hasFocus())
            chosen_ = true;
    });
}

bool TkvPageBar::EnterPage()
{
    auto *pages = dynamic_cast<TkvPageControl *>(parentWidget());
    QWidget *first = chosen_ && pages ? pages->FirstField(pages->currentWidget()) : nullptr;
    if (!first)
        return false;
    first->setFocus(Qt::TabFocusReason);
    return true;
}

void TkvPageBar::mousePressEvent(QMouseEvent *e)
{
    QTabBar::mousePressEvent(e);
    if (tabAt(e->position().toPoint()) >= 0 && hasFocus())
        chosen_ = true;
}

void TkvPageBar::focusOutEvent(QFocusEvent *e)
{
    // a window coming in front (the wait form a page loads in, a message) gives the cursor back
    // with the page still chosen
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        chosen_ = false;
    QTabBar::focusOutEvent(e);
}

bool TkvPageBar::event(QEvent *e)
{
    if (e->type() != QEvent::Shortcut)
        return QTabBar::event(e);
    // the cursor leaves the page it was on before that page hides, so that Qt does not hand it
    // on along the order the controls were made in; and it stays on the tabs whatever the page
    // change did, so that the next Tab goes into the page chosen
    const QPointer<QWidget> before = QApplication::focusWidget();
    if (isEnabled())
        setFocus(Qt::ShortcutFocusReason);
    const bool chosen = QTabBar::event(e);
    if (chosen) {
        setFocus(Qt::ShortcutFocusReason);
        chosen_ = true;
    } else if (before) {
        before->setFocus(Qt::OtherFocusReason);
    }
    return chosen;
}

bool TkvPageBar::focusNextPrevChild(bool next)
{
    if (next && EnterPage())
        return true;
    return QTabBar::focusNextPrevChild(next);
}

TkvPageControl::TkvPageControl(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new TkvPageBar(this));
}

void TkvPageControl::SetFirstField(QWidget *page, QWidget *field) { first_.insert(page, field); }

bool TkvPageControl::focusNextPrevChild(bool next)
{
    // Shift+Tab from where the page's work starts goes back up to its tab, as the page is drawn,
    // not to whatever was made before the tabs
    if (!next && tabBar()->isVisible() && tabBar()->isEnabled() && tabBar()->focusPolicy() & Qt::TabFocus) {
        QWidget *first = FirstField(currentWidget());
        QWidget *focus = QApplication::focusWidget();
        while (first && first->focusProxy())
            first = first->focusProxy();
        if (first && focus && (focus == first || first->isAncestorOf(focus))) {
            tabBar()->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QTabWidget::focusNextPrevChild(next);
}

QWidget *TkvPageControl::FirstField(QWidget *page) const
{
    if (!page)
        return nullptr;
    QWidget *window = page->window();
    if (QWidget *named = first_.value(page); named && page->isAncestorOf(named)) {
        QWidget *target = named;
        while (target->focusProxy())
            target = target->focusProxy();
        if (takesTab(target, window))
            return named;
    }
    // a field or grid before the buttons of the page's tool rows; a page of buttons alone gives
    // its first button
    QWidget *button = nullptr;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w) || !takesTab(w, window))
            continue;
        if (!qobject_cast<QPushButton *>(w) && !qobject_cast<QToolButton *>(w))
            return w;
        if (!button)
            button = w;
    }
    return button;
}

QStringList PagesNotOfTheKit(QWidget *window)
{
    QStringList out;
    for (QTabWidget *t : window->findChildren<QTabWidget *>())
        if (!dynamic_cast<TkvPageControl *>(t))
            out << (t->objectName().isEmpty() ? QString::fromLatin1(t->metaObject()->className()) : t->objectName());
    return out;
}

} // namespace kvui
