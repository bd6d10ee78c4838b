// Tab runs through a window in the order its fields are drawn, and a window opens with the cursor
// where its work starts: the letter run's dates before the check boxes below them, the supplier
// editor's "Auswahl" beside the supplier before the row of buttons, the articles in their grid;
// Escape in the user administration's "Signum" takes back what was typed first; Shift+Tab from the
// dairy editor's tabs lands where a person sees it.
#include "walk_look.h"

#include <cstring>

#include "foundation/kvWindowMessages.h"
#include "printing/modules/ui/fm_Briefe_erstellen.h"
#include "shell/addresses/ui/fm_ErfLieferant.h"
#include "shell/addresses/ui/fm_ErfMolkerei.h"
#include "shell/admin/ui/fm_ErfArtikel.h"
#include "shell/admin/ui/fm_ErfNutzer.h"

#include <QComboBox>
#include <QTabBar>

using namespace walk;

// named: the walks are compiled as one unit
namespace tab_orders_walk {

using kvWindowMessages::TEntry;

class TabOrderWalk : public WalkTest {};

// The stops without the texts their edits show.
QStringList bare(QStringList stops)
{
    for (QString &s : stops)
        if (const qsizetype at = s.indexOf(QStringLiteral(" [")); at > 0)
            s.truncate(at);
    return stops;
}

// "Lieferantenbriefe erstellen": from "Molkerei" Tab reaches the dates, then the check boxes drawn
// below them; the address, which only shows, is no stop.
TEST_P(TabOrderWalk, TheLetterRunsDatesComeBeforeTheCheckBoxesBelow)
{
    Reorganise();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::BriefeErstellen, 0, 0); });
        const QPointer<TfmBriefe_erstellen> f = w.WaitForWindow<TfmBriefe_erstellen>();
        ASSERT_FALSE(f.isNull()) << "the letter run opens";
        w.Settle(60);
        ASSERT_TRUE(w.Click([f] { return ScreenRect(Need(FieldOf(f, QStringLiteral("Molkerei")), "Molkerei")); }));
        const QStringList stops = bare(tabStops(w, 7));
        const qsizetype date = stops.indexOf(QStringLiteral("P-Datum"));
        ASSERT_GE(date, 0) << stops.join(QStringLiteral(" -> ")).toStdString();
        EXPECT_EQ(stops.mid(date, 5), (QStringList{QStringLiteral("P-Datum"), QStringLiteral("bis"), QStringLiteral("button Warnbriefe"),
                                                   QStringLiteral("button Infobriefe"), QStringLiteral("button Notifizierungsbriefe")}))
            << stops.join(QStringLiteral(" -> ")).toStdString();
        EXPECT_LE(date, 3) << "no stop between the supplier and the dates: " << stops.join(QStringLiteral(" -> ")).toStdString();
        closeWindow(w, f.data());
    });
}

// The supplier editor: Tab from "Lieferant" goes to "Auswahl" beside it and then along the buttons
// below, not back up to "Bearbeiten" and through "Auswahl" between "Abm. löschen" and "Info".
TEST_P(TabOrderWalk, TheSupplierEditorsButtonsInTheirRows)
{
    const int d = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(301, 1, 0)"));
    const int m = make(QStringLiteral("select ID from KVP_FIND_APPEND_LIEFMOLK(%1, null, 42, 1, null, 0)").arg(d));
    Run([&](Walker &w) {
        w.Post([m] { kvWindowMessages::Call(TEntry::ErfLieferant, 0, m); });
        const QPointer<TfmErfLieferant> ed = w.WaitForWindow<TfmErfLieferant>();
        ASSERT_FALSE(ed.isNull()) << "the supplier editor opens";
        ASSERT_TRUE(w.WaitUntil([ed] { return !ButtonRect(ed, QStringLiteral("Abmelden")).isEmpty(); }, 3000));
        ASSERT_TRUE(w.Click([ed] { return ScreenRect(Need(FieldOf(ed, QStringLiteral("Lieferant")), "Lieferant")); }));
        const QStringList stops = bare(tabStops(w, 4));
        EXPECT_EQ(stops.mid(0, 3), (QStringList{QStringLiteral("button Auswahl"), QStringLiteral("button Neu"), QStringLiteral("button Abmelden")}))
            << stops.join(QStringLiteral(" -> ")).toStdString();
        closeWindow(w, ed.data());
    });
}

// "Artikelverwaltung" opens with the cursor in its grid.
TEST_P(TabOrderWalk, TheArticlesOpenInTheirGrid)
{
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::ErfArtikel, 0, 0); });
        const QPointer<TfmErfArtikel> f = w.WaitForWindow<TfmErfArtikel>(QStringLiteral("Artikelverwaltung"));
        ASSERT_FALSE(f.isNull()) << "the articles open";
        w.Settle(60);
        EXPECT_TRUE(w.Gui([f] {
            QWidget *focus = QApplication::focusWidget();
            return focus && (focus == f->Grid() || f->Grid()->isAncestorOf(focus));
        })) << "the cursor on " << w.Gui([] { return focusText(); }).toStdString();
        closeWindow(w, f.data());
    });
}

// "Nutzerverwaltung": "ABC" typed into "Signum", Escape takes it back without a word and the window
// stays; the next Escape closes it.
TEST_P(TabOrderWalk, EscapeInTheSignumTakesBackWhatWasTyped)
{
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::Nutzer, 0, 0); });
        const QPointer<TfmErfNutzer> f = w.WaitForWindow<TfmErfNutzer>(QStringLiteral("Nutzerverwaltung"));
        ASSERT_FALSE(f.isNull()) << "the user administration opens";
        w.Settle(60);
        ASSERT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Signum"));
        const QString before = w.Gui([f] { return f->cbSignum->currentText(); });
        const int mark = w.Opened();
        w.Type(QStringLiteral("ABC"));
        w.Escape();
        NoMessage(w, "Escape after the signum typed", mark);
        ASSERT_TRUE(w.Gui([f] { return !f.isNull() && f->isVisible(); })) << "the window stays";
        EXPECT_EQ(w.Gui([f] { return f->cbSignum->currentText(); }), before) << "the typing taken back";
        w.Escape();
        EXPECT_TRUE(gone<TfmErfNutzer>(w)) << "the second Escape closes";
        NoMessage(w, "the second Escape");
    });
}

// Where the widget with the cursor is cut off by a widget around it: "the field's caption [what
// it is] outside the rectangle of the one around it"; empty when it is seen whole.
QString outOfSight()
{
    QWidget *f = QApplication::focusWidget();
    if (!f)
        return QStringLiteral("<no focus>");
    if (!f->isVisible())
        return FocusCaption() + QStringLiteral(" hidden");
    for (QWidget *around = f->parentWidget(); around && !f->isWindow(); around = around->isWindow() ? nullptr : around->parentWidget()) {
        const QRect r(f->mapTo(around, QPoint(0, 0)), f->size());
        if (!around->rect().contains(r))
            return QStringLiteral("%1 [%2] at %3,%4 %5x%6 outside %7 %8 (%9x%10)")
                .arg(FocusCaption(), QString::fromLatin1(f->metaObject()->className()))
                .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                .arg(QString::fromLatin1(around->metaObject()->className()), around->objectName())
                .arg(around->width()).arg(around->height());
    }
    return QString();
}

// "Stammdaten Molkerei": on every page Shift+Tab from its tab (chosen by a click), and from the
// page's first field back to the tab and past it, puts the cursor on a control the window shows
// whole, scrolled to where it is if it lies in a scrolled part.
TEST_P(TabOrderWalk, ShiftTabFromTheDairysTabsLandsInSight)
{
    Reorganise();
    const int d = make(QStringLiteral("select ID from KVP_FIND_APPEND_MOLKEREI(331, 1, 0)"));
    exec(QStringLiteral("update KV_ADRESSE set KURZ='Molkerei 331', NAME1='Molkerei 331 eG' where ID=%1").arg(d));
    Run([&](Walker &w) {
        w.Post([d] { kvWindowMessages::Call(TEntry::ErfMolkerei, 0, d); });
        const QPointer<TfmErfMolkerei> ed = w.WaitForWindow<TfmErfMolkerei>();
        ASSERT_FALSE(ed.isNull()) << "the dairy editor opens";
        ASSERT_TRUE(w.WaitUntil([ed] { return FramedAndLaidOut(ed); })) << w.Gui([ed] { return FrameAndSize(ed); });
        w.Settle(100);
        const QStringList pages = w.Gui([ed] {
            QStringList out;
            for (QTabWidget *t : ed->findChildren<QTabWidget *>())
                if (t->isVisible())
                    for (int i = 0; i < t->count(); ++i)
                        if (t->isTabVisible(i))
                            out << plain(t->tabText(i));
            return out;
        });
        ASSERT_FALSE(pages.isEmpty());
        QStringList cut;
        for (const QString &page : pages) {
            if (!ClickTab(w, ed, page)) {
                ADD_FAILURE() << "no tab " << page.toStdString();
                continue;
            }
            w.Settle(60);
            if (!w.Gui([] { return qobject_cast<QTabBar *>(QApplication::focusWidget()) != nullptr; })) {
                ADD_FAILURE() << "the click on " << page.toStdString() << " leaves the cursor on " << whereAmI();
                continue;
            }
            w.Key(Qt::Key_Backtab, Qt::ShiftModifier);
            w.Settle(60);
            w.Shot(QStringLiteral("tab_orders_molkerei_backtab_") + QString::number(pages.indexOf(page)));
            if (const QString where = w.Gui([] { return outOfSight(); }); !where.isEmpty())
                cut << page + QStringLiteral(": ") + where;
            // into the page and back out to its tab, then on back past it
            if (!ClickTab(w, ed, page))
                continue;
            w.Settle(60);
            w.Tab();
            for (const char *step : {"into the page and back", "back past the tab"}) {
                w.Key(Qt::Key_Backtab, Qt::ShiftModifier);
                w.Settle(60);
                if (const QString where = w.Gui([] { return outOfSight(); }); !where.isEmpty())
                    cut << page + QStringLiteral(", ") + QString::fromLatin1(step) + QStringLiteral(": ") + where;
                // the tab is drawn above the page's first field: Shift+Tab from there reaches it
                if (std::strcmp(step, "into the page and back") == 0
                    && !w.Gui([] { return qobject_cast<QTabBar *>(QApplication::focusWidget()) != nullptr; }))
                    cut << page + QStringLiteral(", back from its first field, not on its tab but on ") + QString::fromStdString(whereAmI());
            }
        }
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
        w.Gui([ed] { ed->QDialog::done(QDialog::Rejected); });
    });
}

INSTANTIATE_TEST_SUITE_P(Embedded, TabOrderWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace tab_orders_walk
