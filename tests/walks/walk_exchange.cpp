// The exchange and letter windows from the main window's menu and tool bar: the ADIS export of a
// dairy's month written into the folder typed, the ADIS import of a file for the dairy picked in
// its search box's drop-down, the suppliers' data provision into their mailbox folders, and the
// supplier letters of a month created and printed (into a PDF, never on a printer).
#include "walk_program.h"

#include "database/product/kvTools.h"
#include "foundation/ui/hvsWizard.h"
#include "platform/ui/kv_dateedit.h"
#include "platform/ui/kv_dbedits.h"
#include "interchange/ui/fm_AdisExport.h"
#include "interchange/ui/fm_AdisImport.h"
#include "printing/hvsPrint.h"
#include "printing/hvsPrintStd.h"
#include "platform/fb/kv_fb_statement.h"
#include "platform/ui/kv_grid.h"
#include "printing/lists/dm_Liste.h"
#include "printing/modules/ui/fm_Briefe_erstellen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolBar>

using namespace walk;

// named: the walks are compiled as one unit, beside other walks' helpers of the same names
namespace exchange_walk {

// A part of a window by the name it was built with (on the window thread); the walk stops when the
// window has none.
template <class T>
T *part(QWidget *window, const char *name)
{
    return Need(window->findChild<T *>(QString::fromLatin1(name)), name);
}

// The ADIS import's choices as its editors show them (on the window thread).
TDataSet &importSetup(TfmAdisImport *f)
{
    auto *count = Need(dynamic_cast<kvui::TkvDataAware *>(f->Editor(QStringLiteral("AnzLieferanten"))), "the supplier count");
    return *count->DataSource()->DataSet();
}

class ExchangeWalk : public ProgramWalk {
protected:
    void SetUp() override
    {
        KV_SET_UP_BASE(ProgramWalk);
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override
    {
        dm_Liste::Hooks() = {};
        ProgramWalk::TearDown();
    }
    // Dairy 12 "Meierei Nord" with supplier 345 and its March 2017 result; dairy 4701 beside it.
    void dairies()
    {
        exec(QStringLiteral("update KV_LABOR set NUMMER=815 where ID=1"));
        dairyWithSupplier();
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,JOB) values(7001,'Molkerei 4701','Meierei Süd',0)"));
        exec(QStringLiteral("insert into KV_MOLKEREI(ID,NUMMER,AKTIV,ANMELDUNG,JOB) values(7001,4701,1,'2010-01-01',0)"));
        for (const char *gen : {"KV_UERGEBNIS", "KV_UERG_AWERTE"})
            exec(QStringLiteral("alter sequence %1 restart with 1000").arg(QLatin1String(gen)));
    }
    // Janssen's result of 6 March 2026: a cell count of 512.
    void janssensMarchResult()
    {
        exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) values(2001,9345,'2026-03-06 06:00',1,0,1000,1)"));
        exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(2001,2001,'2026-03-07',5,512,1,0,1)"));
    }
    // No dispatch folder: the letters go to paper, which prints into the PDFs "<name>_1.pdf", ...
    // of the walk's folder; the pattern of their names.
    QString lettersOnPaper(const QString &name, int &printed)
    {
        kvTools::SetVerzeichnis(1, 11, QString());
        const QString pdf = QDir(dir_.path()).filePath(name + QStringLiteral("_%1.pdf"));
        dm_Liste::Hooks().PreparePrinter = [pdf, &printed](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf.arg(++printed));
        };
        return pdf;
    }

    QTemporaryDir dir_;
};

// ---- what the walks look at, on the window thread ------------------------------------------

// The caption of the button with the cursor.
QString focusedButton()
{
    auto *b = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    return b ? plain(b->text()) : QStringLiteral("<%1>").arg(FocusCaption());
}

// The widget's rectangle when it is shown.
QRect shownRect(QWidget *w) { return w && w->isVisible() ? ScreenRect(w) : QRect(); }

QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// In the letter run: March 2026 typed into "P-Datum" and "bis", the information letters
// unticked by a click on their caption (warning letters only).
void chooseMarchWarningLetters(Walker &w, const QPointer<TfmBriefe_erstellen> &f)
{
    ASSERT_TRUE(w.Click([f] { return shownRect(FieldOf(f, QStringLiteral("P-Datum"))); }));
    retype(w, QStringLiteral("01.03.2026"));
    w.Tab();
    EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("bis")) << "Tab after P-Datum";
    retype(w, QStringLiteral("31.03.2026"));
    w.Tab();
    ASSERT_TRUE(w.Click([f] { return CheckBoxRect(Need(ButtonOf(f, QStringLiteral("Infobriefe")), "Infobriefe")); }));
    EXPECT_FALSE(w.Gui([f] { return Need(ButtonOf(f, QStringLiteral("Infobriefe")), "Infobriefe")->isChecked(); }));
    EXPECT_TRUE(w.Gui([f] { return Need(ButtonOf(f, QStringLiteral("Warnbriefe")), "Warnbriefe")->isChecked(); }));
}

// "Weiter >" clicked: the wizard shows the page, or the message that keeps it back is named.
void nextPage(Walker &w, const QPointer<TfmBriefe_erstellen> &f, const char *page, int timeoutMs = 5000)
{
    ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Weiter >")); }));
    ASSERT_TRUE(w.WaitUntil([f, page] { return part<QWidget>(f, page)->isVisible(); }, timeoutMs)) << whereAmI();
}

// The letter run's selection, as its "P-Datum" editor shows it (on the window thread).
TDataSet &selectionOf(QWidget *f)
{
    return *Need(dynamic_cast<kvui::TkvDataAware *>(part<QWidget>(f, "edVPDATUM")), "the P-Datum editor")->DataSource()->DataSet();
}

// "Datei" > "Export" > "ADIS-Datei": monthly data clicked, Return goes on; the dairy typed and picked
// from the drop-down by a double click, the month typed; a folder that is not there refused, the
// file typed anew, "Export": the file lies in the folder typed and holds the supplier's result;
// the folder is remembered.
TEST_P(ExchangeWalk, TheAdisExportWritesTheDairysMonthIntoTheFolderTyped)
{
    dairies();
    const QString folder = QDir(dir_.path()).filePath(QStringLiteral("adis"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("Guete0012_201703.ads"));
    RunFromMain([&](Walker &w, TfmMain *m) {
        ChooseMenu(w, m, QStringLiteral("Datei"), {QStringLiteral("Export"), QStringLiteral("ADIS-Datei")});
        const QPointer<TfmAdisExport> f = w.WaitForWindow<TfmAdisExport>();
        ASSERT_FALSE(f.isNull()) << "the export opens";
        w.Settle(100);
        w.Shot(QStringLiteral("adis_export_start"));
        EXPECT_TRUE(w.Gui([f] { return FrameInsideScreen(f); }));

        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Monatsdaten  (884411 + 884412)")); }));
        EXPECT_TRUE(w.Gui([f] { return ButtonOf(f, QStringLiteral("Monatsdaten  (884411 + 884412)"))->isChecked(); }));
        // Return on the choice presses "Weiter >", the wizard's default
        w.Return();
        ASSERT_TRUE(w.WaitUntil([f] { return part<QWidget>(f, "wpParameter")->isVisible(); }, 2000))
            << "Return goes on to the parameters";
        w.Settle(100);
        w.Shot(QStringLiteral("adis_export_parameter"));

        // the dairy: its name typed finds both, the drop-down's row of 12 taken by a double click
        if (w.Gui([f] { return QApplication::focusWidget() != part<QWidget>(f, "edAdresse"); })) {
            ASSERT_TRUE(w.Click([f] { return shownRect(part<QWidget>(f, "edAdresse")); }));
        }
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Molkerei"));
        w.Type(QStringLiteral("Molkerei"));
        w.Return();
        ASSERT_TRUE(w.WaitUntil([] { return !OpenListShows(QStringLiteral("Molkerei 12")).isEmpty(); }, 3000))
            << "the drop-down lists the dairies";
        w.Shot(QStringLiteral("adis_export_dropdown"));
        EXPECT_FALSE(w.Gui([] { return OpenListShows(QStringLiteral("Molkerei 4701")); }).isEmpty());
        ASSERT_TRUE(w.Click([] { return OpenListShows(QStringLiteral("Molkerei 12")); }, true));
        ASSERT_TRUE(w.WaitUntil([f] { return f->Auswahl().Adresse == 7012; }, 2000)) << "the dairy picked";
        EXPECT_TRUE(w.Gui([f] { return part<QPlainTextEdit>(f, "mAdresse")->toPlainText(); }).contains(QStringLiteral("Meierei Nord")));

        // the month typed, the file name follows it
        ASSERT_TRUE(w.Click([f] { return shownRect(part<QWidget>(f, "edvMonat")); }));
        retype(w, QStringLiteral("0317"));
        w.Tab();
        EXPECT_EQ(w.Gui([f] { return f->Auswahl().vDatum; }), QDate(2017, 3, 1));
        EXPECT_TRUE(w.Gui([f] { return part<QLineEdit>(f, "edDatei")->text(); }).endsWith(QStringLiteral("Guete0012_201703.ads")))
            << w.Gui([f] { return part<QLineEdit>(f, "edDatei")->text(); }).toStdString();

        // a folder that is not there: the message, then the cursor back in the file's box
        ASSERT_TRUE(w.Click([f] { return shownRect(part<QLineEdit>(f, "edDatei")); }));
        retype(w, QDir(dir_.path()).filePath(QStringLiteral("fehlt/Guete.ads")));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Export")); }));
        EXPECT_EQ(BoxText(w, 5000), QStringLiteral("Eingabe Verzeichnis oder Dateiname ist ungültig!"));
        w.Shot(QStringLiteral("adis_export_missing_folder"));
        if (w.Gui([] { return ShownBox() != nullptr; }))
            w.Return();
        ASSERT_TRUE(w.WaitUntil([f] { return QApplication::activeWindow() == f && !ShownBox(); }, 2000));
        w.Settle(100);
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Ausgabedatei")) << "the cursor is back in the file's box";
        EXPECT_FALSE(QDir(QDir(dir_.path()).filePath(QStringLiteral("fehlt"))).exists());

        // the folder typed before the name
        if (w.Gui([f] { return QApplication::focusWidget() != part<QLineEdit>(f, "edDatei"); })) {
            ASSERT_TRUE(w.Click([f] { return shownRect(part<QLineEdit>(f, "edDatei")); }));
        }
        retype(w, file);
        w.Shot(QStringLiteral("adis_export_typed"));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Export")); })) << "the button Export";
        EXPECT_EQ(BoxText(w, 5000), QStringLiteral("Ausgabedatei wurde erstellt."));
        w.Shot(QStringLiteral("adis_export_done"));
        if (w.Gui([] { return ShownBox() != nullptr; }))
            w.Return();
        w.WaitUntil([] { return ShownBox() == nullptr; }, 2000);
        EXPECT_EQ(w.Gui([f] { return f->Written(); }), QStringList{file});
        w.Escape();
        w.WaitUntil([] { return ShownWindow<TfmAdisExport>() == nullptr; }, 2000);
    });
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray text = out.readAll();
    EXPECT_TRUE(text.contains("VN884412")) << text.constData();
    EXPECT_TRUE(text.contains("345")) << text.constData();
    EXPECT_EQ(QDir(kvTools::GetVerzeichnis(1, kvAdisExportAuswahl::VerzeichnisArt(kvAdisExportAuswahl::ebMolkerei,
                                                                                   kvAdisExportAuswahl::daMonat))),
              QDir(folder))
        << "the next export starts in the folder typed";
}

// "Listen" > "Lieferantenbriefe": the supplier's number typed, the month's dates typed, the
// information letters unticked by a click on their caption, "Weiter >" past the chosen kinds and
// the due letters: the one warning letter is printed (into a PDF) and recorded with its job.
TEST_P(ExchangeWalk, TheSupplierLettersOfAMonthArePrintedAndRecorded)
{
    Reorganise();
    dairies();
    {
        // the warning letter's layout: one line of text
        ThvsPrint letter;
        auto *t = static_cast<ThvsPrintText *>(letter.Page.Content.Add(std::make_unique<ThvsPrintText>(&letter.Page.Content)));
        t->Text = QStringLiteral("Zellzahl überschritten");
        t->Width = 12;
        t->Height = 1;
        kv::fb::Transaction tr(other_->db, "test", "tr");
        kv::fb::Statement q(other_->db, tr, QStringLiteral("update KV_LISTE set REPORT=:R where ID=15"));
        q.param(QStringLiteral("R")).setBytes(letter.SaveToStream());
        q.execute();
        q.close();
        tr.commit();
    }
    // cell counts above 400 are warned of on paper
    exec(QStringLiteral("insert into KV_MOLK_WBRIEFE (ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, LISTE, JOB) "
                        "values (gen_id(KV_ID,1), 1, 5, 4, 400, 1, 1, 15, 0)"));
    janssensMarchResult();
    int printed = 0;
    const QString pdf = lettersOnPaper(QStringLiteral("brief"), printed);
    RunFromMain([&](Walker &w, TfmMain *m) {
        ChooseMenu(w, m, QStringLiteral("Listen"), {QStringLiteral("Lieferantenbriefe")});
        const QPointer<TfmBriefe_erstellen> f = w.WaitForWindow<TfmBriefe_erstellen>();
        ASSERT_FALSE(f.isNull()) << "the letter run opens";
        w.Settle(100);
        w.Shot(QStringLiteral("briefe_start"));
        EXPECT_TRUE(w.Gui([f] { return FrameInsideScreen(f); }));

        // the supplier by its number: the dairy and the address follow
        ASSERT_TRUE(w.Click([f] { return shownRect(part<QWidget>(f, "edLieferant")); }));
        w.Type(QStringLiteral("345"));
        w.Return();
        ASSERT_TRUE(w.WaitUntil([f] { return selectionOf(f).FieldByName(QStringLiteral("ID"))->AsInteger() == 9345; }, 2000))
            << "the supplier taken: " << w.Gui([f] { return ShownText(part<QWidget>(f, "edLieferant")); }).toStdString();
        EXPECT_EQ(w.Gui([f] { return selectionOf(f).FieldByName(QStringLiteral("MOLKEREI"))->AsInteger(); }), 7012);
        EXPECT_TRUE(w.Gui([f] { return part<QPlainTextEdit>(f, "mAnschrift")->toPlainText(); }).contains(QStringLiteral("Hof Janssen")));

        // the month typed into "P-Datum" and "bis", warning letters only
        chooseMarchWarningLetters(w, f);
        w.Shot(QStringLiteral("briefe_vorauswahl"));
        nextPage(w, f, "wpAusw_Briefe", 3000);
        w.Settle(100);
        w.Shot(QStringLiteral("briefe_arten"));
        EXPECT_EQ(w.Gui([f] { return part<kvui::TkvGrid>(f, "grWBriefe")->DataSource()->DataSet()->RecordCount(); }), 1);
        EXPECT_EQ(w.Gui([f] { return part<QCheckBox>(f, "cbAlleW")->text(); }), QStringLiteral("Alle abwählen"));

        nextPage(w, f, "wpBriefe");
        w.Settle(100);
        w.Shot(QStringLiteral("briefe_liste"));
        EXPECT_EQ(w.Gui([f] { return part<kvui::TkvGrid>(f, "grBriefe")->Model()->RowDisplayText(0, "TYP"); }), QStringLiteral("Warnbrief"));

        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Weiter >")); }));
        EXPECT_EQ(BoxText(w, 10000), QStringLiteral("1 Lieferantenbriefe wurden erstellt."));
        w.Shot(QStringLiteral("briefe_erstellt"));
        if (w.Gui([] { return ShownBox() != nullptr; }))
            w.Return();
        EXPECT_TRUE(w.WaitUntil([] { return ShownWindow<TfmBriefe_erstellen>() == nullptr; }, 3000)) << "the run ends its window";
    });
    ASSERT_EQ(printed, 1);
    EXPECT_TRUE(pdfText(pdf.arg(1)).contains(QStringLiteral("Zellzahl überschritten"))) << pdfText(pdf.arg(1)).toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK=9345 and DRUCKJOB is not null")), 1);
}

// "Listen" > "Lieferantenbriefe" for every supplier of the laboratory: a month's warning letters
// for two dairies with limits of their own, on the shipped layout, printed (into PDFs) and read
// back: each letter names its own supplier, sampling day, cell count and its dairy's limit.
TEST_P(ExchangeWalk, TheWarningLettersOfTwoDairiesEachNameTheirOwnLimit)
{
    // the shipped layouts, as beside the program
    dm_Liste::ProgramFolder() = QDir::cleanPath(kvtest::dataFile(QStringLiteral("../..")));
    const auto shipped = qScopeGuard([] { dm_Liste::ProgramFolder().clear(); });
    Reorganise();
    dairies();
    // the laboratory warns of cell counts above 400, dairy 4701 above 300; on paper
    exec(QStringLiteral("insert into KV_MOLK_WBRIEFE (ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, LISTE, JOB) "
                        "values (gen_id(KV_ID,1), 1, 5, 4, 400, 1, 1, 15, 0)"));
    exec(QStringLiteral("insert into KV_MOLK_WBRIEFE (ID, MOLKEREI, ART, EW_VBED, EW_VWERT, EW_AKTIV, VERSAND, LISTE, JOB) "
                        "values (gen_id(KV_ID,1), 7001, 5, 4, 300, 1, 1, 15, 0)"));
    exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,NAME1,JOB) values(8346,'Hof Ahrens','Hof Ahrens',0)"));
    exec(QStringLiteral("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,JOB) values(8346,7001,'2010-01-01',0)"));
    exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(9346,7001,8346,346,'2010-01-01',1,0)"));
    janssensMarchResult();
    exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,P_BGR,MMENGE,JOB) values(2002,9346,'2026-03-09 06:30',1,0,900,1)"));
    exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,UDATUM,ART,WERT,BKZ,BGR,JOB) values(2002,2002,'2026-03-10',5,351,1,0,1)"));
    int printed = 0;
    const QString pdf = lettersOnPaper(QStringLiteral("warnbrief"), printed);
    RunFromMain([&](Walker &w, TfmMain *m) {
        ChooseMenu(w, m, QStringLiteral("Listen"), {QStringLiteral("Lieferantenbriefe")});
        const QPointer<TfmBriefe_erstellen> f = w.WaitForWindow<TfmBriefe_erstellen>();
        ASSERT_FALSE(f.isNull()) << "the letter run opens";
        w.Settle(100);
        // no supplier, no dairy: every supplier of the laboratory
        chooseMarchWarningLetters(w, f);
        nextPage(w, f, "wpAusw_Briefe", 3000);
        nextPage(w, f, "wpBriefe");
        w.Settle(100);
        w.Shot(QStringLiteral("warnbriefe_zwei_molkereien"));
        EXPECT_EQ(w.Gui([f] { return part<kvui::TkvGrid>(f, "grBriefe")->DataSource()->DataSet()->RecordCount(); }), 2);
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Weiter >")); }));
        EXPECT_EQ(BoxText(w, 20000), QStringLiteral("2 Lieferantenbriefe wurden erstellt."));
        if (w.Gui([] { return ShownBox() != nullptr; }))
            w.Return();
        EXPECT_TRUE(w.WaitUntil([] { return ShownWindow<TfmBriefe_erstellen>() == nullptr; }, 3000)) << "the run ends its window";
    });
    ASSERT_EQ(printed, 2);
    // the due letters' order: dairy 12 before dairy 4701
    const QString janssen = pdfText(pdf.arg(1)), ahrens = pdfText(pdf.arg(2));
    for (const QString &t : {QStringLiteral("Hof Janssen"), QStringLiteral("vom 06.03.26"), QStringLiteral("512"), QStringLiteral("400")})
        EXPECT_TRUE(janssen.contains(t)) << t.toStdString() << "\n" << janssen.toStdString();
    EXPECT_FALSE(janssen.contains(QStringLiteral("300"))) << janssen.toStdString();
    for (const QString &t : {QStringLiteral("Hof Ahrens"), QStringLiteral("vom 09.03.26"), QStringLiteral("351"), QStringLiteral("300")})
        EXPECT_TRUE(ahrens.contains(t)) << t.toStdString() << "\n" << ahrens.toStdString();
    EXPECT_FALSE(ahrens.contains(QStringLiteral("400"))) << ahrens.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_BRIEF_VERSAND where LIEF_MOLK in (9345, 9346) and DRUCKJOB is not null")), 2);
}

// An ADIS file of results of suppliers 555 and 556, whom dairy 4701 does not know yet.
QByteArray unknownSuppliersFile()
{
    QByteArray out = "DN884412" "00804014120" "00804638080" "00900077042" "\r\n";
    for (const char *row : {"         555201703110410", "         556201703110420"})
        out += QByteArray("VN884412") + row + "\r\n";
    return out;
}

// "Datei" > "Import" > "ADIS-Datei": the dairy opened in the search box's drop-down by F4 and
// taken by keys, the file's path typed, "Weiter >"; both unknown suppliers registered by Space on
// "Alle anmelden", "Weiter >": the take-over stores the memberships and their results.
TEST_P(ExchangeWalk, TheAdisImportRegistersTheFilesNewSuppliersAtTheDairyPicked)
{
    dairies();
    const QString file = QDir(dir_.path()).filePath(QStringLiteral("neu.ads"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(unknownSuppliersFile());
    }
    RunFromMain([&](Walker &w, TfmMain *m) {
        ChooseMenu(w, m, QStringLiteral("Datei"), {QStringLiteral("Import"), QStringLiteral("ADIS-Datei")});
        const QPointer<TfmAdisImport> f = w.WaitForWindow<TfmAdisImport>();
        ASSERT_FALSE(f.isNull()) << "the import opens";
        w.Settle(100);
        w.Shot(QStringLiteral("adis_import_start"));
        EXPECT_TRUE(w.Gui([f] { return FrameInsideScreen(f); }));
        EXPECT_EQ(w.Gui([] { return FocusCaption(); }), QStringLiteral("Molkerei")) << "the cursor starts in the dairy";
        if (w.Gui([f] { return QApplication::focusWidget() != part<QWidget>(f, "edMolkerei"); })) {
            ASSERT_TRUE(w.Click([f] { return shownRect(part<QWidget>(f, "edMolkerei")); }));
        }

        // F4 opens the dairies; down to 4701, Return takes it
        w.Key(Qt::Key_F4);
        ASSERT_TRUE(w.WaitUntil([] { return !OpenListShows(QStringLiteral("Molkerei 4701")).isEmpty(); }, 3000)) << "the drop-down opens";
        w.Shot(QStringLiteral("adis_import_dropdown"));
        for (int i = 0; i < 10 && w.Gui([] {
                            QTableView *v = qobject_cast<QTableView *>(OpenList());
                            if (!v || !v->currentIndex().isValid())
                                return true;
                            for (int c = 0; c < v->model()->columnCount(); ++c)
                                if (v->model()->index(v->currentIndex().row(), c).data().toString().trimmed() == QStringLiteral("Molkerei 4701"))
                                    return false;
                            return true;
                        });
             ++i)
            w.Key(Qt::Key_Down);
        w.Return();
        ASSERT_TRUE(w.WaitUntil([f] { return importSetup(f).FieldByName(QStringLiteral("MOLKEREI"))->AsInteger() == 7001; }, 2000))
            << "the dairy taken: " << w.Gui([f] { return ShownText(part<QWidget>(f, "edMolkerei")); }).toStdString();
        EXPECT_TRUE(w.Gui([f] { return part<QPlainTextEdit>(f, "mMolkerei")->toPlainText(); }).contains(QStringLiteral("Meierei Süd")));

        // the file typed
        ASSERT_TRUE(w.Click([f] { return shownRect(part<QWidget>(f, "edDatei")); }));
        retype(w, file);
        w.Shot(QStringLiteral("adis_import_typed"));
        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Weiter >")); }));
        ASSERT_TRUE(w.WaitUntil([f] { return part<QWidget>(f, "wpDateiInfo")->isVisible(); }, 5000))
            << "Weiter > reads the file: " << whereAmI();
        w.Settle(100);
        w.Shot(QStringLiteral("adis_import_info"));
        EXPECT_EQ(w.Gui([f] { return part<kvui::TkvGrid>(f, "grLief_Neu")->DataSource()->DataSet()->RecordCount(); }), 2);

        // "Alle anmelden" by the keyboard
        ASSERT_TRUE(w.Click([f] { return shownRect(part<QWidget>(f, "grLief_Neu")); }));
        QStringList passed;
        for (int i = 0; i < 12 && w.Gui([f] { return QApplication::focusWidget() != part<QCheckBox>(f, "cbAlleAnmelden"); }); ++i) {
            w.Tab();
            passed << w.Gui([] {
                QWidget *fw = QApplication::focusWidget();
                auto *b = qobject_cast<QAbstractButton *>(fw);
                return b ? plain(b->text()) : fw ? QString::fromLatin1(fw->metaObject()->className()) + QLatin1Char(' ') + fw->objectName() : QStringLiteral("-");
            });
        }
        w.Shot(QStringLiteral("adis_import_tab"));
        ASSERT_TRUE(w.Gui([f] { return QApplication::focusWidget() == part<QCheckBox>(f, "cbAlleAnmelden"); }))
            << "Tab reaches \"Alle anmelden\": " << passed.join(QStringLiteral(" -> ")).toStdString();
        w.Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        EXPECT_TRUE(w.Gui([f] { return part<QCheckBox>(f, "cbAlleAnmelden")->isChecked(); }));
        EXPECT_EQ(w.Gui([f] { return part<QCheckBox>(f, "cbAlleAnmelden")->text(); }), QStringLiteral("Alle nicht anmelden"));
        w.Shot(QStringLiteral("adis_import_anmelden"));

        ASSERT_TRUE(w.Click([f] { return ButtonRect(f, QStringLiteral("Weiter >")); }));
        EXPECT_EQ(BoxText(w, 10000), QStringLiteral("ADIS-Datei wurde eingelesen."));
        w.Shot(QStringLiteral("adis_import_done"));
        if (w.Gui([] { return ShownBox() != nullptr; }))
            w.Return();
        w.WaitUntil([] { return ShownWindow<TfmAdisImport>() == nullptr; }, 3000);
    });
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEF_MOLK where MOLKEREI=7001 and NUMMER in (555,556)")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_UERGEBNIS R join KV_LIEF_MOLK L on L.ID=R.LIEF_MOLK "
                                   "where L.MOLKEREI=7001 and L.NUMMER in (555,556)")),
              2);
}

// The tool bar's "Datenbereitstellung Lieferant" for a laboratory that provides data: the start
// page counts the suppliers due, Return presses "Weiter >" that has the cursor; each supplier's
// file lies in its mailbox folder and the suppliers are no longer due.
TEST_P(ExchangeWalk, TheToolBarsDataProvisionFillsTheSuppliersMailboxes)
{
    dairies();
    exec(QStringLiteral("update KV_LABOR set ADIS_BEREITST=1 where ID=1"));
    for (int nr : {101, 102}) {
        exec(QStringLiteral("insert into KV_ADRESSE(ID,KURZ,JOB) values(%1,'Hof %2',0)").arg(8000 + nr).arg(nr));
        exec(QStringLiteral("insert into KV_LIEFERANT(ID,MOLKEREI,ANMELDUNG,ADIS_BEREITST,ADIS_BEREITST_AKTIV,MAILBOXFACH,JOB) "
                            "values(%1,7012,'2010-01-01',1,1,'hof%2',0)").arg(8000 + nr).arg(nr));
        exec(QStringLiteral("insert into KV_LIEF_MOLK(ID,MOLKEREI,LIEFERANT,NUMMER,ANMELDUNG,AKTIV,JOB) values(%1,7012,%2,%3,'2010-01-01',1,0)")
                 .arg(9000 + nr).arg(8000 + nr).arg(nr));
        exec(QStringLiteral("insert into KV_UERGEBNIS(ID,LIEF_MOLK,PDATUM,P_BKZ,JOB) values(%1,%2,'2017-03-06 06:00',1,0)").arg(nr).arg(9000 + nr));
        exec(QStringLiteral("insert into KV_UERG_AWERTE(ID,UERGEBNIS,ART,WERT,BKZ,BGR,JOB) values(%1,%1,1,4.1,0,0,0)").arg(nr));
    }
    dm_->LoadEinstellungen(true);
    kvTools::SetVerzeichnis(1, 17, dir_.path());
    RunFromMain([&](Walker &w, TfmMain *m) {
        ASSERT_TRUE(w.Click([m] {
            QWidget *b = m->tbMain->widgetForAction(m->Action(QStringLiteral("acLieferantenergebnisse")));
            return b && b->isVisible() && b->isEnabled() ? ScreenRect(b) : QRect();
        })) << "the tool bar's button";
        const QPointer<QWidget> f = w.WaitForWindow<QWidget>(QStringLiteral("Datenbereitstellung Lieferant"));
        ASSERT_FALSE(f.isNull()) << "the provision opens";
        w.Settle(100);
        w.Shot(QStringLiteral("bereitstellung_start"));
        EXPECT_FALSE(w.Gui([f] { return LabelStarting(f, QStringLiteral("Datenbereitstellung für 2 Lieferanten")); }).isEmpty());
        EXPECT_EQ(w.Gui([] { return focusedButton(); }), QStringLiteral("Weiter >"));
        w.Return();
        EXPECT_EQ(BoxText(w, 10000), QStringLiteral("Daten wurden bereitgestellt!"));
        w.Shot(QStringLiteral("bereitstellung_done"));
        if (w.Gui([] { return ShownBox() != nullptr; }))
            w.Return();
        EXPECT_TRUE(w.WaitUntil([] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t->isVisible() && t->windowTitle() == QStringLiteral("Datenbereitstellung Lieferant"))
                    return false;
            return true;
        }, 3000)) << "the window closes after the run";
    });
    for (const char *box : {"hof101", "hof102"})
        EXPECT_EQ(QDir(dir_.filePath(QLatin1String(box))).entryList(QDir::Files).size(), 1) << box;
    EXPECT_EQ(count(QStringLiteral("select count(*) from KV_LIEFERANT where ADIS_BEREITST_AKTIV=1")), 0);
}

INSTANTIATE_TEST_SUITE_P(Embedded, ExchangeWalk, ::testing::Values(kvtest::FbMode::Embedded), kvtest::fbModeName);

} // namespace exchange_walk
