// A run of 1,000 due warning letters by e-mail, one for each of 1,000 suppliers, through the supplier print module (render, store
// compressed, PDF, job file), beside rendering the same 1,000 letters straight to PDF files, in
// one run on the embedded engine. The two are taken in turns and the fastest of each counts; both
// print letters per second and the ratio (goal: at least 0.7).
#include "bench_best.h"
#include "database/product_db.h"
#include "database_dm/dm_test.h"

#include "database/product/kvInitialData.h"
#include "platform/fb/kv_fb_script.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/report/kv_document.h"
#include "printing/hvsPrintStd.h"
#include "printing/lists/dm_Liste.h"
#include "printing/modules/dm_PR_Lieferant.h"
#include "printing/modules/kvLieferBriefe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

namespace {

const int kLetters = kvbench::Size(1000, 10);

struct Setup {
    kvtest::TempDir tmp;
    kvtest::OwnSettings settings;
    kvtest::FbDatabase fb{kvtest::FbMode::Embedded};
    QString path = kvtest::freshProductDatabase(fb, QStringLiteral("briefe"));
    std::unique_ptr<kvtest::DmDB> dm;
    ThvsPrint letter;
    Setup()
    {
        settings.ini.WriteString(QStringLiteral("Nutzer"), QStringLiteral("Signum"), QStringLiteral("ADM"));
        for (const char *d : {"pdf", "david", "straight"})
            QDir().mkpath(tmp.file(QString::fromLatin1(d)));
        QFile mail(tmp.file(QStringLiteral("david/david_mail.txt")));
        mail.open(QIODevice::WriteOnly);
        mail.write("To: [mail]\r\nAttach: [david]\\pdf\\[liste].pdf\r\n");
        mail.close();
        kvTools::SetVerzeichnis(1, 10, tmp.file(QStringLiteral("pdf")));
        kvTools::SetVerzeichnis(1, 11, tmp.file(QStringLiteral("david")));
        dm = std::make_unique<kvtest::DmDB>(fb, path);
        if (!(*dm)->DataModuleCreate() || !kvInitialData::RunReorganisation((*dm)->db, 0).ok())
            std::abort();
        kv::fb::Transaction tr((*dm)->db, "test", "tr");
        kv::fb::runScript((*dm)->db, tr, {
            "insert into KV_ADRESSE(ID,KURZ,NAME1,ORT,JOB) values(2012,'Nordmilch','Nordmilch eG','Husum',0);",
            "insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(2012,12,1,'2020-01-01',0);",
            "SET TERM ^ ;",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN",
            QStringLiteral(" WHILE (I < %1) DO BEGIN").arg(kLetters),
            "  INSERT INTO KV_ADRESSE(ID,KURZ,NAME1,STRASSE,PLZ,ORT,EMAIL,JOB) VALUES (100000 + :I, 'Hof ' || :I, 'Hof Nummer ' || :I, 'Deich 4', '25813', 'Husum', 'hof@janssen.de', 0);",
            "  INSERT INTO KV_LIEFERANT(ID,ANMELDUNG,MOLKEREI,JOB) VALUES (100000 + :I, '2020-01-01', 2012, 0);",
            "  INSERT INTO KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,AKTIV,ANMELDUNG,JOB) VALUES (200000 + :I, 2012, 100000 + :I, :I + 1, 1, '2020-01-01', 0);",
            "  INSERT INTO KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) VALUES (500000 + :I, 200000 + :I, date '2026-01-06', 1, 0, 1000, 1);",
            "  INSERT INTO KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) VALUES (600000 + :I, 500000 + :I, date '2026-01-07', 5, 500 + :I, 1, 0, 1);",
            "  I = I + 1; END END^",
            "SET TERM ; ^",
            "COMMIT;"});
        // a one-page warning letter as the list's layout
        ThvsPrint stored;
        for (const char *line : {"Sehr geehrte Damen und Herren,", "in Ihrer Milchprobe wurde eine zu hohe Zellzahl festgestellt.",
                                 "Bitte pr\u00fcfen Sie die Ursache umgehend.", "Mit freundlichen Gr\u00fc\u00dfen"}) {
            auto *t = static_cast<ThvsPrintText *>(stored.Page.Content.Add(std::make_unique<ThvsPrintText>(&stored.Page.Content)));
            t->Text = QString::fromUtf8(line);
            t->Width = 16;
            t->Height = 1;
        }
        kv::fb::Transaction lt((*dm)->db, "test", "lt");
        kv::fb::Statement q((*dm)->db, lt, QStringLiteral("update KV_LISTE set REPORT=:R where ID=15"));
        q.param(QStringLiteral("R")).setBytes(stored.SaveToStream());
        q.execute();
        q.close();
        lt.commit();
        dm_Liste::GetListeModule()->LoadReport(letter, 15, true);
    }
};

Setup &setup()
{
    static Setup *s = new Setup;
    return *s;
}

int round_ = 0;

// One run of the letters through the module, in ms; the due-letter query before it is not timed.
double letterRun()
{
    Setup &s = setup();
    // each round its own letters: the letter type makes them new
    std::vector<kvLieferBriefe::TDueLetter> due;
    ++round_;
    for (int i = 0; i < kLetters; ++i) {
        kvLieferBriefe::TDueLetter l;
        l.LiefMolk = 200000 + i;
        l.MNummerS = QStringLiteral("0012");
        l.NummerS = QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        l.Typ = 1;
        l.Gruppe = 1;
        l.Art = 100 + round_;
        l.Datum = QDate(2026, 1, 6);
        l.UErgebnis = 500000 + i;
        l.Liste = 15;
        l.Versand = 2;
        l.EMail = QStringLiteral("hof@janssen.de");
        due.push_back(l);
    }
    kv::fb::Transaction tr((*s.dm)->db, "test", "tr");
    // as in the letter window, the due-letter query runs before the letters are made; it reads
    // every supplier of the dairy and so brings the suppliers' cached last samples up to date
    kvLieferBriefe::LoadDueLetters(tr, 2012, false, QDate(2026, 1, 1), QDate(2026, 1, 31));
    tr.commit();
    QElapsedTimer t;
    t.start();
    const auto r = kvLieferBriefe::CreateLetters(tr, due, false);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (r.Created != kLetters) {
        std::fprintf(stderr, "letters missing: %d of %d\n", r.Created, kLetters);
        std::exit(1);
    }
    return ms;
}

// The same letters rendered straight to PDF files, in ms.
double straightToPdf()
{
    Setup &s = setup();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kLetters; ++i) {
        QFile f(s.tmp.file(QStringLiteral("straight/%1.pdf").arg(i)));
        f.open(QIODevice::WriteOnly);
        f.write(kv::report::pdfBytes(s.letter.RenderDocument()));
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // runs of each side, taken in turns (KV_BENCH_RUNS, default 3)
    const int runs = std::max(1, qEnvironmentVariableIntValue("KV_BENCH_RUNS") ? qEnvironmentVariableIntValue("KV_BENCH_RUNS") : kvbench::Runs(3));
    double ours = 1e18, baseline = 1e18;
    for (int run = 0; run < runs; ++run) {
        ours = std::min(ours, letterRun());
        baseline = std::min(baseline, straightToPdf());
    }
    std::printf("letter run: %.0f ms (%d letters, %.1f letters/s)\nbaseline, straight to PDF: %.0f ms (%d letters, %.1f letters/s)\n"
                "ratio: %.2f of the baseline's speed (goal: at least 0.7), fastest of %d runs each\n",
                ours, kLetters, kLetters * 1000.0 / ours, baseline, kLetters, kLetters * 1000.0 / baseline, baseline / ours, runs);
    delete &setup(); // its temporary folders go with it
    return 0;
}
