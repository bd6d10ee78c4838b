// The barcode search driven as a user would: preset from a tour sample, padding of a typed
// number, the scope and not-found messages that keep page 1, and the result page.
#include "foundation/ui/hvsWizard.h"
#include "lab/tours/ui/fm_FindBarcode.h"
#include "lab_tours/tours_db.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace kvtest;
using namespace kvguitest;

// Takes one search window through several presses of Next and checks after each whether the wizard
// moved on. The input lives in the dataset memErf and carries over from one attempt to the next,
// so each step changes just the fields it needs. The hits are read from qFindBCode once page 2 is
// reached. The rows are written by SQL and the fixture's helpers beforehand, with a barcode that
// has a sample and one that has none.
class FindBarcodeWindow : public ToursDb {};

TEST_P(FindBarcodeWindow, PresetSearchAndMessages)
{
    // Sets how many days the preset period reaches to either side of the sample's day: 10.03.
    // gives 07.03. to 13.03.2026 below.
    exec(QStringLiteral("update KV_LABOR set BARCODE_KTAGE=3 where ID=1"));
    const int bc = barcode(QStringLiteral("00000123"));
    // Known as a barcode but on no sample. The field therefore accepts it, and the search is what
    // finds nothing.
    barcode(QStringLiteral("00000555"));
    const int t = tour(twagen(QStringLiteral("TW0310.DAT")), 12);
    const int p = probe(t, QDateTime(QDate(2026, 3, 10), QTime(5, 0)), false, bc);
    // the sample's supplier, member 103 of dairy 31
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(3103,'Molkerei 31',0)"));
    // The keys differ from the numbers, 3103 against 31 here and 5103 against 103 for the
    // supplier, so a column that showed the key would be noticed.
    exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(3103,31,1,'2020-01-01',0)"));
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(4103,'Hof 103',0)"));
    exec(QStringLiteral("insert into KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) values(4103,'2020-01-01',3103,0)"));
    exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(5103,3103,4103,103,'2020-01-01',1,0)"));
    exec(QStringLiteral("update KV_PROBE set LIEF_MOLK=5103 where ID=%1").arg(p));

    BoxRecorder boxes;
    TfmFindBarcode f(nullptr, db(), 5);
    // The preset gets the sample's key and finds its barcode and day from that.
    f.Preset(p, 1);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.memErf.FieldByName("BARCODE")->AsString(), QStringLiteral("00000123"));
    EXPECT_EQ(f.memErf.FieldByName("VPDATUM")->Value().toDate(), QDate(2026, 3, 7));
    EXPECT_EQ(f.memErf.FieldByName("BPDATUM")->Value().toDate(), QDate(2026, 3, 13));

    // With both places to search in switched off, Next has to refuse before it searches.
    f.memErf.FieldByName("Tour")->SetAsInteger(0);
    f.memErf.FieldByName("BatchLab")->SetAsInteger(0);
    f.Wizard->ButtonClick(1);
    QApplication::processEvents();
    EXPECT_EQ(f.Wizard->ActivePageIndex(), 0);
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Barcode 'suchen in' wurde nicht auswählen"));

    // typed numbers are padded; an unknown one keeps the field
    f.memErf.Edit();
    f.memErf.FieldByName("Tour")->SetAsInteger(1);
    // SetText takes the path of typed input, which fills the number up with zeros to eight digits:
    // "555" becomes "00000555".
    f.memErf.FieldByName("BARCODE")->SetText(QStringLiteral("555"));
    EXPECT_EQ(f.memErf.FieldByName("BARCODE")->AsString(), QStringLiteral("00000555"));
    // No barcode 777 exists, so the field itself rejects it with an exception and keeps the number
    // it had. The search that follows therefore runs with 00000555.
    EXPECT_THROW(f.memErf.FieldByName("BARCODE")->SetText(QStringLiteral("777")), std::exception);
    EXPECT_EQ(f.memErf.FieldByName("BARCODE")->AsString(), QStringLiteral("00000555"));
    f.Wizard->ButtonClick(1);
    QApplication::processEvents();
    EXPECT_EQ(f.Wizard->ActivePageIndex(), 0);
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Für diese Auswahl wurde der Barcode '00000555' nicht gefunden!"));

    // Back into edit state for the next input, as before the first typed number.
    f.memErf.Edit();
    f.memErf.FieldByName("BARCODE")->SetText(QStringLiteral("123"));
    f.Wizard->ButtonClick(1);
    QApplication::processEvents();
    EXPECT_EQ(f.Wizard->ActivePageIndex(), 1);
    // The sample was created with this barcode and lies inside the preset period, so it is the one
    // hit.
    EXPECT_EQ(f.qFindBCode.RecordCount(), 1);
    EXPECT_EQ(f.qFindBCode.FieldByName("PROBE")->AsInteger(), p);
    // the supplier's and the dairy's numbers, as the laboratory knows them, not the internal keys
    const int lm = f.qFindBCode.FieldByName("LIEF_MOLK")->AsInteger();
    // The expected number is looked up through the key the query returned, which ties the two
    // columns to the same supplier row.
    EXPECT_EQ(f.qFindBCode.FieldByName("LIEF_NR")->AsInteger(),
              scalar(QStringLiteral("select NUMMER from KV_LIEF_MOLK where ID=%1").arg(lm)).toInt());
    EXPECT_EQ(lm, 5103);
    EXPECT_EQ(f.qFindBCode.FieldByName("MOLK_NR")->AsInteger(), 31) << "the column \"Molk.\" shows the dairy's number";
    // The query does return the key of the supplier row, so the table of displayed columns is what
    // must leave the internal keys out.
    QStringList columns;
    for (const auto &field : TfmFindBarcode::ResultFields)
        columns << field.FieldName;
    EXPECT_FALSE(columns.contains(QStringLiteral("LIEF_MOLK")));
    EXPECT_FALSE(columns.contains(QStringLiteral("MOLKEREI")));
    // The heading repeats the padded number, not the "123" that was typed.
    EXPECT_EQ(f.vBCode->Bands()[0].Caption, QStringLiteral("Barcode - 00000123 -"));
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty())
        f.grab().save(QDir(dir).filePath(QStringLiteral("fm_FindBarcode.png")));
}

// The same test runs with the embedded database and, by the next line, with a server.
INSTANTIATE_TEST_SUITE_P(Embedded, FindBarcodeWindow, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, FindBarcodeWindow, ::testing::Values(FbMode::Server), fbModeName);
