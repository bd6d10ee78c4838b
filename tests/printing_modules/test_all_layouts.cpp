// Every one of the 54 standard layouts printed through its print module into a PDF over one small
// seeded month, read back with pdftotext: every page carries the list's title and its page line
// with the true total, and no two words of a page overlap (the head's boxes, the table below the
// head, a cell running into the next one).
#include "modules_fixture.h"

#include "database/product/kvListe.h"
#include "platform/report/kv_document.h"
#include "printing/modules/dm_PR_Modules.h"
#include "printing/modules/dm_PR_Molkerei.h"
#include "printing/modules/dm_PR_Proben.h"

#include <QRectF>
#include <QRegularExpression>
#include <functional>

using namespace modulestest;

namespace {

// The box is in PDF points, so the limits in overlaps() are points as well.
struct Word {
    QRectF box;
    QString text;
};

// The words of every page as pdftotext -bbox finds them (points, from the page's top left).
QList<QList<Word>> pdfWords(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    QList<QList<Word>> pages;
    // The pattern finds either the start of a page or a whole word, in document order, so each
    // word belongs to the page opened last. The space after "page" keeps closing tags out. The
    // text stays XML-escaped as pdftotext wrote it, which is enough for naming a word in a failure
    // message.
    static const QRegularExpression tag(QStringLiteral(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.append(QList<Word>());
            continue;
        }
        if (pages.isEmpty())
            continue;
        // The four numbers are two corners, not a size: 10, 20, 40, 30 gives a box 30 wide and 10
        // high.
        const double x1 = m.captured(1).toDouble(), y1 = m.captured(2).toDouble(), x2 = m.captured(3).toDouble(), y2 = m.captured(4).toDouble();
        pages.last().append({QRectF(QPointF(x1, y1), QPointF(x2, y2)), m.captured(5)});
    }
    return pages;
}

// The text of every page (pdftotext -layout, whitespace runs joined).
QStringList pdfPageTexts(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    // pdftotext ends each page with a form feed, so two pages split into three pieces and the
    // empty last one is dropped. Only that one goes: a blank page further up still counts, which
    // keeps the page numbers right. No output at all leaves an empty list.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString &s : pages)
        s = s.simplified();
    return pages;
}

// Pairs of words that cover each other (more than a sliver: glyph boxes of neighbours touch).
QStringList overlaps(const QList<Word> &words)
{
    QStringList found;
    // Starting j behind i reports each pair once and never compares a word with itself.
    for (qsizetype i = 0; i < words.size(); ++i)
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            const QRectF c = words[i].box.intersected(words[j].box);
            // Both limits must be passed. Boxes from 10 to 50 and from 49.5 to 80 share only 0.5
            // points of width and are accepted; if the second began at 48, the shared 2 points
            // would be reported once the common height is above 1.5. Boxes that do not meet give
            // an empty rectangle and drop out here.
            if (c.width() > 0.8 && c.height() > 1.5)
                found << QStringLiteral("\"%1\" / \"%2\"").arg(words[i].text, words[j].text);
        }
    return found;
}

// Adds to the March data what the tour, lab and result lists need, and maps each list key to the
// call that prints it. The IDs kept in the members are the addresses those calls take.
class AllLayouts : public ModulesTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ModulesTest);
        const March m = seedMarch(false);
        dairy_ = m.dairy;
        janssen_ = m.janssen;
        meyer_ = m.meyer;
        recipient_ = m.recipient;
        const int rJanssen = m.ratingJanssen, rMeyer = m.ratingMeyer;
        // Each supplier gets one result of 4 March with values of the kinds 1 and 5. That day is
        // also the one the day lists ask for in print().
        const int r1 = result(janssen_, QStringLiteral("2026-03-04"), 1250.5);
        rvalue(r1, 1, 4.05, QStringLiteral("2026-03-05"));
        rvalue(r1, 5, 512, QStringLiteral("2026-03-05"));
        const int r2 = result(meyer_, QStringLiteral("2026-03-04"), 980);
        rvalue(r2, 1, 3.9, QStringLiteral("2026-03-05"));
        rvalue(r2, 5, 101, QStringLiteral("2026-03-05"));
        // AART is a bit mask over the value kinds: bits 1 and 5 give 2 + 32 = 34, matching the two
        // values stored for the result. The row ties the result to the March rating of the same
        // supplier.
        run(QStringLiteral("insert into KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) values(gen_id(KV_BEW_PROBE,1),%1,%2,%3,1)")
                .arg(rMeyer).arg(r2).arg((1 << 1) | (1 << 5)));
        run(QStringLiteral("insert into KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) values(gen_id(KV_BEW_PROBE,1),%1,%2,%3,1)")
                .arg(rJanssen).arg(r1).arg((1 << 1) | (1 << 5)));
        // tour 12 of job 77, its tanker file named as the analyser names it
        run(QStringLiteral("insert into KV_VERARBJOB(ID,DATUM,JOB) values(77,'2026-03-05 07:00',(select max(ID) from KV_JOB))"));
        // Job 78 carries the lab batch below, as job 77 carries the tour; print() picks between
        // the two by list key.
        run(QStringLiteral("insert into KV_VERARBJOB(ID,DATUM,JOB) values(78,'2026-03-06 07:00',(select max(ID) from KV_JOB))"));
        const int tw = gen("KV_TWAGEN");
        run(QStringLiteral("insert into KV_TWAGEN(ID,BATCH_TW,JOB) values(%1,'TOUR0002.MAK',0)").arg(tw));
        tour_ = gen("KV_TOUR");
        run(QStringLiteral("insert into KV_TOUR(ID,TWAGEN,TOUR,STATUS,MOLKEREI,VERARBJOB,JOB) values(%1,%2,12,3,%3,77,0)")
                .arg(tour_).arg(tw).arg(dairy_));
        batch_ = gen("KV_BATCHLAB");
        run(QStringLiteral("insert into KV_BATCHLAB(ID,BATCH_LABOR,UDATUM,STATUS,VERARBJOB,JOB) values(%1,'LAB-0306','2026-03-05',9,78,0)")
                .arg(batch_));
        const int bp = gen("KV_BATCHPROBE");
        run(QStringLiteral("insert into KV_BATCHPROBE(ID,BATCHLAB,STATUS,PNR_LAB,JOB) values(%1,%2,1,1,0)").arg(bp).arg(batch_));
        const int p1 = gen("KV_PROBE");
        // The two samples stand at positions 1 and 2 of the tour and point to the results r1 and
        // r2, so tour lists and result lists show the same deliveries.
        run(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) "
                           "values(%1,%2,101,'2026-03-04 06:10',1,%3,1,1250.5,%4,0)").arg(p1).arg(janssen_).arg(tour_).arg(r1));
        const int p2 = gen("KV_PROBE");
        run(QStringLiteral("insert into KV_PROBE(ID,LIEF_MOLK,ORG_LNR,PDATUM,STATUS,TOUR,PNR_TW,MMENGE,UERGEBNIS,JOB) "
                           "values(%1,%2,102,'2026-03-04 06:20',1,%3,2,980,%4,0)").arg(p2).arg(meyer_).arg(tour_).arg(r2));
        // Only Meyer's sample has a lab value; it is 3.9, the same as kind 1 of r2.
        run(QStringLiteral("insert into KV_PROBE_AWERTE(ID,PROBE,BATCHPROBE,ART,WERT,JOB) values(gen_id(KV_PROBE_AWERTE,1),%1,%2,1,3.9,0)")
                .arg(p2).arg(bp));
        // Must come before any print, since most routines get no transaction from here and would
        // not see open rows.
        commit();
        // The default branch of print() calls routines by name, so they have to be registered
        // first; TearDown removes them again.
        dm_PR_Modules::RegisterPrintRoutines();
    }
    void TearDown() override
    {
        dm_Liste::UnregisterPrintRoutines();
        ModulesTest::TearDown();
    }
    // Prints the list of the key as the program's windows do; returns the PDF file.
    QString print(int key)
    {
        // Key 5 gives LISTE_05. The same name goes into the request, so a routine that writes its
        // own PDF writes it to the path returned here.
        const QString name = QStringLiteral("LISTE_%1").arg(key, 2, 10, QLatin1Char('0'));
        const QString file = QDir(pdfDir()).filePath(name + QStringLiteral(".pdf"));
        // The key must exist in StandardLists, because index() answers -1 for an unknown one. The
        // list's TYP decides whose ID is the address: a membership for 3, the recipient for 4,
        // otherwise the dairy.
        const int typ = kvListe::StandardLists[index(key)].TYP;
        const int address = typ == 3 ? janssen_ : typ == 4 ? recipient_ : dairy_;
        const QDate month(2026, 3, 1);
        TPrParameter p = request(key, address, month, name);
        // A list of TYP 5 is requested as type 2; the other types go through unchanged.
        p.Typ = quint8(typ == 5 ? 2 : typ);
        p.AuswTyp = p.Typ;
        p.BisDatum = QDate(2026, 3, 31);
        // For routines that show their list instead of writing a file: the preview hook keeps the
        // rendered document, which is written to the PDF here. The count must rise by exactly one,
        // or lastDocument_ could still be that of an earlier list.
        auto viaPreview = [&](const std::function<void()> &show) {
            const int before = previews_;
            show();
            EXPECT_EQ(previews_, before + 1) << key;
            kv::report::writePdf(lastDocument_, file);
        };
        switch (key) {
        case 5: case 8: case 39: case 40:
            // Keys 5 and 8 read the tour's job 77, keys 39 and 40 the lab batch's job 78.
            p.DruckJob = key == 5 || key == 8 ? 77 : 78;
            p.VonDatum = p.BisDatum = QDate(2026, 3, 4);
            dm_PR_Molkerei::PrintUErgebnis(p);
            break;
        // The rows stay in the open transaction, which is handed to the routine so that it can see
        // them. The rollback afterwards removes them, so key 54 can insert the same IDs 6 and 11
        // that key 53 used.
        case 53: case 54:
            run(QStringLiteral("insert into KV_TMP_ZUANALYSE_PRT(ID,MOLKEREI,ART,DNAME,KORR) values(6,%1,14,'clost_0306.csv','2026-03-06 08:00')")
                    .arg(dairy_));
            run(QStringLiteral("insert into KV_TMP_ZUANALYSE_WERT(ID,PRT,BARCODE,PDATUM,LIEF_NUMMER,LIEF_MOLK,WERT) "
                               "values(11,6,'40000101','2026-03-04',101,%1,250)").arg(janssen_));
            p.DruckJob = 6;
            dm_PR_Molkerei::PrintZuAnalyse(p, &t());
            t().rollback();
            break;
        case 9: case 10: case 11: case 45: case 46: case 47:
            viaPreview([&] { dm_PR_Proben::PrintTour(tour_, 0, key, 1, nullptr, false); });
            break;
        case 36: case 37: case 38: case 48: case 49: case 50:
            viaPreview([&] { dm_PR_Proben::PrintLabBatch(batch_, 0, key, 1, nullptr, std::nullopt, false, false); });
            break;
        default:
            // A day list takes the single day of the seeded results; the others keep the whole of
            // March.
            if (dm_Liste::ListKeyInfo(key).DayEntry)
                p.VonDatum = p.BisDatum = QDate(2026, 3, 4);
            dm_Liste::CallPrintRoutine(dm_Liste::ListKeyInfo(key).Routine, p);
            break;
        }
        if (const QString shots = qEnvironmentVariable("KV_UI_SHOTS"); !shots.isEmpty() && QFileInfo::exists(file)) {
            QDir().mkpath(shots);
            QFile::remove(QDir(shots).filePath(name + QStringLiteral(".pdf")));
            QFile::copy(file, QDir(shots).filePath(name + QStringLiteral(".pdf")));
        }
        return file;
    }
    static int index(int key)
    {
        // Searches by ID, so the order of StandardLists does not matter.
        for (int i = 0; i < kvListe::StandardListCount; ++i)
            if (kvListe::StandardLists[i].ID == key)
                return i;
        return -1;
    }

    int dairy_ = 0, janssen_ = 0, meyer_ = 0, recipient_ = 0, tour_ = 0, batch_ = 0;
};

TEST_P(AllLayouts, EveryStandardLayoutPrintsTitleAndPageLineWithoutOverlaps)
{
    // The loop below runs to a fixed 54, so a list added to the table has to fail here rather than
    // go untested.
    ASSERT_EQ(kvListe::StandardListCount, 54);
    int printedLists = 0;
    for (int key = 1; key <= 54; ++key) {
        SCOPED_TRACE(QStringLiteral("list %1").arg(key).toStdString());
        ASSERT_GE(index(key), 0);
        // If no file appears, the message boxes of this list alone explain why.
        boxes_.shown.clear();
        const QString file = print(key);
        // A list without a PDF ends the whole test, since there is nothing to read back; wrong
        // titles, page lines and overlaps are only noted, and the remaining lists still run.
        ASSERT_TRUE(QFileInfo::exists(file)) << boxes_.shown.join('\n').toStdString();
        ++printedLists;
        const QString title = QString::fromUtf8(kvListe::StandardLists[index(key)].TXT);
        const QStringList pages = pdfPageTexts(file);
        ASSERT_FALSE(pages.isEmpty());
        for (int k = 0; k < pages.size(); ++k) {
            EXPECT_TRUE(pages[k].contains(title)) << "page " << k + 1 << ": " << pages[k].toStdString();
            // The total comes from the pages pdftotext found, not from the program: the second of
            // three pages must say "Seite 2 von 3".
            EXPECT_TRUE(pages[k].contains(QStringLiteral("Seite %1 von %2").arg(k + 1).arg(pages.size())))
                << "page " << k + 1 << ": " << pages[k].toStdString();
        }
        const QList<QList<Word>> words = pdfWords(file);
        // Both readings must agree on the pages before the words are checked page by page.
        ASSERT_EQ(words.size(), pages.size());
        for (int k = 0; k < words.size(); ++k) {
            const QStringList o = overlaps(words[k]);
            EXPECT_TRUE(o.isEmpty()) << "page " << k + 1 << ": " << o.join(QStringLiteral(", ")).toStdString();
        }
    }
    EXPECT_EQ(printedLists, 54);
}

// Lists long enough for several pages, with detail tables running over page ends: every page
// counts the same, true total.
TEST_P(AllLayouts, LongListsCountTheSameTrueTotalOnEveryPage)
{
    // Adds 36 suppliers, 200 to 235, with one rating and two results each. For k = 12 the rating
    // gets fat 4.2, cells 162 and N_ZZ 2, as 12 is divisible by three.
    for (int k = 0; k < 36; ++k) {
        const int lm = supplier(dairy_, 200 + k, QStringLiteral("Hof Nummer %1").arg(200 + k));
        const int r = rating(lm, QStringLiteral("2026-03-01"), QStringLiteral("MW_FETT,MW_EIW,GMW_ZELLEN,N_ZZ"),
                             QStringLiteral("4.%1,3.40,%2,%3").arg(k % 10).arg(150 + k).arg(k % 3 == 0 ? 2 : 0));
        for (int d = 1; d <= 2; ++d) {
            const int u = result(lm, QStringLiteral("2026-03-0%1").arg(d), 900 + k);
            // Day 1 gets 4.1 and day 2 gets 4.2, each examined one day later. Only kind 1 is
            // stored, hence AART 2, the single bit 1, in the next statement.
            rvalue(u, 1, 4.0 + d / 10.0, QStringLiteral("2026-03-0%1").arg(d + 1));
            run(QStringLiteral("insert into KV_BEW_PROBE(ID,BEWERTUNG,UERGEBNIS,AART,JOB) values(gen_id(KV_BEW_PROBE,1),%1,%2,2,1)").arg(r).arg(u));
        }
    }
    commit();
    for (int key : {6, 14}) {
        SCOPED_TRACE(QStringLiteral("list %1").arg(key).toStdString());
        const QString file = print(key);
        ASSERT_TRUE(QFileInfo::exists(file)) << boxes_.shown.join('\n').toStdString();
        const QStringList pages = pdfPageTexts(file);
        // With a single page a wrong total would hardly show, so the lists must really break over
        // several pages.
        EXPECT_GE(pages.size(), 3);
        static const QRegularExpression line(QStringLiteral("Seite (\\d+) von (\\d+)"));
        for (int k = 0; k < pages.size(); ++k) {
            // Both numbers are captured and compared whole, so a total that grows from page to
            // page fails on the earlier pages.
            const auto m = line.match(pages[k]);
            ASSERT_TRUE(m.hasMatch()) << "page " << k + 1 << ": " << pages[k].toStdString();
            EXPECT_EQ(m.captured(1).toInt(), k + 1);
            EXPECT_EQ(m.captured(2).toInt(), int(pages.size())) << "page " << k + 1;
        }
    }
}

KV_FB_INSTANTIATE(AllLayouts);

} // namespace
