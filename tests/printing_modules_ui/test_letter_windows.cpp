// The supplier-letter windows off screen on a seeded database: a warning letter found, created
// and printed through the wizard, a second run finding nothing, and the repetition of the run's
// print job in the chosen dispatch kinds.
#include "printing_modules/modules_fixture.h"

#include "database/product/kvTools.h"
#include "foundation/ui/hvsWizard.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "printing/hvsPrintStd.h"
#include "printing/modules/kvLieferBriefe.h"
#include "printing/modules/ui/fm_Briefe_erstellen.h"
#include "printing/modules/ui/fm_DrJob_Wiederholung.h"
#include "printing/modules/ui/kvLetterWindows.h"
#include "printing/modules/ui/kvModulesEntries.h"
#include "printing/lists/ui/dm_Liste_ui.h"
#include "printing/lists/ui/kvListsEntries.h"
#include "printing/lists/ui/fm_ErfListe.h"
#include "printing/lists/ui/fm_LstEinzeldruck.h"
#include "printing/lists/ui/fm_LstSammeldruck.h"
#include "shell/ui/fm_main.h"

#include "foundation/kvWindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using namespace modulestest;
using namespace kvguitest;

namespace {

// Saves a PNG of the window as it is currently drawn, but only when KV_UI_SHOTS names a folder.
// Without the variable it does nothing, and a picture that cannot be saved fails no test. The name
// comes without its extension.
void shot(QWidget &w, const QString &name)
{
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        w.grab().save(QDir(dir).filePath(name + ".png"));
    }
}

// Each test starts with one dairy, one supplier and one reading above the warning limit, so
// exactly one warning letter is due until a test adds suppliers. The letter counts in the tests
// rest on this.
class LetterWindows : public ModulesTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the steps below already use the inherited
        // database, temporary folder and seeding helpers.
        KV_SET_UP_BASE(ModulesTest);
        // Print output goes to numbered PDF files instead of a printer. The counter is raised
        // before the name is built, so the first print is printer_1.pdf, and printed_ also tells
        // the tests how many prints were started.
        dm_Liste::Hooks().PreparePrinter = [this](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(tmp_.file(QStringLiteral("printer_%1.pdf").arg(++printed_)));
        };
        dairy_ = dairy(12, QStringLiteral("Molkerei Nordmark"));
        lm_ = supplier(dairy_, 345, QStringLiteral("Hof Janssen"));
        ThvsPrint letter;
        // The page content takes ownership of the text, and the returned pointer serves only to
        // fill it in. The cast down holds because the object was created as a ThvsPrintText in the
        // same expression.
        auto *t = static_cast<ThvsPrintText *>(letter.Page.Content.Add(std::make_unique<ThvsPrintText>(&letter.Page.Content)));
        t->Text = QStringLiteral("Zellzahl überschritten");
        t->Width = 12;
        t->Height = 1;
        // The local t hides the fixture's t(), hence the explicit this. The layout is stored in
        // list 15, the list that the warning rule below names in LISTE, so its text is what the
        // tests look for in the PDF.
        kv::fb::Statement q(dm().db, this->t(), QStringLiteral("update KV_LISTE set REPORT=:R where ID=15"));
        q.param(QStringLiteral("R")).setBytes(letter.SaveToStream());
        q.execute();
        // the laboratory writes a cell-count warning on paper above 400
        run(QStringLiteral("insert into KV_MOLK_WBRIEFE (ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, LISTE, JOB) "
                           "values (%1, 1, 5, 4, 400, 1, 1, 15, 0)").arg(gen("KV_ID")));
        // The value 512 is of kind 5, like the rule's ART, and lies above its 400, which makes the
        // letter due. Both dates, 6 and 7 March, lie inside the period 1 to 31 March that the
        // tests select.
        const int u = result(lm_, QStringLiteral("2026-03-06"));
        rvalue(u, 5, 512, QStringLiteral("2026-03-07"));
        // Other transactions, such as the one a later test opens for itself, can see the seeded
        // rows only after this commit.
        commit();
    }
    // The click runs its handlers before it returns, so a test can check the new page or the
    // finished run on the next line. If the step opens a modal box, the call returns only after
    // that box is closed.
    void next(ThvsWizard *w) { w->BtnNext()->Button()->click(); }
    // A part of a window by the name it was built with; the test stops when the window has none.
    template <class T>
    static T *child(QWidget *w, const char *name)
    {
        // The search goes through all levels below the window, so parts on wizard pages are found
        // too.
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        if (!c)
            throw std::runtime_error(std::string("the window shows no ") + name);
        // An exception is used above because a googletest ASSERT cannot leave a function that
        // returns a value. It also keeps callers from ever getting a null pointer.
        return c;
    }
    // The rows a grid of the letter run shows.
    static TDataSet &rows(QWidget &f, const char *grid) { return *child<kvui::TkvGrid>(&f, grid)->DataSource()->DataSet(); }
    // The letter run's selection, as its "P-Datum" editor shows it.
    static TDataSet &selected(TfmBriefe_erstellen &f)
    {
        // The editor is looked up as a plain QWidget, so only a run-time cast can reach its
        // data-aware side and, through that, the dataset it is bound to.
        auto *edit = dynamic_cast<kvui::TkvDataAware *>(child<QWidget>(&f, "edVPDATUM"));
        if (!edit)
            throw std::runtime_error("the run's P-Datum is no field editor");
        return *edit->DataSource()->DataSet();
    }
    // The same, ready to be typed into.
    static TDataSet &selection(TfmBriefe_erstellen &f)
    {
        // Edit is called only when the dataset is not being edited yet. The tests call this once
        // for each field, and the second call continues the edit that the first one began.
        TDataSet &ds = selected(f);
        if (!IsEditState(ds.State()))
            ds.Edit();
        return ds;
    }
    int dairy_ = 0, lm_ = 0, printed_ = 0;
};

// The user's click on the wizard's "Abbrechen" once the run's bar shows its first letter.
class CancelAfterFirstLetter {
public:
    // Has to be created before the click that starts the run, since that click returns only after
    // the run has ended. The bar and the wizard must outlive this object, so the tests declare it
    // after the window.
    CancelAfterFirstLetter(QProgressBar *bar, ThvsWizard *wizard)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, bar, wizard] {
            // While no letter is counted the timer keeps polling; from a bar value of 1 on, the
            // cancel click is sent.
            if (bar->value() < 1)
                return;
            // Stopped before the click is sent, so that events handled during the click cannot
            // send a second one.
            timer_.stop();
            QPushButton *b = wizard->BtnCancel()->Button();
            const QPointF at = QRectF(b->rect()).center();
            // Press and release are delivered to the button as mouse events at its centre, so its
            // mouse handling runs as it would for a user. In the release the left button is the
            // one that changed, while none is held any more.
            QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(b, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(b, &release);
        });
        // An interval of 0 fires whenever the event loop has nothing else to do, so the bar is
        // looked at each time the run lets events through.
        timer_.start(0);
    }

private:
    // As a member it ends together with this object, and with it the connection whose handler uses
    // this object.
    QTimer timer_;
};

// The stages build on one another through the database: the first run records and prints the
// letter, the second must find it already made, and the repetition needs the print job the first
// run left behind.
TEST_P(LetterWindows, WarningLetterIsFoundCreatedAndRepeated)
{
    // the kinds are named as the database names them
    run(QStringLiteral("update KV_SCHL_PWERT set NAME='Zellen' where ID=5"));
    commit();
    {
        TfmBriefe_erstellen f;
        f.show();
        selection(f).FieldByName("VPDATUM")->SetAsDate(QDate(2026, 3, 1));
        selection(f).FieldByName("BPDATUM")->SetAsDate(QDate(2026, 3, 31));
        // Information letters are switched off, so the run deals with warning letters alone and
        // the information grid must stay empty on the next page.
        kvguitest::ButtonByText(&f, QStringLiteral("Infobriefe"))->setChecked(false);
        f.SetLieferant(lm_);
        EXPECT_EQ(selected(f).FieldByName("MOLKEREI")->AsInteger(), dairy_);
        EXPECT_TRUE(child<QPlainTextEdit>(&f, "mAnschrift")->toPlainText().contains("Hof Janssen"));
        shot(f, "Briefe_Vorauswahl");
        next(child<ThvsWizard>(&f, "wzAuswahl"));
        // The later steps read this page, so the test stops if the wizard did not reach it; the
        // boxes shown up to then are printed as the likely reason.
        ASSERT_EQ(child<ThvsWizard>(&f, "wzAuswahl")->ActivePage()->objectName(), QStringLiteral("wpAusw_Briefe")) << boxes_.shown.join('\n').toStdString();
        ASSERT_EQ(rows(f, "grWBriefe").RecordCount(), 1);
        EXPECT_EQ(rows(f, "grWBriefe").FieldByName("EW_AKTIV")->AsInteger(), 1);
        // The rule stores the kind as 5, but the grid must show the name set in KV_SCHL_PWERT
        // above.
        EXPECT_EQ(child<kvui::TkvGrid>(&f, "grWBriefe")->Model()->RowDisplayText(0, "ART"), "Zellen");
        // The only row is already active, so the box offers to deselect all.
        EXPECT_EQ(child<QCheckBox>(&f, "cbAlleW")->text(), "Alle abwählen");
        EXPECT_TRUE(rows(f, "grIBriefe").IsEmpty());
        shot(f, "Briefe_Auswahl");
        next(child<ThvsWizard>(&f, "wzAuswahl"));
        ASSERT_EQ(child<ThvsWizard>(&f, "wzAuswahl")->ActivePage()->objectName(), QStringLiteral("wpBriefe")) << boxes_.shown.join('\n').toStdString();
        ASSERT_EQ(f.DueLetters().size(), 1u);
        EXPECT_EQ(f.DueLetters()[0].Versand, 1);
        EXPECT_EQ(f.DueLetters()[0].ArtName, "Zellen");
        EXPECT_EQ(child<kvui::TkvGrid>(&f, "grBriefe")->Model()->RowDisplayText(0, "ART"), "Zellen");
        EXPECT_EQ(child<kvui::TkvGrid>(&f, "grBriefe")->Model()->RowDisplayText(0, "TYP"), "Warnbrief");
        shot(f, "Briefe_Liste");
        // This third click makes and prints the letter before it returns, so the results can be
        // read right away. On failure the window's error text is printed as well.
        next(child<ThvsWizard>(&f, "wzAuswahl"));
        EXPECT_EQ(f.Created(), 1) << child<QPlainTextEdit>(&f, "mFehler")->toPlainText().toStdString();
        EXPECT_EQ(boxes_.shown, QStringList{"I: 1 Lieferantenbriefe wurden erstellt."});
    }
    ASSERT_EQ(printed_, 1);
    EXPECT_TRUE(pdfFileText(tmp_.file("printer_1.pdf")).contains(QStringLiteral("Zellzahl überschritten")));
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK=%1 and DRUCKJOB is not null").arg(lm_)).toInt(), 1);
    commit();
    // a second run finds nothing new
    {
        TfmBriefe_erstellen f;
        f.show();
        selection(f).FieldByName("VPDATUM")->SetAsDate(QDate(2026, 3, 1));
        selection(f).FieldByName("BPDATUM")->SetAsDate(QDate(2026, 3, 31));
        kvguitest::ButtonByText(&f, QStringLiteral("Infobriefe"))->setChecked(false);
        next(child<ThvsWizard>(&f, "wzAuswahl"));
        ASSERT_EQ(child<ThvsWizard>(&f, "wzAuswahl")->ActivePage()->objectName(), QStringLiteral("wpAusw_Briefe"));
        // the box as a person reads it, its title too, then OK
        QStringList boxes;
        QTimer answer;
        // The click below stays inside the modal box until it is closed, so the timer must already
        // be running to read and answer it. The kvSeen mark keeps later ticks from recording the
        // same box twice, and OK is clicked only after this handler has returned.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("kvSeen").toBool())
                return;
            box->setProperty("kvSeen", true);
            boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
            QTimer::singleShot(0, box, [box] { kvguitest::Click(box, QStringLiteral("OK")); });
        });
        answer.start(5);
        next(child<ThvsWizard>(&f, "wzAuswahl"));
        // With nothing to create the wizard stays on the selection page.
        EXPECT_EQ(child<ThvsWizard>(&f, "wzAuswahl")->ActivePage()->objectName(), QStringLiteral("wpAusw_Briefe"));
        EXPECT_EQ(boxes, QStringList{"Information: Es gibt für diese Auswahl keine neuen Briefe!"}) << "a notice, not a fault";
    }
    // the repetition: the job lists the letter; e-mail was not its kind, paper was
    TfmDrJob_Wiederholung r;
    r.show();
    ASSERT_EQ(rows(r, "grDrJob").RecordCount(), 1);
    EXPECT_EQ(rows(r, "grDrJob").FieldByName("ANZ_BRIEFE")->AsInteger(), 1);
    shot(r, "Wiederholung");
    {
        // No dispatch kind is checked yet, so the wizard has to ask for one instead of starting.
        BoxRecorder boxes;
        next(child<ThvsWizard>(&r, "wzAuswahl"));
        EXPECT_EQ(boxes.texts, QStringList{"Versandart bitte auswählen!"});
    }
    kvguitest::ButtonByText(&r, QStringLiteral("eMail"))->setChecked(true);
    // The recorder still holds the message of the first run, which would spoil the exact
    // comparison below.
    boxes_.shown.clear();
    next(child<ThvsWizard>(&r, "wzAuswahl"));
    EXPECT_EQ(boxes_.shown, QStringList{"I: Für gewählte Versandart liegt kein Lieferantenbrief vor."});
    EXPECT_EQ(printed_, 1);
    // A new window starts without a checked kind, so paper is the only one chosen here, whereas r
    // still has e-mail checked.
    TfmDrJob_Wiederholung paper;
    paper.show();
    kvguitest::ButtonByText(&paper, QStringLiteral("Brief"))->setChecked(true);
    next(child<ThvsWizard>(&paper, "wzAuswahl"));
    EXPECT_EQ(paper.Created(), 1);
    ASSERT_EQ(printed_, 2);
    // The extracted text is compared rather than the files, since PDF files can differ in details
    // such as their creation time.
    EXPECT_EQ(pdfFileText(tmp_.file("printer_2.pdf")), pdfFileText(tmp_.file("printer_1.pdf")));
}

// A job all of whose letters went out is repeated whole only after the user read how many letters
// that sends again; "Nein" sends none.
TEST_P(LetterWindows, ARepetitionOfAWholeJobSaysFirstHowManyLettersItResends)
{
    {
        // The job is made directly through kvLieferBriefe, without the wizard. The kinds are
        // chosen before the due letters are loaded, and the block ends the transaction before the
        // repetition window opens.
        kv::fb::Transaction tr(dm().db, "test", "tr");
        kvLieferBriefe::SetChosenKinds(tr, {{1, 5}});
        const auto due = kvLieferBriefe::LoadDueLetters(tr, 1, false, QDate(2026, 3, 1), QDate(2026, 3, 31));
        ASSERT_EQ(due.size(), 1u);
        ASSERT_EQ(kvLieferBriefe::CreateLetters(tr, due, false).Created, 1);
        tr.commitIfActive();
    }
    ASSERT_EQ(printed_, 1);
    const QString question =
        QStringLiteral("Q: Die Lieferantenbriefe des Druckjobs wurden in der gewählten Versandart ausgegeben. 1 Lieferantenbrief wird "
                       "erneut ausgegeben. Fortfahren?");
    // "Nein" has to come first: it leaves the count at 1, and "Ja" then raises it to 2. In the
    // opposite order the expected counts would not hold.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Ja" : "Nein");
        TfmDrJob_Wiederholung r;
        r.show();
        kvguitest::ButtonByText(&r, QStringLiteral("Brief"))->setChecked(true);
        boxes_.shown.clear();
        boxes_.answer = yes;
        next(child<ThvsWizard>(&r, "wzAuswahl"));
        // Checked before the first entry is read. Only that entry is compared, as further boxes
        // may follow once the user agrees.
        ASSERT_FALSE(boxes_.shown.isEmpty());
        EXPECT_EQ(boxes_.shown[0], question);
        EXPECT_EQ(printed_, yes ? 2 : 1);
        EXPECT_EQ(r.Created(), yes ? 1 : 0);
    }
}

// "Abbrechen" during a run over three suppliers: the run stops after the first letter, which is
// recorded under the run's job and printed; the other two stay due for the next run, and a
// repetition of that run cancelled the same way prints one letter again.
TEST_P(LetterWindows, CancelledRunsStopAfterTheLetterBeingMade)
{
    // Together with supplier 345 from the set-up this makes three due letters, as 600 is above the
    // limit of 400 too.
    for (int nr : {346, 347}) {
        const int lm = supplier(dairy_, nr, QStringLiteral("Hof %1").arg(nr));
        rvalue(result(lm, QStringLiteral("2026-03-06")), 5, 600, QStringLiteral("2026-03-07"));
    }
    commit();
    // Takes the wizard to the list of due letters and stops there, so a test can count them and
    // set up a cancel before the click that starts the run. No supplier is chosen, so the run
    // covers all three.
    auto open = [&](TfmBriefe_erstellen &f) {
        f.show();
        selection(f).FieldByName("VPDATUM")->SetAsDate(QDate(2026, 3, 1));
        selection(f).FieldByName("BPDATUM")->SetAsDate(QDate(2026, 3, 31));
        kvguitest::ButtonByText(&f, QStringLiteral("Infobriefe"))->setChecked(false);
        next(child<ThvsWizard>(&f, "wzAuswahl"));
        next(child<ThvsWizard>(&f, "wzAuswahl"));
    };
    auto letters = [&](const QString &where) { return val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where ") + where).toInt(); };
    {
        TfmBriefe_erstellen f;
        open(f);
        ASSERT_EQ(f.DueLetters().size(), 3u) << boxes_.shown.join('\n').toStdString();
        CancelAfterFirstLetter cancel(child<QProgressBar>(&f, "pbBrief"), child<ThvsWizard>(&f, "wzAuswahl"));
        next(child<ThvsWizard>(&f, "wzAuswahl"));
        EXPECT_EQ(f.Created(), 1);
        // The cancel click must end only the run; the window still closes with mrOk and reports
        // the one letter made.
        EXPECT_EQ(f.ModalResult(), mrOk) << "the window's own Abbrechen did not run";
        EXPECT_EQ(boxes_.shown, QStringList{"I: 1 Lieferantenbriefe wurden erstellt."});
    }
    EXPECT_EQ(printed_, 1);
    EXPECT_EQ(letters(QStringLiteral("DRUCKJOB is not null and DRUCK is not null")), 1);
    EXPECT_EQ(letters(QStringLiteral("LIEF_MOLK=%1").arg(lm_)), 1) << "the first supplier's letter";
    EXPECT_TRUE(pdfFileText(tmp_.file("printer_1.pdf")).contains(QStringLiteral("Zellzahl überschritten")));
    commit();
    // the next run makes the two letters the cancelled one left
    boxes_.shown.clear();
    {
        TfmBriefe_erstellen f;
        open(f);
        ASSERT_EQ(f.DueLetters().size(), 2u) << boxes_.shown.join('\n').toStdString();
        next(child<ThvsWizard>(&f, "wzAuswahl"));
        EXPECT_EQ(f.Created(), 2);
    }
    // One print from the cancelled run plus two from this one.
    EXPECT_EQ(printed_, 3);
    EXPECT_EQ(letters(QStringLiteral("DRUCKJOB is not null")), 3);
    commit();
    // the repetition of that run (the newest job, two letters) cancelled after its first letter
    TfmDrJob_Wiederholung r;
    r.show();
    ASSERT_EQ(rows(r, "grDrJob").RecordCount(), 2);
    // The cursor stands on the newest job. Its two letters are needed here, because cancelling
    // after the first could not be told from a complete run if the job held only one.
    ASSERT_EQ(rows(r, "grDrJob").FieldByName("ANZ_BRIEFE")->AsInteger(), 2);
    kvguitest::ButtonByText(&r, QStringLiteral("Brief"))->setChecked(true);
    CancelAfterFirstLetter cancel(child<QProgressBar>(&r, "pbBrief"), child<ThvsWizard>(&r, "wzAuswahl"));
    next(child<ThvsWizard>(&r, "wzAuswahl"));
    EXPECT_EQ(r.Created(), 1);
    // Three prints so far, plus the single one made before the cancel.
    EXPECT_EQ(printed_, 4);
}

TEST_P(LetterWindows, EntriesAreRegistered)
{
    // Registrations are shared by the whole program. They are emptied first, so that the checks
    // see only what RegisterEntries adds, and again at the end, so that later tests start without
    // them.
    kvWindowMessages::UnregisterAll();
    kvModulesEntries::RegisterEntries();
    EXPECT_TRUE(kvWindowMessages::IsRegistered(kvWindowMessages::TEntry::BriefeErstellen));
    EXPECT_TRUE(kvWindowMessages::IsRegistered(kvWindowMessages::TEntry::DrJobWiederholung));
    kvWindowMessages::UnregisterAll();
}

// The list and letter windows from the running program's main menu.
TEST_P(LetterWindows, ListAndLetterWindowsOpenFromTheMainMenu)
{
    const QString david = tmp_.file(QStringLiteral("david"));
    QDir().mkpath(david);
    for (const char *f : {"david_fax.txt", "david_mail.txt", "david_sms.txt"}) {
        QFile t(david + QLatin1Char('/') + QLatin1String(f));
        t.open(QIODevice::WriteOnly);
        t.write("To: [mail]\r\n");
    }
    // Directory 11 is the fax and e-mail folder that the letter windows check before they open, so
    // it points at the folder just filled.
    kvTools::SetVerzeichnis(1, 11, david);
    kvTools::SetVerzeichnis(1, 12, QStringLiteral("/usr/bin"));
    kvListsEntries::RegisterEntries();
    kvModulesEntries::RegisterEntries();
    TfmMain main;
    main.OnAfterCreate = nullptr; // the login is the fixture's
    main.AfterLogin();
    // Each row holds the menu action, the class name the opened window must report, and the name
    // of its picture.
    const struct {
        const char *action;
        const char *className;
        const char *shot;
    } entries[] = {
        {"acListe", "TfmErfListe", "Menue_Listenverwaltung"},
        {"acLstEinzeldruck", "TfmLstEinzeldruck", "Menue_Einzeldruck"},
        {"acSDruck_Molk", "TfmLstSammeldruck", "Menue_Sammeldruck"},
        {"acLstBriefe", "TfmBriefe_erstellen", "Menue_Lieferantenbriefe"},
        {"acDrJob_Wiederholung", "TfmDrJob_Wiederholung", "Menue_Wiederholung"},
    };
    for (const auto &e : entries) {
        QAction *a = main.Action(QLatin1String(e.action));
        ASSERT_NE(a, nullptr) << e.action;
        ASSERT_TRUE(a->isEnabled()) << e.action;
        QString opened;
        // Set up before the trigger, because a modal window blocks until it is closed. The handler
        // notes the class, takes the picture and closes the window, which lets the test go on.
        OnNextModal<THvsForm>([&](QWidget *w) {
            opened = QString::fromLatin1(w->metaObject()->className());
            shot(*w, QString::fromLatin1(e.shot));
            w->close();
        });
        a->trigger();
        // A window may also open only after the trigger has returned, so events are handled for up
        // to 50 rounds of at most 20 ms, about one second in all. If none opens, the name stays
        // empty and the comparison fails.
        for (int i = 0; i < 50 && opened.isEmpty(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(opened, QString::fromLatin1(e.className)) << e.action << boxes_.shown.join('\n').toStdString();
    }
    kvWindowMessages::UnregisterAll();
}

// A fresh installation has no fax/e-mail folder: the letter windows open all the same (letters go
// to paper); a folder that is set but unusable still refuses them.
TEST_P(LetterWindows, LettersOpenWithoutAFaxFolder)
{
    kvTools::SetVerzeichnis(1, 11, QString());
    for (auto open : {&fm_Briefe_erstellen::Execute, &fm_DrJob_Wiederholung::Execute}) {
        QString opened;
        OnNextModal<THvsForm>([&](QWidget *w) {
            opened = QString::fromLatin1(w->metaObject()->className());
            w->close();
        });
        open();
        EXPECT_FALSE(opened.isEmpty());
    }
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.shown.join('\n').toStdString();

    // This folder is never created, so the setting names a path that does not exist. No box was
    // shown before, so the count of 1 means the refusal is reported exactly once.
    kvTools::SetVerzeichnis(1, 11, tmp_.file(QStringLiteral("fehlt")));
    EXPECT_FALSE(kvLetterWindows::DispatchFoldersOk());
    EXPECT_EQ(boxes_.shown.size(), 1);
}

} // namespace

// TEST_P only defines the tests; they run once this line instantiates them for the fixture.
KV_FB_INSTANTIATE(LetterWindows);
