// Every editor window with detail grids, swept by one table: a value typed into the last row of a
// detail grid and followed at once by the window's commit button is stored.
#include "shell_settings/settings_db.h"

#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_pendingedits.h"
#include "shell/addresses/ui/fm_ErfInfoEmpf.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"
#include "shell/settings/ui/fm_Einstellungen.h"
#include "shell/settings/ui/fr_Labor.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

class PendingEdits : public SettingsTest {
public:
    using SettingsTest::count;
    Boxes &boxes() { return boxes_; }
    // The first column of a committed select (a row made by a procedure).
    int make(const QString &sql)
    {
        kv::fb::Transaction t(other_->db);
        kv::fb::Statement q(other_->db, t, sql);
        const int id = q.scalar().toInt();
        q.close();
        t.commit();
        return id;
    }
    int dairy(int number) { return make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(%1, 1, 0)").arg(number)); }
    int member(int dairyId, int number)
    {
        return make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, %2, 1, null, 0)").arg(dairyId).arg(number));
    }
    int recipient(int number) { return make(QStringLiteral("select ID from KVP_FIND_APPEND_INFOEMPF(%1, 1, 0)").arg(number)); }
    // A web user of the address, shown as the grid's last row.
    void webUser(int address, const QString &name)
    {
        exec(QStringLiteral("insert into KV_WEB(ID, ADRESSE, NAME, PASSWORT) values (gen_id(KV_WEB, 1), %1, '%2', 0)").arg(address).arg(name));
    }
    // An S-class of the address with one parameter of kind 1.
    int sklasse(int address)
    {
        const int skl = make(QStringLiteral("select gen_id(KV_MOLK_SKL, 1) from RDB$DATABASE"));
        exec(QStringLiteral("insert into KV_MOLK_SKL(ID, MOLKEREI, NUMMER, BEZEICHNUNG, JOB) values (%1, %2, 1, 'Standard', 0)").arg(skl).arg(address));
        exec(QStringLiteral("insert into KV_MOLK_SKL_ART(ID, MOLK_SKL, ART, AMW_VBED, AMW_VWERT, JOB) "
                            "values (gen_id(KV_MOLK_SKL_ART, 1), %1, 1, 1, 4, 0)").arg(skl));
        return skl;
    }
};

kvui::TkvGrid *gridOf(QWidget *window, TDataSource *source)
{
    for (kvui::TkvGrid *g : window->findChildren<kvui::TkvGrid *>())
        if (g->DataSource() == source)
            return g;
    return nullptr;
}

// Types the text into the field's cell in the grid's last row and leaves the cell.
void typeIntoLastRow(kvui::TkvGrid *grid, const QString &field, const QString &text)
{
    ASSERT_NE(grid, nullptr);
    const int col = grid->Model()->ColumnOfField(field);
    ASSERT_GE(col, 0) << field.toStdString();
    const int row = grid->Model()->rowCount() - 1;
    ASSERT_GE(row, 0);
    QTableView *view = grid->View();
    const QModelIndex index = grid->IndexOf(row, col);
    view->setFocus();
    view->setCurrentIndex(index);
    view->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
    ASSERT_NE(editor, nullptr) << "no cell editor for " << field.toStdString();
    editor->selectAll();
    editor->insert(text);
    ASSERT_NE(view->indexWidget(index), nullptr);
    // the cell is left (the row stays in edit, not posted), as the user moves on to the button
    grid->CommitEditor();
}

// One window of the sweep: what it shows, where the user types, what commits, what is stored.
struct SweepCase {
    const char *name;
    // the window, shown, with the page of the grid chosen (keeps its own objects alive)
    std::function<std::shared_ptr<QWidget>(PendingEdits &, int &key)> open;
    std::function<kvui::TkvGrid *(QWidget *)> grid;
    const char *field;
    const char *typed;
    std::function<void(QWidget *)> commit;
    const char *stored; // select of the stored value, %1 the key
    const char *expected;
};

template <class T>
T *as(QWidget *w)
{
    return qobject_cast<T *>(w);
}

void clickOk(QWidget *w)
{
    as<TkvMasterDataForm>(w)->btnOK->click();
}
// "Ü&bernehmen", then "Abbrechen": what was applied stays.
void applyThenCancel(QWidget *w)
{
    auto *f = as<TkvMasterDataForm>(w);
    f->btnUebernehmen->click();
    f->btnAbbrechen->click();
}

template <class T>
std::shared_ptr<QWidget> show(std::unique_ptr<T> f, const std::function<void(T &)> &page)
{
    f->show();
    page(*f);
    QApplication::processEvents();
    return std::shared_ptr<QWidget>(f.release());
}

std::shared_ptr<QWidget> dairyEditor(PendingEdits &t, int id, bool sklassen)
{
    auto f = std::make_unique<TfmErfMolkerei>(dmDB->db);
    f->SelectAddress(id);
    (void)t;
    return show<TfmErfMolkerei>(std::move(f), [sklassen](TfmErfMolkerei &e) {
        e.pcDetail->setCurrentWidget(sklassen ? e.tsSKlassen : e.tsWeb);
    });
}

const SweepCase kCases[] = {
    {"dairy S-class parameter, OK",
     [](PendingEdits &t, int &key) {
         const int d = t.dairy(301);
         key = t.sklasse(d);
         return dairyEditor(t, d, true);
     },
     [](QWidget *w) { return gridOf(w, &as<TfmErfMolkerei>(w)->srcMolk_SKL_ART); }, "AMW_VWERT", "4,1", clickOk,
     "select cast(AMW_VWERT * 10 as integer) from KV_MOLK_SKL_ART where MOLK_SKL=%1", "41"},
    {"dairy S-class parameter, apply then cancel",
     [](PendingEdits &t, int &key) {
         const int d = t.dairy(302);
         key = t.sklasse(d);
         return dairyEditor(t, d, true);
     },
     [](QWidget *w) { return gridOf(w, &as<TfmErfMolkerei>(w)->srcMolk_SKL_ART); }, "MMW_ANZ_MON", "3", applyThenCancel,
     "select MMW_ANZ_MON from KV_MOLK_SKL_ART where MOLK_SKL=%1", "3"},
    {"dairy S-class, OK",
     [](PendingEdits &t, int &key) {
         key = t.dairy(303);
         t.sklasse(key);
         return dairyEditor(t, key, true);
     },
     [](QWidget *w) { return gridOf(w, &as<TfmErfMolkerei>(w)->srcMolk_Skl); }, "BEZEICHNUNG", "Premium", clickOk,
     "select BEZEICHNUNG from KV_MOLK_SKL where MOLKEREI=%1", "Premium"},
    {"dairy web users, OK",
     [](PendingEdits &t, int &key) {
         key = t.dairy(304);
         t.webUser(key, QStringLiteral("molkerei304"));
         return dairyEditor(t, key, false);
     },
     [](QWidget *w) { return gridOf(w, &as<TfmErfMolkerei>(w)->srcWeb); }, "NAME",
     "molkerei304neu", clickOk, "select NAME from KV_WEB where ADRESSE=%1", "molkerei304neu"},
    {"supplier web users, OK",
     [](PendingEdits &t, int &key) {
         const int m = t.member(t.dairy(305), 4711);
         key = t.count(QStringLiteral("select LIEFERANT from KV_LIEF_MOLK where ID=%1").arg(m));
         t.webUser(key, QStringLiteral("lieferant4711"));
         auto f = std::make_unique<TfmErfLieferant>(dmDB->db);
         f->SelectAddress(m);
         return show<TfmErfLieferant>(std::move(f), [](TfmErfLieferant &e) { e.pcDetail->setCurrentWidget(e.tsWeb); });
     },
     [](QWidget *w) { return gridOf(w, &as<TfmErfLieferant>(w)->srcWeb); }, "NAME", "lieferant4711neu", clickOk,
     "select NAME from KV_WEB where ADRESSE=%1", "lieferant4711neu"},
    {"recipient web users, OK",
     [](PendingEdits &t, int &key) {
         key = t.recipient(77);
         t.webUser(key, QStringLiteral("empfaenger77"));
         auto f = std::make_unique<TfmErfInfoEmpf>(dmDB->db);
         f->SelectAddress(key);
         return show<TfmErfInfoEmpf>(std::move(f), [](TfmErfInfoEmpf &e) { e.pcDetail->setCurrentWidget(e.tsWeb); });
     },
     [](QWidget *w) { return gridOf(w, &as<TfmErfInfoEmpf>(w)->srcWeb); }, "NAME", "empfaenger77neu", clickOk,
     "select NAME from KV_WEB where ADRESSE=%1", "empfaenger77neu"},
    {"laboratory S-class parameter, Speichern",
     [](PendingEdits &t, int &key) {
         key = t.sklasse(1);
         auto dlg = std::make_unique<TfmEinstellungen>();
         dlg->show();
         EXPECT_TRUE(dlg->SelectNode(QStringLiteral("Labor")));
         TfrLabor *page = dlg->PageOf<TfrLabor>();
         page->pcLabor->setCurrentIndex(5);
         QApplication::processEvents();
         return std::shared_ptr<QWidget>(dlg.release());
     },
     [](QWidget *w) { return as<TfmEinstellungen>(w)->PageOf<TfrLabor>()->Grid(QStringLiteral("SKL_ART")); }, "MMW_ANZ_MON", "2",
     [](QWidget *w) { as<TfmEinstellungen>(w)->btnSpeichern->click(); },
     "select MMW_ANZ_MON from KV_MOLK_SKL_ART where MOLK_SKL=%1", "2"},
};

TEST_P(PendingEdits, ATypedGridValueIsStoredByTheCommitButtonAtOnce)
{
    for (const SweepCase &c : kCases) {
        SCOPED_TRACE(c.name);
        int key = 0;
        std::shared_ptr<QWidget> window = c.open(*this, key);
        ASSERT_NE(window, nullptr);
        kvui::TkvGrid *grid = c.grid(window.get());
        typeIntoLastRow(grid, QString::fromLatin1(c.field), QString::fromUtf8(c.typed));
        c.commit(window.get());
        QApplication::processEvents();
        EXPECT_FALSE(window->isVisible()) << "the window closes: " << boxes_.shown.join('\n').toStdString();
        EXPECT_EQ(scalar(QString::fromLatin1(c.stored).arg(key)).toString(), QString::fromUtf8(c.expected));
        boxes_.shown.clear();
    }
}

} // namespace

KV_FB_INSTANTIATE(PendingEdits);
