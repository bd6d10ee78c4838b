// The address editors' road: Stammdaten Molkerei, Lieferant and Informationsempfänger opened
// empty, a dairy looked up by its number, "Anrede" shown as its text however the dairy was
// loaded and typed with Tab to the next line, the tab bar of the dairy's pages and its "Listen".
#include "walk_look.h"

#include "database/product/kvInitialData.h"
#include "foundation/kvWindowMessages.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/fb/kv_fb_transaction.h"
#include "shell/addresses/ui/fm_ErfInfoEmpf.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"

#include <QCheckBox>
#include <QTreeWidget>

using namespace walk;

namespace {

class EditorWalk : public WalkTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(WalkTest);
        // the key groups ("Anrede": Herr 1, Frau 2, Firma 3)
        kvInitialData::RunReorganisation(other_->db, 0);
        ASSERT_EQ(count(QStringLiteral("select count(*) from KV_SCHLUESSEL where GRUPPE=10 and SCHLUESSEL in (1, 3)")), 2);
    }
    int dairy(int number)
    {
        kv::fb::Transaction t(other_->db, "test", "t");
        kv::fb::Statement q(other_->db, t, QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(%1, 1, 0)").arg(number));
        const int id = q.scalar().toInt();
        q.close();
        t.commit();
        return id;
    }
};

// Every caption's field of the window is grey.
QStringList enabledFields(QWidget *window, const QStringList &captions)
{
    QStringList out;
    for (const QString &c : captions)
        if (QWidget *f = FieldOf(window, c); f && f->isEnabled())
            out << c;
    return out;
}

TEST_P(EditorWalk, EmptyEditorsStartInTheirSearchBoxAndKeysReadAsText)
{
    const int d = dairy(815);
    exec(QStringLiteral("update KV_ADRESSE set KURZ='Molkerei 815', NAME1='Molkerei Nord', ANREDE=3 where ID=%1").arg(d));
    const QStringList lines = {QStringLiteral("Anrede"), QStringLiteral("Name"), QStringLiteral("Kurzname"), QStringLiteral("Straße")};
    Run([&](Walker &w) {
        // the dairy editor from the menu, no dairy yet: the cursor waits for the dairy's number
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfMolkerei, 0, 0); });
        TfmErfMolkerei *ed = w.WaitForWindow<TfmErfMolkerei>();
        ASSERT_NE(ed, nullptr) << "the dairy editor opens";
        w.Settle(100);
        w.Shot(QStringLiteral("dairy_empty"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Molkerei")) << "the cursor is in the dairy's search box";
        EXPECT_EQ(w.Gui([&] { return enabledFields(ed, lines); }), QStringList()) << "no field before a dairy is loaded";

        // the number typed into the search box loads the dairy
        if (w.Gui([] { return FocusCaption(); }) != QStringLiteral("Molkerei")) {
            ASSERT_TRUE(w.Click([ed] { return ScreenRect(FieldOf(ed, QStringLiteral("Molkerei"))); }));
        }
        w.Type(QStringLiteral("815"));
        const int before = w.Opened();
        w.Return();
        const bool loaded = w.WaitUntil([&] { return enabledFields(ed, lines).size() == lines.size(); }, 3000);
        w.Shot(QStringLiteral("dairy_loaded"));
        ASSERT_TRUE(loaded) << "the dairy is loaded: " << w.Gui([&] { return enabledFields(ed, lines).join(QLatin1Char(',')); }).toStdString();
        QString opened;
        EXPECT_TRUE(w.NothingOpens(before, QStringLiteral("Return after the number"), &opened)) << "Return after the number opens " << opened.toStdString();
        EXPECT_EQ(w.Gui([ed] { return ShownText(FieldOf(ed, QStringLiteral("Anrede"))); }), QStringLiteral("Firma"))
            << "the stored key 3 reads as its text";

        // "Anrede" typed: Tab goes on to the first name line
        ASSERT_TRUE(w.Click([ed] { return ScreenRect(FieldOf(ed, QStringLiteral("Anrede"))); }));
        w.Key(Qt::Key_A, Qt::ControlModifier);
        w.Type(QStringLiteral("Herr"));
        w.Tab();
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Name")) << "Tab after Anrede";
        EXPECT_EQ(w.Gui([ed] { return ShownText(FieldOf(ed, QStringLiteral("Anrede"))); }), QStringLiteral("Herr"));

        // the tab bar at the opening width: every tab stays in sight whichever is chosen
        w.Shot(QStringLiteral("dairy_tabs_adresse"));
        for (const QString &tab : {QStringLiteral("Datenübernahme"), QStringLiteral("S-Klassen"), QStringLiteral("Notiz")}) {
            if (!ClickTab(w, ed, tab)) {
                ADD_FAILURE() << "the tab " << tab.toStdString() << " cannot be reached";
                continue;
            }
            w.Settle(100);
            w.Shot(QStringLiteral("dairy_tabs_") + QString(tab).remove(QLatin1Char('-')).replace(QStringLiteral("ü"), QStringLiteral("ue")));
            EXPECT_EQ(w.Gui([ed] {
                          QStringList hidden;
                          for (QTabBar *bar : ed->findChildren<QTabBar *>())
                              if (bar->isVisible() && !HiddenTabs(bar).isEmpty())
                                  hidden << HiddenTabs(bar);
                          return hidden.join(QStringLiteral("; "));
                      }),
                      QString())
                << "tabs out of sight after choosing " << tab.toStdString();
        }

        // "Listen": "alle auswählen" tells whether every list is ticked
        if (!ClickTab(w, ed, QStringLiteral("Listen")))
            ADD_FAILURE() << "the tab Listen cannot be reached";
        w.Settle(100);
        w.Shot(QStringLiteral("dairy_listen"));
        EXPECT_TRUE(w.Gui([ed] {
            auto *all = ed->findChild<QCheckBox *>();
            for (QCheckBox *c : ed->findChildren<QCheckBox *>())
                if (c->isVisible() && c->text() == QStringLiteral("alle auswählen"))
                    all = c;
            auto *view = ed->findChild<QTreeWidget *>();
            bool every = view && view->topLevelItemCount() > 0;
            for (int i = 0; view && i < view->topLevelItemCount(); ++i)
                every = every && view->topLevelItem(i)->checkState(0) == Qt::Checked;
            return all && all->isChecked() == every;
        })) << "\"alle auswählen\" ticked only with every list ticked";

        // stored as key 1, and shown as text when the dairy is opened by its ID
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("OK")); }));
        ASSERT_TRUE(w.WaitUntil([] { return ShownWindow<TfmErfMolkerei>() == nullptr; }, 3000)) << "OK closes the editor";
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select ANREDE from KV_ADRESSE where ID=%1").arg(d)); }), 1);
        w.Post([d] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfMolkerei, 0, d); });
        ed = w.WaitForWindow<TfmErfMolkerei>();
        ASSERT_NE(ed, nullptr);
        w.Settle(100);
        EXPECT_EQ(w.Gui([ed] { return ShownText(FieldOf(ed, QStringLiteral("Anrede"))); }), QStringLiteral("Herr"))
            << "reopened with its ID";
        w.Shot(QStringLiteral("dairy_reopened"));
        closeWindow(w, ed);

        // the supplier editor and the recipient editor, empty
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfLieferant, 0, 0); });
        TfmErfLieferant *lf = w.WaitForWindow<TfmErfLieferant>();
        ASSERT_NE(lf, nullptr);
        w.Settle(100);
        w.Shot(QStringLiteral("supplier_empty"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Lieferant")) << "the cursor is in the supplier's search box";
        EXPECT_EQ(w.Gui([&] {
                      return enabledFields(lf, lines + QStringList{QStringLiteral("TSK-Nr."), QStringLiteral("MLP-Nr."), QStringLiteral("EU-Nr.")});
                  }),
                  QStringList());
        closeWindow(w, lf);

        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfIEmpf, 0, 0); });
        TfmErfInfoEmpf *ie = w.WaitForWindow<TfmErfInfoEmpf>();
        ASSERT_NE(ie, nullptr);
        w.Settle(100);
        w.Shot(QStringLiteral("recipient_empty"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Info-Empf.")) << "the cursor is in the recipient's search box";
        EXPECT_EQ(w.Gui([&] { return enabledFields(ie, lines); }), QStringList());
        closeWindow(w, ie);
    });
}

INSTANTIATE_TEST_SUITE_P(Embedded, EditorWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace
