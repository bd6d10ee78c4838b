/*
 * Prepares a layout for editing: it lists which properties of an item can be edited and under
 * which German captions, and it converts placeholders between their stored names and the texts a
 * user sees. FillProperties enters general captions first and class-specific ones afterwards,
 * relying on Add to replace an entry of the same name. TranslateLines works through
 * TranslatePlaceholders, which hands each bracketed name to NameToDisplay or DisplayToName; a name
 * that neither knows passes through unchanged. The translators only read the layout.
 */
#include "printing/hvsPrintEditTools.h"

#include "printing/hvsPrintExt.h"
#include "printing/hvsPrintGrid.h"
#include "printing/hvsPrintStd.h"

#include <algorithm>

// Turns a property value into the index of its choice. Without a Values table the two are the same
// number; with {pvNever, pvAlways, pvFirstLast, pvSequence}, that is {3, 0, 1, 2}, the value
// pvSequence (2) gives choice 3.
int ThvsPrintProperty::ChoiceOf(int value) const
{
    if (Values.empty())
        return value >= 0 && value < Choices.size() ? value : -1;
    for (size_t k = 0; k < Values.size(); ++k)
        if (Values[k] == value)
            return int(k);
    // The value is not on offer, for example pvFirstLast for an item in the content, where only
    // pvNever and pvAlways can be chosen.
    return -1;
}

// The reverse of ChoiceOf, for a real choice only. An index of -1 raises std::out_of_range when
// there is a Values table and is returned as it is when there is none.
int ThvsPrintProperty::ValueOf(int choice) const
{
    return Values.empty() ? choice : Values.at(size_t(choice));
}

void ThvsPrintPropertyList::Add(const QString &name, const QString &caption)
{
    for (ThvsPrintProperty &p : items_)
        if (p.Name == name) {
            // Only the caption changes; the position in the list and any choices entered before
            // remain.
            p.Caption = caption;
            return;
        }
    items_.push_back({name, caption, {}, {}});
}

void ThvsPrintPropertyList::Add(const QString &name, const QString &caption, const QStringList &choices, std::vector<int> values)
{
    for (ThvsPrintProperty &p : items_)
        if (p.Name == name) {
            p.Caption = caption;
            p.Choices = choices;
            // The vector is moved from here, so the function has to return before reaching the
            // push_back below.
            p.Values = std::move(values);
            return;
        }
    items_.push_back({name, caption, choices, std::move(values)});
}

// Entries with equal captions keep the order in which they were added.
void ThvsPrintPropertyList::Sort()
{
    std::stable_sort(items_.begin(), items_.end(), [](const ThvsPrintProperty &a, const ThvsPrintProperty &b) {
        // Compares character codes and not by German rules, so umlauts come after z: "Länge" is
        // placed after "Links".
        return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0;
    });
}

// The result points into items_, so it must not be kept across a later Add or Sort.
const ThvsPrintProperty *ThvsPrintPropertyList::Find(const QString &name) const
{
    for (const ThvsPrintProperty &p : items_)
        if (p.Name == name)
            return &p;
    return nullptr;
}

// The caption must match exactly, including case; if two entries share one, the first is returned.
const ThvsPrintProperty *ThvsPrintPropertyList::FindCaption(const QString &caption) const
{
    for (const ThvsPrintProperty &p : items_)
        if (p.Caption == caption)
            return &p;
    return nullptr;
}

namespace hvsPrintEditTools {

namespace {

// Parallel to the four choice texts in FillProperties, which begin with "nicht drucken", whereas
// the enum begins with pvAlways. Both orders must be changed together.
const std::vector<int> kVisibleValues = {pvNever, pvAlways, pvFirstLast, pvSequence};

struct BuiltIn {
    const char *name;
    const char *caption;
};
// The captions contain an umlaut and are read as UTF-8; the names are plain ASCII. NameToDisplay
// and DisplayToName share this table, which keeps the two directions in step.
const BuiltIn kBuiltIns[] = {{"PageNo", "Seite"}, {"Pages", "Seitenzähler"}, {"Date", "Datum"}, {"Time", "Zeit"}};

// The order makes the index equal the bool: 0 is "Nein", 1 is "Ja".
QStringList boolChoices() { return {QStringLiteral("Nein"), QStringLiteral("Ja")}; }

} // namespace

void FillProperties(ThvsPrintItem &item, ThvsPrintPropertyList &list)
{
    // Asks the item for its published properties, so a general caption appears only where the item
    // really has that property.
    auto has = [&](const char *n) { return item.FindProp(QString::fromLatin1(n)) != nullptr; };
    auto add = [&](const char *n, const QString &caption) {
        if (has(n))
            list.Add(QString::fromLatin1(n), caption);
    };
    const bool isPage = dynamic_cast<ThvsPrintPage *>(&item) != nullptr;
    const bool isPaper = dynamic_cast<ThvsPrintPaper *>(&item) != nullptr;
    auto *asList = dynamic_cast<ThvsPrintList *>(&item);
    auto *head = dynamic_cast<ThvsPrintHeadFoot *>(&item);
    // True only for a direct child of the content; an item inside a nested container does not
    // count. For such a child Top is worded as a distance, not a position.
    const bool inContent = item.Owner() && dynamic_cast<ThvsPrintContent *>(item.Owner());

    add("Left", QStringLiteral("Links"));
    add("Top", inContent ? QStringLiteral("Abstand Oben") : QStringLiteral("Oben"));
    add("Height", QStringLiteral("Höhe"));
    add("Width", QStringLiteral("Weite"));
    add("Font", QStringLiteral("Schriftart"));
    add("Pen", QStringLiteral("Stift"));
    add("Color", QStringLiteral("Farbe"));
    add("Text", QStringLiteral("Text"));
    add("Variable", QStringLiteral("Variable"));
    add("Table", QStringLiteral("Tabelle"));
    // No value table is given, so these texts must follow the order of TPrintJustify.
    if (has("Justify"))
        list.Add(QStringLiteral("Justify"), QStringLiteral("Ausrichtung"),
                 {QStringLiteral("Zentriert"), QStringLiteral("Links"), QStringLiteral("Rechts"), QStringLiteral("Blocksatz")});

    // The page gets no row for Visible. For other items the wording follows the kind of the list
    // they belong to, and a kind other than 1, 2 or 3 gives no row either.
    if (has("Visible") && !isPage) {
        const int kind = item.ListKind();
        const QString drucken = QStringLiteral("Drucken");
        if (kind == 1)
            list.Add(QStringLiteral("Visible"), drucken,
                     {QStringLiteral("nicht drucken"), QStringLiteral("immer drucken"), QStringLiteral("nur 1. Seite"), QStringLiteral("ab 2. Seite")},
                     kVisibleValues);
        else if (kind == 3)
            list.Add(QStringLiteral("Visible"), drucken,
                     {QStringLiteral("nicht drucken"), QStringLiteral("immer drucken"), QStringLiteral("nur letzte Seite"), QStringLiteral("nicht letzte Seite")},
                     kVisibleValues);
        else if (kind == 2 && !dynamic_cast<ThvsPrintContent *>(&item))
            list.Add(QStringLiteral("Visible"), drucken, boolChoices(), {pvNever, pvAlways});
    }
    if (!asList && !isPage && !isPaper)
        add("Description", QStringLiteral("Beschreibung"));

    // Height and Width were already added above as "Höhe" and "Weite"; adding them again renames
    // them in place to the paper's length and width.
    if (isPage) {
        list.Add(QStringLiteral("MarginLeft"), QStringLiteral("Rand links"));
        list.Add(QStringLiteral("MarginTop"), QStringLiteral("Rand oben"));
        list.Add(QStringLiteral("MarginRight"), QStringLiteral("Rand rechts"));
        list.Add(QStringLiteral("MarginBottom"), QStringLiteral("Rand unten"));
        // The index is stored as the value, so the texts follow TPaperFormat; the same holds for
        // the orientation below.
        list.Add(QStringLiteral("PaperFormat"), QStringLiteral("Papierformat"),
                 {QStringLiteral("Benutzerdefiniert"), QStringLiteral("A5"), QStringLiteral("A4"), QStringLiteral("A3")});
        list.Add(QStringLiteral("Orientation"), QStringLiteral("Papierausrichtung"), {QStringLiteral("Hochformat"), QStringLiteral("Querformat")});
        list.Add(QStringLiteral("Height"), QStringLiteral("Papierlänge"));
        list.Add(QStringLiteral("Width"), QStringLiteral("Papierbreite"));
    }
    if (head)
        list.Add(QStringLiteral("Height2"), head->Kind() == 1 ? QStringLiteral("Höhe 1.Seite") : QStringLiteral("Höhe l.Seite"));
    // For a line the general "Weite" becomes "Länge", which works only because this runs after the
    // general captions.
    if (dynamic_cast<ThvsPrintHLine *>(&item))
        list.Add(QStringLiteral("Width"), QStringLiteral("Länge"));
    if (dynamic_cast<ThvsPrintVLine *>(&item))
        list.Add(QStringLiteral("Height"), QStringLiteral("Länge"));
    if (dynamic_cast<ThvsPrintCustomBox *>(&item))
        list.Add(QStringLiteral("Frame"), QStringLiteral("Rahmen"), boolChoices());
    if (dynamic_cast<ThvsPrintDBBox *>(&item))
        list.Add(QStringLiteral("Distance"), QStringLiteral("Zwischenabstand"));
    if (dynamic_cast<ThvsPrintVariable *>(&item))
        list.Add(QStringLiteral("AlwaysPrint"), QStringLiteral("leere Var. dr."), boolChoices());
    if (dynamic_cast<ThvsPrintGraphic *>(&item))
        list.Add(QStringLiteral("Picture"), QStringLiteral("Bild"));
    if (dynamic_cast<ThvsPrintBreak *>(&item))
        list.Add(QStringLiteral("MinHeight"), QStringLiteral("weniger als..."));
    if (dynamic_cast<ThvsPrintAdress *>(&item)) {
        const std::pair<const char *, const char *> rows[] = {{"Absender", "Absender"}, {"Anrede", "Anrede"}, {"Name1", "Name 1"},
                                                               {"Name2", "Name 2"},     {"PLZ", "PLZ"},       {"ORT", "Ort"},
                                                               {"Ortsteil", "Ortsteil"}, {"Strasse", "Straße"}, {"Land", "Land"}};
        for (const auto &[n, c] : rows)
            list.Add(QString::fromLatin1(n), QString::fromUtf8(c));
    }
    // These rows are added without asking the item whether it has the property, so a property
    // renamed in the grid must be renamed here too.
    if (dynamic_cast<ThvsPrintGrid *>(&item)) {
        list.Add(QStringLiteral("Columns"), QStringLiteral("Aufbau"));
        list.Add(QStringLiteral("AlternativeText"), QStringLiteral("leerer Tabelle"));
        list.Add(QStringLiteral("EinSatzProSeite"), QStringLiteral("1 Satz pro Seite"), boolChoices());
        list.Add(QStringLiteral("Shadow"), QStringLiteral("Einfärbung"));
        list.Add(QStringLiteral("GroupBy"), QStringLiteral("Gruppieren nach"));
        list.Add(QStringLiteral("Ascending"), QStringLiteral("Grupp. \"A\"..\"Z\""), boolChoices());
        list.Add(QStringLiteral("OrderBy"), QStringLiteral("Sortierung nach"));
        list.Add(QStringLiteral("OrderByAscending"), QStringLiteral("Sort. \"A\"..\"Z\""), boolChoices());
    }
}

// A variable is tried first, so one named like a built-in hides it; then the built-ins, then "data
// set|field". An unknown or blank name comes back untouched, with its outer spaces.
QString NameToDisplay(const ThvsPrint &print, const QString &rawName)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return rawName;
    if (const ThvsPrintVariableItem *v = print.Variables.Find(name))
        if (!v->DisplayName().isEmpty())
            return v->DisplayName();
    for (const BuiltIn &b : kBuiltIns)
        if (name.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(b.caption);
    // The first bar splits the name. With a data set K described as "Kunden", "K|RecNo" becomes
    // "Kunden->Satznummer".
    const qsizetype bar = name.indexOf(QLatin1Char('|'));
    if (bar >= 0)
        if (const ThvsPrintDataSetItem *e = print.DataSets.FindByDataSetName(name.left(bar))) {
            const QString field = name.mid(bar + 1);
            if (field.compare(QLatin1String("RecNo"), Qt::CaseInsensitive) == 0)
                return e->Description + QStringLiteral("->Satznummer");
            // Hidden fields keep their raw name, matching DisplayToName, which does not find them
            // by label either.
            if (TField *f = e->DataSet()->FindField(field); f && f->Visible)
                return e->Description + QStringLiteral("->") + f->DisplayLabel();
        }
    return rawName;
}

// Tries the same sources in the same order and returns the name as defined, so "pageno" shown as
// "Seite" comes back as "PageNo".
QString DisplayToName(const ThvsPrint &print, const QString &display)
{
    const QString text = display.trimmed();
    if (text.isEmpty())
        return display;
    for (int k = 0; k < print.Variables.Count(); ++k) {
        const ThvsPrintVariableItem *v = print.Variables.GetItem(k);
        // A variable without a name is skipped, since returning it would empty the placeholder.
        if (!v->Name.isEmpty() && v->DisplayName().compare(text, Qt::CaseInsensitive) == 0)
            return v->Name;
    }
    const qsizetype arrow = text.indexOf(QLatin1String("->"));
    if (arrow < 0) {
        for (const BuiltIn &b : kBuiltIns)
            if (text == QString::fromUtf8(b.caption))
                return QString::fromLatin1(b.name);
        return display;
    }
    // The arrow is two characters long: in "Kunden->Ort" it stands at 6, so the label starts at 8.
    const QString desc = text.left(arrow), label = text.mid(arrow + 2);
    for (int k = 0; k < print.DataSets.Count(); ++k) {
        const ThvsPrintDataSetItem *e = print.DataSets.GetItem(k);
        // The description ignores case, the label below does not. If no field fits, the search
        // goes on to further data sets with the same description.
        if (!e->DataSet() || e->Description.compare(desc, Qt::CaseInsensitive) != 0)
            continue;
        if (label == QLatin1String("Satznummer"))
            return e->DataSet()->Name + QStringLiteral("|RecNo");
        for (int f = 0; f < e->DataSet()->FieldCount(); ++f) {
            TField *fd = e->DataSet()->Fields(f);
            if (fd->Visible && fd->DisplayLabel() == label)
                return e->DataSet()->Name + QLatin1Char('|') + fd->FieldName();
        }
    }
    return display;
}

// Copies the text character by character and collects what follows a "[" in name until the "]"
// arrives. A "]" without an open bracket is ordinary text.
QString TranslatePlaceholders(const ThvsPrint &print, const QString &text, bool toDisplay)
{
    QString result, name;
    bool open = false;
    for (QChar c : text) {
        if (c == QLatin1Char('[')) {
            // A second "[" shows that the first was plain text, so it is written out as it stood:
            // "[a[Date]" becomes "[a[Datum]".
            if (open)
                result += QLatin1Char('[') + name;
            name.clear();
            open = true;
        } else if (c == QLatin1Char(']') && open) {
            result += QLatin1Char('[') + (toDisplay ? NameToDisplay(print, name) : DisplayToName(print, name)) + QLatin1Char(']');
            name.clear();
            open = false;
        } else if (open) {
            name += c;
        } else {
            result += c;
        }
    }
    // A bracket still open at the end is no placeholder; without this step the rest of the text
    // would be lost.
    if (open)
        result += QLatin1Char('[') + name;
    return result;
}

// Each line is translated on its own, so a placeholder cannot run across a line break, and the
// number and order of lines stay the same.
QStringList TranslateLines(const ThvsPrint &print, const QStringList &lines, bool toDisplay)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString &l : lines)
        out << TranslatePlaceholders(print, l, toDisplay);
    return out;
}

// A fixed width wins. Otherwise the table reaches from its Left to the right margin: with Width
// 21, MarginRight 1.5 and Left 2 that is 17.5.
double AvailableWidth(const ThvsPrint &print, const ThvsPrintItem &table)
{
    if (table.Width > 0)
        return table.Width;
    const ThvsPrintPage &pg = print.Page;
    if (pg.Orientation == poPortrait) {
        const double w = pg.Width - pg.MarginRight - table.Left;
        // If Left lies beyond the right margin nothing would remain, so the full width between the
        // margins is used instead.
        return w > 0 ? w : pg.Width - pg.MarginLeft - pg.MarginRight;
    }
    // In landscape the page's Height runs across, and the bottom and top margins take the place of
    // the right and left ones.
    const double w = pg.Height - pg.MarginBottom - table.Left;
    return w > 0 ? w : pg.Height - pg.MarginTop - pg.MarginBottom;
}

} // namespace hvsPrintEditTools
