/*
 * Keeps a string list in insertion order or, once sorted, in a case-insensitive order that later
 * additions and replacements maintain.
 */
#include "foundation/ui/hvsBox.h"

#include <algorithm>

namespace {
// Sorted lists compare without regard to case, as the platform's string lists did.
bool lessNoCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}
} // namespace

int ThvsCustomBox::Add(const QString &s)
{
    if (!sorted_) {
        list_.append(s);
        return int(list_.size()) - 1;
    }
    // upper_bound puts a line after its equals: adding "b" to A, B, c gives index 2. It relies on
    // the list being sorted already.
    const auto it = std::upper_bound(list_.begin(), list_.end(), s, lessNoCase);
    const int index = int(it - list_.begin());
    list_.insert(index, s);
    return index;
}

void ThvsCustomBox::SetSorted(bool on)
{
    sorted_ = on;
    // Switching off leaves the present order.
    if (on)
        std::stable_sort(list_.begin(), list_.end(), lessNoCase);
}

void TStringListBox::SetStrings(const QStringList &lines)
{
    list_ = lines;
    if (sorted_)
        std::stable_sort(list_.begin(), list_.end(), lessNoCase);
}

int TStringListBox::IndexOf(const QString &s) const
{
    // With duplicates the first match wins.
    for (int i = 0; i < list_.size(); ++i)
        if (list_[i].compare(s, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
