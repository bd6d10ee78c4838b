// The imports of files other systems send: an ADIS file whose address texts are longer than the
// columns ends on its last page listing every text cut and the address refused, until "Ende";
// a run of tanker files whose middle one is refused lists it with its reason, imports the third,
// says what it took and ends at "Ende"; the combined import goes on from there to the analyser files.
#include "walk_look.h"

#include "database/product/kvTools.h"
#include "foundation/kvWindowMessages.h"
#include "interchange/ui/fm_AdisImport.h"
#include "platform/ui/kv_dbedits.h"
#include "lab_files/files_db.h"
#include "platform/core/kv_ansi.h"

#include <QCheckBox>
#include <algorithm>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace walk;
using kvWindowMessages::TEntry;

// named: the walks are compiled as one unit, beside other walks' helpers of the same names
namespace file_imports_walk {

class FileImportWalk : public WalkTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(WalkTest);
        ASSERT_TRUE(dir_.isValid());
        for (const char *sub : {"tw", "lab", "archiv"})
            ASSERT_TRUE(QDir().mkpath(folder(sub)));
        kvTools::SetVerzeichnis(1, 5, folder("archiv"));
    }
    QString folder(const char *sub) const { return dir_.filePath(QLatin1String(sub)); }
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Two MAK files of three samples each today around an ADIS tanker file whose tour (40000) is
    // beyond its column.
    void tankerFiles()
    {
        const QDate d = QDate::currentDate();
        auto mak = [&](int tour, int lnr, const QString &bc) {
            QByteArray b = kv::toAnsi(kvtest::makHeader(tour, 1, 1, 99, d, QStringLiteral("0500"))) + "\r\n";
            for (int i = 0; i < 3; ++i)
                b += kv::toAnsi(kvtest::makSample(lnr + i, QStringLiteral("051%1").arg(i), bc + QString::number(i), 40, 1000)) + "\r\n";
            return b;
        };
        write(QDir(folder("tw")).filePath(QStringLiteral("a_tour.dat")), mak(11, 101, QStringLiteral("1100000")));
        write(QDir(folder("tw")).filePath(QStringLiteral("b_gross.ads")),
              kv::toAnsi(QStringLiteral("DN884510" "00804014060" "00804316080" "00804319040" "00804396080" "00804824060\r\n"
                                        "VN884510" "000101") +
                         d.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0610" "11111111" "040000\r\n")));
        write(QDir(folder("tw")).filePath(QStringLiteral("c_tour.dat")), mak(13, 301, QStringLiteral("1300000")));
    }

    QTemporaryDir dir_;
};

// ---- what the walks look at and do, on the window thread ----------------------------------

const QString kRefused = QStringLiteral("Datei \"b_gross.ads\", Datensatz 1 (Barcode 11111111): Der Wert 40000 für \"Tour\" liegt "
                                        "außerhalb des zulässigen Bereichs von -32768 bis 32767.");

// Whether a window with the title is shown.
bool windowShown(const QString &title)
{
    for (QWidget *t : QApplication::topLevelWidgets())
        if (t->isVisible() && t->windowTitle() == title)
            return true;
    return false;
}

// The rows the window's shown grid lists, its cells joined by " | ".
QStringList gridRows(QWidget *window)
{
    QStringList rows;
    for (QTableView *v : window->findChildren<QTableView *>()) {
        if (!v->isVisible())
            continue;
        for (int r = 0; r < v->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < v->model()->columnCount(); ++c)
                if (!v->isColumnHidden(c))
                    cells << v->model()->index(r, c).data().toString();
            rows << cells.join(QStringLiteral(" | "));
        }
    }
    return rows;
}

// Whether the window shows the text whole: in a shown text box that needs no scrolling for it, or
// in a grid cell wide enough for it.
bool shownWhole(QWidget *window, const QString &text)
{
    for (QPlainTextEdit *e : window->findChildren<QPlainTextEdit *>())
        if (e->isVisible() && e->toPlainText().contains(text) && e->verticalScrollBar()->maximum() == 0)
            return true;
    for (QTableView *v : window->findChildren<QTableView *>()) {
        if (!v->isVisible())
            continue;
        for (int r = 0; r < v->model()->rowCount(); ++r)
            for (int c = 0; c < v->model()->columnCount(); ++c)
                if (!v->isColumnHidden(c) && v->model()->index(r, c).data().toString() == text &&
                    v->columnWidth(c) >= v->fontMetrics().horizontalAdvance(text) + 8)
                    return true;
    }
    return false;
}

// The shown check box with the caption.
QRect checkBoxRect(QWidget *window, const QString &caption)
{
    for (QCheckBox *b : window->findChildren<QCheckBox *>())
        if (b->isVisible() && b->isEnabled() && plain(b->text()) == caption)
            return GlobalRect(b, QRect(0, 0, qMin(b->width(), b->height() + 8 + b->fontMetrics().horizontalAdvance(plain(b->text()))), b->height()));
    return {};
}

// Clicks "Weiter >" of the window.
// The ADIS import's part by the name it was built with, and its choices as its editors show them
// (on the window thread); the walk stops when the window has none.
template <class T>
T *adisPart(QWidget *window, const char *name)
{
    return Need(window->findChild<T *>(QString::fromLatin1(name)), name);
}
TDataSet &adisSetup(TfmAdisImport *f)
{
    auto *count = Need(dynamic_cast<kvui::TkvDataAware *>(f->Editor(QStringLiteral("AnzLieferanten"))), "the supplier count");
    return *count->DataSource()->DataSet();
}

void pressWeiter(Walker &w, QWidget *window)
{
    ASSERT_TRUE(w.Click([window] { return ButtonRect(window, QStringLiteral("Weiter >")); })) << "Weiter >";
}

// The tanker wizard from its folder typed to its error page: the files listed, all ticked, the run,
// the refused file with its reason in the list, "Ende" offered; "Ende" clicked.
void tankerRun(Walker &w, const QString &tw, const QString &shot)
{
    const QPointer<QWidget> d = w.WaitForWindow<QWidget>(QStringLiteral("Tankwagendaten übernehmen"));
    ASSERT_FALSE(d.isNull()) << "the tanker import opens";
    w.Settle(100);
    ASSERT_TRUE(w.Click([d] {
        QWidget *f = FieldOf(d, QStringLiteral("Verzeichnis"));
        return f ? ScreenRect(f) : QRect();
    })) << "the folder field";
    w.Key(Qt::Key_A, Qt::ControlModifier);
    w.Type(tw);
    w.Shot(shot + QStringLiteral("_1_verzeichnis"));
    pressWeiter(w, d);
    ASSERT_TRUE(w.WaitUntil([d] {
        auto *l = d->findChild<QListWidget *>(QStringLiteral("lbDaten"));
        return l && l->isVisible() && l->count() == 3;
    })) << "the folder's three files are listed";
    w.Settle(100);
    w.Shot(shot + QStringLiteral("_2_dateien"));
    EXPECT_EQ(w.Gui([d] {
                  QStringList ticked;
                  auto *l = d->findChild<QListWidget *>(QStringLiteral("lbDaten"));
                  for (int i = 0; l && i < l->count(); ++i)
                      if (l->item(i)->checkState() == Qt::Checked)
                          ticked << l->item(i)->text();
                  return ticked;
              }),
              (QStringList{QStringLiteral("a_tour.dat"), QStringLiteral("b_gross.ads"), QStringLiteral("c_tour.dat")}));
    pressWeiter(w, d);
    ASSERT_TRUE(w.WaitUntil([d] { return ButtonOf(d, QStringLiteral("Ende")) != nullptr && !gridRows(d).isEmpty(); }, 20000))
        << "the run ends on the error page: " << w.Gui([] { return ShownBox() ? ShownBox()->text() : QString(); }).toStdString();
    w.Settle(150);
    w.Shot(shot + QStringLiteral("_3_fehler"));
    EXPECT_FALSE(w.Gui([d] { return LabelStarting(d, QStringLiteral("folgende Dateien wurden nicht bzw. nur teilweise übernommen")); }).isEmpty());
    // above them, what was taken (the tours and the files by name) and where the files went
    const QString taken = w.Gui([d] { return LabelStarting(d, QStringLiteral("2 von 3 Dateien übernommen")); });
    const QStringList lines = taken.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << taken.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("2 von 3 Dateien übernommen: 2 Touren mit 6 Proben."));
    const QStringList tours = lines[1].mid(QStringLiteral("Touren: ").size()).split(QStringLiteral("; "));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Touren: ")) && tours.size() == 2 &&
                std::all_of(tours.begin(), tours.end(), [](const QString &t) { return t.startsWith(QStringLiteral("Tour ")) && t.contains(QStringLiteral(", ")); }))
        << "each tour by its number and day: " << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("Dateien: a_tour.dat, c_tour.dat"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Die Dateien wurden verschoben nach: "))) << taken.toStdString();
    EXPECT_EQ(w.Gui([d] { return gridRows(d); }), QStringList{QStringLiteral("b_gross.ads | ") + kRefused});
    EXPECT_TRUE(w.Gui([d] { return shownWhole(d, kRefused); })) << "the reason is shown whole";
    ASSERT_TRUE(w.Click([d] { return ButtonRect(d, QStringLiteral("Ende")); })) << "Ende";
    EXPECT_TRUE(w.WaitUntil([] { return !windowShown(QStringLiteral("Tankwagendaten übernehmen")); }, 3000)) << "Ende closes the tanker import";
}

// "Tankwagen": three files, the middle one refused for its tour beyond the column; the error
// page lists it with its German reason, the third file is imported all the same, and "Ende"
// closes the window. The refused file stays in its folder, the others are archived.
TEST_P(FileImportWalk, ARefusedTankerFileIsListedAndTheRunGoesOn)
{
    tankerFiles();
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::Tankwagen, 0, 0); });
        tankerRun(w, folder("tw"), QStringLiteral("tanker"));
        EXPECT_TRUE(w.WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 3000)) << "nothing follows";
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE P join KV_TOUR T on T.ID=P.TOUR where T.TOUR=11")), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE P join KV_TOUR T on T.ID=P.TOUR where T.TOUR=13")), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE")), 6);
    // the refused file left nothing behind, though the run went on in the same import
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BARCODE where NUMMER='11111111'")), 0);
    EXPECT_EQ(QDir(folder("tw")).entryList(QDir::Files), QStringList{QStringLiteral("b_gross.ads")});
}

// "Tank- u. Labordaten": the tanker run with its refused file ends at "Ende", and the analyser
// import follows; its MSC file is taken over and the last page says so, until "Ende".
TEST_P(FileImportWalk, TheCombinedImportGoesOnToTheAnalyserFiles)
{
    tankerFiles();
    for (const QString &sql : kvtest::analyserSetupSql())
        exec(sql);
    kvTools::SetVerzeichnis(1, 1, folder("lab"));
    QByteArray lab = kvtest::labHeader1(QByteArray(), QDate::currentDate().toString(QStringLiteral("ddMMyy")).toLatin1());
    for (int i = 1; i <= 5; ++i)
        lab += kvtest::labRec("#F3", QByteArray::number(i)) + kvtest::labRec("#69", "7700" + QByteArray::number(1000 + i)) +
               kvtest::labRec("#01", "4,1");
    write(QDir(folder("lab")).filePath(QStringLiteral("msc_01.lab")), lab);
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::TankLabordaten, 0, 0); });
        tankerRun(w, folder("tw"), QStringLiteral("tanklabor"));
        const QPointer<QWidget> l = w.WaitForWindow<QWidget>(QStringLiteral("Labordaten übernehmen"));
        ASSERT_FALSE(l.isNull()) << "the analyser import follows the tanker import";
        w.Settle(100);
        w.Shot(QStringLiteral("tanklabor_4_labor"));
        // every kind comes ticked: "alle auswählen" unticks them, then MSC alone
        ASSERT_TRUE(w.Click([l] { return checkBoxRect(l, QStringLiteral("alle auswählen")); })) << "alle auswählen";
        ASSERT_TRUE(w.Click([l] { return checkBoxRect(l, QStringLiteral("MSC-Dateien")); })) << "MSC-Dateien";
        pressWeiter(w, l);
        ASSERT_TRUE(w.WaitUntil([l] {
            auto *b = l->findChild<QListWidget *>(QStringLiteral("lbDaten"));
            return b && b->isVisible() && b->count() == 1;
        })) << "the MSC folder's file is listed";
        w.Shot(QStringLiteral("tanklabor_5_dateien"));
        pressWeiter(w, l);
        // every file taken over: the last page says what, with no list of refused files, until "Ende"
        const bool said = w.WaitUntil([l] { return !LabelStarting(l, QStringLiteral("1 von 1 Datei übernommen")).isEmpty(); }, 20000);
        w.Settle(100);
        w.Shot(QStringLiteral("tanklabor_6_ende"));
        ASSERT_TRUE(said) << "the run ends saying what it took: " << w.Gui([] { return ShownBox() ? ShownBox()->text() : QString(); }).toStdString();
        EXPECT_EQ(w.Gui([l] { return LabelStarting(l, QStringLiteral("1 von 1 Datei übernommen")).section(QLatin1Char('\n'), 0, 1); }),
                  QStringLiteral("1 von 1 Datei übernommen: 5 Proben, davon 0 einer Tour zugeordnet.\nDateien: msc_01.lab"));
        EXPECT_EQ(w.Gui([l] { return gridRows(l); }), QStringList()) << "no list of refused files";
        ASSERT_TRUE(w.Click([l] { return ButtonRect(l, QStringLiteral("Ende")); })) << "Ende";
        EXPECT_TRUE(w.WaitUntil([] { return !windowShown(QStringLiteral("Labordaten übernehmen")); }, 3000)) << "Ende closes the analyser import";
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_PROBE")), 6);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BATCHPROBE")), 5);
    EXPECT_TRUE(QDir(folder("lab")).entryList(QDir::Files).isEmpty());
}

// ---- the ADIS import ---------------------------------------------------------------------------

// An ADIS entity: its definition and a value line per row (texts left, numbers right in their
// fields; a missing value as "?").
QByteArray entity(qint32 nr, const std::vector<std::pair<qint32, int>> &items, const std::vector<std::vector<QString>> &rows)
{
    QString out = QStringLiteral("DN%1").arg(nr);
    for (const auto &[item, len] : items)
        out += QStringLiteral("%1").arg(item, 8, 10, QLatin1Char('0')) + QStringLiteral("%1").arg(len, 2, 10, QLatin1Char('0')) + u'0';
    out += QStringLiteral("\r\n");
    for (const auto &row : rows) {
        out += QStringLiteral("VN%1").arg(nr);
        for (size_t k = 0; k < items.size(); ++k) {
            const QString v = k < row.size() ? row[k] : QString();
            const int len = items[k].second;
            out += v.isEmpty() ? QString(len, u'?') : k == 0 ? v.rightJustified(len, u' ') : v.leftJustified(len, u' ');
        }
        out += QStringLiteral("\r\n");
    }
    return kv::toAnsi(out);
}

const QString kFirst = QStringLiteral("Milchviehbetrieb und Hofkäserei Sonnenberg-Oberalm");
const QString kLast = QStringLiteral("Gesellschaft bürgerlichen Rechts Weidemilch Allgäu");
const QString kMail = QStringLiteral("hofkaeserei.sonnenberg-oberalm.weidemilch@landwirtschaft-allgaeu.example.de");

// "Datei" > "Import" > "ADIS-Datei" of a file whose address texts are as long as the format
// allows: the dairy by its number, the file typed, "Lieferantenadressen (880021)" ticked; the
// take-over ends on its last page listing every text cut (supplier, field, full text) and the
// address whose farm number does not fit, until "Ende". The cut texts are stored, the refused
// address is left as it was, and the results went over.
TEST_P(FileImportWalk, AnAdisFileWithOverLongAddressTextsEndsOnTheListOfWhatWasCut)
{
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,JOB) values(7001,'Molkerei 4701','Meierei Süd',0)"));
    exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(7001,4701,1,'2010-01-01',0)"));
    for (int nr : {101, 102}) {
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,JOB) values(%1,'Hof %2','Hof %2',0)").arg(8000 + nr).arg(nr));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,JOB) values(%1,7001,'2010-01-01',0)").arg(8000 + nr));
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,7001,%2,%3,'2010-01-01',1,0)")
                 .arg(9000 + nr).arg(8000 + nr).arg(nr));
    }
    const QString file = dir_.filePath(QStringLiteral("anschriften.ads"));
    write(file, entity(880021, {{804014, 12}, {800004, 15}, {800602, 50}, {800603, 50}, {800610, 10}, {800619, 25}, {800620, 99}},
                       {{"101", "", kFirst, kLast, "A-12345678", "+49 (0) 8321 / 123456-789", kMail},
                        {"102", "123456789012345", "Hof", "Lindner"}}) +
                    entity(884412, {{804014, 12}, {804638, 8}, {900077, 4}}, {{"101", "20170306", "0420"}, {"102", "20170306", "0380"}}));
    Run([&](Walker &w) {
        w.Post([] { kvWindowMessages::Call(TEntry::AdisImport, 0, 0); });
        const QPointer<TfmAdisImport> f = w.WaitForWindow<TfmAdisImport>();
        ASSERT_FALSE(f.isNull()) << "the import opens";
        w.Settle(100);
        if (w.Gui([f] { return QApplication::focusWidget() != adisPart<QWidget>(f, "edMolkerei"); })) {
            ASSERT_TRUE(w.Click([f] { return ScreenRect(adisPart<QWidget>(f, "edMolkerei")); }));
        }
        w.Type(QStringLiteral("4701"));
        w.Return();
        ASSERT_TRUE(w.WaitUntil([f] { return adisSetup(f).FieldByName(QStringLiteral("MOLKEREI"))->AsInteger() == 7001; }, 2000))
            << "the dairy by its number: " << w.Gui([f] { return ShownText(adisPart<QWidget>(f, "edMolkerei")); }).toStdString();
        ASSERT_TRUE(w.Click([f] { return ScreenRect(adisPart<QWidget>(f, "edDatei")); }));
        w.Key(Qt::Key_A, Qt::ControlModifier);
        w.Type(file);
        w.Shot(QStringLiteral("adis_lang_1_auswahl"));
        pressWeiter(w, f);
        ASSERT_TRUE(w.WaitUntil([f] { return adisPart<QWidget>(f, "wpDateiInfo")->isVisible(); }, 5000))
            << "Weiter > reads the file: " << w.Gui([] { return ShownBox() ? ShownBox()->text() : QString(); }).toStdString();
        w.Settle(100);
        const QString addresses = QStringLiteral("Lieferantenadressen (880021)");
        if (!w.Gui([f, addresses] {
                for (QCheckBox *b : f->findChildren<QCheckBox *>())
                    if (b->isVisible() && plain(b->text()) == addresses)
                        return b->isChecked();
                return false;
            })) {
            ASSERT_TRUE(w.Click([f, addresses] { return checkBoxRect(f, addresses); })) << addresses.toStdString();
        }
        EXPECT_TRUE(w.Gui([f] { return adisSetup(f).FieldByName(QStringLiteral("entBetriebsanschrift"))->AsBoolean(); }));
        w.Shot(QStringLiteral("adis_lang_2_info"));
        pressWeiter(w, f);
        // the take-over's message, then the list stays
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() != nullptr; }, 10000)) << "the take-over ends";
        EXPECT_EQ(BoxText(w), QStringLiteral("ADIS-Datei wurde eingelesen."));
        // clicked once the screen shows the box in front
        ASSERT_TRUE(w.WaitUntil([] { return ShownBox() && QApplication::activeWindow() == ShownBox() && Painted(ShownBox()); }, 3000));
        ASSERT_TRUE(w.Click([] { return ButtonRect(ShownBox(), QStringLiteral("OK")); })) << "the box's OK";
        const bool stays = w.WaitUntil([f] { return !f.isNull() && f->isVisible() && ButtonOf(f, QStringLiteral("Ende")) != nullptr; }, 3000);
        w.Shot(QStringLiteral("adis_lang_3_gekuerzt"));
        ASSERT_TRUE(stays) << "the window stays with the list: "
                           << w.Gui([f] {
                                  return ShownBox()    ? QStringLiteral("the box is still shown")
                                         : f.isNull()  ? QStringLiteral("gone")
                                         : f->isVisible() ? adisPart<QPlainTextEdit>(f, "mMeldungen")->toPlainText()
                                                          : QStringLiteral("hidden");
                              }).toStdString();
        w.Settle(150);
        w.Shot(QStringLiteral("adis_lang_4_liste"));
        EXPECT_FALSE(w.Gui([f] { return LabelStarting(f, QStringLiteral("folgende Angaben wurden gekürzt bzw. nicht übernommen")); }).isEmpty());
        const QString listed = w.Gui([f] {
            auto *messages = adisPart<QPlainTextEdit>(f, "mMeldungen");
            return messages->isVisible() ? messages->toPlainText() : QString();
        });
        const QString where = QStringLiteral("Datei \"anschriften.ads\", Lieferantenadressen, Zeile 2, Lieferant 101: ");
        for (const QString &l : {where + QStringLiteral("Name1 auf 50 Zeichen gekürzt, vollständig: \"%1 %2\"").arg(kFirst, kLast),
                                 where + QStringLiteral("Kurzname auf 30 Zeichen gekürzt, vollständig: \"%1 %2\"")
                                             .arg(kFirst.mid(kFirst.indexOf(u' ') + 1), kLast),
                                 where + QStringLiteral("Plz auf 8 Zeichen gekürzt, vollständig: \"A-12345678\""),
                                 where + QStringLiteral("Fax auf 20 Zeichen gekürzt, vollständig: \"+49 (0) 8321 / 123456-789\""),
                                 where + QStringLiteral("eMail-Adresse auf 50 Zeichen gekürzt, vollständig: \"%1\"").arg(kMail),
                                 QStringLiteral("Datei \"anschriften.ads\", Lieferantenadressen, Zeile 3, Lieferant 102: Die MLP-Nummer "
                                                "\"123456789012345\" ist länger als 8 Zeichen, die Anschrift wurde nicht übernommen.")})
            EXPECT_TRUE(listed.contains(l)) << listed.toStdString() << "\n-- lacks --\n" << l.toStdString();
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Ende")); })) << "Ende";
        EXPECT_TRUE(w.WaitUntil([] { return ShownWindow<TfmAdisImport>() == nullptr; }, 3000)) << "Ende closes the import";
    });
    EXPECT_EQ(scalar(QStringLiteral("select NAME1||'|'||KURZ||'|'||PLZ||'|'||FAX||'|'||EMAIL from KV_ADRESSE where ID=8101")).toString(),
              QStringList({kFirst, (kFirst.mid(kFirst.indexOf(u' ') + 1) + u' ' + kLast).left(30), QStringLiteral("A-123456"),
                           QStringLiteral("+49 (0) 8321 / 12345"), kMail.left(50)})
                  .join(u'|'));
    EXPECT_EQ(scalar(QStringLiteral("select NAME1||'|'||coalesce(MLPNR,'-') from KV_ADRESSE A join KV_LIEFERANT L on L.ID=A.ID where A.ID=8102"))
                  .toString(),
              QStringLiteral("Hof 102|-"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_UERGEBNIS R join KV_UERG_AWERTE W on W.UERGEBNIS=R.ID "
                                   "where R.LIEF_MOLK in (9101,9102) and W.ART=1")),
              2);
}

INSTANTIATE_TEST_SUITE_P(Embedded, FileImportWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace file_imports_walk
