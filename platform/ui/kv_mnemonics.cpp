/*
 * Collects the access keys a window answers at the moment and reports letters taken more than
 * once. ShownAccessKeys walks the child widgets and takes the marked letter out of each caption;
 * AccessKeyClashes groups that list by letter. Both look at the present state, so the result
 * changes when a control is hidden or disabled.
 */
#include "platform/ui/kv_mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenuBar>
#include <QTabBar>
#include <QWidget>

namespace kvui {

namespace {

// The letter after a single '&' ("&&" is a written ampersand).
QChar accessLetter(const QString &text)
{
    // A last '&' has no letter after it and is not looked at. In "A && &Ende" the pair is stepped
    // over as a whole, so the result is 'E' and not a blank.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text.at(i + 1).toUpper();
    }
    return {};
}

// As the shortcut map asks: a control answers its key only while shown and enabled.
bool answers(const QWidget *w) { return w->isVisible() && w->isEnabled(); }

} // namespace

QList<TAccessKey> ShownAccessKeys(QWidget *window)
{
    QList<TAccessKey> keys;
    auto add = [&](const QString &text) {
        if (const QChar c = accessLetter(text); !c.isNull())
            keys.append({c, text});
    };
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // findChildren also returns the controls of dialogs that are children of this window;
        // their keys belong to another window.
        if (w->window() != window || !answers(w))
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(b->text());
        else if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy())
            add(l->text());
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            add(g->title());
        else if (auto *bar = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i) && bar->isTabEnabled(i))
                    add(bar->tabText(i));
        } else if (auto *menu = qobject_cast<QMenuBar *>(w)) {
            for (QAction *a : menu->actions())
                if (a->isVisible() && a->isEnabled())
                    add(a->text());
        }
    }
    return keys;
}

QStringList AccessKeyClashes(QWidget *window)
{
    // The map keeps its letters sorted, so the lines come out in letter order.
    QMap<QChar, QStringList> byLetter;
    for (const TAccessKey &k : ShownAccessKeys(window))
        byLetter[k.Letter] << k.Text;
    QStringList out;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it)
        if (it.value().size() > 1)
            out << QStringLiteral("Alt+%1: %2").arg(it.key(), it.value().join(QStringLiteral(", ")));
    return out;
}

} // namespace kvui
