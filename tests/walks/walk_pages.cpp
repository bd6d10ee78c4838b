// The pages of every window that has them, by keys: each page chosen by its access key, then
// Tab puts the cursor into that page's first field or grid, never on a button of the header or
// the button row; a grid without rows takes the keyboard and Insert makes its row. Then a new
// dairy's S-class typed in by keys alone is stored.
#include "walk_look.h"

#include "foundation/kvWindowMessages.h"
#include "lab/suppliers/ui/fm_InfoLieferant.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"
#include "shell/addresses/ui/fm_ErfInfoEmpf.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_EinstLand.h"
#include "shell/settings/ui/fr_Labor.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

using namespace walk;

namespace {

class PagesWalk : public WalkTest {};

// The access key of a caption ("S-&Klassen": K), or none.
QChar accessKey(const QString &caption)
{
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toUpper();
        ++i;
    }
    return {};
}

// What has the cursor, for a failure: its class, name and caption.
QString focusName()
{
    QWidget *f = QApplication::focusWidget();
    if (!f)
        return QStringLiteral("<no focus>");
    QString s = QString::fromLatin1(f->metaObject()->className()) + QLatin1Char(' ') + f->objectName();
    if (auto *b = qobject_cast<QAbstractButton *>(f))
        s += QStringLiteral(" \"") + plain(b->text()) + QLatin1Char('"');
    else
        s += QStringLiteral(" (") + FocusCaption() + QLatin1Char(')');
    return s;
}

// Whether the cursor is on a field or grid of the page: inside it, and no push or tool button.
bool cursorInPage(QWidget *page)
{
    QWidget *f = QApplication::focusWidget();
    if (!f || !page || !page->isAncestorOf(f))
        return false;
    return !qobject_cast<QPushButton *>(f) && !qobject_cast<QToolButton *>(f);
}

// Each page of the page control chosen by its access key, then Tab: the pages where the cursor
// did not land on a field or grid of the page, with where it went.
QStringList pagesByKey(Walker &w, QPointer<QTabWidget> pages, const QString &shot)
{
    QStringList wrong;
    const int n = w.Gui([pages] { return Need(pages.data(), "the pages")->count(); });
    for (int i = 0; i < n; ++i) {
        const auto [caption, key] = w.Gui([pages, i] {
            const QString c = Need(pages.data(), "the pages")->tabText(i);
            return std::pair{c, pages->isTabVisible(i) && pages->isTabEnabled(i) ? accessKey(c) : QChar()};
        });
        if (key.isNull())
            continue;
        w.Alt(char(key.unicode()));
        if (!w.WaitUntil([pages, i] { return pages && pages->currentIndex() == i; }, 2000)) {
            wrong << QStringLiteral("Alt+%1 does not show %2").arg(key, plain(caption));
            continue;
        }
        w.Tab();
        w.Settle(60);
        const bool in = w.Gui([pages] { return pages && cursorInPage(pages->currentWidget()); });
        if (!in)
            wrong << QStringLiteral("%1: Alt+%2, Tab goes to %3").arg(plain(caption), key, w.Gui([] { return focusName(); }));
        w.Shot(shot + QLatin1Char('_') + QString::number(i));
    }
    return wrong;
}

// Whether the screen shows the cursor's mark (the highlight colour) inside the widget, along a
// line at least.
bool showsMark(QWidget *w)
{
    QScreen *s = w->screen();
    if (!s || !w->isVisible())
        return false;
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    const QImage shown = s->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb mark = w->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    int marked = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            marked += (line[x] & 0xffffff) == (mark & 0xffffff);
    }
    return marked >= w->width();
}

// The shown page control of the window (the outermost).
QTabWidget *shownPages(QWidget *window)
{
    for (QTabWidget *t : window->findChildren<QTabWidget *>())
        if (t->isVisible())
            return t;
    return nullptr;
}

TEST_P(PagesWalk, EveryPageChosenByItsKeyTakesTheFirstTab)
{
    const int dairy = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(817, 1, 0)"));
    const int member = make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, 4711, 1, null, 0)").arg(dairy));
    const int supplier = make(QStringLiteral("select LIEFERANT from KV_LIEF_MOLK where ID=%1").arg(member));
    const int recipient = make(QStringLiteral("select ID from KVP_FIND_APPEND_INFOEMPF(818, 1, 0)"));
    Reorganise();
    Run([&](Walker &w) {
        struct Editor {
            kvWindowMessages::TEntry entry;
            qintptr id;
            const char *window;
            const char *shot;
        };
        for (const Editor &e : {Editor{kvWindowMessages::TEntry::ErfMolkerei, dairy, "TfmErfMolkerei", "pages_molkerei"},
                                Editor{kvWindowMessages::TEntry::ErfLieferant, member, "TfmErfLieferant", "pages_lieferant"},
                                Editor{kvWindowMessages::TEntry::ErfIEmpf, recipient, "TfmErfInfoEmpf", "pages_iempf"},
                                Editor{kvWindowMessages::TEntry::InfoLieferant, member, "TfmInfoLieferant", "pages_info_lieferant"}}) {
            SCOPED_TRACE(e.shot);
            // the editors take the record second, the information window the membership first
            const bool info = e.entry == kvWindowMessages::TEntry::InfoLieferant;
            w.Post([e, info] { kvWindowMessages::Call(e.entry, info ? e.id : 0, info ? 0 : e.id); });
            QPointer<QWidget> win;
            w.WaitUntil([&] {
                QWidget *a = QApplication::activeWindow();
                win = a && a->inherits(e.window) && a->isVisible() ? a : nullptr;
                return win && shownPages(win);
            }, 10000);
            ASSERT_FALSE(win.isNull()) << "the window opens: " << w.Gui([] {
                QWidget *a = QApplication::activeWindow();
                return a ? std::string(a->metaObject()->className()) : std::string("none");
            });
            w.Settle(300);
            const QPointer<QTabWidget> pages = w.Gui([win] { return shownPages(win); });
            ASSERT_FALSE(pages.isNull()) << "the window shows pages";
            EXPECT_EQ(pagesByKey(w, pages, QString::fromLatin1(e.shot)), QStringList());
            closeWindow(w, win);
        }
        Q_UNUSED(supplier);

        // the settings: the laboratory's pages and the federal state's
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Einstellungen); });
        const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
        ASSERT_FALSE(dlg.isNull());
        for (const char *node : {"Labor", "Bundesland"}) {
            SCOPED_TRACE(node);
            w.Gui([dlg, node] { dlg->SelectNode(QString::fromLatin1(node)); });
            ASSERT_TRUE(w.WaitUntil([dlg] { return shownPages(dlg) != nullptr; }, 3000));
            w.Settle(300);
            const QPointer<QTabWidget> pages = w.Gui([dlg] { return shownPages(dlg); });
            EXPECT_EQ(pagesByKey(w, pages, QStringLiteral("pages_") + QString::fromLatin1(node).toLower()), QStringList());
        }
        // the state's delivery-block plan only shows: its page's work starts with the month
        w.Alt('l');
        ASSERT_TRUE(w.WaitUntil([dlg] { return shownPages(dlg) && plain(shownPages(dlg)->tabText(shownPages(dlg)->currentIndex())) == QStringLiteral("Liefersperre"); }, 2000));
        w.Tab();
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Bewertungsmonat")) << w.Gui([] { return focusName(); }).toStdString();
        closeWindow(w, dlg.data());
    });
}

// The laboratory's empty warning-letter grid takes the keyboard after Alt+W and Tab: Insert makes
// its row there, and nothing below the grid is ticked or typed into.
TEST_P(PagesWalk, TheLaboratorysEmptyLetterGridTakesTheKeyboard)
{
    Reorganise();
    exec(QStringLiteral("delete from KV_MOLK_WBRIEFE where MOLKEREI=1"));
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Einstellungen); });
        const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
        ASSERT_FALSE(dlg.isNull());
        w.Gui([dlg] { dlg->SelectNode(QStringLiteral("Labor")); });
        ASSERT_TRUE(w.WaitUntil([dlg] { return shownPages(dlg) != nullptr; }, 3000));
        w.Settle(300);
        const QPointer<QTabWidget> pages = w.Gui([dlg] { return shownPages(dlg); });
        w.Alt('W');
        ASSERT_TRUE(w.WaitUntil([pages] { return pages && plain(pages->tabText(pages->currentIndex())) == QStringLiteral("Warnbriefe"); }, 2000));
        w.Tab();
        const QPointer<QAbstractItemView> grid = w.Gui([] { return qobject_cast<QAbstractItemView *>(QApplication::focusWidget()); });
        ASSERT_FALSE(grid.isNull()) << "the cursor is in the grid: " << w.Gui([] { return focusName(); }).toStdString();
        ASSERT_EQ(w.Gui([grid] { return grid->model()->rowCount(); }), 0);
        w.Shot(QStringLiteral("pages_labor_warnbriefe_empty_cursor"));
        EXPECT_TRUE(w.WaitUntil([grid] { return grid && showsMark(grid->viewport()); }, 2000)) << "the empty grid shows the cursor";
        w.Key(Qt::Key_Insert);
        EXPECT_TRUE(w.WaitUntil([grid] { return grid && grid->model()->rowCount() == 1; }, 2000)) << "Insert makes a row";
        w.Shot(QStringLiteral("pages_labor_warnbriefe_insert"));
        EXPECT_TRUE(w.Gui([grid] { return QApplication::focusWidget() == grid || (grid && grid->isAncestorOf(QApplication::focusWidget())); }))
            << w.Gui([] { return focusName(); }).toStdString();
        w.Escape();
        closeWindow(w, dlg.data());
    });
}

// A new dairy, its S-class by keys alone: Alt+S, Tab, Insert, the number, Tab, the name, Tab, then
// OK; the S-class is stored with the dairy.
TEST_P(PagesWalk, ANewDairysSClassTypedByKeysIsStored)
{
    Reorganise();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfMolkerei, 0, 0); });
        const QPointer<TfmErfMolkerei> ed = w.WaitForWindow<TfmErfMolkerei>();
        ASSERT_FALSE(ed.isNull());
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Neu")); })) << "Neu";
        ASSERT_FALSE(w.WaitForWindow<TfmErfAdresseNeu>().isNull()) << "the number dialog";
        w.Type(QStringLiteral("4713"));
        w.Return();
        ASSERT_TRUE(w.WaitUntil([ed] { return QApplication::activeWindow() == ed; }, 3000));
        w.Type(QStringLiteral("Nordmilch"));
        w.Alt('S');
        ASSERT_TRUE(w.WaitUntil([ed] { return plain(ed->pcDetail()->tabText(ed->pcDetail()->currentIndex())) == QStringLiteral("S-Klassen"); }, 2000));
        w.Tab();
        w.Key(Qt::Key_Insert);
        w.Type(QStringLiteral("1"));
        w.Tab();
        w.Type(QStringLiteral("S-Klasse Nord"));
        w.Tab();
        w.Shot(QStringLiteral("pages_molkerei_sklasse"));
        ASSERT_TRUE(w.Gui([ed] { return !ed.isNull() && ed->isVisible(); })) << "the editor stays open";
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("OK")); })) << "OK";
        EXPECT_TRUE(w.WaitUntil([ed] { return ed.isNull() || !ed->isVisible(); }, 3000)) << "OK closes";
        answerBoxes(w);
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_MOLK_SKL S join KV_MOLKEREI M on M.ID=S.MOLKEREI "
                                   "where M.NUMMER=4713 and S.NUMMER=1 and S.BEZEICHNUNG='S-Klasse Nord'")),
              1);
}

// The dairy editor's pages by the arrow keys, as the settings' and the supplier editor's: from
// each page chosen by its key, Left goes back through every page before it and Right on through
// every page after it, the cursor staying on the tabs.
TEST_P(PagesWalk, TheArrowKeysGoThroughEveryPageOfTheDairyEditor)
{
    const int dairy = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(821, 1, 0)"));
    Reorganise();
    Run([&](Walker &w) {
        w.Post([dairy] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfMolkerei, 0, dairy); });
        const QPointer<TfmErfMolkerei> ed = w.WaitForWindow<TfmErfMolkerei>();
        ASSERT_FALSE(ed.isNull()) << "the dairy editor opens";
        w.Settle(300);
        const QPointer<QTabWidget> pages = w.Gui([ed] { return static_cast<QTabWidget *>(ed->pcDetail()); });
        const int n = w.Gui([pages] { return pages->count(); });
        QStringList wrong;
        const auto caption = [&w, pages](int i) { return w.Gui([pages, i] { return plain(pages->tabText(i)); }); };
        for (int i = 0; i < n; ++i) {
            const QChar key = w.Gui([pages, i] { return accessKey(pages->tabText(i)); });
            ASSERT_FALSE(key.isNull()) << caption(i).toStdString() << " has a key";
            for (const int step : {-1, 1}) {
                w.Alt(char(key.unicode()));
                ASSERT_TRUE(w.WaitUntil([pages, i] { return pages && pages->currentIndex() == i; }, 2000)) << caption(i).toStdString();
                for (int j = i + step; j >= 0 && j < n; j += step) {
                    w.Key(step < 0 ? Qt::Key_Left : Qt::Key_Right);
                    if (!w.WaitUntil([pages, j] { return pages && pages->currentIndex() == j; }, 1000)) {
                        wrong << QStringLiteral("from %1, %2 stops on %3 (the cursor on %4)")
                                     .arg(caption(i), step < 0 ? QStringLiteral("Left") : QStringLiteral("Right"),
                                          caption(w.Gui([pages] { return pages->currentIndex(); })), w.Gui([] { return focusName(); }));
                        break;
                    }
                }
            }
        }
        w.Shot(QStringLiteral("pages_molkerei_arrows"));
        EXPECT_EQ(wrong, QStringList());
        closeWindow(w, ed.data());
    });
}

INSTANTIATE_TEST_SUITE_P(Embedded, PagesWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace
