// Release samples: the dialog opened through its registered entry routine (and from the main
// window's menu), driven as a user would, on a product database behind the central data module,
// embedded and on the server; KV_UI_SHOTS keeps its pictures.
#include "rating_db.h"
#include "lab/rating/ui/fm_ErfFProben.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "shell/ui/fm_main.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QTimer>
#include <QHeaderView>
#include <QTableView>
#include <gtest/gtest.h>
#include <functional>

using namespace kvtest;

namespace {

// Answers each message box: the next of `answers` ("&Ja", "&Nein"), else OK or Yes; keeps the texts.
struct ReleaseBoxes {
    QStringList texts;
    // Button captions, taken in order, one for each box; a box that comes when none is left gets
    // the fallback.
    QStringList answers;
    QTimer timer;
    ReleaseBoxes()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The click is queued and the timer keeps running, so the same box can be met again
            // before it closes. The mark keeps it from being recorded twice and from using up a
            // second answer.
            if (!box || !box->isVisible() || box->property("kvSeen").toBool())
                return;
            box->setProperty("kvSeen", true);
            texts << kvguitest::BoxText(box);
            const QString a = answers.isEmpty() ? QString() : answers.takeFirst();
            // The click runs after this handler has returned. The box is the context object, so
            // the call is dropped if the box is destroyed first.
            QTimer::singleShot(0, box, [box, a] {
                // The queued caption is tried first, then "OK", then "&Ja". A queued "&Nein" on a
                // box without such a button therefore ends in "OK", and the answer is spent.
                if ((a.isEmpty() || !kvguitest::Click(box, a)) && !kvguitest::Click(box, QStringLiteral("OK")))
                    kvguitest::Click(box, QStringLiteral("&Ja"));
            });
        });
        timer.start(5);
    }
    // Comparing this with a single text also proves that exactly one box came up, since a second
    // would add a line.
    QString all() const { return texts.join(QLatin1Char('\n')); }
};

void releaseShot(QWidget *w, const QString &name)
{
    // Events are handled even when no picture is wanted, so a run with KV_UI_SHOTS and one without
    // take the same path.
    QApplication::processEvents();
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Fixture for the dialog tests: a test creates a membership, with or without a stop, drives the
// dialog through open, and then reads stop, release and samples straight from the tables. The
// checks after open thus see what was stored and not just what the dialog shows.
class ReleaseSamples : public ratingtest::RatingDb {
protected:
    // A result of the month with a cell count, so that its rating writes a row.
    void result(int lm, int id, const QDate &pdatum)
    {
        exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(%1,%2,'%3',1,0)").arg(id).arg(lm).arg(pdatum.toString(Qt::ISODate)));
        // Same ID for the result and its value row, so an ID has to be free in both tables.
        exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) values(%1,%1,5,250,1,0,0)").arg(id));
    }
    // Reads a single row, so it suits a membership with one stop; without a row the date is
    // invalid.
    QDate sperreOf(int lm) { return scalar(QStringLiteral("select SPERRE from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(lm)).toDate(); }
    // Kept as a QVariant so that a stop without release, which is null, can be told from a date.
    QVariant freigabeOf(int lm) { return scalar(QStringLiteral("select FREIGABE from KV_LIEF_SPERRE where LIEF_MOLK=%1").arg(lm)); }
    int samplesOf(int lm) { return scalar(QStringLiteral("select count(*) from KV_LIEF_FPROBE where LIEF_MOLK=%1").arg(lm)).toInt(); }

    // Runs `drive` on the dialog that the registered entry routine opens on the membership.
    void open(int lm, const std::function<void(TfmErfFProben &)> &drive)
    {
        // Call does not return while the dialog is open, so the driving code is queued first and
        // runs inside the dialog's event loop; the flag proves that it ran.
        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto *f = qobject_cast<TfmErfFProben *>(QApplication::activeModalWidget());
            EXPECT_NE(f, nullptr);
            if (f) {
                // the membership is selected once the dialog runs
                for (int i = 0; i < 10; ++i)
                    QApplication::processEvents(QEventLoop::AllEvents, 10);
                drive(*f);
            }
            driven = true;
            // A dialog that drive left open is ended as aborted. One that has closed already gives
            // null here and is skipped.
            if (auto *still = qobject_cast<TfmErfFProben *>(QApplication::activeModalWidget())) {
                still->SetModalResult(mrAbort);
                still->close();
            }
        });
        EXPECT_EQ(kvWindowMessages::Call(kvWindowMessages::TEntry::Freigabeproben, lm, 0), 0);
        EXPECT_TRUE(driven);
    }
    template <class T>
    static T *child(QWidget *w, const char *name) { return kvguitest::ChildNamed<T>(w, name); }
    // An action of the window by its caption.
    static QAction *action(QWidget *w, const char *caption)
    {
        QAction *a = kvguitest::ActionOf(w, QString::fromUtf8(caption));
        // Throws instead of asserting, because the ASSERT macros work just in functions that
        // return void, and a null pointer would crash the caller.
        if (!a)
            throw std::runtime_error(std::string("the window has no action ") + caption);
        return a;
    }
    // The entry's record, as its editors show it.
    static TDataSet &entry(TfmErfFProben &f)
    {
        // The editor's data side is a separate base class, reached by a cross cast from the
        // widget. The returned data set belongs to the dialog, so the reference must not be used
        // after it closes.
        auto *edit = dynamic_cast<kvui::TkvDataAware *>(child<QWidget>(&f, "edZELLEN"));
        if (!edit)
            throw std::runtime_error("the entry's cell count is no field editor");
        return *edit->DataSource()->DataSet();
    }
    // Enters a sample as typed and presses "Hinzufügen".
    void add(TfmErfFProben &f, const QDate &p, const QDate &u, std::optional<qint64> zellen = 250, std::optional<qint64> keime = 40)
    {
        // The defaults 250 and 40 make a valid sample; tests that need an invalid one pass 520
        // cells.
        f.SetEntry(p, u, zellen, keime);
        // The actions are brought up to date by hand, since the test does not wait for the dialog
        // to do it.
        f.UpdateActions();
        // On failure this leaves add alone and the calling test goes on, so its own checks still
        // run.
        ASSERT_TRUE(action(&f, "Hinzufügen")->isEnabled());
        action(&f, "Hinzufügen")->trigger();
        QApplication::processEvents();
    }

};

TEST_P(ReleaseSamples, SupplierWithoutStopIsRefused)
{
    const int lm = member(1);
    ReleaseBoxes boxes;
    open(lm, [&](TfmErfFProben &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Freigabeproben"));
        // The supplier stays selected although it is refused; just the parts for entering samples
        // are kept hidden and the end action disabled.
        EXPECT_EQ(f.Lieferant(), lm);
        EXPECT_FALSE(child<QTabWidget>(&f, "pcFreigabe")->isVisible());
        EXPECT_TRUE(child<QLabel>(&f, "pLiefersperre")->text().isEmpty());
        EXPECT_TRUE(child<QPlainTextEdit>(&f, "mAnschrift")->toPlainText().contains(QStringLiteral("Hof Ahrens 1")));
        EXPECT_FALSE(action(&f, "&Ende")->isEnabled());
    });
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Der Lieferant ist nicht gesperrt!")});
}

TEST_P(ReleaseSamples, SampleBeforeTheStopMovesItOrIsRefused)
{
    // The stop starts on 6 March 2017. A sample of 27 February is in another month and is refused,
    // while one of 2 March is in the same month and may move the stop.
    const int lm = member(2, QDate(2017, 3, 6));
    ReleaseBoxes boxes;
    open(lm, [&](TfmErfFProben &f) {
        EXPECT_EQ(child<QLabel>(&f, "pLiefersperre")->text(), QStringLiteral("- Liefersperre ZZ ab 06.03.17 -"));
        EXPECT_TRUE(child<QTabWidget>(&f, "pcFreigabe")->isVisible());
        EXPECT_TRUE(kvguitest::TabSelected(&f, QStringLiteral("Freigabeprobe")));
        // another month: refused, the entry emptied
        add(f, QDate(2017, 2, 27), QDate(2017, 2, 28));
        EXPECT_EQ(boxes.all(), QStringLiteral("P-Datum der Freigabeprobe muss >= Liefersperre sein!"));
        EXPECT_EQ(samplesOf(lm), 0);
        // The refused entry is not left for correction: the record is empty again and the next
        // sample starts afresh.
        EXPECT_TRUE(entry(f).IsEmpty());
        releaseShot(&f, QStringLiteral("release_samples_stop"));
        // the same month: asked, Yes moves the stop and releases at once (level 12)
        boxes.texts.clear();
        // Answers the question about the stop date; the boxes that follow get the fallback.
        boxes.answers = {QStringLiteral("&Ja")};
        add(f, QDate(2017, 3, 2), QDate(2017, 3, 3));
        // At least one, because the release that follows at once can bring further messages; the
        // question has to be the first.
        ASSERT_GE(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts[0], QStringLiteral("Freigabeprobe liegt vor Liefersperrdatum. Sperrdatum korrigieren?"));
    });
    // The stop moved from 6 to 2 March, the sample's date, and the release carries that same date.
    EXPECT_EQ(sperreOf(lm), QDate(2017, 3, 2));
    EXPECT_EQ(freigabeOf(lm).toDate(), QDate(2017, 3, 2));
    EXPECT_EQ(samplesOf(lm), 1);
}

TEST_P(ReleaseSamples, LevelElevenNeedsTwoValidSamplesMoreThanFourDaysApart)
{
    struct Case {
        int days;
        // The first sample is of 7 March. Five days later, 12 March, releases; four days later, 11
        // March, is too close and counts as invalid.
        bool released;
    } cases[] = {{5, true}, {4, false}};
    int nr = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days);
        // Each case gets a member of its own, 31 and 32, so the first case leaves no samples for
        // the second.
        const int lm = member(++nr, QDate(2017, 3, 6), 11);
        ReleaseBoxes boxes;
        open(lm, [&](TfmErfFProben &f) {
            // Level 11 is the case where one sample is not enough; the tests with level 12 expect
            // the opposite.
            EXPECT_FALSE(f.Sperre().EineProbeReicht());
            // the levels as "short - long"
            EXPECT_EQ(child<QLineEdit>(&f, "edN_ZZ")->text(), QStringLiteral("S - Liefersperre"));
            EXPECT_EQ(child<QLineEdit>(&f, "edN_KZ")->text(), QStringLiteral("K - Konsumqualität"));
            add(f, QDate(2017, 3, 7), QDate(2017, 3, 8));
            // the first valid sample alone releases nothing
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
            EXPECT_TRUE(freigabeOf(lm).isNull());
            ASSERT_EQ(child<kvui::TkvGrid>(&f, "vFProben")->View()->model()->rowCount(), 1);
            // Queued in both cases: it refuses the invalid sample, and where the box offers no
            // such button the fallback confirms it.
            boxes.answers = {QStringLiteral("&Nein")};
            add(f, QDate(2017, 3, 7).addDays(c.days), QDate(2017, 3, 8).addDays(c.days));
            if (!c.released)
                releaseShot(&f, QStringLiteral("release_samples_level11"));
        });
        if (c.released) {
            EXPECT_EQ(freigabeOf(lm).toDate(), QDate(2017, 3, 7).addDays(c.days));
            EXPECT_EQ(samplesOf(lm), 2);
            EXPECT_EQ(boxes.all(), QStringLiteral("Für den Lieferant wurde die Liefersperre aufgehoben."));
        } else {
            // too close to the first: not valid, asked, No saves nothing
            EXPECT_EQ(boxes.all(), QStringLiteral("Es ist keine gültige Freigabeprobe. Freigabeprobe trotzdem speichern?"));
            EXPECT_TRUE(freigabeOf(lm).isNull());
            // Just the first sample remains, so the refused one left no row.
            EXPECT_EQ(samplesOf(lm), 1);
        }
    }
}

TEST_P(ReleaseSamples, OtherLevelsReleaseAtOnceReRateAndRevoke)
{
    const int lm = member(4, QDate(2017, 3, 6), 12, 1, 96);
    // The result of 3 March gives the rating of that month something to work on, so that the
    // release can be seen to rate it again.
    result(lm, 9401, QDate(2017, 3, 3));
    ReleaseBoxes boxes;
    open(lm, [&](TfmErfFProben &f) {
        EXPECT_EQ(child<QLabel>(&f, "pLiefersperre")->text(), QStringLiteral("- Liefersperre ZZ/KZ ab 06.03.17 -"));
        EXPECT_TRUE(f.Sperre().EineProbeReicht());
        // both kinds caused the stop: both counts are required
        f.SetEntry(QDate(2017, 3, 8), QDate(2017, 3, 9), 250, std::nullopt);
        action(&f, "Hinzufügen")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(boxes.all(), QStringLiteral("Feld 'Keimzahl' muss einen Wert haben"));
        EXPECT_EQ(samplesOf(lm), 0);
        // The earlier message is removed, so the next comparison covers the release alone.
        boxes.texts.clear();
        add(f, QDate(2017, 3, 8), QDate(2017, 3, 9), 250, 40);
        EXPECT_EQ(boxes.all(), QStringLiteral("Für den Lieferant wurde die Liefersperre aufgehoben."));
        // released: the dialog starts over
        EXPECT_EQ(f.Lieferant(), 0);
        EXPECT_FALSE(child<QTabWidget>(&f, "pcFreigabe")->isVisible());
    });
    EXPECT_EQ(freigabeOf(lm).toDate(), QDate(2017, 3, 8));
    // the month of the sample rated again, provisionally
    EXPECT_EQ(scalar(QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where LIEF_MOLK=%1 and BDATUM='2017-03-01'").arg(lm)).toInt(), 1);

    // opened again: the release shown, and revoked
    boxes.texts.clear();
    open(lm, [&](TfmErfFProben &f) {
        // The notice came up while open was handling events, so it is already recorded when this
        // code starts.
        EXPECT_EQ(boxes.all(), QStringLiteral("Der Lieferant ist nicht mehr gesperrt."));
        EXPECT_EQ(child<QLabel>(&f, "pLiefersperre")->text(), QStringLiteral("- Liefersperre ZZ/KZ ab 06.03.17 / Freigabe 08.03.17 -"));
        EXPECT_TRUE(kvguitest::TabSelected(&f, QStringLiteral("Freigabe aufheben")));
        EXPECT_FALSE(action(&f, "Hinzufügen")->isEnabled());
        ASSERT_TRUE(action(&f, "Freigabe aufheben")->isEnabled());
        releaseShot(&f, QStringLiteral("release_samples_released"));
        boxes.texts.clear();
        // Both answers are tried on the same question: No must leave the release in place before
        // Yes removes it.
        boxes.answers = {QStringLiteral("&Nein")};
        action(&f, "Freigabe aufheben")->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(freigabeOf(lm).isNull());
        boxes.answers = {QStringLiteral("&Ja")};
        action(&f, "Freigabe aufheben")->trigger();
        QApplication::processEvents();
        // The last text, because the question answered with No has been recorded before it.
        EXPECT_EQ(boxes.texts.last(), QStringLiteral("Freigabe und Freigabeprobe wirklich löschen?"));
        // selected again: the stop without release, ready for a new sample
        EXPECT_EQ(f.Lieferant(), lm);
        EXPECT_EQ(child<QLabel>(&f, "pLiefersperre")->text(), QStringLiteral("- Liefersperre ZZ/KZ ab 06.03.17 -"));
        EXPECT_EQ(child<kvui::TkvGrid>(&f, "vFProben")->View()->model()->rowCount(), 0);
    });
    EXPECT_TRUE(freigabeOf(lm).isNull());
    // Revoking removes the sample together with the release date, so the supplier is back at the
    // stop with nothing entered.
    EXPECT_EQ(samplesOf(lm), 0);
}

TEST_P(ReleaseSamples, InvalidSampleAnsweredNoLeavesNothing)
{
    const int lm = member(5, QDate(2017, 3, 6));
    ReleaseBoxes boxes;
    // Set before the dialog opens and used by its first box, which here has to be the question
    // about the invalid sample.
    boxes.answers = {QStringLiteral("&Nein")};
    open(lm, [&](TfmErfFProben &f) {
        add(f, QDate(2017, 3, 8), QDate(2017, 3, 9), 520, 40);
        EXPECT_EQ(child<kvui::TkvGrid>(&f, "vFProben")->View()->model()->rowCount(), 0);
    });
    EXPECT_EQ(boxes.all(), QStringLiteral("Es ist keine gültige Freigabeprobe. Freigabeprobe trotzdem speichern?"));
    EXPECT_EQ(samplesOf(lm), 0);
    EXPECT_TRUE(freigabeOf(lm).isNull());
    // Refusing the sample must leave the stop as it was too, not just the list of samples.
    EXPECT_EQ(sperreOf(lm), QDate(2017, 3, 6));
}

// "&Ende" with an entry that is no valid release sample asks; "Nein" keeps the dialog open with
// the entry as typed, and nothing is stored.
TEST_P(ReleaseSamples, EndAnsweredNoKeepsTheDialogAndTheEntry)
{
    const int lm = member(8, QDate(2017, 3, 6));
    ReleaseBoxes boxes;
    // Recorded while the dialog is running, because open ends it afterwards. It starts as false,
    // so leaving the lambda early through an ASSERT fails the test as well.
    bool open_ = false;
    open(lm, [&](TfmErfFProben &f) {
        f.SetEntry(QDate(2017, 3, 8), QDate(2017, 3, 9), 520, 40);
        f.UpdateActions();
        auto *ende = f.findChild<QPushButton *>(QStringLiteral("btnOK"));
        ASSERT_NE(ende, nullptr);
        ASSERT_TRUE(ende->isEnabled());
        EXPECT_EQ(ende->text(), QStringLiteral("&Ende"));
        boxes.answers = {QStringLiteral("&Nein")};
        ende->click();
        QApplication::processEvents();
        // Visible alone is not enough: a result other than mrNone would mean that the dialog is
        // already on its way to closing.
        open_ = f.isVisible() && f.ModalResult() == mrNone;
        EXPECT_EQ(entry(f).FieldByName(QStringLiteral("PDATUM"))->AsDate(), QDate(2017, 3, 8)) << "the entry as typed";
        EXPECT_EQ(entry(f).FieldByName(QStringLiteral("ZELLEN"))->AsInteger(), 520);
    });
    EXPECT_TRUE(open_) << "the dialog stays open";
    EXPECT_EQ(boxes.all(), QStringLiteral("Es ist keine gültige Freigabeprobe. Freigabeprobe trotzdem speichern?"));
    EXPECT_EQ(samplesOf(lm), 0);
    EXPECT_TRUE(freigabeOf(lm).isNull());
}

TEST_P(ReleaseSamples, FailedInsertLeavesTheStopDateUnmoved)
{
    const int lm = member(6, QDate(2017, 3, 6));
    exec(QStringLiteral("create exception KV_TEST_FPROBE 'Freigabeprobe abgelehnt'"));
    // Makes each insert of a sample fail in the database itself, after the dialog's own checks
    // have passed.
    exec(QStringLiteral("create trigger KV_TEST_FPROBE_BI for KV_LIEF_FPROBE before insert as begin exception KV_TEST_FPROBE; end"));
    ReleaseBoxes boxes;
    // Agrees to move the stop to 2 March; the error box that follows has no answer queued and gets
    // the fallback.
    boxes.answers = {QStringLiteral("&Ja")};
    bool closed = false;
    open(lm, [&](TfmErfFProben &f) {
        add(f, QDate(2017, 3, 2), QDate(2017, 3, 3));
        ASSERT_EQ(boxes.texts.size(), 2) << boxes.all().toStdString();
        EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("Freigabeprobe abgelehnt"))) << boxes.all().toStdString();
        // The date held by the dialog has to go back as well, or a later sample would be compared
        // with a stop that was not stored.
        EXPECT_EQ(f.Sperre().Sperre, QDate(2017, 3, 6));
        // "&Ende" commits what the dialog's transaction holds
        f.SetModalResult(mrOk);
        closed = !f.isVisible();
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(sperreOf(lm), QDate(2017, 3, 6));
    EXPECT_EQ(samplesOf(lm), 0);
}

TEST_P(ReleaseSamples, FailingRatingSaysTheReleaseIsSaved)
{
    const int lm = member(7, QDate(2017, 3, 6));
    // Without a result the month would have no rating to write, and the trigger below would not be
    // reached.
    result(lm, 9701, QDate(2017, 3, 3));
    exec(QStringLiteral("create exception KV_TEST_BEW 'Bewertung gesperrt'"));
    exec(QStringLiteral("create trigger KV_TEST_BEW_BI for KV_BEWERTUNG before insert as begin exception KV_TEST_BEW; end"));
    ReleaseBoxes boxes;
    open(lm, [&](TfmErfFProben &f) { add(f, QDate(2017, 3, 8), QDate(2017, 3, 9)); });
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.all().toStdString();
    // The beginning alone is compared, since the cause from the database follows it and is checked
    // separately.
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Die Freigabe vom 08.03.17 ist gespeichert. Die Bewertung für März/2017 ist fehlgeschlagen")))
        << boxes.all().toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("Bewertung gesperrt")));
    // The release was stored before the rating ran, so the failure of the rating does not undo it.
    EXPECT_EQ(freigabeOf(lm).toDate(), QDate(2017, 3, 8));
}

// The samples' columns widen to what they show, and cannot be dragged narrower afterwards.
TEST_P(ReleaseSamples, SampleColumnsFitTheirContents)
{
    const int lm = member(3, QDate(2017, 3, 6));
    // Six and five digits make the counts wide, so that the contents and not just the headings can
    // decide a column's width.
    exec(QStringLiteral("insert into KV_LIEF_FPROBE(ID,LIEF_MOLK,PDATUM,UDATUM,ZELLEN,KEIME,JOB) values(8001,%1,'2017-03-07','2017-03-08',123456,98765,0)")
             .arg(lm));
    ReleaseBoxes boxes;
    open(lm, [&](TfmErfFProben &f) {
        QTableView *v = child<kvui::TkvGrid>(&f, "vFProben")->View();
        ASSERT_EQ(v->model()->rowCount(), 1);
        int shown = 0;
        for (int c = 0; c < v->model()->columnCount(); ++c) {
            if (v->isColumnHidden(c))
                continue;
            ++shown;
            // Starts far too narrow, so a width that is sufficient after painting must come from
            // the grid itself.
            v->setColumnWidth(c, 4);
            v->viewport()->repaint();
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            // The wider of heading and contents. The cast is needed because sizeHintForColumn is
            // protected in QTableView but public in its base class.
            const int need = std::max(v->horizontalHeader()->sectionSizeHint(c), static_cast<QAbstractItemView *>(v)->sizeHintForColumn(c));
            EXPECT_GE(v->columnWidth(c), need) << c;
            v->setColumnWidth(c, 4); // dragged narrower: stays wide enough
            // Checked without handling events in between, so the limit has to apply at once and
            // not with the next painting.
            EXPECT_GE(v->columnWidth(c), need) << c;
        }
        // Also guards the loop: with all columns hidden it would otherwise pass without checking
        // one.
        EXPECT_EQ(shown, 4);
        releaseShot(&f, QStringLiteral("release_samples_columns"));
    });
}

TEST_P(ReleaseSamples, OpensFromTheMainWindowsMenu)
{
    QStringList windows;
    QTimer driver;
    // Opening the dialog may block the trigger call, so a timer looks for the window. Message
    // boxes are left to ReleaseBoxes, and the mark keeps a window from being handled twice while
    // it settles.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || qobject_cast<QMessageBox *>(modal) || modal->property("kvShot").toBool())
            return;
        modal->setProperty("kvShot", true);
        kvguitest::WhenSettled(modal, [modal, &windows] {
            windows << QString::fromLatin1(modal->metaObject()->className());
            releaseShot(modal, QStringLiteral("release_samples_menu"));
            modal->close();
        });
    });
    driver.start(20);
    ReleaseBoxes boxes;
    TfmMain main;
    main.OnAfterCreate = nullptr; // logged in already
    // Called directly because the fixture has already opened the database, so the login step is
    // left out.
    main.AfterLogin();
    QAction *a = main.Action(QStringLiteral("acFreigabeproben"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->isEnabled());
    EXPECT_EQ(a->text(), QStringLiteral("&Freigabeproben"));
    a->trigger();
    QElapsedTimer wait;
    wait.start();
    // The window may come up after trigger has returned. The wait ends with the first window
    // recorded or after 20 seconds, and the size check then reports a missing one.
    while (windows.isEmpty() && wait.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Stopped before the main window goes, so that it closes nothing further.
    driver.stop();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0], QStringLiteral("TfmErfFProben"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
}

// TEST_P just defines the tests; they run because this line instantiates them with their database
// modes.
KV_FB_INSTANTIATE(ReleaseSamples);

} // namespace
