// The list container on a grid with bands, its tree chooser, and the grid helpers.
#include "foundation/Hvs_ini.h"
#include "foundation/ui/hvsCX_Tools.h"
#include "foundation/ui/hvsCheckTreeView.h"
#include "foundation/ui/hvsCxListe.h"
#include "foundation/ui/kvCxTools.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_grid.h"
#include "support/kv_test.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QScopeGuard>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

// Shared set-up for the grid tests. C++ destroys the members in reverse order: lc goes first, then
// w with its children tabs and grid, then the data source and dataset, and the temporary folder
// last, after the ini file that lives in it. Keep that order when adding a member.
struct Window {
    kvtest::TempDir dir;
    ThvsIniFile ini{dir.file("t.ini")};
    TMemData ds;
    TDataSource src{&ds};
    QWidget w;
    QTabBar *tabs = new QTabBar(&w);
    kvui::TkvGrid *grid = new kvui::TkvGrid(&w);
    TcxListenContainer lc{&w};
    Window()
    {
        for (const char *f : {"NR", "NAME", "FETT", "EIW", "KZ"})
            ds.AddField(f, ftInteger);
        ds.Open();
        // NAME is twice NR, giving 18, 20 and 200, while FETT, EIW and KZ are never set and so
        // stay null. The NR values are chosen because 9, 10, 100 sorts differently as numbers and
        // as text.
        for (int i : {9, 10, 100}) {
            ds.Append();
            ds.FieldByName("NR")->SetAsInteger(i);
            ds.FieldByName("NAME")->SetAsInteger(i * 2);
            ds.Post();
        }
        grid->SetDataSource(&src);
        grid->SetBands({{"Lieferant"}, {"Inhaltsstoffe"}, {"Keime"}});
        QList<kvui::TkvColumn> cols;
        // The number is the index into the bands set above: NR and NAME lie under band 0, FETT and
        // EIW under band 1, and KZ alone under band 2, so hiding KZ empties that band.
        const std::pair<const char *, int> c[] = {{"NR", 0}, {"NAME", 0}, {"FETT", 1}, {"EIW", 1}, {"KZ", 2}};
        for (auto [name, band] : c) {
            kvui::TkvColumn col(name);
            col.Band = band;
            cols << col;
        }
        grid->SetColumns(cols);
        auto *l = new QVBoxLayout(&w);
        l->addWidget(tabs);
        l->addWidget(grid);
        lc.GridView = grid;
        lc.Ini = &ini;
        lc.IniGroup = "fmDemo";
        // NR is in neither of the two lists below; being named here keeps it shown whichever list
        // is active.
        lc.EnableFields = QStringList{"NR"};
        auto add = [&](const char *caption, QStringList fields) {
            ThvsListeItem *i = lc.AddListe();
            i->Caption = caption;
            i->VisibleFields = fields;
        };
        add("Alle", {"NAME", "FETT", "EIW", "KZ"});
        add("Inh", {"FETT", "EIW"});
        // Loaded runs once grid, ini file, group and lists are in place, and the tab bar is
        // attached after it. The tabs then carry the list captions, and list 0, "Alle", is in
        // effect.
        lc.Loaded();
        ThvsTabBarTarget t(tabs);
        lc.AssignToTabControl(t);
        w.resize(600, 300);
    }
    // Reads the flag from the grid's model, so it also works before the window is shown. The field
    // must be one of the grid's columns, because its position is used as an index without a check.
    bool shown(const char *field) { return grid->Model()->Columns()[grid->Model()->ColumnOfField(field)].Visible; }
};

TEST(TcxListenContainer, ListsDecideColumnsAndBands)
{
    Window win;
    EXPECT_EQ(win.tabs->count(), 2);
    EXPECT_EQ(win.tabs->tabText(1), "Inh");
    EXPECT_TRUE(win.shown("KZ"));
    // List 1 names only FETT and EIW: NAME and KZ go, NR stays through EnableFields.
    win.lc.AssignListe(1);
    EXPECT_TRUE(win.shown("NR")) << "always shown";
    EXPECT_FALSE(win.shown("NAME"));
    EXPECT_FALSE(win.shown("KZ"));
    EXPECT_TRUE(win.lc.BandVisible(0));
    EXPECT_FALSE(win.lc.BandVisible(2)) << "a band without shown columns is hidden";
    // BandVisible already answers before the window is shown; the band rectangles are read only
    // after showing it and letting the layout events run.
    win.w.show();
    QApplication::processEvents();
    EXPECT_TRUE(win.grid->BandRect(2).isEmpty());
    EXPECT_FALSE(win.grid->BandRect(1).isEmpty());
}

TEST(TcxListenContainer, TreeChooserSavesAndRestoresTheDesign)
{
    Window win;
    ThvsListeItem *item = win.lc.GetListe(1);
    // unchecking one column of a band
    TcxListenContainer::OnChooserShown() = [](TfmCxListenEditor &dlg) {
        // The hook plays the user while Edit() has the dialog open. A failed ASSERT leaves only
        // this lambda, not the test around it.
        ThvsCheckTreeView *tree = dlg.Tree();
        ASSERT_EQ(tree->topLevelItemCount(), 3); // Lieferant, Inhaltsstoffe, Keime (KZ alone)
        EXPECT_EQ(tree->topLevelItem(2)->text(0), "Keime");
        auto *inh = tree->Node(tree->topLevelItem(1));
        // The band's children are its columns FETT and EIW in grid order, so child 1 below is EIW
        // and FETT is what remains.
        ASSERT_EQ(inh->childCount(), 2);
        tree->Node(inh->child(1))->SetChecked(false);
        // Save takes over the check marks and accept then closes the dialog, which makes Edit()
        // return true.
        dlg.Save();
        dlg.accept();
    };
    EXPECT_TRUE(item->Edit());
    EXPECT_EQ(item->VisibleFields, QStringList{"FETT"});
    // The list fetched with index 1 is stored under "Item1" in the container's IniGroup; the
    // stored text ends with a comma even for a single field.
    EXPECT_EQ(win.ini.ReadString("fmDemo", "Item1", ""), "FETT,");
    // "&Vorgabe": the design again, and no stored list
    TcxListenContainer::OnChooserShown() = [](TfmCxListenEditor &dlg) {
        EXPECT_TRUE(dlg.btVorgabe()->isEnabled());
        // ClickFocus means the button takes the focus from the mouse but is skipped by the Tab
        // key.
        EXPECT_EQ(dlg.btVorgabe()->focusPolicy(), Qt::ClickFocus);
        // The click is enough: the hook calls neither Save nor accept here, and Edit() still
        // returns true.
        dlg.btVorgabe()->click();
    };
    EXPECT_TRUE(item->Edit());
    EXPECT_EQ(item->VisibleFields, (QStringList{"FETT", "EIW"}));
    // The entry is removed rather than overwritten with "FETT,EIW,", so the list follows the
    // design again.
    EXPECT_FALSE(win.ini.ValueExists("fmDemo", "Item1"));
    // The hook is reached without an instance and therefore outlives this window; left set, it
    // would run in the next chooser another test opens.
    TcxListenContainer::OnChooserShown() = nullptr;
}

// Required columns get the required style on their header, read-only columns the read-only
// style on their cells; without styles (or with StyleDefault off) nothing is marked.
TEST(TcxListenContainer, RequiredHeadersAndReadOnlyContents)
{
    // The two styles differ in colour and in the last value: the required style makes the header
    // bold, the read-only one does not. The middle colour is left invalid in both.
    const kvui::TkvCellStyle required{QColor(192, 220, 192), QColor(), true};
    const kvui::TkvCellStyle readOnly{QColor(241, 239, 226), QColor(), false};
    struct Case {
        bool styles, styleDefault;
    };
    // Only the first case may mark anything: the second has no styles, the third has styles but
    // StyleDefault off.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        hvsCxListe::SetListStyles(c.styles ? &required : nullptr, c.styles ? &readOnly : nullptr);
        // The styles are set for all containers and are passed as pointers to locals of this test,
        // so they must be taken back at the end of each round. As the guard is declared before the
        // window and the container, it runs after both are gone.
        const auto unset = qScopeGuard([] { hvsCxListe::SetListStyles(nullptr, nullptr); });
        kvtest::TempDir dir;
        ThvsIniFile ini(dir.file("s.ini"));
        TMemData ds;
        for (const char *f : {"NR", "NAME", "JOB"})
            ds.AddField(f, ftInteger);
        ds.Open();
        ds.Append();
        ds.FieldByName("NR")->SetAsInteger(1);
        ds.Post();
        TDataSource src(&ds);
        QWidget w;
        auto *grid = new kvui::TkvGrid(&w);
        grid->SetDataSource(&src);
        QList<kvui::TkvColumn> cols{kvui::TkvColumn("NR"), kvui::TkvColumn("NAME"), kvui::TkvColumn("JOB")};
        // Column 2 is JOB. It is the read-only one, while NR is required and NAME is neither,
        // which makes NAME the control for both checks.
        cols[2].ReadOnly = true;
        grid->SetColumns(cols);
        TcxListenContainer lc(&w);
        lc.Ini = &ini;
        lc.GridView = grid;
        lc.StyleDefault = c.styleDefault;
        lc.RequiredFields = QStringList{"NR"};
        // Fields, grid and StyleDefault are all set before this call, and the marks are checked
        // straight after it.
        lc.Loaded();
        const bool marked = c.styles && c.styleDefault;
        kvui::TkvDataSetModel *m = grid->Model();
        // Without a mark the model returns no value, which converts to an invalid QColor equal to
        // QColor(), so one comparison serves all three cases.
        EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
                  marked ? QColor(192, 220, 192) : QColor());
        EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(), marked);
        EXPECT_FALSE(m->headerData(1, Qt::Horizontal, Qt::BackgroundRole).isValid());
        EXPECT_EQ(m->data(m->index(0, 2), Qt::BackgroundRole).value<QColor>(), marked ? QColor(241, 239, 226) : QColor());
        EXPECT_FALSE(m->data(m->index(0, 1), Qt::BackgroundRole).isValid());
        if (marked) {
            // a cell style of the window still wins over the column's
            grid->SetCellStyle([](int, const QString &f, kvui::TkvCellStyle &st) {
                if (f == "JOB")
                    st.Background = Qt::red;
            });
            // The model gives the new colour at once, though the function was set after Loaded had
            // already marked the column.
            EXPECT_EQ(m->data(m->index(0, 2), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
            w.resize(400, 120);
            w.show();
            QApplication::processEvents();
            // The picture is written only when the variable names a folder. Qt does not create
            // that folder, and the result of save is not checked.
            if (const QString shots = qEnvironmentVariable("KV_UI_SHOTS"); !shots.isEmpty())
                w.grab().save(shots + "/list_styles.png");
        }
    }
}

// The layout items of a window part are offered in the tree chooser before the bands, their
// visibility is kept per user, and "&Vorgabe" brings back the design.
TEST(TcxListenContainer, LayoutItemsInTheTreeChooser)
{
    Window win;
    auto *layout = new QWidget(&win.w);
    auto *adr = new QGroupBox("Adresse", layout);
    auto *ort = new QWidget(adr);
    // The object name is the key under which the item's visibility is stored in the ini file.
    ort->setObjectName("liOrt");
    (new QLabel("&Ort", adr))->setBuddy(ort);
    auto *tel = new QWidget(adr);
    tel->setObjectName("liTel");
    (new QLabel("Telefon", adr))->setBuddy(tel);
    auto *bem = new QGroupBox("Bemerkung", layout);
    auto *memo = new QWidget(bem);
    memo->setObjectName("liMemo");
    // No label has this item as its buddy, so its window title serves as its text in the chooser.
    memo->setWindowTitle("Bemerkungstext");
    memo->hide(); // hidden as designed
    // the user had hidden the phone before
    win.ini.WriteInteger("fmDemo_Layout", "liTel", 1);
    // A second container on the same grid, ini file and group as the one in Window, this time with
    // a LayoutControl. It is declared after win, so it is destroyed first.
    TcxListenContainer lc(&win.w);
    lc.GridView = win.grid;
    lc.LayoutControl = layout;
    lc.Ini = &win.ini;
    lc.IniGroup = "fmDemo";
    lc.AddListe()->VisibleFields = QStringList{"NAME", "FETT"};
    lc.Loaded();
    // The design is what the widgets showed before the user's entries were applied: liTel is
    // listed although it is hidden by now, and liMemo is missing because it was hidden from the
    // start.
    EXPECT_EQ(lc.DesignedLayoutItems(), (QStringList{"liOrt", "liTel"}));
    EXPECT_TRUE(tel->isHidden());
    EXPECT_FALSE(adr->isHidden());
    // isHidden reports the widget's own state, so these checks work although the window is never
    // shown.
    EXPECT_TRUE(bem->isHidden()) << "a group without a shown item disappears";

    TcxListenContainer::OnChooserShown() = [&](TfmCxListenEditor &dlg) {
        ThvsCheckTreeView *tree = dlg.Tree();
        // Guards the accesses to items 0 to 2 below, which would otherwise be null pointers.
        ASSERT_GE(tree->topLevelItemCount(), 4);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), "Adresse");
        EXPECT_EQ(tree->topLevelItem(1)->text(0), "Bemerkung");
        EXPECT_EQ(tree->topLevelItem(2)->text(0), "Lieferant") << "bands after the layout";
        auto *a = tree->Node(tree->topLevelItem(0));
        // Only the two named items appear under the group; their labels supply the texts, with the
        // "&" of "&Ort" taken out.
        ASSERT_EQ(a->childCount(), 2);
        EXPECT_EQ(a->child(0)->text(0), "Ort");
        EXPECT_TRUE(tree->Node(a->child(0))->Checked());
        // The check mark follows the stored 1 for liTel, not the design.
        EXPECT_FALSE(tree->Node(a->child(1))->Checked());
        EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "Bemerkungstext");
        if (const QString shots = qEnvironmentVariable("KV_UI_SHOTS"); !shots.isEmpty()) {
            tree->expandAll();
            QApplication::processEvents();
            dlg.grab().save(shots + "/list_tree_chooser_layout.png");
        }
        tree->Node(a->child(0))->SetChecked(false);
        // Bemerkung is in the tree although its group box is hidden at this moment; otherwise the
        // user could never bring the item back.
        tree->Node(tree->topLevelItem(1)->child(0))->SetChecked(true);
        dlg.Save();
        dlg.accept();
    };
    EXPECT_TRUE(lc.GetListe(0)->Edit());
    EXPECT_TRUE(ort->isHidden());
    EXPECT_FALSE(memo->isHidden());
    EXPECT_TRUE(adr->isHidden()) << "both address items off";
    EXPECT_FALSE(bem->isHidden());
    EXPECT_EQ(win.ini.ReadInteger("fmDemo_Layout", "liOrt", 0), 1);
    // liMemo had no entry before; switching it on stores a 2, which overrides the hidden state of
    // the design.
    EXPECT_EQ(win.ini.ReadInteger("fmDemo_Layout", "liMemo", 0), 2);

    // "&Vorgabe": the designed items again, stored
    TcxListenContainer::OnChooserShown() = [](TfmCxListenEditor &dlg) {
        EXPECT_TRUE(dlg.btVorgabe()->isEnabled());
        dlg.btVorgabe()->click();
    };
    EXPECT_TRUE(lc.GetListe(0)->Edit());
    TcxListenContainer::OnChooserShown() = nullptr;
    EXPECT_FALSE(ort->isHidden());
    EXPECT_FALSE(tel->isHidden());
    EXPECT_TRUE(memo->isHidden());
    // Unlike the column list, whose entry is deleted, the layout items are written out with their
    // designed state: 2 for liTel, 1 for liMemo.
    EXPECT_EQ(win.ini.ReadInteger("fmDemo_Layout", "liTel", 0), 2);
    EXPECT_EQ(win.ini.ReadInteger("fmDemo_Layout", "liMemo", 0), 1);
}

TEST(GridHelpers, SelectedValuesRowsAndRadioButtons)
{
    Window win;
    win.w.show();
    QApplication::processEvents();
    QTableView *v = win.grid->View();
    v->setSelectionMode(QAbstractItemView::MultiSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    // no selection: no row, focus on the first
    int calls = 0;
    // Starts on the last record so that the move to record 1 can be seen even though the callback
    // never runs.
    win.ds.SetRecNo(3);
    kvCxTools::ForEachRow(true, win.grid, [&](int) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(win.ds.RecNo(), 1);
    for (int r = 0; r < 3; ++r)
        v->selectionModel()->select(v->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QString text;
    hvsCX_Tools::SelectedValuesCommaText(win.grid, "NR", text);
    // The values come sorted as text, where "10" and "100" stand before "9", and not in row order.
    EXPECT_EQ(text, "10,100,9");
    QList<int> seen;
    // The dataset is moved to each row before the callback, so the field can be read directly. The
    // row number r adds nothing to the value.
    kvCxTools::ForEachRow(false, win.grid, [&](int r) { seen << win.ds.FieldByName("NR")->AsInteger() + 0 * r; });
    EXPECT_EQ(seen, (QList<int>{9, 10, 100}));
    // Rows count from 0: row 1 has NR 10 and so NAME 20. The last argument is returned for a null
    // value, as the FETT check below shows.
    EXPECT_EQ(hvsCX_Tools::GridValueAsInteger(win.grid, "NAME", 1, -1), 20);
    EXPECT_TRUE(hvsCX_Tools::GridValueIsNull(win.grid, "FETT", 1));
    EXPECT_EQ(hvsCX_Tools::GridValueAsInteger(win.grid, "FETT", 1, -1), -1);
    EXPECT_FALSE(hvsCX_Tools::GridValuesEqual(win.grid, "NR", 0, 1));
    // An unknown field is equal to nothing, not even when a row is compared with itself.
    EXPECT_FALSE(hvsCX_Tools::GridValuesEqual(win.grid, "GIBTS", 0, 0));
    QVariant val;
    EXPECT_FALSE(kvCxTools::GetGridValue(val, win.grid, "FETT", 0));
    EXPECT_TRUE(kvCxTools::GetGridValue(val, win.grid, "NR", 2));
    EXPECT_EQ(val.toInt(), 100);

    QWidget box;
    QButtonGroup group;
    for (int tag : {1, 2, 3, 35}) {
        auto *b = new QRadioButton(QString::number(tag), &box);
        // The number is read from the "Tag" property, not from the button's id in the group.
        b->setProperty("Tag", tag);
        group.addButton(b);
    }
    kvCxTools::EnableRadioButtons(&group, 0, 3);
    QList<bool> enabled;
    // QButtonGroup returns the buttons in the order they were added, so the four flags belong to
    // tags 1, 2, 3 and 35. Tag 35 shares the result of tag 3, as 35 = 32 + 3.
    for (QAbstractButton *b : group.buttons())
        enabled << b->isEnabled();
    EXPECT_EQ(enabled, (QList<bool>{false, false, true, true})) << "tag 35 is bit 3";
    kvCxTools::EnableRadioButtons(&group, 0, 0);
    for (QAbstractButton *b : group.buttons())
        EXPECT_FALSE(b->isEnabled());
}

TEST(GridHelpers, LayoutItemsHiddenAndTheirGroup)
{
    kvtest::TempDir dir;
    ThvsIniFile ini(dir.file("l.ini"));
    QWidget root;
    auto *g = new QGroupBox("Gruppe", &root);
    auto *a = new QLabel("a", g);
    a->setObjectName("liA");
    auto *b = new QLabel("b", g);
    b->setObjectName("liB");
    b->hide();
    hvsCX_Tools::SaveLayoutVisibility(ini, "fm_Layout", &root);
    EXPECT_EQ(ini.ReadInteger("fm_Layout", "liA", 0), 2);
    EXPECT_EQ(ini.ReadInteger("fm_Layout", "liB", 0), 1);
    // Overwrites the 2 just saved for liA, so that only loading can be what hides it.
    ini.WriteInteger("fm_Layout", "liA", 1);
    hvsCX_Tools::LoadLayoutVisibility(ini, "fm_Layout", &root);
    EXPECT_TRUE(a->isHidden());
    // The result tells whether an item is still shown. With a and b both hidden the group box goes
    // too, and showing b alone brings it back.
    EXPECT_FALSE(hvsCX_Tools::UpdateGroupVisibility(&root, true));
    EXPECT_TRUE(g->isHidden());
    b->setHidden(false);
    EXPECT_TRUE(hvsCX_Tools::UpdateGroupVisibility(&root, true));
    EXPECT_FALSE(g->isHidden());
}

TEST(GridHelpers, AutoSizingShowsTruncatedHeadersAndHoldsTheWidth)
{
    Window win;
    QList<kvui::TkvColumn> cols = win.grid->Model()->Columns();
    cols[2].Caption = "Fettgehalt in Prozent der Probe";
    cols[2].Width = 20;
    // no room to spare: the grid itself would widen a cut column into it before the helper looks
    cols[0].Width = 4000;
    win.grid->SetColumns(cols);
    TcxGridDesignHelper helper;
    int sized = 0;
    // Set before the helper gets its view and mode, so the first sizing is counted as well.
    helper.OnRuntimeSizing = [&](QObject *) { ++sized; };
    helper.SetView(win.grid);
    helper.SetRuntimeSizing(TcxhvsRuntimeSize::rsAuto);
    win.w.resize(900, 300);
    win.w.show();
    // The sizing comes with the event processing, so the window is repainted until the callback
    // reports it, at most five times.
    for (int i = 0; i < 5 && sized == 0; ++i) {
        win.grid->View()->viewport()->update();
        QApplication::processEvents();
    }
    ASSERT_GT(sized, 0);
    QTableView *v = win.grid->View();
    const int need = v->horizontalHeader()->sectionSizeHint(2);
    EXPECT_GE(v->columnWidth(2), need);
    // No events are processed between this line and the check: the helper must correct the width
    // while it is being set.
    v->setColumnWidth(2, 10);
    EXPECT_GE(v->columnWidth(2), need) << "not narrower than its content";
}

// A band caption wider than its columns widens them evenly, each share rounded up (the grid does
// it itself: the helper's sizing keeps it).
TEST(GridHelpers, AutoSizingWidensColumnsUnderALongBandCaption)
{
    Window win;
    win.grid->SetBands({{"Lieferant"}, {"Inhaltsstoffe der Anlieferungsmilch im Monatsmittel"}, {"Keime"}});
    QList<kvui::TkvColumn> cols = win.grid->Model()->Columns();
    // Both columns of band 1 start far too narrow for the long caption, so whatever width they end
    // up with comes from the sizing.
    cols[2].Width = 30;
    cols[3].Width = 30;
    win.grid->SetColumns(cols);
    TcxGridDesignHelper helper;
    helper.SetView(win.grid);
    helper.SetRuntimeSizing(TcxhvsRuntimeSize::rsAuto);
    win.w.resize(1000, 300);
    win.w.show();
    for (int i = 0; i < 5; ++i) {
        win.grid->View()->viewport()->update();
        QApplication::processEvents();
    }
    // Measured in the grid's own font, so the limit fits whatever font the machine running the
    // test has.
    const int text = QFontMetrics(win.grid->font()).horizontalAdvance(win.grid->Bands()[1].Caption);
    EXPECT_GE(win.grid->BandRect(1).width(), text);
    // both columns share the widening, beyond what their own headers need
    for (int c : {2, 3})
        EXPECT_GT(win.grid->ColumnWidth(c), win.grid->View()->horizontalHeader()->sectionSizeHint(c) + 20) << c;
    EXPECT_LT(win.grid->BandRect(2).width(), text) << "a short caption widens nothing";
    if (const QString shots = qEnvironmentVariable("KV_UI_SHOTS"); !shots.isEmpty())
        win.w.grab().save(shots + "/grid_band_sizing.png");
}

} // namespace

#include "foundation/ui/hvsListeEditor.h"
#include <QListWidget>

namespace {

TEST(TfmListeAuswahlFelder, FieldsGoBackToTheirPlace)
{
    // The first list holds all fields in their fixed order, the second the chosen ones in display
    // order. The left side therefore starts with A and C, the right side with D and B.
    TfmListeAuswahlFelder dlg({"A", "B", "C", "D"}, {"D", "B"});
    EXPECT_EQ(dlg.windowTitle(), "Anzeige einstellen");
    QListWidget *left = dlg.lbVerfuegbar(), *right = dlg.lbAngezeigt();
    EXPECT_EQ(left->count(), 2);
    right->item(1)->setSelected(true); // B
    dlg.Remove();
    QStringList l;
    for (int i = 0; i < left->count(); ++i)
        l << left->item(i)->text();
    // B returns between A and C, its place in the full list, and is not appended at the end.
    EXPECT_EQ(l, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(dlg.Chosen(), QStringList{"D"});
    // Index 2 is C only because B has come back before. Add then puts it behind D, since chosen
    // fields keep the order in which they were added.
    left->item(2)->setSelected(true); // C
    dlg.Add();
    EXPECT_EQ(dlg.Chosen(), (QStringList{"D", "C"}));
    dlg.RemoveAll();
    EXPECT_TRUE(dlg.Chosen().isEmpty());
    EXPECT_EQ(left->count(), 4);
    dlg.AddAll();
    // AddAll follows the full list, so the earlier order with D in front is lost.
    EXPECT_EQ(dlg.Chosen(), (QStringList{"A", "B", "C", "D"}));
}

} // namespace

#include "platform/ui/kv_dbedits.h"

namespace {

TEST(hvsListe_ui, RequiredEditorsAreMarked)
{
    TMemData ds;
    for (const char *f : {"NAME", "ORT", "PLZ"})
        ds.AddField(f, ftString, 20);
    ds.Open();
    TDataSource src(&ds);
    ThvsListenContainer lc;
    lc.DataSet = &ds;
    lc.RequiredFields = QStringList{"NAME", "ORT"};
    QWidget form;
    // The editors are grandchildren of the form. A search that is not recursive sees only the
    // panel and marks nothing.
    auto *panel = new QWidget(&form);
    auto *name = new kvui::TkvDBEdit(panel);
    auto *ort = new kvui::TkvDBEdit(panel);
    auto *plz = new kvui::TkvDBEdit(panel);
    const std::pair<kvui::TkvDBEdit *, const char *> binds[] = {{name, "NAME"}, {ort, "ORT"}, {plz, "PLZ"}};
    for (auto [e, f] : binds) {
        e->SetDataSource(&src);
        e->SetDataField(f);
    }
    auto *label = new QLabel("Name", panel);
    // The buddy link is how the label is found: it turns bold and green together with its editor.
    label->setBuddy(name);
    // Taken before any marking. It also serves for plz, which has the same class and parent.
    const QColor before = ort->palette().color(QPalette::Base);
    hvsListe_ui::MarkRequiredControls(&form, lc, false);
    EXPECT_FALSE(label->font().bold()) << "not recursive: the panel's editors stay";
    hvsListe_ui::MarkRequiredControls(&form, lc, true);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(ort->palette().color(QPalette::Base), QColor(192, 220, 192));
    EXPECT_EQ(plz->palette().color(QPalette::Base), before);
    // Taking the mark back must restore the earlier background exactly.
    hvsListe_ui::MarkRequiredControl(ort, false);
    EXPECT_EQ(ort->palette().color(QPalette::Base), before);
}

} // namespace
