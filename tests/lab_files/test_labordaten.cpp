// Analyser result files: the reader on bytes the tests write, and the import into real product
// databases with its result codes, matching and values.
#include "database/product/kvAnalysisTypes.h"
#include "database/product/kvConstPWert.h"
#include "files_db.h"
#include "lab/files/dm_Labordaten.h"
#include "lab/files/kvAD_MSC_BSC.h"
#include "lab/samples/dm_Probe.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace kvtest;
using kv::TDateTime;

namespace {

const QDate kUDay = QDate::currentDate().addDays(-1);

QByteArray ddmmyy(const QDate &d)
{
    return d.toString(QStringLiteral("ddMMyy")).toLatin1();
}

// A barcode of 10 digits with its check digits.
QByteArray checked(const QByteArray &eight)
{
    int s = 0;
    for (int i = 0; i < 8; i += 2)
        s += eight.mid(i, 2).toInt();
    return eight + QByteArray::number(s % 100).rightJustified(2, '0');
}

// One sample: its number, barcode and values (code, text).
QByteArray sample(int pnr, const QByteArray &barcode, std::initializer_list<std::pair<const char *, QByteArray>> values)
{
    QByteArray b = labRec("#F3", QByteArray::number(pnr));
    if (!barcode.isEmpty())
        b += labRec("#69", barcode);
    for (const auto &[code, v] : values)
        b += labRec(code, v);
    return b;
}

// The reader's kinds of file as the cases below know them, kept apart from the program's table, so
// that a type added there changes none of these cases.
using kvAnalysisTypes::TAnalysisType;
constexpr TAnalysisType kTypes[] = {
    {1, 3, "MSC-Datei", 1, "MSC", "MSC-Dateien", 1, "MSC", "Import/MSC"},
    {2, 4, "BSC-Datei", 7, "BSC", "BSC-Dateien", 2, "BSC", "Import/BSC"},
    {3, 5, "Harnstoff-Datei", 10, "Harnst", "Harnstoffdateien", 3, "Harnst", "Import/Harnstoff"},
    {4, 6, "ZZ-Datei", 5, "ZZ", "ZZ-Dateien", 4, "ZZ", "Import/ZZ"},
};
static_assert(kvAnalysisTypes::Distinct(kTypes));

} // namespace

class Labordaten : public FilesDb {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(FilesDb);
        // the analyser codes of the sample-value kinds
        for (int k = 1; k <= kvConstPWert::KindCount; ++k)
            if (kvConstPWert::Kinds[k - 1].Scan > 0 && kvConstPWert::DefaultScanCode(k) > 0)
                exec(QStringLiteral("update or insert into KV_SCHL_PWERT(ID,NAME,SCAN,SCANCODE,AKTIV,JOB) values(%1,'K%1',1,%2,1,0) matching(ID)")
                         .arg(k).arg(kvConstPWert::DefaultScanCode(k)));
    }
    std::vector<TLabRecord> read(const QByteArray &data, bool cut = false, int *type = nullptr)
    {
        TdmLabordaten m(db(), 1, archive());
        std::vector<TLabRecord> recs;
        TCAD_MSC_BSC r(m, recs, false);
        r.Types = kTypes;
        r.Cut = cut;
        r.Einlesen(data);
        if (type)
            *type = r.AnalysisType();
        dup_.clear();
        for (const auto &x : recs)
            if (x.BARCODE && r.IsDuplicateBarcode(*x.BARCODE))
                dup_ << *x.BARCODE;
        return recs;
    }
    // The laboratory takes over fat, protein and cell count.
    void configureKinds()
    {
        exec(QStringLiteral("insert into KV_PUEBERN(ID,ADRESSE,JOB) values(9001,1,0)"));
        for (int k : {1, 2, 5})
            exec(QStringLiteral("insert into KV_PUEBERN_ART(ID,PUEBERN,ART,AKTIV,JOB) values(%1,9001,%2,1,0)").arg(9100 + k).arg(k));
    }
    // A tour sample with the barcode, sampled the day before kUDay; its ID.
    int tourSample(int lm, const QByteArray &code, int status = 1)
    {
        const int bc = barcode(QString::fromLatin1(code));
        const int tw = gen("KV_TWAGEN");
        exec(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TW',0)").arg(tw));
        const int tour = gen("KV_TOUR");
        exec(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,JOB) values(%1,%2,1,0,3,0)").arg(tour).arg(tw));
        const int id = gen("KV_PROBE");
        exec(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,PDATUM,STATUS,BARCODE,TOUR,JOB) values(%1,%2,'%3 06:00',%4,%5,%6,0)")
                 .arg(id).arg(lm).arg(kUDay.addDays(-1).toString(Qt::ISODate)).arg(status).arg(bc).arg(tour));
        return id;
    }
    int rows()
    {
        return count(QStringLiteral("select (select count(*) from KV_BATCHLAB) + (select count(*) from KV_BATCHPROBE) + "
                                    "(select count(*) from KV_PROBE_AWERTE) + (select count(*) from KV_BARCODE) from RDB$DATABASE"));
    }
    QList<int> dup_;
};

TEST_P(Labordaten, FirstHeaderStyleReadsEveryValueByItsRule)
{
    const QByteArray file = labHeader1(ddmmyy(kUDay.addDays(-1)), ddmmyy(kUDay)) +
                            sample(1, "11111111", {{"#01", "  4,123456"}, {"#05", "0,523"}, {"#06", "0"}, {"#02", "3.40"}}) +
                            sample(2, "22222222", {{"#06", "1.5"}, {"#DD", "120"}, {"#05", "-0.51"}, {"#09", "25"}}) +
                            sample(3, "11111111", {{"#01", "x3,9y"}}) + sample(4, "", {{"#01", "4"}}) +
                            sample(5, "", {{"#0D", "0"}}); // a pH code unknown to the list: dropped
    int type = 0;
    const auto recs = read(file, false, &type);
    EXPECT_EQ(type, 1);
    ASSERT_EQ(recs.size(), 4u);
    const TLabRecord &a = recs[0];
    EXPECT_EQ(a.PDATUM->date(), kUDay.addDays(-1));
    EXPECT_EQ(a.UDATUM->date(), kUDay);
    EXPECT_EQ(a.PNR_LAB, 1);
    EXPECT_EQ(a.BARCODE_Lab, QStringLiteral("11111111"));
    EXPECT_DOUBLE_EQ(*a.Werte[1], 4.1235);
    EXPECT_DOUBLE_EQ(*a.Werte[8], -0.523); // freezing point stored negative
    EXPECT_FALSE(a.Werte[5].has_value());  // cell count 0
    EXPECT_DOUBLE_EQ(*a.Werte[2], 3.4);
    const TLabRecord &b = recs[1];
    EXPECT_FALSE(b.Werte[5].has_value()); // a cell count with a decimal point
    EXPECT_DOUBLE_EQ(*b.Werte[7], 120);
    EXPECT_DOUBLE_EQ(*b.Werte[8], -0.51);
    EXPECT_DOUBLE_EQ(*b.Werte[10], 25);
    EXPECT_DOUBLE_EQ(*recs[2].Werte[1], 3.9);
    EXPECT_FALSE(recs[3].BARCODE.has_value()); // kept for its fat value
    EXPECT_EQ(dup_, QList<int>({*a.BARCODE, *a.BARCODE}));
}

TEST_P(Labordaten, SecondHeaderStyleAndItsLimits)
{
    const QByteArray samples = sample(1, "11111111", {{"#DD", "100"}}) + sample(2, "22222222", {{"#DD", "200"}}) +
                               sample(3, "33333333", {{"#DD", "300"}}) + sample(4, "44444444", {{"#DD", "400"}});
    int type = 0;
    EXPECT_EQ(read(labHeader2(28, 14, 3, ddmmyy(kUDay)) + samples, false, &type).size(), 3u);
    EXPECT_EQ(type, 2); // from the first value's code
    EXPECT_EQ(read(labHeader2(28, 14, 9, ddmmyy(kUDay)) + samples).size(), 4u);
    EXPECT_TRUE(read(labHeader2(266, 14, 3, ddmmyy(kUDay)) + samples).empty());
    EXPECT_TRUE(read(labHeader2(27, 14, 3, ddmmyy(kUDay)) + samples).empty());
    EXPECT_TRUE(read(labHeader2(28, 14, 0, ddmmyy(kUDay)) + samples).empty());
}

// In the second style the first value of a type's key kind tells the type; a value of no type's key
// kind (the freezing point) leaves it open.
TEST_P(Labordaten, SecondHeaderStyleTakesItsTypeFromTheFirstKeyKindValue)
{
    struct Case {
        const char *what;
        std::initializer_list<std::pair<const char *, QByteArray>> values;
        int type;
    } cases[] = {
        {"freezing point, then fat", {{"#05", "0,523"}, {"#01", "4,1"}}, 1},
        {"cell count, then fat", {{"#06", "200"}, {"#01", "4,1"}}, 4},
        {"germs, then cell count", {{"#DD", "100"}, {"#06", "200"}}, 2},
        {"urea, then cell count", {{"#09", "25"}, {"#06", "200"}}, 3},
        {"cell count alone", {{"#06", "200"}}, 4},
        {"freezing point alone", {{"#05", "0,523"}}, 0},
    };
    for (const Case &c : cases) {
        int type = -1;
        read(labHeader2(28, 14, 1, ddmmyy(kUDay)) + sample(1, "11111111", c.values), false, &type);
        EXPECT_EQ(type, c.type) << c.what;
    }
}

// Every number and name of an analysis type tells it apart somewhere (the reader by its key kind,
// the import by its result code, the settings by the folder's kind and key), so a row that repeats
// any of them is refused where the table is compiled.
TEST(AnalysisTypes, ARowRepeatingANumberOrNameOfAnotherIsRefused)
{
    // a freezing-point type on a folder kind no other folder has
    static constexpr TAnalysisType kFreezing = {5, 9, "GP-Datei", 8, "GP", "GP-Dateien", 21, "GP", "Import/GP"};
    struct Case {
        const char *what;
        TAnalysisType row;
        bool refused;
    };
    static constexpr Case cases[] = {
        {"a freezing-point type of its own", kFreezing, false},
        {"the key kind of MSC", {5, 9, "GP-Datei", 1, "GP", "GP-Dateien", 21, "GP", "Import/GP"}, true},
        {"the type of BSC", {2, 9, "GP-Datei", 8, "GP", "GP-Dateien", 21, "GP", "Import/GP"}, true},
        {"the result code of urea", {5, 5, "GP-Datei", 8, "GP", "GP-Dateien", 21, "GP", "Import/GP"}, true},
        {"the result code of an unknown file", {5, 8, "GP-Datei", 8, "GP", "GP-Dateien", 21, "GP", "Import/GP"}, true},
        {"the folder kind of ZZ", {5, 9, "GP-Datei", 8, "GP", "GP-Dateien", 4, "GP", "Import/GP"}, true},
        {"the archive folder of ZZ", {5, 9, "GP-Datei", 8, "ZZ", "GP-Dateien", 21, "GP", "Import/GP"}, true},
        {"the archive folder of unknown files", {5, 9, "GP-Datei", 8, "Fremd", "GP-Dateien", 21, "GP", "Import/GP"}, true},
        {"the caption of MSC", {5, 9, "GP-Datei", 8, "GP", "MSC-Dateien", 30, "GP", "Import/GP"}, true},
        {"the settings key of BSC", {5, 9, "GP-Datei", 8, "GP", "GP-Dateien", 21, "BSC", "Import/GP"}, true},
        {"a key kind that is no kind", {5, 9, "GP-Datei", 0, "GP", "GP-Dateien", 21, "GP", "Import/GP"}, true},
    };
    auto withRow = [](const TAnalysisType &row) {
        std::array<TAnalysisType, std::size(kTypes) + 1> table{};
        std::copy(std::begin(kTypes), std::end(kTypes), table.begin());
        table.back() = row;
        return table;
    };
    static_assert(!kvAnalysisTypes::Distinct(withRow(cases[1].row)), "a key kind taken twice");
    for (const Case &c : cases) {
        const auto table = withRow(c.row);
        EXPECT_EQ(!kvAnalysisTypes::Distinct(table), c.refused) << c.what;
    }
}

TEST_P(Labordaten, CutFlagSwitchedOffPartsAndShortFiles)
{
    const QByteArray head = labHeader1(QByteArray(), ddmmyy(kUDay));
    auto recs = read(head + sample(1, "1234567890", {{"#01", "4,1"}}), true);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].BARCODE_Lab, QStringLiteral("12345678"));
    EXPECT_FALSE(recs[0].PDATUM.has_value());
    EXPECT_EQ(recs[0].UDATUM->date(), kUDay);
    // a wrong check digit drops the record
    EXPECT_TRUE(read(head + sample(1, "1234567800", {{"#01", "4,1"}})).empty());
    EXPECT_EQ(read(head + sample(1, checked("12345678"), {{"#01", "4,1"}})).size(), 1u);
    // records while the switch is not "AAA" are skipped
    recs = read(head + sample(1, "", {{"#01", "4,1"}}) + labRec("#FF", "BBB") + sample(2, "", {{"#01", "4,2"}}) +
                labRec("#FF", "AAA") + sample(3, "", {{"#01", "4,3"}}));
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_DOUBLE_EQ(*recs[1].Werte[1], 4.3);
    // a short read finishes the open record; a file cut in the header reads nothing
    const QByteArray full = head + sample(1, "", {{"#01", "4,1"}, {"#02", "3,3"}});
    EXPECT_EQ(read(full.left(full.size() - 5)).size(), 1u);
    EXPECT_TRUE(read(full.left(200)).empty());
}

TEST_P(Labordaten, RecognitionNeedsTheHeaderAndAKnownCode)
{
    TdmLabordaten m(db(), 1, archive());
    const QByteArray head = labHeader1(QByteArray(), ddmmyy(kUDay));
    EXPECT_TRUE(TCAD_MSC_BSC::Erkennen(head + labRec("#01", "4"), m));
    EXPECT_FALSE(TCAD_MSC_BSC::Erkennen(head.left(383), m));
    QByteArray unknown = head;
    for (int i = 0; i < 50; ++i)
        unknown += labRec("#ZZ", "1");
    EXPECT_FALSE(TCAD_MSC_BSC::Erkennen(unknown + labRec("#01", "4"), m));
    EXPECT_FALSE(TCAD_MSC_BSC::Erkennen(head + labRec("#01", "4").left(10), m));
}

TEST_P(Labordaten, ImportCodesAndTheirMessages)
{
    configureKinds();
    struct Case {
        const char *name;
        QByteArray content;
        int requested;
        int code;
        const char *text;   // the result's message
        const char *folder; // the archive folder below "Labor"
    };
    const QByteArray msc = labHeader1(ddmmyy(kUDay.addDays(-1)), ddmmyy(kUDay)) + sample(1, "70000001", {{"#01", "4,1"}});
    const QByteArray bsc = labHeader1(QByteArray(), ddmmyy(kUDay), "#DD") + sample(1, "70000002", {{"#DD", "40"}});
    const QByteArray none = labHeader2(28, 14, 3, ddmmyy(kUDay)) + sample(1, "70000003", {{"#02", "3,3"}});
    const QByteArray empty = labHeader1(QByteArray(), ddmmyy(kUDay)) + sample(1, "", {{"#0D", "1"}});
    const Case cases[] = {
        {"no analyser file", QByteArray("hello"), 2, 1, "keine Labordatei", "Fremd"},
        {"msc not asked for", msc, 1 << 2, 3, "MSC-Datei", "MSC"},
        {"bsc not asked for", bsc, 1 << 1, 4, "BSC-Datei", "BSC"},
        {"type unknown", none, 0x1e, 8, "Analyseart der Labordatei konnte nicht festgestellt werden.", "Fremd"},
        {"no records", empty, 1 << 1, 7, "Fehler bei Übernahme", "MSC"},
        {"msc", msc, 1 << 1, 0, "", "MSC"},
        {"msc again", msc, 1 << 1, 2, "Labordaten schon übernommen", "MSC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral("l.dat"), c.content);
        TdmLabordaten m(db(), 1, archive());
        m.SetProgress(nullptr);
        const int before = rows();
        EXPECT_EQ(m.ImportFile(in(), c.requested, QStringLiteral("l.dat")), c.code == 0);
        EXPECT_EQ(m.ResultCode(), c.code);
        EXPECT_EQ(m.ErrorText(), QString::fromUtf8(c.text));
        EXPECT_EQ(m.ErrorText(), TdmLabordaten::ErrorText(c.code));
        EXPECT_FALSE(inFolder(QStringLiteral("l.dat")));
        if (c.code != 0)
            EXPECT_EQ(rows(), before);
        else
            EXPECT_EQ(rows(), before + 1 + 1 + 1 + 1);
        ASSERT_EQ(m.ArchivedFiles().size(), 1);
        EXPECT_EQ(QFileInfo(m.ArchivedFiles().front()).dir().absolutePath().toStdString(),
                  QDir(archive())
                      .absoluteFilePath(QStringLiteral("Labor/%1/%2").arg(QString::fromLatin1(c.folder),
                                                                          QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd"))))
                      .toStdString());
        QFile f(m.ArchivedFiles().front());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.content);
    }
    EXPECT_EQ(TdmLabordaten::ErrorText(8), QStringLiteral("Analyseart der Labordatei konnte nicht festgestellt werden."));
}

TEST_P(Labordaten, ValuesGoToTheMatchedTourSample)
{
    configureKinds();
    const int d = dairy(5);
    const int lm = supplier(d, 100);
    const int p1 = tourSample(lm, "80000001");
    const int p2 = tourSample(lm, "80000002");
    const int p3 = tourSample(lm, "80000003");
    const int dupMarked = tourSample(lm, "80000004", 1 | 4);
    // a sample that already holds fat from another batch sample
    const int otherBl = gen("KV_BATCHLAB");
    exec(QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,JOB) values(%1,'X','%2',0,0)").arg(otherBl).arg(kUDay.addDays(-3).toString(Qt::ISODate)));
    const int otherBp = gen("KV_BATCHPROBE");
    exec(QStringLiteral("insert into KV_BATCHPROBE(ID,BATCHLAB,STATUS,JOB) values(%1,%2,0,0)").arg(otherBp).arg(otherBl));
    exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BATCHPROBE,JOB) values(gen_id(KV_PROBE_AWERTE,1),%1,1,3.0,%2,0)").arg(p3).arg(otherBp));
    // a value of no batch sample (taken at the tanker) is overwritten in its row
    exec(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,ART,WERT,BKZ,BGR,JOB) values(gen_id(KV_PROBE_AWERTE,1),%1,1,9.9,2,2,0)").arg(p2));
    const QByteArray file = labHeader1(QByteArray(), ddmmyy(kUDay)) +
                            sample(1, "80000001", {{"#01", "4,1"}, {"#02", "3,4"}, {"#06", "250"}, {"#03", "4,8"}}) +
                            sample(2, "80000002", {{"#01", "4,2"}}) + sample(3, "80000003", {{"#01", "4,3"}}) +
                            sample(4, "80000004", {{"#01", "4,4"}}) + sample(5, "80000099", {{"#0D", "0"}});
    write(QStringLiteral("l.dat"), file);
    TdmLabordaten m(db(), 1, archive());
    m.SetProgress(nullptr);
    ASSERT_TRUE(m.ImportFile(in(), 2, QStringLiteral("l.dat")));
    auto val = [&](int probe, int art) {
        return scalar(QStringLiteral("select WERT from KV_PROBE_AWERTE where PROBE=%1 and ART=%2").arg(probe).arg(art)).toDouble();
    };
    EXPECT_DOUBLE_EQ(val(p1, 1), 4.1);
    EXPECT_DOUBLE_EQ(val(p1, 2), 3.4);
    EXPECT_DOUBLE_EQ(val(p1, 5), 250);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and ART=3").arg(p1)), 0); // not taken over
    EXPECT_DOUBLE_EQ(val(p2, 1), 4.2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and ART=1").arg(p2)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1 and ART=1 and BKZ=1 and BGR=1 and BATCHPROBE is not null").arg(p2)), 1);
    // p3 keeps its own fat; the new one has no sample
    EXPECT_DOUBLE_EQ(val(p3, 1), 3.0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE is null and ART=1 and WERT=4.3")), 1);
    // the duplicate-marked sample is skipped, its batch sample gets status 2
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where PROBE=%1").arg(dupMarked)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHPROBE where STATUS=2")), 1);
    // a record without values of the listed kinds gets the placeholder
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE_AWERTE where ART=0 and BKZ=3 and BGR=4")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select BATCH_LABOR from KV_BATCHLAB where ID<>%1").arg(otherBl)).toString(), QStringLiteral("l.dat"));
}

TEST_P(Labordaten, AFileWithoutExaminationDateIsRefusedClearly)
{
    configureKinds();
    write(QStringLiteral("l.dat"), labHeader1(QByteArray(), QByteArray()) + sample(1, "90000001", {{"#01", "4,1"}}));
    TdmLabordaten m(db(), 1, archive());
    const int before = rows();
    try {
        m.ImportFile(in(), 2, QStringLiteral("l.dat"));
        ADD_FAILURE() << "imported";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Labordatei \"l.dat\" hat kein Untersuchungsdatum"));
    }
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(inFolder(QStringLiteral("l.dat")));
}

// A fresh laboratory has no analysis kinds to take over: the file is refused with what to set and
// where, instead of being read, archived and counted while none of its values is stored.
TEST_P(Labordaten, WithoutAnalysisKindsTheImportSaysWhatToSet)
{
    const int d = dairy(5);
    tourSample(supplier(d, 100), "80000001");
    write(QStringLiteral("l.dat"), labHeader1(QByteArray(), ddmmyy(kUDay)) + sample(1, "80000001", {{"#01", "4,1"}}));
    TdmLabordaten m(db(), 1, archive());
    m.SetProgress(nullptr);
    const int before = rows();
    try {
        m.ImportFile(in(), 2, QStringLiteral("l.dat"));
        ADD_FAILURE() << "imported without a value";
    } catch (const kv::Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Für die Datenübernahme sind keine Analysenarten eingestellt")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Organisation > Einstellungen"))) << e.message().toStdString();
    }
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(inFolder(QStringLiteral("l.dat"))) << "left for the import once the kinds are set";
}

// A value beyond the value column (at most 214748.3647) refuses the file before anything is
// written, naming the file, the sample, the field and the value; the file stays.
TEST_P(Labordaten, AValueTooLargeForItsColumnIsNamedAndNothingWritten)
{
    configureKinds();
    const int lm = supplier(dairy(6), 101);
    tourSample(lm, "80000011");
    tourSample(lm, "80000012");
    write(QStringLiteral("big.dat"), labHeader1(QByteArray(), ddmmyy(kUDay)) + sample(1, "80000011", {{"#06", "250"}}) +
                                         sample(2, "80000012", {{"#01", "4,1"}, {"#06", "300000"}}));
    TdmLabordaten m(db(), 1, archive());
    m.SetProgress(nullptr);
    const int before = rows();
    try {
        m.ImportFile(in(), 2, QStringLiteral("big.dat"));
        ADD_FAILURE() << "imported";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Datei \"big.dat\", Probe 2 (Barcode 80000012): Der Wert 300000 für \"%1\" liegt "
                                              "außerhalb des zulässigen Bereichs von -214748,3648 bis 214748,3647 Tsd./ml.")
                                   .arg(kvConstPWert::PWertText(5, false)));
    }
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(inFolder(QStringLiteral("big.dat")));
}

// One rule for the dates of every import: a sampling or examination date before 2011 or after
// tomorrow stops the file, naming the date as the file writes it; nothing is written and the file
// stays where it is.
TEST_P(Labordaten, ADateALaboratoryCannotHaveStopsTheFile)
{
    configureKinds();
    const struct {
        const char *name;
        QByteArray pdatum, udatum;
        const char *named;
    } cases[] = {
        {"examined 1925", QByteArray(), "01031925", "Kopfsatz 1, Untersuchungsdatum: '01031925' ist kein gültiges Datum"},
        {"examined 1999", QByteArray(), "010399", "Kopfsatz 1, Untersuchungsdatum: '010399' ist kein gültiges Datum"},
        {"examined 2079", QByteArray(), "010379", "Kopfsatz 1, Untersuchungsdatum: '010379' ist kein gültiges Datum"},
        {"sampled 2079", "01032079", ddmmyy(kUDay), "Kopfsatz 1, Probenahmedatum: '01032079' ist kein gültiges Datum"},
        {"sampled 1925, examined then", "01031925", QByteArray(), "Kopfsatz 1, Probenahmedatum: '01031925' ist kein gültiges Datum"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral("l.dat"), labHeader1(c.pdatum, c.udatum) + sample(1, "90000001", {{"#01", "4,1"}}));
        TdmLabordaten m(db(), 1, archive());
        const int before = rows();
        try {
            m.ImportFile(in(), 2, QStringLiteral("l.dat"));
            ADD_FAILURE() << "imported";
        } catch (const kv::EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Datei \"l.dat\", ") + QString::fromUtf8(c.named));
        }
        EXPECT_EQ(rows(), before);
        EXPECT_TRUE(inFolder(QStringLiteral("l.dat")));
    }
}

// A file saved as UTF-8 (with a byte-order mark, or with an umlaut in its header text) is read
// as the file it was; one saved as UTF-16 is refused naming its encoding.
TEST_P(Labordaten, AFileSavedAsUtf8IsReadAndUtf16IsRefusedByName)
{
    configureKinds();
    auto file = [](const char *bc) { return labHeader1(QByteArray(), ddmmyy(kUDay)) + sample(1, bc, {{"#01", "4,1"}}); };
    QByteArray umlaut = file("70000012");
    umlaut.replace(20, 1, QStringLiteral("ü").toUtf8()); // in the header's free text
    QByteArray utf16("\xff\xfe", 2);
    for (const char ch : file("70000013"))
        utf16 += QByteArray(1, ch) + QByteArray(1, '\0');
    const struct {
        const char *name;
        QByteArray content;
        int code;
        const char *text;
    } cases[] = {
        {"UTF-8 with byte-order mark", "\xef\xbb\xbf" + file("70000011"), 0, ""},
        {"UTF-8 with an umlaut", umlaut, 0, ""},
        {"UTF-16", utf16, 1, "keine Labordatei: die Datei ist in UTF-16 geschrieben; gelesen werden Windows-1252 und UTF-8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral("l.dat"), c.content);
        TdmLabordaten m(db(), 1, archive());
        const int before = rows();
        EXPECT_EQ(m.ImportFile(in(), 2, QStringLiteral("l.dat")), c.code == 0);
        EXPECT_EQ(m.ResultCode(), c.code);
        EXPECT_EQ(m.ErrorText(), QString::fromUtf8(c.text));
        EXPECT_EQ(rows(), before + (c.code == 0 ? 4 : 0));
        if (c.code == 0) {
            ASSERT_EQ(m.Records().size(), 1u);
            EXPECT_DOUBLE_EQ(m.Records().front().Werte[1].value_or(0), 4.1);
        }
        // the archive keeps the bytes as they came
        ASSERT_EQ(m.ArchivedFiles().size(), 1);
        QFile f(m.ArchivedFiles().front());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.content);
    }
}

INSTANTIATE_TEST_SUITE_P(Embedded, Labordaten, ::testing::Values(FbMode::Embedded), fbModeName);
INSTANTIATE_TEST_SUITE_P(Server, Labordaten, ::testing::Values(FbMode::Server), fbModeName);
