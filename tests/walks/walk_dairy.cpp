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
    // The laboratory's warning letters, which a dairy inherits: one per sample kind.
    void warningLetters()
    {
        Reorganise();
        for (const char *row : {"1,'F','Fett'", "2,'Eiw.','Eiweiß'", "8,'GPkt.','Gefrierpunkt'"})
            exec(QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV,JOB) "
                                "values(%1,2,null,1,1,1,1,0) matching(ID)")
                     .arg(QString::fromUtf8(row)));
        exec(QStringLiteral("update KV_LABOR set WBRIEF_VERSAND=1 where ID=1"));
        int id = 9500;
        for (int kind : {1, 2, 8})
            exec(QStringLiteral("insert into KV_MOLK_WBRIEFE(ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, JOB) "
                                "values (%1, 1, %2, 4, 1, 1, 0, 0)")
                     .arg(++id)
                     .arg(kind));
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
            return count(QStringLiteral("select count(*) from KV_MOLK_WBRIEFE where MOLKEREI=%1 and ART=1 and LISTE=3").arg(dairy)) == 1 &&
                   count(QStringLiteral("select count(*) from KV_MOLK_WBRIEFE where MOLKEREI=%1 and ART=2 and LISTE=2").arg(dairy)) == 1 &&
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

INSTANTIATE_TEST_SUITE_P(Embedded, DairyWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace
