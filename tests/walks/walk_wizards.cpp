// The wizards' road: a tour taken over ("Seite x von y" while it runs), the reorganisation's
// counter, the additional-analysis import's folder, the municipality import's folder, the new
// tour's first field; and the tour list's buttons.
#include "walk_look.h"

#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvs_tools_ui.h"
#include "shell/ui/fm_About.h"
#include "shell/ui/fm_Anmeldung.h"

#include <QDir>
#include <QMessageBox>
#include <QToolButton>

using namespace walk;

namespace {

class WizardWalk : public WalkTest {
protected:
    // A dairy with one supplier, a finished tour with one sample and its value, the rating's rules.
    void tour()
    {
        exec(QStringLiteral("update KV_ADRESSE set LAND=9 where ID=1"));
        exec(QStringLiteral("insert into KV_BLAND(ID,LAND,MW_NACH_SPERRE,JOB) values(900,9,0,0)"));
        exec(QStringLiteral("insert into KV_BLAND_MW(ID,BLAND,ART,MW,ANZ_PROBEN,ANZ_MON,BESSERSTELLUNG,JOB) values(901,900,5,2,0,3,0,0)"));
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(3003,'Molkerei 3','Meierei Nord','Husum',0)"));
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(3003,3,1,'2020-01-01',0)"));
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(4003,'Hof 3','Hof Ahrens','Bredstedt',0)"));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(4003,'2020-01-01',3003,0)"));
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(5003,3003,4003,103,'2020-01-01',1,0)"));
        exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(9201,'TW1',0)"));
        exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,FAHRER,FAHRZEUG,JOB) values(9201,9201,12,2,3003,7,3,0)"));
        exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,JOB) "
                            "values(9201,5003,0,'2024-05-03 06:30',1,9201,1,1000,0)"));
        exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,JOB) values(9201,9201,5,250,0)"));
    }
};

// The shown wizard counter of the window.
QString counter(QWidget *window) { return LabelStarting(window, QStringLiteral("Seite ")); }

// The active window with the title, once shown.
QWidget *windowTitled(Walker &w, const QString &title) { return w.WaitForWindow<QWidget>(title); }

void answerBoxes(Walker &w)
{
    for (int i = 0; i < 5 && w.Gui([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr; }); ++i) {
        w.Return();
        w.Settle(100);
    }
}

TEST_P(WizardWalk, ATakeoverCountsThePagesItShows)
{
    tour();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::ProbenUebernehmen, 1, 0); });
        QWidget *f = windowTitled(w, QStringLiteral("Tourenproben übernehmen"));
        ASSERT_NE(f, nullptr) << "the takeover opens";
        w.Settle(100);
        w.Shot(QStringLiteral("takeover_start"));
        const QString first = w.Gui([f] { return counter(f); });
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Weiter >")); }));
        // the takeover runs on its page and ends on the print page
        QStringList seen{first};
        w.WaitUntil([&] {
            const QString c = counter(f);
            if (!c.isEmpty() && seen.last() != c)
                seen << c;
            if (qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                QMetaObject::invokeMethod(QApplication::activeModalWidget(), "accept", Qt::QueuedConnection);
            return ButtonOf(f, QStringLiteral("Ende")) != nullptr && c.startsWith(QStringLiteral("Seite 3"));
        }, 10000);
        answerBoxes(w);
        w.Shot(QStringLiteral("takeover_end"));
        EXPECT_EQ(seen.first(), QStringLiteral("Seite 1 von 3")) << "the run's total from its start: " << seen.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(seen.last(), QStringLiteral("Seite 3 von 3")) << seen.join(QStringLiteral(" | ")).toStdString();
        for (const QString &c : seen)
            EXPECT_TRUE(c.endsWith(QStringLiteral(" von 3"))) << "the total stays: " << seen.join(QStringLiteral(" | ")).toStdString();
    });
}

TEST_P(WizardWalk, ImportsAndNewToursStartWhereAPersonBegins)
{
    tour();
    Run([&](Walker &w) {
        // the reorganisation: its one page is counted in full
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Reorganisation, 0, 0); });
        QWidget *r = windowTitled(w, QStringLiteral("Reorganisation"));
        ASSERT_NE(r, nullptr);
        w.Settle(100);
        w.Shot(QStringLiteral("reorganisation"));
        EXPECT_EQ(w.Gui([r] { return counter(r); }), QStringLiteral("Seite 1 von 1"));
        EXPECT_TRUE(w.Gui([r] { return LabelWhole(r, QStringLiteral("Seite ")); })) << "the counter is cut";
        w.Escape();
        w.Settle(100);

        // the additional-analysis import: the folder has its chooser button
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Zusatzanalyse, 0, 0); });
        QWidget *z = windowTitled(w, QStringLiteral("Import Zusatzanalysedatei"));
        ASSERT_NE(z, nullptr);
        w.Settle(100);
        w.Shot(QStringLiteral("zusatzanalyse_import"));
        EXPECT_TRUE(w.Gui([z] {
            QWidget *edit = FieldOf(z, QStringLiteral("Verzeichnis"));
            if (!edit)
                return false;
            const QRect e = ScreenRect(edit);
            for (QToolButton *b : z->findChildren<QToolButton *>())
                if (b->isVisible() && b->isEnabled() && qAbs(ScreenRect(b).center().y() - e.center().y()) < e.height() &&
                    ScreenRect(b).left() >= e.right() - 2 && ScreenRect(b).left() - e.right() < 20)
                    return true;
            return false;
        })) << "a folder button beside \"Verzeichnis\"";
        w.Escape();
        w.Settle(100);

        // the municipality import starts in a folder that exists
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::Gemeindeschluessel, 0, 0); });
        QWidget *g = windowTitled(w, QStringLiteral("Gemeindeverzeichnis importieren"));
        ASSERT_NE(g, nullptr);
        w.Settle(100);
        w.Shot(QStringLiteral("gemeindeverzeichnis"));
        const QString folder = w.Gui([g] {
            for (QLineEdit *e : g->findChildren<QLineEdit *>())
                if (e->isVisible())
                    return e->text();
            return QString();
        });
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
        w.Escape();
        w.Settle(100);

        // "neue Tour": the cursor is in "Molkerei"
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::TourNeue, 0, 0); });
        QWidget *t = windowTitled(w, QStringLiteral("Neue Tour"));
        ASSERT_NE(t, nullptr);
        w.Settle(150);
        w.Shot(QStringLiteral("neue_tour"));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Molkerei"));
        w.Escape();
        w.Settle(100);

        // the tour list: its delete buttons are never drawn as the one Return presses
        w.Post([] { kvWindowMessages::Call(kvWindowMessages::TEntry::AuswTour, 1, 0); });
        QWidget *a = windowTitled(w, QStringLiteral("Tour auswählen"));
        ASSERT_NE(a, nullptr);
        w.Settle(100);
        // the tour's row chosen: its commands are on
        w.Click([a] {
            for (QTableView *v : a->findChildren<QTableView *>())
                if (v->isVisible())
                    for (int r = 0; r < v->model()->rowCount(); ++r)
                        for (int c = 0; c < v->model()->columnCount(); ++c)
                            if (!v->isColumnHidden(c) && v->model()->index(r, c).data().toString() == QStringLiteral("12"))
                                return GlobalRect(v->viewport(), v->visualRect(v->model()->index(r, c)));
            return QRect();
        });
        w.Settle(100);
        w.Shot(QStringLiteral("tour_list"));
        // "m. Werten" counts the tour's samples with values, as "Anzahl" counts them all
        EXPECT_EQ(w.Gui([a] {
                      for (QTableView *v : a->findChildren<QTableView *>())
                          if (v->isVisible())
                              for (int c = 0; c < v->model()->columnCount(); ++c)
                                  if (!v->isColumnHidden(c) && v->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("m. Werten") &&
                                      v->model()->rowCount() > 0)
                                      return v->model()->index(0, c).data().toString();
                      return QStringLiteral("<no column>");
                  }),
                  QStringLiteral("1"));
        for (int i = 0; i < 12; ++i) {
            EXPECT_FALSE(w.Gui([a] { return DefaultButtons(a).join(QLatin1Char(',')); }).contains(QStringLiteral("löschen")))
                << "after " << i << " Tab: " << w.Gui([a] { return DefaultButtons(a).join(QLatin1Char(',')); }).toStdString();
            if (w.Gui([] {
                    auto *b = qobject_cast<QPushButton *>(QApplication::focusWidget());
                    return b && b->text().contains(QStringLiteral("löschen"));
                }))
                w.Shot(QStringLiteral("tour_list_delete_focused"));
            w.Tab();
        }
        w.Escape();
        w.Settle(100);
    });
}

// The login and the about box end at their buttons: no empty strip below them.
TEST_P(WizardWalk, SmallDialogsEndAtTheirButtons)
{
    Run([&](Walker &w) {
        w.Post([] { fm_Anmeldung::Execute(); });
        QWidget *login = windowTitled(w, QStringLiteral("Anmeldung"));
        ASSERT_NE(login, nullptr);
        w.WaitUntil([login] { return login->frameGeometry() != login->geometry(); }, 2000);
        w.Settle(150);
        w.Shot(QStringLiteral("login"));
        EXPECT_LE(w.Gui([login] { return StripBelow(login); }), 0) << "a strip below the login";
        w.Escape();
        w.Settle(100);

        w.Post([] { hvs_tools::ShowFormModal<TfmAbout>(); });
        QWidget *about = windowTitled(w, QStringLiteral("Über ..."));
        ASSERT_NE(about, nullptr);
        w.WaitUntil([about] { return about->frameGeometry() != about->geometry(); }, 2000);
        w.Settle(150);
        w.Shot(QStringLiteral("about"));
        EXPECT_LE(w.Gui([about] { return StripBelow(about); }), 0) << "a strip below the about box";
        w.Return();
        w.Settle(100);
    });
}

INSTANTIATE_TEST_SUITE_P(Embedded, WizardWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace
