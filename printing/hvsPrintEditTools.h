#pragma once
// What the layout editor shows of an item: its property rows with German captions and choices,
// and the display form of placeholder names ("Lieferant->Name" for "qLieferant|NAME").
#include "printing/hvsPrint.h"

#include <QString>
#include <QStringList>
#include <vector>

struct ThvsPrintProperty {
    QString Name;
    QString Caption;
    QStringList Choices;   // index = ordinal unless Values maps it
    std::vector<int> Values; // stored value of each choice, when not the index
    int ChoiceOf(int value) const;   // -1 when no choice stands for the value
    int ValueOf(int choice) const;
};

class ThvsPrintPropertyList {
public:
    // A name already present only gets the new caption (a class re-captions an inherited row);
    // with choices, caption and choices are replaced.
    void Add(const QString &name, const QString &caption);
    void Add(const QString &name, const QString &caption, const QStringList &choices, std::vector<int> values = {});
    void Sort();
    int Count() const { return int(items_.size()); }
    const ThvsPrintProperty &Items(int index) const { return items_.at(size_t(index)); }
    const ThvsPrintProperty *Find(const QString &name) const;
    const ThvsPrintProperty *FindCaption(const QString &caption) const;

private:
    std::vector<ThvsPrintProperty> items_;
};

namespace hvsPrintEditTools {

// The rows of an item (page, list, template or print item), unsorted.
void FillProperties(ThvsPrintItem &item, ThvsPrintPropertyList &list);
// = ThvsPrint.NameToDisplay / ThvsPrint.DisplayToName; a text without translation stays.
QString NameToDisplay(const ThvsPrint &print, const QString &name);
QString DisplayToName(const ThvsPrint &print, const QString &display);
// Every "[name]" of the text in display form (or back); brackets kept, an unclosed "[" part
// appended unchanged.
QString TranslatePlaceholders(const ThvsPrint &print, const QString &text, bool toDisplay);
QStringList TranslateLines(const ThvsPrint &print, const QStringList &lines, bool toDisplay);
// The width a table may fill: its Width, else what the page leaves right of its left edge.
double AvailableWidth(const ThvsPrint &print, const ThvsPrintItem &table);

} // namespace hvsPrintEditTools
