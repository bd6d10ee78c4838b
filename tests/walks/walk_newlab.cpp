// A new laboratory as its first user sets it up, by keys alone: the program's first start reads
// the municipality directory, the settings take the laboratory, the analysis values it takes over
// and its federal state's rules, a dairy and a supplier are made, a result of the month typed,
// and the month is rated.
#include "walk_look.h"

#include "shell/ui/fm_main.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace walk;

// named: the walks are compiled as one unit
namespace newlab_walk {

class NewLabWalk : public WalkTest {
protected:
    void TearDown() override
    {
        main_.reset();
        WalkTest::TearDown();
    }
    std::unique_ptr<TfmMain> main_;
};

// The cursor reached the field with the caption by Tab (the fields passed, when not).
testing::AssertionResult tabbedTo(Walker &w, const QString &caption, int most = 25)
{
    const QString passed = tabTo(w, caption, most);
    if (w.Gui([] { return FocusCaption(); }) == caption)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "Tab does not reach " << caption.toStdString() << ": " << passed.toStdString() << " in "
                                       << whereAmI();
}

// Tab until the cursor is in a grid (inside the group box of the object name, when given).
bool tabbedToGrid(Walker &w, const char *box = nullptr, int most = 40)
{
    const QString name = QString::fromLatin1(box ? box : "");
    const auto inGrid = [name] {
        QWidget *f = QApplication::focusWidget();
        if (!f || !f->inherits("QTableView"))
            return false;
        for (QWidget *p = f; p; p = p->parentWidget())
            if (name.isEmpty() || p->objectName() == name)
                return true;
        return false;
    };
    for (int i = 0; i < most && !w.Gui(inGrid); ++i)
        w.Tab();
    return w.Gui(inGrid);
}

// Alt+S presses "&Speichern" of the settings at once, on whatever page and tab: no tab or field
// of a page takes the same letter.
void saveSettings(Walker &w)
{
    w.Alt('s');
    NoMessage(w, "Speichern");
}

bool backAtMain(Walker &w, TfmMain *m, int ms = 5000)
{
    return w.WaitUntil([m] { return QApplication::activeWindow() == m && !QApplication::activeModalWidget(); }, ms);
}

// The modal window with the title once it has the keyboard: a person types when it is there, and a
// key sent before the window manager gave it the focus would go to the window below.
QWidget *topWindow(Walker &w, const QString &title)
{
    QWidget *found = nullptr;
    w.WaitUntil([&] {
        QWidget *m = QApplication::activeModalWidget();
        QWidget *f = QApplication::focusWidget();
        found = m && m->isVisible() && m->windowTitle().startsWith(title) && f && (f == m || m->isAncestorOf(f)) ? m : nullptr;
        return found != nullptr;
    }, 5000);
    return found;
}

TEST_P(NewLabWalk, ANewLaboratoryIsSetUpAndRatedByKeysAlone)
{
    Reorganise();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile f(dir.filePath(QStringLiteral("Gemeindeverzeichnis.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Satzart,Textkennzeichen,Land,RB,Kreis,VB,Gem,Name\r\n"
                "10,,01,,,,,Schleswig-Holstein\r\n10,,03,,,,,Niedersachsen\r\n10,,09,,,,,Bayern\r\n");
    }
    main_ = std::make_unique<TfmMain>();
    TfmMain *m = main_.get();
    m->OnAfterCreate = nullptr;
    m->show();
    Run([&](Walker &w) {
        // the first start: the empty municipality directory is read from the folder typed
        w.Post([m] { m->AfterLogin(); });
        QWidget *gv = topWindow(w, QStringLiteral("Gemeindeverzeichnis importieren"));
        ASSERT_NE(gv, nullptr) << "the first start asks for the municipality directory";
        w.Settle(100);
        retype(w, dir.path());
        w.Return();
        NoMessage(w, "the directory");
        ASSERT_TRUE(w.WaitUntil([m] { return QApplication::activeWindow() == m && !QApplication::activeModalWidget(); }, 5000))
            << "the directory is read: " << whereAmI();
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_GEMEINDESCHL where TYP=1")); }), 3);

        // Organisation > Einstellungen: the laboratory and its state
        w.Alt('o');
        w.Press(Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
        QWidget *st = topWindow(w, QStringLiteral("Einstellungen"));
        ASSERT_NE(st, nullptr) << "Einstellungen by keys: " << whereAmI();
        w.Settle(200);
        w.Shot(QStringLiteral("newlab_einstellungen"));
        ASSERT_TRUE(tabbedTo(w, QStringLiteral("Labornummer")));
        retype(w, QStringLiteral("815"));
        w.Tab();
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Land")) << whereAmI();
        w.Type(QStringLiteral("S"));
        ASSERT_TRUE(tabbedTo(w, QStringLiteral("Kurzname")));
        w.Type(QStringLiteral("Milchlabor"));
        w.Tab();
        w.Type(QStringLiteral("Firma"));
        w.Tab();
        w.Type(QStringLiteral("Milchlabor Nord GmbH"));
        w.Shot(QStringLiteral("newlab_labor"));
        // the analysis values taken over: "&Datenübernahme", Tab into their grid, Einfg, the kind
        w.Alt('d');
        ASSERT_TRUE(tabbedToGrid(w, "gbAnalysewerte")) << whereAmI();
        w.Key(Qt::Key_Insert);
        w.Type(QStringLiteral("ZZ"));
        w.Tab();
        NoMessage(w, "the kind taken over");
        // "Aktiv": ticked by the space key
        w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        NoMessage(w, "the kind ticked");
        w.Shot(QStringLiteral("newlab_analysewerte"));
        saveSettings(w);
        ASSERT_TRUE(backAtMain(w, m)) << whereAmI();
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select LAND from KV_ADRESSE where ID=1")); }), 1);
        EXPECT_EQ(w.Gui([&] { return scalar(QStringLiteral("select NAME1 from KV_ADRESSE where ID=1")).toString(); }),
                  QStringLiteral("Milchlabor Nord GmbH"));
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_PUEBERN_ART A join KV_PUEBERN P on P.ID=A.PUEBERN "
                                                             "where P.ADRESSE=1 and A.ART=5 and A.AKTIV=1")); }),
                  1)
            << "the cells are taken over";

        // again Einstellungen, the page "Bundesland": the state's mean rule and this month's delivery stop
        const QDate today = QDate::currentDate();
        w.Alt('o');
        w.Press(Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
        ASSERT_NE(topWindow(w, QStringLiteral("Einstellungen")), nullptr) << whereAmI();
        w.Settle(200);
        EXPECT_TRUE(w.Gui([] { return qobject_cast<QTreeWidget *>(QApplication::focusWidget()) != nullptr; })) << "the cursor in the pages' tree: " << whereAmI();
        w.Key(Qt::Key_Down);
        NoMessage(w, "the page Bundesland");
        w.Settle(200);
        w.Shot(QStringLiteral("newlab_bundesland"));
        w.Tab();
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Land")) << whereAmI();
        EXPECT_TRUE(w.Gui([] {
            auto *c = qobject_cast<QComboBox *>(QApplication::focusWidget());
            return c && c->currentText() == QStringLiteral("1 - Schleswig-Holstein");
        })) << "the laboratory's state";
        // into the grid of the mean rules: Einfg makes a row
        ASSERT_TRUE(tabbedToGrid(w, nullptr, 8)) << whereAmI();
        w.Key(Qt::Key_Insert);
        w.Type(QStringLiteral("ZZ"));
        w.Tab();
        w.Type(QStringLiteral("GE"));
        w.Tab();
        w.Tab();
        w.Type(QStringLiteral("1"));
        w.Tab();
        NoMessage(w, "the mean rule");
        w.Shot(QStringLiteral("newlab_mittelwert"));
        // "&Liefersperre": this month's stop, on the 21st of the next
        w.Alt('l');
        NoMessage(w, "the mean rule kept");
        ASSERT_TRUE(tabbedTo(w, QStringLiteral("Bewertungsmonat")));
        w.Type(today.toString(QStringLiteral("MM/yy")));
        w.Tab();
        const QDate next = today.addMonths(1);
        w.Type(QDate(next.year(), next.month(), 21).toString(QStringLiteral("dd.MM.yy")));
        ASSERT_TRUE(tabToButton(w, QStringLiteral("Hinzufügen"), 4)) << whereAmI();
        w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        NoMessage(w, "the delivery stop");
        saveSettings(w);
        ASSERT_TRUE(backAtMain(w, m)) << whereAmI();
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_BLAND_MW M join KV_BLAND B on B.ID=M.BLAND "
                                                             "where B.LAND=1 and M.ART=5 and M.ANZ_MON=1")); }),
                  1)
            << "the mean rule of the cells";
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_BLAND_LSPERRE")); }), 1) << "the delivery stop";

        // Stammdaten > Molkerei: "Neu", the number, the names, "Übernehmen"
        w.Alt('s');
        w.Press(Qt::Key_M, Qt::NoModifier, QStringLiteral("m"));
        ASSERT_NE(topWindow(w, QStringLiteral("Stammdaten Molkerei")), nullptr) << whereAmI();
        w.Settle(100);
        ASSERT_TRUE(tabToButton(w, QStringLiteral("Neu"))) << whereAmI();
        w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        ASSERT_NE(topWindow(w, QStringLiteral("neue Molkerei")), nullptr) << whereAmI();
        w.Type(QStringLiteral("12"));
        w.Return();
        NoMessage(w, "the dairy's number");
        ASSERT_TRUE(w.WaitUntil([] { return FocusCaption() == QStringLiteral("Kurzname"); }, 2000)) << whereAmI();
        w.Type(QStringLiteral("Meierei Nord"));
        ASSERT_TRUE(tabbedTo(w, QStringLiteral("Name"), 3));
        w.Type(QStringLiteral("Meierei Nord eG"));
        w.Shot(QStringLiteral("newlab_molkerei"));
        ASSERT_TRUE(tabToButton(w, QStringLiteral("Übernehmen"))) << whereAmI();
        w.Return();
        NoMessage(w, "Übernehmen the dairy");
        const bool kept = w.WaitUntil([&] { return count(QStringLiteral("select count(*) from KV_MOLKEREI where NUMMER=12")) == 1; }, 10000);
        w.Shot(QStringLiteral("newlab_molkerei_uebernommen"));
        ASSERT_TRUE(kept) << "the dairy is kept: " << whereAmI() << "; shown: " << w.OpenedSince(0).toStdString();
        w.Escape();
        NoMessage(w, "closing the dairy");
        ASSERT_TRUE(backAtMain(w, m)) << whereAmI();
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_MOLKEREI M join KV_ADRESSE A on A.ID=M.ID "
                                                             "where M.NUMMER=12 and A.KURZ='Meierei Nord'")); }),
                  1);

        // Stammdaten > Lieferant: the dairy, "Neu", the number, the names
        w.Alt('s');
        w.Press(Qt::Key_L, Qt::NoModifier, QStringLiteral("l"));
        ASSERT_NE(topWindow(w, QStringLiteral("Stammdaten Lieferant")), nullptr) << whereAmI();
        w.Settle(100);
        w.Key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Molkerei")) << whereAmI();
        w.Type(QStringLiteral("12"));
        w.Return();
        NoMessage(w, "the supplier's dairy");
        ASSERT_TRUE(tabToButton(w, QStringLiteral("Neu"))) << whereAmI();
        w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        ASSERT_NE(topWindow(w, QStringLiteral("neuer Lieferant")), nullptr) << whereAmI();
        w.Type(QStringLiteral("345"));
        w.Return();
        NoMessage(w, "the supplier's number");
        ASSERT_TRUE(w.WaitUntil([] { return FocusCaption() == QStringLiteral("Kurzname"); }, 2000)) << whereAmI();
        w.Type(QStringLiteral("Hof Janssen"));
        ASSERT_TRUE(tabbedTo(w, QStringLiteral("Name"), 3));
        w.Type(QStringLiteral("Hof Janssen"));
        w.Shot(QStringLiteral("newlab_lieferant"));
        ASSERT_TRUE(tabToButton(w, QStringLiteral("Übernehmen"))) << whereAmI();
        w.Return();
        NoMessage(w, "Übernehmen the supplier");
        w.Escape();
        NoMessage(w, "closing the supplier");
        ASSERT_TRUE(backAtMain(w, m)) << whereAmI();
        const int member = w.Gui([&] { return count(QStringLiteral("select LM.ID from KV_LIEF_MOLK LM join KV_MOLKEREI M on M.ID=LM.MOLKEREI "
                                                                   "where M.NUMMER=12 and LM.NUMMER=345")); });
        ASSERT_GT(member, 0) << "the supplier is registered with the dairy";

        // Bearbeiten > U-Ergebnis: the supplier, this month, a new result typed field by field
        w.Alt('b');
        w.Press(Qt::Key_U, Qt::NoModifier, QStringLiteral("u"));
        ASSERT_NE(topWindow(w, QStringLiteral("U-Ergebnisse")), nullptr) << whereAmI();
        w.Settle(100);
        ASSERT_TRUE(tabbedTo(w, QStringLiteral("Lieferant")));
        w.Type(QStringLiteral("345"));
        ASSERT_TRUE(tabbedTo(w, QStringLiteral("Monat")));
        retype(w, today.toString(QStringLiteral("MM/yy")));
        w.Return();
        NoMessage(w, "the month");
        ASSERT_TRUE(tabToButton(w, QStringLiteral("neues U-Ergebnis"))) << whereAmI();
        w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        ASSERT_NE(topWindow(w, QStringLiteral("U-Ergbnis neu")), nullptr) << whereAmI();
        w.Settle(100);
        ASSERT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("P-Datum")) << whereAmI();
        w.Type(today.toString(QStringLiteral("dd.MM.yy")));
        w.Tab();
        w.Type(QStringLiteral("06:45"));
        w.Tab();
        w.Type(today.toString(QStringLiteral("dd.MM.yy")));
        w.Tab();
        w.Type(QStringLiteral("40009099"));
        w.Tab();
        // a new barcode: made when asked
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 2000)) << "the barcode question: " << whereAmI();
        ASSERT_TRUE(tabToButton(w, QStringLiteral("Ja"), 3)) << whereAmI();
        w.Return();
        ASSERT_NE(topWindow(w, QStringLiteral("U-Ergbnis neu")), nullptr) << "the result's window has the keyboard again: " << whereAmI();
        ASSERT_TRUE(tabbedTo(w, QStringLiteral("M-Menge"), 40));
        w.Type(QStringLiteral("1250"));
        ASSERT_TRUE(tabbedTo(w, QStringLiteral("ZZ"), 40));
        w.Type(QStringLiteral("180"));
        w.Shot(QStringLiteral("newlab_ergebnis"));
        ASSERT_TRUE(tabToButton(w, QStringLiteral("OK"))) << whereAmI();
        w.Return();
        NoMessage(w, "the result");
        ASSERT_TRUE(w.WaitUntil([] { return QApplication::activeModalWidget() &&
                                            QApplication::activeModalWidget()->windowTitle() == QStringLiteral("U-Ergebnisse"); }, 5000))
            << whereAmI();
        w.Escape();
        NoMessage(w, "closing the results");
        ASSERT_TRUE(backAtMain(w, m)) << whereAmI();
        EXPECT_EQ(w.Gui([&] { return count(QStringLiteral("select count(*) from KV_UERGEBNIS where LIEF_MOLK=%1").arg(member)); }), 1);

        // Bewertung: the dairy and this month, "Start"
        w.Alt('w');
        ASSERT_NE(topWindow(w, QStringLiteral("Bewertung durchführen")), nullptr) << whereAmI();
        w.Settle(100);
        ASSERT_TRUE(tabbedTo(w, QStringLiteral("Molkerei")));
        w.Type(QStringLiteral("12"));
        ASSERT_TRUE(tabbedTo(w, QStringLiteral("Monat")));
        retype(w, today.toString(QStringLiteral("MM/yy")));
        w.Tab();
        w.Shot(QStringLiteral("newlab_bewertung"));
        ASSERT_TRUE(tabToButton(w, QStringLiteral("Start"))) << whereAmI();
        w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 10000)) << "the rating tells what it did: " << whereAmI();
        w.Shot(QStringLiteral("newlab_bewertet"));
        const QString said = BoxText(w);
        EXPECT_TRUE(QString(said).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).contains(QStringLiteral("Bewertung für 1 Lieferanten")))
            << said.toStdString();
        w.Return();
        w.Escape();
        EXPECT_TRUE(backAtMain(w, m)) << whereAmI();
        EXPECT_EQ(w.Gui([&] {
                      return count(QStringLiteral("select count(*) from KV_BEWERTUNG where LIEF_MOLK=%1 and BDATUM='%2'")
                                       .arg(member)
                                       .arg(QDate(today.year(), today.month(), 1).toString(Qt::ISODate)));
                  }),
                  1)
            << "the month is rated";
        w.Gui([m] { m->hide(); });
    });
}

INSTANTIATE_TEST_SUITE_P(Embedded, NewLabWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace newlab_walk
