// The list module on a real database: loading lists with their letterheads, pruning data sets,
// the output router's table with real outputs (printer as PDF file, PDF folder, David jobs),
// empty lists suppressed, list keys and program lists.
#include "lists_fixture.h"

#include "database/product/kvListe.h"
#include "printing/hvsPrintGrid.h"

using namespace liststest;

namespace {

// One row holds the inputs of a single output call followed by the counts expected after it. The
// counts are compared one by one, so a row also states which outputs must not happen.
struct RouterCase {
    const char *name;
    int ausgabe;
    int versand;
    int druckAuswahl;   // the user's print-dialog flag
    bool dialogAnswer;
    bool allowDesign;
    bool result;
    int printed, pdfs, mails, previews, editors, dialogs;
    int faxJobs;        // jobs in the David fax folder (after conversion)
    int staged;         // files left in the Hoch staging folder
};

// Ausgabe 3 prints and 4 writes a PDF, but with Versand 2 the value 4 sends a mail and leaves the
// PDF folder empty. Versand 6 adds mail (2) and fax (4). A fax alone is converted at once, giving
// two page jobs and no staged files, while the combined one leaves its PDF and job staged. A
// dialog is expected only for values 0 and 1 with the user's flag set, and not for 2. allowDesign
// turns value 0 into the editor but leaves printing as it is.
const RouterCase kRouter[] = {
    // name           ausg vers dlg  ans   design res    prn pdf mail prev edit dlg fax staged
    {"printer",          3, 1, 1, true,  false, true,  1, 0, 0, 0, 0, 0, 0, 0},
    {"printerDesign",    3, 0, 1, true,  true,  true,  1, 0, 0, 0, 0, 0, 0, 0},
    {"pdf",              4, 1, 0, true,  false, true,  0, 1, 0, 0, 0, 0, 0, 0},
    {"mailNotPdf",       4, 2, 0, true,  false, true,  0, 0, 1, 0, 0, 0, 0, 0},
    {"faxConverted",     2, 4, 0, true,  false, true,  0, 0, 0, 0, 0, 0, 2, 0},
    {"mailAndFaxStaged", 2, 6, 0, true,  false, true,  0, 0, 1, 0, 0, 0, 0, 2},
    {"dialogCancelled",  0, 1, 1, false, false, false, 0, 0, 0, 0, 0, 1, 0, 0},
    {"dialogAccepted",   1, 0, 1, true,  false, true,  0, 0, 0, 1, 0, 1, 0, 0},
    {"noDialogWanted",   0, 1, 0, true,  false, true,  0, 0, 0, 1, 0, 0, 0, 0},
    {"screenNeverAsks",  2, 1, 1, false, false, true,  0, 0, 0, 1, 0, 0, 0, 0},
    {"editor",           0, 1, 0, true,  true,  true,  0, 0, 0, 0, 1, 0, 0, 0},
};

class Router : public ListsTest {};

// The rows share one database and one set of folders, so each starts by removing what the row
// before it left. A new output folder has to join that cleanup, or its counts would carry over.
TEST_P(Router, DecisionTableWithRealOutputs)
{
    ThvsPrint layout;
    textLayout(layout, {QStringLiteral("Untersuchungsergebnisse Seite 1"), QStringLiteral("Seite 2")});
    storeLayout(6, layout);
    for (const RouterCase &c : kRouter) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("update KV_NUTZER set DRUCKAUSWAHL=%1 where ID=10").arg(c.druckAuswahl));
        dm_Liste::FreeListeModule(); // the dialog flag is read once per run
        for (const QString &d : {pdfDir(), davidDir() + "/pdf", davidDir() + "/mail", davidDir() + "/fax", hoch(), quer()})
            for (const QString &f : filesOf(d))
                QFile::remove(QDir(d).filePath(f));
        for (const QString &f : QDir(tmp_.path()).entryList({"printer_*.pdf"}, QDir::Files))
            QFile::remove(tmp_.file(f));
        // Resetting printed_ makes the next file printer_1.pdf again, which is the name read
        // below. That works only because the old printer files have just been deleted.
        printed_ = previews_ = editors_ = dialogs_ = 0;
        dialogAnswer_ = c.dialogAnswer;

        ThvsPrint p;
        p.AllowDesign = c.allowDesign;
        // The last argument picks the letterhead for electronic dispatch, which applies to mail
        // and fax, so Versand 0 and 1 pass false.
        ASSERT_TRUE(module().LoadReport(p, 6, c.versand > 1));
        TDavidParameter d;
        d.Name = QStringLiteral("MMA001_0012_101500");
        d.Versand = c.versand;
        // Both addresses are filled in for every row, so Versand alone decides which of them is
        // used.
        d.EMail = QStringLiteral("molkerei@example.org");
        d.Fax = QStringLiteral("0431 1234");
        EXPECT_EQ(dm_Liste::OutputReport(p, 2, quint8(c.ausgabe), d), c.result);
        // Files are counted instead of printed_, because a printer is prepared for dialog and
        // preview too without writing anything.
        EXPECT_EQ(printedFiles(), c.printed);
        EXPECT_EQ(filesOf(pdfDir()).size(), c.pdfs);
        EXPECT_EQ(filesOf(davidDir() + "/mail").size(), c.mails);
        EXPECT_EQ(previews_, c.previews);
        EXPECT_EQ(editors_, c.editors);
        EXPECT_EQ(dialogs_, c.dialogs);
        // Two jobs for one fax come from the two pages of the layout, one job per page.
        EXPECT_EQ(filesOf(davidDir() + "/fax").size(), c.faxJobs) << filesOf(davidDir() + "/fax").join(',').toStdString();
        EXPECT_EQ(filesOf(hoch()).size(), c.staged) << filesOf(hoch()).join(',').toStdString();
        if (c.printed) {
            EXPECT_TRUE(pdfText(tmp_.file("printer_1.pdf")).startsWith("Untersuchungsergebnisse Seite 1"));
        }
        if (c.pdfs) {
            EXPECT_EQ(filesOf(pdfDir()), QStringList{"MMA001_0012_101500.pdf"});
        }
        if (c.mails) {
            EXPECT_EQ(filesOf(davidDir() + "/pdf"), QStringList{"MMA001_0012_101500.pdf"});
            EXPECT_EQ(readAll(davidDir() + "/mail/MMA001_0012_101500.qelmail"),
                      "To: molkerei@example.org\r\nAttach: " + davidDir().toUtf8() + "\\pdf\\MMA001_0012_101500.pdf\r\n");
        }
        EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.shown.join('\n').toStdString();
    }
}

// Output value 3 and value 2 with fax dispatch must both refuse, before a file is printed or
// staged. The message carries the list's NAME, not its ID 6.
TEST_P(Router, AListWithoutLayoutIsRefusedByName)
{
    exec("update KV_LISTE set REPORT=null where ID=6");
    ThvsPrint p;
    p.AllowDesign = false;
    module().LoadReport(p, 6, false);
    TDavidParameter d;
    d.Versand = 4;
    d.Fax = "1";
    for (int ausgabe : {3, 2}) {
        try {
            dm_Liste::OutputReport(p, 2, quint8(ausgabe), d);
            // Reached only if nothing was thrown. It records the failure without leaving the test,
            // so the second value is still tried.
            ADD_FAILURE() << "no refusal";
        } catch (const EListeError &e) {
            EXPECT_EQ(e.message(), "Die Liste \"MMA001\" hat kein Layout!");
        }
    }
    EXPECT_EQ(printedFiles(), 0);
    EXPECT_TRUE(filesOf(hoch()).isEmpty());
}

// The output value given to CheckListEmpty must match the one given to OutputReport, since it
// decides between silence (3) and a message (2). Either way EAbort leaves OutputReport and nothing
// is printed.
TEST_P(Router, EmptyListSuppressedSilentlyOnPrinterWithMessageOnScreen)
{
    exec("update KV_LABOR set LISTENDRUCK_LEER=2");
    // The option was changed directly in the table, so the data module has to load it again before
    // the new value counts.
    dm().LoadLaborOptionen(dm().GetLaborID());
    ASSERT_EQ(dm().ListendruckLeer, 2);
    TMemData data;
    data.Name = "qDaten";
    data.AddField("N", ftInteger);
    data.Open();
    ThvsPrint p;
    textLayout(p, {"Liste"});
    p.AllowDesign = false;
    p.OnBeforePrint = [&](ThvsPrint &pr) { dm_Liste::CheckListEmpty(pr, &data, 3); };
    TDavidParameter d;
    EXPECT_THROW(dm_Liste::OutputReport(p, 2, 3, d), kv::EAbort);
    EXPECT_EQ(printedFiles(), 0);
    EXPECT_TRUE(boxes_.shown.isEmpty());
    p.OnBeforePrint = [&](ThvsPrint &pr) { dm_Liste::CheckListEmpty(pr, &data, 2); };
    EXPECT_THROW(dm_Liste::OutputReport(p, 2, 2, d), kv::EAbort);
    // Exactly one message: the printer attempt before it added none.
    EXPECT_EQ(boxes_.shown, QStringList{"I: Liste ist leer!"});
    // a list with rows prints
    data.Append();
    data.FieldByName("N")->SetAsInteger(1);
    data.Post();
    p.OnBeforePrint = [&](ThvsPrint &pr) { dm_Liste::CheckListEmpty(pr, &data, 3); };
    EXPECT_TRUE(dm_Liste::OutputReport(p, 2, 3, d));
    EXPECT_EQ(printedFiles(), 1);
}

// Both letterhead references point to list 900 and differ only in their active flags, so the flags
// alone explain the result. The second load reuses the same object and must also remove the
// letterhead that the first one put in.
TEST_P(Router, LetterheadFollowsTheDispatchKind)
{
    ThvsPrint paper;
    auto *t = static_cast<ThvsPrintText *>(paper.HeadPaper.Add(std::make_unique<ThvsPrintText>(&paper.HeadPaper)));
    t->Text = "Briefkopf";
    exec("insert into KV_LISTE (ID, NAME, TXT, ART, TYP, SDRUCK, JOB) values (900, 'PAPIER', 'Papier', 1, 1, 1, 0)");
    // The paper flag stores the layout through SavePaperToStream, the form in which a letterhead
    // is kept.
    storeLayout(900, paper, true);
    exec("update KV_LISTE set VORLAGE=900, VORLAGE_AKTIV=1, VORLAGE_E=900, VORLAGE_E_AKTIV=0 where ID=6");
    ThvsPrint p;
    module().LoadReport(p, 6, false);
    EXPECT_EQ(p.HeadPaper.Count(), 1);
    module().LoadReport(p, 6, true);
    EXPECT_EQ(p.HeadPaper.Count(), 0);
}

// The GUID comes from the list's row in upper case, whatever the stored layout carries. The column
// value is trimmed before the comparison because it can be padded with blanks.
TEST_P(Router, StoredLayoutKeepsTheListGuid)
{
    ThvsPrint layout;
    textLayout(layout, {"A"});
    storeLayout(6, layout);
    const QString guid = scalar("select GUID from KV_LISTE where ID=6").toString().trimmed();
    ThvsPrint p;
    module().LoadReport(p, 6, false);
    EXPECT_EQ(p.GetGUID(), guid.toUpper());
    textLayout(p, {"B", "C"});
    EXPECT_TRUE(module().StoreReport(p, 6, 0));
    ThvsPrint back;
    module().LoadReport(back, 6, false);
    // Two pages of text make three items: text, break, text.
    EXPECT_EQ(back.Page.Content.Count(), 3);
    EXPECT_TRUE(boxes_.shown.isEmpty());
}

// The trigger rejects every update of KV_LISTE, so storing fails inside the database. The caller
// gets false and one message with the database's text, and no exception.
TEST_P(Router, StoreReportShowsItsFailure)
{
    exec("create exception KV_TEST_FAIL 'gesperrt'");
    exec("create trigger KV_TEST_T for KV_LISTE before update as begin exception KV_TEST_FAIL; end");
    ThvsPrint p;
    textLayout(p, {"B"});
    EXPECT_FALSE(module().StoreReport(p, 6, 0));
    // Stops the test here if the count is wrong, as the next line reads element 0.
    ASSERT_EQ(boxes_.shown.size(), 1);
    EXPECT_TRUE(boxes_.shown[0].contains("gesperrt")) << boxes_.shown[0].toStdString();
}

// Of five data sets three stay for output. qDBBox and qInDBBox are named by a DB box and a grid in
// it, and qOne stays because of its OnlyOneRecord mark although no item names it. qSpare goes, and
// so does qInBox, since a grid inside a plain box does not count as a use.
TEST_P(Router, UnusedDataSetsArePrunedForOutputOnly)
{
    TMemData a, b, c, one, spare;
    a.Name = "qInBox";
    b.Name = "qDBBox";
    c.Name = "qInDBBox";
    one.Name = "qOne";
    spare.Name = "qSpare";
    ThvsPrint p;
    for (TMemData *ds : {&a, &b, &c, &one, &spare})
        p.DataSets.Add()->SetDataSet(ds);
    // Index 3 is qOne, by the order in which the loop above added the data sets.
    p.DataSets.GetItem(3)->OnlyOneRecord = true;
    auto *box = static_cast<ThvsPrintBox *>(p.Page.Content.Add(std::make_unique<ThvsPrintBox>(&p.Page.Content)));
    static_cast<ThvsPrintGrid *>(box->Add(std::make_unique<ThvsPrintGrid>(box)))->SetTable("qInBox", true);
    auto *dbbox = static_cast<ThvsPrintDBBox *>(p.Page.Content.Add(std::make_unique<ThvsPrintDBBox>(&p.Page.Content)));
    dbbox->Table = "qDBBox";
    // Written in capitals on purpose: the data set is called qInDBBox, so the names are compared
    // without regard to case.
    static_cast<ThvsPrintGrid *>(dbbox->Add(std::make_unique<ThvsPrintGrid>(dbbox)))->SetTable("QINDBBOX", true);
    storeLayout(6, p);
    auto names = [&] {
        QStringList n;
        for (int i = 0; i < p.DataSets.Count(); ++i)
            n << p.DataSets.GetItem(i)->DataSet()->Name;
        return n;
    };
    // The loading that keeps everything has to come first, because pruning removes the entries
    // from p and a later load would not bring them back.
    p.AllowDesign = true;
    module().LoadReport(p, 6, false);
    EXPECT_EQ(names().size(), 5);
    p.AllowDesign = false;
    module().LoadReport(p, 6, false);
    EXPECT_EQ(names(), (QStringList{"qDBBox", "qInDBBox", "qOne"}));
}

// A derived list leads back to its standard list through the shared GUID, so 1001 gives 3, while a
// standard list gives itself. Sharing a GUID with the added list 60 gives 0, as does an unknown
// ID.
TEST_P(Router, ListKeysKindsAndProgramLists)
{
    const QString guid3 = scalar("select GUID from KV_LISTE where ID=3").toString();
    exec("insert into KV_LISTE (ID, GUID, NAME, TXT, ART, TYP, SDRUCK, JOB) values (1001, '" + guid3 + "', 'LB003X', 'abgeleitet', 2, 3, 1, 0)");
    exec("insert into KV_LISTE (ID, GUID, NAME, ART, TYP, SDRUCK, JOB) values (60, '{11111111-2222-3333-4444-555555555555}', 'X60', 0, 2, 1, 0)");
    exec("insert into KV_LISTE (ID, GUID, NAME, ART, TYP, SDRUCK, JOB) values (1002, '{11111111-2222-3333-4444-555555555555}', 'X60B', 3, 2, 1, 0)");
    EXPECT_EQ(module().GetListenSchluessel(1001), 3);
    EXPECT_EQ(module().GetListenSchluessel(17), 17);
    EXPECT_EQ(module().GetListenSchluessel(1002), 0);
    EXPECT_EQ(module().GetListenSchluessel(4711), 0);
    EXPECT_EQ(module().GetListeArt(1002), 3);
    // An ART of 0 and an unknown list both come back as 2, the fallback.
    EXPECT_EQ(module().GetListeArt(60), 2);
    EXPECT_EQ(module().GetListeArt(4711), 2);

    // program list 1: the family of its standard list, the default checked
    const int standard = kvListe::ProgramLists[0].Liste;
    std::vector<TPrgListeRow> rows = module().ProgramListRows(1);
    ASSERT_FALSE(rows.empty());
    int active = 0;
    for (const TPrgListeRow &r : rows)
        if (r.Aktiv)
            active = r.Liste;
    EXPECT_EQ(active, standard);
    // choosing a derived list of the family remembers it for the user
    const QString guid = scalar(QString("select GUID from KV_LISTE where ID=%1").arg(standard)).toString();
    // The doubled quote is SQL for a single one, so the name is ZZ'1. The caption then checks that
    // the quote survives and that NAME and TXT are joined with " - ".
    exec("insert into KV_LISTE (ID, GUID, NAME, TXT, ART, TYP, SDRUCK, JOB) values (1003, '" + guid + "', 'ZZ''1', 'meine', 2, 5, 1, 0)");
    module().SetUserProgramList(1, 1003, dm().GetAnmeldung(1));
    rows = module().ProgramListRows(1);
    bool found = false;
    for (const TPrgListeRow &r : rows)
        if (r.Liste == 1003) {
            found = true;
            EXPECT_TRUE(r.Aktiv);
            EXPECT_EQ(r.Caption, "ZZ'1 - meine");
        }
    EXPECT_TRUE(found);
    EXPECT_TRUE(boxes_.shown.isEmpty()) << boxes_.shown.join('\n').toStdString();
}

// Index 0 is Absender and index 1 Listenname. Setting index 1 again replaces the value from
// SetListVariables and adds no second entry, so the count stays at 3.
TEST_P(Router, StandardVariablesAndLaktFFTTitles)
{
    ThvsPrint p;
    dm_Liste::SetStdVariable(p, 0, "Labor, Weg 1, Kiel");
    kv::fb::Transaction t(dm().db, "test", "t");
    dm_Liste::SetListVariables(t, p, 6, true);
    // With true as its last argument, SetListVariables has ended the transaction it was given, so
    // a caller can't go on using it.
    EXPECT_FALSE(t.active());
    EXPECT_EQ(p.GetVariableText("Absender"), "Labor, Weg 1, Kiel");
    EXPECT_EQ(p.GetVariableText("Listenname"), "MMA001");
    dm_Liste::SetStdVariable(p, 1, "Neu");
    EXPECT_EQ(p.GetVariableText("Listenname"), "Neu");
    EXPECT_EQ(p.Variables.Count(), 3);

    TMemData d;
    d.AddField("LAKT_ART", ftInteger);
    d.Open();
    d.Append();
    d.FieldByName("LAKT_ART")->SetAsInteger(1);
    d.Post();
    struct {
        const char *title;
        int art;
        const char *expected;
        // LAKT_FFT is found in any case and replaced by "Lakt." for LAKT_ART 1 and "FFT" for 2,
        // with the text around it kept. A title without it stays as it is and returns false.
        bool replaced;
    } cases[] = {{"Mittel LAKT_FFT (%)", 1, "Mittel Lakt. (%)", true},
                 {"vor lakt_fft nach", 2, "vor FFT nach", true},
                 {"Fett", 1, "Fett", false}};
    for (const auto &c : cases) {
        // The value is read from the current row, so the one row is changed for each case instead
        // of adding rows.
        d.Edit();
        d.FieldByName("LAKT_ART")->SetAsInteger(c.art);
        d.Post();
        QString title = c.title;
        EXPECT_EQ(dm_Liste::PrintLaktFFTTitel(&d, title), c.replaced) << c.title;
        EXPECT_EQ(title, c.expected);
    }
    TMemData without;
    without.AddField("X", ftInteger);
    without.Open();
    QString title = "LAKT_FFT";
    // A data set without the field LAKT_ART gives no replacement even though the title contains
    // the word.
    EXPECT_FALSE(dm_Liste::PrintLaktFFTTitel(&without, title));
}

// Option 0 clears even a grid's own text. Option 1 keeps it and gives grids without one the
// laboratory's text, trimmed at both ends. Option 2 keeps own texts too but adds none.
TEST_P(Router, EmptyTableTextByLaboratoryOption)
{
    dm().ListendruckLeerTxt = "  keine Daten  ";
    for (int option : {0, 1, 2}) {
        dm().ListendruckLeer = option;
        ThvsPrint p;
        auto *own = static_cast<ThvsPrintGrid *>(p.Page.Content.Add(std::make_unique<ThvsPrintGrid>(&p.Page.Content)));
        own->AlternativeText = "eigener";
        auto *none = static_cast<ThvsPrintGrid *>(p.Page.Content.Add(std::make_unique<ThvsPrintGrid>(&p.Page.Content)));
        dm_Liste::ApplyEmptyListText(p);
        EXPECT_EQ(own->AlternativeText, option == 0 ? "" : "eigener") << option;
        EXPECT_EQ(none->AlternativeText, option == 1 ? "keine Daten" : "") << option;
    }
}

// The ID is padded to four digits, so 6 becomes pr_0006. For list 7 no file exists in either
// spelling, and the upper-case name is returned without a check that it exists.
TEST_P(Router, ShippedLayoutFileIsFoundInEitherCase)
{
    dm_Liste::ProgramFolder() = tmp_.file("prog");
    ThvsPrint layout;
    textLayout(layout, {"Aus der Datei"});
    QDir().mkpath(tmp_.file("prog/report"));
    layout.SaveToFile(tmp_.file("prog/report/pr_0006.hvsrpt"));
    // A stored REPORT would be used in place of the file, so it has to be null for the file to be
    // read.
    exec("update KV_LISTE set REPORT=null where ID=6");
    EXPECT_EQ(module().ReportFileName(6), tmp_.file("prog/report/pr_0006.hvsrpt"));
    EXPECT_EQ(module().ReportFileName(7), tmp_.file("prog/REPORT/PR_0007.HVSRPT"));
    ThvsPrint p;
    module().LoadReport(p, 6, false);
    EXPECT_EQ(p.Page.Content.Count(), 1);
    // A layout taken from the file has no GUID, unlike one loaded from the database.
    EXPECT_EQ(p.GetGUID(), "");
    // ProgramFolder hands out a reference to shared state that outlives the test, so it is emptied
    // to keep later tests from searching this folder.
    dm_Liste::ProgramFolder().clear();
}

KV_FB_INSTANTIATE(Router);

} // namespace
