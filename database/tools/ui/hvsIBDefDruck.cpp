/*
 * Turns a schema definition into a printable document by drawing on a report writer. Render and
 * RenderAll make a list of nodes and hand it to a renderer, which drops the nodes with nothing to
 * print and gives each of the others its own page start and title. A collection becomes one table
 * of its items, a single table becomes up to four tables below each other, and views and
 * procedures become lines of text. The nodes hold bare pointers into the definition, so it must
 * outlive them and must not change its items while they are in use.
 */
#include "database/tools/ui/hvsIBDefDruck.h"

#include "database/schema/hvsIBConst.h"
#include "database/schema/hvsIBDef.h"
#include "platform/report/kv_writer.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace hvsIBDefDruck {

using kv::report::TabJustify;
using kv::report::Writer;
using kv::report::tjCenter;
using kv::report::tjLeft;
using kv::report::tjRight;

namespace {

// Ours, at the left of every page frame.
const QString kNotice = QStringLiteral("Korvanel – Datenbankbeschreibung");
// The body starts 2.1 cm below the top margin, at 1.0 + 2.1 = 3.1 cm, and header() places the
// title 0.2 cm above that. A change of the header's fonts or lines has to fit into this height.
constexpr double kHeaderHeight = 2.1; // cm below the top margin: two lines of 6 points and the title
constexpr int kHeaderShade = 20;
constexpr int kRowShade = 7;

// One column of a printed table. Breite is in cm like the margins, and Titel is read as UTF-8 when
// the header row is printed.
struct TColumn {
    const char *Titel;
    double Breite;
    TabJustify Ausrichtung;
};
using TColumns = std::vector<TColumn>;
using TRows = std::vector<QStringList>;

// The cells of a row are matched to these columns by position alone, so a column added, removed or
// moved here needs the same change where collection(), tableItem() or procedure() builds the rows.
// The widths of a table should add up to no more than the space between the margins: here 4.5 +
// 2.5 + 1 + 0.75 + 2.5 + 6.75 = 18 cm.
const TColumns kDomains = {{"Domain", 4.5, tjLeft}, {"DataType", 2.5, tjLeft}, {"Size", 1, tjRight},
                           {"Dec", 0.75, tjRight},  {"Check", 2.5, tjLeft},    {"Description", 6.75, tjLeft}};
const TColumns kGenerators = {{"Generator", 8, tjLeft}, {"Start", 2, tjRight}, {"Descreption", 8, tjLeft}};
const TColumns kDBTrigger = {{"Trigger", 4, tjLeft}, {"Typ", 4, tjLeft}, {"Descreption", 10, tjLeft}};
const TColumns kExternals = {{"Name", 2, tjLeft}, {"EntryPoint", 3, tjLeft}, {"Input", 6, tjLeft}, {"Output", 2, tjLeft},
                             {"Descreption", 5, tjLeft}};
const TColumns kExceptions = {{"Exception", 5, tjLeft}, {"Meldung", 9, tjLeft}, {"Descreption", 4, tjLeft}};
const TColumns kTables = {{"Nr.", 1, tjRight}, {"Table", 7, tjLeft}, {"Description", 9.5, tjLeft}};
const TColumns kFields = {{"Field", 3.5, tjLeft}, {"Domain", 3.5, tjLeft}, {"Default", 1.75, tjLeft}, {"<>0", 0.75, tjCenter},
                          {"PK", 0.75, tjCenter}, {"U", 0.75, tjCenter},      {"Description", 7, tjLeft}};
const TColumns kIndexes = {{"Index", 6.5, tjLeft}, {"Fields", 4.5, tjLeft}, {"Desc", 1, tjCenter}, {"U", 1, tjCenter},
                           {"Description", 5, tjLeft}};
const TColumns kForeignKeys = {{"ForeignKey", 6.5, tjLeft}, {"Field", 3.5, tjLeft}, {"Referenz", 4, tjLeft},
                               {"Del", 0.75, tjCenter},     {"Upd", 0.75, tjCenter}, {"Description", 2.5, tjLeft}};
const TColumns kTriggers = {{"Trigger", 5.5, tjLeft}, {"Typ", 4, tjCenter}, {"Description", 8.5, tjLeft}};
const TColumns kProcedures = {{"Procedure", 8, tjLeft}, {"Descreption", 10, tjLeft}};
const TColumns kViews = {{"View", 8, tjLeft}, {"Descreption", 10, tjLeft}};
const TColumns kUsers = {{"User", 8, tjLeft}, {"RO", 2, tjCenter}, {"Descreption", 8, tjLeft}};
// The untitled first column takes the direction, "IN" or "OUT".
const TColumns kParameters = {{"", 1, tjCenter}, {"Name", 5, tjLeft}, {"Typ", 9, tjLeft}};

QString x(bool on) { return on ? QStringLiteral("X") : QString(); }
// Zero and negative numbers give an empty cell, so a domain without a size or decimals shows no 0.
QString positive(int v) { return v > 0 ? QString::number(v) : QString(); }

// One letter for the narrow "Del" and "Upd" columns; an action other than the three named ones
// prints as "-".
QString rule(TibForeignKeyAction a)
{
    switch (a) {
    case TibForeignKeyAction::ibfkaCascade:
        return QStringLiteral("C");
    case TibForeignKeyAction::ibfkaSet_Default:
        return QStringLiteral("D");
    case TibForeignKeyAction::ibfkaSet_Null:
        return QStringLiteral("N");
    default:
        return QStringLiteral("-");
    }
}

// Puts the trigger's time and its actions into words: ibtpAfter with the insert and update bits
// gives "after insert or update". Every type other than ibtpAfter reads as "before".
QString firing(const TTriggerItem &t)
{
    QStringList actions;
    if (t.Actions & ibtaInsert)
        actions << QStringLiteral("insert");
    if (t.Actions & ibtaUpdate)
        actions << QStringLiteral("update");
    if (t.Actions & ibtaDelete)
        actions << QStringLiteral("delete");
    return (t.TriggerTyp == TibTriggerTyp::ibtpAfter ? QStringLiteral("after ") : QStringLiteral("before ")) +
           actions.join(QStringLiteral(" or "));
}

// The items of a collection, sorted by name when asked.
std::vector<const ThvsIBDefItem *> items(const ThvsIBDefCollection &c, bool sorted)
{
    std::vector<const ThvsIBDefItem *> out;
    for (int i = 0; i < c.Count(); ++i)
        out.push_back(c.Item(i));
    // The sort ignores case and is stable, so names that differ only in case keep the definition's
    // order. Only the pointers in out are moved, the collection itself stays as it is.
    if (sorted)
        std::stable_sort(out.begin(), out.end(), [](auto *a, auto *b) { return a->DisplayName().compare(b->DisplayName(), Qt::CaseInsensitive) < 0; });
    return out;
}

// Draws one list of nodes into one document. The writer calls back into this object through
// lambdas that hold its address, so it must stay where it is while the writer works.
class TRenderer {
public:
    TRenderer(const THvsIBDef &def, const TOptions &o) : def_(def), o_(o)
    {
        w_.marginLeft = 1.5;
        w_.marginRight = 1.0;
        w_.marginTop = 1.0;
        w_.marginBottom = 1.5;
        // Text on a new page starts below the header, so header() may use the band between the top
        // margin and this line.
        w_.onNewPage = [this] { w_.sectionTop = w_.marginTop + kHeaderHeight; };
        w_.onPrintHeader = [this] { header(); };
    }

    // Filters the nodes, then draws them from within execute(). With sammeldruck the option
    // Proceduren decides how much of a procedure is printed; without it a procedure is printed in
    // full.
    kv::report::Document run(const std::vector<TNode> &nodes, bool sammeldruck)
    {
        // Filtering comes before drawing because each node after the first begins with a page
        // break: an empty one would otherwise leave a page with only a title.
        std::vector<TNode> todo;
        for (const TNode &n : nodes)
            if (renders(n, sammeldruck))
                todo.push_back(n);
        // With nothing to print the result is a default Document, and the writer is not started.
        if (todo.empty())
            return {};
        // The header prints titel_, so the title must be set before the page it belongs to begins:
        // here for the first page, in the loop before newPage(). Pages that a long node adds keep
        // the same title.
        titel_ = todo.front().Text;
        w_.onPrint = [&] {
            bool first = true;
            for (const TNode &n : todo) {
                if (!first) {
                    titel_ = n.Text;
                    w_.newPage();
                }
                first = false;
                // Each node starts again with the body font, whatever the header or the node
                // before has set.
                body();
                node(n, sammeldruck);
            }
        };
        w_.execute();
        return w_.takeDocument();
    }

private:
    void body() { w_.setFont(QStringLiteral("Arial"), 8); }

    // Two small lines, the notice with the page number and the description with the date, and
    // below them the title in 20 points. The date comes from the options, so a caller can fix it
    // by setting Heute.
    void header()
    {
        const double right = w_.pageWidth() - w_.marginRight;
        w_.setFont(QStringLiteral("Arial"), 6);
        w_.yPos = w_.marginTop + w_.lineHeight();
        w_.printLeft(kNotice, w_.marginLeft);
        w_.printRight(QStringLiteral("Seite: %1").arg(w_.currentPage()), right);
        w_.newLine();
        w_.printLeft(def_.Description, w_.marginLeft);
        w_.printRight(o_.Heute.toString(QStringLiteral("dd.MM.yyyy")), right);
        w_.setFont(QStringLiteral("Arial"), 20);
        w_.yPos = w_.marginTop + kHeaderHeight - 0.2;
        w_.printLeft(titel_, w_.marginLeft);
    }

    bool isProcedure(const TNode &n) const { return dynamic_cast<const TProcedureItem *>(n.Item) != nullptr; }

    // Decides whether a node is worth a page: a collection needs at least one item. In the
    // collective print with Kopf a procedure without parameters is left out, since its parameter
    // table would be empty; it still appears in the list of procedures.
    bool renders(const TNode &n, bool sammeldruck) const
    {
        if (n.Collection)
            return n.Collection->Count() > 0;
        if (auto *p = dynamic_cast<const TProcedureItem *>(n.Item); p && sammeldruck && o_.Proceduren == TProceduren::Kopf)
            return !Parameters(p->Text).empty();
        return n.Item != nullptr;
    }

    void line(const QString &text)
    {
        if (w_.linesLeft() < 1)
            w_.newPage();
        w_.printLeft(text, w_.marginLeft);
        w_.newLine();
    }

    // Lays the columns side by side from the left margin, each starting where the one before ends.
    // For kDomains they start at 1.5, 6.0 and 8.5 cm, and so on. The shade belongs to the tabs,
    // which is why they are set anew for every row.
    void setColumns(const TColumns &cols, int shade)
    {
        w_.clearTabs();
        double left = w_.marginLeft;
        for (const TColumn &c : cols) {
            w_.setTab(left, c.Ausrichtung, c.Breite, 5, kv::report::blAll, shade);
            left += c.Breite;
        }
    }

    // Bold applies to the titles only: the font is pushed before and popped after, so the rows go
    // on in the font that was set.
    void headerRow(const TColumns &cols)
    {
        setColumns(cols, kHeaderShade);
        w_.pushFont();
        w_.setStyleBit(kv::report::fsBold, true);
        for (const TColumn &c : cols)
            w_.printTab(QString::fromUtf8(c.Titel));
        w_.popFont();
        w_.newLine();
    }

    // Prints the header row, the rows and a blank line after them. Without rows it prints nothing,
    // not even the header, so callers can pass an empty list for a section that does not exist.
    void table(const TColumns &cols, const TRows &rows)
    {
        if (rows.empty())
            return;
        // Room for three lines is asked for before the first header too, so that it does not stand
        // alone at the foot of a page.
        if (w_.linesLeft() < 3)
            w_.newPage();
        headerRow(cols);
        int n = 0;
        for (const QStringList &r : rows) {
            // fewer than 3 lines left: the table goes on on the next page, under its header again
            if (w_.linesLeft() < 3) {
                w_.newPage();
                headerRow(cols);
            }
            // Every second row is shaded: rows 1, 3 and 5 get 0, rows 2 and 4 get kRowShade. The
            // count runs on over a page break.
            setColumns(cols, n++ % 2 ? kRowShade : 0);
            for (int i = 0; i < int(cols.size()); ++i)
                w_.printTab(r.value(i));
            w_.newLine();
        }
        w_.clearTabs();
        w_.newLine();
    }

    // Chooses the layout by the kind of node: a collection first, then the item's real type. An
    // item of another type prints nothing.
    void node(const TNode &n, bool sammeldruck)
    {
        if (n.Collection)
            collection(*n.Collection);
        else if (auto *t = dynamic_cast<const TTableItem *>(n.Item))
            tableItem(*t);
        else if (auto *p = dynamic_cast<const TProcedureItem *>(n.Item))
            procedure(*p, sammeldruck && o_.Proceduren != TProceduren::Vollstaendig);
        else if (auto *v = dynamic_cast<const TViewItem *>(n.Item)) {
            line(QStringLiteral("Description: ") + v->Description);
            for (const QString &l : v->Text)
                line(l);
        }
    }

    // The collection is recognised by its address within def_, not by its type or its node's text.
    // That is what allows the static_casts below, and it means that a node taken from another
    // definition object prints nothing.
    void collection(const ThvsIBDefCollection &c)
    {
        const bool sorted = o_.Sortieren;
        TRows rows;
        int nr = 0;
        if (&c == &def_.Domain) {
            for (auto *i : items(c, sorted)) {
                auto *d = static_cast<const TDomainItem *>(i);
                rows.push_back({d->Name(), d->DataType(), positive(d->Size()), positive(d->Decimal()), d->Check, d->Description});
            }
            table(kDomains, rows);
        } else if (&c == &def_.Generator) {
            for (auto *i : items(c, sorted)) {
                auto *g = static_cast<const TGeneratorItem *>(i);
                // A start value of 0 is shown as an empty cell.
                rows.push_back({g->Name(), g->Start ? QString::number(g->Start) : QString(), g->Description});
            }
            table(kGenerators, rows);
        } else if (&c == &def_.DBTrigger) {
            for (auto *i : items(c, sorted)) {
                auto *t = static_cast<const TDBTriggerItem *>(i);
                // The trigger type serves as index into the table of words, so the order of the
                // enum and that of the words must agree.
                rows.push_back({t->GetSQLName(), QString::fromLatin1(hvsIBConst::DBTriggerWords[size_t(t->TriggerTyp)]).toLower(),
                                t->Description});
            }
            table(kDBTrigger, rows);
        } else if (&c == &def_.ExternalFunction) {
            for (auto *i : items(c, sorted)) {
                auto *e = static_cast<const TExternalItem *>(i);
                rows.push_back({e->Name(), e->EntryPoint(), e->ParameterList(), e->ResultParameter(), e->Description});
            }
            table(kExternals, rows);
        } else if (&c == &def_.Exceptions) {
            for (auto *i : items(c, sorted)) {
                auto *e = static_cast<const TExceptionItem *>(i);
                rows.push_back({e->Name(), e->Text, e->Description});
            }
            table(kExceptions, rows);
        } else if (&c == &def_.Table) {
            for (auto *i : items(c, sorted))
                rows.push_back({QString::number(++nr), i->DisplayName(), i->Description});
            table(kTables, rows);
        } else if (&c == &def_.StoredProcedure) {
            for (auto *i : items(c, sorted))
                rows.push_back({i->Name(), i->Description});
            table(kProcedures, rows);
        } else if (&c == &def_.View) {
            for (auto *i : items(c, sorted))
                rows.push_back({i->Name(), i->Description});
            table(kViews, rows);
        } else if (&c == &def_.User) {
            for (auto *i : items(c, sorted))
                rows.push_back({i->Name(), x(static_cast<const TUserItem *>(i)->ReadOnly), i->Description});
            table(kUsers, rows);
        }
    }

    // The type line appears only for the two kinds of temporary table. Indexes, foreign keys and
    // triggers follow the sort option, and sections without entries vanish because table() skips
    // empty lists.
    void tableItem(const TTableItem &t)
    {
        if (t.Typ == TTableTyp::ttGlobalTemporyTableTransaction)
            line(QStringLiteral("Typ: Global Tempory Table Transaction"));
        else if (t.Typ == TTableTyp::ttGlobalTemporyTableConnection)
            line(QStringLiteral("Typ: Global Tempory Table Connection"));
        line(QStringLiteral("Description: ") + t.Description);
        w_.newLine();
        TRows rows;
        // fields keep the definition's order
        for (auto *i : items(t.Fields, false)) {
            auto *f = static_cast<const TFieldItem *>(i);
            rows.push_back({f->Name(), f->DomainName(), f->Default, x(f->notNull), x(f->PrimaryIndex()), x(f->Unique), f->Description});
        }
        table(kFields, rows);
        rows.clear();
        for (auto *i : items(t.Indexes, o_.Sortieren)) {
            auto *ix = static_cast<const TIndexItem *>(i);
            QString fields = ix->FieldNames;
            // Several fields are stored with semicolons between them and printed with commas:
            // "A;B" becomes "A,B".
            fields.replace(QLatin1Char(';'), QLatin1Char(','));
            rows.push_back({ix->GetSQLName(), fields, x(ix->Descending), x(ix->Unique), ix->Description});
        }
        table(kIndexes, rows);
        rows.clear();
        for (auto *i : items(t.ForeignKeys, o_.Sortieren)) {
            auto *fk = static_cast<const TForeignKeyItem *>(i);
            rows.push_back({fk->GetSQLName(), fk->Field, fk->ReferenceTable + QStringLiteral("->") + fk->ReferenceField,
                            rule(fk->On_Delete), rule(fk->On_Update), fk->Description});
        }
        table(kForeignKeys, rows);
        rows.clear();
        for (auto *i : items(t.Triggers, o_.Sortieren)) {
            auto *tr = static_cast<const TTriggerItem *>(i);
            rows.push_back({tr->GetSQLName(), firing(*tr), tr->Description});
        }
        table(kTriggers, rows);
    }

    // With kopf only the description and the parameters read from the text are printed, otherwise
    // the description and the whole text line by line.
    void procedure(const TProcedureItem &p, bool kopf)
    {
        line(QStringLiteral("Description: ") + p.Description);
        if (!kopf) {
            for (const QString &l : p.Text)
                line(l);
            return;
        }
        w_.newLine();
        TRows rows;
        for (const TParameter &par : Parameters(p.Text))
            rows.push_back({par.Richtung, par.Name, par.Typ});
        table(kParameters, rows);
    }

    // Only a reference, so the definition must outlive the renderer; the options are copied.
    const THvsIBDef &def_;
    TOptions o_;
    Writer w_;
    QString titel_;
};

// The text between the parenthesis at from and its partner; -1 as end when there is none.
QString enclosed(const QString &s, qsizetype from, qsizetype &end)
{
    // Counting the depth skips inner pairs: from "(a numeric(9,2), b int) returns" comes "a
    // numeric(9,2), b int". The character at from must be the opening parenthesis.
    int depth = 0;
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('('))
            ++depth;
        else if (s[i] == QLatin1Char(')') && --depth == 0) {
            end = i;
            return s.mid(from + 1, i - from - 1);
        }
    }
    end = -1;
    return {};
}

// Cuts a parameter list at its outer commas and appends the parts to out. "a numeric(9,2), B INT"
// gives a with type "numeric(9,2)" and B with type "int": the comma within the parentheses does
// not count, names keep their case and types become lower case.
void split(const QString &list, const QString &richtung, std::vector<TParameter> &out)
{
    int depth = 0;
    QString cur;
    auto flush = [&] {
        // simplified() turns line breaks and runs of blanks into single blanks, so the first blank
        // ends the name even when the list spans several lines. Empty parts are dropped.
        const QString p = cur.simplified();
        cur.clear();
        if (p.isEmpty())
            return;
        const qsizetype blank = p.indexOf(QLatin1Char(' '));
        out.push_back({richtung, blank < 0 ? p : p.left(blank), blank < 0 ? QString() : p.mid(blank + 1).toLower()});
    };
    for (QChar c : list) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0)
            flush();
        else
            cur += c;
    }
    // No comma follows the last parameter, so it is taken here.
    flush();
}

} // namespace

// Finds the lists by the words RETURNS and AS and by the parentheses, without parsing the SQL.
// "create procedure p (a int) returns (b int) as" gives IN a and OUT b, in that order.
std::vector<TParameter> Parameters(const QStringList &procedureText)
{
    std::vector<TParameter> out;
    const QString s = procedureText.join(QLatin1Char('\n'));
    const QString upper = s.toUpper();
    const qsizetype body = upper.indexOf(QRegularExpression(QStringLiteral("\\bAS\\b")));
    const qsizetype returns = upper.indexOf(QRegularExpression(QStringLiteral("\\bRETURNS\\b")));
    const qsizetype head = s.indexOf(QLatin1Char('('));
    qsizetype end = -1;
    // The first parenthesis opens the input list only if it comes before RETURNS and AS. Otherwise
    // it belongs to the output or to the body, and the procedure has no input.
    if (head >= 0 && (returns < 0 || head < returns) && (body < 0 || head < body))
        split(enclosed(s, head, end), QStringLiteral("IN"), out);
    if (returns >= 0 && (body < 0 || returns < body)) {
        const qsizetype open = s.indexOf(QLatin1Char('('), returns);
        if (open >= 0)
            split(enclosed(s, open, end), QStringLiteral("OUT"), out);
    }
    return out;
}

// Children() goes by these texts and RenderAll() by the positions 5 and 7, so renaming or
// reordering the entries affects both.
std::vector<TNode> TopNodes(const THvsIBDef &def)
{
    return {{QStringLiteral("Domain"), &def.Domain, nullptr},
            {QStringLiteral("Generator"), &def.Generator, nullptr},
            {QStringLiteral("DB-Trigger"), &def.DBTrigger, nullptr},
            {QStringLiteral("External Function"), &def.ExternalFunction, nullptr},
            {QStringLiteral("Exception"), &def.Exceptions, nullptr},
            {QStringLiteral("Table"), &def.Table, nullptr},
            {QStringLiteral("View"), &def.View, nullptr},
            {QStringLiteral("Procedure"), &def.StoredProcedure, nullptr},
            {QStringLiteral("User"), &def.User, nullptr}};
}

// Item nodes carry no collection and so have no children, which ends the tree at the second level.
std::vector<TNode> Children(const TNode &node, bool sortieren)
{
    std::vector<TNode> out;
    if (!node.Collection || !(node.Text == QLatin1String("Table") || node.Text == QLatin1String("View") ||
                              node.Text == QLatin1String("Procedure")))
        return out;
    for (const ThvsIBDefItem *i : items(*node.Collection, sortieren))
        out.push_back({i->DisplayName(), nullptr, i});
    return out;
}

kv::report::Document Render(const THvsIBDef &def, const TNode &node, const TOptions &options)
{
    // False for sammeldruck: a procedure chosen alone is printed with its whole text, whatever
    // Proceduren says.
    return TRenderer(def, options).run({node}, false);
}

kv::report::Document RenderAll(const THvsIBDef &def, const TOptions &options)
{
    // The single tables and procedures are appended behind the nine top nodes, so nodes[7] is
    // still "Procedure" after the tables have been added.
    std::vector<TNode> nodes = TopNodes(def);
    for (const TNode &t : Children(nodes[5], options.Sortieren))
        nodes.push_back(t);
    if (options.Proceduren != TProceduren::NurUebersicht)
        for (const TNode &p : Children(nodes[7], options.Sortieren))
            nodes.push_back(p);
    return TRenderer(def, options).run(nodes, true);
}

} // namespace hvsIBDefDruck
