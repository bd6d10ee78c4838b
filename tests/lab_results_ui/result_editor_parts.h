#pragma once
// The result editor as a person meets it: its buttons by their captions, the result its value
// editors show, its parts by the names they were built with.
#include "platform/data/kv_datasource.h"
#include "platform/ui/kv_dbedits.h"
#include "platform/ui/kv_grid.h"
#include "platform/ui/kv_gui_test.h"

#include <stdexcept>
#include <string>

namespace resulttest {

// The editor's button with the caption; the test stops when it shows none.
inline QAbstractButton *Button(QWidget &editor, const QString &caption)
{
    QAbstractButton *b = kvguitest::ShownButton(&editor, caption);
    if (!b)
        throw std::runtime_error("the result editor shows no button " + caption.toStdString());
    return b;
}

// The result the editor shows, as its fat editor reads it.
inline TDataSet &Shown(QWidget &editor)
{
    auto *fat = dynamic_cast<kvui::TkvDataAware *>(kvguitest::ChildNamed<QWidget>(&editor, "edFETT"));
    if (!fat || !fat->DataSource() || !fat->DataSource()->DataSet())
        throw std::runtime_error("the result editor's fat editor shows no result");
    return *fat->DataSource()->DataSet();
}

// The results overview's rows, as its grid shows them.
inline TDataSet &ResultRows(QWidget *overview) { return *kvguitest::ChildNamed<kvui::TkvGrid>(overview, "grUErg")->DataSource()->DataSet(); }

// The group entry's rows, as its grid shows them, and its header as its editors show it.
inline TDataSet &GroupRows(QWidget *entry) { return *kvguitest::ChildNamed<kvui::TkvGrid>(entry, "grLiefUErg")->DataSource()->DataSet(); }
inline TDataSet &GroupHead(QWidget *entry)
{
    for (QWidget *w : entry->findChildren<QWidget *>())
        if (auto *e = dynamic_cast<kvui::TkvDataAware *>(w); e && e->DataField() == QLatin1String("BKZ_NEU") && e->DataSource())
            return *e->DataSource()->DataSet();
    throw std::runtime_error("the group entry shows no mark editor");
}

} // namespace resulttest
