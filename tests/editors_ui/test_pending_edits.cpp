// Every editor window with detail grids, swept by one table: a value typed into the last row of a
// detail grid and followed at once by the window's commit button is stored. KV_UI_SHOTS keeps a
// picture of each window as it is opened again.
#include "shell_settings/settings_db.h"

#include "platform/fb/kv_fb_statement.h"
#include "shell/admin/ui/fm_ErfNutzer.h"
#include "platform/fb/kv_fb_transaction.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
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
    using SettingsTest::make;
    using SettingsTest::exec;
    Boxes &boxes() { return boxes_; }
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

// Types the text into the field's cell in the grid's last row; the cell editor stays open, as
// when the user goes straight to the button.
QWidget *typeIntoLastRow(kvui::TkvGrid *grid, const QString &field, const QString &text)
{
    EXPECT_NE(grid, nullptr);
    if (!grid)
        return nullptr;
    const int col = grid->Model()->ColumnOfField(field);
    EXPECT_GE(col, 0) << field.toStdString();
    const int row = grid->Model()->rowCount() - 1;
    EXPECT_GE(row, 0);
    if (col < 0 || row < 0)
        return nullptr;
    QTableView *view = grid->View();
    const QModelIndex index = grid->IndexOf(row, col);
    view->setFocus();
    view->setCurrentIndex(index);
    view->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
    EXPECT_NE(editor, nullptr) << "no cell editor for " << field.toStdString();
    if (!editor)
        return nullptr;
    editor->selectAll();
    editor->insert(text);
    return editor;
}

// The text the grid's last row shows in the field's column.
QString lastRowText(kvui::TkvGrid *grid, const QString &field)
{
    if (!grid || grid->Model()->rowCount() == 0)
        return QStringLiteral("<no row>");
    const int col = grid->Model()->ColumnOfField(field);
    return grid->Model()->data(grid->IndexOf(grid->Model()->rowCount() - 1, col), Qt::DisplayRole).toString();
}

// Types the text into the field's editor of the form, the focus staying in it.
QWidget *typeIntoEditor(QWidget *editor, const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    EXPECT_NE(edit, nullptr);
    if (!edit)
        return nullptr;
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
    return edit;
}

// One window of the sweep: what it shows, where the user types, what commits, what is stored.
struct SweepCase {
    const char *name;
    // the rows the window works on; `key` is where the stored value is looked up
    std::function<int(PendingEdits &, int &key)> prepare;
    // the window on the prepared rows, shown, with the page of the typing chosen
    std::function<std::shared_ptr<QWidget>(int id)> open;
    // types the text where the user would and returns the editor still open
    std::function<QWidget *(QWidget *, const QString &field, const QString &text)> type;
    // the text the reopened window shows for the field
    std::function<QString(QWidget *, const QString &field)> shown;
    const char *field;
    const char *typed;
    std::function<void(QWidget *)> commit;
    const char *stored; // select of the stored value, %1 the key
    const char *expected;
    const char *expectedShown;
};

template <class T>
T *as(QWidget *w)
{
    return qobject_cast<T *>(w);
}

void clickOk(QWidget *w)
{
    as<TkvMasterDataForm>(w)->btnOK()->click();
}
// "Ü&bernehmen", then "Abbrechen": what was applied stays.
void applyThenCancel(QWidget *w)
{
    auto *f = as<TkvMasterDataForm>(w);
    f->btnUebernehmen()->click();
    f->btnAbbrechen()->click();
}

template <class T>
std::shared_ptr<QWidget> show(std::unique_ptr<T> f, const std::function<void(T &)> &page)
{
    f->show();
    page(*f);
    QApplication::processEvents();
    return std::shared_ptr<QWidget>(f.release());
}

std::shared_ptr<QWidget> dairyEditor(int id, bool sklassen)
{
    auto f = std::make_unique<TfmErfMolkerei>(dmDB->db);
    f->SelectAddress(id);
    return show<TfmErfMolkerei>(std::move(f), [sklassen](TfmErfMolkerei &e) {
        kvguitest::SelectTab(&e, sklassen ? QStringLiteral("S-Klassen") : QStringLiteral("Web-Nutzer"));
    });
}

// The web users' grid of an address editor, typed into and read back.
QWidget *typeIntoWebUsers(QWidget *w, const QString &field, const QString &text)
{
    return typeIntoLastRow(as<TfmcErfAdresse>(w)->grWeb(), field, text);
}
QString webUsersShow(QWidget *w, const QString &field) { return lastRowText(as<TfmcErfAdresse>(w)->grWeb(), field); }

// A grid of the window found by the name it was built with, typed into and read back.
auto typeIntoNamedGrid(const char *grid)
{
    return [grid](QWidget *w, const QString &field, const QString &text) {
        return typeIntoLastRow(kvguitest::ChildNamed<kvui::TkvGrid>(w, grid), field, text);
    };
}
auto namedGridShows(const char *grid)
{
    return [grid](QWidget *w, const QString &field) { return lastRowText(kvguitest::ChildNamed<kvui::TkvGrid>(w, grid), field); };
}

QWidget *typeIntoLaboratory(QWidget *w, const QString &field, const QString &text)
{
    return typeIntoLastRow(as<TfmEinstellungen>(w)->PageOf<TfrLabor>()->Grid(QStringLiteral("SKL_ART")), field, text);
}
QString laboratoryShows(QWidget *w, const QString &field)
{
    return lastRowText(as<TfmEinstellungen>(w)->PageOf<TfrLabor>()->Grid(QStringLiteral("SKL_ART")), field);
}

const SweepCase kCases[] = {
    {"dairy S-class parameter, OK",
     [](PendingEdits &t, int &key) {
         const int d = t.dairy(301);
         key = t.sklasse(d);
         return d;
     },
     [](int id) { return dairyEditor(id, true); }, typeIntoNamedGrid("grSklArt"),
     namedGridShows("grSklArt"), "AMW_VWERT", "4,1", clickOk,
     "select cast(AMW_VWERT * 10 as integer) from KV_MOLK_SKL_ART where MOLK_SKL=%1", "41", "4,10"},
    {"dairy S-class parameter, apply then cancel",
     [](PendingEdits &t, int &key) {
         const int d = t.dairy(302);
         key = t.sklasse(d);
         return d;
     },
     [](int id) { return dairyEditor(id, true); }, typeIntoNamedGrid("grSklArt"),
     namedGridShows("grSklArt"), "MMW_ANZ_MON", "3", applyThenCancel,
     "select MMW_ANZ_MON from KV_MOLK_SKL_ART where MOLK_SKL=%1", "3", "3"},
    {"dairy S-class, OK",
     [](PendingEdits &t, int &key) {
         key = t.dairy(303);
         t.sklasse(key);
         return key;
     },
     [](int id) { return dairyEditor(id, true); }, typeIntoNamedGrid("grSkl"),
     namedGridShows("grSkl"), "BEZEICHNUNG", "Premium", clickOk,
     "select BEZEICHNUNG from KV_MOLK_SKL where MOLKEREI=%1", "Premium", "Premium"},
    {"dairy web users, OK",
     [](PendingEdits &t, int &key) {
         key = t.dairy(304);
         t.webUser(key, QStringLiteral("molkerei304"));
         return key;
     },
     [](int id) { return dairyEditor(id, false); }, typeIntoWebUsers,
     webUsersShow, "NAME", "molkerei304neu", clickOk,
     "select NAME from KV_WEB where ADRESSE=%1", "molkerei304neu", "molkerei304neu"},
    {"supplier web users, OK",
     [](PendingEdits &t, int &key) {
         const int m = t.member(t.dairy(305), 4711);
         key = t.count(QStringLiteral("select LIEFERANT from KV_LIEF_MOLK where ID=%1").arg(m));
         t.webUser(key, QStringLiteral("lieferant4711"));
         return m;
     },
     [](int id) {
         auto f = std::make_unique<TfmErfLieferant>(dmDB->db);
         f->SelectAddress(id);
         return show<TfmErfLieferant>(std::move(f), [](TfmErfLieferant &e) { e.pcDetail()->setCurrentWidget(e.tsWeb()); });
     },
     typeIntoWebUsers, webUsersShow, "NAME",
     "lieferant4711neu", clickOk, "select NAME from KV_WEB where ADRESSE=%1", "lieferant4711neu", "lieferant4711neu"},
    {"recipient web users, OK",
     [](PendingEdits &t, int &key) {
         key = t.recipient(77);
         t.webUser(key, QStringLiteral("empfaenger77"));
         return key;
     },
     [](int id) {
         auto f = std::make_unique<TfmErfInfoEmpf>(dmDB->db);
         f->SelectAddress(id);
         return show<TfmErfInfoEmpf>(std::move(f), [](TfmErfInfoEmpf &e) { e.pcDetail()->setCurrentWidget(e.tsWeb()); });
     },
     typeIntoWebUsers, webUsersShow, "NAME",
     "empfaenger77neu", clickOk, "select NAME from KV_WEB where ADRESSE=%1", "empfaenger77neu", "empfaenger77neu"},
    {"laboratory S-class parameter, Speichern",
     [](PendingEdits &t, int &key) {
         key = t.sklasse(1);
         return 1;
     },
     [](int) {
         auto dlg = std::make_unique<TfmEinstellungen>();
         dlg->show();
         EXPECT_TRUE(dlg->SelectNode(QStringLiteral("Labor")));
         TfrLabor *page = dlg->PageOf<TfrLabor>();
         EXPECT_TRUE(kvguitest::SelectTab(page, QStringLiteral("S-Klassen")));
         QApplication::processEvents();
         return std::shared_ptr<QWidget>(dlg.release());
     },
     typeIntoLaboratory, laboratoryShows, "MMW_ANZ_MON", "2",
     [](QWidget *w) { as<TfmEinstellungen>(w)->btnSpeichern->click(); },
     "select MMW_ANZ_MON from KV_MOLK_SKL_ART where MOLK_SKL=%1", "2", "2"},
    {"dairy address field, OK",
     [](PendingEdits &t, int &key) {
         key = t.dairy(306);
         return key;
     },
     [](int id) {
         auto f = std::make_unique<TfmErfMolkerei>(dmDB->db);
         f->SelectAddress(id);
         return show<TfmErfMolkerei>(std::move(f), [](TfmErfMolkerei &e) { e.pcDetail()->setCurrentWidget(e.tsAdresse()); });
     },
     [](QWidget *w, const QString &field, const QString &text) {
         return typeIntoEditor(as<TfmErfMolkerei>(w)->Rows().Editor(field), text);
     },
     [](QWidget *w, const QString &field) { return as<TfmErfMolkerei>(w)->Table().FieldByName(field)->AsString(); },
     "NAME1", "Meierei am Deich", clickOk, "select NAME1 from KV_ADRESSE where ID=%1", "Meierei am Deich",
     "Meierei am Deich"},
    {"user name field, OK",
     [](PendingEdits &t, int &key) {
         key = t.make(QStringLiteral("select gen_id(KV_ID, 1) from RDB$DATABASE"));
         t.exec(QStringLiteral("insert into KV_NUTZER (ID, SIGNUM, NAME, JOB) values (%1, 'XY', 'Xaver', 0)").arg(key));
         return key;
     },
     [](int) {
         auto f = std::make_unique<TfmErfNutzer>(dmDB->db);
         f->ChooseSignum(QStringLiteral("XY"));
         return show<TfmErfNutzer>(std::move(f), [](TfmErfNutzer &) {});
     },
     [](QWidget *w, const QString &field, const QString &text) {
         return typeIntoEditor(as<TfmErfNutzer>(w)->Rows().Editor(field), text);
     },
     [](QWidget *w, const QString &field) {
         auto *f = as<TfmErfNutzer>(w);
         f->ChooseSignum(QStringLiteral("XY"));
         return f->Table().FieldByName(field)->AsString();
     },
     "NAME", "Xaver Meyer", clickOk, "select NAME from KV_NUTZER where ID=%1", "Xaver Meyer", "Xaver Meyer"},
};

TEST_P(PendingEdits, ATypedGridValueIsStoredByTheCommitButtonAtOnce)
{
    for (const SweepCase &c : kCases) {
        SCOPED_TRACE(c.name);
        int key = 0;
        const int id = c.prepare(*this, key);
        const QString field = QString::fromLatin1(c.field);
        {
            std::shared_ptr<QWidget> window = c.open(id);
            ASSERT_NE(window, nullptr);
            QWidget *editor = c.type(window.get(), field, QString::fromUtf8(c.typed));
            ASSERT_NE(editor, nullptr);
            // straight to the button: the editor is still open and keeps the focus
            ASSERT_TRUE(editor->isVisible());
            c.commit(window.get());
            QApplication::processEvents();
            EXPECT_FALSE(window->isVisible()) << "the window closes: " << boxes_.shown.join('\n').toStdString();
        }
        EXPECT_EQ(scalar(QString::fromLatin1(c.stored).arg(key)).toString().toStdString(), c.expected);
        std::shared_ptr<QWidget> reopened = c.open(id);
        KeepPicture(reopened.get(), PictureName("pending", c.name));
        EXPECT_EQ(c.shown(reopened.get(), field).toStdString(), c.expectedShown);
        reopened->close();
        boxes_.shown.clear();
    }
}

} // namespace

KV_FB_INSTANTIATE(PendingEdits);
