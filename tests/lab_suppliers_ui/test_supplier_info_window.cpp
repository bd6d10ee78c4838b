// The supplier information window on a seeded database (embedded and server): opened from the
// running program's menu ("Info" > "&Lieferant") through the supplier search, kept alive and
// reused, every page grabbed; its month and paging, the result grid's filter and history, the
// samples of twelve months, the rating's notification state with the enable rules of the
// writing actions, and the letters' preview and renewed dispatch into a test DAVID folder.
#include "lab_suppliers_ui/supplier_info_db.h"

#include "database/plan_of.h"
#include "database/product/kvTools.h"
#include "foundation/kvWindowMessages.h"
#include "lab/suppliers/ui/fm_InfoLieferant.h"
#include "platform/data/kv_memdata.h"
#include "platform/report/kv_document.h"
#include "platform/ui/kv_boundary.h"
#include "platform/ui/kv_dateedit.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"
#include "platform/ui/kv_messages.h"
#include "shell/admin/ui/kvAdminEntries.h"
#include "shell/ui/fm_main.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

using namespace infotest;

namespace {

void infoShot(QWidget *w, const QString &name)
{
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
}

using InfoBoxes = kvguitest::BoxRecorder;

// The window's pages by their tabs' captions, and the pictures taken of them.
const std::pair<QString, const char *> kPages[] = {
    {QStringLiteral("&U-Ergebnisse"), "info_uergebnisse"}, {QStringLiteral("&Proben"), "info_proben"},
    {QStringLiteral("&Bewertung"), "info_bewertung"},      {QStringLiteral("&Adresse"), "info_adresse"},
    {QStringLiteral("&Notiz"), "info_notiz"},              {QStringLiteral("B&riefe"), "info_briefe"}};

// ---- from the program's menu -------------------------------------------------------------------------

TEST_P(SupplierInfoWindow, OpensFromTheMenuKeepsItsStateAndClosesQuietlyWithoutChoice)
{
    storeChoice(0, QString());
    InfoBoxes boxes;
    TfmMain main;
    main.OnAfterCreate = nullptr;
    main.AfterLogin();
    // the search dialog's entry; registered after the login, which would ask for the municipality directory
    kvAdminEntries::RegisterEntries();
    QAction *menu = main.Action(QStringLiteral("acInfLieferant"));
    ASSERT_TRUE(menu && menu->isEnabled());

    // drives the modal windows: the search answers `searchAnswer`, the info window runs onInfo
    QStringList seen;
    QString searchAnswer = QStringLiteral("Abbrechen");
    std::function<void(TfmInfoLieferant *)> onInfo;
    QPointer<QWidget> handled;
    bool busy = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (busy || !modal || !modal->isVisible() || qobject_cast<QMessageBox *>(modal) || modal == handled)
            return;
        auto *info = qobject_cast<TfmInfoLieferant *>(modal);
        if (info && info->Membership() == 0)
            return; // its search comes first
        handled = modal;
        busy = true;
        seen << QString::fromLatin1(modal->metaObject()->className());
        kvguitest::WhenSettled(modal, [&, modal, info] {
            busy = false;
            if (info) {
                if (onInfo)
                    onInfo(info);
                info->close();
                handled = nullptr; // the kept window comes again
            } else {
                infoShot(modal, QStringLiteral("info_search"));
                kvguitest::Click(modal, searchAnswer);
            }
        });
    });
    driver.start(20);
    const auto waitFor = [&](const QString &cls) {
        QElapsedTimer w;
        w.start();
        while ((!seen.contains(cls) || busy) && w.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        infoSettle();
    };

    // no stored choice: the search is cancelled and the new window closes by itself
    menu->trigger();
    waitFor(QStringLiteral("TfmAusw_LieferantMonat"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("TfmAusw_LieferantMonat")});
    EXPECT_EQ(fm_InfoLieferant::Instance(), nullptr);

    // with a stored choice the search's OK shows that membership and month
    storeChoice(lm_, QStringLiteral("2017-03-06"));
    searchAnswer = QStringLiteral("OK");
    QPointer<TfmInfoLieferant> first;
    onInfo = [&](TfmInfoLieferant *f) {
        first = f;
        EXPECT_EQ(f->Membership(), lm_);
        EXPECT_EQ(f->Monat(), QDate(2017, 3, 1));
        EXPECT_EQ(edit(f, QStringLiteral("NUMMER")), QStringLiteral("000345"));
        // every page once, grabbed
        for (const auto &[page, shot] : kPages) {
            EXPECT_TRUE(kvguitest::SelectTab(f, page)) << page.toStdString();
            infoSettle(f);
            infoShot(f, QString::fromLatin1(shot));
        }
        kvguitest::SelectTab(f, QStringLiteral("&U-Ergebnisse"));
        child<QTabBar>(f, "tcUErgebnis")->setCurrentIndex(1);
        infoSettle(f);
        infoShot(f, QStringLiteral("info_uergebnisse_verlauf"));
        kvguitest::SelectTab(f, QStringLiteral("&Bewertung"));
    };
    seen.clear();
    menu->trigger();
    waitFor(QStringLiteral("TfmInfoLieferant"));
    EXPECT_EQ(seen, QStringList({QStringLiteral("TfmAusw_LieferantMonat"), QStringLiteral("TfmInfoLieferant")}));
    ASSERT_TRUE(first);
    EXPECT_EQ(fm_InfoLieferant::Instance(), first.data());

    // message 1426 with 0 and 0: the same window with its membership, month, page and tab
    onInfo = [&](TfmInfoLieferant *f) {
        EXPECT_EQ(f, first.data());
        EXPECT_EQ(f->Membership(), lm_);
        EXPECT_EQ(f->Monat(), QDate(2017, 3, 1));
        EXPECT_TRUE(kvguitest::TabSelected(f, QStringLiteral("&Bewertung")));
        EXPECT_EQ(child<QTabBar>(f, "tcUErgebnis")->currentIndex(), 1);
        infoShot(f, QStringLiteral("info_reused"));
    };
    seen.clear();
    kvui::PostMessage(&main, kvWindowMessages::WM_INFO_LIEFERANT, 0, 0);
    waitFor(QStringLiteral("TfmInfoLieferant"));
    EXPECT_EQ(seen.size(), 1);
    // another membership and no date: that membership in the month shown last
    onInfo = [&](TfmInfoLieferant *f) {
        EXPECT_EQ(f->Membership(), lm2_);
        EXPECT_EQ(f->Monat(), QDate(2017, 3, 1));
        EXPECT_EQ(edit(f, QStringLiteral("NUMMER")), QStringLiteral("000350"));
    };
    seen.clear();
    kvui::PostMessage(&main, kvWindowMessages::WM_INFO_LIEFERANT, lm2_, 0);
    waitFor(QStringLiteral("TfmInfoLieferant"));
    EXPECT_EQ(seen.size(), 1);
    driver.stop();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
}

// ---- month, paging, results and samples ------------------------------------------------------------

TEST_P(SupplierInfoWindow, MonthPagingResultsAndSamples)
{
    InfoBoxes boxes;
    auto w = open(lm_, QDate(2017, 3, 6));
    int opens = 0;
    const auto prev = shown(w.get(), "vUErg").AfterOpen;
    shown(w.get(), "vUErg").AfterOpen = [&](TDataSet &d) {
        ++opens;
        prev(d);
    };
    // the month's results; the mean's input values only while asked for
    const int all = rows(shown(w.get(), "vUErg"));
    action(w.get(), QStringLiteral("Anzeige Ausgangsdaten für Mittelwert"))->trigger(); // on
    const int withInputs = rows(shown(w.get(), "vUErg"));
    EXPECT_EQ(withInputs, all + 2);
    action(w.get(), QStringLiteral("Anzeige Ausgangsdaten für Mittelwert"))->trigger(); // off again
    EXPECT_EQ(rows(shown(w.get(), "vUErg")), all);
    // another day of the same month reloads nothing; Ctrl with "+" (main key and keypad) and "-"
    w->SetMonat(QDate(2017, 3, 28));
    EXPECT_EQ(opens, 0);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QDate month;
    } steps[] = {{Qt::Key_Plus, Qt::ControlModifier, QDate(2017, 4, 1)},
                 {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, QDate(2017, 3, 1)},
                 {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, QDate(2017, 4, 1)},
                 {Qt::Key_Minus, Qt::ControlModifier, QDate(2017, 3, 1)}};
    for (const auto &[key, mods, month] : steps) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(w.get(), &e);
        EXPECT_EQ(w->Monat(), month);
    }
    EXPECT_EQ(opens, 4);
    // "1399" is no month
    child<kvui::TkvMonthEdit>(w.get(), "edMonat")->setText(QStringLiteral("1399"));
    EXPECT_FALSE(kvui::Guarded([&] { child<kvui::TkvMonthEdit>(w.get(), "edMonat")->commitText(); }));
    infoSettle(w.get());
    EXPECT_EQ(w->Monat(), QDate(2017, 3, 1));
    EXPECT_TRUE((boxes.texts + boxes_.shown).join('\n').contains(QStringLiteral("Eingabe Monat/Jahr ist ungültig!")))
        << (boxes.texts + boxes_.shown).join('\n').toStdString();

    // "Verlauf": results of twelve months grouped by month, samples of twelve months newest first
    child<QTabBar>(w.get(), "tcUErgebnis")->setCurrentIndex(1);
    EXPECT_EQ(child<kvui::TkvGrid>(w.get(), "vUErg")->GroupModel()->GroupField(), QStringLiteral("PMONAT"));
    const QStringList months = dates(shown(w.get(), "vUErg"));
    EXPECT_EQ(months.first(), QStringLiteral("2017-03"));
    EXPECT_EQ(months.last(), QStringLiteral("2016-04"));
    kvguitest::SelectTab(w.get(), QStringLiteral("&Proben"));
    child<QTabBar>(w.get(), "tcProbe")->setCurrentIndex(0); // the sample page's tab chooses only the columns
    ASSERT_EQ(rows(shown(w.get(), "vProbe")), 12);
    const QStringList samples = dates(shown(w.get(), "vProbe"));
    EXPECT_EQ(samples.first(), QStringLiteral("2017-03"));
    EXPECT_EQ(samples.last(), QStringLiteral("2016-04"));
    infoShot(w.get(), QStringLiteral("info_probenverlauf"));
    child<QTabBar>(w.get(), "tcUErgebnis")->setCurrentIndex(0);
    EXPECT_EQ(dates(shown(w.get(), "vProbe")), QStringList{QStringLiteral("2017-03")});
    // a result with a tour enables its actions; the menus follow the dairy's takeover settings
    kvguitest::SelectTab(w.get(), QStringLiteral("&U-Ergebnisse"));
    ASSERT_TRUE(shown(w.get(), "vUErg").Locate(QStringLiteral("ID"), marchResult_));
    EXPECT_TRUE(action(w.get(), QStringLiteral("Tour zeigen"))->isEnabled());
    EXPECT_EQ(w->MenuDairy(), dairy_);
    EXPECT_EQ(w->MenuKinds(), QStringList{QStringLiteral("Hemmstoff")});
    QStringList entries;
    for (QAction *a : child<QToolButton>(w.get(), "btnProbenzeigen")->menu()->actions())
        entries << (a->menu() ? QStringLiteral("menu:") + a->text() : a->text());
    EXPECT_TRUE(entries.contains(QStringLiteral("Hemmstoff")));
    EXPECT_FALSE(entries.contains(QStringLiteral("menu:Erfassung"))) << entries.join(',').toStdString();

    // paging: F8 to the next active supplier, past the last nothing changes, F7 back
    w->Paging(kvInfoLieferant::TPaging::Next);
    EXPECT_EQ(w->Membership(), lm2_);
    EXPECT_EQ(w->Monat(), QDate(2017, 3, 1));
    // header and actions are those of the supplier paged to (no result with a tour there)
    EXPECT_EQ(edit(w.get(), QStringLiteral("NUMMER")), QStringLiteral("000350"));
    ASSERT_TRUE(shown(w.get(), "vUErg").IsEmpty() || shown(w.get(), "vUErg").FieldByName(QStringLiteral("TOUR_ID"))->IsNull());
    EXPECT_FALSE(action(w.get(), QStringLiteral("Tour zeigen"))->isEnabled());
    w->Paging(kvInfoLieferant::TPaging::Next);
    EXPECT_EQ(w->Membership(), lm2_);
    w->Paging(kvInfoLieferant::TPaging::Previous);
    EXPECT_EQ(w->Membership(), lm_);
    w->Paging(kvInfoLieferant::TPaging::Last);
    EXPECT_EQ(w->Membership(), lm2_);
    w->Paging(kvInfoLieferant::TPaging::First);
    EXPECT_EQ(w->Membership(), lm_);
}

// ---- rating and address pages ------------------------------------------------------------------------

TEST_P(SupplierInfoWindow, RatingNotificationAndWritingActionsByRights)
{
    InfoBoxes boxes;
    auto w = open(lm_, QDate(2017, 3, 6));
    kvguitest::SelectTab(w.get(), QStringLiteral("&Bewertung"));
    infoSettle(w.get());
    EXPECT_TRUE(kvguitest::ShownLabels(w.get()).contains(QStringLiteral("- März/2017 -"))) << kvguitest::ShownLabels(w.get()).join('|').toStdString();
    EXPECT_TRUE(kvguitest::ShownLabels(w.get()).contains(QStringLiteral("(korrigiert)")));
    EXPECT_FALSE(kvguitest::ShownLabelStarting(w.get(), QStringLiteral("ZZ:Überschreiter nach Widerzulassung")).isEmpty());
    // 14 is no notification: the group stays hidden
    EXPECT_FALSE(child<QGroupBox>(w.get(), "gbNotifizierung")->isVisibleTo(w.get()));
    EXPECT_TRUE(edit(w.get(), QStringLiteral("KMilch")).isEmpty()); // BEW_PROBEN is not 1
    // N_ZZ 14, N_KZ empty, level 2, no block: the block action shows and is enabled
    ASSERT_GE(w->RightsLevel(), 2);
    EXPECT_TRUE(action(w.get(), QStringLiteral("Überschreiter in Liefersperre umwandeln"))->isVisible());
    EXPECT_TRUE(action(w.get(), QStringLiteral("Überschreiter in Liefersperre umwandeln"))->isEnabled());
    EXPECT_TRUE(action(w.get(), QStringLiteral("Status zurücksetzen"))->isVisible());
    EXPECT_TRUE(action(w.get(), QStringLiteral("Status zurücksetzen"))->isEnabled());
    infoShot(w.get(), QStringLiteral("info_bewertung_status3"));
    // February's first notification for cells: the group with its cell line only
    w->SetMonat(QDate(2017, 2, 1));
    EXPECT_TRUE(child<QGroupBox>(w.get(), "gbNotifizierung")->isVisibleTo(w.get()));
    EXPECT_TRUE(kvguitest::ShownLabels(child<QGroupBox>(w.get(), "gbNotifizierung")).contains(QStringLiteral("Zellzahl")));
    EXPECT_FALSE(kvguitest::ShownLabels(child<QGroupBox>(w.get(), "gbNotifizierung")).contains(QStringLiteral("Keimzahl")));
    EXPECT_FALSE(action(w.get(), QStringLiteral("Überschreiter in Liefersperre umwandeln"))->isVisible());
    infoShot(w.get(), QStringLiteral("info_bewertung_notifiziert"));
    w->SetMonat(QDate(2017, 3, 1));
    // the notified months on the address page; no post address: its group is disabled
    kvguitest::SelectTab(w.get(), QStringLiteral("&Adresse"));
    EXPECT_EQ(rows(shown(w.get(), "vNotif")), 2);
    EXPECT_FALSE(child<QGroupBox>(w.get(), "gbPostAdr")->isEnabled());
    EXPECT_TRUE(action(w.get(), QStringLiteral("Notifizierung bearbeiten"))->isEnabled());

    // the rating history tab
    kvguitest::SelectTab(w.get(), QStringLiteral("&Bewertung"));
    child<QTabBar>(w.get(), "tcBewertung")->setCurrentIndex(2);
    EXPECT_TRUE(child<kvui::TkvGrid>(w.get(), "vBewVerl")->isVisibleTo(w.get()));
    EXPECT_EQ(rows(shown(w.get(), "vBewVerl")), 2);
    EXPECT_EQ(w->PrintSlot(), 3);
    child<QTabBar>(w.get(), "tcBewertung")->setCurrentIndex(0);
    EXPECT_EQ(w->PrintSlot(), 1);

    // a user of level 1: reset and block disabled, also when the action is run anyway
    dm().Rechte = 1; // the session's level, as a login of such a user leaves it
    run(QStringLiteral("update KV_BEWERTUNG set BEW_STATUS=4 where ID=%1").arg(rating_));
    commit();
    w->Aktualisieren();
    ASSERT_EQ(w->RightsLevel(), 1);
    EXPECT_TRUE(kvguitest::ShownLabels(w.get()).contains(QStringLiteral("(importiert)")));
    EXPECT_FALSE(action(w.get(), QStringLiteral("Status zurücksetzen"))->isEnabled());
    EXPECT_FALSE(action(w.get(), QStringLiteral("Überschreiter in Liefersperre umwandeln"))->isEnabled());
    action(w.get(), QStringLiteral("Status zurücksetzen"))->setEnabled(true);
    action(w.get(), QStringLiteral("Status zurücksetzen"))->trigger();
    infoSettle(w.get());
    EXPECT_TRUE(boxes.texts.isEmpty() && boxes_.shown.isEmpty()) << boxes.texts.join('\n').toStdString();
    EXPECT_EQ(val(QStringLiteral("select BEW_STATUS from KV_BEWERTUNG where ID=%1").arg(rating_)).toInt(), 4);
}

// The rating's notification and state texts are the database's keys, as every key text is.
TEST_P(SupplierInfoWindow, RatingTextsAreTheDatabasesKeyTexts)
{
    InfoBoxes boxes;
    run(QStringLiteral("update KV_SCHLUESSEL set TXT='Überschreiter laut Datenbank' where GRUPPE=8 and SCHLUESSEL=14"));
    run(QStringLiteral("update KV_SCHLUESSEL set TXT='von Hand korrigiert' where GRUPPE=9 and SCHLUESSEL=3"));
    commit();
    auto w = open(lm_, QDate(2017, 3, 6));
    kvguitest::SelectTab(w.get(), QStringLiteral("&Bewertung"));
    infoSettle(w.get());
    EXPECT_TRUE(kvguitest::ShownLabels(w.get()).contains(QStringLiteral("ZZ:Überschreiter laut Datenbank / KZ:"))) << kvguitest::ShownLabels(w.get()).join('|').toStdString();
    EXPECT_TRUE(kvguitest::ShownLabels(w.get()).contains(QStringLiteral("(von Hand korrigiert)")));
    // the notified months: the state of the corrected rating
    kvguitest::SelectTab(w.get(), QStringLiteral("&Adresse"));
    infoSettle(w.get());
    QStringList states;
    for (shown(w.get(), "vNotif").First(); !shown(w.get(), "vNotif").Eof(); shown(w.get(), "vNotif").Next())
        states << shown(w.get(), "vNotif").FieldByName(QStringLiteral("BEW_STATUS"))->DisplayText();
    EXPECT_TRUE(states.contains(QStringLiteral("von Hand korrigiert"))) << states.join('|').toStdString();
    // read once per opening, as the window's search boxes read theirs: paging keeps them, the
    // next opening of the window shows texts changed meanwhile
    run(QStringLiteral("update KV_SCHLUESSEL set TXT='Überschreiter, neu benannt' where GRUPPE=8 and SCHLUESSEL=14"));
    run(QStringLiteral("update KV_SCHLUESSEL set TXT='korrigiert (neu)' where GRUPPE=9 and SCHLUESSEL=3"));
    commit();
    kvguitest::SelectTab(w.get(), QStringLiteral("&Bewertung"));
    infoSettle(w.get());
    for (auto step : {kvInfoLieferant::TPaging::Next, kvInfoLieferant::TPaging::Previous}) {
        w->Paging(step);
        infoSettle(w.get());
    }
    EXPECT_TRUE(kvguitest::ShownLabels(w.get()).contains(QStringLiteral("ZZ:Überschreiter laut Datenbank / KZ:"))) << kvguitest::ShownLabels(w.get()).join('|').toStdString();
    EXPECT_TRUE(kvguitest::ShownLabels(w.get()).contains(QStringLiteral("(von Hand korrigiert)")));
    // closed and opened again as the entry routine opens it
    w->close();
    w->Init(lm_, QDate(2017, 3, 6));
    w->show();
    kvguitest::SelectTab(w.get(), QStringLiteral("&Bewertung"));
    infoSettle(w.get());
    EXPECT_TRUE(kvguitest::ShownLabels(w.get()).contains(QStringLiteral("ZZ:Überschreiter, neu benannt / KZ:"))) << kvguitest::ShownLabels(w.get()).join('|').toStdString();
    EXPECT_TRUE(kvguitest::ShownLabels(w.get()).contains(QStringLiteral("(korrigiert (neu))")));
}

// Marks by their short signs; classes and notification levels by their texts, as the key groups
// named on their fields give them.
TEST_P(SupplierInfoWindow, KeysShowTheTextsOfTheirGroups)
{
    InfoBoxes boxes;
    auto w = open(lm_, QDate(2017, 3, 6));
    const auto texts = [](TDataSet &ds, const char *field) {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(QString::fromLatin1(field))->DisplayText();
        ds.First();
        return out;
    };
    EXPECT_TRUE(texts(shown(w.get(), "vUErg"), "P_BKZ").contains(QStringLiteral("4"))) << texts(shown(w.get(), "vUErg"), "P_BKZ").join('|').toStdString();
    kvguitest::SelectTab(w.get(), QStringLiteral("&Bewertung"));
    infoSettle(w.get());
    EXPECT_EQ(edit(w.get(), QStringLiteral("GT_KLASSE")), QStringLiteral("Güteklasse 1"));
    child<QTabBar>(w.get(), "tcBewertung")->setCurrentIndex(2);
    infoSettle(w.get());
    const QStringList levels = {QStringLiteral("Überschreiter nach Widerzulassung"), QStringLiteral("1. Notifizierung")};
    EXPECT_EQ(texts(shown(w.get(), "vBewVerl"), "GT_KLASSE"), (QStringList{QStringLiteral("Güteklasse 1"), QString()}));
    EXPECT_EQ(texts(shown(w.get(), "vBewVerl"), "N_ZZ"), levels);
    kvguitest::SelectTab(w.get(), QStringLiteral("&Adresse"));
    infoSettle(w.get());
    EXPECT_EQ(texts(shown(w.get(), "vNotif"), "N_ZZ"), levels);
    // each group's texts are read once: paging to the next supplier and back reads none again
    const auto lookups = [&w] { return w->KeyTextLookups(); };
    kvguitest::SelectTab(w.get(), QStringLiteral("&U-Ergebnisse"));
    infoSettle(w.get());
    const int read = lookups();
    for (auto step : {kvInfoLieferant::TPaging::Next, kvInfoLieferant::TPaging::Previous}) {
        w->Paging(step);
        infoSettle(w.get());
        (void)texts(shown(w.get(), "vUErg"), "P_BKZ");
    }
    EXPECT_EQ(w->Membership(), lm_);
    EXPECT_EQ(lookups(), read);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
}

// ---- letters -------------------------------------------------------------------------------------------

TEST_P(SupplierInfoWindow, LetterPreviewAfterRestAndRenewedDispatch)
{
    InfoBoxes boxes;
    const QString david = tmp_.file(QStringLiteral("david"));
    QDir().mkpath(david);
    for (const auto &[file, text] : {std::pair{"david_mail.txt", "To: [mail]\r\nAttach: [david]\\pdf\\[liste].pdf\r\n"},
                                     std::pair{"david_fax.txt", "Fax: [fax]\r\nPage: [seite]\r\n"},
                                     std::pair{"david_sms.txt", "SMS: [fax]\r\n"}}) {
        QFile f(QDir(david).filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    kvTools::SetVerzeichnis(1, 11, david);
    // the fax pages' Ghostscript from the system's search path
    kvTools::SetVerzeichnis(1, 12, QFileInfo(QStandardPaths::findExecutable(QStringLiteral("gs"))).absolutePath());
    auto w = open(lm_, QDate(2017, 3, 6));
    kvguitest::SelectTab(w.get(), QStringLiteral("B&riefe"));
    infoSettle(w.get());
    ASSERT_EQ(rows(shown(w.get(), "vBriefe")), 3);
    // scrolling quickly: only the letter the cursor rests on is loaded
    const int loads = w->BriefVorschauLoads();
    for (int i = 0; i < 4; ++i) {
        shown(w.get(), "vBriefe").Next();
        shown(w.get(), "vBriefe").Prior();
    }
    shown(w.get(), "vBriefe").First();
    shown(w.get(), "vBriefe").Next(); // the second newest: a rendering
    infoSettle(w.get());
    EXPECT_EQ(w->BriefVorschauLoads(), loads + 1);
    EXPECT_TRUE(w->VorschauVisible());
    EXPECT_TRUE(action(w.get(), QStringLiteral("Versand als &eMail"))->isEnabled());
    // the preview file lies in a folder of this window's own, not in the shared temporary folder
    EXPECT_FALSE(w->PreviewFolder().isEmpty());
    EXPECT_NE(QDir(w->PreviewFolder()).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    EXPECT_EQ(QFileInfo(w->PreviewFolder()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), QFile::Permissions());
    infoShot(w.get(), QStringLiteral("info_briefe_vorschau"));

    // an e-mail once more: its job in the DAVID folder under "<name>_<id>"
    const int id = shown(w.get(), "vBriefe").FieldByName(QStringLiteral("BRIEF_VERSAND"))->AsInteger();
    EXPECT_EQ(w->VersandBrief(2), QStringLiteral("Liste wurde bereitgestellt."));
    EXPECT_TRUE(boxes_.shown.contains(QStringLiteral("I: Liste wurde bereitgestellt."))) << boxes_.shown.join('\n').toStdString();
    QStringList written;
    QDirIterator it(david, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << QFileInfo(it.next()).fileName();
    EXPECT_TRUE(written.filter(QStringLiteral("LT001_0012_000345_%1").arg(id)).size() >= 2) << written.join(',').toStdString();

    // a broken DAVID folder: its check speaks, nothing is said to be handed over
    kvTools::SetVerzeichnis(1, 11, tmp_.file(QStringLiteral("nowhere")));
    boxes.texts.clear();
    boxes_.shown.clear();
    EXPECT_EQ(w->VersandBrief(2), QString());
    infoSettle(w.get());
    EXPECT_FALSE((boxes.texts + boxes_.shown).join('\n').contains(QStringLiteral("Liste wurde bereitgestellt.")));
    EXPECT_TRUE(boxes_.shown.join('\n').contains(QStringLiteral("DAVID"))) << boxes_.shown.join('\n').toStdString();

    // the newest letter has no rendering any more: no preview, no dispatch
    shown(w.get(), "vBriefe").First();
    infoSettle(w.get());
    EXPECT_FALSE(w->VorschauVisible());
    EXPECT_FALSE(action(w.get(), QStringLiteral("Versand als &Brief"))->isEnabled());
    EXPECT_FALSE(action(w.get(), QStringLiteral("Versand als &eMail"))->isEnabled());
    EXPECT_FALSE(action(w.get(), QStringLiteral("Versand als &Fax"))->isEnabled());
    // the text when both renderings are gone but the dispatch is asked for
    run(QStringLiteral("update KV_BRIEF_VERSAND set DRUCK=null where ID=%1").arg(id));
    commit();
    // closed and opened again
    w->close();
    w->Init(lm_, QDate(2017, 3, 6));
    w->show();
    kvguitest::SelectTab(w.get(), QStringLiteral("B&riefe"));
    ASSERT_TRUE(shown(w.get(), "vBriefe").Locate(QStringLiteral("BRIEF_VERSAND"), id));
    w->LoadBriefVorschau();
    boxes.texts.clear();
    EXPECT_FALSE(kvui::Guarded([&] { w->VersandBrief(1); }));
    infoSettle(w.get());
    EXPECT_TRUE(boxes.texts.join('\n').contains(QStringLiteral("Der Brief kann nicht mehr erstellt werden, weil der Briefinhalt gelöscht ist.")))
        << boxes.texts.join('\n').toStdString();
}

// ---- reading the history ------------------------------------------------------------------------------

// Every statement the window prepares, on every page and tab and paging on, finds a membership's
// rows through an index that leads with it: none reads a table of results, samples, ratings or
// letters in full, nor walks a whole index of one in its order.
TEST_P(SupplierInfoWindow, NoStatementReadsTheHistoryInFull)
{
    InfoBoxes boxes;
    kv::fb::PlanRecorder recorder;
    auto w = open(lm_, QDate(2017, 3, 6));
    for (const auto &[page, shot] : kPages) {
        ASSERT_TRUE(kvguitest::SelectTab(w.get(), page)) << page.toStdString();
        infoSettle(w.get());
        for (QTabBar *tabs : {child<QTabBar>(w.get(), "tcUErgebnis"), child<QTabBar>(w.get(), "tcProbe"), child<QTabBar>(w.get(), "tcBewertung")})
            if (tabs->isVisibleTo(w.get()))
                for (int k = 0; k < tabs->count(); ++k) {
                    tabs->setCurrentIndex(k);
                    infoSettle(w.get());
                }
    }
    w->Paging(kvInfoLieferant::TPaging::Next);
    infoSettle(w.get());
    const auto seen = recorder.entries();
    ASSERT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto &e) { return e.sql.contains(QStringLiteral("FROM KV_BEWERTUNG")); }))
        << "the notified months were not read";
    const QStringList found = kvtest::HistoryReadsInFull(recorder, kvtest::HistoryIndexes(dm().db));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// ---- printing ------------------------------------------------------------------------------------------

// The result page's list, chosen in its "Liste auswählen" menu, printed from the preview into a PDF file
// and read back: the month's list (slot 4) and the history's (slot 5).
TEST_P(SupplierInfoWindow, PrintsTheResultPageListIntoAPdf)
{
    InfoBoxes boxes;
    QString pdf;
    auto &h = dm_Liste::Hooks();
    h.PreparePrinter = [&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    };
    // the preview's print button: the rendered list onto the printer it was shown with
    h.Preview = [this](ThvsPrint &p, QPrinter &printer) {
        ++previews_;
        kv::report::printDocument(p.RenderDocument(), printer);
    };
    auto w = open(lm_, QDate(2017, 3, 6));
    kvguitest::SelectTab(w.get(), QStringLiteral("&U-Ergebnisse"));
    // the month: March's cells and fat; the history: April 2016's fat as well
    const struct {
        int tab, slot;
        const char *file, *period;
        QStringList shown, notShown;
    } cases[] = {{0, 4, "info_liste_monat", "von 03/2017 bis 03/2017", {"02.03.17", "250", "4,21"}, {"4,10", "10.04.16"}},
                 {1, 5, "info_liste_verlauf", "von 03/2016 bis 03/2017", {"02.03.17", "250", "10.04.16", "4,10", "4,21"}, {}}};
    for (const auto &c : cases) {
        child<QTabBar>(w.get(), "tcUErgebnis")->setCurrentIndex(c.tab);
        infoSettle(w.get());
        ASSERT_EQ(w->PrintSlot(), c.slot);
        QAction *entry = nullptr;
        for (QAction *a : child<QMenu>(w.get(), "pmListeAuswaehlen")->actions())
            if (a->isCheckable() && !entry)
                entry = a;
        ASSERT_NE(entry, nullptr) << c.slot;
        pdf = tmp_.file(QString::fromLatin1(c.file) + QStringLiteral(".pdf"));
        const int before = previews_;
        entry->trigger();
        infoSettle(w.get());
        EXPECT_EQ(previews_, before + 1) << c.slot;
        EXPECT_EQ(w->CurrentListe(), entry->data().toInt()) << c.slot;
        ASSERT_TRUE(QFileInfo::exists(pdf)) << c.slot;
        if (const QString shots = qEnvironmentVariable("KV_UI_SHOTS"); !shots.isEmpty()) {
            QFile::remove(QDir(shots).filePath(QFileInfo(pdf).fileName()));
            QFile::copy(pdf, QDir(shots).filePath(QFileInfo(pdf).fileName()));
        }
        const QString text = pdfFileText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Hof Janssen"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.period))) << text.toStdString();
        for (const QString &v : c.shown)
            EXPECT_TRUE(text.contains(v)) << c.file << ": " << v.toStdString() << "\n" << text.toStdString();
        for (const QString &v : c.notShown)
            EXPECT_FALSE(text.contains(v)) << c.file << ": " << v.toStdString() << "\n" << text.toStdString();
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
}

KV_FB_INSTANTIATE(SupplierInfoWindow);

} // namespace
