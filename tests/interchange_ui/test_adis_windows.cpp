// The ADIS export window and the ADIS import wizard opened from the main window's menu of the
// running program (its real TfmMain, the user logged in, the entries registered as the program
// registers them), on a product database of either engine, driven off screen page by page;
// KV_UI_SHOTS keeps the pictures.
#include "database/dm/dm_DB.h"
#include "database_dm/dm_test.h"
#include "foundation/kvWindowMessages.h"
#include "foundation/ui/hvsWizard.h"
#include "interchange/dm_AdisExport.h"
#include "interchange/ui/fm_AdisExport.h"
#include "interchange/ui/fm_AdisImport.h"
#include "interchange/ui/fm_Liefer_Datenbereitstellung.h"
#include "interchange/ui/kvInterchangeEntries.h"
#include "interchange_ui/adis_windows_db.h"
#include "platform/core/kv_ansi.h"
#include "platform/ui/kv_dateedit.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "shell/ui/fm_main.h"
#include "platform/ui/kv_gui_test.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using namespace kvguitest;
using kvtest::AdisWindows;

namespace {

// The window is drawn in each run, even when no picture is kept, so a window that cannot be
// rendered fails the test. An ASSERT here leaves this helper but not the calling test.
void KeepAdisPicture(QWidget *w, const QString &name)
{
    // Pending layout and paint events must run first, or the picture would show the state before
    // the last step.
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    ASSERT_FALSE(img.isNull());
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        // mkpath also creates missing parent folders and accepts a folder that already exists.
        QDir().mkpath(dir);
        img.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
}

// One column of a fixed-width line: item number, width in characters and number of decimals.
struct AdisWinItem {
    qint32 nr;
    int len, dec;
};

// An ADIS text of one entity: its definition line and one value line per row (raw field texts,
// empty for a missing value).
QByteArray AdisWinEntity(qint32 entity, const std::vector<AdisWinItem> &items, const std::vector<std::vector<QString>> &rows)
{
    // The entity number is written without padding, so callers must pass one of six digits to keep
    // the columns in place. Item {804014, 12, 0} becomes "00804014120": eight digits of number,
    // two of width, one of decimals.
    QByteArray out = "DN" + QByteArray::number(entity);
    for (const AdisWinItem &i : items)
        out += QStringLiteral("%1%2%3").arg(i.nr, 8, 10, QLatin1Char('0')).arg(i.len, 2, 10, QLatin1Char('0')).arg(i.dec).toLatin1();
    out += "\r\n";
    for (const auto &row : rows) {
        QString line = QStringLiteral("VN%1").arg(entity);
        for (size_t k = 0; k < items.size(); ++k) {
            // A row may be shorter than the item list; what is missing is filled with question
            // marks over the full width. Supplier "101" in a column of 12 becomes nine blanks and
            // the number. A text longer than its column is not cut and would shift the columns
            // after it.
            const QString v = k < row.size() ? row[k] : QString();
            line += v.isEmpty() ? QString(items[k].len, QLatin1Char('?')) : v.rightJustified(items[k].len, QLatin1Char(' '));
        }
        out += line.toLatin1() + "\r\n";
    }
    return out;
}

// The last item is four characters wide with two decimals, so the "0410" used in the tests means
// 4.10.
const std::vector<AdisWinItem> kAdisWinResultItems = {{804014, 12, 0}, {804638, 8, 0}, {900077, 4, 2}};

// The message of the input error a step raises (empty: none).
template <class F>
QString AdisInputError(F &&fn)
{
    // Exceptions of other types pass through and fail the test instead of being taken for a
    // refused input.
    try {
        fn();
    } catch (const kv::Exception &e) {
        return e.message();
    }
    return {};
}

// "Datei" > "Export" > "ADIS-Datei": level and kind, the dairy's monthly file, the checks.
TEST_P(AdisWindows, ExportWindowWritesTheMonthlyFileOfADairy)
{
    // Declared outside the window's function, because the texts are compared after the window has
    // closed.
    BoxRecorder boxes;
    fromMenu("acAdisExport", [&](QWidget *w) {
        auto *f = qobject_cast<TfmAdisExport *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), "Export ADIS-Datei");
        EXPECT_EQ(shownPage(f), QStringLiteral("wpAuswEbene"));
        // daily V1 is for dairies only: the information recipient turns it back to daily
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("Tagesdaten V1  (884412)")));
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("&Informationsempfänger")));
        // The recipient level disables V1 while it is the chosen kind, so the window has to move
        // the choice itself; the record behind the buttons must follow to 0.
        EXPECT_FALSE(button(f, "Tagesdaten V1  (884412)")->isEnabled());
        EXPECT_TRUE(button(f, "Tagesdaten  (884412 + 884413)")->isChecked());
        EXPECT_EQ(f->Auswahl().ExpDatenart, 0);
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("&Molkerei")));
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("Monatsdaten  (884411 + 884412)")));
        KeepAdisPicture(f, QStringLiteral("adis_export_1_auswahl"));
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("&Weiter >")));
        ASSERT_EQ(shownPage(f), QStringLiteral("wpParameter"));
        EXPECT_TRUE(kvguitest::ShownLabels(f).contains(QStringLiteral("Monat"))) << kvguitest::ShownLabels(f).join('|').toStdString();
        // edvMonat holds the start of the period and edbMonat its end. A dairy's monthly file
        // needs one month, so the end stays hidden here; the supplier level further down shows
        // both.
        EXPECT_TRUE(child<kvui::TkvMonthEdit>(f, "edvMonat")->isVisible());
        EXPECT_FALSE(child<kvui::TkvMonthEdit>(f, "edbMonat")->isVisible());
        EXPECT_FALSE(child<QWidget>(f, "edvDatum")->isVisible());
        EXPECT_TRUE(child<QGroupBox>(f, "cgAdisausgabe")->isVisible());
        EXPECT_FALSE(child<QWidget>(f, "edLieferant")->isVisible());
        // Writing the address ID into the record stands for choosing the dairy. The window must
        // derive the dairy's number 12 and the address text from it.
        setField(shownRecord(f), "Adresse", 7012);
        EXPECT_EQ(f->Auswahl().A_NUMMER, 12);
        EXPECT_TRUE(child<QPlainTextEdit>(f, "mAdresse")->toPlainText().contains("Meierei Nord")) << child<QPlainTextEdit>(f, "mAdresse")->toPlainText().toStdString();
        // Setting the text alone imitates typing; commitText hands it on to the record. "0317" is
        // read as month 03 of year 17 and stored as 1 March 2017.
        child<kvui::TkvMonthEdit>(f, "edvMonat")->setText(QStringLiteral("0317"));
        child<kvui::TkvMonthEdit>(f, "edvMonat")->commitText();
        EXPECT_EQ(f->Auswahl().vDatum, QDate(2017, 3, 1));
        // The proposed name pads the dairy number to four digits, 12 to 0012, and adds year and
        // month.
        EXPECT_TRUE(child<QLineEdit>(f, "edDatei")->text().endsWith("Guete0012_201703.ads")) << child<QLineEdit>(f, "edDatei")->text().toStdString();

        // a folder that does not exist stops on the page
        child<QLineEdit>(f, "edDatei")->setText(dir_.filePath("fehlt/Guete.ads"));
        // Export is called directly here, so the exception arrives in this test instead of passing
        // through a button click.
        EXPECT_EQ(AdisInputError([&] { f->Export(); }), "Eingabe Verzeichnis oder Dateiname ist ungültig!");
        child<QLineEdit>(f, "edDatei")->setText(dir_.filePath("Guete0012_201703.ads"));
        KeepAdisPicture(f, QStringLiteral("adis_export_2_parameter"));
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("&Export")));
        // A successful export leaves the window open on its page, so fromMenu closes it
        // afterwards.
        EXPECT_EQ(shownPage(f), QStringLiteral("wpParameter"));
        EXPECT_EQ(f->Written(), QStringList{dir_.filePath("Guete0012_201703.ads")});
    });
    EXPECT_EQ(boxes.texts, QStringList{"Ausgabedatei wurde erstellt."});
    QFile out(dir_.filePath("Guete0012_201703.ads"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray text = out.readAll();
    // Dairy 12 has a single seeded result, of 5 March for supplier 345, so entity and supplier
    // number must both appear in the file.
    EXPECT_TRUE(text.contains("VN884412")) << text.constData();
    EXPECT_TRUE(text.contains("345")) << text.constData();

    // a supplier level without a supplier is refused
    fromMenu("acAdisExport", [&](QWidget *w) {
        // This is a new window, so nothing chosen in the first one carries over and the supplier
        // is truly empty.
        auto *f = qobject_cast<TfmAdisExport *>(w);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("&Lieferant")));
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("Monatsdaten  (884411 + 884412)")));
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("&Weiter >")));
        EXPECT_TRUE(child<QWidget>(f, "edLieferant")->isVisible());
        EXPECT_TRUE(child<kvui::TkvMonthEdit>(f, "edbMonat")->isVisible()) << "the supplier's period has an end";
        // The start month is filled in first, so that the refusal names the missing supplier and
        // not the period.
        child<kvui::TkvMonthEdit>(f, "edvMonat")->setText(QStringLiteral("0317"));
        child<kvui::TkvMonthEdit>(f, "edvMonat")->commitText();
        EXPECT_EQ(AdisInputError([&] { f->Export(); }), "Eingabe Lieferant fehlt.");
        // "Auswahl Lieferant" takes the supplier search's choice
        EXPECT_TRUE(button(f, "Auswahl Lieferant")->isVisible());
        // The handler answers in place of the search window with the link row's ID 9345. It is
        // removed right after the click.
        kvWindowMessages::Register(kvWindowMessages::TEntry::AuswLieferant, [](qintptr, qintptr) -> qintptr { return 9345; });
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("Auswahl Lieferant")));
        kvWindowMessages::Unregister(kvWindowMessages::TEntry::AuswLieferant);
        // One ID brings both sides: the supplier number 345 and, although no dairy was chosen in
        // this window, the dairy's address 7012.
        EXPECT_EQ(f->Auswahl().L_NUMMER, 345);
        EXPECT_EQ(f->Auswahl().Adresse, 7012);
        child<kvui::TkvMonthEdit>(f, "edbMonat")->setText(QStringLiteral("0317"));
        child<kvui::TkvMonthEdit>(f, "edbMonat")->commitText();
        // The supplier number is padded to six digits. Start and end month both appear, here the
        // same one twice.
        EXPECT_TRUE(child<QLineEdit>(f, "edDatei")->text().endsWith("Guete0012_000345_201703_201703.ads")) << child<QLineEdit>(f, "edDatei")->text().toStdString();
        KeepAdisPicture(f, QStringLiteral("adis_export_4_lieferant"));
    });
}

// Daily file of a dairy: the period starts at the dairy's marker and ends now, with times.
TEST_P(AdisWindows, DailyFileOfADairyStartsAtItsMarker)
{
    // One second past midnight makes a dropped time visible: it must return in the start time and
    // as 000001 in the file name. The marker is set before the window opens, because choosing the
    // dairy reads it.
    exec("update KV_MOLKEREI set ADIS_TAGESDATEI_MDATUM='2024-03-01 00:00:01' where ID=7012");
    fromMenu("acAdisExport", [&](QWidget *w) {
        auto *f = qobject_cast<TfmAdisExport *>(w);
        ASSERT_NE(f, nullptr);
        // The daily kind is preselected, so this test goes on without choosing a level or a kind.
        EXPECT_TRUE(button(f, "Tagesdaten  (884412 + 884413)")->isChecked());
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("&Weiter >")));
        EXPECT_TRUE(kvguitest::ShownLabels(f).contains(QStringLiteral("Tourenübernahme u. Korrektur"))) << kvguitest::ShownLabels(f).join('|').toStdString();
        for (QWidget *e : std::initializer_list<QWidget *>{child<QWidget>(f, "edvDatum"), child<QWidget>(f, "edvZeit"), child<QWidget>(f, "edbDatum"), child<QWidget>(f, "edbZeit")})
            EXPECT_TRUE(e->isVisible()) << e->objectName().toStdString();
        EXPECT_FALSE(child<kvui::TkvMonthEdit>(f, "edvMonat")->isVisible());
        EXPECT_FALSE(child<QGroupBox>(f, "cgAdisausgabe")->isVisible());
        setField(shownRecord(f), "Adresse", 7012);
        // A copy of the selection, so the checks below look at one and the same state.
        const kvAdisExportAuswahl::TAuswahl a = f->Auswahl();
        EXPECT_EQ(a.vDatum, QDate(2024, 3, 1));
        EXPECT_EQ(a.vZeit, QTime(0, 0, 1));
        EXPECT_EQ(a.bDatum, QDate::currentDate());
        // The end time is the current moment and cannot be predicted, so it is checked just for
        // being valid. For the same reason the name below is compared up to the underscore before
        // that time.
        EXPECT_TRUE(a.bZeit.isValid());
        const QString name = QFileInfo(child<QLineEdit>(f, "edDatei")->text()).fileName();
        EXPECT_TRUE(name.startsWith("Tagesdatei0012_20240301_000001_" + QDate::currentDate().toString("yyyyMMdd") + "_"))
            << name.toStdString();
        KeepAdisPicture(f, QStringLiteral("adis_export_6_tagesdatei"));
    });
}

// All active dairies at once: the bar steps once per dairy while the files are written.
TEST_P(AdisWindows, ExportOfAllDairiesShowsItsProgress)
{
    BoxRecorder boxes;
    // The number is read from the database because the initial data may hold active dairies
    // besides the two seeded ones.
    const int dairies = col("select count(*) from KV_MOLKEREI where AKTIV=1").toInt();
    ASSERT_GE(dairies, 2);
    QList<int> steps;
    fromMenu("acAdisExport", [&](QWidget *w) {
        auto *f = qobject_cast<TfmAdisExport *>(w);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("Monatsdaten  (884411 + 884412)")));
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("&Weiter >")));
        child<kvui::TkvMonthEdit>(f, "edvMonat")->setText(QStringLiteral("0317"));
        child<kvui::TkvMonthEdit>(f, "edvMonat")->commitText();
        // One name serves for several files: the dairy number goes in behind "Guete", giving
        // Guete0012_201703.ads and Guete4701_201703.ads.
        child<QLineEdit>(f, "edDatei")->setText(dir_.filePath("Guete_201703.ads"));
        // Connected before the export starts, so no step is missed. Values of 0 are left out
        // because they reset the bar and do not count a dairy. With f as context the connection
        // ends with the window.
        QObject::connect(f->findChild<QProgressBar *>(), &QProgressBar::valueChanged, f, [&, f](int v) {
            if (v > 0)
                steps << v;
            // The first step is the moment to take the picture, while the export is still running.
            if (v == 1)
                KeepAdisPicture(f, QStringLiteral("adis_export_3_fortschritt"));
        });
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("&Export")));
        // The bar counts dairies and Written counts files. They are checked separately, as an
        // active dairy without data for the month would move the bar without adding a file.
        EXPECT_EQ(f->findChild<QProgressBar *>()->maximum(), dairies);
        EXPECT_TRUE(f->findChild<QProgressBar *>()->isVisible());
        EXPECT_EQ(f->Written().size(), 2) << f->Written().join(',').toStdString();
    });
    // The signal fires just when the value changes, so as many entries as dairies means steps of
    // one.
    EXPECT_EQ(steps.size(), dairies);
    EXPECT_EQ(boxes.texts, QStringList{"2 Ausgabedatei(en) wurde erstellt."});
    EXPECT_TRUE(QFile::exists(dir_.filePath("Guete0012_201703.ads")));
    EXPECT_TRUE(QFile::exists(dir_.filePath("Guete4701_201703.ads")));
}

// "Abrechnung Nachrichtenversand": the billing mode opens on its parameter page.
TEST_P(AdisWindows, BillingFromTheMenuWritesTheDairysMonth)
{
    BoxRecorder boxes;
    fromMenu("acAbrechnungVersand", [&](QWidget *w) {
        // Billing uses the export's window class in another mode, so the same helpers and field
        // names apply.
        auto *f = qobject_cast<TfmAdisExport *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), "Abrechnung Nachrichtenversand");
        EXPECT_EQ(shownPage(f), QStringLiteral("wpParameter"));
        // With the level page taken out of the wizard, the parameter page is the first one and
        // there is no level to choose.
        EXPECT_FALSE(child<ThvsWizardPage>(f, "wpAuswEbene")->RuntimeVisible());
        EXPECT_FALSE(child<QGroupBox>(f, "cgAdisausgabe")->isVisible());
        EXPECT_TRUE(child<kvui::TkvMonthEdit>(f, "edvMonat")->isVisible());
        setField(shownRecord(f), "Adresse", 7012);
        child<kvui::TkvMonthEdit>(f, "edvMonat")->setText(QStringLiteral("0317"));
        child<kvui::TkvMonthEdit>(f, "edvMonat")->commitText();
        // The billing name carries the full first day of the month, 20170301, where the monthly
        // export writes 201703.
        EXPECT_TRUE(child<QLineEdit>(f, "edDatei")->text().endsWith("Abrechnung0012_20170301.csv")) << child<QLineEdit>(f, "edDatei")->text().toStdString();
        child<QLineEdit>(f, "edDatei")->setText(dir_.filePath("Abrechnung0012_20170301.csv"));
        KeepAdisPicture(f, QStringLiteral("adis_export_5_abrechnung"));
        ASSERT_TRUE(kvguitest::Click(f, QStringLiteral("&Export")));
    });
    EXPECT_EQ(boxes.texts, QStringList{"Ausgabedatei wurde erstellt."});
    QFile out(dir_.filePath("Abrechnung0012_20170301.csv"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The article costs 0.50 plus 19 percent, which is 0.595. Rounded to 0.60 for each of the
    // three letters this makes 1.80; rounding the total of 1.785 would give 1.79 instead.
    EXPECT_EQ(out.readAll(), QByteArray("Monat;Artikel;Lieferant;;;Summe(Brutto)\r\n20170301;A1;345;;;1,80+\r\n"));
}

// "Datei" > "Import" > "ADIS-Datei" with our own monthly export of dairy 4701: every supplier
// known, ratings and results go over directly.
TEST_P(AdisWindows, ImportOfOurOwnMonthlyFileGoesOverDirectly)
{
    // The file is exported before the window opens, from the same seeded rows that the import will
    // meet again.
    const QString f = file("guete.ads", monthlyExport());
    BoxRecorder boxes;
    fromMenu("acAdisImport", [&](QWidget *w) {
        auto *fm = qobject_cast<TfmAdisImport *>(w);
        ASSERT_NE(fm, nullptr);
        EXPECT_EQ(fm->windowTitle(), "Import ADIS-Datei");
        setField(setupOf(fm), "MOLKEREI", 7001);
        EXPECT_TRUE(child<QPlainTextEdit>(fm, "mMolkerei")->toPlainText().contains("Meierei Süd")) << child<QPlainTextEdit>(fm, "mMolkerei")->toPlainText().toStdString();
        child<QLineEdit>(fm, "edDatei")->setText(f);
        KeepAdisPicture(fm, QStringLiteral("adis_import_1_auswahl"));
        wizardOf(fm)->GoPage(true);
        ASSERT_EQ(shownPage(fm), QStringLiteral("wpDateiInfo"));
        // Supplier 103 has neither results nor ratings, so the count of 3 shows that suppliers
        // known from the address part are included.
        EXPECT_EQ(setupOf(fm).FieldByName("AnzLieferanten")->AsInteger(), 3);
        for (const char *e : {"entBetriebsanschrift", "entBewertung", "entUErg"})
            EXPECT_TRUE(setupOf(fm).FieldByName(QLatin1String(e))->AsBoolean()) << e;
        // The period runs from the earliest to the latest of the three sample days, 6, 10 and 20
        // March.
        EXPECT_EQ(setupOf(fm).FieldByName("VPDatum")->AsDate(), QDate(2017, 3, 6));
        EXPECT_EQ(setupOf(fm).FieldByName("BPDatum")->AsDate(), QDate(2017, 3, 20));
        // The suppliers are all registered already, so nothing can be offered for registration and
        // the check box stays disabled.
        EXPECT_EQ(rowsOf(fm, "grLief_Neu").RecordCount(), 0);
        EXPECT_FALSE(child<QCheckBox>(fm, "cbAlleAnmelden")->isEnabled());
        KeepAdisPicture(fm, QStringLiteral("adis_import_2_dateiinfo"));
        // With ratings in the file, one step leads past the review page straight to the take-over.
        // The next test removes the ratings and lands on the review instead.
        wizardOf(fm)->GoPage(true);
        EXPECT_FALSE(fm->ReviewMode());
        EXPECT_EQ(shownPage(fm), QStringLiteral("wpUebernahme"));
        EXPECT_EQ(fm->ModalResult(), int(mrOk));
        KeepAdisPicture(fm, QStringLiteral("adis_import_4_uebernahme"));
    });
    EXPECT_EQ(boxes.texts, QStringList{"ADIS-Datei wurde eingelesen."});
    // Two values mean that the seeded ratings were updated from 2 to 4 and not stored a second
    // time.
    EXPECT_EQ(col("select list(BEW_STATUS) from KV_BEWERTUNG"), "4,4");
    // Rating 2 belongs to supplier 102. Its linked sample is the seeded result 3 and not a new one
    // from 1000 upwards, so the file's result was matched to the stored one.
    EXPECT_EQ(col("select list(UERGEBNIS) from KV_BEW_PROBE where BEWERTUNG=2"), "3");
}

// Results only: the review with merged cells and the action editor; "Alle setzen" with only
// "löschen" changes the rows of stored results; the take-over follows the actions.
TEST_P(AdisWindows, ResultsOnlyGoThroughTheReviewPage)
{
    QByteArray text;
    // Characters 2 to 7 of a line hold its entity number, so definition and value lines of 884411
    // both drop out. Splitting at the line feed keeps the carriage return on each piece, and
    // adding the line feed restores the original line end.
    for (const QByteArray &line : monthlyExport().split('\n'))
        if (!line.isEmpty() && line.mid(2, 6) != "884411")
            text += line + '\n';
    const QString f = file("proben.ads", text);
    BoxRecorder boxes;
    fromMenu("acAdisImport", [&](QWidget *w) {
        auto *fm = qobject_cast<TfmAdisImport *>(w);
        ASSERT_NE(fm, nullptr);
        ASSERT_TRUE(fileInfoOf(fm, f));
        // Without ratings in the file their choice is disabled and the rating month is hidden.
        EXPECT_FALSE(fm->Editor("entBewertung")->isEnabled());
        EXPECT_FALSE(fm->Editor("VBewMon")->isVisible());
        wizardOf(fm)->GoPage(true);
        EXPECT_TRUE(fm->ReviewMode());
        ASSERT_EQ(shownPage(fm), QStringLiteral("wpUErgebnis"));
        // Three results from the file stand beside the three stored ones they match.
        ASSERT_EQ(rowsOf(fm, "grUErg").RecordCount(), 6);
        // the file's and the stored result of one supplier and day share their dairy, supplier and date cells
        EXPECT_EQ(child<kvui::TkvGrid>(fm, "grUErg")->MergedRowSpan(0, 0), 2);
        // A span of 0 marks a cell covered by the merged cell above it.
        EXPECT_EQ(child<kvui::TkvGrid>(fm, "grUErg")->MergedRowSpan(1, 0), 0);
        EXPECT_EQ(TfmAdisImport::AktionNames(2), (QStringList{"behalten", "löschen"}));
        EXPECT_EQ(TfmAdisImport::AktionNames(1), (QStringList{"ignorieren", "hinzufügen"}));
        KeepAdisPicture(fm, QStringLiteral("adis_import_3_pruefung"));
        // the editor of a stored result offers its two actions
        int aktionCol = -1, statusCol = -1;
        // The columns are looked up by their headings, so the test does not depend on their order
        // in the grid.
        for (int c = 0; c < child<kvui::TkvGrid>(fm, "grUErg")->Model()->columnCount(); ++c) {
            const QString h = child<kvui::TkvGrid>(fm, "grUErg")->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            if (h == "Aktion")
                aktionCol = c;
            if (h == "U-Ergebnis")
                statusCol = c;
        }
        ASSERT_GE(aktionCol, 0);
        // Finds the first row of a stored result; which of the six rows that is depends on the
        // sorting, so it is not assumed.
        int stored = -1;
        for (int r = 0; r < rowsOf(fm, "grUErg").RecordCount() && stored < 0; ++r)
            if (child<kvui::TkvGrid>(fm, "grUErg")->Model()->index(r, statusCol).data().toString() == "vorhanden")
                stored = r;
        ASSERT_GE(stored, 0);
        const QModelIndex idx = child<kvui::TkvGrid>(fm, "grUErg")->Model()->index(stored, aktionCol);
        QAbstractItemDelegate *aktion = child<kvui::TkvGrid>(fm, "grUErg")->View()->itemDelegateForColumn(aktionCol);
        ASSERT_NE(aktion, nullptr);
        // The editor is created through the delegate, without opening it in the view. The
        // unique_ptr removes it at the end of this function, while its parent window still exists.
        std::unique_ptr<QWidget> editor(aktion->createEditor(fm, {}, idx));
        auto *cb = qobject_cast<QComboBox *>(editor.get());
        ASSERT_NE(cb, nullptr);
        ASSERT_EQ(cb->count(), 2);
        EXPECT_EQ(cb->itemText(1), "löschen");
        cb->setCurrentIndex(1);
        // This is the step by which the view would normally store the editor's choice in the row.
        aktion->setModelData(cb, child<kvui::TkvGrid>(fm, "grUErg")->Model(), idx);
        QStringList seen;
        TDataSet &review = rowsOf(fm, "grUErg");
        for (review.First(); !review.Eof(); review.Next())
            seen << QString::number(review.FieldByName("AKTION")->AsInteger());
        // Action 4 is "löschen". Exactly one hit shows that the edit reached its own row and did
        // not spread to the others.
        EXPECT_EQ(seen.count("4"), 1) << seen.join(',').toStdString();

        // Index 0 leaves the new rows as they are, and index 2 sets "löschen" for the stored ones.
        // The three new rows must therefore still say "hinzufügen" below.
        child<QComboBox>(fm, "cbUErgNeu")->setCurrentIndex(0);
        child<QComboBox>(fm, "cbUErgVorhanden")->setCurrentIndex(2);
        EXPECT_TRUE(child<QPushButton>(fm, "btnAlleSetzen")->isEnabled());
        child<QPushButton>(fm, "btnAlleSetzen")->click();
        seen.clear();
        for (rowsOf(fm, "grUErg").First(); !rowsOf(fm, "grUErg").Eof(); rowsOf(fm, "grUErg").Next())
            seen << rowsOf(fm, "grUErg").FieldByName("StatusText")->AsString() + "/" + rowsOf(fm, "grUErg").FieldByName("AktionText")->AsString();
        EXPECT_EQ(seen.count("vorhanden/löschen"), 3) << seen.join(',').toStdString();
        EXPECT_EQ(seen.count("neu/hinzufügen"), 3) << seen.join(',').toStdString();
        KeepAdisPicture(fm, QStringLiteral("adis_import_3_alle_setzen"));
        wizardOf(fm)->GoPage(true);
        EXPECT_EQ(fm->ModalResult(), int(mrOk));
    });
    EXPECT_EQ(boxes.texts, QStringList{"ADIS-Datei wurde eingelesen."});
    // The stored results are deleted and the file's three put in their place, so the dairy has
    // three again, but under other IDs.
    EXPECT_EQ(col("select count(*) from KV_UERGEBNIS where ID in (1,2,3)"), "0");
    EXPECT_EQ(col("select count(*) from KV_UERGEBNIS R join KV_LIEF_MOLK L on L.ID=R.LIEF_MOLK where L.MOLKEREI=7001"), "3");
}

// A broken file stops on page 1 naming its line; a file of unknown suppliers only goes on once
// one is registered ("Alle anmelden").
TEST_P(AdisWindows, BrokenFileAndUnknownSuppliers)
{
    const QString broken = file("kaputt.ads", AdisWinEntity(884412, kAdisWinResultItems, {{"101", "20170306", "0410"}}) + "DN88441100804014\r\n");
    const QString unknown = file("neu.ads", AdisWinEntity(884412, kAdisWinResultItems, {{"555", "20170311", "0410"}, {"556", "20170311", "0420"}}));
    BoxRecorder boxes;
    fromMenu("acAdisImport", [&](QWidget *w) {
        auto *fm = qobject_cast<TfmAdisImport *>(w);
        ASSERT_NE(fm, nullptr);
        // Nothing is filled in yet, and the dairy is the input whose absence is reported.
        const QString missing = AdisInputError([&] { wizardOf(fm)->GoPage(true); });
        EXPECT_TRUE(missing.contains("Molkerei")) << missing.toStdString();
        setField(setupOf(fm), "MOLKEREI", 7001);
        child<QLineEdit>(fm, "edDatei")->setText(broken);
        const QString error = AdisInputError([&] { wizardOf(fm)->GoPage(true); });
        EXPECT_TRUE(error.contains("Zeile 3")) << error.toStdString();
        // The refused file leaves the wizard on its first page, so the next file can be tried in
        // the same window.
        EXPECT_EQ(shownPage(fm), QStringLiteral("wpAuswahl"));
        KeepAdisPicture(fm, QStringLiteral("adis_import_1_kaputt"));

        child<QLineEdit>(fm, "edDatei")->setText(unknown);
        wizardOf(fm)->GoPage(true);
        ASSERT_EQ(shownPage(fm), QStringLiteral("wpDateiInfo"));
        ASSERT_EQ(rowsOf(fm, "grLief_Neu").RecordCount(), 2);
        EXPECT_TRUE(child<QCheckBox>(fm, "cbAlleAnmelden")->isEnabled());
        // Neither supplier is registered yet, so no result is left to take over and the step is
        // refused on this page.
        EXPECT_EQ(AdisInputError([&] { wizardOf(fm)->GoPage(true); }), "Für den ADIS-Import sind keine Daten vorhanden bzw. ausgewählt");
        // click() behaves like the user and fires the clicked signal, which setChecked would not
        // do.
        child<QCheckBox>(fm, "cbAlleAnmelden")->click();
        EXPECT_EQ(child<QCheckBox>(fm, "cbAlleAnmelden")->text(), "Alle nicht anmelden");
        for (rowsOf(fm, "grLief_Neu").First(); !rowsOf(fm, "grLief_Neu").Eof(); rowsOf(fm, "grLief_Neu").Next())
            EXPECT_TRUE(rowsOf(fm, "grLief_Neu").FieldByName("AKTIV")->AsBoolean());
        KeepAdisPicture(fm, QStringLiteral("adis_import_2_neue_lieferanten"));
        wizardOf(fm)->GoPage(false);
        // Going back drops the registrations: the box is off and its caption is the first one
        // again. It therefore has to be clicked a second time below, or the step forward would be
        // refused as before.
        EXPECT_FALSE(child<QCheckBox>(fm, "cbAlleAnmelden")->isChecked());
        EXPECT_EQ(child<QCheckBox>(fm, "cbAlleAnmelden")->text(), "Alle anmelden");
        wizardOf(fm)->GoPage(true);
        child<QCheckBox>(fm, "cbAlleAnmelden")->click();
        wizardOf(fm)->GoPage(true);
        // nothing stored to review: the review page passes itself on
        QApplication::processEvents();
        EXPECT_EQ(shownPage(fm), QStringLiteral("wpUebernahme"));
        KeepAdisPicture(fm, QStringLiteral("adis_import_4_neue_lieferanten"));
        EXPECT_EQ(fm->ModalResult(), int(mrOk));
    });
    EXPECT_EQ(boxes.texts, QStringList{"ADIS-Datei wurde eingelesen."});
    // Both numbers are now suppliers of dairy 4701, so registering them was part of the take-over.
    EXPECT_EQ(col("select count(*) from KV_LIEF_MOLK where MOLKEREI=7001 and NUMMER in (555,556)"), "2");
}

// A file whose every supplier number is refused stays on page 1 and says why, line by line, below
// "Datei enthält keine ADIS-Güteproben!"; a number below 1 is no new supplier either.
TEST_P(AdisWindows, AFileWithoutATakeableSupplierSaysWhy)
{
    const QString f = file("keine.ads", AdisWinEntity(884412, kAdisWinResultItems, {{"K-4711", "20170306", "0410"}, {"0", "20170307", "0420"}}));
    fromMenu("acAdisImport", [&](QWidget *w) {
        auto *fm = qobject_cast<TfmAdisImport *>(w);
        ASSERT_NE(fm, nullptr);
        setField(setupOf(fm), "MOLKEREI", 7001);
        child<QLineEdit>(fm, "edDatei")->setText(f);
        // The headline comes first, then one line per refused row in the order of the file, with
        // the file's name but not its folder.
        EXPECT_EQ(AdisInputError([&] { wizardOf(fm)->GoPage(true); }),
                  QStringLiteral("Datei enthält keine ADIS-Güteproben!\n"
                                 "Datei \"keine.ads\", Güteproben, Zeile 2, Lieferant K-4711: Der Wert \"K-4711\" für \"Lieferantennummer\" "
                                 "ist keine Zahl, die Zeile wurde nicht übernommen.\n"
                                 "Datei \"keine.ads\", Güteproben, Zeile 3, Lieferant 0: Der Wert 0 für \"Lieferantennummer\" ist kleiner "
                                 "als 1, die Zeile wurde nicht übernommen."));
        EXPECT_EQ(shownPage(fm), QStringLiteral("wpAuswahl"));
    });
}

// Addresses whose texts the columns do not hold: after the take-over the window stays on its last
// page with every cut text and the refused address listed; "&Ende" ends it, with OK.
TEST_P(AdisWindows, CutAddressTextsStayListedUntilEnde)
{
    // Exactly 50 characters, the full width of the name column in the file. NAME1 takes it whole;
    // the short name leaves out the first word, which makes 33 characters for a column of 30.
    const QString longName = QStringLiteral("Milchviehbetrieb und Hofkäserei Sonnenberg-Oberalm");
    // The helper supplies just the definition line of the addresses. The value lines are written
    // by hand in ANSI because of the umlaut: supplier 101 has 15 question marks in the second
    // column and 102 has a number of 15 digits, longer than the 8 accepted.
    const QString f = file("anschriften.ads",
                           AdisWinEntity(880021, {{804014, 12, 0}, {800004, 15, 0}, {800602, 50, 0}}, {}) +
                               kv::toAnsi(QStringLiteral("VN880021         101???????????????%1\r\n"
                                                         "VN880021         102123456789012345%2\r\n")
                                              .arg(longName.rightJustified(50), QStringLiteral("Hof Lindner").rightJustified(50))) +
                               AdisWinEntity(884412, kAdisWinResultItems, {{"101", "20170307", "0410"}, {"102", "20170307", "0420"}}));
    BoxRecorder boxes;
    fromMenu("acAdisImport", [&](QWidget *w) {
        auto *fm = qobject_cast<TfmAdisImport *>(w);
        ASSERT_NE(fm, nullptr);
        ASSERT_TRUE(fileInfoOf(fm, f));
        EXPECT_TRUE(setupOf(fm).FieldByName("entBetriebsanschrift")->AsBoolean());
        wizardOf(fm)->GoPage(true);
        // No result of 7 March is stored, so the review page has nothing to show and moves on once
        // the events run.
        QApplication::processEvents();
        ASSERT_EQ(shownPage(fm), QStringLiteral("wpUebernahme"));
        EXPECT_TRUE(fm->isVisible());
        EXPECT_NE(fm->ModalResult(), int(mrOk)) << "the window stays with the list";
        EXPECT_EQ(child<QLabel>(fm, "lUebernahme")->text(), "folgende Angaben wurden gekürzt bzw. nicht übernommen");
        EXPECT_EQ(child<QPlainTextEdit>(fm, "mMeldungen")->toPlainText(),
                  QStringLiteral("Datei \"anschriften.ads\", Lieferantenadressen, Zeile 2, Lieferant 101: Kurzname auf 30 Zeichen gekürzt, vollständig: "
                                 "\"und Hofkäserei Sonnenberg-Oberalm\"\n"
                                 "Datei \"anschriften.ads\", Lieferantenadressen, Zeile 3, Lieferant 102: Die MLP-Nummer "
                                 "\"123456789012345\" ist länger als 8 Zeichen, die Anschrift wurde nicht übernommen."));
        // The cancel button takes the role of the end button, since by now the data has been taken
        // over and there is nothing left to cancel.
        EXPECT_EQ(wizardOf(fm)->BtnCancel()->Caption(), "&Ende");
        KeepAdisPicture(fm, QStringLiteral("adis_import_4_gekuerzt"));
        // The button itself is clicked, because the point is that it closes the window with OK,
        // although it is the wizard's cancel button.
        wizardOf(fm)->BtnCancel()->Button()->click();
        EXPECT_FALSE(fm->isVisible());
        EXPECT_EQ(fm->result(), int(mrOk)) << "the take-over is kept";
    });
    EXPECT_EQ(boxes.texts, QStringList{"ADIS-Datei wurde eingelesen."});
    // The full name is stored uncut beside the short name of 30 characters, which loses its last
    // three letters.
    EXPECT_EQ(col("select NAME1||'|'||KURZ from KV_ADRESSE where ID=8001"), longName + "|" + QStringLiteral("und Hofkäserei Sonnenberg-Ober"));
    // The refused address leaves the stored one alone: the name is still the seeded "Hof 2" and
    // not "Hof Lindner".
    EXPECT_EQ(col("select NAME1 from KV_ADRESSE where ID=8002"), "Hof 2");
    // Refusing an address does not hold back the supplier's results, so the samples of 101 and 102
    // are both stored.
    EXPECT_EQ(col("select count(*) from KV_UERGEBNIS R join KV_LIEF_MOLK L on L.ID=R.LIEF_MOLK where L.MOLKEREI=7001 and "
                  "cast(R.PDATUM as date)='2017-03-07'"),
              "2");
}

// "Datenbereitstellung Lieferant" is in the menu only for a laboratory that provides data.
TEST_P(AdisWindows, ProvisionEntryFollowsTheLaboratorysSetting)
{
    // The seed does not switch the setting on, so the entry starts out disabled.
    EXPECT_FALSE(main_->Action(QStringLiteral("acLieferantenergebnisse"))->isEnabled());
    exec("update KV_LABOR set ADIS_BEREITST=1");
    // The changed row alone has no effect on the running program: the settings are loaded again
    // first, and AfterLogin then applies them to the menu. fromMenu relies on this, as it stops at
    // a disabled entry.
    dmDB->LoadEinstellungen(true);
    main_->AfterLogin();
    fromMenu("acLieferantenergebnisse", [&](QWidget *w) {
        auto *f = qobject_cast<TfmLiefer_Datenbereitstellung *>(w);
        ASSERT_NE(f, nullptr);
        // The test adds no provision data, so the window opens with its notice instead of failing.
        EXPECT_EQ(f->pInfo->text(), "Keine Datenbereitstellung vorhanden!");
        KeepAdisPicture(f, QStringLiteral("adis_bereitstellung_menue"));
    });
}

// Supplies the engines as parameters to the tests above; without it googletest would have nothing
// to run them with.
KV_FB_INSTANTIATE(AdisWindows);

} // namespace
