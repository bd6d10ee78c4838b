// Every window of the main window's menu on the smallest screen a laboratory works on: each entry
// clicked down its menu path as a person clicks it, each window it opens (a message, a choice, the
// window itself) lies with its frame inside the screen's work area, its status line with it, and
// is left by Escape as a person leaves it.
#include "walk_program.h"

#include <QMenu>
#include <QScreen>

#include <iostream>

using namespace walk;

// named: the walks are compiled as one unit
namespace menu_walk {

class MenuWalk : public ProgramWalk {};

// The entries a person can click in the menu, each as its path of captions from the menu bar: not
// those that end the program, put a backup in place of the database or call the update server.
void collectEntries(const QList<QAction *> &actions, const QStringList &path, QList<QStringList> &out)
{
    static const QStringList away = {QStringLiteral("acBeenden"), QStringLiteral("acRuecksicherung"), QStringLiteral("acOnlineUpdate")};
    for (QAction *a : actions) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled() || plain(a->text()).isEmpty())
            continue;
        // as the menu shows it ("Tour " keeps its blank)
        const QStringList at = path + QStringList{path.isEmpty() ? plain(a->text()) : QString(a->text()).remove(QLatin1Char('&'))};
        if (a->menu())
            collectEntries(a->menu()->actions(), at, out);
        else if (!away.contains(a->objectName()))
            out << at;
    }
}

// A window the entry opened and the walk has not left yet: shown, framed by the window manager
// (not a menu, a list or a tip).
bool isOpened(const QWidget *w, const QWidget *main)
{
    const Qt::WindowType type = w->windowType();
    return w != main && w->isWindow() && w->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
           !w->property("kvLeft").toBool();
}

// The window a person deals with next: the modal one on top, else the active one, else any
// opened; null when the entry left none open.
QWidget *nextOpened(QWidget *main)
{
    if (QWidget *m = QApplication::activeModalWidget(); m && isOpened(m, main))
        return m;
    if (QWidget *a = QApplication::activeWindow(); a && isOpened(a, main))
        return a;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (isOpened(w, main))
            return w;
    return nullptr;
}

QString nameOf(const QWidget *w)
{
    const QString title = qobject_cast<const QMessageBox *>(w) ? static_cast<const QMessageBox *>(w)->text() : w->windowTitle();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), title.left(60));
}

// Whether the window manager has put its frame round the window yet.
bool framed(const QWidget *w) { return Frame(w) != w->geometry(); }

// "" when the window with its frame lies inside the screen's work area and is no larger, else
// what lies outside.
QString outside(QWidget *w)
{
    const QRect area = w->screen() ? w->screen()->availableGeometry() : QRect();
    const QRect frame = Frame(w);
    if (area.contains(frame))
        return {};
    QString why;
    FrameInsideScreen(w, &why);
    if (frame.width() > area.width() || frame.height() > area.height())
        why += QStringLiteral(", larger than the screen");
    return why;
}

// Leaves the window as a person does: Escape once it has the keyboard; a question it asks on the
// way is answered by its Escape too, and the window closed as its Cancel does. What it took, for
// a failure's message ("" when Escape left it).
QString leave(Walker &w, const QPointer<QWidget> &win)
{
    // "Bitte warten ..." goes by itself once its work is done
    if (w.Gui([win] { return win && win->inherits("TBookForm"); })) {
        if (w.WaitUntil([win] { return win.isNull() || !win->isVisible(); }, 60000))
            return {};
    }
    const bool active = w.WaitUntil([win] { return win.isNull() || !win->isVisible() || QApplication::activeWindow() == win; }, 3000);
    if (win.isNull() || !w.Gui([win] { return win && win->isVisible(); }))
        return {};
    const int mark = w.Opened();
    QString took;
    if (active) {
        w.Escape();
        if (w.WaitUntil([win] { return win.isNull() || !win->isVisible(); }, 3000))
            return {};
        took = QStringLiteral("Escape left it open");
        const QString asked = w.OpenedSince(mark);
        if (!asked.isEmpty())
            took += QStringLiteral(" asking ") + asked;
    } else {
        took = QStringLiteral("never took the keyboard");
    }
    // a question it asked goes first, answered as Escape answers it
    QPointer<QWidget> box = w.Gui([win]() -> QWidget * {
        QWidget *m = QApplication::activeModalWidget();
        return m && m != win ? m : nullptr;
    });
    if (!box.isNull() && w.WaitUntil([box] { return box.isNull() || QApplication::activeWindow() == box; }, 3000)) {
        w.Escape();
        w.WaitUntil([box] { return box.isNull() || !box->isVisible(); }, 3000);
    }
    w.Gui([win] {
        if (win)
            win->setProperty("kvLeft", true);
    });
    closeWindow(w, win);
    return took;
}

// Each entry of the menu, its windows one after the other: inside the screen with their frames,
// and left again, the main window waiting for the next entry.
TEST_P(MenuWalk, EveryWindowOfTheMenuFitsTheScreen)
{
    Reorganise();
    // a row in the lists and choices
    dairyWithSupplier();
    RunFromMain([&](Walker &w, TfmMain *m) {
        // fitting a larger screen proves nothing for the small one
        const QSize screen = w.Gui([m] { return m->screen()->availableGeometry().size(); });
        ASSERT_TRUE(screen.width() <= 1366 && screen.height() <= 768)
            << "the screen offers " << screen.width() << "x" << screen.height() << ", more than 1366x768: start it at 1366x768";
        const QList<QStringList> paths = w.Gui([m] {
            QList<QStringList> out;
            collectEntries(m->mmMain->actions(), {}, out);
            return out;
        });
        ASSERT_GE(paths.size(), 30) << "entries of the menu";
        QStringList seen, notFitting, notLeft, nothing;
        for (const QStringList &path : paths) {
            const std::string where = path.join(QStringLiteral(" > ")).toStdString();
            SCOPED_TRACE(where);
            ChooseMenu(w, m, path.first(), path.mid(1));
            // what the entry opens comes a moment later, a window needing a while to read its rows
            if (!w.Probe([m] { return nextOpened(m) != nullptr; }, 3000))
                nothing << QString::fromStdString(where);
            for (int i = 0; i < 8; ++i) {
                const QPointer<QWidget> win = w.Gui([m] { return nextOpened(m); });
                if (win.isNull())
                    break;
                // placed and framed by the window manager, then fitted by the window itself (a
                // short look: Qt never sees some tool windows framed)
                w.Probe([win] { return win.isNull() || framed(win); }, 3000);
                w.Settle(150);
                const QString name = w.Gui([win] { return win ? nameOf(win) : QString(); });
                seen << name;
                if (!w.WaitUntil([win] { return win.isNull() || outside(win).isEmpty(); }, 1500)) {
                    notFitting << QString::fromStdString(where) + QStringLiteral(": ") + w.Gui([win] { return win ? outside(win) : QString(); });
                    w.Shot(QStringLiteral("menu_outside_%1").arg(seen.size()));
                }
                if (const QString took = leave(w, win); !took.isEmpty())
                    notLeft << QString::fromStdString(where) + QStringLiteral(": ") + name + QStringLiteral(" ") + took;
            }
            ASSERT_TRUE(w.WaitUntil([m] { return QApplication::activeWindow() == m && !QApplication::activeModalWidget() && !nextOpened(m); }, 5000))
                << "the main window waits for the next entry: " << whereAmI();
        }
        EXPECT_GE(seen.size(), 30) << seen.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(notFitting.isEmpty()) << notFitting.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(notLeft.isEmpty()) << notLeft.join(QLatin1Char('\n')).toStdString();
        std::cout << "windows of the menu:\n" << seen.join(QLatin1Char('\n')).toStdString() << "\nentries opening none: "
                  << nothing.join(QStringLiteral("; ")).toStdString() << std::endl;
    });
}

INSTANTIATE_TEST_SUITE_P(Embedded, MenuWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace menu_walk
