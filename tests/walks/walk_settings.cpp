// The settings road: Organisation > Einstellungen, through the page tree by mouse and by key, a
// new row of a page's grid typed into, and out with "Abbrechen".
#include "walk_look.h"

#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvs_dbtoolsForm.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_EinstLand.h"
#include "shell/settings/ui/fr_Labor.h"
#include "platform/ui/kv_grid.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace walk;

namespace {

// A grid of the federal-state page by the name it was built with, and how many rows its open
// rules show (on the window thread); the walk stops when the page has none.
kvui::TkvGrid *landGrid(QWidget *page, const char *name) { return Need(page->findChild<kvui::TkvGrid *>(QString::fromLatin1(name)), name); }
int landRowsShown(QWidget *page, const char *name)
{
    TDataSet *rows = landGrid(page, name)->DataSource()->DataSet();
    return rows && rows->Active() ? rows->RecordCount() : -1;
}

class SettingsWalk : public WalkTest {
protected:
    // The laboratory in Schleswig-Holstein (910), whose one mean rule is of the cells (911).
    void stateWithOneRule()
    {
        exec(QStringLiteral("update KV_ADRESSE set LAND=1 where ID=1"));
        exec(QStringLiteral("insert into KV_GEMEINDESCHL(ID,OWNER,SCHLUESSEL,TYP,NAME) values(7201,0,1,1,'Schleswig-Holstein')"));
        exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(910,1,0,0)"));
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(911,910,5,2,0,3,0,0)"));
    }
};

QTreeWidget *treeOf(QWidget *dlg) { return dlg ? dlg->findChild<QTreeWidget *>() : nullptr; }

// The page the dialog shows for the tree entry starting with `entryText`, painted: the screen
// shows the dialog as it paints itself now (no old page, no wait form over it).
QWidget *shownPage(QWidget *dlg, const QString &entryText = QString())
{
    if (!dlg)
        return nullptr;
    auto *stack = dlg->findChild<QStackedWidget *>();
    QWidget *page = stack ? stack->currentWidget() : nullptr;
    if (!page || !page->isVisible())
        return nullptr;
    QTreeWidget *tree = treeOf(dlg);
    if (!entryText.isEmpty() && !(tree && tree->currentItem() && tree->currentItem()->text(0).startsWith(entryText)))
        return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TBookForm *>(w) && w->isVisible())
            return nullptr;
    return Painted(dlg) ? page : nullptr;
}

bool branchOpen(QWidget *dlg, const QString &text)
{
    QTreeWidgetItem *item = TreeEntry(dlg, text);
    return item && item->isExpanded();
}

TEST_P(SettingsWalk, EveryPageShowsAtOnceAndTypingAfterNewGoesIntoTheNewRow)
{
    Reorganise();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Einstellungen); });
        const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
        ASSERT_FALSE(dlg.isNull()) << "the settings dialog opens";
        w.Shot(QStringLiteral("settings_open"));
        EXPECT_TRUE(w.Gui([dlg] { return FrameInsideScreen(dlg); }));

        // a page by a click on its entry, closed branches opened as a person opens them
        auto choose = [&](const QString &text, const QStringList &branches) {
            for (const QString &b : branches)
                if (!w.Gui([dlg, b] { return branchOpen(dlg, b); })) {
                    ASSERT_TRUE(w.Click([dlg, b] { return TreeEntryRect(dlg, b); }, true)) << b.toStdString();
                }
            ASSERT_TRUE(w.Click([dlg, text] { return TreeEntryRect(dlg, text); })) << text.toStdString();
            EXPECT_TRUE(w.WaitUntil([dlg, text] { return shownPage(dlg, text) != nullptr; }, 1000))
                << text.toStdString() << ": the page is shown within a second";
            QString name = text;
            w.Shot(QStringLiteral("settings_") + name.replace(QLatin1Char(' '), QLatin1Char('_')));
        };
        const QStringList keys{QStringLiteral("Schlüssel"), QStringLiteral("Programm")};
        for (int i = 0; i < 2; ++i) {
            choose(QStringLiteral("Drucker"), {});
            choose(QStringLiteral("Anzeige"), {});
        }
        // the key "E" in the tree goes to the next entry starting with it, a page not made yet
        w.Type(QStringLiteral("E"));
        EXPECT_TRUE(w.WaitUntil([dlg] { return shownPage(dlg, QStringLiteral("E")) != nullptr; }, 1000))
            << "E: the page is shown within a second";
        w.Shot(QStringLiteral("settings_key_E"));
        choose(QStringLiteral("Güteklasse"), keys);
        choose(QStringLiteral("Mittelwertart"), keys);
        choose(QStringLiteral("Ereignis Infobrief"), keys);
        choose(QStringLiteral("Drucker"), {});

        // "Neu" of a page's grid, then typing: the text lands in the new row
        choose(QStringLiteral("Bearbeitungsgrund"), keys);
        QWidget *page = w.Gui([dlg] { return shownPage(dlg); });
        ASSERT_TRUE(w.Click([dlg] { return ButtonRect(dlg, QStringLiteral("Neu")); })) << "Neu";
        w.Type(QStringLiteral("Eiw"));
        w.Shot(QStringLiteral("settings_neu_typed"));
        EXPECT_EQ(w.Gui([dlg] { return shownPage(dlg, QStringLiteral("Bearbeitungsgrund")); }), page) << "the page stays";
        const QString typed = w.Gui([page] {
            auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            return edit && page->isAncestorOf(edit) && qobject_cast<QAbstractItemView *>(edit->parentWidget()->parentWidget())
                       ? edit->text()
                       : QString();
        });
        EXPECT_EQ(typed, QStringLiteral("Eiw")) << "typed into the new row's cell";
        w.Escape();
        ASSERT_TRUE(w.Click([dlg] { return ButtonRect(dlg, QStringLiteral("Abbrechen")); }));
        EXPECT_TRUE(w.WaitUntil([] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (qobject_cast<TfmEinstellungen *>(t) && t->isVisible())
                    return false;
            return true;
        }, 3000)) << "Abbrechen closes";
    });
    EXPECT_EQ(count("select count(*) from KV_SCHLUESSEL where NAME containing 'iw'"), 0) << "nothing renamed";
}

// The kind of a state's mean rule chosen from its list: F4 in the cell, not being edited, opens
// the list, a kind is chosen by keys and kept with "Speichern".
TEST_P(SettingsWalk, TheStatesMeanKindIsChosenFromItsListByF4)
{
    Reorganise();
    stateWithOneRule();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Einstellungen); });
        const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
        ASSERT_FALSE(dlg.isNull());
        w.Gui([dlg] { dlg->SelectNode(QStringLiteral("Bundesland")); });
        auto *page = w.Gui([dlg] { return dlg->PageOf<TfrEinstLand>(); });
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(w.WaitUntil([page] { return landRowsShown(page, "gridMW") == 1; }, 3000));
        ASSERT_TRUE(w.Click([page] { return gridCell(landGrid(page, "gridMW"), 0, QStringLiteral("ART")); }));
        w.Key(Qt::Key_F4);
        const bool listed = w.WaitUntil([] { return !OpenListCell([](const QString &t) { return t.contains(QStringLiteral("Eiwei")); }).isEmpty(); }, 2000);
        w.Shot(QStringLiteral("settings_bundesland_kind_list"));
        ASSERT_TRUE(listed) << "F4 in the kind's cell opens its list: " << w.Gui([] { return OpenListTexts(); }).toStdString();
        EXPECT_TRUE(ChooseInOpenListByKeys(w, [](const QString &t) { return t.contains(QStringLiteral("Eiwei")); }));
        EXPECT_TRUE(w.WaitUntil([page] { return gridText(landGrid(page, "gridMW"), 0, QStringLiteral("ART")).contains(QStringLiteral("Eiw")); }, 2000))
            << "the kind chosen: " << w.Gui([page] { return gridText(landGrid(page, "gridMW"), 0, QStringLiteral("ART")); }).toStdString();
        w.Shot(QStringLiteral("settings_bundesland_kind_chosen"));
        ASSERT_TRUE(w.Click([page] { return toolRect(landGrid(page, "gridMW")->parentWidget(), QStringLiteral("Speichern")); })) << "Speichern of the rule";
        ASSERT_TRUE(w.Click([dlg] { return ScreenRect(dlg->btnSpeichern); })) << "Speichern";
        if (w.Probe([] { return ShownBox() != nullptr; }, 500)) {
            ADD_FAILURE() << "a message: " << w.Gui([] { return Need(ShownBox(), "a message box")->text(); }).toStdString();
            w.Return();
        }
        EXPECT_TRUE(w.WaitUntil([dlg] { return dlg.isNull() || !dlg->isVisible(); }, 3000)) << "Speichern closes";
    });
    EXPECT_EQ(count(QStringLiteral("select ART from KV_BLAND_MW where ID=911")), 2) << "protein kept as the state's mean kind";
}

// "Speichern" of the dialog, by a click and by its Alt key, with the cursor still in the cell of
// a new row being typed: the row is stored as typed, on a page of program keys, on the page of the
// federal state and on the laboratory's.
TEST_P(SettingsWalk, SpeichernStoresTheRowStillBeingTyped)
{
    Reorganise();
    stateWithOneRule();
    struct Case {
        QString page;
        QStringList branches;
        // the new row made and typed into, the cursor left in its last cell
        std::function<void(Walker &, TfmEinstellungen *)> type;
        QString stored;
    };
    const auto newKey = [](const QString &name) {
        return [name](Walker &w, TfmEinstellungen *dlg) {
            ASSERT_TRUE(w.Click([dlg] { return ButtonRect(dlg, QStringLiteral("Neu")); })) << "Neu";
            w.Type(name);
            w.Tab();
            w.Type(QStringLiteral("Eiweiss zu hoch"));
        };
    };
    const auto newRule = [](const QString &months) {
        return [months](Walker &w, TfmEinstellungen *dlg) {
            auto *page = w.Gui([dlg] { return dlg->PageOf<TfrEinstLand>(); });
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(w.WaitUntil([page] { return landRowsShown(page, "gridMW") >= 1; }, 3000));
            ASSERT_TRUE(w.Click([page] { return gridCell(landGrid(page, "gridMW"), 0, QStringLiteral("MW")); }));
            w.Key(Qt::Key_Insert);
            w.Type(QStringLiteral("KZ"));
            w.Tab();
            w.Type(QStringLiteral("GE"));
            w.Tab();
            w.Tab();
            w.Type(months);
        };
    };
    // the laboratory's values taken over: "&Datenübernahme", a click into their grid, Einfg, the kind
    const auto newKind = [](Walker &w, TfmEinstellungen *dlg) {
        w.Alt('d');
        ASSERT_TRUE(w.Click([dlg] {
            QWidget *box = dlg->findChild<QWidget *>(QStringLiteral("gbAnalysewerte"));
            auto *g = box ? box->findChild<kvui::TkvGrid *>() : nullptr;
            return g && g->isVisible() ? ScreenRect(g->View()->viewport()) : QRect();
        })) << "the grid of the values taken over";
        w.Key(Qt::Key_Insert);
        w.Type(QStringLiteral("ZZ"));
    };
    const QStringList keys{QStringLiteral("Schlüssel"), QStringLiteral("Programm")};
    const QString typedKey = QStringLiteral("select count(*) from KV_SCHLUESSEL where GRUPPE=2 and NAME='%1' and TXT='Eiweiss zu hoch'");
    const QString typedRule = QStringLiteral("select count(*) from KV_BLAND_MW where BLAND=910 and ART<>5 and ANZ_MON=%1");
    const Case cases[] = {
        {QStringLiteral("Bearbeitungsgrund"), keys, newKey(QStringLiteral("Eklk")), typedKey.arg(QStringLiteral("Eklk"))},
        {QStringLiteral("Bundesland"), {}, newRule(QStringLiteral("7")), typedRule.arg(7)},
        {QStringLiteral("Labor"), {}, newKind,
         QStringLiteral("select count(*) from KV_PUEBERN_ART A join KV_PUEBERN P on P.ID=A.PUEBERN where P.ADRESSE=1 and A.ART=5")},
    };
    for (const Case &c : cases) {
        for (const bool byAlt : {false, true}) {
            SCOPED_TRACE(c.page.toStdString() + (byAlt ? ", Alt+S" : ", click"));
            // the second round of a page: its row of the first round taken away
            exec(QStringLiteral("delete from KV_SCHLUESSEL where GRUPPE=2 and NAME='Eklk'"));
            exec(QStringLiteral("delete from KV_BLAND_MW where BLAND=910 and ART<>5"));
            exec(QStringLiteral("delete from KV_PUEBERN_ART where ART=5 and PUEBERN in (select ID from KV_PUEBERN where ADRESSE=1)"));
            Run([&](Walker &w) {
                w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Einstellungen); });
                const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
                ASSERT_FALSE(dlg.isNull()) << "the settings dialog opens";
                for (const QString &b : c.branches)
                    if (!w.Gui([dlg, b] { return branchOpen(dlg, b); })) {
                        ASSERT_TRUE(w.Click([dlg, b] { return TreeEntryRect(dlg, b); }, true)) << b.toStdString();
                    }
                const QString page = c.page;
                ASSERT_TRUE(w.Click([dlg, page] { return TreeEntryRect(dlg, page); }));
                ASSERT_TRUE(w.WaitUntil([dlg, page] { return shownPage(dlg, page) != nullptr; }, 2000));
                c.type(w, dlg);
                w.Shot(QStringLiteral("settings_row_typed_") + c.page + (byAlt ? QStringLiteral("_alt") : QString()));
                ASSERT_TRUE(w.Gui([] {
                    QWidget *f = QApplication::focusWidget();
                    if (!f || qobject_cast<QAbstractItemView *>(f))
                        return false;
                    for (QWidget *p = f->parentWidget(); p; p = p->parentWidget())
                        if (qobject_cast<QAbstractItemView *>(p))
                            return true;
                    return false;
                })) << "the cell is still being typed: " << whereAmI();
                if (byAlt)
                    w.Alt('s');
                else
                    ASSERT_TRUE(w.Click([dlg] { return ScreenRect(dlg->btnSpeichern); })) << "Speichern";
                NoMessage(w, "Speichern");
                EXPECT_TRUE(w.WaitUntil([dlg] { return dlg.isNull() || !dlg->isVisible(); }, 3000)) << "Speichern closes";
            });
            EXPECT_EQ(count(c.stored), 1) << "the row typed is stored";
        }
    }
}

// The laboratory's warning letters: the article of the letter dispatch and the letter's layout
// are headed apart, the layout is typed into its own column, and the layouts' list opens inside
// the dialog with every name whole.
TEST_P(SettingsWalk, TheLettersLayoutIsHeadedApartFromTheArticleAndListedWhole)
{
    Reorganise();
    exec(QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV,JOB) "
                        "values(8,'GPkt.','Gefrierpunkt',2,null,1,1,1,1,0) matching(ID)"));
    exec(QStringLiteral("insert into KV_MOLK_WBRIEFE(ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, JOB) values (9601, 1, 8, 4, 1, 1, 0, 0)"));
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Einstellungen); });
        const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
        ASSERT_FALSE(dlg.isNull());
        w.Gui([dlg] { dlg->SelectNode(QStringLiteral("Labor")); });
        ASSERT_TRUE(w.WaitUntil([dlg] { return !TabRect(dlg, QStringLiteral("Warnbriefe")).isEmpty(); }, 3000));
        ASSERT_TRUE(ClickTab(w, dlg, QStringLiteral("Warnbriefe")));
        auto grid = [dlg] {
            for (kvui::TkvGrid *g : dlg->findChildren<kvui::TkvGrid *>())
                if (g->isVisible() && columnOf(g, QStringLiteral("LISTE")) >= 0 && columnOf(g, QStringLiteral("ART_VERSAND_BRIEF")) >= 0)
                    return g;
            return static_cast<kvui::TkvGrid *>(nullptr);
        };
        ASSERT_TRUE(w.WaitUntil([grid] { return grid() && grid()->Model()->rowCount() == 1; }, 3000)) << "the letter row";
        w.Shot(QStringLiteral("settings_labor_warnbriefe"));
        // the two columns a person tells apart by their headings
        const auto [article, layout] = w.Gui([grid] {
            QAbstractItemModel *m = grid()->View()->model();
            return std::pair{m->headerData(columnOf(grid(), QStringLiteral("ART_VERSAND_BRIEF")), Qt::Horizontal).toString(),
                             m->headerData(columnOf(grid(), QStringLiteral("LISTE")), Qt::Horizontal).toString()};
        });
        EXPECT_NE(article, layout);

        // the layout typed into its column, its list inside the dialog with the names whole
        ASSERT_TRUE(w.Click([grid] { return cellInSight(grid(), 0, QStringLiteral("LISTE")); }));
        w.Type(QStringLiteral("LT"));
        w.Return();
        const bool listed = w.WaitUntil([] { return OpenList() != nullptr && !OpenListShows(QStringLiteral("LT001")).isEmpty(); }, 2000);
        w.Shot(QStringLiteral("settings_labor_layout_list"));
        ASSERT_TRUE(listed) << "the layouts' list opens: " << w.Gui([] { return ShownBox() ? ShownBox()->text() : OpenListTexts(); }).toStdString();
        // between the dialog's edges, not past its right one
        const auto [dialog, list] = w.Gui([dlg] { return std::pair{dlg->geometry(), Need(OpenList(), "the list")->window()->geometry()}; });
        EXPECT_TRUE(list.left() >= dialog.left() && list.right() <= dialog.right())
            << "the list " << list.left() << ".." << list.right() << " lies inside the dialog " << dialog.left() << ".." << dialog.right();
        const QString cut = w.Gui([] {
            QAbstractItemView *v = Need(OpenList(), "the list");
            auto *t = qobject_cast<QTableView *>(v);
            QStringList out;
            for (int r = 0; t && r < t->model()->rowCount(); ++r)
                for (int c = 0; c < t->model()->columnCount(); ++c) {
                    const QString text = t->model()->index(r, c).data().toString();
                    if (!t->isColumnHidden(c) && !text.isEmpty() && t->columnWidth(c) < t->fontMetrics().horizontalAdvance(text) + 6)
                        out << text;
                }
            return out.join(QStringLiteral(", "));
        });
        EXPECT_EQ(cut, QString()) << "names cut in the list";
        EXPECT_TRUE(ChooseInOpenListByKeys(w, [](const QString &t) { return t.startsWith(QStringLiteral("LT001")); }));
        EXPECT_TRUE(w.WaitUntil([grid] { return gridText(grid(), 0, QStringLiteral("LISTE")).startsWith(QStringLiteral("LT001")); }, 2000))
            << gridText(grid(), 0, QStringLiteral("LISTE")).toStdString();
        closeWindow(w, dlg.data());
    });
}

// The test barcodes typed as a person types them on the laboratory's page "Ba&rcode": Einfg in the
// grid, a number, Return, the next number, Return; "Speichern" stores both without a word, the
// empty row the last Return opened dropped.
TEST_P(SettingsWalk, TestBarcodesTypedWithReturnAreStoredBySpeichern)
{
    Reorganise();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Einstellungen); });
        const QPointer<TfmEinstellungen> dlg = w.WaitForWindow<TfmEinstellungen>();
        ASSERT_FALSE(dlg.isNull()) << "the settings dialog opens";
        ASSERT_TRUE(w.Click([dlg] { return TreeEntryRect(dlg, QStringLiteral("Labor")); }));
        ASSERT_TRUE(w.WaitUntil([dlg] { return shownPage(dlg, QStringLiteral("Labor")) != nullptr; }, 2000));
        TfrLabor *page = w.Gui([dlg] { return dlg->PageOf<TfrLabor>(); });
        ASSERT_NE(page, nullptr);
        w.Alt('r');
        const auto grid = [page]() -> kvui::TkvGrid * {
            kvui::TkvGrid *g = page->Grid(QStringLiteral("Barcode"));
            return g && g->isVisible() ? g : nullptr;
        };
        ASSERT_TRUE(w.WaitUntil([grid] { return grid() != nullptr; }, 2000)) << "the page Barcode";
        ASSERT_TRUE(w.Click([grid] { return ScreenRect(grid()->View()->viewport()); })) << "the grid of the test barcodes";
        w.Key(Qt::Key_Insert);
        for (const QString &code : {QStringLiteral("4711"), QStringLiteral("4712")}) {
            w.Type(code);
            w.Return();
        }
        w.Settle(100);
        w.Shot(QStringLiteral("settings_test_barcodes_typed"));
        ASSERT_TRUE(w.Click([dlg] { return ScreenRect(dlg->btnSpeichern); })) << "Speichern";
        NoMessage(w, "Speichern");
        EXPECT_TRUE(w.WaitUntil([dlg] { return dlg.isNull() || !dlg->isVisible(); }, 3000)) << "Speichern closes";
    });
    EXPECT_EQ(count("select count(*) from KV_BARCODE where STATUS=2 and NUMMER in ('00004711','00004712')"), 2);
    EXPECT_EQ(count("select count(*) from KV_BARCODE"), 2) << "no empty barcode";
}

INSTANTIATE_TEST_SUITE_P(Embedded, SettingsWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace
