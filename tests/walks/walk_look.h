#pragma once
// What a person looks for in a window, found on the window thread: a tab by its caption, the
// field beside a label, the tab bars' shown tabs, the default button, a wizard's counter.
#include "walk.h"

#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_grid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace walk {

// A window the window manager has framed and Qt has laid out at least at its layout's size: on a
// loaded machine the frame may come before the size, and what a walk measures then is nothing.
inline bool FramedAndLaidOut(const QWidget *w)
{
    return Frame(w) != w->geometry() && w->width() >= w->minimumSizeHint().width() &&
           w->height() >= w->minimumSizeHint().height();
}

// What a walk saw of a window that never came framed and laid out: shown or not, its frame and
// size beside the least size its layout asks.
inline std::string FrameAndSize(const QWidget *w)
{
    if (!w)
        return "gone";
    const auto rect = [](const QRect &r) { return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
    const QSize least = w->minimumSizeHint();
    return QStringLiteral("shown %1, frame %2, window %3, least %4×%5")
        .arg(w->isVisible() ? QStringLiteral("yes") : QStringLiteral("no"), rect(Frame(w)), rect(w->geometry()))
        .arg(least.width())
        .arg(least.height())
        .toStdString();
}

// A caption as read: without mnemonic marks and the colon a form puts after it.
inline QString plain(QString caption)
{
    caption.remove(QLatin1Char('&'));
    caption = caption.trimmed();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption;
}

// The shown tab of the window's tab bars with the caption.
inline QRect TabRect(QWidget *window, const QString &caption)
{
    for (QTabBar *bar : window->findChildren<QTabBar *>()) {
        if (!bar->isVisible())
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            const QRect r = bar->tabRect(i);
            if (bar->isTabVisible(i) && plain(bar->tabText(i)) == caption && bar->rect().contains(r.center()))
                return GlobalRect(bar, r);
        }
    }
    return {};
}

// The page under the window's tab with the caption, shown or not; nullptr when it has none.
inline QWidget *TabPage(QWidget *window, const QString &caption)
{
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            if (plain(tabs->tabText(i)) == caption)
                return tabs->widget(i);
    return nullptr;
}

// Clicks the tab with the caption; a tab scrolled out of sight is brought in with the bar's
// arrows first, as a person does. False when it cannot be reached.
inline bool ClickTab(Walker &w, QWidget *window, const QString &caption)
{
    for (int i = 0; i < 12; ++i) {
        if (w.Click([window, caption] { return TabRect(window, caption); }))
            return true;
        // the arrow towards the tab
        const QRect arrow = w.Gui([window, caption] {
            for (QTabBar *bar : window->findChildren<QTabBar *>()) {
                if (!bar->isVisible())
                    continue;
                for (int t = 0; t < bar->count(); ++t) {
                    if (plain(bar->tabText(t)) != caption || !bar->isTabVisible(t))
                        continue;
                    const bool right = bar->tabRect(t).center().x() > bar->width() / 2;
                    for (QAbstractButton *b : bar->findChildren<QAbstractButton *>())
                        if (b->isVisible() && b->isEnabled() &&
                            b->objectName() == (right ? QLatin1String("ScrollRightButton") : QLatin1String("ScrollLeftButton")))
                            return GlobalRect(b, b->rect());
                }
            }
            return QRect();
        });
        if (arrow.isEmpty())
            return false;
        w.ClickAt(arrow.center());
    }
    return false;
}

// The captions of the tabs a tab bar leaves out of sight with no way to scroll to them.
inline QString HiddenTabs(QTabBar *bar)
{
    QAbstractButton *left = nullptr, *right = nullptr;
    for (QAbstractButton *b : bar->findChildren<QAbstractButton *>()) {
        if (b->objectName() == QLatin1String("ScrollLeftButton"))
            left = b;
        else if (b->objectName() == QLatin1String("ScrollRightButton"))
            right = b;
    }
    int visibleRight = bar->width();
    for (QAbstractButton *b : {left, right})
        if (b && b->isVisible())
            visibleRight = qMin(visibleRight, b->x());
    const bool toLeft = left && left->isVisible() && left->isEnabled();
    const bool toRight = right && right->isVisible() && right->isEnabled();
    QStringList out;
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect r = bar->tabRect(i);
        if ((r.left() < 0 && !toLeft) || (r.right() >= visibleRight && !toRight))
            out << plain(bar->tabText(i));
    }
    return out.join(QStringLiteral(", "));
}

// The global rectangle of a widget.
inline QRect ScreenRect(const QWidget *w) { return GlobalRect(w, w->rect()); }

// The shown label just left of the widget on its line, as a person reads a field's caption.
inline QLabel *LabelBeside(QWidget *field)
{
    const QRect f = ScreenRect(field);
    QLabel *best = nullptr;
    int gap = 1 << 30;
    for (QLabel *l : field->window()->findChildren<QLabel *>()) {
        if (!l->isVisible() || plain(l->text()).trimmed().isEmpty())
            continue;
        const QRect r = ScreenRect(l);
        if (r.center().y() < f.top() || r.center().y() > f.bottom() || r.right() > f.left() + 2)
            continue;
        if (f.left() - r.right() < gap) {
            gap = f.left() - r.right();
            best = l;
        }
    }
    return best;
}

// The shown field beside the label with the caption (its buddy, else the nearest to its right).
inline QWidget *FieldOf(QWidget *window, const QString &caption)
{
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (!l->isVisible() || plain(l->text()).trimmed() != caption)
            continue;
        if (l->buddy() && l->buddy()->isVisible())
            return l->buddy();
        for (QWidget *w : window->findChildren<QWidget *>())
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && LabelBeside(w) == l)
                return w;
    }
    return nullptr;
}

// The caption beside the widget that has the cursor.
inline QString FocusCaption()
{
    QWidget *f = QApplication::focusWidget();
    if (!f)
        return QStringLiteral("<no focus>");
    for (QLabel *l : f->window()->findChildren<QLabel *>())
        if (l->isVisible() && l->buddy() && (l->buddy() == f || l->buddy()->isAncestorOf(f)))
            return plain(l->text()).trimmed();
    if (QLabel *l = LabelBeside(f))
        return plain(l->text()).trimmed();
    return QStringLiteral("<%1 %2>").arg(QString::fromLatin1(f->metaObject()->className()), f->objectName());
}

// The text a line edit shows.
inline QString ShownText(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (w)
        if (auto *e = w->findChild<QLineEdit *>())
            return e->text();
    return QStringLiteral("<no edit>");
}

// Where the cursor is: the caption beside it and what it shows (in the window with its title).
inline std::string whereAmI()
{
    QWidget *f = QApplication::focusWidget();
    QString at = FocusCaption();
    if (auto *b = qobject_cast<QAbstractButton *>(f))
        at = QStringLiteral("button ") + plain(b->text());
    else
        at += QStringLiteral(" [") + ShownText(f) + QStringLiteral("]");
    QWidget *win = QApplication::activeWindow();
    return (at + QStringLiteral(" in ") + (win ? win->windowTitle() : QStringLiteral("<no window>"))).toStdString();
}

// Tab until the cursor is in the field with the caption; the captions passed, for a failure.
inline QString tabTo(Walker &w, const QString &caption, int most = 12)
{
    QStringList passed;
    for (int i = 0; i < most && w.Gui([] { return FocusCaption(); }) != caption; ++i) {
        w.Tab();
        passed << w.Gui([] { return FocusCaption(); });
    }
    return passed.join(QStringLiteral(" -> "));
}

// Tab `tabs` times from where the cursor is: the stops passed ("caption [text]"), each marked
// "(read-only)" where it is a field nobody can type into or choose from.
inline QStringList tabStops(Walker &w, int tabs)
{
    QStringList stops;
    for (int i = 0; i < tabs; ++i) {
        w.Tab();
        stops << w.Gui([] {
            QWidget *f = QApplication::focusWidget();
            QString at = FocusCaption();
            if (auto *b = qobject_cast<QAbstractButton *>(f))
                return QStringLiteral("button ") + plain(b->text());
            auto *e = qobject_cast<QLineEdit *>(f);
            if (e && !qobject_cast<QAbstractItemView *>(e->parentWidget() ? e->parentWidget()->parentWidget() : nullptr))
                at += QStringLiteral(" [") + e->text() + QStringLiteral("]");
            if (e && e->isReadOnly() && !e->property(kvui::ChosenByKeysProperty).toBool())
                at += QStringLiteral(" (read-only)");
            return at;
        });
    }
    return stops;
}

// Tab (or Shift+Tab, `back`) until the button with the caption has the cursor; false when it is
// not reached.
inline bool tabToButton(Walker &w, const QString &caption, int most = 40, bool back = false)
{
    const auto on = [caption] {
        auto *b = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        return b && plain(b->text()) == caption;
    };
    for (int i = 0; i < most && !w.Gui(on); ++i) {
        if (back)
            w.Key(Qt::Key_Backtab, Qt::ShiftModifier);
        else
            w.Tab();
    }
    return w.Gui(on);
}

// The modal window whose title starts with the text, once it has the keyboard: a person types when
// it is there, and a key sent before the window manager gave it the focus would go to the window
// below. Null when none came.
inline QWidget *TopWindow(Walker &w, const QString &title, int timeoutMs = 5000)
{
    QWidget *found = nullptr;
    w.WaitUntil([&] {
        QWidget *m = QApplication::activeModalWidget();
        QWidget *f = QApplication::focusWidget();
        found = m && m->isVisible() && m->windowTitle().startsWith(title) && f && (f == m || m->isAncestorOf(f)) ? m : nullptr;
        return found != nullptr;
    }, timeoutMs);
    return found;
}

// A file import ended on its last page: what it says it took, the tours and files by name, without
// the folders they went to (empty while it does not); Return there ends it.
inline QString ImportTaken(Walker &w, const QString &title, int timeoutMs = 20000)
{
    QString said;
    w.WaitUntil([&] {
        QWidget *m = QApplication::activeModalWidget();
        auto *l = m && m->windowTitle() == title ? m->findChild<QLabel *>(QStringLiteral("lErgebnis")) : nullptr;
        said = l && l->isVisible() ? l->text().section(QStringLiteral("\nDie Dateien wurden verschoben"), 0, 0) : QString();
        return !said.isEmpty();
    }, timeoutMs);
    return said;
}

// The program's login as a person meets it at the first start: nothing remembered, the signum
// typed, Tab, the password, Return. False when the login did not open.
inline bool LogInByKeys(Walker &w, const QString &signum, const QString &password)
{
    if (!TopWindow(w, QStringLiteral("Anmeldung"), 10000))
        return false;
    w.Type(signum);
    w.Tab();
    w.Type(password);
    w.Return();
    return true;
}

// Replaces the text of the box the cursor is in, as a person selects it all and types anew.
inline void retype(Walker &w, const QString &text)
{
    w.Key(Qt::Key_A, Qt::ControlModifier);
    w.Type(text);
}

// Types a grid row from the cursor's cell on: each text, then Tab to the next cell (an empty text
// passes a cell by).
inline void typeRow(Walker &w, const QStringList &cells)
{
    for (const QString &c : cells) {
        if (!c.isEmpty())
            w.Type(c);
        w.Tab();
    }
}

// The shown buttons of the window drawn as its default button.
inline QStringList DefaultButtons(QWidget *window)
{
    QStringList out;
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->isVisible() && b->window() == window && b->isDefault())
            out << plain(b->text());
    return out;
}

// The shown top-level window of the class.
template <class T>
T *ShownWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// The text of the shown label whose text starts with the prefix, "" when none.
inline QString LabelStarting(QWidget *window, const QString &prefix)
{
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->isVisible() && l->text().startsWith(prefix))
            return l->text();
    return {};
}

// The frame below the window is a border like its sides, no strip.
inline int StripBelow(QWidget *w)
{
    const QRect frame = Frame(w), inner = w->geometry();
    return (frame.bottom() - inner.bottom()) - (inner.left() - frame.left());
}

// The label's text fits its width (nothing cut at the right).
inline bool LabelWhole(QWidget *window, const QString &prefix)
{
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->isVisible() && l->text().startsWith(prefix))
            return l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(l->text());
    return false;
}

// The message box shown now, if any.
inline QMessageBox *ShownBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

// The text of the message box shown now; the walk stops saying so when none is (it closed
// meanwhile), instead of ending the walk program.
inline QString BoxText(Walker &w)
{
    return w.Gui([] { return Need(ShownBox(), "a message box")->text(); });
}

// The same once a box shows, waiting for it up to timeoutMs.
inline QString BoxText(Walker &w, int timeoutMs)
{
    w.WaitUntil([] { return ShownBox() != nullptr; }, timeoutMs);
    return BoxText(w);
}

// Answers the message boxes the windows show on the way with Return, as a person who reads them:
// their texts, for a failure's message.
inline QStringList answerBoxes(Walker &w, int ms = 300)
{
    QStringList said;
    for (int i = 0; i < 6 && w.Probe([] { return ShownBox() != nullptr; }, ms); ++i) {
        said << BoxText(w);
        w.Return();
        w.WaitUntil([] { return ShownBox() == nullptr; }, 2000);
    }
    return said;
}

// Where a person clicks a check box: its box and caption at the left, not the empty width the
// layout gives it beyond; none while it can't be clicked.
inline QRect CheckBoxRect(QAbstractButton *b)
{
    if (!b || !b->isVisible() || !b->isEnabled())
        return {};
    const int w = qMin(b->width(), b->height() + 8 + b->fontMetrics().horizontalAdvance(plain(b->text())));
    return GlobalRect(b, QRect(0, 0, w, b->height()));
}

// No message box answers what the walk did (since `mark`, taken before it; from now on without
// one): each that opens is a failure naming its text, answered with Return as a person would.
inline void NoMessage(Walker &w, const char *when, int mark = -1)
{
    const QString after = QString::fromUtf8(when);
    for (int i = 0; i < 4; ++i) {
        QString opened;
        if (mark < 0 && !w.Gui([] { return ShownBox() != nullptr; }))
            mark = w.Opened();
        if (mark >= 0 && w.NothingOpens(mark, after, &opened))
            return;
        if (!w.Gui([] { return ShownBox() != nullptr; })) {
            // another window (a list, a page): watched on from here
            mark = w.Opened();
            continue;
        }
        ADD_FAILURE() << when << ": a message: " << BoxText(w).toStdString();
        w.Return();
        w.WaitUntil([] { return ShownBox() == nullptr; }, 2000);
        mark = -1;
    }
}

// Closes the window as "Abbrechen" or Escape would, and the questions it asks on closing.
inline void closeWindow(Walker &w, QPointer<QWidget> win)
{
    if (win.isNull())
        return;
    w.Gui([win] {
        if (win.isNull())
            return;
        if (auto *d = qobject_cast<QDialog *>(win.data()); d && d->isModal())
            d->QDialog::done(QDialog::Rejected);
        else
            win->close();
    });
    w.WaitUntil([win] { return win.isNull() || !win->isVisible(); }, 3000);
    for (int i = 0; i < 3 && w.Gui([] { return ShownBox() != nullptr; }); ++i)
        w.Escape();
    w.Settle(60);
}

// The open pop-up list (a search box's list or a drop-down box's), as a person sees it.
inline QAbstractItemView *OpenList()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Popup)
            for (QAbstractItemView *v : w->findChildren<QAbstractItemView *>())
                if (v->isVisible())
                    return v;
    return nullptr;
}

// The first cell of the open list whose text fits (in `column`, or in any shown column),
// scrolled into sight; its place on the screen, empty when there is none.
inline QRect OpenListCell(const std::function<bool(const QString &)> &fits, int column = -1)
{
    QAbstractItemView *v = OpenList();
    auto *table = qobject_cast<QTableView *>(v);
    for (int r = 0; v && r < v->model()->rowCount(); ++r)
        for (int c = 0; c < v->model()->columnCount(); ++c) {
            if ((column >= 0 && c != column) || (table && table->isColumnHidden(c)))
                continue;
            const QModelIndex i = v->model()->index(r, c);
            if (fits(i.data().toString())) {
                v->scrollTo(i);
                const QRect cell = v->visualRect(i).intersected(v->viewport()->rect());
                return cell.isEmpty() ? QRect() : GlobalRect(v->viewport(), cell);
            }
        }
    return {};
}

// The cell of the open list that shows the text.
inline QRect OpenListShows(const QString &text)
{
    return OpenListCell([&text](const QString &s) { return s.trimmed() == text; });
}

// What the open list shows, row by row (cells joined by "|"), for a failure's message.
inline QString OpenListTexts()
{
    QStringList out;
    QAbstractItemView *v = OpenList();
    for (int r = 0; v && r < v->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < v->model()->columnCount(); ++c)
            cells << v->model()->index(r, c).data().toString();
        out << cells.join(u'|');
    }
    return v ? out.join(QStringLiteral("; ")) : QStringLiteral("<no list>");
}

// In the open list the cursor goes down by keys to the first row with a cell that fits, and
// Return takes that row; false when no row fits.
inline bool ChooseInOpenListByKeys(Walker &w, const std::function<bool(const QString &)> &fits)
{
    const auto onIt = [&fits] {
        QAbstractItemView *v = OpenList();
        if (!v || !v->currentIndex().isValid())
            return false;
        for (int c = 0; c < v->model()->columnCount(); ++c)
            if (fits(v->model()->index(v->currentIndex().row(), c).data().toString()))
                return true;
        return false;
    };
    for (int i = 0; i < 40 && !w.Gui(onIt); ++i)
        w.Key(Qt::Key_Down);
    const bool found = w.Gui(onIt);
    w.Return();
    return found;
}

// A drop-down box opened by the arrow at its right end (`box`: the box on the screen) and the
// entry starting with `entry` clicked in its list; `shot` pictures the open list.
inline void PickFromList(Walker &w, const std::function<QRect()> &box, const QString &entry, const QString &shot)
{
    // apart from a click just before, or the two make a double click
    std::this_thread::sleep_for(std::chrono::milliseconds(w.Gui([] { return QApplication::doubleClickInterval(); }) + 50));
    ASSERT_TRUE(w.Click([box] {
        const QRect r = box();
        return r.isEmpty() ? QRect() : QRect(r.right() - 12, r.top() + 2, 8, r.height() - 4);
    })) << "the arrow of the box for " << entry.toStdString();
    const auto cell = [entry] { return OpenListCell([&entry](const QString &s) { return s.startsWith(entry); }, 0); };
    const bool listed = w.WaitUntil([cell] { return !cell().isEmpty(); }, 2000);
    w.Shot(shot);
    ASSERT_TRUE(listed) << "the entries are listed: " << w.Gui([] { return OpenListTexts(); }).toStdString();
    // a release within a double click's time of the opening click is the opening click's own
    std::this_thread::sleep_for(std::chrono::milliseconds(w.Gui([] { return QApplication::doubleClickInterval(); }) + 50));
    ASSERT_TRUE(w.Click(cell)) << entry.toStdString();
    w.Settle(60);
}

// The dairy at `address` takes over the sample kinds (its settings row `id`); a kind counts
// where the laboratory knows it, so the laboratory's own row lists it too.
inline void TakeOverKinds(const std::function<void(const QString &)> &exec, const std::function<int(const QString &)> &count, int address,
                          int id, std::initializer_list<int> kinds)
{
    if (count(QStringLiteral("select count(*) from KV_PUEBERN where ADRESSE=1")) == 0)
        exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(%1,1,0)").arg(id - 1));
    exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(%1,%2,0)").arg(id).arg(address));
    for (int kind : kinds) {
        if (count(QStringLiteral("select count(*) from KV_PUEBERN P join KV_PUEBERN_ART A on A.PUEBERN=P.ID where P.ADRESSE=1 and A.ART=%1").arg(kind)) == 0)
            exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(%1,(select min(ID) from KV_PUEBERN where ADRESSE=1),%2,0,0)")
                     .arg((id - 1) * 10 + kind).arg(kind));
        exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(%1,%2,%3,1,0)").arg(id * 10 + kind).arg(id).arg(kind));
    }
}

// The shown, enabled tool button for the action with the caption, in the window's tool bars (or
// only in its `bar`-th one, counted as they were made).
inline QRect toolRect(QWidget *window, const QString &caption, int bar = -1)
{
    const QList<QToolBar *> bars = window->findChildren<QToolBar *>();
    for (int i = 0; i < bars.size(); ++i) {
        if (bar >= 0 && i != bar)
            continue;
        for (QAction *a : bars[i]->actions())
            if (plain(a->text()) == caption && a->isVisible() && a->isEnabled())
                if (QWidget *b = bars[i]->widgetForAction(a); b && b->isVisible())
                    return ScreenRect(b);
    }
    return {};
}

// The shown, enabled small button of the window whose hint (shown as the mouse rests on it)
// starts with the text: the "..." buttons beside fields.
inline QRect hintRect(QWidget *window, const QString &hint)
{
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->isEnabled() && b->window() == window && b->toolTip().startsWith(hint))
            return ScreenRect(b);
    return {};
}

// ---- the program's grids: cells by dataset row and field ------------------------------------

// The shown grid of the window (by object name).
inline kvui::TkvGrid *gridOf(QWidget *window, const char *name)
{
    auto *g = window ? window->findChild<kvui::TkvGrid *>(QString::fromLatin1(name)) : nullptr;
    return g && g->isVisible() ? g : nullptr;
}

// The column of the field, -1 when the grid has none.
inline int columnOf(kvui::TkvGrid *g, const QString &field) { return g ? g->Model()->ColumnOfField(field) : -1; }

// Where the grid shows the cell of the dataset row and field on screen; empty when it is hidden
// or scrolled away.
inline QRect gridCell(kvui::TkvGrid *g, int row, const QString &field)
{
    const int c = columnOf(g, field);
    if (c < 0 || row < 0)
        return {};
    const QModelIndex i = g->IndexOf(row, c);
    for (QTableView *v : {g->FixedView(), g->View()}) {
        if (!v->isVisible() || v->isColumnHidden(c))
            continue;
        const QRect r = v->visualRect(i).intersected(v->viewport()->rect());
        if (r.width() > 4 && r.height() > 4)
            return GlobalRect(v->viewport(), r);
    }
    return {};
}

// Scrolls the grid's cell into sight first, as a person uses the scroll bar, then its rectangle.
inline QRect cellInSight(kvui::TkvGrid *g, int row, const QString &field)
{
    const int c = columnOf(g, field);
    if (c < 0 || row < 0)
        return {};
    if (gridCell(g, row, field).isEmpty())
        g->View()->scrollTo(g->IndexOf(row, c));
    return gridCell(g, row, field);
}

// The text the grid shows in the cell of the dataset row and field.
inline QString gridText(kvui::TkvGrid *g, int row, const QString &field)
{
    const int c = columnOf(g, field);
    return c < 0 || row < 0 ? QStringLiteral("<no column>") : g->IndexOf(row, c).data().toString().trimmed();
}

// The text the grid shows in the cell of the dataset row under the column's caption.
inline QString captionText(kvui::TkvGrid *g, int row, const QString &caption)
{
    QTableView *v = g->View();
    for (int c = 0; c < v->model()->columnCount(); ++c)
        if (v->model()->headerData(c, Qt::Horizontal).toString() == caption)
            return g->IndexOf(row, c).data().toString().trimmed();
    return QStringLiteral("<no column %1>").arg(caption);
}

// The dataset row whose cell of the field shows the text; -1 when none.
inline int rowShowing(kvui::TkvGrid *g, const QString &field, const QString &text)
{
    const int c = columnOf(g, field);
    if (c < 0)
        return -1;
    for (int r = 0; r < g->Model()->rowCount(); ++r)
        if (g->IndexOf(r, c).data().toString().trimmed() == text)
            return r;
    return -1;
}

// The texts the grid shows in the field's column, top to bottom.
inline QStringList columnTexts(kvui::TkvGrid *g, const QString &field)
{
    QStringList out;
    const int c = columnOf(g, field);
    for (int r = 0; g && c >= 0 && r < g->Model()->rowCount(); ++r)
        out << g->IndexOf(r, c).data().toString().trimmed();
    return out;
}

// The field of the cell with the cursor in the grid, and its dataset row.
inline QString focusedField(kvui::TkvGrid *g)
{
    for (QTableView *v : {g->View(), g->FixedView()})
        if ((v->hasFocus() || v->isAncestorOf(QApplication::focusWidget())) && v->currentIndex().isValid())
            return g->Model()->Columns().value(v->currentIndex().column()).FieldName.toUpper();
    return QStringLiteral("<no cell has the cursor>");
}
inline int focusedRow(kvui::TkvGrid *g)
{
    for (QTableView *v : {g->View(), g->FixedView()})
        if ((v->hasFocus() || v->isAncestorOf(QApplication::focusWidget())) && v->currentIndex().isValid())
            return g->GroupModel()->SourceRow(v->currentIndex().row());
    return -1;
}

// The shown check box of the window with the caption.
inline QCheckBox *checkBoxOf(QWidget *window, const QString &caption)
{
    for (QCheckBox *b : window->findChildren<QCheckBox *>())
        if (b->isVisible() && plain(b->text()) == caption)
            return b;
    return nullptr;
}

// The caption of the button with the cursor, else the class of what has it.
inline QString focusText()
{
    QWidget *f = QApplication::focusWidget();
    if (auto *b = qobject_cast<QAbstractButton *>(f))
        return plain(b->text());
    return f ? QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("<no focus>");
}

// The window's header edit (by object name) as shown.
inline QString headerText(QWidget *window, const char *name)
{
    auto *e = window ? window->findChild<QLineEdit *>(QString::fromLatin1(name)) : nullptr;
    return e ? e->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

// The window is closed (or was never there).
template <class T>
bool gone(const QPointer<T> &w)
{
    return w.isNull() || !w->isVisible();
}

// No window of the class is shown any more, within the time.
template <class T>
bool gone(Walker &w, int ms = 3000)
{
    return w.WaitUntil([] { return ShownWindow<T>() == nullptr; }, ms);
}

// The item of the window's tree with the text, and where the tree shows it (empty while it is
// hidden in a closed branch or scrolled away).
inline QTreeWidgetItem *TreeEntry(QWidget *window, const QString &text, QTreeWidget **in = nullptr)
{
    for (QTreeWidget *tree : window ? window->findChildren<QTreeWidget *>() : QList<QTreeWidget *>())
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) {
                if (in)
                    *in = tree;
                return *it;
            }
    return nullptr;
}

inline QRect TreeEntryRect(QWidget *window, const QString &text)
{
    QTreeWidget *tree = nullptr;
    QTreeWidgetItem *item = TreeEntry(window, text, &tree);
    if (!item)
        return {};
    const QRect r = tree->visualItemRect(item);
    if (r.isEmpty() || !tree->viewport()->rect().intersects(r))
        return {};
    return GlobalRect(tree->viewport(), r);
}

} // namespace walk
