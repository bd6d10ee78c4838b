// The dairy road: Stammdaten Molkerei on a dairy, its "Warnbriefe" with a letter picked from the
// drop-down by mouse and by keys, a letter name that does not exist, "Übernehmen", then the next
// dairies with "Neu" and its number dialog in the same editor.
#include "walk_look.h"

#include "foundation/kvWindowMessages.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_grid.h"
#include "shell/addresses/ui/fm_ErfAdresseNeu.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTableView>

using namespace walk;

namespace {

class DairyWalk : public WalkTest {
protected:
    // The laboratory's warning letters, which a dairy inherits: one per sample kind that gives letters.
    void warningLetters()
    {
        Reorganise();
        for (const char *row : {"1,'F','Fett'", "2,'Eiw.','Eiweiß'", "8,'GPkt.','Gefrierpunkt'"})
            exec(QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV,JOB) "
                                "values(%1,2,null,1,1,1,1,0) matching(ID)")
                     .arg(QString::fromUtf8(row)));
        exec(QStringLiteral("update KV_LABOR set WBRIEF_VERSAND=1 where ID=1"));
        int id = 9500;
        for (int kind : {5, 6, 8})
            exec(QStringLiteral("insert into KV_MOLK_WBRIEFE(ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, JOB) "
                                "values (%1, 1, %2, 4, 1, 1, 0, 0)")
                     .arg(++id)
                     .arg(kind));
    }
    // Dairy 7 "Meierei Sieben" with its S-class 1 "Standard" (no parameters yet).
    int dairySeven()
    {
        Reorganise();
        const int d = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(7, 1, 0)"));
        exec(QStringLiteral("update KV_ADRESSE set KURZ='Molkerei 7', NAME1='Meierei Sieben' where ID=%1").arg(d));
        exec(QStringLiteral("insert into KV_MOLK_SKL(ID, MOLKEREI, NUMMER, BEZEICHNUNG, JOB) values (9701, %1, 1, 'Standard', 0)").arg(d));
        return d;
    }
};

// The visible table of the window with a column of the caption, and that column.
QTableView *tableWithColumn(QWidget *window, const QString &caption, int &column)
{
    for (QTableView *v : window->findChildren<QTableView *>()) {
        if (!v->isVisible() || !v->model())
            continue;
        for (int c = 0; c < v->model()->columnCount(); ++c)
            if (!v->isColumnHidden(c) && v->model()->headerData(c, Qt::Horizontal).toString() == caption) {
                column = c;
                return v;
            }
    }
    return nullptr;
}

QRect cellRect(QTableView *v, int row, int column)
{
    const QRect r = v->visualRect(v->model()->index(row, column));
    return r.isEmpty() ? QRect() : GlobalRect(v->viewport(), r);
}

QString cellText(QWidget *window, const QString &caption, int row)
{
    int col = -1;
    QTableView *v = tableWithColumn(window, caption, col);
    return v && row < v->model()->rowCount() ? v->model()->index(row, col).data().toString() : QString();
}

TEST_P(DairyWalk, LettersPickedFromTheListAreTakenAndLongMessagesFitTheScreen)
{
    const int dairy = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(815, 1, 0)"));
    warningLetters();
    Run([&](Walker &w) {
        w.Post([dairy] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfMolkerei, 0, dairy); });
        const QPointer<TfmErfMolkerei> ed = w.WaitForWindow<TfmErfMolkerei>();
        ASSERT_FALSE(ed.isNull()) << "the dairy editor opens";
        EXPECT_TRUE(w.WaitUntil([ed] { return FrameInsideScreen(ed); }, 1000)) << w.Gui([ed] {
            QString why;
            FrameInsideScreen(ed, &why);
            return why.toStdString();
        });
        ASSERT_TRUE(w.Click([ed] { return TabRect(ed, QStringLiteral("Warnbriefe")); })) << "the tab Warnbriefe";
        const bool rows = w.WaitUntil([ed] {
            int col = -1;
            QTableView *v = tableWithColumn(ed, QStringLiteral("Brief"), col);
            return v && v->model()->rowCount() >= 3;
        }, 2000);
        w.Shot(QStringLiteral("dairy_warnbriefe"));
        ASSERT_TRUE(rows) << "the letters of the dairy";

        // by mouse: "LB" and Return open the list, a double click on "LB003" takes it
        auto cell = [ed](int row) {
            return [ed, row] {
                int col = -1;
                QTableView *v = tableWithColumn(ed, QStringLiteral("Brief"), col);
                return v ? cellRect(v, row, col) : QRect();
            };
        };
        ASSERT_TRUE(w.Click(cell(0)));
        w.Type(QStringLiteral("LB"));
        w.Shot(QStringLiteral("dairy_letter_typed"));
        w.Return();
        const bool listed = w.WaitUntil([] { return !OpenListShows(QStringLiteral("LB003")).isEmpty(); }, 2000);
        w.Shot(QStringLiteral("dairy_letter_list"));
        ASSERT_TRUE(listed) << "the list opens" << w.Gui([] {
            QTableView *v = qobject_cast<QTableView *>(OpenList());
            QString out = v ? QStringLiteral("rows %1: ").arg(v->model()->rowCount()) : QStringLiteral("no list");
            for (int r = 0; v && r < qMin(3, v->model()->rowCount()); ++r)
                out += v->model()->index(r, 0).data().toString() + QLatin1Char('|') + v->model()->index(r, 1).data().toString() + QStringLiteral("; ");
            return out.toStdString();
        });
        EXPECT_TRUE(w.Gui([] { return FrameInsideScreen(Need(OpenList(), "the open list")->window()); })) << "the list lies inside the screen";
        int before = w.Opened();
        ASSERT_TRUE(w.Click([] { return OpenListShows(QStringLiteral("LB003")); }, true));
        QString opened;
        EXPECT_TRUE(w.NothingOpens(before, QStringLiteral("the double click on LB003"), &opened)) << "a message: " << opened.toStdString();
        if (w.Gui([] { return ShownBox() != nullptr; })) {
            w.Return();
            w.WaitUntil([ed] { return QApplication::activeWindow() == ed; });
        }
        EXPECT_TRUE(w.Gui([ed] { return cellText(ed, QStringLiteral("Brief"), 0); }).startsWith(QStringLiteral("LB003")))
            << w.Gui([ed] { return cellText(ed, QStringLiteral("Brief"), 0); }).toStdString();

        // by keys: "LB", Return, down to "LB002", Return
        ASSERT_TRUE(w.Click(cell(1)));
        w.Type(QStringLiteral("LB"));
        w.Return();
        ASSERT_TRUE(w.WaitUntil([] { return !OpenListShows(QStringLiteral("LB002")).isEmpty(); }, 2000)) << "the list opens";
        while (w.Gui([] {
            QTableView *v = qobject_cast<QTableView *>(OpenList());
            return v && v->currentIndex().isValid() && !v->model()->index(v->currentIndex().row(), 0).data().toString().isEmpty() &&
                   v->model()->index(v->currentIndex().row(), 0).data().toString() < QStringLiteral("LB002");
        }))
            w.Key(Qt::Key_Down);
        before = w.Opened();
        w.Return();
        EXPECT_TRUE(w.NothingOpens(before, QStringLiteral("Return on LB002"), &opened)) << "a message: " << opened.toStdString();
        if (w.Gui([] { return ShownBox() != nullptr; })) {
            w.Return();
            w.WaitUntil([ed] { return QApplication::activeWindow() == ed; });
        }
        EXPECT_TRUE(w.Gui([ed] { return cellText(ed, QStringLiteral("Brief"), 1); }).startsWith(QStringLiteral("LB002")))
            << w.Gui([ed] { return cellText(ed, QStringLiteral("Brief"), 1); }).toStdString();

        // a name that does not exist: the message says so in full, wrapped, inside the screen
        ASSERT_TRUE(w.Click(cell(2)));
        const QString missing = QStringLiteral("Brief an die Lieferanten mit einem sehr langen Namen der in keiner Liste steht "
                                               "und dessen Meldung breiter als der Bildschirm waere");
        w.Type(missing);
        w.Shot(QStringLiteral("dairy_long_typed"));
        w.Return();
        const bool boxShown = w.WaitUntil([] { return ShownBox() != nullptr; }, 2000);
        w.Settle(100);
        w.Shot(QStringLiteral("dairy_long_message"));
        ASSERT_TRUE(boxShown) << "a message";
        EXPECT_TRUE(w.Gui([] { return Need(ShownBox(), "a message box")->accessibleDescription(); }).contains(QStringLiteral("wurde nicht gefunden")));
        QString why;
        EXPECT_TRUE(w.Gui([&why] { return FrameInsideScreen(ShownBox(), &why); })) << why.toStdString();
        // every line of the text is shown whole: the label is as wide as its longest unbreakable part
        EXPECT_TRUE(w.Gui([] {
            for (QLabel *l : Need(ShownBox(), "a message box")->findChildren<QLabel *>())
                if (l->isVisible() && l->text().contains(QStringLiteral("gefunden")))
                    return l->width() >= l->minimumSizeHint().width() && l->height() >= l->heightForWidth(l->width());
            return false;
        })) << "the text is cut";
        w.Return();
        w.WaitUntil([ed] { return QApplication::activeWindow() == ed; });
        // the text stays in the cell to be put right
        w.Key(Qt::Key_A, Qt::ControlModifier);
        w.Type(QStringLiteral("LT001"));
        w.Return();

        // "Übernehmen" stores the picked letters
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Übernehmen")); })) << "Übernehmen";
        EXPECT_TRUE(w.WaitUntil([&] {
            return count(QStringLiteral("select count(*) from KV_MOLK_WBRIEFE where MOLKEREI=%1 and ART=5 and LISTE=3").arg(dairy)) == 1 &&
                   count(QStringLiteral("select count(*) from KV_MOLK_WBRIEFE where MOLKEREI=%1 and ART=6 and LISTE=2").arg(dairy)) == 1 &&
                   count(QStringLiteral("select count(*) from KV_MOLK_WBRIEFE where MOLKEREI=%1 and ART=8 and LISTE=15").arg(dairy)) == 1;
        }, 3000)) << "the letters picked are stored";
        w.Shot(QStringLiteral("dairy_applied"));

        // the next dairies in the same editor: "Neu" is offered again after "Übernehmen", the number
        // and one Return, the short name typed where the cursor is, "Übernehmen"; twice, as a person
        // adds one record after the other
        for (const auto &[number, name] : {std::pair{4711, QStringLiteral("Molkerei Sued")}, std::pair{4712, QStringLiteral("Molkerei West")}}) {
            SCOPED_TRACE(name.toStdString());
            const bool offered = w.WaitUntil([ed] { return !ButtonRect(ed, QStringLiteral("Neu")).isEmpty(); }, 1000);
            w.Shot(QStringLiteral("dairy_neu_offered"));
            ASSERT_TRUE(offered) << "\"Neu\" is greyed after \"Übernehmen\"";
            ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Neu")); })) << "Neu";
            const QPointer<TfmErfAdresseNeu> neu = w.WaitForWindow<TfmErfAdresseNeu>(QStringLiteral("neue Molkerei"));
            ASSERT_FALSE(neu.isNull()) << "the number dialog";
            w.Type(QString::number(number));
            w.Return();
            w.Shot(QStringLiteral("dairy_new_number"));
            EXPECT_TRUE(w.WaitUntil([] {
                for (QWidget *t : QApplication::topLevelWidgets())
                    if (qobject_cast<TfmErfAdresseNeu *>(t) && t->isVisible())
                        return false;
                return true;
            }, 1000)) << "one Return accepts the number";
            ASSERT_TRUE(w.WaitUntil([ed] { return QApplication::activeWindow() == ed && QApplication::focusWidget(); }, 2000));
            w.Type(name);
            w.Shot(QStringLiteral("dairy_new_typed"));
            EXPECT_EQ(w.Gui([] {
                auto *e = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                return e ? e->text() : QString();
            }), name) << "the typed name is shown where the cursor is";
            ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Übernehmen")); })) << "Übernehmen";
            EXPECT_TRUE(w.WaitUntil([&, name = name] {
                return count(QStringLiteral("select count(*) from KV_ADRESSE where KURZ='%1'").arg(name)) == 1;
            }, 3000)) << "the new dairy is stored";
        }
    });
}

// A letter cell not being edited offers the whole list: F4 and Alt+Down open it, the arrows reach
// a letter, Return takes it into the cell, "Übernehmen" stores it.
TEST_P(DairyWalk, ALetterCellOpensItsListOnF4AndTakesTheLetterChosenByKeys)
{
    const int dairy = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(816, 1, 0)"));
    warningLetters();
    Run([&](Walker &w) {
        w.Post([dairy] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfMolkerei, 0, dairy); });
        const QPointer<TfmErfMolkerei> ed = w.WaitForWindow<TfmErfMolkerei>();
        ASSERT_FALSE(ed.isNull()) << "the dairy editor opens";
        ASSERT_TRUE(w.Click([ed] { return TabRect(ed, QStringLiteral("Warnbriefe")); })) << "the tab Warnbriefe";
        ASSERT_TRUE(w.WaitUntil([ed] {
            int col = -1;
            QTableView *v = tableWithColumn(ed, QStringLiteral("Brief"), col);
            return v && v->model()->rowCount() >= 3;
        }, 2000)) << "the letters of the dairy";
        const auto cell = [ed](int row) {
            return [ed, row] {
                int col = -1;
                QTableView *v = tableWithColumn(ed, QStringLiteral("Brief"), col);
                return v ? cellRect(v, row, col) : QRect();
            };
        };
        struct Choice {
            int row;
            int key;
            Qt::KeyboardModifiers mods;
            const char *letter;
        };
        for (const Choice &c : {Choice{0, Qt::Key_F4, Qt::NoModifier, "LT001"}, Choice{1, Qt::Key_Down, Qt::AltModifier, "LB002"}}) {
            SCOPED_TRACE(c.letter);
            ASSERT_TRUE(w.Click(cell(c.row)));
            w.Key(c.key, c.mods);
            const bool listed = w.WaitUntil([] { return OpenList() != nullptr && !OpenListShows(QStringLiteral("LT008")).isEmpty(); }, 2000);
            w.Shot(QStringLiteral("dairy_letter_f4_list"));
            ASSERT_TRUE(listed) << "the whole list opens: " << w.Gui([] { return OpenListTexts(); }).toStdString();
            // from the top of the list down to the letter
            for (int i = 0; i < 3; ++i)
                w.Key(Qt::Key_PageUp);
            const QString letter = QString::fromLatin1(c.letter);
            EXPECT_TRUE(ChooseInOpenListByKeys(w, [letter](const QString &t) { return t.trimmed() == letter; }));
            if (w.Gui([] { return ShownBox() != nullptr; })) {
                ADD_FAILURE() << "a message: " << BoxText(w).toStdString();
                w.Return();
            }
            EXPECT_TRUE(w.WaitUntil([ed, c, letter] { return cellText(ed, QStringLiteral("Brief"), c.row).startsWith(letter); }, 2000))
                << w.Gui([ed, c] { return cellText(ed, QStringLiteral("Brief"), c.row); }).toStdString();
        }
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Übernehmen")); })) << "Übernehmen";
        EXPECT_TRUE(w.WaitUntil([&] {
            return count(QStringLiteral("select count(*) from KV_MOLK_WBRIEFE where MOLKEREI=%1 and ART=5 and LISTE=15").arg(dairy)) == 1 &&
                   count(QStringLiteral("select count(*) from KV_MOLK_WBRIEFE where MOLKEREI=%1 and ART=6 and LISTE=2").arg(dairy)) == 1;
        }, 3000)) << "the letters chosen are stored";
    });
}

// ---- the window kit under the dairy editor: its search box, its grids' cells and tool bars -----

// The dairy editor on the dairy, once its fields are filled.
QPointer<TfmErfMolkerei> openDairy(Walker &w, int dairy)
{
    w.Post([dairy] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfMolkerei, 0, dairy); });
    const QPointer<TfmErfMolkerei> ed = w.WaitForWindow<TfmErfMolkerei>();
    if (ed)
        w.WaitUntil([ed] { return ShownText(FieldOf(ed, QStringLiteral("Name"))) == QLatin1String("Meierei Sieben"); }, 3000);
    w.Settle(60);
    return ed;
}

// The page "S-Klassen" of the dairy editor; the walk stops when it has none.
QWidget *sklPage(QWidget *ed) { return Need(TabPage(ed, QStringLiteral("S-Klassen")), "the page S-Klassen"); }

// The grid of the S-class page: 0 the classes, 1 the chosen class's parameters.
kvui::TkvGrid *sklGrid(QWidget *ed, int which)
{
    const QList<kvui::TkvGrid *> grids = sklPage(ed)->findChildren<kvui::TkvGrid *>();
    return which < grids.size() && grids[which]->isVisible() ? grids[which] : nullptr;
}

// The cursor is in a cell of the grid (its editor or the grid itself).
bool inGrid(kvui::TkvGrid *g)
{
    QWidget *f = QApplication::focusWidget();
    return g && f && (f == g || g->isAncestorOf(f));
}

// Typed in the dairy's search box, a number that names no dairy is said at once, with Return as with
// Tab; the cursor and the typed text stay to be put right, the window keeps the dairy it shows.
TEST_P(DairyWalk, TheSearchBoxSaysWhatItDoesNotFindAndKeepsTheDairy)
{
    const int dairy = dairySeven();
    Run([&](Walker &w) {
        const QPointer<TfmErfMolkerei> ed = openDairy(w, dairy);
        ASSERT_FALSE(ed.isNull()) << "the dairy editor opens";
        for (const auto &[typed, key] : {std::pair{QStringLiteral("77"), int(Qt::Key_Return)}, std::pair{QStringLiteral("78"), int(Qt::Key_Tab)}}) {
            SCOPED_TRACE(typed.toStdString());
            ASSERT_TRUE(w.Click([ed] { return ScreenRect(FieldOf(ed, QStringLiteral("Molkerei"))); })) << "the dairy's search box";
            w.Key(Qt::Key_A, Qt::ControlModifier);
            w.Type(typed);
            w.Key(key);
            const bool said = w.WaitUntil([] { return ShownBox() != nullptr; }, 2000);
            w.Settle(60);
            w.Shot(QStringLiteral("dairy_search_not_found_") + typed);
            ASSERT_TRUE(said) << "no message; the search box shows " << w.Gui([ed] { return ShownText(FieldOf(ed, QStringLiteral("Molkerei"))); }).toStdString();
            EXPECT_EQ(w.Gui([] { return Need(ShownBox(), "the message")->text(); }), typed + QStringLiteral(" wurde nicht gefunden"));
            w.Return();
            ASSERT_TRUE(w.WaitUntil([ed] { return ShownBox() == nullptr && QApplication::activeWindow() == ed; }, 2000));
            w.Settle(60);
            EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Molkerei")) << "the cursor stays in the search box";
            EXPECT_EQ(w.Gui([ed] { return ShownText(FieldOf(ed, QStringLiteral("Molkerei"))); }), typed) << "the typed text stays";
            EXPECT_EQ(w.Gui([ed] { return ShownText(FieldOf(ed, QStringLiteral("Name"))); }), QStringLiteral("Meierei Sieben"))
                << "the window keeps the dairy";
            // Escape gives the search box back its dairy
            w.Escape();
            EXPECT_TRUE(w.Gui([ed] { return ShownText(FieldOf(ed, QStringLiteral("Molkerei"))); }).startsWith(QStringLiteral("0007")));
        }
    });
}

// After a number that names no dairy, said once, the next Tab leaves the search box: "Neu" is
// reached by keys alone and opens the number dialog; the box shows the dairy it had.
TEST_P(DairyWalk, AfterAFailedSearchNeuIsReachedByKeys)
{
    const int dairy = dairySeven();
    Run([&](Walker &w) {
        const QPointer<TfmErfMolkerei> ed = openDairy(w, dairy);
        ASSERT_FALSE(ed.isNull()) << "the dairy editor opens";
        ASSERT_TRUE(w.Click([ed] { return ScreenRect(FieldOf(ed, QStringLiteral("Molkerei"))); })) << "the dairy's search box";
        w.Key(Qt::Key_A, Qt::ControlModifier);
        w.Type(QStringLiteral("77"));
        w.Tab();
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000)) << "no message for 77";
        EXPECT_EQ(w.Gui([] { return Need(ShownBox(), "the message")->text(); }), QStringLiteral("77 wurde nicht gefunden"));
        w.Return();
        ASSERT_TRUE(w.WaitUntil([ed] { return ShownBox() == nullptr && QApplication::activeWindow() == ed; }, 2000));
        w.Settle(60);
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Molkerei")) << "the cursor stays after the message";
        // Tab again: no second message, the cursor on "Neu"
        w.Tab();
        w.Settle(100);
        w.Shot(QStringLiteral("dairy_search_tab_after_message"));
        ASSERT_FALSE(w.Gui([] { return ShownBox() != nullptr; })) << "the message again: "
                                                                  << w.Gui([] { return ShownBox() ? ShownBox()->text() : QString(); }).toStdString();
        EXPECT_EQ(w.Gui([] {
            auto *b = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            return b ? plain(b->text()) : QStringLiteral("<no button>");
        }), QStringLiteral("Neu"));
        EXPECT_TRUE(w.Gui([ed] { return ShownText(FieldOf(ed, QStringLiteral("Molkerei"))); }).startsWith(QStringLiteral("0007")))
            << "the box shows its dairy again";
        w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        const QPointer<TfmErfAdresseNeu> nr = w.WaitForWindow<TfmErfAdresseNeu>(QStringLiteral("neue Molkerei"));
        ASSERT_FALSE(nr.isNull()) << "Neu by keys opens the number dialog";
        w.Shot(QStringLiteral("dairy_search_neu_by_keys"));
        w.Escape();
        EXPECT_TRUE(w.WaitUntil([] { return ShownWindow<TfmErfAdresseNeu>() == nullptr; }, 3000)) << "Escape closes the number dialog";
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_MOLKEREI where NUMMER=77")), 0);
}

// A data field's search box keeps a number that names nothing: after the message the window's
// "Übernehmen" (Alt+B) stops with the message instead of storing without it, and Tab out of it
// again says it again; the text stays until Escape. The dairy's row is read back unchanged.
TEST_P(DairyWalk, AnUnknownSClassTypedIsNeitherLetGoNorStored)
{
    const int dairy = dairySeven();
    const QVariant before = scalar(QStringLiteral("select SKLASSE from KV_MOLKEREI where ID=%1").arg(dairy));
    Run([&](Walker &w) {
        const QPointer<TfmErfMolkerei> ed = openDairy(w, dairy);
        ASSERT_FALSE(ed.isNull()) << "the dairy editor opens";
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("Einstellung"))) << "the tab Einstellung";
        const auto box = [ed] { return FieldOf(ed, QStringLiteral("Standard S-Klasse")); };
        ASSERT_TRUE(w.Click([box] { return ScreenRect(Need(box(), "Standard S-Klasse")); })) << "the S-class search box";
        w.Key(Qt::Key_A, Qt::ControlModifier);
        w.Type(QStringLiteral("99"));
        // leaving the box says it; "Übernehmen" either says it or has nothing to store
        const auto said = [&w](const char *how, bool must) {
            const bool shown = w.WaitUntil([] { return ShownBox() != nullptr; }, 2000);
            w.Shot(QStringLiteral("dairy_sklasse_said_") + QLatin1String(how));
            EXPECT_TRUE(shown || !must) << how << ": no message, the cursor in " << w.Gui([] { return FocusCaption(); }).toStdString();
            if (!shown)
                return;
            EXPECT_EQ(w.Gui([] { return Need(ShownBox(), "the message")->text(); }), QStringLiteral("99 wurde nicht gefunden")) << how;
            w.Return();
            EXPECT_TRUE(w.WaitUntil([] { return ShownBox() == nullptr; }, 2000)) << how;
            w.Settle(60);
        };
        for (const char *how : {"Tab", "Alt+B", "Tab again"}) {
            SCOPED_TRACE(how);
            const bool save = QLatin1String(how) == QLatin1String("Alt+B");
            if (save)
                w.Alt('b');
            else
                w.Tab();
            said(how, !save);
            EXPECT_EQ(w.Gui([box] { return ShownText(box()); }), QStringLiteral("99")) << "the typed text stays";
            EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Standard S-Klasse")) << "the cursor stays";
            EXPECT_EQ(scalar(QStringLiteral("select SKLASSE from KV_MOLKEREI where ID=%1").arg(dairy)), before) << "nothing stored";
        }
        // Escape gives the box its own value back
        w.Escape();
        EXPECT_NE(w.Gui([box] { return ShownText(box()); }), QStringLiteral("99"));
    });
    EXPECT_EQ(scalar(QStringLiteral("select SKLASSE from KV_MOLKEREI where ID=%1").arg(dairy)), before);
}

// The S-classes of the dairy typed by a person: a cell of a search column offers its list (F4,
// Alt+Down), the grid's own "Speichern" takes the text still in a cell, a new row is a new row
// whatever cell was left open, and Tab past the last cell of a typed row leaves the grid.
TEST_P(DairyWalk, SClassRowsTypedIntoTheGridsWithTheirToolBars)
{
    const int dairy = dairySeven();
    Run([&](Walker &w) {
        const QPointer<TfmErfMolkerei> ed = openDairy(w, dairy);
        ASSERT_FALSE(ed.isNull()) << "the dairy editor opens";
        ASSERT_TRUE(ClickTab(w, ed, QStringLiteral("S-Klassen"))) << "the tab S-Klassen";
        const auto classes = [ed] { return sklGrid(ed, 0); };
        const auto params = [ed] { return sklGrid(ed, 1); };
        ASSERT_TRUE(w.WaitUntil([classes] { return classes() && classes()->Model()->rowCount() == 1; }, 2000)) << "the S-class";
        ASSERT_TRUE(w.Click([classes] { return gridCell(classes(), 0, QStringLiteral("BEZEICHNUNG")); }));
        w.Shot(QStringLiteral("dairy_sklassen"));

        // a parameter row typed cell by cell, the grid's "Speichern", then "Neu": a second row
        const QStringList zz = {QStringLiteral("ZZ"), QStringLiteral(">"), QStringLiteral("400"), QStringLiteral("und")};
        const QStringList fett = {QStringLiteral("Fett"), QStringLiteral("<"), QStringLiteral("4,2")};
        for (const QStringList &cells : {zz, fett}) {
            SCOPED_TRACE(cells.join(u' ').toStdString());
            ASSERT_TRUE(w.Click([ed] { return toolRect(sklPage(ed), QStringLiteral("Neu"), 1); })) << "Neu of the parameters";
            ASSERT_TRUE(w.WaitUntil([params] { return inGrid(params()); }, 2000)) << "the cursor in the new row: " << w.Gui([] { return FocusCaption(); }).toStdString();
            for (const QString &c : cells) {
                w.Type(c);
                w.Tab();
            }
            const int before = w.Opened();
            ASSERT_TRUE(w.Click([ed] { return toolRect(sklPage(ed), QStringLiteral("Speichern"), 1); })) << "Speichern of the parameters";
            QString opened;
            EXPECT_TRUE(w.NothingOpens(before, QStringLiteral("Speichern"), &opened)) << "a message: " << opened.toStdString();
            if (w.Gui([] { return ShownBox() != nullptr; }))
                w.Return();
        }
        w.Shot(QStringLiteral("dairy_sklassen_parameter"));
        EXPECT_EQ(w.Gui([params] { return columnTexts(params(), QStringLiteral("ART")); }),
                  (QStringList{QStringLiteral("Zellzahl"), QStringLiteral("Fett")}))
            << "each parameter in its own row";
        EXPECT_EQ(w.Gui([params] { return columnTexts(params(), QStringLiteral("AMW_VWERT")); }),
                  (QStringList{QStringLiteral("400"), QStringLiteral("4,20")}));

        // the kind's cell, not being edited, offers the list of kinds: Alt+Down opens it, a kind
        // is chosen by keys
        ASSERT_TRUE(w.Click([params] { return gridCell(params(), 1, QStringLiteral("ART")); }));
        w.Key(Qt::Key_Down, Qt::AltModifier);
        const bool listed = w.WaitUntil([] { return !OpenListCell([](const QString &t) { return t.contains(QStringLiteral("Eiwei")); }).isEmpty(); }, 2000);
        w.Shot(QStringLiteral("dairy_sklassen_kind_list"));
        ASSERT_TRUE(listed) << "Alt+Down in the kind's cell opens its list";
        EXPECT_TRUE(ChooseInOpenListByKeys(w, [](const QString &t) { return t.contains(QStringLiteral("Eiwei")); }));
        EXPECT_TRUE(w.WaitUntil([params] { return gridText(params(), 1, QStringLiteral("ART")).contains(QStringLiteral("Eiwei")); }, 2000))
            << "the kind chosen: " << w.Gui([params] { return gridText(params(), 1, QStringLiteral("ART")); }).toStdString();
        // F4 in the comparison's cell opens the operators
        ASSERT_TRUE(w.Click([params] { return gridCell(params(), 0, QStringLiteral("AMW_VBED")); }));
        w.Key(Qt::Key_F4);
        EXPECT_TRUE(w.WaitUntil([] { return !OpenListCell([](const QString &t) { return t.contains(QStringLiteral("größer gleich")); }).isEmpty(); }, 2000))
            << "F4 opens the operators";
        w.Escape();
        w.Escape();

        // a new S-class: its name still in the cell when the grid's "Speichern" is clicked
        ASSERT_TRUE(w.Click([ed] { return toolRect(sklPage(ed), QStringLiteral("Neu"), 0); })) << "Neu of the S-classes";
        ASSERT_TRUE(w.WaitUntil([classes] { return inGrid(classes()); }, 2000));
        w.Type(QStringLiteral("2"));
        w.Tab();
        w.Type(QStringLiteral("Premium"));
        const int before = w.Opened();
        ASSERT_TRUE(w.Click([ed] { return toolRect(sklPage(ed), QStringLiteral("Speichern"), 0); })) << "Speichern of the S-classes";
        QString opened;
        EXPECT_TRUE(w.NothingOpens(before, QStringLiteral("Speichern"), &opened)) << "a message: " << opened.toStdString();
        if (w.Gui([] { return ShownBox() != nullptr; })) {
            w.Shot(QStringLiteral("dairy_sklassen_save_message"));
            w.Return();
        }
        EXPECT_EQ(w.Gui([classes] { return columnTexts(classes(), QStringLiteral("BEZEICHNUNG")); }),
                  (QStringList{QStringLiteral("Standard"), QStringLiteral("Premium")}));

        // the next one typed, Tab after its name leaves the grid for the window's next field
        ASSERT_TRUE(w.Click([ed] { return toolRect(sklPage(ed), QStringLiteral("Neu"), 0); }));
        ASSERT_TRUE(w.WaitUntil([classes] { return inGrid(classes()); }, 2000));
        w.Type(QStringLiteral("3"));
        w.Tab();
        w.Type(QStringLiteral("Extra"));
        w.Tab();
        w.Shot(QStringLiteral("dairy_sklassen_tab_out"));
        EXPECT_FALSE(w.Gui([classes] { return inGrid(classes()); })) << "Tab past the last cell stays in the grid at "
                                                                     << w.Gui([classes] { return focusedField(classes()); }).toStdString();
        EXPECT_EQ(w.Gui([classes] { return columnTexts(classes(), QStringLiteral("BEZEICHNUNG")); }),
                  (QStringList{QStringLiteral("Standard"), QStringLiteral("Premium"), QStringLiteral("Extra")}));

        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("OK")); })) << "OK";
        if (w.Probe([] { return ShownBox() != nullptr; }, 500)) {
            ADD_FAILURE() << "a message: " << w.Gui([] { return Need(ShownBox(), "a message box")->text(); }).toStdString();
            w.Return();
        }
        EXPECT_TRUE(w.WaitUntil([] { return ShownWindow<TfmErfMolkerei>() == nullptr; }, 3000)) << "OK closes the editor";
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_MOLK_SKL where MOLKEREI=%1").arg(dairy)), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_MOLK_SKL_ART where MOLK_SKL=9701 and ART in (2, 5)")), 2)
        << "protein (chosen for fat) and cells, each its own row";
}

// A key added at another workstation is offered by the address's "Anrede" once the window's
// transaction starts again ("Übernehmen").
TEST_P(DairyWalk, TheAnredeListShowsAKeyAddedMeanwhile)
{
    const int dairy = dairySeven();
    Run([&](Walker &w) {
        const QPointer<TfmErfMolkerei> ed = openDairy(w, dairy);
        ASSERT_FALSE(ed.isNull()) << "the dairy editor opens";
        const auto anrede = [ed] { return FieldOf(ed, QStringLiteral("Anrede")); };
        ASSERT_TRUE(w.Click([anrede] { return ScreenRect(anrede()); }));
        w.Key(Qt::Key_Down, Qt::AltModifier);
        const auto firma = [] { return OpenListCell([](const QString &t) { return t.contains(QStringLiteral("Firma")); }); };
        ASSERT_TRUE(w.WaitUntil([firma] { return !firma().isEmpty(); }, 2000)) << "the list of Anrede";
        // a release within a double click's time of the opening is the opening's own
        std::this_thread::sleep_for(std::chrono::milliseconds(w.Gui([] { return QApplication::doubleClickInterval(); }) + 50));
        ASSERT_TRUE(w.Click(firma)) << "Firma";
        // another workstation adds "Doktor"
        w.Gui([this] { exec(QStringLiteral("insert into KV_SCHLUESSEL(ID,GRUPPE,SCHLUESSEL,NAME,TXT,AKTIV,JOB) values(1000110,10,7,'Dr.','Doktor',1,0)")); });
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("Übernehmen")); })) << "Übernehmen";
        w.Settle(100);
        ASSERT_TRUE(w.Click([anrede] { return ScreenRect(anrede()); }));
        w.Key(Qt::Key_Down, Qt::AltModifier);
        const bool listed = w.WaitUntil([] { return !OpenListCell([](const QString &t) { return t.contains(QStringLiteral("Doktor")); }).isEmpty(); }, 2000);
        w.Shot(QStringLiteral("dairy_anrede_refilled"));
        EXPECT_TRUE(listed) << "the key added meanwhile";
        w.Escape();
    });
}

INSTANTIATE_TEST_SUITE_P(Embedded, DairyWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace
