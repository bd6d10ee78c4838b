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
#include "shell/admin/ui/fm_ErfArtikel.h"
#include "platform/ui/kv_mnemonics.h"

#include <QCheckBox>
#include <QPlainTextEdit>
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

// Whether Alt and the letter press nothing in the window: no shown control takes it as its key.
bool noAccessKey(QWidget *window, QChar letter)
{
    for (const kvui::TAccessKey &k : kvui::ShownAccessKeys(window))
        if (k.Letter == letter.toUpper())
            return false;
    return true;
}

// The text of the grid's cell, as shown.
QString cellText(kvui::TkvGrid *g, int row, const QString &field)
{
    const int c = columnOf(g, field);
    return c < 0 ? QStringLiteral("<no column %1>").arg(field) : g->View()->model()->index(row, c).data().toString();
}

// An Alt chord no access key takes, as X sends it (the letter's text with Alt), types nothing where
// the cursor is: in a line edit ("Kurzname" of a recipient, then "Übernehmen" by its key), in a memo
// (a dairy's note: Alt+H, its history page is not shown), in a grid cell being typed and in one only
// chosen (the articles); the rows stored are read back.
TEST_P(EditorWalk, AnAltChordNoKeyTakesTypesNothing)
{
    const int d = dairy(816);
    const int recipient = make(QStringLiteral("select ID from KVP_FIND_APPEND_INFOEMPF(819, 1, 0)"));
    exec(QStringLiteral("update KV_ADRESSE set KURZ='Kreisamt', NAME1='Kreisamt Nord' where ID=%1").arg(recipient));
    Run([&](Walker &w) {
        // the recipient's short name: End, Alt+Q, Alt+B ("Übernehmen")
        w.Post([recipient] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfIEmpf, 0, recipient); });
        const QPointer<TfmErfInfoEmpf> ie = w.WaitForWindow<TfmErfInfoEmpf>();
        ASSERT_FALSE(ie.isNull()) << "the recipient editor opens";
        ASSERT_TRUE(w.WaitUntil([ie] { return ShownText(FieldOf(ie, QStringLiteral("Kurzname"))) == QStringLiteral("Kreisamt"); }, 5000));
        ASSERT_TRUE(w.Gui([ie] { return noAccessKey(ie, u'Q'); })) << "Alt+Q is no key of the window";
        ASSERT_TRUE(w.Click([ie] { return ScreenRect(Need(FieldOf(ie, QStringLiteral("Kurzname")), "Kurzname")); }));
        w.Key(Qt::Key_End);
        w.Alt('q');
        w.Shot(QStringLiteral("chord_kurzname"));
        EXPECT_EQ(w.Gui([ie] { return ShownText(FieldOf(ie, QStringLiteral("Kurzname"))); }), QStringLiteral("Kreisamt"));
        w.Alt('b');
        NoMessage(w, "Übernehmen");
        EXPECT_TRUE(w.WaitUntil([&] { return count(QStringLiteral("select count(*) from KV_INFOEMPF where ID=%1").arg(recipient)) == 1; }, 2000));
        EXPECT_EQ(scalar(QStringLiteral("select KURZ from KV_ADRESSE where ID=%1").arg(recipient)).toString(), QStringLiteral("Kreisamt"));
        closeWindow(w, ie.data());

        // the dairy's note: Alt+O, Tab into it, a word, Alt+H, OK
        w.Post([d] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfMolkerei, 0, d); });
        const QPointer<TfmErfMolkerei> ed = w.WaitForWindow<TfmErfMolkerei>();
        ASSERT_FALSE(ed.isNull()) << "the dairy editor opens";
        w.Settle(300);
        ASSERT_TRUE(w.Gui([ed] { return noAccessKey(ed, u'H'); })) << "Alt+H is no key of the window";
        w.Alt('o');
        ASSERT_TRUE(w.WaitUntil([ed] { return plain(ed->pcDetail()->tabText(ed->pcDetail()->currentIndex())) == QStringLiteral("Notiz"); }, 2000));
        w.Tab();
        ASSERT_TRUE(w.Gui([] { return qobject_cast<QPlainTextEdit *>(QApplication::focusWidget()) != nullptr; })) << whereAmI();
        w.Type(QStringLiteral("Frisch"));
        w.Alt('h');
        w.Shot(QStringLiteral("chord_notiz"));
        EXPECT_EQ(w.Gui([] {
                      auto *memo = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
                      return memo ? memo->toPlainText() : QStringLiteral("<no memo>");
                  }),
                  QStringLiteral("Frisch"));
        ASSERT_TRUE(w.Click([ed] { return ButtonRect(ed, QStringLiteral("OK")); })) << "OK";
        EXPECT_TRUE(w.WaitUntil([ed] { return ed.isNull() || !ed->isVisible(); }, 3000)) << "OK closes";
        answerBoxes(w);
        EXPECT_EQ(scalar(QStringLiteral("select NOTIZ from KV_ADRESSE where ID=%1").arg(d)).toString(), QStringLiteral("Frisch"));

        // an article: Alt+Q in the name being typed, Alt+Z on the price cell only chosen
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::ErfArtikel, 0, 0); });
        const QPointer<TfmErfArtikel> f = w.WaitForWindow<TfmErfArtikel>(QStringLiteral("Artikelverwaltung"));
        ASSERT_FALSE(f.isNull()) << "the articles open";
        ASSERT_TRUE(w.Gui([f] { return noAccessKey(f, u'Q') && noAccessKey(f, u'Z'); })) << "Alt+Q and Alt+Z are no keys of the window";
        ASSERT_TRUE(w.Click([f] { return toolRect(f, QStringLiteral("Neu")); })) << "the tool button Neu";
        ASSERT_TRUE(w.WaitUntil([f] { return f->Grid()->View()->model()->rowCount() == 1; }, 2000)) << "a new row";
        w.Type(QStringLiteral("C300"));
        w.Tab();
        w.Type(QStringLiteral("Porto"));
        w.Alt('q');
        w.Tab();
        w.Alt('z');
        w.Shot(QStringLiteral("chord_artikel"));
        EXPECT_EQ(w.Gui([f] { return cellText(f->Grid(), 0, QStringLiteral("BEZEICHNUNG")); }), QStringLiteral("Porto"));
        NoMessage(w, "Alt+Z on the price");
        w.Type(QStringLiteral("1,5"));
        w.Tab();
        w.Type(QStringLiteral("19"));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("OK")); })) << "OK";
        EXPECT_TRUE(gone<TfmErfArtikel>(w)) << "OK closes";
        answerBoxes(w);
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_ARTIKEL where NUMMER='C300' and BEZEICHNUNG='Porto' and PREIS=1.5 and MWST=19")), 1)
        << "the article as typed";
}

INSTANTIATE_TEST_SUITE_P(Embedded, EditorWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace
