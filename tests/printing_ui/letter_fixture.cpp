/*
 * Fills two in-memory data sets, wires them to a print layout and composes a sample letter in it;
 * further helpers read a PDF back as text, save widget pictures and reach into the table editor.
 * bind hands the layout pointers to the sets inside Data, so the Data object has to outlive the
 * layout's use of them. build calls bind first and then adds items that refer to fields by set and
 * field name, such as qLieferant|NAME. Delivery rows are computed from their index, so the data is
 * the same in each run.
 */
#include "letter_fixture.h"

#include "platform/ui/kv_gui_test.h"
#include "printing/ui/hvsPrintEdit3.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QWidget>

namespace letter {

Data::Data(int deliveries)
{
    lieferant.Name = QStringLiteral("qLieferant");
    lieferant.AddField(QStringLiteral("NAME"), ftString, 40);
    lieferant.AddField(QStringLiteral("ORT"), ftString, 40);
    lieferant.AddField(QStringLiteral("PLZ"), ftString, 5);
    lieferant.Open();
    lieferant.RecIdField()->Visible = false;
    // These labels are what the editor shows in place of field names: the entry "Lieferant" and
    // the label "Ort" give "Lieferant->Ort" in its lists.
    lieferant.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("Name"));
    lieferant.FieldByName(QStringLiteral("ORT"))->SetDisplayLabel(QStringLiteral("Ort"));
    lieferant.Append();
    lieferant.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Hof Brandstätter"));
    lieferant.FieldByName(QStringLiteral("ORT"))->SetAsString(QStringLiteral("Wiesenfeld"));
    lieferant.FieldByName(QStringLiteral("PLZ"))->SetAsString(QStringLiteral("84567"));
    lieferant.Post();

    milch.Name = QStringLiteral("qMilch");
    milch.AddField(QStringLiteral("TOUR"), ftString, 10);
    milch.AddField(QStringLiteral("DATUM"), ftDate);
    milch.AddField(QStringLiteral("MENGE"), ftInteger);
    milch.AddField(QStringLiteral("INTERN"), ftInteger);
    milch.Open();
    milch.RecIdField()->Visible = false;
    milch.FieldByName(QStringLiteral("TOUR"))->SetDisplayLabel(QStringLiteral("Tour"));
    milch.FieldByName(QStringLiteral("DATUM"))->SetDisplayLabel(QStringLiteral("Datum"));
    milch.FieldByName(QStringLiteral("MENGE"))->SetDisplayLabel(QStringLiteral("Menge"));
    milch.FieldByName(QStringLiteral("INTERN"))->Visible = false;
    // A count of 0 leaves the set open and empty. Row k = 4 becomes "Tour 2", 2 November 2026, 800
    // + 148 = 948. Tours alternate from row to row, so the rows of one tour do not lie next to
    // each other in the set.
    for (int k = 0; k < deliveries; ++k) {
        milch.Append();
        milch.FieldByName(QStringLiteral("TOUR"))->SetAsString(QStringLiteral("Tour %1").arg(k % 3 + 1));
        milch.FieldByName(QStringLiteral("DATUM"))->SetAsDate(QDate(2026, 11, 1).addDays(k / 3));
        milch.FieldByName(QStringLiteral("MENGE"))->SetAsInteger(800 + (k * 37) % 400);
        milch.FieldByName(QStringLiteral("INTERN"))->SetAsInteger(k);
        milch.Post();
    }
}

void bind(ThvsPrint &p, Data &d)
{
    // Layouts bound here share one GUID, so a file saved from one can be loaded into another; the
    // editor refuses a file that carries a different one.
    p.SetGUID(kGuid);
    ThvsPrintDataSetItem *l = p.DataSets.Add();
    l->Description = QStringLiteral("Lieferant");
    l->SetDataSet(&d.lieferant);
    l->OnlyOneRecord = true;
    ThvsPrintDataSetItem *m = p.DataSets.Add();
    m->Description = QStringLiteral("Milch");
    m->SetDataSet(&d.milch);
}

void build(ThvsPrint &p, Data &d)
{
    bind(p, d);
    p.Page.SetPaperFormat(pfA4);
    p.Page.MarginLeft = 2;
    p.Page.MarginRight = 1.5;
    p.Page.MarginTop = 1;
    p.Page.MarginBottom = 1;
    p.Page.Head.Height = 2;
    // The address and the box start at 2.5, below Height but well inside Height2.
    p.Page.Head.Height2 = 8;
    auto *title = add<ThvsPrintText>(p.Page.Head);
    title->Text = QStringLiteral("Molkerei Talblick");
    title->Font.Size = 16;
    title->Font.Style = fsBold;
    title->Left = 0;
    title->Top = 0.3;
    auto *adr = add<ThvsPrintAdress>(p.Page.Head);
    adr->Description = QStringLiteral("Anschrift");
    adr->Top = 2.5;
    adr->Absender = QStringLiteral("Molkerei Talblick, Am Bach 1, 84000 Talblick");
    adr->Name1 = QStringLiteral("qLieferant|NAME");
    adr->PLZ = QStringLiteral("qLieferant|PLZ");
    adr->ORT = QStringLiteral("qLieferant|ORT");
    auto *box = add<ThvsPrintBox>(p.Page.Head);
    box->Description = QStringLiteral("Datumsbox");
    box->Left = 12;
    box->Top = 2.5;
    box->Width = 5;
    box->Height = 1.2;
    box->Frame = true;
    auto *boxText = add<ThvsPrintText>(*box);
    boxText->Text = QStringLiteral("Abrechnung");
    boxText->Left = 0.2;
    boxText->Top = 0.2;

    auto *memo = add<ThvsPrintMemo>(p.Page.Content);
    memo->Description = QStringLiteral("Anschreiben");
    // Four lines, the empty one included, which the editor counts as "4 Zeile(n)". Placeholders
    // are stored by name here, while the text dialog shows [Datum] and [Lieferant->Name].
    memo->Text = QStringList{QStringLiteral("Talblick, den [Date]"), QString(),
                             QStringLiteral("Sehr geehrte Damen und Herren,"),
                             QStringLiteral("anbei die Milchanlieferungen von [qLieferant|NAME].")};
    auto *grid = add<ThvsPrintGrid>(p.Page.Content);
    grid->Description = QStringLiteral("Anlieferungen");
    grid->Top = 0.5;
    grid->SetTable(QStringLiteral("qMilch"));
    grid->GroupBy = QStringLiteral("qMilch|TOUR");
    auto col = [&](const QString &titel, double w, const QString &field) {
        ThvsPrintGridColumn *c = grid->Columns.Add();
        c->Titel = titel;
        c->Width = w;
        c->Fields.Add()->FieldName = field;
    };
    col(QStringLiteral("Tour"), 3, QStringLiteral("qMilch|TOUR"));
    col(QStringLiteral("Datum"), 3, QStringLiteral("qMilch|DATUM"));
    col(QStringLiteral("Menge|in kg"), 3, QStringLiteral("qMilch|MENGE"));
    ThvsPrintGridSumCell *s = grid->Sum.Add()->Columns.Add();
    s->Titel = QStringLiteral("Summe");
    // As wide as the three columns of 3 together.
    s->Width = 9;
    s->Typ = crSum;
    s->FieldName = QStringLiteral("qMilch|MENGE");
    auto *pageNo = add<ThvsPrintVariable>(p.Page.Foot);
    pageNo->Text = QStringLiteral("Seite");
    pageNo->Variable = QStringLiteral("PageNo");
    pageNo->Left = 15;
    pageNo->Top = 0.3;
}

QStringList pdfText(const QString &file)
{
    QProcess proc;
    // The final "-" sends the text to standard output, so no second file is left behind.
    proc.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    proc.waitForFinished(60000);
    QStringList pages = QString::fromUtf8(proc.readAllStandardOutput()).split(QLatin1Char('\f'));
    // A form feed ends each page, so "A\fB\f" splits into three pieces and the blank last one is
    // dropped. Empty output ends as an empty list, so check the size before taking a page.
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

void shot(QWidget *w, const QString &name)
{
    // Without the variable the call does nothing, so tests may take pictures unconditionally. A
    // picture of the same name is overwritten.
    const QString dir = qEnvironmentVariable("KV_UI_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

TGridView *tableView(QWidget *editor) { return kvguitest::ChildNamed<TGridView>(editor, "GridView"); }

QAction *tableCommand(QWidget *editor, const QString &caption)
{
    QAction *a = kvguitest::ActionOf(editor, caption);
    // Throwing instead of returning null lets callers chain trigger() directly onto the result.
    if (!a)
        throw std::runtime_error("the table editor has no command " + caption.toStdString());
    return a;
}

} // namespace letter
