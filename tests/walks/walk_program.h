#pragma once
// The program's main window in a walk: logged in, its windows opened from its menu as a person
// clicks down a menu path.
#include "walk_look.h"

#include "shell/ui/fm_main.h"

#include <QMenuBar>

namespace walk {

class ProgramWalk : public WalkTest {
protected:
    void TearDown() override
    {
        main_.reset();
        WalkTest::TearDown();
    }
    // The program's main window, logged in; the walk opens its windows from its menu.
    TfmMain *mainWindow()
    {
        main_ = std::make_unique<TfmMain>();
        main_->OnAfterCreate = nullptr;
        main_->show();
        return main_.get();
    }
    // Runs the script with the main window open and closes it afterwards as the walk's own.
    void RunFromMain(const std::function<void(Walker &, TfmMain *)> &script)
    {
        TfmMain *m = mainWindow();
        Run([&](Walker &w) {
            // after the login an empty municipality directory asks for its import: not now (asked
            // at once or not at all)
            w.Post([m] { m->AfterLogin(); });
            const QString asks = QStringLiteral("Gemeindeverzeichnis importieren");
            if (w.Gui([asks] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->windowTitle() == asks; })) {
                w.WaitForWindow<QWidget>(asks);
                w.Settle(100);
                w.Escape();
            }
            ASSERT_TRUE(w.WaitUntil([m] { return QApplication::activeWindow() == m && !QApplication::activeModalWidget(); }, 3000))
                << "the main window waits for the menu";
            script(w, m);
            w.Gui([m] { m->hide(); });
        });
        main_.reset();
    }

    // Dairy 12 "Meierei Nord" with supplier 345 and its March 2017 result.
    void dairyWithSupplier()
    {
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(7012,'Molkerei 12','Meierei Nord','Husum',0)"));
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(7012,12,1,'2010-01-01',0)"));
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,JOB) values(8345,'Hof Janssen','Hof Janssen',0)"));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,JOB) values(8345,7012,'2010-01-01',0)"));
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(9345,7012,8345,345,'2010-01-01',1,0)"));
        exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) values(601,9345,'2017-03-05 06:00',1,0,1000,0)"));
        exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,UDATUM,JOB) values(601,601,1,4.05,0,0,'2017-03-06',0)"));
    }

    std::unique_ptr<TfmMain> main_;
};

// The title of the main window's menu bar with the caption (on the window thread).
inline QRect MenuTitle(TfmMain *m, const QString &caption)
{
    for (QAction *a : m->mmMain->actions())
        if (plain(a->text()) == caption && a->isVisible() && a->isEnabled())
            return GlobalRect(m->mmMain, m->mmMain->actionGeometry(a));
    return {};
}

// Opens the menu bar's title and clicks down its entries, as a person follows a menu path.
inline void ChooseMenu(Walker &w, TfmMain *m, const QString &title, const QStringList &entries)
{
    ASSERT_TRUE(w.Click([m, title] { return MenuTitle(m, title); })) << "the menu " << title.toStdString();
    for (const QString &e : entries) {
        ASSERT_TRUE(w.WaitUntil([e] { return !MenuEntryRect(e).isEmpty(); }, 2000)) << "the entry " << e.toStdString();
        ASSERT_TRUE(w.Click([e] { return MenuEntryRect(e); })) << e.toStdString();
    }
}

} // namespace walk
