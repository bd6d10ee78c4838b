// The printed schema description of the product schema, saved as PDF and read back with pdftotext.
#include "database/tools/ui/fm_DatenbankDruck.h"
#include "database/product/kvSchema.h"
#include "database/schema/hvsIBDef.h"
#include "support/kv_test.h"
#include "platform/ui/kv_gui_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace hvsIBDefDruck;

namespace {

// The text of the PDF's pages from..to (0: to the end), columns kept on their lines.
QString pdfText(const QString &pdf, int from = 1, int to = 0)
{
    // The option -layout keeps table columns side by side on one line, which the patterns matching
    // whole heading rows rely on.
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(from)};
    // Without -l pdftotext reads to the last page, so 0 simply leaves the option out.
    if (to > 0)
        args << QStringLiteral("-l") << QString::number(to);
    // The trailing "-" sends the text to standard output, from where it is read below, instead of
    // into a file.
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // This is also false when pdftotext cannot be started. The check does not end the test, so the
    // caller then goes on with an empty text.
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Holds the product schema, extended by one procedure, and a temporary folder for the PDFs. The
// tests render a document from def_, write it with pdf() and search the text that pdfText() reads
// back.
class SchemaDruck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The schema is filled first and the test's own description and procedure are put on top
        // of it.
        kvSchema::Fill(def_);
        def_.Description = QStringLiteral("Korvanel Testschema");
        // a procedure without parameters, which the collective print of the heads skips
        TProcedureItem &p = def_.StoredProcedure.Add(QStringLiteral("KVP_OHNE_PARAMETER"));
        p.Description = QStringLiteral("ohne Parameter");
        // The text starts with AS and has no parenthesised list before it, which is what makes the
        // procedure one without parameters.
        p.Text = {QStringLiteral("AS"), QStringLiteral("BEGIN"), QStringLiteral("  EXIT;"), QStringLiteral("END")};
    }
    // The name becomes the file name in the test's folder, so a test that prints twice passes two
    // names, such as "kopf" and "voll".
    QString pdf(const kv::report::Document &doc, const char *name)
    {
        const QString file = dir_.file(QString::fromLatin1(name) + QStringLiteral(".pdf"));
        kv::report::writePdf(doc, file);
        return file;
    }
    // A section begins with its title under the page frame.
    bool hasSection(const QString &text, const QString &title)
    {
        // The title must stand alone on its line. A row of an overview table that holds the name
        // followed by its description does not match, so a procedure can be listed there and still
        // count as having no section. Escaping keeps special characters in a title literal.
        return text.contains(QRegularExpression(QStringLiteral("\\n\\s*%1\\s*\\n").arg(QRegularExpression::escape(title))));
    }
    THvsIBDef def_;
    kvtest::TempDir dir_;
};

TEST_F(SchemaDruck, CollectivePrintWithTitlesFrameAndTemporaryTables)
{
    TOptions o;
    // A fixed date makes the printed day predictable: it must appear as 14.12.2026 below.
    o.Heute = QDate(2026, 12, 14);
    o.Proceduren = TProceduren::NurUebersicht;
    const auto doc = RenderAll(def_, o);
    const QString text = pdfText(pdf(doc, "sammeldruck"));
    // Each entry is the heading row of one kind of table, spelled exactly as printed. The " +"
    // between the words allows for any column width, and "Nr\\." escapes the dot so that it
    // matches literally.
    for (const char *titles : {"Domain +DataType +Size +Dec +Check +Description", "Generator +Start +Descreption",
                               "Exception +Meldung +Descreption", "Nr\\. +Table +Description", "Procedure +Descreption",
                               "Field +Domain +Default +<>0 +PK +U +Description", "Index +Fields +Desc +U +Description",
                               "ForeignKey +Field +Referenz +Del +Upd +Description", "Trigger +Typ +Description"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromLatin1(titles)))) << titles;
    EXPECT_TRUE(text.contains(QStringLiteral("Typ: Global Tempory Table Transaction")));
    EXPECT_TRUE(text.contains(QStringLiteral("Typ: Global Tempory Table Connection")));
    EXPECT_TRUE(text.contains(QStringLiteral("Seite: 1")));
    // The number on the last page must equal the page count of the rendered document.
    EXPECT_TRUE(text.contains(QStringLiteral("Seite: %1").arg(doc.pages.size())));
    EXPECT_TRUE(text.contains(QStringLiteral("14.12.2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("Korvanel Testschema")));
    EXPECT_TRUE(hasSection(text, QStringLiteral("KV_PROBE")));
    // "nur Übersicht": no procedure section of its own
    EXPECT_FALSE(hasSection(text, QStringLiteral("KVP_OHNE_PARAMETER")));
}

TEST_F(SchemaDruck, HeaderRowRepeatsAfterAPageBreak)
{
    // the 128 procedures do not fit one page
    const auto doc = Render(def_, TopNodes(def_)[7], TOptions());
    // With a single page there would be no break to test, so the test stops here.
    ASSERT_GE(doc.pages.size(), 2u);
    const QString file = pdf(doc, "tables");
    // Pages are read one at a time, counted from 1 as pdftotext does. A heading on page 1 can
    // therefore not stand in for one missing on page 2.
    for (int page = 1; page <= int(doc.pages.size()); ++page) {
        const QString text = pdfText(file, page, page);
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Procedure +Descreption")))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Seite: %1").arg(page)));
    }
}

TEST_F(SchemaDruck, HeadsOfProceduresSkipThoseWithoutParameters)
{
    TOptions o;
    o.Proceduren = TProceduren::Kopf;
    const QString kopf = pdfText(pdf(RenderAll(def_, o), "kopf"));
    EXPECT_FALSE(hasSection(kopf, QStringLiteral("KVP_OHNE_PARAMETER")));
    EXPECT_TRUE(kopf.contains(QRegularExpression(QStringLiteral("Name +Typ"))));
    // Either the parameter ALIEF_MOLK or another input parameter starting with A and followed by a
    // type in lower case will do.
    EXPECT_TRUE(kopf.contains(QRegularExpression(QStringLiteral("\\bIN +ALIEF_MOLK"))) ||
                kopf.contains(QRegularExpression(QStringLiteral("\\bIN +A[A-Z_]+ +[a-z]"))));
    EXPECT_TRUE(kopf.contains(QRegularExpression(QStringLiteral("\\bOUT +[A-Z_]+ +[a-z]"))));
    // The same options now ask for the full print, in which the procedure skipped above must get
    // its section and its body.
    o.Proceduren = TProceduren::Vollstaendig;
    const QString voll = pdfText(pdf(RenderAll(def_, o), "voll"));
    EXPECT_TRUE(hasSection(voll, QStringLiteral("KVP_OHNE_PARAMETER")));
    EXPECT_TRUE(voll.contains(QStringLiteral("EXIT;")));
}

TEST(SchemaDruckParameters, InAndOutWithTypesInLowerCase)
{
    // The first line declares two inputs and the second one output, so three parameters come back,
    // inputs first.
    const auto p = Parameters({QStringLiteral("(ALIEF INTEGER, AWERT NUMERIC(9,4))"), QStringLiteral("RETURNS (NAME VARCHAR(40))"),
                               QStringLiteral("AS"), QStringLiteral("BEGIN SUSPEND; END")});
    ASSERT_EQ(p.size(), 3u);
    // Direction, name and type are joined to compare them in one go: "IN" + "ALIEF" + "integer".
    EXPECT_EQ(p[0].Richtung + p[0].Name + p[0].Typ, QStringLiteral("INALIEFinteger"));
    // The comma inside NUMERIC(9,4) belongs to the type and must not split the parameter in two.
    EXPECT_EQ(p[1].Typ, QStringLiteral("numeric(9,4)"));
    EXPECT_EQ(p[2].Richtung + p[2].Name + p[2].Typ, QStringLiteral("OUTNAMEvarchar(40)"));
    EXPECT_TRUE(Parameters({QStringLiteral("AS"), QStringLiteral("BEGIN END")}).empty());
}

TEST_F(SchemaDruck, SortingKeepsTheFieldOrder)
{
    TOptions o;
    o.Sortieren = true;
    const TTableItem *probe = def_.Table.Find(QStringLiteral("KV_PROBE"));
    const QString text = pdfText(pdf(Render(def_, TNode{QStringLiteral("KV_PROBE"), nullptr, probe}, o), "probe"));
    // Starting at -1 lets the first field stand anywhere. A field that is not found also yields
    // -1, which is never greater than last, so a missing field fails just like one out of order.
    qsizetype last = -1;
    for (int i = 0; i < probe->Fields.Count(); ++i) {
        // The line break before the name and the blank after it tie the match to a whole name at
        // the start of a row, not to a longer name that begins the same way.
        const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("\\n\\s*%1 ").arg(probe->Fields[i]->Name())));
        EXPECT_GT(at, last) << probe->Fields[i]->Name().toStdString();
        last = at;
    }
}

TEST_F(SchemaDruck, WindowRendersTheChosenNodeAndTheCollectivePrint)
{
    TfmDatenbankDruck form(nullptr, def_);
    form.show();
    EXPECT_EQ(kvguitest::ChildNamed<QComboBox>(&form, "cbProceduren")->currentText(), QStringLiteral("nur Übersicht"));
    EXPECT_EQ(kvguitest::ChildNamed<QTreeWidget>(&form, "tvDef")->topLevelItemCount(), 9);
    // Selecting a node is enough to render it, no button is pressed. Indexes start at 0, so this
    // is the first child of the sixth top-level node.
    kvguitest::ChildNamed<QTreeWidget>(&form, "tvDef")->setCurrentItem(kvguitest::ChildNamed<QTreeWidget>(&form, "tvDef")->topLevelItem(5)->child(0));
    EXPECT_GE(form.Document().pages.size(), 1u);
    EXPECT_EQ(kvguitest::ChildNamed<QLabel>(&form, "sbStatus")->text(), QStringLiteral("Seite 1/%1").arg(form.Document().pages.size()));
    kvguitest::ChildNamed<QToolButton>(&form, "tbSammeldruck")->click();
    // The count is kept because the status text after paging must still show the same total.
    const int pages = int(form.Document().pages.size());
    EXPECT_GT(pages, 5);
    EXPECT_TRUE(kvguitest::ChildNamed<QToolButton>(&form, "tbSammeldruck")->isEnabled());
    EXPECT_TRUE(kvguitest::ChildNamed<QToolButton>(&form, "tbDrucken")->isEnabled());
    // The collective print starts on its first page, so there is no previous page to go to.
    EXPECT_FALSE(kvguitest::ChildNamed<QToolButton>(&form, "tbVorige")->isEnabled());
    kvguitest::ChildNamed<QToolButton>(&form, "tbNaechste")->click();
    EXPECT_EQ(form.PageNo(), 2);
    EXPECT_EQ(kvguitest::ChildNamed<QLabel>(&form, "sbStatus")->text(), QStringLiteral("Seite 2/%1").arg(pages));
    const QString file = dir_.file(QStringLiteral("beschreibung.txt"));
    // The name is given with the ending .txt on purpose: the file must be saved as
    // beschreibung.pdf.
    form.SavePdf(file);
    EXPECT_TRUE(QFileInfo::exists(dir_.file(QStringLiteral("beschreibung.pdf"))));
    if (const QString dir = qEnvironmentVariable("KV_UI_SHOTS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        form.grab().save(QDir(dir).filePath(QStringLiteral("fmDatenbankDruck.png")));
    }
}

} // namespace
