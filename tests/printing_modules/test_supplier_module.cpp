// The supplier print module on a seeded database: the rating's notification counters, the dates
// and positions by list key, and letters recorded with their documents, printed and sent (PDF
// printer, David folders in a temporary folder), once per result.
#include "modules_fixture.h"

#include "database/plan_of.h"
#include "database/product/kvTools.h"
#include "platform/core/kv_progress.h"
#include "platform/data/kv_memdata.h"
#include "printing/hvsPrintDocument.h"
#include "printing/hvsPrintStd.h"
#include "printing/modules/dm_PR_Lieferant.h"
#include "printing/modules/kvLieferBriefe.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScopeGuard>
#include <functional>
#include <memory>
#include <set>

using namespace modulestest;

namespace {

// The first page as pdftoppm draws it (PNG bytes).
QByteArray pageImage(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), QStringLiteral("-f"),
                                          QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

class SupplierModule : public ModulesTest {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ModulesTest);
        QDir().mkpath(davidDir());
        QFile mail(davidDir() + QStringLiteral("/david_mail.txt"));
        mail.open(QIODevice::WriteOnly);
        mail.write("To: [mail]\r\nAttach: [david]\\pdf\\[liste].pdf\r\n");
        mail.close();
        QFile fax(davidDir() + QStringLiteral("/david_fax.txt"));
        fax.open(QIODevice::WriteOnly);
        fax.write("Fax: [fax]\r\nPage: [seite]\r\n");
        fax.close();
        kvTools::SetVerzeichnis(1, 11, davidDir());
        dm_Liste::Hooks().PreparePrinter = [this](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(tmp_.file(QStringLiteral("printer_%1.pdf").arg(++printed_)));
        };
        dairy_ = dairy(12, QStringLiteral("Molkerei Nordmark"));
        lm_ = supplier(dairy_, 345, QStringLiteral("Hof Janssen"));
        run(QStringLiteral("update KV_ADRESSE set EMAIL='janssen@hof.de' where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%1)").arg(lm_));
        // the cell-count letter: a text and the supplier's name; a letterhead on paper only
        ThvsPrint paper;
        auto *head = static_cast<ThvsPrintText *>(paper.HeadPaper.Add(std::make_unique<ThvsPrintText>(&paper.HeadPaper)));
        head->Text = QStringLiteral("Briefkopf Labor");
        run(QStringLiteral("insert into KV_LISTE (ID, NAME, TXT, ART, TYP, SDRUCK, JOB) values (900, 'PAPIER', 'Papier', 1, 1, 1, 0)"));
        store(900, paper.SavePaperToStream());
        ThvsPrint letter;
        auto *t = static_cast<ThvsPrintText *>(letter.Page.Content.Add(std::make_unique<ThvsPrintText>(&letter.Page.Content)));
        t->Text = QStringLiteral("Zellzahl überschritten");
        t->Width = 12;
        t->Height = 1;
        store(15, letter.SaveToStream());
        run(QStringLiteral("update KV_LISTE set VORLAGE=900, VORLAGE_AKTIV=1, VORLAGE_E=null, VORLAGE_E_AKTIV=0 where ID=15"));
        uerg_ = result(lm_, QStringLiteral("2026-03-06"));
        commit();
    }
    void store(int liste, const QByteArray &bytes)
    {
        kv::fb::Statement q(dm().db, t(), QStringLiteral("update KV_LISTE set REPORT=:R where ID=:ID"));
        q.param(QStringLiteral("R")).setBytes(bytes);
        q.param(QStringLiteral("ID")).setInteger(liste);
        q.execute();
    }
    QString davidDir() const { return tmp_.file(QStringLiteral("david")); }
    TBriefParameter letter(int versand)
    {
        TBriefParameter b;
        b.Gruppe = 1;
        b.Art = 1;
        b.Bezug = uerg_;
        b.IstUErgebnis = true;
        b.Datum = QDate(2026, 3, 6);
        b.David.Versand = versand;
        b.David.EMail = QStringLiteral("janssen@hof.de");
        b.David.Fax = QStringLiteral("04941 1234");
        return b;
    }
    // The text of a stored document, through a PDF of it.
    QString documentText(const QString &column, int id)
    {
        TMemData row;
        row.AddField(QStringLiteral("D"), ftBlob);
        row.Open();
        row.Append();
        row.FieldByName(QStringLiteral("D"))->SetValue(val(QStringLiteral("select %1 from KV_BRIEF_VERSAND where ID=%2").arg(column).arg(id)));
        row.Post();
        commit();
        TDavidParameter d;
        d.Name = QStringLiteral("%1_%2").arg(column).arg(id);
        const QString file = dm_Liste::GetListeModule()->SavePDF(hvsPrintDocument::ReadDocument(row.FieldByName(QStringLiteral("D"))->AsBytes()), d);
        return pdfFileText(file);
    }
    int dairy_ = 0, lm_ = 0, uerg_ = 0, printed_ = 0;
};

TEST_P(SupplierModule, NotificationCountersOfTheRating)
{
    const struct {
        int nzz, nkz;
        QVariant nr, frist, sperre, kzNr;
    } cases[] = {
        {6, 0, 2, 2, QDate(2026, 6, 1), {}},
        {2, 7, 1, 3, QDate(2026, 7, 1), 3},
        {4, 3, 3, 1, QDate(2026, 5, 1), 2},
        {1, 0, {}, {}, {}, {}},
        {11, 5, {}, {}, {}, 1},
    };
    for (const auto &c : cases) {
        run(QStringLiteral("delete from KV_BEWERTUNG where LIEF_MOLK=%1").arg(lm_));
        rating(lm_, QStringLiteral("2026-03-01"), QStringLiteral("N_ZZ,N_KZ"), QStringLiteral("%1,%2").arg(c.nzz).arg(c.nkz));
        commit();
        TdmPR_Lieferant m;
        TPrParameter p = request(1, lm_, QDate(2026, 3, 1), QStringLiteral("x"));
        p.BisDatum = QDate(2026, 3, 31);
        m.Prepare(p, m.prLieferant, nullptr);
        m.qBewert.Open();
        ASSERT_FALSE(m.qBewert.IsEmpty()) << c.nzz;
        EXPECT_EQ(m.qBewert.FieldByName("N_ZZ_NR")->Value().toInt(), c.nr.toInt()) << c.nzz;
        EXPECT_EQ(m.qBewert.FieldByName("N_ZZ_NR")->IsNull(), c.nr.isNull()) << c.nzz;
        EXPECT_EQ(m.qBewert.FieldByName("N_ZZ_FRIST")->Value().toInt(), c.frist.toInt()) << c.nzz;
        EXPECT_EQ(m.qBewert.FieldByName("N_ZZ_SPERRE")->AsDate(), c.sperre.toDate()) << c.nzz;
        EXPECT_EQ(m.qBewert.FieldByName("N_KZ_NR")->Value().toInt(), c.kzNr.toInt()) << c.nkz;
        // notification keys print their short names, not their numbers
        EXPECT_NE(m.qBewert.FieldByName("N_ZZ")->DisplayText(), QString::number(c.nzz)) << c.nzz;
    }
}

TEST_P(SupplierModule, DatesAndPositionsByListKey)
{
    TPrParameter p = request(1, lm_, QDate(2026, 1, 1), QStringLiteral("x"));
    p.BisDatum = QDate(2026, 3, 31);
    {
        TdmPR_Lieferant m;
        m.Prepare(p, m.prLieferant, nullptr);
        EXPECT_EQ(m.VonDatum(), QDate(2026, 3, 31)); // key 1 starts at the end date
        EXPECT_EQ(m.prLieferant.Variables.Find("vonMonat")->Value, "03/2026");
        EXPECT_TRUE(m.qBewPos.SQL().contains("DTYP<>1"));
    }
    {
        TdmPR_Lieferant m;
        p.Liste = 2;
        m.Prepare(p, m.prLieferant, nullptr);
        EXPECT_EQ(m.VonDatum(), QDate(2026, 1, 1));
        EXPECT_EQ(m.prLieferant.Variables.Find("vonMonat")->Value, "01/2026");
        EXPECT_EQ(m.prLieferant.Variables.Find("bisMonat")->Value, "03/2026");
    }
    EXPECT_EQ(dm_PR_Lieferant::BewPosSelect(52, true, false),
              "select * from KVP_I_BEWERTUNG(:ID,:MONAT) where not (DTYP in (0,1)) order by DTYP, PDATUM desc");
    EXPECT_EQ(dm_PR_Lieferant::BewPosSelect(1, false, true), "select * from KVP_I_BEWERTUNG(:ID,:MONAT) order by DTYP, PDATUM desc");
    EXPECT_EQ(dm_PR_Lieferant::BewPosSelect(1, true, true),
              "select * from KVP_I_BEWERTUNG(:ID,:MONAT) where DTYP<>1 order by DTYP, PDATUM desc");
    // the month's notification letters print no current result; the key 28 keeps it
    for (int key : {25, 26, 27, 28}) {
        TdmPR_Lieferant m;
        TPrParameter b = request(key, lm_, QDate(2026, 3, 1), QStringLiteral("x"));
        m.Prepare(b, m.prLiefBrief, nullptr);
        bool has = false;
        for (int i = 0; i < m.prLiefBrief.DataSets.Count(); ++i)
            has = has || m.prLiefBrief.DataSets.GetItem(i)->DataSet() == &m.qAkt_UErg;
        EXPECT_EQ(has, key == 28) << key;
    }
}

TEST_P(SupplierModule, ElectronicTemplateRule)
{
    const struct {
        bool electronic;
        int va, v, vea, ve;
        bool differs;
    } cases[] = {
        {true, 1, 900, 0, 0, false}, {false, 1, 900, 0, 0, true},   {false, 0, 900, 0, 0, false},
        {false, 1, 900, 1, 900, false}, {false, 1, 900, 1, 901, true}, {false, 0, 0, 1, 901, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dm_PR_Lieferant::ElectronicTemplateDiffers(c.electronic, c.va, c.v, c.vea, c.ve), c.differs)
            << c.electronic << c.va << c.v << c.vea << c.ve;
}

TEST_P(SupplierModule, EmailLetterIsRenderedOnceWithTheElectronicTemplate)
{
    QString error;
    ASSERT_EQ(dm_PR_Lieferant::PrintBriefe(lm_, 15, letter(2), &error), TdmPR_Lieferant::TLetter::Created) << error.toStdString();
    const int id = val(QStringLiteral("select max(ID) from KV_BRIEF_VERSAND where LIEF_MOLK=%1").arg(lm_)).toInt();
    EXPECT_EQ(val(QStringLiteral("select NAME from KV_BRIEF_VERSAND where ID=%1").arg(id)).toString(), "LT001_0012_000345");
    EXPECT_TRUE(val(QStringLiteral("select DRUCK_E from KV_BRIEF_VERSAND where ID=%1").arg(id)).isNull());
    const QString text = documentText(QStringLiteral("DRUCK"), id);
    EXPECT_TRUE(text.contains(QStringLiteral("Zellzahl überschritten"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Briefkopf"))) << text.toStdString();
    // the e-mail carries DRUCK under the name with the row's id
    const QString sent = pdfFileText(davidDir() + QStringLiteral("/pdf/LT001_0012_000345_%1.pdf").arg(id));
    EXPECT_EQ(sent, text);
    EXPECT_EQ(printed_, 0);
    // a second call for the same result makes no second letter
    EXPECT_EQ(dm_PR_Lieferant::PrintBriefe(lm_, 15, letter(2)), TdmPR_Lieferant::TLetter::None);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK=%1").arg(lm_)).toInt(), 1);
}

TEST_P(SupplierModule, PaperAndFaxLetterKeepsTheLetterheadOnPaperOnly)
{
    QString error;
    ASSERT_EQ(dm_PR_Lieferant::PrintBriefe(lm_, 15, letter(5), &error), TdmPR_Lieferant::TLetter::Created) << error.toStdString();
    const int id = val(QStringLiteral("select max(ID) from KV_BRIEF_VERSAND where LIEF_MOLK=%1").arg(lm_)).toInt();
    const QString paper = documentText(QStringLiteral("DRUCK"), id);
    const QString electronic = documentText(QStringLiteral("DRUCK_E"), id);
    EXPECT_TRUE(paper.contains(QStringLiteral("Briefkopf Labor"))) << paper.toStdString();
    EXPECT_FALSE(electronic.contains(QStringLiteral("Briefkopf"))) << electronic.toStdString();
    EXPECT_TRUE(electronic.contains(QStringLiteral("Zellzahl überschritten")));
    // the printer got DRUCK, the fax DRUCK_E (staged for its pages under the name with the row's id)
    ASSERT_EQ(printed_, 1);
    EXPECT_EQ(pdfFileText(tmp_.file(QStringLiteral("printer_1.pdf"))), paper);
    EXPECT_EQ(pdfFileText(kvTools::FaxVerzeichnis(false) + QStringLiteral("/LT001_0012_000345_%1.pdf").arg(id)), electronic);
}

TEST_P(SupplierModule, FailedOutputKeepsTheLetterForItsRepetition)
{
    // the David folder is a file: the e-mail cannot be written
    kvTools::SetVerzeichnis(1, 11, tmp_.file(QStringLiteral("kein_ordner")));
    QFile blocker(tmp_.file(QStringLiteral("kein_ordner")));
    blocker.open(QIODevice::WriteOnly);
    blocker.write("x");
    blocker.close();
    QString error;
    EXPECT_EQ(dm_PR_Lieferant::PrintBriefe(lm_, 15, letter(2), &error), TdmPR_Lieferant::TLetter::OutputFailed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK=%1 and DRUCK is not null").arg(lm_)).toInt(), 1);
    // and it is not made a second time
    EXPECT_EQ(dm_PR_Lieferant::PrintBriefe(lm_, 15, letter(2)), TdmPR_Lieferant::TLetter::None);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK=%1").arg(lm_)).toInt(), 1);
}

TEST_P(SupplierModule, NoLetterWithoutListOrForOtherKeys)
{
    EXPECT_EQ(dm_PR_Lieferant::PrintBriefe(lm_, 0, letter(1)), TdmPR_Lieferant::TLetter::None);
    EXPECT_EQ(dm_PR_Lieferant::PrintBriefe(lm_, 6, letter(1)), TdmPR_Lieferant::TLetter::None);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND")).toInt(), 0);
}

TEST_P(SupplierModule, StandardListsPrintFromTheDatabase)
{
    run(QStringLiteral("delete from KV_BEWERTUNG where LIEF_MOLK=%1").arg(lm_));
    rating(lm_, QStringLiteral("2026-03-01"), QStringLiteral("N_ZZ,N_KZ,GMW_ZELLEN,GMW_ZELLEN_A,MW_FETT"), QStringLiteral("6,0,512,512,4.12"));
    rvalue(uerg_, 5, 512, QStringLiteral("2026-03-07"));
    rvalue(uerg_, 1, 4.12, QStringLiteral("2026-03-07"));
    // the sample was taken in the morning: the results' "Zeit" column shows it
    run(QStringLiteral("update KV_UERGEBNIS set PDATUM='2026-03-06 07:45:00' where ID=%1").arg(uerg_));
    run(QStringLiteral("insert into KV_MOLK_WBRIEFE (ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, LISTE, JOB) "
                       "values (%1, 1, 5, 4, 400, 1, 1, 15, 0)").arg(gen("KV_ID")));
    // the fixture's own letter layout of list 15 gives way to the shipped one
    store(15, {});
    run(QStringLiteral("update KV_LISTE set REPORT=null, VORLAGE_AKTIV=0 where ID=15"));
    commit();
    ASSERT_TRUE(kvInitialData::RunReorganisation(dm().db, 0).ok());
    const struct {
        int key;
        bool letter;
        QStringList texts;
    } cases[] = {
        {1, false, {"Bewertung Lieferant", "Hof Janssen", "Lieferant 345", "512"}},
        {2, false, {"Bewertungsverlauf", "03/2026"}},
        {3, false, {"U-Ergebnisse", "06.03.26 07:45", "512"}},
        {30, false, {"Monatswerte", "Hof Janssen"}},
        {52, false, {"ohne Freigabeproben"}},
        {15, true, {"Zellzahl", "512", "400", "Sehr geehrte"}},
        {16, true, {"Keimzahl"}},
        {23, true, {"Gefrierpunkt"}},
        {24, true, {"Hemmstoff"}},
        {25, true, {"2. Notifizierung", "2 Monaten", "01.06.2026"}},
        {26, true, {"Keimzahl"}},
        {27, true, {"Lieferausschluss"}},
        {28, true, {"Lieferausschluss"}},
    };
    for (const auto &c : cases) {
        TPrParameter p = request(c.key, lm_, QDate(2026, 3, c.letter ? 6 : 1), QStringLiteral("Liste_%1").arg(c.key));
        p.BisDatum = QDate(2026, 3, 31);
        p.Typ = 3;
        if (c.letter)
            dm_PR_Lieferant::PrintLiefBrief(p);
        else
            dm_PR_Lieferant::PrintLieferant(p);
        ASSERT_TRUE(pdfExists(p.David.Name)) << c.key << boxes_.shown.join('\n').toStdString();
        const QString text = printed(p.David.Name);
        for (const QString &t : c.texts)
            EXPECT_TRUE(text.contains(t)) << c.key << ": " << t.toStdString() << "\n" << text.toStdString();
    }
}

TEST(SupplierLetterRun, SelectionTextsAndAddressChecks)
{
    using namespace kvLieferBriefe;
    EXPECT_EQ(AddressArgument(0, 0), "null, null");
    EXPECT_EQ(AddressArgument(12, 0), "12,null");
    EXPECT_EQ(AddressArgument(12, 345), "12,345");
    const struct {
        int was;
        bool supplier;
        const char *condition;
    } conditions[] = {
        {4, false, "where ART<9"}, {2, false, "where ART>8"}, {6, false, ""}, {6, true, "where AKTIV=1"}, {4, true, "where ART<9 and AKTIV=1"},
    };
    for (const auto &c : conditions)
        EXPECT_EQ(IBriefCondition(c.was, c.supplier), c.condition) << c.was << c.supplier;
    EXPECT_EQ(InvalidAddressText(2, "hof.de", "", "Fax-Nr."), "eMail Adresse");
    EXPECT_EQ(InvalidAddressText(6, "hof.de", " ", "stFax-Nr."), "eMail Adresse,stFax-Nr.");
    EXPECT_EQ(InvalidAddressText(5, "", "0494", "Fax-Nr."), "");
    TDueLetter a, b;
    a.MNummerS = "0012";
    a.NummerS = "000345";
    a.LTour = 7;
    a.LPnrTw = 3;
    b = a;
    b.LTour = 12;
    EXPECT_EQ(a.SortMnrTour(), "001200070003000345");
    EXPECT_LT(a.SortMnrTour(), b.SortMnrTour());
    a.Typ = 3;
    a.Datum = QDate(2026, 3, 1);
    a.ArtName = "ZZ 1";
    EXPECT_EQ(a.LineText(), "Lieferant 0012/000345, Notif.-brief:ZZ 1-03/2026");
}

class SupplierLetterRuns : public SupplierModule {
protected:
    kvLieferBriefe::TDueLetter due(int versand, const QString &email = QStringLiteral("janssen@hof.de"))
    {
        kvLieferBriefe::TDueLetter l;
        l.LiefMolk = lm_;
        l.MNummerS = QStringLiteral("0012");
        l.NummerS = QStringLiteral("000345");
        l.Typ = 1;
        l.Gruppe = 1;
        l.Art = 5;
        l.ArtName = QStringLiteral("ZZ");
        l.Datum = QDate(2026, 3, 6);
        l.UErgebnis = uerg_;
        l.Liste = 15;
        l.Versand = versand;
        l.EMail = email;
        return l;
    }
    // A letter to the supplier's fax number (set now).
    kvLieferBriefe::TDueLetter faxLetter(int versand)
    {
        run(QStringLiteral("update KV_ADRESSE set FAX='0431 1234' where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%1)").arg(lm_));
        commit();
        auto l = due(versand);
        l.Fax = QStringLiteral("0431 1234");
        return l;
    }
    // What f gives with no page converter on the search path.
    template <class F>
    auto withoutConverter(F f)
    {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", tmp_.file(QStringLiteral("leer")).toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
        return f();
    }
    // The fax jobs of a letter's first page in the David fax folder: one per copy sent.
    int faxCopies(int letterId)
    {
        const QRegularExpression own(QStringLiteral("^LT001_0012_000345_%1(-\\d+)?_1\\.qelfax$").arg(letterId));
        int n = 0;
        for (const QString &f : QDir(davidDir() + QStringLiteral("/fax")).entryList({QStringLiteral("*.qelfax")}, QDir::Files))
            n += own.match(f).hasMatch() ? 1 : 0;
        return n;
    }
};

TEST_P(SupplierLetterRuns, RunCreatesValidLettersUnderOneJobAndRepeatsThem)
{
    kv::fb::Transaction tr(dm().db, "test", "tr");
    // the chosen kinds and the due-letter query take bound dates
    kvLieferBriefe::SetChosenKinds(tr, {{1, 5}, {2, 1}});
    EXPECT_TRUE(kvLieferBriefe::LoadDueLetters(tr, 1, false, QDate(2026, 3, 1), {}).empty());
    const int second = result(lm_, QStringLiteral("2026-03-09"));
    commit();
    auto bad = due(2, QStringLiteral("janssen.hof.de"));
    bad.UErgebnis = second;
    const auto created = kvLieferBriefe::CreateLetters(tr, {bad, due(2)}, false);
    EXPECT_EQ(created.Created, 1);
    ASSERT_EQ(created.Errors.size(), 1);
    EXPECT_EQ(created.Errors[0], "Lieferant 0012/000345, Warnbrief:ZZ-06.03.26 (ungültige eMail Adresse)");
    EXPECT_GT(created.DruckJob, 0);
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where DRUCKJOB=%1").arg(created.DruckJob)).toInt(), 1);
    const int id = val(QStringLiteral("select max(ID) from KV_BRIEF_VERSAND")).toInt();
    const QString first = pdfFileText(davidDir() + QStringLiteral("/pdf/LT001_0012_000345_%1.pdf").arg(id));
    ASSERT_TRUE(first.contains(QStringLiteral("Zellzahl überschritten")));
    const QByteArray firstImage = pageImage(davidDir() + QStringLiteral("/pdf/LT001_0012_000345_%1.pdf").arg(id));
    ASSERT_FALSE(firstImage.isEmpty());
    commit();
    // layout and data change; the repetition sends the stored letter, not a new rendering
    ThvsPrint changed;
    auto *text = static_cast<ThvsPrintText *>(changed.Page.Content.Add(std::make_unique<ThvsPrintText>(&changed.Page.Content)));
    text->Text = QStringLiteral("Neuer Text");
    store(15, changed.SaveToStream());
    commit();
    for (const QString &folder : {QStringLiteral("/pdf"), QStringLiteral("/mail")})
        QDir(davidDir() + folder).removeRecursively();
    kv::fb::Transaction rt(dm().db, "test", "rt");
    auto again = kvLieferBriefe::RepeatJob(rt, created.DruckJob, 2 | 1);
    EXPECT_EQ(again.Created, 1);
    EXPECT_TRUE(again.Errors.isEmpty()) << again.Errors.join('\n').toStdString();
    EXPECT_EQ(printed_, 0); // an e-mail letter is not printed by a repetition
    EXPECT_EQ(pdfFileText(davidDir() + QStringLiteral("/pdf/LT001_0012_000345_%1.pdf").arg(id)), first);
    EXPECT_EQ(pageImage(davidDir() + QStringLiteral("/pdf/LT001_0012_000345_%1.pdf").arg(id)), firstImage);
    // only paper chosen: nothing to repeat
    EXPECT_EQ(kvLieferBriefe::RepeatJob(rt, created.DruckJob, 1).Created, 0);
    // a deleted and a damaged document are listed and the run goes on
    run(QStringLiteral("update KV_BRIEF_VERSAND set DRUCK=null where ID=%1").arg(id));
    commit();
    auto gone = kvLieferBriefe::RepeatJob(rt, created.DruckJob, 2);
    ASSERT_EQ(gone.Errors.size(), 1);
    EXPECT_TRUE(gone.Errors[0].endsWith("(Briefinhalt ist gelöscht)")) << gone.Errors[0].toStdString();
    {
        kv::fb::Statement q(dm().db, t(), QStringLiteral("update KV_BRIEF_VERSAND set DRUCK=:D where ID=:ID"));
        q.param(QStringLiteral("D")).setBytes("kein Dokument");
        q.param(QStringLiteral("ID")).setInteger(id);
        q.execute();
    }
    commit();
    auto damaged = kvLieferBriefe::RepeatJob(rt, created.DruckJob, 2);
    EXPECT_EQ(damaged.Created, 0);
    ASSERT_EQ(damaged.Errors.size(), 1);
    EXPECT_TRUE(damaged.Errors[0].startsWith("Lieferant 0012/000345, Warnbrief:ZZ-06.03.2026 (")) << damaged.Errors[0].toStdString();
}

TEST_P(SupplierLetterRuns, FailedOutputIsListedForRepetition)
{
    kvTools::SetVerzeichnis(1, 11, tmp_.file(QStringLiteral("kein_ordner")));
    QFile blocker(tmp_.file(QStringLiteral("kein_ordner")));
    blocker.open(QIODevice::WriteOnly);
    blocker.write("x");
    blocker.close();
    kv::fb::Transaction tr(dm().db, "test", "tr");
    const auto run = kvLieferBriefe::CreateLetters(tr, {due(2)}, true);
    EXPECT_EQ(run.Created, 0);
    ASSERT_EQ(run.Errors.size(), 1);
    EXPECT_TRUE(run.Errors[0].contains("Wiederholung Lieferantenbriefe")) << run.Errors[0].toStdString();
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where DRUCKJOB=%1").arg(run.DruckJob)).toInt(), 1);
}

// A fax whose pages cannot be made (no page converter anywhere) is said so, naming the converter,
// and listed for repetition instead of counted, by the letter run and by its repetition alike; with
// the converter the same repetition sends it and counts it.
TEST_P(SupplierLetterRuns, AFaxWithoutThePageConverterIsListedNotCountedByTheRunAndItsRepetition)
{
    run(QStringLiteral("update KV_ADRESSE set FAX='0431 1234' where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%1)").arg(lm_));
    commit();
    auto l = due(4);
    l.Fax = QStringLiteral("0431 1234");
    const QByteArray path = qgetenv("PATH");
    kv::fb::Transaction tr(dm().db, "test", "tr");
    qputenv("PATH", tmp_.file(QStringLiteral("leer")).toUtf8());
    const auto created = kvLieferBriefe::CreateLetters(tr, {l}, false);
    qputenv("PATH", path);
    EXPECT_EQ(created.Created, 0);
    EXPECT_EQ(created.Errors,
              (QStringList{QStringLiteral("Faxe konnten nicht bereitgestellt werden! Programm \"gs\" ist nicht vorhanden!"),
                           l.LineText() + QStringLiteral(" (nicht ausgegeben: Fax nicht bereitgestellt; bitte mit \"Wiederholung "
                                                         "Lieferantenbriefe\" wiederholen)")}));
    // the letter is recorded all the same, to be repeated
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where DRUCKJOB=%1").arg(created.DruckJob)).toInt(), 1);
    commit();
    kv::fb::Transaction rt(dm().db, "test", "rt");
    {
        qputenv("PATH", tmp_.file(QStringLiteral("leer")).toUtf8());
        const auto r = kvLieferBriefe::RepeatJob(rt, created.DruckJob, 4);
        qputenv("PATH", path);
        EXPECT_EQ(r.Created, 0);
        EXPECT_EQ(r.Errors, (QStringList{QStringLiteral("Faxe konnten nicht bereitgestellt werden! Programm \"gs\" ist nicht vorhanden!"),
                                         QStringLiteral("Lieferant 0012/000345, Warnbrief:ZZ-06.03.2026 (Fax nicht bereitgestellt)")}));
    }
    const auto again = kvLieferBriefe::RepeatJob(rt, created.DruckJob, 4);
    EXPECT_EQ(again.Created, 1);
    EXPECT_TRUE(again.Errors.isEmpty()) << again.Errors.join('\n').toStdString();
}

// A fax whose pages could not be made is taken back, so that whatever follows (repetitions that
// fail as well, another output converting the staged faxes) the letter is faxed once: by the
// repetition that converts it. Steps: R the run and r a repetition without page converter, C another
// output's conversion, W a repetition with the converter.
TEST_P(SupplierLetterRuns, EachLetterIsFaxedOnceAfterAnyFailedRunsAndRepetitions)
{
    const char *const sequences[] = {"RW", "RrrW", "RCW", "RrCrW"};
    int art = 10;
    for (const char *steps : sequences) {
        SCOPED_TRACE(steps);
        auto l = faxLetter(4);
        l.Art = ++art;
        int job = 0;
        for (const char *step = steps; *step; ++step) {
            kv::fb::Transaction tr(dm().db, "test", "tr");
            if (*step == 'R') {
                const auto r = withoutConverter([&] { return kvLieferBriefe::CreateLetters(tr, {l}, false); });
                EXPECT_EQ(r.Created, 0);
                job = r.DruckJob;
            } else if (*step == 'r') {
                EXPECT_EQ(withoutConverter([&] { return kvLieferBriefe::RepeatJob(tr, job, 4); }).Created, 0);
            } else if (*step == 'C') {
                EXPECT_TRUE(dm_Liste::GetListeModule()->NoFaxJobsPending());
            } else {
                const auto r = kvLieferBriefe::RepeatJob(tr, job, 4);
                EXPECT_EQ(r.Created, 1) << r.Errors.join('\n').toStdString();
            }
        }
        const int id = val(QStringLiteral("select ID from KV_BRIEF_VERSAND where DRUCKJOB=%1").arg(job)).toInt();
        EXPECT_EQ(faxCopies(id), 1);
        for (bool landscape : {false, true})
            EXPECT_EQ(QDir(kvTools::FaxVerzeichnis(landscape)).entryList(QDir::Files), QStringList());
    }
}

// A run that fails or is cancelled after a fax was stored still names that letter: its fax is
// taken back, and the message is all the user learns of it.
TEST_P(SupplierLetterRuns, ARunEndingOnAFailureNamesTheFaxItTookBack)
{
    // a progress that ends the run as the second letter begins
    struct Ending : kv::SilentProgress {
        std::function<void()> end;
        int texts = 0;
        void SetText(const QString &text) override
        {
            if (++texts == 2)
                end();
            kv::SilentProgress::SetText(text);
        }
    };
    const struct {
        const char *name;
        std::function<void()> end;
        const char *begins;
    } cases[] = {
        {"a failure", [] { throw kv::Exception(QStringLiteral("Der Drucker antwortet nicht.")); }, "Der Drucker antwortet nicht."},
        {"a cancel", [] { throw kv::EAbort(); }, "Abgebrochen."},
    };
    int art = 30;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto fax = faxLetter(4);
        fax.Art = ++art;
        auto next = fax;
        next.Art = ++art;
        Ending progress;
        progress.end = c.end;
        kv::fb::Transaction tr(dm().db, "test", "tr");
        QString message;
        try {
            withoutConverter([&] { return kvLieferBriefe::CreateLetters(tr, {fax, next}, false, &progress); });
        } catch (const kv::Exception &e) {
            message = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.begins))) << message.toStdString();
        EXPECT_TRUE(message.contains(fax.LineText() + QStringLiteral(" (nicht ausgegeben: Fax nicht bereitgestellt; bitte mit "
                                                                     "\"Wiederholung Lieferantenbriefe\" wiederholen)")))
            << message.toStdString();
        for (bool landscape : {false, true})
            EXPECT_EQ(QDir(kvTools::FaxVerzeichnis(landscape)).entryList(QDir::Files), QStringList());
    }
}

// A letter on paper and by fax whose fax could not be made printed all the same: it is listed as
// lacking its fax only, to be repeated by fax alone, and that repetition prints nothing again.
TEST_P(SupplierLetterRuns, APaperAndFaxLetterWithoutItsFaxIsRepeatedByFaxAlone)
{
    const auto l = faxLetter(5);
    kv::fb::Transaction tr(dm().db, "test", "tr");
    const auto created = withoutConverter([&] { return kvLieferBriefe::CreateLetters(tr, {l}, false); });
    EXPECT_EQ(printed_, 1);
    EXPECT_EQ(created.Created, 0);
    EXPECT_EQ(created.Errors,
              (QStringList{QStringLiteral("Faxe konnten nicht bereitgestellt werden! Programm \"gs\" ist nicht vorhanden!"),
                           l.LineText() + QStringLiteral(" (Fax nicht ausgegeben, Brief gedruckt: Fax nicht bereitgestellt; bitte mit "
                                                         "\"Wiederholung Lieferantenbriefe\", Versandart nur \"Fax\", wiederholen)")}));
    const int id = val(QStringLiteral("select ID from KV_BRIEF_VERSAND where DRUCKJOB=%1").arg(created.DruckJob)).toInt();
    commit();
    kv::fb::Transaction rt(dm().db, "test", "rt");
    const auto again = kvLieferBriefe::RepeatJob(rt, created.DruckJob, 4);
    EXPECT_EQ(again.Created, 1);
    EXPECT_TRUE(again.Errors.isEmpty()) << again.Errors.join('\n').toStdString();
    EXPECT_EQ(printed_, 1) << "no second paper copy";
    EXPECT_EQ(faxCopies(id), 1);
}

// Two workstations: a letter run writes a letter on a result while the other moves the result's
// sampling day across the month's end, in either order. The two writes meet on the result's row:
// the later is refused, said in German, and writes nothing; every letter written keeps its
// result's day, is listed in that month, and no second letter on a new sample becomes due for it.
TEST_P(SupplierLetterRuns, ALetterAndItsResultsNewDayWrittenAtOnceMeet)
{
    run(QStringLiteral("insert into KV_MOLK_IBRIEFE(ID,MOLKEREI,ART,AKTIV,VERSAND,LISTE,JOB) values(gen_id(KV_MOLK_IBRIEFE,1),1,9,1,2,15,1)"));
    run(QStringLiteral("update KV_UERGEBNIS set PDATUM='2026-03-31 18:00' where ID=%1").arg(uerg_));
    const int other = result(lm_, QStringLiteral("2026-03-10 06:00"));
    commit();
    kv::fb::Database second;
    fb().configure(second, path_);
    second.open();
    // the new-sample letter on the result, and a second letter so that the run stores one while it works on the next
    auto sample = due(2);
    sample.Gruppe = 2;
    sample.Typ = 2;
    sample.Art = 9;
    auto next = due(2);
    next.UErgebnis = other;
    const QString moveDay = QStringLiteral("update KV_UERGEBNIS set PDATUM='2026-04-01 06:00' where ID=%1").arg(uerg_);
    const QString conflict = kv::fb::ConflictText();
    // the sampling day of the result and the day of its letters
    auto days = [&] {
        return QStringList{val(QStringLiteral("select cast(PDATUM as date) from KV_UERGEBNIS where ID=%1").arg(uerg_)).toString(),
                           val(QStringLiteral("select list(BRIEF_DATUM) from KV_BRIEF_VERSAND where UERGEBNIS=%1").arg(uerg_)).toString()};
    };
    auto dueSample = [&](const char *von, const char *bis) {
        kv::fb::Statement q(dm().db, t(), QStringLiteral("select count(*) from KVP_I_OFFENE_LIEF_BRIEFE(%1, 1, '%2', '%3', 0) "
                                                         "where GRUPPE=2 and ART=9").arg(lm_).arg(QLatin1String(von), QLatin1String(bis)));
        return q.scalar().toInt();
    };
    auto listed = [&](const char *von, const char *bis) {
        return val(QStringLiteral("select count(*) from KVP_I_LIEF_BRIEF_VERSAND(%1, '%2', '%3', 0) where UERGEBNIS=%4")
                       .arg(lm_).arg(QLatin1String(von), QLatin1String(bis)).arg(uerg_)).toInt();
    };
    {
        SCOPED_TRACE("the day moved first, not yet committed, while the run writes");
        kv::fb::Transaction move(second, "test", "move", kv::fb::TransactionParams::noWait());
        kv::fb::Statement(second, move, moveDay).execute();
        kv::fb::Transaction tr(dm().db, "test", "tr");
        const auto r = kvLieferBriefe::CreateLetters(tr, {sample}, false);
        move.commit();
        EXPECT_EQ(r.Created, 0);
        EXPECT_EQ(r.Errors, QStringList{sample.LineText() + QStringLiteral(" (nicht erstellt: das Ergebnis wird an einem anderen "
                                                                           "Arbeitsplatz gerade geändert; der Brief bleibt fällig)")});
        EXPECT_EQ(days(), (QStringList{QStringLiteral("2026-04-01"), QString()})) << "nothing written";
        // the next run writes it on its new day, in April
        kv::fb::Transaction again(dm().db, "test", "again");
        EXPECT_EQ(kvLieferBriefe::CreateLetters(again, {sample}, false).Created, 1);
        EXPECT_EQ(days(), (QStringList{QStringLiteral("2026-04-01"), QStringLiteral("2026-04-01")}));
        EXPECT_EQ(listed("2026-04-01", "2026-04-30"), 1);
        EXPECT_EQ(listed("2026-03-01", "2026-03-31"), 0);
        EXPECT_EQ(dueSample("2026-04-01", "2026-04-30"), 0);
        run(QStringLiteral("delete from KV_BRIEF_VERSAND"));
        run(QStringLiteral("update KV_UERGEBNIS set PDATUM='2026-03-31 18:00' where ID=%1").arg(uerg_));
        commit();
    }
    {
        SCOPED_TRACE("the run's letter written first, not yet committed, while the day moves");
        struct MoveWhileStored : kv::SilentProgress {
            std::function<void()> atSecond;
            void Step(int count) override
            {
                kv::SilentProgress::Step(count);
                if (Position() == 2)
                    atSecond();
            }
        } progress;
        QString refused;
        progress.atSecond = [&] {
            // the other workstation does not wait here: the run's transaction is in this thread
            kv::fb::Transaction move(second, "test", "move", kv::fb::TransactionParams::noWait());
            try {
                kv::fb::Statement(second, move, moveDay).execute();
                move.commit();
            } catch (const kv::fb::Error &e) {
                refused = e.message();
            }
        };
        kv::fb::Transaction tr(dm().db, "test", "tr");
        const auto r = kvLieferBriefe::CreateLetters(tr, {sample, next}, false, &progress);
        EXPECT_EQ(r.Created, 2) << r.Errors.join('\n').toStdString();
        EXPECT_TRUE(refused.startsWith(conflict)) << refused.toStdString();
        EXPECT_EQ(days(), (QStringList{QStringLiteral("2026-03-31"), QStringLiteral("2026-03-31")}));
        EXPECT_EQ(listed("2026-03-01", "2026-03-31"), 1);
        EXPECT_EQ(dueSample("2026-03-01", "2026-03-31"), 0);
        EXPECT_EQ(dueSample("2026-04-01", "2026-04-30"), 0);
    }
}

TEST_P(SupplierLetterRuns, LettersOfSeveralGroupsGoOutAfterTheirCommitAndFailuresStayPerLetter)
{
    // more letters than one commit holds; two of them (one per group) cannot be sent
    const int count = kvLieferBriefe::kLetterGroup + 3;
    const std::set<int> unsendable{1, kvLieferBriefe::kLetterGroup + 1};
    std::vector<kvLieferBriefe::TDueLetter> letters;
    for (int i = 0; i < count; ++i) {
        auto l = due(2, unsendable.count(i) ? QStringLiteral("janssen@hof.de\x01") : QStringLiteral("janssen@hof.de"));
        l.Art = 100 + i;
        letters.push_back(l);
    }
    kv::fb::Transaction tr(dm().db, "test", "tr");
    const auto r = kvLieferBriefe::CreateLetters(tr, letters, false);
    EXPECT_EQ(r.Created, count - int(unsendable.size()));
    ASSERT_EQ(r.Errors.size(), int(unsendable.size())) << r.Errors.join('\n').toStdString();
    for (const QString &e : r.Errors)
        EXPECT_TRUE(e.contains("Wiederholung Lieferantenbriefe")) << e.toStdString();
    // every letter keeps its row and document, sent or not; the sent ones have their files
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where DRUCKJOB=%1 and DRUCK is not null").arg(r.DruckJob)).toInt(),
              count);
    kv::fb::Statement q(dm().db, t(), QStringLiteral("select ID, ART from KV_BRIEF_VERSAND where DRUCKJOB=:J order by ART"));
    q.param(QStringLiteral("J")).setInteger(r.DruckJob);
    q.execute();
    int rows = 0;
    while (q.next()) {
        const int i = q.field(1).asInteger() - 100;
        const QString base = QStringLiteral("LT001_0012_000345_%1").arg(q.field(0).asInteger());
        EXPECT_EQ(QFileInfo::exists(davidDir() + QStringLiteral("/pdf/") + base + QStringLiteral(".pdf")), !unsendable.count(i)) << i;
        EXPECT_EQ(QFileInfo::exists(davidDir() + QStringLiteral("/mail/") + base + QStringLiteral(".qelmail")), !unsendable.count(i)) << i;
        ++rows;
    }
    q.close();
    EXPECT_EQ(rows, count);
    commit();
    // a second run makes none of them again
    kv::fb::Transaction again(dm().db, "test", "again");
    const auto second = kvLieferBriefe::CreateLetters(again, letters, false);
    EXPECT_EQ(second.Created, 0);
    EXPECT_TRUE(second.Errors.isEmpty()) << second.Errors.join('\n').toStdString();
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK=%1").arg(lm_)).toInt(), count);
}

// The developer page "Transaktionen" names a running transaction by its holder: every
// transaction the letter run holds while it works is named, its letters' one by the run.
TEST_P(SupplierLetterRuns, EveryTransactionOfARunIsNamedWhileItRuns)
{
    struct Watch : kv::SilentProgress {
        kv::fb::Database *db = nullptr;
        std::set<const kv::fb::Transaction *> ours;
        std::set<QString> names;
        QStringList unnamed;
        void Step(int count) override
        {
            kv::SilentProgress::Step(count);
            for (const kv::fb::Transaction *t : db->transactions())
                if (t->active() && !ours.count(t)) {
                    names.insert(t->name());
                    if (t->name().isEmpty())
                        unnamed << QStringLiteral("unnamed at step %1").arg(Position());
                }
        }
    } watch;
    watch.db = &dm().db;
    watch.ours = {tr_.get()};
    std::vector<kvLieferBriefe::TDueLetter> letters;
    for (int i = 0; i < 3; ++i) {
        auto l = due(2);
        l.Art = 100 + i;
        letters.push_back(l);
    }
    kv::fb::Transaction tr(dm().db, QStringLiteral("fmBriefe_erstellen"), QStringLiteral("Tr"));
    const auto r = kvLieferBriefe::CreateLetters(tr, letters, false, &watch);
    EXPECT_EQ(r.Created, 3) << r.Errors.join('\n').toStdString();
    EXPECT_TRUE(watch.unnamed.isEmpty()) << watch.unnamed.join('\n').toStdString();
    EXPECT_TRUE(watch.names.count(QStringLiteral("kvLieferBriefe-->CreateLetters.store")))
        << QStringList(watch.names.begin(), watch.names.end()).join('\n').toStdString();
}

TEST_P(SupplierLetterRuns, EachLetterOfARunCarriesItsOwnSupplierAndResult)
{
    ThvsPrint layout;
    auto *t = static_cast<ThvsPrintMemo *>(layout.Page.Content.Add(std::make_unique<ThvsPrintMemo>(&layout.Page.Content)));
    t->Text = QStringList{QStringLiteral("Lieferant [qLieferant|NAME1], Menge [qAkt_UErg|MMENGE]")};
    t->Width = 16;
    t->Height = 1;
    store(15, layout.SaveToStream());
    const int other = supplier(dairy_, 346, QStringLiteral("Hof Petersen"));
    run(QStringLiteral("update KV_ADRESSE set EMAIL='petersen@hof.de' where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%1)").arg(other));
    const int otherResult = result(other, QStringLiteral("2026-03-06"), 2345);
    commit();
    auto second = due(2, QStringLiteral("petersen@hof.de"));
    second.LiefMolk = other;
    second.NummerS = QStringLiteral("000346");
    second.UErgebnis = otherResult;
    auto third = due(2);
    third.Art = 6;
    kv::fb::Transaction tr(dm().db, "test", "tr");
    const auto r = kvLieferBriefe::CreateLetters(tr, {due(2), second, third}, false);
    ASSERT_EQ(r.Created, 3) << r.Errors.join('\n').toStdString();
    const struct {
        int lm, art;
        const char *name, *quantity;
    } letters[] = {{lm_, 5, "Hof Janssen", "1000"}, {other, 5, "Hof Petersen", "2345"}, {lm_, 6, "Hof Janssen", "1000"}};
    for (const auto &l : letters) {
        const int id = val(QStringLiteral("select ID from KV_BRIEF_VERSAND where LIEF_MOLK=%1 and ART=%2").arg(l.lm).arg(l.art)).toInt();
        const QString text = pdfFileText(davidDir() + QStringLiteral("/pdf/LT001_0012_%1_%2.pdf").arg(l.lm == lm_ ? "000345" : "000346").arg(id));
        EXPECT_TRUE(text.contains(QString::fromUtf8(l.name))) << text.toStdString();
        EXPECT_TRUE(QString(text).remove(QLatin1Char('.')).contains(QString::fromUtf8(l.quantity))) << text.toStdString();
        EXPECT_EQ(text, documentText(QStringLiteral("DRUCK"), id));
    }
}

// A month's letters of three dairies with their own cell limits, warning and notification letters
// mixed, on the shipped layouts: in either order of the run every stored letter reads as the
// same letter made alone (its own limit, sampling date and value; the notification's history).
// The third dairy's letters use a list of their own (landscape, with a letterhead on paper only)
// and go out on paper and by e-mail; a warning of the first list goes on paper right after one by
// e-mail: both renderings, the page format and the dispatch name of every letter are those of the
// letter made alone, whatever letter came before.
TEST_P(SupplierLetterRuns, EveryLetterOfAMixedRunReadsAsWhenMadeAlone)
{
    store(15, {});
    // the cell-count letter keeps its letterhead on paper (none by e-mail)
    run(QStringLiteral("update KV_LISTE set REPORT=null, VORLAGE_AKTIV=0 where ID=25"));
    run(QStringLiteral("update KV_LISTE set REPORT=null where ID=15"));
    // the laboratory's limit 400; the second dairy's own limit 300
    const int talblick = dairy(13, QStringLiteral("Molkerei Talblick"));
    run(QStringLiteral("insert into KV_MOLK_WBRIEFE (ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, LISTE, JOB) "
                       "values (%1, 1, 5, 4, 400, 1, 1, 15, 0)").arg(gen("KV_ID")));
    run(QStringLiteral("insert into KV_MOLK_WBRIEFE (ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, LISTE, JOB) "
                       "values (%1, %2, 5, 4, 300, 1, 1, 15, 0)").arg(gen("KV_ID")).arg(talblick));
    const int meyer = supplier(talblick, 77, QStringLiteral("Hof Meyer"));
    run(QStringLiteral("update KV_ADRESSE set EMAIL='meyer@hof.de' where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%1)").arg(meyer));
    rvalue(uerg_, 5, 512, QStringLiteral("2026-03-07"));
    const int meyerResult = result(meyer, QStringLiteral("2026-03-09"));
    rvalue(meyerResult, 5, 351, QStringLiteral("2026-03-10"));
    // the third dairy (first by number): limit 250 and a germ limit of its own, on a list of its own
    const int geest = dairy(11, QStringLiteral("Molkerei Geest"));
    const int geestList = 1015;
    for (const auto &[art, wert] : {std::pair{5, 250}, std::pair{6, 80}})
        run(QStringLiteral("insert into KV_MOLK_WBRIEFE (ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, LISTE, JOB) "
                           "values (%1, %2, %3, 4, %4, 1, 3, %5, 0)").arg(gen("KV_ID")).arg(geest).arg(art).arg(wert).arg(geestList));
    const int onken = supplier(geest, 88, QStringLiteral("Hof Onken"));
    run(QStringLiteral("update KV_ADRESSE set EMAIL='onken@hof.de' where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%1)").arg(onken));
    const int onkenResult = result(onken, QStringLiteral("2026-03-11"));
    rvalue(onkenResult, 5, 280, QStringLiteral("2026-03-12"));
    run(QStringLiteral("delete from KV_BEWERTUNG where LIEF_MOLK in (%1, %2)").arg(lm_).arg(meyer));
    const QString cols = QStringLiteral("N_ZZ,N_KZ,GMW_ZELLEN,GMW_ZELLEN_A,MW_FETT");
    const int janssenRating = rating(lm_, QStringLiteral("2026-03-01"), cols, QStringLiteral("6,0,512,512,4.12"));
    const int meyerRating = rating(meyer, QStringLiteral("2026-03-01"), cols, QStringLiteral("2,0,433,433,3.98"));
    commit();
    ASSERT_TRUE(kvInitialData::RunReorganisation(dm().db, 0).ok());
    {
        // the third dairy's list: derived from the cell-count letter, landscape, with the letterhead on paper
        ThvsPrint own;
        own.LoadFromFile(dm_Liste::GetListeModule()->ReportFileName(15));
        own.Page.Orientation = poLandscape;
        auto *t = static_cast<ThvsPrintText *>(own.Page.Content.Add(std::make_unique<ThvsPrintText>(&own.Page.Content)));
        t->Text = QStringLiteral("Sonderbrief Geest");
        t->Width = 12;
        t->Height = 1;
        run(QStringLiteral("insert into KV_LISTE (ID, GUID, NAME, TXT, ART, TYP, AUSW_EBENE, SDRUCK, VORLAGE, VORLAGE_AKTIV, "
                           "VORLAGE_E_AKTIV, JOB) select %1, GUID, 'LT001G', TXT, ART, TYP, AUSW_EBENE, SDRUCK, 900, 1, 0, 0 "
                           "from KV_LISTE where ID=15").arg(geestList));
        store(geestList, own.SaveToStream());
        commit();
    }

    auto warning = [&](int lm, const char *nr, const char *mnr, int uerg, const QDate &day) {
        auto l = due(2, lm == lm_ ? QStringLiteral("janssen@hof.de") : QStringLiteral("meyer@hof.de"));
        l.LiefMolk = lm;
        l.NummerS = QString::fromLatin1(nr);
        l.MNummerS = QString::fromLatin1(mnr);
        l.UErgebnis = uerg;
        l.Datum = day;
        return l;
    };
    auto notification = [&](kvLieferBriefe::TDueLetter l, int bewertung) {
        l.Typ = 3;
        l.Gruppe = 2;
        l.Art = 2;
        l.ArtName = QStringLiteral("ZZ 2");
        l.UErgebnis = 0;
        l.Bewertung = bewertung;
        l.Liste = 25;
        l.Datum = QDate(2026, 3, 1);
        return l;
    };
    const kvLieferBriefe::TDueLetter janssenWarning = warning(lm_, "000345", "0012", uerg_, QDate(2026, 3, 6));
    // Meyer's warning goes on paper (with the letterhead) after Janssen's by e-mail of the same list
    kvLieferBriefe::TDueLetter meyerWarning = warning(meyer, "000077", "0013", meyerResult, QDate(2026, 3, 9));
    meyerWarning.Versand = 1;
    kvLieferBriefe::TDueLetter onkenWarning = warning(onken, "000088", "0011", onkenResult, QDate(2026, 3, 11));
    onkenWarning.Liste = geestList;
    onkenWarning.Versand = 3;
    onkenWarning.EMail = QStringLiteral("onken@hof.de");
    // the due letters in their normal order: by group and kind, then dairy and supplier
    const std::vector<kvLieferBriefe::TDueLetter> letters = {onkenWarning, janssenWarning, meyerWarning,
                                                             notification(janssenWarning, janssenRating),
                                                             notification(meyerWarning, meyerRating)};
    // what the letter table holds of a letter: both renderings as text, page format, dispatch name
    auto stored = [&](const kvLieferBriefe::TDueLetter &l) {
        const int id = val(QStringLiteral("select ID from KV_BRIEF_VERSAND where LIEF_MOLK=%1 and GRUPPE=%2").arg(l.LiefMolk).arg(l.Gruppe)).toInt();
        const bool electronic = !val(QStringLiteral("select DRUCK_E from KV_BRIEF_VERSAND where ID=%1").arg(id)).isNull();
        return QStringList{documentText(QStringLiteral("DRUCK"), id),
                           electronic ? documentText(QStringLiteral("DRUCK_E"), id) : QStringLiteral("(keine)"),
                           val(QStringLiteral("select DRUCKFORMAT from KV_BRIEF_VERSAND where ID=%1").arg(id)).toString(),
                           val(QStringLiteral("select NAME from KV_BRIEF_VERSAND where ID=%1").arg(id)).toString()};
    };
    auto forget = [&] {
        run(QStringLiteral("delete from KV_BRIEF_VERSAND"));
        commit();
    };
    // each letter made alone
    std::vector<QStringList> alone;
    for (const auto &l : letters) {
        kv::fb::Transaction tr(dm().db, "test", "tr");
        const auto r = kvLieferBriefe::CreateLetters(tr, {l}, false);
        ASSERT_EQ(r.Created, 1) << r.Errors.join('\n').toStdString();
        alone.push_back(stored(l));
        forget();
    }
    // what each says of its own
    const struct {
        QStringList has, hasNot, electronicHas;
        const char *format, *name;
    } own[] = {
        {{"Briefkopf Labor", "Sonderbrief Geest", "Hof Onken", "vom 11.03.26", "280", "250"}, {"300", "400"},
         {"Sonderbrief Geest", "250"}, "2", "LT001G_0011_000088"},
        {{"Hof Janssen", "vom 06.03.26", "512", "400"}, {"300", "250", "Briefkopf", "Sonderbrief"}, {}, "1", "LT001_0012_000345"},
        {{"Briefkopf Labor", "Hof Meyer", "vom 09.03.26", "351", "300"}, {"400", "250", "Sonderbrief"}, {}, "1", "LT001_0013_000077"},
        {{"Hof Janssen", "2. Notifizierung", "01.06.2026", "03/2026", "512"}, {"Keine Werte vorhanden"}, {}, "1", "LT005_0012_000345"},
        {{"Hof Meyer", "1. Notifizierung", "433"}, {"Keine Werte vorhanden"}, {}, "1", "LT005_0013_000077"},
    };
    for (size_t i = 0; i < letters.size(); ++i) {
        const QString &druck = alone[i][0], &druckE = alone[i][1];
        for (const QString &t : own[i].has)
            EXPECT_TRUE(druck.contains(t)) << i << ": " << t.toStdString() << "\n" << druck.toStdString();
        for (const QString &t : own[i].hasNot)
            EXPECT_FALSE(druck.contains(t)) << i << ": " << t.toStdString() << "\n" << druck.toStdString();
        // only the letter on paper and by e-mail has an electronic rendering: without the letterhead
        EXPECT_EQ(druckE == QStringLiteral("(keine)"), own[i].electronicHas.isEmpty()) << i;
        for (const QString &t : own[i].electronicHas)
            EXPECT_TRUE(druckE.contains(t)) << i << ": " << t.toStdString() << "\n" << druckE.toStdString();
        EXPECT_FALSE(druckE.contains(QStringLiteral("Briefkopf"))) << i;
        EXPECT_EQ(alone[i][2], QString::fromLatin1(own[i].format)) << i;
        EXPECT_EQ(alone[i][3], QString::fromLatin1(own[i].name)) << i;
    }
    // one run in either order: the normal one, and by dairy and tour (each supplier's letters together)
    for (bool byDairyAndTour : {false, true}) {
        SCOPED_TRACE(byDairyAndTour ? "by dairy and tour" : "by kind");
        kv::fb::Transaction tr(dm().db, "test", "tr");
        const auto r = kvLieferBriefe::CreateLetters(tr, letters, byDairyAndTour);
        ASSERT_EQ(r.Created, int(letters.size())) << r.Errors.join('\n').toStdString();
        for (size_t i = 0; i < letters.size(); ++i)
            EXPECT_EQ(stored(letters[i]).join(QStringLiteral("\n--\n")).toStdString(), alone[i].join(QStringLiteral("\n--\n")).toStdString()) << i;
        forget();
    }
}

// A run of two faxes and a paper letter, or two e-mails and a paper letter, one of whose output
// fails (the page converter fails on one fax's PDF; one e-mail cannot be written): the run lists
// that letter alone, and the repetition it advises, in every kind, sends that letter alone. Each
// letter goes out once; a repetition asked for afterwards is one of the whole job, said so first.
TEST_P(SupplierLetterRuns, TheAdvisedRepetitionSendsOnlyTheLetterThatDidNotGoOut)
{
    const int other = supplier(dairy_, 346, QStringLiteral("Hof Petersen"));
    run(QStringLiteral("update KV_ADRESSE set EMAIL='petersen@hof.de', FAX='0431 5678' where ID=(select LIEFERANT from KV_LIEF_MOLK "
                       "where ID=%1)").arg(other));
    const int otherResult = result(other, QStringLiteral("2026-03-06"));
    commit();
    // a page converter that fails on Petersen's PDF alone
    const QString realGs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    ASSERT_FALSE(realGs.isEmpty());
    const QString gsDir = tmp_.file(QStringLiteral("gs"));
    QDir().mkpath(gsDir);
    {
        QFile gs(gsDir + QStringLiteral("/gs"));
        ASSERT_TRUE(gs.open(QIODevice::WriteOnly));
        gs.write(QStringLiteral("#!/bin/sh\ncase \"$*\" in *_000346_*) exit 1;; esac\nexec \"%1\" \"$@\"\n").arg(realGs).toUtf8());
        gs.close();
        gs.setPermissions(gs.permissions() | QFileDevice::ExeOwner);
    }
    // the copies of a letter in a David folder: one file per copy
    auto copies = [&](const char *folder, const char *suffix, const QString &nr, int id) {
        const QRegularExpression own(QStringLiteral("^LT001_0012_%1_%2(-\\d+)?%3$").arg(nr).arg(id).arg(QRegularExpression::escape(QLatin1String(suffix))));
        int n = 0;
        for (const QString &f : QDir(davidDir() + QLatin1Char('/') + QLatin1String(folder)).entryList(QDir::Files))
            n += own.match(f).hasMatch() ? 1 : 0;
        return n;
    };
    const struct {
        const char *name;
        int versand;
        const char *folder, *suffix;
        bool failingConverter;
        QString petersenEmail;
    } cases[] = {
        {"a fax whose pages are not made", 4, "fax", "_1.qelfax", true, QStringLiteral("petersen@hof.de")},
        {"an e-mail not written", 2, "mail", ".qelmail", false, QStringLiteral("petersen@hof.de\x01")},
    };
    int art = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto janssen = due(c.versand);
        janssen.Art = ++art;
        janssen.Fax = QStringLiteral("0431 1234");
        auto petersen = due(c.versand, c.petersenEmail);
        petersen.Art = art;
        petersen.LiefMolk = other;
        petersen.NummerS = QStringLiteral("000346");
        petersen.UErgebnis = otherResult;
        petersen.Fax = QStringLiteral("0431 5678");
        auto paper = due(1);
        paper.Art = ++art;
        const int printedBefore = printed_;
        kvTools::SetVerzeichnis(1, 12, c.failingConverter ? gsDir : QString());
        kv::fb::Transaction tr(dm().db, "test", "tr");
        const auto r = kvLieferBriefe::CreateLetters(tr, {janssen, petersen, paper}, false);
        kvTools::SetVerzeichnis(1, 12, QString());
        EXPECT_EQ(r.Created, 2);
        ASSERT_EQ(r.Errors.filter(QStringLiteral("Lieferant")).size(), 1) << r.Errors.join('\n').toStdString();
        EXPECT_TRUE(r.Errors.filter(QStringLiteral("Lieferant"))[0].startsWith(petersen.LineText())) << r.Errors.join('\n').toStdString();
        EXPECT_TRUE(r.Errors.filter(QStringLiteral("Lieferant"))[0].contains("Wiederholung Lieferantenbriefe"));
        auto idOf = [&](int lm, int a) {
            return val(QStringLiteral("select ID from KV_BRIEF_VERSAND where LIEF_MOLK=%1 and ART=%2").arg(lm).arg(a)).toInt();
        };
        const int janssenId = idOf(lm_, janssen.Art), petersenId = idOf(other, petersen.Art);
        commit();
        EXPECT_EQ(copies(c.folder, c.suffix, QStringLiteral("000345"), janssenId), 1);
        EXPECT_EQ(copies(c.folder, c.suffix, QStringLiteral("000346"), petersenId), 0);
        EXPECT_EQ(printed_, printedBefore + 1);
        // the advised repetition, whatever kinds are chosen: Petersen's letter alone
        kv::fb::Transaction rt(dm().db, "test", "rt");
        const auto plan = kvLieferBriefe::PlanRepeat(rt, r.DruckJob, 7);
        EXPECT_TRUE(plan.OnlyNotSent);
        EXPECT_EQ(plan.Letters, 1);
        const auto again = kvLieferBriefe::RepeatJob(rt, r.DruckJob, 7);
        rt.commitIfActive();
        EXPECT_EQ(again.Created, 1);
        EXPECT_TRUE(again.Errors.isEmpty()) << again.Errors.join('\n').toStdString();
        EXPECT_EQ(copies(c.folder, c.suffix, QStringLiteral("000345"), janssenId), 1);
        EXPECT_EQ(copies(c.folder, c.suffix, QStringLiteral("000346"), petersenId), 1);
        EXPECT_EQ(printed_, printedBefore + 1) << "the paper letter printed once";
        for (bool landscape : {false, true})
            EXPECT_EQ(QDir(kvTools::FaxVerzeichnis(landscape)).entryList(QDir::Files), QStringList());
        // now that all went out, a repetition is one of the whole job's three letters
        const auto whole = kvLieferBriefe::PlanRepeat(rt, r.DruckJob, 7);
        rt.commitIfActive();
        EXPECT_FALSE(whole.OnlyNotSent);
        EXPECT_EQ(whole.Letters, 3);
        if (!c.failingConverter)
            continue;
        // that repetition of the whole job fails on Petersen's fax again: the one it advises
        // faxes Petersen alone
        run(QStringLiteral("update KV_ADRESSE set FAX='0431 1234' where ID=(select LIEFERANT from KV_LIEF_MOLK where ID=%1)").arg(lm_));
        commit();
        kvTools::SetVerzeichnis(1, 12, gsDir);
        const auto wholeAgain = kvLieferBriefe::RepeatJob(rt, r.DruckJob, 7);
        kvTools::SetVerzeichnis(1, 12, QString());
        rt.commitIfActive();
        EXPECT_EQ(wholeAgain.Created, 2) << wholeAgain.Errors.join('\n').toStdString();
        EXPECT_EQ(copies(c.folder, c.suffix, QStringLiteral("000345"), janssenId), 2);
        EXPECT_EQ(copies(c.folder, c.suffix, QStringLiteral("000346"), petersenId), 1);
        EXPECT_EQ(printed_, printedBefore + 2);
        const auto rest = kvLieferBriefe::PlanRepeat(rt, r.DruckJob, 7);
        EXPECT_TRUE(rest.OnlyNotSent);
        EXPECT_EQ(rest.Letters, 1);
        const auto advised = kvLieferBriefe::RepeatJob(rt, r.DruckJob, 7);
        rt.commitIfActive();
        EXPECT_EQ(advised.Created, 1) << advised.Errors.join('\n').toStdString();
        EXPECT_EQ(copies(c.folder, c.suffix, QStringLiteral("000345"), janssenId), 2) << "the fax that went out is not faxed again";
        EXPECT_EQ(copies(c.folder, c.suffix, QStringLiteral("000346"), petersenId), 2);
        EXPECT_EQ(printed_, printedBefore + 2);
    }
}

// A letter by e-mail and fax whose fax cannot be staged (its template is missing) had its e-mail
// written: the repetition advised, after the run as after a repetition of the whole job, faxes it
// and does not e-mail it again.
TEST_P(SupplierLetterRuns, AnEMailWrittenBeforeItsFaxFailedIsNotSentAgain)
{
    const auto l = faxLetter(6);
    const QString faxTemplate = davidDir() + QStringLiteral("/david_fax.txt"), aside = davidDir() + QStringLiteral("/david_fax.weg");
    auto mails = [&](int id) {
        const QRegularExpression own(QStringLiteral("^LT001_0012_000345_%1(-\\d+)?\\.qelmail$").arg(id));
        int n = 0;
        for (const QString &f : QDir(davidDir() + QStringLiteral("/mail")).entryList(QDir::Files))
            n += own.match(f).hasMatch() ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(QFile::rename(faxTemplate, aside));
    kv::fb::Transaction tr(dm().db, "test", "tr");
    const auto created = kvLieferBriefe::CreateLetters(tr, {l}, false);
    tr.commitIfActive();
    EXPECT_EQ(created.Created, 0);
    ASSERT_EQ(created.Errors.size(), 1) << created.Errors.join('\n').toStdString();
    const int id = val(QStringLiteral("select ID from KV_BRIEF_VERSAND where DRUCKJOB=%1").arg(created.DruckJob)).toInt();
    commit();
    EXPECT_EQ(mails(id), 1);
    ASSERT_TRUE(QFile::rename(aside, faxTemplate));
    kv::fb::Transaction rt(dm().db, "test", "rt");
    const auto advised = kvLieferBriefe::RepeatJob(rt, created.DruckJob, 7);
    rt.commitIfActive();
    EXPECT_EQ(advised.Created, 1) << advised.Errors.join('\n').toStdString();
    EXPECT_EQ(mails(id), 1);
    EXPECT_EQ(faxCopies(id), 1);
    // all went out: the whole job is sent again, and its fax fails once more
    ASSERT_TRUE(QFile::rename(faxTemplate, aside));
    const auto whole = kvLieferBriefe::RepeatJob(rt, created.DruckJob, 7);
    rt.commitIfActive();
    ASSERT_TRUE(QFile::rename(aside, faxTemplate));
    EXPECT_EQ(whole.Created, 0);
    EXPECT_EQ(whole.Errors.size(), 1) << whole.Errors.join('\n').toStdString();
    EXPECT_EQ(mails(id), 2);
    const auto afterWhole = kvLieferBriefe::RepeatJob(rt, created.DruckJob, 7);
    rt.commitIfActive();
    EXPECT_EQ(afterWhole.Created, 1) << afterWhole.Errors.join('\n').toStdString();
    EXPECT_EQ(mails(id), 2) << "the e-mail is not sent a third time";
    EXPECT_EQ(faxCopies(id), 2);
}

// Another workstation holds the row of a letter that did not go out when the run writes what of
// it went out (a result's change updates its letters): the run waits a while, then lists that
// letter all the same and says that the marks could not be written.
TEST_P(SupplierLetterRuns, MarksThatCannotBeWrittenLeaveTheListAndSaySo)
{
    auto unsent = due(2, QStringLiteral("janssen@hof.de\x01"));
    unsent.Art = 61;
    auto paper = due(1);
    paper.Art = 62;
    std::unique_ptr<kv::fb::Transaction> other;
    const auto prepare = dm_Liste::Hooks().PreparePrinter;
    const auto restore = qScopeGuard([&] {
        dm_Liste::Hooks().PreparePrinter = prepare;
        if (other)
            other->rollbackIfActive();
    });
    // the paper letter goes out after the unsent one: the other workstation takes its row then
    dm_Liste::Hooks().PreparePrinter = [&](QPrinter &p) {
        prepare(p);
        if (other)
            return;
        other = std::make_unique<kv::fb::Transaction>(dm().db, "test", "other workstation");
        kv::fb::Statement u(dm().db, *other, QStringLiteral("update KV_BRIEF_VERSAND set NAME=NAME where LIEF_MOLK=%1 and ART=61").arg(lm_));
        u.execute();
    };
    kv::fb::Transaction tr(dm().db, "test", "tr");
    kvLieferBriefe::TRunResult r;
    ASSERT_NO_THROW(r = kvLieferBriefe::CreateLetters(tr, {unsent, paper}, false));
    tr.commitIfActive();
    ASSERT_TRUE(other);
    EXPECT_EQ(r.Created, 1);
    ASSERT_EQ(r.Errors.size(), 2) << r.Errors.join('\n').toStdString();
    EXPECT_TRUE(r.Errors[0].startsWith(unsent.LineText() + QStringLiteral(" (nicht ausgegeben: "))) << r.Errors[0].toStdString();
    EXPECT_TRUE(r.Errors[1].startsWith(QStringLiteral("Es konnte nicht gespeichert werden, welche Lieferantenbriefe nicht ausgegeben "
                                                      "wurden (")))
        << r.Errors[1].toStdString();
    EXPECT_TRUE(r.Errors[1].endsWith(QStringLiteral("eine \"Wiederholung Lieferantenbriefe\" gibt daher alle Briefe des Druckjobs "
                                                    "erneut aus.")))
        << r.Errors[1].toStdString();
}

// Two letter runs of the same month at once: while the first holds a warning letter on a result
// and a notification letter on a rating in its open group, the second refuses both, naming the
// other workstation, and makes nothing; each letter is stored and sent once, by the first.
TEST_P(SupplierLetterRuns, TwoRunsOfTheSameMonthMakeEachLetterOnce)
{
    run(QStringLiteral("delete from KV_BEWERTUNG where LIEF_MOLK=%1").arg(lm_));
    const int bewertung = rating(lm_, QStringLiteral("2026-03-01"), QStringLiteral("N_ZZ"), QStringLiteral("2"));
    commit();
    const auto warning = due(2);
    auto notification = due(2);
    notification.Typ = 3;
    notification.Gruppe = 2;
    notification.Art = 2;
    notification.ArtName = QStringLiteral("ZZ 1");
    notification.UErgebnis = 0;
    notification.Bewertung = bewertung;
    notification.Datum = QDate(2026, 3, 1);
    auto third = due(2);
    third.Art = 6;
    struct SecondRunAtThird : kv::SilentProgress {
        std::function<void()> atThird;
        void Step(int count) override
        {
            kv::SilentProgress::Step(count);
            if (Position() == 3)
                atThird();
        }
    } progress;
    kvLieferBriefe::TRunResult second;
    progress.atThird = [&] {
        kv::fb::Transaction tr(dm().db, "test", "second");
        second = kvLieferBriefe::CreateLetters(tr, {warning, notification}, false);
    };
    kv::fb::Transaction tr(dm().db, "test", "first");
    const auto first = kvLieferBriefe::CreateLetters(tr, {warning, notification, third}, false, &progress);
    EXPECT_EQ(first.Created, 3) << first.Errors.join('\n').toStdString();
    EXPECT_EQ(second.Created, 0);
    const QString busy = QStringLiteral(" (nicht erstellt: Briefe dieser Art werden für den Lieferanten gerade an einem anderen "
                                        "Arbeitsplatz erstellt)");
    EXPECT_EQ(second.Errors, (QStringList{warning.LineText() + busy, notification.LineText() + busy}));
    for (const auto &[gruppe, art] : {std::pair{1, 5}, std::pair{2, 2}, std::pair{1, 6}}) {
        const QVariant id = val(QStringLiteral("select max(ID) from KV_BRIEF_VERSAND where GRUPPE=%1 and ART=%2").arg(gruppe).arg(art));
        EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where GRUPPE=%1 and ART=%2").arg(gruppe).arg(art)).toInt(), 1)
            << gruppe << "/" << art;
        const QRegularExpression own(QStringLiteral("^LT001_0012_000345_%1(-\\d+)?\\.qelmail$").arg(id.toInt()));
        int mails = 0;
        for (const QString &f : QDir(davidDir() + QStringLiteral("/mail")).entryList(QDir::Files))
            mails += own.match(f).hasMatch() ? 1 : 0;
        EXPECT_EQ(mails, 1) << gruppe << "/" << art;
    }
    commit();
    // a run afterwards finds them made
    kv::fb::Transaction later(dm().db, "test", "later");
    const auto after = kvLieferBriefe::CreateLetters(later, {warning, notification}, false);
    EXPECT_EQ(after.Created, 0);
    EXPECT_TRUE(after.Errors.isEmpty()) << after.Errors.join('\n').toStdString();
}

// Whether a letter was sent is asked of its result's or rating's index, which holds the few
// letters of that result or rating, never of the kind's or the membership's index, which grow
// with every letter the laboratory sent: on a database whose statistics are those of empty tables.
// Nor does any other statement of the run, its letters' pages included, read a table of results,
// ratings or letters in full.
TEST_P(SupplierLetterRuns, TheSentCheckReadsTheLettersOfItsResultOrRating)
{
    run(QStringLiteral("delete from KV_BEWERTUNG where LIEF_MOLK=%1").arg(lm_));
    const int bewertung = rating(lm_, QStringLiteral("2026-03-01"), QStringLiteral("N_ZZ"), QStringLiteral("2"));
    commit();
    auto notification = due(2);
    notification.Typ = 3;
    notification.Gruppe = 2;
    notification.Art = 2;
    notification.UErgebnis = 0;
    notification.Bewertung = bewertung;
    kv::fb::PlanRecorder recorder;
    kv::fb::Transaction tr(dm().db, "test", "tr");
    ASSERT_EQ(kvLieferBriefe::CreateLetters(tr, {due(2), notification}, false).Created, 2);
    const std::pair<const char *, const char *> checks[] = {{"UERGEBNIS=:", "IDX_KV_BRIEF_VERSAND_UERGEBNIS"},
                                                            {"BEWERTUNG=:", "IDX_KV_BRIEF_VERSAND_BEWERTUNG"}};
    for (const auto &[column, index] : checks) {
        QStringList plans;
        for (const auto &e : recorder.entries())
            if (e.sql.startsWith(QLatin1String("select count(*) from KV_BRIEF_VERSAND")) && e.sql.contains(QLatin1String(column)))
                plans << e.plan;
        ASSERT_EQ(plans.size(), 1) << column;
        EXPECT_TRUE(plans[0].contains(QStringLiteral("Index \"%1\"").arg(QLatin1String(index)))) << plans[0].toStdString();
        for (const char *grows : {"IDX_KV_BRIEF_VERSAND_GR_ART", "FK_KV_BRIEF_VERSAND_LIEF_MOLK", "IDX_KV_BRIEF_VERSAND_LIEF_ID",
                                  "IDX_KV_BRIEF_VERSAND_LIEF_DATUM"})
            EXPECT_FALSE(plans[0].contains(QLatin1String(grows))) << plans[0].toStdString();
    }
    const QStringList found = kvtest::HistoryReadsInFull(recorder, kvtest::HistoryIndexes(dm().db)) +
                              kvtest::NullEntryLookups(recorder, kvtest::HistoryIndexHeads(dm().db));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST_P(SupplierLetterRuns, FailedRenderingEndsTheRunAfterTheLettersStoredBeforeWentOut)
{
    // the second letter's list has a layout that cannot be read
    store(16, QByteArray("kein Layout"));
    commit();
    auto broken = due(2);
    broken.Liste = 16;
    broken.Art = 6;
    auto after = due(2);
    after.Art = 7;
    kv::fb::Transaction tr(dm().db, "test", "tr");
    try {
        kvLieferBriefe::CreateLetters(tr, {due(2), broken, after}, false);
        ADD_FAILURE() << "the run went on";
    } catch (const kv::Exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith("1 Lieferantenbriefe wurden erstellt.")) << e.what();
    }
    tr.rollbackIfActive();
    // the first letter is kept and was sent; the broken one and those after it were not made
    const QVariant id = val(QStringLiteral("select ID from KV_BRIEF_VERSAND where LIEF_MOLK=%1 and ART=5").arg(lm_));
    ASSERT_TRUE(id.isValid());
    EXPECT_TRUE(QFileInfo::exists(davidDir() + QStringLiteral("/mail/LT001_0012_000345_%1.qelmail").arg(id.toInt())));
    EXPECT_EQ(val(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK=%1").arg(lm_)).toInt(), 1);
}

} // namespace

KV_FB_INSTANTIATE(SupplierModule);
KV_FB_INSTANTIATE(SupplierLetterRuns);
