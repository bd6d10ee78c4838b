// The public events of the three bases belong to the windows' users: a window that sets them keeps
// every behaviour of its base (one case per base and event).
#include "windows_db.h"

#include "platform/ui/kv_grid.h"

#include <QPushButton>

using namespace kvguitest;
using namespace kvtest;

namespace {
using BaseEventsTest = WindowsDbTest;

// One base and event pair. The two names only label a failure; the work is in run, which must
// raise calls through the handler it sets.
struct Case {
    const char *base;
    const char *event;
    // Sets the event to count its calls, drives the window and checks the base's behaviour.
    std::function<void(WindowsDbTest &t, int &calls)> run;
};

// OK on a new article with number `nr` in a window prepared by `prepare`.
void saveNewArtikel(kv::fb::Database &db, const QString &nr, const std::function<void(TfmArtikel *)> &prepare)
{
    // The driver has to be registered before the dialog opens, because the modal call at the end
    // returns only when the dialog is closed.
    OnNextModal<TfmArtikel>([&](QWidget *w) {
        auto *f = static_cast<TfmArtikel *>(w);
        // The caller's handlers are set before anything is typed, so they are in place for the
        // whole save.
        prepare(f);
        TypeInto(f->Rows().Editor(QStringLiteral("NUMMER")), nr);
        f->btnOK()->click();
        // If OK was refused the dialog is still open and the modal call would not return.
        // Cancelling lets the test fail at its checks instead of hanging.
        if (f->isVisible())
            f->btnAbbrechen()->click();
    });
    // Id 0 opens a new record rather than an existing one.
    hvs_tools::ShowModalAndFree<TfmArtikel>([](TfmArtikel &f) { f.OpenRecord(0); }, db);
}
} // namespace

TEST_P(BaseEventsTest, ASubclassSettingTheEventsKeepsTheBaseBehaviour)
{
    const std::vector<Case> cases = {
        {"TkvMasterDataForm", "OnClose", [](WindowsDbTest &a, int &calls) {
             saveNewArtikel(a.db(), QStringLiteral("EV-1"), [&](TfmArtikel *f) { f->OnClose = [&](QObject *) { ++calls; }; });
             EXPECT_EQ(a.countArtikel(QStringLiteral("EV-1")), 1) << "OK still posts and commits";
         }},
        {"TkvMasterDataForm", "OnCloseQuery", [](WindowsDbTest &a, int &calls) {
             // The handler leaves its bool argument alone, so closing stays allowed.
             saveNewArtikel(a.db(), QStringLiteral("EV-2"),
                            [&](TfmArtikel *f) { f->OnCloseQuery = [&](QObject *, bool &) { ++calls; }; });
             EXPECT_EQ(a.countArtikel(QStringLiteral("EV-2")), 1);
         }},
        {"TkvMasterDataForm", "OnTestReturn", [](WindowsDbTest &a, int &calls) {
             // Written out instead of using saveNewArtikel, because Enter has to be sent between
             // typing the number and pressing OK.
             OnNextModal<TfmArtikel>([&](QWidget *w) {
                 auto *f = static_cast<TfmArtikel *>(w);
                 f->OnTestReturn = [&](QObject *, bool &) { ++calls; };
                 QWidget *nummer = f->Rows().Editor(QStringLiteral("NUMMER"));
                 TypeInto(nummer, QStringLiteral("EV-3"));
                 QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                 // BEZEICHNUNG follows NUMMER in the field table, so that is where Enter must
                 // lead.
                 QApplication::sendEvent(nummer, &enter);
                 EXPECT_EQ(f->focusWidget(), f->Rows().Editor(QStringLiteral("BEZEICHNUNG"))) << "Enter still moves on";
                 f->btnOK()->click();
             });
             hvs_tools::ShowModalAndFree<TfmArtikel>([](TfmArtikel &f) { f.OpenRecord(0); }, a.db());
             EXPECT_EQ(a.countArtikel(QStringLiteral("EV-3")), 1);
         }},
        {"TkvMasterDataForm", "OnDestroy", [](WindowsDbTest &a, int &calls) {
             saveNewArtikel(a.db(), QStringLiteral("EV-4"), [&](TfmArtikel *f) {
                 // The handler runs after the lambda that sets it has returned, so it takes the
                 // pointer f by value; a reference to that local would be dangling by then. The
                 // counter belongs to the loop below and outlives the window, so a reference is
                 // right for it.
                 f->OnDestroy = [&calls, f](QObject *s) {
                     EXPECT_EQ(s, f);
                     // The table still holds its one record, so the event comes before the
                     // window's parts are taken down.
                     EXPECT_EQ(f->Table().RecordCount(), 1) << "the whole window is still there";
                     ++calls;
                 };
             });
             EXPECT_EQ(a.countArtikel(QStringLiteral("EV-4")), 1);
         }},
        {"TkvMasterDataForm table", "BeforePost", [](WindowsDbTest &a, int &calls) {
             // Records the text of the message box that the first OK brings up, for the check
             // further down.
             BoxRecorder boxes;
             OnNextModal<TfmArtikel>([&](QWidget *w) {
                 auto *f = static_cast<TfmArtikel *>(w);
                 f->Table().BeforePost = [&](TDataSet &) { ++calls; };
                 // NUMMER is required and still empty, so this first OK must be refused. The
                 // second one, after typing, goes through.
                 f->btnOK()->click();
                 EXPECT_TRUE(f->isVisible()) << "the required check still refuses";
                 TypeInto(f->Rows().Editor(QStringLiteral("NUMMER")), QStringLiteral("EV-5"));
                 f->btnOK()->click();
             });
             hvs_tools::ShowModalAndFree<TfmArtikel>([](TfmArtikel &f) { f.OpenRecord(0); }, a.db());
             // Exactly one text: the second OK brought no further message.
             EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Feld 'Nummer' muss einen Wert haben")});
             EXPECT_EQ(a.countArtikel(QStringLiteral("EV-5")), 1);
         }},
        {"TkvSelectList", "OnClose", [](WindowsDbTest &a, int &calls) {
             int width = 0;
             OnNextModal<TfmArtikelAuswahl>([&](QWidget *w) {
                 auto *l = static_cast<TkvSelectList *>(w);
                 l->OnClose = [&](QObject *) { ++calls; };
                 // Column 2 is PREIS with a width of 70 in the field table. Finding 111 in the
                 // second window can therefore only come from the saved layout.
                 l->Grid()->SetColumnWidth(2, 111);
                 l->btnOK()->click();
             });
             // The list is opened twice: closing it the first time saves the layout, and the
             // second window shows what was loaded.
             TkvSelectList::Choose<TfmArtikelAuswahl>(a.db());
             OnNextModal<TfmArtikelAuswahl>([&](QWidget *w) {
                 width = static_cast<TkvSelectList *>(w)->Grid()->ColumnWidth(2);
                 static_cast<TkvSelectList *>(w)->btnAbbrechen()->click();
             });
             TkvSelectList::Choose<TfmArtikelAuswahl>(a.db());
             EXPECT_EQ(width, 111) << "the layout is still saved";
         }},
        {"TkvImportFrame", "OnAfterCreate and OnDestroy", [](WindowsDbTest &a, int &calls) {
             kv::fb::Database &d = a.db();
             {
                 // The frame belongs to the dialog, so the end of this block destroys both. The
                 // checks behind it need that, as OnDestroy has only run by then.
                 TFormPtr<TfmLeer> dlg(new TfmLeer);
                 auto *fr = new TfrGemeindeImport(d, dlg.get());
                 // The constructor has already finished here, so OnAfterCreate can only be counted
                 // if it comes later. Processing the events below gives it the chance.
                 fr->OnAfterCreate = [&](QObject *) { ++calls; };
                 fr->OnDestroy = [&](QObject *) { ++calls; };
                 QApplication::processEvents();
                 // Inserts through the frame's own transaction, as its import would, so the row
                 // shares the fate of the frame's work.
                 kv::fb::Statement(d, fr->Tr(), "insert into KV_GEMEINDESCHL (ID, SCHLUESSEL, TYP, NAME) "
                                              "values (gen_id(KV_GEMEINDESCHL, 1), 8001, 3, 'Ereignis')").execute();
                 dlg->SetFrame(fr);
             } // the dialog was never confirmed: the frame's work is rolled back with it
             // One call for each of the two events.
             EXPECT_EQ(calls, 2);
             EXPECT_EQ(a.p().count("select count(*) from KV_GEMEINDESCHL where SCHLUESSEL = 8001"), 0);
         }},
    };
    for (const Case &c : cases) {
        // All pairs run inside one test, so the trace is what tells which of them failed.
        SCOPED_TRACE(std::string(c.base) + " x " + c.event);
        int calls = 0;
        c.run(*this, calls);
        // At least one and not exactly one, because an event may come more than once while a
        // window is driven.
        EXPECT_GE(calls, 1) << "the user's handler ran too";
    }
}

KV_FB_INSTANTIATE(BaseEventsTest);
