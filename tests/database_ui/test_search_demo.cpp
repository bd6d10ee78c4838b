// A window with every product search class in grid columns and edits, on a product database.
#include "database/dm/ui/kvLetterColumns.h"
#include "database/dm/ui/kvSKlasseColumns.h"
#include "database/product/kvFieldKeys.h"
#include "database/product/kvInitialData.h"
#include "database/product/kvStdSearch.h"
#include "database/ui/hvsFIBSearchBrowser.h"
#include "database/ui/kvKeyFields.h"
#include "platform/core/kv_error.h"
#include "platform/data/kv_memdata.h"
#include "platform/ui/kv_grid.h"
#include "database/product_db.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

void keyClick(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

struct DemoWindow : QWidget {
    TMemData ds;
    TDataSource src{&ds};
    kv::fb::Transaction tr;
    TkvSearchBox box;
    kvui::TkvGrid *grid = new kvui::TkvGrid(this);
    QMap<QString, QWidget *> edits;

    explicit DemoWindow(kv::fb::Database &db) : tr(db, this, QStringLiteral("tr"))
    {
        setWindowTitle(QStringLiteral("Suchfelder"));
        for (const char *f : {"MOLKEREI", "LIEF_MOLK", "IEMPF", "N_ZZ", "ART", "SKL"})
            ds.AddField(f, ftInteger);
        ds.Open();
        box.SetDatabase(&db, &tr);
        box.SetDataSet(&ds);
        auto &molk = box.AddItem("MOLKEREI", "TkvsAdresse");
        static_cast<TkvsAdresse *>(molk.Properties())->SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
        static_cast<TkvsAdresse *>(box.AddItem("LIEF_MOLK", "TkvsAdresse").Properties())->SetUmfang(TKVAdresse::adLieferant);
        static_cast<TkvsAdresse *>(box.AddItem("IEMPF", "TkvsAdresse").Properties())->SetUmfang(TKVAdresse::adInfoEmpf);
        auto *zz = static_cast<TkvsSchluessel *>(box.AddItem("N_ZZ", "TkvsSchluessel").Properties());
        zz->SetGruppe(8);
        zz->SetAnzeige(TKVSchlAnzeige::saKurznameText);
        static_cast<TkvsProbenart *>(box.AddItem("ART", "TkvsProbenart").Properties())->KurzText = false;
        box.GetItem(4).Properties()->Refresh(false);
        box.AddItem("SKL", "TkvsMolkSKlasse");
        box.SetMolkerei(2012);

        grid->SetDataSource(&src);
        QList<kvui::TkvColumn> cols;
        const std::pair<const char *, const char *> captions[] = {{"MOLKEREI", "Molkerei"}, {"LIEF_MOLK", "Lieferant"},
                                                                  {"IEMPF", "Infoempf."}, {"N_ZZ", "Note ZZ"},
                                                                  {"ART", "Probenart"}, {"SKL", "S-Klasse"}};
        auto *form = new QFormLayout;
        for (auto [field, caption] : captions) {
            kvui::TkvColumn c(field);
            c.Caption = caption;
            c.Width = 150;
            cols << c;
            QWidget *e = hvsFIBSearchBox_ui::CreateEdit(*box.ItemOf(field), &src, this);
            e->setObjectName(field);
            edits.insert(field, e);
            form->addRow(caption, e);
        }
        grid->SetColumns(cols);
        hvsFIBSearchBox_ui::AssignEditors(box, grid);
        auto *layout = new QHBoxLayout(this);
        layout->addWidget(grid, 2);
        layout->addLayout(form, 1);
        resize(1180, 300);
    }
    TkvSearchPopupEdit *popup(const char *f) { return static_cast<TkvSearchPopupEdit *>(edits.value(f)); }
    TCustomHvsFIBSearch &search(const char *f) { return *box.ItemOf(f)->Properties(); }
    void row(QVariantList values)
    {
        ds.Append();
        const char *fields[] = {"MOLKEREI", "LIEF_MOLK", "IEMPF", "N_ZZ", "ART", "SKL"};
        for (int i = 0; i < values.size(); ++i)
            ds.FieldByName(fields[i])->SetValue(values[i]);
        ds.Post();
    }
};

class SearchDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fb_ = new FbDatabase(FbMode::Embedded);
        p_ = new ProductDb(*fb_, fb_->siblingPath("suche"));
        ASSERT_EQ(p_->open(), iboNewFile);
        kvInitialData::CreateInitialData(p_->tr);
        ASSERT_TRUE(kvInitialData::RunReorganisation(p_->db, 0).ok());
        const char *rows[] = {
            "insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(2007,'Kurz','Molkerei Kurz','Kiel',0)",
            "insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(2007,7,1,0)",
            "insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(2012,'Nordmilch Ost','Nordmilch eG','Husum',0)",
            "insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(2012,12,1,0)",
            "insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(2013,'Nordmilch West','Nordmilch eG','Heide',0)",
            "insert into KV_MOLKEREI(ID,NUMMER,AKTIV,JOB) values(2013,13,1,0)",
            "insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(2100,'Ahrens','Hof Ahrens','Bredstedt',0)",
            "insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(2100,'2020-01-01',2012,0)",
            "insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,AKTIV,ANMELDUNG,JOB) values(3100,2012,2100,42,1,'2020-01-01',0)",
            "insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(2200,'Amt','Veterinäramt','Schleswig',0)",
            "insert into KV_INFOEMPF(ID,NUMMER,AKTIV,JOB) values(2200,5,1,0)",
            "insert into KV_MOLK_SKL(ID,MOLKEREI,NUMMER,BEZEICHNUNG,JOB) values(4001,2012,1,'Standard',0)",
            "insert into KV_MOLK_SKL(ID,MOLKEREI,NUMMER,BEZEICHNUNG,JOB) values(4002,2012,2,'Premium',0)",
        };
        for (const char *sql : rows)
            p_->exec(QString::fromUtf8(sql));
    }
    static void TearDownTestSuite()
    {
        delete p_;
        delete fb_;
    }
    void SetUp() override
    {
        win = std::make_unique<DemoWindow>(p_->db);
        win->row({2007, 3100, 2200, 1, 1, 4002});
        win->row({0, 0, 0, 0, 0, 0});
        win->row({4711, 4711, 4711, 4711, 4711, 4711});
        win->ds.First();
    }
    QString cell(int row, const char *field) { return win->grid->Model()->RowDisplayText(row, field); }
    static FbDatabase *fb_;
    static ProductDb *p_;
    std::unique_ptr<DemoWindow> win;
};
FbDatabase *SearchDemo::fb_ = nullptr;
ProductDb *SearchDemo::p_ = nullptr;

TEST_F(SearchDemo, KeysShowTheirTexts)
{
    EXPECT_EQ(cell(0, "MOLKEREI"), "0007 - Kurz");
    EXPECT_EQ(cell(0, "LIEF_MOLK"), "000042");
    EXPECT_EQ(cell(0, "IEMPF"), "00005");
    EXPECT_EQ(cell(0, "SKL"), "2 - Premium");
    EXPECT_FALSE(cell(0, "N_ZZ").isEmpty());
    EXPECT_FALSE(cell(0, "ART").isEmpty());
    for (const char *f : {"MOLKEREI", "LIEF_MOLK", "IEMPF", "SKL"}) {
        EXPECT_EQ(cell(1, f), "") << f;
        EXPECT_EQ(cell(2, f), "[4711]") << f;
    }
    // editing shows the plain number; the cache spares the second lookup of a display
    EXPECT_EQ(win->ds.FieldByName("MOLKEREI")->Text(), "0007");
    const int before = win->search("MOLKEREI").LookupCount();
    cell(0, "MOLKEREI");
    EXPECT_EQ(win->search("MOLKEREI").LookupCount(), before);
}

// A window's key fields name no group: each takes the one the key table declares for its name, or
// for its set where the name holds another key there.
TEST_F(SearchDemo, KeyFieldsTakeTheirGroupsFromTheKeyTable)
{
    const kvui::TkvFieldTable table = {
        {.FieldName = "N_ZZ", .Key = true},
        {.FieldName = "MMENGE_BGR", .Key = true},
        {.FieldName = "BKZ", .Key = true},
        {.FieldName = "ANREDE", .Key = true},
        {.FieldName = "TYP", .Key = true, .KeySet = "IEMPF"},
        {.FieldName = "ART", .Key = true, .KeySet = "IBRIEFE"},
        {.FieldName = "Wert", .Key = true, .KeySet = "HEMM"},
        {.FieldName = "HEMM"},
    };
    TkvSearchBox box;
    box.SetDatabase(&p_->db, &win->tr);
    hvsFIBSearchBox_ui::AddKeyFields(box, table);
    const std::pair<const char *, int> groups[] = {{"N_ZZ", 8}, {"MMENGE_BGR", 2}, {"BKZ", 1}, {"ANREDE", 10},
                                                   {"TYP", 12}, {"ART", 17}, {"Wert", 11}};
    ASSERT_EQ(box.Count(), int(std::size(groups)));
    for (auto [field, group] : groups) {
        auto *s = dynamic_cast<TkvsSchluessel *>(box.ItemOf(QString::fromLatin1(field))->Properties());
        ASSERT_TRUE(s) << field;
        EXPECT_EQ(s->Gruppe(), group) << field;
    }
    // the same names elsewhere hold other things: the sample kind, the recipient's kind of another set
    EXPECT_STREQ(kvFieldKeys::Find(QStringLiteral("ART"))->ClassName, "TkvsProbenart");
    EXPECT_EQ(kvFieldKeys::Find(QStringLiteral("TYP")), nullptr);

    // the letter and S-class grids' key columns are all known to the key table; the information
    // letters' event is a key of its own group
    for (bool warn : {true, false})
        for (auto grid : {kvLetterColumns::TGrid::Lieferant, kvLetterColumns::TGrid::Molkerei, kvLetterColumns::TGrid::Labor})
            for (const kvui::TkvFieldDef &d : kvLetterColumns::Fields(warn, grid))
                if (d.Key) {
                    EXPECT_NO_THROW(kvFieldKeys::Group(d.FieldName, d.KeySet)) << d.FieldName.toStdString();
                }
    const kvui::TkvFieldTable info = kvLetterColumns::Fields(false, kvLetterColumns::TGrid::Labor);
    const kvui::TkvFieldDef *event = kvui::FindFieldDef(info, QStringLiteral("ART"));
    ASSERT_TRUE(event && event->Key);
    EXPECT_EQ(kvFieldKeys::Group(event->FieldName, event->KeySet), 17);
    for (auto grid : {kvSKlasseColumns::TGrid::Molkerei, kvSKlasseColumns::TGrid::Labor})
        for (const kvui::TkvFieldDef &d : kvSKlasseColumns::Parameter(grid))
            if (d.Key) {
                EXPECT_NO_THROW(kvFieldKeys::Group(d.FieldName, d.KeySet)) << d.FieldName.toStdString();
            }

    // a key field the table does not know, or whose key is no key group, is the window's fault
    for (const char *field : {"LIEFERANT", "MOLKEREI", "ART"}) {
        TkvSearchBox other;
        other.SetDatabase(&p_->db, &win->tr);
        EXPECT_THROW(hvsFIBSearchBox_ui::AddKeyFields(other, {{.FieldName = field, .Key = true}}), kv::Exception) << field;
    }
}

TEST_F(SearchDemo, TypedTextOneMatchSeveralOrNone)
{
    TkvSearchPopupEdit *e = win->popup("MOLKEREI");
    win->show();
    e->setFocus();
    win->ds.Edit();
    // one match: one query sets the key
    const int before = win->search("MOLKEREI").LookupCount();
    e->setText("12");
    e->setModified(true);
    EXPECT_TRUE(e->Commit());
    EXPECT_EQ(win->search("MOLKEREI").LookupCount(), before + 1);
    EXPECT_EQ(win->ds.FieldByName("MOLKEREI")->AsInteger(), 2012);
    // none
    for (const char *text : {"Xyz", "O'Brien"}) {
        e->setText(text);
        e->setModified(true);
        EXPECT_FALSE(e->Commit());
        EXPECT_EQ(e->LastError(), QString::fromUtf8(text) + " wurde nicht gefunden");
        EXPECT_EQ(win->ds.FieldByName("MOLKEREI")->AsInteger(), 2012);
    }
    // two: the browser on those two; Escape leaves the field
    e->setText("Nord");
    e->setModified(true);
    EXPECT_FALSE(e->Commit());
    ASSERT_NE(e->Popup(), nullptr);
    EXPECT_TRUE(e->Popup()->isVisible());
    EXPECT_EQ(win->search("MOLKEREI").ListDataSet().RecordCount(), 2);
    keyClick(e->Browser()->Grid()->View(), Qt::Key_Escape);
    EXPECT_FALSE(e->Popup()->isVisible());
    EXPECT_EQ(win->ds.FieldByName("MOLKEREI")->AsInteger(), 2012);
    // Return takes the row and moves on with Return
    e->setText("Nord");
    e->setModified(true);
    e->Commit();
    win->search("MOLKEREI").ListDataSet().Last();
    int sent = 0;
    auto send = win->box.OnSendKey;
    win->box.OnSendKey = [&](bool forward) {
        ++sent;
        EXPECT_TRUE(forward);
    };
    keyClick(e->Browser()->Grid()->View(), Qt::Key_Return);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(win->ds.FieldByName("MOLKEREI")->AsInteger(), 2013);
    win->box.OnSendKey = send;
    // blanks clear the key
    win->ds.FieldByName("MOLKEREI")->SetText("   ");
    EXPECT_TRUE(win->ds.FieldByName("MOLKEREI")->IsNull());
}

TEST_F(SearchDemo, DairyFilterKeyFilterAndSClasses)
{
    TCustomHvsFIBSearch &lief = win->search("LIEF_MOLK");
    win->box.SetMolkerei(12);
    EXPECT_TRUE(lief.TextToIdSQL.contains("KVP_FIND_LIEFERANT(12,'%s')")) << lief.TextToIdSQL.toStdString();
    win->box.SetMolkerei(0);
    EXPECT_TRUE(lief.TextToIdSQL.contains("KVP_FIND_LIEFERANT(null,'%s')"));
    EXPECT_TRUE(win->search("SKL").ListSQL.contains("where MOLKEREI=0"));
    win->box.SetMolkerei(2012);
    win->ds.Edit();
    win->ds.FieldByName("LIEF_MOLK")->SetText("42");
    EXPECT_EQ(win->ds.FieldByName("LIEF_MOLK")->AsInteger(), 3100);
    // S-class numbers: a text that is no number is refused plainly
    win->ds.FieldByName("SKL")->SetText("1");
    EXPECT_EQ(win->ds.FieldByName("SKL")->AsInteger(), 4001);
    try {
        win->ds.FieldByName("SKL")->SetText("1 or 1=1");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "\"1 or 1=1\" ist keine S-Klassen-Nummer");
    }
    EXPECT_EQ(win->ds.FieldByName("SKL")->AsInteger(), 4001);
    // keys of a group, a filter offers inactive ones too; setting the group drops the filter
    auto &zz = static_cast<TkvsSchluessel &>(win->search("N_ZZ"));
    EXPECT_EQ(zz.Alignment, TSearchAlignment::Center);
    p_->exec("update KV_SCHLUESSEL set AKTIV=0 where GRUPPE=8 and SCHLUESSEL=3");
    zz.SetFilter("1,3");
    zz.Refresh(false);
    ThvsFIBQuery &list = zz.ListDataSet();
    list.Close();
    list.Open();
    QList<int> keys;
    for (list.First(); !list.Eof(); list.Next())
        keys << list.FieldByName("SCHLUESSEL")->AsInteger();
    EXPECT_EQ(keys, (QList<int>{1, 3}));
    zz.SetGruppe(3);
    EXPECT_EQ(zz.Filter(), "");
    EXPECT_EQ(zz.Alignment, TSearchAlignment::Right);
    p_->exec("update KV_SCHLUESSEL set AKTIV=1 where GRUPPE=8 and SCHLUESSEL=3");
}

// The box follows its transaction by itself: a start drops the cached texts (AutoClear), a
// commit closes the lists, a commit retaining refreshes them; a transaction that goes first
// leaves the box without one.
TEST_F(SearchDemo, TheTransactionTellsTheBox)
{
    EXPECT_EQ(cell(0, "MOLKEREI"), "0007 - Kurz");
    ASSERT_TRUE(win->tr.active()) << "the lookup started it";
    p_->exec("update KV_ADRESSE set KURZ='Kurzweil' where ID=2007");
    EXPECT_EQ(cell(0, "MOLKEREI"), "0007 - Kurz") << "cached";
    win->tr.commit();
    win->tr.start(); // as the window's datasets do when they open again
    EXPECT_EQ(cell(0, "MOLKEREI"), "0007 - Kurzweil") << "read anew in the new transaction";

    TCustomHvsFIBSearch &zz = win->search("N_ZZ");
    ThvsFIBQuery &list = zz.ListDataSet();
    list.Open();
    win->tr.commitRetaining();
    EXPECT_TRUE(list.Active()) << "refreshed and opened again";
    win->tr.commit();
    EXPECT_FALSE(list.Active());

    // the window's datasets start the transaction again
    win->tr.start();
    EXPECT_EQ(cell(0, "MOLKEREI"), "0007 - Kurzweil");
    win->tr.rollback();
    win->box.AutoClear = false;
    p_->exec("update KV_ADRESSE set KURZ='Kurz' where ID=2007");
    win->tr.start();
    EXPECT_EQ(cell(0, "MOLKEREI"), "0007 - Kurzweil") << "AutoClear off keeps the texts";
    win->tr.rollback();
    win->box.AutoClear = true;
    win->tr.start();
    EXPECT_EQ(cell(0, "MOLKEREI"), "0007 - Kurz");
    win->tr.rollback();

    // an active transaction given to a box counts as started; one destroyed first is let go
    auto tr = std::make_unique<kv::fb::Transaction>(p_->db, "test", "tr");
    tr->start();
    TkvSearchBox other;
    other.SetDatabase(&p_->db, tr.get());
    other.AddItem("MOLKEREI", "TkvsAdresse");
    EXPECT_TRUE(other.GetItem(0).Properties()->GetKeyText(2007, true).startsWith("0007"));
    tr.reset();
    EXPECT_EQ(other.Transaction(), nullptr);
}

// A grid cell edits with the search too: two matches open the browser under the cell, Return
// takes the chosen row into the field.
TEST_F(SearchDemo, BrowserFromAGridCell)
{
    win->show();
    QApplication::processEvents();
    QTableView *v = win->grid->View();
    const int col = win->grid->Model()->ColumnOfField("MOLKEREI");
    const QModelIndex idx = win->grid->IndexOf(0, col);
    v->setCurrentIndex(idx);
    v->edit(idx);
    QApplication::processEvents();
    QLineEdit *editor = nullptr;
    for (QLineEdit *e : v->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "0007") << "the plain number while editing";
    editor->setText("Nord");
    keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QList<TfmHvsSearchBrowser *> browsers = win->findChildren<TfmHvsSearchBrowser *>();
    ASSERT_EQ(browsers.size(), 1);
    TfmHvsSearchBrowser *b = browsers.first();
    ASSERT_TRUE(b->isVisible());
    TCustomHvsFIBSearch &molk = win->search("MOLKEREI");
    EXPECT_EQ(molk.ListDataSet().RecordCount(), 2);
    EXPECT_EQ(win->ds.FieldByName("MOLKEREI")->AsInteger(), 2007) << "nothing taken yet";
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        QPixmap shot = win->grab();
        QPainter painter(&shot);
        painter.drawPixmap(win->mapFromGlobal(b->window()->mapToGlobal(QPoint(0, 0))), b->window()->grab());
        painter.end();
        shot.save(dir + "/search_grid_browser.png");
    }
    molk.ListDataSet().Last();
    auto send = win->box.OnSendKey;
    win->box.OnSendKey = [](bool) {};
    keyClick(b->Grid()->View(), Qt::Key_Return);
    win->box.OnSendKey = send;
    QApplication::processEvents();
    EXPECT_EQ(win->ds.FieldByName("MOLKEREI")->AsInteger(), 2013);
    EXPECT_EQ(cell(0, "MOLKEREI"), "0013 - Nordmilch West");
    win->ds.Cancel();
}

// A window frees its members before its child widgets: a grid whose key columns a search box
// set up outlives the box. Rows read anew and a cell edited afterwards ask the box gone nothing;
// the same columns set up by a box that lives on still take room for their texts.
TEST_F(SearchDemo, AGridOutlivesTheSearchBoxOfItsColumns)
{
    TMemData rows;
    for (const char *f : {"ART", "N_ZZ"})
        rows.AddField(f, ftInteger);
    TDataSource source(&rows);
    kvui::TkvGrid grid;
    grid.SetDataSource(&source);
    grid.SetColumns({kvui::TkvColumn("ART"), kvui::TkvColumn("N_ZZ")});
    const auto setUp = [&](TkvSearchBox &box, kv::fb::Transaction &tr) {
        box.SetDatabase(&p_->db, &tr);
        static_cast<TkvsProbenart *>(box.AddItem("ART", "TkvsProbenart").Properties())->KurzText = false;
        auto *zz = static_cast<TkvsSchluessel *>(box.AddItem("N_ZZ", "TkvsSchluessel").Properties());
        zz->SetGruppe(8);
        zz->SetAnzeige(TKVSchlAnzeige::saKurznameText);
        // the rows are not read yet: the columns are sized when they are
        hvsFIBSearchBox_ui::AssignEditors(box, &grid);
    };
    const int narrow = grid.ColumnWidth(0);
    {
        kv::fb::Transaction tr(p_->db, "test", "tr");
        auto box = std::make_unique<TkvSearchBox>();
        setUp(*box, tr);
        tr.start();
        box.reset();
        rows.Open();
        rows.Append();
        rows.FieldByName("ART")->SetAsInteger(1);
        rows.Post();
    }
    EXPECT_EQ(grid.ColumnWidth(0), narrow) << "no box left to size the column";
    const auto editor = [&](int column) {
        return std::unique_ptr<QWidget>(grid.View()->itemDelegateForColumn(column)->createEditor(
            grid.View()->viewport(), QStyleOptionViewItem(), grid.IndexOf(0, column)));
    };
    for (int column : {0, 1})
        EXPECT_EQ(editor(column), nullptr) << "no search left to edit with, column " << column;
    rows.Close();

    kv::fb::Transaction tr(p_->db, "test", "tr");
    TkvSearchBox box;
    setUp(box, tr);
    tr.start();
    rows.Open();
    rows.Append();
    EXPECT_GT(grid.ColumnWidth(0), narrow) << "the kinds' texts take room";
    EXPECT_NE(dynamic_cast<TkvSearchPopupEdit *>(editor(0).get()), nullptr);
    rows.Cancel();
}

// An editor may outlive the search box of its item: a cell editor still open, an edit whose
// window frees its box before its child widgets. While the box lives a typed text is taken; once
// it is gone the editor only shows (read-only, no list, a text typed for it let go) and asks the
// freed item nothing, whatever reaches it: leaving it, Return, F4, Tab, a commit, the list.
TEST_F(SearchDemo, AnEditorOutlivesTheSearchBoxOfItsItem)
{
    struct Case {
        const char *field, *className;
        const char *taken, *pending; // a text the box takes, one typed as the box goes
        int key;                     // the key of the taken text
    };
    const Case cases[] = {
        {"MOLKEREI", "TkvsAdresse", "12", "13", 2012}, // popup edit
        {"N_ZZ", "TkvsSchluessel", "SB", "W", 12},     // lookup combo
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        TMemData rows;
        rows.AddField(c.field, ftInteger);
        rows.Open();
        rows.Append();
        TDataSource source(&rows);
        TField *field = rows.FieldByName(c.field);
        kv::fb::Transaction tr(p_->db, "test", "tr");
        auto box = std::make_unique<TkvSearchBox>();
        box->SetDatabase(&p_->db, &tr);
        box->SetDataSet(&rows);
        ThvsFIBSearchItem &item = box->AddItem(c.field, c.className);
        if (auto *keys = dynamic_cast<TkvsSchluessel *>(item.Properties()))
            keys->SetGruppe(8);
        QWidget window;
        std::unique_ptr<QWidget> editor(hvsFIBSearchBox_ui::CreateEdit(item, &source, &window));
        auto *edit = qobject_cast<TkvSearchPopupEdit *>(editor.get());
        auto *combo = qobject_cast<TkvSearchLookupCombo *>(editor.get());
        ASSERT_TRUE(edit || combo);
        QLineEdit *line = edit ? edit : combo->lineEdit();
        const auto type = [line](const char *text) {
            line->setText(QString::fromUtf8(text));
            line->setModified(true);
        };
        const auto leave = [&editor] {
            keyClick(editor.get(), Qt::Key_Tab);
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(editor.get(), &out);
        };
        type(c.taken);
        leave();
        EXPECT_EQ(field->AsInteger(), c.key) << "taken while the box lives";

        type(c.pending);
        box.reset();
        EXPECT_TRUE(line->isReadOnly()) << "the editor only shows";
        EXPECT_NE(line->text(), c.pending) << "a text typed for the list gone is let go";
        leave();
        for (int key : {Qt::Key_Return, Qt::Key_F4})
            keyClick(editor.get(), key);
        if (edit) {
            EXPECT_TRUE(edit->Commit()) << "nothing to commit";
            edit->DropDown();
            EXPECT_EQ(edit->Popup(), nullptr) << "no list";
        } else {
            combo->showPopup();
            EXPECT_FALSE(combo->view()->isVisible()) << "no list";
        }
        EXPECT_EQ(field->AsInteger(), c.key) << "nothing written";
        rows.Cancel();
    }
}

// A search box is chosen from by keys and keeps its Tab stop; one whose search only shows opens
// no list, so it leaves the Tab order like any other field that only shows.
TEST_F(SearchDemo, OnlyASearchBoxThatChoosesKeepsItsTabStop)
{
    TkvSearchPopupEdit *chooses = win->popup("MOLKEREI");
    EXPECT_TRUE(chooses->focusPolicy() & Qt::TabFocus);
    TCustomHvsFIBSearch &molk = win->search("MOLKEREI");
    molk.ReadOnly = true;
    std::unique_ptr<QWidget> shown(hvsFIBSearchBox_ui::CreateEdit(*win->box.ItemOf("MOLKEREI"), &win->src, win.get()));
    molk.ReadOnly = false;
    auto *e = qobject_cast<TkvSearchPopupEdit *>(shown.get());
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isReadOnly());
    EXPECT_FALSE(e->focusPolicy() & Qt::TabFocus) << "a search that only shows";
    EXPECT_TRUE(e->focusPolicy() & Qt::ClickFocus) << "a click still selects its text";
    keyClick(e, Qt::Key_F4);
    EXPECT_EQ(e->Popup(), nullptr) << "it opens no list";
}

TEST_F(SearchDemo, CachedTextsAfterTheTransactionStarts)
{
    EXPECT_EQ(cell(0, "MOLKEREI"), "0007 - Kurz");
    p_->exec("update KV_ADRESSE set KURZ='Kurzweil' where ID=2007");
    EXPECT_EQ(cell(0, "MOLKEREI"), "0007 - Kurz") << "cached";
    win->box.AutoClear = false;
    win->box.TransactionStarted();
    EXPECT_EQ(cell(0, "MOLKEREI"), "0007 - Kurz");
    win->box.AutoClear = true;
    win->box.TransactionStarted();
    EXPECT_EQ(cell(0, "MOLKEREI"), "0007 - Kurzweil");
    p_->exec("update KV_ADRESSE set KURZ='Kurz' where ID=2007");
}

// A grid's texts come from one select of every key; a display of the number alone reads it
// without the addresses. Each way of showing gives its text, and changing the way drops the texts
// cached in the one before.
TEST_F(SearchDemo, EveryKeyAtOnceAsEachDisplayShowsIt)
{
    struct Case {
        TKVAdresse umfang;
        int key;
        QString nummer, kurz, beides;
    };
    const Case cases[] = {
        {TKVAdresse::adMolkerei, 2007, "0007", "Kurz", "0007 - Kurz"},
        {TKVAdresse::adLieferant, 3100, "000042", "Ahrens", "000042 - Ahrens"},
        {TKVAdresse::adInfoEmpf, 2200, "00005", "Amt", "00005 - Amt"},
    };
    for (const Case &c : cases) {
        TkvSearchBox box;
        box.SetDatabase(&p_->db, &win->tr);
        box.SetMolkerei(2012);
        TkvsAdresse &a = AddAdresse(box, "K", c.umfang, TKVAdrAnzeige::aaNummer);
        const std::pair<TKVAdrAnzeige, QString> shows[] = {{TKVAdrAnzeige::aaNummer, c.nummer},
                                                           {TKVAdrAnzeige::aaKurzname, c.kurz},
                                                           {TKVAdrAnzeige::aaNrKurzname, c.beides},
                                                           {TKVAdrAnzeige::aaNummer, c.nummer}};
        for (const auto &[anzeige, expected] : shows) {
            a.SetAnzeige(anzeige);
            EXPECT_EQ(a.GetKeyText(c.key, true), expected) << int(c.umfang) << "/" << int(anzeige);
            EXPECT_GT(a.CacheCount(), 0) << "filled by the one select";
            EXPECT_EQ(a.GetKeyText(4711, true), "[4711]");
        }
        EXPECT_EQ(a.GetKeyText(c.key, false), c.nummer) << "editing shows the number";
        a.SetAnzeige(TKVAdrAnzeige::aaNrKurzname);
        EXPECT_EQ(a.GetKeyText(c.key, true), c.beides);
        box.SetReadOnly(true);
        a.Refresh(false);
        EXPECT_EQ(a.GetKeyText(c.key, true), QString::number(c.nummer.toInt())) << "read-only: the number as stored";
    }
    win->tr.rollbackIfActive();
}

// A typed text longer than a key's short-name column names no row by that column: it is matched
// against the longer texts or reported as not found, in the cell, in the edit and in the drop-down,
// never as the server's truncation error.
TEST_F(SearchDemo, TextsLongerThanTheShortNameAreMatchedOrNotFound)
{
    p_->exec("update or insert into KV_SCHL_PWERT(ID,NAME,TXT,SCAN,SCANCODE,AART,SKLASSE,MITTELWERT,AKTIV,JOB) "
             "values(8,'GPkt.','Gefrierpunkt',1,1,1,1,1,1,0) matching(ID)");
    const QString longer = QStringLiteral("Gefrierpunktgrenze");
    const QString longest = QString(120, QLatin1Char('x'));
    struct Case {
        const char *field;
        QString text;
        int key; // 0: not found
    };
    QList<Case> cases = {{"ART", QStringLiteral("Gefrierpunkt"), 8}, {"ART", QStringLiteral("gefrierpunkt"), 8}};
    for (const char *f : {"MOLKEREI", "LIEF_MOLK", "IEMPF", "N_ZZ", "ART"})
        for (const QString &t : {longer, longest})
            cases << Case{f, t, 0};
    auto plain = [](const QString &m) {
        return !m.contains(QStringLiteral("truncation"), Qt::CaseInsensitive) && !m.contains(QStringLiteral("expected length"));
    };
    win->show();
    win->ds.Edit();
    for (const Case &c : cases) {
        const std::string what = std::string(c.field) + " <- " + c.text.toStdString();
        TField *field = win->ds.FieldByName(c.field);
        field->Clear();
        // the grid cell: the field's text
        QString message;
        try {
            field->SetText(c.text);
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(plain(message)) << what << ": " << message.toStdString();
        if (c.key) {
            EXPECT_EQ(message, QString()) << what;
            EXPECT_EQ(field->AsInteger(), c.key) << what;
        } else {
            EXPECT_EQ(message, c.text + QStringLiteral(" wurde nicht gefunden")) << what;
            EXPECT_TRUE(field->IsNull()) << what;
        }
        // the edit beside the grid (a lookup combo takes only what its list offers)
        field->Clear();
        if (auto *e = qobject_cast<TkvSearchPopupEdit *>(win->edits.value(c.field))) {
            e->setText(c.text);
            e->setModified(true);
            EXPECT_EQ(e->Commit(), c.key != 0) << what;
            EXPECT_TRUE(plain(e->LastError())) << what << ": " << e->LastError().toStdString();
            if (c.key)
                EXPECT_EQ(field->AsInteger(), c.key) << what;
            else
                EXPECT_EQ(e->LastError(), c.text + QStringLiteral(" wurde nicht gefunden")) << what;
            if (e->Popup())
                e->Popup()->hide();
        }
        // the drop-down for the typed text
        message.clear();
        try {
            win->search(c.field).OpenListMatches(c.text);
        } catch (const std::exception &x) {
            message = QString::fromUtf8(x.what());
        }
        EXPECT_TRUE(plain(message)) << what << ": " << message.toStdString();
        if (message.isEmpty()) {
            EXPECT_EQ(win->search(c.field).ListDataSet().RecordCount(), c.key ? 1 : 0) << what;
        }
        win->search(c.field).CloseList();
    }
    win->ds.Cancel();
}

// The window and an open browser as a user sees them; KV_UI_SHOTS keeps the pictures.
TEST_F(SearchDemo, PicturesOfTheWindowAndTheBrowser)
{
    win->show();
    QApplication::processEvents();
    const QImage img = win->grab().toImage();
    ASSERT_FALSE(img.isNull());
    TkvSearchPopupEdit *e = win->popup("MOLKEREI");
    e->setFocus();
    win->ds.Edit();
    e->setText("Nord");
    e->setModified(true);
    e->Commit();
    ASSERT_TRUE(e->Popup() && e->Popup()->isVisible());
    QApplication::processEvents();
    const QImage browser = e->Popup()->grab().toImage();
    ASSERT_FALSE(browser.isNull());
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        img.save(dir + "/search_demo.png");
        browser.save(dir + "/search_browser.png");
    }
    e->ClosePopup(false);
    win->ds.Cancel();
}

} // namespace

// The warning letters' threshold is set up by the letter table in every grid: in its row's kind's
// format and typed by the kind's rule; without a kind the laboratory shows four decimals and the
// supplier's and dairy's editors a plain number.
TEST(LetterColumns, TheThresholdFollowsItsKindAndWithoutOneItsGridsPlainFormat)
{
    using G = kvLetterColumns::TGrid;
    struct Case {
        G grid;
        QVariant kind;
        double value;
        const char *shown, *edited;
    } cases[] = {
        {G::Labor, QVariant(), 1234.5, "1.234,5000", "1234,5000"},
        {G::Molkerei, QVariant(), 1234.5, "1234,5", "1234,5"},
        {G::Lieferant, QVariant(), 1234.5, "1234,5", "1234,5"},
        {G::Labor, 8, -0.52, "-0,520", "-0,520"},
        {G::Molkerei, 8, -0.52, "-0,520", "-0,520"},
        {G::Lieferant, 8, -0.52, "-0,520", "-0,520"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        TMemData ds;
        ds.AddField(QStringLiteral("ART"), ftInteger);
        ds.AddField(QStringLiteral("EW_VWERT"), ftFloat);
        ds.Open();
        kvLetterColumns::SetupFields(ds, true, c.grid);
        ds.Append();
        if (c.kind.isValid())
            ds.FieldByName(QStringLiteral("ART"))->SetAsInteger(c.kind.toInt());
        TField *value = ds.FieldByName(QStringLiteral("EW_VWERT"));
        value->SetAsFloat(c.value);
        EXPECT_EQ(value->DisplayText().toStdString(), c.shown);
        EXPECT_EQ(value->Text().toStdString(), c.edited);
        // a freezing point typed in thousandths
        if (c.kind.isValid()) {
            value->SetText(QStringLiteral("515"));
            EXPECT_NEAR(value->AsFloat(), -0.515, 1e-9);
        }
        ds.Cancel();
    }
}
